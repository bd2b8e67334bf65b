/*
 * Turns the bytes of measurement files into neutral spectrum records and writes such records as
 * files; an index from the format tables picks the reader or writer. An import by path turns away
 * unsuitable paths, loads the bytes and passes them to a dispatcher that decodes text from code
 * page 1252 to UTF-8 and calls one reader. An export may first ask for its number format and then
 * writes the record in the chosen layout. Failures come back as messages in the result, and a
 * retry flag marks those where a later attempt may succeed. The installed dialog handler is shared
 * by all exports that ask.
 */
#include "spectra/spectrum_formats.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/field_base.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/jcamp_jasco_files.h"
#include "spectra/opus_zeiss_files.h"
#include "spectra/perkin_elmer_files.h"
#include "spectra/spc_files.h"

// The position of point i on the equidistant grid, computed in double and narrowed to float at the
// end. With min 400, max 700 and 4 points the step is 100, so i = 1 gives 500 and i = 3 gives 700.
// The index is not checked against the number of points.
float spectrum_record::xval(std::int32_t i) const {
  const std::int32_t n = no_points();
  // With a single point the divisor n - 1 would be 0, so min stands for the position.
  if (n < 2) return min;
  return static_cast<float>((static_cast<double>(max) - min) / static_cast<double>(n - 1) * i + min);
}

// ---------------------------------------------------------------------------
// Filter tables
// ---------------------------------------------------------------------------

namespace {

// The numbers are the identity of a format: the switch in import_spectrum_bytes, the special cases
// in import_spectrum_file and the result of self_declared_format all use them. Changing one here
// means changing it there. The family alters only some filter texts, not the numbers or patterns.
std::vector<spectrum_format_entry> make_import_table(spectrum_family family) {
  const bool form = family == spectrum_family::form_based;
  return {
      {1, "VEXOR standard format", "*.std", true},
      {2, "xy-format (spreadsheet)", "*.*", true},
      {3, "JCAMP format", "*.dx;*.jdx;*.jcm", true},
      {4, "SpectraCalc format", "*.spc", true},
      {5, "Perkin-Elmer format", "*.sp", true},
      {6, "Zeiss format", "*.*", true},
      {7, "Opus format (Bruker)", "*.*", true},
      {8, "Customer format 1", "*.*", true},
      {9, "Perkin-Elmer ASCII format", "*.asc;*.sp", true},
      {10, "NanoSpec DAT format", "*.dat", true},
      {11, "Customer format 2", "*.spe", true},
      {12, "Customer format 3", "*.*", true},
      {13, "NanoCalc format", "*.nan", true},
      {14, "HunterLab UltraScan", "*.csv", true},
      {15, "Customer format 4", "*.dat", true},
      {16, "JASCO text file", "*.*", true},
      {17, "Woollam WVASE32 text file", "*.dat", true},
      {18, "Hitachi ASCII format", "*.asp", true},
      {19, "Customer format 5", "*.*", true},
      {20, "Minolta", "*.*", true},
      {21, form ? "WINDOW text file, transmission" : "Window text file, transmission", "*.*", true},
      {22, form ? "WINDOW text file, reflectance front" : "Window text file, reflectance front", "*.*", true},
      {23, form ? "WINDOW text file, reflectance back" : "Window text file, reflectance back", "*.*", true},
      {24, "Quenta P (Zeiss)", "*.csv", true},
      {25, form ? "Te5 text file" : "Tec5 textfile", "*.txt", true},
      {26, "TohoSpec3100 import file", "*.dat", true},
      {27, form ? "Excel 2007" : "Excel file", "*.xlsx", true},
  };
}

// Numbered independently of the import table: SpectraCalc is 4 for import but 3 for export.
// export_spectrum_file switches on these numbers, and export_spectrum_file_by_import_index
// translates between the two.
std::vector<spectrum_format_entry> make_export_table() {
  return {
      {1, "VEXOR standard format", "*.std", true},
      {2, "xy-format (spreadsheet)", "*.xy", true},
      {3, "SpectraCalc format", "*.spc", true},
      {4, "Perkin-Elmer format", "*.sp", true},
      {5, "Comma separated text file", "*.csv", true},
      {6, "Woollam text file", "*.dat", true},
      {7, "Excel file", "*.xlsx", true},
  };
}

}  // namespace

// Both tables are built on the first call and live until the program ends, so references to them
// and pointers to their entries stay valid.
const std::vector<spectrum_format_entry>& import_format_table(spectrum_family family) {
  static const std::vector<spectrum_format_entry> form = make_import_table(spectrum_family::form_based);
  static const std::vector<spectrum_format_entry> nv = make_import_table(spectrum_family::non_visual);
  return family == spectrum_family::form_based ? form : nv;
}

