/*
 * Implements a spectrum as Single values on an equidistant grid: creation, range and count
 * changes, simple arithmetic, stream storage and plotting. The grid lives in min, max, no_points
 * and spectral_unit, and y_data must hold one value per point, so changes of the count go through
 * change_no_points. Loading runs in two stages: read_y_record fills a temporary record, then
 * apply_y_record moves it into the object. A range dialog is likewise split into asking and
 * applying. Values are reached by wavenumber through interpol, which integrated_area and
 * fill_field build on.
 */
#include "spectra/spectrum.h"

#include <utility>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/word_table.h"
#include "spectra/field_graph.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

template <class Field>
basic_y_field<Field>::basic_y_field(std::string name)
    : single_graph_field<Field>(std::move(name)) {
  // The count and the 20 zeros are set together here, so the grid from 1000 to 5000 starts out
  // consistent with its values.
  this->type_spec = type_name_y_field;
  this->no_points = 20;
  this->spectral_unit = spec_unit_type::nanometer;
  y_data.assign(20, 0.0f);
  set_default_plot_parameters(*plotpara);
  // The backup is copied after the defaults are set, so both parameter sets start equal.
  plotpara_bu->copy_from_object(*plotpara);
  if constexpr (form_based) set_wvase32_default_values();
  else wvase32_file_angle = 0.0f;
}

template <class Field>
basic_y_field<Field>::~basic_y_field() = default;

// integrated_area(a, b): step s = (max - min)/N/10, kept within
// [(b - a)/10000, (b - a)/100]; the sum of interpol at a + s/2, a + 3s/2 ...
// while the position is at most b, times s. All Singles. At least one sample;
// a step that no longer moves the position ends the sum.
template <class Field>
float basic_y_field<Field>::integrated_area(float a, float b) const {
  const std::int32_t n = this->no_points;
  // With the range 1000 to 5000 and 20 points the first guess is 4000/20/10 = 20. For a = 2000 and
  // b = 3000 the limits are 0.1 and 10, so s becomes 10 and 100 samples are taken at 2005, 2015
  // ... 2995. An empty field, or one whose min exceeds max, falls back to the lower limit.
  float s = n > 0 ? static_cast<float>((static_cast<double>(max) - min) / n / 10.0) : 0.0f;
  const float w = b - a;
  const float lower = static_cast<float>(w / 10000.0);
  const float upper = static_cast<float>(w / 100.0);
  if (s < lower) s = lower;
  if (s > upper) s = upper;
  float x = static_cast<float>(a + s / 2.0);
  float sum = 0.0f;
  for (;;) {
    sum = static_cast<float>(static_cast<double>(interpol(x)) + sum);
    const float next = static_cast<float>(static_cast<double>(x) + s);
    // The negated comparison also ends the loop when the position is not a number. For a = b the
    // step is 0, next equals x, and the result is 0 after one sample.
    if (!(next <= b) || next == x) break;
    x = next;
  }
  return static_cast<float>(static_cast<double>(sum) * s);
}

template <class Field>
void basic_y_field<Field>::set_data(float new_min, float new_max, std::vector<float> values) {
  min = new_min;
  max = new_max;
  set_values(std::move(values));
}

template <class Field>
void basic_y_field<Field>::set_values(std::vector<float> values) {
  const auto n = static_cast<std::int32_t>(values.size());
  // The count must be taken from the vector before it is moved. Going through the virtual
  // change_no_points lets the field root and subclasses learn the new count; the resized old
  // values are then replaced.
  change_no_points(n);
  y_data = std::move(values);
}

template <class Field>
void basic_y_field<Field>::change_no_points(std::int32_t n) {
  if (n < 0) n = 0;
  // Both the count and the vector length are compared, so a vector out of step with no_points is
  // still resized. Going from 20 to 25 points keeps the 20 values and appends five zeros.
  if (n == this->no_points && y_data.size() == static_cast<std::size_t>(n)) return;
  Field::change_no_points(n);
  y_data.resize(static_cast<std::size_t>(n), 0.0f);
}

template <class Field>
void basic_y_field<Field>::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  min = new_min;
  max = new_max;
  change_no_points(n);
  // The unit has to be stored before the axis texts are made, because set_spectrum_axis reads it
  // from the field.
  this->spectral_unit = unit;
  set_spectrum_axis();
}

template <class Field>
void basic_y_field<Field>::set_spectrum_axis() {
  if (this->spectral_unit == spec_unit_type::none || drawing().skip_automatic_graphics_title_generation) return;
  set_spectral_axis_texts(*plotpara->x_axis, this->spectral_unit);
}

template <class Field>
bool basic_y_field<Field>::plain_range_dialog(int mode, float& test_min, float& test_max, std::int32_t& test_np,
                                              spec_unit_type& test_unit) {
  const auto result = run_range_dialog(mode, min, max, this->no_points, this->spectral_unit,
                                       plotpara->x_axis->decimals + 2);
  // On cancel the four output arguments keep what the caller put in them.
  if (!result) return false;
  test_min = result->minimum;
  test_max = result->maximum;
  test_np = result->points;
  test_unit = result->unit;
  return true;
}

