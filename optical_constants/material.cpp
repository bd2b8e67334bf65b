/*
 * Holds a material's dielectric function on a grid and derives n, k, absorption and energy loss
 * from it for plots, formulas and other callers. Values at a free wavenumber come from
 * interpolation, while the display buffers are filled for the quantity that display_quantity
 * selects. Files are read into a record first and applied afterwards, with file_object_version
 * deciding which blocks are present, so code that changes this shared value has to mind putting it
 * back. The template is built for two field bases, and form_based picks the branches that differ
 * between them.
 */
#include "optical_constants/material.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/asked_numbers.h"
#include "core/program_settings.h"
#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/word_table.h"
#include "core/stream_strings.h"
#include "spectra/field_graph.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/material_workbook.h"
#include "optical_constants/nk_file_imports.h"

namespace {

constexpr long double four_pi = 12.566370614359172L;

// Describes how one property is asked for. The scale links the stored unit with the unit in the
// prompt: a stored specific heat of 4186 is shown as 4.186, and an entry of 4.186 is divided by
// 0.001 to give 4186 again.
struct property_entry {
  const char* prompt;
  int decimals;
  double shown_scale;  // shown = value * shown_scale; stored = entry / shown_scale
  const char* refusal;
};

property_entry property_table(material_property p) {
  switch (p) {
    case material_property::thermal_conductivity:
      return {"Thermal conductivity [W/(m*K)]", 6, 1.0, "Illegal thermal conductivity value: "};
    case material_property::density: return {"Density [kg/m^3]", 3, 1.0, "Illegal density value: "};
    case material_property::dynamic_viscosity:
      return {"Dynamic viscosity [10^-5 kg/(m*s)]", 3, 100000.0, "Illegal dynamic viscosity value: "};
    case material_property::specific_heat:
      return {"Specific heat [10^3 J/(kg*K)]", 3, 0.001, "Illegal specific heat value: "};
    case material_property::electrical_conductivity:
      return {"Electrical conductivity [1/Ohm cm]", 6, 1.0, "Invalid electrical conductivity value: "};
    case material_property::etch_rate: return {"Etch rate [nm/s]", 5, 1.0, "Illegal etch rate value: "};
    case material_property::deposition_rate:
      return {"Deposition rate [nm/s]", 5, 1.0, "Illegal deposition rate value: "};
  }
  // Reached for a value outside the enumeration; the scale of 1 keeps the division by shown_scale
  // defined.
  return {"", 3, 1.0, ""};
}

}  // namespace

// Takes the complex square root of eps1 + i eps2 in polar form: the root of the modulus and half
// the angle. For 3 + 4i the modulus is 5, r is 2.236 and the result is n = 2, kappa = 1.
void n_kappa_from_eps(float eps1, float eps2, float& n, float& kappa) {
  const double r = std::sqrt(std::hypot(static_cast<double>(eps1), static_cast<double>(eps2)));
  // Zero has no angle of its own, so the result is set directly.
  if (r == 0.0) {
    n = kappa = 0.0f;
    return;
  }
  double phi = std::atan2(static_cast<double>(eps2), static_cast<double>(eps1));  // (-pi, pi]
  // Moving the angle to [0, 2 pi) puts the half angle in [0, pi), where the sine is not negative,
  // so kappa does not come out negative. For a negative eps2 the sign goes to n instead: 3 - 4i
  // gives n = -2, kappa = 1.
  if (phi < 0.0) phi += 2.0 * M_PI;                                               // [0, 2 pi)
  n = static_cast<float>(r * std::cos(phi / 2.0));
  kappa = static_cast<float>(r * std::sin(phi / 2.0));
}

// The imaginary part of -1/eps, which is eps2 / |eps|^2. For 3 + 4i this is 4 / 25 = 0.16; eps = 0
// gives 0 instead of a division by zero.
float loss_from_eps(float eps1, float eps2) {
  const double d = static_cast<double>(eps1) * eps1 + static_cast<double>(eps2) * eps2;
  if (d == 0.0) return 0.0f;
  return static_cast<float>(static_cast<double>(eps2) / d);
}

// Shows a dialog when a person is there to answer it and otherwise writes to the message board.
// The error flag changes the kind of dialog and has no effect on the board.
void report_recalculation_problem(const std::string& text, bool error) {
  user_interaction& ui = user_interaction_service();
  if (ui.interactive()) ui.show_message("", text, error ? message_kind::error : message_kind::warning);
  else message_board_message(text);
}

// ---------------------------------------------------------------------------

