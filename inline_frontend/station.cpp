#include "inline_frontend/station.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/buffered_copy.h"
#include "core/closed_file.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "spectra/scan_data.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* caption_text = "Lumexa inline analysis";

bool is_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

void remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::string with_slash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

void show(const std::string& text, message_kind kind = message_kind::warning) {
  user_interaction_service().show_message(caption_text, text, kind);
}

std::string first_line_of(const std::string& path) {
  settings_lines lines;
  if (!read_settings_file(path, lines) || lines.empty()) return {};
  return lines.front();
}

// The program path without the extension of its file name.
std::string without_extension(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / p.stem()).string();
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Leading integer of a line (leading blanks allowed, the rest ignored).
bool leading_integer(const std::string& line, std::int32_t& value) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const char* b = line.data() + i;
  const char* e = line.data() + line.size();
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, e, value);
  return r.ec == std::errc{} && r.ptr != b;
}

// Leading real number with "." (leading blanks allowed, the rest ignored).
bool leading_real(const std::string& line, float& value) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const char* b = line.data() + i;
  const char* e = line.data() + line.size();
  if (*b == '+') ++b;
  double v = 0.0;
  const auto r = std::from_chars(b, e, v, std::chars_format::general);
  if (r.ec != std::errc{} || r.ptr == b) return false;
  value = static_cast<float>(v);
  return true;
}

// A scan file's measurement time (days since 30 December 1899, local
// time) as a time point; the present time when it is not a usable date.
std::chrono::system_clock::time_point time_point_from_local_days(double days) {
  const double seconds = (days - 25569.0) * 86400.0;  // local wall-clock seconds since 1 January 1970
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) return std::chrono::system_clock::now();
  const auto wall = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  if (!gmtime_r(&wall, &tm)) return std::chrono::system_clock::now();
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::chrono::system_clock::now();
  return std::chrono::system_clock::from_time_t(t);
}

bool has_control_characters(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// What lstat tells of a directory entry (a link is not followed).
struct entry_state {
  bool present = false, regular = false;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
};

entry_state entry_state_of(const std::string& path) {
  entry_state s;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.present = true;
  s.regular = S_ISREG(st.st_mode);
  s.mode = st.st_mode;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  return s;
}

bool entry_exists(const std::string& path) { return entry_state_of(path).present; }

// Whether `now` is the regular file `seen` was: the same file (device and
// inode) unchanged, or, on another file system (a copy), the same size and
// modification time.
bool same_entry(const entry_state& seen, const entry_state& now) {
  if (!seen.present || !now.present || !seen.regular || !now.regular || seen.size != now.size ||
      seen.mtime.tv_sec != now.mtime.tv_sec || seen.mtime.tv_nsec != now.mtime.tv_nsec)
    return false;
  return seen.dev != now.dev || seen.ino == now.ino;
}

// What an entry that is no regular file is, for the message.
std::string kind_of_entry(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link, which the station does not follow";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "no regular file";
}

enum class take_outcome { taken, waits, failed };

// Takes a file of "new" into "in progress": renamed in one step unless the
// name is taken there (then it waits). Across file systems (a remote "new"
// folder) it is copied, keeping its times, and the source is removed only
// while it is still the file that was seen; otherwise the copy goes and the
// file waits.
take_outcome take_file(const std::string& source, const std::string& target, const entry_state& seen,
                       std::string* error) {
  const int e = rename_unless_taken(source, target);
  if (e == 0) return take_outcome::taken;
  if (e == EEXIST) return take_outcome::waits;
  if (e != EXDEV) {
    *error = std::strerror(e);
    return take_outcome::failed;
  }
  switch (copy_file_without_replacing(source, target, false, nullptr, error)) {
    case write_outcome::written:
      break;
    case write_outcome::target_exists:
      return take_outcome::waits;
    case write_outcome::failed:
      return take_outcome::failed;
  }
  if (!same_entry(seen, entry_state_of(source)) || ::unlink(source.c_str()) != 0) {
    ::unlink(target.c_str());
    return take_outcome::waits;
  }
  return take_outcome::taken;
}

// The name of a file filed again beside one of its own name: " (n)" after
// the sample name (before the first "___"), else before the extension.
std::string numbered_name(const std::string& name, int n) {
  const std::string mark = " (" + std::to_string(n) + ")";
  auto at = name.find("___");
  if (at == std::string::npos) {
    at = name.rfind('.');
    if (at == std::string::npos || at == 0) at = name.size();
  }
  return name.substr(0, at) + mark + name.substr(at);
}

// Drops from a listing of the folder the entries that are no regular files.
void keep_regular_files(const std::string& folder, std::vector<std::string>& list) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::string& name) { return !entry_state_of(folder + name).regular; }),
             list.end());
}

// The file that a temporary file of an atomic write (".<name>.<number>.tmp",
// as save_file_atomically makes them) was to become; empty for other names.
std::string target_of_temporary(const std::string& name) {
  if (name.size() < 7 || name.front() != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0) return {};
  const std::string inner = name.substr(1, name.size() - 5);
  const auto dot = inner.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == inner.size() ||
      inner.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return {};
  return inner.substr(0, dot);
}

engine_error::kind kind_of(const std::exception& e) {
  const auto* ee = dynamic_cast<const engine_error*>(&e);
  return ee ? ee->what_kind() : engine_error::kind::failed;
}

// The rating line of a result text (the second line after the first "---"
// that stands where a name would); empty when there is none.
std::string rating_of_result(const settings_lines& lines) {
  for (std::size_t j = 0; j < lines.size(); j += 2)
    if (lines[j] == "---") return j + 2 < lines.size() ? lines[j + 2] : std::string();
  return {};
}

// The name/value pairs of a result text whose value reads as a number
// (the trailer's pairs too: the engine ignores names that are no fit
// parameter); with `fit_values_only` only those before the "---" line,
// the fitted parameters and final numbers.
std::vector<std::pair<std::string, float>> start_value_pairs(const std::vector<std::string>& lines,
                                                             bool fit_values_only = false) {
  std::vector<std::pair<std::string, float>> pairs;
  for (std::size_t j = 0; j + 1 < lines.size(); j += 2) {
    if (fit_values_only && lines[j] == "---") break;
    float value = 0.0f;
    if (number_from_string(replace_commas_by_periods(lines[j + 1]), value)) pairs.emplace_back(lines[j], value);
  }
  return pairs;
}

void local_date(std::chrono::system_clock::time_point t, int& year, int& month, int& day) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings and names
// ---------------------------------------------------------------------------

std::string get_kalda_path(const std::string& executable_path) {
  const std::string folder = with_slash(fs::path(executable_path).parent_path().string());
  std::string path = folder;
  if (executable_path.find("demo_production") == std::string::npos) {
    if (is_file(folder + "kalda_path.ini")) {
      const std::string line = first_line_of(folder + "kalda_path.ini");
      if (!line.empty()) path = line;
    }
  } else if (is_file(folder + "kalda_path_demo_production.ini")) {
    const std::string line = first_line_of(folder + "kalda_path_demo_production.ini");
    show("Demo production kalda path: " + line, message_kind::information);
    if (!line.empty()) path = line;
  }
  // Every path of the station is formed by appending to the root.
  return with_slash(path);
}

kalda_settings read_kalda_settings(const std::string& kalda_path) {
  kalda_settings s;
  const std::string file = kalda_path + "kalda.ini";
  settings_lines lines;
  if (!is_file(file) || !read_settings_file(file, lines)) return s;
  auto colour = [&](const char* prefix, std::uint32_t default_colour) {
    const std::string p = prefix;
    const std::int32_t r = get_integer(lines, p + " R", static_cast<std::int32_t>(default_colour & 0xFF));
    const std::int32_t g = get_integer(lines, p + " G", static_cast<std::int32_t>((default_colour >> 8) & 0xFF));
    const std::int32_t b = get_integer(lines, p + " B", static_cast<std::int32_t>((default_colour >> 16) & 0xFF));
    auto ok = [](std::int32_t v) { return v >= 0 && v <= 255; };
    if (!ok(r) || !ok(g) || !ok(b)) return default_colour;
    return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
  };
  s.online_color = colour("Online color", s.online_color);
  s.offline_color = colour("Offline color", s.offline_color);
  s.archive_using_date_of_measurement = get_integer(lines, "Archive using date of measurement", 0) == 1;
  s.kalda_ole_server = get_string(lines, "KALDA OLE server", s.kalda_ole_server);
  s.ignore_remote_path = get_integer(lines, "Ignore remote path", 0) == 1;
  s.external_archive_directory = get_string(lines, "External archive directory", "");
  if (!s.external_archive_directory.empty()) s.external_archive_directory = with_slash(s.external_archive_directory);
  s.save_scan_files_to_archive = get_integer(lines, "Save scan files to archive", 1);
  s.save_result_files_to_archive = get_integer(lines, "Save result files to archive", 1);
  s.use_production_table = get_integer(lines, "Use production table", 0) == 1;
  s.configuration_retry_interval = std::max(0, get_integer(lines, "Configuration retry interval", 0));
  return s;
}

