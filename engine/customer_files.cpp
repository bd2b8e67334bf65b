/*
 * Takes apart the text exports of several measuring systems and builds export texts from spectra.
 * Everything works on lines already in memory and returns lists or file contents; nothing here
 * reads or writes a file. The listings are read by first finding a marker line and then counting
 * rows and items from it, with items numbered from 1. Where names found in a listing become part
 * of a file name they pass safe_file_name_part first, and refused ones are counted rather than
 * written. The functions share no data, so they can be called in any order.
 */
#include "engine/customer_files.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/path_names.h"
#include "core/text_routines.h"

namespace {

// Trimmed, so blanks around the commas disturb neither the number tests nor the returned labels.
std::string comma_item(const std::string& line, int index) { return trim(item_from_string_comma(line, index)); }

bool reads_as_number(const std::string& text) {
  float v = 0.0f;
  return number_from_string(trim(text), v);
}

// The first line beginning with "Y" at or after `from`, or -1.
int y_line_after(const std::vector<std::string>& lines, int from) {
  // Lets callers hand on a failed search: a section that was not found (-1) has no Y line either.
  if (from < 0) return -1;
  return find_line_starting_with("Y", lines, from);
}

}  // namespace

// Works in two stages: it finds the position columns and Y rows, then judges each position by its
// Y values. Every early return comes before ok is set, so a caller must test ok and not the
// entries alone.
ostrand_layout ostrand_positions(const std::vector<std::string>& lines, bool insitu, float yt_maximum,
                                 float yr_minimum) {
  ostrand_layout r;
  r.position_row = find_line_starting_with(insitu ? "Sub-ID" : "Measurement position", lines, 0);
  if (r.position_row < 0) {
    r.messages.push_back(ostrand_position_row_missing);
    return r;
  }
  const std::string& head = lines[static_cast<std::size_t>(r.position_row)];
  const int commas = number_of_commas(head);
  // A line with n commas has n + 1 items. The first one that reads as a number starts the
  // positions; the items before it are descriptions or empty.
  for (int item = 1; item <= commas + 1; ++item) {
    if (reads_as_number(comma_item(head, item))) {
      r.first_position_column = item;
      break;
    }
  }
  if (r.first_position_column == 0) {
    r.messages.push_back(ostrand_first_position_missing);
    return r;
  }
  // Example: "Measurement position x [mm],,,1650,1700" has 4 commas and its first number in item
  // 4, so 4 - 4 + 2 = 2 positions.
  r.no_positions = commas - r.first_position_column + 2;

  const int t = find_line_starting_with("Transmittance", lines, 0);
  if (t < 0) r.messages.push_back(ostrand_transmittance_missing);
  // When the Transmittance line itself was not found this gives -1 as well, so both messages are
  // reported before the return.
  r.transmittance_y_row = y_line_after(lines, t);
  if (r.transmittance_y_row < 0) {
    r.messages.push_back(ostrand_transmittance_y_missing);
    return r;
  }
  // In-situ listings are judged by transmittance alone, so they need no reflectance section.
  if (!insitu) {
    const int c = find_line_starting_with("Reflectance coating", lines, 0);
    if (c < 0) r.messages.push_back(ostrand_reflectance_missing);
    r.reflectance_y_row = y_line_after(lines, c);
    if (r.reflectance_y_row < 0) {
      r.messages.push_back(ostrand_reflectance_y_missing);
      return r;
    }
  }

  const std::string& yt_line = lines[static_cast<std::size_t>(r.transmittance_y_row)];
  for (int i = 0; i < r.no_positions; ++i) {
    const int c = r.first_position_column + i;
    bool valid = true;
    float yt = 0.0f;
    const std::string yt_text = comma_item(yt_line, c);
    // Written as a negated "less than" so that a value that is not a number is rejected too. A Y
    // equal to the maximum is also rejected.
    if (yt_text.empty() || !number_from_string(yt_text, yt) || !(yt < yt_maximum)) valid = false;
    if (valid && !insitu) {
      float yr = 0.0f;
      const std::string yr_text = comma_item(lines[static_cast<std::size_t>(r.reflectance_y_row)], c);
      if (!number_from_string(yr_text, yr) || !(yr > yr_minimum)) valid = false;
    }
    // A rejected position keeps its place in the list, so that entry i still belongs to column
    // first_position_column + i.
    r.entries.push_back(valid ? comma_item(head, c) : std::string(rejected_position_text));
  }
  r.ok = true;
  return r;
}

