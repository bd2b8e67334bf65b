/*
 * Ties a fit parameter to the model value it stands for, in a material, term, layer, stack,
 * spectrum or master parameter, and converts between that value and its grid, slider, option
 * string and workbook forms. `mode` selects the source and `var_mode` the way the fit varies it.
 * Reads pass through read_source into best_value, and writes go through send_best_value, which
 * stores the value and marks data as changed but leaves the recalculation to the pipeline. Grid
 * and slider show values multiplied by `factor`, while best_value and the range stay in model
 * units. The slave parameter part adds a function, parsed on demand, and an x/y lookup table.
 */
#include "fitting/fit_parameter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/fit_object.h"
#include "core/master_parameters.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/workbook_service.h"
#include "fitting/fit_engine_services.h"
#include "optical_constants/susceptibility_terms.h"

bool honey_mode_use_global_mobility = true;
float honey_mode_global_mobility = 0.02f;

namespace {

// The static lives inside the function so that it exists at the first call, even when a factory is
// installed during the start-up of another source file. It stays empty until then, and
// create_slider tests for that.
fit_parameter_slider_factory& slider_factory() {
  static fit_parameter_slider_factory factory;
  return factory;
}

// Packs as 0x00BBGGRR, red in the lowest byte: rgb(100, 100, 0) gives 0x006464. Each component
// must lie in 0 to 255, since a larger one would spill into its neighbour.
constexpr std::uint32_t rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// One row of mode_table. Rows are found by position alone, so their order has to follow the mode
// numbers.
struct var_mode_texts {
  const char* long_text;
  const char* dialog_text;
  const char* view_label;
  const char* tiny;
  std::uint32_t colour;
};

// Modes -1 to 10; mode 1 shows its formula instead of the long text.
const var_mode_texts mode_table[] = {
    {"Frozen", "Frozen", "Frozen", "F", rgb(128, 128, 128)},
    {"Downhill simplex", "Downhill simplex", "Downhill", "D", rgb(255, 0, 0)},
    {"", "", "", "U", rgb(255, 255, 255)},
    {"Grid (10 points)", "Grid (10 points)", "Grid 10 pts", "10", rgb(100, 100, 0)},
    {"Grid (20 points)", "Grid (20 points)", "Grid 20 pts", "20", rgb(130, 130, 0)},
    {"Grid (50 points)", "Grid (50 points)", "Grid 50 pts", "50", rgb(160, 160, 0)},
    {"Grid (100 points)", "Grid (100 points)", "Grid 100 pts", "100", rgb(190, 190, 0)},
    {"Start at low limit", "Start at low limit", "Low limit", "Low", rgb(0, 100, 100)},
    {"Start at interval center", "Start at interval center", "Center", "Cen", rgb(0, 150, 150)},
    {"Start at high limit", "Start at high limit", "High limit", "Hi", rgb(0, 200, 200)},
    {"Grid (n points)", "Grid (n points)", "Grid n pts)", "UG", rgb(220, 220, 0)},
    {"Honey mode", "Honey mode", "Honey mode", "HM", rgb(255, 150, 150)},
};

// Row = mode + 1, so mode -1 reads row 0 and mode 10 reads row 11. Other modes give null, and
// callers then show the bare number. A new mode needs a new row, a new bound here and new wrap
// points in increase_var_mode and decrease_var_mode.
const var_mode_texts* texts_of(std::int32_t mode) {
  if (mode < -1 || mode > 10) return nullptr;
  return &mode_table[mode + 1];
}

// Without source lists the object's own name has to do. The object is dereferenced in that case,
// so callers test it for null first.
std::string caption_of(fit_source_lists* sources, vexor_object* object) {
  if (sources) return sources->caption(object);
  return object->object_name;
}

// Sorts x ascending and carries y along, so each pair stays together; y must be at least as long
// as x. Equal x values keep their order because only a strictly greater one is swapped. Example: x
// = 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3 in the first pass, and the second pass swaps nothing
// and ends the loop.
void sort_table(std::vector<float>& x, std::vector<float>& y) {
  // Neighbour swaps until a pass swaps nothing.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    // Written as i + 1 < size, because size - 1 would wrap around to a huge number for an empty
    // table.
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
      if (x[i] > x[i + 1]) {
        std::swap(x[i], x[i + 1]);
        std::swap(y[i], y[i + 1]);
        swapped = true;
      }
  }
}

}  // namespace

