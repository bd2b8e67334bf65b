#pragma once
// Dense matrices and vectors of at most 100 Double entries for the small
// linear problems of the thermal solvers and of the material models:
// in-place inversion (Eigen's LU decomposition with full pivoting), the
// solution of a linear system through that inverse, a matrix-vector
// product and the solution of a tridiagonal system. Indexes are 1-based, as
// the callers write their formulas; only the leading n x n block (n <= 100)
// is used.

#include <array>

class matrix_type {
 public:
  static constexpr int max_order = 100;
  double& operator()(int i, int j) { return a_[static_cast<std::size_t>((i - 1) * max_order + (j - 1))]; }
  double operator()(int i, int j) const { return a_[static_cast<std::size_t>((i - 1) * max_order + (j - 1))]; }
  void clear() { a_.fill(0.0); }
  // Zeroes the leading n x n block only.
  void clear(int n) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) (*this)(i, j) = 0.0;
  }

 private:
  std::array<double, max_order * max_order> a_{};
};

class vektor {
 public:
  static constexpr int max_order = 100;
  double& operator()(int i) { return v_[static_cast<std::size_t>(i - 1)]; }
  double operator()(int i) const { return v_[static_cast<std::size_t>(i - 1)]; }
  void clear() { v_.fill(0.0); }

 private:
  std::array<double, max_order> v_{};
};

// Replaces the leading n x n block of a by its inverse and sets det to the
// determinant. A pivot of magnitude below 1e-30 makes the matrix singular:
// det = 0, the block stays as it was and "Matrix inversion: vanishing
// determinant!" goes to show_error_message. n outside 1..100 counts as
// singular too (without touching anything).
void invertiere(matrix_type& a, int n, double& det);

// Solves a x = b through invertiere (a holds the inverse afterwards) and
// writes x into b[1..n]; singular = 1 (b unchanged) when the determinant is 0.
void loese_lin_gl(matrix_type& a, vektor& b, int n, int& singular);

// y = a x for the leading n x n block; y may be the same vector as x.
void matrix_mult(const matrix_type& a, const vektor& x, vektor& y, int n);

// Solves the tridiagonal system
//   lower_i x_(i-1) + diagonal_i x_i + upper_i x_(i+1) = rhs_i,  i = 1..n
// (lower_1 and upper_n are not used) by forward elimination and back
// substitution without pivoting, which suits diagonally dominant systems
// such as heat balances, and writes x into rhs[1..n]. False (rhs unchanged)
// when n is outside 1..100 or a pivot is 0 or not finite.
bool solve_tridiagonal(const vektor& lower, const vektor& diagonal, const vektor& upper, vektor& rhs, int n);
