#include "layers/layer_stack.h"

#include "layers/batch_kernel.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <typeinfo>

#include "core/engine_services.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/spectral_units.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/word_table.h"
#include "layers/anisotropic_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/ellipsometric_batch.h"
#include "layers/ellipsometric_kernel.h"
#include "layers/foil_wizard.h"
#include "layers/glass_coating_wizard.h"
#include "layers/pane_wizard.h"
#include "layers/screenprint_wizard.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "layers/stack_kernel.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material.h"
#include "optical_constants/kubelka_munk_scatterer.h"

bool configuration_still_ok = true;

namespace {

constexpr std::size_t min_layer_record = 31 + 4;

// A stack file a script command names, kept inside `folder`: a relative name
// is taken below it, an absolute one must already lie in it; a name with "..",
// a control character, or one that leads out of the folder (also through a
// link) is refused with `problem`. Back slashes of older scripts separate
// folders as slashes do.
std::string script_file_inside(const std::string& folder, std::string name, std::string& problem) {
  namespace fs = std::filesystem;
  problem.clear();
  std::replace(name.begin(), name.end(), '\\', '/');
  bool legal = !name.empty() && name.find("..") == std::string::npos;
  for (unsigned char c : name) legal = legal && c >= 0x20 && c != 0x7F;
  if (!legal) {
    problem = name + " is no legal filename!";
    return {};
  }
  if (folder.empty()) {
    problem = "No database folder is set for " + name;
    return {};
  }
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  const fs::path wanted = fs::path(name).is_absolute() ? fs::path(name) : fs::path(folder) / name;
  const fs::path full = fs::weakly_canonical(wanted, ec);
  const auto rel = full.lexically_relative(base);
  if (ec || rel.empty() || *rel.begin() == ".." || rel.is_absolute()) {
    problem = name + " lies outside the folder " + folder;
    return {};
  }
  return full.string();
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Stacks whose preparation (or per-wavenumber update, or sheet resistance)
// is running: an included stack met again is a stack that includes itself.
struct busy_guard {
  std::vector<const Tlayer_controller*>& set;
  const Tlayer_controller* me;
  bool entered;
  busy_guard(std::vector<const Tlayer_controller*>& s, const Tlayer_controller* m) : set(s), me(m) {
    entered = std::find(set.begin(), set.end(), me) == set.end();
    if (entered) set.push_back(me);
  }
  ~busy_guard() {
    if (entered) set.erase(std::find(set.begin(), set.end(), me));
  }
};
std::vector<const Tlayer_controller*> stacks_preparing, stacks_updating, stacks_summing;

// The flattened stack from the bottom up: a roughness layer belongs to the
// layer below it (the last one listed), a concentration gradient lists its
// sublayers bottom first and without roughness.
void attach_roughness(std::vector<simple_layer*>& list, generic_layer* l) {
  if (!list.empty()) list.back()->roughness_layer_ptr = static_cast<roughness_layer*>(l);
}
void append_gradient_sublayers(std::vector<simple_layer*>& list, generic_layer* l) {
  auto* g = static_cast<concentration_gradient*>(l);
  g->update_no_of_sublayers();
  for (auto it = g->sub_stack.rbegin(); it != g->sub_stack.rend(); ++it) {
    (*it)->roughness_layer_ptr = nullptr;
    list.push_back(it->get());
  }
}

}  // namespace

Tlayer_controller::Tlayer_controller(std::string name) : Tgeneric_vexor_object(std::move(name)) {
  type_spec = type_name_layer_stack;
  online_help_link = "layer_stack_intro.htm";
  set_scattering_loss_default_values();
}

Tlayer_controller::~Tlayer_controller() { clear_space_and_interface_list(); }

generic_layer* Tlayer_controller::item(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return the_list[static_cast<std::size_t>(index)].get();
}

void Tlayer_controller::set_scattering_loss_default_values() {
  use_scattering_loss_formula = false;
  scattering_loss_formula.clear();
  scattering_loss_parameter_value.fill(1.0f);
  for (auto& n : scattering_loss_parameter_name) n.clear();
}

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
  if (auto* s = dynamic_cast<sub_layer_stack*>(layer.get())) s->the_list = the_stacks;
  generic_layer* raw = layer.get();
  if (grid_row > 0 && grid_row <= item_count())
    the_list.insert(the_list.begin() + (grid_row - 1), std::move(layer));
  else
    the_list.push_back(std::move(layer));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  raw->get_vacuum();
  update_layer_index();
  // The new layer's node goes where the layer went, not below the last one.
  if (use_treeview && my_tree_node) update_my_tree_node();
  last_layer = raw;
  data_changed = true;
  return raw;
}

generic_layer* Tlayer_controller::new_layer_inside(const std::string& new_type) {
  const auto is_halfspace = [](const generic_layer* l) { return l && l->type_id == halfspace_id; };
  const int n = item_count();
  bool moved = false;
  if (grid_row == 1 && is_halfspace(item(0))) {
    grid_row = 2;  // below the ambient halfspace (before the next item, or appended)
    moved = true;
  } else if ((grid_row < 1 || grid_row > n) && n > 0 && is_halfspace(item(n - 1))) {
    grid_row = n;  // above the halfspace at the bottom
  }
  generic_layer* layer = new_item(new_type);
  if (layer && moved)
    user_interaction_service().show_message(
        "Layer stack", "A layer cannot go above the halfspace on top, outside the stack. The new " + new_type +
                           " was put below it, as the first layer of the stack.");
  return layer;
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
  if (layer_delete_ok(l) && (!engine || engine->part_delete_ok(static_cast<const fit_object*>(l)))) {
    if (last_layer == l) last_layer = nullptr;
    the_list.erase(the_list.begin() + (grid_row - 1));
    if (row_count > 2) --row_count;
    data_changed = true;
  } else {
    show_error_message("Object cannot be deleted!");
  }
  update_layer_index();
  if (use_treeview && my_tree_node) update_my_tree_node();
}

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

bool Tlayer_controller::layer_delete_ok(const void* object) const {
  for (const auto& l : the_list) {
    if (object == l.get() && l->type_id == halfspace_id) return false;
    if (!l->delete_ok(object)) return false;
  }
  return true;
}

bool Tlayer_controller::delete_ok(vexor_object& object) { return layer_delete_ok(&object); }

bool Tlayer_controller::layers_in_use() {
  engine_main_window* engine = find_engine_main_window(this);
  if (!engine) return false;
  for (const auto& l : the_list)
    if (!engine->part_delete_ok(static_cast<const fit_object*>(l.get()))) return true;
  return false;
}

void Tlayer_controller::create_treeview_item(object_tree_node*& parent) {
  Tgeneric_vexor_object::create_treeview_item(parent);
  if (!use_treeview || !my_tree_node) return;
  for (auto& layer : the_list) layer->create_treeview_item(my_tree_node);
}

void Tlayer_controller::update_my_tree_node() {
  if (!use_treeview || !my_tree_node) return;
  my_tree_node->set_text(object_name);
  const bool expanded = my_tree_node->expanded();
  for (auto& layer : the_list) layer->my_tree_node = nullptr;
  my_tree_node->delete_children();
  for (auto& layer : the_list) layer->create_treeview_item(my_tree_node);
  my_tree_node->set_expanded(expanded);
}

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

