#pragma once
// Windows of the model materials beyond the plain model:
//   Tv_master_model  the model window with the menu "Parameters": "Masters"
//       (Tmaster_parameter_dialog, modal: C1..C6 with value, name and digits;
//       entries that do not convert refill the dialog and show it again) and
//       "Slaves" (the slave parameter list's window).
//   Tv_kkr_df_model  the model window of a Kramers-Kronig dielectric
//       function; its term grid offers the band-gap and formula types.
// Unattended (no person at the keyboard) the masters dialog is not shown.

#include <QDialog>
#include <array>

#include "optical_constants/gui/material_windows.h"
#include "optical_constants/fluorescent_material.h"
#include "optical_constants/master_model.h"

class QLineEdit;

class Tmaster_parameter_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tmaster_parameter_dialog(nv_master_model& model, QWidget* parent = nullptr);
  // The edits from the model.
  void fill();
  // The entries into the model (in order); false when a number did not convert.
  bool take_entries();

  nv_master_model& model;
  std::array<QLineEdit*, master_count> value_edits{}, name_edits{}, digit_edits{};
};

class Tv_master_model : public Tv_df_model {
  Q_OBJECT
 public:
  explicit Tv_master_model(nv_master_model& model);
  // "Masters": the dialog until its entries convert or it is cancelled;
  // then the model is recalculated and redrawn.
  void show_master_parameter_dialog();

  nv_master_model& master;
};

// The fluorescent material: the model's window with the menu "Parameters"
// that shows its quantum efficiency and its emission spectrum.
class Tv_fluorescent_material : public Tv_df_model {
  Q_OBJECT
 public:
  explicit Tv_fluorescent_material(Tfluorescent_material& material);

  Tfluorescent_material& material;
};

class Tv_kkr_df_model : public Tv_df_model {
  Q_OBJECT
 public:
  template <class Model>
  explicit Tv_kkr_df_model(Model& model) : Tv_df_model(model, *model.suscept_list) {}
};

void install_model_windows();

class nv_interpolate_tables;

// The window of "Interpolate n and k tables": the material window with
// "Master parameter" ("set value", "change name"), "Tables" ("n", "k": a
// collector window holding the n or k tables, one curve per table with its
// parameter; captions "<name>: n tables", "<name>: k tables") and, under
// "Import", "New n and k table" and "All n and k tables from a single
// Woollam file". The collectors are the material's own: what is edited in
// them is what the material interpolates.
class Tv_interpolate_tables : public Tv_dielectric_function {
  Q_OBJECT
 public:
  explicit Tv_interpolate_tables(nv_interpolate_tables& material);
  ~Tv_interpolate_tables() override;
  void show_n_tables();
  void show_k_tables();
  void set_master_value();
  void import_new_table();
  void import_woollam_file();

  nv_interpolate_tables& tables;

 private:
  void recalc_and_redraw();
};
