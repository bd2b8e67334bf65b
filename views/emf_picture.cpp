#include "views/emf_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_encoding.h"

namespace {

constexpr std::uint32_t emr_header = 1, emr_eof = 14;
constexpr std::uint32_t emf_signature = 0x464D4520;  // " EMF"
constexpr std::size_t header_min = 88;

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t i32_at(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int32_t>(u32_at(b, at)); }
std::int16_t i16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}
float f32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint32_t u = u32_at(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// 2-D affine transform x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  xform then(const xform& o) const {  // apply this, then o
    return {m11 * o.m11 + m12 * o.m21, m11 * o.m12 + m12 * o.m22, m21 * o.m11 + m22 * o.m21,
            m21 * o.m12 + m22 * o.m22, dx * o.m11 + dy * o.m21 + o.dx, dx * o.m12 + dy * o.m22 + o.dy};
  }
};

struct gdi_object {
  enum kind_t { none, pen, brush, font } kind = none;
  surface_pen p;
  surface_brush b;
  double font_height = 0;
  int escapement = 0;
  bool bold = false;
  std::string face;
};

struct dc_state {
  xform world;
  std::int32_t map_mode = 1;  // MM_TEXT
  double win_org_x = 0, win_org_y = 0, win_ext_x = 1, win_ext_y = 1;
  double vp_org_x = 0, vp_org_y = 0, vp_ext_x = 1, vp_ext_y = 1;
  surface_pen pen{pen_style::solid, 1, 0};
  surface_brush brush{true, make_rgb(255, 255, 255)};
  gdi_object font{gdi_object::font, {}, {}, 12, 0, false, "Arial"};
  colorref text_color = 0;
  std::uint32_t text_align = 0;
  double cur_x = 0, cur_y = 0;
};

class player {
 public:
  player(const std::vector<std::uint8_t>& b, drawing_surface& c, int left, int top, int right, int bottom)
      : b_(b), c_(c) {
    // The frame (0.01 mm) in reference-device pixels is stretched into the target.
    const double dev_x = i32_at(b, 72), dev_y = i32_at(b, 76), mm_x = i32_at(b, 80), mm_y = i32_at(b, 84);
    const double sx = mm_x > 0 ? dev_x / (mm_x * 100.0) : 1.0, sy = mm_y > 0 ? dev_y / (mm_y * 100.0) : 1.0;
    double fl = i32_at(b, 24) * sx, ft = i32_at(b, 28) * sy, fr = i32_at(b, 32) * sx, fb = i32_at(b, 36) * sy;
    if (!(fr > fl) || !(fb > ft)) {  // no frame: the bounds
      fl = i32_at(b, 8);
      ft = i32_at(b, 12);
      fr = i32_at(b, 16) + 1.0;
      fb = i32_at(b, 20) + 1.0;
    }
    if (!(fr > fl)) fr = fl + 1;
    if (!(fb > ft)) fb = ft + 1;
    kx_ = (right - left) / (fr - fl);
    ky_ = (bottom - top) / (fb - ft);
    ox_ = left - fl * kx_;
    oy_ = top - ft * ky_;
  }

  void run() {
    const std::size_t length = u32_at(b_, 48);
    std::size_t at = 0;
    while (at + 8 <= length && at + 8 <= b_.size()) {
      const std::uint32_t type = u32_at(b_, at), size = u32_at(b_, at + 4);
      if (size < 8 || at + size > b_.size()) break;
      record(type, at, size);
      if (type == emr_eof) break;
      at += size;
    }
    c_.set_pen(saved_pen_);
    c_.set_brush(saved_brush_);
    c_.set_font(saved_font_);
    c_.set_text_color(saved_text_);
  }

