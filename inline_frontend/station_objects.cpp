#include "inline_frontend/station_objects.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/folders.h"
#include "core/graphic_primitives.h"
#include "core/message_board.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/scan_data.h"
#include "spectra/spectrum_formats.h"
#include "views/emf_picture.h"

namespace fs = std::filesystem;

namespace {

bool is_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool equal_without_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

void remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::string with_slash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

}  // namespace

kalda_globals& kalda_objects() {
  static kalda_globals g;
  return g;
}

// ---- naming ----

std::string product_folder(const std::string& kalda_path, const std::string& product) {
  return kalda_path + "database/products/" + product + "/";
}

std::string head_settings_folder(const std::string& kalda_path, const std::string& product,
                                 const std::string& head) {
  return product_folder(kalda_path, product) + head + "/";
}

std::string head_measurement_folder(const std::string& kalda_path, const std::string& product,
                                    const std::string& head) {
  return product_folder(kalda_path, product) + "measurements/" + head + "/";
}

std::string results_folder(const std::string& kalda_path, const std::string& product) {
  return product_folder(kalda_path, product) + "measurements/new_results/";
}

std::string get_results_filename(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::string s = name;
  if (x != missing_position) {
    s += "___" + std::to_string(x);
    if (y != missing_position) {
      s += "___" + std::to_string(y);
      if (z != missing_position) s += "___" + std::to_string(z);
    }
  }
  return s + ".txt";
}

std::vector<std::pair<std::string, std::string>>& decimals_lookup() {
  static std::vector<std::pair<std::string, std::string>> table;
  return table;
}

std::int32_t get_decimals_from_parameter_name(const std::string& name) {
  for (const auto& [key, text] : decimals_lookup()) {
    if (!equal_without_case(key, name)) continue;
    std::int32_t value = 0;
    if (integer_from_string(text, value)) return value;
  }
  return 8;
}

std::optional<channel_spectrum> read_channel_spectrum(const std::string& path, std::int32_t option,
                                                      std::string* error) {
  spectrum_import_context context;
  context.family = spectrum_family::non_visual;
  const auto* entry = format_entry(import_format_table(context.family), option);
  if (!entry) {
    if (error) *error = "Unknown file input option " + std::to_string(option);
    return std::nullopt;
  }
  if (!entry->available) {
    if (error) *error = format_not_available_message(*entry, true);
    return std::nullopt;
  }
  auto result = import_spectrum_file(path, option, 0, context);
  if (!result.ok() || result.data->grid.values.empty()) {
    if (error) {
      std::string text;
      for (const auto& line : result.messages.boxes) text += (text.empty() ? "" : " ") + line;
      *error = text.empty() ? "Import of " + path + " failed" : text;
    }
    return std::nullopt;
  }
  channel_spectrum s;
  s.min = result.data->grid.min;
  s.max = result.data->grid.max;
  s.values = std::move(result.data->grid.values);
  return s;
}

// ---- ring buffer ----

a_ring_buffer::a_ring_buffer() : the_spectra(1) {}

void a_ring_buffer::increase_index() {
  ++current_index;
  if (current_index >= no_spectra) current_index = 0;
}

void a_ring_buffer::set_no_spectra(std::int32_t n) {
  // A buffer keeps at least one place, so saving into it always has a place.
  n = std::max<std::int32_t>(n, 1);
  a_ring_buffer_spectrum first = the_spectra.empty() ? a_ring_buffer_spectrum{} : std::move(the_spectra[0]);
  the_spectra.assign(static_cast<std::size_t>(n), a_ring_buffer_spectrum{});
  the_spectra[0] = std::move(first);
  no_spectra = n;
  current_index = 0;
}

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
  set_no_spectra(scan.no_positions);
  if (s < 0 || s >= scan.no_spectra) return;
  const std::int32_t n = std::clamp(scan.no_points[static_cast<std::size_t>(s)], 0, scan.max_no_points);
  for (std::int32_t p = 0; p < scan.no_positions; ++p) {
    auto& place = the_spectra[static_cast<std::size_t>(p)];
    const auto at = static_cast<std::size_t>(scan.the_index(p, s, 0));
    place.the_data.assign(scan.spectral_data.begin() + static_cast<std::ptrdiff_t>(at),
                          scan.spectral_data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
    place.no_points = n;
    place.pane_id = pane;
    const std::string value = std::to_string(scan.positions[static_cast<std::size_t>(p)]);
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
  p->x_axis->set_layout("Wavelength", "Wavelength", "nm", 0, 380.0f, 780.0f, 100.0f, 60.0f, 200.0f);
  p->y_axis->set_layout("T", "R/T", "", 0, 0.0f, 100.0f, 10.0f, 35.0f, 150.0f);
  return p;
}

}  // namespace

a_kalda_spectrum::a_kalda_spectrum() : measured_data(10, 0.3f), plotpara(channel_plot_parameters()) {}
a_kalda_spectrum::a_kalda_spectrum(a_kalda_spectrum&&) noexcept = default;
a_kalda_spectrum& a_kalda_spectrum::operator=(a_kalda_spectrum&&) noexcept = default;
a_kalda_spectrum::~a_kalda_spectrum() = default;

