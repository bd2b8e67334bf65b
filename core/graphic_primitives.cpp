/*
 * Draws, measures, hit-tests and stores the page primitives. Plotting selects a pen in the shared
 * drawing state, converts millimetres to pixels and calls the current surface; without a surface
 * nothing is drawn. Brush, font and text colour are put back after use, but the selected pen, the
 * current position and the dash state carry over to the next primitive. Stored fields are read
 * back in the order they were written, base class first, so Store and load must change together.
 */
#include "core/graphic_primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"

namespace {

// Primitives that share a coordinate get the same pixel from this rounding, so lines and boxes
// meet without gaps.
int px(float x_mm) { return round_pixel(xs(x_mm)); }
int py(float y_mm) { return round_pixel(ys(y_mm)); }

drawing_surface* dc() { return drawing().current_dc; }

colorref pen_colour(int pen) {
  // The number can come straight from a stored object, so one outside the table falls back to pen
  // 1 instead of indexing past pen_info.
  if (pen < 0 || pen >= pen_count) pen = 1;
  return drawing().pen_info[static_cast<std::size_t>(pen)].color;
}

// A solid brush of the current pen's colour (none for the null pen).
surface_brush brush_of_current_pen() {
  const surface_pen& p = drawing().current_pen;
  return {p.style != pen_style::null, p.color};
}

// Restores the surface's brush when it goes out of scope.
class brush_scope {
 public:
  // The old brush is copied before the new one is set. Only a reference to the surface is kept, so
  // the surface must outlive the scope.
  brush_scope(drawing_surface& s, const surface_brush& b) : s_(s), saved_(s.brush()) { s.set_brush(b); }
  ~brush_scope() { s_.set_brush(saved_); }

 private:
  drawing_surface& s_;
  surface_brush saved_;
};

// The symbol face's code points 0x20..0x7E and 0xA0..0xFF.
constexpr char32_t symbol_low[95] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};
constexpr char32_t symbol_high[96] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x00F0, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x00FF};

struct text_segment {
  std::string text;  // as drawn (symbol letters already mapped)
  bool small = false;  // superscript or subscript size
  int shift = 0;       // +1 superscript baseline, -1 subscript baseline, 0 the justified one
};

// Cuts a text into runs of one style. With control characters in use, "x^2^" gives "x" at normal
// size and "2" small with shift 1; the markers themselves are dropped. Otherwise the whole text,
// markers included, is a single run.
std::vector<text_segment> split_text(const std::string& text) {
  std::vector<text_segment> segs;
  if (!control_chars_in_use()) {
    segs.push_back({valid_utf8(text), false, 0});
    return segs;
  }
  bool super = false, sub = false, symbol = false, small = false;
  int shift = 0;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) segs.push_back({symbol ? symbol_font_text(cur) : valid_utf8(cur), small, shift});
    cur.clear();
  };
  // Going byte by byte is enough: in UTF-8 the three ASCII markers never occur inside a longer
  // character.
  for (char c : text) {
    if (c == '^') {
      // The run so far must be closed before the toggles change, because flush labels it with the
      // current style.
      flush();
      super = !super;
      // Superscript and subscript are separate toggles that share size and shift, so the latest
      // marker decides. In "^a_b^c" the c is back at normal size on the baseline although sub is
      // still on.
      small = super;
      shift = super ? 1 : 0;
    } else if (c == '_') {
      flush();
      sub = !sub;
      small = sub;
      shift = sub ? -1 : 0;
    } else if (c == '|') {
      flush();
      symbol = !symbol;
    } else {
      cur += c;
    }
  }
  flush();
  return segs;
}

std::string face_name() {
  std::string f = drawing().font_string;
  if (f.size() > 31) f.resize(31);  // the longest face name a font description holds
  return f;
}

