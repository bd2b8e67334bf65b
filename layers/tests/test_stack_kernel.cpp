// Whole-list reflectance and transmittance (amplitude recursion, incoherent
// layers, thickness average, anisotropic parts, two channels, wave amplitudes),
// checked against closed forms, conservation laws and the compact kernel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "layers/anisotropic_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/optics_math.h"
#include "layers/scattering_kernel.h"
#include "layers/stack_kernel.h"
#include "layers/tests/optics_test_stacks.h"
#include "layers/wave_amplitudes.h"

namespace {

using namespace layers;
using namespace layers::testing;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Starts at -1, outside the physical range, so a result that was not written fails the
// comparisons.
struct rt {
  float r = -1.0f, t = -1.0f;
};
// Runs the whole-list calculation; pol 0 is s and 1 is p. The list is taken by non-const reference
// because the calculation leaves values in it that the wave and intensity-flow tests go on to use.
rt stack(computational_list& list, float nu, float angle, int pol) {
  rt out;
  compute_r_t(list, nu, angle, static_cast<std::uint8_t>(pol), out.r, out.t);
  return out;
}
// Reference path: the compact kernel gets just the flat layer list and a fresh workspace, not the
// parts into which the list was cut.
rt plain(const computational_list& list, float nu, float angle, int pol) {
  optics_workspace ws;
  rt out;
  plain_multilayer_calculation(list.simple_layer_list, ws, nu, angle, static_cast<std::uint8_t>(pol), out.r, out.t);
  return out;
}
// Checks R >= 0, T >= 0 and R + T <= 1. The default tolerance covers single-precision rounding; a
// caller whose inputs are less exact passes a wider one.
void expect_physical(const rt& v, const char* where, float tolerance = 1e-6f) {
  EXPECT_GE(v.r, 0.0f) << where;
  EXPECT_GE(v.t, 0.0f) << where;
  EXPECT_LE(v.r + v.t, 1.0f + tolerance) << where;
}

TEST(ComputeRT, EqualHalfspacesAndTheFourPercentInterface) {
  // Without an index step nothing reflects at any angle or polarisation, so R = 0 and T = 1 follow
  // without a formula.
  computational_list same = make_list({halfspace({1.5, 0.0}), halfspace({1.5, 0.0})});
  for (double angle : {0.0, 30.0, 60.0, 85.0})
    for (int pol : {0, 1}) {
      const rt v = stack(same, 10000.0f, static_cast<float>(angle), pol);
      EXPECT_NEAR(v.r, 0.0, 1e-7);
      EXPECT_NEAR(v.t, 1.0, 1e-6);
    }
  // Lists run from the exit medium to the entrance medium: for angles below 90 degrees light comes
  // in through the last entry, here the one with index 1.0. R = (0.5 / 2.5)^2 = 0.04.
  computational_list glass = make_list({halfspace(1.5), halfspace(1.0)});
  for (int pol : {0, 1}) {
    const rt v = stack(glass, 10000.0f, 0.0f, pol);
    EXPECT_NEAR(v.r, 0.04, 1e-7);
    EXPECT_NEAR(v.t, 0.96, 1e-6);
  }
  // Squared amplitudes become power with the factor n_exit / n_entrance = 1.5. With t = 2 / 2.5 =
  // 0.8 that gives 1.5 * 0.64 = 0.96, the T found above.
  EXPECT_NEAR(q_correction_transmittance_2(glass, 0, 1, 0, 0.0f), 1.5, 1e-12);
}

TEST(ComputeRT, AgreesWithTheCompactKernelOnAbsorbingStacksWithPlates) {
  computational_list list = make_list({halfspace(1.0), film({2.1, 0.2}, 3e-6), film(1.46, 9e-6),
                                       thick({1.52, 2e-6}, 0.4), film({0.3, 3.5}, 1e-6), film(2.3, 7e-6),
                                       halfspace(1.0)});
  // The one thick layer cuts the list into two coherent parts. Without this check the comparison
  // could pass without the incoherent combination having run.
  ASSERT_EQ(list.interface_list.size(), 2u);
  for (double angle : {0.0, 25.0, 60.0, 80.0})
    for (int pol : {0, 1}) {
      const rt a = stack(list, 19000.0f, static_cast<float>(angle), pol);
      const rt b = plain(list, 19000.0f, static_cast<float>(angle), pol);
      EXPECT_NEAR(a.r, b.r, 2e-6) << angle << " " << pol;
      EXPECT_NEAR(a.t, b.t, 2e-6) << angle << " " << pol;
      expect_physical(a, "stack");
      // At least 0.1 percent must be absorbed, so that T is tested on its own and not merely as 1
      // - R.
      EXPECT_GT(1.0f - a.r - a.t, 1e-3f);
    }
}

TEST(ComputeRT, QuarterWavePlateAndEnergyConservation) {
  const double ns = 1.52, nu = 20000.0, n1 = std::sqrt(ns);
  // Film index sqrt(1.52) = 1.233 makes both interface amplitudes equal, and a thickness of 0.25 /
  // (1.233 * 20000) = 1.01e-5 cm puts them in antiphase, so they cancel.
  computational_list ar = make_list({halfspace(ns), film(n1, 0.25 / (n1 * nu)), halfspace(1.0)});
  EXPECT_NEAR(stack(ar, static_cast<float>(nu), 0.0f, 0).r, 0.0, 1e-8);

  computational_list plate = make_list({halfspace(1.0), thick(1.5, 0.4), halfspace(1.0)});
  const rt v = stack(plate, 10000.0f, 0.0f, 0);
  // Adding intensities over all passes through the plate gives 2r / (1 + r) with r = 0.04 per
  // surface, or 0.0769.
  EXPECT_NEAR(v.r, 2 * 0.04 / 1.04, 1e-6);
  EXPECT_NEAR(v.t, 1.0 - v.r, 1e-6);

  // Below 90 degrees light starts in the 1.33 medium, where it is totally reflected beyond about
  // 48.8 degrees. From 50 degrees up the sum therefore tests R = 1 with T = 0, and above 90
  // degrees light enters from the other side.
  computational_list lossless = make_list({halfspace(1.0), film(2.3, 1.1e-5), thick(1.52, 0.4), film(1.38, 1e-5),
                                           film(2.0, 0.7e-5), halfspace(1.33)});
  for (double angle = 0.0; angle <= 175.0; angle += 12.5)
    for (int pol : {0, 1}) {
      if (std::fabs(angle - 90.0) < 1.0) continue;
      const rt w = stack(lossless, 15000.0f, static_cast<float>(angle), pol);
      EXPECT_NEAR(w.r + w.t, 1.0, 5e-6) << angle << " " << pol;
    }
}

TEST(ComputeRT, BothSidesOfTheStack) {
  // symmetric stack: 30 and 150 degrees agree; with a coating on one side only R differs, T stays
  computational_list sym = make_list({halfspace(1.0), film(2.0, 1e-5), thick(1.5, 0.3), film(2.0, 1e-5),
                                      halfspace(1.0)});
  // An angle of 150 degrees means 30 degrees from the normal on the other side of the stack.
  const rt a = stack(sym, 12000.0f, 30.0f, 1), b = stack(sym, 12000.0f, 150.0f, 1);
  EXPECT_NEAR(a.r, b.r, 1e-6);
  EXPECT_NEAR(a.t, b.t, 1e-6);
  // Absorption is what separates the two reflectances: in a lossless stack R = 1 - T would be
  // equal from both sides, because T is.
  computational_list asym = make_list({halfspace(1.0), thick({1.5, 1e-6}, 0.3), film({2.0, 0.1}, 1e-5),
                                       halfspace(1.0)});
  const rt c = stack(asym, 12000.0f, 30.0f, 0), d = stack(asym, 12000.0f, 150.0f, 0);
  EXPECT_GT(std::fabs(c.r - d.r), 1e-3);
  EXPECT_NEAR(c.t, d.t, 1e-6);
}

TEST(ComputeRT, TotalInternalReflectionAndOpaqueLayers) {
  // 1.5 * sin(70) = 1.41 exceeds both 1.3 and 1.0, so the wave is evanescent in the film and in
  // the exit halfspace.
  computational_list tir = make_list({halfspace(1.0), film(1.3, 2e-6), halfspace(1.5)});
  for (int pol : {0, 1}) {
    const rt v = stack(tir, 10000.0f, 70.0f, pol);
    EXPECT_NEAR(v.r, 1.0, 1e-4);  // frustrated total reflection through the 20 nm gap is tiny
    // The exit halfspace carries no power, and T is required to be exactly zero, not just small.
    EXPECT_EQ(v.t, 0.0f);
  }
  // The exponent is 4 pi * 0.05 * 10000 * 0.4 = 2513, so the transmitted part underflows to zero.
  // What remains is the reflectance of the front surface with its complex index.
  computational_list opaque = make_list({halfspace(1.0), thick({1.5, 0.05}, 0.4), halfspace(1.0)});
  const rt v = stack(opaque, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(v.t, 0.0, 1e-12);
  EXPECT_NEAR(v.r, std::norm((1.0 - cd{1.5, 0.05}) / (1.0 + cd{1.5, 0.05})), 1e-6);
}

TEST(ComputeRT, ScatteringLossFormula) {
  computational_list list = make_list({halfspace(1.52), film(2.1, 1e-5), film(1.46, 2e-5), halfspace(1.0)});
  const rt none = stack(list, 14000.0f, 20.0f, 0);
  // A factor of 1 must not change a single bit, hence EXPECT_EQ against the run made before the
  // function was set. A factor of 0 removes R and T altogether.
  list.scattering_loss_factor = [](double, double) { return 1.0; };
  const rt one = stack(list, 14000.0f, 20.0f, 0);
  EXPECT_EQ(none.r, one.r);
  EXPECT_EQ(none.t, one.t);
  list.scattering_loss_factor = [](double, double) { return 0.0; };
  const rt zero = stack(list, 14000.0f, 20.0f, 0);
  EXPECT_EQ(zero.r, 0.0f);
  EXPECT_EQ(zero.t, 0.0f);
}

TEST(ComputeRT, MeasuredCoatingSwapsItsReflectancesWhenFlipped) {
  computational_layer coating;
  coating.type_id = measured_coating_type;
  coating.interpol_reflectance_top = 0.3f;
  coating.interpol_reflectance_bottom = 0.1f;
  coating.interpol_transmittance = 0.5f;
  computational_list list = make_list({halfspace(1.0), coating, halfspace(1.0)});
  // The coating has measured intensities in place of a thickness and an index; the part that holds
  // it must be marked, or the amplitude calculation would be used on it.
  ASSERT_TRUE(list.interface_list[0].is_measured);
  const rt straight = stack(list, 10000.0f, 0.0f, 0);
  // The flag is set in the finished list without cutting it again. Flipping exchanges 0.3 and 0.1
  // in R and leaves T alone.
  list.simple_layer_list[1].flipped = true;
  const rt flipped = stack(list, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(straight.r, 0.3, 1e-7);
  EXPECT_NEAR(flipped.r, 0.1, 1e-7);
  EXPECT_NEAR(straight.t, 0.5, 1e-7);
  EXPECT_NEAR(flipped.t, 0.5, 1e-7);
}

TEST(ComputeRT, PartialStackOverEverythingIsTheWholeStack) {
  computational_list list = make_list({halfspace(1.0), film({2.1, 0.05}, 3e-6), thick(1.52, 0.4), film(2.3, 7e-6),
                                       halfspace(1.0)});
  for (float angle : {10.0f, 170.0f}) {
    const rt whole = stack(list, 17000.0f, angle, 1);
    rt part;
    // The single thick layer makes two parts, 0 and 1, so this range covers the whole list. It is
    // checked from both sides, 10 and 170 degrees.
    compute_partial_r_t(list, 0, 1, 17000.0f, angle, 1, part.r, part.t);
    EXPECT_NEAR(part.r, whole.r, 1e-6);
    EXPECT_NEAR(part.t, whole.t, 1e-6);
  }
}

// ---- thickness-averaged part ----

TEST(ThicknessAverage, ProfilesBetweenCoherentAndIncoherent) {
  std::vector<computational_layer> entries = {halfspace(1.0), film(2.0, 0.8e-5), medium(1.46, 3.1e-5, var_thick_layer_type),
                                              film(2.3, 0.6e-5), halfspace(1.0)};
  // The profile number selects how the thickness spread is treated; the cases below use 0 and 1.
  entries[2].profile = 0;
  computational_list list = make_list(entries);
  // If the part were not marked as holding a variable-thickness layer, the plain coherent path
  // would be tested instead.
  ASSERT_TRUE(list.interface_list[0].contains_var_thick_layer);
  // profile 0: the fully incoherent combination = the same layer as a plate
  std::vector<computational_layer> as_plate = entries;
  as_plate[2] = thick(1.46, 3.1e-5);
  computational_list plate = make_list(as_plate);
  for (int pol : {0, 1}) {
    const rt v = stack(list, 15000.0f, 30.0f, pol), w = stack(plate, 15000.0f, 30.0f, pol);
    EXPECT_NEAR(v.r, w.r, 1e-6);
    EXPECT_NEAR(v.t, w.t, 1e-6);
  }
  // profile 1, no spread: close to the coherent result (four-term truncation,
  // accurate for weakly reflecting packages)
  list.simple_layer_list[2].profile = 1;
  // The neighbours drop from 2.0 and 2.3 to 1.7 and 1.6, which weakens the reflections on both
  // sides of the variable layer and keeps the dropped terms of the series small.
  list.simple_layer_list[1] = film(1.7, 0.8e-5);
  list.simple_layer_list[3] = film(1.6, 0.6e-5);
  std::vector<computational_layer> coherent_entries = list.simple_layer_list;
  coherent_entries[2] = film(1.46, 3.1e-5);
  computational_list coherent = make_list(coherent_entries);
  for (int pol : {0, 1}) {
    const rt v = stack(list, 15000.0f, 30.0f, pol), w = stack(coherent, 15000.0f, 30.0f, pol);
    EXPECT_NEAR(v.r, w.r, 2e-3);
    EXPECT_NEAR(v.t, w.t, 2e-3);
  }
  // a strongly absorbing variable layer: R of the package in front of it, T near 0
  list.simple_layer_list[2].im_epsilon = 1.0f;
  list.simple_layer_list[2].thickness = 1e-2;
  const rt v = stack(list, 15000.0f, 0.0f, 0);
  EXPECT_LT(v.t, 1e-9);
  // Light enters through the last entry, so it meets entry 3 first. The absorbing layer has no
  // visible back and can stand in as the exit halfspace with index sqrt(epsilon).
  computational_list front =
      make_list({halfspace(std::sqrt(list.simple_layer_list[2].epsilon())), list.simple_layer_list[3], halfspace(1.0)});
  EXPECT_NEAR(v.r, stack(front, 15000.0f, 0.0f, 0).r, 1e-5);
}

// ---- anisotropic parts ----

TEST(AnisotropicKernel, IsotropicLayersGiveTheFresnelResults) {
  const std::vector<computational_layer> entries = {halfspace(1.52), film({2.1, 0.1}, 1.2e-5), film(1.46, 2e-5),
                                                    halfspace(1.0)};
  computational_list list = make_list(entries);
  for (double angle : {0.0, 30.0, 60.0, 75.0})
    for (int pol : {0, 1}) {
      const rt two = stack(list, 16000.0f, static_cast<float>(angle), pol);
      double r = 0, t = 0;
      // The range 0 to 3 spans all four entries, halfspaces included. With isotropic layers the
      // result has to match the ordinary calculation for the same list.
      anisotropic3_calculation(list, 0, 3, 16000.0f, static_cast<float>(angle), static_cast<std::uint8_t>(pol), r, t);
      EXPECT_NEAR(r, two.r, 2e-5) << angle << " " << pol;
      EXPECT_NEAR(t, two.t, 2e-5) << angle << " " << pol;
    }
  // at normal incidence s and p coincide; 45 degrees is computed as 45.05; theta and 180 - theta agree
  double rs, ts, rp, tp;
  anisotropic3_calculation(list, 0, 3, 16000.0f, 0.0f, 0, rs, ts);
  anisotropic3_calculation(list, 0, 3, 16000.0f, 0.0f, 1, rp, tp);
  EXPECT_NEAR(rs, rp, 1e-12);
  EXPECT_NEAR(ts, tp, 1e-12);
  double r45, t45, r4505, t4505, r30, t30, r150, t150;
  anisotropic3_calculation(list, 0, 3, 16000.0f, 45.0f, 1, r45, t45);
  anisotropic3_calculation(list, 0, 3, 16000.0f, 45.05f, 1, r4505, t4505);
  anisotropic3_calculation(list, 0, 3, 16000.0f, 30.0f, 1, r30, t30);
  anisotropic3_calculation(list, 0, 3, 16000.0f, 150.0f, 1, r150, t150);
  // Exact equality is expected because both calls work with the same angle once 45 has been
  // replaced.
  EXPECT_EQ(r45, r4505);
  EXPECT_EQ(t45, t4505);
  // The stack is absorbing and asymmetric, so light from the other side would give another R. The
  // agreement means that this routine treats 150 as 30 degrees from the same side; it does not
  // turn the stack round.
  EXPECT_NEAR(r150, r30, 1e-9);
  EXPECT_NEAR(t150, t30, 1e-9);
}

TEST(AnisotropicKernel, UniaxialLayerSplitsThePolarisations) {
  // film() sets the in-plane epsilon to 1.6^2 = 2.56. Changing the type and filling the second
  // epsilon with 1.9^2 = 3.61 adds the out-of-plane value.
  computational_layer aniso = film(1.6, 1.5e-5);
  aniso.type_id = anisotropic_layer_type;
  aniso.re_epsilon2 = 1.9f * 1.9f;  // out-of-plane index 1.9
  aniso.im_epsilon2 = 0.0f;
  computational_list list = make_list({halfspace(1.52), aniso, halfspace(1.0)});
  computational_list in_plane = make_list({halfspace(1.52), film(1.6, 1.5e-5), halfspace(1.0)});
  for (double angle : {20.0, 55.0}) {
    // s light only sees the in-plane eps
    const rt s = stack(list, 14000.0f, static_cast<float>(angle), 0);
    const rt s_iso = stack(in_plane, 14000.0f, static_cast<float>(angle), 0);
    EXPECT_NEAR(s.r, s_iso.r, 2e-5);
    // p light sees eps_z off normal incidence; a lossless layer still conserves energy
    const rt p = stack(list, 14000.0f, static_cast<float>(angle), 1);
    const rt p_iso = stack(in_plane, 14000.0f, static_cast<float>(angle), 1);
    // Lower bound on the difference: if the second epsilon were ignored, p would equal the
    // isotropic reference and the conservation checks would still pass.
    EXPECT_GT(std::fabs(p.r - p_iso.r), 1e-4);
    EXPECT_NEAR(p.r + p.t, 1.0, 2e-5);
    EXPECT_NEAR(s.r + s.t, 1.0, 2e-5);
  }
  // At normal incidence p light has no field component out of the plane, so the second epsilon
  // drops out.
  const rt p0 = stack(list, 14000.0f, 0.0f, 1), p0_iso = stack(in_plane, 14000.0f, 0.0f, 1);
  EXPECT_NEAR(p0.r, p0_iso.r, 2e-5);
}

TEST(AnisotropicKernel, IncoherentLayerIsAveragedOverThickness) {
  const std::vector<computational_layer> entries = {halfspace(1.0), film(1.5, 0.02), film(2.0, 1e-5), halfspace(1.0)};
  std::vector<computational_layer> averaged = entries;
  // The thick film is flagged by hand. This routine takes the bare entries and averages over
  // thickness, where the list calculation would cut the stack into parts.
  averaged[1].coherent = false;
  optics_workspace ws;
  float r = 0, t = 0;
  anisotropic2_calculation(averaged, ws, 10000.0f, 0.0f, 0, r, t);
  // averaging washes the fringes of the thick layer out: close to the plate result
  computational_list plate = make_list({halfspace(1.0), thick(1.5, 0.02), film(2.0, 1e-5), halfspace(1.0)});
  std::reverse(plate.simple_layer_list.begin(), plate.simple_layer_list.end());
  // The parts were formed for the old order of the layers, so after reversing the entries they
  // have to be formed again before anything is computed.
  cut_into_parts(plate);
  const rt p = stack(plate, 10000.0f, 0.0f, 0);
  EXPECT_NEAR(r, p.r, 0.01);
  EXPECT_NEAR(t, p.t, 0.01);
  // The tolerance is a hundred times tighter than for R and T alone: each sampled thickness
  // conserves energy, so the sum holds however coarse the average is.
  EXPECT_NEAR(r + t, 1.0, 1e-4);
}

// ---- Kubelka-Munk and the two channels ----

TEST(KubelkaMunk, VanishingScatteringIsAPlainAbsorbingLayer) {
  const double nu = 10000.0, im_q = 2e-6, d = 0.3;
  a_space s;
  kubelka_munk_numbers(0.0, 1e-5, nu, im_q, d, s);
  // Without noticeable scattering the collimated beam follows the absorption law: exp(-4 pi *
  // 10000 * 2e-6 * 0.3) = exp(-0.0754) = 0.927, and the diffuse parts vanish.
  EXPECT_NEAR(s.km_t_coll, std::exp(-4 * pi * nu * im_q * d), 1e-5);
  EXPECT_NEAR(s.km_rc, 0.0, 1e-5);
  EXPECT_NEAR(s.km_tc, 0.0, 1e-5);
  // S = 3 K (alpha = 1) stays finite; S = 0 is guarded
  for (double S : {3.0 * (8 * pi * nu * im_q), 0.0}) {
    kubelka_munk_numbers(0.0, S, nu, im_q, d, s);
    for (double v : {s.km_rc, s.km_tc, s.km_rd, s.km_td, s.km_t_coll}) {
      EXPECT_TRUE(std::isfinite(v)) << S;
      EXPECT_GE(v, -1e-6) << S;
    }
    EXPECT_LE(s.km_t_coll + s.km_tc + s.km_rc, 1.0 + 1e-5);
  }
  // strong scattering: diffuse light, energy not created
  kubelka_munk_numbers(1.0, 50.0, nu, 0.0, d, s);
  EXPECT_GT(s.km_rc, 0.1);
  EXPECT_LE(s.km_rc + s.km_tc + s.km_t_coll, 1.0 + 1e-5);
  EXPECT_LE(s.km_rd + s.km_td, 1.0 + 1e-5);
}

TEST(TwoChannels, DiffuseWeightsAndScreenPrints) {
  EXPECT_NEAR(diffuse_r_t_no, 5.10115, 1e-4);
  EXPECT_NEAR(thick_layer_average_transmittance(10000.0, 0.0, 0.5), 1.0, 1e-6);
  // At full coverage this ink would let through exp(-4 pi * 0.01 * 10000 * 0.1) = exp(-126),
  // practically nothing. An area fraction of 0 must therefore give exactly 1 in both channels.
  computational_list list = make_list({halfspace(1.0), medium({1.5, 0.01}, 0.1, screen_print_type, false),
                                       halfspace(1.0)});
  list.simple_layer_list[1].area_fraction = 0.0f;
  // These two steps are called by hand, in this order: first the indices of the layers for the
  // wavenumber and angle, then the matrix of the one space.
  compute_generalized_refractive_index_values(list, 10000.0f, 0.0f);
  compute_matrix(list, list.space_list[0], 10000.0f);
  EXPECT_EQ(list.space_list[0].internal_transmittance, 1.0);
  EXPECT_EQ(list.space_list[0].internal_diffuse_transmittance, 1.0);
}

TEST(TwoChannels, WeakScatteringLayerApproachesTheSingleChannelStack) {
  computational_layer scatterer = medium({1.5, 1e-6}, 0.2, scattering_layer_type, false);
  scatterer.scattering_properties = {0.0, 1e-5};
  computational_list two = make_list({halfspace(1.0), scatterer, film(2.0, 1e-5), halfspace(1.0)});
  // Confirms that the scattering layer switches the list to two channels. Otherwise both lists
  // would take the same path and their agreement would prove little.
  ASSERT_EQ(two.number_of_channels(), 2);
  computational_list one = make_list({halfspace(1.0), thick({1.5, 1e-6}, 0.2), film(2.0, 1e-5), halfspace(1.0)});
  for (int pol : {0, 1}) {
    const rt a = stack(two, 12000.0f, 0.0f, pol), b = stack(one, 12000.0f, 0.0f, pol);
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.t, b.t, 1e-4);
  }
  // real scattering keeps R + T <= 1 and absorbs nothing extra when K = 0 and the layer is lossless
  two.simple_layer_list[1].scattering_properties = {0.0, 30.0};
  two.simple_layer_list[1].im_epsilon = 0.0f;
  const rt s = stack(two, 12000.0f, 0.0f, 0);
  expect_physical(s, "scattering", 3e-5f);  // Kubelka-Munk numbers are Singles
  // An upper bound on T shows that scattering of this strength really takes light out of the
  // forward direction.
  EXPECT_LT(s.t, 0.9f);
}

// ---- wave amplitudes and intensity flow ----

TEST(WaveAmplitudes, TwoHalfspacesCarryTheFresnelAmplitudes) {
  computational_list list = make_list({halfspace(1.5), halfspace(1.0)});
  rt v = stack(list, 10000.0f, 0.0f, 0);
  // The waves are computed from what the preceding stack() call left in the list, so wavenumber,
  // angle and polarisation must be the same in both calls.
  compute_waves(list, 0, 10000.0f, 0.0f);
  // Entry 1 is the entrance with index 1.0, so r = -0.2 and t = 0.8, relative to an incident
  // amplitude of 1.
  const cd r = (1.0 - 1.5) / 2.5, t = 2.0 / 2.5;
  EXPECT_NEAR(std::abs(list.waves.wave_inc[1] - 1.0), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(list.waves.wave_ainc[1] - r), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(list.waves.wave_inc[0] - t), 0.0, 1e-12);
  // Nothing comes back from the exit halfspace, so this amplitude is exactly zero.
  EXPECT_EQ(list.waves.wave_ainc[0], cd(0.0));
  // light from the other side
  const cd r_rev = (1.5 - 1.0) / 2.5, t_rev = 3.0 / 2.5;
  // Seen from the 1.5 side r is 0.2 and t is 1.2. Both directions transmit the same power: 0.8 *
  // 1.2 = 0.96.
  EXPECT_NEAR(std::abs(list.waves.wave_ainc_reverse[0] - r_rev), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(list.waves.wave_inc_reverse[1] - t_rev), 0.0, 1e-12);
  (void)v;
}

TEST(WaveAmplitudes, PowerFlowIsTheSameInEveryLosslessLayer) {
  computational_list list = make_list({halfspace(1.52), film(2.2, 1.1e-5), film(1.45, 2.3e-5), halfspace(1.0)});
  for (int pol : {0, 1}) {
    rt v = stack(list, 16000.0f, 35.0f, static_cast<std::uint8_t>(pol));
    compute_waves(list, static_cast<std::uint8_t>(pol), 16000.0f, 35.0f);
    // Net power in layer j: the difference of the forward and backward squared amplitudes times an
    // admittance, the generalized index for s and epsilon over that index for p. This simple form
    // holds because each layer is lossless and 35 degrees in air leaves no layer evanescent.
    auto flow = [&](int j) {
      const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(j)];
      const double Y = pol == 0 ? L.n_gen_c.real() : (L.epsilon_c / L.n_gen_c).real();
      return Y * (std::norm(list.waves.wave_inc[static_cast<std::size_t>(j)]) -
                  std::norm(list.waves.wave_ainc[static_cast<std::size_t>(j)]));
    };
    // Entry 3 is the entrance halfspace, where the net flow is the incident power less the
    // reflected one.
    const double incident = flow(3);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(flow(j), incident, 1e-9) << pol << " " << j;
    // The incident amplitude is 1, so dividing the exit flow by the admittance of the entrance
    // medium gives T as compute_r_t returned it.
    EXPECT_NEAR(flow(0) / (pol == 0 ? list.simple_layer_list[3].n_gen_c.real()
                                    : (list.simple_layer_list[3].epsilon_c / list.simple_layer_list[3].n_gen_c).real()),
                v.t, 1e-6);
  }
}

TEST(IntensityFlow, GlassPlateBetweenVacuumHalfspaces) {
  computational_list list = make_list({halfspace(1.0), thick(1.5, 0.4), halfspace(1.0)});
  rt v = stack(list, 10000.0f, 0.0f, 0);
  compute_intensity_flow(list, 0.0f, 0);
  const a_space& s = list.space_list[0];
  // Sum over the round trips in the plate: 0.96 enters and each trip returns 0.04 * 0.04, giving
  // 0.96154. The backward flow is 0.04 of that, 0.03846, and the difference 0.92308 is T of the
  // plate.
  EXPECT_NEAR(s.s_inc_q_correction, 0.96 / (1 - 0.04 * 0.04), 1e-6);
  EXPECT_NEAR(s.s_ainc_q_correction, 0.04 * 0.96 / (1 - 0.04 * 0.04), 1e-6);
  EXPECT_NEAR(absorption(s), 0.0, 1e-9);
  (void)v;
  // no incoherent layer: nothing changes
  computational_list thin = make_list({halfspace(1.5), film(2.0, 1e-5), halfspace(1.0)});
  stack(thin, 10000.0f, 0.0f, 0);
  // A stack without thick layers has no spaces, and the routine must cope with the empty list.
  compute_intensity_flow(thin, 0.0f, 0);
  EXPECT_TRUE(thin.space_list.empty());
}

// ---- complex helpers written out by hand ----

TEST(OpticsMath, HandWrittenComplexRoutinesMatchTheLibrary) {
  // The samples include values on and close to the negative axes and one of very large size. None
  // is zero, so a / b is defined for every pair.
  const cd samples[] = {{1.5, 0.0}, {-2.0, 0.3}, {0.0, -1.0}, {3e-8, 4e5}, {-7.0, -1e-9}, {2.25, 1e-12}};
  for (cd a : samples)
    for (cd b : samples) {
      EXPECT_NEAR(std::abs(cmul(a, b) - a * b), 0.0, 1e-12 * std::abs(a * b) + 1e-300);
      EXPECT_NEAR(std::abs(cd_div(a, b) - a / b), 0.0, 1e-12 * std::abs(a / b));
    }
  for (cd z : samples) {
    // The root with a non-negative imaginary part is wanted, which makes waves decay. For -7 -
    // 1e-9i the library's root has an imaginary part near -2.65, so the sign must be turned.
    const cd q = imag_sqrt(z);
    EXPECT_GE(q.imag(), 0.0);
    EXPECT_NEAR(std::abs(q * q - z), 0.0, 1e-12 * std::abs(z));
  }
  // Division by zero gives a fixed finite value instead of infinity or NaN, and the two routines
  // differ: 1e10 in both parts from one, 1 from the other.
  EXPECT_EQ(cd_div({1, 2}, {0, 0}), cd(1e10, 1e10));
  EXPECT_EQ(c__div({1, 2}, {0, 0}), cd(1, 0));
  EXPECT_EQ(imag_sqrt({0, 0}), cd(0, 0));
}

}  // namespace
