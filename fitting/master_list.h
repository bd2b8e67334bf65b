#pragma once
// The master parameter list of a configuration ("Master parameters"): named
// global numbers that formulas use by name, that the fit can vary and that
// the fluctuation computations shake within their ranges.
//
// Stored as the list root stores a list; per item only the master
// parameter's own record (no type name). Loading is all or nothing.
//
// Fluctuating masters are those whose fl_variation_range is not 0; the k-th
// fluctuating master (k from 1) is the k-th such item in list order.

#include <string>

#include "core/generic_list.h"
#include "core/master_parameters.h"

// A master parameter as an item of the list.
class master_parameter_item : public nv_generic_vexor_object, public master_parameter_carrier {
 public:
  master_parameter_item();
  master_parameter value;
  const master_parameter& carried_master() const override { return value; }

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void create_treeview_item(object_tree_node*& parent) override;
};

class Tmaster_parameters : public Tgeneric_list {
 public:
  explicit Tmaster_parameters(std::string name = "Master parameters");

  // A master with value 0, 2 decimals and the name "noname".
  virtual master_parameter_item* new_master_parameter();
  // The same with the given name (cut to 30 characters), value and decimals.
  virtual master_parameter_item* create_master_parameter(const std::string& name, float value, int decimals);
  // Master parameters are made only by the two operations above.
  vexor_object* new_item(const std::string& /*type_name*/) override { return nullptr; }

  int no_masters() const { return item_count(); }
  // Master i counted from 0; none outside the list.
  master_parameter* master(int i) const;
  // Position (from 0) of a master, -1 when it is not in the list.
  int master_index(const master_parameter* m) const;

  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void save_color(colour_value colour, int r) override;
  void gridSetEditText(int col, int row, const std::string& text) override;
  // Removes the master of grid_row when nothing else uses it; otherwise
  // "Object could not be deleted - it is probably still in use by another
  // object." and nothing changes.
  void delete_item() override;
  // Refused (load_refused) while a fit parameter or a view uses one of the masters.
  void load_config(object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;

  // ----- fluctuation -----
  void fl_backup_values() override;
  void fl_random_values() override;
  void fl_restore_values() override;
  int no_fluctuating_quantities() const;
  // The k-th fluctuating master (from 1); nothing when there is none.
  void fl_hi_value(int k);
  void fl_lo_value(int k);
  void fl_original_value(int k);
  // Its name; empty when there is no k-th one.
  std::string fl_variation_id(int k) const;
  // Per fluctuating master "\n\r" and its description, then "\n\r".
  void fl_give_info(std::string& text) override;

 private:
  master_parameter_item* item(int row) const;
  master_parameter* fluctuating(int k) const;
};
