// How the station files a result: the finished fits are collected from the
// engine instances, each result gets a filing record in "in progress", and
// the record's steps take it to "analyzed", the archive, "last.txt" and
// "new_results".

#include "inline_frontend/station_internal_types.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/buffered_copy.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/record_slot_file.h"
#include "core/saves_flushed_together.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"

namespace fs = std::filesystem;
using namespace station_support;

// ---- collection ----

void Tlumexa_inline_analysis::check_for_finished_fits(bool here) {
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine || !slot.busy || !slot.prep_finished || slot.pending) continue;
    if (slot.engine->runs_detached() && !here) {
      watch_fit(i);
      continue;
    }
    const auto f = instance_fitting(i);
    if (!f) continue;
    if (*f == 0) {
      save_fit_results(i);
      continue;
    }
    check_time_limit(i);
  }
}

bool Tlumexa_inline_analysis::check_time_limit(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  if (slot.record.time_limit <= 0.0f) return true;  // the head sets no limit
  const auto now = options_.now();
  const double elapsed = std::chrono::duration<double>(now - slot.started).count();
  if (!slot.stop_requested) {
    if (elapsed > slot.record.time_limit + options_.fit_time_margin_seconds) {
      message_board_message("QUOR instance " + std::to_string(i) + ": the fit of " + slot.record.sample +
                            " exceeded its time limit and is stopped.");
      try {
        slot.engine->stop();
      } catch (const std::exception& e) {
        release_instance(i, std::string("stop failed: ") + e.what(), kind_of(e));
        return false;
      }
      slot.stop_requested = true;
      slot.stop_requested_at = now;
    }
  } else if (std::chrono::duration<double>(now - slot.stop_requested_at).count() >
             options_.stop_wait_limit_seconds) {
    slot.failures = options_.instance_failure_limit;  // re-create it
    release_instance(i, "the fit of " + slot.record.sample + " does not end.");
    return false;
  }
  return true;
}

fit_result Tlumexa_inline_analysis::read_fit_result(engine_instance& engine, bool time_limit_exceeded) {
  // The parameters and final numbers of a fit on invalid data are not read.
  engine_instance::fit_readout read =
      engine.read_fit_readout([](const std::string& rating) { return rating != invalid_data_rating; });
  fit_result r;
  r.time_limit_exceeded = time_limit_exceeded;
  r.iterations = read.iterations;
  r.fit_deviation = read.fit_deviation;
  r.rating = std::move(read.rating);
  r.parameters = std::move(read.parameters);
  r.final_numbers = std::move(read.final_numbers);
  return r;
}

std::string Tlumexa_inline_analysis::archive_folder_for(const std::string& product, const std::string& head,
                                                        std::chrono::system_clock::time_point measured,
                                                        std::chrono::system_clock::time_point now) const {
  if (!archive_available(kalda_path_, settings_.external_archive_directory)) return {};
  int y = 0, m = 0, d = 0;
  local_date(settings_.archive_using_date_of_measurement ? measured : now, y, m, d);
  return (settings_.external_archive_directory.empty() ? kalda_path_ + "archive/" + product
                                                       : settings_.external_archive_directory + product) +
         "/" + std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d) + "/" + head;
}

bool filed_names_on_disk(const std::string& analyzed_path, const std::string& results_path,
                         const std::string& head_name, const std::string& archive_path, const std::string& results_fn,
                         const std::vector<std::string>& names) {
  const std::string archive = archive_path.empty() ? std::string() : archive_path + "/";
  if (entry_exists(analyzed_path + results_fn) || entry_exists(results_path + head_name + "___" + results_fn) ||
      (!archive.empty() && entry_exists(archive + results_fn)))
    return true;
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return entry_exists(analyzed_path + name) || (!archive.empty() && entry_exists(archive + name));
  });
}

