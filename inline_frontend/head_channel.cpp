// A measuring head's channel with its measured, reference and correction
// spectra, its ring buffer of recent spectra and its strip plot.

#include "inline_frontend/station_objects.h"

#include <algorithm>
#include <cmath>

#include "core/folders.h"
#include "core/graphic_primitives.h"
#include "core/message_board.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/text_routines.h"
#include "spectra/scan_data.h"
#include "inline_frontend/station_support.h"

using namespace station_support;

// ---- ring buffer ----

a_ring_buffer::a_ring_buffer() : the_spectra(1) {}

// Steps to the next place and wraps past the end: with 5 places, 4 is followed by 0. The place
// stepped onto holds the oldest spectrum once the buffer is full, so the next save overwrites that
// one.
void a_ring_buffer::increase_index() {
  ++current_index;
  if (current_index >= no_spectra) current_index = 0;
}

// Resizes the buffer and empties it except for place 0, which keeps its spectrum and becomes the
// current place. Spectra in the other places are dropped, also when the buffer grows.
void a_ring_buffer::set_no_spectra(std::int32_t n) {
  // A buffer keeps at least one place, so saving into it always has a place.
  n = std::max<std::int32_t>(n, 1);
  // Moved out first, because the assign below replaces every place.
  a_ring_buffer_spectrum first = the_spectra.empty() ? a_ring_buffer_spectrum{} : std::move(the_spectra[0]);
  the_spectra.assign(static_cast<std::size_t>(n), a_ring_buffer_spectrum{});
  the_spectra[0] = std::move(first);
  no_spectra = n;
  current_index = 0;
}

// Colour by age, counted in places back from the current one. Red and green carry the value and
// blue stays at 255, so the newest box is the palest. With 10 places and current_index 3, place 3
// has age 0 and gets 230, while place 4 has age -1 + 10 = 9 and gets 1 * 230 / 10 = 23, nearly
// pure blue.
std::uint32_t a_ring_buffer::spectrum_color(std::int32_t place) const {
  std::int32_t age = current_index - place;
  if (age < 0) age += no_spectra;
  const std::int32_t v = (no_spectra - age) * 230 / no_spectra;
  const auto c = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
  return c | (c << 8) | (255u << 16);
}

// ---- channel ----

