// The items, grid, fit parameters, fluctuation and stored record of one layer
// stack (its preparation, optics and commands are in the layer_stack_*.cpp
// files beside it).
#include "layers/layer_stack.h"

#include <algorithm>
#include <cmath>

#include "core/engine_services.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/word_table.h"
#include "layers/foil_wizard.h"
#include "layers/glass_coating_wizard.h"
#include "layers/pane_wizard.h"
#include "layers/screenprint_wizard.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/material.h"
#include "optical_constants/kubelka_munk_scatterer.h"

bool configuration_still_ok = true;

namespace {

constexpr std::size_t min_layer_record = 31 + 4;

}  // namespace

Tlayer_controller::Tlayer_controller(std::string name) : Tgeneric_vexor_object(std::move(name)) {
  type_spec = type_name_layer_stack;
  online_help_link = "layer_stack_intro.htm";
  set_scattering_loss_default_values();
}

Tlayer_controller::~Tlayer_controller() { clear_space_and_interface_list(); }

// Takes a zero-based index and gives null outside the list. Callers pass grid_row - 1 unchecked:
// the header row 0 becomes -1 and ends here as null.
generic_layer* Tlayer_controller::item(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return the_list[static_cast<std::size_t>(index)].get();
}

// The same state load_config gives a stack whose record is older than the scattering-loss block:
// formula off and empty, constants 1, names empty. Change both places together.
void Tlayer_controller::set_scattering_loss_default_values() {
  use_scattering_loss_formula = false;
  scattering_loss_formula.clear();
  scattering_loss_parameter_value.fill(1.0f);
  for (auto& n : scattering_loss_parameter_name) n.clear();
}

// The function built from the earlier text is released before the pointer is overwritten. With the
// formula switched off nothing happens, so the pointer keeps what it had.
void Tlayer_controller::compute_scattering_loss_formula() {
  if (!use_scattering_loss_formula) return;
  equation::delete_function(scattering_loss_formula_pointer);
  scattering_loss_formula_pointer = equation::FunktionsAnalyse(scattering_loss_formula);
}

// ===================================================================
// items
// ===================================================================

generic_layer* Tlayer_controller::new_item(const std::string& new_type) {
  std::unique_ptr<generic_layer> layer = create_layer(new_type);
  if (!layer) {
    show_error_message("Layer controller warning: Object of type " + new_type + " could not be created!");
    return nullptr;
  }
  layer->list_of_df = the_df_list;
  // An included-stack layer also needs the list of stacks, the other layers only the materials.
  // load_config and update_after_loading set the same two links.
  if (auto* s = dynamic_cast<sub_layer_stack*>(layer.get())) s->the_list = the_stacks;
  // Taken before the move, which leaves `layer` empty; the list owns the object from then on.
  generic_layer* raw = layer.get();
  // grid_row counts from 1 because row 0 is the header. With three layers, grid_row 2 inserts at
  // index 1, in front of the present second layer; 0 or 4 appends.
  if (grid_row > 0 && grid_row <= item_count())
    the_list.insert(the_list.begin() + (grid_row - 1), std::move(layer));
  else
    the_list.push_back(std::move(layer));
  // One row more than there are layers, for the header. The count only grows here; delete_item and
  // clear reduce it.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  raw->get_vacuum();
  // An insertion shifts the layers behind it, so their stored positions have to be renumbered.
  update_layer_index();
  // The new layer's node goes where the layer went, not below the last one.
  if (use_treeview && my_tree_node) update_my_tree_node();
  last_layer = raw;
  data_changed = true;
  return raw;
}