std::string Tlumexa_inline_analysis::choose_filed_names(filing& f, const std::string& sample, std::int32_t x,
                                                        std::int32_t y, std::int32_t z,
                                                        const filed_names_look* early) {
  const std::string archive = f.archive_path.empty() ? std::string() : f.archive_path + "/";
  auto names_of = [&](int n) {
    std::vector<std::string> names = f.file_names;
    if (n > 1)
      for (auto& name : names) name = numbered_name(name, n);
    return names;
  };
  auto results_fn_of = [&](int n) {
    return get_results_filename(n > 1 ? sample + " (" + std::to_string(n) + ")" : sample, x, y, z);
  };
  // The early look holds for the sample's own names when it looked at the
  // folders this filing goes to.
  const bool looked_early = early && early->looked && early->analyzed_path == f.analyzed_path &&
                            early->results_path == f.results_path && early->head_name == f.head_name &&
                            early->archive_path == f.archive_path && early->results_fn == results_fn_of(1) &&
                            early->file_names == f.file_names;
  // Whether a name of filing n is in use: in "analyzed", the archive,
  // "new_results" or by a filing not finished yet.
  auto in_use = [&](int n) {
    const std::string results_fn = results_fn_of(n);
    const auto names = names_of(n);
    const bool on_disk =
        n == 1 && looked_early
            ? early->in_use
            : filed_names_on_disk(f.analyzed_path, f.results_path, f.head_name, f.archive_path, results_fn, names);
    if (on_disk) return true;
    return std::any_of(filings_.begin(), filings_.end(), [&](const filing& g) {
      return g.analyzed_path == f.analyzed_path &&
             (g.results_fn == results_fn ||
              std::any_of(g.filed_names.begin(), g.filed_names.end(), [&](const std::string& name) {
                return std::find(names.begin(), names.end(), name) != names.end();
              }));
    });
  };
  f.filed_names = f.file_names;
  f.results_fn = results_fn_of(1);
  if (!in_use(1)) return {};
  // Whether filing n holds these very measurement files: those of its
  // names in "analyzed" and the archive have the same bytes.
  auto same_measurement_as = [&](int n) {
    const auto names = names_of(n);
    bool filed_before = false;
    for (std::size_t k = 0; k < names.size(); ++k)
      for (const std::string& folder : {f.analyzed_path, archive}) {
        if (folder.empty() || !entry_exists(folder + names[k])) continue;
        if (!same_file_content(f.in_progress_path + f.file_names[k], folder + names[k])) return false;
        filed_before = true;
      }
    return filed_before;
  };
  // The same measurement analysed again (a re-run pane, or a delivery of
  // what was filed before, under its own or a numbered name): its result
  // replaces the earlier one, also in "new_results", where that may still
  // wait; the spectra are the same bytes.
  int n = 1;
  for (; n < 100000 && in_use(n); ++n) {
    if (!same_measurement_as(n)) continue;
    f.filed_names = names_of(n);
    f.results_fn = results_fn_of(n);
    f.replace_new_results = true;
    return {};
  }
  // Another measurement under the name of one filed before: nothing filed
  // is replaced, this one gets a name of its own.
  f.filed_names = names_of(n);
  f.results_fn = results_fn_of(n);
  return "Sample " + sample_name_including_position_info(sample, x, y, z) +
         " was delivered again after it was filed: this result and its measurement files are filed as " +
         sample_name_including_position_info(sample + " (" + std::to_string(n) + ")", x, y, z) +
         ", beside the earlier ones.";
}

std::string Tlumexa_inline_analysis::name_too_long(const filing& f) {
  const std::string archive = f.archive_path.empty() ? std::string() : f.archive_path + "/";
  std::vector<std::pair<std::string, std::string>> places{{f.analyzed_path, f.results_fn},
                                                          {f.results_path, f.head_name + "___" + f.results_fn}};
  if (!archive.empty()) places.emplace_back(archive, f.results_fn);
  for (const auto& name : f.filed_names) {
    places.emplace_back(f.analyzed_path, name);
    if (!archive.empty()) places.emplace_back(archive, name);
  }
  for (const auto& [folder, name] : places)
    if (name.size() > longest_file_name(folder)) return folder + name;
  return {};
}

void Tlumexa_inline_analysis::save_fit_results(int ci, const job_outcome* read) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  // Every automation read comes first: a read that fails leaves the files
  // where they are and the result is tried again on the next pass.
  fit_result r;
  try {
    if (read && read->read_failed) throw engine_error(read->read_error, read->read_kind);
    r = read ? read->result : read_fit_result(*slot.engine, slot.stop_requested);
  } catch (const std::exception& e) {
    ++slot.failures;
    message_board_message("QUOR instance " + std::to_string(ci) + ": reading the results failed: " + e.what());
    if (!slot.engine->alive() || kind_of(e) == engine_error::kind::no_answer ||
        kind_of(e) == engine_error::kind::engine_fault || slot.failures >= options_.instance_failure_limit)
      release_instance(ci, "results of " + slot.record.sample + " could not be read.", kind_of(e));
    return;
  }
  r.start_deviation = slot.start_deviation;
  const sample_record& rec = slot.record;

  filing f;
  f.head_name = rec.head_name;
  f.in_progress_path = rec.in_progress_path;
  f.analyzed_path = rec.analyzed_path;
  f.results_path = rec.results_path;
  f.file_names = rec.file_names;
  f.result_lines = result_text_lines(r, make_time_string(), rec.head_name, rec.sample, rec.x, rec.y, rec.z);
  f.record_file = rec.in_progress_path + name_within(sample_name_including_position_info(rec.sample, rec.x, rec.y, rec.z),
                                                    ".filing", longest_file_name(rec.in_progress_path));
  f.id = fs::path(temporary_name(rec.in_progress_path, "")).filename().string();
  f.sequence = std::max<std::int64_t>(last_sequence_ + 1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                              .count());
  f.archive_path =
      archive_folder_for(rec.product, rec.head_name, rec.date_of_measurement, std::chrono::system_clock::now());
  if (!f.archive_path.empty()) f.archive_results = settings_.save_result_files_to_archive == 1;
  const std::string filed_beside = choose_filed_names(f, rec.sample, rec.x, rec.y, rec.z,
                                                      read && !slot.names_given_since ? &read->names : nullptr);
  // A name the file system cannot hold can never be filed: the sample's
  // files go to "failed", and the instance takes the next sample.
  if (const std::string too_long = name_too_long(f); !too_long.empty()) {
    for (const auto& name : rec.file_names) {
      std::string error;
      if (move_to_failed(rec.in_progress_path + name, rec.failed_path, &error).empty())
        message_board_message(rec.in_progress_path + name + " could not be moved to " + rec.failed_path + ": " + error);
    }
    if (rec.from_table) tables_in_flight_.erase({rec.plate, rec.position});
    const std::string text = "Sample " + sample_name_including_position_info(rec.sample, rec.x, rec.y, rec.z) +
                             " cannot be filed: the name " + too_long +
                             " is longer than the file system allows; its files were moved to " + rec.failed_path;
    message_board_message(text);
    add_message(text);
    slot.busy = false;
    slot.prep_finished = true;
    slot.stop_requested = false;
    slot.failures = 0;
    return;
  }
  give_record_slot(f);
  // Until the filing is recorded the instance keeps its result (or waits
  // for the lane that could not record it). The record is written first:
  // by the lane that files the result, or here where a production table's
  // rows are deleted or a numbered name is told once it is written.
  const std::int64_t sequence = f.sequence;
  const std::string id = f.id;
  if (filings_run_beside() && !rec.from_table && filed_beside.empty()) {
    f.recorded = false;
    filings_.push_back(std::move(f));
  } else if (!begin_filing(std::move(f))) {
    return;
  }
  lane_of_filing_[id] = static_cast<std::size_t>(ci);
  last_sequence_ = sequence;
  // Told once the filing under the numbered name is under way.
  if (!filed_beside.empty()) {
    message_board_message(filed_beside);
    add_message(filed_beside);
  }
  if (rec.from_table) {
    // The result is being filed: the plate position's rows are handled.
    tables_in_flight_.erase({rec.plate, rec.position});
    delete_handled_rows(rec.plate, rec.position);
  }

  add_message("");
  add_message("QUOR instance: " + std::to_string(ci));
  add_message("Results for sample " + rec.sample + "  " + std::to_string(rec.y));
  add_message("Iterations " + std::to_string(r.iterations));
  add_message("Start deviation " + result_number_text(slot.start_deviation));
  add_message("Fit deviation " + result_number_text(r.fit_deviation));
  if (r.time_limit_exceeded) add_message(time_limit_mark);
  slot.busy = false;
  slot.prep_finished = true;
  slot.stop_requested = false;
  slot.failures = 0;
  // Filed at once when every place can be written; else on later ticks.
  advance_filing_at(filings_.size() - 1, static_cast<std::size_t>(ci));
}

