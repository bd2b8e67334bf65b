#include "simulation/rtatr_spectrum.h"

#include "core/object_edits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/file_access.h"
#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "simulation/spectra_list.h"
#include "core/word_table.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/spectrum_color.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/spectrum_statistics.h"
#include "core/workbook_service.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "spectra/field_graph.h"

namespace {

// d_i = y_i - m_i for i < n, and the sum of the d_i^2 added in the order of
// i in Single (a function of its own, so that the running sum stays in a
// register).
[[gnu::noinline]] float squared_differences(const float* __restrict y, const float* __restrict m, float* __restrict d, std::size_t n) {
  float s = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float dd = y[i] - m[i];
    d[i] = dd;
    s += dd * dd;
  }
  return s;
}

// The program's default pens and line modes for the simulated and the
// measured curve of a spectrum.
void take_default_pens(xy_plotparameter_object& simulated, xy_plotparameter_object& measured) {
  const program_settings& settings = program_wide_settings();
  simulated.pen_data = static_cast<std::int16_t>(settings.default_pen_simulated_spectra);
  simulated.line_mode = static_cast<std::int16_t>(settings.default_line_mode_simulated_spectra);
  measured.pen_data = static_cast<std::int16_t>(settings.default_pen_measured_spectra);
  measured.line_mode = static_cast<std::int16_t>(settings.default_line_mode_measured_spectra);
}

bool starts_with_lower(const std::string& text, const std::string& prefix) {
  return lower_case(text.substr(0, prefix.size())) == prefix;
}

// Smallest value between two positions of a field (interpolated ends and the
// grid points inside) and its position; largest when `largest`.
template <class Field>
float extremum_between(const Field& f, float a, float b, bool largest, float* position) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  float best = f.interpol(f.wavenumber_from_x(lo));
  float best_x = lo;
  auto take = [&](float x, float v) {
    if (largest ? v > best : v < best) {
      best = v;
      best_x = x;
    }
  };
  take(hi, f.interpol(f.wavenumber_from_x(hi)));
  for (std::int32_t i = 0; i < f.no_points; ++i) {
    const float x = f.xval(i);
    if (x >= lo && x <= hi) take(x, f.yval(i));
  }
  if (position) *position = best_x;
  return best;
}

template <class Field>
void copy_grid(Field& target, const TSpectrum_simulation& s) {
  target.set_range(s.min, s.max, s.no_points, s.spectral_unit);
  target.plotpara->copy_from_object(*s.plotpara);
}

constexpr float failed_deviation = 1e30f;

}  // namespace

spectrum_engine_context* find_spectrum_engine_context(vexor_object* object) {
  return dynamic_cast<spectrum_engine_context*>(find_engine_main_window(object));
}

// ---------------------------------------------------------------------------
// U-value parameters
// ---------------------------------------------------------------------------

u_value_parameters::u_value_parameters() {
  eps.fill(0.837f);
  compute_eps.fill(true);
}

void u_value_parameters::set_emissivity(int position, float value) {
  if (position < 1 || position > static_cast<int>(eps.size())) return;
  eps[static_cast<std::size_t>(position - 1)] = value;
  compute_eps[static_cast<std::size_t>(position - 1)] = false;
}

void u_value_parameters::copy_to(u& q) const {
  q.ti = ti;
  q.ta = ta;
  q.hi = hi;
  q.he = he;
  q.flag_kelvin = flag_kelvin;
  q.tilt_angle = tilt_angle;
  q.tilt_angle_formula = tilt_angle_formula;
  q.eps = eps;
  q.compute_eps = compute_eps;
  q.take_emissivity_settings_from_spectrum = take_emissivity_settings_from_spectrum;
  q.use_inside_emissivity = use_inside_emissivity;
  q.hi_he_2011 = hi_he_2011;
}

void u_value_parameters::take_from(const u& q) {
  ti = q.ti;
  ta = q.ta;
  hi = q.hi;
  he = q.he;
  flag_kelvin = q.flag_kelvin;
  tilt_angle = q.tilt_angle;
  tilt_angle_formula = q.tilt_angle_formula;
  eps = q.eps;
  compute_eps = q.compute_eps;
  take_emissivity_settings_from_spectrum = q.take_emissivity_settings_from_spectrum;
  use_inside_emissivity = q.use_inside_emissivity;
  hi_he_2011 = q.hi_he_2011;
}

