/*
 * Keeps a list of function texts and the numbers the engine main object computes from them.
 * Evaluation runs through the private evaluate(), which stores value and validity together; cells
 * and the value export then show either the number or an invalid mark. The main object is looked
 * up on each request, and without one the stored results stay. Editing a text does not evaluate
 * it, so a result belongs to the text of the last evaluation. Entries are counted from 1, as are
 * the grid rows.
 */
#include "fitting/optical_functions.h"

#include <cmath>

#include "core/engine_services.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/final_numbers.h"
#include "fitting/fitting_services.h"

namespace {

// Case folding of A to Z for the comparisons of this list.
}  // namespace

optical_function::optical_function() : nv_generic_vexor_object("Optical function") {
  type_spec = "Optical function";
  color_in_list = 0xC0C0C0;
}

// The order of the fields is the file format and must match load_config. The gates test the
// program's version here, but the file's version when reading.
void optical_function::store_config(object_stream& stream) {
  stream.write_f32(the_value);
  save_string_to_stream(name, stream);
  stream.write_i32(decimals);
  if (generation_above(program_object_version, gate_optical_function_colour))
    stream.write_i32(static_cast<std::int32_t>(color_in_list));
  if (generation_above(program_object_version, gate_optical_function_nickname))
    save_string_to_stream(nickname, stream);
}

// Everything is read into locals before the first member changes, so a read that throws leaves the
// entry as it was. For files below the gates the colour keeps its present value and the nickname
// becomes empty.
void optical_function::load_config(object_stream& stream) {
  const float v = stream.read_f32();
  const std::string n = load_string_from_stream(stream);
  const std::int32_t d = stream.read_i32();
  colour_value colour = color_in_list;
  if (generation_above(file_object_version, gate_optical_function_colour))
    colour = static_cast<colour_value>(stream.read_i32());
  std::string nick;
  if (generation_above(file_object_version, gate_optical_function_nickname)) nick = load_string_from_stream(stream);
  the_value = v;
  name = n;
  decimals = d;
  color_in_list = colour;
  nickname = nick;
}

// A new text leaves the_value and valid untouched until the next evaluation. Text that is no
// integer leaves the decimals unchanged, and other columns, the computed value among them, are
// refused.
bool optical_function::accept_value(int column, const std::string& text) {
  if (column == 2) {
    name = text;
    if (use_treeview && my_tree_node) my_tree_node->set_text(name);
    return true;
  }
  if (column == 3) {
    std::int32_t d = decimals;
    if (!integer_from_string(text, d)) return false;
    decimals = d;
    return true;
  }
  return false;
}

void optical_function::edit() {
  // An answer without a value keeps the old text.
  if (auto a = user_interaction_service().input_box("Optical function", "Enter function: ", name)) name = *a;
}

void optical_function::create_treeview_item(object_tree_node*& parent) {
  if (use_treeview && parent && parent->in_tree()) my_tree_node = parent->add_child(name, this);
}

// ---------------------------------------------------------------------------

nv_function_list::nv_function_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Function list";
  col_count = 4;
  col_widths = {30, 100, 100, 100};
}

optical_function* nv_function_list::new_user_function() {
  auto f = std::make_unique<optical_function>();
  f->owner = this;
  f->name = "---";
  f->decimals = 2;
  optical_function* raw = f.get();
  the_list.push_back(std::move(f));
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  if (use_treeview && my_tree_node) raw->create_treeview_item(my_tree_node);
  refresh_window();
  return raw;
}

vexor_object* nv_function_list::new_item(const std::string& /*type_name*/) { return new_user_function(); }

// The text must be set before the evaluation, which reads it. The tree node was created while the
// entry was still called "---", hence the update afterwards.
optical_function* nv_function_list::new_function(const std::string& text) {
  optical_function* f = new_user_function();
  // new_user_function is virtual; a name that an override has already given is kept.
  if (f->name == "---") f->name = text;
  evaluate_functions();
  update_my_tree_node();
  refresh_window();
  return f;
}

optical_function* nv_function_list::function(int i) const { return static_cast<optical_function*>(item_of_row(i)); }

void nv_function_list::evaluate(optical_function& f, vexor_object& main) {
  // The two debug messages enclose the evaluation, so a "next function" without its "done" points
  // to the entry at which it stopped.
  if (read_debug_info) message_board_message("next function: " + f.name);
  float v = 0.0f;
  // Both conditions count: the engine must report success and the number must be finite. Infinity
  // or not-a-number is thus stored as 0 with valid false, and valid alone tells a failure from a
  // true 0.
  const bool ok = main.function_evaluation(f.name, v) && std::isfinite(v);
  f.valid = ok;
  f.the_value = ok ? v : 0.0f;
  if (read_debug_info) message_board_message("done");
}

void nv_function_list::evaluate_functions() {
  vexor_object* main = find_engine_main_object(this);
  if (!main) return;
  for (int i = 1; i <= item_count(); ++i) evaluate(*function(i), *main);
  refresh_window();
}

