/*
 * Turns measurement files with Psi and Delta into an equidistant measurement for a spectrum, and
 * writes the simulated channels as text. For most formats run_reader loads the text and copies a
 * few spectrum settings into a context, a reader parses the text into a result, and
 * apply_measurement stores it. The readers never touch the spectrum, so a refused file leaves it
 * unchanged. Files that list their own positions go through sort_and_resample, whereas files that
 * give only a range are taken as equidistant. The OPUS and SPC imports bypass this path and pass
 * their channels to set_measured_data directly.
 */
#include "simulation/ellipsometry_files.h"

#include <algorithm>
#include <cmath>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "simulation/ellipsometry_spectrum.h"
#include "spectra/column_text_import.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_formats.h"

namespace {

// The result carries no data, which is what callers test for failure. With an empty message
// run_reader refuses the file without showing anything.
ellipsometry_read_result failure(std::string message) {
  ellipsometry_read_result r;
  r.message = std::move(message);
  return r;
}


// The first `count` blank- or tab-separated items of a line as numbers.
bool leading_numbers(const std::string& line, int count, float* out) {
  // Items are counted from 1, and out needs room for count values. On failure the items before the
  // bad one have already been written.
  for (int k = 0; k < count; ++k)
    if (!number_from_string(item_from_string(line, k + 1), out[k])) return false;
  return true;
}

// Splits after trimming at the first comma, else the first tab, else the
// first blank: head and trimmed rest; false when there is no separator.
bool split_first(const std::string& line, std::string& head, std::string& rest) {
  const std::string t = trim(line);
  // The order of the three searches matters: in "400, 20, 120" the comma must win over the blank,
  // giving "400" and "20, 120".
  std::size_t p = t.find(',');
  if (p == std::string::npos) p = t.find('\t');
  if (p == std::string::npos) p = t.find(' ');
  if (p == std::string::npos) return false;
  head = t.substr(0, p);
  rest = trim(t.substr(p + 1));
  return true;
}

bool xy_line(const std::string& line, ellipsometry_point& p) {
  std::string x, rest, psi, delta;
  // Two splits give three columns, and each split picks its separator anew. "400 20,120" is
  // refused, because the first split takes the comma and leaves "120" with nothing to split. On
  // failure p may be partly filled, so callers drop it.
  if (!split_first(line, x, rest) || !split_first(rest, psi, delta)) return false;
  return number_from_string(trim(x), p.x) && number_from_string(trim(psi), p.psi) &&
         number_from_string(trim(delta), p.delta);
}

// Points read in file order -> the measurement on its own grid.
ellipsometry_read_result resampled(std::vector<ellipsometry_point> points, const ellipsometry_read_context& c,
                                   bool fold) {
  ellipsometry_read_result r;
  ellipsometry_measurement m;
  // The count is taken before the points are moved away. It also sets the grid size, so the
  // measurement has as many points as were read.
  const int n = static_cast<int>(points.size());
  if (n < 2) return failure(elli_incorrect_file);
  if (!sort_and_resample(std::move(points), n, m)) return failure(elli_zero_interval);
  // Folding needs both the reader's request and display type 1; in other cases negative Delta
  // values stay as they were read.
  if (fold && c.display_type == 1) fold_negative_delta(m.delta);
  r.data = std::move(m);
  return r;
}

std::vector<std::string> lines_of(const std::string& text) { return split_text_lines(text); }

}  // namespace

