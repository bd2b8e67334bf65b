#pragma once
// The arithmetic of a fit parameter's slider: a value range shown in two
// editors (absolute numbers around the value, or plus and minus a percentage
// of a reference value), a bar of positions 0 .. 400 whose position maps
// linearly onto the range, and the commands that shift, widen or narrow the
// range. The window (fitting/gui) shows these texts and forwards its
// controls; the model keeps the texts as the editors show them, because the
// range is always re-read from them (rounded to the slider's decimals).
//
// With R = 400 the bar span and P the position:
//   value = t_min + (t_max - t_min) P / R
// Range ends are in the parameter's internal units; the editors show them
// times the parameter's display factor.

#include <functional>
#include <string>

class fit_parameter;
class Tfit_parameter_list;

inline constexpr const char* slider_delta_error_suffix = " could not be converted to a number - try again!";

class slider_model {
 public:
  static constexpr int bar_minimum = 0;
  static constexpr int bar_maximum = 400;
  static constexpr int bar_large_change = 50;

  explicit slider_model(fit_parameter* parameter = nullptr);

  fit_parameter* the_fit_parameter = nullptr;         // not owned
  Tfit_parameter_list* the_fit_parameter_list = nullptr;  // not owned
  float t_min = 0.0f, t_max = 1.0f;
  float t_delta = 5.0f;
  int decimals = 2;
  bool percent_mode = false;
  float percent_mode_reference_value = 0.0f;

  // What the controls show.
  std::string min_text, max_text, delta_text, value_label;
  int position = 0;
  bool range_controls_visible = true;  // the four buttons and both editors

  // Called after every change of the value (the window repaints); the list
  // is refreshed by the model itself.
  std::function<void()> on_value_changed;

  // t_min and t_max from the editor texts (each only when it parses), then
  // the value under the bar.
  float get_value();
  // The bar moved: the parameter takes the value under the bar, sends it to
  // its source, the list recomputes the model and repaints.
  void the_barChange();
  // Moves the bar; a change of position fires the_barChange.
  void set_bar_position(int p);
  void set_value_label();
  // "%" and "Absolute": false (and the message) when the delta text is no number.
  bool set_percent_limits();
  bool set_absolute_limits();
  // "<", ">", "< >", "> <".
  void shift_down();
  void shift_up();
  void widen();
  void narrow();
  // Writes t_min and t_max into the editors.
  void write_editors();

 private:
  float best() const;
  float factor() const;
  int parameter_decimals() const;
  bool limits_from_delta(bool percent);
  int position_of_best() const;
};