 private:
  // Logical to target pixels.
  pixel_point to_pixel(double x, double y) const {
    const xform& w = s_.world;
    const double px = w.m11 * x + w.m21 * y + w.dx, py = w.m12 * x + w.m22 * y + w.dy;
    double dx = px, dy = py;
    if (s_.map_mode != 1) {
      dx = (px - s_.win_org_x) * (s_.win_ext_x != 0 ? s_.vp_ext_x / s_.win_ext_x : 1.0) + s_.vp_org_x;
      dy = (py - s_.win_org_y) * (s_.win_ext_y != 0 ? s_.vp_ext_y / s_.win_ext_y : 1.0) + s_.vp_org_y;
    } else {
      dx = px - s_.win_org_x + s_.vp_org_x;
      dy = py - s_.win_org_y + s_.vp_org_y;
    }
    return {round_pixel(ox_ + dx * kx_), round_pixel(oy_ + dy * ky_)};
  }
  double scale_y() const {
    double s = std::fabs(s_.world.m22);
    if (s_.map_mode != 1 && s_.win_ext_y != 0) s *= std::fabs(s_.vp_ext_y / s_.win_ext_y);
    return s * std::fabs(ky_);
  }
  double scale_x() const {
    double s = std::fabs(s_.world.m11);
    if (s_.map_mode != 1 && s_.win_ext_x != 0) s *= std::fabs(s_.vp_ext_x / s_.win_ext_x);
    return s * std::fabs(kx_);
  }
  void apply_tools() {
    surface_pen p = s_.pen;
    p.width = std::max(1, static_cast<int>(std::lround(p.width * scale_x())));
    c_.set_pen(p);
    c_.set_brush(s_.brush);
  }

  std::vector<pixel_point> points(std::size_t at, std::size_t end, std::uint32_t count, bool sixteen) {
    std::vector<pixel_point> r;
    const std::size_t step = sixteen ? 4 : 8;
    for (std::uint32_t i = 0; i < count && at + step * (i + 1) <= end; ++i) {
      const std::size_t p = at + step * i;
      const double x = sixteen ? i16_at(b_, p) : i32_at(b_, p);
      const double y = sixteen ? i16_at(b_, p + 2) : i32_at(b_, p + 4);
      r.push_back(to_pixel(x, y));
    }
    return r;
  }
  // Cubic Béziers: start point, then (control, control, end) triples.
  static std::vector<pixel_point> flatten(const std::vector<pixel_point>& p) {
    std::vector<pixel_point> r;
    if (p.empty()) return r;
    r.push_back(p[0]);
    for (std::size_t i = 1; i + 2 < p.size(); i += 3) {
      const pixel_point a = p[i - 1], b = p[i], c = p[i + 1], d = p[i + 2];
      for (int k = 1; k <= 16; ++k) {
        const double t = k / 16.0, u = 1 - t;
        const double x = u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x;
        const double y = u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y;
        r.push_back({round_pixel(x), round_pixel(y)});
      }
    }
    return r;
  }