void a_ring_buffer::fill_with_scan_data(const scan_data& scan, const std::string& pane, std::int32_t direction,
                                       std::int32_t s) {
  // One place per scan position. This runs before the check of s, so a spectrum number out of
  // range still leaves a resized buffer, empty but for what place 0 kept.
  set_no_spectra(scan.no_positions);
  if (s < 0 || s >= scan.no_spectra) return;
  const std::int32_t n = std::clamp(scan.no_points[static_cast<std::size_t>(s)], 0, scan.max_no_points);
  for (std::int32_t p = 0; p < scan.no_positions; ++p) {
    auto& place = the_spectra[static_cast<std::size_t>(p)];
    // Index of the first point of this position's spectrum; the n points after it are copied as
    // one contiguous run.
    const auto at = static_cast<std::size_t>(scan.the_index(p, s, 0));
    place.the_data.assign(scan.spectral_data.begin() + static_cast<std::ptrdiff_t>(at),
                          scan.spectral_data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
    place.no_points = n;
    place.pane_id = pane;
    const std::string value = std::to_string(scan.positions[static_cast<std::size_t>(p)]);
    // The scanned direction decides which coordinate carries the position: 1 for x, 2 for y, 3 for
    // z. Display modes 1 to 3 label the strip with the matching text. For other directions the
    // texts stay as they are.
    switch (direction) {
      case 1:
        place.pos_x = value;
        place.pos_y = place.pos_z = "-100000";
        break;
      case 2:
        place.pos_x = "0";
        place.pos_y = value;
        place.pos_z = "-100000";
        break;
      case 3:
        place.pos_x = place.pos_y = "0";
        place.pos_z = value;
        break;
      default:
        break;
    }
  }
  // The last position counts as the newest, so the strip starts with it and its curve is drawn on
  // top. A scan without positions gives 0, the one place that set_no_spectra keeps.
  current_index = std::max(scan.no_positions - 1, 0);
}

namespace {

// The plot parameters a channel starts with.
std::unique_ptr<xy_plotparameter_object> channel_plot_parameters() {
  auto p = std::make_unique<xy_plotparameter_object>();
  p->title = "---";
  p->title_height = 7.0f;
  p->frame_mode = 3;
  p->line_mode = 1;
  p->grid_line_mode = 1;
  p->pen_data = 4;
  p->pen_frame = 1;
  p->pen_grid = 2;
  // Starting limits only: while axes_from_data is set, scale_axes_to_data replaces them as soon as
  // there is data to show.
  p->x_axis->set_layout("Wavelength", "Wavelength", "nm", 0, 380.0f, 780.0f, 100.0f, 60.0f, 200.0f);
  p->y_axis->set_layout("T", "R/T", "", 0, 0.0f, 100.0f, 10.0f, 35.0f, 150.0f);
  return p;
}

}  // namespace

a_kalda_spectrum::a_kalda_spectrum() : measured_data(10, 0.3f), plotpara(channel_plot_parameters()) {}
// Moving hands over the plot parameters and the ring buffer. The object moved from has no plot
// parameters left and must not be drawn or asked for cursor text until it is assigned again.
a_kalda_spectrum::a_kalda_spectrum(a_kalda_spectrum&&) noexcept = default;
a_kalda_spectrum& a_kalda_spectrum::operator=(a_kalda_spectrum&&) noexcept = default;
a_kalda_spectrum::~a_kalda_spectrum() = default;

// Limits read from a file are meant to stay, so automatic scaling is switched off; otherwise the
// next drawing would overwrite them. A failed read leaves the scaling mode alone.
bool a_kalda_spectrum::import_plotpara(const std::string& file_name) {
  if (!read_plotpara_object_from_file(file_name, *plotpara)) return false;
  axes_from_data = false;
  return true;
}

bool a_kalda_spectrum::export_plotpara(const std::string& file_name) const {
  return save_plotpara_object_to_file(file_name, *plotpara);
}

// An empty result and false both count as not accepted. Only accepted edits fix the axes, for the
// same reason as in import_plotpara.
bool a_kalda_spectrum::edit_graphics() {
  if (!edit_plot_parameters_until_valid(*plotpara).value_or(false)) return false;
  axes_from_data = false;
  return true;
}

// Fits both axes to the curves that display_spectrum draws in the same mode, so the choice of
// spectra here must match the one there. Without a finite value to show, the axes keep their
// limits.
void a_kalda_spectrum::scale_axes_to_data(std::int32_t display_mode) {
  if (!axes_from_data) return;
  bool any = false;
  float x_lo = 0.0f, x_hi = 0.0f, y_lo = 0.0f, y_hi = 0.0f;
  auto take = [&](const std::vector<float>& values, std::int32_t n, float min, float max) {
    // The count is held separately from the data, so it is capped at what the vector holds. Curves
    // of fewer than two points are not drawn and must not stretch the axes.
    n = std::min<std::int32_t>(n, static_cast<std::int32_t>(values.size()));
    if (n < 2 || !std::isfinite(min) || !std::isfinite(max)) return;
    for (std::int32_t i = 0; i < n; ++i) {
      const float v = values[static_cast<std::size_t>(i)];
      if (!std::isfinite(v)) continue;
      // The first finite value sets the range; starting from the zeros above would pull 0 into
      // every axis.
      if (!any) {
        x_lo = std::min(min, max);
        x_hi = std::max(min, max);
        y_lo = y_hi = v;
        any = true;
      }
      x_lo = std::min({x_lo, min, max});
      x_hi = std::max({x_hi, min, max});
      y_lo = std::min(y_lo, v);
      y_hi = std::max(y_hi, v);
    }
  };
  if (display_mode == -1) {
    take(measured_data, no_points_measured_data, min_measured, max_measured);
  } else if (my_ring_buffer) {
    const auto& rb = *my_ring_buffer;
    // Modes other than 0 show only spectra of the newest pane, so older panes do not influence the
    // scale.
    const std::string& newest = rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id;
    for (const auto& place : rb.the_spectra)
      if (display_mode == 0 || place.pane_id == newest) take(place.the_data, place.no_points, min_measured, max_measured);
  }
  take(reference_data, no_points_reference_data, min_reference, max_reference);
  if (!any) return;
  // A flat curve gives no height to scale: constant 50 becomes 50 to 51.
  if (!(x_hi > x_lo)) x_hi = x_lo + 1.0f;
  if (!(y_hi > y_lo)) y_hi = y_lo + 1.0f;
  autoscale_axis(*plotpara->x_axis, x_lo, x_hi);
  autoscale_axis(*plotpara->y_axis, y_lo, y_hi);
}

// Buffer place shown in strip box i; box 0 is the newest, and higher boxes go back in time. The
// second % is needed because C++ keeps the sign: with n = 5, current_index 1 and i = 3, -2 % 5 is
// -2, and adding 5 gives place 3. Needs an active ring buffer.
std::int32_t a_kalda_spectrum::strip_place(std::int32_t i) const {
  const std::int32_t n = my_ring_buffer->no_spectra;
  return ((my_ring_buffer->current_index - i) % n + n) % n;
}

namespace {

// A box of the strip in page millimetres, filled.
void fill_box(float x1, float y1, float x2, float y2, colorref c) {
  drawing_surface* dc = drawing().current_dc;
  if (!dc) return;
  dc->set_pen({pen_style::solid, 1, 0});
  dc->set_brush({true, c});
  dc->rectangle(round_pixel(xs(x1)), round_pixel(ys(y2)), round_pixel(xs(x2)), round_pixel(ys(y1)));
}

// The usable pixel height reduced for the strip below the plot; restored on leaving.
class strip_room {
 public:
  // Takes a tenth off the height, 1000 pixels becoming 900. The destructor puts it back on every
  // way out, including the early returns of the cursor text.
  explicit strip_room(bool reduce) : saved_(drawing().pixel_maxy) {
    if (reduce) drawing().pixel_maxy = drawing().pixel_maxy * 18 / 20;
  }
  ~strip_room() { drawing().pixel_maxy = saved_; }

 private:
  std::int32_t saved_;
};

// A curve of the strip's spectra in its box's colour made darker, so that
// the newest spectrum (the palest box) is still seen on white: red and green
// at half their value, blue at 7/8.
colorref curve_color(std::uint32_t box) {
  // The newest box of a 10-place buffer, (230, 230, 255), gives a curve of (115, 115, 223).
  return make_rgb(static_cast<std::uint8_t>((box & 0xFF) / 2), static_cast<std::uint8_t>(((box >> 8) & 0xFF) / 2),
                  static_cast<std::uint8_t>(((box >> 16) & 0xFF) * 7 / 8));
}

// Font cell height in pixels of the strip's names: that of the windows' own
// texts, so that they stay readable however small the plot is drawn.
constexpr int readable_cell_pixels = 14;

// Accepts the limits in either order, so reversed axes work too. A NaN value is never between.
bool between(float v, float a, float b, bool strictly) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  return strictly ? (v > lo && v < hi) : (v >= lo && v <= hi);
}

}  // namespace

