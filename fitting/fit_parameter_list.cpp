/*
 * Keeps the list of fit parameters and ties each one to a number inside the model. A stored or
 * dialog-supplied set of positions is resolved into object pointers through the engine's source
 * lists, and turned back into positions when the list is saved. Formula parameters are refreshed
 * in two steps: the master names and values go into the equation tables and the formulas are
 * parsed, then the results are computed and sent to the sources. The same items back the grid,
 * whose row 1 shows item 0. A running fit blocks deleting and loading.
 */
#include "fitting/fit_parameter_list.h"

#include <algorithm>
#include <cctype>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/fit_object.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/master_parameters.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_engine_services.h"
#include "optical_constants/susceptibility_terms.h"

namespace {

// Smallest stored item: five int32 binding fields and the five fixed fields.
constexpr std::size_t min_fit_parameter_record = 40;

}  // namespace

// The widths must have as many entries as there are columns: saving and loading walk the column
// count, not the length of the width list.
Tfit_parameter_list::Tfit_parameter_list(fit_engine_services* boss)
    : Tgeneric_list("Fit parameters"), the_boss(boss) {
  type_spec = "Fit parameter list";
  col_count = 8;
  col_widths = {30, 80, 200, 120, 80, 80, 60, 40};
  online_help_link = "fit_overview.html";
}

Tfit_parameter_list::~Tfit_parameter_list() = default;

// Null when the list has no engine behind it. Binding then fails, and the formula code treats it
// as zero masters.
fit_source_lists* Tfit_parameter_list::sources() const { return the_boss ? &the_boss->fit_sources() : nullptr; }

// The range check lets grid code pass row - 1 unchecked: the header row gives -1 and the spare row
// gives the item count, and both yield null. The pointer is owned by the list and is valid until
// that item is erased or the list is replaced.
fit_parameter* Tfit_parameter_list::item(int i) const {
  if (i < 0 || i >= no_fit_parameters()) return nullptr;
  return items[static_cast<std::size_t>(i)].get();
}

// One header row plus one row per item, but at least 2, so an empty list still has a blank row.
// Call it after each change in the number of items.
void Tfit_parameter_list::sync_rows() { row_count = std::max(2, no_fit_parameters() + 1); }

// ---------------------------------------------------------------------------
// binding

fit_parameter* Tfit_parameter_list::new_fit_parameter(std::int32_t kind, std::int32_t object_index,
                                                      std::int32_t sub_index, std::int32_t third_index,
                                                      std::int32_t parameter_number) {
  // The item joins the list before it is bound and stays there if binding fails, then with the
  // invalid mode. Callers should look at the mode of the returned parameter, not test the pointer
  // for null.
  items.push_back(std::make_unique<fit_parameter>());
  fit_parameter* fp = items.back().get();
  activate_fit_parameter(*fp, kind, object_index, sub_index, third_index, parameter_number);
  sync_rows();
  return fp;
}

// Applies "mode,low,high" to the newest item, so it must directly follow new_fit_parameter.
// "6,0.1,2.5" gives mode 6 and limits 0.1 and 2.5; a part that does not parse leaves its field
// alone. The limits are taken in the unscaled units of best_value, without dividing by the factor.
void Tfit_parameter_list::apply_fit_option_to_last_fitparameter(const std::string& option) {
  if (items.empty()) return;
  fit_parameter& p = *items.back();
  std::int32_t mode = 0;
  float low = 0.0f, high = 0.0f;
  if (integer_from_string(item_from_string_comma(option, 1), mode)) p.var_mode = mode;
  if (number_from_string(item_from_string_comma(option, 2), low)) p.range_min = low;
  if (number_from_string(item_from_string_comma(option, 3), high)) p.range_max = high;
}