// The result has the length and order of the entries; an entry that is no integer becomes 0
// instead of being left out.
std::vector<int> ostrand_position_numbers(const std::vector<std::string>& entries) {
  std::vector<int> out;
  out.reserve(entries.size());
  for (const std::string& e : entries) {
    std::int32_t v = 0;
    if (!integer_from_string(trim(e), v)) v = 0;
    out.push_back(v);
  }
  return out;
}

std::vector<int> ostrand_export_wavelengths() {
  std::vector<int> w;
  // (980 - 380) / 5 + 1 = 121 wavelengths. Value i of an exported block belongs to entry i of this
  // list.
  for (int nm = 380; nm <= 980; nm += 5) w.push_back(nm);
  return w;
}

std::string ostrand_exsitu_export_text(const std::vector<named_spectrum_values>& blocks) {
  // The heading and color blocks are fixed text; only the spectra added further down carry data.
  // Values stand in the fourth item, after three commas, in both the fixed and the spectrum lines.
  std::vector<std::string> out = {"Recipe name,Ostrand default,,",
                                  "Type of light,D65,,",
                                  "Observer angle,10\xc2\xb0,,",
                                  "Pane-ID,1,,",
                                  "Measurement-ID,1,,",
                                  "",
                                  "",
                                  "Measurement position x [mm],,,1650",
                                  "Measurement position y [mm],,,400000",
                                  "Time stamp,,,1111-11-11_11-11-11",
                                  "Sub-ID,,,0",
                                  ""};
  for (const char* name : {"Reflectance glass", "Reflectance coating", "Transmittance"}) {
    out.push_back(name);
    for (const char* c : {"L*,,,0.0", "a*,,,0.0", "b*,,,0.0", "Y,,,0.0"}) out.push_back(c);
    out.push_back("");
  }
  out.push_back("Sheet resistance");
  out.push_back("Ohm/sq,,,999");
  out.push_back("");
  const std::vector<int> wavelengths = ostrand_export_wavelengths();
  for (const named_spectrum_values& b : blocks) {
    out.push_back(b.name);
    out.push_back("Wave length [nm]");
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
      // A block with too few values is filled up with 0, and values beyond the last wavelength are
      // dropped, so each block has the same number of lines.
      const float v = i < b.values.size() ? b.values[i] : 0.0f;
      char number[64];
      std::snprintf(number, sizeof number, "%.4f", static_cast<double>(v));
      std::string text = number;
      // A tiny negative value such as -0.00001 is rounded to "-0.0000"; the sign is taken off.
      if (text == "-0.0000") text = "0.0000";
      out.push_back(std::to_string(wavelengths[i]) + ",,," + text);
    }
    out.push_back("");
  }
  std::string text;
  for (const std::string& line : out) text += line + "\r\n";
  return text;
}

// ---------------------------------------------------------------------------

std::vector<std::string> quenta_positions(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  int head = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The length is tested first, so that shorter lines are never compared as a heading.
    if (lines[i].size() >= 5 && equal_ignoring_case(std::string_view(lines[i]).substr(0, 5), "stamp")) {
      head = static_cast<int>(i);
      break;
    }
  }
  if (head < 0) return labels;
  for (std::size_t i = static_cast<std::size_t>(head) + 1; i < lines.size(); ++i) {
    const std::string label = trim(item_from_string_semicolon(lines[i], 4));
    std::int32_t v = 0;
    // The number only serves as a test: the label is returned as written. The first row whose
    // fourth item is no integer ends the list, so 1, 2, 3, Mean gives three labels.
    if (!integer_from_string(label, v)) break;
    labels.push_back(label);
  }
  return labels;
}

std::string quenta_plate_number(const std::string& sample_text) {
  // The word itself stays in the result: "Plate 12.3" gives "Plate 12". Without it the text is
  // taken from its beginning, so "A17.3" gives "A17". A point before "Plate" is not considered,
  // and without a point after it the result is empty.
  std::size_t start = sample_text.find("Plate");
  if (start == std::string::npos) start = 0;
  const std::size_t point = sample_text.find('.', start);
  if (point == std::string::npos) return {};
  return sample_text.substr(start, point - start);
}

