/*
 * Turns the text files of measuring instruments and customers into spectra, and writes the WVASE32
 * text. A reader splits the text into lines, finds its data by a marker or a fixed line number,
 * and collects x-y pairs or fills the grid values directly. Pairs pass through a resampling step
 * that yields an equally spaced grid, while files with a regular axis just set minimum, maximum
 * and values. Most readers return a result with either data or the messages of a refusal; the
 * ex-situ readers return an optional spectrum, empty when the wanted block is missing or unusable.
 * Some readers ask the user which spectrum to take if the caller names none.
 */
#include "spectra/instrument_text_formats.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/spline.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// A refusal is a result whose data stay unset; the message is all it carries.
spectrum_import_result refused(std::string message) {
  spectrum_import_result r;
  r.messages.box(std::move(message));
  return r;
}

// Keeps the messages gathered so far, so notes on skipped lines reach the user together with the
// reason for the refusal.
spectrum_import_result refused(import_messages messages) {
  spectrum_import_result r;
  r.messages = std::move(messages);
  return r;
}

// The result of a reader whose grid is ready.
spectrum_import_result result_of(spectrum_grid grid, std::optional<spec_unit_type> unit,
                                 import_messages messages = {}) {
  // An empty unit means that the file does not tell it; the caller then has to settle the unit.
  spectrum_import_result r;
  spectrum_import data;
  data.grid = std::move(grid);
  data.unit = unit;
  r.data = std::move(data);
  r.messages = std::move(messages);
  return r;
}

// Variant B (one grid point per pair); refuses fewer than 2 pairs.
spectrum_import_result same_count_result(xy_pair_list pairs, bool reverse, std::optional<spec_unit_type> unit,
                                         import_messages messages) {
  // The size has to be tested first, because the pairs are moved into the resampling step. That
  // step adds its own reasons to the same messages, so a failure there needs no extra text here.
  if (pairs.size() < 2) {
    messages.box(not_enough_points_message);
    return refused(std::move(messages));
  }
  std::optional<spectrum_grid> g = resample_pairs_same_count(std::move(pairs), reverse, messages);
  if (!g) return refused(std::move(messages));
  return result_of(std::move(*g), unit, std::move(messages));
}

// Asks for an integer from 1 to `count` until one is given; Cancel and an
// unattended process give the default.
int ask_spectrum_index(const std::string& caption, const std::string& prompt, int default_value, int count) {
  return ask_integer(caption, prompt, std::to_string(default_value), 1, count).value_or(default_value);
}

// Removes blanks but not tabs; a line of nothing but blanks becomes empty.
std::string ltrim_blanks(std::string_view s) {
  const std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

// Item `index` (from 1) of a line whose items are separated by runs of
// blanks and tabs, leading ones ignored; empty when missing.
std::string white_item(std::string_view line, int index) {
  // Item 2 of "  a<tab>b" is found in two rounds: the first passes over the blanks and "a", the
  // second over the tab and returns "b".
  std::size_t i = 0;
  for (int k = 1;; ++k) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (k == index) return std::string(line.substr(start, i - start));
    // The line is used up before the wanted item: for "a b" and index 4 the search ends here after
    // "b".
    if (i >= line.size()) return {};
  }
}

// Number with "," read as "." (the readers that accept decimal commas).
bool number_with_comma(std::string_view text, float& v) { return number_from_string(replace_commas_by_periods(trim(text)), v); }

}  // namespace

// ---------------------------------------------------------------------------
// WVASE32
// ---------------------------------------------------------------------------

spectrum_import_result read_wvase32_text(std::string_view text, std::string type, float angle) {
  if (type.empty()) {
    std::optional<std::string> answer = user_interaction_service().input_box(
        "Import WVASE32 data",
        "Enter spectrum type to search for (pT, sT, uT, pR, sR, uR, pRb, sRb, uRb, pRr, sRr, uRr):", "uT");
    // Cancel and a blank answer both lead to "uT". An empty type must not go on, because every
    // line would then match the test for the type tag.
    type = answer ? trim(*answer) : std::string("uT");
    if (type.empty()) type = "uT";
  }
  spec_unit_type unit = spec_unit_type::nanometer;
  // Without a unit line the positions count as Angstroms. The conversion waits until the grid is
  // ready, so the last unit line of the file holds for all rows.
  bool angstroms = true;
  float first_angle = -1.0f;
  xy_pair_list pairs;
  std::size_t untagged_rows = 0;  // rows whose first item is a number: Psi and Delta
  for (const std::string& raw : split_text_lines(text)) {
    const std::string line = trim(raw);
    if (line == "nm" || line == "eV" || line == "um" || line == "1/cm") {
      unit = line == "nm" ? spec_unit_type::nanometer
             : line == "eV" ? spec_unit_type::electronvolt
             : line == "um" ? spec_unit_type::micron
                            : spec_unit_type::wavenumber;
      angstroms = false;
      continue;
    }
    if (line == "Angstroms") {
      angstroms = true;
      continue;
    }
    // The tag is compared as the beginning of the line, ignoring case. Rows that start with a
    // number instead are counted, so that a file of the form "400 65 20.1 110.3" can be refused
    // with a message that explains what it holds.
    if (line.size() < type.size() || !equal_ignoring_case(std::string_view(line).substr(0, type.size()), type)) {
      float first = 0;
      if (number_from_string(white_item(line, 1), first)) ++untagged_rows;
      continue;
    }
    float x = 0, a = 0, y = 0;
    if (!number_from_string(white_item(line, 2), x) || !number_from_string(white_item(line, 3), a))
      continue;
    // An angle from 0 up selects the rows with exactly this number. A negative one means that the
    // first tagged row decides: with rows at 65, 70 and 75 degrees, those at 65 are kept and the
    // others passed over.
    if (angle >= 0) {
      if (a != angle) continue;
    } else {
      if (first_angle < 0) first_angle = a;
      if (a != first_angle) continue;
    }
    if (!number_from_string(white_item(line, 4), y)) continue;
    // Records the requested angle once a complete row with it was found, so the result can report
    // it below.
    if (angle >= 0) first_angle = a;
    pairs.add(x, y);
  }
  import_messages messages;
  // Rows without a type tag are ellipsometric data (x, angle, Psi, Delta):
  // they are no spectrum of the searched type, and the message says so.
  if (pairs.size() < 2 && untagged_rows >= 2)
    return refused("Error: The WVASE32 file holds ellipsometric data (rows without a type tag: Psi and Delta), no " +
                   type + " data. It is read by ellipsometry spectra.");
  if (pairs.size() < 2) return refused("Error: Not enough data points were found.");
  if (first_angle < 0) messages.board("Error: No angle detected in WVase32 file.");
  std::optional<spectrum_grid> g = resample_pairs_same_count(std::move(pairs), true, messages);
  if (!g) return refused(std::move(messages));
  // Scaling the two ends is enough, because the grid is equally spaced and its values do not
  // depend on the unit: 4000 to 8000 Angstroms become 400 to 800 nm.
  if (angstroms) {
    unit = spec_unit_type::nanometer;
    g->min /= 10;
    g->max /= 10;
  }
  spectrum_import_result r = result_of(std::move(*g), unit, std::move(messages));
  // The angle goes back with the data only if a row supplied one; a negative number stands for
  // none.
  if (first_angle >= 0) r.data->wvase32_file_angle = first_angle;
  return r;
}

