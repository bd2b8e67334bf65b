/*
 * Moves x-y pairs between the two kinds of field and text files, memo lines or workbooks. Most
 * imports parse into a result that apply puts into the field, while the form-based x-y text and
 * workbook imports build their own vectors and use set_data. A field is marked as changed only
 * after the new pairs have been handed to it. Exports optionally ask for the column widths first,
 * keep the answers in the field, and then build the text from a record of it. The form-based
 * dialog differs from the non-visual ones in how it treats partly valid answers.
 */
#include "spectra/xy_field_files.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/column_text_import.h"
#include "spectra/xy_field.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

namespace {

// Used for the head lines of the form-based standard export.
constexpr const char* crlf = "\r\n";

// The file's text, or nothing (with the reason on the board).
std::optional<std::string> file_text(const std::string& file) {
  import_messages m;
  std::optional<std::string> text = read_measurement_text(file, m);
  if (!text) m.show();
  return text;
}

// The flag is raised only on success, so a failed import does not mark the field as changed.
template <class Field>
bool apply(Field& field, const xy_field_import_result& result) {
  const bool ok = apply_xy_field_import(field, result);
  if (ok) field.data_changed = true;
  return ok;
}

// The messages are shown after success as well as failure; the result tells the two apart.
bool write(const std::string& file, const std::string& text) {
  const export_result r = write_text_file(file, text);
  r.messages.show();
  return r.ok;
}

template <class Field>
text_export_format format_of(const Field& f) {
  text_export_format format;
  format.x_size = f.x_size;
  format.x_decimals = f.x_decimals;
  format.y_size = f.y_size;
  format.y_decimals = f.y_decimals;
  return format;
}

template <class Field>
void take_format(Field& f, const text_export_format& format) {
  using size_type = typename Field::size_type;
  // Narrows to the field's own type. That is int16 in the non-visual field, so widths have to stay
  // within 32767 there.
  f.x_size = static_cast<size_type>(format.x_size);
  f.x_decimals = static_cast<size_type>(format.x_decimals);
  f.y_size = static_cast<size_type>(format.y_size);
  f.y_decimals = static_cast<size_type>(format.y_decimals);
}

// The four-entry dialog of the form-based field under its own caption.
bool ask_four_entries(Tgeneric_xy_field& f, const char* caption) {
  export_dialog_request request;
  request.caption = caption;
  request.labels = {"size of y-column", "decimals of y-values :", "size of x-column :", "decimals of x-values :"};
  // Here y comes before x, unlike in text_export_format. Labels, values and the pointer table
  // below must share this order, as answers are matched by position only.
  request.values = {std::to_string(f.y_size), std::to_string(f.y_decimals), std::to_string(f.x_size),
                    std::to_string(f.x_decimals)};
  const auto texts = run_export_dialog_texts(request);
  // No answer, or a number of texts other than four, counts as a refusal and changes nothing.
  bool ok = texts.has_value() && texts->size() == 4;
  if (ok) {
    std::int32_t* fields[4] = {&f.y_size, &f.y_decimals, &f.x_size, &f.x_decimals};
    for (std::size_t i = 0; i < 4; ++i) {
      std::int32_t v = 0;
      // The loop runs on after a bad entry: "12", "abc", "10", "4" sets y_size, x_size and
      // x_decimals, keeps y_decimals, and still returns false, so the export is not written.
      if (integer_from_string(trim((*texts)[i]), v)) *fields[i] = v;  // each entry that parses is kept
      else ok = false;
    }
  }
  if (!ok) show_error_message(no_output_message);
  return ok;
}

// The form-based field's x-y line: tabs as blanks, leading blanks removed,
// the first comma or else the first blank separates x from y.
bool form_xy_line(std::string line, float& x, float& y) {
  std::replace(line.begin(), line.end(), '\t', ' ');
  // Leading blanks must go first; otherwise the first of them would be taken as the separator and
  // x would be empty.
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  line.erase(0, start);
  // A comma wins even over an earlier blank, and a decimal comma is taken as a separator too: "1,5
  // 2" gives x = 1 and y = 5.
  std::size_t sep = line.find(',');
  if (sep == std::string::npos) sep = line.find(' ');
  if (sep == std::string::npos) return false;
  std::string rest = line.substr(sep + 1);
  // Blanks after the separator are skipped before the end is searched, or the search would stop at
  // once with an empty y. "400,  1.5 7" gives 1.5, and the third column is dropped.
  const std::size_t r0 = rest.find_first_not_of(' ');
  rest = r0 == std::string::npos ? std::string() : rest.substr(r0);
  const std::size_t end = rest.find_first_of(" ,");
  if (end != std::string::npos) rest.erase(end);
  // Numbers that do not parse count as 0.
  if (!number_from_string(trim(line.substr(0, sep)), x)) x = 0.0f;
  if (!number_from_string(rest, y)) y = 0.0f;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The non-visual field

bool xy_import_standard(nv_generic_xy_field& field, const std::string& file, int column) {
  const auto text = file_text(file);
  // The test of text comes first, so a file that could not be read is never dereferenced and the
  // field is not touched.
  return text && apply(field, read_xy_field_standard_text(*text, column));
}

bool xy_import_xy(nv_generic_xy_field& field, const std::string& file) {
  const auto text = file_text(file);
  return text && apply(field, read_xy_field_text(*text, file));
}

bool xy_import_from_memo(nv_generic_xy_field& field, const std::vector<std::string>& lines) {
  return apply(field, read_xy_field_memo(lines));
}

bool xy_import_multi_xy(nv_generic_xy_field& field, const std::string& file, int column) {
  const auto text = file_text(file);
  return text && apply(field, read_xy_field_multi_text(*text, column));
}

bool xy_export_standard(nv_generic_xy_field& field, const std::string& file, bool ask) {
  text_export_format format = format_of(field);
  if (ask) {
    import_messages m;
    // The dialog works on a copy of the widths. A refusal returns before take_format, so the field
    // keeps its old ones.
    const bool ok = ask_standard_export_format(format, m);
    m.show();
    if (!ok) return false;
    take_format(field, format);
  }
  // Takes the widths from the field, which by now holds the dialog's answers.
  return write(file, xy_field_standard_text(xy_field_record_of(field), field.y_size, field.y_decimals));
}

bool xy_export_xy(nv_generic_xy_field& field, const std::string& file, bool ask) {
  text_export_format format = format_of(field);
  if (ask) {
    import_messages m;
    const bool ok = ask_xy_export_format(format, m);
    m.show();
    if (!ok) return false;
    take_format(field, format);
  }
  return write(file, xy_field_xy_text(xy_field_record_of(field), format));
}

bool xy_import_workbook(nv_generic_xy_field& field, workbook_service& book, int offset_columns) {
  // An offset of 1 goes through the plain workbook import, any other value through the one with an
  // offset.
  return apply(field, offset_columns == 1 ? xy_field_import_workbook(book)
                                          : xy_field_import_workbook_offset(book, offset_columns));
}

bool xy_import_workbook_row(nv_generic_xy_field& field, workbook_service& book) {
  return apply(field, xy_field_import_workbook_row(book));
}

void xy_export_workbook(nv_generic_xy_field& field, workbook_service& book) {
  xy_field_export_workbook(book, xy_field_record_of(field));
}

void xy_export_workbook_row(nv_generic_xy_field& field, workbook_service& book) {
  xy_field_export_workbook_row(book, xy_field_record_of(field));
}

// ---------------------------------------------------------------------------
// The form-based field

bool xy_import_standard(Tgeneric_xy_field& field, const std::string& file, int column) {
  const auto text = file_text(file);
  return text && apply(field, read_xy_field_standard_text(*text, column));
}

std::optional<xy_text_pairs> read_form_xy_field_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  if (lines.size() < 2) return std::nullopt;
  xy_text_pairs p;
  // Filling with zeros first keeps pair i on line i: the lines "1 2", "x", "3 4" give (1, 2), (0,
  // 0), (3, 4).
  p.x.assign(lines.size(), 0.0f);
  p.y.assign(lines.size(), 0.0f);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float a = 0, b = 0;
    if (form_xy_line(lines[i], a, b)) {
      p.x[i] = a;
      p.y[i] = b;
    }
  }
  return p;
}

