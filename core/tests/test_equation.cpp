#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/equation.h"

using namespace equation;

namespace {

constexpr double pi = 3.14159265358979323846;

// Resets the module tables so that tests do not see each other's values.
class Formula : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    c1 = c2 = c3 = c4 = c5 = c6 = 0;
    func_reference = func_measurement = master_time = master_deviation = 0;
    set_no_masters(0);
    spectrum_name_for_equations.clear();
    spectrum_value_for_equations.clear();
    function_server = nullptr;
  }
  // Master parameters at positions 1, 2, ... with these names and values.
  static void set_masters(std::initializer_list<std::pair<const char*, float>> masters) {
    set_no_masters(static_cast<int>(masters.size()));
    std::size_t k = 0;
    for (const auto& [name, value] : masters) {
      master_name[++k] = name;
      master_value[k] = value;
    }
  }
  static std::string tree_of(const std::string& text) {
    formula_ptr t = FunktionsAnalyse(text);
    return t ? t->describe() : "<none>";
  }
  static formula_result standard(const std::string& text, double x = 0) {
    formula_ptr t = FunktionsAnalyse(text);
    EXPECT_TRUE(t) << text;
    return FunktionsBerechnung(t.get(), x);
  }
  static formula_result strict(const std::string& text, double x = 0) {
    formula_ptr t = FunktionsAnalyse(text);
    EXPECT_TRUE(t) << text;
    return FunktionsBerechnungImproved(t.get(), x);
  }
};

TEST_F(Formula, TreeShapeFollowsPrecedenceAndRightToLeftSearch) {
  struct shape_case {
    const char* text;
    const char* tree;
  };
  const shape_case cases[] = {
      {"2 * x", "(2*X)"},
      {"2*X", "(2*X)"},
      {"X-Y-Z", "((X-Y)-Z)"},          // left-associative: rightmost operator splits
      {"X*Y/Z", "((X*Y)/Z)"},
      {"X+Y*Z", "(X+(Y*Z))"},
      {"X*Y+Z", "((X*Y)+Z)"},
      {"-X^2", "(-(X^2))"},           // sign looser than ^
      {"-X*Y", "((-X)*Y)"},           // sign tighter than *
      {"2^3^2", "((2^3)^2)"},         // ^ left-associative too
      {"2^-1", "(2^(-1))"},           // sign after ^ belongs to the exponent
      {"+X", "X"},                    // leading + makes no node
      {"-(-X)", "(-((-X)))"},
      {"2*(-3)", "(2*((-3)))"},
      {"((X))", "((X))"},           // plain parentheses nest
      {"sin(x)", "SIN(X)"},
      {"SIN(X)*COS(Y)", "(SIN(X)*COS(Y))"},
      {"SI(X)+SINH(X)", "(SI(X)+SINH(X))"},
      {"rea+ima", "(REA+IMA)"},
      {"c1*c6+reference-measurement", "(((C1*C6)+REFERENCE)-MEASUREMENT)"},
      {"time/deviation", "(TIME/DEVIATION)"},
      {"1E5", "1e+05"},
      {"pi", "3.141592653589793"},
      {"SPECTR", "SPECTR"},
  };
  for (const auto& c : cases) EXPECT_EQ(tree_of(c.text), c.tree) << c.text;
}

TEST_F(Formula, TextsThatDoNotParse) {
  const char* cases[] = {"2*-3", "X/-2",  "1E-5",    "1E+5",  "SIN X", "OF(1,2)", "(X",     "",
                         "X)",   "SIN()", "FOO(X)",  "X Y",   "--X",   "X\t+1",   "2(X)",   "(X)(Y)",
                         "X+",   "*X",    "SQRT(X",  "1.2.3", ".",     "E5",      "X^",     "SIN(X)COS(X)"};
  for (const char* text : cases) {
    formula_error e = formula_error::none;
    EXPECT_EQ(FunktionsAnalyse(text, &e), nullptr) << text;
    EXPECT_EQ(e, formula_error::syntax) << text;
  }
  formula_error e = formula_error::none;
  EXPECT_EQ(FunktionsAnalyse("1E400", &e), nullptr);
  EXPECT_EQ(e, formula_error::bad_number);
}

