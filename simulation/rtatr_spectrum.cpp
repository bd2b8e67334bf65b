#include "simulation/rtatr_spectrum.h"

#include "core/object_edits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/file_access.h"
#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "simulation/spectra_list.h"
#include "core/word_table.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/spectrum_color.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/spectrum_statistics.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "spectra/field_graph.h"

namespace {

// The program's default pens and line modes for the simulated and the
// measured curve of a spectrum.
void take_default_pens(xy_plotparameter_object& simulated, xy_plotparameter_object& measured) {
  const program_settings& settings = program_wide_settings();
  simulated.pen_data = static_cast<std::int16_t>(settings.default_pen_simulated_spectra);
  simulated.line_mode = static_cast<std::int16_t>(settings.default_line_mode_simulated_spectra);
  measured.pen_data = static_cast<std::int16_t>(settings.default_pen_measured_spectra);
  measured.line_mode = static_cast<std::int16_t>(settings.default_line_mode_measured_spectra);
}

template <class Field>
void copy_grid(Field& target, const TSpectrum_simulation& s) {
  target.set_range(s.min, s.max, s.no_points, s.spectral_unit);
  target.plotpara->copy_from_object(*s.plotpara);
}

}  // namespace

spectrum_engine_context* find_spectrum_engine_context(vexor_object* object) {
  return dynamic_cast<spectrum_engine_context*>(find_engine_main_window(object));
}

// ---------------------------------------------------------------------------
// Free helpers of the recalculation
// ---------------------------------------------------------------------------

namespace {
// -log10 of an intensity; an intensity of 0 (or below) is taken as 1e-30,
// so the stored absorbance stays finite (30).
float absorbance(double intensity) { return static_cast<float>(-std::log10(std::max(intensity, 1e-30))); }

// spectrum_value_of_type, inline for the loop over a whole grid.
inline float value_of_type(int type, float R, float T) {
  switch (type) {
    case 0:
    case 2: return R;
    case 1: return T;
    case 3: return absorbance(T);
    case 4: return absorbance(R);
    case 5: return 1.0f - R - T;
    default: return 0.0f;
  }
}
}  // namespace

float spectrum_value_of_type(int type, float R, float T) { return value_of_type(type, R, T); }

float mixed_spectrum_value(int type, float f, float Rs, float Ts, float Rp, float Tp) {
  // 1 - R - T mixes the absorptances of the two polarisations.
  if (type == 5) return f * (1.0f - Rs - Ts) + (1.0f - f) * (1.0f - Rp - Tp);
  return value_of_type(type, f * Rs + (1.0f - f) * Rp, f * Ts + (1.0f - f) * Tp);
}

void resolution_smoothing(std::vector<float>& y, float resolution, float min, float max) {
  const int n = static_cast<int>(y.size());
  if (n < 1 || max == min) return;
  const double hd = 0.5 * resolution * n / (static_cast<double>(max) - min);
  if (!std::isfinite(hd)) return;
  const long h = std::lround(hd);
  if (h <= 1 || h > 1000000) return;
  std::vector<double> work(static_cast<std::size_t>(n + 2 * h));
  for (long k = 0; k < h; ++k) {
    work[static_cast<std::size_t>(k)] = y.front();
    work[static_cast<std::size_t>(n + h + k)] = y.back();
  }
  for (int i = 0; i < n; ++i) work[static_cast<std::size_t>(i + h)] = y[static_cast<std::size_t>(i)];
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (long k = -h; k <= h; ++k) sum += work[static_cast<std::size_t>(i + h + k)];
    y[static_cast<std::size_t>(i)] = static_cast<float>(sum / static_cast<double>(2 * h + 1));
  }
}