namespace {

// Resets the references and the KKR offset only; mode, parameter number, value and limits stay.
void clear_references(fit_parameter& fp) {
  fp.layer = nullptr;
  fp.layer_stack = nullptr;
  fp.df = nullptr;
  fp.suscept = nullptr;
  fp.my_kkr_suscept = nullptr;
  fp.my_kkr_suscept_parameter_offset = 0;
  fp.spectrum = nullptr;
  fp.master = nullptr;
}

// A binding starts from the sources, the kind and the number, without references.
void start_binding(fit_parameter& fp, fit_source_lists* s, std::int32_t kind, std::int32_t parameter_number) {
  // These fields must be set before bind_references, which reads the parameter number and may
  // replace it with one relative to a term.
  fp.sources = s;
  fp.mode = kind;
  fp.parameter = parameter_number;
  clear_references(fp);
}

// Binds the references of kinds 0 to 5; false when the object is missing.
bool bind_references(fit_parameter& fp, fit_source_lists* s, std::int32_t kind, std::int32_t object_index,
                     std::int32_t sub_index) {
  // On false some references may already be set, for example df when the material turns out not to
  // be a model, so callers clear them before marking the parameter invalid.
  if (!s) return false;
  switch (kind) {
    case fit_source_material: {
      fp.df = s->material(object_index);
      if (!fp.df) return false;
      // A master model numbers the parameters of its terms in one run. The running number is split
      // here into a term and a number within that term; if it does not resolve, it stays as given
      // and no term is set. stored_binding reverses the split.
      if (s->is_master_model(fp.df)) {
        susceptibility* term = nullptr;
        susceptibility* inner = nullptr;
        int relative = fp.parameter;
        if (s->resolve_master_model_parameter(fp.df, fp.parameter, term, relative, inner)) {
          fp.suscept = term;
          fp.parameter = relative;
          fp.my_kkr_suscept = inner;
        }
      }
      return true;
    }
    case fit_source_susceptibility: {
      fp.df = s->material(object_index);
      if (!fp.df || !s->material_is_model(fp.df)) return false;
      // A missing term does not fail the binding: the material is kept, suscept stays null and the
      // result is still true.
      fp.suscept = s->term(fp.df, sub_index);
      if (fp.suscept)
        if (vexor_object* kkr = s->kkr_material_of_term(fp.suscept)) {
          // For a term based on a KKR material the number counts through the inner terms as well.
          // With number 6 and an inner term starting at offset 4, the parameter becomes 2 and the
          // offset 4 is remembered.
          int offset = 0;
          fp.my_kkr_suscept = s->kkr_get_susceptibility(kkr, fp.parameter, offset);
          if (fp.my_kkr_suscept) {
            fp.my_kkr_suscept_parameter_offset = offset;
            fp.parameter -= offset;
          }
        }
      return true;
    }
    case fit_source_layer:
      fp.layer = s->layer(object_index);
      return fp.layer != nullptr;
    case fit_source_spectrum:
      fp.spectrum = s->spectrum(object_index);
      return fp.spectrum != nullptr;
    case fit_source_master:
      fp.master = s->master(object_index);
      // Takes over the display precision of the master, so both show the same number of digits.
      if (fp.master) fp.decimals = fp.master->decimals;
      return fp.master != nullptr;
    case fit_source_layer_stack:
      fp.layer_stack = s->stack(object_index);
      return fp.layer_stack != nullptr;
    default:
      return false;
  }
}

}  // namespace

void Tfit_parameter_list::activate_fit_parameter(fit_parameter& fp, std::int32_t kind, std::int32_t object_index,
                                                 std::int32_t sub_index, std::int32_t /*third_index*/,
                                                 std::int32_t parameter_number) {
  // Used both for new parameters and when loading. The number read from the source becomes the
  // working value; for layers the limits may be preset too.
  start_binding(fp, sources(), kind, parameter_number);
  if (kind == fit_source_none) return;
  // Stored positions are checked: an object that is not there any more
  // makes the parameter invalid instead of pointing nowhere.
  if (!bind_references(fp, fp.sources, kind, object_index, sub_index)) {
    // Removes whatever a partly successful binding left behind, so an invalid parameter holds no
    // pointer into the model.
    clear_references(fp);
    fp.mode = fit_source_invalid;
    return;
  }
  if (kind == fit_source_layer) {
    const float r = program_wide_settings().thickness_slider_range;
    if (r > 0.0f) {
      // The value has to be read first because the limits are computed from it. A thickness of 200
      // with a range setting of 20 gives limits 160 and 240; a setting of 0 leaves the limits as
      // they were.
      fp.get_original_value();
      fp.range_min = fp.best_value * (100.0f - r) / 100.0f;
      fp.range_max = fp.best_value * (100.0f + r) / 100.0f;
    }
  }
  fp.get_original_value();
}

