#include <gtest/gtest.h>

#include "core/text_routines.h"
#include "fitting/fit_parameter.h"
#include "fitting/sliders.h"
#include "test_support.h"

namespace {

struct slider_fixture {
  fit_parameter p;
  slider_model s{&p};
  slider_fixture(float best, float delta, int decimals = 2) {
    ui();
    p.best_value = best;
    p.factor = 1.0f;
    p.decimals = decimals;
    s.decimals = 2;
    s.delta_text = single_to_string(delta, 5, 1);
  }
};

}  // namespace

TEST(Slider, AbsoluteRangeAroundTheValue) {
  // best 10, delta 5: 5 .. 15, the bar in the middle and the value kept.
  slider_fixture f(10.0f, 5.0f, 3);
  ASSERT_TRUE(f.s.set_absolute_limits());
  EXPECT_EQ(trim(f.s.min_text), "5.00");
  EXPECT_EQ(trim(f.s.max_text), "15.00");
  EXPECT_EQ(f.s.position, 200);
  EXPECT_EQ(trim(f.s.value_label), "10.000");
  EXPECT_TRUE(f.s.range_controls_visible);
  EXPECT_FLOAT_EQ(f.p.best_value, 10.0f);
}

TEST(Slider, AbsoluteRangeClippedAtZeroKeepsTheValue) {
  // best 2, delta 5: 0 .. 7 (not -3 .. 7); the bar stands where 2 lies, so
  // pressing "Absolute" leaves the parameter at 2.
  slider_fixture f(2.0f, 5.0f);
  ASSERT_TRUE(f.s.set_absolute_limits());
  EXPECT_FLOAT_EQ(f.s.t_min, 0.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 7.0f);
  EXPECT_EQ(f.s.position, 114);  // round(2/7 * 400)
  EXPECT_FLOAT_EQ(f.p.best_value, 2.0f);
  // Moving the bar to the middle then gives 3.5.
  f.s.set_bar_position(200);
  EXPECT_FLOAT_EQ(f.p.best_value, 3.5f);
}

TEST(Slider, PercentRangeAndLabel) {
  slider_fixture f(20.0f, 10.0f);
  ASSERT_TRUE(f.s.set_percent_limits());
  EXPECT_FLOAT_EQ(f.s.t_min, 18.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 22.0f);
  EXPECT_FALSE(f.s.range_controls_visible);
  f.s.set_bar_position(slider_model::bar_maximum);
  EXPECT_FLOAT_EQ(f.p.best_value, 22.0f);
  EXPECT_EQ(trim(f.s.value_label), "10.00 %");
  // Back to absolute: the controls return and the label shows the value.
  f.s.delta_text = "1";
  ASSERT_TRUE(f.s.set_absolute_limits());
  EXPECT_TRUE(f.s.range_controls_visible);
  EXPECT_EQ(trim(f.s.value_label), "22.00");
}

TEST(Slider, ShiftMovesTheRangeNotTheValue) {
  slider_fixture f(10.0f, 4.0f);
  ASSERT_TRUE(f.s.set_absolute_limits());  // 6 .. 14
  f.s.set_bar_position(100);               // value 8
  EXPECT_FLOAT_EQ(f.p.best_value, 8.0f);
  f.s.shift_down();  // a quarter of the width (2) down, the bar back to 200
  EXPECT_FLOAT_EQ(f.s.t_min, 4.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 12.0f);
  EXPECT_EQ(f.s.position, 200);
  EXPECT_FLOAT_EQ(f.p.best_value, 8.0f);
  f.s.shift_down();  // at the middle: nothing
  EXPECT_FLOAT_EQ(f.s.t_min, 4.0f);
  f.s.set_bar_position(300);  // value 10
  f.s.shift_up();
  EXPECT_FLOAT_EQ(f.s.t_min, 6.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 14.0f);
  EXPECT_FLOAT_EQ(f.p.best_value, 10.0f);
}

TEST(Slider, WidenAndNarrowAroundTheValue) {
  slider_fixture f(10.0f, 1.0f);
  ASSERT_TRUE(f.s.set_absolute_limits());  // 9 .. 11
  f.s.widen();
  EXPECT_FLOAT_EQ(f.s.t_min, 8.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 12.0f);
  f.s.widen();
  EXPECT_FLOAT_EQ(f.s.t_min, 6.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 14.0f);
  EXPECT_FLOAT_EQ(f.p.best_value, 10.0f);
  f.s.narrow();
  EXPECT_FLOAT_EQ(f.s.t_min, 8.0f);
  EXPECT_FLOAT_EQ(f.s.t_max, 12.0f);
  EXPECT_EQ(f.s.position, 200);
  // Widening near zero clips the low end; the bar follows the value.
  slider_fixture g(1.0f, 1.0f);
  ASSERT_TRUE(g.s.set_absolute_limits());  // 0 .. 2
  g.s.widen();                             // -1 -> 0 .. 3
  EXPECT_FLOAT_EQ(g.s.t_min, 0.0f);
  EXPECT_FLOAT_EQ(g.s.t_max, 3.0f);
  EXPECT_NEAR(g.p.best_value, 1.0f, 3.0f / 400);
}

TEST(Slider, BadTextsChangeNothing) {
  slider_fixture f(10.0f, 5.0f);
  ASSERT_TRUE(f.s.set_absolute_limits());
  f.s.delta_text = "abc";
  ui().clear_log();
  EXPECT_FALSE(f.s.set_percent_limits());
  EXPECT_FLOAT_EQ(f.s.t_min, 5.0f);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "abc could not be converted to a number - try again!");
  // A range editor that does not parse keeps its previous end.
  f.s.min_text = "x";
  f.s.max_text = "25";
  f.s.set_bar_position(400);
  EXPECT_FLOAT_EQ(f.s.t_min, 5.0f);
  EXPECT_FLOAT_EQ(f.p.best_value, 25.0f);
}
