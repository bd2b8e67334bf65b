#include "core/plot_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/drawing_surface.h"
#include "core/graphic_primitives.h"
#include "core/plot_parameters.h"
#include "core/plot_text.h"
#include "core/user_interaction.h"

namespace {

constexpr int tick_limit = 10000;  // no axis draws more ticks or grid lines than this
constexpr int decimals_limit = 15;

std::string trim_left(const std::string& s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

std::string trim(const std::string& s) {
  std::string r = trim_left(s);
  const auto p = r.find_last_not_of(' ');
  return p == std::string::npos ? std::string() : r.substr(0, p + 1);
}

std::string pad_left(std::string s, int width) {
  if (width > 255) width = 255;
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// A factor of 0 would divide by zero; it is taken as 1.
long double effective_factor(float factor) { return factor == 0.0f ? 1.0L : static_cast<long double>(factor); }

// Tick values of a linear axis: multiples of t from the first tick towards
// max while within max + 1e-5 of the range (both directions of an axis).
std::vector<long double> linear_tick_values(float min, float max, float t) {
  std::vector<long double> v;
  if (!(t > 0.0f) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(t)) return v;
  const long double first = find_first_tick(min, max, t);
  const long double range = static_cast<long double>(max) - min;
  if (max >= min) {
    const long double end = max + 1e-5L * range;
    for (long double x = first; x <= end && static_cast<int>(v.size()) < tick_limit; x += t) v.push_back(x);
  } else {
    const long double end = max + 1e-5L * range;  // range < 0: slightly beyond max
    for (long double x = first; x >= end && static_cast<int>(v.size()) < tick_limit; x -= t) v.push_back(x);
  }
  return v;
}

float text_width_mm(const std::string& text, float letter_height) {
  tvector_text t(0, 0, 1, text, letter_height, 0, -1, -1);
  return t.width(text);
}

// Whether the labels of tick distance t with d decimals fit: the widest label
// with 30 % spacing is narrower than the distance of two ticks in mm.
bool labels_fit(float min, float max, float factor, float len, float letter_height, float t, int d,
                bool logarithmic) {
  float widest = 0.0f;
  if (!logarithmic) {
    for (long double v : linear_tick_values(min, max, t))
      widest = std::max(widest, text_width_mm(linear_tick_label(v, factor, d), letter_height));
  }
  return 1.3 * widest < static_cast<double>(len) * t / (static_cast<double>(max) - min);
}

void draw_text(float x, float y, int pen, const std::string& text, float height, float angle, int xj, int yj) {
  tvector_text t(x, y, static_cast<std::uint8_t>(pen < 0 || pen > 255 ? 1 : pen), text, height, angle, xj, yj);
  t.plot();
}

void draw_line(float x1, float y1, float x2, float y2, int pen, int mode) {
  tline l(x1, y1, x2, y2, static_cast<std::int16_t>(pen), mode);
  l.plot();
}

void reset_dash_state() {
  drawing().line_mode_left = 0.0f;
  drawing().line_mode_last = 0;
}

// Automatic scaling of frame mode 99.
void auto_scale(std::span<const float> datax, std::span<const float> datay, bool equidistant, float data_xmin,
                float data_xmax, std::int32_t n, xy_plotparameter_object& p) {
  p.frame_mode = 3;
  axis_object& xa = *p.x_axis;
  axis_object& ya = *p.y_axis;
  ya.data_min = min_of_field(datay, n);
  ya.data_max = max_of_field(datay, n);
  if (ya.data_max == ya.data_min) ya.data_max = ya.data_min + 1;
  if (xa.len < 5) xa.len = 5;
  if (ya.len < 5) ya.len = 5;
  ya.tick_length = 0;
  if (equidistant) {
    xa.data_min = data_xmin;
    xa.data_max = data_xmax;
  } else {
    xa.data_min = min_of_field(datax, n);
    xa.data_max = max_of_field(datax, n);
  }
  if (xa.data_max == xa.data_min) xa.data_max = xa.data_min + 1;
  xa.tick_length = 0;
}

void auto_ticks(axis_object& a, bool vertical) {
  if (a.logarithmic()) return;
  if (!std::isfinite(a.data_min) || !std::isfinite(a.data_max)) return;
  if (a.data_max == a.data_min) a.data_max = a.data_min + 1;
  // More than 40 ticks (or a tick distance that cannot step) asks for an automatic one.
  if (std::fabs(static_cast<double>(a.data_max) - a.data_min) / 40.0 > a.tick_length || !(a.tick_length > 0))
    a.tick_length = 0;
  if (a.tick_length == 0) {
    const float lo = std::min(a.data_min, a.data_max), hi = std::max(a.data_min, a.data_max);
    a.tick_length = find_tick_length(lo, hi, a.factor, a.offset, a.len, a.letter_height, vertical, a.decimals);
  }
}

double log10d(float v) { return std::log10(static_cast<double>(v)); }

bool log_limits_ok(const axis_object& a) { return a.data_min > 0 && a.data_max > 0 && a.data_min != a.data_max; }

// Grid positions (mm along the axis) of an axis.
std::vector<float> grid_positions(const axis_object& a) {
  std::vector<float> pos;
  if (a.logarithmic()) {
    if (!log_limits_ok(a)) return pos;
    const float lo = std::min(a.data_min, a.data_max), hi = std::max(a.data_min, a.data_max);
    const int m = static_cast<int>(std::trunc(log10d(lo)));
    for (int e = m - 1; static_cast<int>(pos.size()) < tick_limit; ++e) {
      bool beyond = false;
      for (int k = 1; k <= 9; ++k) {
        const double v = k * std::pow(10.0, e);
        if (v > hi) {
          beyond = true;
          break;
        }
        if (v >= lo) pos.push_back(a.to_mm(static_cast<float>(v)));
      }
      if (beyond) break;
    }
    return pos;
  }
  const float t = a.tick_length;
  if (!(t > 0.0f) || !std::isfinite(a.data_min) || !std::isfinite(a.data_max)) return pos;
  const long double first = find_first_tick(a.data_min, a.data_max, t);
  const long double min = a.data_min, max = a.data_max;
  const long double dir = max >= min ? 1.0L : -1.0L;
  long double v = first;
  if (dir * (v - min) <= 0) v += dir * t;  // a line on the lower end is the frame
  for (; dir * v <= dir * (max - dir * 0.01L * t) && static_cast<int>(pos.size()) < tick_limit; v += dir * t) {
    const double m = (static_cast<double>(v) - a.data_min) * a.len / (static_cast<double>(a.data_max) - a.data_min) +
                     a.offset;
    pos.push_back(static_cast<float>(m));
  }
  return pos;
}

void draw_x_grid(const xy_plotparameter_object& p) {
  const axis_object& ya = *p.y_axis;
  for (float x : grid_positions(*p.x_axis)) {
    reset_dash_state();
    draw_line(x, ya.offset, x, ya.offset + ya.len, p.pen_grid, p.grid_line_mode);
  }
}

void draw_y_grid(const xy_plotparameter_object& p) {
  const axis_object& xa = *p.x_axis;
  for (float y : grid_positions(*p.y_axis)) {
    reset_dash_state();
    draw_line(xa.offset, y, xa.offset + xa.len, y, p.pen_grid, p.grid_line_mode);
  }
}

// Position of the value 0 on an axis whose range contains it, else nothing.
bool zero_position(const axis_object& a, float& m) {
  if (!(static_cast<double>(a.data_min) * a.data_max < 0)) return false;
  m = static_cast<float>(a.offset - static_cast<double>(a.len) * a.data_min / (static_cast<double>(a.data_max) - a.data_min));
  return true;
}

void draw_x_zero_line(const xy_plotparameter_object& p) {
  float x = 0;
  if (!zero_position(*p.x_axis, x)) return;
  reset_dash_state();
  draw_line(x, p.y_axis->offset, x, p.y_axis->offset + p.y_axis->len, p.pen_grid, p.grid_line_mode);
}

void draw_y_zero_line(const xy_plotparameter_object& p) {
  float y = 0;
  if (!zero_position(*p.y_axis, y)) return;
  reset_dash_state();
  draw_line(p.x_axis->offset, y, p.x_axis->offset + p.x_axis->len, y, p.pen_grid, p.grid_line_mode);
}

void solid_background(const xy_plotparameter_object& p) {
  const axis_object& xa = *p.x_axis;
  const axis_object& ya = *p.y_axis;
  tbox b(xa.offset, ya.offset, xa.offset + xa.len, ya.offset + ya.len, p.pen_grid, 1);
  b.plot();
}

void draw_frame(xy_plotparameter_object& p) {
  const axis_object& xa = *p.x_axis;
  const axis_object& ya = *p.y_axis;
  if (drawing().paint_mode == 0 && p.frame_mode != 9) {
    tbox white(xa.offset, ya.offset, xa.offset + xa.len, ya.offset + ya.len, 8, 1);
    white.plot();
  }
  const int fm = p.frame_mode;
  if (fm >= 13 && fm <= 18) {
    solid_background(p);
    const std::int16_t saved = p.pen_grid;
    p.pen_grid = p.pen_frame;
    if (fm == 13 || fm == 14) draw_x_grid(p);
    if (fm == 13 || fm == 15) draw_y_grid(p);
    if (fm == 16 || fm == 17) draw_x_zero_line(p);
    if (fm == 16 || fm == 18) draw_y_zero_line(p);
    p.pen_grid = saved;
  } else {
    if (fm == 3 || fm == 4) draw_x_grid(p);
    if (fm == 3 || fm == 5) draw_y_grid(p);
    if (fm == 6 || fm == 7) draw_x_zero_line(p);
    if (fm == 6 || fm == 8) draw_y_zero_line(p);
    if (fm == 9) solid_background(p);
  }
  tframe_box frame(xa.offset, ya.offset, xa.len, ya.len, p.pen_frame, p.frame_mode);
  frame.plot();
}

struct tick {
  float pos;  // mm along the axis
  std::string label;
};

std::vector<tick> axis_ticks(const axis_object& a, bool y_axis) {
  std::vector<tick> ticks;
  if (a.logarithmic()) {
    if (!log_limits_ok(a)) return ticks;
    const double lmin = log10d(a.data_min), lmax = log10d(a.data_max);
    const double lo = std::min(lmin, lmax), hi = std::max(lmin, lmax);
    int k = static_cast<int>(std::trunc(lo));
    if (k < lo) ++k;
    for (; k <= hi && static_cast<int>(ticks.size()) < tick_limit; ++k) {
      const double m = (k - lmin) * a.len / (lmax - lmin) + a.offset;
      ticks.push_back({static_cast<float>(m), "10^" + std::to_string(k) + "^"});
    }
    return ticks;
  }
  for (long double v : linear_tick_values(a.data_min, a.data_max, a.tick_length)) {
    const double m =
        (static_cast<double>(v) - a.data_min) * a.len / (static_cast<double>(a.data_max) - a.data_min) + a.offset;
    std::string label = plot_number_text(v / effective_factor(a.factor), a.decimals + 3, a.decimals);
    label = y_axis ? trim(label) : trim_left(label);
    if (string_zero(label) && !label.empty() && label[0] == '-') label.erase(0, 1);
    ticks.push_back({static_cast<float>(m), label});
  }
  return ticks;
}

void draw_x_axis(const xy_plotparameter_object& p) {
  const axis_object& xa = *p.x_axis;
  const axis_object& ya = *p.y_axis;
  const float lh = xa.letter_height;
  if (!(lh > 0)) return;
  // Labels that would run into each other (a fixed tick distance on a
  // narrow graph) are thinned evenly: every k-th tick is labelled, with the
  // smallest k for which two written labels keep half a letter height
  // apart (closer, digits of neighbours read as one number); all ticks stay.
  const std::vector<tick> ticks = axis_ticks(xa, false);
  const float gap = 0.5f * lh;  // half a letter height between two labels
  auto fits = [&](std::size_t k) {
    for (std::size_t i = k; i < ticks.size(); i += k) {
      const tick& a = ticks[i - k];
      const tick& b = ticks[i];
      const float ha = 0.5f * text_width_mm(a.label, lh), hb = 0.5f * text_width_mm(b.label, lh);
      if (std::fabs(b.pos - a.pos) < ha + hb + gap) return false;
    }
    return true;
  };
  std::size_t stride = 1;
  while (stride < ticks.size() && !fits(stride)) ++stride;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const tick& t = ticks[i];
    draw_line(t.pos, ya.offset, t.pos, ya.offset - 0.02f * ya.len, p.pen_frame, 1);
    if (i % stride == 0) draw_text(t.pos, ya.offset - 0.04f * ya.len, p.pen_frame, t.label, lh, 0, 0, 1);
  }
  draw_text(xa.offset + 0.7f * xa.len, ya.offset - 0.04f * ya.len - 1.8f * lh, p.pen_frame, axis_caption(xa), lh, 0,
            0, 1);
}

void draw_y_axis(const xy_plotparameter_object& p, bool at_right) {
  const axis_object& xa = *p.x_axis;
  const axis_object& ya = *p.y_axis;
  const float lh = ya.letter_height;
  if (!(lh > 0)) return;
  const std::vector<tick> ticks = axis_ticks(ya, true);
  float widest = 0;
  const float cy = ya.offset + 0.7f * ya.len;
  if (!at_right) {
    for (const tick& t : ticks) {
      draw_line(xa.offset, t.pos, xa.offset - 0.02f * xa.len, t.pos, p.pen_frame, 1);
      draw_text(xa.offset - 0.04f * xa.len, t.pos, p.pen_frame, t.label, lh, 0, 1, 0);
      widest = std::max(widest, text_width_mm(t.label, lh));
    }
    draw_text(xa.offset - 0.05f * xa.len - 1.4f * widest, cy, p.pen_frame, axis_caption(ya), lh, 90, 0, -1);
    return;
  }
  const float r = xa.offset + xa.len;
  for (const tick& t : ticks) widest = std::max(widest, text_width_mm(t.label, lh));
  for (const tick& t : ticks) {
    draw_line(r, t.pos, r + 0.02f * xa.len, t.pos, p.pen_data, 1);
    draw_text(r + 0.04f * xa.len + widest, t.pos, p.pen_data, t.label, lh, 0, 1, 0);
  }
  draw_text(r + 0.05f * xa.len + 1.4f * widest, cy, p.pen_data, axis_caption(ya), lh, 90, 0,
            ya.logarithmic() ? -1 : 1);
}

}  // namespace

// ---- number texts and labels ----

std::string plot_number_text(long double value, int width, int decimals) {
  if (std::isnan(value)) return pad_left("Nan", width);
  if (std::isinf(value)) return pad_left(value > 0 ? "+Inf" : "-Inf", width);
  const bool negative = value < 0;
  const long double mag = std::fabs(value);
  char buf[80];
  if (decimals < 0 || mag > 6.646e35L) {
    // Exponent form: sign place, one digit, '.', field - 9 digits (at most
    // 17), 'E', the exponent's sign and four digits.
    const int field = std::max(width, 10);
    const int digits = std::min(field - 9, 17);
    std::snprintf(buf, sizeof buf, "%.*Le", digits, mag);
    std::string s(buf);
    const auto e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return pad_left(std::string(negative ? "-" : " ") + s.substr(0, e) + ebuf, width);
  }
  if (decimals > 216) decimals = 216;
  // 18 significant digits of the exact value, then half away from zero at the
  // last written digit.
  std::snprintf(buf, sizeof buf, "%.17Le", mag);
  std::string mant;
  for (const char* c = buf; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') mant += *c;
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
  const int keep = exponent + 1 + decimals;  // digits of value x 10^decimals
  std::string n;
  if (keep <= 0) {
    n = (keep == 0 && mant[0] >= '5') ? "1" : "0";
  } else {
    n = mant.substr(0, std::min<std::size_t>(static_cast<std::size_t>(keep), mant.size()));
    if (static_cast<int>(n.size()) < keep) n.append(static_cast<std::size_t>(keep) - n.size(), '0');
    if (keep < static_cast<int>(mant.size()) && mant[static_cast<std::size_t>(keep)] >= '5') {
      int i = static_cast<int>(n.size()) - 1;
      while (i >= 0 && n[static_cast<std::size_t>(i)] == '9') n[static_cast<std::size_t>(i--)] = '0';
      if (i < 0)
        n.insert(0, "1");
      else
        ++n[static_cast<std::size_t>(i)];
    }
  }
  if (static_cast<int>(n.size()) < decimals + 1) n.insert(0, static_cast<std::size_t>(decimals + 1) - n.size(), '0');
  std::string int_part = n.substr(0, n.size() - static_cast<std::size_t>(decimals));
  const auto nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
  std::string s = (negative ? "-" : "") + int_part;
  if (decimals > 0) s += "." + n.substr(n.size() - static_cast<std::size_t>(decimals));
  return pad_left(s, width);
}

bool string_zero(const std::string& text) {
  return text.find_first_of("123456789") == std::string::npos;
}

std::string linear_tick_label(long double value, float factor, int decimals) {
  std::string s = trim_left(plot_number_text(value / effective_factor(factor), decimals + 3, decimals));
  if (string_zero(s) && !s.empty() && s[0] == '-') s.erase(0, 1);
  return s;
}

std::string axis_caption(const axis_object& a) {
  // An axis whose texts were never translated (no translation ran since
  // they were set) shows them as set, never an empty unit "[]".
  const std::string& text = a.translated_text.empty() ? a.text : a.translated_text;
  const std::string unit =
      trim(a.unit_str).empty() ? std::string() : a.translated_unit_str.empty() ? a.unit_str : a.translated_unit_str;
  const bool has_factor = a.factor != 1.0f && a.factor != 0.0f;
  if (!a.logarithmic() && has_factor) {
    std::string f = trim(plot_number_text(std::round(std::log10(static_cast<long double>(std::fabs(a.factor)))), 3, 0));
    f = f == "0" ? std::string() : "10^" + f + "^ ";
    return text + " [" + f + " " + unit + "]";
  }
  if (!trim(unit).empty()) return text + " [" + unit + "]";
  return text;
}

// ---- tick choice ----

float find_first_tick(float min, float max, float t) {
  if (!(t != 0.0f) || !std::isfinite(t)) return min;
  const long double q = std::trunc(static_cast<long double>(min) / t);
  const long double u = t * q;
  if (min < max) return static_cast<float>(u >= min ? u : u + t);
  return static_cast<float>(u <= min ? u : u - t);
}

int find_decimals(float min, float max, float tick, float factor) {
  if (!(tick > 0.0f) || !std::isfinite(tick) || !std::isfinite(min) || !std::isfinite(max)) return 0;
  const long double f = effective_factor(factor);
  const long double step = std::fabs(tick / f);
  const long double first = find_first_tick(min, max, tick);
  // A label shows its tick exactly when the value, scaled by 10^d, is a whole number
  // (to well within the float precision of the tick step).
  auto exact = [step](long double value, int d) {
    const long double scale = std::pow(10.0L, d);
    return std::fabs(value * scale - std::round(value * scale)) <= 1e-3L * step * scale;
  };
  for (int d = 0; d < decimals_limit; ++d) {
    bool sufficient = exact(step, d);
    int count = 0;
    for (long double v = first; sufficient && v <= static_cast<long double>(max) - tick && count < tick_limit;
         v += tick, ++count) {
      const std::string a = plot_number_text(v / f, d + 3, d);
      const std::string b = plot_number_text((v + tick) / f, d + 3, d);
      if (a == b || (string_zero(a) && string_zero(b)) || !exact(v / f, d) || !exact((v + tick) / f, d))
        sufficient = false;
    }
    if (sufficient) return d;
  }
  return decimals_limit;
}

float find_tick_length(float min, float max, float factor, float, float len, float letter_height, bool,
                       std::int16_t& decimals) {
  double dx = static_cast<double>(max) - min;
  if (std::fabs(dx) < 1e-6) dx = 1;
  dx = std::fabs(dx);
  // t: the power of ten with dx/10 <= t < dx (or dx/10 for a power of ten).
  const int n = static_cast<int>(std::trunc(std::log10(dx)));
  double t = std::pow(10.0, n - 2);
  for (int guard = 0; 10 * t < dx && guard < 400; ++guard) t *= 10;
  const bool logarithmic = decimals < 0;
  auto fits = [&](double cand) {
    const int d = find_decimals(min, max, static_cast<float>(cand), factor);
    return labels_fit(min, max, factor, len, letter_height, static_cast<float>(cand), d, logarithmic);
  };
  double chosen;
  if (fits(t)) {
    if (std::trunc(dx / t) >= 5) {
      chosen = t;
    } else if (fits(t / 2)) {
      if (std::trunc(dx / (t / 2)) >= 5)
        chosen = t / 2;
      else
        chosen = fits(t / 5) ? t / 5 : t / 2;
    } else {
      chosen = t;
    }
  } else {
    chosen = fits(2 * t) ? 2 * t : 5 * t;
  }
  decimals = static_cast<std::int16_t>(find_decimals(min, max, static_cast<float>(chosen), factor));
  return static_cast<float>(chosen);
}

// ---- field statistics ----

namespace {
std::int32_t usable(std::span<const float> f, std::int32_t n) {
  if (n <= 0) return 0;
  return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), f.size()));
}
}  // namespace