struct value_case {
  const char* text;
  double x;
  double standard;  // value of the standard evaluator
  formula_error error;
};

TEST_F(Formula, ValuesOfOperatorsAndPowers) {
  const value_case cases[] = {
      {"-X^2", 3, -9, formula_error::none},
      {"2^3^2", 0, 64, formula_error::none},
      {"2^-1", 0, 0.5, formula_error::none},
      {"(-2)^3", 0, -8, formula_error::none},
      {"(-2)^2", 0, 4, formula_error::none},
      {"(-2)^-1", 0, -0.5, formula_error::none},
      {"0^0", 0, 1, formula_error::none},
      {"2^10", 0, 1024, formula_error::none},
      {"10^-2", 0, 0.01, formula_error::none},
      {"X^0.5", 9, 3, formula_error::none},
      {"10-4-3", 0, 3, formula_error::none},
      {"8/4/2", 0, 1, formula_error::none},
      {"2*3+4*5", 0, 26, formula_error::none},
      {"2*(-3)", 0, -6, formula_error::none},
      {"-(-X)", 4, 4, formula_error::none},
      {"1E5", 0, 1e5, formula_error::none},
      {"1.5E2+.5", 0, 150.5, formula_error::none},
      // Errors: the failing operation gives 0 and evaluation goes on.
      {"(-8)^(1/3)", 0, 0, formula_error::negative_base},
      {"(-8)^(1/3)+1", 0, 1, formula_error::negative_base},
      {"0^-1", 0, 0, formula_error::division_by_zero},
      {"1/0", 0, 0, formula_error::division_by_zero},
      {"3+1/(X-X)", 2, 3, formula_error::division_by_zero},
      {"2^4000", 0, 0, formula_error::power_overflow},
      {"10^(0-4000)", 0, 0, formula_error::power_overflow},
      {"(1/1E300)^20", 0, 0, formula_error::power_overflow},
      {"10^400", 0, 0, formula_error::not_finite},
      {"1E300*1E300", 0, 0, formula_error::not_finite},
  };
  for (const auto& c : cases) {
    const formula_result s = standard(c.text, c.x);
    EXPECT_NEAR(s.value, c.standard, 1e-12 * std::max(1.0, std::fabs(c.standard))) << c.text;
    EXPECT_EQ(s.error, c.error) << c.text;
    const formula_result t = strict(c.text, c.x);
    EXPECT_EQ(t.error, c.error) << c.text;
    if (c.error == formula_error::none)
      EXPECT_EQ(t.value, s.value) << c.text;
    else
      EXPECT_EQ(t.value, 0.0) << c.text;
  }
  // Whole powers are exact, not exp(e ln b) approximations.
  EXPECT_EQ(standard("3^5").value, 243.0);
  EXPECT_EQ(standard("(-3)^3").value, -27.0);
}

