// Fuzz target of the reader of Ocean wavelength files
// ("OO_adc2000usb_master.txt" and its siblings). The first byte selects the
// channel table (even: master, odd: slave 1) and, through its upper bits,
// the number of device points; the rest is the file. The reader changes
// only that table, only pixels below the device point count, and stores
// finite numbers only; the resampling positions made from any table stay
// usable by a scan (no crash, no read outside the counts).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "spectrometer_drivers/ocean_ooidrv.h"

inline int ocean_wavelength_file_check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Tocean_main window;
  const int table = data[0] % 2;
  window.dev_nop = 1 + (data[0] >> 1) * 17;  // 1 .. 2168 points
  for (auto& t : window.wavelengths)
    for (std::size_t p = 0; p < t.size(); ++p) t[p] = -1.0 - static_cast<double>(p);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  window.read_wavelengths(in, table);
  for (int t = 0; t < 2; ++t)
    for (std::size_t p = 0; p < window.wavelengths[static_cast<std::size_t>(t)].size(); ++p) {
      const double v = window.wavelengths[static_cast<std::size_t>(t)][p];
      const bool untouched = v == -1.0 - static_cast<double>(p);
      if (!std::isfinite(v)) std::abort();
      if ((t != table || p >= static_cast<std::size_t>(window.dev_nop)) && !untouched) std::abort();
    }
  window.channel = static_cast<std::uint16_t>(table + 1);
  window.compute_wl_array();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ocean_wavelength_file_check(data, size);
}
