// The small layer kinds, the plain variants of the simple layer (thin film,
// thick layer, screen print, scattering layer, variable thickness, thickness
// averaging, halfspace), the rough interface and the superlattice markers.
#include "layers/layers.h"

#include "core/master_parameters.h"
#include "layers/layer_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/asked_numbers.h"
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
// plain variants
// ===================================================================

thin_film::thin_film() {
  type_id = thin_film_id;
  type_spec = "Thin film";
  // Thickness is held in cm, while the grid and the fit show nm: 0.00001 cm times 1e7 gives the
  // default of 100 nm.
  thickness = 0.00001f;
  thickness_unit = "nm";
}

// Only the thickness cell is specific to thin films. Column 5 is blanked on purpose, and the
// remaining columns come from simple_layer.
std::string thin_film::string_out(int column) {
  if (column == 3) return number_cell(1e7 * thickness, 1);
  if (column == 5) return {};
  return simple_layer::string_out(column);
}

// Takes the thickness in nm and stores it in cm, so an entry of 250 becomes 2.5e-5. Other columns
// and text that is not a number return false and change no thickness, but name_update runs in
// either case.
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

// Parameter 1 is the thickness and parameter 2 its fluctuation. For another n both outputs keep
// what the caller put in them.
void thin_film::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    value = thickness * 1e7f;
    decimals = 1;
  } else if (n == 2) {
    // With fl_range_type 1 the range is a length in cm and is converted like the thickness: 2e-6
    // becomes 20 nm with one decimal. Other types pass the number through unscaled with two
    // decimals.
    value = fl_range_type == 1 ? fl_variation_range * 1e7f : fl_variation_range;
    decimals = fl_range_type == 1 ? 1 : 2;
  }
}

thick_layer::thick_layer() {
  type_id = thick_layer_id;
  type_spec = "Thick layer";
  // An incoherent layer separates the coherent parts of a stack: across it the kernel combines
  // intensities instead of amplitudes.
  coherent = false;
  // Still in cm, shown in mm: 0.1 times 10 gives 1.000 in the grid.
  thickness = 0.1f;
  thickness_unit = "mm";
}

std::string thick_layer::string_out(int column) {
  if (column == 3) return number_cell(10.0 * thickness, 3);
  if (column == 5) return {};
  return simple_layer::string_out(column);
}

// Same scheme as thin_film::accept_value with mm in the cell: 2.5 is stored as 0.25 cm.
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
    // Only a range of type 1 is a length and needs the cm to mm factor; scaling the other types
    // would make them ten times too large.
    value = fl_range_type == 1 ? fl_variation_range * 10.0f : fl_variation_range;
    decimals = fl_range_type == 1 ? 3 : 2;
  }
}

screen_print::screen_print() {
  type_id = screen_print_id;
  type_spec = "Screen print";
}

// The area fraction follows the thick layer's own data. Loading and storing must keep this order,
// since the values are read back by position.
void screen_print::load_config(object_stream& stream) {
  thick_layer::load_config(stream);
  area_fraction = stream.read_f32();
}

void screen_print::store_config(object_stream& stream) {
  thick_layer::store_config(stream);
  stream.write_f32(area_fraction);
}

// The area fraction is edited here or through fit parameter 3. The kernel's compute_numbers weighs
// the printed and the open area with it as f t + 1 - f: a fraction f of 0.3 and a layer
// transmittance t of 0.5 give 0.15 + 0.7 = 0.85. If the dialog returns no value, the old fraction
// stays.
void screen_print::edit() {
  // Read as the grid's cells read it: a comma may be the decimal point.
  if (const auto v = ask_single("Screen print", "Enter area fraction :", fixed(area_fraction, 10, 6),
                                {.minimum = 0.0, .decimal_comma = true}))
    area_fraction = *v;
}

// Repeats the thick layer's parameters with one more decimal and adds the area fraction as number
// 3. The numbering must agree with name_of_fit_parameter and set_fit_parameter.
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
  // The material name is added only if a material is assigned; without one the name goes straight
  // from the prefix to the colon.
  const std::string head = fit_name_prefix() + (df_ptr ? " " + material_name() : std::string{});
  if (n == 1) return head + ": Thickness";
  if (n == 2) return head + ": Thickness fluctuation";
  if (n == 3) return head + ": Area fraction";
  return {};
}

