#include "engine/batch_fit_engine.h"

#include <filesystem>

#include "engine/vexor_98_unit.h"
#include "fitting/fit_parameter_list_unit.h"
#include "fitting/fp_set_unit.h"
#include "fitting/function_list_unit.h"
#include "layers/layer_stack_list_unit.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list_unit.h"
#include "views/views_list_unit.h"

bool vexor_batch_engine::global_fitting() { return m.global_fitting; }
void vexor_batch_engine::global_start() { m.global_start(); }
void vexor_batch_engine::set_sample_description(const std::string& name) {
  m.engine_settings::sample_description = name;
  m.sample_description_has_changed();
}
float vexor_batch_engine::fit_deviation() { return m.fit_deviation(); }
void vexor_batch_engine::update_data() { m.update_data(); }
void vexor_batch_engine::update_plot() { m.update_plot(); }
bool vexor_batch_engine::function_evaluation(const std::string& request, float& value) {
  return m.function_evaluation(request, value);
}
Tfit_parameter_list* vexor_batch_engine::batch_fit_parameters() { return m.the_fit_parameters.get(); }
int vexor_batch_engine::fit_parameter_set_count() { return m.fp_sets ? m.fp_sets->no_fp_sets() : 0; }
std::string vexor_batch_engine::fit_parameter_set_name(int s) { return m.fp_sets ? m.fp_sets->fp_set_name(s) : ""; }
std::string vexor_batch_engine::fit_parameter_set_stop_reason(int s) {
  return m.fp_sets ? m.fp_sets->reason_to_stop(s) : "";
}
int vexor_batch_engine::optical_function_count() { return m.the_functions ? m.the_functions->no_functions() : 0; }
std::string vexor_batch_engine::optical_function_name(int i) {
  const optical_function* f = m.the_functions ? m.the_functions->function(i) : nullptr;
  return f ? f->output_name() : "";
}
float vexor_batch_engine::optical_function_value(int i) {
  return m.the_functions ? m.the_functions->function_evaluation_by_number(static_cast<float>(i)) : 0.0f;
}

vexor_batch_engine::input vexor_batch_engine::input_at(int k) {
  input in;
  int counted = 0;
  if (m.the_spectra) {
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      if (!s || !s->import_measured_data) continue;
      const int n = s->is_ellipsometry() ? 2 : 1;
      if (k <= counted + n) {
        in.spectrum = s;
        in.part = k - counted - 1;
        return in;
      }
      counted += n;
    }
  }
  const int plates = m.stacks ? m.stacks->number_of_measured_plates() : 0;
  if (k > counted && k <= counted + 3 * plates) {
    in.plate = (k - counted - 1) / 3 + 1;
    in.part = (k - counted - 1) % 3;
  }
  return in;
}

int vexor_batch_engine::input_spectrum_count() {
  int n = 0;
  if (m.the_spectra)
    for (int i = 0; i < m.the_spectra->count(); ++i)
      if (TSpectrum_simulation* s = m.the_spectra->spectrum(i); s && s->import_measured_data)
        n += s->is_ellipsometry() ? 2 : 1;
  return n + 3 * (m.stacks ? m.stacks->number_of_measured_plates() : 0);
}

std::string vexor_batch_engine::input_spectrum_label(int k) {
  const input in = input_at(k);
  if (in.spectrum) {
    if (!in.spectrum->is_ellipsometry()) return in.spectrum->object_name;
    return in.spectrum->object_name + (in.part == 0 ? ": Psi" : ": Delta");
  }
  if (in.plate > 0) {
    static const char* const parts[] = {": T", ": R top", ": R bottom"};
    return "Measured plate " + std::to_string(in.plate) + parts[in.part];
  }
  return {};
}

bool vexor_batch_engine::import_input_spectrum(int k, const std::string& file, int format, int /*option*/,
                                               std::string& why) {
  const input in = input_at(k);
  if (!in.spectrum) {
    why = in.plate > 0 ? "reading measured plates in a batch fit is not available in this engine"
                       : "there is no input spectrum " + std::to_string(k);
    return false;
  }
  if (in.spectrum->is_ellipsometry()) {
    why = "reading ellipsometry spectra in a batch fit is not available in this engine";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "File " + file + " could not be found. No valid data!";
    return false;
  }
  if (!in.spectrum->import_measured_file(file, format)) {
    why = "File " + file + " could not be read.";
    return false;
  }
  return true;
}

void vexor_batch_engine::smooth_input_spectrum(int k, float wn_min, float wn_max, int times) {
  const input in = input_at(k);
  if (in.spectrum && !in.spectrum->is_ellipsometry()) in.spectrum->smooth_measured_data(wn_min, wn_max, times);
}

std::string vexor_batch_engine::configuration_folder() {
  if (m.configuration_file.empty()) return {};
  return std::filesystem::path(m.configuration_file).parent_path().string();
}
std::string vexor_batch_engine::pre_fit_script() { return m.pre_fit_script; }
void vexor_batch_engine::execute_script_by_name(const std::string& name) {
  if (m.views) m.views->execute_script_by_name(name);
}

vexor_batch_fit::vexor_batch_fit(TVEXOR_98_main& main) : engine(main), control(&engine, main.the_batch_control.get()) {}

Tbatch_control& batch_control_of(TVEXOR_98_main& main) {
  if (!main.batch_fit) main.batch_fit = std::make_unique<vexor_batch_fit>(main);
  return main.batch_fit->control;
}

void batch_timer_tick(TVEXOR_98_main& main) {
  if (main.batch_fit) main.batch_fit->control.timer_tick();
}
