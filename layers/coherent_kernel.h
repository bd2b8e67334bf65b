#pragma once
// Compact coherent kernels of a computational list: the multilayer kernel
// with partial incoherence (plates weakened order by order) and the
// variable-thickness kernel. Both compute intensities for light entering from
// the last entry (N-1) and leaving into entry 0; an angle above 90 degrees
// acts like 180 degrees minus it. N must be at least 2.

#include <cstdint>
#include <span>

#include "layers/computational_layer.h"

namespace layers {

// Results of one pass for both polarisations (index 0 s, 1 p).
struct sp_results {
  float refl[2] = {0.0f, 0.0f};
  float trans[2] = {0.0f, 0.0f};
};

// polarization 0 s, 1 p, 2 mean of s and p; other values leave refl and trans
// unchanged. Writes the plate table into ws.number_array.
void plain_multilayer_calculation(std::span<const computational_layer> layers, optics_workspace& ws,
                                  float wavenumber, float incidence_angle, std::uint8_t polarization,
                                  float& refl, float& trans);
// s and p from one pass; identical to the two single-polarisation calls.
sp_results plain_multilayer_calculation_sp(std::span<const computational_layer> layers, optics_workspace& ws,
                                           float wavenumber, float incidence_angle);

// Variable-thickness kernel: runs only when no_var_thick_layers is exactly 1
// (otherwise the results keep their values). Writes n_gen, kappa_gen, rho_*,
// tau_* of every entry and raises negative im_epsilon values to 0.
void var_thick_multilayer_calculation(std::span<computational_layer> layers, int no_var_thick_layers,
                                      float wavenumber, float incidence_angle, std::uint8_t polarization,
                                      float& refl, float& trans);

}  // namespace layers