// Writes a time line, a unit line and one row per point. The columns are tag, position, angle,
// value and a constant 0, separated by tabs, so the reader above finds position, angle and value
// as items 2 to 4.
std::string wvase32_text(const spectrum_record& spectrum, const std::string& type, float angle) {
  std::string s = make_time_string() + "\r\n";
  switch (spectrum.unit) {
    case spec_unit_type::wavenumber: s += "1/cm\r\n"; break;
    case spec_unit_type::nanometer: s += "nm\r\n"; break;
    case spec_unit_type::electronvolt: s += "eV\r\n"; break;
    case spec_unit_type::micron: s += "um\r\n"; break;
    default: break;
  }
  const std::int32_t n = spectrum.no_points();
  for (std::int32_t i = 0; i < n; ++i) {
    // The position follows from the index: from 400 to 800 with 5 points, i = 3 gives 400 + 400 /
    // 4 * 3 = 700. The difference is taken in double to keep rounding small, and a single point
    // takes the minimum, which avoids a division by zero.
    const float x = n > 1 ? static_cast<float>(spectrum.min + (static_cast<double>(spectrum.max) - spectrum.min) /
                                                                   (n - 1) * i)
                          : spectrum.min;
    s += type + "\t" + single_to_string(x, 5, 3) + "\t" + single_to_string(angle, 4, 1) + "\t" +
         single_to_string(spectrum.values[static_cast<std::size_t>(i)], 8, 5) + "\t0\r\n";
  }
  return s;
}

export_result export_wvase32_file(const std::string& path, const spectrum_record& spectrum, const std::string& type,
                                  float angle) {
  return write_text_file(path, wvase32_text(spectrum, type, angle));
}

// ---------------------------------------------------------------------------
// NanoCalc, NanoSpec
// ---------------------------------------------------------------------------

namespace {

// Lines that hold no pair: told once, with the first line's number and
// data point, never with its text (the file may hold anything).
void report_bad_lines(import_messages& m, const skipped_data_lines& skipped, std::size_t first_point) {
  // The readers call this in every case, so a file without skipped lines must stay without a
  // message.
  if (skipped.count() == 0) return;
  m.box("The file format is different from the expected one. Please report the problem to Orvane!");
  m.box(skipped.first_message());
  m.box("Data point " + std::to_string(first_point));
  if (skipped.count() > 1) m.box(skipped.further_message());
}

}  // namespace

spectrum_import_result read_nanocalc_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  // The marker is compared with the line as it stands, so blanks around it or other letter case
  // keep it from being found.
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != "[data]") ++i;
  if (i == lines.size()) return refused("The NanoCalc file holds no \"[data]\" line.");
  import_messages m;
  xy_pair_list pairs;
  skipped_data_lines skipped("a position and a value separated by a comma");
  std::size_t first_bad_point = 0;
  for (std::size_t k = i + 1; k < lines.size(); ++k) {
    const std::string line = trim(lines[k]);
    // The first comma separates position and value, so the numbers themselves need a decimal
    // point.
    const std::size_t comma = line.find(',');
    float x = 0, y = 0;
    if (comma == std::string::npos || !number_from_string(trim(line.substr(0, comma)), x) ||
        !number_from_string(trim(line.substr(comma + 1)), y)) {
      if (skipped.count() == 0) first_bad_point = k - i - 1;
      skipped.add(k + 1);
      continue;
    }
    pairs.add(x, y);
  }
  report_bad_lines(m, skipped, first_bad_point);
  // The skipped lines are reported before the pairs are counted, so a file with too few good lines
  // gives both messages.
  return same_count_result(std::move(pairs), true, spec_unit_type::nanometer, std::move(m));
}

