/*
 * Implements what the field classes share: finding grid points, checking range dialog entries, and
 * reading and writing the common field data. Loading runs in two steps: the record is read and
 * checked in full and only then applied, so a stream error leaves the field as it was. Writing and
 * reading must keep the same order, root part first, then the field block. The range dialog goes
 * through one shared handler, and nothing is asked while none is set.
 */
#include "spectra/field_base.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "spectra/complex_field.h"
#include "spectra/xy_field.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"

// ---------------------------------------------------------------------------
// Grid helpers
// ---------------------------------------------------------------------------

namespace {

// Index r = (x - min)(n - 1)/(max - min) as double; NaN when not defined.
double grid_index(float x, float min, float max, std::int32_t n) {
  // With 11 points from 400 to 500, x = 415 gives 15 * 10 / 100 = 1.5. A descending grid works
  // too, since both differences change sign.
  if (n < 2 || min == max) return std::numeric_limits<double>::quiet_NaN();
  return (static_cast<double>(x) - min) * static_cast<double>(n - 1) / (static_cast<double>(max) - min);
}

std::int32_t clamp_index(double r, std::int32_t n) {
  // The negated test sends NaN to 0, which r <= 0.0 would not. Both bounds are tested as doubles
  // before the cast, because converting a value beyond the int32 range is undefined.
  if (!(r > 0.0)) return 0;  // also NaN
  if (r >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int32_t>(r);
}

}  // namespace

// Halves go to the even index: 1.5 gives 2, and 2.5 also gives 2. An empty grid yields 0 as well,
// where no such point exists.
std::int32_t closest_grid_point(float x, float min, float max, std::int32_t n) {
  const double r = grid_index(x, min, max, n);
  if (std::isnan(r)) return 0;
  return clamp_index(std::nearbyint(r), n);  // default rounding: halves to even
}

// Below means the lower index, not the lower x: on 11 points from 500 down to 400, x = 455 gives
// 4.5, hence point 4 at 460.
std::int32_t closest_grid_point_below(float x, float min, float max, std::int32_t n) {
  const double r = grid_index(x, min, max, n);
  if (std::isnan(r)) return 0;
  return clamp_index(std::trunc(r), n);
}

// ---------------------------------------------------------------------------
// Stream helpers
// ---------------------------------------------------------------------------

std::string read_checked_stream_string(object_stream& stream) {
  // The length is only peeked at and checked, then the position goes back so that
  // load_string_from_stream starts at the length again. file_object_version must already be that
  // of this stream, as it selects the check.
  const std::size_t start = stream.position();
  const std::int32_t count = stream.read_i32();
  if (generation_above(file_object_version, stream_string_utf16_gate)) {
    if (count < 0 || static_cast<std::size_t>(count) > stream.remaining())
      throw stream_error("Text length beyond the end of the stream");
  } else {
    if (count < 0) throw stream_error("Negative text length in stream");
    // One block more than the number of full 255s is expected, so 0 needs 1 block, 255 needs 2 and
    // 600 needs 3, that is 768 bytes.
    const std::size_t blocks = static_cast<std::size_t>(count) / 255 + 1;
    stream.require(blocks, 256, "text");
  }
  stream.seek(start);
  return load_string_from_stream(stream);
}

// ---------------------------------------------------------------------------
// Range dialog seam
// ---------------------------------------------------------------------------

namespace {
range_dialog_handler& range_handler() {
  static range_dialog_handler handler;
  return handler;
}
}  // namespace

void set_range_dialog_handler(range_dialog_handler handler) { range_handler() = std::move(handler); }
const range_dialog_handler& current_range_dialog_handler() { return range_handler(); }

// Modes 0 and 2 need both limits, at least 1 point and a minimum strictly below the maximum, so
// 400 to 400 fails. Mode 3 reads the minimum alone; other modes check no number and leave the
// defaults in r, so only the unit counts.
std::optional<range_dialog_result> check_range_entries(int mode, const range_dialog_entries& e) {
  range_dialog_result r;
  bool ok = true;
  if (mode == 0 || mode == 2) {
    ok = number_from_string(e.minimum, r.minimum) && number_from_string(e.maximum, r.maximum) &&
         integer_from_string(e.points, r.points) && r.points >= 1 && r.minimum < r.maximum;
  } else if (mode == 3) {
    ok = number_from_string(e.minimum, r.minimum);
  }
  if (!ok) {
    show_error_message("Error in dialog parameters");
    return std::nullopt;
  }
  r.unit = unit_from_string(e.unit_text);
  return r;
}

// A missing handler and Cancel both return nullopt silently; bad entries do so after a message.
// The limits travel as text, so with 2 decimals 400.126 is offered, and read back if left alone,
// as 400.13.
std::optional<range_dialog_result> run_range_dialog(int mode, float minimum, float maximum, std::int32_t points,
                                                    spec_unit_type unit, int decimals) {
  const range_dialog_handler& handler = current_range_dialog_handler();
  if (!handler) return std::nullopt;
  range_dialog_request q;
  q.mode = mode;
  q.caption = mode == 2 ? "Angle range" : mode == 3 ? "Spectral point" : "Spectral range";
  q.minimum = single_to_string(minimum, 10, decimals);
  q.maximum = single_to_string(maximum, 10, decimals);
  q.points = std::to_string(points);
  q.unit = unit;
  q.editors_enabled = mode != 1;
  q.show_unit = mode != 2;
  q.show_maximum = q.show_points = mode != 3;
  const auto entries = handler(q);
  if (!entries) return std::nullopt;
  return check_range_entries(mode, *entries);
}

// ---------------------------------------------------------------------------
// field_base
// ---------------------------------------------------------------------------

field_base::~field_base() = default;

void field_base::change_no_points(std::int32_t n) { no_points = n < 0 ? 0 : n; }

std::vector<std::string> field_base::field_report_lines() const {
  return {"Number of data points: " + longint_to_string(no_points, 5), "Comment: " + comment,
          "Spectral unit: " + unitstring_from_unit(spectral_unit),
          "Spectrum weight: " + single_to_string(spectrum_weight, 8, 3)};
}

// read_field_block expects exactly this order and these widths, so the two must change together.
void field_base::write_field_block(object_stream& s) const {
  s.write_i32(no_points);
  s.write_i32(0);  // reserved
  s.write_bool(zoom_x);
  s.write_u8(static_cast<std::uint8_t>(spectral_unit));
  s.write_f32(spectrum_weight);
  s.write_u8(1);
}

field_block field_base::read_field_block(object_stream& s, std::size_t bytes_per_point) {
  field_block b;
  b.no_points = s.read_i32();
  if (b.no_points < 0) throw stream_error("Negative number of data points in a field");
  s.skip(4);  // reserved, whatever it holds
  b.zoom_x = s.read_bool();
  const std::uint8_t unit = s.read_u8();
  // none must stay the highest unit number: a unit added after it would be refused here.
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none)) throw stream_error("Unknown spectral unit in a field");
  b.spectral_unit = static_cast<spec_unit_type>(unit);
  b.spectrum_weight = s.read_f32();
  s.read_u8();  // end mark
  // A count that the rest of the stream cannot hold throws here, before the field is resized: 1000
  // points at 8 bytes need 8000 bytes left. With 0 bytes per point no data are demanded.
  s.require(static_cast<std::size_t>(b.no_points), bytes_per_point, "the data points of a field");
  return b;
}

