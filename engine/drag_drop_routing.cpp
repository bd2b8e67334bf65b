/*
 * Turns a drag and drop into a change of the model: some functions describe what was picked up as
 * a drag_source, and process_dragdrop picks the action from that source and the drop_target. The
 * order of its tests matters, because quantity rows, term parameters and device channels are
 * settled before the kind of target is looked at in general. The handlers find out the concrete
 * types by dynamic_cast, change the objects held by the main window and refresh the windows
 * concerned. A result of true means that a route took the drop, not that something changed, since
 * several routes accept a drop and ignore it.
 */
#include "engine/drag_drop_routing.h"

#include <charconv>

#include "acquisition/acquisition_device.h"
#include "core/engine_services.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/type_registry.h"
#include "engine/configuration_database.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sources.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/material.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "layers/layer_stack_list.h"
#include "views/int_quant_view.h"
#include "views/field_view.h"
#include "views/layer_view.h"
#include "views/parameter_views.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

// Materials come as either of two classes, so both are tried. Null is not a material, because
// dynamic_cast of null gives null.
bool material_object(const vexor_object* o) {
  return dynamic_cast<const TDielectric_function*>(o) || dynamic_cast<const nv_dielectric_function*>(o);
}

// Does nothing for a null object or one without a window, so callers need not check whether a
// window is open.
void refresh(vexor_object* o) {
  if (!o) return;
  if (object_window* w = o->window()) w->refresh();
}

// ----- A2: fit parameters from the dragged object -----

bool fit_parameter_producers(TVEXOR_98_main& m, const drag_source& d) {
  // The list is dereferenced without a test: the caller gets here only when the drop target is
  // this very list.
  Tfit_parameter_list& list = *m.the_fit_parameters;
  fit_source_lists* sources = list.sources();
  vexor_object* s = d.source;
  if (!sources) return false;
  // 1 and 2: materials of the material list.
  if (material_object(s)) {
    // Fit parameters refer to a material by its position in the material list, so a material from
    // elsewhere is refused.
    const int index = m.the_df_list->index_of(s);
    if (index < 0) return false;
    add_fit_parameters(list, material_parameter_sources(*sources, index));
    return true;
  }
  // 3: a master parameter.
  if (dynamic_cast<master_parameter_item*>(s)) {
    const int index = m.masters->index_of(s);
    if (index < 0) return false;
    list.new_fit_parameter(4, index, -1, -1, -1);
    return true;
  }
  // 4: a layer stack or one of its layers (of a whole stack the parameters
  // of the standard selection).
  if (auto* stack = dynamic_cast<Tlayer_controller*>(s)) {
    // Layers are numbered through all stacks, and the offset is the number of this stack's first
    // layer. With offset 5, the layer at sub-item 2 is addressed as 7.
    const int offset = stack->my_offset();
    if (d.sub_item_index >= 0) {
      if (stack->item(d.sub_item_index))
        add_fit_parameters(list, layer_parameter_sources(*sources, offset + d.sub_item_index));
    } else {
      for (int i = 0; i < stack->item_count(); ++i)
        if (stack->item(i)) add_fit_parameters(list, layer_parameter_sources(*sources, offset + i, true));
    }
    // The drop counts as handled even if the sub-item names no existing layer; no parameter is
    // added then.
    return true;
  }
  // 5: a term list (or one term) of a model that is neither a
  // Kramers-Kronig material nor a master model.
  if (auto* terms = dynamic_cast<nv_susceptibility_controller*>(s)) {
    // The term list is not in the material list itself, so the material is found through its
    // owner, and a list without an owner is refused.
    vexor_object* owner = terms->owner;
    if (!owner || dynamic_cast<nv_KKR_df*>(owner)) return false;
    const int index = m.the_df_list->index_of(owner);
    if (index < 0 || !fit_parameters_from_terms(*sources, owner)) return false;
    add_fit_parameters(list, term_parameter_sources(*sources, index, d.sub_item_index));
    return true;
  }
  return false;
}