void three_point_smoothing(std::vector<float>& y, int i1, int i2, int times) {
  if (!(i1 + 1 < i2) || i2 >= static_cast<int>(y.size()) || i1 < 0) return;
  for (int pass = 0; pass < times; ++pass) {
    std::vector<float> w(y.begin() + i1, y.begin() + i2 + 1);
    auto at = [&](int j) { return y[static_cast<std::size_t>(j)]; };
    w.front() = (at(i1) + at(i1 + 1)) / 2.0f;
    w.back() = (at(i2) + at(i2 - 1)) / 2.0f;
    for (int j = i1 + 1; j < i2; ++j) w[static_cast<std::size_t>(j - i1)] = (at(j - 1) + at(j) + at(j + 1)) / 3.0f;
    std::copy(w.begin(), w.end(), y.begin() + i1);
  }
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TSpectrum_simulation::TSpectrum_simulation(std::string name) : Ty_field(std::move(name)) {
  type_spec = type_name_rtatr;
  min = 200.0f;
  max = 2500.0f;
  spectral_unit = spec_unit_type::nanometer;
  fit_deviation = 1.0f;
  set_spectrum_axis();
  axis_object& x = *plotpara->x_axis;
  x.data_min = 200.0f;
  x.data_max = 2500.0f;
  x.tick_length = 500.0f;
  x.decimals = 0;
  axis_object& y = *plotpara->y_axis;
  y.data_min = 0.0f;
  y.data_max = 1.0f;
  y.tick_length = 0.2f;
  y.decimals = 1;
  plotpara->title.clear();
  difference_data.assign(static_cast<std::size_t>(no_points), 0.0f);

  experiment = std::make_unique<Tgeneric_y_field>(object_name + " - measured data");
  polarization_field = std::make_unique<nv_y_field>(object_name + " - fraction of s-polarization");
  reference_field = std::make_unique<nv_y_field>(object_name + " - reference spectrum");
  target_spectrum = std::make_unique<nv_y_field>(object_name + " - target spectrum");
  power_spectrum = std::make_unique<nv_y_field>(object_name + " - power spectrum");
  experimental_error_upper_limit = std::make_unique<nv_y_field>(object_name + " - Experimental error upper limit");
  experimental_error_lower_limit = std::make_unique<nv_y_field>(object_name + " - Experimental error lower limit");
  angle_distribution = std::make_unique<Tangle_list>(object_name + ": Angle distribution");
  copy_grid_to_owned_fields();
  // Every file import into the measured data is brought to this spectrum's
  // own unit by the x unit the file declares and to the fractions of its
  // quantity by the ordinate the file declares, or refused.
  experiment->import_check = [this](spectrum_import& data, import_messages& messages) {
    return check_measured_import_here(data, messages);
  };
  // A new spectrum tells its measured curve from the simulated one by the
  // program's default pens (stored spectra keep theirs).
  take_default_pens(*plotpara, *experiment->plotpara);
  polarization_field->plotpara->title = "Fraction of s-polarization";
  polarization_field->plotpara->y_axis->text.clear();
  polarization_field->the_formula = "0.5";
  polarization_field->recalc();
  reference_field->the_formula = "1.0";
  reference_field->recalc();
  power_spectrum->set_range(0.0f, 100.0f, power_spectrum->no_points, spec_unit_type::micron);
}

TSpectrum_simulation::~TSpectrum_simulation() = default;

void TSpectrum_simulation::copy_grid_to_owned_fields() {
  copy_grid(*experiment, *this);
  for (nv_y_field* f : {polarization_field.get(), reference_field.get(), target_spectrum.get(),
                        experimental_error_upper_limit.get(), experimental_error_lower_limit.get()})
    copy_grid(*f, *this);
}

void TSpectrum_simulation::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  // An x axis that showed just the old grid follows the new one; one set
  // to a part or a wider view of its own stays.
  const axis_object& x = *plotpara->x_axis;
  const bool axis_followed = x.data_min == std::min(min, max) && x.data_max == std::max(min, max);
  const float old_min = min, old_max = max;
  Ty_field::set_range(new_min, new_max, n, unit);
  if (axis_followed && (min != old_min || max != old_max))
    graph_auto_scale(*plotpara, true, false, std::min(min, max), std::max(min, max), nullptr, 0);
  recalc();
}

