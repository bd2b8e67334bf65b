/*
 * Implements the list operations once for both kinds of list, reaching the object side through
 * list_object(). Grid rows count from 1 and vector positions from 0, and most operations act on
 * the item of grid_row. Before a delete other than clear or teardown, the list object is asked
 * whether the item may go, because others may hold plain pointers to it. Storing writes the
 * widths, the count and the items; loading replays that order through load_action and new_item,
 * and puts the old state back on an exception. Tree nodes are rebuilt from the items rather than
 * patched when the order or content changes.
 */
#include "core/nv_generic_list.h"

#include <algorithm>

#include <cstdio>
#include <exception>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/timing.h"
#include "core/type_registry.h"

namespace {

// Pads on the left to the given width, so 7 with width 3 becomes two spaces and "7"; longer
// numbers are not cut.
std::string integer_text(int value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

// Fifteen digits show the float's widened value, so 2.13f prints as 2.13000011444092.
std::string general_15(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(value));
  return buf;
}

}  // namespace

// Only the pointer to the family name is kept, so the text must outlive the list; a string literal
// does.
object_list::object_list(bool form_based, const char* item_family)
    : form_based_(form_based), item_family_(item_family) {}

// The derived part is already gone here, so list_object() must not be called; free_items does not
// need it.
object_list::~object_list() { free_items(the_list); }

void object_list::free_items(std::vector<std::unique_ptr<vexor_object>>& items) {
  while (!items.empty()) items.pop_back();  // last to first
}

// Row 1 is the first item. Row 0 (the header) and rows past the last item give null, which callers
// use as their test for a missing selection.
vexor_object* object_list::item_of_row(int r) const {
  if (r < 1 || r > item_count()) return nullptr;
  return the_list[static_cast<std::size_t>(r - 1)].get();
}

