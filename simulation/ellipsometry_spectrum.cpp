/*
 * Computes the two channels of an ellipsometry simulation and compares them with measured curves.
 * recalc drives the work: the layer stack yields tan Psi, cos Delta and sin Delta per grid point,
 * these become the quantities of the chosen spectrum type, pass through the formulas and are then
 * smoothed and compared. Types 10 and 11 branch off to a separate path built on complex reflection
 * coefficients. Measured data live on their own grid; while the degrees behind them are known,
 * they are converted again when the type changes. The interpolating readers bridge the two grids
 * and also serve equations and field functions. The storing and loading code must keep the same
 * order of fields.
 */
#include "simulation/ellipsometry_spectrum.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/layer_stack.h"

namespace {
constexpr float p_single = 0.017453292f;  // pi/180 as a Single

// eps = sin^2 phi (1 + tan^2 phi ((1 - rho)/(1 + rho))^2) of rho = t (c + i s).
std::complex<float> pseudo_eps(float t, float c, float s, float phi) {
  const std::complex<float> rho(t * c, t * s);
  const std::complex<float> one(1.0f, 0.0f);
  std::complex<float> q = one + rho;
  // At rho = -1 the quotient has a zero denominator; q = 1 stands in, the value that rho = 0
  // gives, so eps becomes tan^2 phi instead of NaN.
  q = std::abs(q) > 0.0f ? (one - rho) / q : one;
  const float sin2 = std::sin(phi) * std::sin(phi);
  const float tan2 = std::tan(phi) * std::tan(phi);
  return sin2 * (one + tan2 * q * q);
}
}  // namespace

// Casting to double before atan2 keeps the small angles. Example: (0, -1) gives atan2(1, 0) = 90
// and, as the sine is negative, 360 - 90 = 270.
double delta_degrees(float cos_delta, float sin_delta) {
  const double delta =
      std::atan2(std::fabs(static_cast<double>(sin_delta)), static_cast<double>(cos_delta)) * (180.0 / std::numbers::pi);
  return sin_delta < 0.0f ? 360.0 - delta : delta;
}

void pseudo_optical_constants(float t, float c, float s, float incidence_angle, float& n, float& k) {
  const float phi = incidence_angle / 180.0f * std::numbers::pi_v<float>;
  std::complex<float> eps = pseudo_eps(t, c, s, phi);
  // The sign of s decides the sign of Im eps. With phi 45, t = 0.5, c = 0, s = 1, eps is 0.36 -
  // 0.48i; the second pass with s = -1 gives 0.36 + 0.48i, hence n about 0.69 and k about 0.35.
  // The max guards the root when rounding leaves c slightly above 1 in size.
  if (eps.imag() < 0.0f) eps = pseudo_eps(t, c, -std::sqrt(std::max(0.0f, 1.0f - c * c)), phi);
  // The root with non-negative real part.
  std::complex<float> root = std::sqrt(eps);
  if (root.real() < 0.0f) root = -root;
  n = root.real();
  k = root.imag();
}

// The angle of incidence matters for type 5 alone. Types 10 and 11 would land in the default
// branch here, so callers have to sort them out first, as recalc and measured_display_values do.
// With t = 1, Psi is 45 degrees and type 2 returns c and s themselves, up to rounding.
ellipsometry_channels ellipsometry_display_values(int type, float t, float c, float s, float incidence_angle) {
  auto psi_deg = [&] { return std::atan(t) / p_single; };
  switch (type) {
    case 1: {
      return {psi_deg(), static_cast<float>(delta_degrees(c, s))};
    }
    case 2: {
      const float s2 = std::sin(2.0f * psi_deg() * p_single);
      return {s2 * c, s2 * s};
    }
    case 3: {
      const float psi = psi_deg();
      return {-std::cos(2.0f * psi * p_single), std::sin(2.0f * psi * p_single) * c};
    }
    case 4: return {t, s};
    case 5: {
      ellipsometry_channels r;
      pseudo_optical_constants(t, c, s, incidence_angle, r.a, r.b);
      return r;
    }
    default: return {t, c};
  }
}

