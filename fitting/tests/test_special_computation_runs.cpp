// The runs of the colour box, the function fluctuations and the polynomial
// fit against an engine double whose "model" is a known function of its
// fluctuating quantities.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/equation.h"
#include "core/text_routines.h"
#include "core/form_object.h"
#include "fitting/parameter_variation.h"
#include "fitting/special_computations.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"
#include "test_support.h"

namespace {

struct quantity {
  float value, remembered, range_percent;
};

// Colour of the model: L* = 50 + q1, a* = 3 q1 - q2, b* = 2 q2 (q2 = 0 with
// one quantity). The spectrum "S" holds q1 * (i + 1) at point i.
class fluctuation_engine : public Tgeneric_vexor_object, public special_computation_engine {
 public:
  fluctuation_engine() : Tgeneric_vexor_object("main") {
    spectrum.set_range(400.0f, 700.0f, 4, spec_unit_type::nanometer);
    exported.set_range(1.0f, 2.0f, 2, spec_unit_type::nanometer);
  }
  std::vector<quantity> q;
  std::mt19937 rng{12345};
  std::vector<std::vector<float>> states;  // quantity values at each recalculation
  int backups = 0, restores = 0, recalcs = 0;
  TSpectrum_simulation spectrum{"S"};
  TSpectrum_simulation exported{"E"};
  bool colour_answers = true;

  float qv(std::size_t i) const { return i < q.size() ? q[i].value : 0.0f; }
  static float l_of(const std::vector<float>& s) { return 50.0f + s[0]; }
  static float a_of(const std::vector<float>& s) { return 3.0f * s[0] - (s.size() > 1 ? s[1] : 0.0f); }
  static float b_of(const std::vector<float>& s) { return 2.0f * (s.size() > 1 ? s[1] : 0.0f); }

  Tfit_parameter_list* variation_fit_parameter_list() override { return nullptr; }
  void fl_backup_values() override {
    ++backups;
    for (auto& x : q) x.remembered = x.value;
  }
  void fl_restore_values() override {
    ++restores;
    for (auto& x : q) x.value = x.remembered;
  }
  void fl_random_values() override {
    for (auto& x : q) {
      std::uniform_real_distribution<float> u(0.0f, 1.0f);
      const float d = x.range_percent / 100.0f;
      x.value = std::max(0.0f, x.remembered * (1.0f - d + 2.0f * u(rng) * d));
    }
  }
  int no_fluctuating_quantities() override { return static_cast<int>(q.size()); }
  void fl_hi_value(int i) override { q[i - 1].value = q[i - 1].remembered * (1 + q[i - 1].range_percent / 100); }
  void fl_original_value(int i) override { q[i - 1].value = q[i - 1].remembered; }
  void fl_lo_value(int i) override {
    q[i - 1].value = std::max(0.0f, q[i - 1].remembered * (1 - q[i - 1].range_percent / 100));
  }
  void update_data_without_special_computations() override {
    ++recalcs;
    std::vector<float> s;
    for (auto& x : q) s.push_back(x.value);
    states.push_back(s);
    for (int i = 0; i < spectrum.no_points; ++i) spectrum.y_data[static_cast<std::size_t>(i)] = qv(0) * (i + 1);
    if (!equation::master_value.empty() && equation::master_value.size() > 1) equation::master_value[1] = qv(0);
  }
  bool function_evaluation(const std::string& request, float& value) override {
    std::vector<float> s{qv(0), qv(1)};
    value = 0.0f;
    if (!colour_answers) return false;
    if (request == "S(L* D65 2\u00B0)") value = l_of(s);
    else if (request == "S(a* D65 2\u00B0)") value = a_of(s);
    else if (request == "S(b* D65 2\u00B0)") value = b_of(s);
    else if (request == "OF(1)") value = 2.0f * qv(0);
    else if (request == "OF(2)") value = qv(0) + 1.0f;
    else return false;
    return true;
  }
  vexor_object* spectrum_by_name(const std::string& name) override {
    if (name == "S") return &spectrum;
    if (name == "E") return &exported;
    return nullptr;
  }
  void broadcast(const std::string&) override {}
};

double distance(const std::vector<float>& s, const std::vector<float>& c) {
  const double dl = fluctuation_engine::l_of(s) - fluctuation_engine::l_of(c);
  const double da = fluctuation_engine::a_of(s) - fluctuation_engine::a_of(c);
  const double db = fluctuation_engine::b_of(s) - fluctuation_engine::b_of(c);
  return std::sqrt(dl * dl + da * da + db * db);
}

}  // namespace