template <class Field>
basic_dielectric_function<Field>::basic_dielectric_function(std::string name)
    : base_field(std::move(name)), display_plotpara(std::make_unique<xy_plotparameter_object>()) {
  this->type_spec = type_name_imported_df;
  this->min = 200.0f;
  this->max = 2500.0f;
  this->spectral_unit = spec_unit_type::nanometer;
  xy_plotparameter_object& pr = *this->plotpara_real;
  axis_object& x = *pr.x_axis;
  axis_object& y = *pr.y_axis;
  x.name = x.text = axisstring_from_unit(spec_unit_type::nanometer);
  x.unit_str = unitstring_from_unit(spec_unit_type::nanometer);
  x.offset = 50;
  y.name = y.text = "Dielectric function";
  y.offset = 30;
  x.letter_height = y.letter_height = 7;
  pr.title.clear();
  if constexpr (form_based) {
    x.data_min = 200;
    x.data_max = 2500;
    x.tick_length = 500;
    x.decimals = 0;
    y.data_min = 0;
    y.data_max = 3;
    y.tick_length = 0.5f;
    y.decimals = 1;
    pr.pen_data = 4;
    this->plotpara_imag->pen_data = 2;
    this->plotpara_imag->line_mode = 3;
  } else {
    x.data_max = 1.0f;
    x.tick_length = 0.2f;
    x.decimals = 1;
    pr.pen_data = 1;
    this->plotpara_imag->pen_data = 2;
    this->plotpara_imag->line_mode = 1;
  }
  // Copied after the axis settings above so that the display parameters start out with the same
  // axes and pens.
  display_plotpara->copy_from_object(pr);
  resize_display_buffers();
}

template <class Field>
basic_dielectric_function<Field>::~basic_dielectric_function() = default;

// Gives the four derived curves one entry per grid point, which update_extra_fields relies on when
// it indexes them. Existing entries keep their old values, so a resize alone does not bring a
// curve up to date. A negative point count is taken as 0.
template <class Field>
void basic_dielectric_function<Field>::resize_display_buffers() {
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(this->no_points, 0));
  ri_n.resize(n, 0.0f);
  ri_k.resize(n, 0.0f);
  alpha.resize(n, 0.0f);
  loss.resize(n, 0.0f);
}

template <class Field>
void basic_dielectric_function<Field>::change_no_points(std::int32_t n) {
  // The base class changes no_points, from which the buffer size is then taken.
  base_field::change_no_points(n);
  resize_display_buffers();
}

template <class Field>
void basic_dielectric_function<Field>::get_n_kappa(float wavenumber, float& n, float& kappa) const {
  // Starts from the vacuum values, which give n = 1 and kappa = 0 if interpol leaves them as they
  // are.
  float re = 1.0f, im = 0.0f;
  this->interpol(wavenumber, re, im);
  n_kappa_from_eps(re, im, n, kappa);
}

// Absorption coefficient as 4 pi k times the wavenumber, in 1/cm for a wavenumber in 1/cm. With k
// = 0.1 at 10000 1/cm the result is about 12566.
template <class Field>
float basic_dielectric_function<Field>::intensity_absorption(float wavenumber) const {
  float n, k;
  get_n_kappa(wavenumber, n, k);
  return static_cast<float>(four_pi * k * wavenumber);
}

// Works on the stored grid value without interpolation, and gives 0 for an index outside the data.
template <class Field>
float basic_dielectric_function<Field>::intensity_absorption_at_point(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(this->real_data.size())) return 0.0f;
  float n, k;
  n_kappa_from_eps(this->real_data[static_cast<std::size_t>(i)], this->imag_data[static_cast<std::size_t>(i)], n, k);
  return static_cast<float>(four_pi * k * this->wavenumber_from_point(i));
}

template <class Field>
float basic_dielectric_function<Field>::energy_loss(float wavenumber) const {
  float re = 1.0f, im = 0.0f;
  this->interpol(wavenumber, re, im);
  return loss_from_eps(re, im);
}

