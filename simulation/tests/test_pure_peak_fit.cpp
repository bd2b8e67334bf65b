// The pure peak fit computes the imaginary part of its peak terms and
// compares it with measured bands: checked against the closed form of the
// Lorentz oscillator, Im chi = wp^2 nu g / ((w0^2 - nu^2)^2 + nu^2 g^2), and
// by recovering the positions, widths and strengths of two overlapping
// bands from synthetic data through the object's fit parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "core/message_board.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "simulation/other_spectrum_types.h"

namespace {

// Members are filled by position, so {1100.0, 400.0, 35.0} means centre 1100, strength 400 and
// damping 35, all in 1/cm.
struct band {
  double position, strength, damping;
};

// At nu = position the term a vanishes and the value becomes strength^2 / (position * damping):
// for {1100, 400, 35} that is 160000 / 38500, about 4.16.
double lorentz_imag(const band& b, double nu) {
  const double a = b.position * b.position - nu * nu;
  return b.strength * b.strength * nu * b.damping / (a * a + nu * nu * b.damping * b.damping);
}

// The fit takes ownership of the oscillator. Nothing is recalculated here, so callers run recalc()
// afterwards, and the order of the calls decides which fit parameter numbers a band gets.
void add_band(TPure_peak_fit& fit, const band& b) {
  auto osc = std::make_unique<damp_harm_osc>();
  osc->omega_to = static_cast<float>(b.position);
  osc->omega_p = static_cast<float>(b.strength);
  osc->omega_tau = static_cast<float>(b.damping);
  fit.peaks->append_term(std::move(osc));
}

// A plain Nelder-Mead search (reflection 1, expansion 2, contraction 0.5,
// shrink 0.5) of f from start with initial steps.
std::vector<double> nelder_mead(const std::function<double(const std::vector<double>&)>& f, std::vector<double> start,
                                const std::vector<double>& steps, int evaluations) {
  const std::size_t n = start.size();
  // Each restart builds a fresh simplex around the best point so far with half the previous steps
  // (20, 10, 5), which frees a search whose simplex has collapsed early.
  for (int restart = 0; restart < 3; ++restart) {
    std::vector<std::vector<double>> p(n + 1, start);
    for (std::size_t i = 0; i < n; ++i) p[i + 1][i] += steps[i] / (1 << restart);
    std::vector<double> y(n + 1);
    for (std::size_t i = 0; i <= n; ++i) y[i] = f(p[i]);
    // The budget holds per restart and leaves out the n + 1 starting values. There is no
    // convergence test, and a shrinking pass can overshoot the budget because it costs n + 2
    // evaluations.
    for (int used = 0; used < evaluations;) {
      std::vector<std::size_t> order(n + 1);
      std::iota(order.begin(), order.end(), 0);
      // Only indices are sorted, so p and y stay paired.
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return y[a] < y[b]; });
      const std::size_t lo = order[0], hi = order[n], next = order[n - 1];
      std::vector<double> centre(n, 0.0);
      // The centre averages the n points other than the worst, hence the division by n.
      for (std::size_t i = 0; i <= n; ++i)
        if (i != hi)
          for (std::size_t k = 0; k < n; ++k) centre[k] += p[i][k] / n;
      // t = 1 is the worst point and t = 0 the centre. With centre 10 and worst 14, -1 gives 6, -2
      // gives 2 and 0.5 gives 12.
      auto towards = [&](double t) {
        std::vector<double> q(n);
        for (std::size_t k = 0; k < n; ++k) q[k] = centre[k] + t * (p[hi][k] - centre[k]);
        return q;
      };
      const auto reflected = towards(-1.0);
      const double yr = f(reflected);
      ++used;
      if (yr < y[lo]) {
        const auto expanded = towards(-2.0);
        const double ye = f(expanded);
        ++used;
        // The comma keeps both assignments under the one condition; a point and its value must
        // change together.
        if (ye < yr) p[hi] = expanded, y[hi] = ye;
        else p[hi] = reflected, y[hi] = yr;
      } else if (yr < y[next]) {
        p[hi] = reflected, y[hi] = yr;
      } else {
        const auto contracted = towards(0.5);
        const double yc = f(contracted);
        ++used;
        if (yc < y[hi]) {
          p[hi] = contracted, y[hi] = yc;
        } else {
          // The best point stays where it is, so a shrink cannot lose the lowest value found.
          for (std::size_t i = 0; i <= n; ++i)
            if (i != lo) {
              for (std::size_t k = 0; k < n; ++k) p[i][k] = p[lo][k] + 0.5 * (p[i][k] - p[lo][k]);
              y[i] = f(p[i]);
              ++used;
            }
        }
      }
    }
    start = p[static_cast<std::size_t>(std::min_element(y.begin(), y.end()) - y.begin())];
  }
  return start;
}