// ----- term parameters dragged out of a term grid -----

// A fit parameter of the fit parameter list per meant parameter.
void term_grid_fit_parameters(TVEXOR_98_main& m, const drag_source& d, int material) {
  for (int p : d.term_parameters)
    m.the_fit_parameters->new_fit_parameter(fit_source_susceptibility, material, d.sub_item_index, -1, p);
}

// The source is the material here, with the term in sub_item_index. The fit parameter grid and a
// page grid take any number of parameters, while a spectrum window or a slider takes exactly one.
bool drop_term_parameters(TVEXOR_98_main& m, const drag_source& d, const drop_target& t) {
  using control = drop_target::control;
  const int material = m.the_df_list ? m.the_df_list->index_of(d.source) : -1;
  if (material < 0 || !m.the_fit_parameters) return false;
  vexor_object* owner = t.window_object;
  if (t.kind == control::grid && owner == m.the_fit_parameters.get()) {
    term_grid_fit_parameters(m, d, material);
    refresh(m.the_fit_parameters.get());
    return true;
  }
  if (auto* page = dynamic_cast<TView_list*>(owner); page && t.kind == control::grid) {
    for (int p : d.term_parameters) {
      // The new view is picked up as the last element of the page, which relies on new_item
      // appending. The cast skips anything that is not a parameter view.
      page->new_item("Parameter view");
      generic_view* last = page->element_count() > 0 ? page->element(page->element_count() - 1) : nullptr;
      if (auto* view = dynamic_cast<parameter_view*>(last)) view->set_suscept_parameter(material, d.sub_item_index, p);
    }
    refresh(page);
    return true;
  }
  // One parameter onto a simulated spectrum's window or a slider: a fit
  // parameter with its slider.
  const bool onto_spectrum = dynamic_cast<TSpectrum_simulation*>(owner) && t.kind != control::slider;
  if ((!onto_spectrum && t.kind != control::slider) || d.term_parameters.size() != 1) return false;
  Tfit_parameter_list& list = *m.the_fit_parameters;
  term_grid_fit_parameters(m, d, material);
  // The lists are updated before the count is read. Rows count from 1, so the count is also the
  // row of the parameter just added (with three parameters, row 3), and slider_of_selected_row
  // then works on that row.
  list.update_lists();
  list.grid_row = list.no_fit_parameters();
  list.slider_of_selected_row();
  refresh(&list);
  return true;
}

// ----- A1: view pages -----

std::string element_type_for(TVEXOR_98_main& m, const drag_source& d) {
  // An empty result means that there is no view for the source. The caller then accepts the drop
  // without creating anything.
  vexor_object* s = d.source;
  if (material_object(s) || dynamic_cast<TSpectrum_simulation*>(s)) return "Field view";
  // A negative sub-item stands for the whole stack, 0 or more for one of its layers.
  if (dynamic_cast<Tlayer_controller*>(s)) return d.sub_item_index < 0 ? "Layer stack view" : "Layer view";
  if (dynamic_cast<generic_spectrometer*>(s)) return "Spectrometer view";
  if (dynamic_cast<generic_special_computation*>(s)) return "Special computation view";
  if (dynamic_cast<optical_function*>(s)) return "Optical function view";
  if (dynamic_cast<final_number*>(s)) return "Final number view";
  if (s == m.the_fit_parameters.get()) return "Fit parameters";
  // The lists are recognised by address, not by type. The test of s stops a null source from
  // matching a quantity list that does not exist.
  if (s == m.int_quants.get() && s) return "List view";
  if (dynamic_cast<master_parameter_item*>(s)) return "Parameter view";
  return {};
}

