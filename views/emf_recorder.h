#pragma once
// A drawing surface that records what is drawn on it as an enhanced
// metafile: the picture of a page that the report and the presentation keep
// (a copy of the main view "as a metafile"). Lines, polylines, rectangles,
// ellipses, polygons and texts with their pens, brushes and fonts are
// recorded in device pixels (mapping mode MM_TEXT) on a frame of the
// surface's size; pictures placed on the surface are recorded as 32-bit
// device-independent bitmaps stretched into their rectangle.
// Texts are measured on the measuring surface given (the screen's), or
// estimated from the font height without one.

#include <cstdint>
#include <vector>

#include "core/drawing_surface.h"

class emf_recording_surface : public drawing_surface {
 public:
  emf_recording_surface(int width, int height, drawing_surface* measure = nullptr);

  void draw_line(int x1, int y1, int x2, int y2) override;
  void polyline(const std::vector<pixel_point>& points) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void ellipse(int left, int top, int right, int bottom) override;
  void polygon(const std::vector<pixel_point>& points) override;
  void text_out(int x, int y, const std::string& text) override;
  text_size text_extent(const std::string& text) override;
  void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) override;

  // The bytes of the finished picture (header, records, end record).
  std::vector<std::uint8_t> finish();

 private:
  void record(std::uint32_t type, const std::vector<std::uint8_t>& data);
  // A record of one 32-bit value (a mode, a colour, an object handle).
  void record_value(std::uint32_t type, std::uint32_t value);
  // Deletes the object of the handle when there is one, creates the new one
  // (create_data follows the handle) and selects it.
  void replace_object(std::uint32_t handle, bool& have, std::uint32_t create_type,
                      const std::vector<std::uint8_t>& create_data);
  void select_tools(bool with_brush);
  void select_font();
  void poly(std::uint32_t type, const std::vector<pixel_point>& points);
  // A rectangle or ellipse given by two corners in any order.
  void box(std::uint32_t type, int left, int top, int right, int bottom);
  int width_, height_;
  drawing_surface* measure_;
  std::vector<std::uint8_t> records_;
  std::uint32_t count_ = 0;
  bool have_pen_ = false, have_brush_ = false, have_font_ = false;
  surface_pen pen_{};
  surface_brush brush_{};
  surface_font font_{};
  colorref text_color_ = 0xFFFFFFFF;
  int min_x_, min_y_, max_x_, max_y_;
};
