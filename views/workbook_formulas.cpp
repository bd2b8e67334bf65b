/*
 * Computes the value of a cell formula by recursive descent over its text, looking up referenced
 * cells in one worksheet. evaluate_cell_formula creates the shared evaluation_state and the
 * outermost evaluator; a reference to another formula cell starts a nested evaluator on that
 * cell's text with the same state. Whatever cannot be computed is "none" (an empty optional) and
 * travels up through the operators to the result. A referenced formula cell without a value of its
 * own falls back to its saved numeric result, if it has one.
 */
#include "views/workbook_formulas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "views/workbook_model.h"

namespace {

// Limits how many formula cells may be nested in a chain of references, and so the stack used by
// nested evaluators.
constexpr int deepest_formula = 64;

struct cell_ref {
  int row = 0, col = 0;  // 0-based
};

// A value, or none where the formula has no value.
using value = std::optional<double>;

// What one evaluation shares between the formulas it reaches: the cells
// being computed (a cycle has no value) and the values found (each cell is
// computed once, however often it is referenced).
struct evaluation_state {
  std::set<worksheet::key> busy;
  std::map<worksheet::key, std::optional<double>> known;
};

class formula_evaluator {
 public:
  formula_evaluator(const worksheet& sheet, evaluation_state& state, int depth)
      : sheet_(sheet), state_(state), depth_(depth) {}

