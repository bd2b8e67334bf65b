// A pure peak fit decomposes a measured band into its peaks: two harmonic
// oscillators synthesised from their closed form are recovered by the
// engine's fit from start values several widths away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_record.h"
#include "fitting/fit_parameter.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"

namespace {

// Im chi of a damped harmonic oscillator at nu (all in 1/cm):
// wp^2 nu g / ((w0^2 - nu^2)^2 + nu^2 g^2).
double oscillator_band(double nu, double w0, double wp, double g) {
  const double a = w0 * w0 - nu * nu;
  return wp * wp * nu * g / (a * a + nu * nu * g * g);
}

struct peak {
  double position, strength, damping;
};

TEST(PurePeakFit, FitRecoversPositionsAndWidthsOfTwoBands) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  m.the_spectra->grid_row = m.the_spectra->count() + 1;
  auto* fit = dynamic_cast<TPure_peak_fit*>(m.the_spectra->new_item("Pure peak fit"));
  ASSERT_NE(fit, nullptr);
  const int position = m.the_spectra->count() - 1;
  ASSERT_EQ(m.the_spectra->spectrum(position), fit);
  fit->change_name("Bands");
  fit->set_range(600.0f, 1600.0f, 201, spec_unit_type::wavenumber);

  const peak truth[2] = {{900.0, 300.0, 40.0}, {1250.0, 250.0, 70.0}};
  std::vector<float> measured;
  for (std::int32_t i = 0; i < fit->no_points; ++i) {
    const double nu = fit->xval(i);
    measured.push_back(static_cast<float>(oscillator_band(nu, truth[0].position, truth[0].strength, truth[0].damping) +
                                          oscillator_band(nu, truth[1].position, truth[1].strength, truth[1].damping)));
  }
  fit->experiment->set_range(600.0f, 1600.0f, fit->no_points, spec_unit_type::wavenumber);
  fit->experiment->set_values(measured);

  // Start values off by several widths and by a fifth in strength.
  const peak start[2] = {{940.0, 250.0, 60.0}, {1210.0, 300.0, 45.0}};
  for (const peak& p : start) {
    auto* term = dynamic_cast<damp_harm_osc*>(fit->peaks->new_term("Harmonic oscillator"));
    ASSERT_NE(term, nullptr);
    term->omega_to = static_cast<float>(p.position);
    term->omega_p = static_cast<float>(p.strength);
    term->omega_tau = static_cast<float>(p.damping);
  }
  ASSERT_EQ(fit->no_of_fit_parameters(), 6 + 6);
  EXPECT_EQ(fit->name_of_fit_parameter(7), "Noname");  // C1
  fit->recalc();
  const float start_deviation = fit->fit_deviation;
  EXPECT_GT(start_deviation, 0.0f);

  // Peak parameters 1 .. 6 (position, strength, damping of each term).
  for (int k = 1; k <= 6; ++k) {
    fit_parameter* p = m.the_fit_parameters->new_fit_parameter(fit_source_spectrum, position, -1, -1, k);
    ASSERT_NE(p, nullptr) << k;
    int decimals = 0;
    float value = 0;
    fit->get_fit_parameter(k, decimals, value);
    p->range_min = 0.3f * value;
    p->range_max = 3.0f * value;
  }
  m.max_fit_iterations = 4000;
  m.time_threshold = 60.0f;
  // A second run starts a fresh simplex from where the first ended.
  for (int run = 0; run < 2; ++run) {
    m.global_fitting = true;
    ASSERT_TRUE(m.start());
    m.wait_for_fit();
  }
  m.update_data();

  EXPECT_LT(fit->fit_deviation, 1e-4f * start_deviation);
  std::vector<damp_harm_osc*> found;
  for (int j = 0; j < 2; ++j) found.push_back(dynamic_cast<damp_harm_osc*>(fit->peaks->term(j)));
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->omega_to < b->omega_to; });
  for (int j = 0; j < 2; ++j) {
    EXPECT_NEAR(found[j]->omega_to, truth[j].position, 0.5) << j;
    EXPECT_NEAR(found[j]->omega_tau, truth[j].damping, 0.02 * truth[j].damping) << j;
    EXPECT_NEAR(found[j]->omega_p, truth[j].strength, 0.01 * truth[j].strength) << j;
  }
}

}  // namespace
