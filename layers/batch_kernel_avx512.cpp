// The batch kernels' vector bodies with eight points per vector; built with
// AVX-512 enabled for this file only and called only on processors that have
// it (batch_kernel.cpp checks at run time).

#include "layers/batch_kernel_detail.h"

#if defined(__AVX512F__)
#include "layers/batch_kernel_impl.h"
#endif

namespace layers::batch_detail {

#if defined(__AVX512F__)
void stack_batch_avx512(const stack_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v8 __attribute__((vector_size(64)));
  stack_batch<v8>(plan, in, out, scratch);
}

void plain_batch_avx512(const plain_plan& plan, const columns& in, point_results* out, double* scratch) {
  typedef double v8 __attribute__((vector_size(64)));
  plain_batch<v8>(plan, in, out, scratch);
}
#else
// Built without AVX-512 (another processor family): the four-point bodies.
void stack_batch_avx512(const stack_plan& plan, const columns& in, point_results* out, double* scratch) {
  stack_batch_avx2(plan, in, out, scratch);
}

void plain_batch_avx512(const plain_plan& plan, const columns& in, point_results* out, double* scratch) {
  plain_batch_avx2(plan, in, out, scratch);
}
#endif

}  // namespace layers::batch_detail
