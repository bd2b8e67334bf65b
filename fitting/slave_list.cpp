/*
 * Computes the slave parameters of a material from its masters and writes the results into the
 * susceptibility terms. A new slave is bound to a term and a parameter number and starts with the
 * term's present value; compute_slaves then parses changed formulas, evaluates each slave and
 * sends its value on. Terms are held as plain pointers and turned back into positions only when
 * storing. The rest exchanges lookup tables with a workbook and serves the grid and the selection
 * of new slaves.
 */
#include "fitting/slave_list.h"

#include <cmath>

#include "core/fit_object.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fitting_services.h"
#include "fitting/lookup_table_exchange.h"


slave_parameter_item::slave_parameter_item() : nv_generic_vexor_object("Slave parameter") {
  type_spec = "Slave parameter";
}

std::string slave_parameter_item::name() const {
  if (!df || !suscept) return {};
  return suscept->name_of_fit_parameter(parameter);
}

bool slave_parameter_item::accept_value(int column, const std::string& text) {
  if (column != 3) return false;
  // The text is taken without parsing; build_function does that on the next compute_slaves, so a
  // faulty formula is accepted here.
  record.the_function = upper_case(text);
  function_changed = true;
  return true;
}

// Must run before compute, which uses func as it stands. When func is null after parsing, compute
// takes the lookup table instead.
void slave_parameter_item::build_function() {
  if (!function_changed) return;
  func.reset();
  func = equation::FunktionsAnalyse(record.the_function);
  function_changed = false;
}

void slave_parameter_item::get_initial_value() {
  if (!suscept) return;
  int decimals = record.decimals;
  float value = record.best_value;
  suscept->get_fit_parameter(parameter, decimals, value);
  record.best_value = value;
}

void slave_parameter_item::send_best_value() {
  if (suscept) suscept->set_fit_parameter(parameter, record.best_value);
}

bool slave_parameter_item::compute(const std::array<float, 6>& m) {
  if (func) {
    const equation::formula_result r = equation::function_call(func.get(), 0.0, m[0], m[1], m[2], m[3], m[4], m[5]);
    const float v = static_cast<float>(r.value);
    // Finiteness is tested after the conversion to float: a result of 1e39 is finite as a double
    // but not as a float, and makes the slave invalid.
    valid = r.ok() && std::isfinite(v);
    if (!valid) return false;
    record.best_value = v;
  } else {
    valid = true;
    record.best_value = record.lut(m[0]);
  }
  send_best_value();
  return true;
}

namespace {
// With the cursor at row 4, column 1 (from 0), x starts at cell (5, 2) and y at cell (5, 3).
lookup_table_cells column_cells(const workbook_service& book) {
  const int r = book.row(), c = book.col();
  return {r + 1, c + 1, r + 1, c + 2, false};
}
// With the same cursor and k = 2, x starts at (5, 3) and y at (7, 3). The x row does not depend on
// k, so all slaves share it.
lookup_table_cells row_cells(const workbook_service& book, int k) {
  const int r = book.row(), c = book.col();
  return {r + 1, c + 2, r + 1 + k, c + 2, true};
}
}  // namespace

bool slave_parameter_item::import_workbook(workbook_service& book) {
  return read_lookup_table(book, column_cells(book), record.lut_x, record.lut_y);
}

bool slave_parameter_item::import_workbook_row(workbook_service& book, int k) {
  return read_lookup_table(book, row_cells(book, k), record.lut_x, record.lut_y);
}

void slave_parameter_item::export_workbook(workbook_service& book) const {
  write_lookup_table(book, column_cells(book), record.lut_x, record.lut_y);
}

void slave_parameter_item::export_workbook_row(workbook_service& book, int k) const {
  const std::string sheet = book.active_sheet_name();
  const int r = book.row(), c = book.col();
  book.write_cell_text(sheet, r + 1, c + 1, "Slave parameter lookup table");
  book.write_cell_text(sheet, r + 1 + k, c + 1, name());
  write_lookup_table(book, row_cells(book, k), record.lut_x, record.lut_y);
}

void slave_parameter_item::load_config(object_stream& stream) {
  // The record is read according to mode, so mode has to be set before loading.
  record.load_config(stream, mode);
  // func still belongs to the formula held before, so the loaded one must be parsed before the
  // next evaluation.
  function_changed = true;
}

void slave_parameter_item::store_config(object_stream& stream) { record.store_config(stream, mode); }

// ---------------------------------------------------------------------------

nv_slave_parameter_list::nv_slave_parameter_list(std::string name) : nv_generic_list(std::move(name)) {
  type_spec = "Slave parameter list";
  col_count = 4;
  col_widths = {30, 100, 100, 100};
}

// Duplicates are not checked: a second slave for the same parameter is simply added.
slave_parameter_item* nv_slave_parameter_list::new_slave_parameter(int term_position, int parameter_number) {
  auto s = std::make_unique<slave_parameter_item>();
  s->owner = this;
  s->mode = fit_source_susceptibility;
  s->df = the_df_model;
  s->suscept = the_df_model ? the_df_model->slave_host_term(term_position) : nullptr;
  s->parameter = parameter_number;
  // Needs suscept and parameter from the lines above; without a term it does nothing and
  // best_value keeps its default.
  s->get_initial_value();
  slave_parameter_item* raw = s.get();
  the_list.push_back(std::move(s));
  ++row_count;
  // Slaves sit in rows from 1, so the grid needs at least one row more than there are slaves.
  if (row_count < item_count() + 1) row_count = item_count() + 1;
  refresh_window();
  return raw;
}

slave_parameter_item* nv_slave_parameter_list::slave(int i) const {
  return static_cast<slave_parameter_item*>(item_of_row(i));
}

