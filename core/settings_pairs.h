#pragma once
// Settings lists of line pairs: a key line followed by its value line. Keys
// are compared without regard to case; nothing marks which lines are keys,
// so every line is compared and only the value line right after a match is
// skipped. A missing key or a value that does not parse keeps the default.
//
// The engine's readers (get_*_from_strings) take the LAST pair of a key;
// get_integer and get_string (the front end's reader) take the FIRST.
//
// Files: one list line per text line ended by CR LF, 8-bit Windows-1252 text
// without byte-order mark (UTF-8 with its byte-order mark when a text holds
// characters the code page lacks). Reading takes CR, LF or CR LF endings and
// a UTF-8 or UTF-16 byte-order mark.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using settings_lines = std::vector<std::string>;

// True when a list line equals the key without regard to (ASCII) case.
bool settings_key_matches(std::string_view line, std::string_view key);

// Last valid pair wins; the default otherwise. Integers use the integer
// syntax, Singles read "," as "." first, then the number syntax.
std::int32_t get_integer_from_strings(std::string_view key, const settings_lines& list, std::int32_t default_value);
float get_single_from_strings(std::string_view key, const settings_lines& list, float default_value);
// The line after the last match; the default when no match has a line after it.
std::string get_string_from_strings(std::string_view key, const settings_lines& list, std::string_view default_value);
// Booleans are integers of which only 1 is true.
bool get_boolean_from_strings(std::string_view key, const settings_lines& list, bool default_value);

// Append the key line and the value line ("1"/"0" for Booleans, the general
// 15-digit text for Singles: 98, 0.200000002980232).
void write_integer_to_strings(std::string_view key, settings_lines& list, std::int32_t value);
void write_single_to_strings(std::string_view key, settings_lines& list, float value);
void write_string_to_strings(std::string_view key, settings_lines& list, std::string_view value);
void write_boolean_to_strings(std::string_view key, settings_lines& list, bool value);

// First match only. get_integer shows "Error: <key> not found in ini-file!"
// when the value line does not parse, and gives the default; a missing key or
// a key on the last line gives the default without a message.
std::int32_t get_integer(const settings_lines& list, std::string_view key, std::int32_t default_value);
std::string get_string(const settings_lines& list, std::string_view key, std::string_view default_value);

// File form.
settings_lines settings_lines_from_bytes(std::string_view bytes);
std::string settings_bytes_from_lines(const settings_lines& list);
// Reads a settings file; false with a message when it cannot be read (a
// missing file is reported too: callers test for it first). A file beyond
// 16 MB, far more than any settings file holds, is refused unread.
bool read_settings_file(const std::string& path, settings_lines& list, std::string* error = nullptr);
// Replaces the file atomically; false with a message on failure.
bool write_settings_file(const std::string& path, const settings_lines& list, std::string* error = nullptr);