template <class Field>
void basic_y_field<Field>::apply_range_dialog(int mode, const range_dialog_result& r) {
  // The unit is taken in every mode, and mode 2 then overrides it with none. Mode 1 changes no
  // numbers: a range of 1000 to 5000 stays 1000 to 5000 and is merely read in the new unit.
  this->spectral_unit = r.unit;
  switch (mode) {
    case 0:
      min = r.minimum;
      max = r.maximum;
      if (r.points != this->no_points) change_no_points(r.points);
      set_spectrum_axis();
      break;
    case 1:
      set_spectrum_axis();
      break;
    case 2:
      // With unit none set_spectrum_axis would return at once, so it is not called here and the
      // axis keeps its texts.
      this->spectral_unit = spec_unit_type::none;
      min = r.minimum;
      max = r.maximum;
      if (r.points != this->no_points) change_no_points(r.points);
      break;
    case 3:
      min = r.minimum;
      break;
    default:
      break;
  }
}

template <class Field>
bool basic_y_field<Field>::do_range_dialog(int mode) {
  range_dialog_result r;
  // The dialog step is virtual, so a subclass can ask differently and still use the same apply
  // step. The field is changed only after acceptance.
  if (!plain_range_dialog(mode, r.minimum, r.maximum, r.points, r.unit)) return false;
  apply_range_dialog(mode, r);
  return true;
}

template <class Field>
void basic_y_field<Field>::set_zero() {
  for (float& v : y_data) v = 0.0f;
}

template <class Field>
void basic_y_field<Field>::set_minus_ten() {
  for (float& v : y_data) v = -10.0f;
}

template <class Field>
void basic_y_field<Field>::divide_by_100() {
  for (float& v : y_data) v = static_cast<float>(v / 100.0);
}

template <class Field>
void basic_y_field<Field>::multiply_by(float factor) {
  if (factor == 1.0f) return;
  for (float& v : y_data) v = static_cast<float>(static_cast<double>(v) * factor);
}

template <class Field>
void basic_y_field<Field>::set_wvase32_default_values() {
  wvase32_spectrum_type.clear();
  wvase32_search_angle = -1.0f;
  // The file angle is reset only in the form-based class; wvase32_angle_detected is left alone in
  // both.
  if constexpr (form_based) wvase32_file_angle = -1.0f;
}

template <class Field>
bool basic_y_field<Field>::fill_field(const std::string& field_name, int np, float minimum, float maximum,
                                      spec_unit_type unit, std::vector<float>& f) {
  // A name that does not match leaves f untouched, so a caller can offer the same vector to
  // several fields in turn.
  if (upper_case(trim(field_name)) != upper_case(trim(this->object_name))) return false;
  f.assign(np > 0 ? static_cast<std::size_t>(np) : 0, 0.0f);
  for (int i = 0; i < np; ++i) {
    const float x = fill_position(i, np, minimum, maximum);
    // Positions are in the caller's unit, which may differ from the field's. They are turned into
    // wavenumbers first, and interpol converts those into the field's own unit.
    f[static_cast<std::size_t>(i)] = interpol(wavenumber_from_spectral_position(x, unit));
  }
  return true;
}

// ----- stream -----

template <class Field>
void basic_y_field<Field>::read_y_record(object_stream& s, y_field_record& r) {
  // The base record comes first because its no_points tells how many values follow.
  this->read_field_record(s, r.base, 4);
  y_field_block& b = r.own;
  const auto n = static_cast<std::size_t>(r.base.field.no_points);
  b.min = s.read_f32();
  b.max = s.read_f32();
  // The count comes from the stream, so it is checked against 4 bytes per value before the vector
  // is sized.
  s.require(n, 4, "the values of a spectrum");
  b.values.resize(n);
  for (float& v : b.values) v = s.read_f32();
  b.plotpara = std::make_unique<xy_plotparameter_object>();
  b.plotpara->load_config(s);
  b.x_size = s.read_i16();
  b.x_decimals = s.read_i16();
  b.y_size = s.read_i16();
  b.y_decimals = s.read_i16();
  const float g = file_object_version;
  // The generation is a Single compared with long double gates. 3.55 stored as a Single lies
  // slightly below its gate and fails, while 3.9 rounds slightly up and passes.
  if ((b.has_file_names = generation_from(g, gate_y_field_file_names))) {
    b.last_import_file = read_checked_stream_string(s);
    b.last_export_file = read_checked_stream_string(s);
    if constexpr (form_based) {
      b.has_filter_indexes = true;
      b.last_import_filter_index = s.read_i32();
      b.last_export_filter_index = s.read_i32();
    }
  }
  if ((b.has_skip_flag = generation_from(g, gate_y_field_skip_range_dialog)))
    b.skip_range_dialog_after_import = s.read_bool();
  if ((b.has_wvase32 = generation_from(g, gate_y_field_wvase32))) {
    b.wvase32_spectrum_type = read_checked_stream_string(s);
    b.wvase32_search_angle = s.read_f32();
  }
  s.read_u8();  // end mark
}