bool sort_and_resample(std::vector<ellipsometry_point> p, int grid_points, ellipsometry_measurement& out) {
  const int n = static_cast<int>(p.size());
  // Every refusal happens before out is written, so on false the caller's measurement is
  // untouched.
  if (n < 2 || grid_points < 2) return false;
  // The comparisons inside min and max skip a position that is not a number, so such points do not
  // affect the range.
  float lo = 1e10f, hi = -1e10f;
  for (const ellipsometry_point& q : p) {
    lo = std::min(lo, q.x);
    hi = std::max(hi, q.x);
  }
  // Equal positions leave no interval to divide. The test also fails when no position is a number,
  // since lo then stays above hi.
  if (!(hi > lo)) return false;
  if (p.front().x > p.back().x) std::reverse(p.begin(), p.end());
  // Stable sort by x: points of equal x keep their order. A position that is
  // not a number compares with nothing and stays where it is; the runs
  // between such points are sorted each on its own.
  auto by_x = [](const ellipsometry_point& a, const ellipsometry_point& b) { return a.x < b.x; };
  for (auto run = p.begin(); run != p.end();) {
    const auto end = std::find_if(run, p.end(), [](const ellipsometry_point& q) { return std::isnan(q.x); });
    std::stable_sort(run, end, by_x);
    run = end == p.end() ? end : end + 1;
  }
  out.min = lo;
  out.max = hi;
  out.psi.assign(static_cast<std::size_t>(grid_points), 0.0f);
  out.delta.assign(static_cast<std::size_t>(grid_points), 0.0f);
  // The first grid point lies at the start of the range and takes the first point directly;
  // interpolation begins with the second.
  out.psi[0] = p[0].psi;
  out.delta[0] = p[0].delta;
  int m = 1;
  for (int j = 1; j < grid_points; ++j) {
    // Each position is computed from j rather than by adding a step, so rounding errors do not
    // build up. With points (0, 10), (1, 20), (3, 40) and three grid points, j = 1 gives u = 1.5,
    // which lies a quarter of the way from 1 to 3, and the value is 25.
    const float u = static_cast<float>(lo + (static_cast<double>(hi) - lo) * j / (grid_points - 1));
    while (m < n - 1 && p[static_cast<std::size_t>(m)].x < u) ++m;
    const ellipsometry_point& a = p[static_cast<std::size_t>(m - 1)];
    const ellipsometry_point& b = p[static_cast<std::size_t>(m)];
    const float dx = b.x - a.x;
    const float f = dx != 0.0f ? (u - a.x) / dx : 0.0f;  // repeated x: the earlier point
    out.psi[static_cast<std::size_t>(j)] = (b.psi - a.psi) * f + a.psi;
    out.delta[static_cast<std::size_t>(j)] = (b.delta - a.delta) * f + a.delta;
  }
  return true;
}

// Folding by the remainder is exact in float, however far the value lies.
void fold_negative_delta(std::vector<float>& delta) {
  for (float& d : delta)
    if (std::isfinite(d) && d < 0.0f) {
      // The remainder keeps the sign: -400 gives -40 and then 320. Values above 360 are not
      // touched here, unlike in delta_in_0_360.
      d = std::fmod(d, 360.0f);
      if (d < 0.0f) d += 360.0f;
    }
}

