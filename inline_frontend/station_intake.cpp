// The station's intake of samples from the production table and from the
// measurement files of a head's "new" folder, taken into "in progress" and
// handed to an idle engine instance with their start values.

#include "inline_frontend/station_internal_types.h"

#include <QDateTime>

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "core/closed_file.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"

namespace fs = std::filesystem;
using namespace station_support;

namespace {

// What an entry that is no regular file is, for the message.
std::string kind_of_entry(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link, which the station does not follow";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "no regular file";
}

// The rating line of a result text (the second line after the first "---"
// that stands where a name would); empty when there is none.
std::string rating_of_result(const settings_lines& lines) {
  for (std::size_t j = 0; j < lines.size(); j += 2)
    if (lines[j] == "---") return j + 2 < lines.size() ? lines[j + 2] : std::string();
  return {};
}

}  // namespace

// ---- the production-table road ----

void Tlumexa_inline_analysis::use_production_table(std::unique_ptr<Tquenta_sql_access_form> form) {
  halvar_access_form_ = std::move(form);
}

void Tlumexa_inline_analysis::delete_handled_rows(std::int32_t plate, std::int32_t position) {
  std::string error;
  if (halvar_access_form_->delete_halvar_rows(plate, position, &error)) {
    tables_to_delete_.erase({plate, position});
    return;
  }
  tables_to_delete_.insert({plate, position});
  report_fault("table:delete", "The handled rows of the production table cannot be deleted yet: " + error);
}

void Tlumexa_inline_analysis::process_production_table() {
  if (heads_.empty()) return;
  current_lx_ = 1;
  message_line_2_ = "Product " + product_ + " investigated by " + heads_.front().name + " (production table)";
  // Rows of results already filed go first.
  for (const auto& key : std::set<std::pair<std::int32_t, std::int32_t>>(tables_to_delete_))
    delete_handled_rows(key.first, key.second);
  if (tables_to_delete_.empty()) fault_over("table:delete", "The handled rows of the production table are deleted again.");
  std::string error;
  const long long count = halvar_access_form_->halvar_count(&error);
  if (count < 0) {
    report_fault("table:read", "The production table cannot be read: " + error);
    return;
  }
  fault_over("table:read", "The production table can be read again.");
  no_files_to_be_processed_ = static_cast<int>(count);
  if (count == 0) {
    message_line_ = make_time_string() + "  No rows to be analyzed ...";
    return;
  }
  message_line_ = make_time_string() + "    Rows to be analyzed: " + std::to_string(count);
  if (available_quor_instance() == -1) return;
  const auto records = halvar_access_form_->halvar_records(&error);
  if (!records) {
    report_fault("table:read", "The production table cannot be read: " + error);
    return;
  }
  heads_.front().load_correction_data();
  process_halvar_records(0, *records);
}

void Tlumexa_inline_analysis::process_halvar_records(int h, const std::vector<halvar_record>& records) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  // Groups: runs of consecutive rows with the same plate and position.
  std::size_t begin = 0;
  while (begin < records.size()) {
    std::size_t end = begin + 1;
    while (end < records.size() && records[end].plate == records[begin].plate &&
           records[end].position == records[begin].position)
      ++end;
    std::vector<const halvar_record*> group;
    for (std::size_t i = begin; i < end; ++i) group.push_back(&records[i]);
    const bool complete = std::all_of(head.the_spectra.begin(), head.the_spectra.end(), [&](const a_kalda_spectrum& c) {
      return std::any_of(group.begin(), group.end(), [&](const halvar_record* r) { return r->head == c.name; });
    });
    const std::pair<std::int32_t, std::int32_t> key{records[begin].plate, records[begin].position};
    const bool taken = tables_in_flight_.count(key) || tables_to_delete_.count(key);
    if (complete && !taken) {
      const int ci = available_quor_instance();
      if (ci == -1) return;
      // The date: that of the row after the group (or of the last row).
      const halvar_record& dated = end < records.size() ? records[end] : records.back();
      auto date = std::chrono::system_clock::now();
      const QDateTime t = QDateTime::fromString(QString::fromStdString(dated.meas_date), Qt::ISODate);
      if (t.isValid()) date = std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
      start_table_fit(ci, h, group, date);
    }
    begin = end;
  }
}

