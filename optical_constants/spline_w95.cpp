#include "optical_constants/spline_w95.h"

#include <algorithm>
#include <cmath>

#include "core/drawing_surface.h"
#include "core/object_stream.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "spectra/field_graph.h"

Tspline_field::Tspline_field(std::string name) : Tgeneric_y_field(std::move(name)) {
  type_spec = type_name_spline_field;
  set_data(0.0f, 1.0f, std::vector<float>(501, 0.0f));
  point_modus = -1;
  plotpara->title = "Spline field";
  set_default_nodes();
  update_point_list();
  running = true;
  button_down = false;
  action = action_move;
  continuous_update = true;
}

Tspline_field::~Tspline_field() {
  running = false;
  point_list.clear();
}

// Three nodes: (min, 0), ((min + max)/2, middle of the y axis), (max, 0).
void Tspline_field::set_default_nodes() {
  number_intervals = 2;
  const axis_object& ya = *plotpara->y_axis;
  g_x[1] = min;
  g_y[1] = 0.0f;
  g_x[2] = static_cast<float>((static_cast<double>(min) + max) / 2.0);
  g_y[2] = static_cast<float>((static_cast<double>(ya.data_min) + ya.data_max) / 2.0);
  g_x[3] = max;
  g_y[3] = 0.0f;
  update_spline_field();
}

std::vector<std::pair<float, float>> Tspline_field::nodes() const {
  std::vector<std::pair<float, float>> r;
  for (int i = 1; i <= number_intervals + 1; ++i) r.emplace_back(g_x[i], g_y[i]);
  return r;
}

void Tspline_field::take_nodes(const std::vector<std::pair<float, float>>& new_nodes) {
  const std::size_t n = std::min(new_nodes.size(), static_cast<std::size_t>(max_nodes));
  number_intervals = static_cast<std::int32_t>(n) - 1;
  for (std::size_t i = 0; i < n; ++i) {
    g_x[static_cast<int>(i) + 1] = new_nodes[i].first;
    g_y[static_cast<int>(i) + 1] = new_nodes[i].second;
  }
  // Neighbour passes until nothing swaps; equal x stay in place.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 1; i <= number_intervals; ++i)
      if (g_x[i] > g_x[i + 1]) {
        std::swap(g_x[i], g_x[i + 1]);
        std::swap(g_y[i], g_y[i + 1]);
        swapped = true;
      }
  }
}

void Tspline_field::take_nodes_from_circles() {
  std::vector<std::pair<float, float>> from_circles;
  for (const tcircle& c : point_list) {
    float x = 0.0f, y = 0.0f;
    mm_to_node(c.x, c.y, x, y);
    from_circles.emplace_back(x, y);
  }
  take_nodes(from_circles);
}

bool Tspline_field::set_nodes(const std::vector<std::pair<float, float>>& new_nodes) {
  if (new_nodes.size() > static_cast<std::size_t>(max_nodes)) return false;
  take_nodes(new_nodes);
  update_spline_field();
  update_point_list();
  data_changed = true;
  return true;
}

// Natural cubic spline through the nodes (Spline_nat needs three); two nodes
// give the straight line a + b (x - x1) through them.
void Tspline_field::compute_spline() {
  const int n = number_intervals + 1;
  if (n >= 3) {
    int error = 0;
    Spline_nat(g_x, g_y, n, spline_a, spline_b, spline_c, spline_d, error);
    // A node sequence whose x does not increase leaves no usable spline; it
    // is not shown (the values then come from whatever the routine left).
  } else if (n == 2) {
    spline_a[1] = g_y[1];
    spline_b[1] = (g_y[2] - g_y[1]) / (g_x[2] - g_x[1]);
    spline_c[1] = 0.0f;
    spline_d[1] = 0.0f;
  }
}

float Tspline_field::spline_value(float x) const {
  const int n = number_intervals + 1;
  if (n <= 0) return 0.0f;
  if (n == 1) return x == g_x[1] ? g_y[1] : 0.0f;
  if (n == 2) {
    if (x < g_x[1] || x > g_x[2] || !(g_x[2] > g_x[1])) return x == g_x[1] ? g_y[1] : 0.0f;
    // y = a + b (x - x1)
    return spline_a[1] + spline_b[1] * (x - g_x[1]);
  }
  return splinewert(x, n, g_x, spline_a, spline_b, spline_c, spline_d);
}

void Tspline_field::refill_values() {
  const int n = number_intervals + 1;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = xval(i);
    const bool inside = n >= 1 && g_x[1] <= x && x <= g_x[n];
    set_value(i, inside ? spline_value(x) : 0.0f);
  }
}