std::string installation_problem(const std::string& kalda_path) {
  if (!is_folder(kalda_path)) return "The root folder " + kalda_path + " does not exist.";
  if (!is_folder(kalda_path + "database"))
    return "No installation in " + kalda_path + ": the folder " + kalda_path +
           "database/ (active product and products) is missing. Name the root folder of an installation in the "
           "first line of \"kalda_path.ini\" beside the program, or start the program through the link in an "
           "installation's root folder.";
  return {};
}

std::int32_t get_program_instance(const std::string& executable_path) {
  const std::string file = without_extension(executable_path) + "_instance.ini";
  if (!is_file(file)) return 0;
  std::int32_t value = 0;
  if (integer_from_string(trim(first_line_of(file)), value)) return value;
  return 0;
}

measurement_name get_name_and_position(const std::string& file_name) {
  measurement_name m;
  const std::string sep = "___";
  const auto first = file_name.find(sep);
  m.valid = first != std::string::npos;
  if (!m.valid) {
    m.sample = file_name;
    return m;
  }
  m.sample = file_name.substr(0, first);
  std::string rest = file_name.substr(first + 3);
  auto up_to_dot = [](const std::string& s) { return s.substr(0, s.find('.')); };
  auto next = rest.find(sep);
  if (next == std::string::npos) {
    m.spectrum = up_to_dot(rest);
    return m;
  }
  m.spectrum = rest.substr(0, next);
  rest = rest.substr(next + 3);
  for (std::int32_t* p : {&m.x, &m.y, &m.z}) {
    next = rest.find(sep);
    const std::string element = next == std::string::npos ? up_to_dot(rest) : rest.substr(0, next);
    std::int32_t v = 0;
    const bool read = integer_from_string(element, v);
    *p = read ? v : missing_position;
    if (!read && m.unreadable_position.empty()) m.unreadable_position = element.empty() ? "(empty)" : element;
    if (next == std::string::npos) break;
    rest = rest.substr(next + 3);
  }
  return m;
}

std::string sample_name_including_position_info(const std::string& sample, std::int32_t x, std::int32_t y,
                                                std::int32_t z) {
  std::string s = sample;
  for (std::int32_t v : {x, y, z})
    if (v != missing_position) s += "___" + std::to_string(v);
  return s;
}

std::string make_core_name(const std::string& sample, const std::string& spectrum, std::int32_t x, std::int32_t y,
                           std::int32_t z, const std::string& extension) {
  std::string s = sample + "___" + spectrum;
  for (std::int32_t v : {x, y, z})
    if (v != missing_position) s += "___" + std::to_string(v);
  return s + extension;
}

std::optional<product_info> read_product_info(const std::string& path, std::string* error) {
  settings_lines lines;
  std::string e;
  if (!read_settings_file(path, lines, &e)) {
    if (error) *error = e;
    return std::nullopt;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  if (lines.size() < 6) return fail("too few lines");
  product_info info;
  info.title = lines[1];
  std::int32_t h = 0;
  if (!leading_integer(lines[5], h) || h < 0 || h > 1000) return fail("line 6 is no number of heads");
  std::size_t at = 6;
  for (std::int32_t k = 0; k < h; ++k, at += 6) {
    if (at + 6 > lines.size()) return fail("too few lines for head " + std::to_string(k + 1));
    product_info::head head;
    head.name = lines[at + 1];
    head.previous_name = lines[at + 3];
    if (!leading_real(lines[at + 5], head.time_limit))
      return fail("the time limit of head " + std::to_string(k + 1) + " is no number");
    if (head.name.empty()) return fail("head " + std::to_string(k + 1) + " has no name");
    info.heads.push_back(std::move(head));
  }
  info.start_minimized = at < lines.size() && lower(trim(lines[at])) == "start minimized";
  return info;
}

// ---------------------------------------------------------------------------
// Station
// ---------------------------------------------------------------------------

Tlumexa_inline_analysis::Tlumexa_inline_analysis(station_options options, engine_factory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

Tlumexa_inline_analysis::~Tlumexa_inline_analysis() = default;

void Tlumexa_inline_analysis::changed() {
  if (on_change) on_change();
}

void Tlumexa_inline_analysis::add_message(const std::string& line) { messages_.push_back(line); }

std::string Tlumexa_inline_analysis::message_log_file() const {
  return without_extension(options_.executable_path) + "_messages.txt";
}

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
  busy_ = true;
  const bool ok = start_here();
  run_waiting_answers();
  busy_ = false;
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
  if (settings_.use_production_table && !halvar_access_form_) {
    // The connection string may hold a password: it lives in the secret store only.
    auto form = std::make_unique<Tquenta_sql_access_form>();
    form->form_create(secret_store());
    if (form->connection_string_editor.empty())
      show("The production table is switched on in kalda.ini, but no connection string of the process database "
           "is stored: the station watches the measurement folders.",
           message_kind::warning);
    else
      use_production_table(std::move(form));
  }
  const bool ok = start_ole_servers();
  if (!ok)
    show("An OLE server of type " + settings_.kalda_ole_server + " could not be created properly. Close the program!",
         message_kind::error);
  live_signal_file_ = kalda_path_ + "live_signals/" + fs::path(options_.executable_path).stem().string() + ".alv";
  this_instance_ = get_program_instance(options_.executable_path);
  product_.clear();
  if (new_product()) load_new_product();
  first_action_ = true;
  changed();
  return ok;
}

// ---- engine instances ----

bool Tlumexa_inline_analysis::generate_server(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  try {
    auto engine = factory_(settings_.kalda_ole_server);
    if (!engine) return false;
    engine->wait_until_ready();
    slot = instance_slot{};
    slot.engine = std::move(engine);
    return true;
  } catch (const std::exception& e) {
    message_board_message(e.what());
    return false;
  }
}

bool Tlumexa_inline_analysis::start_ole_servers() {
  instances_.clear();
  instances_.resize(static_cast<std::size_t>(std::max(options_.number_of_instances, 0)));
  for (int i = 0; i < number_of_instances(); ++i) {
    if (generate_server(i)) {
      instances_[static_cast<std::size_t>(i)].generation = 1;
      continue;
    }
    show("Error: Generation of OLE server #" + std::to_string(i) + " failed.\n\rWill try again now ...");
    Delay(options_.retry_wait_ms);
    if (!generate_server(i)) return false;
    instances_[static_cast<std::size_t>(i)].generation = 1;
  }
  return true;
}

void Tlumexa_inline_analysis::restart_instance(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  const int generation = slot.generation;
  const std::uint64_t ticket = slot.ticket + 1;
  slot.engine.reset();  // releasing the old instance ends its process
  slot = instance_slot{};
  slot.generation = generation;
  slot.ticket = ticket;
  // Tried again on every tick while it fails; said once.
  const std::string fault = "create:" + std::to_string(i);
  try {
    slot.engine = factory_(settings_.kalda_ole_server);
  } catch (const std::exception& e) {
    report_fault(fault, "QUOR instance " + std::to_string(i) + " could not be created again: " + e.what());
  }
  if (!slot.engine) return;
  if (slot.engine->runs_detached()) {
    // It starts and loads the configuration on its own thread: the other
    // instances go on meanwhile.
    set_up_detached(i);
    return;
  }
  fault_over(fault);
  ++slot.generation;
  message_board_message("QUOR instance " + std::to_string(i) + " was started again.");
  if (!product_.empty() && !heads_.empty()) {
    load_quor_config(i);
    display_quor_instances(i);
  }
}

void Tlumexa_inline_analysis::release_instance(int i, const std::string& reason, engine_error::kind kind) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  message_board_message("QUOR instance " + std::to_string(i) + ": " + reason);
  // An error of the engine's own is no fault of the sample: it goes back to
  // "new" uncounted and is analysed on the next engine. A sample whose data
  // were refused is blamed, and so is one whose engine died or hung, which
  // the sample itself may have caused.
  // Neither is a configuration that no longer loads (the product's fault):
  // the engine is kept, and it takes samples again when the file loads.
  const bool configuration_missing = !slot.configured;
  const bool engine_fault = kind == engine_error::kind::engine_fault;
  if (slot.busy) {
    return_sample_files(slot.record, !engine_fault && !configuration_missing);
    slot.busy = false;
  }
  slot.prep_finished = true;
  slot.stop_requested = false;
  slot.pending = false;
  ++slot.ticket;
  // An engine that refused the sample's data works: only the sample is blamed.
  if (kind != engine_error::kind::refused && !configuration_missing) ++slot.failures;
  const bool gone = !slot.engine || !slot.engine->alive();
  if (closing_) {
    slot.engine.reset();  // the station is closing: the instance is let go, not started again
    return;
  }
  if (gone || (engine_fault && !configuration_missing) || kind == engine_error::kind::no_answer ||
      slot.failures >= options_.instance_failure_limit)
    restart_instance(i);
}

