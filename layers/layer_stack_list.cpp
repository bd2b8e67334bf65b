/*
 * Keeps the layer stacks of a configuration in one list and answers questions about them by
 * position, by name or by layer. Most methods walk the list in order and hand the work to the
 * individual stacks, summing their counts to turn a running number into a stack and a local
 * number. Because those numbers depend on list order and on the size of earlier stacks,
 * update_lists renews the layer indices after stacks are added. Loading first fills the list and
 * then runs update_after_loading, which gives each stack its links to the material list and to
 * this list before its own follow-up work.
 */
#include "layers/layer_stack_list.h"

#include <cstdio>

#include "core/folders.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"

Tlayer_stack_list::Tlayer_stack_list(std::string name) : Tgeneric_list(std::move(name)) {
  type_spec = type_name_layer_stack_list;
  col_count = 2;
  col_widths = {30, 200};
}

Tlayer_stack_list::~Tlayer_stack_list() = default;

Tlayer_controller* Tlayer_stack_list::stack(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return dynamic_cast<Tlayer_controller*>(the_list[static_cast<std::size_t>(index)].get());
}

// The owner, material list and stack list pointers are set before the halfspaces are created, so
// new_item already works on a connected stack. The name is chosen while the new stack is still
// outside the list: an empty list gives "Standard". The list owns the stack; the returned pointer
// is for use only.
Tlayer_controller* Tlayer_stack_list::new_layer_stack() {
  auto fresh = std::make_unique<Tlayer_controller>("Layer stack");
  Tlayer_controller* s = fresh.get();
  s->owner = this;
  s->the_df_list = the_df_list;
  s->the_stacks = this;
  if (use_treeview && my_tree_node) s->create_treeview_item(my_tree_node);
  s->grid_row = 0;
  s->new_item("Halfspace");
  s->new_item("Halfspace");
  s->change_name(the_list.empty() ? "Standard" : "Noname");
  the_list.push_back(std::move(fresh));
  // Grid row 0 is not a stack, so n stacks need n + 1 rows. The count is only raised here, so a
  // grid that is already longer keeps its length.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  s->update_layer_index();
  update_lists();
  return s;
}

// Copies the stack of the selected grid row by way of its object file bytes. Row 1 is stack 0, so
// row 0 or a row past the end finds no source and nothing happens. The bytes are taken before the
// new stack is appended.
void Tlayer_stack_list::duplicate_item() {
  Tlayer_controller* source = stack(grid_row - 1);
  if (!source) return;
  const std::vector<std::uint8_t> bytes = source->object_file_bytes();
  Tlayer_controller* copy = new_layer_stack();
  std::string error;
  if (!copy->read_object_file_bytes(bytes, &error)) {
    show_error_message(error);
    return;
  }
  copy->update_after_loading();
  update_lists();
}

void Tlayer_stack_list::load_action(int i, object_stream& stream) {
  const std::string type = read_type_name(stream);
  if (type != type_name_layer_stack)
    throw object_load_error("Warning: Object of type " + type + " could not be created!");
  // The stack is held by a local owner until its record is read and its position checked, so an
  // exception on the way frees it and never leaves a half-read stack in the list.
  auto fresh = std::make_unique<Tlayer_controller>("Layer stack");
  fresh->owner = this;
  fresh->the_df_list = the_df_list;
  fresh->the_stacks = this;
  fresh->load_config(stream);
  // Stacks must arrive without gaps: with two stacks loaded, only i = 2 is accepted. A skipped
  // position would shift the numbers of all later stacks.
  if (i != item_count()) throw object_load_error("Layer stack " + std::to_string(i) + " is missing");
  the_list.push_back(std::move(fresh));
  data_changed = true;
}

// The type name goes first because load_action reads it to decide whether the record can be
// created. An item that is not a layer stack writes nothing.
void Tlayer_stack_list::store_action(int i, object_stream& stream) {
  Tlayer_controller* s = stack(i);
  if (!s) return;
  write_type_name(stream, s->type_spec);
  s->store_config(stream);
}

void Tlayer_stack_list::load_config(object_stream& stream) {
  // This has to come before the base class reads anything, since replacing the stacks would leave
  // those pointers dangling.
  refuse_reading_over_items_in_use(*this);  // spectra and other stacks point at the stacks
  Tgeneric_list::load_config(stream);
  update_after_loading();
}

