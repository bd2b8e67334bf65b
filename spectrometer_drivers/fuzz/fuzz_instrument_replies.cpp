// Fuzz target of the readers of instrument replies. The first byte selects
// the reader, the rest is the reply: 0 the MiniScan measurement, 1 the
// Minolta CM-2600d measurement, 2 the spegg calibration and spectrum
// answers (split at the first line feed), 3 the reply of the second Minolta
// window (31 values), 4 a Minolta command file, run on a closed port, 5 the
// Omni driver's list of network addresses, 6 the serial framing: the bytes
// arrive on a pseudo-terminal and are collected as the MiniScan ready
// answer, the MiniScan data answer or a line (second byte). A refused spegg
// spectrum leaves the raw spectrum and the temperature as they were; an
// accepted one has one point per blank less one. A framed reply never holds
// more bytes than arrived.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/nir_serial_spectrometer.h"

// The reply bytes as a device on a pseudo-terminal sends them, read by the
// framing of the serial port (short waits).
inline void serial_framing(unsigned option, const std::string& bytes) {
  int device = -1, port = -1;
  char name[256] = {};
  if (openpty(&device, &port, name, nullptr, nullptr) != 0) return;
  termios t{};
  tcgetattr(port, &t);
  cfmakeraw(&t);
  tcsetattr(port, TCSANOW, &t);
  T_QCCom32 com;
  com.port_path = name;
  com.boolShowErrors = false;
  com.response_time = 40;
  com.timeouttime = 40;
  com.poll_ms = 10;
  if (com.Open()) {
    fcntl(device, F_SETFL, O_NONBLOCK);
    const ssize_t sent = write(device, bytes.data(), bytes.size());
    std::string reply;
    switch (option % 3) {
      case 0: com.Read_miniscan_ok(reply); break;
      case 1:
        com.Read_miniscan_data(reply);
        if (reply.size() > static_cast<std::size_t>(std::max<ssize_t>(sent, 0)) + 64) std::abort();
        break;
      default:
        (void)com.Read_attempt(reply);
        if (reply.size() > static_cast<std::size_t>(std::max<ssize_t>(sent, 0))) std::abort();
        break;
    }
    com.Close();
  }
  close(port);
  close(device);
}

inline int instrument_reply_check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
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
    case 3: {
      // The window probes its port at creation: no port answers here.
      static Tminolta_main_2* window = [] {
        T_QCCom32::device_of_port_number() = [](std::int32_t) { return std::string("/nonexistent/serial_port"); };
        return new Tminolta_main_2;
      }();
      (void)window->take_reply(reply);
      break;
    }
    case 4: {
      static Tminolta_main window(false);
      window.run_commands(reply);
      break;
    }
    case 5:
      for (const std::string& entry : Tocean_omni_spectrometer::network_entries(reply))
        (void)Tocean_omni_spectrometer::is_network_address(entry);
      break;
    case 6:
      if (!reply.empty()) serial_framing(static_cast<unsigned char>(reply[0]), reply.substr(1));
      break;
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
