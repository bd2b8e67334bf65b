#include "core/saves_flushed_together.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/error_text.h"
#include "core/flush_workers.h"

namespace fs = std::filesystem;

// One file of the group. write() and copy() open its folder (and a copy's
// source) on the caller's thread, where its checked writes and reads hold;
// the file itself is made in that folder and filled when the group is
// flushed, side by side with the others (or when it is named first): an
// unnamed file, or where the folder cannot have one a temporary file of the
// folder under a hidden name.
struct saves_flushed_together::file {
  std::string path;
  target_folder folder;    // its opened folder
  bool unnamed = false;    // the content is in the unnamed file fd until it is named
  std::string temporary;   // a named temporary file; empty once named, dropped or failed
  int fd = -1;             // the made file: open until flushed; an unnamed file until named
  bool flushed = false;
  std::string error;       // why it failed; told when it is named
  // What is still to be made: the bytes written, or a copy's open source.
  bool to_make = false;
  std::string bytes;
  int source = -1;
  std::string source_path;
  struct stat source_status{};
  copy_options options;

  ~file() { remove_temporary(); }
  // Whether the content waits for its name.
  bool waiting() const { return to_make || (unnamed ? fd >= 0 : !temporary.empty()); }
  void close_descriptor() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The content is dropped: an unnamed file goes with its descriptor.
  void remove_temporary() {
    to_make = false;
    bytes.clear();
    if (source >= 0) ::close(source);
    source = -1;
    close_descriptor();
    if (temporary.empty()) return;
    ::unlinkat(folder.fd, temporary.c_str(), 0);
    temporary.clear();
  }
  void fail(const std::string& why) {
    if (error.empty()) error = why;
    remove_temporary();
  }
  // Makes the file and fills it (on any thread: it uses only what is open).
  void make() {
    if (!to_make) return;
    to_make = false;
    const bool copied = source >= 0;
    const int mode = copied && options.permissions == copy_permissions::of_source
                         ? static_cast<int>(source_status.st_mode & 0777)
                         : -1;
    fd = open_unnamed_for(folder, mode);
    unnamed = fd >= 0;
    std::string why;
    if (!unnamed) fd = open_temporary_for(folder, path, mode, &temporary, &why);
    if (fd < 0) {
      temporary.clear();
      fail(why);
      return;
    }
    const bool ok = copied ? copy_file_contents(source, source_status, fd, options.keep_times)
                           : write_all_at(fd, bytes.data(), bytes.size(), 0);
    if (!ok) fail((copied ? "Could not copy " + source_path + " to " : "Could not write ") + path + ": " + std::strerror(errno));
    bytes.clear();
    bytes.shrink_to_fit();
    if (source >= 0) ::close(source);
    source = -1;
  }
};