bool xy_import_xy(Tgeneric_xy_field& field, const std::string& file) {
  const auto text = file_text(file);
  if (!text) return false;
  std::optional<xy_text_pairs> pairs = read_form_xy_field_text(*text);
  if (!pairs) {
    user_interaction_service().show_message("error", "Not enough data points", message_kind::error);
    return false;
  }
  if (!field.set_data(std::move(pairs->x), std::move(pairs->y))) return false;
  field.data_changed = true;
  return true;
}

bool xy_export_standard(Tgeneric_xy_field& field, const std::string& file, bool ask) {
  if (ask && !ask_four_entries(field, "Standard file output")) return false;
  // Equal first and second lines announce that every point line carries its own x. A field of 200
  // points starts with 0.0, 0.0, "200 1" and the comment.
  std::string s = std::string("0.0") + crlf + "0.0" + crlf + std::to_string(field.no_points) + " 1" + crlf +
                  field.comment + crlf;
  // format_of is called after the dialog, so new widths already apply to this output.
  s += xy_field_xy_text(xy_field_record_of(field), format_of(field));
  return write(file, s);
}

bool xy_export_xy(Tgeneric_xy_field& field, const std::string& file, bool ask) {
  if (ask && !ask_four_entries(field, "Output using spreadsheet format")) return false;
  return write(file, xy_field_xy_text(xy_field_record_of(field), format_of(field)));
}

bool xy_import_workbook(Tgeneric_xy_field& field, workbook_service& book) {
  // The cell calls below use numbers one higher than row() and col() report.
  const int row = book.row() + 1, col = book.col() + 1;
  const std::string sheet = book.active_sheet_name();
  std::vector<float> x, y;
  // Counts down the x column to its first empty cell, at most ten million rows; the y column has
  // no part in the count.
  int n = 0;
  while (n < 10000000 && !book.cell_is_empty(sheet, row + n, col)) ++n;
  // Too short a column still replaces the field's pairs and marks it as changed, though the
  // function then returns false. Unlike with the file imports, false does not mean that the old
  // data remain.
  if (n < 3) {
    x = {0.0f, 1.0f};
    y = {0.0f, 0.0f};
  } else {
    for (int i = 0; i < n; ++i) {
      x.push_back(static_cast<float>(book.read_cell_number(sheet, row + i, col)));
      y.push_back(static_cast<float>(book.read_cell_number(sheet, row + i, col + 1)));
    }
    // Only the two ends are compared; sort settles the rest. The reversal still matters for equal
    // x, since sort keeps their order: x = 3, 2, 2, 1 with y = 5, 6, 7, 8 ends as y = 8, 7, 6, 5,
    // but would give 8, 6, 7, 5 without it.
    if (x.front() > x.back()) {
      std::reverse(x.begin(), x.end());
      std::reverse(y.begin(), y.end());
    }
  }
  field.set_data(std::move(x), std::move(y));
  // Works on the field's own vectors, so it has to follow set_data.
  field.sort();
  field.data_changed = true;
  return n >= 3;
}

void xy_export_workbook(Tgeneric_xy_field& field, workbook_service& book) {
  xy_field_export_workbook(book, xy_field_record_of(field));
}
