/*
 * Derives n and kappa of a foil laminated between two panes, point by point, from six spectra. The
 * wizard tells its base class which array belongs to which step and which field supplies the grid;
 * the base imports, resamples and displays the spectra. In the last step compute() passes the
 * arrays and the thickness through foil_constants into the material.
 */
#include "layers/foil_wizard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/imported_dielectric_function.h"
#include "spectra/spectrum.h"

namespace {
constexpr double four_pi = 4.0 * std::numbers::pi;
double sq(double x) { return x * x; }
}  // namespace

// Works in two passes: a first kappa without losses at the glass/foil interfaces gives the foil's
// transmission, from which the interface reflectance and then the index follow; the second kappa
// includes those losses. Each early return leaves valid false.
foil_point foil_constants(double r_1, double t_1, double r_2, double t_2, double r_foil, double t_foil, double nu,
                          double thickness_micron) {
  foil_point out;
  const pane_inversion_result top = pane_inversion(r_1, t_1, nu, wizard_glass_thickness_cm, true);
  const pane_inversion_result bottom = pane_inversion(r_2, t_2, nu, wizard_glass_thickness_cm, true);
  // Micrometres to cm, matching nu in 1/cm: 100 becomes 0.01.
  const double d_f = thickness_micron * 0.0001;
  if (!top.valid || !bottom.valid || d_f <= 0.0 || nu == 0.0) return out;
  const double n1 = top.n, ti1 = top.t_i, ri1 = top.r_i, ti2 = bottom.t_i, ri2 = bottom.r_i;
  const double through = t_foil / (1.0 - ri1) / (1.0 - ri2) / ti1 / ti2;
  // Written as a negation so that NaN is refused as well, before the logarithm.
  if (!(through > 0.0)) return out;
  // Noise can push the quotient above 1, which would give a negative kappa; it is set to 0.
  double kappa = std::max(0.0, -std::log(through) / (four_pi * nu * d_f));
  const double tf = std::exp(-four_pi * nu * kappa * d_f);
  const double rho = std::max(0.0, (r_foil - ri1 - sq(ti1 * ti2 * tf) * ri2) / (sq(ti1) * (sq(tf) + 1.0)));
  // At rho = 1 the next line would divide by zero. For 0 <= rho < 1, Y is at most -1, so the
  // square root is real.
  if (!(rho < 1.0)) return out;
  const double Y = (rho + 1.0) / (rho - 1.0);
  const double root = std::sqrt(Y * Y - 1.0);
  // The two solutions are reciprocal relative to n1. With n1 = 1.5 and rho = 0.04, Y = -1.0833 and
  // root = 0.4167, so this one gives 1.5 x 1.5 = 2.25 and the other 1.0. With rho = 0 both equal
  // n1.
  double nf = -n1 * (Y - root);
  if (nf < 1.0) nf = -n1 * (Y + root);
  const double r_gf = sq((nf - n1) / (nf + n1));
  // Dividing by the interface losses lowers kappa: r_gf = 0.04 gives 0.96^2 = 0.9216, which takes
  // about 0.082 off the exponent.
  const double through2 = t_foil / (1.0 - ri1) / sq(1.0 - r_gf) / (1.0 - ri2) / ti1 / ti2;
  if (!(through2 > 0.0)) return out;
  kappa = std::max(0.0, -std::log(through2) / (four_pi * nu * d_f));
  out.n = nf;
  out.kappa = kappa;
  out.valid = std::isfinite(nf) && std::isfinite(kappa);
  return out;
}

