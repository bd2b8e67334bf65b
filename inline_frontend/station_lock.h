#pragma once
// One station per installation: a station holds its installation's lock
// file while it runs, so that a second station started on the same root
// folder does not take samples from the same "new" folders.
//
// The lock file (station_lock_file) holds the holder's process id, the
// start time of that process (clock ticks after boot, as the kernel gives
// it) and the boot it started in, then the program's path. It is created
// with an atomic create (O_CREAT | O_EXCL). A lock whose holder is no
// longer running (no such process, a zombie, or another process under the
// same id: another start time or boot) is stale and is taken over; a file
// whose lines are not complete is stale too, since every station writes
// and reads the lock only while it holds an advisory lock on the root
// folder, so that no one ever sees a lock being written. The lock file is
// removed when its holder releases it.

#include <cstdint>
#include <optional>
#include <string>

// Exit code of a station program that finds its installation held.
constexpr int station_lock_exit_code = 3;

// The lock file of the installation at kalda_path (ends in "/") for the
// station's instance number (0: no instance file). Stations with different
// instance numbers share an installation on purpose (each takes its own
// scan files), so each number has its lock.
std::string station_lock_file(const std::string& kalda_path, std::int32_t instance);

// What a lock file tells of its holder.
struct station_lock_holder {
  std::int64_t pid = 0;
  std::string start_time, boot_id, program;
};

class station_lock {
 public:
  station_lock() = default;
  ~station_lock() { release(); }
  station_lock(const station_lock&) = delete;
  station_lock& operator=(const station_lock&) = delete;

  // Takes the lock for this process. False with a message in *error when a
  // running station holds it or the file cannot be written; *holder then
  // tells the running holder (pid 0 when the failure was another). A stale
  // lock is taken over and said in *taken_over.
  bool take(const std::string& lock_file, const std::string& program, std::string* error,
            station_lock_holder* holder = nullptr, std::string* taken_over = nullptr);
  // Removes the lock file when it is still this process's.
  void release();
  bool held() const { return !file_.empty(); }

 private:
  std::string file_;
};

// Reads a lock file's lines; nothing when they are not complete.
std::optional<station_lock_holder> read_station_lock(const std::string& lock_file);
// True when the holder's process runs (same id, start time and boot).
bool station_lock_holder_running(const station_lock_holder& holder);
