/*
 * Owns the terms of a material and serves them as sums to the model, as rows to the grid and tree,
 * and as records to workbook and stream. terms_ holds ownership and order; pointers_ mirrors it
 * for the sums and the tree, so a change of terms_ needs sync() before those run. Removing a
 * single term and loading a list first ask the configuration and a master model's slaves whether a
 * term is still used, since both refer to terms from outside. Loading collects everything in local
 * variables and puts it in place at the end.
 */
#include "optical_constants/susceptibility_list.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/asked_numbers.h"
#include "core/engine_services.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/master_model.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_formula.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/susceptibility_table.h"

namespace {

constexpr const char* report_sheet = "Object info";

// The types that the non-visual list always appends.
bool always_appended(const std::string& t) {
  return t == "OJL interband transition" || t == "OJL2 interband transition" || t == "Free formula for imag. part" ||
         t == "Campi-Coriasso model" || t == "Tauc-Lorentz model";
}

// Oscillator strength of the oscillators the weak-oscillator removal looks at.
const float* oscillator_strength(const susceptibility& s) {
  // A null result means that the term is no candidate for the removal, whatever its strength; this
  // also covers oscillators of types not listed below.
  if (!s.is_oscillator()) return nullptr;
  if (s.type_spec == "Harmonic oscillator") {
    if (auto* h = dynamic_cast<const damp_harm_osc*>(&s)) return &h->omega_p;
  }
  if (s.type_spec == "Brendel oscillator" || s.type_spec == "Kim oscillator") {
    if (auto* b = dynamic_cast<const brendel_osc*>(&s)) return &b->omega_p;
  }
  return nullptr;
}

// 31-byte name buffer comparison: unsigned bytes, a prefix sorts first.
bool name_greater(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Only the common length is compared here: "DHO" and "DHO2" tie over 3 bytes, and the size test
  // then puts "DHO" first. Byte order also puts "Z" before "a".
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c > 0;
  return a.size() > b.size();
}

}  // namespace

susceptibility_registry& material_term_types() {
  static std::once_flag once;
  // The additions run once per process, even when several threads arrive together; later calls go
  // straight to the registry. Creating a term by name goes through this function, so these types
  // are registered before the lookup.
  std::call_once(once, [] {
    susceptibility_registry& r = susceptibility_types();
    r.add("Free formula for imag. part", [] { return std::unique_ptr<susceptibility>(std::make_unique<free_formula>()); });
    r.add("Formula", [] { return std::unique_ptr<susceptibility>(std::make_unique<liberty>()); });
    // Both names create a liberty, so a record stored under either of them finds its class.
    r.add("Formula for dielectric function",
          [] { return std::unique_ptr<susceptibility>(std::make_unique<liberty>()); });
    r.add("Formula for n and k", [] { return std::unique_ptr<susceptibility>(std::make_unique<liberty_nk>()); });
    r.add("Imported data", [] { return std::unique_ptr<susceptibility>(std::make_unique<imported>()); });
    r.add(type_name_kkr_suscept, [] { return std::unique_ptr<susceptibility>(std::make_unique<KKR_suscept>()); });
    r.add(type_name_kkr_suscept_zero,
          [] { return std::unique_ptr<susceptibility>(std::make_unique<KKR_suscept_II>()); });
  });
  return susceptibility_types();
}

nv_susceptibility_controller::nv_susceptibility_controller(std::string name, bool form_based)
    : nv_generic_list(std::move(name)), form_based_list_(form_based) {
  // Row 0 and column 0 are headings: term i sits in row i + 1, and an empty list still has one
  // blank row. The 15 columns are the heading, name, type and 6 * 2 for the label/value pairs.
  row_count = 2;
  grid_row = grid_col = 1;
  col_count = 15;
  col_widths.assign(15, 100);
  col_widths[0] = 30;
  material_term_types();
}

nv_susceptibility_controller::~nv_susceptibility_controller() = default;

Tsusceptibility_controller::Tsusceptibility_controller(std::string name)
    : nv_susceptibility_controller(std::move(name), true) {
  // One width for each of the 15 columns; store_config would write 100 for a missing one.
  col_widths = {20, 63, 75, 71, 48, 41, 43, 41, 41, 41, 41, 44, 42, 34, 37};
}

