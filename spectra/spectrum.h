#pragma once
// The spectrum: one column of Single values on the equidistant grid
//   x_i = min + (max - min) i/(N - 1),  i = 0 .. N-1,
// in the field's spectral unit (min may exceed max). Other subsystems read a
// spectrum only through `interpol` (wavenumber in, value out), which is
// inline and non-virtual: it runs for every point of every simulated
// spectrum in every fit iteration.
//
// basic_y_field<Field> holds the whole behaviour once; the two classes are
//   Tgeneric_y_field    on the form-based root Tgeneric_field
//   nv_generic_y_field  on the non-visual root nv_generic_field
//                       (spectra/data_column_field.h)
// Stored after the field block:
//   min Single | max Single | N values Single | plot parameters
//   | x_size x_decimals y_size y_decimals int16
//   | from 3.55: last_import_file, last_export_file (stream strings)
//     [form-based only: last_importfilterindex, last_exportfilterindex int32]
//   | from 3.84: skip_range_dialog_after_import u8
//   | from 3.9: wvase32_spectrum_type (stream string), wvase32_search_angle Single
//   | end byte 1
// Gates pass when the generation is at least the gate value, so a stream of
// exactly 3.55 or 3.84 lacks those items and one of exactly 3.9 has them.
// The two classes' streams therefore differ by eight bytes from 3.55 on and
// are not interchangeable.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/plot_parameters.h"
#include "spectra/field_base.h"
#include "spectra/single_graph_field.h"

struct spectrum_import;
struct import_messages;

inline constexpr long double gate_y_field_file_names = 3.55L;
inline constexpr long double gate_y_field_skip_range_dialog = 3.84L;
inline constexpr long double gate_y_field_wvase32 = 3.9L;

// The spectrum's own part as read from a stream.
struct y_field_block {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
  std::unique_ptr<xy_plotparameter_object> plotpara;
  std::int16_t x_size = 10, x_decimals = 5, y_size = 10, y_decimals = 5;
  bool has_file_names = false;
  std::string last_import_file, last_export_file;
  bool has_filter_indexes = false;
  std::int32_t last_import_filter_index = 1, last_export_filter_index = 1;
  bool has_skip_flag = false;
  bool skip_range_dialog_after_import = false;
  bool has_wvase32 = false;
  std::string wvase32_spectrum_type;
  float wvase32_search_angle = -1.0f;
};

struct y_field_record {
  field_record base;
  y_field_block own;
};

template <class Field>
class basic_y_field : public single_graph_field<Field> {
 public:
  using single_graph_field<Field>::plotpara;
  using single_graph_field<Field>::plotpara_bu;
  using single_graph_field<Field>::backup_plotparas;
  static constexpr bool form_based = std::is_base_of_v<Tgeneric_vexor_object, Field>;

  explicit basic_y_field(std::string name);
  ~basic_y_field() override;

  // ----- fields (after the field root's) -----
  std::string last_tempfile;
  float min = 1000.0f;
  float max = 5000.0f;
  std::vector<float> y_data;  // no_points values
  // plotpara, plotpara_bu: the graph's plot parameters and their backup
  std::int16_t x_size = 10, x_decimals = 5, y_size = 10, y_decimals = 5;
  std::string SNM_comment, CNM_comment, SFM_comment;
  std::string wvase32_spectrum_type;
  float wvase32_search_angle = -1.0f;
  float wvase32_file_angle = -1.0f;
  bool wvase32_angle_detected = false;
  // Filter index (format) of the last import and export: 1 at the start of
  // a form-based spectrum, 0 of a non-visual one.
  std::int32_t last_import_filter_index = form_based ? 1 : 0;
  std::int32_t last_export_filter_index = form_based ? 1 : 0;
  bool skip_range_dialog_after_import = false;
  std::string last_import_file, last_export_file;
  // What the owner of a measured spectrum checks of every file import before
  // the data are taken (the ordinate the file declares); false refuses the
  // import. None for a free field; not stored.
  std::function<bool(spectrum_import&, import_messages&)> import_check;

