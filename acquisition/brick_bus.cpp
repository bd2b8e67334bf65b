/*
 * Talks to the brick daemon over TCP, turning calls to modules into packets and packets back into
 * answers or callbacks. call() encodes a request, sends it and blocks until the matching answer
 * arrives or the time is up. Incoming bytes collect in buffer_, and read_available cuts them into
 * packets, passing callbacks on at once and keeping answers in responses_. Both call() and the
 * socket's readyRead signal feed this path, so an answer may be stored by either. connect() has to
 * succeed before the first call.
 */
#include "acquisition/brick_bus.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace {

// The position of a character is its digit value, so the order matters: '1' is 0, '2' is 1 and 'a'
// is 9.
constexpr const char* base58 = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t header_size = 8;

}  // namespace

std::optional<std::uint32_t> brick_uid_from_text(const std::string& text) {
  // Eleven base-58 digits are enough for any 64-bit value, though not every such text fits, hence
  // the overflow test in the loop.
  if (text.empty() || text.size() > 11) return std::nullopt;
  const std::string alphabet = base58;
  std::uint64_t value = 0;
  for (char ch : text) {
    const std::size_t d = alphabet.find(ch);
    if (d == std::string::npos) return std::nullopt;
    // Tested before multiplying, because the wrapped result would look like a valid number.
    if (value > (UINT64_MAX - d) / 58) return std::nullopt;
    // For example "2a" gives 1 * 58 + 9 = 67.
    value = value * 58 + d;
  }
  if (value <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(value);
  // Long UIDs of newer modules fold into 32 bits.
  const auto v1 = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
  const auto v2 = static_cast<std::uint32_t>(value >> 32);
  // The kept bits fill the result from below without overlap: 12 and 4 bits from the low half,
  // then 6, 4 and 6 from the high half, 32 together.
  return (v1 & 0x00000FFFu) | ((v1 & 0x0F000000u) >> 12) | ((v2 & 0x0000003Fu) << 16) | ((v2 & 0x000F0000u) << 6) |
         ((v2 & 0x3F000000u) << 2);
}

std::string brick_uid_text(std::uint32_t uid) {
  // The loop below would leave the text empty for 0; '1' is the digit zero.
  if (uid == 0) return "1";
  std::string s;
  while (uid > 0) {
    s.insert(s.begin(), base58[uid % 58]);
    uid /= 58;
  }
  return s;
}

brick_payload& brick_payload::u8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
// Low byte first, as in u32: 0x1234 is stored as 0x34, 0x12.
brick_payload& brick_payload::u16(std::uint16_t v) {
  bytes.push_back(static_cast<std::uint8_t>(v));
  bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}
brick_payload& brick_payload::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

std::uint8_t brick_reader::u8() {
  // The wider reads are built on this one, so each of their bytes is checked too.
  if (at_ + 1 > b_.size()) throw brick_error("The brick answer is too short.");
  return b_[at_++];
}
std::uint16_t brick_reader::u16() {
  // Two separate statements fix the order; within one expression the compiler could read the high
  // byte first.
  const std::uint16_t lo = u8();
  const std::uint16_t hi = u8();
  return static_cast<std::uint16_t>(lo | (hi << 8));
}
std::uint32_t brick_reader::u32() {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{u8()} << (8 * i);
  return v;
}

std::vector<std::uint8_t> encode_brick_packet(const brick_packet& p) {
  brick_payload out;
  out.u32(p.uid);
  // The length counts the 8 header bytes and has a single byte to itself, so a payload must not
  // exceed 247 bytes.
  out.u8(static_cast<std::uint8_t>(header_size + p.payload.size()));
  out.u8(p.function_id);
  // Sequence 5 with an answer expected gives 0x58.
  out.u8(static_cast<std::uint8_t>(((p.sequence & 0x0F) << 4) | (p.response_expected ? 0x08 : 0)));
  out.u8(static_cast<std::uint8_t>((p.error_code & 0x03) << 6));
  out.bytes.insert(out.bytes.end(), p.payload.begin(), p.payload.end());
  return out.bytes;
}

// Takes one packet off the front. An empty result means that more bytes are needed and leaves the
// buffer unchanged; a throw means that the stream makes no sense.
std::optional<brick_packet> take_brick_packet(std::vector<std::uint8_t>& buffer) {
  if (buffer.size() < header_size) return std::nullopt;
  const std::size_t length = buffer[4];
  if (length < header_size) throw brick_error("The brick daemon sent a packet that does not parse.");
  if (buffer.size() < length) return std::nullopt;
  brick_packet p;
  brick_reader r(buffer);
  p.uid = r.u32();
  // Skips the length, already taken from buffer[4] above, to keep the reader in step.
  r.u8();
  p.function_id = r.u8();
  const std::uint8_t options = r.u8();
  p.sequence = static_cast<std::uint8_t>(options >> 4);
  p.response_expected = (options & 0x08) != 0;
  p.error_code = static_cast<std::uint8_t>(r.u8() >> 6);
  p.payload.assign(buffer.begin() + header_size, buffer.begin() + static_cast<std::ptrdiff_t>(length));
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
  return p;
}

// ----- TCP transport -----

brick_daemon_connection::brick_daemon_connection() = default;
brick_daemon_connection::~brick_daemon_connection() { disconnect(); }

bool brick_daemon_connection::connect(const std::string& host, int port) {
  disconnect();
  socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
  if (!socket_->waitForConnected(timeout_ms)) {
    socket_.reset();
    return false;
  }
  // With the socket as context object, the handler goes away together with it.
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(), [this] { pump(); });
  return true;
}