// Corrects grid_row so that the new layer lands between the outer halfspaces, then leaves the
// insertion to new_item. The corrected grid_row stays set afterwards.
generic_layer* Tlayer_controller::new_layer_inside(const std::string& new_type) {
  const auto is_halfspace = [](const generic_layer* l) { return l && l->type_id == halfspace_id; };
  const int n = item_count();
  bool moved = false;
  // This case comes first, so a stack holding nothing but one halfspace gets its new layer below
  // it: grid_row becomes 2, which is past the end, and new_item appends.
  if (grid_row == 1 && is_halfspace(item(0))) {
    grid_row = 2;  // below the ambient halfspace (before the next item, or appended)
    moved = true;
  } else if ((grid_row < 1 || grid_row > n) && n > 0 && is_halfspace(item(n - 1))) {
    // With four layers, the last a halfspace, grid_row 0 or 5 becomes 4 and the new layer is
    // inserted at index 3, pushing the halfspace to index 4.
    grid_row = n;  // above the halfspace at the bottom
  }
  generic_layer* layer = new_item(new_type);
  // Only the shift below the top halfspace is reported, and only if the layer was created; the
  // shift above the bottom one happens silently.
  if (layer && moved)
    user_interaction_service().show_message(
        "Layer stack", "A layer cannot go above the halfspace on top, outside the stack. The new " + new_type +
                           " was put below it, as the first layer of the stack.");
  return layer;
}

generic_layer* Tlayer_controller::new_layer_of_chosen_type() {
  // An entry that begins with an underscore creates nothing, like an empty choice.
  if (chosen_layer_type.empty() || chosen_layer_type[0] == '_') return nullptr;
  return new_layer_inside(chosen_layer_type);
}

void Tlayer_controller::edit_item() {
  if (generic_layer* l = item(grid_row - 1)) l->edit();
}

void Tlayer_controller::delete_item() {
  generic_layer* l = item(grid_row - 1);
  if (!l) return;
  // The layer itself is asked, not its stack (a spectrum computing the stack
  // does not hold its layers): a halfspace stays, and so does a layer a fit
  // parameter, a view or the KM fit of the configuration points at.
  engine_main_window* engine = find_engine_main_window(this);
  // Both sides have to agree: the layers of this stack and, if there is an engine, whatever it
  // knows to point at the layer. Without an engine the stack decides alone.
  if (layer_delete_ok(l) && (!engine || engine->part_delete_ok(static_cast<const fit_object*>(l)))) {
    // last_layer does not own its layer and would dangle after the erase.
    if (last_layer == l) last_layer = nullptr;
    the_list.erase(the_list.begin() + (grid_row - 1));
    // Stays at 2 or more, so the grid keeps its header and one row even when the last layer goes.
    if (row_count > 2) --row_count;
    data_changed = true;
  } else {
    show_error_message("Object cannot be deleted!");
  }
  update_layer_index();
  if (use_treeview && my_tree_node) update_my_tree_node();
}

// Also the step in load_config that makes room for newly read layers. last_layer is reset because
// its layer is destroyed with the_list; row_count 2 is the header and one empty row.
void Tlayer_controller::clear() {
  the_list.clear();
  simple_layer_list.clear();
  old_layer_list.clear();
  comp.simple_layer_list.clear();
  old_records.clear();
  sources_.clear();
  old_sources_.clear();
  clear_space_and_interface_list();
  last_layer = nullptr;
  row_count = 2;
}

// Each layer of the stack has a veto through its own delete_ok, and a halfspace of this stack
// vetoes its own removal. The argument is a bare address, so the question serves delete_item for a
// layer as well as delete_ok for another object.
bool Tlayer_controller::layer_delete_ok(const void* object) const {
  for (const auto& l : the_list) {
    if (object == l.get() && l->type_id == halfspace_id) return false;
    if (!l->delete_ok(object)) return false;
  }
  return true;
}

bool Tlayer_controller::delete_ok(vexor_object& object) { return layer_delete_ok(&object); }

// Asks the engine about the layers one by one; a single refusal is enough. Without an engine the
// answer is false. load_config relies on it before it destroys the present layers.
bool Tlayer_controller::layers_in_use() {
  engine_main_window* engine = find_engine_main_window(this);
  if (!engine) return false;
  for (const auto& l : the_list)
    if (!engine->part_delete_ok(static_cast<const fit_object*>(l.get()))) return true;
  return false;
}

