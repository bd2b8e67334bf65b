/*
 * Converts spectra and x-y pair lists to and from clipboard text, plain text, workbook cells and
 * automation arrays. Imports do not touch a field: they return a result whose data is empty on
 * failure, together with the messages collected on the way. Spectra read as pairs pass through
 * resample_pairs to reach an equidistant grid, while x-y fields keep their pairs as read. Workbook
 * functions that work at the cursor add 1 to its row and column, since cell access counts from 1.
 * The clipboard is a replaceable service shared by the whole program.
 */
#include "spectra/spectrum_exchange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text_routines.h"
#include "core/workbook_service.h"

namespace {

constexpr const char* crlf = "\r\n";

// Keeps the text inside the program. It serves as the clipboard until another service is
// installed, and again when a null one is passed to set_clipboard_service.
class memory_clipboard : public text_clipboard {
 public:
  std::string text() const override { return text_; }
  void set_text(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

std::unique_ptr<text_clipboard>& clipboard_slot() {
  // The local static is built on first use, so the clipboard exists even when it is asked for
  // during start-up. The owning pointer is returned by reference so that it can be swapped.
  static std::unique_ptr<text_clipboard> clipboard = std::make_unique<memory_clipboard>();
  return clipboard;
}

// Without a grid the result carries only the messages. With one, the unit stays at the default of
// spectrum_import, and callers that know the unit set it afterwards.
spectrum_import_result grid_result(std::optional<spectrum_grid> grid, import_messages messages) {
  spectrum_import_result r;
  r.messages = std::move(messages);
  if (grid) {
    spectrum_import data;
    data.grid = std::move(*grid);
    r.data = std::move(data);
  }
  return r;
}

spectrum_import_result resample_workbook_pairs(xy_pair_list pairs) {
  import_messages messages;
  // At least 3 pairs are needed; an empty list from invalid cell numbers ends here too.
  if (pairs.size() <= 2) {
    messages.box(not_enough_points_message);
    return grid_result(std::nullopt, std::move(messages));
  }
  // Resampling may add messages, so it has to finish before the messages are moved into the
  // result.
  std::optional<spectrum_grid> grid = resample_pairs(std::move(pairs), resampling_options{}, messages);
  return grid_result(std::move(grid), std::move(messages));
}

// Cells are counted at most this far; a sheet has fewer rows and columns.
constexpr int workbook_count_limit = 10000000;

xy_pair_list read_column_pairs(workbook_service& book, const std::string& sheet, int row, int col, int y_col) {
  xy_pair_list pairs;
  // Rows and columns count from 1. A number below 1, for instance from a negative offset, gives an
  // empty list, which the callers treat as too few points.
  if (row < 1 || col < 1 || y_col < 1) return pairs;
  // The x column alone decides the length: with x in rows 5 to 7 and row 8 empty, n is 3 and
  // anything from row 9 on is ignored. Empty y cells do not stop the count.
  int n = 0;
  while (n < workbook_count_limit && !book.cell_is_empty(sheet, row + n, col)) ++n;
  for (int i = 0; i < n; ++i)
    pairs.add(static_cast<float>(book.read_cell_number(sheet, row + i, col)),
              static_cast<float>(book.read_cell_number(sheet, row + i, y_col)));
  return pairs;
}

// The same reading turned by 90 degrees: the x row is followed to the right up to its first empty
// cell, and y comes from the same columns of y_row.
xy_pair_list read_row_pairs(workbook_service& book, const std::string& sheet, int row, int col, int y_row) {
  xy_pair_list pairs;
  if (row < 1 || col < 1 || y_row < 1) return pairs;
  int n = 0;
  while (n < workbook_count_limit && !book.cell_is_empty(sheet, row, col + n)) ++n;
  for (int i = 0; i < n; ++i)
    pairs.add(static_cast<float>(book.read_cell_number(sheet, row, col + i)),
              static_cast<float>(book.read_cell_number(sheet, y_row, col + i)));
  return pairs;
}

std::string number_line(float v) { return single_to_string(v, 12, -1); }

}  // namespace

text_clipboard& clipboard_service() { return *clipboard_slot(); }

// After the swap the parameter holds the former service, which goes back to the caller, who can
// reinstall it later. A null argument is replaced first, so the slot is never empty. A reference
// obtained earlier from clipboard_service still points to the former object and lasts only as long
// as that is kept.
std::unique_ptr<text_clipboard> set_clipboard_service(std::unique_ptr<text_clipboard> clipboard) {
  if (!clipboard) clipboard = std::make_unique<memory_clipboard>();
  std::swap(clipboard, clipboard_slot());
  return clipboard;
}

// ---------------------------------------------------------------------------
// Clipboard text
// ---------------------------------------------------------------------------

std::string clipboard_text(const spectrum_record& spectrum) {
  std::string s;
  auto line = [&](const std::string& l) { s += l + crlf; };
  line("VEXOR data");
  line("x-min");
  line(number_line(spectrum.min));
  line("x-max");
  line(number_line(spectrum.max));
  line("Number of points");
  line(std::to_string(spectrum.no_points()));
  line("Spectral unit");
  line(unitstring_from_unit(spectrum.unit));
  line("Number of data columns");
  line("1");
  line("Data");
  for (float v : spectrum.values) line(number_line(v));
  return s;
}

spectrum_import_result read_clipboard_text(std::string_view text) {
  spectrum_import_result r;
  const std::vector<std::string> lines = split_text_lines(text);
  // Text without the exact title is not ours and is refused without a message, as is a header that
  // is too short.
  if (lines.empty() || lines[0] != "VEXOR data") return r;
  if (lines.size() < 12) return r;
  float new_min = 0, new_max = 0;
  if (!number_from_string(lines[2], new_min)) {
    r.messages.box("Problem reading a number from this string:\n" + lines[2]);
    return r;
  }
  std::int32_t n = 0;
  if (!number_from_string(lines[4], new_max) || !integer_from_string(lines[6], n)) return r;
  const spec_unit_type unit = unit_from_string(lines[8]);
  // The 12 header lines are known to exist, so the subtraction cannot wrap. With 15 lines n may be
  // 1 to 3; surplus lines are ignored, and a count larger than the lines present is refused.
  if (n < 1 || static_cast<std::size_t>(n) > lines.size() - 12) return r;
  spectrum_import data;
  data.grid.min = new_min;
  data.grid.max = new_max;
  data.grid.values.resize(static_cast<std::size_t>(n));
  // The values go into a local object, so one unreadable number drops the whole import and no
  // partly filled spectrum gets out.
  for (std::int32_t i = 0; i < n; ++i)
    if (!number_from_string(lines[12 + static_cast<std::size_t>(i)], data.grid.values[static_cast<std::size_t>(i)]))
      return r;
  data.unit = unit;
  r.data = std::move(data);
  return r;
}

// ---------------------------------------------------------------------------
// Workbook, spectra
// ---------------------------------------------------------------------------

spectrum_import_result import_workbook_columns(workbook_service& book, const std::string& sheet, int row, int col,
                                               int y_col) {
  return resample_workbook_pairs(read_column_pairs(book, sheet, row, col, y_col));
}

spectrum_import_result import_workbook_rows(workbook_service& book, const std::string& sheet, int row, int col,
                                            int y_row) {
  return resample_workbook_pairs(read_row_pairs(book, sheet, row, col, y_row));
}

spectrum_import_result import_workbook(workbook_service& book) {
  const int row = book.row() + 1, col = book.col() + 1;
  const int span = book.selection_rect_right() - book.selection_rect_left();
  // The last selected column supplies y. With the cursor in column 3 and a span of 3, d is 2 and y
  // comes from column 6. A single cell or two columns give d = 0, so y is the column right of x.
  const int d = span - 1 > 0 ? span - 1 : 0;
  return import_workbook_columns(book, book.active_sheet_name(), row, col, col + 1 + d);
}

spectrum_import_result import_workbook_offset(workbook_service& book, int offset_columns) {
  const int row = book.row() + 1, col = book.col() + 1;
  // The offset counts the columns between x and y: 0 takes the next column, 2 skips two.
  return import_workbook_columns(book, book.active_sheet_name(), row, col, col + offset_columns + 1);
}

// Row and column are given by the caller, already counted from 1, so cursor and active sheet play
// no part.
spectrum_import_result import_from_arbitrary_workbook_with_offset(workbook_service& book, const std::string& sheet,
                                                                  int row, int col, int offset_columns) {
  return import_workbook_columns(book, sheet, row, col, col + offset_columns + 1);
}

spectrum_import_result import_workbook_row(workbook_service& book) {
  const int row = book.row() + 1, col = book.col() + 1;
  // The absolute value makes the distance independent of which edge has the larger number. The y
  // row then follows as in import_workbook: a span of 3 from row 3 reads row 6.
  const int span = std::abs(book.selection_rect_bottom() - book.selection_rect_top());
  const int d = span - 1 > 0 ? span - 1 : 0;
  return import_workbook_rows(book, book.active_sheet_name(), row, col, row + 1 + d);
}

spectrum_import_result import_workbook_row_offset(workbook_service& book, int offset_rows) {
  const int row = book.row() + 1, col = book.col() + 1;
  return import_workbook_rows(book, book.active_sheet_name(), row, col, row + offset_rows + 1);
}

void export_to_worksheet(workbook_service& book, const spectrum_record& spectrum, const std::string& caption,
                         const std::string& sheet, int row, int col) {
  book.write_cell_text(sheet, row, col, unitstring_from_unit(spectrum.unit));
  book.write_cell_text(sheet, row, col + 1, caption);
  // The heading takes the given row, so point i lands in row + 1 + i and the block covers one row
  // more than there are points.
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    book.write_cell_number_and_format(sheet, row + 1 + i, col, spectrum.xval(i), 2);
    book.write_cell_number_and_format(sheet, row + 1 + i, col + 1, spectrum.values[static_cast<std::size_t>(i)], 4);
  }
}

void export_workbook_with_header(workbook_service& book, const spectrum_record& spectrum, const std::string& caption) {
  // The block starts in the first cell of the active sheet, wherever the cursor stands, and
  // overwrites what is there.
  export_to_worksheet(book, spectrum, caption, book.active_sheet_name(), 1, 1);
}

void export_workbook_at_cursor(workbook_service& book, const spectrum_record& spectrum) {
  const int row = book.row() + 1, col = book.col() + 1;
  const std::string sheet = book.active_sheet_name();
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    book.write_cell_number(sheet, row + i, col, spectrum.xval(i));
    book.write_cell_number(sheet, row + i, col + 1, spectrum.values[static_cast<std::size_t>(i)]);
  }
  // The grid is updated once after all cells are written, not per cell.
  book.grid_update();
}

