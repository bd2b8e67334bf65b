#pragma once
// The list view: one object list of the configuration as a small table on a
// page - the element's name as the title, a header line and one line per row,
// in one of four styles (plain text, on a background, on a background with a
// lighter stripe under every second row, beside a coloured bar). A click on a
// row opens the window of the item in that row, a click on the title or the
// header the window of the list. The integral quantity list is drawn in a
// fixed three-column layout; every other list describes its table through the
// list-view operations of the list roots (or, for lists that are no object
// lists, through the engine's view_list_table).
//
// Stored after the lines element's part:
//   my_list_name (stream string; only when the owner is an engine main window)
//   | display_mode int32
// The element keeps the list's name; the list itself is found again from the
// name after loading.

#include <cstdint>
#include <string>

#include "views/text_views.h"

class list_view : public lines_view {
 public:
  list_view();

  vexor_object* my_list = nullptr;  // not owned
  std::string my_list_name;
  // 0 plain text, 1 background, 2 background with stripes, 3 bar on the left;
  // -1 folded; any other value draws nothing.
  std::int32_t display_mode = 0;
  std::int32_t display_mode_backup = 0;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  void update_pointers() override;
  std::string column_name(int column) override;
  void click(int x, int y, bool mouse_move_flag) override;
  void take_source(vexor_object* object) override;
  // The 0-based row under the vertical pixel position y; -1 on the title and
  // the header line, -2 above the title.
  virtual int object_index(int y);
  // Folds the element (nothing drawn) or unfolds it to its remembered style.
  void switch_display_mode();

  // The names of the styles, in the order of their display_mode values.
  static const std::vector<std::string>& style_names();

 protected:
  // The bound list, checked against the engine's lists when it has a name
  // (a deleted layer stack is never drawn from or opened).
  vexor_object* bound_list();
};

void register_list_view_types();
