/*
 * Builds a material's dielectric data as the sum of the susceptibility terms in suscept_list,
 * evaluated on the material's spectral grid. Changes to terms are picked up by update_data, which
 * recalculates when the list's data_changed flag is set; set_range and add_kim_oscillator
 * recalculate at once. Fit parameters of the terms form one running sequence in list order, and
 * locate_fit_parameter translates a number into a term and its local index. Loading reads the
 * material part and the terms before changing the material, so a failed read leaves it as it was.
 */
#include "optical_constants/dielectric_model.h"

#include <utility>

#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_kkr.h"

namespace {

// A string shorter than n is used whole, so short requests simply do not match.
std::string upper_prefix(const std::string& s, std::size_t n) { return upper_case(s.substr(0, n)); }

float formula_value(const std::string& text) {
  // The text may be a calculation as well as a plain number; its variable is fixed at 0.
  equation::formula_ptr f = equation::FunktionsAnalyse(text);
  return static_cast<float>(equation::FunktionsBerechnung(f.get(), 0.0).value);
}

// Old 16-bit term type names and the types they are read as.
std::string old_term_type(const std::string& stored) {
  if (stored == "Constant susceptibility") return "Dielectric background";
  if (stored == "Harmonic oscillator" || stored == "Brendel oscillator" || stored == "Drude model") return stored;
  // An empty result means the stored type has no counterpart; read_old_file turns it into a load
  // error.
  return {};
}

}  // namespace

template <class Material, class List>
basic_df_model<Material, List>::basic_df_model(std::string name)
    : Material(std::move(name)), suscept_list(std::make_unique<List>("Susceptibilities")) {
  this->type_spec = type_name_df_model;
  suscept_list->owner = this;
  // recalc may return early for an empty list, so the buffers are zeroed here to give a defined
  // result without terms.
  this->real_data.assign(this->real_data.size(), 0.0f);
  this->imag_data.assign(this->imag_data.size(), 0.0f);
  // Comes last because it ends in recalc, which needs suscept_list.
  set_range(200.0f, 2500.0f, 500, spec_unit_type::nanometer);
}

template <class Material, class List>
basic_df_model<Material, List>::~basic_df_model() = default;

template <class Material, class List>
const std::vector<float>& basic_df_model<Material, List>::grid_wavenumbers() {
  // The wavenumbers depend on point count, range and unit alone, so they are recomputed when one
  // of these differs from the cached set. Setting cached_n_ to -1 forces this, as -1 is no real
  // point count.
  if (cached_n_ != this->no_points || cached_min_ != this->min || cached_max_ != this->max ||
      cached_unit_ != this->spectral_unit) {
    const std::int32_t n = std::max<std::int32_t>(this->no_points, 0);
    wavenumbers_.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) wavenumbers_[static_cast<std::size_t>(i)] = this->wavenumber_from_point(i);
    cached_n_ = this->no_points;
    cached_min_ = this->min;
    cached_max_ = this->max;
    cached_unit_ = this->spectral_unit;
  }
  return wavenumbers_;
}

template <class Material, class List>
void basic_df_model<Material, List>::recalc() {
  // In this variant an empty list leaves the present data standing; in the form-based one the sum
  // is formed even without terms.
  if constexpr (!form_based) {
    if (suscept_list->term_count() == 0) return;
  }
  // The terms must be prepared before they are summed, as calculate_explicitly also does.
  suscept_list->prepare_terms();
  const std::vector<float>& wn = grid_wavenumbers();
  // The grid may have changed its point count since the last sum, so both buffers are fitted to it
  // before the list writes into them.
  this->real_data.resize(wn.size());
  this->imag_data.resize(wn.size());
  suscept_list->sum_on_grid(wn, this->real_data, this->imag_data);
  this->data_changed = true;
}

template <class Material, class List>
void basic_df_model<Material, List>::update_data() {
  if (suscept_list->data_changed) recalc();
  // recalc leaves the list's flag alone, so it is cleared here; otherwise each call would repeat
  // the sum.
  suscept_list->data_changed = false;
}

