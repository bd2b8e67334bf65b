#include "optical_constants/susceptibility_background.h"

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

constexpr term_field background_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&dielectric_background::real_p, "1", "", 10, 7, ": real part", 4, "Real part:", 7},
    {&dielectric_background::imag_p, "1", "  + i", 10, 7, ": imaginary part", 4, "Imaginary part:", 7},
    term_field::name_row("Name:"),
};

std::span<const term_field> dielectric_background::fields() const { return background_fields; }

bool dielectric_background::describe_dialog(term_dialog& d) {
  return table_dialog(d, "Tdielectric_background_dialog", "Dielectric background", true);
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

// No dialog: the index is edited in the grid.
constexpr term_field refractive_index_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix (none: the name alone), fit decimals
    {&const_refr_index::the_value, "1", "", 10, 7, nullptr, 7},
};

std::span<const term_field> const_refr_index::fields() const { return refractive_index_fields; }