void field_base::apply_field_block(const field_block& b) {
  change_no_points(b.no_points);
  zoom_x = b.zoom_x;
  spectral_unit = b.spectral_unit;
  spectrum_weight = b.spectrum_weight;
}

// ---------------------------------------------------------------------------
// basic_field
// ---------------------------------------------------------------------------

template <class Root>
basic_field<Root>::basic_field(std::string name) : Root(std::move(name)) {
  this->type_spec = type_name_generic_field;
}

template <class Root>
void basic_field<Root>::read_field_record(object_stream& s, field_record& r, std::size_t bytes_per_point) {
  r.root = vexor_object::read_root_part(s);
  r.field = read_field_block(s, bytes_per_point);
}

template <class Root>
void basic_field<Root>::apply_field_record(const field_record& r) {
  this->apply_root_part(r.root);
  apply_field_block(r.field);
}

template <class Root>
void basic_field<Root>::write_field_record(object_stream& s) {
  Root::store_config(s);
  write_field_block(s);
}

template <class Root>
void basic_field<Root>::load_config(object_stream& s) {
  field_record r;
  // 0 bytes per point, since store_config writes nothing after the field block.
  read_field_record(s, r, 0);
  apply_field_record(r);
}

template <class Root>
void basic_field<Root>::store_config(object_stream& s) {
  write_field_record(s);
}

template <class Root>
void basic_field<Root>::write_report(workbook_service* workbook, std::uint8_t mode) {
  Root::write_report(workbook, mode);
  // The root's part is written in either case; the field's own lines need a workbook and mode 1.
  if (!workbook || mode != 1) return;
  for (const auto& line : field_report_lines()) this->Report_line(line);
}

template <class Root>
void basic_field<Root>::update_plot() {
  if (object_window* w = this->window()) w->refresh();
}

// Draws no data, only a yellow rectangle edged in red over the plot area. The maxima are extents,
// not positions: offset 10 and pixel_maxx 200 put the right edge at 210.
void field_base::do_plot(drawing_surface& canvas) {
  const drawing_state& d = drawing();
  canvas.set_pen({pen_style::solid, 1, make_rgb(255, 0, 0)});
  canvas.set_brush({true, make_rgb(255, 255, 0)});
  canvas.rectangle(d.pixel_offset_x, d.pixel_offset_y, d.pixel_offset_x + d.pixel_maxx,
                   d.pixel_offset_y + d.pixel_maxy);
}

template class basic_field<Tgeneric_vexor_object>;
template class basic_field<nv_generic_vexor_object>;

Tgeneric_field::Tgeneric_field(std::string name) : basic_field<Tgeneric_vexor_object>(std::move(name)) {
  spectral_unit = spec_unit_type::nanometer;
}

nv_generic_field::nv_generic_field(std::string name) : basic_field<nv_generic_vexor_object>(std::move(name)) {
  spectral_unit = spec_unit_type::none;
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

void register_spectra_types(type_registry& registry) {
  // A type name alone does not fix the class: type_name_y_field makes nv_generic_y_field in one
  // family and Tgeneric_y_field in the other. The xy field is registered for the form family only.
  registry.add(nv_list_family, type_name_y_field,
               [](const std::string& name) { return std::make_unique<nv_generic_y_field>(name); });
  registry.add(nv_list_family, type_name_complex_field,
               [](const std::string& name) { return std::make_unique<nv_generic_complex_field>(name); });
  registry.add(form_list_family, type_name_y_field,
               [](const std::string& name) { return std::make_unique<Tgeneric_y_field>(name); });
  registry.add(form_list_family, type_name_form_xy_field,
               [](const std::string& name) { return std::make_unique<Tgeneric_xy_field>(name); });
  registry.add(form_list_family, type_name_complex_field,
               [](const std::string& name) { return std::make_unique<Tgeneric_complex_field>(name); });
}
