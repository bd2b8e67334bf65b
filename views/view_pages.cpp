/*
 * Keeps the ordered list of view pages and passes drawing, mouse, script and automation calls on
 * to them. One shared value decides where calls go: grid_row, the selected grid row counted from
 * 1, so the current page sits at index grid_row - 1. Calls about what is on screen reach only that
 * page and do nothing, or return a neutral value, when no page is selected. Calls that address
 * elements by name, and those that keep pointers, positions and automation up to date, mostly run
 * over all pages. New pages go in at the selected row, so loading and the standard pages set
 * grid_row first to control where a page lands.
 */
#include "views/view_pages.h"

#include <cmath>
#include <filesystem>

#include "core/folders.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "views/field_view.h"


Tviews_list::Tviews_list(std::string name) : Tgeneric_list(std::move(name)) {
  picture_folder = executable_directory() + "pictures/";
}

Tviews_list::~Tviews_list() = default;

// The index counts from 0, and an index out of range gives null, which callers use as "no such
// page". The static_cast relies on the list holding nothing but TView_list objects, which
// create_item guarantees; another item type in the_list would break it.
TView_list* Tviews_list::page(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return static_cast<TView_list*>(the_list[static_cast<std::size_t>(index)].get());
}

// With grid_row 0 (nothing selected) the index becomes -1 and the result is null, so callers have
// to test it.
TView_list* Tviews_list::current_page() const { return page(grid_row - 1); }

// ----- pages -----

std::unique_ptr<vexor_object> Tviews_list::create_item(const std::string& /*type_name*/, const std::string& /*name*/) {
  auto page = std::make_unique<TView_list>("New view");
  page->owner = this;
  // The boss is copied from the list's own owner at this moment, so the list needs its owner
  // before pages are created.
  page->the_boss = owner;
  return page;
}

// A temporary page is built just to read its type_spec, which keeps the name in one place.
std::vector<std::string> Tviews_list::creatable_types() const { return {TView_list("").type_spec}; }

// Returns a pointer that the list owns. The type name has no influence, because create_item makes
// a view page for any text.
vexor_object* Tviews_list::new_item(const std::string& type_name) {
  std::unique_ptr<vexor_object> page = create_item(type_name, "New view");
  vexor_object* raw = page.get();
  // Inserting before the selected row leaves grid_row alone, so the selection moves to the new
  // page. With pages A, B, C and grid_row 2 the order becomes A, new, B, C, and row 2 is now the
  // new page. Without a valid selection the page is appended and grid_row stays as it was.
  if (grid_row >= 1 && grid_row <= item_count())
    the_list.insert(the_list.begin() + (grid_row - 1), std::move(page));
  else
    the_list.push_back(std::move(page));
  // The grid needs one row more than there are pages, since page rows start at 1.
  if (item_count() + 1 > row_count) ++row_count;
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  return raw;
}

void Tviews_list::load_action(int i, object_stream& stream) {
  read_type_name(stream);  // every stored page is read as a view page
  // Clearing the selection makes new_item append. With a row still selected, each loaded page
  // would be put in front of that row and the stored order would be lost.
  grid_row = 0;
  new_item("");
  // The appended page is expected at index i; this check stops a wrong index before the_list is
  // accessed with it.
  if (i < 0 || i >= item_count()) throw object_load_error("Page " + std::to_string(i) + " of the views is missing");
  the_list[static_cast<std::size_t>(i)]->load_config(stream);
  data_changed = true;
}

void Tviews_list::load_config(object_stream& stream) {
  Tgeneric_list::load_config(stream);  // a failed load throws and keeps pages and selection
  grid_row = item_count() > 0 ? 1 : 0;
}

void Tviews_list::edit_current_view() {
  if (TView_list* p = current_page()) p->show();
}

void Tviews_list::edit_item() { edit_current_view(); }

// The lists are refreshed before the engine redraws, and the redraw is skipped when the owner
// provides no engine.
void Tviews_list::update_command() {
  update_lists();
  if (view_engine* engine = view_engine_of(owner)) engine->update_plot();
}

// ----- forwarded to the current page -----