void Tlayer_controller::update_after_loading() {
  for (auto& l : the_list) {
    l->list_of_df = the_df_list;
    if (auto* s = dynamic_cast<sub_layer_stack*>(l.get())) s->the_list = the_stacks;
    l->update_after_loading();
  }
  update_layer_index();
}

void Tlayer_controller::change_name(const std::string& name) { Tgeneric_vexor_object::change_name(name); }

bool Tlayer_controller::includes_stack(const Tlayer_controller* other) const {
  std::vector<const Tlayer_controller*> seen;
  std::vector<const Tlayer_controller*> todo{this};
  while (!todo.empty()) {
    const Tlayer_controller* s = todo.back();
    todo.pop_back();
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
  if (insert == this || insert->includes_stack(this)) {
    show_error_message("Layer stack \"" + insert->object_name + "\" includes \"" + object_name +
                       "\" - a layer stack cannot include itself!");
    return false;
  }
  grid_row = the_row;
  auto* s = dynamic_cast<sub_layer_stack*>(new_item("Include layer stack"));
  if (!s) return false;
  s->the_pointer = insert;
  s->the_index = the_stacks ? the_stacks->index_of(insert) : -1;
  update_layer_index();
  update_plot();
  return true;
}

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

void Tlayer_controller::assign_material_to_bottom_halfspace(const std::string& name) {
  assign_material_to_layer(name, item_count() - 1);
}

int Tlayer_controller::number_of_measured_plates() const {
  int n = 0;
  for (const auto& l : the_list) {
    if (l->type_id == plate_measured_id) ++n;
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

void Tlayer_controller::generate_fit_parameters_of_subobject_by_level(int the_subobject, int the_level,
                                                                      const std::string& the_option) {
  generic_layer* l = item(the_subobject);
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
    if (df != layer->df_ptr) {
      layer->df_ptr = df;
      layer->name_update();
      data_changed = true;
      update_plot();
    }
    return;
  }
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
  static const int grid_column[4] = {0, 2, 3, 1};
  if (c < 1 || c > 3) return {};
  return cell_name(r, grid_column[c]);
}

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
simple_layer* fluctuating(generic_layer* l) {
  auto* s = dynamic_cast<simple_layer*>(l);
  return s && s->fl_variation_range != 0.0f ? s : nullptr;
}
}  // namespace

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
      throw stream_error(text);
    }
  }
  Tgeneric_vexor_object::store_config(stream);
  if (generation_from(program_object_version, gate_column_widths))
    for (int c = 0; c < col_count; ++c)
      stream.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  stream.write_count16(the_list.size(), "layers");
  for (const auto& l : the_list) {
    write_type_name(stream, l->type_spec);
    l->store_config(stream);
  }
  if (generation_from(program_object_version, gate_scattering_loss_block)) {
    stream.write_bool(use_scattering_loss_formula);
    save_string_to_stream(scattering_loss_formula, stream);
    for (const auto& n : scattering_loss_parameter_name) save_string_to_stream(n, stream);
    for (float v : scattering_loss_parameter_value) stream.write_f32(v);
  }
}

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
    layer->list_of_df = the_df_list;
    if (auto* s = dynamic_cast<sub_layer_stack*>(layer.get())) s->the_list = the_stacks;
    layer->load_config(stream);
    layers.push_back(std::move(layer));
  }
  bool use = false;
  std::string formula;
  std::array<std::string, 6> names;
  std::array<float, 6> values{1, 1, 1, 1, 1, 1};
  if (generation_from(g, gate_scattering_loss_block)) {
    use = stream.read_bool();
    formula = load_string_from_stream(stream);
    for (auto& s : names) s = load_string_from_stream(stream);
    for (float& v : values) v = stream.read_f32();
  }
  // Everything was read: take it over.
  apply_root_part(root);
  for (std::size_t c = 0; c < widths.size() && c < col_widths.size(); ++c)
    if (widths[c] < 500) col_widths[c] = widths[c];
  clear();
  the_list = std::move(layers);
  row_count = std::max(2, item_count() + 1);
  use_scattering_loss_formula = use;
  scattering_loss_formula = formula;
  scattering_loss_parameter_name = names;
  scattering_loss_parameter_value = values;
  data_changed = true;
  update_layer_index();
  for (auto& l : the_list) l->name_update();
}

// ===================================================================
// preparation
// ===================================================================

void Tlayer_controller::report(const std::string& text, bool box) const {
  if (box)
    user_interaction_service().show_message("Layer stack", text, message_kind::warning);
  else
    show_error_message(text);
}

void Tlayer_controller::clear_space_and_interface_list() {
  comp.interface_list.clear();
  comp.space_list.clear();
}

namespace {
simple_layer* as_simple(generic_layer* l) { return dynamic_cast<simple_layer*>(l); }

// True for the exact plain layer types, which are none of the special kinds
// (measured, anisotropic, scattering, variable thickness, screen print): the
// usual stack is then prepared without a cast per kind.
bool plain_layer(const simple_layer& s) {
  const std::type_info& t = typeid(s);
  return t == typeid(simple_layer) || t == typeid(thin_film) || t == typeid(thick_layer) || t == typeid(halfspace);
}

// `s` as a layer of a special kind, none for a plain layer.
template <class Kind>
Kind* kind_of(simple_layer* s, bool plain) {
  return plain ? nullptr : dynamic_cast<Kind*>(s);
}
}  // namespace

bool Tlayer_controller::prepare_layer_list_new() {
  if (!configuration_still_ok) return false;
  busy_guard guard(stacks_preparing, this);
  if (!guard.entered) {
    show_error_message("Layer stack \"" + object_name +
                       "\" includes itself through included layer stacks - the inclusion is refused!");
    return false;
  }
  compute_scattering_loss_formula();
  clear_space_and_interface_list();
  no_incoherent_layers = 0;
  no_var_thick_layers = 0;
  simple_layer_list.clear();
  bool result = true;
  if (the_list.empty()) result = false;

  if (result) {
    if (simple_layer* last = as_simple(the_list.back().get())) {
      last->roughness_layer_ptr = nullptr;
      simple_layer_list.push_back(last);
    }
    bool open = false;
    int counter = 0, remembered = 0;
    for (int k = item_count() - 2; k >= 0; --k) {
      generic_layer* l = the_list[static_cast<std::size_t>(k)].get();
      switch (l->type_id) {
        case simple_layer_id:
        case thin_film_id:
        case thick_layer_id:
        case screen_print_id:
        case scattering_layer_id:
          as_simple(l)->roughness_layer_ptr = nullptr;
          simple_layer_list.push_back(as_simple(l));
          break;
        case halfspace_id:
          if (open) show_error_message("Halfspace occured within superlattice!");
          as_simple(l)->roughness_layer_ptr = nullptr;
          simple_layer_list.push_back(as_simple(l));
          break;
        case end_superlattice_id:
          if (open) {
            show_error_message("End superlattice occured in illegal position!");
          } else {
            open = true;
            counter = 0;
            remembered = k;
          }
          break;
        case begin_superlattice_id:
          if (!open) {
            show_error_message("Begin superlattice occured in illegal position!");
          } else {
            ++counter;
            const int reps = std::max<std::int32_t>(1, static_cast<begin_superlattice*>(l)->no_of_repetitions);
            if (counter >= reps)
              open = false;
            else
              k = remembered;  // the loop steps on to the item after the end marker
          }
          break;
        case var_thick_layer_id:
        case anisotropic_layer_id:
        case thickness_averaging_id:
        case measured_coating_id:
        case plate_measured_id:
        case glass_coating_id:
          simple_layer_list.push_back(as_simple(l));
          break;
        case roughness_layer_id:
          attach_roughness(simple_layer_list, l);
          break;
        case concentration_gradient_id:
          append_gradient_sublayers(simple_layer_list, l);
          break;
        case sub_layer_stack_id:
          if (!static_cast<sub_layer_stack*>(l)->copy_to(simple_layer_list)) result = false;
          break;
        default:
          break;
      }
    }
  }

  build_records();
  if (!layers::cut_into_parts(comp)) result = false;
  no_incoherent_layers = comp.no_incoherent_layers;
  no_var_thick_layers = comp.no_var_thick_layers;

  if (result) {
    bool glass = false;
    for (simple_layer* s : simple_layer_list) {
      if (s->type_id == glass_coating_id) glass = true;
      if (auto* inv = kind_of<inverted_measured_coating>(s, plain_layer(*s));
          inv && inv->the_original && inv->the_original->type_id == glass_coating_id)
        glass = true;
    }
    if (glass && !glass_coating_check()) result = false;
  }
  if (!result) configuration_still_ok = false;
  return result;
}

