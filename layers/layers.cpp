#include "layers/layers.h"

#include "core/master_parameters.h"
#include "layers/layer_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/kubelka_munk_scatterer.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gas.h"
#include "optical_constants/vacuum.h"

// ===================================================================
// materials
// ===================================================================

namespace layer_materials {

namespace {
using form_df = basic_dielectric_function<Tgeneric_field>;
using nv_df = basic_dielectric_function<nv_generic_field>;

template <class F>
auto with_df(const dielectric_function_link* df, F f, decltype(f(std::declval<form_df&>())) fallback) {
  auto* link = const_cast<dielectric_function_link*>(df);
  if (auto* a = dynamic_cast<form_df*>(link)) return f(*a);
  if (auto* b = dynamic_cast<nv_df*>(link)) return f(*b);
  return fallback;
}
}  // namespace

dielectric_function_link* at(const object_list* list, int index) {
  if (!list || index < 0 || index >= list->item_count()) return nullptr;
  return dynamic_cast<dielectric_function_link*>(list->the_list[static_cast<std::size_t>(index)].get());
}

int index_of(const object_list* list, const dielectric_function_link* df) {
  if (!list || !df) return -1;
  for (int i = 0; i < list->item_count(); ++i)
    if (dynamic_cast<const dielectric_function_link*>(list->the_list[static_cast<std::size_t>(i)].get()) == df)
      return i;
  return -1;
}

std::string type_name(const dielectric_function_link* df) {
  return df ? const_cast<dielectric_function_link*>(df)->df_object().type_spec : std::string{};
}

std::string name(const dielectric_function_link* df) {
  return df ? const_cast<dielectric_function_link*>(df)->df_object().object_name : std::string{};
}

dielectric_function_link* last_vacuum(const object_list* list) {
  if (!list) return nullptr;
  for (int i = list->item_count() - 1; i >= 0; --i) {
    vexor_object* o = list->the_list[static_cast<std::size_t>(i)].get();
    if (o->type_spec == type_name_vacuum) return dynamic_cast<dielectric_function_link*>(o);
  }
  return nullptr;
}

dielectric_function_link* by_exact_name(const object_list* list, const std::string& n) {
  if (!list) return nullptr;
  for (const auto& o : list->the_list)
    if (auto* df = dynamic_cast<dielectric_function_link*>(o.get()); df && o->object_name == n) return df;
  return nullptr;
}

dielectric_function_link* pointer_to_df(object_list* list, const std::string& n, bool& found, bool silent) {
  found = false;
  if (auto* dfl = dynamic_cast<Tdf_list*>(list)) {
    vexor_object* o = dfl->pointer_to_df(n, found, silent);
    return dynamic_cast<dielectric_function_link*>(o);
  }
  return nullptr;
}

bool df_in_database(const object_list* list, const std::string& n) {
  std::string lower = n;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "vacuum") return true;
  if (auto* dfl = dynamic_cast<const Tdf_list*>(list)) return dfl->df_in_database(n);
  return false;
}

bool is_vacuum(const dielectric_function_link* df) {
  auto* link = const_cast<dielectric_function_link*>(df);
  return dynamic_cast<nv_vacuum*>(link) != nullptr || dynamic_cast<Tvacuum*>(link) != nullptr;
}

float density(const dielectric_function_link* df) {
  return with_df(df, [](auto& m) { return m.density; }, 0.0f);
}

float resistivity(dielectric_function_link* df) {
  return with_df(df, [](auto& m) { return m.resistivity(); }, 0.0f);
}

colour_value list_colour(dielectric_function_link* df) { return df ? df->df_object().color_in_list : colour_white; }

}  // namespace layer_materials

namespace {

std::string fixed(double value, int width, int decimals) {
  return trim(single_to_string(static_cast<float>(value), width, decimals));
}

// A number typed into a cell (a comma taken as a decimal point).
bool cell_number(const std::string& text, float& value) {
  double v = 0;
  if (!double_from_string(trim(replace_comma_by_point(text)), v)) return false;
  value = static_cast<float>(v);
  return true;
}

bool cell_integer(const std::string& text, std::int32_t& value) { return integer_from_string(trim(text), value); }

// Why `text` cannot be the value `what` of a cell: no number (no whole
// number when `whole`), or below zero when the value cannot be. "" when it can.
std::string number_refusal(const std::string& text, const std::string& what, bool non_negative, bool whole = false) {
  float v = 0;
  std::int32_t k = 0;
  const bool number = whole ? cell_integer(text, k) : cell_number(text, v);
  if (whole) v = static_cast<float>(k);
  if (!number)
    return "\"" + trim(text) + "\" is not " + (whole ? "a whole number" : "a number") + ": the " + what +
           " keeps its value.";
  if (non_negative && v < 0.0f)
    return "The " + what + " cannot be negative (" + trim(text) + "): it keeps its value.";
  return {};
}

}  // namespace

// ===================================================================
// generic_layer
// ===================================================================

generic_layer::generic_layer() = default;
generic_layer::~generic_layer() = default;

void generic_layer::load_config(object_stream& stream) {
  const std::int32_t id = stream.read_i32();
  (void)id;  // the type follows from the type name the stack read
}