void Tlayer_controller::create_treeview_item(object_tree_node*& parent) {
  // The base class goes first, because the layers' nodes are hung below my_tree_node.
  Tgeneric_vexor_object::create_treeview_item(parent);
  if (!use_treeview || !my_tree_node) return;
  for (auto& layer : the_list) layer->create_treeview_item(my_tree_node);
}

void Tlayer_controller::update_my_tree_node() {
  if (!use_treeview || !my_tree_node) return;
  my_tree_node->set_text(object_name);
  // Remembered here because the children are deleted and built anew; without it a refresh could
  // change what the user had opened or closed.
  const bool expanded = my_tree_node->expanded();
  // Must precede delete_children: the layers point at the nodes about to be deleted.
  for (auto& layer : the_list) layer->my_tree_node = nullptr;
  my_tree_node->delete_children();
  for (auto& layer : the_list) layer->create_treeview_item(my_tree_node);
  my_tree_node->set_expanded(expanded);
}

// Has to run after each insertion, removal or replacement in the_list. Both numbers count from 1;
// a stack without a list, or not found in it, gets stack number 1.
void Tlayer_controller::update_layer_index() {
  int number = 1;
  if (the_stacks) {
    const int k = the_stacks->index_of(this);
    if (k >= 0) number = k + 1;
  }
  for (int i = 0; i < item_count(); ++i) {
    the_list[static_cast<std::size_t>(i)]->index_in_stack = i + 1;
    the_list[static_cast<std::size_t>(i)]->stack_number = number;
  }
}

// The links to materials and stacks are set before the layer's own update, so that the update can
// already use them.
void Tlayer_controller::update_after_loading() {
  for (auto& l : the_list) {
    l->list_of_df = the_df_list;
    if (auto* s = dynamic_cast<sub_layer_stack*>(l.get())) s->the_list = the_stacks;
    l->update_after_loading();
  }
  update_layer_index();
}

void Tlayer_controller::change_name(const std::string& name) { Tgeneric_vexor_object::change_name(name); }

// Walks the included stacks with a work list instead of recursion. `other` is compared only with
// stacks that are included somewhere, so a stack does not count as including itself. If A includes
// B and B includes C, A.includes_stack(C) is true and C.includes_stack(A) is false.
bool Tlayer_controller::includes_stack(const Tlayer_controller* other) const {
  std::vector<const Tlayer_controller*> seen;
  std::vector<const Tlayer_controller*> todo{this};
  while (!todo.empty()) {
    const Tlayer_controller* s = todo.back();
    todo.pop_back();
    // A stack reached by two routes is searched once, and a ring of inclusions cannot keep the
    // loop running.
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    for (const auto& l : s->the_list)
      if (auto* sub = dynamic_cast<const sub_layer_stack*>(l.get()); sub && sub->the_pointer) {
        if (sub->the_pointer == other) return true;
        todo.push_back(sub->the_pointer);
      }
  }
  return false;
}

bool Tlayer_controller::add_sublayer(int the_row, Tlayer_controller* insert) {
  if (!insert) return false;
  // Refuses what would close a ring: the stack itself, or one that already reaches this stack
  // directly or through others.
  if (insert == this || insert->includes_stack(this)) {
    show_error_message("Layer stack \"" + insert->object_name + "\" includes \"" + object_name +
                       "\" - a layer stack cannot include itself!");
    return false;
  }
  // new_item reads its position from grid_row. It is called directly here, so the row is used as
  // given, without the halfspace shift of new_layer_inside.
  grid_row = the_row;
  auto* s = dynamic_cast<sub_layer_stack*>(new_item("Include layer stack"));
  if (!s) return false;
  s->the_pointer = insert;
  // Pointer and index name the same stack; the index is -1 when there is no list to look it up in.
  s->the_index = the_stacks ? the_stacks->index_of(insert) : -1;
  update_layer_index();
  update_plot();
  return true;
}

