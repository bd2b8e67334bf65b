/*
 * Turns text files, workbook columns and exchange data into eps1 and eps2 on an equidistant grid
 * and puts them into a material's field. Rows that carry their own positions go through
 * rows_to_grid, which sorts, checks and interpolates them; n and k are converted by
 * convert_nk_to_eps just before the field takes the values. Messages gather in an import_report
 * that is shown once the reading is over. material_import_action sits on top: it picks the
 * importer by filter index, then asks for range and name.
 */
#include "optical_constants/nk_file_imports.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/column_text_import.h"
#include "spectra/spectrum_formats.h"

namespace {

// Splits at the first ",", else the first tab, else the first blank.
bool split_first(const std::string& s, std::string& head, std::string& rest) {
  // The separator is chosen for the whole line, so a comma wins over an earlier blank: "400 1,5"
  // gives "400 1" and "5". Trimming the rest makes a run of blanks count as one separator. When
  // nothing is found, head and rest stay as they were.
  std::size_t p = s.find(',');
  if (p == std::string::npos) p = s.find('\t');
  if (p == std::string::npos) p = s.find(' ');
  if (p == std::string::npos) return false;
  head = s.substr(0, p);
  rest = trim(s.substr(p + 1));
  return true;
}

// The first item of a table line: a quoted name up to its closing quote
// (it may hold the separator), else the text before the first separator.
std::string first_column_heading(const std::string& line) {
  // The line "Wavelength, nm",n,k with its quotes gives the heading Wavelength, nm. Without a
  // closing quote everything after the opening one is taken, and a line without separator is its
  // own heading.
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  std::string head, rest;
  return split_first(line, head, rest) ? head : line;
}

// The spectral unit a column's name declares ("Wavelength, µm", "Energy
// (eV)", "nm"), read by the spectrum readers' rule for unit texts.
std::optional<spec_unit_type> heading_unit(const std::string& heading) {
  // Any other reading gives no unit, and the field then keeps the one it has.
  const x_unit_reading r = read_x_unit_text(heading);
  if (r.what == x_unit_reading::kind::unit) return r.unit;
  return std::nullopt;
}

// On failure the value becomes 0 and a message is added; the caller decides what that means. The
// table readers drop a row whose position failed but keep one whose value failed, with 0 in its
// place.
bool read_number(const std::string& text, float& value, import_report& report) {
  if (number_from_string(trim(text), value)) return true;
  value = 0.0f;
  report.add("Error converting the string " + text + " to a floating point number!");
  return false;
}

// One input row. The values a and b may be eps1 and eps2 or n and k; the grid code treats both
// alike, so conversion can wait until after the interpolation.
struct table_row {
  float x, a, b;
  std::size_t line = 0;  // where the row stands in its file (from 1), or its sheet row
};

// Tables glued from several sources often give a row twice: a row that
// repeats an earlier one exactly is one row.
std::vector<table_row> without_repeated_rows(const std::vector<table_row>& rows) {
  // The comparison is exact in all three numbers and ignores the line. The first occurrence stays
  // and the order is kept. Rows with equal x but different values both remain, and the step check
  // in rows_to_grid then refuses the table.
  std::set<std::tuple<float, float, float>> seen;
  std::vector<table_row> out;
  for (const table_row& r : rows)
    if (seen.emplace(r.x, r.a, r.b).second) out.push_back(r);
  return out;
}

// Rows to the equidistant grid (steps 4 to 6 of the table reader); `lines`
// names what the rows' numbers count ("lines" of a file, "rows" of a sheet).
std::optional<optical_table> rows_to_grid(std::vector<table_row> rows, float running_min, float running_max,
                                          import_report& report, const char* lines = "lines") {
  // Has to come before the step is calculated: an exact repeat would otherwise give a step of 0
  // and have the table refused.
  rows = without_repeated_rows(rows);
  if (rows.size() < 2) {
    report.add(nk_not_enough_points);
    return std::nullopt;
  }
  if (rows.front().x > rows.back().x) std::reverse(rows.begin(), rows.end());
  // From here on x ascends, which the differences below and the forward walk at the end rely on.
  std::stable_sort(rows.begin(), rows.end(), [](const table_row& l, const table_row& r) { return l.x < r.x; });
  // The smallest distance between neighbours sets the grid step; the full range is the starting
  // value because no gap can be larger.
  float step = rows.back().x - rows.front().x;
  for (std::size_t i = 1; i < rows.size(); ++i) step = std::min(step, rows[i].x - rows[i - 1].x);
  // Two rows at one position leave no grid step and no single value for that
  // position: the table is refused rather than spread over a grid whose
  // points fall between the rows.
  if (!(step > 0.0f)) {
    std::string message = nk_zero_interval;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].x != rows[i - 1].x) continue;
      // Reversing a descending table puts the later line first, so the two numbers are ordered for
      // the message.
      const auto [first, second] = std::minmax(rows[i - 1].line, rows[i].line);
      message += " " + position_given_twice_text(rows[i].x) + " (" + lines + " " + std::to_string(first) + " and " +
                 std::to_string(second) + ").";
      break;
    }
    report.add(message);
    return std::nullopt;
  }
  // Positions 400, 410 and 425 have the smallest gap 10, so trunc(25 / 10) + 1 gives 3 points, at
  // 400, 412.5 and 425. The grid keeps both ends; inner rows need not fall on a grid point.
  const double points = std::trunc((static_cast<double>(rows.back().x) - rows.front().x) / step) + 1.0;
  // The limit is applied in double before the cast, since a tiny gap in a wide range can ask for
  // more points than an int32 holds.
  std::int32_t n = static_cast<std::int32_t>(std::min<double>(points, nk_table_point_limit));
  if (n < 2) n = 2;
  optical_table t;
  t.min = running_min;
  t.max = running_max;
  t.first.resize(static_cast<std::size_t>(n));
  t.second.resize(static_cast<std::size_t>(n));
  // The first point is the first row itself. Starting the loop and j at 1 keeps rows[j - 1] valid.
  t.first[0] = rows[0].a;
  t.second[0] = rows[0].b;
  std::size_t j = 1;
  for (std::int32_t i = 1; i < n; ++i) {
    // Each position is calculated from the two ends instead of adding up a step, so rounding
    // errors do not accumulate towards running_max.
    const float xi = static_cast<float>(static_cast<double>(running_min) +
                                        static_cast<double>(i) * (static_cast<double>(running_max) - running_min) / (n - 1));
    while (j < rows.size() - 1 && rows[j].x < xi) ++j;  // the search only moves forward
    const table_row& l = rows[j - 1];
    const table_row& r = rows[j];
    const double dx = static_cast<double>(r.x) - l.x;
    // Weight of the right-hand row. For xi = 412.5 between 410 (a = 2.0) and 425 (a = 2.3), f is
    // 2.5 / 15 = 0.167 and the value is 2.05.
    const double f = dx > 0.0 ? (static_cast<double>(xi) - l.x) / dx : 1.0;
    t.first[static_cast<std::size_t>(i)] = static_cast<float>(l.a + f * (static_cast<double>(r.a) - l.a));
    t.second[static_cast<std::size_t>(i)] = static_cast<float>(l.b + f * (static_cast<double>(r.b) - l.b));
  }
  return t;
}

