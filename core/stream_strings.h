#pragma once
// Texts and type names in object streams.
//
// Stream string, layout chosen by the generation (writer: program_object_version,
// reader: file_object_version):
//   above 3.18: int32 byte count B = 2 x UTF-16 code units, then UTF-16LE text;
//   3.18 or lower: int32 character count N, then K = N div 255 + 1 blocks of
//   256 bytes, each a length byte L and 255 bytes of which the first L hold
//   Windows-1252 text.
// Type name: 31 raw bytes, Windows-1252 text zero-terminated and zero-padded
// (at most 30 characters).

#include <string>
#include <string_view>

class object_stream;

inline constexpr long double stream_string_utf16_gate = 3.18L;
inline constexpr std::size_t type_name_size = 31;

void save_string_to_stream(std::string_view s, object_stream& stream);
// A stream that has ended reads an empty text; a count or text cut short
// (or a negative byte count) throws stream_error, so that the file is refused.
void load_string_from_stream(std::string& s, object_stream& stream);
std::string load_string_from_stream(object_stream& stream);

// Writes the type name (cut to 30 characters) as 31 bytes.
void write_type_name(object_stream& stream, std::string_view name);
// Reads 31 bytes (stream_error when fewer remain) and returns the text up to
// the first zero byte.
std::string read_type_name(object_stream& stream);

// A Delphi short string of fixed capacity: one length byte and `capacity`
// bytes of Windows-1252 text (capacity + 1 bytes in all).
void write_short_string(object_stream& stream, std::string_view s, std::size_t capacity);
std::string read_short_string(object_stream& stream, std::size_t capacity);
