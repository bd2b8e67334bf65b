/*
 * Sums the assigned spectrum against an input object that each quantity owns as the_window. A
 * compute clears valid_result first and sets it again only where thevalue may be used, so the flag
 * must be read before the number. Storing and loading mirror each other: the common record, then
 * the owned objects, then any further numbers, in one fixed order. An edit runs the common dialog
 * first and goes on only if edit_cancelled is false. The photocurrent reuses the storage and
 * dialog of the spectrum product but replaces its sum.
 */
#include "integral_quantities/int_quant_spectrum_product.h"

#include <cmath>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/formula_field.h"
#include "spectra/xy_field.h"

namespace {
// A template because the input objects are of different classes that share the plotpara member. A
// null plotpara or y_axis is left alone.
template <class Field>
void label_input(Field& f) {
  if (f.plotpara) {
    f.plotpara->title = "Input spectrum";
    if (f.plotpara->y_axis) f.plotpara->y_axis->text = "Value";
  }
}
}  // namespace

// ---------------------------------------------------------------------------

spectrum_product::spectrum_product() : the_window(std::make_unique<nv_y_field>("Input spectrum")) {
  type_spec = "Spectrum product";
  label_input(*the_window);
}
// Defined here because the header only forward-declares nv_y_field, and unique_ptr needs the
// complete type to delete it.
spectrum_product::~spectrum_product() = default;

void spectrum_product::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  nv_y_field& in = *the_window;
  const std::int32_t n = static_cast<std::int32_t>(in.y_data.size());
  if (n < 2) return;  // no interval to integrate over
  // Trapezoid rule on an evenly spaced grid: the end points count half, the inner ones in full.
  // With min 0, max 10, three points and all products 1, sum is 0.5 + 0.5 + 1 = 2 and the value 10
  // * 2 / 2 = 10.
  float sum = 0.5f * data_at(in.wavenumber_from_point(0)) * in.y_data[0] +
              0.5f * data_at(in.wavenumber_from_point(n - 1)) * in.y_data[static_cast<std::size_t>(n - 1)];
  for (std::int32_t i = 1; i <= n - 2; ++i) sum += data_at(in.wavenumber_from_point(i)) * in.y_data[static_cast<std::size_t>(i)];
  thevalue = (in.max - in.min) * sum / static_cast<float>(n - 1);
  valid_result = true;
}

void spectrum_product::store_config(object_stream& stream) {
  store_root(stream);
  the_window->store_config(stream);
}

void spectrum_product::load_config(object_stream& stream) {
  load_root(stream);
  the_window->load_config(stream);
}

void spectrum_product::edit() {
  integral_quantity::edit();
  if (!edit_cancelled) show_iq_window(*this);
}

// ---------------------------------------------------------------------------

my_standard::my_standard() : the_window(std::make_unique<nv_generic_xy_field>("Input spectrum")) {
  type_spec = "My standard";
  required_object_generation = 3.02f;
  label_input(*the_window);
}
my_standard::~my_standard() = default;

void my_standard::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  nv_generic_xy_field& in = *the_window;
  // Weighted mean: data of 0.2 and 0.4 with weights 1 and 3 give s = 1.4, w = 4 and the value
  // 0.35. The spacing of the table does not enter.
  float s = 0.0f, w = 0.0f;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(in.y_data.size()); ++i) {
    s += data_at(in.wavenumber_from_point(i)) * in.y_data[static_cast<std::size_t>(i)];
    w += in.y_data[static_cast<std::size_t>(i)];
  }
  // An empty table also ends here, since w is then still 0. NaN needs its own test because it
  // compares unequal to 0.
  if (w == 0.0f || std::isnan(w)) {
    thevalue = 0.0f;
    return;
  }
  thevalue = s / w;
  valid_result = true;
}

void my_standard::store_config(object_stream& stream) {
  store_root(stream);
  the_window->store_config(stream);
}

void my_standard::load_config(object_stream& stream) {
  load_root(stream);
  the_window->load_config(stream);
}

void my_standard::edit() {
  integral_quantity::edit();
  if (!edit_cancelled) show_iq_window(*this);
}

// ---------------------------------------------------------------------------

photocurrent::photocurrent() { type_spec = "Photocurrent"; }

