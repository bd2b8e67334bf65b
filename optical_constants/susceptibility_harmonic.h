#pragma once
// The damped harmonic oscillator (Lorentz oscillator) of a bound charge or a
// phonon.

#include "optical_constants/susceptibility_terms.h"

// "Harmonic oscillator": chi = omega_p^2 / (omega_to^2 - nu^2 - i nu omega_tau).
class damp_harm_osc : public numeric_susceptibility {
 public:
  damp_harm_osc();
  float omega_to = 1000.0f;  // resonance frequency, 1/cm
  float omega_p = 500.0f;    // oscillator strength, 1/cm
  float omega_tau = 50.0f;   // damping, 1/cm

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  // The resonance frequency as single_to_string(omega_to, 8, 0), blanks kept.
  void set_default_name() override;
  bool is_oscillator() const override { return true; }
  float distance_to_wavenumber(float the_wavenumber) override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};
