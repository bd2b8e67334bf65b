// libFuzzer target: view element files ".vwi" (and the single-element file
// of duplication) from arbitrary bytes.
//
// The first byte picks the form: an element file imported at the bottom of
// a page, or the single-element file appended to it. A refused file leaves
// the page's elements exactly as they were (its element file unchanged); a
// file that is taken stores and imports again to the same bytes. Nothing may
// crash, read out of bounds or allocate beyond what the file holds.
//
// The corpus test (views/tests/test_fuzz_corpus_views.cpp) replays
// views/fuzz/corpus/view_elements through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "views/view_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const bool append = (in.pick() & 1) != 0;
  const std::vector<std::uint8_t> bytes = in.rest_bytes();
  TView_list page("fuzz page");
  const std::vector<std::uint8_t> before = page.items_file_bytes();
  const bool taken = append ? page.append_items_bytes(bytes) : page.import_items_bytes(bytes, import_placement::at_bottom);
  if (!taken) {
    if (page.items_file_bytes() != before) std::abort();
  } else {
    const std::vector<std::uint8_t> first = page.items_file_bytes();
    TView_list again("fuzz page");
    if (!again.import_items_bytes(first, import_placement::at_bottom)) std::abort();
    if (again.items_file_bytes() != first) std::abort();
  }
  file_object_version = program_object_version;
  message_board().clear();
  return 0;
}