TEST_F(Formula, ValuesOfFunctions) {
  const double e = std::exp(1.0);
  const value_case cases[] = {
      {"ABS(-3)", 0, 3, formula_error::none},
      {"ATAN(1)", 0, pi / 4, formula_error::none},
      {"ASIN(0.5)", 0, pi / 6, formula_error::none},
      {"ACOS(0.5)", 0, pi / 3, formula_error::none},
      {"ACOS(0)", 0, pi / 2, formula_error::none},
      {"COS(PI)", 0, -1, formula_error::none},
      {"SIN(PI/2)", 0, 1, formula_error::none},
      {"EXP(1)", 0, e, formula_error::none},
      {"LN(EXP(2))", 0, 2, formula_error::none},
      {"LOG(1000)", 0, 3, formula_error::none},
      {"FRAC(-2.75)", 0, -0.75, formula_error::none},
      {"INT(-2.75)", 0, -2, formula_error::none},
      {"SQR(-3)", 0, 9, formula_error::none},
      {"SQRT(16)", 0, 4, formula_error::none},
      {"TAN(PI/4)", 0, 1, formula_error::none},
      {"COT(PI/4)", 0, 1, formula_error::none},
      {"SINH(1)", 0, (e - 1 / e) / 2, formula_error::none},
      {"COSH(1)", 0, (e + 1 / e) / 2, formula_error::none},
      {"TANH(1)", 0, (e - 1 / e) / (e + 1 / e), formula_error::none},
      {"TANH(1000)", 0, 1, formula_error::none},
      {"SI(0)", 0, 1, formula_error::none},
      {"SI(PI/2)", 0, 2 / pi, formula_error::none},
      {"STEP(0)", 0, 0, formula_error::none},
      {"STEP(0.001)", 0, 1, formula_error::none},
      {"RECT(0.5)", 0, 1, formula_error::none},
      {"RECT(-0.5)", 0, 1, formula_error::none},
      {"RECT(0.51)", 0, 0, formula_error::none},
      {"RECTS(1.25)", 0, 1, formula_error::none},
      {"RECTS(1.3)", 0, 0, formula_error::none},
      {"RECTS(2.5)", 0, 0, formula_error::none},  // halves to even: 2.5 - 2
      {"OF(1)+IQ(1)+FP(1)", 0, 0, formula_error::none},  // no function server
      // Domain errors give 0 for the function.
      {"SQRT(-1)+5", 0, 5, formula_error::function_argument},
      {"ASIN(1)", 0, 0, formula_error::function_argument},
      {"ASIN(-1)", 0, 0, formula_error::function_argument},
      {"ACOS(1)", 0, 0, formula_error::function_argument},
      {"ACOS(-1)", 0, 0, formula_error::function_argument},
      {"LN(0)", 0, 0, formula_error::function_argument},
      {"LOG(0-1)", 0, 0, formula_error::function_argument},
      {"EXP(3000)", 0, 0, formula_error::function_argument},
      {"COT(0)", 0, 0, formula_error::function_argument},
      {"EXP(1000)", 0, 0, formula_error::not_finite},
      {"2+SQRT(-1)*LN(0)", 0, 2, formula_error::function_argument},
  };
  for (const auto& c : cases) {
    const formula_result s = standard(c.text, c.x);
    EXPECT_NEAR(s.value, c.standard, 1e-12) << c.text;
    EXPECT_EQ(s.error, c.error) << c.text;
    const formula_result t = strict(c.text, c.x);
    EXPECT_EQ(t.error, c.error) << c.text;
    if (c.error != formula_error::none) {
      EXPECT_EQ(t.value, 0.0) << c.text;
    }
  }
}

