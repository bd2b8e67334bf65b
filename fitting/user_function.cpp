/*
 * Evaluates y(x) from a formula, a table or imported grid values and turns it into random x
 * values. y feeds integration_value, compute_ladder sums that into the ladder, and a_value draws
 * from the ladder. Changing a public field triggers none of this: a new formula text needs
 * parse_formula first, and any new source or range needs compute_ladder afterwards. load_config
 * and edit take both steps themselves.
 */
#include "fitting/user_function.h"

#include <cmath>
#include <numbers>

#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "fitting/fit_parameter_record.h"
#include "fitting/user_function_display.h"
#include "integral_quantities/int_quant_spectrum_product.h"

user_function::user_function() : display_parameters(std::make_unique<xy_plotparameter_object>()) {
  set_default_plot_parameters(*display_parameters);
  display_parameters->title = "User-defined function";
}

user_function::~user_function() = default;

// A changed the_function has no effect on y until this has run.
void user_function::parse_formula() { the_func = equation::FunktionsAnalyse(the_function); }

float user_function::y(float x) const {
  float result = 0.0f;
  if (use_formula) {
    const equation::formula_result r = equation::FunktionsBerechnung(the_func.get(), x);
    // A single NaN or infinity would spoil all later partial sums in compute_ladder, so both count
    // as 0.
    result = r.ok() && std::isfinite(r.value) ? static_cast<float>(r.value) : 0.0f;
  }
  if (use_lut) result = lut(x);
  if (use_imported_data) result = interpol(x);
  return result;
}

float user_function::lut(float x) const { return lookup_table_value(lut_x, lut_y, x); }

float user_function::interpol(float x) const {
  // The data may be shorter than np: the grid step still follows np, and positions past the last
  // stored value repeat it.
  const std::int32_t n = std::min<std::int32_t>(np, static_cast<std::int32_t>(imported_data.size()));
  if (n < 1) return 0.0f;
  if (n == 1) return imported_data[0];
  const auto at = [&](std::int32_t k) { return imported_data[static_cast<std::size_t>(k)]; };
  // Position in grid steps: with values 1, 3, 7 on [0, 1] and x = 0.25, t is 0.5, i is 0 and the
  // result is 1 + 0.5 * 2 = 2.
  const float t = (x - min) / (max - min) * static_cast<float>(np - 1);
  // An empty interval can give 0/0, and NaN must not reach the integer cast below.
  if (std::isnan(t) || t <= -1.0f) return at(0);
  if (t >= static_cast<float>(n - 1)) return at(n - 1);
  const std::int32_t i = static_cast<std::int32_t>(t);  // toward zero
  const float f = t - static_cast<float>(i);
  return at(i) + f * (at(i + 1) - at(i));
}

// Ladder: c_i = sum_{k=1..i} w((k - 1/2) dx + min) (midpoint rule), normalised
// to c_{np-1} = 1; ladder_k is the x where the piecewise-linear c reaches k/(np-1).
void user_function::compute_ladder() {
  if (np <= 1) {
    show_error_message("Ladder computation failed: Number of points <1!");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(np);
  const double dx = (static_cast<double>(max) - min) / (np - 1);
  std::vector<double> c(n, 0.0);
  for (std::size_t i = 1; i < n; ++i)
    c[i] = c[i - 1] + integration_value(static_cast<float>((static_cast<double>(i) - 0.5) * dx + min));
  // Returning before the assignment at the end keeps the previous ladder.
  if (c[n - 1] == 0.0 || !std::isfinite(c[n - 1])) {
    show_error_message("Integration of user-defined function failed. Integral = 0!");
    return;
  }
  const double total = c[n - 1];
  for (std::size_t i = 1; i < n; ++i) c[i] /= total;
  std::vector<float> l(n, 0.0f);
  l[0] = min;
  const double s = 1.0 / (np - 1);
  // j only moves forward because the targets rise with k. The first target exceeds c[0] = 0, so j
  // is at least 1 when c[j - 1] is read.
  std::size_t j = 0;
  // With y = x and np = 3 on [0, 1], c is 0, 0.25, 1. Target 0.5 lies a third into step j = 2, so
  // l[1] = (1 + 1/3) * 0.5, about 0.667.
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double target = static_cast<double>(k) * s;
    while (target > c[j] && j < n - 1) ++j;
    const double step = c[j] - c[j - 1];
    const double frac = step > 0.0 ? (target - c[j - 1]) / step : 0.0;
    l[k] = static_cast<float>((static_cast<double>(j) - 1.0 + frac) * dx + min);
  }
  l[n - 1] = max;
  ladder = std::move(l);
}

