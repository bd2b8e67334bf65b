#include "views/active_grids.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/script_views.h"
#include "views/view_drawing.h"

namespace {
constexpr colorref red = make_rgb(255, 0, 0);
}

// ---------------------------------------------------------------------------
// active_view_grid

active_view_grid::active_view_grid() {
  type_spec = "Active Grid";
  sectors_x_ = 10;
  sectors_y_ = 10;
  draw_lines = false;
  use_functions = true;
  required_object_generation = 4.89f;
}

void active_view_grid::load_config(object_stream& stream) {
  loading_ = &stream;
  try {
    view_grid::load_config(stream);
  } catch (...) {
    loading_ = nullptr;
    throw;
  }
  loading_ = nullptr;
  selected_sector_x = selected_sector_y = 1;
}

void active_view_grid::check_cells_against_stream(std::uint64_t cells, std::uint64_t bytes_each) const {
  if (!loading_) return;
  if (sectors_x_ < 0 || sectors_y_ < 0 || cells * bytes_each > loading_->remaining())
    throw stream_error("Stream too short for the grid's cells");
}

bool active_view_grid::selection_inside() const {
  return selected_sector_x >= 1 && selected_sector_x <= sectors_x_ && selected_sector_y >= 1 &&
         selected_sector_y <= sectors_y_;
}

void active_view_grid::redraw() {
  if (view_engine* e = engine()) e->update_plot();
}

std::string active_view_grid::text(int column, int row) { return std::to_string(column) + ", " + std::to_string(row); }