// Width in pixels of a text in the given cell height on the measuring surface.
int measure_pixels(const std::string& s, int cell_height) {
  drawing_state& d = drawing();
  drawing_surface* m = d.measure_textextent_dc ? d.measure_textextent_dc : d.current_dc;
  if (!m || s.empty()) return 0;
  // The surface measured on may be the one being drawn on, so its font is put back afterwards. The
  // measuring font has no rotation, which makes the result the advance along the text at any
  // angle.
  const surface_font saved = m->font();
  m->set_font({face_name(), cell_height, 0});
  const int w = m->text_extent(s).width;
  m->set_font(saved);
  return w;
}

float pixels_to_mm(double pixels) {
  const drawing_state& d = drawing();
  // A plain scale without offset, so it suits lengths and not positions. With a page width of 210
  // mm over 2100 pixels, 50 pixels are 5 mm.
  return static_cast<float>(pixels * d.pagewidth / d.pixel_maxx);
}

}  // namespace

// ---- vector routines ----

float length_of_vector(const tpoint& a, const tpoint& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void mult_vector(float a, const tpoint& p, tpoint& res) {
  res.x = a * p.x;
  res.y = a * p.y;
  res.color = p.color;
}

void sum(const tpoint& a, const tpoint& b, tpoint& res) {
  const float x = a.x + b.x, y = a.y + b.y;
  res.color = a.color;
  res.x = x;
  res.y = y;
}

void difference(const tpoint& a, const tpoint& b, tpoint& res) {
  const float x = a.x - b.x, y = a.y - b.y;
  res.color = a.color;
  res.x = x;
  res.y = y;
}

float prod(const tpoint& a, const tpoint& b) { return a.x * b.x + a.y * b.y; }

void perpendic(const tpoint& a, tpoint& res) {
  // Both temporaries are needed when res is a itself: writing res.x first would destroy the a.x
  // that becomes y. The turn is counter-clockwise, (3, 1) becoming (-1, 3).
  const float x = -a.y, y = a.x;
  res.color = a.color;
  res.x = x;
  res.y = y;
}

bool intersect(const tpoint& a, const tpoint& b, const tpoint& c, const tpoint& d, tpoint& s) {
  // Segments a + s(b - a) and c + t(d - c): with u = (d - c) turned by 90
  // degrees, v = b - a, w = c - a and n = u.v: s = (u.w)/n, t = (v_perp.w)/n.
  const double ux = -(static_cast<double>(d.y) - c.y), uy = static_cast<double>(d.x) - c.x;
  const double vx = static_cast<double>(b.x) - a.x, vy = static_cast<double>(b.y) - a.y;
  const double wx = static_cast<double>(c.x) - a.x, wy = static_cast<double>(c.y) - a.y;
  const double n = ux * vx + uy * vy;
  // n is near zero for parallel segments or one of zero length; these report no crossing, even if
  // they overlap. For (0,0)-(4,4) against (0,4)-(4,0), n is 32 and both parameters are 16/32 =
  // 0.5, so the crossing is (2, 2).
  if (std::fabs(n) > 1e-50) {
    const double ss = (ux * wx + uy * wy) / n;
    const double tt = (-vy * wx + vx * wy) / n;
    if (ss >= 0.0 && ss <= 1.0 && tt >= 0.0 && tt <= 1.0) {
      s.x = static_cast<float>((1.0 - ss) * a.x + ss * b.x);
      s.y = static_cast<float>((1.0 - ss) * a.y + ss * b.y);
      return true;
    }
  }
  s.x = 0;
  s.y = 0;
  return false;
}

std::string symbol_font_text(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = next_code_point(text, i);
    // Each table is indexed from the first code of its range: "a" (0x61) reads symbol_low[65], the
    // Greek alpha. Codes outside both ranges pass through unchanged.
    if (c >= 0x20 && c <= 0x7E)
      append_utf8(out, symbol_low[c - 0x20]);
    else if (c >= 0xA0 && c <= 0xFF)
      append_utf8(out, symbol_high[c - 0xA0]);
    else
      append_utf8(out, c);
  }
  return out;
}

