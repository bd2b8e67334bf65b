#pragma once
// Additive mixture ("Add susceptibilities", non-visual): e = e_1 + e_2, the
// plain sum of "Material 1" (host link) and "Material 2" (particle link);
// no fraction, no fit parameter, no colour mixing. Stored after the material
// part: the two positions. Requires object generation 3.87.

#include <string>

#include "optical_constants/effective_medium.h"

class nv_add_df : public basic_mix_df<nv_dielectric_function, nv_para_add_df> {
 public:
  explicit nv_add_df(std::string name = {});
  nv_para_add_df& para_add() { return parameters(); }

 protected:
  bool has_fraction() const override { return false; }
  bool mixes_colour() const override { return false; }
  std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) override { return e_m + e_p; }
};