float delta_in_0_360(float delta) {
  // The early return is what keeps 360 as it is; the remainder would turn it into 0. Values that
  // are not finite are also returned unchanged.
  if (!std::isfinite(delta) || (delta >= 0.0f && delta <= 360.0f)) return delta;
  // 370 gives 10, 720 gives 0, and -30 becomes 330 through the correction below.
  float d = std::fmod(delta, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d;
}

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------

ellipsometry_read_result read_ellipsometry_standard(const std::string& text, const ellipsometry_read_context& c) {
  const std::vector<std::string> lines = lines_of(text);
  // Four header lines precede the data: minimum, maximum, the counts of points and columns, and a
  // free line that is not read. export_standard puts the comment there.
  if (lines.size() < 4) return failure(elli_read_failed);
  float fmin = 0, fmax = 0, fn = 0, fc = 0;
  if (!number_from_string(trim(lines[0]), fmin) || !number_from_string(trim(lines[1]), fmax) ||
      !number_from_string(item_from_string(lines[2], 1), fn) || !number_from_string(item_from_string(lines[2], 2), fc))
    return failure(elli_read_failed);
  // Checked before the conversion: a point needs its own line, a column at
  // least one character of it.
  if (!(fn >= 2.0f && fn <= static_cast<float>(lines.size())) || !(fc >= 2.0f && fc <= static_cast<float>(text.size())))
    return failure(elli_count_out_of_range);
  const int n = static_cast<int>(fn), cols = static_cast<int>(fc);
  // A fractional count is refused: 100.5 would be cut to 100 and no longer match.
  if (fn != static_cast<float>(n) || fc != static_cast<float>(cols)) return failure(elli_incorrect_file);
  if (lines.size() < 4 + static_cast<std::size_t>(n)) return failure(elli_read_failed);
  // With two columns, Psi is the first and Delta the second, and nothing is asked.
  int psi_col = 1, delta_col = 2;
  if (cols >= 3) {
    auto ask = [&](const char* what, int def, int& out) {
      // When the context forbids questions, the usual columns are taken silently.
      if (!c.ask_columns) {
        out = def;
        return true;
      }
      const auto v = ask_integer("Import from standard format",
                                 std::to_string(cols) + " columns in the file. Read " + what + " from column ",
                                 std::to_string(def), 1, cols);
      if (v) out = *v;
      return v.has_value();
    };
    if (!ask("Psi", 1, psi_col) || !ask("Delta", 2, delta_col)) return failure("Import cancelled");
  }
  // Equal minimum and maximum mean that each data line starts with its own x value. With two
  // columns such a line needs three items, otherwise two.
  const bool equidistant = fmin != fmax;
  const int items = cols + (equidistant ? 0 : 1);
  std::vector<ellipsometry_point> points;
  std::vector<float> row(static_cast<std::size_t>(items));
  for (int j = 0; j < n; ++j) {
    if (!leading_numbers(lines[4 + static_cast<std::size_t>(j)], items, row.data())) return failure(elli_read_failed);
    // Column numbers do not count the x item, so off shifts them past it: with x present, Psi
    // column 1 is row[1].
    const int off = equidistant ? 0 : 1;
    ellipsometry_point p;
    p.x = equidistant ? 0.0f : row[0];
    p.psi = row[static_cast<std::size_t>(off + psi_col - 1)];
    p.delta = row[static_cast<std::size_t>(off + delta_col - 1)];
    points.push_back(p);
  }
  // Only files with their own x values are resampled. Otherwise the values already lie on the grid
  // from the header and are stored exactly as read.
  if (!equidistant) return resampled(std::move(points), c, false);
  ellipsometry_read_result r;
  ellipsometry_measurement m;
  m.min = fmin;
  m.max = fmax;
  for (const ellipsometry_point& p : points) {
    m.psi.push_back(p.psi);
    m.delta.push_back(p.delta);
  }
  r.data = std::move(m);
  return r;
}

ellipsometry_read_result read_ellipsometry_xy(const std::string& text, const ellipsometry_read_context& c) {
  std::vector<ellipsometry_point> points;
  // Lines that do not give three numbers are skipped, so headings and remarks may stand anywhere
  // in the file.
  for (const std::string& line : lines_of(text)) {
    ellipsometry_point p;
    if (xy_line(line, p)) points.push_back(p);
  }
  if (points.size() < 2) return failure("Incorrect data file!  Not enough lines of data points.");
  return resampled(std::move(points), c, true);
}

ellipsometry_read_result read_ellipsometry_mm302(const std::string& text, const ellipsometry_read_context& c) {
  const std::vector<std::string> lines = lines_of(text);
  if (lines.empty() || lines[0].starts_with("#")) return failure(elli_incorrect_file);
  const int count = static_cast<int>(lines.size()) - 1;
  // At least one line must remain between the six skipped lines and the unread last one. A file of
  // 10 lines gives three points, from indices 6 to 8.
  if (count <= 6) return failure(elli_incorrect_file);
  std::vector<ellipsometry_point> points;
  // Lines 7 .. L - 1 (the last line of the file is not read).
  for (int k = 6; k < count; ++k) {
    float v[3];
    // Unlike in the xy format, one unreadable line in the data block refuses the whole file.
    if (!leading_numbers(lines[static_cast<std::size_t>(k)], 3, v)) return failure(elli_read_failed);
    points.push_back({v[0], v[1], v[2]});
  }
  return resampled(std::move(points), c, true);
}

ellipsometry_read_result read_ellipsometry_jasco_m150(const std::string& text, const ellipsometry_read_context& c) {
  const std::vector<std::string> lines = lines_of(text);
  // Everything up to the line XYDATA is header. After it blank lines are allowed, but any other
  // line must begin with three numbers.
  std::size_t h = 0;
  while (h < lines.size() && trim(lines[h]) != "XYDATA") ++h;
  if (h >= lines.size()) return failure(elli_incorrect_file);
  std::vector<ellipsometry_point> points;
  for (std::size_t k = h + 1; k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    float v[3];
    if (!leading_numbers(lines[k], 3, v)) return failure(elli_read_failed);
    points.push_back({v[0], v[1], v[2]});
  }
  if (points.empty()) return failure(elli_incorrect_file);
  return resampled(std::move(points), c, true);
}

ellipsometry_read_result read_ellipsometry_sopra_ascii(const std::string& text, const ellipsometry_read_context&) {
  const std::vector<std::string> lines = lines_of(text);
  // Takes the text behind the first colon of a header line. A missing line or colon gives an empty
  // text, so the calls need no index checks of their own.
  auto value = [&](std::size_t k) {
    if (k >= lines.size()) return std::string();
    const std::size_t colon = lines[k].find(':');
    return colon == std::string::npos ? std::string() : trim(lines[k].substr(colon + 1));
  };
  std::int32_t n = 0;
  // The header holds the number of points, the minimum, the maximum and the angle of incidence in
  // that order, and the data start at the fifth line.
  if (!integer_from_string(value(0), n) || n < 2) return failure("Error determining number of data points");
  ellipsometry_measurement m;
  float angle = 0.0f;
  if (!number_from_string(value(1), m.min)) return failure("Error determining the minimum of the spectral range!");
  if (!number_from_string(value(2), m.max)) return failure("Error determining the maximum of the spectral range!");
  if (!number_from_string(value(3), angle)) return failure("Error determining the angle of incidence!");
  if (lines.size() < 4 + static_cast<std::size_t>(n)) return failure("Error during data import!");
  for (std::int32_t j = 0; j < n; ++j) {
    std::string line = lines[4 + static_cast<std::size_t>(j)];
    // First column skipped: everything up to the first blank.
    const std::size_t b = line.find(' ');
    // For "400 23.5 140.2" this leaves "23.5 140.2", which is then split into Psi 23.5 and Delta
    // 140.2. The position is not needed, since the grid comes from the header range.
    line = b == std::string::npos ? std::string() : line.substr(b + 1);
    const std::size_t start = line.find_first_not_of(" \t");
    line = start == std::string::npos ? std::string() : line.substr(start);
    const std::size_t b2 = line.find_first_of(" \t");
    const std::string psi = b2 == std::string::npos ? line : line.substr(0, b2);
    const std::string delta = b2 == std::string::npos ? std::string() : trim(line.substr(b2 + 1));
    float p = 0, d = 0;
    if (!number_from_string(psi, p)) return failure("Error determining psi data!");
    if (!number_from_string(delta, d)) return failure("Error determining delta data!");
    m.psi.push_back(p);
    m.delta.push_back(d);
  }
  // With this value set, apply_measurement changes the spectrum's own angle of incidence as well.
  m.incidence_angle = angle;
  ellipsometry_read_result r;
  r.data = std::move(m);
  return r;
}

ellipsometry_read_result read_ellipsometry_sopra_pae(const std::string& text, const ellipsometry_read_context& c) {
  const std::vector<std::string> lines = lines_of(text);
  if (std::none_of(lines.begin(), lines.end(),
                   [](const std::string& l) { return l.find("Ellipsometry") != std::string::npos; }))
    return failure(elli_incorrect_file);
  // The line count stands for "not found". The test after the loop therefore also catches a
  // heading that has no line below it.
  std::size_t first = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].starts_with("Energy (eV)")) {
      first = k + 1;
      break;
    }
  if (first >= lines.size()) return failure(elli_incorrect_file);
  // The subtraction cannot wrap around, because an empty text has already been refused above.
  std::size_t end = lines.size() - 1;  // without an end line: before the last line
  for (std::size_t k = first; k < lines.size(); ++k)
    if (lines[k].starts_with("********* End of Data")) {
      end = k;
      break;
    }
  std::vector<ellipsometry_point> points;
  for (std::size_t k = first; k < end; ++k) {
    ellipsometry_point p;
    // An item that is no number would put a not-a-number value into the
    // measured data; such a file is refused.
    if (!number_from_string(item_from_string_tab(lines[k], 1), p.x) ||
        !number_from_string(item_from_string_tab(lines[k], 3), p.psi) ||
        !number_from_string(item_from_string_tab(lines[k], 4), p.delta))
      return failure(elli_incorrect_file);
    points.push_back(p);
  }
  return resampled(std::move(points), c, true);
}

