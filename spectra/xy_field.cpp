/*
 * Ties the x and y vectors of a plotted field to its point count, its axes and its stored form,
 * written once as a template over two base fields. New data passes through change_no_points, which
 * keeps the base's count and both vectors at one length. Loading first fills a separate record and
 * only then moves it into the field; storing writes the same sequence straight from the field.
 * Scaling derives the axis limits from the vectors, and drawing hands both to the plot parameters.
 */
#include "spectra/xy_field.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "core/drawing_surface.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "spectra/field_graph.h"

template <class Field>
basic_xy_field<Field>::basic_xy_field(std::string name)
    : single_graph_field<Field>(std::move(name)) {
  xy_plotparameter_object& p = *plotpara;
  p.title_height = 7;
  p.frame_mode = 1;
  p.line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.y_axis->set_layout("y-axis", "y-axis", "", 1, 0, 2, 1, 35, 150);
  this->spectral_unit = spec_unit_type::nanometer;
  if constexpr (form_based) {
    this->type_spec = type_name_form_xy_field;
    this->no_points = 200;
    x_data.resize(200);
    y_data.resize(200);
    // An arc of the unit circle: i = 0 gives (1, 0), i = 199 the point at angle 1.99.
    for (std::size_t i = 0; i < 200; ++i) {
      x_data[i] = static_cast<float>(std::cos(static_cast<double>(i) / 100.0));
      y_data[i] = static_cast<float>(std::sin(static_cast<double>(i) / 100.0));
    }
    p.title = "Title of test plot";
    p.grid_line_mode = 1;
    p.pen_grid = 3;
    p.x_axis->set_layout("x-axis", "x-axis", "", 1, 0, 1, 0.1f, 50, 200);
  } else {
    this->type_spec = type_name_nv_xy_field;
    this->no_points = 20;
    x_data.resize(20);
    y_data.assign(20, 0.0f);
    // Gives 400, 410 and so on up to 590, in nanometers by the unit set above.
    for (std::size_t i = 0; i < 20; ++i) x_data[i] = static_cast<float>(400 + 10 * i);
    p.title.clear();
    p.grid_line_mode = 3;
    p.pen_grid = 2;
    p.x_axis->set_layout("Wavelength", "x-axis", "nm", 1, 0, 1, 0.1f, 50, 200);
  }
  // Comes after both branches so that the backup also holds the titles, grid and x axis they set.
  plotpara_bu->copy_from_object(*plotpara);
}

template <class Field>
basic_xy_field<Field>::~basic_xy_field() = default;

