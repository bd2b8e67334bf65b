#include "views/result_views.h"

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"

namespace {
// The display mode input, repeated until the answer is an integer.
void ask_display_mode(std::int32_t& mode) {
  if (auto m = ask_integer("Change display mode", "Enter display mode: ", std::to_string(mode))) mode = *m;
}
}  // namespace

// ---------------------------------------------------------------------------

special_computation_view::special_computation_view() {
  type_spec = "Special computation view";
  left = 100;
  top = 100;
  width = 3000;
  height = 3000;
}

void special_computation_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  list_index = stream.read_i32();
  the_color = stream.read_u32();
  mode = stream.read_i32();
}

void special_computation_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  list_index = -1;
  if (view_engine* e = engine())
    list_index = this_object ? e->list_position(view_source_list::special_computations, this_object) : -1;
  else
    show_error_message("Error: VEXOR not found as owner of this list!");
  stream.write_i32(list_index);
  stream.write_u32(the_color);
  stream.write_i32(mode);
}

void special_computation_view::update_pointers() {
  this_object = nullptr;
  view_engine* e = engine();
  if (!e) {
    show_error_message("Error: VEXOR not found as owner of this list!");
    return;
  }
  if (list_index >= 0) this_object = e->list_item(view_source_list::special_computations, list_index);
}

bool special_computation_view::delete_ok(vexor_object& object) {
  if (&object != this_object) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

std::string special_computation_view::column_name(int column) {
  if (column == 1) return this_object ? this_object->object_name : "No reference";
  if (column == 6) return "Special computation";
  return generic_view::column_name(column);
}

void special_computation_view::edit() {
  if (this_object) this_object->show();
  ask_display_mode(mode);
}

void special_computation_view::click(int, int, bool) {
  if (this_object)
    if (view_engine* e = engine()) e->recompute_special_computation(this_object);
}

generic_view* special_computation_view::synchronized_element() const {
  view_engine* e = engine();
  generic_view* other = this_object && e ? e->synchronized_view_element(this_object) : nullptr;
  return other == this ? nullptr : other;
}

// The element the variation draws into moves (its own base behaviour, so
// that two elements synchronised with each other cannot pass a move on
// without end); this one follows it at the next drawing.
void special_computation_view::shift_action(int x0, int y0, int x1, int y1, bool resize) {
  if (generic_view* other = synchronized_element()) {
    other->generic_view::shift_action(x0, y0, x1, y1, resize);
    return;
  }
  generic_view::shift_action(x0, y0, x1, y1, resize);
}

void special_computation_view::size_action(int x, int y0, int y1) {
  if (generic_view* other = synchronized_element()) {
    other->generic_view::size_action(x, y0, y1);
    return;
  }
  generic_view::size_action(x, y0, y1);
}

void special_computation_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  if (const generic_view* other = synchronized_element()) {
    left = other->left;
    top = other->top;
    width = other->width;
    height = other->height;
  }
  drawing_state& d = drawing();
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  d.pixel_maxx = page_px(width);
  d.pixel_maxy = page_py(height);
  d.pixel_offset_x = page_px(left);
  d.pixel_offset_y = page_py(top);
  const float saved_width = d.pagewidth, saved_height = d.pageheight;
  if (this_object)
    if (view_engine* e = engine()) e->draw_special_computation(this_object, this);
  d.pagewidth = saved_width;
  d.pageheight = saved_height;
}

// ---------------------------------------------------------------------------

result_value_view::result_value_view(view_engine::result_list list, const char* type, const char* default_name,
                                     const char* kind_label)
    : list_(list), kind_label_(kind_label) {
  type_spec = type;
  name = default_name;
  left = 100;
  top = 100;
  width = 4000;
  height = 400;
}

int result_value_view::position() const {
  view_engine* e = engine();
  if (!e || !the_quantity) return -1;
  for (int i = 0; i < e->result_count(list_); ++i)
    if (e->result_object(list_, i) == the_quantity) return i;
  return -1;
}

void result_value_view::set_position(int index) {
  view_engine* e = engine();
  the_quantity = e && index >= 0 && index < e->result_count(list_) ? e->result_object(list_, index) : nullptr;
}

void result_value_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  const float g = file_object_version;
  list_index = stream.read_i32();
  if (generation_from(g, gate_result_color)) the_color = stream.read_u32();
  mode = generation_above(g, gate_result_mode) ? stream.read_i32() : 0;
}

void result_value_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  const float g = program_object_version;
  if (engine())
    list_index = position();
  else {
    show_error_message("Error: VEXOR not found as owner of this list!");
    list_index = -1;
  }
  stream.write_i32(list_index);
  if (generation_from(g, gate_result_color)) stream.write_u32(the_color);
  if (generation_above(g, gate_result_mode)) stream.write_i32(mode);
}

void result_value_view::update_pointers() {
  the_quantity = nullptr;
  if (!engine()) {
    show_error_message("Error: VEXOR not found as owner of this list!");
    return;
  }
  set_position(list_index);
}

bool result_value_view::delete_ok(vexor_object& object) {
  if (static_cast<const void*>(&object) != the_quantity) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

std::string result_value_view::column_name(int column) {
  if (column == 1) return the_quantity ? name : "No reference";
  if (column == 6) return kind_label_;
  return generic_view::column_name(column);
}

void result_value_view::edit() { ask_display_mode(mode); }

void result_value_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  const int i = position();
  if (i < 0) return;
  view_engine* e = engine();
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(height), the_color);
  if (list_ == view_engine::result_list::optical_functions && name.empty()) name = e->result_name(list_, i);
  text_top_left(canvas, page_px(left), page_py(top), name);
  const std::string v =
      single_to_string(static_cast<float>(e->result_value(list_, i)), 10, e->result_decimals(list_, i));
  const int right = page_px(static_cast<double>(left) + width);
  if (mode == 0) text_top_left(canvas, right, page_py(top), v);
  if (mode == 1) text_top_left(canvas, right - canvas.text_extent(v).width, page_py(top), v);
}

optical_function_view::optical_function_view()
    : result_value_view(view_engine::result_list::optical_functions, "Optical function view", "Dummy name",
                        "Optical function") {}

final_number_view::final_number_view()
    : result_value_view(view_engine::result_list::final_numbers, "Final number view", "---", "Final number") {}

void register_result_view_types() {
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Special computation view", [] { return std::make_unique<special_computation_view>(); });
  add("Optical function view", [] { return std::make_unique<optical_function_view>(); });
  add("Final number view", [] { return std::make_unique<final_number_view>(); });
}
