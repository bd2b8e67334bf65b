// The station's settings and names: the root folder, its settings file, the
// instance number, measurement names and the product information.

#include "inline_frontend/station.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/path_names.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "inline_frontend/station_support.h"

namespace fs = std::filesystem;
using namespace station_support;

namespace {

// An unreadable file and an empty one both give an empty string, so callers need only one test to
// fall back to their default.
std::string first_line_of(const std::string& path) {
  settings_lines lines;
  if (!read_settings_file(path, lines) || lines.empty()) return {};
  return lines.front();
}

// Where the number at the start of a line begins: after the leading blanks
// and one "+"; null for a blank line.
const char* leading_number_start(const std::string& line) {
  const std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return nullptr;
  const char* b = line.data() + i;
  // std::from_chars accepts a leading minus but no plus, so the plus is stepped over here.
  return *b == '+' ? b + 1 : b;
}

// Leading integer of a line (leading blanks allowed, the rest ignored).
bool leading_integer(const std::string& line, std::int32_t& value) {
  const char* b = leading_number_start(line);
  if (!b) return false;
  // Reading stops at the first character that is no digit, so "12 heads" gives 12. Text without a
  // leading number and a number outside 32 bits both return false and leave the value as it was.
  const auto r = std::from_chars(b, line.data() + line.size(), value);
  return r.ec == std::errc{} && r.ptr != b;
}

// Leading real number with "." (leading blanks allowed, the rest ignored).
bool leading_real(const std::string& line, float& value) {
  const char* b = leading_number_start(line);
  if (!b) return false;
  double v = 0.0;
  // std::from_chars ignores the locale, so the decimal sign stays "." on a machine set to commas.
  const auto r = std::from_chars(b, line.data() + line.size(), v, std::chars_format::general);
  if (r.ec != std::errc{} || r.ptr == b) return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings and names
// ---------------------------------------------------------------------------

std::string get_kalda_path(const std::string& executable_path) {
  // The program's own folder is where the ini file is looked for and also the root when none names
  // another.
  const std::string folder = with_slash_unless_empty(fs::path(executable_path).parent_path().string());
  std::string path = folder;
  // The whole path is searched, so a folder called "demo_production" selects the demo ini file
  // just as a program name containing it does.
  if (executable_path.find("demo_production") == std::string::npos) {
    if (is_file(folder + "kalda_path.ini")) {
      const std::string line = first_line_of(folder + "kalda_path.ini");
      // A blank first line, or a file that can't be read, keeps the program's folder as the root.
      if (!line.empty()) path = line;
    }
  } else if (is_file(folder + "kalda_path_demo_production.ini")) {
    const std::string line = first_line_of(folder + "kalda_path_demo_production.ini");
    show("Demo production kalda path: " + line, message_kind::information);
    if (!line.empty()) path = line;
  }
  // Every path of the station is formed by appending to the root.
  return with_slash_unless_empty(path);
}

// The path must already end in a slash, as get_kalda_path returns it, because the file name is
// simply appended. Without a readable file the defaults of the structure are returned unchanged.
kalda_settings read_kalda_settings(const std::string& kalda_path) {
  kalda_settings s;
  const std::string file = kalda_path + "kalda.ini";
  settings_lines lines;
  if (!is_file(file) || !read_settings_file(file, lines)) return s;
  // Colours are packed with red in the lowest byte, then green, then blue: R 255, G 128, B 0 gives
  // 255 + 256 * 128 = 33023. The default is unpacked the same way to supply a fallback for each
  // component.
  auto colour = [&](const char* prefix, std::uint32_t default_colour) {
    const std::string p = prefix;
    const std::int32_t r = get_integer(lines, p + " R", static_cast<std::int32_t>(default_colour & 0xFF));
    const std::int32_t g = get_integer(lines, p + " G", static_cast<std::int32_t>((default_colour >> 8) & 0xFF));
    const std::int32_t b = get_integer(lines, p + " B", static_cast<std::int32_t>((default_colour >> 16) & 0xFF));
    auto ok = [](std::int32_t v) { return v >= 0 && v <= 255; };
    // One component outside 0 to 255 discards the whole colour, since it would spill into the
    // neighbouring byte of the sum.
    if (!ok(r) || !ok(g) || !ok(b)) return default_colour;
    return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
  };
  s.online_color = colour("Online color", s.online_color);
  s.offline_color = colour("Offline color", s.offline_color);
  // Only the value 1 switches this on; 2 or -1 counts as off, as with the other settings compared
  // with 1.
  s.archive_using_date_of_measurement = get_integer(lines, "Archive using date of measurement", 0) == 1;
  s.kalda_ole_server = get_string(lines, "KALDA OLE server", s.kalda_ole_server);
  s.ignore_remote_path = get_integer(lines, "Ignore remote path", 0) == 1;
  s.external_archive_directory = get_string(lines, "External archive directory", "");
  if (!s.external_archive_directory.empty())
    s.external_archive_directory = with_slash_unless_empty(s.external_archive_directory);
  // Both archive settings keep their integer value instead of being reduced to a flag, and they
  // fall back to 1.
  s.save_scan_files_to_archive = get_integer(lines, "Save scan files to archive", 1);
  s.save_result_files_to_archive = get_integer(lines, "Save result files to archive", 1);
  s.use_production_table = get_integer(lines, "Use production table", 0) == 1;
  // A negative interval is raised to 0.
  s.configuration_retry_interval = std::max(0, get_integer(lines, "Configuration retry interval", 0));
  return s;
}

// An empty result means that no problem was found. The root is tested before its "database" folder
// so that the message names the outermost folder missing.
std::string installation_problem(const std::string& kalda_path) {
  if (!is_folder(kalda_path)) return "The root folder " + kalda_path + " does not exist.";
  if (!is_folder(kalda_path + "database"))
    return "No installation in " + kalda_path + ": the folder " + kalda_path +
           "database/ (active product and products) is missing. Name the root folder of an installation in the "
           "first line of \"kalda_path.ini\" beside the program, or start the program through the link in an "
           "installation's root folder.";
  return {};
}

// For "/opt/a/station.exe" the number is read from "/opt/a/station_instance.ini". A missing file
// and a line that does not read as an integer both give instance 0.
std::int32_t get_program_instance(const std::string& executable_path) {
  const std::string file = without_extension(executable_path) + "_instance.ini";
  if (!is_file(file)) return 0;
  std::int32_t value = 0;
  if (integer_from_string(trim(first_line_of(file)), value)) return value;
  return 0;
}

// Splits a name at each "___": "S1___Cu___3___-2___5.spe" gives sample S1, spectrum Cu and
// position 3, -2, 5. One separator is enough for a valid name, and coordinates the name does not
// reach keep the defaults of the structure.
measurement_name get_name_and_position(const std::string& file_name) {
  measurement_name m;
  const std::string sep = "___";
  const auto first = file_name.find(sep);
  m.valid = first != std::string::npos;
  if (!m.valid) {
    // Without a separator the whole name, extension included, becomes the sample.
    m.sample = file_name;
    return m;
  }
  m.sample = file_name.substr(0, first);
  std::string rest = file_name.substr(first + 3);
  // Cuts at the first dot, and is applied only to the last part of the name. Without a dot, find
  // returns npos and substr keeps everything.
  auto up_to_dot = [](const std::string& s) { return s.substr(0, s.find('.')); };
  auto next = rest.find(sep);
  if (next == std::string::npos) {
    m.spectrum = up_to_dot(rest);
    return m;
  }
  m.spectrum = rest.substr(0, next);
  rest = rest.substr(next + 3);
  // At most three elements are read, in the order x, y, z; whatever follows the third is ignored.
  for (std::int32_t* p : {&m.x, &m.y, &m.z}) {
    next = rest.find(sep);
    const std::string element = next == std::string::npos ? up_to_dot(rest) : rest.substr(0, next);
    std::int32_t v = 0;
    const bool read = integer_from_string(element, v);
    *p = read ? v : missing_position;
    // Only the first element that fails is kept for reporting. The text "(empty)" stands in for an
    // empty one because an empty field here means that nothing failed.
    if (!read && m.unreadable_position.empty()) m.unreadable_position = element.empty() ? "(empty)" : element;
    if (next == std::string::npos) break;
    rest = rest.substr(next + 3);
  }
  return m;
}

// Missing coordinates leave no placeholder: S1 with x 1, y missing and z 3 becomes "S1___1___3".
std::string sample_name_including_position_info(const std::string& sample, std::int32_t x, std::int32_t y,
                                                std::int32_t z) {
  std::string s = sample;
  for (std::int32_t v : {x, y, z})
    if (v != missing_position) s += "___" + std::to_string(v);
  return s;
}

// Builds the form that get_name_and_position splits. The extension is appended as given, so it
// must bring its own dot.
std::string make_core_name(const std::string& sample, const std::string& spectrum, std::int32_t x, std::int32_t y,
                           std::int32_t z, const std::string& extension) {
  std::string s = sample + "___" + spectrum;
  for (std::int32_t v : {x, y, z})
    if (v != missing_position) s += "___" + std::to_string(v);
  return s + extension;
}

// The title is the second line and the head count the sixth; a block of six lines per head
// follows, then an optional start option. The first fault ends the reading with nullopt, so no
// partly filled product is returned. The error pointer may be null.
std::optional<product_info> read_product_info(const std::string& path, std::string* error) {
  settings_lines lines;
  std::string e;
  if (!read_settings_file(path, lines, &e)) {
    if (error) *error = e;
    return std::nullopt;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  // Guards the fixed indices below, up to lines[5].
  if (lines.size() < 6) return fail("too few lines");
  product_info info;
  info.title = lines[1];
  std::int32_t h = 0;
  // Zero heads is accepted; the upper bound of 1000 rejects absurd counts.
  if (!leading_integer(lines[5], h) || h < 0 || h > 1000) return fail("line 6 is no number of heads");
  std::size_t at = 6;
  // The block of head k starts at index 6 + 6 * k. With two heads the blocks cover 6 to 11 and 12
  // to 17, and the loop leaves the index at 18.
  for (std::int32_t k = 0; k < h; ++k, at += 6) {
    // Checked before any access, so the offsets up to 5 stay inside the file.
    if (at + 6 > lines.size()) return fail("too few lines for head " + std::to_string(k + 1));
    product_info::head head;
    head.name = lines[at + 1];
    head.previous_name = lines[at + 3];
    if (!leading_real(lines[at + 5], head.time_limit))
      return fail("the time limit of head " + std::to_string(k + 1) + " is no number");
    if (head.name.empty()) return fail("head " + std::to_string(k + 1) + " has no name");
    info.heads.push_back(std::move(head));
  }
  // The index now points just past the last head. A file that ends there is complete and simply
  // does not start minimized.
  info.start_minimized = at < lines.size() && lower_trimmed(lines[at]) == "start minimized";
  return info;
}
