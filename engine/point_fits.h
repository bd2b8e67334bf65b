#pragma once
// The two point-by-point fits of the engine main window.
//
// Kubelka-Munk fit (km_fit): for each of km_fit_np positions x(i) =
// km_fit_min + i (km_fit_max - km_fit_min)/(km_fit_np - 1) (km_fit_unit) the
// absorption and scattering coefficients K and S (1/cm) of the scattering
// layer km_fit_layer that minimise the configuration's fit deviation with
// every spectrum cut down to 3 points from x(i) to x(i) + delta/1e5; stored
// as K + iS in point i of the layer's scatterer field.
//
// Pointwise fit (pointwise_fit): the same for n and k of a tabulated
// material, stored as eps = (n + ik)^2 = n^2 - k^2 + 2nk i in point i of
// the material's table; n in (0.001, 1.8 n_prev) (up to 10 when that bound
// is below 1), k in (0, 0.5).
//
// Each point: start values in the middle (pointwise) or at a fifth of the
// sum of the range ends (Kubelka-Munk), an optional grid search, then
// Levenberg-Marquardt (fitting/point_fit.h, 100 iterations, tolerances
// 1e-8, lambda0 1) over u = finite_to_inf(value, min, max). Its residuals
// are sqrt(W/N) (simulated - measured) for every point of every spectrum
// of weight W and N points (so their squares sum to the fit deviation);
// a spectrum whose deviation is shaped by a weight or penalty formula, or
// is no plain point sum, gives the one residual sqrt(W deviation).

#include <string>

#include <Eigen/Dense>

class TVEXOR_98_main;

inline constexpr const char* parameters_error_message = "Error in parameters! No action.";
inline constexpr const char* no_scattering_layer_message = "No scattering layer for KM fit selected! No action.";
inline constexpr const char* material_selection_invalid_message = "Material selection invalid! No action.";

void km_fit(TVEXOR_98_main& m);
void pointwise_fit(TVEXOR_98_main& m);

// The objectives in the optimiser's form: constants (point, min 1, max 1,
// min 2, max 2), variables the two unbounded values; the main window's fit
// deviation, or 1e10 when there is nothing to fit.
double vexor_deviation_k_m(TVEXOR_98_main& m, const Eigen::Vector2d& variables, const double constants[5]);
double vexor_deviation_n_k(TVEXOR_98_main& m, const Eigen::Vector2d& variables, const double constants[5]);

// The residuals whose squares sum to the fit deviation (see above), after a
// recalculation.
Eigen::VectorXd deviation_residuals(TVEXOR_98_main& m);

// The dialogs' texts (Kubelka-Munk and pointwise) and their reading: the
// numbers are checked in the stated order, the first refused one ends the
// checks (earlier accepted ones stay), the rest is taken in any case.
struct point_fit_dialog_entries {
  std::string np, min, max, grid_1, grid_2;  // grid_1: K or n, grid_2: S or k
  std::string k_min, k_max, s_min, s_max;    // Kubelka-Munk only
  int unit = 1;
  bool grid = false, neighbourhood = false;
  int stack = -1, layer = -1;   // Kubelka-Munk: 0-based stack and layer
  std::string material;         // pointwise: material name
};
point_fit_dialog_entries km_fit_dialog_values(TVEXOR_98_main& m);
bool read_km_fit_dialog(TVEXOR_98_main& m, const point_fit_dialog_entries& e);
point_fit_dialog_entries pointwise_fit_dialog_values(TVEXOR_98_main& m);
bool read_pointwise_fit_dialog(TVEXOR_98_main& m, const point_fit_dialog_entries& e);

// The menu entries: the dialog (a seam the window library fills; without it
// the stored settings are taken as they stand), then the fit or the message.
using point_fit_dialog_handler = bool (*)(TVEXOR_98_main& m, bool kubelka_munk, point_fit_dialog_entries& e);
void set_point_fit_dialog_handler(point_fit_dialog_handler handler);
void KMfit1Click(TVEXOR_98_main& m);
void Pointwiseopticalconstantfitting1Click(TVEXOR_98_main& m);
inline void Repeatpointwiseopticalconstantfitting1Click(TVEXOR_98_main& m) { pointwise_fit(m); }
