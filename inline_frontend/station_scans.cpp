// The station's scan files, one per sample, whose positions are fitted one
// after the other and filed into each position's head.

#include "inline_frontend/station_internal_types.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "core/closed_file.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "spectra/scan_data.h"

namespace fs = std::filesystem;
using namespace station_support;

namespace {

// A scan file's measurement time (a local day count) as a time point; the
// present time when it is not a usable date.
std::chrono::system_clock::time_point measurement_time_point(double days) {
  return time_point_from_local_days(days).value_or(std::chrono::system_clock::now());
}

}  // namespace

// ---- scan files ----

namespace {

// Thrown inside the scan road when the station closes during a fit.
struct scan_interrupted : engine_error {
  scan_interrupted() : engine_error("the station was closed during the fit") {}
};

// The file name without its extension.
std::string base_name_of(const std::string& file) {
  const auto dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

}  // namespace

std::string Tlumexa_inline_analysis::first_closed_scan_file(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string mask =
      this_instance_ > 0 ? "*.sc" + std::to_string(this_instance_) : "*." + head.default_extension;
  std::vector<std::string> list;
  std::vector<file_entry> entries;
  list_regular_files(paths.new_path, mask, list, entries);
  // The first file whose writer has finished with it.
  const auto closed = look_at(paths.new_path, mask, list, entries);
  const auto first = std::find(closed.begin(), closed.end(), true);
  if (first == closed.end()) return {};
  return list[static_cast<std::size_t>(first - closed.begin())];
}

bool Tlumexa_inline_analysis::read_scan_file(int h, const std::string& this_file, scan_file_read& read) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  // What the file was when it was read: only that file is filed as analysed.
  read.seen = lstat_entry(paths.new_path + this_file);
  try {
    read.sc.loadfromfile(paths.new_path + this_file);
  } catch (const scan_data_error& e) {
    scan_file_failed(h, this_file, e.what());
    return false;
  }
  const std::string base = base_name_of(this_file);
  read.sample = base.substr(0, base.find("___"));
  read.date_of_measurement = measurement_time_point(read.sc.time_of_measurement);
  message_line_2_ =
      "Scan file: " + this_file + "\n\rNumber of positions: " + std::to_string(read.sc.no_positions);
  return true;
}

void Tlumexa_inline_analysis::process_scan_file_inline(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string this_file = first_closed_scan_file(h);
  if (this_file.empty()) return;

  const int ci = available_quor_instance();
  if (ci == -1) return;

  scan_file_read read;
  if (!read_scan_file(h, this_file, read)) return;
  const scan_data& sc = read.sc;

  const int heads = static_cast<int>(heads_.size());
  int archive_head = h;
  try {
    for (std::int32_t i = 0; i < sc.no_positions; ++i) {
      const std::int32_t this_scan_lx = sc.positions[static_cast<std::size_t>(i)];
      if (this_scan_lx < 1 || this_scan_lx > heads) {
        message_board_message("Scan file " + this_file + ": position " + std::to_string(i + 1) + " names head " +
                              std::to_string(this_scan_lx) + ", which the product does not have.");
        continue;
      }
      const int hh = this_scan_lx - 1;
      archive_head = hh;
      const auto& position_head = heads_[static_cast<std::size_t>(hh)];
      const std::string fps = product_folder(kalda_path_, product_) + position_head.name + "/fit_parameters.fps";
      if (!is_file(fps)) continue;
      auto& engine = *instances_[static_cast<std::size_t>(ci)].engine;
      const float time_limit = head_infos_[static_cast<std::size_t>(hh)].time_limit;
      engine.fit_parameter_set(fps);
      engine.fit_time_threshold_seconds(time_limit);
      load_scan_spectrum(engine, sc, i, head.the_spectra.size());
      const bool stopped = run_scan_fit(ci, time_limit);
      save_scan_results(ci, hh, h, read.sample, read.date_of_measurement, stopped);
    }
  } catch (const scan_interrupted&) {
    return;  // the scan file stays in "new" for the next run
  } catch (const std::exception& e) {
    // The file stays in "new"; the instance is released as on the other road.
    release_instance(ci, "analysis of scan file " + this_file + " failed: " + e.what(), kind_of(e));
    // An error of the engine's own does not count against the file.
    if (kind_of(e) != engine_error::kind::engine_fault) scan_file_failed(h, this_file, e.what());
    return;
  }
  instances_[static_cast<std::size_t>(ci)].failures = 0;
  if (file_scan_file(h, archive_head, this_file, read.seen, read.date_of_measurement))
    hand_over_failures_.erase(paths.new_path + this_file);
}

