/*
 * Runs the ellipsometric and part-amplitude calculations over a wavenumber grid by handing plain
 * plans to vector bodies of different widths. Each entry point checks sizes, copies the needed
 * structure from the layer records into flat arrays, picks a body for the requested width and
 * converts its results to the public type. The plans only borrow pointers to these local arrays
 * and to the plate table, so they are valid for the duration of the call. The values that vary
 * with wavenumber travel separately in the columns.
 */
#include "layers/ellipsometric_batch.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "layers/ellipsometric_batch_detail.h"
#include "layers/ellipsometric_batch_impl.h"
#include "layers/optics_math.h"
#include "layers/plate_kernel_common.h"

namespace layers {

namespace ellipse_detail {

// Two doubles fill the 16-byte vector. The wider entry points also forward here when built without
// their instruction set.
void ellipse_batch_sse2(const plain_plan& plan, const columns& in, point_values* out) {
  typedef double v2 __attribute__((vector_size(16)));
  ellipse_batch<v2>(plan, in, out);
}

void amplitude_batch_sse2(const amplitude_plan& plan, const columns& in, scalar_pair* out) {
  typedef double v2 __attribute__((vector_size(16)));
  amplitude_batch<v2>(plan, in, out);
}

// Compiled once here and called lane by lane from the vector bodies, so every width gets its phase
// factors from the same code.
scalar_pair capped_exp(double re, double im) {
  const complex z = exp_capped({re, im});
  return {z.real(), z.imag()};
}

}  // namespace ellipse_detail

namespace {

using namespace ellipse_detail;

}  // namespace

bool basic_ellipse_calculation_batch(std::span<const computational_layer> layers, optics_workspace& ws,
                                     const spectral_inputs& in, float incidence_angle,
                                     std::span<ellipsometric_values> out, batch_width width) {
  const std::size_t N = layers.size(), n = in.points();
  // A longer out is accepted; entries past the last point stay untouched.
  if (N < 2 || out.size() < n) return false;
  for (const auto* column : {&in.re_epsilon, &in.im_epsilon, &in.rho_correction, &in.tau_correction})
    if (column->size() != N * n) return false;
  // Fills the plate table even for an empty grid, because the return for zero points comes after
  // it.
  const int P = plate_kernel::vorbereitung(layers, ws.number_array);
  if (n == 0) return true;

  std::vector<double> thickness(N);
  // Bytes rather than bool, since std::vector<bool> offers no plain array for the plan to point
  // at.
  std::vector<std::uint8_t> rough(N), all_reflections(N);
  std::vector<float> factors(7 * N);
  for (std::size_t i = 0; i < N; ++i) {
    thickness[i] = layers[i].thickness;
    rough[i] = layers[i].has_rough_interface;
    all_reflections[i] = layers[i].incoherent_all_reflections;
    // Seven factors per entry lie side by side, so those of entry 2 occupy 14 to 20; the vector
    // body finds them at 7 times the index of the last incoherent layer.
    for (std::size_t j = 0; j < 7; ++j) factors[7 * i + j] = layers[i].incoherent_reflection_factors[j];
  }
  plain_plan plan;
  plan.N = static_cast<int>(N);
  plan.thickness = thickness.data();
  plan.rough = rough.data();
  plan.number_array = ws.number_array.data();
  plan.P = P;
  plan.all_reflections = all_reflections.data();
  plan.factors = factors.data();
  // angles of 90 degrees or more count as 89.9, as in the per-point kernel
  const float angle = incidence_angle >= 90.0f ? 89.9f : incidence_angle;
  const double sn = std::sin(static_cast<double>(angle) * std::numbers::pi / 180.0);
  // The body multiplies this by the real eps of entry N-1 to get (n_a sin theta)^2; at 30 degrees
  // it is about 0.25.
  plan.s2 = sn * sn;

  const columns c = batch_detail::columns_of(in);
  std::vector<point_values> results(n);
  switch (vector_unit_for(width)) {
    case vector_unit::avx512: ellipse_batch_avx512(plan, c, results.data()); break;
    case vector_unit::avx2: ellipse_batch_avx2(plan, c, results.data()); break;
    default: ellipse_batch_sse2(plan, c, results.data()); break;
  }
  for (std::size_t p = 0; p < n; ++p) out[p] = {results[p].tan_psi, results[p].cos_delta, results[p].sin_delta};
  return true;
}

bool coherent_reflection_batch_applies(const computational_list& list, int index_1, int index_2) {
  // Neighbouring indices are valid: with index_2 = index_1 + 1 there is no layer between them, the
  // recursion loop does not run and the result is the reflection of that single boundary.
  return !list.scattering_loss_factor && 0 <= index_1 && index_1 < index_2 && index_2 < list.size();
}

bool coherent_reflection_batch(const computational_list& list, int index_1, int index_2, std::uint8_t pol,
                               const spectral_inputs& in, float incidence_angle, std::span<complex> out,
                               batch_width width) {
  const std::size_t N = list.simple_layer_list.size(), n = in.points();
  if (pol > 1 || !coherent_reflection_batch_applies(list, index_1, index_2) || out.size() < n) return false;
  for (const auto* column : {&in.re_epsilon, &in.im_epsilon, &in.rho_correction, &in.tau_correction})
    if (column->size() != N * n) return false;
  if (n == 0) return true;
  // Covers the whole list, not just the part, because the body indexes these arrays and the
  // columns by list entry.
  std::vector<double> thickness(N);
  std::vector<std::uint8_t> rough(N);
  for (std::size_t i = 0; i < N; ++i) {
    thickness[i] = list.simple_layer_list[i].thickness;
    rough[i] = list.simple_layer_list[i].has_rough_interface;
  }
  amplitude_plan plan;
  plan.top = index_1;
  plan.bottom = index_2;
  // Above 90 degrees the light enters from entry 0, so its index sets n_a; exactly 90 still takes
  // entry N-1.
  plan.entrance = incidence_angle > 90.0f ? 0 : static_cast<int>(N) - 1;  // NaN counts as at most 90
  plan.pol = pol;
  // Unlike the ellipsometric batch, the angle is not clamped to 89.9 here.
  plan.sin_alpha = std::sin(static_cast<double>(incidence_angle) * std::numbers::pi / 180.0);
  plan.thickness = thickness.data();
  plan.rough = rough.data();
  const columns c = batch_detail::columns_of(in);
  std::vector<scalar_pair> results(n);
  switch (vector_unit_for(width)) {
    case vector_unit::avx512: amplitude_batch_avx512(plan, c, results.data()); break;
    case vector_unit::avx2: amplitude_batch_avx2(plan, c, results.data()); break;
    default: amplitude_batch_sse2(plan, c, results.data()); break;
  }
  for (std::size_t p = 0; p < n; ++p) out[p] = {results[p].re, results[p].im};
  return true;
}

}  // namespace layers
