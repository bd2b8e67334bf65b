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

#include "core/closed_file.h"
#include "core/folders.h"  // with_slash_unless_empty of the station's folders
#include "core/user_interaction.h"
#include "inline_frontend/engine_instance.h"

namespace station_support {

void remove_file(const std::string& path);

void show(const std::string& text, message_kind kind = message_kind::warning);

// The program path without the extension of its file name.
std::string without_extension(const std::string& path);

bool has_control_characters(const std::string& name);

// Whether an entry of the name exists (a link counts as itself).
bool entry_exists(const std::string& path);

enum class take_outcome { taken, waits, failed };

// Takes a file of "new" into "in progress": renamed in one step unless the
// name is taken there (then it waits). Across file systems (a remote "new"
// folder) it is copied, keeping its times, and the source is removed only
// while it is still the file that was seen; otherwise the copy goes and the
// file waits.
take_outcome take_file(const std::string& source, const std::string& target, const file_entry& seen,
                       std::string* error);

// The name of a file filed again beside one of its own name: " (n)" after
// the sample name (before the first "___"), else before the extension.
std::string numbered_name(const std::string& name, int n);

// The regular files of a folder that match the mask, in name order, with
// their entries as lstat saw them.
void list_regular_files(const std::string& folder, const std::string& mask, std::vector<std::string>& names,
                        std::vector<file_entry>& entries);

engine_error::kind kind_of(const std::exception& e);

// The name/value pairs of a result text whose value reads as a number
// (the trailer's pairs too: the engine ignores names that are no fit
// parameter); with `fit_values_only` only those before the "---" line,
// the fitted parameters and final numbers.
std::vector<std::pair<std::string, float>> start_value_pairs(const std::vector<std::string>& lines,
                                                             bool fit_values_only = false);

void local_date(std::chrono::system_clock::time_point t, int& year, int& month, int& day);

// The pause before the next `fitting` question of a fit that has run for
// `elapsed`: an eighth of that, from 0.25 ms up to `longest`. The end of a
// short fit is seen within a small share of its duration (a fit of a few
// milliseconds, asked every millisecond, was seen ended a sixth of its
// time late on average), and a long fit is asked no more often than every
// `longest`.
std::chrono::steady_clock::duration fit_poll_pause(std::chrono::steady_clock::duration elapsed,
                                                   std::chrono::milliseconds longest);

}  // namespace station_support