template <class Material, class List>
void basic_df_model<Material, List>::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  // The base sets the new grid first, since the buffers and recalc depend on it.
  Material::set_range(new_min, new_max, n, unit);
  this->resize_display_buffers();
  recalc();
}

template <class Material, class List>
void basic_df_model<Material, List>::update_lists() {
  suscept_list->update_lists();
}

template <class Material, class List>
void basic_df_model<Material, List>::calculate_explicitly(float wavenumber, float& re, float& im) {
  // Evaluates a single wavenumber without touching the stored grid data. The terms are prepared at
  // each call, so changed parameters take effect without a recalc.
  suscept_list->prepare_terms();
  suscept_list->calculate_suscept(wavenumber, re, im);
}

// ----- fit parameters -----

template <class Material, class List>
int basic_df_model<Material, List>::no_of_fit_parameters() {
  int n = 0;
  for (int i = 0; i < suscept_list->term_count(); ++i) n += number_of_fit_parameters_of_susceptibility(i);
  return n;
}

template <class Material, class List>
std::string basic_df_model<Material, List>::name_of_fit_parameter(int n) {
  const term_parameter_location at = locate_fit_parameter(suscept_list->term_pointers(), n);
  if (at.term < 0) return "Noname";
  return this->object_name + ": " + suscept_list->term(at.term)->name_of_fit_parameter(at.local);
}

template <class Material, class List>
void basic_df_model<Material, List>::get_fit_parameter(int n, int& decimals, float& value) {
  // Defaults for a number that belongs to no term: value 0 with 4 decimals.
  decimals = 4;
  value = 0.0f;
  const term_parameter_location at = locate_fit_parameter(suscept_list->term_pointers(), n);
  if (at.term >= 0) suscept_list->term(at.term)->get_fit_parameter(at.local, decimals, value);
}

template <class Material, class List>
void basic_df_model<Material, List>::set_fit_parameter(int n, float value) {
  // The value goes to the term; the sum is not formed here but in update_data, once the list's
  // flag is set.
  const term_parameter_location at = locate_fit_parameter(suscept_list->term_pointers(), n);
  if (at.term >= 0) suscept_list->term(at.term)->set_fit_parameter(at.local, value);
  else this->data_changed = true;
}

template <class Material, class List>
int basic_df_model<Material, List>::number_of_fit_parameters_of_susceptibility(int i) {
  susceptibility* t = suscept_list->term(i);
  return t ? t->no_of_fit_parameters() : 0;
}

template <class Material, class List>
std::string basic_df_model<Material, List>::name_of_fit_parameter_of_susceptibility(int i, int j) {
  susceptibility* t = suscept_list->term(i);
  return t ? t->name_of_fit_parameter(j) : std::string{};
}

template <class Material, class List>
float basic_df_model<Material, List>::value_of_fit_parameter_of_susceptibility(int i, int j) {
  susceptibility* t = suscept_list->term(i);
  if (!t) return 0.0f;
  // The decimals are needed for the call and then dropped.
  int decimals;
  float value;
  t->get_fit_parameter(j, decimals, value);
  return value;
}

template <class Material, class List>
int basic_df_model<Material, List>::susceptibility_offset(const susceptibility* term) {
  const int k = suscept_list->index_of_object(term);
  // A term that is not in the list gives 0, the same as the first term, so the result does not
  // tell the two apart.
  if (k < 0) return 0;
  int offset = 0;
  // Adds up the parameters of the terms in front: with 1, 3 and 4 parameters the third term starts
  // at offset 4.
  for (int i = 0; i < k; ++i) offset += suscept_list->term(i)->no_of_fit_parameters();
  return offset;
}

