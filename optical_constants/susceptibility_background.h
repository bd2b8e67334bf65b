#pragma once
// Constant terms: a complex dielectric background and a constant refractive
// index.

#include "optical_constants/susceptibility_terms.h"

// "Dielectric background": chi = real_p + i imag_p at every wavenumber.
class dielectric_background : public numeric_susceptibility {
 public:
  dielectric_background();
  float real_p = 1.0f;
  float imag_p = 0.0f;

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;
};

// "Constant refractive index": chi = n0^2 + 0i (n0 = the_value).
class const_refr_index : public numeric_susceptibility {
 public:
  const_refr_index();
  float the_value = 1.0f;

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override {
    add_term_on_grid(*this, nu, re, im);
  }
  void make_display() override;
  void set_default_name() override { name = "n0"; }
  // Every name addresses the one parameter.
  int parameter_index_by_name(const std::string&) override { return 1; }

 protected:
  std::span<const term_field> fields() const override;
};
