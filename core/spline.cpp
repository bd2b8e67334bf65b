#include "core/spline.h"

void TriDiag(spline_vector& D, const spline_vector& B, spline_vector& C, spline_vector& R, int N, int Modus,
             int& Fehler) {
  if (Modus < 1 || Modus > 3 || N < 1 || N > spline_vector_size) {
    Fehler = 1;
    return;
  }
  Fehler = 0;
  if (Modus == 1 || Modus == 2) {
    // LU factorisation without pivoting: C becomes the upper factor's
    // super-diagonal, D the lower factor's diagonal.
    for (int i = 1; i <= N - 1; ++i) {
      if (D[i] == 0.0f) {
        Fehler = 2;
        return;
      }
      C[i] = static_cast<float>(static_cast<double>(C[i]) / D[i]);
      D[i + 1] = static_cast<float>(D[i + 1] - static_cast<double>(B[i + 1]) * C[i]);
    }
    if (D[N] == 0.0f) {
      Fehler = 2;
      return;
    }
  }
  if (Modus == 1 || Modus == 3) {
    R[1] = static_cast<float>(static_cast<double>(R[1]) / D[1]);
    for (int i = 2; i <= N; ++i) R[i] = static_cast<float>((R[i] - static_cast<double>(B[i]) * R[i - 1]) / D[i]);
    for (int i = N - 1; i >= 1; --i) R[i] = static_cast<float>(R[i] - static_cast<double>(C[i]) * R[i + 1]);
  }
}

void Spline_nat(const spline_vector& X, const spline_vector& Y, int N, spline_vector& A, spline_vector& B,
                spline_vector& C, spline_vector& D, int& Fehler) {
  Fehler = 0;
  if (N < 3 || N > spline_vector_size) {
    Fehler = 1;
    return;
  }
  // Interval widths; every width that is not positive marks its right node.
  spline_vector h;
  for (int k = 1; k <= N - 1; ++k) {
    h[k] = X[k + 1] - X[k];
    if (!(h[k] > 0.0f)) Fehler = -(k + 1);
  }
  if (Fehler != 0) return;

  // Row j - 1 for the interior node j: the continuity of the first
  // derivative in the second-derivative coefficients c (natural ends: c = 0).
  const int rows = N - 2;
  spline_vector diag, sub, super, rhs;
  for (int j = 2; j <= N - 1; ++j) {
    const int row = j - 1;
    diag[row] = 2.0f * (h[j - 1] + h[j]);
    sub[row] = h[j - 1];
    super[row] = h[j];
    rhs[row] = static_cast<float>(3.0 * ((static_cast<double>(Y[j + 1]) - Y[j]) / h[j] -
                                         (static_cast<double>(Y[j]) - Y[j - 1]) / h[j - 1]));
  }
  TriDiag(diag, sub, super, rhs, rows, 1, Fehler);
  if (Fehler != 0) return;

  C[1] = 0.0f;
  C[N] = 0.0f;
  for (int j = 2; j <= N - 1; ++j) C[j] = rhs[j - 1];
  for (int k = 1; k <= N; ++k) A[k] = Y[k];
  for (int k = 1; k <= N - 1; ++k) {
    B[k] = static_cast<float>((static_cast<double>(A[k + 1]) - A[k]) / h[k] -
                              (2.0 * C[k] + C[k + 1]) * h[k] / 3.0);
    D[k] = static_cast<float>((static_cast<double>(C[k + 1]) - C[k]) / (3.0 * h[k]));
  }
}

float splinewert(float x, int N, const spline_vector& X, const spline_vector& spline_a,
                 const spline_vector& spline_b, const spline_vector& spline_c, const spline_vector& spline_d) {
  if (N < 1 || N > spline_vector_size) return 0.0f;
  if (x < X[1] || x > X[N]) return 0.0f;
  int lo = 1, hi = N;
  while (hi - lo >= 2) {
    const int mid = (lo + hi) / 2;
    if (x >= X[mid])
      lo = mid;
    else
      hi = mid;
  }
  const double d = static_cast<double>(x) - X[lo];
  return static_cast<float>(((spline_d[lo] * d + spline_c[lo]) * d + spline_b[lo]) * d + spline_a[lo]);
}
