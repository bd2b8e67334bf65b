/*
 * Holds a list of named numbers as grid rows and serves them to callers as values, cell texts,
 * tree nodes and stream records. Entries are added through create_master_parameter, which makes
 * the list their owner and hands out a raw pointer. Grid rows count from 1, whereas master() and
 * master_index() count from 0. The fluctuation methods either walk the whole list or reach one
 * entry by its rank among those with a nonzero range. Since others keep pointers into the entries,
 * deleting and loading first go through a check for use.
 */
#include "fitting/master_list.h"

#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"

master_parameter_item::master_parameter_item() : nv_generic_vexor_object("Master parameter") {
  type_spec = "Master parameter";
  value.name = "noname";
  value.decimals = 2;
}

void master_parameter_item::load_config(object_stream& stream) { value.load_config(stream); }

void master_parameter_item::store_config(object_stream& stream) { value.store_config(stream); }

void master_parameter_item::create_treeview_item(object_tree_node*& parent) {
  if (use_treeview && parent && parent->in_tree()) my_tree_node = parent->add_child(value.name, this);
}

// ---------------------------------------------------------------------------

Tmaster_parameters::Tmaster_parameters(std::string name) : Tgeneric_list(std::move(name)) {
  type_spec = "Fit parameter list";
  col_count = 4;
  col_widths = {30, 100, 100, 100};
}

// The cast is unchecked and relies on the list holding nothing but master_parameter_item objects.
// Callers test for null where the row may have no item.
master_parameter_item* Tmaster_parameters::item(int row) const {
  return static_cast<master_parameter_item*>(item_of_row(row));
}

master_parameter_item* Tmaster_parameters::new_master_parameter() {
  return create_master_parameter("noname", 0.0f, 2);
}

master_parameter_item* Tmaster_parameters::create_master_parameter(const std::string& name, float value,
                                                                   int decimals) {
  auto m = std::make_unique<master_parameter_item>();
  m->owner = this;
  // Name cut by characters rather than bytes, so a multi-byte character is not split.
  m->value.name = utf8_substr(name, 0, master_parameter::name_capacity);
  m->value.the_value = value;
  m->value.decimals = decimals;
  m->value.color_in_list = static_cast<std::int32_t>(colour_white);
  // Taken before the move, after which m is empty.
  master_parameter_item* raw = m.get();
  the_list.push_back(std::move(m));
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  // One row more than the items is needed, as items begin at row 1: with 3 items row_count is
  // raised to 4. A larger row_count stays.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  refresh_window();
  return raw;
}

// Index 0 is row 1. The pointer leads into the item itself, so it is valid only while that item
// stays in the list.
master_parameter* Tmaster_parameters::master(int i) const {
  master_parameter_item* m = item(i + 1);
  return m ? &m->value : nullptr;
}

// Compares addresses, not names, so two masters with equal names keep separate positions.
int Tmaster_parameters::master_index(const master_parameter* m) const {
  for (int i = 0; i < item_count(); ++i)
    if (&item(i + 1)->value == m) return i;
  return -1;
}

std::string Tmaster_parameters::column_name(int c) {
  switch (c) {
    case 1: return "Value";
    case 2: return "Name";
    case 3: return "Decimals";
    default: return {};
  }
}

std::string Tmaster_parameters::cell_name(int r, int c) {
  const master_parameter_item* m = item(r);
  if (!m) return {};
  switch (c) {
    case 1: return single_to_string(m->value.the_value, 10, m->value.decimals);
    case 2: return m->value.name;
    case 3: return integer_to_string(m->value.decimals, 10);
    default: return {};
  }
}

colour_value Tmaster_parameters::cell_color(int r, int c) {
  const master_parameter_item* m = item(r);
  return m ? static_cast<colour_value>(m->value.color_in_list) : Tgeneric_list::cell_color(r, c);
}

void Tmaster_parameters::save_color(colour_value colour, int r) {
  if (master_parameter_item* m = item(r)) m->value.color_in_list = static_cast<std::int32_t>(colour);
}

// Only an accepted text marks the data as changed. The refresh follows in either case, so a
// refused entry does not linger in the grid.
void Tmaster_parameters::gridSetEditText(int col, int row, const std::string& text) {
  if (master_parameter_item* m = item(row))
    if (m->value.accept_value(col, text)) data_changed = true;
  refresh_window();
}

void Tmaster_parameters::delete_item() { delete_item_not_in_use(); }

// The check comes before anything is read, so that a refusal leaves the present items in place.
void Tmaster_parameters::load_config(object_stream& stream) {
  refuse_reading_over_items_in_use(*this);  // fit parameters and parameter views point at the masters
  Tgeneric_list::load_config(stream);
}

void Tmaster_parameters::load_action(int i, object_stream& stream) {
  load_item_without_type_name(i, stream, [this] { new_master_parameter(); });
  data_changed = true;
}

void Tmaster_parameters::store_action(int i, object_stream& stream) { store_item_without_type_name(i, stream); }

// ----- fluctuation -----

void Tmaster_parameters::fl_backup_values() {
  for (int r = 1; r <= item_count(); ++r) item(r)->value.fl_backup_values();
}

void Tmaster_parameters::fl_random_values() {
  for (int r = 1; r <= item_count(); ++r) item(r)->value.fl_random_values();
}

void Tmaster_parameters::fl_restore_values() {
  for (int r = 1; r <= item_count(); ++r) item(r)->value.fl_restore_values();
}

int Tmaster_parameters::no_fluctuating_quantities() const {
  int n = 0;
  for (int r = 1; r <= item_count(); ++r)
    if (item(r)->value.fl_variation_range != 0.0f) ++n;
  return n;
}

// With ranges 0, 0.5, 0, 2 in rows 1 to 4, k = 1 gives row 2, k = 2 gives row 4 and k = 3 gives
// null. The count rises only for nonzero ranges, because && skips ++n otherwise.
master_parameter* Tmaster_parameters::fluctuating(int k) const {
  if (k < 1) return nullptr;
  int n = 0;
  for (int r = 1; r <= item_count(); ++r) {
    master_parameter& m = item(r)->value;
    if (m.fl_variation_range != 0.0f && ++n == k) return &m;
  }
  return nullptr;
}

// A rank k keeps its meaning only while no range turns to or from 0 and the list order stays. A k
// without a master does nothing.
void Tmaster_parameters::fl_hi_value(int k) {
  if (master_parameter* m = fluctuating(k)) m->fl_hi_value();
}

void Tmaster_parameters::fl_lo_value(int k) {
  if (master_parameter* m = fluctuating(k)) m->fl_lo_value();
}

void Tmaster_parameters::fl_original_value(int k) {
  if (master_parameter* m = fluctuating(k)) m->fl_original_value();
}

std::string Tmaster_parameters::fl_variation_id(int k) const {
  const master_parameter* m = fluctuating(k);
  return m ? m->name : std::string();
}

// Appends to the text already there. Without a fluctuating master only the closing "\n\r" is
// added.
void Tmaster_parameters::fl_give_info(std::string& text) {
  for (int r = 1; r <= item_count(); ++r) {
    const master_parameter& m = item(r)->value;
    if (m.fl_variation_range != 0.0f) text += "\n\r" + m.fluctuation_info_string();
  }
  text += "\n\r";
}
