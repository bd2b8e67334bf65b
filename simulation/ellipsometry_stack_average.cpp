/*
 * Builds both channels of an ellipsometry spectrum as weighted sums over the stacks of the layer
 * list. recalc clears y_data and delta_sim, then visits the entries in order, makes each stack the
 * current layer_stack, computes tan Psi, cos Delta and sin Delta over the grid, converts them to
 * the display type and adds the formula results times the weight. Deviation and axis titles are
 * set after the loop, since they need the complete sums.
 */
#include "simulation/ellipsometry_stack_average.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/equation.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"
#include "layers/layer_stack.h"

TEllipsometry_layer_average::TEllipsometry_layer_average(std::string name)
    : layer_list_spectrum<TEllipsometry>(std::move(name), ": layer stacks") {
  type_spec = type_name_ellipsometry_stack_average;
}

TEllipsometry_layer_average::~TEllipsometry_layer_average() = default;

void TEllipsometry_layer_average::recalc() {
  constexpr double deg = 180.0 / std::numbers::pi;
  y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  delta_sim.assign(static_cast<std::size_t>(no_points), 0.0f);
  use_angle_distribution = angle_distribution->get_no_points() > 0;
  measured_channels_follow_display_type();
  const int n_angles = angle_distribution->get_no_points();
  const int type = spectrum_type;
  int failed_points = 0;
  for (int k = 1; k <= the_layer_list->item_count(); ++k) {
    tlayer_entry* e = the_layer_list->entry(k);
    if (!e->the_layer_stack) continue;
    layer_stack = e->the_layer_stack;
    layer_stack->flip_stack = flip_stack;
    if (!configuration_still_ok) continue;
    if (!parameters_ok() || !layer_stack->prepare_layer_list(true)) {
      if (show_error_message_popups) report_check_layer_parameters();
      // A stack that cannot be prepared adds nothing and the other weights are not rescaled: with
      // weights 0.5 and 0.5, one such stack leaves half the sum.
      continue;
    }
    compile_formulas();
    std::vector<float> ts, cs, ss;
    ellipse_over_grid(n_angles, ts, cs, ss);
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float x = wavenumber_from_point(i);
      const std::size_t p = static_cast<std::size_t>(i);
      const float t = ts[p], c = cs[p], s = ss[p];
      float A = t, B = c;
      if (type == 1 || type == 2) {
        const double psi = std::atan(static_cast<double>(t)) * deg;
        const double delta = delta_degrees(c, s);
        if (type == 1) {
          A = static_cast<float>(psi);
          B = static_cast<float>(delta);
        } else {
          // psi and delta are in degrees here, so each is divided by deg again: psi = 45 gives s2
          // = 1, and delta = 90 then gives A = 0 and B = 1.
          const double s2 = std::sin(2.0 * psi / deg);
          A = static_cast<float>(s2 * std::cos(delta / deg));
          B = static_cast<float>(s2 * std::sin(delta / deg));
        }
      }
      // Both formulas receive A and B, so either channel can depend on the other. A non-finite
      // result would spoil the point's sum for every stack, hence the fallback.
      auto apply = [&](const equation::formula_ptr& f, float fallback) {
        if (!f) return fallback;
        const auto r = equation::function_call_complete(f.get(), x, A, B, 0, 0, 0, 0, d[0], d[1], d[2], d[3], d[4], d[5]);
        if (r.ok() && std::isfinite(static_cast<float>(r.value))) return static_cast<float>(r.value);
        ++failed_points;  // the point keeps the unmodified value
        return fallback;
      };
      y_data[static_cast<std::size_t>(i)] += e->weight * apply(func, A);
      delta_sim[static_cast<std::size_t>(i)] += e->weight * apply(func2, B);
    }
  }
  // The count is per formula call, so a point failing in both channels of two stacks counts four
  // times.
  if (failed_points > 0)
    message_board_message(object_name + ": a channel formula failed at " + std::to_string(failed_points) + " points");
  const float sum = smoothed_deviation_sum();
  deviation_valid = std::isfinite(sum);
  fit_deviation = !deviation_valid ? 1e30f : no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
  data_changed = true;
  static const char* combined[] = {"tan |Y|, cos |D|", "|Y|, |D|", "sin(2|Y|)cos(|D|),sin(2|Y|)sin(|D|)"};
  static const char* first[] = {"tan |Y|", "|Y|", "sin(2|Y|)cos(|D|)"};
  static const char* second[] = {"cos |D|", "|D|", "sin(2|Y|)sin(|D|)"};
  if (type <= 2) {
    if (plotpara_delta->frame_mode == 0) {
      plotpara->y_axis->text = combined[type];
    } else {
      plotpara->y_axis->text = first[type];
      plotpara_delta->y_axis->text = second[type];
    }
    y_axis_text = plotpara->y_axis->text;
  }
}