const std::vector<spectrum_format_entry>& export_format_table(spectrum_family) {
  static const std::vector<spectrum_format_entry> table = make_export_table();
  return table;
}

// Joins text and pattern of each entry with bars, as in "VEXOR standard format|*.std|xy-format
// (spreadsheet)|*.xy". Entries marked as not available are included too, so for the tables above
// the position in the filter, counted from 1, equals the format index.
std::string dialog_filter(const std::vector<spectrum_format_entry>& table) {
  std::string s;
  for (const auto& e : table) {
    if (!s.empty()) s += '|';
    s += e.filter_text;
    s += '|';
    s += e.pattern;
  }
  return s;
}

// Looks the index up by value, not by position. The pointer refers into the table passed in and
// must not outlive it; an unknown index gives null.
const spectrum_format_entry* format_entry(const std::vector<spectrum_format_entry>& table, int index) {
  for (const auto& e : table)
    if (e.index == index) return &e;
  return nullptr;
}

std::string format_not_available_message(const spectrum_format_entry& entry, bool import) {
  return std::string(import ? "Import" : "Export") + " of \"" + entry.filter_text +
         "\" files is not available in this version.";
}

// ---------------------------------------------------------------------------
// Standard text format
// ---------------------------------------------------------------------------

namespace {

constexpr const char* crlf = "\r\n";

// Wraps the messages gathered so far in a result without data, which is how the readers here
// report a refusal.
spectrum_import_result failed(import_messages messages) {
  spectrum_import_result r;
  r.messages = std::move(messages);
  return r;
}

}  // namespace

// The preset depends on the layout: for pairs it is the first y column, for equidistant data the
// last column. A file with 3 columns therefore offers 1 or 3. The same column is used when the
// question gives no answer.
int ask_standard_column(int c, bool pairs) {
  const std::string prompt = "The file has " + std::to_string(c) +
                             (pairs ? " data columns. Read from column " : " data columns. Read from column:");
  const std::string default_text = pairs ? "1" : std::to_string(c);
  const int default_column = pairs ? 1 : c;
  return ask_integer("Standard file import", prompt, default_text, 1, c).value_or(default_column);
}

// Writes the equidistant form that read_standard_text reads back: minimum, maximum, "N 1" for one
// data column, the comment, then one value per line. A record whose min equals its max would be
// read back as pairs instead, because that equality is what marks the pair form.
std::string standard_text(const spectrum_record& spectrum, int y_size, int y_decimals) {
  std::string s;
  // An estimate to avoid regrowing the string: at least 8 characters and the line end for each
  // value, plus 128 for the head apart from long comments.
  s.reserve(static_cast<std::size_t>(spectrum.no_points()) * (std::max(y_size, 8) + 2) + 128);
  s += single_to_string(spectrum.min, 23, -1) + crlf;
  s += single_to_string(spectrum.max, 23, -1) + crlf;
  s += std::to_string(spectrum.no_points()) + " 1" + crlf;
  s += spectrum.comment + crlf;
  for (float v : spectrum.values) {
    s += single_to_string(v, y_size, y_decimals);
    s += crlf;
  }
  return s;
}

// Reads the four head lines and leaves the reader at the first data line, so the caller can go on
// with the same reader. On failure the reason is already in messages and the result is empty.
std::optional<standard_text_head> read_standard_text_head(number_text_reader& r, std::string_view text, int column,
                                                          import_messages& messages) {
  standard_text_head head;
  std::int32_t c = 0;
  r.read_single(head.min);
  r.skip_line();
  r.read_single(head.max);
  r.skip_line();
  r.read_integer(head.points);
  r.read_integer(c);
  r.skip_line();
  // One test after the four numbers covers them all; the comment line is read only once they are
  // known to be good.
  if (r.failed()) {
    messages.box(input_failed_message);
    return std::nullopt;
  }
  head.comment = r.read_line();
  if (head.points < 2) {
    messages.box(wrong_point_count_message);
    return std::nullopt;
  }
  // Each point needs at least one character and a separator.
  if (static_cast<std::size_t>(head.points) > text.size() / 2 + 1) {
    // A text of 100 characters may declare at most 51 points. The test has to come before the
    // callers reserve memory for the declared count, or a damaged head could ask for far more than
    // the file can fill.
    messages.box(input_failed_message);
    return std::nullopt;
  }
  // Equal limits are the mark of the pair form, in which each line starts with its own x value.
  // The comparison is exact on the floats read, and standard_text_fault makes the same one; the
  // two must agree.
  head.pairs = head.min == head.max;
  head.column = column;
  // A column above 0 is taken as given. Otherwise the user is asked, but only when the file
  // declares more than one column.
  if (head.column <= 0) head.column = c > 1 ? ask_standard_column(c, head.pairs) : 1;
  return head;
}