bool Tlayer_controller::glass_coating_check() {
  const int last = static_cast<int>(simple_layer_list.size()) - 1;
  auto is_gas = [&](int i) {
    simple_layer* s = simple_layer_list[static_cast<std::size_t>(i)];
    return s->is_gas_layer() || s->is_vacuum_layer();
  };
  auto fail = [&](const char* english, const char* german) {
    configuration_still_ok = false;
    if (show_error_message_popups)
      show_error_message(language == 2 ? german : english);
    else
      message_board_message(english);
  };
  for (int i = 0; i <= last && configuration_still_ok; ++i) {
    auto* coating = dynamic_cast<Glass_coating*>(simple_layer_list[static_cast<std::size_t>(i)]);
    if (!coating) continue;
    if (i == 0 || i == last) {
      fail("Glass coating occurs at wrong position in the stack.\n\r\n\rWe should have a halfspace here!",
           "Glasbeschichtung an falscher Position im Schichtsystem.\n\r\n\rHier sollte ein Halbraum sein!");
      return false;
    }
    const bool above = is_gas(i + 1), below = is_gas(i - 1);
    if (above) {
      if (below) {
        fail("Glass coating occurs between two gas layers. This is not allowed!",
             "Glasbeschichtung umgeben von F\xC3\xBCllgasen. Das ist nicht erlaubt!");
        return false;
      }
      coating->flipped = false;
    } else {
      if (!below) {
        fail("Glass coating has no gas layer as neighbour. This is not allowed!",
             "Glasbeschichtung hat kein F\xC3\xBCllgas als Nachbar. Das ist nicht erlaubt!");
        return false;
      }
      coating->flipped = true;
    }
  }
  return configuration_still_ok;
}

bool Tlayer_controller::prepare_layer_list(bool shout) {
  no_incoherent_layers = 0;
  no_var_thick_layers = 0;
  sort_anisotropic = 0;
  old_layer_list.clear();
  if (the_list.empty()) return false;
  if (simple_layer* last = as_simple(the_list.back().get())) {
    last->roughness_layer_ptr = nullptr;
    old_layer_list.push_back(last);
  }
  bool result = true;
  if (anisotropic_included() > 0) {
    sort_anisotropic = 2;
  } else {
    bool open = false;
    int counter = 0, remembered = 0;
    auto say = [&](const char* text) {
      if (shout) report(text, true);
    };
    for (int k = item_count() - 2; k >= 0; --k) {
      generic_layer* l = the_list[static_cast<std::size_t>(k)].get();
      const int t = l->type_id;
      if (t > 16) continue;
      switch (t) {
        case simple_layer_id:
        case thin_film_id:
        case thick_layer_id:
        case halfspace_id:
          if (t == halfspace_id && open) say("Halfspace occured within superlattice!");
          if ((t == simple_layer_id && !as_simple(l)->coherent) || t == thick_layer_id) ++no_incoherent_layers;
          as_simple(l)->roughness_layer_ptr = nullptr;
          old_layer_list.push_back(as_simple(l));
          break;
        case end_superlattice_id:
          if (open) {
            say("End superlattice occured in illegal position!");
          } else {
            open = true;
            counter = 0;
            remembered = k;
          }
          break;
        case begin_superlattice_id:
          if (!open) {
            say("Begin superlattice occured in illegal position!");
          } else if (++counter >= std::max<std::int32_t>(1, static_cast<begin_superlattice*>(l)->no_of_repetitions)) {
            open = false;
          } else {
            k = remembered;
          }
          break;
        case var_thick_layer_id:
        case thickness_averaging_id:
          ++no_var_thick_layers;
          old_layer_list.push_back(as_simple(l));
          break;
        case roughness_layer_id:
          attach_roughness(old_layer_list, l);
          break;
        case concentration_gradient_id:
          append_gradient_sublayers(old_layer_list, l);
          break;
        case sub_layer_stack_id:
          if (!static_cast<sub_layer_stack*>(l)->copy_to(old_layer_list)) result = false;
          break;
        case measured_coating_id:
        case plate_measured_id:
        case glass_coating_id:
          report("Warning!\n\rA layer of type \"Measured coating\" is not supported yet.", true);
          break;
        default:
          break;
      }
    }
    if (flip_stack) {
      std::reverse(old_layer_list.begin(), old_layer_list.end());
      for (std::size_t i = 0; i + 1 < old_layer_list.size(); ++i)
        old_layer_list[i]->roughness_layer_ptr = old_layer_list[i + 1]->roughness_layer_ptr;
    }
    if (no_var_thick_layers >= 2) {
      result = false;
      if (shout) report("Error: More than one layer with variable thickness defined!", true);
    }
  }
  old_records.clear();
  old_sources_.clear();
  for (simple_layer* s : old_layer_list) {
    old_records.push_back(record_of(s));
    old_sources_.push_back(source_of(s));
  }
  if (!result) configuration_still_ok = false;
  return result;
}

void Tlayer_controller::prepare_wavenumber(float wavenumber, float angle_of_incidence) {
  prepare_wavenumber_new(wavenumber, angle_of_incidence);
}

void Tlayer_controller::prepare_wavenumber_new(float wavenumber, float angle_of_incidence) {
  busy_guard guard(stacks_updating, this);
  if (!guard.entered) return;  // a stack that includes itself; its preparation refuses it
  for (auto& l : the_list) l->update_dielectric_functions(wavenumber, angle_of_incidence);
  sync_records(wavenumber);
}

