#pragma once
// The layer objects of a layer stack. A stack (Tlayer_controller) is an
// ordered list of them; for computation it flattens them into simple layers
// (layers/layer_stack.h). Class tree:
//   generic_layer < simple_layer < thin_film, thick_layer < screen_print,
//     scattering_layer, var_thick_layer < thickness_averaging, halfspace,
//     inverted_measured_coating, measured_coating < Plate_measured < Glass_coating,
//     concentration_gradient, anisotropic_layer
//   generic_layer < roughness_layer, begin_superlattice, end_superlattice, sub_layer_stack
//
// Units: thickness in cm (each type shows it in its own unit: micron, nm or
// mm), wavenumber in 1/cm, angles in degrees. eps = re + i im with im >= 0
// for absorbing materials.
//
// Stored record (after the 31-byte type name the stack writes), a subclass's
// fields after its parent's; "above g" gates compare the stored Single with
// the decimal g (core/generations.h):
//   generic_layer   type_id int32
//   simple_layer    coherent byte, thickness Single, material index int32
//                   (-1 none) [+ the material's type name, 31 bytes];
//                   above 2.27: all-orders byte, 7 order strengths (Singles);
//                   above 2.49: fluctuation range Single, fl_type, fl_range_type int32
//   var_thick_layer thickness_variation Single, profile int32
//   screen_print    area_fraction Single
//   scattering      scatterer's type name (31 bytes), scatterer record
//   roughness       formula (stream string from 1.62, else 256-byte short
//                   string), p1, p2; from 3.04: p3..p6, name1..name6
//   begin super.    no_of_repetitions int32; above 3.3 repetitions_float
//   sub_layer_stack the_index int32; above 2.73 inverted byte
//   gradient        no_sublayers int32, gradient definition record
//   anisotropic     in-plane index (+type name), out-of-plane index (+type name)
//   measured        data window record (caption = my_name); above 2.95 flipped byte

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/fit_object.h"
#include "core/model_object.h"

class object_stream;
class object_list;
class dielectric_function_link;
class nv_KM_scatterer;
class Tlayer_controller;
class Tlayer_stack_list;
class Tmeasured_coating_data;
class Tgradient_definition;

// Type numbers (6 and 19 are not used).
enum layer_type_number : int {
  generic_layer_id = 0,
  simple_layer_id = 1,
  halfspace_id = 2,
  begin_superlattice_id = 3,
  end_superlattice_id = 4,
  var_thick_layer_id = 5,
  roughness_layer_id = 7,
  concentration_gradient_id = 8,
  anisotropic_layer_id = 9,
  thin_film_id = 10,
  thick_layer_id = 11,
  thickness_averaging_id = 12,
  sub_layer_stack_id = 13,
  measured_coating_id = 14,
  plate_measured_id = 15,
  glass_coating_id = 16,
  screen_print_id = 17,
  inverted_measured_coating_id = 18,
  scattering_layer_id = 20,
};

inline constexpr long double gate_incoherence_block = 2.27L;   // above
inline constexpr long double gate_fluctuation_block = 2.49L;   // above
inline constexpr long double gate_rough_stream_string = 1.62L; // from
inline constexpr long double gate_rough_six_parameters = 3.04L; // from
inline constexpr long double gate_repetitions_float = 3.3L;    // above
inline constexpr long double gate_included_inverted = 2.73L;   // above
inline constexpr long double gate_measured_flipped = 2.95L;    // above

inline constexpr colour_value colour_silver = 0xC0C0C0;

// ----- materials of the configuration's material list -----
// The material list is any object list whose items are materials; layers
// store a material by its 0-based position in it.
namespace layer_materials {
dielectric_function_link* at(const object_list* list, int index);
int index_of(const object_list* list, const dielectric_function_link* df);
std::string type_name(const dielectric_function_link* df);
std::string name(const dielectric_function_link* df);
// The last vacuum material of the list, or none.
dielectric_function_link* last_vacuum(const object_list* list);
// The material whose name equals `name` exactly, or none.
dielectric_function_link* by_exact_name(const object_list* list, const std::string& name);
// The material of that name (case-insensitive) through the material list's
// own lookup (database import, vacuum fallback with its message).
dielectric_function_link* pointer_to_df(object_list* list, const std::string& name, bool& found, bool silent);
// Both database files of the material exist, or the name is "Vacuum".
bool df_in_database(const object_list* list, const std::string& name);
bool is_vacuum(const dielectric_function_link* df);
float density(const dielectric_function_link* df);
float resistivity(dielectric_function_link* df);
colour_value list_colour(dielectric_function_link* df);
}  // namespace layer_materials

