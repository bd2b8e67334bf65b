/*
 * Runs the station from its start through polling and heartbeat ticks to its close, and keeps the
 * messages and faults told on the way. A tick re-creates missing engines, advances owed filings,
 * then either switches to a new product or collects finished fits and looks for samples. While
 * busy_ is set a tick returns at once and the answers of engine jobs wait. Failures enter faults_
 * by name, which gives one message per fault, feeds the status line and lets heartbeat_tick
 * withhold the heartbeat file. start() comes before the first tick; after close() ticks do
 * nothing.
 */
#include "inline_frontend/station.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "inline_frontend/station_support.h"

namespace fs = std::filesystem;
using namespace station_support;

// ---------------------------------------------------------------------------
// Station
// ---------------------------------------------------------------------------

Tlumexa_inline_analysis::Tlumexa_inline_analysis(station_options options, engine_factory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

// Destruction does not run close(): the owner calls it first, or the files of running samples are
// not returned to "new" here.
Tlumexa_inline_analysis::~Tlumexa_inline_analysis() = default;

void Tlumexa_inline_analysis::changed() {
  if (on_change) on_change();
}

// A limit of 0 counts as 1, so the newest line is kept. messages_added_ goes on growing when the
// list is full, which shows a reader that lines came although the size stayed the same.
void Tlumexa_inline_analysis::add_message(const std::string& line) {
  messages_.push_back(line);
  ++messages_added_;
  while (messages_.size() > std::max<std::size_t>(options_.message_lines_kept, 1)) messages_.pop_front();
}

// For "/opt/line/station.exe" this gives "/opt/line/station_messages.txt".
std::string Tlumexa_inline_analysis::message_log_file() const {
  return without_extension(options_.executable_path) + "_messages.txt";
}

// The range test stands before the indexing, so -1 from available_quor_instance() gives false.
bool Tlumexa_inline_analysis::instance_busy(int i) const {
  return i >= 0 && i < number_of_instances() && instances_[static_cast<std::size_t>(i)].busy;
}

bool Tlumexa_inline_analysis::instance_present(int i) const {
  return i >= 0 && i < number_of_instances() && instances_[static_cast<std::size_t>(i)].engine != nullptr;
}

int Tlumexa_inline_analysis::instance_generation(int i) const {
  return i >= 0 && i < number_of_instances() ? instances_[static_cast<std::size_t>(i)].generation : 0;
}

bool Tlumexa_inline_analysis::start() {
  bool ok = false;
  while_busy([&] { ok = start_here(); });
  return ok;
}

bool Tlumexa_inline_analysis::start_here() {
  caption_ = "Lumexa";
  kalda_path_ = get_kalda_path(options_.executable_path);
  if (const std::string problem = installation_problem(kalda_path_); !problem.empty()) {
    // Nothing is started and nothing is written: no engines, no heartbeat, no log.
    installation_missing_ = true;
    message_board_message(problem);
    show(problem, message_kind::error);
    changed();
    return false;
  }
  settings_ = read_kalda_settings(kalda_path_);
  // A form set before the start is kept; the settings do not replace it.
  if (settings_.use_production_table && !halvar_access_form_) {
    // The connection string may hold a password: it lives in the secret store only.
    auto form = std::make_unique<Tquenta_sql_access_form>();
    form->form_create(secret_store());
    // Without a connection string the form is dropped here, so use_halvar_database() stays false
    // and the ticks take the folder road.
    if (form->connection_string_editor.empty())
      show("The production table is switched on in kalda.ini, but no connection string of the process database "
           "is stored: the station watches the measurement folders.",
           message_kind::warning);
    else
      use_production_table(std::move(form));
  }
  // A false result only warns: the product is still loaded for the instances that were created.
  const bool ok = start_ole_servers();
  if (!ok)
    show("An OLE server of type " + settings_.kalda_ole_server + " could not be created properly. Close the program!",
         message_kind::error);
  // kalda_path_ ends in "/". With "/data/" and a program "/opt/line/station.exe" the file is
  // "/data/live_signals/station.alv".
  live_signal_file_ = kalda_path_ + "live_signals/" + fs::path(options_.executable_path).stem().string() + ".alv";
  this_instance_ = get_program_instance(options_.executable_path);
  product_.clear();
  if (new_product()) load_new_product();
  first_action_ = true;
  changed();
  return ok;
}

// ---- polling ----

void Tlumexa_inline_analysis::tick() {
  // Not inside a job's answer (whose waits keep the events flowing).
  if (closed_ || installation_missing_ || busy_) return;
  // The first tick after the start only tells the window to redraw; engines, filings and folders
  // are first handled on the second.
  if (first_action_) {
    first_action_ = false;
    changed();
    return;
  }
  // Set together with last_progress_, because heartbeat_tick reads both: a heartbeat event that
  // arrives while this tick waits measures how long it has gone without progress.
  in_tick_ = true;
  last_progress_ = options_.now();
  // A failure of the tick's work is told, and so is one of an answer that waited for it.
  try {
    // The inner catch lets while_busy end normally after failed work; the outer one takes what
    // while_busy itself throws. Either way the lines below still clear in_tick_ and refresh the
    // status.
    while_busy([&] {
      try {
        for (int i = 0; i < number_of_instances(); ++i)
          if (!instances_[static_cast<std::size_t>(i)].engine) restart_instance(i);
        retry_configuration();
        // Results still owed are filed first: those the lanes have ended are taken back.
        collect_filings();
        advance_filings();
        // A product change first waits for the filing lanes, then replaces the heads while
        // offline. The new heads' folders are not looked at in this branch; that begins with the
        // next tick.
        if (new_product()) {
          finish_filing_jobs();
          go_offline();
          load_new_product();
          go_online();
        } else {
          // Finished fits are collected on every tick, also when no new file waits.
          check_for_finished_fits();
          process_new_files();
        }
        // A tick without failure ends the polling faults told before.
        bool polling_failed = false;
        // The map is sorted, so the keys starting with "poll:" lie together from lower_bound on.
        // Two different failures, say "poll:a" and "poll:b", are both erased here but give one
        // message.
        for (auto it = faults_.lower_bound("poll:"); it != faults_.end() && it->first.starts_with("poll:");) {
          it = faults_.erase(it);
          polling_failed = true;
        }
        if (polling_failed) {
          message_board_message("Polling works again.");
          add_message("Polling works again.");
        }
      } catch (const std::exception& e) {
        // The key holds the error text: the same failure on every tick is told once, a different
        // one gets its own message.
        report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
      }
    });
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  in_tick_ = false;
  show_lasting_fault();
  changed();
}

void Tlumexa_inline_analysis::show_lasting_fault() {
  const std::string lasting = fault_not_cleared();
  lasting_fault_ = lasting.empty() ? std::string()
                                   : "Not cleared for more than " +
                                         result_number_text(options_.heartbeat_progress_limit_seconds) + " s: " + lasting;
}

void Tlumexa_inline_analysis::process_new_files() {
  if (use_halvar_database()) {
    process_production_table();
    return;
  }
  // Cleared before the looks, so that only a file still waiting after this round asks for an early
  // tick.
  second_look_.reset();
  for (int h = 0; h < static_cast<int>(heads_.size()); ++h) look_at_head(h);
}

void Tlumexa_inline_analysis::hand_over_waiting_samples() {
  if (use_halvar_database()) {
    process_production_table();
    return;
  }
  for (int h = 0; h < static_cast<int>(heads_.size()); ++h) {
    // A scan file's fits run one after the other where it is looked at.
    if (heads_[static_cast<std::size_t>(h)].default_extension == "scn")
      look_at_head(h);
    else
      hand_over_ready(h);
  }
}

int Tlumexa_inline_analysis::second_look_ms() const {
  if (!second_look_) return -1;
  // Rounded up, so that the early tick does not come before the file is due: 12.3 ms left gives
  // 13, and a look 5 ms overdue gives 0. It reads the steady clock directly, not options_.now, as
  // the files' times do.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*second_look_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Tlumexa_inline_analysis::report_fault(const std::string& fault, const std::string& text) {
  const auto it = faults_.find(fault);
  // The first text and time stay. Renewing the time would keep fault_not_cleared() from ever
  // reaching its limit for a fault that repeats.
  if (it != faults_.end()) return;  // told already
  faults_.emplace(fault, told_fault{text, options_.now()});
  message_board_message(text);
  add_message(text);
}

// Does nothing for a fault that was not told, so callers can report every success. An empty text
// clears the fault silently.
void Tlumexa_inline_analysis::fault_over(const std::string& fault, const std::string& text) {
  const auto it = faults_.find(fault);
  if (it == faults_.end()) return;
  faults_.erase(it);
  // Told where the fault was told.
  if (text.empty()) return;
  message_board_message(text);
  add_message(text);
}

std::string Tlumexa_inline_analysis::fault_not_cleared() const {
  const told_fault* longest = nullptr;
  for (const auto& [fault, told] : faults_) {
    // Only faults of the filing road count. Were "heartbeat" among them, that fault would in time
    // withhold the heartbeat by itself and never clear; a "log" fault must not stop it either.
    const bool filing_road = fault.starts_with("record:") || fault.starts_with("write:") ||
                             fault.starts_with("copy:") || fault.starts_with("move:") || fault.starts_with("failed:") ||
                             fault.starts_with("taken:");
    if (filing_road && (!longest || told.since < longest->since)) longest = &told;
  }
  // The age must exceed the limit: with 30 s, a fault exactly 30 s old is not yet returned. Of two
  // faults 45 s and 40 s old, the text of the first is given.
  if (!longest || std::chrono::duration<double>(options_.now() - longest->since).count() <=
                      options_.heartbeat_progress_limit_seconds)
    return {};
  return longest->text;
}

void Tlumexa_inline_analysis::return_sample_files(const sample_record& record, bool count_as_failure) {
  if (record.from_table) {
    // The rows stay in the table and are handed over again.
    tables_in_flight_.erase({record.plate, record.position});
    return;
  }
  for (const auto& name : record.file_names)
    return_to_new(record.in_progress_path, record.new_path, record.failed_path, name);
  if (!count_as_failure) return;
  // The "new" folder is part of the key, so samples of the same name at different heads are
  // counted apart.
  const std::string key = record.new_path + sample_name_including_position_info(record.sample, record.x, record.y,
                                                                                record.z);
  // With 3 attempts, the first two failures leave the files in "new" for another try; the third
  // moves them to "failed". The count is then erased, so a later delivery of that sample starts
  // from zero.
  if (++hand_over_failures_[key] < options_.hand_over_attempts) return;
  hand_over_failures_.erase(key);
  for (const auto& name : record.file_names)
    if (entry_exists(record.new_path + name)) {
      std::string error;
      if (move_to_failed(record.new_path + name, record.failed_path, &error).empty())
        message_board_message(record.new_path + name + " could not be moved to " + record.failed_path + ": " + error);
    }
  const std::string text = "Sample " + sample_name_including_position_info(record.sample, record.x, record.y, record.z) +
                           " could not be analysed; its files were moved to " + record.failed_path;
  message_board_message(text);
  add_message(text);
}

// ---- heartbeat and close ----

void Tlumexa_inline_analysis::heartbeat_tick() {
  if (installation_missing_) return;
  // The heartbeat tells a supervisor that the station works: not while a
  // tick hangs (a call that does not return), nor while online with no
  // engine instance to analyse with.
  std::string stuck;
  // The first reason that fits is the one told. All reasons share the fault name "heartbeat", so a
  // change from one to another gives no second message until the station has made progress again.
  if (in_tick_ && std::chrono::duration<double>(options_.now() - last_progress_).count() >
                      options_.heartbeat_progress_limit_seconds)
    stuck = "a polling tick has waited for more than " +
            result_number_text(options_.heartbeat_progress_limit_seconds) + " s";
  else if (online_ && !instances_.empty() &&
           std::none_of(instances_.begin(), instances_.end(), [](const instance_slot& i) { return i.engine != nullptr; }))
    stuck = "no engine instance is running";
  else if (online_ && configuration_trouble_)
    stuck = "the engine configuration " + configuration_trouble_->file +
            " cannot be loaded: " + configuration_trouble_->reason;
  else if (const std::string lasting = fault_not_cleared(); !lasting.empty())
    stuck = "a fault has not cleared for more than " + result_number_text(options_.heartbeat_progress_limit_seconds) +
            " s: " + lasting;
  show_lasting_fault();
  if (!stuck.empty()) {
    report_fault("heartbeat", "The station makes no progress (" + stuck + "): the heartbeat file is not renewed.");
  } else {
    fault_over("heartbeat", "The station makes progress again: the heartbeat file is renewed.");
  }
  // The file is only created when absent, never rewritten. A supervisor must remove it to see
  // whether it comes back.
  if (stuck.empty() && !live_signal_file_.empty() && !SafeFileExists(live_signal_file_)) {
    create_folder(kalda_path_ + "live_signals");
    write_file_without_replacing(live_signal_file_, std::string(), false);
  }
  write_message_log();
  changed();
}

void Tlumexa_inline_analysis::write_message_log() {
  // The lines are taken before the write, so a message about this write's own outcome reaches the
  // file with the next one.
  const auto lines = message_board().lines();
  std::string error;
  if (!save_file_atomically(message_log_file(), std::string_view(settings_bytes_from_lines(lines)), &error)) {
    // A log that cannot be written must not stop the heartbeat; say it once.
    report_fault("log", "The message log could not be written: " + error);
  } else {
    fault_over("log", "The message log is written again.");
  }
}

void Tlumexa_inline_analysis::close() {
  if (closed_) return;
  online_ = false;
  closing_ = true;
  busy_ = true;  // answers of jobs that come meanwhile are dropped
  // A failed filing is told and the close goes on; otherwise the fits would not be stopped nor
  // their files returned.
  try {
    finish_filing_jobs();  // the rest is filed here
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  // The engines are asked directly, since the answers of their own threads no longer count. This
  // comes before advance_filings(), which then files what was collected here.
  check_for_finished_fits(true);
  advance_filings();  // what stays owed is finished by the next start
  wait_for_fits_to_end();
  closed_ = true;
  waiting_answers_.clear();
  // Fits stopped here are not collected: their samples go back to "new".
  for (auto& slot : instances_) {
    // Stopping is not the sample's fault, so it does not count towards its hand-over attempts.
    if (slot.busy) return_sample_files(slot.record, false);
    slot.busy = false;
    slot.prep_finished = true;
  }
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine) continue;
    // Caught for each instance, so that one failing engine does not keep the others from being
    // told to shut down.
    try {
      slot.engine->prepare_shutdown();
    } catch (const std::exception& e) {
      // This number counts from 0, unlike the 1-based numbers show_instance() takes.
      message_board_message("QUOR instance " + std::to_string(i) + ": prepare_shutdown failed: " + e.what());
    }
  }
  // The messages since the last heartbeat reach the log too.
  if (!installation_missing_) write_message_log();
  changed();
}
