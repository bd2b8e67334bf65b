#include "optical_constants/susceptibility_relaxation.h"

#include "core/object_stream.h"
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
  single_complex_div(delta_eps, 0.0f, 1.0f, static_cast<float>(-double(wavenumber) / omega_tau), real_part,
                     imag_part);
}

void debye_relaxation::make_display() {
  display = "Debye: strength=" + single_to_string(delta_eps, 8, 2) + " freq.=" + single_to_string(omega_tau, 8, 2);
}

term_parameter debye_relaxation::parameter(int k) const {
  if (k == 1) return {&delta_eps, "Str.", 8, 2, ": Strength", 4};
  return {&omega_tau, "Rel. freq.", 8, 3, ": Relaxation frequency", 4};
}

bool debye_relaxation::describe_dialog(term_dialog& d) {
  d.form = "Tdebye_relaxation_dialog";
  d.caption = "Debye relaxation";
  d.add_number("Strength:", delta_eps, 2);
  d.add_number("Relaxation freq.", omega_tau, 2);
  d.add_text("Name", name, susceptibility_name_capacity);
  return true;
}

void debye_relaxation::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(delta_eps);
  s.write_f32(omega_tau);
}

void debye_relaxation::load_config(object_stream& s) {
  susceptibility::load_config(s);
  delta_eps = s.read_f32();
  omega_tau = s.read_f32();
}