void u_value_parameters::store(object_stream& s) const {
  const float g = program_object_version;
  s.write_f32(thevalue);
  s.write_f32(target_value);
  s.write_i32(spectrum_index);
  s.write_i32(spectrum_internal);
  s.write_bool(optimization);
  s.write_f32(weight);
  if (generation_above(g, 2.14L)) {
    s.write_f32(factor);
    s.write_u8(decimals);
    save_string_to_stream(nickname, s);
    save_string_to_stream(the_unit, s);
  }
  if (generation_above(g, 3.57L)) save_string_to_stream(penalty_shape_function, s);
  if (generation_above(g, 4.61L)) save_string_to_stream(my_internal_quantity, s);
  s.write_f32(ti);
  s.write_f32(ta);
  for (int i = 1; i <= 4; ++i) s.write_f32(eps[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= 4; ++i) s.write_bool(compute_eps[static_cast<std::size_t>(i)]);
  if (generation_above(g, 3.0L)) {
    s.write_f32(hi);
    s.write_f32(he);
  }
  if (generation_above(g, 3.01L)) s.write_bool(flag_kelvin);
  if (generation_above(g, 3.17L)) s.write_f32(tilt_angle);
  if (generation_above(g, 3.29L)) {
    s.write_bool(take_emissivity_settings_from_spectrum);
    for (float e : eps) s.write_f32(e);
    for (bool c : compute_eps) s.write_bool(c);
  }
  if (generation_above(g, 3.33L)) s.write_bool(use_inside_emissivity);
  if (generation_above(g, 3.54L)) s.write_bool(hi_he_2011);
  if (generation_above(g, 4.07L)) save_string_to_stream(tilt_angle_formula, s);
}

void u_value_parameters::load(object_stream& s) {
  const float g = file_object_version;
  u_value_parameters r = *this;
  r.thevalue = s.read_f32();
  r.target_value = s.read_f32();
  r.spectrum_index = s.read_i32();
  r.spectrum_internal = s.read_i32();
  r.optimization = s.read_bool();
  r.weight = s.read_f32();
  if (generation_above(g, 2.14L)) {
    r.factor = s.read_f32();
    r.decimals = s.read_u8();
    r.nickname = read_checked_stream_string(s);
    r.the_unit = read_checked_stream_string(s);
  }
  if (generation_above(g, 3.57L)) r.penalty_shape_function = read_checked_stream_string(s);
  if (generation_above(g, 4.61L)) r.my_internal_quantity = read_checked_stream_string(s);
  r.ti = s.read_f32();
  r.ta = s.read_f32();
  for (int i = 1; i <= 4; ++i) r.eps[static_cast<std::size_t>(i)] = s.read_f32();
  for (int i = 1; i <= 4; ++i) r.compute_eps[static_cast<std::size_t>(i)] = s.read_bool();
  if (generation_above(g, 3.0L)) {
    r.hi = s.read_f32();
    r.he = s.read_f32();
  } else {
    r.hi = 8.0f;
    r.he = 23.0f;
  }
  r.flag_kelvin = generation_above(g, 3.01L) ? s.read_bool() : true;
  r.tilt_angle = generation_above(g, 3.17L) ? s.read_f32() : 90.0f;
  if (generation_above(g, 3.29L)) {
    r.take_emissivity_settings_from_spectrum = s.read_bool();
    for (float& e : r.eps) e = s.read_f32();
    for (auto&& c : r.compute_eps) c = s.read_bool();
  } else {
    r.take_emissivity_settings_from_spectrum = false;
  }
  r.use_inside_emissivity = generation_above(g, 3.33L) ? s.read_bool() : false;
  r.hi_he_2011 = generation_above(g, 3.54L) ? s.read_bool() : true;
  r.tilt_angle_formula = generation_above(g, 4.07L) ? read_checked_stream_string(s) : std::string();
  *this = std::move(r);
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
  const float R = f * Rs + (1.0f - f) * Rp;
  const float T = f * Ts + (1.0f - f) * Tp;
  switch (type) {
    case 0:
    case 2: return R;
    case 1: return T;
    case 3: return absorbance(T);
    case 4: return absorbance(R);
    case 5: return f * (1.0f - Rs - Ts) + (1.0f - f) * (1.0f - Rp - Tp);
    default: return 0.0f;
  }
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
  // Every file import into the measured data is brought to the fractions of
  // this spectrum's quantity by the ordinate the file declares, or refused.
  experiment->import_check = [this](spectrum_import& data, import_messages& messages) {
    const measured_quantity q = spectrum_type == 0   ? measured_quantity::reflectance
                                : spectrum_type == 1 ? measured_quantity::transmittance
                                                     : measured_quantity::other;
    return bring_ordinate_to(data, q, object_name, divide_by_100, messages);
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
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float at = wavenumber_from_point(static_cast<std::int32_t>(i));
    const float x = fixed_x.value_or(at);
    const float value = values[i];
    if (list) list->update_spectrum_values_for_equations(this, x);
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
      if (pol == 2) {
        float Rs = 0, Ts = 0, Rp = 0, Tp = 0;
        if (n_angles == 0) {
          stack_r_t(x, incidence_angle, 0, Rs, Ts);
          stack_r_t(x, incidence_angle, 1, Rp, Tp);
        } else {
          for (int k = 1; k <= n_angles; ++k) {
            incidence_angle = angle_distribution->get_angle(k);
            const float w = angle_distribution->get_weight(k);
            prepare_stack_at(x, incidence_angle);
            float r = 0, t = 0;
            stack_r_t(x, incidence_angle, 0, r, t);
            Rs += w * r;
            Ts += w * t;
            stack_r_t(x, incidence_angle, 1, r, t);
            Rp += w * r;
            Tp += w * t;
          }
        }
        const float f = polarization_field->interpol(x);
        value = mixed_spectrum_value(type, f, Rs, Ts, Rp, Tp);
      } else {
        float R = 0, T = 0;
        if (n_angles == 0) {
          stack_r_t(x, incidence_angle, pol, R, T);
        } else {
          for (int k = 1; k <= n_angles; ++k) {
            incidence_angle = angle_distribution->get_angle(k);
            const float w = angle_distribution->get_weight(k);
            prepare_stack_at(x, incidence_angle);
            float r = 0, t = 0;
            stack_r_t(x, incidence_angle, pol, r, t);
            R += w * r;
            T += w * t;
          }
        }
        value = spectrum_value_of_type(type, R, T);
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
// Deviation
// ---------------------------------------------------------------------------

void TSpectrum_simulation::compute_deviation() {
  difference_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  deviation_valid = true;
  const bool penalty_missing = penalty_shape_flag && !penalty_shape_func;
  if (penalty_missing)
    message_board_message(object_name + ": Error in penalty formula - the deviation is not valid");
  float sum = 0.0f;
  int failed = 0;
  const std::vector<float>& wavenumbers = point_wavenumbers();
  deviation_measured_.resize(wavenumbers.size());
  experiment->interpol_grid(wavenumbers, deviation_measured_.data(), deviation_memo_);
  // Without weight and penalty formulas the sum of squares alone, in a loop
  // that keeps the running sum in a register (same order, same roundings).
  const bool plain = !weight_func && !penalty_shape_flag;
  if (plain && no_points > 0 && difference_data.size() >= static_cast<std::size_t>(no_points) &&
      y_data.size() >= static_cast<std::size_t>(no_points) &&
      deviation_measured_.size() >= static_cast<std::size_t>(no_points)) {
    sum = squared_differences(y_data.data(), deviation_measured_.data(), difference_data.data(),
                              static_cast<std::size_t>(no_points));
  } else {
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float y = y_data[static_cast<std::size_t>(i)];
      const float dd = y - deviation_measured_[static_cast<std::size_t>(i)];
      difference_data[static_cast<std::size_t>(i)] = dd;
      float t = dd * dd;
      double W = 1.0, P = static_cast<double>(dd) * dd;
      const float X = weight_func || penalty_shape_func ? xval(i) : 0.0f;  // only the formulas read the position
      if (weight_func) {
        const auto r = equation::FunktionsBerechnung(weight_func.get(), X, y);
        if (!r.ok()) ++failed;
        W = r.value;
      }
      if (penalty_shape_flag && penalty_shape_func) {
        const auto r = equation::FunktionsBerechnung(penalty_shape_func.get(), X, y, dd);
        if (!r.ok()) ++failed;
        P = r.value;
      }
      if (weight_func || penalty_shape_flag) t = static_cast<float>(W * P);
      sum += t;
    }
  }
  if (failed > 0)
    message_board_message(object_name + ": weight or penalty formula failed at " + std::to_string(failed) + " points");
  data_changed = true;
  if (penalty_missing || !std::isfinite(sum)) {
    deviation_valid = false;
    fit_deviation = failed_deviation;
    return;
  }
  fit_deviation = no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
}

void TSpectrum_simulation::do_interval_amplitude_fit() {
  float start = min;
  float sum = 0.0f;
  float mmin = 1e30f, mmax = -1e30f, smin = 1e30f, smax = -1e30f;
  auto finish = [&] {
    if (mmin < 9e29f && smin < 9e29f && mmax > -9e29f && smax > -9e29f)
      sum += (mmin - smin) * (mmin - smin) + (mmax - smax) * (mmax - smax);
  };
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float p = xval(i);
    if (p - start > interval_amplitude_base_length) {
      finish();
      mmin = smin = 1e30f;
      mmax = smax = -1e30f;
      start += interval_amplitude_base_length;
    }
    const float s = y_data[static_cast<std::size_t>(i)];
    const float m = measured_at(wavenumber_from_point(i));
    if (m < mmin) mmin = m;
    if (m > mmax) mmax = m;
    if (s < smin) smin = s;
    if (s > smax) smax = s;
  }
  fit_deviation = sum;
}

float TSpectrum_simulation::violation_of_experimental_limits() {
  float result = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float dd = y_data[static_cast<std::size_t>(i)] - measured_at(x);
    if (experimental_error_upper_limit->interpol(x) < dd) result = 1.0f;
    else if (experimental_error_lower_limit->interpol(x) > dd) result = 2.0f;
  }
  return result;
}

float TSpectrum_simulation::violation_of_confidence_limits() {
  float result = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float dd = y_data[static_cast<std::size_t>(i)] - measured_at(x);
    if (experimental_error_upper_limit->interpol(x) + model_error_max < dd) result = 1.0f;
    else if (experimental_error_lower_limit->interpol(x) + model_error_min > dd) result = 2.0f;
  }
  return result;
}

void TSpectrum_simulation::set_model_errors() {
  model_error_min = difference_extremum_of_interval(min, max, 3);
  model_error_max = difference_extremum_of_interval(min, max, 2);
  message_board_message("model error min: " + general_number_text(model_error_min, 7));
  message_board_message("model error max: " + general_number_text(model_error_max, 7));
}

namespace {
struct extremum {
  float value, position;
};
}  // namespace

