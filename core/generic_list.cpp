/*
 * Ties an item list to a form-based object: the object supplies its own configuration, tree entry
 * and report heading, the list supplies the items. Grid positions start at 1 for items, so row and
 * column 0 never stand for one.
 */
#include "core/generic_list.h"

#include "core/timing.h"
#include "core/type_registry.h"

Tgeneric_list::Tgeneric_list(std::string name)
    : Tgeneric_vexor_object(std::move(name)), object_list(true, form_list_family) {}

Tgeneric_list::~Tgeneric_list() {
  // Set before the items go, so code that runs while they are freed can already see it.
  closing = true;
  free_items(the_list);
}

void Tgeneric_list::store_config(object_stream& stream) {
  Tgeneric_vexor_object::store_config(stream);
  store_list(stream);
}

void Tgeneric_list::load_config(object_stream& stream) { load_list(stream); }

void Tgeneric_list::update_lists() {
  if (visible()) refresh_window();
}

bool Tgeneric_list::object_command(const std::string& /*command*/, const std::string& /*argument*/) {
  return false;
}

bool Tgeneric_list::process_command(const std::string& /*text*/) { return false; }

void Tgeneric_list::gridSetEditText(int col, int row, const std::string& text) {
  if (col != 1) return;
  // A row without an item yields null, and the edit is then ignored.
  if (vexor_object* item = item_of_row(row)) item->change_name(text);
}

void Tgeneric_list::select_object(const vexor_object* object) {
  const int i = index_of(object);
  if (i < 0) return;
  // Index 0 sits in grid row 1, so index 3 selects row 4.
  grid_row = i + 1;
  refresh_window();
}

void Tgeneric_list::create_treeview_item(object_tree_node*& parent) {
  Tgeneric_vexor_object::create_treeview_item(parent);
  update_my_tree_node();
}

void Tgeneric_list::write_report(workbook_service* workbook, std::uint8_t mode) {
  const std::string sheet = object_name;
  if (!workbook || !report_sheet_head(*workbook, sheet, mode, 4, clock_time_text())) return;
  // Grid row 1 lands in sheet row 4, below the column names in sheet row 3.
  for (int r = 1; r < row_count; ++r) workbook->write_cell_text(sheet, r + 3, 1, row_name(r));
  for (int c = 1; c < col_count; ++c) workbook->write_cell_text(sheet, 3, c + 1, column_name(c));
  for (int r = 1; r < row_count; ++r)
    for (int c = 1; c < col_count; ++c) workbook->write_cell_text(sheet, r + 3, c + 1, cell_name(r, c));
}
