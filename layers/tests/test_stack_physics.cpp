// Stack reflectance and transmittance through the layer objects, checked
// against closed forms, conservation and limits.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "layers/gradient_definition.h"
#include "layers/tests/stack_fixtures.h"

using namespace stack_testing;
using cd = std::complex<double>;
using stack_testing::linear_mixture;

namespace {

constexpr double pi = std::numbers::pi;

// Fresnel amplitudes from medium a into medium b at angle theta (degrees) in a.
double fresnel_R(cd na, cd nb, double theta, int pol) {
  const cd s = na * std::sin(theta * pi / 180.0);
  const cd ca = std::sqrt(1.0 - s * s / (na * na));
  const cd cb = std::sqrt(1.0 - s * s / (nb * nb));
  const cd r = pol == 0 ? (na * ca - nb * cb) / (na * ca + nb * cb) : (nb * ca - na * cb) / (nb * ca + na * cb);
  return std::norm(r);
}

// Small negative values and a sum slightly above 1 are accepted as rounding of Singles; anything
// beyond that fails.
void expect_physical(const rt& v) {
  EXPECT_GE(v.R, -1e-6f);
  EXPECT_GE(v.T, -1e-6f);
  EXPECT_LE(v.R + v.T, 1.0f + 1e-5f);  // absorptance 1 - R - T >= 0
}

}  // namespace

TEST(StackPhysics, FresnelSingleInterfaceFromBothSides) {
  stack_fixture f;
  // The first halfspace is the entrance side for angles below 90 degrees.
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
  for (int pol = 0; pol < 2; ++pol)
    for (double angle : {0.0, 20.0, 45.0, 56.3, 70.0, 85.0}) {
      const rt v = compute(*f.stack, 10000, static_cast<float>(angle), pol);
      const double R = fresnel_R(1.0, 1.5, angle, pol);
      EXPECT_NEAR(v.R, R, 2e-6) << angle << " pol " << pol;
      EXPECT_NEAR(v.T, 1.0 - R, 2e-6) << angle << " pol " << pol;
      // From the glass side: angle 180 - theta with the glass as entrance medium.
      const rt w = compute(*f.stack, 10000, static_cast<float>(180.0 - angle / 2), pol);
      const double Rg = fresnel_R(1.5, 1.0, angle / 2, pol);
      EXPECT_NEAR(w.R, Rg, 2e-6);
      EXPECT_NEAR(w.T, 1.0 - Rg, 2e-6);
    }
  // Normal incidence: 0.04 and 0.96.
  const rt n = compute(*f.stack, 5000, 0, 0);
  EXPECT_NEAR(n.R, 0.04, 1e-6);
  EXPECT_NEAR(n.T, 0.96, 1e-6);
}

TEST(StackPhysics, QuarterWaveLayer) {
  const double nu = 10000;
  // One case: the film index and the reflectance expected at the wavenumber for which the film is
  // a quarter wave thick.
  struct item {
    double n_film, R;
  };
  // R = ((n0 ns - n1^2)/(n0 ns + n1^2))^2 for a quarter-wave film n1 on ns.
  for (const item c : {item{std::sqrt(1.5), 0.0}, item{2.0, std::pow((1.5 - 4.0) / (1.5 + 4.0), 2)},
                       item{1.38, std::pow((1.5 - 1.38 * 1.38) / (1.5 + 1.38 * 1.38), 2)}}) {
    // A new fixture for each case, since films added to a shared stack would pile up.
    stack_fixture f;
    f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
    // Optical thickness n * d is a quarter of the wavelength 1 / nu: for n = 2 that is 1 / 80000 =
    // 1.25e-5 cm, and R = (2.5 / 5.5)^2 = 0.207.
    f.add("Thin film", f.material("film", c.n_film), 1.0 / (4.0 * c.n_film * nu));
    const rt v = compute(*f.stack, static_cast<float>(nu), 0, 0);
    EXPECT_NEAR(v.R, c.R, 1e-5) << c.n_film;
    EXPECT_NEAR(v.R + v.T, 1.0, 1e-5);
  }
}

