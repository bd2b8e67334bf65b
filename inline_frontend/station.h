#pragma once
// The inline-analysis station: starts the engine instances, loads the active
// product, watches its heads' "new" folders, hands every complete sample to
// an idle instance, collects finished fits into result files and files the
// measurement files through "in progress" to "analyzed" and the archive.
//
// The model has no timers of its own. The window (gui/) or a test calls
//   start()            once (creation sequence),
//   tick()             for each polling-timer event while online(),
//   heartbeat_tick()   for each heartbeat-timer event,
//   close()            when the program ends.
// Engine instances that call their engine on a thread of their own (the
// automation instances) are handed samples and watched there: a wait for
// one engine (a call's reply, a frozen engine's time limit, the start of its
// replacement) holds neither the tick nor the other instances, and a fit's
// end is answered from the event loop between ticks: its result is filed
// and the next waiting sample handed over at once.
//
// Robustness of the road:
// - A failed automation call releases the instance: its sample's files go
//   back to "new" (after repeated failures of the same sample to the head's
//   "failed" folder, with a message) and the instance becomes idle, or is
//   re-created when its process has gone or keeps failing.
// - The "new" files of a sample are removed only after its fit has started,
//   so an aborted hand-over leaves them where they were.
// - A fit running longer than its head's time limit plus the margin is
//   stopped; its result is marked in the rating line.
// - A fit's result is filed with the product, head and folders it was
//   handed over with, also after a product change.
// - On close, finished results are still collected and the files of fits
//   that are stopped go back to "new".
// - Filing a result is a sequence that a restart finishes from any point:
//   a filing record beside the measurement files in "in progress" holds the
//   result and what is still owed; the result goes to every place (the
//   head's "analyzed" folder, the archive, "last.txt", "new_results") before
//   the measurement files move to the archive and "analyzed". A write that
//   fails stays owed and is tried again on later ticks, with one message per
//   fault; start-up finishes every recorded filing before new samples are
//   taken. A result reaches "new_results" exactly once.
// - A call that an engine does not answer within its limit (a few seconds
//   for `fitting`) ends that engine, and it is started again; an error reply
//   about the data (a measurement the engine refuses) is the sample's fault,
//   not the engine's; any other error reply (the engine's own state, such as
//   a configuration that did not load) is the engine's: it is started again
//   and the sample goes back to "new" without counting against it.
// - Files in "new" that can never make a sample (no "___", no channel of
//   that name, a position that is no number, a name with control
//   characters) go to the head's "failed" folder at once, files of a sample
//   that stays incomplete after the head's time limit too, each with a message.
// - The heartbeat file is given only while the station makes progress: not
//   while a tick hangs, nor while online without any engine instance.
// - A result rated "Rejected" gives no start values to a later fit. A fit
//   that gets no start values from an earlier result starts from the
//   configuration's own values: an engine that has fitted since it loaded
//   the configuration loads it again before the sample is handed over, so
//   that no fit starts where a rejected one ended.
// - An engine configuration that does not load (missing, damaged) is a
//   fault of the product, not of the engine: it is told once with the
//   file's name and the reason, the samples wait in "new", no engine is
//   started again for it, the heartbeat is withheld, and loading is tried
//   again after growing intervals and at once when the file changes; the
//   analysis goes on when it loads.
//
// Heads whose extension is "scn" deliver one scan file per sample; every
// position of it belongs to the head whose number it holds. A tick takes the
// first closed scan file (in name order), fits its positions one after the
// other on an idle instance with each position's own head's
// "fit_parameters.fps" and time limit, writes each position's result into
// that head's folders and then files the scan file under "analyzed" (its
// copy exists before the file leaves "new"). A file that does not read as a
// scan, or whose analysis fails, stays in "new" and after the allowed
// attempts goes to "failed"; a close during its fits leaves it in "new".

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/closed_file.h"
#include "core/flush_workers.h"
#include "engine/customer_databases.h"
#include "inline_frontend/engine_instance.h"
#include "inline_frontend/folder_watch.h"
#include "inline_frontend/station_objects.h"
#include "inline_frontend/result_files.h"
#include "inline_frontend/work_lanes.h"

class scan_data;