float min_of_field(std::span<const float> f, std::int32_t n) {
  n = usable(f, n);
  if (n == 0) return 0;
  return *std::min_element(f.begin(), f.begin() + n);
}

float max_of_field(std::span<const float> f, std::int32_t n) {
  n = usable(f, n);
  if (n == 0) return 0;
  return *std::max_element(f.begin(), f.begin() + n);
}

float average_of_field(std::span<const float> f, std::int32_t n) {
  n = usable(f, n);
  if (n == 0) return 0;
  float s = 0;  // accumulated in Single precision
  for (std::int32_t i = 0; i < n; ++i) s += f[static_cast<std::size_t>(i)];
  return s / static_cast<float>(n);
}

float stddev_of_field(std::span<const float> f, std::int32_t n) {
  n = usable(f, n);
  if (n <= 1) return 0;
  // sqrt((sum x^2 - (sum x)^2 / n) / (n - 1)), sums in extended precision
  long double s = 0, s2 = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const long double x = f[static_cast<std::size_t>(i)];
    s += x;
    s2 += x * x;
  }
  const long double var = (s2 - s * s / n) / (n - 1);
  return static_cast<float>(std::sqrt(std::max(var, 0.0L)));
}

float range_of_field(std::span<const float> f, std::int32_t n) {
  return usable(f, n) == 0 ? 0.0f : max_of_field(f, n) - min_of_field(f, n);
}