// ---- tgraphic_object ----

float tgraphic_object::distance(const tpoint&) const { return 10.0f; }

void tgraphic_object::Store(object_stream& s) const {
  s.write_i32(object_type);
  s.write_i16(color);
}

void tgraphic_object::load(object_stream& s) {
  // The stored type number replaces the one set by the constructor. Nothing is created here, so
  // the caller must already hold an object of the class that wrote the record.
  object_type = s.read_i32();
  color = s.read_i16();
}

// ---- tpoint ----

tpoint::tpoint(float x_in, float y_in, std::int16_t color_in) : x(x_in), y(y_in) {
  object_type = 1;
  color = color_in;
}

void tpoint::move_to() const {
  if (drawing_surface* s = dc()) s->move_to(px(x), py(y));
}

void tpoint::line_to() const {
  select_pen(color);
  if (drawing_surface* s = dc()) s->line_to(px(x), py(y));
}

void tpoint::plot() {
  select_pen(color);
  // A point is drawn as a line of zero length, so its look depends on the pen and on how the
  // surface treats such a line.
  move_to();
  line_to();
}

float tpoint::distance(const tpoint& p) const { return length_of_vector(*this, p); }

void tpoint::move_by(float dx, float dy) {
  x += dx;
  y += dy;
}

void tpoint::Store(object_stream& s) const {
  tgraphic_object::Store(s);
  s.write_f32(x);
  s.write_f32(y);
}

void tpoint::load(object_stream& s) {
  tgraphic_object::load(s);
  x = s.read_f32();
  y = s.read_f32();
}

// ---- tcircle, tfullcircle ----

tcircle::tcircle(float x_in, float y_in, float r_in, std::int16_t color_in) : tpoint(x_in, y_in, color_in) {
  object_type = 2;
  radius = r_in;
}

void tcircle::plot() {
  select_pen(color);
  drawing_surface* s = dc();
  if (!s) return;
  // The empty brush keeps the ellipse from covering what lies inside the circle.
  brush_scope b(*s, surface_brush{false, 0});
  // Page y runs upward, so the top of the bounding box is y + radius.
  s->ellipse(px(x - radius), py(y + radius), px(x + radius), py(y - radius));
}

// Measured to the rim, not the disc: the centre of a circle of radius 5 is 5 away, a point on the
// rim 0. Filled circles inherit this.
float tcircle::distance(const tpoint& p) const { return std::fabs(radius - length_of_vector(*this, p)); }

void tcircle::Store(object_stream& s) const {
  tpoint::Store(s);
  s.write_f32(radius);
}

void tcircle::load(object_stream& s) {
  tpoint::load(s);
  radius = s.read_f32();
}

// xs converts positions and includes the page offset, so the offset is taken off to leave a pure
// length. Using one pixel radius both ways keeps the disc round even if the x and y scales differ,
// unlike the outline circle, whose corners are converted separately.
void tfullcircle::fill_circle() {
  drawing_surface* s = dc();
  if (!s) return;
  // Pixel radius from the x scale, used in both directions.
  const int r = round_pixel(xs(radius)) - drawing().pixel_offset_x;
  const int cx = px(x), cy = py(y);
  brush_scope b(*s, brush_of_current_pen());
  s->ellipse(cx - r, cy - r, cx + r, cy + r);
}

void tfullcircle::plot() {
  // Must come before the fill, which takes its brush from the pen selected last.
  select_pen(color);
  fill_circle();
}

void tfullcircle::plot_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  SELECT_PEN_rgb(r, g, b);
  fill_circle();
}

// ---- tline ----

tline::tline(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in)
    : p1(xs_in, ys_in, color_in), p2(xe_in, ye_in, color_in), mode(mode_in) {
  object_type = 4;
  color = color_in;
}

