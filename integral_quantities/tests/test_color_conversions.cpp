// Colour coordinate names, display conversions and the coordinate formulas,
// checked against values worked out by hand from the CIE, Hunter and sRGB
// definitions.

#include <gtest/gtest.h>

#include <cmath>

#include "integral_quantities/color.h"
#include "integral_quantities/color_conversions.h"

namespace {

// Names and indices are checked both ways. The reported count is 12, yet the names run on to index
// 18, so a loop over the names cannot take its bound from no_colorcoordinates().
TEST(ColorNames, CoordinatesAndObservers) {
  EXPECT_EQ(no_colorcoordinates(), 12);
  for (int i = 0; i <= 18; ++i) EXPECT_EQ(colorcoordinate(colorcoordinate_string(i)), i) << i;
  // Matching is exact in case and spacing and has to stay so: "x" (6) and "X" (3) are different
  // coordinates, and a lookup that ignored case would break the round trip above.
  EXPECT_EQ(colorcoordinate("x"), 6);
  EXPECT_EQ(colorcoordinate("X"), 3);
  EXPECT_EQ(colorcoordinate("u'"), 14);
  EXPECT_EQ(colorcoordinate("l*"), -1);
  EXPECT_EQ(colorcoordinate(" L*"), -1);
  EXPECT_EQ(colorcoordinate(""), -1);
  EXPECT_EQ(colorcoordinate_string(-1), "");
  EXPECT_EQ(colorcoordinate_string(19), "");
  EXPECT_EQ(colorcoordinate_string(12), "C*");

  // The result is the observer index used as a row number elsewhere, 0 for 2 degrees and 1 for 10.
  // Only the degree sign written as U+00B0 right after the number matches; the single byte 0xBA
  // does not.
  EXPECT_EQ(observation_angle("2\u00B0"), 0);
  EXPECT_EQ(observation_angle("10\u00B0"), 1);
  EXPECT_EQ(observation_angle("10"), -1);
  EXPECT_EQ(observation_angle("10 \u00B0"), -1);
  EXPECT_EQ(observation_angle("10\xBA"), -1);
}

TEST(ColorDisplay, ForceTo0To255) {
  // Ties round to the even neighbour: 253.5 and 254.5 both give 254, 0.5 gives 0 and 1.5 gives 2.
  // Huge values and NaN have to be dealt with before the conversion to int, which is undefined for
  // them.
  const std::pair<float, int> cases[] = {{254.5f, 254}, {255.5f, 255}, {-0.4f, 0}, {300.0f, 255}, {253.5f, 254},
                                         {0.5f, 0},     {1.5f, 2},     {-1e30f, 0}, {NAN, 0},       {127.49f, 127}};
  for (auto [v, want] : cases) EXPECT_EQ(force_to_0_255(v), want) << v;
}

// sRGB by IEC 61966-2-1: linear = M (X, Y, Z)/100, then 12.92 c or
// 1.055 c^(1/2.4) - 0.055, times 255, rounded.
int srgb_by_hand(double c) {
  // A negative c takes the linear branch, so pow never sees a negative base; the clamp then turns
  // the result into 0.
  const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<int>(std::nearbyint(std::clamp(255.0 * v, 0.0, 255.0)));
}

TEST(ColorDisplay, SrgbChannels) {
  // The D65 white gives linear values just above 1, for example R = 3.0802 - 1.5372 - 0.5430 =
  // 1.0000, so the three channels reach 255 only with clamping and rounding in place.
  EXPECT_EQ(sR_from_XYZ(95.05f, 100, 108.90f, 0), 255);
  EXPECT_EQ(sG_from_XYZ(95.05f, 100, 108.90f, 0), 255);
  EXPECT_EQ(sB_from_XYZ(95.05f, 100, 108.90f, 0), 255);
  for (int o : {0, 1}) {
    EXPECT_EQ(sR_from_XYZ(0, 0, 0, o), 0);
    EXPECT_EQ(sG_from_XYZ(0, 0, 0, o), 0);
    EXPECT_EQ(sB_from_XYZ(0, 0, 0, o), 0);
  }
  // A mid grey and a dark colour on the linear segment, 2 deg rows.
  const float X = 19.01f, Y = 20.0f, Z = 21.78f;
  EXPECT_EQ(sR_from_XYZ(X, Y, Z, 0), srgb_by_hand((3.2406 * X - 1.5372 * Y - 0.4986 * Z) / 100));
  EXPECT_EQ(sG_from_XYZ(X, Y, Z, 0), srgb_by_hand((-0.9689 * X + 1.8758 * Y + 0.0415 * Z) / 100));
  EXPECT_EQ(sB_from_XYZ(X, Y, Z, 0), srgb_by_hand((0.0557 * X - 0.2040 * Y + 1.0570 * Z) / 100));
  // A fixed number guards against an error shared with the helper: the linear value is 0.2000, the
  // curve gives 0.4845, and 255 times that is 123.55, hence 124.
  EXPECT_EQ(sR_from_XYZ(X, Y, Z, 0), 124);
  // Here the linear value is 0.28242 / 100 = 0.0028, below 0.0031308, so the straight segment
  // applies and the channel is 9.
  EXPECT_EQ(sG_from_XYZ(0.1f, 0.2f, 0.1f, 0), srgb_by_hand((-0.9689 * 0.1 + 1.8758 * 0.2 + 0.0415 * 0.1) / 100));
  // 10 deg rows.
  EXPECT_EQ(sB_from_XYZ(X, Y, Z, 1), srgb_by_hand((0.056163 * X - 0.204967 * Y + 1.073235 * Z) / 100));
  // Out of gamut: a negative linear value gives 0, one above 1 gives 255.
  EXPECT_EQ(sR_from_XYZ(10, 60, 10, 0), 0);
  // G is (-9.689 + 112.548 + 0.415) / 100 = 1.033, and R on the same colour is about -0.65.
  EXPECT_EQ(sG_from_XYZ(10, 60, 10, 0), 255);
  EXPECT_EQ(sR_from_XYZ(10, 60, 10, 7), 0);
}

TEST(ColorDisplay, LabToRgb) {
  // The conversion takes no table argument, so the global tables have to exist before the first
  // call. They are released at the end so that no later test depends on them.
  the_color_factors = std::make_unique<color_factors>();
  int r = -1, g = -1, b = -1;
  convert_lstar_astar_bstar_to_rgb(100, 0, 0, 1, 0, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  // This conversion is linear, without the sRGB curve. For white the blue row sums to 5.56 - 22.86
  // + 116.41 = 99.11, and 2.55 times that is 252.7, so blue stays at 253.
  EXPECT_EQ(b, 253);
  // L* = 50 grey: fy = 66/116, X = fy^3 95.05, Y = fy^3 100, Z = fy^3 108.9.
  const double c = std::pow(66.0 / 116.0, 3);
  const double X = c * 95.05, Y = c * 100, Z = c * 108.9;
  convert_lstar_astar_bstar_to_rgb(50, 0, 0, 1, 0, r, g, b);
  EXPECT_EQ(r, std::lround(2.55 * (3.0627 * X - 1.3928 * Y - 0.4759 * Z)));
  EXPECT_EQ(g, std::lround(2.55 * (-0.9689 * X + 1.8756 * Y + 0.0417 * Z)));
  EXPECT_EQ(b, std::lround(2.55 * (0.0585 * X - 0.2286 * Y + 1.0690 * Z)));
  // Linear scaling gives 2.55 * 18.42 = 47; the sRGB curve would lift the same grey to about 119.
  EXPECT_EQ(r, 47);
  // A saturated red clamps.
  convert_lstar_astar_bstar_to_rgb(50, 120, 80, 1, 0, r, g, b);
  // Red works out near 327 before clamping, while green and blue come out negative.
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // No such illuminant: black.
  convert_lstar_astar_bstar_to_rgb(100, 0, 0, 99, 0, r, g, b);
  // The outputs still hold 255, 0, 0 from the call before, so a sum of 0 shows that they are
  // overwritten for an unknown illuminant too.
  EXPECT_EQ(r + g + b, 0);
  the_color_factors.reset();
}

// Sums with given tristimulus values (scaled = raw, Sy = 100).
color_sums sums_of(float X, float Y, float Z) {
  color_sums s;
  // The sum sy must not be 0, or the coordinates have no value. Raw and scaled sums are equal
  // here, so a formula may read either.
  s.sy = 100;
  s.x = s.scaled_x = X;
  s.y = s.scaled_y = Y;
  s.z = s.scaled_z = Z;
  return s;
}

TEST(ColorCoordinates, FormulasAgainstHandValues) {
  const white_point w{95.05f, 100.0f, 108.9f};
  const float X = 30.0f, Y = 25.0f, Z = 12.0f;
  const color_sums s = sums_of(X, Y, Z);
  // Dereferencing an empty optional is undefined, so this shortcut is only for indices that have a
  // value; -1 and 19 are tested on the optional itself.
  const auto at = [&](int i) { return *color_coordinate_value(i, s, w, 0); };
  // The plain cube root is enough because the smallest ratio, 12 / 108.9 = 0.11, lies well above
  // the 0.008856 limit.
  const double fx = std::cbrt(X / 95.05), fy = std::cbrt(Y / 100.0), fz = std::cbrt(Z / 108.9);
  const double L = 116 * fy - 16, a = 500 * (fx - fy), b = 200 * (fy - fz);
  EXPECT_NEAR(at(0), L, 1e-3);
  EXPECT_NEAR(at(1), a, 1e-3);
  EXPECT_NEAR(at(2), b, 1e-3);
  EXPECT_NEAR(at(0), 57.0754, 1e-3);  // Y/Yn = 1/4: 116 * 0.629961 - 16
  EXPECT_EQ(at(3), X);
  EXPECT_EQ(at(4), Y);
  EXPECT_EQ(at(5), Z);
  EXPECT_NEAR(at(6), 30.0 / 67, 1e-6);
  EXPECT_NEAR(at(7), 25.0 / 67, 1e-6);
  EXPECT_NEAR(at(8), 12.0 / 67, 1e-6);
  // Hunter: L = 100 sqrt(Y/Yn) = 50.
  EXPECT_NEAR(at(9), 50.0, 1e-4);
  // The factor 100 / Y is Yn / Y under the root, and the coefficients scale with the white point.
  // The values are about 22.6 for a and 18.8 for b.
  EXPECT_NEAR(at(10), 175 * std::sqrt(0.0102 * 95.05 * 100 / Y) * (X / 95.05 - Y / 100.0), 1e-3);
  EXPECT_NEAR(at(11), 70 * std::sqrt(0.00847 * 108.9 * 100 / Y) * (Y / 100.0 - Z / 108.9), 1e-3);
  EXPECT_NEAR(at(12), std::hypot(a, b), 1e-3);
  EXPECT_NEAR(at(13), std::atan2(b, a) * 180 / M_PI + (b < 0 ? 360 : 0), 1e-3);
  const double x = 30.0 / 67, y = 25.0 / 67;
  // This is 4X / (X + 15Y + 3Z) divided through by X + Y + Z: 120 / 441 = 0.2721 for u' and 225 /
  // 441 = 0.5102 for v'.
  EXPECT_NEAR(at(14), 4 * x / (-2 * x + 12 * y + 3), 1e-6);
  EXPECT_NEAR(at(15), 9 * y / (-2 * x + 12 * y + 3), 1e-6);
  EXPECT_EQ(at(16), static_cast<float>(sR_from_XYZ(X, Y, Z, 0)));
  EXPECT_EQ(at(18), static_cast<float>(sB_from_XYZ(X, Y, Z, 0)));
  for (int i = 16; i <= 18; ++i) EXPECT_EQ(at(i), std::round(at(i)));
  EXPECT_FALSE(color_coordinate_value(-1, s, w, 0));
  EXPECT_FALSE(color_coordinate_value(19, s, w, 0));
}

TEST(ColorCoordinates, HueQuadrantsAndLightnessBranch) {
  // With an equal white point, X = Y = Z is neutral, so changing only X moves a* alone and
  // changing only Z moves b* alone.
  const white_point w{100, 100, 100};
  struct hue_case {
    float X, Y, Z, h;
  };
  const hue_case cases[] = {{50, 50, 50, 0},   // a* = b* = 0
                            {50, 50, 20, 90},  // a* = 0, b* > 0
                            {20, 50, 50, 180}, // a* < 0, b* = 0
                            {50, 50, 80, 270}, // a* = 0, b* < 0
                            {80, 50, 50, 0}};  // a* > 0, b* = 0
  // A hue just under 360 would fail the rows expecting 0, so the equal ratios have to cancel
  // exactly.
  for (const auto& c : cases) EXPECT_NEAR(*color_coordinate_value(13, sums_of(c.X, c.Y, c.Z), w, 0), c.h, 1e-4);
  const float h3 = *color_coordinate_value(13, sums_of(20, 50, 80), w, 0);  // a* < 0, b* < 0
  EXPECT_GT(h3, 180);
  EXPECT_LT(h3, 270);

  // 0.008856 itself takes the cube root; below, the straight line.
  EXPECT_NEAR(lightness_function(0.008856f), std::cbrt(0.008856), 1e-7);
  // At 0.008 the line gives 0.200227 and the cube root 0.2, so the tolerance tells the branches
  // apart. At the limit itself they differ by only about 3e-7.
  EXPECT_NEAR(lightness_function(0.008f), 7.787 * 0.008 + 16.0 / 116, 1e-7);
  EXPECT_NEAR(lightness_function(0.0f), 16.0 / 116, 1e-7);
  EXPECT_FLOAT_EQ(lightness_function(1.0f), 1.0f);
}

TEST(ColorCoordinates, VanishingSumsAndMissingWhitePoint) {
  const white_point w{95.05f, 100, 108.9f};
  const color_sums black = sums_of(0, 0, 0);
  EXPECT_NEAR(*color_coordinate_value(0, black, w, 0), 0.0, 1e-4);  // L* of black
  // These divide by X + Y + Z, by a sum like it, or by the root of Y, so black has no value for
  // them. L* and the sRGB channels do have one.
  for (int i : {6, 7, 8, 10, 11, 14, 15}) EXPECT_FALSE(color_coordinate_value(i, black, w, 0)) << i;
  EXPECT_EQ(*color_coordinate_value(16, black, w, 0), 0.0f);
  color_sums no_light = sums_of(1, 1, 1);
  // Without light the normaliser is 0, and even Y is empty although scaled_y holds 1.
  no_light.sy = 0;
  EXPECT_FALSE(color_coordinate_value(4, no_light, w, 0));
  const white_point none{};
  EXPECT_FALSE(color_coordinate_value(0, sums_of(30, 25, 12), none, 0));
  // Y does not use the white point, so it survives a missing one; L* needs Yn.
  EXPECT_TRUE(color_coordinate_value(4, sums_of(30, 25, 12), none, 0));
}

// A perfect reflector gives Y = 100 and L* = 100 (a*, b* = 0 against the
// computed white point) under every illuminant and observer.
TEST(ColorCoordinates, PerfectReflectorUnderEveryIlluminant) {
  color_factors cf;
  const std::vector<float> ones(81, 1.0f);
  for (bool computed : {false, true}) {
    // The first pass uses the white points set at construction. The call replaces them, so the
    // passes cannot be swapped.
    if (computed) cf.process_additional_illuminants();
    for (int i = 0; i < cf.no_illus(); ++i)
      for (int o = 0; o < 2; ++o) {
        SCOPED_TRACE(cf.illu_string(i) + (o ? " 10" : " 2"));
        const color_sums s = compute_color_sums(cf, i, o, ones);
        const white_point w = white_point_of(cf, i, o);
        EXPECT_NEAR(*color_coordinate_value(4, s, w, o), 100.0, 1e-3);
        EXPECT_NEAR(*color_coordinate_value(0, s, w, o), 100.0, 1e-3);
        EXPECT_NEAR(*color_coordinate_value(9, s, w, o), 100.0, 1e-3);
        // An error of 0.03 in Xn = 95 shifts a* by about 500 / 3 * 0.03 / 95 = 0.05, which fits
        // 0.1.
        const double tol = computed ? 1e-3 : 0.1;  // typed-in white points of A, D65, C are rounded
        EXPECT_NEAR(*color_coordinate_value(1, s, w, o), 0.0, tol);
        EXPECT_NEAR(*color_coordinate_value(2, s, w, o), 0.0, tol);
        EXPECT_NEAR(*color_coordinate_value(3, s, w, o), w.x, computed ? 1e-3 : 0.03);
      }
  }
  // Half the light: Y = 50 and L* = 116 * 0.5^(1/3) - 16.
  const std::vector<float> halves(81, 0.5f);
  const color_sums s = compute_color_sums(cf, 1, 0, halves);
  EXPECT_NEAR(*color_coordinate_value(4, s, white_point_of(cf, 1, 0), 0), 50.0, 1e-3);
  EXPECT_NEAR(*color_coordinate_value(0, s, white_point_of(cf, 1, 0), 0), 116 * std::cbrt(0.5) - 16, 1e-3);
}

}  // namespace
