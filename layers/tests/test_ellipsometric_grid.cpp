// The stack's ellipsometric grid against the stack prepared and its
// ellipsometric kernel called point by point: bit for bit the same values on
// stacks with absorbing, rough, incoherent and graded layers.

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/ellipsometric_kernel.h"
#include "layers/gradient_definition.h"
#include "layers/stack_kernel.h"
#include "layers/tests/stack_fixtures.h"

namespace {

using layers::ellipsometric_values;
using cd = std::complex<double>;
using stack_testing::linear_mixture;

bool same_bits(const ellipsometric_values& a, const ellipsometric_values& b) {
  return std::bit_cast<std::uint32_t>(a.tan_psi) == std::bit_cast<std::uint32_t>(b.tan_psi) &&
         std::bit_cast<std::uint32_t>(a.cos_delta) == std::bit_cast<std::uint32_t>(b.cos_delta) &&
         std::bit_cast<std::uint32_t>(a.sin_delta) == std::bit_cast<std::uint32_t>(b.sin_delta);
}


// The grid equals the stack prepared at every point (at the preparation
// angle) and its ellipsometric kernel called there (at the incidence angle).
void expect_grid_matches_points(Tlayer_controller& stack, const std::vector<float>& wavenumbers, float angle,
                                float preparation, const std::string& label) {
  std::vector<ellipsometric_values> grid(wavenumbers.size(), {-7.0f, -7.0f, -7.0f});
  stack.calculate_ellipse_grid(wavenumbers, angle, grid, preparation);
  for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
    stack.prepare_wavenumber(wavenumbers[p], preparation);
    ellipsometric_values expected;
    stack.calculate_ellipse(wavenumbers[p], angle, expected.tan_psi, expected.cos_delta, expected.sin_delta);
    ASSERT_TRUE(same_bits(grid[p], expected)) << label << ", angle " << angle << ", point " << p << ": "
                                             << grid[p].tan_psi << " instead of " << expected.tan_psi;
  }
}

// Absorbing films, a rough interface whose formula reads the angle, an
// incoherent pane and a concentration gradient (whose sublayers the grid
// reads point by point); then each input changed between two grids.
TEST(EllipsometricGrid, GradedRoughIncoherentStackEqualsThePointByPointKernel) {
  using namespace stack_testing;
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* substrate = f.material("absorbing substrate", {3.9, 0.02});
  f.materials->the_list.push_back(std::make_unique<linear_mixture>(cd(1.46, 0.0), cd(2.3, 0.05)));
  auto* mix = dynamic_cast<linear_mixture*>(f.materials->the_list.back().get());
  f.set_halfspaces(air, substrate);
  nv_dielectric_function* oxide = constant_material(*f.materials, "oxide", {2.1, 0.01});
  f.add("Thin film", oxide, 6e-6);
  f.stack->grid_row = f.stack->item_count();
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
  ASSERT_TRUE(rough);
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)-Y/2000"));
  rough->p[0] = 2e-10f;
  f.add("Thin film", f.material("metal", {0.15, 3.2}), 1.1e-6);
  f.add("Thick layer", f.material("pane", {1.52, 2e-6}), 0.1);
  f.add("Thin film", f.material("top", 1.38), 9e-6);
  std::vector<float> wavenumbers;
  for (int i = 0; i < 23; ++i) wavenumbers.push_back(4000.0f + 1500.0f * static_cast<float>(i));
  configuration_still_ok = true;
  ASSERT_TRUE(f.stack->prepare_layer_list(true));
  // plain layers and a rough interface: the materials are read column by column
  for (const float angle : {0.0f, 45.0f, 70.0f}) expect_grid_matches_points(*f.stack, wavenumbers, angle, angle, "plain");
  expect_grid_matches_points(*f.stack, wavenumbers, 70.0f, 60.0f, "prepared at another angle");
  oxide->real_data.assign(2, 4.0f);  // a material read again after a change
  expect_grid_matches_points(*f.stack, wavenumbers, 70.0f, 70.0f, "plain, material changed");

  auto* g = f.add<concentration_gradient>("Concentration gradient", mix, 120e-7);
  g->no_sublayers = 5;
  g->gradient_definition->formula_editor = "X";
  g->gradient_definition->recalc();
  ASSERT_TRUE(f.stack->prepare_layer_list(true));
  for (const float angle : {0.0f, 45.0f, 70.0f}) expect_grid_matches_points(*f.stack, wavenumbers, angle, angle, "graded");
  mix->fraction = 0.8f;
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, 55.0f, "material changed");
  g->thickness = 90e-7f;
  ASSERT_TRUE(f.stack->prepare_layer_list(true));
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, 55.0f, "thickness changed");
  rough->p[0] = 5e-10f;
  expect_grid_matches_points(*f.stack, wavenumbers, 55.0f, 55.0f, "roughness changed");
  // nothing to compute: nothing written
  Tlayer_controller* empty = f.stacks->new_layer_stack();
  std::vector<ellipsometric_values> out(wavenumbers.size(), {-7.0f, -7.0f, -7.0f});
  empty->the_list.clear();
  empty->prepare_layer_list(false);
  empty->calculate_ellipse_grid(wavenumbers, 45.0f, out);
  for (const ellipsometric_values& v : out) EXPECT_EQ(v.tan_psi, -7.0f);
}

