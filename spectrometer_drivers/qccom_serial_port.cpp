#include "spectrometer_drivers/qccom_serial_port.h"

#include <algorithm>

#include "acquisition/serial_line.h"
#include "core/timing.h"
#include "core/user_interaction.h"

namespace {
void com_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::warning);
}
}  // namespace

T_QCCom32::T_QCCom32() : line_(std::make_unique<serial_line>()) {
  line_->on_chunk = [this](const std::string& chunk) { pending_ += chunk; };
}

T_QCCom32::~T_QCCom32() { Close(); }

std::int32_t& T_QCCom32::default_timeouttime() {
  static std::int32_t ms = 8000;
  return ms;
}

std::int32_t& T_QCCom32::default_poll_ms() {
  static std::int32_t ms = 500;
  return ms;
}

std::function<std::string(std::int32_t)>& T_QCCom32::device_of_port_number() {
  static std::function<std::string(std::int32_t)> f;
  return f;
}

std::string T_QCCom32::device() const {
  if (!port_path.empty()) return port_path;
  if (const auto& f = device_of_port_number()) return f(nPort);
  return serial_port_path("COM" + std::to_string(nPort));
}

bool T_QCCom32::Open() {
  Close();
  serial_settings settings;
  settings.baud = lBaud;
  for (;;) {
    if (line_->open(device(), settings)) return true;
    if (!boolShowErrors) return false;
    if (!user_interaction_service().confirm("Warning", "Error opening COM" + std::to_string(nPort) + ": ", false))
      return false;
  }
}

void T_QCCom32::Close() {
  line_->close();
  pending_.clear();
}

bool T_QCCom32::Opened() const { return line_->is_open(); }

void T_QCCom32::Flush() {
  if (!Opened()) return;
  line_->read_available();
  pending_.clear();
}

bool T_QCCom32::Write(const std::string& text) {
  if (!Opened()) return false;
  return line_->write(text + "\n");
}

std::int32_t T_QCCom32::InCount() {
  if (Opened()) pending_ += line_->read_available();
  return static_cast<std::int32_t>(pending_.size());
}

void T_QCCom32::set_Port(std::int32_t port) {
  if (port == nPort) return;
  nPort = port;
  if (Opened()) Open();
}

void T_QCCom32::set_Baud(std::int32_t baud) {
  if (baud == lBaud) return;
  lBaud = baud;
  if (Opened()) Open();
}

void T_QCCom32::Pick() {
  std::vector<std::string> ports;
  for (int i = 1; i <= 9; ++i) ports.push_back("Com" + std::to_string(i));
  if (const auto choice = user_interaction_service().choose("Serial Port Settings", "Port", ports, nPort - 1))
    if (*choice >= 0 && *choice < 9) set_Port(*choice + 1);
}

void T_QCCom32::times_up() {
  boolExpired = true;
  com_message("Timeout of serial port");
  if (pmOnTimeout) pmOnTimeout();
}

bool T_QCCom32::read_until(std::string& text, const std::function<bool(const std::string&)>& complete,
                           std::int32_t limit_ms) {
  for (;;) {
    boolExpired = false;
    const std::uint64_t start = my_gettickcount();
    while (!complete(text)) {
      if (static_cast<std::int64_t>(my_gettickcount() - start) > limit_ms) {
        times_up();
        break;
      }
      line_->wait_for_bytes(20);
      text += pending_;
      pending_.clear();
    }
    if (!boolExpired) return true;
    // A person may wait once more; nobody else waits without end.
    if (!boolShowErrors ||
        !user_interaction_service().confirm("Warning", "Timeout waiting for response.", false))
      return false;
  }
}

bool T_QCCom32::exclusive_read(std::string& reply, const std::function<bool(std::string&)>& read) {
  reply.clear();
  if (boolInUse) {
    if (boolShowErrors) com_message("Port is in use -- operation aborted");
    return false;
  }
  boolInUse = true;
  const bool ok = !Opened() || read(reply);
  boolInUse = false;
  return ok;
}

void T_QCCom32::Read_miniscan_ok(std::string& reply) {
  exclusive_read(reply, [this](std::string& r) {
    std::string text;
    const bool ok = read_until(
        text, [](const std::string& t) { return t.find('\0') != std::string::npos || t.find('\xAA') != std::string::npos; },
        response_time);
    r = ok ? "MiniScan ready!" : "Incorrect MiniScan response!";
    return ok;
  });
}

void T_QCCom32::Read_miniscan_data(std::string& reply) {
  exclusive_read(reply, [this](std::string& r) {
    std::string text;
    const bool ok = read_until(text, [](const std::string& t) { return t.size() >= 219; }, response_time);
    r = ok ? text : "Incorrect MiniScan response!";
    return ok;
  });
}

bool T_QCCom32::Read_attempt(std::string& reply) {
  return exclusive_read(reply, [this](std::string& r) {
    std::string text;
    std::int32_t waited = 0;
    for (;;) {
      text += pending_ + line_->read_available();
      pending_.clear();
      if (text.find_first_of("\r\n") != std::string::npos) {
        r = text;
        return true;
      }
      if (waited > timeouttime) return false;
      line_->wait_for_bytes(poll_ms);
      waited += poll_ms;
    }
  });
}