void Tlumexa_inline_analysis::process_scan_file_traverse(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string this_file = first_closed_scan_file(h);
  if (this_file.empty()) return;

  // The instances that take part: every idle one (on a product with heads
  // of single spectra some may hold a sample of their own).
  std::vector<int> used;
  for (int i = 0; i < number_of_instances(); ++i) {
    const auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine || slot.busy || !slot.prep_finished || !slot.configured) continue;
    if (instance_fitting(i) == 0) used.push_back(i);
  }
  if (used.empty()) return;
  const auto n = static_cast<std::int32_t>(used.size());

  scan_file_read read;
  if (!read_scan_file(h, this_file, read)) return;
  const scan_data& sc = read.sc;
  // The copy in "in progress" shows what is being analysed; it goes when the file is filed.
  create_folder(paths.in_progress_path);
  const std::string in_progress_copy = paths.in_progress_path + this_file;
  if (!sc.savetofile(in_progress_copy)) message_board_message(in_progress_copy + " could not be written.");

  const std::string settings = product_folder(kalda_path_, product_) + head.name + "/";
  const std::string first_set = is_file(settings + "first_position.fps") ? settings + "first_position.fps" : "";
  const std::string other_set = is_file(settings + "other_position.fps") ? settings + "other_position.fps" : "";
  const float time_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
  // Previous results are looked up under the position of the last result written.
  measurement_name previous;
  previous.valid = true;
  previous.sample = read.sample;

  // What each instance holds: the parameter set put last ("" its
  // configuration's own) and the generation it was configured in; a
  // re-created instance is configured again before it gets a position.
  std::map<int, std::string> loaded_set;
  std::map<int, int> configured;
  auto engine_of = [&](int k) -> engine_instance* { return instances_[static_cast<std::size_t>(k)].engine.get(); };
  auto put_set = [&](int k, const std::string& set) {
    if (set.empty() || loaded_set[k] == set) return;
    engine_of(k)->fit_parameter_set(set);
    loaded_set[k] = set;
  };
  std::map<std::int32_t, int> position_failures;
  // A failed call on instance k: the instance is released (re-created when
  // its process has gone or hangs); the position stays to be fitted again
  // unless it has failed too often, which ends the analysis of the file.
  auto failed = [&](int k, std::int32_t p, const std::exception& e) {
    if (dynamic_cast<const scan_interrupted*>(&e)) throw scan_interrupted();
    const auto kind = kind_of(e);
    release_instance(k, "position " + std::to_string(p + 1) + " of scan file " + this_file + " failed: " + e.what(),
                     kind);
    if (p < 0) return;
    // An engine error of its own does not count against the file (the outer handler).
    if (++position_failures[p] >= options_.hand_over_attempts)
      throw engine_error("position " + std::to_string(p + 1) + " could not be analysed: " + e.what(), kind);
  };
  auto configure = [&](int k, std::int32_t p) {
    auto& slot = instances_[static_cast<std::size_t>(k)];
    const std::string wanted = p < n || other_set.empty() ? first_set : other_set;
    if (configured[k] != slot.generation) {
      loaded_set[k].clear();
      put_set(k, wanted);
      slot.engine->fit_time_threshold_seconds(time_limit);
      import_previous_results(*slot.engine, h, previous);
      configured[k] = slot.generation;
    }
    put_set(k, wanted);
  };

  std::vector<std::int32_t> pending;
  for (std::int32_t p = 0; p < sc.no_positions; ++p) pending.push_back(p);
  try {
    // Preparation: the first set and the time limit on every instance, then the previous results.
    for (int k : used) {
      try {
        configured[k] = instances_[static_cast<std::size_t>(k)].generation;
        put_set(k, first_set);
        engine_of(k)->fit_time_threshold_seconds(time_limit);
        import_previous_results(*engine_of(k), h, previous);
      } catch (const std::exception& e) {
        failed(k, -1, e);
      }
    }
    for (int batch = 0; !pending.empty(); ++batch) {
      if (closed_) throw scan_interrupted();
      if (batch > 0)
        for (int k : used) {
          if (!engine_of(k) || configured[k] != instances_[static_cast<std::size_t>(k)].generation) continue;
          try {
            if (batch == 1) put_set(k, other_set);  // once, after the first positions
            import_previous_results(*engine_of(k), h, previous);
          } catch (const std::exception& e) {
            failed(k, -1, e);
          }
        }
      // Instance used[j] takes the j-th position still owed.
      std::vector<std::pair<int, std::int32_t>> assigned;
      std::size_t next = 0;
      for (int k : used)
        if (engine_of(k) && next < pending.size()) assigned.emplace_back(k, pending[next++]);
      if (assigned.empty()) throw engine_error("no engine instance is left", engine_error::kind::engine_fault);
      std::vector<bool> ok(assigned.size(), true);
      std::vector<std::chrono::steady_clock::time_point> started(assigned.size());
      for (std::size_t j = 0; j < assigned.size(); ++j) {
        const auto [k, p] = assigned[j];
        try {
          configure(k, p);
          load_scan_spectrum(*engine_of(k), sc, p, head.the_spectra.size());
        } catch (const std::exception& e) {
          ok[j] = false;
          failed(k, p, e);
        }
      }
      for (std::size_t j = 0; j < assigned.size(); ++j) {
        if (!ok[j]) continue;
        try {
          engine_of(assigned[j].first)->start();
          instances_[static_cast<std::size_t>(assigned[j].first)].holds_fit_values = true;
          started[j] = options_.now();
        } catch (const std::exception& e) {
          ok[j] = false;
          failed(assigned[j].first, assigned[j].second, e);
        }
      }
      std::vector<bool> stopped(assigned.size(), false);
      for (std::size_t j = 0; j < assigned.size(); ++j) {
        if (!ok[j]) continue;
        try {
          stopped[j] = wait_for_scan_fit(assigned[j].first, time_limit, started[j]);
        } catch (const std::exception& e) {
          ok[j] = false;
          failed(assigned[j].first, assigned[j].second, e);
        }
      }
      for (std::size_t j = 0; j < assigned.size(); ++j) {
        if (!ok[j]) continue;
        const auto [k, p] = assigned[j];
        const std::int32_t y = sc.positions[static_cast<std::size_t>(p)];
        try {
          save_scan_results(k, h, h, read.sample, read.date_of_measurement, stopped[j], 0, y, missing_position, true);
        } catch (const std::exception& e) {
          failed(k, p, e);
          continue;
        }
        previous.x = 0;
        previous.y = y;
        pending.erase(std::find(pending.begin(), pending.end(), p));
        instances_[static_cast<std::size_t>(k)].failures = 0;
      }
    }
  } catch (const scan_interrupted&) {
    return;  // the scan file stays in "new" for the next run
  } catch (const std::exception& e) {
    // The file stays in "new"; an error of the engine's own does not count against it.
    message_board_message("Scan file " + this_file + ": " + std::to_string(pending.size()) +
                          " positions are not analysed: " + e.what());
    if (kind_of(e) != engine_error::kind::engine_fault) scan_file_failed(h, this_file, e.what());
    return;
  }
  remove_file(in_progress_copy);  // the analysed file itself takes its place
  if (file_scan_file(h, h, this_file, read.seen, read.date_of_measurement))
    hand_over_failures_.erase(paths.new_path + this_file);
}

