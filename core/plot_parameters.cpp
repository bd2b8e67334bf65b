/*
 * Maps data values to page millimetres and back, and moves plot parameters between objects, plain
 * records and streams. Loading and storing pick one of two layouts by generation: the older one
 * passes through a fixed record, the newer one handles the same fields one by one. Loading goes by
 * file_object_version and storing by program_object_version, both shared state that must be right
 * before the call. Parameter files use the fixed record whatever the generation. No field is
 * tagged in the stream, so each reader must keep exactly the order of its writer.
 */
#include "core/plot_parameters.h"

#include <cmath>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/user_interaction.h"

namespace {
// With its length byte a text fills 256 bytes of a record. An axis thus takes 3 x 256 + 2 + 7 x 4
// = 798 bytes, and plot parameters take 3 x 256 + 4 + 6 x 2 + 2 x 798 = 2380. A change here would
// alter both record sizes.
constexpr std::size_t short_string_capacity = 255;

// The fields an axis object and its stored record share, either way.
template <class To, class From>
void copy_axis_fields(To& to, const From& from) {
  // Translated texts are left out, since the record has no place for them. A new stored field has
  // to be added here as well as in the record routines and in load_config and store_config.
  to.name = from.name;
  to.decimals = from.decimals;
  to.data_min = from.data_min;
  to.data_max = from.data_max;
  to.tick_length = from.tick_length;
  to.offset = from.offset;
  to.len = from.len;
  to.text = from.text;
  to.unit_str = from.unit_str;
  to.factor = from.factor;
  to.letter_height = from.letter_height;
}

// The fields plot parameters and their stored record share, but the axes.
template <class To, class From>
void copy_plot_fields(To& to, const From& from) {
  // The axes need separate copying because the object holds them by pointer and the record by
  // value.
  to.name = from.name;
  to.title = from.title;
  to.title_height = from.title_height;
  to.frame_mode = from.frame_mode;
  to.line_mode = from.line_mode;
  to.grid_line_mode = from.grid_line_mode;
  to.pen_data = from.pen_data;
  to.pen_frame = from.pen_frame;
  to.pen_grid = from.pen_grid;
  to.filename = from.filename;
}
}  // namespace

void write_axis_record(object_stream& s, const axis& r) {
  write_short_string(s, r.name, short_string_capacity);
  s.write_i16(r.decimals);
  s.write_f32(r.data_min);
  s.write_f32(r.data_max);
  s.write_f32(r.tick_length);
  s.write_f32(r.offset);
  s.write_f32(r.len);
  write_short_string(s, r.text, short_string_capacity);
  write_short_string(s, r.unit_str, short_string_capacity);
  s.write_f32(r.factor);
  s.write_f32(r.letter_height);
}

axis read_axis_record(object_stream& s) {
  // The demand for the whole record comes before the first field is read, not field by field.
  s.require(axis_record_size, 1, "axis record");
  axis r;
  r.name = read_short_string(s, short_string_capacity);
  r.decimals = s.read_i16();
  r.data_min = s.read_f32();
  r.data_max = s.read_f32();
  r.tick_length = s.read_f32();
  r.offset = s.read_f32();
  r.len = s.read_f32();
  r.text = read_short_string(s, short_string_capacity);
  r.unit_str = read_short_string(s, short_string_capacity);
  r.factor = s.read_f32();
  r.letter_height = s.read_f32();
  return r;
}

void write_xy_plotparameter_record(object_stream& s, const xy_plotparameter& r) {
  write_short_string(s, r.name, short_string_capacity);
  write_short_string(s, r.title, short_string_capacity);
  s.write_f32(r.title_height);
  s.write_i16(r.frame_mode);
  s.write_i16(r.line_mode);
  s.write_i16(r.grid_line_mode);
  s.write_i16(r.pen_data);
  s.write_i16(r.pen_frame);
  s.write_i16(r.pen_grid);
  write_axis_record(s, r.x_axis);
  write_axis_record(s, r.y_axis);
  write_short_string(s, r.filename, short_string_capacity);
}

xy_plotparameter read_xy_plotparameter_record(object_stream& s) {
  // This size already includes both axis records, whose own checks follow when they are read.
  s.require(xy_plotparameter_record_size, 1, "plot parameter record");
  xy_plotparameter r;
  r.name = read_short_string(s, short_string_capacity);
  r.title = read_short_string(s, short_string_capacity);
  r.title_height = s.read_f32();
  r.frame_mode = s.read_i16();
  r.line_mode = s.read_i16();
  r.grid_line_mode = s.read_i16();
  r.pen_data = s.read_i16();
  r.pen_frame = s.read_i16();
  r.pen_grid = s.read_i16();
  r.x_axis = read_axis_record(s);
  r.y_axis = read_axis_record(s);
  r.filename = read_short_string(s, short_string_capacity);
  return r;
}

