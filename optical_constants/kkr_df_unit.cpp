#include "optical_constants/kkr_df_unit.h"

#include <algorithm>
#include <utility>


template <class Model>
basic_kkr_df<Model>::basic_kkr_df(std::string name, bool shift_to_zero)
    : Model(std::move(name)), shift_to_zero_(shift_to_zero) {
  this->type_spec = shift_to_zero ? type_name_kkr_df_zero : type_name_kkr_df;
  this->set_range(0.0f, 250000.0f, 2048, spec_unit_type::wavenumber);
}

template <class Model>
void basic_kkr_df<Model>::recalc() {
  nv_susceptibility_controller& list = *this->suscept_list;
  const std::vector<float>& wn = this->grid_wavenumbers();
  this->real_data.resize(wn.size());
  this->imag_data.resize(wn.size());
  // On a grid whose point count is no power of two the transform fails: its
  // real part stays 0, the other terms are added, and the failure is
  // reported once for the whole recalculation.
  if (!kramers_kronig_sum(list.term_pointers(), wn, this->real_data, this->imag_data, work_, shift_to_zero_))
    report_recalculation_problem("FFT not successfull!", true);
  this->data_changed = true;
}

template <class Model>
void basic_kkr_df<Model>::calculate_explicitly(float wavenumber, float& re, float& im) {
  nv_susceptibility_controller& list = *this->suscept_list;
  list.prepare_terms();
  list.calculate_suscept(wavenumber, re, im);
}

template class basic_kkr_df<nv_df_model>;
template class basic_kkr_df<Tdf_model>;

nv_KKR_df::nv_KKR_df(std::string name, bool shift_to_zero) : basic_kkr_df<nv_df_model>(std::move(name), shift_to_zero) {}

nv_KKR_df_zero::nv_KKR_df_zero(std::string name) : nv_KKR_df(std::move(name), true) {}

TKKR_df::TKKR_df(std::string name, bool shift_to_zero) : basic_kkr_df<Tdf_model>(std::move(name), shift_to_zero) {}

TKKR_df_zero::TKKR_df_zero(std::string name) : TKKR_df(std::move(name), true) {}
