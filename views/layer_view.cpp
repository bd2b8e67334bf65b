/*
 * Shows the gradient plot of one layer, which it remembers only as two positions: the stack in the
 * engine and the layer in that stack. No pointer to the layer is kept; has_layer checks both
 * positions against the engine each time they are used, and naming, drawing, editing and storing
 * go through that check. The plotting and the gradient window themselves are the engine's work.
 */
#include "views/layer_view.h"

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/type_registry.h"
#include "views/stack_views.h"
#include "views/view_drawing.h"

namespace {
view_stack_engine* layer_engine_of(vexor_object* boss) { return dynamic_cast<view_stack_engine*>(boss); }
}  // namespace

layer_view::layer_view() {
  type_spec = "Layer view";
  name = "Dummy name";
  required_object_generation = 3.64f;
  left = 5000;
  top = 8000;
  width = 2000;
  height = 500;
}

bool layer_view::has_layer() {
  view_stack_engine* e = layer_engine_of(the_boss);
  // The order of the tests matters: the layer count is asked only for a stack index already known
  // to be in range.
  return e && the_layer_stack_index >= 0 && the_layer_stack_index < e->stack_count() && the_layer_index >= 0 &&
         the_layer_index < e->stack_layer_count(the_layer_stack_index);
}

std::string layer_view::the_name() {
  if (!has_layer()) return "Not assigned";
  return layer_engine_of(the_boss)->stack_layer_name(the_layer_stack_index, the_layer_index);
}

void layer_view::take_layer(int stack_index, int layer_index) {
  if (stack_index < 0) {
    show_error_message("Layer view object: the_layer_stack not assigned!");
    the_layer_stack_index = -1;
    the_layer_index = -1;
    return;
  }
  the_layer_stack_index = stack_index;
  the_layer_index = layer_index;
  // Positions that name no layer are kept as given, but the element's name then stays as it was.
  if (has_layer()) name = the_name();
}

void layer_view::take_source(vexor_object* object) {
  if (!object) return;
  view_stack_engine* e = layer_engine_of(the_boss);
  const int stack = e ? e->stack_index_of(object) : -1;
  if (stack < 0) {
    show_error_message("Layer view object: the_layer_stack not assigned!");
    return;
  }
  // Replaces the stack only; the old layer index stays and now counts in the new stack until
  // take_layer sets another.
  the_layer_stack_index = stack;
}

void layer_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  // Either both positions are written or both become -1, so a pair that no longer names a layer is
  // not stored.
  const bool known = has_layer();
  stream.write_i32(known ? the_layer_stack_index : -1);
  stream.write_i32(known ? the_layer_index : -1);
}

void layer_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  the_layer_stack_index = stream.read_i32();
  the_layer_index = stream.read_i32();
}

void layer_view::update_pointers() {
  if (!layer_engine_of(the_boss)) show_error_message("Error: VEXOR not found as owner of this object!");
}

void layer_view::edit() {
  if (has_layer()) layer_engine_of(the_boss)->show_layer_gradient(the_layer_stack_index, the_layer_index);
}

std::string layer_view::column_name(int column) {
  if (column == 6) return the_name();
  return generic_view::column_name(column);
}

void layer_view::draw(drawing_surface& canvas) {
  // Drawn whatever the visible flag says, in the element's plot area.
  set_plot_area_of_element(canvas, *this);
  // The engine gets only the indexes and the canvas, no rectangle, so the plot area has to be set
  // before this call.
  if (has_layer()) layer_engine_of(the_boss)->plot_layer_gradient(the_layer_stack_index, the_layer_index, canvas);
  select_pen(1);
}

void register_layer_view_types() {
  object_types().add(view_element_family, "Layer view", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<layer_view>();
  });
}
