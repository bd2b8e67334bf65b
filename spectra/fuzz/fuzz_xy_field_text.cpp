// libFuzzer target: the form-based x-y field's text reader from arbitrary
// bytes. Every input is read into as many pairs as it has lines or refused;
// nothing crashes or reads out of bounds.
//
// The corpus test (spectra/tests/test_fuzz_corpus_xy_field_text.cpp)
// replays the corpus spectra/fuzz/corpus/xy_field_text through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "spectra/xy_field_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto p = read_form_xy_field_text(text)) {
    if (p->x.size() != p->y.size() || p->x.size() > size + 1) std::abort();
  }
  return 0;
}
