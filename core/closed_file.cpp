/*
 * Decides whether files are finished by combining two stat snapshots around a pause with one scan
 * of the open descriptors under /proc. Paths become file_entry snapshots, the unchanged ones
 * supply device and inode pairs, and the scan returns those pairs that a writer still holds.
 * files_are_closed runs this sequence for a batch, and the single-file and as-seen tests build on
 * it. Nothing is kept between calls, so a caller that must compare with an earlier sighting passes
 * its own entries in.
 */
#include "core/closed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <utility>

#include "core/text_routines.h"

namespace {

// A failed call yields the default entry, whose regular = false makes every later comparison with
// it fail.
file_entry entry_from(int result, const struct stat& st) {
  file_entry s;
  if (result != 0) return s;
  s.present = true;
  s.regular = S_ISREG(st.st_mode);
  s.mode = st.st_mode;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  return s;
}

// The access mode of an open file descriptor from its fdinfo "flags:" line
// (octal); -1 when it cannot be read (the descriptor was closed meanwhile).
int access_mode(const std::string& pid, const std::string& fd) {
  std::ifstream in("/proc/" + pid + "/fdinfo/" + fd);
  std::string key;
  while (in >> key) {
    if (key == "flags:") {
      unsigned long flags = 0;
      // The access mode is a two-bit value, not a set of flags, so it is masked out: octal 0100001
      // & O_ACCMODE gives 1, which is O_WRONLY.
      if (in >> std::oct >> flags) return static_cast<int>(flags & O_ACCMODE);
      return -1;
    }
    // Drops the value of a line with another key, so that the next read starts at a key again.
    std::string rest;
    std::getline(in, rest);
  }
  return -1;
}

// Device and inode pairs that some process holds open for writing, among
// the wanted ones.
std::set<std::pair<dev_t, ino_t>> open_for_writing(const std::set<std::pair<dev_t, ino_t>>& wanted) {
  std::set<std::pair<dev_t, ino_t>> found;
  if (wanted.empty()) return found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* p = ::readdir(proc)) {
    if (!all_digits(p->d_name)) continue;
    const std::string pid = p->d_name;
    const std::string fd_dir = "/proc/" + pid + "/fd";
    DIR* fds = ::opendir(fd_dir.c_str());
    if (!fds) continue;  // ended meanwhile, or not ours to inspect
    while (dirent* f = ::readdir(fds)) {
      if (!all_digits(f->d_name)) continue;
      struct stat st{};
      // stat follows the descriptor's link to the open file itself, also
      // when the file was renamed since it was opened.
      if (::stat((fd_dir + "/" + f->d_name).c_str(), &st) != 0) continue;
      const auto key = std::make_pair(st.st_dev, st.st_ino);
      // Filtering by inode first keeps the fdinfo read to descriptors of wanted files that have no
      // known writer yet.
      if (!wanted.count(key) || found.count(key)) continue;
      const int mode = access_mode(pid, f->d_name);
      if (mode == O_WRONLY || mode == O_RDWR) found.insert(key);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

file_entry stat_entry(const std::string& name) {
  struct stat st{};
  return entry_from(::stat(name.c_str(), &st), st);
}

file_entry lstat_entry(const std::string& name) {
  struct stat st{};
  return entry_from(::lstat(name.c_str(), &st), st);
}

// Both sides must be regular; otherwise two missing files, with all fields zero, would compare
// equal.
bool same_file_entry(const file_entry& seen, const file_entry& now) {
  return seen.regular && now.regular && seen.dev == now.dev && seen.ino == now.ino && seen.size == now.size &&
         seen.mtime.tv_sec == now.mtime.tv_sec && seen.mtime.tv_nsec == now.mtime.tv_nsec;
}

bool same_file_or_copy(const file_entry& seen, const file_entry& now) {
  if (seen.dev == now.dev && seen.ino == now.ino) return same_file_entry(seen, now);
  return seen.regular && now.regular && seen.size == now.size && seen.mtime.tv_sec == now.mtime.tv_sec &&
         seen.mtime.tv_nsec == now.mtime.tv_nsec;
}

std::vector<bool> files_are_closed(const std::vector<std::string>& names, int interval_ms) {
  std::vector<file_entry> before;
  before.reserve(names.size());
  for (const auto& n : names) before.push_back(stat_entry(n));

  if (interval_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));

  std::vector<bool> closed(names.size(), false);
  std::set<std::pair<dev_t, ino_t>> wanted;
  std::vector<file_entry> after;
  after.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    after.push_back(stat_entry(names[i]));
    if (same_file_entry(before[i], after[i])) {
      closed[i] = true;
      wanted.insert({after[i].dev, after[i].ino});
    }
  }
  // The scan follows the second snapshot, so it looks for the inodes the names lead to after the
  // pause.
  const auto writers = open_for_writing(wanted);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (closed[i] && writers.count({after[i].dev, after[i].ino})) closed[i] = false;
  return closed;
}

bool file_is_closed(const std::string& name, int interval_ms) { return files_are_closed({name}, interval_ms)[0]; }

// The lstat comparison comes after the pause and the scan, so a replacement or change during them
// is noticed too. A name without a matching element in seen counts as not closed.
std::vector<bool> files_are_closed_as_seen(const std::vector<std::string>& names, const std::vector<file_entry>& seen,
                                           int interval_ms) {
  auto closed = files_are_closed(names, interval_ms);
  for (std::size_t i = 0; i < names.size(); ++i)
    closed[i] = closed[i] && i < seen.size() && same_file_entry(seen[i], lstat_entry(names[i]));
  return closed;
}

bool file_is_open_for_writing(const std::string& name) {
  const file_entry s = stat_entry(name);
  if (!s.regular) return false;
  return !open_for_writing({{s.dev, s.ino}}).empty();
}
