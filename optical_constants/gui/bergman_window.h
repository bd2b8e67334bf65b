#pragma once
// The window of the Bergman representation (Tv_bergman_df): the material
// window with
//   "Parameters"  "Volume && Percolation" (Tbergman_parameter_form: the
//                 fraction, the host and particle labels that take dropped
//                 materials, "Percolation :" and "Show spectral density"),
//                 "Spectral density" (the spline editor of g(n)) and
//                 "t-function" (t = e_m/(e_m - e_p) over the material's
//                 range, a complex field window);
//   "Graphics"    adds the plot parameters of both;
//   "View"        the check items "Spectral density" and "t function" that
//                 draw them into the material's own graph;
//   "Range"       the material's range command.
// An edited fraction, percolation or node renormalises the spectral density
// and recalculates the material; an open t-function window follows.

#include "optical_constants/gui/dielectric_function_window.h"

class QLineEdit;
class QPushButton;
class Tbergman_df;

class Tbergman_parameter_form : public Tmix_parameter_form {
  Q_OBJECT
 public:
  Tbergman_parameter_form(Tbergman_df& material, QWidget* parent = nullptr);
  void update_labels();

  Tbergman_df& bergman;
  QLabel* perc_caption = nullptr;
  QLineEdit* perc_edit = nullptr;
  QPushButton* show_spectral_button = nullptr;

 protected:
  void parameters_changed() override;
};

class Tv_bergman_df : public Tv_dielectric_function {
  Q_OBJECT
 public:
  explicit Tv_bergman_df(Tbergman_df& material);

  void show_parameters();
  void show_spectral_density();
  void show_t_function();
  // The t function anew from the linked materials, its graph fitted when
  // asked, and its window redrawn when open.
  void update_t_function(bool rescale);
  Tbergman_parameter_form* form() const { return form_; }

  Tbergman_df& bergman;

 private:
  void redraw_material();
  Tbergman_parameter_form* form_ = nullptr;
};

void install_bergman_window();