namespace {

// Calls `each` with every blank- or tab-separated token of the line, until it
// returns false; returns the number of tokens visited.
template <typename F>
std::size_t for_each_blank_separated(std::string_view line, F&& each) {
  // The token at which the callback stops is counted too. The check below relies on this: a
  // callback that returns false at once gives 0 for a blank line and 1 for any other, without
  // walking the whole line.
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) {
      ++count;
      if (!each(line.substr(start, i - start))) break;
    }
  }
  return count;
}

// The tokens are views into the line, so the text behind it must outlive them.
std::vector<std::string_view> blank_separated(std::string_view line) {
  std::vector<std::string_view> tokens;
  for_each_blank_separated(line, [&](std::string_view token) {
    tokens.push_back(token);
    return true;
  });
  return tokens;
}

}  // namespace

// Checks the whole text before any value is taken over and returns the first fault as a phrase
// naming the line, or nothing when the text can be read. Only the declared number of points is
// looked at; text after them is ignored. read_standard_text puts the source in front of the phrase
// and a full stop after it.
std::optional<std::string> standard_text_fault(std::string_view text) {
  // The lines one after another: the head's four, then the points' (a list
  // of all lines would cost more than the check).
  text_line_cursor cursor(text);
  std::string_view lines[4];
  std::size_t head_lines = 0;
  while (head_lines < 4 && cursor.next(lines[head_lines])) ++head_lines;
  auto at = [](std::size_t line, const std::string& why) { return "line " + std::to_string(line + 1) + ": " + why; };
  if (head_lines < 4) return "the file ends after " + std::to_string(head_lines) +
                             " lines, before the head of 4 lines (minimum, maximum, points and columns, comment)";
  float min = 0, max = 0;
  const char* head_names[] = {"the minimum", "the maximum"};
  float* head_values[] = {&min, &max};
  for (std::size_t k = 0; k < 2; ++k) {
    // Only the first token of the limit lines is checked, so further text after the number is
    // accepted.
    const auto tokens = blank_separated(lines[k]);
    if (tokens.empty()) return at(k, "no number where " + std::string(head_names[k]) + " belongs");
    if (!number_from_string(tokens[0], *head_values[k]))
      return at(k, std::string(head_names[k]) + " is not a number");
  }
  const auto head = blank_separated(lines[2]);
  std::int32_t points = 0, columns = 0;
  if (head.size() < 2 || !integer_from_string(head[0], points) || !integer_from_string(head[1], columns))
    return at(2, "no number of points followed by the number of data columns");
  if (points < 2) return std::nullopt;  // the reader's own message
  if (columns < 1) return at(2, "the head declares " + std::to_string(columns) + " data columns");
  const bool pairs = min == max;
  // The numbers each data line must hold. A head of "5 2" asks for 2 per line when the limits
  // differ and for 3 when they are equal, as the x value comes on top.
  const std::size_t expected = static_cast<std::size_t>(columns) + (pairs ? 1u : 0u);
  const std::string declared = "the head (line 3) declares " +
                               std::to_string(columns) + (columns == 1 ? " data column" : " data columns") +
                               (pairs ? " after the x value" : "");
  std::size_t line = 3;  // the index of `current`
  std::string_view current;
  for (std::int32_t i = 0; i < points; ++i) {
    const auto no_token = [](std::string_view) { return false; };
    bool more = cursor.next(current);
    ++line;
    while (more && for_each_blank_separated(current, no_token) == 0) {  // blank lines are passed over
      more = cursor.next(current);
      ++line;
    }
    if (!more)
      return "the file ends after " + std::to_string(i) + " of the " + std::to_string(points) +
             " points that line 3 declares";
    // 0 means that every token was a number. Positions count from 1 so that a bad first value can
    // be told from none.
    std::size_t position = 0, not_a_number = 0;  // the first value that is not a number, from 1
    const std::size_t tokens = for_each_blank_separated(current, [&](std::string_view token) {
      ++position;
      float v = 0;
      if (number_from_string(token, v)) return true;
      not_a_number = position;
      return false;
    });
    // Has to come before the count test: the walk stops at the bad token, so the count may be too
    // small and would produce a misleading message about missing numbers.
    if (not_a_number != 0) return at(line, "value " + std::to_string(not_a_number) + " is not a number");
    if (tokens != expected)
      return at(line, std::to_string(tokens) + (tokens == 1 ? " number" : " numbers") +
                          " where " + declared + " (" + std::to_string(expected) + " per line)");
  }
  // Placed after the line checks, so a fault in one of the lines is named first. Equidistant data
  // may have 2 points, pairs may not.
  if (pairs && points < 3)
    return "the file holds " + std::to_string(points) +
           " x-y pairs; pairs are resampled onto a grid, which needs at least 3 of them";
  return std::nullopt;
}

