#pragma once
// Whole-file reading and the atomic save every writer of the system uses:
// the new content goes to a temporary file in the target's folder (an
// unnamed one where the file system has them, else one created exclusively
// under a hidden name), is flushed to disk and renamed over the target, so
// a failed save leaves the old file as it was; or, for files that must
// never be replaced, given its name only where none bears it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole file; on failure returns nothing and sets *error.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::string* error = nullptr);
std::optional<std::string> read_file_text(const std::string& path, std::string* error = nullptr);

// The resolved path of the file or folder open on fd, which was opened by
// the name `name`: as the system names it (/proc/self/fd), or where /proc is
// missing the resolved name when it still leads to the same file. Empty when
// it cannot be told.
std::string resolved_path_of_open_file(int fd, const std::string& name);

// How this thread's reads open the files they read (read_file_bytes and
// read_file_text, the sources of copies of core/buffered_copy.h): by default
// by the name; while a guard of checked reads lives (core/file_access.h)
// checked against the permitted folders and opened within the folder that
// was checked. `flags` are added to O_RDONLY | O_CLOEXEC. The descriptor, or
// -1 with errno set and, when the opener refused the path, the refusal in
// *error (left alone otherwise).
using file_opener = std::function<int(const std::string& path, int flags, std::string* error)>;
// The opener of this thread's reads; empty: by the name.
file_opener& this_thread_file_opener();
int open_file_for_reading(const std::string& path, int flags, std::string* error);

// How this thread's create_folder (core/folders.h) makes a folder: by
// default by its name; while a guard of checked writes lives the folder and
// the missing ones on its way are made through the folder that was checked.
// False with the reason in *error.
using folder_maker = std::function<bool(const std::string& folder, std::string* error)>;
folder_maker& this_thread_folder_maker();

class object_stream;

// Replaces (or creates) path with the given bytes atomically. Returns false
// and sets *error when anything fails; the old file is then untouched and no
// temporary file is left behind. A replaced file keeps its permissions.
bool save_file_atomically(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
// The same, giving the file exactly the permission bits `mode` (e.g. 0600);
// the temporary file has them from its creation on, so the content is never
// readable by others, not even for a moment.
bool save_file_atomically_with_mode(const std::string& path, const void* data, std::size_t size, unsigned mode,
                                    std::string* error = nullptr);
inline bool save_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                 std::string* error = nullptr) {
  return save_file_atomically(path, bytes.data(), bytes.size(), error);
}
inline bool save_file_atomically(const std::string& path, std::string_view text, std::string* error = nullptr) {
  return save_file_atomically(path, text.data(), text.size(), error);
}

// The atomic save for writers that write a file by its name (printers, PDF
// writers, downloads): `write` gets the name of a new, empty temporary file,
// made exclusively beside path with the permissions the saved file is to
// have, and writes the whole content into it; returning false (or throwing)
// fails the save. The content is then flushed to disk and replaces path as
// above. On failure path is untouched, the temporary file is removed and
// *error says why (a failed `write` may set *error itself).
bool save_file_atomically_through(const std::string& path,
                                  const std::function<bool(const std::string& temporary, std::string* error)>& write,
                                  std::string* error = nullptr);

// The save that never replaces a file, for writers that must not overwrite
// a result or a download that is there already. It is the atomic save
// above, but the complete, flushed temporary file gets the name path only
// if no entry bears that name at that moment: the name is given in one
// step that refuses an existing entry (a rename that does not replace, or a
// hard link), never by a test followed by a rename, so a file that appears
// at any time before stays exactly as it is.
enum class new_file_outcome {
  saved,         // path names the new file
  name_taken,    // an entry named path exists; it stays, the new content is dropped
  no_temporary,  // no temporary file could be made beside path
  not_written,   // writing, flushing or naming failed
};
// Except for saved, the temporary file is removed and *error says why
// (name_taken: "The file <path> exists already.").
new_file_outcome save_new_file_atomically(const std::string& path, const void* data, std::size_t size,
                                          std::string* error = nullptr);
inline new_file_outcome save_new_file_atomically(const std::string& path, std::string_view text,
                                                 std::string* error = nullptr) {
  return save_new_file_atomically(path, text.data(), text.size(), error);
}
new_file_outcome save_new_file_atomically_through(
    const std::string& path, const std::function<bool(const std::string& temporary, std::string* error)>& write,
    std::string* error = nullptr);

// The steps of the atomic save, for writers that make the content or give
// the name themselves (buffered copies, names given without replacing).
//
// The longest file name, in bytes, that the file system of folder allows
// (NAME_MAX where it does not tell).
std::size_t longest_file_name(const std::string& folder);
// stem + ending when that is at most `limit` bytes long; otherwise the
// beginning of stem (whole UTF-8 characters), "~", 16 hex digits of a hash
// of the whole stem, and ending: a name within the limit that the same stem
// always gives again.
std::string name_within(const std::string& stem, const std::string& ending, std::size_t limit);