// ---- data step ----

namespace {

// Stands in for the drawing surface while a curve is drawn and joins lines
// that continue one another (each starting where the last ended, in one pen)
// into one polyline, so a curve of many points reaches the device as few
// primitives. A single line stays a line. Whatever else is drawn meanwhile
// goes straight on, after the pending polyline.
class connected_line_collector : public drawing_surface {
 public:
  explicit connected_line_collector(drawing_surface& target) : target_(target) {
    set_pen(target.pen());
    set_brush(target.brush());
    set_font(target.font());
    set_text_color(target.text_color());
    move_to(target.position().x, target.position().y);
  }
  connected_line_collector(const connected_line_collector&) = delete;
  connected_line_collector& operator=(const connected_line_collector&) = delete;

  void draw_line(int x1, int y1, int x2, int y2) override {
    if (run_.empty() || run_.back() != pixel_point{x1, y1} || run_pen_ != pen()) {
      flush();
      run_pen_ = pen();
      run_.push_back({x1, y1});
    }
    run_.push_back({x2, y2});
  }
  void polyline(const std::vector<pixel_point>& points) override {
    pass_on().polyline(points);
  }
  void rectangle(int left, int top, int right, int bottom) override {
    pass_on().rectangle(left, top, right, bottom);
  }
  void ellipse(int left, int top, int right, int bottom) override { pass_on().ellipse(left, top, right, bottom); }
  void polygon(const std::vector<pixel_point>& points) override { pass_on().polygon(points); }
  void text_out(int x, int y, const std::string& text) override { pass_on().text_out(x, y, text); }
  text_size text_extent(const std::string& text) override { return pass_on().text_extent(text); }
  void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) override {
    pass_on().draw_picture(left, top, right, bottom, picture);
  }

