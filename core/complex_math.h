#pragma once
// Complex, vector and matrix arithmetic.
//
// Three forms of complex numbers live side by side:
//  - single precision as separate real and imaginary values (c_add, c_mult,
//    c_div, c_sqrt, ...): operands first (r1, i1, r2, i2, ...), then the two
//    out-parameters r_out, i_out;
//  - double precision as separate values (cd_add, cd_mult, cd_div, cd_sqrt);
//  - the record Tcomplex (two doubles) with c__add, c__sub, c__mult, c__div,
//    c__exp, c__imag_sqrt ..., on which the complex 3-vectors and the 2 x 2
//    and 4 x 4 transfer matrices of the multilayer computation are built.
//
// Conventions shared by all forms:
//  - the phase of a number lies in [0, 2 pi);
//  - the "imaginary" square roots (c_sqrt, cd_sqrt, c__imag_sqrt) give the
//    root with a non-negative imaginary part: on the positive real axis the
//    positive real root, on the negative real axis the positive imaginary
//    root; c_real_sqrt gives the root with a non-negative real part;
//  - a division by zero does not fault: c_div and c__div give 1 + 0 j,
//    cd_div gives 1E10 + 1E10 j.
//
// The hot Tcomplex operations are inline and written out by their formulas,
// so that no general (slow, NaN-recovering) complex routine is called.

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Single precision, separate values

void c_add(float r1, float i1, float r2, float i2, float& r_out, float& i_out);
void c_sub(float r1, float i1, float r2, float i2, float& r_out, float& i_out);
void c_mult(float r1, float i1, float r2, float i2, float& r_out, float& i_out);
// z1 / z2 with n = r2^2 + i2^2 in double precision; n = 0 gives 1 + 0 j.
// Inline, as the closed-form susceptibility terms call it once per spectral point.
inline void c_div(float r1, float i1, float r2, float i2, float& r_out, float& i_out) {
  const double n = static_cast<double>(r2) * r2 + static_cast<double>(i2) * i2;
  if (n == 0.0) {
    r_out = 1.0f;
    i_out = 0.0f;
    return;
  }
  r_out = static_cast<float>((static_cast<double>(r1) * r2 + static_cast<double>(i1) * i2) / n);
  i_out = static_cast<float>((static_cast<double>(i1) * r2 - static_cast<double>(r1) * i2) / n);
}
// Argument in [0, 2 pi), rounded to Single.
float c_phase(float r_in, float i_in);
// Root with non-negative imaginary part (closed form in double; an imaginary
// part -0 counts as +0).
void c_sqrt(float r_in, float i_in, float& r_out, float& i_out);
// Root with non-negative real part (closed form in double).
void c_real_sqrt(float r_in, float i_in, float& r_out, float& i_out);
// (z1 z2) / (z3 z4)
void c_multmany1(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float& r_out,
                 float& i_out);
// (z1 z2 z3) / (z4 z5 z6), products left to right
void c_multmany2(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float r5,
                 float i5, float r6, float i6, float& r_out, float& i_out);
// c_real_sqrt of z1 / z2
void c_sqrt_div(float r1, float i1, float r2, float i2, float& r_out, float& i_out);
// c_real_sqrt of c_multmany1 and c_multmany2
void c_sqrt_multmany1(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4,
                      float& r_out, float& i_out);
void c_sqrt_multmany2(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float r5,
                      float i5, float r6, float i6, float& r_out, float& i_out);
// e^r1 (rounded to Single) times (cos i1 + j sin i1)
void c_exp(float r1, float i1, float& r_out, float& i_out);
float c_length(float r1, float i1);

// ---------------------------------------------------------------------------
// Double precision, separate values

void cd_add(double r1, double i1, double r2, double i2, double& r_out, double& i_out);
void cd_mult(double r1, double i1, double r2, double i2, double& r_out, double& i_out);
// z1 / z2; a divisor with r2^2 + i2^2 <= 0 gives 1E10 + 1E10 j.
void cd_div(double r1, double i1, double r2, double i2, double& r_out, double& i_out);
// Root with non-negative imaginary part; the phase is the Single c_phase.
void cd_sqrt(double r_in, double i_in, double& r_out, double& i_out);
// The same without the final sign test (which the half phase makes redundant).
void cd_sqrt_no_imag_correction(double r_in, double i_in, double& r_out, double& i_out);

// ---------------------------------------------------------------------------
// Tcomplex: r + i j in two doubles

struct Tcomplex {
  double r = 0.0;
  double i = 0.0;

  constexpr Tcomplex() = default;
  constexpr Tcomplex(double re, double im) : r(re), i(im) {}
  constexpr Tcomplex(const std::complex<double>& z) : r(z.real()), i(z.imag()) {}
  constexpr operator std::complex<double>() const { return {r, i}; }
  friend constexpr bool operator==(const Tcomplex&, const Tcomplex&) = default;
};

inline constexpr Tcomplex c(double a) { return {a, 0.0}; }
inline constexpr Tcomplex c(int n) { return {static_cast<double>(n), 0.0}; }
inline constexpr Tcomplex c(double r, double i) { return {r, i}; }
inline constexpr Tcomplex zero() { return {0.0, 0.0}; }
inline constexpr Tcomplex one() { return {1.0, 0.0}; }