void Tlumexa_inline_analysis::load_scan_spectrum(engine_instance& engine, const scan_data& sc, std::int32_t position,
                                                 std::size_t channels) {
  for (std::int32_t s = 0; s < sc.no_spectra && static_cast<std::size_t>(s) < channels; ++s) {
    const std::int32_t n = std::clamp(sc.no_points[static_cast<std::size_t>(s)], 0, sc.max_no_points);
    const auto at = static_cast<std::size_t>(sc.the_index(position, s, 0));
    const std::vector<float> values(sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at),
                                    sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
    engine.import_measured_spectrum_via_variant(s + 1, sc.x_min[static_cast<std::size_t>(s)],
                                                sc.x_max[static_cast<std::size_t>(s)], n, std::string(), values);
    engine.import_measured_sheet_resistance(sc.sheet_resistance[static_cast<std::size_t>(position)]);
  }
}

bool Tlumexa_inline_analysis::run_scan_fit(int ci, float time_limit) {
  instances_[static_cast<std::size_t>(ci)].engine->start();
  instances_[static_cast<std::size_t>(ci)].holds_fit_values = true;
  return wait_for_scan_fit(ci, time_limit, options_.now());
}

bool Tlumexa_inline_analysis::wait_for_scan_fit(int ci, float time_limit,
                                                std::chrono::steady_clock::time_point started) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  engine_instance& engine = *slot.engine;
  bool stop_requested = false;
  std::chrono::steady_clock::time_point stop_requested_at{};
  for (;;) {
    if (closed_ || application_terminating()) throw scan_interrupted();
    if (engine.fitting() != 1) return stop_requested;
    const auto now = options_.now();
    last_progress_ = now;  // the engine answers: the station is not stuck
    if (time_limit > 0.0f && !stop_requested &&
        std::chrono::duration<double>(now - started).count() > time_limit + options_.fit_time_margin_seconds) {
      message_board_message("QUOR instance " + std::to_string(ci) +
                            ": the fit of a scan position exceeded its time limit and is stopped.");
      engine.stop();
      stop_requested = true;
      stop_requested_at = now;
    } else if (stop_requested &&
               std::chrono::duration<double>(now - stop_requested_at).count() > options_.stop_wait_limit_seconds) {
      slot.failures = options_.instance_failure_limit;  // re-create it
      throw engine_error("the fit does not end");
    }
    Delay(options_.scan_poll_interval_ms);
  }
}