// Works in two passes: standard_text_fault checks the layout line by line, then the number reader
// takes the values. Column 0 leaves the choice to read_standard_text_head. The record carries grid
// and comment but no unit, which the format does not hold.
spectrum_import_result read_standard_text(std::string_view text, int column, std::string_view source) {
  import_messages messages;
  if (const auto fault = standard_text_fault(text)) {
    messages.box(std::string(input_failed_message) + " " +
                 (source.empty() ? std::string("The standard file") : std::string(source)) + ", " + *fault + ".");
    return failed(std::move(messages));
  }
  number_text_reader r(text);
  const std::optional<standard_text_head> head = read_standard_text_head(r, text, column, messages);
  if (!head) return failed(std::move(messages));
  const std::int32_t n = head->points;
  const int chosen = head->column;

  spectrum_import data;
  data.comment = head->comment;
  data.marks_data_changed = true;
  if (!head->pairs) {
    data.grid.min = head->min;
    data.grid.max = head->max;
    data.grid.values.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !r.failed(); ++i) {
      float skipped = 0;
      // Passes over the columns before the chosen one: with column 3 two numbers are dropped and
      // the third is kept. Skipping the rest of the line afterwards drops the columns to its
      // right.
      for (int k = 1; k < chosen; ++k) r.read_single(skipped);
      r.read_single(data.grid.values[static_cast<std::size_t>(i)]);
      r.skip_line();
    }
    if (r.failed()) {
      messages.box(input_failed_message);
      return failed(std::move(messages));
    }
  } else {
    xy_pair_list list;
    list.x.reserve(static_cast<std::size_t>(n));
    list.y.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !r.failed(); ++i) {
      float x = 0, y = 0, skipped = 0;
      r.read_single(x);
      // x has been read already, so the chosen column counts from the first number after it.
      for (int k = 1; k < chosen; ++k) r.read_single(skipped);
      r.read_single(y);
      r.skip_line();
      list.add(x, y);
    }
    if (r.failed()) {
      messages.box(input_failed_message);
      return failed(std::move(messages));
    }
    // Sorted like every other pair reader: a file in any order gives the
    // values at their own positions.
    std::optional<spectrum_grid> grid = resample_pairs(std::move(list), resampling_options{}, messages);
    if (!grid) return failed(std::move(messages));
    data.grid = std::move(*grid);
  }
  spectrum_import_result result;
  result.data = std::move(data);
  result.messages = std::move(messages);
  return result;
}

// ---------------------------------------------------------------------------
// x-y and csv text
// ---------------------------------------------------------------------------

std::string xy_text(const spectrum_record& spectrum, const text_export_format& f) {
  // x and y follow each other with no separator, unlike csv_text. Anything that tells the columns
  // apart has to come from the sizes in the format.
  std::string s;
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    s += single_to_string(spectrum.xval(i), f.x_size, f.x_decimals);
    s += single_to_string(spectrum.values[static_cast<std::size_t>(i)], f.y_size, f.y_decimals);
    s += crlf;
  }
  return s;
}

std::string csv_text(const spectrum_record& spectrum, const text_export_format& f) {
  std::string s;
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    s += single_to_string(spectrum.xval(i), f.x_size, f.x_decimals);
    s += ',';
    s += single_to_string(spectrum.values[static_cast<std::size_t>(i)], f.y_size, f.y_decimals);
    s += crlf;
  }
  return s;
}

// The csv form used when no parameters are asked for; the number format in the request is then
// ignored.
std::string csv_text_fixed(const spectrum_record& spectrum) {
  return csv_text(spectrum, text_export_format{12, 6, 12, 6});
}

// ---------------------------------------------------------------------------
// Writing files
// ---------------------------------------------------------------------------

export_result write_text_file(const std::string& path, std::string_view text) {
  export_result r;
  std::string error;
  const std::string bytes = utf8_to_cp1252(text);
  if (save_file_atomically(path, std::string_view(bytes), &error)) {
    r.ok = true;
  } else {
    r.messages.board(not_exported_message);
    if (!error.empty()) r.messages.board(error);
  }
  return r;
}

namespace {

// A static inside the function exists from its first use on, so a handler can be installed even
// while other static objects are being set up. An empty handler means that no dialog is shown.
export_dialog_handler& dialog_handler_slot() {
  static export_dialog_handler handler;
  return handler;
}

// Shows the dialog (or takes the values as they are without one) and parses
// every entry into a 16-bit integer, the type the field stores.
std::optional<std::vector<int>> run_export_dialog(const export_dialog_request& request) {
  std::vector<std::string> texts = request.values;
  if (const auto& handler = dialog_handler_slot()) {
    std::optional<std::vector<std::string>> answer = handler(request);
    // An answer with another number of entries is treated like a cancelled dialog. The callers
    // index the result by position and depend on getting as many values as they asked for.
    if (!answer || answer->size() != request.values.size()) return std::nullopt;
    texts = std::move(*answer);
  }
  std::vector<int> values;
  for (const auto& t : texts) {
    std::int32_t v = 0;
    // One bad entry refuses the whole answer: "40000" exceeds 32767 and gives no values at all,
    // rather than a shortened number.
    if (!integer_from_string(trim(t), v) || v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max())
      return std::nullopt;
    values.push_back(v);
  }
  return values;
}

}  // namespace