void TSpectrum_simulation::change_no_points(std::int32_t n) {
  Ty_field::change_no_points(n);
  difference_data.resize(static_cast<std::size_t>(no_points), 0.0f);
}

// ---------------------------------------------------------------------------
// The layer stack
// ---------------------------------------------------------------------------

int TSpectrum_simulation::layer_stack_position() const {
  if (!layer_stack || !layer_stacks) return -1;
  return layer_stacks->index_of(layer_stack);
}

void TSpectrum_simulation::assign_layer_stack_position(int position) {
  layer_stack = layer_stacks ? layer_stacks->stack(position) : nullptr;
}

bool TSpectrum_simulation::prepare_stack() { return layer_stack && layer_stack->prepare_layer_list_new(); }

void TSpectrum_simulation::prepare_stack_wavenumber(float wavenumber, float angle) {
  layer_stack->prepare_wavenumber_new(wavenumber, angle);
}

void TSpectrum_simulation::stack_r_t(float wavenumber, float angle, int polarization, float& refl, float& trans) {
  layer_stack->compute_r_t(wavenumber, angle, static_cast<std::uint8_t>(polarization), refl, trans);
}

// The entrance medium at angles up to 90 degrees is the last computational
// entry (the stack's first item); the kernels read its record.
void TSpectrum_simulation::set_stack_entrance_medium(float re, float im) {
  auto& records = layer_stack->comp.simple_layer_list;
  if (records.empty()) return;
  records.back().re_epsilon = re;
  records.back().im_epsilon = im;
  if (!layer_stack->simple_layer_list.empty()) {
    layer_stack->simple_layer_list.back()->re_epsilon = re;
    layer_stack->simple_layer_list.back()->im_epsilon = im;
  }
}

void TSpectrum_simulation::prepare_stack_at(float wavenumber, float angle) {
  prepare_stack_wavenumber(wavenumber, angle);
  if (spectrum_type == 2) set_stack_entrance_medium(atr_n, 0.0f);
}

void TSpectrum_simulation::set_stack_flip(bool flip) {
  if (layer_stack) layer_stack->flip_stack = flip;
}

// The dialog edits a glazing quantity made from the settings and attached to
// this spectrum, so that it pictures the panes and gaps of the stack. Only
// the emissivities of the surfaces matter to the quantities that take them
// from here: the copy option, the temperatures and the tilt are not offered
// (taking from itself would lock the picture), and the stored copy option
// stays as it was.
void TSpectrum_simulation::edit_u_value_parameters() {
  u quantity;
  my_u_value.copy_to(quantity);
  quantity.take_emissivity_settings_from_spectrum = false;
  quantity.show_take_emi_button = false;
  quantity.skip_inherited_edit_actions = true;
  if (spectrum_engine_context* engine = find_spectrum_engine_context(this))
    quantity.the_spectrum_object = engine->integral_quantity_spectrum(*this);
  quantity.edit();
  const bool take = my_u_value.take_emissivity_settings_from_spectrum;
  my_u_value.take_from(quantity);
  my_u_value.take_emissivity_settings_from_spectrum = take;
}

// The whole-grid pass prepares every point at the angle it computes with, as
// the point-by-point path does. ATR replaces the entrance medium after every
// preparation; the grid pass does the same.
bool TSpectrum_simulation::stack_grid_applies(int polarization) const {
  if (polarization < 0 || polarization > 2 || no_points <= 0) return false;
  return layers::compute_r_t_batch_applies(layer_stack->comp);
}

const std::vector<float>& TSpectrum_simulation::point_wavenumbers() {
  const point_grid now{no_points, min, max, spectral_unit};
  auto same_bits = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  if (now.no_points != point_grid_.no_points || !same_bits(now.min, point_grid_.min) ||
      !same_bits(now.max, point_grid_.max) || now.unit != point_grid_.unit) {
    grid_wavenumbers(grid_wavenumbers_);
    point_grid_ = now;
  }
  return grid_wavenumbers_;
}

