#include "core/timing.h"

#include "core/path_names.h"
#include "core/text_routines.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <condition_variable>
#include <mutex>

std::uint32_t last_gettickcount_value = 0;
std::uint64_t total_system_ticks = 0;
std::int64_t time_marker = 0;

namespace {
std::mutex& tick_mutex() {
  static std::mutex m;
  return m;
}

struct wait_state {
  std::mutex mutex;
  std::condition_variable wake;
  bool terminating = false;
  event_pump pump;
};
wait_state& waits() {
  static wait_state s;
  return s;
}
}  // namespace

std::uint32_t system_tick_count32() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

std::uint64_t advance_tick_count(std::uint32_t t) {
  std::lock_guard lock(tick_mutex());
  // Unsigned 32-bit subtraction is the difference modulo 2^32.
  total_system_ticks += static_cast<std::uint32_t>(t - last_gettickcount_value);
  last_gettickcount_value = t;
  return total_system_ticks;
}

std::uint64_t my_gettickcount() { return advance_tick_count(system_tick_count32()); }

void set_event_pump(event_pump pump) {
  std::lock_guard lock(waits().mutex);
  waits().pump = std::move(pump);
}

void set_application_terminating(bool terminating) {
  {
    std::lock_guard lock(waits().mutex);
    waits().terminating = terminating;
  }
  waits().wake.notify_all();
}

bool application_terminating() {
  std::lock_guard lock(waits().mutex);
  return waits().terminating;
}

void Delay(std::uint32_t milliseconds) {
  const std::uint64_t start = my_gettickcount();
  for (;;) {
    const std::uint64_t now = my_gettickcount();
    if (now - start >= milliseconds) return;
    const auto remaining = static_cast<std::uint32_t>(milliseconds - (now - start));
    event_pump pump;
    {
      std::unique_lock lock(waits().mutex);
      if (waits().terminating) return;
      pump = waits().pump;
      if (!pump) {
        // Headless: sleep the rest, woken early only by termination.
        waits().wake.wait_for(lock, std::chrono::milliseconds(remaining), [] { return waits().terminating; });
        if (waits().terminating) return;
        continue;
      }
    }
    if (!pump(remaining)) return;
  }
}

void Delay_since_last_time_marker(std::uint32_t milliseconds) {
  const std::int64_t passed = ms_since_last_time_marker();
  if (passed < static_cast<std::int64_t>(milliseconds)) Delay(static_cast<std::uint32_t>(milliseconds - passed));
}

std::int64_t ms_since_last_time_marker() { return static_cast<std::int64_t>(my_gettickcount()) - time_marker; }

// ---- processes and memory ----

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

// Resident pages (the second field of /proc/self/statm) times the page size.
// The file stays open and is read again from its start, one system call per
// query (the engine asks after every recalculation); a forked child opens
// its own, since the inherited one describes the parent.
namespace {
struct statm_file {
  std::mutex guard;
  int fd = -1;
};
statm_file& statm() {
  static statm_file f;
  return f;
}
void statm_before_fork() { statm().guard.lock(); }
void statm_after_fork_parent() { statm().guard.unlock(); }
void statm_after_fork_child() {
  statm_file& f = statm();
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  f.guard.unlock();
}
}  // namespace

std::uint64_t currentmemoryusage() {
  static const bool fork_handlers =
      ::pthread_atfork(statm_before_fork, statm_after_fork_parent, statm_after_fork_child) == 0;
  statm_file& f = statm();
  std::lock_guard<std::mutex> lock(f.guard);
  int& fd = f.fd;
  if (fd < 0) {
    fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "memory query");
  }
  char text[256];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  const int read_error = errno;
  if (!fork_handlers) {  // without them a child could read its parent's file
    ::close(fd);
    fd = -1;
  }
  if (n <= 0) throw std::system_error(n < 0 ? read_error : EIO, std::generic_category(), "memory query");
  const char* const end = text + n;
  std::uint64_t total_pages = 0, resident_pages = 0;
  const char* at = text;
  auto number = [&](std::uint64_t& value) {
    while (at < end && *at == ' ') ++at;
    const auto [next, ec] = std::from_chars(at, end, value);
    at = next;
    return ec == std::errc();
  };
  if (!number(total_pages) || !number(resident_pages)) throw std::system_error(EIO, std::generic_category(), "memory query");
  static const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) throw std::system_error(EINVAL, std::generic_category(), "memory query");
  return resident_pages * static_cast<std::uint64_t>(page);
}

std::string memory_info() { return std::to_string(currentmemoryusage()); }

namespace {
std::string executable_name_of_process(const std::string& pid) {
  char buf[4096];
  const std::string link = "/proc/" + pid + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0) {
    std::string path(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    return last_path_part(path);
  }
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}
}  // namespace

int process_count(const std::string& AProcessName) {
  DIR* d = ::opendir("/proc");
  if (!d) return 0;
  int count = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string pid = e->d_name;
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    const std::string name = executable_name_of_process(pid);
    if (!name.empty() && equal_ignoring_case(name, AProcessName)) ++count;
  }
  ::closedir(d);
  return count;
}

std::string local_time_text(const std::string& format) {
  if (format.empty()) return {};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // strftime gives 0 both when the buffer is too small and when the text is
  // empty: the buffer grows up to a bound far beyond any conversion's length.
  for (std::size_t size = 64 + 2 * format.size(); size <= 256 * (format.size() + 1); size *= 2) {
    std::string text(size, '\0');
    const std::size_t n = std::strftime(text.data(), text.size(), format.c_str(), &tm);
    if (n > 0) {
      text.resize(n);
      return text;
    }
  }
  return {};
}

std::string clock_time_text() { return local_time_text("%H:%M:%S"); }

namespace {
// The day the local day counts start from.
constexpr std::chrono::sys_days local_day_origin{std::chrono::year{1899} / std::chrono::December / 30};
}  // namespace

double local_time_as_days() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const sys_days today{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(ms) / 1000.0;
  return static_cast<double>((today - local_day_origin).count()) + seconds / 86400.0;
}

std::optional<std::chrono::system_clock::time_point> time_point_from_local_days(double days) {
  using namespace std::chrono;
  // Local wall-clock seconds since 1 January 1970, then the C library's
  // local time rules for that wall-clock time.
  constexpr double days_before_1970 = static_cast<double>((sys_days{year{1970} / January / 1} - local_day_origin).count());
  const double seconds = (days - days_before_1970) * 86400.0;
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) return std::nullopt;
  const auto wall = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  if (!gmtime_r(&wall, &tm)) return std::nullopt;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return system_clock::from_time_t(t);
}
