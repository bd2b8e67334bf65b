// The fit thread and downhill simplex: recovery of known parameters from
// noisy synthetic data, the stop rules with their reasons, the end of a
// simplex that goes round a cycle among neighbouring floats, restarts, honey
// mode, clamping, the size limit, failed starts, and the hand-over of every
// evaluation to the model's thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "core/dispatcher.h"
#include "core/message_board.h"
#include "core/tests/queue_dispatcher.h"
#include "core/tests/scoped_error_popups.h"
#include "simplex_test_engine.h"

namespace {

// Deterministic noise in [-1, 1).
float noise(int i) {
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 12345u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return static_cast<float>(x % 20000u) / 10000.0f - 1.0f;
}

class simplex_test : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    e.state.time_threshold = 0.0f;
    e.state.deviation_threshold = 0.0f;
    e.state.tolerance = 1e-6f;
  }
  fit_test_engine e;
};

// y = a exp(-b x) + c at 60 points with noise of amplitude 0.01; the fit of
// a, b, c by mean squared residual must land within a few noise widths.
TEST_F(simplex_test, recovers_parameters_of_noisy_exponential) {
  const float a0 = 2.0f, b0 = 0.7f, c0 = 0.3f;
  std::vector<float> xs, ys;
  for (int i = 0; i < 60; ++i) {
    const float x = 0.1f * static_cast<float>(i);
    xs.push_back(x);
    ys.push_back(a0 * std::exp(-b0 * x) + c0 + 0.01f * noise(i));
  }
  e.add_master("A", 1.0f);
  e.add_master("B", 0.3f);
  e.add_master("C", 0.0f);
  e.model = [&] {
    double s = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double r = e.m(0) * std::exp(-e.m(1) * xs[i]) + e.m(2) - ys[i];
      s += r * r;
    }
    return static_cast<float>(s / static_cast<double>(xs.size()));
  };
  e.fit_master(0, var_mode_downhill, 0.0f, 10.0f);
  e.fit_master(1, var_mode_downhill, 0.0f, 5.0f);
  e.fit_master(2, var_mode_downhill, -1.0f, 1.0f);
  e.state.no_fit_restarts = 3;
  ASSERT_TRUE(e.run_fit());
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_EQ(e.stop_reason, "VEXOR");
  EXPECT_NEAR(e.m(0), a0, 0.02);
  EXPECT_NEAR(e.m(1), b0, 0.02);
  EXPECT_NEAR(e.m(2), c0, 0.02);
  // The residual is the noise: its mean square is about 0.01^2 / 3.
  EXPECT_LT(e.current, 1e-4f);
  // The list reads the sources back at the best point.
  EXPECT_FLOAT_EQ(e.list.item(0)->best_value, e.m(0));
  EXPECT_EQ(e.state.fit_iterations, e.controller.last_routine()->no_of_trials);
}

struct stop_case {
  const char* name;
  float time_threshold;
  float deviation_threshold;
  int max_iterations;
  float tolerance;
  int delay_us;
  const char* reason;
};

class stop_rules : public ::testing::TestWithParam<stop_case> {};

// (x - 3)^2 + (y + 1)^2 + 1: never below 1.
TEST_P(stop_rules, each_rule_ends_the_fit_with_its_reason) {
  const scoped_error_popups popups(false);
  const stop_case c = GetParam();
  fit_test_engine e;
  e.add_master("X", 0.5f);
  e.add_master("Y", 0.5f);
  e.model = [&] {
    const float dx = e.m(0) - 3.0f, dy = e.m(1) + 1.0f;
    return dx * dx + dy * dy + 1.0f;
  };
  e.fit_master(0);
  e.fit_master(1, var_mode_downhill, -10.0f, 10.0f);
  e.state.time_threshold = c.time_threshold;
  e.state.deviation_threshold = c.deviation_threshold;
  e.state.max_fit_iterations = c.max_iterations;
  e.state.tolerance = c.tolerance;
  e.evaluation_delay = std::chrono::microseconds(c.delay_us);
  ASSERT_TRUE(e.run_fit());
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_EQ(e.stop_reason, c.reason);
  const int trials = e.controller.last_routine()->no_of_trials;
  if (c.max_iterations > 0) {
    EXPECT_GE(trials, c.max_iterations);
    EXPECT_LT(trials, c.max_iterations + 6);  // one round adds at most ndim + 3 evaluations
  }
  if (c.deviation_threshold > 10.0f) {
    EXPECT_LE(trials, 3 + 4);  // initial simplex and one step
  }
  EXPECT_TRUE(e.last_label.rfind("Fit done! Updates: ", 0) == 0) << e.last_label;
}

