// libFuzzer target: layer stack definition files from arbitrary bytes.
//
// The first byte picks the kind: text ".ls" (which may send the reader to a
// binary file of the same name), binary ".lsb", protected ".lsp", the
// ".dns" thickness list or the customer stack text (format 1). The
// file is imported with clearing into a stack of a small configuration; a
// binary file that is refused leaves the stack as it was. Nothing may
// crash, read out of bounds or allocate beyond what the file holds.
//
// The corpus test (layers/tests/test_fuzz_corpus_stacks.cpp) replays
// layers/fuzz/corpus/stack_files through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"

namespace stack_files_fuzz {

struct configuration {
  Tdf_list materials;
  Tlayer_stack_list stacks;
  configuration() {
    stacks.the_df_list = &materials;
    stacks.new_layer_stack();
  }
};

inline configuration& open() {
  static configuration* c = [] {
    show_error_message_popups = false;
    return new configuration;
  }();
  return *c;
}

inline std::vector<std::string> layers_of(Tlayer_controller& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.item_count(); ++i) out.push_back(s.item(i)->type_spec + "/" + s.item(i)->my_name());
  return out;
}

}  // namespace stack_files_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stack_files_fuzz;
  fuzz_support::fuzz_input in(data, size);
  const unsigned kind = in.pick() % 5;
  configuration& c = open();
  Tlayer_controller* stack = c.stacks.stack(0);
  stack->clear();
  stack->check_for_halfspaces();
  stack->grid_row = stack->item_count();
  const std::vector<std::string> before = layers_of(*stack);
  const char* names[] = {"fuzz.ls", "fuzz.lsb", "fuzz.lsp", "fuzz.dns", "fuzz.txt"};
  const std::string path = fuzz_support::scratch_file(names[kind], in.rest_data(), in.rest_size());
  if (kind == 0) {
    // A text file naming a binary one reads the binary file of the same name.
    fuzz_support::scratch_file("fuzz.lsb", in.rest_data(), in.rest_size());
    fuzz_support::scratch_file("fuzz.lsp", in.rest_data(), in.rest_size());
    (void)stack->import_text_as_stack(path, false, true, true);
  } else if (kind == 3) {
    (void)stack->import_dns(path);
  } else if (kind == 4) {
    (void)stack->import_customer_format_1(path);
  } else if (!stack->import_binary_as_stack(path, false, true, true)) {
    if (layers_of(*stack) != before) std::abort();
  }
  file_object_version = program_object_version;
  message_board().clear();
  return 0;
}
