#pragma once
// Optical-constant files of materials: tables of x, n, k or x, eps1, eps2,
// the standard format of complex fields (also with n and k), NanoCalc
// files, customer format 3 and the n,k exchange data of the sample
// interface.
//
// Two layers:
//   readers  text in, a neutral grid out (optical_table: min, max and two
//            value columns on the equidistant grid x_i = min + i (max-min)/(N-1)),
//            with the messages the user should see collected in import_report;
//            a reader that fails returns nothing and changes nothing;
//   hooks    read a file, show the messages and put the grid into a complex
//            field (every material is one), converting n,k to eps where the
//            format carries n and k:
//              eps1 = n^2 - k^2, eps2 = 2 n k  (long double from the Singles
//              read, stored as Single).
// The table reader keeps the spectral unit of the field; the import command
// (material_import_action) lets the user confirm or change it afterwards.
//
// Table reader (x, a, b per line; h header lines skipped):
//   every remaining line counts, empty ones too; fewer than 3: "Warning: not
//   enough data points!" and nothing changes; the separator is the first
//   ",", else the first tab, else the first blank; rows are reversed when
//   the first x exceeds the last, then sorted by x (equal x keep their
//   order); the grid step is the smallest distance of neighbouring x and the
//   grid has trunc((x_last - x_first)/step) + 1 points, at most 10000; the
//   grid runs from the smallest to the largest x read, point 0 takes the
//   first row, every further point the straight line between the rows that
//   enclose it. A row that repeats an earlier one exactly is one row; two
//   rows at one x with other values leave a step of 0, and the table is
//   refused with "Problem with xy-import: data interval is zero! x = 500 is
//   given twice (lines 4 and 9)." A row whose x cannot be read has no
//   position and is left out of the grid (its line is reported); a value
//   that cannot be read counts as 0. Lines at the top whose first item is
//   no number ("Wavelength, µm",n,k) name the columns: the header, told
//   in one board line, not an error; a unit the first column's name
//   declares (nm, µm, eV, 1/cm ...) is the unit of the positions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_size_limit.h"
#include "spectra/complex_field.h"

class workbook_service;

// Files of tabulated optical constants (also a Woollam file of many alloy
// tables): at most 10000 grid points per table, a few megabytes of text.
inline constexpr file_size_limit optical_table_file_limit{std::uint64_t{64} << 20, "table of optical constants"};

inline constexpr std::int32_t nk_table_point_limit = 10000;

inline constexpr const char* nk_not_enough_points = "Warning: not enough data points!";
inline constexpr const char* nk_zero_interval = "Problem with xy-import: data interval is zero!";
inline constexpr const char* nk_no_x_separator = "No separator between the x- and the real value has been identified!";
inline constexpr const char* nk_no_value_separator =
    "No separator between real and imaginary value has been identified!";
inline constexpr const char* nk_cauchy_refused =
    "Sorry: This file contains a Cauchy model not supported by VEXOR at this time ...";

// Messages of a reader, in the order they arose, and the lines it only
// tells the board.
struct import_report {
  std::vector<std::string> messages;
  std::vector<std::string> notes;
  void add(std::string text) { messages.push_back(std::move(text)); }
  void note(std::string text) { notes.push_back(std::move(text)); }
  // Writes the notes on the board, then shows every message
  // (show_error_message: a box, or the board when unattended).
  void show() const;
};

// A grid of two value columns (eps1/eps2 or n/k).
struct optical_table {
  float min = 0.0f, max = 0.0f;
  std::vector<float> first, second;
  // The unit of the positions where the table's header declares one.
  std::optional<spec_unit_type> x_unit;
  std::size_t size() const { return first.size(); }
};

// ----- readers on text -----

// The table reader above.
std::optional<optical_table> read_optical_table(std::string_view text, int header_lines, import_report& report);

// eps1 = n^2 - k^2, eps2 = 2 n k, point by point in place.
void convert_nk_to_eps(std::vector<float>& n_to_eps1, std::vector<float>& k_to_eps2);

// Standard format of complex fields:
//   line 1 minimum, line 2 maximum, line 3 number of points and number of
//   value columns (default 2), line 4 comment, then one line per point with
//   the value columns; when minimum equals maximum (or with_own_x) each line
//   starts with its own x and the rows go through the table grid. The real
//   part is read from `real_column` (1-based) and the imaginary part from
//   the column after it. Errors: "Incorrect data file!", "Input operation
//   failed !".
struct standard_complex_text {
  optical_table table;
  std::string comment;
  int columns = 2;
};
std::optional<standard_complex_text> read_standard_complex_text(std::string_view text, int real_column,
                                                                bool with_own_x, import_report& report);