  // The whole text must be used up: "1+2)" has no value although 1+2 was read.
  value run(const std::string& text) {
    text_ = text;
    at_ = 0;
    value v = expression();
    skip_blanks();
    if (at_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  value expression() {
    // A missing value does not stop the parsing; the remaining operands are still read and the
    // result stays none. Operators of equal rank group from the left.
    value v = term();
    for (;;) {
      if (take('+')) {
        const value r = term();
        v = v && r ? value(*v + *r) : std::nullopt;
      } else if (take('-')) {
        const value r = term();
        v = v && r ? value(*v - *r) : std::nullopt;
      } else {
        return v;
      }
    }
  }

  value term() {
    value v = power();
    for (;;) {
      if (take('*')) {
        const value r = power();
        v = v && r ? value(*v * *r) : std::nullopt;
      } else if (take('/')) {
        const value r = power();
        // Division by zero has no value, so no infinity gets into the later steps.
        v = v && r && *r != 0.0 ? value(*v / *r) : std::nullopt;
      } else {
        return v;
      }
    }
  }

  // As spreadsheets have it: a sign binds before ^ (-2^2 = 4), and ^ is
  // taken from the left (2^3^2 = 64).
  value power() {
    value v = signed_primary();
    while (take('^')) {
      const value exponent = signed_primary();
      // The loop goes on after a missing operand, so that the rest of a chain such as A1^2^3 is
      // still consumed.
      if (!v || !exponent) {
        v.reset();
        continue;
      }
      const double p = std::pow(*v, *exponent);
      // Catches results that are no finite number, such as 0^-1 or (-8)^0.5.
      v = std::isfinite(p) ? value(p) : std::nullopt;
    }
    return v;
  }

  value signed_primary() {
    if (take('-')) {
      const value v = signed_primary();
      return v ? value(-*v) : std::nullopt;
    }
    if (take('+')) return signed_primary();
    return primary();
  }

  // A cell reference at the current position: letters, then digits, each
  // after an optional "$".
  std::optional<cell_ref> reference() {
    skip_blanks();
    // Works on a copy of the position and moves at_ only on success, so the caller can try the
    // same text as something else. "$AB12" gives column 1 * 26 + 2 = 28 and row 12, returned from
    // 0 as 27 and 11. The limits on letters and digits keep both numbers from overflowing.
    std::size_t p = at_;
    if (p < text_.size() && text_[p] == '$') ++p;
    int col = 0, letters = 0;
    while (p < text_.size() && std::isalpha(static_cast<unsigned char>(text_[p])) && letters < 4) {
      col = col * 26 + (std::toupper(static_cast<unsigned char>(text_[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0) return std::nullopt;
    if (p < text_.size() && text_[p] == '$') ++p;
    long row = 0;
    int digits = 0;
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])) && digits < 8) {
      row = row * 10 + (text_[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || row < 1 || row > max_sheet_rows || col > max_sheet_cols) return std::nullopt;
    // A letter, digit or "(" directly behind means that this is part of a longer name or a
    // function call, not a cell.
    if (p < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[p])) || text_[p] == '(')) return std::nullopt;
    at_ = p;
    return cell_ref{static_cast<int>(row - 1), col - 1};
  }

  // The value of a cell: empty 0, a number, a formula's own value; a text none.
  value cell_value(const cell_ref& r) {
    const workbook_cell* c = sheet_.cell(r.row, r.col);
    if (!c) return 0.0;
    switch (c->kind) {
      case cell_kind::empty: return 0.0;
      case cell_kind::number: return c->number;
      case cell_kind::text: return std::nullopt;
      case cell_kind::formula: return formula_cell_value(r, *c);
    }
    return std::nullopt;
  }

  value formula_cell_value(const cell_ref& r, const workbook_cell& c) {
    const worksheet::key k = worksheet::make_key(r.row, r.col);
    // Looked up before the depth test, so a value already found can be used at any depth. A none
    // is remembered as well, so a failing cell is not computed again.
    if (const auto found = state_.known.find(k); found != state_.known.end()) return found->second;
    // A busy cell is being computed further out, so reaching it again is a cycle. Nothing is
    // stored on this path, because the outcome depends on how the cell was reached.
    if (depth_ >= deepest_formula || state_.busy.count(k)) return std::nullopt;
    state_.busy.insert(k);
    // The nested evaluator has its own text and position, so this one can continue where it
    // stopped; only sheet and state are shared.
    formula_evaluator inner(sheet_, state_, depth_ + 1);
    value v = inner.run(c.formula);
    state_.busy.erase(k);
    if (v && !std::isfinite(*v)) v.reset();
    // Thus a referenced formula with a function not known here still counts with its saved number.
    if (!v && c.result_is_number) v = c.number;  // the value the file was saved with
    state_.known[k] = v;
    return v;
  }

  // The numbers of a range's cells (empty and text cells left out); none when
  // a formula cell in it has no value.
  bool range_numbers(const cell_ref& a, const cell_ref& b, std::vector<double>& out) {
    // The corners may come in any order: B3:A1 is the same range as A1:B3.
    const int r0 = std::min(a.row, b.row), r1 = std::max(a.row, b.row);
    const int c0 = std::min(a.col, b.col), c1 = std::max(a.col, b.col);
    const auto& cells = sheet_.cells();
    // Relies on keys being ordered by row first: the walk starts at the first stored cell of row
    // r0 and ends behind row r1. Only stored cells are visited, so a huge, nearly empty range
    // stays cheap.
    for (auto it = cells.lower_bound(worksheet::make_key(r0, 0)); it != cells.end(); ++it) {
      const int row = worksheet::key_row(it->first), col = worksheet::key_col(it->first);
      if (row > r1) break;
      if (col < c0 || col > c1) continue;
      const workbook_cell& c = it->second;
      if (c.kind == cell_kind::number) {
        out.push_back(c.number);
      } else if (c.kind == cell_kind::formula) {
        const value v = formula_cell_value({row, col}, c);
        if (!v) return false;
        out.push_back(*v);
      }
    }
    return true;
  }

  // Called with the opening bracket already taken. All arguments are flattened into one list of
  // numbers: SUM(A1:A3,5) adds the numbers of the range and 5.
  value function(const std::string& name) {
    std::vector<double> numbers;
    int arguments = 0;
    if (!take(')')) {
      do {
        ++arguments;
        const std::size_t start = at_;
        // An argument is a range only if a ":" follows the reference. Otherwise the position goes
        // back to start and the argument is read as an expression, as for A1+2. The continue jumps
        // to the loop's condition, so the comma is still taken.
        if (const auto a = reference(); a && take(':')) {
          const auto b = reference();
          if (!b || !range_numbers(*a, *b, numbers)) return std::nullopt;
          continue;
        }
        at_ = start;
        const value v = expression();
        if (!v) return std::nullopt;
        // A single reference counts as an expression, so an empty cell adds a 0 here: COUNT(A1) is
        // 1, but COUNT(A1:A1) is 0.
        numbers.push_back(*v);
      } while (take(','));
      if (!take(')')) return std::nullopt;
    }
    if (name == "SUM") {
      double s = 0.0;
      for (double x : numbers) s += x;
      return s;
    }
    if (name == "COUNT") return static_cast<double>(numbers.size());
    if (name == "AVERAGE") {
      // Without numbers there is no average, while SUM, MIN and MAX give 0.
      if (numbers.empty()) return std::nullopt;
      double s = 0.0;
      for (double x : numbers) s += x;
      return s / static_cast<double>(numbers.size());
    }
    if (name == "MIN" || name == "MAX") {
      if (numbers.empty()) return 0.0;
      return name == "MIN" ? *std::min_element(numbers.begin(), numbers.end())
                           : *std::max_element(numbers.begin(), numbers.end());
    }
    // Both counts are needed: one range argument can supply several numbers, and an empty range
    // next to a number supplies only one.
    if ((name == "ABS" || name == "SQRT") && arguments == 1 && numbers.size() == 1) {
      if (name == "ABS") return std::fabs(numbers[0]);
      return numbers[0] >= 0.0 ? value(std::sqrt(numbers[0])) : std::nullopt;
    }
    return std::nullopt;
  }

  value primary() {
    skip_blanks();
    if (at_ >= text_.size()) return std::nullopt;
    if (take('(')) {
      const value v = expression();
      return take(')') ? v : std::nullopt;
    }
    const char c = text_[at_];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      std::size_t end = at_;
      while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.')) ++end;
      if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
        // The exponent belongs to the number only if a digit follows. In "2e" the "e" is left
        // over, and the formula ends without a value.
        if (e < text_.size() && std::isdigit(static_cast<unsigned char>(text_[e]))) {
          end = e;
          while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
        }
      }
      double v = 0.0;
      if (!workbook_parse_number(text_.substr(at_, end - at_), v)) return std::nullopt;
      at_ = end;
      return v;
    }
    // References are tried before function names, since both start with letters. "SUM(" fails as a
    // reference because no digit follows, and at_ still stands on the "S".
    if (const auto r = reference()) return cell_value(*r);
    // A function name and its arguments.
    std::string name;
    std::size_t p = at_;
    while (p < text_.size() && std::isalpha(static_cast<unsigned char>(text_[p])))
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[p++])));
    if (name.empty()) return std::nullopt;
    at_ = p;
    if (!take('(')) return std::nullopt;
    return function(name);
  }

  const worksheet& sheet_;
  evaluation_state& state_;
  int depth_;
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<double> evaluate_cell_formula(const worksheet& sheet, const std::string& formula) {
  evaluation_state state;
  formula_evaluator e(sheet, state, 0);
  // The evaluator does not know a leading "=", so it is removed here.
  const std::string f = !formula.empty() && formula[0] == '=' ? formula.substr(1) : formula;
  const value v = e.run(f);
  // Sums and products are not checked while computing, so an overflow such as 1e308*10 is turned
  // into none here.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}
