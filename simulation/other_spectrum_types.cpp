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
// Collected spectra and the collector
// ---------------------------------------------------------------------------

void collected_spectrum::load(object_stream& s) {
  const std::int32_t n = s.read_count32(4, "collected spectrum points");
  if (generation_from(file_object_version, gate_collected_names)) {
    name = load_string_from_stream(s);
    filename = load_string_from_stream(s);
  } else {
    name = read_short_string(s, 50);
    filename = read_short_string(s, 50);
  }
  const std::uint8_t unit = s.read_u8();
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none))
    throw object_load_error("Collected spectrum " + name + ": unknown spectral unit");
  spectral_unit = static_cast<spec_unit_type>(unit);
  min = s.read_f32();
  max = s.read_f32();
  s.require(static_cast<std::size_t>(n), 4, "collected spectrum values");
  y_data.resize(static_cast<std::size_t>(n));
  for (float& v : y_data) v = s.read_f32();
  color = s.read_i16();
  line_type = s.read_i16();
  parameter = s.read_f32();
  active = s.read_bool();
  s.read_u8();
}

void collected_spectrum::store(object_stream& s) const {
  s.write_i32(static_cast<std::int32_t>(y_data.size()));
  if (generation_from(program_object_version, gate_collected_names)) {
    save_string_to_stream(name, s);
    save_string_to_stream(filename, s);
  } else {
    write_short_string(s, name, 50);
    write_short_string(s, filename, 50);
  }
  s.write_u8(static_cast<std::uint8_t>(spectral_unit));
  s.write_f32(min);
  s.write_f32(max);
  for (float v : y_data) s.write_f32(v);
  s.write_i16(color);
  s.write_i16(line_type);
  s.write_f32(parameter);
  s.write_bool(active);
  s.write_u8(1);
}

collector_record::collector_record(const std::string& caption)
    : field(std::make_unique<Ty_field>(caption)), p_axis(std::make_unique<axis_object>()) {
  p_axis->name = "Parameter";
  p_axis->text = "p-axis";
  p_axis->decimals = 1;
  p_axis->data_max = 1.0f;
  p_axis->tick_length = 0.2f;
  p_axis->offset = 35.0f;
  p_axis->len = 150.0f;
  p_axis->factor = 1.0f;
  p_axis->letter_height = 7.0f;
}

collector_record::~collector_record() = default;

// Read into locals first, then taken over: a short record changes nothing.
void collector_record::load(object_stream& s) {
  auto new_field = std::make_unique<Ty_field>(field->object_name);
  new_field->load_config(s);
  const std::string type_name = read_type_name(s);
  std::string caption = generation_from(file_object_version, gate_collector_list_caption) ? load_string_from_stream(s)
                                                                                         : read_short_string(s, 100);
  const std::int16_t l = s.read_i16(), t = s.read_i16(), w = s.read_i16(), h = s.read_i16();
  const bool visible = s.read_bool(), direct = s.read_bool();
  std::array<std::int32_t, 8> widths = list_widths;
  if (generation_from(file_object_version, gate_collected_names))
    for (std::int32_t& v : widths) v = s.read_i32();
  const int count = s.read_count16(31, "collected spectra");
  std::vector<collected_spectrum> items(static_cast<std::size_t>(count));
  for (collected_spectrum& c : items) {
    const std::string item_type = read_type_name(s);
    if (item_type != "Spectrum")
      throw object_load_error("Warning: Object of type " + item_type + " could not be created!");
    c.load(s);
  }
  s.read_u8();
  std::array<std::uint8_t, 75> leg{};
  s.read_raw(leg.data(), leg.size());
  float ab = abstand;
  std::array<float, 3> beo = beobachter;
  std::int32_t phi = phi_i, fmode = f_mode_bu;
  auto axis = std::make_unique<axis_object>();
  axis->copy_from_object(*p_axis);
  if (generation_above(file_object_version, gate_collector_3d)) {
    ab = s.read_f32();
    for (float& v : beo) v = s.read_f32();
    phi = s.read_i32();
    axis->load_config(s);
    fmode = s.read_i32();
  }
  s.read_u8();
  bool control = false;
  if (generation_above(file_object_version, gate_collector_control_chars)) control = s.read_bool();
  std::array<bool, 4> opts{};
  std::string ws, co, cop;
  if (generation_above(file_object_version, gate_collector_workbook)) {
    for (bool& o : opts) o = s.read_bool();
    ws = load_string_from_stream(s);
    co = load_string_from_stream(s);
    cop = load_string_from_stream(s);
  }
  field = std::move(new_field);
  list_type_name = type_name;
  list_caption = std::move(caption);
  left = l, top = t, width = w, height = h;
  list_visible = visible, direct_plot_on_paint = direct;
  list_widths = widths;
  spectra = std::move(items);
  legend = leg;
  abstand = ab, beobachter = beo, phi_i = phi, f_mode_bu = fmode;
  p_axis = std::move(axis);
  use_control_chars = control;
  options = opts;
  worksheet = std::move(ws), cell_origin = std::move(co), cell_origin_parameters = std::move(cop);
}

void collector_record::store(object_stream& s) {
  field->store_config(s);
  write_type_name(s, list_type_name);
  if (generation_from(program_object_version, gate_collector_list_caption)) save_string_to_stream(list_caption, s);
  else write_short_string(s, list_caption, 100);
  s.write_i16(left);
  s.write_i16(top);
  s.write_i16(width);
  s.write_i16(height);
  s.write_bool(list_visible);
  s.write_bool(direct_plot_on_paint);
  if (generation_from(program_object_version, gate_collected_names))
    for (std::int32_t v : list_widths) s.write_i32(v);
  s.write_count16(spectra.size(), "collected spectra");
  for (const collected_spectrum& c : spectra) {
    write_type_name(s, "Spectrum");
    c.store(s);
  }
  s.write_u8(1);
  s.write_raw(legend.data(), legend.size());
  if (generation_above(program_object_version, gate_collector_3d)) {
    s.write_f32(abstand);
    for (float v : beobachter) s.write_f32(v);
    s.write_i32(phi_i);
    p_axis->store_config(s);
    s.write_i32(f_mode_bu);
  }
  s.write_u8(1);
  if (generation_above(program_object_version, gate_collector_control_chars)) s.write_bool(use_control_chars);
  if (generation_above(program_object_version, gate_collector_workbook)) {
    for (bool o : options) s.write_bool(o);
    save_string_to_stream(worksheet, s);
    save_string_to_stream(cell_origin, s);
    save_string_to_stream(cell_origin_parameters, s);
  }
}

// ---------------------------------------------------------------------------
// Depth distribution record
// ---------------------------------------------------------------------------

depth_distribution_record::depth_distribution_record(const std::string& caption) : collector(caption) {}

void depth_distribution_record::load(object_stream& s, Tlayer_stack_list* stacks) {
  collector.load(s);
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
  collector.store(s);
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
