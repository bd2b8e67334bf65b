#pragma once
// The stored form of a fit parameter and of a slave parameter, and the
// binding of a fit parameter to its source as lists store it. The fit
// parameter and slave parameter classes keep their stored fields in these
// records; lists and special computations that store fit parameters write
// and read them through here.
//
// Fit parameter record (reader gates on file_object_version, writer on
// program_object_version; "above g" compares the Single generation with the
// decimal constant g):
//   best_value, range_min, range_max Single | var_mode, decimals int32
//   | formula when var_mode is 1 | formula again when the source kind is -1
//     (each a 256-byte short string below generation 1.62, else a stream string)
//   | above 1.645: short_name (length byte and 30 characters), factor Single
//   | above 3.62: formula as a stream string
//   | above 3.92: honey_mode_mobility Single (older files: 0.02)
// Slave parameter record: the fit parameter record, then the_function
// (256-byte short string below 1.62, else a stream string), and from
// generation 2.59 on lut_n int32 and lut_n pairs (x, y) of Single.
//
// Reading is all or nothing: a short stream throws stream_error and the
// record stays as it was.

#include <cstdint>
#include <string>
#include <vector>

class object_stream;

inline constexpr long double gate_fit_parameter_stream_strings = 1.62L;
inline constexpr long double gate_fit_parameter_short_name = 1.645L;
inline constexpr long double gate_fit_parameter_formula = 3.62L;
inline constexpr long double gate_fit_parameter_honey_mode = 3.92L;
inline constexpr long double gate_slave_parameter_lut = 2.59L;

// Source kinds of a fit parameter.
inline constexpr std::int32_t fit_source_invalid = -2;
inline constexpr std::int32_t fit_source_none = -1;
inline constexpr std::int32_t fit_source_material = 0;
inline constexpr std::int32_t fit_source_susceptibility = 1;
inline constexpr std::int32_t fit_source_layer = 2;
inline constexpr std::int32_t fit_source_spectrum = 3;
inline constexpr std::int32_t fit_source_master = 4;
inline constexpr std::int32_t fit_source_layer_stack = 5;

// Where a fit parameter's source stands: kind, position of the source object
// in its list, position of the term in the material's term list (kind 1),
// a third index (always -1) and the parameter number within the source.
struct fit_parameter_binding {
  std::int32_t kind = fit_source_none;
  std::int32_t object_index = -1;
  std::int32_t sub_index = -1;
  std::int32_t third_index = -1;
  std::int32_t parameter = 0;

  // The five int32 in this order.
  void store(object_stream& stream) const;
  static fit_parameter_binding read(object_stream& stream);
  bool operator==(const fit_parameter_binding&) const = default;
};

struct fit_parameter_record {
  float best_value = 0.5f;
  float range_min = 0.0f;
  float range_max = 0.0f;
  std::int32_t var_mode = 0;
  std::int32_t decimals = 2;
  std::string formula;
  std::string short_name;  // at most 30 characters
  float factor = 1.0f;
  float honey_mode_mobility = 0.02f;

  static constexpr std::size_t short_name_capacity = 30;

  // `kind` is the source kind the binding has set (it decides whether the
  // formula is stored a second time).
  void store_config(object_stream& stream, std::int32_t kind) const;
  void load_config(object_stream& stream, std::int32_t kind);

  bool operator==(const fit_parameter_record&) const = default;

 protected:
  static void read_fields(object_stream& stream, std::int32_t kind, fit_parameter_record& into);
};

// Linear interpolation in a table of ascending x: 0 with fewer than 2
// points, the first y at or below the first x, the last y at or above the
// last x (the shorter of the two columns counts).
float lookup_table_value(const std::vector<float>& table_x, const std::vector<float>& table_y, float x);

struct slave_parameter_record : fit_parameter_record {
  std::string the_function;  // kept in upper case
  std::vector<float> lut_x;  // ascending
  std::vector<float> lut_y;

  std::int32_t lut_n() const { return static_cast<std::int32_t>(lut_x.size()); }
  // lookup_table_value in the table.
  float lut(float x) const { return lookup_table_value(lut_x, lut_y, x); }

  void store_config(object_stream& stream, std::int32_t kind) const;
  void load_config(object_stream& stream, std::int32_t kind);

  bool operator==(const slave_parameter_record&) const = default;
};