template <class Field>
void basic_y_field<Field>::apply_y_record(y_field_record& r) {
  this->apply_field_record(r.base);
  y_field_block& b = r.own;
  min = b.min;
  max = b.max;
  // The values and strings are moved out, so a record can be applied only once. The plot
  // parameters are copied into the existing object instead, which keeps that object in place.
  y_data = std::move(b.values);
  plotpara->copy_from_object(*b.plotpara);
  x_size = b.x_size;
  x_decimals = b.x_decimals;
  y_size = b.y_size;
  y_decimals = b.y_decimals;
  if (b.has_file_names) {
    last_import_file = std::move(b.last_import_file);
    last_export_file = std::move(b.last_export_file);
  } else {
    last_import_file.clear();
    last_export_file.clear();
  }
  if constexpr (form_based) {
    last_import_filter_index = b.has_filter_indexes ? b.last_import_filter_index : 1;
    last_export_filter_index = b.has_filter_indexes ? b.last_export_filter_index : 1;
  }
  // Unlike the file names and the wvase32 items, a missing skip flag does not reset the member; it
  // keeps its present value.
  if (b.has_skip_flag) skip_range_dialog_after_import = b.skip_range_dialog_after_import;
  if (b.has_wvase32) {
    wvase32_spectrum_type = std::move(b.wvase32_spectrum_type);
    wvase32_search_angle = b.wvase32_search_angle;
  } else {
    set_wvase32_default_values();
  }
  // This must follow the copy into plotpara, so that the backup holds the loaded parameters.
  backup_plotparas();
}

template <class Field>
void basic_y_field<Field>::write_y_record(object_stream& s) {
  // The order of items and gates must mirror read_y_record exactly. Here the gates test the
  // program's generation, there that of the file.
  this->write_field_record(s);
  s.write_f32(min);
  s.write_f32(max);
  // The stored count is no_points; the values always match it.
  for (std::int32_t i = 0; i < this->no_points; ++i)
    s.write_f32(static_cast<std::size_t>(i) < y_data.size() ? y_data[static_cast<std::size_t>(i)] : 0.0f);
  plotpara->store_config(s);
  s.write_i16(x_size);
  s.write_i16(x_decimals);
  s.write_i16(y_size);
  s.write_i16(y_decimals);
  const float g = program_object_version;
  if (generation_from(g, gate_y_field_file_names)) {
    save_string_to_stream(last_import_file, s);
    save_string_to_stream(last_export_file, s);
    if constexpr (form_based) {
      s.write_i32(last_import_filter_index);
      s.write_i32(last_export_filter_index);
    }
  }
  if (generation_from(g, gate_y_field_skip_range_dialog)) s.write_bool(skip_range_dialog_after_import);
  if (generation_from(g, gate_y_field_wvase32)) {
    save_string_to_stream(wvase32_spectrum_type, s);
    s.write_f32(wvase32_search_angle);
  }
  s.write_u8(1);
}

template <class Field>
void basic_y_field<Field>::load_config(object_stream& s) {
  y_field_record r;
  read_y_record(s, r);
  apply_y_record(r);
}

template <class Field>
void basic_y_field<Field>::store_config(object_stream& s) {
  write_y_record(s);
}

// ----- the graph -----

template <class Field>
void basic_y_field<Field>::do_plot(drawing_surface& /*canvas*/) {
  if (translating()) plotpara->translate(::translate);
  // The x list is empty because positions follow from min, max and the count.
  bare_plot({}, y_data, true, min, max, this->no_points, *plotpara);
}

template <class Field>
void basic_y_field<Field>::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  graph_auto_scale(*plotpara, scale_x_axis, scale_y_axis, min, max, y_data.data(),
                   static_cast<std::int32_t>(y_data.size()));
  redraw_field(*this);
}

template <class Field>
void basic_y_field<Field>::rescale_graph(int x_scale, int x_move, int y_scale, int y_move) {
  // Both axes are scaled to the full data first, so the percentages refer to the whole graph and
  // repeated calls do not build on one another.
  graph_auto_scale(*plotpara, true, true, min, max, y_data.data(), static_cast<std::int32_t>(y_data.size()));
  graph_cut_out(*plotpara, x_scale, x_move, y_scale, y_move);
}

// The member bodies are visible only here, so a further Field type needs its own instantiation
// line.
template class basic_y_field<Tgeneric_field>;
template class basic_y_field<nv_generic_field>;

Tgeneric_y_field::Tgeneric_y_field(std::string name) : basic_y_field<Tgeneric_field>(std::move(name)) {}
