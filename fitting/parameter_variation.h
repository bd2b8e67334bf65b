#pragma once
// The computations of the parameter variations ("Parameter variation" and
// "2 parameter variation", declared in special_computations.h) and what
// they need of the engine main window.
//
// A variation binds its own fit parameter to the source that its stored
// binding names, through the configuration's fit parameter list (the checked
// binding of the selection dialog), at the start of every run. So a variation
// read with a configuration always works on that configuration's objects,
// and a source that has gone makes the run refuse instead of writing
// somewhere else.
//
// One-parameter run (re_compute):
//   formulas parsed (function_x when given, then its offset, function_y, its
//   offset; a formula that does not parse shows "Error in function
//   evaluation!" with its text and nothing runs); without an engine main
//   window nothing runs. Then: fl_backup_values; the offsets once; the
//   present value c of the source; for i = 0 .. np-1 the value by range mode
//     0 absolute   min + i d
//     1 relative   c + min + i d
//     2 percent    c (1 + 0.01 (min + i d))          d = (max - min)/(np - 1)
//   is written into the source, the model recomputed without special
//   computations, x_i (function_x + offset, or the value itself) and y_i
//   (function_y + offset) evaluated; then, in every range mode, the
//   parameter is written back to c, fl_restore_values, the extremes of y,
//   and one recalculation. x goes to a_star, y to b_star.
// Two-parameter run: z on the grid (value i of parameter 1, value j of
// parameter 2), each point one recalculation; both parameters are written
// back to their former values and the model recomputed.
//
// Settings that give no step width or no parameter value (a count below 2,
// a range mode other than 0, 1 and 2) and a parameter without a source are
// refused with a message; the results of the last run stay.

#include <string>

class vexor_object;
class Tfit_parameter_list;
class generic_special_computation;

class special_computation_engine {
 public:
  virtual ~special_computation_engine() = default;
  // The configuration's fit parameter list (the variations bind their
  // parameters through it); none while there is no list.
  virtual Tfit_parameter_list* variation_fit_parameter_list() = 0;
  // Remember and put back the fluctuating quantities (layers, masters).
  virtual void fl_backup_values() = 0;
  virtual void fl_restore_values() = 0;
  // The recalculation pipeline without the special computations.
  virtual void update_data_without_special_computations() = 0;
  // Passes a text to the engine's lists ("parameter variation finished").
  virtual void broadcast(const std::string& text) = 0;

  // ----- what the colour box and the function fluctuations use -----
  // Fluctuating quantities, numbered from 1: every layer with a non-zero
  // fluctuation range (stack by stack), then every such master parameter.
  virtual int no_fluctuating_quantities() { return 0; }
  // New drawn values for all of them (from the remembered values).
  virtual void fl_random_values() {}
  // Quantity i to its high, remembered or low value.
  virtual void fl_hi_value(int /*i*/) {}
  virtual void fl_original_value(int /*i*/) {}
  virtual void fl_lo_value(int /*i*/) {}
  // The recalculation pipeline without integral quantities and special
  // computations.
  virtual void update_data_without_integral_quantities_and_special_computations() {
    update_data_without_special_computations();
  }
  // A request such as "Spectrum(a* D65 2°)"; false when nobody answers it.
  virtual bool function_evaluation(const std::string& /*request*/, float& value) {
    value = 0.0f;
    return false;
  }
  // The spectrum of that name in the spectra list, or none.
  virtual vexor_object* spectrum_by_name(const std::string& /*name*/) { return nullptr; }
  // Progress of a long run: the "status" view labels, the fit label and the
  // picture show the text, and pending window input is handled.
  virtual void special_computation_progress(const std::string& /*text*/) {}
  // The special computation at a 1-based position of the engine's list, or none.
  virtual generic_special_computation* special_computation_at(int /*position*/) { return nullptr; }
};

// The engine behind a special computation's main window; none when the
// main window is no engine main window.
special_computation_engine* special_computation_engine_of(vexor_object* main_window);

// Range value min + i d of step i of np (d = (max - min)/(np - 1)).
float variation_range_value(float min, float max, int np, int i);
// Parameter value of a range value in a range mode around the present
// value c (mode 0: the range value itself).
float variation_parameter_value(int range_mode, float range_value, float c);
// True for counts of 2 or more and range modes 0, 1 and 2.
bool variation_settings_usable(int np, int range_mode);

inline constexpr const char* variation_finished_broadcast = "parameter variation finished";
