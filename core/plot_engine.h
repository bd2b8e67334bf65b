#pragma once
// The 2-D plot engine: `bare_plot` draws one x-y data set with its frame,
// axes, ticks, labels, captions, title, grids, zero lines and backgrounds on
// the program-wide drawing surface (core/drawing_surface.h), all in page
// millimetres. The view port is the rectangle of the two axes:
// (x offset, y offset) to (x offset + x len, y offset + y len).
//
// bare_plot writes back what it determines and its callers keep it: the
// translated texts, automatic scaling (frame mode 99 becomes 3), equal
// limits of a linear axis made one apart, and the automatic tick distance
// and decimals of linear axes.

#include <cstdint>
#include <span>
#include <string>

class xy_plotparameter_object;

// Draws the data set. Point i (0 .. no_points - 1) takes y from datay[i] and x
// from datax[i], or, for equidistant data, data_xmin + (data_xmax -
// data_xmin) i / (no_points - 1). no_points is limited to the values given.
void bare_plot(std::span<const float> datax, std::span<const float> datay, bool equidistant, float data_xmin,
               float data_xmax, std::int32_t no_points, xy_plotparameter_object& plot_para);

// The data step of bare_plot: the curve clipped at the view port, one symbol
// per point, or an arrow to the last point, by the line mode.
void draw_plot_data(std::span<const float> datax, std::span<const float> datay, bool equidistant, float data_xmin,
                    float data_xmax, std::int32_t no_points, const xy_plotparameter_object& plot_para);

// Automatic tick distance of a linear axis (min below max): a power of ten,
// or half, a fifth, twice or five times it, so that at least five intervals
// result where the labels fit; sets decimals for it.
float find_tick_length(float min, float max, float factor, float offset, float len, float letter_height,
                       bool vertical, std::int16_t& decimals);
float find_first_tick(float min, float max, float tick_length);
// Fewest decimals at which every tick label shows its tick value exactly (at most 15).
int find_decimals(float min, float max, float tick, float factor);
// True when the text holds none of the digits 1 to 9.
bool string_zero(const std::string& text);

// Field statistics over the first n values; 0 when n is 0 or less.
float min_of_field(std::span<const float> f, std::int32_t n);
float max_of_field(std::span<const float> f, std::int32_t n);
float average_of_field(std::span<const float> f, std::int32_t n);
// Sample standard deviation; 0 for a single value.
float stddev_of_field(std::span<const float> f, std::int32_t n);
float range_of_field(std::span<const float> f, std::int32_t n);

// The number text of tick labels: fixed form with `decimals` digits (rounded
// half away from zero after 18 significant digits), exponent form for
// negative decimals, right-aligned with blanks to `width` characters.
std::string plot_number_text(long double value, int width, int decimals);
// Tick label of a linear axis (value / factor, trimmed, no minus on a zero text).
std::string linear_tick_label(long double value, float factor, int decimals);
// Caption of an axis: text, and in brackets the power of ten of the factor
// (linear axes) and the unit.
class axis_object;
std::string axis_caption(const axis_object& a);
