// libFuzzer target: ISO 13837 solar weight tables (tables 2 and 4, the text
// layout of the reference tables) from arbitrary bytes.
//
// The first byte picks the table (even: 2, odd: 4). A refused file leaves
// the table as it was and says why; a taken one has 95 finite, non-negative
// weights. Nothing may crash, read out of bounds or allocate beyond what
// the file holds.
//
// The corpus test (integral_quantities/tests/test_fuzz_corpus_iso_13837_tables.cpp)
// replays integral_quantities/fuzz/corpus/iso_13837_tables through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fuzz/fuzz_support.h"
#include "integral_quantities/color.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fuzz_input in(data, size);
  const int table = (in.pick() & 1) ? 4 : 2;
  color_factors factors;
  auto& weights = table == 2 ? factors.iso_13837_table2_e_prime : factors.iso_13837_table4_e_prime;
  weights.fill(-1.0f);
  std::string error;
  const bool taken = factors.load_iso_13837_solar_table(
      table, fuzz_support::scratch_file("iso13837.csv", in.rest_data(), in.rest_size()), &error);
  if (!taken) {
    if (error.empty()) std::abort();
    for (float w : weights)
      if (w != -1.0f) std::abort();
  } else {
    for (std::size_t k = 1; k < weights.size(); ++k)
      if (!std::isfinite(weights[k]) || weights[k] < 0.0f) std::abort();
  }
  return 0;
}