spectrum_import_result read_nanospec_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  // At least 5 lines are needed: 5 - 2 = 3 passes, 4 - 2 = 2 does not. The cast to a signed type
  // matters for files of one line or none, where an unsigned difference would wrap to a huge
  // number and pass.
  if (!(static_cast<long>(lines.size()) - 2 > 2)) return refused(not_enough_points_message);
  import_messages m;
  xy_pair_list pairs;
  skipped_data_lines skipped("a point number, a position, a third item and a value separated by blanks");
  std::size_t first_bad_point = 0;
  // The first two lines hold no data; a data point's number is therefore k - 2, counted from 0.
  for (std::size_t k = 2; k < lines.size(); ++k) {
    std::string line = ltrim_blanks(std::string_view(lines[k]).substr(0, 255));
    std::string items[3];
    bool ok = true;
    for (auto& item : items) {
      // Three items are cut off at one blank each and the rest of the line is the value. In "12
      // 400.5 0 0.87" the items are 12, 400.5 and 0, so the position is 400.5 and the value 0.87.
      const std::size_t blank = line.find(' ');
      if (blank == std::string::npos) {
        ok = false;
        break;
      }
      item = line.substr(0, blank);
      line = line.substr(blank + 1);
    }
    float x = 0, y = 0;
    if (!ok || !number_from_string(items[1], x) || !number_from_string(trim(line), y)) {
      if (skipped.count() == 0) first_bad_point = k - 2;
      skipped.add(k + 1);
      continue;
    }
    pairs.add(x, y);
  }
  report_bad_lines(m, skipped, first_bad_point);
  return same_count_result(std::move(pairs), true, spec_unit_type::nanometer, std::move(m));
}

// ---------------------------------------------------------------------------
// tec5
// ---------------------------------------------------------------------------

std::string tec5_reference_path(const std::string& path) {
  // The dot is looked for in the file name alone, so a dot in a folder name is not mistaken for an
  // extension.
  const std::size_t dot = file_name_part(path).rfind('.');
  const std::size_t folder = folder_name_part(path).size();
  // The dot's place within the name is moved by the length of the folder part: "run.1/a.dat"
  // becomes "run.1/a.t5r". A name without a dot just gets the extension added.
  return (dot == std::string::npos ? path : path.substr(0, folder + dot)) + ".t5r";
}

spectrum_import_result read_tec5_text(std::string_view text, int spectrum, const std::optional<std::string>& reference) {
  const std::vector<std::string> lines = split_text_lines(text);
  int s = -1, e = -1;
  for (std::size_t i = 0; i < lines.size() && s < 0; ++i)
    if (trim(lines[i]) == "*** Spectra data ***") s = static_cast<int>(i);
  // Searched from the end, so the last such line closes the data, while the first loop takes the
  // first opening line. Here -1 stands for not found.
  for (std::size_t i = lines.size(); i-- > 0 && e < 0;)
    if (trim(lines[i]) == "*** Result data ***") e = static_cast<int>(i);
  xy_pair_list pairs;
  if (s >= 0 || e >= 0) {
    if (s < 0 || e < 0) return refused("The tec5 file holds no \"*** Result data ***\" line.");
    const int n = e - s - 3;
    if (n < 1) return refused(not_enough_points_message);
    // Each spectrum has its own pair of columns, position first: spectrum 2 is read from columns 3
    // and 4. Zero and negative numbers mean the first spectrum.
    const int k = std::max(spectrum, 1);
    for (int i = 0; i < n; ++i) {
      const std::string row = replace_commas_by_periods(lines[static_cast<std::size_t>(s + 3 + i)]);
      float x = 0, y = 0;
      if (!number_from_string(trim(item_from_string_tab(row, 2 * k - 1)), x) ||
          !number_from_string(trim(item_from_string_tab(row, 2 * k)), y))
        return refused("The tec5 file is damaged: line " + std::to_string(s + 4 + i) + " holds no x-y pair.");
      pairs.add(x, y);
    }
  } else {
    if (lines.size() <= 5)
      return refused("Error: tec5 file does not contain enough lines to be processed. No data imported.");
    std::vector<std::string> ref_lines;
    if (reference) ref_lines = split_text_lines(*reference);
    // The layout without markers has four lines ahead of the data, and the last line is left out
    // as well: 10 lines give 5 rows, at indexes 4 to 8. The size test above keeps this difference
    // from wrapping below zero.
    const std::size_t n = lines.size() - 5;
    for (std::size_t i = 0; i < n; ++i) {
      float x = 0, y = 0;
      if (!number_with_comma(item_from_string_tab(lines[4 + i], 1), x) ||
          !number_with_comma(item_from_string_tab(lines[4 + i], 2), y))
        return refused("The tec5 file is damaged: line " + std::to_string(5 + i) + " holds no x-y pair.");
      if (reference) {
        float ref = 0;
        // Reference and sample are matched by line number. A missing, unreadable or zero reference
        // value refuses the whole file, as the division below cannot be done with it.
        if (4 + i >= ref_lines.size() || !number_with_comma(item_from_string_tab(ref_lines[4 + i], 2), ref) ||
            ref == 0)
          return refused("The tec5 reference file has no usable value for line " + std::to_string(5 + i) + ".");
        y /= ref;
      }
      pairs.add(x, y);
    }
  }
  return same_count_result(std::move(pairs), true, spec_unit_type::nanometer, {});
}

