#include "optical_constants/susceptibility_harmonic.h"

#include <algorithm>
#include <cmath>

#include "core/object_stream.h"
#include "core/text_routines.h"
#include "optical_constants/term_grid_loops.h"

namespace {

// chi(nu) = omega_p^2 / (omega_to^2 - nu^2 - i nu omega_tau) (see calc) with
// omega_p^2 as a Single, omega_to^2 and omega_tau in double.
struct harmonic_point {
  float wp_2;
  double wto_2, tau;
  void operator()(double nu, float& real_part, float& imag_part) const {
    single_complex_div(wp_2, 0.0f, static_cast<float>(wto_2 - nu * nu), static_cast<float>(-nu * tau), real_part,
                       imag_part);
  }
};

harmonic_point point_of(const damp_harm_osc& t) {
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
  const harmonic_point p = point_of(*this);
  add_lorentz_quotient_on_grid(p.wp_2, p.wto_2, p.tau, nu.data(), re.data(), im.data(),
                               std::min({nu.size(), re.size(), im.size()}));
}

void damp_harm_osc::make_display() {
  display = "Oscillator at " + single_to_string(omega_to, 8, 1) + " str.=" + single_to_string(omega_p, 8, 1);
}

void damp_harm_osc::set_default_name() { name = single_to_string(omega_to, 8, 0); }

float damp_harm_osc::distance_to_wavenumber(float the_wavenumber) {
  return static_cast<float>(std::fabs(double(the_wavenumber) - omega_to));
}

term_parameter damp_harm_osc::parameter(int k) const {
  switch (k) {
    case 1: return {&omega_to, "Pos.", 8, 1, ": resonance frequency", 4};
    case 2: return {&omega_p, "Str.", 8, 1, ": oscillator strength", 4};
    default: return {&omega_tau, "Damp.", 8, 3, ": damping", 4};
  }
}

bool damp_harm_osc::describe_dialog(term_dialog& d) {
  d.form = "Tharm_osc_dialog";
  d.caption = "Harmonic oscillator";
  d.add_number("Resonance frequency", omega_to, 2);
  d.add_number("Oscillator strength", omega_p, 2);
  d.add_number("Damping constant", omega_tau, 2);
  d.add_text("Name", name, susceptibility_name_capacity);
  return true;
}

void damp_harm_osc::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(omega_to);
  s.write_f32(omega_p);
  s.write_f32(omega_tau);
}

void damp_harm_osc::load_config(object_stream& s) {
  susceptibility::load_config(s);
  omega_to = s.read_f32();
  omega_p = s.read_f32();
  omega_tau = s.read_f32();
}