bool Tlumexa_inline_analysis::start_table_fit(int ci, int h, const std::vector<const halvar_record*>& group,
                                              std::chrono::system_clock::time_point date_of_measurement) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  const halvar_record& first = *group.front();

  sample_record& r = take_instance_for(ci, h);
  r.from_table = true;
  r.plate = first.plate;
  r.position = first.position;
  r.sample = std::to_string(first.plate);
  r.x = static_cast<std::int32_t>(std::lround(first.position_x));
  r.y = static_cast<std::int32_t>(std::lround(first.position_y));
  r.z = 0;
  r.date_of_measurement = date_of_measurement;
  tables_in_flight_.insert({r.plate, r.position});

  measurement_name m;
  m.valid = true;
  m.sample = r.sample;
  m.x = r.x;
  m.y = r.y;
  m.z = r.z;
  engine_instance& engine = *slot.engine;
  const auto start_values = previous_result_values(h, m);
  double start_deviation = 0.0;
  try {
    restore_configuration_values(ci, !start_value_pairs(start_values, true).empty());
    fit_start start = fit_start_for(h, r, start_values);
    // Every channel reads the rows of the plate position from the table.
    start.import = [plate = r.plate, position = r.position, light_source = first.light_source, x = r.x,
                    y = r.y](engine_instance& e, const fit_start::channel&) {
      e.read_quenta_halvar_spectra(plate, position, light_source, x, y);
    };
    start_deviation = start_sample_fit(engine, start);
  } catch (const std::exception& e) {
    release_instance(ci, "hand-over of plate " + r.sample + " position " + std::to_string(r.position) +
                             " failed: " + e.what(),
                     kind_of(e));
    return false;
  }
  fit_started(slot, start_deviation);
  add_message("Fit started on QUOR instance " + std::to_string(ci) + "\n\rfor sample " + r.sample + "   " +
              std::to_string(r.y));
  return true;
}

Tlumexa_inline_analysis::head_intake& Tlumexa_inline_analysis::intake_of(int h) {
  if (intake_.size() != heads_.size()) intake_.resize(heads_.size());
  auto& in = intake_[static_cast<std::size_t>(h)];
  if (!in.watch) in.watch = std::make_unique<folder_watch>(head_paths_[static_cast<std::size_t>(h)].new_path);
  return in;
}

void Tlumexa_inline_analysis::look_at_head(int h) {
  current_lx_ = h + 1;
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  message_line_2_ = "Product " + product_ + " investigated by " + head.name;
  if (head.default_extension == "scn") {
    const std::string mask = this_instance_ > 0 ? "*.sc" + std::to_string(this_instance_) : "*.scn";
    no_files_to_be_processed_ = no_Files_in_folder(paths.new_path, mask);
    if (no_files_to_be_processed_ == 0) {
      message_line_ = make_time_string() + "  No files to be analyzed ...";
      return;
    }
    message_line_ = make_time_string() + "    Files to be analyzed: " + std::to_string(no_files_to_be_processed_);
    refuse_special_files(h, mask);
    do_analysis(h);
    return;
  }
  // Only the names that changed since the last look are looked at (all of
  // them when that is not known).
  auto& in = intake_of(h);
  std::set<std::string> changed;
  changed.swap(in.again);
  if (in.watch->changes(changed)) {
    std::vector<std::string> listed;
    get_filenames(paths.new_path, "*." + head.default_extension, listed);
    changed.insert(listed.begin(), listed.end());
    for (const auto& [name, file] : in.files) changed.insert(name);
  }
  const auto now = std::chrono::steady_clock::now();
  for (const auto& name : changed) learn(h, name, now);
  for (auto it = in.coming_back.begin(); it != in.coming_back.end();) {
    if (in.samples.count(*it)) {
      ++it;
      continue;
    }
    fault_over("taken:" + paths.new_path + *it);
    it = in.coming_back.erase(it);
  }
  look_at_unclosed(h);
  fail_late_samples(h);
  no_files_to_be_processed_ = static_cast<int>(in.files.size());
  if (in.files.empty()) {
    message_line_ = make_time_string() + "  No files to be analyzed ...";
    return;
  }
  message_line_ = make_time_string() + "    Files to be analyzed: " + std::to_string(no_files_to_be_processed_);
  if (in.ready.empty()) return;
  heads_[static_cast<std::size_t>(h)].load_correction_data();
  hand_over_ready(h);
}

