#pragma once
// Small modal dialogs that other subsystems fill, show and read back:
//   Tmode_dialog             one numbered mode from a list of named options
//   Tformel_dialog           the four position formulas of a view element
//   Tfit_parameter_selector  parameters from a list, optionally with a range
//                            (minimum, points, maximum) for a variation

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/gui/basic_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class Tmode_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tmode_dialog(QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;
  // Selects the first option of the mode and shows "Selected mode: n";
  // nothing changes when no option has that mode.
  void select_option(int mode);
  // The mode of the selected entry (selected_mode while none is selected).
  int get_mode_from_itemindex() const;

  QComboBox* mode_selection = nullptr;
  QLabel* selected_mode_label = nullptr;
  int selected_mode = 0;
  int number_of_modes = 0;
  QStringList options;
  std::vector<int> assigned_mode;
};

class Tformel_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tformel_dialog(QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;

  QLineEdit *left_edit = nullptr, *width_edit = nullptr, *top_edit = nullptr, *height_edit = nullptr;
  QString left, width, top, height;
};

class Tfit_parameter_selector : public QDialog {
  Q_OBJECT
 public:
  explicit Tfit_parameter_selector(QWidget* parent = nullptr);
  // Shows the range editors only for a variation.
  void re_scale();

  QListWidget* the_list = nullptr;
  QWidget* the_panel = nullptr;
  QLabel *range_label = nullptr, *min_label = nullptr, *no_points_label = nullptr, *max_label = nullptr;
  QLineEdit *min_editor = nullptr, *no_points_editor = nullptr, *max_editor = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  bool variation_flag = false;
};