// ---- filing ----

namespace {

constexpr const char* filing_record_title = "Station filing record";

std::string flag(bool b) { return b ? "1" : "0"; }

}  // namespace

std::vector<std::string> filing_record_lines(const station_filing& f) {
  settings_lines lines{filing_record_title};
  auto pair = [&](const std::string& key, const std::string& value) {
    lines.push_back(key);
    lines.push_back(value);
  };
  pair("Id", f.id);
  pair("Sequence", std::to_string(f.sequence));
  pair("Head", f.head_name);
  pair("In progress", f.in_progress_path);
  pair("Analyzed", f.analyzed_path);
  pair("Results", f.results_path);
  pair("Archive", f.archive_path);
  pair("Archive results", flag(f.archive_results));
  pair("Results file", f.results_fn);
  pair("Last", flag(f.write_last));
  pair("Replace new results", flag(f.replace_new_results));
  pair("Analyzed done", flag(f.analyzed_done));
  pair("Archive done", flag(f.archive_done));
  pair("Last done", flag(f.last_done));
  pair("New results state", std::to_string(f.new_results_state));
  pair("Measurements archived", flag(f.measurements_archived));
  pair("Files", std::to_string(f.file_names.size()));
  lines.insert(lines.end(), f.file_names.begin(), f.file_names.end());
  if (f.filed_names != f.file_names) {
    pair("Filed files", std::to_string(f.filed_names.size()));
    lines.insert(lines.end(), f.filed_names.begin(), f.filed_names.end());
  }
  pair("Result", std::to_string(f.result_lines.size()));
  lines.insert(lines.end(), f.result_lines.begin(), f.result_lines.end());
  return lines;
}

namespace {

std::string filing_record_bytes(const station_filing& f) {
  return settings_bytes_from_lines(filing_record_lines(f));
}

}  // namespace

bool Tlumexa_inline_analysis::told_recorded(const filing& f, bool saved, const std::string& error,
                                            filing_tellings& told) {
  if (saved) {
    told.push_back({filing_told::what::over, "record:" + f.in_progress_path,
                    "Filings are recorded in " + f.in_progress_path + " again."});
    return true;
  }
  told.push_back({filing_told::what::fault, "record:" + f.in_progress_path,
                  "The filing of " + f.results_fn + " cannot be recorded in " + f.in_progress_path + ": " + error +
                      " (tried again on the next ticks)"});
  return false;
}

namespace {

bool is_slot_number(const std::string& name) {
  return !name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos;
}

// Opens the slot file for writing; its folder is made where it is missing,
// on disk before a record in it counts.
bool open_record_slot(record_slot_writer& slot, const std::string& slot_file, std::string* error) {
  if (slot.open(slot_file, error)) return true;
  const std::string folder = fs::path(slot_file).parent_path().string();
  if (is_folder(folder)) return false;
  if (!create_folder(folder)) {
    if (error) *error = "the folder " + folder + " cannot be made";
    return false;
  }
  saves_flushed_together made;
  made.changed_folder_of(folder);
  made.flush_folders();
  return slot.open(slot_file, error);
}

}  // namespace

