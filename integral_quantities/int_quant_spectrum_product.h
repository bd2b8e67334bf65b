#pragma once
// Quantities weighted with a spectrum the user supplies and stores with the
// quantity: the spectrum product, an own weighting standard, the
// photocurrent of an illumination and the electroluminescence emitted into a
// range of angles. Each owns its input object and stores its record after
// the common record.

#include <functional>
#include <memory>
#include <vector>

#include "integral_quantities/integral_quantities.h"

class nv_y_field;
class nv_generic_xy_field;
class Ty_field;
class xy_plotparameter_object;

// "Spectrum product": (max - min) / (N - 1) * [D0 y0/2 + sum_{i=1}^{N-2} Di yi + D_{N-1} y_{N-1}/2]
// over the input spectrum's grid (its range in its own unit).
class spectrum_product : public integral_quantity {
 public:
  spectrum_product();
  ~spectrum_product() override;
  std::unique_ptr<nv_y_field> the_window;  // the input spectrum
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};

// "My standard": sum D(nu_i) y_i / sum y_i over the (x, y) table.
class my_standard : public integral_quantity {
 public:
  my_standard();
  ~my_standard() override;
  std::unique_ptr<nv_generic_xy_field> the_window;  // the input table
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};

// "Photocurrent": photon counting of the illumination (input spectrum of
// spectral power) absorbed as the assigned spectrum says:
//   value = 806.116 * power / normalization * sum_i D(nu_i) y_i / nu_i.
class photocurrent : public spectrum_product {
 public:
  photocurrent();
  float illumination_power = 1000.0f;
  float normalization_constant = 1.0f;
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};

// The plot settings of a new angle distribution (of the emission here, of
// the angle-dependent quantities in the fit): Theta 0 to 90 deg against a
// probability of 0 to 1.1.
void set_angle_distribution_plot_parameters(xy_plotparameter_object& p);

// The angle range of the electroluminescence emission: the record of a user
// function of the angle (formula, table, grid, flags), of which the
// emission uses min, max and np.
struct el_angle_distribution {
  el_angle_distribution();
  ~el_angle_distribution();
  std::string the_function = "1.0";
  std::vector<float> lut_x, lut_y;
  std::unique_ptr<xy_plotparameter_object> display_parameters;
  bool active = false, use_formula = true, use_lut = false, use_imported_data = false;
  std::int32_t np = 91;
  float min = 0.0f, max = 90.0f;
  std::uint8_t spectral_unit = 5;
  std::vector<float> imported_data;
  void store_config(object_stream& stream) const;
  void load_config(object_stream& stream);
};

// The editor of an emission's angle distribution (the edit window of the
// user-defined functions, installed by the fitting windows); without one
// nothing is shown and the distribution stays.
using el_angle_distribution_editor = std::function<void(el_angle_distribution&)>;
void set_el_angle_distribution_editor(el_angle_distribution_editor editor);
void edit_el_angle_distribution(el_angle_distribution& distribution);

// "EL emission": 2 pi sum_{i=1}^{n-1} (c_i - c_{i-1}) sum_j S(nu_j) / IE(nu_j) y_j,
// c_i = sin(theta_min + i step), S the simulation at the mid angle
// (i - 0.5) step + theta_min of each interval.
class el_emission : public integral_quantity {
 public:
  el_emission();
  ~el_emission() override;
  std::unique_ptr<el_angle_distribution> the_angle_distribution;
  std::unique_ptr<Ty_field> the_window;  // the input spectrum (detector weights)
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};