// Number of value columns named in line 3 of a standard file (0 when it
// cannot be read).
int standard_complex_columns(std::string_view text);

// NanoCalc: a file whose line 4 (trimmed, case-sensitive) is "Cauchy" holds
// a model and is refused; otherwise a table of x, n, k after four header
// lines. A file of fewer than four lines is not a Cauchy file.
bool nanocalc_is_cauchy(std::string_view text);

// Customer format 1: line 1 holds the number of points N (the rest of the
// line ignored), then N lines of x, real and imaginary part split like the
// table (the imaginary part ends at the next separator, further columns are
// ignored); every x value v is taken as the wavelength 1000 / v * 2 pi in
// nanometres before the rows are sorted and resampled. N < 3 refuses the
// file ("Warning: not enough data points!").
std::optional<optical_table> read_customer_format_1(std::string_view text, import_report& report);

// Customer format 3: line 1 is the material name, then a table of x, n, k
// after that one header line.
std::string customer_format_3_name(std::string_view text);

// ----- hooks on complex fields (and so on every material) -----
// Each reads the file, shows the messages, and on success replaces the grid
// and values of the field (spectral unit untouched), sets data_changed and
// returns true; on failure the field stays as it was.

template <class Field>
bool import_table(basic_complex_field<Field>& field, const std::string& file, int header_lines);
template <class Field>
bool import_nk_table(basic_complex_field<Field>& field, const std::string& file);
// Real part from a column asked in an input box when the file has more than
// two value columns ("Import from standard format").
template <class Field>
bool import_standard(basic_complex_field<Field>& field, const std::string& file);
template <class Field>
bool import_standard_q(basic_complex_field<Field>& field, const std::string& file);
template <class Field>
bool import_nk_standard(basic_complex_field<Field>& field, const std::string& file);
template <class Field>
bool import_nk_standard_q(basic_complex_field<Field>& field, const std::string& file);
// False without a change (and with the Sorry message) for a Cauchy file.
template <class Field>
bool import_nanocalc(basic_complex_field<Field>& field, const std::string& file);
// Customer format 1; the field's unit becomes nanometre (also when the
// file is refused).
template <class Field>
bool import_customer_format_1(basic_complex_field<Field>& field, const std::string& file);
// The file's first line comes back in first_line.
template <class Field>
bool import_customer_format_3(basic_complex_field<Field>& field, const std::string& file, std::string& first_line);

// Workbook columns: from the selected cell of the active sheet down to the
// first row whose x cell is empty, x in the selected column and the two
// values in the next two; with skip_invalid (the non-visual class) rows
// that are not three numbers (a decimal comma accepted) are left out.
// Fewer than three rows: "Warning: not enough data points!".
std::optional<optical_table> read_workbook_columns(workbook_service& book, bool skip_invalid, import_report& report);
// The same into a field (resampled like a table).
template <class Field>
bool import_workbook_columns(basic_complex_field<Field>& field, workbook_service& book);
// "Import x, n, k": the columns read as n and k and converted into eps, then
// the range dialog in its unit-only mode.
template <class Field>
bool import_xnk_from_workbook(basic_complex_field<Field>& field, workbook_service& book);

// n and k on a grid handed over by the sample-exchange interface.
struct nk_exchange_data {
  float min = 0.0f, max = 0.0f;
  std::int32_t no_points = 0;
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  std::vector<float> n, k;
};
// set_range with the exchange grid, then eps from n and k point by point.
// False (nothing changed) when the arrays hold fewer than no_points values.
template <class Field>
bool absorb_vav_data(basic_complex_field<Field>& field, const nk_exchange_data& data);

// ----- the import command of a material window -----
// Formats of the import dialog, by filter index.
struct nk_import_format {
  int index;
  const char* filter_text;
  const char* pattern;
};
const std::vector<nk_import_format>& material_import_formats();
// "Standard format (*.std);;Data table ... " for the file dialog.
std::string material_import_filter();

// Runs the reader of the filter index (1 standard, 2 and 3 table x, eps1,
// eps2, 4 n,k standard, 5 n,k table, 7 n,k standard with own x, 8 NanoCalc,
// 9 customer format 3; 6, customer format 1, is not available) on the file.
// name_out: the name a format carries (index 9), else empty.
template <class Field>
bool import_by_filter_index(basic_complex_field<Field>& field, const std::string& file, int index,
                            std::string& name_out);

// The import command after the file dialog: reads the file, lets the range
// dialog confirm the unit (unit-only mode), sets the comment "Data imported
// from <file>", asks "Type in the name of this material: " (caption "New
// material", default the file name or the name the format carries) and
// renames the field. False when the reader failed (nothing else happens).
template <class Field>
bool material_import_action(basic_complex_field<Field>& field, const std::string& file, int index);