void Tlayer_stack_list::update_after_loading() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) {
      // The links are set again so that every stack follows the material list held now, even if it
      // was assigned after the stack was created.
      s->the_df_list = the_df_list;
      s->the_stacks = this;
      s->update_after_loading();
    }
}

void Tlayer_stack_list::update_lists() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) s->update_layer_index();
  Tgeneric_list::update_lists();
}

// ----- lookups -----

vexor_object* Tlayer_stack_list::object_from_name(const std::string& name) {
  for (auto& o : the_list)
    if (equal_ignoring_case(o->object_name, name)) return o.get();
  return nullptr;
}

// The name is read only after index_of has found the object in this list; anything else gives an
// empty text.
std::string Tlayer_stack_list::name_from_object(const vexor_object* s) {
  return index_of(s) >= 0 ? s->object_name : std::string{};
}

// Adds up the layers of the earlier stacks. With stacks of 3 and 4 layers, the second layer of the
// second stack gets 3 + 1 = 4. A layer found nowhere gives -1.
int Tlayer_stack_list::layer_index(const generic_layer* layer) const {
  int offset = 0;
  for (int k = 0; k < item_count(); ++k) {
    Tlayer_controller* s = stack(k);
    if (!s) continue;
    for (int i = 0; i < s->item_count(); ++i)
      if (s->item(i) == layer) return offset + i;
    offset += s->item_count();
  }
  return -1;
}

// The reverse of layer_index. With stacks of 3 and 4 layers, index 4 is not below 3, so the offset
// becomes 3 and item 1 of the second stack is returned. A negative index gives none silently,
// while one past the last layer also shows a message.
generic_layer* Tlayer_stack_list::get_layer(int index) const {
  if (index < 0) return nullptr;
  int offset = 0;
  for (int k = 0; k < item_count(); ++k) {
    Tlayer_controller* s = stack(k);
    if (!s) continue;
    if (index < offset + s->item_count()) return s->item(index - offset);
    offset += s->item_count();
  }
  show_error_message("Layer not found in layer stacks");
  return nullptr;
}

int Tlayer_stack_list::layer_stack_index(const generic_layer* layer) const {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k))
      for (int i = 0; i < s->item_count(); ++i)
        if (s->item(i) == layer) return k;
  return -1;
}

// The layer number in the text counts from 1 within its stack, and a space follows it: the second
// layer of "Standard" gives "Standard 2 ".
std::string Tlayer_stack_list::layer_name(const generic_layer* layer) const {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k))
      for (int i = 0; i < s->item_count(); ++i)
        if (s->item(i) == layer) return s->object_name + " " + std::to_string(i + 1) + " ";
  return "Layer not found";
}

int Tlayer_stack_list::no_layers() const {
  int n = 0;
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) n += s->item_count();
  return n;
}

int Tlayer_stack_list::layer_count_offset_this_layer_controller(const Tlayer_controller* target) const {
  int n = 0;
  for (int k = 0; k < item_count(); ++k) {
    Tlayer_controller* s = stack(k);
    if (s == target) return n;
    if (s) n += s->item_count();
  }
  return n;
}

int Tlayer_stack_list::number_of_measured_plates() const {
  int n = 0;
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) n += s->number_of_measured_plates();
  return n;
}

// ----- fluctuation -----

int Tlayer_stack_list::no_fluctuating_quantities() const {
  int n = 0;
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) n += s->no_fluctuating_quantities();
  return n;
}

// With 3 and 2 quantities in two stacks, n = 4 is above 3, then within 3 + 2, so the second stack
// is returned with local = 1. Stacks without quantities are passed over. An n below 1 gives a
// local number below 1 and therefore no stack, as does an n above the total.
Tlayer_controller* Tlayer_stack_list::fluctuation_owner(int n, int& local) const {
  int before = 0;
  for (int k = 0; k < item_count(); ++k) {
    Tlayer_controller* s = stack(k);
    if (!s) continue;
    const int count = s->no_fluctuating_quantities();
    if (n <= before + count) {
      local = n - before;
      return local >= 1 ? s : nullptr;
    }
    before += count;
  }
  return nullptr;
}

float Tlayer_stack_list::fl_hi_value(int n) {
  int local = 0;
  Tlayer_controller* s = fluctuation_owner(n, local);
  return s ? s->fl_hi_value(local) : 0.0f;
}

float Tlayer_stack_list::fl_original_value(int n) {
  int local = 0;
  Tlayer_controller* s = fluctuation_owner(n, local);
  return s ? s->fl_original_value(local) : 0.0f;
}

