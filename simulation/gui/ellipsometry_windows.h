#pragma once
// The windows of the ellipsometry spectra, the layer mixes and the pure peak
// fit.
//
// The ellipsometry window is the spectrum window with the display-type
// selector of the ellipsometric quantities, a formula and a weight for each
// channel ("Psi:    Y(X,Y,Z)=", "Delta: Z(X,Y,Z)=", "Weight Psi:",
// "Delta:"), "Lock graphics" and the two graphs of the model (the Delta
// graph inside the Psi graph's frame unless its frame mode says otherwise).
// Its menus read and write the measured Psi and Delta channels: the
// ellipsometer file formats, the workbook's x, Psi, Delta columns, the
// conversions of measured data in degrees, the range of the measured data,
// and the pseudo optical constants as a new material.
//
// The layer mix and the ellipsometry stack average replace the stack label
// by the button "Stack list", which opens the list of mixed stacks; stacks
// dragged from the stack list window onto that list's grid join it with
// weight 1, and the weight column takes typed numbers.
//
// The pure peak fit keeps the formula fields and hides the stack, angle,
// polarisation and type controls; "Objects" opens its peak list.

#include "simulation/gui/spectrum_simulation_window.h"

class QCheckBox;
class TEllipsometry;
class TEllipsometry_layer_average;
class Tlayer_average;
class Tlayer_list;
class TPure_peak_fit;

class Tv_ellipsometry : public Tv_spectrum_simulation {
 public:
  explicit Tv_ellipsometry(TEllipsometry& e);

  void controls_to_parameters() override;
  void parameters_to_controls() override;
  void import_from_file() override;
  void export_to_file() override;
  void workbook_import(bool rows) override;
  void workbook_export(bool rows) override;
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;
  // "from SpectraRay file": the subfiles of the spectrum's angle.
  void import_spectraray();

  QLineEdit *formula_editor2 = nullptr, *weight_editor2 = nullptr;
  QCheckBox* lock_graphics = nullptr;

 private:
  void after_change();  // paint mode 10, redraw, controls
  TEllipsometry& e_;
};

// The "Stack list" button that stands in for the stack label of a mix.
class QPushButton;
QPushButton* replace_stack_label_by_stack_list_button(Tv_spectrum_simulation& w, const char* caption);

class Tv_layer_average : public Tv_spectrum_simulation {
 public:
  explicit Tv_layer_average(Tlayer_average& mix);
  void show_layer_listClick();
  QPushButton* show_layer_list = nullptr;

 private:
  Tlayer_average& mix_;
};

class Tv_ellipsometry_layer_average : public Tv_ellipsometry {
 public:
  explicit Tv_ellipsometry_layer_average(TEllipsometry_layer_average& average);
  void Button2Click();
  QPushButton* Button2 = nullptr;

 private:
  TEllipsometry_layer_average& average_;
};

// The list of mixed stacks: rows of stack name and weight; no new, edit or
// type selector. Dropped stacks (stack_drag_mime_type with the stack's
// position in the configuration's stack list) join with weight 1.
class Tv_layer_list : public Tv_generic_list {
 public:
  explicit Tv_layer_list(Tlayer_list& list);
  void set_grid() override;
  // Appends the stack at a position of the list's stack list; false when
  // there is none.
  bool drop_stack(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Tlayer_list& layers_;
};

class Tv_pure_peak_fit : public Tv_spectrum_simulation {
 public:
  explicit Tv_pure_peak_fit(TPure_peak_fit& fit);

 private:
  TPure_peak_fit& fit_;
};

// Adds these windows to the window factory; they take precedence over the
// plain spectrum window (call after install_simulation_windows).
void install_ellipsometry_windows();
