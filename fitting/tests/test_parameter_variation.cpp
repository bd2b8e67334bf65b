// Parameter variations: the steps over the range in each range mode, one
// recalculation per step with x and y read after it, the offsets taken once,
// the extremes, the workbook sheets, and the state afterwards: the parameter
// and the model are back at the value they had before, in every range mode,
// also when a recalculation fails. The engine is a test double whose model
// is a closed-form function of two master parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/form_object.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "fitting/parameter_variation.h"
#include "fitting/special_computations.h"
#include "test_support.h"  // recording_workbook (and a request-table engine not used here)
// The fit test engine supplies the fit parameter list and master parameters
// the variations bind to; renamed so as not to meet test_support.h's engine.
#include "simplex_test_engine.h"

namespace {

// The engine main window: masters T (position 0) and Q (position 1). Each
// recalculation computes the model outputs from the masters; OF(1) and OF(2)
// answer the outputs of the last recalculation, OF(3) a constant (counted),
// OF(4) the product output.
class variation_engine : public Tgeneric_vexor_object, public special_computation_engine {
 public:
  variation_engine() : Tgeneric_vexor_object("main"), server(*this) {
    fit.add_master("T", 0.37f);
    fit.add_master("Q", 2.0f);
    previous_server = equation::function_server;
    equation::function_server = &server;
  }
  ~variation_engine() override { equation::function_server = previous_server; }

  fit_test_engine fit;
  std::function<float(float)> y_of_t = [](float t) { return t * t; };
  float y_output = 0, x_output = 0, product_output = 0;
  int recalcs = 0, offset_calls = 0, backups = 0, restores = 0;
  int fail_at_recalc = -1;
  std::vector<std::string> events;
  std::vector<std::string> broadcasts;

  float t() const { return fit.m(0); }
  float q() const { return fit.m(1); }

  // ----- special_computation_engine -----
  Tfit_parameter_list* variation_fit_parameter_list() override { return &fit.list; }
  void fl_backup_values() override {
    ++backups;
    events.push_back("backup");
  }
  void fl_restore_values() override {
    ++restores;
    events.push_back("restore");
  }
  void update_data_without_special_computations() override {
    ++recalcs;
    if (recalcs == fail_at_recalc) throw std::runtime_error("model failed");
    events.push_back("recalc " + std::to_string(t()) + " " + std::to_string(q()));
    y_output = y_of_t(t());
    x_output = 2.0f * t();
    product_output = t() * q();
  }
  void broadcast(const std::string& text) override { broadcasts.push_back(text); }

  // ----- formula function server -----
  struct function_server : equation::formula_function_server {
    explicit function_server(variation_engine& e) : e(e) {}
    variation_engine& e;
    equation::server_answer function_evaluation_by_number(float n) override {
      switch (static_cast<int>(std::lround(n))) {
        case 1: return {e.y_output, true};
        case 2: return {e.x_output, true};
        case 3: ++e.offset_calls; return {100.0f, true};
        case 4: return {e.product_output, true};
        default: return {0.0f, false};
      }
    }
    equation::server_answer int_value(int) override { return {0.0f, false}; }
    equation::server_answer fit_parameter_value(int i) override {
      return {e.fit.list.fit_parameter_value(i - 1), true};
    }
  } server;

 private:
  equation::formula_function_server* previous_server = nullptr;
};

const fit_parameter_binding master_t{fit_source_master, 0, -1, -1, 1};
const fit_parameter_binding master_q{fit_source_master, 1, -1, -1, 1};

class variation_test : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    ui().clear_log();
    set_report_window(&book);
    v.main_window = &e;
    v.name = "Variation";
    v.the_parameter_binding = master_t;
    v.function_y = "OF(1)";
  }
  void TearDown() override { set_report_window(nullptr); }
  // The parameter values the recalculations of the run saw (all but the last).
  std::vector<float> stepped() const { return stepped_values; }
  void run() {
    v.re_compute();
    stepped_values.clear();
    for (const std::string& ev : e.events)
      if (ev.rfind("recalc ", 0) == 0) stepped_values.push_back(std::stof(ev.substr(7)));
    if (!stepped_values.empty()) stepped_values.pop_back();  // the final recalculation
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& q : ui().log()) texts.push_back(q.text);
    return texts;
  }

  variation_engine e;
  recording_workbook book;
  special_computation_parameter_variation v;
  std::vector<float> stepped_values;
};