inline constexpr Tcomplex c__add(const Tcomplex& a, const Tcomplex& b) { return {a.r + b.r, a.i + b.i}; }
inline constexpr Tcomplex c__sub(const Tcomplex& a, const Tcomplex& b) { return {a.r - b.r, a.i - b.i}; }
inline constexpr Tcomplex c__mult(const Tcomplex& a, const Tcomplex& b) {
  return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i};
}
// Out-of-line part of c__div for divisors whose squared modulus under- or
// overflows a double (and for the zero divisor).
Tcomplex c__div_scaled(const Tcomplex& a, const Tcomplex& b);
// a / b with n = b.r^2 + b.i^2: (a.r b.r + a.i b.i)/n + (a.i b.r - a.r b.i)/n j;
// a zero divisor gives 1 + 0 j.
inline Tcomplex c__div(const Tcomplex& a, const Tcomplex& b) {
  const double n = b.r * b.r + b.i * b.i;
  if (n >= 1e-290 && n <= 1e290) [[likely]] {
    return {(a.r * b.r + a.i * b.i) / n, (a.i * b.r - a.r * b.i) / n};
  }
  return c__div_scaled(a, b);
}
// e^z.r (rounded to Double) times (cos z.i + j sin z.i)
Tcomplex c__exp(const Tcomplex& z);
// Argument in [0, 2 pi), in extended precision.
long double c__phase(const Tcomplex& z);
// Root with non-negative imaginary part (0 for 0); the root of the polar
// form, computed by the cancellation-free algebraic formulas.
Tcomplex c__imag_sqrt(const Tcomplex& z);
// The same root by the half-angle formulas.
Tcomplex c__original_sqrt(const Tcomplex& z);
inline double c__abs(const Tcomplex& z) { return std::sqrt(z.r * z.r + z.i * z.i); }
inline double abs_complex(const Tcomplex& z) { return c__abs(z); }
// Squared modulus r^2 + i^2.
inline constexpr double c__power(const Tcomplex& z) { return z.r * z.r + z.i * z.i; }
// "1.5000000000  -0.2500000000 I": each part with 5 significant digits shown
// with 10 decimals, "  +" before a non-negative imaginary part.
std::string comtostr(const Tcomplex& z);

// ---------------------------------------------------------------------------
// Complex vectors and matrices

struct Tcomplexvector {
  Tcomplex x, y, z;
};

struct Tcomplexvector2 {
  Tcomplex x, y;
};

// Transfer matrices. Element [row, column] is addressed with 1-based indices
// through m(row, column), as in the formulas; e holds the rows one after the
// other.
struct Tmatrix2 {
  Tcomplex e[2][2];
  Tcomplex& operator()(int row, int column) { return e[row - 1][column - 1]; }
  const Tcomplex& operator()(int row, int column) const { return e[row - 1][column - 1]; }
};

struct Tmatrix4 {
  Tcomplex e[4][4];
  Tcomplex& operator()(int row, int column) { return e[row - 1][column - 1]; }
  const Tcomplex& operator()(int row, int column) const { return e[row - 1][column - 1]; }
};

// sqrt(|x|^2 + |y|^2 + |z|^2)
double length_complex(const Tcomplexvector& v);
Tcomplexvector complex_cross_product(const Tcomplexvector& a, const Tcomplexvector& b);
// Divides v by its length when that exceeds 1E-10; otherwise v stays.
void norm_complex(Tcomplexvector& v);
void mult_matrix(const Tcomplexvector2& vin, const Tmatrix2& m, Tcomplexvector2& vout);
// Element [i, j] (1-based) of the product a b, summed in increasing k.
Tcomplex column_row(const Tmatrix2& a, const Tmatrix2& b, int i, int j);
Tcomplex column_row(const Tmatrix4& a, const Tmatrix4& b, int i, int j);
Tmatrix2 matrix_matrix(const Tmatrix2& a, const Tmatrix2& b);
Tmatrix4 matrix_matrix(const Tmatrix4& a, const Tmatrix4& b);
// Diagnostic message box with the caption text c and the four elements.
void out_matrix2(const Tmatrix2& m, const std::string& c);

// ---------------------------------------------------------------------------
// Real 3-vectors (extended precision components)

struct Tvector {
  long double x = 0.0L, y = 0.0L, z = 0.0L;
  std::uint8_t a = 0, b = 0;  // carried along, not used by these routines
};

long double dot_product(const Tvector& a, const Tvector& b);
void cross_product(const Tvector& a, const Tvector& b, Tvector& c);
long double vector_length(const Tvector& a);
// v / |v| when |v| >= 1E-20; otherwise v := (1, 0, 0).
void normalize_vector(Tvector& v);
// v / |v| * l when |v| >= 1E-10; otherwise the message
// "Tried to renormalize zero-vector!" and v unchanged.
void set_length_vector(Tvector& v, long double l);
// res := f1 a + f2 b
void add_vectors(long double f1, long double f2, const Tvector& a, const Tvector& b, Tvector& res);
void null_vector(Tvector& v);

// The do-nothing event target.
void nothing();
