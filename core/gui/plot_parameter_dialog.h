#pragma once
// The graphics parameter dialog ("2D graphics parameters"): the title, the
// modes and pens of a graph and both axes. copy_parameters fills the
// controls, set_new_parameters writes them back and answers false for an
// entry it cannot read or an empty axis range; check_status follows the
// "logarithmic scale" boxes (decimals d <-> -d-1). Load and Save read and
// write ".2d" plot parameter files.

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class axis_object;
class QLineEdit;
class QPushButton;
class QLabel;
class xy_plotparameter_object;

class Tplotparameter_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tplotparameter_dialog(QWidget* parent = nullptr);

  virtual void copy_parameters(const xy_plotparameter_object& p);
  virtual bool set_new_parameters(xy_plotparameter_object& p);
  virtual void load_buttonClick();
  virtual void Save_buttonClick();
  virtual void check_status();

  QLineEdit *title = nullptr, *title_height = nullptr, *Frame_mode = nullptr, *Line_mode = nullptr,
            *grid_line_mode = nullptr, *pen_data = nullptr, *pen_frame = nullptr, *pen_grid = nullptr;
  struct axis_controls {
    QLineEdit *text = nullptr, *height = nullptr, *unit = nullptr, *factor = nullptr, *minimum = nullptr,
              *maximum = nullptr, *ticks = nullptr, *decimals = nullptr, *offset = nullptr, *length = nullptr;
    QCheckBox* log = nullptr;
    QLabel *factor_label = nullptr, *ticks_label = nullptr, *decimals_label = nullptr;
  };
  axis_controls x, y;
  QPushButton *load_button = nullptr, *Save_button = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;

 protected:
  // One axis panel beside the others, its controls, and the exchange of
  // an axis with them (false for an entry that is not a number or an empty
  // range; the entries that parse are taken even then).
  QGroupBox* add_axis_panel(axis_controls& a, const QString& caption);
  static void fill_axis_controls(axis_controls& c, const axis_object& a);
  static bool take_axis_controls(const axis_controls& c, axis_object& a);
  // The "logarithmic scale" box of one axis: decimals d <-> -d-1.
  static void check_axis_status(axis_controls& c);
  QHBoxLayout* axes_row = nullptr;
};

// Installs the dialog as the plot parameter dialog of the model
// (core/plot_navigation.h). Unattended runs (the user-interaction service
// answers that no person is there) get no dialog.
void install_plot_parameter_dialog();