layers::computational_layer Tlayer_controller::record_of(simple_layer* s) const {
  layers::computational_layer r;
  r.type_id = s->type_id;
  r.coherent = s->coherent;
  r.thickness = s->thickness;
  r.incoherent_all_reflections = s->incoherent_all_reflections;
  r.incoherent_reflection_factors = s->incoherent_reflection_factors;
  const bool plain = plain_layer(*s);
  if (auto* v = kind_of<var_thick_layer>(s, plain)) {
    r.thickness_variation = v->thickness_variation;
    r.profile = v->profile;
  }
  if (auto* p = kind_of<screen_print>(s, plain)) r.area_fraction = p->area_fraction;
  const bool measured = kind_of<measured_coating>(s, plain) || kind_of<inverted_measured_coating>(s, plain);
  if (!measured && s->df_ptr && !s->df_source_layer) {
    dielectric_function_link* df = s->df_ptr;
    r.dielectric_function = [df](double nu) {
      float re = 1, im = 0;
      df->df_interpol(static_cast<float>(nu), re, im);
      return layers::complex{re, im};
    };
  }
  if (auto* a = kind_of<anisotropic_layer>(s, plain); a && a->df_ptr_z) {
    dielectric_function_link* dz = a->df_ptr_z;
    r.dielectric_function_z = [dz](double nu) {
      float re = 1, im = 0;
      dz->df_interpol(static_cast<float>(nu), re, im);
      return layers::complex{re, im};
    };
  }
  if (auto* sc = kind_of<scattering_layer>(s, plain)) {
    const nv_KM_scatterer* km = sc->scattering_properties.get();
    r.scattering_properties_source = [km](double nu) {
      float K = 0, S = 0;
      km->interpol(static_cast<float>(nu), K, S);
      return layers::km_coefficients{K, S};
    };
  }
  return r;
}

Tlayer_controller::record_source Tlayer_controller::source_of(simple_layer* s) {
  record_source k;
  k.layer = s;
  k.type_id = s->type_id;
  const bool plain = plain_layer(*s);
  k.anisotropic = kind_of<anisotropic_layer>(s, plain);
  k.measured = kind_of<measured_coating>(s, plain);
  k.inverted = kind_of<inverted_measured_coating>(s, plain);
  return k;
}

const Tlayer_controller::record_source& Tlayer_controller::refreshed(record_source& source, simple_layer* layer) {
  if (source.layer != layer || source.type_id != layer->type_id) source = source_of(layer);
  return source;
}

void Tlayer_controller::sync_record(layers::computational_layer& r, const record_source& source,
                                    float wavenumber) const {
  const simple_layer* s = source.layer;
  r.re_epsilon = s->re_epsilon;
  r.im_epsilon = s->im_epsilon;
  r.thickness = s->thickness;
  r.coherent = s->coherent;
  if (const anisotropic_layer* a = source.anisotropic) {
    r.re_epsilon2 = a->re_epsilon2;
    r.im_epsilon2 = a->im_epsilon2;
  }
  r.has_rough_interface = s->roughness_layer_ptr != nullptr;
  if (s->roughness_layer_ptr) {
    r.rho_correction = s->roughness_layer_ptr->rho_correction;
    r.tau_correction = s->roughness_layer_ptr->tau_correction;
  }
  const measured_coating* m = source.measured;
  if (source.inverted) m = source.inverted->the_original;
  if (m) {
    r.interpol_transmittance = m->interpol_transmittance(wavenumber);
    r.interpol_reflectance_top = m->interpol_reflectance_top(wavenumber);
    r.interpol_reflectance_bottom = m->interpol_reflectance_bottom(wavenumber);
    r.flipped = m->flipped;
  }
  if (r.scattering_properties_source) r.scattering_properties = r.scattering_properties_source(wavenumber);
}

void Tlayer_controller::build_records() {
  comp.simple_layer_list.clear();
  sources_.clear();
  for (simple_layer* s : simple_layer_list) {
    comp.simple_layer_list.push_back(record_of(s));
    sources_.push_back(source_of(s));
  }
  comp.scattering_loss_factor = nullptr;
  if (use_scattering_loss_formula) {
    if (scattering_loss_formula_pointer) {
      const equation::formula_tree* f = scattering_loss_formula_pointer.get();
      const auto p = scattering_loss_parameter_value;
      comp.scattering_loss_factor = [f, p](double nu, double depth_nm) {
        return equation::function_call_complete(f, nu, 0, depth_nm, 0, 0, 0, 0, p[0], p[1], p[2], p[3], p[4], p[5])
            .value;
      };
    } else {
      message_board_message("Scattering loss formula of " + object_name + " does not parse - it is not applied.");
    }
  }
}

void Tlayer_controller::sync_records(float wavenumber) {
  if (comp.simple_layer_list.size() != simple_layer_list.size()) return;
  sources_.resize(simple_layer_list.size());
  for (std::size_t i = 0; i < simple_layer_list.size(); ++i)
    sync_record(comp.simple_layer_list[i], refreshed(sources_[i], simple_layer_list[i]), wavenumber);
}

int Tlayer_controller::get_number_of_channels() const {
  for (const auto& l : the_list)
    if (l->type_id == scattering_layer_id) return 2;
  return 1;
}

int Tlayer_controller::anisotropic_included() const {
  int n = 0;
  for (const auto& l : the_list)
    if (l->type_id == anisotropic_layer_id) ++n;
  return n;
}

bool Tlayer_controller::layer_is_incoherent(int index) const {
  if (index < 0 || index >= static_cast<int>(simple_layer_list.size())) return false;
  return !simple_layer_list[static_cast<std::size_t>(index)]->coherent;
}

bool Tlayer_controller::original_layer_is_incoherent(int index) const {
  auto* s = dynamic_cast<simple_layer*>(item(index));
  return s && !s->coherent;
}

void Tlayer_controller::flip_simple_layer_stack() {
  std::reverse(simple_layer_list.begin(), simple_layer_list.end());
  for (std::size_t i = 0; i + 1 < simple_layer_list.size(); ++i)
    simple_layer_list[i]->roughness_layer_ptr = simple_layer_list[i + 1]->roughness_layer_ptr;
  std::reverse(comp.simple_layer_list.begin(), comp.simple_layer_list.end());
  std::reverse(sources_.begin(), sources_.end());
  for (std::size_t i = 0; i + 1 < comp.simple_layer_list.size(); ++i) {
    auto& a = comp.simple_layer_list[i];
    const auto& b = comp.simple_layer_list[i + 1];
    a.has_rough_interface = b.has_rough_interface;
    a.rho_correction = b.rho_correction;
    a.tau_correction = b.tau_correction;
  }
}

bool Tlayer_controller::substack_contains_anisotropic_layer(int index_top, int index_bottom) const {
  for (int i = std::max(0, index_top); i <= index_bottom && i < static_cast<int>(simple_layer_list.size()); ++i)
    if (simple_layer_list[static_cast<std::size_t>(i)]->type_id == anisotropic_layer_id) return true;
  return false;
}

// ===================================================================
// optics
// ===================================================================

int Tlayer_controller::compute_r_t(float wavenumber, float incidence_angle, std::uint8_t polarization, float& refl,
                                   float& trans) {
  if (comp.size() < 2 || comp.interface_list.empty()) return 0;
  return layers::compute_r_t(comp, wavenumber, incidence_angle, polarization, refl, trans);
}