void generic_layer::store_config(object_stream& stream) { stream.write_i32(type_id); }

std::string generic_layer::string_out(int column) { return column == 1 ? type_spec : std::string{}; }

bool generic_layer::accept_value(int /*column*/, const std::string& /*text*/) {
  name_update();
  return false;
}

std::string generic_layer::cell_refusal(int /*column*/, const std::string& /*text*/) const { return {}; }

void generic_layer::name_update() {
  if (use_treeview && my_tree_node) my_tree_node->set_text(my_name());
}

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

void simple_layer::read_material(object_stream& stream, dielectric_function_link*& df, bool loud) {
  const std::int32_t index = stream.read_i32();
  df = nullptr;
  if (index <= -1) return;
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
  const int index = layer_materials::index_of(list_of_df, df);
  stream.write_i32(index);
  if (index > -1) write_type_name(stream, layer_materials::type_name(df));
}

void simple_layer::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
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

void simple_layer::df_interpol(float wavenumber, float& re, float& im) const {
  if (df_ptr) df_ptr->df_interpol(wavenumber, re, im);
}

void simple_layer::get_n_kappa(float wavenumber, float& n, float& kappa) const {
  if (!df_ptr) return;
  float re = 1, im = 0;
  df_ptr->df_interpol(wavenumber, re, im);
  n_kappa_from_eps(re, im, n, kappa);
}

void simple_layer::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  if (df_source_layer) {
    re_epsilon = df_source_layer->re_epsilon;
    im_epsilon = df_source_layer->im_epsilon;
  } else {
    df_interpol(wavenumber, re_epsilon, im_epsilon);
  }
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

float simple_layer::string_to_thickness(const std::string& text) const {
  float v = 0;
  if (!cell_number(text, v)) return 0.0f;
  return static_cast<float>(v / thickness_factor());
}

std::string simple_layer::string_out(int column) {
  switch (column) {
    case 1: return type_spec;
    case 2: return material_cell();
    case 3: return number_cell(10000.0 * thickness, 4);
    case 5: return coherent ? "Coherent" : "Incoherent";
    default: return {};
  }
}

bool simple_layer::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) coherent = !coherent;
  if (column == 3 && cell_number(text, v)) thickness = v * 0.0001f;
  name_update();
  return true;
}

std::string simple_layer::cell_refusal(int column, const std::string& text) const {
  return column == 3 ? number_refusal(text, "thickness", true) : std::string{};
}

void simple_layer::get_vacuum() {
  if (dielectric_function_link* vac = layer_materials::last_vacuum(list_of_df))
    df_ptr = vac;
  else
    show_error_message("Vacuum not found as default dielectric function for new layer!");
}

colour_value simple_layer::color_in_list() { return df_ptr ? layer_materials::list_colour(df_ptr) : my_color; }

bool simple_layer::is_gas_layer() {
  if (!df_ptr) return false;
  const float d = layer_materials::density(df_ptr);
  return d > 0.001f && d < 50.0f;
}

bool simple_layer::is_vacuum_layer() { return layer_materials::is_vacuum(df_ptr); }

bool simple_layer::delete_ok(const void* object) const {
  if (df_ptr && (object == df_ptr || object == &df_ptr->df_object())) {
    show_error_message("Error! You tried to delete a dielectric function which is still used by a layer.");
    return false;
  }
  return true;
}

float simple_layer::sheet_resistance() {
  if (thickness > 1e-10f && df_ptr) return layer_materials::resistivity(df_ptr) / thickness;
  return 1e30f;
}

float simple_layer::density() const { return layer_materials::density(df_ptr); }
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
const nv_gas* gas_of(const dielectric_function_link* df) {
  return dynamic_cast<const nv_gas*>(df);
}
}  // namespace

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
  return fl_range_type == 1 ? static_cast<float>(fl_variation_range * thickness_factor()) : fl_variation_range;
}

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
  if (n == 1) return head + (no_of_fit_parameters() == 3 ? ": Thickness" : ": Layer thickness");
  if (n == 2) return head + ": Thickness fluctuation";
  return {};
}

void simple_layer::set_fit_parameter(int n, float value) {
  const double f = thickness_factor();
  if (n == 1) thickness = static_cast<float>(value / f);
  if (n == 2) fl_variation_range = fl_range_type == 1 ? static_cast<float>(value / f) : value;
}

// ----- fluctuation -----

void simple_layer::fl_backup_values() {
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
  thickness = static_cast<float>(std::max(0.0, t));
}

float simple_layer::fl_hi_value() {
  const double b = fl_current_value_backup, r = fl_variation_range;
  thickness = static_cast<float>(std::max(0.0, fl_range_type == 0 ? (1.0 + r / 100.0) * b : b + r));
  return thickness;
}

float simple_layer::fl_lo_value() {
  const double b = fl_current_value_backup, r = fl_variation_range;
  thickness = static_cast<float>(std::max(0.0, fl_range_type == 0 ? (1.0 - r / 100.0) * b : b - r));
  return thickness;
}

float simple_layer::fl_original_value() {
  thickness = fl_current_value_backup;
  return thickness;
}