static extremum difference_extremum(TSpectrum_simulation& s, float a, float b, int type) {
  auto diff_at = [&](float pos) {
    const float k = s.wavenumber_from_x(pos);
    const float dd = s.interpol(k) - s.experiment->interpol(k);
    return type == 1 ? std::fabs(dd) : dd;
  };
  auto better = [&](float v, float best) { return type == 3 ? v < best : v > best; };
  const std::int32_t n = s.no_points;
  std::int32_t first = s.closest_point(a);
  while (first < n - 1 && s.xval(first) < a) ++first;
  std::int32_t last = s.closest_point(b);
  while (last > 0 && s.xval(last) > b) --last;
  extremum e{diff_at(a), a};
  const float vb = diff_at(b);
  if (better(vb, e.value)) e = {vb, b};
  for (std::int32_t i = first; i <= last && i < static_cast<std::int32_t>(s.difference_data.size()); ++i) {
    if (i < 0) continue;
    const float dd = s.difference_data[static_cast<std::size_t>(i)];
    const float v = type == 1 ? std::fabs(dd) : dd;
    if (better(v, e.value)) e = {v, s.xval(i)};
  }
  return e;
}

float TSpectrum_simulation::difference_extremum_of_interval(float a, float b, int type) {
  return difference_extremum(*this, a, b, type).value;
}

float TSpectrum_simulation::difference_extremum_position_of_interval(float a, float b, int type) {
  return difference_extremum(*this, a, b, type).position;
}

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

bool TSpectrum_simulation::evaluate_request(const std::string& arg, float& the_number) {
  auto item = [&](int k) { return item_from_string(arg, k); };
  auto num = [&](int k) {
    float v = 0.0f;
    number_from_string(item(k), v);
    return v;
  };
  auto parses = [&](int k, float& v) { return number_from_string(item(k), v); };
  auto value_at = [&](int number_item, auto&& reader) {
    float wn = 0.0f;
    if (wavenumber_from_strings(item(number_item), item(number_item + 1), wn)) the_number = reader(wn);
    else user_interaction_service().show_message(object_name, "Error in function evaluation! Argument:" + arg);
    return true;
  };
  auto sim = [&](float wn) { return interpol(wn); };
  auto meas = [&](float wn) { return experiment->interpol(wn); };

  if (starts_with_lower(arg, "value at")) return value_at(3, sim);
  if (starts_with_lower(arg, "simulated value at")) return value_at(4, sim);
  if (starts_with_lower(arg, "measured value at")) return value_at(4, meas);

  struct interval_row {
    const char* text;
    bool measured, largest, position;
  };
  static const interval_row interval_rows[] = {
      {"measured interval minimum position", true, false, true}, {"measured interval minimum", true, false, false},
      {"measured interval maximum position", true, true, true},  {"measured interval maximum", true, true, false},
      {"simulated interval minimum position", false, false, true}, {"simulated interval minimum", false, false, false},
      {"simulated interval maximum position", false, true, true},  {"simulated interval maximum", false, true, false},
  };
  for (const interval_row& r : interval_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    const int k = r.position ? 5 : 4;
    float pos = 0.0f;
    const float v = r.measured ? extremum_between(*experiment, num(k), num(k + 1), r.largest, &pos)
                               : extremum_between(*this, num(k), num(k + 1), r.largest, &pos);
    the_number = r.position ? pos : v;
    return true;
  }

  // Averages and integrals at n mid-points.
  struct mean_row {
    const char* text;
    bool measured, integral;
  };
  static const mean_row mean_rows[] = {{"measured average", true, false},
                                       {"simulated average", false, false},
                                       {"measured integral", true, true},
                                       {"simulated integral", false, true}};
  for (const mean_row& r : mean_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    float from = 0, to = 0, count = 0;
    if (!parses(3, from) || !parses(4, to) || !parses(5, count)) return false;
    const long n = std::lround(count);
    if (n < 1) return false;
    const double step = (static_cast<double>(to) - from) / static_cast<double>(n);
    if (!(step > 0.0)) return false;
    double sum = 0.0;
    for (long k = 1; k <= n; ++k) {
      const float pos = static_cast<float>(from - step / 2 + k * step);
      const float wn = wavenumber_from_spectral_position(pos, spectral_unit);
      sum += r.measured ? experiment->interpol(wn) : interpol(wn);
    }
    the_number = static_cast<float>(r.integral ? sum * step : sum / static_cast<double>(n));
    return true;
  }

  const std::vector<float>& mv = experiment->y_data;
  if (starts_with_lower(arg, "whole range measured")) {
    if (mv.empty()) {
      the_number = 0.0f;
      return true;
    }
    const auto [lo, hi] = std::minmax_element(mv.begin(), mv.end());
    if (starts_with_lower(arg, "whole range measured average")) {
      double sum = 0.0;
      for (float v : mv) sum += v;
      the_number = static_cast<float>(sum / static_cast<double>(mv.size()));
      return true;
    }
    if (starts_with_lower(arg, "whole range measured amplitude")) {
      the_number = *hi - *lo;
      return true;
    }
    if (starts_with_lower(arg, "whole range measured minimum")) {
      the_number = *lo;
      return true;
    }
    if (starts_with_lower(arg, "whole range measured maximum")) {
      the_number = *hi;
      return true;
    }
  }

  struct difference_row {
    const char* text;
    int type;
    bool position;
  };
  static const difference_row difference_rows[] = {
      {"largest difference in interval", 1, false},          {"minimum difference in interval", 3, false},
      {"maximum difference in interval", 2, false},          {"largest difference position in interval", 1, true},
      {"minimum difference position in interval", 3, true}, {"maximum difference position in interval", 2, true},
  };
  for (const difference_row& r : difference_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    const int k = r.position ? 6 : 5;
    the_number = r.position ? difference_extremum_position_of_interval(num(k), num(k + 1), r.type)
                            : difference_extremum_of_interval(num(k), num(k + 1), r.type);
    return true;
  }

  struct fft_row {
    const char* text;
    int first_item;
    fft_variant variant;
    bool simulated, strength;
  };
  static const fft_row fft_rows[] = {
      {"fft thickness 2", 4, fft_variant::peak_centroid, false, false},
      {"fft thickness 3", 4, fft_variant::window_centroid, false, false},
      {"fft thickness 4", 4, fft_variant::reference_centroid, false, false},
      {"fft thickness sim 2", 5, fft_variant::peak_centroid, true, false},
      {"fft thickness", 3, fft_variant::peak, false, false},
      {"fft strength 2", 4, fft_variant::peak_centroid, false, true},
      {"fft strength 3", 4, fft_variant::window_centroid, false, true},
      {"fft strength 4", 4, fft_variant::reference_centroid, false, true},
      {"fft strength", 3, fft_variant::peak, false, true},
  };
  for (const fft_row& r : fft_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    float v[6];
    for (int k = 0; k < 6; ++k)
      if (!parses(r.first_item + k, v[k])) return false;
    fft.wn_min = v[0];
    fft.wn_max = v[1];
    fft.np = static_cast<int>(std::lround(v[2]));
    fft.d_min = v[3];
    fft.d_max = v[4];
    fft.n = v[5];
    run_fft(r.variant, r.simulated);
    the_number = r.strength ? fft_strength : fft_d;
    if (global_peak_search_after_fft) {
      const bool trace = read_debug_info && std::string(r.text) == "fft thickness 2";
      if (trace) message_board_message(object_name + ": before global peak search");
      object_command(object_name, global_peak_search_after_fft_command);
      if (trace) message_board_message(object_name + ": after global peak search");
    }
    return true;
  }

  if (starts_with_lower(arg, "violation of confidence limits")) {
    the_number = violation_of_confidence_limits();
    return true;
  }
  if (starts_with_lower(arg, "violation of measurement limits") ||
      starts_with_lower(arg, "violation of experimental limits")) {
    the_number = violation_of_experimental_limits();
    return true;
  }
  if (starts_with_lower(arg, "thickness from fringes")) {
    float v[6];
    for (int k = 0; k < 6; ++k)
      if (!parses(4 + k, v[k])) return false;
    the_number = thickness_from_fringes_advanced(static_cast<int>(std::lround(v[4])), static_cast<int>(std::lround(v[5])),
                                                 v[0], v[1], v[2], v[3]);
    return true;
  }
  if (starts_with_lower(arg, "refractive index from fringes")) {
    float v[5];
    for (int k = 0; k < 5; ++k)
      if (!parses(5 + k, v[k])) return false;
    the_number = refractive_index_from_fringes(v[0], v[1], v[2], v[3], v[4]);
    return true;
  }
  if (starts_with_lower(arg, "angle of incidence")) {
    the_number = incidence_angle;
    return true;
  }
  // Colour coordinates: "<coordinate> <illuminant> <observer> [measured]",
  // the coordinate name compared case-sensitively in the colour module's order.
  for (int k = 0; k < no_colorcoordinates(); ++k) {
    const std::string name = colorcoordinate_string(k);
    if (arg.compare(0, name.size(), name) != 0) continue;
    const int illu = ensure_color_factors().illu_index(item(2));
    const int angle = observation_angle(item(3));
    if (illu < 0 || angle < 0) return false;
    const bool measured = lower_case(item(4)) == "measured";
    the_number = measured ? compute_color(*experiment, k, illu, angle) : compute_color(*this, k, illu, angle);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Fringes and FFT
// ---------------------------------------------------------------------------

namespace {
std::vector<curve_peak> measured_peaks(const Tgeneric_y_field& f, float a, float b, float height, float separation) {
  std::vector<float> x(static_cast<std::size_t>(f.no_points));
  for (std::int32_t i = 0; i < f.no_points; ++i) x[static_cast<std::size_t>(i)] = f.xval(i);
  return find_peaks(x, f.y_data, a, b, height, separation);
}
}  // namespace

float TSpectrum_simulation::thickness_from_fringes_advanced(int k, int m, float a, float b, float height,
                                                            float separation) {
  const auto peaks = measured_peaks(*experiment, a, b, height, separation);
  const int np = static_cast<int>(peaks.size());
  if (np < 2 || m < 1 || m >= np || k < 1 || k > stack_layer_count()) return 0.0f;
  float n0 = 0, k0 = 0;
  if (!stack_layer_index(k, 1000.0f, n0, k0)) return 0.0f;
  std::vector<float> nu;
  for (const curve_peak& p : peaks) nu.push_back(experiment->wavenumber_from_x(p.position));
  const float d_cm = thickness_from_peak_pairs(nu, m, [&](float wn) {
    float n = 0, kappa = 0;
    stack_layer_index(k, wn, n, kappa);
    return n;
  });
  return 10000.0f * d_cm;
}

float TSpectrum_simulation::refractive_index_from_fringes(float a, float b, float height, float separation,
                                                          float thickness_microns) {
  std::vector<float> nu;
  for (const curve_peak& p : measured_peaks(*experiment, a, b, height, separation))
    nu.push_back(experiment->wavenumber_from_x(p.position));
  return refractive_index_from_peaks(nu, thickness_microns);
}

float TSpectrum_simulation::thickness_from_fringes(float a, float b, float height, float separation,
                                                   float refractive_index, int m) {
  std::vector<float> p;
  for (const curve_peak& q : measured_peaks(*experiment, a, b, height, separation)) p.push_back(q.position);
  return thickness_from_peak_wavelengths(p, refractive_index, m);
}

void TSpectrum_simulation::run_fft(fft_variant variant, bool simulated) {
  if (no_points <= 2) return;
  const int saved_np = fft.np;
  auto sample = [&](float wn) { return simulated ? interpol(wn) : experiment->interpol(wn); };
  auto reference = [&](float wn) { return reference_field->interpol(wn); };
  const fft_thickness_result r = fft_thickness_analysis(fft, variant, sample, reference);
  fft.np = saved_np;
  if (!r.done) {
    message_board_message(object_name + ": FFT analysis needs a power of two of samples and a wavenumber range");
    return;
  }
  fft_d = r.thickness;
  fft_strength = r.strength;
  power_spectrum->set_range(0.0f, r.power_max, static_cast<std::int32_t>(r.power.size()), spec_unit_type::micron);
  power_spectrum->set_values(r.power);
  if (export_power_spectrum)
    save_file_atomically(file_in_application_directory("___last_fft_power_spectrum.txt"),
                         std::string_view(power_spectrum_text(fft, r.power)));
}

// ---------------------------------------------------------------------------
// Measured data
// ---------------------------------------------------------------------------

bool TSpectrum_simulation::import_measured_file(const std::string& path, int format_index) {
  prepare_wvase32_import();
  const bool ok = import_spectrum_into(*experiment, path, format_index, 0, spectrum_family::form_based);
  if (!ok) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": measured data not imported from " + path +
                          " - the previous measured data are kept and marked as not valid");
    return false;
  }
  last_import_failed = false;
  after_import_action();
  recalc();
  return true;
}