void set_export_dialog_handler(export_dialog_handler handler) { dialog_handler_slot() = std::move(handler); }

// Like run_export_dialog, but the entries are returned as typed, so checking and converting them
// is up to the caller.
std::optional<std::vector<std::string>> run_export_dialog_texts(const export_dialog_request& request) {
  if (const auto& handler = dialog_handler_slot()) {
    std::optional<std::vector<std::string>> answer = handler(request);
    if (!answer || answer->size() != request.values.size()) return std::nullopt;
    return answer;
  }
  return request.values;
}

// The present format serves as the preset. It is overwritten only after all entries have been
// accepted; a cancelled dialog or a bad entry leaves it as it was, adds a message and returns
// false.
bool ask_standard_export_format(text_export_format& format, import_messages& messages) {
  export_dialog_request request;
  request.caption = "Standard data format parameters";
  request.labels = {"size of column :", "decimals :"};
  request.values = {std::to_string(format.y_size), std::to_string(format.y_decimals)};
  std::optional<std::vector<int>> v = run_export_dialog(request);
  if (!v) {
    messages.box(no_output_message);
    return false;
  }
  format.y_size = (*v)[0];
  format.y_decimals = (*v)[1];
  return true;
}

bool ask_xy_export_format(text_export_format& format, import_messages& messages, const std::string& caption) {
  export_dialog_request request;
  // Labels, presets and the indexes used below share one order, y before x. A change to one needs
  // the same change in the other two.
  request.caption = caption;
  request.labels = {"size of y-column", "decimals of y-values :", "size of x-column :", "decimals of x-values :"};
  request.values = {std::to_string(format.y_size), std::to_string(format.y_decimals),
                    std::to_string(format.x_size), std::to_string(format.x_decimals)};
  std::optional<std::vector<int>> v = run_export_dialog(request);
  if (!v) {
    messages.box(no_output_message);
    return false;
  }
  format.y_size = (*v)[0];
  format.y_decimals = (*v)[1];
  format.x_size = (*v)[2];
  format.x_decimals = (*v)[3];
  return true;
}

// ---------------------------------------------------------------------------
// xlsx
// ---------------------------------------------------------------------------

namespace {
constexpr const char* no_workbook_message = "Workbook files cannot be handled: no workbook component is installed.";
}

// Writes x to column 1 and the values to column 2 from row 1 on, without a header. This is the
// layout import_xlsx_file expects, which stops at the first row that does not start with two
// numbers.
export_result export_xlsx_file(const std::string& path, const spectrum_record& spectrum, int x_decimals,
                               int y_decimals) {
  export_result r;
  std::unique_ptr<workbook_service> book = create_private_workbook();
  if (!book) {
    r.messages.box(no_workbook_message);
    r.messages.board(not_exported_message);
    return r;
  }
  const std::string sheet = book->active_sheet_name();
  for (std::int32_t i = 0; i < spectrum.no_points(); ++i) {
    // Points count from 0 and rows from 1. A negative number of decimals, as the text formats
    // accept, is raised to 0 for the cell format.
    book->write_cell_number_and_format(sheet, i + 1, 1, spectrum.xval(i), std::max(0, x_decimals));
    book->write_cell_number_and_format(sheet, i + 1, 2, spectrum.values[static_cast<std::size_t>(i)],
                                       std::max(0, y_decimals));
  }
  if (book->savetofile(path, "2007")) {
    r.ok = true;
  } else {
    r.messages.board(not_exported_message);
    if (!book->last_error().empty()) r.messages.board(book->last_error());
  }
  return r;
}