INSTANTIATE_TEST_SUITE_P(
    fit, stop_rules,
    ::testing::Values(
        // Converged, no restarts: the round after convergence ends it.
        stop_case{"vexor", 0.0f, 0.0f, 0, 1e-5f, 0, "VEXOR"},
        // A deviation threshold above the start deviation ends the first round.
        stop_case{"deviation", 0.0f, 100.0f, 0, 1e-5f, 0, "Deviation"},
        // No convergence possible (tolerance 0): the iteration limit ends the
        // fit without a reason of its own.
        stop_case{"iterations", 0.0f, 0.0f, 40, 0.0f, 0, ""},
        // Slow evaluations and a short time limit.
        stop_case{"timeout", 0.05f, 0.0f, 0, 0.0f, 2000, "Timeout"}),
    [](const ::testing::TestParamInfo<stop_case>& i) { return std::string(i.param.name); });

// A parabola fitted by least squares to 60 noisy points, the mean square
// summed in Single precision as a model's deviation is. Near the minimum the
// deviations of vertices a rounding step apart differ by the rounding of the
// sum, a few 1e-6 of it, more than the tolerance of 1e-6: from these starts
// the simplex ends up going round a cycle of reflections, contractions and
// shrinks among neighbouring floats, which the fit must recognise, well
// before the evaluation limit, with the minimum of the normal equations
// (solved in Double) found as far as the Single deviation can tell.
TEST_F(simplex_test, a_simplex_going_round_among_neighbouring_floats_ends_at_the_minimum) {
  constexpr int n = 60;
  std::vector<float> xs, ys;
  for (int k = 0; k < n; ++k) {
    const float x = static_cast<float>(k) / (n - 1);
    xs.push_back(x);
    ys.push_back(0.5f + 0.3f * x - 0.2f * x * x + 0.002f * noise(k));
  }
  // The least-squares parabola: normal equations M c = v, solved by Cramer's rule.
  double M[3][3] = {}, v[3] = {};
  for (int k = 0; k < n; ++k) {
    const double pw[3] = {1.0, xs[k], static_cast<double>(xs[k]) * xs[k]};
    for (int i = 0; i < 3; ++i) {
      v[i] += pw[i] * ys[k];
      for (int j = 0; j < 3; ++j) M[i][j] += pw[i] * pw[j];
    }
  }
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double best[3];
  for (int c = 0; c < 3; ++c) {
    double Mc[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Mc[i][j] = j == c ? v[i] : M[i][j];
    best[c] = det(Mc) / det(M);
  }
  auto mean_square = [&](const double c[3]) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) {
      const double r = c[0] + c[1] * xs[k] + c[2] * static_cast<double>(xs[k]) * xs[k] - ys[k];
      s += r * r;
    }
    return s / n;
  };
  const double minimum = mean_square(best);

  // Starts near the minimum from which the simplex goes round such a cycle.
  for (const int start : {3, 18, 21, 32}) {
    SCOPED_TRACE(start);
    fit_test_engine f;
    f.state.time_threshold = 0.0f;
    f.state.deviation_threshold = 0.0f;
    f.state.tolerance = 1e-6f;
    f.state.max_fit_iterations = 3000;
    f.state.no_fit_restarts = 1;
    f.add_master("A", 0.5f + 0.01f * noise(1000 + start));
    f.add_master("B", 0.3f + 0.01f * noise(2000 + start));
    f.add_master("C", -0.2f + 0.01f * noise(3000 + start));
    f.model = [&] {
      float s = 0.0f;
      for (int k = 0; k < n; ++k) {
        const float r = f.m(0) + f.m(1) * xs[k] + f.m(2) * xs[k] * xs[k] - ys[k];
        s += r * r;
      }
      return s / n;
    };
    f.fit_master(0, var_mode_downhill, 0.0f, 1.0f);
    f.fit_master(1, var_mode_downhill, 0.0f, 1.0f);
    f.fit_master(2, var_mode_downhill, -1.0f, 0.0f);
    ASSERT_TRUE(f.run_fit());
    EXPECT_EQ(f.stop_reason, "VEXOR");
    // Both rounds together take a few hundred evaluations.
    EXPECT_LT(f.controller.last_routine()->no_of_trials, 1000);
    const double found[3] = {f.m(0), f.m(1), f.m(2)};
    // The mean square computed in Single has a rounding error of about 1e-5
    // of itself (each residual of about 1e-3 carries an error of a few 1e-8).
    EXPECT_LT((mean_square(found) - minimum) / minimum, 1e-5);
    // The coefficients agree far closer than the noise of the data moves
    // them (several 1e-4).
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(found[c], best[c], 5e-5) << c;
  }
}

