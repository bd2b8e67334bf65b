/*
 * Draws one list of the configuration as a table and opens the window of the clicked item or of
 * the list. draw, click and column_name all fetch the list through bound_list, which looks it up
 * again by name, and then read it either as an object list or through the engine's
 * view_list_table. draw builds the whole table first and paints background, stripes and text from
 * it in that order. object_index inverts the row layout of draw, so the factors 1.5 and 1.1 must
 * agree in both. Only the name and the display mode are stored for the list, and update_pointers
 * restores the pointer.
 */
#include "views/list_view.h"

#include <algorithm>
#include <cmath>

#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"

namespace {

constexpr const char* no_owner_message = "Error: VEXOR not found as owner of this list view object!";

// The table of an object list, read through its list-view operations.
view_engine::list_view_table object_list_table(object_list& list) {
  // Rows and columns are counted from 1 in the list-view operations, while the vectors filled here
  // start at 0; draw therefore reads row r at index r - 1.
  view_engine::list_view_table t;
  const int rows = list.list_view_no_rows();
  const int columns = list.list_view_no_columns();
  for (int c = 1; c <= columns; ++c) {
    view_engine::list_view_table::column col;
    list.list_view_header(c, col.header);
    col.offset = list.list_view_column_offset_fraction(c);
    col.width = list.list_view_column_width_fraction(c);
    col.alignment = list.list_view_column_alignment(c);
    t.columns.push_back(col);
  }
  for (int r = 1; r <= rows; ++r) {
    std::vector<std::string> cells;
    for (int c = 1; c <= columns; ++c) {
      std::string text;
      list.list_view_content(r, c, text);
      cells.push_back(text);
    }
    t.rows.push_back(std::move(cells));
  }
  t.item_count = list.item_count();
  return t;
}

}  // namespace

list_view::list_view() {
  type_spec = "List view";
  name = "Dummy name";
  required_object_generation = 3.66f;
  the_text = {"Header", "object 1", "object 2"};
  auto_word_wrap = false;
  first_line_bold = true;
  display_mode = 0;
  translate();
}

const std::vector<std::string>& list_view::style_names() {
  static const std::vector<std::string> names{"Plain text", "Text with background color",
                                              "Text with background color, extra color every 2nd line",
                                              "Text with background color bar on left side"};
  return names;
}

vexor_object* list_view::bound_list() {
  // Looking the name up on each call replaces a pointer that may have gone stale since the last
  // one. Without an engine or a name the stored pointer is returned as it is, so its list must
  // then outlive its use here.
  if (engine() && !my_list_name.empty()) my_list = the_boss->object_from_name(my_list_name);
  return my_list;
}

void list_view::take_source(vexor_object* object) {
  if (!object) return;
  my_list = object;
  if (engine())
    my_list_name = the_boss->name_from_object(object);
  else
    show_error_message(no_owner_message);
}

void list_view::update_pointers() {
  if (!engine()) {
    show_error_message(no_owner_message);
    return;
  }
  my_list = my_list_name.empty() ? nullptr : the_boss->object_from_name(my_list_name);
}

void list_view::switch_display_mode() {
  if (display_mode >= 0) {
    // Any style from 0 up is remembered and any negative value unfolds. The backup is not stored,
    // so an element loaded folded unfolds to style 0.
    display_mode_backup = display_mode;
    display_mode = -1;
  } else {
    display_mode = display_mode_backup;
  }
}

