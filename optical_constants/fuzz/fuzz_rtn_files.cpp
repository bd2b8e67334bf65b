// libFuzzer target: configuration files of the direct inversion window
// (".rtn": the window's object file with its two spectra and the thickness)
// from arbitrary bytes. The first byte is a selector kept for the corpus
// layout and ignored. A refused file must leave the window exactly as it
// was; a loaded one must store, load and store to the same bytes.
//
// The corpus test (optical_constants/tests/test_fuzz_corpus_rtn.cpp) replays
// optical_constants/fuzz/corpus/rtn_files through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "optical_constants/direct_nk_inversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  show_error_message_popups = false;
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  TMainWindow w;
  const std::vector<std::uint8_t> before = w.object_file_bytes();
  std::string error;
  if (!w.read_object_file_bytes(bytes, &error, 0.0f)) {
    if (error.empty() || w.object_file_bytes() != before) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> first = w.object_file_bytes();
  TMainWindow again;
  if (!again.read_object_file_bytes(first, &error, 0.0f)) std::abort();
  if (again.object_file_bytes() != first) std::abort();
  return 0;
}