TEST_F(simplex_test, user_stop_ends_the_fit_after_its_round) {
  e.add_master("X", 0.5f);
  e.model = [&] { return std::fabs(e.m(0) - 3.0f) + 1.0f; };
  e.fit_master(0);
  e.state.tolerance = 0.0f;
  // The Stop command arrives with the window input of the 10th evaluation.
  int evaluations = 0;
  bool still_fitting = false;
  e.on_messages = [&] {
    if (++evaluations == 10) {
      still_fitting = e.state.fitting.load();
      e.controller.stop();
    }
  };
  ASSERT_TRUE(e.run_fit());
  EXPECT_TRUE(still_fitting);
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_EQ(e.stop_reason, "User");
  // The round in progress completes (a step makes at most ndim + 3 evaluations),
  // and the finalisation evaluates the best vertex once more.
  const fit_routine* r = e.controller.last_routine();
  EXPECT_LE(r->no_of_trials, 10 + 4 + 1);
  EXPECT_FLOAT_EQ(e.current, *std::min_element(r->Y.begin(), r->Y.end()));
}

// A model that fails during the fit, with a standard exception or with
// anything else, ends the fit with its reason; the process goes on.
TEST_F(simplex_test, a_model_that_throws_ends_the_fit) {
  struct not_a_standard_exception {};
  for (const bool standard : {true, false}) {
    fit_test_engine f;
    f.state.time_threshold = 0.0f;
    f.state.deviation_threshold = 0.0f;
    f.add_master("X", 0.5f);
    int evaluations = 0;
    f.model = [&] {
      if (++evaluations == 5) {
        if (standard) throw std::runtime_error("no convergence");
        throw not_a_standard_exception{};
      }
      return std::fabs(f.m(0) - 3.0f) + 1.0f;
    };
    f.fit_master(0);
    message_board().clear();
    ASSERT_TRUE(f.run_fit());
    EXPECT_FALSE(f.state.fitting.load());
    const auto lines = message_board().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), standard ? "Fit stopped: no convergence" : "Fit stopped: the model failed");
  }
}

TEST_F(simplex_test, time_threshold_at_or_below_a_millisecond_means_none) {
  e.add_master("X", 0.5f);
  e.model = [&] { return (e.m(0) - 3.0f) * (e.m(0) - 3.0f) + 1.0f; };
  e.fit_master(0);
  e.state.time_threshold = 0.001f;
  e.state.tolerance = 1e-5f;
  e.evaluation_delay = std::chrono::microseconds(200);
  ASSERT_TRUE(e.run_fit());
  EXPECT_EQ(e.stop_reason, "VEXOR");
}

TEST_F(simplex_test, restarts_continue_from_the_current_values) {
  // A valley that a single simplex leaves early: restarts go on from the
  // values last sent and end closer to the minimum.
  auto rosen = [&] {
    const double x = e.m(0), y = e.m(1);
    return static_cast<float>((1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x));
  };
  e.add_master("X", -1.2f);
  e.add_master("Y", 1.0f);
  e.model = rosen;
  e.fit_master(0, var_mode_downhill, -5.0f, 5.0f);
  e.fit_master(1, var_mode_downhill, -5.0f, 5.0f);
  e.state.tolerance = 1e-3f;
  ASSERT_TRUE(e.run_fit());
  const int trials_without = e.controller.last_routine()->no_of_trials;
  const float dev_without = e.current;

  e.masters[0]->the_value = -1.2f;
  e.masters[1]->the_value = 1.0f;
  e.list.get_values_from_sources();
  e.state.no_fit_restarts = 5;
  ASSERT_TRUE(e.run_fit());
  EXPECT_EQ(e.stop_reason, "VEXOR");
  EXPECT_GT(e.controller.last_routine()->no_of_trials, trials_without);
  EXPECT_LE(e.current, dev_without);
}