// Picks the letter height for the box names and may also enlarge y_step and lower y_o. It must
// therefore run after the strip geometry is set and before the boxes are drawn; the hit test later
// uses the adjusted values.
float a_kalda_spectrum::strip_text_height(const std::vector<std::string>& labels) {
  const auto& d = drawing();
  // The rule of the page: half a box high, a quarter of a box wide.
  float height = std::min(y_step / 2.0f, x_step / 4.0f);
  if (!(d.pageheight > 0.0f) || d.pixel_maxy <= 0) return height;
  // A letter height of h mm is a cell of 5/3 h mm on the page.
  const float readable = readable_cell_pixels * 0.6f * d.pageheight / static_cast<float>(d.pixel_maxy);
  // On a page 200 mm high drawn at 1000 pixels, readable is 14 * 0.6 * 200 / 1000 = 1.68 mm.
  if (height >= readable) return height;
  // As readable as the widest name allows without running into the next box.
  float widest = 0.0f;
  for (const auto& label : labels)
    widest = std::max(widest, tvector_text(0.0f, 0.0f, 1, label, readable, 0.0f, 0, 0).width(label));
  // Scales the readable height down so that the widest name takes 95 % of a box: a 20 mm name in
  // 10 mm boxes gives 0.475 of it. The result still never falls below the page rule.
  const float fitting = widest > 0.0f ? readable * 0.95f * x_step / widest : readable;
  height = std::max(height, std::min(readable, fitting));
  // The boxes grow downwards to hold the names with a margin.
  const float box = height / 0.6f + 4.0f * d.pageheight / static_cast<float>(d.pixel_maxy);
  if (box > y_step) {
    // Lowering the bottom by the growth keeps the top edge in place, clear of the plot: y_o 10 and
    // y_step 3 with a box of 5 give y_o 8, top still at 13. At the page's lower edge y_o stops at
    // 0 and the top rises instead.
    y_o = std::max(0.0f, y_o + y_step - box);
    y_step = box;
  }
  return height;
}

