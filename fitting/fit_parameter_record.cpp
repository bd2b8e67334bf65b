/*
 * Writes and reads fit parameters, slave parameters and source bindings field by field, with
 * version gates deciding which fields a stream holds. Writers test program_object_version and
 * readers file_object_version against the same gate constants, so each writer and its reader have
 * to change together. The source kind must be known before a record is handled, because it decides
 * whether the formula is stored a second time. Records load into a copy that is assigned last, so
 * an exception leaves the target as it was.
 */
#include "fitting/fit_parameter_record.h"

#include <algorithm>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

namespace {

// Formula texts of the first generations are 256-byte short strings.
void write_old_or_stream_string(object_stream& stream, const std::string& text) {
  if (generation_from(program_object_version, gate_fit_parameter_stream_strings))
    save_string_to_stream(text, stream);
  else
    write_short_string(stream, text, 255);
}

std::string read_old_or_stream_string(object_stream& stream) {
  if (generation_from(file_object_version, gate_fit_parameter_stream_strings))
    return load_string_from_stream(stream);
  return read_short_string(stream, 255);
}

}  // namespace

void fit_parameter_binding::store(object_stream& stream) const {
  stream.write_i32(kind);
  stream.write_i32(object_index);
  stream.write_i32(sub_index);
  stream.write_i32(third_index);
  stream.write_i32(parameter);
}

fit_parameter_binding fit_parameter_binding::read(object_stream& stream) {
  // Asks for all 20 bytes at once, before the first field is read.
  stream.require(5, 4, "fit parameter binding");
  fit_parameter_binding b;
  b.kind = stream.read_i32();
  b.object_index = stream.read_i32();
  b.sub_index = stream.read_i32();
  b.third_index = stream.read_i32();
  b.parameter = stream.read_i32();
  return b;
}

void fit_parameter_record::store_config(object_stream& stream, std::int32_t kind) const {
  stream.write_f32(best_value);
  stream.write_f32(range_min);
  stream.write_f32(range_max);
  stream.write_i32(var_mode);
  stream.write_i32(decimals);
  if (var_mode == 1) write_old_or_stream_string(stream, formula);
  // Independent of the test above: with var_mode 1 and no source the formula is written twice in a
  // row, and above 3.62 once more further down. The reader has to consume the same copies, and the
  // last one read wins.
  if (kind == fit_source_none) write_old_or_stream_string(stream, formula);
  if (generation_above(program_object_version, gate_fit_parameter_short_name)) {
    write_short_string(stream, short_name, short_name_capacity);
    stream.write_f32(factor);
  }
  if (generation_above(program_object_version, gate_fit_parameter_formula)) save_string_to_stream(formula, stream);
  if (generation_above(program_object_version, gate_fit_parameter_honey_mode)) stream.write_f32(honey_mode_mobility);
}

void fit_parameter_record::read_fields(object_stream& stream, std::int32_t kind, fit_parameter_record& r) {
  stream.require(5, 4, "fit parameter");
  r.best_value = stream.read_f32();
  r.range_min = stream.read_f32();
  r.range_max = stream.read_f32();
  r.var_mode = stream.read_i32();
  r.decimals = stream.read_i32();
  // The record arrives as a copy of the current one, so without this a parameter stored without a
  // formula would keep its old text. short_name and factor do keep their current values when the
  // file is too old to hold them.
  r.formula.clear();
  if (r.var_mode == 1) r.formula = read_old_or_stream_string(stream);
  if (kind == fit_source_none) r.formula = read_old_or_stream_string(stream);
  if (generation_above(file_object_version, gate_fit_parameter_short_name)) {
    r.short_name = read_short_string(stream, short_name_capacity);
    r.factor = stream.read_f32();
  }
  if (generation_above(file_object_version, gate_fit_parameter_formula)) r.formula = load_string_from_stream(stream);
  r.honey_mode_mobility =
      generation_above(file_object_version, gate_fit_parameter_honey_mode) ? stream.read_f32() : 0.02f;
}

void fit_parameter_record::load_config(object_stream& stream, std::int32_t kind) {
  fit_parameter_record r = *this;
  read_fields(stream, kind, r);
  *this = r;
}

float lookup_table_value(const std::vector<float>& lut_x, const std::vector<float>& lut_y, float x) {
  const std::size_t n = std::min(lut_x.size(), lut_y.size());
  // Also keeps n - 1 below from wrapping around in the unsigned type when the table is empty.
  if (n < 2) return 0.0f;
  if (x <= lut_x[0]) return lut_y[0];
  if (x >= lut_x[n - 1]) return lut_y[n - 1];
  std::size_t lo = 0, hi = n - 1;
  // Halves the interval while keeping lut_x[lo] <= x < lut_x[hi]. With x values 0, 10, 20, y
  // values 0, 5, 25 and x = 12, lo becomes 1 and hi stays 2, giving 5 + 2 * 20 / 10 = 9. At a
  // repeated x the later point counts.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (lut_x[mid] > x)
      hi = mid;
    else
      lo = mid;
  }
  const float dx = lut_x[hi] - lut_x[lo];
  if (dx == 0.0f) return lut_y[lo];
  return lut_y[lo] + (x - lut_x[lo]) * (lut_y[hi] - lut_y[lo]) / dx;
}

void slave_parameter_record::store_config(object_stream& stream, std::int32_t kind) const {
  fit_parameter_record::store_config(stream, kind);
  write_old_or_stream_string(stream, the_function);
  if (generation_from(program_object_version, gate_slave_parameter_lut)) {
    // The shorter column sets the count, so the number written matches the pairs that follow.
    const std::size_t n = std::min(lut_x.size(), lut_y.size());
    stream.write_i32(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      stream.write_f32(lut_x[i]);
      stream.write_f32(lut_y[i]);
    }
  }
}

void slave_parameter_record::load_config(object_stream& stream, std::int32_t kind) {
  slave_parameter_record r = *this;
  // Uses read_fields rather than the base load_config, which would already change this record
  // before the function and table were read.
  read_fields(stream, kind, r);
  r.the_function = read_old_or_stream_string(stream);
  if (generation_from(file_object_version, gate_slave_parameter_lut)) {
    // A point takes 8 bytes, two Singles. Files below the gate skip this block and leave the
    // present table in place.
    const std::int32_t n = stream.read_count32(8, "lookup table points");
    r.lut_x.assign(static_cast<std::size_t>(n), 0.0f);
    r.lut_y.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::int32_t i = 0; i < n; ++i) {
      r.lut_x[static_cast<std::size_t>(i)] = stream.read_f32();
      r.lut_y[static_cast<std::size_t>(i)] = stream.read_f32();
    }
  }
  *this = r;
}
