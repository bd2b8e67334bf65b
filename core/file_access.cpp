#include "core/file_access.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/folders.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

// The canonical form, or empty when the path cannot be canonicalised.
fs::path canonical_form(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return {};
  // "a/b/" and "a/b" name the same folder.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

void add_folder(std::vector<std::string>& list, const std::string& folder) {
  if (!folder.empty() && std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

std::string without_trailing_slash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// True when a part of the path below the folder begins with ".".
bool hidden_below(const std::string& path, const std::string& folder) {
  const fs::path p = canonical_form(path);
  const fs::path f = canonical_form(folder);
  const fs::path rest = p.lexically_relative(f);
  for (const auto& part : rest) {
    const std::string name = part.string();
    if (!name.empty() && name[0] == '.' && name != ".") return true;
  }
  return false;
}

}  // namespace

bool path_inside_folder(const std::string& path, const std::string& folder) {
  const fs::path p = canonical_form(path);
  const fs::path f = canonical_form(folder);
  if (p.empty() || f.empty()) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

std::vector<std::string> split_folder_list(const std::string& text) {
  std::vector<std::string> folders;
  std::string current;
  for (char c : text) {
    if (c == folder_list_separator || c == '\n' || c == '\r') {
      if (!current.empty()) add_folder(folders, current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) add_folder(folders, current);
  return folders;
}

std::string join_folder_list(const std::vector<std::string>& folders) {
  std::string text;
  for (const auto& f : folders) {
    if (f.empty()) continue;
    if (!text.empty()) text += folder_list_separator;
    text += f;
  }
  return text;
}

std::vector<std::string> trusted_configuration_folders() {
  std::vector<std::string> folders;
  // The program's folder holds its start configurations and the
  // installation's database folder.
  add_folder(folders, executable_directory());
  if (const char* env = std::getenv(trusted_folders_variable))
    for (const auto& f : split_folder_list(env)) add_folder(folders, f);
  for (const auto& f : split_folder_list(program_wide_settings().trusted_configuration_folders)) add_folder(folders, f);
  return folders;
}

bool configuration_in_trusted_folder(const std::string& configuration_file) {
  if (configuration_file.empty()) return false;
  for (const auto& folder : trusted_configuration_folders())
    if (path_inside_folder(configuration_file, folder)) return true;
  return false;
}

bool trust_configuration_folder(const std::string& folder, std::string* error) {
  const std::string name = without_trailing_slash(folder);
  if (name.empty() || name.find(folder_list_separator) != std::string::npos) {
    if (error) *error = "the folder name \"" + folder + "\" cannot stand in the list of trusted folders";
    return false;
  }
  program_settings& s = program_wide_settings();
  std::vector<std::string> list = split_folder_list(s.trusted_configuration_folders);
  add_folder(list, name);
  s.trusted_configuration_folders = join_folder_list(list);
  create_user_folders();
  return save_default_values(error);
}

bool in_program_folders(const std::string& path) {
  for (const std::string& folder : {application_directory(), application_data_directory()})
    if (!folder.empty() && path_inside_folder(path, folder)) return true;
  return false;
}

std::vector<std::string> permitted_file_folders(const std::string& configuration_file) {
  std::vector<std::string> folders;
  if (!configuration_file.empty()) {
    const fs::path parent = fs::path(configuration_file).parent_path();
    add_folder(folders, parent.empty() ? std::string(".") : parent.string());
  }
  add_folder(folders, application_data_directory());
  add_folder(folders, file_in_application_directory("automatic_spectrum_export/"));
  add_folder(folders, file_in_application_directory("automatic_substrate_update/"));
  // Of the program's own folder only the database is written to.
  add_folder(folders, file_in_executable_directory("database"));
  for (const auto& f : trusted_configuration_folders())
    if (f != executable_directory()) add_folder(folders, f);
  for (const auto& f : user_interaction_service().picked_folders()) add_folder(folders, f);
  return folders;
}

std::string file_access_refusal(const std::string& what, const std::string& path,
                                const std::string& configuration_file) {
  const std::vector<std::string> folders = permitted_file_folders(configuration_file);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!path_inside_folder(path, folders[i])) continue;
    // Below the configuration's folder, hidden files and folders (a home
    // folder's settings) stay out of reach.
    if (i == 0 && !configuration_file.empty() && hidden_below(path, folders[i])) continue;
    return {};
  }
  return what + ": " + path +
         " was refused: it lies outside the configuration's folder, the program's data folders and the folders "
         "picked in this session.";
}

std::function<std::string()>& open_configuration_source() {
  static std::function<std::string()> source;
  return source;
}

std::string configuration_file_refusal(const std::string& what, const std::string& path) {
  const auto& source = open_configuration_source();
  return file_access_refusal(what, path, source ? source() : std::string());
}

bool single_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}
