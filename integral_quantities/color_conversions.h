#pragma once
// Colour coordinates shared by every colour feature: their numbering and
// names, the observer names, the conversions to 8-bit RGB for display, and
// the colour sums and coordinate formulas that turn a spectrum into any of
// the 19 coordinates.
//
// Coordinates 0..18: "L*" "a*" "b*" (CIE 1976), "X" "Y" "Z" (tristimulus,
// white Y = 100), "x" "y" "z" (chromaticity), "L" "a" "b" (Hunter), "C*"
// (chroma), "h" (hue angle, degrees), "u'" "v'" (CIE 1976 UCS), "sR" "sG"
// "sB" (8-bit sRGB). Observers: 0 = "2°" (CIE 1931), 1 = "10°" (CIE 1964).

#include <optional>
#include <span>
#include <string>

#include "integral_quantities/color.h"

// Number of coordinates (indexes 0..11) a spectrum computes by itself.
int no_colorcoordinates();
// Name of coordinate i; empty outside 0..18.
std::string colorcoordinate_string(int i);
// Index whose name equals the text exactly (case matters); -1 otherwise.
int colorcoordinate(const std::string& name);
// 0 for "2°", 1 for "10°", -1 for any other text.
int observation_angle(const std::string& text);

// v rounded to the nearest integer (halves to even), 255 when v > 255,
// 0 when v < 0 (or not a number).
int force_to_0_255(float v);
// One 8-bit sRGB channel of X, Y, Z (white Y = 100) for observer 0 or 1;
// 0 for any other observer.
int sR_from_XYZ(float X, float Y, float Z, int observer);
int sG_from_XYZ(float X, float Y, float Z, int observer);
int sB_from_XYZ(float X, float Y, float Z, int observer);
// Display colour of L*, a*, b* under an illuminant and observer of
// the_color_factors (linear matrix, no transfer curve); 0, 0, 0 when the
// tables or that white point are not there.
void convert_lstar_astar_bstar_to_rgb(float lstar, float astar, float bstar, int illuminant, int observer, int& r,
                                      int& g, int& b);

// ---------------------------------------------------------------------------
// Colour sums and coordinates
// ---------------------------------------------------------------------------

// Sums over the 81 points of the colour grid, in index order, in Single:
//   Sy = sum S ybar,  X = sum S R xbar,  Y = sum S R ybar,  Z = sum S R zbar
// and the tristimulus values X' = 100 X / Sy (likewise Y', Z'): a spectrum of
// fractions of 1 gives percent, a perfect reflector Y' = 100.
struct color_sums {
  float sy = 0, x = 0, y = 0, z = 0;
  float scaled_x = 0, scaled_y = 0, scaled_z = 0;
};

struct white_point {
  float x = 0, y = 0, z = 0;
  bool valid() const { return x > 0 && y > 0 && z > 0; }
};

// The sums with the spectrum R given as its values at the 81 colour-grid
// points (380, 385, ..., 780 nm). Illuminant and observer must be valid.
color_sums compute_color_sums(const color_factors& cf, int illuminant, int observer, std::span<const float> values);
// The same with the spectrum given as a callable of the wavenumber (1/cm),
// read at c_wavenumber.
template <class Spectrum>
color_sums compute_color_sums_at_wavenumbers(const color_factors& cf, int illuminant, int observer,
                                             Spectrum&& spectrum) {
  float values[color_factors::colour_points];
  for (int i = 0; i < color_factors::colour_points; ++i)
    values[i] = static_cast<float>(spectrum(static_cast<double>(cf.c_wavenumber[i])));
  return compute_color_sums(cf, illuminant, observer, std::span<const float>(values));
}

// White point of the illuminant and observer from the tables (invalid when
// the index is out of range or the illuminant has none).
white_point white_point_of(const color_factors& cf, int illuminant, int observer);

// CIE lightness function: t^(1/3) for t >= 0.008856, else 7.787 t + 16/116.
float lightness_function(float t);

// Coordinate `index` (0..18) of the sums against the white point; nothing for
// an index outside 0..18, an invalid white point, vanishing sums or any other
// result that is not a finite number.
std::optional<float> color_coordinate_value(int index, const color_sums& sums, const white_point& white,
                                            int observer);