spectrum_import_result import_xlsx_file(const std::string& path) {
  spectrum_import_result r;
  std::unique_ptr<workbook_service> book = create_private_workbook();
  if (!book) {
    r.messages.box(no_workbook_message);
    return r;
  }
  // The size is tested before the workbook component opens the file. The refusal sets no retry,
  // since it is about the file itself.
  if (const std::string refusal = file_size_refusal(path, measurement_file_limit); !refusal.empty()) {
    r.messages.board(refusal);
    return r;
  }
  if (!book->loadfromfile(path, "2007")) {
    if (!book->last_error().empty()) r.messages.board(book->last_error());
    // A refusal for what the file holds is final; a file that could not be
    // read now is tried again.
    r.retry = book->load_may_succeed_later();
    return r;
  }
  const std::string sheet = book->sheet_name(0);
  book->select_sheet(sheet);
  xy_pair_list pairs;
  // Reads down the first sheet until either cell of a row is not a number. Text in row 1 ends the
  // loop at once and leaves no pairs.
  for (int row = 1;; ++row) {
    if (!book->cell_contains_number(sheet, row, 1) || !book->cell_contains_number(sheet, row, 2)) break;
    pairs.add(static_cast<float>(book->read_cell_number(sheet, row, 1)),
              static_cast<float>(book->read_cell_number(sheet, row, 2)));
  }
  // Too few pairs count as a file that may still be filled: no message is added, and the retry
  // flag lets import_spectrum_file_with_retries look again.
  if (pairs.size() < 3) {
    r.retry = true;
    return r;
  }
  resampling_options options;
  options.max_points = xy_column_point_limit;
  std::optional<spectrum_grid> grid = resample_pairs(std::move(pairs), options, r.messages);
  if (!grid) return r;
  spectrum_import data;
  data.grid = std::move(*grid);
  r.data = std::move(data);
  return r;
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

spectrum_import_result import_spectrum_file(const std::string& path, int index, int option,
                                            const spectrum_import_context& context) {
  spectrum_import_result r;
  const spectrum_format_entry* entry = format_entry(import_format_table(context.family), index);
  if (!entry) return r;
  if (!entry->available) {
    r.messages.box(format_not_available_message(*entry, true));
    return r;
  }
  // Only a regular file is a measurement: a FIFO, device or folder would
  // block the import or never hold one, and waiting does not change that.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A path that does not exist or cannot be queried is let through on purpose of the reader below,
  // which reports it and decides about a retry.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    r.messages.board("Cannot read " + path + ": it is not a regular file (a FIFO, device or folder is never imported)");
    return r;
  }
  // These two formats are handed the path and do their own loading; the others share the reading
  // below.
  if (index == 27) return import_xlsx_file(path);
  if (index == 4) return import_spc_file(path);

  std::optional<std::string> bytes = read_measurement_text(path, r.messages, &r.retry);
  if (!bytes) return r;
  std::optional<std::string> companion;
  if (index == 25 && context.family == spectrum_family::form_based) {
    // The form-based spectrum divides a single tec5 spectrum by its
    // reference file, when there is one.
    const std::string reference = tec5_reference_path(path);
    if (std::filesystem::exists(reference)) {
      companion = read_measurement_text(reference, r.messages, &r.retry);
      // A reference file that exists but cannot be read stops the import, since going on would
      // return the spectrum without the division.
      if (!companion) return r;
      *companion = cp1252_to_utf8(*companion);
    }
  }
  return import_spectrum_bytes(*bytes, index, option, context, path, companion);
}

