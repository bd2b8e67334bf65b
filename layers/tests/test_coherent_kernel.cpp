// Compact multilayer kernel with plates, the variable-thickness kernel and the
// ellipsometric kernel, checked against closed forms and conservation laws.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "layers/coherent_kernel.h"
#include "layers/ellipsometric_kernel.h"
#include "layers/tests/optics_test_stacks.h"

namespace {

using namespace layers;
using namespace layers::testing;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Both fields start at -1, which no reflectance or transmittance can take, so a kernel call that
// leaves its outputs alone shows up as -1 in the tests.
struct rt {
  float r = -1.0f, t = -1.0f;
};
// Runs one point with a workspace of its own, so no state carries over between calls. Polarisation
// 0 is s, 1 is p and 2 their mean; with 3 the outputs keep their -1.
rt plain(const std::vector<computational_layer>& L, float nu, float angle, int pol) {
  optics_workspace ws;
  rt out;
  plain_multilayer_calculation(L, ws, nu, angle, static_cast<std::uint8_t>(pol), out.r, out.t);
  return out;
}

// Fresnel coefficients of one interface (light from n1 into n2) at angle theta1.
struct fresnel_rt {
  // Intensity ratios, not amplitudes, so they compare directly with the kernel's r.
  double Rs, Rp;
};
fresnel_rt fresnel(double n1, double n2, double theta_deg) {
  const double ti = theta_deg * pi / 180.0;
  const cd ci = std::cos(ti);
  const cd st = n1 * std::sin(ti) / n2;
  // The complex type matters here: past the critical angle st exceeds 1 and the root turns
  // imaginary, where a real square root would give NaN. From 1.5 into 1.0 at 60 degrees, st =
  // 1.299.
  const cd ct = std::sqrt(1.0 - st * st);
  const cd rs = (n1 * ci - n2 * ct) / (n1 * ci + n2 * ct);
  const cd rp = (n2 * ci - n1 * ct) / (n2 * ci + n1 * ct);
  return {std::norm(rs), std::norm(rp)};
}

TEST(PlainMultilayer, SingleInterfaceAtNormalIncidenceGivesFourPercent) {
  // Lists run from the exit medium (entry 0) to the entrance (last entry), so light goes from 1.0
  // into 1.5 and r = (0.5 / 2.5)^2 = 0.04.
  const std::vector<computational_layer> L = {halfspace(1.5), halfspace(1.0)};
  for (int pol : {0, 1, 2}) {
    const rt v = plain(L, 10000.0f, 0.0f, pol);
    EXPECT_NEAR(v.r, 0.04, 1e-6) << pol;
    EXPECT_NEAR(v.t, 0.96, 1e-6) << pol;
  }
}

TEST(PlainMultilayer, SingleInterfaceFollowsFresnelAndConservesEnergyAtManyAngles) {
  const std::vector<computational_layer> L = {halfspace(1.5), halfspace(1.0)};
  // The angles lie on both sides of Brewster's angle (56.31 degrees for 1.5), where the p
  // amplitude changes sign, and go up to near-grazing incidence.
  for (double angle : {0.0, 10.0, 30.0, 45.0, 56.3099, 70.0, 85.0, 89.0}) {
    const fresnel_rt f = fresnel(1.0, 1.5, angle);
    const rt s = plain(L, 5000.0f, static_cast<float>(angle), 0);
    const rt p = plain(L, 5000.0f, static_cast<float>(angle), 1);
    EXPECT_NEAR(s.r, f.Rs, 2e-6) << angle;
    EXPECT_NEAR(p.r, f.Rp, 2e-6) << angle;
    EXPECT_NEAR(s.r + s.t, 1.0, 2e-6) << angle;
    EXPECT_NEAR(p.r + p.t, 1.0, 2e-6) << angle;
  }
  // Brewster's angle atan(1.5)
  const rt p = plain(L, 5000.0f, static_cast<float>(std::atan(1.5) * 180.0 / pi), 1);
  // The bound is on intensity, so it still allows an amplitude of about 3e-5, which leaves room
  // for rounding the angle to float.
  EXPECT_NEAR(p.r, 0.0, 1e-9);
}

TEST(PlainMultilayer, QuarterWaveLayerHasClosedFormReflectance) {
  const double n0 = 1.0, n1 = 1.38, ns = 1.52, nu = 18000.0;
  // Thickness is in cm because nu is in 1/cm. A quarter wave means n1 * d * nu = 1/4, here d =
  // 0.25 / 24840 = 1.006e-5 cm, about 101 nm.
  const double d = 0.25 / (n1 * nu);
  const std::vector<computational_layer> L = {halfspace(ns), film(n1, d), halfspace(n0)};
  // With n1^2 = 1.9044 this is (-0.3844 / 3.4244)^2 = 0.0126, well below the 0.0426 of the
  // uncoated substrate.
  const double expected = std::pow((n0 * ns - n1 * n1) / (n0 * ns + n1 * n1), 2);
  for (int pol : {0, 1}) EXPECT_NEAR(plain(L, static_cast<float>(nu), 0.0f, pol).r, expected, 1e-6);
  // n1^2 = n0 ns makes it an antireflection layer
  const double n_ar = std::sqrt(ns);
  // The thickness is worked out again because a quarter wave depends on the film's own index, now
  // 1.233 instead of 1.38.
  const std::vector<computational_layer> ar = {halfspace(ns), film(n_ar, 0.25 / (n_ar * nu)), halfspace(n0)};
  EXPECT_NEAR(plain(ar, static_cast<float>(nu), 0.0f, 0).r, 0.0, 1e-7);
}

TEST(PlainMultilayer, IncoherentPlateAddsIntensities) {
  // vacuum | glass n=1.5, 1 mm, incoherent | vacuum: R = 2r/(1+r), r = 0.04
  const std::vector<computational_layer> L = {halfspace(1.0), thick(1.5, 0.1), halfspace(1.0)};
  const rt v = plain(L, 10000.0f, 0.0f, 0);
  // The closed form sums intensities over all round trips: 0.04 + 0.96^2 * 0.04 / (1 - 0.04^2) =
  // 0.04 + 0.0369 = 0.0769. The plate is lossless, so the rest is transmitted.
  EXPECT_NEAR(v.r, 2 * 0.04 / 1.04, 1e-6);
  EXPECT_NEAR(v.r, 0.0769, 1e-4);
  EXPECT_NEAR(v.t, 1.0 - 2 * 0.04 / 1.04, 1e-6);
}

TEST(PlainMultilayer, PlateOrdersWeighTheMultipleReflections) {
  // orders off, f0 = 0, f1 = 1: no front reflection, exactly one pass through the plate
  std::vector<computational_layer> L = {halfspace(1.0), thick(1.5, 0.1), halfspace(1.0)};
  L[1].incoherent_all_reflections = false;
  L[1].incoherent_reflection_factors = {0, 1, 0, 0, 0, 0, 0};
  const rt v = plain(L, 10000.0f, 0.0f, 0);
  // Light enters (0.96), reflects once at the back (0.04) and leaves (0.96), giving 0.0369. R + T
  // is only 0.958 here, because the front reflection and the higher orders are weighted with 0.
  EXPECT_NEAR(v.r, 0.96 * 0.96 * 0.04, 1e-6);
  EXPECT_NEAR(v.t, 0.96 * 0.96, 1e-6);
}

TEST(PlainMultilayer, LosslessStacksConserveEnergyAtManyAngles) {
  // All indices are real, so any departure of r + t from 1 is an error of the kernel. The plate
  // has coherent films on both sides, so coherent packages and the incoherent sum are checked
  // together.
  const std::vector<computational_layer> L = {halfspace(1.0),  film(2.3, 1.1e-5), film(1.46, 2.3e-5),
                                              thick(1.52, 0.4), film(2.0, 0.7e-5), film(1.38, 1.0e-5),
                                              film(2.3, 0.5e-5), halfspace(1.0)};
  for (double angle = 0.0; angle < 89.5; angle += 7.5)
    for (int pol : {0, 1}) {
      const rt v = plain(L, 16000.0f, static_cast<float>(angle), pol);
      EXPECT_NEAR(v.r + v.t, 1.0, 5e-6) << angle << " " << pol;
    }
}

TEST(PlainMultilayer, TransmittanceIsReciprocalAndAbsorbingStacksLoseEnergy) {
  std::vector<computational_layer> L = {halfspace(1.0),          film({2.1, 0.3}, 2e-6), film(1.46, 8e-6),
                                        thick({1.52, 1e-6}, 0.4), film({0.2, 3.0}, 1e-6), film(2.3, 6e-6),
                                        halfspace(1.0)};
  // Reversing the list sends the light through from the other side. Both end media are vacuum, so
  // the same angle describes the same path in either direction; with different end media the angle
  // would have to be refracted first for the transmittances to agree.
  std::vector<computational_layer> flipped(L.rbegin(), L.rend());
  for (double angle : {0.0, 35.0, 60.0})
    for (int pol : {0, 1}) {
      const rt a = plain(L, 20000.0f, static_cast<float>(angle), pol);
      const rt b = plain(flipped, 20000.0f, static_cast<float>(angle), pol);
      EXPECT_NEAR(a.t, b.t, 2e-6) << angle;
      // Reflectance need not be reciprocal in an absorbing stack. The difference also proves that
      // the flipped list is not just the same problem again.
      EXPECT_NE(a.r, b.r);
      for (const rt& v : {a, b}) {
        EXPECT_GE(v.r, 0.0f);
        EXPECT_GE(v.t, 0.0f);
        EXPECT_LE(v.r + v.t, 1.0f);
        EXPECT_GT(1.0f - v.r - v.t, 1e-3f);  // absorptance
      }
    }
}

TEST(PlainMultilayer, TotalInternalReflection) {
  const std::vector<computational_layer> L = {halfspace(1.0), halfspace(1.5)};
  for (int pol : {0, 1}) {
    // Light comes from the denser medium, whose critical angle is asin(1 / 1.5) = 41.8 degrees, so
    // at 60 degrees nothing propagates in the exit medium.
    const rt v = plain(L, 10000.0f, 60.0f, pol);
    EXPECT_NEAR(v.r, 1.0, 1e-6);
    EXPECT_EQ(v.t, 0.0f);
  }
}

TEST(PlainMultilayer, OpaqueFilmAndOpaquePlateCutTheLightBehindThem) {
  // a = 2 pi nu d Im q >= 100: transmission 0, reflection of the top interface
  const cd metal{0.5, 4.0};
  const std::vector<computational_layer> film_stack = {halfspace(1.5), film(metal, 1e-3), halfspace(1.0)};
  // Here a = 2 pi * 10000 * 1e-3 * 4 = 251, above the limit of 100, so only the top surface
  // counts: 16.25 / 18.25 = 0.890.
  const double r_top = std::norm((1.0 - metal) / (1.0 + metal));
  for (int pol : {0, 1}) {
    const rt v = plain(film_stack, 10000.0f, 0.0f, pol);
    EXPECT_EQ(v.t, 0.0f);
    EXPECT_NEAR(v.r, r_top, 1e-6);
  }
  // incoherent plate with 4 pi nu d Im q >= 20, all orders: R of the package above it
  const std::vector<computational_layer> plate_stack = {halfspace(1.0), thick({1.5, 0.01}, 0.1), halfspace(1.0)};
  // The absorption exponent is 4 pi * 10000 * 0.1 * 0.01 = 126, above the limit of 20. The back
  // surface therefore adds nothing, and R stays at 0.04 instead of the 0.077 of a clear plate.
  const rt v = plain(plate_stack, 10000.0f, 0.0f, 0);
  EXPECT_EQ(v.t, 0.0f);
  EXPECT_NEAR(v.r, std::norm((1.0 - cd{1.5, 0.01}) / (1.0 + cd{1.5, 0.01})), 1e-6);
}

TEST(PlainMultilayer, PolarisationsAndDegenerateInputs) {
  const std::vector<computational_layer> L = {halfspace(1.52), film({1.9, 0.05}, 1.3e-5), halfspace(1.0)};
  const rt s = plain(L, 15000.0f, 40.0f, 0), p = plain(L, 15000.0f, 40.0f, 1), m = plain(L, 15000.0f, 40.0f, 2);
  EXPECT_NEAR(m.r, (s.r + p.r) / 2, 1e-7);
  EXPECT_NEAR(m.t, (s.t + p.t) / 2, 1e-7);
  // An unknown polarisation code is not an error: the kernel returns without writing, so a caller
  // must set its outputs beforehand.
  const rt untouched = plain(L, 15000.0f, 40.0f, 3);
  EXPECT_EQ(untouched.r, -1.0f);
  EXPECT_EQ(untouched.t, -1.0f);
  // s and p from one pass are the single-polarisation results
  optics_workspace ws;
  const sp_results both = plain_multilayer_calculation_sp(L, ws, 15000.0f, 40.0f);
  // Equality is exact on purpose: the combined pass must give the same floats as the
  // single-polarisation calls, not merely close ones. Index 0 is s and index 1 is p.
  EXPECT_EQ(both.refl[0], s.r);
  EXPECT_EQ(both.trans[1], p.t);
  // wavenumber 0 is computed as 0.00001
  const rt zero = plain(L, 0.0f, 0.0f, 0), tiny = plain(L, 0.00001f, 0.0f, 0);
  EXPECT_EQ(zero.r, tiny.r);
  EXPECT_EQ(zero.t, tiny.t);
  // entrance medium with Re eps = 0: 1 in the admittances, 0 in the correction -> T = 0
  std::vector<computational_layer> dark = {halfspace(1.5), computational_layer{}};
  dark[1].re_epsilon = 0.0f;
  dark[1].im_epsilon = 0.0f;
  const rt d = plain(dark, 10000.0f, 0.0f, 0);
  EXPECT_EQ(d.t, 0.0f);
  // Dividing by the entrance medium's zero admittance would surface here as NaN or infinity.
  EXPECT_TRUE(std::isfinite(d.r));
}

// ---- variable-thickness kernel ----

rt var_thick(std::vector<computational_layer>& L, int count, float nu, float angle, int pol) {
  // The list is taken by non-const reference because the kernel may change it: it resets a
  // negative im_epsilon to 0. The count is passed on as given and not compared with the list.
  rt out;
  var_thick_multilayer_calculation(L, count, nu, angle, static_cast<std::uint8_t>(pol), out.r, out.t);
  return out;
}

TEST(VarThickKernel, RunsOnlyWithExactlyOneVariableLayer) {
  std::vector<computational_layer> L = {halfspace(1.0), medium(1.5, 0.01, var_thick_layer_type), halfspace(1.0)};
  // The list does hold one variable layer; only the count passed in says otherwise, and that alone
  // makes the kernel leave its outputs untouched.
  for (int count : {0, 2}) {
    const rt v = var_thick(L, count, 10000.0f, 0.0f, 0);
    EXPECT_EQ(v.r, -1.0f);
    EXPECT_EQ(v.t, -1.0f);
  }
}

TEST(VarThickKernel, ProfileZeroIsTheIncoherentPlate) {
  std::vector<computational_layer> L = {halfspace(1.0), medium(1.5, 0.01, var_thick_layer_type), halfspace(1.0)};
  L[1].profile = 0;
  const rt v = var_thick(L, 1, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(v.r, 2 * 0.04 / 1.04, 1e-6);
  // Without loss, T = (1 - r) / (1 + r) with r = 0.04, which is 0.923 and adds up to 1 with the
  // reflectance.
  EXPECT_NEAR(v.t, 0.96 / 1.04, 1e-6);
}

TEST(VarThickKernel, SharpThicknessApproachesTheCoherentResult) {
  // Delta = 0, profile 1: four-term truncation of the coherent series; for weak
  // reflections the truncation error is far below the tolerance
  for (double nu : {9000.0, 12345.0, 17000.0}) {
    std::vector<computational_layer> L = {halfspace(1.52), film(2.0, 0.8e-5), medium(1.46, 3.1e-5, var_thick_layer_type),
                                          film(2.3, 0.6e-5), halfspace(1.0)};
    L[2].thickness_variation = 0.0;
    L[2].profile = 1;
    for (int pol : {0, 1}) {
      // The coherent kernel treats the variable layer as an ordinary film of its nominal
      // thickness, so the same list serves both calls.
      const rt coherent = plain(L, static_cast<float>(nu), 20.0f, pol);
      const rt v = var_thick(L, 1, static_cast<float>(nu), 20.0f, pol);
      EXPECT_NEAR(v.r, coherent.r, 2e-3) << nu;
      EXPECT_NEAR(v.t, coherent.t, 2e-3) << nu;
    }
  }
}

TEST(VarThickKernel, WideGaussianSpreadApproachesIncoherentAndNegativeLossIsRemoved) {
  std::vector<computational_layer> L = {halfspace(1.0), film(2.1, 1e-5), medium(1.5, 1e-3, var_thick_layer_type),
                                        halfspace(1.0)};
  // The spread is as large as the layer itself. Across it the round-trip phase changes by 4 pi *
  // 10000 * 1.5 * 1e-3 = 188 rad, so the interference terms average out.
  L[2].thickness_variation = 1e-3;
  L[2].profile = 2;
  L[2].im_epsilon = -1e-9f;
  const rt wide = var_thick(L, 1, 10000.0f, 0.0f, 0);
  // The kernel writes the cleaned value back into the caller's list, so the profile 0 run below
  // already starts from a loss of exactly 0.
  EXPECT_EQ(L[2].im_epsilon, 0.0f);
  L[2].profile = 0;
  const rt incoherent = var_thick(L, 1, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(wide.r, incoherent.r, 1e-6);
  EXPECT_NEAR(wide.t, incoherent.t, 1e-6);
  EXPECT_NEAR(wide.r + wide.t, 1.0, 1e-5);
}

TEST(VarThickKernel, StronglyAbsorbingVariableLayerReflectsOnlyItsFront) {
  std::vector<computational_layer> L = {halfspace(1.0), medium({1.5, 0.5}, 1e-2, var_thick_layer_type), film(2.0, 1e-5),
                                        halfspace(1.0)};
  L[1].profile = 1;
  // The exponent 4 pi * 10000 * 1e-2 * 0.5 = 628 leaves no light to return from the far side of
  // the layer.
  const rt v = var_thick(L, 1, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(v.t, 0.0, 1e-9);
  // reflection of the entrance-side package on a substrate of V's material
  std::vector<computational_layer> front = {halfspace({1.5, 0.5}), film(2.0, 1e-5), halfspace(1.0)};
  EXPECT_NEAR(v.r, plain(front, 10000.0f, 0.0f, 0).r, 1e-5);
  EXPECT_LE(v.r + v.t, 1.0f);
}

TEST(VarThickKernel, VariableLayerNextToEitherHalfspace) {
  for (bool at_top : {false, true}) {
    std::vector<computational_layer> L = {halfspace(1.52), film(1.9, 1e-5), halfspace(1.0)};
    computational_layer V = medium(1.46, 0.05, var_thick_layer_type);
    V.profile = 0;
    // Inserting before the last entry puts V under the entrance medium, inserting after the first
    // puts it on the exit medium. Either way one side of V has no film, only the bare boundary to
    // a half-space.
    L.insert(at_top ? L.end() - 1 : L.begin() + 1, V);
    const rt v = var_thick(L, 1, 12000.0f, 30.0f, 1);
    EXPECT_NEAR(v.r + v.t, 1.0, 1e-5) << at_top;
    std::vector<computational_layer> as_plate = L;
    // Index 2 or 1 is where V was inserted, so the same material and thickness now run as an
    // incoherent plate. Profile 0 must match it at oblique incidence too.
    as_plate[at_top ? 2 : 1] = thick(1.46, 0.05);
    const rt plate = plain(as_plate, 12000.0f, 30.0f, 1);
    EXPECT_NEAR(v.r, plate.r, 1e-5);
    EXPECT_NEAR(v.t, plate.t, 1e-5);
  }
}

// ---- ellipsometric kernel ----

ellipsometric_values ellipse(const std::vector<computational_layer>& L, float nu, float angle) {
  optics_workspace ws;
  return basic_ellipse_calculation(L, ws, nu, angle);
}

TEST(EllipsometricKernel, EqualMediaGiveTheNeutralResult) {
  const ellipsometric_values v = ellipse({halfspace(1.5), halfspace(1.5)}, 10000.0f, 70.0f);
  // Neither polarisation is reflected, so the ratio of amplitudes would be 0 / 0. The kernel
  // returns the fixed values 0, 1, 0 instead.
  EXPECT_EQ(v.tan_psi, 0.0f);
  EXPECT_EQ(v.cos_delta, 1.0f);
  EXPECT_EQ(v.sin_delta, 0.0f);
}

TEST(EllipsometricKernel, BareSubstrateFollowsFresnel) {
  const std::vector<computational_layer> L = {halfspace(1.5), halfspace(1.0)};
  for (double angle : {45.0, 70.0}) {
    const fresnel_rt f = fresnel(1.0, 1.5, angle);
    const ellipsometric_values v = ellipse(L, 10000.0f, static_cast<float>(angle));
    // tan psi is the ratio of amplitudes |rp| / |rs|, hence the root of the intensity ratio. At 45
    // degrees Rp = Rs^2, so it equals sqrt(0.0920) = 0.303.
    EXPECT_NEAR(v.tan_psi, std::sqrt(f.Rp / f.Rs), 1e-5) << angle;
    // The phase difference is 0 or 180 degrees for a lossless substrate and switches at Brewster's
    // angle, which lies between the two tested angles. Only the magnitude is compared, so the sign
    // convention is not pinned down here.
    EXPECT_NEAR(std::fabs(v.cos_delta), 1.0, 1e-5);
    EXPECT_NEAR(v.sin_delta, 0.0, 1e-5);
  }
  // Exact equality shows that 90 degrees is computed as 89.9.
  const ellipsometric_values at90 = ellipse(L, 10000.0f, 90.0f), at899 = ellipse(L, 10000.0f, 89.9f);
  EXPECT_EQ(at90.tan_psi, at899.tan_psi);
  EXPECT_EQ(at90.cos_delta, at899.cos_delta);
}

TEST(EllipsometricKernel, FilmOnAbsorbingSubstrateMatchesAiryFormula) {
  const cd n0 = 1.0, n1 = 1.46, n2{3.9, 0.02};
  const double d = 1e-5, nu = 15000.0, theta = 65.0 * pi / 180.0;
  const std::vector<computational_layer> L = {halfspace(n2), film(n1, d), halfspace(n0)};
  // The tangential component n0 sin(theta) is the same in every layer; q is the normal component
  // that remains, and it sets both the phase and the admittances.
  const cd s = n0 * std::sin(theta);
  auto q = [&](cd n) { return std::sqrt(n * n - s * s); };
  const cd q0 = q(n0), q1 = q(n1), q2 = q(n2);
  // Phase of a single pass, about 1.08 rad here. The factor exp(2i beta) in airy covers the way
  // down and back, and its sign makes a positive imaginary index damp the wave.
  const cd beta = 2.0 * pi * nu * d * q1;
  auto airy = [&](cd r01, cd r12) {
    const cd e = std::exp(cd{0, 2} * beta);
    return (r01 + r12 * e) / (1.0 + r01 * r12 * e);
  };
  const cd rs = airy((q0 - q1) / (q0 + q1), (q1 - q2) / (q1 + q2));
  // p amplitudes with the admittance q / eps: r_p = -r_s at normal incidence
  auto Y = [](cd n, cd qq) { return qq / (n * n); };
  const cd rp = airy((Y(n0, q0) - Y(n1, q1)) / (Y(n0, q0) + Y(n1, q1)),
                     (Y(n1, q1) - Y(n2, q2)) / (Y(n1, q1) + Y(n2, q2)));
  const ellipsometric_values v = ellipse(L, static_cast<float>(nu), 65.0f);
  EXPECT_NEAR(v.tan_psi, std::abs(rp) / std::abs(rs), 1e-5);
  // The argument of this product is the phase difference between s and p, so X / |X| gives its
  // cosine and sine without computing any angle.
  const cd X = std::conj(rp) * rs;
  EXPECT_NEAR(v.cos_delta, X.real() / std::abs(X), 1e-5);
  EXPECT_NEAR(std::fabs(v.sin_delta), std::fabs(X.imag()) / std::abs(X), 1e-5);
}

TEST(EllipsometricKernel, OpaquePlateHidesEverythingBelowIt) {
  // plate with 4 pi nu d Im q >= 10: only the package above it is seen
  const std::vector<computational_layer> L = {halfspace(1.0), film(2.0, 1e-5), thick({1.5, 0.01}, 0.1),
                                              film(1.38, 1.2e-5), halfspace(1.0)};
  // The plate's material becomes the exit half-space. At 60 degrees Im q is about 0.0122, so the
  // exponent is near 154 and the 2.0 film below the plate cannot be seen.
  const std::vector<computational_layer> top = {halfspace({1.5, 0.01}), film(1.38, 1.2e-5), halfspace(1.0)};
  const ellipsometric_values a = ellipse(L, 10000.0f, 60.0f), b = ellipse(top, 10000.0f, 60.0f);
  EXPECT_NEAR(a.tan_psi, b.tan_psi, 1e-6);
  EXPECT_NEAR(a.cos_delta, b.cos_delta, 1e-6);
  EXPECT_NEAR(a.sin_delta, b.sin_delta, 1e-6);
}

TEST(EllipsometricKernel, RoughInterfaceScalesBothPolarisationsAlike) {
  std::vector<computational_layer> L = {halfspace(1.5), halfspace(1.0)};
  const ellipsometric_values plain_v = ellipse(L, 10000.0f, 70.0f);
  L[0].has_rough_interface = true;
  // The factor multiplies the s and p amplitudes of the only interface alike, so it cancels in
  // their ratio, although each polarisation reflects less.
  L[0].rho_correction = 0.5f;
  const ellipsometric_values rough = ellipse(L, 10000.0f, 70.0f);
  EXPECT_NEAR(rough.tan_psi, plain_v.tan_psi, 1e-6);
  EXPECT_NEAR(rough.cos_delta, plain_v.cos_delta, 1e-6);
}

}  // namespace

namespace {

// Airy formula of one film (index n1, thickness d cm) between n0 (light in)
// and n2 at normal incidence, wavenumber nu in 1/cm.
std::pair<double, double> airy_film(cd n0, cd n1, cd n2, double d, double nu) {
  // Arguments follow the light, entrance medium first, which is the reverse of the layer lists.
  const cd r01 = (n0 - n1) / (n0 + n1), r12 = (n1 - n2) / (n1 + n2);
  const cd t01 = 2.0 * n0 / (n0 + n1), t12 = 2.0 * n1 / (n1 + n2);
  const cd phase = std::exp(cd(0.0, 2.0 * pi * nu * d) * n1);
  const cd den = 1.0 + r01 * r12 * phase * phase;
  const cd r = (r01 + r12 * phase * phase) / den;
  const cd t = t01 * t12 * phase / den;
  // The index ratio turns the squared field amplitude into a power flux. For a bare step from 1.0
  // to 1.5, t = 0.8 and T = 1.5 * 0.64 = 0.96.
  return {std::norm(r), (n2.real() / n0.real()) * std::norm(t)};
}

}  // namespace

TEST(PlainMultilayer, ThinMetalWithTinyLossIsNotOpaque) {
  // eps = -15 + 1e-7 i: the plain root formula cancels (m + P = 0) and would
  // make the 10 nm film block all light.
  for (double im_eps : {1e-7, 1e-4, 0.5}) {
    // The root is nearly imaginary, about 1.3e-8 + 3.873i for the smallest loss. The film damps
    // intensity only by exp(-4 pi * 10000 * 1e-6 * 3.873) = 0.61 per pass, so much of the light
    // must get through.
    const cd n1 = std::sqrt(cd(-15.0, im_eps));
    const double d = 1e-6;  // 10 nm
    const std::vector<computational_layer> L = {halfspace(1.5), film(n1, d), halfspace(1.0)};
    const auto [R, T] = airy_film(1.0, n1, 1.5, d, 10000.0);
    for (int pol : {0, 1}) {
      const rt v = plain(L, 10000.0f, 0.0f, pol);
      EXPECT_NEAR(v.r, R, 2e-5) << im_eps;
      EXPECT_NEAR(v.t, T, 2e-5) << im_eps;
      EXPECT_LE(v.r + v.t, 1.0 + 1e-6);
    }
    // Checks the reference itself: were T close to 0, a kernel that wrongly blocked the light
    // would still pass the comparison above.
    EXPECT_GT(T, 0.05) << im_eps;
  }
}
