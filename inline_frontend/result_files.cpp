/*
 * Turns a finished fit into result lines and 8-bit file bytes, and puts files under their final
 * names by temporary copy or by rename. Results and copies are first completed under a temporary
 * name, and the naming step then either replaces the target or refuses a taken name. Moves without
 * replacing start with a plain rename and use the copy path only when source and target lie on
 * different file systems. A source is removed only after its content stands under the target name.
 * The functions share no state; success is told by return values, with details in an optional
 * error string.
 */
#include "inline_frontend/result_files.h"

#include "core/text_encoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/buffered_copy.h"
#include "core/error_text.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/saves_flushed_together.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"

namespace fs = std::filesystem;

// Fifteen significant digits are what a double holds reliably, so 0.1 is written as 0.1 and not as
// 0.10000000000000001.
std::string result_number_text(double value) { return general_number_text(value, 15); }

// Names and values take separate lines, and nine fixed lines follow the pairs. Two parameters and
// one final number thus give 6 + 9 = 15 lines, an invalid fit just the nine. A reader can find the
// fixed part by counting from the end.
std::vector<std::string> result_text_lines(const fit_result& r, const std::string& written_at,
                                           const std::string& head, const std::string& sample, std::int32_t x,
                                           std::int32_t y, std::int32_t z) {
  std::vector<std::string> lines;
  if (r.rating != invalid_data_rating) {
    for (const auto& [name, value] : r.parameters) {
      lines.push_back(name);
      lines.push_back(result_number_text(value));
    }
    for (const auto& [name, value] : r.final_numbers) {
      lines.push_back(name);
      lines.push_back(result_number_text(value));
    }
  }
  lines.push_back("---");
  lines.push_back(result_number_text(r.fit_deviation));
  std::string rating = r.rating.empty() ? std::string("---") : r.rating;
  // Tests r.rating and not the local rating, which already holds "---" when empty: a stopped fit
  // without a rating gets the mark alone, while "Good" becomes "Good - Fit stopped: time limit
  // exceeded".
  if (r.time_limit_exceeded) rating = r.rating.empty() ? std::string(time_limit_mark) : rating + " - " + time_limit_mark;
  lines.push_back(rating);
  lines.push_back(written_at);
  lines.push_back(head);
  lines.push_back(sample);
  lines.push_back(std::to_string(x));
  lines.push_back(std::to_string(y));
  lines.push_back(std::to_string(z));
  return lines;
}

std::string result_file_bytes(const std::vector<std::string>& lines) {
  // Always the 8-bit code page, whatever the sample name holds, so that
  // readers of result files meet one encoding.
  std::string text;
  // The last line gets its CR LF too; an empty list gives an empty file.
  for (const auto& line : lines) text += line + "\r\n";
  return utf8_to_cp1252(text);
}

copy_options measurement_copy_options() {
  copy_options options;
  options.naming = temporary_copy_name::hidden_beside_target;
  options.permissions = copy_permissions::of_replaced_target;
  options.keep_times = true;
  options.refuse_links = true;
  return options;
}

namespace {

// The station's copies are named as the atomic saves name theirs,
// ".<name>.<number>.tmp" (the clean-up after a restart looks for that form),
// a replaced file keeps its permissions, the copy keeps the modification
// time of the measurement, and a link is never followed.
std::string copy_to_temporary(const std::string& source, const std::string& target, std::string* error) {
  return copy_to_temporary_file(source, target, measurement_copy_options(), error);
}

write_outcome outcome_of(new_file_outcome saved) {
  switch (saved) {
    case new_file_outcome::saved: return write_outcome::written;
    case new_file_outcome::name_taken: return write_outcome::target_exists;
    default: return write_outcome::failed;
  }
}

// Gives the complete temporary file temp the name target unless an entry of
// that name exists (core's naming step that never replaces). A temporary
// file that is to be kept when the name is taken cannot go through that
// step, which removes it: it is named by the same refusing rename.
write_outcome name_without_replacing(const std::string& temp, const std::string& target, bool keep_temporary,
                                     std::string* temporary_name) {
  // Set before the outcome is known, so the name is of use to the caller only after target_exists
  // with keep_temporary set.
  if (temporary_name) *temporary_name = temp;
  if (!keep_temporary) return outcome_of(name_new_file(temp, target));
  const int e = rename_unless_taken(temp, target);
  if (e == 0) {
    // The rename changes only the folder's entry, so the folder itself must be flushed for the new
    // name to survive a crash.
    sync_folder_of(target);
    return write_outcome::written;
  }
  if (e == EEXIST) return write_outcome::target_exists;
  ::unlink(temp.c_str());
  return write_outcome::failed;
}

}  // namespace