// ---------------------------------------------------------------------------

long round_half_even(double x) {
  if (!std::isfinite(x) || std::fabs(x) > 1e15) return 0;
  const int old = std::fegetround();
  // nearbyint follows the rounding mode in force, so the mode is set for this call and then put
  // back for the rest of the program. Halves go to the even neighbor: 2.5 gives 2 and 3.5 gives 4.
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(x);
  std::fesetround(old);
  return static_cast<long>(r);
}

// Two points in a row are refused anywhere in the text, so "a..b" fails too. The loop reads
// unsigned characters; as signed ones, the bytes of non-ASCII letters could be negative and count
// as control characters.
bool safe_file_name_part(const std::string& text) {
  if (text.empty() || text == "." || text.find("..") != std::string::npos) return false;
  for (unsigned char c : text)
    if (c < 32 || c == '/' || c == '\\' || c == 127) return false;
  return true;
}

namespace {

std::string semicolon_item(const std::string& line, int index) { return trim(item_from_string_semicolon(line, index)); }

float number_or_zero(const std::string& text) {
  float v = 0.0f;
  return number_from_string(text, v) ? v : 0.0f;
}

}  // namespace

// Expects the "Result Channel" line, then the "Plate Id" heading, then one spectrum per row. If
// either marker is not found the list is empty. Without a pane_id every pane is taken.
std::vector<single_spectrum_file> quenta_result_channel_files(const std::vector<std::string>& lines,
                                                              std::optional<int> pane_id, int* refused) {
  std::vector<single_spectrum_file> files;
  if (refused) *refused = 0;
  // The channel line, looked for from the second line on.
  std::size_t channel = lines.size();
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (semicolon_item(lines[i], 1) == "Result Channel") {
      channel = i;
      break;
    }
  if (channel >= lines.size()) return files;
  const std::string channel_name = semicolon_item(lines[channel], 2);
  std::size_t wl = lines.size();
  for (std::size_t i = channel + 1; i < lines.size(); ++i)
    if (semicolon_item(lines[i], 2) == "Plate Id") {
      wl = i;
      break;
    }
  if (wl >= lines.size()) return files;
  const int s = number_of_semicolons(lines[wl]);
  std::vector<std::string> wavelengths;
  // The wavelengths start at item 7 of the heading, the same item where the values start in the
  // rows below.
  for (int k = 7; k <= s + 1; ++k) wavelengths.push_back(semicolon_item(lines[wl], k));
  const std::string wanted = pane_id ? std::to_string(*pane_id) : std::string();

  for (std::size_t i = wl + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (trim(line).empty()) continue;
    const std::string pane = semicolon_item(line, 2);
    // Compared as text, so a pane written "007" does not match the number 7. Panes filtered out
    // here are not counted as refused.
    if (pane_id && pane != wanted) continue;
    const long x = round_half_even(number_or_zero(semicolon_item(line, 5)));
    const long y = round_half_even(number_or_zero(semicolon_item(line, 6)));
    if (!safe_file_name_part(pane) || !safe_file_name_part(channel_name)) {
      if (refused) ++*refused;
      continue;
    }
    single_spectrum_file f;
    // Example: pane 12, channel T, x 100.5 and y 250 give "12___T___100___250___0.xy".
    f.name = pane + "___" + channel_name + "___" + std::to_string(x) + "___" + std::to_string(y) + "___0.xy";
    // A row with 8 semicolons has 9 items, and items 7 to 9 are its 3 values. The loop stops at
    // the shorter of values and wavelengths.
    const int values = number_of_semicolons(line) - 5;
    for (int k = 1; k <= values && k <= static_cast<int>(wavelengths.size()); ++k)
      f.contents += wavelengths[static_cast<std::size_t>(k - 1)] + "," + semicolon_item(line, k + 6) + "\n";
    files.push_back(std::move(f));
  }
  return files;
}