// Finds a wavenumber where the absorption crosses 1e4 by halving an index interval and then
// interpolating linearly between the two neighbours left. The result is 0 when there are fewer
// than two points or when the end points do not lie on opposite sides of the target. If the curve
// crosses several times, one of the crossings is returned.
template <class Field>
float basic_dielectric_function<Field>::wavenumber_alpha1e4() {
  constexpr float target = 1.0e4f;
  const std::int32_t n = static_cast<std::int32_t>(this->real_data.size());
  if (n < 2) return 0.0f;
  const float a0 = intensity_absorption_at_point(0);
  const float a1 = intensity_absorption_at_point(n - 1);
  std::int32_t i_lo, i_hi;
  float a_lo, a_hi;
  // lo and hi are ordered by absorption, not by index, so i_lo may be the larger index. This lets
  // the search work on grids where the absorption falls as the index rises.
  if (a0 <= a1) {
    i_lo = 0, a_lo = a0, i_hi = n - 1, a_hi = a1;
  } else {
    i_lo = n - 1, a_lo = a1, i_hi = 0, a_hi = a0;
  }
  // Written as a negated condition so that a NaN at either end also gives 0.
  if (!(a_lo < target && a_hi > target)) return 0.0f;
  // Throughout the loop a_lo < target < a_hi holds. An index distance of at least 2 puts mid
  // strictly between the ends, so the interval shrinks on each pass.
  while (std::abs(i_hi - i_lo) >= 2) {
    const std::int32_t mid = (i_lo + i_hi) / 2;
    const float a = intensity_absorption_at_point(mid);
    if (a < target) {
      i_lo = mid, a_lo = a;
    } else if (a > target) {
      i_hi = mid, a_hi = a;
    } else {
      return this->wavenumber_from_point(mid);  // exactly on the crossing
    }
  }
  const double nu_lo = this->wavenumber_from_point(i_lo);
  const double nu_hi = this->wavenumber_from_point(i_hi);
  // With 8000 at 12000 1/cm and 12000 at 12100 1/cm the crossing is placed halfway, at 12050. The
  // bounds are strict, so the divisor is not zero.
  return static_cast<float>(nu_lo + (nu_hi - nu_lo) * (target - a_lo) / (static_cast<double>(a_hi) - a_lo));
}

// Answers formula requests such as "n at", followed by a position and its unit as items 3 and 4.
// True means that the request was recognised, not that value was set: after a bad position the
// error is shown, value stays as it was and the result is still true. False means the request is
// not one of those handled here.
template <class Field>
bool basic_dielectric_function<Field>::evaluate_request(const std::string& request, float& value) {
  const std::string r = lower_case(request);
  int kind = -1;  // 0 n, 1 k, 2 alpha
  if (r.starts_with("n at")) kind = 0;
  else if (r.starts_with("k at")) kind = 1;
  else if (r.starts_with("alpha at")) kind = 2;
  if (kind >= 0) {
    float wn = 0.0f;
    if (!wavenumber_from_strings(item_from_string(request, 3), item_from_string(request, 4), wn)) {
      show_error_message("Error in function evaluation! Argument:" + request);
      return true;
    }
    float n, k;
    switch (kind) {
      case 0: get_n_kappa(wn, n, k); value = n; break;
      case 1: get_n_kappa(wn, n, k); value = k; break;
      default: value = intensity_absorption(wn); break;
    }
    return true;
  }
  if constexpr (!form_based) {
    if (r.starts_with("alpha1e4")) {
      value = wavenumber_alpha1e4();
      return true;
    }
    if (r.starts_with("gervais_condition")) {
      value = gervais_condition();
      return true;
    }
  }
  return false;
}

// Fills the buffers of the quantity on display and leaves the others as they were, so a buffer can
// be trusted only after this ran with its quantity selected. The dielectric function itself needs
// no buffer, and its loop ends at the first point.
template <class Field>
void basic_dielectric_function<Field>::update_extra_fields() {
  resize_display_buffers();
  const std::int32_t n = this->no_points;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float wn = this->wavenumber_from_point(i);
    switch (display_quantity) {
      case 1: get_n_kappa(wn, ri_n[k], ri_k[k]); break;
      case 2: alpha[k] = intensity_absorption(wn); break;
      case 3: loss[k] = energy_loss(wn); break;
      default: return;
    }
  }
}

