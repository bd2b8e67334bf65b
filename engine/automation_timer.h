#pragma once
// The automation timer of the engine main window (the configuration as a
// process monitor), its logging to the workbook sheet "Logging" and to a
// log file, the sample index and the sample information file of the
// automatic export folder.
//
// The timer advances the automation time by its interval at each tick. The
// program drives it: it calls tick() every interval while is_on() (the
// switch callback says when to start or stop its event-loop timer); tests
// call tick() themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/automation_members.h"

class workbook_service;

// What one automation step touches besides the lists of engine_operations.
class automation_step_target : public virtual engine_operations {
 public:
  virtual void acquire_spectra() = 0;
  // The spectra list and then the view list take their automation step.
  virtual void spectra_automation_step(std::int32_t time_ms, std::int32_t step, const std::string& date_time) = 0;
  virtual void views_automation_step(std::int32_t time_ms, std::int32_t step, const std::string& date_time) = 0;
  virtual void execute_triggers() = 0;
  // The program workbook; none when there is no workbook.
  virtual workbook_service* workbook() = 0;
  // The integral quantities of the designer's log (from 1): the name, the
  // value text without unit and the value. The engine has none.
  virtual int no_integral_quantities() { return 0; }
  virtual std::string integral_quantity_name(int /*i*/) { return {}; }
  virtual std::string integral_quantity_text(int /*i*/) { return {}; }
  virtual float integral_quantity_value(int /*i*/) { return 0.0f; }
};

struct automation_settings {
  std::int32_t interval = 1000;  // ms, at least 1
  std::int32_t maximum_time = 0;  // ms, below 1 = none
  bool autostart = false, logging = false, cycle = false, clear_log_file = false, acquire = false;
  std::string log_file;
};

class automation_timer {
 public:
  explicit automation_timer(automation_step_target& target) : target_(target) {}

  automation_settings settings;
  std::int32_t automation_time = 0;  // ms since the start of the cycle
  std::int32_t automation_step = 0;
  // Told when the timer starts (with its interval) or stops.
  std::function<void(bool running, std::int32_t interval_ms)> on_switch;
  // The time text of the log (current time by default; tests fix it).
  std::function<std::string()> time_text;
  // The designer's log: integral-quantity columns after the fit parameters,
  // the final numbers and the memory also in the log file, and the file's
  // header also written when the file does not exist yet.
  bool designer_log = false;

  void start();
  void stop();  // then recalculation and redraw
  void toggle();
  bool is_on() const { return on_; }
  void tick();
  void process_step();
  void write_logging_header();
  void write_logging_line();
  bool write_to_log_file_is_wanted() const { return !settings.log_file.empty(); }

  // Menu entries of the interval and the maximum: input boxes validated
  // with their messages; true when a value was taken.
  bool set_interval_dialog();
  bool set_maximum_dialog();

 private:
  std::string now_text() const;
  void write_designer_logging_header();
  void write_designer_logging_line();
  void write_logging_row(float deviation, bool with_integral_quantities, const std::string& memory);
  std::vector<std::string> logging_column_names(bool with_integral_quantities) const;
  void write_logging_sheet_header(const std::vector<std::string>& names, const char* memory_head);
  static std::string log_file_header(const std::vector<std::string>& names, std::size_t count);
  std::string log_line_start(float deviation) const;
  std::string memory_text() const;
  void set_running(bool on);
  automation_step_target& target_;
  bool on_ = false;
};

// ---- sample index ----
// The description without up to 6 trailing digits when merging is on.
std::string sample_name_without_index(const std::string& description, bool merge);
// The trailing decimal number of the description (up to 6 digits), 0 without one.
int sample_index_of(const std::string& description);
// Name followed by the index with at least 6 digits ("Plate" and 7 give "Plate000007").
std::string generate_sample_description(const std::string& description, bool merge, int index);

// ---- sample information file and automatic folders ----
struct sample_info {
  std::string description = "No sample ID";
  float x = 0, y = 0, z = 0;
};
// "_____last_sample_info.txt" in the folder.
std::string sample_info_file(const std::string& folder);
// Writes the four lines (description, x, y, z); false, with *error set,
// when it cannot.
bool store_sample_description_in_folder(const std::string& folder, const sample_info& info,
                                        std::string* error = nullptr);
// Reads the file: a missing file gives "---" and 0 positions; a position
// line that does not read leaves that position unchanged.
void load_sample_description_from_folder(const std::string& folder, sample_info& info);
// Creates "spectra", "spectra/automatic" and "automatic_substrate_update"
// below the database path (nothing for an empty path) and gives the export
// and substrate-update folders; false when the path is empty or a folder
// cannot be made.
bool generate_folders_for_automatic_actions(const std::string& database_path, std::string& export_path,
                                            std::string& substrate_update_path);
