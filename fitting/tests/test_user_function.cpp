#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/plot_parameters.h"
#include "fitting/user_function.h"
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