// An existing element in the row gets the first chance to take the source. If there is none or it
// does not suit, a new element is created.
bool drop_on_page(TVEXOR_98_main& m, TView_list& page, const drag_source& d, int row) {
  vexor_object* s = d.source;
  // Grid rows count from 1 and elements from 0. Row 0 or a row below the last element leaves the
  // pointer null, which leads to a new element.
  generic_view* element = row >= 1 && row <= page.element_count() ? page.element(row - 1) : nullptr;
  const bool plottable = material_object(s) || dynamic_cast<TSpectrum_simulation*>(s) ||
                         dynamic_cast<generic_spectrometer*>(s) || dynamic_cast<Tlayer_controller*>(s) ||
                         dynamic_cast<color_box*>(s);
  if (element && plottable) {
    if (auto* field = dynamic_cast<field_view*>(element)) {
      // A colour box is not drawn itself: the field takes its average spectrum and also remembers
      // the box the spectrum belongs to.
      if (auto* box = dynamic_cast<color_box*>(s)) {
        field->take_source(box->average_spectrum.get());
        field->special_computation_object = box;
      } else if (!dynamic_cast<generic_spectrometer*>(s)) {
        // A device shows its spectra through its controller window only
        // (the double spectrometer's); no driver here has one.
        field->take_source(s);
      }
      refresh(&page);
      return true;
    }
  }
  // Only an object_list can replace the source of a list view; other sources go on to the creation
  // of a new element.
  if (element && dynamic_cast<object_list*>(s) && element->type_spec == "List view") {
    element->take_source(s);
    refresh(&page);
    return true;
  }
  // A new element at (30, 30) pixels of the page (a list view at (30, 20)).
  const std::string type = element_type_for(m, d);
  if (type.empty() || !object_types().knows(view_element_family, type)) return true;
  // A parameter view is made by new_item, without a position, and then given its source; the other
  // types go through create_view_element.
  if (type == "Parameter view") {
    auto* view = static_cast<generic_view*>(page.new_item(type));
    if (view) view->take_source(s);
    refresh(&page);
    return true;
  }
  vexor_object* source = s;
  if (auto* stack = dynamic_cast<Tlayer_controller*>(s); stack && d.sub_item_index >= 0) {
    // The element of one layer takes the stack; the layer is the sub-item.
    source = stack;
  }
  generic_view* created = page.create_view_element(type, source, 30, type == "List view" ? 20 : 30);
  // The cast also covers a failed creation and elements of other types, which have no layer to
  // set. The layer is given as the index of its stack plus the position within it.
  if (auto* layer = dynamic_cast<layer_view*>(created); layer && d.sub_item_index >= 0)
    layer->take_layer(m.the_layer_controller_index(source), d.sub_item_index);
  refresh(&page);
  return true;
}

// ----- A3: a material onto a layer of a stack -----

bool drop_on_stack(Tlayer_controller& stack, const drag_source& d, int row) {
  // Returning false lets process_dragdrop go on to the routes after the grids.
  if (!material_object(d.source)) return false;
  // A row outside the stack, or a layer that is not a simple_layer, leaves the stack unchanged,
  // yet the drop counts as handled.
  if (row >= 1 && row <= stack.item_count())
    if (auto* layer = dynamic_cast<simple_layer*>(stack.item(row - 1))) {
      layer->df_ptr = dynamic_cast<dielectric_function_link*>(d.source);
      refresh(&stack);
    }
  return true;
}

void assign_stack(TSpectrum_simulation& spectrum, Tlayer_controller& stack) {
  // The spectrum refers to the stack itself, not to a copy, so later changes of the stack concern
  // this spectrum too.
  spectrum.layer_stack = &stack;
  refresh(&spectrum);
}

