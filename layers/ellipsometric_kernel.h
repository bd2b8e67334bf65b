#pragma once
// Ellipsometric kernel: tan Psi, cos Delta and sin Delta of the light
// reflected by a computational list (light from entry N-1, N >= 2). Coherent
// packages are built with amplitudes, incoherent entries ("plates") combine
// them with intensities; s, p and the cross term X = conj(r_p) r_s are carried
// through the plates side by side:
//   tan Psi = sqrt(I_p / I_s), cos Delta = Re X / tan Psi / I_s, sin Delta = Im X / tan Psi / I_s.

#include <span>

#include "layers/computational_layer.h"

namespace layers {

struct ellipsometric_values {
  float tan_psi = 0.0f, cos_delta = 1.0f, sin_delta = 0.0f;
};

// Works on the current eps of the entries. Angles of 90 degrees or more are
// computed as 89.9, wavenumber 0 as 0.00001.
ellipsometric_values basic_ellipse_calculation(std::span<const computational_layer> layers, optics_workspace& ws,
                                               float wavenumber, float incidence_angle);
// Updates the eps of every entry with a source (prepare_wavenumber), then computes.
void calculate_ellipse(std::span<computational_layer> layers, optics_workspace& ws, float wavenumber,
                       float incidence_angle, float& tan_psi, float& cos_delta, float& sin_delta);

}  // namespace layers