namespace {

// The content of the file fd is sent to the disk now, not waited for (where
// the file system cannot, its flush does it).
void start_writing_out(int fd) {
  if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Waits until the content of fd sent to the disk is written.
void wait_until_written_out(int fd) {
  if (fd >= 0)
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

}  // namespace

saves_flushed_together::saves_flushed_together(flush_workers* workers) : workers_(workers) {}
saves_flushed_together::~saves_flushed_together() = default;

saves_flushed_together::file& saves_flushed_together::at(entry e) { return *files_.at(e); }

saves_flushed_together::entry saves_flushed_together::write(const std::string& path, std::string_view bytes) {
  auto f = std::make_unique<file>();
  f->path = path;
  std::string error;
  if (!open_folder_of_target(path, f->folder, &error)) {
    f->error = error;
  } else {
    f->bytes.assign(bytes.data(), bytes.size());
    f->to_make = true;
  }
  files_.push_back(std::move(f));
  return files_.size() - 1;
}

saves_flushed_together::entry saves_flushed_together::copy(const std::string& source, const std::string& path,
                                                            copy_options options) {
  auto f = std::make_unique<file>();
  f->path = path;
  f->options = options;
  std::string error;
  if (!open_folder_of_target(path, f->folder, &error)) {
    f->error = error;
  } else {
    f->source_path = source;
    f->source = open_copy_source(source, options.refuse_links, f->source_status, &error);
    if (f->source < 0)
      f->error = error;
    else
      f->to_make = true;
  }
  files_.push_back(std::move(f));
  return files_.size() - 1;
}

bool saves_flushed_together::flushed(file& f, int e) {
  if (!f.unnamed) {
    if (f.fd >= 0 && ::close(f.fd) != 0 && e == 0) e = errno;
    f.fd = -1;
  }
  if (e != 0) {
    f.fail("Could not write " + f.path + ": " + std::strerror(e));
    return false;
  }
  f.flushed = true;
  return true;
}

void saves_flushed_together::make_and_flush(file& f, flush_workers* workers) {
  f.make();
  if (f.flushed || !f.waiting()) return;
  if (f.fd < 0) {
    flushed(f, EBADF);
    return;
  }
  flushed(f, workers ? workers->flush(f.fd) : (::fsync(f.fd) == 0 ? 0 : errno));
}

bool saves_flushed_together::flush_one(file& f) {
  if (!f.flushed && f.waiting()) make_and_flush(f, workers_);
  return f.flushed && f.error.empty() && f.waiting();
}

void saves_flushed_together::flush_with_next(int fd, int* result) { in_place_.emplace_back(fd, result); }

void saves_flushed_together::flush_in_place(std::vector<std::function<void(flush_workers&)>>& jobs) {
  for (const auto& [fd, result] : in_place_)
    jobs.push_back([fd = fd, result = result](flush_workers& w) { *result = w.flush(fd); });
}

void saves_flushed_together::run_jobs(std::vector<std::function<void(flush_workers&)>> jobs) {
  if (workers_) {
    workers_->run_side_by_side(std::move(jobs));
  } else {
    flush_workers none(0);
    for (auto& job : jobs) job(none);
  }
}

void saves_flushed_together::run(std::vector<std::function<void(flush_workers&)>> jobs) {
  run_jobs(std::move(jobs));
  in_place_.clear();
}

void saves_flushed_together::flush() {
  // Every file is made and filled, and its content written to the disk,
  // before the first of them is flushed. The new files share what the file
  // system keeps about them (the block of their inodes, the folder's
  // allocation maps), and a flush writes it as it is then: the first flush
  // after all contents are written writes it for all of them, where a file
  // flushed as soon as it was filled leaves it changed again by the next
  // one, for that one's flush to write again. Each file is still flushed.
  std::vector<file*> waiting;
  for (auto& f : files_)
    if (!f->flushed && f->waiting()) waiting.push_back(f.get());
  std::vector<std::function<void(flush_workers&)>> jobs;
  for (file* one : waiting)
    jobs.push_back([one](flush_workers&) {
      one->make();
      start_writing_out(one->fd);
    });
  run_jobs(std::move(jobs));
  for (file* one : waiting) wait_until_written_out(one->fd);
  jobs.clear();
  for (file* one : waiting) jobs.push_back([one](flush_workers& w) { make_and_flush(*one, &w); });
  flush_in_place(jobs);
  run(std::move(jobs));
}

void saves_flushed_together::changed(file& f) {
  if (std::find(changed_opened_.begin(), changed_opened_.end(), &f.folder) == changed_opened_.end())
    changed_opened_.push_back(&f.folder);
}

bool saves_flushed_together::replace(entry e, std::string* error) {
  file& f = at(e);
  if (!flush_one(f)) {
    set_error(error, f.error.empty() ? "Could not write " + f.path : f.error);
    return false;
  }
  bool named = false;
  if (f.unnamed) {
    named = rename_unnamed_in(f.fd, f.folder, f.path, error, false);
    f.close_descriptor();
  } else {
    named = rename_in_folder(f.folder, std::exchange(f.temporary, {}), f.path, error, false);
  }
  if (named) changed(f);
  return named;
}

new_file_outcome saves_flushed_together::name_new(entry e, std::string* error) {
  file& f = at(e);
  if (!flush_one(f)) {
    set_error(error, f.error.empty() ? "Could not write " + f.path : f.error);
    return new_file_outcome::not_written;
  }
  new_file_outcome named = new_file_outcome::not_written;
  if (f.unnamed) {
    named = name_unnamed_in(f.fd, f.folder, f.path, error, false);
    f.close_descriptor();
  } else {
    named = name_new_file_in(f.folder, std::exchange(f.temporary, {}), f.path, error, false);
  }
  if (named == new_file_outcome::saved) changed(f);
  return named;
}

void saves_flushed_together::drop(entry e) { at(e).remove_temporary(); }

void saves_flushed_together::changed_folder_of(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  const std::string folder = dir.empty() ? std::string(".") : dir.lexically_normal().string();
  if (std::find(changed_folders_.begin(), changed_folders_.end(), folder) == changed_folders_.end())
    changed_folders_.push_back(folder);
}

void saves_flushed_together::flush_folders() {
  // Each folder once, also where two saves opened it apart.
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::vector<int> fds, opened_here;
  auto add = [&](int fd) {
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
      seen.push_back(id);
    }
    fds.push_back(fd);
  };
  for (const target_folder* folder : changed_opened_) add(folder->fd);
  for (const std::string& folder : changed_folders_) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    opened_here.push_back(fd);
    add(fd);
  }
  std::vector<std::function<void(flush_workers&)>> jobs;
  for (const int fd : fds) jobs.push_back([fd](flush_workers& w) { w.flush(fd); });
  flush_in_place(jobs);
  run(std::move(jobs));
  for (const int fd : opened_here) ::close(fd);
  changed_opened_.clear();
  changed_folders_.clear();
}
