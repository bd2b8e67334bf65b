#pragma once
// The foil wizard: optical constants of the foil of a float/foil/float
// laminate from the reflectance and transmittance of the top pane, the
// bottom pane and the laminate, and the foil thickness (micrometres).
//
// Per point (nu in 1/cm, d_f = thickness x 1e-4 cm, panes inverted with
// d = 0.4 cm and a negative kappa set to 0, giving n1, t_i1, r_i1 and t_i2,
// r_i2 with r_i = ((n - 1)/(n + 1))^2):
//   kappa_f = -ln(T_lam / (1 - r_i1) / (1 - r_i2) / t_i1 / t_i2) / (4 pi nu d_f)  (>= 0)
//   t_f = exp(-4 pi nu kappa_f d_f)
//   rho = (R_lam - r_i1 - (t_i1 t_i2 t_f)^2 r_i2) / (t_i1^2 (t_f^2 + 1))          (>= 0)
//     the reflectance of one glass/foil interface: the laminate reflectance is
//     taken as the outer surface, both glass/foil interfaces seen through the
//     top pane (the second also through the foil) and the bottom pane's back
//   Y = (rho + 1)/(rho - 1), n_f = -n1 (Y - sqrt(Y^2 - 1)), or -n1 (Y + sqrt(Y^2 - 1))
//     when that is below 1 (n_f/n1 solves rho = ((n_f - n1)/(n_f + n1))^2)
//   r_gf = ((n_f - n1)/(n_f + n1))^2
//   kappa_f = -ln(T_lam / (1 - r_i1) / (1 - r_gf)^2 / (1 - r_i2) / t_i1 / t_i2) / (4 pi nu d_f)  (>= 0)
//   eps = n_f^2 - kappa_f^2 + 2 n_f kappa_f i
// The laminate's multiple reflections are left out, so the result is
// approximate to the order of the interface reflectances squared.

#include <memory>

#include "layers/glass_coating_wizard.h"

class nv_dielectric_function;

using foil_point = refractive_index_point;
foil_point foil_constants(double r_1, double t_1, double r_2, double t_2, double r_foil, double t_foil,
                          double wavenumber, double thickness_micron);

class Tfoil_wizard : public Tspectra_wizard {
 public:
  Tfoil_wizard();
  ~Tfoil_wizard() override;

  std::unique_ptr<nv_dielectric_function> my_imported_df;  // "New foil"
  std::vector<float> r_1, t_1, r_2, t_2, r_foil, t_foil;
  float thickness = 100.0f;  // micrometres

  field_base* grid_field() const override;
  void grid_range(float& lo, float& hi) const override;
  step_spectrum spectrum_of_step(int step) override;
  // The thickness dialog; false when cancelled.
  bool ask_thickness();

 protected:
  void set_grid() override;
  bool compute() override;
};
