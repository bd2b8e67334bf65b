/*
 * Keeps the formula results of a configuration and the list that evaluates, shows, exports and
 * stores them. Results are produced in one place, evaluate_functions, which sets value and
 * validity together; grid, automation getters and workbook export only read that pair. Editing a
 * cell changes the name, formula or decimals but computes nothing, so the old value stands until
 * the next evaluation. Items are created through new_user_function, also while loading, which is
 * why number() may cast without a check. Rows count from 1 because row 0 of the grid is the
 * heading.
 */
#include "fitting/final_numbers.h"

#include <cmath>

#include "core/equation.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fitting_services.h"

// The old items are set aside instead of destroyed, and the list is filled as if it were new. Only
// when the last item has been read are the old ones released and the root part and widths applied,
// so a failure at any earlier point can be undone.
void load_list_without_type_names(nv_generic_list& list, object_stream& stream, std::size_t min_record) {
  const root_part_record root = vexor_object::read_root_part(stream);
  std::vector<std::int32_t> widths;
  // The number of widths is not in the stream: it is the list's own col_count, so 5 columns mean
  // 20 bytes here. Changing col_count of a list shifts the position of everything read after this
  // block.
  if (generation_from(file_object_version, gate_column_widths)) {
    const int columns = list.col_count > 0 ? list.col_count : 0;
    stream.require(static_cast<std::size_t>(columns), 4, "column widths");
    for (int c = 0; c < columns; ++c) widths.push_back(stream.read_i32());
  }
  const int n = stream.read_count16(min_record, "list items");

  std::vector<std::unique_ptr<vexor_object>> old_items = std::move(list.the_list);
  list.the_list.clear();
  const int saved_rows = list.row_count, saved_row = list.grid_row, saved_col = list.grid_col;
  // Creating an item only raises row_count, so it restarts at the heading row alone; otherwise a
  // longer old list would leave empty rows behind.
  list.row_count = 1;
  try {
    for (int i = 0; i < n; ++i) list.load_action(i, stream);
  } catch (...) {
    while (!list.the_list.empty()) list.the_list.pop_back();
    // By now the partly loaded items are gone, including the one whose reading failed, since an
    // item is appended before its data is read.
    list.the_list = std::move(old_items);
    list.row_count = saved_rows;
    list.grid_row = saved_row;
    list.grid_col = saved_col;
    list.update_my_tree_node();
    throw;
  }
  while (!old_items.empty()) old_items.pop_back();
  // Applied late on purpose: the root part was read first, but must not touch the list while the
  // items can still fail.
  list.apply_root_part(root);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (list.col_widths.size() <= c) list.col_widths.resize(c + 1, 100);
    list.col_widths[c] = widths[c];
  }
  // One row per item plus the heading, and at least one row below the heading: 3 items give 4
  // rows, an empty list gives 2.
  if (list.row_count < list.item_count() + 1) list.row_count = list.item_count() + 1;
  if (list.row_count < 2) list.row_count = 2;
  list.grid_row = 1;
  list.grid_col = 1;
  list.update_my_tree_node();
  list.update_lists();
}

// ---------------------------------------------------------------------------

final_number::final_number() : nv_generic_vexor_object("Final number") {
  type_spec = "Final number";
  color_in_list = 0xC0C0C0;
}

void final_number::store_config(object_stream& stream) {
  stream.write_f32(the_value);
  save_string_to_stream(name, stream);
  stream.write_i32(decimals);
  if (generation_above(program_object_version, gate_final_number_colour))
    stream.write_i32(static_cast<std::int32_t>(color_in_list));
  if (generation_above(program_object_version, gate_final_number_formula)) save_string_to_stream(formula, stream);
}

// Everything is read into locals first, so a stream that ends midway leaves the object unchanged.
// A record without a colour keeps the current one; a record without a formula clears the formula.
void final_number::load_config(object_stream& stream) {
  const float v = stream.read_f32();
  const std::string n = load_string_from_stream(stream);
  const std::int32_t d = stream.read_i32();
  colour_value colour = color_in_list;
  if (generation_above(file_object_version, gate_final_number_colour))
    colour = static_cast<colour_value>(stream.read_i32());
  std::string f;
  if (generation_above(file_object_version, gate_final_number_formula)) f = load_string_from_stream(stream);
  the_value = v;
  name = n;
  decimals = d;
  color_in_list = colour;
  formula = f;
}

// Column 1, the value, is refused because it is a result and not an input.
bool final_number::accept_value(int column, const std::string& text) {
  switch (column) {
    case 2:
      name = text;
      if (use_treeview && my_tree_node) my_tree_node->set_text(name);
      return true;
    case 3:
      formula = text;
      return true;
    case 4: {
      // Parsed into a copy, so text that is no integer leaves the decimals as they were.
      std::int32_t d = decimals;
      if (!integer_from_string(text, d)) return false;
      decimals = d;
      return true;
    }
    default:
      return false;
  }
}