bool TSpectrum_simulation::import_measured_xlsx(const std::string& path) {
  spectrum_import_result r = import_xlsx_file(path);
  r.messages.show();
  if (!r.data) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": measured data not imported from " + path +
                          " - the previous measured data are kept and marked as not valid");
    return false;
  }
  apply_spectrum_import(*experiment, *r.data);
  last_import_failed = false;
  after_import_action();
  recalc();
  return true;
}

void TSpectrum_simulation::prepare_wvase32_import() {
  if (!wvase32_search_string.empty()) {
    experiment->wvase32_spectrum_type = wvase32_search_string;
    experiment->wvase32_search_angle = wvase32_search_angle_setting;
  } else {
    std::string s;
    if (incidence_angle == 0.0f || incidence_angle == 180.0f) s = "u";
    else s = polarization_type == 0 ? "s" : polarization_type == 1 ? "p" : "u";
    float angle = incidence_angle;
    const bool r_type = spectrum_type == 0 || spectrum_type == 2 || spectrum_type == 4;
    const bool t_type = spectrum_type == 1 || spectrum_type == 3;
    if (angle <= 90.0f) {
      if (r_type) s += "Rb";
      else if (t_type) s += "T";
    } else {
      angle = 180.0f - angle;
      if (r_type) s += "Rr";
      else if (t_type) s += "Tr";
    }
    experiment->wvase32_spectrum_type = s;
    experiment->wvase32_search_angle = angle;
  }
  experiment->wvase32_angle_detected = false;
}

void TSpectrum_simulation::after_import_action() {
  if (divide_by_100) experiment->divide_by_100();
  if (smooth_after_import) do_data_smoothing();
  if (formula_editor.find("REFERENCE") == std::string::npos) {
    for (std::int32_t i = 0; i < experiment->no_points; ++i)
      experiment->y_data[static_cast<std::size_t>(i)] *= reference_field->interpol(experiment->wavenumber_from_point(i));
  }
  if (experiment->spectral_unit != spectral_unit)
    show_error_message("Warning: Spectral unit of experiment does not match that of the simulation!");
  // Measured points outside the simulated range take no part in the
  // deviation: a measurement that lies mostly there is said.
  if (experiment->no_points > 0 && max != min) {
    const float lo = std::min(min, max), hi = std::max(min, max);
    std::int32_t outside = 0;
    for (std::int32_t i = 0; i < experiment->no_points; ++i) {
      const float x = x_from_wavenumber(experiment->wavenumber_from_point(i));
      if (!(x >= lo && x <= hi)) ++outside;
    }
    if (2 * outside > experiment->no_points)
      message_board_message("Warning: " + object_name + ": " + std::to_string(outside) + " of the " +
                            std::to_string(experiment->no_points) + " measured points lie outside the range " +
                            trim(single_to_string(lo, 12, 2)) + " to " + trim(single_to_string(hi, 12, 2)) + " " +
                            unitstring_from_unit(spectral_unit) + " of the simulation.");
  }
  measured_data_validation_ok = measured_data_validation();
  if (experiment->wvase32_angle_detected) {
    incidence_angle = experiment->wvase32_file_angle;
    update_angles();
  }
  drawing().paint_mode = 10;
  update_plot();
  measured_data_changed();
}

