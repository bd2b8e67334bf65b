#pragma once
// Batch entries of the optics kernels: one call computes s and p at one angle
// for a whole grid of wavenumbers (or at one angle per point, see
// spectral_inputs::angles). The materials' values at every point come
// in arrays (spectral_inputs), so neighbouring points run side by side in the
// lanes of vector registers (two points with SSE2, four with AVX2, eight with
// AVX-512, chosen at run time). Every point gets bit for bit the result of the
// per-point call:
//   compute_r_t_batch                 = compute_r_t (pol 0 and 1) per point,
//   compute_r_t_flow_batch            = the same, then compute_intensity_flow,
//   compute_partial_r_t_batch         = compute_partial_r_t (pol 0 and 1) per point,
//   plain_multilayer_calculation_batch = plain_multilayer_calculation_sp per point,
// with the records holding that point's values.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "layers/coherent_kernel.h"
#include "layers/computational_layer.h"

namespace layers {

// Per-point values of the entries of a computational list, entry-major: the
// value of entry i at point p is at index i * points() + p.
struct spectral_inputs {
  std::vector<float> wavenumbers;  // 1/cm
  std::vector<float> re_epsilon, im_epsilon;
  std::vector<float> rho_correction, tau_correction;  // read for entries with a rough interface
  // Optional: the angle of incidence (degrees) of every point, in place of
  // the angle a call of the entries below names (one wavenumber at many
  // angles is a grid too). Empty: the call's angle at every point. The stack path takes light from
  // one side per call: its angles must all be at most 90 or all above.
  std::vector<float> angles;

  std::size_t points() const { return wavenumbers.size(); }
  // Sizes the columns for `entries` entries and `points` points; the angle column is emptied.
  void resize(std::size_t entries, std::size_t points);
  // Stores the current values of the records (re/im_epsilon, rho/tau_correction) as point p.
  void take(std::span<const computational_layer> layers, std::size_t p, float wavenumber);
};

// Buffers the batch entries reuse from call to call. A caller that computes
// grids again and again keeps one and passes it; what it holds between calls
// means nothing (every call sets up what it reads), so one workspace serves
// any list and grid, but only one call at a time.
class batch_workspace {
 public:
  batch_workspace();
  ~batch_workspace();
  batch_workspace(batch_workspace&&) noexcept;
  batch_workspace& operator=(batch_workspace&&) noexcept;

  struct buffers;
  buffers& get();  // created on first use

 private:
  std::unique_ptr<buffers> buffers_;
};

// Vector width of the batch kernels: the widest the processor runs (AVX-512,
// AVX2 or SSE2), at most AVX2, or SSE2.
enum class batch_width { best, sse2, avx2 };

// The vector unit a batch runs on: the widest the processor has, at most `width`.
enum class vector_unit { sse2, avx2, avx512 };
vector_unit vector_unit_for(batch_width width);

// The polarisations a batch computes; the results of the other stay 0.
enum class batch_polarizations { s_only, p_only, both };

// True when compute_r_t_batch computes the list: at least two entries, one
// channel (no scattering layer), every coherent part a thin-film part (no
// measured, variable-thickness or anisotropic part) and no scattering-loss formula.
bool compute_r_t_batch_applies(const computational_list& list);

// compute_r_t for every point of `in`, both polarisations, at one angle; out
// needs one entry per point. The list's structure (parts, incoherent layers,
// thicknesses, rough-interface flags, screen-print fractions) is read, its
// working values (eps, q, amplitudes, intensities) are not written. Returns
// false and writes nothing when compute_r_t_batch_applies is false, the
// sizes do not fit or an angle column has angles on both sides of 90.
bool compute_r_t_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                       std::span<sp_results> out, batch_width width = batch_width::best);
// The same with the buffers of `ws` instead of new ones, for the polarisations `pols`.
bool compute_r_t_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                       std::span<sp_results> out, batch_workspace& ws, batch_width width = batch_width::best,
                       batch_polarizations pols = batch_polarizations::both);

// compute_r_t_batch and, per point and polarisation, the net flow into
// every incoherent layer (forward minus backward intensity, both corrected to
// the entrance medium: s_inc_q_correction - s_ainc_q_correction) as
// compute_intensity_flow (wave_amplitudes.h) leaves it after compute_r_t at
// that point, angle and polarisation: incoherent layer k at point p for
// polarisation pol (0 s, 1 p) at net_flows[(2 p + pol) K + k], K the number
// of incoherent layers; a polarisation not asked for gives 0. net_flows needs
// 2 K points() entries. Returns false and writes nothing where
// compute_r_t_batch would, or when net_flows is too short.
bool compute_r_t_flow_batch(const computational_list& list, const spectral_inputs& in, float incidence_angle,
                            std::span<sp_results> out, std::span<double> net_flows, batch_workspace& ws,
                            batch_width width = batch_width::best,
                            batch_polarizations pols = batch_polarizations::both);

// True when compute_partial_r_t_batch computes parts interface_top ..
// interface_bottom: a valid range of a list of one channel without a
// scattering-loss formula, whose parts in the range are thin-film parts.
bool compute_partial_r_t_batch_applies(const computational_list& list, int interface_top, int interface_bottom);
// compute_partial_r_t (stack_kernel.h) of parts interface_top .. interface_bottom
// for every point of `in` (the values of every entry of the list, as for
// compute_r_t_batch), for the polarisations `pols`; bit for bit the per-point
// results. The per-point call reads the material function of an entry that
// has one (dielectric_function): its column must hold that function's values.
// Returns false and writes nothing when the batch does not apply, the sizes
// do not fit or an angle column has angles on both sides of 90.
bool compute_partial_r_t_batch(const computational_list& list, int interface_top, int interface_bottom,
                               const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                               batch_workspace& ws, batch_width width = batch_width::best,
                               batch_polarizations pols = batch_polarizations::both);

// plain_multilayer_calculation_sp for every point of `in` (at least two
// entries); writes the plate table into ws.number_array. Returns false and
// writes nothing when the sizes do not fit.
bool plain_multilayer_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                        const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                                        batch_width width = batch_width::best);
// The same with the buffers of `buffers` instead of new ones.
bool plain_multilayer_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                        const spectral_inputs& in, float incidence_angle, std::span<sp_results> out,
                                        batch_workspace& buffers, batch_width width = batch_width::best);

}  // namespace layers