bool a_kalda_spectrum::import_plotpara(const std::string& file_name) {
  if (!read_plotpara_object_from_file(file_name, *plotpara)) return false;
  axes_from_data = false;
  return true;
}

bool a_kalda_spectrum::export_plotpara(const std::string& file_name) const {
  return save_plotpara_object_to_file(file_name, *plotpara);
}

bool a_kalda_spectrum::edit_graphics() {
  if (!edit_plot_parameters_until_valid(*plotpara).value_or(false)) return false;
  axes_from_data = false;
  return true;
}

void a_kalda_spectrum::scale_axes_to_data(std::int32_t display_mode) {
  if (!axes_from_data) return;
  bool any = false;
  float x_lo = 0.0f, x_hi = 0.0f, y_lo = 0.0f, y_hi = 0.0f;
  auto take = [&](const std::vector<float>& values, std::int32_t n, float min, float max) {
    n = std::min<std::int32_t>(n, static_cast<std::int32_t>(values.size()));
    if (n < 2 || !std::isfinite(min) || !std::isfinite(max)) return;
    for (std::int32_t i = 0; i < n; ++i) {
      const float v = values[static_cast<std::size_t>(i)];
      if (!std::isfinite(v)) continue;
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
    const std::string& newest = rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id;
    for (const auto& place : rb.the_spectra)
      if (display_mode == 0 || place.pane_id == newest) take(place.the_data, place.no_points, min_measured, max_measured);
  }
  take(reference_data, no_points_reference_data, min_reference, max_reference);
  if (!any) return;
  if (!(x_hi > x_lo)) x_hi = x_lo + 1.0f;
  if (!(y_hi > y_lo)) y_hi = y_lo + 1.0f;
  autoscale_axis(*plotpara->x_axis, x_lo, x_hi);
  autoscale_axis(*plotpara->y_axis, y_lo, y_hi);
}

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
  return make_rgb(static_cast<std::uint8_t>((box & 0xFF) / 2), static_cast<std::uint8_t>(((box >> 8) & 0xFF) / 2),
                  static_cast<std::uint8_t>(((box >> 16) & 0xFF) * 7 / 8));
}

// Font cell height in pixels of the strip's names: that of the windows' own
// texts, so that they stay readable however small the plot is drawn.
constexpr int readable_cell_pixels = 14;

bool between(float v, float a, float b, bool strictly) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  return strictly ? (v > lo && v < hi) : (v >= lo && v <= hi);
}

}  // namespace

float a_kalda_spectrum::strip_text_height(const std::vector<std::string>& labels) {
  const auto& d = drawing();
  // The rule of the page: half a box high, a quarter of a box wide.
  float height = std::min(y_step / 2.0f, x_step / 4.0f);
  if (!(d.pageheight > 0.0f) || d.pixel_maxy <= 0) return height;
  // A letter height of h mm is a cell of 5/3 h mm on the page.
  const float readable = readable_cell_pixels * 0.6f * d.pageheight / static_cast<float>(d.pixel_maxy);
  if (height >= readable) return height;
  // As readable as the widest name allows without running into the next box.
  float widest = 0.0f;
  for (const auto& label : labels)
    widest = std::max(widest, tvector_text(0.0f, 0.0f, 1, label, readable, 0.0f, 0, 0).width(label));
  const float fitting = widest > 0.0f ? readable * 0.95f * x_step / widest : readable;
  height = std::max(height, std::min(readable, fitting));
  // The boxes grow downwards to hold the names with a margin.
  const float box = height / 0.6f + 4.0f * d.pageheight / static_cast<float>(d.pixel_maxy);
  if (box > y_step) {
    y_o = std::max(0.0f, y_o + y_step - box);
    y_step = box;
  }
  return height;
}

