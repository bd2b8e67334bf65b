#pragma once
// The complex field ("Field of complex numbers"): a real and an imaginary
// part as two Single arrays on the equidistant grid
//   x_i = (max - min)/(N - 1) i + min
// in the field's own unit. Every material's dielectric function derives from
// it and is read by the rest of the system through `interpol` (wavenumber in,
// real and imaginary part out), which follows the spectrum's grid rule
// (locate_on_grid) and is inline and non-virtual: no material replaces it.
//
// basic_complex_field<Field> holds the behaviour once for
//   Tgeneric_complex_field   form-based (min 0, max 1)
//   nv_generic_complex_field non-visual (min 200, max 2500, unit nanometer)
// Stored after the field block, the same in both (no gates of its own):
//   min Single | max Single | N x (real Single, imaginary Single)
//   | plotpara_real | plotpara_imag
//   | x_size x_decimals real_size real_decimals imag_size imag_decimals int32
//   | end byte 1
// so either class reads what the other wrote.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/plot_parameters.h"
#include "spectra/field_base.h"

struct complex_field_record {
  field_record base;
  float min = 0.0f, max = 0.0f;
  std::vector<float> real_data, imag_data;
  std::unique_ptr<xy_plotparameter_object> plotpara_real, plotpara_imag;
  std::int32_t sizes[6] = {};
};

template <class Field>
class basic_complex_field : public Field {
 public:
  static constexpr bool form_based = std::is_base_of_v<Tgeneric_vexor_object, Field>;

  explicit basic_complex_field(std::string name);
  ~basic_complex_field() override;

  // ----- fields (after the field root's) -----
  std::string last_tempfile;  // not used by the complex field
  float min = 0.0f;
  float max = 1.0f;
  std::vector<float> real_data;  // no_points values
  std::vector<float> imag_data;  // no_points values
  std::unique_ptr<xy_plotparameter_object> plotpara_real, plotpara_real_bu;
  std::unique_ptr<xy_plotparameter_object> plotpara_imag, plotpara_imag_bu;
  std::int32_t x_size = 10, x_decimals = 5;
  std::int32_t real_size = 10, real_decimals = 5;
  std::int32_t imag_size = 10, imag_decimals = 5;

  // ----- reading -----
  // Real and imaginary part at a wavenumber (1/cm); 0 and 0 for an empty field.
  void interpol(float wavenumber, float& re, float& im) const {
    const auto n = static_cast<std::int32_t>(real_data.size());
    if (n <= 0) {
      re = im = 0.0f;
      return;
    }
    const grid_location g = locate_on_grid(x_from_wavenumber_in(this->spectral_unit, wavenumber), min, max, n);
    std::size_t k = 0;
    switch (g.place) {
      case grid_place::first: k = 0; break;
      case grid_place::last: k = static_cast<std::size_t>(n - 1); break;
      case grid_place::between: {
        const auto i = static_cast<std::size_t>(g.i);
        re = interpolate_between(real_data[i], real_data[i + 1], g.f);
        im = interpolate_between(imag_data[i], imag_data[i + 1], g.f);
        return;
      }
    }
    re = real_data[k];
    im = imag_data[k];
  }
  // interpol at every wavenumber of a list: re[p], im[p] for wavenumbers[p].
  void interpol_grid(std::span<const float> wavenumbers, float* re, float* im) const {
    interpolate_equidistant_grid<2>({real_data.data(), imag_data.data()}, static_cast<std::int32_t>(real_data.size()),
                                    min, max, this->spectral_unit, wavenumbers, {re, im});
  }
  // The same, copied from the caller's memo while values, range and wavenumbers are those of its reading.
  void interpol_grid(std::span<const float> wavenumbers, float* re, float* im, grid_reading_memo<2>& memo) const {
    interpolate_equidistant_grid<2>({real_data.data(), imag_data.data()}, static_cast<std::int32_t>(real_data.size()),
                                    min, max, this->spectral_unit, wavenumbers, {re, im}, memo);
  }
  // Values of a model at a wavenumber; here simply interpol.
  virtual void calculate_explicitly(float wavenumber, float& re, float& im) { interpol(wavenumber, re, im); }
  float xval(std::int32_t i) const { return equidistant_position(min, max, this->no_points, i); }
  float real_val(std::int32_t i) const { return real_data[static_cast<std::size_t>(i)]; }
  float imag_val(std::int32_t i) const { return imag_data[static_cast<std::size_t>(i)]; }
  float wavenumber_from_point(std::int32_t i) override {
    return wavenumber_from_spectral_position(xval(i), this->spectral_unit);
  }

  // ----- setters for imports and creators -----
  // Replaces grid and both parts (equal lengths; no_points := their length).
  // False, and nothing changed, when the lengths differ.
  bool set_data(float new_min, float new_max, std::vector<float> re, std::vector<float> im);
  void set_point(std::int32_t i, float re, float im) {
    real_data[static_cast<std::size_t>(i)] = re;
    imag_data[static_cast<std::size_t>(i)] = im;
  }

  // ----- grid changes -----
  // The range dialog on the real part's x decimals; by mode, see
  // run_range_dialog. After OK the unit is taken; mode 0 also takes minimum,
  // maximum and the point count (values stay index by index, added points
  // are 0); then the axis texts follow the unit. False after Cancel.
  bool do_range_dialog(int mode) override;
  void change_no_points(std::int32_t n) override;
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  // The real part's x axis texts from the unit, unless automatic titles are
  // off; the imaginary part's axes stay.
  virtual void set_spectrum_axis();

  // ----- the two graphs -----
  // The real part with its frame and axes, then the imaginary part by the
  // frame mode of plotpara_imag: 0 data only in the real part's frame (its
  // axes take the real part's place, range and decimals), 10 the same x
  // axis and a y axis of its own at the right, any other an independent
  // graph.
  void do_plot(drawing_surface& canvas) override;
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;
  void move_graphic_view(int dx, int dy) override;
  void zoom_graphic_view(bool in) override;
  void mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) override;
  void rescale_graph(int x_scale, int x_move, int y_scale, int y_move) override;
  std::string cursor_position(float x, float y) override;
  // edit_plotpara_real, then a redraw.
  void edit_plotparameters() override;
  virtual void edit_plotpara_real();
  virtual void edit_plotpara_imag();

  // ----- plot parameters -----
  void restore_graphics_parameters() override;
  float reasonable_field_width() override;
  float reasonable_field_height() override;

  // "NAME(real part)" / "NAME(imaginary part)": fills `values` with np points
  // from minimum to maximum in `unit` when NAME is this field (trimmed, any
  // case). True for this field whatever the quantity; another quantity
  // leaves `values` as it is.
  bool fill_field(const std::string& field_name, int np, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  void read_complex_record(object_stream& stream, complex_field_record& record);
  void apply_complex_record(complex_field_record& record);
  void write_complex_record(object_stream& stream);

 private:
  bool imag_own_axis() const { return plotpara_imag->frame_mode == 10; }
  std::vector<xy_plotparameter_object*> views() const;  // the real part's, and the imaginary part's with its own axis
  void scale_axes(bool scale_x, bool scale_y);
};

extern template class basic_complex_field<Tgeneric_field>;
extern template class basic_complex_field<nv_generic_field>;

class Tgeneric_complex_field : public basic_complex_field<Tgeneric_field> {
 public:
  explicit Tgeneric_complex_field(std::string name = {});
};

class nv_generic_complex_field : public basic_complex_field<nv_generic_field> {
 public:
  explicit nv_generic_complex_field(std::string name = {});
};
