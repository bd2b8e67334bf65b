#include "views/field_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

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

namespace {

// A surface that draws nothing and keeps the box around the texts written
// on it, each turned as it would be drawn; texts are measured on the canvas.
class text_bounds_surface : public drawing_surface {
 public:
  explicit text_bounds_surface(drawing_surface& canvas) : canvas_(canvas) {}
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0;

  void draw_line(int, int, int, int) override {}
  void polyline(const std::vector<pixel_point>&) override {}
  void rectangle(int, int, int, int) override {}
  void ellipse(int, int, int, int) override {}
  void polygon(const std::vector<pixel_point>&) override {}
  void draw_picture(int, int, int, int, const surface_picture&) override {}
  text_size text_extent(const std::string& text) override {
    const surface_font saved = canvas_.font();
    canvas_.set_font(font());
    const text_size size = canvas_.text_extent(text);
    canvas_.set_font(saved);
    return size;
  }
  void text_out(int x, int y, const std::string& text) override {
    if (text.empty()) return;
    const text_size size = text_extent(text);
    // The cell's corners about the baseline's left end, turned counter-
    // clockwise by the escapement (y downward).
    const double a = font().escapement / 10.0 * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (const double u : {0.0, static_cast<double>(size.width)})
      for (const double v : {static_cast<double>(-size.ascent), static_cast<double>(size.height - size.ascent)}) {
        const double px = x + u * c + v * s, py = y - u * s + v * c;
        left = any ? std::min(left, px) : px;
        right = any ? std::max(right, px) : px;
        top = any ? std::min(top, py) : py;
        bottom = any ? std::max(bottom, py) : py;
        any = true;
      }
  }

 private:
  drawing_surface& canvas_;
};

// The share of an element's height that a graph of w x h mm takes at its own
// proportions across the element's width (1 or more: the element is not
// narrower than the graph).
double proportional_height_share(double px, double py, float w, float h) {
  if (!(px > 0.0) || !(py > 0.0) || !(w > 0.0f) || !(h > 0.0f)) return 1.0;
  return px / py * h / w;
}

// The drawing area: the element's rectangle with the share of its height,
// in the middle of it.
void place_graph(std::int32_t offset_y, std::int32_t max_y, double share) {
  drawing_state& d = drawing();
  d.pixel_maxy = std::max(1, round_pixel(max_y * share));
  d.pixel_offset_y = offset_y + (max_y - d.pixel_maxy) / 2;
}

// The share of the element's height (the drawing area, on a page of
// pagewidth x pageheight mm) the graph takes: all of it when its texts stay
// inside the element, else as little more than the graph's own proportions
// as keeps them inside (found by halving on a surface that only measures).
// A graph's letters grow with its height, so a graph stretched to a tall
// narrow cell got captions, tick labels and legends wider than the room its
// axes leave them.
double fitting_height_share(drawing_surface& canvas, plot_on_surface& plotter) {
  drawing_state& d = drawing();
  const double least = proportional_height_share(d.pixel_maxx, d.pixel_maxy, d.pagewidth, d.pageheight);
  if (least >= 1.0) return 1.0;
  const std::int32_t offset_x = d.pixel_offset_x, max_x = d.pixel_maxx, offset_y = d.pixel_offset_y,
                     max_y = d.pixel_maxy;
  const auto fits = [&](double share) {
    text_bounds_surface probe(canvas);
    place_graph(offset_y, max_y, share);
    d.current_dc = &probe;
    plotter.do_plot(probe);
    d.current_dc = &canvas;
    d.pixel_offset_x = offset_x;
    d.pixel_maxx = max_x;
    d.pixel_offset_y = offset_y;
    d.pixel_maxy = max_y;
    return !probe.any || (probe.left >= offset_x && probe.right <= offset_x + max_x && probe.top >= offset_y &&
                          probe.bottom <= offset_y + max_y);
  };
  if (fits(1.0)) return 1.0;
  double low = least, high = 1.0;  // at its own proportions the graph is as it was laid out
  for (int i = 0; i < 6; ++i) {
    const double mid = 0.5 * (low + high);
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

// Plots the graph in the drawing area, less tall where its texts would
// leave the element (see above); answers the share of the height it took.
double plot_fitted_to_element(drawing_surface& canvas, plot_on_surface& plotter) {
  drawing_state& d = drawing();
  const double share = fitting_height_share(canvas, plotter);
  place_graph(d.pixel_offset_y, d.pixel_maxy, share);
  plotter.do_plot(canvas);
  return share;
}

}  // namespace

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
  // Within the graph, which fills the element's height or sits in its middle.
  const double v = (y / pixel_factor_y - top) / height;
  return the_field->cursor_position(u, static_cast<float>((v - (1.0 - height_share_) / 2.0) / height_share_));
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
    if (auto* plotter = dynamic_cast<plot_on_surface*>(the_field); visible && plotter)
      height_share_ = plot_fitted_to_element(canvas, *plotter);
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
  plot_fitted_to_element(canvas, *the_collector_object);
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
