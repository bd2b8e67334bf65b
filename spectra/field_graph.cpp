/*
 * Changes the axis ranges of one or more plot parameter objects and, in the functions that take a
 * field, has the field redrawn afterwards. The graph_ functions work on a single parameter object
 * and leave the redraw to their caller. The field_ functions for moves and zooms apply one step to
 * every view and then redraw once through redraw_field, even when a move or key zoom gets an empty
 * list.
 */
#include "spectra/field_graph.h"

#include "core/drawing_surface.h"
#include "core/model_object.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"

// The paint mode is set on the shared drawing surface before update_plot runs, and it is not
// restored here.
void redraw_field(vexor_object& object) {
  drawing().paint_mode = 10;
  object.update_plot();
}

void field_edit_plot_parameters(vexor_object& field, xy_plotparameter_object& p, xy_plotparameter_object& backup) {
  run_plot_parameter_dialog(p, backup);
  if (!field.direct_plot_on_paint) redraw_field(field);
}

void set_spectral_axis_texts(axis_object& axis, spec_unit_type unit) {
  axis.name = axis.text = axisstring_from_unit(unit);
  axis.unit_str = unitstring_from_unit(unit);
}

void graph_auto_scale(xy_plotparameter_object& p, bool scale_x, bool scale_y, float x_lo, float x_hi,
                      const float* values, std::int32_t n) {
  if (scale_x) autoscale_axis(*p.x_axis, x_lo, x_hi);
  if (scale_y) {
    float lo = 0.0f, hi = 0.0f;
    value_range(values, n, lo, hi);
    // Both lengths are raised only when y is scaled, and before the y range is chosen; scaling x
    // alone leaves them as they are.
    at_least_5_mm(*p.x_axis);
    at_least_5_mm(*p.y_axis);
    autoscale_axis(*p.y_axis, lo, hi);
  }
}

void graph_move(xy_plotparameter_object& p, int dx, int dy) {
  if (dx != 0) shift_axis(*p.x_axis, dx);
  if (dy != 0) shift_axis(*p.y_axis, dy);
}

void graph_key_zoom(xy_plotparameter_object& p, bool zoom_x, bool in) {
  zoom_axis(zoom_x ? *p.x_axis : *p.y_axis, in);
}

mouse_zoom_result graph_mouse_zoom(xy_plotparameter_object& p, int x, int y, unsigned shift, bool in) {
  if (!ctrl_held(shift)) return mouse_zoom_result::ignored;
  float wx = 0.0f, wy = 0.0f;
  screen_to_world(x, y, p, wx, wy);
  // The axes are still untouched here, so on `outside` the caller can choose its own reaction.
  if (!inside_axes(p, wx, wy)) return mouse_zoom_result::outside;
  center_axis(*p.x_axis, wx, in);
  center_axis(*p.y_axis, wy, in);
  return mouse_zoom_result::zoomed;
}

void graph_cut_out(xy_plotparameter_object& p, int x_scale, int x_move, int y_scale, int y_move) {
  cut_out_axis(*p.x_axis, x_scale, x_move);
  cut_out_axis(*p.y_axis, y_scale, y_move);
}

void field_move(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, int dx, int dy) {
  for (xy_plotparameter_object* p : views) graph_move(*p, dx, dy);
  redraw_field(field);
}

void field_key_zoom(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, bool zoom_x, bool in,
                    bool clear_tick) {
  for (xy_plotparameter_object* p : views) zoom_axis(zoom_x ? *p->x_axis : *p->y_axis, in, clear_tick);
  redraw_field(field);
}

void field_mouse_zoom(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, int x, int y,
                      unsigned shift, bool in, bool& direct_plot_on_paint,
                      const std::function<void()>& edit_plot_parameters) {
  // The empty check must precede views.front() below.
  if (!ctrl_held(shift) || views.empty()) return;
  float wx = 0.0f, wy = 0.0f;
  // The click is converted once, before any axis changes, so re-centring the first view cannot
  // shift the point used for the later ones.
  screen_to_world(x, y, *views.front(), wx, wy);
  if (inside_axes(*views.front(), wx, wy)) {
    for (xy_plotparameter_object* p : views) {
      center_axis(*p->x_axis, wx, in);
      center_axis(*p->y_axis, wy, in);
    }
  } else if (in) {
    edit_plot_parameters();
  } else {
    direct_plot_on_paint = !direct_plot_on_paint;
  }
  // Reached after a zoom, the dialog call or the toggle alike.
  redraw_field(field);
}
