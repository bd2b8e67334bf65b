/*
 * Keeps an ordered list of view elements, shows it as an editable grid, draws it and routes mouse
 * actions to the elements in it. Elements are created through make_element, which ties each one to
 * this page and its engine; from then on the page's list owns them. List order is also stacking
 * order: drawing runs forwards and hit tests run backwards. The page part of a stream and the
 * element files are both read into temporary objects first, so a failed read leaves the current
 * elements in place. Stored fields depend on a generation number, so the writing and reading code
 * must keep the same gates in the same order.
 */
#include "views/view_page.h"
#include "views/workbook_views.h"

#include <algorithm>
#include <exception>

#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/word_table.h"
#include "views/field_view.h"

namespace {

// The page stores 7 grid columns inside its list root part; the grid shows 8.
class seven_columns {
 public:
  // Holds a reference to the page's own col_count, so the list root code called during its
  // lifetime sees 7. The destructor puts the old value back even when that code throws or changes
  // the count itself.
  explicit seven_columns(int& col_count) : col_count_(col_count), saved_(col_count) { col_count_ = 7; }
  ~seven_columns() { col_count_ = saved_; }
  seven_columns(const seven_columns&) = delete;
  seven_columns& operator=(const seven_columns&) = delete;

 private:
  int& col_count_;
  int saved_;
};

// Keeps file_object_version across the reading of an element file.
class file_generation_scope {
 public:
  // file_object_version is shared state that read_generation changes for the file being read.
  // Create this object before read_item_file, so that every way out, early returns included,
  // restores the previous value.
  file_generation_scope() : saved_(file_object_version) {}
  ~file_generation_scope() { file_object_version = saved_; }
  file_generation_scope(const file_generation_scope&) = delete;
  file_generation_scope& operator=(const file_generation_scope&) = delete;

 private:
  float saved_;
};

constexpr const char* separator_entry = "--------------------";

}  // namespace

// Gives nullptr for a null element, for one without an owner and for one whose owner is not a
// page.
TView_list* page_of(generic_view* element) { return element ? dynamic_cast<TView_list*>(element->owner) : nullptr; }

TView_list::TView_list(std::string caption) : Tgeneric_list(std::move(caption)) {
  // The registry must know the element types before make_element asks it for one, so each page
  // sees to this when it is constructed.
  register_view_element_types();
  col_count = 8;
  col_widths.assign(8, 100);
  col_widths[0] = 30;
  // translate() looks names up by original_name, so it has to hold the untranslated name from the
  // start; load_page sets it again for a page that is read.
  original_name = object_name;
}

TView_list::~TView_list() = default;

// The order is the order in which the types are offered. Separator entries only divide the groups,
// so a caller must not pass them on to new_item.
const std::vector<std::string>& TView_list::new_button_types() {
  static const std::vector<std::string> types = {
      "Text view", "Label", "Lines", "List view", separator_entry, "Rectangle", "Grid", "Ellipse", "Beam",
      "Light source", "Detector", "Goniometer", "Plateau", "Polygon", "Background", "Color gradient (vertical)",
      "Color gradient (horizontal)", separator_entry, "Field view", "Multiple spectra view", "Measurement series",
      "Spectrometer view", "Bitmap view", "Bitmap view (no stretch)", "Slide show", "Metafile view", "Video view",
      separator_entry, "Parameter view", "Parameter slider", "Horizontal bar", "Vertical bar", "Fit parameters",
      separator_entry, "Workbook text", separator_entry, "Workbook graph (columns)", "Workbook graph (rows)",
      separator_entry, "Batch control graph (columns)", "Batch control graph (rows)", separator_entry,
      "Special computation view", "Spectrometer status", separator_entry, "Sample view", "Glazing view",
      "Deviation view", "Fit parameter set view", "Rating view", "Version view", "Database path view",
      "Error messages view", "External fit view", separator_entry, "Start button", "Start/Stop action text",
      "Clock view", "Automation button", "Parameter animation button", "Parameter variation button",
      "Parameter fluctuation button", separator_entry, "Presentation control", "Next configuration button",
      "Previous configuration button", separator_entry, "Acquire button", separator_entry, "Script",
      "Script collection", "Script grid", "Active layer stack view", "Active material list view", separator_entry,
      "Next view button", "Previous view button", "Jump to view", separator_entry, "Launch external file",
      "Jump to configuration", "Jump to configuration list", "Presentation page link",
      "Launch file in presentation folder", separator_entry, "Jump to FTP configuration"};
  return types;
}