void Tviews_list::draw(drawing_surface& canvas) {
  if (TView_list* p = current_page()) p->draw(canvas);
}
void Tviews_list::compute_data_before_draw() {
  if (TView_list* p = current_page()) p->compute_data_before_draw();
}
void Tviews_list::autoscale_fields() {
  if (TView_list* p = current_page()) p->autoscale_fields();
}
void Tviews_list::repair() {
  if (TView_list* p = current_page()) p->repair();
}
void Tviews_list::snap_to_grids() {
  if (TView_list* p = current_page()) p->snap_to_grids();
}
void Tviews_list::find_first_active_grid() {
  if (TView_list* p = current_page()) p->find_first_active_grid();
}
void Tviews_list::find_next_active_grid(generic_view* current) {
  if (TView_list* p = current_page()) p->find_next_active_grid(current);
}
void Tviews_list::process_object_command(const std::string& command_line) {
  if (TView_list* p = current_page()) p->process_object_command(command_line);
}
void Tviews_list::object_click(int x, int y, bool flag) {
  if (TView_list* p = current_page()) p->object_click(x, y, flag);
}
void Tviews_list::cursor(int x, int y) {
  if (TView_list* p = current_page()) p->cursor(x, y);
}
void Tviews_list::edit_object_at(int x, int y) {
  if (TView_list* p = current_page()) p->edit_object_at(x, y);
}
void Tviews_list::paste_object_at(int x, int y) {
  if (TView_list* p = current_page()) p->paste_object_at(x, y);
}
void Tviews_list::shift_object(int x0, int y0, int x1, int y1, bool resize) {
  if (TView_list* p = current_page()) p->shift_object(x0, y0, x1, y1, resize);
}
void Tviews_list::size_object(int x, int y0, int y1) {
  if (TView_list* p = current_page()) p->size_object(x, y0, y1);
}
// Returns null when no page is selected as well as when the page returns none, so the result needs
// a test.
generic_view* Tviews_list::create_view_element(const std::string& type_name, vexor_object* source, int x, int y) {
  TView_list* p = current_page();
  return p ? p->create_view_element(type_name, source, x, y) : nullptr;
}
generic_view* Tviews_list::add_view_object(const std::string& type_name) {
  TView_list* p = current_page();
  return p ? p->add_object(type_name) : nullptr;
}
void Tviews_list::rescale(const std::string& element_name, int a, int b, int c, int d) {
  if (TView_list* p = current_page()) p->rescale(element_name, a, b, c, d);
}
void Tviews_list::modify_selected_field(const std::string& element_name, int action) {
  if (TView_list* p = current_page()) p->modify_selected_field(element_name, action);
}
void Tviews_list::select_first_field() {
  if (item_count() == 0) return;
  if (TView_list* p = current_page()) p->select_first_field();
}
bool Tviews_list::view_contains_temperature_object() const {
  TView_list* p = current_page();
  return p ? p->view_contains_temperature_object() : false;
}

// ----- passed to every page -----

