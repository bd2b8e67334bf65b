/*
 * Derives the optical constants of a print that covers only part of its substrate. The wizard
 * collects area fraction, spectral range and four spectra; compute() then hands
 * screenprint_constants to set_material_from, which applies it point by point on the grid of
 * my_imported_df. The spectra sit in member vectors that the base class reaches through pointers
 * and spectrum_of_step.
 */
#include "layers/screenprint_wizard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/material.h"
#include "spectra/spectrum.h"

namespace {
constexpr double four_pi = 4.0 * std::numbers::pi;
}

screenprint_point screenprint_constants(double r_1, double t_1, double t_sample, double f, double nu,
                                        double thickness_cm) {
  screenprint_point out;
  const pane_inversion_result s = pane_inversion(r_1, t_1, nu, wizard_glass_thickness_cm, true);
  // f, nu and the thickness are divisors below, so zero values leave here, as does a point whose
  // substrate could not be inverted.
  if (!s.valid || f == 0.0 || thickness_cm <= 0.0 || nu == 0.0) return out;
  // Removes both surface losses and the substrate absorption, then the light through the unprinted
  // area. Example: T = 0.6, r_i = 0.04, t_i = 0.9, f = 0.5 give 0.6 / 0.9216 / 0.9 = 0.723 and q =
  // 0.223 / 0.5 = 0.447.
  const double q = (t_sample / (1.0 - s.r_i) / (1.0 - s.r_i) / s.t_i - (1.0 - f)) / f;
  // q is not positive when the sample transmits no more than its unprinted area alone would; there
  // is no logarithm then. The negated test also stops NaN.
  if (!(q > 0.0)) return out;
  out.n = s.n;
  // A q above 1 would give a negative kappa and is set to 0. With q = 0.447, nu = 10000 and 0.02
  // cm, kappa is 0.806 / 2513 = 3.2e-4.
  out.kappa = std::max(0.0, -std::log(q) / (four_pi * nu * thickness_cm));
  out.valid = std::isfinite(out.kappa);
  return out;
}

Tscreenprint_wizard::Tscreenprint_wizard()
    : Tspectra_wizard("screenprint_wizard"), my_imported_df(std::make_unique<TDielectric_function>("New screenprint")) {
  my_imported_df->set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  my_imported_df->change_no_points(500);
  // Steps count from 1 and the first is the welcome page, so the captions run one behind: "Step 2"
  // is step 3 here. These limits, the order of the lists below and the cases of spectrum_of_step
  // must agree.
  first_import_step = 3;
  last_import_step = 6;
  // Pointers to the members of this object, so they hold only as long as it stays in place.
  arrays = {&r_1, &t_1, &r_2, &t_2, &r_screenprint, &t_screenprint};
  set_steps(
      {"Please read the information above.",
       wizard_lines({"Step 1: Set the area fraction and the wanted spectral range.",
                     "The range must be fully covered by all imported spectra."}),
       wizard_lines({"Step 2: Import the reflectance spectrum of the substrate.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 3: Import the transmittance spectrum of the substrate", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 4: Import the reflectance spectrum of the screenprint/substrate sample.",
                     "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 5: Import the transmittance spectrum of the screenprint/substrate sample.",
                     "The spectrum must be scaled from 0 to 1."}),
       "Step 6: All data collected."},
      {"", "Set area fraction and spectral range", "Import reflectance spectrum of substrate",
       "Import transmittance spectrum of substrate", "Import reflectance spectrum of screenprint sample",
       "Import transmittance spectrum of screenprint sample", "Finish computation"},
      {"-----", "-----", "Divide by 100", "Divide by 100", "Divide by 100", "Divide by 100", "-----"});
  welcome_title = "Welcome to screenprint wizard!";
  welcome_lines = {"First set the wanted spectral range (must be fully covered by the input spectra)",
                   "Be prepared to supply 4 spectra:",
                   "- reflectance of the substrate",
                   "- transmittance of the substrate",
                   "- reflectance of the screenprint sample",
                   "- transmittance of the screenprint sample"};
  welcome_line_positions = {2, 3, 4, 5, 6, 8};
  welcome_divisor = 11;
  use_divide_by_100_hints();
  update();
  default_thickness = 0.2f;
}

Tscreenprint_wizard::~Tscreenprint_wizard() = default;

field_base* Tscreenprint_wizard::grid_field() const { return my_imported_df.get(); }

void Tscreenprint_wizard::grid_range(float& lo, float& hi) const {
  lo = my_imported_df->min;
  hi = my_imported_df->max;
}

Tspectra_wizard::step_spectrum Tscreenprint_wizard::spectrum_of_step(int step) {
  switch (step) {
    case 3: return {&r_1, "Reflectance of substrate", "Reflectance"};
    case 4: return {&t_1, "Transmittance of substrate", "Transmittance"};
    case 5: return {&r_screenprint, "Reflectance of screenprint sample", "Reflectance"};
    case 6: return {&t_screenprint, "Transmittance of screenprint sample", "Transmittance"};
    default: return {};
  }
}

bool Tscreenprint_wizard::ask_area_fraction() {
  const auto refused = [](const std::string& answer) {
    return answer + " cannot be converted to a valid area fraction. Please try again!";
  };
  const auto v = ask_single("Screenprint area fraction", "Enter the fraction of the printed area [0 ... 1]:",
                            trim(single_to_string(area_fraction, 6, 3)), {}, refusals_saying(refused));
  // A cancelled dialog keeps the previous fraction.
  if (v) area_fraction = *v;
  return v.has_value();
}

void Tscreenprint_wizard::set_grid() {
  // The answer is not needed here: the range dialog opens after a cancelled fraction as well.
  ask_area_fraction();
  my_imported_df->do_range_dialog(0);
}

bool Tscreenprint_wizard::compute() {
  // Comes before the computation because the lambda indexes the spectra without a bounds check.
  size_arrays();
  // The fraction starts as 0, so this also catches a skipped dialog. Without the message each
  // point would merely come back invalid from screenprint_constants.
  if (area_fraction == 0.0f) {
    user_interaction_service().show_message(
        object_name, "Problem: with an area fraction of 0 nothing is printed, so the print cannot be computed. "
                     "Please set the area fraction in step 1!", message_kind::warning);
    return false;
  }
  return set_material_from(*my_imported_df, "screenprint", [this](std::size_t i, double nu) {
    return screenprint_constants(r_1[i], t_1[i], t_screenprint[i], area_fraction, nu, print_thickness_cm());
  });
}
