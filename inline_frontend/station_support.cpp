/*
 * Moves files between folders without replacing existing ones, and supplies the small naming,
 * listing, parsing and timing routines around that. A file's path starts in list_regular_files,
 * which records an lstat entry beside each name; such an entry is what take_file later compares
 * with the source before deleting it. The functions hold no state of their own between calls, so a
 * caller must carry the entry from the listing to the taking.
 */
#include "inline_frontend/station_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/buffered_copy.h"
#include "core/closed_file.h"
#include "core/folders.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "inline_frontend/result_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* caption_text = "Lumexa inline analysis";

}  // namespace

namespace station_support {

void remove_file(const std::string& path) {
  // The error code overload does not throw for a failed removal, and the result is dropped: the
  // caller is not told.
  std::error_code ec;
  fs::remove(path, ec);
}

void show(const std::string& text, message_kind kind) {
  user_interaction_service().show_message(caption_text, text, kind);
}

std::string without_extension(const std::string& path) {
  const fs::path p(path);
  // Only the last extension goes, so "a/b.tar.gz" becomes "a/b.tar", and dots in folder names are
  // untouched.
  return (p.parent_path() / p.stem()).string();
}

bool has_control_characters(const std::string& name) {
  // Where char is signed, the bytes of UTF-8 letters are negative and would pass as below 0x20
  // without the cast.
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool entry_exists(const std::string& path) { return lstat_entry(path).present; }

// The error pointer must not be null, as a failed rename writes through it.
take_outcome take_file(const std::string& source, const std::string& target, const file_entry& seen,
                       std::string* error) {
  const int e = rename_unless_taken(source, target);
  if (e == 0) return take_outcome::taken;
  if (e == EEXIST) return take_outcome::waits;
  // EXDEV means that the two paths lie on different file systems, the one case where copying can
  // help.
  if (e != EXDEV) {
    *error = std::strerror(e);
    return take_outcome::failed;
  }
  switch (copy_file_without_replacing(source, target, false, nullptr, error)) {
    case write_outcome::written:
      break;
    case write_outcome::target_exists:
      return take_outcome::waits;
    case write_outcome::failed:
      return take_outcome::failed;
  }
  // The source must still be the very file seen, or the copy is not of it.
  if (!same_file_entry(seen, lstat_entry(source)) || ::unlink(source.c_str()) != 0) {
    ::unlink(target.c_str());
    // With the copy removed, the file is left under "new" alone and can be taken later.
    return take_outcome::waits;
  }
  return take_outcome::taken;
}

// With n = 2, "S1___Cu.spe" becomes "S1 (2)___Cu.spe" and "notes.txt" becomes "notes (2).txt".
std::string numbered_name(const std::string& name, int n) {
  const std::string mark = " (" + std::to_string(n) + ")";
  auto at = name.find("___");
  if (at == std::string::npos) {
    at = name.rfind('.');
    // A leading dot starts a hidden name, not an extension, so ".profile" gets its number at the
    // end.
    if (at == std::string::npos || at == 0) at = name.size();
  }
  return name.substr(0, at) + mark + name.substr(at);
}

// Both vectors are appended to, never cleared, and grow together, so equal indices belong to the
// same file if they start equally long. The folder must end in a slash.
void list_regular_files(const std::string& folder, const std::string& mask, std::vector<std::string>& names,
                        std::vector<file_entry>& entries) {
  std::vector<std::string> listed;
  get_filenames(folder, mask, listed);
  std::sort(listed.begin(), listed.end());
  for (const auto& name : listed) {
    const file_entry e = lstat_entry(folder + name);
    if (!e.regular) continue;
    names.push_back(name);
    entries.push_back(e);
  }
}

engine_error::kind kind_of(const std::exception& e) {
  const auto* ee = dynamic_cast<const engine_error*>(&e);
  // The pointer form of dynamic_cast gives null for other exceptions, which then count as failed.
  return ee ? ee->what_kind() : engine_error::kind::failed;
}

std::vector<std::pair<std::string, float>> start_value_pairs(const std::vector<std::string>& lines,
                                                             bool fit_values_only) {
  std::vector<std::pair<std::string, float>> pairs;
  // Names stand at even indices with their values behind them; a last name without a value is left
  // out. "---" is therefore recognised only in a name's place.
  for (std::size_t j = 0; j + 1 < lines.size(); j += 2) {
    if (fit_values_only && lines[j] == "---") break;
    float value = 0.0f;
    // A decimal comma is accepted, so "0,75" reads as 0.75. An unreadable value drops its pair
    // without shifting the following ones.
    if (number_from_string(replace_commas_by_periods(lines[j + 1]), value)) pairs.emplace_back(lines[j], value);
  }
  return pairs;
}

void local_date(std::chrono::system_clock::time_point t, int& year, int& month, int& day) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
}

std::chrono::steady_clock::duration fit_poll_pause(std::chrono::steady_clock::duration elapsed,
                                                   std::chrono::milliseconds longest) {
  const std::chrono::steady_clock::duration shortest = std::chrono::microseconds(250);
  // After 80 ms the pause is 10 ms if the limit allows; after 1 ms the eighth, 125 microseconds,
  // is raised to 250. The inner max keeps the upper bound from falling below the lower, for which
  // std::clamp is undefined.
  return std::clamp<std::chrono::steady_clock::duration>(elapsed / 8, shortest,
                                                         std::max<std::chrono::steady_clock::duration>(longest, shortest));
}

}  // namespace station_support
