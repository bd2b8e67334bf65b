#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/plot_parameters.h"
#include "fitting/user_function.h"
#include "fitting/user_function_display.h"
#include "test_support.h"

TEST(UserFunction, LookupTable) {
  user_function f;
  f.lut_x = {1, 2, 4};
  f.lut_y = {10, 20, 40};
  struct {
    float x, y;
  } cases[] = {{3, 30}, {0, 10}, {5, 40}, {2, 20}, {1.5f, 15}};
  for (auto c : cases) EXPECT_FLOAT_EQ(f.lut(c.x), c.y) << c.x;
  f.lut_x = {1};
  f.lut_y = {5};
  EXPECT_EQ(f.lut(1), 0.0f);
}

TEST(UserFunction, SourcesAndInterpolation) {
  user_function f;
  f.the_function = "2*X";
  f.parse_formula();
  EXPECT_FLOAT_EQ(f.y(0.25f), 0.5f);
  f.np = 3;
  f.min = 0;
  f.max = 1;
  f.imported_data = {1, 3, 7};
  f.lut_x = {0, 1};
  f.lut_y = {5, 5};
  f.use_lut = true;
  EXPECT_FLOAT_EQ(f.y(0.25f), 5.0f);
  f.use_imported_data = true;  // imported data win
  EXPECT_FLOAT_EQ(f.y(0.25f), 2.0f);
  EXPECT_FLOAT_EQ(f.interpol(1.0f), 7.0f);  // exactly at max: the last value
  EXPECT_FLOAT_EQ(f.interpol(2.0f), 7.0f);
  EXPECT_FLOAT_EQ(f.interpol(-1.0f), 1.0f);

  // A formula that fails gives 0, never the evaluator's error value.
  user_function g;
  g.the_function = "LN(X)";
  g.parse_formula();
  EXPECT_EQ(g.y(-1.0f), 0.0f);
  g.the_function = "1+";
  g.parse_formula();
  EXPECT_EQ(g.y(1.0f), 0.0f);
}

// With weight sin(Theta) the cumulative distribution is 1 - cos(Theta), so
// ladder step k lies at arccos(1 - k/90).
TEST(AngleDistribution, LadderInvertsTheCumulativeDistribution) {
  angle_distribution a;
  a.parse_formula();
  a.compute_ladder();
  ASSERT_EQ(a.ladder.size(), 91u);
  EXPECT_EQ(a.ladder[0], 0.0f);
  EXPECT_EQ(a.ladder[90], 90.0f);
  for (int k = 1; k < 90; ++k) {
    const double expected = std::acos(1.0 - k / 90.0) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(a.ladder[static_cast<std::size_t>(k)], expected, 0.6) << k;
  }
  for (int i = 0; i < 200; ++i) {
    const float v = a.a_value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 90.0f);
  }
}

TEST(UserFunction, LadderFailuresKeepTheOldLadder) {
  user_function f;
  f.the_function = "0";
  f.parse_formula();
  f.ladder = {1, 2};
  f.compute_ladder();  // integral 0
  EXPECT_EQ(f.ladder, (std::vector<float>{1, 2}));
  f.np = 1;
  f.compute_ladder();
  EXPECT_EQ(f.ladder, (std::vector<float>{1, 2}));
  user_function empty;
  EXPECT_EQ(empty.a_value(), 0.0f);
}

