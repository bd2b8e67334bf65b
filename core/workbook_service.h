#pragma once
// The workbook service: the one spreadsheet of an engine process, in which
// every subsystem reads and writes tabular results by worksheet name and
// 1-based row and column. Model code sees only this interface; the views
// subsystem implements it (Treport_window) and the engine installs the
// program's workbook with set_report_window. Private, never shown workbooks
// (spreadsheet import and export) come from create_private_workbook.
//
// Conventions of every cell operation: worksheet names compare without regard
// to the case of A to Z and the first match wins; a write to a missing
// worksheet appends it (and makes it active) rather than touching another
// one, an empty name writes to the active worksheet; a text read of a
// missing worksheet gives empty text, a number read reads the active one. The cursor and selection
// queries (row, col, selection_rect_*) and last_row/last_col are 0-based.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/message_board.h"

class object_stream;

class workbook_service {
 public:
  virtual ~workbook_service() = default;

  // Worksheets.
  virtual bool select_sheet(const std::string& name) = 0;
  // Selects the worksheet, or appends it (without making it active).
  virtual void make_sure_sheet_exists(const std::string& name) = 0;
  // Appends a worksheet; the active worksheet does not change.
  virtual void create_sheet(const std::string& name) = 0;
  // Selects the worksheet, appending it first when it is missing; it is
  // active afterwards.
  void select_or_create_sheet(const std::string& name) {
    if (select_sheet(name)) return;
    create_sheet(name);
    select_sheet(name);
  }
  virtual void rename_active_sheet(const std::string& new_name) = 0;
  virtual int no_sheets() const = 0;
  virtual int active_sheet_index() const = 0;
  virtual std::string active_sheet_name() const = 0;
  // Name of the worksheet at a 0-based index; empty outside the worksheets.
  virtual std::string sheet_name(int index) const = 0;
  // Empties the active worksheet and puts the cursor on A1.
  virtual void clear_sheet() = 0;
  virtual void clear_this_sheet() = 0;
  // Removes every worksheet but the first (which keeps its cells).
  virtual void clear_workbook() = 0;
  virtual void reset_dimensions() = 0;

  // Cursor and selection of the active worksheet, 0-based.
  virtual int row() const = 0;
  virtual int col() const = 0;
  virtual int selection_rect_left() const = 0;
  virtual int selection_rect_top() const = 0;
  virtual int selection_rect_right() const = 0;
  virtual int selection_rect_bottom() const = 0;
  virtual int last_row() const = 0;
  virtual int last_col() const = 0;
  // 1-based columns and rows; 0 for left/top selects whole rows/columns.
  virtual void set_selection(int left, int top, int right, int bottom) = 0;

  // Cells (1-based rows and columns).
  virtual std::string read_cell_text(const std::string& sheet, int row, int col) = 0;
  virtual std::string read_cell_text_with_format(const std::string& sheet, int row, int col) = 0;
  // The cell text read with a point as decimal separator, rounded to single
  // precision; 0 for empty cells and texts that are no number.
  virtual double read_cell_number(const std::string& sheet, int row, int col) = 0;
  virtual bool cell_is_empty(const std::string& sheet, int row, int col) = 0;
  virtual bool cell_contains_number(const std::string& sheet, int row, int col) = 0;
  virtual void write_cell_text(const std::string& sheet, int row, int col, const std::string& text) = 0;
  // NaN is not written.
  virtual void write_cell_number(const std::string& sheet, int row, int col, double value) = 0;
  virtual void write_cell_number_and_format(const std::string& sheet, int row, int col, double value,
                                            int decimals) = 0;
  virtual void write_cell_number_if_possible(const std::string& sheet, int row, int col,
                                             const std::string& text) = 0;
  virtual void write_cell_formula(const std::string& sheet, int row, int col, const std::string& formula) = 0;

  // Spreadsheet files: version "2007" is xlsx, any other text xls 97. Both
  // return false and leave the workbook (and an existing file) unchanged on
  // failure; last_error() then tells why.
  virtual bool savetofile(const std::string& file_name, const std::string& excel_version) = 0;
  virtual bool loadfromfile(const std::string& file_name, const std::string& excel_version) = 0;
  virtual std::string last_error() const = 0;
  // After a failed loadfromfile: whether loading the file again may succeed
  // (it could not be read now), not when it was read and refused for what
  // it holds (its size, its counts, its form), which stays so.
  virtual bool load_may_succeed_later() const { return true; }

  // Script commands ("workbook command" lines) and formula functions.
  virtual void execute_command(const std::string& command_line) = 0;
  virtual float evaluate_function(const std::string& function_text) = 0;

