#pragma once
// Debye relaxation of orientable dipoles.

#include "optical_constants/susceptibility_terms.h"

// "Debye relaxation": chi = delta_eps / (1 - i nu/omega_tau).
class debye_relaxation : public numeric_susceptibility {
 public:
  debye_relaxation();
  float delta_eps = 10.0f;   // strength (static contribution)
  float omega_tau = 100.0f;  // relaxation frequency, 1/cm

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override {
    add_term_on_grid(*this, nu, re, im);
  }
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};
