/*
 * Numbers the free parameters of a model that has six masters and a list of terms, and leaves
 * slave-driven parameters out of that numbering. Access by running number walks the terms in list
 * order and asks the slave list which parameters to pass over. For a computation the slave values
 * go into the terms first, then the terms are prepared and summed. The slave list comes from an
 * installed maker or from a built-in empty list, so slave_parameters_ is set once the constructor
 * has run. Streams hold the model part, the masters and the slave list, in that order.
 */
#include "optical_constants/master_model.h"

#include <utility>

#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

namespace {

// The list a master model keeps when the fit subsystem has installed no
// maker: stored like the fit subsystem's slave list when empty, and unable
// to read slaves.
class empty_slave_list : public nv_generic_list, public master_slave_list {
 public:
  empty_slave_list() : nv_generic_list("Slave parameters") {
    type_spec = "Slave parameter list";
    col_count = 4;
    col_widths = {30, 100, 100, 100};
  }
  vexor_object& list_object() override { return *this; }
  void compute_slaves(const std::array<float, master_count>&, bool) override {}
  bool parameter_is_slave(int, int) const override { return false; }
  int slave_count() const override { return 0; }
  vexor_object* new_item(const std::string&) override { return nullptr; }
  void load_action(int, object_stream&) override {
    throw object_load_error("Slave parameters cannot be read: the fit subsystem is not present");
  }
};

// A function-local static is built on first use, so a maker can be installed from another unit's
// start-up code whatever the order in which units are initialised.
master_slave_list_maker& installed_maker() {
  static master_slave_list_maker maker;
  return maker;
}

}  // namespace

master_slave_list_maker set_master_slave_list_maker(master_slave_list_maker maker) {
  // The old maker is moved out before the new one goes in, so a caller can hand the returned value
  // back later to undo the installation. Models that already exist keep the list they were built
  // with.
  master_slave_list_maker previous = std::move(installed_maker());
  installed_maker() = std::move(maker);
  return previous;
}

nv_master_model::nv_master_model(std::string name) : nv_df_model(std::move(name)) {
  type_spec = type_name_master_model;
  // The maker gets the model while slave_parameters_ is still null, so it must not ask the model
  // for slave status or running numbers yet. A maker that returns null leads to the empty list as
  // well.
  if (installed_maker()) slave_parameters_ = installed_maker()(*this);
  if (!slave_parameters_) slave_parameters_ = std::make_unique<empty_slave_list>();
  vexor_object& list = slave_parameters_->list_object();
  list.owner = this;
  list.object_name = "Slave parameters";
}

nv_master_model::~nv_master_model() {
  // The slave list goes first: its slaves refer to the terms.
  slave_parameters_.reset();
}

// ----- running numbers -----

bool nv_master_model::parameter_is_slave(int i, int j) { return slave_parameters_->parameter_is_slave(i, j); }

int nv_master_model::number_of_fit_parameters_of_susceptibility(int i) {
  susceptibility* t = suscept_list->term(i);
  if (!t) return 0;
  int free = 0;
  // Parameter numbers within a term start at 1, term positions at 0.
  for (int j = 1; j <= t->no_of_fit_parameters(); ++j)
    if (!parameter_is_slave(i, j)) ++free;
  return free;
}

// Turns the k-th free parameter of term i into its own number within the term, or 0 when there is
// none. With parameter 2 of 3 slave-driven, k = 1 gives 1, k = 2 gives 3 and k = 3 gives 0.
int nv_master_model::free_parameter(int i, int k) {
  susceptibility* t = suscept_list->term(i);
  if (!t || k < 1) return 0;
  int count = 0;
  for (int j = 1; j <= t->no_of_fit_parameters(); ++j)
    if (!parameter_is_slave(i, j) && ++count == k) return j;
  return 0;
}

std::string nv_master_model::name_of_fit_parameter_of_susceptibility(int i, int k) {
  const int j = free_parameter(i, k);
  // A j above 0 also proves that the term exists, because free_parameter gives 0 for a missing
  // one.
  return j > 0 ? suscept_list->term(i)->name_of_fit_parameter(j) : std::string{};
}

float nv_master_model::value_of_fit_parameter_of_susceptibility(int i, int k) {
  const int j = free_parameter(i, k);
  if (j == 0) return 0.0f;
  int decimals = 0;
  float value = 0.0f;
  suscept_list->term(i)->get_fit_parameter(j, decimals, value);
  return value;
}

int nv_master_model::no_of_model_parameters() {
  int n = 0;
  for (int i = 0; i < suscept_list->term_count(); ++i) n += number_of_fit_parameters_of_susceptibility(i);
  return n;
}

int nv_master_model::no_of_fit_parameters() { return static_cast<int>(master_count) + no_of_model_parameters(); }

