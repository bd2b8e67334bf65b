#pragma once
// Colour quantities of one spectrum: the colour coordinate under a chosen
// illuminant and observer, its simulation-minus-measurement difference, the
// CIE 1976 colour distance Delta E, nine fixed D65 coordinates, the colour
// view, and the dominant wavelength and purity.
//
// Colour sums over the 81 points of the colour grid (Single):
//   Sy = sum S ybar, X = sum S R xbar, Y = sum S R ybar, Z = sum S R zbar,
//   X' = 100 X / Sy (Y', Z' likewise), coordinates from color_coordinate_value.
// Stored after the common record: color_coordinate (and its two difference
// classes) adds colcord, illu, angle as int32; the colour view from 3.47 on
// illu, angle and the lightness position as int32.

#include <array>

#include "integral_quantities/color_conversions.h"
#include "integral_quantities/integral_quantities.h"

inline constexpr long double gate_color_view_settings = 3.47L;

// Colour sums of the data a quantity reads; nothing for an illuminant or
// observer outside the tables.
std::optional<color_sums> quantity_color_sums(const integral_quantity& q, int illuminant, int observer);

class color_coordinate : public integral_quantity {
 public:
  color_coordinate();
  int colcord = 0;  // 0..18
  int illu = 1;
  int angle = 0;  // 0 = 2 deg, 1 = 10 deg

  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  std::string quantity() const override;
  // Base dialog, then the colour coordinate window (type, illuminant, observer).
  void edit() override;

 protected:
  // The coordinate of index colcord with the current spectrum_internal.
  void compute_coordinate();
};

class delta_color_coordinate : public color_coordinate {
 public:
  delta_color_coordinate();
  void compute() override;
  std::string quantity() const override;
};

class delta_e : public color_coordinate {
 public:
  delta_e();
  void compute() override;
  std::string quantity() const override { return "Delta E"; }
};

// One coordinate under D65 with a typed-in white point (95.05, 100, 108.9)
// for L*, a*, b*.
class fixed_color_coordinate : public integral_quantity {
 public:
  enum class kind { L, a, b, X, Y, Z };
  fixed_color_coordinate(const char* type_name, kind k, int observer);
  void compute() override;

 private:
  kind kind_;
  int observer_;
};

#define IQ_FIXED_COLOR(cls, name, k, obs)                                    \
  class cls : public fixed_color_coordinate {                                \
   public:                                                                   \
    cls() : fixed_color_coordinate(name, kind::k, obs) {}                   \
  };
IQ_FIXED_COLOR(color_L, "Color coordinate L*", L, 0)
IQ_FIXED_COLOR(color_a, "Color coordinate a*", a, 0)
IQ_FIXED_COLOR(color_b, "Color coordinate b*", b, 0)
IQ_FIXED_COLOR(color_x, "Color coordinate X", X, 0)
IQ_FIXED_COLOR(color_y, "Color coordinate Y", Y, 0)
IQ_FIXED_COLOR(color_z, "Color coordinate Z", Z, 0)
IQ_FIXED_COLOR(color_x10, "Color coordinate X10", X, 1)
IQ_FIXED_COLOR(color_y10, "Color coordinate Y10", Y, 1)
IQ_FIXED_COLOR(color_z10, "Color coordinate Z10", Z, 1)
#undef IQ_FIXED_COLOR

// The colour view: no number, the colour of the spectrum and the same hue at
// a chosen lightness, in 8-bit sRGB.
class color_view : public integral_quantity {
 public:
  color_view();
  // Window settings (stored).
  int illu = 1, angle = 0;
  int lightness_position = 70;  // the scroll bar, 0..100
  // Results of the last computation.
  float l_star = 0, a_star = 0, b_star = 0, l2_star = 0;
  float X = 0, Y = 0, Z = 0, small_x = 0, small_y = 0, u = 0, v = 0;
  int r_normal = 0, g_normal = 0, b_normal = 0, r_bright = 0, g_bright = 0, b_bright = 0;
  std::string spec;  // window caption

  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  std::string full_name() const override;
  void edit() override;
  bool gives_numerical_value() const override { return false; }
};

// The dominant wavelength (nm; the complementary wavelength with a negative
// sign for purples) in the CIE 1931 chromaticity diagram, from the direction
// of the sample seen from the white point of illuminant A, D65 or C.
class dominant_wavelength : public integral_quantity {
 public:
  dominant_wavelength();
  // Spectral locus 380..700 nm every 5 nm (x, y to four decimals).
  static const std::array<float, 65>& locus_x();
  static const std::array<float, 65>& locus_y();
  // Direction angle (degrees, [0, 360)) of (x, y) seen from (x_w, y_w),
  // growing clockwise from the downward direction.
  virtual float get_angle(float x, float y, float x_w, float y_w) const;

  int illu_choice = 1;                              // 0 A, 1 D65, 2 C
  std::array<std::array<float, 71>, 3> dw_angles{};  // [illuminant][locus point]
  // Page positions (mm) of the sample and white point markers.
  float film_marker_x = 100, film_marker_y = 100, white_marker_x = 150, white_marker_y = 150;
  // Chromaticities of the last located sample: the sample, the white point
  // and the point of the spectral locus on the line through them (the
  // complementary one for purples); `located` false until one was found.
  float sample_x = 0, sample_y = 0, white_x = 0, white_y = 0, locus_point_x = 0, locus_point_y = 0;
  bool located = false;

  void compute() override;
  void edit() override;

 protected:
  struct locus_hit {
    float x = 0, y = 0, x_w = 0, y_w = 0;
    int i = 1;
    float f = 0;
    bool purple = false;
  };
  // The sample's chromaticity, the white point and its place on the locus;
  // nothing without a spectrum or for a sample without a direction.
  std::optional<locus_hit> locate();
};

class purity : public dominant_wavelength {
 public:
  purity();
  void compute() override;
};
