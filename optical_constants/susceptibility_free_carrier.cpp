#include "optical_constants/susceptibility_free_carrier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/text_routines.h"
#include "optical_constants/term_grid_loops.h"

namespace {
// The effective mass is stored from this generation on (older files: 1).
constexpr long double effective_mass_gate = 2.7L;
// chi(nu) = omega_p^2 / (-nu^2 - i nu omega_tau): the Lorentz quotient with
// omega_to = 0, omega_p^2 as a Single and omega_tau in double.
lorentz_point point_of(const drude_model& t) {
  return {static_cast<float>(double(t.omega_p) * t.omega_p), 0.0, t.omega_tau};
}

}  // namespace

// ---------------------------------------------------------------------------
// drude_model

drude_model::drude_model() {
  type_spec = "Drude model";
  name = "DR";
  color_in_list = 0x009696FF;
}

// chi(nu) = omega_p^2 / (-nu^2 - i nu omega_tau), all in 1/cm: the free
// carriers' response; Im chi > 0, and chi -> -omega_p^2/nu^2 for nu >> omega_tau.
// At nu = 0 the divisor vanishes and the division gives its zero-divisor value 1 + 0i.
void drude_model::calc(float wavenumber, float& real_part, float& imag_part) {
  point_of(*this)(wavenumber, real_part, imag_part);
}

void drude_model::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  add_lorentz_quotient_on_grid(point_of(*this), nu.data(), re.data(), im.data(),
                               std::min({nu.size(), re.size(), im.size()}));
}

void drude_model::make_display() {
  display = "Drude: wp=" + single_to_string(omega_p, 8, 1) + " wt=" + single_to_string(omega_tau, 8, 2);
}

// The effective mass follows the name in the dialog and the other fields in
// the stream.
constexpr term_field drude_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&drude_model::omega_p, "1/cm", "Str.", 8, 1, ": plasma frequency", 4, "Plasma frequency", 2},
    {&drude_model::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping constant", 2},
    term_field::name_row("Name"),
    term_field::dialog_only(&drude_model::effective_mass, "m_e", "Effective mass : ", 4)
        .stored_from_generation(effective_mass_gate, 1.0f),
};

std::span<const term_field> drude_model::fields() const { return drude_fields; }

bool drude_model::describe_dialog(term_dialog& d) { return table_dialog(d, "Tdrude_dialog", "Drude model", true); }

// ---------------------------------------------------------------------------
// ext_drude_model

ext_drude_model::ext_drude_model() {
  type_spec = "Extended Drude model";
  name = "EDR";
  color_in_list = 0x009696FF;
}

// gamma(nu) = low - (arctan((nu - crossover)/width) + pi/2) (low - high)/pi:
// low far below the crossover, high far above it, their mean at the crossover.
double ext_drude_model::damping(float wavenumber) const {
  const double low = omega_tau_low;
  const double high = omega_tau_high;
  return low - (std::atan((double(wavenumber) - omega_crossover) / width) + std::numbers::pi / 2.0) *
                   (low - high) / std::numbers::pi;
}

// chi(nu) = omega_p^2 / (-nu^2 - i nu gamma(nu)), gamma kept in omega_tau as a Single.
void ext_drude_model::calc(float wavenumber, float& real_part, float& imag_part) {
  omega_tau = static_cast<float>(damping(wavenumber));
  lorentz_point{static_cast<float>(double(omega_p) * omega_p), 0.0, omega_tau}(wavenumber, real_part, imag_part);
}

void ext_drude_model::make_display() {
  display = "Ext. Drude: wp=" + single_to_string(omega_p, 8, 1) + " cross=" + single_to_string(omega_crossover, 8, 1);
}

constexpr term_field ext_drude_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&ext_drude_model::omega_p, "1/cm", "Str.", 8, 1, ": Plasma frequency", 4, "Plasma frequency", 2},
    {&ext_drude_model::omega_tau_low, "1/cm", "Damp. low", 8, 3, ": Damping (low)", 4, "Damping (low freq.)", 2},
    {&ext_drude_model::omega_tau_high, "1/cm", "Damp. high", 8, 3, ": Damping (high)", 4, "Damping (high freq.)", 2},
    {&ext_drude_model::omega_crossover, "1/cm", "Crossover", 8, 3, ": Crossover", 4, "Crossover freq.", 2},
    {&ext_drude_model::width, "1/cm", "Width", 8, 3, ": Width", 4, "Crossover width", 2},
    term_field::name_row("Name"),
    term_field::dialog_only(&ext_drude_model::effective_mass, "m_e", "Effective mass : ", 4)
        .stored_from_generation(effective_mass_gate, 1.0f),
};

std::span<const term_field> ext_drude_model::fields() const { return ext_drude_fields; }

bool ext_drude_model::describe_dialog(term_dialog& d) {
  return table_dialog(d, "Text_drude_dialog", "Extended Drude model", true);
}
