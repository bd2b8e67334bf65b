#pragma once
// The cells of a workbook: named worksheets of cells addressed by 0-based row
// and column, each cell empty, a text, a number or a formula (with the
// result it had when it was read from a file), with an optional number
// format and fill colour. The workbook window adds the 1-based addressing,
// the active worksheet and the files on top of it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class cell_kind : std::uint8_t { empty, text, number, formula };

struct workbook_cell {
  cell_kind kind = cell_kind::empty;
  std::string text;           // text cells; formula cells: the result as text
  double number = 0.0;        // number cells; formula cells: a numeric result
  bool result_is_number = false;  // formula cells: the result is `number`
  std::string formula;        // formula cells, without the leading "="
  std::string number_format;  // empty: general
  std::int32_t fill_rgb = -1;  // 0xRRGGBB, -1 none

  bool has_format() const { return !number_format.empty() || fill_rgb >= 0; }
};

// The largest sheet the files hold (xlsx); xls 97 holds 65536 x 256.
inline constexpr int max_sheet_rows = 1048576;
inline constexpr int max_sheet_cols = 16384;
inline constexpr int max_xls_rows = 65536;
inline constexpr int max_xls_cols = 256;

struct cell_area {
  int first_col = 0, first_row = 0, last_col = 0, last_row = 0;
};

class worksheet {
 public:
  explicit worksheet(std::string name = "Sheet1") : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }

  // 0-based; nullptr for a cell never written.
  const workbook_cell* cell(int row, int col) const;
  // Creates the cell when needed; false (and nothing) outside the sheet.
  workbook_cell* cell_for_writing(int row, int col);
  void erase(int row, int col);
  void clear();

  // The value as text: texts as they are, numbers in their shortest exact
  // form with a point, formulas as their value (evaluate_cell_formula, else
  // the result they were read with); empty for empty cells.
  std::string value_text(int row, int col) const;
  // The text as the number format shows it; a formula without a value shows
  // itself ("=" and the formula), never a blank.
  std::string formatted_text(int row, int col) const;

  // Largest row and column holding a cell, 0-based; 0 for an empty sheet.
  int last_used_row() const;
  int last_used_col() const;
  bool empty() const { return cells_.empty(); }

  using key = std::uint64_t;
  static key make_key(int row, int col) {
    return (static_cast<key>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
  }
  static int key_row(key k) { return static_cast<int>(k >> 32); }
  static int key_col(key k) { return static_cast<int>(k & 0xffffffffu); }
  // Cells in row order, then column order.
  const std::map<key, workbook_cell>& cells() const { return cells_; }

  // Selected areas (the first one is the cell cursor).
  std::vector<cell_area>& selected_areas() { return selection_; }
  const std::vector<cell_area>& selected_areas() const { return selection_; }

  // Column widths by 0-based column, in the unit of the file (characters).
  std::map<int, double>& column_widths() { return widths_; }
  const std::map<int, double>& column_widths() const { return widths_; }

 private:
  std::string name_;
  std::map<key, workbook_cell> cells_;
  std::vector<cell_area> selection_{cell_area{}};
  std::map<int, double> widths_;
};

enum class workbook_file_version { xls97, xlsx };

struct workbook_model {
  std::vector<worksheet> sheets{worksheet("Sheet1")};
  workbook_file_version version = workbook_file_version::xlsx;
  std::string file_name;
};

// Number texts of the workbook, independent of the locale.
// Shortest text that reads back to the same double ("0.1", "1e+30", "inf").
std::string workbook_number_text(double v);
// The number when the whole text (surrounding blanks allowed) is a number
// with a point as decimal separator.
bool workbook_parse_number(const std::string& text, double& value);
// The number format of a count of decimals: "0." for 0, "0.000" for 3.
std::string decimals_format(int decimals);
// Applies a simple number format ("0", "0.", "0.00", "0.00E+00", "0%",
// "General"); other formats show the value text.
std::string apply_number_format(double v, const std::string& format);
