#include "core/stream_strings.h"

#include <cstring>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/text_encoding.h"

void save_string_to_stream(std::string_view s, object_stream& stream) {
  if (generation_above(program_object_version, stream_string_utf16_gate)) {
    const std::u16string u = utf8_to_utf16(s);
    stream.write_i32(static_cast<std::int32_t>(u.size() * 2));
    for (char16_t c : u) stream.write_u16(static_cast<std::uint16_t>(c));
    return;
  }
  // Block layout: N characters, then N div 255 + 1 blocks of 256 bytes.
  const std::size_t n = utf8_length(s);
  stream.write_i32(static_cast<std::int32_t>(n));
  const std::size_t blocks = n / 255 + 1;
  for (std::size_t k = 0; k < blocks; ++k) {
    std::string part = utf8_to_cp1252(utf8_substr(s, k * 255, 255));
    if (part.size() > 255) part.resize(255);
    std::uint8_t block[256] = {};
    block[0] = static_cast<std::uint8_t>(part.size());
    std::memcpy(block + 1, part.data(), part.size());
    stream.write_raw(block, sizeof block);
  }
}

void load_string_from_stream(std::string& s, object_stream& stream) {
  s.clear();
  // No string at all where a stream ends is an empty one (older writers
  // stopped before trailing texts); a string begun but cut short is an error.
  if (stream.at_end()) return;
  if (generation_above(file_object_version, stream_string_utf16_gate)) {
    const std::int32_t b = stream.read_i32();
    if (b < 0) throw stream_error("a text of negative length " + std::to_string(b));
    stream.require(static_cast<std::size_t>(b), 1, "text");
    const std::size_t units = static_cast<std::size_t>(b) / 2;
    std::u16string u(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) u[i] = static_cast<char16_t>(stream.read_u16());
    if (b % 2) stream.skip(1);
    s = utf16_to_utf8(u);
    return;
  }
  const std::int32_t n = stream.read_i32();
  const std::int32_t blocks = n / 255 + 1;
  if (blocks > 0) stream.require(static_cast<std::size_t>(blocks), 256, "text");
  std::string raw;
  for (std::int32_t k = 0; k < blocks; ++k) {
    std::uint8_t block[256] = {};
    stream.read_raw(block, sizeof block);
    raw.append(reinterpret_cast<const char*>(block + 1), block[0]);
  }
  s = cp1252_to_utf8(raw);
}

std::string load_string_from_stream(object_stream& stream) {
  std::string s;
  load_string_from_stream(s, stream);
  return s;
}

void write_type_name(object_stream& stream, std::string_view name) {
  std::string bytes = utf8_to_cp1252(name);
  if (bytes.size() > type_name_size - 1) bytes.resize(type_name_size - 1);
  std::uint8_t buf[type_name_size] = {};
  std::memcpy(buf, bytes.data(), bytes.size());
  stream.write_raw(buf, sizeof buf);
}

std::string read_type_name(object_stream& stream) {
  std::uint8_t buf[type_name_size];
  stream.read_raw(buf, sizeof buf);
  std::size_t len = 0;
  while (len < type_name_size && buf[len] != 0) ++len;
  return cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(buf), len));
}

void write_short_string(object_stream& stream, std::string_view s, std::size_t capacity) {
  if (capacity > 255) capacity = 255;
  std::string bytes = utf8_to_cp1252(s);
  if (bytes.size() > capacity) bytes.resize(capacity);
  stream.write_u8(static_cast<std::uint8_t>(bytes.size()));
  stream.write_raw(bytes.data(), bytes.size());
  stream.write_zeros(capacity - bytes.size());
}

std::string read_short_string(object_stream& stream, std::size_t capacity) {
  std::string raw(capacity + 1, '\0');
  stream.read_raw(raw.data(), capacity + 1);
  std::size_t len = static_cast<unsigned char>(raw[0]);
  if (len > capacity) len = capacity;
  return cp1252_to_utf8(std::string_view(raw).substr(1, len));
}