template <class Field>
void basic_dielectric_function<Field>::do_plot(drawing_surface& /*canvas*/) {
  update_extra_fields();
  xy_plotparameter_object& re = *this->plotpara_real;
  xy_plotparameter_object& im = *this->plotpara_imag;
  // With this setting the program-wide pens and line modes are written into the material's own
  // plot parameters, so they remain there after the plot.
  if (const program_settings& settings = program_wide_settings(); settings.always_use_default_pens) {
    re.pen_data = static_cast<std::int16_t>(settings.default_pen_optical_constants_real_part);
    re.line_mode = static_cast<std::int16_t>(settings.default_line_mode_optical_constants_real_part);
    im.pen_data = static_cast<std::int16_t>(settings.default_pen_optical_constants_imaginary_part);
    im.line_mode = static_cast<std::int16_t>(settings.default_line_mode_optical_constants_imaginary_part);
  }
  if (translating()) {
    re.translate(::translate);
    im.translate(::translate);
  }
  // Frame mode 10 gives the second curve a y axis of its own; the axis texts and the shared ranges
  // below depend on it.
  const bool own_axis = im.frame_mode == 10;
  const std::vector<float>* first = &this->real_data;
  const std::vector<float>* second = &this->imag_data;
  switch (display_quantity) {
    case 1:
      first = &ri_n;
      second = &ri_k;
      re.y_axis->text = own_axis ? "n" : "Refractive index (n + i k)";
      if (own_axis) im.y_axis->text = "k";
      break;
    case 2:
      first = &alpha;
      // Absorption and loss are single curves, so there is no second one to draw.
      second = nullptr;
      re.y_axis->text = "Absorption coefficient [1/cm]";
      break;
    case 3:
      first = &loss;
      second = nullptr;
      re.y_axis->text = "Energy loss function";
      break;
    default: re.y_axis->text = "Dielectric function"; break;
  }
  const std::int32_t n = this->no_points;
  bare_plot({}, *first, true, this->min, this->max, n, re);
  if (!second) return;
  // Makes the second curve's axis lie on the first one's. Position and length are copied in both
  // cases, the value range only when range is true.
  const auto follow = [](axis_object& to, const axis_object& from, bool range) {
    to.offset = from.offset;
    to.len = from.len;
    if (!range) return;
    to.data_min = from.data_min;
    to.data_max = from.data_max;
    to.decimals = from.decimals;
  };
  // In frame mode 0 both curves share both axes, so the second must use the same ranges or it
  // would be drawn to another scale. With its own y axis it shares the x range but keeps its own y
  // range.
  if (im.frame_mode == 0) {
    follow(*im.x_axis, *re.x_axis, true);
    follow(*im.y_axis, *re.y_axis, true);
  } else if (own_axis) {
    follow(*im.x_axis, *re.x_axis, true);
    follow(*im.y_axis, *re.y_axis, false);
  }
  bare_plot({}, *second, true, this->min, this->max, n, im);
}

template <class Field>
void basic_dielectric_function<Field>::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  xy_plotparameter_object& re = *this->plotpara_real;
  xy_plotparameter_object& im = *this->plotpara_imag;
  // With its own y axis the imaginary part's frame takes its curve's pen,
  // and the real curve the pen of its frame, so each axis reads like its curve.
  if (im.frame_mode == 10) {
    re.pen_data = re.pen_frame;
    im.pen_frame = im.pen_data;
  }
  // The base class scales real_data and imag_data itself; the derived quantities need their
  // buffers filled first.
  if (display_quantity == 0) {
    base_field::auto_scale_graphics(scale_x_axis, scale_y_axis);
    return;
  }
  update_extra_fields();
  const std::vector<float>& first = display_quantity == 1 ? ri_n : display_quantity == 2 ? alpha : loss;
  const std::vector<float>* second = display_quantity == 1 ? &ri_k : nullptr;
  if (scale_x_axis) autoscale_axis(*re.x_axis, this->min, this->max);
  at_least_5_mm(*re.x_axis);
  at_least_5_mm(*re.y_axis);
  float lo = 0.0f, hi = 0.0f;
  if (im.frame_mode != 10) {
    if (scale_y_axis) {
      // On a shared axis the range has to cover both curves: n from 1.5 to 2.5 and k from 0 to 0.8
      // are scaled together from 0 to 2.5.
      std::vector<float> both(first);
      if (second) both.insert(both.end(), second->begin(), second->end());
      value_range(both.data(), static_cast<int>(both.size()), lo, hi);
      autoscale_axis(*re.y_axis, lo, hi);
    }
    im.copy_from_object(re);
    // The copy has just overwritten frame mode and pen with those of the first curve, so both are
    // set after it. Otherwise the second curve could not be told apart by its pen.
    im.frame_mode = 0;
    im.pen_data = 2;
  } else {
    im.x_axis->copy_from_object(*re.x_axis);
    // With separate y axes the two curves are scaled independently, so a small k is not flattened
    // by a large n.
    if (scale_y_axis) {
      value_range(first.data(), static_cast<int>(first.size()), lo, hi);
      autoscale_axis(*re.y_axis, lo, hi);
      if (second) {
        value_range(second->data(), static_cast<int>(second->size()), lo, hi);
        autoscale_axis(*im.y_axis, lo, hi);
      }
    }
  }
  redraw_field(*this);
}

template <class Field>
float basic_dielectric_function<Field>::conductivity() {
  return electrical_conductivity;
}

// Reciprocal of the conductivity, capped at 1e20. The cap joins on without a jump, since 1 / 1e-20
// is 1e20, and it also covers zero and negative conductivities.
template <class Field>
float basic_dielectric_function<Field>::resistivity() {
  const float c = conductivity();
  if (c <= 1e-20f) return 1e20f;
  return 1.0f / c;
}