void Tlumexa_inline_analysis::do_analysis(int h) {
  if (options_.traverse)
    process_scan_file_traverse(h);
  else
    process_scan_file_inline(h);
}

void Tlumexa_inline_analysis::learn(int h, const std::string& name, std::chrono::steady_clock::time_point now) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  auto& in = intake_of(h);
  const std::string path = paths.new_path + name;
  const file_entry e = lstat_entry(path);
  const auto known = in.files.find(name);
  const bool listed = e.present && ::fnmatch(("*." + head.default_extension).c_str(), name.c_str(), FNM_CASEFOLD) == 0 &&
                      !S_ISDIR(e.mode) && !(S_ISLNK(e.mode) && S_ISDIR(stat_entry(path).mode));
  if (!listed || !e.regular) {
    if (known != in.files.end()) forget(in, name);
    // Links, FIFOs and devices go to "failed" as they are.
    if (listed) file_failed(h, name, "it is " + kind_of_entry(e.mode));
    if (listed && entry_exists(path)) in.again.insert(name);
    return;
  }
  if (known != in.files.end()) {
    waiting_file& w = known->second;
    if (same_file_entry(w.entry, e)) return;
    // Changed: seen anew, closed only after a second look.
    w.entry = e;
    w.since = now;
    w.closed = false;
    in.unclosed.insert(name);
    update_sample(in, w.sample);
    return;
  }
  // Names that can never make a sample go at once.
  std::string refusal;
  const measurement_name m = get_name_and_position(name);
  const auto channel = std::find_if(head.the_spectra.begin(), head.the_spectra.end(),
                                    [&](const a_kalda_spectrum& c) { return c.name == m.spectrum; });
  if (has_control_characters(name))
    refusal = "its name holds control characters";
  else if (!m.valid)
    refusal = "its name holds no \"___\" between sample and spectrum name";
  else if (!m.unreadable_position.empty())
    refusal = "its position \"" + m.unreadable_position + "\" is no whole number";
  else if (channel == head.the_spectra.end())
    refusal = "the head " + head.name + " has no spectrum channel \"" + m.spectrum + "\"";
  if (!refusal.empty()) {
    file_failed(h, name, refusal);
    if (entry_exists(path)) in.again.insert(name);
    return;
  }
  // Files are taken by their own names, so a position written with leading
  // zeros or an extension in other letter case still makes its sample.
  const std::string sample = sample_name_including_position_info(m.sample, m.x, m.y, m.z);
  const auto k = static_cast<std::size_t>(channel - head.the_spectra.begin());
  in.files[name] = waiting_file{e, now, false, sample, k, options_.now()};
  in.unclosed.insert(name);
  auto [s, inserted] = in.samples.try_emplace(sample);
  if (inserted) s->second = waiting_sample{m, std::vector<std::set<std::string>>(head.the_spectra.size()), {}};
  s->second.channels[k].insert(name);
  update_sample(in, sample);
}

void Tlumexa_inline_analysis::forget(head_intake& in, const std::string& name) {
  const auto it = in.files.find(name);
  if (it == in.files.end()) return;
  const std::string sample = it->second.sample;
  const std::size_t k = it->second.channel;
  in.files.erase(it);
  in.unclosed.erase(name);
  const auto s = in.samples.find(sample);
  if (s != in.samples.end() && k < s->second.channels.size()) s->second.channels[k].erase(name);
  update_sample(in, sample);
}