TEST(StackPhysics, LosslessStackConservesEnergyAtAllAngles) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.52));
  auto* H = f.material("H", 2.3);
  auto* L = f.material("L", 1.46);
  f.add("Thin film", H, 100e-7);
  f.add("Thin film", L, 150e-7);
  f.add("Thin film", H, 70e-7);
  f.add("Thick layer", L, 0.05);  // an incoherent layer inside the stack
  f.add("Thin film", H, 55e-7);
  for (float nu : {4000.0f, 12500.0f, 20000.0f})
    for (int pol = 0; pol < 2; ++pol)
      for (int a = 0; a <= 175; a += 5) {
        // At 90 degrees light runs parallel to the layers and enters from neither side. Angles
        // above 90 come from the glass, where 95 to 135 degrees are totally reflected and the sum
        // must still be 1.
        if (a == 90) continue;
        const rt v = compute(*f.stack, nu, static_cast<float>(a), pol);
        EXPECT_NEAR(v.R + v.T, 1.0f, 2e-5f) << nu << " " << a << " " << pol;
        EXPECT_GE(v.R, 0.0f);
        EXPECT_GE(v.T, 0.0f);
      }
}

TEST(StackPhysics, ReciprocityOfTransmittanceAndDifferentReflectances) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  // The same medium on both sides makes a and 180 - a belong to the same ray direction outside.
  // With different media the two angles would have to be matched by refraction first.
  f.set_halfspaces(air, air);
  f.add("Thin film", f.material("metal-like", cd(2.0, 0.5)), 40e-7);
  f.add("Thin film", f.material("L", 1.38), 120e-7);
  for (int pol = 0; pol < 2; ++pol)
    for (float a : {0.0f, 30.0f, 60.0f}) {
      const rt front = compute(*f.stack, 15000, a, pol);
      const rt back = compute(*f.stack, 15000, 180.0f - a, pol);
      EXPECT_NEAR(front.T, back.T, 2e-6) << a;
      expect_physical(front);
      expect_physical(back);
      EXPECT_GT(std::fabs(front.R - back.R), 1e-3) << a;  // absorbing and asymmetric
    }
}

TEST(StackPhysics, IncoherentPlate) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  f.add("Thick layer", f.material("glass", 1.5), 0.1);
  const rt v = compute(*f.stack, 10000, 0, 0);
  const double r = 0.04;
  // Intensities, not amplitudes, are summed over the passes, so the plate shows no interference
  // fringes.
  EXPECT_NEAR(v.R, 2 * r / (1 + r), 1e-6);  // 0.0769
  EXPECT_NEAR(v.R, 0.0769, 1e-4);
  EXPECT_NEAR(v.T, 1 - 2 * r / (1 + r), 1e-6);

  // Weakly absorbing plate: T = (1-r)^2 t / (1 - r^2 t^2), R = r + (1-r)^2 r t^2 / (1 - r^2 t^2).
  stack_fixture g;
  auto* air2 = g.material("air", 1.0);
  g.set_halfspaces(air2, air2);
  const cd n(1.5, 1e-5);
  g.add("Thick layer", g.material("grey glass", n), 0.1);
  // Transmittance of one pass: exp(-4 pi * 1e-5 * 10000 * 0.1) = exp(-0.126) = 0.882. The formulas
  // then give T of about 0.814 and R of about 0.069.
  const double nu = 10000, t = std::exp(-4 * pi * n.imag() * nu * 0.1);
  const double ra = std::norm((1.0 - n) / (1.0 + n));
  const rt w = compute(*g.stack, static_cast<float>(nu), 0, 0);
  EXPECT_NEAR(w.T, (1 - ra) * (1 - ra) * t / (1 - ra * ra * t * t), 2e-6);
  EXPECT_NEAR(w.R, ra + (1 - ra) * (1 - ra) * ra * t * t / (1 - ra * ra * t * t), 2e-6);
  expect_physical(w);
}

