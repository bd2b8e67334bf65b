// libFuzzer target: the cumulative Zeiss csv reader of the batch fit. Aborts
// when a file is taken whose measurements do not each hold one finite value
// per finite wavelength, or when a refused file changes the result.
//
// The corpus regression test (fitting/tests/test_fuzz_corpus_zeiss_csv.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fitting/batch_fit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cumulative_zeiss_csv z;
  z.header_line = -7;
  std::string why;
  if (!read_cumulative_zeiss_csv(text, z, why)) {
    if (why.empty() || z.header_line != -7 || !z.samples.empty() || !z.wavelengths.empty()) std::abort();
    return 0;
  }
  if (z.header_line < 1 || z.wavelengths.empty() || z.samples.empty()) std::abort();
  for (double w : z.wavelengths)
    if (!std::isfinite(w)) std::abort();
  for (const auto& s : z.samples) {
    if (s.values.size() != z.wavelengths.size()) std::abort();
    for (double v : s.values)
      if (!std::isfinite(v)) std::abort();
  }
  return 0;
}