void Tlumexa_inline_analysis::update_sample(head_intake& in, const std::string& sample) {
  const auto it = in.samples.find(sample);
  if (it == in.samples.end()) return;
  waiting_sample& s = it->second;
  const auto& channels = s.channels;
  const bool any = std::any_of(channels.begin(), channels.end(), [](const auto& c) { return !c.empty(); });
  const bool complete = !channels.empty() && std::none_of(channels.begin(), channels.end(),
                                                          [](const auto& c) { return c.empty(); });
  // A second file of the same channel waits for its turn.
  bool ready = complete;
  std::string first;
  for (const auto& c : channels) {
    if (c.empty()) continue;
    ready = ready && in.files.at(*c.begin()).closed;
    if (first.empty() || *c.begin() < first) first = *c.begin();
  }
  const std::string ready_as = ready ? first : std::string();
  if (ready_as != s.ready_as) {
    if (!s.ready_as.empty()) in.ready.erase({s.ready_as, sample});
    if (!ready_as.empty()) in.ready.insert({ready_as, sample});
    s.ready_as = ready_as;
  }
  if (complete || !any)
    in.incomplete.erase(sample);
  else
    in.incomplete.insert(sample);
  if (!any) in.samples.erase(it);
}

template <class State>
void Tlumexa_inline_analysis::close_settled(const std::vector<std::string>& paths, const std::vector<State*>& files,
                                            std::chrono::steady_clock::time_point now) {
  const auto interval = std::chrono::milliseconds(std::max(options_.closed_file_interval_ms, 0));
  std::vector<std::string> candidates;
  std::vector<file_entry> entries;
  std::vector<State*> states;
  for (std::size_t i = 0; i < files.size(); ++i) {
    State& w = *files[i];
    if (w.closed) continue;
    if (now - w.since >= interval) {
      candidates.push_back(paths[i]);
      entries.push_back(w.entry);
      states.push_back(&w);
    } else if (!second_look_ || w.since + interval < *second_look_) {
      second_look_ = w.since + interval;
    }
  }
  if (candidates.empty()) return;
  const auto free = files_are_closed_as_seen(candidates, entries, 0);
  for (std::size_t k = 0; k < states.size(); ++k)
    if (free[k]) states[k]->closed = true;  // else a writer holds it: looked at again next time
}

void Tlumexa_inline_analysis::look_at_unclosed(int h) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  auto& in = intake_of(h);
  const auto now = std::chrono::steady_clock::now();
  // Each file not yet seen closed is looked at again: one that changed is
  // seen anew; those unchanged for the interval get one scan for writers.
  std::vector<std::string> names, files;
  std::vector<waiting_file*> states;
  for (const auto& name : std::vector<std::string>(in.unclosed.begin(), in.unclosed.end())) {
    const auto it = in.files.find(name);
    if (it == in.files.end()) continue;
    waiting_file& w = it->second;
    const file_entry e = lstat_entry(paths.new_path + name);
    if (!same_file_entry(w.entry, e)) {
      if (!e.regular) {
        learn(h, name);
        continue;
      }
      w.entry = e;
      w.since = now;
    }
    names.push_back(name);
    files.push_back(paths.new_path + name);
    states.push_back(&w);
  }
  close_settled(files, states, now);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!states[i]->closed) continue;
    in.unclosed.erase(names[i]);
    update_sample(in, states[i]->sample);
  }
}

void Tlumexa_inline_analysis::fail_late_samples(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  auto& in = intake_of(h);
  // Files of a sample that stays incomplete go after the head's time limit.
  const float head_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
  const double limit = head_limit > 0.0f ? head_limit : options_.fit_time_margin_seconds;
  const auto now = options_.now();
  std::vector<std::pair<std::vector<std::string>, std::string>> late;  // files, missing channels
  for (const auto& sample : in.incomplete) {
    const waiting_sample& s = in.samples.at(sample);
    std::vector<std::string> files;
    std::string missing;
    bool over = false;
    for (std::size_t k = 0; k < s.channels.size(); ++k) {
      if (s.channels[k].empty()) {
        missing += (missing.empty() ? "" : ", ") + head.the_spectra[k].name;
        continue;
      }
      const std::string& f = *s.channels[k].begin();
      files.push_back(f);
      over = over || std::chrono::duration<double>(now - in.files.at(f).first_seen).count() > limit;
    }
    if (over) late.emplace_back(std::move(files), std::move(missing));
  }
  for (const auto& [files, missing] : late)
    for (const auto& f : files) {
      forget(in, f);
      file_failed(h, f,
                  "the file of channel " + missing + " did not arrive within the head's time limit of " +
                      result_number_text(limit) + " s");
      if (entry_exists(head_paths_[static_cast<std::size_t>(h)].new_path + f)) in.again.insert(f);
    }
}

