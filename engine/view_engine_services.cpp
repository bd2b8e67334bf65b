// What the views, report windows and special computations ask of the
// engine: lists, results, devices, stacks, fit parameters and fluctuations.

#include "engine/engine_model.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/device_list.h"
#include "core/folders.h"
#include "core/path_names.h"
#include "core/timing.h"
#include "engine/automation_client.h"
#include "optical_constants/vacuum.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/susceptibility_terms.h"
#include "views/view_pages.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/engine_automation.h"
#include "engine/script_commands_automation.h"
#include "engine/bulk_analysis.h"
// ---------------------------------------------------------------------------
// view_engine and report_window_owner

int TVEXOR_98_main::list_size(view_source_list list) {
  // These counts set the valid range for list_item and list_position, so a new kind of list needs
  // a case in both switches. A kind without a case counts as empty.
  switch (list) {
    case view_source_list::materials: return the_df_list->item_count();
    case view_source_list::spectra: return the_spectra->count();
    case view_source_list::distributions: return distributions->item_count();
    case view_source_list::special_computations: return the_special_computations->item_count();
    case view_source_list::devices: return the_spectrometers->device_count();
    default: return 0;
  }
}

vexor_object* TVEXOR_98_main::list_item(view_source_list list, int i) {
  // Positions count from 0. A kind that list_size does not know has size 0, so it already ends
  // here with null.
  if (i < 0 || i >= list_size(list)) return nullptr;
  const auto k = static_cast<std::size_t>(i);
  switch (list) {
    case view_source_list::materials: return the_df_list->the_list[k].get();
    case view_source_list::spectra: return the_spectra->spectrum(i);
    case view_source_list::distributions: return distributions->the_list[k].get();
    case view_source_list::special_computations: return the_special_computations->the_list[k].get();
    case view_source_list::devices: return the_spectrometers->the_field_of_object_by_index(i);
    default: return nullptr;
  }
}

int TVEXOR_98_main::list_position(view_source_list list, const vexor_object* object) {
  // Compares by address with what list_item hands out, so both methods agree on position and
  // identity; -1 means not in the list.
  for (int i = 0; i < list_size(list); ++i)
    if (list_item(list, i) == object) return i;
  return -1;
}

std::string TVEXOR_98_main::view_selected_fit_parameter_set() {
  // The selected row counts from 1. Row 0 or a row beyond the last set means no selection and
  // gives an empty name.
  if (!fp_sets || fp_sets->grid_row < 1 || fp_sets->grid_row > fp_sets->no_fp_sets()) return {};
  return fp_sets->fp_set_name(fp_sets->grid_row);
}

std::string TVEXOR_98_main::view_device_status_text() {
  return the_spectrometers ? the_spectrometers->status_text() : std::string();
}

int TVEXOR_98_main::result_count(result_list list) {
  // Here and in the other result methods, each kind other than optical_functions is taken as the
  // final numbers.
  if (list == result_list::optical_functions) return the_functions ? the_functions->no_functions() : 0;
  return final_numbers ? final_numbers->no_final_numbers() : 0;
}

const void* TVEXOR_98_main::result_object(result_list list, int i) {
  // The identity is the object root, as deletions pass it.
  if (list == result_list::optical_functions)
    return the_functions ? static_cast<const vexor_object*>(the_functions->function(i + 1)) : nullptr;
  // A void pointer keeps exactly the address it was made from, and a base part may lie at another
  // address than the whole object. Both lists therefore convert to vexor_object first, or
  // comparisons with a deleted object could miss.
  return final_numbers ? static_cast<const vexor_object*>(final_numbers->number(i + 1)) : nullptr;
}

std::string TVEXOR_98_main::result_name(result_list list, int i) {
  // The result methods count from 0 and the accessors they call from 1: result 0 is function 1.
  if (list == result_list::optical_functions) return optical_function_name(i + 1);
  return final_number_name(i + 1);
}

double TVEXOR_98_main::result_value(result_list list, int i) {
  if (list == result_list::optical_functions) return optical_function(i + 1);
  return final_number_value(i + 1);
}

