#pragma once
// The slave parameters of a master-model material: each drives one
// parameter of one susceptibility term of the material, with a value
// computed from the material's six masters C1..C6 by a formula, or read
// from a lookup table over C1 when there is no formula.
//
// Stored as the list root stores a list; per slave: the 0-based position of
// its term in the material's term list (int32), the parameter number within
// the term (int32), then the slave parameter record
// (fitting/fit_parameter_record.h). Loading is all or nothing.

#include <array>
#include <cstdint>
#include <string>

#include "core/equation.h"
#include "core/nv_generic_list.h"
#include "fitting/fit_parameter_record.h"

class fit_object;
class slave_parameter_host;

class slave_parameter_item : public nv_generic_vexor_object {
 public:
  slave_parameter_item();

  slave_parameter_record record;
  std::int32_t mode = fit_source_susceptibility;
  slave_parameter_host* df = nullptr;  // the material (not owned)
  fit_object* suscept = nullptr;       // the driven term (not owned)
  std::int32_t parameter = 0;          // parameter number within the term
  equation::formula_ptr func;          // parsed the_function
  bool function_changed = true;
  bool valid = true;                   // the last evaluation gave a value

  // The name the term gives its parameter; empty without a material.
  std::string name() const;
  // Column 3 only: the formula, in upper case.
  bool accept_value(int column, const std::string& text);
  // Parses the formula again when it changed.
  void build_function();
  // Reads the term's present value into best_value.
  void get_initial_value();
  // Writes best_value into the term.
  void send_best_value();
  // The slave's value for the masters: the formula with X = 0 and
  // C1..C6 = masters, or without a formula the lookup table at C1. A formula
  // that fails to evaluate leaves best_value and the term unchanged and the
  // slave invalid. Returns whether a value was set.
  bool compute(const std::array<float, 6>& masters);

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};

class nv_slave_parameter_list : public nv_generic_list {
 public:
  explicit nv_slave_parameter_list(std::string name = "Slave parameters");

  slave_parameter_host* the_df_model = nullptr;  // the material (not owned)

  // A slave bound to parameter `parameter_number` of the term at
  // `term_position` (from 0), holding the term's present value.
  virtual slave_parameter_item* new_slave_parameter(int term_position, int parameter_number);
  vexor_object* new_item(const std::string& /*type_name*/) override { return nullptr; }
  slave_parameter_item* slave(int i) const;  // from 1; none outside

  // Every slave in list order: formula rebuilt when changed, value computed
  // and written into its term. False when a slave failed.
  bool compute_slaves(const std::array<float, 6>& masters);
  // True when some slave drives parameter j of term i (term from 0).
  bool parameter_is_slave(int term_position, int parameter_number) const;
  // All slaves have the same lookup-table x values (true for fewer than two).
  bool x_grid_ok() const;

  std::string column_name(int c) override;
  std::string row_name(int r) override;
  std::string cell_name(int r, int c) override;
  bool gridSetEditText(int col, int row, const std::string& text);
  void update_my_tree_node() override {}
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
};
