#pragma once
// Kramers-Kronig dielectric functions: models whose eps2-only terms
// (kkr_necessary) get their real part by a discrete Hilbert transform of the
// summed eps2 on the model's grid (optical_constants/susceptibility_kkr.h):
//   eps(x_i) = KK[sum Im chi_kk](x_i) + i sum Im chi_kk(x_i) + sum chi_other(x_i).
// Without eps2-only terms the grid is the plain sum of the terms. The
// transform needs a power-of-two point count; the default grid is 0 to
// 250000 1/cm with 2048 points. Variant (II) shifts the real part so that it
// is 0 at the first grid point.
//   "KKR dielectric function"      nv_KKR_df, TKKR_df
//   "KKR dielectric function (II)" nv_KKR_df_zero, TKKR_df_zero
// A grid whose point count is no power of two leaves the transformed real
// part 0; "FFT not successfull!" is reported once per recalculation (to the
// message board when nobody can answer).

#include <string>

#include "optical_constants/df_model_unit.h"
#include "optical_constants/susceptibility_kkr.h"

inline constexpr const char* type_name_kkr_df = "KKR dielectric function";
inline constexpr const char* type_name_kkr_df_zero = "KKR dielectric function (II)";

template <class Model>
class basic_kkr_df : public Model {
 public:
  basic_kkr_df(std::string name, bool shift_to_zero);

  void recalc() override;
  // The plain sum of the terms at x, without the transform.
  void calculate_explicitly(float wavenumber, float& re, float& im) override;
  bool shifts_to_zero() const { return shift_to_zero_; }

 private:
  bool shift_to_zero_;
  kramers_kronig_transform work_;
};

extern template class basic_kkr_df<nv_df_model>;
extern template class basic_kkr_df<Tdf_model>;

class nv_KKR_df : public basic_kkr_df<nv_df_model> {
 public:
  explicit nv_KKR_df(std::string name = {}) : nv_KKR_df(std::move(name), false) {}

 protected:
  nv_KKR_df(std::string name, bool shift_to_zero);
};

class nv_KKR_df_zero : public nv_KKR_df {
 public:
  explicit nv_KKR_df_zero(std::string name = {});
};

class TKKR_df : public basic_kkr_df<Tdf_model> {
 public:
  explicit TKKR_df(std::string name = {}) : TKKR_df(std::move(name), false) {}

 protected:
  TKKR_df(std::string name, bool shift_to_zero);
};

class TKKR_df_zero : public TKKR_df {
 public:
  explicit TKKR_df_zero(std::string name = {});
};