Tfoil_wizard::Tfoil_wizard()
    : Tspectra_wizard("Foil wizard"), my_imported_df(std::make_unique<nv_dielectric_function>("New foil")) {
  my_imported_df->set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  my_imported_df->change_no_points(500);
  first_import_step = 3;
  last_import_step = 8;
  // The base resizes the arrays through these pointers, so a new spectrum member has to be listed
  // here too.
  arrays = {&r_1, &t_1, &r_2, &t_2, &r_foil, &t_foil};
  // The three lists run in parallel, with entry k for step k + 1. The step numbers in the texts
  // lag by one: "Step 2" is shown at current_step 3.
  set_steps(
      {"Please read the information above.",
       wizard_lines({"Step 1: Set the foil thickness and the wanted spectral range.",
                     "The range must be fully covered by all imported spectra."}),
       wizard_lines({"Step 2: Import the reflectance spectrum of the top pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 3: Import the transmittance spectrum of the top pane", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 4: Import the reflectance spectrum of the bottom pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 5: Import the transmittance spectrum of the bottom pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 6: Import the reflectance spectrum of the float/foil/float laminate.",
                     "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 7: Import the transmittance spectrum of the float/foil/float laminate.",
                     "The spectrum must be scaled from 0 to 1."}),
       "Step 8: All data collected."},
      {"", "Set thickness and spectral range", "Import reflectance spectrum of top pane",
       "Import transmittance spectrum of top pane", "Import reflectance spectrum of the bottom pane",
       "Import transmittance spectrum of the bottom pane", "Import reflectance spectrum of the laminate",
       "Import transmittance spectrum of the laminate", "Finish computation"},
      {"-----", "-----", "Divide by 100", "Divide by 100", "Divide by 100", "Divide by 100", "Divide by 100",
       "Divide by 100", "-----"});
  welcome_title = "Welcome to foil wizard!";
  welcome_lines = {"First set the wanted spectral range (must be fully covered by the input spectra)",
                   "Be prepared to supply 6 spectra:",
                   "- reflectance of the top pane",
                   "- transmittance of the top pane",
                   "- reflectance of the bottom pane",
                   "- transmittance of the bottom pane",
                   "- reflectance of the laminate",
                   "- transmittance of the laminate"};
  welcome_line_positions = {2, 3, 4, 5, 6, 7, 8, 9};
  welcome_divisor = 11;
  use_divide_by_100_hints();
  // Called here and not in the base constructor, where the virtual grid_field() would not yet
  // reach this class. It needs the grid field and arrays set above.
  update();
  thickness = 100.0f;
}

// Defined here because the header only forward declares nv_dielectric_function, and unique_ptr
// needs the complete type to delete it.
Tfoil_wizard::~Tfoil_wizard() = default;

field_base* Tfoil_wizard::grid_field() const { return my_imported_df.get(); }

void Tfoil_wizard::grid_range(float& lo, float& hi) const {
  lo = my_imported_df->min;
  hi = my_imported_df->max;
}

// The empty default has null values, which marks a step without import. The last text is more than
// a label: the base compares it with "Transmittance" to choose the import check.
Tspectra_wizard::step_spectrum Tfoil_wizard::spectrum_of_step(int step) {
  switch (step) {
    case 3: return {&r_1, "Reflectance of top pane", "Reflectance"};
    case 4: return {&t_1, "Transmittance of top pane", "Transmittance"};
    case 5: return {&r_2, "Reflectance of bottom pane", "Reflectance"};
    case 6: return {&t_2, "Transmittance of bottom pane", "Transmittance"};
    case 7: return {&r_foil, "Reflectance of laminate", "Reflectance"};
    case 8: return {&t_foil, "Transmittance of laminate", "Transmittance"};
    default: return {};
  }
}

bool Tfoil_wizard::ask_thickness() {
  const auto refused = [](const std::string& answer) {
    return answer + " cannot be converted to a valid thickness value. Please try again!";
  };
  const auto v = ask_single("Foil thickness", " Unit : Micrometer", trim(single_to_string(thickness, 6, 1)), {},
                            refusals_saying(refused));
  // A cancelled dialog leaves the thickness as it was.
  if (v) thickness = *v;
  return v.has_value();
}

void Tfoil_wizard::set_grid() {
  // The result is ignored, so the range dialog opens even when the thickness dialog was cancelled.
  ask_thickness();
  my_imported_df->do_range_dialog(0);
}

bool Tfoil_wizard::compute() {
  // Gives all six arrays the grid's length before the lambda indexes them. Spectra that were not
  // imported are filled with zeros, for which pane_inversion reports an invalid point.
  size_arrays();
  return set_material_from(*my_imported_df, "foil", [this](std::size_t i, double nu) {
    return foil_constants(r_1[i], t_1[i], r_2[i], t_2[i], r_foil[i], t_foil[i], nu, thickness);
  });
}