// Samples one quantity at np positions for a function string that names this material. False means
// the string names another object. An unknown quantity gives true and leaves values untouched, so
// callers cannot take true as proof of new data.
template <class Field>
bool basic_dielectric_function<Field>::fill_field(const std::string& function_string, int np, float minimum,
                                                  float maximum, spec_unit_type unit, std::vector<float>& values) {
  if (!function_string_names(function_string, this->object_name)) return false;
  const std::string q = lower_case(argument_from_function_string(function_string));
  int kind;
  if (q == "real part df") kind = 0;
  else if (q == "imaginary part df") kind = 1;
  else if (q == "n") kind = 2;
  else if (q == "k") kind = 3;
  else if (q == "alpha") kind = 4;
  else if (q == "energy loss") kind = 5;
  else return true;
  if (np < 0) np = 0;
  values.assign(static_cast<std::size_t>(np), 0.0f);
  for (int i = 0; i < np; ++i) {
    // Positions are given in the caller's unit, whereas the interpolation and the derived
    // quantities work on wavenumbers.
    const float wn = wavenumber_from_spectral_position(fill_position(i, np, minimum, maximum), unit);
    float re = 1.0f, im = 0.0f, n = 0.0f, k = 0.0f;
    float& v = values[static_cast<std::size_t>(i)];
    switch (kind) {
      case 0: this->interpol(wn, re, im); v = re; break;
      case 1: this->interpol(wn, re, im); v = im; break;
      case 2: get_n_kappa(wn, n, k); v = n; break;
      case 3: get_n_kappa(wn, n, k); v = k; break;
      case 4: v = intensity_absorption(wn); break;
      default: v = energy_loss(wn); break;
    }
  }
  return true;
}

template <class Field>
float basic_dielectric_function<Field>::property_value(material_property p) const {
  switch (p) {
    case material_property::thermal_conductivity: return thermal_conductivity;
    case material_property::density: return density;
    case material_property::dynamic_viscosity: return dynamic_viscosity;
    case material_property::specific_heat: return specific_heat;
    case material_property::electrical_conductivity: return electrical_conductivity;
    case material_property::etch_rate: return etch_rate;
    case material_property::deposition_rate: return deposition_rate;
  }
  return 0.0f;
}

namespace {
// Stores a property entered in the unit it is asked in.
template <class Field>
void store_entered_property(basic_dielectric_function<Field>& d, material_property p, float entered) {
  // The inverse of the scaling used for display: a viscosity entered as 1.8 in units of 10^-5 is
  // stored as 0.000018.
  const auto stored = static_cast<float>(entered / property_table(p).shown_scale);
  switch (p) {
    case material_property::thermal_conductivity: d.thermal_conductivity = stored; break;
    case material_property::density: d.density = stored; break;
    case material_property::dynamic_viscosity: d.dynamic_viscosity = stored; break;
    case material_property::specific_heat: d.specific_heat = stored; break;
    case material_property::electrical_conductivity: d.electrical_conductivity = stored; break;
    case material_property::etch_rate: d.etch_rate = stored; break;
    case material_property::deposition_rate: d.deposition_rate = stored; break;
  }
}

// An entry (in the unit it is asked in) the property can keep: positive,
// and a normal Single also in the stored unit (a viscosity of 1e-34 in
// 10^-5 kg/(m s) would be kept as a subnormal, a specific heat of 1e36 in
// 10^3 J/(kg K) as infinity).
bool property_storable(material_property p, float entered) {
  // The test is made on the scaled Single, the value that is really kept. A NaN fails the
  // comparison with 0.
  return entered > 0.0f && std::isnormal(static_cast<float>(entered / property_table(p).shown_scale));
}

std::string property_refusal(const property_entry& e, const std::string& text) {
  return e.refusal + text + "   Current setting is not changed. Try again!";
}
}  // namespace

// Sets a property from a text without asking. It applies the same limits and refusal text as
// enter_property, and a refused text leaves the property unchanged.
template <class Field>
bool basic_dielectric_function<Field>::set_property_from_text(material_property p, const std::string& text) {
  // Refused as the asked property is: a Single must keep the entry.
  const auto v = single_kept(text);
  // The empty result must be tested first, because *v is not valid without a value.
  if (!v || !property_storable(p, *v)) {
    user_interaction_service().show_message(this->object_name, property_refusal(property_table(p), text),
                                            message_kind::warning);
    return false;
  }
  store_entered_property(*this, p, *v);
  return true;
}

// Asks for a property with the current value as the suggestion, converted to the unit of the
// prompt. Without an accepted answer the property stays as it is and the result is false.
template <class Field>
bool basic_dielectric_function<Field>::enter_property(material_property p) {
  const property_entry e = property_table(p);
  const auto shown = static_cast<float>(property_value(p) * e.shown_scale);
  const auto v = ask_single(this->object_name, e.prompt, trim(single_to_string(shown, 12, e.decimals)),
                            {.minimum = 0.0, .minimum_excluded = true},
                            refusals_saying([&e](const std::string& text) { return property_refusal(e, text); }),
                            [p](float entered) { return property_storable(p, entered); });
  if (!v) return false;
  store_entered_property(*this, p, *v);
  return true;
}