int TVEXOR_98_main::result_decimals(result_list list, int i) {
  if (list == result_list::optical_functions) return optical_function_decimals(i + 1);
  return final_number_decimals(i + 1);
}

void TVEXOR_98_main::draw_special_computation(vexor_object* computation, generic_view* element) {
  auto* sc = dynamic_cast<generic_special_computation*>(computation);
  if (!sc) return;
  // Set before draw_it, so the computation knows the element it is being drawn for.
  sc->my_view_object = element;
  drawing_state& d = drawing();
  // A colour box sets the page size from its axes, with a fifth of the length added: length 10 and
  // offset 2 give 1.2 * 10 + 2 = 14. Other computations draw with the page size already in the
  // shared drawing state.
  if (auto* box = dynamic_cast<color_box*>(sc)) {
    if (box->graphics_parameters) {
      const auto& g = *box->graphics_parameters;
      d.pagewidth = 1.2f * g.x_axis->len + g.x_axis->offset;
      d.pageheight = 1.2f * g.y_axis->len + g.y_axis->offset;
    }
    d.paint_mode = 10;
  }
  sc->draw_it();
  // Leaves pen 1 selected, whichever pen draw_it used last.
  select_pen(1);
}

vexor_object* TVEXOR_98_main::average_spectrum_of(vexor_object* computation) {
  auto* box = dynamic_cast<color_box*>(computation);
  // The box keeps ownership of the spectrum; the caller gets a plain pointer that must not be
  // deleted or kept beyond the box.
  return box ? box->average_spectrum.get() : nullptr;
}

// The vacuum material by its type (a gas derives from it but is none).
bool TVEXOR_98_main::is_vacuum_material(const vexor_object* material) {
  return material && material->type_spec == type_name_vacuum;
}

view_engine::external_fit_state TVEXOR_98_main::view_external_fit_state() {
  external_fit_state s;
  s.watched_folder = bulk_analysis_watched_folder();
  s.method = bulk_analysis().method;
  s.sample = bulk_analysis().sample;
  s.fits_to_do = std::to_string(bulk_analysis_number_of_fits_to_do());
  // An instance that does not answer counts as neither fitting nor timed.
  for (const auto& server : external_ole_servers) {
    // Declared outside the try block, so a failed call leaves the defaults or whatever was read
    // before it. If "fitting" answers true and the sample description then fails, the entry still
    // says fitting, with no description.
    external_server_state state;
    try {
      if (server) {
        // The timer is asked for only when the instance is not fitting, so timer_running keeps its
        // default during a fit.
        state.fitting = server->call("fitting").to_boolean();
        if (state.fitting) state.sample_description = server->get("sample_description").to_string();
        else state.timer_running = server->call("automation_timer_state").to_boolean();
      }
    } catch (const automation_error&) {
    }
    // Added after the catch and also for an empty pointer, so entry i here belongs to entry i of
    // external_ole_servers.
    s.servers.push_back(state);
  }
  return s;
}

std::string TVEXOR_98_main::view_fit_option_short_text(const std::string& option) {
  return fitparameter_var_mode_text_for_views(option);
}

generic_special_computation* TVEXOR_98_main::special_computation_at(int position) {
  return the_special_computations ? the_special_computations->computation(position) : nullptr;
}

// The element that drew the computation last, when it is still on a page
// (found by address among the pages' elements: one that went is never used).
generic_view* TVEXOR_98_main::synchronized_view_element(vexor_object* computation) {
  // Only a parameter variation remembers its element; other computations give null.
  auto* variation = dynamic_cast<special_computation_parameter_variation*>(computation);
  const vexor_object* element = variation ? variation->synchronized_view_object() : nullptr;
  if (!element || !views) return nullptr;
  // The remembered pointer is only compared, and the pointer returned is the one found on the
  // page. Both sides are compared as vexor_object, so the addresses refer to the same base.
  for (int p = 0; p < views->page_count(); ++p)
    if (TView_list* page = views->page(p))
      for (int i = 0; i < page->element_count(); ++i)
        if (generic_view* v = page->element(i); v && static_cast<const vexor_object*>(v) == element) return v;
  return nullptr;
}