// To be called after every change of terms_. It rebuilds pointers_ completely but only raises
// row_count, never lowers it, so code that shrinks the list reduces row_count first and lets this
// lift it to term_count() + 1, at least 2.
void nv_susceptibility_controller::sync() {
  pointers_.clear();
  for (auto& t : terms_) pointers_.push_back(t.get());
  if (row_count < term_count() + 1) row_count = term_count() + 1;
  if (row_count < 2) row_count = 2;
}

susceptibility* nv_susceptibility_controller::term(int i) const {
  if (i < 0 || i >= term_count()) return nullptr;
  return terms_[static_cast<std::size_t>(i)].get();
}

// Makes this list the owner of the model nested in a Kramers-Kronig term; the form-based list
// leaves that owner alone. Each path that puts a term into terms_ has to pass through here, as
// new_term, append_term and replace_terms do.
void nv_susceptibility_controller::adopt(susceptibility& t) {
  if (form_based_list_) return;
  if (auto* holder = dynamic_cast<kkr_model_holder*>(&t)) holder->nested_model().owner = this;
}

susceptibility* nv_susceptibility_controller::new_term(const std::string& type_name) {
  std::unique_ptr<susceptibility> t = material_term_types().create(type_name);
  if (!t) {
    user_interaction_service().show_message("", "Warning: Object of type " + type_name + " could not be created!",
                                            message_kind::warning);
    return nullptr;
  }
  // Stays valid after the move into terms_, because the vector shifts the owning pointers and not
  // the terms themselves.
  susceptibility* raw = t.get();
  adopt(*raw);
  const int n = term_count();
  // Inserts in front of the selected row: with n = 3 and grid_row = 2 the new term gets index 1.
  // With grid_row = 4, the row below the last term, or with an empty list, it is appended. The
  // non-visual list appends certain types regardless of the selection.
  const bool append = (!form_based_list_ && always_appended(type_name)) || !(grid_row > 0 && grid_row < n + 1);
  if (append) terms_.push_back(std::move(t));
  else terms_.insert(terms_.begin() + (grid_row - 1), std::move(t));
  sync();
  data_changed = true;
  update_my_tree_node();
  return raw;
}

vexor_object* nv_susceptibility_controller::new_item(const std::string& type_name) {
  new_term(type_name);
  return nullptr;  // terms are no model objects
}

void nv_susceptibility_controller::append_term(std::unique_ptr<susceptibility> t) {
  // The term must not be null. Unlike new_term, this neither marks the data as changed nor
  // rebuilds the tree node.
  adopt(*t);
  terms_.push_back(std::move(t));
  sync();
}

bool nv_susceptibility_controller::term_in_use(const susceptibility& t) {
  // Fit parameters point at a term, and at a term inside the model of a
  // Kramers-Kronig term; freeing the outer term frees the inner ones too.
  engine_main_window* engine = find_engine_main_window(this);
  // Without a main window there is no configuration to ask, and the term counts as unused.
  if (!engine) return false;
  if (!engine->part_delete_ok(&t)) return true;
  if (auto* holder = dynamic_cast<const kkr_model_holder*>(&t)) {
    // The cast is needed because nested_model() is not const; the nested list is only read here. A
    // nested model without a list ends the loop at once.
    nv_susceptibility_controller* inner = const_cast<kkr_model_holder*>(holder)->nested_model().suscept_list.get();
    for (int k = 0; inner && k < inner->term_count(); ++k)
      if (!engine->part_delete_ok(inner->term(k))) return true;
  }
  return false;
}

bool nv_susceptibility_controller::driven_by_slave(int i) {
  // A master model's slaves write into its own terms (and are read again
  // with them when the model reads its file).
  auto* model = dynamic_cast<nv_master_model*>(owner);
  // term() gives null for a position out of range, which then counts as not driven. The slaves are
  // looked up by position: i counts from 0, the parameter number j from 1.
  const susceptibility* t = term(i);
  if (!model || !t) return false;
  for (int j = 1; j <= t->no_of_fit_parameters(); ++j)
    if (model->slave_parameters().parameter_is_slave(i, j)) {
      show_error_message("Object cannot be deleted - it is driven by a slave parameter!");
      return true;
    }
  return false;
}

