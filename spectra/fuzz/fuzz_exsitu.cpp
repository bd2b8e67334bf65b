// libFuzzer target: the Quenta, Quenta IIC and Ostrand ex-situ readers on
// arbitrary text, looking for the spectrum "T" at sample position 1. Each
// either finds nothing or gives a spectrum with values on a finite range.
// The corpus runs as a test in spectra/tests/test_fuzz_corpus_instruments.cpp.

#include <cmath>
#include <cstdlib>

#include "spectra/fuzz/instrument_import_fuzz.h"

namespace exsitu_fuzz {
inline bool usable(const std::optional<spectrum_import>& d) {
  return !d || (!d->grid.values.empty() && std::isfinite(d->grid.min) && std::isfinite(d->grid.max));
}
}  // namespace exsitu_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  import_messages m;
  if (!exsitu_fuzz::usable(quenta_exsitu_text(text, "T", 1)) ||
      !exsitu_fuzz::usable(quenta_IIC_exsitu_text(text, "T", 1)) ||
      !exsitu_fuzz::usable(ostrand_exsitu_text(text, "T", 1, 2, m)) ||
      !exsitu_fuzz::usable(ostrand_exsitu_text_nv(text, "T", 1, m)))
    std::abort();
  return 0;
}
