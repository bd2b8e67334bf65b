/*
 * Turns bar movements and range commands into parameter values. A moved bar passes through
 * set_bar_position to the_barChange, which re-reads the range from the editor texts, stores and
 * sends the value, then refreshes label, list and callback. Because the texts override t_min and
 * t_max, the range commands call write_editors before the value is read again. Shifting, widening
 * and narrowing end in the_barChange, whereas the percent and absolute commands only place the
 * bar.
 */
#include "fitting/sliders.h"

#include <cmath>

#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"

namespace {
// Nearest integer, halves to the even neighbour.
int round_even(double x) { return static_cast<int>(std::nearbyint(x)); }
constexpr int span = slider_model::bar_maximum - slider_model::bar_minimum;
}  // namespace

slider_model::slider_model(fit_parameter* parameter) : the_fit_parameter(parameter) {
  t_delta = program_wide_settings().thickness_slider_range;
  // The range commands parse delta_text and not t_delta, so the starting delta has to exist as
  // text as well.
  delta_text = single_to_string(t_delta, 5, 1);
  position = bar_minimum;
}

float slider_model::best() const { return the_fit_parameter ? the_fit_parameter->best_value : 0.0f; }
float slider_model::factor() const { return the_fit_parameter ? the_fit_parameter->factor : 1.0f; }
int slider_model::parameter_decimals() const { return the_fit_parameter ? the_fit_parameter->decimals : decimals; }

void slider_model::write_editors() {
  min_text = single_to_string(factor() * t_min, 10, decimals);
  max_text = single_to_string(factor() * t_max, 10, decimals);
}

float slider_model::get_value() {
  float v = 0.0f;
  const float f = factor();
  // A text that does not parse, or a display factor of 0, leaves the previous limit in force.
  if (f != 0.0f && number_from_string(trim(min_text), v)) t_min = v / f;
  if (f != 0.0f && number_from_string(trim(max_text), v)) t_max = v / f;
  if (span == 0) return t_min;
  return t_min + (t_max - t_min) * static_cast<float>(position - bar_minimum) / static_cast<float>(span);
}

void slider_model::set_value_label() {
  const float v = factor() * best();
  if (percent_mode) {
    // Both numbers carry the display factor: with a reference of 50, a value of 55 shows as 10 %.
    // A zero reference shows 0 instead of dividing by it.
    const float p = percent_mode_reference_value != 0.0f
                        ? (v - percent_mode_reference_value) / percent_mode_reference_value * 100.0f
                        : 0.0f;
    value_label = single_to_string(p, 10, 2) + " %";
  } else {
    value_label = single_to_string(v, 10, parameter_decimals());
  }
}

void slider_model::the_barChange() {
  if (the_fit_parameter) {
    // The new value must be stored before the label is written, since set_value_label reads it
    // back through best().
    the_fit_parameter->best_value = get_value();
    the_fit_parameter->send_best_value();
  }
  set_value_label();
  if (the_fit_parameter_list) the_fit_parameter_list->update();
  if (on_value_changed) on_value_changed();
}

void slider_model::set_bar_position(int p) {
  if (p < bar_minimum) p = bar_minimum;
  if (p > bar_maximum) p = bar_maximum;
  if (p == position) return;
  position = p;
  the_barChange();
}

int slider_model::position_of_best() const {
  // An empty or reversed range has no usable slope, so the bar goes to the middle, 200.
  if (t_max - t_min <= 0.0f) return round_even(0.5 * span);
  return round_even(static_cast<double>(best() - t_min) / static_cast<double>(t_max - t_min) * span);
}

// Range commands set only the range: the bar is placed where the present
// value lies, without moving the value.
bool slider_model::limits_from_delta(bool percent) {
  float d = 0.0f;
  if (!number_from_string(trim(delta_text), d)) {
    user_interaction_service().show_message("Slider", delta_text + slider_delta_error_suffix, message_kind::error);
    return false;
  }
  const float b = best();
  if (percent) {
    percent_mode_reference_value = factor() * b;
    t_min = (1.0f - d / 100.0f) * b;
    t_max = (1.0f + d / 100.0f) * b;
  } else {
    t_min = b - d;
    t_max = b + d;
  }
  // With a value of 2 and a delta of 5 the range -3 .. 7 becomes 0 .. 7, and the bar lands at 2 /
  // 7 * 400, rounded to 114.
  if (t_min < 0.0f) t_min = 0.0f;
  write_editors();
  int p = position_of_best();
  if (p < bar_minimum) p = bar_minimum;
  if (p > bar_maximum) p = bar_maximum;
  position = p;
  range_controls_visible = !percent;
  set_value_label();
  if (on_value_changed) on_value_changed();
  return true;
}

bool slider_model::set_percent_limits() {
  percent_mode = true;
  return limits_from_delta(true);
}

bool slider_model::set_absolute_limits() {
  percent_mode = false;
  return limits_from_delta(false);
}

void slider_model::shift_down() {
  const int k = span / 2 - position;
  if (k <= 0) return;
  // Moves the range so that the present value lies at mid-bar: for 10 .. 20 at position 120 the
  // value is 13, s is 2, and 8 .. 18 has 13 at position 200.
  const float s = (t_max - t_min) * static_cast<float>(k) / static_cast<float>(span);
  t_min -= s;
  t_max -= s;
  write_editors();
  set_bar_position(span / 2);
  get_value();
}

void slider_model::shift_up() {
  const int k = position - span / 2;
  if (k <= 0) return;
  const float s = (t_max - t_min) * static_cast<float>(k) / static_cast<float>(span);
  t_min += s;
  t_max += s;
  write_editors();
  set_bar_position(span / 2);
  get_value();
}

void slider_model::widen() {
  const float w = t_max - t_min;
  t_min = best() - w;
  if (t_min < 0.0f) t_min = 0.0f;
  t_max = best() + w;
  write_editors();
  position = position_of_best();
  the_barChange();
}

void slider_model::narrow() {
  // A quarter of the width on either side halves the range: 10 .. 20 around 13 becomes 10.5 ..
  // 15.5.
  const float q = (t_max - t_min) / 4.0f;
  t_min = best() - q;
  t_max = best() + q;
  write_editors();
  position = position_of_best();
  the_barChange();
}