struct station_options {
  // Full path of the program: the root-folder file "kalda_path.ini", the
  // instance file and the message log lie beside it, and its name names
  // the heartbeat file.
  std::string executable_path;
  // Number of engine instances (my_no_quor_instances).
  int number_of_instances = 1;
  // Size of the first monitor (instance placement).
  int screen_width = 1920, screen_height = 1080;
  // Wait before the second attempt to create an instance.
  std::uint32_t retry_wait_ms = 2000;
  // Interval of the closed-file test.
  int closed_file_interval_ms = 100;
  // Added to a head's time limit before a running fit is stopped.
  double fit_time_margin_seconds = 60.0;
  // Longest wait for a stopped fit to end (product change, close).
  double stop_wait_limit_seconds = 30.0;
  // Hand-overs of one sample that may fail before its files go to "failed".
  int hand_over_attempts = 3;
  // Consecutive failed calls after which an instance is re-created.
  int instance_failure_limit = 3;
  // Pause between two `fitting` polls while a scan file's fit runs.
  std::uint32_t scan_poll_interval_ms = 20;
  // Lines the station's message list keeps (the newest; the window shows
  // them): an unattended station files samples without end.
  std::size_t message_lines_kept = 1000;
  // Clock of the fit time limits (tests substitute their own).
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  // A tick running this long without an engine answering means the station
  // is stuck: no heartbeat.
  double heartbeat_progress_limit_seconds = 30.0;
  // A configuration that did not load is tried again after this interval,
  // which doubles after every failed try up to the longest interval
  // ("Configuration retry interval" of "kalda.ini" sets the longest).
  double configuration_retry_first_seconds = 5.0;
  double configuration_retry_longest_seconds = 300.0;
  // Called after each step of a filing with the step's name (tests stop the
  // station there by throwing).
  std::function<void(const std::string& step)> filing_step;
  // Called while the files of a sample are taken from "new": "seen" after
  // they were found closed, "taken <name>" after each was moved to "in
  // progress" (tests play the measuring head there).
  std::function<void(const std::string& step)> intake_step;
  // Called on an engine instance's own thread once the job that handed a
  // sample over has looked at the sample's own names in the folders, with
  // the sample's name (tests hold the job there).
  std::function<void(const std::string& sample)> own_names_looked;
  // A station of the traverse type: the positions of a scan file are points
  // across one pane, spread over the engine instances (N at a time) and each
  // filed as a result of the scan's head. Otherwise (the inline type) every
  // position belongs to the head whose number it holds.
  bool traverse = false;
};

// What keeps the root folder from being an installation (its "database"
// folder is missing); empty when it is one.
std::string installation_problem(const std::string& kalda_path);

// The root folder: the program folder, or the first line of
// "kalda_path.ini" beside the program (of "kalda_path_demo_production.ini"
// when the program's path holds "demo_production"). Always ends in "/".
std::string get_kalda_path(const std::string& executable_path);

// Settings of "kalda.ini" (first match of a key wins).
struct kalda_settings {
  std::uint32_t online_color = 0x00FF00;   // red + 256 green + 65536 blue
  std::uint32_t offline_color = 0xB4B4B4;
  bool archive_using_date_of_measurement = false;
  std::string kalda_ole_server = "quor.colors";
  bool ignore_remote_path = false;
  std::string external_archive_directory;
  std::int32_t save_scan_files_to_archive = 1;
  std::int32_t save_result_files_to_archive = 1;
  // "Use production table" 1: the samples come from the customer's
  // production table, reached with the process-database connection string
  // of the station's secret store.
  bool use_production_table = false;
  // "Configuration retry interval": longest wait in seconds between two
  // tries to load an engine configuration that did not load (0: the
  // station's default).
  double configuration_retry_interval = 0.0;
};
kalda_settings read_kalda_settings(const std::string& kalda_path);

// Instance number from "<program without extension>_instance.ini"; 0 when
// missing or not a number.
std::int32_t get_program_instance(const std::string& executable_path);

// Parts of a measurement file name sample___spectrum___x___y___z.ext.
struct measurement_name {
  bool valid = false;  // the name holds "___"
  std::string sample, spectrum;
  std::int32_t x = missing_position, y = missing_position, z = missing_position;
  // The text of a position element that is no decimal integer (empty when all read).
  std::string unreadable_position;
};
measurement_name get_name_and_position(const std::string& file_name);
// sample___spectrum[___x][___y][___z] + extension (with its ".").
std::string make_core_name(const std::string& sample, const std::string& spectrum, std::int32_t x, std::int32_t y,
                           std::int32_t z, const std::string& extension);
std::string sample_name_including_position_info(const std::string& sample, std::int32_t x, std::int32_t y,
                                                std::int32_t z);

// A product info file ("lumexa_inline.ini").
struct product_info {
  std::string title;
  struct head {
    std::string name, previous_name;
    float time_limit = 0.0f;
  };
  std::vector<head> heads;
  bool start_minimized = false;
};
// Nothing and a message in *error when the file is malformed.
std::optional<product_info> read_product_info(const std::string& path, std::string* error);

// A result being filed: what it is and which of its steps are still owed.
// Its record is rewritten when a step that must not be repeated is done: in
// a slot file of the head's "in progress" folder (`slot_file`, see
// core/record_slot_file.h), or where it does not fit one in a record file
// of its own there (`record_file`).
struct station_filing {
  std::string record_file;
  std::string slot_file;  // empty: the record is record_file
  std::string id;  // temporary files of this filing: <folder>/<id>.tmp
  std::int64_t sequence = 0;  // order of collection (the newest result gives "last.txt")
  std::string head_name, in_progress_path, analyzed_path, results_path, archive_path;  // archive_path empty: none
  bool archive_results = false;
  std::vector<std::string> file_names;  // in "in progress"
  // The names the measurement files are filed under in "analyzed" and the
  // archive: file_names, or those of a repeated sample's own name.
  std::vector<std::string> filed_names;
  std::string results_fn;
  std::vector<std::string> result_lines;
  bool write_last = true;            // "last.txt" too (not for scan positions)
  bool replace_new_results = false;  // a result of that name in "new_results" is replaced (scan positions)
  // Its record file is written (not part of the record: a new filing's lane writes it first).
  bool recorded = true;
  bool analyzed_done = false, archive_done = false, last_done = false;
  int new_results_state = 0;  // 0 owed, 1 temporary file written, 2 done
  bool measurements_archived = false;
};
// The lines of a filing record (all but `record_file` and `slot_file`), and reading them
// back: false when the lines are no complete record.
std::vector<std::string> filing_record_lines(const station_filing& f);
bool read_filing_record(const std::vector<std::string>& lines, station_filing& f);