bool TSpectrum_simulation::compute_stack_grid(int n_angles) {
  const auto n = static_cast<std::size_t>(no_points);
  // only the polarisations the spectrum reads
  const layers::batch_polarizations pols = polarization_type == 0   ? layers::batch_polarizations::s_only
                                           : polarization_type == 1 ? layers::batch_polarizations::p_only
                                                                    : layers::batch_polarizations::both;
  if (point_wavenumbers().size() != n) return false;
  // The stack writes nothing for a list it does not compute: a NaN left in
  // the first entry tells (a NaN it computes itself only costs the
  // point-by-point pass).
  auto computed = [&](std::vector<layers::sp_results>& out, float angle) {
    out.resize(n);
    out[0].refl[0] = std::numeric_limits<float>::quiet_NaN();
    const float atr_entrance[2] = {atr_n, 0.0f};
    layer_stack->compute_r_t_grid(grid_wavenumbers_, angle, out, pols, spectrum_type == 2 ? atr_entrance : nullptr);
    return !std::isnan(out[0].refl[0]);
  };
  if (n_angles == 0) return computed(grid_sums_, incidence_angle);
  grid_sums_.assign(n, layers::sp_results{});
  const float set_angle = incidence_angle;
  for (int k = 1; k <= n_angles; ++k) {
    // The angle field ends at the list's last angle, as after the
    // point-by-point pass.
    incidence_angle = angle_distribution->get_angle(k);
    const float w = angle_distribution->get_weight(k);
    if (!computed(grid_results_, incidence_angle)) {
      incidence_angle = set_angle;
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const layers::sp_results& r = grid_results_[i];
      layers::sp_results& sum = grid_sums_[i];
      for (int pol = 0; pol < 2; ++pol) {
        sum.refl[pol] += w * r.refl[pol];
        sum.trans[pol] += w * r.trans[pol];
      }
    }
  }
  return true;
}

int TSpectrum_simulation::stack_layer_count() const { return layer_stack ? layer_stack->item_count() : 0; }

bool TSpectrum_simulation::stack_layer_index(int k, float wavenumber, float& n, float& kappa) const {
  if (!layer_stack || k < 1 || k > layer_stack->item_count()) return false;
  auto* layer = dynamic_cast<simple_layer*>(layer_stack->item(k - 1));
  if (!layer) return false;
  layer->get_n_kappa(wavenumber, n, kappa);
  return true;
}

void TSpectrum_simulation::compile_manipulation_formulas() {
  equation::delete_function(func);
  if (!formula_editor.empty()) {
    func = equation::FunktionsAnalyse(formula_editor);
    if (!func) message_board_message(object_name + ": Error in manipulation formula - the formula is not applied");
  }
  equation::delete_function(weight_func);
  if (!weight_editor.empty()) {
    weight_func = equation::FunktionsAnalyse(weight_editor);
    if (!weight_func) message_board_message(object_name + ": Error in weight formula - the weight is not applied");
  }
}

// values_i := F(X, Y = values_i, REFERENCE = reference(nu_i), MEASUREMENT =
// measured(nu_i), C1..C6 = d) for the points i in ascending order, nu_i the
// wavenumber of point i and X = nu_i, or `fixed_x` at every point where it is
// given. Before each point the spectra list hands the formula the values at X
// of the spectra before this one. A point whose evaluation fails takes the
// formula's value where that is a finite number and keeps its own otherwise;
// one line on the message board counts the failed points and names the first
// error.
void TSpectrum_simulation::apply_manipulation_formula(std::span<float> values, std::optional<float> fixed_x) {
  if (!func) return;
  auto* list = dynamic_cast<spectra_list_services*>(owner);
  int failed_points = 0;
  equation::formula_error first_error = equation::formula_error::none;
  // With a fixed X the other spectra's values are the same at every point.
  if (list && fixed_x) list->update_spectrum_values_for_equations(this, *fixed_x);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float at = wavenumber_from_point(static_cast<std::int32_t>(i));
    const float x = fixed_x.value_or(at);
    const float value = values[i];
    if (list && !fixed_x) list->update_spectrum_values_for_equations(this, x);
    const equation::formula_result r = equation::function_call_complete(
        func.get(), x, value, 0, 0, 0, reference_field->interpol(at), measured_at(at), d[0], d[1], d[2], d[3], d[4], d[5]);
    if (!r.ok()) {
      if (failed_points++ == 0) first_error = r.error;
    }
    values[i] = std::isfinite(r.value) && std::isfinite(static_cast<float>(r.value)) ? static_cast<float>(r.value) : value;
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points (" + equation::formula_error_text(first_error) + ")");
}