void simple_layer::fl_restore_values() { thickness = fl_current_value_backup; }

bool simple_layer::edit_fluctuation() {
  layer_dialogs* service = layer_dialog_service();
  std::unique_ptr<fluctuation_dialog> d = service ? service->fluctuation() : nullptr;
  if (!d) return false;
  const std::string range =
      fl_range_type == 0 ? single_to_string(fl_variation_range, 6, 2) : thickness_to_string(fl_variation_range);
  d->fill_controls("Layer of " + (df_ptr ? material_name() : std::string{}), thickness_to_string(thickness), range,
                   thickness_unit, fl_type, fl_range_type);
  if (!d->show_modal()) return false;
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
    if (number_from_string(trim(v.strengths[k]), f) && f >= 0.0f) incoherent_reflection_factors[k] = f;
    else show_error_message("Error with the expression " + v.strengths[k]);
  }
}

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
// plain variants
// ===================================================================

thin_film::thin_film() {
  type_id = thin_film_id;
  type_spec = "Thin film";
  thickness = 0.00001f;
  thickness_unit = "nm";
}

std::string thin_film::string_out(int column) {
  if (column == 3) return number_cell(1e7 * thickness, 1);
  if (column == 5) return {};
  return simple_layer::string_out(column);
}

bool thin_film::accept_value(int column, const std::string& text) {
  float v = 0;
  bool taken = false;
  if (column == 3 && cell_number(text, v)) {
    thickness = v * 1e-7f;
    taken = true;
  }
  name_update();
  return taken;
}

void thin_film::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 1e7f;
    decimals = 1;
  } else if (n == 2) {
    value = fl_range_type == 1 ? fl_variation_range * 1e7f : fl_variation_range;
    decimals = fl_range_type == 1 ? 1 : 2;
  }
}

thick_layer::thick_layer() {
  type_id = thick_layer_id;
  type_spec = "Thick layer";
  coherent = false;
  thickness = 0.1f;
  thickness_unit = "mm";
}

std::string thick_layer::string_out(int column) {
  if (column == 3) return number_cell(10.0 * thickness, 3);
  if (column == 5) return {};
  return simple_layer::string_out(column);
}

bool thick_layer::accept_value(int column, const std::string& text) {
  float v = 0;
  bool taken = false;
  if (column == 3 && cell_number(text, v)) {
    thickness = v * 0.1f;
    taken = true;
  }
  name_update();
  return taken;
}

void thick_layer::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 10.0f;
    decimals = 3;
  } else if (n == 2) {
    value = fl_range_type == 1 ? fl_variation_range * 10.0f : fl_variation_range;
    decimals = fl_range_type == 1 ? 3 : 2;
  }
}

screen_print::screen_print() {
  type_id = screen_print_id;
  type_spec = "Screen print";
}

void screen_print::load_config(object_stream& stream) {
  thick_layer::load_config(stream);
  area_fraction = stream.read_f32();
}

void screen_print::store_config(object_stream& stream) {
  thick_layer::store_config(stream);
  stream.write_f32(area_fraction);
}

void screen_print::edit() {
  for (;;) {
    auto answer = user_interaction_service().input_box("Screen print", "Enter area fraction :",
                                                       fixed(area_fraction, 10, 6));
    if (!answer) return;
    float v = 0;
    if (cell_number(*answer, v)) area_fraction = v;
    if (area_fraction >= 0.0f) return;
  }
}

void screen_print::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 10.0f;
    decimals = 4;
  } else if (n == 2) {
    value = fl_range_type == 1 ? fl_variation_range * 10.0f : fl_variation_range;
    decimals = fl_range_type == 1 ? 4 : 2;
  } else if (n == 3) {
    value = area_fraction;
    decimals = 6;
  }
}

std::string screen_print::name_of_fit_parameter(int n) const {
  const std::string head = fit_name_prefix() + (df_ptr ? " " + material_name() : std::string{});
  if (n == 1) return head + ": Thickness";
  if (n == 2) return head + ": Thickness fluctuation";
  if (n == 3) return head + ": Area fraction";
  return {};
}

void screen_print::set_fit_parameter(int n, float value) {
  if (n == 3)
    area_fraction = value;
  else
    simple_layer::set_fit_parameter(n, value);
}

scattering_layer::scattering_layer() : scattering_properties(std::make_unique<nv_KM_scatterer>("KM scatterer")) {
  type_id = scattering_layer_id;
  type_spec = "Scattering layer";
  coherent = false;
  required_object_generation = 3.56f;
}

scattering_layer::~scattering_layer() = default;

void scattering_layer::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  (void)read_type_name(stream);  // read and not used
  auto fresh = std::make_unique<nv_KM_scatterer>("KM scatterer");
  fresh->load_config(stream);
  scattering_properties = std::move(fresh);
}

void scattering_layer::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  write_type_name(stream, scattering_properties->type_spec);
  scattering_properties->store_config(stream);
}

bool scattering_layer::accept_value(int column, const std::string& text) {
  if (column == 2) {
    show_error_message("Scattering layers must be incoherent at present - sorry, you cannot change this option.");
    name_update();
    return true;
  }
  return simple_layer::accept_value(column, text);
}