// ---------------------------------------------------------------------------
// UltraScan, Minolta, Hitachi
// ---------------------------------------------------------------------------

namespace {

std::vector<std::string> csv_fields(std::string_view line) {
  std::vector<std::string> out;
  std::string field;
  for (char c : line) {
    // Commas separate and quotation marks are dropped: A,"B", gives the three fields A, B and an
    // empty one. The last field is added after the loop, so even an empty line yields one field.
    if (c == ',') {
      out.push_back(field);
      field.clear();
    } else if (c != '"') {
      field += c;
    }
  }
  out.push_back(field);
  return out;
}

// The wavelength of a header field "400 nm", or nothing.
std::optional<float> wavelength_field(const std::string& f) {
  const std::size_t p = f.find(" nm");
  float v = 0;
  // The text before " nm" must be a number, so a heading such as "Range nm" is not taken for a
  // wavelength.
  if (p == std::string::npos || !number_from_string(f.substr(0, p), v)) return std::nullopt;
  return v;
}

}  // namespace

spectrum_import_result read_ultrascan_text(std::string_view text, int spectrum) {
  const std::vector<std::string> lines = split_text_lines(text);
  if (lines.empty()) return refused("The UltraScan file is empty.");
  const std::vector<std::string> head = csv_fields(lines[0]);
  std::vector<float> xs;
  int first_column = -1;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (std::optional<float> w = wavelength_field(head[i])) {
      // The place of the first wavelength is kept, because the sample lines hold their values from
      // this column on.
      if (first_column < 0) first_column = static_cast<int>(i);
      xs.push_back(*w);
    }
  // Zero wavelengths mean that the file has no heading line and its first line is already a
  // sample.
  const std::size_t p = xs.size();
  int row = spectrum;
  if (row < 1) {
    std::vector<std::string> items;
    // The heading is left out of the list, so entry 0 is sample 1 in both layouts.
    for (std::size_t i = p == 0 ? 0 : 1; i < lines.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[i]);
      std::string item;
      for (std::size_t k = 0; k < 4; ++k) item += (k ? " | " : "") + (k < f.size() ? f[k] : std::string());
      items.push_back(item);
    }
    std::optional<int> chosen = user_interaction_service().choose(
        "HunterLab UltraScan data import", "Select the spectrum to be imported from the list below and press OK:",
        items, 0);
    // The list counts from 0 and the samples from 1; without a choice the first sample is taken.
    row = chosen.value_or(0) + 1;
  }
  if (p > 0) {
    if (static_cast<std::size_t>(row) >= lines.size())
      return refused("The UltraScan file has no sample line " + std::to_string(row) + ".");
    const std::vector<std::string> f = csv_fields(lines[static_cast<std::size_t>(row)]);
    // The values are expected side by side: with the first wavelength in column 4, counted from 0,
    // and 31 wavelengths, the line needs 35 fields.
    if (f.size() < static_cast<std::size_t>(first_column) + p)
      return refused("The UltraScan file is damaged: sample line " + std::to_string(row) + " is too short.");
    xy_pair_list pairs;
    for (std::size_t i = 0; i < p; ++i) {
      float y = 0;
      // An unreadable value counts as 0 instead of being left out, so a bad field neither shortens
      // the spectrum nor refuses the file.
      if (!number_from_string(f[static_cast<std::size_t>(first_column) + i], y)) y = 0;
      pairs.add(xs[i], y);
    }
    return same_count_result(std::move(pairs), false, spec_unit_type::nanometer, {});
  }
  if (static_cast<std::size_t>(row) > lines.size())
    return refused("The UltraScan file has no sample line " + std::to_string(row) + ".");
  const std::vector<std::string> f = csv_fields(lines[static_cast<std::size_t>(row - 1)]);
  // Without a heading the line has one leading field and 40 values, so 41 fields are needed. The
  // axis is fixed: 40 points from 360 to 750 nm are (750 - 360) / 39 = 10 nm apart.
  if (f.size() < 41) return refused("The UltraScan file is damaged: sample line " + std::to_string(row) + " is too short.");
  spectrum_grid g;
  g.min = 360;
  g.max = 750;
  g.values.resize(40);
  for (std::size_t i = 0; i < 40; ++i)
    if (!number_from_string(trim(f[i + 1]), g.values[i])) g.values[i] = 0;
  return result_of(std::move(g), spec_unit_type::nanometer);
}

