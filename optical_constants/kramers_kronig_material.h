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
//
// The terms "KKR susceptibility" (KKR_suscept) and "KKR susceptibility (II)"
// (KKR_suscept_II) bring such a model into another model's term list: the
// term owns its nested model, brings it up to date in preparation and gives
// the nested model's grid value (linear interpolation) as its contribution,
//   chi(nu) = eps_nested(nu),
// both parts (the term itself needs no transform). Its fit parameters are
// those of the nested terms, counted through them in list order, with the
// inner terms' names and decimals. Stored: the term's shared part, then the
// nested model as a model stores itself (material part and term list).

#include <memory>
#include <string>

#include "optical_constants/dielectric_model.h"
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

inline constexpr const char* type_name_kkr_suscept = "KKR susceptibility";
inline constexpr const char* type_name_kkr_suscept_zero = "KKR susceptibility (II)";

class KKR_suscept : public susceptibility, public kkr_model_holder {
 public:
  // The nested model "KKR reconstruction" (nv_KKR_df); colour 0x00FF9696.
  KKR_suscept();
  ~KKR_suscept() override;

  nv_KKR_df& kkr_df() { return *the_kkr_df; }
  nv_df_model& nested_model() override { return *the_kkr_df; }

  // ----- fit parameters of the nested terms -----
  int no_of_fit_parameters() const override;
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  // Also marks the nested term list changed, so that the next preparation
  // recalculates the nested model.
  void set_fit_parameter(int n, float value) override;

  // ----- computation -----
  // The nested model's update_data (recalculates when its terms changed).
  void preparation() override;
  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) override {
    add_term_on_grid(*this, nu, re, im);
  }

  void make_display() override;
  // Shows the nested model's window, where its terms and range are built.
  void edit() override;
  void update_lists() override;
  // The term's node, then the nested model's nodes below it.
  void create_treeview_item(object_tree_node*& this_node) override;

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  KKR_suscept(std::unique_ptr<nv_KKR_df> nested, const char* type_name, std::uint32_t colour);

 private:
  std::unique_ptr<nv_KKR_df> the_kkr_df;
};

// The same with the nested model "KKR DF" of variant (II) (real part 0 at
// its first grid point); colour 0x00FF6464.
class KKR_suscept_II : public KKR_suscept {
 public:
  KKR_suscept_II();
};
