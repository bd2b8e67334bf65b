/*
 * Reads and writes settings as a flat list in which a value line follows its key line. The typed
 * readers all walk the list through for_each_pair and differ in how they parse the value and
 * whether the first or last pair counts. The writers append two lines, and the byte functions turn
 * the whole list into file contents and back, choosing the encoding by byte-order mark. The
 * readers depend on line positions, so a list must keep each value directly after its key.
 */
#include "core/settings_pairs.h"

#include <exception>
#include <optional>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// Calls take(value_line) for every pair of the key, in list order, and
// returns after the first pair when first_only is set.
template <typename F>
void for_each_pair(std::string_view key, const settings_lines& list, bool first_only, F take) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!settings_key_matches(list[i], key)) continue;
    // A key on the last line has no value, so take is not called and the caller keeps its default.
    if (i + 1 >= list.size()) return;
    take(list[i + 1]);
    if (first_only) return;
    // With the list "size", "size", "5" and the key "size", the second line is the value; without
    // this step it would match again and deliver "5".
    ++i;  // the value line is never taken for a key
  }
}

// Accepts a decimal comma: "0,5" is parsed as "0.5".
bool single_from_value(std::string_view line, float& value) {
  return number_from_string(replace_comma_by_point(line), value);
}

// Collects all units before converting, because a character beyond 16 bits spans two of them. The
// bytes 20 AC give 0x20AC in big-endian order; an odd last byte is dropped.
void append_utf16_as_utf8(std::string_view bytes, bool big_endian, std::string& out) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a)));
  }
  out += utf16_to_utf8(units);
}

}  // namespace

bool settings_key_matches(std::string_view line, std::string_view key) {
  return equal_ignoring_case(line, key);
}

std::int32_t get_integer_from_strings(std::string_view key, const settings_lines& list, std::int32_t default_value) {
  std::int32_t result = default_value;
  // The parser's return value is not looked at, so keeping an earlier valid value relies on
  // integer_from_string leaving result alone when it fails.
  for_each_pair(key, list, false, [&](const std::string& line) { integer_from_string(line, result); });
  return result;
}

float get_single_from_strings(std::string_view key, const settings_lines& list, float default_value) {
  float result = default_value;
  for_each_pair(key, list, false, [&](const std::string& line) {
    // Parsing into a separate variable keeps a bad later pair from disturbing an earlier good one:
    // "0,5" followed by "x" yields 0.5.
    float v = 0;
    if (single_from_value(line, v)) result = v;
  });
  return result;
}

std::string get_string_from_strings(std::string_view key, const settings_lines& list, std::string_view default_value) {
  std::string result(default_value);
  // Every value line counts as valid, so an empty later one replaces an earlier text.
  for_each_pair(key, list, false, [&](const std::string& line) { result = line; });
  return result;
}

// The default travels as 1 or 0, so a missing key gives it back unchanged, while a stored 2 reads
// as false.
bool get_boolean_from_strings(std::string_view key, const settings_lines& list, bool default_value) {
  return get_integer_from_strings(key, list, default_value ? 1 : 0) == 1;
}

// Appends without looking for an existing pair. After a second write of the same key, the
// get_*_from_strings readers see the new value, but get_integer and get_string still see the old
// one.
void write_integer_to_strings(std::string_view key, settings_lines& list, std::int32_t value) {
  list.emplace_back(key);
  list.push_back(std::to_string(value));
}

void write_single_to_strings(std::string_view key, settings_lines& list, float value) {
  list.emplace_back(key);
  list.push_back(general_number_text(value, 15));
}

void write_string_to_strings(std::string_view key, settings_lines& list, std::string_view value) {
  list.emplace_back(key);
  list.emplace_back(value);
}

void write_boolean_to_strings(std::string_view key, settings_lines& list, bool value) {
  write_integer_to_strings(key, list, value ? 1 : 0);
}

std::int32_t get_integer(const settings_lines& list, std::string_view key, std::int32_t default_value) {
  std::int32_t result = default_value;
  for_each_pair(key, list, true, [&](const std::string& line) {
    if (!integer_from_string(line, result)) {
      // Set explicitly, so the default is returned whatever the failed parse left in result.
      result = default_value;
      user_interaction_service().show_message(
          "Error", "Error: " + std::string(key) + " not found in ini-file!", message_kind::error);
    }
  });
  return result;
}

std::string get_string(const settings_lines& list, std::string_view key, std::string_view default_value) {
  std::string result(default_value);
  for_each_pair(key, list, true, [&](const std::string& line) { result = line; });
  return result;
}

// The marks are removed before conversion, so they never become part of the first key. Bytes
// without a mark are taken as Windows-1252, even if they happen to be valid UTF-8.
settings_lines settings_lines_from_bytes(std::string_view bytes) {
  std::string text;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text = bytes.substr(3);
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    append_utf16_as_utf8(bytes.substr(2), false, text);
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    append_utf16_as_utf8(bytes.substr(2), true, text);
  } else {
    text = cp1252_to_utf8(bytes);
  }
  return lines_at_any_break(text, after_last_break::no_line);
}

// List lines must not contain line breaks: reading would split such a line in two and shift the
// pairs after it. An empty list gives an empty file.
std::string settings_bytes_from_lines(const settings_lines& list) {
  std::string text;
  for (const auto& line : list) {
    text += line;
    text += "\r\n";
  }
  // Converting back and comparing detects any lost character. The UTF-8 form then needs its mark,
  // or reading would take it for Windows-1252.
  const std::string ansi = utf8_to_cp1252(text);
  // Characters the code page lacks would turn into '?': keep them in UTF-8.
  if (cp1252_to_utf8(ansi) != text) return "\xEF\xBB\xBF" + text;
  return ansi;
}

namespace {
// Settings files hold key and value lines: a few kilobytes, even a station's
// lists of positions or filed results stay far below this.
constexpr file_size_limit settings_file_limit{std::uint64_t{16} << 20, "settings file"};
}  // namespace

bool read_settings_file(const std::string& path, settings_lines& list, std::string* error) {
  std::optional<std::string> bytes;
  try {
    bytes = read_file_text(path, settings_file_limit, error);
  } catch (const std::exception& e) {  // e.g. a folder of that name
    if (error) *error = "Cannot read " + path + ": " + e.what();
    return false;
  }
  if (!bytes) return false;
  // Assigned only after a successful read, so on failure the caller's list keeps its old contents.
  list = settings_lines_from_bytes(*bytes);
  return true;
}

bool write_settings_file(const std::string& path, const settings_lines& list, std::string* error) {
  return save_file_atomically(path, settings_bytes_from_lines(list), error);
}