void Tfit_parameter_list::set_dialog_fit_parameter(fit_parameter& fp, std::int32_t kind, std::int32_t object_index,
                                                   std::int32_t sub_index, std::int32_t /*third_index*/,
                                                   std::int32_t parameter_number) {
  // Binds like activate_fit_parameter but never derives limits for a layer thickness, so limits
  // already in the parameter survive a change of its source.
  start_binding(fp, sources(), kind, parameter_number);
  if (kind < 0 || kind > fit_source_layer_stack) {
    // The "none" kind is a legal unbound state and keeps its mode; other kinds outside the range
    // become invalid.
    if (kind != fit_source_none) fp.mode = fit_source_invalid;
    return;
  }
  if (!bind_references(fp, fp.sources, kind, object_index, sub_index)) {
    // A missing term alone leaves suscept unset but keeps the material.
    if (kind == fit_source_susceptibility && fp.df && fp.sources && fp.sources->material_is_model(fp.df)) {
      fp.get_original_value();
      return;
    }
    clear_references(fp);
    fp.mode = fit_source_invalid;
    return;
  }
  fp.get_original_value();
}

void Tfit_parameter_list::fit_parameter_pointer_to_numbers(const fit_parameter& fp, std::int32_t& third_index,
                                                           std::int32_t& sub_index, std::int32_t& object_index) const {
  fit_source_lists* s = sources();
  // With an unbound or invalid parameter, or without sources, the three outputs are left
  // untouched, so the caller must have initialised them.
  if (fp.mode < 0 || fp.mode > fit_source_layer_stack || !s) return;
  third_index = -1;
  sub_index = -1;
  object_index = -1;
  switch (fp.mode) {
    case fit_source_material:
      object_index = s->material_position(fp.df);
      break;
    case fit_source_susceptibility:
      object_index = s->material_position(fp.df);
      sub_index = fp.df && s->material_is_model(fp.df) ? s->term_position(fp.df, fp.suscept) : -1;
      break;
    case fit_source_layer:
      object_index = s->layer_position(fp.layer);
      break;
    case fit_source_spectrum:
      object_index = s->spectrum_position(fp.spectrum);
      break;
    case fit_source_master:
      object_index = s->master_position(fp.master);
      break;
    case fit_source_layer_stack:
      object_index = s->stack_position(fp.layer_stack);
      break;
    default:
      break;
  }
}

// The inverse of binding: gives the positions and the running parameter number that
// activate_fit_parameter needs to find the same source again. Positions are looked up now, so they
// follow objects that have moved since binding.
fit_parameter_binding Tfit_parameter_list::stored_binding(const fit_parameter& fp) const {
  fit_parameter_binding b;
  b.kind = fp.mode;
  fit_parameter_pointer_to_numbers(fp, b.third_index, b.sub_index, b.object_index);
  b.third_index = -1;
  b.parameter = fp.parameter;
  fit_source_lists* s = sources();
  if (s && fp.df && (fp.mode == fit_source_material || fp.mode == fit_source_susceptibility)) {
    if (s->is_master_model(fp.df)) {
      b.parameter = s->master_model_counted_through(fp.df, fp.parameter, fp.suscept);
    } else if (fp.suscept && s->material_is_model(fp.df)) {
      // Adds back the offset taken off while binding, asking for its current value instead of
      // using the remembered one. An inner number 2 is stored as 6 while the term starts at 4, and
      // as 8 if it now starts at 6.
      if (vexor_object* kkr = s->kkr_material_of_term(fp.suscept))
        b.parameter = fp.parameter + (fp.my_kkr_suscept ? s->kkr_susceptibility_offset(kkr, fp.my_kkr_suscept) : 0);
    }
  }
  return b;
}

// ---------------------------------------------------------------------------
// value access

std::string Tfit_parameter_list::fit_parameter_name(int i) const {
  const fit_parameter* fp = item(i);
  return fp ? fp->name() : std::string{};
}

// Gives the shown value: a factor of 1000 and a best_value of 0.5 return 500. An index outside the
// list returns 0.
float Tfit_parameter_list::fit_parameter_value(int i) {
  const fit_parameter* fp = item(i);
  return fp ? fp->factor * fp->best_value : 0.0f;
}

void Tfit_parameter_list::set_fit_parameter_value_by_index(int i, float v) {
  fit_parameter* fp = item(i);
  if (!fp) return;
  // Undoes the display factor, so 500 with a factor of 1000 stores 0.5. The source sees the change
  // only through the send that follows.
  fp->best_value = v / fp->factor;
  fp->send_best_value();
}

