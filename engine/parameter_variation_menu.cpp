// The parameter variation of the main menu: the parameter and its range are
// asked, each step is computed and its spectra go into the workbook.

#include "engine/engine_model.h"

#include "engine/batch_fit_engine.h"
#include "engine/substrate_wizard.h"

#include "engine/configuration_database.h"
#include "engine/customer_database_forms.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/plot_parameters.h"
#include "views/int_quant_view.h"
#include "views/script_views.h"
#include "core/dispatcher.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/type_registry.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "optical_constants/vacuum.h"
#include "fitting/fit_parameter.h"
#include "core/bulk_analysis_folders.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_action.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"
#include "spectrometer_drivers/tec5_library.h"
#include "spectrometer_drivers/virtual_spectrometer.h"
#include "spectra/spectrum_statistics.h"
#include "views/view_page.h"
#include "views/text_views.h"
#include "views/view_pages.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/automation_timer.h"
#include "engine/engine_automation.h"
#include "engine/external_instances.h"
#include "engine/script_interpreter.h"
#include "core/generations.h"
#include "engine/script_commands_automation.h"
#include "engine/bulk_analysis.h"
#include "engine/parameter_fluctuation.h"
// ---------------------------------------------------------------------------
// Parameter variation of the main menu

namespace {

constexpr const char* variation_caption = "Parameter variation";

// The test is a range over the enumeration, so it depends on the source modes lying together
// between these two enumerators. A mode outside means the parameter has no object to act on, and
// the run refuses it.
bool bound_to_a_source(const fit_parameter& p) {
  return p.mode >= fit_source_material && p.mode <= fit_source_layer_stack;
}

// The worksheets of one spectrum with the values each shows.
struct variation_sheet {
  std::string name;
  TSpectrum_simulation* spectrum;
  // Borrowed from the spectrum, so the list is rebuilt for each use and not kept.
  const std::vector<float>* values;
};

// The names lack the word "fluctuation" that the fluctuation run appends, which gives the two
// kinds of run separate sheets for the same spectrum. Ellipsometry spectra give a Psi and a Delta
// sheet, and null entries are skipped.
std::vector<variation_sheet> variation_sheets(Tspectra_list& spectra) {
  std::vector<variation_sheet> sheets;
  for (int i = 0; i < spectra.count(); ++i) {
    TSpectrum_simulation* s = spectra.spectrum(i);
    if (!s) continue;
    if (auto* e = dynamic_cast<TEllipsometry*>(s)) {
      sheets.push_back({s->object_name + " Psi", s, &s->y_data});
      sheets.push_back({s->object_name + " Delta", s, &e->delta_sim});
    } else {
      sheets.push_back({s->object_name, s, &s->y_data});
    }
  }
  return sheets;
}

// Falls back to the report window when the model has no workbook; if that is null too, the
// variation is still computed but nothing is written.
workbook_service* variation_workbook(TVEXOR_98_main& m) {
  workbook_service* wb = m.workbook();
  return wb ? wb : report_window();
}

}  // namespace

// Asks for the parameter and the three range texts in turn. The varied parameter is not touched
// until the last question is answered, so cancelling at one of them leaves the previous setting
// whole.
bool TVEXOR_98_main::parameter_variation_dialog() {
  auto& ui = user_interaction_service();
  const int n = the_fit_parameters->no_fit_parameters();
  if (n == 0) {
    ui.show_message(variation_caption, "There is no fit parameter to vary.", message_kind::error);
    return false;
  }
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(the_fit_parameters->fit_parameter_name(i));
  const auto chosen = ui.choose(variation_caption, "Parameter: ", names, 0);
  if (!chosen || *chosen < 0 || *chosen >= n) return false;
  // The editors open with the same texts every time.
  const auto minimum = ui.input_box(variation_caption, "Minimum: ", "0");
  if (!minimum) return false;
  const auto maximum = ui.input_box(variation_caption, "Maximum: ", "1");
  if (!maximum) return false;
  const auto points = ui.input_box(variation_caption, "Points: ", "11");
  if (!points) return false;

  const fit_parameter& source = *the_fit_parameters->item(*chosen);
  fit_parameter& p = *parameter_variation_the_parameter;
  // The cast copies just the record part of the chosen parameter into the separate parameter
  // object used for the variation. The connection to the model object is set up afterwards from
  // the stored kind and indices, so the steps work on this object and not on the entry in the fit
  // parameter list.
  static_cast<fit_parameter_record&>(p) = static_cast<const fit_parameter_record&>(source);
  const fit_parameter_binding b = the_fit_parameters->stored_binding(source);
  the_fit_parameters->set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  return start_parameter_variation(*minimum, *maximum, *points);
}