// Turns a failed read into a report entry with its reason, so the caller only has to test the
// result.
std::optional<std::string> file_text(const std::string& file, import_report& report) {
  std::string error;
  auto text = read_file_text(file, optical_table_file_limit, &error);
  if (!text) report.add("Error: file " + file + " could not be read! " + error);
  return text;
}

// Gives the value vectors away, so callers must not use them afterwards; import_table_text still
// reads x_unit, which this leaves alone.
template <class Field>
void apply_table(basic_complex_field<Field>& field, optical_table& t) {
  field.set_data(t.min, t.max, std::move(t.first), std::move(t.second));
  field.data_changed = true;
}

// The field is touched only after the table has been accepted, so a refused text leaves its data
// and unit as they were. With nk set, n and k are interpolated first and converted on the finished
// grid. The unit changes only when a heading declared one.
template <class Field>
bool import_table_text(basic_complex_field<Field>& field, std::string_view text, int header_lines, bool nk,
                       import_report& report) {
  auto t = read_optical_table(text, header_lines, report);
  if (!t) return false;
  if (nk) convert_nk_to_eps(t->first, t->second);
  apply_table(field, *t);
  if (t->x_unit) field.spectral_unit = *t->x_unit;
  return true;
}

// Reads the file and hands its text to read(text, report), which returns
// whether the import succeeded; then shows what the report collected.
template <class Read>
bool import_file(const std::string& file, Read read) {
  // The report is shown on success too, because an accepted table can still carry notes about its
  // header or messages about dropped rows.
  import_report report;
  bool ok = false;
  if (auto text = file_text(file, report)) ok = read(*text, report);
  report.show();
  return ok;
}