void scattering_layer::edit() { scattering_properties->show(); }

var_thick_layer::var_thick_layer() {
  type_id = var_thick_layer_id;
  type_spec = "Variable thickness";
}

void var_thick_layer::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  thickness_variation = stream.read_f32();
  profile = stream.read_i32();
}

void var_thick_layer::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  stream.write_f32(thickness_variation);
  stream.write_i32(profile);
}

std::string var_thick_layer::string_out(int column) {
  if (column == 3) return fixed(10000.0 * thickness, 12, 4) + " micron";
  if (column == 4) return fixed(10000.0 * thickness_variation, 12, 4) + " micron";
  if (column == 5) return {};
  if (column == 6) return integer_to_string(profile, 2);
  return simple_layer::string_out(column);
}

std::string var_thick_layer::cell_refusal(int column, const std::string& text) const {
  if (column == 4) return number_refusal(text, "thickness variation", true);
  if (column == 6) return number_refusal(text, "profile", false);
  return simple_layer::cell_refusal(column, text);
}

bool var_thick_layer::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) coherent = !coherent;
  if (column == 3 && cell_number(text, v)) thickness = v * 0.0001f;
  if (column == 4 && cell_number(text, v)) thickness_variation = v * 0.0001f;
  if (column == 6 && cell_number(text, v)) profile = static_cast<std::int32_t>(std::lround(v));
  name_update();
  return true;
}

void var_thick_layer::get_fit_parameter(int n, int& decimals, float& value) const {
  const auto f = static_cast<float>(thickness_factor());
  if (n == 1) {
    value = thickness * f;
    decimals = 4;
  } else if (n == 2) {
    value = thickness_variation * f;
    decimals = 4;
  } else if (n == 3) {
    value = fl_range_type == 1 ? fl_variation_range * f : fl_variation_range;
    decimals = fl_range_type == 1 ? 4 : 2;
  }
}

std::string var_thick_layer::name_of_fit_parameter(int n) const {
  const std::string head = fit_name_prefix() + (df_ptr ? " " + material_name() : std::string{});
  if (n == 1) return head + ": Thickness";
  if (n == 2) return head + ": Thickness variation";
  if (n == 3) return head + ": Thickness fluctuation";
  return {};
}

void var_thick_layer::set_fit_parameter(int n, float value) {
  const double f = thickness_factor();
  if (n == 1) thickness = static_cast<float>(value / f);
  if (n == 2) thickness_variation = static_cast<float>(value / f);
  if (n == 3) fl_variation_range = fl_range_type == 1 ? static_cast<float>(value / f) : value;
}

thickness_averaging::thickness_averaging() {
  type_id = thickness_averaging_id;
  type_spec = "Thickness averaging";
  thickness_unit = "nm";
  thickness_variation = 0.000005f;
  profile = 2;
}

std::string thickness_averaging::string_out(int column) {
  if (column == 3) return number_cell(1e7 * thickness, 4);
  if (column == 4) return number_cell(1e7 * thickness_variation, 4);
  return var_thick_layer::string_out(column);
}

bool thickness_averaging::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) coherent = !coherent;
  if (column == 3 && cell_number(text, v)) thickness = v * 1e-7f;
  if (column == 4 && cell_number(text, v)) thickness_variation = v * 1e-7f;
  if (column == 6 && cell_number(text, v)) profile = static_cast<std::int32_t>(std::lround(v));
  name_update();
  return true;
}

void thickness_averaging::get_fit_parameter(int n, int& decimals, float& value) const {
  var_thick_layer::get_fit_parameter(n, decimals, value);
}

halfspace::halfspace() {
  type_id = halfspace_id;
  type_spec = "Halfspace";
  thickness = 0.0f;
}

void halfspace::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  thickness = 0.0f;
}

std::string halfspace::string_out(int column) {
  if (column == 3) return {};
  return simple_layer::string_out(column);
}

// ===================================================================
// rough interface
// ===================================================================

roughness_layer::roughness_layer() {
  type_id = roughness_layer_id;
  type_spec = "Rough interface";
  set_formula(formula);
}

bool roughness_layer::set_formula(const std::string& text) {
  formula = text;
  equation::delete_function(func);
  func = equation::FunktionsAnalyse(formula);
  return func != nullptr;
}

void roughness_layer::edit() {
  std::string f = formula;
  std::array<float, 6> values = p;
  std::array<std::string, 6> n = names;
  if (!edit_formula_parameters(formula_dialog_values{}, f, values, n)) return;
  p = values;
  names = n;
  set_formula(f);
}

void roughness_layer::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
  const float g = file_object_version;
  std::string text = generation_from(g, gate_rough_stream_string) ? load_string_from_stream(stream)
                                                                  : read_short_string(stream, 255);
  p[0] = stream.read_f32();
  p[1] = stream.read_f32();
  if (generation_from(g, gate_rough_six_parameters)) {
    for (int k = 2; k < 6; ++k) p[static_cast<std::size_t>(k)] = stream.read_f32();
    for (std::string& n : names) n = load_string_from_stream(stream);
  }
  set_formula(text);
}

