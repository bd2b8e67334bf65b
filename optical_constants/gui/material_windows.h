#pragma once
// The windows of subsystem 3's models:
//   Tv_susceptibility_controller  the term grid of a model (type box, New,
//       Edit, Delete; name and value cells edited in place; right button
//       edits the term in its form; "File" reads the workbook sheet
//       "Object info" back; "Actions" sets default names, sorts and removes
//       weak oscillators; a drag from the grid carries the term's parameters
//       as mime type susceptibility_parameter_mime_type)
//   Tv_df_model  the window of a model material: the dielectric function's
//       graph with the menus "Susceptibilities" (the term grid) and "Recalc"
//   Tv_spline_field  the spline editor: menu "Points" (Add, Move, Delete,
//       Delete all, "Continous Update"); the mouse on the graph edits nodes
// install_material_windows() adds their creators to the window factory and
// installs the term forms. Call after install_spectra_windows().

#include <QString>

#include "core/gui/list_window.h"
#include "optical_constants/gui/dielectric_function_window.h"
#include "spectra/gui/field_windows.h"

class QMenu;
class nv_susceptibility_controller;
class Tspline_field;

// "<material position>;<term position>;<parameter numbers, comma-separated>"
// (material position -1 when the model is in no material list).
inline constexpr const char* susceptibility_parameter_mime_type = "application/x-optics-susceptibility-parameters";
// A material dragged from a material list or the database browser: its name
// as UTF-8 text. Layer rows of the stack windows accept it.
inline constexpr const char* material_mime_type = "application/x-optics-material";

class Tv_susceptibility_controller : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_susceptibility_controller(nv_susceptibility_controller& list);

  void set_grid() override;
  // The type box for the list's level (Kramers-Kronig models hold only the
  // band-gap and free-formula types).
  void fill_type_selection();
  // The mime text of a drag from the selected cell; empty when the row is
  // no term.
  QString drag_text() const;

  nv_susceptibility_controller& terms;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void after_change();
  QPoint press_;
  bool filling_grid_ = false;
};

// The window of a model material (non-visual or form-based model).
class Tv_df_model : public Tv_dielectric_function {
  Q_OBJECT
 public:
  template <class Material>
  Tv_df_model(Material& material, nv_susceptibility_controller& list) : Tv_dielectric_function(material), list_(list) {
    add_model_items();
  }
  // "Susceptibilities": shows the term grid.
  void show_susceptibilities();
  // "Recalc": recalculates and redraws.
  void recalc_and_redraw();

 protected:
  void add_model_items();
  nv_susceptibility_controller& list_;
};

class Tv_spline_field : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_spline_field(Tspline_field& field);
  // Checks the item of the spline's mouse mode.
  void check_action_items();

  Tspline_field& spline;
  QLabel* panel = nullptr;  // the top panel (messages of the spectral density)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

void install_material_windows();