bool Tlumexa_inline_analysis::save_filing_record(const filing& f, filing_tellings& told) {
  std::string error;
  bool saved = false;
  if (f.slot_file.empty()) {
    saved = save_file_atomically(f.record_file, std::string_view(filing_record_bytes(f)), &error);
  } else {
    record_slot_writer slot;
    saved = open_record_slot(slot, f.slot_file, &error) && slot.write(filing_record_bytes(f), &error) &&
            slot.flush(&error);
  }
  return told_recorded(f, saved, error, told);
}

void Tlumexa_inline_analysis::give_record_slot(filing& f) const {
  // A record's later versions differ from its first in a few flags only.
  constexpr std::size_t room_to_grow = 64;
  if (filing_record_bytes(f).size() + room_to_grow > record_slot_capacity) return;
  for (int n = 1;; ++n) {
    const std::string slot = f.in_progress_path + filing_slots_folder + std::to_string(n);
    if (std::none_of(filings_.begin(), filings_.end(), [&](const filing& g) { return g.slot_file == slot; })) {
      f.slot_file = slot;
      return;
    }
  }
}

bool read_filing_record(const std::vector<std::string>& lines, station_filing& f) {
  if (lines.empty() || lines[0] != filing_record_title) return false;
  auto count = [](const std::string& v, std::size_t& n) {
    std::int32_t i = 0;
    if (!integer_from_string(v, i) || i < 0) return false;
    n = static_cast<std::size_t>(i);
    return true;
  };
  bool have_result = false;
  for (std::size_t j = 1; j + 1 < lines.size();) {
    const std::string& key = lines[j];
    const std::string& value = lines[j + 1];
    j += 2;
    if (key == "Id") f.id = value;
    else if (key == "Sequence") f.sequence = std::strtoll(value.c_str(), nullptr, 10);
    else if (key == "Head") f.head_name = value;
    else if (key == "In progress") f.in_progress_path = value;
    else if (key == "Analyzed") f.analyzed_path = value;
    else if (key == "Results") f.results_path = value;
    else if (key == "Archive") f.archive_path = value;
    else if (key == "Archive results") f.archive_results = value == "1";
    else if (key == "Results file") f.results_fn = value;
    else if (key == "Last") f.write_last = value == "1";
    else if (key == "Replace new results") f.replace_new_results = value == "1";
    else if (key == "Analyzed done") f.analyzed_done = value == "1";
    else if (key == "Archive done") f.archive_done = value == "1";
    else if (key == "Last done") f.last_done = value == "1";
    else if (key == "New results state") f.new_results_state = std::clamp(std::atoi(value.c_str()), 0, 2);
    else if (key == "Measurements archived") f.measurements_archived = value == "1";
    else if (key == "Files" || key == "Filed files" || key == "Result") {
      std::size_t n = 0;
      if (!count(value, n) || j + n > lines.size()) return false;
      auto& target = key == "Files" ? f.file_names : key == "Filed files" ? f.filed_names : f.result_lines;
      target.assign(lines.begin() + static_cast<std::ptrdiff_t>(j), lines.begin() + static_cast<std::ptrdiff_t>(j + n));
      j += n;
      have_result = have_result || key == "Result";
    }
  }
  // Without names of their own the files are filed under their names in "in progress".
  if (f.filed_names.empty()) f.filed_names = f.file_names;
  return have_result && !f.id.empty() && !f.results_fn.empty() && !f.analyzed_path.empty() &&
         !f.in_progress_path.empty() && !f.results_path.empty() && f.filed_names.size() == f.file_names.size();
}

bool Tlumexa_inline_analysis::begin_filing(filing f) {
  filing_tellings told;
  const bool recorded = save_filing_record(f, told);
  tell(told);
  if (!recorded) return false;
  filings_.push_back(std::move(f));
  return true;
}

void Tlumexa_inline_analysis::tell(const filing_tellings& told) {
  for (const auto& t : told) {
    switch (t.kind) {
      case filing_told::what::fault: report_fault(t.fault, t.text); break;
      case filing_told::what::over: fault_over(t.fault, t.text); break;
      case filing_told::what::board: message_board_message(t.text); break;
    }
  }
}

void Tlumexa_inline_analysis::filing_step(const std::string& step) {
  if (options_.filing_step) options_.filing_step(step);
}

bool Tlumexa_inline_analysis::held_by_filing(const std::string& in_progress_file) const {
  for (const auto& f : filings_)
    for (const auto& name : f.file_names)
      if (f.in_progress_path + name == in_progress_file) return true;
  return false;
}