float Tlayer_stack_list::fl_lo_value(int n) {
  int local = 0;
  Tlayer_controller* s = fluctuation_owner(n, local);
  return s ? s->fl_lo_value(local) : 0.0f;
}

std::string Tlayer_stack_list::fl_variation_id(int n) {
  int local = 0;
  Tlayer_controller* s = fluctuation_owner(n, local);
  return s ? s->fl_variation_id(local) : std::string{};
}

void Tlayer_stack_list::fl_backup_values() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) s->fl_backup_values();
}

void Tlayer_stack_list::fl_random_values() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) s->fl_random_values();
}

void Tlayer_stack_list::fl_restore_values() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) s->fl_restore_values();
}

void Tlayer_stack_list::fl_give_info(std::string& text) {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) {
      text += "\n\r" + s->object_name;
      s->fl_give_info(text);
    }
}

// ----- commands and requests -----

bool Tlayer_stack_list::evaluate_string(const std::string& stack_name, const std::string& request, float& value) {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k); s && equal_ignoring_case(s->object_name, stack_name))
      return s->evaluate_request(request, value);
  return false;
}

// The stacks are tried in list order and the first that accepts the command ends the search, so
// later stacks do not receive it.
bool Tlayer_stack_list::object_command(const std::string& command, const std::string& argument) {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k); s && s->object_command(command, argument)) return true;
  return false;
}

Tlayer_controller* Tlayer_stack_list::append_new_layer_stack_from_file(const std::string& fn, const std::string& name) {
  Tlayer_controller* s = new_layer_stack();
  s->import_binary_as_stack(fn, false, true, false);
  // The name is set after the import so that the caller's name is the one that stays.
  s->change_name(name);
  s->update_after_loading();
  update_my_tree_node();
  return s;
}

bool Tlayer_stack_list::save_dns(int stack_number, const std::string& fn) {
  Tlayer_controller* s = stack(stack_number - 1);
  return s ? s->save_dns(fn) : false;
}

void Tlayer_stack_list::divide_all_measured_plate_spectra_by_100() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k)) s->divide_all_measured_plate_spectra_by_100();
}

// ----- wizards and the material database -----

bool Tlayer_stack_list::show_pane_wizard(int stack_number, int layer_row) {
  Tlayer_controller* s = stack(stack_number - 1);
  return s ? s->start_pane_wizard_for_indexed_layer(layer_row) : false;
}

// The stack is emptied before the new layer is added, so a failure of new_item returns false with
// the old inner layers already gone. The member pointer selects which wizard runs on the new
// layer.
bool Tlayer_stack_list::start_wizard_externally(const std::string& layer_type, bool (Tlayer_controller::*start)()) {
  Tlayer_controller* s = stack(0);
  if (!s) return false;
  s->delete_stack_keeping_halfspaces();
  s->grid_row = 2;
  if (!s->new_item(layer_type)) return false;
  // The row is set again because the wizard works from the selected row, whatever adding the layer
  // did to the selection.
  s->grid_row = 2;
  return (s->*start)();
}

bool Tlayer_stack_list::start_pane_wizard_externally() {
  return start_wizard_externally("Thick layer", &Tlayer_controller::start_pane_wizard);
}
bool Tlayer_stack_list::start_foil_wizard_externally() {
  return start_wizard_externally("Thick layer", &Tlayer_controller::start_foil_wizard);
}
bool Tlayer_stack_list::start_coating_wizard_externally() {
  return start_wizard_externally("Glass coating (measured)", &Tlayer_controller::start_glass_coating_wizard);
}

bool Tlayer_stack_list::assign_selected_database_material_to_layer(int stack_index, int layer_position) {
  Tlayer_controller* s = stack(stack_index);
  auto* materials = dynamic_cast<Tdf_list*>(the_df_list);
  if (!s || !materials) return false;
  const material_folder_entry* entry = materials->database_browser().selected();
  if (!entry) {
    show_error_message("No material is selected in the material database window.");
    return false;
  }
  bool found = false;
  // Called for its import: the material has to be in the list before the stack looks it up by name
  // in the next step.
  layer_materials::pointer_to_df(the_df_list, entry->header.name, found, true);  // imported when missing
  s->assign_material_to_layer(entry->header.name, layer_position);
  return true;
}

void Tlayer_stack_list::update_database_path() {
  for (int k = 0; k < item_count(); ++k)
    if (Tlayer_controller* s = stack(k); s && s->database_changed) s->database_changed();
}