// Entries of other objects keep their last result, which spares evaluating the whole list when one
// spectrum changes.
void nv_function_list::update_functions_depending_on_spectrum(const std::string& spectrum_name) {
  vexor_object* main = find_engine_main_object(this);
  if (!main) return;
  const std::string wanted = upper_case(spectrum_name);
  for (int i = 1; i <= item_count(); ++i) {
    optical_function& f = *function(i);
    if (upper_case(object_from_function_string(f.name)) == wanted) evaluate(f, *main);
  }
  refresh_window();
}

// The loop runs to the end, so the last match wins: with "Film (n at 400 nm)" before "Film (n at
// 500 nm)", the search text "film" picks the second. The number goes into a local and not into the
// entry.
float nv_function_list::get_number_from_search_string(const std::string& search_text, bool& found) {
  const std::string wanted = upper_case(search_text);
  const optical_function* last = nullptr;
  for (int i = 1; i <= item_count(); ++i)
    if (upper_case(function(i)->name).find(wanted) != std::string::npos) last = function(i);
  if (!last) return 0.0f;
  // Set before the evaluation, so found with a result of 0 can also mean a matching entry that
  // could not be evaluated.
  found = true;
  vexor_object* main = find_engine_main_object(this);
  float v = 0.0f;
  if (!main || !main->function_evaluation(last->name, v) || !std::isfinite(v)) return 0.0f;
  return v;
}

// Halves round away from zero: 2.5 reaches entry 3, while 0.4 becomes 0 and lies outside the list.
// Without a main object the value stored last is returned.
float nv_function_list::function_evaluation_by_number(float number) {
  const long i = std::lround(static_cast<double>(number));
  optical_function* f = (i >= 1 && i <= item_count()) ? function(static_cast<int>(i)) : nullptr;
  if (!f) return 0.0f;
  if (vexor_object* main = find_engine_main_object(this)) evaluate(*f, *main);
  return f->the_value;
}

// With first_row 5, entry 1 goes to row 5 and entry 3 to row 7. A failed entry gets the invalid
// text instead of its stored 0, so it cannot be taken for a result.
void nv_function_list::export_to_workbook_vertical(workbook_service& workbook, const std::string& sheet,
                                                   int first_row, int column) {
  evaluate_functions();
  workbook.select_sheet(sheet);
  for (int k = 0; k < item_count(); ++k) {
    const optical_function& f = *function(k + 1);
    if (f.valid)
      workbook.write_cell_number_and_format(sheet, first_row + k, column, f.the_value, f.decimals);
    else
      workbook.write_cell_text(sheet, first_row + k, column, invalid_result_text);
  }
}

// Uses the same row rule as the value export, so equal first_row values put names beside their
// numbers. Nothing is evaluated here.
void nv_function_list::export_functions_to_workbook_vertical(workbook_service& workbook, const std::string& sheet,
                                                             int first_row, int column) {
  workbook.select_sheet(sheet);
  for (int k = 0; k < item_count(); ++k)
    workbook.write_cell_text(sheet, first_row + k, column, function(k + 1)->output_name());
}

std::string nv_function_list::column_name(int c) {
  switch (c) {
    case 1: return "Value";
    case 2: return "Function";
    case 3: return "Decimals";
    default: return {};
  }
}

std::string nv_function_list::cell_name(int r, int c) {
  const optical_function* f = function(r);
  if (!f) return {};
  switch (c) {
    case 1: return f->valid ? single_to_string(f->the_value, 10, f->decimals) : std::string(invalid_result_text);
    case 2: return f->name;
    case 3: return integer_to_string(f->decimals, 10);
    default: return {};
  }
}

// The result tells the caller whether the text was taken; a row without an entry gives false.
bool nv_function_list::gridSetEditText(int col, int row, const std::string& text) {
  optical_function* f = function(row);
  const bool taken = f && f->accept_value(col, text);
  if (taken) data_changed = true;
  refresh_window();
  return taken;
}

void nv_function_list::edit_item() {
  if (optical_function* f = function(grid_row)) f->edit();
}

void nv_function_list::delete_item() { delete_item_not_in_use(); }

// The entry is made by the virtual new_user_function, so a derived list gets its own entry type on
// loading too.
void nv_function_list::load_action(int i, object_stream& stream) {
  load_item_without_type_name(i, stream, [this] { new_user_function(); });
  data_changed = true;
}

void nv_function_list::store_action(int i, object_stream& stream) { store_item_without_type_name(i, stream); }

// An entry takes at least 12 bytes (value, empty text, decimals).
void nv_function_list::load_config(object_stream& stream) {
  // Must stand before the reading, which would otherwise replace entries that are still pointed
  // at.
  refuse_reading_over_items_in_use(*this);  // value views point at the functions
  load_list_without_type_names(*this, stream, 12);
}