spectrum_import_result read_minolta_text(std::string_view text, int subfile) {
  const std::vector<std::string> lines = split_text_lines(text);
  if (lines.empty()) return refused("Error reading Minolta data: Could not identify data column");
  int c = 0;
  // The column is found by its title among the first 29, so the number of descriptive columns
  // before it may vary. c counts from 1, and 0 means not found.
  for (int k = 1; k <= 29 && c == 0; ++k)
    if (trim(item_from_string_tab(lines[0], k)) == "360nm") c = k;
  if (c == 0) return refused("Error reading Minolta data: Could not identify data column");
  const std::size_t samples = lines.size() - 1;
  if (samples == 0) return refused("The Minolta file holds no sample line.");
  // The user is asked only if there is a choice to make; a single sample is taken without a
  // question, and so is the first one when the list is cancelled.
  if (samples > 1 && subfile == 0) {
    std::vector<std::string> items;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string item;
      for (int k = 1; k <= 5; ++k) item += (k > 1 ? "  " : "") + item_from_string_tab(lines[i], k);
      items.push_back(item);
    }
    subfile = user_interaction_service().choose("Select Minolta spectrum",
                                                "Select the spectrum to be imported from the list below and press OK:",
                                                items, 0).value_or(0) + 1;
  }
  if (subfile < 1) subfile = 1;
  if (static_cast<std::size_t>(subfile) > samples)
    return refused("The Minolta file has no sample line " + std::to_string(subfile) + ".");
  const std::string line = replace_commas_by_periods(lines[static_cast<std::size_t>(subfile)]);
  spectrum_grid g;
  g.min = 360;
  g.max = 740;
  // 39 values from 360 to 740 nm, (740 - 360) / 38 = 10 nm apart.
  g.values.resize(39);
  std::string failed;
  for (int i = 0; i < 39; ++i)
    if (!number_from_string(trim(item_from_string_tab(line, c + i)), g.values[static_cast<std::size_t>(i)]))
      failed = item_from_string_tab(line, c + i);
  // The last value stands in column c + 38, which takes c + 37 tabs before it: with c = 3 that is
  // column 41 and 40 tabs. The test catches lines that end too early, where the missing items
  // leave no text in failed.
  if (!failed.empty() || static_cast<int>(number_of_tabs(line)) < c + 37)
    return refused("Error reading Minolta file - the following string could not be converted to a number:\n\r" +
                   failed);
  spectrum_import_result r = result_of(std::move(g), spec_unit_type::nanometer);
  r.data->marks_data_changed = true;
  return r;
}

spectrum_import_result read_hitachi_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::int32_t n = 0, check = 0;
  float first = 0, last = 0;
  if (lines.size() < 6 || !integer_from_string(trim(lines[0]), n) || !number_from_string(trim(lines[1]), first) ||
      !number_from_string(trim(lines[2]), last) || !integer_from_string(trim(lines[3]), check))
    return refused(
        "Hitachi ASCII format: Unexpected file content.\n\rPlease contact Orvane and attach the file causing the "
        "error.");
  import_messages m;
  std::optional<spec_unit_type> unit;
  // Another number in the fourth line does not stop the import: the user gets a message and the
  // unit stays open.
  if (check != 3)
    m.box("Hitachi ASCII format: Unexpected file content.\n\rPlease contact Orvane and attach the file causing the "
          "error.");
  else
    unit = spec_unit_type::nanometer;
  // Has to come before n is cast to an unsigned size below, where a negative number would become a
  // huge one.
  if (n < 2) {
    m.box("Number of data points<1. No data imported!");
    return refused(std::move(m));
  }
  // The values start at index 6, one per line, so 100 values take a file of at least 106 lines.
  if (lines.size() < 6 + static_cast<std::size_t>(n)) {
    m.box("The Hitachi file is damaged: it ends before its " + std::to_string(n) + " values.");
    return refused(std::move(m));
  }
  spectrum_grid g;
  g.values.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    if (!number_from_string(trim(lines[6 + static_cast<std::size_t>(i)]), g.values[static_cast<std::size_t>(i)])) {
      m.box("The Hitachi file is damaged: line " + std::to_string(7 + i) + " holds no number.");
      return refused(std::move(m));
    }
  g.min = std::min(first, last);
  g.max = std::max(first, last);
  // Files measured downwards are turned round: with 800 as the first position and 400 as the last,
  // the range is 400 to 800 and the last value read becomes the first of the grid.
  if (first > last) std::reverse(g.values.begin(), g.values.end());
  spectrum_import_result r = result_of(std::move(g), unit, std::move(m));
  r.data->marks_data_changed = true;
  return r;
}

// ---------------------------------------------------------------------------
// WINDOW, Quenta P
// ---------------------------------------------------------------------------

spectrum_import_result read_window_text(std::string_view text, int spectrum_index, const std::string& file_name) {
  xy_pair_list pairs;
  for (const std::string& raw : split_text_lines(text)) {
    const std::string line = trim(raw);
    // Empty lines and lines opening with a brace are passed over. Other lines without two numbers
    // are left out as well, without a message.
    if (line.empty() || line[0] == '{') continue;
    float x = 0, y = 0;
    if (!number_from_string(item_from_string_blank(line, 1), x) ||
        !number_from_string(item_from_string_blank(line, spectrum_index + 1), y))
      continue;
    // The file's positions are in microns and the result is in nm: 0.55 becomes 550. Column 1 is
    // the position, so spectrum 1 is read from column 2.
    pairs.add(static_cast<float>(1000.0 * x), y);
  }
  // At least three pairs are required here, one more than in the readers that go through
  // same_count_result.
  if (pairs.size() <= 2) return refused(std::string(not_enough_points_message) + "\n\r" + file_name);
  import_messages m;
  std::optional<spectrum_grid> g = resample_pairs(std::move(pairs), resampling_options{}, m);
  if (!g) return refused(std::move(m));
  return result_of(std::move(*g), spec_unit_type::nanometer, std::move(m));
}

