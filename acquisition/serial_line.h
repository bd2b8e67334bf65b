#pragma once
// A serial port of a peripheral (QSerialPort): opened by name, written as
// text, read in chunks; waits poll in 100 ms steps and never block longer
// than asked, so an unattended engine is never held by a silent device.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSerialPort;

struct serial_settings {
  int baud = 19200;
  bool two_stop_bits = false;
};

class serial_line {
 public:
  serial_line();
  ~serial_line();
  serial_line(const serial_line&) = delete;
  serial_line& operator=(const serial_line&) = delete;

  // Opens the named port (a device path such as /dev/ttyUSB0); false when
  // it does not open.
  bool open(const std::string& port_name, const serial_settings& settings);
  void close();
  bool is_open() const;
  bool write(const std::string& bytes);
  // Bytes that arrived, without waiting.
  std::string read_available();
  // Waits up to ms for bytes; the received chunk is handed to on_chunk.
  bool wait_for_bytes(int ms);
  std::function<void(const std::string&)> on_chunk;

 private:
  std::unique_ptr<QSerialPort> port_;
};

// The port name of an entry of a device's port list on this system: "COMn"
// becomes /dev/ttyS(n-1), a device path stays as it is.
std::string serial_port_path(const std::string& entry);

// The port list that the positioning stages offer: "COM1" .. "COM9",
// "\\.\COM10" .. "\\.\COM20" and an empty entry.
const std::vector<std::string>& stage_port_list();
// The device a stage opens: its port name when one is given, else the
// system's device of its entry `port_index` of that list; empty when neither
// names one.
std::string stage_port_path(const std::string& port_name, std::int32_t port_index);
