// The formula function server and the lookups of values by name: functions
// of the objects, the global, sample and workbook values, search strings.

#include "engine/engine_model.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/device_list.h"
#include "core/text_routines.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "spectra/spectrum_statistics.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/script_commands_automation.h"
#include "engine/formula_function_server.h"

namespace {

// Round to the nearest integer, ties to even.
int round_even(float x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

// ---------------------------------------------------------------------------
// function server and name lookup

bool TVEXOR_98_main::function_evaluation(const std::string& function_string, float& value) {
  const std::string object = object_from_function_string(function_string);
  const std::string argument = argument_from_function_string(function_string);
  value = 0.0f;
  if (global_function_evaluation(object, argument, value)) return true;
  if (the_df_list->evaluate_string(object, argument, value)) return true;
  if (stacks->evaluate_string(object, argument, value)) return true;
  if (the_spectra->evaluate_string(object, argument, value)) return true;
  if (the_special_computations->evaluate_string(object, argument, value)) return true;
  if (the_spectrometers->evaluate_string(object, argument, value)) return true;
  if (int_quants && int_quants->evaluate_string(object, argument, value)) return true;
  bool found = false;
  final_function_check(object, argument, found, value);
  if (found) return true;
  workbook_function_check(object, argument, found, value);
  return found;
}

float TVEXOR_98_main::function_evaluation_by_number(float x) {
  const int n = round_even(x);
  class optical_function* f = the_functions->function(n);
  if (!f) return 0.0f;
  float v = 0.0f;
  if (!function_evaluation(f->name, v)) v = 0.0f;
  f->the_value = v;
  return v;
}

std::string TVEXOR_98_main::function_text_by_number(float x) {
  class optical_function* f = the_functions->function(round_even(x));
  return f ? f->name : std::string();
}

float TVEXOR_98_main::fit_parameter_value(int i) { return the_fit_parameters->fit_parameter_value(i - 1); }

bool TVEXOR_98_main::global_function_evaluation(const std::string& object, const std::string& argument,
                                                float& value) {
  if (lower_case(object) != "global") return false;
  const std::string a = lower_case(argument);
  auto peak = [&](const std::vector<float>& table) {
    std::int32_t n = 0;
    if (!integer_from_string(item_from_string(a, 4), n)) n = 0;
    value = (n >= 1 && n <= global_peaks.number_of && static_cast<std::size_t>(n) <= table.size())
                ? table[static_cast<std::size_t>(n - 1)]
                : 0.0f;
  };
  if (a == "fit deviation") value = fit_deviation();
  else if (a == "violation of experimental limits") value = violation_of_experimental_limits();
  else if (a == "violation of confidence limits") value = violation_of_confidence_limits();
  else if (a == "number of global peaks") value = static_cast<float>(global_peaks.number_of);
  else if (a.rfind("global peak position", 0) == 0) peak(global_peaks.position);
  else if (a.rfind("global peak height", 0) == 0) peak(global_peaks.height);
  else if (a.rfind("bulk analysis number of fits to do", 0) == 0) value = 0.0f;
  else if (a.rfind("bulk analysis number of new spectra", 0) == 0) value = 0.0f;
  else return false;
  return true;
}

void TVEXOR_98_main::final_function_check(const std::string& object, const std::string& argument, bool& found,
                                          float& value) {
  if (lower_case(object) != "sample") return;
  const std::string a = lower_case(argument);
  if (a == "position x" || a == "position_x") value = sample_position_x, found = true;
  else if (a == "position y" || a == "position_y") value = sample_position_y, found = true;
  else if (a == "position z" || a == "position_z") value = sample_position_z, found = true;
}

void TVEXOR_98_main::workbook_function_check(const std::string& object, const std::string& argument, bool& found,
                                             float& value) {
  const std::string o = lower_case(object);
  if (o == "workbook") {
    found = true;
    value = program_workbook->evaluate_function(argument);
  } else if (o == "batch control") {
    found = true;
    value = the_batch_control->evaluate_function(argument);
  }
}

float TVEXOR_98_main::value_from_name(const std::string& name) {
  float v = 0.0f;
  if (number_from_string(trim(name), v)) return v;
  equation::formula_error error = equation::formula_error::none;
  if (auto tree = equation::FunktionsAnalyse(name, &error)) {
    auto r = equation::FunktionsBerechnung(tree.get(), 0);
    if (r.ok()) return static_cast<float>(r.value);
  }
  const std::string n = lower_trimmed(name);
  for (int i = 0; i < masters->no_masters(); ++i)
    if (master_parameter* m = masters->master(i); m && lower_case(m->name) == n) return m->the_value;
  for (int i = 0; i < the_fit_parameters->no_fit_parameters(); ++i)
    if (lower_case(the_fit_parameters->fit_parameter_name(i)) == n) return the_fit_parameters->item(i)->best_value;
  if (function_evaluation(name, v)) return v;
  return 0.0f;
}

float TVEXOR_98_main::get_number_from_search_string(const std::string& text) {
  if (lower_case(text) == "fit deviation") return fit_deviation();
  bool found = false;
  float v = the_fit_parameters->get_number_from_search_string(text, found);
  if (found) return v;
  v = the_functions->get_number_from_search_string(text, found);
  if (found) return v;
  if (int_quants) {
    v = int_quants->get_number_from_search_string(text, found);
    if (found) return v;
  }
  return 0.0f;
}

void TVEXOR_98_main::execute_command(const std::string& command) {
  if (command == "show_spectra") {
    for (int i = 0; i < the_spectra->count(); ++i) the_spectra->spectrum(i)->show();
  } else if (command == "hide_spectra") {
    for (int i = 0; i < the_spectra->count(); ++i) the_spectra->spectrum(i)->hide();
  } else if (command == "show_fit_parameters") {
    the_fit_parameters->show();
  } else if (command == "hide_fit_parameters") {
    the_fit_parameters->hide();
  }
}
