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
#include <vector>

#include "core/equation.h"
#include "core/nv_generic_list.h"
#include "fitting/fit_parameter_record.h"

class fit_object;
class slave_parameter_host;
class workbook_service;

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

  // Lookup-table exchange with the workbook's active sheet, from its cursor
  // (0-based row r, column c; the cursor cell is (r+1, c+1)):
  //   import_workbook      x in column c+1, y in column c+2, rows r+1, ...
  //   import_workbook_row  x in row r+1, y in row r+1+k, columns c+2, ...
  //   export_workbook      x to column c+1, y to column c+2 from row r+1
  //   export_workbook_row  "Slave parameter lookup table" at (r+1, c+1), the
  //                        name at (r+1+k, c+1), x in row r+1 and y in row
  //                        r+1+k from column c+2
  // Imports read while the x cell holds text, need two points (else a
  // warning and the table stays) and sort by x.
  bool import_workbook(workbook_service& book);
  bool import_workbook_row(workbook_service& book, int k);
  void export_workbook(workbook_service& book) const;
  void export_workbook_row(workbook_service& book, int k) const;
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

  // The lines of the "New" selection: per term of the material its name,
  // then "> " and the name of each of its parameters.
  struct selector_line {
    std::string text;
    int term_position = -1;
    int parameter = 0;  // 0 for the term's own line
  };
  std::vector<selector_line> selector_lines() const;
  // A slave for every selected parameter line (term lines make none).
  void apply_selector_selection(const std::vector<selector_line>& lines, const std::vector<int>& selected);
  // "Read all from workbook rows": one shared x row, slave i's y in row r+1+i.
  void import_all_rows(workbook_service& book);
  // "Write all to workbook rows": only when x_grid_ok, else the warning and
  // nothing is written. False when refused.
  bool export_all_rows(workbook_service& book);

  std::string column_name(int c) override;
  std::string row_name(int r) override;
  std::string cell_name(int r, int c) override;
  bool gridSetEditText(int col, int row, const std::string& text);
  void update_my_tree_node() override {}
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
};