// Affects only sliders created afterwards; a parameter that already has one keeps it.
void set_fit_parameter_slider_factory(fit_parameter_slider_factory factory) { slider_factory() = std::move(factory); }

fit_parameter::fit_parameter() = default;
fit_parameter::~fit_parameter() = default;

// ---------------------------------------------------------------------------
// persistence

void fit_parameter::load_config(object_stream& stream) { fit_parameter_record::load_config(stream, mode); }

void fit_parameter::store_config(object_stream& stream) const { fit_parameter_record::store_config(stream, mode); }

// ---------------------------------------------------------------------------
// names

std::string fit_parameter::name() const { return short_name.empty() ? original_name() : short_name; }

// The name derived from the source, used while short_name is empty. A missing source object gives
// "-", an unknown mode "Noname". Layers and master parameters supply the whole name themselves;
// the other sources get ":" and their caption appended.
std::string fit_parameter::original_name() const {
  switch (mode) {
    case fit_source_material:
    case fit_source_susceptibility: {
      if (!df) return "-";
      // The term's name of the parameter; a material parameter without a
      // term has the material's name of it.
      std::string pname;
      if (const fit_object* t = term_source())
        pname = t->name_of_fit_parameter(parameter);
      else if (mode == fit_source_material)
        pname = df->name_of_fit_parameter(parameter);
      // A master model is named by its object name, as without sources.
      const bool own_name = !sources || (mode == fit_source_material && sources->is_master_model(df));
      return pname + ":" + (own_name ? df->object_name : sources->material_caption(df));
    }
    case fit_source_layer:
      return layer ? layer->name_of_fit_parameter(parameter) : "-";
    case fit_source_spectrum:
      return spectrum ? spectrum->name_of_fit_parameter(parameter) + ":" + caption_of(sources, spectrum) : "-";
    case fit_source_layer_stack:
      return layer_stack ? layer_stack->name_of_fit_parameter(parameter) + ":" + caption_of(sources, layer_stack)
                         : "-";
    case fit_source_master:
      return master ? master->get_name(parameter) : "-";
    default:
      return "Noname";
  }
}

// ---------------------------------------------------------------------------
// reading and writing the source

fit_object* fit_parameter::term_source() const {
  // For a parameter inside a Kramers-Kronig term the inner term owns the value, so it goes before
  // the outer `suscept`. Null means that the parameter has no term.
  if (my_kkr_suscept) return my_kkr_suscept;
  return suscept;
}

// Returns false without touching value or dec when the source object is missing, so callers can
// keep what they have.
bool fit_parameter::read_source(float& value, int& dec) const {
  // Generic because the source pointers have different types; the null test is thus written once
  // for all of them.
  const auto read = [&](auto* source) {
    if (!source) return false;
    source->get_fit_parameter(parameter, dec, value);
    return true;
  };
  switch (mode) {
    case fit_source_material:
    case fit_source_susceptibility:
      if (fit_object* t = term_source()) return read(t);
      // Only a material parameter may fall back to the material itself. A susceptibility parameter
      // without its term has no source to read.
      return mode == fit_source_material && read(df);
    case fit_source_layer:
      return read(layer);
    case fit_source_spectrum:
      return read(spectrum);
    case fit_source_master:
      if (!master) return false;
      // A master parameter takes the value before the decimals, the reverse of the other sources,
      // so it cannot go through `read`.
      master->get_fit_parameter(parameter, value, dec);
      return true;
    case fit_source_layer_stack:
      return read(layer_stack);
    default:
      return false;
  }
}

// Takes over both the value and the number of decimals from the source. Both locals start from the
// present members, so a source that leaves one of them unwritten changes nothing.
void fit_parameter::get_original_value() {
  float v = best_value;
  int d = decimals;
  if (!read_source(v, d)) return;
  best_value = v;
  decimals = d;
}