TEST(UserFunction, RecordRoundTrip) {
  user_function out;
  out.the_function = "X*X";
  out.lut_x = {0, 1};
  out.lut_y = {2, 3};
  out.use_imported_data = true;
  out.np = 4;
  out.min = 1;
  out.max = 2;
  out.imported_data = {1, 2, 3, 4};
  out.spectral_unit = spec_unit_type::wavenumber;
  out.display_parameters->title = "my plot";
  angle_distribution in;
  round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s); },
                [&](object_stream& s) {
                  in.load_config(s);
                  EXPECT_TRUE(s.at_end());
                });
  EXPECT_EQ(in.the_function, "X*X");
  EXPECT_EQ(in.lut_y, out.lut_y);
  EXPECT_TRUE(in.use_imported_data);
  EXPECT_TRUE(in.use_formula);
  EXPECT_EQ(in.np, 4);
  EXPECT_EQ(in.imported_data, out.imported_data);
  EXPECT_EQ(in.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_EQ(in.display_parameters->title, "my plot");
  EXPECT_EQ(in.ladder.size(), 4u);  // rebuilt after loading

  // A short stream changes nothing.
  auto bytes = bytes_at(current_object_generation, [&](object_stream& s) { out.store_config(s); });
  bytes.resize(bytes.size() - 2);
  user_function kept;
  object_stream s(bytes);
  EXPECT_THROW(kept.load_config(s), stream_error);
  EXPECT_EQ(kept.the_function, "");
  EXPECT_EQ(kept.np, 20);
}

namespace {
// Counts of n draws in equal bins of [lo, hi].
std::vector<int> histogram(const user_function& f, int n, int bins, double lo, double hi) {
  std::vector<int> counts(static_cast<std::size_t>(bins), 0);
  for (int i = 0; i < n; ++i) {
    const double v = f.a_value();
    int b = static_cast<int>((v - lo) / (hi - lo) * bins);
    b = std::clamp(b, 0, bins - 1);
    ++counts[static_cast<std::size_t>(b)];
  }
  return counts;
}
// Pearson's chi-square of the counts against a cumulative distribution.
template <class Cdf>
double chi_square(const std::vector<int>& counts, int n, double lo, double hi, Cdf cdf) {
  const int bins = static_cast<int>(counts.size());
  double chi2 = 0;
  for (int b = 0; b < bins; ++b) {
    const double a = lo + (hi - lo) * b / bins, z = lo + (hi - lo) * (b + 1) / bins;
    const double expected = n * (cdf(z) - cdf(a));
    const double d = counts[static_cast<std::size_t>(b)] - expected;
    chi2 += d * d / expected;
  }
  return chi2;
}
}  // namespace

// Draws of an isotropic angle distribution (weight sin Theta) follow the
// cumulative distribution 1 - cos Theta: chi-square of 9 bins of 10 degrees
// against it (8 degrees of freedom; 40 is far beyond the 1e-5 quantile).
TEST(AngleDistribution, DrawsFollowTheSineWeight) {
  equation::runtime_random_seed(12345);
  angle_distribution a;
  a.parse_formula();
  a.compute_ladder();
  const int n = 20000;
  const auto counts = histogram(a, n, 9, 0.0, 90.0);
  const double chi2 = chi_square(counts, n, 0.0, 90.0,
                                 [](double t) { return 1.0 - std::cos(t * std::numbers::pi / 180.0); });
  EXPECT_LT(chi2, 40.0);
  // Nearly four times as many draws between 80 and 90 degrees as between 10 and 20.
  EXPECT_GT(counts[8], 3 * counts[1]);
}

// y = x on [0, 1] from each source: the formula "X", the table (0,0)-(1,1)
// and imported data i/200 on 201 points give the same values and draws with
// density 2x (cumulative x^2). Draws are uniform within a ladder step, so
// the grid is fine enough for the steps not to show in bins of 0.1.
TEST(UserFunction, EverySourceGivesTheSameLinearFunctionAndDraws) {
  struct source {
    const char* name;
    void (*set)(user_function&);
  } sources[] = {
      {"formula", [](user_function& f) { f.the_function = "X"; }},
      {"table",
       [](user_function& f) {
         f.use_formula = false;
         f.use_lut = true;
         f.lut_x = {0, 1};
         f.lut_y = {0, 1};
       }},
      {"imported",
       [](user_function& f) {
         f.use_formula = false;
         f.use_imported_data = true;
         f.imported_data.resize(201);
         for (int i = 0; i <= 200; ++i) f.imported_data[static_cast<std::size_t>(i)] = i / 200.0f;
       }},
  };
  for (const source& s : sources) {
    SCOPED_TRACE(s.name);
    user_function f;
    f.np = 201;
    s.set(f);
    f.parse_formula();
    for (float x : {0.0f, 0.35f, 0.5f, 0.97f, 1.0f}) EXPECT_NEAR(f.y(x), x, 1e-6f);
    f.compute_ladder();
    ASSERT_EQ(f.ladder.size(), static_cast<std::size_t>(f.np));
    equation::runtime_random_seed(777);
    const int n = 20000;
    const auto counts = histogram(f, n, 10, 0.0, 1.0);
    EXPECT_LT(chi_square(counts, n, 0.0, 1.0, [](double x) { return x * x; }), 45.0);
  }
}