TEST(StackPhysics, TotalInternalReflection) {
  stack_fixture f;
  f.set_halfspaces(f.material("glass", 1.5), f.material("air", 1.0));
  // 1.5 * sin(a) is 1.06, 1.30 and 1.48 for the three angles. The wave travels in the 1.45 film at
  // the first two and is evanescent in it at 80 degrees; total reflection must come out either
  // way.
  f.add("Thin film", f.material("film", 1.45), 100e-7);
  for (int pol = 0; pol < 2; ++pol)
    for (float a : {45.0f, 60.0f, 80.0f}) {  // 1.5 sin(a) > 1
      const rt v = compute(*f.stack, 12000, a, pol);
      EXPECT_NEAR(v.R, 1.0, 1e-5) << a;
      EXPECT_NEAR(v.T, 0.0, 1e-6) << a;
    }
}

TEST(StackPhysics, ThickStronglyAbsorbingLayerBlocksTransmission) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
  const cd n(2.0, 1.0);
  f.add("Simple layer", f.material("absorber", n), 10e-4);  // 10 micron, coherent
  const rt v = compute(*f.stack, 10000, 0, 0);
  // The exponent is 4 pi * 1.0 * 10000 * 1e-3 = 126, so about 1e-55 of the light would get
  // through.
  EXPECT_LT(v.T, 1e-20);
  // |(-1 - i) / (3 + i)|^2 = 2 / 10 = 0.2. The glass below has no influence because nothing
  // returns from it.
  EXPECT_NEAR(v.R, std::norm((1.0 - n) / (1.0 + n)), 1e-6);  // the bare absorber's surface
  expect_physical(v);
  for (int pol = 0; pol < 2; ++pol) expect_physical(compute(*f.stack, 10000, 50, pol));
}

TEST(StackPhysics, SuperlatticeEqualsTheLayersWrittenOut) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* glass = f.material("glass", 1.52);
  auto* H = f.material("H", cd(2.3, 0.01));
  auto* L = f.material("L", 1.46);
  f.set_halfspaces(air, glass);
  auto* begin = f.add<begin_superlattice>("Begin superlattice");
  // Films added from here to the end marker belong to the repeated group.
  begin->no_of_repetitions = 3;
  f.add("Thin film", H, 80e-7);
  f.add("Thin film", L, 120e-7);
  f.add("End superlattice");

  // The reference stack shares the material objects, so the two can differ only in how the layers
  // are listed.
  Tlayer_controller* plain = f.stacks->new_layer_stack();
  f.set_halfspaces(*plain, air, glass);
  for (int k = 0; k < 3; ++k) {
    f.add(*plain, "Thin film", H, 80e-7);
    f.add(*plain, "Thin film", L, 120e-7);
  }
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // Three repetitions of two films plus the two halfspaces make 8. The markers themselves leave no
  // entry in the prepared list.
  EXPECT_EQ(f.stack->simple_layer_list.size(), 8u);
  for (float nu : {8000.0f, 16000.0f, 23000.0f})
    for (float a : {0.0f, 40.0f, 140.0f})
      for (int pol = 0; pol < 2; ++pol) {
        const rt s = compute(*f.stack, nu, a, pol), p = compute(*plain, nu, a, pol);
        EXPECT_FLOAT_EQ(s.R, p.R);
        EXPECT_FLOAT_EQ(s.T, p.T);
        expect_physical(s);
      }
}

TEST(StackPhysics, RoughInterfaceLimits) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
  // Must be computed before the rough interface is inserted, because it is the reference for every
  // case below.
  const rt sharp = compute(*f.stack, 10000, 30, 0);
  // Row 2 is the glass halfspace; the new item goes in above it and so lies between the two media.
  f.stack->grid_row = 2;
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
  ASSERT_TRUE(rough);
  // Zero roughness: a Gaussian damping exp(-C1 X^2) with C1 = 0 leaves the interface sharp.
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)"));
  rough->p[0] = 0.0f;
  const rt zero = compute(*f.stack, 10000, 30, 0);
  EXPECT_FLOAT_EQ(zero.R, sharp.R);
  EXPECT_FLOAT_EQ(zero.T, sharp.T);
  // Amplitude factor 0.5 on a single interface: both intensities drop to a quarter.
  ASSERT_TRUE(rough->set_formula("0.5"));
  const rt half = compute(*f.stack, 10000, 30, 0);
  EXPECT_NEAR(half.R, 0.25 * sharp.R, 1e-6);
  EXPECT_NEAR(half.T, 0.25 * sharp.T, 1e-6);
  expect_physical(half);
  // Roughness only lowers the specular values.
  rough->p[0] = 1e-9f;
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)"));
  const rt some = compute(*f.stack, 10000, 30, 0);
  // A positive factor in front of X*X gives a damping between 0 and 1, so R must drop without
  // vanishing.
  EXPECT_LT(some.R, sharp.R);
  EXPECT_GT(some.R, 0.0f);
}


