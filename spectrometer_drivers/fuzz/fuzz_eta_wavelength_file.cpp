// Fuzz target of the ETA wavelength file (the window base's wavelength file
// name read by the spec32 window). The first byte selects the number of
// device points (2 .. 1022); the rest is the file. The reader changes only
// pixels below that count and stores finite numbers only; the pixel map made
// from any table holds positions inside the detector, so that a measurement
// never reads outside a spectrum.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "spectrometer_drivers/eta_spectrometers.h"

inline int eta_wavelength_file_check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Teta_main window;
  window.dev_nop = 2 + data[0] * 4;
  for (std::size_t p = 0; p < window.wavelengths.size(); ++p) window.wavelengths[p] = -1.0 - static_cast<double>(p);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  window.read_wavelengths(in);
  for (std::size_t p = 0; p < window.wavelengths.size(); ++p) {
    const double v = window.wavelengths[p];
    if (!std::isfinite(v)) std::abort();
    if (p >= static_cast<std::size_t>(window.dev_nop) && v != -1.0 - static_cast<double>(p)) std::abort();
  }
  window.dev_min = static_cast<float>(window.wavelengths[0]);
  window.dev_max = static_cast<float>(window.wavelengths[static_cast<std::size_t>(window.dev_nop - 1)]);
  window.wavelength_handling();
  for (std::int32_t j = 0; j < window.dev_nop; ++j) {
    const float position = window.wl_array[static_cast<std::size_t>(j)];
    if (!(position >= 0.0f && position <= static_cast<float>(window.dev_nop - 1))) std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return eta_wavelength_file_check(data, size);
}
