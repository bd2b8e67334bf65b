// Loading the active product and its engine configuration into the station,
// taking up files left in "in progress" and going on- and offline.

#include "inline_frontend/station.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/closed_file.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/settings_pairs.h"
#include "core/timing.h"
#include "inline_frontend/station_support.h"

namespace fs = std::filesystem;
using namespace station_support;

namespace {

// The file that a temporary file of an atomic write (".<name>.<number>.tmp",
// as save_file_atomically makes them) was to become; empty for other names.
std::string target_of_temporary(const std::string& name) {
  if (name.size() < 7 || !name.starts_with('.') || !name.ends_with(".tmp")) return {};
  const std::string inner = name.substr(1, name.size() - 5);
  const auto dot = inner.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == inner.size() ||
      inner.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return {};
  return inner.substr(0, dot);
}

}  // namespace

void Tlumexa_inline_analysis::sweep_temporaries(const std::string& folder) {
  if (folder.empty() || !swept_.insert(with_slash(folder)).second) return;
  std::vector<std::string> names;
  get_filenames(folder, "*", names);
  for (const auto& name : names) {
    if (target_of_temporary(name).empty()) continue;
    const std::string path = with_slash(folder) + name;
    // One a process is still writing (another station on the folder) stays.
    if (lstat_entry(path).regular && !file_is_open_for_writing(path)) remove_file(path);
  }
}

std::string Tlumexa_inline_analysis::archive_root() const {
  return (settings_.external_archive_directory.empty() ? kalda_path_ + "archive/" : settings_.external_archive_directory) +
         product_ + "/";
}

// ---- products ----

bool Tlumexa_inline_analysis::new_product() {
  const std::string folder = kalda_path_ + "database/current_product/";
  if (!is_folder(folder)) return false;
  int count = 0;
  const std::string name = get_first_File_in_folder(folder, "*", count);
  if (name == product_) return false;
  product_ = name;
  return true;
}

void Tlumexa_inline_analysis::load_new_product() {
  const std::string pf = product_folder(kalda_path_, product_);
  const std::string info_file = pf + "lumexa_inline.ini";
  if (!is_file(info_file)) {
    show(info_file + " does not exist");
    return;
  }
  wait_for_fits_to_end();
  std::string error;
  auto info = read_product_info(info_file, &error);
  if (!info) {
    show(error);
    return;
  }
  caption_ = info->title;
  start_minimized_ = info->start_minimized;
  kalda_objects().kalda_path = kalda_path_;
  kalda_objects().product = product_;
  kalda_objects().ignore_remote_path = settings_.ignore_remote_path;
  std::vector<lumexa> heads;
  std::vector<head_paths> paths;
  for (const auto& h : info->heads) {
    lumexa head;
    head.name = h.name;
    head.initialize(kalda_path_, product_);
    head.activate_ring_buffers();
    const std::string base = head_measurement_folder(kalda_path_, product_, h.name);
    head_paths p;
    p.previous_path = head_measurement_folder(kalda_path_, product_, h.previous_name) + "analyzed/";
    p.new_path = head.remote_path.empty() || settings_.ignore_remote_path ? base + "new/" : head.remote_path;
    p.in_progress_path = base + "in progress/";
    p.analyzed_path = base + "analyzed/";
    p.failed_path = base + "failed/";
    heads.push_back(std::move(head));
    paths.push_back(std::move(p));
  }
  heads_ = std::move(heads);
  ++heads_generation_;
  head_paths_ = std::move(paths);
  head_infos_ = info->heads;
  // What the looks found belongs to the heads of the product before.
  intake_.clear();
  watched_.clear();
  results_path_ = results_folder(kalda_path_, product_);
  if (!is_folder(results_path_) && !create_folder(results_path_)) show(results_path_ + " could not be created!");
  current_lx_ = 1;
  load_quor_config();
  display_quor_instances();
  recover_in_progress_files();
  go_online();
}

const std::string& Tlumexa_inline_analysis::choose_configuration(bool keep_current) {
  const std::string configuration =
      keep_current && !configuration_.empty()
          ? configuration_
          : product_folder(kalda_path_, product_) + heads_[static_cast<std::size_t>(current_lx_ - 1)].name + "/quor.oqd";
  if (configuration != configuration_) {
    // Another product: what the engines hold is no longer its configuration.
    configuration_ = configuration;
    configuration_trouble_.reset();
    for (auto& slot : instances_) slot.configured = false;
  }
  return configuration_;
}

std::string Tlumexa_inline_analysis::load_configuration_file(engine_instance& engine, const std::string& file) {
  if (!is_file(file)) return "the file does not exist";
  try {
    engine.configuration_file(file);
  } catch (const std::exception& e) {
    // Whatever the engine answered (or if it ended while loading), the file
    // is the cause: the engine had its configuration to load and nothing else.
    return e.what();
  }
  return {};
}

Tlumexa_inline_analysis::window_place Tlumexa_inline_analysis::loaded_place(int i) const {
  const int n = number_of_instances();
  window_place place;
  place.width = n > 1 ? options_.screen_width / n : options_.screen_width / 2;
  place.height = (3 * place.width) / 5;
  place.top = options_.screen_height - place.height;
  place.left = place.width * i;
  return place;
}

