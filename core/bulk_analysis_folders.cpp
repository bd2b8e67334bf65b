#include "core/bulk_analysis_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>

#include "core/file_access.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"

namespace fs = std::filesystem;

namespace {

// The lines of a received measurement file from its start up to the first
// for which `last` is true, at most max_lines of them (a final CR removed).
// Only the header is looked at, so the file is read as a stream and never
// beyond header_bytes: a huge file or one endless line is not held.
std::vector<std::string> header_lines(const std::string& path, std::size_t max_lines,
                                      const std::function<bool(const std::string&)>& last = {}) {
  constexpr std::size_t header_bytes = std::size_t{4} << 20;
  std::vector<std::string> lines;
  // Opened as every read of the thread opens its file (through the folder
  // that was checked under checked reads) and without waiting: a FIFO would
  // block the reader.
  const int fd = open_file_for_reading(path, O_NONBLOCK, nullptr);
  if (fd < 0) return lines;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return lines;
  }
  char chunk[65536];
  std::size_t at = 0, filled = 0;
  // The next byte, or eof at the end of the file (or a failed read).
  const auto next = [&]() -> int {
    if (at == filled) {
      ssize_t n = 0;
      do n = ::read(fd, chunk, sizeof chunk);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return std::char_traits<char>::eof();
      at = 0;
      filled = static_cast<std::size_t>(n);
    }
    return static_cast<unsigned char>(chunk[at++]);
  };
  std::string line;
  for (std::size_t read = 0; lines.size() < max_lines && read < header_bytes; ++read) {
    const int c = next();
    if (c != '\n' && c != std::char_traits<char>::eof()) {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (c == std::char_traits<char>::eof() && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
    if (c == std::char_traits<char>::eof() || (last && last(lines.back()))) break;
  }
  ::close(fd);
  return lines;
}

std::string host_name() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return "host";
  std::string name(buffer);
  for (char& c : name)
    if (c == '/' || c == '.') c = '-';
  return name;
}

constexpr const char* claim_infix = ".claimed.";

// The root as a folder prefix (a set root that lacks its final "/" gets it).
std::string root_folder() {
  const std::string& root = bulk_analysis_path();
  return root.empty() || root.back() == '/' ? root : root + "/";
}

}  // namespace

bulk_analysis_state& bulk_analysis() {
  static bulk_analysis_state state;
  return state;
}

std::string& bulk_analysis_path() { return program_wide_settings().bulk_analysis_path; }

std::string check_path_for_backslash(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '/') p.pop_back();
  return p + "/";
}

std::string bulk_analysis_method_folder() { return root_folder() + "analysis_methods/"; }
std::string bulk_analysis_sample_folder() { return root_folder() + bulk_analysis().sample + "/"; }
std::string bulk_analysis_sample_method_folder() {
  return bulk_analysis_sample_folder() + bulk_analysis().method + "/";
}

std::string bulk_analysis_watched_folder() {
  const int mode = bulk_analysis().file_processing_mode;
  if (mode == 2) return bulk_analysis().transfer_folder.empty() ? root_folder() : bulk_analysis().transfer_folder;
  if (mode == 0 || mode == 1 || mode == 3 || mode == 4) return bulk_analysis_sample_folder();
  return root_folder();
}

int bulk_analysis_number_of_fits_to_do() { return no_Files_in_folder(bulk_analysis_sample_method_folder(), "*.txt"); }

int bulk_analysis_number_of_new_spectra() {
  const bool mode2 = bulk_analysis().file_processing_mode == 2;
  return no_Files_in_folder(bulk_analysis_watched_folder(), mode2 ? "*.asc" : "*.txt");
}

bool bulk_analysis_generate_folder_structure() {
  std::string& root = bulk_analysis_path();
  root = check_path_for_backslash(root);
  const bool root_ok = create_folder(root);
  return root_ok && create_folder(bulk_analysis_method_folder());
}

std::string bulk_analysis_name_refusal(const std::string& what, const std::string& name) {
  if (single_folder_name(name)) return {};
  return "\"" + name + "\" was refused: it is no valid bulk analysis " + what + " name (a " + what +
         " is one folder name, not empty and without \"/\", \"\\\" or \"..\").";
}

namespace {
// Sample and method stay right below their folders (an empty one adds no level).
bool names_stay_below_the_root() {
  const bulk_analysis_state& s = bulk_analysis();
  return (s.sample.empty() || single_folder_name(s.sample)) && (s.method.empty() || single_folder_name(s.method));
}
}  // namespace