void Tlayer_controller::grid_structure(std::vector<double>& out) const {
  out.clear();
  for (const layers::computational_layer& L : comp.simple_layer_list) {
    out.push_back(L.thickness);
    out.push_back(L.has_rough_interface ? 1.0 : 0.0);
    out.push_back(L.type_id);
    out.push_back(L.area_fraction);
  }
  out.push_back(-1.0);
  for (const layers::an_interface& part : comp.interface_list) {
    out.push_back(part.layer_index_top);
    out.push_back(part.layer_index_bottom);
  }
  out.push_back(-1.0);
  for (const layers::a_space& space : comp.space_list) out.push_back(space.layer_index);
}

bool Tlayer_controller::grid_inputs_by_columns(std::span<const float> wavenumbers, float incidence_angle,
                                               const float* entrance_eps, layers::spectral_inputs& in) {
  return inputs_by_columns(simple_layer_list, comp.simple_layer_list.size(), column_memos_, wavenumbers,
                           incidence_angle, entrance_eps, in);
}

bool Tlayer_controller::prepared_by_readings(const std::vector<simple_layer*>& list) const {
  // exact types: a subclass may prepare differently
  auto plain = [](const generic_layer& l) {
    const std::type_info& t = typeid(l);
    return t == typeid(simple_layer) || t == typeid(thin_film) || t == typeid(thick_layer) ||
           t == typeid(halfspace) || t == typeid(screen_print) || t == typeid(roughness_layer);
  };
  for (const auto& l : the_list)
    if (!plain(*l)) return false;
  for (const simple_layer* s : list)
    if (s->df_source_layer) return false;
  return true;
}

bool Tlayer_controller::inputs_by_columns(const std::vector<simple_layer*>& list, std::size_t records,
                                          std::vector<grid_reading_memo<2>>& memos,
                                          std::span<const float> wavenumbers, float incidence_angle,
                                          const float* entrance_eps, layers::spectral_inputs& in) {
  if (!prepared_by_readings(list)) return false;
  const std::size_t N = list.size(), n = wavenumbers.size();
  if (records != N || N == 0) return false;
  in.resize(N, n);
  memos.resize(N);
  std::copy(wavenumbers.begin(), wavenumbers.end(), in.wavenumbers.begin());
  for (std::size_t i = 0; i < N; ++i) {
    const simple_layer* s = list[i];
    float* re = in.re_epsilon.data() + i * n;
    float* im = in.im_epsilon.data() + i * n;
    float* rho = in.rho_correction.data() + i * n;
    float* tau = in.tau_correction.data() + i * n;
    if (entrance_eps && i + 1 == N) {
      std::fill(re, re + n, entrance_eps[0]);
      std::fill(im, im + n, entrance_eps[1]);
    } else if (s->df_ptr) {
      // a material read before for an earlier entry gives the same column
      std::size_t same = i;
      for (std::size_t k = 0; k < i; ++k)
        if (list[k]->df_ptr == s->df_ptr) same = k;
      if (same < i) {
        std::copy_n(in.re_epsilon.data() + same * n, n, re);
        std::copy_n(in.im_epsilon.data() + same * n, n, im);
      } else {
        s->df_ptr->df_interpol_grid_memo(wavenumbers, re, im, memos[i]);
      }
    } else {  // no material: the layer keeps its values
      std::fill(re, re + n, s->re_epsilon);
      std::fill(im, im + n, s->im_epsilon);
    }
    if (roughness_layer* r = s->roughness_layer_ptr) {
      for (std::size_t p = 0; p < n; ++p) {
        r->update_dielectric_functions(wavenumbers[p], incidence_angle);
        rho[p] = r->rho_correction;
        tau[p] = r->tau_correction;
      }
    }  // else: the column is never read (the kernels and the memo below read it only for a rough interface)
  }
  return true;
}

template <class Prepare, class Amend>
layers::spectral_inputs& Tlayer_controller::fill_grid_inputs(std::span<const float> wavenumbers, float incidence_angle,
                                                             const float* entrance_eps, Prepare prepare, Amend amend) {
  layers::spectral_inputs& in = grid_inputs_;
  const std::size_t n = wavenumbers.size();
  if (n > 0 && grid_inputs_by_columns(wavenumbers, incidence_angle, entrance_eps, in)) {
    prepare(n - 1);  // layers and records at the last point, as below
    return in;
  }
  in.resize(comp.simple_layer_list.size(), n);
  for (std::size_t p = 0; p < n; ++p) {
    prepare(p);
    in.take(comp.simple_layer_list, p, wavenumbers[p]);
    amend(p);
  }
  return in;
}

void Tlayer_controller::compute_r_t_grid(std::span<const float> wavenumbers, float incidence_angle,
                                         std::span<layers::sp_results> out, layers::batch_polarizations pols,
                                         const float* entrance_eps) {
  const std::size_t n = wavenumbers.size();
  if (out.size() < n || comp.size() < 2 || comp.interface_list.empty()) return;
  auto prepare = [&](float wavenumber) {
    prepare_wavenumber_new(wavenumber, incidence_angle);
    if (!entrance_eps) return;
    comp.simple_layer_list.back().re_epsilon = entrance_eps[0];
    comp.simple_layer_list.back().im_epsilon = entrance_eps[1];
    if (!simple_layer_list.empty()) {
      simple_layer_list.back()->re_epsilon = entrance_eps[0];
      simple_layer_list.back()->im_epsilon = entrance_eps[1];
    }
  };
  if (layers::compute_r_t_batch_applies(comp)) {
    layers::spectral_inputs& in = fill_grid_inputs(wavenumbers, incidence_angle, entrance_eps,
                                                   [&](std::size_t p) { prepare(wavenumbers[p]); });
    // the previous call's results when nothing they depend on changed, bit for bit
    grid_call& last = last_grid_;
    std::vector<double> structure;
    grid_structure(structure);
    auto same_bits = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    // the correction columns of rough interfaces only (the structure holds which they are)
    auto same_corrections = [&] {
      if (last.inputs.rho_correction.size() != in.rho_correction.size() ||
          last.inputs.tau_correction.size() != in.tau_correction.size())
        return false;
      for (std::size_t i = 0; i < comp.simple_layer_list.size(); ++i) {
        if (!comp.simple_layer_list[i].has_rough_interface) continue;
        const std::size_t at = i * n, bytes = n * sizeof(float);
        if (std::memcmp(last.inputs.rho_correction.data() + at, in.rho_correction.data() + at, bytes) != 0 ||
            std::memcmp(last.inputs.tau_correction.data() + at, in.tau_correction.data() + at, bytes) != 0)
          return false;
      }
      return true;
    };
    const bool covers = last.pols == layers::batch_polarizations::both || last.pols == pols;
    if (last.valid && covers && std::bit_cast<std::uint32_t>(last.angle) == std::bit_cast<std::uint32_t>(incidence_angle) &&
        same_bits(last.structure, structure) && same_bits(last.inputs.wavenumbers, in.wavenumbers) &&
        same_bits(last.inputs.re_epsilon, in.re_epsilon) && same_bits(last.inputs.im_epsilon, in.im_epsilon) &&
        same_corrections()) {
      std::copy(last.results.begin(), last.results.end(), out.begin());
      return;
    }
    last.valid = false;
    if (layers::compute_r_t_batch(comp, in, incidence_angle, out, grid_workspace_, layers::batch_width::best, pols)) {
      last.angle = incidence_angle;
      last.pols = pols;
      std::swap(last.inputs, in);  // every call fills what it reads of `in` again
      last.structure = std::move(structure);
      last.results.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
      last.valid = true;
      return;
    }
  }
  for (std::size_t p = 0; p < n; ++p) {
    prepare(wavenumbers[p]);
    for (std::uint8_t pol = 0; pol < 2; ++pol)
      layers::compute_r_t(comp, wavenumbers[p], incidence_angle, pol, out[p].refl[pol], out[p].trans[pol]);
  }
}