TEST_F(simplex_test, honey_mode_confines_the_parameter) {
  e.add_master("X", 1.0f);
  e.model = [&] { return (e.m(0) - 5.0f) * (e.m(0) - 5.0f); };
  fit_parameter* fp = e.fit_master(0, var_mode_honey);
  honey_mode_use_global_mobility = true;
  honey_mode_global_mobility = 0.02f;
  // The start vertex: one simplex initialisation without the thread.
  {
    fit_routine r(e, e.list);
    ASSERT_TRUE(r.downhill_simplex_initialize());
    EXPECT_FLOAT_EQ(fp->honey_mode_min, 0.98f);
    EXPECT_FLOAT_EQ(fp->honey_mode_max, 1.02f);
    EXPECT_FLOAT_EQ(r.p[1][0], 1.002f);
    EXPECT_FLOAT_EQ(r.p[0][0], 1.0f);
  }
  e.masters[0]->the_value = 1.0f;
  fp->get_initial_value();
  ASSERT_TRUE(e.run_fit());
  EXPECT_FLOAT_EQ(e.m(0), 1.02f);

  // Own mobility when the global one is switched off.
  honey_mode_use_global_mobility = false;
  fp->honey_mode_mobility = 0.1f;
  e.masters[0]->the_value = 1.0f;
  fp->get_initial_value();
  ASSERT_TRUE(e.run_fit());
  EXPECT_FLOAT_EQ(e.m(0), 1.1f);
  honey_mode_use_global_mobility = true;
}

TEST_F(simplex_test, honey_mode_with_negative_value_tests_the_lower_bound_first) {
  e.add_master("X", -1.0f);
  e.model = [&] { return (e.m(0) + 5.0f) * (e.m(0) + 5.0f); };
  fit_parameter* fp = e.fit_master(0, var_mode_honey);
  fit_routine r(e, e.list);
  ASSERT_TRUE(r.downhill_simplex_initialize());
  EXPECT_FLOAT_EQ(fp->honey_mode_min, -0.98f);
  EXPECT_FLOAT_EQ(fp->honey_mode_max, -1.02f);
  // Below the (upper-lying) minimum: raised to it.
  r.downhill_simplex_f({-3.0f});
  EXPECT_FLOAT_EQ(e.m(0), -0.98f);
}

TEST_F(simplex_test, clamping_by_range_and_refusal_of_negative_values) {
  e.add_master("R", 2.0f);
  e.add_master("F", 0.0f);
  e.model = [&] { return 1.0f; };
  e.fit_master(0, var_mode_downhill, 1.0f, 3.0f);
  e.fit_master(1);  // no limits, value 0
  fit_routine r(e, e.list);
  ASSERT_TRUE(r.downhill_simplex_initialize());
  // Start step: 2 + 0.02 for the ranged one, 1.01 x 0 = 0 for the free one.
  EXPECT_FLOAT_EQ(r.p[1][0], 2.02f);
  EXPECT_FLOAT_EQ(r.p[2][1], 0.0f);
  r.downhill_simplex_f({5.0f, 0.5f});
  EXPECT_FLOAT_EQ(e.m(0), 3.0f);
  EXPECT_FLOAT_EQ(e.m(1), 0.5f);
  r.downhill_simplex_f({-5.0f, -0.25f});
  EXPECT_FLOAT_EQ(e.m(0), 1.0f);
  EXPECT_FLOAT_EQ(e.m(1), 0.5f);  // refused: the previous value is sent again
  EXPECT_FLOAT_EQ(r.this_vec[1], 0.5f);

  // A start value at the top of the range steps downwards.
  e.masters[0]->the_value = 3.0f;
  e.list.get_values_from_sources();
  ASSERT_TRUE(r.downhill_simplex_initialize());
  EXPECT_FLOAT_EQ(r.p[1][0], 2.98f);
}

TEST_F(simplex_test, start_values_of_the_start_modes) {
  e.add_master("L", 5.0f);
  e.add_master("C", 5.0f);
  e.add_master("H", 5.0f);
  e.fit_master(0, var_mode_start_low, 1.0f, 3.0f);
  e.fit_master(1, var_mode_start_center, 1.0f, 3.0f);
  e.fit_master(2, var_mode_start_high, 1.0f, 3.0f);
  fit_routine r(e, e.list);
  r.set_start_values();
  EXPECT_FLOAT_EQ(e.m(0), 1.0f);
  EXPECT_FLOAT_EQ(e.m(1), 2.0f);
  EXPECT_FLOAT_EQ(e.m(2), 3.0f);
}