spectrum_import_result read_quenta_p_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  const std::string prefix = "Error reading Quenta P file:\n\r";
  if (lines.size() < 9) return refused(prefix + "File must contain at least 9 rows");
  auto line_after = [&](const char* key) -> std::optional<std::string> {
    std::optional<std::string> found;
    // The search runs on after a hit, so the last occurrence of the key counts. The loop stops one
    // line early, because a key in the last line has no data line after it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (equal_ignoring_case(trim(lines[i]), key)) found = lines[i + 1];
    return found;
  };
  const std::optional<std::string> wl = line_after("Wavelength;");
  const std::optional<std::string> sp = line_after("Spectrum;");
  // Each semicolon closes one value, so "400;410;420;" has 3 points; a number after the last
  // semicolon is not read.
  const int n = wl ? number_of_semicolons(*wl) : 0;
  if (n < 2) return refused(prefix + "Number of spectral points must be larger than 1");
  if (!wl) return refused(prefix + "Wavelength data could not be read.");
  if (!sp) return refused(prefix + "Spectral data could not be read.");
  xy_pair_list pairs;
  for (int i = 1; i <= n; ++i) {
    float x = 0, y = 0;
    // Both lines are read item by item with the same index, and a spectrum line with fewer
    // readable values than wavelengths refuses the file.
    if (!number_from_string(trim(item_from_string_semicolon(*wl, i)), x))
      return refused(prefix + "Wavelength data could not be read.");
    if (!number_from_string(trim(item_from_string_semicolon(*sp, i)), y))
      return refused(prefix + "Spectral data could not be read.");
    pairs.add(x, y);
  }
  import_messages m;
  resampling_options options;
  // This reader switches the option off, while the WINDOW reader above resamples with the
  // defaults.
  options.reverse_descending = false;
  std::optional<spectrum_grid> g = resample_pairs(std::move(pairs), options, m);
  if (!g) return refused(prefix + "Problem with wavelength data: interval is zero!");
  return result_of(std::move(*g), std::nullopt, std::move(m));
}

// ---------------------------------------------------------------------------
// Ex-situ files
// ---------------------------------------------------------------------------

bool exsitu_file_text(const std::string& path, std::string& text) {
  // A missing file is no news here.
  std::optional<std::string> bytes = read_file_text_or_show_refusal(path, measurement_file_limit, refusal_shown::on_board);
  // On failure the caller's text stays as it was, so the returned bool has to be tested before the
  // text is used.
  if (!bytes) return false;
  // The files are in the Windows code page 1252. They are converted before any name is searched in
  // them, so that letters such as umlauts compare as UTF-8.
  text = cp1252_to_utf8(*bytes);
  return true;
}

namespace {

// Finds the block of the named sample and reads the value line of one position. The two kinds of
// file differ in where the values start and where the axis comes from, which iic selects.
std::optional<spectrum_import> quenta_block(std::string_view text, const std::string& name, int position, bool iic) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::size_t from = 0;
  // At most four lines starting with "spectrum" are tried; from moves past each one, so the next
  // round finds the following block.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::size_t s = from;
    while (s + 1 < lines.size() && lower_case(lines[s].substr(0, 8)) != "spectrum") ++s;
    if (s + 1 >= lines.size()) return std::nullopt;
    from = s + 1;
    // The sample's name stands in the line before, and the first line of the file has none.
    if (s == 0) continue;
    const std::string named = item_from_string_semicolon(lines[s - 1], 3);
    // It is enough that the third item contains the name. From here on a problem ends the search
    // instead of trying the next block.
    if (named.find(name) == std::string::npos) continue;
    if (position < 0) return std::nullopt;
    const std::size_t value_line = s + static_cast<std::size_t>(iic ? 2 : 4) + static_cast<std::size_t>(position);
    if (value_line >= lines.size() || (!iic && s + 2 >= lines.size())) return std::nullopt;
    const std::string& v = lines[value_line];
    std::vector<float> values;
    for (int k = 1; k <= number_of_semicolons(v) + 1; ++k) {
      const std::string item = trim(item_from_string_semicolon(v, k));
      float y = 0;
      // The first empty or unreadable item ends the values, so a closing semicolon or text behind
      // the numbers does no harm. The number of values read so far is the number of points.
      if (item.empty() || !number_from_string(item, y)) break;
      values.push_back(y);
    }
    if (values.size() < 2) return std::nullopt;
    spectrum_import data;
    const int n = static_cast<int>(values.size());
    if (iic) {
      data.grid.min = 380;
      // The IIC axis is fixed at 5 nm steps from 380 nm: 81 values end at 380 + 5 * 80 = 780 nm.
      data.grid.max = static_cast<float>(380 + 5 * (n - 1));
    } else {
      data.grid.min = single_from_string_nan(remove_commas(trim(item_from_string_semicolon(lines[s + 2], 1))));
      // The end of the axis is the item with the same index as the last value, so both stay in
      // step even if the axis line is longer.
      data.grid.max = single_from_string_nan(remove_commas(trim(item_from_string_semicolon(lines[s + 2], n))));
      if (!std::isfinite(data.grid.min) || !std::isfinite(data.grid.max)) return std::nullopt;
    }
    data.grid.values = std::move(values);
    data.unit = spec_unit_type::nanometer;
    return data;
  }
  return std::nullopt;
}

// Reads the rows from start up to the first empty line or the end of the text. The callers may
// pass a start behind the last line; n then stays 0 and the table is refused with a message.
std::optional<spectrum_import> ostrand_table(const std::vector<std::string>& lines, std::size_t start, int column,
                                             import_messages& messages) {
  std::size_t n = 0;
  while (start + n < lines.size() && !lines[start + n].empty()) ++n;
  if (n < 3) {
    messages.box(not_enough_points_message);
    return std::nullopt;
  }
  xy_pair_list pairs;
  for (std::size_t i = 0; i < n; ++i) {
    float x = 0, y = 0;
    if (!number_from_string(trim(item_from_string_comma(lines[start + i], 1)), x) ||
        !number_from_string(trim(item_from_string_comma(lines[start + i], column)), y)) {
      // One bad row refuses the whole table, and the line is given counted from 1 as an editor
      // shows it.
      messages.box("The Ostrand file is damaged: line " + std::to_string(start + i + 1) + " holds no value.");
      return std::nullopt;
    }
    pairs.add(x, y);
  }
  std::optional<spectrum_grid> g = resample_pairs(std::move(pairs), resampling_options{}, messages);
  if (!g) return std::nullopt;
  spectrum_import data;
  data.grid = std::move(*g);
  data.unit = spec_unit_type::nanometer;  // item 1 of a data line is the wavelength in nm
  return data;
}

}  // namespace