// ---- engines with a thread of their own ----

// What a job on an instance's thread found out; read on the station's thread.
struct Tlumexa_inline_analysis::job_outcome {
  bool failed = false;  // a call failed: error and kind say how
  std::string error;
  engine_error::kind kind = engine_error::kind::failed;
  bool started = true;  // the engine process started (a re-created instance)
  std::int32_t fitting = 0;
  double start_deviation = 0.0;
  bool configuration_loaded = false;
  std::string configuration_reason;  // why the configuration did not load
  std::vector<std::string> notes;    // for the message board
  // The result of a fit that ended, or why it could not be read.
  fit_result result;
  bool read_failed = false;
  std::string read_error;
  engine_error::kind read_kind = engine_error::kind::failed;
};

void Tlumexa_inline_analysis::job_answer(std::function<void()> answer) {
  if (closed_) return;
  if (busy_) {
    waiting_answers_.push_back(std::move(answer));
    return;
  }
  busy_ = true;
  try {
    answer();
    run_waiting_answers();
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  busy_ = false;
  changed();
}

void Tlumexa_inline_analysis::run_waiting_answers() {
  while (!waiting_answers_.empty() && !closed_) {
    auto answer = std::move(waiting_answers_.front());
    waiting_answers_.erase(waiting_answers_.begin());
    answer();
  }
}

void Tlumexa_inline_analysis::set_up_detached(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  // What loading and placing need, taken now (as load_quor_config and
  // display_quor_instances take it for one instance).
  const bool load = !product_.empty() && !heads_.empty();
  std::string configuration;
  bool exists = false;
  int w = 0, h = 0, top = 0, left = 0;
  std::optional<std::array<int, 4>> display;
  if (load) {
    configuration = !configuration_.empty() ? configuration_
                                            : product_folder(kalda_path_, product_) +
                                                  heads_[static_cast<std::size_t>(current_lx_ - 1)].name + "/quor.oqd";
    if (configuration != configuration_) {
      configuration_ = configuration;
      configuration_trouble_.reset();
      for (auto& s : instances_) s.configured = false;
    }
    exists = is_file(configuration);
    const int n = number_of_instances();
    w = n > 1 ? options_.screen_width / n : options_.screen_width / 2;
    h = (3 * w) / 5;
    top = options_.screen_height - h;
    left = w * i;
    const std::string file =
        product_folder(kalda_path_, product_) + "quor_instance_display_" + std::to_string(i + 1) + ".ini";
    settings_lines lines;
    if (is_file(file) && read_settings_file(file, lines))
      display = std::array<int, 4>{get_integer_from_strings("left", lines, 0), get_integer_from_strings("top", lines, 0),
                                   get_integer_from_strings("width", lines, 0),
                                   get_integer_from_strings("height", lines, 0)};
  }
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  const std::string number = std::to_string(i);
  slot.engine->run_detached(
      [=](engine_instance& e) {
        try {
          e.wait_until_ready();
        } catch (const std::exception& ex) {
          out->started = false;
          out->error = ex.what();
          return;
        }
        if (!load) return;
        if (!exists) {
          out->configuration_reason = "the file does not exist";
        } else {
          try {
            e.configuration_file(configuration);
            out->configuration_loaded = true;
          } catch (const std::exception& ex) {
            // Whatever the engine answered, the file is the cause.
            out->configuration_reason = ex.what();
          }
        }
        if (out->configuration_loaded) {
          try {
            e.main_window_width(w);
            e.main_window_height(h);
            e.main_window_top(top);
            e.main_window_left(left);
          } catch (const std::exception& ex) {
            out->notes.push_back("QUOR instance " + number + " could not be placed: " + ex.what());
          }
        }
        try {
          if (!display) {
            e.hide();
          } else {
            e.main_window_left((*display)[0]);
            e.main_window_top((*display)[1]);
            e.main_window_width((*display)[2]);
            e.main_window_height((*display)[3]);
            e.show();
          }
        } catch (const std::exception& ex) {
          out->notes.push_back("QUOR instance " + number + " could not be placed: " + ex.what());
        }
      },
      [this, i, ticket, out, load] {
        job_answer([this, i, ticket, out, load] {
          auto& s = instances_[static_cast<std::size_t>(i)];
          if (s.ticket != ticket) return;
          s.pending = false;
          const std::string fault = "create:" + std::to_string(i);
          if (!out->started) {
            report_fault(fault, "QUOR instance " + std::to_string(i) + " could not be created again: " + out->error);
            s.engine.reset();  // tried again on the next tick
            return;
          }
          fault_over(fault);
          ++s.generation;
          message_board_message("QUOR instance " + std::to_string(i) + " was started again.");
          for (const auto& note : out->notes) message_board_message(note);
          if (!load) return;
          s.configured = out->configuration_loaded;
          if (s.configured) s.holds_fit_values = false;
          configuration_result(out->configuration_reason);
          if (s.configured && online_ && !closing_) process_new_files();
        });
      });
}

void Tlumexa_inline_analysis::hand_over_detached(int ci, int h, const measurement_name& m,
                                                 std::vector<std::string> start_values) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  const auto& head = heads_[static_cast<std::size_t>(h)];
  sample_record& r = slot.record;
  // Everything the engine is given, taken now.
  struct channel_load {
    std::string name, file;
    bool correction = false;
    float minimum = 0.0f, maximum = 0.0f;
    std::int32_t points = 0;
    std::vector<float> values;
    std::int32_t option = 0;
  };
  std::vector<channel_load> channels;
  for (std::size_t k = 0; k < head.the_spectra.size(); ++k) {
    const auto& channel = head.the_spectra[k];
    const std::string file = r.in_progress_path + r.file_names[k];
    if (k == 0) {
      std::error_code ec;
      const auto t = fs::last_write_time(file, ec);
      r.date_of_measurement = ec ? std::chrono::system_clock::now()
                                 : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                       std::chrono::file_clock::to_sys(t));
    }
    channels.push_back({channel.name, file, channel.no_points_correction_data > 2, channel.min_correction,
                        channel.max_correction, channel.no_points_correction_data, channel.correction_data,
                        channel.option});
  }
  const std::string name = sample_name_including_position_info(m.sample, m.x, m.y, m.z);
  // Without start values an engine that has fitted loads the configuration again.
  const bool reload = start_value_pairs(start_values, true).empty() && slot.holds_fit_values;
  if (reload && !is_file(configuration_)) {
    slot.configured = false;
    configuration_result("the file does not exist");
    release_instance(ci, "hand-over of sample " + name + " failed: the engine configuration " + configuration_ +
                             " cannot be loaded: the file does not exist");
    return;
  }
  const std::string configuration = configuration_;
  const std::string fps = product_folder(kalda_path_, product_) + head.name + "/fit_parameters.fps";
  const bool use_fps = is_file(fps);
  const auto pairs = start_value_pairs(start_values);
  const std::string description =
      m.sample + " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.z);
  const float time_limit = r.time_limit;
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  slot.engine->run_detached(
      [=](engine_instance& e) {
        try {
          // The station takes an instance as idle only when it says so.
          if (e.fitting() != 0) throw engine_error("the engine is still fitting", engine_error::kind::engine_fault);
          if (reload) {
            try {
              e.configuration_file(configuration);
              out->configuration_loaded = true;
            } catch (const std::exception& ex) {
              out->configuration_reason = ex.what();
              return;
            }
          }
          for (const auto& c : channels) {
            if (c.correction) e.set_correction_by_name(c.name, c.minimum, c.maximum, c.points, c.values);
            e.import_measurement_by_name(c.name, c.file, c.option);
          }
          if (use_fps) e.fit_parameter_set(fps);
          for (const auto& [parameter, value] : pairs) e.set_fit_parameter_by_name(parameter, value);
          e.sample_description(description);
          e.fit_time_threshold_seconds(time_limit);
          e.update_data();
          out->start_deviation = e.fit_deviation();
          e.start();
        } catch (const std::exception& ex) {
          out->failed = true;
          out->error = ex.what();
          out->kind = kind_of(ex);
        }
      },
      [this, ci, ticket, out, name] {
        job_answer([this, ci, ticket, out, name] {
          auto& s = instances_[static_cast<std::size_t>(ci)];
          if (s.ticket != ticket || !s.busy || s.prep_finished) return;
          s.pending = false;
          if (!out->configuration_reason.empty()) {
            // The file has changed since and no longer loads: the samples wait for it.
            s.configured = false;
            configuration_result(out->configuration_reason);
            release_instance(ci, "hand-over of sample " + name + " failed: the engine configuration " + configuration_ +
                                     " cannot be loaded: " + out->configuration_reason);
            return;
          }
          if (out->configuration_loaded) {
            s.configured = true;
            s.holds_fit_values = false;
          }
          if (out->failed) {
            release_instance(ci, "hand-over of sample " + name + " failed: " + out->error, out->kind);
            return;
          }
          s.start_deviation = static_cast<float>(out->start_deviation);
          s.holds_fit_values = true;
          s.started = options_.now();
          s.prep_finished = true;
          s.failures = 0;
          hand_over_failures_.erase(s.record.new_path + name);
          watch_fit(ci);
        });
      });
}