void screen_print::set_fit_parameter(int n, float value) {
  // Number 3 exists only in this class, so it is caught here. The other numbers go on to
  // simple_layer, which takes the value in the unit that get_fit_parameter handed out.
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

// Defined in this source file, where the scatterer's header is included, because destroying the
// unique_ptr needs the complete type.
scattering_layer::~scattering_layer() = default;

void scattering_layer::load_config(object_stream& stream) {
  // Reads in the order store_config writes: base data, type name, scatterer data. The name has to
  // be consumed even though its value is not needed, or the scatterer would start reading at the
  // wrong position.
  simple_layer::load_config(stream);
  (void)read_type_name(stream);  // read and not used
  // The data go into a new scatterer that replaces the old one only after loading, so an exception
  // during the load leaves the present scatterer in place.
  auto fresh = std::make_unique<nv_KM_scatterer>("KM scatterer");
  fresh->load_config(stream);
  scattering_properties = std::move(fresh);
}

void scattering_layer::store_config(object_stream& stream) {
  simple_layer::store_config(stream);
  write_type_name(stream, scattering_properties->type_spec);
  scattering_properties->store_config(stream);
}

// Column 2 is the coherence cell. The request is answered with a message and counted as handled,
// while coherent keeps the false set by the constructor; other columns behave as in simple_layer.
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

// Each column is tested on its own, and the result is true even if the text was not a number, in
// which case the stored value stays as it was. Column 2 ignores the text: each call flips the
// coherence.
bool var_thick_layer::accept_value(int column, const std::string& text) {
  float v = 0;
  if (column == 2) coherent = !coherent;
  if (column == 3 && cell_number(text, v)) thickness = v * 0.0001f;
  if (column == 4 && cell_number(text, v)) thickness_variation = v * 0.0001f;
  // The profile is a whole number, so a typed 1.6 is rounded to 2. In
  // compute_thickness_averaged_part, 1 selects the coefficients from si and 2 the Gaussian ones;
  // with another number the coefficients of orders 1 to 4 stay 0 and the interference terms drop
  // out.
  if (column == 6 && cell_number(text, v)) profile = static_cast<std::int32_t>(std::lround(v));
  name_update();
  return true;
}

// The numbering differs from the thin and thick film kinds: 2 is the thickness variation and the
// fluctuation moves to 3. Names and setter of this class follow the same order.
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
  // Divides by the factor that get_fit_parameter multiplies with, so a value read and written back
  // returns to the same length in cm, apart from rounding.
  const double f = thickness_factor();
  if (n == 1) thickness = static_cast<float>(value / f);
  if (n == 2) thickness_variation = static_cast<float>(value / f);
  // The fluctuation is divided only for range type 1, the one case in which get_fit_parameter
  // scaled it.
  if (n == 3) fl_variation_range = fl_range_type == 1 ? static_cast<float>(value / f) : value;
}

thickness_averaging::thickness_averaging() {
  type_id = thickness_averaging_id;
  type_spec = "Thickness averaging";
  thickness_unit = "nm";
  // This is 50 nm (0.000005 cm times 1e7), and profile 2 is the one with Gaussian coefficients
  // exp(-x^2) in the averaging kernel.
  thickness_variation = 0.000005f;
  profile = 2;
}

std::string thickness_averaging::string_out(int column) {
  if (column == 3) return number_cell(1e7 * thickness, 4);
  if (column == 4) return number_cell(1e7 * thickness_variation, 4);
  return var_thick_layer::string_out(column);
}

// Repeats the base version with nm in columns 3 and 4. Passing these columns to var_thick_layer
// would read the numbers as micron and make the lengths 1000 times too large.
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
  // A halfspace has no thickness, so whatever the base class loaded is reset. The base data must
  // still be read to keep the stream in step.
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

// Stores the text and compiles it, releasing the previous function first. The text is kept even if
// it does not parse; func is then null, the result false, and the interface acts as sharp.
// Assigning formula directly would leave func belonging to the old text.
bool roughness_layer::set_formula(const std::string& text) {
  formula = text;
  equation::delete_function(func);
  func = equation::FunktionsAnalyse(formula);
  return func != nullptr;
}

