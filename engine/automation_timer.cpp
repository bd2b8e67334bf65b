/*
 * Runs a timed sequence of steps: start resets the clock and carries out step 0, tick adds the
 * interval and carries out the next step, and stop or the time maximum ends the run. A step passes
 * through process_step, which updates the target, writes a log row if logging is on and then
 * executes triggers. The log has two forms, chosen by designer_log, and goes to the sheet and, if
 * wanted, to a text file. Their headers and rows are built by separate loops that must keep the
 * same column order. The free functions at the end handle numbered sample names, the stored sample
 * description and the folders for automatic actions.
 */
#include "engine/automation_timer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>
#include <fstream>
#include <sstream>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/folders.h"
#include "core/path_names.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"

namespace {

const char* const logging_sheet = "Logging";

std::string number_text(double v) { return general_number_text(v, 15); }

}  // namespace

std::string automation_timer::now_text() const { return time_text ? time_text() : make_time_string(); }

// on_ changes before on_switch is called, so a callback that asks for the state or ticks at once
// meets the new state. The callback may be unset.
void automation_timer::set_running(bool on) {
  on_ = on;
  if (on_switch) on_switch(on, settings.interval);
}

void automation_timer::start() {
  automation_time = 0;
  automation_step = 0;
  // An interval below 1 would leave the time standing still or running backwards in tick, so it is
  // raised to 1 in the settings themselves.
  if (settings.interval < 1) settings.interval = 1;
  process_step();
  // The header empties the sheet after step 0 has been processed, so the first data row that stays
  // in the sheet is that of step 1, in row 2.
  if (settings.logging) write_logging_header();
  set_running(true);
}

void automation_timer::stop() {
  set_running(false);
  target_.update_data();
  target_.update_plot();
}

void automation_timer::toggle() {
  if (on_)
    stop();
  else
    start();
}

// A tick that arrives after the run was switched off does nothing. The maximum is inclusive, and a
// value below 1 means no limit. With interval 1000 and maximum 3000, steps run at 0, 1000, 2000
// and 3000; the tick that reaches 4000 processes no step but switches the run off, and with cycle
// set start begins again at 0.
void automation_timer::tick() {
  if (!on_) return;
  automation_time += settings.interval;
  automation_step += 1;
  if (settings.maximum_time < 1 || automation_time <= settings.maximum_time) {
    process_step();
    return;
  }
  set_running(false);
  if (settings.cycle) start();
}

// The order matters: the time is set first so that equations using it see this step's value, and
// spectra are acquired before the data are updated from them. The log row is written before the
// triggers run, so it can't hold anything they change.
void automation_timer::process_step() {
  equation::master_time = static_cast<float>(automation_time);
  if (settings.acquire) target_.acquire_spectra();
  target_.update_data();
  const std::string when = local_time_text("%Y-%m-%d %H:%M:%S");
  target_.spectra_automation_step(automation_time, automation_step, when);
  target_.views_automation_step(automation_time, automation_step, when);
  target_.update_plot();
  if (settings.logging) write_logging_line();
  target_.execute_triggers();
}

void automation_timer::write_logging_header() {
  if (designer_log) {
    write_designer_logging_header();
    return;
  }
  const std::vector<std::string> names = logging_column_names(false);
  write_logging_sheet_header(names, "Memory used");
  // The log file has the fit parameters and the optical functions, the sheet
  // also the final numbers.
  const std::size_t in_log_file = static_cast<std::size_t>(target_.no_fit_parameters() + target_.no_optical_functions());
  // Only the first in_log_file names are used, which works because logging_column_names puts the
  // final numbers last: with 2 fit parameters and 3 optical functions, the first 5 names. Without
  // clear_log_file the file is left as it is and lines are appended to it.
  if (write_to_log_file_is_wanted() && settings.clear_log_file)
    save_file_atomically(settings.log_file, log_file_header(names, in_log_file) + "\n");
}

