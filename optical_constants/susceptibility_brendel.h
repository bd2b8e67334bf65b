#pragma once
// Broadened oscillators for infrared phonon and defect bands: the Brendel
// oscillator (harmonic oscillators with Gaussian-distributed resonance
// frequencies), the Kim oscillator (damping between Gaussian-like and
// Lorentzian line shape) and the Gervais model (a product of TO/LO pairs).

#include <array>
#include <cstddef>

#include "optical_constants/susceptibility_terms.h"

// "Brendel oscillator":
// chi(nu) = 1/(sqrt(2 pi) sigma) Int exp(-(x - omega_to)^2/(2 sigma^2)) omega_p^2/(x^2 - nu^2 - i nu omega_tau) dx.
class brendel_osc : public numeric_susceptibility {
 public:
  brendel_osc();
  float omega_to = 1000.0f;  // resonance frequency, 1/cm
  float omega_p = 500.0f;    // oscillator strength, 1/cm
  float omega_tau = 50.0f;   // damping, 1/cm
  float sigma = 10.0f;       // Gaussian width (Kim: the Gauss-Lorentz switch)

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  void make_display() override;
  void set_default_name() override;
  bool is_oscillator() const override { return true; }
  float distance_to_wavenumber(float the_wavenumber) override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;

 private:
  // What the sum needs of the parameters, taken once per sweep.
  struct brendel_constants {
    double w0 = 0, g = 0;
    double pole_re[6] = {}, pole_im[6] = {};  // Re and Im of z_k^2
    double k1 = 0, k2 = 0, k3 = 0;            // 1/(d_j sigma)
    double q = 0;                             // 1/(sigma sqrt 2)
    float f = 0;                              // sqrt(pi) wp^2
  };
  brendel_constants constants() const;
  static void brendel_point(const brendel_constants& c, double nu, float& real_part, float& imag_part);
  template <std::size_t B>
  static void brendel_points(const brendel_constants& c, const float* nu, float* re, float* im);
};

// "Kim oscillator": chi = omega_p^2 / (omega_to^2 - nu^2 - i nu Gamma(nu)),
// Gamma(nu) = omega_tau exp(-((nu - omega_to)/omega_tau)^2 / (1 + alpha^2)), alpha = sigma.
class kim_osc : public brendel_osc {
 public:
  kim_osc();
  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  std::span<const term_field> fields() const override;

 private:
  struct kim_constants_t {
    double w0 = 0, g = 0, w0_2 = 0, spread = 1, zero_below = 0;
    float wp_2 = 0;
  };
  kim_constants_t kim_constants(bool with_cut_off) const;
  static void kim_point(const kim_constants_t& c, double nu, float& real_part, float& imag_part);
};

// "Gervais oscillators": eps = Eps_inf prod_i (LO_i^2 - nu^2 - i g_LO,i nu) / (TO_i^2 - nu^2 - i g_TO,i nu)
// over the pairs that take part (those with a name). Pairs are numbered 1 to 10
// in the names; the arrays hold them from index 0.
class gervais_osc : public susceptibility {
 public:
  static constexpr int pairs = 10;
  gervais_osc();
  std::array<float, pairs> omega_to;
  std::array<float, pairs> omega_to_tau;
  std::array<float, pairs> omega_lo;
  std::array<float, pairs> omega_lo_tau;
  std::array<bool, pairs> take_this{};
  std::array<std::string, pairs> osc_name;
  float Eps_inf = 1.0f;

  // take_this := the pair has a name.
  void update_take_this();
  // Sum of LO damping minus TO damping over the pairs that take part.
  float check_sum() const;

  int no_of_fit_parameters() const override;
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override {
    add_term_on_grid(*this, nu, re, im);
  }
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;
  void dialog_values_stored() override { update_take_this(); }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  // The field behind fit parameter n >= 2 and its name suffix and decimals.
  const float* fit_field(int n, int& pair, const char*& suffix, int& decimals) const;
};