void a_kalda_spectrum::display_spectrum(drawing_surface& canvas, const std::string& head_name,
                                        const std::string& pane, std::int32_t display_mode) {
  auto& d = drawing();
  drawing_surface* const saved_dc = d.current_dc;
  drawing_surface* const saved_measure = d.measure_textextent_dc;
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  scale_axes_to_data(display_mode);
  auto& para = *plotpara;
  const std::int16_t data_pen = para.pen_data;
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
    x_o = xa.offset - 0.2f * xa.len;
    y_o = ya.offset - ya.len / 8.0f;
    x_step = 1.4f * xa.len / static_cast<float>(n);
    y_step = ya.len / 20.0f;
    const std::string& newest_pane = rb.the_spectra[static_cast<std::size_t>(rb.current_index)].pane_id;
    std::vector<std::string> labels(static_cast<std::size_t>(n));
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
    for (std::int32_t i = 0; i < n; ++i) {
      const std::string& label = labels[static_cast<std::size_t>(i)];
      if (label.empty()) continue;
      tvector_text(x_o + (static_cast<float>(i) + 0.5f) * x_step, y_o + y_step / 2.0f, 1, label, text_height, 0.0f, 0,
                   0)
          .plot();
    }
    strip_room room(true);
    para.title = display_mode == 0 ? head_name + " " + name : head_name + " " + pane + " " + name;
    const std::int16_t frame_mode = para.frame_mode;
    bare_plot(no_x, no_x, true, min_measured, max_measured, 0, para);
    para.frame_mode = 0;
    const colorref pen_7 = d.pen_info[7].color;
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t k = (rb.current_index + 1 + j) % n;
      const auto& place = rb.the_spectra[static_cast<std::size_t>(k)];
      d.pen_info[7].color = k == rb.high_light_index ? make_rgb(255, 0, 0) : curve_color(rb.spectrum_color(k));
      select_pen(7);
      para.pen_data = 7;
      if (place.no_points > 1 && (display_mode == 0 || place.pane_id == newest_pane))
        bare_plot(no_x, place.the_data, true, min_measured, max_measured,
                  std::min<std::int32_t>(place.no_points, static_cast<std::int32_t>(place.the_data.size())), para);
    }
    para.frame_mode = frame_mode;
    d.pen_info[7].color = pen_7;
    rb.high_light_index = -1;
    if (no_points_reference_data > 1) {
      para.pen_data = 3;
      para.frame_mode = 0;
      bare_plot(no_x, reference_data, true, min_reference, max_reference, no_points_reference_data, para);
      para.frame_mode = frame_mode;
    }
  }
  if (display_mode == -1 && no_points_reference_data > 1) {
    const std::int16_t frame_mode = para.frame_mode;
    para.pen_data = 3;
    para.frame_mode = 0;
    bare_plot(no_x, reference_data, true, min_reference, max_reference, no_points_reference_data, para);
    para.frame_mode = frame_mode;
  }
  para.pen_data = data_pen;
  d.current_dc = saved_dc;
  d.measure_textextent_dc = saved_measure;
}

std::string a_kalda_spectrum::get_cursor_text_spectrum(std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode,
                                                       std::int32_t display_mode) {
  if (cursor_mode != 1 && cursor_mode != 2) return {};
  if (cursor_mode == 2 && no_points_measured_data <= 1) return {};
  // 1. A box of the ring-buffer strip.
  if (my_ring_buffer && x_step > 0.0f && y_step > 0.0f) {
    const float xm = xmm(x), ym = ymm(y);
    for (std::int32_t i = 0; i < my_ring_buffer->no_spectra; ++i) {
      const float x1 = x_o + static_cast<float>(i) * x_step;
      if (xm > x1 && xm < x1 + x_step && ym > y_o && ym < y_o + y_step) {
        const std::int32_t k = strip_place(i);
        if (my_ring_buffer->the_spectra[static_cast<std::size_t>(k)].no_points > 1) {
          my_ring_buffer->high_light_index = k;
          return "high_light";
        }
        return {};
      }
    }
  }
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
  const float px = min_measured + static_cast<float>(k) * (max_measured - min_measured) / static_cast<float>(n - 1);
  float py = 0.0f;
  if (my_display_mode == -1) {
    if (static_cast<std::size_t>(k) >= measured_data.size()) return {};
    py = measured_data[static_cast<std::size_t>(k)];
  } else {
    if (!my_ring_buffer) return {};
    const auto& newest = my_ring_buffer->the_spectra[static_cast<std::size_t>(my_ring_buffer->current_index)];
    if (newest.the_data.size() < static_cast<std::size_t>(k) + 1) return {};
    py = newest.the_data[static_cast<std::size_t>(k)];
  }
  if (!between(px, xa.data_min, xa.data_max, false) || !between(py, ya.data_min, ya.data_max, false)) return {};
  world_to_screen(px, py, para, x, y);
  return text(px, py);
}

namespace {

// Reads a channel file; a file that is there but cannot be read is reported
// on the message board.
std::optional<channel_spectrum> read_reported_channel_file(const std::string& file_name, std::int32_t option) {
  if (!is_file(file_name)) return std::nullopt;
  std::string error;
  auto s = read_channel_spectrum(file_name, option, &error);
  if (!s) message_board_message(error);
  return s;
}

// Moves a channel read into one of the data sets of a channel.
void take_channel(channel_spectrum& s, std::int32_t& no_points, std::vector<float>& data, float& min, float& max) {
  no_points = static_cast<std::int32_t>(s.values.size());
  data = std::move(s.values);
  min = s.min;
  max = s.max;
}

}  // namespace

bool a_kalda_spectrum::import_measured_data(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, option);
  if (!s) return false;
  take_channel(*s, no_points_measured_data, measured_data, min_measured, max_measured);
  filename = file_name;
  return true;
}

