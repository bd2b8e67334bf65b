#pragma once
// In-place radix-2 fast Fourier transform on Single arrays.
//
//   forward (Rueck false): F[k] = sum_n f[n] e^(-2 pi j n k / N), unscaled;
//   inverse (Rueck true):  f[n] = (1/N) sum_k F[k] e^(+2 pi j n k / N),
// so a forward transform followed by an inverse one reproduces the input up
// to rounding. FR holds the real parts, FI the imaginary parts, indexed from
// 0; N must be a power of two (1 included).

#include <span>

// Fehler: 0 on success; 1 when N is not a power of two or either array holds
// fewer than N values; on an error the arrays stay untouched. No allocation.
void FastFT(int N, std::span<float> FR, std::span<float> FI, bool Rueck, int& Fehler);
