#pragma once
// Absorption across a band gap: the OJL interband transition (parabolic bands
// with exponential band tails), OJL2 (equal tails), the Tauc-Lorentz and the
// Campi-Coriasso model. All four give only Im chi (kkr_necessary); the model
// obtains the real part of their sum by a Kramers-Kronig transform.
// Energies are wavenumbers in 1/cm.

#include "optical_constants/susceptibility_terms.h"

// Smallest band-tail width of the OJL terms (1/cm); 150 at start-up and for
// configurations older than generation 4.49, newer ones carry their value.
extern float ojl_model_minimum_gamma;
void ojl_model_set_default_values();

// Auxiliary functions of the OJL joint density of states.
namespace ojl_functions {
// P(t) of erfc(z) = t exp(-z^2 + P(t)), t = 1/(1 + |z|/2), z >= 0.
double chebyshev_exponent(double t);
// Complementary error function by the rational Chebyshev approximation
// (fractional error below 1.2e-7).
double erfc(double z);
// y(x) = sqrt(x) e^-x + (sqrt(pi)/2) erfc(sqrt(x)) = Gamma(3/2, x), x >= 0.
double y(double x);
// e^x y(x), x >= 0, without forming e^x (no overflow for large x).
double exp_times_y(double x);
// An antiderivative of sqrt(u (1 - u)) on [0, 1].
double root_integral(double u);
// Integral of sqrt(u (1 - u)) from a to 1 - b.
double t(double a, double b);
}  // namespace ojl_functions

// "OJL interband transition": parabolic bands with exponential tails, of
// the joint density of states J (in 1/cm^2),
//   Im chi(nu) = (m / 1e6) J(nu) / ((nu / 1e4)^2 + 10),   Re chi = 0,
// J rounded to Single. With x = nu - E0 and the band edge T = E0 + (gc + gv)/2,
// below T (transitions between the tails)
//   equal tails:   J = e^(x/gc) gc^2/sqrt(e/2) y(gv/2gc) + e^(x/gv) (gv/2e) (E0 - nu + gv)
//   unequal tails: J = e^(x/gc) gc^2/sqrt(2e) y(gv/2gc)
//                      + sqrt(gv gc) (0.5/sqrt e) gc gv/(gv - gc) (e^((x - gc/2)/gv) - e^((x - gv/2)/gc))
//                      + e^(x/gv) gv^2/sqrt(2e) y(gc/2gv),
// from T on (the bands, cut off by a Gaussian of width lambda)
//   equal tails:   J = (sqrt(e) e^v y(v) gc^2/sqrt(e/2) + x^2 t(gc/2x, gv/2x)) e^(-((x - gc/2 - gv/2)/lambda)^2)
//   unequal tails: J = (sqrt(e) e^vc y(vc) gc^2/sqrt(2e) + x^2 t(gc/2x, gv/2x) + sqrt(e) e^vv y(vv) gv^2/sqrt(2e))
//                      e^(-(x/lambda)^2),
// v = vc = x/gc - 1/2, vv = x/gv - 1/2, y and t the functions above; the tails
// count as equal where |gc/gv - 1| < 1e-4. Parameters and units:
//   m        "Mass", the strength factor      1e-6 cm^2 (m/1e6 in cm^2)
//   E0       gap energy                       1/cm
//   gv       valence-band tail width gamma_v  1/cm
//   r        "Ratio" gamma_c / gamma_v        1 (gc = r gv)
//   lambda   decay width                      1/cm
// The formulas and their grid loops are in susceptibility_band_gap.cpp and
// term_grid_loops.h (ojl_tail).
class ojl : public numeric_susceptibility {
 public:
  ojl();
  float m = 1.0f;            // strength factor ("Mass")
  float e0 = 20000.0f;       // gap energy E0
  float gamma_v = 1000.0f;   // valence-band tail width
  float gamma_c = 1000.0f;   // conduction-band tail width
  float gc_div_gv = 1.0f;    // r = gamma_c / gamma_v
  float y_const_v_c = 1.0f;  // y(gamma_v / (2 gamma_c))
  float y_const_c_v = 1.0f;  // y(gamma_c / (2 gamma_v))
  float decay_const = 20000.0f;  // decay width lambda

  // Clamps the tail widths to ojl_model_minimum_gamma and the decay width to
  // 1, then derives the ratio and the y-constants.
  virtual void update_constants();

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;
  void dialog_values_stored() override { parameter_changed(); }
  // The table's fields, then the derived constants.
  void load_config(object_stream& stream) override;

 protected:
  std::span<const term_field> fields() const override;
  // gamma_c := ratio gamma_v, then update_constants.
  void parameter_changed() override;
};

// "OJL2 interband transition": OJL with equal band tails, gc = gv (the
// ratio stays 1): the equal-tail formulas above. Parameters and units:
//   m        "Strength"        1e-6 cm^2
//   E0       "Gap energy"      1/cm
//   gv       "Gamma", the tail width of both bands   1/cm
//   lambda   "Decay"           1/cm
class ojl2 : public ojl {
 public:
  ojl2();
  // The conduction-band tail follows the valence-band tail (ratio 1).
  void update_constants() override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};

// "Tauc-Lorentz model": above the gap Eg
//   Im chi(nu) = A^2 E0 C (nu - Eg)^2 / (nu ((nu^2 - E0^2)^2 + nu^2 C^2)),
// 0 at and below it; Re chi = 0. Parameters and units:
//   E0   "Pos.", the resonance position   1/cm
//   A    "Str.", the strength             (1/cm)^(1/2) (A^2 in 1/cm)
//   C    "Damp.", the damping             1/cm
//   Eg   "Gap"                            1/cm
// Its grid loop: tauc_lorentz_point (term_grid_loops.h).
class tauc_lorentz : public numeric_susceptibility {
 public:
  tauc_lorentz();
  float omega_0 = 15000.0f;  // resonance position E0
  float strength = 10.0f;    // A (enters squared)
  float omega_tau = 500.0f;  // damping C
  float gap = 10000.0f;      // Eg

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};

// "Campi-Coriasso model": above the gap Eg, with D = nu - Eg,
//   Im chi(nu) = omega_p^2 tau D^2 / (nu (tau^2 D^2 + (D^2 - omega_0^2)^2)),
// 0 at and below it; Re chi = 0. Parameters and units:
//   omega_0   "Pos.", the resonance position   1/cm
//   omega_p   "Str.", the oscillator strength  1/cm
//   tau       "Damp.", the damping             1/cm
//   Eg        "Gap"                            1/cm
class campi : public numeric_susceptibility {
 public:
  campi();
  float omega_0 = 15000.0f;   // omega_0
  float omega_p = 10000.0f;   // omega_p
  float omega_tau = 500.0f;   // tau
  float gap = 10000.0f;       // Eg

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};
