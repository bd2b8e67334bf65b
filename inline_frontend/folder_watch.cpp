// Changed names of a folder by inotify, with a whole look as the fallback.

#include "inline_frontend/folder_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// File systems on which every write passes this machine's kernel, so that
// its notifications miss none.
bool local_file_system(const std::string& folder) {
  struct statfs fs{};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0x794C7630UL:  // overlayfs
      return true;
    default:
      return false;
  }
}

// Every entry that appears is told when it appears (IN_CREATE): a hard link,
// a symbolic link, a FIFO or a device made in the folder is never closed
// after writing nor moved in. A regular file created there is told again
// when its writer closes it.
constexpr std::uint32_t watched_events = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

folder_watch::folder_watch(std::string folder, std::chrono::steady_clock::duration safety_interval)
    : folder_(std::move(folder)), safety_interval_(safety_interval) {}

folder_watch::~folder_watch() { close_watch(); }

void folder_watch::close_watch() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = wd_ = -1;
}

void folder_watch::open_watch() {
  close_watch();
  if (!local_file_system(folder_)) return;
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  wd_ = ::inotify_add_watch(fd_, folder_.c_str(), watched_events);
  if (wd_ < 0) close_watch();
}

bool folder_watch::changes(std::set<std::string>& names) {
  const auto now = std::chrono::steady_clock::now();
  if (!whole_ && notified()) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) whole_ = true;
        break;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        // Lost events, or the folder itself gone or replaced: a new watch
        // and a whole look.
        if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          whole_ = true;
          continue;
        }
        if (e->len > 0 && e->name[0] != '\0') names.insert(std::string(e->name, ::strnlen(e->name, e->len)));
      }
    }
  }
  if (!notified() || now - last_whole_look_ >= safety_interval_) whole_ = true;
  if (!whole_) return false;
  // The watch is set before the whole look, so that what changes during
  // the look is told by the next call.
  open_watch();
  whole_ = false;
  last_whole_look_ = now;
  return true;
}