namespace {

// Whether a line of the text is exactly `marker` (line ends CR LF, LF or CR).
bool has_marker_line(std::string_view bytes, std::string_view marker) {
  // The search goes on one character after each hit, so a marker inside a longer line does not
  // hide a real one: in "x#DATA" followed by a line "#DATA" the first hit fails the test and the
  // second passes.
  for (std::size_t at = bytes.find(marker); at != std::string_view::npos; at = bytes.find(marker, at + 1)) {
    const std::size_t end = at + marker.size();
    if ((at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r') &&
        (end == bytes.size() || bytes[end] == '\n' || bytes[end] == '\r'))
      return true;
  }
  return false;
}

// The import index of a format whose files say what they are by their
// signature: a JCAMP file by its ##TITLE= and ##JCAMP-DX= records, a
// Perkin-Elmer block file by its head "PEPE", the Perkin-Elmer files with a
// text header by their first bytes "PE" and the header's "#DATA" line (the
// ASCII layout holds its pairs after it as text, the "PE " binary layout its
// numbers after a "#GR" block). 0 for any other file, also for x-y columns
// whose first line only begins like one of these ("## wavelength",
// "PE foil").
int self_declared_format(std::string_view bytes) {
  std::size_t start = 0;
  // A UTF-8 byte order mark and leading blanks are passed over for the JCAMP test only; the "PE"
  // signatures must stand at the very first byte.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n", start);
  if (first == std::string_view::npos) return 0;
  if (bytes.substr(first, 2) == "##") return is_jcamp_text(bytes.substr(start)) ? 3 : 0;
  if (bytes.substr(0, 4) == "PEPE") return 5;
  if (bytes.substr(0, 2) != "PE" || !has_marker_line(bytes, "#DATA")) return 0;
  // The ASCII layout's numbers follow "#DATA" as text; the "PE " binary
  // layout has such a line too, followed by raw int32 values.
  const std::size_t data = bytes.find("\n#DATA");
  if (data != std::string_view::npos) {
    const std::size_t after = bytes.find('\n', data + 1);
    const std::string_view next = after == std::string_view::npos ? std::string_view() : bytes.substr(after + 1, 64);
    const bool text = !next.empty() && std::all_of(next.begin(), next.end(), [](char c) {
      return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E' ||
             c == ' ' || c == '\t' || c == '\r' || c == '\n';
    });
    if (text) return 9;
  }
  return bytes.substr(0, 3) == "PE " && has_marker_line(bytes, "#GR") ? 5 : 0;
}

// The quantity a header line of an x-y text names for the y column read
// (column: 0 or 1 the first after x), when that is absorbance: "Absorbance"
// or "Abs" as written, nothing otherwise. A header whose columns are
// separated by semicolons, commas or tabs is read by column; a header of
// blank-separated words counts only when it names no other quantity.
std::optional<std::string> xy_header_absorbance(std::string_view line, int column) {
  const auto is_absorbance = [](std::string word) {
    word = trim(word);
    while (!word.empty() && (word.back() == '.' || word.back() == ':')) word.pop_back();
    const std::string u = upper_case(word);
    // "ABS" counts only alone or before a blank or bracket, so a heading such as "Absolute
    // reflectance" is not taken for absorbance.
    return u.rfind("ABSORBANCE", 0) == 0 || u == "ABS" || u.rfind("ABS ", 0) == 0 || u.rfind("ABS(", 0) == 0;
  };
  const auto stripped = [](std::string word) {
    word = trim(word);
    while (!word.empty() && (word.back() == '.' || word.back() == ':')) word.pop_back();
    return word;
  };
  const std::string text = trim(std::string(line));
  // The first separator found decides, semicolon first, with no second try. In "Wavelength,
  // nm;Abs." the comma therefore does not split the x heading, and column 1 gives "Abs".
  for (char separator : {';', ',', '\t'}) {
    if (text.find(separator) == std::string::npos) continue;
    std::vector<std::string> columns;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = text.find(separator, from);
      columns.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    // Index 0 is the x heading, so columns 0 and 1 both mean index 1. For "nm;Abs.;%T" column 1
    // gives "Abs" and column 2 gives nothing.
    const std::size_t y = static_cast<std::size_t>(std::max(1, column));
    if (y < columns.size() && is_absorbance(columns[y])) return stripped(columns[y]);
    return std::nullopt;
  }
  const std::string u = upper_case(text);
  // Without separators a word cannot be tied to a column, so "nm Abs %T" is ambiguous and gives
  // nothing, while "nm Abs" gives "Abs".
  for (const char* other : {"TRANSMI", "REFLECT", "%T", "%R"})
    if (u.find(other) != std::string::npos) return std::nullopt;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t at = text.find(' ', from);
    const std::string word = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!word.empty() && is_absorbance(word)) return stripped(word);
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return std::nullopt;
}

}  // namespace

// The dispatcher for contents already in memory. An index without a case here, such as 27 for
// workbooks, gives an empty result without a message; those files are read only through
// import_spectrum_file.
spectrum_import_result import_spectrum_bytes(std::string_view bytes, int index, int option,
                                             const spectrum_import_context& context, const std::string& file_name,
                                             const std::optional<std::string>& companion) {
  spectrum_import_result r;
  if (!format_entry(import_format_table(context.family), index)) return r;
  // A file picked as x-y columns that says it is of another format is read
  // by that format's reader, which knows its factors and its quantity; the
  // x-y reader would take the raw numbers as they stand.
  if (index == 2) {
    if (const int declared = self_declared_format(bytes)) {
      // The recursion is one level deep, as the declared index is 3, 5 or 9 and never 2. The
      // option is passed as 0 because it was chosen as a column of x-y text.
      spectrum_import_result d = import_spectrum_bytes(bytes, declared, 0, context, file_name, companion);
      const spectrum_format_entry* entry = format_entry(import_format_table(context.family), declared);
      d.messages.board((file_name.empty() ? std::string("The file") : file_name) + " declares itself as " +
                       entry->filter_text + "; it was read as such, not as x-y columns.");
      return d;
    }
  }
  // The binary formats read the bytes as they are.
  switch (index) {
    case 4: return read_spc_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  spc_subfile_choice::ask);
    case 5: return read_perkin_elmer_bytes(bytes);
    case 6: return read_zeiss_bytes(bytes);
    case 7: return read_opus_bytes(bytes);
    default: break;
  }
  const std::string text = cp1252_to_utf8(bytes);
  switch (index) {
    case 1:
      return read_standard_text(text, 0, file_name);
    case 2: {
      const std::int32_t limit =
          context.family == spectrum_family::form_based ? xy_column_point_limit : import_point_limit;
      std::optional<spectrum_grid> grid = import_xy_text(text, option, limit, file_name, r.messages);
      if (grid) {
        spectrum_import data;
        data.grid = std::move(*grid);
        // The lines before the first pair are the header: a header naming
        // absorbance for the column read declares the values' quantity.
        for (std::string_view line : split_text_line_views(text)) {
          // Lines are taken as header until one parses as a pair for the same column. When several
          // header lines name absorbance, the last of them wins.
          float x = 0, y = 0;
          if (spectrum_xy_line(line, option, x, y)) break;
          if (auto a = xy_header_absorbance(line, option)) data.ordinate = *a;
        }
        r.data = std::move(data);
      }
      return r;
    }
    case 3: return read_jcamp_text(text);
    case 8: return read_special_1_text(text);
    case 9: return read_pe_ascii_text(text);
    case 10: return read_nanospec_text(text);
    case 11: return read_special_2_text(text);
    case 12: return read_special_3_text(text);
    case 13: return read_nanocalc_text(text);
    case 14: return read_ultrascan_text(text, option);
    case 15: return read_special_4_text(text, option);
    case 16: return read_jasco_text(text);
    case 17: return read_wvase32_text(text, context.wvase32_spectrum_type, context.wvase32_search_angle);
    case 18: return read_hitachi_text(text);
    case 19: return read_special_5_text(text, option);
    case 20: return read_minolta_text(text, option);
    case 21:
    case 22:
    // Maps the indexes 21, 22 and 23 to 1, 2 and 3, in the table's order of transmission,
    // reflectance front and reflectance back.
    case 23: return read_window_text(text, index - 20, file_name);
    case 24: return read_quenta_p_text(text);
    case 25: return read_tec5_text(text, 3, companion);
    case 26: return read_wvase32_text(text, "uR", -1.0f);
    default: return r;
  }
}

