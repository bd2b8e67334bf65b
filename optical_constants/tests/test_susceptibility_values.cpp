// Contributions of the terms against independent values: closed forms,
// limits, passivity (Im chi >= 0), numerical integrals of the defining
// formulas, and the Kramers-Kronig relation.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/susceptibility_kkr.h"
#include "optical_constants/susceptibility_relaxation.h"
#include "optical_constants/term_grid_loops.h"

namespace {

using cd = std::complex<double>;

cd value(susceptibility& t, double nu) {
  const std::complex<float> z = t.chi(static_cast<float>(nu));
  return {z.real(), z.imag()};
}

void expect_near(cd got, cd want, double rel, const char* what) {
  const double tol = rel * std::abs(want) + 1e-12;
  EXPECT_NEAR(got.real(), want.real(), tol) << what;
  EXPECT_NEAR(got.imag(), want.imag(), tol) << what;
}

// Closed form of the harmonic oscillator in double precision.
cd harmonic(double w0, double wp, double g, double nu) { return wp * wp / cd(w0 * w0 - nu * nu, -nu * g); }

// Simpson rule on [a, b] with n (even) intervals.
cd simpson(const std::function<cd(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  cd s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
  return s * (h / 3.0);
}

// The Brendel model by direct integration over the Gaussian distribution.
cd brendel_integral(double w0, double wp, double g, double sigma, double nu) {
  const auto f = [&](double x) {
    return std::exp(-(x - w0) * (x - w0) / (2 * sigma * sigma)) * harmonic(x, wp, g, nu);
  };
  return simpson(f, w0 - 8 * sigma, w0 + 8 * sigma, 4000) / (std::sqrt(2 * std::numbers::pi) * sigma);
}

}  // namespace

TEST(ClosedFormTerms, ValuesAtCheckPoints) {
  drude_model drude;
  expect_near(value(drude, 2000), cd(1e6, 0) / cd(-4e6, -2e5), 1e-6, "Drude at 2000");
  EXPECT_NEAR(value(drude, 2000).real(), -0.2494, 1e-4);
  EXPECT_NEAR(value(drude, 2000).imag(), 0.01247, 1e-5);

  damp_harm_osc dho;
  expect_near(value(dho, 1000), cd(0, 5), 1e-6, "oscillator at resonance");
  expect_near(value(dho, 0), cd(0.25, 0), 1e-7, "oscillator static value wp^2/w0^2");
  expect_near(value(dho, 1700), harmonic(1000, 500, 50, 1700), 1e-6, "oscillator above resonance");

  debye_relaxation debye;
  expect_near(value(debye, 100), cd(5, 5), 1e-6, "Debye at the relaxation frequency");
  expect_near(value(debye, 0), cd(10, 0), 1e-7, "Debye static");

  ext_drude_model ext;
  ext.chi(3000.0f);
  EXPECT_FLOAT_EQ(ext.omega_tau, 1050.0f);  // mean of low and high damping
  expect_near(value(ext, 3000), cd(1e6, 0) / cd(-9e6, -3000.0 * 1050.0), 1e-6, "ext. Drude at crossover");
  ext.chi(1e7f);
  EXPECT_NEAR(ext.omega_tau, 100.0f, 0.5f);
  ext.chi(0.0f);
  EXPECT_NEAR(ext.omega_tau, 2000.0f - 1900.0f * (std::atan(-3.0) / std::numbers::pi + 0.5), 0.01);

  const_refr_index n0;
  n0.the_value = 1.5f;
  for (double nu : {0.0, 100.0, 25000.0}) expect_near(value(n0, nu), cd(2.25, 0), 0, "constant index");

  dielectric_background bg;
  bg.real_p = 2.5f;
  bg.imag_p = 0.125f;
  expect_near(value(bg, 1234), cd(2.5, 0.125), 0, "background");
}

TEST(ClosedFormTerms, DrudeHighFrequencyLimitAndZeroWavenumber) {
  drude_model d;
  for (double nu : {1e4, 5e4, 2e5}) {
    const cd v = value(d, nu);
    EXPECT_NEAR(v.real(), -1e6 / (nu * nu), 1e-6 / (nu * nu) * 1e6 + 1e-3 * 1e6 / (nu * nu)) << nu;
    EXPECT_NEAR(v.imag() * nu * nu * nu / (1e6 * 100.0), 1.0, 1e-3) << nu;  // wp^2 g / nu^3
  }
  // The divisor vanishes at 0: the division's zero-divisor value, finite.
  EXPECT_EQ(d.chi(0.0f), std::complex<float>(1.0f, 0.0f));
}

TEST(ClosedFormTerms, PassiveTermsNeverHaveNegativeImaginaryPart) {
  std::vector<std::unique_ptr<susceptibility>> terms;
  terms.push_back(std::make_unique<drude_model>());
  terms.push_back(std::make_unique<ext_drude_model>());
  terms.push_back(std::make_unique<debye_relaxation>());
  terms.push_back(std::make_unique<damp_harm_osc>());
  terms.push_back(std::make_unique<brendel_osc>());
  terms.push_back(std::make_unique<kim_osc>());
  terms.push_back(std::make_unique<ojl>());
  terms.push_back(std::make_unique<ojl2>());
  terms.push_back(std::make_unique<tauc_lorentz>());
  terms.push_back(std::make_unique<campi>());
  auto unequal = std::make_unique<ojl>();
  unequal->set_fit_parameter(4, 2.5f);
  terms.push_back(std::move(unequal));
  auto gervais = std::make_unique<gervais_osc>();
  gervais->osc_name[0] = "TO1";
  gervais->omega_lo_tau[0] = 12.0f;  // LO damping above TO damping keeps Im eps >= 0
  gervais->update_take_this();
  terms.push_back(std::move(gervais));
  for (auto& t : terms) {
    for (double nu = 0.5; nu < 250000.0; nu *= 1.013) {
      const std::complex<float> z = t->chi(static_cast<float>(nu));
      ASSERT_TRUE(std::isfinite(z.real()) && std::isfinite(z.imag())) << t->type_spec << " at " << nu;
      ASSERT_GE(z.imag(), 0.0f) << t->type_spec << " at " << nu;
      if (t->kkr_necessary) {
        ASSERT_EQ(z.real(), 0.0f) << t->type_spec;
      }
    }
  }
}

TEST(ClosedFormTerms, GridLoopEqualsPointwiseCalc) {
  std::vector<float> nu(257);
  for (std::size_t i = 0; i < nu.size(); ++i) nu[i] = 37.0f * i;
  nu[5] = 1000.0f;  // the harmonic oscillator's resonance
  brendel_osc b;
  ext_drude_model e;
  drude_model d;
  damp_harm_osc h;
  h.omega_to = 1000.0f;
  damp_harm_osc undamped;  // divisor 0 at its resonance: 1 + 0i
  undamped.omega_to = 1000.0f;
  undamped.omega_tau = 0.0f;
  drude_model tiny;  // quotients near the end of the Single range
  tiny.omega_p = 1e-19f;
  tauc_lorentz tl;  // a point exactly at the gap (0), points below and above it
  tl.gap = 1000.0f;
  tl.omega_0 = 4000.0f;
  tl.omega_tau = 300.0f;
  tauc_lorentz tl_on_resonance;  // nu = E0 on the grid, light damping
  tl_on_resonance.gap = 500.0f;
  tl_on_resonance.omega_0 = 3700.0f;
  tl_on_resonance.omega_tau = 1e-3f;
  for (susceptibility* t : {static_cast<susceptibility*>(&b), static_cast<susceptibility*>(&e),
                            static_cast<susceptibility*>(&d), static_cast<susceptibility*>(&h),
                            static_cast<susceptibility*>(&undamped), static_cast<susceptibility*>(&tiny),
                            static_cast<susceptibility*>(&tl), static_cast<susceptibility*>(&tl_on_resonance)}) {
    std::vector<float> re(nu.size(), 1.0f), im(nu.size(), 0.0f);
    t->add_on_grid(nu, re, im);
    for (std::size_t i = 0; i < nu.size(); ++i) {
      const std::complex<float> z = t->chi(nu[i]);
      EXPECT_EQ(re[i], 1.0f + z.real());
      EXPECT_EQ(im[i], z.imag());
    }
  }
}

// ---------------------------------------------------------------------------
// Broadened oscillators

TEST(BroadenedOscillators, BrendelCheckValues) {
  brendel_osc b;
  const cd at_resonance = value(b, 1000);
  EXPECT_NEAR(at_resonance.real(), 0.003, 0.01);
  EXPECT_NEAR(at_resonance.imag(), 4.44, 0.01);
  const cd below = value(b, 500);
  EXPECT_NEAR(below.real(), 0.337, 0.002);
  EXPECT_NEAR(below.imag(), 0.011, 0.001);
}

TEST(BroadenedOscillators, BrendelFollowsTheGaussianAverageOfOscillators) {
  // The pole approximation holds to about 1 % of the peak near the resonance.
  for (double sigma : {10.0, 30.0, 80.0}) {
    brendel_osc b;
    b.sigma = static_cast<float>(sigma);
    const double peak = std::abs(brendel_integral(1000, 500, 50, sigma, 1000));
    for (double nu : {700.0, 900.0, 960.0, 1000.0, 1040.0, 1100.0, 1400.0}) {
      const cd want = brendel_integral(1000, 500, 50, sigma, nu);
      const cd got = value(b, nu);
      EXPECT_NEAR(got.real(), want.real(), 0.015 * peak) << sigma << " at " << nu;
      EXPECT_NEAR(got.imag(), want.imag(), 0.015 * peak) << sigma << " at " << nu;
    }
  }
}

TEST(BroadenedOscillators, BrendelWithVanishingWidthIsTheHarmonicOscillator) {
  // The six pole weights sum to 0.570623 = 1.0114 / sqrt(pi): the narrow
  // limit is the oscillator within the approximation's 1.2 %.
  brendel_osc b;
  b.sigma = 1e-3f;
  damp_harm_osc h;
  for (double nu : {100.0, 600.0, 950.0, 1000.0, 1030.0, 1500.0, 5000.0}) {
    const cd want = value(h, nu);
    const cd got = value(b, nu);
    EXPECT_NEAR(std::abs(got - want), 0.0, 0.012 * std::abs(want) + 1e-6) << nu;
  }
}

TEST(BroadenedOscillators, KimAtResonanceAndLorentzianLimit) {
  kim_osc k;
  expect_near(value(k, 1000), cd(0, 5), 1e-6, "Kim at resonance");
  // Small switch: damping falls off like a Gaussian away from the line.
  const double q = 100.0 / 50.0;
  expect_near(value(k, 1100), harmonic(1000, 500, 50 * std::exp(-q * q / (1 + 1e-4)), 1100), 1e-5, "Kim wing");
  // A large switch keeps the full damping: the harmonic oscillator.
  k.sigma = 1e4f;
  for (double nu : {300.0, 950.0, 1100.0, 3000.0})
    expect_near(value(k, nu), harmonic(1000, 500, 50, nu), 1e-5, "Kim Lorentzian limit");
}

TEST(BroadenedOscillators, GervaisProductOfPairs) {
  gervais_osc g;
  g.Eps_inf = 2.5f;
  EXPECT_EQ(g.chi(800.0f), std::complex<float>(2.5f, 0.0f));
  EXPECT_EQ(g.no_of_fit_parameters(), 1);
  EXPECT_EQ(g.name_of_fit_parameter(1), "Dielectric background");

  g.osc_name[2] = "pair3";
  g.omega_to[2] = 450.0f;
  g.omega_lo[2] = 500.0f;
  g.omega_to_tau[2] = 5.0f;
  g.omega_lo_tau[2] = 8.0f;
  g.update_take_this();
  ASSERT_EQ(g.no_of_fit_parameters(), 5);
  EXPECT_EQ(g.name_of_fit_parameter(2), "pair3: TO");
  EXPECT_EQ(g.name_of_fit_parameter(3), "pair3: TO damping");
  EXPECT_EQ(g.name_of_fit_parameter(4), "pair3: LO");
  EXPECT_EQ(g.name_of_fit_parameter(5), "pair3: LO damping");
  int decimals = 0;
  float v = 0.0f;
  g.get_fit_parameter(4, decimals, v);
  EXPECT_EQ(v, 500.0f);
  EXPECT_EQ(decimals, 1);
  g.get_fit_parameter(5, decimals, v);
  EXPECT_EQ(decimals, 4);
  g.set_fit_parameter(3, 6.0f);
  EXPECT_EQ(g.omega_to_tau[2], 6.0f);
  g.set_fit_parameter(6, 99.0f);  // out of range: ignored

  for (double nu : {100.0, 470.0, 480.0, 600.0}) {
    const cd want = 2.5 * cd(500.0 * 500 - nu * nu, -8.0 * nu) / cd(450.0 * 450 - nu * nu, -6.0 * nu);
    expect_near(value(g, nu), want, 1e-5, "Gervais one pair");
  }
  // Lyddane-Sachs-Teller: eps(0) = Eps_inf (LO/TO)^2.
  EXPECT_NEAR(value(g, 0).real(), 2.5 * (500.0 / 450) * (500.0 / 450), 1e-5);
}

TEST(BroadenedOscillators, GervaisCheckSum) {
  gervais_osc g;
  g.osc_name[0] = "a";
  g.osc_name[1] = "b";
  g.omega_to_tau[0] = 10;
  g.omega_lo_tau[0] = 12;
  g.omega_to_tau[1] = 20;
  g.omega_lo_tau[1] = 15;
  g.omega_to_tau[5] = 0;  // pair without a name does not count
  g.update_take_this();
  EXPECT_EQ(g.check_sum(), -3.0f);
}

// ---------------------------------------------------------------------------
// Band-gap terms

TEST(BandGapTerms, AuxiliaryFunctionsAgainstIndependentValues) {
  for (double z : {-2.0, -0.5, 0.0, 0.3, 1.0, 2.5, 4.0})
    EXPECT_NEAR(ojl_functions::erfc(z), std::erfc(z), 1.2e-7 * std::max(1.0, std::erfc(z))) << z;
  for (double x : {0.0, 0.25, 0.5, 3.0, 20.0}) {
    // Gamma(3/2, x) = Int_x^inf sqrt(s) e^-s ds
    const double upper = x + 60.0;
    const cd integral = simpson([](double s) { return cd(std::sqrt(s) * std::exp(-s)); }, x, upper, 200000);
    EXPECT_NEAR(ojl_functions::y(x), integral.real(), 2e-7 + 1e-6 * integral.real()) << x;
    EXPECT_NEAR(ojl_functions::exp_times_y(x), std::exp(x) * ojl_functions::y(x), 1e-9 * std::exp(x)) << x;
  }
  EXPECT_TRUE(std::isfinite(ojl_functions::exp_times_y(5000.0)));
  // t(a, b) = Int_a^(1-b) sqrt(u (1 - u)) du
  for (auto [a, b] : {std::pair{0.0, 0.0}, {0.1, 0.2}, {0.3, 0.3}, {0.05, 0.7}}) {
    const cd integral = simpson([](double u) { return cd(std::sqrt(std::max(u * (1 - u), 0.0))); }, a, 1 - b, 200000);
    EXPECT_NEAR(ojl_functions::t(a, b), integral.real(), 1e-6) << a << " " << b;
  }
  EXPECT_NEAR(ojl_functions::t(0, 0), std::numbers::pi / 8, 1e-12);
}

// The terms' exponential against the C library's over the range the terms
// use and beyond: within 2 ulp where the result is a normal number, within
// the smallest subnormal below, and the limits at the ends.
TEST(BandGapTerms, TermExponentialAgainstLibraryValues) {
  auto ulps = [](double a, double b) {
    const auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
    return ia > ib ? ia - ib : ib - ia;
  };
  std::vector<double> x;
  for (double v = -745.0; v < 709.78; v += 0.0173) x.push_back(v);
  for (double v = -1e-6; v < 1e-6; v += 3.1e-9) x.push_back(v);
  for (double v : {0.0, -0.0, 1.0, -1.0, 0.5 * std::numbers::ln2, -0.5 * std::numbers::ln2, 700.0 * std::numbers::ln2,
                   -1000.0 * std::numbers::ln2, 709.78, -708.39, 1e-300, -1e-300})
    x.push_back(v);
  std::int64_t worst = 0;
  double worst_at = 0.0;
  for (double v : x) {
    const double want = std::exp(v), got = term_exp(v);
    if (want >= std::numeric_limits<double>::min()) {
      if (ulps(got, want) > worst) {
        worst = ulps(got, want);
        worst_at = v;
      }
    } else {
      ASSERT_NEAR(got, want, std::numeric_limits<double>::denorm_min()) << v;
    }
  }
  EXPECT_LE(worst, 2) << "at " << worst_at;
  EXPECT_EQ(term_exp(-745.2), 0.0);
  EXPECT_EQ(term_exp(-1e300), 0.0);
  EXPECT_EQ(term_exp(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(term_exp(709.79), std::numeric_limits<double>::infinity());
  EXPECT_EQ(term_exp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(term_exp(std::numeric_limits<double>::quiet_NaN())));
  // The grid loop gives every point the bits of the single call.
  std::vector<double> grid(x.size());
  term_exp_on_grid(x.data(), grid.data(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(std::bit_cast<std::uint64_t>(grid[i]), std::bit_cast<std::uint64_t>(term_exp(x[i]))) << x[i];
}

// The OJL grid loop gives every point the value of calc, below and above the
// band edge, for exactly equal, nearly equal and unequal tails.
TEST(BandGapTerms, OjlGridLoopEqualsPointwiseCalc) {
  std::vector<float> nu;
  for (double v = 0.0; v < 80000.0; v += 41.3) nu.push_back(static_cast<float>(v));
  for (float ratio : {1.0f, 1.00005f, 2.5f, 0.4f}) {
    ojl t;
    t.set_parameter_value(2, 21000.0f);
    t.set_parameter_value(3, 700.0f);
    t.set_parameter_value(4, ratio);
    t.set_parameter_value(5, 9000.0f);
    std::vector<float> re(nu.size(), 1.0f), im(nu.size(), 0.5f);
    t.add_on_grid(nu, re, im);
    for (std::size_t i = 0; i < nu.size(); ++i) {
      float r, m;
      t.calc(nu[i], r, m);
      ASSERT_EQ(re[i], 1.0f + r) << ratio << " at " << nu[i];
      ASSERT_EQ(im[i], 0.5f + m) << ratio << " at " << nu[i];
    }
  }
}

TEST(BandGapTerms, OjlConstantsAndTailClamping) {
  ojl_model_set_default_values();
  ojl t;
  EXPECT_EQ(t.gamma_v, 1000.0f);
  EXPECT_EQ(t.gamma_c, 1000.0f);
  EXPECT_EQ(t.gc_div_gv, 1.0f);
  EXPECT_EQ(t.y_const_v_c, static_cast<float>(ojl_functions::y(0.5)));
  EXPECT_EQ(t.y_const_c_v, t.y_const_v_c);

  t.set_parameter_value(3, 100.0f);
  EXPECT_EQ(t.gamma_v, 150.0f);
  EXPECT_EQ(t.gamma_c, 150.0f);
  EXPECT_EQ(t.gc_div_gv, 1.0f);

  ojl r2;
  r2.set_parameter_value(4, 2.0f);
  EXPECT_TRUE(r2.accept_value(3, "100"));
  EXPECT_EQ(r2.gamma_v, 150.0f);
  EXPECT_EQ(r2.gamma_c, 200.0f);
  EXPECT_FLOAT_EQ(r2.gc_div_gv, 4.0f / 3.0f);

  t.set_parameter_value(5, 0.25f);
  EXPECT_EQ(t.decay_const, 1.0f);

  ojl_model_minimum_gamma = 400.0f;
  t.set_parameter_value(3, 300.0f);
  EXPECT_EQ(t.gamma_v, 400.0f);
  ojl_model_set_default_values();
  EXPECT_EQ(ojl_model_minimum_gamma, 150.0f);

  ojl2 o2;
  o2.set_parameter_value(3, 500.0f);
  EXPECT_EQ(o2.gamma_c, 500.0f);
  EXPECT_EQ(o2.gc_div_gv, 1.0f);
}

TEST(BandGapTerms, OjlBandBranchFarAboveTheGap) {
  // Far above the gap with a long decay width the band-to-band term
  // x^2 t(0, 0) = pi x^2 / 8 dominates.
  ojl t;
  t.set_parameter_value(3, 150.0f);
  t.set_parameter_value(5, 1e9f);
  for (double nu : {60000.0, 120000.0}) {
    const double x = nu - 20000.0;
    const double want = 1e-6 * std::numbers::pi / 8 * x * x / ((nu / 1e4) * (nu / 1e4) + 10.0);
    EXPECT_NEAR(value(t, nu).imag(), want, 2e-3 * want) << nu;
  }
  // The tail below the gap falls off as exp(x/gamma) times a factor that
  // grows at most linearly with the distance (gamma - x) from the gap.
  const double a = value(t, 18000).imag();
  const double b = value(t, 18000 - 150).imag();
  EXPECT_GE(b / a, std::exp(-1.0));
  EXPECT_LE(b / a, std::exp(-1.0) * (2300.0 / 2150.0) * 1.005);
  // Nothing overflows far above the gap of a narrow-tailed term.
  EXPECT_TRUE(std::isfinite(value(t, 249000).imag()));
}

TEST(BandGapTerms, OjlBranchesMeetAtTheBandEdge) {
  for (float ratio : {1.0f, 2.0f}) {
    ojl t;
    t.set_parameter_value(4, ratio);
    const double T = t.e0 + (t.gamma_v + t.gamma_c) / 2.0;
    const double below = value(t, T - 0.5).imag();
    const double at = value(t, T).imag();
    EXPECT_NEAR(below, at, 0.02 * at) << ratio;
  }
}

TEST(BandGapTerms, EqualTailBranchChosenByTheRatio) {
  // r = 1.00005 counts as equal tails, r = 1.0002 as unequal; both branches
  // describe nearly the same tails, while the equal-tail band branch centres
  // its decay on T and the unequal one on E0.
  ojl a, b;
  a.set_parameter_value(5, 1000.0f);
  b.set_parameter_value(5, 1000.0f);
  a.set_parameter_value(4, 1.00005f);
  b.set_parameter_value(4, 1.0002f);
  const double nu = 22000.0;  // x = 2000, T = 21000
  const double x = 2000.0, g = 1000.0;
  const double band_a = value(a, nu).imag(), band_b = value(b, nu).imag();
  const double ratio = std::exp(-((x - g) / 1000.0) * ((x - g) / 1000.0)) / std::exp(-(x / 1000.0) * (x / 1000.0));
  EXPECT_NEAR(band_a / band_b, ratio, 0.02 * ratio);
}

TEST(BandGapTerms, TaucLorentzAndCampiClosedForms) {
  tauc_lorentz tl;
  campi cc;
  for (double nu : {0.0, 5000.0, 10000.0}) {
    EXPECT_EQ(tl.chi(static_cast<float>(nu)), std::complex<float>(0, 0)) << nu;
    EXPECT_EQ(cc.chi(static_cast<float>(nu)), std::complex<float>(0, 0)) << nu;
  }
  for (double nu : {10001.0, 14000.0, 15000.0, 30000.0}) {
    const double tl_want =
        100.0 * 15000 * 500 * (nu - 10000) * (nu - 10000) / nu / (std::pow(nu * nu - 15000.0 * 15000, 2) + nu * nu * 500 * 500);
    EXPECT_NEAR(value(tl, nu).imag(), tl_want, 1e-6 * tl_want) << nu;
    const double d = nu - 10000;
    const double cc_want = 1e8 * 500 * d * d / nu / (500.0 * 500 * d * d + std::pow(d * d - 15000.0 * 15000, 2));
    EXPECT_NEAR(value(cc, nu).imag(), cc_want, 1e-6 * cc_want) << nu;
  }
}

// ---------------------------------------------------------------------------
// Kramers-Kronig

namespace {

class KramersKronig : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = &install_headless(&previous_ui_);
  }
  void TearDown() override { set_user_interaction_service(std::move(previous_ui_)); }
  headless_interaction* ui_ = nullptr;
  std::unique_ptr<user_interaction> previous_ui_;
};

// A term that gives only the imaginary part of a harmonic oscillator.
class oscillator_absorption : public susceptibility {
 public:
  damp_harm_osc osc;
  oscillator_absorption() { kkr_necessary = true; }
  void calc(float nu, float& r, float& m) override {
    osc.calc(nu, r, m);
    r = 0.0f;
  }
};

std::vector<float> grid(int n, double max) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(max * i / (n - 1));
  return x;
}

}  // namespace

TEST_F(KramersKronig, RealPartOfAnOscillatorFromItsImaginaryPart) {
  oscillator_absorption a;
  a.osc.omega_to = 5000.0f;
  a.osc.omega_p = 3000.0f;
  a.osc.omega_tau = 500.0f;
  const std::vector<float> x = grid(2048, 40000.0);
  std::vector<float> re(x.size()), im(x.size());
  susceptibility* terms[] = {&a};
  kramers_kronig_transform work;
  ASSERT_TRUE(kramers_kronig_sum(terms, x, re, im, work, false));
  const double peak = 3000.0 * 3000.0 / (5000.0 * 500.0);
  for (std::size_t i = 20; i < x.size() / 2; i += 7) {
    const cd want = harmonic(5000, 3000, 500, x[i]);
    EXPECT_NEAR(im[i], want.imag(), 1e-6 * peak);
    EXPECT_NEAR(re[i], want.real(), 0.03 * peak) << x[i];
  }
  // Unchanged terms give identical arrays on a second recalculation.
  std::vector<float> re2(x.size()), im2(x.size());
  kramers_kronig_sum(terms, x, re2, im2, work, false);
  EXPECT_EQ(re, re2);
  EXPECT_EQ(im, im2);
  EXPECT_TRUE(ui_->log().empty());
}

TEST_F(KramersKronig, WithoutImaginaryOnlyTermsThePlainSum) {
  damp_harm_osc h;
  drude_model d;
  const std::vector<float> x = grid(1000, 25000.0);  // not a power of two: no transform needed
  std::vector<float> re(x.size()), im(x.size());
  susceptibility* terms[] = {&h, &d};
  kramers_kronig_transform work;
  EXPECT_TRUE(kramers_kronig_sum(terms, x, re, im, work, false));
  for (std::size_t i = 0; i < x.size(); i += 50) {
    const std::complex<float> a = h.chi(x[i]), b = d.chi(x[i]);
    EXPECT_EQ(re[i], a.real() + b.real());
    EXPECT_EQ(im[i], a.imag() + b.imag());
  }
  EXPECT_TRUE(ui_->log().empty());
}

TEST_F(KramersKronig, VariantTwoStartsAtZeroAndOtherTermsAreAdded) {
  tauc_lorentz tl;
  dielectric_background bg;
  bg.real_p = 2.0f;
  const std::vector<float> x = grid(2048, 250000.0);
  std::vector<float> re(x.size()), im(x.size()), re1(x.size()), im1(x.size());
  susceptibility* terms[] = {&tl, &bg};
  kramers_kronig_transform work;
  kramers_kronig_sum(terms, x, re1, im1, work, false);
  kramers_kronig_sum(terms, x, re, im, work, true);
  EXPECT_EQ(re[0], 0.0f);
  for (std::size_t i = 0; i < x.size(); i += 97) {
    EXPECT_FLOAT_EQ(re[i], re1[i] - re1[0]);
    EXPECT_EQ(im[i], tl.chi(x[i]).imag());
  }
  // Below the gap a transparent absorber raises the real part (dispersion).
  EXPECT_GT(re1[10], 2.0f);
}

TEST_F(KramersKronig, GridOfNonPowerOfTwoFailsSilentlyAndLeavesTheTransformZero) {
  tauc_lorentz tl;
  dielectric_background bg;
  bg.real_p = 3.0f;
  const std::vector<float> x = grid(1000, 250000.0);
  std::vector<float> re(x.size()), im(x.size());
  susceptibility* terms[] = {&tl, &bg};
  kramers_kronig_transform work;
  EXPECT_FALSE(kramers_kronig_sum(terms, x, re, im, work, false));
  // The failure is the caller's to report, once per recalculation (the
  // Kramers-Kronig models do, see test_kkr_df): nothing is shown here.
  EXPECT_TRUE(ui_->log().empty());
  for (std::size_t i = 0; i < x.size(); i += 37) EXPECT_EQ(re[i], 3.0f);
}

TEST(KramersKronigParameters, FitParametersCountedThroughTheTerms) {
  tauc_lorentz tl;
  tl.name = "TL";
  campi cc;
  cc.name = "CC";
  susceptibility* terms[] = {&tl, &cc};
  EXPECT_EQ(total_fit_parameters(terms), 8);
  const term_parameter_location p6 = locate_fit_parameter(terms, 6);
  EXPECT_EQ(p6.term, 1);
  EXPECT_EQ(p6.local, 2);
  EXPECT_EQ(terms[p6.term]->name_of_fit_parameter(p6.local), "CC: oscillator strength");
  EXPECT_EQ(locate_fit_parameter(terms, 4).term, 0);
  EXPECT_EQ(locate_fit_parameter(terms, 0).term, -1);
  EXPECT_EQ(locate_fit_parameter(terms, 9).term, -1);
  EXPECT_EQ(total_fit_parameters({}), 0);
}

TEST(BroadenedOscillators, GridSweepsEqualPointwiseValuesOverWideRanges) {
  // The sweeps share divisions between quotients and skip exponentials that
  // round to 0; a point by point evaluation must give the same numbers, also
  // at 0, far out where products leave the range of the shared divisions,
  // and for parameters that make the Kim damping vanish or stay everywhere.
  std::vector<float> nu;
  for (double x = 0.0; x < 3e7; x = x * 1.01 + 0.3) nu.push_back(static_cast<float>(x));
  const float sets[][4] = {{1000, 500, 50, 10}, {1000, 500, 50, 0.001f}, {20000, 3000, 800, 300},
                           {500, 100, 5, 80},    {3000, 1000, 1e-3f, 1e-3f}, {800, 400, 40, 1e4f}};
  for (const auto& p : sets) {
    brendel_osc b;
    kim_osc k;
    for (brendel_osc* t : {&b, static_cast<brendel_osc*>(&k)}) {
      t->omega_to = p[0];
      t->omega_p = p[1];
      t->omega_tau = p[2];
      t->sigma = p[3];
      std::vector<float> re(nu.size(), 0.0f), im(nu.size(), 0.0f);
      t->add_on_grid(nu, re, im);
      for (std::size_t i = 0; i < nu.size(); ++i) {
        float r, m;
        t->calc(nu[i], r, m);
        ASSERT_EQ(re[i], r) << t->type_spec << " " << p[0] << " at " << nu[i];
        ASSERT_EQ(im[i], m) << t->type_spec << " " << p[0] << " at " << nu[i];
      }
    }
  }
}
