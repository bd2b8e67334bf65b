#pragma once
// Windows of the special computations: the list window, the drawing of one
// computation (draw_it on the drawing surface) and the dialog of the colour
// box and the two function fluctuations.

#include <QWidget>

#include "core/gui/basic_dialog.h"
#include "core/gui/list_window.h"
#include "fitting/special_computations.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The list window: the type selector in the order of the computations, an
// "Export" menu ("to workbook", "to ASCII file"), and Update recomputing
// every item.
class Tv_special_computations_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_special_computations_list(nv_special_computations_list& list);
  nv_special_computations_list& computations;

 private:
  generic_special_computation* current_item();
};

// One computation's drawing (the page its plot parameters span, fitted into
// the widget).
class special_computation_canvas : public QWidget {
  Q_OBJECT
 public:
  explicit special_computation_canvas(generic_special_computation& computation, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(640, 480); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  generic_special_computation& computation_;
};

// The dialog of the colour box; for the function fluctuations the variant
// with the two function edits, without the spectrum and the background.
class Tcolor_box_dial : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tcolor_box_dial(color_box& box, QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  // Takes every field; a number that does not convert keeps its old value
  // and shows "Error! <text> could not be converted to a number! Try again.".
  void take_values();
  void update_enabled();

  color_box& box;
  bool fluctuation_variant = false;
  QComboBox* spectrum_selector = nullptr;
  QLabel* spectrum_label = nullptr;
  QLineEdit* count_edit = nullptr;
  QLabel* count_label = nullptr;
  QCheckBox *automatic_box = nullptr, *average_box = nullptr, *systematic_box = nullptr, *targetbox_box = nullptr,
            *background_box = nullptr, *data_box = nullptr;
  QLineEdit* export_edit = nullptr;
  QLineEdit *amin = nullptr, *amax = nullptr, *bmin = nullptr, *bmax = nullptr;
  QLabel *amin_label = nullptr, *amax_label = nullptr, *bmin_label = nullptr, *bmax_label = nullptr;
  QLineEdit *r_edit = nullptr, *g_edit = nullptr, *b_edit = nullptr;
  QLineEdit *a_intervals = nullptr, *b_intervals = nullptr;
  QLineEdit *fx_edit = nullptr, *fy_edit = nullptr;
  QLabel *fx_label = nullptr, *fy_label = nullptr;
  QGroupBox* background_group = nullptr;
  // Names of the spectra for the selector.
  static std::vector<std::string>& spectrum_names();
};

void install_special_computation_windows();
