#pragma once
// Batch form of the ellipsometric kernel: one call computes tan Psi, cos Delta
// and sin Delta at one angle for a whole grid of wavenumbers, neighbouring
// points side by side in the lanes of vector registers (two with SSE2, four
// with AVX2, eight with AVX-512, chosen at run time). Every point gets bit for
// bit the result of basic_ellipse_calculation with the records holding that
// point's values. The amplitude display types take the complex reflection
// amplitude of one coherent part the same way (coherent_reflection_batch).

#include <cstdint>
#include <span>

#include "layers/batch_kernel.h"
#include "layers/computational_layer.h"
#include "layers/ellipsometric_kernel.h"

namespace layers {

// basic_ellipse_calculation for every point of `in` (the entries' eps and,
// for entries with a rough interface, rho_correction at each point); the
// records give the structure (thicknesses, coherence, rough-interface flags,
// plate reflection orders) and are not written. Writes the plate table into
// ws.number_array. Returns false and writes nothing with fewer than two
// entries or when the sizes do not fit (out needs one entry per point).
bool basic_ellipse_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                     const spectral_inputs& in, float incidence_angle,
                                     std::span<ellipsometric_values> out, batch_width width = batch_width::best);

// True when coherent_reflection_batch computes the part between entries
// index_1 and index_2 of the list: a valid range and no scattering-loss
// formula (the per-point recursion takes the formula's factors at every boundary).
bool coherent_reflection_batch_applies(const computational_list& list, int index_1, int index_2);
// The reflection amplitude of coherent_refl_trans(list, index_1, index_2,
// true, pol, ...) (stack_kernel.h: the coherent layers strictly between the
// two entries, light from index_2) after compute_generalized_refractive_index_values
// at every point of `in` (the values of every entry of the list at that
// point), bit for bit. The list's structure (thicknesses, rough-interface
// flags) is read, its working values are not written. Returns false and
// writes nothing when the batch does not apply, pol is not 0 (s) or 1 (p)
// or the sizes do not fit (out needs one entry per point).
bool coherent_reflection_batch(const computational_list& list, int index_1, int index_2, std::uint8_t pol,
                               const spectral_inputs& in, float incidence_angle, std::span<complex> out,
                               batch_width width = batch_width::best);

}  // namespace layers