class generic_layer : public fit_object {
 public:
  generic_layer();
  ~generic_layer() override;
  generic_layer(const generic_layer&) = delete;
  generic_layer& operator=(const generic_layer&) = delete;

  int type_id = generic_layer_id;
  std::string type_spec = "Generic layer";
  object_list* list_of_df = nullptr;  // the configuration's material list (not owned)
  int stack_number = 1, index_in_stack = 1;
  object_tree_node* my_tree_node = nullptr;
  float required_object_generation = 1.0f;

  virtual void load_config(object_stream& stream);
  virtual void store_config(object_stream& stream);
  virtual void update_dielectric_functions(float /*wavenumber*/, float /*angle_of_incidence*/) {}
  virtual void change_parameter() {}
  virtual std::string string_out(int column);
  virtual bool ok() { return true; }
  virtual bool accept_value(int column, const std::string& text);
  // Why a text typed into a number cell of the grid cannot be taken (it is
  // no number, or a thickness below zero), "" when it can or the cell holds
  // no number. The stack asks before accept_value, so that a refused text
  // changes nothing and the person learns why.
  virtual std::string cell_refusal(int column, const std::string& text) const;
  virtual void get_vacuum() {}
  virtual void edit() {}
  virtual void update_after_loading() {}
  virtual colour_value color_in_list() { return colour_white; }
  virtual bool is_gas_layer() { return false; }
  virtual bool is_vacuum_layer() { return false; }
  virtual bool edit_fluctuation() { return false; }
  virtual void fl_backup_values() {}
  virtual void fl_random_values() {}
  virtual float fl_hi_value() { return 0.0f; }
  virtual float fl_original_value() { return 0.0f; }
  virtual float fl_lo_value() { return 0.0f; }
  virtual void fl_restore_values() {}
  virtual std::string my_name() const { return type_spec; }
  virtual void name_update();
  virtual float sheet_resistance() { return 1e30f; }
  virtual bool process_command(const std::string& /*text*/) { return false; }

  void create_treeview_item(object_tree_node* parent);

 protected:
  // "Stack <n> Layer <i>" of the fit-parameter names.
  std::string fit_name_prefix() const;
};

class simple_layer : public generic_layer {
 public:
  simple_layer();

  float thickness = 0.0001f;  // cm
  std::string thickness_unit = "micron";
  float fl_current_value_backup = 0.0f, fl_variation_range = 0.0f;
  std::int32_t fl_type = 0;        // 0 equal, 1 Gaussian distribution
  std::int32_t fl_range_type = 0;  // 0 percent, 1 absolute
  bool coherent = true;
  dielectric_function_link* df_ptr = nullptr;     // the material (not owned)
  class roughness_layer* roughness_layer_ptr = nullptr;
  float re_epsilon = 1.0f, im_epsilon = 0.0f;
  bool incoherent_all_reflections = true;
  std::array<float, 7> incoherent_reflection_factors{1, 1, 1, 1, 1, 1, 1};
  colour_value my_color = colour_silver;
  std::string my_text = "Not linked";
  simple_layer* df_source_layer = nullptr;
  bool is_part_of_concentration_gradient = false;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool ok() override { return df_ptr != nullptr; }
  bool accept_value(int column, const std::string& text) override;
  std::string cell_refusal(int column, const std::string& text) const override;
  void get_vacuum() override;
  colour_value color_in_list() override;
  bool is_gas_layer() override;
  bool is_vacuum_layer() override;
  bool edit_fluctuation() override;
  // "Incoherence" (simple and thick layers only): all orders or the
  // strengths of orders 0 to 6.
  void edit() override;
  void fl_backup_values() override;
  void fl_random_values() override;
  float fl_hi_value() override;
  float fl_original_value() override;
  float fl_lo_value() override;
  void fl_restore_values() override;
  std::string my_name() const override;
  float sheet_resistance() override;
  bool delete_ok(const void* object) const override;

