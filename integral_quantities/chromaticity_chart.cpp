/*
 * Draws a chromaticity chart back to front: colour fill, grid, axes and labels, locus, then the
 * marks of a colour. Positions pass through two steps: in_plane turns x, y into the chart's plane,
 * and chromaticity_pixel turns that plane into pixels using the frame computed from the target
 * rectangle. Colours of the fill are computed from x, y in either plane, so both charts show the
 * same colour for the same chromaticity.
 */
#include "integral_quantities/chromaticity_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/text_routines.h"
#include "integral_quantities/int_quant_color.h"

chromaticity_point uv_from_xy(double x, double y) {
  const double d = -2.0 * x + 12.0 * y + 3.0;
  // A zero denominator gives the point 0, 0 instead of a division by zero. For the white x = y =
  // 1/3, d is 6.333, so u' = 0.2105 and v' = 0.4737.
  if (d == 0.0) return {};
  return {static_cast<float>(4.0 * x / d), static_cast<float>(9.0 * y / d)};
}

chromaticity_frame chromaticity_frame_of(int left, int top, int width, int height, chromaticity_plane plane) {
  // Margins in proportion to a 520-pixel chart: 60 left, 50 below, 30 above and right.
  const double k = std::clamp(std::min(width, height) / 520.0, 0.35, 2.0);
  chromaticity_frame f;
  f.left = left + static_cast<int>(std::lround(60 * k));
  f.bottom = top + height - static_cast<int>(std::lround(50 * k));
  // The plot stays square, so the tighter direction decides: a 520 by 520 chart has k = 1 and
  // min(430, 440) = 430 pixels. The lower bound of 1 covers rectangles smaller than their margins.
  f.side = std::max(1, static_cast<int>(std::lround(std::min(width - 90 * k, height - 80 * k))));
  f.range = plane == chromaticity_plane::xy_1931 ? 0.9 : 0.7;
  return f;
}

pixel_point chromaticity_pixel(const chromaticity_frame& f, double a, double b) {
  // Pixel rows grow downwards, so b is subtracted from the bottom edge. With range 0.9 and side
  // 430, a = 0.45 lies 215 pixels right of the left edge.
  return {static_cast<int>(std::lround(f.left + a / f.range * f.side)),
          static_cast<int>(std::lround(f.bottom - b / f.range * f.side))};
}

namespace {

// A display colour of a chromaticity at full brightness: linear sRGB of
// x, y at Y = 1 scaled so that its largest channel is 1, then the sRGB curve.
colorref display_colour(double x, double y) {
  // X and Z below divide by y, so a point on or under the x axis is given black.
  if (y <= 1e-6) return make_rgb(0, 0, 0);
  const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
  double r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
  double g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
  double b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
  // Out-of-gamut colours: desaturate towards grey until no channel is negative.
  const double lowest = std::min({r, g, b, 0.0});
  // The lowest value is at most 0, so a colour without negative channels passes unchanged.
  r -= lowest;
  g -= lowest;
  b -= lowest;
  // The tiny floor keeps the division in curve defined when all three channels are 0.
  const double top = std::max({r, g, b, 1e-12});
  const auto curve = [top](double c) {
    c /= top;
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
  };
  return make_rgb(curve(r), curve(g), curve(b));
}

}  // namespace

