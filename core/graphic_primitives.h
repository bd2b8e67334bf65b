#pragma once
// Graphic primitives: points, circles, lines in the dash patterns of the line
// modes, arrows, boxes, frames, colour maps and vector texts. Each holds its
// geometry in page millimetres (origin bottom left, y upward) and a pen number
// (0 to 16), and draws on the program-wide drawing surface
// (core/drawing_surface.h), converting with xs/ys and rounding pixels to the
// nearest integer (halves to even). Each also stores and loads itself.
//
// Texts: while control characters are in use (control_chars_in_use()), "^"
// toggles superscript, "_" subscript and "|" the symbol face, whose letters
// are drawn as the Greek and mathematical characters they stand for.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/drawing_surface.h"

class object_stream;
class tpoint;

class tgraphic_object {
 public:
  tgraphic_object() = default;
  virtual ~tgraphic_object() = default;
  tgraphic_object(const tgraphic_object&) = default;
  tgraphic_object& operator=(const tgraphic_object&) = default;

  std::int32_t object_type = 0;
  std::int16_t color = 2;  // pen number

  virtual void plot() {}
  virtual void plot_rgb(std::int32_t, std::int32_t, std::int32_t) {}
  virtual float distance(const tpoint& p) const;
  virtual void move_by(float, float) {}
  virtual void Store(object_stream& s) const;
  virtual void load(object_stream& s);
};

class tpoint : public tgraphic_object {
 public:
  tpoint() { object_type = 1; }
  tpoint(float x_in, float y_in, std::int16_t color_in);

  float x = 0;
  float y = 0;

  // Moves the surface's current position to the point's pixel position.
  void move_to() const;
  // Selects the point's pen and draws from the current position to the point.
  void line_to() const;
  void plot() override;
  float distance(const tpoint& p) const override;
  void move_by(float dx, float dy) override;
  void Store(object_stream& s) const override;
  void load(object_stream& s) override;
};

class tcircle : public tpoint {
 public:
  tcircle() { object_type = 2; }
  tcircle(float x_in, float y_in, float r_in, std::int16_t color_in);
  float radius = 0;
  void plot() override;  // outline only
  float distance(const tpoint& p) const override;
  void Store(object_stream& s) const override;
  void load(object_stream& s) override;
};

class tfullcircle : public tcircle {
 public:
  using tcircle::tcircle;
  void plot() override;
  void plot_rgb(std::int32_t r, std::int32_t g, std::int32_t b) override;

 private:
  void fill_circle();
};

class tline : public tgraphic_object {
 public:
  tline() { object_type = 4; }
  tline(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in);

  tpoint p1;
  tpoint p2;
  std::int32_t mode = 1;  // line mode

  // The line in its line mode, starting with a move to p1; the dash pattern
  // continues from the shared dash state.
  void plot() override;
  // The same from the current position (no move to p1).
  void pd_plot();
  // Always solid.
  void fast_plot();
  float distance(const tpoint& p) const override;
  void move_by(float dx, float dy) override;
  void Store(object_stream& s) const override;
  void load(object_stream& s) override;

 protected:
  void draw_in_mode(bool move_first);
};

class tarrow : public tline {
 public:
  tarrow() { object_type = 5; }
  tarrow(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in);
  void plot() override;
};

class tbox : public tline {
 public:
  tbox() { object_type = 6; }
  tbox(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in);
  // Filled in the pen's colour; mode 2 adds the edges in pen 1.
  void plot() override;
  void plot_rgb(std::int32_t r, std::int32_t g, std::int32_t b) override;
  void plot_color(colorref c);
  void fast_plot();  // outline only
  float distance(const tpoint& p) const override;
  // Strictly between the corners in x and in y.
  bool inside(const tpoint& p) const;

 protected:
  void fill_with_current_pen_colour();
  void edges_in_pen_1();
};

class tframe_box : public tbox {
 public:
  tframe_box() { object_type = 7; }
  tframe_box(float x_in, float y_in, float x_size_in, float y_size_in, std::int32_t color_in, std::int32_t mode_in);
  // Mode 2: two axis arrows from p1, 8 % longer than the box; else the four edges.
  void plot() override;
};

class tvector_text : public tpoint {
 public:
  tvector_text() { object_type = 8; }
  tvector_text(float x_in, float y_in, std::uint8_t color_in, std::string text_in, float height_in, float angle_in,
               std::int32_t x_justify_in, std::int32_t y_justify_in);

  std::string text;
  float height = 0;  // mm
  float angle = 0;   // degrees counter-clockwise
  std::int32_t x_justify = -1;  // 0 centred, 1 ending at x, other: starting at x
  std::int32_t y_justify = -1;  // 0 centred, 1 hanging below y, other: standing on y

  void plot() override;
  // Advance width in mm of a text at this object's height (0 for an empty
  // text or a height of 0 or less).
  float width(const std::string& teststring) const;
  float distance(const tpoint& p) const override;
  void Store(object_stream& s) const override;
  void load(object_stream& s) override;

  // Font cell height in pixels for a letter height in mm (5/3 of it).
  static int cell_height_pixels(float height_mm);
};

class tgrayscale_box : public tbox {
 public:
  tgrayscale_box() { object_type = 9; }
  tgrayscale_box(float xs_in, float ys_in, float xe_in, float ye_in, float y1_in, float y2_in, float y3_in,
                 float y4_in, colorref color_low_in, colorref color_high_in, float z_min_in, float z_max_in);
  float y1 = 0, y2 = 0, y3 = 0, y4 = 0;  // values at (xs,ys), (xe,ys), (xs,ye), (xe,ye)
  float z_min = 0, z_max = 1;
  std::int32_t color_low = 0;
  std::int32_t color_high = 0;
  // A colour map of cells of about 1 mm, bilinear between the corner values.
  void plot() override;
  void Store(object_stream& s) const override;
  void load(object_stream& s) override;
};

// 2-D vector routines on points (x and y only; results take the pen of the first operand).
float length_of_vector(const tpoint& a, const tpoint& b);
void mult_vector(float a, const tpoint& p, tpoint& res);
void sum(const tpoint& a, const tpoint& b, tpoint& res);
void difference(const tpoint& a, const tpoint& b, tpoint& res);
float prod(const tpoint& a, const tpoint& b);
void perpendic(const tpoint& a, tpoint& res);
// True and the crossing point when the segments a-b and c-d cross (ends
// included); otherwise false and s = (0, 0).
bool intersect(const tpoint& a, const tpoint& b, const tpoint& c, const tpoint& d, tpoint& s);

// The characters a text in the symbol face stands for (Greek letters and
// mathematical signs), as UTF-8.
std::string symbol_font_text(std::string_view text);