  int no_of_fit_parameters() const override { return 2; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
  bool fit_parameter_is_standard(int n) const override { return n == 1; }
  bool fit_parameter_is_level(int n, int level) const override { return level == 1 && n == 1; }

  // Display unit: factor from cm and decimals of thickness_to_string.
  virtual double thickness_factor() const { return 10000.0; }
  virtual int thickness_decimals() const { return 4; }
  std::string thickness_to_string(float t) const;
  float string_to_thickness(const std::string& text) const;
  std::string material_name() const;
  void get_n_kappa(float wavenumber, float& n, float& kappa) const;
  void df_interpol(float wavenumber, float& re, float& im) const;
  std::string fluctuation_info_string() const;

  // Gas properties at temperature T (K): the gas material's values, 0 when
  // the material is not a gas.
  float nfrc_density(float T) const;
  float nfrc_dynamic_viscosity(float T) const;
  float nfrc_thermal_conductivity(float T) const;
  float nfrc_prandtl(float T) const;
  float iso15099_density(float T) const;
  float iso15099_dynamic_viscosity(float T) const;
  float iso15099_thermal_conductivity(float T) const;
  float iso15099_specific_heat_capacity(float T) const;
  float iso52022_density(float T) const;
  float iso52022_dynamic_viscosity(float T) const;
  float iso52022_thermal_conductivity(float T) const;
  float iso52022_specific_heat_capacity(float T) const;

  // Material properties (0 without a material).
  float density() const;
  float dynamic_viscosity() const;
  float thermal_conductivity() const;
  float specific_heat() const;

 protected:
  std::string material_cell() const { return df_ptr ? material_name() : my_text; }
  std::string number_cell(double value, int decimals) const;
  void read_material(object_stream& stream, dielectric_function_link*& df, bool loud);
  void write_material(object_stream& stream, const dielectric_function_link* df);
  // Fluctuation range value in display units (absolute) or percent.
  float fl_range_display() const;
};

class thin_film : public simple_layer {
 public:
  thin_film();
  double thickness_factor() const override { return 1e7; }
  int thickness_decimals() const override { return 1; }
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  void get_fit_parameter(int n, int& decimals, float& value) const override;
};

class thick_layer : public simple_layer {
 public:
  thick_layer();
  double thickness_factor() const override { return 10.0; }
  int thickness_decimals() const override { return 3; }
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  bool fit_parameter_is_standard(int /*n*/) const override { return false; }
};

class screen_print : public thick_layer {
 public:
  screen_print();
  float area_fraction = 0.5f;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  int no_of_fit_parameters() const override { return 3; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
};

class scattering_layer : public simple_layer {
 public:
  scattering_layer();
  ~scattering_layer() override;
  std::unique_ptr<nv_KM_scatterer> scattering_properties;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  bool accept_value(int column, const std::string& text) override;
  void edit() override;
};

class var_thick_layer : public simple_layer {
 public:
  var_thick_layer();
  float thickness_variation = 0.0f;  // cm
  std::int32_t profile = 1;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  std::string cell_refusal(int column, const std::string& text) const override;
  int no_of_fit_parameters() const override { return 3; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
  bool fit_parameter_is_standard(int n) const override { return n == 1 || n == 2; }
};

class thickness_averaging : public var_thick_layer {
 public:
  thickness_averaging();
  double thickness_factor() const override { return 1e7; }
  int thickness_decimals() const override { return 1; }
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  void get_fit_parameter(int n, int& decimals, float& value) const override;
};

class halfspace : public simple_layer {
 public:
  halfspace();
  void load_config(object_stream& stream) override;
  std::string string_out(int column) override;
  bool edit_fluctuation() override { return false; }
  int no_of_fit_parameters() const override { return 0; }
};

// ----- special layer types -----

class roughness_layer : public generic_layer {
 public:
  roughness_layer();
  std::string formula = "1.0";
  equation::formula_ptr func;
  float rho_correction = 1.0f, tau_correction = 1.0f;
  std::array<float, 6> p{1, 1, 1, 1, 1, 1};
  std::array<std::string, 6> names;

