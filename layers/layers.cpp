// The materials of the layers, the generic and the simple layer, and the
// creation of a layer by its type name; the other layer kinds are in the
// *_layer_kinds.cpp files beside it.
#include "layers/layers.h"

#include "core/master_parameters.h"
#include "layers/layer_dialogs.h"

#include <algorithm>
#include <cmath>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/layer_cells.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/kubelka_munk_scatterer.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gas.h"
#include "optical_constants/vacuum.h"

using layer_cells::cell_integer;
using layer_cells::cell_number;
using layer_cells::fixed;
using layer_cells::number_refusal;

// ===================================================================
// materials
// ===================================================================

namespace layer_materials {

namespace {
using form_df = basic_dielectric_function<Tgeneric_field>;
using nv_df = basic_dielectric_function<nv_generic_field>;

// Runs f on the material in whichever of the two class templates it is built on. The return type
// is deduced, so f must yield the same type for both, and fallback has that type too. A null
// pointer or another kind of object fails both casts and gives the fallback. The const is cast
// away only to call f; a caller with a const material must not change it in f.
template <class F>
auto with_df(const dielectric_function_link* df, F f, decltype(f(std::declval<form_df&>())) fallback) {
  auto* link = const_cast<dielectric_function_link*>(df);
  if (auto* a = dynamic_cast<form_df*>(link)) return f(*a);
  if (auto* b = dynamic_cast<nv_df*>(link)) return f(*b);
  return fallback;
}
}  // namespace

// Checked access: no list, an index out of range or an entry that isn't a dielectric function all
// give null, so callers can pass an index from a file or a tree without testing it first.
dielectric_function_link* at(const object_list* list, int index) {
  if (!list || index < 0 || index >= list->item_count()) return nullptr;
  return dynamic_cast<dielectric_function_link*>(list->the_list[static_cast<std::size_t>(index)].get());
}

int index_of(const object_list* list, const dielectric_function_link* df) {
  if (!list || !df) return -1;
  // Each entry is cast to the link type before the comparison, as the list stores another base
  // class and the two addresses of one object may differ.
  for (int i = 0; i < list->item_count(); ++i)
    if (dynamic_cast<const dielectric_function_link*>(list->the_list[static_cast<std::size_t>(i)].get()) == df)
      return i;
  return -1;
}

// An empty string means no material. The cast is needed because df_object() is not callable on a
// const link; nothing is changed.
std::string type_name(const dielectric_function_link* df) {
  return df ? const_cast<dielectric_function_link*>(df)->df_object().type_spec : std::string{};
}

std::string name(const dielectric_function_link* df) {
  return df ? const_cast<dielectric_function_link*>(df)->df_object().object_name : std::string{};
}

dielectric_function_link* last_vacuum(const object_list* list) {
  if (!list) return nullptr;
  // Searches from the end, so that with several vacuum entries the one added last is returned.
  for (int i = list->item_count() - 1; i >= 0; --i) {
    vexor_object* o = list->the_list[static_cast<std::size_t>(i)].get();
    if (o->type_spec == type_name_vacuum) return dynamic_cast<dielectric_function_link*>(o);
  }
  return nullptr;
}

// Compares with regard to case and returns the first match that is a dielectric function; entries
// of the same name but another kind are passed over.
dielectric_function_link* by_exact_name(const object_list* list, const std::string& n) {
  if (!list) return nullptr;
  for (const auto& o : list->the_list)
    if (auto* df = dynamic_cast<dielectric_function_link*>(o.get()); df && o->object_name == n) return df;
  return nullptr;
}

dielectric_function_link* pointer_to_df(object_list* list, const std::string& n, bool& found, bool silent) {
  // Reset at once, so that the caller gets a defined value even if the list is null or no
  // Tdf_list, in which case the result is null.
  found = false;
  if (auto* dfl = dynamic_cast<Tdf_list*>(list)) {
    vexor_object* o = dfl->pointer_to_df(n, found, silent);
    return dynamic_cast<dielectric_function_link*>(o);
  }
  return nullptr;
}

bool df_in_database(const object_list* list, const std::string& n) {
  // Vacuum counts as present in any spelling of upper and lower case, even without a list.
  if (equal_ignoring_case(n, "vacuum")) return true;
  if (auto* dfl = dynamic_cast<const Tdf_list*>(list)) return dfl->df_in_database(n);
  return false;
}

bool is_vacuum(const dielectric_function_link* df) {
  // Vacuum exists as two classes, and either counts. Null gives false.
  auto* link = const_cast<dielectric_function_link*>(df);
  return dynamic_cast<nv_vacuum*>(link) != nullptr || dynamic_cast<Tvacuum*>(link) != nullptr;
}

// Gives 0 for a null pointer or a foreign kind of material, and simple_layer::is_gas_layer() then
// answers that this is no gas.
float density(const dielectric_function_link* df) {
  return with_df(df, [](auto& m) { return m.density; }, 0.0f);
}

float resistivity(dielectric_function_link* df) {
  return with_df(df, [](auto& m) { return m.resistivity(); }, 0.0f);
}

colour_value list_colour(dielectric_function_link* df) { return df ? df->df_object().color_in_list : colour_white; }

}  // namespace layer_materials