// A failing slave does not stop the loop, so the ones after it still get their values. When two
// slaves drive the same parameter, the later one in the list writes last.
bool nv_slave_parameter_list::compute_slaves(const std::array<float, 6>& masters) {
  bool all = true;
  for (int i = 1; i <= item_count(); ++i) {
    slave_parameter_item& s = *slave(i);
    s.build_function();
    if (!s.compute(masters)) all = false;
  }
  return all;
}

bool nv_slave_parameter_list::parameter_is_slave(int term_position, int parameter_number) const {
  if (!the_df_model) return false;
  const fit_object* term = the_df_model->slave_host_term(term_position);
  if (!term) return false;
  // Compares the term itself and not a stored position, so the answer holds when terms have
  // changed places. A slave without a term never matches, as a null term has already returned.
  for (int i = 1; i <= item_count(); ++i)
    if (slave(i)->suscept == term && slave(i)->parameter == parameter_number) return true;
  return false;
}

bool nv_slave_parameter_list::x_grid_ok() const {
  if (item_count() < 2) return true;
  const slave_parameter_record& first = slave(1)->record;
  for (int i = 2; i <= item_count(); ++i) {
    const slave_parameter_record& r = slave(i)->record;
    // The equal count has to be settled first, because the loop below indexes both tables up to
    // the size of the first.
    if (r.lut_n() != first.lut_n()) return false;
    for (std::size_t k = 0; k < first.lut_x.size(); ++k)
      if (r.lut_x[k] != first.lut_x[k]) return false;
  }
  return true;
}

// A term at position 0 with two parameters gives three lines, with parameter 0, 1 and 2. A
// position without a term is skipped, but the following terms keep their own position numbers.
std::vector<nv_slave_parameter_list::selector_line> nv_slave_parameter_list::selector_lines() const {
  std::vector<selector_line> lines;
  if (!the_df_model) return lines;
  for (int t = 0; t < the_df_model->slave_host_term_count(); ++t) {
    const fit_object* term = the_df_model->slave_host_term(t);
    if (!term) continue;
    lines.push_back({the_df_model->slave_host_term_name(t), t, 0});
    for (int p = 1; p <= term->no_of_fit_parameters(); ++p)
      lines.push_back({"> " + term->name_of_fit_parameter(p), t, p});
  }
  return lines;
}

void nv_slave_parameter_list::apply_selector_selection(const std::vector<selector_line>& lines,
                                                       const std::vector<int>& selected) {
  // The selected numbers index the lines from 0; those outside are ignored.
  for (int i : selected)
    if (i >= 0 && i < static_cast<int>(lines.size()) && lines[static_cast<std::size_t>(i)].parameter > 0) {
      const selector_line& l = lines[static_cast<std::size_t>(i)];
      new_slave_parameter(l.term_position, l.parameter);
      data_changed = true;
    }
}

void nv_slave_parameter_list::import_all_rows(workbook_service& book) {
  for (int i = 1; i <= item_count(); ++i)
    if (slave(i)->import_workbook_row(book, i)) data_changed = true;
}

bool nv_slave_parameter_list::export_all_rows(workbook_service& book) {
  // Tested before the first cell is written, because every slave writes its x values into the same
  // row and differing tables would overwrite each other there.
  if (!x_grid_ok()) {
    user_interaction_service().show_message(
        "Slave parameters",
        "Warning: For this action all slave parameters must have the same range and number of x-values\n\r"
        "in their lookup table. This is not the case - output of table interrupted!",
        message_kind::warning);
    return false;
  }
  for (int i = 1; i <= item_count(); ++i) slave(i)->export_workbook_row(book, i);
  return true;
}

std::string nv_slave_parameter_list::column_name(int c) {
  switch (c) {
    case 1: return "Value";
    case 2: return "Name";
    case 3: return "Formula";
    default: return {};
  }
}

std::string nv_slave_parameter_list::row_name(int r) { return integer_to_string(r, 3); }

std::string nv_slave_parameter_list::cell_name(int r, int c) {
  const slave_parameter_item* s = slave(r);
  if (!s) return {};
  switch (c) {
    case 1: return single_to_string(s->record.best_value, 10, s->record.decimals);
    case 2: return s->name();
    case 3: return s->record.the_function;
    default: return {};
  }
}

bool nv_slave_parameter_list::gridSetEditText(int col, int row, const std::string& text) {
  slave_parameter_item* s = slave(row);
  const bool taken = s && s->accept_value(col, text);
  if (taken) data_changed = true;
  // Runs for a refused entry too, so that the grid can show the stored text again.
  refresh_window();
  return taken;
}

void nv_slave_parameter_list::load_action(int i, object_stream& stream) {
  grid_row = 0;
  stream.require(2, 4, "slave parameter");
  const std::int32_t term = stream.read_i32();
  const std::int32_t number = stream.read_i32();
  // Appends to the list, so entry i below is this slave only if loading begins with an empty list
  // and i counts from 0. The record then replaces the starting value read from the term.
  new_slave_parameter(term, number);
  the_list.at(static_cast<std::size_t>(i))->load_config(stream);
  data_changed = true;
}

void nv_slave_parameter_list::store_action(int i, object_stream& stream) {
  slave_parameter_item& s = *slave(i + 1);
  // The position is looked up at storing time and so follows a reordered term list; -1 marks a
  // slave without a material or term.
  const std::int32_t term = the_df_model && s.suscept ? the_df_model->slave_host_term_position(s.suscept) : -1;
  stream.write_i32(term);
  stream.write_i32(s.parameter);
  s.store_config(stream);
}
