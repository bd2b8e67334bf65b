#pragma once
// Colour of a spectrum field: one of the coordinates 0..11 (L*, a*, b*, X, Y,
// Z, x, y, z, Hunter L, a, b) under an illuminant and observer of
// the_color_factors, and the CIELAB values with a display RGB triple.
// The values are taken as they are (fractions of 1 give X, Y, Z in percent).
// Coordinates that do not exist for the spectrum (an index outside 0..11, a
// black spectrum's chromaticity, an illuminant without white point) give 0.

#include <concepts>

#include "integral_quantities/color_conversions.h"

// `spectrum` is called with a wavenumber in 1/cm.
template <class Spectrum>
  requires std::invocable<const Spectrum&, float>
float compute_color(const Spectrum& spectrum, int coordinate, int illu, int angle) {
  const color_factors& cf = ensure_color_factors();
  if (coordinate < 0 || coordinate > 11 || illu < 0 || illu >= cf.no_illus() || angle < 0 || angle > 1) return 0.0f;
  const color_sums s = compute_color_sums_at_wavenumbers(
      cf, illu, angle, [&](double wn) { return static_cast<float>(spectrum(static_cast<float>(wn))); });
  return color_coordinate_value(coordinate, s, white_point_of(cf, illu, angle), angle).value_or(0.0f);
}
// The same for a field with interpol(wavenumber).
template <class Field>
  requires requires(const Field& f) { f.interpol(1.0f); }
float compute_color(const Field& field, int coordinate, int illu, int angle) {
  return compute_color([&field](float wn) { return field.interpol(wn); }, coordinate, illu, angle);
}

struct lab_rgb {
  float l_star = 0, a_star = 0, b_star = 0, x = 0, y = 0, z = 0;
  int r = 0, g = 0, b = 0;
};
// L*, a*, b*, X, Y, Z and the display colour, always for the 2 degree
// observer (the second argument is not used; callers pass what they have):
// r = 2.55 (3.0627 X - 1.3928 Y - 0.4759 Z), g = 2.55 (-0.9689 X + 1.8756 Y - 0.0417 Z),
// b = 2.55 (0.0585 X - 0.2286 Y + 1.069 Z), each to the nearest integer
// (halves to even) and limited to 0..255.
lab_rgb lab_rgb_from_values(std::span<const float> values_at_colour_grid, int illu, int unused_observer = 0);
template <class Field>
lab_rgb compute_lab_rgb(const Field& field, int illu, int unused_observer = 0) {
  const color_factors& cf = ensure_color_factors();
  float values[color_factors::colour_points];
  for (int i = 0; i < color_factors::colour_points; ++i) values[i] = field.interpol(cf.c_wavenumber[static_cast<std::size_t>(i)]);
  return lab_rgb_from_values(std::span<const float>(values), illu, unused_observer);
}
// The display colour of X, Y, Z alone.
void rgb_of_xyz(float x, float y, float z, int& r, int& g, int& b);