// The edit window's model: values from the chosen source on the window's
// grid, the lookup table from workbook columns or rows (sorted), a single
// number keeping the old table, and what closing writes back.
TEST(UserFunctionDisplay, RecalcTableImportsAndTakeBack) {
  ui();
  user_function f;
  f.the_function = "2*X";
  f.np = 5;
  f.parse_formula();
  Tuser_function_display d(f);
  EXPECT_EQ(d.no_points, 5);
  EXPECT_EQ(d.formula_editor, "2*X");
  d.recalc();
  ASSERT_EQ(d.y_data.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(d.y_data[static_cast<std::size_t>(i)], 2.0f * i / 4.0f);

  // Columns at the cursor (B2): x in B, y in C, unsorted.
  cursor_workbook book;
  book.r = 1;
  book.c = 1;
  const double pts[][2] = {{4, 40}, {1, 10}, {2, 20}};
  for (int i = 0; i < 3; ++i) {
    book.put(2 + i, 2, pts[i][0]);
    book.put(2 + i, 3, pts[i][1]);
  }
  ASSERT_TRUE(d.import_lut_columns(book));
  EXPECT_EQ(f.lut_x, (std::vector<float>{1, 2, 4}));
  struct {
    float x, y;
  } cases[] = {{3, 30}, {0, 10}, {5, 40}, {2, 20}};
  for (auto c : cases) EXPECT_FLOAT_EQ(f.lut(c.x), c.y) << c.x;

  // Written as rows and read back in that layout.
  cursor_workbook rows;
  d.export_lut_rows(rows);
  EXPECT_EQ(rows.at("Sheet1", 1, 3).number, 4.0);
  EXPECT_EQ(rows.at("Sheet1", 2, 2).number, 20.0);
  f.lut_x.clear();
  f.lut_y.clear();
  ASSERT_TRUE(d.import_lut_rows(rows));
  EXPECT_EQ(f.lut_y, (std::vector<float>{10, 20, 40}));

  // A single number: a warning, the table stays.
  cursor_workbook one;
  one.put(1, 1, 9);
  one.put(1, 2, 9);
  ui().clear_log();
  EXPECT_FALSE(d.import_lut_columns(one));
  EXPECT_EQ(f.lut_x.size(), 3u);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Warning: not enough data points to create lookup table!");

  // The table as the source; then imported data, whose values stay.
  d.use_formula = false;
  d.use_lut = true;
  d.set_range(1, 4, 4, spec_unit_type::none);
  d.recalc();
  EXPECT_EQ(d.y_data, (std::vector<float>{10, 20, 30, 40}));
  d.use_lut = false;
  d.use_imported_data = true;
  d.y_data = {5, 6, 7, 8};
  d.recalc();
  EXPECT_EQ(d.y_data, (std::vector<float>{5, 6, 7, 8}));
  d.active = false;
  d.take_back();
  EXPECT_FALSE(f.active);
  EXPECT_TRUE(f.use_imported_data);
  EXPECT_EQ(f.np, 4);
  EXPECT_EQ(f.min, 1.0f);
  EXPECT_EQ(f.imported_data, (std::vector<float>{5, 6, 7, 8}));
  EXPECT_FLOAT_EQ(f.y(2.5f), 6.5f);

  // Without a window library the edit keeps the function and rebuilds the ladder.
  f.ladder.clear();
  f.edit();
  EXPECT_EQ(f.imported_data, (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(f.ladder.size(), 4u);
}