class Tlumexa_inline_analysis {
 public:
  Tlumexa_inline_analysis(station_options options, engine_factory factory);
  ~Tlumexa_inline_analysis();
  Tlumexa_inline_analysis(const Tlumexa_inline_analysis&) = delete;
  Tlumexa_inline_analysis& operator=(const Tlumexa_inline_analysis&) = delete;

  // The creation sequence: root folder, settings, engine instances, instance
  // number, active product. False when the instances could not all be
  // created (the station goes on with those it has), or when the root folder
  // is no installation (installation_missing(); nothing is started then).
  bool start();
  bool installation_missing() const { return installation_missing_; }
  // One polling tick.
  void tick();
  // A file counts as closed only when a look at least the closed-file
  // interval after the one that first saw it so finds it unchanged, held
  // open by no writer: no tick waits for that. Milliseconds until a file
  // seen by the last tick can be looked at again (0: now), or -1 when none
  // waits for that; the window ticks early then.
  int second_look_ms() const;
  // One heartbeat tick: re-creates the heartbeat file when missing and
  // writes the message log.
  void heartbeat_tick();
  // Closing: collects finished results, stops running fits, returns their
  // files to "new", sends prepare_shutdown to every instance and writes the
  // message log.
  void close();

  void go_online();
  void go_offline();
  bool online() const { return online_; }

  // What the window shows.
  const std::string& caption() const { return caption_; }
  // The first status line, with a fault of the filing road that has not
  // cleared for longer than the progress limit.
  std::string message_line() const {
    return lasting_fault_.empty() ? message_line_ : message_line_ + "\n\r" + lasting_fault_;
  }
  const std::string& message_line_2() const { return message_line_2_; }
  // The newest lines of the message list, at most the options' message_lines_kept.
  const std::deque<std::string>& messages() const { return messages_; }
  // Lines added to the message list since the start, those no longer kept too.
  std::size_t messages_added() const { return messages_added_; }
  bool start_minimized() const { return start_minimized_; }
  const kalda_settings& settings() const { return settings_; }
  const std::string& kalda_path() const { return kalda_path_; }
  const std::string& product() const { return product_; }
  std::int32_t this_instance() const { return this_instance_; }
  const std::string& live_signal_file() const { return live_signal_file_; }
  std::string message_log_file() const;
  int no_files_to_be_processed() const { return no_files_to_be_processed_; }
  // Results whose filing is not finished yet.
  int pending_filings() const { return static_cast<int>(filings_.size()); }
  // Why the engine configuration cannot be used (file and reason); empty
  // while every engine instance holds it.
  std::string configuration_fault() const { return configuration_trouble_ ? configuration_trouble_->text : std::string(); }

  // Instance states.
  int number_of_instances() const { return static_cast<int>(instances_.size()); }
  bool instance_busy(int i) const;
  bool instance_present(int i) const;
  // How often instance i was (re-)created.
  int instance_generation(int i) const;
  // Index of the first idle instance, or -1.
  int available_quor_instance();
  // The engine windows: show_instance and hide_instance take the 1-based
  // number the instance selector shows (other numbers are ignored);
  // show_instance places the window over the middle two thirds of the
  // screen. A call that fails is told on the message board.
  void show_instance(int i);
  void hide_instance(int i);
  void show_all_instances();
  void hide_all_instances();

  // Heads of the active product.
  const std::vector<lumexa>& heads() const { return heads_; }
  // The heads for their editor and their drawing (channels, ring buffers).
  std::vector<lumexa>& heads() { return heads_; }
  // Counts the loadings of a product's heads (the window rebuilds its views).
  int heads_generation() const { return heads_generation_; }
  const std::vector<product_info::head>& head_infos() const { return head_infos_; }

  // Product handling (also used by the tick).
  bool new_product();
  void load_new_product();

  // Called after every tick, heartbeat and state change the window shows.
  std::function<void()> on_change;

  // ----- the production-table road -----
  // With a form set, the samples come from the customer's production table
  // `Halvar` instead of measurement files: rows are grouped by plate and
  // position, a group with a row for every channel of the first head is
  // handed to an idle instance (which reads the rows itself), and the rows
  // of a plate position are deleted once its result is being filed. Rows
  // are never deleted before that, so a station, an engine or a database
  // server that stops on the way loses no row: the group is analysed again.
  void use_production_table(std::unique_ptr<Tquenta_sql_access_form> form);
  bool use_halvar_database() const { return halvar_access_form_ != nullptr; }
  Tquenta_sql_access_form* halvar_access_form() { return halvar_access_form_.get(); }