template <class Material, class List>
susceptibility* basic_df_model<Material, List>::get_susceptibility(int n, int& offset) {
  const term_parameter_location at = locate_fit_parameter(suscept_list->term_pointers(), n);
  // offset is left unset here, so callers must test the pointer before using it.
  if (at.term < 0) return nullptr;
  susceptibility* t = suscept_list->term(at.term);
  // The number of parameters in front of this term. If n = 5 falls on local index 1, the offset is
  // 4.
  offset = n - at.local;
  // A term that holds a model of its own is followed inward, and the innermost term is returned.
  // offset still refers to the holder in this model's numbering; the inner offset is not passed
  // on.
  if (auto* holder = dynamic_cast<kkr_model_holder*>(t)) {
    int inner_offset = 0;
    return holder->nested_model().get_susceptibility(at.local, inner_offset);
  }
  return t;
}

// ----- operations -----

template <class Material, class List>
void basic_df_model<Material, List>::remove_weak_oscillators(float threshold) {
  suscept_list->remove_weak_oscillators(threshold);
}

template <class Material, class List>
void basic_df_model<Material, List>::add_kim_oscillator(const std::string& /*name*/, float position, float strength,
                                                        float damping, float the_switch) {
  suscept_list->grid_row = 0;
  suscept_list->new_term("Kim oscillator");
  // The new term is addressed as the last in the list, and its type is checked before the values
  // are set.
  const int last = suscept_list->term_count() - 1;
  if (auto* k = dynamic_cast<kim_osc*>(suscept_list->term(last))) {
    k->omega_to = position;
    k->omega_p = strength;
    k->omega_tau = damping;
    k->sigma = the_switch;
  }
  recalc();
}

template <class Material, class List>
bool basic_df_model<Material, List>::evaluate_request(const std::string& request, float& value) {
  // The base class answers first, so a request it knows does not reach the tests below.
  if (Material::evaluate_request(request, value)) return true;
  // The length must equal that of the keyword: a smaller one could not match, a larger one would
  // include what follows it. Text after the keyword is ignored.
  if (upper_prefix(request, 12) == "CONDUCTIVITY") value = conductivity();
  else if (upper_prefix(request, 8) == "MOBILITY") value = mobility();
  else if (upper_prefix(request, 11) == "RESISTIVITY") value = resistivity();
  else if (upper_prefix(request, 21) == "CARRIER CONCENTRATION") value = suscept_list->carrier_concentration();
  else return false;
  return true;
}

template <class Material, class List>
float basic_df_model<Material, List>::resistivity() {
  return suscept_list->resistivity();
}

template <class Material, class List>
float basic_df_model<Material, List>::conductivity() {
  return suscept_list->conductivity();
}

template <class Material, class List>
float basic_df_model<Material, List>::mobility() {
  return suscept_list->mobility();
}

template <class Material, class List>
float basic_df_model<Material, List>::gervais_condition() {
  return suscept_list->gervais_condition();
}

template <class Material, class List>
bool basic_df_model<Material, List>::object_command(const std::string& name, const std::string& command) {
  // The object name is compared without regard to case, whereas the command word below has to be
  // in lower case.
  if (lower_case(name) != lower_case(this->object_name)) return false;
  if (item_from_string_comma(command, 1) == "add kim oscillator") {
    // Items 2 to 6 are name, position, strength, damping and switch. The last four may be
    // formulas: "add kim oscillator,K,1000+200,500,50,0" sets the position to 1200.
    add_kim_oscillator(item_from_string_comma(command, 2), formula_value(item_from_string_comma(command, 3)),
                       formula_value(item_from_string_comma(command, 4)),
                       formula_value(item_from_string_comma(command, 5)),
                       formula_value(item_from_string_comma(command, 6)));
    return true;
  }
  return Material::object_command(name, command);
}

template <class Material, class List>
void basic_df_model<Material, List>::create_treeview_item(object_tree_node*& parent) {
  if (!use_treeview) return;
  // The base call creates my_tree_node, under which the terms are then hung; without that node
  // there is nothing to attach them to.
  Material::create_treeview_item(parent);
  if (!this->my_tree_node) {
    message_board_message(this->object_name + ": No tree view item!");
    return;
  }
  suscept_list->create_treeview_item(this->my_tree_node);
}