void draw_chromaticity_chart(drawing_surface& s, int left, int top, int width, int height,
                             const chromaticity_chart& chart) {
  const bool uv = chart.plane == chromaticity_plane::uv_1976;
  const chromaticity_frame f = chromaticity_frame_of(left, top, width, height, chart.plane);
  // Same scale as in chromaticity_frame_of. The two must change together, or fonts and label
  // offsets no longer fit the margins.
  const double k = std::clamp(std::min(width, height) / 520.0, 0.35, 2.0);
  const auto in_plane = [uv](double x, double y) {
    return uv ? uv_from_xy(x, y) : chromaticity_point{static_cast<float>(x), static_cast<float>(y)};
  };
  const auto pt = [&](chromaticity_point p) { return chromaticity_pixel(f, p.a, p.b); };
  const auto& lx = dominant_wavelength::locus_x();
  const auto& ly = dominant_wavelength::locus_y();
  std::vector<pixel_point> locus;
  // One pixel per table entry in the same order, so an index into lx and ly also finds its pixel
  // in locus.
  for (std::size_t i = 0; i < lx.size(); ++i) locus.push_back(pt(in_plane(lx[i], ly[i])));

  // The area inside the locus: fans from the equal-energy white to each
  // locus segment (and the purple line), in bands that blend towards white.
  if (chart.full_chart) {
    const double wx = 1.0 / 3.0, wy = 1.0 / 3.0;
    constexpr int bands = 8;
    const std::size_t n = lx.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;  // the last segment is the purple line
      for (int band = 0; band < bands; ++band) {
        // t runs from 0 at the white to 1 on the locus. In band 0 both inner corners fall on the
        // white, so that quad is a triangle.
        const double t0 = static_cast<double>(band) / bands, t1 = static_cast<double>(band + 1) / bands;
        const auto at = [&](std::size_t e, double t) {
          return std::array<double, 2>{wx + t * (lx[e] - wx), wy + t * (ly[e] - wy)};
        };
        const auto a0 = at(i, t0), a1 = at(i, t1), b1 = at(j, t1), b0 = at(j, t0);
        const double tm = 0.5 * (t0 + t1);
        // One flat colour per quad, taken at the middle of the segment and of the band: t = 0.0625
        // in the innermost band, 0.9375 in the outermost.
        const colorref c = display_colour(wx + tm * (0.5 * (lx[i] + lx[j]) - wx), wy + tm * (0.5 * (ly[i] + ly[j]) - wy));
        s.set_brush({true, c});
        s.set_pen({pen_style::solid, 1, c});
        std::vector<pixel_point> quad{pt(in_plane(a0[0], a0[1])), pt(in_plane(a1[0], a1[1])),
                                      pt(in_plane(b1[0], b1[1])), pt(in_plane(b0[0], b0[1]))};
        s.polygon(quad);
      }
    }
  }

  // Frame, ticks every 0.1, labels every 0.2, grid lines at every tick.
  const int ticks = static_cast<int>(std::lround(f.range * 10));
  s.set_brush({});
  s.set_font({"Sans Serif", std::max(8, static_cast<int>(std::lround(14 * k))), 0});
  s.set_text_color(make_rgb(0, 0, 0));
  const pixel_point o = chromaticity_pixel(f, 0, 0), e = chromaticity_pixel(f, f.range, f.range);
  for (int i = 0; i <= ticks; ++i) {
    const double v = 0.1 * i;
    const pixel_point a = chromaticity_pixel(f, v, 0), b = chromaticity_pixel(f, 0, v);
    if (chart.grid_lines && i > 0 && i < ticks) {
      s.set_pen({pen_style::dot, 1, make_rgb(150, 150, 150)});
      s.draw_line(a.x, o.y, a.x, e.y);
      s.draw_line(o.x, b.y, e.x, b.y);
    }
    s.set_pen({pen_style::solid, 1, make_rgb(0, 0, 0)});
    s.draw_line(a.x, a.y, a.x, a.y - (i % 2 ? 4 : 8));
    s.draw_line(b.x, b.y, b.x + (i % 2 ? 4 : 8), b.y);
    if (i % 2 == 0) {
      const std::string t = trim(single_to_string(static_cast<float>(v), 3, 1));
      const text_size ts = s.text_extent(t);
      s.text_out(a.x - ts.width / 2, a.y + 4 + ts.ascent, t);
      s.text_out(b.x - ts.width - 6, b.y - ts.height / 2 + ts.ascent, t);
    }
  }
  s.set_pen({pen_style::solid, 1, make_rgb(0, 0, 0)});
  s.rectangle(o.x, e.y, e.x + 1, o.y + 1);
  const std::string xa = uv ? "u'" : "x", ya = uv ? "v'" : "y";
  const text_size label = s.text_extent(xa);
  s.text_out((o.x + e.x) / 2, o.y + 4 + 2 * label.height, xa);
  s.text_out(std::max(left, o.x - static_cast<int>(std::lround(50 * k))), (o.y + e.y) / 2, ya);

  // Spectral locus and purple line.
  s.set_pen({pen_style::solid, 2, make_rgb(0, 0, 160)});
  s.polyline(locus);
  s.set_pen({pen_style::dash, 1, make_rgb(128, 0, 128)});
  s.draw_line(locus.front().x, locus.front().y, locus.back().x, locus.back().y);
  if (chart.wavelength_values) {
    s.set_font({"Sans Serif", std::max(7, static_cast<int>(std::lround(11 * k))), 0});
    for (int nm : {460, 480, 500, 520, 540, 560, 580, 600, 620}) {
      // Relies on a locus table that starts at 380 nm in 5 nm steps: 460 nm is entry 16 and 620 nm
      // entry 48.
      const auto i = static_cast<std::size_t>((nm - 380) / 5);
      const pixel_point a = locus[i];
      // Labels go outside the curve: left of it where x is below 0.3, right of it elsewhere. The
      // test uses the 1931 x in both planes.
      const int dx = lx[i] < 0.3f ? -static_cast<int>(std::lround(34 * k)) : static_cast<int>(std::lround(6 * k));
      s.text_out(a.x + dx, a.y - 6, std::to_string(nm));
    }
  }

  const int r = std::max(3, static_cast<int>(std::lround(5 * k)));
  // Both points are needed for the line. They come in x, y and pass through in_plane, whereas the
  // sample below is already in the chart's plane and must not be converted again.
  if (chart.white && chart.locus_point) {
    const pixel_point w = pt(in_plane(chart.white->a, chart.white->b)),
                      l = pt(in_plane(chart.locus_point->a, chart.locus_point->b));
    s.set_pen({pen_style::solid, 2, make_rgb(200, 0, 0)});
    s.draw_line(w.x, w.y, l.x, l.y);
    s.set_brush({true, make_rgb(255, 255, 255)});
    s.set_pen({pen_style::solid, 2, make_rgb(0, 0, 0)});
    s.ellipse(w.x - r, w.y - r, w.x + r + 1, w.y + r + 1);
  }
  if (chart.sample) {
    const pixel_point p = chromaticity_pixel(f, chart.sample->a, chart.sample->b);
    s.set_brush({true, make_rgb(0, 160, 0)});
    s.set_pen({pen_style::solid, 1, make_rgb(0, 90, 0)});
    s.ellipse(p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
  }
}