TEST_F(Formula, ArgumentsAndModuleValues) {
  formula_ptr t = FunktionsAnalyse("X+10*Y+100*Z+1000*REA+10000*IMA");
  ASSERT_TRUE(t);
  EXPECT_EQ(FunktionsBerechnung(t.get(), 1, 2, 3, 4, 5).value, 54321);

  formula_ptr c = FunktionsAnalyse("C1+C2+C3+C4+C5+C6+X");
  ASSERT_TRUE(c);
  const formula_result r = function_call(c.get(), 0.5, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(r.value, 21.5);
  EXPECT_EQ(c6, 6.0f);
  // Constants are read at evaluation time, not at parse time.
  c1 = 100;
  EXPECT_EQ(FunktionsBerechnung(c.get(), 0).value, 120);

  formula_ptr m = FunktionsAnalyse("REFERENCE-MEASUREMENT+Y");
  ASSERT_TRUE(m);
  EXPECT_EQ(function_call_complete(m.get(), 0, 7, 0, 0, 0, 10, 4, 0, 0, 0, 0, 0, 0).value, 13);
  EXPECT_EQ(func_reference, 10.0f);
  EXPECT_EQ(func_measurement, 4.0f);

  master_time = 2500;
  master_deviation = 0.25f;
  EXPECT_EQ(standard("TIME+DEVIATION").value, 2500.25);
  // The strict evaluator does not know DEVIATION.
  const formula_result s = strict("TIME+DEVIATION");
  EXPECT_EQ(s.value, 0);
  EXPECT_EQ(s.error, formula_error::not_in_strict);
  EXPECT_EQ(strict("TIME").value, 2500);
}

TEST_F(Formula, MasterParametersByName) {
  set_masters({{"X", 7}, {"thick", 100}, {"a+b", 3}});
  // A master named X hides the argument X; names compare in upper case.
  EXPECT_EQ(tree_of("X"), "MASTER1");
  EXPECT_EQ(standard("X", 1000).value, 7);
  EXPECT_EQ(standard("Thick*2").value, 200);
  // A name with operator characters is recognised as a whole sub-term.
  EXPECT_EQ(standard("a+b").value, 3);
  EXPECT_EQ(standard("(a + b)*2").value, 6);
  // Values are read at evaluation time.
  formula_ptr t = FunktionsAnalyse("THICK");
  master_value[2] = 50;
  EXPECT_EQ(FunktionsBerechnung(t.get(), 0).value, 50);
  // Two equal names: the later one is used.
  master_name[3] = "THICK";
  EXPECT_EQ(tree_of("thick"), "MASTER3");
  // A tree that outlives a shorter table reports the missing position.
  set_no_masters(2);
  formula_ptr late = FunktionsAnalyse("X");
  set_no_masters(0);
  const formula_result r = FunktionsBerechnung(late.get(), 5);
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(r.error, formula_error::master_position);
}

TEST_F(Formula, MasterParametersBeyondPositionTwentyDoNotParse) {
  set_no_masters(21);
  for (int k = 1; k <= 21; ++k) master_name[static_cast<std::size_t>(k)] = "M" + std::to_string(k);
  EXPECT_EQ(tree_of("M20"), "MASTER20");
  formula_error e = formula_error::none;
  EXPECT_EQ(FunktionsAnalyse("M21+1", &e), nullptr);
  EXPECT_EQ(e, formula_error::master_position);
}

TEST_F(Formula, SpectrumNamesBecomeSpectrumReferences) {
  spectrum_name_for_equations = {"A(X)", "B(X)", "C(X)", "D(X)", "E(X)", "R1(MEASURED)"};
  spectrum_value_for_equations = {0, 0, 0, 0, 0, 0.25f};
  spectrum_name_for_equations[5] = "R1(MEASURED)";
  EXPECT_EQ(tree_of("R1(MEASURED)*2"), "(SPECTR(5)*2)");
  EXPECT_EQ(standard("R1(MEASURED)*2").value, 0.5);
  // The replacement is case-sensitive and runs before upper-casing.
  EXPECT_EQ(tree_of("r1(measured)*2"), "<none>");
  // Every occurrence is replaced.
  EXPECT_EQ(standard("R1(MEASURED)+ R1(MEASURED)").value, 0.5);
  // The strict evaluator does not know SPECTR.
  EXPECT_EQ(strict("R1(MEASURED)").error, formula_error::not_in_strict);
  // A bare SPECTR and a position outside the table have no value.
  EXPECT_EQ(standard("SPECTR+1").error, formula_error::spectrum_position);
  const formula_result r = standard("SPECTR(6)+1");
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(r.error, formula_error::spectrum_position);
  EXPECT_EQ(standard("SPECTR(0-1)").error, formula_error::spectrum_position);
  EXPECT_EQ(standard("SPECTR(1E15)").error, formula_error::spectrum_position);
}

// A kept formula is parsed once and follows the values; a new text, a
// renamed or moved master parameter and a changed spectrum table each give
// a new parse, so that a name always means what a fresh parse makes of it.
TEST_F(Formula, AKeptFormulaIsParsedAgainOnlyWhenItsTextOrTheNamesChange) {
  set_masters({{"D", 7}, {"N", 100}});
  spectrum_name_for_equations = {"T1"};
  spectrum_value_for_equations = {0.5f};
  parsed_formula kept;
  const formula_tree* first = kept.tree("D*2+T1");
  ASSERT_NE(first, nullptr);
  EXPECT_DOUBLE_EQ(FunktionsBerechnung(first, 0).value, 14.5);
  // The same text and names: the same tree, with today's values.
  master_value[1] = 8;
  spectrum_value_for_equations = {0.25f};
  EXPECT_EQ(kept.tree("D*2+T1"), first);
  EXPECT_DOUBLE_EQ(FunktionsBerechnung(kept.tree("D*2+T1"), 0).value, 16.25);

  struct change {
    const char* what;
    void (*apply)();
    double value;  // of "D*2+T1" after it
  };
  const change changes[] = {
      // D is now the second master: 100 * 2 + 0.25.
      {"masters swapped", [] { std::swap(master_name[1], master_name[2]); }, 200.25},
      // No master D any more: D is no name, and the text does not parse.
      {"master renamed", [] { master_name[2] = "E"; }, std::numeric_limits<double>::infinity()},
      {"master back", [] { master_name[2] = "D"; }, 200.25},
      // T1 is now the second spectrum: 100 * 2 + 0.75.
      {"spectra moved",
       [] {
         spectrum_name_for_equations = {"R1", "T1"};
         spectrum_value_for_equations = {0.0f, 0.75f};
       },
       200.75},
      // Fewer masters counted: D at position 2 is not named any more.
      {"fewer masters", [] { no_masters = 1; }, std::numeric_limits<double>::infinity()},
  };
  for (const change& c : changes) {
    c.apply();
    formula_error e = formula_error::none;
    const formula_tree* t = kept.tree("D*2+T1", &e);
    EXPECT_EQ(FunktionsBerechnung(t, 0).value, c.value) << c.what;
    EXPECT_EQ(e == formula_error::none, t != nullptr) << c.what;
  }
  no_masters = 2;

  // A new text is parsed; one that does not parse gives none and its reason.
  EXPECT_DOUBLE_EQ(FunktionsBerechnung(kept.tree("D+1"), 0).value, 101);
  formula_error e = formula_error::none;
  EXPECT_EQ(kept.tree("D+", &e), nullptr);
  EXPECT_NE(e, formula_error::none);
  EXPECT_EQ(kept.tree("D+", &e), nullptr);
  EXPECT_NE(e, formula_error::none);
  EXPECT_DOUBLE_EQ(FunktionsBerechnung(kept.tree("D+2"), 0).value, 102);

  // A copy parses on its own; the original keeps its tree.
  const formula_tree* own = kept.tree("D+2");
  parsed_formula copy = kept;
  const formula_tree* copied = copy.tree("D+2");
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, own);
  EXPECT_EQ(kept.tree("D+2"), own);
  copy = kept;
  EXPECT_NE(copy.tree("D+2"), own);
}

