// The recalculation pipeline of the engine, fit control, the fit parameter
// sets' timer and the rating.

#include "engine/engine_model.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "engine/substrate_wizard.h"

#include "core/dispatcher.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_action.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "views/text_views.h"
#include "views/view_pages.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/script_commands_automation.h"
#include "engine/formula_function_server.h"

// ---------------------------------------------------------------------------
// recalculation pipeline

void TVEXOR_98_main::update_model_lists(const std::string& prefix, const char* slaves_line) {
  auto step = [&](auto&& work, const char* line) {
    if (configuration_still_ok) work();
    read_debug_info_message(prefix + line);
  };
  step([&] { the_fit_parameters->prepare_formulas(); }, "prepare formulas ok");
  step([&] { the_fit_parameters->compute_slaves(); }, slaves_line);
  step([&] { the_df_list->update_all_df(); }, "update df ok");
  step([&] { the_spectra->update_data(); }, "spectra ok");
  step([&] { distributions->update_data(); }, "distributions ok");
}

void TVEXOR_98_main::update_optical_functions(const std::string& prefix) {
  if (configuration_still_ok && !(global_fitting && exclude_optical_functions_from_fit)) {
    the_functions->update_data();
    read_debug_info_message(prefix + "functions ok");
  }
}

void TVEXOR_98_main::update_data_without_special_computations() {
  if (loading_configuration) return;
  try {
    configuration_still_ok = true;
    equation::function_server = formula_server_.get();
    update_model_lists("VEXOR ");
    update_optical_functions("VEXOR ");
    if (configuration_still_ok) {
      the_fit_parameters->compute_slaves();
      read_debug_info_message("VEXOR compute slaves ok");
      final_numbers->update_data();
      read_debug_info_message("VEXOR final numbers ok");
    }
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
}

void TVEXOR_98_main::update_data_without_integral_quantities_and_special_computations() {
  if (loading_configuration) return;
  try {
    configuration_still_ok = true;
    equation::function_server = formula_server_.get();
    update_model_lists("VEXOR no iq no sc ");
    update_optical_functions("VEXOR no iq no sc ");
    if (configuration_still_ok) the_fit_parameters->compute_slaves();
    final_numbers->update_data();
    read_debug_info_message("VEXOR no iq no sc final numbers ok");
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
}

void TVEXOR_98_main::update_data() {
  if (loading_configuration || busy_computing) return;
  busy_computing = true;
  struct guard {
    bool& b;
    ~guard() { b = false; }
  } g{busy_computing};
  update_data_without_special_computations();
  try {
    if (configuration_still_ok) the_special_computations->update_data();
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
  // The label is read again at most a few times a second, not at every
  // recalculation of a fit.
  const auto now = std::chrono::steady_clock::now();
  if (memory_usage_label.empty() || now - memory_read_at_ >= std::chrono::milliseconds(250)) {
    memory_read_at_ = now;
    try {
      memory_usage_label = "Memory used: " + std::to_string(currentmemoryusage());
    } catch (const std::exception&) {
      memory_usage_label.clear();
    }
  }
  equation::master_deviation = fit_deviation();
}

void TVEXOR_98_main::update_plot() {
  if (loading_configuration) return;
  views->update_positions();
  deviation_string = has_deviation() ? single_to_string(fit_deviation(), 10, 7) : no_deviation_text;
  compute_rating();
}

bool TVEXOR_98_main::has_deviation() { return the_spectra && the_spectra->has_measured_data(); }

double TVEXOR_98_main::view_fit_deviation() {
  return has_deviation() ? fit_deviation() : std::numeric_limits<double>::quiet_NaN();
}

void TVEXOR_98_main::object_edited(vexor_object& /*object*/) {
  if (loading_configuration) return;
  if (!fitting()) {
    update_fit_para_list();
    update_data();
    update_plot();
  }
  if (tree_edit_heard) tree_edit_heard();
}

void TVEXOR_98_main::update_fit_para_list() { the_fit_parameters->get_values_from_sources(); }

float TVEXOR_98_main::fit_deviation() { return the_spectra->deviation(); }
float TVEXOR_98_main::violation_of_experimental_limits() { return the_spectra->violation_of_experimental_limits(); }
float TVEXOR_98_main::violation_of_confidence_limits() { return the_spectra->violation_of_confidence_limits(); }
bool TVEXOR_98_main::set_experimental_limits_for_all_spectra() {
  if (!the_spectra) return false;
  the_spectra->set_experimental_error_limits_for_all_spectra_dialog();
  return true;
}

void TVEXOR_98_main::set_model_errors() { the_spectra->set_model_errors(); }

// ---------------------------------------------------------------------------
// fit control

fit_state& TVEXOR_98_main::fit_settings() { return fit; }

spectra_list_services* TVEXOR_98_main::spectra_list() { return the_spectra.get(); }
fit_parameter_list_services* TVEXOR_98_main::fit_parameter_list() { return the_fit_parameters.get(); }

bool TVEXOR_98_main::start() {
  if (fit.fitting || the_fit_parameters->no_fit_parameters() == 0) return false;
  if (automatic_substrate_update && automatic_substrate_update_do_it(*this)) update_data();
  fit.tolerance = tolerance;
  fit.time_threshold = time_threshold;
  fit.deviation_threshold = deviation_threshold;
  fit.max_fit_iterations = max_fit_iterations;
  fit.no_fit_restarts = no_fit_restarts;
  fit.skip_window_update_during_fit = skip_window_update_during_fit;
  if (fit_control_) fit_control_->wait();
  fit_control_ = std::make_unique<fit_controller>(*this, *the_fit_parameters);
  std::string why;
  if (!fit_control_->start(&why)) {
    report_error("The fit could not be started: " + why);
    return false;
  }
  // The stopwatch window times the fit.
  program_stopwatch().start();
  if (clock_switched) clock_switched();
  return true;
}

void TVEXOR_98_main::stop() {
  if (!fit.fitting || !fit_control_) return;
  fit_control_->stop();
  program_stopwatch().stop();
  if (clock_switched) clock_switched();
}

void TVEXOR_98_main::wait_for_fit() {
  if (fit_control_) fit_control_->wait();
}

void TVEXOR_98_main::global_start() {
  if (the_fit_parameters->no_fit_parameters() == 0 && fp_sets->no_fp_sets() == 0 && pre_fit_script.empty()) return;
  if (!the_spectra->measured_data_validation_ok()) {
    compute_rating();
    return;
  }
  // A fit run and the automation steps exclude each other.
  if (automation_timer_is_on()) stop_automation_timer();
  global_fitting = true;
  start_button_caption = "Stop";
  start_button_red = true;
  if (!pre_fit_script.empty()) views->execute_script_by_name(pre_fit_script);
  if (fp_sets->no_fp_sets() > 0) {
    fp_sets->grid_row = 1;
    if (!load_fp_set() || !start()) {
      global_stop();
      return;
    }
    fp_set_timer_enabled = true;
    if (timers_changed) timers_changed();
  } else if (the_fit_parameters->no_fit_parameters() == 0) {
    global_stop();
  } else if (!start()) {
    global_stop();
  }
}

void TVEXOR_98_main::fp_set_timer_tick() {
  if (!fp_set_timer_enabled || fit.fitting) return;
  fp_set_timer_enabled = false;
  if (timers_changed) timers_changed();
  const int next = fp_sets->grid_row + 1;
  if (fp_sets->grid_row < fp_sets->no_fp_sets() && next >= 1 && next <= fp_sets->no_fp_sets()) {
    fp_sets->grid_row = next;
    if (load_fp_set() && start()) {
      fp_set_timer_enabled = true;
      if (timers_changed) timers_changed();
    } else {
      global_stop();
    }
    return;
  }
  const bool after_last = fp_sets->grid_row >= fp_sets->no_fp_sets();
  global_stop();
  if (after_last) write_results();
}

bool TVEXOR_98_main::load_fp_set() {
  if (fp_sets->no_fp_sets() == 0 || fp_sets->grid_row < 1) return false;
  fp_set* set = fp_sets->set(fp_sets->grid_row);
  if (!set) return false;
  const std::string file = (std::filesystem::path(configuration_in_use().folder()) / set->filename).string();
  if (!load_fit_parameter_set(file)) return false;
  tolerance = set->tolerance;
  time_threshold = set->time_threshold;
  deviation_threshold = set->deviation_threshold;
  return true;
}

void TVEXOR_98_main::global_stop() {
  if (fp_sets->no_fp_sets() > 0 && fp_set_timer_enabled) {
    fp_set_timer_enabled = false;
    if (timers_changed) timers_changed();
  }
  stop();
  update_data();
  start_button_caption = "Start";
  start_button_red = false;
  global_fitting = false;
}

void TVEXOR_98_main::global_fit_finished() {
  update_data();
  write_results();
  start_button_caption = "Start";
  start_button_red = false;
  update_plot();
  global_fitting = false;
}

void TVEXOR_98_main::compute_rating() {
  sample_label = engine_settings::sample_description;
  if (show_rating_flag && has_deviation()) {
    const float d = fit_deviation();
    rating = rating_description[4];
    for (int level = 5; level >= 1; --level)
      if (d < rating_threshold[static_cast<std::size_t>(level - 1)])
        rating = rating_description[static_cast<std::size_t>(level - 1)];
  } else {
    rating.clear();
  }
  if (!the_spectra->measured_data_validation_ok()) rating = "Invalid data";
  rating_label = rating;
}

bool TVEXOR_98_main::change_level_threshold(int level, const std::string& text, std::string* message) {
  float v = 0.0f;
  if (level < 1 || level > 5 || !number_from_string(trim(text), v) || !(v > 0.0f)) {
    const std::string m = "Selected level threshold: " + text + ".  This value is not allowed. Please try again!";
    if (message) *message = m;
    user_interaction_service().show_message("Change rating threshold", m, message_kind::warning);
    return false;
  }
  rating_threshold[static_cast<std::size_t>(level - 1)] = v;
  return true;
}

std::string TVEXOR_98_main::rating_settings_text() const {
  const std::string nl = "\n\r";
  std::string s = "Rating settings:" + nl + nl + "Level  Threshold    Description";
  for (int level = 1; level <= 5; ++level)
    s += nl + std::to_string(level) + "     " +
         single_to_string(rating_threshold[static_cast<std::size_t>(level - 1)], 12, 7) + "  " +
         rating_description[static_cast<std::size_t>(level - 1)];
  s += nl + nl + (show_rating_flag ? "Rating information is displayed" : "Rating information is not displayed");
  return s;
}

void TVEXOR_98_main::update_objects_depending_on_spectrum(iq_spectrum& spectrum, const integral_quantity*) {
  if (the_functions) the_functions->update_functions_depending_on_spectrum(spectrum.name());
}

void TVEXOR_98_main::object_data_to_workbook() {
  the_df_list->export_data_to_workbook();
  if (program_object_version > 4.94f)
    for (int i = 0; i < stacks->item_count(); ++i)
      if (vexor_object* s = stacks->stack(i)) s->export_data_to_workbook();
  the_spectra->export_data_to_workbook();
}

void TVEXOR_98_main::start_ole_update() {
  if (fit.fitting || ole_update_in_progress) return;
  ole_update_in_progress = true;
  run_on_model_thread([this] { update_data(); });
  ole_update_in_progress = false;
}

int TVEXOR_98_main::number_of_fp_sets() const { return fp_sets->no_fp_sets(); }

void TVEXOR_98_main::reason_to_stop_fp_set(bool& stop_it, int& index) {
  index = fp_sets->grid_row;
  stop_it = !fp_sets->reason_to_stop(index).empty();
}

void TVEXOR_98_main::fit_stop_reason(const std::string& reason) { fp_sets->fit_stop_reason(reason); }

bool TVEXOR_98_main::fit_parameter_sets_empty() { return fp_sets->no_fp_sets() == 0; }
