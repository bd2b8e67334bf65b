#pragma once
// The list roots: ordered collections of model objects of several types,
// created from type names (core/type_registry.h) and owned by the list.
// A stored list is
//   the list's own root part | col_count column widths as int32 (from 2.13)
//   | item count as int16 | per item: its 31-byte type name, then its data
// `object_list` holds the items, the grid state and every list operation;
// nv_generic_list (non-visual) and Tgeneric_list (form-based,
// core/generic_list.h) add it to their object root. The two differ in how
// they clear, keep the selection after a delete, take stored column widths,
// lay out their report and whether a new item gets the list as its owner.
//
// Loading and appending are all or nothing: the items are read into new
// objects, and only when every record was read do they replace (or join)
// the list's items; an unknown type name, a short stream or a count beyond
// the stream leaves the list as it was. A list of more items than an int16
// holds is refused when stored.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model_object.h"

inline constexpr long double gate_column_widths = 2.13L;

class object_list {
 public:
  object_list(bool form_based, const char* item_family);
  virtual ~object_list();
  object_list(const object_list&) = delete;
  object_list& operator=(const object_list&) = delete;

  std::vector<std::unique_ptr<vexor_object>> the_list;
  int row_count = 2;  // header row + one per item, never below 2
  int col_count = 3;  // column 0 numbers the rows
  int grid_row = 1;   // selected row, 1 = first item
  int grid_col = 1;
  std::vector<std::int32_t> col_widths{30, 100, 100};
  int last_type_selection_item = 0;

  int item_count() const { return static_cast<int>(the_list.size()); }
  // Item of grid row r (r >= 1), or none.
  vexor_object* item_of_row(int r) const;
  // Position of an item, or -1.
  int index_of(const vexor_object* item) const;
  // Type names the list can create (its family in the registry, unless a
  // list makes its items otherwise).
  virtual std::vector<std::string> creatable_types() const;

  virtual std::string column_name(int c);
  virtual std::string row_name(int r);
  virtual std::string cell_name(int r, int c);
  virtual colour_value cell_color(int r, int c);
  // Creates an item of the type named "Dummy name" and puts it before the
  // selected item (or at the end); none for an unknown type, which shows
  // "Warning: Object of type <name> could not be created!".
  virtual vexor_object* new_item(const std::string& type_name);
  virtual void duplicate_item() {}
  virtual void edit_item();
  // Deletes the selected item when the owner chain lets it go, else shows
  // "Object could not be deleted!".
  virtual void delete_item();
  // Delete without asking the user; an item that another object still uses
  // (the owner chain refuses) stays, with the refusing object's message.
  virtual void delete_item_no_question();
  // True when the last item was deleted.
  virtual bool delete_last_item_no_question();
  // "Delete all": from the last item to the first, every item no other
  // object uses; the rest stay, with their users' messages.
  void delete_all_items_not_in_use();
  virtual std::string item_name(int /*i*/) { return {}; }
  virtual void clear();
  virtual void load_action(int i, object_stream& stream);
  virtual void store_action(int i, object_stream& stream);
  virtual void append_objects(object_stream& stream);
  virtual bool object_exists(const std::string& /*name*/) { return false; }
  virtual vexor_object* object_by_name(const std::string& /*name*/) { return nullptr; }
  virtual bool evaluate_string(const std::string& /*a*/, const std::string& /*b*/, float& value) {
    value = 0.0f;
    return false;
  }
  virtual void save_color(colour_value colour, int r);
  // Appends the items of the object file named by configuration_filename.
  virtual bool append_action();
  virtual void fl_backup_values() {}
  virtual void fl_random_values() {}
  virtual void fl_restore_values() {}
  virtual void fl_give_info(std::string& /*text*/) {}
  virtual int list_view_no_rows() { return item_count(); }
  virtual int list_view_no_columns() { return col_count - 1; }
  virtual void list_view_header(int c, std::string& text) { text = column_name(c); }
  virtual void list_view_content(int r, int c, std::string& text) { text = cell_name(r, c); }
  virtual float list_view_column_offset_fraction(int c);
  virtual float list_view_column_width_fraction(int c);
  virtual int list_view_column_alignment(int /*c*/) { return 0; }
  virtual void object_data_to_workbook();
  virtual void save_object_data_to_workbook(int /*i*/) {}
  // The list's own command hook (false here).
  virtual bool object_command(const std::string& /*command*/, const std::string& /*argument*/) { return false; }
  virtual bool process_command(const std::string& /*text*/) { return false; }

  // Moves the selected item one place; false when it cannot move.
  bool move_item_up();
  bool move_item_down();
  // True only when every item lets the object go.
  bool items_delete_ok(vexor_object& object);

 protected:
  // The list as an object (the root it was added to).
  virtual vexor_object& list_object() = 0;
  // Creates an item from the registry family of the list; subclasses may
  // create types of their own here.
  virtual std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name);
  // The least number of bytes one stored item takes; a stored count is
  // checked against it before anything is allocated. Items that begin with
  // their 31-byte type name take at least that; lists whose items carry no
  // type name say less.
  virtual std::size_t min_stored_item_size() const { return 31; }
  // The stored list after the root part, and the whole list.
  void store_list(object_stream& stream);
  void load_list(object_stream& stream);
  void rebuild_tree_node();
  void refresh_window();
  // Grid selection survives the restoring of a snapshot (it is not stored).
  template <class Restore>
  void keeping_selection(Restore restore) {
    const int row = grid_row, col = grid_col;
    restore();
    grid_row = row;
    grid_col = col;
  }
  void free_items(std::vector<std::unique_ptr<vexor_object>>& items);

  // For lists whose items other objects refer to: deletes the item of
  // grid_row unless the owner chain keeps it, which shows "Object could not
  // be deleted - it is probably still in use by another object."; after a
  // delete the tree node is rebuilt and the window refreshed.
  void delete_item_not_in_use();
  // Record i of a list whose items carry no type name: append() adds a new
  // item at the end, which then reads its data. Stored items likewise
  // write their data only.
  template <class Append>
  void load_item_without_type_name(int i, object_stream& stream, Append append) {
    grid_row = 0;  // appends
    append();
    the_list.at(static_cast<std::size_t>(i))->load_config(stream);
  }
  void store_item_without_type_name(int i, object_stream& stream) {
    the_list.at(static_cast<std::size_t>(i))->store_config(stream);
  }

  const bool form_based_;
  const char* item_family_;
  bool loading_items_ = false;  // unknown types fail the load instead of warning
};

class nv_generic_list : public nv_generic_vexor_object, public object_list {
 public:
  explicit nv_generic_list(std::string name);
  ~nv_generic_list() override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_lists() override;
  void write_report(workbook_service* workbook, std::uint8_t mode) override;
  bool delete_ok(vexor_object& object) override { return items_delete_ok(object); }
  void show() override;
  void create_treeview_item(object_tree_node*& parent) override;
  void update_my_tree_node() override { rebuild_tree_node(); }
  bool object_command(const std::string& command, const std::string& argument) override;

 protected:
  vexor_object& list_object() override { return *this; }
  void restore_snapshot(const std::vector<std::uint8_t>& snapshot) override {
    keeping_selection([&] { nv_generic_vexor_object::restore_snapshot(snapshot); });
  }
};