 private:
  // Everything a collection needs about the sample an instance holds, taken
  // at hand-over time.
  struct sample_record {
    std::string product;
    std::string head_name;
    std::string new_path, in_progress_path, analyzed_path, results_path, failed_path;
    std::vector<std::string> file_names;  // composed names of the channels
    std::string sample;
    std::int32_t x = missing_position, y = missing_position, z = missing_position;
    float time_limit = 0.0f;
    std::chrono::system_clock::time_point date_of_measurement{};
    // A sample of the production table: its plate and position.
    bool from_table = false;
    std::int32_t plate = 0, position = 0;
  };
  struct instance_slot {
    std::unique_ptr<engine_instance> engine;
    bool busy = false;
    bool prep_finished = true;
    sample_record record;
    float start_deviation = 0.0f;
    std::chrono::steady_clock::time_point started{};
    // When the running fit began by the steady clock (started may follow a test's clock).
    std::chrono::steady_clock::time_point fit_began{};
    bool stop_requested = false;
    std::chrono::steady_clock::time_point stop_requested_at{};
    int failures = 0;
    int generation = 0;
    // The product's configuration is loaded; only then the instance takes samples.
    bool configured = false;
    // A fit ran since the configuration was loaded: the engine holds its end values.
    bool holds_fit_values = false;
    // A filing that ended since the hand-over gave one of the sample's own
    // names: the hand-over job's look at those names no longer holds.
    bool names_given_since = false;
    // A job on the instance's own thread holds it (start-up, hand-over, watching the fit).
    bool pending = false;
    // Grows when the slot's state is reset: the answer of a job started before is dropped.
    std::uint64_t ticket = 0;
  };
  // Where a sample's result and measurement files go under the sample's own
  // names, taken at hand-over, and whether any of those names was in use in
  // "analyzed", the archive or "new_results" when the instance's thread
  // looked while the engine fitted. The station's thread then need not look
  // at folders that the filing lanes are writing to: a name given since is
  // held by a filing still under way, or by one that ended and said so
  // (names_given_since).
  struct filed_names_look {
    std::string analyzed_path, results_path, head_name, archive_path, results_fn;
    std::vector<std::string> file_names;
    bool looked = false;
    bool in_use = true;
  };
  struct job_outcome;
  struct fit_start;
  // An engine configuration that does not load, and when it is tried again.
  struct configuration_failure {
    std::string file, reason, text;
    double interval_seconds = 0.0;
    std::chrono::steady_clock::time_point next_try{};
    std::string stamp;  // size and time of the file at the last try
  };
  // A file of a "new" folder as the looks saw it: its state since it was
  // first seen so, and whether a look at least the closed-file interval
  // later found it so still and held open by no writer.
  struct watched_file {
    file_entry entry;
    std::chrono::steady_clock::time_point since{};
    bool closed = false;
  };
  // A measurement file of a head's "new" folder that can make a sample:
  // its state as last seen, since when so (steady clock), whether a look at
  // least the closed-file interval later found it so still and held open
  // by no writer, its sample and channel, and when it was first seen (the
  // station's clock, for the head's time limit).
  struct waiting_file {
    file_entry entry;
    std::chrono::steady_clock::time_point since{};
    bool closed = false;
    std::string sample;
    std::size_t channel = 0;
    std::chrono::steady_clock::time_point first_seen{};
  };
  // A sample position's files in "new": per channel its files in name
  // order (the first one is the sample's), and the name it is handed over
  // by while complete and closed.
  struct waiting_sample {
    measurement_name m;
    std::vector<std::set<std::string>> channels;
    std::string ready_as;
  };
  // What head h's looks know of its "new" folder, changed only by what
  // changed there: the waiting files, their samples by sample name, the
  // files not yet seen closed, the incomplete samples, the samples ready
  // for hand-over in name order (their first file, sample name), and the
  // names to look at again (a file that could not be moved away).
  struct head_intake {
    std::unique_ptr<folder_watch> watch;
    std::map<std::string, waiting_file> files;
    std::map<std::string, waiting_sample> samples;
    std::set<std::string> unclosed, incomplete, again;
    std::set<std::pair<std::string, std::string>> ready;
    // Samples whose files changed while they were taken, until they are taken.
    std::set<std::string> coming_back;
  };
  struct head_paths {
    std::string new_path, in_progress_path, analyzed_path, previous_path, failed_path;
  };
  using filing = station_filing;

