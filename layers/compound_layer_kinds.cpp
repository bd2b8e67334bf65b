// The layer kinds built on other objects, the included stack, the measured
// coatings, the concentration gradient and the anisotropic layer.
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
// included stack
// ===================================================================

sub_layer_stack::sub_layer_stack() {
  type_id = sub_layer_stack_id;
  type_spec = "Include layer stack";
}

// The cast to vexor_object* fixes which address is compared. A void* match works only if the
// caller passes the address of the vexor_object part of the stack, not that of a derived or
// sibling part.
bool sub_layer_stack::delete_ok(const void* object) const {
  if (the_pointer && object == static_cast<const vexor_object*>(the_pointer)) {
    show_error_message("Object cannot be deleted. It is included as a layer in another stack.");
    return false;
  }
  return true;
}

// Only the index into the stack list is read here, because the included stack may not exist yet
// while loading. Until update_after_loading has run, the layer behaves as if nothing were
// included.
void sub_layer_stack::load_config(object_stream& stream) {
  generic_layer::load_config(stream);
  the_index = stream.read_i32();
  // Files of older generations hold no such flag. Reading it regardless would consume a byte of
  // the next object and shift everything that follows.
  inverted = generation_above(file_object_version, gate_included_inverted) ? stream.read_bool() : false;
  the_pointer = nullptr;  // restored by update_after_loading
}

// The index is looked up afresh at each save, since positions in the list may have changed since
// loading. After either error message the write still goes ahead, so the stream keeps its layout
// and a negative index loads back as no included stack.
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

// Turns the loaded index into a pointer, so the_list must be assigned and filled before this call.
// A missing list clears the pointer without a message; an index outside the list also shows a
// warning. An entry of another type yields a null pointer through the dynamic_cast.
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

// Without an included stack a huge finite value is returned, so that a reciprocal gives about
// 1e-20 instead of a division by zero.
float sub_layer_stack::sheet_resistance() { return the_pointer ? the_pointer->sheet_resistance() : 1e20f; }

// Appends pointers to the included stack's own layers; nothing is cloned, so they stay valid only
// as long as that stack's layer list does. No included stack counts as success with nothing
// appended, while false means that the inner list could not be prepared.
bool sub_layer_stack::copy_to(std::vector<simple_layer*>& list) {
  if (!the_pointer) return true;
  if (!the_pointer->prepare_layer_list_new()) return false;
  const std::vector<simple_layer*>& inner = the_pointer->simple_layer_list;
  // The count is signed so that n - 2 may go negative. The loops below leave out the first and
  // last entry of the inner list: n = 5 appends 1, 2, 3, or 3, 2, 1 when inverted, and n <= 2
  // appends nothing.
  const int n = static_cast<int>(inner.size());
  auto append = [&](simple_layer* layer) {
    // Reversing the order is enough for ordinary layers, but a measured coating has distinct top
    // and bottom data. Its companion object, owned by the coating, takes its place.
    if (inverted)
      if (auto* coating = dynamic_cast<measured_coating*>(layer)) layer = coating->myself_inverted.get();
    // This clears the pointer in the layer object itself, not in a copy, so the included stack
    // sees the change too.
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

// Defined here, where the complete Tmeasured_coating_data is known, because destroying a
// unique_ptr needs the full type.
measured_coating::~measured_coating() = default;

// The name is held twice, in the layer and in its data object. Both must change together, since
// load_config takes the layer's name from the data.
void measured_coating::set_coating_name(const std::string& name) {
  my_coating_name = name;
  my_data->object_name = name;
}

void measured_coating::load_config(object_stream& stream) {
  simple_layer::load_config(stream);
  // The spectra are read into a fresh object that replaces my_data only after the last read, so an
  // exception on the way leaves the previous spectra in place.
  auto data = std::make_unique<Tmeasured_coating_data>(my_coating_name);
  data->load_config(stream);
  flipped = generation_above(file_object_version, gate_measured_flipped) ? stream.read_bool() : false;
  my_data = std::move(data);
  my_coating_name = my_data->object_name;
  // The companion is not part of the stream. Its thickness is a separate copy and has to be
  // renewed whenever the thickness of this layer changes.
  myself_inverted->thickness = thickness;
}

void measured_coating::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  my_data->object_name = my_coating_name;
  my_data->store_config(stream);
  if (generation_above(program_object_version, gate_measured_flipped)) stream.write_bool(flipped);
}

// Only the material pointer is set, to entry 0 of the list; re_epsilon and im_epsilon are not
// computed here. The optical data of a coating come from the interpol functions below.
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
// The flipped flag is not applied here: top and bottom mean the sides as stored in my_data.
float measured_coating::interpol_reflectance_top(float wavenumber) const {
  return my_data->interpol_reflectance_top(wavenumber);
}
float measured_coating::interpol_reflectance_bottom(float wavenumber) const {
  return my_data->interpol_reflectance_bottom(wavenumber);
}

Plate_measured::Plate_measured() {
  type_id = plate_measured_id;
  type_spec = "Plate (measured spectra)";
  // Thickness is held in cm, so 0.3 is shown as 3.0000 mm by string_out.
  thickness = 0.3f;
  thickness_unit = "mm";
  coherent = true;
  my_color = colour_silver;
  // The base constructor created the companion before this thickness was set, so the value must be
  // copied over again.
  myself_inverted->thickness = thickness;
}

std::string Plate_measured::string_out(int column) {
  if (column == 3) return fixed(10.0 * thickness, 12, 4) + " " + thickness_unit;
  if (column == 5) return flipped ? "Upside down" : "Normal orientation";
  return measured_coating::string_out(column);
}

// Column 3 takes mm and stores cm, so an entry of 4 becomes 0.4; text that is not a number keeps
// the old thickness. Column 5 ignores the text, and each call toggles the orientation.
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

// Keeps a plain back pointer to the coating that owns this object. The name is fetched through it
// on each display, so renaming the original shows up here without any copying.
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

// The sublayer count precedes the gradient definition, in the order store_config writes them. Both
// members are assigned only after the reads are through, so an exception there leaves the old pair
// together.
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
  // Samples the profile at the middle of each sublayer: N = 4 gives X = 0.125, 0.375, 0.625 and
  // 0.875, so the end points 0 and 1 are never used.
  return gradient_definition->interpol((static_cast<float>(i) - 0.5f) / static_cast<float>(N));
}

