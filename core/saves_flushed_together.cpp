#include "core/saves_flushed_together.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/error_text.h"
#include "core/flush_workers.h"

namespace fs = std::filesystem;

// One file of the group: written or copied into an unnamed file of its
// opened folder, or where the folder cannot have one into a temporary file
// of that folder (written) or named by its path (copied).
struct saves_flushed_together::file {
  std::string path;
  target_folder folder;    // its opened folder (not for copies into a named temporary file)
  bool unnamed = false;    // the content is in the unnamed file fd until it is named
  bool copied = false;     // copies into a named temporary file: temporary is a path
  std::string temporary;   // a named temporary file; empty once named, dropped or failed
  int fd = -1;             // open until flushed; an unnamed file until named
  bool flushed = false;
  std::string error;       // why it failed; told when it is named

  ~file() { remove_temporary(); }
  // Whether the content waits for its name.
  bool waiting() const { return unnamed ? fd >= 0 : !temporary.empty(); }
  void close_descriptor() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The content is dropped: an unnamed file goes with its descriptor.
  void remove_temporary() {
    close_descriptor();
    if (temporary.empty()) return;
    if (copied)
      ::unlink(temporary.c_str());
    else
      ::unlinkat(folder.fd, temporary.c_str(), 0);
    temporary.clear();
  }
  void fail(const std::string& why) {
    if (error.empty()) error = why;
    remove_temporary();
  }
};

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
    f->fd = open_unnamed_for(f->folder, -1);
    f->unnamed = f->fd >= 0;
    if (!f->unnamed) f->fd = open_temporary_for(f->folder, path, -1, &f->temporary, &error);
    if (f->fd < 0) {
      f->temporary.clear();
      f->error = error;
    } else if (!write_all_at(f->fd, bytes.data(), bytes.size(), 0)) {
      f->fail("Could not write " + path + ": " + std::strerror(errno));
    } else {
      // Started now, so that the flush of all of them waits for the disk once.
      ::sync_file_range(f->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  }
  files_.push_back(std::move(f));
  return files_.size() - 1;
}

saves_flushed_together::entry saves_flushed_together::copy(const std::string& source, const std::string& path,
                                                            copy_options options) {
  auto f = std::make_unique<file>();
  f->path = path;
  options.flush = false;
  std::string error;
  bool no_unnamed_file = true;
  if (open_folder_of_target(path, f->folder, &error)) {
    f->fd = copy_to_unnamed_file(source, f->folder, path, options, &error, &no_unnamed_file);
    f->unnamed = f->fd >= 0;
    if (!f->unnamed && !no_unnamed_file) f->error = error;
  } else {
    no_unnamed_file = false;
    f->error = error;
  }
  if (no_unnamed_file) {
    f->copied = true;
    f->temporary = copy_to_temporary_file(source, path, options, &error);
    if (f->temporary.empty()) f->error = error;
  }
  files_.push_back(std::move(f));
  return files_.size() - 1;
}

int saves_flushed_together::descriptor_to_flush(file& f) {
  if (f.fd < 0) f.fd = ::open(f.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return f.fd;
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

bool saves_flushed_together::flush_one(file& f) {
  if (f.flushed || !f.waiting()) return f.error.empty() && f.waiting();
  const int fd = descriptor_to_flush(f);
  return flushed(f, fd < 0 ? errno : (::fsync(fd) == 0 ? 0 : errno));
}

std::vector<int> saves_flushed_together::flush_descriptors(const std::vector<int>& fds) {
  if (workers_) return workers_->flush_all(fds);
  std::vector<int> results;
  for (const int fd : fds) results.push_back(::fsync(fd) == 0 ? 0 : errno);
  return results;
}

std::vector<int> saves_flushed_together::flush_descriptors_and_in_place(std::vector<int> fds) {
  const std::size_t own = fds.size();
  for (const auto& [fd, result] : in_place_) fds.push_back(fd);
  std::vector<int> results = flush_descriptors(fds);
  for (std::size_t i = 0; i < in_place_.size(); ++i) *in_place_[i].second = results[own + i];
  in_place_.clear();
  results.resize(own);
  return results;
}

void saves_flushed_together::flush_with_next(int fd, int* result) { in_place_.emplace_back(fd, result); }

void saves_flushed_together::flush() {
  std::vector<file*> waiting;
  std::vector<int> fds;
  for (auto& f : files_) {
    if (f->flushed || !f->waiting()) continue;
    if (descriptor_to_flush(*f) < 0) {
      flushed(*f, errno);
      continue;
    }
    waiting.push_back(f.get());
    fds.push_back(f->fd);
  }
  const std::vector<int> results = flush_descriptors_and_in_place(std::move(fds));
  for (std::size_t i = 0; i < waiting.size(); ++i) flushed(*waiting[i], results[i]);
}

void saves_flushed_together::changed(file& f) {
  if (f.copied)
    changed_folder_of(f.path);
  else if (std::find(changed_opened_.begin(), changed_opened_.end(), &f.folder) == changed_opened_.end())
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
    const std::string temporary = std::exchange(f.temporary, {});
    named = f.copied ? rename_into_place(temporary, f.path, error, false)
                     : rename_in_folder(f.folder, temporary, f.path, error, false);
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
    const std::string temporary = std::exchange(f.temporary, {});
    named = f.copied ? name_new_file(temporary, f.path, error, false)
                     : name_new_file_in(f.folder, temporary, f.path, error, false);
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
  flush_descriptors_and_in_place(std::move(fds));
  for (const int fd : opened_here) ::close(fd);
  changed_opened_.clear();
  changed_folders_.clear();
}