void Tlumexa_inline_analysis::watch_fit(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  const auto pause = std::chrono::milliseconds(std::max<std::uint32_t>(options_.scan_poll_interval_ms, 1));
  const bool stopped = slot.stop_requested;
  slot.engine->run_detached(
      [this, out, pause, stopped](engine_instance& e) {
        // Half a second at most: other calls of the station on this engine
        // wait behind the watch, and the time limit is checked in between.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        try {
          while ((out->fitting = e.fitting()) == 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(pause);
        } catch (const std::exception& ex) {
          out->failed = true;
          out->error = ex.what();
          out->kind = kind_of(ex);
          return;
        }
        if (out->fitting != 0) return;
        // The fit has ended: its result is read here too (read_fit_result asks the engine only).
        try {
          out->result = read_fit_result(e, stopped);
        } catch (const std::exception& ex) {
          out->read_failed = true;
          out->read_error = ex.what();
          out->read_kind = kind_of(ex);
        }
      },
      [this, i, ticket, out] {
        job_answer([this, i, ticket, out] {
          if (instances_[static_cast<std::size_t>(i)].ticket == ticket) fit_watched(i, *out);
        });
      });
}

void Tlumexa_inline_analysis::fit_watched(int i, const job_outcome& out) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.pending = false;
  if (!slot.engine || !slot.busy || !slot.prep_finished) return;
  if (out.failed) {
    release_instance(i, "fitting failed: " + out.error, out.kind);
    return;
  }
  if (out.fitting == 0) {
    save_fit_results(i, &out);
    // The instance is free: a waiting sample goes to it now, not at the next tick.
    if (!slot.busy && online_ && !closing_) process_new_files();
    return;
  }
  if (check_time_limit(i) && slot.busy && !slot.pending) watch_fit(i);
}

int Tlumexa_inline_analysis::available_quor_instance() {
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine || slot.busy || !slot.prep_finished || !slot.configured || slot.pending) continue;
    // An engine on a thread of its own is asked at the hand-over, where a wait holds no one.
    if (slot.engine->runs_detached()) return i;
    if (instance_fitting(i) == 0) return i;
  }
  return -1;
}

namespace {

void window_call(engine_instance* engine, int i, const char* what, const std::function<void(engine_instance&)>& call) {
  if (!engine) return;
  try {
    call(*engine);
  } catch (const std::exception& e) {
    message_board_message("QUOR instance " + std::to_string(i) + ": " + what + " failed: " + e.what());
  }
}

}  // namespace

void Tlumexa_inline_analysis::while_busy(const std::function<void()>& f) {
  // The answer of a job that comes while f waits for an engine waits for f:
  // it may release the very instance f calls.
  if (busy_) {
    f();
    return;
  }
  busy_ = true;
  try {
    f();
    run_waiting_answers();
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

void Tlumexa_inline_analysis::show_instance(int i) {
  if (i < 1 || i > number_of_instances()) return;
  const int w = options_.screen_width / 6, h = options_.screen_height / 6;
  while_busy([&] {
    window_call(instances_[static_cast<std::size_t>(i - 1)].engine.get(), i - 1, "show", [&](engine_instance& e) {
      e.main_window_left(w);
      e.main_window_top(h);
      e.main_window_width(w * 4);
      e.main_window_height(h * 4);
      e.show();
    });
  });
}

void Tlumexa_inline_analysis::hide_instance(int i) {
  if (i < 1 || i > number_of_instances()) return;
  while_busy([&] {
    window_call(instances_[static_cast<std::size_t>(i - 1)].engine.get(), i - 1, "hide",
                [](engine_instance& e) { e.hide(); });
  });
}

void Tlumexa_inline_analysis::show_all_instances() {
  while_busy([&] {
    for (int i = 0; i < number_of_instances(); ++i)
      window_call(instances_[static_cast<std::size_t>(i)].engine.get(), i, "show",
                  [](engine_instance& e) { e.show(); });
  });
}

void Tlumexa_inline_analysis::hide_all_instances() {
  while_busy([&] {
    for (int i = 0; i < number_of_instances(); ++i)
      window_call(instances_[static_cast<std::size_t>(i)].engine.get(), i, "hide",
                  [](engine_instance& e) { e.hide(); });
  });
}

std::optional<std::int32_t> Tlumexa_inline_analysis::instance_fitting(int i) {
  try {
    return instances_[static_cast<std::size_t>(i)].engine->fitting();
  } catch (const std::exception& e) {
    release_instance(i, std::string("fitting failed: ") + e.what(), kind_of(e));
    return std::nullopt;
  }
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
  results_path_ = results_folder(kalda_path_, product_);
  if (!is_folder(results_path_) && !create_folder(results_path_)) show(results_path_ + " could not be created!");
  current_lx_ = 1;
  load_quor_config();
  display_quor_instances();
  recover_in_progress_files();
  go_online();
}

void Tlumexa_inline_analysis::load_quor_config(int only_instance) {
  if (heads_.empty()) return;
  // A product load takes the configuration of the current head (the first);
  // an instance started again loads what the others hold.
  const std::string configuration =
      only_instance >= 0 && !configuration_.empty()
          ? configuration_
          : product_folder(kalda_path_, product_) + heads_[static_cast<std::size_t>(current_lx_ - 1)].name + "/quor.oqd";
  if (configuration != configuration_) {
    // Another product: what the engines hold is no longer its configuration.
    configuration_ = configuration;
    configuration_trouble_.reset();
    for (auto& slot : instances_) slot.configured = false;
  }
  const int n = number_of_instances();
  const int w = n > 1 ? options_.screen_width / n : options_.screen_width / 2;
  const int h = (3 * w) / 5;
  std::string failure;
  for (int i = 0; i < n; ++i) {
    if (only_instance >= 0 && i != only_instance) continue;
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine) continue;
    std::string reason;
    if (!load_configuration_into(i, reason)) {
      if (failure.empty()) failure = reason;
      continue;
    }
    try {
      slot.engine->main_window_width(w);
      slot.engine->main_window_height(h);
      slot.engine->main_window_top(options_.screen_height - h);
      slot.engine->main_window_left(w * i);
    } catch (const std::exception& e) {
      message_board_message("QUOR instance " + std::to_string(i) + " could not be placed: " + e.what());
    }
  }
  configuration_result(failure);
}

bool Tlumexa_inline_analysis::load_configuration_into(int i, std::string& reason) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.configured = false;
  if (!is_file(configuration_)) {
    reason = "the file does not exist";
    return false;
  }
  try {
    slot.engine->configuration_file(configuration_);
  } catch (const std::exception& e) {
    // Whatever the engine answered (or if it ended while loading), the file
    // is the cause: the engine had its configuration to load and nothing else.
    reason = e.what();
    return false;
  }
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
    const std::string file =
        product_folder(kalda_path_, product_) + "quor_instance_display_" + std::to_string(k + 1) + ".ini";
    try {
      settings_lines lines;
      if (!is_file(file) || !read_settings_file(file, lines)) {
        slot.engine->hide();
        continue;
      }
      slot.engine->main_window_left(get_integer_from_strings("left", lines, 0));
      slot.engine->main_window_top(get_integer_from_strings("top", lines, 0));
      slot.engine->main_window_width(get_integer_from_strings("width", lines, 0));
      slot.engine->main_window_height(get_integer_from_strings("height", lines, 0));
      slot.engine->show();
    } catch (const std::exception& e) {
      message_board_message("QUOR instance " + std::to_string(k) + " could not be placed: " + e.what());
    }
  }
}