// ===================================================================
// generic_layer
// ===================================================================

generic_layer::generic_layer() = default;
generic_layer::~generic_layer() = default;

void generic_layer::load_config(object_stream& stream) {
  // The number has to be read although it is not used: store_config() writes it first, and
  // skipping it would shift everything that follows in the stream.
  const std::int32_t id = stream.read_i32();
  (void)id;  // the type follows from the type name the stack read
}

void generic_layer::store_config(object_stream& stream) { stream.write_i32(type_id); }

std::string generic_layer::string_out(int column) { return column == 1 ? type_spec : std::string{}; }

bool generic_layer::accept_value(int /*column*/, const std::string& /*text*/) {
  // The generic layer has no cells to edit: it takes over nothing, refreshes only its label in the
  // tree and returns false.
  name_update();
  return false;
}

std::string generic_layer::cell_refusal(int /*column*/, const std::string& /*text*/) const { return {}; }

void generic_layer::name_update() {
  if (use_treeview && my_tree_node) my_tree_node->set_text(my_name());
}

// Adds a node only below a parent that is itself in the tree. Otherwise my_tree_node is left
// alone, and name_update() does nothing while it is null.
void generic_layer::create_treeview_item(object_tree_node* parent) {
  if (parent && parent->in_tree()) my_tree_node = parent->add_child(my_name(), nullptr);
}

std::string generic_layer::fit_name_prefix() const {
  return "Stack " + integer_to_string(stack_number, 1) + " Layer " + integer_to_string(index_in_stack, 2);
}

// ===================================================================
// simple_layer
// ===================================================================

simple_layer::simple_layer() {
  type_id = simple_layer_id;
  type_spec = "Simple layer";
}

// Counterpart of write_material(): an index, followed by the type name only if the index is not
// negative. df is null after an index of -1 or one outside the list. If the entry exists but has
// another type than stored, df keeps pointing to it and only the warning is given.
void simple_layer::read_material(object_stream& stream, dielectric_function_link*& df, bool loud) {
  const std::int32_t index = stream.read_i32();
  df = nullptr;
  if (index <= -1) return;
  // Must be read before the material is looked up, so that the stream stands at the next field
  // even if the lookup fails.
  const std::string stored_type = read_type_name(stream);
  df = layer_materials::at(list_of_df, index);
  if (!df || layer_materials::type_name(df) != stored_type) {
    const char* text = "Warning! Dielectric function of layer not found in DF list!";
    if (loud)
      show_error_message(text);
    else
      read_debug_info_message(text);
  }
}

void simple_layer::write_material(object_stream& stream, const dielectric_function_link* df) {
  // The material is stored by its position in the list, so the list must have the same order when
  // the layer is loaded again. A null or unlisted material is written as -1 without a type name.
  const int index = layer_materials::index_of(list_of_df, df);
  stream.write_i32(index);
  if (index > -1) write_type_name(stream, layer_materials::type_name(df));
}

void simple_layer::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
  // Loading is governed by the version of the file, store_config() by that of the program. Blocks
  // that an older file doesn't contain are skipped, and their members keep the values they had.
  const float g = file_object_version;
  coherent = stream.read_bool();
  thickness = stream.read_f32();
  read_material(stream, df_ptr, false);
  if (generation_above(g, gate_incoherence_block)) {
    incoherent_all_reflections = stream.read_bool();
    for (float& f : incoherent_reflection_factors) f = stream.read_f32();
  }
  if (generation_above(g, gate_fluctuation_block)) {
    fl_variation_range = stream.read_f32();
    fl_type = stream.read_i32();
    fl_range_type = stream.read_i32();
  }
}