TEST(PurePeakFit, OneOscillatorGivesItsLorentzBand) {
  TPure_peak_fit fit{"Band"};
  fit.set_range(600.0f, 1600.0f, 201, spec_unit_type::wavenumber);
  const band b{1100.0, 400.0, 35.0};
  add_band(fit, b);
  fit.recalc();
  // The grid step is 5 1/cm, so these points are 600, 900, 1100, 1150 and 1600: both ends, the
  // resonance and its flanks.
  for (std::int32_t i : {0, 60, 100, 110, 200}) {
    const double nu = fit.xval(i);
    // The tolerance is a fraction of the peak height, since one relative to the tiny values in the
    // wings would be too strict for Single precision.
    EXPECT_NEAR(fit.y_data[static_cast<std::size_t>(i)], lorentz_imag(b, nu), 1e-4 * lorentz_imag(b, b.position));
  }
  // Its maximum sits at the resonance.
  const auto peak = std::max_element(fit.y_data.begin(), fit.y_data.end()) - fit.y_data.begin();
  EXPECT_NEAR(fit.xval(static_cast<std::int32_t>(peak)), 1100.0f, 5.0f);
  // Fit parameters: the peak's three, then C1 .. C6, then nothing.
  EXPECT_EQ(fit.no_of_fit_parameters(), 9);
  int decimals = 0;
  float value = 0.0f;
  fit.get_fit_parameter(1, decimals, value);
  EXPECT_FLOAT_EQ(value, 1100.0f);
  EXPECT_EQ(fit.name_of_fit_parameter(10), "Noname");
}

// The manipulation formula: where it fails (LN of X - 1000 <= 0) the point
// takes the formula's value with the failing step counted 0, as in every
// other spectrum; one line counts the points and names the error.
TEST(PurePeakFit, ManipulationFormulaAndItsFailedPoints) {
  TPure_peak_fit fit{"Band"};
  // Eleven points lie 100 apart, so 600 to 1000 fail, 1000 itself because its argument is exactly
  // 0. These are the 5 points of the message.
  fit.set_range(600.0f, 1600.0f, 11, spec_unit_type::wavenumber);
  add_band(fit, {1100.0, 400.0, 35.0});
  fit.formula_editor = "2*Y+LN(X-1000)";
  // Emptied first so that the line found below comes from this recalculation.
  message_board().clear();
  fit.recalc();
  for (std::int32_t i = 0; i < fit.no_points; ++i) {
    const double nu = fit.xval(i);
    const double expected = 2.0 * lorentz_imag({1100.0, 400.0, 35.0}, nu) + (nu > 1000.0 ? std::log(nu - 1000.0) : 0.0);
    EXPECT_NEAR(fit.y_data[static_cast<std::size_t>(i)], expected, 1e-4 * std::max(1.0, std::fabs(expected))) << nu;
  }
  bool said = false;
  for (const std::string& line : message_board().lines())
    said = said || line == "Band: the manipulation formula failed at 5 points (Function argument out of range)";
  EXPECT_TRUE(said);
}