void TSpectrum_simulation::measured_data_changed() {
  // New measured data change the deviation and its rating as an edit of the
  // model does: the configuration the spectrum belongs to follows at once.
  notify_object_edited(*this);
}

bool TSpectrum_simulation::check_validation_rule(const std::string& rule) {
  std::size_t op = rule.find('<');
  if (op == std::string::npos) op = rule.find('>');
  if (op == std::string::npos) op = rule.find('=');
  if (op == std::string::npos) {
    user_interaction_service().show_message(object_name, "\n" + rule.substr(0, 1) + "\n" + rule,
                                            message_kind::warning);
    return false;
  }
  const std::string request = rule.substr(0, op);
  const std::string number_text = rule.substr(op + 1);
  float value = 0.0f;
  if (!evaluate_request(request, value)) {
    message_board_message("Error in validation of measured data\n\rThe function " + request + " could not be evaluated!");
    return false;
  }
  float limit = 0.0f;
  if (!number_from_string(trim(number_text), limit)) {
    message_board_message("Error in validation of measured data\n\r" + number_text + " could not be converted to a number!");
    return false;
  }
  switch (rule[op]) {
    case '<': return value < limit;
    case '>': return value > limit;
    default: return value == limit;
  }
}

bool TSpectrum_simulation::measured_data_validation() {
  bool ok = true;
  for (const std::string& rule : validate_measured_spectra_rules)
    if (!check_validation_rule(rule)) ok = false;
  return ok;
}

void TSpectrum_simulation::smooth_measured_data(float wn_min, float wn_max, int times) {
  Tgeneric_y_field& e = *experiment;
  const int n = e.no_points;
  if (n < 3 || e.max == e.min) return;
  auto index = [&](float pos) {
    const double r = std::trunc((static_cast<double>(pos) - e.min) * (n - 1) / (static_cast<double>(e.max) - e.min));
    return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(n - 1)));
  };
  three_point_smoothing(e.y_data, index(wn_min), index(wn_max), times);
}

void TSpectrum_simulation::do_data_smoothing() { smooth_measured_data(smooth_wn_min, smooth_wn_max, smooth_times); }

void TSpectrum_simulation::subtract_average() {
  std::vector<float> base = experiment->y_data;
  three_point_smoothing(base, 0, static_cast<int>(base.size()) - 1, smooth_times);
  for (std::size_t i = 0; i < base.size(); ++i) experiment->y_data[i] -= base[i];
}

void TSpectrum_simulation::delete_measurement() {
  experiment->set_range(min, max, 1, spectral_unit);
  experiment->y_data.assign(1, 0.0f);
  update_data();
}

void TSpectrum_simulation::set_experimental_values(float value) {
  experiment->set_range(min, max, no_points, spectral_unit);
  experiment->y_data.assign(static_cast<std::size_t>(no_points), value);
  update_data();
}

void TSpectrum_simulation::save_simulated_spectrum_as_measured_spectrum() {
  experiment->set_range(min, max, no_points, spectral_unit);
  experiment->set_values(y_data);
}

void TSpectrum_simulation::save_simulated_spectrum_as_target_spectrum() {
  target_spectrum->set_range(min, max, no_points, spectral_unit);
  target_spectrum->set_values(y_data);
  show_target_spectrum = true;
}

void TSpectrum_simulation::flip_measured_and_target_spectrum() {
  const float e_min = experiment->min, e_max = experiment->max;
  const spec_unit_type e_unit = experiment->spectral_unit;
  std::vector<float> e_values = experiment->y_data;
  experiment->set_range(target_spectrum->min, target_spectrum->max, target_spectrum->no_points,
                        target_spectrum->spectral_unit);
  experiment->set_values(target_spectrum->y_data);
  target_spectrum->set_range(e_min, e_max, static_cast<std::int32_t>(e_values.size()), e_unit);
  target_spectrum->set_values(std::move(e_values));
}

bool TSpectrum_simulation::export_original_experiment(const std::string& file_name, int format) {
  if (format != 1 && format != 2 && format != 4) {
    show_error_message(object_name + ":  Export action failed. Unsupported file format!");
    return false;
  }
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(*experiment);
  request.format = text_export_format_of(*experiment);
  request.ask_parameters = false;
  if (formula_editor.find("REFERENCE") == std::string::npos) {
    for (std::int32_t i = 0; i < experiment->no_points; ++i) {
      const float r = reference_field->interpol(experiment->wavenumber_from_point(i));
      request.spectrum.values[static_cast<std::size_t>(i)] /= r;
    }
  }
  export_result r = export_spectrum_file_by_import_index(file_name, format, request);
  r.messages.show();
  return r.ok;
}

void TSpectrum_simulation::get_acquired_spectrum() {
  if (!my_spectrometer) return;
  if (my_spectrometer->is_simulated_spectrum_source()) {
    my_spectrometer->take_simulated_spectrum(min, max, spectral_unit, y_data);
    my_spectrometer->acquire();
  }
  float from = experiment->min, to = experiment->max;
  std::int32_t points = experiment->no_points;
  spec_unit_type unit = experiment->spectral_unit;
  std::vector<float> values;
  if (!my_spectrometer->export_spectrum(from, to, spectrometer_spectrum_index, points, unit, values) ||
      values.empty()) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": no spectrum acquired - the previous measured data are kept and marked as not valid");
    return;
  }
  experiment->set_range(from, to, static_cast<std::int32_t>(values.size()), unit);
  experiment->set_values(std::move(values));
  last_import_failed = false;
  after_import_action();
}

namespace {
std::string rounded_position(float v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); }
}  // namespace

std::string TSpectrum_simulation::filename_for_automatic_spectrum_export(const std::string& extension) {
  spectrum_engine_context* engine = find_spectrum_engine_context(this);
  if (!engine) return {};
  if (const std::string problem = Tspectra_list::automatic_sample_name_problem(engine->sample_description());
      !problem.empty()) {
    show_error_message(problem);
    return {};
  }
  // The spectrum's name comes with the configuration: it names no folder,
  // and the finished path keeps to the permitted folders.
  const std::string file = engine->path_for_automatic_spectrum_export() + "/" + engine->sample_description() + "___" +
                           file_name_part(object_name) + "___" + rounded_position(engine->sample_position_x()) + "___" +
                           rounded_position(engine->sample_position_y()) + "___" +
                           rounded_position(engine->sample_position_z()) + "." + file_name_part(extension);
  if (const std::string refusal =
          configuration_file_write_refusal(object_name + ": automatic export of measured spectra", file);
      !refusal.empty()) {
    message_board_message(refusal);
    show_error_message(refusal);
    return {};
  }
  return file;
}