void simple_layer::store_config(object_stream& stream) {
  generic_layer::store_config(stream);
  // The order of the fields and the conditions must match load_config() exactly, as the stream
  // carries no marks between them. A new field belongs in a new block with its own gate at the
  // end.
  const float g = program_object_version;
  stream.write_bool(coherent);
  stream.write_f32(thickness);
  write_material(stream, df_ptr);
  if (generation_above(g, gate_incoherence_block)) {
    stream.write_bool(incoherent_all_reflections);
    for (float f : incoherent_reflection_factors) stream.write_f32(f);
  }
  if (generation_above(g, gate_fluctuation_block)) {
    stream.write_f32(fl_variation_range);
    stream.write_i32(fl_type);
    stream.write_i32(fl_range_type);
  }
}

// Without a material re and im stay as the caller set them.
void simple_layer::df_interpol(float wavenumber, float& re, float& im) const {
  if (df_ptr) df_ptr->df_interpol(wavenumber, re, im);
}

void simple_layer::get_n_kappa(float wavenumber, float& n, float& kappa) const {
  if (!df_ptr) return;
  // Starts from the values of vacuum, epsilon = 1 + 0i. Without a material n and kappa are left
  // untouched, so the caller has to initialise them.
  float re = 1, im = 0;
  df_ptr->df_interpol(wavenumber, re, im);
  n_kappa_from_eps(re, im, n, kappa);
}

void simple_layer::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  // A layer with a source layer copies that layer's epsilon instead of interpolating. The source
  // must therefore have been updated for the same wavenumber before this call.
  if (df_source_layer) {
    re_epsilon = df_source_layer->re_epsilon;
    im_epsilon = df_source_layer->im_epsilon;
  } else {
    df_interpol(wavenumber, re_epsilon, im_epsilon);
  }
  // The attached roughness layer is updated last, after this layer's own epsilon is in place.
  if (roughness_layer_ptr) roughness_layer_ptr->update_dielectric_functions(wavenumber, angle_of_incidence);
}

std::string simple_layer::material_name() const { return layer_materials::name(df_ptr); }

std::string simple_layer::my_name() const {
  return df_ptr ? type_spec + " " + material_name() : type_spec;
}

std::string simple_layer::number_cell(double value, int decimals) const {
  return fixed(value, 12, decimals) + " " + thickness_unit;
}

std::string simple_layer::thickness_to_string(float t) const {
  return fixed(t * thickness_factor(), 12, thickness_decimals());
}

// Reverse of thickness_to_string(): the displayed number is divided by the factor. Text that is no
// number gives 0, which the caller can't tell from an entered zero.
float simple_layer::string_to_thickness(const std::string& text) const {
  float v = 0;
  if (!cell_number(text, v)) return 0.0f;
  return static_cast<float>(v / thickness_factor());
}

std::string simple_layer::string_out(int column) {
  switch (column) {
    case 1: return type_spec;
    case 2: return material_cell();
    // The cell shows 10000 times the stored thickness: 0.00005 appears as 0.5000 followed by the
    // unit.
    case 3: return number_cell(10000.0 * thickness, 4);
    case 5: return coherent ? "Coherent" : "Incoherent";
    default: return {};
  }
}

bool simple_layer::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) coherent = !coherent;
  // The cell's number is scaled back to the stored one: an entry of 2.5 becomes 0.00025. Text that
  // is no number leaves the thickness as it was.
  if (column == 3 && cell_number(text, v)) thickness = v * 0.0001f;
  name_update();
  return true;
}

std::string simple_layer::cell_refusal(int column, const std::string& text) const {
  return column == 3 ? number_refusal(text, "thickness", true) : std::string{};
}

void simple_layer::get_vacuum() {
  // If the list has no vacuum, df_ptr keeps its value, which may be null; the other methods
  // therefore test it before use.
  if (dielectric_function_link* vac = layer_materials::last_vacuum(list_of_df))
    df_ptr = vac;
  else
    show_error_message("Vacuum not found as default dielectric function for new layer!");
}