  bool start_here();
  bool generate_server(int i);
  bool start_ole_servers();
  // The processor instance i's engine is kept on (core/processor_placement.h):
  // -1 where the machine has too few processors for one of its own each.
  int engine_processor(int i) const;
  // Loads the product's configuration into every instance (or one) and
  // places it; updates the configuration fault.
  void load_quor_config(int only_instance = -1);
  // Loads the configuration into instance i; false with the reason.
  bool load_configuration_into(int i, std::string& reason);
  // The configuration a load takes: the current head's of the product, or
  // (`keep_current`, an instance started again) what the others hold. A new
  // one ends the fault of the old and marks every instance unconfigured.
  const std::string& choose_configuration(bool keep_current);
  // Loads `file` into an engine; empty when it loaded, else the reason
  // (whatever the engine answered, the file is the cause). Runs on an
  // instance's own thread too.
  static std::string load_configuration_file(engine_instance& engine, const std::string& file);
  // A window's place on the screen.
  struct window_place {
    int left = 0, top = 0, width = 0, height = 0;
  };
  // Where instance i's window goes once its configuration is loaded: the
  // instances side by side along the bottom edge of the screen.
  window_place loaded_place(int i) const;
  // The place the product's display file quor_instance_display_<i + 1>.ini
  // gives instance i's window; none (the window is hidden) without it.
  std::optional<window_place> display_file_place(int i) const;
  // Put the window of an engine at its loaded place, or at its display
  // file's place and shown (hidden without one). Run on an instance's own
  // thread too.
  static void place_loaded(engine_instance& engine, const window_place& place);
  static void place_displayed(engine_instance& engine, const std::optional<window_place>& place);
  // Records the outcome of loading the configuration (reason empty: loaded).
  void configuration_result(const std::string& reason);
  // Tries a configuration that did not load again when its time has come
  // or the file has changed.
  void retry_configuration();
  // The result being filed under `name` in the analyzed folder `folder`
  // ("last.txt": the newest result filed there), or null.
  const filing* result_on_its_way(const std::string& folder, const std::string& name);
  // The earlier result whose pairs give a fit its start values: the first
  // of the previous head's results for the sample position, the sample and
  // "last.txt" that is not rejected (one still being filed counts as
  // there); empty when there is none.
  std::vector<std::string> previous_result_values(int h, const measurement_name& m);
  // Sets the start values of such a result; the number the engine took.
  int give_start_values(engine_instance& engine, const std::vector<std::string>& lines);
  // Before a hand-over without start values: an engine holding the end
  // values of an earlier fit loads the configuration again.
  void restore_configuration_values(int ci, bool start_values_given);
  void display_quor_instances(int only_instance = -1);
  void process_new_files();
  // A tick's look at head h's "new" folder: refuses what can never be
  // analysed, finds the samples whose files are closed and hands them over
  // (a scan head: analyses its first closed scan file).
  void look_at_head(int h);
  // An instance has become free: the samples found ready at the last look
  // are handed over, without looking at the folders again (scan files and
  // the production table are looked at as on a tick).
  void hand_over_waiting_samples();
  // Hands head h's ready samples to the idle instances, in name order.
  void hand_over_ready(int h);
  // Head h's intake state (made at the first look).
  head_intake& intake_of(int h);
  // Looks at the name of head h's "new" folder again: a file new or
  // changed since is learnt anew (refused at once when its name can never
  // make a sample, or when it is no regular file), one gone is forgotten;
  // `now`: the time of the look.
  void learn(int h, const std::string& name,
             std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  void forget(head_intake& in, const std::string& name);
  // Brings the state of sample `sample` (complete, ready) up to date.
  void update_sample(head_intake& in, const std::string& sample);
  // The second look at head h's files not yet seen closed.
  void look_at_unclosed(int h);
  // The closed-file rule over files whose state the caller keeps (entry as
  // last seen, since when so, closed): each not closed and unchanged for the
  // closed-file interval joins one scan for writers, and one no writer holds
  // is closed from then on; a younger one asks for a second look when its
  // interval ends. `paths[i]` is the path of `files[i]`.
  template <class State>
  void close_settled(const std::vector<std::string>& paths, const std::vector<State*>& files,
                     std::chrono::steady_clock::time_point now);
  // Files of samples that stay incomplete beyond the head's time limit go
  // to "failed".
  void fail_late_samples(int h);
  // Whether each of the regular files `names` of `folder` (their entries
  // as lstat saw them now) counts as closed; the files of the folder and
  // mask not among them are forgotten.
  std::vector<bool> look_at(const std::string& folder, const std::string& mask, const std::vector<std::string>& names,
                            const std::vector<file_entry>& entries);
  void process_production_table();
  void process_halvar_records(int h, const std::vector<halvar_record>& records);
  bool start_table_fit(int ci, int h, const std::vector<const halvar_record*>& group,
                       std::chrono::system_clock::time_point date_of_measurement);
  // Deletes the rows of a handled plate position (later, when the table
  // cannot be reached now).
  void delete_handled_rows(std::int32_t plate, std::int32_t position);
  // Analyses the first closed scan file of scan head h.
  void do_analysis(int h);
  // Scan files: one call analyses the first closed scan file of head h.
  void process_scan_file_inline(int h);
  // Reads head h's scan file this_file from "new" for its analysis; false
  // (its failure told) when it does not read as a scan.
  struct scan_file_read;
  bool read_scan_file(int h, const std::string& this_file, scan_file_read& read);
  void process_scan_file_traverse(int h);
  // The first scan file in head h's "new" folder that is closed; empty when none.
  std::string first_closed_scan_file(int h);
  void load_scan_spectrum(engine_instance& engine, const scan_data& sc, std::int32_t position,
                          std::size_t channels);
  // Starts the fit on instance ci and waits for its end; true when the fit
  // was stopped at the head's time limit. Throws engine_error on a failed
  // call, a fit that does not end after stop, or a close meanwhile.
  bool run_scan_fit(int ci, float time_limit);
  // Waits for the end of the fit started on instance ci at `started`, as run_scan_fit.
  bool wait_for_scan_fit(int ci, float time_limit, std::chrono::steady_clock::time_point started);
  // Reads instance ci's result and files it for head result_head under the
  // sample's name with the positions; the text names head text_head.
  // `recalculate`: update_data and update_plot before reading (traverse).
  void save_scan_results(int ci, int result_head, int text_head, const std::string& sample,
                         std::chrono::system_clock::time_point date_of_measurement, bool time_limit_exceeded,
                         std::int32_t x = missing_position, std::int32_t y = missing_position,
                         std::int32_t z = missing_position, bool recalculate = false);
  // Copies the analysed scan (source) to the archive as this_file, or under
  // a numbered name when another scan of that name is archived already.
  void save_scan_file_to_archive(int archive_head, const std::string& source, const std::string& this_file,
                                 std::chrono::system_clock::time_point date_of_measurement);
  // Files the scan (source) under "analyzed" and removes it; false with
  // *error when it could not be copied there.
  bool clean_up_scan_file(int h, const std::string& source, std::string* error);
  // Takes an analysed scan file from "new" (in one step, as in take_sample)
  // and files it in the archive and under "analyzed"; one that the head
  // wrote again since it was read (`seen`) stays in "new" for the next
  // round. False when it was not filed.
  bool file_scan_file(int h, int archive_head, const std::string& this_file, const file_entry& seen,
                      std::chrono::system_clock::time_point date_of_measurement);
  // A scan file that could not be analysed: counted, and after the allowed
  // attempts moved to the head's "failed" folder.
  void scan_file_failed(int h, const std::string& this_file, const std::string& reason);
  // Moves the files of a complete sample from "new" to "in progress", each
  // in one step; true when every file was taken and each is the file that
  // was seen (`seen`: its state when it was found closed). Otherwise the
  // files taken go back to "new" (an older one whose name a newer
  // measurement has taken meanwhile goes to "failed") and the sample waits.
  bool take_sample(int h, const std::string& sample, const std::vector<std::string>& files,
                   const std::map<std::string, file_entry>& seen);
  // Entries of "new" that are no regular files (links, FIFOs, devices) go
  // to "failed" as they are, never followed or opened.
  void refuse_special_files(int h, const std::string& mask);
  // Moves an entry of "new" (or "in progress") to the head's "failed"
  // folder as it is, under a numbered name when its own is taken there;
  // the name it got there, or empty with *error when it could not be moved.
  std::string move_to_failed(const std::string& source, const std::string& failed_path, std::string* error);
  // Files of a sample taken from "in progress" back to "new"; one whose
  // name a newer measurement has taken there goes to "failed".
  void return_to_new(const std::string& in_progress_path, const std::string& new_path, const std::string& failed_path,
                     const std::string& name);
  // The names a collected result is filed under: its sample's own, the
  // same again for a re-analysed sample (the same measurement files), or
  // for a sample delivered again with other measurements "<sample> (n)";
  // for that one the message that tells it, to be given once it is filed so.
  // An early look (filed_names_look) found valid for f stands for the
  // folders' part of the test of the sample's own names.
  std::string choose_filed_names(filing& f, const std::string& sample, std::int32_t x, std::int32_t y, std::int32_t z,
                                 const filed_names_look* early = nullptr);
  // A filing that ended gave its names: busy instances whose samples have
  // one of them as their own learn it (names_given_since).
  void tell_names_given(const filing& done);
  // The archive folder of a product's head for a result filed at `now` of
  // a measurement made at `measured` (by the date of measurement where the
  // settings say so); empty without an archive.
  std::string archive_folder_for(const std::string& product, const std::string& head,
                                 std::chrono::system_clock::time_point measured,
                                 std::chrono::system_clock::time_point now) const;
  bool start_fit(int ci, int h, const measurement_name& m, const std::vector<std::string>& files);
  // Takes instance ci for a sample of head h: busy, its record reset to the
  // head's folders and time limit.
  sample_record& take_instance_for(int ci, int h);
  // What an engine is given to start the fit of head h's sample in record
  // r: each channel's file in "in progress" with the head's correction data
  // (the first file's modification time becomes r's date of measurement),
  // the head's fit parameter set, the start values of an earlier result,
  // the sample's description and time limit.
  fit_start fit_start_for(int h, sample_record& r, const std::vector<std::string>& start_values);
  // Gives the engine its sample and starts the fit; the deviation before
  // the fit. Runs on an instance's own thread too.
  static double start_sample_fit(engine_instance& engine, const fit_start& start);
  // The fit on the instance has started: it holds the sample until its end.
  void fit_started(instance_slot& slot, double start_deviation);
  void import_previous_results(engine_instance& engine, int h, const measurement_name& m);
  // `here`: engines with a thread of their own are asked at once too (the close).
  void check_for_finished_fits(bool here = false);
  // Reads instance ci's result (or takes the one its watch read) and files it.
  void save_fit_results(int ci, const job_outcome* read = nullptr);
  static fit_result read_fit_result(engine_instance& engine, bool time_limit_exceeded);
  void file_results(const instance_slot& slot, const fit_result& r);
  void wait_for_fits_to_end();
  // A failed call on instance i: return its sample's files (counted against
  // the sample unless the engine's own error, `engine_fault`, was the cause),
  // then idle or re-create it. Refused data do not count against the
  // instance; one that gave an engine fault or did not answer is re-created at once.
  void release_instance(int i, const std::string& reason, engine_error::kind kind = engine_error::kind::failed);
  // The fitting flag of instance i (0: not fitting); none when the call
  // failed and the instance was released.
  std::optional<std::int32_t> instance_fitting(int i);
  void return_sample_files(const sample_record& record, bool count_as_failure);
  // What a filing step tells: a fault that starts, one that is over, a
  // line for the message board. A filing that runs beside the station's
  // thread keeps them, and the station tells them in their order when it
  // takes the filing back.
  struct filing_told {
    enum class what { fault, over, board } kind;
    std::string fault, text;
  };
  using filing_tellings = std::vector<filing_told>;
  void tell(const filing_tellings& told);
  // Filing: records a new filing (false when its record cannot be written),
  // advances one (true when it is finished), reads the records of a head.
  // advance_filing touches nothing of the station but the filing, its
  // tellings and "last.txt"'s order, so it may run on a filing lane;
  // advance_filing_here advances on the station's thread and tells at once.
  bool begin_filing(filing f);
  bool advance_filing(filing& f, filing_tellings& told);
  bool advance_filing_here(filing& f);
  // A filed sample's spectra go into its head's channels (for the window).
  void show_filed_spectra(const filing& f);
  bool save_filing_record(const filing& f, filing_tellings& told);
  // Gives a new filing the first slot file of its "in progress" folder that
  // no filing under way holds, where its record fits one.
  void give_record_slot(filing& f) const;
  // What is told of a record of f that was saved or, with error, not.
  static bool told_recorded(const filing& f, bool saved, const std::string& error, filing_tellings& told);
  // Every owed filing that no lane holds is advanced: on the filing lanes
  // while engines run on threads of their own, else here.
  void advance_filings();
  // The filing at `index` of filings_ is advanced: handed to lane `lane`
  // while filings run beside the station's thread, else here (and taken
  // out of filings_ when it is finished).
  void advance_filing_at(std::size_t index, std::size_t lane);
  // Whether filings run on the filing lanes: while online with engines on
  // threads of their own (whose answers come from the event loop), not
  // while closing.
  bool filings_run_beside() const;
  // Takes back the filings whose lane has ended its job: their state, what
  // they told, and those finished out of filings_. Rethrows what a filing
  // step threw.
  void collect_filings();
  // Waits until the lanes have ended every filing job and takes them back.
  void finish_filing_jobs();
  // How many results an instance may leave to its lane when it takes the
  // next sample: the lane files them while the instance fits. More than one,
  // so that a filing slower than a fit now and then (the disk busy with the
  // other lanes) does not hold the instance.
  static constexpr std::size_t results_left_to_the_lane = 2;
  // How many filings hold the engine of a lane: its jobs not taken back
  // yet, and more than it may leave for a result of its engine whose record
  // could not be written (the engine waits until it is, as it kept the
  // result before).
  std::size_t filing_jobs_on(std::size_t lane) const;
  void load_filing_records();
  void filing_step(const std::string& step);
  // The text of the fault of the filing road (taking, recording, writing, copying,
  // moving, filing as failed) that has lasted longest, when that is longer
  // than the progress limit; empty otherwise.
  std::string fault_not_cleared() const;
  // Puts that fault into the status line, or takes it away.
  void show_lasting_fault();
  // A result whose names the file system cannot hold: the first such name
  // (with its folder), empty when every name fits.
  static std::string name_too_long(const filing& f);
  // One message per fault: `fault` names it; cleared when the fault is over.
  void report_fault(const std::string& fault, const std::string& text);
  void fault_over(const std::string& fault, const std::string& text = "");
  // A file in "new" that cannot be analysed goes to the head's "failed" folder.
  void file_failed(int h, const std::string& name, const std::string& reason);
  bool held_by_filing(const std::string& in_progress_file) const;
  void restart_instance(int i);
  // Engines with a thread of their own: their waits hold only that thread.
  // A job's answer runs on the station's thread; inside a tick, the start,
  // the close or another answer it waits until that has ended.
  void job_answer(std::function<void()> answer);
  void run_waiting_answers();
  // Runs f (calls the window asks for) with the answers of jobs held back until it ends.
  void while_busy(const std::function<void()>& f);
  // Loads the configuration into a (re-)started instance i and places it, on its thread.
  void set_up_detached(int i);
  // Hands the sample over on the instance's thread; the answer starts watching the fit.
  void hand_over_detached(int ci, int h, const measurement_name& m, std::vector<std::string> start_values);
  // Watches instance i's fit on its thread until it ends (or for a while);
  // its end is collected and the next waiting sample handed over at once.
  void watch_fit(int i);
  void fit_watched(int i, const job_outcome& outcome);
  // On an instance's thread: asks whether the fit that began then has
  // ended, for half a second at most, and reads its result when it has.
  static void watch_in_job(engine_instance& e, job_outcome& out, std::chrono::steady_clock::time_point began,
                           std::chrono::milliseconds longest_pause, bool stopped);
  // Stops a fit that ran past its head's time limit, and re-creates an
  // instance whose stopped fit does not end; false when it was released.
  bool check_time_limit(int i);
  void recover_in_progress_files();
  // Removes, once per run, the temporary files of atomic writes
  // (".<name>.<number>.tmp") that a stopped run left in a folder the
  // station writes.
  void sweep_temporaries(const std::string& folder);
  // The archive folder of the active product, with "/".
  std::string archive_root() const;
  // Writes the message board to the message log (on the heartbeat and at the close).
  void write_message_log();
  void add_message(const std::string& line);
  void changed();

  station_options options_;
  engine_factory factory_;
  std::string kalda_path_;
  kalda_settings settings_;
  std::int32_t this_instance_ = 0;
  std::string live_signal_file_;
  std::string product_;
  std::string caption_ = "Lumexa";
  std::string message_line_ = "- idle -";
  std::string message_line_2_ = "- idle -";
  std::deque<std::string> messages_;
  std::size_t messages_added_ = 0;
  bool online_ = false;
  bool first_action_ = true;
  bool start_minimized_ = false;
  bool closed_ = false;
  bool closing_ = false;  // close() is stopping the fits: no instance is started again
  bool installation_missing_ = false;
  bool in_tick_ = false;
  // Inside a tick, the start, the close or a job's answer.
  bool busy_ = false;
  std::vector<std::function<void()>> waiting_answers_;
  // Start of the running tick, or the last answer of an engine within it
  // (a scan file's fits run inside one tick).
  std::chrono::steady_clock::time_point last_progress_{};
  int no_files_to_be_processed_ = 0;
  int current_lx_ = 1;
  std::string results_path_;
  std::vector<lumexa> heads_;
  int heads_generation_ = 0;
  std::vector<product_info::head> head_infos_;
  std::vector<head_paths> head_paths_;
  std::vector<instance_slot> instances_;
  // One processor for each instance's engine, chosen when they are started (or none).
  std::vector<int> engine_processors_;
  // The engine configuration of the active product, and the fault while it does not load.
  std::string configuration_;
  std::optional<configuration_failure> configuration_trouble_;
  // Failed hand-overs per sample file set (new folder + sample name with positions).
  std::map<std::string, int> hand_over_failures_;
  std::vector<filing> filings_;
  // A fault told, and since when it lasts.
  struct told_fault {
    std::string text;
    std::chrono::steady_clock::time_point since{};
  };
  std::map<std::string, told_fault> faults_;
  // The fault of the filing road that has lasted longest beyond the
  // progress limit, for the status line; empty when none.
  std::string lasting_fault_;
  std::int64_t last_sequence_ = 0;
  std::map<std::string, std::int64_t> last_txt_sequence_;  // analyzed folder -> newest result in "last.txt"
  std::mutex last_txt_mutex_;  // held while a filing checks and writes "last.txt"
  // Filings a lane works on, by their id: the lane's copy, which the
  // station takes back when the job has ended.
  struct filing_job;
  std::map<std::string, std::shared_ptr<filing_job>> filing_jobs_;
  // The lane of each filing of an engine's result, by id, until it is filed.
  std::map<std::string, std::size_t> lane_of_filing_;
  // The watched scan files per folder and mask, what the looks know of
  // each head's "new" folder, and when the next look is due for a file seen
  // not long enough.
  std::map<std::string, std::map<std::string, watched_file>> watched_;
  std::vector<head_intake> intake_;
  std::optional<std::chrono::steady_clock::time_point> second_look_;
  // Folders swept of temporary files in this run.
  std::set<std::string> swept_;
  std::unique_ptr<Tquenta_sql_access_form> halvar_access_form_;
  // Plate positions handed to an instance, and those whose rows still
  // wait to be deleted: neither is handed over again.
  std::set<std::pair<std::int32_t, std::int32_t>> tables_in_flight_, tables_to_delete_;
  // The threads that flush a filing's files side by side, made with the
  // filing lanes (two for each) or for the first filing here.
  std::unique_ptr<flush_workers> filing_flushes_;
  // One filing lane per engine instance, made when first used; the last
  // member, so that its running jobs end before what they use goes.
  std::unique_ptr<work_lanes> filing_lanes_;
};