void list_view::draw(drawing_surface& canvas) {
  // Drawn whatever the visible flag says.
  vexor_object* list = bound_list();
  if (!list) return;
  view_engine::list_view_table table;
  if (auto* objects = dynamic_cast<object_list*>(list)) {
    table = object_list_table(*objects);
  } else {
    view_engine* e = engine();
    if (!e || !e->view_list_table(list, table)) return;
  }
  if (display_mode < 0 || display_mode > 3) return;

  const double pfx = pixel_factor_x, pfy = pixel_factor_y;
  const double W = width;
  const auto px = [&](double page_x) { return round_to_int(page_x * pfx); };
  const int F = round_to_int(height * pfy);
  const int y_offset = round_to_int(1.5 * F);
  const int y_step = round_to_int(1.1 * F);
  const int T = round_to_int(top * pfy);

  int R = 0;
  if (table.quantity_table) {
    // Must skip the same quantities as the drawing loop below, or the background and stripes would
    // not match the rows written.
    for (const auto& q : table.quantities)
      if (q.numerical) ++R;
  } else {
    R = static_cast<int>(table.rows.size());
  }
  // The two extra lines are title and header. For a line height F of 50 pixels y_offset is 75 and
  // y_step 55: the title starts at 20, the header at 75 and row 1 at 130. With 3 rows no_lines is
  // 5, the last row ends at 295 and the background, (5 + 1) * 55 = 330 high, covers it.
  no_lines = R + 2;

  // Background.
  if (display_mode == 1 || display_mode == 2 || display_mode == 3) {
    set_pen_and_brush(canvas, back_color, back_color, 1);
    const int right = display_mode == 3 ? px(left + 0.01 * W) : px(left + W);
    canvas.rectangle(px(left), T, right, T + (no_lines + 1) * y_step);
  }
  if (display_mode == 2) {
    const colorref light = static_cast<colorref>(color_light(static_cast<std::int32_t>(back_color)));
    set_pen_and_brush(canvas, light, light, 1);
    // Stripes lie under rows 1, 3, 5 and so on, at the same height as row_y gives for their text.
    for (int r = 1; r <= R; r += 2)
      canvas.rectangle(px(left + 0.015 * W), round_to_int(top * pfy + r * y_step + y_offset),
                       px(left + 0.985 * W), round_to_int(top * pfy + r * y_step + y_step + y_offset));
  }

  transparent_brush_scope brush_scope(canvas);
  set_page_font(canvas, F, the_color);
  // The title and the header line are bold when the first line is; rows never.
  const auto set_bold = [&canvas](bool bold) {
    surface_font f = canvas.font();
    f.bold = bold;
    canvas.set_font(f);
  };
  set_bold(first_line_bold);
  const int x_title = px(left + 0.02 * W);
  text_top_left(canvas, x_title, T + y_offset - y_step, name);

  const int y_header = T + y_offset;
  const auto row_y = [&](int r) { return round_to_int(top * pfy + y_offset + r * y_step); };
  if (table.quantity_table) {
    const int x_value = px(left + 0.5 * W), x_target = px(left + 0.75 * W);
    text_top_left(canvas, x_title, y_header, "Integral quantity");
    text_top_left(canvas, x_value, y_header, "Current value");
    text_top_left(canvas, x_target, y_header, "Target value");
    set_bold(false);
    int r = 0;
    for (const auto& q : table.quantities) {
      if (!q.numerical) continue;
      ++r;
      // Each text is cut to the distance to the next column less half a line height, so
      // neighbouring columns do not run into each other.
      text_top_left(canvas, x_title, row_y(r), fitted_text(canvas, q.name_plus_unit, x_value - x_title - F / 2));
      text_top_left(canvas, x_value, row_y(r), fitted_text(canvas, q.value, x_target - x_value - F / 2));
      if (q.optimization) text_top_left(canvas, x_target, row_y(r), q.target);
    }
  } else {
    const auto centre = [&](const view_engine::list_view_table::column& c) {
      // Offset and width are fractions of the element width, shifted by the 2 % left margin:
      // offset 0.5 and width 0.2 put the centre at 0.62 W.
      return px(left + (c.offset + 0.02 + 0.5 * c.width) * W);
    };
    const auto room = [&](const view_engine::list_view_table::column& c) {
      return std::max(0, round_to_int(c.width * W * pfx));
    };
    for (const auto& c : table.columns) {
      const std::string header = fitted_text(canvas, c.header, room(c));
      text_top_left(canvas, centre(c) - canvas.text_extent(header).width / 2, y_header, header);
    }
    set_bold(false);
    for (int r = 1; r <= R; ++r) {
      const auto& cells = table.rows[static_cast<std::size_t>(r - 1)];
      // Stops at the shorter of the two, so a row with too few cells leaves its last columns blank
      // and surplus cells are ignored.
      for (std::size_t c = 0; c < table.columns.size() && c < cells.size(); ++c) {
        const auto& col = table.columns[c];
        const std::string text = fitted_text(canvas, cells[c], room(col));
        int x = 0;
        // -1 is left, 0 centred and 1 right aligned; a cell with any other alignment is not
        // written.
        if (col.alignment == -1)
          x = px(left + (col.offset + 0.02) * W);
        else if (col.alignment == 0)
          x = centre(col) - canvas.text_extent(text).width / 2;
        else if (col.alignment == 1)
          x = px(left + (col.offset + 0.02 + col.width) * W) - canvas.text_extent(text).width;
        else
          continue;
        text_top_left(canvas, x, row_y(r), text);
      }
    }
  }
  // Turns the pixel height back into page units; a zero factor leaves the old height instead of
  // dividing by it.
  if (pfy > 0.0) select_height = round_to_int(no_lines * y_step / pfy);
  select_width = width;
}

