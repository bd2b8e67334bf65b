#include "core/buffered_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/error_text.h"
#include "core/file_io.h"
#include "core/folders.h"

namespace fs = std::filesystem;

namespace {

// Owns an open file descriptor and closes it when it goes.
class fd_guard {
 public:
  explicit fd_guard(int fd) : fd_(fd) {}
  fd_guard(const fd_guard&) = delete;
  fd_guard& operator=(const fd_guard&) = delete;
  ~fd_guard() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; false when the close reported an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Copies the bytes [from, to) of in to the same place in out through the buffer.
bool copy_range(int in, int out, off_t from, off_t to, std::vector<char>& buffer) {
  while (from < to) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(buffer.size())));
    const ssize_t n = ::pread(in, buffer.data(), want, from);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;  // the file became shorter meanwhile
    if (!write_all_at(out, buffer.data(), static_cast<std::size_t>(n), from)) return false;
    from += n;
  }
  return true;
}

// Creates the temporary file and opens it for writing; its name goes to
// *name. -1 (errno set) when no file could be made.
int open_temporary(const std::string& target, temporary_copy_name naming, std::string* name) {
  const fs::path target_path(target);
  fs::path dir = target_path.parent_path();
  if (dir.empty()) dir = ".";
  if (naming == temporary_copy_name::numbered_in_folder) {
    *name = temporary_filename(dir.string());
    if (name->empty()) return -1;
    const int fd = ::open(name->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      const int saved = errno;
      ::unlink(name->c_str());
      errno = saved;
    }
    return fd;
  }
  return create_temporary_beside(target, 0644, name);
}

}  // namespace

// Opens source for copying: a regular file, never waited for (O_NONBLOCK: a
// FIFO must not hold the caller before it is refused). -1 with *error set.
int open_copy_source(const std::string& source, bool refuse_links, struct stat& st, std::string* error) {
  std::string refusal;
  fd_guard in(open_file_for_reading(source, O_NONBLOCK | O_NOCTTY | (refuse_links ? O_NOFOLLOW : 0), &refusal));
  if (in.get() < 0) {
    if (!refusal.empty()) {
      set_error(error, refusal);
      return -1;
    }
    if (refuse_links && errno == ELOOP) {
      set_error(error, source + " is a symbolic link, which is not followed");
      return -1;
    }
    set_error(error, "Could not open " + source + ": " + std::strerror(errno));
    return -1;
  }
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_error(error, source + " is not a file");
    return -1;
  }
  return in.release();
}

// Copies the whole file in (of the status st) into out through the buffer,
// keeping its holes; false with errno set.
bool copy_file_contents(int in, const struct stat& st, int out, bool keep_times) {
  const off_t size = st.st_size;
  // As large as the file, up to 1 MiB: a small file is not copied through
  // a buffer whose making (and unmapping) costs more than the copy.
  std::vector<char> buffer(static_cast<std::size_t>(std::clamp<off_t>(size, 1, off_t{1} << 20)));
  bool ok = true;
  for (off_t at = 0; ok && at < size;) {
    off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      data = at;                  // the file system cannot tell holes
    }
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    ok = copy_range(in, out, data, hole, buffer);
    at = hole;
  }
  ok = ok && ::ftruncate(out, size) == 0;
  if (ok && keep_times) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ::futimens(out, times) == 0;
  }
  return ok;
}

namespace {

// copy_file_contents, then flushes out; false with errno set.
bool copy_and_flush(int in, const struct stat& st, int out, bool keep_times) {
  return copy_file_contents(in, st, out, keep_times) && ::fsync(out) == 0;
}

// copy_and_flush, then closes out; false with errno set.
bool copy_flush_and_close(int in, const struct stat& st, fd_guard& out, bool keep_times) {
  bool ok = copy_and_flush(in, st, out.get(), keep_times);
  const int saved = errno;
  if (!out.close() && ok) return false;
  errno = saved;
  return ok;
}

}  // namespace

std::string copy_to_temporary_file(const std::string& source, const std::string& target, const copy_options& options,
                                   std::string* error) {
  struct stat st{};
  fd_guard in(open_copy_source(source, options.refuse_links, st, error));
  if (in.get() < 0) return {};
  std::string temp;
  const int fd = open_temporary(target, options.naming, &temp);
  if (fd < 0) {
    set_error(error, "Could not create a temporary file beside " + target + ": " + std::strerror(errno));
    return {};
  }
  fd_guard out(fd);
  if (options.permissions == copy_permissions::of_source) {
    ::fchmod(out.get(), st.st_mode & 0777);
  } else {
    // A replaced file keeps its permissions.
    struct stat old{};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(out.get(), old.st_mode & 07777);
  }
  if (!copy_flush_and_close(in.get(), st, out, options.keep_times)) {
    const int saved = errno;
    ::unlink(temp.c_str());
    set_error(error, "Could not copy " + source + " to " + target + ": " + std::strerror(saved));
    return {};
  }
  return temp;
}

new_file_outcome copy_to_new_file(const std::string& source, const std::string& target, std::string* error) {
  struct stat st{};
  fd_guard in(open_copy_source(source, false, st, error));
  if (in.get() < 0) return new_file_outcome::not_written;
  target_folder folder;
  if (!open_folder_of_target(target, folder, error)) return new_file_outcome::no_temporary;
  fd_guard unnamed(open_unnamed_for(folder, static_cast<int>(st.st_mode & 0777)));
  if (unnamed.get() >= 0) {
    if (!copy_and_flush(in.get(), st, unnamed.get(), false)) {
      set_error(error, "Could not copy " + source + " to " + target + ": " + std::strerror(errno));
      return new_file_outcome::not_written;
    }
    return name_unnamed_in(unnamed.get(), folder, target, error);
  }
  std::string temp;
  fd_guard out(create_temporary_in(folder, st.st_mode & 0777, &temp));
  if (out.get() < 0) {
    set_error(error, "Could not create a temporary file beside " + target + ": " + std::strerror(errno));
    return new_file_outcome::no_temporary;
  }
  ::fchmod(out.get(), st.st_mode & 0777);
  if (!copy_flush_and_close(in.get(), st, out, false)) {
    const int saved = errno;
    ::unlinkat(folder.fd, temp.c_str(), 0);
    set_error(error, "Could not copy " + source + " to " + target + ": " + std::strerror(saved));
    return new_file_outcome::not_written;
  }
  return name_new_file_in(folder, temp, target, error);
}

int rename_unless_taken(const std::string& from, const std::string& to) {
  return rename_unless_taken_at(AT_FDCWD, from, to);
}

int rename_unless_taken_at(int dirfd, const std::string& from, const std::string& to) {
  if (::renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without renameat2 flags: a hard link also refuses an
  // existing name (and links a symbolic link itself, not its target).
  if (::linkat(dirfd, from.c_str(), dirfd, to.c_str(), 0) != 0) return errno;
  ::unlinkat(dirfd, from.c_str(), 0);
  return 0;
}