  void record(std::uint32_t type, std::size_t at, std::uint32_t size) {
    const std::size_t end = at + size, d = at + 8;
    switch (type) {
      case 2: case 3: case 4: case 5: case 6:  // 32-bit poly records
      case 85: case 86: case 87: case 88: case 89: {  // 16-bit
        const bool sixteen = type >= 85;
        const std::uint32_t base = sixteen ? type - 83 : type;
        const std::uint32_t count = u32_at(b_, d + 16);
        std::vector<pixel_point> pts = points(d + 20, end, count, sixteen);
        apply_tools();
        if (base == 5 || base == 6) pts.insert(pts.begin(), to_pixel(s_.cur_x, s_.cur_y));
        if (base == 2 || base == 5) pts = flatten(pts);
        if (base == 3)
          c_.polygon(pts);
        else
          c_.polyline(pts);
        if ((base == 5 || base == 6) && count > 0) {
          const std::size_t last = d + 20 + (sixteen ? 4 : 8) * (count - 1);
          s_.cur_x = sixteen ? i16_at(b_, last) : i32_at(b_, last);
          s_.cur_y = sixteen ? i16_at(b_, last + 2) : i32_at(b_, last + 4);
        }
        break;
      }
      case 7: case 8: case 90: case 91: {  // poly-poly records
        const bool sixteen = type >= 90;
        const bool polygon = type == 8 || type == 91;
        const std::uint32_t n = u32_at(b_, d + 16);
        std::size_t p = d + 24 + 4 * static_cast<std::size_t>(n);
        apply_tools();
        for (std::uint32_t i = 0; i < n && d + 24 + 4 * i + 4 <= end; ++i) {
          const std::uint32_t count = u32_at(b_, d + 24 + 4 * i);
          const auto pts = points(p, end, count, sixteen);
          if (polygon)
            c_.polygon(pts);
          else
            c_.polyline(pts);
          p += (sixteen ? 4 : 8) * static_cast<std::size_t>(count);
        }
        break;
      }
      case 9: s_.win_ext_x = i32_at(b_, d); s_.win_ext_y = i32_at(b_, d + 4); break;
      case 10: s_.win_org_x = i32_at(b_, d); s_.win_org_y = i32_at(b_, d + 4); break;
      case 11: s_.vp_ext_x = i32_at(b_, d); s_.vp_ext_y = i32_at(b_, d + 4); break;
      case 12: s_.vp_org_x = i32_at(b_, d); s_.vp_org_y = i32_at(b_, d + 4); break;
      case 17: s_.map_mode = i32_at(b_, d); break;
      case 22: s_.text_align = u32_at(b_, d); break;
      case 24: s_.text_color = u32_at(b_, d) & 0xFFFFFF; break;
      case 27: s_.cur_x = i32_at(b_, d); s_.cur_y = i32_at(b_, d + 4); break;
      case 54: {
        apply_tools();
        const pixel_point a = to_pixel(s_.cur_x, s_.cur_y);
        s_.cur_x = i32_at(b_, d);
        s_.cur_y = i32_at(b_, d + 4);
        const pixel_point e = to_pixel(s_.cur_x, s_.cur_y);
        c_.draw_line(a.x, a.y, e.x, e.y);
        break;
      }
      case 33: stack_.push_back(s_); break;
      case 34: {
        const std::int32_t rel = i32_at(b_, d);
        if (rel < 0) {
          for (std::int32_t i = 0; i < -rel - 1 && !stack_.empty(); ++i) stack_.pop_back();
          if (!stack_.empty()) {
            s_ = stack_.back();
            stack_.pop_back();
          }
        }
        break;
      }
      case 35: s_.world = read_xform(d); break;
      case 36: {
        const xform x = read_xform(d);
        const std::uint32_t mode = u32_at(b_, d + 24);
        if (mode == 1) s_.world = xform{};
        if (mode == 2) s_.world = x.then(s_.world);
        if (mode == 3) s_.world = s_.world.then(x);
        break;
      }
      case 37: select(u32_at(b_, d)); break;
      case 38: {  // CREATEPEN: ih, style, width (x), colour
        gdi_object o;
        o.kind = gdi_object::pen;
        o.p = make_pen(u32_at(b_, d + 4), i32_at(b_, d + 8), u32_at(b_, d + 16));
        store(u32_at(b_, d), o);
        break;
      }
      case 95: {  // EXTCREATEPEN: ih, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
        gdi_object o;
        o.kind = gdi_object::pen;
        o.p = make_pen(u32_at(b_, d + 20), i32_at(b_, d + 24), u32_at(b_, d + 32));
        if (u32_at(b_, d + 28) == 1) o.p.style = pen_style::null;
        store(u32_at(b_, d), o);
        break;
      }
      case 39: {  // CREATEBRUSHINDIRECT: ih, style, colour, hatch
        gdi_object o;
        o.kind = gdi_object::brush;
        o.b = surface_brush{u32_at(b_, d + 4) != 1, u32_at(b_, d + 8) & 0xFFFFFF};
        store(u32_at(b_, d), o);
        break;
      }
      case 82: {  // EXTCREATEFONTINDIRECTW: ih, LOGFONTW
        gdi_object o;
        o.kind = gdi_object::font;
        o.font_height = std::fabs(static_cast<double>(i32_at(b_, d + 4)));
        o.escapement = i32_at(b_, d + 12);
        o.bold = i32_at(b_, d + 20) >= 600;
        std::u16string face;
        for (std::size_t i = 0; i < 32 && d + 32 + 2 * i + 2 <= end; ++i) {
          const char16_t ch = static_cast<char16_t>(b_[d + 32 + 2 * i] | (b_[d + 33 + 2 * i] << 8));
          if (ch == 0) break;
          face += ch;
        }
        o.face = utf16_to_utf8(face);
        store(u32_at(b_, d), o);
        break;
      }
      case 40: {
        const std::uint32_t ih = u32_at(b_, d);
        if (ih < objects_.size()) objects_[ih] = gdi_object{};
        break;
      }
      case 42: case 43: case 44: {
        apply_tools();
        const pixel_point a = to_pixel(i32_at(b_, d), i32_at(b_, d + 4));
        const pixel_point e = to_pixel(i32_at(b_, d + 8), i32_at(b_, d + 12));
        if (type == 42)
          c_.ellipse(a.x, a.y, e.x, e.y);
        else
          c_.rectangle(a.x, a.y, e.x, e.y);
        break;
      }
      case 84: text(d, end); break;
      case 81: stretch_dib(d, end); break;
      default: break;
    }
  }