void Tspline_field::update_spline_field() {
  compute_spline();
  refill_values();
}

void Tspline_field::node_to_mm(float x, float y, float& x_mm, float& y_mm) const {
  x_mm = plotpara->x_axis->to_mm(x);
  y_mm = plotpara->y_axis->to_mm(y);
}

void Tspline_field::mm_to_node(float x_mm, float y_mm, float& x, float& y) const {
  x = plotpara->x_axis->from_mm(x_mm);
  y = plotpara->y_axis->from_mm(y_mm);
}

void Tspline_field::update_point_list() {
  point_list.clear();
  for (int i = 1; i <= number_intervals + 1; ++i) {
    float xm = 0.0f, ym = 0.0f;
    node_to_mm(g_x[i], g_y[i], xm, ym);
    point_list.emplace_back(xm, ym, node_radius_mm, std::int16_t{2});
  }
}

void Tspline_field::recalc() {
  take_nodes_from_circles();
  update_spline_field();
  update_point_list();
  data_changed = true;
}

bool Tspline_field::inside_frame(float x_mm, float y_mm) const {
  const axis_object& xa = *plotpara->x_axis;
  const axis_object& ya = *plotpara->y_axis;
  return x_mm >= xa.offset && x_mm <= xa.offset + xa.len && y_mm >= ya.offset && y_mm <= ya.offset + ya.len;
}

float Tspline_field::calc_cursor_x(int px) const { return xmm(px); }
float Tspline_field::calc_cursor_y(int py) const { return ymm(py); }

void Tspline_field::add_point_mm(float x_mm, float y_mm) {
  cursor_x = x_mm;
  cursor_y = y_mm;
  if (inside_frame(x_mm, y_mm) && number_intervals + 2 <= max_nodes) {
    ++number_intervals;
    float x = 0.0f, y = 0.0f;
    mm_to_node(x_mm, y_mm, x, y);
    g_x[number_intervals + 1] = x;
    g_y[number_intervals + 1] = y;
  }
  update_point_list();
  recalc();
  redraw_field(*this);
}

void Tspline_field::move_point_mm(float x_mm, float y_mm) {
  cursor_x = x_mm;
  cursor_y = y_mm;
  const tpoint p(x_mm, y_mm, 0);
  for (std::size_t i = 0; i < point_list.size(); ++i)
    if (point_list[i].distance(p) < catch_distance_mm) {
      selected = static_cast<std::int32_t>(i);
      button_down = true;
    }
}

void Tspline_field::delete_point_mm(float x_mm, float y_mm) {
  cursor_x = x_mm;
  cursor_y = y_mm;
  const tpoint p(x_mm, y_mm, 0);
  for (std::size_t i = 0; i < point_list.size();) {
    if (point_list[i].distance(p) < catch_distance_mm) {
      point_list.erase(point_list.begin() + static_cast<std::ptrdiff_t>(i));
      // recalc rebuilds the circles from the nodes in sorted order; the
      // remaining circles are visited in that order.
      recalc();
      redraw_field(*this);
      i = 0;
      continue;
    }
    ++i;
  }
}

void Tspline_field::drag_to_mm(float x_mm, float y_mm) {
  cursor_x = x_mm;
  cursor_y = y_mm;
  if (!button_down || !continuous_update || !inside_frame(x_mm, y_mm)) return;
  if (selected < 0 || static_cast<std::size_t>(selected) >= point_list.size()) return;
  point_list[static_cast<std::size_t>(selected)].x = x_mm;
  point_list[static_cast<std::size_t>(selected)].y = y_mm;
  // Sorting may move the dragged node; follow it to its new place.
  float x = 0.0f, y = 0.0f;
  mm_to_node(x_mm, y_mm, x, y);
  recalc();
  for (int i = 1; i <= number_intervals + 1; ++i)
    if (g_x[i] == x && g_y[i] == y) selected = i - 1;
  redraw_field(*this);
}

void Tspline_field::release_mm(float x_mm, float y_mm) {
  cursor_x = x_mm;
  cursor_y = y_mm;
  if (!button_down) return;
  button_down = false;
  if (!inside_frame(x_mm, y_mm)) return;
  if (selected < 0 || static_cast<std::size_t>(selected) >= point_list.size()) return;
  point_list[static_cast<std::size_t>(selected)].x = x_mm;
  point_list[static_cast<std::size_t>(selected)].y = y_mm;
  recalc();
  redraw_field(*this);
}