void TSpectrum_simulation::process_automation_step(double /*time*/, int /*automation_time*/, int /*automation_step*/) {
  if (!automation_export) return;
  static const int import_index[] = {0, 1, 2, 4, 5};
  if (automation_export_format < 1 || automation_export_format > 4) return;
  // The file named by the configuration keeps to its permitted folders.
  if (const std::string refusal = configuration_file_write_refusal(object_name + ": automatic spectrum export",
                                                             automation_export_file);
      !refusal.empty()) {
    message_board_message(refusal);
    return;
  }
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(*this);
  request.format = text_export_format_of(*this);
  request.ask_parameters = false;
  export_result r = export_spectrum_file_by_import_index(automation_export_file,
                                                         import_index[automation_export_format], request);
  r.messages.show();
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
  drawing().paint_mode = 10;
  redraw_field(*this);
}

// ---------------------------------------------------------------------------
// Exchange with the clipboard and the workbook
// ---------------------------------------------------------------------------

void TSpectrum_simulation::export_simulated_spectrum_dialog() {
  const auto& table = export_format_table(spectrum_family::form_based);
  std::string filter;
  for (const spectrum_format_entry& e : table) {
    if (!filter.empty()) filter += ";;";
    filter += std::string(e.filter_text) + " (" + e.pattern + ")";
  }
  const std::string suggested = last_export_file.empty() ? "*.std" : last_export_file;
  const int index = last_export_filter_index > 0 ? last_export_filter_index : 1;
  auto choice = user_interaction_service().save_file_of_type(object_name + ": Save spectrum", filter, suggested, index);
  if (!choice) return;
  export_spectrum_from(*this, choice->path, choice->filter_index, true, spectrum_family::form_based);
  last_export_file = choice->path;
  last_export_filter_index = choice->filter_index;
}

bool TSpectrum_simulation::import_measured_from_clipboard() {
  if (!apply_ranged_import_result(*experiment, read_clipboard_text(clipboard_service().text()))) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": the clipboard holds no spectrum - the measured data are kept");
    return false;
  }
  last_import_failed = false;
  experiment->data_changed = true;
  after_import_action();
  recalc();
  update_plot();
  return true;
}

bool TSpectrum_simulation::import_measured_from_workbook(bool rows) {
  workbook_service* book = report_window();
  if (!book) {
    message_board_message(object_name + ": no workbook - importing from the workbook is not available");
    return false;
  }
  const spectrum_import_result r = rows ? import_workbook_row(*book) : import_workbook(*book);
  if (!apply_ranged_import_result(*experiment, r)) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    return false;
  }
  last_import_failed = false;
  experiment->data_changed = true;
  if (!experiment->skip_range_dialog_after_import) experiment->do_range_dialog(1);
  after_import_action();
  recalc();
  update_plot();
  return true;
}

void TSpectrum_simulation::export_xy_to_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  const std::string sheet = book->active_sheet_name();
  const int r = book->row() + 1, c = book->col() + 1;  // the cursor cell, 1-based
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = no_points > 1 ? min + static_cast<float>(i) * (max - min) / static_cast<float>(no_points - 1) : min;
    book->write_cell_number_and_format(sheet, r + i + 1, c + 1, x, 2);
    book->write_cell_number_and_format(sheet, r + i + 1, c + 2, yval(i), 4);
    book->write_cell_number_and_format(sheet, r + i + 1, c + 3, measured_at(wavenumber_from_point(i)), 4);
  }
}

void TSpectrum_simulation::export_xy_rows_to_workbook() {
  if (workbook_service* book = report_window()) export_workbook_row(*book, spectrum_record_of(*this));
}

void TSpectrum_simulation::export_data_to_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  generate_workbook_page();
  export_workbook_with_header(*book, spectrum_record_of(*this), object_name);
  export_to_worksheet(*book, spectrum_record_of(*experiment), experiment->object_name, object_name, 1, 5);
}

