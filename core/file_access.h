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
// picked in a dialog in this session. Paths are compared after
// std::filesystem::weakly_canonical, so "." and ".." are resolved and the
// symbolic links of the parts that exist are followed: neither a ".." nor a
// link leads out of a folder. A relative path is taken from the working
// folder, as the file operation itself takes it.

#include <functional>
#include <string>
#include <vector>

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

// The permitted folders of a configuration (its file may be empty: no
// configuration folder then).
std::vector<std::string> permitted_file_folders(const std::string& configuration_file);
// Empty when the path lies in a permitted folder; otherwise the refusal:
// "<what>: <path> was refused: it lies outside the configuration's folder,
// the program's data folders and the folders picked in this session."
std::string file_access_refusal(const std::string& what, const std::string& path,
                                const std::string& configuration_file);

// The configuration file in use, for objects that do not know their engine
// (spectra, devices); the engine main window installs it. Empty: none.
std::function<std::string()>& open_configuration_source();
// file_access_refusal with the configuration file in use.
std::string configuration_file_refusal(const std::string& what, const std::string& path);

// True when the name is one folder name: not empty, not "." or "..", no "/"
// or "\" and no NUL (sample and method names of the bulk analysis).
bool single_folder_name(const std::string& name);