// A device's channel dragged from the device list window.
bool drop_channel(TVEXOR_98_main& m, generic_spectrometer& device, int channel, const drop_target& t) {
  using control = drop_target::control;
  // Channels count from 1 up to and including no_spectra.
  if (channel < 1 || channel > device.no_spectra) return false;
  vexor_object* owner = t.window_object;
  // The test of owner keeps a null target from matching a spectra list that does not exist.
  if (t.kind == control::grid && owner && owner == static_cast<vexor_object*>(m.the_spectra.get())) {
    TSpectrum_simulation* spectrum = t.row >= 1 ? m.the_spectra->spectrum(t.row - 1) : nullptr;
    if (!spectrum) return false;
    assign_spectrometer(m, *spectrum, device, channel);
    return true;
  }
  if (t.kind == control::grid && owner) {
    if (auto* page = dynamic_cast<TView_list*>(owner)) {
      generic_view* element = t.row >= 1 && t.row <= page->element_count() ? page->element(t.row - 1) : nullptr;
      // Only an existing spectrometer view takes the drop; no element is created here. The view
      // receives the device, not the channel.
      if (!element || element->type_spec != "Spectrometer view") return false;
      element->take_source(&device);
      refresh(page);
      return true;
    }
  }
  // Any kind of control in a spectrum's window will do, as the kind is not tested here.
  if (auto* spectrum = dynamic_cast<TSpectrum_simulation*>(owner)) {
    assign_spectrometer(m, *spectrum, device, channel);
    return true;
  }
  return false;
}

}  // namespace

// Parses and checks the text of a term grid drag; an empty source means refused. "2;0;1,3" gives
// the material at index 2, its term 0 and the parameters 1 and 3.
drag_source term_parameters_source(TVEXOR_98_main& m, const std::string& text) {
  // "material;term;p1,p2,..."
  std::vector<int> numbers;
  const char* at = text.data();
  const char* end = at + text.size();
  int separators = 0;
  while (at < end) {
    int value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    // Blanks, missing numbers and values too large for int all end here, and nothing of the text
    // is used.
    if (error != std::errc()) return {};
    numbers.push_back(value);
    at = next;
    if (at == end) break;
    if (*at == ';') {
      // The first semicolon must follow exactly one number and the second exactly two, so "1,2;3"
      // and "1;2;3;4" are refused. Commas are allowed only after the second semicolon.
      if (++separators > 2 || numbers.size() != static_cast<std::size_t>(separators)) return {};
    } else if (*at != ',' || separators != 2) {
      return {};
    }
    ++at;
  }
  // At least three numbers are needed, so "2;0;" without a parameter is refused.
  if (separators != 2 || numbers.size() < 3 || !m.the_df_list) return {};
  drag_source d;
  // item_of_row counts from 1, the index in the text from 0: index 2 becomes row 3.
  d.source = m.the_df_list->item_of_row(numbers[0] + 1);
  d.sub_item_index = numbers[1];
  d.term_parameters.assign(numbers.begin() + 2, numbers.end());
  // The term and its parameters must exist, in a material whose fit
  // parameters are those of its terms.
  fit_source_lists* sources = m.the_fit_parameters ? m.the_fit_parameters->sources() : nullptr;
  // Any missing link (no fit parameter list, no sources, an unsuitable material) makes this null,
  // and the test of term below refuses the drag.
  const nv_susceptibility_controller* terms =
      sources && fit_parameters_from_terms(*sources, d.source) ? term_list_of(d.source) : nullptr;
  const susceptibility* term = terms ? terms->term(d.sub_item_index) : nullptr;
  if (!term) return {};
  // Parameter numbers count from 1. One number out of range refuses the whole drag, not just that
  // parameter.
  for (int p : d.term_parameters)
    if (p < 1 || p > term->no_of_fit_parameters()) return {};
  return d;
}

// Translates a layer number running through all stacks into a stack and a position in it. For a
// stack of four layers with offset 3, number 5 gives sub-item 2. If no stack holds the number, the
// source stays null.
drag_source layer_row_source(TVEXOR_98_main& m, int running_index) {
  drag_source d;
  for (int i = 0; m.stacks && i < m.stacks->item_count(); ++i) {
    Tlayer_controller* stack = m.stacks->stack(i);
    if (!stack) continue;
    const int k = running_index - stack->my_offset();
    if (k >= 0 && k < stack->item_count()) {
      d.source = stack;
      d.sub_item_index = k;
      return d;
    }
  }
  return d;
}

