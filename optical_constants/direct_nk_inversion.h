#pragma once
// The direct n,k inversion ("Dielectric function from R and T"): optical
// constants of a thick homogeneous slab, point by point, from its measured
// reflectance R and transmittance T (fractions) and its thickness d. The
// slab is a plate with two equal interfaces (single-interface reflectance r
// at normal incidence) and incoherent multiple reflections, internal
// transmission tau = exp(-4 pi nu kappa d):
//
//   R = r + (1 - r)^2 r tau^2 / (1 - r^2 tau^2),   T = (1 - r)^2 tau / (1 - r^2 tau^2).
//
// Inverted: A = T^2 + 2 - (1 - R)^2, r = (A - sqrt(A^2 - 8R + 4R^2)) / (2 (2 - R)),
// tau = (R - r)/(T r), kappa = -ln(tau)/(4 pi nu d), and from
// r = ((n - 1)^2 + kappa^2)/((n + 1)^2 + kappa^2) the larger root
// n = (1 + r + sqrt(4r - kappa^2 (1 - r)^2)) / (1 - r); eps = n^2 - kappa^2 + 2 n kappa i.
// nu in 1/cm, d in cm (the window holds micrometres).
//
// Stored after the window's complex-field record: the reflectance
// spectrum's record, the transmittance spectrum's record, the thickness
// (Double, micrometres).

#include <memory>
#include <string>

#include "optical_constants/material.h"
#include "spectra/complex_field.h"
#include "spectra/spectrum.h"

// One point of the inversion.
struct plate_inversion {
  bool valid = false;  // false: R or T <= 1e-5, nu = 0, or no real result
  double r = 0.0, tau = 0.0, kappa = 0.0, n = 0.0;
  double eps1 = 0.0, eps2 = 0.0;  // eps2 < 0 set to 0
};
// R and T as fractions, nu in 1/cm, d in cm.
plate_inversion invert_plate(double R, double T, double wavenumber, double thickness_cm);
// R and T of such a plate (the forward formulas above), for checks.
void plate_r_t(double n, double kappa, double wavenumber, double thickness_cm, double& R, double& T);

// The measured spectra of the window ("Divide by 100" scales them).
class TT : public Tgeneric_y_field {
 public:
  explicit TT(std::string name = "Transmittance");
  void divide_by_100_click();
};

class TReflectance : public Tgeneric_y_field {
 public:
  explicit TReflectance(std::string name = "Reflectance");
  void divide_by_100_click();
};

class TDF_Database;

class TMainWindow : public Tgeneric_complex_field {
 public:
  explicit TMainWindow(std::string name = "Dielectric function from R and T");
  ~TMainWindow() override;

  bool database_connected = false;
  double thickness = 1.0;  // micrometres
  std::unique_ptr<TT> trans;
  std::unique_ptr<TReflectance> refl;
  std::string username, comment;
  std::unique_ptr<TDielectric_function> the_df;
  bool correct_reflectance_in_selected_range = false;
  float correct_reflectance_range_min = 0.0f, correct_reflectance_range_max = 0.0f;
  // The material folder of the connected database ("<folder>/materials/").
  std::string path_to_database;
  // The last reflectance correction factor (1 without correction).
  double correction_factor = 1.0;
  // The current database browser (set by the window's user before it is
  // driven; not owned): a connected folder becomes its folder, "Open" shows
  // it and an export makes it read its folder again.
  TDF_Database* df_database = nullptr;

  void Update1Click();
  void Calculate_df();
  void Thickness2Click();
  // Exports the result into the material folder; false when nothing was written.
  bool SpeedButton2Click();
  bool connect_database(const std::string& folder, bool silent = false);
  void set_reflectance_correction(float range_min, float range_max);
  void reset_reflectance_correction();
  void R2Click() { refl->show(); }
  void T2Click() { trans->show(); }
  void Showresultfield1Click() { the_df->show(); }
  void Connect1Click();
  void Open2Click();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};