// Going through sine and cosine brings a measured Delta into the simulation's range: for type 1,
// Psi 30 and Delta -90 come back as about 30 and 270. The trigonometry runs in double and is
// narrowed at the end.
std::optional<ellipsometry_channels> measured_display_values(int type, float psi_degrees, float delta_degrees,
                                                             float incidence_angle) {
  if (type == 10 || type == 11) return std::nullopt;
  const double psi = psi_degrees * (std::numbers::pi / 180.0), delta = delta_degrees * (std::numbers::pi / 180.0);
  return ellipsometry_display_values(type, static_cast<float>(std::tan(psi)), static_cast<float>(std::cos(delta)),
                                     static_cast<float>(std::sin(delta)), incidence_angle);
}

TEllipsometry::TEllipsometry(std::string name) : TSpectrum_simulation(std::move(name)) {
  type_spec = type_name_ellipsometry;
  experiment->set_range(min, max, 2, spectral_unit);
  reference_field->change_no_points(2);
  polarization_field->change_no_points(2);
  delta_sim.assign(static_cast<std::size_t>(no_points), 0.1f);
  psi_exp.assign(placeholder_points, placeholder_psi);
  delta_exp.assign(placeholder_points, placeholder_delta);
  // The placeholder measurement spans the simulation's range, so the interpolators have a valid
  // grid from the start.
  exp_min = min;
  exp_max = max;
  axis_object& x = *plotpara->x_axis;
  x.data_min = 500.0f;
  x.data_max = 5000.0f;
  x.tick_length = 1000.0f;
  x.decimals = 0;
  axis_object& y = *plotpara->y_axis;
  y.data_min = -1.5f;
  y.data_max = 1.5f;
  y.tick_length = 0.2f;
  y.decimals = 1;
  // The copies come after the axis settings, so that the backup and the Delta graph start with the
  // same ranges; frame and line mode are then changed for the Delta graph alone, before its own
  // backup is taken.
  plotpara_bu->copy_from_object(*plotpara);
  plotpara_delta = std::make_unique<xy_plotparameter_object>();
  plotpara_delta->copy_from_object(*plotpara);
  plotpara_delta->frame_mode = 0;
  plotpara_delta->line_mode = 3;
  plotpara_delta_bu = std::make_unique<xy_plotparameter_object>();
  plotpara_delta_bu->copy_from_object(*plotpara_delta);
}

TEllipsometry::~TEllipsometry() = default;

// The base class sets no_points, so delta_sim is sized after that call and from the member, not
// from n. Values already there are kept and new points start at 0.
void TEllipsometry::change_no_points(std::int32_t n) {
  TSpectrum_simulation::change_no_points(n);
  delta_sim.resize(static_cast<std::size_t>(no_points), 0.0f);
}

// Both channels and the count change together, since loops over no_exp_points index both vectors.
// The range stays, so another count means another point spacing.
void TEllipsometry::change_no_exp_points(std::int32_t n) {
  if (n < 0) n = 0;
  no_exp_points = n;
  psi_exp.resize(static_cast<std::size_t>(n), 0.0f);
  delta_exp.resize(static_cast<std::size_t>(n), 0.0f);
}

void TEllipsometry::set_measured_data(float new_min, float new_max, std::vector<float> psi, std::vector<float> delta) {
  // Channels of different length are refused before anything is touched; the rest of the class
  // relies on psi_exp, delta_exp and no_exp_points agreeing.
  if (psi.size() != delta.size()) return;
  exp_min = new_min;
  exp_max = new_max;
  no_exp_points = static_cast<std::int32_t>(psi.size());
  psi_exp = std::move(psi);
  delta_exp = std::move(delta);
  // New channel values no longer stem from the remembered degrees. Without this reset the next
  // change of type would overwrite them with the old measurement.
  measured_degrees_.reset();
}

namespace {

// The channels of measured degrees in a display type (false for the
// amplitude types).
bool channels_of_degrees(const ellipsometry_degrees& d, int type, std::vector<float>& a, std::vector<float>& b) {
  // The shorter of the two vectors sets the point count, so no index runs past either end.
  const std::size_t n = std::min(d.psi.size(), d.delta.size());
  a.resize(n);
  b.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::optional<ellipsometry_channels> v = measured_display_values(type, d.psi[j], d.delta[j], d.incidence_angle);
    if (!v) return false;
    a[j] = v->a;
    b[j] = v->b;
  }
  return true;
}

}  // namespace

