#pragma once
// Folders and files of the program: the per-user folders, temporary names,
// copies through a temporary file, folder listings and clean-ups, the dated
// archive tree and the shell actions that show a file or pick a folder.
//
// Per-user folders follow the XDG base directories:
//   application_directory()       $XDG_CONFIG_HOME/<APPLICATION>/  (settings
//                                 files, connection profiles, temporary files
//                                 of saves and loads)
//   application_data_directory()  $XDG_DATA_HOME/<APPLICATION>/ with the
//                                 sub-folders "downloads", "uploads" and
//                                 "undo_history"
// ($XDG_CONFIG_HOME defaults to ~/.config, $XDG_DATA_HOME to ~/.local/share.)
// <APPLICATION> is application_name(): the executable's file name without its
// extension, in upper case ("engine" and "engine.exe" both give "ENGINE").
//
// Folder texts returned here end in "/". Folder arguments may be given with
// or without the trailing "/". Wildcards ("*", "?") match names without
// regard to case, as the folder watchers expect; listings include hidden
// entries and come in name order.

#include <cstdint>
#include <string>
#include <vector>

// ---- names and folders ----


// Upper-case file name without its extension ("a.exe" gives "A").
std::string application_name_of(const std::string& executable_file_name);
// application_name_of the running executable.
std::string application_name();
// The per-user configuration base ($XDG_CONFIG_HOME or ~/.config) without
// trailing "/"; empty when it cannot be told.
std::string GetRoamingUserAppDataPath();
// The per-user data base ($XDG_DATA_HOME or ~/.local/share) without trailing "/".
std::string user_data_path();
// The per-user folder with trailing "/".
std::string application_directory();
// The per-user data folder with trailing "/".
std::string application_data_directory();
std::string file_in_application_directory(const std::string& name);
// The per-user reference file of a measuring position (x, y, z in mm):
// "reference___" + round(100 x) + "___" + round(100 y) + "___" +
// round(100 z) + ".spc", halves rounded to the even neighbour.
std::string position_dependent_reference_filename(float x, float y, float z);
// Configuration base, "/", the given application name, "/", the name.
std::string file_in_application_directory_passing_application_name(const std::string& name,
                                                                  const std::string& application);
std::string download_directory();
std::string upload_directory();
std::string undo_directory();
// The undo folder followed by the decimal number n.
std::string undo_file(int n);
// Deletes every file of the undo folder.
void clear_undo_directory();
// Creates the per-user folder, the data folder and its sub-folders when
// missing (the per-user folders are made readable by the user only).
// True when all exist afterwards.
bool create_user_folders();

// The folder of the executable with trailing "/".
std::string executable_directory();
std::string file_in_executable_directory(const std::string& name);

// True when the folder exists or was created; creates one level only. While
// a guard of checked writes lives (core/file_access.h) the folder is made
// through the folder that was checked, a refusal named on the message board.
bool create_folder(const std::string& name);

// base_path/year/month/day/name for today (numbers without leading zeros),
// creating the dated folders one level at a time; empty when base_path is
// not an existing folder or a level can be neither found nor created.
std::string archive_file(const std::string& base_path, const std::string& name);

// ---- temporary names ----

// folder (with "/" added when missing), three pseudo-random numbers from 0
// to 999999 joined by "_", and the extension (".tmp"). Only composes the
// name; nothing is created.
std::string temporary_name(const std::string& folder, const std::string& extension);
// A temporary name as above whose file has been created, empty, exclusively
// (an existing file is never reused or overwritten; another name is drawn).
// Empty when no file could be created in the folder.
std::string temporary_filename(const std::string& folder);
std::string temporary_png_filename(const std::string& folder);
std::string temporary_filename_in_user_folder();
std::string temporary_png_filename_in_user_folder();
// A unique empty file "vxr..." created in the system's temporary folder; its
// full name, or the empty text after showing
// "Warning - creation of temporary file failed".
std::string tempfile();

// True when the name matches the wildcard ("*", "?", "[...]"; without
// regard to case); "*" and "*.*" match every name, also one without a period.
bool wildcard_matches(const std::string& wildcard, const std::string& name);

// ---- file tests and copies ----

// True when any entry (file or folder) has the name; a wildcard in the last
// part of the name is true when anything matches.
bool SafeFileExists(const std::string& name);
// True when the file can be opened for reading.
bool exist(const std::string& name);
// True when the name is an existing regular file, or folder (a link counts
// as what it leads to); false for an empty name and when it cannot be told.
bool is_file(const std::string& path);
bool is_folder(const std::string& path);
// Size in bytes; throws std::system_error when the file cannot be read.
std::int64_t file_size_in_byte(const std::string& name);

// Copies source to a new temporary file in the destination's folder, flushes
// it and moves it to the destination name without replacing an existing
// file. True when both steps succeed. When the destination already exists
// the result is false, the destination keeps its content and the temporary
// copy stays beside it.
bool safe_filecopy(const std::string& source, const std::string& destination);
// Copies the file_index-th (from 1) file of source_folder matching the
// wildcard to the same name in destination_folder, replacing that file
// atomically. False (and nothing happens) for an index out of range.
bool safe_filecopy_using_wildcard(const std::string& source_folder, const std::string& destination_folder,
                                  const std::string& wildcard, int file_index);

// ---- listings (a missing folder gives 0 or an empty list) ----

int no_Files_in_folder(const std::string& folder, const std::string& wildcard);
// The list receives the names (without folder) of the matching files.
void get_filenames(const std::string& folder, const std::string& wildcard, std::vector<std::string>& list);
// The same, keeping only files that are closed (core/closed_file.h).
void get_filenames_of_closed_files_only(const std::string& folder, const std::string& wildcard,
                                        std::vector<std::string>& list);
// Name of the first matching file (folders are skipped), empty when none;
// count receives the number of matching files.
std::string get_first_File_in_folder(const std::string& folder, const std::string& wildcard, int& count);
// Entries matching folder + "*." + extension that are neither folders nor
// system entries (folders whose name begins with "."); returns their number.
int number_of_files(const std::string& extension, const std::string& folder, std::vector<std::string>& list);
// Sub-folders whose name does not begin with "."; returns their number.
int number_of_subfolders(const std::string& folder, std::vector<std::string>& list);
// Deletes every matching file; files that cannot be deleted are skipped.
// False only when the folder could not be searched.
bool delete_all_Files_in_folder(const std::string& folder, const std::string& wildcard);
// Deletes every matching file whose last write lies more than
// days + hours/24 + minutes/1440 + seconds/86400 days before now.
void delete_all_overaged_Files_in_folder(const std::string& folder, const std::string& wildcard, double days,
                                         double hours, double minutes, double seconds);

// ---- shell actions ----

// Opens the desktop's file manager on the folder holding the file. The
// program is started directly (no shell), so no name can change the command.
bool open_explorer_and_show_file(const std::string& name);
bool show_file_in_application_folder(const std::string& name);
bool show_file_in_executable_folder(const std::string& name);
// The folder picker of the user interaction service; empty when cancelled.
// (The Qt picker always offers making a new folder.)
std::string BrowseForFolder(const std::string& browseTitle, const std::string& initialFolder,
                            bool mayCreateNewFolder);
