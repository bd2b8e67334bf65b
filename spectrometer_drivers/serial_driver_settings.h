#pragma once
// What the windows of the serial-era spectrometers (ETA and Ocean) share:
// their parameter dialog, shown again until its entries are valid, and the
// stored fields of one layout (the averaging word, the 11-byte port).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/object_stream.h"

// Shows `dialog` with `request` until `apply` takes its entries (answers an
// empty fault): a faulty entry's message goes to `tell` and the dialog comes
// again with the texts as typed. False when the dialog was cancelled.
template <typename Dialog, typename Request, typename Apply, typename Tell>
bool edit_until_valid(const Dialog& dialog, Request request, Apply apply, Tell tell) {
  for (;;) {
    const auto answer = dialog(request);
    if (!answer) return false;
    const std::string fault = apply(*answer);
    if (fault.empty()) return true;
    tell(fault);
    request.entries = *answer;
  }
}

// The averaging word: (scan_averaging - 1) + 32 (spectrum_averaging - 1).
inline void write_averaging_word(object_stream& s, std::uint16_t scan_averaging, std::uint16_t spectrum_averaging) {
  s.write_u16(static_cast<std::uint16_t>((scan_averaging - 1) + 32 * (spectrum_averaging - 1)));
}
inline void read_averaging_word(object_stream& s, std::uint16_t& scan_averaging, std::uint16_t& spectrum_averaging) {
  const std::uint16_t w = s.read_u16();
  scan_averaging = static_cast<std::uint16_t>((w & 31) + 1);
  spectrum_averaging = static_cast<std::uint16_t>((w >> 5) + 1);
}

// The port name in 11 bytes, zero-filled (a longer name is cut); read back
// without its zero bytes.
inline void write_port_field(object_stream& s, const std::string& port) {
  for (std::size_t i = 0; i < 11; ++i) s.write_u8(i < port.size() ? static_cast<std::uint8_t>(port[i]) : 0);
}
inline std::string read_port_field(object_stream& s) {
  std::string port;
  for (int i = 0; i < 11; ++i) {
    const char c = static_cast<char>(s.read_u8());
    if (c) port.push_back(c);
  }
  return port;
}
