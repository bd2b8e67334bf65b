/*
 * Turns values sampled on the colour grid into CIELAB, X, Y, Z and a display colour, drawing the
 * sums and the white point from the shared colour factors.
 */
#include "integral_quantities/spectrum_color.h"

void rgb_of_xyz(float x, float y, float z, int& r, int& g, int& b) {
  // The factor 2.55 maps percent to 0..255; X = Y = Z = 100 gives 304.5 here, limited to 255.
  r = force_to_0_255(static_cast<float>(2.55 * (3.0627 * x - 1.3928 * y - 0.4759 * z)));
  g = force_to_0_255(static_cast<float>(2.55 * (-0.9689 * x + 1.8756 * y - 0.0417 * z)));
  b = force_to_0_255(static_cast<float>(2.55 * (0.0585 * x - 0.2286 * y + 1.069 * z)));
}

lab_rgb lab_rgb_from_values(std::span<const float> values, int illu, int /*unused_observer*/) {
  constexpr int angle = 0;  // 2 degree observer
  lab_rgb out;
  const color_factors& cf = ensure_color_factors();
  // An illuminant outside the table returns the zero-initialised result, hence black.
  if (illu < 0 || illu >= cf.no_illus()) return out;
  const color_sums s = compute_color_sums(cf, illu, angle, values);
  const white_point w = white_point_of(cf, illu, angle);
  out.l_star = color_coordinate_value(0, s, w, angle).value_or(0.0f);
  out.a_star = color_coordinate_value(1, s, w, angle).value_or(0.0f);
  out.b_star = color_coordinate_value(2, s, w, angle).value_or(0.0f);
  out.x = s.scaled_x;
  out.y = s.scaled_y;
  out.z = s.scaled_z;
  rgb_of_xyz(out.x, out.y, out.z, out.r, out.g, out.b);
  return out;
}