ellipsometry_read_result read_ellipsometry_horiba(const std::string& text, const ellipsometry_read_context&) {
  const std::vector<std::string> lines = lines_of(text);
  // Finds the first line that contains the tag. The header values stand at the start of the line
  // after their tag, which first_item reads.
  auto after = [&](const char* tag) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].find(tag) != std::string::npos) return k;
    return std::nullopt;
  };
  auto first_item = [&](std::optional<std::size_t> k, float& v) {
    return k && *k + 1 < lines.size() && number_from_string(item_from_string(lines[*k + 1], 1), v);
  };
  ellipsometry_measurement m;
  // The unit is fixed for this format, and apply_measurement hands it on to the spectrum.
  m.unit = spec_unit_type::nanometer;
  if (!first_item(after("# FIRST POINT"), m.min) || !(m.min > 0.0f))
    return failure("No miminum for wavelength range found in file.");
  if (!first_item(after("# LAST POINT"), m.max) || !(m.max > 0.0f))
    return failure("No maximum for wavelength range found in file.");
  const auto np_line = after("# NUMBER OF POINTS");
  float fn = 0.0f;
  if (!np_line) return failure("No information about number of points found in file.");
  // An unreadable or non-positive count is refused with an empty message, so the user sees no
  // text.
  if (!first_item(np_line, fn) || !(fn > 0.0f)) return failure({});
  // The count is compared with the number of lines before it is rounded to an int, which keeps the
  // conversion in range.
  if (!(fn <= static_cast<float>(lines.size()))) return failure(elli_count_out_of_range);
  const int n = static_cast<int>(std::lround(fn));
  const auto data = after("# DATA");
  if (!data) return failure("No data section found in file");
  for (int k = 0; k < n; ++k) {
    // Two lines are passed over, the tag and the one below it. Only items 4 and 5 are read,
    // because the positions follow from the first and last point.
    const std::size_t line = *data + 2 + static_cast<std::size_t>(k);
    float p = 0, d = 0;
    if (line >= lines.size() || !number_from_string(item_from_string(lines[line], 4), p) ||
        !number_from_string(item_from_string(lines[line], 5), d))
      return failure(elli_read_failed);
    m.psi.push_back(p);
    m.delta.push_back(d);
  }
  // Rounding can still leave fewer than two points, for example 0 from 0.3, and these make no
  // grid.
  if (n < 2) return failure(elli_incorrect_file);
  ellipsometry_read_result r;
  r.data = std::move(m);
  return r;
}

