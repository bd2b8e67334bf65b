#pragma once
// Whole-file reading and the atomic save every writer of the system uses:
// the new content goes to an exclusively created temporary file in the
// target's folder, is flushed to disk and renamed over the target, so a
// failed save leaves the old file as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole file; on failure returns nothing and sets *error.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::string* error = nullptr);
std::optional<std::string> read_file_text(const std::string& path, std::string* error = nullptr);

// Replaces (or creates) path with the given bytes atomically. Returns false
// and sets *error when anything fails; the old file is then untouched.
bool save_file_atomically(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
inline bool save_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                 std::string* error = nullptr) {
  return save_file_atomically(path, bytes.data(), bytes.size(), error);
}
inline bool save_file_atomically(const std::string& path, std::string_view text, std::string* error = nullptr) {
  return save_file_atomically(path, text.data(), text.size(), error);
}