  // Sets the formula and parses it; false when it does not parse (func empty).
  bool set_formula(const std::string& text);
  // "Formula parameters": formula, the six values and names.
  void edit() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  colour_value color_in_list() override { return colour_silver; }
  std::string cell_refusal(int column, const std::string& text) const override;
  int no_of_fit_parameters() const override { return 6; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
};

class begin_superlattice : public generic_layer {
 public:
  begin_superlattice();
  std::int32_t no_of_repetitions = 1;
  float repetitions_float = 1.0f;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  std::string cell_refusal(int column, const std::string& text) const override;
  int no_of_fit_parameters() const override { return 1; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
};

class end_superlattice : public generic_layer {
 public:
  end_superlattice();
  std::string string_out(int column) override;
};

class sub_layer_stack : public generic_layer {
 public:
  sub_layer_stack();
  Tlayer_controller* the_pointer = nullptr;  // included stack (not owned)
  Tlayer_stack_list* the_list = nullptr;     // the configuration's stacks
  std::int32_t the_index = -1;
  bool inverted = false;
  // The included stack stays while this layer includes it.
  bool delete_ok(const void* object) const override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool accept_value(int /*column*/, const std::string& /*text*/) override { return false; }
  colour_value color_in_list() override;
  void update_after_loading() override;
  float sheet_resistance() override;
  // Appends the included stack's computational layers (without its
  // halfspaces) to `list`; false when the included stack could not be prepared.
  bool copy_to(std::vector<simple_layer*>& list);
  std::string the_name() const;
};

class measured_coating : public simple_layer {
 public:
  measured_coating();
  ~measured_coating() override;
  std::unique_ptr<Tmeasured_coating_data> my_data;
  std::string my_coating_name = "- no name yet -";  // `my_name` of the coating
  bool flipped = false;
  std::unique_ptr<class inverted_measured_coating> myself_inverted;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  void get_vacuum() override {}
  bool is_gas_layer() override { return false; }
  bool is_vacuum_layer() override { return false; }
  bool process_command(const std::string& text) override;
  void edit() override;
  int no_of_fit_parameters() const override { return 0; }
  virtual void divide_measured_spectra_by_100();
  float interpol_transmittance(float wavenumber) const;
  float interpol_reflectance_top(float wavenumber) const;
  float interpol_reflectance_bottom(float wavenumber) const;
  void set_coating_name(const std::string& name);
};

class Plate_measured : public measured_coating {
 public:
  Plate_measured();
  double thickness_factor() const override { return 10.0; }
  int thickness_decimals() const override { return 3; }
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  colour_value color_in_list() override { return my_color; }
};

class Glass_coating : public Plate_measured {
 public:
  Glass_coating();
  std::string string_out(int column) override;
};

class inverted_measured_coating : public simple_layer {
 public:
  explicit inverted_measured_coating(measured_coating* original);
  measured_coating* the_original;
  std::string string_out(int column) override;
};

class concentration_gradient : public simple_layer {
 public:
  concentration_gradient();
  ~concentration_gradient() override;
  std::unique_ptr<Tgradient_definition> gradient_definition;
  std::int32_t no_sublayers = 3;
  std::vector<std::unique_ptr<simple_layer>> sub_stack;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool accept_value(int column, const std::string& text) override;
  std::string cell_refusal(int column, const std::string& text) const override;
  void edit() override;
  int no_of_fit_parameters() const override { return 9; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;
  virtual void update_no_of_sublayers();
  virtual float volume_fraction(int i) const;
  virtual colour_value layer_color(int i);
};

// A uniaxial layer: in-plane eps (x, y) from `df_ptr` (the matrix link,
// "DF [x, y]"), out-of-plane eps (z) from `df_ptr_z` (the particle link, "DF [z]").
class anisotropic_layer : public simple_layer {
 public:
  anisotropic_layer();
  dielectric_function_link* df_ptr_z = nullptr;
  float re_epsilon2 = 1.0f, im_epsilon2 = 0.0f;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_dielectric_functions(float wavenumber, float angle_of_incidence) override;
  std::string string_out(int column) override;
  bool ok() override { return df_ptr && df_ptr_z; }
  bool delete_ok(const void* object) const override;
  void get_vacuum() override;
  std::string matrix_name() const;
  std::string particle_name() const;
};

// Creates a layer from its type name (the names a stack creates); none for
// another name. "Inverted measured coating" is never created by name.
std::unique_ptr<generic_layer> create_layer(const std::string& type_name);
