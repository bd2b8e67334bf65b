#include "simulation/other_spectrum_types.h"

#include <cmath>

#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "layers/gradient_definition_unit.h"
#include "layers/layer_controller_unit.h"
#include "layers/layer_stack_list_unit.h"
#include "optical_constants/suscept_controller_unit.h"

// ---------------------------------------------------------------------------
// Depth distribution record
// ---------------------------------------------------------------------------

depth_distribution_record::depth_distribution_record(const std::string& caption) : collector(caption) {}

void depth_distribution_record::load(object_stream& s, Tlayer_stack_list* stacks) {
  collector.load_config(s);
  polarization = s.read_i32();
  angle = s.read_f32();
  spec_min = s.read_f32();
  spec_max = s.read_f32();
  spec_points = s.read_i32();
  const std::uint8_t unit = s.read_u8();
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none))
    throw object_load_error("Depth distribution: unknown spectral unit " + std::to_string(unit));
  spec_unit = static_cast<spec_unit_type>(unit);
  const std::int32_t position = s.read_i32();
  layer_stack = stacks ? stacks->stack(position) : nullptr;
  if (generation_above(file_object_version, gate_distribution_auto_update)) automatic_update = s.read_bool();
  s.read_u8();
}

void depth_distribution_record::store(object_stream& s, Tlayer_stack_list* stacks) {
  collector.store_config(s);
  s.write_i32(polarization);
  s.write_f32(angle);
  s.write_f32(spec_min);
  s.write_f32(spec_max);
  s.write_i32(spec_points);
  s.write_u8(static_cast<std::uint8_t>(spec_unit));
  s.write_i32(layer_stack && stacks ? stacks->index_of(layer_stack) : -1);
  if (generation_above(program_object_version, gate_distribution_auto_update)) s.write_bool(automatic_update);
  s.write_u8(1);
}

// ---------------------------------------------------------------------------
// Internal efficiency
// ---------------------------------------------------------------------------

internal_efficiency_record::internal_efficiency_record()
    : field(std::make_unique<Tgeneric_y_field>("Internal efficiency")),
      my_PL_transitions(std::make_unique<Tsusceptibility_controller>("PL transitions")) {}

internal_efficiency_record::~internal_efficiency_record() = default;

void internal_efficiency_record::load(object_stream& s) {
  field->load_config(s);
  my_PL_transitions->load_config(s);
}

void internal_efficiency_record::store(object_stream& s) {
  field->store_config(s);
  my_PL_transitions->store_config(s);
}

// ---------------------------------------------------------------------------
// Load-only spectra
// ---------------------------------------------------------------------------

Tactive_layer_spectrum::Tactive_layer_spectrum(std::string name, const char* type_name,
                                               const char* distribution_caption)
    : TSpectrum_simulation(std::move(name)),
      absorption(std::make_unique<depth_distribution_record>(distribution_caption)),
      ie(std::make_unique<internal_efficiency_record>()) {
  type_spec = type_name;
  incidence_angle = 20.0f;
  ie->field->set_range(min, max, no_points, spectral_unit);
}

Tactive_layer_spectrum::~Tactive_layer_spectrum() = default;

void Tactive_layer_spectrum::recalc() {
  if (told_) return;
  told_ = true;
  message_board_message(object_name + ": spectra of type " + type_spec +
                        " are kept with the configuration but not computed in this version");
}

void Tactive_layer_spectrum::store_config(object_stream& s) {
  TSpectrum_simulation::store_config(s);
  s.write_f32(excite);
  s.write_f32(out_angle);
  s.write_u8(polarization_out_type);
  s.write_f32(delta_det_angle);
  s.write_i32(sources);
  s.write_i32(active_layer);
  absorption->store(s, layer_stacks);
  s.write_u8(1);
  ie->store(s);
  store_tail(s);
}

void Tactive_layer_spectrum::load_config(object_stream& s) {
  TSpectrum_simulation::load_config(s);
  excite = s.read_f32();
  out_angle = s.read_f32();
  polarization_out_type = s.read_u8();
  delta_det_angle = s.read_f32();
  sources = s.read_i32();
  active_layer = s.read_i32();
  absorption->load(s, layer_stacks);
  s.read_u8();
  ie->load(s);
  load_tail(s);
}

Tlayer_absorption::Tlayer_absorption(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, "Local absorption") {}

Tcharge_carrier_generation::Tcharge_carrier_generation(std::string name)
    : Tlayer_absorption(std::move(name), "Charge carrier generation") {
  multiply_by_ie = true;
}

TPL_Spectrum_Simulation::TPL_Spectrum_Simulation(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, "Dummy name") {}

TEL_Spectrum_Simulation::TEL_Spectrum_Simulation(std::string name, const char* type_name)
    : TPL_Spectrum_Simulation(std::move(name), type_name),
      spatial_distribution(std::make_unique<Tgradient_definition>(object_name + ": Emitter distribution")) {}

TEL_Spectrum_Simulation::~TEL_Spectrum_Simulation() = default;

void TEL_Spectrum_Simulation::load_tail(object_stream& s) { spatial_distribution->load_config(s); }
void TEL_Spectrum_Simulation::store_tail(object_stream& s) { spatial_distribution->store_config(s); }

TEL_Spectrum_Simulation2::TEL_Spectrum_Simulation2(std::string name)
    : TEL_Spectrum_Simulation(std::move(name), "EL spectrum 2") {}

// ---------------------------------------------------------------------------
// Pure peak fit
// ---------------------------------------------------------------------------

TPure_peak_fit::TPure_peak_fit(std::string name)
    : TSpectrum_simulation(std::move(name)), peaks(std::make_unique<Tsusceptibility_controller>("Peaks")) {
  type_spec = "Pure peak fit";
}

TPure_peak_fit::~TPure_peak_fit() = default;

void TPure_peak_fit::recalc() {
  compile_manipulation_formulas();
  equation::delete_function(penalty_shape_func);
  penalty_shape_flag = !penalty_editor.empty();
  if (penalty_shape_flag) penalty_shape_func = equation::FunktionsAnalyse(penalty_editor);
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  int failed_points = 0;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float re = 0.0f, im = 0.0f;
    peaks->calculate_suscept(x, re, im);
    float y = im;
    if (func) {
      const equation::formula_result r = equation::function_call_complete(
          func.get(), x, im, 0, 0, 0, reference_field->interpol(x), measured_at(x), d[0], d[1], d[2], d[3], d[4], d[5]);
      if (r.ok() && std::isfinite(static_cast<float>(r.value))) y = static_cast<float>(r.value);
      else ++failed_points;
    }
    y_data[static_cast<std::size_t>(i)] = y;
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points");
  do_resolution_smoothing();
  compute_deviation();
}

void TPure_peak_fit::store_config(object_stream& s) {
  TSpectrum_simulation::store_config(s);
  peaks->store_config(s);
}

void TPure_peak_fit::load_config(object_stream& s) {
  TSpectrum_simulation::load_config(s);
  peaks->load_config(s);
}
