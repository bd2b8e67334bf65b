#include "spectra/grid_reading_loops.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRID_READING_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GRID_READING_CLONES
#endif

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

template <bool Two>
void read_loop(const float* y0, const float* y1, std::int32_t n, const float* r, float* out0, float* out1,
               std::size_t count) {
  const float last = static_cast<float>(n - 1);
  const float first0 = y0[0], last0 = y0[n - 1];
  const float first1 = Two ? y1[0] : 0.0f, last1 = Two ? y1[n - 1] : 0.0f;
  for (std::size_t p = 0; p < count; ++p) {
    const float rp = r[p];
    const bool below = !(rp > -1.0f);  // also NaN
    const bool above = rp >= last;
    // outside the interior the coordinate 0 keeps the reads inside the grid
    const float rs = (below | above) ? 0.0f : rp;
    const auto i = static_cast<std::int32_t>(rs);
    const float f = static_cast<float>(rs - static_cast<float>(i));
    const float v0 = between(y0[i], y0[i + 1], f);
    const float v1 = Two ? between(y1[i], y1[i + 1], f) : 0.0f;
    out0[p] = below ? first0 : (above ? last0 : v0);
    if constexpr (Two) out1[p] = below ? first1 : (above ? last1 : v1);
  }
}
}  // namespace

void read_at_grid_coordinates(const float* y0, const float* y1, std::int32_t n, const float* r, float* out0,
                              float* out1, std::size_t count) {
  if (y1)
    read_loop<true>(y0, y1, n, r, out0, out1, count);
  else
    read_loop<false>(y0, nullptr, n, r, out0, nullptr, count);
}