float user_function::a_value() const {
  const std::size_t n = ladder.size();
  if (n < 2) return 0.0f;
  const float p = static_cast<float>(equation::runtime_random() * static_cast<double>(n - 1));
  std::size_t i = static_cast<std::size_t>(p);
  // p can round up to n - 1 in float; the clamp keeps i + 1 inside, and f = 1 then yields the last
  // entry.
  if (i > n - 2) i = n - 2;
  const float f = p - static_cast<float>(i);
  const float result = ladder[i] + f * (ladder[i + 1] - ladder[i]);
  if (std::isnan(result) || result == INFINITY)
    show_error_message(general_number_text(p) + "  " + general_number_text(f) + "  " + std::to_string(i) + "  " +
                       general_number_text(ladder[i + 1]) + "  " + general_number_text(ladder[i]));
  return result;
}

void user_function::edit() {
  {
    // The first recalc fills the window before it opens, the second picks up the last formula text
    // and switches. take_back must precede compute_ladder, which needs the new np, min and max.
    Tuser_function_display display(*this);
    display.recalc();
    display.showmodal();
    display.recalc();
    display.take_back();
  }
  compute_ladder();
}

void user_function::store_config(object_stream& stream) const {
  save_string_to_stream(the_function, stream);
  const std::size_t n = std::min(lut_x.size(), lut_y.size());
  stream.write_i32(static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    stream.write_f32(lut_x[i]);
    stream.write_f32(lut_y[i]);
  }
  display_parameters->store_config(stream);
  stream.write_bool(active);
  stream.write_bool(use_formula);
  stream.write_bool(use_lut);
  stream.write_bool(use_imported_data);
  stream.write_i32(np);
  stream.write_f32(min);
  stream.write_f32(max);
  stream.write_u8(static_cast<std::uint8_t>(spectral_unit));
  // Exactly np values are written, padded with 0, because load_config reads np of them. With the
  // switch off the data are not stored, and loading such a record empties imported_data.
  if (use_imported_data)
    for (std::int32_t i = 0; i < np; ++i)
      stream.write_f32(static_cast<std::size_t>(i) < imported_data.size() ? imported_data[static_cast<std::size_t>(i)]
                                                                        : 0.0f);
}

void user_function::load_config(object_stream& stream) {
  // Reading goes into locals first, so an exception part way leaves the object untouched.
  const std::string f = load_string_from_stream(stream);
  const std::int32_t n = stream.read_count32(8, "lookup table points");
  std::vector<float> x(static_cast<std::size_t>(n)), yv(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(i)] = stream.read_f32();
    yv[static_cast<std::size_t>(i)] = stream.read_f32();
  }
  auto plot = std::make_unique<xy_plotparameter_object>();
  plot->load_config(stream);
  const bool a = stream.read_bool();
  const bool uf = stream.read_bool();
  const bool ul = stream.read_bool();
  const bool ui = stream.read_bool();
  const std::int32_t points = stream.read_i32();
  const float lo = stream.read_f32();
  const float hi = stream.read_f32();
  const std::uint8_t unit = stream.read_u8();
  std::vector<float> data;
  if (ui) {
    if (points < 0) throw stream_error("negative number of imported points");
    stream.require(static_cast<std::size_t>(points), 4, "imported data");
    data.resize(static_cast<std::size_t>(points));
    for (float& v : data) v = stream.read_f32();
  }
  the_function = f;
  lut_x = std::move(x);
  lut_y = std::move(yv);
  display_parameters = std::move(plot);
  active = a;
  use_formula = uf;
  use_lut = ul;
  use_imported_data = ui;
  np = points;
  min = lo;
  max = hi;
  spectral_unit = static_cast<spec_unit_type>(unit);
  imported_data = std::move(data);
  // The ladder integrates y, so the formula has to be parsed before it.
  if (use_formula) parse_formula();
  compute_ladder();
}

// ---------------------------------------------------------------------------

angle_distribution::angle_distribution() {
  // Replaces the defaults set by the base class; 91 points make steps of one degree. The formula
  // is only stored here, so parse_formula must run before compute_ladder.
  active = false;
  the_function = "1.0";
  min = 0.0f;
  max = 90.0f;
  np = 91;
  spectral_unit = spec_unit_type::none;
  set_angle_distribution_plot_parameters(*display_parameters);
}

// compute_ladder reaches this through the virtual call. With y = 1, ladder entry 45 lies near 60
// degrees, where 1 - cos(Theta) is 0.5.
float angle_distribution::integration_value(float x) const {
  return y(x) * static_cast<float>(std::sin(static_cast<double>(x) * std::numbers::pi / 180.0));
}
