/*
 * Keeps a working copy of a function's grid, switches, formula text and plot settings while it is
 * edited, and samples the function for display. recalc pushes formula and switches into the
 * function at once, and table imports write straight into its lut_x and lut_y; the grid, plot
 * settings and imported values wait for take_back. The ladder is not rebuilt here, so the caller
 * does that after take_back.
 */
#include "fitting/user_function_display.h"

#include "core/plot_engine.h"
#include "core/text_routines.h"
#include "core/workbook_service.h"
#include "fitting/lookup_table_exchange.h"

Tuser_function_display::Tuser_function_display(user_function& f) : Ty_field("User function"), my_function(&f) {
  object_name = "User function";
  formula_editor = f.the_function;
  set_range(f.min, f.max, f.np, f.spectral_unit);
  plotpara->copy_from_object(*f.display_parameters);
  active = f.active;
  use_formula = f.use_formula;
  use_lut = f.use_lut;
  use_imported_data = f.use_imported_data;
  if (f.use_imported_data) {
    // The window gets np values even if fewer are stored, the rest being 0; a negative np counts
    // as 0 instead of turning into a huge size.
    std::vector<float> v(static_cast<std::size_t>(std::max<std::int32_t>(f.np, 0)), 0.0f);
    for (std::size_t i = 0; i < v.size() && i < f.imported_data.size(); ++i) v[i] = f.imported_data[i];
    set_values(std::move(v));
  }
}

void Tuser_function_display::recalc() {
  user_function& f = *my_function;
  f.use_formula = use_formula;
  f.use_lut = use_lut;
  f.use_imported_data = use_imported_data;
  f.the_function = formula_editor;
  if (f.use_formula) f.parse_formula();
  // The switches and the parsed formula must already be in the function, since y reads them. For
  // 2*X on five points over [0, 1] the values are 0, 0.5, 1, 1.5, 2.
  if (f.use_formula || f.use_lut) {
    const std::int32_t n = no_points;
    y_data.resize(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
    for (std::int32_t i = 0; i < n; ++i) y_data[static_cast<std::size_t>(i)] = f.y(xval(i));
  }
  data_changed = true;
}

void Tuser_function_display::take_back() {
  user_function& f = *my_function;
  f.the_function = formula_editor;
  f.display_parameters->copy_from_object(*plotpara);
  f.np = no_points;
  f.min = min;
  f.max = max;
  f.spectral_unit = spectral_unit;
  f.active = active;
  f.use_formula = use_formula;
  f.use_lut = use_lut;
  f.use_imported_data = use_imported_data;
  // With another source, older imported data stay in the function even if np has changed; interpol
  // copes with the differing sizes.
  if (use_imported_data) f.imported_data = y_data;
  if (f.use_formula) f.parse_formula();
}

namespace {
lookup_table_cells column_cells(const workbook_service& book) {
  // With the cursor in B2, r and c are both 1: x starts at row 2, column 2 and y at row 2, column
  // 3.
  const int r = book.row(), c = book.col();
  return {r + 1, c + 1, r + 1, c + 2, false};
}
lookup_table_cells row_cells(const workbook_service& book) {
  const int r = book.row(), c = book.col();
  return {r + 1, c + 1, r + 2, c + 1, true};
}
}  // namespace

bool Tuser_function_display::import_lut_columns(workbook_service& book) {
  const bool ok = read_lookup_table(book, column_cells(book), my_function->lut_x, my_function->lut_y);
  // Only the table has changed so far; y_data follows at the next recalc.
  if (ok) data_changed = true;
  return ok;
}

bool Tuser_function_display::import_lut_rows(workbook_service& book) {
  const bool ok = read_lookup_table(book, row_cells(book), my_function->lut_x, my_function->lut_y);
  if (ok) data_changed = true;
  return ok;
}

void Tuser_function_display::export_lut_columns(workbook_service& book) const {
  write_lookup_table(book, column_cells(book), my_function->lut_x, my_function->lut_y);
}

void Tuser_function_display::export_lut_rows(workbook_service& book) const {
  write_lookup_table(book, row_cells(book), my_function->lut_x, my_function->lut_y);
}

void Tuser_function_display::do_plot(drawing_surface& canvas) {
  Ty_field::do_plot(canvas);
  const user_function& f = *my_function;
  const std::int32_t n = std::min(f.lut_np(), static_cast<std::int32_t>(f.lut_y.size()));
  if (n < 1) return;
  // The modes are borrowed for the symbols and put back afterwards, otherwise take_back would copy
  // 0 and 14 into the function's own settings.
  const std::int16_t frame = plotpara->frame_mode, line = plotpara->line_mode;
  plotpara->frame_mode = 0;
  plotpara->line_mode = 14;
  bare_plot(f.lut_x, f.lut_y, false, 0.0f, 0.0f, n, *plotpara);
  plotpara->frame_mode = frame;
  plotpara->line_mode = line;
}

std::string Tuser_function_display::ladder_report() const {
  std::string text;
  const std::vector<float>& l = my_function->ladder;
  for (std::size_t i = 0; i < l.size(); ++i) {
    text += std::to_string(i) + "  " + general_number_text(l[i]) + "     ";
    // Index 0 stands alone on the first line; the following lines hold ten entries, such as 1 to
    // 10.
    if (i % 10 == 0) text += "\n\r";
  }
  return text;
}

std::string Tuser_function_display::draws_report() const {
  std::string text;
  for (int k = 1; k <= 100; ++k) {
    // Each draw advances the random generator, so repeated reports differ. Without a ladder all
    // values are 0.
    text += std::to_string(k) + " " + general_number_text(my_function->a_value()) + "   ";
    if (k % 10 == 0) text += "\n\r";
  }
  return text;
}
