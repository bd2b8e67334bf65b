// libFuzzer target: reads a SpectraCalc file ".spc" from arbitrary bytes.
//
// Every input must either be refused (a message, nothing allocated beyond
// what the bytes can hold) or give a spectrum that our writer stores and
// reads back on the same grid with its values within the writer's
// resolution. Anything else aborts.
//
// The corpus regression test (spectra/tests/test_fuzz_corpus_spc.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "spectra/spc_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (spc_round_trip_check(data, size) == spc_round_trip::differs) std::abort();
  return 0;
}