void Tviews_list::broadcast(const std::string& message) {
  // No null test is needed in these loops, because i stays below item_count() and page(i)
  // therefore exists.
  for (int i = 0; i < item_count(); ++i) page(i)->broadcast(message);
}
void Tviews_list::execute_script_by_name(const std::string& name) {
  for (int i = 0; i < item_count(); ++i) page(i)->execute_script_by_name(name);
}
void Tviews_list::translate() {
  for (int i = 0; i < item_count(); ++i) page(i)->translate();
}
void Tviews_list::update_positions() {
  for (int i = 0; i < item_count(); ++i) page(i)->update_positions();
}
void Tviews_list::update_pointers() {
  for (int i = 0; i < item_count(); ++i) page(i)->update_pointers();
}
void Tviews_list::update_int_quant_pointers() {
  for (int i = 0; i < item_count(); ++i) page(i)->update_int_quant_pointers();
}
void Tviews_list::process_automation_step(double time, int automation_time, int automation_step) {
  for (int i = 0; i < item_count(); ++i) page(i)->process_automation_step(time, automation_time, automation_step);
}
void Tviews_list::set_label(const std::string& element_name, const std::string& text) {
  for (int i = 0; i < item_count(); ++i) page(i)->set_label(element_name, text);
}
void Tviews_list::set_glazing_string(const std::string& element_name, const std::string& text) {
  for (int i = 0; i < item_count(); ++i) page(i)->set_glazing_string(element_name, text);
}
void Tviews_list::show_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) page(i)->show_bitmap(element_name);
}
void Tviews_list::hide_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) page(i)->hide_bitmap(element_name);
}
void Tviews_list::set_keep_aspect_ratio(const std::string& element_name, bool keep) {
  for (int i = 0; i < item_count(); ++i) page(i)->set_keep_aspect_ratio(element_name, keep);
}
void Tviews_list::paste(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) page(i)->paste(element_name);
}
void Tviews_list::paste_from_stream(const std::string& element_name, object_stream& stream) {
  for (int i = 0; i < item_count(); ++i) page(i)->paste_from_stream(element_name, stream);
}
void Tviews_list::import_image(const std::string& element_name, const std::string& file_name) {
  for (int i = 0; i < item_count(); ++i) page(i)->import_image(element_name, file_name);
}
void Tviews_list::clear_image(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) page(i)->clear_image(element_name);
}

// ----- other operations -----

bool Tviews_list::object_command(const std::string& element_name, const std::string& command) {
  // Pages are tried in list order and the first one that accepts the command ends the search, so
  // later pages with an element of the same name do not get it. set_label and similar calls go to
  // all pages instead.
  for (int i = 0; i < item_count(); ++i)
    if (page(i)->object_command(element_name, command)) return true;
  return false;
}

bool Tviews_list::delete_ok(vexor_object& object) {
  bool ok = true;
  for (int i = 0; i < item_count(); ++i)
    if (!page(i)->delete_ok(object)) ok = false;  // every page is asked
  return ok;
}

bool Tviews_list::holds_element(const generic_view* element) const {
  if (!element) return false;
  for (int i = 0; i < item_count(); ++i)
    if (page(i)->index_of(element) >= 0) return true;
  return false;
}

// The loop goes on after a refusal so that each page gets the call; an empty list agrees.
bool Tviews_list::part_delete_ok(const void* part) {
  bool ok = true;
  for (int i = 0; i < item_count(); ++i)
    if (!page(i)->part_delete_ok(part)) ok = false;
  return ok;
}

// The password check runs only for a protected page; an index out of range counts as a refusal.
bool Tviews_list::ok_to_show_view(int index) {
  TView_list* p = page(index);
  if (!p) return false;
  return p->password.empty() || p->verify_password();
}

// Upper and lower case are treated alike, and the last match wins because the loop does not stop:
// with pages "Main", "Film", "MAIN" the name "main" selects row 3. The password is checked once,
// for that page only. An unknown name or a refused password leaves the selection unchanged.
void Tviews_list::select_view(const std::string& name) {
  int candidate = -1;
  for (int i = 0; i < item_count(); ++i)
    if (lower_case(page(i)->object_name) == lower_case(name)) candidate = i;
  if (candidate >= 0 && ok_to_show_view(candidate)) {
    grid_row = candidate + 1;
    refresh_window();
  }
}

std::string Tviews_list::current_view() const {
  TView_list* p = current_page();
  return p ? p->object_name : std::string();
}

// The comparison is exact, so "Main" and "main" are different names here, although select_view
// takes them as equal.
bool Tviews_list::object_exists(const std::string& name) {
  for (int i = 0; i < item_count(); ++i)
    if (page(i)->object_name == name) return true;
  return false;
}

int Tviews_list::scaling_mode() const {
  TView_list* p = current_page();
  return p ? p->scaling_mode : 0;
}

float Tviews_list::aspect_ratio() const {
  TView_list* p = current_page();
  return p ? p->aspect_ratio : 1.0f;
}

// A ratio of 297/210, about 1.41, gives landscape. A square page gives portrait, and so does
// having no page, where the ratio is 1.
page_orientation Tviews_list::set_printer_orientation() const {
  return aspect_ratio() > 1.0f ? page_orientation::landscape : page_orientation::portrait;
}

