#pragma once
// Active grids of a page: a grid with one selected cell that takes mouse
// clicks and the keyboard commands the engine forwards to its active view
// object ("cursor left/right/up/down", "return", "f4", "f5", "1".."9", "+",
// "-"), and writes a text into every cell. The hooks (return_key_action,
// number_action, text, action_f4/f5/plus/minus, adjust_no_columns) are
// filled by the script grid and the active stack and material views.
//
// Stored after the view_grid part:
//   active_view_grid: nothing (the selection starts at (1, 1))
//   script_grid: for every column, for every row: caption, script

#include <cstdint>
#include <string>
#include <vector>

#include "views/shape_views.h"

class active_view_grid : public view_grid, public active_grid_role {
 public:
  active_view_grid();
  std::int32_t selected_sector_x = 1, selected_sector_y = 1;

  void load_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool mouse_move_flag) override;
  void execute_command(const std::string& command) override;

  virtual void return_key_action();
  virtual void number_action(const std::string& /*digit*/) {}
  // The text of cell (column, row), both from 1.
  virtual std::string text(int column, int row);
  virtual void action_f4() {}
  virtual void action_f5() {}
  virtual void action_plus() {}
  virtual void action_minus() {}
  virtual void adjust_no_columns() {}

  // The selected cell lies inside the grid.
  bool selection_inside() const;

 protected:
  // While a record is read: refuses (stream_error) per-cell arrays larger
  // than the rest of the stream can fill, bytes_each bytes per cell at least.
  void check_cells_against_stream(std::uint64_t cells, std::uint64_t bytes_each) const;
  // Redraws the page through the engine.
  void redraw();

 private:
  const object_stream* loading_ = nullptr;
};

class script_grid : public active_view_grid {
 public:
  script_grid();
  // By column, then row (0-based); always sectors_x x sectors_y.
  std::vector<std::vector<std::string>> caption_array, script_array;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void paste_action(int x, int y) override;
  void adapt_arrays() override;
  void return_key_action() override;
  std::string text(int column, int row) override;
};

void register_active_grid_types();
