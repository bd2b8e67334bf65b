#include "core/mat_inv.h"

#include <array>

#include <Eigen/Dense>
#include <cmath>

#include "core/message_board.h"

namespace {
constexpr double singular_pivot = 1e-30;

// The thermal balances invert matrices of a few rows on every pass of their
// iterations: up to this order the matrices live on the stack, larger ones
// on the heap.
constexpr int small_order = 8;

template <class Matrix>
void invert_block(matrix_type& a, int n, double& det) {
  // LU decomposition with full pivoting: P A Q = L U, det A = det P det Q
  // prod U_kk, A^-1 = Q U^-1 L^-1 P. A pivot U_kk below 1e-30 in magnitude
  // counts as a vanishing determinant.
  Matrix m(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i - 1, j - 1) = a(i, j);
  const Eigen::FullPivLU<Matrix> lu(m);
  if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() < singular_pivot) {
    det = 0.0;
    show_error_message("Matrix inversion: vanishing determinant!");
    return;
  }
  det = lu.determinant();
  const Matrix inverse = lu.inverse();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = inverse(i - 1, j - 1);
}
}  // namespace

void invertiere(matrix_type& a, int n, double& det) {
  if (n < 1 || n > matrix_type::max_order) {
    det = 0.0;
    return;
  }
  if (n <= small_order)
    invert_block<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, small_order, small_order>>(a, n, det);
  else
    invert_block<Eigen::MatrixXd>(a, n, det);
}

void loese_lin_gl(matrix_type& a, vektor& b, int n, int& singular) {
  double det = 0.0;
  invertiere(a, n, det);
  if (det == 0.0) {
    singular = 1;
    return;
  }
  singular = 0;
  matrix_mult(a, b, b, n);
}

void matrix_mult(const matrix_type& a, const vektor& x, vektor& y, int n) {
  // y_i = sum_j a_ij x_j, from a copy of x so that y may alias it.
  if (n < 1 || n > matrix_type::max_order) return;
  std::array<double, vektor::max_order> xc;
  for (int j = 1; j <= n; ++j) xc[static_cast<std::size_t>(j - 1)] = x(j);
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += a(i, j) * xc[static_cast<std::size_t>(j - 1)];
    y(i) = s;
  }
}

bool solve_tridiagonal(const vektor& lower, const vektor& diagonal, const vektor& upper, vektor& rhs, int n) {
  // Forward: pivot_1 = diagonal_1, f = lower_i / pivot_(i-1),
  // pivot_i = diagonal_i - f upper_(i-1), y_i = rhs_i - f y_(i-1);
  // back: x_n = y_n / pivot_n, x_i = (y_i - upper_i x_(i+1)) / pivot_i.
  if (n < 1 || n > vektor::max_order) return false;
  std::array<double, vektor::max_order + 1> pivot, y;
  for (int i = 1; i <= n; ++i) {
    pivot[i] = diagonal(i);
    y[i] = rhs(i);
    if (i > 1) {
      const double f = lower(i) / pivot[i - 1];
      pivot[i] -= f * upper(i - 1);
      y[i] -= f * y[i - 1];
    }
    if (!(pivot[i] != 0.0) || !std::isfinite(pivot[i])) return false;
  }
  rhs(n) = y[n] / pivot[n];
  for (int i = n - 1; i >= 1; --i) rhs(i) = (y[i] - upper(i) * rhs(i + 1)) / pivot[i];
  return true;
}