std::string Tlumexa_inline_analysis::move_to_failed(const std::string& source, const std::string& failed_path,
                                                    std::string* error) {
  create_folder(failed_path);
  const std::string name = fs::path(source).filename().string();
  // An earlier file of that name stays: this one gets the first free number.
  for (int n = 1; n <= 1000; ++n) {
    const std::string target_name = n == 1 ? name : numbered_name(name, n);
    switch (move_file_without_replacing(source, failed_path + target_name, error)) {
      case move_outcome::moved:
        return target_name;
      case move_outcome::target_exists:
        continue;
      case move_outcome::failed:
        return {};
    }
  }
  if (error) *error = "no free name in " + failed_path;
  return {};
}

void Tlumexa_inline_analysis::file_failed(int h, const std::string& name, const std::string& reason) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string source = paths.new_path + name;
  const file_entry entry = lstat_entry(source);
  if (!entry.present) return;  // taken away meanwhile
  if (!entry.regular) {
    // A link or special file cannot be copied to another file system as
    // what it is: there it stays where it is, never taken.
    struct stat folder{};
    create_folder(paths.failed_path);
    if (::stat(paths.failed_path.c_str(), &folder) == 0 && folder.st_dev != entry.dev) {
      report_fault("refused:" + source, "File " + source + " cannot be analysed: " + reason +
                                            "; it is not taken and stays where it is (" + paths.failed_path +
                                            " lies on another file system)");
      return;
    }
  }
  std::string error;
  const std::string filed = move_to_failed(source, paths.failed_path, &error);
  if (filed.empty()) {
    report_fault("failed:" + paths.failed_path, source + " cannot be analysed (" + reason +
                                                    ") and could not be moved to " + paths.failed_path +
                                                    (error.empty() ? std::string() : ": " + error) +
                                                    " (tried again on the next ticks)");
    return;
  }
  fault_over("failed:" + paths.failed_path, "Files are moved to " + paths.failed_path + " again.");
  const std::string text = "File " + source + " cannot be analysed: " + reason + "; it was moved to " +
                           paths.failed_path + (filed == name ? std::string() : " as " + filed);
  message_board_message(text);
  add_message(text);
}

void Tlumexa_inline_analysis::refuse_special_files(int h, const std::string& mask) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  std::vector<std::string> list;
  get_filenames(paths.new_path, mask, list);
  for (const auto& name : list) {
    const file_entry e = lstat_entry(paths.new_path + name);
    if (e.present && !e.regular) file_failed(h, name, "it is " + kind_of_entry(e.mode));
  }
}

void Tlumexa_inline_analysis::return_to_new(const std::string& in_progress_path, const std::string& new_path,
                                            const std::string& failed_path, const std::string& name) {
  const std::string held = in_progress_path + name, original = new_path + name;
  if (!entry_exists(held)) return;
  std::string error;
  switch (move_file_without_replacing(held, original, &error)) {
    case move_outcome::moved:
      message_board_message(held + " returned to " + new_path);
      return;
    case move_outcome::target_exists: {
      // The head has written a newer measurement of that name meanwhile:
      // this one is not lost, it goes to "failed".
      const std::string filed = move_to_failed(held, failed_path, &error);
      const std::string text =
          filed.empty() ? held + " could not go back to " + new_path + ", where a newer file of its name waits, nor to " +
                              failed_path + ": " + error
                        : "File " + held + " was superseded by a newer measurement of its name in " + new_path +
                              "; it was moved to " + failed_path + (filed == name ? std::string() : " as " + filed);
      message_board_message(text);
      add_message(text);
      return;
    }
    case move_outcome::failed:
      message_board_message(held + " could not be returned to " + new_path + ": " + error);
      return;
  }
}