void a_kalda_spectrum::import_reference(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, spc_import_option);
  if (!s) {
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

std::int32_t a_kalda_spectrum::closest_point(float x) const {
  const std::int32_t n = no_points_measured_data;
  if (n < 2 || max_measured == min_measured) return 0;
  const double t = (static_cast<double>(x) - min_measured) * (n - 1) / (static_cast<double>(max_measured) - min_measured);
  const double r = std::nearbyint(t);  // halves to the even neighbour
  if (!(r > 0)) return 0;
  if (r > n - 1) return n - 1;
  return static_cast<std::int32_t>(r);
}

void a_kalda_spectrum::activate_ring_buffer() { my_ring_buffer = std::make_unique<a_ring_buffer>(); }

void a_kalda_spectrum::save_to_ring_buffer(const std::string& pane, const std::string& x, const std::string& y,
                                           const std::string& z) {
  if (!my_ring_buffer) return;
  auto& rb = *my_ring_buffer;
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

void a_kalda_spectrum::save_to_prediction_buffer() { prediction_buffer = measured_data; }

// ---- parameters ----

void a_parameter::reset_statistics() {
  statistics_minimum = statistics_maximum = statistics_average = statistics_stddev = 0.0f;
  statistics_no_values = 0;
}

bool a_parameter::finalize_statistics() {
  const std::int32_t n = statistics_no_values;
  if (n < 2) return false;
  const double sum = statistics_average, sum2 = statistics_stddev;
  statistics_stddev = static_cast<float>(std::sqrt(std::fabs(sum2 - sum * sum / n) / (n - 1)));
  statistics_average = static_cast<float>(sum / n);
  return true;
}

void a_parameter::update_decimals() { decimals = get_decimals_from_parameter_name(name); }

float a_parameter::target_value() const {
  return kalda_objects().use_temporary_target_values ? temporary_target_value : permanent_target_value;
}

// ---- drawable objects ----

namespace {

kalda_object_editor& base_editor() {
  static kalda_object_editor e;
  return e;
}

std::function<bool(lumexa&)>& head_editor() {
  static std::function<bool(lumexa&)> e;
  return e;
}

}  // namespace

void set_base_object_editor(kalda_object_editor editor) { base_editor() = std::move(editor); }
void set_lumexa_editor(std::function<bool(lumexa&)> editor) { head_editor() = std::move(editor); }

base_object::base_object() = default;
base_object::base_object(base_object&&) noexcept = default;
base_object& base_object::operator=(base_object&&) noexcept = default;
base_object::~base_object() = default;

std::string base_object::picture_file() const {
  return kalda_objects().kalda_path + "database/object_images/" + name + ".emf";
}

void base_object::initialize(const std::string&) {
  const std::string file = picture_file();
  if (!is_file(file)) return;
  auto picture = std::make_unique<emf_picture>();
  if (picture->load_file(file))
    the_metafile = std::move(picture);
  else
    message_board_message("The picture " + file + " could not be read.");
}

base_object::pixel_rect base_object::rectangle() const {
  const auto& g = kalda_objects();
  const double w = g.pixel_width, h = g.pixel_height;
  const double wm = g.width_m > 0.0f ? g.width_m : 1.0, hm = g.height_m > 0.0f ? g.height_m : 1.0;
  pixel_rect r;
  r.x1 = g.base_left + static_cast<int>(std::lround(w * left / wm)) - g.pixel_offset_x;
  r.y1 = g.base_top + static_cast<int>(std::lround(h * top / hm)) - g.pixel_offset_y;
  r.x2 = r.x1 + static_cast<int>(std::lround(w * width / wm));
  r.y2 = r.y1 + static_cast<int>(std::lround(h * height / hm));
  return r;
}

void base_object::draw(drawing_surface& canvas) {
  const pixel_rect r = rectangle();
  if (the_metafile && !the_metafile->empty()) {
    the_metafile->play(canvas, r.x1, r.y1, r.x2, r.y2);
    return;
  }
  canvas.set_pen({pen_style::solid, 1, edge_color});
  canvas.set_brush({true, bk_color});
  canvas.rectangle(r.x1, r.y1, r.x2, r.y2);
}

void base_object::zoom_draw(drawing_surface& canvas) { draw(canvas); }

void base_object::give_info(std::vector<std::string>& lines) const { lines.push_back(name); }

bool base_object::hit(int x, int y) {
  const pixel_rect r = rectangle();
  const bool inside = r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
  if (inside) click_action();
  return inside;
}

bool base_object::edit() {
  if (!base_editor() || !base_editor()(*this)) return false;
  save_settings(info_file);
  return true;
}

void base_object::save_settings(const std::string&) {
  const std::string file = picture_file();
  if (the_metafile && !the_metafile->empty()) {
    create_folder(kalda_objects().kalda_path + "database/object_images");
    if (!the_metafile->save_file(file)) message_board_message("The picture " + file + " could not be saved.");
  } else {
    remove_file(file);
  }
}

// ---- head ----

lumexa::lumexa() : sc_data(std::make_unique<scan_data>()) {
  name = "Lumexa";
  bk_color = 255;
  left = 20.0f;
  top = 20.0f;
  width = 1.0f;
  height = 5.0f;
}
lumexa::lumexa(lumexa&&) noexcept = default;
lumexa& lumexa::operator=(lumexa&&) noexcept = default;
lumexa::~lumexa() = default;

std::string lumexa::current_settings_folder() const {
  return head_settings_folder(kalda_objects().kalda_path, kalda_objects().product, name);
}

std::string lumexa::current_measurement_folder() const {
  return head_measurement_folder(kalda_objects().kalda_path, kalda_objects().product, name);
}

void lumexa::initialize(const std::string& product_name) { initialize(kalda_objects().kalda_path, product_name); }

bool lumexa::initialize(const std::string& kalda_path, const std::string& product) {
  base_object::initialize(info_file);
  settings_folder = head_settings_folder(kalda_path, product, name);
  measurement_folder = head_measurement_folder(kalda_path, product, name);
  max_no_positions = -1;
  const std::string info = settings_folder + "info.txt";
  if (!is_file(info)) {
    user_interaction_service().show_message("Lumexa", "File " + info + " not found!", message_kind::warning);
    return false;
  }
  settings_lines lines;
  std::string error;
  if (!read_settings_file(info, lines, &error)) {
    user_interaction_service().show_message("Lumexa", error, message_kind::warning);
    return false;
  }
  // Counts beyond what a head can hold are refused before anything changes:
  // every spectrum is named by a key of the file, and the spectrum buffer
  // keeps at most max_ring_buffer_places spectra.
  const std::int32_t n = get_integer_from_strings("Number of spectra", lines, 0);
  const std::int32_t buffer_size = get_integer_from_strings("Buffer size", lines, 1);
  if (n < 0 || static_cast<std::size_t>(n) > lines.size() || buffer_size > max_ring_buffer_places) {
    user_interaction_service().show_message(
        "Lumexa",
        info + ": the number of spectra (" + std::to_string(n) + ") or the buffer size (" +
            std::to_string(buffer_size) + ") is more than the head can hold.",
        message_kind::warning);
    return false;
  }
  left = get_single_from_strings("Left", lines, 10.0f);
  top = get_single_from_strings("Top", lines, 10.0f);
  height = get_single_from_strings("Height", lines, 8.0f);
  width = get_single_from_strings("Width", lines, 5.0f);

  the_spectra.clear();
  for (std::int32_t i = 1; i <= n; ++i) {
    a_kalda_spectrum channel;
    channel.name = get_string_from_strings("Spectrum " + std::to_string(i), lines, "");
    channel.option = get_integer_from_strings("Spectrum option " + std::to_string(i), lines, 1);
    remote_path = get_string_from_strings("Remote path", lines, "");
    default_extension = get_string_from_strings("Default extension", lines, "dat");
    channel.import_reference(settings_folder + "reference___" + channel.name + ".spc");
    channel.import_plotpara(settings_folder + "plotpara___" + channel.name + ".2d");
    the_spectra.push_back(std::move(channel));
  }
  // A remote folder is used by appending names to it.
  remote_path = with_slash(remote_path);

  change_ring_buffer_size(buffer_size);
  max_no_positions = get_integer_from_strings("Maximum number of positions", lines, -1);

  no_positions = 1;
  const std::string positions_file = settings_folder + "measuring_head_positions.txt";
  settings_lines positions;
  if (is_file(positions_file) && read_settings_file(positions_file, positions)) {
    no_positions = get_integer_from_strings("Number of positions", positions, 1);
    if (no_positions >= 2 && no_positions <= 100000) {
      position_x.assign(static_cast<std::size_t>(no_positions), 0);
      position_y = position_x;
      position_z = position_x;
      for (std::int32_t k = 1; k <= no_positions; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        position_x[i] = get_integer_from_strings("Pos_x " + std::to_string(k), positions, 0);
        position_y[i] = get_integer_from_strings("Pos_y " + std::to_string(k), positions, 0);
        position_z[i] = get_integer_from_strings("Pos_z " + std::to_string(k), positions, 0);
      }
    }
  }
  return true;
}

void lumexa::save_settings(const std::string& file) {
  base_object::save_settings(file);
  settings_lines lines;
  write_single_to_strings("Left", lines, left);
  write_single_to_strings("Top", lines, top);
  write_single_to_strings("Height", lines, height);
  write_single_to_strings("Width", lines, width);
  write_integer_to_strings("BKcolor_R", lines, red_of(bk_color));
  write_integer_to_strings("BKcolor_G", lines, green_of(bk_color));
  write_integer_to_strings("BKcolor_B", lines, blue_of(bk_color));
  write_integer_to_strings("Edgecolor_R", lines, red_of(edge_color));
  write_integer_to_strings("Edgecolor_G", lines, green_of(edge_color));
  write_integer_to_strings("Edgecolor_B", lines, blue_of(edge_color));
  write_integer_to_strings("Number of spectra", lines, static_cast<std::int32_t>(the_spectra.size()));
  for (std::size_t i = 0; i < the_spectra.size(); ++i)
    write_string_to_strings("Spectrum " + std::to_string(i + 1), lines, the_spectra[i].name);
  for (std::size_t i = 0; i < the_spectra.size(); ++i)
    write_integer_to_strings("Spectrum option " + std::to_string(i + 1), lines, the_spectra[i].option);
  write_string_to_strings("Remote path", lines, remote_path);
  write_string_to_strings("Default extension", lines, default_extension);
  write_integer_to_strings("Buffer size", lines, ring_buffer_size);
  write_integer_to_strings("Maximum number of positions", lines, max_no_positions);
  const std::string folder = current_settings_folder();
  create_folder(folder);
  std::string error;
  if (!write_settings_file(folder + "info.txt", lines, &error))
    user_interaction_service().show_message("Lumexa", "Settings of " + name + " could not be saved: " + error,
                                            message_kind::error);
  else
    settings_folder = folder;
}

bool lumexa::edit() {
  if (!head_editor() || !head_editor()(*this)) return false;
  save_settings(info_file);
  return true;
}

void lumexa::draw_name(drawing_surface& canvas) {
  const pixel_rect r = rectangle();
  const auto& g = kalda_objects();
  const double wm = g.width_m > 0.0f ? g.width_m : 1.0;
  const int centre = r.x1 + static_cast<int>(std::lround(g.pixel_width * 0.5 * width / wm));
  canvas.set_text_color(0);
  const text_size size = canvas.text_extent(name);
  canvas.text_out(centre - size.width / 2, r.y1 + 5 + size.ascent, name);
}

void lumexa::draw(drawing_surface& canvas) {
  base_object::draw(canvas);
  draw_name(canvas);
}

void lumexa::zoom_draw(drawing_surface& canvas) {
  base_object::zoom_draw(canvas);
  draw_name(canvas);
}

void lumexa::give_info(std::vector<std::string>& lines) const {
  lines.push_back(name);
  lines.push_back("Remote path: " + remote_path);
  lines.push_back("Default extension: " + default_extension);
  for (const auto& c : the_spectra) lines.push_back("   " + c.name);
  lines.push_back("Buffer size: " + std::to_string(ring_buffer_size));
}

void lumexa::clean_folders() {
  const std::string m = current_measurement_folder();
  delete_all_Files_in_folder(m + "analyzed/", "*");
  delete_all_Files_in_folder(m + "new/", "*");
  if (!remote_path.empty()) delete_all_Files_in_folder(remote_path, "*");
  delete_all_Files_in_folder(m + "in progress/", "*");
  delete_all_Files_in_folder(results_folder(kalda_objects().kalda_path, kalda_objects().product), "*");
}

void lumexa::set_remote_path() {
  // A cancelled picker leaves the path as it was.
  if (auto chosen = user_interaction_service().choose_folder(name + ": Select remote path for spectra", remote_path))
    remote_path = with_slash(*chosen);
}

namespace {

// Asks until the check accepts the answer (it shows its own message when
// it refuses). An unattended run that gives the same refused answer again
// ends the asking with nothing taken.
template <class Check>
std::optional<std::string> ask_until_valid(const std::string& caption, const std::string& prompt,
                                           const std::string& proposal, Check check) {
  auto& ui = user_interaction_service();
  std::optional<std::string> last;
  for (;;) {
    const std::string answer = ui.input_box(caption, prompt, proposal).value_or(proposal);
    if (check(answer)) return answer;
    if (!ui.interactive() && last == answer) return std::nullopt;
    last = answer;
  }
}

}  // namespace

void lumexa::set_default_extension() {
  const auto answer = ask_until_valid(name, "Set default extension for spectra: ", default_extension,
                                      [](const std::string& a) {
                                        if (a.find('.') == std::string::npos) return true;
                                        user_interaction_service().show_message(
                                            "Lumexa",
                                            "The default extension must not contain a period!\n\rYour input: " + a,
                                            message_kind::warning);
                                        return false;
                                      });
  if (answer) default_extension = *answer;
}

void lumexa::set_ring_buffer_size() {
  std::int32_t n = 0;
  const auto answer = ask_until_valid(name, "Set size of spectrum buffer: ", std::to_string(ring_buffer_size),
                                      [&](const std::string& a) {
                                        if (integer_from_string(trim(a), n) && n > 0 && n <= max_ring_buffer_places)
                                          return true;
                                        user_interaction_service().show_message(
                                            "Lumexa",
                                            a + " cannot be converted to a valid number for the size of the spectrum "
                                                "buffer.\n\rThe number must be an integer from 1 to " +
                                                std::to_string(max_ring_buffer_places) + ". Please "
                                                "try again!",
                                            message_kind::warning);
                                        return false;
                                      });
  if (answer) change_ring_buffer_size(n);
}

void lumexa::set_maximum_number_of_positions() {
  std::int32_t n = 0;
  const auto answer = ask_until_valid(name, "Set maximum number of positions: ", std::to_string(max_no_positions),
                                      [&](const std::string& a) {
                                        if (integer_from_string(trim(a), n)) return true;
                                        user_interaction_service().show_message(
                                            "Lumexa",
                                            a + " cannot be converted to a valid number for the maximum number of "
                                                "positions.\n\rThe number must be an integer. Please try again!",
                                            message_kind::warning);
                                        return false;
                                      });
  if (answer) max_no_positions = n;
}

void lumexa::load_correction_data() {
  for (auto& channel : the_spectra) channel.import_correction(settings_folder + "correction___" + channel.name + ".spc");
}

void lumexa::change_ring_buffer_size(std::int32_t n) {
  ring_buffer_size = n;
  for (auto& channel : the_spectra)
    if (channel.my_ring_buffer) channel.my_ring_buffer->set_no_spectra(n);
}

void lumexa::activate_ring_buffers() {
  for (auto& channel : the_spectra) {
    channel.activate_ring_buffer();
    channel.my_ring_buffer->set_no_spectra(ring_buffer_size);
  }
}

void lumexa::load_spectra(const std::string& pane, const std::string& x, const std::string& y, const std::string& z,
                          const std::string& px, const std::string& py, const std::string& pz) {
  const std::string m = measurement_folder.empty() ? current_measurement_folder() : measurement_folder;
  if (default_extension == "scn") {
    const std::string file = m + "in progress/" + pane + ".scn";
    if (!is_file(file)) {
      last_pane = pane;
      return;
    }
    auto scan = std::make_unique<scan_data>();
    try {
      scan->loadfromfile(file);
    } catch (const std::exception& e) {
      // A scan that does not read changes nothing; the file stays.
      message_board_message("The scan file " + file + " could not be read: " + e.what());
      return;
    }
    sc_data = std::move(scan);
    const auto& sc = *sc_data;
    for (std::int32_t k = 0; k < sc.no_spectra && static_cast<std::size_t>(k) < the_spectra.size(); ++k) {
      auto& c = the_spectra[static_cast<std::size_t>(k)];
      const std::int32_t n = std::clamp(sc.no_points[static_cast<std::size_t>(k)], 0, sc.max_no_points);
      if (sc.no_positions > 0) {
        const auto at = static_cast<std::size_t>(sc.the_index(0, k, 0));
        c.measured_data.assign(sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at),
                               sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
        c.no_points_measured_data = n;
      }
      c.min_measured = sc.x_min[static_cast<std::size_t>(k)];
      c.max_measured = sc.x_max[static_cast<std::size_t>(k)];
      if (c.my_ring_buffer) {
        c.my_ring_buffer->fill_with_scan_data(sc, pane, 2, k);
        c.get_prediction_spectrum_from_ring_buffer(px, py, pz);
      }
    }
    remove_file(file);
    remove_file(m + "analyzed/" + pane + ".scn");
    last_pane = pane;
    return;
  }
  for (auto& c : the_spectra) {
    const std::string base = m + "analyzed/" + pane + "___" + c.name;
    const std::string ext = "." + default_extension;
    for (const std::string& candidate :
         {base + ext, base + "___" + x + ext, base + "___" + x + "___" + y + ext,
          base + "___" + x + "___" + y + "___" + z + ext}) {
      if (!is_file(candidate)) continue;
      c.import_measured_data(candidate);
      break;
    }
    if (c.my_ring_buffer) {
      c.save_to_ring_buffer(pane, x, y, z);
      if (x == px && y == py && z == pz) c.save_to_prediction_buffer();
    }
  }
  last_pane = pane;
}

std::string lumexa::results_filename(const std::string& pane, const std::string& x, const std::string& y,
                                     const std::string& z) const {
  std::string s = measurement_folder + "analyzed/" + pane;
  for (const std::string* p : {&x, &y, &z})
    if (!p->empty()) s += "___" + *p;
  return s + ".txt";
}

std::string lumexa::spectrum_filename(const std::string& pane, const std::string& channel_name, const std::string& x,
                                      const std::string& y, const std::string& z) const {
  std::string s = measurement_folder + "analyzed/" + pane + "___" + channel_name;
  for (const std::string* p : {&x, &y, &z})
    if (!p->empty()) s += "___" + *p;
  return s + ".xy";
}

void lumexa::re_run_pane(const std::string& pane) {
  const std::string m = measurement_folder.empty() ? current_measurement_folder() : measurement_folder;
  const std::string target =
      !remote_path.empty() && !kalda_objects().ignore_remote_path ? with_slash(remote_path) : m + "new/";
  create_folder(target);
  if (default_extension == "scn") {
    if (!safe_filecopy(m + "analyzed/" + pane + ".scn", target + pane + ".scn"))
      message_board_message(m + "analyzed/" + pane + ".scn could not be copied to " + target);
  } else {
    std::vector<std::string> names;
    // The pane's measurement files only: its result files share the pane's
    // name but are written by the analysis, not measured.
    get_filenames_of_closed_files_only(m + "analyzed/", pane + "___*." + default_extension, names);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      if (!safe_filecopy(m + "analyzed/" + n, target + n))
        message_board_message(m + "analyzed/" + n + " could not be copied to " + target);
    }
  }
  user_interaction_service().show_message("Lumexa", name + " files copied for pane " + pane,
                                          message_kind::information);
}

a_kalda_spectrum* lumexa::channel(std::int32_t index) {
  if (index < 1 || index > static_cast<std::int32_t>(the_spectra.size())) return nullptr;
  return &the_spectra[static_cast<std::size_t>(index - 1)];
}

a_kalda_spectrum* lumexa::channel_by_name(const std::string& channel_name) {
  for (auto& c : the_spectra)
    if (c.name == channel_name) return &c;
  return nullptr;
}

void lumexa::display_spectrum(std::int32_t index, drawing_surface& canvas, const std::string&) {
  if (auto* c = channel(index)) c->display_spectrum(canvas, name, last_pane, 0);
}

void lumexa::display_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode,
                                      drawing_surface& canvas, const std::string&) {
  if (auto* c = channel_by_name(channel_name)) c->display_spectrum(canvas, name, last_pane, display_mode);
}