void Tlumexa_inline_analysis::recover_in_progress_files() {
  // Filings that an earlier run recorded but did not finish are finished
  // first; their files stay in "in progress" until they are.
  load_filing_records();
  advance_filings();
  // Other files left in "in progress" by an earlier run that ended without
  // filing them go back to "new", so that their samples are analysed.
  std::set<std::string> held;
  for (const auto& slot : instances_)
    if (slot.busy)
      for (const auto& name : slot.record.file_names) held.insert(slot.record.in_progress_path + name);
  for (std::size_t h = 0; h < head_paths_.size(); ++h) {
    const auto& p = head_paths_[h];
    // A scan head's "in progress" may hold the copy that shows a scan being
    // analysed; the scan itself then still waits in "new".
    const bool scan_head = h < heads_.size() && heads_[h].default_extension == "scn";
    std::vector<std::string> names;
    get_filenames(p.in_progress_path, "*", names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string source = p.in_progress_path + name;
      if (held.count(source) || held_by_filing(source)) continue;
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".filing") == 0) continue;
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

// ---- polling ----

void Tlumexa_inline_analysis::tick() {
  // Not inside a job's answer (whose waits keep the events flowing).
  if (closed_ || installation_missing_ || busy_) return;
  if (first_action_) {
    first_action_ = false;
    changed();
    return;
  }
  in_tick_ = true;
  busy_ = true;
  last_progress_ = options_.now();
  try {
    for (int i = 0; i < number_of_instances(); ++i)
      if (!instances_[static_cast<std::size_t>(i)].engine) restart_instance(i);
    retry_configuration();
    // Results still owed are filed first.
    advance_filings();
    if (new_product()) {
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
    for (auto it = faults_.lower_bound("poll:"); it != faults_.end() && it->first.rfind("poll:", 0) == 0;) {
      it = faults_.erase(it);
      polling_failed = true;
    }
    if (polling_failed) {
      message_board_message("Polling works again.");
      add_message("Polling works again.");
    }
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  try {
    run_waiting_answers();
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  busy_ = false;
  in_tick_ = false;
  changed();
}

void Tlumexa_inline_analysis::process_new_files() {
  if (use_halvar_database()) {
    process_production_table();
    return;
  }
  const int n = static_cast<int>(heads_.size());
  for (int h = 0; h < n; ++h) {
    current_lx_ = h + 1;
    const auto& head = heads_[static_cast<std::size_t>(h)];
    const std::string mask = head.default_extension == "scn" && this_instance_ > 0
                                 ? "*.sc" + std::to_string(this_instance_)
                                 : "*." + head.default_extension;
    no_files_to_be_processed_ = no_Files_in_folder(head_paths_[static_cast<std::size_t>(h)].new_path, mask);
    message_line_2_ = "Product " + product_ + " investigated by " + head.name;
    if (no_files_to_be_processed_ > 0) {
      message_line_ = make_time_string() + "    Files to be analyzed: " + std::to_string(no_files_to_be_processed_);
      refuse_special_files(h, mask);
      if (head.default_extension != "scn") check_waiting_files(h);
      do_analysis(h);
    } else {
      message_line_ = make_time_string() + "  No files to be analyzed ...";
    }
  }
}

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
  for (const auto key : std::set<std::pair<std::int32_t, std::int32_t>>(tables_to_delete_))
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
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const halvar_record& first = *group.front();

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
  r.from_table = true;
  r.plate = first.plate;
  r.position = first.position;
  r.sample = std::to_string(first.plate);
  r.x = static_cast<std::int32_t>(std::lround(first.position_x));
  r.y = static_cast<std::int32_t>(std::lround(first.position_y));
  r.z = 0;
  r.time_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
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
  try {
    restore_configuration_values(ci, !start_value_pairs(start_values, true).empty());
    for (const auto& channel : head.the_spectra) {
      if (channel.no_points_correction_data > 2)
        engine.set_correction_by_name(channel.name, channel.min_correction, channel.max_correction,
                                      channel.no_points_correction_data, channel.correction_data);
      engine.read_quenta_halvar_spectra(r.plate, r.position, first.light_source, r.x, r.y);
    }
    const std::string fps = product_folder(kalda_path_, product_) + head.name + "/fit_parameters.fps";
    if (is_file(fps)) engine.fit_parameter_set(fps);
    give_start_values(engine, start_values);
    engine.sample_description(r.sample + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
                              std::to_string(r.z));
    engine.fit_time_threshold_seconds(r.time_limit);
    engine.update_data();
    slot.start_deviation = static_cast<float>(engine.fit_deviation());
    engine.start();
    slot.holds_fit_values = true;
  } catch (const std::exception& e) {
    release_instance(ci, "hand-over of plate " + r.sample + " position " + std::to_string(r.position) +
                             " failed: " + e.what(),
                     kind_of(e));
    return false;
  }
  slot.started = options_.now();
  slot.prep_finished = true;
  slot.failures = 0;
  add_message("Fit started on QUOR instance " + std::to_string(ci) + "\n\rfor sample " + r.sample + "   " +
              std::to_string(r.y));
  return true;
}

void Tlumexa_inline_analysis::do_analysis(int h) {
  if (heads_[static_cast<std::size_t>(h)].default_extension == "scn") {
    if (options_.traverse)
      process_scan_file_traverse(h);
    else
      process_scan_file_inline(h);
    return;
  }
  process_individual_spectra(h);
}

void Tlumexa_inline_analysis::process_individual_spectra(int h) {
  if (available_quor_instance() == -1) return;
  auto& head = heads_[static_cast<std::size_t>(h)];
  std::vector<std::string> list;
  get_filenames(head_paths_[static_cast<std::size_t>(h)].new_path, "*." + head.default_extension, list);
  keep_regular_files(head_paths_[static_cast<std::size_t>(h)].new_path, list);
  std::sort(list.begin(), list.end());
  if (list.empty()) return;
  head.load_correction_data();
  process_files(h, std::move(list));
}

namespace {

// The files of one sample position in a listing of "new": per channel the
// name of its file (empty while it is missing).
struct listed_sample {
  measurement_name m;
  std::vector<std::string> files;
  bool complete() const {
    return std::none_of(files.begin(), files.end(), [](const std::string& f) { return f.empty(); });
  }
};

// Groups the names of a listing by sample position. Files are taken by
// their own names, so a position written with leading zeros or an extension
// in other letter case still makes its sample. Names that cannot belong to
// any sample are left out (check_waiting_files files them under "failed").
std::vector<listed_sample> group_samples(const lumexa& head, const std::vector<std::string>& list) {
  std::vector<listed_sample> samples;
  std::map<std::string, std::size_t> index;
  for (const auto& file : list) {
    if (has_control_characters(file)) continue;
    const measurement_name m = get_name_and_position(file);
    if (!m.valid || !m.unreadable_position.empty()) continue;
    const auto channel = std::find_if(head.the_spectra.begin(), head.the_spectra.end(),
                                      [&](const a_kalda_spectrum& c) { return c.name == m.spectrum; });
    if (channel == head.the_spectra.end()) continue;
    const std::string key = sample_name_including_position_info(m.sample, m.x, m.y, m.z);
    auto [it, inserted] = index.try_emplace(key, samples.size());
    if (inserted) {
      samples.push_back({m, std::vector<std::string>(head.the_spectra.size())});
    }
    auto& slot = samples[it->second].files[static_cast<std::size_t>(channel - head.the_spectra.begin())];
    if (slot.empty()) slot = file;  // a second file of the same channel waits for its turn
  }
  return samples;
}

}  // namespace

void Tlumexa_inline_analysis::check_waiting_files(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  std::vector<std::string> list;
  get_filenames(paths.new_path, "*." + head.default_extension, list);
  keep_regular_files(paths.new_path, list);
  std::sort(list.begin(), list.end());
  // Names that can never make a sample go at once.
  for (const auto& file : list) {
    if (has_control_characters(file)) {
      file_failed(h, file, "its name holds control characters");
      continue;
    }
    const measurement_name m = get_name_and_position(file);
    if (!m.valid)
      file_failed(h, file, "its name holds no \"___\" between sample and spectrum name");
    else if (!m.unreadable_position.empty())
      file_failed(h, file, "its position \"" + m.unreadable_position + "\" is no whole number");
    else if (std::none_of(head.the_spectra.begin(), head.the_spectra.end(),
                          [&](const a_kalda_spectrum& c) { return c.name == m.spectrum; }))
      file_failed(h, file, "the head " + head.name + " has no spectrum channel \"" + m.spectrum + "\"");
  }
  // Files of a sample that stays incomplete go after the head's time limit.
  const float head_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
  const double limit = head_limit > 0.0f ? head_limit : options_.fit_time_margin_seconds;
  const auto now = options_.now();
  std::set<std::string> waiting;
  for (const auto& sample : group_samples(head, list)) {
    bool late = false;
    for (const auto& f : sample.files) {
      if (f.empty()) continue;
      const std::string path = paths.new_path + f;
      waiting.insert(path);
      const auto seen = first_seen_.try_emplace(path, now).first->second;
      late = late || std::chrono::duration<double>(now - seen).count() > limit;
    }
    if (sample.complete() || !late) continue;
    std::string missing;
    for (std::size_t k = 0; k < sample.files.size(); ++k)
      if (sample.files[k].empty()) missing += (missing.empty() ? "" : ", ") + head.the_spectra[k].name;
    for (const auto& f : sample.files)
      if (!f.empty())
        file_failed(h, f,
                    "the file of channel " + missing + " did not arrive within the head's time limit of " +
                        result_number_text(limit) + " s");
  }
  // Forget files of this folder that have gone or completed their sample.
  const std::string prefix = paths.new_path;
  for (auto it = first_seen_.lower_bound(prefix); it != first_seen_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    if (!waiting.count(it->first))
      it = first_seen_.erase(it);
    else
      ++it;
  }
}

struct Tlumexa_inline_analysis::file_state : entry_state {
  file_state() = default;
  explicit file_state(const entry_state& e) : entry_state(e) {}
};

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
  first_seen_.erase(source);
  const entry_state entry = entry_state_of(source);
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
    const entry_state e = entry_state_of(paths.new_path + name);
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
                                          const std::map<std::string, file_state>& seen) {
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
      if (it == seen.end() || !same_entry(it->second, entry_state_of(paths.in_progress_path + name))) {
        ok = false;
        changed = true;
      }
    }
  if (ok) {
    fault_over("copy:" + paths.in_progress_path, "Measurement files are taken into " + paths.in_progress_path + " again.");
    return true;
  }
  for (const auto& name : taken) return_to_new(paths.in_progress_path, paths.new_path, paths.failed_path, name);
  if (changed) {
    const std::string text = "The files of sample " + sample + " changed while they were taken from " + paths.new_path +
                             ": the sample waits there for the next round.";
    message_board_message(text);
    add_message(text);
  }
  return false;
}

void Tlumexa_inline_analysis::process_files(int h, std::vector<std::string> list) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  auto samples = group_samples(head, list);

  // One closed-file test for the files of all complete samples; a file
  // counts as seen closed when it is the same file, unchanged, before and
  // after the test.
  std::vector<std::string> full;
  for (const auto& sample : samples)
    if (sample.complete())
      for (const auto& f : sample.files) full.push_back(paths.new_path + f);
  std::map<std::string, file_state> seen;
  for (const auto& f : full) seen[f] = file_state(entry_state_of(f));
  const auto closed_flags = files_are_closed(full, options_.closed_file_interval_ms);
  std::map<std::string, bool> closed;
  for (std::size_t i = 0; i < full.size(); ++i)
    closed[full[i]] = closed_flags[i] && same_entry(seen[full[i]], entry_state_of(full[i]));
  if (!full.empty() && options_.intake_step) options_.intake_step("seen");

  for (const auto& sample : samples) {
    if (!sample.complete()) continue;
    const measurement_name& m = sample.m;
    // The earlier delivery of this sample position is still being analysed
    // or filed: this one waits until its names are free in "in progress".
    if (std::any_of(sample.files.begin(), sample.files.end(),
                    [&](const std::string& f) { return entry_exists(paths.in_progress_path + f); }))
      continue;
    // A file beyond the measurement limit could never be read by an engine:
    // it goes to "failed" at once, told once, and the other files of its
    // sample wait for it as for a missing one.
    bool refused = false;
    for (const auto& core : sample.files) {
      const std::string refusal = file_size_refusal(paths.new_path + core, measurement_file_limit);
      if (refusal.empty()) continue;
      file_failed(h, core, refusal);
      refused = true;
    }
    if (refused) continue;
    const int ci = available_quor_instance();
    if (ci == -1) break;

    std::string text = "Sample: " + m.sample + "\n\rNumber of spectra: " + std::to_string(head.the_spectra.size());
    bool all_closed = !head.the_spectra.empty();
    for (const auto& core : sample.files) {
      text += "\n\r" + paths.new_path + core;
      if (!closed[paths.new_path + core]) all_closed = false;
    }
    message_line_2_ = text;
    // The files are moved, never copied and deleted by name: a file the
    // head writes again meanwhile is a new file that stays in "new".
    if (all_closed && take_sample(h, sample_name_including_position_info(m.sample, m.x, m.y, m.z), sample.files, seen))
      start_fit(ci, h, m, sample.files);
  }
}