  // EMR_STRETCHDIBITS of an uncompressed 24- or 32-bit bitmap: the source
  // rectangle stretched into the destination (other bitmaps are passed over).
  void stretch_dib(std::size_t d, std::size_t end) {
    if (d + 72 > end) return;
    const std::int32_t x_dest = i32_at(b_, d + 16), y_dest = i32_at(b_, d + 20);
    const std::int32_t x_src = i32_at(b_, d + 24), y_src = i32_at(b_, d + 28);
    const std::int32_t cx_src = i32_at(b_, d + 32), cy_src = i32_at(b_, d + 36);
    const std::uint32_t off_bmi = u32_at(b_, d + 40), cb_bmi = u32_at(b_, d + 44);
    const std::uint32_t off_bits = u32_at(b_, d + 48), cb_bits = u32_at(b_, d + 52);
    const std::int32_t cx_dest = i32_at(b_, d + 64), cy_dest = i32_at(b_, d + 68);
    const std::size_t record_start = d - 8, bmi = record_start + off_bmi, bits = record_start + off_bits;
    if (cb_bmi < 40 || off_bmi < 80 || bmi + 40 > end || bits > end || cb_bits > end - bits) return;
    const std::int32_t w = i32_at(b_, bmi + 4), h_signed = i32_at(b_, bmi + 8);
    const int bit_count = static_cast<std::uint16_t>(i16_at(b_, bmi + 14));
    const std::uint32_t compression = u32_at(b_, bmi + 16);
    const std::int64_t h = h_signed < 0 ? -static_cast<std::int64_t>(h_signed) : h_signed;
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000 || compression != 0 || (bit_count != 24 && bit_count != 32)) return;
    const std::size_t stride = ((static_cast<std::size_t>(w) * static_cast<std::size_t>(bit_count) + 31) / 32) * 4;
    if (stride * static_cast<std::size_t>(h) > cb_bits) return;
    // The source rectangle, clipped to the bitmap (rows counted from the top).
    const std::int32_t sx0 = std::clamp(x_src, 0, w), sy0 = std::clamp(y_src, 0, static_cast<std::int32_t>(h));
    const std::int32_t sx1 = std::clamp(x_src + cx_src, 0, w),
                       sy1 = std::clamp(y_src + cy_src, 0, static_cast<std::int32_t>(h));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    surface_picture picture;
    picture.width = sx1 - sx0;
    picture.height = sy1 - sy0;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (std::int32_t y = sy0; y < sy1; ++y) {
      const std::size_t row = h_signed < 0 ? static_cast<std::size_t>(y) : static_cast<std::size_t>(h - 1 - y);
      for (std::int32_t x = sx0; x < sx1; ++x) {
        const std::size_t p = bits + row * stride + static_cast<std::size_t>(x) * static_cast<std::size_t>(bit_count / 8);
        const std::uint32_t bgr = static_cast<std::uint32_t>(b_[p]) | (static_cast<std::uint32_t>(b_[p + 1]) << 8) |
                                  (static_cast<std::uint32_t>(b_[p + 2]) << 16);
        // BI_RGB has no alpha: every pixel is opaque.
        picture.pixels.push_back(0xFF000000u | bgr);
      }
    }
    const pixel_point a = to_pixel(x_dest, y_dest), e = to_pixel(x_dest + cx_dest, y_dest + cy_dest);
    c_.draw_picture(std::min(a.x, e.x), std::min(a.y, e.y), std::max(a.x, e.x), std::max(a.y, e.y), picture);
  }

  xform read_xform(std::size_t d) const {
    return {f32_at(b_, d), f32_at(b_, d + 4), f32_at(b_, d + 8), f32_at(b_, d + 12), f32_at(b_, d + 16),
            f32_at(b_, d + 20)};
  }
  static surface_pen make_pen(std::uint32_t style, std::int32_t width, std::uint32_t colour) {
    surface_pen p;
    const std::uint32_t s = style & 0xF;
    p.style = s <= 4 ? static_cast<pen_style>(s) : pen_style::null;
    p.width = width < 1 ? 1 : width;
    p.color = colour & 0xFFFFFF;
    return p;
  }
  void store(std::uint32_t ih, const gdi_object& o) {
    if (ih > 65535) return;
    if (ih >= objects_.size()) objects_.resize(ih + 1);
    objects_[ih] = o;
  }
  void select(std::uint32_t ih) {
    if (ih & 0x80000000u) {  // stock objects
      switch (ih & 0xFF) {
        case 0: s_.brush = {true, make_rgb(255, 255, 255)}; break;
        case 1: s_.brush = {true, make_rgb(192, 192, 192)}; break;
        case 2: s_.brush = {true, make_rgb(128, 128, 128)}; break;
        case 3: s_.brush = {true, make_rgb(64, 64, 64)}; break;
        case 4: s_.brush = {true, 0}; break;
        case 5: s_.brush.solid = false; break;
        case 6: s_.pen = {pen_style::solid, 1, make_rgb(255, 255, 255)}; break;
        case 7: s_.pen = {pen_style::solid, 1, 0}; break;
        case 8: s_.pen.style = pen_style::null; break;
        default: break;
      }
      return;
    }
    if (ih >= objects_.size()) return;
    const gdi_object& o = objects_[ih];
    if (o.kind == gdi_object::pen) s_.pen = o.p;
    if (o.kind == gdi_object::brush) s_.brush = o.b;
    if (o.kind == gdi_object::font) s_.font = o;
  }
  void text(std::size_t d, std::size_t end) {
    // bounds(16) graphics mode, x scale, y scale (12), then EMRTEXT.
    const std::size_t t = d + 28;
    const double x = i32_at(b_, t), y = i32_at(b_, t + 4);
    const std::uint32_t n = u32_at(b_, t + 8), off = u32_at(b_, t + 12);
    const std::size_t record_start = d - 8;
    if (n == 0 || record_start + off + 2 * static_cast<std::size_t>(n) > end) return;
    std::u16string s;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t p = record_start + off + 2 * i;
      s += static_cast<char16_t>(b_[p] | (b_[p + 1] << 8));
    }
    const std::string text = utf16_to_utf8(s);
    surface_font f;
    f.face = s_.font.face.empty() ? "Arial" : s_.font.face;
    f.cell_height = std::max(1, static_cast<int>(std::lround(s_.font.font_height * scale_y())));
    f.escapement = s_.font.escapement;
    f.bold = s_.font.bold;
    c_.set_font(f);
    c_.set_text_color(s_.text_color);
    const text_size size = c_.text_extent(text);
    pixel_point p = to_pixel(x, y);
    const std::uint32_t h = s_.text_align & 6, v = s_.text_align & 24;
    if (h == 6) p.x -= size.width / 2;
    if (h == 2) p.x -= size.width;
    if (v == 0) p.y += size.ascent;                  // top
    if (v == 8) p.y -= size.height - size.ascent;    // bottom
    c_.text_out(p.x, p.y, text);
  }

  const std::vector<std::uint8_t>& b_;
  drawing_surface& c_;
  double kx_ = 1, ky_ = 1, ox_ = 0, oy_ = 0;
  dc_state s_;
  std::vector<dc_state> stack_;
  std::vector<gdi_object> objects_;
  surface_pen saved_pen_ = c_.pen();
  surface_brush saved_brush_ = c_.brush();
  surface_font saved_font_ = c_.font();
  colorref saved_text_ = c_.text_color();
};

}  // namespace

