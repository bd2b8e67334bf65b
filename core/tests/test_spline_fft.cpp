/*
 * Checks the natural cubic spline, the tridiagonal solver TriDiag and the fast Fourier transform
 * against hand-worked cases, known mathematical properties and a slow direct sum. The routines
 * work in Single precision and report through the error number Fehler, which the tests preset to a
 * negative value that differs from the result they expect. Spline arrays count from 1, whereas the
 * transform's vectors count from 0 and are overwritten with the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "core/fft.h"
#include "core/spline.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Spline

struct spline {
  spline_vector X, Y, A, B, C, D;
  int N = 0;
  int Fehler = -99;

  // Copies the nodes from 0-based vectors into the 1-based arrays and computes the coefficients. y
  // must be at least as long as x, and N must fit the arrays, because the copy runs before
  // Spline_nat can refuse N.
  spline(const std::vector<float>& x, const std::vector<float>& y) : N(static_cast<int>(x.size())) {
    for (int k = 1; k <= N; ++k) {
      X[k] = x[k - 1];
      Y[k] = y[k - 1];
    }
    Spline_nat(X, Y, N, A, B, C, D, Fehler);
  }
  float operator()(float x) const { return splinewert(x, N, X, A, B, C, D); }
};

// A negative number names the offending node, counted from 1: in 1, 2, 2, 3 the third node does
// not lie above the second, which gives -3. The number 1 stands for a node count outside the
// allowed range of 3 to 200.
TEST(Spline, ErrorNumbers) {
  EXPECT_EQ(spline({1, 2, 2, 3}, {0, 0, 0, 0}).Fehler, -3);
  EXPECT_EQ(spline({1, 2}, {0, 1}).Fehler, 1);
  EXPECT_EQ(spline({}, {}).Fehler, 1);
  // of several offending nodes the last one is reported
  EXPECT_EQ(spline({1, 0, 3, 2, 5}, {0, 0, 0, 0, 0}).Fehler, -4);
  EXPECT_EQ(spline({0, 1, 2}, {5, 6, 7}).Fehler, 0);

  spline_vector X, Y, A, B, C, D;
  for (int k = 1; k <= 200; ++k) X[k] = static_cast<float>(k);
  int Fehler = -99;
  Spline_nat(X, Y, 200, A, B, C, D, Fehler);
  EXPECT_EQ(Fehler, 0);
  Spline_nat(X, Y, 201, A, B, C, D, Fehler);
  EXPECT_EQ(Fehler, 1);
}

TEST(Spline, ReproducesAStraightLine) {
  const std::vector<float> x{0, 1, 2.5f, 4, 7, 7.25f, 10};
  std::vector<float> y;
  for (float v : x) y.push_back(3 * v - 1);
  const spline s(x, y);
  ASSERT_EQ(s.Fehler, 0);
  for (int k = 1; k <= s.N; ++k) {
    EXPECT_NEAR(s.C[k], 0.0f, 1e-5f);
    EXPECT_NEAR(s.D[k], 0.0f, 1e-5f);
  }
  // N nodes bound N - 1 intervals, so the slope is checked up to N - 1.
  for (int k = 1; k < s.N; ++k) EXPECT_NEAR(s.B[k], 3.0f, 1e-5f);
  // The argument must not pass the last node at 10, since the spline is zero beyond it.
  for (float t = 0; t <= 10; t += 0.37f) EXPECT_NEAR(s(t), 3 * t - 1, 2e-5f) << t;
}

TEST(Spline, ThreeNodesByHand) {
  // Through (0,0), (1,1), (2,0): c2 from 4 c2 = 3 (-1 - 1), so c2 = -1.5;
  // b1 = 1 - (-1.5)/3 = 1.5, d1 = -0.5; value at 0.5: 0.75 - 0.0625.
  const spline s({0, 1, 2}, {0, 1, 0});
  ASSERT_EQ(s.Fehler, 0);
  EXPECT_FLOAT_EQ(s.C[2], -1.5f);
  // The natural end condition: no curvature at the first and the last node.
  EXPECT_EQ(s.C[1], 0.0f);
  EXPECT_EQ(s.C[3], 0.0f);
  EXPECT_FLOAT_EQ(s.B[1], 1.5f);
  EXPECT_FLOAT_EQ(s.D[1], -0.5f);
  EXPECT_FLOAT_EQ(s(0.5f), 0.6875f);
  // Here the second interval is used: slope 0 at the middle node, C = -1.5 and D = 0.5, so 1 -
  // 0.375 + 0.0625 = 0.6875.
  EXPECT_FLOAT_EQ(s(1.5f), 0.6875f);  // symmetric
}

TEST(Spline, InterpolatesKnotsAndIsZeroOutside) {
  std::mt19937 gen(17);
  // Steps of at least 0.1 keep the nodes strictly increasing, as the spline requires; the fixed
  // seed repeats the same nodes on each run with the same library.
  std::uniform_real_distribution<float> step(0.1f, 2.0f), value(-5, 5);
  std::vector<float> x{-3}, y{value(gen)};
  for (int k = 1; k < 40; ++k) {
    x.push_back(x.back() + step(gen));
    y.push_back(value(gen));
  }
  const spline s(x, y);
  ASSERT_EQ(s.Fehler, 0);
  for (int k = 0; k < s.N; ++k) EXPECT_NEAR(s(x[k]), y[k], 2e-5f) << k;
  // Outside the nodes the value is 0, not an extrapolation.
  EXPECT_EQ(s(x.front() - 0.001f), 0.0f);
  EXPECT_EQ(s(x.back() + 0.001f), 0.0f);

  // continuity of value, slope and curvature at the interior knots
  for (int k = 2; k < s.N; ++k) {
    // The polynomial of interval j is evaluated at its right end, h away from its start, where it
    // must meet the coefficients of the next interval.
    const double h = s.X[k] - s.X[k - 1];
    const int j = k - 1;
    EXPECT_NEAR(s.A[j] + s.B[j] * h + s.C[j] * h * h + s.D[j] * h * h * h, s.A[k], 1e-3);
    EXPECT_NEAR(s.B[j] + 2 * s.C[j] * h + 3 * s.D[j] * h * h, s.B[k], 1e-3);
    // C is half the second derivative, so equal curvature, 2 C + 6 D h = 2 C of the next interval,
    // is checked here divided by 2.
    EXPECT_NEAR(s.C[j] + 3 * s.D[j] * h, s.C[k], 1e-3);
  }
}

// sin has a vanishing second derivative at 0 and pi, so the natural spline
// converges to it with h^4.
TEST(Spline, ConvergesToSineOnZeroPi) {
  const int n = 21;
  std::vector<float> x, y;
  for (int k = 0; k < n; ++k) {
    x.push_back(static_cast<float>(pi * k / (n - 1)));
    y.push_back(static_cast<float>(std::sin(pi * k / (n - 1))));
  }
  const spline s(x, y);
  ASSERT_EQ(s.Fehler, 0);
  double worst = 0;
  for (int k = 0; k <= 1000; ++k) {
    // Rounding to Single could put the last point just past the last node, where the spline
    // returns 0.
    const float t = std::min(static_cast<float>(pi * k / 1000), x.back());
    worst = std::max(worst, std::fabs(s(t) - std::sin(static_cast<double>(t))));
  }
  EXPECT_LT(worst, 2e-5);  // (5/384) h^4 = 8e-6 plus Single rounding
}

TEST(Spline, TriDiagModes) {
  // [[2,1,0],[1,2,1],[0,1,2]] x = (4, 8, 8) has x = (1, 2, 3)
  auto fill = [](spline_vector& d, spline_vector& b, spline_vector& c, spline_vector& r) {
    for (int i = 1; i <= 3; ++i) {
      d[i] = 2;
      b[i] = 1;
      c[i] = 1;
    }
    r[1] = 4;
    r[2] = 8;
    r[3] = 8;
  };
  spline_vector d, b, c, r;
  int Fehler = -1;
  fill(d, b, c, r);
  TriDiag(d, b, c, r, 3, 1, Fehler);
  EXPECT_EQ(Fehler, 0);
  EXPECT_FLOAT_EQ(r[1], 1);
  EXPECT_FLOAT_EQ(r[2], 2);
  EXPECT_FLOAT_EQ(r[3], 3);

  fill(d, b, c, r);
  TriDiag(d, b, c, r, 3, 2, Fehler);  // factorise only
  EXPECT_EQ(Fehler, 0);
  EXPECT_EQ(r[1], 4);
  // Mode 3 relies on the factors that mode 2 left in the arrays, so there must be no refill in
  // between; r still holds the right side at this point.
  TriDiag(d, b, c, r, 3, 3, Fehler);  // then solve
  EXPECT_EQ(Fehler, 0);
  EXPECT_FLOAT_EQ(r[3], 3);

  for (int modus : {0, 4}) {
    TriDiag(d, b, c, r, 3, modus, Fehler);
    EXPECT_EQ(Fehler, 1);
  }
  TriDiag(d, b, c, r, 0, 1, Fehler);
  EXPECT_EQ(Fehler, 1);

  fill(d, b, c, r);
  // The matrix can still be inverted, as its determinant is -2, but the elimination starts by
  // dividing by d[1] and exchanges no rows, so it reports 2.
  d[1] = 0;
  TriDiag(d, b, c, r, 3, 1, Fehler);
  EXPECT_EQ(Fehler, 2);
}

// ---------------------------------------------------------------------------
// FFT

using cvec = std::vector<std::complex<double>>;

// Direct transform: sum_n x[n] e^(sign 2 pi j n k / N), scaled by 1/N for the inverse.
cvec direct_dft(const std::vector<float>& re, const std::vector<float>& im, bool inverse) {
  const std::size_t n = re.size();
  cvec out(n);
  const double sign = inverse ? 1 : -1;
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> s = 0;
    // The product m k is reduced modulo n before it becomes an angle. Whole turns change nothing,
    // and small angles keep the reference sum accurate.
    for (std::size_t m = 0; m < n; ++m)
      s += std::complex<double>(re[m], im[m]) * std::polar(1.0, sign * 2 * pi * static_cast<double>((m * k) % n) / n);
    out[k] = inverse ? s / static_cast<double>(n) : s;
  }
  return out;
}

// Fills both parts with values from -1 to 1; the seed decides the signal, so a failing case can be
// repeated.
void random_signal(std::size_t n, std::vector<float>& re, std::vector<float>& im, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  re.resize(n);
  im.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    re[k] = u(gen);
    im[k] = u(gen);
  }
}

TEST(FFT, SmallTransformsByHand) {
  int Fehler = -1;
  std::vector<float> re{1, 0, 0, 0}, im(4, 0);
  FastFT(4, re, im, false, Fehler);
  EXPECT_EQ(Fehler, 0);
  EXPECT_EQ(re, (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(im, (std::vector<float>{0, 0, 0, 0}));

  // A constant signal collects in bin 0 with the value N = 4, which shows that the forward
  // transform is not scaled; the inverse below divides by N.
  re = {1, 1, 1, 1};
  im.assign(4, 0);
  FastFT(4, re, im, false, Fehler);
  EXPECT_EQ(re, (std::vector<float>{4, 0, 0, 0}));
  for (float v : im) EXPECT_EQ(v, 0.0f);

  re = {4, 0, 0, 0};
  im.assign(4, 0);
  FastFT(4, re, im, true, Fehler);
  EXPECT_EQ(re, (std::vector<float>{1, 1, 1, 1}));

  // sign convention: a unit impulse at n = 1 gives e^(-2 pi j k / N) forward
  re = {0, 1, 0, 0};
  im.assign(4, 0);
  FastFT(4, re, im, false, Fehler);
  const float expected_re[] = {1, 0, -1, 0}, expected_im[] = {0, -1, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(re[k], expected_re[k], 1e-7f) << k;
    EXPECT_NEAR(im[k], expected_im[k], 1e-7f) << k;
  }
}

TEST(FFT, SizesThatAreNotPowersOfTwoAreRefusedUntouched) {
  std::vector<float> re, im;
  random_signal(12, re, im, 1);
  const auto re0 = re, im0 = im;
  // The vectors hold 12 values, so 6, 12 and 3 are refused for not being powers of two and not for
  // lack of data.
  for (int n : {6, 12, 3, 0, -4}) {
    int Fehler = -1;
    FastFT(n, re, im, false, Fehler);
    EXPECT_EQ(Fehler, 1) << n;
    EXPECT_EQ(re, re0);
    EXPECT_EQ(im, im0);
  }
  // arrays shorter than N
  int Fehler = -1;
  // 16 is a valid size, but the vectors hold 12 values, and the transform must notice that before
  // touching them.
  FastFT(16, re, im, false, Fehler);
  EXPECT_EQ(Fehler, 1);
  EXPECT_EQ(re, re0);

  // N = 1 returns the input unchanged, in both directions
  for (bool inverse : {false, true}) {
    // N may be smaller than the vectors: here they still hold 12 values, and those past N must
    // stay as they were.
    FastFT(1, re, im, inverse, Fehler);
    EXPECT_EQ(Fehler, 0);
    EXPECT_EQ(re, re0);
    EXPECT_EQ(im, im0);
  }
}

TEST(FFT, AgreesWithTheDirectTransform) {
  for (int n : {2, 4, 8, 16, 64, 256, 1024, 2048}) {
    for (bool inverse : {false, true}) {
      std::vector<float> re, im;
      random_signal(static_cast<std::size_t>(n), re, im, static_cast<unsigned>(n));
      const cvec expected = direct_dft(re, im, inverse);
      int Fehler = -1;
      FastFT(n, re, im, inverse, Fehler);
      ASSERT_EQ(Fehler, 0);
      double worst = 0, scale = 0;
      for (int k = 0; k < n; ++k) {
        worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expected[k]));
        scale = std::max(scale, std::abs(expected[k]));
      }
      // The bound is relative to the largest bin, since rounding errors in Single grow with the
      // size of the values summed.
      EXPECT_LT(worst, 2e-6 * scale) << "N " << n << (inverse ? " inverse" : " forward");
    }
  }
}

// 2^16 points: a few bins against the direct sum (the twiddle factors must
// not drift over the long last stages), then the round trip.
TEST(FFT, LargeTransformAccuracyAndRoundTrip) {
  const int n = 1 << 16;
  std::vector<float> re, im;
  random_signal(n, re, im, 99);
  const auto re0 = re, im0 = im;
  int Fehler = -1;
  FastFT(n, re, im, false, Fehler);
  ASSERT_EQ(Fehler, 0);
  double scale = 0;
  for (int k = 0; k < n; ++k) scale = std::max(scale, std::abs(std::complex<double>(re[k], im[k])));
  // The direct sum takes 65536 terms per bin, so ten bins stand for the rest: both ends, and the
  // places around a quarter and half of N, are among them. The product m k below can exceed 4 *
  // 10^9, which is why it is formed in long long.
  for (int k : {0, 1, 7, 1000, 16383, 16384, 32767, 32768, 40000, 65535}) {
    std::complex<double> s = 0;
    for (int m = 0; m < n; ++m)
      s += std::complex<double>(re0[m], im0[m]) *
           std::polar(1.0, -2 * pi * static_cast<double>((static_cast<long long>(m) * k) % n) / n);
    EXPECT_LT(std::abs(std::complex<double>(re[k], im[k]) - s), 2e-6 * scale) << k;
  }
  FastFT(n, re, im, true, Fehler);
  ASSERT_EQ(Fehler, 0);
  double worst = 0;
  for (int k = 0; k < n; ++k) worst = std::max(worst, std::abs(std::complex<double>(re[k] - re0[k], im[k] - im0[k])));
  // The inverse divides by N and so undoes the forward transform; the input lies between -1 and 1,
  // so an absolute bound will do.
  EXPECT_LT(worst, 2e-6);
}

TEST(FFT, ParsevalAndASingleFrequency) {
  const int n = 1024;
  std::vector<float> re, im;
  random_signal(n, re, im, 5);
  double energy_time = 0, energy_freq = 0;
  for (int k = 0; k < n; ++k) energy_time += static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k];
  int Fehler = -1;
  FastFT(n, re, im, false, Fehler);
  for (int k = 0; k < n; ++k) energy_freq += static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k];
  // Without scaling in the forward direction the energy of the bins is N times that of the signal,
  // hence the division by n.
  EXPECT_NEAR(energy_freq / n, energy_time, 1e-5 * energy_time);

  // cos(2 pi 3 n / N) puts N/2 into bins 3 and N - 3 and nothing elsewhere
  for (int k = 0; k < n; ++k) {
    re[k] = static_cast<float>(std::cos(2 * pi * 3 * k / n));
    im[k] = 0;
  }
  FastFT(n, re, im, false, Fehler);
  for (int k = 0; k < n; ++k) {
    // The cosine is half the sum of two opposite rotations, so 1024 points put 512 into bin 3 and
    // 512 into bin 1021.
    const double expected = (k == 3 || k == n - 3) ? n / 2.0 : 0.0;
    EXPECT_NEAR(re[k], expected, 1e-3) << k;
    EXPECT_NEAR(im[k], 0.0, 1e-3) << k;
  }
}

}  // namespace
