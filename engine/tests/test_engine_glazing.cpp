// The glazing thermal values of a designer configuration: a real layer stack
// (float glass, gas gap, float glass) computed by the optics kernel and read
// by the glazing model through the engine's stack adapter; the values are
// the configuration's integral quantity results and final numbers.
#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>

#include "core/message_board.h"
#include "engine/designer_model.h"
#include "fitting/final_numbers.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/gas.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

class glazing_env : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto dir = std::filesystem::temp_directory_path() / ("engine_glazing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    dir_ = dir;
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  std::filesystem::path dir_;
};
const auto* env = add_file_environment(new glazing_env);

struct slab {
  double rf, rb, t;
};
slab pane(double r, double ti) {
  const double d = 1 - r * r * ti * ti;
  const double R = r + (1 - r) * (1 - r) * r * ti * ti / d;
  return {R, R, (1 - r) * (1 - r) * ti / d};
}

}  // namespace

TEST(EngineGlazing, UValueGValueAndPaneTemperaturesOfADoubleGlazing) {
  TPallax_designer designer;
  // Float glass n = 1.52 with k = 2e-6 (weakly absorbing), 3 mm; a 12.7 mm
  // air gap with the EN 673 air data at 10 C and the ISO 15099 mixture "air".
  const double n = 1.52, k = 2e-6;
  constant_material glass("Float glass", std::complex<double>(n, k) * std::complex<double>(n, k));
  nv_gas air("Air gap");
  air.c_air = 100.0f;
  air.c_argon = 0.0f;
  air.density = 1.232f;
  air.dynamic_viscosity = 1.761e-5f;
  air.thermal_conductivity = 2.496e-2f;
  air.specific_heat = 1008.0f;
  Tlayer_controller& stack = *designer.stacks->stack(0);
  ASSERT_EQ(stack.item_count(), 2);
  std::unique_ptr<generic_layer> top = std::move(stack.the_list.back());
  stack.the_list.pop_back();
  add_layer<thick_layer>(stack, glass, 0.3f);
  add_layer<thick_layer>(stack, glass, 0.0f);
  stack.the_list.back()->type_spec = "Thick layer";
  static_cast<simple_layer*>(stack.the_list.back().get())->df_ptr = &air;
  static_cast<simple_layer*>(stack.the_list.back().get())->thickness = 1.27f;
  add_layer<thick_layer>(stack, glass, 0.3f);
  stack.the_list.push_back(std::move(top));

  Tint_quant_list& list = *designer.int_quants;
  auto* uq = dynamic_cast<u*>(list.new_item("U"));
  auto* gq = dynamic_cast<g_en410*>(list.new_item("g (EN 410)"));
  auto* tq = dynamic_cast<first_pane_temperature*>(list.new_item("Temperature 1st pane"));
  auto* nq = dynamic_cast<nfrc_ufactor*>(list.new_item("NFRC U-value"));
  auto* sq = dynamic_cast<nfrc_shgc*>(list.new_item("NFRC SHGC"));
  ASSERT_TRUE(uq && gq && tq && nq && sq);
  ASSERT_NE(uq->the_spectrum_object, nullptr);
  final_number* fn = designer.final_numbers->add_template("IQ(1)");
  ASSERT_NE(fn, nullptr);
  designer.update_data();

  // Emissivity of every bare face: eps_n = 1 - ((n-1)/(n+1))^2, then the
  // EN 673 ratio extrapolated beyond 0.89 with the slope of the last interval.
  const double r_face = std::pow((n - 1) / (n + 1), 2);
  const double eps_n = 1 - r_face;
  const double eps = eps_n * (0.94 + (eps_n - 0.89) * (0.94 - 0.95) / 0.09);
  ASSERT_TRUE(uq->valid_result) << uq->failure;
  for (int s = 0; s < 4; ++s) EXPECT_NEAR(uq->eps[static_cast<std::size_t>(s)], eps, 2e-5) << s;
  // U by EN 673: hr = 4 sigma Tm^3/(2/eps - 1), hg = lambda/s (Nu = 1 at 12.7 mm).
  const double hr = 4 * 5.67e-8 * 283.0 * 283.0 * 283.0 / (2 / eps - 1), hg = 2.496e-2 / 0.0127;
  const double u_value = 1 / (1 / 7.7 + 1 / 25.0 + 1 / (hr + hg) + 0.006);
  EXPECT_NEAR(uq->thevalue, u_value, 2e-4);
  EXPECT_EQ(uq->gas[1], "Air gap  (12.7 mm)");
  // The final number reads the U-value.
  EXPECT_TRUE(fn->valid);
  EXPECT_NEAR(fn->the_value, uq->thevalue, 1e-6);

  // g by EN 410: per table point the panes in closed form (tau_i =
  // exp(-4 pi k nu d)), pane absorptances with their multiple reflections.
  ASSERT_TRUE(gq->valid_result) << gq->failure;
  const spectral_weights w = weights_of(ensure_color_factors(), weighting_table::solar_en410);
  double te = 0, a1 = 0, a2 = 0;
  for (int i = w.first; i <= w.last; ++i) {
    const double nu = w.wavenumber[i];
    const slab p = pane(r_face, std::exp(-4 * M_PI * k * nu * 0.3));
    const double a = 1 - p.rf - p.t, d = 1 - p.rb * p.rf;
    te += w.weight[i] * p.t * p.t / d;
    a1 += w.weight[i] * (a + a * p.t * p.rf / d);
    a2 += w.weight[i] * a * p.t / d;
  }
  EXPECT_NEAR(gq->t_e, te, 2e-5);
  EXPECT_NEAR(gq->ae_u[1], a1, 2e-5);
  EXPECT_NEAR(gq->ae_u[2], a2, 2e-5);
  const double lambda = 1 / (0.006 + 1 / (hr + hg));
  const double qi = ((a1 + a2) / 25 + a2 / lambda) / (1 / 7.7 + 1 / 25.0 + 1 / lambda);
  EXPECT_NEAR(gq->thevalue, te + qi, 5e-5);

  // Pane temperature under 1200 W/m2 lies between the climates and above the
  // temperature without sun; the NFRC values converge to a plausible glazing.
  ASSERT_TRUE(tq->valid_result) << tq->failure;
  EXPECT_GT(tq->thevalue, 275.5f);
  EXPECT_LT(tq->thevalue, 320.0f);
  ASSERT_TRUE(nq->valid_result) << nq->failure;
  EXPECT_GT(nq->thevalue, 2.5f);
  EXPECT_LT(nq->thevalue, 3.0f);
  ASSERT_TRUE(sq->valid_result) << sq->failure;
  EXPECT_GT(sq->thevalue, sq->solar_t);
  EXPECT_LT(sq->thevalue, 0.9f);
  // The list shows the value with its unit.
  EXPECT_NE(uq->value_string().find("W/(m\xC2\xB2K)"), std::string::npos);
}
