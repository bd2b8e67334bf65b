#pragma once
// File, memo and workbook operations of the x-y fields (pairs in the
// field's unit, x not necessarily equidistant):
//
//   standard format   line 1 min, line 2 max, line 3 "N C", line 4 comment,
//                     then the points; min != max: C values per line on the
//                     grid x_i = min + (max - min) i/(N - 1); min = max: x
//                     followed by C values. Column asked when C > 1
//                     (input box "Standard file import") or given.
//   x-y text          the non-visual field's line rule (comma, tab, blank or
//                     no-break space; more than 2 data lines); the
//                     form-based field's rule (tabs as blanks, the first
//                     comma or else the first blank; at least 2 lines, a
//                     line without separator keeps its pair at 0).
//   exports           the non-visual field: standard "0", "0", "N 1",
//                     comment, x and y in y_size/y_decimals; x-y: x in
//                     x_size/x_decimals directly followed by y. The
//                     form-based field writes "0.0" and "0.0" and both
//                     numbers in their own widths. Each asks its format
//                     dialog first unless told not to; every file is
//                     replaced atomically.
// A file that cannot be read or does not parse leaves the field as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Tgeneric_xy_field;
class nv_generic_xy_field;
class workbook_service;

// ----- the non-visual field -----
// column 0: asked when the file has more than one data column.
bool xy_import_standard(nv_generic_xy_field& field, const std::string& file, int column = 0);
bool xy_import_xy(nv_generic_xy_field& field, const std::string& file);
bool xy_import_from_memo(nv_generic_xy_field& field, const std::vector<std::string>& lines);
bool xy_import_multi_xy(nv_generic_xy_field& field, const std::string& file, int column);
// ask: the format dialog first ("Standard data format parameters" or
// "x-y format (spreadsheet)"); its values are stored back into the field.
bool xy_export_standard(nv_generic_xy_field& field, const std::string& file, bool ask = true);
bool xy_export_xy(nv_generic_xy_field& field, const std::string& file, bool ask = true);
bool xy_import_workbook(nv_generic_xy_field& field, workbook_service& book, int offset_columns = 1);
bool xy_import_workbook_row(nv_generic_xy_field& field, workbook_service& book);
void xy_export_workbook(nv_generic_xy_field& field, workbook_service& book);
void xy_export_workbook_row(nv_generic_xy_field& field, workbook_service& book);

// ----- the form-based field -----
// Its x-y text rule on a whole text: one pair per line (a line without a
// separator gives (0, 0)); nothing for fewer than 2 lines.
struct xy_text_pairs {
  std::vector<float> x, y;
};
std::optional<xy_text_pairs> read_form_xy_field_text(std::string_view text);

bool xy_import_standard(Tgeneric_xy_field& field, const std::string& file, int column = 0);
bool xy_import_xy(Tgeneric_xy_field& field, const std::string& file);
// Exports through the four-entry dialog, captioned "Standard file output"
// or "Output using spreadsheet format".
bool xy_export_standard(Tgeneric_xy_field& field, const std::string& file, bool ask = true);
bool xy_export_xy(Tgeneric_xy_field& field, const std::string& file, bool ask = true);
// Workbook columns from the selected cell; fewer than 3 rows give the two
// pairs (0, 0) and (1, 0); descending x reversed, then sorted.
bool xy_import_workbook(Tgeneric_xy_field& field, workbook_service& book);
void xy_export_workbook(Tgeneric_xy_field& field, workbook_service& book);

// The file dialogs' filters of the x-y field windows (import: standard,
// x-y; export: standard, x-y).
inline constexpr const char* xy_import_filter = "Standard format (*.std);;x,y columns (*.xy)";
inline constexpr const char* xy_export_filter = "Standard format (*.std);;x,y columns (*.xy)";