void active_view_grid::draw(drawing_surface& canvas) {
  // The keyboard target gets a red frame (the cells cover its inside).
  if (has_keyboard_focus) {
    canvas.set_pen(surface_pen{pen_style::solid, 1, red});
    canvas.rectangle(page_px(left) - 1, page_py(top) - 1, page_px(static_cast<double>(left) + width) + 2,
                     page_py(static_cast<double>(top) + height) + 2);
  }
  if (!visible || sectors_x_ < 1 || sectors_y_ < 1 || static_cast<std::int64_t>(sectors_x_) * sectors_y_ > 4000000)
    return;
  const equation::formula_ptr fr = equation::FunktionsAnalyse(fill_r), fg = equation::FunktionsAnalyse(fill_g),
                              fb = equation::FunktionsAnalyse(fill_b), lr = equation::FunktionsAnalyse(line_r),
                              lg = equation::FunktionsAnalyse(line_g), lb = equation::FunktionsAnalyse(line_b);
  // A component whose formula does not parse or evaluate is 0.
  const auto component = [](const equation::formula_ptr& t, double x, double y) -> int {
    if (!t) return 0;
    const equation::formula_result v = equation::FunktionsBerechnung(t.get(), x, y, 0, 0, 0);
    if (!v.ok() || !std::isfinite(v.value) || std::fabs(v.value) > 2.0e9) return 0;
    return round_to_int(v.value) & 0xFF;
  };
  if (!use_functions) set_fill_color_array(false);
  const double cw = static_cast<double>(width) / sectors_x_, ch = static_cast<double>(height) / sectors_y_;
  for (int i = 1; i <= sectors_x_; ++i) {
    const int X1 = page_px(left + cw * (i - 1)), X2 = page_px(left + cw * i) + 1;
    for (int j = 1; j <= sectors_y_; ++j) {
      const int Y1 = page_py(top + ch * (j - 1)), Y2 = page_py(top + ch * j) + 1;
      const double x = (i - 0.5) / sectors_x_, y = (j - 0.5) / sectors_y_;
      const colorref f = use_functions ? make_rgb(component(fr, x, y), component(fg, x, y), component(fb, x, y))
                                       : fill_color[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
      const colorref p = draw_lines ? (use_functions ? make_rgb(component(lr, x, y), component(lg, x, y),
                                                                component(lb, x, y))
                                                     : line_color)
                                    : f;
      set_pen_and_brush(canvas, p, f, pen_size);
      canvas.rectangle(X1, Y1, X2, Y2);
      if (i == selected_sector_x && j == selected_sector_y) {
        canvas.set_brush(surface_brush{true, red});
        canvas.rectangle(X1, Y1, X2, Y2);
      }
    }
  }
  // Every cell's text, centred in its column, a fifth of a cell below its
  // top. A text wider than its cell takes a smaller font (centred in the
  // cell's height), down to the smallest that still reads; only what does not
  // fit even then is cut, so that no text runs into its neighbour.
  transparent_brush_scope brush(canvas);
  const int font_px = round_to_int(height * static_cast<double>(pixel_factor_y) / sectors_y_ * 0.6);
  const int smallest_px = std::min(font_px, smallest_readable_font_px);
  set_page_font(canvas, font_px, 0);
  canvas.set_pen(surface_pen{pen_style::solid, pen_size, 0});
  const double pfx = pixel_factor_x;
  if (!(pfx > 0)) return;
  for (int i = 1; i <= sectors_x_; ++i)
    for (int j = 1; j <= sectors_y_; ++j) {
      const int room = page_px(left + cw * i) - page_px(left + cw * (i - 1)) - 2;
      std::string s = text(i, j);
      if (s.empty()) continue;
      const int wide = canvas.text_extent(s).width;
      const int px = wide > room && wide > 0 ? std::max(smallest_px, font_px * std::max(room, 0) / wide) : font_px;
      if (px != font_px) set_page_font(canvas, px, 0);
      s = fitted_text(canvas, s, room);
      if (!s.empty()) {
        const int w = canvas.text_extent(s).width / 2;
        const int y = px == font_px ? page_py(top + ch * (j - 0.8)) : page_py(top + ch * (j - 0.5)) - px / 2;
        text_top_left(canvas, page_px(left + cw * (i - 0.5) - w / pfx), y, s);
      }
      if (px != font_px) set_page_font(canvas, font_px, 0);
    }
}

void active_view_grid::click(int x, int y, bool) {
  if (!(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f) || width == 0 || height == 0) return;
  selected_sector_x =
      static_cast<std::int32_t>(std::trunc((x / static_cast<double>(pixel_factor_x) - left) / width * sectors_x_)) + 1;
  selected_sector_y =
      static_cast<std::int32_t>(std::trunc((y / static_cast<double>(pixel_factor_y) - top) / height * sectors_y_)) + 1;
  return_key_action();
  if (view_engine* e = engine()) e->set_active_view_object(this);
}

void active_view_grid::execute_command(const std::string& command) {
  if (command == "cursor left") {
    if (selected_sector_x > 1) --selected_sector_x;
  } else if (command == "cursor right") {
    if (selected_sector_x < sectors_x_) ++selected_sector_x;
  } else if (command == "cursor up") {
    if (selected_sector_y > 1) --selected_sector_y;
  } else if (command == "cursor down") {
    if (selected_sector_y < sectors_y_) ++selected_sector_y;
  } else if (command == "f4") {
    action_f4();
  } else if (command == "f5") {
    action_f5();
  } else if (command == "return") {
    return_key_action();
  } else if (command.size() == 1 && command[0] >= '1' && command[0] <= '9') {
    number_action(command);
  } else if (command == "+") {
    action_plus();
  } else if (command == "-") {
    action_minus();
  } else {
    return;
  }
  redraw();
}

void active_view_grid::return_key_action() {
  user_interaction_service().show_message("Active grid", "Return key pressed\n\rSector x: " +
                                                             std::to_string(selected_sector_x) + "\n\rSector y: " +
                                                             std::to_string(selected_sector_y));
}

// ---------------------------------------------------------------------------
// script_grid

script_grid::script_grid() {
  type_spec = "Script grid";
  sectors_x_ = 10;
  sectors_y_ = 1;
  draw_lines = true;
  use_functions = false;
  required_object_generation = 4.89f;
  adapt_arrays();
}

void script_grid::adapt_arrays() {
  // Each stored cell holds two stream strings (8 bytes at least).
  check_cells_against_stream(static_cast<std::uint64_t>(std::max(0, sectors_x_)) * std::max(0, sectors_y_), 8);
  const std::size_t nx = static_cast<std::size_t>(std::max(0, sectors_x_)),
                    ny = static_cast<std::size_t>(std::max(0, sectors_y_));
  for (auto* a : {&caption_array, &script_array}) {
    a->resize(nx);
    for (auto& column : *a) column.resize(ny);
  }
}

void script_grid::load_config(object_stream& stream) {
  active_view_grid::load_config(stream);
  for (std::size_t i = 0; i < caption_array.size(); ++i)
    for (std::size_t j = 0; j < caption_array[i].size(); ++j) {
      caption_array[i][j] = read_record_text(stream, "script grid caption");
      script_array[i][j] = read_record_text(stream, "script grid script");
    }
}

void script_grid::store_config(object_stream& stream) {
  active_view_grid::store_config(stream);
  adapt_arrays();
  for (std::size_t i = 0; i < caption_array.size(); ++i)
    for (std::size_t j = 0; j < caption_array[i].size(); ++j) {
      save_string_to_stream(caption_array[i][j], stream);
      save_string_to_stream(script_array[i][j], stream);
    }
}

std::string script_grid::text(int column, int row) {
  if (column < 1 || row < 1 || column > static_cast<int>(caption_array.size()) ||
      row > static_cast<int>(caption_array[static_cast<std::size_t>(column - 1)].size()))
    return {};
  return caption_array[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
}

void script_grid::return_key_action() {
  // A selection left outside the grid by a smaller sector count runs nothing.
  if (!engine() || !selection_inside()) return;
  adapt_arrays();
  const std::string& script =
      script_array[static_cast<std::size_t>(selected_sector_x - 1)][static_cast<std::size_t>(selected_sector_y - 1)];
  auto& run = script_runner().execute_script;
  if (!run || script.empty()) return;
  try {
    run(the_boss, lines_at_any_break(script, after_last_break::no_line));
  } catch (const std::exception& e) {
    show_error_message(std::string("Script grid ") + object_name + ": " + e.what());
  }
}

void script_grid::paste_action(int x, int y) {
  if (!(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f) || width == 0 || height == 0) return;
  const int c = static_cast<int>(std::trunc((x / static_cast<double>(pixel_factor_x) - left) / width * sectors_x_));
  const int r = static_cast<int>(std::trunc((y / static_cast<double>(pixel_factor_y) - top) / height * sectors_y_));
  if (x / static_cast<double>(pixel_factor_x) < left || y / static_cast<double>(pixel_factor_y) < top || c < 0 ||
      r < 0 || c >= sectors_x_ || r >= sectors_y_)
    return;
  selected_sector_x = c + 1;
  selected_sector_y = r + 1;
  adapt_arrays();
  auto& ui = user_interaction_service();
  std::string& caption = caption_array[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  if (auto answer = ui.input_box("Script grid", "Enter caption: ", caption)) caption = *answer;
  std::string& script = script_array[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  if (auto edited = ui.edit_text("Edit script", script)) script = *edited;
  if (ui.confirm("Script grid", "Set individual background color?", false)) {
    set_fill_color_array(false);
    colorref& cell = fill_color[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    if (auto chosen = ui.choose_color("Script grid", cell)) cell = *chosen & 0xFFFFFF;
  }
}

void register_active_grid_types() {
  object_types().add(view_element_family, "Active Grid", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<active_view_grid>();
  });
  object_types().add(view_element_family, "Script grid", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<script_grid>();
  });
}
