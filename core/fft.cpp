#include "core/fft.h"

#include <cmath>
#include <utility>

namespace {
constexpr double pi_d = 3.14159265358979323846;
}

void FastFT(int N, std::span<float> FR, std::span<float> FI, bool Rueck, int& Fehler) {
  const bool power_of_two = N >= 1 && (N & (N - 1)) == 0;
  if (!power_of_two || FR.size() < static_cast<std::size_t>(N) || FI.size() < static_cast<std::size_t>(N)) {
    Fehler = 1;
    return;
  }
  float* re = FR.data();
  float* im = FI.data();

  // Bit-reversal permutation: element i changes places with the element
  // whose index is i with its log2 N bits reversed.
  for (int i = 1, j = 0; i < N; ++i) {
    int bit = N >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }

  // Butterfly stages L = 1, 2, 4 .. N/2 with theta = -+pi/L: for each m
  // below L and every k = m, m + 2L, m + 4L .. below N,
  //   t = w_m (element k+L), element k+L := element k - t,
  //   element k := element k + t,   w_m = e^(j m theta).
  // The twiddle factors run by the recurrence w := w e^(j theta) in double
  // precision (a Single recurrence drifts by about 1e-4 in modulus over the
  // 32768 steps of a 2^16 transform); each butterfly is computed in double
  // and stored as Single. The blocks of 2L elements are taken one after the
  // other (each with the same run of twiddle factors), which keeps the
  // memory access sequential; every butterfly sees the same operands as in
  // the order "m outer, k inner".
  for (int L = 1; L < N; L <<= 1) {
    const double theta = (Rueck ? pi_d : -pi_d) / L;
    const double cos_t = std::cos(theta), sin_t = std::sin(theta);
    for (int block = 0; block < N; block += 2 * L) {
      double wr = 1.0, wi = 0.0;
      float* ar = re + block;
      float* ai = im + block;
      float* br = ar + L;
      float* bi = ai + L;
      for (int m = 0; m < L; ++m) {
        const double tr = wr * br[m] - wi * bi[m];
        const double ti = wr * bi[m] + wi * br[m];
        const double xr = ar[m], xi = ai[m];
        br[m] = static_cast<float>(xr - tr);
        bi[m] = static_cast<float>(xi - ti);
        ar[m] = static_cast<float>(xr + tr);
        ai[m] = static_cast<float>(xi + ti);
        const double w = wr * cos_t - wi * sin_t;
        wi = wr * sin_t + wi * cos_t;
        wr = w;
      }
    }
  }

  if (Rueck) {
    const double f = 1.0 / N;
    for (int i = 0; i < N; ++i) {
      re[i] = static_cast<float>(re[i] * f);
      im[i] = static_cast<float>(im[i] * f);
    }
  }
  Fehler = 0;
}
