#pragma once
// The window of a list (Tv_generic_list): the grid of the list's items (a
// row per item, column 0 numbering them, captions, texts and colours from
// the list's column_name, row_name, cell_name and cell_color), the type
// selector with New, and Edit, Delete, Move up and Move down; the "Edit"
// menu adds Duplicate, Color, Delete all, Append objects from file and Page
// setup. Every action writes the selection into the list's grid_row and
// grid_col, runs the list's operation and lays the grid out again.

#include <QColor>
#include <QPalette>
#include <vector>

#include "core/gui/object_window.h"
#include <functional>
#include <string>

#include "core/model_object.h"

class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class object_list;

// A colour of the lists ($00BBGGRR, or a system colour $FF0000nn, drawn as
// the palette's button face).
QColor qcolor_of(colour_value c, const QPalette& palette);
// Fills a grid cell with a list colour and writes its text in black or
// white, whichever reads on that colour (by its luminance).
void set_cell_colour(QTableWidgetItem& cell, colour_value c, const QPalette& palette);

class Tv_generic_list : public Tv_generic_vexor_object {
  Q_OBJECT
 public:
  Tv_generic_list(vexor_object& object, object_list& list);

  object_list& list() const { return list_; }

  // Rows, columns, widths and selection from the list; texts and colours
  // from its cells.
  virtual void set_grid();
  void refresh() override { set_grid(); }
  void save_settings_before_close() override;

  // The window's actions.
  void new_object();
  void edit_object();
  void delete_object();
  void delete_all();
  void duplicate_object();
  void colour_object();
  void move_up();
  void move_down();
  void append_from_file();

  QTableWidget* grid = nullptr;
  QComboBox* Type_selection = nullptr;
  // The entries its subclasses reach, found in the table by id.
  QAction *New_button = nullptr, *edit_button = nullptr, *delete_button = nullptr;
  QMenu* Edit_menu = nullptr;
  QAction *New2 = nullptr, *Edit1 = nullptr, *Delete1 = nullptr, *Deleteall1 = nullptr;

 protected:
  // Takes the grid's cell edits over from the generic rename: every cell of
  // a column from 1 whose new text differs from what the list shows goes to
  // `edit` (row from 1, column, text; rows without an item are the edit's to
  // refuse) once the grid's
  // signal has returned; then the grid shows the list again and the
  // configuration follows the edit, as after every action of the window.
  void take_cell_edits(std::function<void(int row, int column, const std::string& text)> edit);
  // The grid shows the list again and the configuration follows the edit.
  void after_action();
  void closeEvent(QCloseEvent* event) override;
  // Fits the columns again whenever the grid's visible width changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // grid_row, grid_col := the grid's selection.
  void take_selection();
  // Every column as wide as its stored width and its texts and heading;
  // while the columns are wider than the grid's visible width, the room
  // columns have beyond their texts is given up (in proportion), then the
  // widest column shortens its texts (down to its heading or half its
  // width), so that every column shows without scrolling.
  void fit_columns();
  object_list& list_;
  bool filling_ = false;
  std::vector<int> wanted_widths_, text_widths_;
};
