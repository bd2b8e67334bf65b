#pragma once
// Small program-wide services many subsystems share: the list in which
// device drivers collect error messages to show them together, colour
// routines with the verbal impression of a CIE L*a*b* colour, a handful of
// numeric routines and a few naming routines.

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Error-message list (program-wide, unguarded: drivers add to it and show it
// from the interface thread). The four members always describe the same
// entries; change them only through the operations below.

extern std::int32_t error_messages_number_of;
extern std::vector<std::int32_t> error_messages_type;            // first code of each entry
extern std::vector<std::int32_t> error_messages_classification;  // second code of each entry
extern std::vector<std::string> error_messages_text;

void error_messages_add(std::int32_t this_type, std::int32_t this_classification, const std::string& this_text);
void error_messages_clear();
// All texts in order joined by "\n\r"; empty for an empty list.
std::string error_messages_get_all_messages();
// Shows all texts in one message box when the list is not empty; the list
// stays as it is.
void error_messages_show_messages();

// ---------------------------------------------------------------------------
// Colours: Windows colour values 0x00BBGGRR; a high byte 0xFF marks a system
// colour (index in the low byte), which is first resolved to its RGB value
// from the table of default system colours.

std::int32_t color_to_rgb(std::int32_t color);
std::uint8_t r_from_color(std::int32_t color);
std::uint8_t g_from_color(std::int32_t color);
std::uint8_t b_from_color(std::int32_t color);
void rgb_from_color(std::int32_t color, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
// Halfway to white: each channel becomes (value + 255) div 2.
std::int32_t color_light(std::int32_t color);
// Verbal colour impression from a* and b* (L* takes no part): "Neutral",
// "Green", "Green-blue", "Blue-green", "Green-yellow", "Yellow-green", "Red",
// "Orange", "Violet", "Yellow", "Blue".
std::string color_impression(float l_star, float a_star, float b_star);
// The same decision with the German names.
std::string color_impression_german(float l_star, float a_star, float b_star);

// ---------------------------------------------------------------------------
// Numeric routines (Single precision). atan2 and tan live in the namespace
// basics because the standard library owns the global names.

namespace basics {
// Two-argument arc tangent in (-pi, pi]: atan(y/x) for x > 0; for x < 0
// atan(y/x) - pi when y < 0, else + pi; for x = 0: -pi/2, 0 or pi/2 by the
// sign of y.
float atan2(float y, float x);
// Tangent of an angle in degrees: sin/cos.
float tan(float x_deg);
}  // namespace basics

// sin(x)/x; 1 when |x| <= 1e-6.
float si(float x);
// A normally distributed pseudo-random number (process-wide generator,
// seeded from the clock on first use).
float random_gauss(float mean, float sigma);
// Grey-body emission eps * sigma * T^4 in W/m^2 for T in K, sigma the
// Stefan-Boltzmann constant of core/physical_constants.h (5.670373e-8).
float grey_body_emission_t_eps(float temperature, float emissivity);

// Copies the colour and the x and y coordinates of one graphic point to
// another (for the point type of the graphic primitives).
template <class Point>
void copy_point(Point& target, const Point& source) {
  target.color = source.color;
  target.x = source.x;
  target.y = source.y;
}

// ---------------------------------------------------------------------------
// Naming routines

// The folder of the running executable followed by the_name, for a buffer of
// 128 characters: "?" takes the place of the name when the folder plus 13
// characters exceeds 128, or when folder plus name would not fit.
std::string MakeHelpfileName(const std::string& the_name);
// A4 page extents: w = 29232 when aspect_ratio > 1, else 20669;
// h = w / aspect_ratio rounded to the nearest integer (h = w for a ratio that
// is not a positive number).
void set_dina4_pixels(std::int32_t& w, std::int32_t& h, double aspect_ratio);
// True when the text contains exactly three "."; nothing else is tested.
bool string_is_ip_address(const std::string& text);
