#pragma once
// Plain descriptions handed from the ellipsometric batch entry
// (ellipsometric_batch.cpp) to its vector bodies (ellipsometric_batch_impl.h).
// Internal to the layers library; like
// batch_kernel_detail.h, nothing here is a template or an inline function.

#include <cstdint>

#include "layers/batch_kernel_detail.h"

namespace layers::ellipse_detail {

using batch_detail::columns;
using batch_detail::plain_plan;
using batch_detail::scalar_pair;

struct point_values {
  float tan_psi, cos_delta, sin_delta;
};

// The amplitude of one coherent part as coherent_refl_trans (stack_kernel.h)
// computes it with reverse true: the coherent layers strictly between
// entries top and bottom, light from entry bottom, one polarisation.
struct amplitude_plan {
  int top = 0, bottom = 0;      // the surrounding media (entries of the columns)
  int entrance = 0;             // whose real index gives n_a sin theta
  int pol = 0;                  // 0 s, 1 p
  double sin_alpha = 0.0;       // sin of the angle
  const double* thickness = nullptr;      // per entry
  const std::uint8_t* rough = nullptr;    // per entry: has a rough interface
};
// exp_capped(re + i im) (optics_math.h): the phase factor of the per-point
// amplitude recursion, by the library's exp, cos and sin.
scalar_pair capped_exp(double re, double im);

// Vector bodies of the part amplitude (reflection amplitude per point).
void amplitude_batch_sse2(const amplitude_plan& plan, const columns& in, scalar_pair* out);
void amplitude_batch_avx2(const amplitude_plan& plan, const columns& in, scalar_pair* out);
void amplitude_batch_avx512(const amplitude_plan& plan, const columns& in, scalar_pair* out);

// Vector bodies (two, four and eight points per vector); plan.s2 holds
// sin^2 of the angle after its clamp to 89.9 degrees.
void ellipse_batch_sse2(const plain_plan& plan, const columns& in, point_values* out);
void ellipse_batch_avx2(const plain_plan& plan, const columns& in, point_values* out);
void ellipse_batch_avx512(const plain_plan& plan, const columns& in, point_values* out);

}  // namespace layers::ellipse_detail