ellipsometry_read_result read_ellipsometry_wvase32(const std::string& text, const ellipsometry_read_context& c) {
  const std::vector<std::string> lines = lines_of(text);
  // A data line: x angle Psi Delta, or "E x angle Psi Delta" (the Woollam
  // line form); it counts only at the spectrum's angle.
  std::vector<float> angles;  // the angles of the file's data lines, in the order met
  auto data_line = [&](const std::string& raw, ellipsometry_point& p) {
    const std::string line = trim(raw);
    // A leading E shifts all items by one: "E 400 70 20 120" and "400 70 20 120" both give x 400,
    // angle 70, Psi 20 and Delta 120.
    const int off = trim(item_from_string(line, 1)) == "E" ? 1 : 0;
    float v[4];
    for (int k = 0; k < 4; ++k)
      if (!number_from_string(item_from_string(line, k + 1 + off), v[k])) return false;
    // The angle is noted before the line is judged by it, so a failed import can name the angles
    // the file does hold. Each angle is kept once, and no more than 20 are collected.
    if (std::find(angles.begin(), angles.end(), v[1]) == angles.end() && angles.size() < 20) angles.push_back(v[1]);
    // The angle must match exactly, whereas import_from_woollam_lines compares whole degrees.
    if (v[1] != c.incidence_angle) return false;
    p = {v[0], v[2], v[3]};
    return true;
  };
  std::vector<ellipsometry_point> points;
  spec_unit_type unit = spec_unit_type::nanometer;
  // Without a unit line the positions count as Angstroms. If there are several unit lines, the
  // last one applies to the whole file.
  bool angstrom = true;
  for (const std::string& raw : lines) {
    const std::string first = trim(item_from_string(trim(raw), 1));
    if (first == "nm") unit = spec_unit_type::nanometer, angstrom = false;
    else if (first == "eV") unit = spec_unit_type::electronvolt, angstrom = false;
    else if (first == "um") unit = spec_unit_type::micron, angstrom = false;
    else if (first == "1/cm") unit = spec_unit_type::wavenumber, angstrom = false;
    else if (first == "Angstroms") angstrom = true;
    ellipsometry_point p;
    if (data_line(raw, p)) points.push_back(p);
  }
  if (points.size() < 2) {
    if (angles.empty()) return failure(elli_not_enough_points);
    // Psi and Delta at other angles: the message names them.
    std::sort(angles.begin(), angles.end());
    std::string list;
    // Angles 60, 70 and 80 are joined as "60, 70 and 80".
    for (std::size_t k = 0; k < angles.size(); ++k)
      list += (k == 0 ? "" : k + 1 == angles.size() ? " and " : ", ") + general_number_text(angles[k], 6);
    return failure(std::string(elli_not_enough_points) + " The file holds Psi and Delta at the angle" +
                   (angles.size() > 1 ? "s" : "") + " of incidence " + list +
                   " degrees; the spectrum's angle of incidence is " + general_number_text(c.incidence_angle, 6) +
                   " degrees.");
  }
  ellipsometry_read_result r = resampled(std::move(points), c, false);
  if (!r.data) return r;
  r.data->unit = unit;
  // The grid is equidistant, so dividing its two ends is enough: 4000 to 8000 becomes 400 to 800
  // nanometers.
  if (angstrom) {
    r.data->unit = spec_unit_type::nanometer;
    r.data->min /= 10.0f;
    r.data->max /= 10.0f;
  }
  return r;
}