  // Draws the pending polyline and leaves the target with this surface's
  // pen, brush, font, text colour and position.
  void finish() {
    flush();
    take_over_state();
  }

 private:
  drawing_surface& pass_on() {
    flush();
    take_over_state();
    return target_;
  }
  void take_over_state() {
    target_.set_pen(pen());
    target_.set_brush(brush());
    target_.set_font(font());
    target_.set_text_color(text_color());
    target_.move_to(position().x, position().y);
  }
  void flush() {
    if (run_.empty()) return;
    target_.set_pen(run_pen_);
    if (run_.size() == 2)
      target_.draw_line(run_[0].x, run_[0].y, run_[1].x, run_[1].y);
    else
      target_.polyline(run_);
    run_.clear();
  }

  drawing_surface& target_;
  surface_pen run_pen_{};
  std::vector<pixel_point> run_;
};

// Puts a collector in place of the current surface for its lifetime.
class collected_curve_scope {
 public:
  explicit collected_curve_scope(drawing_surface* target) : target_(target) {
    if (target_) {
      collector_.emplace(*target_);
      drawing().current_dc = &*collector_;
    }
  }
  ~collected_curve_scope() {
    if (!collector_) return;
    drawing().current_dc = target_;
    collector_->finish();
  }
  collected_curve_scope(const collected_curve_scope&) = delete;
  collected_curve_scope& operator=(const collected_curve_scope&) = delete;

