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

// "OJL interband transition".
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

// "OJL2 interband transition": OJL with equal band tails (the ratio stays 1).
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

// "Tauc-Lorentz model".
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

// "Campi-Coriasso model".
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
