/*
 * Computes spectra from formula text and stores that text behind the spectrum record. Both field
 * classes parse their text into func and hand it with y_data to one grid evaluator, which
 * overwrites the values in place and returns counts of what went wrong. A load neither parses nor
 * evaluates, so func matches a loaded text only after the next recalc.
 */
#include "spectra/formula_field.h"

#include <cmath>
#include <utility>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

// Because y is both input and output, repeated calls compound: a formula that doubles Y turns 3
// into 6, then into 12. Empty values give parsed = true, zero counts and no message.
formula_recalc_outcome evaluate_formula_on_grid(const equation::formula_tree& formula, float min, float max,
                                                std::vector<float>& values, const std::string& who) {
  formula_recalc_outcome out;
  out.parsed = true;
  const auto n = static_cast<std::int32_t>(values.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const float x = equidistant_position(min, max, n, i);
    float& y = values[static_cast<std::size_t>(i)];
    const equation::formula_result r = equation::FunktionsBerechnung(&formula, x, y, 0.0, 0.0, 0.0);
    const auto v = static_cast<float>(r.value);
    if (!r.ok()) {
      if (out.failed_points == 0) {
        out.first_error = r.error;
        out.first_failed_x = x;
      }
      ++out.failed_points;
    }
    // The test follows the narrowing to float, so a result too large for float also keeps the old
    // value. A failed point with a finite fallback raises failed_points only.
    if (std::isfinite(v))
      y = v;
    else
      ++out.kept_points;
  }
  if (out.failed_points > 0 || out.kept_points > 0) {
    std::string line = who.empty() ? std::string() : who + ": ";
    line += "Error in formula at " + std::to_string(out.failed_points) + " of " + std::to_string(n) + " points";
    if (out.failed_points > 0)
      line += std::string(" (") + equation::formula_error_text(out.first_error) + " at X = " +
              std::to_string(out.first_failed_x) + ")";
    if (out.kept_points > 0) line += "; " + std::to_string(out.kept_points) + " points kept their values";
    message_board_message(line);
  }
  return out;
}

void write_formula_text(object_stream& s, const std::string& text) {
  // Writing follows the program's generation and reading the file's, so an old file loads in its
  // own layout and is stored in the program's.
  if (generation_from(program_object_version, gate_formula_stream_string))
    save_string_to_stream(text, s);
  else
    write_short_string(s, text, 255);
}

std::string read_formula_text(object_stream& s) {
  if (generation_from(file_object_version, gate_formula_stream_string)) return read_checked_stream_string(s);
  return read_short_string(s, 255);
}

// ----- Ty_field -----

Ty_field::Ty_field(std::string name) : Tgeneric_y_field(std::move(name)) {}
Ty_field::~Ty_field() = default;

formula_recalc_outcome Ty_field::recalc_formula() {
  // The old tree goes first, so after a text that does not parse func is null; the outcome
  // returned then has parsed = false.
  equation::delete_function(func);
  func = equation::FunktionsAnalyse(formula_editor);
  if (!func) {
    show_error_message("Error in formula");
    return {};
  }
  const formula_recalc_outcome out = evaluate_formula_on_grid(*func, min, max, y_data, {});
  data_changed = true;
  return out;
}

void Ty_field::recalc() { recalc_formula(); }

void Ty_field::load_config(object_stream& s) {
  y_field_record r;
  read_y_record(s, r);
  // Everything is read into locals before the field is touched, so a read that throws leaves
  // spectrum and formula unchanged.
  std::string text = read_formula_text(s);
  apply_y_record(r);
  formula_editor = std::move(text);
}

void Ty_field::store_config(object_stream& s) {
  write_y_record(s);
  write_formula_text(s, formula_editor);
}

// ----- nv_y_field -----

nv_y_field::nv_y_field(std::string name) : nv_generic_y_field(std::move(name)) {}
nv_y_field::~nv_y_field() = default;

void nv_y_field::parameters_to_controls() {
  // The formula window is built by the window library; a model without
  // windows has no editor to fill.
}

void nv_y_field::controls_to_parameters() {
  // As parameters_to_controls: without a formula window nothing is taken over.
}

formula_recalc_outcome nv_y_field::recalc_formula() {
  // Leaving before the delete keeps an earlier func and shows no message, yet parsed is false as
  // after a parse error.
  if (the_formula.empty()) return {};
  equation::delete_function(func);
  func = equation::FunktionsAnalyse(the_formula);
  if (!func) {
    show_error_message(object_name + ": Error in formula");
    return {};
  }
  const formula_recalc_outcome out = evaluate_formula_on_grid(*func, min, max, y_data, object_name);
  data_changed = true;
  return out;
}

void nv_y_field::recalc() { recalc_formula(); }

void nv_y_field::load_config(object_stream& s) {
  y_field_record r;
  read_y_record(s, r);
  std::string text = read_formula_text(s);
  apply_y_record(r);
  the_formula = std::move(text);
  parameters_to_controls();
}

void nv_y_field::store_config(object_stream& s) {
  controls_to_parameters();
  write_y_record(s);
  write_formula_text(s, the_formula);
}