bool nv_susceptibility_controller::remove_term(int i) {
  if (i < 0 || i >= term_count()) return false;
  // Both checks come before the erase, which frees the term. When the configuration already
  // refuses, the slaves are not asked any more.
  if (term_in_use(*terms_[static_cast<std::size_t>(i)]) || driven_by_slave(i)) return false;
  terms_.erase(terms_.begin() + i);
  // sync() never lowers row_count, so the row of the removed term is taken off here, down to the
  // minimum of 2.
  if (row_count > 2) --row_count;
  sync();
  data_changed = true;
  return true;
}

void nv_susceptibility_controller::refuse_replacing_terms_in_use() {
  // Throws at the first term in use. Callers run this before they change anything, so that the
  // refusal leaves the list as it was.
  for (const auto& t : terms_)
    if (term_in_use(*t)) throw load_refused("The material was not replaced: some of its terms are still in use.");
  // A master model's slaves point at its terms and are read anew with them
  // only when the model reads itself, not when its term list does.
  if (auto* model = dynamic_cast<nv_master_model*>(owner); model && !model->reading_terms_with_slaves())
    for (int i = 0; i < term_count(); ++i)
      if (driven_by_slave(i)) throw load_refused("The list was not replaced: some of its objects are still in use.");
}

void nv_susceptibility_controller::clear() {
  // Frees the terms without asking who uses them, unlike remove_term; pointers obtained from
  // term() or term_pointers() end here.
  terms_.clear();
  row_count = 2;
  sync();
}

void nv_susceptibility_controller::replace_terms(std::vector<std::unique_ptr<susceptibility>> terms) {
  // The old terms are freed by this assignment, so the question whether they are in use belongs
  // before the call, as in load_config.
  terms_ = std::move(terms);
  for (auto& t : terms_) adopt(*t);
  // Forgets the old height; sync() then sets it to 2 for no term or one term and to 6 for five
  // terms.
  row_count = 1;
  sync();
}

// ----- sums -----

void nv_susceptibility_controller::calculate_suscept(float x, float& re, float& im) const {
  re = 0.0f;
  im = 0.0f;
  // calc has to set both r and m, even for a contribution of 0, since they are not initialized
  // here. The sums are Singles, so another order of the terms may change the last digits.
  for (susceptibility* t : pointers_) {
    float r, m;
    t->calc(x, r, m);
    re += r;
    im += m;
  }
}

void nv_susceptibility_controller::calculate_non_kkr_suscept(float x, float& re, float& im) const {
  re = 0.0f;
  im = 0.0f;
  for (susceptibility* t : pointers_) {
    // The skipped terms are exactly those that kkr_imag_part adds up, so the two functions
    // together cover each term once.
    if (t->kkr_necessary) continue;
    float r, m;
    t->calc(x, r, m);
    re += r;
    im += m;
  }
}

float nv_susceptibility_controller::kkr_imag_part(float x) const {
  float im = 0.0f;
  for (susceptibility* t : pointers_) {
    if (!t->kkr_necessary) continue;
    float r, m;
    t->calc(x, r, m);
    // r is dropped: the real part of these terms has to come from the Kramers-Kronig transform of
    // the summed imaginary part.
    im += m;
  }
  return im;
}

bool nv_susceptibility_controller::kkr_check() const {
  return std::any_of(pointers_.begin(), pointers_.end(), [](const susceptibility* t) { return t->kkr_necessary; });
}

void nv_susceptibility_controller::prepare_terms() {
  // The sums of this list do not call preparation() themselves, so this has to run before them
  // once parameters have changed.
  for (susceptibility* t : pointers_) t->preparation();
}

