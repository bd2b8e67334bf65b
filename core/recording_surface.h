#pragma once
// A drawing surface that keeps every primitive drawn on it, with the pen,
// brush, font and text colour in force, so that tests can check exactly what
// a graph draws. Texts are measured with a fixed metric: each character is
// char_width_ratio x the font's cell height wide (rounded), the text is one
// cell height high.

#include <cstddef>
#include <string>
#include <vector>

#include "core/drawing_surface.h"

enum class primitive_kind { line, polyline, rectangle, ellipse, polygon, text, picture };

struct recorded_primitive {
  primitive_kind kind = primitive_kind::line;
  // line: (x1,y1)-(x2,y2); rectangle, ellipse, picture: left, top, right, bottom; text: (x1,y1)
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<pixel_point> points;  // polyline, polygon (not closed)
  std::string text;
  surface_pen pen;
  surface_brush brush;
  surface_font font;
  colorref text_color = 0;
};

class recording_surface : public drawing_surface {
 public:
  explicit recording_surface(double char_width_ratio = 0.5) : char_width_ratio_(char_width_ratio) {}

  void draw_line(int x1, int y1, int x2, int y2) override;
  void polyline(const std::vector<pixel_point>& points) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void ellipse(int left, int top, int right, int bottom) override;
  void polygon(const std::vector<pixel_point>& points) override;
  void text_out(int x, int y, const std::string& text) override;
  text_size text_extent(const std::string& text) override;
  void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) override;

  const std::vector<recorded_primitive>& items() const { return items_; }
  std::vector<recorded_primitive> of_kind(primitive_kind k) const;
  std::size_t count(primitive_kind k) const;
  // The texts drawn, in order.
  std::vector<std::string> texts() const;
  void clear() { items_.clear(); }
  // When off, lines drawn with the null pen are not recorded (as nothing shows).
  void set_record_invisible(bool on) { record_invisible_ = on; }

 private:
  recorded_primitive make(primitive_kind k) const;
  // Records a primitive given by two corners (or a line's two ends).
  void record_corners(primitive_kind k, int x1, int y1, int x2, int y2);
  double char_width_ratio_;
  bool record_invisible_ = false;
  std::vector<recorded_primitive> items_;
};
