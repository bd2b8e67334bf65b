#pragma once
// Which names of a folder changed since the last look, so that a look at a
// folder of thousands of waiting files costs what changed, not what waits.
// On a local file system the kernel tells (inotify) of every entry made
// (a file, a link, a FIFO), every file closed after writing, moved in or
// out, or deleted; the whole folder is to be
// looked at again at the first look, when the kernel lost events (its queue
// overflowed), when the folder itself went or was replaced, and at a slow
// safety interval. On file systems where other machines may write (network
// shares), or when no watch can be had, every look is a whole look.

#include <chrono>
#include <set>
#include <string>

class folder_watch {
 public:
  // folder: a path ending in "/".
  explicit folder_watch(std::string folder,
                        std::chrono::steady_clock::duration safety_interval = std::chrono::seconds(30));
  ~folder_watch();
  folder_watch(const folder_watch&) = delete;
  folder_watch& operator=(const folder_watch&) = delete;

  // The names of the folder that changed since the last call are added to
  // `names`; true when that is not known and the whole folder must be
  // looked at (then `names` may hold some names too).
  bool changes(std::set<std::string>& names);
  // Whether the kernel tells of the folder's changes.
  bool notified() const { return fd_ >= 0 && wd_ >= 0; }

 private:
  void open_watch();
  void close_watch();

  std::string folder_;
  std::chrono::steady_clock::duration safety_interval_;
  std::chrono::steady_clock::time_point last_whole_look_{};
  int fd_ = -1, wd_ = -1;
  bool whole_ = true;
};