bool TSpectrum_simulation::power_spectrum_global_peaks(const std::string& command, bool averaged) {
  auto item = [&](int k) { return trim(item_from_string_comma(command, k)); };
  float a = 0, b = 0, height = 0, separation = 0;
  std::int32_t sort = 0, pixels = 0;
  if (!number_from_string(item(2), a) || !number_from_string(item(3), b) || !number_from_string(item(4), height) ||
      !number_from_string(item(5), separation) || !integer_from_string(item(6), sort))
    return false;
  if (averaged) {
    if (!integer_from_string(item(7), pixels)) return false;
    get_global_peaks_averaged(*power_spectrum, a, b, height, separation, sort, pixels);
  } else {
    get_global_peaks(*power_spectrum, a, b, height, separation, sort);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void TSpectrum_simulation::write_values_to_workbook(const std::string& command, int kind) {
  workbook_service* book = report_window();
  if (!book) return;
  auto item = [&](int k) { return item_from_string_comma(command, k); };
  const std::string sheet = item(2);
  const int row = integer_from_string_minus_one_as_default(item(3));
  int col = integer_from_string_minus_one_as_default(item(4));
  const float start = single_from_string_nan(item(5));
  const float step = single_from_string_nan(item(6));
  const int count = integer_from_string_minus_one_as_default(item(7));
  if (row < 0 || col < 0 || !(step > 0.0f)) return;
  const int decimals = plotpara->y_axis->decimals + 3;
  spectrum_engine_context* engine = find_spectrum_engine_context(this);
  auto header = [&](int column, const std::string& last) {
    book->write_cell_text(sheet, row - 4, column, make_date_string());
    book->write_cell_text(sheet, row - 3, column, engine->measurement_series_product());
    book->write_cell_text(sheet, row - 2, column, engine->measurement_series_sample());
    book->write_cell_text(sheet, row - 1, column, last);
  };
  if (kind == 5 || kind == 6) {  // series averages
    if (!engine) return;
    const int n = engine->measurement_series_n();
    if (n < 1 || n != engine->measurement_series_count()) return;
    header(col + n + 1, "Average");
    for (int k = 0; k < count; ++k) {
      double sum = 0.0;
      for (int j = 1; j <= n; ++j) sum += book->read_cell_number(sheet, row + k, col + j);
      book->write_cell_number_and_format(sheet, row + k, col + n + 1, sum / n, decimals);
    }
    return;
  }
  if (kind == 3 || kind == 4) {
    if (engine) {
      col += engine->measurement_series_count();
      header(col, std::to_string(engine->measurement_series_count()));
    }
  }
  for (int k = 0; k < count; ++k) {
    const float x = start + static_cast<float>(k) * step;
    if (kind == 0) {
      book->write_cell_number(sheet, row + k, col, x);
      continue;
    }
    const float wn = wavenumber_from_spectral_position(x, spectral_unit);
    const bool measured = kind == 2 || kind == 4;
    book->write_cell_number_and_format(sheet, row + k, col, measured ? experiment->interpol(wn) : interpol(wn),
                                       decimals);
  }
}

bool TSpectrum_simulation::object_command(const std::string& the_object, const std::string& the_command) {
  if (upper_case(the_object) != upper_case(object_name)) return false;
  const std::string c = lower_case(the_command);
  const std::string item1 = trim(item_from_string_comma(the_command, 1));
  auto with_flag = [&](auto&& action) {
    const bool saved = experiment->skip_range_dialog_after_import;
    experiment->skip_range_dialog_after_import = true;
    action();
    experiment->skip_range_dialog_after_import = saved;
  };
  auto import_dialog = [&](bool full) {
    const auto file = user_interaction_service().open_file(object_name + " data import", "All files (*)",
                                                           experiment->last_import_file);
    if (!file) return;
    if (full) {
      import_measured_file(*file, experiment->last_import_filter_index);
    } else if (!import_spectrum_into(*experiment, *file, experiment->last_import_filter_index, 0,
                                     spectrum_family::form_based)) {
      last_import_failed = true;
      measured_data_validation_ok = false;
    } else {
      last_import_failed = false;
    }
  };

  if (c == "acquire") {
    if (my_spectrometer)
      get_acquired_spectrum();
    else
      message_board_message(object_name + ": no spectrometer is assigned - acquiring is not available.");
  }
  else if (starts_with_lower(c, "automatic export of measured spectrum to excel file")) {
    const std::string file = filename_for_automatic_spectrum_export("xlsx");
    if (!file.empty()) {
      export_result r = export_xlsx_file(file, spectrum_record_of(*experiment), experiment->x_decimals,
                                         experiment->y_decimals);
      r.messages.show();
    }
  } else if (starts_with_lower(c, "data smoothing")) {
    float a = 0, b = 0;
    std::int32_t times = 0;
    if (number_from_string(item_from_string(the_command, 3), a) && number_from_string(item_from_string(the_command, 4), b) &&
        integer_from_string(item_from_string(the_command, 5), times))
      smooth_measured_data(a, b, times);
  } else if (c == "divide by 100") experiment->divide_by_100();
  else if (c == "subtract average") subtract_average();
  else if (c == "do range dialog") do_range_dialog(0);
  else if (c == "do range dialog after import") experiment->skip_range_dialog_after_import = false;
  else if (starts_with_lower(c, "export measured spectrum to workbook")) experiment->export_data_to_workbook();
  else if (c == "export simulated spectrum") export_simulated_spectrum_dialog();
  else if (c == "import from clipboard") with_flag([&] { import_measured_from_clipboard(); });
  else if (c == "import from workbook") with_flag([&] { import_measured_from_workbook(false); });
  else if (c == "import measured spectrum") with_flag([&] { import_dialog(true); });
  else if (c == "import measured spectrum ignoring reference") with_flag([&] { import_dialog(false); });
  else if (item1 == "measurement series write measured average to workbook") write_values_to_workbook(the_command, 6);
  else if (item1 == "measurement series write measured values to workbook") write_values_to_workbook(the_command, 4);
  else if (item1 == "measurement series write simulated average to workbook") write_values_to_workbook(the_command, 5);
  else if (item1 == "measurement series write simulated values to workbook") write_values_to_workbook(the_command, 3);
  else if (starts_with_lower(c, "power spectrum get global peaks averaged")) power_spectrum_global_peaks(the_command, true);
  else if (starts_with_lower(c, "power spectrum get global peaks")) power_spectrum_global_peaks(the_command, false);
  else if (c == "skip range dialog after import") experiment->skip_range_dialog_after_import = true;
  else if (item1 == "write measured values to workbook") write_values_to_workbook(the_command, 2);
  else if (item1 == "write simulated values to workbook") write_values_to_workbook(the_command, 1);
  else if (item1 == "write spectral positions to workbook") write_values_to_workbook(the_command, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Editing and fit parameters
// ---------------------------------------------------------------------------

void TSpectrum_simulation::set_angle_text(const std::string& text) {
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) {
    incidence_angle = 0.0f;
    show_error_message("Check angle of incidence!");
  } else {
    incidence_angle = v;
    if (v < 0.0f) show_error_message("Error: Angle of incidence negative");
    else if (v > 180.0f) show_error_message("Error: Angle of incidence larger than 180\xC2\xB0!");
  }
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
}

void TSpectrum_simulation::set_atr_text(const std::string& text) {
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) {
    atr_n = 11.7f;
    show_error_message("Check refractive index of ATR element!");
  } else {
    atr_n = v;
  }
}

void TSpectrum_simulation::update_angles() { use_angle_distribution = angle_distribution->get_no_points() > 0; }

void TSpectrum_simulation::angle_up() {
  if (incidence_angle <= 175.0f) incidence_angle += 5.0f;
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  recalc();
}

void TSpectrum_simulation::angle_down() {
  if (incidence_angle >= 5.0f) incidence_angle -= 5.0f;
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  recalc();
}

std::string TSpectrum_simulation::name_of_fit_parameter(int n) {
  if (n == 1) return "Angle of incidence";
  if (n >= 2 && n <= 7) return names[static_cast<std::size_t>(n - 2)];
  return "Noname";
}

void TSpectrum_simulation::get_fit_parameter(int n, int& decimals, float& value) {
  if (n == 1) {
    decimals = 2;
    value = incidence_angle;
  } else if (n >= 2 && n <= 7) {
    decimals = 6;
    value = d[static_cast<std::size_t>(n - 2)];
  } else {
    decimals = 2;
    value = 0.0f;
  }
}

void TSpectrum_simulation::set_fit_parameter(int n, float value) {
  if (n == 1) incidence_angle = value;
  else if (n >= 2 && n <= 7) d[static_cast<std::size_t>(n - 2)] = value;
}

colour_value TSpectrum_simulation::parameter_color(int i, int /*j*/) { return i == 1 ? color_in_list : 0xC0C0C0; }

bool TSpectrum_simulation::delete_ok(vexor_object& object) {
  const bool is_stack = layer_stack && static_cast<vexor_object*>(layer_stack) == &object;
  const bool is_device =
      my_spectrometer && (my_spectrometer->links(object) || dynamic_cast<spectrum_device*>(&object) == my_spectrometer);
  if (is_stack || is_device) {
    show_error_message("Object cannot be deleted. It is used by the spectrum " + object_name + ".");
    return false;
  }
  return true;
}

void TSpectrum_simulation::change_name(const std::string& name) {
  Ty_field::change_name(name);
  experiment->change_name(object_name + ": Measured data");
  polarization_field->change_name(object_name + ": User-defined polarization");
  reference_field->change_name(object_name + ": Reference");
  target_spectrum->change_name(object_name + ": Target spectrum");
  power_spectrum->change_name(object_name + ": Power spectrum");
  angle_distribution->change_name(object_name + ": Angle distribution");
  experimental_error_lower_limit->change_name(object_name + ": Experimental error lower limit");
  experimental_error_upper_limit->change_name(object_name + ": Experimental error upper limit");
}

// ---------------------------------------------------------------------------
// Persistence
// ---------------------------------------------------------------------------

void TSpectrum_simulation::store_config(object_stream& s) { store_spectrum_record(s, formula_editor, weight_editor); }

void TSpectrum_simulation::store_spectrum_record(object_stream& s, const std::string& manipulation,
                                                 const std::string& weight) {
  const float g = program_object_version;
  write_y_record(s);
  write_formula_text(s, manipulation + "\r" + weight);
  s.write_u8(spectrum_type);
  s.write_u8(polarization_type);
  s.write_f32(atr_n);
  s.write_f32(incidence_angle);
  experiment->store_config(s);
  polarization_field->store_config(s);
  reference_field->store_config(s);
  if (generation_from(g, gate_spectrum_target)) {
    s.write_bool(show_target_spectrum);
    s.write_i32(target_spectrum_pen);
    s.write_i32(target_spectrum_line_mode);
    target_spectrum->store_config(s);
  }
  if (generation_from(g, gate_spectrum_power)) power_spectrum->store_config(s);
  if (generation_from(g, gate_spectrum_constants)) {
    for (float v : d) s.write_f32(v);
    for (const std::string& n : names) write_short_string(s, n.substr(0, 30), 30);
  }
  if (generation_from(g, gate_spectrum_stack)) s.write_i32(layer_stack_position());
  if (generation_from(g, gate_spectrum_angles)) angle_distribution->store_config(s);
  if (generation_from(g, gate_spectrum_difference)) {
    s.write_bool(difference_flag);
    s.write_i32(difference_line_mode);
    s.write_i32(difference_pen);
  }
  if (generation_from(g, gate_spectrum_weight_curve)) {
    s.write_bool(weight_flag);
    s.write_i32(weight_line_mode);
    s.write_i32(weight_pen);
  }
  if (generation_from(g, gate_spectrum_import_flag)) s.write_bool(import_measured_data);
  if (generation_from(g, gate_spectrum_spectrometer)) {
    spectrum_engine_context* engine = find_spectrum_engine_context(this);
    // A bound device gives its position; an assignment read from a file and
    // not bound to a device here is written as it was read.
    if (engine && my_spectrometer) spectrometer_index = engine->spectrometer_position(my_spectrometer);
    s.write_i32(spectrometer_index);
    s.write_i32(spectrometer_spectrum_index);
  }
  if (generation_from(g, gate_spectrum_resolution)) s.write_f32(resolution);
  s.write_u8(1);
  if (generation_from(g, gate_spectrum_automation)) {
    s.write_bool(automation_export);
    save_string_to_stream(automation_export_file, s);
    s.write_i32(automation_export_format);
  }
  if (generation_from(g, gate_spectrum_smoothing)) {
    s.write_bool(smooth_after_import);
    s.write_f32(smooth_wn_min);
    s.write_f32(smooth_wn_max);
    s.write_i32(smooth_times);
  }
  if (generation_from(g, gate_spectrum_divide)) s.write_bool(divide_by_100);
  if (generation_from(g, gate_spectrum_u_value)) my_u_value.store(s);
  if (generation_from(g, gate_spectrum_rules)) {
    s.write_i32(static_cast<std::int32_t>(validate_measured_spectra_rules.size()));
    for (const std::string& r : validate_measured_spectra_rules) save_string_to_stream(r, s);
  }
  if (generation_from(g, gate_spectrum_penalty)) save_string_to_stream(penalty_editor, s);
  if (generation_from(g, gate_spectrum_wvase32)) {
    save_string_to_stream(wvase32_search_string, s);
    s.write_f32(wvase32_search_angle_setting);
  }
  if (generation_from(g, gate_spectrum_peak_command)) {
    save_string_to_stream(global_peak_search_after_fft_command, s);
    s.write_bool(global_peak_search_after_fft);
  }
  if (generation_from(g, gate_spectrum_interval_fit)) {
    s.write_f32(interval_amplitude_base_length);
    s.write_bool(interval_amplitude_fit);
  }
  if (generation_from(g, gate_spectrum_error_limits)) {
    experimental_error_lower_limit->store_config(s);
    experimental_error_upper_limit->store_config(s);
  }
}

void TSpectrum_simulation::load_config(object_stream& s) {
  std::string text;
  load_spectrum_record(s, text);
  const std::size_t cr = text.find('\r');
  formula_editor = text.substr(0, cr);
  weight_editor = cr == std::string::npos ? std::string() : text.substr(cr + 1);
}

void TSpectrum_simulation::load_spectrum_record(object_stream& s, std::string& joined) {
  const float g = file_object_version;
  y_field_record record;
  read_y_record(s, record);
  joined = read_formula_text(s);
  apply_y_record(record);
  difference_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  spectrum_type = s.read_u8();
  polarization_type = s.read_u8();
  atr_n = s.read_f32();
  incidence_angle = s.read_f32();
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  experiment->load_config(s);
  polarization_field->load_config(s);
  reference_field->load_config(s);
  if (generation_from(g, gate_spectrum_target)) {
    show_target_spectrum = s.read_bool();
    target_spectrum_pen = s.read_i32();
    target_spectrum_line_mode = s.read_i32();
    target_spectrum->load_config(s);
  } else {
    show_target_spectrum = false;
    target_spectrum_pen = 3;
    target_spectrum_line_mode = 1;
  }
  if (generation_from(g, gate_spectrum_power)) power_spectrum->load_config(s);
  if (generation_from(g, gate_spectrum_constants)) {
    for (float& v : d) v = s.read_f32();
    for (std::string& n : names) n = read_short_string(s, 30);
  }
  if (generation_from(g, gate_spectrum_stack)) assign_layer_stack_position(s.read_i32());
  if (generation_from(g, gate_spectrum_angles)) angle_distribution->load_config(s);
  else angle_distribution->set_no_points(0);
  if (generation_from(g, gate_spectrum_difference)) {
    difference_flag = s.read_bool();
    difference_line_mode = s.read_i32();
    difference_pen = s.read_i32();
  } else {
    difference_flag = false;
    difference_line_mode = 1;
    difference_pen = 2;
  }
  if (generation_from(g, gate_spectrum_weight_curve)) {
    weight_flag = s.read_bool();
    weight_line_mode = s.read_i32();
    weight_pen = s.read_i32();
  } else {
    weight_flag = false;
    weight_line_mode = 1;
    weight_pen = 3;
  }
  import_measured_data = generation_from(g, gate_spectrum_import_flag) ? s.read_bool() : true;
  if (generation_from(g, gate_spectrum_spectrometer)) {
    spectrometer_index = s.read_i32();
    spectrometer_spectrum_index = s.read_i32();
  } else {
    spectrometer_index = spectrometer_spectrum_index = 0;
  }
  resolution = generation_from(g, gate_spectrum_resolution) ? s.read_f32() : 0.0f;
  s.read_u8();
  if (generation_from(g, gate_spectrum_automation)) {
    automation_export = s.read_bool();
    automation_export_file = read_checked_stream_string(s);
    automation_export_format = s.read_i32();
  } else {
    automation_export = false;
    automation_export_file.clear();
    automation_export_format = 4;
  }
  if (generation_from(g, gate_spectrum_smoothing)) {
    smooth_after_import = s.read_bool();
    smooth_wn_min = s.read_f32();
    smooth_wn_max = s.read_f32();
    smooth_times = s.read_i32();
  } else {
    smooth_after_import = false;
    smooth_wn_min = 500.0f;
    smooth_wn_max = 5000.0f;
    smooth_times = 1;
  }
  divide_by_100 = generation_from(g, gate_spectrum_divide) ? s.read_bool() : false;
  if (generation_from(g, gate_spectrum_u_value)) my_u_value.load(s);
  validate_measured_spectra_rules.clear();
  if (generation_from(g, gate_spectrum_rules)) {
    const std::int32_t n = s.read_count32(4, "validation rules");
    for (std::int32_t i = 0; i < n; ++i) validate_measured_spectra_rules.push_back(read_checked_stream_string(s));
  }
  penalty_editor = generation_from(g, gate_spectrum_penalty) ? read_checked_stream_string(s) : std::string();
  if (generation_from(g, gate_spectrum_wvase32)) {
    wvase32_search_string = read_checked_stream_string(s);
    wvase32_search_angle_setting = s.read_f32();
  } else {
    wvase32_search_string.clear();
    wvase32_search_angle_setting = 0.0f;
  }
  if (generation_from(g, gate_spectrum_peak_command)) {
    global_peak_search_after_fft_command = read_checked_stream_string(s);
    global_peak_search_after_fft = s.read_bool();
  } else {
    global_peak_search_after_fft_command.clear();
    global_peak_search_after_fft = false;
  }
  if (generation_from(g, gate_spectrum_interval_fit)) {
    interval_amplitude_base_length = s.read_f32();
    interval_amplitude_fit = s.read_bool();
  } else {
    interval_amplitude_base_length = 100.0f;
    interval_amplitude_fit = false;
  }
  if (generation_from(g, gate_spectrum_error_limits)) {
    experimental_error_lower_limit->load_config(s);
    experimental_error_upper_limit->load_config(s);
  } else {
    experimental_error_lower_limit->set_zero();
    experimental_error_upper_limit->set_zero();
  }
  update_angles();
  last_import_failed = false;
}

void TSpectrum_simulation::update_after_loading() { measured_data_validation_ok = measured_data_validation(); }
