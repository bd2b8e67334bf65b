#pragma once
// Which configurations run their scripts by themselves, and which folders the
// files named by configurations and their scripts may be written, copied,
// deleted or opened in.
//
// A configuration is trusted when its file lies in a trusted folder:
//   - the program's folder (its start configurations and the installation's
//     database folder "database" beside the program),
//   - the folders of the environment variable OPTICS_ENGINE_TRUSTED_FOLDERS
//     (":"-separated; the station names its installation's database folder
//     there for the engines it starts),
//   - the folders the user trusted (program setting "Trusted configuration
//     folders", edited in the engine's Options menu).
// Only a trusted configuration runs its scripts by itself when it is loaded.
//
// File commands of scripts and file fields of configurations keep to the
// permitted folders: the folder of the configuration in use, the program's
// data folders (the per-user data folder, the automatic export and
// substrate-update folders and the installation's database folder), the
// trusted folders other than the program's folder and the folders the person
// picked in a dialog in this session. A picked folder is held as it was at
// the pick (core/user_interaction.h): its path resolved then, and only while
// the folder there is still the one picked. The program's own per-user folders
// (settings, the secret store, templates, the configuration history, downloads
// and uploads) are never reached, not even when a permitted folder holds them. Paths are compared after
// std::filesystem::weakly_canonical, so "." and ".." are resolved and the
// symbolic links of the parts that exist are followed: neither a ".." nor a
// link leads out of a folder. A relative path is taken from the working
// folder, as the file operation itself takes it.
//
// The configuration's trust and folder are decided once, from the file
// actually opened at its load (its resolved path, taken from the open
// descriptor), and kept for the whole run of its scripts: the configuration
// file named to these functions is that resolved path, and its folder is
// taken as it stands, never resolved again, so a folder on the way that is
// switched for a link later leads nowhere new.
//
// A configuration that is not itself trusted does not write configurations
// (the program's configuration and project files) into trusted folders,
// where they would later run their scripts unasked.

#include <functional>
#include <string>
#include <vector>

#include "core/file_io.h"

inline constexpr const char* trusted_folders_variable = "OPTICS_ENGINE_TRUSTED_FOLDERS";
// Separator of folder lists (environment variable and program setting).
inline constexpr char folder_list_separator = ':';

// True when the path is the folder or lies below it (both canonicalised).
bool path_inside_folder(const std::string& path, const std::string& folder);

// The folders of a list text; empty entries are dropped.
std::vector<std::string> split_folder_list(const std::string& text);
std::string join_folder_list(const std::vector<std::string>& folders);

// The installation's database folders and the folders the user trusted.
std::vector<std::string> trusted_configuration_folders();
bool configuration_in_trusted_folder(const std::string& configuration_file);
// Adds the folder to the user's trusted folders (no double entries) and
// stores the program settings; false with *error when they were not stored
// or the name cannot stand in the list.
bool trust_configuration_folder(const std::string& folder, std::string* error = nullptr);
// True for the program's own per-user folders (settings, temporary files,
// downloads): a configuration there came from elsewhere, so trusting the
// folder is never offered.
bool in_program_folders(const std::string& path);

// Where a configuration in use came from, as decided once: the resolved
// path of its file (empty: none, e.g. a configuration made here) and whether
// that file lay in a trusted folder (a configuration made here is trusted).
struct configuration_origin {
  std::string resolved_file;
  bool trusted = true;
  // The folder of the resolved file (the base of the configuration's
  // relative names), without a trailing "/"; empty without a file.
  std::string folder() const;
};
// The origin of a configuration file known only by its name (not opened
// here): the name made absolute and resolved now, trusted by that path.
configuration_origin configuration_origin_of(const std::string& configuration_file);
// The origin of a configuration read from an open file whose resolved path
// the descriptor gave (core/file_size_limit.h): trusted when that path, as
// it stands, lies in a trusted folder. An empty path (the system could not
// tell it) gives no folder and no trust.
configuration_origin origin_of_opened_configuration(const std::string& resolved_file);

// The permitted folders of a configuration (its resolved file may be empty:
// no configuration folder then); the configuration's folder comes first.
std::vector<std::string> permitted_file_folders(const std::string& configuration_file);
// Empty when the path lies in a permitted folder; otherwise the refusal:
// "<what>: <path> was refused: it lies outside the configuration's folder,
// the program's data folders and the folders picked in this session."
// configuration_file is the resolved path of the configuration in use.
std::string file_access_refusal(const std::string& what, const std::string& path,
                                const std::string& configuration_file);
// True when the name (or the file a link of that name leads to) has the
// extension of the program's configurations or projects (".vx2", ".vx98",
// ".oqd", ".mvq", ".qpj"; any case).
bool configuration_file_name(const std::string& path);
// file_access_refusal for a file that is written, created or replaced; a
// configuration that is not trusted also may not write a configuration
// into a trusted folder (the installation's database included):
// "<what>: <path> was refused: a configuration from an untrusted folder does
// not write configurations into a trusted folder, where they would run their
// scripts by themselves."
std::string file_write_refusal(const std::string& what, const std::string& path, const configuration_origin& origin);

