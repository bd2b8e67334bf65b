// The pure peak fit, the imaginary part of the summed peak terms.
#include "simulation/other_spectrum_types.h"

#include <cmath>

#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/stack_kernel.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_table.h"
#include "optical_constants/imported_dielectric_function.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

// ---------------------------------------------------------------------------
// Pure peak fit
// ---------------------------------------------------------------------------

TPure_peak_fit::TPure_peak_fit(std::string name)
    : TSpectrum_simulation(std::move(name)), peaks(std::make_unique<Tsusceptibility_controller>("Peaks")) {
  // The base constructor has already set its own type name, so this assignment replaces it.
  type_spec = "Pure peak fit";
}

TPure_peak_fit::~TPure_peak_fit() = default;

// The base call comes first because it is expected to set my_tree_node, under which the four
// children hang; without a node nothing is added.
void TPure_peak_fit::create_treeview_item(object_tree_node*& parent) {
  vexor_object::create_treeview_item(parent);
  if (!my_tree_node) return;
  experiment->create_treeview_item(my_tree_node);
  reference_field->create_treeview_item(my_tree_node);
  target_spectrum->create_treeview_item(my_tree_node);
  peaks->create_treeview_item(my_tree_node);
}

// Needs no layer stack: each value is the imaginary part of the summed peaks. The formulas are
// compiled first because apply_manipulation_formula does nothing while func is null.
void TPure_peak_fit::recalc() {
  compile_manipulation_formulas();
  equation::delete_function(penalty_shape_func);
  penalty_shape_flag = !penalty_editor.empty();
  if (penalty_shape_flag) penalty_shape_func = equation::FunktionsAnalyse(penalty_editor);
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float re = 0.0f, im = 0.0f;
    peaks->calculate_suscept(x, re, im);
    y_data[static_cast<std::size_t>(i)] = im;
  }
  // The order matters: the formula sees the raw peak sum, smoothing averages the formula's output,
  // and the deviation is taken from the final curve.
  apply_manipulation_formula(y_data);
  do_resolution_smoothing();
  compute_deviation();
}

void TPure_peak_fit::store_config(object_stream& s) {
  TSpectrum_simulation::store_config(s);
  peaks->store_config(s);
}

// Reads in the order store_config writes, base part before peaks; change both together.
void TPure_peak_fit::load_config(object_stream& s) {
  TSpectrum_simulation::load_config(s);
  peaks->load_config(s);
}

// Counted afresh on each call, so adding or removing a peak shifts the numbers of the six
// constants that follow.
int TPure_peak_fit::peak_parameter_count() const {
  int n = 0;
  for (int i = 0; i < peaks->term_count(); ++i) n += peaks->term(i)->no_of_fit_parameters();
  return n;
}

// Maps the 1-based number n to a term and its own 1-based number k by subtracting the counts of
// the terms passed. With terms of 3 and 4 parameters, n = 5 becomes 2 after the first term, giving
// the second term and k = 2. Numbers below 1 or beyond the last peak parameter return nullptr and
// leave k unchanged.
susceptibility* TPure_peak_fit::peak_parameter(int n, int& k) const {
  for (int i = 0; i < peaks->term_count(); ++i) {
    susceptibility* t = peaks->term(i);
    const int count = t->no_of_fit_parameters();
    if (n >= 1 && n <= count) {
      k = n;
      return t;
    }
    n -= count;
  }
  return nullptr;
}

// The last six are the constants d[0] to d[5], handed to the manipulation formula as C1 to C6.
// With 7 peak parameters, number 8 is d[0] and 13 is d[5].
int TPure_peak_fit::no_of_fit_parameters() { return peak_parameter_count() + 6; }

std::string TPure_peak_fit::name_of_fit_parameter(int n) {
  int k = 0;
  if (susceptibility* t = peak_parameter(n, k)) return object_name + ": " + t->name_of_fit_parameter(k);
  const int c = n - peak_parameter_count();
  return c >= 1 && c <= 6 ? names[static_cast<std::size_t>(c - 1)] : "Noname";
}

void TPure_peak_fit::get_fit_parameter(int n, int& decimals, float& value) {
  int k = 0;
  if (const susceptibility* t = peak_parameter(n, k)) return t->get_fit_parameter(k, decimals, value);
  const int c = n - peak_parameter_count();
  // A number outside the whole range reports 2 decimals and the value 0.
  decimals = c >= 1 && c <= 6 ? 6 : 2;
  value = c >= 1 && c <= 6 ? d[static_cast<std::size_t>(c - 1)] : 0.0f;
}

// Stores the value without recalculating; y_data keeps the old curve until recalc runs.
void TPure_peak_fit::set_fit_parameter(int n, float value) {
  int k = 0;
  if (susceptibility* t = peak_parameter(n, k)) {
    t->set_fit_parameter(k, value);
  } else {
    const int c = n - peak_parameter_count();
    if (c >= 1 && c <= 6) d[static_cast<std::size_t>(c - 1)] = value;
  }
  data_changed = true;
}

// Column 1 shows the spectrum's own colour, other columns that of the peak owning parameter i; the
// six constants have no peak and get grey.
colour_value TPure_peak_fit::parameter_color(int i, int j) {
  if (j == 1) return color_in_list;
  int k = 0;
  if (const susceptibility* t = peak_parameter(i, k)) return t->color_in_list;
  return 0xC0C0C0;
}
