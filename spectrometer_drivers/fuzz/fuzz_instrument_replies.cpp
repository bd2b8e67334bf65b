// Fuzz target of the readers of instrument replies. The first byte selects
// the reader, the rest is the reply: 0 the MiniScan measurement, 1 the
// Minolta CM-2600d measurement, 2 the spegg calibration and spectrum
// answers (split at the first line feed). A refused spegg spectrum leaves
// the raw spectrum and the temperature as they were; an accepted one has
// one point per blank less one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spectrometer_drivers/miniscan_vexor.h"
#include "spectrometer_drivers/minolta_main_unit.h"
#include "spectrometer_drivers/zezez_main_unit.h"

inline int instrument_reply_check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      std::array<float, 31> values{};
      std::array<bool, 31> parsed{};
      const auto all = Tminiscan_data::parse_reply(reply, values, parsed);
      if (all && std::count(parsed.begin(), parsed.end(), true) != 31) std::abort();
      break;
    }
    case 1: {
      static Tminolta_main window(false);
      bool accepted = false, bad = false;
      const std::vector<float> v = window.parse_cm2600d_reply(reply, accepted, bad);
      if (v.size() > 39 || (!accepted && !v.empty())) std::abort();
      break;
    }
    default: {
      static Tspegg_main window;
      const std::size_t lf = reply.find('\n');
      window.take_calibration(reply.substr(0, lf));
      const std::string answer = lf == std::string::npos ? std::string() : reply.substr(lf + 1);
      const std::vector<float> before = window.raw->y_data;
      const std::int32_t temperature = window.temperature;
      if (window.take_spectrum_answer(answer)) {
        const auto blanks = std::count(answer.begin(), answer.end(), ' ');
        if (window.dev_nop != std::max<std::int32_t>(static_cast<std::int32_t>(blanks) - 1, 0)) std::abort();
      } else if (window.raw->y_data != before || window.temperature != temperature) {
        std::abort();
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return instrument_reply_check(data, size);
}
