#pragma once
// Windows over the complex fields of this subsystem:
//   complex_import_window  the complex field window with its imports: the
//       "Import" menu (standard format, then the range dialog for the unit;
//       data table x, real, imag) and "Workbook" "Import x, real part,
//       imaginary part" (the non-visual field then asks the unit too);
//   Tv_direct_inversion  "Dielectric function from R and T": the complex
//       field window of the computed eps with "R", "T", "Thickness",
//       "Calculate", "Show result field", "Database" ("Connect", "Open",
//       "result to Database") and the button "Export result to database";
//       the import menu is hidden; open and save handle ".rtn" files;
//   Tv_measured_rt  the reflectance and transmittance windows of the
//       inversion: the spectrum window with the button "Divide by 100".

#include "optical_constants/direct_nk_inversion.h"
#include "spectra/gui/complex_field_window.h"
#include "spectra/gui/y_field_window.h"

template <class Field>
class complex_import_window : public complex_field_window<Field> {
 public:
  explicit complex_import_window(Field& f) : complex_field_window<Field>(f) {}
  void import_from_file() override;
  void import_from_workbook() override;

 protected:
  void after_import();
};

class Tv_direct_inversion : public complex_field_window<Tgeneric_complex_field> {
  Q_OBJECT
 public:
  explicit Tv_direct_inversion(TMainWindow& window);

  TMainWindow& inversion;
  QLabel* thickness_label = nullptr;

  // "Calculate" (also the window's "Update"): the inversion, the graph
  // fitted to eps and redrawn; an open result window follows.
  void calculate();
  void update_thickness_label();
  // The window's own configuration files (".rtn" and all files).
  void open_rtn();
  void save_rtn();
  void save_rtn_as();
};

template <class Field>
class Tv_measured_rt : public y_field_window<Tgeneric_y_field> {
 public:
  explicit Tv_measured_rt(Field& f) : y_field_window<Tgeneric_y_field>(f), measured(f) {
    this->add_toolbar_commands({{.id = "toolbar.divide_by_100",
                                 .caption = "Divide by 100",
                                 .menu = {},
                                 .handler = [this] { measured.divide_by_100_click(); },
                                 .tip = "Percent to fraction: every value times 0.01"}});
  }
  Field& measured;
};

// The complex field windows with their imports. Every window of a class
// derived from a complex field must be added after this one.
void install_complex_import_windows();
void install_inversion_windows();
