/*
 * Turns formula text into a node tree plus a flat stack program, and runs that program for given
 * arguments. Text goes through FunktionsAnalyse, which inserts spectrum positions, normalises the
 * characters and hands the result to formula_builder; the builder splits terms recursively and
 * then emits instructions. Both evaluators share one loop, run, which reads the module values when
 * it executes, so changed values need no new parse while changed names do. A failing step yields 0
 * and the first error is kept beside the value. The random generator behind RND and GAUSS is also
 * kept here.
 */
#include "core/equation.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/text_routines.h"

namespace equation {

// Compiled instructions hold the addresses of these variables, so an assignment is seen by the
// next evaluation of every existing tree. They are single precision: a parameter of 0.1 is read
// back as about 0.10000000149.
float c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0;
float func_reference = 0, func_measurement = 0;
float master_time = 0;
float master_deviation = 0;
int no_masters = 0;
std::vector<std::string> master_name(1);
std::vector<float> master_value(1, 0.0f);
std::vector<std::string> spectrum_name_for_equations;
std::vector<float> spectrum_value_for_equations;
formula_function_server* function_server = nullptr;

namespace {

// Function names a formula may use, in the order of fn_code.
enum fn_code : std::uint8_t {
  fn_parentheses, fn_abs, fn_atan, fn_asin, fn_acos, fn_cos, fn_exp, fn_frac, fn_int, fn_ln,
  fn_sin, fn_si, fn_log, fn_sqr, fn_sqrt, fn_tan, fn_sinh, fn_cosh, fn_tanh, fn_rect, fn_rects,
  fn_step, fn_cot, fn_rnd, fn_gauss, fn_of, fn_iq, fn_fp, fn_spectr, fn_count
};

// The position in this table is the function code itself. The parser and function_code search it
// by whole name, so SI and SIN cannot be confused, but an entry moved here without moving its
// enumerator would make formulas call another function.
constexpr std::string_view function_names[fn_count] = {
    "",     "ABS",  "ATAN", "ASIN", "ACOS", "COS",   "EXP",  "FRAC", "INT", "LN",
    "SIN",  "SI",   "LOG",  "SQR",  "SQRT", "TAN",   "SINH", "COSH", "TANH", "RECT",
    "RECTS", "STEP", "COT", "RND",  "GAUSS", "OF",   "IQ",   "FP",   "SPECTR"};

// Instruction codes of the compiled program (reverse Polish order).
enum op_code : std::uint8_t {
  op_number,     // push number
  op_argument,   // push argument `index` (X, Y, Z, Re, Im)
  op_cell,       // push *cell (C1..C6, REFERENCE, MEASUREMENT, TIME)
  op_deviation,  // push master_deviation (not in the strict evaluator)
  op_master,     // push master_value[index]
  op_spectrum,   // bare SPECTR: no value
  op_negate,
  op_add,
  op_subtract,
  op_multiply,
  op_divide,     // top: dividend, below it: divisor (the divisor is evaluated first)
  op_power,
  op_function,   // apply fn to the top
};

constexpr double infinity = std::numeric_limits<double>::infinity();
// Calls of the function server that may nest (OF evaluates user functions,
// which may use OF again).
constexpr int max_server_nesting = 32;
// Counts server calls in progress across all evaluations, not per tree, because a nested
// evaluation starts its own run with a fresh error_state and could not see the depth otherwise.
int server_nesting = 0;

// Rounds to the nearest integer, halves to even.
double round_half_even(double a) {
  // std::round takes halves away from zero, so an exact half is redone on a/2: 2.5 gives 3 first,
  // then 2*round(1.25) = 2, while 3.5 gives 2*round(1.75) = 4.
  double r = std::round(a);
  if (std::fabs(r - a) == 0.5) r = 2.0 * std::round(a / 2.0);
  return r;
}

bool to_int(double a, int& out) {
  const double r = round_half_even(a);
  // The test is written as a negated "inside the range" so that NaN, for which both comparisons
  // are false, is refused too. It must come before the cast, since converting a double outside the
  // int range is undefined. On failure out keeps its old value.
  if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
  out = static_cast<int>(r);
  return true;
}

// How many master parameters a formula can name: those at positions
// 1..no_masters that the table holds.
std::size_t named_masters() {
  // no_masters is a public variable and may disagree with the table, so the smaller bound counts:
  // no_masters 5 with 4 table entries gives 3, because entry 0 is unused.
  return static_cast<std::size_t>(std::max(0, std::min<int>(no_masters, static_cast<int>(master_name.size()) - 1)));
}

}  // namespace

// Builds one tree from a prepared text (blanks removed, upper case).
class formula_builder {
 public:
  explicit formula_builder(formula_tree& tree) : tree_(tree) {
    // The names are upper-cased once per parse to match the upper-case formula text. Position k of
    // master_name lands at masters_[k - 1], a shift that master_position undoes.
    for (std::size_t k = 1; k <= named_masters(); ++k) masters_.push_back(upper_case(master_name[k]));
  }

