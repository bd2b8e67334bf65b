// The inversion, the linear solver and the matrix-vector product, checked
// against Eigen's dense inverse and determinant, and the tridiagonal solver
// against systems with known solutions.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>

#include "core/mat_inv.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"

namespace {

class MatInv : public ::testing::Test {
 protected:
  void SetUp() override { message_board().clear(); }
  const scoped_error_popups popups_{false};  // messages go to the board
};

Eigen::MatrixXd to_eigen(const matrix_type& a, int n) {
  Eigen::MatrixXd m(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i - 1, j - 1) = a(i, j);
  return m;
}

TEST_F(MatInv, RandomMatricesAgreeWithEigenInverseAndDeterminant) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (int n : {1, 2, 3, 5, 8, 17, 40, 100}) {
    matrix_type a;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = d(gen) + (i == j ? 0.5 : 0.0);
    a(1, 2) = 0.0;  // a zero in the first pivot search
    const Eigen::MatrixXd e = to_eigen(a, n);
    double det = 0.0;
    invertiere(a, n, det);
    const Eigen::MatrixXd inv = to_eigen(a, n);
    EXPECT_NEAR(det, e.determinant(), 1e-9 * std::max(1.0, std::fabs(e.determinant()))) << n;
    EXPECT_LT((inv - e.inverse()).cwiseAbs().maxCoeff(), 1e-9 * std::max(1.0, e.inverse().cwiseAbs().maxCoeff())) << n;
    EXPECT_LT((inv * e - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-9) << n;
  }
  EXPECT_EQ(message_board().line_count(), 0u);
}

TEST_F(MatInv, IdentityOffDiagonalPivotsAndTheBlockOutside) {
  matrix_type a;
  a.clear();
  for (int i = 1; i <= 4; ++i) a(i, i) = 1.0;
  a(5, 5) = 42.0;  // outside the 4 x 4 block: untouched
  double det = 0.0;
  invertiere(a, 4, det);
  EXPECT_EQ(det, 1.0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(a(5, 5), 42.0);
  // Largest elements off the diagonal: a permutation matrix with weights;
  // the exchanged rows and columns (values negated) must cancel.
  matrix_type p;
  p.clear();
  p(1, 3) = 4.0;
  p(2, 1) = 2.0;
  p(3, 2) = -5.0;
  p(1, 1) = 0.5;
  const Eigen::MatrixXd e = to_eigen(p, 3);
  invertiere(p, 3, det);
  EXPECT_NEAR(det, e.determinant(), 1e-12);
  EXPECT_LT((to_eigen(p, 3) - e.inverse()).cwiseAbs().maxCoeff(), 1e-12);
}

TEST_F(MatInv, SingularMatrixKeepsTheBlockAndSaysSo) {
  matrix_type a;
  a(1, 1) = 1.0;
  a(1, 2) = -1.0;
  a(2, 1) = -1.0;
  a(2, 2) = 1.0;
  double det = 5.0;
  invertiere(a, 2, det);
  EXPECT_EQ(det, 0.0);
  EXPECT_EQ(a(1, 1), 1.0);
  EXPECT_EQ(a(1, 2), -1.0);
  EXPECT_EQ(a(2, 1), -1.0);
  EXPECT_EQ(a(2, 2), 1.0);
  EXPECT_EQ(message_board().last_line(), "Matrix inversion: vanishing determinant!");
  vektor b;
  b(1) = 3.0;
  b(2) = 4.0;
  int singular = 0;
  loese_lin_gl(a, b, 2, singular);
  EXPECT_EQ(singular, 1);
  EXPECT_EQ(b(1), 3.0);
  EXPECT_EQ(b(2), 4.0);
}

TEST_F(MatInv, LinearSystemAndInPlaceProduct) {
  // A tridiagonal heat balance 3x3 with a known solution x = (1, 2, 3).
  matrix_type a;
  const double m[3][3] = {{4, -1, 0}, {-1, 4, -1}, {0, -1, 4}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = m[i - 1][j - 1];
  matrix_type copy = a;
  vektor b;
  b(1) = 4 * 1 - 2;
  b(2) = -1 + 8 - 3;
  b(3) = -2 + 12;
  int singular = 1;
  loese_lin_gl(a, b, 3, singular);
  EXPECT_EQ(singular, 0);
  EXPECT_NEAR(b(1), 1.0, 1e-14);
  EXPECT_NEAR(b(2), 2.0, 1e-14);
  EXPECT_NEAR(b(3), 3.0, 1e-14);
  // y = A x with y the same vector as x.
  matrix_mult(copy, b, b, 3);
  EXPECT_NEAR(b(1), 2.0, 1e-13);
  EXPECT_NEAR(b(2), 4.0, 1e-13);
  EXPECT_NEAR(b(3), 10.0, 1e-13);
}

TEST(TridiagonalSolver, KnownSolutionsAndRefusals) {
  // The heat balance of four panes between two films, diagonally dominant,
  // with the solution x = (1, -2, 3.5, 0.25): rhs = A x.
  const double lo[5] = {0, 0, -2, -3, -0.5}, di[5] = {0, 9, 7, 6, 4}, up[5] = {0, -2, -3, -0.5, 0};
  const double x[5] = {0, 1, -2, 3.5, 0.25};
  vektor lower, diagonal, upper, rhs;
  for (int i = 1; i <= 4; ++i) {
    lower(i) = lo[i];
    diagonal(i) = di[i];
    upper(i) = up[i];
    rhs(i) = di[i] * x[i] + (i > 1 ? lo[i] * x[i - 1] : 0.0) + (i < 4 ? up[i] * x[i + 1] : 0.0);
  }
  vektor b = rhs;
  ASSERT_TRUE(solve_tridiagonal(lower, diagonal, upper, b, 4));
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(b(i), x[i], 1e-14) << i;
  // One unknown: x = rhs / diagonal.
  vektor one;
  one(1) = 7.0;
  ASSERT_TRUE(solve_tridiagonal(lower, diagonal, upper, one, 1));
  EXPECT_EQ(one(1), 7.0 / 9.0);
  // A vanishing pivot (second row equal to the first) and an order outside
  // 1..100 are refused with the right-hand side untouched.
  vektor l2, d2, u2, r2;
  d2(1) = 1.0;
  u2(1) = -1.0;
  l2(2) = 1.0;
  d2(2) = -1.0;
  r2(1) = 3.0;
  r2(2) = 4.0;
  EXPECT_FALSE(solve_tridiagonal(l2, d2, u2, r2, 2));
  EXPECT_EQ(r2(1), 3.0);
  EXPECT_EQ(r2(2), 4.0);
  EXPECT_FALSE(solve_tridiagonal(lower, diagonal, upper, rhs, 0));
  EXPECT_FALSE(solve_tridiagonal(lower, diagonal, upper, rhs, 101));
}

}  // namespace