void nv_susceptibility_controller::sum_on_grid(std::span<const float> wavenumbers, std::span<float> re,
                                               std::span<float> im) {
  // add_on_grid adds to what the arrays hold, so they have to be cleared first.
  std::fill(re.begin(), re.end(), 0.0f);
  std::fill(im.begin(), im.end(), 0.0f);
  // Term after term over the whole grid: at every point the additions run
  // in list order, as in calculate_suscept.
  for (susceptibility* t : pointers_) t->add_on_grid(wavenumbers, re, im);
}

// ----- electrical quantities -----
// sigma = sum omega_p^2 / gamma / 59.9 (1/(Ohm cm)); mu = 9333.9849 / gamma / m
// (cm^2/(V s)) of the last free-carrier term; N = sum omega_p^2 11.16e13 m / 1e21.

float nv_susceptibility_controller::conductivity() const {
  // A Drude term with omega_p = 1000 and omega_tau = 100 adds 1000 * 1000 / 100 / 59.9, about
  // 166.9. The extended model enters with omega_tau_low, its damping at low wavenumbers, because
  // its omega_tau only holds whatever the last calc left there.
  float c = 0.0f;
  for (susceptibility* t : pointers_) {
    if (t->type_spec == "Drude model") {
      if (auto* d = dynamic_cast<drude_model*>(t)) c += d->omega_p * d->omega_p / d->omega_tau / 59.9f;
    } else if (t->type_spec == "Extended Drude model") {
      if (auto* d = dynamic_cast<ext_drude_model*>(t)) c += d->omega_p * d->omega_p / d->omega_tau_low / 59.9f;
    }
  }
  return c;
}

float nv_susceptibility_controller::mobility() const {
  // Assigned and not added, so the last free-carrier term in list order decides; 0 means there is
  // none. With omega_tau = 100 and effective_mass = 1 the result is about 93.34.
  float m = 0.0f;
  for (susceptibility* t : pointers_) {
    if (t->type_spec == "Drude model") {
      if (auto* d = dynamic_cast<drude_model*>(t)) m = 9333.9849f / d->omega_tau / d->effective_mass;
    } else if (t->type_spec == "Extended Drude model") {
      if (auto* d = dynamic_cast<ext_drude_model*>(t)) m = 9333.9849f / d->omega_tau_low / d->effective_mass;
    }
  }
  return m;
}

float nv_susceptibility_controller::resistivity() const {
  const float c = conductivity();
  // Keeps the division away from zero: a list without free carriers has conductivity 0 and reports
  // 1e20. A conductivity of 166.9 gives about 0.006.
  if (c <= 1e-20f) return 1e20f;
  return 1.0f / c;
}

float nv_susceptibility_controller::carrier_concentration() const {
  // Summed in double, as the single contributions are huge before the final scaling: omega_p =
  // 1000 with mass 1 gives 1e6 * 11.16e13 = 1.116e20, returned as 0.1116. The damping plays no
  // part.
  double sum = 0.0;
  for (susceptibility* t : pointers_) {
    if (t->type_spec == "Drude model") {
      if (auto* d = dynamic_cast<drude_model*>(t))
        sum += static_cast<double>(d->omega_p) * d->omega_p * 11.16 * 1e13 * d->effective_mass;
    } else if (t->type_spec == "Extended Drude model") {
      if (auto* d = dynamic_cast<ext_drude_model*>(t))
        sum += static_cast<double>(d->omega_p) * d->omega_p * 11.16 * 1e13 * d->effective_mass;
    }
  }
  return static_cast<float>(sum / 1e21);
}

float nv_susceptibility_controller::gervais_condition() const {
  // The last Gervais term decides; the 0 remains when the list has none.
  float v = 0.0f;
  for (susceptibility* t : pointers_)
    if (t->type_spec == "Gervais oscillators")
      if (auto* g = dynamic_cast<gervais_osc*>(t)) v = g->check_sum();
  return v;
}

// ----- operations on the terms -----

void nv_susceptibility_controller::remove_weak_oscillators(float threshold) {
  // A weak oscillator a fit parameter uses stays.
  for (int i = term_count() - 1; i >= 0; --i) {
    const float* strength = oscillator_strength(*terms_[static_cast<std::size_t>(i)]);
    // A strength equal to the threshold stays. The loop runs downwards because an erase moves only
    // the terms behind i, which have been visited already; a refused removal simply lets it go on.
    if (strength && *strength < threshold) remove_term(i);
  }
}