colour_value concentration_gradient::layer_color(int i) {
  if (no_sublayers < 1) return colour_silver;
  const float f = volume_fraction(i);
  // The mixture is a shared object. Its parameter 1 is borrowed for this sublayer's fraction, the
  // colour is recomputed and read, and then the saved value is put back for the other users of the
  // material.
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
  // Without a material the fraction is shown as a grey level, white for 0 and black for 1. For f =
  // 0.25 the level is 255 - 63 = 192 in all three channels; the clamp catches profiles that leave
  // the range 0 to 1.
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
  // The sublayer objects are rebuilt only when their number changes. Pointers to them survive
  // repeated calls with the same N, but dangle after a change of N.
  if (static_cast<int>(sub_stack.size()) != N) {
    sub_stack.clear();
    for (int i = 0; i < N; ++i) sub_stack.push_back(std::make_unique<simple_layer>());
  }
  // These properties are renewed on every call, even if the objects were kept, because thickness,
  // material and profile can change without a change of N.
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
  // Must come first: it brings sub_stack to the current count and thickness, even when no material
  // is assigned. In that case the sublayers keep the epsilon values they had.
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

// Thickness is entered in micron and stored in cm, so 5 becomes 0.0005. The sublayers are not
// touched here; they follow at the next update_dielectric_functions.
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

// The numbering is shared with name_of_fit_parameter and set_fit_parameter, and the three must
// stay in step: 2 to 7 map to d[0] to d[5] of the gradient definition. An unknown n leaves
// decimals and value as the caller set them.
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
    // Changing an entry of d directly does not tell the definition about it, so recalc has to
    // follow before the profile is used or plotted again.
    gradient_definition->recalc();
    if (gradient_definition->visible()) gradient_definition->update_plot();
  }
  if (n == 8) fl_variation_range = fl_range_type == 1 ? value / 10000.0f : value;
  // A fit varies a continuous number, so it is rounded to the nearest count: 4.6 gives 5
  // sublayers. The sublayer objects are adapted at the next update_dielectric_functions.
  if (n == 9) no_sublayers = static_cast<std::int32_t>(std::lround(value));
}

// ===================================================================
// anisotropic layer
// ===================================================================

anisotropic_layer::anisotropic_layer() {
  type_id = anisotropic_layer_id;
  type_spec = "Anisotropic layer";
}

// The two materials are told apart only by their order in the stream, df_ptr first and df_ptr_z
// second, as in store_config.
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

// Each material fills its own epsilon pair. If a pointer is null, the pair keeps its previous
// values.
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

// A material can be named by its link or by the object behind the link, so both addresses are
// tested for both materials. The const_cast is needed because df_object is not callable on a const
// link.
bool anisotropic_layer::delete_ok(const void* object) const {
  for (const dielectric_function_link* df : {df_ptr, df_ptr_z})
    if (df && (object == df || object == &const_cast<dielectric_function_link*>(df)->df_object())) {
      show_error_message("Error! You tried to delete a dielectric function which is still used by a layer.");
      return false;
    }
  return true;
}

// Both directions get the same vacuum entry, so a new layer starts out isotropic. If none is
// found, both pointers stay as they were.
void anisotropic_layer::get_vacuum() {
  if (dielectric_function_link* vac = layer_materials::last_vacuum(list_of_df)) {
    df_ptr = vac;
    df_ptr_z = vac;
  } else {
    show_error_message("Vacuum not found as default dielectric function for new layer!");
  }
}

// In this kind the two names stand for the two directions: matrix_name gives the material behind
// re_epsilon, particle_name the one behind re_epsilon2.
std::string anisotropic_layer::matrix_name() const { return layer_materials::name(df_ptr); }
std::string anisotropic_layer::particle_name() const { return layer_materials::name(df_ptr_z); }
