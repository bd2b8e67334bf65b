// Simulated spectra of real layer stacks against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "core/generations.h"
#include "core/tests/scoped_error_popups.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using cplx = std::complex<double>;

struct stack_fixture {
  constant_material air{"Air", {1.0, 0.0}};
  constant_material film{"Film", {2.1 * 2.1, 0.0}};
  constant_material glass{"Glass", {1.52 * 1.52, 0.0}};
  Tlayer_controller stack;

  template <class L>
  void add(constant_material& m, float thickness_cm) {
    add_layer<L>(stack, m, thickness_cm);
  }
  // Air / 80 nm film / 4 mm glass / air, light from the film side.
  void coated_pane() {
    add<halfspace>(air, 0.0f);
    add<thin_film>(film, 80e-7f);
    add<thick_layer>(glass, 0.4f);
    add<halfspace>(air, 0.0f);
  }
};

// Normal incidence: coherent film on glass, then the incoherent glass back
// surface: R = Rf + Tf^2 Rb / (1 - Rf' Rb), T = Tf Tb / (1 - Rf' Rb).
void coated_pane_closed_form(double wavenumber, double& R, double& T) {
  const double n0 = 1.0, n1 = 2.1, n2 = 1.52, d = 80e-7;
  const double delta = 2.0 * std::numbers::pi * wavenumber * n1 * d;
  auto r = [](double a, double b) { return (a - b) / (a + b); };
  const cplx e2(std::cos(2 * delta), std::sin(2 * delta));
  const cplx rf = (r(n0, n1) + r(n1, n2) * e2) / (1.0 + r(n0, n1) * r(n1, n2) * e2);
  const cplx rfb = (r(n2, n1) + r(n1, n0) * e2) / (1.0 + r(n2, n1) * r(n1, n0) * e2);
  const double Rf = std::norm(rf), Rfb = std::norm(rfb), Tf = 1.0 - Rf;
  const double Rb = r(n2, n0) * r(n2, n0), Tb = 1.0 - Rb;
  R = Rf + Tf * Tf * Rb / (1.0 - Rfb * Rb);
  T = Tf * Tb / (1.0 - Rfb * Rb);
}

class SpectrumRecalculation : public ::testing::Test {
 protected:
  void SetUp() override { configuration_still_ok = true; }
  stack_fixture f;
  TSpectrum_simulation s{"R"};
};

TEST_F(SpectrumRecalculation, CoatedPaneReflectanceAndTransmittanceFollowTheClosedForm) {
  f.coated_pane();
  s.layer_stack = &f.stack;
  s.set_range(400.0f, 1000.0f, 61, spec_unit_type::nanometer);
  std::vector<float> R = s.y_data;
  s.spectrum_type = 1;
  s.recalc();
  std::vector<float> T = s.y_data;
  for (std::int32_t i = 0; i < s.no_points; ++i) {
    double r = 0, t = 0;
    coated_pane_closed_form(s.wavenumber_from_point(i), r, t);
    EXPECT_NEAR(R[static_cast<std::size_t>(i)], r, 2e-5) << "point " << i;
    EXPECT_NEAR(T[static_cast<std::size_t>(i)], t, 2e-5) << "point " << i;
  }
  // The derived types follow their definitions point by point.
  s.spectrum_type = 3;
  s.recalc();
  for (std::size_t i = 0; i < T.size(); ++i) EXPECT_NEAR(s.y_data[i], -std::log10(T[i]), 1e-5);
  s.spectrum_type = 5;
  s.recalc();
  for (std::size_t i = 0; i < T.size(); ++i) EXPECT_NEAR(s.y_data[i], 1.0f - R[i] - T[i], 1e-5);
  s.spectrum_type = 6;
  s.recalc();
  for (float v : s.y_data) EXPECT_EQ(v, 0.0f);
}

TEST_F(SpectrumRecalculation, AtrAboveTheCriticalAngleReflectsEverything) {
  f.add<halfspace>(f.glass, 0.0f);  // replaced by the ATR element
  f.add<halfspace>(f.air, 0.0f);
  s.layer_stack = &f.stack;
  s.spectrum_type = 2;
  s.atr_n = 11.7f;
  for (std::uint8_t pol : {0, 1}) {
    s.polarization_type = pol;
    s.incidence_angle = 45.0f;  // critical angle asin(1/sqrt(11.7)) = 17 degrees
    s.set_range(2000.0f, 5000.0f, 7, spec_unit_type::wavenumber);
    for (float v : s.y_data) EXPECT_NEAR(v, 1.0f, 1e-5);
    s.incidence_angle = 10.0f;  // below it: Fresnel reflectance of n = sqrt(11.7) against air
    s.recalc();
    const double na = std::sqrt(11.7), c0 = std::cos(10.0 * std::numbers::pi / 180.0);
    const double st = na * std::sin(10.0 * std::numbers::pi / 180.0), c1 = std::sqrt(1.0 - st * st);
    const double r = pol == 0 ? (na * c0 - c1) / (na * c0 + c1) : (c0 - na * c1) / (c0 + na * c1);
    EXPECT_NEAR(s.y_data.front(), r * r, 1e-5);
  }
}