void Tspline_field::Add_Point(int px, int py) { add_point_mm(calc_cursor_x(px), calc_cursor_y(py)); }
void Tspline_field::Move_Point(int px, int py) { move_point_mm(calc_cursor_x(px), calc_cursor_y(py)); }
void Tspline_field::Delete_Point(int px, int py) { delete_point_mm(calc_cursor_x(px), calc_cursor_y(py)); }

void Tspline_field::mouse_down(int px, int py, bool left_button, unsigned shift) {
  update_data();
  update_plot();
  if (shift & shift_key_shift) {
    if (left_button) mouse_zoom(px, py, shift);
    else mouse_dezoom(px, py, shift);
    return;
  }
  switch (action) {
    case action_add: Add_Point(px, py); break;
    case action_move: Move_Point(px, py); break;
    case action_delete: Delete_Point(px, py); break;
    default: break;
  }
}

void Tspline_field::mouse_move(int px, int py) { drag_to_mm(calc_cursor_x(px), calc_cursor_y(py)); }
void Tspline_field::mouse_up(int px, int py) { release_mm(calc_cursor_x(px), calc_cursor_y(py)); }

void Tspline_field::set_action(std::int16_t new_action) {
  if (new_action >= action_add && new_action <= action_delete) action = new_action;
}

void Tspline_field::delete_all_points() {
  point_list.clear();
  set_default_nodes();
  update_point_list();
  action = action_move;
  redraw_field(*this);
}

// ----- stream -----

void Tspline_field::load_config(object_stream& s) {
  y_field_record r;
  read_y_record(s, r);
  const std::int32_t intervals = s.read_i32();
  if (intervals < 0 || intervals + 1 > max_nodes)
    throw stream_error("Spline field: " + std::to_string(intervals + 1) + " nodes (at most 200)");
  s.require(static_cast<std::size_t>(intervals) + 1, 8, "spline nodes");
  spline_vector x, y;
  for (int i = 1; i <= intervals + 1; ++i) {
    x[i] = s.read_f32();
    y[i] = s.read_f32();
  }
  s.read_u8();
  apply_y_record(r);
  number_intervals = intervals;
  g_x = x;
  g_y = y;
  // The nodes as read, without sorting.
  update_spline_field();
  update_point_list();
}

void Tspline_field::store_config(object_stream& s) {
  write_y_record(s);
  s.write_i32(number_intervals);
  for (int i = 1; i <= number_intervals + 1; ++i) {
    s.write_f32(g_x[i]);
    s.write_f32(g_y[i]);
  }
  s.write_u8(1);
}

// ----- the graph -----

void Tspline_field::do_plot(drawing_surface& canvas) {
  if (!running) return;
  update_point_list();
  Tgeneric_y_field::do_plot(canvas);
  for (tcircle& c : point_list)
    if (inside_frame(c.x, c.y)) c.plot();
}

void Tspline_field::view_changed() {
  update_point_list();
  redraw_field(*this);
}

void Tspline_field::restore_graphics_parameters() {
  Tgeneric_y_field::restore_graphics_parameters();
  update_point_list();
}

void Tspline_field::move_graphic_view(int dx, int dy) {
  graph_move(*plotpara, dx, dy);
  view_changed();
}

void Tspline_field::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  axis_object& xa = *plotpara->x_axis;
  axis_object& ya = *plotpara->y_axis;
  if (scale_x_axis) {
    xa.data_min = min;
    xa.data_max = max;
  }
  if (scale_y_axis) {
    float lo = 0.0f, hi = 0.0f;
    value_range(y_data.data(), static_cast<int>(y_data.size()), lo, hi);
    ya.data_min = lo;
    ya.data_max = hi;
  }
  at_least_5_mm(xa);
  at_least_5_mm(ya);
  view_changed();
}

void Tspline_field::zoom_graphic_view(bool in) {
  graph_key_zoom(*plotpara, zoom_x, in);
  view_changed();
}

// Centred on the clicked data point; no Ctrl needed here. Outside the axes
// zooming in opens the plot parameters, zooming out toggles the direct plot.
void Tspline_field::mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) {
  const mouse_zoom_result r = graph_mouse_zoom(*plotpara, x, y, shift | shift_key_ctrl, in);
  if (r == mouse_zoom_result::outside) {
    if (in) {
      edit_plotparameters();
      update_point_list();
      return;
    }
    direct_plot_on_paint = !direct_plot_on_paint;
  }
  view_changed();
}
