#include "core/path_names.h"

std::string last_path_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string with_slash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

std::string with_slash_unless_empty(const std::string& folder) { return folder.empty() ? folder : with_slash(folder); }

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::string folder_part_of(const std::string& path) {
  return path.find('/') == std::string::npos ? std::string() : folder_of(path);
}

std::string file_name_part(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folder_name_part(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::string filename_without_extension(std::string_view path) {
  const std::string name = file_name_part(path);
  const std::size_t point = name.rfind('.');
  if (point == std::string::npos || point == 0) return name;
  return name.substr(0, point);
}

bool legal_filename(const std::string& s) { return s.find('\\') == std::string::npos; }

std::string remove_extension(const std::string& s) {
  const std::size_t point = s.rfind('.');
  return point == std::string::npos ? s : s.substr(0, point);
}

std::string get_extension(const std::string& s) {
  const std::size_t point = s.rfind('.');
  return point == std::string::npos ? std::string() : s.substr(point);
}

std::string extract_filename(const std::string& complete_filename) {
  const std::size_t slash = complete_filename.rfind('\\');
  return slash == std::string::npos ? complete_filename : complete_filename.substr(slash + 1);
}

char extract_drive(const std::string& complete_path) {
  return complete_path.find(':') == 1 ? complete_path[0] : '-';
}

std::string extract_directory(const std::string& complete_path) {
  if (complete_path.size() > 2 && complete_path[1] == ':') return complete_path.substr(3);
  return complete_path;
}

std::string convert_to_complete_filename(char drive, const std::string& dirname, const std::string& filename) {
  std::string out;
  if (drive != '-') {
    out += drive;
    out += ":\\";
  }
  out += dirname;
  if (!dirname.empty() && dirname.back() != '\\') out += '\\';
  out += filename;
  return out;
}