quenta_block_split quenta_block_layout_files(const std::vector<std::string>& lines) {
  quenta_block_split r;
  const int n = static_cast<int>(lines.size());
  int head = -1;
  for (int i = 1; i < n; ++i)
    if (equal_ignoring_case(semicolon_item(lines[static_cast<std::size_t>(i)], 1), "stamp")) {
      head = i;
      break;
    }
  if (head < 0) return r;
  r.head_found = true;
  if (head + 1 >= n) return r;
  // Read once from the first data line and used in the file names of all blocks.
  r.pane_id = semicolon_item(lines[static_cast<std::size_t>(head + 1)], 2);
  const int last = n - 1;

  auto line = [&](int i) -> const std::string& { return lines[static_cast<std::size_t>(i)]; };
  // One block from its first header line; answers the start of the next.
  auto export_block = [&](int start, bool first) -> int {
    const std::string name = semicolon_item(line(start), 3);
    std::vector<std::string> labels;
    int mean = start;
    // Without a "mean" row this stops at the last line; the test of mean + 4 below then ends the
    // block without files.
    while (mean < last && !equal_ignoring_case(semicolon_item(line(mean), 4), "mean")) {
      labels.push_back(semicolon_item(line(mean), 4));
      ++mean;
    }
    // The distance from the mean row to the next block is fixed. Example: a block starting at line
    // index 10 with three labels has its mean row at 13, wavelengths at 17, values at 19 to 21,
    // and the next block at 52. As next is always larger than start, the loop over the blocks
    // ends.
    const int next = mean + 39;
    const bool ruvo = lower_case(name).find("ruvo") != std::string::npos;
    // A block with "ruvo" in its name, in any case, is passed over unless it is the first one.
    if ((!first && ruvo) || mean + 4 > last) return next;
    const std::string& wl = line(mean + 4);
    const int s = number_of_semicolons(wl);
    for (std::size_t m = 0; m < labels.size(); ++m) {
      const int value_row = mean + 6 + static_cast<int>(m);
      // In a listing that ends early, the spectra found so far are kept.
      if (value_row > last) break;
      if (!safe_file_name_part(r.pane_id) || !safe_file_name_part(name) || !safe_file_name_part(labels[m])) {
        ++r.refused;
        continue;
      }
      single_spectrum_file f;
      f.name = r.pane_id + "___" + name + "___0___" + labels[m] + "___0.xy";
      for (int k = 1; k <= s + 1; ++k)
        f.contents += remove_commas(semicolon_item(wl, k)) + ";" +
                      remove_commas(semicolon_item(line(value_row), k)) + "\n";
      r.files.push_back(std::move(f));
    }
    return next;
  };

  // The first block is exported outside the loop because the name filter does not apply to it.
  int start = export_block(head + 1, true);
  while (start < last) start = export_block(start, false);
  return r;
}

// ---------------------------------------------------------------------------

std::string blank_tab_item(std::string_view line, int index) {
  // A run of blanks and tabs counts as one separator and leading ones are ignored, so item 2 of "E
  // 1.5" is "1.5". An index beyond the last item gives an empty text.
  int current = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (++current == index) return std::string(line.substr(start, i - start));
  }
  return {};
}

std::optional<std::string> woollam_ellipsometry_position(std::string_view line) {
  // The whole first item has to be "E"; a longer word starting with E is not an ellipsometry line.
  if (blank_tab_item(line, 1) != "E") return std::nullopt;
  // Joining items 8 and 9 with one blank makes the result independent of the line's spacing.
  // Positions are compared as text, so "1.0 2" and "1 2" are different ones.
  return blank_tab_item(line, 8) + " " + blank_tab_item(line, 9);
}

std::vector<std::string> woollam_positions(const std::vector<std::string>& lines) {
  std::vector<std::string> positions;
  for (const std::string& l : lines) {
    const auto p = woollam_ellipsometry_position(l);
    if (!p) continue;
    bool known = false;
    // Each position is kept once, in the order of its first appearance.
    for (const std::string& q : positions) known = known || q == *p;
    if (!known) positions.push_back(*p);
  }
  return positions;
}

std::vector<std::string> woollam_lines_of_position(const std::vector<std::string>& lines, const std::string& position) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const auto p = woollam_ellipsometry_position(l);
    // `position` has to be written as woollam_positions returns it. The lines come back unchanged
    // and in their old order.
    if (p && *p == position) out.push_back(l);
  }
  return out;
}

std::string sentech_sample_name(const std::string& path) {
  const std::string name = file_name_part(path);
  // Two characters are cut from the front and four from the end: "SEabc.txt" gives "abc". The test
  // keeps the unsigned subtraction below from wrapping around for shorter names.
  if (name.size() <= 6) return {};
  return name.substr(2, name.size() - 6);
}