// Without move_first the surface must already stand at p1: the dash walk computes its positions
// from p1 but draws from wherever the surface is.
void tline::draw_in_mode(bool move_first) {
  drawing_surface* s = dc();
  if (!s) return;
  select_pen(color);
  if (move_first) p1.move_to();
  // Other modes are solid and leave the dash state alone. The test also bounds the index into
  // line_mode_def.
  if (mode < 2 || mode > 9) {
    s->line_to(px(p2.x), py(p2.y));
    return;
  }
  // Dash pattern: walk along the line interval by interval, drawing the even
  // intervals and moving over the odd ones, continuing the shared state.
  drawing_state& d = drawing();
  const line_mode_rec& pattern = line_mode_def[static_cast<std::size_t>(mode)];
  double cx = p1.x, cy = p1.y;
  const double ex = p2.x, ey = p2.y;
  double dist = std::hypot(ex - cx, ey - cy);
  long guard = 0;
  // Each pass uses up one whole interval. With intervals 3 and 2 and a fresh state, a 9 mm line
  // draws 0 to 3, skips to 5, draws to 8 and leaves the loop with 1 mm to go. The step limit ends
  // the walk when the intervals have zero length and dist no longer shrinks.
  while (dist > d.line_mode_left && guard++ < 1000000) {
    // The share of the remaining way that the interval covers, so the step is exactly
    // line_mode_left long.
    const double f = d.line_mode_left / dist;
    cx += (ex - cx) * f;
    cy += (ey - cy) * f;
    const int qx = round_pixel(xs(static_cast<float>(cx))), qy = round_pixel(ys(static_cast<float>(cy)));
    if (d.line_mode_last % 2 != 0)
      s->move_to(qx, qy);
    else
      s->line_to(qx, qy);
    d.line_mode_last = (d.line_mode_last + 1) % pattern.no_intervals;
    d.line_mode_left = pattern.length_of_interval[static_cast<std::size_t>(d.line_mode_last)];
    dist = std::hypot(ex - cx, ey - cy);
  }
  if (d.line_mode_last % 2 != 0)
    s->move_to(px(p2.x), py(p2.y));
  else
    s->line_to(px(p2.x), py(p2.y));
  // Keeps the unused part of the interval for the next line; in the 9 mm example 1 mm of gap is
  // left. This lets the pattern run on around the corners of a polyline drawn with pd_plot.
  d.line_mode_left = static_cast<float>(d.line_mode_left - dist);
}

void tline::plot() { draw_in_mode(true); }
void tline::pd_plot() { draw_in_mode(false); }

void tline::fast_plot() {
  select_pen(color);
  p1.move_to();
  // line_to selects the pen of p2, so that is the pen the stroke gets; the constructor gives both
  // ends the line's own. The dash state is not touched.
  p2.line_to();
}

float tline::distance(const tpoint& p) const {
  const double dx = static_cast<double>(p2.x) - p1.x, dy = static_cast<double>(p2.y) - p1.y;
  const double l2 = dx * dx + dy * dy;
  // A line of zero length has no direction, and dividing by l2 would fail.
  if (l2 <= 0.0) return length_of_vector(p1, p);
  // t is the position of the foot of the perpendicular, 0 at p1 and 1 at p2. For (0,0)-(10,0), the
  // point (4, 3) has t = 0.4 and distance 3, while (13, 4) has t = 1.3 and is measured to p2,
  // giving 5.
  const double t = ((static_cast<double>(p.x) - p1.x) * dx + (static_cast<double>(p.y) - p1.y) * dy) / l2;
  if (t < 0.0) return length_of_vector(p1, p);
  if (t > 1.0) return length_of_vector(p2, p);
  const double fx = p1.x + t * dx - p.x, fy = p1.y + t * dy - p.y;
  return static_cast<float>(std::sqrt(fx * fx + fy * fy));
}

void tline::move_by(float dx, float dy) {
  p1.move_by(dx, dy);
  p2.move_by(dx, dy);
}