// ----- standard pages -----

void Tviews_list::create_standard_page(const std::vector<vexor_object*>& objects, const std::string& caption,
                                       const std::string& background_file) {
  view_engine* engine = view_engine_of(owner);
  const int n = static_cast<int>(objects.size());
  if (!engine || n < 1) return;
  if (item_count() > 0) grid_row = 1;  // the new page goes in front
  // On an empty list the page is appended, otherwise it is inserted at row 1, so in both cases it
  // ends up at index 0.
  auto* p = static_cast<TView_list*>(new_item("View list"));
  p->change_name(caption);
  p->original_name = caption;

  std::error_code ec;
  // The error_code overload keeps a failing file check from throwing; the page is then built
  // without a background. Asking for the type first avoids the warning new_item shows for an
  // unknown one. The background is added before the fields because the first element is drawn at
  // the bottom.
  if (std::filesystem::exists(background_file, ec) && object_types().knows(view_element_family, "Metafile view")) {
    if (auto* background = static_cast<generic_view*>(p->new_item("Metafile view"))) {
      background->name = "Background";
      background->left = 0;
      background->top = 0;
      background->width = 10000;
      background->height = 10000;
      if (auto* picture = dynamic_cast<picture_element_role*>(background)) picture->import_image(background_file);
    }
  }

  // R rows (sqrt(5 n / 7), halves to even) and C columns, the smallest
  // number with C R >= n; cells of 9700 div C by 10000 div R page units to
  // the right of a 300-unit margin.
  const int rows = std::max(1, round_to_int(std::sqrt(n * 5.0 / 7.0)));
  // Integer division rounded up. For n = 5, sqrt(25/7) is about 1.89, giving 2 rows and (5 + 1) /
  // 2 = 3 columns, with cells 3233 wide and 5000 high.
  const int columns = (n + rows - 1) / rows;
  const int cell_height = 10000 / rows;
  const int cell_width = 9700 / columns;
  for (int k = 0; k < n; ++k) {
    auto* view = static_cast<generic_view*>(p->new_item("Field view"));
    // The type stays the same on each pass, so going on after a failure would only repeat the
    // warning.
    if (!view) break;
    view->take_source(objects[static_cast<std::size_t>(k)]);
    // Cells fill row by row. With 3 columns, k = 4 gives r = 2 and c = 2, so left is 300 + 3233 =
    // 3533 and top is 5000.
    const int r = k / columns + 1, c = k % columns + 1;
    view->left = 300 + (c - 1) * cell_width;
    view->top = (r - 1) * cell_height;
    view->width = cell_width;
    view->height = cell_height;
  }
  engine->update_plot();
  // Selects the new page at index 0, also when the list was empty before and had no selection.
  grid_row = item_count() > 0 ? 1 : 0;
  refresh_window();
}

void Tviews_list::create_view_of_spectra() {
  view_engine* engine = view_engine_of(owner);
  if (!engine) return;
  std::vector<vexor_object*> spectra;
  const int n = engine->list_size(view_source_list::spectra);
  // Null entries are skipped, and if no spectrum remains create_standard_page returns without
  // adding a page.
  for (int i = 0; i < n; ++i)
    if (vexor_object* s = engine->list_item(view_source_list::spectra, i)) spectra.push_back(s);
  create_standard_page(spectra, "Spectrum view", picture_folder + "view_spectra_background.emf");
}

void Tviews_list::create_view_of_optical_constants() {
  view_engine* engine = view_engine_of(owner);
  if (!engine) return;
  std::vector<vexor_object*> materials;
  const int n = engine->list_size(view_source_list::materials);
  for (int i = 0; i < n; ++i) {
    vexor_object* m = engine->list_item(view_source_list::materials, i);
    // Vacuum is left out, so the grid is sized for the remaining materials only.
    if (m && !engine->is_vacuum_material(m)) materials.push_back(m);
  }
  create_standard_page(materials, "Optical constant view", picture_folder + "view_opticalconstants_background.emf");
  // The materials' graphs keep their stored scales until scaled to their
  // data; a new page shows the data at once.
  autoscale_fields();
}