colour_value simple_layer::color_in_list() { return df_ptr ? layer_materials::list_colour(df_ptr) : my_color; }

bool simple_layer::is_gas_layer() {
  if (!df_ptr) return false;
  const float d = layer_materials::density(df_ptr);
  // Decided by density alone, both limits excluded: 1.2 is a gas, 2500 is not, and neither is the
  // 0 of a material without a usable density.
  return d > 0.001f && d < 50.0f;
}

bool simple_layer::is_vacuum_layer() { return layer_materials::is_vacuum(df_ptr); }

bool simple_layer::delete_ok(const void* object) const {
  // The object may be given as the link or as the material behind it, and the two addresses can
  // differ, so both are compared. False forbids the deletion, which would leave df_ptr dangling.
  if (df_ptr && (object == df_ptr || object == &df_ptr->df_object())) {
    show_error_message("Error! You tried to delete a dielectric function which is still used by a layer.");
    return false;
  }
  return true;
}

float simple_layer::sheet_resistance() {
  // Resistivity divided by thickness: 1e-5 over 1e-6 gives 10. A layer that is too thin or has no
  // material gets 1e30 in place of an infinite resistance, which also avoids a division by zero.
  if (thickness > 1e-10f && df_ptr) return layer_materials::resistivity(df_ptr) / thickness;
  return 1e30f;
}

float simple_layer::density() const { return layer_materials::density(df_ptr); }
// This and the two methods below try both material templates in turn. No material, or one of
// neither kind, gives 0, so a caller that divides by the result has to test it.
float simple_layer::dynamic_viscosity() const {
  auto* link = const_cast<dielectric_function_link*>(df_ptr);
  if (auto* a = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(link)) return a->dynamic_viscosity;
  if (auto* b = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(link)) return b->dynamic_viscosity;
  return 0.0f;
}
float simple_layer::thermal_conductivity() const {
  auto* link = const_cast<dielectric_function_link*>(df_ptr);
  if (auto* a = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(link)) return a->thermal_conductivity;
  if (auto* b = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(link)) return b->thermal_conductivity;
  return 0.0f;
}
float simple_layer::specific_heat() const {
  auto* link = const_cast<dielectric_function_link*>(df_ptr);
  if (auto* a = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(link)) return a->specific_heat;
  if (auto* b = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(link)) return b->specific_heat;
  return 0.0f;
}


// ----- gas properties -----

namespace {
// Null for anything but a gas, including a missing material, as a dynamic_cast of null is null.
const nv_gas* gas_of(const dielectric_function_link* df) {
  return dynamic_cast<const nv_gas*>(df);
}
}  // namespace

// The methods from here to the fit parameters share one pattern: they pass the temperature T on to
// the gas unchanged and return 0 if the material is no nv_gas.
float simple_layer::nfrc_density(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->nfrc_density(T) : 0.0f;
}
float simple_layer::nfrc_dynamic_viscosity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->nfrc_dynamic_viscosity(T) : 0.0f;
}
float simple_layer::nfrc_thermal_conductivity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->nfrc_thermal_conductivity(T) : 0.0f;
}
// The nfrc set offers the Prandtl number, whereas both iso sets offer the specific heat capacity
// instead.
float simple_layer::nfrc_prandtl(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->nfrc_prandtl(T) : 0.0f;
}
float simple_layer::iso15099_density(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso15099_density(T) : 0.0f;
}
float simple_layer::iso15099_dynamic_viscosity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso15099_dynamic_viscosity(T) : 0.0f;
}
float simple_layer::iso15099_thermal_conductivity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso15099_thermal_conductivity(T) : 0.0f;
}
float simple_layer::iso15099_specific_heat_capacity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso15099_specific_heat_capacity(T) : 0.0f;
}
float simple_layer::iso52022_density(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso52022_density(T) : 0.0f;
}
float simple_layer::iso52022_dynamic_viscosity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso52022_dynamic_viscosity(T) : 0.0f;
}
float simple_layer::iso52022_thermal_conductivity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso52022_thermal_conductivity(T) : 0.0f;
}
float simple_layer::iso52022_specific_heat_capacity(float T) const {
  const nv_gas* g = gas_of(df_ptr);
  return g ? g->iso52022_specific_heat_capacity(T) : 0.0f;
}