std::string lumexa::get_cursor_text_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode,
                                                     std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode) {
  auto* c = channel_by_name(channel_name);
  return c ? c->get_cursor_text_spectrum(x, y, cursor_mode, display_mode) : std::string();
}

std::string lumexa::get_cursor_text_spectrum_by_index(std::int32_t index, std::int32_t display_mode, std::int32_t& x,
                                                      std::int32_t& y, std::int32_t cursor_mode) {
  auto* c = channel(index);
  return c ? c->get_cursor_text_spectrum(x, y, cursor_mode, display_mode) : std::string();
}

bool lumexa::edit_graphics(std::int32_t index) {
  auto* c = channel(index);
  return c && c->edit_graphics();
}

bool lumexa::edit_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  return c && c->edit_graphics();
}

namespace {

void ask_option(a_kalda_spectrum& c) {
  const auto answer = user_interaction_service().input_box(c.name, "Enter file input option: ", std::to_string(c.option));
  std::int32_t v = 0;
  if (answer && integer_from_string(trim(*answer), v)) c.option = v;
}

}  // namespace

void lumexa::edit_option(std::int32_t index) {
  if (auto* c = channel(index)) ask_option(*c);
}

void lumexa::edit_option_by_name(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) ask_option(*c);
}

bool lumexa::save_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  if (!c) return false;
  create_folder(current_settings_folder());
  return c->export_plotpara(current_settings_folder() + "plotpara___" + channel_name + ".2d");
}

