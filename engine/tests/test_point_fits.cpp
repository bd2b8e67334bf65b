// The point-by-point fits recover what the stack optics simulated: K and S of
// a Kubelka-Munk scattering layer and n and k of a thin film, point by
// point, from reflectance and transmittance computed with known values; the
// optimiser alone finds the minimum of closed-form residuals; bounds hold;
// the dialogs' readings refuse what the settings refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/point_fits.h"
#include "engine/engine_model.h"
#include "fitting/point_fit.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/kubelka_munk_scatterer.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

TEST(LevenbergMarquardt, FindsTheMinimumOfAClosedFormProblem) {
  // Rosenbrock as residuals (10 (y - x^2), 1 - x): minimum at (1, 1).
  const residual_function r = [](const Eigen::VectorXd& u) {
    Eigen::VectorXd v(2);
    v << 10.0 * (u(1) - u(0) * u(0)), 1.0 - u(0);
    return v;
  };
  Eigen::VectorXd start(2);
  start << -1.2, 1.0;
  const lm_result res = levenberg_marquardt(r, start);
  EXPECT_NEAR(res.u(0), 1.0, 1e-6);
  EXPECT_NEAR(res.u(1), 1.0, 1e-6);
  EXPECT_LE(res.iterations, 100);
  // Through the bounded transform: the minimum x = 3 lies outside (0, 2), so
  // the answer approaches 2 from inside and never reaches it.
  const residual_function bounded = [](const Eigen::VectorXd& u) {
    Eigen::VectorXd v(1);
    v << inf_to_finite(u(0), 0.0, 2.0) - 3.0;
    return v;
  };
  Eigen::VectorXd u0(1);
  u0 << finite_to_inf(1.0, 0.0, 2.0);
  const double x = inf_to_finite(levenberg_marquardt(bounded, u0).u(0), 0.0, 2.0);
  EXPECT_LT(x, 2.0);
  EXPECT_GT(x, 1.99);
}

TEST(PointFitGrids, KubelkaMunkGridReachesBothEndsAndPointwiseGridStaysInside) {
  EXPECT_DOUBLE_EQ(km_grid_value(0.1, 200.0, 0, 10), 0.1);
  EXPECT_DOUBLE_EQ(km_grid_value(0.1, 200.0, 9, 10), 200.0);
  // With 10 points: min + (max - min) a / 12, a = 1 .. 10.
  EXPECT_DOUBLE_EQ(pointwise_grid_value(0.0, 12.0, 1, 10), 1.0);
  EXPECT_DOUBLE_EQ(pointwise_grid_value(0.0, 12.0, 10, 10), 10.0);
}

nv_dielectric_function* table_material(TVEXOR_98_main& m, const std::string& name, float min_nm, float max_nm,
                                       const std::vector<std::complex<double>>& n) {
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  df->object_name = name;
  df->set_range(min_nm, max_nm, static_cast<std::int32_t>(n.size()), spec_unit_type::nanometer);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const std::complex<double> eps = n[i] * n[i];
    df->set_point(static_cast<std::int32_t>(i), static_cast<float>(eps.real()), static_cast<float>(eps.imag()));
  }
  return df;
}