bool TEllipsometry::take_measured_degrees(ellipsometry_degrees degrees) {
  std::vector<float> a, b;
  const int type = shown_display_type();
  // The conversion goes into local vectors, so a refusal leaves the present measurement untouched.
  if (!channels_of_degrees(degrees, type, a, b)) {
    user_interaction_service().show_message(object_name, elli_no_amplitude_from_psi_delta, message_kind::error);
    return false;
  }
  set_measured_data(degrees.min, degrees.max, std::move(a), std::move(b));
  // This has to follow set_measured_data, which clears the remembered degrees.
  measured_degrees_ = std::move(degrees);
  measured_degrees_type_ = type;
  return true;
}

void TEllipsometry::measured_channels_follow_display_type() {
  const int type = shown_display_type();
  if (!measured_degrees_ || measured_degrees_type_ == type) return;
  std::vector<float> a, b;
  // The amplitude types have no measured counterpart: the channels keep
  // what they hold, and follow again when another type is chosen.
  if (!channels_of_degrees(*measured_degrees_, type, a, b)) return;
  // The grid limits need no update, as the same points are merely expressed in other quantities.
  // The conversion starts from the degrees each time, so rounding does not pile up over several
  // changes of type.
  psi_exp = std::move(a);
  delta_exp = std::move(b);
  no_exp_points = static_cast<std::int32_t>(psi_exp.size());
  measured_degrees_type_ = type;
}

// Afterwards the channels hold plain Psi and Delta in degrees and the remembered copy is gone, so
// a later change of type leaves them alone. Without remembered degrees the channels stay as they
// are.
void TEllipsometry::measured_channels_back_to_degrees() {
  if (!measured_degrees_) return;
  ellipsometry_degrees d = std::move(*measured_degrees_);
  set_measured_data(d.min, d.max, std::move(d.psi), std::move(d.delta));
}

// lo and hi are in the spectrum's own unit, which is why the wavenumber is converted first. On 5
// points from 0 to 4, position 2.5 gives q = 2.5 and j = 2, halfway between the third and fourth
// value. Beyond the last point the last value is held.
float TEllipsometry::grid_interpol(const std::vector<float>& v, float lo, float hi, float wavenumber) const {
  const int n = static_cast<int>(v.size());
  if (n == 0) return 0.0f;
  if (n == 1 || hi == lo) return v.front();
  const float u = x_from_wavenumber(wavenumber);
  const float q = static_cast<float>((n - 1) * (static_cast<double>(u) - lo) / (static_cast<double>(hi) - lo));
  if (!std::isfinite(q)) return v.front();
  // The cast cuts toward zero: q = -0.5 gives j = 0 and extends the first segment backwards by
  // half a step, while q = -1.5 gives j = -1 and returns the first value.
  const int j = static_cast<int>(q);
  if (j < 0) return v.front();
  if (j < n - 1) return v[static_cast<std::size_t>(j)] + (q - j) * (v[static_cast<std::size_t>(j + 1)] - v[static_cast<std::size_t>(j)]);
  return v.back();
}

// Simulated channels are read over min to max, measured ones over exp_min to exp_max; this lets
// grids of different range and density be compared at one wavenumber.
float TEllipsometry::value1_interpol(float k) { return grid_interpol(y_data, min, max, k); }
float TEllipsometry::value2_interpol(float k) { return grid_interpol(delta_sim, min, max, k); }
float TEllipsometry::psi_exp_interpol(float k) const { return grid_interpol(psi_exp, exp_min, exp_max, k); }
float TEllipsometry::delta_exp_interpol(float k) const { return grid_interpol(delta_exp, exp_min, exp_max, k); }

void TEllipsometry::compile_formulas() {
  // The old trees go first, so a formula whose text was cleared or no longer compiles stops
  // acting. An empty tree means "leave the value" in manipulate and "unweighted" in the deviation.
  equation::delete_function(func);
  equation::delete_function(func2);
  equation::delete_function(weight_func);
  equation::delete_function(weight2);
  auto compile = [&](const std::string& text, equation::formula_ptr& tree, const char* what) {
    if (text.empty()) return;
    tree = equation::FunktionsAnalyse(text);
    if (!tree) message_board_message(object_name + ": Error in " + what + " - it is not applied");
  };
  compile(upper_case(formula_editor), func, "Psi formula");
  compile(upper_case(formula_editor2), func2, "Delta formula");
  compile(weight_editor, weight_func, "Psi weight formula");
  compile(weight_editor2, weight2, "Delta weight formula");
}