 private:
  drawing_surface* target_;
  std::optional<connected_line_collector> collector_;
};

}  // namespace

void draw_plot_data(std::span<const float> datax, std::span<const float> datay, bool equidistant, float data_xmin,
                    float data_xmax, std::int32_t no_points, const xy_plotparameter_object& p) {
  std::size_t avail = datay.size();
  if (!equidistant) avail = std::min(avail, datax.size());
  const std::int32_t n = std::max<std::int32_t>(0, static_cast<std::int32_t>(
                                                       std::min<std::size_t>(std::max(no_points, 0), avail)));
  select_pen(p.pen_data);
  const int lm = p.line_mode;
  if (lm <= 0 || lm == 1000) return;
  const axis_object& xa = *p.x_axis;
  const axis_object& ya = *p.y_axis;

  auto point = [&](std::int32_t i) {
    double x;
    if (equidistant)
      x = n > 1 ? data_xmin + (static_cast<double>(data_xmax) - data_xmin) * i / (n - 1) : data_xmin;
    else
      x = datax[static_cast<std::size_t>(i)];
    return tpoint(xa.to_mm(static_cast<float>(x)), ya.to_mm(datay[static_cast<std::size_t>(i)]), p.pen_data);
  };
  const float left = std::min(xa.offset, xa.offset + xa.len), right = std::max(xa.offset, xa.offset + xa.len);
  const float bottom = std::min(ya.offset, ya.offset + ya.len), top = std::max(ya.offset, ya.offset + ya.len);
  auto inside = [&](const tpoint& q) { return q.x >= left && q.x <= right && q.y >= bottom && q.y <= top; };

  if (lm <= 9) {
    if (n < 2) return;
    const tpoint ll(xa.offset, ya.offset, 0), lr(xa.offset + xa.len, ya.offset, 0);
    const tpoint ul(xa.offset, ya.offset + ya.len, 0), ur(xa.offset + xa.len, ya.offset + ya.len, 0);
    struct edge {
      const tpoint* a;
      const tpoint* b;
    };
    const edge bottom_e{&ll, &lr}, left_e{&ll, &ul}, top_e{&ul, &ur}, right_e{&lr, &ur};
    drawing_state& d = drawing();
    const collected_curve_scope collected(d.current_dc);
    d.line_mode_last = 0;
    if (lm >= 2) d.line_mode_left = line_mode_def[static_cast<std::size_t>(lm)].length_of_interval[0];
    auto piece = [&](const tpoint& a, const tpoint& b) {
      tline l(a.x, a.y, b.x, b.y, p.pen_data, lm);
      l.pd_plot();
    };
    auto first_crossing = [&](const tpoint& a, const tpoint& b, std::initializer_list<edge> order, tpoint& s) {
      for (const edge& e : order)
        if (intersect(a, b, *e.a, *e.b, s)) return true;
      return false;
    };
    tpoint last = point(0);
    bool cursor_in = inside(last);
    if (cursor_in) last.move_to();
    for (std::int32_t i = 1; i < n; ++i) {
      const tpoint nw = point(i);
      if (!equidistant || (nw.x > left && last.x < right)) {
        const bool new_in = inside(nw);
        tpoint s;
        if (cursor_in && new_in) {
          piece(last, nw);
        } else if (cursor_in) {
          if (first_crossing(last, nw, {bottom_e, left_e, top_e, right_e}, s)) piece(last, s);
          cursor_in = false;
        } else if (new_in) {
          cursor_in = true;
          if (first_crossing(last, nw, {bottom_e, left_e, top_e, right_e}, s)) {
            s.move_to();
            piece(s, nw);
          } else {
            nw.move_to();  // no page position for the last point: start afresh here
          }
        } else if (!((last.x < left && nw.x < left) || (last.x > right && nw.x > right))) {
          tpoint found[2];
          int count = 0;
          for (const edge& e : {bottom_e, right_e, top_e, left_e}) {
            if (count == 2) break;
            if (intersect(last, nw, *e.a, *e.b, found[count])) ++count;
          }
          if (count == 2) {
            found[0].move_to();
            piece(found[0], found[1]);
          }
        }
      }
      last = nw;
    }
    return;
  }

  if (lm < 1000) {
    const float size = 0.01f * xa.len;
    const float y0 = static_cast<float>(ya.offset - static_cast<double>(ya.data_min) * ya.len /
                                                        (static_cast<double>(ya.data_max) - ya.data_min));
    const bool baseline_mode = lm == 15 || lm == 17;
    for (std::int32_t i = 0; i < n; ++i) {
      const tpoint q = point(i);
      if (inside(q)) {
        float base = y0;
        if (baseline_mode) {
          if (base < bottom) base = bottom;
          if (base >= top) base = top;
        }
        plot_symbol(q.x, q.y, static_cast<std::int16_t>(lm), p.pen_data, 1, size, base, 0, 0);
      } else if (baseline_mode && q.x > left && q.x < right) {
        if (q.y > top) {
          if (y0 < top) plot_symbol(q.x, top, static_cast<std::int16_t>(lm), p.pen_data, 1, size, y0 > bottom ? y0 : bottom, 0, 0);
        } else if (q.y < bottom) {
          if (y0 > bottom) {
            if (y0 < top)
              plot_symbol(q.x, y0, static_cast<std::int16_t>(lm), p.pen_data, 1, size, bottom, 0, 0);
            else
              plot_symbol(q.x, top, static_cast<std::int16_t>(lm), p.pen_data, 1, size, bottom, 0, 0);
          }
        }
      }
    }
    return;
  }

  if (n >= 2) {
    const tpoint a = point(n - 2), b = point(n - 1);
    if (inside(b)) {
      tarrow arrow(a.x, a.y, b.x, b.y, p.pen_data, 1);
      arrow.plot();
    }
  }
}

