#pragma once
// Active grids that edit the configuration from the keyboard.
//
// The active layer stack view shows one layer stack with one column per
// stack item (column 1 holds the row labels; column i >= 2 is item i - 2,
// row i - 1 of the stack's grid): rows "Material:", "Thickness:", "Insert
// above", "Delete" and "Fit option:". Return, the digits, F4 and F5 change
// materials and thicknesses, insert and delete layers and set a fit option
// per layer.
//
// The active material list view shows the configuration's materials, one
// column each: "Name:", "Delete" and "Fit level" (empty frozen, "1"
// standard, "2" advanced).
//
// Both turn their per-column settings into fit parameters on the element
// command "generate fit parameters". Every change goes through the stack or
// the material list, and the engine recalculates and redraws afterwards.
//
// Stored after the view_grid part:
//   active layer stack view: the_index (int32, -1 without stack), option
//     count (int32), the options (stream strings)
//   active material list view: option count (int32), the options

#include <cstdint>
#include <string>
#include <vector>

#include "views/active_grids.h"

class active_layer_stack_view : public active_view_grid {
 public:
  active_layer_stack_view();
  vexor_object* the_object = nullptr;  // the stack shown, not owned
  std::int32_t the_index = -1;
  // Entry k belongs to item k; empty means none.
  std::vector<std::string> fit_option;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  void take_source(vexor_object* object) override;
  std::string column_name(int column) override;
  void execute_command(const std::string& command) override;
  void adapt_arrays() override;
  std::string text(int column, int row) override;
  void return_key_action() override;
  void number_action(const std::string& digit) override;
  void action_f4() override;
  void action_f5() override;
  void adjust_no_columns() override;
  void generate_fit_parameters();

 private:
  bool has_stack();
  // Asks for a thickness (a number of at least 0) preset with `preset` and
  // writes it into the item's thickness cell.
  void thickness_entry(const std::string& preset);
  void step_thickness(double step);
  void vexor_update();
};

class active_material_list_view : public active_view_grid {
 public:
  active_material_list_view();
  // Entry k belongs to material k.
  std::vector<std::string> fit_option;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void execute_command(const std::string& command) override;
  std::string text(int column, int row) override;
  void return_key_action() override;
  void adjust_no_columns() override;
  void generate_fit_parameters();
};

void register_active_stack_view_types();