// Both formulas see the unmodified a and b, so the Delta formula does not depend on what the Psi
// formula made of its channel. A result that is not finite as a float falls back to the input
// value. The channels must already have no_points entries.
void TEllipsometry::manipulate(std::int32_t i, float x, float a, float b) {
  auto apply = [&](const equation::formula_ptr& f, float fallback) {
    if (!f) return fallback;
    const auto r = equation::function_call_complete(f.get(), x, a, b, 0, 0, 0, 0, d[0], d[1], d[2], d[3], d[4], d[5]);
    return std::isfinite(static_cast<float>(r.value)) ? static_cast<float>(r.value) : fallback;
  };
  y_data[static_cast<std::size_t>(i)] = apply(func, a);
  delta_sim[static_cast<std::size_t>(i)] = apply(func2, b);
}

void TEllipsometry::ellipse_over_grid(int n_angles, std::vector<float>& t, std::vector<float>& c,
                                      std::vector<float>& s) {
  const std::size_t n = no_points > 0 ? static_cast<std::size_t>(no_points) : 0;
  t.assign(n, 0.0f);
  c.assign(n, 0.0f);
  s.assign(n, 0.0f);
  if (n == 0) return;
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = wavenumber_from_point(static_cast<std::int32_t>(i));
  std::vector<layers::ellipsometric_values> v(n, {0.0f, 0.0f, 0.0f});  // a stack that computes nothing gives zeros
  const std::span<const float> all(x);
  if (n_angles == 0) {
    // Without a distribution the incidence angle and the stack's orientation stay as they are.
    layer_stack->calculate_ellipse_grid(all, incidence_angle, v);
    for (std::size_t i = 0; i < n; ++i) {
      t[i] = v[i].tan_psi;
      c[i] = v[i].cos_delta;
      s[i] = v[i].sin_delta;
    }
    return;
  }
  // each angle's grid prepared at that angle (a rough interface's factor may
  // follow the angle), summed with the weights in the list's order
  float last = incidence_angle;
  for (int k = 1; k <= n_angles; ++k) {
    last = angle_distribution->get_angle(k);
    const float w = angle_distribution->get_weight(k);
    // Cleared for each angle, so that an angle for which the stack computes nothing adds zeros and
    // not the values of the angle before.
    v.assign(n, {0.0f, 0.0f, 0.0f});
    layer_stack->calculate_ellipse_grid(all, last, v);
    for (std::size_t i = 0; i < n; ++i) {
      // The weights are used as given, without division by their sum: tan Psi 0.4 and 0.6 with
      // weights 0.5 each give 0.5. Cosine and sine are summed separately, so c^2 + s^2 can drop
      // below 1; Delta 0 and 180 in equal parts give c = 0 and s about 0.
      t[i] += w * v[i].tan_psi;
      c[i] += w * v[i].cos_delta;
      s[i] += w * v[i].sin_delta;
    }
  }
  // recalc converts to the display quantities after this call, so type 5 uses the last angle of
  // the distribution.
  incidence_angle = last;
  layer_stack->flip_stack = last > 90.0f && last <= 180.0f;
}

bool TEllipsometry::has_measured_data() const {
  const auto nonzero = [](float v) { return v != 0.0f; };
  const auto is = [](const std::vector<float>& v, float value) {
    return std::all_of(v.begin(), v.end(), [value](float x) { return x == value; });
  };
  // Exact comparison works because the constructor fills the vectors from these same constants.
  // One differing value among the 100 points is enough to count as a measurement.
  const bool placeholder = psi_exp.size() == placeholder_points && delta_exp.size() == placeholder_points &&
                           is(psi_exp, placeholder_psi) && is(delta_exp, placeholder_delta);
  return psi_exp.size() > 1 && !placeholder &&
         (std::any_of(psi_exp.begin(), psi_exp.end(), nonzero) ||
          std::any_of(delta_exp.begin(), delta_exp.end(), nonzero));
}

