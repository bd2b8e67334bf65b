#pragma once
// The screen print wizard: optical constants of a print that covers the
// area fraction f of its substrate, from the reflectance and transmittance
// of the bare substrate and the transmittance of the printed sample.
//
// Per point (nu in 1/cm, substrate inverted with d = 0.4 cm and a negative
// kappa set to 0, giving n1, t_i, r_i = ((n1 - 1)/(n1 + 1))^2):
//   n_p = n1                                           the print takes the substrate's index
//   q = (T_sample / (1 - r_i)^2 / t_i - (1 - f)) / f   internal transmission of the printed area
//   kappa_p = -ln(q) / (4 pi nu d_p)                   (>= 0)
//   eps = n_p^2 - kappa_p^2 + 2 n_p kappa_p i
// The print thickness d_p is default_thickness in mm (x 0.1 cm); the layer
// the stack window links to the result gets the same thickness, so the
// print's absorption (which depends on kappa_p d_p only) is what was measured.

#include <memory>

#include "layers/glass_coating_wizard.h"

class TDielectric_function;

using screenprint_point = refractive_index_point;
screenprint_point screenprint_constants(double r_1, double t_1, double t_sample, double area_fraction,
                                        double wavenumber, double thickness_cm);

class Tscreenprint_wizard : public Tspectra_wizard {
 public:
  Tscreenprint_wizard();
  ~Tscreenprint_wizard() override;

  std::unique_ptr<TDielectric_function> my_imported_df;  // "New screenprint"
  std::vector<float> r_1, t_1, r_2, t_2, r_screenprint, t_screenprint;
  float area_fraction = 0.0f;
  float default_thickness = 0.2f;  // mm
  double print_thickness_cm() const { return default_thickness * 0.1; }

  field_base* grid_field() const override;
  void grid_range(float& lo, float& hi) const override;
  step_spectrum spectrum_of_step(int step) override;
  // The area fraction dialog; false when cancelled.
  bool ask_area_fraction();

 protected:
  void set_grid() override;
  bool compute() override;
};