bool Tlumexa_inline_analysis::advance_filing(filing& f, filing_tellings& told) {
  const std::string bytes = result_file_bytes(f.result_lines);
  bool results_placed = true;
  std::string error;
  auto report_fault = [&](const std::string& fault, const std::string& text) {
    told.push_back({filing_told::what::fault, fault, text});
  };
  auto fault_over = [&](const std::string& fault, const std::string& text) {
    told.push_back({filing_told::what::over, fault, text});
  };
  auto written = [&](const std::string& fault, bool ok, const std::string& target) {
    if (ok) {
      fault_over(fault, "Results are written to " + fs::path(target).parent_path().string() + " again.");
      return true;
    }
    report_fault(fault, target + " could not be written" + (error.empty() ? std::string() : ": " + error) +
                            " (tried again on the next ticks; the measurement files wait in " + f.in_progress_path + ")");
    results_placed = false;
    return false;
  };

  // The files of every place still owed, the copies of the measurement
  // files for the archive and the filing's records are written first and
  // flushed to disk together, then named in the order below. A name is on
  // disk (its folder flushed) before the next step relies on it: the record
  // before any result, the results before the record that calls them done,
  // and every name before the record goes.
  saves_flushed_together saves(filing_flushes_.get());
  using entry = saves_flushed_together::entry;
  // A record in a slot file is rewritten in place, each time through its
  // name, so that a slot file removed or replaced meanwhile is not written
  // unseen: its first version is flushed with the files, each later one
  // after the names it calls done.
  const bool in_slot = !f.slot_file.empty();
  record_slot_writer first_record;
  std::optional<entry> record;
  int slot_flushed = -1;
  if (!f.recorded && in_slot) {
    std::string slot_error;
    if (!open_record_slot(first_record, f.slot_file, &slot_error) ||
        !first_record.write(filing_record_bytes(f), &slot_error))
      return told_recorded(f, false, slot_error, told);
    saves.flush_with_next(first_record.fd(), &slot_flushed);
  } else if (!f.recorded) {
    record = saves.write(f.record_file, filing_record_bytes(f));
  }
  // A record file of its own once the results are in their places and the
  // "new_results" file waits under its temporary name, for the usual case
  // that every place can be written (a slot's record is written when due).
  filing placed;
  std::optional<entry> record_placed;
  if (f.new_results_state < 2 && !in_slot) {
    placed = f;
    placed.analyzed_done = placed.archive_done = placed.last_done = true;
    placed.new_results_state = std::max(placed.new_results_state, 1);
    record_placed = saves.write(f.record_file, filing_record_bytes(placed));
  }
  const bool archive_wanted = !f.archive_path.empty() && f.archive_results;
  const bool copies_wanted = !f.measurements_archived && !f.archive_path.empty();
  if ((!f.archive_done && archive_wanted) || copies_wanted) {
    std::error_code ec;
    fs::create_directories(f.archive_path, ec);
  }
  const std::string archived_result = f.archive_path + "/" + f.results_fn;
  const std::string temp = f.results_path + f.id + ".tmp";
  const std::string target = f.results_path + f.head_name + "___" + f.results_fn;
  std::optional<entry> analyzed, archived, last, waiting;
  if (!f.analyzed_done) analyzed = saves.write(f.analyzed_path + f.results_fn, bytes);
  if (!f.archive_done && archive_wanted) archived = saves.write(archived_result, bytes);
  if (!f.last_done && f.write_last) last = saves.write(f.analyzed_path + "last.txt", bytes);
  if (f.new_results_state == 0) waiting = saves.write(temp, bytes);
  std::vector<std::optional<entry>> copies(f.file_names.size());
  if (copies_wanted)
    for (std::size_t k = 0; k < f.file_names.size(); ++k) {
      // A file moved to "analyzed" before a stop is copied from there: the
      // stop may have come before the names of its copies were on disk.
      std::string source = f.in_progress_path + f.file_names[k];
      if (!is_file(source)) source = f.analyzed_path + f.filed_names[k];
      if (is_file(source))
        copies[k] = saves.copy(source, f.archive_path + "/" + f.filed_names[k], measurement_copy_options());
    }
  saves.flush();
  if (!f.recorded && in_slot) {
    if (!told_recorded(f, slot_flushed == 0, slot_flushed > 0 ? std::strerror(slot_flushed) : "", told)) return false;
    f.recorded = true;
  } else if (record) {
    std::string record_error;
    const bool saved = saves.replace(*record, &record_error);
    if (!told_recorded(f, saved, record_error, told)) return false;
    saves.flush_folders();
    f.recorded = true;
  }

  // 1. The head's "analyzed" folder (replaced).
  if (analyzed) {
    error.clear();
    f.analyzed_done = written("write:" + f.analyzed_path, saves.replace(*analyzed, &error),
                              f.analyzed_path + f.results_fn);
    if (f.analyzed_done) filing_step("analyzed");
  }
  // 2. The archive (an existing result there is kept).
  if (!f.archive_done) {
    if (!archived) {
      f.archive_done = true;
    } else {
      error.clear();
      // The first result of that name stays.
      const new_file_outcome saved = saves.name_new(*archived, &error);
      const bool ok = saved == new_file_outcome::saved || saved == new_file_outcome::name_taken;
      f.archive_done = written("write:" + f.archive_path, ok, archived_result);
      if (f.archive_done) filing_step("archive");
    }
  }
  // 3. "last.txt", unless a newer result is there already (filings on
  // other lanes wait meanwhile: the newest stays).
  if (!f.last_done) {
    std::lock_guard<std::mutex> last_txt_lock(last_txt_mutex_);
    auto& newest = last_txt_sequence_[f.analyzed_path];
    if (!last || newest > f.sequence) {
      if (last) saves.drop(*last);
      f.last_done = true;
    } else {
      error.clear();
      f.last_done = written("write:" + f.analyzed_path, saves.replace(*last, &error), f.analyzed_path + "last.txt");
      if (f.last_done) {
        newest = f.sequence;
        filing_step("last");
      }
    }
  }
  // 4. "new_results": exactly once. The complete temporary file is recorded
  // before it gets its name, so a restart knows whether the name was given.
  // The name is given by the refusing rename itself, not by core's naming
  // step (name_new_file), which removes the temporary file when the name is
  // taken or cannot be given: here it must stay, as the waiting result and
  // as the record's proof that the name was not given yet.
  if (waiting) {
    error.clear();
    if (written("write:" + f.results_path, saves.replace(*waiting, &error), target)) {
      f.new_results_state = 1;
      filing_step("new_results temporary");
    }
  }
  // The copies of the measurement files get their names in the archive
  // once every result has its name (the one for "new_results" its
  // temporary name), so that the archive folder is flushed once for both:
  // they are copies, the measurement files stay in "in progress" until the
  // results are recorded (a restart copies again).
  // A copy that cannot be named is told at its step below, after the
  // results went to "new_results".
  bool copies_named = false;
  std::string copy_fault;
  auto name_copies = [&] {
    for (std::size_t k = 0; k < f.file_names.size(); ++k) {
      if (!copies[k]) continue;
      std::string copy_error;
      if (!saves.replace(*copies[k], &copy_error)) {
        copy_fault = "The measurement file " + f.in_progress_path + f.file_names[k] + " could not be copied to " +
                     f.archive_path + ": " + copy_error + " (tried again on the next ticks)";
        return false;
      }
    }
    return true;
  };
  if (results_placed && f.analyzed_done && f.archive_done && f.last_done && f.new_results_state >= 1 && copies_wanted)
    copies_named = name_copies();
  // What the record is about to call done is on disk before it says so.
  saves.flush_folders();
  auto record_again = [&] {
    if (in_slot) return save_filing_record(f, told);
    const bool as_written = record_placed && f.analyzed_done == placed.analyzed_done &&
                            f.archive_done == placed.archive_done && f.last_done == placed.last_done &&
                            f.new_results_state == placed.new_results_state;
    if (!as_written) {
      if (record_placed) saves.drop(*record_placed);
      return save_filing_record(f, told);
    }
    std::string record_error;
    const bool saved = saves.replace(*record_placed, &record_error);
    if (saved) saves.flush_folders();
    return told_recorded(f, saved, record_error, told);
  };
  if (f.new_results_state == 1 && record_again()) {
    filing_step("new_results recorded");
    if (!is_file(temp)) {
      f.new_results_state = 2;  // it got its name before a restart
    } else {
      const int e = f.replace_new_results ? (std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno)
                                          : rename_unless_taken(temp, target);
      if (e == 0) {
        saves.changed_folder_of(target);  // flushed before the record goes
        f.new_results_state = 2;
        fault_over("write:" + f.results_path, "Results are written to " + f.results_path + " again.");
      } else if (e == EEXIST) {
        if (same_file_content(temp, target)) {
          remove_file(temp);
          saves.changed_folder_of(temp);
        } else {
          // An earlier result of this sample waits there still: this one keeps its temporary name.
          told.push_back({filing_told::what::board, {}, temp + " could not be renamed!"});
        }
        f.new_results_state = 2;
      } else {
        error = std::strerror(e);
        written("write:" + f.results_path, false, target);
      }
    }
    if (f.new_results_state == 2) {
      filing_step("new_results");
      // Where the temporary file is gone, its absence tells a restart that
      // the name was given (above): the record is written again only where
      // it stays beside an earlier result.
      if (is_file(temp)) save_filing_record(f, told);
    }
  }
  if (f.new_results_state != 2) results_placed = false;
  if (!results_placed) {
    saves.flush_folders();  // what was named stays named for the next try
    return false;
  }

  // 5. The measurement files to the archive, then 6. to "analyzed".
  if (!f.measurements_archived) {
    if (!f.archive_path.empty()) {
      if (!copies_named && copy_fault.empty()) copies_named = name_copies();
      if (!copies_named) {
        saves.flush_folders();
        report_fault("write:" + f.archive_path, copy_fault);
        return false;
      }
      fault_over("write:" + f.archive_path, "Measurement files are copied to " + f.archive_path + " again.");
    }
    // Not recorded: a restart copies what is still in "in progress" again,
    // over the same bytes, which costs less than a record per result.
    f.measurements_archived = true;
    filing_step("measurements archived");
  }
  for (std::size_t k = 0; k < f.file_names.size(); ++k) {
    const std::string source = f.in_progress_path + f.file_names[k];
    if (!entry_exists(source)) continue;  // moved before
    const std::string moved_to = f.analyzed_path + f.filed_names[k];
    std::string move_error;
    const move_outcome moved = move_file_without_replacing(source, moved_to, &move_error, &saves);
    // A measurement filed before under that name, the same bytes (delivered
    // again): the filed file stays, the delivered one is the same.
    const bool filed_before = moved == move_outcome::target_exists && same_file_content(source, moved_to);
    if (filed_before) {
      remove_file(source);
      saves.changed_folder_of(source);
    }
    if (moved != move_outcome::moved && !filed_before) {
      saves.flush_folders();
      report_fault("move:" + f.analyzed_path, source + " could not be moved to " + f.analyzed_path + ": " + move_error +
                                                  " (tried again on the next ticks)");
      return false;
    }
    fault_over("move:" + f.analyzed_path, "Measurement files are moved to " + f.analyzed_path + " again.");
    filing_step("moved " + f.file_names[k]);
  }
  // Every name given above is on disk before the record that would give it again goes.
  saves.flush_folders();
  // The record goes, not flushed (as a removed record file's folder is not):
  // a stop before it is on disk finds every step done and changes nothing.
  if (in_slot) {
    record_slot_writer slot;
    if (slot.open(f.slot_file)) slot.write({});
  } else {
    std::error_code ec;
    fs::remove(f.record_file, ec);
  }
  filing_step("done");
  return true;
}

