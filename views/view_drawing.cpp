/*
 * Prepares surfaces and places text for the element types. The font, pen, brush and plot area set
 * here stay in force after the call, so a caller sets them before drawing or measuring;
 * fitted_text measures in whatever font is then selected.
 */
#include "views/view_drawing.h"

#include "core/text_encoding.h"
#include "core/word_table.h"

std::string translated_text(const std::string& text) {
  return translate(text);
}

void set_page_font(drawing_surface& canvas, int pixel_height, colorref colour, int angle) {
  surface_font f = canvas.font();
  f.face = drawing().font_string;
  f.cell_height = pixel_height;
  // Escapement counts tenths of a degree: 45 becomes 450.
  f.escapement = angle * 10;
  f.bold = false;
  canvas.set_font(f);
  canvas.set_text_color(colour);
}

void set_plot_area_of_element(drawing_surface& canvas, const generic_view& element) {
  drawing_state& d = drawing();
  // The shared state keeps the address of canvas, so it is valid no longer than the canvas lives.
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  d.pixel_maxx = round_to_int(static_cast<double>(element.width) * pixel_factor_x);
  d.pixel_maxy = round_to_int(static_cast<double>(element.height) * pixel_factor_y);
  d.pixel_offset_x = round_to_int(static_cast<double>(element.left) * pixel_factor_x);
  d.pixel_offset_y = round_to_int(static_cast<double>(element.top) * pixel_factor_y);
}

void text_top_left(drawing_surface& canvas, int x, int y, const std::string& text) {
  if (text.empty()) return;
  const text_size size = canvas.text_extent(text);
  // With y = 10 and an ascent of 12 the baseline lies at 22.
  canvas.text_out(x, y + size.ascent, text);
}

// A text that fits comes back unchanged; a negative room ends with an empty one.
std::string fitted_text(drawing_surface& canvas, std::string text, int room) {
  // Whole characters come off the end, so a character of several bytes is
  // never split (a byte that begins no character counts as one).
  for (std::size_t n = utf8_length(text); n > 0 && canvas.text_extent(text).width > room;)
    text = utf8_substr(text, 0, --n);
  return text;
}

void set_pen_and_brush(drawing_surface& canvas, colorref pen, colorref brush, int pen_width) {
  canvas.set_pen(surface_pen{pen_style::solid, pen_width < 1 ? 1 : pen_width, pen});
  canvas.set_brush(surface_brush{true, brush});
}
