/*
 * Computes new axis limits for scaling, moving, zooming and centring a graph, and runs the plot
 * parameter dialog. Apart from autoscale_axis, a view change takes the limits through measure,
 * adds or subtracts a share of width_of, and hands the result to set_limits, which undoes the
 * logarithm. Nothing here redraws. The dialog functions share one handler slot, which has to be
 * filled before a dialog can open.
 */
#include "core/plot_navigation.h"

#include <cmath>

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// 10^v computed as exp(ln 10 v), as the logarithmic axes take their limits back.
float pow10f(double v) { return static_cast<float>(std::exp(std::log(10.0) * v)); }

// Sets both limits from values in the axis's own measure (linear: the value,
// logarithmic: log10 of it).
void set_limits(axis_object& a, double lo, double hi) {
  if (a.logarithmic()) {
    a.data_min = pow10f(lo);
    a.data_max = pow10f(hi);
  } else {
    a.data_min = static_cast<float>(lo);
    a.data_max = static_cast<float>(hi);
  }
}
// Limits of a logarithmic axis must be positive, as log10 of zero is minus infinity and of a
// negative value NaN.
double measure(const axis_object& a, float v) { return a.logarithmic() ? std::log10(static_cast<double>(v)) : v; }
// Range in the axis's own measure, rounded to Single.
float width_of(const axis_object& a) {
  return static_cast<float>(measure(a, a.data_max) - measure(a, a.data_min));
}

}  // namespace

bool ctrl_held(unsigned shift) { return (shift & shift_key_ctrl) != 0 || drawing().tablet_ctrl_down; }

void value_range(const float* values, int n, float& lo, float& hi) {
  lo = 0.0f;
  hi = 0.0f;
  for (int i = 0; i < n; ++i) {
    // The first value replaces the zeros set above; otherwise values from 3 to 8 would give a
    // range from 0 to 8.
    if (i == 0 || values[i] < lo) lo = values[i];
    if (i == 0 || values[i] > hi) hi = values[i];
  }
  if (hi <= lo) hi = lo + 1.0f;
}

void at_least_5_mm(axis_object& a) {
  if (a.len < 5.0f) a.len = 5.0f;
}

void autoscale_axis(axis_object& a, float lo, float hi) {
  if (a.logarithmic()) {
    a.data_min = static_cast<float>(0.95 * lo);
    a.data_max = static_cast<float>(1.05 * hi);
  } else {
    const float r = hi - lo;
    a.data_min = static_cast<float>(lo - 0.05 * r);
    a.data_max = static_cast<float>(hi + 0.05 * r);
  }
  a.tick_length = 0.0f;
}

void shift_axis(axis_object& a, int direction) {
  // A linear axis from 2 to 10 moved by +1 becomes 4 to 12. A logarithmic one from 1 to 100 spans
  // 2 decades, moves by 0.5 and becomes about 3.16 to 316.
  const float d = static_cast<float>(0.25 * width_of(a)) * static_cast<float>(direction);
  set_limits(a, measure(a, a.data_min) + d, measure(a, a.data_max) + d);
}

void zoom_axis(axis_object& a, bool in, bool clear_tick) {
  // A negative d widens the range, since it is added below and subtracted above. From 0 to 8, in
  // gives 2 to 6; out then takes 2 to 6 back to 0 to 8.
  const float d = static_cast<float>((in ? 0.25 : -0.5) * width_of(a));
  set_limits(a, measure(a, a.data_min) + d, measure(a, a.data_max) - d);
  if (clear_tick && !a.logarithmic()) a.tick_length = 0.0f;
}

void center_axis(axis_object& a, float w, bool in) {
  const float d = static_cast<float>((in ? 0.25 : 1.0) * width_of(a));
  const double c = measure(a, w);
  set_limits(a, c - d, c + d);
  if (!a.logarithmic()) a.tick_length = 0.0f;
}

void cut_out_axis(axis_object& a, int scale_percent, int move_percent) {
  const double lo = measure(a, a.data_min);
  const float r = width_of(a);
  // On 0 to 8, scale 50 and move 25 give centre 2 and width 4, so 0 to 4. The percentages refer to
  // the present limits, so a second call cuts from the already cut range.
  const double c = lo + static_cast<double>(r) * move_percent / 100.0;
  const float w = static_cast<float>(static_cast<double>(r) * scale_percent / 100.0);
  set_limits(a, c - 0.5 * w, c + 0.5 * w);
  a.tick_length = 0.0f;
}

bool inside_axes(const xy_plotparameter_object& p, float x, float y) {
  const axis_object& ax = *p.x_axis;
  const axis_object& ay = *p.y_axis;
  return x > ax.data_min && x < ax.data_max && y > ay.data_min && y < ay.data_max;
}

std::string cursor_text(const xy_plotparameter_object& p, float x_mm, float y_mm) {
  float tx = 0.0f, ty = 0.0f;
  mm_to_world(x_mm, y_mm, p, tx, ty);
  if (!inside_axes(p, tx, ty)) return {};
  return single_to_string(tx, 6, p.x_axis->decimals + 2) + "," + single_to_string(ty, 6, p.y_axis->decimals + 2);
}

namespace {
plot_parameter_dialog_handler& dialog_slot() {
  // Constructed on the first call, so a handler can be installed even during static initialisation
  // of another file.
  static plot_parameter_dialog_handler handler;
  return handler;
}
}  // namespace

void set_plot_parameter_dialog_handler(plot_parameter_dialog_handler handler) {
  dialog_slot() = std::move(handler);
}

std::optional<bool> edit_plot_parameters_until_valid(xy_plotparameter_object& para) {
  const plot_parameter_dialog_handler& handler = dialog_slot();
  // Nobody to answer it: as without a dialog, not as after Cancel.
  if (!handler || !user_interaction_service().interactive()) return std::nullopt;
  // The handler edits para in place, so after invalid entries the next round starts from them.
  for (;;) {
    const std::optional<bool> answer = handler(para);
    if (!answer) return false;
    if (*answer) return true;
    show_error_message("Error in graphics parameters - please correct!");
  }
}

bool run_plot_parameter_dialog(xy_plotparameter_object& para, xy_plotparameter_object& backup) {
  // This tests whether an answer exists, not its value: Cancel yields false inside the optional,
  // so the backup is still copied.
  if (!edit_plot_parameters_until_valid(para)) return false;
  backup.copy_from_object(para);
  return true;
}