// Compares addresses, not names. The result counts from 0, so the grid row of the item is one
// more.
int object_list::index_of(const vexor_object* item) const {
  for (std::size_t i = 0; i < the_list.size(); ++i)
    if (the_list[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> object_list::creatable_types() const { return object_types().type_names(item_family_); }

std::string object_list::column_name(int c) {
  if (c == 1) return "Name";
  if (c == 2) return "Type";
  return {};
}

std::string object_list::row_name(int r) { return r <= row_count ? integer_text(r, 3) : std::string(); }

std::string object_list::cell_name(int r, int c) {
  vexor_object* item = item_of_row(r);
  if (!item) return {};
  if (c == 1) return item->object_name;
  if (c == 2) return item->type_spec;
  return {};
}

// The colour belongs to the item, so its whole row shares it; rows without an item fall back to
// the button colour.
colour_value object_list::cell_color(int r, int /*c*/) {
  vexor_object* item = item_of_row(r);
  return item ? item->color_in_list : colour_button_face;
}

std::unique_ptr<vexor_object> object_list::create_item(const std::string& type_name, const std::string& name) {
  return object_types().create(item_family_, type_name, name);
}

// Selection decides the place: with three items and grid_row 2 the new one goes to position 1 and
// becomes row 2 itself. A grid_row outside the items, such as the 0 set while loading, appends.
vexor_object* object_list::new_item(const std::string& type_name) {
  std::unique_ptr<vexor_object> item = create_item(type_name, "Dummy name");
  if (!item) {
    const std::string text = "Warning: Object of type " + type_name + " could not be created!";
    // While records are being read, a missing object would shift every byte that follows, so the
    // load is aborted and the caller restores the list.
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  // Form-based items belong to the list's window; the non-visual list
  // leaves the owner to its subclasses.
  if (form_based_) item->owner = &list_object();
  // The plain pointer is taken before ownership moves into the list, since the unique_ptr is empty
  // afterwards.
  vexor_object* raw = item.get();
  if (grid_row > 0 && grid_row <= item_count())
    the_list.insert(the_list.begin() + (grid_row - 1), std::move(item));
  else
    the_list.push_back(std::move(item));
  // An empty list already shows one blank row, so the first item fills it: row_count stays 2, then
  // becomes 3 with the second item.
  if (item_count() + 1 > row_count) ++row_count;
  vexor_object& self = list_object();
  if (use_treeview && self.my_tree_node) raw->my_tree_node = self.my_tree_node->add_child(raw->object_name, raw);
  return raw;
}

void object_list::edit_item() {
  if (vexor_object* item = item_of_row(grid_row)) item->show();
}

void object_list::delete_item() {
  vexor_object* item = item_of_row(grid_row);
  if (!item) return;
  if (list_object().can_this_object_be_deleted(*item)) {
    the_list.erase(the_list.begin() + (grid_row - 1));
    // Keeps the header and one row even when the last item goes.
    if (row_count > 2) --row_count;
    // The form-based list keeps its grid's selection.
    if (!form_based_ && grid_row >= row_count) grid_row = row_count - 1;
  } else {
    show_error_message("Object could not be deleted!");
  }
}

void object_list::delete_item_not_in_use() {
  vexor_object* item = item_of_row(grid_row);
  if (!item) return;
  vexor_object& self = list_object();
  if (!self.can_this_object_be_deleted(*item)) {
    show_error_message("Object could not be deleted - it is probably still in use by another object.");
    return;
  }
  // The erase destroys the object, so the local item pointer must not be used from here on.
  the_list.erase(the_list.begin() + (grid_row - 1));
  if (row_count > 2) --row_count;
  self.update_my_tree_node();
  refresh_window();
}

// Other objects keep plain pointers to the items (a spectrum to its stack,
// a layer to its material, a quantity to its spectrum): freeing an item one
// of them still uses would leave that pointer dangling, so even the deletes
// that ask the user nothing let the owner chain refuse.
void object_list::delete_item_no_question() {
  vexor_object* item = item_of_row(grid_row);
  if (!item || !list_object().can_this_object_be_deleted(*item)) return;
  the_list.erase(the_list.begin() + (grid_row - 1));
  if (row_count > 2) --row_count;
}

// Returns false for an empty list as well as for a refused delete, so a caller repeating the call
// until false will stop.
bool object_list::delete_last_item_no_question() {
  if (the_list.empty() || !list_object().can_this_object_be_deleted(*the_list.back())) return false;
  the_list.pop_back();
  if (row_count > 2) --row_count;
  return true;
}

void refuse_reading_over_items_in_use(object_list& list) {
  // object_list does not derive from vexor_object, so this casts sideways to the other base of the
  // complete object; a list without that base is let through.
  auto* self = dynamic_cast<vexor_object*>(&list);
  if (!self) return;
  // Only asks and deletes nothing, so the list is untouched when the exception leaves.
  for (const auto& item : list.the_list)
    if (item && !self->can_this_object_be_deleted(*item))
      throw load_refused("The list was not replaced: some of its objects are still in use.");
}

void object_list::delete_all_items_not_in_use() {
  // Runs backwards because an erase shifts only the rows behind it, which were already visited.
  for (int r = item_count(); r >= 1; --r) {
    vexor_object* item = item_of_row(r);
    if (!list_object().can_this_object_be_deleted(*item)) continue;
    the_list.erase(the_list.begin() + (r - 1));
    if (row_count > 2) --row_count;
  }
  // Keeps the selection within the remaining rows: five items with row 5 selected and two deleted
  // leave row_count 4, so grid_row becomes 3.
  if (grid_row >= row_count) grid_row = std::max(1, row_count - 1);
}

// Empties the list without asking the owner chain, so callers must know that nobody still points
// to the items.
void object_list::clear() {
  while (!the_list.empty()) {
    the_list.pop_back();
    if (!form_based_ && row_count > 2) --row_count;
  }
  if (form_based_) {
    row_count = 2;
  } else {
    grid_row = 1;
    grid_col = 1;
    list_object().update_my_tree_node();
  }
}

void object_list::save_color(colour_value colour, int r) {
  if (vexor_object* item = item_of_row(r)) item->color_in_list = colour;
}

// Column 0 takes no part in the view. With col_count 3, column 1 starts at 0 and column 2 at 0.5,
// each half the width; the guard prevents a division by zero.
float object_list::list_view_column_offset_fraction(int c) {
  if (col_count <= 1) return 0.0f;
  return static_cast<float>(c - 1) / static_cast<float>(col_count - 1);
}

float object_list::list_view_column_width_fraction(int /*c*/) {
  if (col_count <= 1) return 0.0f;
  return 1.0f / static_cast<float>(col_count - 1);
}

void object_list::object_data_to_workbook() {
  for (int i = 0; i < item_count(); ++i) save_object_data_to_workbook(i);
}

bool object_list::move_item_up() {
  if (!(grid_row > 1 && grid_row <= item_count())) return false;
  // Only the owning pointers change places; the objects stay where they are in memory, so pointers
  // held elsewhere remain valid. The selection then follows the moved item.
  std::swap(the_list[static_cast<std::size_t>(grid_row - 1)], the_list[static_cast<std::size_t>(grid_row - 2)]);
  --grid_row;
  list_object().update_my_tree_node();
  return true;
}

bool object_list::move_item_down() {
  if (!(grid_row > 0 && grid_row < item_count())) return false;
  // As positions count from 0, grid_row itself is the position of the next item, and the test
  // above guarantees that it exists.
  std::swap(the_list[static_cast<std::size_t>(grid_row - 1)], the_list[static_cast<std::size_t>(grid_row)]);
  ++grid_row;
  list_object().update_my_tree_node();
  return true;
}

// Stops at the first item that refuses, so later ones are not asked; an empty list agrees.
bool object_list::items_delete_ok(vexor_object& object) {
  for (auto& item : the_list)
    if (!item->delete_ok(object)) return false;
  return true;
}

void object_list::refresh_window() {
  if (object_window* w = list_object().window()) w->refresh();
}

void object_list::rebuild_tree_node() {
  vexor_object& self = list_object();
  if (!use_treeview || !self.my_tree_node) return;
  // Read before the children go and set again after the refill, so the user's expanded or
  // collapsed view survives.
  const bool expanded = self.my_tree_node->expanded();
  // The children go with their nodes; none may keep a pointer to them.
  for (auto& item : the_list) item->my_tree_node = nullptr;
  self.my_tree_node->delete_children();
  for (auto& item : the_list) item->create_treeview_item(self.my_tree_node);
  self.my_tree_node->set_expanded(expanded);
}

// ----- records -----

void object_list::store_action(int i, object_stream& stream) {
  vexor_object& item = *the_list.at(static_cast<std::size_t>(i));
  // The type name must come before the data, because the loader has to create the right object
  // before it can hand over the stream.
  write_type_name(stream, item.type_spec);
  item.store_config(stream);
}

void object_list::load_action(int i, object_stream& stream) {
  const std::string type_name = read_type_name(stream);
  // Changes the selection, so callers that need it must save it beforehand.
  grid_row = 0;  // new_item appends
  new_item(type_name);
  // Because the new item goes to the end, i must equal the previous item count for the data to
  // reach it. The check also protects against an overriding new_item that added nothing.
  if (i < 0 || i >= item_count()) throw object_load_error("Item " + std::to_string(i) + " of the list is missing");
  the_list[static_cast<std::size_t>(i)]->load_config(stream);
}

void object_list::store_list(object_stream& stream) {
  if (generation_from(program_object_version, gate_column_widths)) {
    // Writes exactly col_count numbers, filling in 100 where no width is known, because the loader
    // reads that many: five columns with three widths get two extra values of 100.
    for (int c = 0; c < col_count; ++c)
      stream.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  }
  stream.write_count16(the_list.size(), "list items");
  for (int i = 0; i < item_count(); ++i) store_action(i, stream);
}

void object_list::load_list(object_stream& stream) {
  vexor_object& self = list_object();
  // The root part comes first in the stream but is only held here; it is applied once the items
  // are complete, so a failed load does not change the object's own data.
  const root_part_record root = vexor_object::read_root_part(stream);
  const std::string caption = root.name.empty() && form_based_ ? self.object_name : root.name;
  if (form_based_) {
    read_debug_info_message("Loading " + caption + " " + general_15(file_object_version));
    read_debug_info_message("Loading " + caption + " after clear");
  } else {
    read_debug_info_message("               Before clear ...");
    read_debug_info_message("               Before reading col_widts ...");
  }
  // Collected locally for the same reason as the root part.
  std::vector<std::int32_t> widths;
  if (generation_from(file_object_version, gate_column_widths)) {
    // Checks that the bytes for the widths are present before the loop starts.
    stream.require(static_cast<std::size_t>(col_count > 0 ? col_count : 0), 4, "column widths");
    for (int c = 0; c < col_count; ++c) widths.push_back(stream.read_i32());
  }
  if (form_based_) read_debug_info_message("Loading " + caption + "  before read n");
  const int n = stream.read_count16(min_stored_item_size(), "list items");
  read_debug_info_message(form_based_ ? "Loading " + caption + "    Number of elements to be loaded: " + std::to_string(n)
                                      : "              Number of elements to be loaded: " + std::to_string(n));

  // Read the items into new objects; the old ones stay until all are there.
  std::vector<std::unique_ptr<vexor_object>> old_items = std::move(the_list);
  the_list.clear();
  const int saved_rows = row_count, saved_row = grid_row, saved_col = grid_col;
  // Counts the header only, so each new_item adds one: three items end at 4, and an empty list
  // ends at 1, which is raised to 2 further down.
  row_count = 1;
  loading_items_ = true;
  try {
    for (int i = 0; i < n; ++i) load_action(i, stream);
  } catch (...) {
    // Must be reset on this path too, or a later interactive new_item with an unknown type would
    // throw instead of showing its warning.
    loading_items_ = false;
    free_items(the_list);
    the_list = std::move(old_items);
    row_count = saved_rows;
    grid_row = saved_row;
    grid_col = saved_col;
    // new_item may already have added nodes for the objects just freed, so the tree is built again
    // from the restored items.
    rebuild_tree_node();
    // The state is back as it was, and the caller still learns why the load failed.
    throw;
  }
  loading_items_ = false;
  // The new items are complete at this point, so the old ones are no longer needed for a way back.
  free_items(old_items);

  self.apply_root_part(root);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (col_widths.size() <= c) col_widths.resize(c + 1, 100);
    // The form-based list takes only plausible widths.
    if (!form_based_ || widths[c] < 500) col_widths[c] = widths[c];
  }
  if (row_count == 1) row_count = 2;
  // The list's node can still hold children of the old items as well as those added by new_item;
  // rebuilding leaves one set for the current items.
  rebuild_tree_node();
  if (!form_based_) {
    grid_row = 1;
    grid_col = 1;
    read_debug_info_message("              special computation list ready!");
  }
  refresh_window();
}

void object_list::append_objects(object_stream& stream) {
  vexor_object& self = list_object();
  const root_part_record root = vexor_object::read_root_part(stream);
  if (generation_from(file_object_version, gate_column_widths)) {
    stream.require(static_cast<std::size_t>(col_count > 0 ? col_count : 0), 4, "column widths");
    // The list keeps its own widths, yet the stored ones must be stepped over for the count to be
    // read at the right place.
    stream.skip(static_cast<std::size_t>(col_count) * 4);
  }
  const int n = stream.read_count16(min_stored_item_size(), "list items");
  // Marks the first appended position: records go to b, b + 1 and so on, and a failure removes
  // items only down to b.
  const int b = item_count();
  const int saved_rows = row_count, saved_row = grid_row, saved_col = grid_col;
  row_count = 1;
  loading_items_ = true;
  try {
    for (int k = 0; k < n; ++k) load_action(b + k, stream);
  } catch (...) {
    loading_items_ = false;
    while (item_count() > b) the_list.pop_back();
    row_count = saved_rows;
    grid_row = saved_row;
    grid_col = saved_col;
    rebuild_tree_node();
    throw;
  }
  loading_items_ = false;
  self.apply_root_part(root);
  // Set directly because the counting during the load began at 1 and left out the existing items:
  // two old and three new give 2 + 1 + 3 = 6.
  row_count = b + 1 + n;
  if (row_count < 2) row_count = 2;
  grid_row = 1;
  grid_col = 1;
  refresh_window();
}

bool object_list::append_action() {
  vexor_object& self = list_object();
  auto bytes = read_file_bytes_or_show_refusal(self.configuration_filename, object_file_limit, refusal_shown::as_error);
  if (!bytes) return false;
  // Looks at the raw bytes, so it has to come before they are moved into the stream.
  if (no_generation_head(*bytes)) {
    show_error_message(no_object_file_message(self.configuration_filename));
    return false;
  }
  object_stream stream(std::move(*bytes));
  // The generation has to be known before the items are read, since it decides whether column
  // widths precede the count.
  if (!read_generation(stream)) return false;
  if (generation_is_newer(file_object_version)) {
    show_error_message(newer_file_message);
    return false;
  }
  // append_objects has already taken back its partial items when it throws, so only the message
  // and the false result remain to be done here.
  try {
    append_objects(stream);
  } catch (const std::exception& e) {
    show_error_message("Error: The objects of " + self.configuration_filename + " could not be appended:\n" +
                       e.what());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

nv_generic_list::nv_generic_list(std::string name)
    : nv_generic_vexor_object(std::move(name)), object_list(false, nv_list_family) {}

nv_generic_list::~nv_generic_list() {
  // Set before the items are freed, so it already holds while their destructors run.
  closing = true;
  // Frees the items while the object part of the list still exists; the base destructor then finds
  // an empty vector.
  free_items(the_list);
}

void nv_generic_list::store_config(object_stream& stream) {
  // The root part must be written first, because load_list reads it before the widths and the
  // items.
  nv_generic_vexor_object::store_config(stream);
  store_list(stream);
}

// load_list reads and applies the root part itself, so the base class loader is not called.
void nv_generic_list::load_config(object_stream& stream) { load_list(stream); }

void nv_generic_list::update_lists() { refresh_window(); }

bool nv_generic_list::object_command(const std::string& /*command*/, const std::string& /*argument*/) {
  return false;
}

void nv_generic_list::show() {
  if (!prepare_object_window()) return;
  v_object_->refresh();  // set_grid
  v_object_->show();
}

void nv_generic_list::create_treeview_item(object_tree_node*& parent) {
  // The list's own node must be there first, since the rebuild does nothing while my_tree_node is
  // null.
  nv_generic_vexor_object::create_treeview_item(parent);
  update_my_tree_node();
}

void nv_generic_list::write_report(workbook_service* workbook, std::uint8_t mode) {
  if (!workbook) return;
  const std::string sheet = object_name;
  if (report_sheet_head(*workbook, sheet, mode, 5, clock_time_text())) {
    // Headings stand in sheet row 4 and grid row r in sheet row r + 4, so the first item is in row
    // 5; columns also shift by one. An empty list still gets the number of its blank row.
    for (int r = 1; r < row_count; ++r) workbook->write_cell_text(sheet, r + 4, 1, row_name(r));
    for (int c = 0; c < col_count; ++c) workbook->write_cell_text(sheet, 4, c + 1, column_name(c));
    for (int r = 1; r <= item_count(); ++r)
      for (int c = 1; c < col_count; ++c) workbook->write_cell_text(sheet, r + 4, c + 1, cell_name(r, c));
  }
  // Runs even when the sheet head reports false and no cells were written.
  workbook->grid_update();
}
