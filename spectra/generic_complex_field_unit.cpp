/*
 * Implements complex spectra: a real and an imaginary array over one range, each with its own plot
 * parameters and a backup of them. One template serves the form-based and the non-visual base,
 * which differ here in default range and x axis. The point count and both array lengths have to
 * stay equal, which change_no_points takes care of when the count changes. Loading fills a
 * temporary record completely before applying it, and storing writes the same sequence.
 */
#include "spectra/generic_complex_field_unit.h"

#include <utility>

#include "core/drawing_surface.h"
#include "core/object_stream.h"
#include "core/text_routines.h"

namespace {

// The non-visual x axis gets 200 and 2500 in nm, the same limits that the constructor gives to min
// and max of that variant.
void set_default_complex_plot_parameters(xy_plotparameter_object& p, bool form_based) {
  p.title = "Title";
  p.title_height = 7;
  p.frame_mode = 1;
  p.line_mode = 1;
  p.grid_line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 5;
  if (form_based)
    p.x_axis->set_layout("x-axis", "x-axis", "", 1, 0, 2, 1, 50, 200);
  else
    p.x_axis->set_layout("x-axis", "x-axis", "nm", 0, 200, 2500, 500, 50, 200);
  p.y_axis->set_layout("y-axis", "y-axis", "", 1, -2, 2, 1, 35, 150);
}

}  // namespace

template <class Field>
basic_complex_field<Field>::basic_complex_field(std::string name)
    : Field(std::move(name)),
      plotpara_real(std::make_unique<xy_plotparameter_object>()),
      plotpara_real_bu(std::make_unique<xy_plotparameter_object>()),
      plotpara_imag(std::make_unique<xy_plotparameter_object>()),
      plotpara_imag_bu(std::make_unique<xy_plotparameter_object>()) {
  this->type_spec = type_name_complex_field;
  this->no_points = 20;
  this->spectral_unit = spec_unit_type::nanometer;
  if constexpr (!form_based) {
    min = 200.0f;
    max = 2500.0f;
  }
  // Twenty points of 1 + 0i, matching the no_points set above; change_no_points would have filled
  // new points with zeros.
  real_data.assign(20, 1.0f);
  imag_data.assign(20, 0.0f);
  set_default_complex_plot_parameters(*plotpara_real, form_based);
  plotpara_real_bu->copy_from_object(*plotpara_real);
  // The imaginary part starts as a copy of the real one and then gets its own frame mode and pen.
  // Its backup is taken last so that it includes these changes.
  plotpara_imag->copy_from_object(*plotpara_real);
  plotpara_imag->frame_mode = 0;
  plotpara_imag->line_mode = 1;
  plotpara_imag->pen_data = 2;
  plotpara_imag_bu->copy_from_object(*plotpara_imag);
}

template <class Field>
basic_complex_field<Field>::~basic_complex_field() = default;

template <class Field>
bool basic_complex_field<Field>::set_data(float new_min, float new_max, std::vector<float> re, std::vector<float> im) {
  // Both checks come before any assignment, so refused data leaves the field as it was. The upper
  // limit keeps the cast to int32 in range; two empty arrays are accepted and give zero points.
  if (re.size() != im.size() || re.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  min = new_min;
  max = new_max;
  change_no_points(static_cast<std::int32_t>(re.size()));
  real_data = std::move(re);
  imag_data = std::move(im);
  return true;
}

template <class Field>
void basic_complex_field<Field>::change_no_points(std::int32_t n) {
  if (n < 0) n = 0;
  // The array lengths are compared too, so a matching count with arrays of another length still
  // resizes them. Going from 20 to 25 points keeps the first 20 pairs and appends five zeros to
  // each array.
  if (n == this->no_points && real_data.size() == static_cast<std::size_t>(n) &&
      imag_data.size() == static_cast<std::size_t>(n))
    return;
  Field::change_no_points(n);
  real_data.resize(static_cast<std::size_t>(n), 0.0f);
  imag_data.resize(static_cast<std::size_t>(n), 0.0f);
}

template <class Field>
void basic_complex_field<Field>::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  min = new_min;
  max = new_max;
  change_no_points(n);
  // The unit has to be set before the axis call, which derives the axis texts from it.
  this->spectral_unit = unit;
  set_spectrum_axis();
}

template <class Field>
void basic_complex_field<Field>::set_spectrum_axis() {
  if (drawing().skip_automatic_graphics_title_generation) return;
  axis_object& x = *plotpara_real->x_axis;
  x.name = x.text = axisstring_from_unit(this->spectral_unit);
  x.unit_str = unitstring_from_unit(this->spectral_unit);
}