void roughness_layer::store_config(object_stream& stream) {
  generic_layer::store_config(stream);
  const float g = program_object_version;
  if (generation_from(g, gate_rough_stream_string))
    save_string_to_stream(formula, stream);
  else
    write_short_string(stream, formula, 255);
  stream.write_f32(p[0]);
  stream.write_f32(p[1]);
  if (generation_from(g, gate_rough_six_parameters)) {
    for (int k = 2; k < 6; ++k) stream.write_f32(p[static_cast<std::size_t>(k)]);
    for (const std::string& n : names) save_string_to_stream(n, stream);
  } else {
    std::string upper = formula;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* c : {"C3", "C4", "C5", "C6"})
      if (upper.find(c) != std::string::npos) {
        show_error_message(
            "Problem saving rough interface object:\n\rYou use more than 2 parameters, but this file format " +
            single_to_string(g, 5, 2) + " cannot save more than 2 parameters!" + "\r\n" +
            "Please use file format 3.04 or higher.");
        break;
      }
  }
}

// Amplitude factor F(X = wavenumber, Y = angle, C1..C6 = p1..p6) on reflection and
// transmission alike; a formula that does not parse leaves the interface sharp (factor 1).
void roughness_layer::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  equation::c1 = p[0];
  equation::c2 = p[1];
  equation::c3 = p[2];
  equation::c4 = p[3];
  equation::c5 = p[4];
  equation::c6 = p[5];
  const equation::formula_result r = equation::FunktionsBerechnung(func.get(), wavenumber, angle_of_incidence);
  const float v = func && std::isfinite(r.value) ? static_cast<float>(r.value) : 1.0f;
  rho_correction = v;
  tau_correction = v;
}

std::string roughness_layer::string_out(int column) {
  switch (column) {
    case 1: return type_spec;
    case 6: return fixed(p[0], 10, 4);
    case 7: return fixed(p[1], 10, 4);
    case 8: return formula;
    default: return {};
  }
}

std::string roughness_layer::cell_refusal(int column, const std::string& text) const {
  if (column == 6 || column == 7) return number_refusal(text, "parameter", false);
  return {};
}

bool roughness_layer::accept_value(int column, const std::string& text) {
  bool taken = false;
  float v = 0;
  if ((column == 6 || column == 7) && cell_number(text, v)) {
    p[static_cast<std::size_t>(column - 6)] = v;
    taken = true;
  }
  if (column == 8) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    taken = set_formula(upper);
  }
  name_update();
  return taken;
}

void roughness_layer::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n < 1 || n > 6) return;
  value = p[static_cast<std::size_t>(n - 1)];
  decimals = 6;
}

std::string roughness_layer::name_of_fit_parameter(int n) const {
  if (n < 1 || n > 6) return {};
  const std::string& custom = names[static_cast<std::size_t>(n - 1)];
  return fit_name_prefix() + ": " + (custom.empty() ? "C" + std::to_string(n) : custom);
}

void roughness_layer::set_fit_parameter(int n, float value) {
  if (n >= 1 && n <= 6) p[static_cast<std::size_t>(n - 1)] = value;
}

// ===================================================================
// superlattice markers
// ===================================================================

begin_superlattice::begin_superlattice() {
  type_id = begin_superlattice_id;
  type_spec = "Begin superlattice";
}

void begin_superlattice::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
  no_of_repetitions = stream.read_i32();
  repetitions_float = generation_above(file_object_version, gate_repetitions_float)
                          ? stream.read_f32()
                          : static_cast<float>(no_of_repetitions);
}

void begin_superlattice::store_config(object_stream& stream) {
  generic_layer::store_config(stream);
  stream.write_i32(no_of_repetitions);
  if (generation_above(program_object_version, gate_repetitions_float)) stream.write_f32(repetitions_float);
}

std::string begin_superlattice::string_out(int column) {
  switch (column) {
    case 1: return "_" + type_spec;
    case 3: return "Repeat";
    case 4: return integer_to_string(no_of_repetitions, 6);
    case 5: return "times";
    default: return {};
  }
}

std::string begin_superlattice::cell_refusal(int column, const std::string& text) const {
  return column == 4 ? number_refusal(text, "number of repetitions", true, true) : std::string{};
}

bool begin_superlattice::accept_value(int column, const std::string& text) {
  std::int32_t v = 0;
  bool taken = false;
  if (column == 4 && cell_integer(text, v)) {
    no_of_repetitions = v;
    repetitions_float = static_cast<float>(v);
    taken = true;
  }
  name_update();
  return taken;
}

void begin_superlattice::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n != 1) return;
  value = repetitions_float;
  decimals = 0;
}

std::string begin_superlattice::name_of_fit_parameter(int n) const {
  return n == 1 ? fit_name_prefix() + ": Number of repetitions" : std::string{};
}

void begin_superlattice::set_fit_parameter(int n, float value) {
  if (n != 1) return;
  repetitions_float = value;
  no_of_repetitions = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(value)));
}

end_superlattice::end_superlattice() {
  type_id = end_superlattice_id;
  type_spec = "End superlattice";
}

std::string end_superlattice::string_out(int column) { return column == 1 ? "_" + type_spec : std::string{}; }

// ===================================================================
// included stack
// ===================================================================

