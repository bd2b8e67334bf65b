#include "optical_constants/susceptibility_background.h"

#include "core/object_stream.h"
#include "core/text_routines.h"

// ---------------------------------------------------------------------------
// dielectric_background

dielectric_background::dielectric_background() {
  type_spec = "Dielectric background";
  color_in_list = 0x00FFFFFF;
}

// chi(nu) = real_p + i imag_p, independent of the wavenumber.
void dielectric_background::calc(float /*wavenumber*/, float& real_part, float& imag_part) {
  real_part = real_p;
  imag_part = imag_p;
}

void dielectric_background::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  const float r = real_p, m = imag_p;
  add_points_on_grid(
      [r, m](float, float& real_part, float& imag_part) {
        real_part = r;
        imag_part = m;
      },
      nu, re, im);
}

void dielectric_background::make_display() {
  display = "Background " + single_to_string(real_p, 8, 3) + " +i" + single_to_string(imag_p, 8, 3);
}

term_parameter dielectric_background::parameter(int k) const {
  if (k == 1) return {&real_p, "", 10, 7, ": real part", 4};
  return {&imag_p, "  + i", 10, 7, ": imaginary part", 4};
}

bool dielectric_background::describe_dialog(term_dialog& d) {
  d.form = "Tdielectric_background_dialog";
  d.caption = "Dielectric background";
  d.message_on_cancel = true;
  d.add_number("Real part:", real_p, 7);
  d.add_number("Imaginary part:", imag_p, 7);
  d.add_text("Name:", name, susceptibility_name_capacity);
  return true;
}

void dielectric_background::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(real_p);
  s.write_f32(imag_p);
}

void dielectric_background::load_config(object_stream& s) {
  susceptibility::load_config(s);
  real_p = s.read_f32();
  imag_p = s.read_f32();
}

// ---------------------------------------------------------------------------
// const_refr_index

const_refr_index::const_refr_index() {
  type_spec = "Constant refractive index";
  name = "n0";
  color_in_list = 0x00FFFFFF;
}

// chi(nu) = n0^2 + 0i: a lossless medium of refractive index n0.
void const_refr_index::calc(float /*wavenumber*/, float& real_part, float& imag_part) {
  real_part = the_value * the_value;
  imag_part = 0.0f;
}

void const_refr_index::make_display() { display = "Refractive index " + single_to_string(the_value, 10, 5); }

term_parameter const_refr_index::parameter(int /*k*/) const { return {&the_value, "", 10, 7, nullptr, 7}; }

void const_refr_index::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(the_value);
}

void const_refr_index::load_config(object_stream& s) {
  susceptibility::load_config(s);
  the_value = s.read_f32();
}