void automation_timer::write_logging_line() {
  if (designer_log) {
    write_designer_logging_line();
    return;
  }
  // The deviation is fetched once and handed on, so that the sheet and the file show the same
  // value for a step.
  const float deviation = target_.fit_deviation();
  write_logging_row(deviation, false, memory_text());
  if (write_to_log_file_is_wanted()) {
    std::string line = log_line_start(deviation);
    for (int i = 1; i <= target_.no_optical_functions(); ++i) line += "," + number_text(optical_function(target_, i));
    // A missing log file is created by its first line.
    std::ofstream(settings.log_file, std::ios::app) << line << "\n";
  }
}

// The names of the columns between the deviation and the memory, in the
// order of write_logging_row.
std::vector<std::string> automation_timer::logging_column_names(bool with_integral_quantities) const {
  // The target's items are counted from 1. A change of order here must be made in
  // write_logging_row, in both line writers and in the count of names used for the log file too.
  std::vector<std::string> names;
  for (int i = 1; i <= target_.no_fit_parameters(); ++i) names.push_back(fitparameter_name(target_, i));
  if (with_integral_quantities)
    for (int i = 1; i <= target_.no_integral_quantities(); ++i) names.push_back(target_.integral_quantity_name(i));
  for (int i = 1; i <= target_.no_optical_functions(); ++i) names.push_back(optical_function_name(target_, i));
  for (int i = 1; i <= target_.no_final_numbers(); ++i) names.push_back(final_number_name(target_, i));
  return names;
}

// Row 1 of the emptied logging sheet: the heads of time, time since start,
// step and deviation, the names and the memory column's head.
void automation_timer::write_logging_sheet_header(const std::vector<std::string>& names, const char* memory_head) {
  workbook_service* book = target_.workbook();
  if (!book) return;
  book->make_sure_sheet_exists(logging_sheet);
  book->select_sheet(logging_sheet);
  book->clear_sheet();
  // The four fixed heads take columns 1 to 4, so the names start in column 5 and the memory head
  // follows the last one; 4 names put it in column 9.
  int c = 1;
  for (const char* head : {"Time", "Time since start", "Step", "Deviation"})
    book->write_cell_text(logging_sheet, 1, c++, head);
  for (const std::string& name : names) book->write_cell_text(logging_sheet, 1, c++, name);
  book->write_cell_text(logging_sheet, 1, c, memory_head);
}

// The head line of the log file with the first `count` names.
std::string automation_timer::log_file_header(const std::vector<std::string>& names, std::size_t count) {
  std::string line = "Time,Time since start,Step,Deviation";
  // count must not exceed the number of names, as the index isn't checked.
  for (std::size_t i = 0; i < count; ++i) line += "," + names[i];
  return line;
}

// A log file line as far as the fit parameters: time, time since start,
// step, deviation and the fit parameters' values.
std::string automation_timer::log_line_start(float deviation) const {
  std::string line = now_text() + "," + std::to_string(automation_time) + "," + std::to_string(automation_step) +
                     "," + number_text(deviation);
  for (int i = 1; i <= target_.no_fit_parameters(); ++i) line += "," + number_text(fitparameter(target_, i));
  return line;
}