// The two questions are independent: one left without an answer keeps its field, and the other is
// still taken.
void final_number::edit() {
  user_interaction& ui = user_interaction_service();
  if (auto a = ui.input_box("Final number", "Enter name: ", name)) name = *a;
  if (auto a = ui.input_box("Final number", "Enter formula: ", formula)) formula = *a;
}

void final_number::create_treeview_item(object_tree_node*& parent) {
  if (use_treeview && parent && parent->in_tree()) my_tree_node = parent->add_child(name, this);
}

// valid starts as true and loading does not change it, so a freshly loaded number shows its stored
// value until the first evaluation.
std::string final_number::value_text() const {
  return valid ? single_to_string(the_value, 10, decimals) : std::string(invalid_result_text);
}

// ---------------------------------------------------------------------------

const std::vector<formula_template>& formula_templates() {
  // Built once on the first call and shared by reference afterwards. Each text is a placeholder
  // for the object name followed by the caption in parentheses.
  static const std::vector<formula_template> templates = {
      {"Materials", "n at 400 nm", "Material name (n at 400 nm)", false},
      {"Materials", "k at 400 nm", "Material name (k at 400 nm)", false},
      {"Materials", "alpha at 400 nm", "Material name (alpha at 400 nm)", false},
      {"Materials", "alpha1E4", "Material name (alpha1E4)", true},
      {"Materials", "carrier concentration", "Material name (carrier concentration)", true},
      {"Materials", "conductivity", "Material name (conductivity)", true},
      {"Materials", "resistivity", "Material name (resistivity)", true},
      {"Materials", "mobility", "Material name (mobility)", true},
      {"Layer stacks", "Reflectance at 400 nm", "Layer stack name (Reflectance at 400 nm)", false},
      {"Layer stacks", "Transmittance at 400 nm", "Layer stack name (Transmittance at 400 nm)", false},
      {"Layer stacks", "Absorption at 400 nm", "Layer stack name (Absorption at 400 nm)", false},
      {"Layer stacks", "Sheet resistance", "Layer stack name (Sheet resistance)", false},
      {"Spectra", "Simulated value at 400 nm", "Spectrum name (Simulated value at 400 nm)", false},
      {"Spectra", "Measured value at 400 nm", "Spectrum name (Measured value at 400 nm)", false},
      {"Spectra", "Simulated average 400 700 50", "Spectrum name (Simulated average 400 700 50)", false},
      {"Spectra", "Measured average 400 700 50", "Spectrum name (Measured average 400 700 50)", false},
      {"Spectra", "Simulated integral 400 700 50", "Spectrum name (Simulated integral 400 700 50)", false},
      {"Spectra", "Measured integral 400 700 50", "Spectrum name (Measured integral 400 700 50)", false},
      {"Spectra", "FFT thickness 5000 10000 2048 5 20 1.7",
       "Spectrum name (FFT thickness 5000 10000 2048 5 20 1.7)", false},
      {"Spectra", "FFT thickness 2 5000 10000 2048 5 20 1.7",
       "Spectrum name (FFT thickness 2 5000 10000 2048 5 20 1.7)", false},
      {"Spectra", "Thickness from fringes 400 700 0.2 40 3 10",
       "Spectrum name (Thickness from fringes 400 700 0.2 40 3 10)", false},
      {"Spectra", "L* D65 2\u00b0", "Spectrum name (L* D65 2\u00b0)", false},
      {"Spectra", "a* D65 2\u00b0", "Spectrum name (a* D65 2\u00b0)", false},
      {"Spectra", "b* D65 2\u00b0", "Spectrum name (b* D65 2\u00b0)", false},
  };
  return templates;
}

// ---------------------------------------------------------------------------

nv_final_number_list::nv_final_number_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Final number list";
  col_count = 5;
  // One width per column, the first for the row heading column, which has no name.
  col_widths = {30, 100, 100, 100, 100};
  required_object_generation = 3.46f;
}

// The list owns the new item; the returned pointer is valid only while the item stays in the list.
final_number* nv_final_number_list::new_user_function() {
  auto f = std::make_unique<final_number>();
  f->owner = this;
  f->name = "---";
  f->decimals = 2;
  final_number* raw = f.get();
  the_list.push_back(std::move(f));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  refresh_window();
  return raw;
}

// The type name is ignored because the list holds a single kind of item.
vexor_object* nv_final_number_list::new_item(const std::string& /*type_name*/) { return new_user_function(); }