// Ignores a quantity outside 0 to 3. The choice is stored first because filling the buffers,
// scaling and plotting all go by it.
template <class Field>
void basic_dielectric_function<Field>::set_display_quantity(std::int32_t quantity) {
  if (quantity < 0 || quantity > 3) return;
  display_quantity = quantity;
  update_extra_fields();
  this->auto_scale_graphics(true, true);
  drawing().paint_mode = 10;
  this->update_plot();
}

// Real and imaginary part of each grid point can be fitted, but they are offered only when
// pointwise_fit is on. A grid of 100 points then has 200 parameters.
template <class Field>
int basic_dielectric_function<Field>::no_of_fit_parameters() {
  return pointwise_fit ? 2 * this->no_points : 0;
}

// Parameter j addresses point j div 2: its real part for even j, its
// imaginary part for odd j. Numbers whose point lies beyond the grid
// (j = 2N) address nothing.
template <class Field>
std::string basic_dielectric_function<Field>::name_of_fit_parameter(int n) {
  // Number 7 is named as the imaginary part of data point 3, number 6 as the real part of the same
  // point.
  return this->object_name + (n % 2 == 0 ? ": Real part of data point " : ": Imaginary part of data point ") +
         std::to_string(n / 2);
}

template <class Field>
void basic_dielectric_function<Field>::get_fit_parameter(int n, int& decimals, float& value) {
  decimals = 8;
  value = 0.0f;
  const int i = n / 2;
  // The sign has to be tested on n: integer division rounds toward zero, so n = -1 would give
  // point 0 and pass the upper limit. An unused number reports the value 0.
  if (n < 0 || i >= static_cast<int>(this->real_data.size())) return;
  value = (n % 2 == 0 ? this->real_data : this->imag_data)[static_cast<std::size_t>(i)];
}

template <class Field>
void basic_dielectric_function<Field>::set_fit_parameter(int n, float value) {
  const int i = n / 2;
  if (n < 0 || i >= static_cast<int>(this->real_data.size())) return;
  (n % 2 == 0 ? this->real_data : this->imag_data)[static_cast<std::size_t>(i)] = value;
  // Marks the material as changed; a number that addresses no point returns above and leaves the
  // mark alone.
  this->data_changed = true;
}

// The plot title follows the object name, so both are changed together.
template <class Field>
void basic_dielectric_function<Field>::change_name(const std::string& name) {
  base_field::change_name(name);
  this->plotpara_real->title = name;
}

// The object name is compared without regard to case, the command exactly. True means that the
// command was meant for this material and is known, even if the import was cancelled, failed or
// had no workbook to read from.
template <class Field>
bool basic_dielectric_function<Field>::object_command(const std::string& name, const std::string& command) {
  if (lower_case(name) != lower_case(this->object_name)) return false;
  // "import from file" runs the material's import dialog (answered by the
  // user-interaction service, so a script without a person gets Cancel).
  if (command == "import from file") {
    if (material_import_dialog(*this, this->object_name + ": Import")) this->auto_scale_graphics(true, true);
    return true;
  }
  if (command == "import from workbook" || command == "import df from workbook") {
    workbook_service* book = report_window();
    if (!book) {
      message_board_message(this->object_name + ": \"" + command + "\" is not available: there is no workbook.");
      return true;
    }
    // The two workbook commands differ in the routine that reads the sheet. The axes are scaled
    // again only after a successful import.
    const bool ok = command == "import from workbook" ? import_xnk_from_workbook(*this, *book)
                                                      : import_workbook_columns(*this, *book);
    if (ok) this->auto_scale_graphics(true, true);
    return true;
  }
  return false;
}

template <class Field>
void basic_dielectric_function<Field>::export_data_to_workbook() {
  base_field::export_data_to_workbook();
  if constexpr (!form_based) {
    if (workbook_service* book = report_window()) export_xnk_to_workbook(*this, *book);
  }
}

// ----- streams -----