// Positions fill the cursor's row and values the row below, one column per point, without
// headings.
void export_workbook_row(workbook_service& book, const spectrum_record& spectrum) {
  const int row = book.row() + 1, col = book.col() + 1;
  const std::string sheet = book.active_sheet_name();
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    book.write_cell_number(sheet, row, col + i, spectrum.xval(i));
    book.write_cell_number(sheet, row + 1, col + i, spectrum.values[static_cast<std::size_t>(i)]);
  }
}

int rows_written_exporting_to_arbitrary_workbook(workbook_service& book, const spectrum_record& spectrum,
                                                 const std::string& sheet, int row, int col) {
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    // Positions go to column 1 whatever col is, so several spectra on the same grid can stand side
    // by side and share them. A col of 1 would write the values over the positions. The returned
    // count tells the caller how many rows were used from row on.
    book.write_cell_number_and_format(sheet, row + i, 1, spectrum.xval(i), 2);
    book.write_cell_number_and_format(sheet, row + i, col, spectrum.values[static_cast<std::size_t>(i)], 4);
  }
  return spectrum.no_points();
}

// ---------------------------------------------------------------------------
// Automation arrays
// ---------------------------------------------------------------------------

variant_export export_data_via_variants(const spectrum_record& spectrum) {
  variant_export e;
  e.positions.elements.reserve(spectrum.values.size());
  e.data.elements.reserve(spectrum.values.size());
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    e.positions.elements.push_back(spectrum.xval(i));
    e.data.elements.push_back(spectrum.values[static_cast<std::size_t>(i)]);
  }
  e.unit_string = unitstring_from_unit(spectrum.unit);
  return e;
}

