#include "core/mat_inv.h"

#include <cmath>
#include <cstddef>

#include "core/message_board.h"

namespace {
constexpr double singular_pivot = 1e-30;
}

void invertiere(matrix_type& a, int n, double& det) {
  // Gauss-Jordan elimination with full pivoting on a linear n*n copy A.
  // Element (i, j) is copied to position (i - 1) n + j and the elimination
  // indexes A column-major, so it works on the transpose of a; the inverse of
  // the transpose, copied back the same way, is the inverse of a.
  // Per step k: pivot = largest |A(i, j)| over i, j >= k (first one wins);
  // rows and columns exchanged into place with the moved values negated;
  // column k divided by -pivot, A(i, j) += A(i, k) A(k, j) for i, j != k,
  // row k divided by pivot, A(k, k) = 1/pivot, det *= pivot; finally the
  // exchanges are undone in reverse order (which cancels the negations).
  if (n < 1 || n > matrix_type::max_order) {
    det = 0.0;
    return;
  }
  std::array<double, matrix_type::max_order * matrix_type::max_order> A;
  std::array<int, matrix_type::max_order + 1> L{}, M{};
  auto at = [&A](int p) -> double& { return A[static_cast<std::size_t>(p - 1)]; };  // 1-based linear index
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) at((i - 1) * n + j) = a(i, j);

  det = 1.0;
  for (int k = 1; k <= n; ++k) {
    const int nk = n * (k - 1);
    double biga = at(nk + k);
    L[k] = k;
    M[k] = k;
    for (int j = k; j <= n; ++j) {
      const int iz = n * (j - 1);
      for (int i = k; i <= n; ++i)
        if (std::fabs(biga) < std::fabs(at(iz + i))) {
          biga = at(iz + i);
          L[k] = i;
          M[k] = j;
        }
    }
    if (const int j = L[k]; j > k) {
      for (int ki = k; ki <= n * n; ki += n) {
        const int ji = ki - k + j;
        const double hold = -at(ki);
        at(ki) = at(ji);
        at(ji) = hold;
      }
    }
    if (const int i = M[k]; i > k) {
      const int jp = n * (i - 1);
      for (int j = 1; j <= n; ++j) {
        const double hold = -at(nk + j);
        at(nk + j) = at(jp + j);
        at(jp + j) = hold;
      }
    }
    if (std::fabs(biga) < singular_pivot) {
      det = 0.0;
      show_error_message("Matrix inversion: vanishing determinant!");
      return;
    }
    for (int i = 1; i <= n; ++i)
      if (i != k) at(nk + i) /= -biga;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const double hold = at(nk + i);
      for (int j = 1; j <= n; ++j)
        if (j != k) at(n * (j - 1) + i) += hold * at(n * (j - 1) + k);
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) at(n * (j - 1) + k) /= biga;
    det *= biga;
    at(nk + k) = 1.0 / biga;
  }
  for (int k = n - 1; k >= 1; --k) {
    if (const int i = L[k]; i > k) {
      const int jq = n * (k - 1), jr = n * (i - 1);
      for (int j = 1; j <= n; ++j) {
        const double hold = at(jq + j);
        at(jq + j) = -at(jr + j);
        at(jr + j) = hold;
      }
    }
    if (const int j = M[k]; j > k) {
      for (int ki = k; ki <= n * n; ki += n) {
        const int ji = ki - k + j;
        const double hold = at(ki);
        at(ki) = -at(ji);
        at(ji) = hold;
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = at((i - 1) * n + j);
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