template <class Field>
void basic_dielectric_function<Field>::read_material_record(object_stream& s, material_record& r) {
  // Reads a stored material into a separate record without touching the material, so a stream that
  // breaks off leaves it as it was. The blocks follow in fixed order, and each is present only
  // from a certain file generation on. The has_ flags record which ones were found.
  this->read_complex_record(s, r.field);
  const float g = file_object_version;
  if (generation_from(g, gate_display_block)) {
    r.has_display = true;
    r.display_quantity = s.read_i32();
    r.display_plotpara = std::make_unique<xy_plotparameter_object>();
    r.display_plotpara->load_config(s);
  }
  if (generation_from(g, gate_material_properties)) {
    r.has_properties = true;
    r.thermal_conductivity = s.read_f32();
    r.electrical_conductivity = s.read_f32();
    r.etch_rate = s.read_f32();
    r.deposition_rate = s.read_f32();
  }
  if (generation_from(g, gate_thermal_properties)) {
    r.has_thermal = true;
    r.specific_heat = s.read_f32();
    r.density = s.read_f32();
    r.dynamic_viscosity = s.read_f32();
  }
  if (generation_from(g, gate_database_strings)) {
    r.has_database = true;
    r.database_comment = read_checked_stream_string(s);
    r.database_tag = read_checked_stream_string(s);
  }
}

// Takes over a record that was read completely. Blocks missing from an older file leave the
// present values in place, so loading such a file does not reset the properties to defaults.
template <class Field>
void basic_dielectric_function<Field>::apply_material_record(material_record& r) {
  this->apply_complex_record(r.field);
  if (r.has_display) {
    // A stored quantity outside 0 to 3 falls back to the dielectric function, as the plot code
    // knows no other numbers.
    display_quantity = (r.display_quantity >= 0 && r.display_quantity <= 3) ? r.display_quantity : 0;
    display_plotpara->copy_from_object(*r.display_plotpara);
  }
  if (r.has_properties) {
    thermal_conductivity = r.thermal_conductivity;
    electrical_conductivity = r.electrical_conductivity;
    etch_rate = r.etch_rate;
    deposition_rate = r.deposition_rate;
  }
  if (r.has_thermal) {
    specific_heat = r.specific_heat;
    density = r.density;
    dynamic_viscosity = r.dynamic_viscosity;
  }
  if (r.has_database) {
    database_comment = std::move(r.database_comment);
    database_tag = std::move(r.database_tag);
  }
  // The new field may have another number of points, so the buffers are fitted after it has been
  // applied.
  resize_display_buffers();
}

// Writes the blocks in the order in which read_material_record reads them. The gates here use
// program_object_version and those of the reader file_object_version, so the two agree when a file
// is read with the generation it was written in.
template <class Field>
void basic_dielectric_function<Field>::write_material_record(object_stream& s) {
  this->write_complex_record(s);
  const float g = program_object_version;
  if (generation_from(g, gate_display_block)) {
    s.write_i32(display_quantity);
    display_plotpara->store_config(s);
  }
  if (generation_from(g, gate_material_properties)) {
    s.write_f32(thermal_conductivity);
    s.write_f32(electrical_conductivity);
    s.write_f32(etch_rate);
    s.write_f32(deposition_rate);
  }
  if (generation_from(g, gate_thermal_properties)) {
    s.write_f32(specific_heat);
    s.write_f32(density);
    s.write_f32(dynamic_viscosity);
  }
  if (generation_from(g, gate_database_strings)) {
    save_string_to_stream(database_comment, s);
    save_string_to_stream(database_tag, s);
  }
}

// Reading and applying are separate steps, so an exception from the stream comes before the first
// change to the material.
template <class Field>
void basic_dielectric_function<Field>::load_config(object_stream& s) {
  material_record r;
  read_material_record(s, r);
  apply_material_record(r);
}

template <class Field>
void basic_dielectric_function<Field>::store_config(object_stream& s) {
  write_material_record(s);
}

// Recognises the older layout by the type name at the start of the file.
template <class Field>
bool basic_dielectric_function<Field>::is_old_file_type(const std::string& name) const {
  return name == "Model dielectric function" || name == "Imported dielectric function" ||
         name == "KKR dielectric function" || name == "fixed";
}

// Reads the older layout into a separate part and leaves the material alone. Points are stored as
// pairs of real and imaginary value.
template <class Field>
typename basic_dielectric_function<Field>::old_file_part basic_dielectric_function<Field>::read_old_part(
    object_stream& s, const char* kind) {
  old_file_part part;
  read_type_name(s);
  s.skip(8);
  const std::int32_t n = s.read_i32();
  if (n < 0) throw stream_error(std::string("negative point count in an old ") + kind + " file");
  s.skip(512);
  part.min = s.read_f32();
  part.max = s.read_f32();
  // Checks that the values are really there before memory is set aside for them, so a damaged
  // count ends in an error instead of a huge allocation. A point takes two Singles, so 100 points
  // need 800 bytes.
  s.require(static_cast<std::size_t>(n), 8, (std::string("the values of an old ") + kind + " file").c_str());
  part.re.resize(static_cast<std::size_t>(n));
  part.im.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < part.re.size(); ++i) {
    part.re[i] = s.read_f32();
    part.im[i] = s.read_f32();
  }
  part.real_plot = std::make_unique<xy_plotparameter_object>();
  part.imag_plot = std::make_unique<xy_plotparameter_object>();
  const float saved = file_object_version;
  // The older layout's plot parameters are read as generation 1.0. The shared version is put back
  // on success and on failure, since later reads would otherwise use the wrong layout.
  file_object_version = 1.0f;
  try {
    part.real_plot->load_config(s);
    part.imag_plot->load_config(s);
  } catch (...) {
    file_object_version = saved;
    throw;
  }
  file_object_version = saved;
  return part;
}

