#pragma once
// Formula fields: spectra whose values are computed from a formula of the
// formula language (core/equation.h). recalc replaces every point's value by
// the formula evaluated with X = the point's position (in the field's unit)
// and Y = its present value, points in ascending order:
//   x_i = (max - min)/(N - 1) i + min (Single),  y_i := F(X = x_i, Y = y_i).
//   Ty_field   form-based (on Tgeneric_y_field); the formula is the text of
//              its editor, `formula_editor`; base of simulated spectra, the
//              gradient definition, the user function display, the
//              collector window and the data factory's field
//   nv_y_field non-visual (on nv_generic_y_field); the formula is
//              `the_formula`, an empty formula recomputes nothing
// Stored after the spectrum: the formula text, as a stream string from
// generation 1.62 on, below it as a 256-byte short string (cut to 255
// characters). Loading restores the text only: the stored values stand until
// the next recalc.
//
// A formula that does not parse shows "Error in formula" (the non-visual
// field puts its name in front) and leaves the values. A point whose
// evaluation fails (a function outside its domain, a division by zero) is
// never taken silently: it gets the evaluator's finite fallback value, a
// non-finite value is never stored (the point keeps its value), and one line
// on the message board tells how many points failed and why.

#include <string>

#include "core/equation.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"

inline constexpr long double gate_formula_stream_string = 1.62L;

// What one recalculation did.
struct formula_recalc_outcome {
  bool parsed = false;        // the formula parsed (and the values were computed)
  int failed_points = 0;      // points whose evaluation reported an error
  int kept_points = 0;        // of them, points that kept their value (no finite result)
  equation::formula_error first_error = equation::formula_error::none;
  float first_failed_x = 0.0f;
};

// Evaluates a parsed formula on the grid (min, max, values.size() points) as
// described above; reports failed points on the message board, `who` in
// front of the line when not empty.
formula_recalc_outcome evaluate_formula_on_grid(const equation::formula_tree& formula, float min, float max,
                                                std::vector<float>& values, const std::string& who);

// Formula text in a stream (the layout chosen by the generation).
void write_formula_text(object_stream& stream, const std::string& text);
std::string read_formula_text(object_stream& stream);

class Ty_field : public Tgeneric_y_field {
 public:
  explicit Ty_field(std::string name = {});
  ~Ty_field() override;

  std::string formula_editor;  // the formula text of the window's editor
  equation::formula_ptr func;  // parsed formula; none until the first recalc

  void recalc() override;
  // recalc with its outcome.
  formula_recalc_outcome recalc_formula();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};

class nv_y_field : public nv_generic_y_field {
 public:
  explicit nv_y_field(std::string name = {});
  ~nv_y_field() override;

  equation::formula_ptr func;
  std::string the_formula;

  void recalc() override;
  formula_recalc_outcome recalc_formula();
  // With a formula window open: its editor shows the formula, and its text
  // (in upper case) becomes the formula. Without a window nothing happens.
  void parameters_to_controls();
  void controls_to_parameters();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};