void Tlumexa_inline_analysis::save_scan_results(int ci, int result_head, int text_head, const std::string& sample,
                                                std::chrono::system_clock::time_point date_of_measurement,
                                                bool time_limit_exceeded, std::int32_t x, std::int32_t y,
                                                std::int32_t z, bool recalculate) {
  engine_instance& engine = *instances_[static_cast<std::size_t>(ci)].engine;
  if (recalculate) {
    engine.update_data();
    engine.update_plot();
  }
  // Every automation read comes first, so that a failing read writes nothing.
  const fit_result r = read_fit_result(engine, time_limit_exceeded);
  const auto& head = heads_[static_cast<std::size_t>(result_head)];
  const auto& paths = head_paths_[static_cast<std::size_t>(result_head)];
  add_message("");
  add_message("Results for sample " + sample);
  for (const auto* list : {&r.parameters, &r.final_numbers})
    for (const auto& [name, value] : *list) {
      add_message(name);
      add_message(result_number_text(value));
    }
  std::vector<std::string> lines =
      result_text_lines(r, make_time_string(), heads_[static_cast<std::size_t>(text_head)].name, sample, x, y, z);
  if (r.rating != invalid_data_rating) lines.push_back("Modul updates in fit routine: " + std::to_string(r.iterations));

  // The position's result is filed like a sample's (retried until every
  // place has it), without measurement files and without "last.txt"; in
  // "new_results" it replaces an older one of its name.
  filing f;
  f.head_name = head.name;
  f.in_progress_path = paths.in_progress_path;
  f.analyzed_path = paths.analyzed_path;
  f.results_path = results_path_;
  f.results_fn = get_results_filename(sample, x, y, z);
  f.result_lines = std::move(lines);
  f.id = fs::path(temporary_name(paths.in_progress_path, "")).filename().string();
  f.record_file = paths.in_progress_path +
                  name_within(sample + "___scan_" + f.id, ".filing", longest_file_name(paths.in_progress_path));
  f.sequence = std::max<std::int64_t>(last_sequence_ + 1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                              .count());
  f.write_last = false;
  f.replace_new_results = true;
  f.archive_path = archive_folder_for(product_, head.name, date_of_measurement, std::chrono::system_clock::now());
  if (!f.archive_path.empty()) f.archive_results = settings_.save_result_files_to_archive == 1;
  create_folder(paths.in_progress_path);
  create_folder(paths.analyzed_path);
  give_record_slot(f);
  const std::int64_t sequence = f.sequence;
  if (!begin_filing(std::move(f)))
    throw std::runtime_error("the result of sample " + sample + " could not be recorded in " + paths.in_progress_path);
  last_sequence_ = sequence;
  if (advance_filing_here(filings_.back())) filings_.pop_back();
}

