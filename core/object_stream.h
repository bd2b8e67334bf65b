#pragma once
// A seekable little-endian byte stream held in memory: object files and
// configuration files are read into one and parsed, and written into one
// and then saved atomically. Every read checks that the bytes are really
// there and throws stream_error otherwise, so a short or hostile file can
// never be read past its end.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class stream_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class object_stream {
 public:
  object_stream() = default;
  explicit object_stream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ >= data_.size(); }
  // Positions beyond the end are refused; seeking to the end is allowed.
  void seek(std::size_t pos);
  void skip(std::size_t n);
  const std::vector<std::uint8_t>& bytes() const { return data_; }
  std::vector<std::uint8_t> take_bytes() { pos_ = 0; return std::move(data_); }
  void clear() { data_.clear(); pos_ = 0; }

  // Reading. Each throws stream_error when fewer bytes remain than asked.
  void read_raw(void* dst, std::size_t n);
  std::vector<std::uint8_t> read_bytes(std::size_t n);
  std::uint8_t read_u8();
  std::int8_t read_i8() { return static_cast<std::int8_t>(read_u8()); }
  bool read_bool() { return read_u8() != 0; }
  std::int16_t read_i16();
  std::uint16_t read_u16();
  std::int32_t read_i32();
  std::uint32_t read_u32();
  std::int64_t read_i64();
  float read_f32();
  double read_f64();
  // 80-bit x87 extended, as older files store some doubles.
  double read_f80();
  // Reads an int32 count and checks that count elements of elem_size bytes
  // can still follow in the stream; throws stream_error otherwise.
  std::int32_t read_count32(std::size_t elem_size, const char* what = "count");
  std::int16_t read_count16(std::size_t elem_size, const char* what = "count");
  // Checks that n elements of elem_size bytes are still in the stream.
  void require(std::size_t n, std::size_t elem_size, const char* what = "data") const;

  // Writing overwrites at the position and grows the stream as needed.
  void write_raw(const void* src, std::size_t n);
  void write_bytes(const std::vector<std::uint8_t>& b) { write_raw(b.data(), b.size()); }
  void write_u8(std::uint8_t v) { write_raw(&v, 1); }
  void write_i8(std::int8_t v) { write_u8(static_cast<std::uint8_t>(v)); }
  void write_bool(bool v) { write_u8(v ? 1 : 0); }
  void write_i16(std::int16_t v);
  void write_u16(std::uint16_t v);
  void write_i32(std::int32_t v);
  void write_u32(std::uint32_t v);
  void write_i64(std::int64_t v);
  void write_f32(float v);
  void write_f64(double v);
  void write_f80(double v);
  void write_zeros(std::size_t n);
  // A 16-bit count that would overflow is refused (stream_error), never wrapped.
  void write_count16(std::size_t n, const char* what = "count");

 private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};
