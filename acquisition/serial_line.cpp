/*
 * Drives a peripheral's serial port through QSerialPort and turns port list entries into device
 * paths. A null port_ stands for a closed line, and reading, writing and waiting then return empty
 * or false. Received bytes reach the owner through on_chunk, called from within wait_for_bytes.
 */
#include "acquisition/serial_line.h"

#include <QSerialPort>

#include "core/text_routines.h"

serial_line::serial_line() = default;
serial_line::~serial_line() { close(); }

bool serial_line::open(const std::string& port_name, const serial_settings& settings) {
  // Reopening first releases the port held so far.
  close();
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(QString::fromStdString(port_name));
  port_->setBaudRate(settings.baud);
  port_->setDataBits(QSerialPort::Data8);
  port_->setParity(QSerialPort::NoParity);
  port_->setStopBits(settings.two_stop_bits ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!port_->open(QIODevice::ReadWrite)) {
    port_.reset();
    return false;
  }
  // Qt can set these two lines only on an open port, hence after open.
  port_->setDataTerminalReady(false);
  port_->setRequestToSend(false);
  return true;
}

void serial_line::close() {
  if (port_ && port_->isOpen()) port_->close();
  port_.reset();
}

bool serial_line::is_open() const { return port_ && port_->isOpen(); }

bool serial_line::write(const std::string& bytes) {
  if (!is_open()) return false;
  const qint64 n = port_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  port_->waitForBytesWritten(1000);
  return n == static_cast<qint64>(bytes.size());
}

std::string serial_line::read_available() {
  if (!is_open()) return {};
  const QByteArray data = port_->readAll();
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool serial_line::wait_for_bytes(int ms) {
  if (!is_open()) return false;
  // Buffered bytes are checked first, because waitForReadyRead waits for new ones.
  if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(ms)) return false;
  const std::string chunk = read_available();
  if (chunk.empty()) return false;
  if (on_chunk) on_chunk(chunk);
  return true;
}

std::string serial_port_path(const std::string& entry) {
  const std::string e = trim(entry);
  std::string upper = upper_case(e);
  std::size_t at = upper.rfind("COM");
  // "COM" counts at the start or after a backslash: "com3" gives /dev/ttyS2 and "\\.\COM10" gives
  // /dev/ttyS9.
  if (at != std::string::npos && (at == 0 || upper[at - 1] == '\\')) {
    std::int32_t n = 0;
    if (integer_from_string(e.substr(at + 3), n) && n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return e;
}

const std::vector<std::string>& stage_port_list() {
  static const std::vector<std::string> ports = [] {
    std::vector<std::string> p;
    for (int i = 1; i <= 9; ++i) p.push_back("COM" + std::to_string(i));
    // Indexes select entries, so the order matters: 0 is COM1, 9 is COM10 and 20 is the empty
    // entry.
    for (int i = 10; i <= 20; ++i) p.push_back("\\\\.\\COM" + std::to_string(i));
    p.emplace_back();
    return p;
  }();
  return ports;
}

std::string stage_port_path(const std::string& port_name, std::int32_t port_index) {
  // A given name is used as it stands, without the COM conversion.
  if (!port_name.empty()) return port_name;
  const auto& ports = stage_port_list();
  if (port_index < 0 || static_cast<std::size_t>(port_index) >= ports.size()) return {};
  return serial_port_path(ports[static_cast<std::size_t>(port_index)]);
}
