#pragma once
// The formula language. Users type formulas wherever a quantity may depend on
// others (slave parameters, spectrum weights, data fields of X, view
// positions, final numbers, script lines). A formula is parsed once into a
// tree of Knotentyp nodes (FunktionsAnalyse) and evaluated many times
// (FunktionsBerechnung and its companions), typically once per spectral
// point.
//
// Besides the five call arguments X, Y, Z, REA and IMA a formula reads the
// module values below: C1..C6, REFERENCE, MEASUREMENT, TIME, DEVIATION, the
// master parameters by name, spectra by name (written as SPECTR(i)), and,
// through the function server, user functions (OF), integral quantities (IQ)
// and fit parameters (FP).
//
// Evaluation works in double precision on a compact instruction array built
// at parse time: no text handling and no allocation per evaluation. Every
// evaluation returns its value together with an error code, so that callers
// can refuse to store an error value as a result.
//
// All module state is unsynchronised and belongs to the model's thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace equation {

// Kind of a tree node (one byte, ordinals as stored by older trees).
enum class Arttyp : std::uint8_t {
  Vorzeichen = 0,  // unary minus
  Operator = 1,
  Funktion = 2,
  Zahl = 3,  // number
  VarX = 4,
  VarY = 5,
  VarZ = 6,
  VarRe = 7,
  VarIm = 8,
  const1 = 9,  // const1..const6 are 9..14
  const6 = 14,
  reference = 15,
  measurement = 16,
  time = 17,
  deviation = 18,
  spectrum = 19,
  master1 = 20,  // master1..master20 are 20..39
  master20 = 39,
  external_function = 40,  // never produced by the parser
};

// Highest master parameter position a formula can name.
inline constexpr int max_master_positions = 20;

// One tree node. Child references are positions in the owning tree's node
// array (-1: none). The payload fields used depend on Art.
struct Knotentyp {
  Arttyp Art = Arttyp::Zahl;
  char16_t Op = 0;         // Operator: one of + - * / ^
  std::int32_t von = -1;   // Vorzeichen: the negated operand
  std::int32_t links = -1; // Operator: left operand
  std::int32_t rechts = -1;// Operator: right operand
  std::int32_t next = -1;  // Funktion: the argument
  std::string_view Fn;     // Funktion: name (at most 6 characters), empty for parentheses
  double Za = 0.0;         // Zahl: the number
};

// Why an evaluation or a parse failed.
enum class formula_error : std::uint8_t {
  none = 0,
  missing_formula,     // no tree (the text did not parse)
  syntax,              // parse: the text is no formula
  too_deep,            // parse: nesting deeper than max_formula_depth
  too_long,            // parse: longer than max_formula_length
  bad_number,          // parse: a number outside the double range
  master_position,     // parse: a master parameter beyond position 20;
                       // evaluation: its position is no longer in the table
  function_argument,   // a function outside its domain (LN(0), SQRT(-1) ...)
  division_by_zero,    // x/0, and 0 to a negative power
  power_overflow,      // exponent or e*ln|b| outside -3000..3000
  negative_base,       // negative base with a non-integer exponent
  not_finite,          // a result that double precision cannot hold (or NaN)
  spectrum_position,   // bare SPECTR, or SPECTR(i) outside the spectrum table
  not_in_strict,       // SPECTR and DEVIATION in the strict evaluator
  function_server,     // the function server reported failure, or calls nested too deeply
};

// A short English text for messages ("Division by zero" ...).
const char* formula_error_text(formula_error e);

// Value of an evaluation. `value` is what callers of the formula language
// have always received (see the evaluators); `error` is the first error met.
struct formula_result {
  double value = 0.0;
  formula_error error = formula_error::none;
  bool ok() const { return error == formula_error::none; }
};

// Limits that keep parsing bounded on any input.
inline constexpr int max_formula_depth = 1000;
inline constexpr std::size_t max_formula_length = 65536;

// A parsed formula: its nodes (root at root()) and the instruction array the
// evaluators run.
class formula_tree {
 public:
  struct instruction {
    std::uint8_t code = 0;
    std::uint8_t fn = 0;
    std::int32_t index = 0;
    double number = 0.0;
    const float* cell = nullptr;
  };

  std::int32_t root() const { return root_; }
  const Knotentyp& node(std::int32_t i) const { return nodes_[static_cast<std::size_t>(i)]; }
  std::size_t node_count() const { return nodes_.size(); }
  const std::vector<instruction>& program() const { return program_; }
  // Writes the tree fully parenthesised, e.g. "((2*X)+SIN(X))"; for tests
  // and diagnostics.
  std::string describe() const;