xy_plotparameter_object* lumexa::get_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  return c ? c->plotpara.get() : nullptr;
}

std::string lumexa::get_reference_filename(const std::string& channel_name) const {
  return current_settings_folder() + "reference___" + channel_name + ".spc";
}

std::string lumexa::get_correction_filename(const std::string& channel_name) const {
  return current_settings_folder() + "correction___" + channel_name + ".spc";
}

void lumexa::load_reference_file(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) c->import_reference(get_reference_filename(channel_name));
}

void lumexa::load_correction_file(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) c->import_correction(get_correction_filename(channel_name));
}

void lumexa::delete_reference_file(const std::string& channel_name) { remove_file(get_reference_filename(channel_name)); }

void lumexa::delete_correction_file(const std::string& channel_name) {
  remove_file(get_correction_filename(channel_name));
}

void lumexa::add_statistics_parameter(const std::string& parameter_name) {
  a_parameter p;
  p.name = parameter_name;
  the_statistics_parameters.push_back(std::move(p));
}

void lumexa::reset_statistics() {
  for (auto& p : the_statistics_parameters) p.reset_statistics();
}

void lumexa::update_statistics(const std::string& parameter_name, const std::string& value_text) {
  auto it = std::find_if(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                         [&](const a_parameter& p) { return p.name == parameter_name; });
  if (it == the_statistics_parameters.end()) return;
  double v = 0.0;
  if (!double_from_string(trim(value_text), v)) {
    message_board_message("Error in update statistics: " + value_text + " could not be converted to a number!");
    return;
  }
  if (parameter_name == "Quality_number") v = -std::log(v) / std::log(10.0);
  auto& p = *it;
  ++p.statistics_no_values;
  const auto f = static_cast<float>(v);
  if (p.statistics_no_values == 1) {
    p.statistics_minimum = p.statistics_maximum = f;
  } else {
    p.statistics_minimum = std::min(p.statistics_minimum, f);
    p.statistics_maximum = std::max(p.statistics_maximum, f);
  }
  p.statistics_average = static_cast<float>(p.statistics_average + v);
  p.statistics_stddev = static_cast<float>(p.statistics_stddev + v * v);
}

