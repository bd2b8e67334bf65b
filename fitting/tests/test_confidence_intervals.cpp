// Confidence interval of a fit parameter: the search must land on the
// boundary where the model leaves the confidence limits, for a deviation that
// is an exact quadratic in the parameters (so the boundary has a closed form);
// with a second parameter the others are re-fitted at every trial, so the
// boundary is the one of the profile deviation. A start value of 0 is refused,
// every fit parameter gets its var mode and value back, a model that never
// leaves the limits gives "no result" after the stated number of trials, and
// a model that never re-enters the limits still ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "fitting/confidence_intervals.h"
#include "simplex_test_engine.h"

namespace {

// The confidence limits as the spectra list keeps them: set_model_errors
// takes the present deviation as the reference; the model is outside (measure
// 1) once its deviation exceeds the reference by more than `band`.
struct limits_engine : fit_test_engine {
  float band = 0.25f;
  float reference = 0.0f;
  int model_error_calls = 0;
  int violation_calls = 0;
  std::vector<float> tested_values;  // master 0 at every reading of the measure
  // Replaces the band rule when set.
  std::function<float()> measure;

  void set_model_errors() override {
    ++model_error_calls;
    reference = model();
  }
  float violation_of_confidence_limits() override {
    ++violation_calls;
    tested_values.push_back(m(0));
    if (measure) return measure();
    return current > reference + band ? 1.0f : 0.0f;
  }
};

// The number after the given start of a board line; NaN when no line has it.
double reported(const std::string& start) {
  for (const std::string& line : message_board().lines())
    if (line.rfind(start, 0) == 0) return std::stod(line.substr(start.size()));
  return std::nan("");
}

bool board_has(const std::string& text) {
  for (const std::string& line : message_board().lines())
    if (line == text) return true;
  return false;
}

class confidence_test : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    e.state.time_threshold = 0.0f;
    e.state.deviation_threshold = 0.0f;
    e.state.tolerance = 1e-7f;
  }
  limits_engine e;
};

struct quadratic_case {
  const char* name;
  float v;      // start value (the minimum of the deviation)
  float k;      // curvature
  float band;   // allowed rise of the deviation
};

class one_parameter : public confidence_test, public ::testing::WithParamInterface<quadratic_case> {};

// D(x) = 1 + k (x - v)^2 leaves the limits at v +- sqrt(band / k). The search
// reports the first value found outside, one final step beyond the boundary
// at most (the steps end below 1/100 of the first step 0.01 |v|).
TEST_P(one_parameter, limits_match_closed_form) {
  const quadratic_case c = GetParam();
  e.band = c.band;
  e.add_master("X", c.v);
  e.model = [&] { return 1.0f + c.k * (e.m(0) - c.v) * (e.m(0) - c.v); };
  e.fit_master(0);
  e.list.find_confidence_interval(1, 1);

  const double half = std::sqrt(static_cast<double>(c.band) / c.k);
  const double final_step = 4.0 * 0.01 * std::fabs(c.v) / 100.0;
  const double upper = reported("Upper limit of confidence interval: ");
  const double lower = reported("Lower limit of confidence interval found: ");
  EXPECT_GE(upper, c.v + half - 1e-5 * std::fabs(c.v));
  EXPECT_LE(upper, c.v + half + final_step);
  EXPECT_LE(lower, c.v - half + 1e-5 * std::fabs(c.v));
  EXPECT_GE(lower, c.v - half - final_step);
  EXPECT_EQ(e.model_error_calls, 1);
  // A single parameter is never re-fitted: every trial is one recalculation.
  EXPECT_EQ(e.state.fit_iterations, 0);
  // The parameter and its source are back at the start value.
  EXPECT_FLOAT_EQ(e.m(0), c.v);
  EXPECT_FLOAT_EQ(e.list.item(0)->best_value, c.v);
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_downhill);
}

INSTANTIATE_TEST_SUITE_P(
    quadratics, one_parameter,
    ::testing::Values(quadratic_case{"positive", 10.0f, 2.0f, 0.5f},    // [9.5, 10.5]
                      quadratic_case{"negative", -10.0f, 2.0f, 0.5f},   // [-10.5, -9.5]
                      quadratic_case{"narrow", 3.0f, 400.0f, 0.01f},    // +- 0.005
                      quadratic_case{"wide", 1.0f, 1.0f, 0.16f}),       // [0.6, 1.4]
    [](const ::testing::TestParamInfo<quadratic_case>& i) { return std::string(i.param.name); });

// D(x, y) = 1 + 2 t^2 + u^2 + 2 t u with t = x - 10, u = y - 5. Re-fitting y
// at each x gives the profile 1 + t^2, which leaves the limits at t = +-0.5;
// without the re-fit the boundary would lie at t = +-0.354.
TEST_F(confidence_test, other_parameters_are_refitted_at_every_trial) {
  e.band = 0.25f;
  e.add_master("X", 10.0f);
  e.add_master("Y", 5.0f);
  e.model = [&] {
    const float t = e.m(0) - 10.0f, u = e.m(1) - 5.0f;
    return 1.0f + 2.0f * t * t + u * u + 2.0f * t * u;
  };
  e.fit_master(0);
  e.fit_master(1);
  e.list.find_confidence_interval(1, 1);
  EXPECT_NEAR(reported("Upper limit of confidence interval: "), 10.5, 0.01);
  EXPECT_NEAR(reported("Lower limit of confidence interval found: "), 9.5, 0.01);
  EXPECT_GT(e.state.fit_iterations, 0);
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_FLOAT_EQ(e.m(0), 10.0f);
  EXPECT_FLOAT_EQ(e.m(1), 5.0f);
}

