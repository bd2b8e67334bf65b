#include "integral_quantities/color_conversions.h"

#include <cmath>

namespace {

const char* const coordinate_names[19] = {"L*", "a*", "b*", "X", "Y", "Z", "x", "y", "z", "L",
                                          "a",  "b",  "C*", "h", "u'", "v'", "sR", "sG", "sB"};

// Linear sRGB rows [observer][channel][x, y, z]; observer 0 is IEC 61966-2-1
// (sRGB primaries, D65 white).
const double srgb_matrix[2][3][3] = {
    {{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}},
    {{3.238259, -1.534883, -0.498862}, {-0.968308, 1.873817, 0.041106}, {0.056163, -0.204967, 1.073235}}};

// sRGB channel: c = row . (X, Y, Z) / 100 (Single), transfer
// 12.92 c for c <= 0.0031308, else 1.055 c^(1/2.4) - 0.055 (Single),
// then force_to_0_255(255 v).
int srgb_channel(float X, float Y, float Z, int observer, int channel) {
  if (observer != 0 && observer != 1) return 0;
  const float x = X / 100.0f, y = Y / 100.0f, z = Z / 100.0f;
  const double* row = srgb_matrix[observer][channel];
  const float c = static_cast<float>(row[0] * x + row[1] * y + row[2] * z);
  float v;
  if (c <= 0.0031308)
    v = static_cast<float>(12.92 * c);
  else
    v = static_cast<float>(1.055 * std::exp(std::log(static_cast<double>(c)) * (1.0 / 2.4)) - 0.055);
  return force_to_0_255(255.0f * v);
}

// Rounds half to even and clamps to 0..255.
int round_clamped(double v) {
  if (std::isnan(v) || v < 0.0) return 0;
  if (v > 255.0) return 255;
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

int no_colorcoordinates() { return 12; }

std::string colorcoordinate_string(int i) {
  if (i < 0 || i > 18) return {};
  return coordinate_names[i];
}

int colorcoordinate(const std::string& name) {
  for (int i = 0; i <= 18; ++i)
    if (name == coordinate_names[i]) return i;
  return -1;
}

int observation_angle(const std::string& text) {
  if (text == "2\u00B0") return 0;
  if (text == "10\u00B0") return 1;
  return -1;
}

int force_to_0_255(float v) {
  if (std::isnan(v)) return 0;
  if (v > 255.0f) return 255;
  if (v < 0.0f) return 0;
  return static_cast<int>(std::nearbyint(v));  // default rounding: halves to even
}

int sR_from_XYZ(float X, float Y, float Z, int observer) { return srgb_channel(X, Y, Z, observer, 0); }
int sG_from_XYZ(float X, float Y, float Z, int observer) { return srgb_channel(X, Y, Z, observer, 1); }
int sB_from_XYZ(float X, float Y, float Z, int observer) { return srgb_channel(X, Y, Z, observer, 2); }

// fy = (L* + 16)/116, fx = fy + a*/500, fz = fy - b*/200 (Single);
// X = fx^3 Xn, Y = fy^3 Yn, Z = fz^3 Zn (cube everywhere, Single);
// r, g, b = 2.55 M (X, Y, Z), rounded half to even, clamped to 0..255.
void convert_lstar_astar_bstar_to_rgb(float lstar, float astar, float bstar, int illuminant, int observer, int& r,
                                      int& g, int& b) {
  r = g = b = 0;
  if (!the_color_factors) return;
  const white_point w = white_point_of(*the_color_factors, illuminant, observer);
  if (!w.valid()) return;
  const float fy = (lstar + 16.0f) / 116.0f;
  const float fx = fy + astar / 500.0f;
  const float fz = fy - bstar / 200.0f;
  const float X = fx * fx * fx * w.x;
  const float Y = fy * fy * fy * w.y;
  const float Z = fz * fz * fz * w.z;
  r = round_clamped(2.55 * (3.0627 * X - 1.3928 * Y - 0.4759 * Z));
  g = round_clamped(2.55 * (-0.9689 * X + 1.8756 * Y + 0.0417 * Z));
  b = round_clamped(2.55 * (0.0585 * X - 0.2286 * Y + 1.0690 * Z));
}

color_sums compute_color_sums(const color_factors& cf, int illuminant, int observer, std::span<const float> values) {
  const auto& s = cf.illuminant.at(static_cast<std::size_t>(illuminant));
  const auto& xb = cf.x.at(static_cast<std::size_t>(observer));
  const auto& yb = cf.y[static_cast<std::size_t>(observer)];
  const auto& zb = cf.z[static_cast<std::size_t>(observer)];
  color_sums r;
  for (int i = 0; i < color_factors::colour_points; ++i) {
    const float sr = s[i] * values[static_cast<std::size_t>(i)];
    r.sy += s[i] * yb[i];
    r.x += sr * xb[i];
    r.y += sr * yb[i];
    r.z += sr * zb[i];
  }
  const float k = 100.0f / r.sy;
  r.scaled_x = k * r.x;
  r.scaled_y = k * r.y;
  r.scaled_z = k * r.z;
  return r;
}

white_point white_point_of(const color_factors& cf, int illuminant, int observer) {
  if (illuminant < 0 || illuminant >= cf.number_of_illuminants || observer < 0 || observer > 1) return {};
  const auto i = static_cast<std::size_t>(illuminant);
  return {cf.xn[i][observer], cf.yn[i][observer], cf.zn[i][observer]};
}

// Threshold and slope as the CIE 1976 formulas were long written (0.008856,
// 7.787), not the exact fractions; compared in Single so that a ratio equal
// to 0.008856 takes the cube root.
float lightness_function(float t) {
  if (t >= 0.008856f) return static_cast<float>(std::exp(std::log(static_cast<double>(t)) / 3.0));
  return static_cast<float>(7.787 * t + 16.0 / 116.0);
}

// L* = 116 f(Y'/Yn) - 16, a* = 500 (f(X'/Xn) - f(Y'/Yn)), b* = 200 (f(Y'/Yn) - f(Z'/Zn));
// x, y, z = X, Y, Z / (X + Y + Z) of the unscaled sums;
// Hunter L = 100 sqrt(Y'/Yn), a = 175 sqrt(0.0102 Xn Yn / Y') (X'/Xn - Y'/Yn),
//        b = 70 sqrt(0.00847 Zn Yn / Y') (Y'/Yn - Z'/Zn);
// C* = sqrt(a*^2 + b*^2), h = angle of (a*, b*) in degrees, [0, 360);
// u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3);
// sR, sG, sB of X', Y', Z'. Intermediate results in Single.
std::optional<float> color_coordinate_value(int index, const color_sums& s, const white_point& w, int observer) {
  if (index < 0 || index > 18) return std::nullopt;
  if (!(s.sy != 0.0f) || !std::isfinite(s.sy)) return std::nullopt;
  const bool needs_white = index <= 2 || (index >= 9 && index <= 13);
  if (needs_white && !w.valid()) return std::nullopt;
  const float X = s.scaled_x, Y = s.scaled_y, Z = s.scaled_z;
  const auto lab = [&](int k) -> float {
    const float fy = lightness_function(Y / w.y);
    if (k == 0) return 116.0f * fy - 16.0f;
    if (k == 1) return 500.0f * (lightness_function(X / w.x) - fy);
    return 200.0f * (fy - lightness_function(Z / w.z));
  };
  const float total = s.x + s.y + s.z;
  float v = 0.0f;
  switch (index) {
    case 0:
    case 1:
    case 2:
      v = lab(index);
      break;
    case 3: v = X; break;
    case 4: v = Y; break;
    case 5: v = Z; break;
    case 6: v = s.x / total; break;
    case 7: v = s.y / total; break;
    case 8: v = s.z / total; break;
    case 9: v = static_cast<float>(100.0 * std::sqrt(static_cast<double>(Y / w.y))); break;
    case 10: {
      const float ka = static_cast<float>(175.0 * std::sqrt(0.0102 * w.x * w.y / Y));
      v = ka * (X / w.x - Y / w.y);
      break;
    }
    case 11: {
      const float kb = static_cast<float>(70.0 * std::sqrt(0.00847 * w.z * w.y / Y));
      v = kb * (Y / w.y - Z / w.z);
      break;
    }
    case 12: {
      const float a = lab(1), b = lab(2);
      v = static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
      break;
    }
    case 13: {
      const double a = lab(1), b = lab(2);
      const double pi = 3.14159265358979323846;
      double h;
      if (a > 0)
        h = std::atan(b / a);
      else if (a < 0)
        h = b >= 0 ? std::atan(b / a) + pi : std::atan(b / a) - pi;
      else
        h = b > 0 ? pi / 2 : (b < 0 ? -pi / 2 : 0.0);
      h *= 57.29577951308232;
      if (h < 0) h += 360.0;
      v = static_cast<float>(h);
      if (v >= 360.0f) v = 0.0f;  // a tiny negative angle rounds up to 360 in Single
      break;
    }
    case 14:
    case 15: {
      const float x = s.x / total, y = s.y / total;
      const double d = -2.0 * x + 12.0 * y + 3.0;
      v = static_cast<float>(index == 14 ? 4.0 * x / d : 9.0 * y / d);
      break;
    }
    case 16: v = static_cast<float>(sR_from_XYZ(X, Y, Z, observer)); break;
    case 17: v = static_cast<float>(sG_from_XYZ(X, Y, Z, observer)); break;
    case 18: v = static_cast<float>(sB_from_XYZ(X, Y, Z, observer)); break;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}