TEST(StackPhysics, GradientWithEqualEndsIsAHomogeneousLayer) {
  const cd a(1.46, 0.0), b(2.3, 0.02);
  const float f0 = 0.3f;
  const double d = 250e-7;
  // With a constant mixing ratio all sublayers are alike, so cutting the layer into 1, 4 or 9 of
  // them must not change the result.
  for (int sublayers : {1, 4, 9}) {
    stack_fixture f;
    auto* air = f.material("air", 1.0);
    auto* glass = f.material("glass", 1.52);
    // The materials list owns the mixture; mix is a plain pointer into it and is valid as long as
    // the entry stays in the list.
    f.materials->the_list.push_back(std::make_unique<linear_mixture>(a, b));
    auto* mix = dynamic_cast<linear_mixture*>(f.materials->the_list.back().get());
    f.set_halfspaces(air, glass);
    auto* g = f.add<concentration_gradient>("Concentration gradient", mix, d);
    g->no_sublayers = sublayers;
    g->gradient_definition->formula_editor = "0.3";
    // Called after the formula text is replaced, so that the gradient works with the new text.
    g->gradient_definition->recalc();

    Tlayer_controller* plain = f.stacks->new_layer_stack();
    f.set_halfspaces(*plain, air, glass);
    // linear_mixture averages epsilon, not the index: 0.7 * 1.46^2 + 0.3 * 2.3^2 is about 3.08, an
    // index near 1.755. Averaging the indices would give 1.712 and fail.
    const cd eps = (1.0 - double(f0)) * a * a + double(f0) * b * b;
    f.add(*plain, "Simple layer", f.material("homogeneous", std::sqrt(eps)), d);
    for (float nu : {9000.0f, 18000.0f})
      for (int pol = 0; pol < 2; ++pol) {
        const rt s = compute(*f.stack, nu, 35, pol), p = compute(*plain, nu, 35, pol);
        EXPECT_NEAR(s.R, p.R, 2e-6) << sublayers;
        EXPECT_NEAR(s.T, p.T, 2e-6) << sublayers;
        expect_physical(s);
      }
    // Sublayers are computed with their own fractions on this shared material. If the old value
    // were not put back, any other layer using the mixture would change.
    EXPECT_FLOAT_EQ(mix->fraction, 0.5f);  // the mixture's own parameter is restored
  }
}

TEST(StackPhysics, ScatteringLossFormulaOneAndZero) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
  f.add("Thin film", f.material("H", 2.1), 90e-7);
  // Taken before the formula is switched on, as the reference for the factor 1.
  const rt plain = compute(*f.stack, 14000, 20, 1);
  f.stack->use_scattering_loss_formula = true;
  f.stack->scattering_loss_formula = "1.0";
  const rt one = compute(*f.stack, 14000, 20, 1);
  EXPECT_FLOAT_EQ(one.R, plain.R);
  EXPECT_FLOAT_EQ(one.T, plain.T);
  // Replacing the text is enough; the next computation has to use the new formula.
  f.stack->scattering_loss_formula = "0.0";
  const rt zero = compute(*f.stack, 14000, 20, 1);
  EXPECT_NEAR(zero.R, 0.0, 1e-9);
  EXPECT_NEAR(zero.T, 0.0, 1e-9);
}

TEST(StackPhysics, PartialStackEqualsTheStackBetweenTheIncoherentLayers) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  f.add("Thin film", f.material("H", 2.2), 60e-7);
  f.add("Thick layer", f.material("glass", 1.5), 0.2);
  // Also prepares the stack for this wavenumber, which the partial call below relies on. It
  // therefore has to ask for the same 11000.
  const rt whole = compute(*f.stack, 11000, 0, 0);
  // Starting at -1 makes a call that writes nothing fail the comparison.
  float R = -1, T = -1;
  f.stack->compute_partial_r_t(0, 1, 11000, 0, 0, R, T);
  // The pane cuts the stack into parts 0 and 1, so this range is the whole stack.
  EXPECT_NEAR(R, whole.R, 1e-6);
  EXPECT_NEAR(T, whole.T, 1e-6);
}

