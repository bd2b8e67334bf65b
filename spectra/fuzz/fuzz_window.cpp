// libFuzzer target: a WINDOW glazing table read from arbitrary bytes (import entry 21).
// See spectra/fuzz/instrument_import_fuzz.h for what every input must give;
// the corpus runs as a test in spectra/tests/test_fuzz_corpus_instruments.cpp.

#include "spectra/fuzz/instrument_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return instrument_import_fuzz::run(21, 0, data, size);
}