namespace {
// Where a running number n >= 7 stands: term position and parameter number.
struct free_location {
  // -1 marks a number that belongs to no free parameter; callers test term >= 0 before they use
  // the location.
  int term = -1;
  int parameter = 0;
};
}  // namespace

// Counts on from the masters over the free parameters until it reaches n. If term 0 has three
// parameters with number 2 slave-driven and term 1 has two, then 7 is {0, 1}, 8 is {0, 3}, 9 is
// {1, 1}, 10 is {1, 2}, and 11 finds nothing.
static free_location locate_free(nv_master_model& m, int n) {
  int counter = static_cast<int>(master_count);
  for (int i = 0; i < m.suscept_list->term_count(); ++i) {
    const int count = m.suscept_list->term(i)->no_of_fit_parameters();
    for (int j = 1; j <= count; ++j) {
      if (m.parameter_is_slave(i, j)) continue;
      if (++counter == n) return {i, j};
    }
  }
  return {};
}

std::string nv_master_model::name_of_fit_parameter(int n) {
  if (n < 1) return "Test";
  if (n <= static_cast<int>(master_count)) return names[static_cast<std::size_t>(n - 1)];
  const free_location at = locate_free(*this, n);
  return at.term >= 0 ? suscept_list->term(at.term)->name_of_fit_parameter(at.parameter) : std::string{};
}

void nv_master_model::get_fit_parameter(int n, int& decimals, float& value) {
  // These defaults stand for a number below 1 or beyond the last free parameter.
  decimals = 4;
  value = 0.0f;
  if (n < 1) return;
  if (n <= static_cast<int>(master_count)) {
    decimals = dig[static_cast<std::size_t>(n - 1)];
    value = d[static_cast<std::size_t>(n - 1)];
    return;
  }
  const free_location at = locate_free(*this, n);
  if (at.term >= 0) suscept_list->term(at.term)->get_fit_parameter(at.parameter, decimals, value);
}

void nv_master_model::set_fit_parameter(int n, float value) {
  if (n >= 1 && n <= static_cast<int>(master_count)) {
    d[static_cast<std::size_t>(n - 1)] = value;
  } else if (n > static_cast<int>(master_count)) {
    const free_location at = locate_free(*this, n);
    if (at.term >= 0) {
      suscept_list->term(at.term)->set_fit_parameter(at.parameter, value);
      return;
    }
  }
  data_changed = true;
}

colour_value nv_master_model::get_parameter_color(int n) {
  if (n < 1) return color_in_list;
  if (n <= static_cast<int>(master_count)) return master_parameter_colour;
  const free_location at = locate_free(*this, n);
  return at.term >= 0 ? suscept_list->term(at.term)->color_in_list : 0;
}

colour_value nv_master_model::cell_color(int column, int n) {
  return column == 2 ? get_parameter_color(n) : color_in_list;
}

void nv_master_model::get_subobject_and_parameter_index(int n, susceptibility*& term, susceptibility*& inner_term,
                                                        int& parameter_number) {
  term = nullptr;
  inner_term = nullptr;
  if (n < static_cast<int>(master_count) + 1) {
    parameter_number = n;
    return;
  }
  // p counts free parameters from the start of the term being looked at. With two free parameters
  // in term 0, n = 9 starts as p = 3, does not fit there, and goes on to term 1 as p = 1.
  int p = n - static_cast<int>(master_count);
  int found = -1;
  for (int i = 0; i < suscept_list->term_count(); ++i) {
    const int f = number_of_fit_parameters_of_susceptibility(i);
    if (f >= p) {
      found = i;
      break;
    }
    p -= f;
  }
  if (found < 0) return;
  term = suscept_list->term(found);
  if (auto* holder = dynamic_cast<kkr_model_holder*>(term)) {
    int offset = 0;
    inner_term = holder->nested_model().get_susceptibility(p, offset);
    p -= offset;
  }
  // The p-th parameter number of the term that no slave drives.
  int j = 0, free = 0;
  while (free < p && j < 100000) {
    ++j;
    if (!parameter_is_slave(found, j)) ++free;
  }
  parameter_number = j;
}

// The way back from a term's parameter to its running number: the masters, the free parameters of
// the earlier terms, then the free ones before this parameter. In a first term whose parameter 2
// is slave-driven, parameter 3 gives 6 + 1 + 1 = 8. A term that is not in the list is handled like
// no term, and the number comes back unchanged.
int nv_master_model::get_parameter_index_counted_through(int parameter_number, const susceptibility* term) {
  if (!term) return parameter_number;
  const int s = suscept_list->index_of_object(term);
  if (s < 0) return parameter_number;
  int n = static_cast<int>(master_count);
  for (int i = 0; i < s; ++i) n += number_of_fit_parameters_of_susceptibility(i);
  n += 1;
  for (int j = 1; j < parameter_number; ++j)
    if (!parameter_is_slave(s, j)) ++n;
  return n;
}

// ----- computation -----

