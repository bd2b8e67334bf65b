#pragma once
// Batch form of the ellipsometric kernel: one call computes tan Psi, cos Delta
// and sin Delta at one angle for a whole grid of wavenumbers, neighbouring
// points side by side in the lanes of vector registers (two with SSE2, four
// with AVX2, eight with AVX-512, chosen at run time). Every point gets bit for
// bit the result of basic_ellipse_calculation with the records holding that
// point's values.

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

}  // namespace layers
