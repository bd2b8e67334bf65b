#pragma once
// Grid loops of the closed-form terms whose formula is one complex quotient,
// written so that the compiler runs several points per instruction (no
// branch, the divisions as plain double divisions), and built for the widest
// vector unit the processor has (chosen at run time).

#include <cstddef>

// chi(nu) = omega_p^2 / ((omega_to^2 - nu^2) - i nu omega_tau), added to re and
// im at every wavenumber nu (1/cm) of the grid: the harmonic oscillator, and
// with omega_to^2 = 0 the Drude term. As single_complex_div: omega_p^2 and both
// parts of the divisor as Singles, n = r^2 + i^2 and the quotients in double,
// a zero divisor gives 1 + 0i; every point gets bit for bit the value of the
// term's calc.
void add_lorentz_quotient_on_grid(float wp_2, double wto_2, double tau, const float* nu, float* re, float* im,
                                  std::size_t n);