generic_view* TView_list::element(int index) const {
  // Grid callers pass row - 1 unchecked: the header row 0 becomes -1 and an empty row at the
  // bottom lies past the end, and both give nullptr here.
  if (index < 0 || index >= item_count()) return nullptr;
  // The static_cast relies on the list holding nothing but generic_view objects. make_element
  // guarantees this with its dynamic_cast, so new code must not add items to the list by another
  // way.
  return static_cast<generic_view*>(the_list[static_cast<std::size_t>(index)].get());
}

// Grid row 0 holds the headers, so grid_row 1 selects element 0.
generic_view* TView_list::selected_element() const { return element(grid_row - 1); }

// ----- factory -----

std::unique_ptr<generic_view> TView_list::make_element(const std::string& type_name) {
  std::string type = type_name;
  // These three names are taken in any letter case.
  for (const char* any_case : {"Project control", "Presentation control", "Next configuration button"})
    if (lower_case(type) == lower_case(any_case)) type = any_case;
  std::unique_ptr<vexor_object> object = object_types().create(view_element_family, type, "Dummy name");
  auto* element = dynamic_cast<generic_view*>(object.get());
  // An object of the family that is not a generic_view is still held by `object` here and is freed
  // on return. Ownership moves to `result` only after this test.
  if (!element) return nullptr;
  object.release();
  std::unique_ptr<generic_view> result(element);
  result->the_boss = the_boss;
  // page_of and the elements find their page through owner, so an element that moves to another
  // page needs a new owner, as in load_config.
  result->owner = this;
  return result;
}

std::unique_ptr<vexor_object> TView_list::create_item(const std::string& type_name, const std::string& /*name*/) {
  return make_element(type_name);
}

// Creates an element and appends it to the list. A failure is reported in two ways: while items
// are being loaded it throws, which stops the reading, and otherwise it shows a message and
// returns nullptr.
vexor_object* TView_list::new_item(const std::string& type_name) {
  std::unique_ptr<generic_view> element = make_element(type_name);
  if (!element) {
    const std::string text = "View controller warning: Object of type " + type_name + " could not be created!";
    if (loading_items_) throw object_load_error(text);
    show_error_message(text);
    return nullptr;
  }
  if (loading_items_) read_debug_info_message("view element created: " + type_name);
  // A new workbook graph takes the workbook's selection.
  if (!loading_items_)
    if (auto* graph = dynamic_cast<workbook_graph*>(element.get())) graph->initialize();
  generic_view* raw = element.get();
  the_list.push_back(std::move(element));
  // One row is needed for the headers besides one per element. With row_count 5 and a fifth
  // element just added, 5 + 1 > 5 raises it to 6; spare rows are used up first.
  if (item_count() + 1 > row_count) ++row_count;
  return raw;
}

generic_view* TView_list::add_object(const std::string& type_name) {
  auto* element = static_cast<generic_view*>(new_item(type_name));
  if (!element) return nullptr;
  element->name = "New object";
  // The element is already in the list when its editor opens, and it stays there whatever edit()
  // does.
  element->edit();
  return element;
}

generic_view* TView_list::create_view_element(const std::string& type_name, vexor_object* source, int x, int y) {
  auto* element = static_cast<generic_view*>(new_item(type_name));
  if (!element) return nullptr;
  // Converts pixels to page units. On a surface 800 pixels wide the factor is 0.08, so x = 200
  // gives left = 2500, a quarter of the page. Until a surface has set the factor it is 0, and the
  // element then keeps its own position instead of being divided by zero.
  if (pixel_factor_x > 0.0f) element->left = round_to_int(x / static_cast<double>(pixel_factor_x));
  if (pixel_factor_y > 0.0f) element->top = round_to_int(y / static_cast<double>(pixel_factor_y));
  element->take_source(source);
  refresh_window();
  return element;
}

// ----- grid -----

std::string TView_list::column_name(int c) {
  static const char* headers[] = {"", "Name", "Left", "Top", "Width", "Height", "Source", "Type"};
  // Column 0, with the row names, has an empty header, and a column outside 0 to 7 gives an empty
  // text.
  return c >= 0 && c < 8 ? headers[c] : std::string();
}