// Takes the range as typed text, trims and converts it, and starts the run when the three numbers
// are usable.
bool TVEXOR_98_main::start_parameter_variation(const std::string& minimum, const std::string& maximum,
                                               const std::string& points) {
  float low = 0.0f, high = 0.0f;
  std::int32_t count = 0;
  const bool low_ok = number_from_string(trim(minimum), low);
  const bool high_ok = number_from_string(trim(maximum), high);
  const bool count_ok = integer_from_string(trim(points), count);
  // Each text that converts is stored even if another one fails: "0", "x" and "11" update the
  // minimum and the point count, keep the old maximum and end in the error message. A count of 1
  // is stored as well before it is refused.
  if (low_ok) parameter_variation_min = low;
  if (high_ok) parameter_variation_max = high;
  if (count_ok) parameter_variation_np = count;
  if (!low_ok || !high_ok || !count_ok || count < 2) {
    user_interaction_service().show_message(variation_caption, "Error in parameters!", message_kind::error);
    return false;
  }
  return run_parameter_variation();
}

// Works from the stored fields alone, so it can be called without the dialog; this is why the
// point count is checked here again.
bool TVEXOR_98_main::run_parameter_variation() {
  fit_parameter& p = *parameter_variation_the_parameter;
  if (!bound_to_a_source(p)) {
    report_error("Parameter variation: the parameter to be varied is not set or its object does not exist any more.");
    return false;
  }
  const int np = parameter_variation_np;
  if (np < 2) {
    report_error("Parameter variation: Error in parameters! The number of points must be at least 2.");
    return false;
  }
  // The value the model has now is the one restored afterwards.
  p.get_original_value();
  const float remembered = p.best_value;
  // Sends the remembered value to the model without recalculating; both users of it call
  // update_data afterwards.
  auto put_back = [&] {
    p.best_value = remembered;
    p.send_best_value();
  };
  // Must run before the loop, because it clears the sheets that the steps fill column by column.
  prepare_writing_variation_results(p.name());
  try {
    for (int i = 0; i < np; ++i) {
      const float v = variation_range_value(parameter_variation_min, parameter_variation_max, np, i);
      p.best_value = v;
      p.send_best_value();
      // The spectra have to be recalculated with the new value before they are written, otherwise
      // the column would show the previous step's curves under this step's value.
      update_data();
      write_variation_results(i, v);
    }
  } catch (...) {
    // If a step throws, the model gets its old value back and is recalculated before the exception
    // continues. The finishing broadcast is not sent in that case.
    put_back();
    update_data();
    throw;
  }
  put_back();
  // Sent after the original value is back, so receivers do not find the last step's value in the
  // model; the recalculation and the redrawing follow.
  broadcast(variation_finished_broadcast);
  update_data();
  update_plot();
  return true;
}

void TVEXOR_98_main::prepare_writing_variation_results(const std::string& parameter_name) {
  workbook_service* wb = variation_workbook(*this);
  if (!wb) return;
  for (const variation_sheet& sheet : variation_sheets(*the_spectra)) {
    start_spectrum_result_sheet(*wb, sheet.name, *sheet.spectrum);
    // The parameter name goes into the corner cell, above the positions and left of the step
    // values. It has to be written after the sheet has been cleared by the call before it.
    wb->write_cell_text(sheet.name, 1, 1, parameter_name);
  }
}

// Column 1 holds the positions, so step 0 goes to column 2. Step 3 with the value 0.3 puts 0.3 at
// the top of column 5 and the spectrum's first point below it in row 2.
void TVEXOR_98_main::write_variation_results(int step, float value) {
  workbook_service* wb = variation_workbook(*this);
  if (!wb) return;
  for (const variation_sheet& sheet : variation_sheets(*the_spectra)) {
    wb->select_sheet(sheet.name);
    wb->write_cell_number(sheet.name, 1, step + 2, value);
    // Limits the rows to points that exist in both the data and the declared count; a negative
    // count is treated as 0 before the unsigned cast.
    const std::size_t n = std::min(sheet.values->size(), static_cast<std::size_t>(std::max(0, sheet.spectrum->no_points)));
    for (std::size_t j = 0; j < n; ++j)
      wb->write_cell_number(sheet.name, static_cast<int>(j) + 2, step + 2, (*sheet.values)[j]);
  }
}
