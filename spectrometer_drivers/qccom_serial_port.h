#pragma once
// The serial port of the MiniScan and Minolta windows: port number (1 =
// "COM1", on this system /dev/ttyS0; a device path given in port_path takes
// its place), baud rate, always 8 data bits, no parity, one stop bit.
// Writes append LF; reads collect bytes until the reply is complete or the
// time runs out. Every wait is bounded: an expired read asks "Retry?" when
// errors are shown (a session without a person answers no) and ends.
//
// Reads:
//   Read_miniscan_ok    until a byte 0x00 or 0xAA arrived ("MiniScan ready!"),
//                       response_time limit
//   Read_miniscan_data  until 219 characters arrived, response_time limit
//   Read_attempt        until CR or LF arrived, polling every poll_ms, ending
//                       when the waited time exceeds timeouttime

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class serial_line;

class T_QCCom32 {
 public:
  T_QCCom32();
  ~T_QCCom32();

  std::int32_t nPort = 1;
  std::int32_t lBaud = 9600;
  std::uint8_t lbytesize = 8, lparity = 0, lstopbits = 0;
  std::string sInTerminator;
  bool boolExpired = false;
  bool boolShowErrors = true;
  bool boolInUse = false;
  std::function<void()> pmOnTimeout;
  std::int32_t response_time = 8000;                 // ms, the response timer
  std::int32_t timeouttime = default_timeouttime();  // ms, limit of Read_attempt
  std::int32_t poll_ms = default_poll_ms();          // Read_attempt's polling step
  std::string port_path;                             // a device path instead of COMn

  // Process-wide defaults of new ports: the limits of Read_attempt (8000 and
  // 500 ms) and the device of a port number (COMn: /dev/ttyS(n-1)); tests
  // and simulations shorten the waits and point the numbers elsewhere.
  static std::int32_t& default_timeouttime();
  static std::int32_t& default_poll_ms();
  static std::function<std::string(std::int32_t)>& device_of_port_number();

  bool Open();
  void Close();
  bool Opened() const;
  void Flush();
  bool Write(const std::string& text);
  std::int32_t InCount();
  void Read_miniscan_ok(std::string& reply);
  void Read_miniscan_data(std::string& reply);
  bool Read_attempt(std::string& reply);
  void set_Port(std::int32_t port);
  void set_Baud(std::int32_t baud);
  // The port picker: only the port is taken over (items "Com1" .. "Com9").
  void Pick();
  void Pick_port_only() { Pick(); }
  std::string device() const;

 private:
  bool read_until(std::string& text, const std::function<bool(const std::string&)>& complete, std::int32_t limit_ms);
  void times_up();
  // One read at a time: the reply cleared, then `read` on an open port
  // (answering whether it succeeded; a closed port reads nothing and
  // succeeds). A read begun while another waits is refused and fails.
  bool exclusive_read(std::string& reply, const std::function<bool(std::string&)>& read);
  std::unique_ptr<serial_line> line_;
  std::string pending_;
};