void nv_susceptibility_controller::remove_weak_oscillators_dialog() {
  const auto v =
      ask_single("Remove weak oscillators",
                 "Threshold for oscillator strength: ", trim(single_to_string_cs(weak_oscillator_threshold, 12, 3)),
                 {.minimum = 0.0, .minimum_excluded = true}, refusals_not_accepted("Threshold for oscillator strength"));
  // Without an answer the threshold and the terms stay as they are. An accepted value is kept and
  // offered the next time, and the data count as changed even if no term was weak enough to go.
  if (!v) return;
  weak_oscillator_threshold = *v;
  remove_weak_oscillators(weak_oscillator_threshold);
  data_changed = true;
}

void nv_susceptibility_controller::find_oscillator(float position, spec_unit_type /*unit*/, std::string& name,
                                                   int& index) const {
  // These values are the answer when no term reports a distance of 0 or more, as with an empty
  // list.
  name = "---";
  index = -1;
  float best = -1.0f;
  for (int i = 0; i < term_count(); ++i) {
    susceptibility& t = *terms_[static_cast<std::size_t>(i)];
    const float d = t.distance_to_wavenumber(position);
    // A negative best means that nothing has been found yet, and a term with a negative distance
    // is passed over. Of two equally near terms the earlier wins: for position 1000, resonances at
    // 900 and 1100 give whichever comes first in the list.
    if (d >= 0.0f && (best < 0.0f || d < best)) {
      best = d;
      name = t.name;
      index = i;
    }
  }
}

// Only the term's name is converted, so the name passed in has to be in lower case already. The
// first match counts, and the result starts at 1, whereas index_of_object starts at 0.
int nv_susceptibility_controller::index_by_name(const std::string& name) const {
  for (int i = 0; i < term_count(); ++i)
    if (lower_case(terms_[static_cast<std::size_t>(i)]->name) == name) return i + 1;
  return -1;
}

int nv_susceptibility_controller::index_of_object(const susceptibility* t) const {
  for (int i = 0; i < term_count(); ++i)
    if (terms_[static_cast<std::size_t>(i)].get() == t) return i;
  return -1;
}

void nv_susceptibility_controller::sort_susceptibilities() {
  // Neighbours are swapped in repeated passes until one pass finds nothing to do. The strict
  // comparison keeps terms of equal name in their order and lets the loop end; swapping equal
  // names would go on forever.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < terms_.size(); ++i) {
      if (name_greater(terms_[i]->name, terms_[i + 1]->name)) {
        std::swap(terms_[i], terms_[i + 1]);
        swapped = true;
      }
    }
  }
  // Until this call pointers_ still has the old order, which the sums and the tree follow.
  sync();
}

void nv_susceptibility_controller::set_default_names() {
  for (susceptibility* t : pointers_) t->set_default_name();
}

int nv_susceptibility_controller::number_of_data_fields() const {
  return static_cast<int>(
      std::count_if(pointers_.begin(), pointers_.end(), [](const susceptibility* t) { return t->type_spec == "Imported data"; }));
}

// ----- grid -----

std::string nv_susceptibility_controller::column_name(int c) {
  if (c == 1) return "Name";
  if (c == 2) return "Type";
  if (c >= 3) return c % 2 == 1 ? "Param." : "Value";
  return {};
}

std::string nv_susceptibility_controller::row_name(int r) {
  std::string s = std::to_string(r);
  // Pads to three characters, so 7 becomes two blanks and "7"; numbers from 100 on stay as they
  // are.
  if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
  return s;
}

std::string nv_susceptibility_controller::cell_name(int r, int c) {
  // The heading row 0 and the blank rows below the last term give null here and therefore an empty
  // text.
  susceptibility* t = term(r - 1);
  if (!t) return {};
  if (c == 1) return t->name;
  if (c == 2) return t->type_spec;
  // Label and value of one parameter share its number: columns 3 and 4 give 3 / 2 = 1 and 4 / 2 -
  // 1 = 1, columns 13 and 14 both give 6.
  if (c >= 3 && c % 2 == 1) return t->explanation_string(c / 2);
  if (c >= 4 && c % 2 == 0) return t->parameter_string(c / 2 - 1);
  return {};
}