write_outcome write_file_without_replacing(const std::string& target, const std::string& bytes, bool keep_temporary,
                                           std::string* temporary_name) {
  if (!keep_temporary) return outcome_of(save_new_file_atomically(target, std::string_view(bytes)));
  const std::string folder = fs::path(target).parent_path().string();
  // The temporary name lies in the target's folder because a rename cannot cross file systems.
  const std::string temp = temporary_filename(folder);
  if (temp.empty()) return write_outcome::failed;
  if (!save_file_atomically(temp, std::string_view(bytes))) {
    ::unlink(temp.c_str());
    return write_outcome::failed;
  }
  return name_without_replacing(temp, target, keep_temporary, temporary_name);
}

write_outcome copy_file_without_replacing(const std::string& source, const std::string& target, bool keep_temporary,
                                          std::string* temporary_name, std::string* error) {
  const std::string temp = copy_to_temporary(source, target, error);
  if (temp.empty()) return write_outcome::failed;
  const write_outcome outcome = name_without_replacing(temp, target, keep_temporary, temporary_name);
  // The naming step takes no error string, so its failure is described here; target_exists leaves
  // *error unset by this step.
  if (outcome == write_outcome::failed) set_error(error, "Could not name the copy " + target);
  return outcome;
}

bool copy_file_replacing(const std::string& source, const std::string& target, std::string* error) {
  const std::string temp = copy_to_temporary(source, target, error);
  if (temp.empty()) return false;
  return rename_into_place(temp, target, error);
}

bool move_file_by_copy(const std::string& source, const std::string& target, std::string* error) {
  bool ok = copy_file_replacing(source, target, error);
  if (!ok) {
    std::error_code ec;
    // Clears what may block the rename, such as an empty directory of that name. A failed removal
    // is ignored, since the second copy decides the result.
    fs::remove(target, ec);
    ok = copy_file_replacing(source, target, error);
  }
  if (ok) {
    std::error_code ec;
    fs::remove(source, ec);
    sync_folder_of(source);
  }
  return ok;
}

// Uses lstat, so a symbolic link counts as different even when it leads to equal bytes. The size
// check spares reading files that cannot match.
bool same_file_content(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
      sa.st_size != sb.st_size)
    return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(65536), q(65536);
  // With 70000 bytes the second read delivers 4464 and sets eof, which ends the loop after that
  // piece is compared. A file that cannot be opened skips the loop without eof and so counts as
  // different.
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return !x.bad() && !y.bad() && x.eof() && y.eof();
}

move_outcome move_file_without_replacing(const std::string& source, const std::string& target, std::string* error,
                                         saves_flushed_together* folders) {
  auto changed = [&](const std::string& path) {
    if (folders)
      folders->changed_folder_of(path);
    else
      sync_folder_of(path);
  };
  const int e = rename_unless_taken(source, target);
  if (e == 0) {
    changed(target);
    return move_outcome::moved;
  }
  if (e == EEXIST) {
    if (!same_file_content(source, target)) {
      set_error(error, target + " exists already");
      return move_outcome::target_exists;
    }
    ::unlink(source.c_str());
    changed(source);
    return move_outcome::moved;
  }
  // Only EXDEV can be overcome by copying; other errors end the move with the source untouched.
  if (e != EXDEV) {
    set_error(error, "Could not move " + source + " to " + target + ": " + std::strerror(e));
    return move_outcome::failed;
  }
  struct stat st{};
  if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_error(error, source + " is not a regular file and cannot be moved to another file system");
    return move_outcome::failed;
  }
  switch (copy_file_without_replacing(source, target, false, nullptr, error)) {
    case write_outcome::written:
      break;
    case write_outcome::target_exists:
      // An existing target may first show up here, because the rename stopped at EXDEV. Equal
      // content leads on to removing the source, as in the EEXIST case.
      if (same_file_content(source, target)) break;
      set_error(error, target + " exists already");
      return move_outcome::target_exists;
    case write_outcome::failed:
      return move_outcome::failed;
  }
  ::unlink(source.c_str());
  sync_folder_of(source);
  return move_outcome::moved;
}

bool archive_available(const std::string& kalda_path, const std::string& external_archive_directory) {
  if (!external_archive_directory.empty()) return true;
  std::error_code ec;
  // The error_code form returns false instead of throwing when the folder is missing or cannot be
  // examined.
  return fs::is_directory(kalda_path + "archive", ec);
}

std::string make_archive_path(const std::string& kalda_path, const std::string& external_archive_directory,
                              const std::string& product, int year, int month, int day, const std::string& head) {
  std::string path =
      external_archive_directory.empty() ? kalda_path + "archive/" + product : external_archive_directory + product;
  auto level = [&](const std::string& folder) {
    if (!create_folder(folder)) message_board_message(folder + " could not be created!");
  };
  level(path);
  // Parents come before children, as each level needs the one above. Numbers are not padded: month
  // 3 gives "3", not "03". The path is returned even when a level failed.
  for (const std::string& part : {std::to_string(year), std::to_string(month), std::to_string(day), head}) {
    path += "/" + part;
    level(path);
  }
  return path;
}
