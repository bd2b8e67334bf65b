#pragma once
// Small drawing helpers shared by the element types: page units to pixels,
// texts placed by their top-left corner, the page font and the translation
// of shown texts.

#include <string>

#include "core/drawing_surface.h"
#include "views/view_element.h"

// Page units to pixels, rounded (halves to even).
inline int page_px(double x) { return round_to_int(x * pixel_factor_x); }
inline int page_py(double y) { return round_to_int(y * pixel_factor_y); }

// The shown form of a text: its translation when translations are in use.
std::string translated_text(const std::string& text);

// The program-wide font at a pixel height, in a colour, turned by `angle`
// degrees counter-clockwise.
void set_page_font(drawing_surface& canvas, int pixel_height, colorref colour, int angle = 0);
// Makes the element's rectangle the plot area of the drawing state on
// canvas, which draws and measures the plot's texts; it stays set after
// drawing, as the plot engine's other callers expect.
void set_plot_area_of_element(drawing_surface& canvas, const generic_view& element);

// Texts that shrink to fit their room take no font below this height
// (pixels): smaller ones no longer read.
inline constexpr int smallest_readable_font_px = 8;

// A text whose top-left corner lies at (x, y) (the surface's text_out takes
// the baseline).
void text_top_left(drawing_surface& canvas, int x, int y, const std::string& text);

// The text shortened from its end (whole UTF-8 characters) until it takes
// at most `room` pixels in the canvas's font: a text never runs into its
// neighbour's.
std::string fitted_text(drawing_surface& canvas, std::string text, int room);

// Keeps the brush of a surface and gives it the null brush for as long as it
// lives (texts with a transparent background).
class transparent_brush_scope {
 public:
  explicit transparent_brush_scope(drawing_surface& canvas) : canvas_(canvas), saved_(canvas.brush()) {
    surface_brush b = saved_;
    b.solid = false;
    canvas_.set_brush(b);
  }
  ~transparent_brush_scope() { canvas_.set_brush(saved_); }
  transparent_brush_scope(const transparent_brush_scope&) = delete;
  transparent_brush_scope& operator=(const transparent_brush_scope&) = delete;

 private:
  drawing_surface& canvas_;
  surface_brush saved_;
};

// Solid pen (width in pixels) and brush in colours.
void set_pen_and_brush(drawing_surface& canvas, colorref pen, colorref brush, int pen_width = 1);