bool brick_daemon_connection::is_connected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void brick_daemon_connection::disconnect() {
  if (socket_) {
    // Cuts the signal connections first, so that abort() cannot call back into this object.
    socket_->disconnect();
    socket_->abort();
  }
  socket_.reset();
  // Left-over bytes would otherwise be joined to the start of the next connection's stream.
  buffer_.clear();
  responses_.clear();
}

void brick_daemon_connection::read_available() {
  if (!socket_ || !socket_->isOpen()) return;
  const QByteArray data = socket_->readAll();
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  // One read may bring several packets or part of one; an unfinished rest waits in buffer_ for the
  // next read.
  while (auto p = take_brick_packet(buffer_)) {
    if (p->sequence == 0) {
      // call() also comes through here while it waits, so a handler can run in the middle of an
      // unfinished call.
      if (on_callback) on_callback(p->uid, p->function_id, p->payload);
    } else {
      responses_.push_back(std::move(*p));
    }
  }
}

void brick_daemon_connection::pump() {
  // Exceptions must not travel through Qt's signal delivery, so they end here, whereas call()
  // passes them on to its caller.
  try {
    read_available();
  } catch (const brick_error&) {
    // A stream that does not parse cannot be resynchronised; the socket is
    // only aborted here (this runs inside its own signal).
    buffer_.clear();
    if (socket_) socket_->abort();
  }
}

std::vector<std::uint8_t> brick_daemon_connection::call(std::uint32_t uid, std::uint8_t function_id,
                                                        const std::vector<std::uint8_t>& payload,
                                                        bool response_expected) {
  if (!is_connected()) throw brick_error("No connection to the brick daemon.");
  sequence_ = static_cast<std::uint8_t>(sequence_ % 15 + 1);  // 1..15; 0 marks callbacks
  brick_packet p;
  p.uid = uid;
  p.function_id = function_id;
  p.sequence = sequence_;
  p.response_expected = response_expected;
  p.payload = payload;
  const std::vector<std::uint8_t> bytes = encode_brick_packet(p);
  socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  socket_->waitForBytesWritten(timeout_ms);
  if (!response_expected) return {};
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    for (auto it = responses_.begin(); it != responses_.end(); ++it) {
      // All three must match, so a late answer to an earlier call is not taken for this one.
      if (it->uid == uid && it->function_id == function_id && it->sequence == sequence_) {
        brick_packet r = std::move(*it);
        responses_.erase(it);
        if (r.error_code != 0)
          throw brick_error("The module " + brick_uid_text(uid) + " refused function " +
                            std::to_string(function_id) + " (error " + std::to_string(r.error_code) + ").");
        return r.payload;
      }
    }
    responses_.clear();  // answers to calls that were given up
    // The limit covers the whole wait, so unrelated packets do not prolong it.
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0 || !is_connected()) break;
    // Waits only when nothing is pending. During the wait pump() may take the bytes first; the
    // answer then lies in responses_ when the loop searches again.
    if (socket_->bytesAvailable() == 0) socket_->waitForReadyRead(static_cast<int>(left));
    try {
      read_available();
    } catch (const brick_error&) {
      disconnect();
      throw;
    }
  }
  throw brick_error("No answer from the brick daemon for the module " + brick_uid_text(uid) + ".");
}

std::unique_ptr<brick_bus> create_brick_bus() { return std::make_unique<brick_daemon_connection>(); }
