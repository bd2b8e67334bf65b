#pragma once
// The form-based list root: the twin of nv_generic_list on the form-based
// object root. Same stored layout and operations; it differs in that new
// items get the list as their owner, `clear` resets the rows to 2 without
// touching the tree or the selection, a delete keeps the selection, stored
// column widths of 500 or more are ignored, and its report starts a row and
// a column earlier.

#include "core/form_object.h"
#include "core/nv_generic_list.h"

class Tgeneric_list : public Tgeneric_vexor_object, public object_list {
 public:
  explicit Tgeneric_list(std::string name);
  ~Tgeneric_list() override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_lists() override;
  void write_report(workbook_service* workbook, std::uint8_t mode) override;
  bool delete_ok(vexor_object& object) override { return items_delete_ok(object); }
  void create_treeview_item(object_tree_node*& parent) override;
  void update_my_tree_node() override { rebuild_tree_node(); }
  bool object_command(const std::string& command, const std::string& argument) override;
  bool process_command(const std::string& text) override;
  // Editing the name cell of an item row renames the item.
  virtual void gridSetEditText(int col, int row, const std::string& text);
  // Selects the row of an item of the list.
  void select_object(const vexor_object* object);

 protected:
  vexor_object& list_object() override { return *this; }
  void restore_snapshot(const std::vector<std::uint8_t>& snapshot) override {
    keeping_selection([&] { Tgeneric_vexor_object::restore_snapshot(snapshot); });
  }
};
