// Costs of the complex arithmetic, the spline and the FFT.

#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "core/complex_math.h"
#include "core/fft.h"
#include "core/spline.h"

namespace {

constexpr int complex_batch = 1024;

std::vector<Tcomplex> random_complex(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-10, 10);
  std::vector<Tcomplex> v(complex_batch);
  for (auto& z : v) z = {u(gen), u(gen)};
  return v;
}

void BM_c__mult(benchmark::State& state) {
  const auto a = random_complex(1), b = random_complex(2);
  std::vector<Tcomplex> out(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k) out[k] = c__mult(a[k], b[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_c__mult);

void BM_c__div(benchmark::State& state) {
  const auto a = random_complex(1), b = random_complex(2);
  std::vector<Tcomplex> out(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k) out[k] = c__div(a[k], b[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_c__div);

// The general library division, for comparison with c__div.
void BM_std_complex_div(benchmark::State& state) {
  const auto a = random_complex(1), b = random_complex(2);
  std::vector<std::complex<double>> out(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k)
      out[k] = std::complex<double>(a[k]) / std::complex<double>(b[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_std_complex_div);

void BM_c__imag_sqrt(benchmark::State& state) {
  const auto a = random_complex(3);
  std::vector<Tcomplex> out(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k) out[k] = c__imag_sqrt(a[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_c__imag_sqrt);

void BM_c__original_sqrt(benchmark::State& state) {
  const auto a = random_complex(3);
  std::vector<Tcomplex> out(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k) out[k] = c__original_sqrt(a[k]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_c__original_sqrt);

// Single-precision complex root, ns per root: 49-50 ns with the polar form
// (atan, cos, sin), 10.6-15.4 ns with the closed form, pinned to one core of
// a loaded 8-core EPYC (load ~45, about 3 GHz); 6.6-7.7 ns (best of 5 and 10,
// single runs up to 10.4) at load ~24. Neither sign selects by bit masks nor
// square roots without the errno path changed it measurably. What limits it
// now: two double square roots and one division per root behind an
// out-of-line call with out-parameters (about 30 cycles); the floor of those
// three operations at full throughput is about 4 ns.
void BM_c_sqrt_single(benchmark::State& state) {
  const auto a = random_complex(4);
  std::vector<float> re(complex_batch), im(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k)
      c_sqrt(static_cast<float>(a[k].r), static_cast<float>(a[k].i), re[k], im[k]);
    benchmark::DoNotOptimize(re.data());
    benchmark::DoNotOptimize(im.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_c_sqrt_single);

void BM_cd_div(benchmark::State& state) {
  const auto a = random_complex(1), b = random_complex(2);
  std::vector<double> re(complex_batch), im(complex_batch);
  for (auto _ : state) {
    for (int k = 0; k < complex_batch; ++k) cd_div(a[k].r, a[k].i, b[k].r, b[k].i, re[k], im[k]);
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * complex_batch);
}
BENCHMARK(BM_cd_div);

void BM_matrix_matrix4(benchmark::State& state) {
  const auto v = random_complex(5);
  Tmatrix4 a, b;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      a(i, j) = v[static_cast<std::size_t>(4 * i + j)];
      b(i, j) = v[static_cast<std::size_t>(40 + 4 * i + j)];
    }
  for (auto _ : state) {
    Tmatrix4 p = matrix_matrix(a, b);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_matrix_matrix4);

void BM_FastFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) re[static_cast<std::size_t>(k)] = u(gen);
  const auto re0 = re;
  int Fehler = 0;
  bool inverse = false;
  for (auto _ : state) {
    // alternate the directions so the values stay bounded
    FastFT(n, re, im, inverse, Fehler);
    inverse = !inverse;
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FastFT)->Arg(1 << 10)->Arg(1 << 16);

void BM_Spline_nat_200(benchmark::State& state) {
  spline_vector X, Y, A, B, C, D;
  for (int k = 1; k <= 200; ++k) {
    X[k] = static_cast<float>(k) * 0.5f;
    Y[k] = static_cast<float>(std::sin(k * 0.1));
  }
  int Fehler = 0;
  for (auto _ : state) {
    Spline_nat(X, Y, 200, A, B, C, D, Fehler);
    benchmark::DoNotOptimize(D);
  }
}
BENCHMARK(BM_Spline_nat_200);

void BM_splinewert(benchmark::State& state) {
  spline_vector X, Y, A, B, C, D;
  for (int k = 1; k <= 200; ++k) {
    X[k] = static_cast<float>(k) * 0.5f;
    Y[k] = static_cast<float>(std::sin(k * 0.1));
  }
  int Fehler = 0;
  Spline_nat(X, Y, 200, A, B, C, D, Fehler);
  float x = 0.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(splinewert(x, 200, X, A, B, C, D));
    x += 0.37f;
    if (x > 100.0f) x = 0.5f;
  }
}
BENCHMARK(BM_splinewert);

}  // namespace
