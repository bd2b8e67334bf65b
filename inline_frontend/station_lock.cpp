#include "inline_frontend/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/advisory_lock.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/path_names.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"


namespace {

constexpr const char* lock_title = "Inline station lock";

// State and start time (field 22 of /proc/<pid>/stat) of a process; empty
// when there is no such process.
std::pair<char, std::string> state_and_start_time(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return {' ', {}};
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {' ', {}};
  std::istringstream rest(stat.substr(close + 1));
  char state = ' ';
  rest >> state;
  // After the state come fields 4 .. 21; the start time is field 22.
  std::string field;
  for (int i = 4; i <= 22 && rest >> field; ++i) {
  }
  return {state, rest ? field : std::string()};
}

std::string boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return trim(id);
}

station_lock_holder this_process(const std::string& program) {
  station_lock_holder h;
  h.pid = static_cast<std::int64_t>(::getpid());
  h.start_time = state_and_start_time(h.pid).second;
  h.boot_id = boot_id();
  h.program = program;
  return h;
}

bool same_process(const station_lock_holder& a, const station_lock_holder& b) {
  return a.pid == b.pid && a.start_time == b.start_time && a.boot_id == b.boot_id;
}

// Every station takes or releases a lock file only while it holds an
// advisory lock on the file's folder, so that no station reads a lock file
// another is writing or removing. It is held for microseconds; a holder
// that hangs longer is not waited for, and where the file system has no
// such locks the lock file alone decides.
constexpr std::chrono::seconds folder_guard_wait{10};

// Creates the lock file for `me`; 0 or the error number (EEXIST: a lock is there).
int create_lock(const std::string& file, const station_lock_holder& me) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  const std::string text = settings_bytes_from_lines(
      {lock_title, std::to_string(me.pid), me.start_time, me.boot_id, me.program});
  if (!write_all_at(fd, text.data(), text.size(), 0)) {
    const int e = errno;
    ::close(fd);
    ::unlink(file.c_str());
    return e;
  }
  ::fsync(fd);
  ::close(fd);
  return 0;
}

std::string describe(const station_lock_holder& h) {
  return "process " + std::to_string(h.pid) + (h.program.empty() ? std::string() : " (" + h.program + ")");
}

}  // namespace

std::string station_lock_file(const std::string& kalda_path, std::int32_t instance) {
  return kalda_path + (instance == 0 ? std::string("station.lock") : "station_" + std::to_string(instance) + ".lock");
}

std::optional<station_lock_holder> read_station_lock(const std::string& lock_file) {
  settings_lines lines;
  if (!read_settings_file(lock_file, lines) || lines.size() < 5 || lines[0] != lock_title) return std::nullopt;
  station_lock_holder h;
  std::int32_t pid = 0;
  if (!integer_from_string(lines[1], pid) || pid <= 0 || lines[2].empty() || lines[3].empty()) return std::nullopt;
  h.pid = pid;
  h.start_time = lines[2];
  h.boot_id = lines[3];
  h.program = lines[4];
  return h;
}

bool station_lock_holder_running(const station_lock_holder& holder) {
  if (holder.pid <= 0 || holder.boot_id != boot_id()) return false;
  const auto [state, start_time] = state_and_start_time(holder.pid);
  return !start_time.empty() && state != 'Z' && state != 'X' && start_time == holder.start_time;
}

bool station_lock::take(const std::string& lock_file, const std::string& program, std::string* error,
                        station_lock_holder* holder, std::string* taken_over) {
  if (holder) *holder = {};
  if (held()) return true;
  const station_lock_holder me = this_process(program);
  const advisory_lock guard(folder_of(lock_file), folder_guard_wait);
  int e = create_lock(lock_file, me);
  if (e == EEXIST) {
    const auto other = read_station_lock(lock_file);
    if (other && same_process(*other, me)) {
      file_ = lock_file;  // this process holds it already
      return true;
    }
    if (other && station_lock_holder_running(*other)) {
      if (holder) *holder = *other;
      if (error)
        *error = "The installation is held by the station " + describe(*other) + " (lock file " + lock_file +
                 "). A second station would take the same samples; this one does not start.";
      return false;
    }
    // The holder has gone (killed, or the machine restarted): its lock is taken over.
    if (taken_over)
      *taken_over = "The lock file " + lock_file + " of a station that no longer runs" +
                    (other ? " (" + describe(*other) + ")" : std::string(" (incomplete)")) + " is taken over.";
    if (::unlink(lock_file.c_str()) != 0 && errno != ENOENT) {
      e = errno;
    } else {
      e = create_lock(lock_file, me);
    }
  }
  if (e != 0) {
    if (error) *error = "The lock file " + lock_file + " cannot be created: " + std::strerror(e);
    return false;
  }
  file_ = lock_file;
  return true;
}

void station_lock::release() {
  if (file_.empty()) return;
  const advisory_lock guard(folder_of(file_), folder_guard_wait);
  const auto h = read_station_lock(file_);
  if (h && h->pid == static_cast<std::int64_t>(::getpid())) ::unlink(file_.c_str());
  file_.clear();
}