void TVEXOR_98_main::recompute_special_computation(vexor_object* computation) {
  if (auto* sc = dynamic_cast<generic_special_computation*>(computation)) sc->re_compute();
}

fit_object* TVEXOR_98_main::layer_by_index(int index) {
  // The -1 that index_of_layer gives for an unknown layer is refused here, so its result can be
  // passed in directly.
  return stacks && index >= 0 && index < stacks->no_layers() ? stacks->get_layer(index) : nullptr;
}

int TVEXOR_98_main::index_of_layer(const fit_object* layer) {
  // An object that is no generic_layer gives a null pointer and so -1, the same as a layer that is
  // not found.
  const auto* l = dynamic_cast<const generic_layer*>(layer);
  return stacks && l ? stacks->layer_index(l) : -1;
}

int TVEXOR_98_main::term_count_of(vexor_object* material) { return fit_sources().term_count(material); }

fit_object* TVEXOR_98_main::term_of(vexor_object* material, int index) {
  return fit_sources().term(material, index);
}

void TVEXOR_98_main::mark_material_changed(vexor_object* material) {
  if (!material) return;
  // The material and its terms carry separate marks, and both have to be set for a change to be
  // noticed at either level.
  material->data_changed = true;
  fit_sources().mark_terms_changed(material);
}

int TVEXOR_98_main::master_parameter_count() { return masters ? masters->no_masters() : 0; }
master_parameter* TVEXOR_98_main::master_parameter_at(int index) {
  // Masters count from 0 here; a negative index, one past the end or a missing list gives null.
  return masters && index >= 0 && index < masters->no_masters() ? masters->master(index) : nullptr;
}

workbook_service* TVEXOR_98_main::view_batch_control_workbook() { return the_batch_control.get(); }

int TVEXOR_98_main::view_fit_parameter_count() { return the_fit_parameters ? the_fit_parameters->no_fit_parameters() : 0; }

view_engine::fit_parameter_row TVEXOR_98_main::view_fit_parameter(int i) {
  fit_parameter_row row;
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  // Without a parameter at this position the row goes back with its default values.
  if (!p) return row;
  // Grid rows count from 1, so parameter 0 is row 1. Column 1 supplies the value text and the
  // colour of the limits, column 2 the name and the colour of the bar.
  row.value_text = the_fit_parameters->cell_name(i + 1, 1);
  row.name_text = the_fit_parameters->cell_name(i + 1, 2);
  row.mode_text = p->var_mode_text_tiny();
  row.min_max_colour = the_fit_parameters->cell_color(i + 1, 1);
  row.bar_colour = the_fit_parameters->cell_color(i + 1, 2);
  row.mode_colour = p->var_mode_color();
  row.best_value = p->best_value;
  row.range_min = p->range_min;
  row.range_max = p->range_max;
  return row;
}

void TVEXOR_98_main::view_set_fit_parameter_limit(int i, bool maximum, double value) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  // Past this point only the chosen limit is written, narrowed to float; the best value and the
  // other limit stay as they are.
  if (!p) return;
  (maximum ? p->range_max : p->range_min) = static_cast<float>(value);
}

void TVEXOR_98_main::view_step_fit_parameter_mode(int i, int step) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return;
  // Only the sign of the step counts: 3 moves one mode forward just as 1 does.
  if (step > 0)
    p->increase_var_mode();
  else
    p->decrease_var_mode();
}

void TVEXOR_98_main::view_send_fit_parameter_value(int i, double value) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return;
  // Stored first, because send_best_value takes no argument and passes on what the parameter
  // holds.
  p->best_value = static_cast<float>(value);
  p->send_best_value();
}

std::int64_t TVEXOR_98_main::automation_time_ms() const {
  // Without an automation timer the time reads 0.
  return automation_timer_ ? automation_timer_->automation_time : 0;
}