TEST(ColourBox, SystematicVariationVisitsAllCombinationsInOrder) {
  ui();
  fluctuation_engine e;
  e.q = {{10.0f, 0, 10.0f}, {1.0f, 0, 150.0f}};
  color_box box;
  box.main_window = &e;
  box.the_spectrum = "S";
  box.systematic_variation = true;
  box.re_compute();
  ASSERT_EQ(box.number_of_fluctuations, 9);
  ASSERT_EQ(box.a_star.size(), 9u);
  // Nine variant recalculations and the final one.
  ASSERT_EQ(e.states.size(), 10u);
  using v = std::vector<float>;
  EXPECT_EQ(e.states[0], (v{11.0f, 2.5f}));  // high, high
  EXPECT_EQ(e.states[1], (v{11.0f, 1.0f}));  // high, remembered
  EXPECT_EQ(e.states[2], (v{11.0f, 0.0f}));  // high, low (1 - 150 % clipped to 0)
  EXPECT_EQ(e.states[3], (v{10.0f, 2.5f}));  // remembered, high
  EXPECT_EQ(e.states[8], (v{9.0f, 0.0f}));   // low, low
  EXPECT_EQ(e.states[9], (v{10.0f, 1.0f}));  // put back
  // Delta E: the mean colour distance from the centre colour, computed here
  // from the visited states.
  double sum = 0;
  for (int k = 0; k < 9; ++k) sum += distance(e.states[static_cast<std::size_t>(k)], {10.0f, 1.0f});
  EXPECT_NEAR(box.delta_e, sum / 9, 1e-4);
  for (int k = 0; k < 9; ++k) {
    EXPECT_FLOAT_EQ(box.a_star[static_cast<std::size_t>(k)], fluctuation_engine::a_of(e.states[static_cast<std::size_t>(k)]));
    EXPECT_FLOAT_EQ(box.b_star[static_cast<std::size_t>(k)], fluctuation_engine::b_of(e.states[static_cast<std::size_t>(k)]));
  }
  EXPECT_EQ(e.backups, 1);
  EXPECT_EQ(e.restores, 1);
  float avg = 0;
  ASSERT_TRUE(box.evaluate_request("A* average", avg));
  double a_mean = 0;
  for (int k = 0; k < 9; ++k) a_mean += fluctuation_engine::a_of(e.states[static_cast<std::size_t>(k)]) / 9.0;
  EXPECT_NEAR(avg, a_mean, 1e-4);
}

TEST(ColourBox, SystematicRunIsBoundedAndNeedsQuantities) {
  ui();
  fluctuation_engine e;
  color_box box;
  box.main_window = &e;
  box.the_spectrum = "S";
  box.systematic_variation = true;
  box.delta_e = 7.0f;
  box.re_compute();  // no quantity: nothing at all
  EXPECT_EQ(e.recalcs, 0);
  EXPECT_EQ(box.delta_e, 7.0f);
  EXPECT_EQ(box.number_of_fluctuations, 20);
  // 20 quantities would need 3^20 runs, beyond a 32-bit count: refused.
  e.q.assign(20, quantity{1.0f, 1.0f, 5.0f});
  ui().clear_log();
  box.re_compute();
  EXPECT_EQ(e.recalcs, 0);
  EXPECT_EQ(e.backups, 0);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_NE(ui().log().back().text.find("at most 19"), std::string::npos);
}