// Creates ".<target's name>.<number>.tmp" exclusively beside target with
// the permission bits mode (less the umask), the target's name shortened by
// name_within where the whole would be longer than the folder allows; the
// open descriptor, its name in *name, or -1 with errno set.
int create_temporary_beside(const std::string& target, unsigned mode, std::string* name);
// Writes all size bytes at offset at; false with errno set.
bool write_all_at(int fd, const void* data, std::size_t size, std::int64_t at);
// Gives a complete temporary file, already flushed to disk, the name target
// (replacing what bears it) and flushes the folder (unless flush_folder is
// false: the caller flushes it later). On failure the temporary file is
// removed, target is untouched and *error says why.
bool rename_into_place(const std::string& temporary, const std::string& target, std::string* error = nullptr,
                       bool flush_folder = true);
// The last step of the save that never replaces: gives a complete, flushed
// temporary file the name target unless an entry bears it, and flushes the
// folder (unless flush_folder is false). Except for saved, the temporary file
// is removed and *error says why.
new_file_outcome name_new_file(const std::string& temporary, const std::string& target, std::string* error = nullptr,
                               bool flush_folder = true);
// Flushes the folder that holds path, so that the creations, renames and
// removals in it survive a crash.
void sync_folder_of(const std::string& path);

// The folder a save writes into. Every save above opens the folder of its
// target once and makes the temporary file, flushes it and gives it its
// name within that open folder (openat, renameat), so the path's folders
// are looked up only once. How the folder is opened is up to the thread's
// folder opener: by default the folder the path names; while a guard of
// checked writes lives (core/file_access.h) the folder checked against the
// permitted folders, walked from there without following any link.
struct target_folder {
  int fd = -1;              // the open folder (closed with the object)
  std::string name;         // the target's name in it
  std::string folder_path;  // a name of the open folder for writers that write by name
  target_folder() = default;
  target_folder(const target_folder&) = delete;
  target_folder& operator=(const target_folder&) = delete;
  ~target_folder();
};
// Fills folder for a save of target; false with *error set (the message
// the save reports) when the folder cannot be opened or is refused.
using folder_opener = std::function<bool(const std::string& target, target_folder& folder, std::string* error)>;
// The opener of this thread's saves; empty: the folder the path names.
folder_opener& this_thread_folder_opener();
bool open_folder_of_target(const std::string& target, target_folder& folder, std::string* error);
// create_temporary_beside within an open folder: ".<name>.<number>.tmp"
// made exclusively there; *name receives its name in the folder.
int create_temporary_in(const target_folder& folder, unsigned mode, std::string* name);
// Makes the temporary file of a save of path in its opened folder: exactly
// the permission bits mode, or for mode < 0 those of a file that is replaced
// (new files get 0644 less the umask). The open descriptor, its name in the
// folder in *temporary, or -1 with *error set when none could be made.
int open_temporary_for(const target_folder& folder, const std::string& path, int mode, std::string* temporary,
                       std::string* error = nullptr);
// An unnamed temporary file of the open folder (O_TMPFILE) with the
// permission bits mode (less the umask): it gets its name only once it is
// complete and on disk, and vanishes when it is closed without one. Making
// it holds no lock of the folder (a named file is made while the folder is
// locked for everyone who adds names to it), and its flush writes no entry
// of the folder. -1 with errno set where the folder's file system has no
// unnamed files or a name could not be given to one later (no /proc).
int open_unnamed_in(const target_folder& folder, unsigned mode);
// The unnamed file of a save of path, with the permissions as
// open_temporary_for gives them; -1 with errno set where none can be made
// (the caller then makes a named temporary file).
int open_unnamed_for(const target_folder& folder, int mode);
// Give a complete unnamed file of folder, already flushed to disk, the name
// of the save's target: replacing what bears it (through a hidden name and
// a rename, so that a new name too arrives as a rename, as folder watchers
// expect of a complete file), or only where no entry bears it (in one
// refusing link). They flush the folder unless flush_folder is false and
// leave fd open; on failure the target is untouched and *error says why.
bool rename_unnamed_in(int fd, const target_folder& folder, const std::string& path, std::string* error = nullptr,
                       bool flush_folder = true);
new_file_outcome name_unnamed_in(int fd, const target_folder& folder, const std::string& path,
                                 std::string* error = nullptr, bool flush_folder = true);

// rename_into_place and name_new_file within an open folder, for a
// temporary file of that folder (its name there) and the target path.
bool rename_in_folder(const target_folder& folder, const std::string& temporary, const std::string& path,
                      std::string* error = nullptr, bool flush_folder = true);
new_file_outcome name_new_file_in(const target_folder& folder, const std::string& temporary, const std::string& path,
                                  std::string* error = nullptr, bool flush_folder = true);

// Object files: the Single generation (program_object_version) followed by
// the object's data.
//
// save_object_file writes the generation, lets the writer add the object and
// saves the whole stream atomically. A writer that throws fails the save;
// the target then stays as it was.
bool save_object_file(const std::string& path, const std::function<void(object_stream&)>& writer,
                      std::string* error = nullptr);

// load_object_file reads the whole file into memory in one go (a snapshot:
// a writer that replaces the file meanwhile cannot mix two versions), reads
// the generation into file_object_version, refuses a file that does not
// begin with a generation (error = no_object_file_message) and a file newer
// than the program (error = newer_file_message) and hands the rest to the
// reader. A failed attempt (unreadable file, short stream, reader throwing) is
// repeated once after 100 ms, so the reader must build new objects and may
// be called twice. The caller shows the error text where it wants one.
bool load_object_file(const std::string& path, const std::function<void(object_stream&)>& reader,
                      std::string* error = nullptr);