std::string TView_list::cell_name(int r, int c) {
  if (c == 0) return row_name(r);
  generic_view* e = element(r - 1);
  return e ? e->column_name(c) : std::string();
}

colour_value TView_list::cell_color(int r, int /*c*/) {
  generic_view* e = element(r - 1);
  // The header row and rows without an element get the plain button colour.
  return e ? e->color_in_list : colour_button_face;
}

void TView_list::gridSetEditText(int col, int row, const std::string& text) {
  generic_view* e = element(row - 1);
  // The element decides whether the text suits the column; a refused text leaves data_changed as
  // it was.
  if (e && e->accept_value(col, text)) data_changed = true;
}

void TView_list::save_color(colour_value colour, int r) {
  if (generic_view* e = element(r - 1)) e->color_in_list = colour;
}

// ----- drawing -----

void TView_list::compute_data_before_draw() {
  for (int i = 0; i < item_count(); ++i) element(i)->update_data_before_drawing();
}

// Elements are drawn in list order, so a later one covers an earlier one where they overlap.
void TView_list::draw(drawing_surface& canvas) {
  for (int i = 0; i < item_count(); ++i) {
    if (draw_with_comments)
      element(i)->draw_with_comment(canvas);
    else
      element(i)->draw(canvas);
  }
}

// ----- all elements -----

void TView_list::update_pointers() {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    // The messages before and after each call show which element was being updated if its update
    // does not come back.
    read_debug_info_message(e->name + ": Before update pointers");
    e->update_pointers();
    read_debug_info_message(e->name + ": Update pointers finished");
  }
}

void TView_list::update_int_quant_pointers() {
  for (int i = 0; i < item_count(); ++i) element(i)->update_int_quant_pointers();
}

void TView_list::autoscale_fields() {
  for (int i = 0; i < item_count(); ++i) element(i)->autoscale_fields();
}

void TView_list::repair() {
  for (int i = 0; i < item_count(); ++i) element(i)->repair();
}

void TView_list::update_positions() {
  for (int i = 0; i < item_count(); ++i) element(i)->update_position();
}

void TView_list::translate() {
  // Looks up original_name and not the name on show, so switching from one language to another
  // does not try to translate an already translated name.
  if (use_translations && translations) change_name(translations->translation(original_name, language, object_name));
  for (int i = 0; i < item_count(); ++i) element(i)->translate();
}

bool TView_list::delete_ok(vexor_object& object) {
  bool ok = true;
  for (int i = 0; i < item_count(); ++i)
    if (!element(i)->delete_ok(object)) ok = false;  // every element is asked
  return ok;
}

bool TView_list::view_contains_temperature_object() const {
  for (int i = 0; i < item_count(); ++i)
    if (auto* t = dynamic_cast<const temperature_element_role*>(element(i)))
      if (t->shows_first_pane_temperature()) return true;
  return false;
}

// Like delete_ok, this asks every element even after one has refused.
bool TView_list::part_delete_ok(const void* part) {
  bool ok = true;
  for (int i = 0; i < item_count(); ++i)
    if (!element(i)->part_delete_ok(part)) ok = false;
  return ok;
}

// ----- mouse routing -----

generic_view* TView_list::element_at(int x, int y) const {
  // Searches from the end because the last element drawn lies on top: if elements 2 and 5 both
  // contain the point, 5 is returned.
  for (int i = item_count() - 1; i >= 0; --i)
    if (element(i)->selected(x, y)) return element(i);
  return nullptr;
}

void TView_list::object_click(int x, int y, bool flag) {
  generic_view* e = element_at(x, y);
  if (!e) return;
  // The element handles the click first, so the engine updates below already work with whatever
  // the click changed.
  e->click(x, y, flag);
  if (display_blocked) return;
  view_engine* engine = view_engine_of(the_boss);
  if (!engine) return;
  // During a fit the lists, data and plot are left alone; only the name label is still set.
  if (!engine->fitting()) {
    engine->update_fit_para_list();
    engine->update_data();
    engine->update_plot();
  }
  // The name is shown for elements with plot actions and for special computation views. A click on
  // any other element clears the label.
  const bool plotting = dynamic_cast<plot_element_role*>(e) || e->type_name() == "Special computation view";
  engine->set_view_object_name(plotting ? e->name : std::string());
}

