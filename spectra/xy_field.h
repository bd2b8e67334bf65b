#pragma once
// Fields of (x, y) pairs whose x values need not be equidistant: measured
// points, curves from text or workbook columns, the spectral locus of the
// chromaticity chart. A request at a wavenumber is converted into the
// field's unit and answered by bisection over the x values, which are
// expected in ascending order:
//   u < x_0 -> y_0;  u > x_{N-1} -> y_{N-1};
//   otherwise lo, hi with x_lo <= u < x_hi (bisection, an x equal to u ends
//   at lo) and y_lo + (u - x_lo)/(x_hi - x_lo) (y_hi - y_lo).
// Guards: 0 for an empty field, y_0 for one point or a position that is not
// a number, y_lo when x_lo = x_hi (never a division by zero).
//
// basic_xy_field<Field> holds the behaviour once for
//   Tgeneric_xy_field    form-based "Field of (x,y)-data" (widths int32, `sort`)
//   nv_generic_xy_field  non-visual "xy-field" (widths int16, set_range takes
//                        only the count and the unit, arithmetic helpers)
// Stored after the field block (no gates of its own):
//   N x values Single | N y values Single | plot parameters
//   | x_size x_decimals y_size y_decimals (int32 form-based, int16 non-visual)
//   | end byte 1

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/plot_parameters.h"
#include "spectra/field_base.h"
#include "spectra/single_graph_field.h"

// Value at position u of pairs with ascending x (rule above).
inline float interpolate_pairs(const float* x, const float* y, std::int32_t n, float u) {
  if (n <= 0) return 0.0f;
  if (u != u) return y[0];
  if (u < x[0]) return y[0];
  if (u > x[n - 1]) return y[n - 1];
  std::int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (x[mid] > u)
      hi = mid;
    else
      lo = mid;
  }
  if (x[hi] == x[lo]) return y[lo];
  return static_cast<float>(static_cast<double>(y[lo]) + (static_cast<double>(u) - x[lo]) /
                                                             (static_cast<double>(x[hi]) - x[lo]) *
                                                             (static_cast<double>(y[hi]) - y[lo]));
}

template <class Size>
struct xy_field_record {
  field_record base;
  std::vector<float> x_data, y_data;
  std::unique_ptr<xy_plotparameter_object> plotpara;
  Size sizes[4] = {};
};

template <class Field>
class basic_xy_field : public single_graph_field<Field> {
 public:
  using single_graph_field<Field>::plotpara;
  using single_graph_field<Field>::plotpara_bu;
  using single_graph_field<Field>::backup_plotparas;
  static constexpr bool form_based = std::is_base_of_v<Tgeneric_vexor_object, Field>;
  // Export widths: Integer in the form-based field, 16 bits in the non-visual one.
  using size_type = std::conditional_t<form_based, std::int32_t, std::int16_t>;

  explicit basic_xy_field(std::string name);
  ~basic_xy_field() override;

  std::vector<float> x_data;  // no_points x values in the field's unit
  std::vector<float> y_data;  // no_points values
  // plotpara, plotpara_bu: the graph's plot parameters and their backup
  size_type x_size = 10, x_decimals = 5, y_size = 10, y_decimals = 5;

  float interpol(float wavenumber) const {
    return interpolate_pairs(x_data.data(), y_data.data(), static_cast<std::int32_t>(x_data.size()),
                             x_from_wavenumber_in(this->spectral_unit, wavenumber));
  }
  float xval(std::int32_t i) const { return x_data[static_cast<std::size_t>(i)]; }
  float yval(std::int32_t i) const { return y_data[static_cast<std::size_t>(i)]; }
  float wavenumber_from_point(std::int32_t i) override {
    return wavenumber_from_spectral_position(xval(i), this->spectral_unit);
  }

  // Replaces the pairs (equal lengths; no_points := their length). False, and
  // nothing changed, when the lengths differ.
  bool set_data(std::vector<float> x, std::vector<float> y);
  void set_point(std::int32_t i, float x, float y) {
    x_data[static_cast<std::size_t>(i)] = x;
    y_data[static_cast<std::size_t>(i)] = y;
  }

  // New count: pairs keep their indexes, new ones are (0, 0).
  void change_no_points(std::int32_t n) override;
  virtual void set_spectrum_axis();

  // ----- the graph (as the spectrum's, on the pairs) -----
  // bare_plot of the pairs as non-equidistant data.
  void do_plot(drawing_surface& canvas) override;
  // Each chosen axis from the smallest to the largest value (equal ends one
  // apart) widened by 5 % of the range on both kinds of axes; the y branch
  // raises axis lengths below 5 mm.
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;
  void rescale_graph(int x_scale, int x_move, int y_scale, int y_move) override;
  // Moves, zooms, the position readout and the plot parameters: those of
  // the single graph (spectra/single_graph_field.h).

 private:
  void scale_axes(bool scale_x, bool scale_y);
 public:

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  void read_xy_record(object_stream& stream, xy_field_record<size_type>& record);
  void apply_xy_record(xy_field_record<size_type>& record);
  void write_xy_record(object_stream& stream);
};

extern template class basic_xy_field<Tgeneric_field>;
extern template class basic_xy_field<nv_generic_field>;

class Tgeneric_xy_field : public basic_xy_field<Tgeneric_field> {
 public:
  explicit Tgeneric_xy_field(std::string name = {});
  // Ascending order of x, y moving with x; pairs with equal x keep their order.
  virtual void sort();
};

class nv_generic_xy_field : public basic_xy_field<nv_generic_field> {
 public:
  explicit nv_generic_xy_field(std::string name = {});

  std::string last_import_file, last_export_file;  // not stored
  std::int32_t last_import_filter_index = 0, last_export_filter_index = 0;
  std::string last_tempfile;

  // Takes only the count and the unit; the x values stay.
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  void set_zero();
  void set_minus_ten();
  void divide_by_100();
  float total_sum() const;  // Single accumulation
};