TEST(ColourBox, StochasticDrawsAverageSpectrumAndExport) {
  ui();
  fluctuation_engine e;
  e.q = {{10.0f, 0, 20.0f}, {4.0f, 0, 50.0f}};
  color_box box;
  box.name = "Box";
  box.main_window = &e;
  box.the_spectrum = "S";
  box.the_export_spectrum = "E";
  box.number_of_fluctuations = 200;
  box.compute_average_spectrum = true;
  box.re_compute();
  ASSERT_EQ(e.states.size(), 201u);
  double sum = 0, q1_mean = 0;
  for (int k = 0; k < 200; ++k) {
    const auto& s = e.states[static_cast<std::size_t>(k)];
    EXPECT_GE(s[0], 8.0f);
    EXPECT_LT(s[0], 12.0f);
    sum += distance(s, {10.0f, 4.0f});
    q1_mean += s[0] / 200.0;
  }
  EXPECT_NEAR(box.delta_e, sum / 200, 1e-3);
  EXPECT_GT(box.delta_e, 0.0f);
  // The average spectrum: the mean of q1 (i + 1), handed to "E" as measured data.
  ASSERT_TRUE(box.average_spectrum);
  ASSERT_EQ(box.average_spectrum->y_data.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box.average_spectrum->y_data[static_cast<std::size_t>(i)], q1_mean * (i + 1), 1e-3);
  ASSERT_TRUE(e.exported.experiment);
  EXPECT_EQ(e.exported.experiment->no_points, 4);
  EXPECT_NEAR(e.exported.experiment->y_data[3], q1_mean * 4, 1e-3);
  // The model is back where it was.
  EXPECT_EQ(e.states.back(), (std::vector<float>{10.0f, 4.0f}));

  // N = 0: nothing happens.
  box.number_of_fluctuations = 0;
  e.states.clear();
  box.re_compute();
  EXPECT_TRUE(e.states.empty());
  // Without quantities, N identical colours and delta E 0.
  e.q.clear();
  box.number_of_fluctuations = 5;
  box.re_compute();
  EXPECT_EQ(box.delta_e, 0.0f);
}

TEST(ColourBox, FailedColourRequestsAreReportedAndTheRunGoesOn) {
  ui();
  fluctuation_engine e;
  e.q = {{10.0f, 0, 20.0f}};
  e.colour_answers = false;
  color_box box;
  box.main_window = &e;
  box.the_spectrum = "S";
  box.number_of_fluctuations = 3;
  ui().clear_log();
  box.re_compute();
  EXPECT_EQ(e.states.size(), 4u);
  int errors = 0;
  for (const auto& q : ui().log()) errors += q.text == "Error in function evaluation!";
  EXPECT_EQ(errors, 3 + 3 * 3);  // the centre colour and every variant
  // Without an engine main window: the wrong-type message.
  color_box lone;
  ui().clear_log();
  lone.re_compute();
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Main window of application has wrong type! Please contact Orvane.");
}