std::optional<spectrum_import> quenta_exsitu_text(std::string_view text, const std::string& name, int position) {
  return quenta_block(text, name, position, false);
}

std::optional<spectrum_import> quenta_IIC_exsitu_text(std::string_view text, const std::string& name, int position) {
  return quenta_block(text, name, position, true);
}

std::optional<spectrum_import> ostrand_exsitu_text(std::string_view text, const std::string& name, int position,
                                                   int first_position_column, import_messages& messages) {
  const std::vector<std::string> lines = split_text_lines(text);
  // The name is expected twice, and the table belongs to the second occurrence; the search for it
  // therefore starts one line after the first.
  std::size_t first = 0;
  while (first < lines.size() && !equal_ignoring_case(trim(lines[first]), name)) ++first;
  if (first >= lines.size()) return std::nullopt;
  std::size_t second = first + 1;
  while (second < lines.size() && !equal_ignoring_case(lines[second], name)) ++second;
  if (second >= lines.size()) return std::nullopt;
  // One line between the name and the data is passed over. Position and column offset add up:
  // position 2 with the first position in column 4 reads column 6.
  return ostrand_table(lines, second + 2, position + first_position_column, messages);
}

std::optional<spectrum_import> ostrand_exsitu_text_nv(std::string_view text, const std::string& name, int position,
                                                      import_messages& messages) {
  const std::vector<std::string> lines = split_text_lines(text);
  const std::string wanted = upper_case(name);
  // The search starts at the 30th line and takes the first match there, where the reader above
  // needs two. A shorter file ends the loop at once and gives nothing.
  std::size_t i = 29;
  while (i + 1 < lines.size() && upper_case(lines[i]) != wanted) ++i;
  if (i + 1 >= lines.size()) return std::nullopt;
  // The column offset is fixed at 4 in this variant, so position 0 is read from column 4.
  return ostrand_table(lines, i + 2, position + 4, messages);
}

// ---------------------------------------------------------------------------
// Customer formats
// ---------------------------------------------------------------------------

spectrum_import_result read_special_1_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  // The data start at the 16th line, so 17 lines are the least that can hold two pairs.
  if (!(lines.size() > 16)) return refused(not_enough_points_message);
  xy_pair_list pairs;
  import_messages m;
  skipped_data_lines skipped("a position and a value separated by a comma, a blank or a tab");
  for (std::size_t i = 15; i < lines.size(); ++i) {
    const std::string line = ltrim_blanks(std::string_view(lines[i]).substr(0, 255));
    // A comma has precedence over a blank and a blank over a tab, wherever they stand in the line:
    // "400, 0.5" is split at the comma, and the blank is then trimmed.
    std::size_t sep = line.find(',');
    if (sep == std::string::npos) sep = line.find(' ');
    if (sep == std::string::npos) sep = line.find('\t');
    float x = 0, y = 0;
    if (sep == std::string::npos || !number_from_string(trim(line.substr(0, sep)), x) ||
        !number_from_string(trim(line.substr(sep + 1)), y)) {
      skipped.add(i + 1);
      continue;
    }
    pairs.add(x, y);
  }
  // Skipped lines are told on the message board here and not in message boxes, and the import goes
  // on with the good pairs.
  skipped.report_on_board(m);
  return same_count_result(std::move(pairs), true, std::nullopt, std::move(m));
}

spectrum_import_result read_special_2_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::size_t f = 0;
  while (f < lines.size() && upper_case(lines[f].substr(0, 4)) != "FILE") ++f;
  if (f >= lines.size()) return refused(customer_structure_message);
  std::string rest;
  // The lines after "FILE" are joined again, so the four numbers of the head may stand in one line
  // or be spread over several.
  for (std::size_t i = f + 1; i < lines.size(); ++i) rest += lines[i] + "\n";
  number_text_reader r(rest);
  float first = 0, last = 0, unused = 0;
  std::int32_t n = 0;
  r.read_single(first);
  r.read_single(last);
  // The third number is read only to get to the count behind it.
  r.read_single(unused);
  r.read_integer(n);
  if (r.failed() || n < 2 || !std::isfinite(first) || !std::isfinite(last)) return refused(customer_structure_message);
  std::size_t k = f + 1;
  while (k < lines.size() && upper_case(lines[k].substr(0, 9)) != "INTENSITY") ++k;
  // k is tested first, as the subtraction needs it to be a valid index. The values follow the
  // "INTENSITY" line, one per line; further lines after the n values are ignored.
  if (k >= lines.size() || lines.size() - k - 1 < static_cast<std::size_t>(n)) return refused(customer_structure_message);
  spectrum_grid g;
  // The two numbers of the head are taken as the ends of the axis in the order they come, and the
  // values stay in file order.
  g.min = first;
  g.max = last;
  g.values.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    if (!number_from_string(trim(lines[k + 1 + static_cast<std::size_t>(i)]), g.values[static_cast<std::size_t>(i)]))
      return refused(customer_structure_message);
  return result_of(std::move(g), spec_unit_type::nanometer);
}