// ---- axis_object ----

float axis_object::to_mm(float v) const {
  // The limits must differ, or the divisor becomes zero. With offset 35 and length 150, the value
  // 10 on a logarithmic axis from 1 to 1000 lies at 1 x 150 / 3 + 35 = 85 mm, and the value 5 on a
  // linear axis from 0 to 10 at 110 mm. Values beyond the limits are not clamped and land outside
  // the axis.
  if (logarithmic()) {
    // m = (log10 v - log10 min) len / (log10 max - log10 min) + offset
    const float lv = static_cast<float>(std::log10(static_cast<double>(v)));
    const double lmin = std::log10(static_cast<double>(data_min));
    const double lmax = std::log10(static_cast<double>(data_max));
    return static_cast<float>((lv - lmin) * len / (lmax - lmin) + offset);
  }
  // m = (v - min) len / (max - min) + offset
  return static_cast<float>((static_cast<double>(v) - data_min) * len / (static_cast<double>(data_max) - data_min) +
                            offset);
}

float axis_object::from_mm(float m) const {
  // The position as a fraction of the axis length, which must not be zero. With offset 35 and
  // length 150, 110 mm gives 0.5, which is 5 on a linear axis from 0 to 10. Positions off the axis
  // give fractions below 0 or above 1, and the value is extrapolated.
  const double f = (static_cast<double>(m) - offset) / len;
  if (logarithmic()) {
    const double lmin = std::log10(static_cast<double>(data_min));
    const double lmax = std::log10(static_cast<double>(data_max));
    return static_cast<float>(std::pow(10.0, lmin + f * (lmax - lmin)));
  }
  return static_cast<float>(f * (static_cast<double>(data_max) - data_min) + data_min);
}

void axis_object::load_config(object_stream& s) {
  // The old layout is read into a complete record first, so an exception while reading leaves the
  // axis as it was. The field-by-field path below overwrites the axis as it goes.
  if (!generation_from(file_object_version, plot_parameter_field_layout_gate)) {
    copy_from_record(read_axis_record(s));
    return;
  }
  load_string_from_stream(name, s);
  decimals = s.read_i16();
  data_min = s.read_f32();
  data_max = s.read_f32();
  tick_length = s.read_f32();
  offset = s.read_f32();
  len = s.read_f32();
  load_string_from_stream(text, s);
  load_string_from_stream(unit_str, s);
  factor = s.read_f32();
  letter_height = s.read_f32();
}

void axis_object::store_config(object_stream& s) const {
  // The generation being written decides here, not the one the data was loaded from, so parameters
  // loaded from an old stream can be stored in the newer layout.
  if (!generation_from(program_object_version, plot_parameter_field_layout_gate)) {
    axis r;
    copy_to_record(r);
    write_axis_record(s, r);
    return;
  }
  save_string_to_stream(name, s);
  s.write_i16(decimals);
  s.write_f32(data_min);
  s.write_f32(data_max);
  s.write_f32(tick_length);
  s.write_f32(offset);
  s.write_f32(len);
  save_string_to_stream(text, s);
  save_string_to_stream(unit_str, s);
  s.write_f32(factor);
  s.write_f32(letter_height);
}

void axis_object::set_layout(const std::string& axis_name, const std::string& axis_text, const std::string& unit,
                             int axis_decimals, float min, float max, float tick, float axis_offset, float axis_len) {
  name = axis_name;
  text = axis_text;
  unit_str = unit;
  // The sign matters as much as the count: a negative number switches the axis to logarithmic, and
  // min and max must then be positive.
  decimals = static_cast<std::int16_t>(axis_decimals);
  data_min = min;
  data_max = max;
  tick_length = tick;
  offset = axis_offset;
  len = axis_len;
  factor = 1;
  letter_height = 7;
}

void axis_object::copy_from_object(const axis_object& o) {
  copy_axis_fields(*this, o);
}

void axis_object::copy_from_record(const axis& r) {
  copy_axis_fields(*this, r);
}

void axis_object::copy_to_record(axis& r) const {
  copy_axis_fields(r, *this);
}

void axis_object::translate(const text_translation& translation) {
  // The results go into separate fields, so the nicknames stay unchanged in storage and a later
  // translation into another language starts from them again.
  translated_name = translation(name);
  translated_text = translation(text);
  translated_unit_str = translation(unit_str);
}

// ---- xy_plotparameter_object ----

xy_plotparameter_object::xy_plotparameter_object()
    : x_axis(std::make_unique<axis_object>()), y_axis(std::make_unique<axis_object>()) {}

xy_plotparameter_object::~xy_plotparameter_object() = default;