TEST_F(confidence_test, every_parameter_gets_its_mode_and_value_back) {
  e.add_master("X", 10.0f);
  e.add_master("Y", 5.0f);
  e.add_master("Z", 2.0f);
  e.model = [&] { return 1.0f + (e.m(0) - 10.0f) * (e.m(0) - 10.0f) + (e.m(1) - 4.0f) * (e.m(1) - 4.0f); };
  e.fit_master(0, var_mode_honey);
  e.fit_master(1, var_mode_start_center, 0.0f, 10.0f);
  e.fit_master(2, var_mode_frozen);
  e.list.find_confidence_interval(1, 1);
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_honey);
  EXPECT_EQ(e.list.item(1)->var_mode, var_mode_start_center);
  EXPECT_EQ(e.list.item(2)->var_mode, var_mode_frozen);
  // Y was re-fitted towards 4 during the run and is back at 5 in the list
  // and in its source.
  EXPECT_FLOAT_EQ(e.list.item(1)->best_value, 5.0f);
  EXPECT_FLOAT_EQ(e.m(0), 10.0f);
  EXPECT_FLOAT_EQ(e.m(1), 5.0f);
  EXPECT_FLOAT_EQ(e.m(2), 2.0f);
}

TEST_F(confidence_test, start_value_zero_is_refused) {
  e.add_master("X", 0.0f);
  e.model = [&] { return e.m(0) * e.m(0); };
  e.fit_master(0, var_mode_grid_10, -1.0f, 1.0f);
  e.list.find_confidence_interval(1, 1);
  EXPECT_TRUE(board_has("The parameter value is 0 - no confidence interval can be searched."));
  EXPECT_EQ(e.violation_calls, 0);
  EXPECT_EQ(e.model_error_calls, 0);
  EXPECT_EQ(e.updates.load(), 0);
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_grid_10);
  EXPECT_FLOAT_EQ(e.m(0), 0.0f);
}

// A row outside the list does nothing (the board keeps what it had).
TEST_F(confidence_test, row_outside_the_list_does_nothing) {
  e.add_master("X", 1.0f);
  e.fit_master(0);
  message_board().clear();
  message_board_message("kept");
  e.list.find_confidence_interval(2, 1);
  e.list.find_confidence_interval(0, 1);
  EXPECT_EQ(message_board().lines(), std::vector<std::string>{"kept"});
  EXPECT_EQ(e.violation_calls, 0);
}

// Never outside: the upward steps 0.01 v (1 + 2 + 4 + ...) pass 2 v at the
// 7th trial, the downward ones pass v / 2 at the 6th; both sides report no
// result.
TEST_F(confidence_test, model_inside_everywhere_gives_no_result_on_both_sides) {
  e.add_master("X", 10.0f);
  e.model = [] { return 1.0f; };
  e.measure = [] { return 0.0f; };
  e.fit_master(0);
  e.list.find_confidence_interval(1, 1);
  EXPECT_EQ(e.violation_calls, 13);
  EXPECT_TRUE(board_has("Model stays within experimental limits even for twice the original value."));
  EXPECT_TRUE(board_has("Model stays within experimental limits even for half the fit parameter value."));
  const std::vector<std::string> lines = message_board().lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Computation stopped - no result!")), 2);
  EXPECT_TRUE(std::isnan(reported("Upper limit of confidence interval: ")));
  ASSERT_EQ(e.tested_values.size(), 13u);
  EXPECT_NEAR(e.tested_values[6], 10.0f + 0.1f * 127.0f, 1e-3f);
  EXPECT_NEAR(e.tested_values[12], 10.0f - 0.1f * 63.0f, 1e-3f);
  EXPECT_FLOAT_EQ(e.m(0), 10.0f);
}

// Once outside on a side the model never comes back in (as if the limits
// moved with it): the stepping back into the range gives up after 200 steps
// each time, and the search still ends with its iteration limit.
TEST_F(confidence_test, stepping_back_into_the_range_is_bounded) {
  e.add_master("X", 10.0f);
  e.model = [] { return 1.0f; };
  // The upper search tries values at or above 10 only, the lower one values
  // at or below; the lower one begins with the first value below 10.
  bool out_above = false, out_below = false, lower_side = false;
  e.measure = [&] {
    const float x = e.m(0);
    if (x < 10.0f) lower_side = true;
    if (x > 10.3f) out_above = true;
    if (x < 9.7f) out_below = true;
    return (lower_side ? out_below : out_above) ? 1.0f : 0.0f;
  };
  e.fit_master(0);
  e.list.find_confidence_interval(1, 1);
  // Per side: the first leaving (3 trials), then at most 19 iterations of at
  // most 200 steps back and 200 out again.
  const int bound = 2 * (10 + (confidence_interval_max_iterations - 1) * 2 * confidence_interval_max_steps);
  EXPECT_GE(e.violation_calls, 2 * confidence_interval_max_steps);
  EXPECT_LE(e.violation_calls, bound);
  EXPECT_FALSE(std::isnan(reported("Upper limit of confidence interval: ")));
  EXPECT_FALSE(std::isnan(reported("Lower limit of confidence interval found: ")));
  EXPECT_FLOAT_EQ(e.m(0), 10.0f);
}

}  // namespace