// ---- bare_plot ----

void bare_plot(std::span<const float> datax, std::span<const float> datay, bool equidistant, float data_xmin,
               float data_xmax, std::int32_t no_points, xy_plotparameter_object& p) {
  axis_object& xa = *p.x_axis;
  axis_object& ya = *p.y_axis;
  std::size_t avail = datay.size();
  if (!equidistant) avail = std::min(avail, datax.size());
  no_points = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(no_points, 0)), avail));

  // 1. Preparation.
  if (!drawing().translations_in_use) {
    p.translated_title = p.title;
    for (axis_object* a : {&xa, &ya}) {
      a->translated_text = a->text;
      a->translated_unit_str = a->unit_str;
    }
  }
  if (xa.logarithmic() && (xa.data_min <= 0 || xa.data_max <= 0))
    user_interaction_service().show_message("Warning", "Check x-axis! Limits must be positive for logarithmic scaling!",
                                            message_kind::warning);
  if (ya.logarithmic() && (ya.data_min <= 0 || ya.data_max <= 0))
    user_interaction_service().show_message("Warning", "Check y-axis! Limits must be positive for logarithmic scaling!",
                                            message_kind::warning);
  if (p.frame_mode > 0) {
    if (p.frame_mode == 99) auto_scale(datax, datay, equidistant, data_xmin, data_xmax, no_points, p);
    auto_ticks(xa, false);
    auto_ticks(ya, true);
  }

  // 2. Frame, title and axes.
  if (p.frame_mode > 0) {
    select_pen(0);
    if (p.frame_mode == 10) {
      draw_y_axis(p, true);
    } else {
      draw_frame(p);
      if (p.title_height > 0)
        draw_text(xa.offset + 0.5f * xa.len, ya.offset + 1.05f * ya.len, p.pen_frame, p.translated_title,
                  p.title_height, 0, 0, -1);
      draw_x_axis(p);
      draw_y_axis(p, false);
    }
  }

  // 3. Data.
  if (p.frame_mode >= 0 && (no_points >= 2 || p.line_mode >= 10))
    draw_plot_data(datax, datay, equidistant, data_xmin, data_xmax, no_points, p);
}
