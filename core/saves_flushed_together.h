#pragma once
// Several files saved in one go, for a writer that puts one piece of work
// into several places before it may forget it (the station's filing of a
// result). Each file is saved as the atomic save saves one (core/file_io.h):
// its content goes to a temporary file beside it, is on disk before the file
// gets its name, and the name's folder is flushed before the writer goes on.
// But the temporary files of all are written first and flushed together, and
// every folder that gained names is flushed once after all of them were
// given. With flush workers (core/flush_workers.h) the flushes of each of
// these steps are issued side by side: the disk is waited for about twice
// for the whole work instead of twice for every file. The temporary files
// themselves are made and filled side by side too, when they are flushed
// (making a file can take long where its folder's file system searches for
// a free entry); their folders, and the sources of copies, are opened at
// write() and copy() on the caller's thread, where its checked writes and
// reads (core/file_access.h) hold.
//
// Usage: write() and copy() the files, flush(), give each its name
// (replace(), name_new()) or drop() it, note the renames and removals the
// caller makes itself (changed_folder_of()), flush_folders(). What did not
// get its name is removed when the object goes.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/buffered_copy.h"
#include "core/file_io.h"

class flush_workers;

class saves_flushed_together {
 public:
  using entry = std::size_t;

  // With workers the flushes of flush() and flush_folders() are issued side
  // by side (core/flush_workers.h), else one after the other.
  explicit saves_flushed_together(flush_workers* workers = nullptr);
  saves_flushed_together(const saves_flushed_together&) = delete;
  saves_flushed_together& operator=(const saves_flushed_together&) = delete;
  // Removes every temporary file that did not get its name.
  ~saves_flushed_together();

  // A temporary file beside path (its folder opened now, as every save opens
  // it) with bytes as its content and the permissions of a file it replaces,
  // made when it is flushed. A failure is told when it is named.
  entry write(const std::string& path, std::string_view bytes);
  // A temporary copy of source for path (source and folder opened now, the
  // copy made when it is flushed) with the permissions and times options
  // ask for; their naming is ignored (it is flushed with the others).
  entry copy(const std::string& source, const std::string& path, copy_options options);
  // Waits until every temporary file written or copied so far is on disk:
  // all of them are made, filled and written out first, then each is flushed.
  void flush();

  // Gives e's temporary file its name, replacing what bears it (flushing it
  // first when flush() was not called since). False when its writing,
  // flushing or naming failed: *error says why, the temporary file is gone
  // and what bears the name stays as it was.
  bool replace(entry e, std::string* error = nullptr);
  // The same, but the name is given only where no entry bears it (as
  // save_new_file_atomically gives it); except for saved the temporary file
  // is removed.
  new_file_outcome name_new(entry e, std::string* error = nullptr);
  // e is not to get its name: its temporary file is removed now.
  void drop(entry e);

  // A name given or removed by the caller in the folder of path: that
  // folder is flushed with the others.
  void changed_folder_of(const std::string& path);
  // Flushes every folder in which a name was given or removed since the last
  // call, each once.
  void flush_folders();

  // A file the caller rewrites in place and keeps open (core/record_slot_file.h):
  // fd is flushed with the files of the next flush() or the folders of the
  // next flush_folders(), whichever comes first, and *result is then 0 or
  // the errno of its flush.
  void flush_with_next(int fd, int* result);

 private:
  struct file;
  file& at(entry e);
  // Makes and fills f where that is still to be done and flushes it (with
  // workers made together with the same file's other flushes).
  static void make_and_flush(file& f, flush_workers* workers);
  bool flush_one(file& f);
  // Closes f's descriptor (unless it is an unnamed file) once its flush
  // ended with errno e (0: none); false, with f failed, when the file is not
  // on disk.
  static bool flushed(file& f, int e);
  // Adds the flushes of flush_with_next() to jobs.
  void flush_in_place(std::vector<std::function<void(flush_workers&)>>& jobs);
  // Runs the jobs, side by side with workers.
  void run_jobs(std::vector<std::function<void(flush_workers&)>> jobs);
  // run_jobs(), after which the flushes of flush_with_next() are done.
  void run(std::vector<std::function<void(flush_workers&)>> jobs);
  flush_workers* workers_ = nullptr;
  void changed(file& f);
  // The descriptors of flush_with_next() and where their results go.
  std::vector<std::pair<int, int*>> in_place_;
  std::vector<std::unique_ptr<file>> files_;
  std::vector<std::string> changed_folders_;   // folders of names the caller gave or removed
  std::vector<const target_folder*> changed_opened_;  // opened folders that gained a name
};