void TSpectrum_simulation::report_check_layer_parameters() {
  std::string text;
  if (use_translations) text = translate("Check layer parameters");
  else if (language == 1) text = "Check layer parameters";
  else if (language == 2) text = "\xC3\x9C" "berpr\xC3\xBC" "fen Sie bitte den Schichtaufbau!";
  if (text.empty()) return;
  if (show_error_message_popups) user_interaction_service().show_message(object_name, text, message_kind::error);
  else message_board_message(use_translations ? text : translate("Check layer parameters"));
}

// ---------------------------------------------------------------------------
// Recalculation
// ---------------------------------------------------------------------------

void TSpectrum_simulation::recalc() {
  use_angle_distribution = angle_distribution->get_no_points() > 0;
  if (!configuration_still_ok) return;
  if (!parameters_ok() || !prepare_stack()) {
    report_check_layer_parameters();
    return;
  }
  // Formulas are compiled once per recalculation.
  equation::delete_function(func);
  if (!formula_editor.empty()) {
    equation::formula_error e = equation::formula_error::none;
    func = equation::FunktionsAnalyse(formula_editor, &e);
    if (!func) message_board_message(object_name + ": Error in manipulation formula (" +
                                     equation::formula_error_text(e) + ") - the formula is not applied");
  }
  equation::delete_function(weight_func);
  if (!weight_editor.empty()) {
    weight_func = equation::FunktionsAnalyse(weight_editor);
    if (!weight_func) message_board_message(object_name + ": Error in weight formula - the weight is not applied");
  }
  equation::delete_function(penalty_shape_func);
  penalty_shape_flag = !penalty_editor.empty();
  if (penalty_shape_flag) penalty_shape_func = equation::FunktionsAnalyse(penalty_editor);

  const int n_angles = angle_distribution->get_no_points();
  const int type = spectrum_type;
  const int pol = polarization_type;
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);

  // The stack's intensities for the whole grid at once where that gives the
  // point-by-point results; the values are then formed point by point below.
  const bool from_grid = stack_grid_applies(pol) && compute_stack_grid(n_angles);
  // Without a formula and of one polarisation the values are those of the
  // type straight from the intensities.
  const bool plain_grid = from_grid && !func && pol != 2;
  if (plain_grid) {
    const layers::sp_results* sums = grid_sums_.data();
    float* y = y_data.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(no_points); ++i)
      y[i] = value_of_type(type, sums[i].refl[pol], sums[i].trans[pol]);
  }
  // R[j], T[j] of polarisation first + j (j < count) at x: at the one angle
  // (its stack prepared), or summed over the angle distribution with its
  // weights, R = sum_k w_k R(theta_k).
  auto r_t_over_angles = [&](float x, int first, int count, float (&R)[2], float (&T)[2]) {
    if (n_angles == 0) {
      for (int j = 0; j < count; ++j) stack_r_t(x, incidence_angle, first + j, R[j], T[j]);
      return;
    }
    for (int k = 1; k <= n_angles; ++k) {
      incidence_angle = angle_distribution->get_angle(k);
      const float w = angle_distribution->get_weight(k);
      prepare_stack_at(x, incidence_angle);
      for (int j = 0; j < count; ++j) {
        float r = 0, t = 0;
        stack_r_t(x, incidence_angle, first + j, r, t);
        R[j] += w * r;
        T[j] += w * t;
      }
    }
  };
  for (std::int32_t i = 0; i < (plain_grid ? 0 : no_points); ++i) {
    const float x = from_grid ? grid_wavenumbers_[static_cast<std::size_t>(i)] : wavenumber_from_point(i);
    float value = 0.0f;
    if (from_grid) {
      const layers::sp_results& sum = grid_sums_[static_cast<std::size_t>(i)];
      if (pol == 2)
        value = mixed_spectrum_value(type, polarization_field->interpol(x), sum.refl[0], sum.trans[0], sum.refl[1],
                                     sum.trans[1]);
      else
        value = spectrum_value_of_type(type, sum.refl[pol], sum.trans[pol]);
    } else {
      if (n_angles == 0) prepare_stack_at(x, incidence_angle);
      float R[2] = {0, 0}, T[2] = {0, 0};
      if (pol == 2) {
        r_t_over_angles(x, 0, 2, R, T);
        value = mixed_spectrum_value(type, polarization_field->interpol(x), R[0], T[0], R[1], T[1]);
      } else {
        r_t_over_angles(x, pol, 1, R, T);
        value = spectrum_value_of_type(type, R[0], T[0]);
      }
    }
    y_data[static_cast<std::size_t>(i)] = value;
  }
  apply_manipulation_formula(y_data);
  do_resolution_smoothing();
  compute_deviation();
  set_y_axis_text(func != nullptr);
  if (interval_amplitude_fit) do_interval_amplitude_fit();
}