sub_layer_stack::sub_layer_stack() {
  type_id = sub_layer_stack_id;
  type_spec = "Include layer stack";
}

bool sub_layer_stack::delete_ok(const void* object) const {
  if (the_pointer && object == static_cast<const vexor_object*>(the_pointer)) {
    show_error_message("Object cannot be deleted. It is included as a layer in another stack.");
    return false;
  }
  return true;
}

void sub_layer_stack::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
  the_index = stream.read_i32();
  inverted = generation_above(file_object_version, gate_included_inverted) ? stream.read_bool() : false;
  the_pointer = nullptr;  // restored by update_after_loading
}

void sub_layer_stack::store_config(object_stream& stream) {
  generic_layer::store_config(stream);
  if (!the_list) {
    the_index = -1;
    show_error_message("Error - included layer stack object has no assigned layer stack list.");
  } else {
    the_index = the_list->index_of(the_pointer);
    if (the_index < 0)
      show_error_message(
          "Error - included layer stack is undefined. The configuration is invalid!\n\rPlease check all included "
          "layer stacks. Then save the configuration again.");
  }
  stream.write_i32(the_index);
  if (generation_above(program_object_version, gate_included_inverted)) stream.write_bool(inverted);
}

void sub_layer_stack::update_after_loading() {
  if (the_list && the_index >= 0 && the_index < the_list->item_count()) {
    the_pointer = dynamic_cast<Tlayer_controller*>(the_list->the_list[static_cast<std::size_t>(the_index)].get());
  } else {
    the_pointer = nullptr;
    if (the_list)
      show_error_message("Warning: Included layer stack assignment failed.\n\rLayer stack does not exist. Index of stack: " +
                         std::to_string(the_index));
  }
}

void sub_layer_stack::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  if (the_pointer) the_pointer->prepare_wavenumber_new(wavenumber, angle_of_incidence);
}

std::string sub_layer_stack::the_name() const { return the_pointer ? the_pointer->object_name : std::string{}; }

std::string sub_layer_stack::string_out(int column) {
  switch (column) {
    case 1: return "Included layer stack";
    case 4: return the_name();
    case 5: return inverted ? "Inverted" : "Not inverted";
    default: return {};
  }
}

colour_value sub_layer_stack::color_in_list() { return the_pointer ? the_pointer->color_in_list : colour_silver; }

float sub_layer_stack::sheet_resistance() { return the_pointer ? the_pointer->sheet_resistance() : 1e20f; }

bool sub_layer_stack::copy_to(std::vector<simple_layer*>& list) {
  if (!the_pointer) return true;
  if (!the_pointer->prepare_layer_list_new()) return false;
  const std::vector<simple_layer*>& inner = the_pointer->simple_layer_list;
  const int n = static_cast<int>(inner.size());
  auto append = [&](simple_layer* layer) {
    if (inverted)
      if (auto* coating = dynamic_cast<measured_coating*>(layer)) layer = coating->myself_inverted.get();
    layer->roughness_layer_ptr = nullptr;
    list.push_back(layer);
  };
  // Computational order runs from the included stack's bottom to its top.
  if (!inverted)
    for (int k = 1; k <= n - 2; ++k) append(inner[static_cast<std::size_t>(k)]);
  else
    for (int k = n - 2; k >= 1; --k) append(inner[static_cast<std::size_t>(k)]);
  return true;
}

// ===================================================================
// measured coatings
// ===================================================================

measured_coating::measured_coating()
    : my_data(std::make_unique<Tmeasured_coating_data>("- no name yet -")),
      myself_inverted(std::make_unique<inverted_measured_coating>(this)) {
  type_id = measured_coating_id;
  type_spec = "Measured coating";
}

measured_coating::~measured_coating() = default;

void measured_coating::set_coating_name(const std::string& name) {
  my_coating_name = name;
  my_data->object_name = name;
}

void measured_coating::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  auto data = std::make_unique<Tmeasured_coating_data>(my_coating_name);
  data->load_config(stream);
  flipped = generation_above(file_object_version, gate_measured_flipped) ? stream.read_bool() : false;
  my_data = std::move(data);
  my_coating_name = my_data->object_name;
  myself_inverted->thickness = thickness;
}

void measured_coating::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  my_data->object_name = my_coating_name;
  my_data->store_config(stream);
  if (generation_above(program_object_version, gate_measured_flipped)) stream.write_bool(flipped);
}

void measured_coating::update_dielectric_functions(float /*wavenumber*/, float /*angle*/) {
  df_ptr = layer_materials::at(list_of_df, 0);
}

std::string measured_coating::string_out(int column) {
  if (column == 1) return type_spec;
  if (column == 2) return my_coating_name;
  if (column == 3) return "-- unknown --";
  return {};
}

bool measured_coating::accept_value(int column, const std::string& text) {
  if (column == 2) set_coating_name(text);
  name_update();
  return true;
}

bool measured_coating::process_command(const std::string& text) { return my_data->process_command(text); }

void measured_coating::edit() { my_data->show(); }

void measured_coating::divide_measured_spectra_by_100() { my_data->divide_by_100(); }

