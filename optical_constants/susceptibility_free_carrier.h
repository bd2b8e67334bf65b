#pragma once
// Free carriers: the Drude model and the extended Drude model whose damping
// changes with frequency. The term list reads omega_p, omega_tau and
// effective_mass for its electrical quantities.

#include "optical_constants/susceptibility_terms.h"

// "Drude model": chi = omega_p^2 / (-nu^2 - i nu omega_tau).
class drude_model : public numeric_susceptibility {
 public:
  drude_model();
  float omega_p = 1000.0f;    // plasma frequency, 1/cm
  float omega_tau = 100.0f;   // damping, 1/cm
  float effective_mass = 1.0f;  // in electron masses; neither a grid nor a fit parameter

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  void set_default_name() override { name = "DR"; }
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};

// "Extended Drude model": the damping runs from omega_tau_low far below
// omega_crossover to omega_tau_high far above it, over a width `width`.
class ext_drude_model : public numeric_susceptibility {
 public:
  ext_drude_model();
  float omega_p = 1000.0f;
  float omega_tau = 100.0f;  // the damping of the last calc; not stored
  float omega_tau_low = 2000.0f;
  float omega_tau_high = 100.0f;
  float omega_crossover = 3000.0f;
  float width = 1000.0f;
  float effective_mass = 1.0f;

  // Damping at the wavenumber (1/cm).
  double damping(float wavenumber) const;
  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override {
    add_term_on_grid(*this, nu, re, im);
  }
  void make_display() override;
  void set_default_name() override { name = "EDR"; }
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};