// An unknown material name, an index outside the stack or a layer that is not a simple_layer
// leaves everything as it was, without a message. The plot is not updated here, in contrast to an
// edit in the grid.
void Tlayer_controller::assign_material_to_layer(const std::string& name, int index) {
  dielectric_function_link* df = layer_materials::by_exact_name(the_df_list, name);
  if (!df) return;
  if (auto* s = dynamic_cast<simple_layer*>(item(index))) {
    s->df_ptr = df;
    s->name_update();
    data_changed = true;
  }
}

void Tlayer_controller::assign_material_to_top_halfspace(const std::string& name) { assign_material_to_layer(name, 0); }

// For an empty stack the index is -1, which item() answers with null, so nothing is assigned.
void Tlayer_controller::assign_material_to_bottom_halfspace(const std::string& name) {
  assign_material_to_layer(name, item_count() - 1);
}

int Tlayer_controller::number_of_measured_plates() const {
  int n = 0;
  for (const auto& l : the_list) {
    if (l->type_id == plate_measured_id) ++n;
    // An inverted coating counts by the type of the coating it inverts, and not at all while no
    // original is set.
    if (auto* inv = dynamic_cast<const inverted_measured_coating*>(l.get());
        inv && inv->the_original && inv->the_original->type_id == plate_measured_id)
      ++n;
  }
  return n;
}

int Tlayer_controller::my_offset() const {
  return the_stacks ? the_stacks->layer_count_offset_this_layer_controller(this) : 0;
}

void Tlayer_controller::generate_fit_parameters_by_level(int the_level, const std::string& the_option) {
  for (int k = 0; k < item_count(); ++k) generate_fit_parameters_of_subobject_by_level(k, the_level, the_option);
}

// Reports the layer's parameters of the wanted level to the sink. Layers are numbered from 0
// across the stacks and parameters from 1: with an offset of 5, the layer at index 2 is reported
// as 7.
void Tlayer_controller::generate_fit_parameters_of_subobject_by_level(int the_subobject, int the_level,
                                                                      const std::string& the_option) {
  generic_layer* l = item(the_subobject);
  // The stack's own sink wins over that of the list. The last branch repeats the own, empty sink,
  // so the reference has something to bind to when there is no list; the check below then ends the
  // call.
  const auto& sink = fit_parameter_sink ? fit_parameter_sink
                                        : (the_stacks ? the_stacks->fit_parameter_sink : fit_parameter_sink);
  if (!l || !sink) return;
  for (int n = 1; n <= l->no_of_fit_parameters(); ++n)
    if (l->fit_parameter_is_level(n, the_level)) sink(my_offset() + the_subobject, n, the_option);
}

// ===================================================================
// grid
// ===================================================================

std::string Tlayer_controller::column_name(int c) const {
  switch (c) {
    case 1: return "Type";
    case 2: return "Material";
    case 3: return "Thickness";
    case 4: return "Variation";
    case 5: return "Superposition";
    default: return {};
  }
}

std::string Tlayer_controller::row_name(int r) const { return integer_to_string(r, 3); }

// Row 0 holds the headings and column 0 the row numbers, so layers start at row 1; rows below the
// last layer are blank.
std::string Tlayer_controller::cell_name(int r, int c) {
  if (r == 0) return column_name(c);
  if (c == 0) return row_name(r);
  generic_layer* l = item(r - 1);
  return l ? l->string_out(c) : std::string{};
}

colour_value Tlayer_controller::cell_color(int r, int /*c*/) {
  generic_layer* l = item(r - 1);
  return l ? l->color_in_list() : colour_button_face;
}

