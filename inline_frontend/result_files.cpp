#include "inline_frontend/result_files.h"

#include "core/text_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"

namespace fs = std::filesystem;

std::string result_number_text(double value) { return general_number_text(value, 15); }

std::vector<std::string> result_text_lines(const fit_result& r, const std::string& written_at,
                                           const std::string& head, const std::string& sample, std::int32_t x,
                                           std::int32_t y, std::int32_t z) {
  std::vector<std::string> lines;
  if (r.rating != invalid_data_rating) {
    for (const auto& [name, value] : r.parameters) {
      lines.push_back(name);
      lines.push_back(result_number_text(value));
    }
    for (const auto& [name, value] : r.final_numbers) {
      lines.push_back(name);
      lines.push_back(result_number_text(value));
    }
  }
  lines.push_back("---");
  lines.push_back(result_number_text(r.fit_deviation));
  std::string rating = r.rating.empty() ? std::string("---") : r.rating;
  if (r.time_limit_exceeded) rating = r.rating.empty() ? std::string(time_limit_mark) : rating + " - " + time_limit_mark;
  lines.push_back(rating);
  lines.push_back(written_at);
  lines.push_back(head);
  lines.push_back(sample);
  lines.push_back(std::to_string(x));
  lines.push_back(std::to_string(y));
  lines.push_back(std::to_string(z));
  return lines;
}

std::string result_file_bytes(const std::vector<std::string>& lines) {
  // Always the 8-bit code page, whatever the sample name holds, so that
  // readers of result files meet one encoding.
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return utf8_to_cp1252(text);
}

bool write_file_replacing(const std::string& target, const std::string& bytes, std::string* error) {
  return save_file_atomically(target, std::string_view(bytes), error);
}

namespace {

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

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
  // Closes now; false when the close reported an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, const char* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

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
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n), from)) return false;
    from += n;
  }
  return true;
}

// Makes the renames and removals in the folder of path durable.
void sync_folder_of(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Copies source to a new temporary file beside target (named as the atomic
// saves name theirs, ".<name>.<number>.tmp") through a buffer of 1 MiB, so
// that a file of any size is copied without being held in memory; the holes
// of a sparse file stay holes. The copy is flushed to disk and closed before
// its name is returned. On failure nothing is left behind, the name is empty
// and *error says why.
std::string copy_to_temporary(const std::string& source, const std::string& target, std::string* error) {
  // O_NONBLOCK: a FIFO in the folder must not hold the station.
  fd_guard in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (in.get() < 0) {
    set_error(error, "Could not open " + source + ": " + std::strerror(errno));
    return {};
  }
  struct stat st{};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_error(error, source + " is not a file");
    return {};
  }
  const fs::path target_path(target);
  fs::path dir = target_path.parent_path();
  if (dir.empty()) dir = ".";
  std::random_device rd;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (dir / ("." + target_path.filename().string() + "." + std::to_string(rd()) + ".tmp")).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    set_error(error, "Could not create a temporary file beside " + target + ": " + std::strerror(errno));
    return {};
  }
  fd_guard out(fd);
  // A replaced file keeps its permissions.
  struct stat old{};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(out.get(), old.st_mode & 07777);

  const off_t size = st.st_size;
  std::vector<char> buffer(std::size_t{1} << 20);
  bool ok = true;
  for (off_t at = 0; ok && at < size;) {
    off_t data = ::lseek(in.get(), at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      data = at;                  // the file system cannot tell holes
    }
    off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    ok = copy_range(in.get(), out.get(), data, hole, buffer);
    at = hole;
  }
  ok = ok && ::ftruncate(out.get(), size) == 0 && ::fsync(out.get()) == 0;
  int saved = errno;
  if (!out.close() && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    set_error(error, "Could not copy " + source + " to " + target + ": " + std::strerror(saved));
    return {};
  }
  return temp;
}

// Gives temp the name target unless a file of that name exists.
write_outcome name_without_replacing(const std::string& temp, const std::string& target, bool keep_temporary,
                                     std::string* temporary_name) {
  if (temporary_name) *temporary_name = temp;
  // link() refuses an existing target, so a file already there is never
  // replaced.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return write_outcome::written;
  }
  const int e = errno;
  if (e == EEXIST) {
    if (!keep_temporary) ::unlink(temp.c_str());
    return write_outcome::target_exists;
  }
  ::unlink(temp.c_str());
  return write_outcome::failed;
}

}  // namespace

write_outcome write_file_without_replacing(const std::string& target, const std::string& bytes, bool keep_temporary,
                                           std::string* temporary_name) {
  const std::string folder = fs::path(target).parent_path().string();
  const std::string temp = temporary_filename(folder);
  if (temp.empty()) return write_outcome::failed;
  if (!save_file_atomically(temp, std::string_view(bytes))) {
    ::unlink(temp.c_str());
    return write_outcome::failed;
  }
  return name_without_replacing(temp, target, keep_temporary, temporary_name);
}

write_outcome copy_file_without_replacing(const std::string& source, const std::string& target, bool keep_temporary,
                                          std::string* temporary_name, std::string* error) {
  const std::string temp = copy_to_temporary(source, target, error);
  if (temp.empty()) return write_outcome::failed;
  const write_outcome outcome = name_without_replacing(temp, target, keep_temporary, temporary_name);
  if (outcome == write_outcome::failed) set_error(error, "Could not name the copy " + target);
  return outcome;
}

bool copy_file_replacing(const std::string& source, const std::string& target, std::string* error) {
  const std::string temp = copy_to_temporary(source, target, error);
  if (temp.empty()) return false;
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    set_error(error, "Could not rename the copy to " + target + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  sync_folder_of(target);
  return true;
}

bool move_file_by_copy(const std::string& source, const std::string& target, std::string* error) {
  bool ok = copy_file_replacing(source, target, error);
  if (!ok) {
    std::error_code ec;
    fs::remove(target, ec);
    ok = copy_file_replacing(source, target, error);
  }
  if (ok) {
    std::error_code ec;
    fs::remove(source, ec);
    sync_folder_of(source);
  }
  return ok;
}

bool archive_available(const std::string& kalda_path, const std::string& external_archive_directory) {
  if (!external_archive_directory.empty()) return true;
  std::error_code ec;
  return fs::is_directory(kalda_path + "archive", ec);
}

std::string make_archive_path(const std::string& kalda_path, const std::string& external_archive_directory,
                              const std::string& product, int year, int month, int day, const std::string& head) {
  std::string path =
      external_archive_directory.empty() ? kalda_path + "archive/" + product : external_archive_directory + product;
  auto level = [&](const std::string& folder) {
    if (!create_folder(folder)) message_board_message(folder + " could not be created!");
  };
  level(path);
  for (const std::string& part : {std::to_string(year), std::to_string(month), std::to_string(day), head}) {
    path += "/" + part;
    level(path);
  }
  return path;
}