template <class Field>
bool import_table_file(basic_complex_field<Field>& field, const std::string& file, int header_lines, bool nk) {
  return import_file(file, [&](const std::string& text, import_report& report) {
    return import_table_text(field, text, header_lines, nk, report);
  });
}

// own_x tells that every row starts with its position, nk that the value pair is n and k and needs
// converting.
template <class Field>
bool import_standard_file(basic_complex_field<Field>& field, const std::string& file, bool own_x, bool nk) {
  return import_file(file, [&](const std::string& text, import_report& report) {
    int column = 1;
    const int columns = standard_complex_columns(text);
    // With two columns there is only one pair and nothing to ask. With 6 columns the answer runs
    // from 1 to 5, as the imaginary part needs a column after it. A count of 0 goes on as well and
    // is refused by read_standard_complex_text.
    if (columns > 2) {
      // Which pair of columns holds the values.
      // The imaginary part is the column after the real part; Cancel reads from the first.
      column = ask_integer("Import from standard format",
                           std::to_string(columns) + " columns in the file. Read real part from column ", "1", 1,
                           columns - 1)
                   .value_or(1);
    }
    auto s = read_standard_complex_text(text, column, own_x, report);
    if (!s) return false;
    if (nk) convert_nk_to_eps(s->table.first, s->table.second);
    apply_table(field, s->table);
    // The file's own comment line; material_import_action replaces it later with a text naming the
    // file.
    field.comment = s->comment;
    return true;
  });
}

}  // namespace

// Notes go to the message board only, while messages are shown as errors, after the notes.
void import_report::show() const {
  for (const auto& n : notes) message_board_message(n);
  for (const auto& m : messages) show_error_message(m);
}

// ---------------------------------------------------------------------------

std::optional<optical_table> read_optical_table(std::string_view text, int header_lines, import_report& report) {
  std::vector<std::string> lines = split_text_lines(text);
  // Skipped lines are not looked at, and a negative count means none.
  const std::size_t skip = static_cast<std::size_t>(std::max(header_lines, 0));
  if (lines.size() < skip + 3) {
    report.add(nk_not_enough_points);
    return std::nullopt;
  }
  std::vector<table_row> rows;
  // The first row replaces both start values, provided positions lie between -1e10 and 1e10.
  float running_min = 1e10f, running_max = -1e10f;
  optical_table declared;
  std::size_t first_row = skip;
  // The header: lines at the top whose first item reads as no number.
  for (; first_row < lines.size() && first_row + 3 <= lines.size(); ++first_row) {
    const std::string line = trim(lines[first_row].substr(0, 255));
    const std::string heading = first_column_heading(line);
    float x = 0.0f;
    if (line.empty() || number_from_string(trim(heading), x)) break;
    std::string note = "Line " + std::to_string(first_row + 1) + " of the table names its columns and was read as the header: " + line;
    // Only the first heading line can declare the unit, because its first item stands above the
    // position column.
    if (first_row == skip)
      if (const auto unit = heading_unit(heading)) {
        declared.x_unit = unit;
        note += " (positions in " + unitstring_from_unit(*unit) + ")";
      }
    report.note(note + ".");
  }
  for (std::size_t k = first_row; k < lines.size(); ++k) {
    // Only the first 255 characters of a line are read.
    std::string line = trim(lines[k].substr(0, 255));
    std::string xs, rest, as, bs;
    if (!split_first(line, xs, rest)) {
      report.add(nk_no_x_separator);
      continue;  // no position: the row cannot take part in the grid
    }
    // k counts from 0 over all lines, header included, so k + 1 is the line number a user sees in
    // the file.
    table_row row{0.0f, 0.0f, 0.0f, k + 1};
    const bool has_x = read_number(xs, row.x, report);
    if (split_first(rest, as, bs)) {
      read_number(as, row.a, report);
      read_number(bs, row.b, report);
    } else {
      // A row "400 1.5" is kept with a = 1.5 and b = 0, and the message tells that a value column
      // was not found.
      report.add(nk_no_value_separator);
      read_number(rest, row.a, report);
    }
    // Tested only after the values were read, so their errors are reported as well. Minimum and
    // maximum see only rows that stay and therefore match the ends of the grid.
    if (!has_x) continue;
    running_min = std::min(running_min, row.x);
    running_max = std::max(running_max, row.x);
    rows.push_back(row);
  }
  auto t = rows_to_grid(std::move(rows), running_min, running_max, report);
  if (t) t->x_unit = declared.x_unit;
  return t;
}