// Unlike get_original_value this refreshes the value only; the decimals chosen in the grid
// survive.
void fit_parameter::get_initial_value() {
  float v = best_value;
  int d = decimals;
  if (read_source(v, d)) best_value = v;
}

// Writes best_value into the source without recalculating the model, so several parameters can be
// sent before one update. A missing source object is skipped silently.
void fit_parameter::send_best_value() {
  switch (mode) {
    case fit_source_material:
    case fit_source_susceptibility: {
      if (!df) return;
      if (fit_object* t = term_source()) {
        t->set_fit_parameter(parameter, best_value);
        // The Kramers-Kronig material is looked up through the outer term, although the value went
        // into the inner one. Its recalculation must come after set_fit_parameter, or it would
        // still work with the previous value.
        if (my_kkr_suscept && sources)
          if (vexor_object* kkr = sources->kkr_material_of_term(suscept)) sources->kkr_recalc(kkr);
        // A changed term alone does not show in the material, so the term list is marked as well
        // as the material's data_changed.
        if (sources) sources->mark_terms_changed(df);
        df->data_changed = true;
      } else if (mode == fit_source_material) {
        df->set_fit_parameter(parameter, best_value);
        df->data_changed = true;
      }
      break;
    }
    case fit_source_layer:
      if (layer) layer->set_fit_parameter(parameter, best_value);
      break;
    case fit_source_spectrum:
      if (spectrum) {
        spectrum->set_fit_parameter(parameter, best_value);
        spectrum->data_changed = true;
      }
      break;
    case fit_source_master:
      if (master) {
        master->set_fit_parameter(parameter, best_value);
        master->data_changed = true;
      }
      break;
    case fit_source_layer_stack:
      if (layer_stack) {
        layer_stack->set_fit_parameter(parameter, best_value);
        layer_stack->data_changed = true;
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// grid edits

bool fit_parameter::accept_value(int index, const std::string& text) {
  float v = 0.0f;
  switch (index) {
    // Typed numbers are in displayed units: with factor 100, an entry of 5 is stored as 0.05. The
    // new value goes to the model at once. As in the other numeric cases, text that is no number
    // returns false and changes nothing.
    case 1:
      if (!number_from_string(trim(text), v)) return false;
      best_value = v / factor;
      send_best_value();
      return true;
    case 2:
      // Cut to the capacity of the short name. An empty entry brings back the derived name, since
      // name() then falls through to original_name.
      short_name = utf8_substr(text, 0, short_name_capacity);
      return true;
    case 3:
      // Outside formula mode the text is dropped, yet the edit still counts as accepted.
      if (var_mode == var_mode_formula) formula = text;
      return true;
    case 4:
      if (!number_from_string(trim(text), v)) return false;
      range_min = v / factor;
      return true;
    case 5:
      if (!number_from_string(trim(text), v)) return false;
      range_max = v / factor;
      return true;
    case 6:
      if (!number_from_string(trim(text), v)) return false;
      // The other edits divide by factor, so values near zero are refused. The negated comparison
      // also refuses NaN, which a plain <= test would let through.
      if (!(std::fabs(v) > 1e-8f)) return false;
      // best_value and the range stay in model units, so only their display changes: a stored 0.05
      // shows as 5 with factor 100 and as 50 with factor 1000.
      factor = v;
      return true;
    case 7: {
      std::int32_t d = 0;
      if (!integer_from_string(trim(text), d)) return false;
      decimals = d;
      return true;
    }
    default:
      return false;
  }
}

// Exact counterpart of set_best_value_applying_factor; both follow the same program setting. With
// it on and factor 100, a stored 0.05 is handed out as 5, and 5 handed in is stored as 0.05. With
// it off, both pass the model value unchanged.
float fit_parameter::best_value_applying_factor() const {
  return program_wide_settings().apply_factor_in_fit_parameter_transfers ? best_value * factor : best_value;
}

void fit_parameter::set_best_value_applying_factor(float v) {
  best_value = program_wide_settings().apply_factor_in_fit_parameter_transfers ? v / factor : v;
  send_best_value();
}

// ---------------------------------------------------------------------------
// variation modes and colours

void fit_parameter::increase_var_mode() { var_mode = var_mode >= 10 ? -1 : var_mode + 1; }
// Steps back through the modes and wraps from -1 to 10, mirroring increase_var_mode.
void fit_parameter::decrease_var_mode() { var_mode = var_mode <= -1 ? 10 : var_mode - 1; }

std::string fit_parameter::var_mode_text() const {
  // Must come before the table lookup, because the table row of the formula mode holds an empty
  // text.
  if (var_mode == var_mode_formula) return formula;
  if (const var_mode_texts* t = texts_of(var_mode)) return t->long_text;
  return integer_to_string(var_mode, 3);
}

std::string fit_parameter::var_mode_text_tiny() const {
  if (const var_mode_texts* t = texts_of(var_mode)) return t->tiny;
  return integer_to_string(var_mode, 3);
}

std::uint32_t fit_parameter::var_mode_color() const {
  if (const var_mode_texts* t = texts_of(var_mode)) return t->colour;
  return rgb(255, 255, 0);
}

std::string var_mode_view_label(std::int32_t mode) {
  if (const var_mode_texts* t = texts_of(mode)) return t->view_label;
  return integer_to_string(mode, 3);
}

std::string var_mode_dialog_text(std::int32_t mode) {
  if (const var_mode_texts* t = texts_of(mode)) return t->dialog_text;
  return integer_to_string(mode, 3);
}

// Anything that cannot be resolved, be it the source lists, the object or the mode, is drawn in
// silver.
std::uint32_t fit_parameter::draw_color(int column) const {
  if (!sources) return fit_colour_silver;
  switch (mode) {
    case fit_source_material:
      if (!df) return fit_colour_silver;
      // Tested before the master model branch, so an inner Kramers-Kronig term shows its own
      // colour in a master model too.
      if (my_kkr_suscept) return sources->term_colour(my_kkr_suscept);
      if (sources->is_master_model(df)) return sources->master_model_cell_colour(df, column, parameter);
      return sources->material_colour(df);
    case fit_source_susceptibility:
      if (!df) return fit_colour_silver;
      // Column 1 of a term parameter shows the colour of its material; the other columns show the
      // colour of the term.
      if (column == 1) return sources->material_colour(df);
      if (my_kkr_suscept) return sources->term_colour(my_kkr_suscept);
      if (suscept) return sources->term_colour(suscept);
      return fit_colour_silver;
    case fit_source_layer:
      return layer ? sources->layer_colour(layer) : fit_colour_silver;
    case fit_source_spectrum:
      return spectrum ? sources->parameter_colour(spectrum, parameter, column) : fit_colour_silver;
    case fit_source_layer_stack:
      return layer_stack ? sources->parameter_colour(layer_stack, parameter, column) : fit_colour_silver;
    case fit_source_master:
      return master ? static_cast<std::uint32_t>(master->color_in_list) : fit_colour_silver;
    default:
      return fit_colour_silver;
  }
}

bool fit_parameter::delete_ok(const void* object) const {
  // Has to come first: source pointers that are not set are null and would otherwise match, which
  // would refuse the deletion.
  if (object == nullptr) return true;
  const bool used = object == static_cast<const void*>(layer) || object == static_cast<const void*>(layer_stack) ||
                    object == static_cast<const void*>(df) || object == static_cast<const void*>(suscept) ||
                    object == static_cast<const void*>(my_kkr_suscept) ||
                    object == static_cast<const void*>(spectrum) || object == static_cast<const void*>(master);
  // The refusal is reported here, so a caller only needs to act on the result.
  if (used) show_error_message(fit_parameter_delete_refused_message);
  return !used;
}

// Gives "term position,-1,parameter". Parameter 4 of the term at position 2 gives "2,-1,4";
// sources addressed without a term give "-1,-1,4".
std::string fit_parameter::subobject_fitparameter_string() const {
  switch (mode) {
    case fit_source_susceptibility: {
      const int position = sources && df ? sources->term_position(df, suscept) : -1;
      return std::to_string(position) + ",-1," + std::to_string(parameter);
    }
    case fit_source_material:
    case fit_source_layer:
    case fit_source_spectrum:
    case fit_source_master:
    case fit_source_layer_stack:
      return "-1,-1," + std::to_string(parameter);
    default:
      return "test";
  }
}

// ---------------------------------------------------------------------------
// slider hooks

void fit_parameter::create_slider(Tfit_parameter_list* list) {
  // The slider is built once and reused; later calls only refresh its caption, decimals, list and
  // position. Without a factory, or when the factory returns none, the parameter simply has no
  // slider.
  if (!the_slider) {
    if (!slider_factory()) return;
    the_slider = slider_factory()(*this);
    if (!the_slider) return;
  }
  the_slider->set_caption(name());
  the_slider->set_decimals(decimals);
  the_slider->set_list(list);
  set_slider_position();
}

void fit_parameter::set_slider_position() {
  if (!the_slider) return;
  const int bmin = the_slider->bar_minimum(), bmax = the_slider->bar_maximum();
  // Equal limits would make the division below one by zero. The bar then stands in the middle,
  // with end texts 20 percent below and above the value: 8 and 12 for a displayed 10.
  if (range_max == range_min) {
    const float v = factor * best_value;
    the_slider->set_texts(single_to_string(v * 0.8f, 10, decimals), single_to_string(v * 1.2f, 10, decimals),
                          single_to_string(v, 10, decimals));
    the_slider->set_bar_position((bmin + bmax) / 2);
  } else {
    the_slider->set_texts(single_to_string(factor * range_min, 10, decimals),
                          single_to_string(factor * range_max, 10, decimals),
                          single_to_string(factor * best_value, 10, decimals));
    // Linear map of the range onto the bar: value 2 in the range 1 to 5 on a bar from 0 to 100
    // gives 25. The factor is left out because it would cancel. The result counts from 0 and is
    // not limited here, so a value outside the range gives a position beyond the ends.
    const double pos = static_cast<double>(best_value - range_min) * (bmax - bmin) / (range_max - range_min);
    the_slider->set_bar_position(static_cast<int>(std::lround(pos)));
  }
  the_slider->get_value();
}

void fit_parameter::show_slider() {
  if (the_slider) the_slider->show();
}

// ---------------------------------------------------------------------------
// option strings

std::string fitparameter_var_mode_text_for_views(const std::string& option) {
  // An option reads "mode,low,high", and a blank one gives an empty label.
  if (trim(option).empty()) return {};
  const std::int32_t mode = integer_from_string_null_as_default(trim(item_from_string_comma(option, 1)));
  const std::string low = trim(item_from_string_comma(option, 2));
  const std::string high = trim(item_from_string_comma(option, 3));
  std::string label = var_mode_view_label(mode);
  // Limits "0,0" stand for none and are not shown: "0,0,0" gives "Downhill", "0,1,2" gives
  // "Downhill [1,2]". The comparison is between texts, so "0.0,0.0" would be shown.
  if (!(low == high && low == "0")) label += " [" + low + "," + high + "]";
  return label;
}

fit_option_entries fit_option_entries_from_string(const std::string& option) {
  fit_option_entries e;
  if (trim(option).empty()) return e;
  e.mode = integer_from_string_null_as_default(trim(item_from_string_comma(option, 1)));
  e.minimum = trim(item_from_string_comma(option, 2));
  e.maximum = trim(item_from_string_comma(option, 3));
  // Limits count as used when their texts differ, which turns the "0,0" written by
  // fit_option_string back into "no limits".
  e.use_limits = e.minimum != e.maximum;
  return e;
}

// An empty string is a valid result, meaning frozen, whereas nullopt reports limits that are not
// numbers. Mode 2 with limits 1 and 5 gives "2,1,5", and without limits "2,0,0".
std::optional<std::string> fit_option_string(const fit_option_entries& e) {
  if (e.mode == var_mode_frozen) return std::string();
  std::string option = std::to_string(e.mode);
  if (!e.use_limits) return option + ",0,0";
  const std::string low = trim(e.minimum), high = trim(e.maximum);
  if (!string_is_number(low) || !string_is_number(high)) return std::nullopt;
  return option + "," + low + "," + high;
}

namespace {
fit_option_dialog_handler& fit_option_dialog() {
  static fit_option_dialog_handler handler;
  return handler;
}
}  // namespace

void set_fit_option_dialog_handler(fit_option_dialog_handler handler) { fit_option_dialog() = std::move(handler); }

// `option` is replaced only after the dialog was confirmed and its entries form a valid string. No
// handler, a cancelled dialog and non-numeric limits all return false and leave it as it was.
bool edit_fitparameter_options(std::string& option) {
  if (!fit_option_dialog()) return false;
  const auto entries = fit_option_dialog()(fit_option_entries_from_string(option));
  if (!entries) return false;
  const auto text = fit_option_string(*entries);
  if (!text) return false;
  option = *text;
  return true;
}

// ---------------------------------------------------------------------------
// slave parameter

void slave_parameter::load_config(object_stream& stream) {
  // Loading goes through a temporary record, which has the function and the table in its stream
  // layout. The shared fields are copied into it first and back afterwards; store_config takes the
  // same route in the other direction.
  slave_parameter_record r;
  static_cast<fit_parameter_record&>(r) = static_cast<const fit_parameter_record&>(*this);
  r.load_config(stream, mode);
  static_cast<fit_parameter_record&>(*this) = static_cast<const fit_parameter_record&>(r);
  the_function = r.the_function;
  lut_x = std::move(r.lut_x);
  lut_y = std::move(r.lut_y);
  // The parsed form still belongs to the previous text, so build_function has to parse again.
  function_changed = true;
}

void slave_parameter::store_config(object_stream& stream) const {
  slave_parameter_record r;
  static_cast<fit_parameter_record&>(r) = static_cast<const fit_parameter_record&>(*this);
  r.the_function = the_function;
  r.lut_x = lut_x;
  r.lut_y = lut_y;
  r.store_config(stream, mode);
}

// Only column 3, the function, can be edited. The text is not parsed here, so an entry that cannot
// be parsed is accepted as well.
bool slave_parameter::accept_value(int index, const std::string& text) {
  if (index != 3) return false;
  the_function = upper_case(text);
  function_changed = true;
  return true;
}

std::string slave_parameter::name() const {
  if (!df || !suscept) return {};
  return suscept->name_of_fit_parameter(parameter);
}

// Parses only when the text has changed, so it may be called before each evaluation at little
// cost. The flag is cleared last: should parsing throw, the next call tries again.
void slave_parameter::build_function() {
  if (!function_changed) return;
  func.reset();
  func = equation::FunktionsAnalyse(the_function);
  function_changed = false;
}

float slave_parameter::lut(float x) const { return lookup_table_value(lut_x, lut_y, x); }

// Takes over a new table sorted by x, with x and y of equal length. With fewer than two points it
// warns and keeps the present table.
void slave_parameter::set_table(std::vector<float> x, std::vector<float> y) {
  if (x.size() < 2) {
    show_error_message("Warning: not enough data points to create lookup table!");
    return;
  }
  sort_table(x, y);
  lut_x = std::move(x);
  lut_y = std::move(y);
}

void slave_parameter::import_workbook(workbook_service& wb) {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  std::vector<float> x, y;
  // Reads downwards from row r + 1 until the first blank x cell; x comes from column c + 1 and y
  // from c + 2. Only the x cell decides where the table ends.
  for (int row = r + 1; !trim(wb.read_cell_text(sheet, row, c + 1)).empty(); ++row) {
    x.push_back(static_cast<float>(wb.read_cell_number(sheet, row, c + 1)));
    y.push_back(static_cast<float>(wb.read_cell_number(sheet, row, c + 2)));
  }
  set_table(std::move(x), std::move(y));
}

// Row layout: x lies in row r + 1 and y lies k rows below, so several slave parameters can share
// one x row, each with its own k from 1 up. Values begin at column c + 2 because
// export_workbook_row puts its labels in c + 1.
void slave_parameter::import_workbook_row(workbook_service& wb, int k) {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  std::vector<float> x, y;
  for (int col = c + 2; !trim(wb.read_cell_text(sheet, r + 1, col)).empty(); ++col) {
    x.push_back(static_cast<float>(wb.read_cell_number(sheet, r + 1, col)));
    y.push_back(static_cast<float>(wb.read_cell_number(sheet, r + 1 + k, col)));
  }
  set_table(std::move(x), std::move(y));
}

// Writes the layout that import_workbook reads, so a table can be exported, edited and read back
// from the same cell.
void slave_parameter::export_workbook(workbook_service& wb) const {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  for (int i = 0; i < lut_n(); ++i) {
    wb.write_cell_number(sheet, r + 1 + i, c + 1, lut_x[static_cast<std::size_t>(i)]);
    wb.write_cell_number(sheet, r + 1 + i, c + 2, lut_y[static_cast<std::size_t>(i)]);
  }
}

// Calls with different k add one y row each below the common x row, which every call writes anew.
// With k = 3 the name and the values go to row r + 4.
void slave_parameter::export_workbook_row(workbook_service& wb, int k) const {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  wb.write_cell_text(sheet, r + 1, c + 1, "Slave parameter lookup table");
  wb.write_cell_text(sheet, r + 1 + k, c + 1, name());
  for (int i = 0; i < lut_n(); ++i) {
    wb.write_cell_number(sheet, r + 1, c + 2 + i, lut_x[static_cast<std::size_t>(i)]);
    wb.write_cell_number(sheet, r + 1 + k, c + 2 + i, lut_y[static_cast<std::size_t>(i)]);
  }
}

// Replaces y alone, so the new values pair with the present x by position, in ascending x. k picks
// the column: k = 1 reads c + 2, where export_workbook puts y.
void slave_parameter::import_workbook_y_only(workbook_service& wb, int k) {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  std::vector<float> y;
  for (int row = r + 1; !trim(wb.read_cell_text(sheet, row, c + 1 + k)).empty(); ++row)
    y.push_back(static_cast<float>(wb.read_cell_number(sheet, row, c + 1 + k)));
  // A different count would break the pairing with x, so the old table stays.
  if (static_cast<int>(y.size()) != lut_n()) {
    show_error_message("Warning: Incorrect number of data points. Lookup table has not been changed!");
    return;
  }
  lut_y = std::move(y);
}

// Values start at column c + 1, as this layout has no label column. It therefore matches
// export_workbook_row_y_only, not export_workbook_row, whose values start one column further
// right.
void slave_parameter::import_workbook_row_y_only(workbook_service& wb, int k) {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  std::vector<float> y;
  for (int col = c + 1; !trim(wb.read_cell_text(sheet, r + 1 + k, col)).empty(); ++col)
    y.push_back(static_cast<float>(wb.read_cell_number(sheet, r + 1 + k, col)));
  if (static_cast<int>(y.size()) != lut_n()) {
    show_error_message("Warning: Incorrect number of data points in workbook.\n\r" + std::to_string(lut_n()) +
                       " required, but " + std::to_string(y.size()) + " found.\n\rLookup table has not been changed!");
    return;
  }
  lut_y = std::move(y);
}

// Writes no x values, so the reader must already hold a table with the same number of points in
// the same order.
void slave_parameter::export_workbook_y_only(workbook_service& wb, int k) const {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  for (int i = 0; i < lut_n(); ++i) wb.write_cell_number(sheet, r + 1 + i, c + 1 + k, lut_y[static_cast<std::size_t>(i)]);
}

void slave_parameter::export_workbook_row_y_only(workbook_service& wb, int k) const {
  const std::string sheet = wb.active_sheet_name();
  const int r = wb.row(), c = wb.col();
  for (int i = 0; i < lut_n(); ++i) wb.write_cell_number(sheet, r + 1 + k, c + 1 + i, lut_y[static_cast<std::size_t>(i)]);
}