// ----- streams -----

template <class Material, class List>
void basic_df_model<Material, List>::store_config(object_stream& s) {
  // Material part first, then the terms; load_config reads in the same order.
  Material::store_config(s);
  suscept_list->store_config(s);
}

template <class Material, class List>
void basic_df_model<Material, List>::load_config(object_stream& s) {
  material_record r;
  // Read into a local record and applied after the terms have loaded. If the list throws, the
  // material still has its old settings, matching its old terms.
  this->read_material_record(s, r);
  suscept_list->load_config(s);  // all or nothing by itself
  this->apply_material_record(r);
  cached_n_ = -1;
}

template <class Material, class List>
bool basic_df_model<Material, List>::is_old_file_type(const std::string& leading_name) const {
  return leading_name == "Model dielectric function";
}

// Old 16-bit model file: type name 31 | 4 x int16 | int32 N | comment 256
// | file name 256 | min, max | N x (eps1, eps2) | plot parameters real,
// imaginary | 4 x 256 texts | 6 x int16 | type name 31 | 4 x int16
// | int16 term count | per term: type name 31, term name 31, the term's
// record in its oldest layout. Everything is read at generation 1.0.
template <class Material, class List>
void basic_df_model<Material, List>::read_old_file(object_stream& s) {
  // Checked before anything is read, so a refusal leaves stream and model untouched.
  suscept_list->refuse_replacing_terms_in_use();  // fit parameters and views point at the terms
  const float saved = file_object_version;
  // file_object_version is shared state that outlives this call, so it is put back on both ways
  // out, after success and in the catch block.
  file_object_version = 1.0f;
  try {
    typename Material::old_file_part part = Material::read_old_part(s, "model");
    // Passes over 1075 bytes: 1024 of texts, 12 of integers, the 31-byte type name and 8 of
    // integers.
    s.skip(4 * 256 + 6 * 2 + 31 + 4 * 2);
    // 62 is the size of the two 31-byte names that open each term's record.
    const int count = s.read_count16(62, "old susceptibilities");
    // The terms are collected apart from suscept_list; if one fails, those already read are
    // discarded and the model keeps its old ones.
    std::vector<std::unique_ptr<susceptibility>> terms;
    for (int i = 0; i < count; ++i) {
      const std::string stored = read_type_name(s);
      read_type_name(s);  // the term's name, not used
      const std::string type_name = old_term_type(stored);
      std::unique_ptr<susceptibility> t = type_name.empty() ? nullptr : material_term_types().create(type_name);
      if (!t) {
        const std::string message = "The susceptibility of type " + stored + " was not identified!";
        user_interaction_service().show_message("", message, message_kind::warning);
        // One unknown type rejects the whole file, since the length of its record is not known and
        // the terms after it could not be found.
        throw object_load_error(message);
      }
      t->load_config(s);
      terms.push_back(std::move(t));
    }
    // Everything is there: take it.
    this->take_old_part(part);
    suscept_list->replace_terms(std::move(terms));
    // No sum is formed here; the flag makes the next update_data do it on the grid just taken
    // over.
    suscept_list->data_changed = true;
    cached_n_ = -1;
  } catch (...) {
    file_object_version = saved;
    throw;
  }
  file_object_version = saved;
}

// The template members defined above are instantiated for these two pairs; a further material and
// list pair needs its own line here.
template class basic_df_model<nv_dielectric_function, nv_susceptibility_controller>;
template class basic_df_model<TDielectric_function, Tsusceptibility_controller>;

nv_df_model::nv_df_model(std::string name)
    : basic_df_model<nv_dielectric_function, nv_susceptibility_controller>(std::move(name)) {}

Tdf_model::Tdf_model(std::string name)
    : basic_df_model<TDielectric_function, Tsusceptibility_controller>(std::move(name)) {}
