#pragma once
// Final numbers: named results of a configuration, defined by formulas over
// master parameters, fit parameters (FP), optical functions (OF) and
// integral quantities (IQ). The engine main window owns one list ("Final
// numbers") and evaluates it as the last step of every recalculation.
//
// Record of one final number (no type name in the list):
//   the_value Single | name stream string | decimals int32
//   | above generation 2.26: color_in_list int32
//   | above generation 2.4: formula stream string
// A formula that does not parse or evaluate leaves the final number invalid
// (valid = false, value 0): it is shown and exported as "invalid", never as
// the evaluator's error value. Automation members count from 1.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/nv_generic_list.h"

class workbook_service;

inline constexpr long double gate_final_number_colour = 2.26L;
inline constexpr long double gate_final_number_formula = 2.4L;
inline constexpr const char* invalid_result_text = "invalid";

class final_number : public nv_generic_vexor_object {
 public:
  final_number();

  float the_value = 0.0f;
  std::string name;
  std::string formula;
  std::int32_t decimals = 0;
  bool valid = true;  // the last evaluation gave a value; not stored
  equation::parsed_formula parsed;  // the formula's tree between evaluations

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Column 2 name (also the tree node's text), 3 formula, 4 decimals (a whole
  // integer only); true when taken.
  virtual bool accept_value(int column, const std::string& text);
  // Asks for name and formula ("Final number").
  virtual void edit();
  virtual std::string output_name() const { return name; }
  void create_treeview_item(object_tree_node*& parent) override;
  // The value as the grid shows it ("invalid" after a failed evaluation).
  std::string value_text() const;
};

// One entry of the "Templates" menus of the final number and function list
// windows: the text inserted for it, with a placeholder for the object name.
struct formula_template {
  const char* group;
  const char* caption;
  const char* text;
  bool function_list_only;
};
const std::vector<formula_template>& formula_templates();

class nv_final_number_list : public nv_generic_list {
 public:
  explicit nv_final_number_list(std::string name = "Final numbers");

  // Appends a final number (value 0, 2 decimals, name "---", no formula).
  virtual final_number* new_user_function();
  vexor_object* new_item(const std::string& type_name) override;
  // Appends a final number whose formula is a template text and evaluates.
  final_number* add_template(const std::string& text);

  // Only inside an engine main window: every formula is parsed and evaluated
  // with all variables 0.
  void evaluate_functions();
  void update_data() override { evaluate_functions(); }

  // Counted from 1: 0, "---", 0 and invalid outside 1 .. count.
  int no_final_numbers() const { return item_count(); }
  float final_number_value(int i) const;
  std::string final_number_name(int i) const;
  int final_number_decimals(int i) const;
  bool final_number_valid(int i) const;
  final_number* number(int i) const;

  // Evaluates, then writes name k (from 0) into row first_row + k, column 1,
  // and its value with its decimals into value_column of the same row.
  void export_to_workbook_vertical(workbook_service& workbook, const std::string& sheet, int first_row,
                                   int value_column);

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  bool gridSetEditText(int col, int row, const std::string& text);
  void edit_item() override;
  // Removes the final number of grid_row when nothing else uses it.
  void delete_item() override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
  void load_config(object_stream& stream) override;

  int list_view_no_columns() override { return 2; }
  void list_view_header(int c, std::string& text) override;
  void list_view_content(int r, int c, std::string& text) override;
  float list_view_column_offset_fraction(int c) override { return c == 2 ? 0.6f : 0.0f; }
  float list_view_column_width_fraction(int c) override { return c == 2 ? 0.4f : 0.6f; }
  int list_view_column_alignment(int c) override { return c == 1 ? -1 : 0; }
};

// Reads a list block whose items carry no type name: the root part, the
// column widths (from generation 2.13), the int16 count (each item at least
// min_record bytes) and the items through load_action. All or nothing: on
// any failure the list keeps its items and the error is passed on.
void load_list_without_type_names(nv_generic_list& list, object_stream& stream, std::size_t min_record);