void assign_spectrometer(TVEXOR_98_main& m, TSpectrum_simulation& spectrum, generic_spectrometer& device,
                         int channel) {
  // The link is stored first, because the position on the next line is looked up from it. The
  // index and the channel are set together with it, so that all three describe the same recording.
  spectrum.my_spectrometer = device.spectrum_link();
  spectrum.spectrometer_index = m.spectrometer_position(spectrum.my_spectrometer);
  spectrum.spectrometer_spectrum_index = channel;
  refresh(&spectrum);
  user_interaction_service().show_message(
      "Spectrometer",
      "Spectrometer " + device.object_name + " (recording " + device.name_of_spectrum(channel) +
          ") assigned to spectrum " + spectrum.object_name + "!",
      message_kind::information);
}

// Builds the source for a tree node. The parent decides: for a spectrometer, a stack or a term
// list the parent becomes the source and the node only its sub-item; under other parents the
// node's own object is the source, with sub-item -1.
drag_source drag_source_of(TVEXOR_98_main& m, vexor_object* node_object, vexor_object* parent_object,
                           const std::string& caption, int row_in_parent) {
  (void)m;
  drag_source d;
  if (parent_object) {
    if (dynamic_cast<generic_spectrometer*>(parent_object)) {
      d.source = parent_object;
      // A recording is remembered by its caption, since the drop on a spectrum window looks it up
      // by name and not by index.
      d.sub_item_name = caption;
      d.sub_item_index = -1;
    } else if (dynamic_cast<Tlayer_controller*>(parent_object)) {
      d.source = parent_object;
      d.sub_item_index = row_in_parent;
    } else if (auto* terms = dynamic_cast<nv_susceptibility_controller*>(parent_object)) {
      // A term list without an owner cannot be traced back to a material, so the drag gets no
      // source.
      if (!terms->owner) return {};
      d.source = parent_object;
      d.sub_item_index = row_in_parent;
    } else {
      d.source = node_object;
      d.sub_item_index = -1;
    }
    return d;
  }
  if (node_object) {
    d.source = node_object;
    d.sub_item_index = 0;
  }
  return d;
}