void TVEXOR_98_main::show_next_view() {
  if (!views || views->page_count() < 1) return;
  // Pages count from 1 and wrap around: of 3 pages, 2 leads to 3 and 3 to 1. A selection beyond
  // the last page also returns to 1.
  views->grid_row = views->grid_row >= views->page_count() ? 1 : views->grid_row + 1;
  update_plot();
}

void TVEXOR_98_main::show_previous_view() {
  if (!views || views->page_count() < 1) return;
  // The reverse wrap: of 3 pages, 3 leads to 2 and 1 to 3. With no page selected (0) it goes to
  // the last one.
  views->grid_row = views->grid_row <= 1 ? views->page_count() : views->grid_row - 1;
  update_plot();
}

// The trailing slash lets callers append a file name directly. An empty folder stays empty, since
// a lone slash would mean the root folder.
std::string TVEXOR_98_main::configuration_folder() const {
  // The folder of the file actually opened, as decided at the load.
  return with_slash_unless_empty(configuration_in_use().folder());
}

int TVEXOR_98_main::stack_count() { return stacks ? stacks->item_count() : 0; }

const void* TVEXOR_98_main::stack_object(int index) {
  // Converted to vexor_object before it becomes a void pointer, for the same reason as in
  // result_object.
  return stacks ? static_cast<const vexor_object*>(stacks->stack(index)) : nullptr;
}

std::string TVEXOR_98_main::stack_caption(int index) {
  Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr;
  return c ? c->object_name : std::string();
}

bool TVEXOR_98_main::stack_sketch(int index, std::vector<sketch_layer>& out) {
  // Cleared before any early return, so a failed call never leaves the layers of an earlier sketch
  // behind.
  out.clear();
  Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr;
  if (!c) return false;
  // Set before the layer list is prepared, and not put back afterwards.
  c->flip_stack = false;
  if (!c->prepare_layer_list_new()) return false;
  // The sketch follows the prepared simple layers, not the rows of the stack, and skips null
  // entries. An index in the result is therefore no row number.
  for (simple_layer* l : c->simple_layer_list) {
    if (!l) continue;
    sketch_layer s;
    // The colour from the list is the default; the measured and inverted kinds below replace it.
    s.colour = l->color_in_list();
    s.incoherent = !l->coherent;
    s.rough = l->roughness_layer_ptr != nullptr;
    s.thickness_cm = l->thickness;
    s.material_text = l->string_out(2);
    // This text stands for a layer without a material, and the sketch shows no label for it.
    if (s.material_text == "Not linked") s.material_text.clear();
    s.thickness_text = l->string_out(3);
    // The order of the tests decides the kind, as a layer may pass more than one cast. An inverted
    // layer is classed by its original: a plate, any other original, or none at all.
    if (auto* inverted = dynamic_cast<inverted_measured_coating*>(l)) {
      if (dynamic_cast<Plate_measured*>(inverted->the_original))
        s.kind = sketch_layer::inverted_plate;
      else if (inverted->the_original)
        s.kind = sketch_layer::inverted_coating;
      else
        s.kind = sketch_layer::inverted_other;
      // The colour shown is that of the original, not of the inverted layer around it. Without an
      // original the list colour stays.
      if (inverted->the_original) s.colour = inverted->the_original->my_color;
    } else if (dynamic_cast<Plate_measured*>(l)) {
      s.kind = sketch_layer::measured_plate;
      s.colour = l->my_color;
    } else if (dynamic_cast<measured_coating*>(l)) {
      s.kind = sketch_layer::measured_coating;
      s.colour = l->my_color;
    }
    out.push_back(s);
  }
  // A stack that was prepared but yielded no layer counts as having no sketch.
  return !out.empty();
}

int TVEXOR_98_main::stack_index_of(const vexor_object* stack) {
  return stack && stacks ? stacks->index_of(stack) : -1;
}

int TVEXOR_98_main::stack_layer_count(int stack) {
  Tlayer_controller* c = stacks ? stacks->stack(stack) : nullptr;
  return c ? c->item_count() : 0;
}

std::string TVEXOR_98_main::stack_layer_name(int stack, int layer) {
  // The list is tested first because the_layer is called only when stacks exist. A layer that is
  // not found gives an empty name.
  generic_layer* l = stacks ? the_layer(stack, layer) : nullptr;
  return l ? l->my_name() : std::string();
}

