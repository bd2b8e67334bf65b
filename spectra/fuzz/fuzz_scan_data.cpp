// libFuzzer target: reads a scan file ".scn" from arbitrary bytes.
//
// Every input must either be refused (scan_data_error, nothing allocated
// beyond what the bytes can hold) or load into a cube that writes, reads
// back and writes again to identical bytes. Anything else aborts.
//
// The corpus regression test (spectra/tests/test_fuzz_corpus_scan.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "spectra/scan_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scan_data_round_trip_check(data, size) == scan_round_trip::differs) std::abort();
  return 0;
}
