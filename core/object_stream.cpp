#include "core/object_stream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "streams assume a little-endian host");

void object_stream::seek(std::size_t pos) {
  if (pos > data_.size()) throw stream_error("Stream position beyond its end");
  pos_ = pos;
}

void object_stream::skip(std::size_t n) {
  if (n > remaining()) throw stream_error("Unexpected end of stream");
  pos_ += n;
}

void object_stream::require(std::size_t n, std::size_t elem_size, const char* what) const {
  if (elem_size != 0 && n > remaining() / elem_size)
    throw stream_error(std::string("Stream too short for ") + what);
}

void object_stream::read_raw(void* dst, std::size_t n) {
  if (n > remaining()) throw stream_error("Unexpected end of stream");
  if (n) std::memcpy(dst, data_.data() + pos_, n);
  pos_ += n;
}

std::vector<std::uint8_t> object_stream::read_bytes(std::size_t n) {
  if (n > remaining()) throw stream_error("Unexpected end of stream");
  std::vector<std::uint8_t> out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
  pos_ += n;
  return out;
}

template <class T>
static T read_le(object_stream& s) {
  T v;
  s.read_raw(&v, sizeof v);
  return v;
}

std::uint8_t object_stream::read_u8() { return read_le<std::uint8_t>(*this); }
std::int16_t object_stream::read_i16() { return read_le<std::int16_t>(*this); }
std::uint16_t object_stream::read_u16() { return read_le<std::uint16_t>(*this); }
std::int32_t object_stream::read_i32() { return read_le<std::int32_t>(*this); }
std::uint32_t object_stream::read_u32() { return read_le<std::uint32_t>(*this); }
std::int64_t object_stream::read_i64() { return read_le<std::int64_t>(*this); }
float object_stream::read_f32() { return read_le<float>(*this); }
double object_stream::read_f64() { return read_le<double>(*this); }

double object_stream::read_f80() {
  std::uint8_t b[10];
  read_raw(b, 10);
  std::uint64_t mant = 0;
  std::memcpy(&mant, b, 8);
  const int se = b[8] | (b[9] << 8);
  const bool neg = (se & 0x8000) != 0;
  const int exp = se & 0x7fff;
  double v;
  if (exp == 0 && mant == 0) {
    v = 0.0;
  } else if (exp == 0x7fff) {
    v = (mant << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  } else {
    v = std::ldexp(static_cast<double>(mant), exp - 16383 - 63);
  }
  return neg ? -v : v;
}

std::int32_t object_stream::read_count32(std::size_t elem_size, const char* what) {
  const std::int32_t n = read_i32();
  if (n < 0) throw stream_error(std::string("Negative ") + what + " in stream");
  require(static_cast<std::size_t>(n), elem_size, what);
  return n;
}

std::int16_t object_stream::read_count16(std::size_t elem_size, const char* what) {
  const std::int16_t n = read_i16();
  if (n < 0) throw stream_error(std::string("Negative ") + what + " in stream");
  require(static_cast<std::size_t>(n), elem_size, what);
  return n;
}

void object_stream::write_raw(const void* src, std::size_t n) {
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  if (n) std::memcpy(data_.data() + pos_, src, n);
  pos_ += n;
}

void object_stream::write_i16(std::int16_t v) { write_raw(&v, sizeof v); }
void object_stream::write_u16(std::uint16_t v) { write_raw(&v, sizeof v); }
void object_stream::write_i32(std::int32_t v) { write_raw(&v, sizeof v); }
void object_stream::write_u32(std::uint32_t v) { write_raw(&v, sizeof v); }
void object_stream::write_i64(std::int64_t v) { write_raw(&v, sizeof v); }
void object_stream::write_f32(float v) { write_raw(&v, sizeof v); }
void object_stream::write_f64(double v) { write_raw(&v, sizeof v); }

void object_stream::write_f80(double v) {
  std::uint8_t b[10] = {};
  int se = 0;
  std::uint64_t mant = 0;
  if (std::isnan(v)) {
    se = 0x7fff;
    mant = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    se = 0x7fff;
    mant = 0x8000000000000000ull;
  } else if (v != 0.0) {
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // v = m * 2^e, m in [0.5, 1)
    mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
    se = e - 1 + 16383;
  }
  if (std::signbit(v)) se |= 0x8000;
  std::memcpy(b, &mant, 8);
  b[8] = static_cast<std::uint8_t>(se & 0xff);
  b[9] = static_cast<std::uint8_t>(se >> 8);
  write_raw(b, 10);
}

void object_stream::write_zeros(std::size_t n) {
  static const std::uint8_t zeros[256] = {};
  while (n) {
    const std::size_t k = n < sizeof zeros ? n : sizeof zeros;
    write_raw(zeros, k);
    n -= k;
  }
}

void object_stream::write_count16(std::size_t n, const char* what) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
    throw stream_error(std::string("Too many entries to store: ") + what);
  write_i16(static_cast<std::int16_t>(n));
}
