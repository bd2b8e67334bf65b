#pragma once
// The dialog of the parameter variation: the varied parameter (chosen with
// the fit parameter selector in binding mode), its range and range mode, the
// number of values, the x and y formulas and their offsets, the graph
// synchronisation, the target box and "Display data".

#include "core/gui/basic_dialog.h"
#include "fitting/special_computations.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Tfit_parameter_list;

class Tparameter_variation_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  // `list`: the configuration's fit parameter list that binds the parameter;
  // `names`: the special computations of the list (synchronisation entries).
  Tparameter_variation_dialog(special_computation_parameter_variation& variation, Tfit_parameter_list* list,
                              std::vector<std::string> names, QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  // Takes every field; "Error! <text> could not be converted to a number!
  // Try again." for a number that does not convert (that field keeps its value).
  void take_values();
  // "Select": the selector in binding mode; a confirmed choice binds the
  // variation's parameter at once.
  void select_parameter();
  std::function<void(class Tfit_parameter_selector&)> before_selector_shown;  // test hook

  special_computation_parameter_variation& variation;
  Tfit_parameter_list* list = nullptr;
  QLabel* parameter_label = nullptr;
  QPushButton* select_button = nullptr;
  QLineEdit *min_edit = nullptr, *max_edit = nullptr, *np_edit = nullptr;
  QRadioButton *absolute_radio = nullptr, *relative_radio = nullptr, *percent_radio = nullptr;
  QButtonGroup* range_group = nullptr;
  QCheckBox *automatic_box = nullptr, *targetbox_box = nullptr, *data_box = nullptr;
  QLineEdit *fx_edit = nullptr, *fy_edit = nullptr, *ox_edit = nullptr, *oy_edit = nullptr;
  QComboBox* synchronize_list = nullptr;
  QLineEdit *amin = nullptr, *amax = nullptr, *bmin = nullptr, *bmax = nullptr, *r_edit = nullptr, *g_edit = nullptr,
            *b_edit = nullptr;
};

// The dialog of the two-parameter variation: per parameter its name with
// "Select" (the selector in binding mode), its range, range mode and number
// of values; the formula z and the automatic export to the workbook.
class Ttwo_parameter_variation_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  Ttwo_parameter_variation_dialog(special_computation_2_parameter_variation& variation, Tfit_parameter_list* list,
                                  QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  // Takes every field ("Error! <text> could not be converted to a number!
  // Try again." for a count or range that does not convert; that field keeps
  // its value); an empty formula is stored as "0".
  void take_values();
  // "Select" of parameter 1 or 2: a confirmed choice binds it at once.
  void select_parameter(int which);
  std::function<void(class Tfit_parameter_selector&)> before_selector_shown;  // test hook

  special_computation_2_parameter_variation& variation;
  Tfit_parameter_list* list = nullptr;
  struct parameter_controls {
    QLabel* name = nullptr;
    QPushButton* select = nullptr;
    QLineEdit *min = nullptr, *max = nullptr, *np = nullptr;
    QButtonGroup* range = nullptr;
  };
  parameter_controls p1, p2;
  QLineEdit* z_edit = nullptr;
  QCheckBox* export_box = nullptr;
};