TEST_F(simplex_test, master_parameters_come_first_in_the_lookup_table) {
  e.layers.push_back(std::make_unique<test_layer>());
  e.add_master("M", 1.0f);
  e.list.new_fit_parameter(fit_source_layer, 0, -1, -1, 1);
  e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  e.list.new_fit_parameter(fit_source_layer, 0, -1, -1, 2)->var_mode = var_mode_frozen;
  fit_routine r(e, e.list);
  ASSERT_TRUE(r.downhill_simplex_initialize());
  EXPECT_EQ(r.ndim, 2);
  EXPECT_EQ(r.look_up_table, (std::vector<int>{1, 0}));
}

TEST_F(simplex_test, size_limit_of_499_parameters) {
  e.model = [&] {
    float s = 0;
    for (auto& m : e.masters) s += (m->the_value - 1.0f) * (m->the_value - 1.0f);
    return s;
  };
  for (int i = 0; i < 500; ++i) e.add_master("P" + std::to_string(i), 0.5f);
  for (int i = 0; i < 499; ++i) e.fit_master(i, var_mode_downhill, 0.0f, 2.0f);
  e.state.max_fit_iterations = 600;
  ASSERT_TRUE(e.run_fit());
  EXPECT_TRUE(e.controller.last_routine()->failure.empty());
  EXPECT_GE(e.state.fit_iterations, 600);

  e.fit_master(499, var_mode_downhill, 0.0f, 2.0f);
  ASSERT_TRUE(e.run_fit());  // the thread starts, its preparation fails
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_NE(e.controller.last_routine()->failure.find("is 500."), std::string::npos);
}

TEST_F(simplex_test, a_fit_that_cannot_start_leaves_fitting_false_and_says_why) {
  std::string why;
  EXPECT_FALSE(e.run_fit(&why));
  EXPECT_NE(why.find("empty"), std::string::npos);
  EXPECT_FALSE(e.state.fitting.load());

  // Nothing to optimise: the preparation fails and says so.
  e.add_master("X", 1.0f);
  e.fit_master(0, var_mode_frozen);
  message_board().clear();
  ASSERT_TRUE(e.run_fit());
  EXPECT_FALSE(e.state.fitting.load());
  EXPECT_FALSE(e.controller.last_routine()->failure.empty());
  bool reported = false;
  for (const auto& line : message_board().lines())
    if (line.find(fit_preparation_failed_message) != std::string::npos) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(e.sets_finished, 0);

  // While a fit runs, another start is refused.
  e.list.item(0)->var_mode = var_mode_downhill;
  e.state.tolerance = 0.0f;
  e.evaluation_delay = std::chrono::microseconds(300);
  ASSERT_TRUE(e.controller.start());
  why.clear();
  EXPECT_FALSE(e.controller.start(&why));
  EXPECT_NE(why.find("running"), std::string::npos);
  run_on_model_thread([&] { e.controller.stop(); });
  e.controller.wait();
  EXPECT_FALSE(e.state.fitting.load());
}

TEST_F(simplex_test, every_evaluation_runs_on_the_model_thread) {
  const std::thread::id main_id = std::this_thread::get_id();
  auto* q = new queue_dispatcher(main_id);
  auto previous = set_model_dispatcher(std::unique_ptr<dispatcher>(q));
  std::atomic<int> foreign{0};
  e.add_master("X", 0.5f);
  e.add_master("Y", 0.5f);
  e.model = [&] {
    if (std::this_thread::get_id() != main_id) ++foreign;
    const float dx = e.m(0) - 2.0f, dy = e.m(1) - 1.0f;
    return dx * dx + dy * dy;
  };
  e.fit_master(0);
  e.fit_master(1);
  ASSERT_TRUE(e.controller.start());
  while (e.state.fitting.load()) q->pump(std::chrono::milliseconds(5));
  e.controller.wait();
  auto ours = set_model_dispatcher(std::move(previous));
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_EQ(e.stop_reason, "VEXOR");
  EXPECT_NEAR(e.m(0), 2.0f, 0.01f);
  // One hand-over per round, not one per evaluation.
  EXPECT_LT(q->handovers.load(), e.state.fit_iterations);
}

}  // namespace
