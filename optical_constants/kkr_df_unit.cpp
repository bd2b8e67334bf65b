#include "optical_constants/kkr_df_unit.h"

#include <algorithm>
#include <utility>

#include "core/message_board.h"
#include "core/user_interaction.h"

namespace {

bool power_of_two(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

void report_transform_failure() {
  user_interaction& ui = user_interaction_service();
  if (ui.interactive()) ui.show_message("", "FFT not successfull!", message_kind::error);
  else message_board_message("FFT not successfull!");
}

}  // namespace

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
  if (power_of_two(wn.size()) || !list.kkr_check()) {
    kramers_kronig_sum(list.term_pointers(), wn, this->real_data, this->imag_data, work_, shift_to_zero_);
  } else {
    // The transform cannot run on this grid: its real part stays 0, the
    // other terms are added, and the failure is reported once.
    list.prepare_terms();
    for (std::size_t i = 0; i < wn.size(); ++i) {
      float r, m;
      list.calculate_non_kkr_suscept(wn[i], r, m);
      this->real_data[i] = r;
      this->imag_data[i] = list.kkr_imag_part(wn[i]) + m;
    }
    if (shift_to_zero_ && !wn.empty()) {
      const float r0 = this->real_data[0];
      for (float& r : this->real_data) r -= r0;
    }
    report_transform_failure();
  }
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