void tline::Store(object_stream& s) const {
  tgraphic_object::Store(s);
  // The ends are written as complete point records with their own type and pen, so a line's record
  // holds three pens. Arrows, boxes and frames use the same layout.
  p1.Store(s);
  p2.Store(s);
  s.write_i32(mode);
}

void tline::load(object_stream& s) {
  tgraphic_object::load(s);
  p1.load(s);
  p2.load(s);
  mode = s.read_i32();
}

// ---- tarrow ----

tarrow::tarrow(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in)
    : tline(xs_in, ys_in, xe_in, ye_in, color_in, mode_in) {
  object_type = 5;
}

void tarrow::plot() {
  tline::plot();
  // Head: with u the unit vector along the shaft and v its normal, two
  // strokes to the tip from p2 - 4u + 2v and p2 - 4u - 2v (mm).
  const double dx = static_cast<double>(p2.x) - p1.x, dy = static_cast<double>(p2.y) - p1.y;
  double l = std::sqrt(dx * dx + dy * dy);
  // For a shaft of almost no length this keeps the division valid; the unit vectors then come out
  // near zero and the head shrinks to a dot at the tip.
  if (l < 0.001) l = 1.0;
  const double ux = dx / l, uy = dy / l, vx = -dy / l, vy = dx / l;
  // A shaft from (0,0) to (10,0) gets strokes from (6, 2) and (6, -2) to the tip. They are solid
  // whatever the mode of the shaft, and so do not disturb the dash state.
  for (int side : {1, -1}) {
    tline stroke(static_cast<float>(p2.x - 4 * ux + 2 * side * vx), static_cast<float>(p2.y - 4 * uy + 2 * side * vy),
                 p2.x, p2.y, color, 1);
    stroke.fast_plot();
  }
}

// ---- tbox, tframe_box ----

tbox::tbox(float xs_in, float ys_in, float xe_in, float ye_in, std::int16_t color_in, std::int32_t mode_in)
    : tline(xs_in, ys_in, xe_in, ye_in, color_in, mode_in) {
  object_type = 6;
}

void tbox::fill_with_current_pen_colour() {
  drawing_surface* s = dc();
  if (!s) return;
  brush_scope b(*s, brush_of_current_pen());
  s->rectangle(px(p1.x), py(p1.y), px(p2.x), py(p2.y));
}

void tbox::edges_in_pen_1() {
  if (mode != 2) return;
  // The frame takes a size, not a second corner: (2,3)-(7,9) becomes 5 by 6 at (2,3). It is built
  // in mode 1 because a frame in mode 2 draws axis arrows instead of edges.
  tframe_box edges(p1.x, p1.y, p2.x - p1.x, p2.y - p1.y, 1, 1);
  edges.plot();
}

void tbox::plot() {
  select_pen(color);
  // The fill has to come before the edges: it would paint over them, and drawing them changes the
  // current pen that supplies the fill colour.
  fill_with_current_pen_colour();
  edges_in_pen_1();
}

void tbox::plot_rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  SELECT_PEN_rgb(r, g, b);
  fill_with_current_pen_colour();
  edges_in_pen_1();
}

void tbox::plot_color(colorref c) {
  select_pen_color(c);
  fill_with_current_pen_colour();
  edges_in_pen_1();
}

void tbox::fast_plot() {
  select_pen(color);
  drawing_surface* s = dc();
  if (!s) return;
  const int x1 = px(p1.x), y1 = py(p1.y), x2 = px(p2.x), y2 = py(p2.y);
  // Separate lines instead of a rectangle call, so the surface's brush plays no part and the
  // interior stays as it was. The last line returns to the start to close the outline.
  s->move_to(x1, y1);
  s->line_to(x1, y2);
  s->line_to(x2, y2);
  s->line_to(x2, y1);
  s->line_to(x1, y1);
}

