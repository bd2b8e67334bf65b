#pragma once
// Exchange of spectra besides files: the clipboard text ("VEXOR data"), the
// program's workbook (columns and rows from the cell cursor), and the arrays
// of automation clients. The same for non-equidistant x-y fields.
//
// As the file formats, everything works on neutral records and gives
// results with messages; the field hooks (spectrum_formats.h:
// apply_spectrum_import) put them into a field. Nothing changes a field
// when an exchange is refused.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_formats.h"

class workbook_service;

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

// The clipboard of the program. The windowed programs install the system
// clipboard; without one (tests, hidden engines) a text held in memory.
class text_clipboard {
 public:
  virtual ~text_clipboard() = default;
  virtual std::string text() const = 0;
  virtual void set_text(const std::string& text) = 0;
};
text_clipboard& clipboard_service();
std::unique_ptr<text_clipboard> set_clipboard_service(std::unique_ptr<text_clipboard> clipboard);

// The clipboard text of a spectrum, lines ended by CR LF:
//   "VEXOR data", "x-min", min, "x-max", max, "Number of points", n,
//   "Spectral unit", unit text, "Number of data columns", "1", "Data",
//   then n values; numbers as single_to_string(v, 12, -1) (four digits).
std::string clipboard_text(const spectrum_record& spectrum);

// Reads clipboard text. Text whose first line is not "VEXOR data" gives no
// data and no message; a minimum that is no number gives "Problem reading a
// number from this string:" and the line; any other unreadable number, or
// fewer value lines than announced, gives no data silently. The result
// carries the grid and the unit.
spectrum_import_result read_clipboard_text(std::string_view text);

// ---------------------------------------------------------------------------
// Workbook (cells 1-based; the cursor cell of the workbook is (row()+1, col()+1))
// ---------------------------------------------------------------------------

// x downward from the start cell until the first empty cell of its column,
// y from y_col; at least 3 rows ("Warning: not enough data points!"); then
// sorted and resampled with at most 10000 points.
spectrum_import_result import_workbook_columns(workbook_service& book, const std::string& sheet, int row, int col,
                                               int y_col);
// The same turned: x rightward along the start row, y in y_row.
spectrum_import_result import_workbook_rows(workbook_service& book, const std::string& sheet, int row, int col,
                                            int y_row);

// import_workbook: x at the cursor, y from the last column of the first
// selected area (at least the column right of x).
spectrum_import_result import_workbook(workbook_service& book);
// import_workbook_offset: y offset_columns + 1 columns right of x.
spectrum_import_result import_workbook_offset(workbook_service& book, int offset_columns);
spectrum_import_result import_from_arbitrary_workbook_with_offset(workbook_service& book, const std::string& sheet,
                                                                  int row, int col, int offset_columns);
// import_workbook_row: y from the last row of the first selected area (at
// least the row below x); the offset form offset_rows + 1 rows below.
spectrum_import_result import_workbook_row(workbook_service& book);
spectrum_import_result import_workbook_row_offset(workbook_service& book, int offset_rows);

// export_to_worksheet: (row, col) the unit text, (row, col + 1) the caption,
// below them x with 2 and values with 4 decimals.
void export_to_worksheet(workbook_service& book, const spectrum_record& spectrum, const std::string& caption,
                         const std::string& sheet, int row, int col);
// export_workbook of the form-based spectrum: export_to_worksheet on the
// active sheet at (1, 1).
void export_workbook_with_header(workbook_service& book, const spectrum_record& spectrum, const std::string& caption);
// export_workbook of the non-visual spectrum: x and values as two columns
// from the cursor down, no header; then the grid is redrawn.
void export_workbook_at_cursor(workbook_service& book, const spectrum_record& spectrum);
// export_workbook_row: x from the cursor rightward, values in the row below.
void export_workbook_row(workbook_service& book, const spectrum_record& spectrum);
// x in column 1 (2 decimals), values in column col (4 decimals), from row
// on; returns the number of rows written.
int rows_written_exporting_to_arbitrary_workbook(workbook_service& book, const spectrum_record& spectrum,
                                                 const std::string& sheet, int row, int col);

// ---------------------------------------------------------------------------
// Automation arrays
// ---------------------------------------------------------------------------

// A one-dimensional automation array, its elements converted to numbers,
// in order from its lower bound.
struct automation_array {
  std::vector<double> elements;
};
// Arrays longer than this are refused.
inline constexpr std::size_t automation_array_limit = 10000000;
inline constexpr const char* inconsistent_count_message =
    "Inconsistent data found: Number of array data points and specified number of points do not match. No data are "
    "imported ...";
inline constexpr const char* inconsistent_arrays_message =
    "Inconsistent data found: The arrays of positions and data differ in length. No data are imported ...";
inline constexpr const char* oversized_array_message =
    "Inconsistent data found: The array holds too many data points. No data are imported ...";
inline constexpr const char* invalid_range_message =
    "Inconsistent data found: The spectral range is not a finite number. No data are imported ...";

struct variant_export {
  automation_array positions, data;
  std::string unit_string;
};
// export_data_via_variants: positions xval(i), values, unit text.
variant_export export_data_via_variants(const spectrum_record& spectrum);