 private:
  friend class formula_builder;
  std::vector<Knotentyp> nodes_;
  std::vector<instruction> program_;
  std::int32_t root_ = -1;
};

using formula_ptr = std::unique_ptr<formula_tree>;

// Answer of the function server: the value and whether it could be computed.
struct server_answer {
  float value = 0.0f;
  bool ok = true;
};

// The function server answers OF, IQ and FP. The engine main window
// implements it and installs itself into `function_server`.
class formula_function_server {
 public:
  virtual ~formula_function_server() = default;
  // OF(a): the user function with the number a (rounded to Single).
  virtual server_answer function_evaluation_by_number(float the_number) = 0;
  // IQ(a): the integral quantity round(a), counted from 1.
  virtual server_answer int_value(int i) = 0;
  // FP(a): the fit parameter round(a), counted from 1.
  virtual server_answer fit_parameter_value(int i) = 0;
};

// ---- Module state (one instance for the whole program) ----
extern float c1, c2, c3, c4, c5, c6;
extern float func_reference, func_measurement;
extern float master_time;
extern float master_deviation;
extern int no_masters;
// Positions 1..no_masters; position 0 is not used.
extern std::vector<std::string> master_name;
extern std::vector<float> master_value;
// Positions from 0, parallel tables.
extern std::vector<std::string> spectrum_name_for_equations;
extern std::vector<float> spectrum_value_for_equations;
// Not owned; none (nullptr) until the engine main window installs itself.
extern formula_function_server* function_server;

// ---- Operations ----
// Sets no_masters and resizes master_name and master_value to n + 1 entries.
void set_no_masters(int n);

// Parses a formula; none (nullptr) on a syntax error. When `error` is given it
// receives the reason (formula_error::none on success).
formula_ptr FunktionsAnalyse(std::string_view Term, formula_error* error = nullptr);

// A formula kept parsed for evaluations over and over (a final number at
// every step of a fit): parsed again only when its text, or the names a
// parse turns into positions (the master parameters' and the spectra's),
// differ from those of the last parse.
class parsed_formula {
 public:
  parsed_formula() = default;
  // A copy starts unparsed: the tree stays with the original.
  parsed_formula(const parsed_formula&) {}
  parsed_formula& operator=(const parsed_formula&) {
    clear();
    return *this;
  }
  // The tree of `text`; none on a syntax error, whose reason goes to *error.
  const formula_tree* tree(std::string_view text, formula_error* error = nullptr);

 private:
  void clear();

  bool parsed_ = false;
  std::string text_;
  std::vector<std::string> masters_;  // master_name[1..no_masters] at the parse
  std::vector<std::string> spectra_;  // spectrum_name_for_equations at the parse
  formula_ptr tree_;
  formula_error error_ = formula_error::none;
};

// Standard evaluator. A missing tree gives +infinity (the old 10^3000) with
// error missing_formula. An error inside gives 0 for the failing function or
// operation and the evaluation goes on with that value; the result carries
// the first error.
formula_result FunktionsBerechnung(const formula_tree* Fkt, double X, double Y = 0, double Z = 0,
                                   double Re = 0, double Im = 0);
// Strict evaluator: 0 for a missing tree or when any error occurred (the
// error is reported). SPECTR and DEVIATION are errors here.
formula_result FunktionsBerechnungImproved(const formula_tree* Fkt, double X, double Y = 0, double Z = 0,
                                           double Re = 0, double Im = 0);

// Stores p1..p6 into c1..c6 (as Single), then FunktionsBerechnung(Fkt, x, 0, 0, 0, 0).
formula_result function_call(const formula_tree* Fkt, double x, double p1, double p2, double p3,
                             double p4, double p5, double p6);
// Also stores ref and meas into func_reference and func_measurement.
formula_result function_call_complete(const formula_tree* Fkt, double x, double y, double z, double re,
                                      double im, double ref, double meas, double p1, double p2, double p3,
                                      double p4, double p5, double p6);
// Parses, evaluates with all arguments 0 and frees the tree; +infinity with
// the parse error when the text does not parse.
formula_result funktionsberechnung_aus_string(std::string_view term);
// Frees the tree and sets Fkt to none; accepts none.
void delete_function(formula_ptr& Fkt);

// The program's run-time random generator (RND, GAUSS and the fluctuation
// of master parameters draw from it).
double runtime_random();                              // uniform in [0, 1)
double runtime_gauss(double mean, double sigma);      // normal distribution
void runtime_random_seed(std::uint64_t seed);

}  // namespace equation