bool Tlumexa_inline_analysis::start_fit(int ci, int h, const measurement_name& m,
                                        const std::vector<std::string>& files) {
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
  r.sample = m.sample;
  r.x = m.x;
  r.y = m.y;
  r.z = m.z;
  r.time_limit = head_infos_[static_cast<std::size_t>(h)].time_limit;
  r.file_names = files;

  engine_instance& engine = *slot.engine;
  const auto start_values = previous_result_values(h, m);
  if (engine.runs_detached()) {
    hand_over_detached(ci, h, m, start_values);
    return true;
  }
  try {
    restore_configuration_values(ci, !start_value_pairs(start_values, true).empty());
    for (std::size_t k = 0; k < head.the_spectra.size(); ++k) {
      const auto& channel = head.the_spectra[k];
      const std::string file = paths.in_progress_path + r.file_names[k];
      if (k == 0) {
        std::error_code ec;
        const auto t = fs::last_write_time(file, ec);
        r.date_of_measurement = ec ? std::chrono::system_clock::now()
                                   : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                         std::chrono::file_clock::to_sys(t));
      }
      if (channel.no_points_correction_data > 2)
        engine.set_correction_by_name(channel.name, channel.min_correction, channel.max_correction,
                                      channel.no_points_correction_data, channel.correction_data);
      engine.import_measurement_by_name(channel.name, file, channel.option);
    }
    const std::string fps = product_folder(kalda_path_, product_) + head.name + "/fit_parameters.fps";
    if (is_file(fps)) engine.fit_parameter_set(fps);
    give_start_values(engine, start_values);
    engine.sample_description(m.sample + " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " +
                              std::to_string(m.z));
    engine.fit_time_threshold_seconds(r.time_limit);
    engine.update_data();
    slot.start_deviation = static_cast<float>(engine.fit_deviation());
    engine.start();
    slot.holds_fit_values = true;
  } catch (const std::exception& e) {
    release_instance(ci,
                     "hand-over of sample " + sample_name_including_position_info(m.sample, m.x, m.y, m.z) +
                         " failed: " + e.what(),
                     kind_of(e));
    return false;
  }
  slot.started = options_.now();
  slot.prep_finished = true;
  slot.failures = 0;
  hand_over_failures_.erase(paths.new_path + sample_name_including_position_info(m.sample, m.x, m.y, m.z));
  return true;
}