// Case-insensitive search for the text anywhere in a name. The loop does not stop at a hit, so the
// last matching parameter wins. The result is best_value without the factor, and found tells a
// real 0 from no match.
float Tfit_parameter_list::get_number_from_search_string(const std::string& text, bool& found) const {
  found = false;
  float result = 0.0f;
  const std::string key = lower_case(text);
  for (const auto& fp : items)
    if (lower_case(fp->name()).find(key) != std::string::npos) {
      found = true;
      result = fp->best_value;
    }
  return result;
}

void Tfit_parameter_list::get_values_from_sources() {
  for (auto& fp : items) fp->get_initial_value();
}

void Tfit_parameter_list::save_test_as_best() { get_values_from_sources(); }

void Tfit_parameter_list::update_list() {
  if (visible()) refresh_window();
  // Slider windows can be open while the list window is hidden, so they are moved regardless of
  // its visibility.
  for (auto& fp : items) fp->set_slider_position();
}

void Tfit_parameter_list::update() {
  // The order matters: formulas are parsed against the current masters, their results go into the
  // model, and only then are the data and the plot renewed from that model.
  prepare_formulas();
  compute_slaves();
  if (the_boss) {
    the_boss->update_data();
    the_boss->update_plot();
  }
  if (visible()) refresh_window();
}

bool Tfit_parameter_list::delete_ok_pointer(const void* object) const {
  // Asks each parameter even after a refusal, because delete_ok of a parameter also reports its
  // own message.
  bool ok = true;
  for (const auto& fp : items)
    if (!fp->delete_ok(object)) ok = false;
  return ok;
}

bool Tfit_parameter_list::delete_ok(vexor_object& object) {
  // A master parameter's item is not the master the parameters point at.
  if (const auto* carrier = dynamic_cast<const master_parameter_carrier*>(&object))
    if (!delete_ok_pointer(&carrier->carried_master())) return false;
  return delete_ok_pointer(&object);
}

void Tfit_parameter_list::write_report(workbook_service* workbook, std::uint8_t mode) {
  Tgeneric_list::write_report(workbook, mode);
  if (!workbook) return;
  workbook->write_cell_text(object_name, 2, 1, "Deviation:");
  workbook->write_cell_number(object_name, 3, 1, the_boss ? the_boss->fit_deviation() : 0.0);
}

// ---------------------------------------------------------------------------
// formulas

void Tfit_parameter_list::prepare_formulas() {
  fit_source_lists* s = sources();
  const int n = s ? s->master_count() : 0;
  // Sizes the equation tables before they are filled. They count masters from 1 while the source
  // list counts from 0, hence the i - 1 below. Names are cut to 30 characters. All masters are
  // entered before the first formula is parsed.
  equation::set_no_masters(n);
  for (int i = 1; i <= n; ++i) {
    const master_parameter* m = s->master(i - 1);
    if (!m) continue;
    equation::master_name[static_cast<std::size_t>(i)] = m->name.substr(0, 30);
    equation::master_value[static_cast<std::size_t>(i)] = m->the_value;
  }
  for (auto& fp : items)
    if (fp->var_mode == var_mode_formula) {
      fp->my_function.reset();
      fp->my_function = equation::FunktionsAnalyse(fp->formula);
    }
}

void Tfit_parameter_list::compute_slaves() {
  fit_source_lists* s = sources();
  // Refreshes values only, not names or table size. If 5 masters exist but the tables were
  // prepared for 3, just the first 3 are written, which keeps the index inside the tables; the new
  // ones need prepare_formulas.
  const int n = std::min(s ? s->master_count() : 0, equation::no_masters);
  for (int i = 1; i <= n; ++i)
    if (const master_parameter* m = s->master(i - 1)) equation::master_value[static_cast<std::size_t>(i)] = m->the_value;
  for (auto& fp : items) {
    if (fp->var_mode != var_mode_formula) continue;
    if (fp->my_function) {
      const equation::formula_result r = equation::FunktionsBerechnung(fp->my_function.get(), 0.0);
      // A formula that cannot be evaluated leaves the parameter as it was
      // rather than sending an error value into the model.
      if (r.ok())
        fp->best_value = static_cast<float>(r.value);
      else
        message_board_message(fp->name() + ": " + equation::formula_error_text(r.error));
    }
    // Sent also when the formula is absent or failed, so the source is set again to the last good
    // value. The result is used as best_value directly, without the display factor.
    fp->send_best_value();
  }
  read_debug_info_message("computing slaves finished.");
}

// ---------------------------------------------------------------------------
// grid