bool lumexa::finalize_statistics() {
  bool any = false;
  for (auto& p : the_statistics_parameters) any = p.finalize_statistics() || any;
  return any;
}

bool lumexa::finalize_statistics_check() const {
  return std::any_of(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                     [&](const a_parameter& p) { return p.statistics_no_values == max_no_positions; });
}

// ---- coating line ----

lumexa* coating_line::head(const std::string& head_name) const {
  for (base_object* o : the_objects)
    if (auto* h = dynamic_cast<lumexa*>(o); h && h->name == head_name) return h;
  return nullptr;
}

void coating_line::set_remote_path(const std::string& lx) {
  if (auto* h = head(lx)) h->set_remote_path();
}
void coating_line::delete_remote_path(const std::string& lx) {
  if (auto* h = head(lx)) h->delete_remote_path();
}
void coating_line::set_default_extension(const std::string& lx) {
  if (auto* h = head(lx)) h->set_default_extension();
}
void coating_line::set_ring_buffer_size(const std::string& lx) {
  if (auto* h = head(lx)) h->set_ring_buffer_size();
}
void coating_line::set_maximum_number_of_positions(const std::string& lx) {
  if (auto* h = head(lx)) h->set_maximum_number_of_positions();
}
bool coating_line::edit_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h && h->edit_graphics_by_name(channel);
}
void coating_line::edit_option_by_name(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->edit_option_by_name(channel);
}
bool coating_line::save_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h && h->save_graphics_by_name(channel);
}
xy_plotparameter_object* coating_line::get_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_graphics_by_name(channel) : nullptr;
}
std::string coating_line::get_reference_filename(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_reference_filename(channel) : std::string();
}
std::string coating_line::get_correction_filename(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_correction_filename(channel) : std::string();
}
void coating_line::load_reference_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->load_reference_file(channel);
}
void coating_line::load_correction_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->load_correction_file(channel);
}
void coating_line::delete_reference_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->delete_reference_file(channel);
}
void coating_line::delete_correction_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->delete_correction_file(channel);
}