bool bulk_analysis_prepare_new_sample(const std::string& name) {
  if (!single_folder_name(name)) return false;
  const bool structure = bulk_analysis_generate_folder_structure();
  bulk_analysis().sample = name;
  return create_folder(bulk_analysis_sample_folder()) && structure;
}

bool bulk_analysis_create_sample_method_folder() {
  std::error_code ec;
  if (!fs::is_directory(bulk_analysis_path(), ec) || !names_stay_below_the_root()) return false;
  if (!create_folder(bulk_analysis_sample_folder())) return false;
  return create_folder(bulk_analysis_sample_method_folder());
}

std::string bulk_analysis_sample_ID_from_filename(const std::string& the_file) {
  if (bulk_analysis().file_processing_mode != 2) return the_file;
  return bulk_analysis_sample_ID_of_file(bulk_analysis().transfer_folder, the_file);
}

std::string bulk_analysis_sample_ID_of_file(const std::string& folder, const std::string& the_file) {
  const auto lines = header_lines(folder + the_file, 9);
  if (lines.size() < 9) return {};
  const std::string& line = lines[8];
  const auto underscore = line.find('_');
  return underscore == std::string::npos ? std::string() : line.substr(0, underscore);
}

void ostrand_exsitu_find_first_position(const std::string& the_file, int& the_row, int& the_col) {
  constexpr std::string_view position_row = "Measurement position";
  const auto lines = header_lines(the_file, std::numeric_limits<std::size_t>::max(),
                                  [&](const std::string& line) { return line.starts_with(position_row); });
  the_row = find_line_starting_with(position_row, lines, 0);
  if (the_row < 0) return;
  const std::string& line = lines[static_cast<std::size_t>(the_row)];
  int items = 1;
  for (char c : line)
    if (c == ',') ++items;
  for (the_col = 1; the_col <= items; ++the_col) {
    float v = 0;
    if (number_from_string(item_from_string_comma(line, the_col), v)) return;
  }
  the_col = items;
}

// ---------------------------------------------------------------------------
// claims

std::string bulk_analysis_claim_name(const std::string& marker) {
  return marker + claim_infix + host_name() + "." + std::to_string(::getpid());
}

std::optional<bulk_claim> bulk_analysis_claim_first_marker(const std::string& folder_in) {
  const std::string folder = check_path_for_backslash(folder_in);
  std::vector<std::string> markers;
  get_filenames(folder, "*.txt", markers);
  // Another engine may take the first one between listing and rename: try
  // the next one then.
  for (const auto& marker : markers) {
    bulk_claim claim{marker, folder + bulk_analysis_claim_name(marker)};
    if (::rename((folder + marker).c_str(), claim.claim_path.c_str()) == 0) {
      bulk_analysis_refresh_claim(claim);
      return claim;
    }
  }
  return std::nullopt;
}

void bulk_analysis_refresh_claim(const bulk_claim& claim) {
  std::error_code ec;
  fs::last_write_time(claim.claim_path, fs::file_time_type::clock::now(), ec);
}

void bulk_analysis_release_claim(const bulk_claim& claim) {
  std::error_code ec;
  fs::remove(claim.claim_path, ec);
}

std::vector<std::string> bulk_analysis_return_stale_claims(const std::string& folder_in, double timeout_s) {
  const std::string folder = check_path_for_backslash(folder_in);
  std::vector<std::string> returned;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto at = name.find(claim_infix);
    if (at == std::string::npos || !name.substr(0, at).ends_with(".txt")) continue;
    std::error_code time_error;
    const auto written = fs::last_write_time(it->path(), time_error);
    if (time_error) continue;
    const double age = std::chrono::duration<double>(now - written).count();
    if (age < timeout_s) continue;
    const std::string marker = name.substr(0, at);
    // Never over a marker of the same name (nothing is replaced).
    if (fs::exists(folder + marker, time_error)) continue;
    if (::rename((folder + name).c_str(), (folder + marker).c_str()) != 0) continue;  // another engine was first
    message_board_message("Bulk analysis: the sample " + marker + " claimed by " + name.substr(at + 9) +
                          " was not finished within " + std::to_string(static_cast<int>(timeout_s)) +
                          " s and is waiting again.");
    returned.push_back(marker);
  }
  return returned;
}

int bulk_analysis_number_of_claims(const std::string& folder_in) {
  const std::string folder = check_path_for_backslash(folder_in);
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(claim_infix) != std::string::npos) ++n;
  return n;
}
