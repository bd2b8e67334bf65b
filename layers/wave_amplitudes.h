#pragma once
// Wave amplitudes inside the coherent parts and intensities in the
// incoherent layers, after compute_r_t ran for the same wavenumber, angle and
// polarisation. Inside entry j, wave_inc is the amplitude travelling in the
// direction of incidence and wave_ainc the one travelling back, both referred
// to the entry's boundary on the side away from the light, relative to an
// incident amplitude of 1 in the part's entrance medium. The arrays live in
// list.waves.

#include <cstdint>

#include "layers/computational_layer.h"

namespace layers {

// Sizes the arrays; every coherent part at 180 - angle (copied to the
// *_reverse arrays), then at angle. Measured, variable-thickness and
// anisotropic parts are refused with a message and keep their entries.
void compute_waves(computational_list& list, std::uint8_t pol, float wavenumber, float angle);
// One coherent range; angle below 90: light from index_2, else from index_1.
void compute_wave_amplitudes(computational_list& list, int index_1, int index_2, float angle, std::uint8_t pol,
                             float wavenumber);
// Intensities s_inc, s_ainc (and their power-corrected values) of every
// incoherent layer, and the power its faces' standing waves absorb.
void compute_intensity_flow(computational_list& list, float angle, std::uint8_t pol);
// Absorbed fraction of the incident power in an incoherent layer: what its
// two travelling waves lose, (I+ + I-)(1 - t), plus what the standing waves
// at its faces absorb (face_absorption_top + face_absorption_bottom).
float absorption(const a_space& space);
// Diagnostic listing on the message board.
void intensity_info(const computational_list& list);

}  // namespace layers