void TView_list::cursor(int x, int y) {
  view_engine* engine = view_engine_of(the_boss);
  // Cleared first, so the old position text disappears when the cursor leaves a field view for
  // empty space or another kind of element.
  if (engine) engine->set_cursor_position_text("");
  generic_view* e = element_at(x, y);
  if (engine && dynamic_cast<field_view*>(e))
    engine->set_cursor_position_text(e->cursor_position(static_cast<float>(x), static_cast<float>(y)));
}

void TView_list::edit_object_at(int x, int y) {
  if (generic_view* e = element_at(x, y)) e->edit();
}

void TView_list::paste_object_at(int x, int y) {
  if (generic_view* e = element_at(x, y)) e->paste_action(x, y);
}

void TView_list::shift_object(int x0, int y0, int x1, int y1, bool resize) {
  // The start point of the drag picks the element, and the end point may lie outside it.
  // size_object picks its element by (x, y0) in the same way.
  if (generic_view* e = element_at(x0, y0)) e->shift_action(x0, y0, x1, y1, resize);
}

void TView_list::size_object(int x, int y0, int y1) {
  if (generic_view* e = element_at(x, y0)) e->size_action(x, y0, y1);
}

// ----- selected element -----

void TView_list::edit_item() {
  if (generic_view* e = selected_element()) e->edit();
}
void TView_list::paste_action() {
  // There is no mouse position for a paste started from the grid, so the element gets 0, 0.
  if (generic_view* e = selected_element()) e->paste_action(0, 0);
}
void TView_list::copy_action() {
  if (generic_view* e = selected_element()) e->copy_action();
}
void TView_list::export_action() {
  if (generic_view* e = selected_element()) e->export_action();
}
void TView_list::paste_clipboard_to_object(int index) {
  if (generic_view* e = element(index)) e->paste_action(0, 0);
}
void TView_list::delete_item() { Tgeneric_list::delete_item(); }

// ----- storage -----

void TView_list::store_action(int i, object_stream& stream) {
  generic_view* e = element(i);
  if (!e) return;
  // The type name goes in front of the element's own fields, because read_records must know which
  // class to create before it can read the rest.
  write_type_name(stream, e->type_spec);
  e->store_config(stream);
}

void TView_list::store_page(object_stream& stream) {
  {
    seven_columns seven(col_count);
    Tgeneric_list::store_config(stream);
  }
  // Writing is gated by program_object_version and reading in load_page by file_object_version. A
  // new field needs its own gate and the same place in both methods, or everything after it is
  // read from the wrong bytes.
  const float g = program_object_version;
  if (generation_from(g, gate_page_type_column)) stream.write_i32(col_widths.size() > 7 ? col_widths[7] : 100);
  if (generation_from(g, gate_page_scaling)) {
    stream.write_i32(scaling_mode);
    stream.write_f32(x_size);
    stream.write_f32(y_size);
  }
  if (generation_from(g, gate_page_comments)) stream.write_bool(draw_with_comments);
  // page_password_stored_form is applied here and again in load_page, so it has to be its own
  // inverse for the password to survive a round trip.
  if (generation_from(g, gate_page_password)) save_string_to_stream(page_password_stored_form(password), stream);
}

void TView_list::store_config(object_stream& stream) { store_page(stream); }

void TView_list::load_page(object_stream& stream) {
  {
    seven_columns seven(col_count);
    Tgeneric_list::load_config(stream);
  }
  // The list root part was handled with 7 columns, so the width of the eighth may be missing and
  // col_widths[7] below needs it to exist.
  if (col_widths.size() < 8) col_widths.resize(8, 100);
  const float g = file_object_version;
  if (generation_from(g, gate_page_type_column)) {
    const std::int32_t w = stream.read_i32();
    // The number is taken from the stream in any case; a width of 500 or more is dropped and the
    // present one stays.
    if (w < 500) col_widths[7] = w;
  }
  if (generation_from(g, gate_page_scaling)) {
    scaling_mode = stream.read_i32();
    x_size = stream.read_f32();
    y_size = stream.read_f32();
    // A stored height of 0 leaves aspect_ratio unchanged and avoids the division; sizes 200 and
    // 100 give 2.
    if (y_size != 0.0f) aspect_ratio = x_size / y_size;
  }
  original_name = object_name;
  // Streams from before this gate have no such byte. The value is set to false explicitly, and the
  // password below is emptied in the same way, so nothing earlier is carried over.
  draw_with_comments = generation_from(g, gate_page_comments) ? stream.read_bool() : false;
  password = generation_from(g, gate_page_password) ? page_password_stored_form(read_record_text(stream, "page password"))
                                                     : std::string();
  if (item_count() > 0) data_changed = true;
}