// ----- fit parameters -----

float simple_layer::fl_range_display() const {
  // Range type 1 is a length and is scaled like a thickness; otherwise the range is a percentage
  // and is shown as it is.
  return fl_range_type == 1 ? static_cast<float>(fl_variation_range * thickness_factor()) : fl_variation_range;
}

// Parameter 1 is the thickness, parameter 2 the fluctuation range, both in displayed units. An
// absolute range of 0.000001 gives 0.01 with 4 decimals, a range of 3 percent gives 3 with 2. For
// any other n the outputs are not written.
void simple_layer::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 10000.0f;
    decimals = 4;
  } else if (n == 2) {
    value = fl_range_type == 1 ? fl_variation_range * 10000.0f : fl_variation_range;
    decimals = fl_range_type == 1 ? 4 : 2;
  }
}

std::string simple_layer::name_of_fit_parameter(int n) const {
  const std::string head = fit_name_prefix() + (df_ptr ? " " + material_name() : std::string{});
  // The wording depends on how many fit parameters the layer's kind reports, with 3 giving the
  // shorter name. An unknown n gives an empty name.
  if (n == 1) return head + (no_of_fit_parameters() == 3 ? ": Thickness" : ": Layer thickness");
  if (n == 2) return head + ": Thickness fluctuation";
  return {};
}

void simple_layer::set_fit_parameter(int n, float value) {
  const double f = thickness_factor();
  if (n == 1) thickness = static_cast<float>(value / f);
  // Only an absolute range is converted from displayed units. The range type must therefore be set
  // before the value, since the same number means something else under the other type.
  if (n == 2) fl_variation_range = fl_range_type == 1 ? static_cast<float>(value / f) : value;
}

// ----- fluctuation -----

void simple_layer::fl_backup_values() {
  // Has to run before the other fl_ methods that set the thickness: they all compute from this
  // saved value and not from the current thickness, so repeated calls don't drift away from it.
  fl_current_value_backup = thickness;
  if (read_debug_info) message_board_message("backup: " + general_number_text(thickness));
}

// Equal distribution: percent t = (R r/50 + 1 - r/100) b, absolute t = 2 R r + b - r;
// Gaussian: mean b, standard deviation b r/100 (percent) or r (absolute).
void simple_layer::fl_random_values() {
  const double b = fl_current_value_backup, r = fl_variation_range;
  const double R = equation::runtime_random();
  double t;
  if (fl_type == 0)
    t = fl_range_type == 0 ? (R * r / 50.0 + 1.0 - r / 100.0) * b : 2.0 * R * r + b - r;
  else
    t = fl_range_type == 0 ? equation::runtime_gauss(b, b * r / 100.0) : equation::runtime_gauss(b, r);
  // A wide range or a Gaussian tail can reach below zero; such a thickness is cut to 0.
  thickness = static_cast<float>(std::max(0.0, t));
}

// Sets the layer to the upper end of its range and returns it. The type of distribution plays no
// part: for a Gaussian one this is the mean plus one standard deviation.
float simple_layer::fl_hi_value() {
  const double b = fl_current_value_backup, r = fl_variation_range;
  thickness = static_cast<float>(std::max(0.0, fl_range_type == 0 ? (1.0 + r / 100.0) * b : b + r));
  return thickness;
}

float simple_layer::fl_lo_value() {
  const double b = fl_current_value_backup, r = fl_variation_range;
  // The cut matters for large ranges: b = 50 with r = 120 percent would give -10 and becomes 0.
  thickness = static_cast<float>(std::max(0.0, fl_range_type == 0 ? (1.0 - r / 100.0) * b : b - r));
  return thickness;
}

// Puts the saved thickness back like fl_restore_values(), but also returns it, as the methods for
// the upper and lower value do.
float simple_layer::fl_original_value() {
  thickness = fl_current_value_backup;
  return thickness;
}

void simple_layer::fl_restore_values() { thickness = fl_current_value_backup; }