// Distance to the nearest edge, also for points inside: the centre of a 10 by 4 box is 2 away. Use
// inside() to tell whether a point lies within.
float tbox::distance(const tpoint& p) const {
  const tline edges[4] = {tline(p1.x, p1.y, p1.x, p2.y, color, 1), tline(p1.x, p2.y, p2.x, p2.y, color, 1),
                          tline(p2.x, p2.y, p2.x, p1.y, color, 1), tline(p2.x, p1.y, p1.x, p1.y, color, 1)};
  float best = edges[0].distance(p);
  for (int i = 1; i < 4; ++i) best = std::min(best, edges[i].distance(p));
  return best;
}

bool tbox::inside(const tpoint& p) const {
  // The corners may be given in any order, so they are sorted first. A box without width or height
  // contains no point.
  const float xlo = std::min(p1.x, p2.x), xhi = std::max(p1.x, p2.x);
  const float ylo = std::min(p1.y, p2.y), yhi = std::max(p1.y, p2.y);
  return p.x > xlo && p.x < xhi && p.y > ylo && p.y < yhi;
}

tframe_box::tframe_box(float x_in, float y_in, float x_size_in, float y_size_in, std::int32_t color_in,
                       std::int32_t mode_in)
    : tbox(x_in, y_in, x_in + x_size_in, y_in + y_size_in, static_cast<std::int16_t>(color_in), mode_in) {
  object_type = 7;
}

void tframe_box::plot() {
  if (mode == 2) {
    tarrow up(p1.x, p1.y, p1.x, p2.y + 0.08f * (p2.y - p1.y), color, 1);
    up.plot();
    tarrow right(p1.x, p1.y, p2.x + 0.08f * (p2.x - p1.x), p1.y, color, 1);
    right.plot();
    return;
  }
  tbox::fast_plot();
}

// ---- tgrayscale_box ----

tgrayscale_box::tgrayscale_box(float xs_in, float ys_in, float xe_in, float ye_in, float y1_in, float y2_in,
                               float y3_in, float y4_in, colorref color_low_in, colorref color_high_in,
                               float z_min_in, float z_max_in)
    : tbox(xs_in, ys_in, xe_in, ye_in, 1, 1),
      y1(y1_in),
      y2(y2_in),
      y3(y3_in),
      y4(y4_in),
      z_min(z_min_in),
      z_max(z_max_in),
      color_low(static_cast<std::int32_t>(color_low_in)),
      color_high(static_cast<std::int32_t>(color_high_in)) {
  object_type = 9;
}

void tgrayscale_box::plot() {
  drawing_surface* s = dc();
  if (!s) return;
  const double xs0 = p1.x, ys0 = p1.y, xe = p2.x, ye = p2.y;
  // Truncating and adding one keeps cells at 1 mm or less up to the cap: 10.5 mm gives 11 cells.
  // There is at least one cell, so the divisions below are valid for an empty box. dx and dy keep
  // their sign, which handles reversed corners.
  const int nx = static_cast<int>(std::min(std::fabs(xe - xs0), 100000.0)) + 1;
  const int ny = static_cast<int>(std::min(std::fabs(ye - ys0), 100000.0)) + 1;
  const double dx = (xe - xs0) / nx, dy = (ye - ys0) / ny;
  const auto low = static_cast<colorref>(color_low), high = static_cast<colorref>(color_high);
  auto mix = [](int lo, int hi, double f) { return round_pixel(lo + (hi - lo) * f); };
  for (int i = 1; i <= nx; ++i) {
    // Bilinear between y1 (xs,ys), y2 (xe,ys), y3 (xs,ye) and y4 (xe,ye).
    const double z1 = y1 + (static_cast<double>(y2) - y1) * (i - 0.5) / nx;
    // The -0.5 samples the middle of the cell: with 4 cells the first is taken at 0.125 of the
    // width.
    const double z2 = y3 + (static_cast<double>(y4) - y3) * (i - 0.5) / nx;
    for (int j = 1; j <= ny; ++j) {
      double z = z1 + (z2 - z1) * (j - 0.5) / ny;
      // std::clamp needs its lower bound first, but z_min may be the larger one for a reversed
      // scale. The fraction still runs from 0 at z_min to 1 at z_max: with 10 and 0, a value of
      // 2.5 gives -7.5 / -10 = 0.75.
      z = std::clamp(z, static_cast<double>(std::min(z_min, z_max)), static_cast<double>(std::max(z_min, z_max)));
      const double range = static_cast<double>(z_max) - z_min;
      // An empty value range would divide by zero; the whole box then takes color_low.
      const double f = range != 0.0 ? (z - z_min) / range : 0.0;
      const colorref c = make_rgb(mix(red_of(low), red_of(high), f), mix(green_of(low), green_of(high), f),
                                  mix(blue_of(low), blue_of(high), f));
      // Pen and brush share the colour, so the cells show no borders.
      select_pen_color(c);
      brush_scope b(*s, surface_brush{true, c});
      // Each cell reaches one pixel past the start of its neighbour in both directions, so
      // truncation leaves no gaps between cells.
      const int l = static_cast<int>(std::trunc(xs(static_cast<float>(xs0 + (i - 1) * dx))));
      const int t = static_cast<int>(std::trunc(ys(static_cast<float>(ys0 + (j - 1) * dy)))) + 1;
      const int r = static_cast<int>(std::trunc(xs(static_cast<float>(xs0 + i * dx)))) + 1;
      const int bt = static_cast<int>(std::trunc(ys(static_cast<float>(ys0 + j * dy))));
      s->rectangle(l, t, r, bt);
    }
  }
}