void photocurrent::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  if (normalization_constant == 0.0f) return;  // an input spectrum summing to 0 at the last edit
  nv_y_field& in = *the_window;
  float sum = 0.0f;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(in.y_data.size()); ++i) {
    const float wn = in.wavenumber_from_point(i);
    // Dividing the power by the wavenumber gives a number proportional to the photon count, as the
    // photon energy grows with the wavenumber. The grid must therefore not contain 0.
    sum += data_at(wn) * in.y_data[static_cast<std::size_t>(i)] / wn;
  }
  // The constants multiply to 1e7 * 806116 * 1e-9 / 10 = 806.116. Only the end result is narrowed
  // to float.
  const long double v = static_cast<long double>(sum) * 1.0e7L / normalization_constant * illumination_power *
                        806116.0L * 1.0e-9L / 10.0L;
  thevalue = static_cast<float>(v);
  valid_result = true;
}

void photocurrent::store_config(object_stream& stream) {
  spectrum_product::store_config(stream);
  stream.write_f32(illumination_power);
  stream.write_f32(normalization_constant);
}

void photocurrent::load_config(object_stream& stream) {
  spectrum_product::load_config(stream);
  illumination_power = stream.read_f32();
  normalization_constant = stream.read_f32();
}

void photocurrent::edit() {
  spectrum_product::edit();
  if (edit_cancelled) return;
  number_refusals refusals;
  refusals.not_a_number = [](const std::string& answer) {
    return answer + " is not a valid number for the illumination power!";
  };
  refusals.caption = "Photocurrent";
  if (auto v = ask_single(full_name() + "    " + nickname,
                          "Illumination power: ", general_number_text(illumination_power), {}, refusals))
    illumination_power = *v;
  // The input spectrum is the spectrum product's, shown by its window.
  show_iq_window<spectrum_product>(*this);
  // Taken after the window call, so that it matches the input spectrum as the window leaves it.
  // compute relies on this kept constant and does not sum the input again, so other code that
  // changes the_window must renew it too.
  normalization_constant = the_window->total_sum();
}

// ---------------------------------------------------------------------------

void set_angle_distribution_plot_parameters(xy_plotparameter_object& p) {
  p.title = "Angle distribution";
  p.title_height = 7.0f;
  p.frame_mode = 3;
  p.line_mode = 1;
  p.grid_line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 7;
  p.x_axis->set_layout("Theta", "Theta", "deg", 1, 0.0f, 90.0f, 10.0f, 50.0f, 200.0f);
  p.y_axis->set_layout("Probability", "Probability", "", 1, 0.0f, 1.1f, 0.1f, 35.0f, 150.0f);
}

el_angle_distribution::el_angle_distribution() : display_parameters(std::make_unique<xy_plotparameter_object>()) {
  set_angle_distribution_plot_parameters(*display_parameters);
}
el_angle_distribution::~el_angle_distribution() = default;

void el_angle_distribution::store_config(object_stream& s) const {
  save_string_to_stream(the_function, s);
  // The count is the size of lut_x, and lut_y is read at the same indices, so both vectors must
  // have the same length.
  s.write_i32(static_cast<std::int32_t>(lut_x.size()));
  for (std::size_t i = 0; i < lut_x.size(); ++i) {
    s.write_f32(lut_x[i]);
    s.write_f32(lut_y[i]);
  }
  display_parameters->store_config(s);
  s.write_bool(active);
  s.write_bool(use_formula);
  s.write_bool(use_lut);
  s.write_bool(use_imported_data);
  s.write_i32(np);
  s.write_f32(min);
  s.write_f32(max);
  s.write_u8(spectral_unit);
  // Exactly np values are written because load_config reads np of them: with np 91 and 3 imported
  // values, 88 zeros follow. Values beyond np are dropped.
  if (use_imported_data)
    for (std::int32_t i = 0; i < np; ++i)
      s.write_f32(static_cast<std::size_t>(i) < imported_data.size() ? imported_data[static_cast<std::size_t>(i)] : 0.0f);
}

void el_angle_distribution::load_config(object_stream& s) {
  the_function = load_string_from_stream(s);
  const std::int32_t n = s.read_count32(8, "lookup table");
  lut_x.resize(static_cast<std::size_t>(n));
  lut_y.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    lut_x[static_cast<std::size_t>(i)] = s.read_f32();
    lut_y[static_cast<std::size_t>(i)] = s.read_f32();
  }
  display_parameters->load_config(s);
  active = s.read_bool();
  use_formula = s.read_bool();
  use_lut = s.read_bool();
  use_imported_data = s.read_bool();
  np = s.read_i32();
  min = s.read_f32();
  max = s.read_f32();
  spectral_unit = s.read_u8();
  // Values are appended below, so without this a second load into the same object would keep the
  // old ones in front.
  imported_data.clear();
  if (use_imported_data) {
    // Tested before the cast, which would turn a negative count into a huge unsigned one. Without
    // imported data np is not tested here, but el_emission::compute gives no result for np below
    // 2.
    if (np < 0) throw stream_error("negative number of points");
    s.require(static_cast<std::size_t>(np), 4, "imported data");
    for (std::int32_t i = 0; i < np; ++i) imported_data.push_back(s.read_f32());
  }
}

