#include "core/drawing_surface.h"

#include <cmath>

#include "core/plot_parameters.h"

const std::array<line_mode_rec, 10> line_mode_def = [] {
  std::array<line_mode_rec, 10> d{};
  auto set = [&d](int mode, std::initializer_list<float> lengths) {
    d[mode].no_intervals = static_cast<std::int32_t>(lengths.size());
    int i = 0;
    for (float l : lengths) d[mode].length_of_interval[i++] = l;
  };
  set(2, {0.2f, 2.0f});
  set(3, {2.0f, 1.0f});
  set(4, {3.0f, 1.0f, 0.05f, 1.0f});
  set(5, {3.0f, 1.0f, 1.0f, 1.0f});
  set(6, {0.05f, 4.0f});
  set(7, {4.0f, 2.0f});
  set(8, {6.0f, 2.0f, 0.05f, 2.0f});
  set(9, {6.0f, 2.0f, 2.0f, 2.0f});
  return d;
}();

namespace {

void fill_default_pens(std::array<pen_entry, pen_count>& pens) {
  static const colorref colours[8] = {make_rgb(0, 0, 0),       make_rgb(255, 0, 0),   make_rgb(0, 255, 0),
                                      make_rgb(0, 0, 255),     make_rgb(255, 255, 0), make_rgb(0, 255, 255),
                                      make_rgb(200, 200, 200), make_rgb(255, 255, 255)};
  pens[0] = {pen_style::null, 1, make_rgb(0, 0, 0)};
  for (int i = 1; i <= 8; ++i) pens[i] = {pen_style::solid, 60, colours[i - 1]};
  for (int i = 9; i <= 16; ++i) pens[i] = {pen_style::solid, 40, colours[i - 9]};
  pens[10].color = make_rgb(192, 192, 192);  // silver, not red
}

void apply_current_pen() {
  drawing_state& d = drawing();
  if (d.current_dc) d.current_dc->set_pen(d.current_pen);
}

}  // namespace

drawing_state& drawing() {
  static drawing_state state = [] {
    drawing_state s;
    fill_default_pens(s.pen_info);
    return s;
  }();
  return state;
}

void set_default_pen_values() { fill_default_pens(drawing().pen_info); }

int round_pixel(double v) {
  constexpr double limit = 1073741824.0;  // 2^30
  if (std::isnan(v)) return -static_cast<int>(limit);
  if (v > limit) v = limit;
  if (v < -limit) v = -limit;
  return static_cast<int>(std::nearbyint(v));
}

int pen_pixel_width(std::int32_t width) {
  const drawing_state& d = drawing();
  const double mm_per_pixel = static_cast<double>(d.pagewidth) / d.pixel_maxx;
  int w = round_pixel(width / mm_per_pixel / 100.0);
  return w < 1 ? 1 : w;
}

void select_pen(std::int32_t n) {
  if (n < 0 || n >= pen_count) return;
  drawing_state& d = drawing();
  d.actual_pen = n;
  const pen_entry& e = d.pen_info[static_cast<std::size_t>(n)];
  d.current_pen = {e.style, pen_pixel_width(e.width), e.color};
  apply_current_pen();
}

void SELECT_PEN_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  drawing_state& d = drawing();
  const pen_entry& e = d.pen_info[1];
  d.current_pen = {e.style, pen_pixel_width(e.width), make_rgb(r, g, b)};
  apply_current_pen();
}

void select_pen_color(colorref color) {
  drawing().current_pen = {pen_style::solid, 1, color};
  apply_current_pen();
}

bool control_chars_in_use() {
  // The program-wide choice, where it overrides the configuration's, holds
  // both ways: "never" switches them off whatever the configuration says.
  const drawing_state& d = drawing();
  return d.ignore_control_char_file_setting ? d.always_use_control_chars : d.use_subscript_superscript_control_chars;
}

float xs(float x) {
  const drawing_state& d = drawing();
  return static_cast<float>(static_cast<double>(d.pixel_maxx) * x / d.pagewidth + d.pixel_offset_x);
}

float ys(float y) {
  const drawing_state& d = drawing();
  return static_cast<float>((1.0 - static_cast<double>(y) / d.pageheight) * d.pixel_maxy + d.pixel_offset_y);
}

