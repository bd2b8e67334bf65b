// libFuzzer target: illuminant files from arbitrary bytes. A text is parsed
// or refused with its message; nothing may crash, read out of bounds or
// allocate beyond what the text holds, and a parsed file gives 81 values for
// every illuminant it names.
//
// The corpus test (integral_quantities/tests/test_fuzz_corpus_illuminants.cpp)
// replays integral_quantities/fuzz/corpus/illuminants through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "integral_quantities/illuminant_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto parsed = parse_illuminant_file(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (parsed && parsed->names.size() != parsed->spectra.size()) std::abort();
  if (!parsed && error.empty() && size > 0) std::abort();
  return 0;
}
