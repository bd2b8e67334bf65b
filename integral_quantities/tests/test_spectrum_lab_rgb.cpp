// CIELAB, tristimulus values and display colour of a spectrum field: always
// for the 2 degree observer, checked against the published white points of
// CIE 15 (a perfect reflector gives the illuminant's white point).
#include <gtest/gtest.h>

#include "integral_quantities/color.h"
#include "integral_quantities/spectrum_color.h"

namespace {
struct perfect_reflector {
  float interpol(float /*wavenumber*/) const { return 1.0f; }
};
struct grey_reflector {
  float interpol(float /*wavenumber*/) const { return 0.18f; }
};
}  // namespace

TEST(SpectrumLabRgb, UsesTheTwoDegreeObserverWhateverTheSecondArgument) {
  const color_factors& cf = ensure_color_factors();
  const int d65 = cf.illu_index("D65");
  ASSERT_GE(d65, 0);
  // CIE 15: D65 white point, 2 degree observer X = 95.047, Y = 100, Z = 108.883
  // (10 degree: 94.811, 100, 107.304).
  for (int second : {0, 1, 7}) {
    SCOPED_TRACE(second);
    const lab_rgb w = compute_lab_rgb(perfect_reflector{}, d65, second);
    EXPECT_NEAR(w.x, 95.047, 0.05);
    EXPECT_NEAR(w.y, 100.0, 0.05);
    EXPECT_NEAR(w.z, 108.883, 0.05);
    EXPECT_NEAR(w.l_star, 100.0, 0.02);
    EXPECT_NEAR(w.a_star, 0.0, 0.05);
    EXPECT_NEAR(w.b_star, 0.0, 0.05);
    // Display colour of the white point: r = 2.55 (3.0627 X - 1.3928 Y - 0.4759 Z)
    // = 255.1 -> 255 (limited), g = 2.55 (-0.9689 X + 1.8756 Y - 0.0417 Z) = 231.9,
    // b = 2.55 (0.0585 X - 0.2286 Y + 1.069 Z) = 252.6.
    EXPECT_EQ(w.r, 255);
    EXPECT_EQ(w.g, 232);
    EXPECT_EQ(w.b, 253);
    // An 18 % grey: Y = 18, L* = 116 * 0.18^(1/3) - 16 = 49.496, neutral.
    const lab_rgb g = compute_lab_rgb(grey_reflector{}, d65, second);
    EXPECT_NEAR(g.y, 18.0, 0.01);
    EXPECT_NEAR(g.l_star, 49.496, 0.02);
    EXPECT_NEAR(g.a_star, 0.0, 0.05);
    EXPECT_NEAR(g.b_star, 0.0, 0.05);
    // r = 2.55 (3.0627 X - 1.3928 Y - 0.4759 Z) with X, Y, Z = 0.18 of the white point.
    EXPECT_NEAR(g.r, 2.55 * 0.18 * (3.0627 * 95.047 - 1.3928 * 100.0 - 0.4759 * 108.883), 1.0);
  }
}