std::optional<optical_table> read_customer_format_1(std::string_view text, import_report& report) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::int32_t n = 0;
  if (lines.empty() || !integer_from_string(trim(item_from_string(lines[0], 1)), n) || n < 3) {
    report.add(nk_not_enough_points);
    return std::nullopt;
  }
  constexpr long double two_pi = 6.283185307179586476925286766559L;
  std::vector<table_row> rows;
  float running_min = 1e10f, running_max = -1e10f;
  const std::size_t last = std::min(lines.size(), static_cast<std::size_t>(n) + 1);
  for (std::size_t k = 1; k < last; ++k) {
    std::string line = trim(lines[k].substr(0, 255));
    std::string xs, rest, as, bs;
    if (!split_first(line, xs, rest)) {
      report.add(nk_no_x_separator);
      continue;
    }
    table_row row{0.0f, 0.0f, 0.0f, k + 1};
    float v = 0.0f;
    const bool has_x = read_number(xs, v, report);
    // A file value of 10 becomes 1000 / 10 * 2 pi = 628.3, which import_customer_format_1 labels
    // as nanometers. A value of 0 gives infinity, and the finiteness test below drops the row.
    // Ascending file values become descending positions, which rows_to_grid turns round.
    if (has_x) row.x = static_cast<float>(1000.0L / v * two_pi);
    if (split_first(rest, as, bs)) {
      read_number(as, row.a, report);
      // The imaginary part ends at the next separator when one follows.
      std::string first, tail;
      bs = trim(bs);
      read_number(split_first(bs, first, tail) ? first : bs, row.b, report);
    } else {
      report.add(nk_no_value_separator);
      read_number(rest, row.a, report);
    }
    if (!has_x || !std::isfinite(row.x)) continue;
    running_min = std::min(running_min, row.x);
    running_max = std::max(running_max, row.x);
    rows.push_back(row);
  }
  // Counted again because unreadable rows were dropped. This is stricter than rows_to_grid, which
  // accepts two rows.
  if (rows.size() < 3) {
    report.add(nk_not_enough_points);
    return std::nullopt;
  }
  return rows_to_grid(std::move(rows), running_min, running_max, report);
}

// eps1 = n^2 - k^2, eps2 = 2 n k in long double from the Singles read.
void convert_nk_to_eps(std::vector<float>& n_to_eps1, std::vector<float>& k_to_eps2) {
  // Works in place on the common length; surplus elements of a longer vector stay unconverted.
  const std::size_t m = std::min(n_to_eps1.size(), k_to_eps2.size());
  for (std::size_t i = 0; i < m; ++i) {
    // Both numbers are copied before either element is overwritten, since each result needs both.
    // n = 1.5 and k = 0.1 give eps1 = 2.24 and eps2 = 0.3.
    const long double n = n_to_eps1[i], k = k_to_eps2[i];
    n_to_eps1[i] = static_cast<float>(n * n - k * k);
    k_to_eps2[i] = static_cast<float>(2.0L * n * k);
  }
}

int standard_complex_columns(std::string_view text) {
  const auto lines = split_text_lines(text);
  if (lines.size() < 3) return 0;
  std::int32_t c = 0;
  const std::string second = item_from_string(lines[2], 2);
  if (second.empty()) return 2;
  return integer_from_string(trim(second), c) && c > 0 ? c : 0;
}