TEST(FunctionFluctuation, LinearModelStaysInsideItsAnalyticBounds) {
  ui();
  equation::set_no_masters(1);
  equation::master_name[1] = "M1";
  equation::master_value[1] = 5.0f;
  fluctuation_engine e;
  e.q = {{5.0f, 0, 10.0f}};  // 4.5 .. 5.5
  function_fluctuation f;
  f.main_window = &e;
  f.number_of_fluctuations = 300;
  f.function_x = "2*M1+1";
  f.function_y = "3-M1";
  f.re_compute();
  ASSERT_EQ(f.a_star.size(), 300u);
  double mean = 0;
  for (std::size_t k = 0; k < 300; ++k) {
    // x = 2 M1 + 1 with M1 in [4.5, 5.5): x in [10, 12), y = 3 - M1 in (-2.5, -1.5].
    EXPECT_GE(f.a_star[k], 10.0f - 1e-5f);
    EXPECT_LT(f.a_star[k], 12.0f + 1e-5f);
    EXPECT_GT(f.b_star[k], -2.5f - 1e-5f);
    EXPECT_LE(f.b_star[k], -1.5f + 1e-5f);
    EXPECT_NEAR(f.b_star[k], 3.0f - (f.a_star[k] - 1.0f) / 2.0f, 1e-5);  // on the model's line
    mean += f.a_star[k] / 300.0;
  }
  EXPECT_NEAR(mean, 11.0, 0.1);  // scattered around the remembered value
  EXPECT_EQ(e.states.back(), (std::vector<float>{5.0f}));
  EXPECT_EQ(e.restores, 1);

  // A formula that does not parse: the message with its text, no draw.
  f.function_x = "2*(";
  e.states.clear();
  ui().clear_log();
  f.re_compute();
  EXPECT_TRUE(e.states.empty());
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Error in function evaluation!\n\r2*(");
  equation::set_no_masters(0);
}

TEST(FunctionFluctuation, OpticalFunctionsFromRequests) {
  ui();
  fluctuation_engine e;
  e.q = {{5.0f, 0, 10.0f}};
  optical_function_fluctuation f;
  f.main_window = &e;
  f.number_of_fluctuations = 50;
  f.function_x = "OF(1)";
  f.function_y = "OF(2)";
  f.re_compute();
  ASSERT_EQ(f.a_star.size(), 50u);
  for (std::size_t k = 0; k < 50; ++k) {
    EXPECT_GE(f.a_star[k], 9.0f - 1e-5f);
    EXPECT_LT(f.a_star[k], 11.0f + 1e-5f);
    EXPECT_NEAR(f.b_star[k], f.a_star[k] / 2 + 1, 1e-5);
  }
  // An empty request stops the run before any draw.
  f.function_x.clear();
  e.states.clear();
  f.re_compute();
  EXPECT_TRUE(e.states.empty());
  EXPECT_EQ(e.backups, 1);
}

// ---------------------------------------------------------------------------
// polynomial fit

namespace {
polynomial_fit& fit_named(nv_special_computations_list& list, const std::string& name, int degree) {
  auto* p = static_cast<polynomial_fit*>(list.new_item("Polynomial fit"));
  p->name = name;
  p->polynome_degree = degree;
  return *p;
}
float request(polynomial_fit& p, const std::string& r, bool expect = true) {
  float v = -99;
  EXPECT_EQ(p.evaluate_request(r, v), expect) << r;
  return v;
}
}  // namespace

TEST(PolynomialFit, StraightLineAndItsFormula) {
  ui();
  nv_special_computations_list list;
  polynomial_fit& p = fit_named(list, "Poly", 1);
  EXPECT_FLOAT_EQ(request(p, "c0"), 0.0f);  // before points: 0
  for (const char* c : {"add point 0;1", "add point 1;3", "add point 2;5"}) EXPECT_TRUE(list.object_command("poly", c));
  EXPECT_NEAR(request(p, "c0"), 1.0f, 1e-6);
  EXPECT_NEAR(request(p, "C1"), 2.0f, 1e-6);
  request(p, "c2", false);  // above the degree
  request(p, "parabola extremum x", false);
  EXPECT_EQ(p.the_polynome->the_formula, "(1)*x^0+(2)*x^1");
  // The curve follows the formula on its range.
  ASSERT_GT(p.the_polynome->no_points, 1);
  EXPECT_NEAR(p.the_polynome->y_data.back(), 1.0f + 2.0f * p.the_polynome->max, 1e-2);
}

TEST(PolynomialFit, ParabolaVertexAndCommands) {
  ui();
  nv_special_computations_list list;
  polynomial_fit& p = fit_named(list, "Par", 2);
  // y = (x - 2)^2 + 1 = 5 - 4 x + x^2
  for (int x = -1; x <= 5; ++x)
    list.object_command("Par", "add point " + std::to_string(x) + ";" + std::to_string((x - 2) * (x - 2) + 1));
  EXPECT_NEAR(request(p, "parabola extremum x"), 2.0f, 1e-5);
  EXPECT_NEAR(request(p, "Parabola Extremum Y"), 1.0f, 1e-5);  // the vertex value
  EXPECT_NEAR(request(p, "c0"), 5.0f, 1e-5);
  EXPECT_NEAR(request(p, "c1"), -4.0f, 1e-5);
  request(p, "c3", false);
  request(p, "c", false);
  request(p, "c01", false);
  // A request after "add point" sees the new point (automatic update).
  list.object_command("Par", "add point 2;3");
  EXPECT_GT(request(p, "parabola extremum y"), 1.0f);
  // A point that does not convert is refused with the message.
  ui().clear_log();
  list.object_command("Par", "add point 1;abc");
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "abc could not be converted to a floating point number");
  EXPECT_EQ(p.the_points->x_data.size(), 8u);
  // Capitals: accepted for the object, but clear nothing.
  EXPECT_TRUE(list.object_command("PAR", "Clear Points"));
  EXPECT_EQ(p.the_points->x_data.size(), 8u);
  list.object_command("Par", "automatic range");
  EXPECT_FLOAT_EQ(p.the_polynome->min, -1.0f);
  EXPECT_FLOAT_EQ(p.the_polynome->max, 5.0f);
  EXPECT_EQ(p.the_polynome->no_points, 200);
  list.object_command("Par", "clear points");
  EXPECT_TRUE(p.the_points->x_data.empty());
  EXPECT_EQ(p.the_polynome->the_formula, "1");
}