void TView_list::load_config(object_stream& stream) {
  // Read into a new page; only a page read completely replaces this one.
  TView_list fresh(object_name);
  // make_element copies the_boss into each element it creates, so the temporary page needs the
  // engine before it reads any.
  fresh.the_boss = the_boss;
  fresh.owner = owner;
  fresh.owner_object = owner_object;
  fresh.position_update = position_update;
  // If this throws, `fresh` is destroyed with whatever it has read, and this page has not been
  // touched yet.
  fresh.load_page(stream);

  // After the swap `fresh` holds the old elements and frees them at the end of this method.
  // Pointers to elements of this page that were taken before the load are invalid from then on.
  the_list.swap(fresh.the_list);
  // The elements were created with the temporary page as owner, which is about to go out of scope,
  // so each one must be pointed at this page.
  for (auto& item : the_list) item->owner = this;
  // The fields are copied one by one, so a new stored page field must be added to this list as
  // well as to store_page and load_page, or it is lost on loading.
  change_name(fresh.object_name);
  left = fresh.left;
  top = fresh.top;
  width = fresh.width;
  height = fresh.height;
  vis = fresh.vis;
  direct_plot_on_paint = fresh.direct_plot_on_paint;
  color_in_list = fresh.color_in_list;
  fitparameter_by_level = fresh.fitparameter_by_level;
  col_widths = fresh.col_widths;
  row_count = fresh.row_count;
  scaling_mode = fresh.scaling_mode;
  x_size = fresh.x_size;
  y_size = fresh.y_size;
  aspect_ratio = fresh.aspect_ratio;
  original_name = fresh.original_name;
  draw_with_comments = fresh.draw_with_comments;
  password = fresh.password;
  // Only ever sets the flag, so a change already noted on this page is not forgotten by loading an
  // empty one.
  if (fresh.data_changed) data_changed = true;
  refresh_window();
}

// ----- element files -----

void TView_list::read_records(object_stream& stream, int count, std::vector<std::unique_ptr<vexor_object>>& out) {
  for (int i = 0; i < count; ++i) {
    const std::string type = read_type_name(stream);
    std::unique_ptr<generic_view> e = make_element(type);
    // A record carries no length, so an unknown type cannot be skipped and the whole read has to
    // end here.
    if (!e) throw object_load_error("View controller warning: Object of type " + type + " could not be created!");
    e->load_config(stream);
    // Collected in `out` and not in the_list, so the page stays as it was if a later record fails.
    out.push_back(std::move(e));
  }
}

void TView_list::after_import() {
  // The elements just added have only their stored data so far, so all elements bind their
  // pointers again before the grid is refreshed.
  update_pointers();
  update_int_quant_pointers();
  grid_col = 1;
  refresh_window();
}

std::vector<std::uint8_t> TView_list::items_file_bytes() const {
  object_stream s;
  write_generation(s);
  // This layout has a 16-bit count and is read back by import_items_bytes. The single-element
  // layout of item_file_bytes has a 32-bit count and is read by append_items_bytes; the two cannot
  // be exchanged.
  s.write_count16(the_list.size(), "view items");
  for (int i = 0; i < item_count(); ++i) const_cast<TView_list*>(this)->store_action(i, s);
  return s.take_bytes();
}

bool TView_list::export_items(const std::string& file_name) {
  std::vector<std::uint8_t> bytes;
  try {
    // The whole content is built in memory first, so an element that fails to store itself leaves
    // an existing file untouched.
    bytes = items_file_bytes();
  } catch (const std::exception& e) {
    show_error_message(std::string("Error - file not created!\n") + e.what());
    return false;
  }
  std::string error;
  if (!save_file_atomically(file_name, bytes, &error)) {
    show_error_message("Error - file not created!\n" + error);
    return false;
  }
  return true;
}

