#pragma once
// Is a file still being written? The folder watchers of the engine and of
// the front end take a file only when its writer has finished with it.
//
// On Linux no open file is locked against renaming, so moving the file away
// and back (the test of other systems) proves nothing. A file counts as
// closed when both hold:
//  1. no process holds it open for writing: every /proc/<pid>/fd entry that
//     leads to the same device and inode is looked up in
//     /proc/<pid>/fdinfo/<fd>, and an access mode of O_WRONLY or O_RDWR in
//     its "flags:" line means a writer (readers do not count);
//  2. its size and modification time (and inode) are the same before and
//     after a short interval, which also catches writers that open, append
//     and close again, and writers the scan cannot see (other users'
//     processes when we are not privileged, other machines writing through
//     a network share).
// A missing file, or one that is not a regular file, is not closed.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

// Default interval of the stability check, in milliseconds.
inline constexpr int closed_file_interval_ms = 100;

bool file_is_closed(const std::string& name, int interval_ms = closed_file_interval_ms);

// The same test for many files at once: one interval and one process scan
// for all of them. result[i] answers for names[i].
std::vector<bool> files_are_closed(const std::vector<std::string>& names,
                                   int interval_ms = closed_file_interval_ms);

// Part 1 alone: whether any process (this one included) holds the file open
// for writing. False for a missing file.
bool file_is_open_for_writing(const std::string& name);

// A directory entry's identity and state: device and inode, size and
// modification time, and whether it is a regular file.
struct file_entry {
  bool present = false, regular = false;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
};
// The entry as stat tells, following a symbolic link to its file.
file_entry stat_entry(const std::string& name);
// The entry as lstat tells: a symbolic link is the link itself, never a
// regular file.
file_entry lstat_entry(const std::string& name);
// Whether `now` is the regular file `seen` was, unchanged: the same device
// and inode, size and modification time.
bool same_file_entry(const file_entry& seen, const file_entry& now);
// The same, except that another file (a copy that kept its times, on
// another file system or across a bind mount of the same one, where both
// report one device) counts by the same size and modification time.
bool same_file_or_copy(const file_entry& seen, const file_entry& now);

// The closed test for a taker that must take the very files it saw:
// names[i] counts as closed only while it is still the regular file seen[i]
// (by lstat_entry: a symbolic link never counts), unchanged since then, and
// closed as above.
std::vector<bool> files_are_closed_as_seen(const std::vector<std::string>& names, const std::vector<file_entry>& seen,
                                           int interval_ms = closed_file_interval_ms);
