#pragma once
// The CIE chromaticity charts: the 1931 x-y chart and the 1976 u'-v' chart
// with the spectral locus (380 to 700 nm), the purple line, axes with
// ticks, optional grid lines, wavelength marks and the area inside the locus
// in colour, and the marks of a colour: a sample point and, for the
// dominant wavelength, the line from the white point to the locus.
//
// u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).

#include <optional>

#include "core/drawing_surface.h"

enum class chromaticity_plane { xy_1931, uv_1976 };

struct chromaticity_point {
  float a = 0;  // x or u'
  float b = 0;  // y or v'
};

struct chromaticity_chart {
  chromaticity_plane plane = chromaticity_plane::xy_1931;
  bool full_chart = false;        // the area inside the locus filled with its colours
  bool grid_lines = false;        // lines at every tick
  bool wavelength_values = true;  // nm at marks along the locus
  std::optional<chromaticity_point> sample;  // in the chart's plane
  // The dominant wavelength construction, in x, y: white point and the locus point.
  std::optional<chromaticity_point> white, locus_point;
};

// The square plot area of a chart drawn into a pixel rectangle, with room
// left and below for the axis texts.
struct chromaticity_frame {
  int left = 0, bottom = 0, side = 0;
  double range = 0.9;  // axis end value (both axes start at 0)
};
chromaticity_frame chromaticity_frame_of(int left, int top, int width, int height, chromaticity_plane plane);
// Pixel of a chromaticity (in the chart's own plane) inside the frame.
pixel_point chromaticity_pixel(const chromaticity_frame& frame, double a, double b);

// u', v' of a CIE 1931 x, y.
chromaticity_point uv_from_xy(double x, double y);

void draw_chromaticity_chart(drawing_surface& canvas, int left, int top, int width, int height,
                             const chromaticity_chart& chart);
