// The recent files of the engine main window, its configuration snapshots
// and the start and home configurations.

#include "engine/configuration_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "acquisition/device_list.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "fitting/fit_action.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"
#include "views/password_hash.h"
#include "views/view_pages.h"

namespace {

// The list of recently used configurations holds a few file names.
constexpr file_size_limit recent_file_list_limit{std::uint64_t{1} << 20, "list of recent files"};

}  // namespace

// ---------------------------------------------------------------------------
// recent files and snapshots

namespace {
std::string recent_file_list() { return file_in_application_directory("recent filenames.txt"); }
}  // namespace

void TVEXOR_98_main::insert_old_filename(const std::string& name) {
  for (const auto& f : filenames)
    if (upper_case(f) == upper_case(name)) return;
  if (static_cast<int>(filenames.size()) >= number_of_filenames_in_menu && !filenames.empty())
    filenames.erase(filenames.begin());
  filenames.push_back(name);
  std::string text;
  for (const auto& f : filenames) text += f + "\n";
  create_user_folders();
  save_file_atomically(recent_file_list(), text);
  update_menu();
}

void TVEXOR_98_main::update_menu() {
  auto text = read_file_text_or_show_refusal(recent_file_list(), recent_file_list_limit, refusal_shown::on_board);
  if (!text) return;
  filenames.clear();
  for (std::string& line : lines_at_any_break(*text, after_last_break::no_line))
    if (!line.empty()) filenames.push_back(std::move(line));
  if (static_cast<int>(filenames.size()) > number_of_filenames_in_menu)
    filenames.erase(filenames.begin(), filenames.end() - number_of_filenames_in_menu);
}

void TVEXOR_98_main::history_snapshot() {
  ++undo_count;
  create_user_folders();
  std::string why;
  const auto bytes = configuration_bytes(program_object_version, configuration_file, &why);
  if (bytes.empty() || !save_file_atomically(undo_file(undo_count), bytes, &why)) {
    message_board_message("Snapshot " + std::to_string(undo_count) + " could not be written: " + why);
    return;
  }
  configuration_history_list.push_back(std::to_string(undo_count) + "  " + make_time_string() + "   " +
                                       configuration_file);
  snapshot_origins_[undo_count] = configuration_in_use();
}

bool TVEXOR_98_main::load_snapshot(const std::string& file, const configuration_origin& origin) {
  origin_of_snapshot_load_ = origin;
  const bool ok = load_configuration_file(file);
  origin_of_snapshot_load_.reset();
  return ok;
}

void TVEXOR_98_main::undo_configuration_change() {
  if (undo_count >= 2) --undo_count;
  const std::string real = configuration_file;
  // The snapshot keeps the origin of the configuration it holds: the open
  // one's, unless the snapshot was taken of another one.
  const auto taken = snapshot_origins_.find(undo_count);
  const configuration_origin origin = taken != snapshot_origins_.end() ? taken->second : configuration_in_use();
  if (load_snapshot(undo_file(undo_count), origin)) {
    configuration_file = real;
    caption = application_name() + " " + real;
    opened_name_ = real;
    opened_origin_ = origin;
  }
}

bool TVEXOR_98_main::load_history_file(const std::string& line) {
  const auto two = line.find("  ");
  if (two == std::string::npos) return false;
  // The line names a snapshot of the snapshot folder by its number.
  int number = 0;
  const auto [end, fault] = std::from_chars(line.data(), line.data() + two, number);
  if (fault != std::errc() || end != line.data() + two || line[0] == '-') return false;
  const std::string file = undo_directory() + line.substr(0, two);
  if (!std::filesystem::exists(file)) {
    user_interaction_service().show_message("VEXOR", file + " not found.", message_kind::error);
    return false;
  }
  // The configuration comes back with the trust and the folder it had when
  // the snapshot was taken, never with those its stored name leads to now;
  // a snapshot of no known origin is trusted for nothing and has no folder.
  const auto taken = snapshot_origins_.find(number);
  const configuration_origin origin =
      taken != snapshot_origins_.end() ? taken->second : configuration_origin{std::string(), false};
  if (!load_snapshot(file, origin)) return false;
  const auto three = line.find("   ");
  configuration_file = three == std::string::npos ? std::string() : trim(line.substr(three + 3));
  caption = application_name() + " " + line;
  opened_name_ = configuration_file;
  opened_origin_ = origin;
  return true;
}

void TVEXOR_98_main::back_to_last_snapshot() {
  if (configuration_history_list.size() >= 2)
    load_history_file(configuration_history_list[configuration_history_list.size() - 2]);
}

bool TVEXOR_98_main::load_old_configuration(const std::string& name) {
  if (!std::filesystem::exists(name)) {
    report_error("File " + name + " could not be found!" +
                 "   Very likely the file has been moved or deleted since the time it was saved.");
    return false;
  }
  const bool ok = load_configuration_file(name);
  if (ok) history_snapshot();
  return ok;
}

void TVEXOR_98_main::go_back_to_start() { load_existing_configuration(file_in_executable_directory("start.vx2")); }

void TVEXOR_98_main::go_home() {
  const std::string& home = program_wide_settings().default_home_configuration;
  if (home.empty() || !std::filesystem::exists(home)) return;
  history_snapshot();
  load_configuration_file(home);
}