void Tlumexa_inline_analysis::save_scan_file_to_archive(int archive_head, const std::string& source,
                                                        const std::string& this_file,
                                                        std::chrono::system_clock::time_point date_of_measurement) {
  if (!archive_available(kalda_path_, settings_.external_archive_directory) ||
      settings_.save_scan_files_to_archive != 1)
    return;
  int y = 0, m = 0, d = 0;
  local_date(settings_.archive_using_date_of_measurement ? date_of_measurement : std::chrono::system_clock::now(), y,
             m, d);
  const std::string archive_path = make_archive_path(kalda_path_, settings_.external_archive_directory, product_, y,
                                                     m, d, heads_[static_cast<std::size_t>(archive_head)].name);
  sweep_temporaries(archive_path);
  // An archived scan of that name stays: another one gets the first free number.
  for (int n = 1; n <= 1000; ++n) {
    const std::string target = archive_path + "/" + (n == 1 ? this_file : numbered_name(this_file, n));
    switch (copy_file_without_replacing(source, target, false)) {
      case write_outcome::written:
        return;
      case write_outcome::target_exists:
        if (same_file_content(source, target)) return;
        continue;
      case write_outcome::failed:
        break;
    }
    break;
  }
  message_board_message(source + " could not be copied to archive folder.");
}

bool Tlumexa_inline_analysis::clean_up_scan_file(int h, const std::string& source, std::string* error) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string target = paths.analyzed_path + base_name_of(fs::path(source).filename().string()) +
                             (this_instance_ > 0 ? ".sc" + std::to_string(this_instance_) : std::string(".scn"));
  create_folder(paths.analyzed_path);
  std::string temp;
  switch (copy_file_without_replacing(source, target, true, &temp, error)) {
    case write_outcome::written:
      break;
    case write_outcome::target_exists:
      // An analysed scan of that name stays; this one is kept under the temporary name.
      message_board_message(temp + " could not be renamed!");
      break;
    case write_outcome::failed:
      return false;
  }
  remove_file(source);
  return true;
}

bool Tlumexa_inline_analysis::file_scan_file(int h, int archive_head, const std::string& this_file,
                                             const file_entry& seen,
                                             std::chrono::system_clock::time_point date_of_measurement) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string source = paths.new_path + this_file, held = paths.in_progress_path + this_file;
  if (options_.intake_step) options_.intake_step("analysed " + this_file);
  // The scan is taken from "new" in one step, as it is; one the head wrote
  // again while it was analysed is a new scan for the next round.
  create_folder(paths.in_progress_path);
  std::string error;
  if (take_file(source, held, seen, &error) != take_outcome::taken) {
    const std::string text = "Scan file " + source + " was written again while it was analysed, or cannot be taken (" +
                             (error.empty() ? std::string("it changed") : error) +
                             "): it stays in " + paths.new_path + " for the next round.";
    message_board_message(text);
    add_message(text);
    return false;
  }
  if (!same_file_or_copy(seen, lstat_entry(held))) {
    return_to_new(paths.in_progress_path, paths.new_path, paths.failed_path, this_file);
    const std::string text =
        "Scan file " + source + " was written again while it was analysed: the new scan waits there for the next round.";
    message_board_message(text);
    add_message(text);
    return false;
  }
  save_scan_file_to_archive(archive_head, held, this_file, date_of_measurement);
  if (!clean_up_scan_file(h, held, &error)) {
    return_to_new(paths.in_progress_path, paths.new_path, paths.failed_path, this_file);
    scan_file_failed(h, this_file, "it could not be copied to " + paths.analyzed_path + " (" + error + ")");
    return false;
  }
  return true;
}

void Tlumexa_inline_analysis::scan_file_failed(int h, const std::string& this_file, const std::string& reason) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  message_board_message("Scan file " + paths.new_path + this_file + " could not be analysed: " + reason);
  const std::string key = paths.new_path + this_file;
  if (++hand_over_failures_[key] < options_.hand_over_attempts) return;
  hand_over_failures_.erase(key);
  std::string error;
  if (move_to_failed(paths.new_path + this_file, paths.failed_path, &error).empty()) {
    message_board_message(paths.new_path + this_file + " could not be moved to " + paths.failed_path + ": " + error);
    return;
  }
  const std::string text = "Scan file " + this_file + " could not be analysed; it was moved to " + paths.failed_path;
  message_board_message(text);
  add_message(text);
}
