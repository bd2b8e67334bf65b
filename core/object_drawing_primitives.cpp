// The drawing primitives of the object roots: lines, boxes, points, circles
// and filled polygons in page millimetres, coloured from the object's colour
// table, on a given drawing surface.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/drawing_surface.h"
#include "core/numeric_routines.h"
#include "core/model_object.h"

namespace {

int px(float x_mm) { return round_pixel(xs(x_mm)); }
int py(float y_mm) { return round_pixel(ys(y_mm)); }

// A colour value as the surface takes it (system colours resolved).
colorref to_colorref(colour_value c) {
  return static_cast<colorref>(color_to_rgb(static_cast<std::int32_t>(c))) & 0xFFFFFFu;
}

bool valid_index(int i) { return i >= 0 && i < 33; }

void set_pen_colour(drawing_surface& s, colorref c) {
  surface_pen p = s.pen();
  p.color = c;
  s.set_pen(p);
}

void set_brush_colour(drawing_surface& s, colorref c) {
  surface_brush b = s.brush();
  b.color = c;
  s.set_brush(b);
}

void set_brush_fill(drawing_surface& s, brush_style style) {
  surface_brush b = s.brush();
  b.solid = style == brush_style::solid;
  s.set_brush(b);
}

// Fills the rectangle of pixels [left, right) x [top, bottom) in the colour,
// without an outline; pen and brush are restored afterwards.
void fill_pixels(drawing_surface& s, int left, int top, int right, int bottom, colorref c) {
  const surface_pen pen = s.pen();
  const surface_brush brush = s.brush();
  s.set_pen({pen_style::null, 1, c});
  s.set_brush({true, c});
  s.rectangle(left, top, right, bottom);
  s.set_pen(pen);
  s.set_brush(brush);
}

}  // namespace

void vexor_object::VX99_set_pen_color(drawing_surface& canvas, int colour_index) const {
  if (valid_index(colour_index)) set_pen_colour(canvas, to_colorref(col_def[static_cast<std::size_t>(colour_index)]));
}

void vexor_object::VX99_set_brush_color(drawing_surface& canvas, int colour_index) const {
  if (valid_index(colour_index))
    set_brush_colour(canvas, to_colorref(col_def[static_cast<std::size_t>(colour_index)]));
}

void vexor_object::VX99_set_pen_grey(drawing_surface& canvas, std::int32_t level) const {
  if (level >= 0 && level <= 255) set_pen_colour(canvas, make_rgb(level, level, level));
}

void vexor_object::VX99_set_brush_grey(drawing_surface& canvas, std::int32_t level) const {
  if (level < 0 || level > 255) return;
  canvas.set_brush({true, make_rgb(level, level, level)});
}

void vexor_object::VX99_line(drawing_surface& canvas, float x1, float y1, float x2, float y2,
                             int colour_index) const {
  VX99_set_pen_color(canvas, colour_index);
  canvas.move_to(px(x1), py(y1));
  canvas.line_to(px(x2), py(y2));
}

void vexor_object::VX99_frame_box(drawing_surface& canvas, float x1, float y1, float x2, float y2,
                                  int colour_index) const {
  VX99_line(canvas, x1, y1, x2, y1, colour_index);
  VX99_line(canvas, x2, y1, x2, y2, colour_index);
  VX99_line(canvas, x2, y2, x1, y2, colour_index);
  VX99_line(canvas, x1, y2, x1, y1, colour_index);
}

void vexor_object::VX99_filled_grey_box(drawing_surface& canvas, float x1, float y1, float x2, float y2,
                                        std::int32_t level) const {
  const int g = level & 0xFF;
  const colorref grey = make_rgb(g, g, g);
  set_pen_colour(canvas, grey);
  canvas.set_brush({true, grey});
  canvas.rectangle(px(x1), py(y1), px(x2), py(y2));
}

// The surface has no single-pixel operation: the pixel is a 1 x 1 filled
// rectangle without outline, which covers exactly that pixel whatever the
// pen's width.
void vexor_object::VX99_point(drawing_surface& canvas, float x, float y, int colour_index) const {
  VX99_set_pen_color(canvas, colour_index);
  const int ix = px(x), iy = py(y);
  fill_pixels(canvas, ix, iy, ix + 1, iy + 1, canvas.pen().color);
}

void vexor_object::VX99_point_RGB(drawing_surface& canvas, float x, float y, colour_value colour) const {
  const int ix = px(x), iy = py(y);
  fill_pixels(canvas, ix, iy, ix + 1, iy + 1, to_colorref(colour));
}

void vexor_object::VX99_circle(drawing_surface& canvas, float x, float y, float radius_pixels, int pen_index,
                               int brush_index, brush_style style) const {
  VX99_set_pen_color(canvas, pen_index);
  VX99_set_brush_color(canvas, brush_index);
  set_brush_fill(canvas, style);
  const int cx = px(x), cy = py(y), r = round_pixel(radius_pixels);
  canvas.ellipse(cx - r, cy - r, cx + r, cy + r);
}

void vexor_object::VX99_circle_2_points(drawing_surface& canvas, float x, float y, float x1, float y1,
                                        int pen_index, int brush_index, brush_style style) const {
  const double dx = static_cast<double>(px(x1)) - px(x);
  const double dy = static_cast<double>(py(y1)) - py(y);
  const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  VX99_circle(canvas, x, y, r, pen_index, brush_index, style);
}

void vexor_object::VX99_filled_poly4(drawing_surface& canvas, float x1, float y1, float x2, float y2, float x3,
                                     float y3, float x4, float y4, int pen_index, int brush_index,
                                     brush_style style) const {
  const float xv[4] = {x1, x2, x3, x4};
  const float yv[4] = {y1, y2, y3, y4};
  VX99_filled_poly_many(canvas, xv, yv, 4, pen_index, brush_index, style);
}

void vexor_object::VX99_filled_poly_many(drawing_surface& canvas, std::span<const float> x_values,
                                         std::span<const float> y_values, int number_of_points, int pen_index,
                                         int brush_index, brush_style style) const {
  if (number_of_points != 3 && number_of_points != 4 && number_of_points != 16) return;
  const auto n = static_cast<std::size_t>(number_of_points);
  if (x_values.size() < n || y_values.size() < n) return;
  VX99_set_pen_color(canvas, pen_index);
  VX99_set_brush_color(canvas, brush_index);
  set_brush_fill(canvas, style);
  std::vector<pixel_point> pts(n);
  for (std::size_t i = 0; i < n; ++i) pts[i] = {px(x_values[i]), py(y_values[i])};
  canvas.polygon(pts);
}