std::string Tfit_parameter_list::column_name(int c) {
  static const char* const names[] = {"", "Value", "Name", "Variation", "Low limit", "High limit", "Factor", "Digits"};
  return c >= 0 && c < 8 ? names[c] : "";
}

std::string Tfit_parameter_list::row_name(int r) { return integer_to_string(r, 3); }

// Value and limits are shown multiplied by the factor, so a low limit of 0.08 with a factor of
// 1000 reads 80. The spare row below the items gives empty text.
std::string Tfit_parameter_list::cell_name(int r, int c) {
  const fit_parameter* fp = item(r - 1);
  if (!fp) return {};
  switch (c) {
    case 1:
      return single_to_string(fp->factor * fp->best_value, 10, fp->decimals);
    case 2:
      return fp->name();
    case 3:
      return fp->var_mode_text();
    case 4:
      return single_to_string(fp->factor * fp->range_min, 10, fp->decimals);
    case 5:
      return single_to_string(fp->factor * fp->range_max, 10, fp->decimals);
    case 6:
      return single_to_string(fp->factor, 10, 4);
    case 7:
      return integer_to_string(fp->decimals, 3);
    default:
      return {};
  }
}

colour_value Tfit_parameter_list::cell_color(int r, int c) {
  const fit_parameter* fp = item(r - 1);
  if (!fp) return object_list::cell_color(r, c);
  return fp->draw_color(c);
}

void Tfit_parameter_list::gridSetEditText(int col, int row, const std::string& text) {
  // The column number doubles as the index that accept_value expects. The refresh follows even a
  // refused entry, so the cell shows the stored value again.
  if (fit_parameter* fp = item(row - 1))
    if (fp->accept_value(col, text)) data_changed = true;
  refresh_window();
}

// Handles keys in the variation column only. True means the key was used up; false passes it on,
// as for F4 and F5 while a cell editor is open.
bool Tfit_parameter_list::grid_key(fit_grid_key key, int col, int row, bool cell_editor_open) {
  fit_parameter* fp = item(row - 1);
  if (!fp || col != 3) return false;
  switch (key) {
    case fit_grid_key::ctrl_h:
      fp->var_mode = var_mode_honey;
      break;
    case fit_grid_key::ctrl_d:
      fp->var_mode = var_mode_downhill;
      break;
    case fit_grid_key::f4:
      if (cell_editor_open) return false;
      fp->increase_var_mode();
      break;
    case fit_grid_key::f5:
      if (cell_editor_open) return false;
      fp->decrease_var_mode();
      break;
  }
  refresh_window();
  return true;
}

bool Tfit_parameter_list::fit_runs() const { return the_boss && the_boss->fit_settings().fitting; }

void Tfit_parameter_list::delete_item() {
  const int i = grid_row - 1;
  if (i < 0 || i >= no_fit_parameters()) return;
  if (fit_runs()) {
    show_error_message(fit_runs_message);
    return;
  }
  // Erasing destroys the parameter together with its slider window object, so pointers obtained
  // from item() for it must not be used afterwards.
  items.erase(items.begin() + i);
  if (row_count > 2) --row_count;
  sync_rows();
  refresh_window();
}

// Unlike delete_all, this neither tests for a running fit nor recomputes the model; both are left
// to the caller.
void Tfit_parameter_list::clear() {
  items.clear();
  sync_rows();
}

void Tfit_parameter_list::delete_all() {
  if (fit_runs()) {
    show_error_message(fit_runs_message);
    return;
  }
  while (!items.empty()) items.erase(items.begin());
  sync_rows();
  update();
}

void Tfit_parameter_list::list_view_header(int c, std::string& text) { text = c <= 1 ? "Fit parameter" : "Value"; }

void Tfit_parameter_list::list_view_content(int r, int c, std::string& text) {
  text = c <= 1 ? fit_parameter_name(r - 1) : cell_name(r, 1);
}

// ---------------------------------------------------------------------------
// menu commands

void Tfit_parameter_list::freeze_all() {
  // Changes the mode of formula parameters as well. compute_slaves then skips them, so they keep
  // their last value. Values and limits are not touched.
  for (auto& fp : items) fp->var_mode = var_mode_frozen;
  refresh_window();
}

void Tfit_parameter_list::set_all_to_downhill_simplex() {
  for (auto& fp : items) fp->var_mode = var_mode_downhill;
  refresh_window();
}

