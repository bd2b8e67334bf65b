// Replays the corpus of presentation files (views/fuzz/corpus/presentation_files)
// through the fuzz entry; writes a presentation of our own writer as a seed
// on request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput presentations_entry
#include "views/fuzz/fuzz_presentation_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"
#include "views/picture_views.h"

namespace {

TEST(PresentationsCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    TView_list page("seed page");
    page.new_item("Rectangle");
    Tpresentation_list p;
    p.add_page("a.oqd", view_page_metafile(page, 200, 140));
    p.add_page("b.oqd", {});
    p.the_title.name = "Title";
    p.automatic_save_option = true;
    object_stream s;
    s.write_f32(program_object_version);
    p.store_config(s);
    fuzz_replay::write_seed("views", "presentation_files", "two_pages", 0, s.bytes());
    fuzz_replay::write_seed("views", "presentation_files", "page_picture", 1, view_page_metafile(page, 200, 140));
  }
  fuzz_replay::replay("views", "presentation_files", presentations_entry, 1);
}

}  // namespace
