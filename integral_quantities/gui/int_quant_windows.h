#pragma once
// Windows and dialogs of the integral quantities: the common parameter
// dialog, the quantity list window, the colour coordinate window, the colour
// window of the colour view, the chromaticity plot of the dominant
// wavelength, the climate dialog, the glazing options dialog with its
// picture and the virtual tower window. install_int_quant_windows() puts
// them behind the model's dialog runners and window hooks.

#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <array>
#include <functional>

#include "core/gui/basic_dialog.h"
#include "core/gui/object_window.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/temperature_settings.h"
#include "integral_quantities/u_parameter_dialog.h"
#include "integral_quantities/virtual_tower.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QTableWidget;
class color_view;
class dominant_wavelength;

void install_int_quant_windows();

// "Change integral quantity parameters".
class TIntegral_quantity_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit TIntegral_quantity_dialog(QWidget* parent = nullptr);
  iq_dialog_values values;
  std::function<bool(const iq_dialog_values&)> values_ok;
  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;
  QLineEdit *nickname_editor, *unit_editor, *scaling_factor_editor, *decimals_editor, *internal_quantity_editor;
};

// "Color coordinate": type, illuminant and observer.
class Tcolor_coordinate_window : public QDialog {
  Q_OBJECT
 public:
  explicit Tcolor_coordinate_window(QWidget* parent = nullptr);
  QComboBox *select_type, *select_spectrum, *select_observation_angle;
};

// "Color View": the colour of a spectrum and the same hue at a chosen lightness.
class Tcolor_window : public QDialog {
  Q_OBJECT
 public:
  explicit Tcolor_window(color_view& owner, QWidget* parent = nullptr);
  void update_illuminants();
  void update_controls();
  // The window's redraw from the quantity's last computation.
  void Update();
  color_view& my_owner;
  QLabel *x_value, *y_value, *z_value, *r_value, *g_value, *b_value, *l_star_label, *a_star_label, *b_star_label;
  QLabel* LStar_User_label;
  QComboBox *spectrum_selector, *observation_angle_selector;
  QWidget *color_area, *bright;
  QScrollBar* new_lstar;
};

// The chromaticity diagram of the dominant wavelength and the purity: the
// spectral locus, the purple line, the white point, the sample and the line
// from the white point through the sample to the locus.
class chromaticity_canvas : public QWidget {
  Q_OBJECT
 public:
  explicit chromaticity_canvas(dominant_wavelength& q, QWidget* parent = nullptr);
  // Pixel of a chromaticity in the current widget size.
  QPointF pixel_of(double x, double y) const;
  QSize sizeHint() const override { return QSize(520, 520); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  dominant_wavelength& q_;
};

class Tcolor_plot : public QDialog {
  Q_OBJECT
 public:
  explicit Tcolor_plot(dominant_wavelength& q, QWidget* parent = nullptr);
  chromaticity_canvas* canvas;
  QComboBox* spectrum_selector;
  QLabel* result_label;
  void refresh();

 private:
  dominant_wavelength& q_;
};

// "Color: Angle variation", and "Angle variation" for the free formula.
class Tcolor_angle_variation_dialog : public QDialog {
  Q_OBJECT
 public:
  Tcolor_angle_variation_dialog(const color_variation_entries& entries, bool angle_variant, QWidget* parent = nullptr);
  color_variation_entries entries() const;
  void update_labels();
  const bool angle_variant;
  QLineEdit *angle_min_editor, *angle_max_editor, *np_editor, *weight_editor, *formula_editor = nullptr;
  std::array<QLineEdit*, 3> formula_editors{}, pen_editors{};
  std::array<QCheckBox*, 3> use_boxes{}, show_boxes{};
  std::array<QLabel*, 3> row_labels{};
  QCheckBox *plot_weight_editor, *reverse_checkbox;
  QComboBox *select_spectrum, *select_observation_angle, *color_set_selector;
};

// "Temperature settings".
class Ttemperature_settings_window : public QDialog {
  Q_OBJECT
 public:
  explicit Ttemperature_settings_window(Ttemperature_settings_dialog& model, QWidget* parent = nullptr);
  // Controls from the model, and the editors' texts back into it.
  void show_model();
  void take_texts();
  Ttemperature_settings_dialog& model;
  struct group_controls {
    QGroupBox* box = nullptr;
    QComboBox* combo = nullptr;
    std::array<QLineEdit*, 5> editors{};
  };
  group_controls basic, iso52022;

 private:
  void build(group_controls& c, Ttemperature_settings_dialog::group& g, const QString& title);
};

// The glazing picture of the options dialog.
class glazing_picture : public QWidget {
  Q_OBJECT
 public:
  explicit glazing_picture(Tu_parameter_dialog& model, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 signals:
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Tu_parameter_dialog& model_;
};

// "Options for U computation" and its pane-temperature variant.
class Tu_parameter_window : public QDialog {
  Q_OBJECT
 public:
  explicit Tu_parameter_window(Tu_parameter_dialog& model, QWidget* parent = nullptr);
  void take_texts();
  Tu_parameter_dialog& model;
  glazing_picture* Image1;
  QLabel *toutside, *tinside;
  QLineEdit *tilt_angle_editor, *tilt_angle_formula_editor;
  QCheckBox *take_emissivity_values, *take_inner_emissivity_serious, *ignore_2011_changes;
  QLineEdit *te_edit = nullptr, *he_Edit = nullptr, *power_editor = nullptr, *ti_Edit = nullptr, *hi_Edit = nullptr;
  QRadioButton *celsius_button = nullptr, *kelvin_button = nullptr;
};

// "Virtual tower".
class Tv_virtual_tower : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tv_virtual_tower(tvirtual_tower_object& q, QWidget* parent = nullptr);
  // "Build  tower": renders into the image at the window's picture size.
  void build_tower();
  void parameters();
  void save_bitmap_as();
  void background_image();
  QImage picture;
  QLabel* Image1;
  QComboBox* spectrum_selector;
  // The commands of its menu bar, from which it was made.
  const command_table& commands() const { return commands_; }

 private:
  tvirtual_tower_object& q_;
  command_table commands_;
};

// Where a dragged row of the list goes: the program that hosts the list
// (the designer's main window) routes the drop of a quantity onto the
// widget under the mouse at a global position; true when it was taken.
// Without a router a row drag does nothing.
using iq_row_drop_router = std::function<bool(integral_quantity* quantity, QWidget* target, const QPoint& global)>;
void set_iq_row_drop_router(iq_row_drop_router router);
bool route_iq_row_drop(integral_quantity* quantity, QWidget* target, const QPoint& global);

// "Integral quantities": the list window. A row dragged with the left
// button goes to the router; the right button edits the row's quantity.
class Tv_int_quant_list : public Tv_generic_vexor_object {
  Q_OBJECT
 public:
  explicit Tv_int_quant_list(Tint_quant_list& list);
  void set_grid();
  void refresh() override { set_grid(); }
  void new_object();
  void edit_object();
  void delete_object();
  void duplicate_object();
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void write_table(int entry);
  Tint_quant_list& list;
  QTableWidget* grid;
  QComboBox* Type_selection;

 private:
  void take_selection();
  bool filling_ = false;
  int drag_row_ = -1;
  QPoint drag_start_;
};
