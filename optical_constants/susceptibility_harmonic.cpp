#include "optical_constants/susceptibility_harmonic.h"

#include <algorithm>
#include <cmath>

#include "core/text_routines.h"
#include "optical_constants/term_grid_loops.h"

namespace {

lorentz_point point_of(const damp_harm_osc& t) {
  return {static_cast<float>(double(t.omega_p) * t.omega_p), double(t.omega_to) * t.omega_to, t.omega_tau};
}

}  // namespace

damp_harm_osc::damp_harm_osc() {
  type_spec = "Harmonic oscillator";
  name = "DHO";
  color_in_list = 0x006E6EFF;
}

// chi(nu) = omega_p^2 / (omega_to^2 - nu^2 - i nu omega_tau), all in 1/cm:
// omega_p^2/omega_to^2 at nu = 0, i omega_p^2/(omega_to omega_tau) at resonance, Im chi >= 0.
void damp_harm_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  point_of(*this)(wavenumber, real_part, imag_part);
}

void damp_harm_osc::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  add_lorentz_quotient_on_grid(point_of(*this), nu.data(), re.data(), im.data(),
                               std::min({nu.size(), re.size(), im.size()}));
}

void damp_harm_osc::make_display() {
  display = "Oscillator at " + single_to_string(omega_to, 8, 1) + " str.=" + single_to_string(omega_p, 8, 1);
}

void damp_harm_osc::set_default_name() { name = single_to_string(omega_to, 8, 0); }

float damp_harm_osc::distance_to_wavenumber(float the_wavenumber) {
  return static_cast<float>(std::fabs(double(the_wavenumber) - omega_to));
}

// Fit and grid parameters, dialog rows and stream fields, in their order.
constexpr term_field harmonic_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&damp_harm_osc::omega_to, "1/cm", "Pos.", 8, 1, ": resonance frequency", 4, "Resonance frequency", 2},
    {&damp_harm_osc::omega_p, "1/cm", "Str.", 8, 1, ": oscillator strength", 4, "Oscillator strength", 2},
    {&damp_harm_osc::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping constant", 2},
    term_field::name_row("Name"),
};

std::span<const term_field> damp_harm_osc::fields() const { return harmonic_fields; }

bool damp_harm_osc::describe_dialog(term_dialog& d) {
  return table_dialog(d, "Tharm_osc_dialog", "Harmonic oscillator");
}