void roughness_layer::edit() {
  // The dialog works on copies, so leaving it without confirming changes neither the parameters
  // nor the names nor the compiled formula.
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
  // The generation of the file decides how the formula is stored: a stream string, or in older
  // files a short string of at most 255 characters. The gates must match those in store_config.
  std::string text = generation_from(g, gate_rough_stream_string) ? load_string_from_stream(stream)
                                                                  : read_short_string(stream, 255);
  p[0] = stream.read_f32();
  p[1] = stream.read_f32();
  // Older files hold only C1 and C2. For them C3 to C6 and the names keep the values the object
  // already has.
  if (generation_from(g, gate_rough_six_parameters)) {
    for (int k = 2; k < 6; ++k) p[static_cast<std::size_t>(k)] = stream.read_f32();
    for (std::string& n : names) n = load_string_from_stream(stream);
  }
  set_formula(text);
}

void roughness_layer::store_config(object_stream& stream) {
  generic_layer::store_config(stream);
  // Writing follows the generation the program is set to save, not the one the object was loaded
  // from.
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
    // In the two-parameter format C3 to C6 are not written. The search uses an upper-case copy so
    // that a formula typed with c3 is noticed as well; the message informs the user but does not
    // stop the saving.
    const std::string upper = upper_case(formula);
    for (const char* c : {"C3", "C4", "C5", "C6"})
      if (upper.find(c) != std::string::npos) {
        show_error_message(
            "Problem saving rough interface object:\n\rYou use more than 2 parameters, but this file format " +
            single_to_string(g, 5, 2) + " cannot save more than 2 parameters!" + "\r\n" +
            "Please use file format 3.04 or higher.");
        // One message is enough, however many of the four parameters the formula uses.
        break;
      }
  }
}

// Amplitude factor F(X = wavenumber, Y = angle, C1..C6 = p1..p6) on reflection and
// transmission alike; a formula that does not parse leaves the interface sharp (factor 1).
void roughness_layer::update_dielectric_functions(float wavenumber, float angle_of_incidence) {
  // The parameters reach the formula through variables of the equation namespace that other
  // formulas share. They must be set right before the evaluation, or it would use the values of
  // whichever formula ran last.
  equation::c1 = p[0];
  equation::c2 = p[1];
  equation::c3 = p[2];
  equation::c4 = p[3];
  equation::c5 = p[4];
  equation::c6 = p[5];
  const equation::formula_result r = equation::FunktionsBerechnung(func.get(), wavenumber, angle_of_incidence);
  // A result that is infinite or not a number, for instance after a division by zero, also falls
  // back to 1, so it cannot spread through the amplitudes of the whole stack.
  const float v = func && std::isfinite(r.value) ? static_cast<float>(r.value) : 1.0f;
  // The factor acts on amplitudes, so intensities change with its square: 0.9 leaves 0.81 of the
  // intensity reflected at this single boundary.
  rho_correction = v;
  tau_correction = v;
}

// The grid has room for C1 and C2 only; C3 to C6 are reached through the edit dialog and the fit
// parameters.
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
    // Columns 6 and 7 map to p[0] and p[1].
    p[static_cast<std::size_t>(column - 6)] = v;
    taken = true;
  }
  if (column == 8) {
    // The formula is stored in upper case. If it does not parse, the result is false, but the new
    // text stays in the cell and the factor becomes 1.
    taken = set_formula(upper_case(text));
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
  // A parameter without a name of its own is called by its place in the formula, so an unnamed
  // third one ends in ": C3".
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
  // The count is kept twice, as an integer and as a float that the fit varies. Files without the
  // float get it from the integer, so both agree after loading.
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
    // Typing a count sets both forms; otherwise the fit would start from the earlier float value.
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
  // The fit gets back exactly the float it set, so steps smaller than one are not lost. The
  // integer is rounded and held at 1 or more: 2.6 gives 3 repetitions and 0.2 gives 1.
  repetitions_float = value;
  no_of_repetitions = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(value)));
}

end_superlattice::end_superlattice() {
  type_id = end_superlattice_id;
  type_spec = "End superlattice";
}

// Has no settings of its own and fills only the type column, with the same leading underscore as
// the begin marker.
std::string end_superlattice::string_out(int column) { return column == 1 ? "_" + type_spec : std::string{}; }
