/*
 * Builds Kramers-Kronig models and wraps one as a term of another model's list. The model half
 * fills real_data and imag_data on its grid from its own term list. The term half owns such a
 * model and forwards to it: parameter access goes to the nested terms, preparation brings the
 * nested grid up to date, and calc then only reads that grid, so preparation has to come first.
 */
#include "optical_constants/kramers_kronig_material.h"

#include <algorithm>
#include <utility>

#include "core/object_stream.h"


template <class Model>
basic_kkr_df<Model>::basic_kkr_df(std::string name, bool shift_to_zero)
    : Model(std::move(name)), shift_to_zero_(shift_to_zero) {
  this->type_spec = shift_to_zero ? type_name_kkr_df_zero : type_name_kkr_df;
  // 2048 is 2^11, so the default grid meets the transform's need for a power of two; a different
  // count here has to be one as well.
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
  // This path does not go through recalc, so the terms are prepared here before they are
  // evaluated.
  list.prepare_terms();
  list.calculate_suscept(wavenumber, re, im);
}

// The header declares these two instantiations extern, so their member code is generated here; a
// further Model type needs a line in both places.
template class basic_kkr_df<nv_df_model>;
template class basic_kkr_df<Tdf_model>;

nv_KKR_df::nv_KKR_df(std::string name, bool shift_to_zero) : basic_kkr_df<nv_df_model>(std::move(name), shift_to_zero) {}

nv_KKR_df_zero::nv_KKR_df_zero(std::string name) : nv_KKR_df(std::move(name), true) {}

TKKR_df::TKKR_df(std::string name, bool shift_to_zero) : basic_kkr_df<Tdf_model>(std::move(name), shift_to_zero) {}

TKKR_df_zero::TKKR_df_zero(std::string name) : TKKR_df(std::move(name), true) {}

// ---------------------------------------------------------------------------
// KKR_suscept

KKR_suscept::KKR_suscept() : KKR_suscept(std::make_unique<nv_KKR_df>("KKR reconstruction"), type_name_kkr_suscept, 0x00FF9696) {}

KKR_suscept::KKR_suscept(std::unique_ptr<nv_KKR_df> nested, const char* type_name, std::uint32_t colour)
    : the_kkr_df(std::move(nested)) {
  type_spec = type_name;
  name = "Noname";
  color_in_list = colour;
  kkr_necessary = false;
}

KKR_suscept::~KKR_suscept() = default;

int KKR_suscept::no_of_fit_parameters() const { return total_fit_parameters(the_kkr_df->suscept_list->term_pointers()); }

void KKR_suscept::get_fit_parameter(int n, int& decimals, float& value) const {
  const term_parameter_location at = locate_fit_parameter(the_kkr_df->suscept_list->term_pointers(), n);
  // A negative term means that no nested term owns index n; the base class then answers.
  // set_fit_parameter instead ignores such an index.
  if (at.term < 0) {
    susceptibility::get_fit_parameter(n, decimals, value);
    return;
  }
  the_kkr_df->suscept_list->term(at.term)->get_fit_parameter(at.local, decimals, value);
}

std::string KKR_suscept::name_of_fit_parameter(int n) const {
  const term_parameter_location at = locate_fit_parameter(the_kkr_df->suscept_list->term_pointers(), n);
  if (at.term < 0) return susceptibility::name_of_fit_parameter(n);
  return the_kkr_df->suscept_list->term(at.term)->name_of_fit_parameter(at.local);
}

void KKR_suscept::set_fit_parameter(int n, float value) {
  const term_parameter_location at = locate_fit_parameter(the_kkr_df->suscept_list->term_pointers(), n);
  if (at.term < 0) return;
  the_kkr_df->suscept_list->term(at.term)->set_fit_parameter(at.local, value);
  // Without this mark update_data would find the list unchanged, and calc would keep reading the
  // grid of the old value.
  the_kkr_df->suscept_list->data_changed = true;
}

void KKR_suscept::preparation() { the_kkr_df->update_data(); }

void KKR_suscept::calc(float wavenumber, float& real_part, float& imag_part) {
  the_kkr_df->interpol(wavenumber, real_part, imag_part);
}

void KKR_suscept::make_display() {
  display = fitted_name("KKR: " + std::to_string(the_kkr_df->suscept_list->term_count()) + " terms, " + name);
}

void KKR_suscept::edit() { the_kkr_df->show(); }

void KKR_suscept::update_lists() { the_kkr_df->update_lists(); }

void KKR_suscept::create_treeview_item(object_tree_node*& this_node) {
  susceptibility::create_treeview_item(this_node);
  // The base call comes first because my_tree_node is tested and used as the parent only
  // afterwards; while it is null the nested model adds no nodes.
  if (my_tree_node) the_kkr_df->create_treeview_item(my_tree_node);
}

void KKR_suscept::store_config(object_stream& s) {
  susceptibility::store_config(s);
  the_kkr_df->store_config(s);
}

void KKR_suscept::load_config(object_stream& s) {
  // Reads in the order store_config writes, shared part before nested model; changing the order on
  // one side only would misread the stream.
  susceptibility::load_config(s);
  the_kkr_df->load_config(s);
}

KKR_suscept_II::KKR_suscept_II()
    : KKR_suscept(std::make_unique<nv_KKR_df_zero>("KKR DF"), type_name_kkr_suscept_zero, 0x00FF6464) {}