void a_kalda_spectrum::display_spectrum(drawing_surface& canvas, const std::string& head_name,
                                        const std::string& pane, std::int32_t display_mode) {
  auto& d = drawing();
  // The drawing state is shared, so both surfaces are put back at the end. Names are measured on
  // the same canvas they are drawn on.
  drawing_surface* const saved_dc = d.current_dc;
  drawing_surface* const saved_measure = d.measure_textextent_dc;
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  // Must come before the axes are read, as the strip and all curves depend on them.
  scale_axes_to_data(display_mode);
  auto& para = *plotpara;
  const std::int16_t data_pen = para.pen_data;
  // Remembered for get_cursor_text_spectrum, which snaps to the curve of the mode last drawn.
  my_display_mode = display_mode;
  const std::vector<float> no_x;

  if (display_mode == -1) {
    para.pen_data = 2;
    para.title = head_name + " " + pane + " " + name;
    if (no_points_measured_data > 1)
      bare_plot(no_x, measured_data, true, min_measured, max_measured, no_points_measured_data, para);
  } else if (my_ring_buffer) {
    auto& rb = *my_ring_buffer;
    const std::int32_t n = rb.no_spectra;
    const auto& xa = *para.x_axis;
    const auto& ya = *para.y_axis;
    // The strip is wider than the plot and lies below it. An x axis at offset 60 with length 200
    // gives a strip from 20 to 300, and 10 places make boxes 28 wide. The division relies on
    // no_spectra being at least 1.
    x_o = xa.offset - 0.2f * xa.len;
    y_o = ya.offset - ya.len / 8.0f;
    x_step = 1.4f * xa.len / static_cast<float>(n);
    y_step = ya.len / 20.0f;
    const std::string& newest_pane = rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id;
    std::vector<std::string> labels(static_cast<std::size_t>(n));
    // Mode 0 names the pane in each box. Modes 1 to 3 show the x, y or z position, and only for
    // spectra of the newest pane; other boxes stay coloured without text.
    for (std::int32_t i = 0; i < n; ++i) {
      const auto& place = rb.the_spectra[static_cast<std::size_t>(strip_place(i))];
      if (display_mode == 0)
        labels[static_cast<std::size_t>(i)] = place.pane_id;
      else if (place.pane_id == newest_pane)
        labels[static_cast<std::size_t>(i)] =
            display_mode == 1 ? place.pos_x : display_mode == 2 ? place.pos_y : display_mode == 3 ? place.pos_z : "";
    }
    const float text_height = strip_text_height(labels);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t k = strip_place(i);
      fill_box(x_o + static_cast<float>(i) * x_step, y_o, x_o + static_cast<float>(i + 1) * x_step, y_o + y_step,
               k == rb.high_light_index ? make_rgb(255, 0, 0) : rb.spectrum_color(k));
    }
    // A separate pass after all boxes, so that no neighbouring box is painted over a name.
    for (std::int32_t i = 0; i < n; ++i) {
      const std::string& label = labels[static_cast<std::size_t>(i)];
      if (label.empty()) continue;
      tvector_text(x_o + (static_cast<float>(i) + 0.5f) * x_step, y_o + y_step / 2.0f, 1, label, text_height, 0.0f, 0,
                   0)
          .plot();
    }
    // Reduces the height only from here on: the strip above used the full height, and the curves
    // must share the smaller one with the axes.
    strip_room room(true);
    para.title = display_mode == 0 ? head_name + " " + name : head_name + " " + pane + " " + name;
    const std::int16_t frame_mode = para.frame_mode;
    // A call with no points lays down the frame and axes once; the curves then go on top with
    // frame_mode 0.
    bare_plot(no_x, no_x, true, min_measured, max_measured, 0, para);
    para.frame_mode = 0;
    const colorref pen_7 = d.pen_info[7].color;
    for (std::int32_t j = 0; j < n; ++j) {
      // Oldest first, so the newest curve ends up on top: with n = 5 and current_index 1 the order
      // is 2, 3, 4, 0, 1.
      const std::int32_t k = (rb.current_index + 1 + j) % n;
      const auto& place = rb.the_spectra[static_cast<std::size_t>(k)];
      // Pen 7 is borrowed for the curves and selected again after each colour change; its own
      // colour is restored after the loop.
      d.pen_info[7].color = k == rb.high_light_index ? make_rgb(255, 0, 0) : curve_color(rb.spectrum_color(k));
      select_pen(7);
      para.pen_data = 7;
      if (place.no_points > 1 && (display_mode == 0 || place.pane_id == newest_pane))
        bare_plot(no_x, place.the_data, true, min_measured, max_measured,
                  std::min<std::int32_t>(place.no_points, static_cast<std::int32_t>(place.the_data.size())), para);
    }
    para.frame_mode = frame_mode;
    d.pen_info[7].color = pen_7;
    // A highlight lasts for one drawing; the next hit on a box sets it again.
    rb.high_light_index = -1;
    if (no_points_reference_data > 1) {
      para.pen_data = 3;
      para.frame_mode = 0;
      bare_plot(no_x, reference_data, true, min_reference, max_reference, no_points_reference_data, para);
      para.frame_mode = frame_mode;
    }
  }
  // Without the strip the reference is drawn at full height, matching the measured curve. The
  // ring-buffer branch draws its own while the height is still reduced.
  if (display_mode == -1 && no_points_reference_data > 1) {
    const std::int16_t frame_mode = para.frame_mode;
    para.pen_data = 3;
    para.frame_mode = 0;
    bare_plot(no_x, reference_data, true, min_reference, max_reference, no_points_reference_data, para);
    para.frame_mode = frame_mode;
  }
  // The plot parameters outlive this call, and a pen left changed would be saved by
  // export_plotpara.
  para.pen_data = data_pen;
  d.current_dc = saved_dc;
  d.measure_textextent_dc = saved_measure;
}