bool Tlumexa_inline_analysis::take_sample(int h, const std::string& sample, const std::vector<std::string>& files,
                                          const std::map<std::string, file_entry>& seen) {
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  std::vector<std::string> taken;
  bool ok = true, changed = false;
  for (const auto& name : files) {
    const std::string source = paths.new_path + name, target = paths.in_progress_path + name;
    const auto it = seen.find(source);
    std::string error;
    const take_outcome outcome = it == seen.end() ? take_outcome::waits : take_file(source, target, it->second, &error);
    if (outcome == take_outcome::taken) {
      taken.push_back(name);
      if (options_.intake_step) options_.intake_step("taken " + name);
      continue;
    }
    ok = false;
    // A file of that name in "in progress" belongs to a delivery of this
    // sample position that is still being analysed: this one waits.
    if (outcome == take_outcome::failed)
      report_fault("copy:" + paths.in_progress_path, "Copy action failed  from " + source + " to " + target + " (" +
                                                         error + ")");
    break;
  }
  // Each file taken must be the file that was seen closed: one the head
  // wrote again meanwhile would mix two measurements in one sample.
  if (ok)
    for (const auto& name : taken) {
      const auto it = seen.find(paths.new_path + name);
      if (it == seen.end() || !same_file_or_copy(it->second, lstat_entry(paths.in_progress_path + name))) {
        ok = false;
        changed = true;
      }
    }
  // A sample that comes back at every round is a lasting fault: told once,
  // over when it is taken or gone from "new".
  auto& in = intake_of(h);
  const std::string coming_back = "taken:" + paths.new_path + sample;
  if (ok) {
    fault_over("copy:" + paths.in_progress_path, "Measurement files are taken into " + paths.in_progress_path + " again.");
    if (in.coming_back.erase(sample))
      fault_over(coming_back, "The files of sample " + sample + " are taken from " + paths.new_path + " again.");
    return true;
  }
  for (const auto& name : taken) return_to_new(paths.in_progress_path, paths.new_path, paths.failed_path, name);
  if (changed) {
    in.coming_back.insert(sample);
    report_fault(coming_back, "The files of sample " + sample + " changed while they were taken from " +
                                  paths.new_path + ": the sample waits there for the next round.");
  }
  return false;
}

std::vector<bool> Tlumexa_inline_analysis::look_at(const std::string& folder, const std::string& mask,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<file_entry>& entries) {
  const auto now = std::chrono::steady_clock::now();
  auto& before = watched_[folder + mask];
  std::map<std::string, watched_file> watched;
  // Files unchanged for the interval: one scan for writers among them all.
  std::vector<std::string> files;
  std::vector<watched_file*> states;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto earlier = before.find(names[i]);
    watched_file& w = watched[names[i]];
    if (earlier != before.end() && same_file_entry(earlier->second.entry, entries[i]))
      w = earlier->second;
    else
      w = watched_file{entries[i], now, false};
    files.push_back(folder + names[i]);
    states.push_back(&w);
  }
  close_settled(files, states, now);
  std::vector<bool> closed(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) closed[i] = states[i]->closed;
  before = std::move(watched);
  return closed;
}

void Tlumexa_inline_analysis::hand_over_ready(int h) {
  if (static_cast<std::size_t>(h) >= intake_.size()) return;
  auto& in = intake_[static_cast<std::size_t>(h)];
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  // Each ready sample once, in name order; those that wait stay ready.
  std::optional<std::pair<std::string, std::string>> last;
  for (;;) {
    const int ci = available_quor_instance();
    if (ci == -1) return;
    const auto next = last ? in.ready.upper_bound(*last) : in.ready.begin();
    if (next == in.ready.end()) return;
    last = *next;
    const waiting_sample& s = in.samples.at(next->second);
    const measurement_name m = s.m;
    std::vector<std::string> files;
    for (const auto& c : s.channels) files.push_back(*c.begin());
    // The earlier delivery of this sample position is still being analysed
    // or filed: this one waits until its names are free in "in progress".
    if (std::any_of(files.begin(), files.end(),
                    [&](const std::string& f) { return entry_exists(paths.in_progress_path + f); }))
      continue;
    // A file that is no longer as it was seen closed is seen anew.
    std::map<std::string, file_entry> seen;
    std::vector<std::string> changed;
    for (const auto& f : files) {
      const std::string path = paths.new_path + f;
      const file_entry& entry = in.files.at(f).entry;
      if (!same_file_entry(entry, lstat_entry(path))) changed.push_back(f);
      seen.emplace(path, entry);
    }
    if (!changed.empty()) {
      for (const auto& f : changed) learn(h, f);
      continue;
    }
    // A file beyond the measurement limit could never be read by an engine:
    // it goes to "failed" at once, told once, and the other files of its
    // sample wait for it as for a missing one.
    bool refused = false;
    for (const auto& core : files) {
      const std::string refusal = file_size_refusal(paths.new_path + core, measurement_file_limit);
      if (refusal.empty()) continue;
      forget(in, core);
      file_failed(h, core, refusal);
      if (entry_exists(paths.new_path + core)) in.again.insert(core);
      refused = true;
    }
    if (refused) continue;

    std::string text = "Sample: " + m.sample + "\n\rNumber of spectra: " + std::to_string(head.the_spectra.size());
    for (const auto& core : files) text += "\n\r" + paths.new_path + core;
    message_line_2_ = text;
    if (options_.intake_step) options_.intake_step("seen");
    // The files are moved, never copied and deleted by name: a file the
    // head writes again meanwhile is a new file that stays in "new".
    if (take_sample(h, sample_name_including_position_info(m.sample, m.x, m.y, m.z), files, seen)) {
      for (const auto& f : files) forget(in, f);
      start_fit(ci, h, m, files);
    } else {
      // What went back to "new", or stayed there, is looked at anew.
      for (const auto& f : files) learn(h, f);
    }
  }
}