  // Report lines and layout requests; accepted and ignored.
  virtual void line(const std::string& /*text*/) {}
  virtual void autosize_cells() {}
  virtual void clear_sheet_starting_at_line(int /*line*/) {}

  // Display; the window implementation shows itself, the model does nothing.
  virtual void grid_update() = 0;
  virtual void show_as_form() {}
  virtual void show_as_modal_dialog(const std::string& /*hints*/) {}
  virtual void reset_to_normal() {}

  // The workbook block of configuration files at the current generation
  // (program_object_version when storing, file_object_version when loading).
  // store_config returns false after showing why; load_config throws
  // stream_error only when the stream is too short for the block.
  virtual bool store_config(object_stream& s) = 0;
  virtual void load_config(object_stream& s) = 0;
};

// The head of a list's report on its own sheet: the sheet is selected
// (appended when missing) and, for a full report (mode 1), cleared and given
// the sheet's name in A1 and the time text in row 1, column time_column.
// True when the full report is to be written below the head.
inline bool report_sheet_head(workbook_service& book, const std::string& sheet, std::uint8_t mode, int time_column,
                              const std::string& time) {
  book.select_or_create_sheet(sheet);
  if (mode != 1) return false;
  book.clear_sheet();
  book.write_cell_text(sheet, 1, 1, sheet);
  book.write_cell_text(sheet, 1, time_column, time);
  return true;
}

// The program's one workbook; absent (nullptr) until the engine sets it.
inline workbook_service*& report_window_slot() {
  static workbook_service* the_window = nullptr;
  return the_window;
}
inline workbook_service* report_window() { return report_window_slot(); }
inline void set_report_window(workbook_service* w) { report_window_slot() = w; }

// Private workbooks (used without being shown, then freed).
using workbook_factory = std::function<std::unique_ptr<workbook_service>()>;
inline workbook_factory& private_workbook_factory_slot() {
  static workbook_factory factory;
  return factory;
}
inline void set_private_workbook_factory(workbook_factory f) { private_workbook_factory_slot() = std::move(f); }
// nullptr when no factory is installed.
inline std::unique_ptr<workbook_service> create_private_workbook() {
  auto& f = private_workbook_factory_slot();
  return f ? f() : nullptr;
}

// Column letters in bijective base 26: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA;
// at most three letters (columns 1 to 18278), empty outside.
inline std::string column_name(int col) {
  if (col < 1 || col > 18278) return {};
  std::string s;
  while (col > 0) {
    int d = (col - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + d));
    col = (col - 1) / 26;
  }
  return s;
}

// Parses a range text such as B3:AD17 into 1-based rows and columns without
// showing anything. Returns 0, or the error number 1 to 5 (1 no letter first,
// 2 no digit after the letters, 3 no ":", 4 no letter after ":", 5 no digit
// after the second letters); the results hold what was read up to the error.
inline int decompose_range_quiet(const std::string& s, int& r1, int& c1, int& r2, int& c2) {
  r1 = c1 = r2 = c2 = 0;
  std::size_t i = 0;
  auto upper = [&](std::size_t k) -> char {
    if (k >= s.size()) return '\0';
    char ch = s[k];
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  };
  auto is_letter = [&](std::size_t k) { char ch = upper(k); return ch >= 'A' && ch <= 'Z'; };
  auto is_digit = [&](std::size_t k) { char ch = upper(k); return ch >= '0' && ch <= '9'; };
  auto letters = [&](int& c) {
    c = upper(i) - 'A' + 1;
    ++i;
    for (int extra = 0; extra < 2 && is_letter(i); ++extra, ++i) c = c * 26 + (upper(i) - 'A' + 1);
  };
  auto digits = [&](int& r) {
    while (is_digit(i)) {
      if (r < 100000000) r = r * 10 + (upper(i) - '0');
      ++i;
    }
  };
  if (!is_letter(i)) return 1;
  letters(c1);
  if (!is_digit(i)) return 2;
  digits(r1);
  if (upper(i) != ':') return 3;
  ++i;
  if (!is_letter(i)) return 4;
  letters(c2);
  if (!is_digit(i)) return 5;
  digits(r2);
  return 0;
}

// As decompose_range_quiet, and shows "Error in range conversion: " with the
// error number when the text does not parse. True when it parsed.
inline bool decompose_range(const std::string& s, int& r1, int& c1, int& r2, int& c2) {
  int error = decompose_range_quiet(s, r1, c1, r2, c2);
  if (error != 0) show_error_message("Error in range conversion: " + std::to_string(error));
  return error == 0;
}

// The range text of a block: compose_range(17, 52, 20, 703) is AZ17:AAA20.
inline std::string compose_range(int r1, int c1, int r2, int c2) {
  return column_name(c1) + std::to_string(r1) + ":" + column_name(c2) + std::to_string(r2);
}