const std::vector<ellipsometry_format_entry>& ellipsometry_import_formats() {
  // The numbers must agree with the cases of import_by_filter_index, which choose the reader. The
  // table is built on the first call and lasts until the program ends, so the returned reference
  // stays valid.
  static const std::vector<ellipsometry_format_entry> t = {
      {1, "VEXOR standard format", "*.std"}, {2, "xy-format (spreadsheet)", "*.xy"},
      {3, "SOPRA (ASCII)", "*.asc"},         {4, "OPUS format (Psi)", "*.*"},
      {5, "OPUS format (Delta)", "*.*"},     {6, "mm302 format", "*.dat"},
      {7, "WVASE32 format", "*.dat"},        {8, "JASCO_M-150 (ASCII)", "*.txt"},
      {9, "SOPRA PAE format", "*.pae"},      {10, "Horiba format", "*.spe"}};
  return t;
}

const std::vector<ellipsometry_format_entry>& ellipsometry_export_formats() {
  // The numbers must agree with those tested in export_by_filter_index.
  static const std::vector<ellipsometry_format_entry> t = {{1, "VEXOR standard format", "*.std"},
                                                           {2, "xy-format (spreadsheet)", "*.xy"}};
  return t;
}

// ---------------------------------------------------------------------------
// The spectrum's import operations
// ---------------------------------------------------------------------------

namespace {

using reader_fn = ellipsometry_read_result (*)(const std::string&, const ellipsometry_read_context&);

// `in_degrees`: the format holds Psi and Delta in degrees (the instruments'
// files); the program's own standard and xy files hold the channels' values.
bool run_reader(TEllipsometry& s, const std::string& file, reader_fn reader, bool in_degrees) {
  std::string error;
  const std::optional<std::string> text = read_file_text(file, measurement_file_limit, &error);
  if (!text) {
    user_interaction_service().show_message(s.object_name, error.empty() ? elli_read_failed : error,
                                            message_kind::error);
    return false;
  }
  // The readers see only these copied settings and have no access to the spectrum itself.
  ellipsometry_read_context c;
  c.incidence_angle = s.incidence_angle;
  c.display_type = s.spectrum_type;
  c.unit = s.spectral_unit;
  const ellipsometry_read_result r = reader(*text, c);
  // Message and data are tested separately, so a reader may deliver data together with a message.
  if (!r.message.empty()) user_interaction_service().show_message(s.object_name, r.message, message_kind::error);
  if (!r.data) return false;
  return s.apply_measurement(*r.data, in_degrees);
}

}  // namespace

bool TEllipsometry::apply_measurement(const ellipsometry_measurement& m, bool in_degrees) {
  // Most formats bring no angle of their own; the spectrum's present angle then accompanies the
  // data.
  const float angle = m.incidence_angle.value_or(incidence_angle);
  if (in_degrees) {
    // A refusal returns before the unit, the angle or the stack direction changes.
    if (!take_measured_degrees({m.min, m.max, m.psi, m.delta, angle})) return false;
  } else {
    set_measured_data(m.min, m.max, m.psi, m.delta);
  }
  if (m.unit) spectral_unit = *m.unit;
  if (m.incidence_angle) {
    incidence_angle = *m.incidence_angle;
    // An angle of 120 sets flip_stack and 70 clears it. Without an angle in the measurement the
    // setting is left alone.
    flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  }
  data_changed = true;
  return true;
}