Tlumexa_inline_analysis::sample_record& Tlumexa_inline_analysis::take_instance_for(int ci, int h) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];

  slot.busy = true;
  slot.prep_finished = false;
  slot.stop_requested = false;
  sample_record& r = slot.record;
  r = sample_record{};
  r.product = product_;
  r.head_name = head.name;
  r.new_path = paths.new_path;
  r.in_progress_path = paths.in_progress_path;
  r.analyzed_path = paths.analyzed_path;
  r.results_path = results_path_;
  r.failed_path = paths.failed_path;
  r.time_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
  return r;
}

Tlumexa_inline_analysis::fit_start Tlumexa_inline_analysis::fit_start_for(int h, sample_record& r,
                                                                          const std::vector<std::string>& start_values) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  fit_start start;
  for (std::size_t k = 0; k < head.the_spectra.size(); ++k) {
    const auto& channel = head.the_spectra[k];
    const std::string file = k < r.file_names.size() ? r.in_progress_path + r.file_names[k] : std::string();
    if (k == 0 && !r.file_names.empty()) {
      std::error_code ec;
      const auto t = fs::last_write_time(file, ec);
      r.date_of_measurement = ec ? std::chrono::system_clock::now()
                                 : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                       std::chrono::file_clock::to_sys(t));
    }
    start.channels.push_back({channel.name, file, channel.no_points_correction_data > 2, channel.min_correction,
                              channel.max_correction, channel.no_points_correction_data, channel.correction_data,
                              channel.option});
  }
  const std::string fps = product_folder(kalda_path_, product_) + head.name + "/fit_parameters.fps";
  if (is_file(fps)) start.fps = fps;
  start.start_values = start_value_pairs(start_values);
  start.description =
      r.sample + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.z);
  start.time_limit = r.time_limit;
  return start;
}

double Tlumexa_inline_analysis::start_sample_fit(engine_instance& engine, const fit_start& start) {
  // Three turns to the engine: the measurements and the fit parameter set;
  // once they were taken, the start values and the rest up to the start
  // deviation; once that was answered, the start. A sample whose data are
  // refused changes nothing of the engine's fit values.
  engine.together([&] {
    for (const auto& c : start.channels) {
      if (c.correction) engine.set_correction_by_name(c.name, c.minimum, c.maximum, c.points, c.values);
      start.import(engine, c);
    }
    if (!start.fps.empty()) engine.fit_parameter_set(start.fps);
  });
  double deviation = 0.0;
  engine.together([&] {
    for (const auto& [parameter, value] : start.start_values) engine.send_fit_parameter_by_name(parameter, value);
    engine.sample_description(start.description);
    engine.fit_time_threshold_seconds(start.time_limit);
    engine.update_data();
    deviation = engine.fit_deviation();
  });
  engine.start();
  return deviation;
}

