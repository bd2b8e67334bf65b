/*
 * Computes a spectrum type over the angle of incidence at one fixed wavenumber. recalc prepares
 * the stack, tries to get all angles from one kernel call and otherwise asks point_value for each
 * angle. Both ways feed the same conversion to the spectrum type, after which the formula is
 * applied and the deviation from the measured data is formed. The spectral point is also fit
 * parameter 1, so a fit can vary it, and it follows the base record in the stream.
 */
#include "simulation/angle_scan.h"

#include <algorithm>
#include <cmath>

#include "core/equation.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"

Tangle_scan::Tangle_scan(std::string name) : TSpectrum_simulation(std::move(name)) {
  type_spec = type_name_angle_scan;
  // The grid is set through Ty_field's own version and then copied to the owned fields; the
  // experiment gets its range separately and keeps its own point count.
  Ty_field::set_range(0.0f, 90.0f, no_points, spec_unit_type::none);
  copy_grid_to_owned_fields();
  experiment->set_range(0.0f, 90.0f, experiment->no_points, spec_unit_type::none);
  plotpara->title.clear();
  axis_object& x = *plotpara->x_axis;
  x.data_min = 0.0f;
  x.data_max = 80.0f;
  x.tick_length = 10.0f;
  x.decimals = 0;
  x.text = "Angle";
  x.unit_str = "\xC2\xB0";
  axis_object& y = *plotpara->y_axis;
  y.data_min = -1.5f;
  y.data_max = 1.5f;
  y.tick_length = 0.2f;
  y.decimals = 1;
  // Copied last so that the second set of plot parameters contains the axis settings made above.
  plotpara_bu->copy_from_object(*plotpara);
}

// Only stores the settings and the grid; the values follow with the next recalc.
void Tangle_scan::set_scan(float point, spec_unit_type unit, float angle_min, float angle_max, std::int32_t n) {
  spectral_point = point;
  spectral_point_unit = unit;
  set_range(angle_min, angle_max, n, spec_unit_type::none);
}

// Parameter 1 is the spectral point, labelled with the axis name and unit it is currently given
// in. Other numbers go to the base with their index unchanged, here and in the getter and setter.
std::string Tangle_scan::name_of_fit_parameter(int n) {
  if (n == 1) return axisstring_from_unit(spectral_point_unit) + " [" + unitstring_from_unit(spectral_point_unit) + "]";
  return TSpectrum_simulation::name_of_fit_parameter(n);
}

void Tangle_scan::get_fit_parameter(int n, int& decimals, float& value) {
  if (n == 1) {
    decimals = 4;
    value = spectral_point;
    return;
  }
  TSpectrum_simulation::get_fit_parameter(n, decimals, value);
}

void Tangle_scan::set_fit_parameter(int n, float value) {
  if (n == 1) spectral_point = value;
  else TSpectrum_simulation::set_fit_parameter(n, value);
  // Set for every parameter, whether handled here or in the base.
  data_changed = true;
}

float Tangle_scan::point_value(float nu, float theta, float f) {
  const int type = spectrum_type, pol = polarization_type;
  layer_stack->prepare_wavenumber(nu, theta);
  // For ATR the last entry of old_layer_list takes atr_n and 0, the same pair recalc hands to the
  // batch kernel. This happens after the stack is prepared and before the kernel runs.
  if (type == 2 && !layer_stack->old_layer_list.empty()) {
    layer_stack->old_layer_list.back()->re_epsilon = atr_n;
    layer_stack->old_layer_list.back()->im_epsilon = 0.0f;
  }
  // The stack is prepared at theta itself; only the kernel sees the angle a derived class may
  // change.
  const float angle = kernel_angle(theta);
  if (pol == 2) {
    float Rs = 0, Ts = 0, Rp = 0, Tp = 0;
    layer_stack->basic_multilayer_calculation(nu, angle, 0, Rs, Ts);
    layer_stack->basic_multilayer_calculation(nu, angle, 1, Rp, Tp);
    return mixed_spectrum_value(type, f, Rs, Ts, Rp, Tp);
  }
  float R = 0, T = 0;
  layer_stack->basic_multilayer_calculation(nu, angle, static_cast<std::uint8_t>(pol), R, T);
  return spectrum_value_of_type(type, R, T);
}