class PointFit : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
    stack = m.stacks->stack(0);
    ASSERT_NE(stack, nullptr);
  }
  simple_layer* add_layer(const std::string& type, dielectric_function_link* df, float thickness_cm) {
    stack->grid_row = stack->item_count();
    auto* l = dynamic_cast<simple_layer*>(stack->new_item(type));
    l->df_ptr = df;
    l->thickness = thickness_cm;
    return l;
  }
  void halfspaces(dielectric_function_link* top, dielectric_function_link* bottom) {
    static_cast<simple_layer*>(stack->item(0))->df_ptr = top;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = bottom;
  }
  TSpectrum_simulation* spectrum(const std::string& name, int type, bool flip) {
    m.the_spectra->grid_row = m.the_spectra->count() + 1;
    auto* s = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
    s->change_name(name);
    s->spectrum_type = static_cast<std::uint8_t>(type);
    s->flip_stack = flip;
    s->assign_layer_stack_position(0);
    s->set_range(min_nm, max_nm, np, spec_unit_type::nanometer);
    return s;
  }
  // The simulated spectra become the measured ones.
  void measure() {
    m.update_data();
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      ASSERT_GT(m.the_spectra->spectrum(i)->values()[0], 0.0f);
      m.the_spectra->spectrum(i)->save_simulated_spectrum_as_measured_spectrum();
    }
    m.update_data();
    ASSERT_LT(m.fit_deviation(), 1e-12f);
  }
  float x(int i) const { return min_nm + (max_nm - min_nm) * static_cast<float>(i) / static_cast<float>(np - 1); }

  TVEXOR_98_main m;
  Tlayer_controller* stack = nullptr;
  const float min_nm = 500.0f, max_nm = 1000.0f;
  const int np = 6;
};

TEST_F(PointFit, KubelkaMunkFitRecoversKAndSPointByPoint) {
  auto* air = table_material(m, "air", 100, 5000, {1.0, 1.0});
  auto* matrix = table_material(m, "matrix", 100, 5000, {1.5, 1.5});
  auto* layer = dynamic_cast<scattering_layer*>(add_layer("Scattering layer", matrix, 0.01f));
  ASSERT_NE(layer, nullptr);
  halfspaces(air, air);
  std::vector<double> K, S;
  layer->scattering_properties->set_range(min_nm, max_nm, np, spec_unit_type::nanometer);
  for (int i = 0; i < np; ++i) {
    K.push_back(12.0 + 0.03 * (x(i) - 500.0));
    S.push_back(60.0 - 0.05 * (x(i) - 500.0));
    layer->scattering_properties->set_point(i, static_cast<float>(K.back()), static_cast<float>(S.back()));
  }
  spectrum("R", 0, false);
  spectrum("T", 1, false);
  measure();
  // Forget the truth: one flat guess on another grid.
  layer->scattering_properties->set_range(300.0f, 2500.0f, 3, spec_unit_type::nanometer);
  for (int i = 0; i < 3; ++i) layer->scattering_properties->set_point(i, 1.0f, 1.0f);
  m.the_spectra->set_all_ranges(1000.0f, 4000.0f, 50, spec_unit_type::wavenumber);

  m.km_fit_layer = layer;
  m.km_fit_min = min_nm;
  m.km_fit_max = max_nm;
  m.km_fit_np = np;
  m.km_fit_unit = 1;
  m.km_fit_grid = true;
  m.km_fit_incl_nb = true;
  km_fit(m);

  const auto& field = *layer->scattering_properties;
  ASSERT_EQ(field.no_points, np);
  for (int i = 0; i < np; ++i) {
    EXPECT_NEAR(field.real_data[static_cast<std::size_t>(i)], K[static_cast<std::size_t>(i)], 1e-4 * K[static_cast<std::size_t>(i)]) << i;
    EXPECT_NEAR(field.imag_data[static_cast<std::size_t>(i)], S[static_cast<std::size_t>(i)], 1e-4 * S[static_cast<std::size_t>(i)]) << i;
  }
  // Every spectrum ends on the fit's grid.
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    EXPECT_EQ(m.the_spectra->spectrum(i)->no_points, np);
    EXPECT_FLOAT_EQ(m.the_spectra->spectrum(i)->min, min_nm);
    EXPECT_EQ(m.the_spectra->spectrum(i)->spectral_unit, spec_unit_type::nanometer);
  }
  EXPECT_NE(m.fit_label.find("Point 5"), std::string::npos);

  // A search range below the truth: K ends inside it, at its upper end.
  m.km_fit_k_max = 10.0f;
  m.km_fit_grid = false;
  km_fit(m);
  for (int i = 0; i < np; ++i) {
    EXPECT_LT(field.real_data[static_cast<std::size_t>(i)], 10.0f) << i;
    EXPECT_GT(field.real_data[static_cast<std::size_t>(i)], 9.5f) << i;
  }
}

