/*
 * Reads whole files into memory, optionally under a size limit, and saves files by writing the
 * content elsewhere in the target's folder before giving it its name, so a failed write leaves the
 * old target as it was. Reads go through open_file_for_reading and saves through
 * open_folder_of_target; both first ask a hook of the current thread, which can check or redirect
 * the opening. A save then runs in a fixed order: open the folder, write an unnamed or temporary
 * file, flush it, name it, flush the folder. Replacing saves end in a rename over the target,
 * new-file saves in a step that refuses a taken name. Object files add a generation head in front
 * of the content, which loading checks before the reader runs.
 */
#include "core/file_io.h"
#include "core/file_size_limit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "core/buffered_copy.h"
#include "core/error_text.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/timing.h"

namespace fs = std::filesystem;

namespace {

std::string megabytes(std::uint64_t bytes) {
  // The shift divides by 1048576 and drops the rest: 3000000 bytes give 2 MB. A file of 500 bytes
  // would give 0, so anything above zero but below one megabyte is told as 1 MB.
  const std::uint64_t mb = bytes >> 20;
  return std::to_string(mb == 0 && bytes > 0 ? 1 : mb) + " MB";
}

// With at_least the size is only a lower bound, known when a file outgrew the limit during
// reading; the text then says "more than".
std::string too_large_text(const std::string& path, const file_size_limit& limit, std::uint64_t size, bool at_least) {
  return std::string("The ") + limit.kind + " " + path + " is " + (at_least ? "more than " : "") + megabytes(size) +
         " large; at most " + megabytes(limit.max_bytes) + " are read, so it was not read";
}

// The resolved path of the file open on fd, as the system names it: the
// link /proc/self/fd/<fd>, or where /proc is missing the resolved name when
// it still leads to the same file (device and inode of fstat). Empty when it
// cannot be told (also for a file deleted since it was opened).
std::string resolved_path_of_descriptor(int fd, const std::string& name, const struct stat& opened) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no terminating NUL, so the text is built from the returned length n.
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  // Descriptors without a path give names such as "pipe:[123]"; the leading "/" tells a real path
  // from those.
  if (n > 0 && buf[0] == '/') {
    std::string resolved(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    // The suffix has 10 bytes: for "/d/a.txt (deleted)" with 18 bytes the comparison starts at
    // byte 8.
    if (resolved.size() > deleted.size() && resolved.compare(resolved.size() - deleted.size(), deleted.size(), deleted) == 0) {
      struct stat now{};
      // A name that really ends so still names the opened file.
      if (::stat(resolved.c_str(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) return {};
    }
    return resolved;
  }
  // With a null buffer realpath allocates the result itself, so it is copied into a string and
  // released with free.
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) return {};
  std::string resolved(real);
  std::free(real);
  struct stat now{};
  // The name may lead to another file by now; device and inode together identify the file that was
  // opened.
  if (::stat(resolved.c_str(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) return {};
  return resolved;
}

// Reads the file into `data`, at most `max_bytes`; nullopt-like false with
// *error on failure, *too_large when the file is (or grows) beyond the limit.
// *resolved receives the resolved path of the file actually opened.
bool read_bounded(const std::string& path, const file_size_limit* limit, std::vector<std::uint8_t>& data,
                  std::string* error, bool* too_large, std::string* resolved = nullptr) {
  // Opened without waiting: a FIFO or device named as a file must not block
  // the reader until some writer comes.
  std::string refusal;
  const int fd = open_file_for_reading(path, O_NONBLOCK, &refusal);
  if (fd < 0) {
    // A refusal from the thread's hook is passed on in its own words; an empty one means that
    // errno holds the reason, as after a plain open.
    set_error(error, refusal.empty() ? "Could not open file " + path + ": " + std::strerror(errno) : refusal);
    return false;
  }
  struct stat st{};
  // The test is made on the open descriptor, not on the name, so it concerns the very file that is
  // read below. Folders, FIFOs and devices end here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    set_error(error, "Not a file: " + path);
    return false;
  }
  // Set before the size check, so a caller learns the resolved path of a file refused for its size
  // as well.
  if (resolved) *resolved = resolved_path_of_descriptor(fd, path, st);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A file of exactly max_bytes is still read; one byte more is refused before any content is
  // read.
  if (limit && size > limit->max_bytes) {
    ::close(fd);
    set_error(error, too_large_text(path, *limit, size, false));
    if (too_large) *too_large = true;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The size is only a hint for the allocation. The loop reads until read returns 0, so a file
  // that grew or shrank since fstat is taken with the length it then has.
  data.reserve(static_cast<std::size_t>(size));
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the call before any byte arrived; nothing is lost by asking again.
      if (errno == EINTR) continue;
      // close may change errno, so the number is kept for the message.
      const int e = errno;
      ::close(fd);
      set_error(error, "Could not read file " + path + ": " + std::strerror(e));
      return false;
    }
    // Checked before the bytes are appended, so data never holds more than max_bytes. With a limit
    // of 100000, a first block of 65536 is kept and a second full block would make 131072, which
    // is refused.
    if (limit && data.size() + static_cast<std::size_t>(n) > limit->max_bytes) {
      // The file grew while it was read.
      ::close(fd);
      data.clear();
      data.shrink_to_fit();
      set_error(error, too_large_text(path, *limit, limit->max_bytes, true));
      if (too_large) *too_large = true;
      return false;
    }
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

}  // namespace

// Each thread has its own hook, empty at first, which means plain opening. A thread started while
// a hook is set here begins with an empty one. The reference lets a caller set the hook and put
// the previous one back.
file_opener& this_thread_file_opener() {
  thread_local file_opener opener;
  return opener;
}

// Returns a descriptor the caller must close, or a negative value. Without a hook error stays
// untouched and errno tells the reason; with a hook the hook decides about both, which is why
// read_bounded looks at the text first.
int open_file_for_reading(const std::string& path, int flags, std::string* error) {
  if (const file_opener& opener = this_thread_file_opener()) return opener(path, flags, error);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
}

// Per thread and empty at first, like the hook for opening files.
folder_maker& this_thread_folder_maker() {
  thread_local folder_maker maker;
  return maker;
}

// Does not take over the descriptor: the caller still closes it. Empty when fstat fails or the
// path cannot be told.
std::string resolved_path_of_open_file(int fd, const std::string& name) {
  struct stat opened{};
  if (::fstat(fd, &opened) != 0) return {};
  return resolved_path_of_descriptor(fd, name, opened);
}

// Reads without any limit, so the file's size alone decides how much memory is taken. An empty
// file gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> data;
  if (!read_bounded(path, nullptr, data, error, nullptr)) return std::nullopt;
  return data;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, const file_size_limit& limit,
                                                         std::string* error, bool* too_large,
                                                         std::string* resolved_path) {
  // Both results are reset first, so they hold nothing from an earlier call when the opening
  // already fails.
  if (too_large) *too_large = false;
  if (resolved_path) resolved_path->clear();
  std::vector<std::uint8_t> data;
  if (!read_bounded(path, &limit, data, error, too_large, resolved_path)) return std::nullopt;
  return data;
}

std::optional<std::string> read_file_text(const std::string& path, const file_size_limit& limit, std::string* error,
                                          bool* too_large) {
  auto bytes = read_file_bytes(path, limit, error, too_large);
  if (!bytes) return std::nullopt;
  // The bytes are taken over one by one: no encoding is checked, line ends stay as they are and
  // NUL bytes are kept.
  return std::string(bytes->begin(), bytes->end());
}

// Only a refusal for size is shown to the person here; a file that is missing or unreadable is
// reported through error alone, for the caller to handle.
std::optional<std::vector<std::uint8_t>> read_file_bytes_or_show_refusal(const std::string& path,
                                                                         const file_size_limit& limit,
                                                                         refusal_shown shown, std::string* error,
                                                                         bool* too_large) {
  // Kept locally because the message is needed for showing even when the caller passes no error.
  std::string why;
  bool refused = false;
  auto bytes = read_file_bytes(path, limit, &why, &refused);
  if (refused) {
    if (shown == refusal_shown::as_error)
      show_error_message(why);
    else
      message_board_message(why);
  }
  if (too_large) *too_large = refused;
  if (!bytes) set_error(error, why);
  return bytes;
}

std::optional<std::string> read_file_text_or_show_refusal(const std::string& path, const file_size_limit& limit,
                                                          refusal_shown shown, std::string* error, bool* too_large) {
  auto bytes = read_file_bytes_or_show_refusal(path, limit, shown, error, too_large);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Looks at the size by name without reading. Empty means only that no size refusal is known: a
// missing file and a folder give an empty text too, and the read makes its own check later.
std::string file_size_refusal(const std::string& path, const file_size_limit& limit) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return size > limit.max_bytes ? too_large_text(path, limit, size, false) : std::string();
}

std::optional<std::string> read_file_text(const std::string& path, std::string* error) {
  auto bytes = read_file_bytes(path, error);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::size_t longest_file_name(const std::string& folder) {
  const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for an error and for a folder without a fixed limit; NAME_MAX stands in
  // for either.
  return n > 0 ? static_cast<std::size_t>(n) : static_cast<std::size_t>(NAME_MAX);
}

// Names that fit are returned unchanged. A longer stem is cut and marked with a hash of the whole
// stem, so two long names that differ only behind the cut still get different marks, barring a
// hash collision. With limit 30 and the ending ".tmp", a stem of 36 letters keeps its first 9,
// followed by the 17 bytes of the mark and the 4 of the ending: 30 in all.
std::string name_within(const std::string& stem, const std::string& ending, std::size_t limit) {
  if (stem.size() + ending.size() <= limit) return stem + ending;
  // FNV-1a, 64 bits.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : stem) {
    // Without the cast a byte above 127 would be sign-extended where char is signed and give
    // another hash there.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // "~", 16 hexadecimal digits and the terminating NUL.
  char mark[18];
  std::snprintf(mark, sizeof mark, "~%016llx", static_cast<unsigned long long>(hash));
  // The values are unsigned, so a plain subtraction could wrap: limit 18 with an ending of 4 bytes
  // would be 18 - 4 - 17. The comparison turns that into 0.
  const std::size_t room = limit > ending.size() + 17 ? limit - ending.size() - 17 : 0;
  std::size_t cut = std::min(room, stem.size());
  // Not inside a UTF-8 character: continuation bytes are 10xxxxxx.
  while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  return stem.substr(0, cut) + mark + ending;
}

namespace {

// Tries "<stem>.<number>.tmp", shortened by name_within to limit bytes,
// with fresh numbers while `take` finds the name taken (EEXIST); `take`
// returns a result >= 0 or -1 with errno set. *name receives the last name
// tried.
int take_fresh_temporary_name(const std::string& stem, std::size_t limit, std::string* name,
                              const std::function<int(const std::string&)>& take) {
  std::random_device rd;
  int result = -1;
  // Bounded, so that a folder in which every tried name is taken ends in a failure with EEXIST
  // instead of an endless loop.
  for (int attempt = 0; attempt < 100 && result < 0; ++attempt) {
    *name = name_within(stem, "." + std::to_string(rd()) + ".tmp", limit);
    result = take(*name);
    // Other errors, such as a missing permission or a full disk, would come back for any name, so
    // they end the search with errno intact for the caller's message.
    if (result < 0 && errno != EEXIST) break;
  }
  return result;
}

// Creates "<stem>.<number>.tmp", shortened by name_within to limit bytes,
// exclusively in the folder dirfd with the permission bits mode (less the
// umask); *name receives it preceded by `folder` (for AT_FDCWD: the path).
int create_exclusive(int dirfd, const fs::path& folder, const std::string& stem, std::size_t limit, unsigned mode,
                     std::string* name) {
  std::string file;
  return take_fresh_temporary_name(stem, limit, &file, [&](const std::string& tried) {
    *name = folder.empty() ? tried : (folder / tried).string();
    // O_EXCL makes the creation fail on any existing entry, links included, so a file of someone
    // else is never opened or emptied.
    return ::openat(dirfd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
  });
}

// Asks the open folder itself, so its path is not resolved a second time.
std::size_t longest_name_in(const target_folder& folder) {
  const long n = ::fpathconf(folder.fd, _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : static_cast<std::size_t>(NAME_MAX);
}

}  // namespace

// Works by path and does not ask the thread's folder hook. For "/data/a.txt" the name becomes
// "/data/.a.txt.<number>.tmp": in the same folder, so that a later rename stays within one file
// system. *name is a path, as rename_into_place and name_new_file take it.
int create_temporary_beside(const std::string& target, unsigned mode, std::string* name) {
  const fs::path target_path(target);
  fs::path dir = target_path.parent_path();
  if (dir.empty()) dir = ".";
  return create_exclusive(AT_FDCWD, dir, "." + target_path.filename().string(), longest_file_name(dir.string()), mode,
                          name);
}

// Here *name is the bare name within the folder, as rename_in_folder and name_new_file_in take it;
// it means nothing relative to the working folder.
int create_temporary_in(const target_folder& folder, unsigned mode, std::string* name) {
  return create_exclusive(folder.fd, {}, "." + folder.name, longest_name_in(folder), mode, name);
}

int open_unnamed_in(const target_folder& folder, unsigned mode) {
  // An unnamed file is named through its entry in /proc (linkat by the
  // descriptor itself needs a privilege): without /proc none is made.
  static const bool nameable = ::access("/proc/self/fd", X_OK) == 0;
  if (!nameable) {
    // Set by hand because no system call failed here that callers could read errno from.
    errno = EOPNOTSUPP;
    return -1;
  }
  // The file has no directory entry, so it vanishes with its last descriptor: a program that ends
  // midway leaves nothing behind.
  return ::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
}

namespace {

// Gives the unnamed file fd the name `name` in the open folder dirfd,
// refusing an existing entry: 0, or the error number (EEXIST: taken).
int link_unnamed_at(int fd, int dirfd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The entry in /proc is itself a link; without AT_SYMLINK_FOLLOW linkat would try to link that
  // entry instead of the file behind it.
  return ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the permissions of a save of the folder's target to the new file
// fd: exactly mode, or for mode < 0 those of a file that is replaced.
void give_save_permissions(int fd, const target_folder& folder, int mode) {
  // fchmod is not subject to the umask, unlike the mode given at creation, and it can set the
  // special bits the creation leaves out.
  if (mode >= 0) {
    ::fchmod(fd, static_cast<mode_t>(mode & 07777));
    return;
  }
  struct stat st{};
  // Follows a link, so the permissions are those of the file it leads to. Without an existing
  // target the new file keeps what it got at its creation.
  if (::fstatat(folder.fd, folder.name.c_str(), &st, 0) == 0) ::fchmod(fd, st.st_mode & 07777);
}

}  // namespace

// Per thread and empty at first; while it is set, every save that passes through
// open_folder_of_target uses it.
folder_opener& this_thread_folder_opener() {
  thread_local folder_opener opener;
  return opener;
}

target_folder::~target_folder() {
  // The folder object owns its descriptor; it must outlive each step that works relative to it, up
  // to the final rename and flush.
  if (fd >= 0) ::close(fd);
}

// On success folder holds the open folder, the target's bare name and a path of the folder. Later
// steps use the descriptor, so they stay in this folder even if its path is switched meanwhile.
bool open_folder_of_target(const std::string& target, target_folder& folder, std::string* error) {
  if (const folder_opener& opener = this_thread_folder_opener()) return opener(target, folder, error);
  const fs::path target_path(target);
  // A bare name such as "a.txt" has no parent path and lies in the working folder.
  const fs::path dir = target_path.parent_path().empty() ? fs::path(".") : target_path.parent_path();
  folder.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) {
    // As the temporary file that cannot be made there says it.
    set_error(error, "Could not create a temporary file beside " + target + ": " + std::strerror(errno));
    return false;
  }
  folder.name = target_path.filename().string();
  folder.folder_path = dir.string();
  return true;
}

// pwrite may take fewer bytes than asked: of 10 bytes at 0, a result of 4 leaves 6 bytes to be
// written at 4. The descriptor's own position is not moved, and a size of 0 succeeds at once.
bool write_all_at(int fd, const void* data, std::size_t size, std::int64_t at) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A result of 0 sets no errno; without a number here the loop would have to run on or the
      // caller would report a stale reason.
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// A rename changes the folder, and flushing the file alone does not secure that entry across a
// power failure. A folder that cannot be opened is passed over silently, since the file is in
// place already.
void sync_folder_of(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Takes over the temporary file: on failure it is removed, so the caller has nothing left to clean
// up.
bool rename_into_place(const std::string& temporary, const std::string& target, std::string* error,
                       bool flush_folder) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Kept before unlink, which may overwrite errno.
    const int e = errno;
    ::unlink(temporary.c_str());
    set_error(error, "Could not replace " + target + ": " + std::strerror(e));
    return false;
  }
  if (flush_folder) sync_folder_of(target);
  return true;
}

// Like rename_into_place, but both names are taken relative to the open folder; path serves only
// the message. With flush_folder false the new entry is not forced to disk here.
bool rename_in_folder(const target_folder& folder, const std::string& temporary, const std::string& path,
                      std::string* error, bool flush_folder) {
  if (::renameat(folder.fd, temporary.c_str(), folder.fd, folder.name.c_str()) != 0) {
    const int e = errno;
    ::unlinkat(folder.fd, temporary.c_str(), 0);
    set_error(error, "Could not replace " + path + ": " + std::strerror(e));
    return false;
  }
  if (flush_folder) ::fsync(folder.fd);
  return true;
}

int open_temporary_for(const target_folder& folder, const std::string& path, int mode, std::string* temporary,
                       std::string* error) {
  const int fd = create_temporary_in(folder, mode < 0 ? 0644 : static_cast<unsigned>(mode & 0777), temporary);
  if (fd < 0) {
    set_error(error, "Could not create a temporary file beside " + path + ": " + std::strerror(errno));
    return -1;
  }
  // Done while the file is still empty: when the target to be replaced has 0600, the new file,
  // made with 0644 less the umask, is narrowed before any content arrives.
  give_save_permissions(fd, folder, mode);
  return fd;
}

// Says nothing on failure, because callers then turn to a named temporary file.
int open_unnamed_for(const target_folder& folder, int mode) {
  const int fd = open_unnamed_in(folder, mode < 0 ? 0644 : static_cast<unsigned>(mode & 0777));
  if (fd >= 0) give_save_permissions(fd, folder, mode);
  return fd;
}

// linkat cannot replace an entry, so the file first gets a temporary name and is then renamed over
// the target. The descriptor stays open and remains the caller's to close.
bool rename_unnamed_in(int fd, const target_folder& folder, const std::string& path, std::string* error,
                       bool flush_folder) {
  std::string temporary;
  const int linked = take_fresh_temporary_name("." + folder.name, longest_name_in(folder), &temporary,
                                               [&](const std::string& tried) {
                                                 // Turns the returned error number into the form
                                                 // take_fresh_temporary_name expects: -1 with errno
                                                 // set, where EEXIST leads to another name.
                                                 errno = link_unnamed_at(fd, folder.fd, tried);
                                                 return errno == 0 ? 0 : -1;
                                               });
  if (linked != 0) {
    set_error(error, "Could not replace " + path + ": " + std::strerror(errno));
    return false;
  }
  return rename_in_folder(folder, temporary, path, error, flush_folder);
}

namespace {

// The content of path in a complete temporary file of its folder, flushed
// to disk and closed: new_file_outcome::saved with its name (in the folder)
// in *temporary, or the failing step with *error set and nothing left behind.
new_file_outcome write_temporary(const target_folder& folder, const std::string& path, const void* data,
                                 std::size_t size, int mode, std::string* temporary, std::string* error) {
  const int fd = open_temporary_for(folder, path, mode, temporary, error);
  if (fd < 0) return new_file_outcome::no_temporary;
  bool ok = write_all_at(fd, data, size, 0);
  // The content must be on disk before the rename; otherwise a power failure could leave the
  // target's name on an empty or partial file.
  if (ok && ::fsync(fd) != 0) ok = false;
  int saved_errno = errno;
  // Some file systems report a failed write only at close, so its result counts. An earlier
  // failure keeps its own number.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlinkat(folder.fd, temporary->c_str(), 0);
    set_error(error, "Could not write " + path + ": " + std::strerror(saved_errno));
    return new_file_outcome::not_written;
  }
  return new_file_outcome::saved;
}

// The same for a writer that writes the temporary file by its name: the
// name it gets leads into the opened folder.
new_file_outcome write_temporary_through(
    const target_folder& folder, const std::string& path,
    const std::function<bool(const std::string& temporary, std::string* error)>& write, std::string* temporary,
    std::string* error) {
  // A reference to the result: it is still empty here and gets its value from open_temporary_for.
  const std::string& tmp = *temporary;
  const int created = open_temporary_for(folder, path, -1, temporary, error);
  if (created < 0) return new_file_outcome::no_temporary;
  // Remembers the permissions before the writer runs, since a writer that makes the file anew
  // would lose them.
  struct stat made{};
  ::fstat(created, &made);
  ::close(created);
  std::string why;
  bool ok = false;
  // An exception becomes an ordinary failure, so that the temporary file is removed below.
  try {
    // The writer must have flushed its own buffers and closed the file when it returns, because
    // the flush below reaches only what the system already has.
    ok = write((fs::path(folder.folder_path) / tmp).string(), &why);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!ok) {
    ::unlinkat(folder.fd, tmp.c_str(), 0);
    set_error(error, why.empty() ? "Could not write " + path : why);
    return new_file_outcome::not_written;
  }
  // The writer may have made the file anew under that name: what is flushed
  // and renamed is the file the name holds now, only a plain file, and with
  // the permissions the temporary file was given.
  const int fd = ::openat(folder.fd, tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  int failure = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat st{};
    if (::fstat(fd, &st) != 0)
      failure = errno;
    else if (!S_ISREG(st.st_mode))
      failure = EINVAL;
    else if ((st.st_mode & 07777) != (made.st_mode & 07777) && ::fchmod(fd, made.st_mode & 07777) != 0)
      failure = errno;
    else if (::fsync(fd) != 0)
      failure = errno;
    ::close(fd);
  }
  if (failure != 0) {
    ::unlinkat(folder.fd, tmp.c_str(), 0);
    set_error(error, "Could not write " + path + ": " + std::strerror(failure));
    return new_file_outcome::not_written;
  }
  return new_file_outcome::saved;
}

// The content of path in a complete unnamed file of its folder, flushed to
// disk and left open in *fd: saved, no_temporary (nothing said) where the
// folder cannot have unnamed files, or not_written with *error set.
new_file_outcome write_unnamed(const target_folder& folder, const std::string& path, const void* data,
                               std::size_t size, int mode, int* fd, std::string* error) {
  *fd = open_unnamed_for(folder, mode);
  // Not an error yet: the caller falls back to write_temporary.
  if (*fd < 0) return new_file_outcome::no_temporary;
  if (write_all_at(*fd, data, size, 0) && ::fsync(*fd) == 0) return new_file_outcome::saved;
  // errno still belongs to the failed write or flush, as close comes later.
  set_error(error, "Could not write " + path + ": " + std::strerror(errno));
  ::close(*fd);
  *fd = -1;
  return new_file_outcome::not_written;
}

bool save_atomically(const std::string& path, const void* data, std::size_t size, int mode, std::string* error) {
  target_folder folder;
  if (!open_folder_of_target(path, folder, error)) return false;
  int fd = -1;
  const new_file_outcome unnamed = write_unnamed(folder, path, data, size, mode, &fd, error);
  if (unnamed == new_file_outcome::saved) {
    const bool named = rename_unnamed_in(fd, folder, path, error);
    ::close(fd);
    return named;
  }
  // Only a folder without unnamed files leads to the second way. A failed write, for example on a
  // full disk, ends the save with its error already set.
  if (unnamed != new_file_outcome::no_temporary) return false;
  std::string tmp;
  if (write_temporary(folder, path, data, size, mode, &tmp, error) != new_file_outcome::saved) return false;
  return rename_in_folder(folder, tmp, path, error);
}

}  // namespace

// Replaces an existing file and keeps its permissions; a new file gets 0644 less the umask.
bool save_file_atomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
  return save_atomically(path, data, size, -1, error);
}

bool save_file_atomically_with_mode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                                    std::string* error) {
  // Masked to the permission bits, so the value is never negative and cannot be taken for the -1
  // that means "as the replaced file".
  return save_atomically(path, data, size, static_cast<int>(mode & 07777), error);
}

// Uses a named temporary file throughout, because the writer needs a name to write to. The target
// is replaced only after the writer returned true and the file was flushed.
bool save_file_atomically_through(const std::string& path,
                                  const std::function<bool(const std::string& temporary, std::string* error)>& write,
                                  std::string* error) {
  target_folder folder;
  if (!open_folder_of_target(path, folder, error)) return false;
  std::string tmp;
  if (write_temporary_through(folder, path, write, &tmp, error) != new_file_outcome::saved) return false;
  return rename_in_folder(folder, tmp, path, error);
}

namespace {
// The outcome of giving a new file its name: e is 0 when it was named, or
// the error number (EEXIST: the name is taken).
new_file_outcome naming_outcome(int e, const std::string& target, std::string* error) {
  if (e == 0) return new_file_outcome::saved;
  // Kept apart from other failures so that a caller can choose another name and try again.
  if (e == EEXIST) {
    set_error(error, "The file " + target + " exists already.");
    return new_file_outcome::name_taken;
  }
  set_error(error, "Could not name " + target + ": " + std::strerror(e));
  return new_file_outcome::not_written;
}
}  // namespace

// Never replaces an existing target. On any failure, a taken name included, the temporary file is
// removed, so another try needs the content written anew.
new_file_outcome name_new_file_in(const target_folder& folder, const std::string& temporary, const std::string& path,
                                  std::string* error, bool flush_folder) {
  const int e = rename_unless_taken_at(folder.fd, temporary, folder.name);
  if (e == 0) {
    if (flush_folder) ::fsync(folder.fd);
  } else {
    ::unlinkat(folder.fd, temporary.c_str(), 0);
  }
  return naming_outcome(e, path, error);
}

// Links straight to the final name: linkat refuses an existing entry by itself, so no temporary
// name is needed. After a failure the descriptor is still open and still holds the content.
new_file_outcome name_unnamed_in(int fd, const target_folder& folder, const std::string& path, std::string* error,
                                 bool flush_folder) {
  const int e = link_unnamed_at(fd, folder.fd, folder.name);
  if (e == 0 && flush_folder) ::fsync(folder.fd);
  return naming_outcome(e, path, error);
}

// The variant for paths: the temporary file and the target are both looked up by name again.
new_file_outcome name_new_file(const std::string& temporary, const std::string& target, std::string* error,
                               bool flush_folder) {
  const int e = rename_unless_taken(temporary, target);
  if (e == 0) {
    if (flush_folder) sync_folder_of(target);
  } else {
    ::unlink(temporary.c_str());
  }
  return naming_outcome(e, target, error);
}

// Whether the name is free is settled only in the last step, so of two savers with the same name
// one succeeds and the other gets name_taken. A folder that cannot be opened counts as
// no_temporary.
new_file_outcome save_new_file_atomically(const std::string& path, const void* data, std::size_t size,
                                          std::string* error) {
  target_folder folder;
  if (!open_folder_of_target(path, folder, error)) return new_file_outcome::no_temporary;
  int fd = -1;
  const new_file_outcome unnamed = write_unnamed(folder, path, data, size, -1, &fd, error);
  if (unnamed == new_file_outcome::saved) {
    const new_file_outcome named = name_unnamed_in(fd, folder, path, error);
    ::close(fd);
    return named;
  }
  if (unnamed != new_file_outcome::no_temporary) return unnamed;
  std::string tmp;
  const new_file_outcome written = write_temporary(folder, path, data, size, -1, &tmp, error);
  return written == new_file_outcome::saved ? name_new_file_in(folder, tmp, path, error) : written;
}

// Also runs the writer when the name is already taken; that is found out only when the finished
// file is named.
new_file_outcome save_new_file_atomically_through(
    const std::string& path, const std::function<bool(const std::string& temporary, std::string* error)>& write,
    std::string* error) {
  target_folder folder;
  if (!open_folder_of_target(path, folder, error)) return new_file_outcome::no_temporary;
  std::string tmp;
  const new_file_outcome written = write_temporary_through(folder, path, write, &tmp, error);
  return written == new_file_outcome::saved ? name_new_file_in(folder, tmp, path, error) : written;
}

bool save_object_file(const std::string& path, const std::function<void(object_stream&)>& writer,
                      std::string* error) {
  // The object is built up in memory first, so a writer that throws leaves the disk untouched.
  object_stream s;
  try {
    // The head must come first: load_attempt reads it before it hands the stream to the reader.
    write_generation(s);
    writer(s);
  } catch (const std::exception& e) {
    set_error(error, "Could not write " + path + ": " + e.what());
    return false;
  }
  return save_file_atomically(path, s.bytes(), error);
}

namespace {
bool load_attempt(const std::string& path, const std::function<void(object_stream&)>& reader, std::string* error,
                  bool* too_large) {
  auto bytes = read_file_bytes(path, object_file_limit, error, too_large);
  if (!bytes) return false;
  // Must come before read_generation, which takes the head for granted and runs outside the try
  // block.
  if (no_generation_head(*bytes)) {
    set_error(error, no_object_file_message(path));
    return false;
  }
  object_stream s(std::move(*bytes));
  read_generation(s);  // the head holds four bytes
  // Checked before the reader runs, so that content of a newer layout is not interpreted by the
  // older rules.
  if (generation_is_newer(file_object_version)) {
    set_error(error, newer_file_message);
    return false;
  }
  try {
    reader(s);
  } catch (const std::exception& e) {
    set_error(error, "Could not read " + path + ": " + e.what());
    return false;
  }
  return true;
}
}  // namespace

// Any failure except an excessive size is tried once more after a pause, so the reader may run
// twice. It must start from a fresh state each time: one that appended three objects and then
// threw would otherwise append them again.
bool load_object_file(const std::string& path, const std::function<void(object_stream&)>& reader,
                      std::string* error) {
  bool too_large = false;
  if (load_attempt(path, reader, error, &too_large)) return true;
  if (too_large) return false;
  Delay(100);
  return load_attempt(path, reader, error, &too_large);
}