struct mode_case {
  const char* name;
  std::int32_t mode;
  float start, min, max;
  int np;
  std::vector<float> expected;
};

class range_modes : public variation_test, public ::testing::WithParamInterface<mode_case> {};

// Each mode steps its own way and the parameter and model end at the start
// value (absolute mode included: it does not stay at the range maximum).
TEST_P(range_modes, steps_and_returns_to_the_start_value) {
  const mode_case c = GetParam();
  e.fit.masters[0]->the_value = c.start;
  v.range_mode = c.mode;
  v.sc_parameter_variation_min = c.min;
  v.sc_parameter_variation_max = c.max;
  v.sc_parameter_variation_np = c.np;
  run();
  const std::vector<float> seen = stepped();
  ASSERT_EQ(seen.size(), c.expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.expected[i], 1e-4f) << i;
  // x is the parameter value (no x formula), y = T^2 read after each step.
  ASSERT_EQ(v.a_star.size(), c.expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_FLOAT_EQ(v.a_star[i], seen[i]);
    EXPECT_FLOAT_EQ(v.b_star[i], seen[i] * seen[i]);
  }
  EXPECT_FLOAT_EQ(e.t(), c.start);
  EXPECT_FLOAT_EQ(v.sc_parameter_variation_the_parameter.best_value, c.start);
  // The model is recomputed once more at the start value, after the
  // fluctuating quantities are back.
  ASSERT_GE(e.events.size(), 3u);
  EXPECT_EQ(e.events.front(), "backup");
  EXPECT_EQ(e.events[e.events.size() - 2], "restore");
  EXPECT_FLOAT_EQ(std::stof(e.events.back().substr(7)), c.start);
  EXPECT_FLOAT_EQ(e.y_output, c.start * c.start);
  EXPECT_EQ(e.recalcs, c.np + 1);
}

INSTANTIATE_TEST_SUITE_P(
    modes, range_modes,
    ::testing::Values(
        mode_case{"absolute", 0, 0.37f, 0.0f, 1.0f, 11, {0, .1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f, 1}},
        mode_case{"relative", 1, 100.0f, -5.0f, 5.0f, 3, {95, 100, 105}},
        mode_case{"percent", 2, 100.0f, -10.0f, 10.0f, 5, {90, 95, 100, 105, 110}},
        mode_case{"descending", 0, 2.0f, 3.0f, 1.0f, 3, {3, 2, 1}}),
    [](const ::testing::TestParamInfo<mode_case>& i) { return std::string(i.param.name); });

// x from a formula with an offset, y with an offset: the offsets are taken
// once, before the steps; x and y are read after each step's recalculation.
TEST_F(variation_test, formulas_and_offsets) {
  v.function_x = "OF(2)";
  v.offset_function_x = "OF(3)";
  v.function_y = "OF(1)*2";
  v.offset_function_y = "-OF(3)";
  v.sc_parameter_variation_np = 3;
  run();
  EXPECT_EQ(e.offset_calls, 2);
  ASSERT_EQ(v.a_star.size(), 3u);
  const float t[] = {0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v.a_star[static_cast<std::size_t>(i)], 2.0f * t[i] + 100.0f);
    EXPECT_FLOAT_EQ(v.b_star[static_cast<std::size_t>(i)], 2.0f * t[i] * t[i] - 100.0f);
  }
  // An x offset without an x formula is not used.
  e.offset_calls = 0;
  v.function_x.clear();
  run();
  EXPECT_EQ(e.offset_calls, 1);
  EXPECT_FLOAT_EQ(v.a_star[1], 0.5f);
}