void nv_master_model::compute_slaves(bool parse_anew) {
  // Leaving here keeps the term list unmarked. Otherwise an explicit calculation on a model
  // without slaves would make the next update_data compute the grid again.
  if (slave_parameters_->slave_count() == 0) return;
  slave_parameters_->compute_slaves(d, parse_anew);
  suscept_list->data_changed = true;
}

void nv_master_model::recalc() {
  // Slave values must be in the terms before prepare_terms runs, and the terms must be prepared
  // before they are summed.
  compute_slaves(false);
  suscept_list->prepare_terms();
  const std::vector<float>& wn = grid_wavenumbers();
  real_data.resize(wn.size());
  imag_data.resize(wn.size());
  suscept_list->sum_on_grid(wn, real_data, imag_data);
  data_changed = true;
}

void nv_master_model::update_data() {
  if (suscept_list->data_changed || data_changed) recalc();
  // Cleared after recalc, not before, because computing the slaves sets this mark again.
  suscept_list->data_changed = false;
}

void nv_master_model::calculate_explicitly(float wavenumber, float& re, float& im) {
  compute_slaves(true);
  suscept_list->prepare_terms();
  suscept_list->calculate_suscept(wavenumber, re, im);
}

// ----- master parameter dialog -----

bool nv_master_model::accept_master_entries(const std::array<std::string, master_count>& values,
                                            const std::array<std::string, master_count>& decimals,
                                            const std::array<std::string, master_count>& new_names) {
  bool ok = true;
  for (std::size_t k = 0; k < master_count; ++k) {
    float v = 0.0f;
    // A text that does not convert leaves that master as it was, while the other entries are still
    // taken. A false result therefore does not mean that nothing changed.
    if (number_from_string(trim(values[k]), v)) d[k] = v;
    else ok = false;
  }
  for (std::size_t k = 0; k < master_count; ++k) {
    int v = 0;
    // The range is checked before the cast to a byte, where 300 would turn into 44.
    if (integer_from_string(trim(decimals[k]), v) && v >= 0 && v <= 255) dig[k] = static_cast<std::uint8_t>(v);
    else ok = false;
  }
  for (std::size_t k = 0; k < master_count; ++k) names[k] = susceptibility::fitted_name(new_names[k]);
  data_changed = true;
  return ok;
}

std::array<std::string, master_count> nv_master_model::master_value_texts() const {
  std::array<std::string, master_count> texts;
  for (std::size_t k = 0; k < master_count; ++k) texts[k] = single_to_string(d[k], 12, dig[k]);
  return texts;
}

void nv_master_model::show_slave_parameters() { slave_parameters_->list_object().show(); }

void nv_master_model::create_treeview_item(object_tree_node*& parent) {
  if (!use_treeview) return;
  nv_df_model::create_treeview_item(parent);
  // Without a node of its own the model has nothing to hang the slave list under.
  if (!my_tree_node) return;
  slave_parameters_->list_object().create_treeview_item(my_tree_node);
}

// ----- streams -----

void nv_master_model::store_config(object_stream& s) {
  // load_config reads in this same order, so a change here needs the matching change there.
  nv_df_model::store_config(s);
  for (float v : d) s.write_f32(v);
  for (std::uint8_t v : dig) s.write_u8(v);
  for (const std::string& n : names) write_short_string(s, n, master_name_capacity);
  slave_parameters_->list_object().store_config(s);
  s.write_u8(0);
}

void nv_master_model::load_config(object_stream& s) {
  // The model part and the slave list take effect as they are read (the
  // slaves bind to the new terms); a failure later restores the model.
  const std::vector<std::uint8_t> snapshot = object_file_bytes();
  // Puts the flag back on every way out, exceptions included. It restores the earlier value
  // instead of false, so a nested read does not clear the flag for the outer one. As it is
  // declared before the try block, the flag is still set while a snapshot is being restored.
  struct reading_scope {
    bool& flag;
    bool before;
    explicit reading_scope(bool& f) : flag(f), before(f) { flag = true; }
    ~reading_scope() { flag = before; }
  } reading(reading_);
  try {
    // The terms come before the slave list because the slaves bind to them.
    nv_df_model::load_config(s);
    std::array<float, master_count> new_d{};
    std::array<std::uint8_t, master_count> new_dig{};
    std::array<std::string, master_count> new_names;
    for (float& v : new_d) v = s.read_f32();
    for (std::uint8_t& v : new_dig) v = s.read_u8();
    for (std::string& n : new_names) n = read_short_string(s, master_name_capacity);
    slave_parameters_->list_object().load_config(s);
    s.read_u8();
    // The masters are taken over after the last read has succeeded, so up to here a failure leaves
    // the old ones in place.
    d = new_d;
    dig = new_dig;
    names = std::move(new_names);
  } catch (const load_refused&) {
    throw;  // refused before the model changed
  } catch (...) {
    restore_snapshot(snapshot);
    throw;
  }
}
