#include "views/field_view.h"

#include <mutex>

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/parameter_views.h"
#include "views/active_grids.h"
#include "views/active_stack_views.h"
#include "views/device_views.h"
#include "views/jump_list_views.h"
#include "spectra/collector_main.h"
#include "views/action_views.h"
#include "views/button_views.h"
#include "views/list_view.h"
#include "views/glazing_view.h"
#include "views/layer_view.h"
#include "views/script_views.h"
#include "views/stack_views.h"
#include "views/picture_views.h"
#include "views/workbook_views.h"
#include "views/int_quant_view.h"
#include "views/result_views.h"
#include "views/shape_views.h"
#include "views/text_views.h"
#include "views/view_drawing.h"

field_view::field_view() {
  type_spec = "Field view";
  name = "Dummy name";
  left = 100;
  top = 100;
  width = 5000;
  height = 5000;
}

void field_view::take_source(vexor_object* object) {
  if (!object) return;
  the_field = object;
  name = object->object_name;
}

void field_view::edit() {
  if (the_field) the_field->show();
}

bool field_view::delete_ok(vexor_object& object) {
  if (&object != the_field) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

void field_view::rescale(int a, int b, int c, int d) {
  if (the_field) the_field->rescale_graph(a, b, c, d);
}

std::string field_view::cursor_position(float x, float y) {
  if (!the_field || width == 0 || height == 0 || !(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f)) return {};
  const float u = static_cast<float>((x / pixel_factor_x - left) / width);
  const float v = static_cast<float>((y / pixel_factor_y - top) / height);
  return the_field->cursor_position(u, v);
}

void field_view::autoscale_fields() {
  if (the_field) the_field->auto_scale_graphics(true, true);
}

std::string field_view::column_name(int column) {
  if (column == 6) return the_field ? the_field->object_name : std::string();
  return generic_view::column_name(column);
}

void field_view::modify_plot(int action) {
  if (!the_field) return;
  if (action == 1) the_field->auto_scale_graphics(true, true);
  if (action == 2) the_field->edit_plotparameters();
  if (action == 3) the_field->restore_graphics_parameters();
}

void field_view::draw(drawing_surface& canvas) {
  set_plot_area_of_element(canvas, *this);
  drawing_state& d = drawing();
  if (the_field) {
    d.paint_mode = 10;
    const float saved_width = d.pagewidth, saved_height = d.pageheight;
    d.pagewidth = the_field->reasonable_field_width();
    d.pageheight = the_field->reasonable_field_height();
    if (visible)
      if (auto* plotter = dynamic_cast<plot_on_surface*>(the_field)) plotter->do_plot(canvas);
    d.pagewidth = saved_width;
    d.pageheight = saved_height;
  }
  select_pen(1);
}

void field_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  list_index = 0;
  object_index = 0;
  if (view_engine* e = engine()) {
    const auto find = [&](view_source_list list, const vexor_object* object) {
      if (!object) return;
      const int i = e->list_position(list, object);
      if (i >= 0) {
        list_index = static_cast<std::int32_t>(list);
        object_index = i;
      }
    };
    find(view_source_list::materials, the_field);
    find(view_source_list::spectra, the_field);
    find(view_source_list::distributions, the_field);
    find(view_source_list::special_computations, special_computation_object);
    find(view_source_list::devices, the_field);
  } else {
    show_error_message("Error: VEXOR not found as owner of this object!");
  }
  stream.write_i32(list_index);
  stream.write_i32(object_index);
}

void field_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  list_index = stream.read_i32();
  object_index = stream.read_i32();
}

void field_view::update_pointers() {
  the_field = nullptr;
  view_engine* e = engine();
  if (!e) {
    show_error_message("Error: VEXOR not found as owner of this list!");
    return;
  }
  const auto list = static_cast<view_source_list>(list_index);
  if (list_index < 1 || list_index > 5) return;
  if (object_index < 0 || object_index >= e->list_size(list)) return;
  vexor_object* object = e->list_item(list, object_index);
  if (list == view_source_list::special_computations) {
    special_computation_object = object;
    the_field = object ? e->average_spectrum_of(object) : nullptr;
  } else {
    the_field = object;
  }
}

// ---------------------------------------------------------------------------

multiple_spectra_view::multiple_spectra_view() : the_collector_object(std::make_unique<Tcollector_main>()) {
  type_spec = "Multiple spectra view";
  name = "Multiple spectra";
  required_object_generation = 3.64f;
  left = 100;
  top = 100;
  width = 5000;
  height = 5000;
  the_collector_object->clearlist();
  the_collector_object->parameter.mode = 21;
}

multiple_spectra_view::~multiple_spectra_view() = default;

void multiple_spectra_view::rescale(int a, int b, int c, int d) { the_collector_object->rescale_graph(a, b, c, d); }

void multiple_spectra_view::edit() { the_collector_object->show(); }

void multiple_spectra_view::draw(drawing_surface& canvas) {
  // Drawn whether visible or not.
  if (display_blocked) return;
  set_plot_area_of_element(canvas, *this);
  drawing().paint_mode = 10;
  the_collector_object->do_plot(canvas);
  select_pen(1);
}

void multiple_spectra_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  the_collector_object->store_config(stream);
}

void multiple_spectra_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  the_collector_object->load_config(stream);
}

void multiple_spectra_view::handle_broadcast_message(const std::string& message) {
  if (message == "parameter variation finished") the_collector_object->parameter_variation_finished_action();
}

void multiple_spectra_view::execute_command(const std::string& command) {
  Tcollector_main& c = *the_collector_object;
  if (command == "range dialog") c.do_range_dialog(0);
  if (command == "import spectra")
    if (auto file = user_interaction_service().open_file("Import spectra", "All files (*)", ""))
      c.import_files({*file}, 1);
  if (command == "autoscale") c.auto_scale_graphics(true, true);
  if (command == "export to workbook") c.export_workbook();
  if (command == "export to workbook using spectrum names") c.export_workbook_using_spectrumnames();
  if (command == "clear list") c.clearlist();
  if (command == "display filenames") c.list->set_filenames_as_spectrumnames();
}

void multiple_spectra_view::modify_plot(int action) {
  if (action == 1) the_collector_object->auto_scale_graphics(true, true);
  if (action == 2) the_collector_object->edit_plotparameters();
  if (action == 3) the_collector_object->restore_graphics_parameters();
}

void register_view_element_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(view_element_family, "Field view", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<field_view>();
    });
    object_types().add(view_element_family, "Multiple spectra view",
                       [](const std::string&) -> std::unique_ptr<vexor_object> {
                         return std::make_unique<multiple_spectra_view>();
                       });
    register_workbook_view_types();
    register_button_view_types();
    register_stack_view_types();
    register_script_view_types();
    register_action_view_types();
    register_text_view_types();
    register_shape_view_types();
    register_picture_view_types();
    register_parameter_view_types();
    register_result_view_types();
    register_list_view_types();
    register_glazing_view_types();
    register_layer_view_types();
    register_int_quant_view_type();
    register_active_grid_types();
    register_jump_list_view_types();
    register_device_view_types();
    register_active_stack_view_types();
  });
}