void Tlayer_controller::gridSetEditText(int col, int row, const std::string& text) {
  generic_layer* l = item(row - 1);
  if (!l) return;
  auto refuse = [](const std::string& why) {
    user_interaction_service().show_message("Layer stack", why, message_kind::warning);
  };
  // The material cell of a layer made of one material of the configuration
  // takes a material's name; a name that names none is refused.
  auto* layer = dynamic_cast<simple_layer*>(l);
  // The excluded kinds are simple_layers too, but their column 2 is no plain material name; their
  // text goes on to cell_refusal and accept_value like that of other cells.
  const bool material_cell = col == 2 && layer && !dynamic_cast<measured_coating*>(l) &&
                             !dynamic_cast<inverted_measured_coating*>(l) &&
                             !dynamic_cast<concentration_gradient*>(l);
  if (material_cell) {
    const std::string name = trim(text);
    dielectric_function_link* df = layer_materials::by_exact_name(the_df_list, name);
    if (!df) {
      refuse("\"" + name + "\" names no material of this configuration: the layer keeps its material " +
             (layer->df_ptr ? layer->material_name() : layer->my_text) + ".");
      layer->name_update();
      return;
    }
    // Typing the present material again is no change: neither data_changed nor the plot is
    // touched.
    if (df != layer->df_ptr) {
      layer->df_ptr = df;
      layer->name_update();
      data_changed = true;
      update_plot();
    }
    return;
  }
  // Asked before accept_value, so a refused text reaches the user with its reason and the layer
  // stays unchanged.
  if (const std::string why = l->cell_refusal(col, text); !why.empty()) {
    refuse(why);
    return;
  }
  if (l->accept_value(col, text)) {
    data_changed = true;
    update_plot();
  }
}

std::string Tlayer_controller::list_view_header(int c) const {
  switch (c) {
    case 1: return "Material";
    case 2: return "Thickness";
    case 3: return "Type";
    default: return {};
  }
}

std::string Tlayer_controller::list_view_content(int r, int c) {
  // Translates list view columns to grid columns: 1 (Material) reads grid column 2, 2 (Thickness)
  // reads 3, 3 (Type) reads 1. Entry 0 only fills the place. The order must match
  // list_view_header.
  static const int grid_column[4] = {0, 2, 3, 1};
  if (c < 1 || c > 3) return {};
  return cell_name(r, grid_column[c]);
}

// Each offset is the sum of the widths before it: 0, 0.4, then 0.4 + 0.3 = 0.7. A change here
// needs the matching change in list_view_column_width_fraction, whose three widths add up to 1.
float Tlayer_controller::list_view_column_offset_fraction(int c) const {
  switch (c) {
    case 1: return 0.0f;
    case 2: return 0.4f;
    case 3: return 0.7f;
    default: return 1.0f;
  }
}

float Tlayer_controller::list_view_column_width_fraction(int c) const {
  switch (c) {
    case 1: return 0.4f;
    case 2:
    case 3: return 0.3f;
    default: return 1.0f;
  }
}

// ===================================================================
// stack fit parameters
// ===================================================================

// The six constants C1 to C6 of the scattering-loss formula, by the names
// the user gave them; a constant left without a name is called by its
// symbol, so that lists of parameters never show an empty line.
std::string Tlayer_controller::name_of_fit_parameter(int n) {
  if (n < 1 || n > 6) return "Noname";
  const std::string& given = scattering_loss_parameter_name[static_cast<std::size_t>(n - 1)];
  if (trim(given).empty()) return "Scattering loss C" + std::to_string(n);
  return given;
}

// Parameters count from 1, the array from 0. A number outside 1 to 6 yields 0 with two decimals
// instead of an error.
void Tlayer_controller::get_fit_parameter(int n, int& decimals, float& value) {
  if (n < 1 || n > 6) {
    value = 0.0f;
    decimals = 2;
    return;
  }
  value = scattering_loss_parameter_value[static_cast<std::size_t>(n - 1)];
  decimals = 6;
}

