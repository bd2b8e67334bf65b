#pragma once
// Small helpers shared by the station's rooms and objects: file entries as
// lstat sees them, taking a file into "in progress", result texts and
// messages.

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/user_interaction.h"
#include "inline_frontend/engine_instance.h"

namespace station_support {

bool is_file(const std::string& path);

bool is_folder(const std::string& path);

void remove_file(const std::string& path);

std::string with_slash(std::string s);

void show(const std::string& text, message_kind kind = message_kind::warning);

// The program path without the extension of its file name.
std::string without_extension(const std::string& path);

bool has_control_characters(const std::string& name);

// What lstat tells of a directory entry (a link is not followed).
struct entry_state {
  bool present = false, regular = false;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
};

entry_state entry_state_of(const std::string& path);

bool entry_exists(const std::string& path);

// Whether `now` is the regular file `seen` was: the same file (device and
// inode) unchanged, or, on another file system (a copy), the same size and
// modification time.
bool same_entry(const entry_state& seen, const entry_state& now);

enum class take_outcome { taken, waits, failed };

// Takes a file of "new" into "in progress": renamed in one step unless the
// name is taken there (then it waits). Across file systems (a remote "new"
// folder) it is copied, keeping its times, and the source is removed only
// while it is still the file that was seen; otherwise the copy goes and the
// file waits.
take_outcome take_file(const std::string& source, const std::string& target, const entry_state& seen,
                       std::string* error);

// The name of a file filed again beside one of its own name: " (n)" after
// the sample name (before the first "___"), else before the extension.
std::string numbered_name(const std::string& name, int n);

// Drops from a listing of the folder the entries that are no regular files.
void keep_regular_files(const std::string& folder, std::vector<std::string>& list);

engine_error::kind kind_of(const std::exception& e);

// The name/value pairs of a result text whose value reads as a number
// (the trailer's pairs too: the engine ignores names that are no fit
// parameter); with `fit_values_only` only those before the "---" line,
// the fitted parameters and final numbers.
std::vector<std::pair<std::string, float>> start_value_pairs(const std::vector<std::string>& lines,
                                                             bool fit_values_only = false);

void local_date(std::chrono::system_clock::time_point t, int& year, int& month, int& day);

}  // namespace station_support