float xmm(std::int32_t px) {
  const drawing_state& d = drawing();
  return static_cast<float>(static_cast<double>(px - d.pixel_offset_x) / d.pixel_maxx * d.pagewidth);
}

float ymm(std::int32_t py) {
  const drawing_state& d = drawing();
  return static_cast<float>((1.0 - static_cast<double>(py - d.pixel_offset_y) / d.pixel_maxy) * d.pageheight);
}

void world_to_mm(float x, float y, const xy_plotparameter_object& para, float& x_mm, float& y_mm) {
  x_mm = para.x_axis->to_mm(x);
  y_mm = para.y_axis->to_mm(y);
}

void mm_to_world(float x_mm, float y_mm, const xy_plotparameter_object& para, float& x, float& y) {
  x = para.x_axis->from_mm(x_mm);
  y = para.y_axis->from_mm(y_mm);
}

void world_to_screen(float x, float y, const xy_plotparameter_object& para, std::int32_t& xscreen,
                     std::int32_t& yscreen) {
  float x_mm = 0, y_mm = 0;
  world_to_mm(x, y, para, x_mm, y_mm);
  auto to_screen = [](float v) -> std::int32_t {
    if (!(v > -32000.0f && v < 32000.0f)) return -32001;
    return round_pixel(v);
  };
  xscreen = to_screen(xs(x_mm));
  yscreen = to_screen(ys(y_mm));
}

void screen_to_world(std::int32_t xscreen, std::int32_t yscreen, const xy_plotparameter_object& para, float& x,
                     float& y) {
  mm_to_world(xmm(xscreen), ymm(yscreen), para, x, y);
}

drawing_target_scope::drawing_target_scope(drawing_surface* dc, drawing_surface* measure_dc, int offset_x,
                                           int offset_y, int width, int height) {
  drawing_state& d = drawing();
  dc_ = d.current_dc;
  measure_ = d.measure_textextent_dc;
  ox_ = d.pixel_offset_x;
  oy_ = d.pixel_offset_y;
  mx_ = d.pixel_maxx;
  my_ = d.pixel_maxy;
  paint_mode_ = d.paint_mode;
  actual_pen_ = d.actual_pen;
  pen_ = d.current_pen;
  d.current_dc = dc;
  d.measure_textextent_dc = measure_dc ? measure_dc : dc;
  d.pixel_offset_x = offset_x;
  d.pixel_offset_y = offset_y;
  d.pixel_maxx = width > 0 ? width : 1;
  d.pixel_maxy = height > 0 ? height : 1;
  apply_current_pen();
}

drawing_target_scope::~drawing_target_scope() {
  drawing_state& d = drawing();
  d.current_dc = dc_;
  d.measure_textextent_dc = measure_;
  d.pixel_offset_x = ox_;
  d.pixel_offset_y = oy_;
  d.pixel_maxx = mx_;
  d.pixel_maxy = my_;
  d.paint_mode = paint_mode_;
  d.actual_pen = actual_pen_;
  d.current_pen = pen_;
}

void fit_area_to_page(int margin) {
  drawing_state& d = drawing();
  d.pixel_offset_x += margin;
  d.pixel_offset_y += margin;
  d.pixel_maxx -= 2 * margin;
  d.pixel_maxy -= 2 * margin;
  if (d.pixel_maxx < 1) d.pixel_maxx = 1;
  if (d.pixel_maxy < 1) d.pixel_maxy = 1;
  const double page_ratio = static_cast<double>(d.pagewidth) / d.pageheight;
  const double area_ratio = static_cast<double>(d.pixel_maxx) / d.pixel_maxy;
  if (area_ratio > page_ratio) {
    const int w = round_pixel(d.pixel_maxy * page_ratio);
    d.pixel_offset_x += (d.pixel_maxx - w) / 2;
    d.pixel_maxx = w < 1 ? 1 : w;
  } else {
    const int h = round_pixel(d.pixel_maxx / page_ratio);
    d.pixel_offset_y += (d.pixel_maxy - h) / 2;
    d.pixel_maxy = h < 1 ? 1 : h;
  }
}
