#pragma once
// The bus of the sensor and actuator bricks: every module is reached through
// a brick daemon over TCP (by default the loopback host, port 4223) and
// addressed by its UID. One packet is
//   uid (uint32 LE) | length (uint8, whole packet) | function id (uint8) |
//   sequence << 4 | response expected << 3 (uint8) | error code << 6 (uint8) |
//   payload (little-endian fields)
// A response repeats uid, function id and sequence number; a packet with
// sequence number 0 is a callback (an event the module sends by itself).
// UIDs are written in base 58 ("123456789abc...XYZ" without 0, O, I, l).
//
// brick_bus is the interface the devices talk to; brick_daemon_connection is
// the TCP transport. Calls that expect a response and get none within the
// time-out, or get an error code, throw brick_error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QTcpSocket;

class brick_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base-58 UID text to its 32-bit number; no value for a text that is none.
std::optional<std::uint32_t> brick_uid_from_text(const std::string& text);
std::string brick_uid_text(std::uint32_t uid);

// Little-endian payload writer and reader.
class brick_payload {
 public:
  brick_payload& u8(std::uint8_t v);
  brick_payload& u16(std::uint16_t v);
  brick_payload& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  brick_payload& u32(std::uint32_t v);
  brick_payload& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  brick_payload& boolean(bool v) { return u8(v ? 1 : 0); }
  std::vector<std::uint8_t> bytes;
};
class brick_reader {
 public:
  explicit brick_reader(const std::vector<std::uint8_t>& bytes) : b_(bytes) {}
  // Each throws brick_error when the payload is too short.
  std::uint8_t u8();
  std::uint16_t u16();
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  bool boolean() { return u8() != 0; }

 private:
  const std::vector<std::uint8_t>& b_;
  std::size_t at_ = 0;
};

struct brick_packet {
  std::uint32_t uid = 0;
  std::uint8_t function_id = 0, sequence = 0, error_code = 0;
  bool response_expected = false;
  std::vector<std::uint8_t> payload;
};
std::vector<std::uint8_t> encode_brick_packet(const brick_packet& p);
// Takes one whole packet from the front of buffer; no value while the
// buffer holds less. A length below the header size throws brick_error.
std::optional<brick_packet> take_brick_packet(std::vector<std::uint8_t>& buffer);

class brick_bus {
 public:
  virtual ~brick_bus() = default;
  virtual bool connect(const std::string& host, int port) = 0;
  virtual bool is_connected() const = 0;
  virtual void disconnect() = 0;
  // One function call of a module; the response payload (empty when none is
  // expected).
  virtual std::vector<std::uint8_t> call(std::uint32_t uid, std::uint8_t function_id,
                                         const std::vector<std::uint8_t>& payload, bool response_expected) = 0;
  // Callbacks of the modules (uid, function id, payload); delivered while a
  // call waits and whenever the connection has data.
  std::function<void(std::uint32_t, std::uint8_t, const std::vector<std::uint8_t>&)> on_callback;
  int timeout_ms = 2500;
};

class brick_daemon_connection : public brick_bus {
 public:
  brick_daemon_connection();
  ~brick_daemon_connection() override;
  bool connect(const std::string& host, int port) override;
  bool is_connected() const override;
  void disconnect() override;
  std::vector<std::uint8_t> call(std::uint32_t uid, std::uint8_t function_id, const std::vector<std::uint8_t>& payload,
                                 bool response_expected) override;
  // Reads what arrived and hands callbacks on (the event loop calls it).
  void pump();

 private:
  std::unique_ptr<QTcpSocket> socket_;
  std::vector<std::uint8_t> buffer_;
  std::uint8_t sequence_ = 0;
  std::vector<brick_packet> responses_;
  void read_available();
};

// The bus a new device window uses (tests and programs may replace it).
std::unique_ptr<brick_bus> create_brick_bus();