void tgrayscale_box::Store(object_stream& s) const {
  tbox::Store(s);
  for (float v : {y1, y2, y3, y4, z_min, z_max}) s.write_f32(v);
  s.write_i32(color_low);
  s.write_i32(color_high);
}

void tgrayscale_box::load(object_stream& s) {
  tbox::load(s);
  y1 = s.read_f32();
  y2 = s.read_f32();
  y3 = s.read_f32();
  y4 = s.read_f32();
  z_min = s.read_f32();
  z_max = s.read_f32();
  color_low = s.read_i32();
  color_high = s.read_i32();
}

// ---- tvector_text ----

tvector_text::tvector_text(float x_in, float y_in, std::uint8_t color_in, std::string text_in, float height_in,
                           float angle_in, std::int32_t x_justify_in, std::int32_t y_justify_in)
    : tpoint(x_in, y_in, color_in),
      text(std::move(text_in)),
      height(height_in),
      angle(angle_in),
      x_justify(x_justify_in),
      y_justify(y_justify_in) {
  object_type = 8;
}

int tvector_text::cell_height_pixels(float height_mm) {
  const drawing_state& d = drawing();
  // For 3 mm letters the cell is 5 mm; on a page 300 mm high with 6000 pixels that makes 100
  // pixels.
  return round_pixel(1.6666666666666667 * height_mm / d.pageheight * d.pixel_maxy);
}

float tvector_text::width(const std::string& teststring) const {
  // Written as a negated comparison so that a NaN height is refused as well.
  if (!(height > 0) || teststring.empty()) return 0.0f;
  const int normal = cell_height_pixels(height);
  const int small = round_pixel(0.7 * normal);
  int total = 0;
  // Markers add no width, as split_text has removed them; superscripts and subscripts are measured
  // in the 0.7 size they are drawn in.
  for (const text_segment& seg : split_text(teststring)) total += measure_pixels(seg.text, seg.small ? small : normal);
  return pixels_to_mm(total);
}

