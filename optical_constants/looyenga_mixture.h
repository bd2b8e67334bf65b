#pragma once
// Looyenga mixture ("Looyenga model", form-based):
//   e^(1/3) = (1 - f) e_m^(1/3) + f e_p^(1/3),
// evaluated as e = e_m s^3 with s = (1 - f) + f w and w the cube root of
// (t - 1)/t = e_p/e_m taken from the moduli and the angles of t and t - 1,
// each angle in (0, 2 pi] (the positive real axis gives 2 pi), and
// psi = (angle(t - 1) - angle(t))/3 not reduced. A host value of 0 (|t| = 0)
// keeps the previous point's root and reports "Divergence in Looyenga
// formula" once per recalculation.

#include <string>

#include "optical_constants/effective_medium.h"

class Tlooy_df : public basic_mix_df<TDielectric_function, TPara_looy_df> {
 public:
  explicit Tlooy_df(std::string name = {});
  TPara_looy_df& para_looy() { return parameters(); }

 protected:
  void prepare_formula() override { w_ = {0.0L, 0.0L}; }
  std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) override;

 private:
  std::complex<long double> w_{0.0L, 0.0L};  // cube root of the last point
};
