#pragma once
// Transfer-matrix kernel for stacks with uniaxial anisotropic layers (optic
// axis along the layer normal z; x in the plane of incidence). In every medium
// four plane waves exist: 1 forward and 2 backward p-like, 3 forward and 4
// backward s-like. The dynamical matrix D maps mode amplitudes to the
// tangential fields (E_x, E_y, H_x, H_y); erg = Dinv_0 (D_1 P_1 Dinv_1) ...
// (D_(n-2) P_(n-2) Dinv_(n-2)) D_(n-1) maps exit to entrance amplitudes:
//   r_p = erg21/erg11, t_p = 1/erg11, r_s = erg43/erg33, t_s = 1/erg33.
// p-like and s-like waves never mix, so the 4x4 system is carried as its two
// 2x2 blocks (the zero blocks of the 4x4 products contribute nothing).
// Transmittance: |t|^2 times the ratio of the normal power flows
// Re(E x conj(H))_z of the forward mode in the exit and entrance media.
// With an incoherent layer, its thickness is averaged over 101 steps.

#include <cstdint>
#include <span>

#include "layers/computational_layer.h"

namespace layers {

// Media: count >= 3 pointers, entrance first, exit last.
void anisotropic_calculation(std::span<const computational_layer* const> media, float wavenumber,
                             float incidence_angle, std::uint8_t polarization, double& refl, double& trans,
                             optics_workspace& ws);

// Range layer_index_top..layer_index_bottom of the list; light from the
// bottom entry (from_top false) or from the top entry (from_top true).
void anisotropic3_calculation(computational_list& list, int layer_index_top, int layer_index_bottom,
                              float wavenumber, float incidence_angle, std::uint8_t polarization, double& refl,
                              double& trans, bool from_top = false);

// Every layer of a stack's item list in list order: item 0 is the entrance medium.
void anisotropic2_calculation(std::span<const computational_layer> items, optics_workspace& ws, float wavenumber,
                              float incidence_angle, std::uint8_t polarization, float& refl, float& trans);

}  // namespace layers
