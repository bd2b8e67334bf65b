#pragma once
// Result files of the station and the file moves of a measurement: the
// result text, the places it is written to, the dated archive folders and
// the copies and moves of measurement files.
//
// Every file is written through a temporary file in its target folder that
// is complete and flushed before it gets its final name, so no reader ever
// sees a half-written result.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/buffered_copy.h"

class saves_flushed_together;

// What an engine reports for a finished fit.
struct fit_result {
  std::int64_t iterations = 0;
  double start_deviation = 0.0;
  double fit_deviation = 0.0;
  std::string rating;
  std::vector<std::pair<std::string, double>> parameters;     // empty for "Invalid data"
  std::vector<std::pair<std::string, double>> final_numbers;  // empty for "Invalid data"
  bool time_limit_exceeded = false;  // the station stopped the fit at its time limit
};

inline constexpr const char* invalid_data_rating = "Invalid data";
// Rating line of a fit the station stopped at its time limit.
inline constexpr const char* time_limit_mark = "Fit stopped: time limit exceeded";

// The result text: name/value pairs of the fit parameters and final
// numbers (left out for "Invalid data"), "---", the deviation, the rating
// ("---" when empty; the time-limit mark appended after " - " for a stopped
// fit), the time of writing, head, sample and x, y, z. Numbers in the
// general form with up to 15 significant digits and "." always.
std::vector<std::string> result_text_lines(const fit_result& r, const std::string& written_at,
                                           const std::string& head, const std::string& sample, std::int32_t x,
                                           std::int32_t y, std::int32_t z);
// The file form: CR LF line ends, always Windows-1252 (the system's 8-bit
// code page); a character the code page lacks is written as "?", a byte
// that is not UTF-8 stays that byte.
std::string result_file_bytes(const std::vector<std::string>& lines);

// The number text of result files.
std::string result_number_text(double value);

enum class write_outcome { written, target_exists, failed };
// Writes a temporary file in the target's folder and gives it the final
// name only when no file of that name exists. On target_exists the
// temporary file is kept (its name in *temporary_name) when
// keep_temporary is set, else removed. On failed nothing is left.
write_outcome write_file_without_replacing(const std::string& target, const std::string& bytes, bool keep_temporary,
                                           std::string* temporary_name = nullptr);

// The copies of measurement files of any size: the bytes go through a
// bounded buffer into a temporary file in the target's folder, which is
// flushed to disk before it gets its final name; a failed step leaves the
// source as it was and no copy behind. *error says why a copy failed. A
// copy keeps the source's modification time (the time of measurement), and
// a source that is a symbolic link is refused, never followed.
//
// How those copies are made (for a caller that flushes several at once,
// core/saves_flushed_together.h).
copy_options measurement_copy_options();
// Copies a file over the target (the target is replaced atomically).
bool copy_file_replacing(const std::string& source, const std::string& target, std::string* error = nullptr);
// Copies a file to the target unless a file of that name exists; the
// temporary copy is then kept or removed as by write_file_without_replacing.
write_outcome copy_file_without_replacing(const std::string& source, const std::string& target, bool keep_temporary,
                                          std::string* temporary_name = nullptr, std::string* error = nullptr);
// Copy, then remove the source; a failed copy is retried once after the
// target was removed. The source stays unless a copy succeeded.
bool move_file_by_copy(const std::string& source, const std::string& target, std::string* error = nullptr);

enum class move_outcome { moved, target_exists, failed };
// Moves a file in one step (a rename: the file keeps its inode, times and
// permissions; a link or special file moves as itself) unless an entry of
// the target's name exists: then it is target_exists and nothing moves,
// except when that entry is a regular file of the same content, which the
// moved file would only repeat (the source then goes: moved). Across file
// systems a regular file is copied (keeping its times) without replacing
// and the source removed; anything else fails there. The folders whose
// names changed are flushed, or with `folders` noted there for the caller's
// flush of them.
move_outcome move_file_without_replacing(const std::string& source, const std::string& target,
                                         std::string* error = nullptr, saves_flushed_together* folders = nullptr);
// Whether two regular files hold the same bytes (read piece by piece).
bool same_file_content(const std::string& a, const std::string& b);

// An archive is available when the external archive directory is set, or
// else when kalda_path + "archive" exists.
bool archive_available(const std::string& kalda_path, const std::string& external_archive_directory);
// root/year/month/day/head with root = external directory + product, or
// kalda_path + "archive/" + product; each level created when missing, a
// level that cannot be created reported as "<folder> could not be created!"
// on the message board (the next level is still tried). No trailing "/".
std::string make_archive_path(const std::string& kalda_path, const std::string& external_archive_directory,
                              const std::string& product, int year, int month, int day, const std::string& head);
