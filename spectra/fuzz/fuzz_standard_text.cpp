// libFuzzer target: reads a standard text file ".std" from arbitrary bytes.
//
// Every input must either be refused with a message or give a spectrum of at
// least 2 points whose structure the fault check accepts; a refusal for a
// damaged structure names the line or the end of the file. Anything else
// aborts.
//
// The corpus regression test (spectra/tests/test_fuzz_corpus_standard_text.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spectra/spectrum_formats.h"

// 1 when the text was read, 0 when it was refused.
inline int standard_text_outcome(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const spectrum_import_result r = read_standard_text(text, 1, "fuzz.std");
  const auto fault = standard_text_fault(text);
  if (r.ok()) {
    if (fault) std::abort();  // read although the check refuses it
    if (r.data->grid.values.size() < 2) std::abort();
    return 1;
  }
  if (r.messages.empty()) std::abort();  // refused without a word
  if (fault) {
    const std::string& box = r.messages.boxes.empty() ? std::string() : r.messages.boxes.front();
    if (box.find("fuzz.std, ") == std::string::npos) std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  standard_text_outcome(data, size);
  return 0;
}