namespace {

// The grid path (batch kernel, one polarisation or both, results taken over
// from the previous call of the same inputs) against prepare_wavenumber_new and
// compute_r_t point by point, on a stack with an absorbing exit medium, an
// incoherent pane, a rough interface, a concentration gradient and a metal
// film, at oblique incidence from both sides. The results agree to 1e-12
// relative; in fact they are the same Singles.
void expect_grid_matches_points(Tlayer_controller& stack, const std::vector<float>& wavenumbers, float angle,
                                layers::batch_polarizations pols, const char* what) {
  std::vector<layers::sp_results> grid(wavenumbers.size());
  // This program-wide flag is set before the stack is prepared, so that a failure in an earlier
  // computation does not carry over.
  configuration_still_ok = true;
  ASSERT_TRUE(stack.prepare_layer_list_new());
  stack.compute_r_t_grid(wavenumbers, angle, grid, pols);
  for (std::size_t p = 0; p < wavenumbers.size(); ++p)
    for (int pol = 0; pol < 2; ++pol) {
      // A polarisation that was not asked for has no grid result to compare.
      if ((pols == layers::batch_polarizations::s_only && pol == 1) ||
          (pols == layers::batch_polarizations::p_only && pol == 0))
        continue;
      const rt one = compute(stack, wavenumbers[p], angle, pol);
      // The bound is relative to the reference, far finer than the spacing of Singles. If the
      // reference is zero, the grid value must be exactly zero.
      auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); };
      EXPECT_TRUE(near(grid[p].refl[pol], one.R)) << what << " point " << p << " angle " << angle << " pol " << pol
                                                  << ": " << grid[p].refl[pol] << " " << one.R;
      EXPECT_TRUE(near(grid[p].trans[pol], one.T)) << what << " point " << p << " angle " << angle << " pol " << pol
                                                   << ": " << grid[p].trans[pol] << " " << one.T;
    }
}

}  // namespace

TEST(StackPhysics, GridPathsGiveThePointByPointResults) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* substrate = f.material("absorbing substrate", {2.0, 0.5});
  f.materials->the_list.push_back(std::make_unique<linear_mixture>(cd(1.46, 0.0), cd(2.3, 0.05)));
  auto* mix = dynamic_cast<linear_mixture*>(f.materials->the_list.back().get());
  f.set_halfspaces(air, substrate);
  f.add("Thin film", f.material("oxide", {2.1, 0.01}), 6e-6);
  // The last row is the exit halfspace, so the rough interface goes in right above it, below the
  // oxide. The films added afterwards follow it.
  f.stack->grid_row = f.stack->item_count();
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
  ASSERT_TRUE(rough);
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)"));
  rough->p[0] = 2e-10f;
  f.add("Thin film", f.material("metal", {0.15, 3.2}), 1.1e-6);
  f.add("Thick layer", f.material("pane", {1.52, 2e-6}), 0.1);
  auto* g = f.add<concentration_gradient>("Concentration gradient", mix, 120e-7);
  g->no_sublayers = 5;
  g->gradient_definition->formula_editor = "X";
  g->gradient_definition->recalc();
  f.add("Thin film", f.material("top", 1.38), 9e-6);
  std::vector<float> wavenumbers;
  // 23 points from 4000 to 37000 in steps of 1500.
  for (int i = 0; i < 23; ++i) wavenumbers.push_back(4000.0f + 1500.0f * static_cast<float>(i));
  configuration_still_ok = true;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // If the batch kernel did not apply, the grid call could fall back to single points and the
  // comparison would say nothing about the batch.
  ASSERT_TRUE(layers::compute_r_t_batch_applies(f.stack->comp));
  ASSERT_FALSE(f.stack->comp.space_list.empty());
  using bp = layers::batch_polarizations;
  // 130 degrees is 50 degrees from the other side, so the absorbing substrate becomes the entrance
  // medium.
  for (const float angle : {0.0f, 40.0f, 70.0f, 130.0f}) {
    expect_grid_matches_points(*f.stack, wavenumbers, angle, bp::both, "both");
    expect_grid_matches_points(*f.stack, wavenumbers, angle, bp::s_only, "s");
    expect_grid_matches_points(*f.stack, wavenumbers, angle, bp::p_only, "p");
  }
  // the same call twice: the second takes the first's results; any input
  // changed in between gives the new results
  for (const bp pols : {bp::both, bp::s_only}) {
    expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, pols, "repeated");
    expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, pols, "repeated");
  }
  // The inputs are those of the s-only call just before, apart from the polarisation. Results kept
  // from that call must not be handed out for p.
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, bp::p_only, "p after s");
  // From here one input changes at a time and stays changed. Each call has to notice its own
  // change, or it would return the results of the call before.
  mix->fraction = 0.8f;
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, bp::both, "material changed");
  g->thickness = 90e-7f;
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, bp::both, "thickness changed");
  rough->p[0] = 5e-10f;
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, bp::both, "roughness changed");
  expect_grid_matches_points(*f.stack, wavenumbers, 56.0f, bp::both, "angle changed");
  std::vector<float> shifted = wavenumbers;
  // One inner point moves while the size and both ends of the grid stay the same, so a comparison
  // of those alone would miss it.
  shifted[7] += 1.0f;
  expect_grid_matches_points(*f.stack, shifted, 56.0f, bp::both, "grid changed");
}