TEST_F(SpectrumRecalculation, MixedPolarisationAndAngleListAreWeightedSums) {
  f.add<halfspace>(f.air, 0.0f);
  f.add<halfspace>(f.glass, 0.0f);
  s.layer_stack = &f.stack;
  s.set_range(500.0f, 600.0f, 3, spec_unit_type::nanometer);
  auto at = [&](float angle, int pol) {
    s.angle_distribution->set_no_points(0);
    s.incidence_angle = angle;
    s.polarization_type = static_cast<std::uint8_t>(pol);
    s.recalc();
    return s.y_data.front();
  };
  const float rs10 = at(10, 0), rp10 = at(10, 1), rs20 = at(20, 0);
  EXPECT_NEAR(at(10, 2), 0.5f * rs10 + 0.5f * rp10, 1e-6);
  s.angle_distribution->set_no_points(2);
  s.angle_distribution->set_angle(1, 10.0f);
  s.angle_distribution->set_angle(2, 20.0f);
  s.polarization_type = 0;
  s.recalc();
  EXPECT_NEAR(s.y_data.front(), rs10 + rs20, 1e-6);  // weights 1 and 1: not normalised
  EXPECT_EQ(s.incidence_angle, 20.0f);
  s.angle_distribution->set_weight(1, 0.5f);
  s.angle_distribution->set_weight(2, 0.5f);
  s.recalc();
  EXPECT_NEAR(s.y_data.front(), 0.5f * rs10 + 0.5f * rs20, 1e-6);
}

TEST_F(SpectrumRecalculation, NothingChangesWhileTheConfigurationIsBuilt) {
  f.coated_pane();
  s.layer_stack = &f.stack;
  s.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  const std::vector<float> before = s.y_data;
  configuration_still_ok = false;
  s.angle_distribution->set_no_points(1);
  s.spectrum_type = 1;
  s.recalc();
  EXPECT_EQ(s.y_data, before);
  EXPECT_TRUE(s.use_angle_distribution);
  configuration_still_ok = true;
}

TEST_F(SpectrumRecalculation, WithoutAStackNothingIsComputed) {
  const scoped_error_popups popups(false);
  s.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  for (float v : s.y_data) EXPECT_EQ(v, 0.0f);
}

// Bare substrate: tan Psi e^(i Delta) = r_p / r_s, with the p admittance
// q/eps of the ellipsometric kernel (r_p = -r_s at normal incidence). Delta
// follows the ellipsometric convention N = n - i k: the Fresnel ratio is
// formed with conj(eps) (materials store eps with Im eps >= 0 for absorption),
// so an absorbing substrate gives 0 < Delta < 180.
TEST_F(SpectrumRecalculation, EllipsometryOfABareSubstrateIsTheFresnelRatio) {
  constant_material metal{"Metal", {-2.0, 5.0}};
  f.add<halfspace>(f.air, 0.0f);
  f.add<halfspace>(metal, 0.0f);
  TEllipsometry e{"E"};
  e.layer_stack = &f.stack;
  e.incidence_angle = 65.0f;
  e.spectrum_type = 0;
  e.change_no_points(3);
  e.set_range(500.0f, 700.0f, 3, spec_unit_type::nanometer);
  const double phi = 65.0 * std::numbers::pi / 180.0, s2 = std::sin(phi) * std::sin(phi);
  const cplx eps(-2.0, -5.0), q0 = std::cos(phi), q1 = std::sqrt(eps - s2);
  const cplx rs = (q0 - q1) / (q0 + q1);
  const cplx rp = (q0 / 1.0 - q1 / eps) / (q0 / 1.0 + q1 / eps);
  const cplx rho = rp / rs;
  EXPECT_NEAR(e.y_data[0], std::abs(rho), 1e-4);
  EXPECT_NEAR(e.delta_sim[0], std::cos(std::arg(rho)), 1e-4);
  e.spectrum_type = 4;
  e.recalc();
  EXPECT_NEAR(e.delta_sim[0], std::sin(std::arg(rho)), 1e-4);
  EXPECT_GT(e.delta_sim[0], 0.0f);
  // Pseudo optical constants of a bare substrate are the substrate's n, k.
  e.spectrum_type = 5;
  e.recalc();
  const cplx nk = std::sqrt(std::conj(eps));
  EXPECT_NEAR(e.y_data[0], nk.real(), 2e-3);
  EXPECT_NEAR(e.delta_sim[0], nk.imag(), 2e-3);
}

}  // namespace