namespace {

// Equal lengths, within the limit, more than 2 elements.
bool check_array_pair(const automation_array& positions, const automation_array& data, import_messages& messages) {
  // Lengths are compared first; the later tests and pairs_of can then rely on the size of
  // positions alone.
  if (positions.elements.size() != data.elements.size()) {
    messages.box(inconsistent_arrays_message);
    return false;
  }
  if (positions.elements.size() > automation_array_limit) {
    messages.box(oversized_array_message);
    return false;
  }
  if (positions.elements.size() <= 2) {
    messages.box(not_enough_points_message);
    return false;
  }
  return true;
}

// Requires arrays of equal length, as check_array_pair ensures, because data is indexed by the
// length of positions. Each element is rounded to a Single.
xy_pair_list pairs_of(const automation_array& positions, const automation_array& data) {
  xy_pair_list pairs;
  pairs.x.reserve(positions.elements.size());
  pairs.y.reserve(positions.elements.size());
  for (std::size_t i = 0; i < positions.elements.size(); ++i)
    pairs.add(static_cast<float>(positions.elements[i]), static_cast<float>(data.elements[i]));
  return pairs;
}

}  // namespace

spectrum_import_result import_data_via_variants(const automation_array& positions, const automation_array& data,
                                                const std::string& unit_string) {
  import_messages messages;
  if (!check_array_pair(positions, data, messages)) return grid_result(std::nullopt, std::move(messages));
  std::optional<spectrum_grid> grid = resample_pairs(pairs_of(positions, data), resampling_options{}, messages);
  spectrum_import_result r = grid_result(std::move(grid), std::move(messages));
  // The unit can be set only when resampling gave a grid; after a failure there is no data to hold
  // it.
  if (r.data) r.data->unit = unit_from_string(unit_string);
  return r;
}