// The panes of a double glazing either side of its gas gap over a grid
// (compute_partial_r_t_grid) against the stack prepared at normal incidence
// and computed point by point, for every range of parts: a coated pane with
// an absorbing oxide, a rough interface and a metal film, the gap, a pane
// under a concentration gradient, and a range holding a variable-thickness
// layer (point by point inside the grid call), from outside, obliquely, from
// the room side at 180 degrees; one polarisation or both. The same Singles.
TEST(StackPhysics, PartialGridOfAGlazingGivesThePointByPointResults) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.materials->the_list.push_back(std::make_unique<linear_mixture>(cd(1.46, 0.0), cd(2.3, 0.05)));
  auto* mix = dynamic_cast<linear_mixture*>(f.materials->the_list.back().get());
  f.set_halfspaces(air, air);
  f.add("Thin film", f.material("oxide", {2.1, 0.01}), 6e-6);
  f.stack->grid_row = f.stack->item_count();
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
  ASSERT_TRUE(rough);
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)"));
  rough->p[0] = 2e-10f;
  // The pointer is kept because the metal's data are changed further down.
  nv_dielectric_function* metal = constant_material(*f.materials, "metal", {0.15, 3.2});
  f.add("Thin film", metal, 1.1e-6);
  f.add("Thick layer", f.material("front pane", {1.52, 3e-6}), 0.4);
  f.add("Thick layer", f.material("gas", 1.0), 1.6);
  auto* g = f.add<concentration_gradient>("Concentration gradient", mix, 120e-7);
  g->no_sublayers = 5;
  g->gradient_definition->formula_editor = "X";
  g->gradient_definition->recalc();
  f.add("Thick layer", f.material("back pane", {1.5, 1e-6}), 0.4);
  f.add("Variable thickness", f.material("spacer", 1.38), 1e-5);
  f.add("Thick layer", f.material("second gap", 1.0), 1.2);
  std::vector<float> wavenumbers;
  for (int i = 0; i < 23; ++i) wavenumbers.push_back(4000.0f + 1500.0f * static_cast<float>(i));
  configuration_still_ok = true;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  const int parts = static_cast<int>(f.stack->comp.interface_list.size());
  // The panes and gaps are four thick layers, and they cut the stack into five parts. The
  // variable-thickness spacer makes no cut and stays inside one of them.
  ASSERT_EQ(parts, 5);
  using bp = layers::batch_polarizations;
  int batched = 0, per_point = 0;
  for (int a = 0; a < parts; ++a)
    for (int b = a; b < parts; ++b) {
      (layers::compute_partial_r_t_batch_applies(f.stack->comp, a, b) ? batched : per_point)++;
      for (const float angle : {0.0f, 40.0f, 130.0f, 180.0f})
        for (const bp pols : {bp::both, bp::s_only, bp::p_only}) {
          std::vector<layers::sp_results> grid(wavenumbers.size());
          configuration_still_ok = true;
          // Prepared anew for each combination, because the point-by-point calls below leave the
          // stack set to the last wavenumber.
          ASSERT_TRUE(f.stack->prepare_layer_list_new());
          f.stack->compute_partial_r_t_grid(a, b, wavenumbers, angle, grid, pols);
          for (std::size_t p = 0; p < wavenumbers.size(); ++p)
            for (int pol = 0; pol < 2; ++pol) {
              float R = 0.0f, T = 0.0f;  // a polarisation not asked for stays 0
              if ((pol == 0 && pols != bp::p_only) || (pol == 1 && pols != bp::s_only)) {
                // The point is prepared at angle 0 and the real angle goes to the partial call
                // alone. Preparing at the oblique angle would be a different calculation from the
                // one the grid makes.
                f.stack->prepare_wavenumber_new(wavenumbers[p], 0.0f);
                f.stack->compute_partial_r_t(a, b, wavenumbers[p], angle, static_cast<std::uint8_t>(pol), R, T);
                expect_physical({R, T});
              }
              // Exact equality, also for a polarisation that was left out: its grid entry must
              // still be 0.
              EXPECT_EQ(grid[p].refl[pol], R) << "parts " << a << ".." << b << " point " << p << " angle " << angle
                                              << " pol " << pol;
              EXPECT_EQ(grid[p].trans[pol], T) << "parts " << a << ".." << b << " point " << p << " angle " << angle
                                               << " pol " << pol;
            }
        }
    }
  EXPECT_GT(per_point, 0);  // the ranges through the part with the variable-thickness layer
  EXPECT_GT(batched, 0);
  // a changed material reaches the next grid of every part
  std::vector<std::vector<layers::sp_results>> before;
  for (int m = 0; m < parts; ++m) {
    before.emplace_back(wavenumbers.size());
    // Results before the change, one grid per single part, kept to count which parts react.
    f.stack->compute_partial_r_t_grid(m, m, wavenumbers, 0.0f, before.back());
  }
  // Both stored points get the same value, so the metal stays constant over the wavenumbers.
  metal->real_data[0] = metal->real_data[1] = -12.0f;
  configuration_still_ok = true;
  // The stack is prepared again after the change, before the grids are computed.
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  int changed = 0;
  for (int m = 0; m < parts; ++m) {
    std::vector<layers::sp_results> after(wavenumbers.size());
    f.stack->compute_partial_r_t_grid(m, m, wavenumbers, 0.0f, after);
    // The grid call covers other wavenumbers as well, so point 3, at 8500, is set again before the
    // single computation.
    f.stack->prepare_wavenumber_new(wavenumbers[3], 0.0f);
    float R = 0.0f, T = 0.0f;
    f.stack->compute_partial_r_t(m, m, wavenumbers[3], 0.0f, 0, R, T);
    EXPECT_EQ(after[3].refl[0], R) << "part " << m;
    EXPECT_EQ(after[3].trans[0], T) << "part " << m;
    if (after[3].refl[0] != before[static_cast<std::size_t>(m)][3].refl[0]) ++changed;
  }
  EXPECT_EQ(changed, 1);  // the coated part alone
  // a range that is not one leaves the results as they were
  std::vector<layers::sp_results> untouched(wavenumbers.size());
  // No reflectance can be 7, so the value survives only if neither call writes to the results.
  untouched[0].refl[0] = 7.0f;
  f.stack->compute_partial_r_t_grid(3, 2, wavenumbers, 0.0f, untouched);
  // The last valid part is parts - 1 = 4, so this range ends one too far; the call before has its
  // ends in the wrong order.
  f.stack->compute_partial_r_t_grid(0, parts, wavenumbers, 0.0f, untouched);
  EXPECT_EQ(untouched[0].refl[0], 7.0f);
}