// The result tells whether the choice is meant for all layers, not whether something was changed.
// It is false as well without a dialog service or after a cancel, and then the members are
// untouched.
bool simple_layer::edit_fluctuation() {
  layer_dialogs* service = layer_dialog_service();
  std::unique_ptr<fluctuation_dialog> d = service ? service->fluctuation() : nullptr;
  if (!d) return false;
  const std::string range =
      fl_range_type == 0 ? single_to_string(fl_variation_range, 6, 2) : thickness_to_string(fl_variation_range);
  d->fill_controls("Layer of " + (df_ptr ? material_name() : std::string{}), thickness_to_string(thickness), range,
                   thickness_unit, fl_type, fl_range_type);
  if (!d->show_modal()) return false;
  // Both types are taken over before the range, since the new range type decides how the text is
  // read: "5" is 5 percent under type 0 and a length under type 1. Text that is no number gives a
  // range of 0.
  fl_type = d->selected_type();
  fl_range_type = d->selected_range_type();
  if (fl_range_type == 0) {
    float v = 0.0f;
    fl_variation_range = number_from_string(trim(d->range_text()), v) ? v : 0.0f;
  } else {
    fl_variation_range = string_to_thickness(d->range_text());
  }
  return d->for_all();
}

void simple_layer::edit() {
  // Only these two ids have this dialog; for other kinds that inherit the method it does nothing.
  if (type_id != simple_layer_id && type_id != thick_layer_id) return;
  layer_dialogs* d = layer_dialog_service();
  if (!d) return;
  incoherence_values v;
  v.all_orders = incoherent_all_reflections;
  for (std::size_t k = 0; k < 7; ++k) v.strengths[k] = single_to_string(incoherent_reflection_factors[k], 10, 6);
  if (!d->incoherence(v)) return;
  incoherent_all_reflections = v.all_orders;
  for (std::size_t k = 0; k < 7; ++k) {
    float f = 0.0f;
    // Each strength is judged by itself. A wrong or negative one is reported and keeps its former
    // value, while the others are still taken over.
    if (number_from_string(trim(v.strengths[k]), f) && f >= 0.0f) incoherent_reflection_factors[k] = f;
    else show_error_message("Error with the expression " + v.strengths[k]);
  }
}

// Empty without a material. The range is followed by "%" or by the thickness unit, so that 5 reads
// as "5.00%" for a relative range.
std::string simple_layer::fluctuation_info_string() const {
  if (!df_ptr) return {};
  std::string s = "Layer of " + material_name() + "  Current thickness: " + thickness_to_string(thickness) +
                  thickness_unit + "   Fluctuation range: ";
  if (fl_range_type == 0)
    s += fixed(fl_variation_range, 6, 2) + "%";
  else
    s += thickness_to_string(fl_variation_range) + " " + thickness_unit;
  s += fl_type == 0 ? "   Equal distribution" : "   Gaussian distribution";
  return s;
}
// ===================================================================
// creation by type name
// ===================================================================

std::unique_ptr<generic_layer> create_layer(const std::string& t) {
  // The comparison is exact, with regard to case. The names are those of layer_type_selection(),
  // plus "Include layer stack", which that selection doesn't offer. An unknown name, or the empty
  // one of a separator, gives null, so the caller has to test the result. A new kind of layer
  // needs its line here.
  if (t == "Simple layer") return std::make_unique<simple_layer>();
  if (t == "Measured coating") return std::make_unique<measured_coating>();
  if (t == "Plate (measured spectra)") return std::make_unique<Plate_measured>();
  if (t == "Glass coating (measured)") return std::make_unique<Glass_coating>();
  if (t == "Screen print") return std::make_unique<screen_print>();
  if (t == "Thin film") return std::make_unique<thin_film>();
  if (t == "Thick layer") return std::make_unique<thick_layer>();
  if (t == "Rough interface") return std::make_unique<roughness_layer>();
  if (t == "Halfspace") return std::make_unique<halfspace>();
  if (t == "End superlattice") return std::make_unique<end_superlattice>();
  if (t == "Include layer stack") return std::make_unique<sub_layer_stack>();
  if (t == "Begin superlattice") return std::make_unique<begin_superlattice>();
  if (t == "Variable thickness") return std::make_unique<var_thick_layer>();
  if (t == "Thickness averaging") return std::make_unique<thickness_averaging>();
  if (t == "Concentration gradient") return std::make_unique<concentration_gradient>();
  if (t == "Anisotropic layer") return std::make_unique<anisotropic_layer>();
  if (t == "Scattering layer") return std::make_unique<scattering_layer>();
  return nullptr;
}