void Tangle_scan::recalc() {
  static const char* type_text[] = {"Reflectance", "Transmittance", "ATR", "Absorbance", "Refl.-Absorb.", "1-R-T"};
  // Has to be set before prepare_layer_list builds the list.
  if (layer_stack) layer_stack->flip_stack = flip_stack;
  if (!configuration_still_ok) return;
  if (!layer_stack || !parameters_ok() || !layer_stack->prepare_layer_list(true)) {
    if (show_error_message_popups) report_check_layer_parameters();
    return;
  }
  compile_manipulation_formulas();
  const float nu = wavenumber_from_spectral_position(spectral_point, spectral_point_unit);
  const int type = spectrum_type, pol = polarization_type;
  // The s-fraction depends on the wavenumber alone, so one value serves the whole scan.
  const float f = polarization_field->interpol(nu);
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  y_data.resize(n, 0.0f);
  // The whole scan in one pass where the stack's kernel takes one angle per
  // point (same values as the point-by-point loop below).
  scan_angles_.resize(n);
  scan_kernel_angles_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    scan_angles_[i] = xval(static_cast<std::int32_t>(i));
    scan_kernel_angles_[i] = kernel_angle(scan_angles_[i]);
  }
  scan_results_.resize(n);
  const float atr_entrance[2] = {atr_n, 0.0f};
  // Other polarisation codes stay out of the batch path, where pol also serves as an index into
  // the two results per angle.
  const bool from_batch = pol >= 0 && pol <= 2 && layer_stack->basic_multilayer_calculation_angles(
      nu, scan_angles_, scan_kernel_angles_, scan_results_, type == 2 ? atr_entrance : nullptr);
  // Both paths fill y_data in grid order. Mixed polarisation combines both results of an angle
  // using f.
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float theta = xval(i);
    float v = 0.0f;
    if (from_batch) {
      const layers::sp_results& r = scan_results_[static_cast<std::size_t>(i)];
      v = pol == 2 ? mixed_spectrum_value(type, f, r.refl[0], r.trans[0], r.refl[1], r.trans[1])
                   : spectrum_value_of_type(type, r.refl[pol], r.trans[pol]);
    } else {
      v = point_value(nu, theta, f);
    }
    y_data[static_cast<std::size_t>(i)] = v;
  }
  // The formula sees X = nu at every point; the reference and the measured
  // data are read at theta (unit none).
  apply_manipulation_formula(y_data, nu);
  difference_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  float sum = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float theta = xval(i);
    const float y = y_data[static_cast<std::size_t>(i)];
    const float dd = y - measured_at(wavenumber_from_point(i));
    difference_data[static_cast<std::size_t>(i)] = dd;
    float term = dd * dd;
    // The weight formula is evaluated at the angle and the value after manipulation, not at the
    // wavenumber.
    if (weight_func) term = static_cast<float>(equation::FunktionsBerechnung(weight_func.get(), theta, y).value * dd * dd);
    sum += term;
  }
  deviation_valid = std::isfinite(sum);
  // Mean of the weighted squares: four points that each differ by 0.1 sum to 0.04 and give 0.01. A
  // sum that is not finite yields 1e30, so a fit sees a very poor match, and an empty grid yields
  // 0.
  fit_deviation = !deviation_valid ? 1e30f : no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
  data_changed = true;
  // Guards the index into type_text, which holds six names; for other types the axis text stays as
  // it was.
  if (spectrum_type < 6) {
    std::string text = type_text[spectrum_type];
    if (func) text = "Modified " + text;
    y_axis_text = text;
    plotpara->y_axis->text = text;
  }
}

void Tangle_scan::store_config(object_stream& stream) {
  TSpectrum_simulation::store_config(stream);
  stream.write_f32(spectral_point);
  stream.write_u8(static_cast<std::uint8_t>(spectral_point_unit));
}

void Tangle_scan::load_config(object_stream& stream) {
  TSpectrum_simulation::load_config(stream);
  spectral_point = stream.read_f32();
  const std::uint8_t unit = stream.read_u8();
  // Checked before the cast, so a byte beyond the last unit stops loading with an error and
  // spectral_point_unit keeps its former value.
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none))
    throw object_load_error("Angle scan " + object_name + ": unknown spectral unit " + std::to_string(unit));
  spectral_point_unit = static_cast<spec_unit_type>(unit);
}