template <class Field>
bool basic_xy_field<Field>::set_data(std::vector<float> x, std::vector<float> y) {
  // Both tests precede any change, so a refusal leaves the field as it was. The upper bound keeps
  // the cast to the 32-bit count below from overflowing.
  if (x.size() != y.size() || x.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  change_no_points(static_cast<std::int32_t>(x.size()));
  x_data = std::move(x);
  y_data = std::move(y);
  return true;
}

template <class Field>
void basic_xy_field<Field>::change_no_points(std::int32_t n) {
  if (n < 0) n = 0;
  // The count alone is not enough: with no_points = 20 but only 18 x values, a call with n = 20
  // must still go on and pad the vector.
  if (n == this->no_points && x_data.size() == static_cast<std::size_t>(n) &&
      y_data.size() == static_cast<std::size_t>(n))
    return;
  // The qualified name selects the base's version; an unqualified call would be virtual and
  // re-enter this override without end.
  Field::change_no_points(n);
  x_data.resize(static_cast<std::size_t>(n), 0.0f);
  y_data.resize(static_cast<std::size_t>(n), 0.0f);
}

template <class Field>
void basic_xy_field<Field>::set_spectrum_axis() {
  if (drawing().skip_automatic_graphics_title_generation) return;
  // The non-visual field follows the spectrum, which leaves the axis of a
  // field without unit as it is.
  if (!form_based && this->spectral_unit == spec_unit_type::none) return;
  set_spectral_axis_texts(*plotpara->x_axis, this->spectral_unit);
}

template <class Field>
void basic_xy_field<Field>::read_xy_record(object_stream& s, xy_field_record<size_type>& r) {
  this->read_field_record(s, r.base, 8);
  const auto n = static_cast<std::size_t>(r.base.field.no_points);
  // One pair takes 8 bytes, two Singles of 4. The call stands before the resizes so that a count
  // it refuses allocates nothing.
  s.require(n, 8, "the pairs of an x-y field");
  r.x_data.resize(n);
  r.y_data.resize(n);
  for (float& v : r.x_data) v = s.read_f32();
  for (float& v : r.y_data) v = s.read_f32();
  r.plotpara = std::make_unique<xy_plotparameter_object>();
  r.plotpara->load_config(s);
  // The order is x_size, x_decimals, y_size, y_decimals; apply_xy_record picks them by index and
  // write_xy_record must keep to it. The four take 16 bytes form-based and 8 non-visual.
  for (size_type& v : r.sizes) {
    if constexpr (form_based)
      v = s.read_i32();
    else
      v = s.read_i16();
  }
  s.read_u8();  // end mark
}

template <class Field>
void basic_xy_field<Field>::apply_xy_record(xy_field_record<size_type>& r) {
  // The vectors are moved out below, so a record can be applied only once.
  this->apply_field_record(r.base);
  x_data = std::move(r.x_data);
  y_data = std::move(r.y_data);
  plotpara->copy_from_object(*r.plotpara);
  x_size = r.sizes[0];
  x_decimals = r.sizes[1];
  y_size = r.sizes[2];
  y_decimals = r.sizes[3];
  // Must follow the copy into plotpara, or the backup would miss the loaded parameters.
  backup_plotparas();
}

template <class Field>
void basic_xy_field<Field>::write_xy_record(object_stream& s) {
  this->write_field_record(s);
  const auto n = static_cast<std::size_t>(this->no_points);
  // Writes exactly no_points values whatever the vector's length, because the reader relies on the
  // count: 3 values with a count of 5 are followed by two zeros, and surplus values are left out.
  for (std::size_t i = 0; i < n; ++i) s.write_f32(i < x_data.size() ? x_data[i] : 0.0f);
  for (std::size_t i = 0; i < n; ++i) s.write_f32(i < y_data.size() ? y_data[i] : 0.0f);
  plotpara->store_config(s);
  for (size_type v : {x_size, x_decimals, y_size, y_decimals}) {
    if constexpr (form_based)
      s.write_i32(v);
    else
      s.write_i16(v);
  }
  s.write_u8(1);
}

template <class Field>
void basic_xy_field<Field>::load_config(object_stream& s) {
  xy_field_record<size_type> r;
  read_xy_record(s, r);
  apply_xy_record(r);
}

template <class Field>
void basic_xy_field<Field>::store_config(object_stream& s) {
  write_xy_record(s);
}


// ----- the graph -----

template <class Field>
void basic_xy_field<Field>::do_plot(drawing_surface& /*canvas*/) {
  bare_plot(x_data, y_data, false, 0.0f, 0.0f, this->no_points, *plotpara);
}

template <class Field>
void basic_xy_field<Field>::scale_axes(bool scale_x, bool scale_y) {
  // 5 % of the range on both sides, also on a logarithmic axis.
  const auto scale = [](axis_object& a, const std::vector<float>& v) {
    float lo = 0.0f, hi = 0.0f;
    value_range(v.data(), static_cast<int>(v.size()), lo, hi);
    const float r = hi - lo;
    // Values from 400 to 590 give r = 190 and a margin of 9.5, so the axis runs from 390.5 to
    // 599.5.
    a.data_min = static_cast<float>(lo - 0.05 * r);
    a.data_max = static_cast<float>(hi + 0.05 * r);
    a.tick_length = 0.0f;
  };
  if (scale_x) scale(*plotpara->x_axis, x_data);
  if (scale_y) {
    scale(*plotpara->y_axis, y_data);
    at_least_5_mm(*plotpara->x_axis);
    at_least_5_mm(*plotpara->y_axis);
  }
}

template <class Field>
void basic_xy_field<Field>::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  scale_axes(scale_x_axis, scale_y_axis);
  redraw_field(*this);
}

template <class Field>
void basic_xy_field<Field>::rescale_graph(int x_scale, int x_move, int y_scale, int y_move) {
  // Starts again from the full data range, so the cut-out is not taken from the limits of an
  // earlier one.
  scale_axes(true, true);
  graph_cut_out(*plotpara, x_scale, x_move, y_scale, y_move);
}

// The member definitions live in this source file, so another base type needs its own
// instantiation here and an extern declaration in the header.
template class basic_xy_field<Tgeneric_field>;
template class basic_xy_field<nv_generic_field>;

// ----- form-based -----

Tgeneric_xy_field::Tgeneric_xy_field(std::string name) : basic_xy_field<Tgeneric_field>(std::move(name)) {}

void Tgeneric_xy_field::sort() {
  const std::size_t n = std::min(x_data.size(), y_data.size());
  // Sorting indexes instead of values lets one order serve both vectors: x = 3, 1, 2 gives the
  // order 1, 2, 0, by which x and y are then gathered.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, as exchanging neighbours only when x[i] > x[i+1]; positions that
  // are not numbers go to the end so that the order stays well defined.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const float xa = x_data[a], xb = x_data[b];
    if (std::isnan(xa)) return false;
    if (std::isnan(xb)) return true;
    return xa < xb;
  });
  std::vector<float> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = x_data[order[i]];
    y[i] = y_data[order[i]];
  }
  x_data = std::move(x);
  y_data = std::move(y);
}

// ----- non-visual -----

nv_generic_xy_field::nv_generic_xy_field(std::string name) : basic_xy_field<nv_generic_field>(std::move(name)) {}

void nv_generic_xy_field::set_range(float, float, std::int32_t n, spec_unit_type unit) {
  change_no_points(n);
  // The unit has to be set before set_spectrum_axis, which reads it to choose the axis texts.
  spectral_unit = unit;
  set_spectrum_axis();
}

void nv_generic_xy_field::set_zero() {
  for (float& v : y_data) v = 0.0f;
}

void nv_generic_xy_field::set_minus_ten() {
  for (float& v : y_data) v = -10.0f;
}

void nv_generic_xy_field::divide_by_100() {
  for (float& v : y_data) v = static_cast<float>(v / 100.0);
}

float nv_generic_xy_field::total_sum() const {
  // An empty field gives 0. In Single a small value can vanish beside a large sum: 16777216 + 1
  // stays 16777216.
  float sum = 0.0f;
  for (float v : y_data) sum += v;
  return sum;
}