void Tlayer_controller::compute_r_t_flow_grid(std::span<const float> wavenumbers, float incidence_angle,
                                              std::span<layers::sp_results> out, std::span<double> net_flows,
                                              layers::batch_polarizations pols) {
  const std::size_t n = wavenumbers.size(), K = comp.space_list.size();
  if (out.size() < n || net_flows.size() < 2 * K * n || comp.size() < 2 || comp.interface_list.empty()) return;
  if (n > 0 && layers::compute_r_t_batch_applies(comp)) {
    layers::spectral_inputs& in = fill_grid_inputs(
        wavenumbers, incidence_angle, nullptr, [&](std::size_t p) { prepare_wavenumber_new(wavenumbers[p], incidence_angle); });
    if (layers::compute_r_t_flow_batch(comp, in, incidence_angle, out, net_flows, grid_workspace_,
                                       layers::batch_width::best, pols))
      return;
  }
  const bool asked[2] = {pols != layers::batch_polarizations::p_only, pols != layers::batch_polarizations::s_only};
  for (std::size_t p = 0; p < n; ++p) {
    out[p] = layers::sp_results{};
    prepare_wavenumber_new(wavenumbers[p], incidence_angle);
    for (std::uint8_t pol = 0; pol < 2; ++pol) {
      double* flows = net_flows.data() + (2 * p + pol) * K;
      std::fill_n(flows, K, 0.0);
      if (!asked[pol]) continue;
      layers::compute_r_t(comp, wavenumbers[p], incidence_angle, pol, out[p].refl[pol], out[p].trans[pol]);
      layers::compute_intensity_flow(comp, incidence_angle, pol);
      for (std::size_t k = 0; k < K; ++k)
        flows[k] = comp.space_list[k].s_inc_q_correction - comp.space_list[k].s_ainc_q_correction;
    }
  }
}

int Tlayer_controller::compute_partial_r_t(int interface_top, int interface_bottom, float wavenumber,
                                           float incidence_angle, std::uint8_t polarization, float& refl,
                                           float& trans) {
  const int parts = static_cast<int>(comp.interface_list.size());
  if (comp.size() < 2 || interface_top < 0 || interface_bottom >= parts || interface_top > interface_bottom) return 0;
  return layers::compute_partial_r_t(comp, interface_top, interface_bottom, wavenumber, incidence_angle, polarization,
                                     refl, trans);
}

void Tlayer_controller::compute_partial_r_t_grid(int interface_top, int interface_bottom,
                                                 std::span<const float> wavenumbers, float incidence_angle,
                                                 std::span<layers::sp_results> out, layers::batch_polarizations pols) {
  const std::size_t n = wavenumbers.size();
  const int parts = static_cast<int>(comp.interface_list.size());
  if (out.size() < n || comp.size() < 2 || interface_top < 0 || interface_bottom >= parts ||
      interface_top > interface_bottom)
    return;
  if (n > 0 && layers::compute_partial_r_t_batch_applies(comp, interface_top, interface_bottom)) {
    layers::spectral_inputs& in = fill_grid_inputs(
        wavenumbers, 0.0f, nullptr, [&](std::size_t p) { prepare_wavenumber_new(wavenumbers[p], 0.0f); },
        [&](std::size_t p) {
          // the partial computation reads an entry's material itself where it has one
          for (std::size_t i = 0; i < comp.simple_layer_list.size(); ++i)
            if (const auto& f = comp.simple_layer_list[i].dielectric_function) {
              const layers::complex eps = f(wavenumbers[p]);
              grid_inputs_.re_epsilon[i * n + p] = static_cast<float>(eps.real());
              grid_inputs_.im_epsilon[i * n + p] = static_cast<float>(eps.imag());
            }
        });
    if (layers::compute_partial_r_t_batch(comp, interface_top, interface_bottom, in, incidence_angle, out,
                                          grid_workspace_, layers::batch_width::best, pols))
      return;
  }
  const bool s = pols != layers::batch_polarizations::p_only, p_pol = pols != layers::batch_polarizations::s_only;
  for (std::size_t p = 0; p < n; ++p) {
    out[p] = layers::sp_results{};
    prepare_wavenumber_new(wavenumbers[p], 0.0f);
    for (std::uint8_t pol = 0; pol < 2; ++pol)
      if (pol == 0 ? s : p_pol)
        layers::compute_partial_r_t(comp, interface_top, interface_bottom, wavenumbers[p], incidence_angle, pol,
                                    out[p].refl[pol], out[p].trans[pol]);
  }
}

void Tlayer_controller::basic_multilayer_calculation(float wavenumber, float incidence_angle,
                                                     std::uint8_t polarization, float& refl, float& trans) {
  if (sort_anisotropic == 2) {
    std::vector<layers::computational_layer> items;
    for (const auto& l : the_list)
      if (auto* s = as_simple(l.get())) {
        items.push_back(record_of(s));
        sync_record(items.back(), source_of(s), wavenumber);
      }
    if (items.size() >= 3)
      layers::anisotropic2_calculation(items, comp.workspace, wavenumber, incidence_angle, polarization, refl, trans);
    return;
  }
  if (old_records.size() != old_layer_list.size() || old_records.size() < 2) return;
  old_sources_.resize(old_layer_list.size());
  for (std::size_t i = 0; i < old_layer_list.size(); ++i)
    sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  comp.workspace.reserve(old_records.size());
  if (no_var_thick_layers == 0)
    layers::plain_multilayer_calculation(old_records, comp.workspace, wavenumber, incidence_angle, polarization, refl,
                                         trans);
  else if (no_var_thick_layers == 1)
    layers::var_thick_multilayer_calculation(old_records, no_var_thick_layers, wavenumber, incidence_angle,
                                             polarization, refl, trans);
}