std::optional<standard_complex_text> read_standard_complex_text(std::string_view text, int real_column,
                                                                bool with_own_x, import_report& report) {
  const auto lines = split_text_lines(text);
  float min = 0.0f, max = 0.0f;
  std::int32_t n = 0;
  if (lines.size() < 4 || !number_from_string(trim(lines[0]), min) || !number_from_string(trim(lines[1]), max) ||
      !integer_from_string(trim(item_from_string(lines[2], 1)), n)) {
    report.add("Incorrect data file!");
    return std::nullopt;
  }
  standard_complex_text s;
  s.columns = standard_complex_columns(text);
  // real_column must leave a column for the imaginary part. Testing n < 2 before the cast matters,
  // as a negative count would turn into a huge unsigned one.
  if (s.columns < 2 || real_column < 1 || real_column >= s.columns || n < 2 ||
      lines.size() < 4 + static_cast<std::size_t>(n)) {
    report.add("Incorrect data file!");
    return std::nullopt;
  }
  s.comment = lines[3];
  // Equal limits leave no range to spread the points over, so the rows must then bring their
  // positions even if the caller did not ask for it.
  const bool own_x = with_own_x || min == max;
  std::vector<table_row> rows;
  float running_min = 1e10f, running_max = -1e10f;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string line = lines[4 + static_cast<std::size_t>(i)];
    // Items count from 1, and a position shifts the values by one. For real_column 3 the pair is
    // items 4 and 5 with positions, items 3 and 4 without.
    const int first_value = own_x ? 2 : 1;
    float x = 0.0f, a = 0.0f, b = 0.0f;
    if ((own_x && !number_from_string(trim(item_from_string(line, 1)), x)) ||
        !number_from_string(trim(item_from_string(line, first_value + real_column - 1)), a) ||
        !number_from_string(trim(item_from_string(line, first_value + real_column)), b)) {
      report.add("Input operation failed !");
      return std::nullopt;
    }
    if (own_x) {
      running_min = std::min(running_min, x);
      running_max = std::max(running_max, x);
    }
    rows.push_back({x, a, b, 5 + static_cast<std::size_t>(i)});
  }
  if (own_x) {
    auto t = rows_to_grid(std::move(rows), running_min, running_max, report);
    if (!t) return std::nullopt;
    s.table = std::move(*t);
  } else {
    // Without positions the rows count as equidistant from min to max already, so they are taken
    // over one to one, without sorting or interpolation.
    s.table.min = min;
    s.table.max = max;
    for (const auto& r : rows) {
      s.table.first.push_back(r.a);
      s.table.second.push_back(r.b);
    }
  }
  return s;
}

// Looks at the last of the four lines that import_nanocalc skips before the table. A shorter text
// answers false and is then refused by the table reader as too short.
bool nanocalc_is_cauchy(std::string_view text) {
  const auto lines = split_text_lines(text);
  return lines.size() >= 4 && trim(lines[3]) == "Cauchy";
}

// The line is returned untrimmed; an empty text gives an empty name.
std::string customer_format_3_name(std::string_view text) {
  const auto lines = split_text_lines(text);
  return lines.empty() ? std::string() : lines[0];
}

// ---------------------------------------------------------------------------

std::optional<optical_table> read_workbook_columns(workbook_service& book, bool skip_invalid, import_report& report) {
  const std::string sheet = book.active_sheet_name();
  // The cursor is 0-based, the cells 1-based: the first row is the cursor's.
  const int row0 = book.row() + 1, col = book.col() + 1;
  // An empty position cell ends the table, so rows below a gap are not read.
  auto empty_x = [&](int r) {
    const std::string t = trim(book.read_cell_text(sheet, r, col));
    return t.empty() || t == "\r";
  };
  // A second try replaces commas by points, so a cell with "1,5" is read as 1.5.
  auto number_of = [&](int r, int c, float& v) {
    std::string t = trim(book.read_cell_text(sheet, r, c));
    if (number_from_string(t, v)) return true;
    std::replace(t.begin(), t.end(), ',', '.');
    return number_from_string(t, v);
  };
  std::vector<table_row> rows;
  float running_min = 1e10f, running_max = -1e10f;
  // A sheet holds at most a million rows; the scan never runs past them.
  for (int r = row0; r < row0 + 1048576 && !empty_x(r); ++r) {
    table_row row{0.0f, 0.0f, 0.0f, static_cast<std::size_t>(r)};
    // With skip_invalid a row counts only if all three cells read as numbers, which also passes
    // over heading rows. Otherwise the service's own number reading is used and no row is dropped
    // here.
    if (skip_invalid) {
      if (!number_of(r, col, row.x) || !number_of(r, col + 1, row.a) || !number_of(r, col + 2, row.b)) continue;
    } else {
      row.x = static_cast<float>(book.read_cell_number(sheet, r, col));
      row.a = static_cast<float>(book.read_cell_number(sheet, r, col + 1));
      row.b = static_cast<float>(book.read_cell_number(sheet, r, col + 2));
    }
    running_min = std::min(running_min, row.x);
    running_max = std::max(running_max, row.x);
    rows.push_back(row);
  }
  if (rows.size() < 3) {
    report.add(nk_not_enough_points);
    return std::nullopt;
  }
  return rows_to_grid(std::move(rows), running_min, running_max, report, "rows");
}

