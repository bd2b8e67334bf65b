#pragma once
// Whole-file reading and the atomic save every writer of the system uses:
// the new content goes to an exclusively created temporary file in the
// target's folder, is flushed to disk and renamed over the target, so a
// failed save leaves the old file as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole file; on failure returns nothing and sets *error.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::string* error = nullptr);
std::optional<std::string> read_file_text(const std::string& path, std::string* error = nullptr);

class object_stream;

// Replaces (or creates) path with the given bytes atomically. Returns false
// and sets *error when anything fails; the old file is then untouched and no
// temporary file is left behind. A replaced file keeps its permissions.
bool save_file_atomically(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
// The same, giving the file exactly the permission bits `mode` (e.g. 0600);
// the temporary file has them from its creation on, so the content is never
// readable by others, not even for a moment.
bool save_file_atomically_with_mode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                                    std::string* error = nullptr);
inline bool save_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                 std::string* error = nullptr) {
  return save_file_atomically(path, bytes.data(), bytes.size(), error);
}
inline bool save_file_atomically(const std::string& path, std::string_view text, std::string* error = nullptr) {
  return save_file_atomically(path, text.data(), text.size(), error);
}

// Object files: the Single generation (program_object_version) followed by
// the object's data.
//
// save_object_file writes the generation, lets the writer add the object and
// saves the whole stream atomically. A writer that throws fails the save;
// the target then stays as it was.
bool save_object_file(const std::string& path, const std::function<void(object_stream&)>& writer,
                      std::string* error = nullptr);

// load_object_file reads the whole file into memory in one go (a snapshot:
// a writer that replaces the file meanwhile cannot mix two versions), reads
// the generation into file_object_version, refuses a file newer than the
// program (error = newer_file_message) and hands the rest to the reader. A
// failed attempt (unreadable file, short stream, reader throwing) is
// repeated once after 100 ms, so the reader must build new objects and may
// be called twice. The caller shows the error text where it wants one.
bool load_object_file(const std::string& path, const std::function<void(object_stream&)>& reader,
                      std::string* error = nullptr);