  formula_error build(std::string_view text) {
    // Instructions are emitted only after an error-free parse, because on failure the root is -1
    // and emit would use it as an index.
    tree_.root_ = node(text, 0);
    if (error_ == formula_error::none) compile();
    return error_;
  }

 private:
  struct split_positions {
    std::size_t plus_minus = std::string_view::npos;
    std::size_t mul_div = std::string_view::npos;
    std::size_t power = std::string_view::npos;
  };

  void fail(formula_error e) {
    // The first failure wins. Once it is set, node returns -1 at once, so the recursion unwinds
    // without replacing the reason.
    if (error_ == formula_error::none) error_ = e;
  }

  std::int32_t add(const Knotentyp& k) {
    tree_.nodes_.push_back(k);
    return static_cast<std::int32_t>(tree_.nodes_.size() - 1);
  }

  std::int32_t leaf(Arttyp art) {
    Knotentyp k;
    k.Art = art;
    return add(k);
  }

  // Rightmost operator of each class at parenthesis depth 0, not at the
  // first position and not directly after "^".
  static split_positions scan(std::string_view term) {
    // Example: in "2*X-3^-1" the scan from the right skips the minus after "^", notes the "^",
    // then meets the minus behind X and returns, giving "2*X" and "3^-1". Taking the rightmost
    // operator makes equal operators group to the left: A-B-C is (A-B)-C, and 2^3^2 is (2^3)^2 =
    // 64.
    split_positions s;
    int depth = 0;
    for (std::size_t i = term.size(); i-- > 0;) {
      const char ch = term[i];
      if (ch == ')') {
        ++depth;
      } else if (ch == '(') {
        --depth;
      } else if (depth == 0 && i >= 1 && term[i - 1] != '^') {
        if (ch == '+' || ch == '-') {
          s.plus_minus = i;
          return s;  // binds loosest: nothing further left matters
        }
        if ((ch == '*' || ch == '/') && s.mul_div == std::string_view::npos) s.mul_div = i;
        if (ch == '^' && s.power == std::string_view::npos) s.power = i;
      }
    }
    return s;
  }

  // Position of the master parameter named exactly `term`, the last equal
  // one winning; 0 when none.
  int master_position(std::string_view term) const {
    for (std::size_t k = masters_.size(); k-- > 0;)
      if (masters_[k] == term) return static_cast<int>(k) + 1;
    return 0;
  }

  std::int32_t binary(std::string_view term, std::size_t at, int depth) {
    Knotentyp k;
    k.Art = Arttyp::Operator;
    k.Op = static_cast<char16_t>(term[at]);
    // Both operands are stored before their operator, so children have lower positions than their
    // parent and the root is the last node. The node is built in a local variable because the
    // recursive calls grow nodes_ and may move its elements.
    k.links = node(term.substr(0, at), depth + 1);
    k.rechts = node(term.substr(at + 1), depth + 1);
    if (error_ != formula_error::none) return -1;
    return add(k);
  }