// With top 1000, height 500 and factor 0.1 the header starts at pixel 175 and a line is 55 high. y
// 240 gives trunc(1.18) - 1 = 0, the first row; y 180 gives trunc(0.09) - 1 = -1, the header; y
// 150 also gives -1, because trunc(-0.45) is 0; y 110 gives trunc(-1.18) - 1 = -2.
int list_view::object_index(int y) {
  const double pfy = pixel_factor_y;
  const double step = 1.1 * height * pfy;
  if (!(step > 0.0)) return -1;  // no row bands: the title
  // The small allowance keeps the first pixel line of a row in that row when
  // the Single pixel factor makes the band edge come out a hair too low.
  return static_cast<int>(std::trunc((y - (top + 1.5 * height) * pfy) / step + 1e-6)) - 1;
}

void list_view::click(int /*x*/, int y, bool /*mouse_move_flag*/) {
  vexor_object* list = bound_list();
  if (!list) return;
  const int i = object_index(y);
  // The list itself is the default target, so clicks on title and header, and those below the last
  // item, open its window.
  vexor_object* target = list;
  if (auto* objects = dynamic_cast<object_list*>(list)) {
    if (i >= 0 && i < objects->item_count()) target = objects->the_list[static_cast<std::size_t>(i)].get();
  } else if (view_engine* e = engine()) {
    // Items of the other lists (quantities, layers) have no window.
    view_engine::list_view_table table;
    if (e->view_list_table(list, table) && i >= 0 && i < table.item_count) target = nullptr;
  }
  if (target) target->show();
}

std::string list_view::column_name(int column) {
  if (column == 6) {
    // The name of a list the element can draw; empty for anything else.
    vexor_object* list = bound_list();
    if (!list) return {};
    view_engine::list_view_table table;
    view_engine* e = engine();
    const bool known = dynamic_cast<object_list*>(list) || (e && e->view_list_table(list, table));
    return known ? list->object_name : std::string();
  }
  return lines_view::column_name(column);
}

void list_view::edit() {
  user_interaction& ui = user_interaction_service();
  const auto title = ui.input_box("List view settings", "Title:", name);
  // Both answers are collected before either is applied, so Cancel in the second dialog also drops
  // the new title.
  if (!title) return;
  const auto style = ui.choose("List view settings", "Style:", style_names(), display_mode);
  if (!style) return;
  name = *title;
  // An answer outside the four styles folds the element.
  display_mode = *style >= 0 && *style < 4 ? *style : -1;
}

void list_view::store_config(object_stream& stream) {
  lines_view::store_config(stream);
  if (engine())
    save_string_to_stream(my_list_name, stream);
  else
    show_error_message(no_owner_message);
  stream.write_i32(display_mode);
}

void list_view::load_config(object_stream& stream) {
  lines_view::load_config(stream);
  // Whether the name is read depends on the owner, exactly as in store_config. the_boss must be
  // set before loading, or the bytes of a stored name would be taken for the display mode.
  if (engine())
    my_list_name = read_record_text(stream, "list name");
  else
    show_error_message(no_owner_message);
  display_mode = stream.read_i32();
}

void register_list_view_types() {
  object_types().add(view_element_family, "List view",
                     [](const std::string&) -> std::unique_ptr<vexor_object> { return std::make_unique<list_view>(); });
}