bool TEllipsometry::import_standard(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_standard, false);
}
// The second argument has no influence on the import.
bool TEllipsometry::import_xy(const std::string& f, int) { return run_reader(*this, f, read_ellipsometry_xy, false); }
bool TEllipsometry::import_sopra_ascii(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_sopra_ascii, true);
}
bool TEllipsometry::import_mm302(const std::string& f) { return run_reader(*this, f, read_ellipsometry_mm302, true); }
bool TEllipsometry::import_wvase32_elli(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_wvase32, true);
}
bool TEllipsometry::import_jasco_m_150_ascii(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_jasco_m150, true);
}
bool TEllipsometry::import_sopra_pae_format(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_sopra_pae, true);
}
bool TEllipsometry::import_horiba_spe_format(const std::string& f) {
  return run_reader(*this, f, read_ellipsometry_horiba, true);
}

bool TEllipsometry::import_opus_ellipsometry(const std::string& file, bool psi) {
  spectrum_import_context context;
  spectrum_import_result r = import_spectrum_file(file, 7, 0, context);  // the OPUS reader of the spectra
  r.messages.show();
  if (!r.data || r.data->grid.values.size() < 2) return false;
  const spectrum_grid& g = r.data->grid;
  // The file holds one channel, so the other is kept from the present measurement. It is cut or
  // filled up with zeros to the new length: 100 old values next to 150 new ones get 50 zeros at
  // the end.
  std::vector<float> p = psi_exp, d = delta_exp;
  p.resize(g.values.size(), 0.0f);
  d.resize(g.values.size(), 0.0f);
  (psi ? p : d) = g.values;
  // The range comes from the file and applies to both channels; the kept one is not interpolated
  // onto it.
  set_measured_data(g.min, g.max, std::move(p), std::move(d));
  return true;
}

namespace {

// A subfile as the spectrum formats read it (no question: the subfile is given).
std::optional<spc_subfile> read_spc_subfile(const std::string& path, int subfile) {
  spc_file_info info;
  const spectrum_import_result r = import_multi_spc_file(path, subfile, &info);
  r.messages.show();
  if (!r.ok()) return std::nullopt;
  spc_subfile s;
  // The total number of subfiles comes with each one read, so the caller learns from the first how
  // many to ask for.
  s.subfiles = info.no_subfiles;
  s.parameter = info.subfile_parameter;
  s.min = r.data->grid.min;
  s.max = r.data->grid.max;
  s.values = r.data->grid.values;
  return s;
}

}  // namespace

bool TEllipsometry::import_from_spectraray_spc_file(const std::string& file, const spc_subfile_reader& given_reader) {
  // The conditional makes a temporary reader, and the const reference keeps it alive until the
  // function returns. A caller's reader, if given, replaces the file access.
  const spc_subfile_reader& reader = given_reader ? given_reader : spc_subfile_reader(read_spc_subfile);
  const std::optional<spc_subfile> first = reader(file, 1);
  if (!first) return false;
  std::optional<std::vector<float>> psi, delta;
  for (int k = 1; k <= first->subfiles; ++k) {
    // The first subfile has already been read for the count and is used again here. A subfile that
    // cannot be read ends the import before any channel is changed.
    const std::optional<spc_subfile> sub = k == 1 ? first : reader(file, k);
    if (!sub) return false;
    // The spectrum's name selects the data: it must equal the subfile's parameter written as text.
    // Odd subfiles then hold Psi and even ones Delta, and a later match replaces an earlier one.
    if (single_to_string(sub->parameter, 2, 0) != object_name) continue;
    (k % 2 == 1 ? psi : delta) = sub->values;
  }
  if (!psi && !delta) return false;
  // A channel without a matching subfile keeps its measured values, which are then cut or filled
  // with zeros to the length of the new one.
  std::vector<float> p = psi ? *psi : psi_exp, d = delta ? *delta : delta_exp;
  const std::size_t n = psi ? p.size() : d.size();
  // Both channels share the measured grid; a Delta subfile of another
  // length than its Psi subfile does not fit it.
  if (psi && delta && p.size() != d.size()) return false;
  p.resize(n, 0.0f);
  d.resize(n, 0.0f);
  // The range already held for the measured data is kept; the limits of the subfiles are not used.
  set_measured_data(exp_min, exp_max, std::move(p), std::move(d));
  return true;
}