float measured_coating::interpol_transmittance(float wavenumber) const {
  return my_data->interpol_transmittance(wavenumber);
}
float measured_coating::interpol_reflectance_top(float wavenumber) const {
  return my_data->interpol_reflectance_top(wavenumber);
}
float measured_coating::interpol_reflectance_bottom(float wavenumber) const {
  return my_data->interpol_reflectance_bottom(wavenumber);
}

Plate_measured::Plate_measured() {
  type_id = plate_measured_id;
  type_spec = "Plate (measured spectra)";
  thickness = 0.3f;
  thickness_unit = "mm";
  coherent = true;
  my_color = colour_silver;
  myself_inverted->thickness = thickness;
}

std::string Plate_measured::string_out(int column) {
  if (column == 3) return fixed(10.0 * thickness, 12, 4) + " " + thickness_unit;
  if (column == 5) return flipped ? "Upside down" : "Normal orientation";
  return measured_coating::string_out(column);
}

bool Plate_measured::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) set_coating_name(text);
  if (column == 3 && cell_number(text, v)) {
    thickness = v * 0.1f;
    myself_inverted->thickness = thickness;
  }
  if (column == 5) flipped = !flipped;
  my_data->object_name = my_coating_name;
  coherent = true;
  name_update();
  return true;
}

Glass_coating::Glass_coating() {
  type_id = glass_coating_id;
  type_spec = "Glass coating (measured)";
  thickness = 0.01f;
  myself_inverted->thickness = thickness;
}

std::string Glass_coating::string_out(int column) {
  if (column == 1) return type_spec;
  if (column == 2) return my_coating_name;
  return {};
}

inverted_measured_coating::inverted_measured_coating(measured_coating* original) : the_original(original) {
  type_id = inverted_measured_coating_id;
  type_spec = "Inverted measured coating";
}

std::string inverted_measured_coating::string_out(int column) {
  if (column == 2) return the_original ? the_original->my_coating_name : std::string("---");
  if (column == 3) return "-- unknown --";
  return simple_layer::string_out(column);
}

// ===================================================================
// concentration gradient
// ===================================================================

concentration_gradient::concentration_gradient()
    : gradient_definition(std::make_unique<Tgradient_definition>("Gradient definition")) {
  type_id = concentration_gradient_id;
  type_spec = "Concentration gradient";
}

concentration_gradient::~concentration_gradient() = default;

void concentration_gradient::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  const std::int32_t n = stream.read_i32();
  auto definition = std::make_unique<Tgradient_definition>("Gradient definition");
  definition->load_config(stream);
  no_sublayers = n;
  gradient_definition = std::move(definition);
}

void concentration_gradient::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  stream.write_i32(no_sublayers);
  gradient_definition->store_config(stream);
}

// Volume fraction of sublayer i (1..N): the profile at X = (i - 0.5) / N.
float concentration_gradient::volume_fraction(int i) const {
  const int N = no_sublayers;
  if (N < 1) return 0.5f;
  return gradient_definition->interpol((static_cast<float>(i) - 0.5f) / static_cast<float>(N));
}

colour_value concentration_gradient::layer_color(int i) {
  if (no_sublayers < 1) return colour_silver;
  const float f = volume_fraction(i);
  if (df_ptr) {
    vexor_object& m = df_ptr->df_object();
    int decimals = 0;
    float saved = 0;
    m.get_fit_parameter(1, decimals, saved);
    m.set_fit_parameter(1, f);
    if (auto* a = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(df_ptr)) a->update_color();
    if (auto* b = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(df_ptr)) b->update_color();
    const colour_value c = m.color_in_list;
    m.set_fit_parameter(1, saved);
    return c;
  }
  const auto level = static_cast<std::uint32_t>(std::clamp(255 - static_cast<int>(255.0f * f), 0, 255));
  return level | (level << 8) | (level << 16);
}

void concentration_gradient::update_no_of_sublayers() {
  const int N = no_sublayers;
  if (N < 1) {
    sub_stack.clear();
    return;
  }
  const float sub_thickness = thickness / static_cast<float>(N);
  if (static_cast<int>(sub_stack.size()) != N) {
    sub_stack.clear();
    for (int i = 0; i < N; ++i) sub_stack.push_back(std::make_unique<simple_layer>());
  }
  for (int i = 1; i <= N; ++i) {
    simple_layer& s = *sub_stack[static_cast<std::size_t>(i - 1)];
    s.my_text = material_cell();
    s.my_color = layer_color(i);
    s.thickness = sub_thickness;
    s.is_part_of_concentration_gradient = true;
    s.list_of_df = list_of_df;
  }
}