template <class Field>
bool import_workbook_columns(basic_complex_field<Field>& field, workbook_service& book) {
  import_report report;
  // Form-based materials take the cells through read_cell_number; the non-visual ones skip rows
  // that are not numeric.
  auto t = read_workbook_columns(book, !basic_complex_field<Field>::form_based, report);
  if (t) apply_table(field, *t);
  report.show();
  return t.has_value();
}

template <class Field>
bool import_xnk_from_workbook(basic_complex_field<Field>& field, workbook_service& book) {
  import_report report;
  auto t = read_workbook_columns(book, !basic_complex_field<Field>::form_based, report);
  // Shown before the result is tested, so a refusal is explained too, and ahead of the range
  // dialog.
  report.show();
  if (!t) return false;
  convert_nk_to_eps(t->first, t->second);
  apply_table(field, *t);
  field.do_range_dialog(1);
  return true;
}

template <class Field>
bool import_customer_format_1(basic_complex_field<Field>& field, const std::string& file) {
  const bool ok = import_file(file, [&](const std::string& text, import_report& report) {
    auto t = read_customer_format_1(text, report);
    if (t) apply_table(field, *t);
    return t.has_value();
  });
  field.spectral_unit = spec_unit_type::nanometer;
  return ok;
}

template <class Field>
bool import_table(basic_complex_field<Field>& field, const std::string& file, int header_lines) {
  return import_table_file(field, file, header_lines, false);
}

template <class Field>
bool import_nk_table(basic_complex_field<Field>& field, const std::string& file) {
  // No line is skipped unseen, but read_optical_table still recognises heading lines at the top.
  return import_table_file(field, file, 0, true);
}

// The four standard imports differ only in two flags: the _q forms read a position from every row,
// the nk forms convert n and k.
template <class Field>
bool import_standard(basic_complex_field<Field>& field, const std::string& file) {
  return import_standard_file(field, file, false, false);
}
template <class Field>
bool import_standard_q(basic_complex_field<Field>& field, const std::string& file) {
  return import_standard_file(field, file, true, false);
}
template <class Field>
bool import_nk_standard(basic_complex_field<Field>& field, const std::string& file) {
  return import_standard_file(field, file, false, true);
}
template <class Field>
bool import_nk_standard_q(basic_complex_field<Field>& field, const std::string& file) {
  return import_standard_file(field, file, true, true);
}

template <class Field>
bool import_nanocalc(basic_complex_field<Field>& field, const std::string& file) {
  return import_file(file, [&](const std::string& text, import_report& report) {
    // The Cauchy test comes first, so a refused file never reaches the field. Tables start after
    // four lines and hold n and k.
    if (!nanocalc_is_cauchy(text)) return import_table_text(field, text, 4, true, report);
    report.add(nk_cauchy_refused);
    return false;
  });
}

// first_line is set before the table is read, so it is filled even when the table is refused. If
// the file cannot be read it stays unchanged.
template <class Field>
bool import_customer_format_3(basic_complex_field<Field>& field, const std::string& file, std::string& first_line) {
  return import_file(file, [&](const std::string& text, import_report& report) {
    first_line = customer_format_3_name(text);
    return import_table_text(field, text, 1, true, report);
  });
}

template <class Field>
bool absorb_vav_data(basic_complex_field<Field>& field, const nk_exchange_data& data) {
  // Both vectors need at least no_points values, and a longer tail is ignored. Refusing here,
  // before set_range, leaves the field unchanged; a negative count is treated as 0.
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(data.no_points, 0));
  if (data.n.size() < n || data.k.size() < n) return false;
  // Sets the grid that set_point fills below, so it has to come first.
  field.set_range(data.min, data.max, data.no_points, data.spectral_unit);
  // The conversion overwrites its input, so it works on copies and the exchange data stay n and k.
  std::vector<float> re(data.n.begin(), data.n.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<float> im(data.k.begin(), data.k.begin() + static_cast<std::ptrdiff_t>(n));
  convert_nk_to_eps(re, im);
  for (std::size_t i = 0; i < n && i < field.real_data.size(); ++i) field.set_point(static_cast<std::int32_t>(i), re[i], im[i]);
  field.data_changed = true;
  return true;
}