  // The grammar is checked by hand because from_chars alone would also take words such as INF or
  // NAN, and would stop quietly after the 1 of "1E". out_of_range is set only for well-formed
  // numbers that a double cannot represent, which lets node report bad_number instead of syntax.
  static bool parse_number(std::string_view term, double& value, bool& out_of_range) {
    // Digits, optionally "." and digits (at least one digit in all), then
    // optionally "E" and digits. Signs never reach here.
    std::size_t i = 0, digits = 0;
    while (i < term.size() && term[i] >= '0' && term[i] <= '9') ++i, ++digits;
    if (i < term.size() && term[i] == '.') {
      ++i;
      while (i < term.size() && term[i] >= '0' && term[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < term.size() && term[i] == 'E') {
      ++i;
      const std::size_t start = i;
      while (i < term.size() && term[i] >= '0' && term[i] <= '9') ++i;
      if (i == start) return false;
    }
    if (i != term.size()) return false;
    const auto r = std::from_chars(term.data(), term.data() + term.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      out_of_range = true;
      return false;
    }
    return r.ec == std::errc() && r.ptr == term.data() + term.size();
  }

  static bool variable_kind(std::string_view term, Arttyp& art) {
    struct entry {
      std::string_view name;
      Arttyp art;
    };
    // The enumeration names only const1 and const6, so C2 to C5 are given by their ordinals 10 to
    // 13. Bare SPECTR is accepted at this point and fails only when evaluated; SPECTR(i) was
    // already taken by the function branch of node.
    static constexpr entry table[] = {
        {"X", Arttyp::VarX},
        {"Y", Arttyp::VarY},
        {"Z", Arttyp::VarZ},
        {"REA", Arttyp::VarRe},
        {"IMA", Arttyp::VarIm},
        {"C1", Arttyp::const1},
        {"C2", static_cast<Arttyp>(10)},
        {"C3", static_cast<Arttyp>(11)},
        {"C4", static_cast<Arttyp>(12)},
        {"C5", static_cast<Arttyp>(13)},
        {"C6", Arttyp::const6},
        {"REFERENCE", Arttyp::reference},
        {"MEASUREMENT", Arttyp::measurement},
        {"TIME", Arttyp::time},
        {"DEVIATION", Arttyp::deviation},
        {"SPECTR", Arttyp::spectrum},
    };
    for (const entry& e : table)
      if (e.name == term) {
        art = e.art;
        return true;
      }
    return false;
  }

  // BaueBaum: one node for `term`, recursing into its parts.
  std::int32_t node(std::string_view term, int depth) {
    if (error_ != formula_error::none) return -1;
    // This bounds the recursion here and also that of emit and describe, which follow the same
    // tree. Long chains count as depth, since each split puts the rest on the left: a plain sum of
    // 1001 variables parses, one of 1002 ends as too_deep.
    if (depth > max_formula_depth) {
      fail(formula_error::too_deep);
      return -1;
    }
    // Reached when an operator or a pair of parentheses lacks its content, as in "X+" or "SIN()".
    // Later steps read term[0] and term.back(), which need at least one character.
    if (term.empty()) {
      fail(formula_error::syntax);
      return -1;
    }
    // Master names are tried before any splitting, so a name may contain operator characters, and
    // a master called X hides the argument X.
    if (const int k = master_position(term); k > 0) {
      // The node kinds hold 20 masters, ordinals 20 to 39. Without this test position 21 would
      // become ordinal 40, which is external_function.
      if (k > max_master_positions) {
        fail(formula_error::master_position);
        return -1;
      }
      return leaf(static_cast<Arttyp>(static_cast<int>(Arttyp::master1) + k - 1));
    }
    const split_positions s = scan(term);
    if (s.plus_minus != std::string_view::npos) return binary(term, s.plus_minus, depth);
    if (s.mul_div != std::string_view::npos) return binary(term, s.mul_div, depth);
    // A leading plus leaves no node but still uses up one level of depth, so a long row of plus
    // signs is bounded as well.
    if (term[0] == '+') return node(term.substr(1), depth + 1);
    // The sign is handled after the splits at + - * / and before the one at "^". So -X^2 becomes
    // -(X^2), while -2*X is split at the "*" first and becomes (-2)*X.
    if (term[0] == '-') {
      Knotentyp k;
      k.Art = Arttyp::Vorzeichen;
      k.von = node(term.substr(1), depth + 1);
      if (error_ != formula_error::none) return -1;
      return add(k);
    }
    if (s.power != std::string_view::npos) return binary(term, s.power, depth);
    if (const std::size_t p = term.find('('); p != std::string_view::npos && term.back() == ')') {
      const std::string_view name = term.substr(0, p);
      for (int f = 0; f < fn_count; ++f) {
        if (function_names[f] != name) continue;
        Knotentyp k;
        k.Art = Arttyp::Funktion;
        // The view must come from the static table and not from `name`, which points into the
        // prepared text that is gone once FunktionsAnalyse returns.
        k.Fn = function_names[f];
        // Cuts from behind the first "(" to before the final ")". For "SIN(X+1)" p is 3 and the
        // size 8, so 3 characters from position 4 remain: "X+1".
        k.next = node(term.substr(p + 1, term.size() - p - 2), depth + 1);
        if (error_ != formula_error::none) return -1;
        return add(k);
      }
    }
    double value = 0;
    bool out_of_range = false;
    if (parse_number(term, value, out_of_range) || term == "PI") {
      Knotentyp k;
      k.Art = Arttyp::Zahl;
      k.Za = term == "PI" ? 3.14159265358979323846 : value;
      return add(k);
    }
    if (out_of_range) {
      fail(formula_error::bad_number);
      return -1;
    }
    if (Arttyp art; variable_kind(term, art)) return leaf(art);
    fail(formula_error::syntax);
    return -1;
  }

  static std::uint8_t function_code(std::string_view name) {
    for (int f = 0; f < fn_count; ++f)
      if (function_names[f] == name) return static_cast<std::uint8_t>(f);
    return fn_parentheses;
  }

  // Writes the subtree in the order in which a stack machine needs it, operands before their
  // operation, and tracks the stack height this will reach. The reference k stays valid through
  // the recursion because only program_ grows here, not nodes_.
  void emit(std::int32_t n, int& height, int& max_height) {
    const Knotentyp& k = tree_.nodes_[static_cast<std::size_t>(n)];
    formula_tree::instruction in;
    auto push = [&] {
      if (++height > max_height) max_height = height;
    };
    switch (k.Art) {
      case Arttyp::Vorzeichen:
        emit(k.von, height, max_height);
        in.code = op_negate;
        break;
      case Arttyp::Operator:
        // The divisor is emitted first, which fixes the order of random draws and decides which
        // error is reported: (1/0)/LN(0) gives function_argument from the logarithm, not
        // division_by_zero. op_divide in run relies on this order.
        if (k.Op == u'/') {
          emit(k.rechts, height, max_height);
          emit(k.links, height, max_height);
        } else {
          emit(k.links, height, max_height);
          emit(k.rechts, height, max_height);
        }
        // Two operands are replaced by one result. For 2*X+1 the height goes 1, 2, 1, 2, 1, with a
        // maximum of 2.
        --height;
        in.code = k.Op == u'+'   ? op_add
                  : k.Op == u'-' ? op_subtract
                  : k.Op == u'*' ? op_multiply
                  : k.Op == u'/' ? op_divide
                                 : op_power;
        break;
      case Arttyp::Funktion:
        emit(k.next, height, max_height);
        in.code = op_function;
        in.fn = function_code(k.Fn);
        break;
      case Arttyp::Zahl:
        push();
        in.code = op_number;
        in.number = k.Za;
        break;
      case Arttyp::VarX:
      case Arttyp::VarY:
      case Arttyp::VarZ:
      case Arttyp::VarRe:
      case Arttyp::VarIm:
        push();
        in.code = op_argument;
        in.index = static_cast<int>(k.Art) - static_cast<int>(Arttyp::VarX);
        break;
      case Arttyp::reference:
      case Arttyp::measurement:
      case Arttyp::time: {
        push();
        in.code = op_cell;
        in.cell = k.Art == Arttyp::reference     ? &func_reference
                  : k.Art == Arttyp::measurement ? &func_measurement
                                                 : &master_time;
        break;
      }
      // DEVIATION has a code of its own instead of op_cell so that the strict evaluator can refuse
      // it.
      case Arttyp::deviation:
        push();
        in.code = op_deviation;
        in.cell = &master_deviation;
        break;
      case Arttyp::spectrum:
      case Arttyp::external_function:
        push();
        in.code = op_spectrum;
        break;
      // Only C1 to C6 and the master parameters get here. A constant is bound to its variable's
      // address, a master to its table position: ordinal 22 becomes index 22 - 20 + 1 = 3.
      default: {
        const int art = static_cast<int>(k.Art);
        push();
        if (art >= static_cast<int>(Arttyp::const1) && art <= static_cast<int>(Arttyp::const6)) {
          static float* const constants[6] = {&c1, &c2, &c3, &c4, &c5, &c6};
          in.code = op_cell;
          in.cell = constants[art - static_cast<int>(Arttyp::const1)];
        } else {
          in.code = op_master;
          in.index = art - static_cast<int>(Arttyp::master1) + 1;
        }
        break;
      }
    }
    tree_.program_.push_back(in);
  }

  // run does not test its stack bounds, so the limit is enforced once here. The accepted height,
  // max_formula_depth + 2, must stay below the size of the array in run, max_formula_depth + 4.
  void compile() {
    int height = 0, max_height = 0;
    emit(tree_.root_, height, max_height);
    // The evaluation stack holds at most the tree's height.
    if (max_height > max_formula_depth + 2) fail(formula_error::too_deep);
  }

  formula_tree& tree_;
  std::vector<std::string> masters_;
  formula_error error_ = formula_error::none;
};

namespace {

// Replaces every occurrence of each spectrum name (as typed, case-sensitive,
// in table order) by SPECTR(i). Text inserted for a name is not searched for
// that name again, so a name that occurs in its own replacement cannot loop.
bool replace_spectrum_names(std::string& text) {
  // A name becomes its table position, so a tree depends on the order of the table at parse time.
  // With "Probe" at position 1, "2*Probe" turns into "2*SPECTR(1)".
  for (std::size_t i = 0; i < spectrum_name_for_equations.size(); ++i) {
    const std::string& name = spectrum_name_for_equations[i];
    if (name.empty() || text.find(name) == std::string::npos) continue;
    const std::string replacement = "SPECTR(" + std::to_string(i) + ")";
    std::string out;
    std::size_t pos = 0, found;
    while ((found = text.find(name, pos)) != std::string::npos) {
      out.append(text, pos, found - pos);
      out += replacement;
      pos = found + name.size();
      // Checked at every replacement because text can grow: a one-letter name becomes at least
      // nine characters, so an accepted input of 65536 letters could otherwise swell to many times
      // the limit.
      if (out.size() > max_formula_length) return false;
    }
    out.append(text, pos, std::string::npos);
    if (out.size() > max_formula_length) return false;
    text = std::move(out);
  }
  return true;
}

}  // namespace

formula_ptr FunktionsAnalyse(std::string_view Term, formula_error* error) {
  auto report = [&](formula_error e) {
    if (error) *error = e;
  };
  if (Term.size() > max_formula_length) {
    report(formula_error::too_long);
    return nullptr;
  }
  std::string text(Term);
  // Must run before the upper-casing and blank removal below, since spectrum names are matched
  // exactly as typed, including their blanks and lower-case letters.
  if (!replace_spectrum_names(text)) {
    report(formula_error::too_long);
    return nullptr;
  }
  // Blanks (character 32 only) go, letters a to z become upper case.
  std::string prepared;
  prepared.reserve(text.size());
  for (char ch : text) {
    if (ch == ' ') continue;
    prepared.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
  }
  auto tree = std::make_unique<formula_tree>();
  // The builder works on views into `prepared`, so that string must live and stay unchanged until
  // build returns. On an error the partly filled tree is freed with the unique_ptr.
  const formula_error e = formula_builder(*tree).build(prepared);
  report(e);
  if (e != formula_error::none) return nullptr;
  return tree;
}

// Parses only when the text or a name table has changed. Master and spectrum values are not
// compared, because evaluation reads them afresh. A failed parse is remembered too, so a bad text
// returns the same error without another attempt. The returned pointer belongs to this object and
// becomes invalid when a later call parses again or the object is assigned to or destroyed.
const formula_tree* parsed_formula::tree(std::string_view text, formula_error* error) {
  // Skipping entry 0 requires master_name to hold at least one entry, which its initial value and
  // set_no_masters both ensure.
  const auto masters = master_name.begin() + 1;
  const auto masters_end = masters + static_cast<std::ptrdiff_t>(named_masters());
  if (!parsed_ || text != text_ || spectra_ != spectrum_name_for_equations ||
      !std::equal(masters_.begin(), masters_.end(), masters, masters_end)) {
    text_.assign(text);
    spectra_ = spectrum_name_for_equations;
    masters_.assign(masters, masters_end);
    error_ = formula_error::none;
    tree_ = FunktionsAnalyse(text, &error_);
    parsed_ = true;
  }
  if (error) *error = error_;
  return tree_.get();
}

void parsed_formula::clear() {
  parsed_ = false;
  text_.clear();
  masters_.clear();
  spectra_.clear();
  tree_.reset();
  error_ = formula_error::none;
}

// Entries that remain keep their contents and new ones start empty or 0. Trees parsed earlier keep
// their positions; one that is now beyond the table gives master_position when evaluated.
void set_no_masters(int n) {
  if (n < 0) n = 0;
  no_masters = n;
  master_name.resize(static_cast<std::size_t>(n) + 1);
  master_value.resize(static_cast<std::size_t>(n) + 1, 0.0f);
}

void delete_function(formula_ptr& Fkt) { Fkt.reset(); }

namespace {

struct error_state {
  formula_error first = formula_error::none;
  // Records the error and gives the value of the failing step.
  double fail(formula_error e) {
    if (first == formula_error::none) first = e;
    return 0.0;
  }
  // Keeps infinities and NaN off the evaluation stack. Functions that cannot leave the finite
  // range for a finite argument, such as ATAN or INT, rely on this and return their result
  // unchecked.
  double checked(double r) { return std::isfinite(r) ? r : fail(formula_error::not_finite); }
};

// Without an installed server the value is 0 and no error is recorded. OF passes its argument on
// as a fraction, while IQ and FP round it to an integer, halves to even, so IQ(2.5) asks for
// quantity 2.
double server_call(std::uint8_t fn, double a, error_state& err) {
  if (!function_server) return 0.0;
  int i = 0;
  if (fn != fn_of && !to_int(a, i)) return err.fail(formula_error::function_argument);
  // With 32 calls in progress the next one is refused, which ends a user function that calls
  // itself through OF before the thread's stack runs out of control. The counter must be lowered
  // again after every answer, failed ones included.
  if (server_nesting >= max_server_nesting) return err.fail(formula_error::function_server);
  ++server_nesting;
  server_answer answer;
  if (fn == fn_of)
    answer = function_server->function_evaluation_by_number(static_cast<float>(a));
  else if (fn == fn_iq)
    answer = function_server->int_value(i);
  else
    answer = function_server->fit_parameter_value(i);
  --server_nesting;
  if (!answer.ok) return err.fail(formula_error::function_server);
  return err.checked(answer.value);
}

template <bool Strict>
double apply_function(std::uint8_t fn, double a, error_state& err) {
  constexpr formula_error domain = formula_error::function_argument;
  switch (fn) {
    case fn_parentheses: return a;
    case fn_abs: return std::fabs(a);
    case fn_atan: return std::atan(a);
    case fn_asin:  // arcsin a = arctan(a / sqrt(1 - a^2)); |a| >= 1 is refused
      if (std::fabs(a) >= 1.0) return err.fail(domain);
      return std::atan(a / std::sqrt(1.0 - a * a));
    case fn_acos:
      if (std::fabs(a) >= 1.0) return err.fail(domain);
      return 1.57079632679489661923 - std::atan(a / std::sqrt(1.0 - a * a));
    case fn_cos: return std::cos(a);
    case fn_exp:
      // Two errors are possible for large arguments: EXP(3000) is refused as function_argument,
      // while EXP(1000) passes this test and then fails as not_finite. EXP(-1000) is simply 0.
      if (std::fabs(a) >= 3000.0) return err.fail(domain);
      return err.checked(std::exp(a));
    // Both FRAC and INT cut towards zero, so -2.75 gives INT -2 and FRAC -0.75.
    case fn_frac: return a - std::trunc(a);
    case fn_int: return std::trunc(a);
    case fn_ln:
      if (a <= 0.0) return err.fail(domain);
      return std::log(a);
    case fn_sin: return std::sin(a);
    // The limit value at 0 is given directly, since 0/0 would be NaN.
    case fn_si: return a == 0.0 ? 1.0 : std::sin(a) / a;
    case fn_log:
      if (a <= 0.0) return err.fail(domain);
      return std::log10(a);
    case fn_sqr: return err.checked(a * a);
    case fn_sqrt:
      if (a < 0.0) return err.fail(domain);
      return std::sqrt(a);
    case fn_tan: {
      const double c = std::cos(a);
      if (c == 0.0) return err.fail(domain);
      return err.checked(std::sin(a) / c);
    }
    case fn_cot: {
      const double s = std::sin(a);
      if (s == 0.0) return err.fail(domain);
      return err.checked(std::cos(a) / s);
    }
    case fn_sinh: return err.checked(std::sinh(a));
    case fn_cosh: return err.checked(std::cosh(a));
    case fn_tanh: return std::tanh(a);
    case fn_rect: return std::fabs(a) <= 0.5 ? 1.0 : 0.0;
    // A periodic rectangle of width 0.5 around each integer: 3.2 is 0.2 away from 3 and gives 1,
    // 3.4 is 0.4 away and gives 0.
    case fn_rects: return std::fabs(a - round_half_even(a)) <= 0.25 ? 1.0 : 0.0;
    case fn_step: return a > 0.0 ? 1.0 : 0.0;
    // Maps a draw from [0, 1) to the range from -a up to a: for a = 2 a draw of 0.75 gives 0.25 *
    // 2 * 2 = 1. Every evaluation advances the shared generator, so repeated calls differ.
    case fn_rnd: return (runtime_random() - 0.5) * 2.0 * a;
    case fn_gauss: return err.checked(runtime_gauss(0.0, static_cast<float>(a)));
    case fn_of:
    case fn_iq:
    case fn_fp: return server_call(fn, a, err);
    case fn_spectr: {
      if (Strict) return err.fail(formula_error::not_in_strict);
      int i = 0;
      if (!to_int(a, i) || i < 0 || static_cast<std::size_t>(i) >= spectrum_value_for_equations.size())
        return err.fail(formula_error::spectrum_position);
      return err.checked(spectrum_value_for_equations[static_cast<std::size_t>(i)]);
    }
    default: return err.fail(formula_error::syntax);
  }
}

// b^e. The exponent and e*ln|b| must lie within -3000..3000; a negative base
// needs a whole exponent (even: positive result, odd: negative); 0 to a
// negative power is a division by zero. The value is computed by pow, which
// is exact for whole powers where exp(e*ln b) is not.
double power(double b, double e, error_state& err) {
  // The order of the tests decides the special cases: 1^4000 is already refused here, and 0^0 is 1
  // because the zero exponent is tested before the zero base, whose logarithm must not be taken.
  if (e > 3000.0 || e < -3000.0) return err.fail(formula_error::power_overflow);
  if (e == 0.0) return 1.0;
  if (b == 0.0) return e < 0.0 ? err.fail(formula_error::division_by_zero) : 0.0;
  const double t = e * std::log(std::fabs(b));
  if (t > 3000.0 || t < -3000.0) return err.fail(formula_error::power_overflow);
  const double magnitude = std::pow(std::fabs(b), e);
  if (b > 0.0) return err.checked(magnitude);
  // Whole halves mark even exponents, whole halves of e - 1 odd ones. For (-8)^3 the half is 1.5
  // and odd_half is 1, so the magnitude 512 is negated; for (-4)^0.5 neither is whole and the base
  // is refused.
  const double half = e / 2.0;
  if (half == std::trunc(half)) return err.checked(magnitude);
  const double odd_half = (e - 1.0) / 2.0;
  if (odd_half == std::trunc(odd_half)) return err.checked(-magnitude);
  return err.fail(formula_error::negative_base);
}

template <bool Strict>
formula_result run(const formula_tree& tree, double X, double Y, double Z, double Re, double Im) {
  const double args[5] = {X, Y, Z, Re, Im};
  // Lives on the call stack, so evaluation needs no allocation and a nested evaluation through the
  // function server gets an array of its own.
  double stack[max_formula_depth + 4];
  int top = -1;
  error_state err;
  for (const formula_tree::instruction& in : tree.program()) {
    switch (in.code) {
      case op_number: stack[++top] = in.number; break;
      case op_argument: stack[++top] = err.checked(args[in.index]); break;
      case op_cell: stack[++top] = err.checked(*in.cell); break;
      case op_deviation:
        stack[++top] = Strict ? err.fail(formula_error::not_in_strict) : err.checked(*in.cell);
        break;
      case op_master:
        // The position was valid at parse time but is tested again, since the table may have
        // shrunk. After set_no_masters(2) a tree that uses position 3 gets an error instead of
        // reading past the end.
        stack[++top] = in.index <= no_masters && static_cast<std::size_t>(in.index) < master_value.size()
                           ? err.checked(master_value[static_cast<std::size_t>(in.index)])
                           : err.fail(formula_error::master_position);
        break;
      case op_spectrum: stack[++top] = err.fail(formula_error::spectrum_position); break;
      case op_negate: stack[top] = -stack[top]; break;
      case op_add: --top; stack[top] = err.checked(stack[top] + stack[top + 1]); break;
      // After the decrement stack[top] is the left operand and stack[top + 1] the right one, still
      // intact above the new top.
      case op_subtract: --top; stack[top] = err.checked(stack[top] - stack[top + 1]); break;
      case op_multiply: --top; stack[top] = err.checked(stack[top] * stack[top + 1]); break;
      case op_divide: {
        // top: dividend, below: divisor. |divisor| <= 10^-3000 means 0 in double.
        const double divisor = stack[top - 1];
        --top;
        stack[top] = divisor == 0.0 ? err.fail(formula_error::division_by_zero)
                                    : err.checked(stack[top + 1] / divisor);
        break;
      }
      case op_power: --top; stack[top] = power(stack[top], stack[top + 1], err); break;
      case op_function: stack[top] = apply_function<Strict>(in.fn, stack[top], err); break;
    }
  }
  formula_result r;
  // A compiled program leaves exactly one value. A tree with an empty program leaves top at -1 and
  // gives 0 without an error.
  r.value = top == 0 ? stack[0] : 0.0;
  r.error = err.first;
  // The evaluators differ here for failed formulas. With X = 0, "1/X+5" goes on as 0 + 5, so the
  // standard one returns 5 with division_by_zero, the strict one 0 with the same error.
  if (Strict && !r.ok()) r.value = 0.0;
  return r;
}

}  // namespace

formula_result FunktionsBerechnung(const formula_tree* Fkt, double X, double Y, double Z, double Re, double Im) {
  if (!Fkt) return {infinity, formula_error::missing_formula};
  return run<false>(*Fkt, X, Y, Z, Re, Im);
}

formula_result FunktionsBerechnungImproved(const formula_tree* Fkt, double X, double Y, double Z, double Re,
                                           double Im) {
  if (!Fkt) return {0.0, formula_error::missing_formula};
  return run<true>(*Fkt, X, Y, Z, Re, Im);
}

// The constants are overwritten for good, not restored afterwards, and also when Fkt is null.
// REFERENCE and MEASUREMENT keep whatever an earlier call stored, unlike in
// function_call_complete.
formula_result function_call(const formula_tree* Fkt, double x, double p1, double p2, double p3, double p4,
                             double p5, double p6) {
  c1 = static_cast<float>(p1);
  c2 = static_cast<float>(p2);
  c3 = static_cast<float>(p3);
  c4 = static_cast<float>(p4);
  c5 = static_cast<float>(p5);
  c6 = static_cast<float>(p6);
  return FunktionsBerechnung(Fkt, x, 0, 0, 0, 0);
}

formula_result function_call_complete(const formula_tree* Fkt, double x, double y, double z, double re,
                                      double im, double ref, double meas, double p1, double p2, double p3,
                                      double p4, double p5, double p6) {
  c1 = static_cast<float>(p1);
  c2 = static_cast<float>(p2);
  c3 = static_cast<float>(p3);
  c4 = static_cast<float>(p4);
  c5 = static_cast<float>(p5);
  c6 = static_cast<float>(p6);
  func_reference = static_cast<float>(ref);
  func_measurement = static_cast<float>(meas);
  return FunktionsBerechnung(Fkt, x, y, z, re, im);
}

// Only the call arguments are 0; constants, master parameters, TIME and the other module values
// enter with their current contents.
formula_result funktionsberechnung_aus_string(std::string_view term) {
  formula_error e = formula_error::none;
  formula_ptr tree = FunktionsAnalyse(term, &e);
  if (!tree) return {infinity, e};
  return FunktionsBerechnung(tree.get(), 0, 0, 0, 0, 0);
}

// Returns string literals, so the caller must not free them, and a value outside the enumeration
// still gets a text.
const char* formula_error_text(formula_error e) {
  switch (e) {
    case formula_error::none: return "No error";
    case formula_error::missing_formula: return "No valid formula";
    case formula_error::syntax: return "Syntax error in formula";
    case formula_error::too_deep: return "Formula nested too deeply";
    case formula_error::too_long: return "Formula too long";
    case formula_error::bad_number: return "Number out of range in formula";
    case formula_error::master_position: return "Master parameter not available in formulas";
    case formula_error::function_argument: return "Function argument out of range";
    case formula_error::division_by_zero: return "Division by zero";
    case formula_error::power_overflow: return "Overflow in power";
    case formula_error::negative_base: return "Negative base with a non-integer exponent";
    case formula_error::not_finite: return "Result out of range";
    case formula_error::spectrum_position: return "Unknown spectrum in formula";
    case formula_error::not_in_strict: return "SPECTR and DEVIATION are not available here";
    case formula_error::function_server: return "Function, integral quantity or fit parameter not available";
  }
  return "Unknown error";
}

// Works from the nodes, not the program, so a quotient appears with its dividend first although it
// is evaluated the other way round. "2*x-sin(x)" gives "((2*X)-SIN(X))". Master parameters appear
// as MASTER with their position, because the tree does not store their names.
std::string formula_tree::describe() const {
  struct writer {
    const formula_tree& t;
    std::string out;
    void write(std::int32_t n) {
      const Knotentyp& k = t.node(n);
      const int art = static_cast<int>(k.Art);
      switch (k.Art) {
        case Arttyp::Vorzeichen: out += "(-"; write(k.von); out += ')'; return;
        case Arttyp::Operator:
          out += '(';
          write(k.links);
          out += static_cast<char>(k.Op);
          write(k.rechts);
          out += ')';
          return;
        case Arttyp::Funktion: out += k.Fn; out += '('; write(k.next); out += ')'; return;
        case Arttyp::Zahl: {
          char buf[32];
          // Writes the shortest digits that read back as the same double, at most 24 characters,
          // so the buffer suffices and the error code needs no test.
          const auto r = std::to_chars(buf, buf + sizeof buf, k.Za);
          out.append(buf, r.ptr);
          return;
        }
        case Arttyp::VarX: out += 'X'; return;
        case Arttyp::VarY: out += 'Y'; return;
        case Arttyp::VarZ: out += 'Z'; return;
        case Arttyp::VarRe: out += "REA"; return;
        case Arttyp::VarIm: out += "IMA"; return;
        case Arttyp::reference: out += "REFERENCE"; return;
        case Arttyp::measurement: out += "MEASUREMENT"; return;
        case Arttyp::time: out += "TIME"; return;
        case Arttyp::deviation: out += "DEVIATION"; return;
        case Arttyp::spectrum: out += "SPECTR"; return;
        case Arttyp::external_function: out += "EXTERNAL"; return;
        default:
          // The cases above have taken every other kind, so ordinals up to 14 are constants here
          // and the rest are masters: 11 gives C3, 22 gives MASTER3.
          if (art <= static_cast<int>(Arttyp::const6))
            out += "C" + std::to_string(art - static_cast<int>(Arttyp::const1) + 1);
          else
            out += "MASTER" + std::to_string(art - static_cast<int>(Arttyp::master1) + 1);
          return;
      }
    }
  };
  writer w{*this, {}};
  if (root_ >= 0) w.write(root_);
  return w.out;
}

namespace {
std::mt19937_64& runtime_engine() {
  // Created at the first draw with a fixed seed, so each program start repeats the same sequence
  // unless runtime_random_seed is called.
  static std::mt19937_64 engine(0x5EED5EEDull);
  return engine;
}
}  // namespace

// The shift leaves 53 random bits, as many as a double holds exactly. The largest result is
// therefore (2^53 - 1) / 2^53, and 1 is not reached through rounding.
double runtime_random() { return static_cast<double>(runtime_engine()() >> 11) * 0x1.0p-53; }

// Box-Muller: sqrt(-2 ln u1) cos(2 pi u2) is standard normal for u1 in (0, 1], u2 in [0, 1).
double runtime_gauss(double mean, double sigma) {
  // Turning [0, 1) into (0, 1] keeps the logarithm away from 0. The smallest u1 is 2^-53, so
  // results stay within about 8.6 sigma of the mean. Each call takes two draws, u1 first, and that
  // order is part of a reproducible sequence.
  const double u1 = 1.0 - runtime_random();
  const double u2 = runtime_random();
  return mean + sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

// Restarts the one stream that RND and GAUSS share, so it changes the later draws of both.
void runtime_random_seed(std::uint64_t seed) { runtime_engine().seed(seed); }

}  // namespace equation
