#pragma once
// Maxwell Garnett mixture ("Maxwell-Garnett model", form-based): spheres of
// the particle material (fraction f) in the host,
//   e = e_m (1 - f / (t - (1 - f)/3)),  t = e_m/(e_m - e_p),
// which equals e_m (e_p + 2 e_m + 2 f (e_p - e_m)) / (e_p + 2 e_m - f (e_p - e_m)).
// Single precision. Stored after the material part: f, host and particle
// positions.

#include <string>

#include "optical_constants/effective_medium.h"

class Tmwg_df : public basic_mix_df<TDielectric_function, TPara_mwg_df> {
 public:
  explicit Tmwg_df(std::string name = {});
  TPara_mwg_df& para_mwg() { return parameters(); }

 protected:
  std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) override;
};