// The smoothing changes the channels in place, so a second call without refilling them would
// smooth twice; recalc refills both first. The result is a sum, which recalc divides by the point
// count.
float TEllipsometry::smoothed_deviation_sum() {
  resolution_smoothing(y_data, resolution, min, max);
  resolution_smoothing(delta_sim, resolution, min, max);
  float sum = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float y1 = y_data[static_cast<std::size_t>(i)], y2 = delta_sim[static_cast<std::size_t>(i)];
    const float d1 = y1 - psi_exp_interpol(x), d2 = y2 - delta_exp_interpol(x);
    // Weights apply when both formulas compiled; a single one is ignored. With differences 0.1 and
    // 0.2 the unweighted term is 0.05, with weights 2 and 1 it is 0.06. The weight formulas
    // receive xval(i) and the simulated value, not the measured one.
    if (weight_func && weight2) {
      const float X = xval(i);
      const double w1 = equation::FunktionsBerechnung(weight_func.get(), X, y1).value;
      const double w2 = equation::FunktionsBerechnung(weight2.get(), X, y2).value;
      sum += static_cast<float>(w1 * d1 * d1 + w2 * d2 * d2);
    } else {
      sum += d1 * d1 + d2 * d2;
    }
  }
  return sum;
}

// Works at the single incidence_angle, without the angle distribution, and neither smooths nor
// updates fit_deviation. Each early return leaves both channels with their former values.
void TEllipsometry::amplitude_mode() {
  compile_formulas();
  if (!parameters_ok() || !layer_stack || !layer_stack->prepare_layer_list_new()) {
    if (show_error_message_popups) report_check_layer_parameters();
    return;
  }
  layers::computational_list& comp = layer_stack->comp;
  if (!comp.space_list.empty()) {
    show_error_message("Computation of amplitude reflection coefficients can be done for completely coherent stacks "
                       "only.\n\rPlese remove all thick, incoherent layers from the stack definition!");
    return;
  }
  // One interface entry spans the coherent stack; its top and bottom layer indices bound the
  // recursion below.
  if (comp.interface_list.size() != 1) {
    show_error_message("There must be exactly 1 interface. This is not the case - sorry, nothing computed.");
    return;
  }
  const std::uint8_t pol = spectrum_type == 10 ? 0 : 1;
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  delta_sim.resize(static_cast<std::size_t>(no_points), 0.0f);
  // The whole grid at once, prepared at (wavenumber, angle); the amplitude
  // recursion needs eps and the generalized index q of every entry at each
  // point and nothing else of the intensity computation.
  const std::size_t n = no_points > 0 ? static_cast<std::size_t>(no_points) : 0;
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = wavenumber_from_point(static_cast<std::int32_t>(i));
  std::vector<layers::complex> r(n, {0.0, 0.0});
  const layers::an_interface& part = comp.interface_list.front();
  layer_stack->coherent_reflection_grid(x, incidence_angle, pol, part.layer_index_top, part.layer_index_bottom, r);
  for (std::size_t i = 0; i < n; ++i)
    manipulate(static_cast<std::int32_t>(i), x[i], static_cast<float>(r[i].real()), static_cast<float>(r[i].imag()));
  set_display_axis_texts();
}

void TEllipsometry::recalc() {
  use_angle_distribution = angle_distribution->get_no_points() > 0;
  // An earlier run over an angle distribution may have left the stack turned for its last angle,
  // so the spectrum's own setting is put back first.
  if (layer_stack) layer_stack->flip_stack = flip_stack;
  // Placed before the early returns, so the measured curves change their quantities even when the
  // simulation cannot be computed.
  measured_channels_follow_display_type();
  if (!configuration_still_ok) return;
  if (spectrum_type == 10 || spectrum_type == 11) {
    amplitude_mode();
    return;
  }
  if (!parameters_ok() || !layer_stack || !layer_stack->prepare_layer_list(true)) {
    if (show_error_message_popups) report_check_layer_parameters();
    return;
  }
  compile_formulas();
  // manipulate writes by index and does not grow the vectors, so both get their size here.
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  delta_sim.resize(static_cast<std::size_t>(no_points), 0.0f);
  const int n_angles = angle_distribution->get_no_points();
  const int type = spectrum_type;
  std::vector<float> t, c, s;
  ellipse_over_grid(n_angles, t, c, s);
  for (std::int32_t i = 0; i < no_points; ++i) {
    const std::size_t p = static_cast<std::size_t>(i);
    // incidence_angle is read after ellipse_over_grid, which may have changed it.
    const ellipsometry_channels v = ellipsometry_display_values(type, t[p], c[p], s[p], incidence_angle);
    manipulate(i, wavenumber_from_point(i), v.a, v.b);
  }
  const float sum = smoothed_deviation_sum();
  fit_deviation = no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
  data_changed = true;
  set_display_axis_texts();
}