// The part amplitude over a grid equals the stack prepared at every point,
// its generalised indices and the amplitude recursion there, bit for bit.
void expect_amplitudes_match_points(Tlayer_controller& stack, const std::vector<float>& wavenumbers, float angle,
                                    const std::string& label) {
  layers::computational_list& comp = stack.comp;
  ASSERT_EQ(comp.interface_list.size(), 1u) << label;
  const int top = comp.interface_list.front().layer_index_top, bottom = comp.interface_list.front().layer_index_bottom;
  for (std::uint8_t pol : {0, 1}) {
    std::vector<cd> grid(wavenumbers.size(), {-7.0, -7.0});
    stack.coherent_reflection_grid(wavenumbers, angle, pol, top, bottom, grid);
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      stack.prepare_wavenumber(wavenumbers[p], angle);
      layers::compute_generalized_refractive_index_values(comp, wavenumbers[p], angle);
      cd r{-9.0, -9.0}, t;
      layers::coherent_refl_trans(comp, top, bottom, true, pol, wavenumbers[p], r, t);
      ASSERT_TRUE(std::bit_cast<std::uint64_t>(grid[p].real()) == std::bit_cast<std::uint64_t>(r.real()) &&
                  std::bit_cast<std::uint64_t>(grid[p].imag()) == std::bit_cast<std::uint64_t>(r.imag()))
          << label << ", angle " << angle << ", pol " << int(pol) << ", point " << p << ": " << grid[p]
          << " instead of " << r;
    }
  }
}

// A coherent stack of absorbing films, a rough interface whose formula reads
// the angle and a concentration gradient (whose sublayers are read point by
// point); then a material changed between two grids; and ranges that are not
// one, for which nothing is written.
TEST(EllipsometricGrid, PartAmplitudeOfAGradedRoughStackEqualsThePointByPointRecursion) {
  using namespace stack_testing;
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* substrate = f.material("absorbing substrate", {3.9, 0.02});
  f.materials->the_list.push_back(std::make_unique<linear_mixture>(cd(1.46, 0.0), cd(2.3, 0.05)));
  auto* mix = dynamic_cast<linear_mixture*>(f.materials->the_list.back().get());
  f.set_halfspaces(air, substrate);
  nv_dielectric_function* oxide = constant_material(*f.materials, "oxide", {2.1, 0.01});
  f.add("Thin film", oxide, 6e-6);
  f.stack->grid_row = f.stack->item_count();
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
  ASSERT_TRUE(rough);
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)-Y/2000"));
  rough->p[0] = 2e-10f;
  f.add("Thin film", f.material("metal", {0.15, 3.2}), 1.1e-6);
  f.add("Thin film", f.material("top", 1.38), 9e-6);
  std::vector<float> wavenumbers;
  for (int i = 0; i < 23; ++i) wavenumbers.push_back(4000.0f + 1500.0f * static_cast<float>(i));
  configuration_still_ok = true;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  for (const float angle : {0.0f, 70.0f, 95.0f}) expect_amplitudes_match_points(*f.stack, wavenumbers, angle, "plain");
  oxide->real_data.assign(2, 4.0f);  // a material read again after a change
  expect_amplitudes_match_points(*f.stack, wavenumbers, 70.0f, "plain, material changed");

  auto* g = f.add<concentration_gradient>("Concentration gradient", mix, 120e-7);
  g->no_sublayers = 5;
  g->gradient_definition->formula_editor = "X";
  g->gradient_definition->recalc();
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  for (const float angle : {0.0f, 70.0f}) expect_amplitudes_match_points(*f.stack, wavenumbers, angle, "graded");

  std::vector<cd> out(wavenumbers.size(), {-7.0, -7.0});
  const int N = f.stack->comp.size();
  for (auto [i1, i2] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{-1, 2}, std::pair{0, N}})
    f.stack->coherent_reflection_grid(wavenumbers, 70.0f, 0, i1, i2, out);
  f.stack->coherent_reflection_grid(wavenumbers, 70.0f, 2, 0, N - 1, out);  // no such polarisation
  std::vector<cd> short_out(wavenumbers.size() - 1, {-7.0, -7.0});
  f.stack->coherent_reflection_grid(wavenumbers, 70.0f, 0, 0, N - 1, short_out);
  for (const cd& v : out) EXPECT_EQ(v, cd(-7.0, -7.0));
  for (const cd& v : short_out) EXPECT_EQ(v, cd(-7.0, -7.0));
}

}  // namespace