bool TEllipsometry::import_by_filter_index(const std::string& file, int index) {
  switch (index) {
    case 1: return import_standard(file);
    case 2: return import_xy(file, 0);
    case 3: return import_sopra_ascii(file);
    // Cases 4 and 5 share one reader and differ only in the channel that is filled.
    case 4: return import_opus_ellipsometry(file, true);
    case 5: return import_opus_ellipsometry(file, false);
    case 6: return import_mm302(file);
    case 7: return import_wvase32_elli(file);
    case 8: return import_jasco_m_150_ascii(file);
    case 9: return import_sopra_pae_format(file);
    case 10: return import_horiba_spe_format(file);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Exports of the simulated channels
// ---------------------------------------------------------------------------

namespace {

// Whole numbers from an answer "a b [c d]".
bool whole_numbers(const std::optional<std::string>& answer, int count, int* out) {
  if (!answer) return false;
  for (int k = 0; k < count; ++k) {
    std::int32_t v = 0;
    // A missing, unreadable or negative number refuses the whole answer; the callers then write no
    // file and keep their column settings.
    if (!integer_from_string(item_from_string(*answer, k + 1), v) || v < 0) return false;
    out[k] = v;
  }
  return true;
}

}  // namespace

bool TEllipsometry::export_standard(const std::string& file) {
  int v[2];
  const auto answer = user_interaction_service().input_box(
      object_name, "Input size and decimals of data columns",
      std::to_string(y_size) + " " + std::to_string(y_decimals));
  if (!whole_numbers(answer, 2, v)) {
    user_interaction_service().show_message(object_name, "Warning: no output to file!", message_kind::warning);
    return false;
  }
  // The answer is stored in the spectrum, so the next export proposes it again, even if writing
  // the file fails.
  y_size = static_cast<std::int16_t>(v[0]);
  y_decimals = static_cast<std::int16_t>(v[1]);
  // The header matches what read_ellipsometry_standard expects. The column count 2 spares the
  // question about columns, and the comment must fit on one line because data are read from the
  // fifth line on.
  std::string out = single_to_string(min, 23, -1) + "\r\n" + single_to_string(max, 23, -1) + "\r\n" +
                    std::to_string(no_points) + " 2\r\n" + comment + "\r\n";
  for (std::int32_t i = 0; i < no_points; ++i) {
    // Nothing is written between the two values, so the column width has to leave room for a gap
    // before Delta.
    out += single_to_string(y_data[static_cast<std::size_t>(i)], y_size, y_decimals);
    out += single_to_string(delta_sim[static_cast<std::size_t>(i)], y_size, y_decimals) + "\r\n";
  }
  std::string error;
  // The whole text is ready before the file is touched.
  if (!save_file_atomically(file, out, &error)) {
    user_interaction_service().show_message(object_name, "Error - file not exported!", message_kind::error);
    return false;
  }
  return true;
}

bool TEllipsometry::export_xy(const std::string& file) {
  int v[4];
  const auto answer = user_interaction_service().input_box(
      object_name, "One column of x-values     two columns of y-values",
      std::to_string(y_size) + " " + std::to_string(y_decimals) + " " + std::to_string(x_size) + " " +
          std::to_string(x_decimals));
  // The numbers are taken as size and decimals of the y columns first, then of the x column,
  // although x comes first in each line.
  if (!whole_numbers(answer, 4, v)) {
    user_interaction_service().show_message(object_name, "Warning: no output to file!", message_kind::warning);
    return false;
  }
  y_size = static_cast<std::int16_t>(v[0]);
  y_decimals = static_cast<std::int16_t>(v[1]);
  x_size = static_cast<std::int16_t>(v[2]);
  x_decimals = static_cast<std::int16_t>(v[3]);
  // There is no header, and blanks separate the three columns, so read_ellipsometry_xy can split
  // the lines again.
  std::string out;
  for (std::int32_t i = 0; i < no_points; ++i)
    out += single_to_string(xval(i), x_size, x_decimals) + " " +
           single_to_string(y_data[static_cast<std::size_t>(i)], y_size, y_decimals) + " " +
           single_to_string(delta_sim[static_cast<std::size_t>(i)], y_size, y_decimals) + "\r\n";
  std::string error;
  if (!save_file_atomically(file, out, &error)) {
    user_interaction_service().show_message(object_name, "Error - file not exported!", message_kind::error);
    return false;
  }
  return true;
}

bool TEllipsometry::export_by_filter_index(const std::string& file, int index) {
  if (index == 1) return export_standard(file);
  if (index == 2) return export_xy(file);
  return false;
}
