/*
 * Turns drawing calls into a list of primitives in call order, each with its own copy of the
 * drawing state, which the query methods then filter. Nothing is rendered, and text is measured by
 * arithmetic alone, so results do not depend on installed fonts.
 */
#include "core/recording_surface.h"

#include <cmath>

#include "core/text_encoding.h"

// Copies the state at the moment of the call, so a later change of pen or font does not alter what
// is already recorded. Coordinates, points and text keep their defaults until the caller fills
// them in.
recorded_primitive recording_surface::make(primitive_kind k) const {
  recorded_primitive p;
  p.kind = k;
  p.pen = pen();
  p.brush = brush();
  p.font = font();
  p.text_color = text_color();
  return p;
}

void recording_surface::record_corners(primitive_kind k, int x1, int y1, int x2, int y2) {
  recorded_primitive p = make(k);
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  items_.push_back(std::move(p));
}

void recording_surface::draw_line(int x1, int y1, int x2, int y2) {
  // Only lines and polylines are skipped for a null pen; rectangles, ellipses and polygons are
  // recorded with any pen, as their brush may still show.
  if (pen().style == pen_style::null && !record_invisible_) return;
  record_corners(primitive_kind::line, x1, y1, x2, y2);
}

void recording_surface::polyline(const std::vector<pixel_point>& points) {
  if (pen().style == pen_style::null && !record_invisible_) return;
  recorded_primitive p = make(primitive_kind::polyline);
  p.points = points;
  items_.push_back(std::move(p));
}

void recording_surface::rectangle(int left, int top, int right, int bottom) {
  record_corners(primitive_kind::rectangle, left, top, right, bottom);
}

void recording_surface::ellipse(int left, int top, int right, int bottom) {
  record_corners(primitive_kind::ellipse, left, top, right, bottom);
}

void recording_surface::polygon(const std::vector<pixel_point>& points) {
  recorded_primitive p = make(primitive_kind::polygon);
  p.points = points;
  items_.push_back(std::move(p));
}

void recording_surface::text_out(int x, int y, const std::string& text) {
  recorded_primitive p = make(primitive_kind::text);
  p.x1 = x;
  p.y1 = y;
  p.text = text;
  items_.push_back(std::move(p));
}

text_size recording_surface::text_extent(const std::string& text) {
  // Three characters at ratio 0.5 and cell height 15 give 22.5, which lround takes away from zero
  // to 23. Rounding happens once for the whole text, not per character.
  const double w = static_cast<double>(utf8_length(text)) * char_width_ratio_ * font().cell_height;
  return {static_cast<int>(std::lround(w)), font().cell_height,
          static_cast<int>(std::lround(0.8 * font().cell_height))};
}

// Just the target corners are kept; the picture's content is ignored, so a test cannot tell two
// pictures apart here.
void recording_surface::draw_picture(int left, int top, int right, int bottom, const surface_picture&) {
  record_corners(primitive_kind::picture, left, top, right, bottom);
}

// Returns copies in drawing order, which stay valid after clear() or further drawing, unlike the
// reference from items().
std::vector<recorded_primitive> recording_surface::of_kind(primitive_kind k) const {
  std::vector<recorded_primitive> r;
  for (const auto& p : items_)
    if (p.kind == k) r.push_back(p);
  return r;
}

std::size_t recording_surface::count(primitive_kind k) const {
  std::size_t n = 0;
  for (const auto& p : items_)
    if (p.kind == k) ++n;
  return n;
}

std::vector<std::string> recording_surface::texts() const {
  std::vector<std::string> r;
  for (const auto& p : items_)
    if (p.kind == primitive_kind::text) r.push_back(p.text);
  return r;
}