bool Tlumexa_inline_analysis::advance_filing_here(filing& f) {
  // What a stopped run left in an archive folder goes before this run writes there.
  sweep_temporaries(f.archive_path);
  if (!filing_flushes_) filing_flushes_ = std::make_unique<flush_workers>(2);
  filing_tellings told;
  bool filed = false;
  try {
    filed = advance_filing(f, told);
  } catch (...) {
    tell(told);
    throw;
  }
  tell(told);
  if (filed) {
    lane_of_filing_.erase(f.id);
    tell_names_given(f);
    show_filed_spectra(f);
  }
  return filed;
}

void Tlumexa_inline_analysis::tell_names_given(const filing& done) {
  for (auto& slot : instances_) {
    const sample_record& r = slot.record;
    if (!slot.busy || r.analyzed_path != done.analyzed_path) continue;
    const bool own = done.results_fn == get_results_filename(r.sample, r.x, r.y, r.z) ||
                     std::any_of(done.filed_names.begin(), done.filed_names.end(), [&](const std::string& name) {
                       return std::find(r.file_names.begin(), r.file_names.end(), name) != r.file_names.end();
                     });
    if (own) slot.names_given_since = true;
  }
}

void Tlumexa_inline_analysis::show_filed_spectra(const filing& f) {
  if (f.file_names.empty()) return;
  for (std::size_t h = 0; h < heads_.size(); ++h) {
    auto& head = heads_[h];
    if (head.name != f.head_name || head_paths_[h].analyzed_path != f.analyzed_path) continue;
    const std::vector<std::string>& names = f.filed_names.empty() ? f.file_names : f.filed_names;
    const measurement_name m = get_name_and_position(names.front());
    auto text = [](std::int32_t v) { return v == missing_position ? std::string() : std::to_string(v); };
    // The very files just filed, not what else bears a shorter name of the sample.
    std::vector<std::string> files;
    for (const auto& name : names) files.push_back(f.analyzed_path + name);
    head.load_filed_spectra(m.sample, text(m.x), text(m.y), text(m.z), files);
    return;
  }
}