// One row of the logging sheet: time, time since start, step, deviation, the
// fit parameters, (for the designer) the integral quantities, the optical
// functions, the final numbers and the memory.
void automation_timer::write_logging_row(float deviation, bool with_integral_quantities, const std::string& memory) {
  workbook_service* book = target_.workbook();
  // Without a workbook, or when the logging sheet can't be selected, the row is dropped; the log
  // file is written by the callers regardless.
  if (!book || !book->select_sheet(logging_sheet)) return;
  // Row 1 holds the heads, so step 1 goes to row 2 and step 9 to row 10.
  const int r = automation_step + 1;
  int c = 1;
  book->write_cell_text(logging_sheet, r, c++, now_text());
  // The sheet gets the time divided by 1000, 1.5 for 1500, while log_line_start writes the
  // undivided 1500.
  book->write_cell_number_and_format(logging_sheet, r, c++, automation_time / 1000.0, 1);
  book->write_cell_number_and_format(logging_sheet, r, c++, automation_step, 0);
  book->write_cell_number_and_format(logging_sheet, r, c++, deviation, 7);
  for (int i = 1; i <= target_.no_fit_parameters(); ++i)
    book->write_cell_number_and_format(logging_sheet, r, c++, fitparameter(target_, i),
                                       fitparameter_decimals(target_, i));
  if (with_integral_quantities)
    for (int i = 1; i <= target_.no_integral_quantities(); ++i)
      book->write_cell_text(logging_sheet, r, c++, target_.integral_quantity_text(i));
  for (int i = 1; i <= target_.no_optical_functions(); ++i)
    book->write_cell_number_and_format(logging_sheet, r, c++, optical_function(target_, i),
                                       optical_function_decimals(target_, i));
  for (int i = 1; i <= target_.no_final_numbers(); ++i)
    book->write_cell_number_and_format(logging_sheet, r, c++, final_number_value(target_, i),
                                       final_number_decimals(target_, i));
  book->write_cell_text(logging_sheet, r, c, memory);
}

// A failing memory query gives "---" instead of an exception, so the step's log entry is still
// written.
std::string automation_timer::memory_text() const {
  try {
    return memory_info();
  } catch (const std::exception&) {
    return "---";
  }
}

// The designer's log: columns Time, Time since start, Step, Deviation, the
// fit parameters, the integral quantities, the optical functions, the final
// numbers and the memory.
void automation_timer::write_designer_logging_header() {
  const std::vector<std::string> names = logging_column_names(true);
  write_logging_sheet_header(names, "Memory usage");
  std::error_code ec;
  // The header is also written when no file exists, because write_designer_logging_line appends
  // only to an existing file. With the error code, exists reports a failed check as false and
  // doesn't throw.
  if (write_to_log_file_is_wanted() &&
      (settings.clear_log_file || !std::filesystem::exists(settings.log_file, ec)))
    save_file_atomically(settings.log_file, log_file_header(names, names.size()) + ", Memory used\n");
}

void automation_timer::write_designer_logging_line() {
  const float deviation = target_.fit_deviation();
  const std::string memory = memory_text();
  write_logging_row(deviation, true, memory);
  if (write_to_log_file_is_wanted()) {
    // The values follow the order of logging_column_names(true), which log_file_header uses for
    // the heads.
    std::string line = log_line_start(deviation);
    for (int i = 1; i <= target_.no_integral_quantities(); ++i)
      line += "," + number_text(target_.integral_quantity_value(i));
    for (int i = 1; i <= target_.no_optical_functions(); ++i) line += "," + number_text(optical_function(target_, i));
    for (int i = 1; i <= target_.no_final_numbers(); ++i) line += "," + number_text(final_number_value(target_, i));
    // A log file that does not exist yet is started by the header, not by a line.
    std::error_code ec;
    if (std::filesystem::exists(settings.log_file, ec))
      std::ofstream(settings.log_file, std::ios::app) << line << ", " << memory << "\n";
  }
}

bool automation_timer::set_interval_dialog() {
  const auto v = ask_integer("Automation", "Change time interval: ", std::to_string(settings.interval), 1, INT32_MAX,
                             refusals_not_accepted("Selected time interval"));
  // No answer leaves the setting unchanged. A new interval is passed to on_switch at the next
  // switch, not here.
  if (!v) return false;
  settings.interval = *v;
  return true;
}

bool automation_timer::set_maximum_dialog() {
  // 0 is allowed here, unlike for the interval, because tick takes it as no limit.
  const auto v = ask_integer("Automation", "Time maximum: ", std::to_string(settings.maximum_time), 0, INT32_MAX,
                             refusals_not_accepted("Selected time maximum"));
  if (!v) return false;
  settings.maximum_time = *v;
  return true;
}

