// Fuzz target of the reader of the list of network spectrometers
// "OceanOptics_network_IP_numbers.txt": the whole input is the file. Every
// line is one entry without its line end (LF or CR LF), so there are never more entries
// than line ends plus one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spectrometer_drivers/ocean_omnidriver.h"

inline int network_spectrometer_list_check(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto entries = Tocean_omni_spectrometer::network_entries(text);
  std::size_t line_ends = 0;
  for (char c : text) line_ends += c == '\n';
  if (entries.size() > line_ends + 1) std::abort();
  for (const auto& e : entries) {
    if (e.find_first_of("\r\n") != std::string::npos) std::abort();
    (void)Tocean_omni_spectrometer::is_network_address(e);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return network_spectrometer_list_check(data, size);
}