bool TVEXOR_98_main::plot_layer_gradient(int stack, int layer, drawing_surface& canvas) {
  auto* gradient = dynamic_cast<concentration_gradient*>(stacks ? the_layer(stack, layer) : nullptr);
  // Any layer other than a gradient with a definition is left alone, and false tells the caller
  // that nothing was drawn.
  if (!gradient || !gradient->gradient_definition) return false;
  drawing_state& d = drawing();
  d.paint_mode = 10;
  // The drawing state is shared, so the page size is kept over do_plot and put back for whatever
  // is drawn next. The paint mode set above is not put back.
  const float saved_width = d.pagewidth, saved_height = d.pageheight;
  gradient->gradient_definition->do_plot(canvas);
  d.pagewidth = saved_width;
  d.pageheight = saved_height;
  return true;
}

void TVEXOR_98_main::show_layer_gradient(int stack, int layer) {
  auto* gradient = dynamic_cast<concentration_gradient*>(stacks ? the_layer(stack, layer) : nullptr);
  if (gradient && gradient->gradient_definition) gradient->gradient_definition->show();
}

void TVEXOR_98_main::show_stack_editor(int index) {
  if (Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr) c->show();
}

void TVEXOR_98_main::view_show_fit_parameter_list() {
  if (the_fit_parameters) the_fit_parameters->show();
}

bool TVEXOR_98_main::view_list_table(vexor_object* list, list_view_table& table) {
  // The caller's table is emptied first, so a list of another type returns false with no old rows
  // or columns left.
  table = {};
  if (auto* quantities = dynamic_cast<Tint_quant_list*>(list)) {
    table.quantity_table = true;
    for (int i = 0; i < quantities->item_count(); ++i) {
      const integral_quantity* q = quantities->item(i);
      // Null entries are left out of the rows, but item_count below still counts them and can be
      // larger than the number of quantities.
      if (!q) continue;
      table.quantities.push_back({q->name_plus_unit(), q->value_string_no_unit(), q->target_value_string_no_unit(),
                                  q->gives_numerical_value(), q->optimization});
    }
    table.item_count = quantities->item_count();
    return true;
  }
  // Rows and columns of a stack count from 1. A stack with 2 layers and 3 columns gives 3 column
  // descriptions and 2 rows of 3 cells.
  if (auto* stack = dynamic_cast<Tlayer_controller*>(list)) {
    for (int c = 1; c <= stack->list_view_no_columns(); ++c)
      table.columns.push_back({stack->list_view_header(c), stack->list_view_column_offset_fraction(c),
                               stack->list_view_column_width_fraction(c), stack->list_view_column_alignment(c)});
    for (int r = 1; r <= stack->item_count(); ++r) {
      std::vector<std::string> cells;
      for (int c = 1; c <= stack->list_view_no_columns(); ++c) cells.push_back(stack->list_view_content(r, c));
      table.rows.push_back(std::move(cells));
    }
    table.item_count = stack->item_count();
    return true;
  }
  return false;
}

