#pragma once
// Copying a file of any size through a bounded buffer into a temporary file
// beside its target, for callers that then give the copy its final name,
// and the rename that gives a name without replacing what bears it.

#include <string>

#include "core/file_io.h"

struct stat;

// How the temporary copy is named.
enum class temporary_copy_name {
  numbered_in_folder,    // a new temporary file of the target's folder (core/folders.h, temporary_filename)
  hidden_beside_target,  // ".<target name>.<number>.tmp" beside the target
};

// Which permissions the copy gets.
enum class copy_permissions {
  of_source,           // the source's
  of_replaced_target,  // an existing target's; a new one is made 0644 (less the umask)
};

struct copy_options {
  temporary_copy_name naming = temporary_copy_name::numbered_in_folder;
  copy_permissions permissions = copy_permissions::of_source;
  // The copy gets the source's modification (and access) time.
  bool keep_times = false;
  // A symbolic link as source is refused instead of being followed.
  bool refuse_links = false;
};

// Copies source, which must be a regular file (anything else is refused: a
// FIFO would hold the caller), to a new temporary file in target's folder
// through a buffer of 1 MiB, so that a file of any size is copied without
// being held in memory; the holes of a sparse file stay holes. The copy is
// flushed to disk and closed before its name is returned. On failure nothing
// is left behind, the name is empty and *error says why.
std::string copy_to_temporary_file(const std::string& source, const std::string& target, const copy_options& options,
                                   std::string* error = nullptr);

// The two halves of such a copy, for writers that open the source on their
// own thread (its checked reads, core/file_access.h) and copy elsewhere:
// the source opened for copying (refused as above; with refuse_links a
// symbolic link is refused too) with its status in st, or -1 with *error
// set; and the copy of the whole open source into out, keeping its holes
// and with keep_times the source's times, not flushed; false with errno set.
int open_copy_source(const std::string& source, bool refuse_links, struct stat& st, std::string* error = nullptr);
bool copy_file_contents(int in, const struct stat& st, int out, bool keep_times);
// Renames from to to in one step unless an entry of that name exists; a
// link or other special file is moved as itself, never followed. 0, or the
// error number (EEXIST: the name is taken, EXDEV: another file system).
int rename_unless_taken(const std::string& from, const std::string& to);
// The same for two names in the open folder dirfd.
int rename_unless_taken_at(int dirfd, const std::string& from, const std::string& to);

// Copies source (a regular file, as above) to target, which must not exist:
// the copy is made in a hidden temporary file of the target's folder, opened
// as every save opens it (core/file_io.h, open_folder_of_target), gets the
// source's permissions and is named without replacing anything.
new_file_outcome copy_to_new_file(const std::string& source, const std::string& target,
                                  std::string* error = nullptr);