namespace {

// Delta from its cosine and sine: the angle keeps its accuracy near 0 and 180
// degrees, where the cosine alone has lost it in Single precision.
TEST(EllipsometryDelta, AngleOfCosineAndSineNearZeroAndHalfATurn) {
  for (const double delta : {0.0, 0.0004, 0.003, 0.05, 37.5, 90.0, 179.9, 179.99, 179.9991, 180.0, 180.0007, 180.02,
                             270.0, 359.97, 359.9996}) {
    const double rad = delta * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    // the angle of the Single pair itself, worked out apart from the code
    double expected = std::atan2(static_cast<double>(s), static_cast<double>(c)) * 180.0 / std::numbers::pi;
    if (expected < 0.0 || (expected == 0.0 && std::signbit(s))) expected += 360.0;
    EXPECT_NEAR(delta_degrees(c, s), expected, 1e-9) << delta;
    EXPECT_NEAR(delta_degrees(c, s), delta, 2e-6) << delta;
  }
  EXPECT_EQ(delta_degrees(-1.0f, 0.0f), 180.0);
  EXPECT_EQ(delta_degrees(-1.0f, -0.0f), 180.0);
  EXPECT_EQ(delta_degrees(1.0f, 0.0f), 0.0);
  EXPECT_EQ(delta_degrees(1.0f, -0.0f), 0.0);
}

// A weakly absorbing bare substrate: Delta just off 180 degrees below the
// Brewster angle and just off 0 above it, against the Fresnel ratio.
TEST_F(SpectrumRecalculation, EllipsometryDeltaNearZeroAndHalfATurnFollowsTheFresnelRatio) {
  constant_material substrate{"Substrate", {2.25, 0.004}};
  f.add<halfspace>(f.air, 0.0f);
  f.add<halfspace>(substrate, 0.0f);
  for (const float angle : {20.0f, 45.0f, 70.0f, 80.0f}) {
    TEllipsometry e{"E"};
    e.layer_stack = &f.stack;
    e.incidence_angle = angle;
    e.spectrum_type = 1;
    e.change_no_points(3);
    e.set_range(500.0f, 700.0f, 3, spec_unit_type::nanometer);
    e.recalc();
    const double phi = angle * std::numbers::pi / 180.0, s2 = std::sin(phi) * std::sin(phi);
    const cplx eps(2.25, -0.004), q0 = std::cos(phi), q1 = std::sqrt(eps - s2);
    const cplx rs = (q0 - q1) / (q0 + q1);
    const cplx rp = (q0 / 1.0 - q1 / eps) / (q0 / 1.0 + q1 / eps);
    double delta = std::arg(rp / rs) * 180.0 / std::numbers::pi;
    if (delta < 0.0) delta += 360.0;
    const double off = std::min({std::fabs(delta), std::fabs(delta - 180.0), std::fabs(delta - 360.0)});
    ASSERT_LT(off, 0.5) << angle;  // the cases this test is about
    ASSERT_GT(off, 1e-3) << angle;
    EXPECT_NEAR(e.delta_sim[0], delta, 5e-5) << angle;
    EXPECT_NEAR(e.y_data[0], std::atan(std::abs(rp / rs)) * 180.0 / std::numbers::pi, 1e-4) << angle;
  }
}

}  // namespace

namespace {

// ATR through the whole-grid pass: every point as the point-by-point path
// forms it (prepare the point, the ATR element as entrance medium, compute).
TEST_F(SpectrumRecalculation, AtrSpectrumGivesThePointByPointValues) {
  f.add<halfspace>(f.glass, 0.0f);  // replaced by the ATR element
  f.add<thin_film>(f.film, 120e-7f);
  f.add<halfspace>(f.air, 0.0f);
  s.layer_stack = &f.stack;
  s.spectrum_type = 2;
  s.atr_n = 5.8f;
  for (const float angle : {10.0f, 30.0f, 60.0f})
    for (std::uint8_t pol : {0, 1, 2}) {
      s.polarization_type = pol;
      s.incidence_angle = angle;
      s.set_range(2000.0f, 9000.0f, 29, spec_unit_type::wavenumber);
      s.recalc();
      ASSERT_TRUE(f.stack.prepare_layer_list_new());
      for (std::int32_t i = 0; i < s.no_points; ++i) {
        const float x = s.wavenumber_from_point(i);
        float R[2], T[2];
        for (std::uint8_t k = 0; k < 2; ++k) {
          f.stack.prepare_wavenumber_new(x, angle);
          f.stack.comp.simple_layer_list.back().re_epsilon = 5.8f;
          f.stack.comp.simple_layer_list.back().im_epsilon = 0.0f;
          f.stack.compute_r_t(x, angle, k, R[k], T[k]);
        }
        const float expected = pol == 2 ? mixed_spectrum_value(2, s.polarization_field->interpol(x), R[0], T[0], R[1], T[1])
                                        : spectrum_value_of_type(2, R[pol], T[pol]);
        EXPECT_EQ(s.y_data[static_cast<std::size_t>(i)], expected) << "angle " << angle << " pol " << int(pol) << " point " << i;
      }
    }
}

}  // namespace

