// The ellipsometric batch body with eight points per vector; built with AVX-512
// enabled for this file only and called only on processors that have it
// (ellipsometric_batch.cpp checks at run time).

#include "layers/ellipsometric_batch_detail.h"

#if defined(__AVX512F__)
#include "layers/ellipsometric_batch_impl.h"
#endif

namespace layers::ellipse_detail {

#if defined(__AVX512F__)
void ellipse_batch_avx512(const plain_plan& plan, const columns& in, point_values* out) {
  typedef double v8 __attribute__((vector_size(64)));
  ellipse_batch<v8>(plan, in, out);
}
void amplitude_batch_avx512(const amplitude_plan& plan, const columns& in, scalar_pair* out) {
  typedef double v8 __attribute__((vector_size(64)));
  amplitude_batch<v8>(plan, in, out);
}
#else
// Built without it (another processor family): the two-point body.
void ellipse_batch_avx512(const plain_plan& plan, const columns& in, point_values* out) {
  ellipse_batch_sse2(plan, in, out);
}
void amplitude_batch_avx512(const amplitude_plan& plan, const columns& in, scalar_pair* out) {
  amplitude_batch_sse2(plan, in, out);
}
#endif

}  // namespace layers::ellipse_detail