// Takes over an old part after it has been read completely. The values are moved out of it, so the
// part cannot be applied twice.
template <class Field>
void basic_dielectric_function<Field>::take_old_part(old_file_part& part) {
  this->set_data(part.min, part.max, std::move(part.re), std::move(part.im));
  resize_display_buffers();
  this->plotpara_real->copy_from_object(*part.real_plot);
  this->plotpara_real_bu->copy_from_object(*part.real_plot);
  this->plotpara_imag->copy_from_object(*part.imag_plot);
  this->plotpara_imag_bu->copy_from_object(*part.imag_plot);
  // Must follow the copy of the real part's plot parameters, because the unit is taken from their
  // x axis.
  this->spectral_unit = unit_from_string(this->plotpara_real->x_axis->unit_str);
}

template <class Field>
void basic_dielectric_function<Field>::read_old_file(object_stream& s) {
  old_file_part part = read_old_part(s, "material");
  take_old_part(part);
}

// Loads a material from the bytes of a file in either layout. True means that the file was taken
// over. When reading throws, the material is restored from a snapshot, unless the load was refused
// before anything changed.
template <class Field>
bool basic_dielectric_function<Field>::load_material_file_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string leading;
  {
    // The type name is read through a stream of its own, so the real read below starts at the
    // first byte again. A file too short for a type name is not treated as an old one.
    object_stream head(bytes);
    if (head.size() >= type_name_size) leading = read_type_name(head);
  }
  const bool old_file = is_old_file_type(leading);
  // What the material was, to go back to when the file cannot be read.
  std::vector<std::uint8_t> snapshot;
  {
    // The override is limited to this block, so the snapshot is written in the current generation
    // and the file below is read without it.
    generation_override current(current_object_generation);
    try {
      snapshot = this->object_file_bytes();
    } catch (const std::exception&) {
      // A material that cannot be written does not stop the load; it goes on without a snapshot.
      snapshot.clear();
    }
  }
  const float saved_generation = file_object_version;
  try {
    object_stream s(bytes);
    if (old_file) {
      read_old_file(s);
    } else {
      if (no_generation_head(bytes)) {
        show_error_message(no_object_file_message(this->configuration_filename));
        return false;
      }
      if (!read_generation(s)) return false;
      if (generation_is_newer(file_object_version)) {
        user_interaction_service().show_message("", "Warning: Object version in file younger than program version!",
                                                message_kind::warning);
        // Declining the newer file leaves before load_config, so the material is unchanged and
        // only the version has to be put back.
        if (!accept_newer_object_file()) {
          file_object_version = saved_generation;
          return false;
        }
      }
      this->load_config(s);
    }
  } catch (const load_refused& e) {
    // Refused before anything changed (its terms are in use): nothing to restore.
    show_error_message(e.what());
    // This handler must stand before the general one, which would write a snapshot back over a
    // material that did not change.
    file_object_version = saved_generation;
    return false;
  } catch (const std::exception&) {
    // The material may be half read at this point, so its earlier state is restored before the
    // version is put back.
    this->restore_snapshot(snapshot);
    file_object_version = saved_generation;
    return false;
  }
  opendialog_filterindex = old_file ? 2 : 1;
  // An old file sets no generation of its own, so the earlier one is kept. After a current file
  // file_object_version stays at the generation of that file.
  if (old_file) file_object_version = saved_generation;
  return true;
}

// Reads the file named in configuration_filename within the size limit for object files. A refusal
// is already shown by the reading routine, so false is returned without a second message.
template <class Field>
bool basic_dielectric_function<Field>::load_configuration() {
  const auto bytes =
      read_file_bytes_or_show_refusal(this->configuration_filename, object_file_limit, refusal_shown::as_error);
  if (!bytes) return false;
  return load_material_file_bytes(*bytes);
}

// The member functions are defined in this source file, so other units can link only against the
// field types instantiated here. A further field type needs its own line.
template class basic_dielectric_function<Tgeneric_field>;
template class basic_dielectric_function<nv_generic_field>;

TDielectric_function::TDielectric_function(std::string name) : basic_dielectric_function<Tgeneric_field>(std::move(name)) {}