  // ----- reading the spectrum -----
  // Value at a wavenumber (1/cm): the wavenumber is converted into the
  // field's unit, then the grid rule of locate_on_grid applies: linear
  // between neighbours, the first interval continued less than one step
  // below the first point, the first value from one step below on, the last
  // value at and beyond the last point.
  float interpol(float wavenumber) const {
    return interpolate_equidistant(y_data.data(), static_cast<std::int32_t>(y_data.size()), min, max,
                                   x_from_wavenumber_in(this->spectral_unit, wavenumber));
  }
  // interpol at every wavenumber of a list: out[p] for wavenumbers[p].
  void interpol_grid(std::span<const float> wavenumbers, float* out) const {
    interpolate_equidistant_grid<1>({y_data.data()}, static_cast<std::int32_t>(y_data.size()), min, max,
                                    this->spectral_unit, wavenumbers, {out});
  }
  // The same, copied from the caller's memo while values, range and wavenumbers are those of its reading.
  void interpol_grid(std::span<const float> wavenumbers, float* out, grid_reading_memo<1>& memo) const {
    interpolate_equidistant_grid<1>({y_data.data()}, static_cast<std::int32_t>(y_data.size()), min, max,
                                    this->spectral_unit, wavenumbers, {out}, memo);
  }
  // wavenumber_from_point of every point: out[i] for i in 0 .. no_points-1.
  void grid_wavenumbers(std::vector<float>& out) const {
    out.resize(static_cast<std::size_t>(std::max<std::int32_t>(this->no_points, 0)));
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = equidistant_position(min, max, this->no_points, static_cast<std::int32_t>(i));
    wavenumbers_from_spectral_positions(out.data(), out.data(), out.size(), this->spectral_unit);
  }
  // Position of point i in the field's unit (min for fewer than 2 points).
  float xval(std::int32_t i) const { return equidistant_position(min, max, this->no_points, i); }
  // Value of point i; the caller keeps i in 0 .. no_points-1.
  float yval(std::int32_t i) const { return y_data[static_cast<std::size_t>(i)]; }
  // Nearest point of a position in the field's unit, halves to even, limited.
  std::int32_t closest_point(float x) const { return closest_grid_point(x, min, max, this->no_points); }
  // Wavenumber of a position in the field's unit (8065.0 and 0.02998).
  float wavenumber_from_x(float x) const { return wavenumber_from_spectral_position(x, this->spectral_unit); }
  float wavenumber_from_point(std::int32_t i) override { return wavenumber_from_x(xval(i)); }
  // Midpoint sum of interpol from a to b (wavenumbers).
  float integrated_area(float x_min, float x_max) const;

  // ----- setters for imports and creators -----
  // Replaces grid and values at once (no_points := values.size()).
  void set_data(float new_min, float new_max, std::vector<float> values);
  // Replaces the values (no_points := values.size()); the range stays.
  void set_values(std::vector<float> values);
  void set_value(std::int32_t i, float v) { y_data[static_cast<std::size_t>(i)] = v; }
  const std::vector<float>& values() const { return y_data; }

  // ----- grid changes -----
  // New count: values keep their indexes, new ones are 0 (below 0 taken as 0).
  void change_no_points(std::int32_t n) override;
  // New grid and unit, then the axis texts; values are not resampled.
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  // The x axis's name, text and unit text from the unit, unless the unit is
  // none or automatic titles are switched off.
  virtual void set_spectrum_axis();
  // Runs the range dialog (when a window library installed it) and applies
  // it; false when cancelled or refused.
  bool do_range_dialog(int mode) override;
  virtual bool plain_range_dialog(int mode, float& test_min, float& test_max, std::int32_t& test_np,
                                  spec_unit_type& test_unit);
  // Applies an accepted range dialog result by mode (0 range, 1 unit, 2
  // angle range, 3 spectral point).
  void apply_range_dialog(int mode, const range_dialog_result& result);

  // ----- value operations (no redraw, no data_changed) -----
  void set_zero();
  void set_minus_ten();
  void divide_by_100();
  void multiply_by(float factor);  // a factor of exactly 1 changes nothing
  void set_wvase32_default_values();

  // ----- the graph -----
  // bare_plot of the values as equidistant data from min to max with
  // plotpara (translated first while translations are in use).
  void do_plot(drawing_surface& canvas) override;
  // Automatic ranges (x from the grid, y from the values, 5 % margins),
  // then a redraw.
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;
  // Automatic scaling, then a cut-out by percentages; no redraw.
  void rescale_graph(int x_scale, int x_move, int y_scale, int y_move) override;
  // Moves, zooms, the position readout and the plot parameters: those of
  // the single graph (spectra/single_graph_field.h).

  // Fills `values` with np points from minimum to maximum in `unit` when the
  // name equals the object's name (trimmed, any case).
  bool fill_field(const std::string& field_name, int np, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  void read_y_record(object_stream& stream, y_field_record& record);
  void apply_y_record(y_field_record& record);
  void write_y_record(object_stream& stream);
};

extern template class basic_y_field<Tgeneric_field>;
extern template class basic_y_field<nv_generic_field>;

// The form-based spectrum ("Single data column field").
class Tgeneric_y_field : public basic_y_field<Tgeneric_field> {
 public:
  explicit Tgeneric_y_field(std::string name = {});
};