std::optional<Tlumexa_inline_analysis::window_place> Tlumexa_inline_analysis::display_file_place(int i) const {
  const std::string file =
      product_folder(kalda_path_, product_) + "quor_instance_display_" + std::to_string(i + 1) + ".ini";
  settings_lines lines;
  if (!is_file(file) || !read_settings_file(file, lines)) return std::nullopt;
  window_place place;
  place.left = get_integer_from_strings("left", lines, 0);
  place.top = get_integer_from_strings("top", lines, 0);
  place.width = get_integer_from_strings("width", lines, 0);
  place.height = get_integer_from_strings("height", lines, 0);
  return place;
}

void Tlumexa_inline_analysis::place_loaded(engine_instance& engine, const window_place& place) {
  engine.main_window_width(place.width);
  engine.main_window_height(place.height);
  engine.main_window_top(place.top);
  engine.main_window_left(place.left);
}

void Tlumexa_inline_analysis::place_displayed(engine_instance& engine, const std::optional<window_place>& place) {
  if (!place) {
    engine.hide();
    return;
  }
  engine.main_window_left(place->left);
  engine.main_window_top(place->top);
  engine.main_window_width(place->width);
  engine.main_window_height(place->height);
  engine.show();
}

void Tlumexa_inline_analysis::load_quor_config(int only_instance) {
  if (heads_.empty()) return;
  // A product load takes the configuration of the current head (the first);
  // an instance started again loads what the others hold.
  choose_configuration(only_instance >= 0);
  std::string failure;
  for (int i = 0; i < number_of_instances(); ++i) {
    if (only_instance >= 0 && i != only_instance) continue;
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine) continue;
    std::string reason;
    if (!load_configuration_into(i, reason)) {
      if (failure.empty()) failure = reason;
      continue;
    }
    try {
      place_loaded(*slot.engine, loaded_place(i));
    } catch (const std::exception& e) {
      message_board_message("QUOR instance " + std::to_string(i) + " could not be placed: " + e.what());
    }
  }
  configuration_result(failure);
}

bool Tlumexa_inline_analysis::load_configuration_into(int i, std::string& reason) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.configured = false;
  reason = load_configuration_file(*slot.engine, configuration_);
  if (!reason.empty()) return false;
  slot.configured = true;
  slot.holds_fit_values = false;
  return true;
}

namespace {

// Size and modification time of a file, to notice that it was changed.
std::string file_stamp(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return "missing";
  const auto time = fs::last_write_time(path, ec);
  return std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

void Tlumexa_inline_analysis::configuration_result(const std::string& reason) {
  // Loaded when every engine instance holds it (and there is one).
  const bool all_configured =
      std::all_of(instances_.begin(), instances_.end(),
                  [](const instance_slot& slot) { return !slot.engine || slot.configured; }) &&
      std::any_of(instances_.begin(), instances_.end(), [](const instance_slot& slot) { return slot.configured; });
  if (reason.empty()) {
    // Nothing failed to load: a fault told before is over once every engine holds the file.
    if (!configuration_trouble_) return;
    if (all_configured) {
      const std::string text = "The engine configuration " + configuration_ + " loads again: the analysis goes on.";
      message_board_message(text);
      add_message(text);
      configuration_trouble_.reset();
      return;
    }
  }
  const double longest = settings_.configuration_retry_interval > 0 ? settings_.configuration_retry_interval
                                                                     : options_.configuration_retry_longest_seconds;
  const double first = std::min(options_.configuration_retry_first_seconds, longest);
  if (!configuration_trouble_) {
    configuration_failure f;
    f.file = configuration_;
    f.reason = reason;
    while (!f.reason.empty() && (f.reason.back() == '.' || f.reason.back() == ' ')) f.reason.pop_back();
    f.text = "The engine configuration " + configuration_ + " cannot be loaded: " + f.reason;
    f.interval_seconds = first;
    // Said once; the samples wait until the file is mended.
    if (reason == "the file does not exist") show("Error: Quor configuration \n\r" + configuration_ + "\n\rnot found!");
    const std::string text = f.text + ". The samples wait in \"new\" until it loads; it is tried again.";
    message_board_message(text);
    add_message(text);
    configuration_trouble_ = std::move(f);
  } else if (options_.now() >= configuration_trouble_->next_try) {
    // A try at its time that failed again: the next one waits longer (a try
    // because the file changed keeps the interval).
    configuration_trouble_->interval_seconds = std::min(configuration_trouble_->interval_seconds * 2.0, longest);
  }
  configuration_trouble_->stamp = file_stamp(configuration_);
  configuration_trouble_->next_try =
      options_.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(configuration_trouble_->interval_seconds));
}

void Tlumexa_inline_analysis::retry_configuration() {
  if (!configuration_trouble_ || heads_.empty()) return;
  if (options_.now() < configuration_trouble_->next_try && file_stamp(configuration_) == configuration_trouble_->stamp)
    return;
  std::string failure;
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (slot.configured || slot.pending) continue;
    if (!slot.engine || !slot.engine->alive()) {
      // An engine that ended (perhaps on the file) is started afresh; it loads the file itself.
      restart_instance(i);
      if (!configuration_trouble_) return;  // it loaded
      continue;
    }
    std::string reason;
    if (load_configuration_into(i, reason)) {
      display_quor_instances(i);
    } else if (failure.empty()) {
      failure = reason;
    }
  }
  configuration_result(failure);
}