void Tlumexa_inline_analysis::fit_started(instance_slot& slot, double start_deviation) {
  slot.start_deviation = static_cast<float>(start_deviation);
  slot.holds_fit_values = true;
  slot.started = options_.now();
  slot.fit_began = std::chrono::steady_clock::now();
  slot.prep_finished = true;
  slot.failures = 0;
}

bool Tlumexa_inline_analysis::start_fit(int ci, int h, const measurement_name& m,
                                        const std::vector<std::string>& files) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];

  sample_record& r = take_instance_for(ci, h);
  r.sample = m.sample;
  r.x = m.x;
  r.y = m.y;
  r.z = m.z;
  r.file_names = files;

  engine_instance& engine = *slot.engine;
  const auto start_values = previous_result_values(h, m);
  if (engine.runs_detached()) {
    hand_over_detached(ci, h, m, start_values);
    return true;
  }
  double start_deviation = 0.0;
  try {
    restore_configuration_values(ci, !start_value_pairs(start_values, true).empty());
    start_deviation = start_sample_fit(engine, fit_start_for(h, r, start_values));
  } catch (const std::exception& e) {
    release_instance(ci,
                     "hand-over of sample " + sample_name_including_position_info(m.sample, m.x, m.y, m.z) +
                         " failed: " + e.what(),
                     kind_of(e));
    return false;
  }
  fit_started(slot, start_deviation);
  hand_over_failures_.erase(paths.new_path + sample_name_including_position_info(m.sample, m.x, m.y, m.z));
  return true;
}

const Tlumexa_inline_analysis::filing* Tlumexa_inline_analysis::result_on_its_way(const std::string& folder,
                                                                                const std::string& name) {
  // The newest result of that name still being filed into the folder; for
  // "last.txt" the newest of all, when it is newer than what "last.txt" holds.
  const filing* newest = nullptr;
  for (const auto& f : filings_) {
    if (f.analyzed_path != folder || (name == "last.txt" ? !f.write_last : f.results_fn != name)) continue;
    if (!newest || f.sequence > newest->sequence) newest = &f;
  }
  if (newest && name == "last.txt") {
    std::lock_guard<std::mutex> last_txt_lock(last_txt_mutex_);
    const auto written = last_txt_sequence_.find(folder);
    if (written != last_txt_sequence_.end() && written->second >= newest->sequence) return nullptr;
  }
  return newest;
}

std::vector<std::string> Tlumexa_inline_analysis::previous_result_values(int h, const measurement_name& m) {
  const std::string folder = head_paths_[static_cast<std::size_t>(h)].previous_path;
  settings_lines lines;
  for (const std::string& name : {sample_name_including_position_info(m.sample, m.x, m.y, m.z) + ".txt",
                                  m.sample + ".txt", std::string("last.txt")}) {
    // A result read but still being filed (beside the station's thread) is
    // what the folder is about to hold: the next sample starts from it.
    if (const filing* coming = result_on_its_way(folder, name)) {
      lines = settings_lines_from_bytes(result_file_bytes(coming->result_lines));
    } else {
      if (!is_file(folder + name)) continue;
      read_settings_file(folder + name, lines);
    }
    // A rejected fit's values are no start for another one.
    if (rating_of_result(lines).starts_with("Rejected")) {
      lines.clear();
      continue;
    }
    break;
  }
  return lines;
}

int Tlumexa_inline_analysis::give_start_values(engine_instance& engine, const std::vector<std::string>& lines) {
  int taken = 0;
  for (const auto& [name, value] : start_value_pairs(lines))
    if (engine.set_fit_parameter_by_name(name, value)) ++taken;
  return taken;
}

void Tlumexa_inline_analysis::import_previous_results(engine_instance& engine, int h, const measurement_name& m) {
  give_start_values(engine, previous_result_values(h, m));
}

void Tlumexa_inline_analysis::restore_configuration_values(int ci, bool start_values_given) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  if (start_values_given || !slot.holds_fit_values) return;
  // The engine still holds where its last fit ended (perhaps a rejected
  // one): without an earlier result the fit starts from the
  // configuration's own values, as on a fresh engine.
  std::string reason;
  if (!load_configuration_into(ci, reason)) {
    // The file has changed since and no longer loads: the samples wait for it.
    configuration_result(reason);
    throw engine_error("the engine configuration " + configuration_ + " cannot be loaded: " + reason);
  }
}
