// 3-D views of the spectra collector: the family as a surface over spectral
// position and parameter, in perspective with hidden lines removed by a
// floating horizon (wire frame, cross-hatched mesh), or as a grey-scale map.
//
// Projection: a point (x, p, z) goes into the unit cube,
//   x' = (x - min)/(max - min), y' = (p - p_min)/(p_max - p_min),
//   z' = (z - y_min)/(y_max - y_min) clamped to 0..1;
// with the observer o, e_z = (0, 0, 1), e_phi = e_z x o / |e_z x o|,
// e_norm = e_z x e_phi, d = (p' - o)/((p' - o).e_norm), the picture
// coordinates are b = d.e_phi (across) and h = d.e_z (up). Screen positions
// are in 1/20 mm: ((b - bmin) Lx/(bmax - bmin) + Ox) 20 across and
// ((h - hmin) Lp/(hmax - hmin) + Op) 20 up, L and O the lengths and offsets
// of the x axis and of the parameter axis.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "core/drawing_surface.h"
#include "core/graphic_primitives.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/user_interaction.h"
#include "spectra/field_graph.h"
#include "spectra/plot_3d_files.h"
#include "core/text_routines.h"
#include "spectra/collector_main.h"

namespace {

constexpr int horizon_columns = 6001;  // 0 .. 300 mm in 1/20 mm
constexpr float degree = 3.14159265358979f / 180.0f;

vector_3 cross(const vector_3& a, const vector_3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const vector_3& a, const vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Lines on the page in 1/20 mm through a floating horizon: a raster point is
// hidden while it lies between the lower and the upper horizon of its
// column; a column's horizons take the points drawn in it when the raster
// leaves the column, so that one line does not hide itself.
class horizon_painter {
 public:
  explicit horizon_painter(std::int16_t pen) : pen_(pen) {
    upper_.fill(-30000);
    lower_.fill(30000);
  }
  ~horizon_painter() { flush_column(); }

  void set_pen(std::int16_t pen) { pen_ = pen; }

  // Bresenham along the longer difference.
  void line(int x1, int y1, int x2, int y2) {
    open_ = false;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1, last_x = x1, last_y = y1;
    if (dx >= dy) {
      int err = 0;
      for (int k = 0; k <= dx; ++k) {
        point(x, y);
        last_x = x, last_y = y;
        x += sx;
        err += dy;
        if (2 * err >= dx) y += sy, err -= dx;
      }
    } else {
      int err = 0;
      for (int k = 0; k <= dy; ++k) {
        point(x, y);
        last_x = x, last_y = y;
        y += sy;
        err += dx;
        if (2 * err >= dy) x += sx, err -= dy;
      }
    }
    if (open_) draw_to(last_x, last_y);
    open_ = false;
  }

  // Straight, without the horizon test.
  void plain_line(int x1, int y1, int x2, int y2) {
    move_to(x1, y1);
    draw_to(x2, y2);
  }

 private:
  void point(int x, int y) {
    if (x < 0 || x >= horizon_columns) {  // off the horizon band: not drawn
      if (open_) draw_to(x, y);
      open_ = false;
      return;
    }
    if (x != column_) {
      flush_column();
      column_ = x;
      run_max_ = upper_[static_cast<std::size_t>(x)];
      run_min_ = lower_[static_cast<std::size_t>(x)];
    }
    const bool hidden = lower_[static_cast<std::size_t>(x)] <= y && y <= upper_[static_cast<std::size_t>(x)];
    run_max_ = std::max(run_max_, y);
    run_min_ = std::min(run_min_, y);
    if (!hidden && !open_) {
      move_to(x, y);
      open_ = true;
    } else if (hidden && open_) {
      draw_to(x, y);
      open_ = false;
    }
  }
  void flush_column() {
    if (column_ < 0) return;
    upper_[static_cast<std::size_t>(column_)] = run_max_;
    lower_[static_cast<std::size_t>(column_)] = run_min_;
  }
  void move_to(int x, int y) const { tpoint(static_cast<float>(x) / 20.0f, static_cast<float>(y) / 20.0f, pen_).move_to(); }
  void draw_to(int x, int y) const { tpoint(static_cast<float>(x) / 20.0f, static_cast<float>(y) / 20.0f, pen_).line_to(); }

  std::array<int, horizon_columns> upper_{}, lower_{};
  std::int16_t pen_;
  bool open_ = false;
  int column_ = -1, run_min_ = 0, run_max_ = 0;
};

// Automatic tick length of an axis whose tick length is 0 (kept in the axis).
void automatic_ticks(axis_object& a, bool vertical) {
  if (a.tick_length != 0.0f || a.data_max <= a.data_min) return;
  a.tick_length = find_tick_length(a.data_min, a.data_max, a.factor, a.offset, a.len, a.letter_height, vertical,
                                   a.decimals);
}

// The unit line below an axis text: "[unit]", after "10^e^ " for a factor
// that is a power of ten other than 1.
std::string unit_line(const axis_object& a) {
  std::string line;
  if (a.factor > 0.0f) {
    const double e = std::log10(static_cast<double>(a.factor));
    if (std::fabs(e - std::round(e)) < 1e-6 && std::lround(e) != 0)
      line = "10^" + std::to_string(std::lround(e)) + "^ ";
  }
  return line + "[" + a.unit_str + "]";
}

// An axis text with its unit line; an axis without a unit shows its text
// alone (never an empty "[]").
std::string axis_label(const axis_object& a) {
  return trim(a.unit_str).empty() ? a.text : a.text + " " + unit_line(a);
}

}  // namespace

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------

void Tcollector_main::set_2d_mode() {
  plotpara->frame_mode = static_cast<std::int16_t>(f_mode_bu < 31 ? f_mode_bu : 1);
  update_plot();
}

void Tcollector_main::edit_plotparameters() {
  const plot_3d_dialog_handler& dialog = current_plot_3d_dialog_handler();
  if (!dialog) return;
  for (;;) {
    const std::optional<bool> valid = dialog(*plotpara, *p_axis);
    if (!valid || *valid) break;
    user_interaction_service().show_message(object_name, "Error in graphics parameters - please correct!",
                                            message_kind::error);
    if (!user_interaction_service().interactive()) break;
  }
  backup_plotparas();
  if (!direct_plot_on_paint) redraw_field(*this);
}

void Tcollector_main::set_3d_mode(std::int16_t mode) {
  f_mode_bu = plotpara->frame_mode < 30 ? plotpara->frame_mode : 1;
  plotpara->frame_mode = mode;
  update_plot();
}

void Tcollector_main::observer_up() {
  beobachter.z += 0.5f;
  update_plot();
}

void Tcollector_main::observer_down() {
  beobachter.z -= 0.5f;
  if (beobachter.z < 0.0f) beobachter.z = 0.0f;
  update_plot();
}

namespace {
void place_observer(Tcollector_main& c) {
  c.beobachter.x = c.abstand * std::cos(static_cast<float>(c.phi_i) * degree);
  c.beobachter.y = c.abstand * std::sin(static_cast<float>(c.phi_i) * degree);
}
}  // namespace

void Tcollector_main::observer_right() {
  if (phi_i < -5) phi_i += 5;
  place_observer(*this);
  update_plot();
}

void Tcollector_main::observer_left() {
  if (phi_i > -85 && abstand * std::cos(static_cast<float>(phi_i - 5) * degree) > 1.0f) phi_i -= 5;
  place_observer(*this);
  update_plot();
}

void Tcollector_main::observer_forward() {
  if (abstand > 2.5f && (abstand - 1.0f) * std::cos(static_cast<float>(phi_i) * degree) > 1.0f) abstand -= 1.0f;
  place_observer(*this);
  update_plot();
}

void Tcollector_main::observer_backward() {
  abstand += 1.0f;
  place_observer(*this);
  update_plot();
}

// ---------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------

void Tcollector_main::project(const vector_3& p, float& b, float& h) const {
  vector_3 d{p.x - beobachter.x, p.y - beobachter.y, p.z - beobachter.z};
  const float n = dot(d, e_norm);
  if (n != 0.0f) d = {d.x / n, d.y / n, d.z / n};
  b = dot(d, e_phi);
  h = dot(d, e_z);
}

void Tcollector_main::find_scale() {
  e_z = {0.0f, 0.0f, 1.0f};
  e_phi = cross(e_z, beobachter);
  const float len = std::sqrt(dot(e_phi, e_phi));
  if (len > 0.0f) e_phi = {e_phi.x / len, e_phi.y / len, e_phi.z / len};
  e_norm = cross(e_z, e_phi);
  hmin = bmin = 10000.0f;
  hmax = bmax = -10000.0f;
  for (int x = 0; x <= 1; ++x)
    for (int y = 0; y <= 1; ++y)
      for (int z = 0; z <= 1; ++z) {
        float b = 0.0f, h = 0.0f;
        project({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, b, h);
        if (h > hmax) hmax = h;
        else if (h < hmin) hmin = h;
        if (b > bmax) bmax = b;
        else if (b < bmin) bmin = b;
      }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Tcollector_main::draw_3d() {
  const int entries = list->count();
  points_y = entries;
  if (entries >= 1) {
    p_axis->data_min = list->item(0).parameter;
    p_axis->data_max = list->item(entries - 1).parameter;
  }
  xy_plotparameter_object& para = *plotpara;
  if (para.frame_mode == 33) {
    // Grey-scale map: the parameter axis as the drawing's y axis.
    xy_plotparameter_object map;
    map.copy_from_object(para);
    map.x_axis->data_min = min;
    map.x_axis->data_max = max;
    const float room = drawing().pagewidth - 75.0f - map.x_axis->offset;
    if (room < map.x_axis->len) map.x_axis->len = room;
    map.y_axis->copy_from_object(*p_axis);
    const colorref low = drawing().pen_info[static_cast<std::size_t>(std::clamp<int>(para.pen_grid, 0, 16))].color;
    const colorref high = drawing().pen_info[static_cast<std::size_t>(std::clamp<int>(para.pen_data, 0, 16))].color;
    const float zmin = para.y_axis->data_min, zmax = para.y_axis->data_max;
    for (int j = 0; j + 1 < entries; ++j)
      for (std::int32_t i = 0; i + 1 < no_points; ++i) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        world_to_mm(xval(i), list->item(j).parameter, map, x1, y1);
        world_to_mm(xval(i + 1), list->item(j + 1).parameter, map, x2, y2);
        tgrayscale_box(x1, y1, x2, y2, f(i, j), f(i + 1, j), f(i, j + 1), f(i + 1, j + 1), low, high, zmin, zmax)
            .plot();
      }
    const std::span<const float> none;
    bare_plot(none, none, true, min, max, 0, map);
    // The colour bar beside it: the value axis upright, 50 boxes.
    xy_plotparameter_object bar;
    bar.copy_from_object(para);
    bar.y_axis->letter_height = 0.7f * para.y_axis->letter_height;
    bar.title = para.y_axis->text;
    bar.title_height = bar.y_axis->letter_height;
    bar.y_axis->text.clear();
    bar.y_axis->offset = p_axis->offset + p_axis->len / 6.0f;
    bar.y_axis->len = 2.0f * p_axis->len / 3.0f;
    bar.x_axis->len = 30.0f;
    bar.x_axis->offset = drawing().pagewidth - 40.0f;
    bar.x_axis->letter_height = 0.0f;
    bar.x_axis->data_min = 0.0f;
    bar.x_axis->data_max = 1.0f;
    const float step = (zmax - zmin) / 50.0f;
    for (int k = 0; k < 50; ++k) {
      const float lo = zmin + step * static_cast<float>(k), hi = lo + step;
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      world_to_mm(0.0f, lo, bar, x1, y1);
      world_to_mm(1.0f, hi, bar, x2, y2);
      tgrayscale_box(x1, y1, x2, y2, lo, lo, hi, hi, low, high, zmin, zmax).plot();
    }
    bare_plot(none, none, true, 0.0f, 1.0f, 0, bar);
    return;
  }
  if (entries < 1 || no_points < 1) return;

  find_scale();
  axis_object& xa = *para.x_axis;
  axis_object& ya = *para.y_axis;
  const float pmin = p_axis->data_min, pmax = p_axis->data_max;
  auto unit_x = [&](float x) { return max != min ? (x - min) / (max - min) : 0.0f; };
  auto unit_p = [&](float p) { return pmax != pmin ? (p - pmin) / (pmax - pmin) : 0.0f; };
  auto unit_z = [&](float z) {
    return std::clamp(ya.data_max != ya.data_min ? (z - ya.data_min) / (ya.data_max - ya.data_min) : 0.0f, 0.0f, 1.0f);
  };
  auto screen = [&](const vector_3& q, int& sx, int& sy) {
    float b = 0.0f, h = 0.0f;
    project(q, b, h);
    const float bw = bmax != bmin ? bmax - bmin : 1.0f, hw = hmax != hmin ? hmax - hmin : 1.0f;
    sx = static_cast<int>(std::lround(((b - bmin) * xa.len / bw + xa.offset) * 20.0f));
    sy = static_cast<int>(std::lround(((h - hmin) * p_axis->len / hw + p_axis->offset) * 20.0f));
  };
  horizon_painter painter(para.pen_frame);
  // Unit-cube lines, through the horizon or plain.
  auto cube_line = [&](const vector_3& a, const vector_3& b, bool plain = false) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    screen(a, x1, y1);
    screen(b, x2, y2);
    if (plain) painter.plain_line(x1, y1, x2, y2);
    else painter.line(x1, y1, x2, y2);
  };
  // Data point i of entry j in the unit cube; i = -1 the same on the floor.
  auto at = [&](std::int32_t i, int j) -> vector_3 {
    return {unit_x(xval(i)), unit_p(list->item(j).parameter), unit_z(f(i, j))};
  };
  auto floor_at = [&](std::int32_t i, int j) -> vector_3 {
    return {unit_x(xval(i)), unit_p(list->item(j).parameter), 0.0f};
  };
  const std::int32_t last = no_points - 1;
  const int back = entries - 1;

  // The base, frame pen.
  cube_line(at(0, 0), floor_at(0, 0));
  cube_line(floor_at(0, 0), floor_at(last, 0));
  cube_line(floor_at(last, 0), at(last, 0));
  cube_line(at(last, 0), floor_at(last, 0));
  cube_line(floor_at(last, 0), floor_at(last, back));
  cube_line(floor_at(last, back), at(last, back));

  painter.set_pen(para.pen_data);
  if (para.frame_mode == 32) {
    for (int j = 1; j < entries; ++j) cube_line(at(last, j - 1), at(last, j));
    for (int j = 0; j < entries; ++j) {
      for (std::int32_t i = 0; i < last; ++i) cube_line(at(i, j), at(i + 1, j));
      if (j >= 1) {
        cube_line(at(0, j), at(0, j - 1));
        cube_line(at(last, j), at(last, j - 1));
      }
    }
  } else {
    for (std::int32_t i = 0; i < last; ++i) cube_line(at(i, 0), at(i + 1, 0));
    for (int j = 1; j < entries; ++j) cube_line(at(last, j - 1), at(last, j));
    for (std::int32_t i = last - 1; i >= 0; --i)
      for (int j = 1; j < entries; ++j) {
        cube_line(at(i, j - 1), at(i, j));
        cube_line(at(i, j), at(i + 1, j));
        cube_line(at(i + 1, j), at(i, j));
      }
  }

  // Back walls, grid pen: three verticals and dashed value lines.
  painter.set_pen(para.pen_grid);
  const vector_3 top_max_back{1.0f, unit_p(list->item(back).parameter), 1.0f};
  const float y_first = unit_p(list->item(0).parameter), y_back = unit_p(list->item(back).parameter);
  cube_line(at(last, back), top_max_back);
  cube_line(at(0, 0), {0.0f, y_first, 1.0f});
  cube_line(at(0, back), {0.0f, y_back, 1.0f});
  automatic_ticks(ya, true);
  if (ya.tick_length > 0.0f && ya.data_max > ya.data_min) {
    float tick = find_first_tick(ya.data_min, ya.data_max, ya.tick_length);
    if (!(tick > ya.data_min)) tick += ya.tick_length;
    const float limit = ya.data_max + 1e-5f * (ya.data_max - ya.data_min);
    for (int guard = 0; tick <= limit && guard < 1000; ++guard, tick += ya.tick_length) {
      const float z = unit_z(tick);
      for (int k = 1; k <= 19; ++k) {
        const float a = (static_cast<float>(k) - 0.25f) / 20.0f, b = (static_cast<float>(k) + 0.25f) / 20.0f;
        cube_line({0.0f, y_first + a * (y_back - y_first), z}, {0.0f, y_first + b * (y_back - y_first), z});
        cube_line({a, y_back, z}, {b, y_back, z});
      }
    }
  }

  // Axes, frame pen, no horizon test.
  painter.set_pen(para.pen_frame);
  // Tick labels at 0.7 of the letter height, ending (1) or starting (-1) at
  // their point so that neighbours and the axis texts stay apart.
  auto label = [&](const vector_3& q, const std::string& text, float height, std::int32_t x_justify = 0) {
    int sx = 0, sy = 0;
    screen(q, sx, sy);
    tvector_text(static_cast<float>(sx) / 20.0f, static_cast<float>(sy) / 20.0f,
                 static_cast<std::uint8_t>(para.pen_frame), text, height, 0.0f, x_justify, 0)
        .plot();
  };
  automatic_ticks(xa, false);
  if (xa.tick_length > 0.0f && max > min) {
    const float limit = max + 1e-5f * (max - min);
    float tick = find_first_tick(min, max, xa.tick_length);
    for (int guard = 0; tick <= limit && guard < 1000; ++guard, tick += xa.tick_length) {
      const float x = unit_x(tick);
      cube_line({x, y_first, 0.0f}, {x, y_first - 1.0f / 15.0f, -1.0f / 15.0f}, true);
      label({x, y_first - 1.3f / 15.0f, -1.3f / 15.0f}, trim(single_to_string(tick / xa.factor, 5, xa.decimals)),
            0.7f * xa.letter_height, 1);
    }
  }
  label({0.5f, y_first - 0.3f, -0.3f}, axis_label(xa), xa.letter_height, 0);
  automatic_ticks(*p_axis, false);
  // A stored tick far below the parameter range would stack hundreds of
  // labels into one black block: such a tick is chosen anew.
  if (p_axis->tick_length != 0.0f && pmax > pmin && (pmax - pmin) / std::fabs(p_axis->tick_length) > 25.0f) {
    p_axis->tick_length = 0.0f;
    automatic_ticks(*p_axis, false);
  }
  const float p_tick = std::fabs(p_axis->tick_length);
  if (p_tick > 0.0f && pmax > pmin) {
    float tick = find_first_tick(pmin, pmax, p_tick);
    for (int guard = 0; tick <= pmax + 1e-5f * (pmax - pmin) && guard < 1000; ++guard, tick += p_tick) {
      const float y = unit_p(tick);
      cube_line({1.0f, y, 0.0f}, {1.0f + 1.0f / 15.0f, y, 0.0f}, true);
      label({1.0f + 1.3f / 15.0f, y, 0.0f}, trim(single_to_string(tick / p_axis->factor, 5, p_axis->decimals)),
            0.7f * p_axis->letter_height, -1);
    }
  }
  // The parameter axis text below its tick labels, centred on the axis, so
  // that a long text stays on the page.
  label({1.0f + 1.3f / 15.0f, 0.5f, -0.3f}, axis_label(*p_axis), p_axis->letter_height, 0);
  cube_line({0.0f, y_first, 0.0f}, {0.0f, y_first, 1.0f}, true);
  if (ya.tick_length > 0.0f && ya.data_max > ya.data_min) {
    float tick = find_first_tick(ya.data_min, ya.data_max, ya.tick_length);
    const float limit = ya.data_max + 1e-5f * (ya.data_max - ya.data_min);
    for (int guard = 0; tick <= limit && guard < 1000; ++guard, tick += ya.tick_length) {
      const float z = unit_z(tick);
      cube_line({0.0f, y_first, z}, {0.0f, y_first - 1.0f / 30.0f, z}, true);
      label({0.0f, y_first - 1.3f / 30.0f, z}, trim(single_to_string(tick / ya.factor, 5, ya.decimals)),
            0.7f * ya.letter_height, 1);
    }
  }
  label({0.0f, y_first, 1.1f}, ya.text, ya.letter_height);
}