void TSpectrum_simulation::do_resolution_smoothing() { resolution_smoothing(y_data, resolution, min, max); }

void TSpectrum_simulation::set_y_axis_text(bool formula_used) {
  static const char* english[] = {"Reflectance", "Transmittance", "ATR", "Absorbance", "Refl.-Absorb.", "1-R-T", "None"};
  static const char* german[] = {"Reflexionsverm\xC3\xB6gen", "Transmissionsverm\xC3\xB6gen", "ATR", "Absorbanz",
                                 "Absorbanz (Refl)", "1-R-T", ""};
  if (spectrum_type > 6 || spectrum_type == 6 || drawing().skip_automatic_graphics_title_generation) return;
  std::string text;
  if (use_translations) text = translate(english[spectrum_type]);
  else if (language == 1) text = english[spectrum_type];
  else if (language == 2) text = german[spectrum_type];
  else return;
  if (formula_used) {
    if (use_translations) text = translate("Modified " + std::string(english[spectrum_type]));
    else if (language == 1) text = "Modified " + text;
    else text += " (modifiziert)";
  }
  y_axis_text = text;
  plotpara->y_axis->text = text;
}

std::string TSpectrum_simulation::spectrum_name_for_equations(int index) {
  static const char* suffix[] = {"(simulated)", "(measured)", "(reference)", "(target)", "(power)"};
  if (index < 0 || index > 4) return {};
  return upper_case(object_name + suffix[index]);
}

float TSpectrum_simulation::spectrum_value_for_equations(int index, float x) {
  switch (index) {
    case 0: return interpol(x);
    case 1: return experiment->interpol(x);
    case 2: return reference_field->interpol(x);
    case 3: return target_spectrum->interpol(x);
    case 4: return power_spectrum->interpol(x);
    case 5: return experimental_error_lower_limit->interpol(x);
    case 6: return experimental_error_upper_limit->interpol(x);
    default: return 0.0f;
  }
}

bool TSpectrum_simulation::fill_field(const std::string& field_name, int count, float minimum, float maximum,
                                      spec_unit_type unit, std::vector<float>& values) {
  if (upper_case(object_from_function_string(field_name)) != upper_case(trim(object_name))) return false;
  const std::string arg = lower_case(argument_from_function_string(field_name));
  auto forward = [&](auto& field, const std::string& caption) {
    const std::string saved = field.object_name;
    field.object_name = caption;
    field.fill_field(caption + "()", count, minimum, maximum, unit, values);
    field.object_name = saved;
  };
  if (arg == "simulated") {
    if (count < 1) return true;
    values.assign(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
      const float pos = count > 1 ? minimum + i * (maximum - minimum) / (count - 1) : minimum;
      values[static_cast<std::size_t>(i)] = interpol(wavenumber_from_spectral_position(pos, unit));
    }
  } else if (arg == "measured") {
    forward(*experiment, object_name + ": Measured data");
  } else if (arg == "reference") {
    forward(*reference_field, object_name + ": Reference");
  } else if (arg == "target") {
    forward(*target_spectrum, object_name + ": Target spectrum");
  } else if (arg == "power") {
    forward(*power_spectrum, object_name + ": Power spectrum");
  } else if (arg == "experimental_error_upper_limit") {
    forward(*experimental_error_upper_limit, object_name + ": Experimental error upper limit");
  } else if (arg == "experimental_error_lower_limit") {
    forward(*experimental_error_lower_limit, object_name + ": Experimental error lower limit");
  }
  return true;
}