spectrum_import_result import_spectrum_via_variant(float new_min, float new_max, std::int32_t n,
                                                   const std::string& new_unit, const automation_array& data,
                                                   spec_unit_type current_unit) {
  spectrum_import_result r;
  // A negative count is caught before the cast, which would turn it into a huge unsigned number.
  if (n < 0 || static_cast<std::size_t>(n) != data.elements.size()) {
    r.messages.box(inconsistent_count_message);
    return r;
  }
  if (data.elements.size() > automation_array_limit) {
    r.messages.box(oversized_array_message);
    return r;
  }
  // The values already lie on a grid and are not resampled, so a single one is enough here,
  // whereas imports from pairs need 3.
  if (n < 1) {
    r.messages.box(not_enough_points_message);
    return r;
  }
  if (!std::isfinite(new_min) || !std::isfinite(new_max)) {
    r.messages.box(invalid_range_message);
    return r;
  }
  // An empty unit text means that the current unit is kept; it takes the same way through text as
  // a given one.
  const std::string unit_text = new_unit.empty() ? unitstring_from_unit(current_unit) : new_unit;
  spectrum_import d;
  d.grid.min = new_min;
  d.grid.max = new_max;
  d.grid.values.reserve(data.elements.size());
  for (double v : data.elements) d.grid.values.push_back(static_cast<float>(v));
  d.unit = unit_from_string(unit_text);
  r.data = std::move(d);
  return r;
}

// ---------------------------------------------------------------------------
// x-y fields
// ---------------------------------------------------------------------------

namespace {

xy_field_import_result xy_failed(import_messages messages) {
  xy_field_import_result r;
  r.messages = std::move(messages);
  return r;
}

// The data part is filled even for an empty list, so callers check the number of pairs beforehand
// and may then use data without a test.
xy_field_import_result xy_pairs_result(xy_pair_list pairs, import_messages messages) {
  xy_field_import_result r;
  r.messages = std::move(messages);
  xy_field_import d;
  d.pairs = std::move(pairs);
  r.data = std::move(d);
  return r;
}

}  // namespace

