#include "optical_constants/susceptibility_relaxation.h"

#include "core/complex_math.h"
#include "core/text_routines.h"

debye_relaxation::debye_relaxation() {
  type_spec = "Debye relaxation";
  name.clear();
  color_in_list = 0x0096C896;
  required_object_generation = 3.63f;
}

// chi(nu) = delta_eps / (1 - i nu/omega_tau), nu and omega_tau in 1/cm:
// delta_eps at nu = 0, delta_eps (1 + i)/2 at the relaxation frequency, Im chi > 0.
void debye_relaxation::calc(float wavenumber, float& real_part, float& imag_part) {
  c_div(delta_eps, 0.0f, 1.0f, static_cast<float>(-double(wavenumber) / omega_tau), real_part, imag_part);
}

void debye_relaxation::make_display() {
  display = "Debye: strength=" + single_to_string(delta_eps, 8, 2) + " freq.=" + single_to_string(omega_tau, 8, 2);
}

constexpr term_field debye_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&debye_relaxation::delta_eps, "1", "Str.", 8, 2, ": Strength", 4, "Strength:", 2},
    {&debye_relaxation::omega_tau, "1/cm", "Rel. freq.", 8, 3, ": Relaxation frequency", 4, "Relaxation freq.", 2},
    term_field::name_row("Name"),
};

std::span<const term_field> debye_relaxation::fields() const { return debye_fields; }

bool debye_relaxation::describe_dialog(term_dialog& d) {
  return table_dialog(d, "Tdebye_relaxation_dialog", "Debye relaxation");
}
