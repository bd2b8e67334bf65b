// Workbook command lines of scripts, the workbook formula functions and the
// block operations of the workbook window.

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/timing.h"
#include "core/text_routines.h"
#include "views/report_window.h"

// ---------------------------------------------------------------------------
// Items and numbers of command texts

std::string item_from_string_comma(const std::string& text, int n) {
  // Items count from 1, and blanks at both ends are cut: item 2 of "a, b c ,d" is "b c". A text
  // with too few items gives an empty string, so a caller cannot tell a missing item from an empty
  // one. There is no quoting, so an item can never contain a comma.
  if (n < 1) return {};
  std::size_t begin = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t comma = text.find(',', begin);
    if (comma == std::string::npos) return {};
    begin = comma + 1;
  }
  std::size_t end = text.find(',', begin);
  std::string item = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  std::size_t b = 0, e = item.size();
  while (b < e && static_cast<unsigned char>(item[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(item[e - 1]) <= ' ') --e;
  return item.substr(b, e - b);
}

namespace {

// Strict: the whole text must be one integer. "", "12x" and numbers beyond int fail and leave
// value as it was. std::from_chars does not accept a leading "+", so that sign is stepped over
// first.
bool parse_integer(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  int v = 0;
  auto r = std::from_chars(first, last, v);
  if (first == last || r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

// Recursive descent over + - * / ^ and brackets.
class arithmetic {
 public:
  // Only a reference to the text is kept, so the text must outlive the object. An object serves
  // one run, because the position and the failure flag are not reset.
  explicit arithmetic(const std::string& t) : s_(t) {}
  double run() {
    double v = sum();
    skip();
    // Errors inside the descent only set failed_ and parsing goes on, so this is the one place
    // that reports them, as NaN. Text left after a complete sum, as in "2 3", counts as an error
    // too.
    if (pos_ != s_.size() || failed_) return std::numeric_limits<double>::quiet_NaN();
    return v;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool take(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  double sum() {
    // Each level calls the next tighter one for its operands, which gives the precedence. The loop
    // collects from the left: 8-3-2 is (8-3)-2 = 3.
    double v = product();
    for (;;) {
      if (take('+')) v += product();
      else if (take('-')) v -= product();
      else return v;
    }
  }
  double product() {
    double v = power();
    for (;;) {
      if (take('*')) v *= power();
      else if (take('/')) v /= power();
      else return v;
    }
  }
  double power() {
    double v = unary();
    // The exponent is read by power() itself, so ^ groups from the right: 2^3^2 = 2^9 = 512. The
    // sign was already taken by unary(), so -2^2 = 4, and 2^-1 works as well. Cell formulas in
    // views/workbook_formulas.cpp group ^ from the left instead.
    if (take('^')) return std::pow(v, power());
    return v;
  }
  double unary() {
    if (take('-')) return -unary();
    if (take('+')) return unary();
    return primary();
  }
  double primary() {
    // Counts the primaries nested in each other through brackets; the 201st level fails the whole
    // text instead of going deeper on the stack. The early return leaves depth_ raised, which does
    // not matter once failed_ is set.
    if (++depth_ > 200) {
      failed_ = true;
      return 0;
    }
    double v = 0;
    if (take('(')) {
      v = sum();
      if (!take(')')) failed_ = true;
    } else {
      // std::from_chars skips no blanks, hence skip() first. It takes the longest number it can,
      // so "1e3" is one number, and its decimal sign is "." whatever the locale.
      skip();
      const char* first = s_.data() + pos_;
      auto r = std::from_chars(first, s_.data() + s_.size(), v);
      if (r.ec != std::errc() || r.ptr == first) {
        failed_ = true;
        v = 0;
      } else {
        pos_ += static_cast<std::size_t>(r.ptr - first);
      }
    }
    --depth_;
    return v;
  }
  const std::string& s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

std::string today() { return local_time_text("%Y-%m-%d"); }

// Round to the nearest integer, halves to the even neighbour; values that
// are no number or lie beyond the integers give 0.
int round_to_int(double v) {
  // The limit lies below the largest int (2147483647), so the cast after it cannot overflow.
  if (!std::isfinite(v) || std::fabs(v) > 2.0e9) return 0;
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

int integer_from_string_null_as_default(const std::string& text) {
  int v = 0;
  return parse_integer(text, v) ? v : 0;
}

// For indices, rows and columns, where 0 is a valid value: -1 marks an item that is missing or no
// integer, and callers test for it.
int integer_from_string_minus_one_as_default(const std::string& text) {
  int v = 0;
  return parse_integer(text, v) ? v : -1;
}

double evaluate_arithmetic(const std::string& text) { return arithmetic(text).run(); }

// An installed formula_evaluator replaces the built-in arithmetic completely, and its result is
// passed on unchanged. Only the built-in path turns a text it cannot read into 0.
double Treport_window::formula_value(const std::string& text) const {
  if (formula_evaluator) return formula_evaluator(text);
  double v = evaluate_arithmetic(text);
  return std::isnan(v) ? 0.0 : v;
}

// Lets commands give rows and columns as expressions: with the built-in arithmetic "2*3+1" is 7,
// while "5/2" is 2.5 and rounds to the even 2.
int Treport_window::formula_integer(const std::string& text) const { return round_to_int(formula_value(text)); }

// ---------------------------------------------------------------------------
// Command lines

namespace {
enum quantity_kind { fit_parameters = 0, final_numbers = 1, optical_functions = 2 };
}

// Writes one column of a measurement series: date, product, sample and a heading in the four rows
// above row, the values from row downwards. Measurement number k goes to column col + k, so col
// itself stays free, for instance for names. With average set, the columns written by the earlier
// calls are read back from the sheet and their mean is written behind them.
void Treport_window::series_command(const std::string& sheet, int row, int col, int kind, int first, int last,
                                    bool average) {
  report_window_owner* o = owner_;
  if (!o) return;
  auto count = [&] {
    return kind == fit_parameters ? o->no_fit_parameters()
                                  : kind == final_numbers ? o->no_final_numbers() : o->no_optical_functions();
  };
  auto value = [&](int i) {
    return kind == fit_parameters ? o->fitparameter(i) : kind == final_numbers ? o->final_number_value(i) : o->optical_function(i);
  };
  auto decimals = [&](int i) {
    return kind == fit_parameters ? o->fitparameter_decimals(i)
                                  : kind == final_numbers ? o->final_number_decimals(i) : o->optical_function_decimals(i);
  };
  int n = count();
  // Index range: fit parameters and optical functions all; final numbers by first and last.
  int from = 1, to = n, row_of_first = row;
  // Without a valid first number all final numbers are written. A last below first means up to the
  // end: with 8 numbers, first 3 and a missing last (-1), numbers 3 to 8 are taken.
  if (kind == final_numbers && first >= 1) {
    from = first;
    to = last < first ? n : last;
    row_of_first = row;
  }
  // The first number taken lands in row itself, whatever its index: with from = 3, number 5 goes
  // to row + 2.
  auto target_row = [&](int i) { return row_of_first + i - from; };
  const auto series = o->measurement_series_state();
  std::string date = date_provider ? date_provider() : today();
  if (!average) {
    int column = col + series.count;
    write_cell_text(sheet, row - 4, column, date);
    write_cell_text(sheet, row - 3, column, series.product);
    write_cell_text(sheet, row - 2, column, series.sample);
    write_cell_text(sheet, row - 1, column, std::to_string(series.count));
    if (row < 0 || column < 0) return;
    for (int i = from; i <= to; ++i) write_cell_number_and_format(sheet, target_row(i), column, value(i), decimals(i));
    return;
  }
  // The average is due only when the last measurement of the series is reached; calls before that
  // do nothing, so a script can issue the command after every measurement.
  if (series.n < 1 || series.n != series.count) return;
  int column = col + series.n + 1;
  write_cell_text(sheet, row - 4, column, date);
  write_cell_text(sheet, row - 3, column, series.product);
  write_cell_text(sheet, row - 2, column, series.sample);
  write_cell_text(sheet, row - 1, column, "Average");
  if (row < 0 || col < 0) return;
  for (int i = from; i <= to; ++i) {
    float sum = 0;
    // The measurements stand in columns col + 1 to col + n, the average follows in col + n + 1.
    // With col = 2 and n = 3, columns 3, 4 and 5 are averaged into column 6. The save command must
    // have filled them with the same sheet, row and col, since the values come from the cells and
    // not from the owner.
    for (int c = col + 1; c <= col + series.n; ++c) sum += static_cast<float>(read_cell_number(sheet, target_row(i), c));
    write_cell_number_and_format(sheet, target_row(i), column, sum / static_cast<float>(series.n), decimals(i));
  }
}

// Item 2 of the line selects the command and the arguments start at item 3; item 1 is not looked
// at. Names must match exactly, including case, and an unknown name does nothing.
void Treport_window::execute_command(const std::string& line) {
  const std::string name = item_from_string_comma(line, 2);
  auto item = [&](int n) { return item_from_string_comma(line, n); };
  auto minus_one = [&](int n) { return integer_from_string_minus_one_as_default(item(n)); };

  if (name == "clear") {
    clear_workbook();
    clear_this_sheet();
    reset_dimensions();
  } else if (name == "write cell text") {
    // The three cell commands share one layout: content in item 3, sheet in 4, row in 5, column in
    // 6. Rows and columns go through formula_integer here, while the save commands below accept
    // plain integers only.
    write_cell_text(item(4), formula_integer(item(5)), formula_integer(item(6)), item(3));
  } else if (name == "write cell number") {
    write_cell_number(item(4), formula_integer(item(5)), formula_integer(item(6)), formula_value(item(3)));
  } else if (name == "write optical function to cell") {
    float value = 0;
    // A function the owner cannot evaluate writes 0, so the cell does not keep an older value. The
    // same happens without an owner.
    if (owner_ && !owner_->function_evaluation(item(3), value)) value = 0;
    write_cell_number(item(4), formula_integer(item(5)), formula_integer(item(6)), value);
  } else if (name == "rename sheet") {
    // Sheets are numbered from 0. A missing or unreadable index becomes -1 and fails the range
    // test.
    int index = minus_one(3);
    if (index >= 0 && index < no_sheets()) rename_numbered_sheet(index, item(4));
  } else if (name == "append sheet") {
    create_sheet(item(3));
  } else if (name == "save fit parameter names" || name == "save fit parameter values" ||
             name == "save final number names" || name == "save final number values" ||
             name == "save optical function names" || name == "save optical function values") {
    if (!owner_) return;
    const std::string sheet = item(3);
    int row = minus_one(4), col = minus_one(5);
    if (row < 0 || col < 0) return;
    bool names = name.find("names") != std::string::npos;
    // Six commands share this branch; the kind and the choice between names and values are read
    // from the command name. A new command added to the condition above must contain one of these
    // phrases, or it is treated as optical functions.
    int kind = name.find("fit parameter") != std::string::npos ? fit_parameters
               : name.find("final number") != std::string::npos ? final_numbers
                                                                 : optical_functions;
    report_window_owner& o = *owner_;
    int n = kind == fit_parameters ? o.no_fit_parameters() : kind == final_numbers ? o.no_final_numbers() : o.no_optical_functions();
    int from = 1, to = n;
    if (kind == final_numbers) {
      // Same range rule as in series_command. "x,save final number values,Results,2,3,4,6" writes
      // numbers 4, 5 and 6 to rows 2, 3 and 4 of column 3.
      int first = minus_one(6), last = minus_one(7);
      if (first >= 1) {
        from = first;
        to = last < first ? n : last;
      }
    }
    for (int i = from; i <= to; ++i) {
      int r = row + i - from;
      if (names) {
        write_cell_text(sheet, r, col,
                        kind == fit_parameters ? o.fitparameter_name(i)
                        : kind == final_numbers ? o.final_number_name(i)
                                                : o.optical_function_name(i));
      } else if (kind == fit_parameters) {
        write_cell_number_and_format(sheet, r, col, o.fitparameter(i), o.fitparameter_decimals(i));
      } else if (kind == final_numbers) {
        write_cell_number_and_format(sheet, r, col, o.final_number_value(i), o.final_number_decimals(i));
      } else {
        write_cell_number_and_format(sheet, r, col, o.optical_function(i), o.optical_function_decimals(i));
      }
    }
  } else if (name == "measurement series save fit parameter values") {
    // The index range counts for final numbers only, so the other two kinds pass 0, 0.
    series_command(item(3), minus_one(4), minus_one(5), fit_parameters, 0, 0, false);
  } else if (name == "measurement series average fit parameter values") {
    series_command(item(3), minus_one(4), minus_one(5), fit_parameters, 0, 0, true);
  } else if (name == "measurement series save final number values") {
    series_command(item(3), minus_one(4), minus_one(5), final_numbers, minus_one(6), minus_one(7), false);
  } else if (name == "measurement series average final number values") {
    series_command(item(3), minus_one(4), minus_one(5), final_numbers, minus_one(6), minus_one(7), true);
  } else if (name == "measurement series save optical function values") {
    series_command(item(3), minus_one(4), minus_one(5), optical_functions, 0, 0, false);
  } else if (name == "measurement series average optical function values") {
    series_command(item(3), minus_one(4), minus_one(5), optical_functions, 0, 0, true);
  } else if (name == "set column width") {
    int sheet_index = minus_one(3), col = minus_one(4), width = minus_one(5);
    if (sheet_index >= 0 && col >= 0 && width >= 0) set_column_width(sheet_index, col, width);
  }
}

// ---------------------------------------------------------------------------
// Formula functions over blocks of cells

namespace {
// A rectangle of cells with both corners included, so r1 = r2 and c1 = c2 is one cell. The sizes
// are computed in long long because r2 - r1 can exceed int.
struct block {
  std::string sheet;
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  bool valid() const { return c2 >= c1 && r2 >= r1; }
  long long rows() const { return static_cast<long long>(r2) - r1 + 1; }
  long long cols() const { return static_cast<long long>(c2) - c1 + 1; }
};

// Reads "sheet,row1,col1,row2,col2". A missing or unreadable number becomes 0; corners in the
// wrong order are not swapped but make the block invalid.
block parse_block(const std::string& definition) {
  block b;
  b.sheet = item_from_string_comma(definition, 1);
  b.r1 = integer_from_string_null_as_default(item_from_string_comma(definition, 2));
  b.c1 = integer_from_string_null_as_default(item_from_string_comma(definition, 3));
  b.r2 = integer_from_string_null_as_default(item_from_string_comma(definition, 4));
  b.c2 = integer_from_string_null_as_default(item_from_string_comma(definition, 5));
  return b;
}

// Cells outside the sheet read as 0 (as empty cells do); the walk covers the
// part of the block that can hold cells and counts the rest as zeros.
template <class F>
void for_block(Treport_window& w, const block& b, F&& take) {
  // Goes row by row through every position of the block, so the cost follows its size, which is
  // why callers check usable() first. The long long counters let the loops end even when a bound
  // is the largest int.
  for (long long r = b.r1; r <= b.r2; ++r)
    for (long long c = b.c1; c <= b.c2; ++c)
      take(static_cast<float>(w.read_cell_number(b.sheet, static_cast<int>(r), static_cast<int>(c))));
}

// Blocks beyond this many cells are refused (0 / the starting values): a
// formula must not be able to stall the program.
constexpr long long max_block_cells = 20'000'000;
bool usable(const block& b) { return b.valid() && b.rows() * b.cols() <= max_block_cells; }
}  // namespace

float Treport_window::cell_average(const std::string& definition) {
  block b = parse_block(definition);
  if (!usable(b)) return 0.0f;
  float sum = 0;
  for_block(*this, b, [&](float v) { sum += v; });
  // Divides by all positions of the block, so empty cells pull the average down: 4 and an empty
  // cell give 2. AVERAGE in cell formulas leaves empty cells of a range out.
  return sum / static_cast<float>(b.rows()) / static_cast<float>(b.cols());
}

float Treport_window::cell_stddev(const std::string& definition) {
  block b = parse_block(definition);
  if (!usable(b)) return 0.0f;
  // The sums are kept in long double because the variance is a small difference of large numbers,
  // in which float would lose most digits.
  long double sum = 0, sum2 = 0;
  long long n = 0;
  for_block(*this, b, [&](float v) {
    sum += v;
    sum2 += static_cast<long double>(v) * v;
    ++n;
  });
  // One cell has no spread; rounding can make the variance slightly negative.
  if (n < 2) return 0.0f;
  // Sample variance, with n - 1 as divisor. For 2, 4 and 6 the sums are 12 and 56, so (56 - 144 /
  // 3) / 2 = 4 and the result is 2.
  long double variance = (sum2 - sum * sum / n) / (n - 1);
  if (!(variance > 0)) return 0.0f;
  return static_cast<float>(std::sqrt(variance));
}

void Treport_window::range_computation(const std::string& definition, float& min, float& max) {
  // Starting values that ordinary cell values replace at once. For a block that is not usable they
  // are what the caller gets.
  min = 1e30f;
  max = -1e30f;
  block b = parse_block(definition);
  if (!usable(b)) return;
  for_block(*this, b, [&](float v) {
    if (v < min) min = v;
    if (v > max) max = v;
  });
}

float Treport_window::cell_range(const std::string& definition) {
  float mn, mx;
  range_computation(definition, mn, mx);
  // For a block that is not usable this is -1e30 - 1e30 = -2e30, whereas average and standard
  // deviation give 0.
  return mx - mn;
}

float Treport_window::cell_range_minimum(const std::string& definition) {
  float mn, mx;
  range_computation(definition, mn, mx);
  return mn;
}

float Treport_window::cell_range_maximum(const std::string& definition) {
  float mn, mx;
  range_computation(definition, mn, mx);
  return mx;
}

float Treport_window::evaluate_function(const std::string& function_text) {
  const std::string tag = lower_case(item_from_string_comma(function_text, 1));
  // Cuts off the tag and its comma and leaves the block definition: "AVERAGE,Data,1,1,3,2" has a
  // tag of 7 letters, so the rest from position 8 is "Data,1,1,3,2".
  std::string definition = tag.size() + 1 < function_text.size() ? function_text.substr(tag.size() + 1) : std::string();
  if (tag == "average") return cell_average(definition);
  if (tag == "stddev") return cell_stddev(definition);
  if (tag == "range") return cell_range(definition);
  if (tag == "minimum") return cell_range_minimum(definition);
  if (tag == "maximum") return cell_range_maximum(definition);
  // An unknown tag yields this fixed number, not an error.
  return 42.0f;
}

// ---------------------------------------------------------------------------
// Blocks

void Treport_window::clear_cells(int row1, int col1, int row2, int col2) {
  worksheet& ws = active_sheet();
  // Rows and columns count from 1 here and both corners belong to the block. Clipping to the sheet
  // limits lets callers pass oversized blocks.
  int r1 = std::max(row1, 1), c1 = std::max(col1, 1);
  int r2 = std::min(row2, max_sheet_rows), c2 = std::min(col2, max_sheet_cols);
  if (r2 < r1 || c2 < c1) return;
  // Only existing cells can hold a text; the rest are empty already.
  std::vector<worksheet::key> hits;
  for (const auto& [k, c] : ws.cells()) {
    // Keys count from 0, hence the + 1. The keys are collected first because erasing cells inside
    // this loop would disturb the walk over the same container.
    int r = worksheet::key_row(k) + 1, col = worksheet::key_col(k) + 1;
    if (r >= r1 && r <= r2 && col >= c1 && col <= c2) hits.push_back(k);
  }
  for (auto k : hits) {
    workbook_cell* c = ws.cell_for_writing(worksheet::key_row(k), worksheet::key_col(k));
    // A cell without a format is removed entirely. One with a format must stay, or clearing its
    // content would lose the format too.
    if (!c->has_format()) {
      ws.erase(worksheet::key_row(k), worksheet::key_col(k));
      continue;
    }
    c->kind = cell_kind::empty;
    c->text.clear();
    c->formula.clear();
  }
}

void Treport_window::set_column_width(int sheet_index, int col, int new_width) {
  // Sheet and column count from 0 here, unlike in clear_cells. The width is stored divided by 256,
  // so 2560 becomes 10.
  if (sheet_index < 0 || sheet_index >= no_sheets() || col < 0 || col >= max_sheet_cols) return;
  model_.sheets[static_cast<std::size_t>(sheet_index)].column_widths()[col] = new_width / 256.0;
}