std::string a_kalda_spectrum::get_cursor_text_spectrum(std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode,
                                                       std::int32_t display_mode) {
  // Mode 1 reports the position under the mouse, mode 2 the nearest point of the curve, writing
  // its pixel back into x and y. A box of the strip takes precedence and returns "high_light"; an
  // empty text means there is nothing to show.
  if (cursor_mode != 1 && cursor_mode != 2) return {};
  if (cursor_mode == 2 && no_points_measured_data <= 1) return {};
  // 1. A box of the ring-buffer strip.
  if (my_ring_buffer && x_step > 0.0f && y_step > 0.0f) {
    // Converted at full height, as the strip was drawn; this must stay ahead of strip_room below.
    const float xm = xmm(x), ym = ymm(y);
    for (std::int32_t i = 0; i < my_ring_buffer->no_spectra; ++i) {
      const float x1 = x_o + static_cast<float>(i) * x_step;
      if (xm > x1 && xm < x1 + x_step && ym > y_o && ym < y_o + y_step) {
        const std::int32_t k = strip_place(i);
        // A box without a drawable spectrum cannot be highlighted and gives no text.
        if (my_ring_buffer->the_spectra[static_cast<std::size_t>(k)].no_points > 1) {
          my_ring_buffer->high_light_index = k;
          return "high_light";
        }
        return {};
      }
    }
  }
  // The same reduction as in drawing, otherwise the pixel would map to a different y value than
  // the one seen.
  strip_room room(display_mode >= 0);
  const auto& para = *plotpara;
  const auto& xa = *para.x_axis;
  const auto& ya = *para.y_axis;
  float wx = 0.0f, wy = 0.0f;
  screen_to_world(x, y, para, wx, wy);
  auto text = [&](float vx, float vy) {
    return trim(single_to_string(vx, 10, xa.decimals + 2)) + ", " + trim(single_to_string(vy, 10, ya.decimals + 2));
  };
  if (cursor_mode == 1) {
    if (between(wx, xa.data_min, xa.data_max, true) && between(wy, ya.data_min, ya.data_max, true)) return text(wx, wy);
    return {};
  }
  if (!between(wx, xa.data_min, xa.data_max, false) || !between(wy, ya.data_min, ya.data_max, false)) return {};
  const std::int32_t k = closest_point(wx);
  const std::int32_t n = no_points_measured_data;
  // Inverse of closest_point, for points evenly spaced from min to max. With 401 points from 380
  // to 780, a cursor at 400.3 gives k = 20 and px = 400. The check at the top ensures n - 1 is at
  // least 1.
  const float px = min_measured + static_cast<float>(k) * (max_measured - min_measured) / static_cast<float>(n - 1);
  float py = 0.0f;
  if (my_display_mode == -1) {
    if (static_cast<std::size_t>(k) >= measured_data.size()) return {};
    py = measured_data[static_cast<std::size_t>(k)];
  } else {
    if (!my_ring_buffer) return {};
    const auto& newest = my_ring_buffer->the_spectra[static_cast<std::size_t>(my_ring_buffer->current_index)];
    // k comes from the measured data's count, while the newest stored spectrum may be shorter.
    if (newest.the_data.size() < static_cast<std::size_t>(k) + 1) return {};
    py = newest.the_data[static_cast<std::size_t>(k)];
  }
  // The snapped point can lie outside the axes even though the mouse is inside; then x and y stay
  // unchanged.
  if (!between(px, xa.data_min, xa.data_max, false) || !between(py, ya.data_min, ya.data_max, false)) return {};
  world_to_screen(px, py, para, x, y);
  return text(px, py);
}