// ---------------------------------------------------------------------------

namespace {

// The sample description file holds a description and three positions.
constexpr file_size_limit sample_info_file_limit{std::uint64_t{1} << 20, "sample description"};

// Counts the digits at the end of the text, at most 6, the width that generate_sample_description
// pads to. "film000012" gives 6, "film7" gives 1, and "12345678" gives 6, leaving "12" as part of
// the name.
std::size_t trailing_digits(const std::string& text) {
  std::size_t n = 0;
  while (n < 6 && n < text.size() && text[text.size() - 1 - n] >= '0' && text[text.size() - 1 - n] <= '9') ++n;
  return n;
}

}  // namespace

std::string sample_name_without_index(const std::string& description, bool merge) {
  if (!merge) return description;
  return description.substr(0, description.size() - trailing_digits(description));
}

int sample_index_of(const std::string& description) {
  const std::size_t n = trailing_digits(description);
  // Six digits at most keep the number within an int. A name without digits gives 0, the same as
  // one ending in "000000".
  return n == 0 ? 0 : std::stoi(description.substr(description.size() - n));
}

// With merge the old index is replaced: "film000012" and 13 give "film000013". Without it the new
// one is appended: "film000012000013". An index of more than 6 digits is written in full.
std::string generate_sample_description(const std::string& description, bool merge, int index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return sample_name_without_index(description, merge) + digits;
}

std::string sample_info_file(const std::string& folder) {
  return with_slash_unless_empty(folder) + "_____last_sample_info.txt";
}

bool store_sample_description_in_folder(const std::string& folder, const sample_info& info, std::string* error) {
  // One value per line in the order description, x, y, z, which the loader relies on; the
  // description must therefore be a single line.
  const std::string text = info.description + "\n" + number_text(info.x) + "\n" + number_text(info.y) + "\n" +
                           number_text(info.z) + "\n";
  return save_file_atomically(sample_info_file(folder), text, error);
}

void load_sample_description_from_folder(const std::string& folder, sample_info& info) {
  bool too_large = false;
  std::string error;
  const auto text =
      read_file_text_or_show_refusal(sample_info_file(folder), sample_info_file_limit, refusal_shown::on_board, &error, &too_large);
  if (!text) {
    // A file refused for where it lies is named on the board; such a file,
    // like one beyond the limit, is no sample description: the one there was
    // stays.
    const std::string refusal = refusal_or(error, "");
    if (!refusal.empty()) message_board_message(refusal);
    // Other failed reads, such as that of a missing file, replace the old description with "---"
    // and zero positions.
    if (!too_large && refusal.empty()) info = sample_info{"---", 0, 0, 0};
    return;
  }
  std::istringstream in(*text);
  std::string line;
  std::getline(in, line);
  info.description = strip_line_feeds(line);
  // A short file ends the loop, and a line that is not a number is passed over; in both cases the
  // position keeps the value the caller had in info.
  for (float* position : {&info.x, &info.y, &info.z}) {
    if (!std::getline(in, line)) break;
    float v = 0;
    if (number_from_string(trim(line), v)) *position = v;
  }
}

// An empty database path returns false and leaves both output paths untouched. Otherwise both are
// set even if a folder could not be created, so the return value must be checked.
bool generate_folders_for_automatic_actions(const std::string& database_path, std::string& export_path,
                                            std::string& substrate_update_path) {
  if (database_path.empty()) return false;
  std::string base = database_path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The parent folder "spectra" comes before "spectra/automatic", and the first failure skips the
  // folders after it.
  const bool ok = create_folder(base + "/spectra") && create_folder(base + "/spectra/automatic") &&
                  create_folder(base + "/automatic_substrate_update");
  export_path = base + "/spectra/automatic";
  substrate_update_path = base + "/automatic_substrate_update";
  return ok;
}