// This and the accessors that follow require their lists to exist; result_count tests for them
// itself.
int TVEXOR_98_main::no_fit_parameters() { return the_fit_parameters->no_fit_parameters(); }
// Fit parameters are numbered from 1 here and from 0 in the list: fitparameter(1) reads entry 0.
double TVEXOR_98_main::fitparameter(int i) { return the_fit_parameters->fit_parameter_value(i - 1); }
std::string TVEXOR_98_main::fitparameter_name(int i) { return the_fit_parameters->fit_parameter_name(i - 1); }
int TVEXOR_98_main::fitparameter_decimals(int i) {
  fit_parameter* p = the_fit_parameters->item(i - 1);
  return p ? p->decimals : 0;
}
int TVEXOR_98_main::no_optical_functions() { return the_functions->no_functions(); }
// The function list itself counts from 1, so the number goes through unchanged, unlike that of the
// fit parameters. An unknown number gives 0 or an empty name.
double TVEXOR_98_main::optical_function(int i) {
  auto* f = the_functions->function(i);
  return f ? f->the_value : 0.0;
}
std::string TVEXOR_98_main::optical_function_name(int i) {
  auto* f = the_functions->function(i);
  return f ? f->output_name() : std::string();
}
int TVEXOR_98_main::optical_function_decimals(int i) {
  auto* f = the_functions->function(i);
  return f ? f->decimals : 0;
}
int TVEXOR_98_main::no_final_numbers() { return final_numbers->no_final_numbers(); }
double TVEXOR_98_main::final_number_value(int i) { return final_numbers->final_number_value(i); }
std::string TVEXOR_98_main::final_number_name(int i) { return final_numbers->final_number_name(i); }
int TVEXOR_98_main::final_number_decimals(int i) { return final_numbers->final_number_decimals(i); }
report_window_owner::measurement_series TVEXOR_98_main::measurement_series_state() {
  // Filled by position, so the order must follow the fields of measurement_series.
  return {engine_settings::measurement_series_product, engine_settings::measurement_series_sample,
          engine_settings::measurement_series_n, engine_settings::measurement_series_count};
}

void TVEXOR_98_main::fl_backup_values() {
  // A list that does not exist enters as null and is skipped. Values must be backed up before
  // fl_random_values or the single high and low settings change them.
  for (object_list* list : std::initializer_list<object_list*>{the_df_list.get(), stacks.get(), the_spectra.get(), masters.get()})
    if (list) list->fl_backup_values();
}

void TVEXOR_98_main::fl_restore_values() {
  // Must name the same lists as fl_backup_values; a list missing here would keep its varied
  // values.
  for (object_list* list : std::initializer_list<object_list*>{the_df_list.get(), stacks.get(), the_spectra.get(), masters.get()})
    if (list) list->fl_restore_values();
}

int TVEXOR_98_main::no_fluctuating_quantities() {
  // Fluctuating quantities are numbered through: those of the stacks first, then those of the
  // master parameters.
  return (stacks ? stacks->no_fluctuating_quantities() : 0) + (masters ? masters->no_fluctuating_quantities() : 0);
}

void TVEXOR_98_main::fl_random_values() {
  if (stacks) stacks->fl_random_values();
  if (masters) masters->fl_random_values();
}

namespace {
// which: 1 high, 0 remembered, -1 low value of fluctuating quantity i.
void set_fluctuating_quantity(Tlayer_stack_list* stacks, Tmaster_parameters* masters, int i, int which) {
  // With 3 quantities in the stacks, number 2 goes to the stacks and number 5 to the masters as
  // their number 2. Number 0 or a negative one does nothing. Without stacks n is 0 and the masters
  // start at 1.
  const int n = stacks ? stacks->no_fluctuating_quantities() : 0;
  if (i >= 1 && i <= n) {
    if (which > 0) stacks->fl_hi_value(i);
    else if (which < 0) stacks->fl_lo_value(i);
    else stacks->fl_original_value(i);
  } else if (i > n && masters) {
    if (which > 0) masters->fl_hi_value(i - n);
    else if (which < 0) masters->fl_lo_value(i - n);
    else masters->fl_original_value(i - n);
  }
}
}  // namespace

// The three setters share one routing function, so high, remembered and low always reach the same
// quantity for the same number.
void TVEXOR_98_main::fl_hi_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, 1); }
void TVEXOR_98_main::fl_original_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, 0); }
void TVEXOR_98_main::fl_lo_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, -1); }

vexor_object* TVEXOR_98_main::spectrum_by_name(const std::string& name) {
  return the_spectra ? the_spectra->object_by_name(name) : nullptr;
}

void TVEXOR_98_main::special_computation_progress(const std::string& text) {
  // The label is set before update_plot, so that the redraw can already show the new text.
  if (views) views->set_label("status", text);
  show_fit_label(text);
  update_plot();
  // Input handled here can run other actions while the computation is still under way, so its
  // state must be consistent whenever it reports progress.
  Delay(1);  // pending window input is handled
}