namespace {

// Reads a channel file; a file that is there but cannot be read is reported
// on the message board.
std::optional<channel_spectrum> read_reported_channel_file(const std::string& file_name, std::int32_t option) {
  // A missing file is no error here: it gives no result and no message.
  if (!is_file(file_name)) return std::nullopt;
  std::string error;
  auto s = read_channel_spectrum(file_name, option, &error);
  if (!s) message_board_message(error);
  return s;
}

// Moves a channel read into one of the data sets of a channel.
void take_channel(channel_spectrum& s, std::int32_t& no_points, std::vector<float>& data, float& min, float& max) {
  // The count is taken before the move, which empties s.values.
  no_points = static_cast<std::int32_t>(s.values.size());
  data = std::move(s.values);
  min = s.min;
  max = s.max;
}

}  // namespace

bool a_kalda_spectrum::import_measured_data(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, option);
  // On failure the previous spectrum and file name stay. On success the spectrum is not yet in the
  // ring buffer; save_to_ring_buffer does that.
  if (!s) return false;
  take_channel(*s, no_points_measured_data, measured_data, min_measured, max_measured);
  filename = file_name;
  return true;
}

void a_kalda_spectrum::import_reference(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, spc_import_option);
  if (!s) {
    // Unlike measured data, an old reference is not kept: a count of 0 takes it out of both
    // drawing and scaling.
    no_points_reference_data = 0;
    reference_data.clear();
    return;
  }
  take_channel(*s, no_points_reference_data, reference_data, min_reference, max_reference);
}