bool Tlayer_controller::basic_multilayer_calculation_angles(float wavenumber, std::span<const float> preparation_angles,
                                                            std::span<const float> kernel_angles,
                                                            std::span<layers::sp_results> out,
                                                            const float* entrance_eps) {
  const std::size_t n = preparation_angles.size(), N = old_records.size();
  if (kernel_angles.size() != n || out.size() < n) return false;
  if (sort_anisotropic == 2 || no_var_thick_layers != 0 || N != old_layer_list.size() || N < 2) return false;
  if (n == 0) return true;
  auto prepare = [&](float angle) {
    prepare_wavenumber(wavenumber, angle);
    if (entrance_eps) {
      old_layer_list.back()->re_epsilon = entrance_eps[0];
      old_layer_list.back()->im_epsilon = entrance_eps[1];
    }
  };
  // the records as basic_multilayer_calculation takes them
  auto sync = [&] {
    old_sources_.resize(N);
    for (std::size_t i = 0; i < N; ++i) sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  };
  layers::spectral_inputs& in = angle_inputs_;
  in.resize(N, n);
  if (prepared_by_readings(old_layer_list)) {
    // The materials give the same values at every angle: one preparation
    // (at the last angle, where the loop below leaves the layers); only the
    // rough interfaces' factors follow the preparation angle.
    prepare(preparation_angles[n - 1]);
    sync();
    std::fill(in.wavenumbers.begin(), in.wavenumbers.end(), wavenumber);
    for (std::size_t i = 0; i < N; ++i) {
      const layers::computational_layer& r = old_records[i];
      std::fill_n(in.re_epsilon.begin() + static_cast<std::ptrdiff_t>(i * n), n, r.re_epsilon);
      std::fill_n(in.im_epsilon.begin() + static_cast<std::ptrdiff_t>(i * n), n, r.im_epsilon);
    }  // the factor columns are read for rough interfaces only, filled below
    bool rough = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!old_records[i].has_rough_interface) continue;
      rough = true;
      roughness_layer* r = old_layer_list[i]->roughness_layer_ptr;
      for (std::size_t p = 0; p < n; ++p) {
        r->update_dielectric_functions(wavenumber, preparation_angles[p]);
        in.rho_correction[i * n + p] = r->rho_correction;
        in.tau_correction[i * n + p] = r->tau_correction;
      }
    }
    if (rough) prepare(preparation_angles[n - 1]);  // every layer (and formula constant) as the last point left it
  } else {
    for (std::size_t p = 0; p < n; ++p) {
      prepare(preparation_angles[p]);
      sync();
      in.take(old_records, p, wavenumber);
    }
  }
  in.angles.assign(kernel_angles.begin(), kernel_angles.end());
  comp.workspace.reserve(N);
  return layers::plain_multilayer_calculation_batch(old_records, comp.workspace, in, 0.0f, out.first(n), grid_workspace_);
}

void Tlayer_controller::calculate_ellipse(float wavenumber, float incidence_angle, float& tan_psi, float& cos_delta,
                                          float& sin_delta) {
  if (old_records.size() != old_layer_list.size() || old_records.size() < 2) return;
  old_sources_.resize(old_layer_list.size());
  for (std::size_t i = 0; i < old_layer_list.size(); ++i)
    sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
  comp.workspace.reserve(old_records.size());
  layers::calculate_ellipse(old_records, comp.workspace, wavenumber, incidence_angle, tan_psi, cos_delta, sin_delta);
}

void Tlayer_controller::calculate_ellipse_grid(std::span<const float> wavenumbers, float incidence_angle,
                                               std::span<layers::ellipsometric_values> out,
                                               std::optional<float> preparation_angle) {
  const std::size_t n = wavenumbers.size();
  if (n == 0 || out.size() < n) return;
  const float angle = preparation_angle.value_or(incidence_angle);
  // the older flattening's records at a point, as calculate_ellipse takes them
  auto records_at = [&](float wavenumber) {
    old_sources_.resize(old_layer_list.size());
    for (std::size_t i = 0; i < old_layer_list.size(); ++i)
      sync_record(old_records[i], refreshed(old_sources_[i], old_layer_list[i]), wavenumber);
    layers::prepare_wavenumber(old_records, wavenumber);
  };
  const bool valid = old_records.size() == old_layer_list.size() && old_records.size() >= 2;
  layers::spectral_inputs& in = ellipse_inputs_;
  if (!valid || !inputs_by_columns(old_layer_list, old_records.size(), old_column_memos_, wavenumbers, angle,
                                   nullptr, in)) {
    if (!valid) {  // nothing to compute: the layers as the point-by-point loop leaves them
      prepare_wavenumber(wavenumbers[n - 1], angle);
      return;
    }
    in.resize(old_records.size(), n);
    for (std::size_t p = 0; p < n; ++p) {
      prepare_wavenumber(wavenumbers[p], angle);
      records_at(wavenumbers[p]);
      in.take(old_records, p, wavenumbers[p]);
    }
  } else {
    prepare_wavenumber(wavenumbers[n - 1], angle);
    records_at(wavenumbers[n - 1]);
  }
  comp.workspace.reserve(old_records.size());
  layers::basic_ellipse_calculation_batch(old_records, comp.workspace, in, incidence_angle, out.first(n));
}

void Tlayer_controller::coherent_reflection_grid(std::span<const float> wavenumbers, float incidence_angle,
                                                 std::uint8_t pol, int index_1, int index_2,
                                                 std::span<layers::complex> out) {
  const std::size_t n = wavenumbers.size();
  if (n == 0 || out.size() < n || pol > 1 || index_1 < 0 || index_2 <= index_1 || index_2 >= comp.size()) return;
  auto point = [&](std::size_t p) {
    prepare_wavenumber(wavenumbers[p], incidence_angle);
    layers::compute_generalized_refractive_index_values(comp, wavenumbers[p], incidence_angle);
  };
  if (layers::coherent_reflection_batch_applies(comp, index_1, index_2)) {
    // layers, records, eps and q at the last point, as below
    layers::spectral_inputs& in = fill_grid_inputs(wavenumbers, incidence_angle, nullptr, point);
    if (layers::coherent_reflection_batch(comp, index_1, index_2, pol, in, incidence_angle, out.first(n))) return;
  }
  for (std::size_t p = 0; p < n; ++p) {
    point(p);
    layers::complex t;
    layers::coherent_refl_trans(comp, index_1, index_2, true, pol, wavenumbers[p], out[p], t);
  }
}

// ===================================================================
// requests and commands
// ===================================================================

bool Tlayer_controller::evaluate_request(const std::string& the_argument, float& the_number) {
  static const char* requests[] = {"Reflectance at", "Transmittance at", "Absorption at", "Sheet resistance"};
  const std::string arg = lower(the_argument);
  int which = -1;
  for (int k = 0; k < 4; ++k) {
    const std::string r = lower(requests[k]);
    if (arg.compare(0, r.size(), r) == 0) {
      which = k;
      break;
    }
  }
  if (which < 0) return false;
  if (which == 3) {
    the_number = sheet_resistance();
    return true;
  }
  float wavenumber = 0;
  if (!wavenumber_from_strings(item_from_string(the_argument, 3), item_from_string(the_argument, 4), wavenumber)) {
    show_error_message("Error in function evaluation! Argument:" + the_argument);
    return true;
  }
  if (old_records.empty() && !prepare_layer_list(false)) return true;
  prepare_wavenumber(wavenumber, 0.0f);
  float R = 0, T = 0;
  basic_multilayer_calculation(wavenumber, 0.0f, 0, R, T);
  the_number = which == 0 ? R : which == 1 ? T : 1.0f - R - T;
  return true;
}