bool emf_picture::valid(const std::vector<std::uint8_t>& b) {
  if (b.size() < header_min || u32_at(b, 0) != emr_header || u32_at(b, 40) != emf_signature) return false;
  const std::size_t length = u32_at(b, 48);
  if (length != b.size()) return false;
  std::size_t at = 0;
  while (at + 8 <= length) {
    const std::uint32_t type = u32_at(b, at), size = u32_at(b, at + 4);
    if (size < 8 || size % 4 != 0 || at + size > length) return false;
    at += size;
    if (type == emr_eof) return at == length;
  }
  return false;
}

bool emf_picture::assign(std::vector<std::uint8_t> bytes) {
  if (!valid(bytes)) return false;
  bytes_ = std::move(bytes);
  return true;
}

void emf_picture::read(object_stream& stream) {
  const std::size_t start = stream.position();
  if (stream.remaining() < header_min) throw stream_error("Stream too short for a metafile picture");
  std::vector<std::uint8_t> head = stream.read_bytes(header_min);
  if (u32_at(head, 0) != emr_header || u32_at(head, 40) != emf_signature)
    throw stream_error("No metafile picture in stream");
  const std::size_t length = u32_at(head, 48);
  if (length < header_min || length - header_min > stream.remaining())
    throw stream_error("Stream too short for a metafile picture");
  stream.seek(start);
  std::vector<std::uint8_t> all = stream.read_bytes(length);
  if (!assign(std::move(all))) {
    bytes_.clear();
    show_error_message("EInvalidGraphic error handled");
  }
}

