// Replays the corpus of layer stack files (layers/fuzz/corpus/stack_files)
// through the fuzz entry; writes text, binary and protected files of a small
// stack as seeds on request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput stack_files_entry
#include "layers/fuzz/fuzz_stack_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/file_io.h"
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(StackFilesCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    Tlayer_controller* s = stack_files_fuzz::open().stacks.stack(0);
    s->grid_row = s->item_count();
    s->new_item("Thin film");
    s->grid_row = s->item_count();
    s->new_item("Thick layer");
    const auto dir = fuzz_support::scratch();
    struct kind {
      const char* file;
      std::uint8_t selector;
      bool binary, protect;
    };
    for (kind k : {kind{"a.ls", 0, false, false}, kind{"a.lsb", 1, true, false}, kind{"a.lsp", 2, true, true}}) {
      const std::string path = (dir / k.file).string();
      ASSERT_TRUE(k.binary ? s->export_stack_as_binary(path, true, "", k.protect, 1, "", 0.0f)
                           : s->export_stack_as_text(path, true));
      fuzz_replay::write_seed("layers", "stack_files", k.file + 2, k.selector, *read_file_bytes(path));
    }
  }
  fuzz_replay::replay("layers", "stack_files", stack_files_entry, 3);
}

}  // namespace