// import_data_via_variants: pairs from two arrays of equal length (more
// than 2), sorted and resampled with at most 10000 points; the unit from
// unit_string.
spectrum_import_result import_data_via_variants(const automation_array& positions, const automation_array& data,
                                                const std::string& unit_string);

// import_spectrum_via_variant: the client's grid taken over: n values from
// new_min to new_max; an empty unit text keeps current_unit. Refused when n
// and the array length differ, n < 1, the range is not finite or the array
// is oversized.
spectrum_import_result import_spectrum_via_variant(float new_min, float new_max, std::int32_t n,
                                                   const std::string& new_unit, const automation_array& data,
                                                   spec_unit_type current_unit);

// ---------------------------------------------------------------------------
// Field hooks (Field: Tgeneric_y_field or nv_generic_y_field)
// ---------------------------------------------------------------------------

// Applies a result to a field when it holds data and shows its messages;
// true when the field changed.
template <class Field>
bool apply_import_result(Field& field, const spectrum_import_result& result) {
  if (result.data) apply_spectrum_import(field, *result.data);
  result.messages.show();
  return result.ok();
}

// The unit and the grid through set_range, then the values (clipboard and
// automation imports, which state the unit themselves).
template <class Field>
bool apply_ranged_import_result(Field& field, const spectrum_import_result& result) {
  if (result.data) {
    const spectrum_grid& g = result.data->grid;
    field.set_range(g.min, g.max, static_cast<std::int32_t>(g.values.size()),
                    result.data->unit.value_or(field.spectral_unit));
    field.set_values(g.values);
  }
  result.messages.show();
  return result.ok();
}

template <class Field>
void data_to_clipboard(const Field& field) {
  clipboard_service().set_text(clipboard_text(spectrum_record_of(field)));
}

template <class Field>
bool data_from_clipboard(Field& field) {
  return apply_ranged_import_result(field, read_clipboard_text(clipboard_service().text()));
}

// ---------------------------------------------------------------------------
// Non-equidistant x-y fields
// ---------------------------------------------------------------------------

struct xy_pairs_record {
  std::vector<float> x, y;
  spec_unit_type unit = spec_unit_type::none;
  std::string comment;
};

struct xy_field_import {
  xy_pair_list pairs;
  std::optional<spec_unit_type> unit;
  std::optional<std::string> comment;
  bool marks_data_changed = false;
};

struct xy_field_import_result {
  std::optional<xy_field_import> data;
  import_messages messages;
  bool ok() const { return data.has_value(); }
};

// Standard format: equidistant form (min != max: x computed on the grid) or
// pairs (min = max: x then the values); column 0 asks when C > 1. Pairs stay
// in file order.
xy_field_import_result read_xy_field_standard_text(std::string_view text, int column);
// Free x-y text (comma, tab, blank or no-break space), pairs in file order.
xy_field_import_result read_xy_field_text(std::string_view text, const std::string& file_name);
// Memo lines with the memo rule.
xy_field_import_result read_xy_field_memo(const std::vector<std::string>& lines);
// Multi-column text without the semicolon rule; column k after x.
xy_field_import_result read_xy_field_multi_text(std::string_view text, int column);

// "0", "0", "N 1", comment, then "x y" per point (both y_size, y_decimals).
std::string xy_field_standard_text(const xy_pairs_record& field, int y_size, int y_decimals);
// x (x_size, x_decimals) directly followed by y (y_size, y_decimals).
std::string xy_field_xy_text(const xy_pairs_record& field, const text_export_format& format);

// Workbook: x downward from (row, col), y in y_col, at least 3 rows
// ("Warning: not enough data points!"); no resampling.
xy_field_import_result xy_field_import_workbook(workbook_service& book);
xy_field_import_result xy_field_import_workbook_offset(workbook_service& book, int offset_columns);
// Rows: x rightward, y in the row below; fewer than 3 cells change nothing
// without a message.
xy_field_import_result xy_field_import_workbook_row(workbook_service& book);
void xy_field_export_workbook(workbook_service& book, const xy_pairs_record& field);
void xy_field_export_workbook_row(workbook_service& book, const xy_pairs_record& field);

// Arrays of equal length, more than 2 elements; the unit from unit_string.
xy_field_import_result xy_field_import_data_via_variants(const automation_array& positions,
                                                         const automation_array& data,
                                                         const std::string& unit_string);

// Field hooks of the x-y fields (Tgeneric_xy_field, nv_generic_xy_field).
template <class Field>
xy_pairs_record xy_field_record_of(const Field& field) {
  xy_pairs_record r;
  r.x = field.x_data;
  r.y = field.y_data;
  r.unit = field.spectral_unit;
  r.comment = field.comment;
  return r;
}

template <class Field>
bool apply_xy_field_import(Field& field, const xy_field_import_result& result) {
  bool changed = false;
  if (result.data && field.set_data(result.data->pairs.x, result.data->pairs.y)) {
    if (result.data->unit) field.spectral_unit = *result.data->unit;
    if (result.data->comment) field.comment = *result.data->comment;
    if (result.data->marks_data_changed) field.data_changed = true;
    changed = true;
  }
  result.messages.show();
  return changed;
}
