#pragma once
// The slider of a fit parameter: a small tool window that stays on top and
// moves the parameter's value by hand (fitting/sliders.h holds the
// arithmetic). Installed as the fit parameters' slider factory by
// install_fitting_windows().

#include <QWidget>

#include "fitting/fit_parameter.h"
#include "fitting/sliders.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class Tslider : public QWidget, public fit_parameter_slider {
  Q_OBJECT
 public:
  explicit Tslider(fit_parameter& parameter, QWidget* parent = nullptr);

  slider_model model;

  // ----- fit_parameter_slider -----
  void set_caption(const std::string& caption) override;
  void set_decimals(int decimals) override { model.decimals = decimals; }
  void set_list(Tfit_parameter_list* list) override { model.the_fit_parameter_list = list; }
  void set_texts(const std::string& minimum, const std::string& maximum, const std::string& current) override;
  int bar_minimum() const override { return slider_model::bar_minimum; }
  int bar_maximum() const override { return slider_model::bar_maximum; }
  void set_bar_position(int position) override;
  void get_value() override;
  void show() override;
  bool shown() const override { return isVisible(); }
  int left() const override { return pos().x(); }
  int top() const override { return pos().y(); }
  void place(int left, int top) override { move(left, top); }
  float current_minimum() const override { return model.t_min; }
  float current_maximum() const override { return model.t_max; }

  QLabel* value_label = nullptr;
  QLabel* plus_minus_label = nullptr;
  QLineEdit* min_editor = nullptr;
  QLineEdit* max_editor = nullptr;
  QScrollBar* the_bar = nullptr;
  QPushButton *down_button = nullptr, *up_button = nullptr, *Button1 = nullptr, *Button2 = nullptr;
  QLineEdit* delta_editor = nullptr;
  QCheckBox* apply_to_all_checkbox = nullptr;
  QPushButton *Follow_button = nullptr, *percent_button = nullptr, *abs_button = nullptr;

  // The controls show the model; the model takes the editors' texts.
  void model_to_controls();
  void controls_to_model();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void percent_clicked();
  void absolute_clicked();
  bool updating_ = false;
};

// Places a slider made by a drop at global_pos: onto another slider
// (target), directly below that one when the drop point lies in its left
// half, else directly to its right; onto any other window at the drop
// point less (3, 4) pixels.
void place_dropped_slider(Tslider& slider, Tslider* target, const QPoint& global_pos);

// The fit parameters' slider factory and the fitting subsystem's windows.
void install_fitting_windows();
