// The angle scan computes all its angles in one pass of the compact kernel
// (one angle per vector lane) where the stack allows it; every value must be
// the one the point-by-point path gives: the stack prepared at the grid
// position, the ATR crystal as entrance medium, the kernel per polarisation
// at the kernel's angle.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/spectral_units.h"
#include "core/tests/scoped_error_popups.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "simulation/angle_scan.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/xray_reflectance.h"

namespace {

struct scan_stack : coating_materials {
  Tlayer_controller stack;

  template <class L>
  L* add(dielectric_function_link& m, float thickness_cm) {
    return append_layer<L>(stack, m, thickness_cm);
  }
  // a rough interface whose factor reads the wavenumber X and the angle Y
  void rough() {
    auto r = std::make_unique<roughness_layer>();
    ASSERT_TRUE(r->set_formula("0.97-X/2E6-Y/3000"));
    stack.the_list.push_back(std::move(r));
  }
};

// The point-by-point values of the scan (as its recalculation computed them
// before the one-pass kernel).
std::vector<float> point_by_point(Tangle_scan& scan, float (*kernel_angle)(float)) {
  Tlayer_controller& stack = *scan.layer_stack;
  EXPECT_TRUE(stack.prepare_layer_list(false));
  const float nu = wavenumber_from_spectral_position(scan.spectral_point, scan.spectral_point_unit);
  const float f = scan.polarization_field->interpol(nu);
  std::vector<float> y;
  for (std::int32_t i = 0; i < scan.no_points; ++i) {
    const float theta = scan.xval(i);
    stack.prepare_wavenumber(nu, theta);
    if (scan.spectrum_type == 2) {
      stack.old_layer_list.back()->re_epsilon = scan.atr_n;
      stack.old_layer_list.back()->im_epsilon = 0.0f;
    }
    const float angle = kernel_angle(theta);
    float Rs = 0, Ts = 0, Rp = 0, Tp = 0;
    stack.basic_multilayer_calculation(nu, angle, 0, Rs, Ts);
    stack.basic_multilayer_calculation(nu, angle, 1, Rp, Tp);
    if (scan.polarization_type == 2)
      y.push_back(mixed_spectrum_value(scan.spectrum_type, f, Rs, Ts, Rp, Tp));
    else if (scan.polarization_type == 0)
      y.push_back(spectrum_value_of_type(scan.spectrum_type, Rs, Ts));
    else
      y.push_back(spectrum_value_of_type(scan.spectrum_type, Rp, Tp));
  }
  return y;
}

float same_angle(float theta) { return theta; }
float grazing(float omega) { return 90.0f - omega; }

class AngleScanBatch : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    configuration_still_ok = true;
  }
  void TearDown() override { configuration_still_ok = true; }

  // Every spectrum type and polarisation on both sides of 90 degrees.
  void expect_point_by_point(Tangle_scan& scan, float (*kernel_angle)(float), const std::string& label) {
    for (const auto& [from, to] : {std::pair{0.0f, 89.9f}, std::pair{90.1f, 180.0f}})
      for (const int type : {0, 1, 2, 3, 5})
        for (const std::uint8_t pol : {0, 1, 2}) {
          scan.spectrum_type = type;
          scan.polarization_type = pol;
          scan.set_scan(scan.spectral_point, scan.spectral_point_unit, from, to, 37);
          scan.recalc();
          const std::vector<float> expected = point_by_point(scan, kernel_angle);
          ASSERT_EQ(scan.y_data.size(), expected.size());
          for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(scan.y_data[i], expected[i]) << label << " type " << type << " pol " << int(pol) << " angle "
                                                   << scan.xval(static_cast<std::int32_t>(i));
        }
  }
};

// entrance / high 25 nm / rough / metal 10 nm / high 30 nm / low 80 nm /
// 4 mm glass (incoherent) / rough / air: absorbing films, an incoherent
// plate and rough interfaces whose factors follow the angle.
TEST_F(AngleScanBatch, CoatedGlassWithRoughInterfacesEqualsThePointByPointScan) {
  scan_stack g;
  g.add<halfspace>(g.air, 0.0f);
  g.add<thin_film>(g.high, 25e-7f);
  g.rough();
  g.add<thin_film>(g.metal, 10e-7f);
  g.add<thin_film>(g.high, 30e-7f);
  g.add<thin_film>(g.low, 80e-7f);
  g.add<thick_layer>(g.glass, 0.4f);
  g.rough();
  g.add<halfspace>(g.air, 0.0f);
  Tangle_scan scan{"scan"};
  scan.layer_stack = &g.stack;
  scan.set_scan(633.0f, spec_unit_type::nanometer, 0.0f, 89.9f, 37);
  expect_point_by_point(scan, same_angle, "coated glass");
  scan.flip_stack = true;
  expect_point_by_point(scan, same_angle, "coated glass flipped");
}

