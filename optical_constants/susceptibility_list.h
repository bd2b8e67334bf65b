#pragma once
// The susceptibility list of a model material: the ordered, owned terms
// whose sum is the model's dielectric function,
//   chi(nu) = sum over the terms of calc(nu),  running sums as Singles.
// It creates terms from their type names, sums them (all, or the
// Kramers-Kronig ones and the others apart), orders and names them, removes
// weak oscillators, finds the oscillator nearest to a position, derives the
// electrical quantities of the free-carrier terms, shows the terms as a grid
// (name, type, then six label/value column pairs) and stores them.
//
// Stored as a list: the list's root part | col_count column widths int32
// (generation above 2.13) | int16 count | per term its 31-byte type name and
// its record. Loading is all or nothing: an unknown type name or a damaged
// record fails the load and leaves the list as it was.
//
// Two forms behave alike: nv_susceptibility_controller (non-visual) and
// Tsusceptibility_controller (the form-based model's list); the form list
// places every new type by the selected row and writes no unsafe-file
// warning.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/nv_generic_list.h"
#include "optical_constants/susceptibility_terms.h"

class nv_df_model;
class workbook_service;

// A term that nests a Kramers-Kronig model ("KKR susceptibility" and its
// variant): the list makes itself the owner of the nested model, and the
// model's fit-parameter lookup descends into it.
class kkr_model_holder {
 public:
  virtual ~kkr_model_holder() = default;
  virtual nv_df_model& nested_model() = 0;
};

// The program's term registry with the formula and tabulated types added.
susceptibility_registry& material_term_types();

class nv_susceptibility_controller : public nv_generic_list {
 public:
  explicit nv_susceptibility_controller(std::string name = "Susceptibilities", bool form_based = false);
  ~nv_susceptibility_controller() override;

  float weak_oscillator_threshold = 0.0f;  // not stored

  // ----- terms -----
  int term_count() const { return static_cast<int>(terms_.size()); }
  susceptibility* term(int i) const;  // 0-based; none out of range
  std::span<susceptibility* const> term_pointers() const { return pointers_; }
  // Creates a term of that type and places it (see the class comment);
  // none, with "Warning: Object of type <name> could not be created!", for
  // an unknown name.
  susceptibility* new_term(const std::string& type_name);
  vexor_object* new_item(const std::string& type_name) override;
  // Removes and frees term i; false, and the term stays, while a fit
  // parameter or a view of the configuration uses it (or a term nested in
  // it) or, in a master model, a slave drives one of its parameters.
  bool remove_term(int i);
  bool driven_by_slave(int i);
  // Whether a fit parameter or a view of the configuration uses the term or
  // a term nested in it (the user is told so).
  bool term_in_use(const susceptibility& term);
  void clear() override;

  // ----- sums at a wavenumber -----
  void calculate_suscept(float x, float& re, float& im) const;
  void calculate_non_kkr_suscept(float x, float& re, float& im) const;
  float kkr_imag_part(float x) const;
  bool kkr_check() const;
  void prepare_terms();
  // (re, im) := sum of the terms on the grid of wavenumbers.
  void sum_on_grid(std::span<const float> wavenumbers, std::span<float> re, std::span<float> im);

  // ----- electrical quantities of the free-carrier terms -----
  float conductivity() const;    // 1/(Ohm cm)
  float mobility() const;        // cm^2/(V s)
  float resistivity() const;     // Ohm cm
  float carrier_concentration() const;  // 1e21 / cm^3
  float gervais_condition() const;

  // ----- operations on the terms -----
  void remove_weak_oscillators(float threshold);
  void remove_weak_oscillators_dialog();
  void find_oscillator(float position, spec_unit_type unit, std::string& name, int& index) const;
  int index_by_name(const std::string& name) const;  // 1-based, -1
  int index_of_object(const susceptibility* term) const;  // 0-based, -1
  void sort_susceptibilities();
  void set_default_names();
  int number_of_data_fields() const;  // "Imported data" terms

  // ----- grid protocol -----
  std::string column_name(int c) override;
  std::string row_name(int r) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void save_color(colour_value colour, int r) override;
  void set_parameter_from_cell_number(int r, int c, float value);
  // A cell edited in the grid: the name (column 1) or a value (even c >= 4).
  bool edit_cell(int r, int c, const std::string& text);
  void edit_item() override;
  void delete_item() override;
  void update_lists() override;
  void create_treeview_item(object_tree_node*& parent) override;
  void update_my_tree_node() override;

  // ----- workbook sheet "Object info" -----
  void write_report(workbook_service* workbook, std::uint8_t mode) override;
  void read_data_from_report(workbook_service* workbook, std::uint8_t mode);

  // ----- streams -----
  // Refused (load_refused) while a term is in use; the terms stay.
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Reads the term records of a list (count first) into new terms.
  std::vector<std::unique_ptr<susceptibility>> read_terms(object_stream& stream, int count);
  // Replaces the terms (the old 16-bit model reader and the loader).
  void replace_terms(std::vector<std::unique_ptr<susceptibility>> terms);
  // Throws load_refused before a read would free a term in use.
  void refuse_replacing_terms_in_use();
  void append_term(std::unique_ptr<susceptibility> term);

 protected:
  void store_action(int i, object_stream& stream) override;
  void sync();
  void adopt(susceptibility& term);

  const bool form_based_list_;
  std::vector<std::unique_ptr<susceptibility>> terms_;
  std::vector<susceptibility*> pointers_;
};

class Tsusceptibility_controller : public nv_susceptibility_controller {
 public:
  explicit Tsusceptibility_controller(std::string name = "Susceptibilities");
};