// The configuration in use, for objects that do not know their engine
// (spectra, devices, the material database); the engine main window
// installs it. Not installed: none (no configuration folder, trusted).
std::function<configuration_origin()>& open_configuration_source();
// file_access_refusal and file_write_refusal with the configuration in use.
std::string configuration_file_refusal(const std::string& what, const std::string& path);
std::string configuration_file_write_refusal(const std::string& what, const std::string& path);

// Checked writes. A check of a path followed by a write by that name would
// let a folder on the way that is switched for a link in between send the
// write elsewhere; so while a checked_writes guard lives, every save of this
// thread (the atomic saves of core/file_io.h, copy_to_new_file of
// core/buffered_copy.h) checks its target like file_write_refusal and then
// writes through the folder that was checked: the permitted folder that
// holds the target is opened once (and must still be the folder checked),
// each further folder on the way is opened relative to it without following
// any link (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the
// kernel has it, openat with O_NOFOLLOW | O_DIRECTORY otherwise), and the
// temporary file is made, flushed and renamed within that open folder. A
// target refused or a folder on the way that is no longer the folder checked
// fails the save with the refusal:
// "<what>: <path> was refused: the folder <folder> on its way is no longer
// the folder that was checked (a link or another entry took its place)."
// The folders this thread makes with create_folder (core/folders.h) are made
// like create_folders_checked; a refused one is named on the message board.
class checked_writes {
 public:
  checked_writes(std::string what, configuration_origin origin);
  // With the configuration in use (open_configuration_source).
  explicit checked_writes(std::string what);
  checked_writes(const checked_writes&) = delete;
  checked_writes& operator=(const checked_writes&) = delete;
  ~checked_writes();

 private:
  folder_opener previous_;
  folder_maker previous_maker_;
};

// Checked reads, the twin of checked writes for the files a configuration or
// its scripts name for reading: while a checked_reads guard lives, every
// read of this thread (read_file_bytes and read_file_text of core/file_io.h
// and core/file_size_limit.h, the sources of copy_to_new_file and
// copy_to_temporary_file) checks its file like file_access_refusal and opens
// it within the folder that was checked, walked as for a checked write; the
// file itself is opened without following a link. A file refused, or a
// folder on the way or the file that is no longer the one checked, fails the
// read with the refusal (as for checked writes, or "<what>: <path> was
// refused: the file <file> is no longer the file that was checked (a link
// took its place).").
class checked_reads {
 public:
  checked_reads(std::string what, configuration_origin origin);
  explicit checked_reads(std::string what);
  checked_reads(const checked_reads&) = delete;
  checked_reads& operator=(const checked_reads&) = delete;
  ~checked_reads();

 private:
  file_opener previous_;
};
// Makes the folder and those on its way that are missing, like a checked
// write: the folder is checked like file_write_refusal, the permitted folder
// that holds it is opened once (and must still be the folder checked), and
// each further folder is made and opened relative to the one before without
// following any link, so a folder switched for a link after the check makes
// nothing elsewhere. False with the refusal (as a checked write gives it) or
// the reason in error.
bool create_folders_checked(const std::string& what, const configuration_origin& origin, const std::string& folder,
                            std::string* error = nullptr);
// Opens a folder named by a configuration for work on its entries (renames
// and removals by names within the open folder, or through its name
// "/proc/self/fd/<descriptor>/"): checked like a write into it, opened from
// the permitted folder that holds it without following any link. The
// descriptor, or -1 with the refusal (as a checked write gives it) or the
// reason in error.
int open_folder_checked(const std::string& what, const configuration_origin& origin, const std::string& folder,
                        std::string* error = nullptr);
// What a failed checked write or checked folder says to the person: its
// refusal where `why` is one (a target not permitted, a folder on the way
// switched), else `otherwise`, the route's own words for a failed write.
std::string refusal_or(const std::string& why, const std::string& otherwise);
// For tests: called with the target of a checked write after its check and
// before its folders are opened.
std::function<void(const std::string& path)>& between_check_and_write();
// For tests: called with the file of a checked read after its check and
// before its folders are opened.
std::function<void(const std::string& path)>& between_check_and_read();

// True when the name is one folder name: not empty, not "." or "..", no "/"
// or "\" and no NUL (sample and method names of the bulk analysis).
bool single_folder_name(const std::string& name);
// A name made fit to stand as a part of one file name (object names in the
// names of exported files): every path separator ("/", "\") and control
// character becomes "_", and so does every point of a run of two or more
// ("x/../y" gives "x____y"); an empty name gives "_".
std::string cleaned_for_file_name(const std::string& name);