// Stacks whose materials are not read once per scan (a layer taking its
// values from another, a superlattice) fill the columns point by point; a
// variable-thickness layer keeps the scan point by point.
TEST_F(AngleScanBatch, StacksPreparedPointByPointGiveTheSameValues) {
  {
    scan_stack g;
    g.add<halfspace>(g.air, 0.0f);
    thin_film* first = g.add<thin_film>(g.high, 25e-7f);
    g.rough();
    g.add<thin_film>(g.low, 80e-7f);
    g.add<thin_film>(g.low, 40e-7f)->df_source_layer = first;
    g.add<halfspace>(g.glass, 0.0f);
    Tangle_scan scan{"copied values"};
    scan.layer_stack = &g.stack;
    scan.set_scan(1.2f, spec_unit_type::micron, 0.0f, 89.9f, 37);
    expect_point_by_point(scan, same_angle, "copied values");
  }
  {
    scan_stack g;
    g.add<halfspace>(g.air, 0.0f);
    auto begin = std::make_unique<begin_superlattice>();
    begin->no_of_repetitions = 3;
    g.stack.the_list.push_back(std::move(begin));
    g.add<thin_film>(g.high, 20e-7f);
    g.rough();
    g.add<thin_film>(g.low, 35e-7f);
    g.stack.the_list.push_back(std::make_unique<end_superlattice>());
    g.add<halfspace>(g.glass, 0.0f);
    Tangle_scan scan{"superlattice"};
    scan.layer_stack = &g.stack;
    scan.set_scan(550.0f, spec_unit_type::nanometer, 0.0f, 89.9f, 37);
    ASSERT_TRUE(g.stack.prepare_layer_list(false));
    ASSERT_EQ(g.stack.old_layer_list.size(), 8u);  // two halfspaces, three times two films
    expect_point_by_point(scan, same_angle, "superlattice");
  }
  {
    scan_stack g;
    g.add<halfspace>(g.air, 0.0f);
    g.add<thin_film>(g.high, 25e-7f);
    g.add<var_thick_layer>(g.low, 500e-7f)->thickness_variation = 20e-7f;
    g.add<halfspace>(g.glass, 0.0f);
    Tangle_scan scan{"variable thickness"};
    scan.layer_stack = &g.stack;
    scan.set_scan(800.0f, spec_unit_type::nanometer, 0.0f, 89.9f, 37);
    ASSERT_TRUE(g.stack.prepare_layer_list(false));
    std::vector<layers::sp_results> out(3);
    const std::vector<float> angles = {0.0f, 30.0f, 60.0f};
    EXPECT_FALSE(g.stack.basic_multilayer_calculation_angles(1e4f, angles, angles, out));
    expect_point_by_point(scan, same_angle, "variable thickness");
  }
}

// X-ray reflectance: the stack is prepared at the grazing angle omega (the
// rough interface's formula reads it), the kernel computes at 90 - omega.
TEST_F(AngleScanBatch, XrrPreparesAtTheGrazingAngleAndComputesAtItsComplement) {
  dispersive_material film{"Film", 1.0f - 3e-5f, 0.0f, 1e-7f};
  dispersive_material substrate{"Si", 1.0f - 1.5e-5f, 0.0f, 2e-8f};
  scan_stack g;
  g.add<halfspace>(g.air, 0.0f);
  g.add<thin_film>(film, 30e-7f);
  g.rough();
  g.add<halfspace>(substrate, 0.0f);
  TXRR xrr{"xrr"};
  xrr.layer_stack = &g.stack;
  xrr.set_scan(0.154f, spec_unit_type::nanometer, 0.05f, 3.0f, 37);
  expect_point_by_point(xrr, grazing, "xrr");
}

// Bare glass against the Fresnel formulas, with the Brewster angle
// atan(n) on the grid: there Rp = 0 while Rs = ((n^2 - 1) / (n^2 + 1))^2.
TEST_F(AngleScanBatch, BareGlassFollowsFresnelWithRpZeroAtTheBrewsterAngle) {
  const double n = 1.52;
  constant_material air{"Air", {1.0, 0.0}}, glass{"Glass", {n * n, 0.0}};
  Tlayer_controller stack;
  add_layer<halfspace>(stack, air, 0.0f);
  add_layer<halfspace>(stack, glass, 0.0f);
  Tangle_scan scan{"scan"};
  scan.layer_stack = &stack;
  const double brewster = std::atan(n) * 180.0 / std::numbers::pi;  // 56.66 degrees
  // 0 .. 2 Brewster in 41 steps: point 20 is the Brewster angle
  scan.set_scan(633.0f, spec_unit_type::nanometer, 0.0f, static_cast<float>(2.0 * brewster), 41);
  ASSERT_NEAR(scan.xval(20), brewster, 1e-4);
  for (const std::uint8_t pol : {0, 1}) {
    scan.polarization_type = pol;
    scan.recalc();
    for (std::int32_t i = 0; i < scan.no_points; ++i) {
      const double theta = scan.xval(i) * std::numbers::pi / 180.0;
      if (theta >= std::numbers::pi / 2) continue;
      const double c = std::cos(theta), s = std::sin(theta), ct = std::sqrt(n * n - s * s);
      const double r = pol == 0 ? (c - ct) / (c + ct) : (n * n * c - ct) / (n * n * c + ct);
      EXPECT_NEAR(scan.y_data[static_cast<std::size_t>(i)], r * r, 2e-6) << "pol " << int(pol) << " angle " << scan.xval(i);
    }
    const double rs = (n * n - 1.0) / (n * n + 1.0);
    EXPECT_NEAR(scan.y_data[20], pol == 0 ? rs * rs : 0.0, 1e-6) << "pol " << int(pol);
  }
}

}  // namespace