bool process_dragdrop(TVEXOR_98_main& m, const drag_source& d, const drop_target& t, int x, int y) {
  using control = drop_target::control;
  vexor_object* owner = t.window_object;
  // Without a source only a row of the integral quantities can be dropped, and only on a page. On
  // the page image the view appears at the mouse, on the grid at (30, 30).
  if (!d.source) {
    if (!d.quantity_row) return false;
    auto* page = dynamic_cast<TView_list*>(owner);
    if (!page || !m.int_quants || (t.kind != control::grid && t.kind != control::page_image)) return false;
    const bool on_image = t.kind == control::page_image;
    auto* view = dynamic_cast<int_quant_view*>(
        page->create_view_element("Integral quantity view", nullptr, on_image ? x : 30, on_image ? y : 30));
    if (view && d.quantity)
      view->take_quantity(d.quantity);
    else
      show_error_message("New object of type Integral quantity view not found!");
    refresh(page);
    return true;
  }
  // Must come before the other routes: the source is the material itself, and they would treat the
  // drag as one of the whole material.
  if (!d.term_parameters.empty()) return drop_term_parameters(m, d, t);
  // A channel of the device list window.
  if (d.channel > 0) {
    // The channel route is final: if it refuses the drop, no later route is tried.
    auto* device = dynamic_cast<generic_spectrometer*>(d.source);
    return device && drop_channel(m, *device, d.channel, t);
  }
  // The page image: the integral quantity list becomes a list view, a
  // layer of a stack a layer view at the mouse.
  if (t.kind == control::page_image) {
    auto* page = dynamic_cast<TView_list*>(owner);
    if (!page) return false;
    if (auto* stack = dynamic_cast<Tlayer_controller*>(d.source); stack && d.sub_item_index >= 0) {
      generic_view* created = page->create_view_element("Layer view", stack, x, y);
      if (auto* layer = dynamic_cast<layer_view*>(created))
        layer->take_layer(m.the_layer_controller_index(stack), d.sub_item_index);
      refresh(page);
      return created != nullptr;
    }
    // Besides single layers, the page image takes only the quantity list, compared by address. Its
    // list view goes to a fixed position, not to the mouse.
    if (!m.int_quants || d.source != m.int_quants.get()) return false;
    page->create_view_element("List view", d.source, 30, 20);
    refresh(page);
    return true;
  }
  // A: grids.
  if (t.kind == control::grid && owner) {
    // A page grid settles the drop here, whereas a refusal by the fit parameter list or a stack
    // lets the later routes have a try.
    if (auto* page = dynamic_cast<TView_list*>(owner)) return drop_on_page(m, *page, d, t.row);
    if (owner == m.the_fit_parameters.get()) {
      if (fit_parameter_producers(m, d)) {
        refresh(m.the_fit_parameters.get());
        return true;
      }
    }
    if (auto* stack = dynamic_cast<Tlayer_controller*>(owner); stack && drop_on_stack(*stack, d, t.row)) return true;
  }
  // B: labels of a spectrum window.
  if (t.kind == control::label && owner) {
    if (auto* spectrum = dynamic_cast<TSpectrum_simulation*>(owner)) {
      // A label takes every drop, but only a layer stack changes the spectrum.
      if (auto* stack = dynamic_cast<Tlayer_controller*>(d.source)) assign_stack(*spectrum, *stack);
      return true;
    }
  }
  // C: the spectrum window itself.
  if (t.kind == control::window && owner) {
    if (auto* spectrum = dynamic_cast<TSpectrum_simulation*>(owner)) {
      if (auto* device = dynamic_cast<generic_spectrometer*>(d.source)) {
        // The recording whose name is the dragged sub-item's (the last
        // that matches; the first when none does).
        int index = 1;
        for (int i = 1; i <= device->no_spectra; ++i)
          if (device->name_of_spectrum(i) == d.sub_item_name) index = i;
        assign_spectrometer(m, *spectrum, *device, index);
        return true;
      }
      if (auto* stack = dynamic_cast<Tlayer_controller*>(d.source)) assign_stack(*spectrum, *stack);
    }
  }
  // D1: the material database window exports the material into its folder.
  if (material_object(d.source)) {
    // The list is found through the material's owner, so the material need not belong to the main
    // material list.
    auto* list = dynamic_cast<Tdf_list*>(d.source->owner);
    const int index = list ? list->index_of(d.source) : -1;
    if (auto* browser = dynamic_cast<TDF_Database*>(owner);
        browser && index >= 0 && (t.kind == control::grid || t.kind == control::string_grid)) {
      // The export is given no material and relies on the selected row, so the row is set first;
      // index 0 is row 1. The browser is updated only afterwards, to show the result.
      list->grid_row = index + 1;
      list->database_export_action(false);
      browser->update_all();
      refresh(browser);
      return true;
    }
  }
  // D2, D3: the grids of the configuration database window: a material is
  // exported into the database's material tables, a layer stack into its
  // layer stack table.
  if (t.kind == control::data_grid && t.name == "material_selection" && material_object(d.source)) {
    Tdf_list* list = m.the_df_list.get();
    // Here the material is looked up by name in the main material list, not by address, so a
    // material of that name must exist there.
    const int index = list ? list->object_index(d.source->object_name) : -1;
    if (index < 0) return false;
    list->grid_row = index + 1;
    list->database_export_action_sql(false);
    // The window may be absent or have no handler set; the export itself does not depend on
    // either.
    if (m.MySQL_database_window && m.MySQL_database_window->contents_changed) m.MySQL_database_window->contents_changed();
    return true;
  }
  if (t.kind == control::data_grid && t.name == "layer_stack_selection") {
    if (auto* stack = dynamic_cast<Tlayer_controller*>(d.source)) {
      stack->export_stack_to_sql(false);
      if (m.MySQL_database_window && m.MySQL_database_window->contents_changed)
        m.MySQL_database_window->contents_changed();
      return true;
    }
  }
  return false;
}
