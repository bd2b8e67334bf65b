/*
 * Turns wavenumbers into grid coordinates and reads one or two fields there by linear
 * interpolation. The buffer filled by grid_coordinates can go straight into
 * read_at_grid_coordinates, which does whole blocks of eight points with AVX2 where the processor
 * has it and leaves the rest to the scalar read_loop. Both loops have to keep the same clamping
 * and rounding steps, because the position of a point in the list decides which of them reads it.
 */
#include "spectra/grid_reading_loops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRID_READING_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GRID_READING_CLONES
#endif

// Works in place. With lo = 100, width = 400 and steps = 4 the entry 250 becomes 150 / 400 * 4 =
// 1.5, halfway between points 1 and 2. A zero width yields an infinity or NaN, which the reading
// loops map to an end value.
GRID_READING_CLONES
void grid_coordinates(float* r, std::size_t count, double lo, double width, double steps) {
  for (std::size_t p = 0; p < count; ++p) r[p] = static_cast<float>((static_cast<double>(r[p]) - lo) / width * steps);
}

namespace {
// y_i + f (y_{i+1} - y_i) as interpolate_between forms it.
inline float between(float y0, float y1, float f) {
  const float d = y1 - y0;
  return static_cast<float>(static_cast<double>(y0) + static_cast<double>(f) * d);
}

// With Two false, y1 and out1 are null and must stay untouched, so the choice is made at compile
// time. The neighbour y[i + 1] is read even for clamped points, which is why n must be at least 2.
template <bool Two>
void read_loop(const float* y0, const float* y1, std::int32_t n, const float* r, float* out0, float* out1,
               std::size_t count) {
  const float last = static_cast<float>(n - 1);
  const float first0 = y0[0], last0 = y0[n - 1];
  const float first1 = Two ? y1[0] : 0.0f, last1 = Two ? y1[n - 1] : 0.0f;
  for (std::size_t p = 0; p < count; ++p) {
    const float rp = r[p];
    const bool below = !(rp > -1.0f);  // also NaN
    // The last grid point itself counts as above: with n = 5 and r = 4 the interior rule would
    // read y[5], one past the end.
    const bool above = rp >= last;
    // outside the interior the coordinate 0 keeps the reads inside the grid
    const float rs = (below | above) ? 0.0f : rp;
    // Truncation also gives i = 0 between -1 and 0, where f is negative and the first interval is
    // extended to the left: values 2, 4 at r = -0.5 give 2 - 0.5 * 2 = 1.
    const auto i = static_cast<std::int32_t>(rs);
    const float f = static_cast<float>(rs - static_cast<float>(i));
    const float v0 = between(y0[i], y0[i + 1], f);
    const float v1 = Two ? between(y1[i], y1[i + 1], f) : 0.0f;
    out0[p] = below ? first0 : (above ? last0 : v0);
    if constexpr (Two) out1[p] = below ? first1 : (above ? last1 : v1);
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRID_READING_AVX2 1
// between() of eight points: the difference in Single, f d and the sum in
// Double (no fused multiply-add), rounded to Single.
__attribute__((target("avx2"))) inline __m256 between8(__m256 y0, __m256 y1, __m256 f) {
  const __m256 d = _mm256_sub_ps(y1, y0);
  const __m256d lo = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(y0)),
                                   _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f)),
                                                 _mm256_cvtps_pd(_mm256_castps256_ps128(d))));
  const __m256d hi = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(y0, 1)),
                                   _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)),
                                                 _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1))));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}

// read_loop eight points at a time (the neighbours gathered); returns the
// number of points done, a multiple of eight.
template <bool Two>
__attribute__((target("avx2"))) std::size_t read_loop_avx2(const float* y0, const float* y1, std::int32_t n,
                                                           const float* r, float* out0, float* out1,
                                                           std::size_t count) {
  const __m256 last = _mm256_set1_ps(static_cast<float>(n - 1)), minus_one = _mm256_set1_ps(-1.0f);
  const __m256 first0 = _mm256_set1_ps(y0[0]), last0 = _mm256_set1_ps(y0[n - 1]);
  const __m256 first1 = _mm256_set1_ps(Two ? y1[0] : 0.0f), last1 = _mm256_set1_ps(Two ? y1[n - 1] : 0.0f);
  const __m256i one = _mm256_set1_epi32(1);
  std::size_t p = 0;
  // Only full blocks are done here: a count of 19 returns 16.
  for (; p + 8 <= count; p += 8) {
    const __m256 rp = _mm256_loadu_ps(r + p);
    const __m256 below = _mm256_cmp_ps(rp, minus_one, _CMP_NGT_UQ);  // !(rp > -1), also NaN
    const __m256 above = _mm256_cmp_ps(rp, last, _CMP_GE_OQ);
    const __m256 rs = _mm256_andnot_ps(_mm256_or_ps(below, above), rp);  // +0 outside the interior
    const __m256i i = _mm256_cvttps_epi32(rs);
    const __m256i i1 = _mm256_add_epi32(i, one);
    const __m256 f = _mm256_sub_ps(rs, _mm256_cvtepi32_ps(i));
    const __m256 v0 = between8(_mm256_i32gather_ps(y0, i, 4), _mm256_i32gather_ps(y0, i1, 4), f);
    __m256 v1 = _mm256_setzero_ps();
    if constexpr (Two) v1 = between8(_mm256_i32gather_ps(y1, i, 4), _mm256_i32gather_ps(y1, i1, 4), f);
    // The eight coordinates were loaded before this store, so out0 may be r. The blend with below
    // comes last and wins, as in read_loop.
    _mm256_storeu_ps(out0 + p, _mm256_blendv_ps(_mm256_blendv_ps(v0, last0, above), first0, below));
    if constexpr (Two) _mm256_storeu_ps(out1 + p, _mm256_blendv_ps(_mm256_blendv_ps(v1, last1, above), first1, below));
  }
  return p;
}
#endif
}  // namespace

void read_at_grid_coordinates(const float* y0, const float* y1, std::int32_t n, const float* r, float* out0,
                              float* out1, std::size_t count) {
  std::size_t done = 0;
#ifdef GRID_READING_AVX2
  // Without AVX2 done stays 0 and the scalar loop below covers the whole list; otherwise it
  // continues at index done.
  if (__builtin_cpu_supports("avx2"))
    done = y1 ? read_loop_avx2<true>(y0, y1, n, r, out0, out1, count)
              : read_loop_avx2<false>(y0, nullptr, n, r, out0, nullptr, count);
#endif
  if (y1)
    read_loop<true>(y0, y1, n, r + done, out0 + done, out1 + done, count - done);
  else
    read_loop<false>(y0, nullptr, n, r + done, out0 + done, nullptr, count - done);
}
