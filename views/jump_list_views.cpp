/*
 * Draws a foldable list of clickable entries from the rows of a word table and turns a click into
 * a configuration jump or a script run. draw puts the title first and the entries below it in
 * equal steps, and object_index inverts that layout, so a change to one must be carried into the
 * other. click turns the pixel into an entry, trims its target cell and hands it to the virtual
 * act_on_entry, the step the script collection replaces. Folding is kept in the display_mode of
 * the list element.
 */
#include "views/jump_list_views.h"

#include <cmath>
#include <exception>

#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/object_stream.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "views/action_views.h"
#include "views/script_views.h"
#include "views/view_drawing.h"

namespace {
word_table_editor& table_editor() {
  static word_table_editor editor;
  return editor;
}
}  // namespace

void set_word_table_editor(word_table_editor editor) { table_editor() = std::move(editor); }

jump_to_configuration_list::jump_to_configuration_list() {
  type_spec = "Jump to configuration list";
  required_object_generation = 3.95f;
  // The rest (name, lines, no wrap, bold first line, display mode 0) is the
  // list element's; the new word table holds its three column titles.
}

void jump_to_configuration_list::load_config(object_stream& stream) {
  list_view::load_config(stream);
  targets.load_from_stream(stream);
}

void jump_to_configuration_list::store_config(object_stream& stream) {
  list_view::store_config(stream);
  targets.save_to_stream(stream);
}

void jump_to_configuration_list::edit() {
  list_view::edit();
  // Runs even when the list element's own dialog was cancelled, because that edit returns nothing
  // to tell the two cases apart.
  if (table_editor()) table_editor()(targets);
}

// The base list has a header line between title and rows; here the entries follow the title
// directly, hence the + 1.0. With top 1000, height 500 and factor 0.1 the first entry starts at
// pixel 175 and each is 55 high: y 180 gives trunc(1.09) - 1 = 0, the first entry, and y 150 gives
// trunc(0.55) - 1 = -1, the title.
int jump_to_configuration_list::object_index(int y) {
  const double pfy = pixel_factor_y;
  const double step = 1.1 * pfy * height;
  if (!(step > 0.0)) return -1;
  return static_cast<int>(std::trunc((y - (top + 1.5 * height) * pfy) / step + 1.0)) - 1;
}

void jump_to_configuration_list::draw(drawing_surface& canvas) {
  // Drawn whatever the visible flag says; other display modes draw nothing.
  if (display_mode < -1 || display_mode > 3) return;
  const double pfx = pixel_factor_x, pfy = pixel_factor_y;
  // Counts the header row 0 as well, so there are rows - 1 entries, and the entry with 0-based
  // index i is word row i + 1.
  const int rows = targets.anzahl_vokabeln();
  transparent_brush_scope brush_scope(canvas);
  set_page_font(canvas, round_to_int(height * pfy), the_color);
  const int fh = canvas.font().cell_height;
  const int hh = display_mode == 3 ? round_to_int(1.5 * pfy * height) : round_to_int(1.5 * fh);
  const int lh = display_mode == 3 ? round_to_int(1.1 * pfy * height) : round_to_int(1.1 * fh);
  const int T = round_to_int(top * pfy);
  const auto px = [&](double page_x) { return round_to_int(page_x * pfx); };

  // Background.
  const auto band = [&](colorref c, int x1, int y1, int x2, int y2) {
    set_pen_and_brush(canvas, c, c, 1);
    canvas.rectangle(x1, y1, x2, y2);
  };
  // Folded, this element still draws its title, on a background two lines high, whereas the base
  // list draws nothing at -1.
  if (display_mode == -1) band(back_color, px(left), T, px(left + static_cast<double>(width)), T + 2 * lh);
  if (display_mode == 1 || display_mode == 2)
    band(back_color, px(left), T, px(left + static_cast<double>(width)), T + (rows + 1) * lh);
  if (display_mode == 3) band(back_color, px(left), T, px(left + 0.01 * width), T + (rows + 1) * lh);
  if (display_mode == 2) {
    const colorref light = static_cast<colorref>(color_light(static_cast<std::int32_t>(back_color)));
    for (int k = 0; k <= rows - 2; k += 2)
      band(light, px(left + 0.015 * width), round_to_int(top * pfy + hh + k * lh), px(left + 0.985 * width),
           round_to_int(top * pfy + hh + k * lh + lh));
  }
  // The bands above replaced the transparent brush by a solid one, so it is cleared again before
  // any text is written.
  surface_brush clear = canvas.brush();
  clear.solid = false;
  canvas.set_brush(clear);
  canvas.set_text_color(the_color);

  // The title, bold when the first line is, with the fold mark.
  const int x = px(left + 0.02 * width);
  surface_font f = canvas.font();
  f.bold = first_line_bold;
  canvas.set_font(f);
  text_top_left(canvas, x, T + hh - lh, name + (display_mode == -1 ? "   \u25BC" : "   \u25B2"));
  f.bold = false;
  canvas.set_font(f);
  if (display_mode == -1) {
    if (pfy > 0) select_height = round_to_int(lh / pfy);
    return;
  }
  for (int i = 0; i + 1 < rows; ++i)
    text_top_left(canvas, x, round_to_int(top * pfy + hh + i * lh), targets.wort(i + 1, 1));
  if (pfy > 0) select_height = round_to_int(rows * lh / pfy);
  select_width = width;
}

void jump_to_configuration_list::click(int, int y, bool mouse_move_flag) {
  if (mouse_move_flag) return;
  const int i = object_index(y);
  if (i < 0) {
    switch_display_mode();
    return;
  }
  // Folded, or below the last entry, a click does nothing. With 4 table rows the entries are i = 0
  // to 2; i = 3 is already past the end.
  if (display_mode == -1 || i + 1 >= targets.anzahl_vokabeln()) return;
  act_on_entry(trim(targets.wort(i + 1, 2)));
}

void jump_to_configuration_list::act_on_entry(const std::string& link) {
  // rfind with position 0 tests the prefix only. The cuts at 10 and 11 are the prefix lengths 9
  // and 10 plus one blank, so "(website) abc" gives "abc". The size tests keep substr from
  // throwing on a bare prefix, which yields an empty name.
  if (link.rfind("(website)", 0) == 0)
    resolve_configuration_jump(the_boss, link.size() > 10 ? link.substr(10) : std::string(), true, false);
  else if (link.rfind("(database)", 0) == 0)
    resolve_configuration_jump(the_boss, link.size() > 11 ? link.substr(11) : std::string(), false, true);
  else
    resolve_configuration_jump(the_boss, link, false, false);
}

script_collection::script_collection() {
  type_spec = "Script collection";
  required_object_generation = 4.72f;
}

void script_collection::act_on_entry(const std::string& script) {
  auto& run = script_runner().execute_script;
  // Without an installed runner, an engine as owner or a script text the click has no effect and
  // shows no message.
  if (!run || !engine() || script.empty()) return;
  try {
    run(the_boss, lines_at_any_break(script, after_last_break::no_line));
  } catch (const std::exception& e) {
    show_error_message(std::string("Script collection ") + object_name + ": " + e.what());
  }
}

void register_jump_list_view_types() {
  object_types().add(view_element_family, "Jump to configuration list",
                     [](const std::string&) -> std::unique_ptr<vexor_object> {
                       return std::make_unique<jump_to_configuration_list>();
                     });
  object_types().add(view_element_family, "Script collection", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<script_collection>();
  });
}
