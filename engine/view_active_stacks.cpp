// What the active layer stack and material list views of a page need of the
// engine: the stacks and their grids, the materials, and the fit parameters
// they generate.

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "engine/engine_automation.h"
#include "engine/fit_parameter_json.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"

namespace {
// Returns the object as a stack only when it has that type and is also found by address in this
// engine's list; null, another type or a stack from elsewhere gives null. The row methods below
// all start here and take null as nothing to do, answering 0, an empty text or false.
Tlayer_controller* as_stack(const std::unique_ptr<Tlayer_stack_list>& stacks, vexor_object* object) {
  auto* s = dynamic_cast<Tlayer_controller*>(object);
  if (!s || !stacks) return nullptr;
  for (int i = 0; i < stacks->item_count(); ++i)
    if (stacks->stack(i) == s) return s;
  return nullptr;
}
}  // namespace

vexor_object* TVEXOR_98_main::view_layer_stack_at(int index) { return stacks ? stacks->stack(index) : nullptr; }

int TVEXOR_98_main::view_layer_stack_position(const vexor_object* object) {
  // The null tests sit in the loop condition, so a missing list or object falls through to -1.
  for (int i = 0; stacks && object && i < stacks->item_count(); ++i)
    if (stacks->stack(i) == object) return i;
  return -1;
}

int TVEXOR_98_main::view_layer_stack_item_count(vexor_object* object) {
  Tlayer_controller* s = as_stack(stacks, object);
  return s ? s->item_count() : 0;
}

std::string TVEXOR_98_main::view_layer_stack_cell(vexor_object* object, int row, int column) {
  Tlayer_controller* s = as_stack(stacks, object);
  // Rows count from 1: with 3 layers, rows 1 to 3 pass, while 0 and 4 give an empty text.
  if (!s || row < 1 || row > s->item_count()) return {};
  return s->cell_name(row, column);
}

void TVEXOR_98_main::view_layer_stack_set_cell(vexor_object* object, int row, int column, const std::string& text) {
  Tlayer_controller* s = as_stack(stacks, object);
  if (!s || row < 1 || row > s->item_count()) return;
  // The column comes first here, whereas cell_name takes the row first.
  s->gridSetEditText(column, row, text);
}

bool TVEXOR_98_main::view_layer_stack_choose_material(vexor_object* object, int row) {
  Tlayer_controller* s = as_stack(stacks, object);
  if (!s || row < 1 || row > s->item_count()) return false;
  // An empty name means nothing was chosen. That and a refused drop both leave before the update,
  // so the page is recalculated only for a real change.
  const std::string name = select_material_from_database();
  if (name.empty() || !s->drop_material_name(name, row)) return false;
  update_data();
  update_plot();
  return true;
}

bool TVEXOR_98_main::view_layer_stack_insert(vexor_object* object, int row) {
  Tlayer_controller* s = as_stack(stacks, object);
  if (!s) return false;
  // new_layer_of_chosen_type returns nothing used here, so a grown count is the sign that a layer
  // was added.
  const int before = s->item_count();
  s->grid_row = row;
  s->new_layer_of_chosen_type();
  return s->item_count() > before;
}

bool TVEXOR_98_main::view_layer_stack_delete(vexor_object* object, int row) {
  Tlayer_controller* s = as_stack(stacks, object);
  if (!s || row < 1 || row > s->item_count()) return false;
  // delete_item takes no row and works on the selected one, so the selection must be set first. It
  // stays moved even if the deletion is refused below.
  s->grid_row = row;
  // Both checks come before the question, so nobody confirms a deletion that is then refused.
  // Items count from 0: row 3 is item 2.
  if (!s->layer_delete_ok(s->item(row - 1))) return false;
  if (!part_delete_ok(static_cast<const fit_object*>(s->item(row - 1)))) return false;  // fitted or shown
  if (!user_interaction_service().confirm(s->object_name, "Delete the layer in row " + std::to_string(row) + "?", false))
    return false;
  const int before = s->item_count();
  s->delete_item();
  return s->item_count() < before;
}

void TVEXOR_98_main::view_layer_stack_cycle_material(vexor_object* object, int row, bool f4) {
  Tlayer_controller* s = as_stack(stacks, object);
  if (!s || row < 1 || row > s->item_count()) return;
  s->grid_col = 2;
  s->grid_row = row;
  s->key_f4_f5(f4, 2);
}

std::optional<std::string> TVEXOR_98_main::view_edit_fit_option(const std::string& option) {
  // The dialog edits a copy, and nullopt for a cancelled dialog stays distinct from an option
  // edited to an empty text.
  std::string edited = option;
  if (!edit_fitparameter_options(edited)) return std::nullopt;
  return edited;
}

int TVEXOR_98_main::view_material_count() { return the_df_list ? the_df_list->item_count() : 0; }

std::string TVEXOR_98_main::view_material_name(int index) {
  if (!the_df_list || index < 0 || index >= the_df_list->item_count()) return {};
  return the_df_list->the_list[static_cast<std::size_t>(index)]->object_name;
}

bool TVEXOR_98_main::view_delete_material(int index) {
  if (!the_df_list || index < 0 || index >= the_df_list->item_count()) return false;
  const int before = the_df_list->item_count();
  // The index counts from 0 and the grid row from 1, so index 0 selects row 1 for delete_item. The
  // count afterwards tells whether the material went.
  the_df_list->grid_row = index + 1;
  the_df_list->delete_item();
  return the_df_list->item_count() != before;
}

void TVEXOR_98_main::view_generate_material_fit_parameters(int index) {
  // The empty name for an index out of range doubles as the range check here.
  const std::string name = view_material_name(index);
  if (!name.empty()) generate_fit_parameters_by_level(automation_target(), name, 1, "");
}