void Tlayer_controller::set_fit_parameter(int n, float value) {
  if (n >= 1 && n <= 6) scattering_loss_parameter_value[static_cast<std::size_t>(n - 1)] = value;
}

// ===================================================================
// fluctuation
// ===================================================================

namespace {
// A layer takes part in the fluctuation when it is a simple_layer with a variation range other
// than exactly 0; for the rest the result is null.
simple_layer* fluctuating(generic_layer* l) {
  auto* s = dynamic_cast<simple_layer*>(l);
  return s && s->fl_variation_range != 0.0f ? s : nullptr;
}
}  // namespace

// Has to run before fl_random_values, so that fl_restore_values has values to return to. All three
// ask the whole list and leave it to the layer what to do, whether it fluctuates or not.
void Tlayer_controller::fl_backup_values() {
  for (auto& l : the_list) l->fl_backup_values();
  if (read_debug_info) message_board_message("Layer stack backup done: " + object_name);
}

void Tlayer_controller::fl_random_values() {
  for (auto& l : the_list) l->fl_random_values();
}

void Tlayer_controller::fl_restore_values() {
  for (auto& l : the_list) l->fl_restore_values();
  if (read_debug_info) message_board_message("Layer stack restore done: " + object_name);
}

int Tlayer_controller::no_fluctuating_quantities() const {
  int n = 0;
  for (const auto& l : the_list)
    if (fluctuating(l.get())) ++n;
  return n;
}

namespace {
// Finds the i-th fluctuating layer, i from 1, and returns its index in the list, or -1. If only
// the layers at 1 and 3 fluctuate, i = 2 gives 3; i = 0 and i = 3 give -1. Setting a variation
// range to or from 0 therefore renumbers the quantities behind it.
int fluctuating_row(const std::vector<std::unique_ptr<generic_layer>>& list, int i) {
  int n = 0;
  for (int k = 0; k < static_cast<int>(list.size()); ++k)
    if (fluctuating(list[static_cast<std::size_t>(k)].get()) && ++n == i) return k;
  return -1;
}
}  // namespace

float Tlayer_controller::fl_hi_value(int i) {
  const int k = fluctuating_row(the_list, i);
  return k < 0 ? 0.0f : the_list[static_cast<std::size_t>(k)]->fl_hi_value();
}

float Tlayer_controller::fl_original_value(int i) {
  const int k = fluctuating_row(the_list, i);
  return k < 0 ? 0.0f : the_list[static_cast<std::size_t>(k)]->fl_original_value();
}

float Tlayer_controller::fl_lo_value(int i) {
  const int k = fluctuating_row(the_list, i);
  return k < 0 ? 0.0f : the_list[static_cast<std::size_t>(k)]->fl_lo_value();
}

std::string Tlayer_controller::fl_variation_id(int i) {
  const int k = fluctuating_row(the_list, i);
  if (k < 0) return {};
  // k is a list index and the grid counts from 1, hence k + 1; columns 2 and 3 are material and
  // thickness.
  return "Layer " + row_name(k + 1) + "   " + cell_name(k + 1, 2) + "  " + cell_name(k + 1, 3);
}

void Tlayer_controller::fl_give_info(std::string& text) {
  for (auto& l : the_list)
    if (simple_layer* s = fluctuating(l.get())) text += s->fluctuation_info_string() + "\n";
  text += "\n";
}

// ===================================================================
// persistence
// ===================================================================