xy_field_import_result read_xy_field_standard_text(std::string_view text, int column) {
  import_messages messages;
  number_text_reader r(text);
  const std::optional<standard_text_head> head = read_standard_text_head(r, text, column, messages);
  // A missing head has left its reasons in messages, which are passed on.
  if (!head) return xy_failed(std::move(messages));
  const float new_min = head->min, new_max = head->max;
  const std::int32_t n = head->points;
  const bool pairs = head->pairs;
  const int k = head->column;
  xy_pair_list list;
  for (std::int32_t i = 0; i < n && !r.failed(); ++i) {
    float x = 0, y = 0, skipped = 0;
    if (pairs)
      r.read_single(x);
    else
      x = static_cast<float>((static_cast<double>(new_max) - new_min) * i / (n - 1) + new_min);
    // For column 3 two numbers are read and dropped before y; skip_line then passes over the rest
    // of the row, so further columns do no harm.
    for (int j = 1; j < k; ++j) r.read_single(skipped);
    r.read_single(y);
    r.skip_line();
    list.add(x, y);
  }
  // One failed read discards the whole list, including the rows read before it.
  if (r.failed()) {
    messages.box(input_failed_message);
    return xy_failed(std::move(messages));
  }
  xy_field_import_result result = xy_pairs_result(std::move(list), std::move(messages));
  result.data->comment = head->comment;
  // Among the x-y imports here, only this one sets the comment and this mark.
  result.data->marks_data_changed = true;
  return result;
}

xy_field_import_result read_xy_field_text(std::string_view text, const std::string& file_name) {
  import_messages messages;
  xy_pair_list list;
  for (const auto& line : split_text_lines(text)) {
    float x = 0, y = 0;
    // Lines that do not parse as a pair are passed over silently, so headings do not stop the
    // import. It fails only when fewer than 3 pairs remain.
    if (xy_field_text_line(line, x, y)) list.add(x, y);
  }
  if (list.size() <= 2) {
    messages.box(std::string(not_enough_points_message) + "\n\r" + file_name);
    return xy_failed(std::move(messages));
  }
  return xy_pairs_result(std::move(list), std::move(messages));
}

xy_field_import_result read_xy_field_memo(const std::vector<std::string>& lines) {
  import_messages messages;
  xy_pair_list list;
  for (const auto& line : lines) {
    float x = 0, y = 0;
    bool no_separator = false;
    // A line without a separator is reported with its text, once per such line, and reading goes
    // on. Other unreadable lines are skipped without a message, and the import can still succeed
    // with messages attached.
    if (memo_xy_line(line, x, y, &no_separator))
      list.add(x, y);
    else if (no_separator)
      messages.box(std::string(no_separator_message) + "\n\rThe line that caused the error is this: " + line);
  }
  if (list.size() <= 2) {
    messages.box(not_enough_points_message);
    return xy_failed(std::move(messages));
  }
  return xy_pairs_result(std::move(list), std::move(messages));
}

xy_field_import_result read_xy_field_multi_text(std::string_view text, int column) {
  import_messages messages;
  xy_pair_list list;
  for (const auto& line : split_text_lines(text)) {
    float x = 0, y = 0;
    bool no_separator = false;
    // The column picks which y value of the line is taken. As in the memo reading, a missing
    // separator is reported and the next line is tried.
    if (multi_xy_line(line, column, false, x, y, &no_separator))
      list.add(x, y);
    else if (no_separator)
      messages.box(no_separator_message);
  }
  if (list.size() <= 2) {
    messages.box(not_enough_points_message);
    return xy_failed(std::move(messages));
  }
  return xy_pairs_result(std::move(list), std::move(messages));
}