// Tries up to five times, but only while the result asks for it; success or a final refusal
// returns at once. Each attempt replaces the result, so messages of earlier attempts are dropped
// and the last ones are shown together with the note of giving up.
spectrum_import_result import_spectrum_file_with_retries(const std::string& path, int index, int option,
                                                         const spectrum_import_context& context) {
  spectrum_import_result r;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    r = import_spectrum_file(path, index, option, context);
    if (r.ok() || !r.retry) return r;
    // There is a pause between attempts but none after the last, which makes four pauses for five
    // attempts.
    if (attempt < 5)
      for (int k = 0; k < 5; ++k) Delay(100);
  }
  r.messages.box(import_given_up_message);
  return r;
}

// The request is changed when parameters are asked for: the accepted format is written back into
// it, so the caller can keep it for the next export. If the dialog is cancelled or refused, no
// file is written and the result carries the message.
export_result export_spectrum_file(const std::string& path, int index, spectrum_export_request& request,
                                   spectrum_family family) {
  export_result r;
  const spectrum_format_entry* entry = format_entry(export_format_table(family), index);
  if (!entry) return r;
  if (!entry->available) {
    r.messages.box(format_not_available_message(*entry, false));
    return r;
  }
  switch (index) {
    case 1:
      if (request.ask_parameters && !ask_standard_export_format(request.format, r.messages)) return r;
      return write_text_file(path, standard_text(request.spectrum, request.format.y_size,
                                                 request.format.y_decimals));
    case 2:
      if (request.ask_parameters && !ask_xy_export_format(request.format, r.messages)) return r;
      return write_text_file(path, xy_text(request.spectrum, request.format));
    case 3:
      return export_spc_file(path, request.spectrum);
    case 4:
      return export_sp_file(path, request.spectrum);
    case 6:
      return export_wvase32_file(path, request.spectrum, request.wvase32_spectrum_type, request.wvase32_file_angle);
    case 5:
      if (!request.ask_parameters) return write_text_file(path, csv_text_fixed(request.spectrum));
      // The format's own filter text serves as the caption here, while the x-y export uses the
      // default one.
      if (!ask_xy_export_format(request.format, r.messages, entry->filter_text)) return r;
      return write_text_file(path, csv_text(request.spectrum, request.format));
    case 7:
      return export_xlsx_file(path, request.spectrum, request.x_axis_decimals, request.y_axis_decimals);
    default:
      return r;
  }
}

// Writes a file in the format it was imported from, translating the index: 4 becomes 3, 5 becomes
// 4 and 27 becomes 7. Any index not listed writes nothing and gives an empty result without a
// message.
export_result export_spectrum_file_by_import_index(const std::string& path, int import_index,
                                                   spectrum_export_request& request) {
  switch (import_index) {
    case 1: return export_spectrum_file(path, 1, request);
    case 2: return export_spectrum_file(path, 2, request);
    case 4: return export_spectrum_file(path, 3, request);
    case 5: return export_spectrum_file(path, 4, request);
    case 27: return export_spectrum_file(path, 7, request);
    default: return {};
  }
}