void Tfit_parameter_list::set_all_to_honey_mode() {
  for (auto& fp : items) fp->var_mode = var_mode_honey;
  refresh_window();
}

void Tfit_parameter_list::limits_from_sliders() {
  for (auto& fp : items)
    if (fp->the_slider) {
      // Parameters without a slider keep their limits.
      fp->range_min = fp->the_slider->current_minimum();
      fp->range_max = fp->the_slider->current_maximum();
    }
  refresh_window();
}

void Tfit_parameter_list::slider_of_selected_row() {
  fit_parameter* fp = item(grid_row - 1);
  // A formula parameter gets no slider, since compute_slaves would overwrite whatever the slider
  // sets.
  if (!fp || fp->var_mode == var_mode_formula) return;
  fp->create_slider(this);
  fp->show_slider();
}

void Tfit_parameter_list::honey_mode_mobility_of_selected_row() {
  fit_parameter* fp = item(grid_row - 1);
  if (!fp) return;
  number_refusals refusals;
  refusals.not_a_number = [](const std::string& answer) {
    return "Error: " + answer + " could not be converted to a number.";
  };
  refusals.out_of_range = [](const std::string&) { return std::string("Error: The value must be positive!"); };
  // Zero is refused as well as negative numbers. Without an answer the mobility stays as it was.
  if (auto v = ask_single(fp->name(), "Enter new value for honey mode mobility: ",
                          single_to_string(fp->honey_mode_mobility, 10, 5), {.minimum = 0.0, .minimum_excluded = true},
                          refusals))
    fp->honey_mode_mobility = *v;
}

void Tfit_parameter_list::show_original_parameter_name() {
  if (const fit_parameter* fp = item(grid_row - 1))
    user_interaction_service().show_message("Fit parameter", fp->original_name(), message_kind::information);
}

// ---------------------------------------------------------------------------
// persistence

void Tfit_parameter_list::store_config(object_stream& stream) {
  Tgeneric_vexor_object::store_config(stream);
  // The widths exist only from one file generation on; load_config tests the same gate. Exactly
  // col_count numbers must be written because the reader expects that many, so a missing width is
  // filled with 100.
  if (generation_from(program_object_version, gate_column_widths))
    for (int c = 0; c < col_count; ++c)
      stream.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  stream.write_count16(items.size(), "fit parameters");
  for (const auto& fp : items) {
    // The binding precedes the record of the same item because loading has to bind the parameter
    // before it reads the rest.
    stored_binding(*fp).store(stream);
    fp->store_config(stream);
  }
  store_prefit_settings_to_stream(stream);
}

// The stored positions are resolved at once against the current source lists, so materials,
// layers, spectra, masters and stacks must be in place before this runs; a position that finds
// nothing gives an invalid parameter.
void Tfit_parameter_list::load_config(object_stream& stream) {
  // The fit's worker reads and sets the parameters while it runs.
  if (fit_runs()) throw load_refused(fit_runs_message);
  const root_part_record root = vexor_object::read_root_part(stream);
  std::vector<std::int32_t> widths;
  if (generation_from(file_object_version, gate_column_widths)) {
    stream.require(static_cast<std::size_t>(col_count), 4, "column widths");
    for (int c = 0; c < col_count; ++c) widths.push_back(stream.read_i32());
  }
  const int n = stream.read_count16(min_fit_parameter_record, "fit parameters");
  // Everything is read into new objects first; the list changes only when
  // the whole record was read.
  std::vector<std::unique_ptr<fit_parameter>> fresh;
  for (int i = 0; i < n; ++i) {
    const fit_parameter_binding b = fit_parameter_binding::read(stream);
    auto fp = std::make_unique<fit_parameter>();
    // Activation comes before the record is read, so stored settings replace the defaults it
    // derives, not the other way round.
    activate_fit_parameter(*fp, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
    fp->load_config(stream);
    fresh.push_back(std::move(fp));
  }
  load_prefit_settings_from_stream(stream);
  apply_root_part(root);
  // A record from before the width gate brings no widths, and the present ones stay.
  if (!widths.empty()) col_widths = widths;
  // The old parameters and their sliders are destroyed here, and pointers to them end with this
  // line. An exception thrown while reading leaves the items as they were.
  items = std::move(fresh);
  sync_rows();
  // Row 0 is the header, so no parameter is selected and commands for the selected row do nothing
  // until the user picks one.
  grid_row = 0;
  data_changed = true;
  refresh_window();
}