void a_kalda_spectrum::import_correction(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, spc_import_option);
  if (!s) {
    // The neutral correction, which the station does not hand to an engine.
    no_points_correction_data = 2;
    correction_data = {1.0f, 1.0f};
    min_correction = 0.0f;
    max_correction = 1.0f;
    return;
  }
  take_channel(*s, no_points_correction_data, correction_data, min_correction, max_correction);
}

// Index of the evenly spaced point nearest to x, limited to 0 to n - 1. Works for falling ranges
// as well, since the signs cancel. A position of 20.5 gives 20 and 21.5 gives 22.
std::int32_t a_kalda_spectrum::closest_point(float x) const {
  const std::int32_t n = no_points_measured_data;
  if (n < 2 || max_measured == min_measured) return 0;
  const double t = (static_cast<double>(x) - min_measured) * (n - 1) / (static_cast<double>(max_measured) - min_measured);
  const double r = std::nearbyint(t);  // halves to the even neighbour
  // Written as a negation so that NaN also ends at 0 and never reaches the cast.
  if (!(r > 0)) return 0;
  if (r > n - 1) return n - 1;
  return static_cast<std::int32_t>(r);
}

// Starts a fresh buffer; spectra in an earlier one are lost, and its size has to be set again.
void a_kalda_spectrum::activate_ring_buffer() { my_ring_buffer = std::make_unique<a_ring_buffer>(); }

void a_kalda_spectrum::save_to_ring_buffer(const std::string& pane, const std::string& x, const std::string& y,
                                           const std::string& z) {
  if (!my_ring_buffer) return;
  auto& rb = *my_ring_buffer;
  // Advancing before writing keeps current_index on the newest spectrum, which the strip, the
  // colours and the cursor text rely on.
  rb.increase_index();
  auto& place = rb.the_spectra[static_cast<std::size_t>(rb.current_index)];
  place.the_data = measured_data;
  place.no_points = no_points_measured_data;
  place.pane_id = pane;
  place.pos_x = x;
  place.pos_y = y;
  place.pos_z = z;
}

void a_kalda_spectrum::get_prediction_spectrum_from_ring_buffer(const std::string& x, const std::string& y,
                                                                const std::string& z) {
  if (!my_ring_buffer) return;
  // Positions are compared as text, so "1.0" does not match "1.00". The search runs from place 0
  // and takes the first match, which need not be the newest. Without a match prediction_buffer
  // keeps its contents.
  for (const auto& place : my_ring_buffer->the_spectra) {
    if (place.pos_x == x && place.pos_y == y && place.pos_z == z) {
      // At most what the place holds.
      const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(no_points_measured_data, 0)),
                                           place.the_data.size());
      prediction_buffer.assign(place.the_data.begin(), place.the_data.begin() + static_cast<std::ptrdiff_t>(n));
      return;
    }
  }
}

// Uses the current measurement directly, without a ring buffer or a position.
void a_kalda_spectrum::save_to_prediction_buffer() { prediction_buffer = measured_data; }