std::vector<std::string> Tlumexa_inline_analysis::previous_result_values(int h, const measurement_name& m) {
  const std::string folder = head_paths_[static_cast<std::size_t>(h)].previous_path;
  settings_lines lines;
  for (const std::string& name : {sample_name_including_position_info(m.sample, m.x, m.y, m.z) + ".txt",
                                  m.sample + ".txt", std::string("last.txt")}) {
    if (!is_file(folder + name)) continue;
    read_settings_file(folder + name, lines);
    // A rejected fit's values are no start for another one.
    if (rating_of_result(lines).rfind("Rejected", 0) == 0) {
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
  {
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
  }
  return true;
}

fit_result Tlumexa_inline_analysis::read_fit_result(engine_instance& engine, bool time_limit_exceeded) {
  fit_result r;
  r.time_limit_exceeded = time_limit_exceeded;
  r.iterations = engine.fit_iterations();
  r.fit_deviation = engine.fit_deviation();
  r.rating = engine.rating();
  if (r.rating != invalid_data_rating) {
    const std::int32_t n = engine.number_of_fit_parameters();
    for (std::int32_t i = 1; i <= n; ++i) r.parameters.emplace_back(engine.fit_parameter_name(i), engine.fit_parameter_value(i));
    const std::int32_t m = engine.no_final_numbers();
    for (std::int32_t i = 1; i <= m; ++i)
      r.final_numbers.emplace_back(engine.final_number_name(i), engine.final_number_value(i));
  }
  r.fit_deviation = engine.fit_deviation();
  r.rating = engine.rating();
  return r;
}

void Tlumexa_inline_analysis::choose_filed_names(filing& f, const std::string& sample, std::int32_t x,
                                                 std::int32_t y, std::int32_t z) {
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
  // Whether a name of filing n is in use: in "analyzed", the archive,
  // "new_results" or by a filing not finished yet.
  auto in_use = [&](int n) {
    const std::string results_fn = results_fn_of(n);
    const auto names = names_of(n);
    if (entry_exists(f.analyzed_path + results_fn) || entry_exists(f.results_path + f.head_name + "___" + results_fn) ||
        (!archive.empty() && entry_exists(archive + results_fn)))
      return true;
    for (const auto& name : names)
      if (entry_exists(f.analyzed_path + name) || (!archive.empty() && entry_exists(archive + name))) return true;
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
  if (!in_use(1)) return;
  // The same measurement analysed again (a re-run pane): its result
  // replaces the earlier one, also in "new_results", where that may still
  // wait; the spectra are the same bytes.
  bool filed_before = false, same_measurement = true;
  for (const auto& name : f.file_names)
    for (const std::string& folder : {f.analyzed_path, archive}) {
      if (folder.empty() || !entry_exists(folder + name)) continue;
      filed_before = true;
      if (!same_file_content(f.in_progress_path + name, folder + name)) same_measurement = false;
    }
  if (filed_before && same_measurement) {
    f.replace_new_results = true;
    return;
  }
  // Another measurement under the name of one filed before: nothing filed
  // is replaced, this one gets a name of its own.
  int n = 2;
  while (n < 100000 && in_use(n)) ++n;
  f.filed_names = names_of(n);
  f.results_fn = results_fn_of(n);
  const std::string text = "Sample " + sample_name_including_position_info(sample, x, y, z) +
                           " was delivered again after it was filed: this result and its measurement files are "
                           "filed as " +
                           sample_name_including_position_info(sample + " (" + std::to_string(n) + ")", x, y, z) +
                           ", beside the earlier ones.";
  message_board_message(text);
  add_message(text);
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
  f.record_file = rec.in_progress_path + sample_name_including_position_info(rec.sample, rec.x, rec.y, rec.z) +
                  ".filing";
  f.id = fs::path(temporary_name(rec.in_progress_path, "")).filename().string();
  f.sequence = std::max<std::int64_t>(last_sequence_ + 1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                              .count());
  if (archive_available(kalda_path_, settings_.external_archive_directory)) {
    int y = 0, m = 0, d = 0;
    local_date(settings_.archive_using_date_of_measurement ? rec.date_of_measurement
                                                           : std::chrono::system_clock::now(),
               y, m, d);
    f.archive_path = (settings_.external_archive_directory.empty() ? kalda_path_ + "archive/" + rec.product
                                                                   : settings_.external_archive_directory + rec.product) +
                     "/" + std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d) + "/" + rec.head_name;
    f.archive_results = settings_.save_result_files_to_archive == 1;
  }
  choose_filed_names(f, rec.sample, rec.x, rec.y, rec.z);
  // Until the filing is recorded the instance keeps its result.
  const std::int64_t sequence = f.sequence;
  if (!begin_filing(std::move(f))) return;
  last_sequence_ = sequence;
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
  if (advance_filing(filings_.back())) filings_.pop_back();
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

bool Tlumexa_inline_analysis::save_filing_record(const filing& f) {
  const settings_lines lines = filing_record_lines(f);
  std::string error;
  if (save_file_atomically(f.record_file, std::string_view(settings_bytes_from_lines(lines)), &error)) {
    fault_over("record:" + f.in_progress_path, "Filings are recorded in " + f.in_progress_path + " again.");
    return true;
  }
  report_fault("record:" + f.in_progress_path,
               "The filing of " + f.results_fn + " cannot be recorded in " + f.in_progress_path + ": " + error +
                   " (tried again on the next ticks)");
  return false;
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
  if (!save_filing_record(f)) return false;
  filings_.push_back(std::move(f));
  return true;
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

bool Tlumexa_inline_analysis::advance_filing(filing& f) {
  const std::string bytes = result_file_bytes(f.result_lines);
  bool results_placed = true;
  std::string error;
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

  // 1. The head's "analyzed" folder (replaced).
  if (!f.analyzed_done) {
    error.clear();
    f.analyzed_done = written("write:" + f.analyzed_path, write_file_replacing(f.analyzed_path + f.results_fn, bytes, &error),
                              f.analyzed_path + f.results_fn);
    if (f.analyzed_done) filing_step("analyzed");
  }
  // 2. The archive (an existing result there is kept).
  if (!f.archive_done) {
    if (f.archive_path.empty() || !f.archive_results) {
      f.archive_done = true;
    } else {
      error.clear();
      std::error_code ec;
      fs::create_directories(f.archive_path, ec);
      const std::string temp = f.archive_path + "/" + f.id + ".tmp";
      const std::string target = f.archive_path + "/" + f.results_fn;
      bool ok = save_file_atomically(temp, std::string_view(bytes), &error);
      if (ok) {
        const int e = rename_unless_taken(temp, target);
        if (e == EEXIST) remove_file(temp);  // the first result of that name stays
        ok = e == 0 || e == EEXIST;
        if (!ok) {
          remove_file(temp);
          error = std::strerror(e);
        }
      }
      f.archive_done = written("write:" + f.archive_path, ok, target);
      if (f.archive_done) filing_step("archive");
    }
  }
  // 3. "last.txt", unless a newer result is there already.
  if (!f.last_done) {
    auto& newest = last_txt_sequence_[f.analyzed_path];
    if (!f.write_last || newest > f.sequence) {
      f.last_done = true;
    } else {
      error.clear();
      f.last_done = written("write:" + f.analyzed_path, write_file_replacing(f.analyzed_path + "last.txt", bytes, &error),
                            f.analyzed_path + "last.txt");
      if (f.last_done) {
        newest = f.sequence;
        filing_step("last");
      }
    }
  }
  // 4. "new_results": exactly once. The complete temporary file is recorded
  // before it gets its name, so a restart knows whether the name was given.
  const std::string temp = f.results_path + f.id + ".tmp";
  const std::string target = f.results_path + f.head_name + "___" + f.results_fn;
  if (f.new_results_state == 0) {
    error.clear();
    const bool ok = save_file_atomically(temp, std::string_view(bytes), &error);
    if (written("write:" + f.results_path, ok, target)) {
      f.new_results_state = 1;
      filing_step("new_results temporary");
    }
  }
  if (f.new_results_state == 1 && save_filing_record(f)) {
    filing_step("new_results recorded");
    if (!is_file(temp)) {
      f.new_results_state = 2;  // it got its name before a restart
    } else {
      const int e = f.replace_new_results ? (std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno)
                                          : rename_unless_taken(temp, target);
      if (e == 0) {
        f.new_results_state = 2;
        fault_over("write:" + f.results_path, "Results are written to " + f.results_path + " again.");
      } else if (e == EEXIST) {
        if (same_file_content(temp, target)) {
          remove_file(temp);
        } else {
          // An earlier result of this sample waits there still: this one keeps its temporary name.
          message_board_message(temp + " could not be renamed!");
        }
        f.new_results_state = 2;
      } else {
        error = std::strerror(e);
        written("write:" + f.results_path, false, target);
      }
    }
    if (f.new_results_state == 2) {
      filing_step("new_results");
      save_filing_record(f);
    }
  }
  if (f.new_results_state != 2) results_placed = false;
  if (!results_placed) return false;

  // 5. The measurement files to the archive, then 6. to "analyzed".
  if (!f.measurements_archived) {
    if (!f.archive_path.empty()) {
      std::error_code ec;
      fs::create_directories(f.archive_path, ec);
      for (std::size_t k = 0; k < f.file_names.size(); ++k) {
        const std::string source = f.in_progress_path + f.file_names[k];
        if (!is_file(source)) continue;
        std::string copy_error;
        if (!copy_file_replacing(source, f.archive_path + "/" + f.filed_names[k], &copy_error)) {
          report_fault("write:" + f.archive_path, "The measurement file " + source + " could not be copied to " +
                                                      f.archive_path + ": " + copy_error +
                                                      " (tried again on the next ticks)");
          return false;
        }
      }
      fault_over("write:" + f.archive_path, "Measurement files are copied to " + f.archive_path + " again.");
    }
    f.measurements_archived = true;
    save_filing_record(f);
    filing_step("measurements archived");
  }
  for (std::size_t k = 0; k < f.file_names.size(); ++k) {
    const std::string source = f.in_progress_path + f.file_names[k];
    if (!entry_exists(source)) continue;  // moved before
    std::string move_error;
    if (move_file_without_replacing(source, f.analyzed_path + f.filed_names[k], &move_error) != move_outcome::moved) {
      report_fault("move:" + f.analyzed_path, source + " could not be moved to " + f.analyzed_path + ": " + move_error +
                                                  " (tried again on the next ticks)");
      return false;
    }
    fault_over("move:" + f.analyzed_path, "Measurement files are moved to " + f.analyzed_path + " again.");
    filing_step("moved " + f.file_names[k]);
  }
  std::error_code ec;
  fs::remove(f.record_file, ec);
  filing_step("done");
  show_filed_spectra(f);
  return true;
}

void Tlumexa_inline_analysis::show_filed_spectra(const filing& f) {
  if (f.file_names.empty()) return;
  for (std::size_t h = 0; h < heads_.size(); ++h) {
    auto& head = heads_[h];
    if (head.name != f.head_name || head_paths_[h].analyzed_path != f.analyzed_path) continue;
    const measurement_name m = get_name_and_position(f.filed_names.empty() ? f.file_names.front() : f.filed_names.front());
    auto text = [](std::int32_t v) { return v == missing_position ? std::string() : std::to_string(v); };
    head.load_spectra(m.sample, text(m.x), text(m.y), text(m.z), text(m.x), text(m.y), text(m.z));
    return;
  }
}

void Tlumexa_inline_analysis::advance_filings() {
  for (std::size_t i = 0; i < filings_.size();) {
    if (advance_filing(filings_[i]))
      filings_.erase(filings_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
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
    std::vector<std::string> names;
    get_filenames(p.in_progress_path, "*.filing", names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string file = p.in_progress_path + name;
      if (std::any_of(filings_.begin(), filings_.end(), [&](const filing& f) { return f.record_file == file; }))
        continue;
      settings_lines lines;
      filing f;
      if (!read_settings_file(file, lines) || !read_filing_record(lines, f)) {
        report_fault("record:" + file, "The filing record " + file + " cannot be read; its files stay in " +
                                           p.in_progress_path);
        continue;
      }
      // A record names only this head's folders, the product's result and
      // archive folders and plain file names: it cannot send a write elsewhere.
      const std::string archive_root =
          (settings_.external_archive_directory.empty() ? kalda_path_ + "archive/"
                                                        : settings_.external_archive_directory) +
          product_ + "/";
      const fs::path archive(f.archive_path);
      const bool archive_ok =
          f.archive_path.empty() ||
          (f.archive_path.rfind(archive_root, 0) == 0 && !has_control_characters(f.archive_path) &&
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
      f.record_file = file;
      last_sequence_ = std::max(last_sequence_, f.sequence);
      message_board_message("The filing of " + f.head_name + "___" + f.results_fn +
                            " left by an earlier run is taken up again.");
      filings_.push_back(std::move(f));
    }
  }
  std::sort(filings_.begin(), filings_.end(), [](const filing& a, const filing& b) { return a.sequence < b.sequence; });
}

void Tlumexa_inline_analysis::report_fault(const std::string& fault, const std::string& text) {
  const auto it = faults_.find(fault);
  if (it != faults_.end()) return;  // told already
  faults_.emplace(fault, text);
  message_board_message(text);
  add_message(text);
}

void Tlumexa_inline_analysis::fault_over(const std::string& fault, const std::string& text) {
  const auto it = faults_.find(fault);
  if (it == faults_.end()) return;
  faults_.erase(it);
  // Told where the fault was told.
  if (text.empty()) return;
  message_board_message(text);
  add_message(text);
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
  const std::string key = record.new_path + sample_name_including_position_info(record.sample, record.x, record.y,
                                                                                record.z);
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
  if (!stuck.empty()) {
    report_fault("heartbeat", "The station makes no progress (" + stuck + "): the heartbeat file is not renewed.");
  } else {
    fault_over("heartbeat", "The station makes progress again: the heartbeat file is renewed.");
  }
  if (stuck.empty() && !live_signal_file_.empty() && !SafeFileExists(live_signal_file_)) {
    create_folder(kalda_path_ + "live_signals");
    write_file_without_replacing(live_signal_file_, std::string(), false);
  }
  const auto lines = message_board().lines();
  std::string error;
  if (!save_file_atomically(message_log_file(), std::string_view(settings_bytes_from_lines(lines)), &error)) {
    // A log that cannot be written must not stop the heartbeat; say it once.
    report_fault("log", "The message log could not be written: " + error);
  } else {
    fault_over("log", "The message log is written again.");
  }
  changed();
}

void Tlumexa_inline_analysis::close() {
  if (closed_) return;
  online_ = false;
  closing_ = true;
  busy_ = true;  // answers of jobs that come meanwhile are dropped
  check_for_finished_fits(true);
  advance_filings();  // what stays owed is finished by the next start
  wait_for_fits_to_end();
  closed_ = true;
  waiting_answers_.clear();
  // Fits stopped here are not collected: their samples go back to "new".
  for (auto& slot : instances_) {
    if (slot.busy) return_sample_files(slot.record, false);
    slot.busy = false;
    slot.prep_finished = true;
  }
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine) continue;
    try {
      slot.engine->prepare_shutdown();
    } catch (const std::exception& e) {
      message_board_message("QUOR instance " + std::to_string(i) + ": prepare_shutdown failed: " + e.what());
    }
  }
  changed();
}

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
  get_filenames(paths.new_path, mask, list);
  keep_regular_files(paths.new_path, list);
  if (list.empty()) return {};
  std::sort(list.begin(), list.end());
  // The first file whose writer has finished with it.
  std::vector<std::string> full;
  for (const auto& name : list) full.push_back(paths.new_path + name);
  const auto closed = files_are_closed(full, options_.closed_file_interval_ms);
  const auto first = std::find(closed.begin(), closed.end(), true);
  if (first == closed.end()) return {};
  return list[static_cast<std::size_t>(first - closed.begin())];
}

void Tlumexa_inline_analysis::process_scan_file_inline(int h) {
  const auto& head = heads_[static_cast<std::size_t>(h)];
  const auto& paths = head_paths_[static_cast<std::size_t>(h)];
  const std::string this_file = first_closed_scan_file(h);
  if (this_file.empty()) return;

  const int ci = available_quor_instance();
  if (ci == -1) return;

  // What the file was when it was read: only that file is filed as analysed.
  const file_state seen(entry_state_of(paths.new_path + this_file));
  scan_data sc;
  try {
    sc.loadfromfile(paths.new_path + this_file);
  } catch (const scan_data_error& e) {
    scan_file_failed(h, this_file, e.what());
    return;
  }
  const std::string base = base_name_of(this_file);
  const std::string sample = base.substr(0, base.find("___"));
  const auto date_of_measurement = time_point_from_local_days(sc.time_of_measurement);
  message_line_2_ = "Scan file: " + this_file + "\n\rNumber of positions: " + std::to_string(sc.no_positions);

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
      save_scan_results(ci, hh, h, sample, date_of_measurement, stopped);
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
  if (file_scan_file(h, archive_head, this_file, seen, date_of_measurement))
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

  // What the file was when it was read: only that file is filed as analysed.
  const file_state seen(entry_state_of(paths.new_path + this_file));
  scan_data sc;
  try {
    sc.loadfromfile(paths.new_path + this_file);
  } catch (const scan_data_error& e) {
    scan_file_failed(h, this_file, e.what());
    return;
  }
  const std::string base = base_name_of(this_file);
  const std::string sample = base.substr(0, base.find("___"));
  const auto date_of_measurement = time_point_from_local_days(sc.time_of_measurement);
  message_line_2_ = "Scan file: " + this_file + "\n\rNumber of positions: " + std::to_string(sc.no_positions);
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
  previous.sample = sample;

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
          save_scan_results(k, h, h, sample, date_of_measurement, stopped[j], 0, y, missing_position, true);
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
  if (file_scan_file(h, h, this_file, seen, date_of_measurement)) hand_over_failures_.erase(paths.new_path + this_file);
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
  f.record_file = paths.in_progress_path + sample + "___scan_" + f.id + ".filing";
  f.sequence = std::max<std::int64_t>(last_sequence_ + 1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::system_clock::now().time_since_epoch())
                                                              .count());
  f.write_last = false;
  f.replace_new_results = true;
  if (archive_available(kalda_path_, settings_.external_archive_directory)) {
    int y = 0, m = 0, d = 0;
    local_date(settings_.archive_using_date_of_measurement ? date_of_measurement : std::chrono::system_clock::now(),
               y, m, d);
    f.archive_path = (settings_.external_archive_directory.empty() ? kalda_path_ + "archive/" + product_
                                                                   : settings_.external_archive_directory + product_) +
                     "/" + std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d) + "/" + head.name;
    f.archive_results = settings_.save_result_files_to_archive == 1;
  }
  create_folder(paths.in_progress_path);
  create_folder(paths.analyzed_path);
  const std::int64_t sequence = f.sequence;
  if (!begin_filing(std::move(f)))
    throw std::runtime_error("the result of sample " + sample + " could not be recorded in " + paths.in_progress_path);
  last_sequence_ = sequence;
  if (advance_filing(filings_.back())) filings_.pop_back();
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
                                             const file_state& seen,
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
  if (!same_entry(seen, entry_state_of(held))) {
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
