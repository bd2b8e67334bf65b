#pragma once
// The view grid dialog of every grid kind (plain grids, active grids,
// script grids, the active stack and material views): sector counts, the six
// colour formulas, lines and functions switches, the line colour and the
// colour schemes. OK takes the values through the grid's take_dialog_values;
// when a sector count is no whole number of at least 1 the dialog shows
// again, filled from the grid.

#include <QDialog>

#include "core/drawing_surface.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class view_grid;

class Tview_grid_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tview_grid_dialog(view_grid& grid, QWidget* parent = nullptr);
  // The controls from the grid's current values.
  void fill_from_grid();
  // The values into the grid; false when a sector count was refused.
  bool take_values();

  QLineEdit *sectors_x_edit = nullptr, *sectors_y_edit = nullptr;
  QLineEdit *fill_red = nullptr, *fill_green = nullptr, *fill_blue = nullptr;
  QLineEdit *line_red = nullptr, *line_green = nullptr, *line_blue = nullptr;
  QCheckBox *draw_lines_box = nullptr, *use_functions_box = nullptr, *apply_scheme_box = nullptr;
  QComboBox* scheme_box = nullptr;
  QPushButton* line_color_button = nullptr;
  colorref line_color = 0;

 private:
  void show_line_color();
  view_grid& grid_;
};

// Runs the dialog on a grid until its values are taken or it is cancelled.
void run_view_grid_dialog(view_grid& grid);
// Makes run_view_grid_dialog the grids' editor.
void install_view_grid_dialog();