TEST(PurePeakFit, PenaltyShapeAndItsRemoval) {
  TPure_peak_fit fit{"Band"};
  fit.set_range(600.0f, 1600.0f, 101, spec_unit_type::wavenumber);
  add_band(fit, {1100.0, 400.0, 35.0});
  // A flat curve that the band cannot match keeps the deviation above 0, which the ratios below
  // need.
  fit.experiment->set_data(600.0f, 1600.0f, std::vector<float>(101, 0.5f));
  fit.recalc();
  const float squares = fit.fit_deviation;
  ASSERT_GT(squares, 0.0f);
  fit.penalty_editor = "3*Z*Z";
  fit.recalc();
  // Three times the plain deviation shows that the default penalty is the square of Z.
  EXPECT_NEAR(fit.fit_deviation, 3.0f * squares, 1e-4f * squares);
  // The flag and the default penalty are checked only after another recalc(), which takes up the
  // emptied formula.
  fit.penalty_editor.clear();
  fit.recalc();
  EXPECT_FALSE(fit.penalty_shape_flag);
  EXPECT_NEAR(fit.fit_deviation, squares, 1e-6f * squares);
}

TEST(PurePeakFit, RecoversPositionsWidthsAndStrengthsOfTwoOverlappingBands) {
  const band first{1000.0, 300.0, 40.0}, second{1150.0, 420.0, 90.0};
  TPure_peak_fit fit{"Bands"};
  fit.set_range(700.0f, 1500.0f, 321, spec_unit_type::wavenumber);
  std::vector<float> measured(321);
  for (std::int32_t i = 0; i < 321; ++i)
    measured[static_cast<std::size_t>(i)] =
        static_cast<float>(lorentz_imag(first, fit.xval(i)) + lorentz_imag(second, fit.xval(i)));
  fit.experiment->set_data(700.0f, 1500.0f, measured);
  // set_data is given no unit, so the measured data get the fit's own here.
  fit.experiment->spectral_unit = spec_unit_type::wavenumber;
  // Start 25 and 30 1/cm off, widths and strengths 20 to 40 % off.
  add_band(fit, {1025.0, 250.0, 55.0});
  // Added second, this band owns parameters 4 to 6, matching best[3] to best[5] below.
  add_band(fit, {1120.0, 500.0, 60.0});
  // Six peak parameters plus C1 .. C6; only the first six are varied.
  ASSERT_EQ(fit.no_of_fit_parameters(), 12);
  // Each call writes the trial values into the fit, so the object holds the last point tried, not
  // the best one.
  auto deviation = [&](const std::vector<double>& x) {
    for (int k = 0; k < 6; ++k) fit.set_fit_parameter(k + 1, static_cast<float>(x[static_cast<std::size_t>(k)]));
    fit.recalc();
    return static_cast<double>(fit.fit_deviation);
  };
  std::vector<double> start(6);
  for (int k = 0; k < 6; ++k) {
    int decimals = 0;
    float v = 0.0f;
    fit.get_fit_parameter(k + 1, decimals, v);
    start[static_cast<std::size_t>(k)] = v;
  }
  const double before = deviation(start);
  // Steps follow the parameter order position, strength, damping for each band.
  const std::vector<double> best = nelder_mead(deviation, start, {20, 40, 10, 20, 40, 10}, 3000);
  // The deviation is quadratic, so a factor of 1e-6 means residuals about a thousand times
  // smaller.
  EXPECT_LT(deviation(best), 1e-6 * before);
  EXPECT_NEAR(best[0], first.position, 0.5);
  EXPECT_NEAR(best[1], first.strength, 0.01 * first.strength);
  EXPECT_NEAR(best[2], first.damping, 0.02 * first.damping);
  EXPECT_NEAR(best[3], second.position, 0.5);
  EXPECT_NEAR(best[4], second.strength, 0.01 * second.strength);
  EXPECT_NEAR(best[5], second.damping, 0.02 * second.damping);
}

}  // namespace
