// Replays the corpus of view element files (views/fuzz/corpus/view_elements)
// through the fuzz entry; writes the element file of a page as a seed on
// request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput view_elements_entry
#include "views/fuzz/fuzz_view_elements.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"
#include "core/type_registry.h"

namespace {

TEST(ViewElementsCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    TView_list page("seed");
    page.new_item("presentation control");
    page.new_item("Field view");
    fuzz_replay::write_seed("views", "view_elements", "two_elements", 0, page.items_file_bytes());
    fuzz_replay::write_seed("views", "view_elements", "single_element", 1, page.item_file_bytes(0));
    TView_list every("seed");
    for (const std::string& type : object_types().type_names(view_element_family)) every.new_item(type);
    fuzz_replay::write_seed("views", "view_elements", "every_element_type", 0, every.items_file_bytes());
  }
  fuzz_replay::replay("views", "view_elements", view_elements_entry, 2);
}

}  // namespace
