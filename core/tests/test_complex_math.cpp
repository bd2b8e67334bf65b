/*
 * Checks complex arithmetic in its float, double and Tcomplex forms, together with the phase,
 * square roots, exponentials, text layout, small matrices and vectors built on it. Cases worked by
 * hand fix the branches, zero divisors and other edge values, while grids and random numbers from
 * fixed seeds are compared with std::complex. Two kinds of square root are told apart: one keeps
 * the imaginary part non-negative, the other is the principal root with a non-negative real part.
 * Tests that look at messages use a fixture which swaps in a headless interaction service and puts
 * the old one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/complex_math.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The angle is in radians. The table also fixes two conventions: the number 0 has phase 0, and a
// negative zero imaginary part counts as positive zero, so 2 - 0j gives 0 and not a value just
// under 2 pi.
struct phase_case {
  double r, i, phase;
};

// The phase lies in [0, 2 pi); the axes and quadrants by hand.
const phase_case phase_cases[] = {
    {0, -1, 3 * pi / 2}, {-1, 0, pi},         {0, 0, 0},          {1, -1, 7 * pi / 4}, {1, 0, 0},
    {0, 1, pi / 2},      {-1, 1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {1, 1, pi / 4},     {2, -0.0, 0},
};

TEST(ComplexPhase, AxesAndQuadrantsInZeroToTwoPi) {
  for (const auto& c : phase_cases) {
    EXPECT_NEAR(c_phase(static_cast<float>(c.r), static_cast<float>(c.i)), c.phase, 1e-6) << c.r << " " << c.i;
    EXPECT_NEAR(static_cast<double>(c__phase({c.r, c.i})), c.phase, 1e-15) << c.r << " " << c.i;
  }
}

TEST(ComplexPhase, AgreesWithArgumentMappedToZeroTwoPi) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int n = 0; n < 2000; ++n) {
    const Tcomplex z{u(gen), u(gen)};
    double expected = std::arg(std::complex<double>(z));
    // std::arg gives angles from -pi to pi, so the negative ones are moved up by a full turn:
    // -pi/2 becomes 3 pi/2.
    if (expected < 0) expected += 2 * pi;
    const long double p = c__phase(z);
    EXPECT_GE(p, 0.0L);
    EXPECT_LT(p, 2 * static_cast<long double>(pi));
    EXPECT_NEAR(static_cast<double>(p), expected, 1e-13);
  }
}

TEST(ComplexSqrt, EdgeCasesByHand) {
  float r, i;
  c_sqrt(-4, 0, r, i);
  EXPECT_NEAR(r, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(i, 2.0f);
  c_sqrt(4, 0, r, i);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_NEAR(i, 0.0f, 1e-7f);
  // Both 1 - j and -1 + j square to -2j. c_real_sqrt returns the one with the non-negative real
  // part, c_sqrt the one with the non-negative imaginary part.
  c_real_sqrt(0, -2, r, i);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(i, -1.0f);
  c_sqrt(0, -2, r, i);  // the other root of the same number
  EXPECT_FLOAT_EQ(r, -1.0f);
  EXPECT_FLOAT_EQ(i, 1.0f);

  for (auto root : {c__imag_sqrt, c__original_sqrt}) {
    const Tcomplex q = root({0, -2});
    EXPECT_NEAR(q.r, -1.0, 1e-15);
    EXPECT_NEAR(q.i, 1.0, 1e-15);
    const Tcomplex n = root({-4, 0});
    EXPECT_NEAR(n.r, 0.0, 1e-15);
    EXPECT_NEAR(n.i, 2.0, 1e-15);
    // a negative zero imaginary part stays on the upper branch
    const Tcomplex nz = root({-4, -0.0});
    EXPECT_NEAR(nz.i, 2.0, 1e-15);
    EXPECT_EQ(root(zero()), zero());
    // just below the positive real axis the upper root is the negative one
    const Tcomplex below = root({4, -1e-30});
    // The principal root is about 2 - 2.5e-31 j; its imaginary part is negative, so the sign of
    // both parts is turned and the result is near -2. A tiny step across the positive real axis
    // therefore changes the root from 2 to -2.
    EXPECT_NEAR(below.r, -2.0, 1e-15);
    EXPECT_GE(below.i, 0.0);
  }
  double dr, di;
  cd_sqrt(-9, 0, dr, di);
  // The phase is in single precision: half of it is off from pi/2 by about 4e-8, which leaves a
  // real part of about 1e-7. The imaginary part suffers only by the square of that error, so its
  // bound can be tighter.
  EXPECT_NEAR(dr, 0.0, 1e-6);
  EXPECT_NEAR(di, 3.0, 1e-12);
  cd_sqrt(0, 0, dr, di);
  EXPECT_EQ(dr, 0.0);
  EXPECT_EQ(di, 0.0);
  c_sqrt(0, 0, r, i);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(i, 0.0f);
  // a number that is not a number has the root 0
  const Tcomplex q = c__imag_sqrt({std::nan(""), 1.0});
  EXPECT_EQ(q, zero());
}

// Over the whole plane (axes included) every "imaginary" root squares back to
// its number and has a non-negative imaginary part; the "real" root is the
// principal one.
TEST(ComplexSqrt, BranchesOverThePlane) {
  const double values[] = {-1e3, -7.5, -1, -1e-3, 0, 1e-3, 1, 7.5, 1e3};
  for (double re : values) {
    for (double im : values) {
      const Tcomplex z{re, im};
      const double mod = std::abs(std::complex<double>(z));
      // The bounds below scale with sqrt(mod); at the origin some of them would demand an error
      // below 0. The edge cases above cover the root of 0.
      if (mod == 0) continue;
      const std::complex<double> principal = std::sqrt(std::complex<double>(z));
      // std::sqrt returns the root with the non-negative real part; negating it where the
      // imaginary part is negative gives the root with the non-negative imaginary part.
      const std::complex<double> upper = principal.imag() < 0 ? -principal : principal;

      const Tcomplex p = c__imag_sqrt(z);
      EXPECT_GE(p.i, 0.0) << re << " " << im;
      EXPECT_LT(std::abs(std::complex<double>(p) - upper), 1e-14 * std::sqrt(mod) + 1e-300) << re << " " << im;
      const Tcomplex h = c__original_sqrt(z);
      EXPECT_GE(h.i, 0.0);
      // the half-angle formulas cancel near the real axis
      EXPECT_LT(std::abs(std::complex<double>(h) - upper), 1e-12 * std::sqrt(mod)) << re << " " << im;

      double dr, di, nr, ni;
      cd_sqrt(re, im, dr, di);
      cd_sqrt_no_imag_correction(re, im, nr, ni);
      EXPECT_GE(di, 0.0);
      EXPECT_EQ(dr, nr);
      EXPECT_EQ(di, ni);
      // the phase is taken in single precision
      EXPECT_LT(std::abs(std::complex<double>(dr, di) - upper), 1e-6 * std::sqrt(mod)) << re << " " << im;

      float sr, si_, rr, ri;
      c_sqrt(static_cast<float>(re), static_cast<float>(im), sr, si_);
      EXPECT_GE(si_, 0.0f);
      EXPECT_LT(std::abs(std::complex<double>(sr, si_) - upper), 1e-6 * std::sqrt(mod)) << re << " " << im;
      c_real_sqrt(static_cast<float>(re), static_cast<float>(im), rr, ri);
      EXPECT_GE(rr, 0.0f);
      if (im != 0 || re > 0) {  // on the negative real axis either sign of the imaginary root is principal
        EXPECT_LT(std::abs(std::complex<double>(rr, ri) - principal), 1e-6 * std::sqrt(mod)) << re << " " << im;
      }
    }
  }
}

TEST(ComplexSqrt, SingleRootsMatchTheDoublePrincipalRootOnTheirBranch) {
  // Near the ends of the float range: the modulus of (3e38, 3e38) is about 4.2e38, beyond the
  // largest float of about 3.4e38, and the square of 1e-44 underflows to 0. A modulus formed
  // plainly in float would overflow or vanish for these.
  const float big = 3e38f, tiny = 1e-44f;
  const std::pair<float, float> table[] = {
      {-4, 0},      {-4, -0.0f},   {4, 0},          {4, -0.0f},     {0, 2},          {0, -2},
      {-0.0f, 2},   {-0.0f, -2},   {-1, 1e-20f},    {-1, -1e-20f},  {1, 1e-20f},     {1, -1e-20f},
      {3, 4},       {-3, 4},       {-3, -4},        {3, -4},        {big, big},      {-big, big},
      {big, -1},    {-big, -1},    {tiny, tiny},    {-tiny, tiny},  {tiny, -tiny},   {1e-30f, 1e30f},
      {-1e30f, 1e-30f}, {2.25f, -0.0f}, {-2.25f, 1e-38f}, {1e-38f, -1e-38f}};
  std::vector<std::pair<float, float>> cases(std::begin(table), std::end(table));
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-10, 10);
  for (int k = 0; k < 2000; ++k) cases.emplace_back(u(gen), u(gen));
  for (const auto& [re, im] : cases) {
    // std::sqrt follows the sign of a -0 imaginary part; these roots count it as +0
    const std::complex<double> principal = std::sqrt(std::complex<double>(re, im == 0 ? 0.0 : double(im)));
    const std::complex<double> upper = principal.imag() < 0 ? -principal : principal;
    const double scale = std::abs(principal);
    float r = 0, i = 0;
    c_sqrt(re, im, r, i);
    EXPECT_GE(i, 0.0f) << re << " " << im;
    EXPECT_LE(std::abs(std::complex<double>(r, i) - upper), 2e-7 * scale) << re << " " << im;
    c_real_sqrt(re, im, r, i);
    EXPECT_GE(r, 0.0f) << re << " " << im;
    EXPECT_LE(std::abs(std::complex<double>(r, i) - principal), 2e-7 * scale) << re << " " << im;
  }
  // The imaginary part of the root of a number near the negative real axis is
  // not lost to cancellation: sqrt(-1 + e i) = e / 2 + i.
  float r = 0, i = 0;
  c_sqrt(-1, 1e-20f, r, i);
  // The expected real part is 0.5e-20. The ratio is tested because a plain difference with a usual
  // tolerance would also accept 0, the value left when 1 - 1 cancels.
  EXPECT_NEAR(r / 0.5e-20f, 1.0f, 1e-6f);
  // Started at 1 so that outputs left unwritten would be noticed.
  float zr = 1, zi = 1;
  c_sqrt(0, 0, zr, zi);
  EXPECT_EQ(zr, 0.0f);
  EXPECT_EQ(zi, 0.0f);
}

TEST(ComplexArithmetic, DivisionByZeroGivesTheDefinedValues) {
  float r, i;
  // The replacement value depends on the function: c_div and c__div return 1 for a zero divisor,
  // cd_div returns 1e10 in both parts. Code that moves from one to another gets a different result
  // here.
  c_div(3, 4, 0, 0, r, i);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(i, 0.0f);
  EXPECT_EQ(c__div({3, 4}, zero()), one());
  double dr, di;
  cd_div(3, 4, 0, 0, dr, di);
  EXPECT_EQ(dr, 1e10);
  EXPECT_EQ(di, 1e10);
}

TEST(ComplexArithmetic, ProductsAndQuotientsByHand) {
  // (1 + 2j)(3 - 4j) = 11 + 2j; (1 + 2j)/(3 - 4j) = -0.2 + 0.4j
  float r, i;
  c_mult(1, 2, 3, -4, r, i);
  EXPECT_EQ(r, 11.0f);
  EXPECT_EQ(i, 2.0f);
  c_div(1, 2, 3, -4, r, i);
  EXPECT_FLOAT_EQ(r, -0.2f);
  EXPECT_FLOAT_EQ(i, 0.4f);
  c_add(1, 2, 3, -4, r, i);
  EXPECT_EQ(r, 4.0f);
  EXPECT_EQ(i, -2.0f);
  c_sub(1, 2, 3, -4, r, i);
  EXPECT_EQ(r, -2.0f);
  EXPECT_EQ(i, 6.0f);
  EXPECT_FLOAT_EQ(c_length(3, 4), 5.0f);

  double dr, di;
  cd_mult(1, 2, 3, -4, dr, di);
  EXPECT_EQ(dr, 11.0);
  EXPECT_EQ(di, 2.0);
  cd_div(1, 2, 3, -4, dr, di);
  EXPECT_DOUBLE_EQ(dr, -0.2);
  EXPECT_DOUBLE_EQ(di, 0.4);
  cd_add(1, 2, 3, -4, dr, di);
  EXPECT_EQ(dr, 4.0);
  EXPECT_EQ(di, -2.0);

  EXPECT_EQ(c__mult({1, 2}, {3, -4}), Tcomplex(11, 2));
  const Tcomplex q = c__div({1, 2}, {3, -4});
  EXPECT_DOUBLE_EQ(q.r, -0.2);
  EXPECT_DOUBLE_EQ(q.i, 0.4);
  EXPECT_EQ(c__add({1, 2}, {3, -4}), Tcomplex(4, -2));
  EXPECT_EQ(c__sub({1, 2}, {3, -4}), Tcomplex(-2, 6));
  // The squared modulus, 9 + 16 = 25, and not a power with an exponent.
  EXPECT_EQ(c__power({3, 4}), 25.0);
  EXPECT_EQ(c__abs({3, 4}), 5.0);
  EXPECT_EQ(abs_complex({-3, 4}), 5.0);
  EXPECT_EQ(c(2.5), Tcomplex(2.5, 0));
  EXPECT_EQ(c(3), Tcomplex(3, 0));
  EXPECT_EQ(c(1, -1), Tcomplex(1, -1));
}

TEST(ComplexArithmetic, AgreesWithStandardComplexToRounding) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int n = 0; n < 5000; ++n) {
    const Tcomplex a{u(gen), u(gen)}, b{u(gen), u(gen)};
    const std::complex<double> sa = a, sb = b;
    EXPECT_LE(std::abs(std::complex<double>(c__mult(a, b)) - sa * sb), 1e-15 * std::abs(sa) * std::abs(sb) * 4);
    EXPECT_LE(std::abs(std::complex<double>(c__div(a, b)) - sa / sb), 1e-15 * std::abs(sa) / std::abs(sb) * 4);
  }
}

// Divisors whose squared modulus leaves the double range are still divided
// (only a true zero gives the replacement value).
TEST(ComplexArithmetic, TinyAndHugeDivisors) {
  // The square of 1e-200 underflows to 0 and that of 1e200 overflows to infinity, so a quotient
  // formed by dividing through the squared modulus would fail for both.
  const Tcomplex t = c__div({1, 0}, {1e-200, 0});
  EXPECT_DOUBLE_EQ(t.r, 1e200);
  EXPECT_EQ(t.i, 0.0);
  const Tcomplex h = c__div({1, 0}, {1e200, 1e200});  // (1 - j) / 2e200
  EXPECT_DOUBLE_EQ(h.r, 5e-201);
  EXPECT_DOUBLE_EQ(h.i, -5e-201);
  double dr, di;
  cd_div(2, 0, 0, 1e-170, dr, di);  // 2 / (1e-170 j) = -2e170 j
  EXPECT_EQ(dr, 0.0);
  EXPECT_DOUBLE_EQ(di, -2e170);
}

TEST(ComplexArithmetic, ProductChainsAndExponential) {
  // The arguments are pairs of real and imaginary part. In each chain the first half of the pairs
  // is multiplied and the product of the second half divides it: two and two for c_multmany1,
  // three and three for c_multmany2.
  float r, i;
  // ((1 + j)(1 - j)) / (2 * j) = 2 / 2j = -j
  c_multmany1(1, 1, 1, -1, 2, 0, 0, 1, r, i);
  EXPECT_NEAR(r, 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(i, -1.0f);
  // (j * j * 2) / (1 * (-1) * 4) = -2 / -4 = 0.5
  c_multmany2(0, 1, 0, 1, 2, 0, 1, 0, -1, 0, 4, 0, r, i);
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_EQ(i, 0.0f);
  // principal root of (-8 + 0j)/(0 + 2j) = 4j: sqrt(2) (1 + j)
  c_sqrt_div(-8, 0, 0, 2, r, i);
  EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(i, std::sqrt(2.0f));
  // (2j 2j) / (j j) = -4 / -1 = 4, principal root 2
  c_sqrt_multmany1(0, 2, 0, 2, 0, 1, 0, 1, r, i);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_NEAR(i, 0.0f, 1e-7f);
  // (2 * 2 * 2j) / (1 * 1 * 1) = 8j, principal root 2 + 2j
  c_sqrt_multmany2(2, 0, 2, 0, 0, 2, 1, 0, 1, 0, 1, 0, r, i);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_FLOAT_EQ(i, 2.0f);

  c_exp(1, static_cast<float>(pi / 2), r, i);
  EXPECT_NEAR(r, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(i, static_cast<float>(std::exp(1.0)));
  const Tcomplex e = c__exp({0, pi});
  EXPECT_DOUBLE_EQ(e.r, -1.0);
  EXPECT_NEAR(e.i, 0.0, 1e-15);
  const Tcomplex e2 = c__exp({std::log(2.0), pi / 6});
  EXPECT_DOUBLE_EQ(e2.r, std::sqrt(3.0));
  EXPECT_DOUBLE_EQ(e2.i, 1.0);
}

TEST(ComplexText, ComtostrLayout) {
  EXPECT_EQ(comtostr({1.5, -0.25}), "1.5000000000  -0.2500000000 I");
  // The value is rounded to five significant digits and then written with ten decimals: 1.23456789
  // becomes 1.2346 and -0.000123456 becomes -0.00012346. The imaginary part carries its sign even
  // when it is positive.
  EXPECT_EQ(comtostr({1.23456789, 0}), "1.2346000000  +0.0000000000 I");
  EXPECT_EQ(comtostr({-0.000123456, 42}), "-0.0001234600  +42.0000000000 I");
}

// Replaces the interaction service by a headless one that records messages in a log. previous_
// holds the old service until TearDown moves it back; headless_ is meant for use only between the
// two.
class user_messages : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_ = &install_headless(&previous_);
  }
  void TearDown() override { set_user_interaction_service(std::move(previous_)); }
  headless_interaction* headless_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

Tmatrix2 m2(Tcomplex a, Tcomplex b, Tcomplex c_, Tcomplex d) {
  Tmatrix2 m;
  m(1, 1) = a;
  m(1, 2) = b;
  m(2, 1) = c_;
  m(2, 2) = d;
  return m;
}

TEST(ComplexMatrices, TwoByTwoProductAndInverseByHand) {
  // [[1+j, 2], [0, 1-j]] [[1, j], [3, 2j]] = [[7+j, -1+5j], [3-3j, 2+2j]]
  const Tmatrix2 a = m2({1, 1}, {2, 0}, {0, 0}, {1, -1});
  const Tmatrix2 b = m2({1, 0}, {0, 1}, {3, 0}, {0, 2});
  const Tmatrix2 p = matrix_matrix(a, b);
  EXPECT_EQ(p(1, 1), Tcomplex(7, 1));
  EXPECT_EQ(p(1, 2), Tcomplex(-1, 5));
  EXPECT_EQ(p(2, 1), Tcomplex(3, -3));
  EXPECT_EQ(p(2, 2), Tcomplex(2, 2));
  EXPECT_EQ(column_row(a, b, 1, 2), Tcomplex(-1, 5));
  EXPECT_EQ(p.e[1][0], Tcomplex(3, -3));  // rows stored one after the other

  // det a = (1+j)(1-j) = 2; a^-1 = [[1-j, -2], [0, 1+j]] / 2
  const Tmatrix2 inv = m2({0.5, -0.5}, {-1, 0}, {0, 0}, {0.5, 0.5});
  for (const Tmatrix2& id : {matrix_matrix(a, inv), matrix_matrix(inv, a)}) {
    EXPECT_EQ(id(1, 1), one());
    EXPECT_EQ(id(1, 2), zero());
    EXPECT_EQ(id(2, 1), zero());
    EXPECT_EQ(id(2, 2), one());
  }

  Tcomplexvector2 v{{1, 0}, {0, 1}}, out;
  // The vector is the first argument, yet the matrix stands on its left: x = a11 v.x + a12 v.y. A
  // row vector times a would give x = 1 + j.
  mult_matrix(v, a, out);  // (1+j + 2j, (1-j) j) = (1+3j, 1+j)
  EXPECT_EQ(out.x, Tcomplex(1, 3));
  EXPECT_EQ(out.y, Tcomplex(1, 1));
  // Input and output are the same object, so the old y must still be there when x is formed; with
  // the new y, x would be 1 + j + 2(1 + j) = 3 + 3j.
  mult_matrix(v, a, v);  // in place
  EXPECT_EQ(v.x, Tcomplex(1, 3));
}

TEST(ComplexMatrices, FourByFourProductAgainstExplicitSums) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> u(-5, 5);
  Tmatrix4 a, b;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      a(i, j) = {static_cast<double>(u(gen)), static_cast<double>(u(gen))};
      b(i, j) = {static_cast<double>(u(gen)), static_cast<double>(u(gen))};
    }
  const Tmatrix4 p = matrix_matrix(a, b);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      std::complex<double> s = 0;
      for (int k = 1; k <= 4; ++k) s += std::complex<double>(a(i, k)) * std::complex<double>(b(k, j));
      EXPECT_EQ(p(i, j), Tcomplex(s)) << i << "," << j;  // small integers: exact
    }
  // the identity leaves a matrix as it is
  Tmatrix4 id;
  // Only the diagonal is set, so this relies on a new Tmatrix4 starting as zeros.
  for (int i = 1; i <= 4; ++i) id(i, i) = one();
  const Tmatrix4 q = matrix_matrix(id, a);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(q(i, j), a(i, j));
}

TEST_F(user_messages, OutMatrix2ShowsTheFourElements) {
  out_matrix2(m2({1.5, -0.25}, one(), zero(), {0, 1}), "M");
  const auto log = headless_->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text,
            "M\r1.5000000000  -0.2500000000 I 1.0000000000  +0.0000000000 I\r"
            "0.0000000000  +0.0000000000 I 0.0000000000  +1.0000000000 I");
}

TEST(ComplexVectors, CrossProductLengthAndNorm) {
  const Tcomplexvector ex{one(), zero(), zero()}, ey{zero(), one(), zero()};
  const Tcomplexvector ez = complex_cross_product(ex, ey);
  EXPECT_EQ(ez.x, zero());
  EXPECT_EQ(ez.y, zero());
  EXPECT_EQ(ez.z, one());
  // (j, 0, 0) x (0, 1 + j, 0) = (0, 0, j (1 + j)) = (0, 0, -1 + j)
  const Tcomplexvector w = complex_cross_product({{0, 1}, zero(), zero()}, {zero(), {1, 1}, zero()});
  EXPECT_EQ(w.z, Tcomplex(-1, 1));

  Tcomplexvector v{{0, 3}, {4, 0}, zero()};
  // The squared moduli are added, 9 + 16 = 25; squaring 3j itself would give -9 and a sum of 7.
  EXPECT_DOUBLE_EQ(length_complex(v), 5.0);
  norm_complex(v);
  EXPECT_DOUBLE_EQ(v.x.i, 0.6);
  EXPECT_DOUBLE_EQ(v.y.r, 0.8);
  EXPECT_DOUBLE_EQ(length_complex(v), 1.0);
  Tcomplexvector small{{1e-11, 0}, zero(), zero()};
  norm_complex(small);
  EXPECT_EQ(small.x.r, 1e-11);
}

TEST_F(user_messages, RealVectors) {
  Tvector a{1, 2, 3}, b{4, 5, 6}, c_;
  EXPECT_EQ(dot_product(a, b), 32.0L);
  cross_product(a, b, c_);
  EXPECT_EQ(c_.x, -3.0L);
  EXPECT_EQ(c_.y, 6.0L);
  EXPECT_EQ(c_.z, -3.0L);
  cross_product(a, b, a);  // in place
  EXPECT_EQ(a.x, -3.0L);
  add_vectors(2, -1, Tvector{1, 1, 1}, Tvector{0, 1, 2}, c_);
  EXPECT_EQ(c_.x, 2.0L);
  EXPECT_EQ(c_.y, 1.0L);
  EXPECT_EQ(c_.z, 0.0L);

  Tvector v{3, 0, 4};
  EXPECT_EQ(vector_length(v), 5.0L);
  normalize_vector(v);
  // Tighter than the spacing of doubles near 0.6, about 1e-16, so after the cast the value must be
  // the double 0.6 exactly.
  EXPECT_NEAR(static_cast<double>(v.x), 0.6, 1e-18);
  EXPECT_NEAR(static_cast<double>(v.z), 0.8, 1e-18);
  set_length_vector(v, 10);
  EXPECT_NEAR(static_cast<double>(v.x), 6.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(v.z), 8.0, 1e-15);
  EXPECT_TRUE(headless_->log().empty());

  Tvector z;
  // A vector without direction becomes the unit vector along x, whereas norm_complex above leaves
  // its short vector unchanged.
  normalize_vector(z);
  EXPECT_EQ(z.x, 1.0L);
  EXPECT_EQ(z.y, 0.0L);
  EXPECT_EQ(z.z, 0.0L);

  Tvector small{1e-11L, 0, 0};
  set_length_vector(small, 3);
  EXPECT_EQ(small.x, 1e-11L);
  const auto log = headless_->log();
  // The zero vector and the too short one together leave one message; the log was still empty
  // before them.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Tried to renormalize zero-vector!");

  null_vector(v);
  EXPECT_EQ(vector_length(v), 0.0L);
}

}  // namespace