bool Tlayer_controller::object_command(const std::string& the_object, const std::string& the_command) {
  if (the_object == object_name) {
    const std::string first = trim(item_from_string_comma(the_command, 1));
    if (the_command == "import dns") return import_dns("test file"), true;
    // Scripts come with configurations from elsewhere: the files they name
    // stay inside the database folders of stack definitions.
    const bool from_file = first == "load from file";
    if (from_file || first == "load from pre-defined panes") {
      const std::string database = program_wide_settings().database_path;
      std::string problem;
      const std::string fn = script_file_inside(from_file ? database : (database.empty() ? database : database + "/panes"),
                                                trim(item_from_string_comma(the_command, 2)), problem);
      if (fn.empty())
        show_error_message("Layer stack command \"" + first + "\" refused: " + problem);
      else
        import_text_as_stack(fn, false, true, false);
      return true;
    }
    // The fit parameter commands arrive written with a capital initial too.
    if (lower(the_command).rfind("generate fit parameters for level", 0) == 0) {
      std::int32_t level = 0;
      integer_from_string(item_from_string_blank(the_command, 6), level);
      generate_fit_parameters_by_level(level, {});
      return true;
    }
    if (lower(the_command).rfind("generate fit parameters of subobject", 0) == 0) {
      std::int32_t sub = 0, level = 0;
      integer_from_string(item_from_string_blank(the_command, 6), sub);
      integer_from_string(item_from_string_blank(the_command, 9), level);
      generate_fit_parameters_of_subobject_by_level(sub, level, item_from_string_blank(the_command, 12));
      return true;
    }
    return false;
  }
  bool result = false;
  for (auto& l : the_list)
    if (auto* m = dynamic_cast<measured_coating*>(l.get()); m && lower(m->my_coating_name) == the_object)
      result = m->process_command(the_command);
  return result;
}

// 1 / (sum of 1/R over the layers that are not halfspaces, R > 1e-10); 1e20 for a sum <= 1e-20.
float Tlayer_controller::sheet_resistance() {
  busy_guard guard(stacks_summing, this);
  if (!guard.entered) return 1e20f;
  double sum = 0;
  for (auto& l : the_list) {
    if (l->type_id == halfspace_id) continue;
    const double R = l->sheet_resistance();
    if (R > 1e-10) sum += 1.0 / R;
  }
  return sum <= 1e-20 ? 1e20f : static_cast<float>(1.0 / sum);
}

namespace {
// The lines of a stack design file (a final CR removed), or nothing with
// the message shown: such files are refused beyond the size of the stack's
// object files, like the text form of stacks.
std::optional<std::vector<std::string>> text_lines(const std::string& file) {
  std::string error;
  bool too_large = false;
  const auto text = read_file_text(file, object_file_limit, &error, &too_large);
  if (!text) {
    show_error_message(too_large ? error : file + "\n\rNo access to file!");
    return std::nullopt;
  }
  return lines_of_text(*text);
}
}  // namespace

bool Tlayer_controller::import_dns(const std::string& the_file) {
  const auto read = text_lines(the_file);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  // An odd last line (a material without thickness) is left out.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    grid_row = 2;
    auto* film = dynamic_cast<simple_layer*>(new_item("Thin film"));
    if (!film) continue;
    bool found = false;
    film->df_ptr = layer_materials::pointer_to_df(the_df_list, trim(lines[i]), found, false);
    double nm = 0;
    film->thickness = double_from_string(trim(replace_comma_by_point(lines[i + 1])), nm) ? static_cast<float>(nm * 1e-7) : 0.0f;
    film->name_update();
  }
  update_plot();
  return true;
}

bool Tlayer_controller::save_dns(const std::string& filename) {
  prepare_layer_list_new();
  for (auto& l : the_list)
    if (dynamic_cast<measured_coating*>(l.get())) {
      show_error_message(
          "Error: The layer stack to be saved seems to contain a layer with measured data.\n\rPlease use the binary "
          "file format in order to save this stack!");
      return false;
    }
  std::vector<generic_layer*> items;
  for (auto& l : the_list) items.push_back(l.get());
  if (!materials_in_database(items)) return false;
  std::string text;
  for (int i = 1; i + 1 < static_cast<int>(simple_layer_list.size()); ++i) {
    simple_layer* s = simple_layer_list[static_cast<std::size_t>(i)];
    if (!s->coherent) continue;
    text += s->material_name() + "\r\n" + trim(single_to_string(static_cast<float>(s->thickness * 1e7), 12, 2)) + "\r\n";
  }
  std::string error;
  if (!save_file_atomically(filename, text, &error)) {
    show_error_message(error);
    return false;
  }
  return true;
}

bool Tlayer_controller::import_customer_format_1(const std::string& the_file) {
  const auto read = text_lines(the_file);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  for (const std::string& line : lines) {
    std::size_t k = 0;
    while (k < line.size() && (std::isdigit(static_cast<unsigned char>(line[k])) || line[k] == '.')) ++k;
    double nm = 0;
    if (!double_from_string(line.substr(0, k), nm)) nm = 0;
    grid_row = 2;
    auto* film = dynamic_cast<simple_layer*>(new_item("Thin film"));
    if (!film) continue;
    bool found = false;
    film->df_ptr = layer_materials::pointer_to_df(the_df_list, line.substr(k), found, false);
    film->thickness = static_cast<float>(nm * 1e-7);
    film->name_update();
  }
  update_plot();
  return true;
}

void Tlayer_controller::build_sound_insulation_stack(std::vector<std::string>& mylist) {
  mylist.clear();
  for (auto& l : the_list)
    if (auto* s = as_simple(l.get()); s && !s->coherent) {
      mylist.push_back(s->material_name());
      mylist.push_back(std::to_string(std::lround(s->thickness * 10000.0)));
    }
}

void Tlayer_controller::delete_stack_keeping_halfspaces() {
  for (int r = item_count() - 1; r >= 2; --r) {
    grid_row = r;
    delete_item();
  }
}

bool Tlayer_controller::convert_superlattices_into_normal_layers() {
  // Every layer between the halfspaces is replaced; fit parameters, views and
  // the KM fit of the configuration may point at them.
  if (engine_main_window* engine = find_engine_main_window(this))
    for (int i = 1; i + 1 < item_count(); ++i)
      if (!engine->part_delete_ok(static_cast<const fit_object*>(item(i)))) {
        show_error_message("The superlattices were not converted: some of the layers are still in use.");
        return false;
      }
  if (!prepare_layer_list_new()) return false;
  // The plain layers between the halfspaces, top to bottom, written as layer
  // info lines and read back; the halfspaces stay.
  const int n = static_cast<int>(simple_layer_list.size());
  std::vector<std::string> lines;
  for (int i = n - 2; i >= 1; --i) {
    simple_layer* l = simple_layer_list[static_cast<std::size_t>(i)];
    if (dynamic_cast<measured_coating*>(l) || dynamic_cast<inverted_measured_coating*>(l)) {
      show_error_message(
          "Error: The layer stack to be saved seems to contain a layer with measured data.\n\rPlease use the binary "
          "file format in order to save this stack!");
      return false;
    }
    bool supported = true;
    lines.push_back(write_infoline(l, &supported));
    if (!supported) return false;
  }
  Tlayer_controller scratch;
  scratch.the_df_list = the_df_list;
  scratch.the_stacks = the_stacks;
  scratch.grid_row = 0;
  bool ok = true;
  for (const std::string& line : lines) ok = scratch.read_infoline(line, false) && ok;
  std::unique_ptr<generic_layer> top = std::move(the_list.front());
  std::unique_ptr<generic_layer> bottom = std::move(the_list.back());
  the_list.clear();
  the_list.push_back(std::move(top));
  for (auto& l : scratch.the_list) the_list.push_back(std::move(l));
  scratch.the_list.clear();
  the_list.push_back(std::move(bottom));
  last_layer = nullptr;
  row_count = std::max(2, item_count() + 1);
  data_changed = true;
  update_layer_index();
  update_plot();
  return ok;
}