TEST_F(PointFit, PointwiseFitRecoversNAndKOfAThinFilm) {
  auto* air = table_material(m, "air", 100, 5000, {1.0, 1.0});
  auto* glass = table_material(m, "glass", 100, 5000, {1.52, 1.52});
  std::vector<std::complex<double>> truth;
  for (int i = 0; i < np; ++i) truth.emplace_back(2.1 - 0.0002 * (x(i) - 500.0), 0.03 + 0.00008 * (x(i) - 500.0));
  auto* film = table_material(m, "film", min_nm, max_nm, truth);
  add_layer("Simple layer", film, 40e-7f);  // optically thinner than a quarter wave: one solution
  halfspaces(air, glass);
  spectrum("R", 0, false);
  spectrum("T", 1, false);
  spectrum("R back", 0, true);
  measure();
  // Forget the truth: a flat, transparent guess of n 1.6.
  for (int i = 0; i < np; ++i) film->set_point(i, 1.6f * 1.6f, 0.0f);

  m.pointwise_fit_df = film;
  m.pointwise_fit_min = min_nm;
  m.pointwise_fit_max = max_nm;
  m.pointwise_fit_np = np;
  m.fit_label = "before";
  pointwise_fit(m);

  ASSERT_EQ(film->no_points, np);
  for (int i = 0; i < np; ++i) {
    float n = 0, k = 0;
    n_kappa_from_eps(film->real_data[static_cast<std::size_t>(i)], film->imag_data[static_cast<std::size_t>(i)], n, k);
    EXPECT_NEAR(n, truth[static_cast<std::size_t>(i)].real(), 1e-4) << i;
    EXPECT_NEAR(k, truth[static_cast<std::size_t>(i)].imag(), 1e-4) << i;
  }
  EXPECT_EQ(m.fit_label, "before");
}

TEST_F(PointFit, DialogReadingsRefuseCountsBelowTwoAndRangesAtZero) {
  m.km_fit_np = 20;
  struct entry_case {
    void (*change)(point_fit_dialog_entries&);
    bool ok;
  };
  const entry_case cases[] = {
      {[](point_fit_dialog_entries&) {}, true},
      {[](point_fit_dialog_entries& e) { e.np = "1"; }, false},
      {[](point_fit_dialog_entries& e) { e.grid_2 = "1"; }, false},
      {[](point_fit_dialog_entries& e) { e.k_min = "0"; }, false},
      {[](point_fit_dialog_entries& e) { e.min = "x"; }, false},
  };
  for (const entry_case& c : cases) {
    point_fit_dialog_entries e = km_fit_dialog_values(m);
    c.change(e);
    EXPECT_EQ(read_km_fit_dialog(m, e), c.ok);
  }
  // The first refused field stops the checks: a bad count keeps a new grid.
  point_fit_dialog_entries e = km_fit_dialog_values(m);
  e.np = "1";
  e.grid_1 = "7";
  EXPECT_FALSE(read_km_fit_dialog(m, e));
  EXPECT_EQ(m.km_grid_k, 10);
  // Without a dialog the defaults hold: start values (0.1 + 200) / 5.
  EXPECT_NEAR((m.km_fit_k_min + m.km_fit_k_max) / 5.0, 40.02, 1e-5);

  // Pointwise: a name the material list does not know leaves no material,
  // and the fit then says so.
  point_fit_dialog_entries p = pointwise_fit_dialog_values(m);
  p.material = "no such material";
  EXPECT_TRUE(read_pointwise_fit_dialog(m, p));
  EXPECT_EQ(m.pointwise_fit_df, nullptr);
  const scoped_error_popups popups(true);
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  ui.clear_log();
  Repeatpointwiseopticalconstantfitting1Click(m);
  ASSERT_FALSE(ui.log().empty());
  EXPECT_EQ(ui.log().back().text, material_selection_invalid_message);
}

}  // namespace