void xy_plotparameter_object::load_config(object_stream& s) {
  if (!generation_from(file_object_version, plot_parameter_field_layout_gate)) {
    copy_from_record(read_xy_plotparameter_record(s));
    return;
  }
  load_string_from_stream(name, s);
  load_string_from_stream(title, s);
  title_height = s.read_f32();
  frame_mode = s.read_i16();
  line_mode = s.read_i16();
  grid_line_mode = s.read_i16();
  pen_data = s.read_i16();
  pen_frame = s.read_i16();
  pen_grid = s.read_i16();
  // Each axis tests the same generation itself and therefore also takes the field layout. On the
  // old path these calls do not happen, since the record already contains both axes.
  x_axis->load_config(s);
  y_axis->load_config(s);
  load_string_from_stream(filename, s);
}

void xy_plotparameter_object::store_config(object_stream& s) const {
  // Texts are cut to 255 characters only on this path, and only in the stream; the object keeps
  // them whole.
  if (!generation_from(program_object_version, plot_parameter_field_layout_gate)) {
    xy_plotparameter r;
    copy_to_record(r);
    write_xy_plotparameter_record(s, r);
    return;
  }
  save_string_to_stream(name, s);
  save_string_to_stream(title, s);
  s.write_f32(title_height);
  s.write_i16(frame_mode);
  s.write_i16(line_mode);
  s.write_i16(grid_line_mode);
  s.write_i16(pen_data);
  s.write_i16(pen_frame);
  s.write_i16(pen_grid);
  x_axis->store_config(s);
  y_axis->store_config(s);
  save_string_to_stream(filename, s);
}

void xy_plotparameter_object::copy_from_object(const xy_plotparameter_object& o) {
  if (&o == this) return;
  copy_plot_fields(*this, o);
  // The contents are copied, not the pointers, so each object keeps its own axes and references to
  // them stay valid.
  x_axis->copy_from_object(*o.x_axis);
  y_axis->copy_from_object(*o.y_axis);
}

void xy_plotparameter_object::copy_from_record(const xy_plotparameter& r) {
  copy_plot_fields(*this, r);
  x_axis->copy_from_record(r.x_axis);
  y_axis->copy_from_record(r.y_axis);
}

void xy_plotparameter_object::copy_to_record(xy_plotparameter& r) const {
  copy_plot_fields(r, *this);
  x_axis->copy_to_record(r.x_axis);
  y_axis->copy_to_record(r.y_axis);
}

void xy_plotparameter_object::translate(const text_translation& translation) {
  translated_name = translation(name);
  translated_title = translation(title);
  y_axis->translate(translation);
  x_axis->translate(translation);
}

namespace {
// A plot parameter file holds one record of fixed size (2380 bytes).
constexpr file_size_limit plot_parameter_file_limit{std::uint64_t{1} << 20, "plot parameter file"};
}  // namespace

// The name, the file name and the translated texts are not touched, so an object that was in use
// before keeps its old ones.
void set_default_plot_parameters(xy_plotparameter_object& p) {
  p.title = "Title of test plot";
  p.title_height = 7;
  p.frame_mode = 1;
  p.line_mode = 1;
  p.grid_line_mode = 3;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 2;
  p.x_axis->set_layout("x-axis", "x-axis", "", 1, 0, 1, 0.1f, 50, 200);
  p.y_axis->set_layout("y-axis", "y-axis", "", 1, 0, 2, 1, 35, 150);
}

bool read_plotpara_object_from_file(const std::string& file_name, xy_plotparameter_object& para) {
  auto bytes = read_file_bytes_or_show_refusal(file_name, plot_parameter_file_limit, refusal_shown::as_error);
  // Only a minimum is checked: bytes after the first 2380 are ignored.
  if (!bytes || bytes->size() < xy_plotparameter_record_size) return false;
  object_stream s(std::move(*bytes));
  try {
    // The record is read completely before anything is copied, which is why a stream_error leaves
    // para unchanged. The filename field comes from the record, not from file_name.
    para.copy_from_record(read_xy_plotparameter_record(s));
  } catch (const stream_error&) {
    return false;
  }
  return true;
}

bool save_plotpara_object_to_file(const std::string& file_name, const xy_plotparameter_object& para) {
  xy_plotparameter r;
  para.copy_to_record(r);
  object_stream s;
  write_xy_plotparameter_record(s, r);
  // The whole record is built in memory first, so the file is written in a single call. The
  // filename stored inside it is the object's own, which may differ from file_name.
  if (!save_file_atomically(file_name, s.bytes())) {
    user_interaction_service().show_message("Error", "Saving plot parameter failed!\n\rFile: " + file_name,
                                            message_kind::error);
    return false;
  }
  return true;
}