void Tlayer_controller::store_config(object_stream& stream) {
  // A record is complete or refused: a layer the generation cannot carry
  // refuses the whole stack before anything is written.
  for (int i = 0; i < item_count(); ++i) {
    const generic_layer& l = *the_list[static_cast<std::size_t>(i)];
    if (program_object_version < l.required_object_generation) {
      const std::string text = "Sorry - layer with index " + std::to_string(i) + " in stack \"" + object_name +
                               "\" cannot be saved in this format.\n\rThe required object generation is " +
                               trim(single_to_string(l.required_object_generation, 5, 2)) + " or higher ...";
      show_error_message(text);
      // Thrown besides the message, so that the caller learns the record was not written.
      throw stream_error(text);
    }
  }
  Tgeneric_vexor_object::store_config(stream);
  // Writes exactly col_count widths, with 100 for a column that has none, because load_config
  // reads that many back.
  if (generation_from(program_object_version, gate_column_widths))
    for (int c = 0; c < col_count; ++c)
      stream.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  stream.write_count16(the_list.size(), "layers");
  for (const auto& l : the_list) {
    // The type name goes in front of the layer's data: load_config must create the right object
    // before that object can read its record.
    write_type_name(stream, l->type_spec);
    l->store_config(stream);
  }
  // The block is written in the order load_config reads it: switch, formula, names, values. Both
  // sides test the same gate.
  if (generation_from(program_object_version, gate_scattering_loss_block)) {
    stream.write_bool(use_scattering_loss_formula);
    save_string_to_stream(scattering_loss_formula, stream);
    for (const auto& n : scattering_loss_parameter_name) save_string_to_stream(n, stream);
    for (float v : scattering_loss_parameter_value) stream.write_f32(v);
  }
}

// Works in two phases. The whole record is first read into local variables, and only then is the
// stack changed, so an exception while reading leaves the present layers as they were.
void Tlayer_controller::load_config(object_stream& stream) {
  // Fit parameters and parameter views point at the layers.
  if (layers_in_use()) throw load_refused("The layer stack was not replaced: some of its layers are still in use.");
  const float g = file_object_version;
  const root_part_record root = read_root_part(stream);
  std::vector<std::int32_t> widths;
  if (generation_from(g, gate_column_widths)) {
    stream.require(static_cast<std::size_t>(col_count), 4, "column widths");
    for (int c = 0; c < col_count; ++c) widths.push_back(stream.read_i32());
  }
  const int n = stream.read_count16(min_layer_record, "layers");
  std::vector<std::unique_ptr<generic_layer>> layers;
  for (int i = 0; i < n; ++i) {
    const std::string type = read_type_name(stream);
    read_debug_info_message(type);
    std::unique_ptr<generic_layer> layer = create_layer(type);
    if (!layer) throw object_load_error("Layer controller warning: Object of type " + type + " could not be created!");
    // Links to materials and stacks are in place before the layer reads its record.
    layer->list_of_df = the_df_list;
    if (auto* s = dynamic_cast<sub_layer_stack*>(layer.get())) s->the_list = the_stacks;
    layer->load_config(stream);
    layers.push_back(std::move(layer));
  }
  bool use = false;
  std::string formula;
  std::array<std::string, 6> names;
  // These defaults stay in force when the record is too old to hold the scattering-loss block.
  std::array<float, 6> values{1, 1, 1, 1, 1, 1};
  if (generation_from(g, gate_scattering_loss_block)) {
    use = stream.read_bool();
    formula = load_string_from_stream(stream);
    for (auto& s : names) s = load_string_from_stream(stream);
    for (float& v : values) v = stream.read_f32();
  }
  // Everything was read: take it over.
  apply_root_part(root);
  // A stored width of 500 or more is ignored and the column keeps its present width: 120 is taken
  // over, 640 is not.
  for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c)
    if (widths[c] < 500) col_widths[c] = widths[c];
  // Must come before the move: clear() empties the_list and would otherwise destroy the layers
  // just read.
  clear();
  the_list = std::move(layers);
  // Header plus layers, but at least 2: no layers give 2, three layers give 4.
  row_count = std::max(2, item_count() + 1);
  use_scattering_loss_formula = use;
  scattering_loss_formula = formula;
  scattering_loss_parameter_name = names;
  scattering_loss_parameter_value = values;
  data_changed = true;
  update_layer_index();
  for (auto& l : the_list) l->name_update();
}