// The order of the suffixes must match the cases of spectrum_value_for_equations: 0 and 1 are Psi,
// 2 and 3 Delta, simulated before measured. The name is upper case, like the channel formulas when
// they are compiled.
std::string TEllipsometry::spectrum_name_for_equations(int index) {
  static const char* suffix[] = {"(psi, simulated)", "(psi, measured)", "(delta, simulated)", "(delta, measured)"};
  if (index < 0 || index > 3) return {};
  return upper_case(object_name + suffix[index]);
}

float TEllipsometry::spectrum_value_for_equations(int index, float x) {
  switch (index) {
    case 0: return value1_interpol(x);
    case 1: return psi_exp_interpol(x);
    case 2: return value2_interpol(x);
    case 3: return delta_exp_interpol(x);
    default: return 0.0f;
  }
}

// The result tells whether the request was meant for this function, not whether it succeeded: a
// position that cannot be read shows a message, leaves the_number alone and still returns true.
bool TEllipsometry::evaluate_request(const std::string& arg, float& the_number) {
  const std::string l = lower_case(arg);
  const bool psi = l.substr(0, 6) == "psi at";
  const bool delta = l.substr(0, 8) == "delta at";
  if (!psi && !delta) return false;
  float wn = 0.0f;
  if (wavenumber_from_strings(item_from_string(arg, 3), item_from_string(arg, 4), wn))
    the_number = psi ? value1_interpol(wn) : value2_interpol(wn);
  else
    user_interaction_service().show_message(object_name, "Error in function evaluation! Argument:" + arg);
  return true;
}

bool TEllipsometry::fill_field(const std::string& field_name, int np, float minimum, float maximum,
                               spec_unit_type unit, std::vector<float>& values) {
  if (!function_string_names(field_name, object_name)) return false;
  const std::string arg = lower_case(argument_from_function_string(field_name));
  // This numbering is local and differs from the equation indices: here 1 is simulated Delta and 2
  // is measured Psi.
  int which = -1;
  if (arg == "psi, simulated") which = 0;
  else if (arg == "delta, simulated") which = 1;
  else if (arg == "psi, measured") which = 2;
  else if (arg == "delta, measured") which = 3;
  // The name belongs to this spectrum, so the request counts as handled, yet an unknown channel or
  // a count below 1 leaves values unchanged.
  if (which < 0 || np < 1) return true;
  values.assign(static_cast<std::size_t>(np), 0.0f);
  for (int k = 0; k < np; ++k) {
    // Both ends are included: 5 points from 1000 to 2000 lie 250 apart. A single point sits at the
    // minimum, which avoids dividing by zero.
    const float pos = np > 1 ? minimum + (maximum - minimum) * k / (np - 1) : minimum;
    const float wn = wavenumber_from_spectral_position(pos, unit);
    values[static_cast<std::size_t>(k)] = which == 0   ? value1_interpol(wn)
                                          : which == 1 ? value2_interpol(wn)
                                          : which == 2 ? psi_exp_interpol(wn)
                                                       : delta_exp_interpol(wn);
  }
  return true;
}

// Two zero points keep the interpolators working, while has_measured_data reports false because
// every value is zero.
void TEllipsometry::delete_measurement() { set_measured_data(min, max, {0.0f, 0.0f}, {0.0f, 0.0f}); }

void TEllipsometry::use_simulated_data_as_measured_data() {
  // The channels are passed by value, so the measured data are copies and later simulations do not
  // alter them. Remembered degrees are dropped on the way.
  set_measured_data(min, max, y_data, delta_sim);
  update_data();
}