template <class Field>
void basic_complex_field<Field>::restore_graphics_parameters() {
  plotpara_real->copy_from_object(*plotpara_real_bu);
  plotpara_imag->copy_from_object(*plotpara_imag_bu);
  drawing().paint_mode = 10;
  this->update_plot();
}

template <class Field>
float basic_complex_field<Field>::reasonable_field_width() {
  return plotpara_real->reasonable_width();
}

template <class Field>
float basic_complex_field<Field>::reasonable_field_height() {
  return plotpara_real->reasonable_height();
}

template <class Field>
bool basic_complex_field<Field>::fill_field(const std::string& field_name, int np, float minimum, float maximum,
                                            spec_unit_type unit, std::vector<float>& f) {
  // False means that the name addresses another object. True with f untouched means that the
  // object matches but the quantity is neither of the two parts.
  if (!function_string_names(field_name, this->object_name)) return false;
  const std::string quantity = lower_case(argument_from_function_string(field_name));
  const bool real = quantity == "real part";
  if (!real && quantity != "imaginary part") return true;
  f.assign(np > 0 ? static_cast<std::size_t>(np) : 0, 0.0f);
  for (int k = 0; k < np; ++k) {
    float re = 0.0f, im = 0.0f;
    // The target grid may have another range and unit than this field, so each position is
    // converted to a wavenumber, the argument interpol takes, before the requested part is picked.
    interpol(wavenumber_from_spectral_position(fill_position(k, np, minimum, maximum), unit), re, im);
    f[static_cast<std::size_t>(k)] = real ? re : im;
  }
  return true;
}

template <class Field>
void basic_complex_field<Field>::read_complex_record(object_stream& s, complex_field_record& r) {
  this->read_field_record(s, r.base, 8);
  const auto n = static_cast<std::size_t>(r.base.field.no_points);
  r.min = s.read_f32();
  r.max = s.read_f32();
  // Each point takes two 4-byte floats, so 20 points need 160 bytes. The check stands before the
  // resizes so that a damaged count does not cause a huge allocation.
  s.require(n, 8, "the values of a complex field");
  r.real_data.resize(n);
  r.imag_data.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    r.real_data[i] = s.read_f32();
    r.imag_data[i] = s.read_f32();
  }
  r.plotpara_real = std::make_unique<xy_plotparameter_object>();
  r.plotpara_real->load_config(s);
  r.plotpara_imag = std::make_unique<xy_plotparameter_object>();
  r.plotpara_imag->load_config(s);
  for (std::int32_t& v : r.sizes) v = s.read_i32();
  s.read_u8();  // end mark
}

template <class Field>
void basic_complex_field<Field>::apply_complex_record(complex_field_record& r) {
  this->apply_field_record(r.base);
  min = r.min;
  max = r.max;
  real_data = std::move(r.real_data);
  imag_data = std::move(r.imag_data);
  // The contents are copied into the existing objects, which keeps pointers to them valid. The
  // backups stay as they are, and those are what restore_graphics_parameters copies back.
  plotpara_real->copy_from_object(*r.plotpara_real);
  plotpara_imag->copy_from_object(*r.plotpara_imag);
  x_size = r.sizes[0];
  x_decimals = r.sizes[1];
  real_size = r.sizes[2];
  real_decimals = r.sizes[3];
  imag_size = r.sizes[4];
  imag_decimals = r.sizes[5];
}

template <class Field>
void basic_complex_field<Field>::write_complex_record(object_stream& s) {
  this->write_field_record(s);
  s.write_f32(min);
  s.write_f32(max);
  for (std::int32_t i = 0; i < this->no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // An element missing from an array is written as 0, so that exactly no_points pairs follow,
    // the number the reader expects.
    s.write_f32(k < real_data.size() ? real_data[k] : 0.0f);
    s.write_f32(k < imag_data.size() ? imag_data[k] : 0.0f);
  }
  plotpara_real->store_config(s);
  plotpara_imag->store_config(s);
  for (std::int32_t v : {x_size, x_decimals, real_size, real_decimals, imag_size, imag_decimals}) s.write_i32(v);
  s.write_u8(1);
}

template <class Field>
void basic_complex_field<Field>::load_config(object_stream& s) {
  complex_field_record r;
  read_complex_record(s, r);
  apply_complex_record(r);
}

template <class Field>
void basic_complex_field<Field>::store_config(object_stream& s) {
  write_complex_record(s);
}

// The member templates are defined in this source file, so a further base class needs its own
// instantiation here to link.
template class basic_complex_field<Tgeneric_field>;
template class basic_complex_field<nv_generic_field>;

Tgeneric_complex_field::Tgeneric_complex_field(std::string name)
    : basic_complex_field<Tgeneric_field>(std::move(name)) {}

nv_generic_complex_field::nv_generic_complex_field(std::string name)
    : basic_complex_field<nv_generic_field>(std::move(name)) {}