// Reads the head, the count and the records of either layout, with count32 choosing the width of
// the count. It shows its own error messages, so callers just return on false. It leaves
// file_object_version set to the file's generation, which the elements need while loading; the
// caller restores it.
bool TView_list::read_item_file(object_stream& s, bool count32, std::vector<std::unique_ptr<vexor_object>>& out) {
  // Tested on the raw bytes before read_generation, so that data without a generation head is
  // refused before anything is taken from it.
  if (no_generation_head(s.bytes())) {
    show_error_message(no_object_file_message("", "a view item file"));
    return false;
  }
  read_generation(s);  // the head holds four bytes
  if (generation_is_newer(file_object_version)) {
    show_error_message(newer_file_message);
    after_import();
    return false;
  }
  try {
    const int n = count32 ? s.read_count32(type_name_size, "view items") : s.read_count16(type_name_size, "view items");
    read_records(s, n, out);
  } catch (const std::exception& e) {
    show_error_message(std::string("Error: The view items could not be imported:\n") + e.what());
    return false;
  }
  return true;
}

bool TView_list::import_items_bytes(const std::vector<std::uint8_t>& bytes, import_placement placement) {
  file_generation_scope keep;
  object_stream s(bytes);
  std::vector<std::unique_ptr<vexor_object>> fresh;
  if (!read_item_file(s, false, fresh)) return false;
  // Worked out before the insertion, while grid_row still refers to the old list.
  const int selected = grid_row - 1;
  const bool has_selection = selected >= 0 && selected < item_count();
  // The end of the list is the default and also the fallback when "above" or "below" is asked for
  // without a selected element. With five elements and grid_row 3, selected is 2: above inserts at
  // 2, below at 3.
  std::size_t at = the_list.size();
  if (placement == import_placement::at_top) at = 0;
  if (placement == import_placement::above_selected && has_selection) at = static_cast<std::size_t>(selected);
  if (placement == import_placement::below_selected && has_selection) at = static_cast<std::size_t>(selected) + 1;
  the_list.insert(the_list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
  // Several elements can arrive at once, so the row count is raised straight to the number needed;
  // it is never lowered here.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  after_import();
  return true;
}

bool TView_list::import_items(const std::string& file_name, import_placement placement) {
  std::string error;
  auto bytes = read_file_bytes(file_name, object_file_limit, &error);
  if (!bytes) {
    show_error_message("Error: The view items could not be imported:\n" + error);
    return false;
  }
  return import_items_bytes(*bytes, placement);
}

std::vector<std::uint8_t> TView_list::item_file_bytes(int index) const {
  object_stream s;
  write_generation(s);
  s.write_i32(1);
  // store_action is not const, hence the cast. It writes nothing for an index without an element
  // although the count already says 1, so callers check the index first.
  const_cast<TView_list*>(this)->store_action(index, s);
  return s.take_bytes();
}

bool TView_list::export_item(int index, const std::string& file_name) {
  if (!element(index)) return false;
  std::string error;
  if (!save_file_atomically(file_name, item_file_bytes(index), &error)) {
    show_error_message("Error - file not created!\n" + error);
    return false;
  }
  return true;
}

bool TView_list::append_items_bytes(const std::vector<std::uint8_t>& bytes) {
  file_generation_scope keep;
  object_stream s(bytes);
  std::vector<std::unique_ptr<vexor_object>> fresh;
  // The 32-bit count may be larger than 1; all the records are then appended in their order.
  if (!read_item_file(s, true, fresh)) return false;
  for (auto& e : fresh) the_list.push_back(std::move(e));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  after_import();
  return true;
}

bool TView_list::append_items(const std::string& file_name) {
  std::string error;
  auto bytes = read_file_bytes(file_name, object_file_limit, &error);
  if (!bytes) {
    show_error_message("Error: The view items could not be imported:\n" + error);
    return false;
  }
  return append_items_bytes(*bytes);
}

void TView_list::duplicate_item() {
  // The element travels through the single-element file layout in memory;
  // no file is left behind.
  const int index = grid_row - 1;
  if (!element(index)) return;
  // The copy goes to the end of the list, not next to the original. It is a separate object built
  // from the stored fields, so state that store_config does not write is not duplicated.
  append_items_bytes(item_file_bytes(index));
}
