// The fit on a coated glass pane: film thicknesses recovered from noisy
// synthetic R and T spectra.

#include <gtest/gtest.h>

#include "coated_pane_model.h"
#include "core/tests/scoped_error_popups.h"

namespace {

TEST(simplex_film, recovers_film_thicknesses_from_noisy_spectra) {
  const scoped_error_popups popups(false);
  fit_test_engine e;
  coated_pane_model model(e);
  model.take_measurement(0.002f);  // truth: 150 nm and 40 nm
  e.layers[0]->thickness = 120.0f;
  e.layers[1]->thickness = 55.0f;
  program_wide_settings().thickness_slider_range = 0.0f;
  for (int i = 0; i < 2; ++i) {
    fit_parameter* fp = e.list.new_fit_parameter(fit_source_layer, i, -1, -1, 1);
    fp->range_min = 1.0f;
    fp->range_max = 400.0f;
  }
  e.state.tolerance = 1e-5f;
  e.state.time_threshold = 30.0f;
  e.state.deviation_threshold = 0.0f;
  e.state.no_fit_restarts = 2;
  ASSERT_TRUE(e.run_fit());
  EXPECT_EQ(e.stop_reason, "VEXOR");
  // Noise of 0.002 on 1000 values moves the thicknesses by far less than 1 nm.
  EXPECT_NEAR(e.layers[0]->thickness, 150.0f, 1.0f);
  EXPECT_NEAR(e.layers[1]->thickness, 40.0f, 1.0f);
  // The residual is the noise: mean square about 2 x 0.002^2 / 3.
  EXPECT_LT(e.current, 5e-6f);
  program_wide_settings().thickness_slider_range = 5.0f;
}

}  // namespace
