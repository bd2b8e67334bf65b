// libFuzzer target: a Quenta P file read from arbitrary bytes (import entry 24).
// See spectra/fuzz/instrument_import_fuzz.h for what every input must give;
// the corpus runs as a test in spectra/tests/test_fuzz_corpus_instruments.cpp.

#include "spectra/fuzz/instrument_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return instrument_import_fuzz::run(24, 0, data, size);
}