TEST_F(Formula, SpectrumNameInsideItsOwnReplacementCannotLoop) {
  spectrum_name_for_equations = {"S", "("};
  spectrum_value_for_equations = {1.5f, 2.5f};
  // "S" becomes SPECTR(0), whose "(" is then replaced by the second name:
  // the caller's names make the text unusable, but parsing ends.
  formula_error e = formula_error::none;
  EXPECT_EQ(FunktionsAnalyse("S*2", &e), nullptr);
  EXPECT_EQ(e, formula_error::syntax);
  spectrum_name_for_equations = {"S"};
  EXPECT_EQ(standard("S*2").value, 3.0);
  // Growth by replacement is bounded.
  spectrum_name_for_equations = {"S"};
  EXPECT_EQ(FunktionsAnalyse(std::string(20000, 'S'), &e), nullptr);
  EXPECT_EQ(e, formula_error::too_long);
}

TEST_F(Formula, MissingTree) {
  const formula_result s = FunktionsBerechnung(nullptr, 1);
  EXPECT_EQ(s.value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(s.error, formula_error::missing_formula);
  EXPECT_EQ(static_cast<float>(s.value), std::numeric_limits<float>::infinity());
  const formula_result t = FunktionsBerechnungImproved(nullptr, 1);
  EXPECT_EQ(t.value, 0);
  EXPECT_EQ(t.error, formula_error::missing_formula);

  const formula_result bad = funktionsberechnung_aus_string("1+");
  EXPECT_EQ(bad.value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(bad.error, formula_error::syntax);
  EXPECT_EQ(funktionsberechnung_aus_string("2 * pi").value, 2 * pi);

  formula_ptr f = FunktionsAnalyse("X");
  delete_function(f);
  EXPECT_EQ(f, nullptr);
  delete_function(f);  // accepts none
}

class fake_server : public formula_function_server {
 public:
  std::vector<float> numbers;
  std::vector<int> quantities, parameters;
  bool fail = false;
  formula_ptr inner;  // evaluated by OF, to test nesting
  server_answer function_evaluation_by_number(float the_number) override {
    numbers.push_back(the_number);
    if (inner) return {static_cast<float>(FunktionsBerechnung(inner.get(), 0).value), true};
    return {the_number * 10, !fail};
  }
  server_answer int_value(int i) override {
    quantities.push_back(i);
    return {static_cast<float>(i) + 0.5f, !fail};
  }
  server_answer fit_parameter_value(int i) override {
    parameters.push_back(i);
    return {static_cast<float>(-i), !fail};
  }
};

TEST_F(Formula, FunctionServerCalls) {
  fake_server server;
  function_server = &server;
  EXPECT_NEAR(standard("OF(2.4)").value, 24, 1e-5);
  EXPECT_EQ(standard("IQ(2.5)").value, 2.5);   // halves to even: 2
  EXPECT_EQ(standard("FP(3.5)").value, -4);    // halves to even: 4
  EXPECT_EQ(server.numbers, std::vector<float>{2.4f});
  EXPECT_EQ(server.quantities, std::vector<int>{2});
  EXPECT_EQ(server.parameters, std::vector<int>{4});
  EXPECT_EQ(standard("FP(1E12)").error, formula_error::function_argument);

  server.fail = true;
  const formula_result r = standard("1+FP(1)");
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(r.error, formula_error::function_server);
  EXPECT_EQ(strict("IQ(1)").value, 0);
}

TEST_F(Formula, SelfReferringUserFunctionEndsWithAnError) {
  fake_server server;
  server.inner = FunktionsAnalyse("1+OF(1)");
  function_server = &server;
  const formula_result r = standard("OF(1)");
  EXPECT_TRUE(std::isfinite(r.value));
  EXPECT_LE(server.numbers.size(), 40u);
  // The innermost call failed; the outer ones only see its value.
  EXPECT_GT(server.numbers.size(), 10u);
}

TEST_F(Formula, RandomFunctions) {
  runtime_random_seed(42);
  formula_ptr rnd = FunktionsAnalyse("RND(2)");
  formula_ptr gauss = FunktionsAnalyse("GAUSS(3)");
  double sum = 0, sum2 = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double u = FunktionsBerechnung(rnd.get(), 0).value;
    EXPECT_GE(u, -2.0);
    EXPECT_LT(u, 2.0);
    const double g = FunktionsBerechnung(gauss.get(), 0).value;
    sum += g;
    sum2 += g * g;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 3.0, 0.1);
}

TEST_F(Formula, HostileInputIsRefusedWithoutCrashing) {
  formula_error e = formula_error::none;
  const std::string deep = std::string(5000, '(') + "X" + std::string(5000, ')');
  EXPECT_EQ(FunktionsAnalyse(deep, &e), nullptr);
  EXPECT_EQ(e, formula_error::too_deep);
  const std::string deep_signs = std::string(5000, '-') + "X";
  EXPECT_EQ(FunktionsAnalyse(deep_signs, &e), nullptr);

  // Nesting within the limit parses and evaluates.
  const std::string nested = std::string(900, '(') + "X" + std::string(900, ')');
  formula_ptr t = FunktionsAnalyse(nested, &e);
  ASSERT_TRUE(t);
  EXPECT_EQ(FunktionsBerechnung(t.get(), 3).value, 3);
  std::string chain = "1";
  for (int i = 0; i < 998; ++i) chain += "+1";
  t = FunktionsAnalyse(chain);
  ASSERT_TRUE(t);
  EXPECT_EQ(FunktionsBerechnung(t.get(), 0).value, 999);

  EXPECT_EQ(FunktionsAnalyse(std::string(max_formula_length + 1, '1'), &e), nullptr);
  EXPECT_EQ(e, formula_error::too_long);

  // Random texts from the formula alphabet: no crash, and whatever parses
  // evaluates to a finite value or reports an error.
  std::mt19937 gen(7);
  const std::string alphabet = "X1.2E+-*/^()SINCOPQRTGAUF ,";
  for (int i = 0; i < 20000; ++i) {
    std::string text(gen() % 24, ' ');
    for (char& ch : text) ch = alphabet[gen() % alphabet.size()];
    formula_ptr f = FunktionsAnalyse(text);
    if (!f) continue;
    const formula_result r = FunktionsBerechnung(f.get(), 1.5);
    EXPECT_TRUE(!r.ok() || std::isfinite(r.value)) << text;
  }
}

}  // namespace