// y over 0, 0.1, ..., 1 is 5 up to 0.3, 1 from 0.4 to 0.6, 3 above; the
// first step with the smallest y wins, and so does the first with the
// largest (step 0, where the search starts).
TEST_F(variation_test, extremes_keep_the_earlier_step_and_answer_requests) {
  e.y_of_t = [](float t) { return t < 0.35f ? 5.0f : (t < 0.65f ? 1.0f : 3.0f); };
  v.function_x = "OF(2)";  // x = 2 T
  run();
  EXPECT_FLOAT_EQ(v.minimum_y, 1.0f);
  EXPECT_NEAR(v.minimum_x, 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(v.maximum_y, 5.0f);
  EXPECT_FLOAT_EQ(v.maximum_x, 0.0f);
  float value = 0;
  ASSERT_TRUE(v.evaluate_request("Minimum_X", value));
  EXPECT_NEAR(value, 0.8f, 1e-6f);
  ASSERT_TRUE(v.evaluate_request("maximum_y", value));
  EXPECT_FLOAT_EQ(value, 5.0f);
}

// Refused runs change nothing: no backup, no recalculation, the results of
// the last run stay; each says why.
TEST_F(variation_test, refused_settings_keep_model_and_results) {
  v.a_star = {7.0f};
  v.b_star = {8.0f};
  struct refusal {
    std::function<void()> set;
    std::string message_start;
  };
  const std::vector<refusal> cases = {
      {[&] { v.function_y = "((("; }, "Error in function evaluation!"},
      {[&] { v.function_y.clear(); }, "Error in function evaluation!"},
      {[&] { v.function_x = "1+"; }, "Error in function evaluation!"},
      {[&] { v.offset_function_y = "*"; }, "Error in function evaluation!"},
      {[&] { v.sc_parameter_variation_np = 1; }, "Variation: the number of parameter values must be at least 2."},
      {[&] { v.range_mode = 3; }, "Variation: unknown parameter range mode 3."},
      {[&] { v.the_parameter_binding = {fit_source_master, 9, -1, -1, 1}; }, "Variation: the parameter"},
      {[&] { v.the_parameter_binding = {fit_source_none, -1, -1, -1, 0}; }, "Variation: the parameter"},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    v.function_x.clear();
    v.function_y = "OF(1)";
    v.offset_function_y.clear();
    v.sc_parameter_variation_np = 11;
    v.range_mode = 0;
    v.the_parameter_binding = master_t;
    ui().clear_log();
    cases[k].set();
    v.re_compute();
    ASSERT_EQ(ui().log().size(), 1u) << k;
    EXPECT_EQ(messages()[0].rfind(cases[k].message_start, 0), 0u) << k << ": " << messages()[0];
    EXPECT_EQ(e.recalcs, 0) << k;
    EXPECT_EQ(e.backups, 0) << k;
    EXPECT_EQ(v.a_star, std::vector<float>{7.0f}) << k;
    EXPECT_FLOAT_EQ(e.t(), 0.37f) << k;
  }
}

// Without an engine main window the formulas are parsed (and a bad one
// reported) but nothing runs.
TEST_F(variation_test, no_engine_no_run) {
  v.main_window = nullptr;
  v.re_compute();
  EXPECT_TRUE(ui().log().empty());
  v.function_y = "(";
  v.re_compute();
  EXPECT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(e.recalcs, 0);
  EXPECT_FLOAT_EQ(e.t(), 0.37f);
}

// A recalculation that fails in the middle leaves the parameter at its
// former value and the fluctuating quantities restored; the error reaches
// the caller and the old results stay.
TEST_F(variation_test, failed_recalculation_puts_the_parameter_back) {
  v.a_star = {7.0f};
  e.fail_at_recalc = 4;
  EXPECT_THROW(v.re_compute(), std::runtime_error);
  EXPECT_FLOAT_EQ(e.t(), 0.37f);
  EXPECT_EQ(e.backups, 1);
  EXPECT_EQ(e.restores, 1);
  EXPECT_EQ(v.a_star, std::vector<float>{7.0f});
}

TEST_F(variation_test, automatic_update_through_the_list_and_update_command) {
  nv_special_computations_list list;
  list.the_boss = &e;
  auto* item = static_cast<special_computation_parameter_variation*>(list.new_item("Parameter variation"));
  ASSERT_NE(item, nullptr);
  item->name = "pv";
  item->the_parameter_binding = master_t;
  item->function_y = "OF(1)";
  item->sc_parameter_variation_np = 2;
  list.update_data();
  EXPECT_EQ(e.recalcs, 0);
  item->automatic_update = true;
  list.update_data();
  EXPECT_EQ(e.recalcs, 3);
  EXPECT_TRUE(list.object_command("PV", "update"));
  EXPECT_EQ(e.recalcs, 6);
  EXPECT_FLOAT_EQ(e.t(), 0.37f);
}

TEST_F(variation_test, workbook_sheet) {
  v.function_x = "OF(2)";
  v.offset_function_x = "OF(3)";
  v.offset_function_y = "";
  v.range_mode = 1;
  v.sc_parameter_variation_min = -0.2f;
  v.sc_parameter_variation_max = 0.2f;
  v.sc_parameter_variation_np = 3;
  e.fit.masters[0]->the_value = 1.0f;
  run();
  v.export_to_workbook();
  EXPECT_EQ(book.active, "Variation");
  EXPECT_EQ(book.at("Variation", 1, 1).text, "Parameter variation");
  EXPECT_EQ(book.at("Variation", 2, 1).text, "T");
  EXPECT_EQ(book.at("Variation", 2, 2).text, "OF(2)");
  EXPECT_EQ(book.at("Variation", 2, 3).text, "OF(1)");
  EXPECT_EQ(book.at("Variation", 2, 4).text, "OF(3)");
  const float range[] = {-0.2f, 0.0f, 0.2f};
  for (int i = 0; i < 3; ++i) {
    const float t = 1.0f + range[i];
    EXPECT_NEAR(book.at("Variation", i + 3, 1).number, range[i], 1e-6) << i;
    EXPECT_NEAR(book.at("Variation", i + 3, 2).number, 2.0f * t + 100.0f, 1e-4) << i;
    EXPECT_NEAR(book.at("Variation", i + 3, 3).number, t * t, 1e-5) << i;
  }
  EXPECT_TRUE(book.cell_is_empty("Variation", 6, 1));
}

TEST_F(variation_test, text_file_export) {
  v.sc_parameter_variation_np = 3;
  run();
  const std::string file = ::testing::TempDir() + "variation_export.txt";
  ui().queue_answer(file);
  v.export_to_file();
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  std::remove(file.c_str());
  EXPECT_EQ(std::string(buffer, n), "0.00000 0.00000 0.00000\r\n0.50000 0.50000 0.25000\r\n1.00000 1.00000 1.00000\r\n");
}

// ---------------------------------------------------------------------------
// two parameters

class two_parameter_test : public variation_test {
 protected:
  void SetUp() override {
    variation_test::SetUp();
    w.main_window = &e;
    w.name = "Grid";
    w.the_parameter_1_binding = master_t;
    w.the_parameter_2_binding = master_q;
    w.z_function = "OF(4)";
  }
  special_computation_2_parameter_variation w;
};

// np1 = 3, np2 = 2: six recalculations (parameter 2 inner), z = T Q at each
// pair, then one more at the former values; the sheet layout users rely on.
TEST_F(two_parameter_test, grid_values_and_sheet) {
  w.sc_parameter_variation_1_np = 3;
  w.sc_parameter_variation_2_np = 2;
  w.sc_parameter_variation_2_min = 1.0f;
  w.sc_parameter_variation_2_max = 3.0f;
  w.automatic_export_to_workbook = true;
  w.re_compute();
  ASSERT_EQ(e.recalcs, 7);
  const std::vector<std::string> expected_steps = {"recalc 0.000000 1.000000", "recalc 0.000000 3.000000",
                                                   "recalc 0.500000 1.000000", "recalc 0.500000 3.000000",
                                                   "recalc 1.000000 1.000000", "recalc 1.000000 3.000000",
                                                   "recalc 0.370000 2.000000"};
  EXPECT_EQ(e.events, expected_steps);
  EXPECT_EQ(e.broadcasts, std::vector<std::string>{"parameter variation finished"});
  ASSERT_EQ(w.the_xy_data.size(), 3u);
  EXPECT_FLOAT_EQ(w.the_xy_data[2][1], 3.0f);
  EXPECT_FLOAT_EQ(w.min, 0.0f);
  EXPECT_EQ(w.min_i, 0);
  EXPECT_EQ(w.min_j, 0);  // 0 at (0, 0) and (0, 1): the earlier point
  EXPECT_FLOAT_EQ(w.max, 3.0f);
  EXPECT_EQ(w.max_i, 2);
  EXPECT_EQ(w.max_j, 1);

  auto num = [&](int r, int c) { return book.at("Grid", r, c).number; };
  EXPECT_EQ(book.at("Grid", 1, 1).text, "Minimum: ");
  EXPECT_EQ(book.at("Grid", 2, 1).text, "Maximum: ");
  EXPECT_EQ(book.at("Grid", 1, 4).text, "T");
  EXPECT_EQ(book.at("Grid", 1, 7).text, "Q");
  EXPECT_DOUBLE_EQ(num(2, 2), 3.0);
  EXPECT_DOUBLE_EQ(num(2, 5), 1.0);
  EXPECT_DOUBLE_EQ(num(2, 8), 3.0);
  EXPECT_EQ(book.at("Grid", 2, 8).decimals, 4);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(num(5, i + 2), 0.5 * i, 1e-6);
  EXPECT_DOUBLE_EQ(num(6, 1), 1.0);
  EXPECT_DOUBLE_EQ(num(7, 1), 3.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(num(j + 6, i + 2), 0.5 * i * (1 + 2 * j), 1e-6) << i << j;
  EXPECT_TRUE(book.cell_is_empty("Grid", 5, 5));
  EXPECT_TRUE(book.cell_is_empty("Grid", 8, 1));
}

TEST_F(two_parameter_test, constant_formula_has_both_extremes_at_the_first_point) {
  w.z_function = "4";
  w.re_compute();
  EXPECT_FLOAT_EQ(w.min, 4.0f);
  EXPECT_FLOAT_EQ(w.max, 4.0f);
  EXPECT_EQ(w.min_i + w.min_j + w.max_i + w.max_j, 0);
  EXPECT_TRUE(e.broadcasts.empty());
}

// Every combination of range modes ends with both parameters and the model
// at their former values.
TEST_F(two_parameter_test, both_parameters_return_in_every_range_mode) {
  for (int m1 = 0; m1 <= 2; ++m1)
    for (int m2 = 0; m2 <= 2; ++m2) {
      e.events.clear();
      w.range_mode_1 = m1;
      w.range_mode_2 = m2;
      w.sc_parameter_variation_1_np = 2;
      w.sc_parameter_variation_2_np = 3;
      w.re_compute();
      EXPECT_FLOAT_EQ(e.t(), 0.37f) << m1 << m2;
      EXPECT_FLOAT_EQ(e.q(), 2.0f) << m1 << m2;
      EXPECT_EQ(e.events.back(), "recalc 0.370000 2.000000") << m1 << m2;
      EXPECT_EQ(e.events.size(), 7u);
    }
}

TEST_F(two_parameter_test, unusable_settings_and_formulas_are_refused) {
  w.z_function = "((";
  w.re_compute();
  EXPECT_TRUE(ui().log().empty());  // a formula that does not parse: silently nothing
  w.z_function = "OF(4)";
  w.sc_parameter_variation_2_np = 1;
  w.re_compute();
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(messages()[0], "Grid (parameter 2): the number of parameter values must be at least 2.");
  w.sc_parameter_variation_2_np = 2;
  w.the_parameter_1_binding = {fit_source_layer, 3, -1, -1, 1};
  w.re_compute();
  EXPECT_EQ(ui().log().size(), 2u);
  EXPECT_EQ(e.recalcs, 0);
  EXPECT_TRUE(w.the_xy_data.empty());
}

TEST_F(two_parameter_test, failed_recalculation_puts_both_parameters_back) {
  e.fail_at_recalc = 3;
  EXPECT_THROW(w.re_compute(), std::runtime_error);
  EXPECT_FLOAT_EQ(e.t(), 0.37f);
  EXPECT_FLOAT_EQ(e.q(), 2.0f);
}

}  // namespace