colour_value nv_susceptibility_controller::cell_color(int r, int /*c*/) {
  susceptibility* t = term(r - 1);
  return t ? t->color_in_list : colour_button_face;
}

void nv_susceptibility_controller::save_color(colour_value colour, int r) {
  if (susceptibility* t = term(r - 1)) t->color_in_list = colour;
}

void nv_susceptibility_controller::set_parameter_from_cell_number(int r, int c, float value) {
  susceptibility* t = term(r - 1);
  // Calls for the name, type and label columns do nothing, nor do those for rows without a term.
  // Marking the data as changed is left to the caller.
  if (t && c >= 4 && c % 2 == 0) t->set_parameter_value(c / 2 - 1, value);
}

bool nv_susceptibility_controller::edit_cell(int r, int c, const std::string& text) {
  susceptibility* t = term(r - 1);
  bool taken = false;
  if (t && c == 1) {
    t->name = susceptibility::fitted_name(text);
    taken = true;
  } else if (t && c >= 4 && c % 2 == 0) {
    // The term itself decides whether the text is acceptable; after a refusal the result is false
    // and the data do not count as changed.
    taken = t->accept_value(c / 2 - 1, text);
    if (taken) data_changed = true;
  }
  update_my_tree_node();
  return taken;
}

void nv_susceptibility_controller::edit_item() {
  if (susceptibility* t = term(grid_row - 1)) {
    t->edit();
    data_changed = true;
  }
}

void nv_susceptibility_controller::delete_item() {
  susceptibility* t = term(grid_row - 1);
  // A term is no model object: the configuration is asked about the term
  // itself, which stays while a fit parameter or a view uses it.
  if (t && can_this_object_be_deleted(*this) && remove_term(grid_row - 1)) data_changed = true;
  update_my_tree_node();
}

void nv_susceptibility_controller::update_lists() {
  nv_generic_list::update_lists();
  for (susceptibility* t : pointers_) t->update_lists();
}

void nv_susceptibility_controller::create_treeview_item(object_tree_node*& parent) {
  if (!use_treeview) return;
  nv_generic_vexor_object::create_treeview_item(parent);
  if (!my_tree_node) {
    message_board_message(object_name + ": No treenode generated!");
    return;
  }
  update_my_tree_node();
}

void nv_susceptibility_controller::update_my_tree_node() {
  if (!use_treeview || !my_tree_node) return;
  // Rebuilding throws the child nodes away, so the expanded state is remembered here and restored
  // at the end.
  const bool expanded = my_tree_node->expanded();
  my_tree_node->delete_children();
  for (susceptibility* t : pointers_) t->create_treeview_item(my_tree_node);
  my_tree_node->set_expanded(expanded);
}

// ----- workbook -----

void nv_susceptibility_controller::write_report(workbook_service* wb, std::uint8_t mode) {
  if (!wb) return;
  wb->select_or_create_sheet(report_sheet);
  // Other modes only select or create the sheet and leave its content alone.
  if (mode != 1) return;
  wb->clear_sheet();
  wb->write_cell_text(report_sheet, 1, 1, object_name);
  wb->write_cell_text(report_sheet, 1, 5, make_time_string());
  const int rows = term_count() + 1;
  // Term r goes to sheet row r + 3 and grid column c to sheet column c + 1, so the first value of
  // the first term (r = 1, c = 4) lands in row 4, column 5. read_data_from_report uses the same
  // offsets, and the two have to change together.
  for (int r = 1; r < rows; ++r) wb->write_cell_text(report_sheet, r + 3, 1, row_name(r));
  for (int c = 1; c < col_count; ++c) wb->write_cell_text(report_sheet, 3, c + 1, column_name(c));
  for (int r = 1; r < rows; ++r) {
    for (int c = 1; c < col_count; ++c) {
      const std::string text = cell_name(r, c);
      double v = 0.0;
      // Only even columns may become numbers; what does not parse, such as a type name in column
      // 2, is written as text.
      if (c % 2 == 0 && double_from_string(trim(text), v)) wb->write_cell_number(report_sheet, r + 3, c + 1, v);
      else wb->write_cell_text(report_sheet, r + 3, c + 1, text);
    }
  }
}

