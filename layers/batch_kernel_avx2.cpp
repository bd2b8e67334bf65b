// The batch kernels' vector bodies with four points per vector; built with
// AVX2 enabled for this file only and called only on processors that have it
// (batch_kernel.cpp checks at run time).

#include "layers/batch_kernel_detail.h"

#if defined(__AVX2__)
#include "layers/batch_kernel_impl.h"
#endif

namespace layers::batch_detail {

#if defined(__AVX2__)
void stack_batch_avx2(const stack_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v4 __attribute__((vector_size(32)));
  stack_batch<v4>(plan, in, out, scratch);
}

void plain_batch_avx2(const plain_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v4 __attribute__((vector_size(32)));
  plain_batch<v4>(plan, in, out, scratch);
}
#else
// Built without AVX2 (another processor family): the two-point bodies.
void stack_batch_avx2(const stack_plan& plan, const columns& in, point_results* out, double* scratch) {
  stack_batch_sse2(plan, in, out, scratch);
}

void plain_batch_avx2(const plain_plan& plan, const columns& in, point_results* out, double* scratch) {
  plain_batch_sse2(plan, in, out, scratch);
}
#endif

}  // namespace layers::batch_detail