// eps of sublayer i: the mixture's model with its parameter 1 (volume fraction) set to
// volume_fraction(i), computed directly; the mixture's parameter is restored afterwards.
void concentration_gradient::update_dielectric_functions(float wavenumber, float /*angle*/) {
  update_no_of_sublayers();
  if (!df_ptr) return;
  vexor_object& m = df_ptr->df_object();
  auto* field_a = dynamic_cast<basic_complex_field<Tgeneric_field>*>(&m);
  auto* field_b = dynamic_cast<basic_complex_field<nv_generic_field>*>(&m);
  int decimals = 0;
  float saved = 0;
  m.get_fit_parameter(1, decimals, saved);
  for (int i = 1; i <= static_cast<int>(sub_stack.size()); ++i) {
    simple_layer& s = *sub_stack[static_cast<std::size_t>(i - 1)];
    m.set_fit_parameter(1, volume_fraction(i));
    float re = 1, im = 0;
    if (field_a)
      field_a->calculate_explicitly(wavenumber, re, im);
    else if (field_b)
      field_b->calculate_explicitly(wavenumber, re, im);
    else
      df_ptr->df_interpol(wavenumber, re, im);
    s.re_epsilon = re;
    s.im_epsilon = im;
  }
  m.set_fit_parameter(1, saved);
}

std::string concentration_gradient::string_out(int column) {
  switch (column) {
    case 1: return type_spec;
    case 2: return material_cell();
    case 3: return fixed(10000.0 * thickness, 12, 4) + " micron";
    case 6: return integer_to_string(no_sublayers, 6);
    default: return {};
  }
}

std::string concentration_gradient::cell_refusal(int column, const std::string& text) const {
  if (column == 6) return number_refusal(text, "number of sublayers", true, true);
  return simple_layer::cell_refusal(column, text);
}

bool concentration_gradient::accept_value(int column, const std::string& text) {
  float v = 0;
  std::int32_t k = 0;
  if (column == 3 && cell_number(text, v)) {
    thickness = v * 0.0001f;
    return true;
  }
  if (column == 6 && cell_integer(text, k)) {
    no_sublayers = k;
    return true;
  }
  return false;
}

void concentration_gradient::edit() { gradient_definition->show(); }

void concentration_gradient::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 10000.0f;
    decimals = 4;
  } else if (n >= 2 && n <= 7) {
    value = gradient_definition->d[static_cast<std::size_t>(n - 2)];
    decimals = 6;
  } else if (n == 8) {
    if (fl_range_type == 0) {
      value = fl_variation_range;
      decimals = 2;
    }
  } else if (n == 9) {
    value = static_cast<float>(no_sublayers);
  }
}

std::string concentration_gradient::name_of_fit_parameter(int n) const {
  const std::string head = fit_name_prefix();
  if (n == 1) return head + ": Thickness";
  if (n >= 2 && n <= 7) return head + ": " + gradient_definition->names[static_cast<std::size_t>(n - 2)];
  if (n == 8) return head + ": Thickness fluctuation";
  if (n == 9) return head + ": Number of sublayers";
  return {};
}

void concentration_gradient::set_fit_parameter(int n, float value) {
  if (n == 1) thickness = value / 10000.0f;
  if (n >= 2 && n <= 7) {
    gradient_definition->d[static_cast<std::size_t>(n - 2)] = value;
    gradient_definition->recalc();
    if (gradient_definition->visible()) gradient_definition->update_plot();
  }
  if (n == 8) fl_variation_range = fl_range_type == 1 ? value / 10000.0f : value;
  if (n == 9) no_sublayers = static_cast<std::int32_t>(std::lround(value));
}

// ===================================================================
// anisotropic layer
// ===================================================================

anisotropic_layer::anisotropic_layer() {
  type_id = anisotropic_layer_id;
  type_spec = "Anisotropic layer";
}

void anisotropic_layer::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  read_material(stream, df_ptr, true);
  read_material(stream, df_ptr_z, true);
}

void anisotropic_layer::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  write_material(stream, df_ptr);
  write_material(stream, df_ptr_z);
}

void anisotropic_layer::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  if (df_ptr) df_ptr->df_interpol(wavenumber, re_epsilon, im_epsilon);
  if (df_ptr_z) df_ptr_z->df_interpol(wavenumber, re_epsilon2, im_epsilon2);
  if (roughness_layer_ptr) roughness_layer_ptr->update_dielectric_functions(wavenumber, angle_of_incidence);
}

std::string anisotropic_layer::string_out(int column) {
  switch (column) {
    case 1: return type_spec;
    case 2: return "see parameters";
    case 3: return fixed(10000.0 * thickness, 12, 4) + " micron";
    case 5: return coherent ? "Coherent" : "Incoherent";
    default: return {};
  }
}

bool anisotropic_layer::delete_ok(const void* object) const {
  for (const dielectric_function_link* df : {df_ptr, df_ptr_z})
    if (df && (object == df || object == &const_cast<dielectric_function_link*>(df)->df_object())) {
      show_error_message("Error! You tried to delete a dielectric function which is still used by a layer.");
      return false;
    }
  return true;
}

void anisotropic_layer::get_vacuum() {
  if (dielectric_function_link* vac = layer_materials::last_vacuum(list_of_df)) {
    df_ptr = vac;
    df_ptr_z = vac;
  } else {
    show_error_message("Vacuum not found as default dielectric function for new layer!");
  }
}

std::string anisotropic_layer::matrix_name() const { return layer_materials::name(df_ptr); }
std::string anisotropic_layer::particle_name() const { return layer_materials::name(df_ptr_z); }

// ===================================================================
// creation by type name
// ===================================================================

std::unique_ptr<generic_layer> create_layer(const std::string& t) {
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