// The numbers are the cases of import_by_filter_index and the value a material keeps as
// opendialog_filterindex, so an entry must be changed in both places. The static vector is built
// once, and the returned reference stays valid.
const std::vector<nk_import_format>& material_import_formats() {
  static const std::vector<nk_import_format> formats = {
      {1, "Standard format", "*.std"},
      {2, "Data table (x, real, imag)", "*.txt"},
      {3, "SOPRA format", "*.nk"},
      {4, "n and k from standard file", "*.std"},
      {5, "n and k from data table (x, n, k)", "*.txt"},
      {6, "Customer format 1", "*.DATA"},
      {7, "Customer format 2", "*.nk"},
      {8, "NanoCalc format", "*.dat"},
      {9, "Customer format 3", "*.txt"},
  };
  return formats;
}

std::string material_import_filter() { return file_dialog_filter(material_import_formats()); }

template <class Field>
bool import_by_filter_index(basic_complex_field<Field>& field, const std::string& file, int index,
                            std::string& name_out) {
  // Only format 9 supplies a name; clearing first keeps an older one from being taken for it.
  name_out.clear();
  switch (index) {
    case 1: return import_standard(field, file);
    // Formats 2 and 3 share one reader, as both are taken as rows of x, real and imaginary part.
    case 2:
    case 3: return import_table(field, file, 0);
    case 4: return import_nk_standard(field, file);
    case 5: return import_nk_table(field, file);
    case 6: return import_customer_format_1(field, file);
    case 7: return import_nk_standard_q(field, file);
    case 8: return import_nanocalc(field, file);
    case 9: return import_customer_format_3(field, file, name_out);
    default:
      show_error_message("Error: this file format cannot be imported!");
      return false;
  }
}

// Runs the import first and asks only after it succeeded: range, then name. False means that
// nothing was asked and that comment, title and name were not set here.
template <class Field>
bool material_import_action(basic_complex_field<Field>& field, const std::string& file, int index) {
  std::string carried_name;
  if (!import_by_filter_index(field, file, index, carried_name)) return false;
  field.do_range_dialog(1);
  field.comment = "Data imported from " + file;
  // Format 9 suggests the first line of the file, the others suggest the file path.
  const std::string suggestion = index == 9 ? carried_name : file;
  const auto answer = user_interaction_service().input_box("New material", "Type in the name of this material: ",
                                                           suggestion);
  // Cancelling the box does not undo the import; the suggestion becomes the name.
  const std::string name = answer ? *answer : suggestion;
  if (field.plotpara_real) field.plotpara_real->title = name;
  field.change_name(name);
  // Comes last, when data, range, title and name are all in place.
  field.update_plot();
  return true;
}

#define NK_IMPORT_INSTANTIATE(F)                                                                           \
  template bool import_table(basic_complex_field<F>&, const std::string&, int);                           \
  template bool import_customer_format_1(basic_complex_field<F>&, const std::string&);                    \
  template bool import_workbook_columns(basic_complex_field<F>&, workbook_service&);                      \
  template bool import_xnk_from_workbook(basic_complex_field<F>&, workbook_service&);                     \
  template bool import_nk_table(basic_complex_field<F>&, const std::string&);                             \
  template bool import_standard(basic_complex_field<F>&, const std::string&);                             \
  template bool import_standard_q(basic_complex_field<F>&, const std::string&);                           \
  template bool import_nk_standard(basic_complex_field<F>&, const std::string&);                          \
  template bool import_nk_standard_q(basic_complex_field<F>&, const std::string&);                        \
  template bool import_nanocalc(basic_complex_field<F>&, const std::string&);                             \
  template bool import_customer_format_3(basic_complex_field<F>&, const std::string&, std::string&);      \
  template bool absorb_vav_data(basic_complex_field<F>&, const nk_exchange_data&);                        \
  template bool import_by_filter_index(basic_complex_field<F>&, const std::string&, int, std::string&);   \
  template bool material_import_action(basic_complex_field<F>&, const std::string&, int);

// The template bodies are visible only in this unit, so each field type in use needs a line here,
// and a new importer an entry in the macro.
NK_IMPORT_INSTANTIATE(Tgeneric_field)
NK_IMPORT_INSTANTIATE(nv_generic_field)