TEST(PolynomialFit, RecoversTenCoefficients) {
  ui();
  nv_special_computations_list list;
  polynomial_fit& p = fit_named(list, "P10", 10);
  const double c[11] = {0.5, -1.0, 2.0, 0.25, -0.75, 1.5, -0.5, 0.125, 1.0, -2.0, 0.3};
  for (int i = 0; i <= 20; ++i) {
    const double x = -1.0 + 0.1 * i;
    double y = 0, t = 1;
    for (double ck : c) {
      y += ck * t;
      t *= x;
    }
    list.object_command("P10", "add point " + general_number_text(x) + ";" + general_number_text(y));
  }
  for (int k = 0; k <= 10; ++k) EXPECT_NEAR(request(p, "c" + std::to_string(k)), c[k], 5e-3) << k;
  // One point or none: no fit, the coefficients stay.
  polynomial_fit& q = fit_named(list, "Q", 2);
  list.object_command("Q", "add point 1;1");
  request(q, "c0");
  EXPECT_TRUE(q.coefficient.empty());
  // Fewer points than coefficients still fits them exactly.
  const std::vector<double> few = least_squares_polynomial({0.0, 1.0}, {1.0, 2.0}, 3);
  ASSERT_EQ(few.size(), 4u);
  EXPECT_NEAR(few[0] + few[1] + few[2] + few[3], 2.0, 1e-9);
  EXPECT_NEAR(few[0], 1.0, 1e-9);
}

TEST(PolynomialFit, EditAsksForTheDegree) {
  ui();
  polynomial_fit p;
  ui().queue_answer("3");
  p.edit();
  EXPECT_EQ(p.polynome_degree, 3);
  ui().queue_answer("<cancel>");
  p.edit();
  EXPECT_EQ(p.polynome_degree, 3);
  ui().queue_answer("0");  // not a degree: kept (nobody to ask again here)
  p.edit();
  EXPECT_EQ(p.polynome_degree, 3);
  ui().clear_log();
  ui().queue_answer("2");
  p.edit();
  EXPECT_EQ(p.polynome_degree, 2);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().front().caption, "Degree of polynome");
}