final_number* nv_final_number_list::add_template(const std::string& text) {
  final_number* f = new_user_function();
  f->formula = text;
  // Evaluates the whole list, not just the new item. Outside an engine main window nothing is
  // computed and the new number keeps value 0.
  evaluate_functions();
  update_my_tree_node();
  refresh_window();
  return f;
}

void nv_final_number_list::evaluate_functions() {
  if (!find_engine_main_window(this)) return;
  for (int i = 1; i <= item_count(); ++i) {
    final_number& f = *number(i);
    // The tree belongs to the item's own parsed member, so it is used within this pass and not
    // kept elsewhere.
    const equation::formula_tree* tree = f.parsed.tree(f.formula);
    const equation::formula_result r = equation::FunktionsBerechnung(tree, 0.0);
    const float v = static_cast<float>(r.value);
    // Finiteness is tested after narrowing to Single: a result of 1e39 is finite as a double but
    // infinite as a float, and so counts as invalid.
    f.valid = tree && r.ok() && std::isfinite(v);
    f.the_value = f.valid ? v : 0.0f;
  }
  refresh_window();
}

// A row without an item gives null, which callers taking a row from outside must check.
final_number* nv_final_number_list::number(int i) const { return static_cast<final_number*>(item_of_row(i)); }

// 0 can be a true result, a failed evaluation or a missing item; final_number_valid tells the
// first from the others.
float nv_final_number_list::final_number_value(int i) const {
  const final_number* f = number(i);
  return f ? f->the_value : 0.0f;
}

std::string nv_final_number_list::final_number_name(int i) const {
  const final_number* f = number(i);
  return f ? f->name : std::string("---");
}

int nv_final_number_list::final_number_decimals(int i) const {
  const final_number* f = number(i);
  return f ? f->decimals : 0;
}

bool nv_final_number_list::final_number_valid(int i) const {
  const final_number* f = number(i);
  return f && f->valid;
}

// With first_row 5 the third number lands in row 7. value_column must not be 1, or the values
// overwrite the names.
void nv_final_number_list::export_to_workbook_vertical(workbook_service& workbook, const std::string& sheet,
                                                       int first_row, int value_column) {
  evaluate_functions();
  workbook.select_sheet(sheet);
  for (int k = 0; k < item_count(); ++k) {
    const final_number& f = *number(k + 1);
    workbook.write_cell_text(sheet, first_row + k, 1, f.name);
    // The word is written instead of the stored 0, which would pass for a real result in the
    // sheet.
    if (f.valid)
      workbook.write_cell_number_and_format(sheet, first_row + k, value_column, f.the_value, f.decimals);
    else
      workbook.write_cell_text(sheet, first_row + k, value_column, invalid_result_text);
  }
}

std::string nv_final_number_list::column_name(int c) {
  switch (c) {
    case 1: return "Value";
    case 2: return "Name";
    case 3: return "Function";
    case 4: return "Decimals";
    default: return {};
  }
}

std::string nv_final_number_list::cell_name(int r, int c) {
  const final_number* f = number(r);
  if (!f) return {};
  switch (c) {
    case 1: return f->value_text();
    case 2: return f->name;
    case 3: return f->formula;
    case 4: return integer_to_string(f->decimals, 10);
    default: return {};
  }
}

// Takes column before row, the reverse of cell_name.
bool nv_final_number_list::gridSetEditText(int col, int row, const std::string& text) {
  final_number* f = number(row);
  const bool taken = f && f->accept_value(col, text);
  if (taken) data_changed = true;
  // Also after a refusal, so the grid returns to the stored text.
  refresh_window();
  return taken;
}

void nv_final_number_list::edit_item() {
  if (final_number* f = number(grid_row)) f->edit();
}

void nv_final_number_list::delete_item() { delete_item_not_in_use(); }

void nv_final_number_list::load_action(int i, object_stream& stream) {
  // The callback appends an empty item for the record to be read into.
  load_item_without_type_name(i, stream, [this] { new_user_function(); });
  data_changed = true;
}

void nv_final_number_list::store_action(int i, object_stream& stream) { store_item_without_type_name(i, stream); }

// A final number takes at least 12 bytes (value, empty name, decimals).
void nv_final_number_list::load_config(object_stream& stream) {
  // Comes before the first read, so a refused load has changed neither the list nor the stream
  // position.
  refuse_reading_over_items_in_use(*this);  // value views point at the final numbers
  load_list_without_type_names(*this, stream, 12);
}

void nv_final_number_list::list_view_header(int c, std::string& text) {
  text = c == 1 ? "Name" : c == 2 ? "Value" : "";
}

// The list view puts the name first and the value second, the reverse of the grid, hence the
// swapped column numbers.
void nv_final_number_list::list_view_content(int r, int c, std::string& text) {
  text = c == 1 ? cell_name(r, 2) : c == 2 ? cell_name(r, 1) : "";
}