// Lays the runs out along a level line from the justified start, then turns the start of each run
// about the anchor (x, y); the font's own rotation tilts the letters to match.
void tvector_text::plot() {
  drawing_surface* s = dc();
  if (!s || !(height > 0) || text.empty()) return;
  const drawing_state& d = drawing();
  const surface_font saved_font = s->font();
  const colorref saved_colour = s->text_color();
  s->set_text_color(pen_colour(color));

  const int ox = px(x), oy = py(y);
  const float w = width(text);
  // With a width of 20 and x = 100, the text starts at 90 when centred, at 80 when it ends at x,
  // and at 100 otherwise.
  const float start_x = x_justify == 0 ? x - w / 2 : (x_justify == 1 ? x - w : x);
  const float base_y = y_justify == 0 ? y - height / 2 : (y_justify == 1 ? y - height : y);
  const int normal = cell_height_pixels(height);
  const int small = round_pixel(0.7 * normal);
  // The font takes its rotation in tenths of a degree, so 30 degrees become 300.
  const int escapement = round_pixel(10.0 * angle);
  // Negative because pixel y grows downward. At 90 degrees a cursor 10 pixels right of the anchor
  // lands 10 pixels above it, which is counter-clockwise on the page.
  const double a = -static_cast<double>(angle) * std::numbers::pi / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);

  int cx = px(start_x);
  for (const text_segment& seg : split_text(text)) {
    // For a height of 10 mm a superscript stands 4.5 mm above the baseline and a subscript 3 mm
    // below it.
    const float seg_base = seg.shift > 0 ? base_y + 0.45f * height : (seg.shift < 0 ? base_y - 0.3f * height : base_y);
    const int cy = py(seg_base);
    // The cursor turned about the anchor by the text's angle.
    const int tx = round_pixel((cx - ox) * ca - (cy - oy) * sa + ox);
    const int ty = round_pixel((cx - ox) * sa + (cy - oy) * ca + oy);
    s->set_font({face_name(), seg.small ? small : normal, escapement});
    s->text_out(tx, ty, seg.text);
    // Advance by the segment's width at the normal height, 0.7 of it when small.
    const float seg_w = pixels_to_mm(measure_pixels(seg.text, normal));
    // cx stays on the level line and is turned only when used, so rounding from the rotation does
    // not add up. The page offset that xs includes is taken off, since this is a length.
    cx += round_pixel(xs(seg.small ? 0.7f * seg_w : seg_w)) - d.pixel_offset_x;
  }
  s->set_font(saved_font);
  s->set_text_color(saved_colour);
}

float tvector_text::distance(const tpoint& p) const {
  // Turn p - anchor by -angle into the text's frame and test its box (2 mm slack).
  const double a = -static_cast<double>(angle) * std::numbers::pi / 180.0;
  const double rx0 = static_cast<double>(p.x) - x, ry0 = static_cast<double>(p.y) - y;
  const double rx = rx0 * std::cos(a) - ry0 * std::sin(a);
  const double ry = rx0 * std::sin(a) + ry0 * std::cos(a);
  // Needs a surface to measure on; without one the width is 0 and only points near the start of
  // the text can match.
  const double w = width(text);
  const double x0 = x_justify == 0 ? -w / 2 : (x_justify == 1 ? -w : 0.0);
  const double y0 = y_justify == 0 ? -height / 2.0 : (y_justify == 1 ? -static_cast<double>(height) : 0.0);
  const bool near = x0 - 2 < rx && rx < x0 + w + 2 && y0 - 2 < ry && ry < y0 + height - 2;
  // A hit-or-miss answer, not a true distance: 0 within the box, 4 elsewhere.
  return near ? 0.0f : 4.0f;
}

void tvector_text::Store(object_stream& s) const {
  tpoint::Store(s);
  save_string_to_stream(text, s);
  s.write_f32(height);
  s.write_f32(angle);
  s.write_i32(x_justify);
  s.write_i32(y_justify);
}

// The face is not part of the record; it comes from the drawing state at each plot, so a loaded
// text appears in whatever face is set then.
void tvector_text::load(object_stream& s) {
  tpoint::load(s);
  load_string_from_stream(text, s);
  height = s.read_f32();
  angle = s.read_f32();
  x_justify = s.read_i32();
  y_justify = s.read_i32();
}