spectrum_import_result read_special_3_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::size_t l = 0;
  while (l < lines.size() && lines[l].compare(0, 6, "Lambda") != 0) ++l;
  if (l >= lines.size()) return refused(customer_structure_message);
  xy_pair_list pairs;
  // The line right after "Lambda" is passed over too. Empty lines are allowed anywhere in the
  // data, but a line with fewer than six numbers refuses the file.
  for (std::size_t i = l + 2; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) continue;
    number_text_reader r(lines[i]);
    float v[6] = {};
    for (auto& x : v) r.read_single(x);
    if (r.failed()) return refused(customer_structure_message);
    // Of the six numbers the first is the position and the sixth the value.
    pairs.add(v[0], v[5]);
  }
  return same_count_result(std::move(pairs), false, std::nullopt, {});
}

spectrum_import_result read_special_4_text(std::string_view text, int spectrum) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::vector<std::size_t> nm;
  // A line starting with "NM" heads one spectrum, so their number is the number of spectra to
  // choose from.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (upper_case(lines[i].substr(0, 2)) == "NM") nm.push_back(i);
  if (nm.empty()) return refused(customer_structure_message);
  const int count = static_cast<int>(nm.size());
  if (spectrum == 0)
    spectrum = ask_spectrum_index("Select input spectrum",
                                  "Select from the range 1 ... " + std::to_string(count) + ": ", 1, count);
  // The question keeps to the range, but a number given by the caller may lie outside it.
  if (spectrum < 1 || spectrum > count) return refused(customer_structure_message);
  // The data start right after the heading and go on as long as the lines begin with U, so the
  // next heading or an empty line ends them.
  const std::size_t start = nm[static_cast<std::size_t>(spectrum - 1)] + 1;
  std::size_t n = 0;
  while (start + n < lines.size() && !lines[start + n].empty() && (lines[start + n][0] == 'U' || lines[start + n][0] == 'u'))
    ++n;
  if (n < 2) return refused(customer_structure_message);
  spectrum_grid g;
  g.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    float x = 0;
    if (!number_from_string(white_item(lines[start + i], 2), x) ||
        !number_from_string(white_item(lines[start + i], 4), g.values[i]))
      return refused(customer_structure_message);
    // Only the first and the last position enter the grid, so the points are taken as equally
    // spaced. The positions between them just have to be readable numbers.
    if (i == 0) g.min = x;
    if (i + 1 == n) g.max = x;
  }
  return result_of(std::move(g), spec_unit_type::nanometer);
}

spectrum_import_result read_special_5_text(std::string_view text, int spectrum) {
  const std::vector<std::string> lines = split_text_lines(text);
  // trim alone is not relied on for leading tabs; they are removed here, so that "Kanal 1" can be
  // tested as the start of the line and the data rows begin with their position.
  auto cleaned = [](const std::string& s) {
    std::string t = trim(s);
    const std::size_t i = t.find_first_not_of('\t');
    return i == std::string::npos ? std::string() : t.substr(i);
  };
  std::size_t k = 0;
  while (k < lines.size() && cleaned(lines[k]).rfind("Kanal 1", 0) != 0) ++k;
  if (k + 1 >= lines.size()) return refused("Unexpected file structure - no data imported!");
  // The line with the spectrum names is shown in the question, and the data begin below it.
  const std::string names = lines[k + 1];
  if (spectrum == 0)
    spectrum = ask_spectrum_index("Select input spectrum", "Select spectrum (1 ... 6) from \n\r" + names + ":", 1, 6);
  if (spectrum < 1 || spectrum > 6) return refused("Unexpected file structure - no data imported!");
  constexpr int nodes = 32;
  // The marker line, the names and 32 rows must be there: with the marker at index 5 the rows are
  // at 7 to 38, and the file needs at least 39 lines.
  if (lines.size() < k + 2 + nodes) return refused("Unexpected file structure - no data imported!");
  spline_vector xs, ys, a, b, c, d;
  for (int row = 1; row <= nodes; ++row) {
    const std::string line = replace_commas_by_periods(cleaned(lines[k + 1 + static_cast<std::size_t>(row)]));
    float x = 0, y = 0;
    if (!number_from_string(white_item(line, 1), x) || !number_from_string(white_item(line, spectrum + 1), y))
      return refused("Error occured in line " + std::to_string(row));
    // The spline routines count their nodes from 1, and so does row; element 0 stays unused.
    xs[row] = x;
    ys[row] = y;
  }
  int fehler = 0;
  // Puts a natural cubic spline through the 32 nodes. The coefficients in a to d are valid only if
  // fehler is 0, so the test must come before they are used.
  Spline_nat(xs, ys, nodes, a, b, c, d, fehler);
  if (fehler != 0) return refused("Error in spline interpolation ...");
  spectrum_grid g;
  g.min = xs[1];
  g.max = xs[nodes];
  constexpr int points = 500;
  g.values.resize(points);
  for (int i = 0; i < points; ++i) {
    // 500 points from end to end make 499 steps. Rounding could carry the last position slightly
    // past the last node, and std::min holds it there.
    const float x = static_cast<float>(g.min + (static_cast<double>(g.max) - g.min) / (points - 1) * i);
    g.values[static_cast<std::size_t>(i)] = splinewert(std::min(x, g.max), nodes, xs, a, b, c, d);
  }
  return result_of(std::move(g), std::nullopt);
}