void Tlumexa_inline_analysis::display_quor_instances(int only_instance) {
  for (int k = 0; k < number_of_instances(); ++k) {
    if (only_instance >= 0 && k != only_instance) continue;
    auto& slot = instances_[static_cast<std::size_t>(k)];
    if (!slot.engine) continue;
    try {
      place_displayed(*slot.engine, display_file_place(k));
    } catch (const std::exception& e) {
      message_board_message("QUOR instance " + std::to_string(k) + " could not be placed: " + e.what());
    }
  }
}

void Tlumexa_inline_analysis::recover_in_progress_files() {
  // Filings that an earlier run recorded but did not finish are finished
  // first; their files stay in "in progress" until they are.
  swept_.clear();
  load_filing_records();
  advance_filings();
  // The temporary files of atomic writes that a stopped run left in the
  // folders the station writes belong to no write now: "new_results" (the
  // result of a recorded filing has just been saved again), every head's
  // "analyzed" and "failed", and the archive folders of today and
  // yesterday. Those of the filings taken up were swept before they were
  // written again, and any other archive folder is swept before the station
  // writes into it (a scan is archived again where it was).
  sweep_temporaries(results_path_);
  std::set<std::string> archive_folders;
  if (archive_available(kalda_path_, settings_.external_archive_directory)) {
    const auto now = std::chrono::system_clock::now();
    for (const auto day : {now, now - std::chrono::hours(24)}) {
      int y = 0, m = 0, d = 0;
      local_date(day, y, m, d);
      for (const auto& head : heads_)
        archive_folders.insert(archive_root() + std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d) +
                               "/" + head.name);
    }
  }
  for (const auto& folder : archive_folders) sweep_temporaries(folder);
  // Other files left in "in progress" by an earlier run that ended without
  // filing them go back to "new", so that their samples are analysed.
  std::set<std::string> held;
  for (const auto& slot : instances_)
    if (slot.busy)
      for (const auto& name : slot.record.file_names) held.insert(slot.record.in_progress_path + name);
  for (std::size_t h = 0; h < head_paths_.size(); ++h) {
    const auto& p = head_paths_[h];
    sweep_temporaries(p.analyzed_path);
    sweep_temporaries(p.failed_path);
    // A scan head's "in progress" may hold the copy that shows a scan being
    // analysed; the scan itself then still waits in "new".
    const bool scan_head = h < heads_.size() && heads_[h].default_extension == "scn";
    std::vector<std::string> names;
    get_filenames(p.in_progress_path, "*", names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string source = p.in_progress_path + name;
      if (held.count(source) || held_by_filing(source)) continue;
      if (name.size() > 7 && name.ends_with(".filing")) continue;
      // A copy that an earlier run did not finish: its original is still where it came from.
      if (!target_of_temporary(name).empty()) {
        remove_file(source);
        continue;
      }
      if (entry_exists(p.new_path + name) && (scan_head || same_file_content(source, p.new_path + name))) {
        remove_file(source);  // a copy of what waits in "new"
        continue;
      }
      return_to_new(p.in_progress_path, p.new_path, p.failed_path, name);
    }
    // A return to "new" that an earlier run did not finish leaves a temporary
    // copy there, which no sample would ever take: it goes once its file is back.
    names.clear();
    get_filenames(p.new_path, "*", names);
    for (const auto& name : names) {
      const std::string target = target_of_temporary(name);
      if (!target.empty() && is_file(p.new_path + target)) remove_file(p.new_path + name);
    }
  }
}

void Tlumexa_inline_analysis::go_online() {
  online_ = true;
  changed();
}

void Tlumexa_inline_analysis::go_offline() {
  online_ = false;
  changed();
}

void Tlumexa_inline_analysis::wait_for_fits_to_end() {
  using clock = std::chrono::steady_clock;
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine) continue;
    try {
      if (slot.engine->fitting() != 1) continue;
      slot.engine->stop();
      const auto limit = clock::now() + std::chrono::duration_cast<clock::duration>(
                                            std::chrono::duration<double>(options_.stop_wait_limit_seconds));
      while (slot.engine->fitting() == 1) {
        if (clock::now() > limit) {
          // An instance that does not end its fit must not hold the station.
          if (slot.busy) return_sample_files(slot.record, false);
          slot.busy = false;
          slot.prep_finished = true;
          if (closing_) slot.engine.reset();
          else restart_instance(i);
          break;
        }
        last_progress_ = options_.now();
        Delay(100);
      }
    } catch (const std::exception& e) {
      release_instance(i, std::string("stopping the fit failed: ") + e.what(), kind_of(e));
    }
  }
}
