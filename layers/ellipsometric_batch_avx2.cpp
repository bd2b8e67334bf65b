// The ellipsometric batch body with four points per vector; built with AVX2
// enabled for this file only and called only on processors that have it
// (ellipsometric_batch.cpp checks at run time).

#include "layers/ellipsometric_batch_detail.h"

#if defined(__AVX2__)
#include "layers/ellipsometric_batch_impl.h"
#endif

namespace layers::ellipse_detail {

#if defined(__AVX2__)
void ellipse_batch_avx2(const plain_plan& plan, const columns& in, point_values* out) {
  typedef double v4 __attribute__((vector_size(32)));
  ellipse_batch<v4>(plan, in, out);
}
void amplitude_batch_avx2(const amplitude_plan& plan, const columns& in, scalar_pair* out) {
  typedef double v4 __attribute__((vector_size(32)));
  amplitude_batch<v4>(plan, in, out);
}
#else
// Built without it (another processor family): the two-point body.
void ellipse_batch_avx2(const plain_plan& plan, const columns& in, point_values* out) {
  ellipse_batch_sse2(plan, in, out);
}
void amplitude_batch_avx2(const amplitude_plan& plan, const columns& in, scalar_pair* out) {
  amplitude_batch_sse2(plan, in, out);
}
#endif

}  // namespace layers::ellipse_detail