std::string xy_field_standard_text(const xy_pairs_record& field, int y_size, int y_decimals) {
  // The shorter of the two lists sets the count, so surplus elements of the longer one are not
  // written.
  const std::size_t n = std::min(field.x.size(), field.y.size());
  // Four head lines precede the pairs: two fixed zeros, the count followed by 1, and the comment.
  // The comment is written as it is, so a line break in it would push the data down.
  std::string s = std::string("0") + crlf + "0" + crlf + std::to_string(n) + " 1" + crlf + field.comment + crlf;
  for (std::size_t i = 0; i < n; ++i)
    s += single_to_string(field.x[i], y_size, y_decimals) + " " + single_to_string(field.y[i], y_size, y_decimals) +
         crlf;
  return s;
}

std::string xy_field_xy_text(const xy_pairs_record& field, const text_export_format& f) {
  const std::size_t n = std::min(field.x.size(), field.y.size());
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += single_to_string(field.x[i], f.x_size, f.x_decimals) + single_to_string(field.y[i], f.y_size, f.y_decimals) +
         crlf;
  return s;
}

namespace {

xy_field_import_result xy_workbook_columns(workbook_service& book, int y_offset) {
  const int row = book.row() + 1, col = book.col() + 1;
  import_messages messages;
  // Here the offset is the distance itself: 1 is the column right of x, where the spectrum imports
  // use 0 for that column.
  xy_pair_list pairs = read_column_pairs(book, book.active_sheet_name(), row, col, col + y_offset);
  if (pairs.size() < 3) {
    messages.box(not_enough_points_message);
    return xy_failed(std::move(messages));
  }
  return xy_pairs_result(std::move(pairs), std::move(messages));
}

}  // namespace

xy_field_import_result xy_field_import_workbook(workbook_service& book) { return xy_workbook_columns(book, 1); }

xy_field_import_result xy_field_import_workbook_offset(workbook_service& book, int offset_columns) {
  return xy_workbook_columns(book, offset_columns);
}

xy_field_import_result xy_field_import_workbook_row(workbook_service& book) {
  const int row = book.row() + 1, col = book.col() + 1;
  xy_pair_list pairs = read_row_pairs(book, book.active_sheet_name(), row, col, row + 1);
  // Too few pairs give neither data nor a message, so a caller has to test data to notice it.
  if (pairs.size() < 3) return xy_failed({});
  return xy_pairs_result(std::move(pairs), {});
}

void xy_field_export_workbook(workbook_service& book, const xy_pairs_record& field) {
  const int row = book.row() + 1, col = book.col() + 1;
  const std::string sheet = book.active_sheet_name();
  // As in the text export, only complete pairs are written, from the cursor downwards with y right
  // of x.
  const std::size_t n = std::min(field.x.size(), field.y.size());
  for (std::size_t i = 0; i < n; ++i) {
    book.write_cell_number(sheet, row + static_cast<int>(i), col, field.x[i]);
    book.write_cell_number(sheet, row + static_cast<int>(i), col + 1, field.y[i]);
  }
}

// Writes the pairs sideways, x in the cursor's row and y below, which is the layout
// xy_field_import_workbook_row reads.
void xy_field_export_workbook_row(workbook_service& book, const xy_pairs_record& field) {
  const int row = book.row() + 1, col = book.col() + 1;
  const std::string sheet = book.active_sheet_name();
  const std::size_t n = std::min(field.x.size(), field.y.size());
  for (std::size_t i = 0; i < n; ++i) {
    book.write_cell_number(sheet, row, col + static_cast<int>(i), field.x[i]);
    book.write_cell_number(sheet, row + 1, col + static_cast<int>(i), field.y[i]);
  }
}

xy_field_import_result xy_field_import_data_via_variants(const automation_array& positions,
                                                         const automation_array& data,
                                                         const std::string& unit_string) {
  import_messages messages;
  if (!check_array_pair(positions, data, messages)) return xy_failed(std::move(messages));
  // The pairs keep their order and spacing, since no resampling takes place. Data is filled at
  // this point, so the unit can be set without a test.
  xy_field_import_result r = xy_pairs_result(pairs_of(positions, data), std::move(messages));
  r.data->unit = unit_from_string(unit_string);
  return r;
}