void Tlumexa_inline_analysis::advance_filings() {
  for (std::size_t i = 0; i < filings_.size();) {
    const std::size_t owed = filings_.size();
    if (!filing_jobs_.contains(filings_[i].id)) {
      const auto lane = lane_of_filing_.find(filings_[i].id);
      advance_filing_at(i, lane != lane_of_filing_.end()
                               ? lane->second
                               : static_cast<std::size_t>(std::max<std::int64_t>(filings_[i].sequence, 0)));
    }
    if (filings_.size() == owed) ++i;
  }
}

// ---- filing lanes ----

// A filing that a lane advances: the lane's copy, what it told, whether it
// was finished and what a step threw. `ended` is set last, by the lane.
struct Tlumexa_inline_analysis::filing_job {
  filing f;
  std::size_t lane = 0;
  filing_tellings told;
  bool filed = false;
  std::exception_ptr error;
  std::atomic<bool> ended{false};
};

bool Tlumexa_inline_analysis::filings_run_beside() const {
  if (closing_ || !online_) return false;
  return std::any_of(instances_.begin(), instances_.end(),
                     [](const instance_slot& s) { return s.engine && s.engine->runs_detached(); });
}

void Tlumexa_inline_analysis::advance_filing_at(std::size_t index, std::size_t lane) {
  if (!filings_run_beside()) {
    if (advance_filing_here(filings_[index])) filings_.erase(filings_.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  const filing& f = filings_[index];
  // What a stopped run left in an archive folder goes before this run writes there.
  sweep_temporaries(f.archive_path);
  if (!filing_lanes_) {
    const auto lanes = static_cast<std::size_t>(std::max(number_of_instances(), 1));
    filing_flushes_ = std::make_unique<flush_workers>(2 * lanes);
    filing_lanes_ = std::make_unique<work_lanes>(lanes);
  }
  auto job = std::make_shared<filing_job>();
  job->f = f;
  job->lane = lane % filing_lanes_->size();
  filing_jobs_[f.id] = job;
  filing_lanes_->post(
      job->lane,
      [this, job] {
        try {
          job->filed = advance_filing(job->f, job->told);
        } catch (...) {
          job->error = std::current_exception();
        }
        job->ended = true;
      },
      [this] {
        job_answer([this] {
          collect_filings();
          // The instance that waited for its lane takes the next sample now, not at the next tick.
          if (online_ && !closing_ &&
              std::any_of(instances_.begin(), instances_.end(), [](const instance_slot& s) { return !s.busy; }))
            hand_over_waiting_samples();
        });
      });
}

void Tlumexa_inline_analysis::collect_filings() {
  std::exception_ptr error;
  for (auto it = filing_jobs_.begin(); it != filing_jobs_.end();) {
    const auto job = it->second;
    if (!job->ended) {
      ++it;
      continue;
    }
    it = filing_jobs_.erase(it);
    tell(job->told);
    if (job->error && !error) error = job->error;
    const auto f = std::find_if(filings_.begin(), filings_.end(), [&](const filing& g) { return g.id == job->f.id; });
    if (f == filings_.end()) continue;
    *f = std::move(job->f);
    if (!job->filed) continue;
    const filing done = std::move(*f);
    filings_.erase(f);
    lane_of_filing_.erase(done.id);
    tell_names_given(done);
    show_filed_spectra(done);
  }
  if (error) std::rethrow_exception(error);
}

void Tlumexa_inline_analysis::finish_filing_jobs() {
  if (filing_lanes_) filing_lanes_->wait_until_idle();
  collect_filings();
}

std::size_t Tlumexa_inline_analysis::filing_jobs_on(std::size_t lane) const {
  if (!filing_lanes_) return 0;
  lane %= filing_lanes_->size();
  std::size_t n = 0;
  for (const auto& f : filings_) {
    const auto job = filing_jobs_.find(f.id);
    if (job != filing_jobs_.end()) {
      if (job->second->lane == lane) ++n;
      continue;
    }
    const auto own = lane_of_filing_.find(f.id);
    if (!f.recorded && own != lane_of_filing_.end() && own->second % filing_lanes_->size() == lane)
      n += results_left_to_the_lane + 1;
  }
  return n;
}

namespace {

// A plain file name: no folder part, not "." or "..", no control characters.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         !has_control_characters(name);
}

}  // namespace

void Tlumexa_inline_analysis::load_filing_records() {
  for (std::size_t h = 0; h < head_paths_.size(); ++h) {
    const auto& p = head_paths_[h];
    // Records of their own, then the slot files' records.
    std::vector<std::pair<std::string, bool>> records;
    std::vector<std::string> names;
    get_filenames(p.in_progress_path, "*.filing", names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) records.emplace_back(p.in_progress_path + name, false);
    get_filenames(p.in_progress_path + filing_slots_folder, "*", names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
      if (is_slot_number(name)) records.emplace_back(p.in_progress_path + filing_slots_folder + name, true);
    for (const auto& record : records) {
      const std::string& file = record.first;
      const bool in_slot = record.second;
      if (std::any_of(filings_.begin(), filings_.end(),
                      [&](const filing& f) { return (in_slot ? f.slot_file : f.record_file) == file; }))
        continue;
      settings_lines lines;
      filing f;
      bool read = false;
      if (in_slot) {
        // A free slot holds no filing.
        record_slot_reading slot;
        read = read_record_slot(file, slot);
        if (read && (!slot.found || slot.bytes.empty())) continue;
        if (read) lines = settings_lines_from_bytes(slot.bytes);
      } else {
        read = read_settings_file(file, lines);
      }
      if (!read || !read_filing_record(lines, f)) {
        report_fault("record:" + file, "The filing record " + file + " cannot be read; its files stay in " +
                                           p.in_progress_path);
        continue;
      }
      // A record names only this head's folders, the product's result and
      // archive folders and plain file names: it cannot send a write elsewhere.
      const std::string archive_root = this->archive_root();
      const fs::path archive(f.archive_path);
      const bool archive_ok =
          f.archive_path.empty() ||
          (f.archive_path.starts_with(archive_root) && !has_control_characters(f.archive_path) &&
           std::none_of(archive.begin(), archive.end(), [](const fs::path& c) { return c == ".." || c == "."; }));
      const bool names_ok = plain_name(f.id) && plain_name(f.results_fn) &&
                            std::all_of(f.file_names.begin(), f.file_names.end(), plain_name) &&
                            std::all_of(f.filed_names.begin(), f.filed_names.end(), plain_name);
      if (f.in_progress_path != p.in_progress_path || f.analyzed_path != p.analyzed_path ||
          f.results_path != results_path_ || f.head_name != heads_[h].name || !archive_ok || !names_ok) {
        report_fault("record:" + file, "The filing record " + file +
                                           " names folders or files outside its head and product; it is not used");
        continue;
      }
      if (in_slot)
        f.slot_file = file;
      else
        f.record_file = file;
      last_sequence_ = std::max(last_sequence_, f.sequence);
      message_board_message("The filing of " + f.head_name + "___" + f.results_fn +
                            " left by an earlier run is taken up again.");
      filings_.push_back(std::move(f));
    }
  }
  std::sort(filings_.begin(), filings_.end(), [](const filing& a, const filing& b) { return a.sequence < b.sequence; });
}