void TEllipsometry::store_config(object_stream& s) {
  // The formulas of the two channels share one text, Psi before Delta, separated by a line feed;
  // load_config cuts it there again.
  store_spectrum_record(s, formula_editor + "\n" + formula_editor2, weight_editor + "\n" + weight_editor2);
  plotpara_delta->store_config(s);
  for (std::int32_t i = 0; i < no_points; ++i) {
    // Exactly no_points pairs are written, filled up with zeros if a channel is shorter, because
    // loading reads that many and would otherwise lose its place in the stream.
    s.write_f32(i < static_cast<std::int32_t>(y_data.size()) ? y_data[static_cast<std::size_t>(i)] : 0.0f);
    s.write_f32(i < static_cast<std::int32_t>(delta_sim.size()) ? delta_sim[static_cast<std::size_t>(i)] : 0.0f);
  }
  s.write_f32(exp_min);
  s.write_f32(exp_max);
  // The count precedes the pairs and tells the loader how many to read. The channels are stored in
  // their present quantities, without the degrees they may come from.
  s.write_i32(no_exp_points);
  for (std::int32_t j = 0; j < no_exp_points; ++j) {
    s.write_f32(psi_exp[static_cast<std::size_t>(j)]);
    s.write_f32(delta_exp[static_cast<std::size_t>(j)]);
  }
  s.write_bool(lock_graphics);
  if (generation_from(program_object_version, gate_ellipsometry_delta_index)) s.write_i32(spectrometer_spectrum_index_delta);
  s.write_u8(1);
}

void TEllipsometry::load_config(object_stream& s) {
  std::string joined;
  load_spectrum_record(s, joined);
  // The joined text has the form F1 LF F2 CR W1 LF W2: the carriage return parts manipulation from
  // weight, the line feed Psi from Delta. Where a separator is absent, the first part takes the
  // whole text and the second is empty.
  const std::size_t cr = joined.find('\r');
  const std::string manipulation = joined.substr(0, cr);
  const std::string weight = cr == std::string::npos ? std::string() : joined.substr(cr + 1);
  auto split = [](const std::string& text, std::string& a, std::string& b) {
    const std::size_t lf = text.find('\n');
    a = text.substr(0, lf);
    b = lf == std::string::npos ? std::string() : text.substr(lf + 1);
  };
  split(manipulation, formula_editor, formula_editor2);
  split(weight, weight_editor, weight_editor2);
  plotpara_delta->load_config(s);
  plotpara_delta_bu->copy_from_object(*plotpara_delta);
  // 8 is the byte size of one pair of 32-bit floats; the check comes before the vectors are sized
  // by the point count.
  s.require(static_cast<std::size_t>(no_points), 8, "simulated channels");
  y_data.resize(static_cast<std::size_t>(no_points));
  delta_sim.resize(static_cast<std::size_t>(no_points));
  for (std::int32_t i = 0; i < no_points; ++i) {
    y_data[static_cast<std::size_t>(i)] = s.read_f32();
    delta_sim[static_cast<std::size_t>(i)] = s.read_f32();
  }
  const float e_min = s.read_f32(), e_max = s.read_f32();
  const std::int32_t n = s.read_count32(8, "measured points");
  std::vector<float> psi(static_cast<std::size_t>(n)), delta(static_cast<std::size_t>(n));
  for (std::int32_t j = 0; j < n; ++j) {
    psi[static_cast<std::size_t>(j)] = s.read_f32();
    delta[static_cast<std::size_t>(j)] = s.read_f32();
  }
  // Going through set_measured_data sets range, count and channels together and forgets degrees
  // from before loading, so loaded channels do not follow a later change of type.
  set_measured_data(e_min, e_max, std::move(psi), std::move(delta));
  lock_graphics = s.read_bool();
  // Files older than the gate do not contain this index; reading it there would shift the rest of
  // the stream, so it becomes 0.
  spectrometer_spectrum_index_delta =
      generation_from(file_object_version, gate_ellipsometry_delta_index) ? s.read_i32() : 0;
  // The closing byte is read and dropped, which leaves the stream right behind this record.
  s.read_u8();
}
