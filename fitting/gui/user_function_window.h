#pragma once
// The edit window of a user-defined function y(x) ("User function"): the
// spectrum window with the formula editor, the choice of the source
// (formula, lookup table, imported data), "Active", the lookup-table
// exchange with the workbook and the ladder report. The window shows a
// Tuser_function_display (fitting/user_function_display.h); its controls
// write into that model at once.

#include "fitting/user_function_display.h"
#include "spectra/gui/y_field_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class Tv_user_function_display : public y_field_window<Tgeneric_y_field> {
  Q_OBJECT
 public:
  explicit Tv_user_function_display(Tuser_function_display& display);
  Tuser_function_display& display;

  QLabel* Label1 = nullptr;
  QLineEdit* formula_editor = nullptr;
  QRadioButton *use_formula_button = nullptr, *use_lut_button = nullptr, *use_imported_data_button = nullptr;
  QCheckBox* active_checkbox = nullptr;

  // Controls into the model, recalc, redraw ("Update", "Go!").
  void recalc_and_redraw();
  // "Report": the root's report, then the ladder and 100 draws.
  void report_ladder();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void controls_to_model();
  void lut_exchange(bool import, bool rows);
};

// The window creator of the display and the editor of the electroluminescence
// emission's angle distribution.
void install_user_function_windows();
