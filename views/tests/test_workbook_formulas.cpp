// The values of formula cells: arithmetic as spreadsheets compute it, cell
// references and ranges, the functions, and the formulas that have no value.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "views/workbook_formulas.h"
#include "views/workbook_model.h"

namespace {

// A2 = 1.25, A3 = 2.5, A1 the text "x", A4 = A2 + A3, A5 = A5 (a cycle).
worksheet small_sheet() {
  worksheet s;
  auto text = [&](int r, int c, const char* t) {
    workbook_cell* cell = s.cell_for_writing(r, c);
    cell->kind = cell_kind::text;
    cell->text = t;
  };
  auto number = [&](int r, int c, double v) {
    workbook_cell* cell = s.cell_for_writing(r, c);
    cell->kind = cell_kind::number;
    cell->number = v;
  };
  auto formula = [&](int r, int c, const char* f) {
    workbook_cell* cell = s.cell_for_writing(r, c);
    cell->kind = cell_kind::formula;
    cell->formula = f;
  };
  text(0, 0, "x");
  number(1, 0, 1.25);
  number(2, 0, 2.5);
  formula(3, 0, "A2+A3");
  formula(4, 0, "A5");
  return s;
}

}  // namespace

TEST(WorkbookFormulas, ValuesAsASpreadsheetComputesThem) {
  const worksheet s = small_sheet();
  struct row {
    const char* formula;
    double value;
  };
  const row rows[] = {
      {"A2+A3", 3.75},          {"=A2+A3", 3.75},          {"2*A2-A3/2", 1.25},     {"$A$2*4", 5.0},
      {"(A2+A3)*2", 7.5},       {"1+2*3", 7.0},            {"-2^2", 4.0},           {"2^3^2", 64.0},
      {"2^-1", 0.5},            {"10-4-3", 3.0},           {"A4*2", 7.5},           {"A9+1", 1.0},
      {"SUM(A2:A3)", 3.75},     {"sum(A3:A2)", 3.75},      {"SUM(A1:A4)", 7.5},     {"AVERAGE(A2:A3,5)", 8.75 / 3},
      {"MIN(A2:A3)", 1.25},     {"MAX(A2:A4)", 3.75},      {"COUNT(A1:A4)", 3.0},   {"ABS(-A3)", 2.5},
      {"SQRT(A2*A2*16)", 5.0},  {" 1.5e1 + 1 ", 16.0},
  };
  for (const row& r : rows) {
    const auto v = evaluate_cell_formula(s, r.formula);
    ASSERT_TRUE(v.has_value()) << r.formula;
    EXPECT_NEAR(*v, r.value, 1e-12) << r.formula;
  }
  // No value: a text in arithmetic, a division by 0, a cycle, another
  // worksheet, an unknown function, a formula that does not parse.
  for (const char* f : {"A1+1", "1/0", "A5", "A5+1", "Sheet2!A1", "FOO(1)", "(1+2", "1+", "SQRT(-1)", "AVERAGE(A1:A1)"})
    EXPECT_FALSE(evaluate_cell_formula(s, f).has_value()) << f;
}

// A column where each cell sums all the cells above it doubles at every row
// (A1 = 1, then 1, 2, 4, ...): each cell is computed once per evaluation,
// however often it is referenced; a chain deeper than the limit has no value.
TEST(WorkbookFormulas, SharedReferencesAreComputedOnceAndDeepChainsEnd) {
  worksheet s;
  workbook_cell* first = s.cell_for_writing(0, 0);
  first->kind = cell_kind::number;
  first->number = 1.0;
  for (int r = 1; r < 40; ++r) {
    workbook_cell* c = s.cell_for_writing(r, 0);
    c->kind = cell_kind::formula;
    c->formula = "SUM(A1:A" + std::to_string(r) + ")";
  }
  const auto v = evaluate_cell_formula(s, "A40");
  ASSERT_TRUE(v.has_value());
  EXPECT_DOUBLE_EQ(*v, std::ldexp(1.0, 38));
  for (int r = 0; r < 200; ++r) {
    workbook_cell* c = s.cell_for_writing(r, 1);
    c->kind = cell_kind::formula;
    c->formula = r == 0 ? "1" : "B" + std::to_string(r) + "+1";
  }
  EXPECT_FALSE(evaluate_cell_formula(s, "B200").has_value());
  EXPECT_DOUBLE_EQ(*evaluate_cell_formula(s, "B30"), 30.0);
  // The cell shows its value; a formula without one shows itself.
  EXPECT_EQ(s.formatted_text(29, 1), "30");
  EXPECT_EQ(s.formatted_text(199, 1), "=B199+1");
}