void emf_picture::write_bytes_to(object_stream& stream) const { stream.write_bytes(bytes_); }

int emf_picture::frame_width() const { return empty() ? 0 : i32_at(bytes_, 32) - i32_at(bytes_, 24); }
int emf_picture::frame_height() const { return empty() ? 0 : i32_at(bytes_, 36) - i32_at(bytes_, 28); }

float emf_picture::aspect_ratio() const {
  const int w = frame_width();
  return w == 0 ? 1.0f : static_cast<float>(frame_height()) / static_cast<float>(w);
}

void emf_picture::play(drawing_surface& canvas, int left, int top, int right, int bottom) const {
  if (empty()) return;
  player(bytes_, canvas, left, top, right, bottom).run();
}

bool emf_picture::load_file(const std::string& file_name) {
  // Metafiles of pages and controls hold drawing records and a few embedded
  // bitmaps: a few megabytes.
  constexpr file_size_limit metafile_limit{std::uint64_t{64} << 20, "metafile"};
  auto bytes = read_file_bytes_or_show_refusal(file_name, metafile_limit, refusal_shown::as_error);
  return bytes && assign(std::move(*bytes));
}

bool emf_picture::save_file(const std::string& file_name) const {
  return !empty() && save_file_atomically(file_name, bytes_);
}