// ---------------------------------------------------------------------------
// The graph
// ---------------------------------------------------------------------------

void TSpectrum_simulation::do_plot(drawing_surface& canvas) {
  if (program_wide_settings().always_use_default_pens) take_default_pens(*plotpara, *experiment->plotpara);
  Ty_field::do_plot(canvas);
  // A further curve into the axes just drawn; the plot's own settings come back.
  auto curve = [this](const std::vector<float>& values, float from, float to, std::int32_t n, int pen, int mode) {
    if (n < 1 || values.size() < static_cast<std::size_t>(n)) return;
    const std::int16_t frame = plotpara->frame_mode, own_pen = plotpara->pen_data, own_mode = plotpara->line_mode;
    plotpara->frame_mode = 0;
    plotpara->pen_data = static_cast<std::int16_t>(pen);
    plotpara->line_mode = static_cast<std::int16_t>(mode);
    bare_plot({}, values, true, from, to, n, *plotpara);
    plotpara->frame_mode = frame;
    plotpara->pen_data = own_pen;
    plotpara->line_mode = own_mode;
  };
  // The empty default of a spectrum without measurement is no curve.
  if (has_measured_data())
    curve(experiment->y_data, experiment->min, experiment->max, experiment->no_points,
          experiment->plotpara->pen_data, experiment->plotpara->line_mode);
  if (difference_flag) curve(difference_data, min, max, no_points, difference_pen, difference_line_mode);
  if (show_target_spectrum)
    curve(target_spectrum->y_data, target_spectrum->min, target_spectrum->max, target_spectrum->no_points,
          target_spectrum_pen, target_spectrum_line_mode);
  if (weight_flag && weight_func) {
    std::vector<float> w(static_cast<std::size_t>(no_points));
    for (std::int32_t i = 0; i < no_points; ++i)
      w[static_cast<std::size_t>(i)] =
          static_cast<float>(equation::FunktionsBerechnung(weight_func.get(), xval(i), yval(i)).value);
    curve(w, min, max, no_points, weight_pen, weight_line_mode);
  }
}

bool TSpectrum_simulation::has_measured_data() const {
  return experiment->no_points > 1 && experiment->y_data.size() > 1 &&
         std::any_of(experiment->y_data.begin(), experiment->y_data.end(), [](float v) { return v != 0.0f; });
}

std::string TSpectrum_simulation::deviation_text() const {
  return has_measured_data() ? trim(single_to_string(fit_deviation, 9, 7)) : "---";
}

void TSpectrum_simulation::auto_scale_graphics(bool x_axis, bool y_axis) {
  const bool measured = has_measured_data();
  const float lo = measured ? std::min({min, max, experiment->min, experiment->max}) : std::min(min, max);
  const float hi = measured ? std::max({min, max, experiment->min, experiment->max}) : std::max(min, max);
  std::vector<float> both(y_data);
  if (measured) both.insert(both.end(), experiment->y_data.begin(), experiment->y_data.end());
  // A logarithmic axis spans the positive values only.
  if (plotpara->y_axis->logarithmic())
    both.erase(std::remove_if(both.begin(), both.end(), [](float v) { return !(v > 0.0f); }), both.end());
  graph_auto_scale(*plotpara, x_axis, y_axis, lo, hi, both.data(), static_cast<std::int32_t>(both.size()));
  redraw_field(*this);
}
