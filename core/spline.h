#pragma once
// Natural cubic spline through at most 200 nodes.
//
// On interval k (from X[k] to X[k+1]) the spline is
//   A[k] + B[k] d + C[k] d^2 + D[k] d^3,   d = x - X[k],
// with the second derivative 0 at the first and the last node. Node arrays
// and coefficient arrays are spline_vectors of 200 Single values indexed
// 1 to 200; a spline through N nodes uses entries 1 to N.

#include <array>

inline constexpr int spline_vector_size = 200;

struct spline_vector {
  std::array<float, spline_vector_size> values{};
  // 1-based access, k = 1 .. 200
  float& operator[](int k) { return values[static_cast<std::size_t>(k - 1)]; }
  const float& operator[](int k) const { return values[static_cast<std::size_t>(k - 1)]; }
};

// Coefficients of the natural cubic spline through (X[k], Y[k]), k = 1 .. N.
// Fehler: 0 success; -i when X[i] <= X[i-1] (the last such node); 1 when N
// is below 3 or above 200; 2 when the tridiagonal elimination meets a zero
// pivot. On an error the coefficient arrays hold no usable result.
void Spline_nat(const spline_vector& X, const spline_vector& Y, int N, spline_vector& A, spline_vector& B,
                spline_vector& C, spline_vector& D, int& Fehler);

// Value of the spline at x; 0 outside [X[1], X[N]] (and for N outside
// 1 .. 200). x = X[N] uses interval N - 1.
float splinewert(float x, int N, const spline_vector& X, const spline_vector& spline_a,
                 const spline_vector& spline_b, const spline_vector& spline_c, const spline_vector& spline_d);

// Tridiagonal system of size N: diagonal D, sub-diagonal B (B[i] in row i),
// super-diagonal C (C[i] in row i), right side R. Modus 1 factorises and
// solves, 2 only factorises (D and C are overwritten), 3 only solves with a
// matrix factorised before. The solution replaces R. Fehler: 0 success, 1 for
// a Modus outside 1 .. 3 or N outside 1 .. 200, 2 for a zero pivot.
void TriDiag(spline_vector& D, const spline_vector& B, spline_vector& C, spline_vector& R, int N, int Modus,
             int& Fehler);