void nv_susceptibility_controller::read_data_from_report(workbook_service* wb, std::uint8_t mode) {
  if (!wb) return;
  if (!wb->select_sheet(report_sheet)) {
    user_interaction_service().show_message(
        "", std::string("Workbook sheet \"") + report_sheet + "\" not found. No data import!", message_kind::warning);
    return;
  }
  if (mode != 1) return;
  // Values are matched by position alone: sheet row r + 3 goes to term r, without comparing names
  // or types. The list must therefore have the order it had when the sheet was written. Column 2
  // is read too but has no effect, since values start at column 4.
  for (int r = 1; r <= term_count(); ++r)
    for (int c = 2; c < col_count; c += 2)
      set_parameter_from_cell_number(r, c, static_cast<float>(wb->read_cell_number(report_sheet, r + 3, c + 1)));
  data_changed = true;
}

// ----- streams -----

void nv_susceptibility_controller::store_action(int i, object_stream& s) {
  susceptibility& t = *terms_[static_cast<std::size_t>(i)];
  // This is only a warning: the record is written all the same.
  if (!form_based_list_ && program_object_version < t.required_object_generation) {
    user_interaction_service().show_message(
        "", "Warning! Unsafe file created.\n\r" + t.name + " requires at least object generation " +
                trim(single_to_string(t.required_object_generation, 10, 5)) + " for proper file saving.",
        message_kind::warning);
  }
  // The type name has to precede the record, because read_terms chooses the class by it before the
  // term reads its own data.
  write_type_name(s, t.type_spec);
  t.store_config(s);
}

void nv_susceptibility_controller::store_config(object_stream& s) {
  nv_generic_vexor_object::store_config(s);
  if (generation_from(program_object_version, gate_column_widths)) {
    // Writes exactly col_count numbers, with 100 for missing widths, since load_config reads that
    // many back under the same generation condition.
    for (int c = 0; c < col_count; ++c)
      s.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  }
  s.write_count16(terms_.size(), "susceptibilities");
  for (int i = 0; i < term_count(); ++i) store_action(i, s);
}

std::vector<std::unique_ptr<susceptibility>> nv_susceptibility_controller::read_terms(object_stream& s, int count) {
  std::vector<std::unique_ptr<susceptibility>> terms;
  for (int i = 0; i < count; ++i) {
    const std::string type_name = read_type_name(s);
    std::unique_ptr<susceptibility> t = material_term_types().create(type_name);
    // An unknown type cannot be skipped, because the list stores no record length that would lead
    // to the next term. The throw frees the terms read so far.
    if (!t) throw object_load_error("Warning: Object of type " + type_name + " could not be created!");
    t->load_config(s);
    terms.push_back(std::move(t));
  }
  return terms;
}

void nv_susceptibility_controller::load_config(object_stream& s) {
  refuse_replacing_terms_in_use();  // fit parameters and views point at the terms
  const root_part_record root = read_root_part(s);
  std::vector<std::int32_t> widths;
  if (generation_from(file_object_version, gate_column_widths)) {
    s.require(static_cast<std::size_t>(col_count), 4, "column widths");
    for (int c = 0; c < col_count; ++c) widths.push_back(s.read_i32());
  }
  const int n = s.read_count16(type_name_size, "susceptibilities");
  // The root part, the widths and these terms are all held in locals, so a throw from here still
  // finds the list's own members untouched.
  std::vector<std::unique_ptr<susceptibility>> terms = read_terms(s, n);
  // Everything is there: take it.
  apply_root_part(root);
  // Streams of a generation without column widths leave widths empty, and the present column
  // widths stay.
  for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c) col_widths[c] = widths[c];
  replace_terms(std::move(terms));
  // The old selection may lie beyond the end of the new list, while row 1 exists even in an empty
  // one.
  grid_row = grid_col = 1;
  data_changed = true;
  update_my_tree_node();
}