namespace {

// Amplitude mode: Re and Im of r_s (type 10) and r_p (type 11) of a fully
// coherent stack, light from the first item. The closed form is the Airy sum
// of one film, r = (r01 + r12 e^{2i beta}) / (1 + r01 r12 e^{2i beta}), with
// beta = 2 pi nu q1 d and the Fresnel amplitudes of the admittances q (s) and
// eps / q (p) (ratios of tangential fields); eps in the engine's sign convention (Im eps < 0 absorbs).
cplx airy_amplitude(cplx eps0, cplx eps1, cplx eps2, double d_cm, double nu, double theta_deg, int pol) {
  const double s = std::sqrt(eps0.real()) * std::sin(theta_deg * std::numbers::pi / 180.0);
  auto q = [&](cplx eps) {
    cplx r = std::sqrt(eps - s * s);
    if (r.imag() > 0) r = -r;
    return r;
  };
  auto admittance = [&](cplx eps) { return pol == 0 ? q(eps) : eps / q(eps); };
  auto fresnel = [&](cplx a, cplx b) { return (admittance(a) - admittance(b)) / (admittance(a) + admittance(b)); };
  const cplx r01 = fresnel(eps0, eps1), r12 = fresnel(eps1, eps2);
  const cplx e = std::exp(cplx(0.0, -4.0 * std::numbers::pi * nu * d_cm) * q(eps1));
  return (r01 + r12 * e) / (1.0 + r01 * r12 * e);
}

TEST_F(SpectrumRecalculation, AmplitudeModeGivesTheComplexReflectionCoefficient) {
  constant_material absorbing{"Absorbing film", {4.0, 0.8}};
  f.add<halfspace>(f.air, 0.0f);
  f.add<thin_film>(absorbing, 120e-7f);
  f.add<halfspace>(f.glass, 0.0f);
  // Another spectrum of the stack at another angle first: the amplitude mode
  // must not live on what it left in the stack.
  s.layer_stack = &f.stack;
  s.incidence_angle = 10.0f;
  s.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  TEllipsometry e{"E"};
  e.layer_stack = &f.stack;
  e.incidence_angle = 55.0f;
  e.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  for (const int type : {10, 11}) {
    SCOPED_TRACE(type);
    e.spectrum_type = static_cast<std::uint8_t>(type);
    s.recalc();
    e.recalc();
    for (std::int32_t i = 0; i < e.no_points; ++i) {
      const double nu = e.wavenumber_from_point(i);
      const cplx r = airy_amplitude({1.0, 0.0}, {4.0, -0.8}, {1.52 * 1.52, 0.0}, 120e-7, nu, 55.0, type - 10);
      EXPECT_NEAR(e.y_data[static_cast<std::size_t>(i)], r.real(), 2e-5) << i;
      EXPECT_NEAR(std::fabs(e.delta_sim[static_cast<std::size_t>(i)]), std::fabs(r.imag()), 2e-5) << i;
      EXPECT_NEAR(std::hypot(e.y_data[static_cast<std::size_t>(i)], e.delta_sim[static_cast<std::size_t>(i)]),
                  std::abs(r), 2e-5)
          << i;
    }
  }
  // An incoherent layer refuses the mode and computes nothing.
  Tlayer_controller thick;
  add_layer<halfspace>(thick, f.air, 0.0f);
  add_layer<thick_layer>(thick, f.glass, 0.4f);
  add_layer<halfspace>(thick, f.air, 0.0f);
  e.layer_stack = &thick;
  std::fill(e.y_data.begin(), e.y_data.end(), 7.0f);
  const scoped_error_popups popups(false);
  e.recalc();
  for (float v : e.y_data) EXPECT_EQ(v, 7.0f);
}

}  // namespace
