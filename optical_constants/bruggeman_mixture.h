#pragma once
// Bruggeman mixture ("Bruggeman model", non-visual): the effective e solving
//   f (e_p - e)/(e_p + 2 e) + (1 - f)(e_m - e)/(e_m + 2 e) = 0,
// written in t = e_m/(e_m - e_p) with s = sqrt(8 f (1 - f)),
// n_L = (1 + f - s)/3, n_U = (1 + f + s)/3:
//   e = e_m ((t - 3 f + 1) + 3 sqrt(t - n_L) sqrt(t - n_U)) / (4 t).
// On the grid in double precision with both roots taken with argument in
// [0, pi) and a negative imaginary part stored as 0; calculate_explicitly in
// Single precision with roots in the closed upper half-plane, unclamped.
// Stored after the material part: f, host and particle positions.

#include <string>

#include "optical_constants/effective_medium.h"

class nv_brugge_df : public basic_mix_df<nv_dielectric_function, nv_para_brugge_df> {
 public:
  explicit nv_brugge_df(std::string name = {});
  nv_para_brugge_df& para_brugge() { return parameters(); }

 protected:
  void prepare_formula() override;
  std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) override;
  std::complex<float> mix_explicitly(std::complex<float> e_m, std::complex<float> e_p) override;

 private:
  double n_l_ = 1.0 / 3.0, n_u_ = 1.0 / 3.0;
};