el_emission::el_emission()
    : the_angle_distribution(std::make_unique<el_angle_distribution>()),
      the_window(std::make_unique<Ty_field>("Input spectrum")) {
  type_spec = "EL emission";
  the_window->object_name = "Input spectrum";
  label_input(*the_window);
}
el_emission::~el_emission() = default;

void el_emission::compute() {
  valid_result = false;
  if (!the_spectrum_object) {
    thevalue = 0.0f;
    return;
  }
  iq_spectrum& sim = *the_spectrum_object;
  if (!sim.is_el_simulation()) {
    user_interaction_service().show_message("EL emission",
                                            "Error: No EL spectrum is assigned to the EL emission object!",
                                            message_kind::error);
    thevalue = 0.0f;
    valid_result = true;
    return;
  }
  if (!sim.emission_computed()) {
    // The emission cannot be computed at other angles: no value, not 0.
    thevalue = 0.0f;
    message_board_message("EL emission: the spectrum " + sim.name() +
                          " is not computed in this version - the EL emission is not available.");
    return;
  }
  const int n = the_angle_distribution->np;
  if (n < 2) {
    thevalue = 0.0f;  // no angle interval
    return;
  }
  // The loop overwrites the output angle of the assigned simulation. The old text is put back
  // afterwards with one more recalc, so that the simulation ends at its former angle. The early
  // returns all lie before the first change.
  const std::string kept = sim.output_angle_text();
  const float theta_min = the_angle_distribution->min, theta_max = the_angle_distribution->max;
  const float step = (theta_max - theta_min) / static_cast<float>(n - 1);
  const double pi = 3.14159265358979323846;
  std::vector<double> c(static_cast<std::size_t>(n));
  // c holds the sines at the interval bounds. The difference of two neighbours is the integral of
  // cos(theta) over that interval, so from 0 to 90 degrees the differences add up to 1 for any
  // number of points.
  for (int i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] = std::sin(pi * (theta_min + i * step) / 180.0);
  Ty_field& in = *the_window;
  float sum = 0.0f;
  for (int i = 1; i < n; ++i) {
    // Mid angle of interval i: 0.5 degrees for i = 1 with minimum 0 and step 1. The recalc must
    // come before the inner loop, which reads the results for this angle.
    const float theta = (static_cast<float>(i) - 0.5f) * step + theta_min;
    sim.set_output_angle_text(single_to_string(theta, 6, 3));
    sim.recalc();
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(in.y_data.size()); ++j) {
      const float wn = in.wavenumber_from_point(j);
      // Where the internal efficiency is zero nothing is emitted (S is zero
      // there too): the point adds nothing rather than 0/0.
      const float ie = sim.internal_efficiency(wn);
      if (ie == 0.0f) continue;
      sum += static_cast<float>(sim.interpol(wn) / ie * in.y_data[static_cast<std::size_t>(j)] *
                                (c[static_cast<std::size_t>(i)] - c[static_cast<std::size_t>(i - 1)]));
    }
  }
  sim.set_output_angle_text(kept);
  sim.recalc();
  // The factor 2 pi covers the full turn around the surface normal, the emission being taken as
  // equal in all those directions.
  thevalue = static_cast<float>(2.0 * pi * sum);
  valid_result = true;
}

void el_emission::store_config(object_stream& stream) {
  store_root(stream);
  the_angle_distribution->store_config(stream);
  the_window->store_config(stream);
}

void el_emission::load_config(object_stream& stream) {
  load_root(stream);
  the_angle_distribution->load_config(stream);
  the_window->load_config(stream);
}

namespace {
// The one editor slot of the program. A function-local static is built on first use, so an editor
// can be installed even while other files initialize their statics.
el_angle_distribution_editor& angle_editor_slot() {
  static el_angle_distribution_editor editor;
  return editor;
}
}  // namespace

void set_el_angle_distribution_editor(el_angle_distribution_editor editor) { angle_editor_slot() = std::move(editor); }

void edit_el_angle_distribution(el_angle_distribution& distribution) {
  if (angle_editor_slot()) angle_editor_slot()(distribution);
}

void el_emission::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  edit_el_angle_distribution(*the_angle_distribution);
  show_iq_window(*this);
}
