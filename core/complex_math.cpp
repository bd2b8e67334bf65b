#include "core/complex_math.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdlib>

#include "core/user_interaction.h"

namespace {

// pi as the double constant of the numeric library.
constexpr double pi_d = 3.14159265358979323846;

// Phase of r + i j in [0, 2 pi):
//   r = 0: 0 for i = 0, pi/2 for i > 0, 3 pi/2 for i < 0;
//   otherwise p = atan(i/r), + pi for r < 0 and i >= 0, - pi for r < 0 and
//   i < 0, and + 2 pi when p is still negative.
template <class T>
T phase_of(T r, T i) {
  const T pi = static_cast<T>(pi_d);
  if (r == 0) {
    if (i > 0) return pi / 2;
    if (i < 0) return 3 * pi / 2;
    return 0;
  }
  T p = std::atan(i / r);
  if (r < 0) {
    if (i >= 0)
      p += pi;
    else
      p -= pi;
  }
  if (p < 0) p += 2 * pi;
  return p;
}

// |r + i j| without the overflow or underflow of r^2 + i^2 in double.
inline double modulus(double r, double i) {
  const double s = r * r + i * i;
  if (s >= DBL_MIN && s <= DBL_MAX) [[likely]]
    return std::sqrt(s);
  return std::hypot(r, i);
}

// Polar root with the half phase h in [0, pi): m = sqrt(|z|),
// root = m cos h + m sin h j (non-negative imaginary part).
struct polar_root {
  double r, i;
};

inline polar_root polar_sqrt(double m, double h) { return {m * std::cos(h), m * std::sin(h)}; }

inline bool no_root(double m) { return m == 0.0 || std::isnan(m); }

}  // namespace

// ---------------------------------------------------------------------------
// Single precision, separate values

void c_add(float r1, float i1, float r2, float i2, float& r_out, float& i_out) {
  r_out = r1 + r2;
  i_out = i1 + i2;
}

void c_sub(float r1, float i1, float r2, float i2, float& r_out, float& i_out) {
  r_out = r1 - r2;
  i_out = i1 - i2;
}

void c_mult(float r1, float i1, float r2, float i2, float& r_out, float& i_out) {
  const double a = r1, b = i1, c2 = r2, d = i2;
  r_out = static_cast<float>(a * c2 - b * d);
  i_out = static_cast<float>(a * d + c2 * b);
}

float c_phase(float r_in, float i_in) { return static_cast<float>(phase_of<double>(r_in, i_in)); }

namespace {

// A square root of z = x + i y, of the two roots the one whose imaginary part
// (upper_half) or real part is not negative; 0 when |z| is 0 or NaN.
// Closed form without cancellation, in double: t = sqrt((|z| + |x|) / 2),
// then for x >= 0 the root t + i y / (2 t), for x < 0 the root
// |y| / (2 t) + i t sign(y), and its negative where the branch asks
// (an imaginary part -0 counts as +0). Single operands cannot overflow
// x^2 + y^2 in double.
void square_root_on_branch(float r_in, float i_in, bool upper_half, float& r_out, float& i_out) {
  const double x = r_in, y = i_in;
  const double s = x * x + y * y;
  if (!(s <= DBL_MAX)) [[unlikely]] {  // an infinite or NaN part: the root of the polar form
    const double root_modulus = std::sqrt(modulus(r_in, i_in));
    if (no_root(root_modulus)) {
      r_out = i_out = 0.0f;
      return;
    }
    const polar_root q = polar_sqrt(root_modulus, c_phase(r_in, i_in) / 2.0);
    r_out = static_cast<float>(q.r);
    i_out = static_cast<float>(q.i);
    if ((upper_half ? i_out : r_out) < 0.0f) {
      r_out = -r_out;
      i_out = -i_out;
    }
    return;
  }
  const double m = std::sqrt(s);
  if (m == 0.0) {
    r_out = i_out = 0.0f;
    return;
  }
  const double t = std::sqrt((m + std::fabs(x)) * 0.5);
  const double u = y / (2.0 * t);
  double re = 0, im = 0;
  if (x >= 0) {
    re = t;
    im = u;
  } else {
    re = std::fabs(u);
    im = y < 0 ? -t : t;
  }
  if ((upper_half ? im : re) < 0.0) {
    re = -re;
    im = -im;
  }
  r_out = static_cast<float>(re);
  i_out = static_cast<float>(im);
}

}  // namespace

void c_sqrt(float r_in, float i_in, float& r_out, float& i_out) {
  square_root_on_branch(r_in, i_in, true, r_out, i_out);
}

void c_real_sqrt(float r_in, float i_in, float& r_out, float& i_out) {
  square_root_on_branch(r_in, i_in, false, r_out, i_out);
}

void c_multmany1(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float& r_out,
                 float& i_out) {
  float nr, ni, dr, di;
  c_mult(r1, i1, r2, i2, nr, ni);
  c_mult(r3, i3, r4, i4, dr, di);
  c_div(nr, ni, dr, di, r_out, i_out);
}

void c_multmany2(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float r5,
                 float i5, float r6, float i6, float& r_out, float& i_out) {
  float nr, ni, dr, di;
  c_mult(r1, i1, r2, i2, nr, ni);
  c_mult(nr, ni, r3, i3, nr, ni);
  c_mult(r4, i4, r5, i5, dr, di);
  c_mult(dr, di, r6, i6, dr, di);
  c_div(nr, ni, dr, di, r_out, i_out);
}

void c_sqrt_div(float r1, float i1, float r2, float i2, float& r_out, float& i_out) {
  float qr, qi;
  c_div(r1, i1, r2, i2, qr, qi);
  c_real_sqrt(qr, qi, r_out, i_out);
}

void c_sqrt_multmany1(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4,
                      float& r_out, float& i_out) {
  float qr, qi;
  c_multmany1(r1, i1, r2, i2, r3, i3, r4, i4, qr, qi);
  c_real_sqrt(qr, qi, r_out, i_out);
}

void c_sqrt_multmany2(float r1, float i1, float r2, float i2, float r3, float i3, float r4, float i4, float r5,
                      float i5, float r6, float i6, float& r_out, float& i_out) {
  float qr, qi;
  c_multmany2(r1, i1, r2, i2, r3, i3, r4, i4, r5, i5, r6, i6, qr, qi);
  c_real_sqrt(qr, qi, r_out, i_out);
}

void c_exp(float r1, float i1, float& r_out, float& i_out) {
  const double t = static_cast<float>(std::exp(static_cast<double>(r1)));
  r_out = static_cast<float>(t * std::cos(static_cast<double>(i1)));
  i_out = static_cast<float>(t * std::sin(static_cast<double>(i1)));
}

float c_length(float r1, float i1) { return static_cast<float>(modulus(r1, i1)); }

// ---------------------------------------------------------------------------
// Double precision, separate values

void cd_add(double r1, double i1, double r2, double i2, double& r_out, double& i_out) {
  r_out = r1 + r2;
  i_out = i1 + i2;
}

void cd_mult(double r1, double i1, double r2, double i2, double& r_out, double& i_out) {
  const double re = r1 * r2 - i1 * i2;
  const double im = r1 * i2 + r2 * i1;
  r_out = re;
  i_out = im;
}

void cd_div(double r1, double i1, double r2, double i2, double& r_out, double& i_out) {
  if (r2 == 0.0 && i2 == 0.0) {
    r_out = i_out = 1e10;
    return;
  }
  const Tcomplex q = c__div({r1, i1}, {r2, i2});
  r_out = q.r;
  i_out = q.i;
}

void cd_sqrt_no_imag_correction(double r_in, double i_in, double& r_out, double& i_out) {
  const double m = std::sqrt(modulus(r_in, i_in));
  if (no_root(m)) {
    r_out = i_out = 0.0;
    return;
  }
  // The phase is the Single one of c_phase (the operands rounded to Single).
  const double h = static_cast<double>(c_phase(static_cast<float>(r_in), static_cast<float>(i_in))) / 2.0;
  const polar_root q = polar_sqrt(m, h);
  r_out = q.r;
  i_out = q.i;
}

void cd_sqrt(double r_in, double i_in, double& r_out, double& i_out) {
  cd_sqrt_no_imag_correction(r_in, i_in, r_out, i_out);
  if (i_out < 0.0) {
    r_out = -r_out;
    i_out = -i_out;
  }
}

// ---------------------------------------------------------------------------
// Tcomplex

Tcomplex c__div_scaled(const Tcomplex& a, const Tcomplex& b) {
  if (b.r == 0.0 && b.i == 0.0) return one();
  // Divisor too small or too large for r^2 + i^2 in double: scale it to
  // modulus about 1 first (exact for powers of two).
  const double big = std::max(std::fabs(b.r), std::fabs(b.i));
  if (!std::isfinite(big)) {
    const double n = b.r * b.r + b.i * b.i;
    return {(a.r * b.r + a.i * b.i) / n, (a.i * b.r - a.r * b.i) / n};
  }
  int e = 0;
  std::frexp(big, &e);
  const double br = std::ldexp(b.r, -e), bi = std::ldexp(b.i, -e);
  const double n = br * br + bi * bi;
  const double re = (a.r * br + a.i * bi) / n;
  const double im = (a.i * br - a.r * bi) / n;
  return {std::ldexp(re, -e), std::ldexp(im, -e)};
}

Tcomplex c__exp(const Tcomplex& z) {
  const double t = std::exp(z.r);
  return {t * std::cos(z.i), t * std::sin(z.i)};
}

long double c__phase(const Tcomplex& z) {
  return phase_of<long double>(static_cast<long double>(z.r), static_cast<long double>(z.i));
}

// The root with non-negative imaginary part. It is the root of the polar
// form sqrt(|z|) (cos h + j sin h), h = phase / 2 in [0, pi), but computed
// without the trigonometric functions: t = sqrt((|z| + |r|)/2) is the larger
// part of the root and i/(2t) the smaller one, free of cancellation;
//   r >= 0: t + j i/(2t), both parts negated when i/(2t) < 0,
//   r < 0:  i/(2t) + j t.
// 0 (or a number that is not a number) has the root 0.
Tcomplex c__imag_sqrt(const Tcomplex& z) {
  const double a = modulus(z.r, z.i);
  if (no_root(a)) return zero();
  const double t = std::sqrt(0.5 * a + 0.5 * std::fabs(z.r));
  const double s = z.i / (2.0 * t);
  if (z.r < 0.0) return {s, t};
  if (s < 0.0) return {-t, -s};
  return {t, s};
}

// Half-angle formulas in extended precision (a - r and a + r cancel near the
// real axis, so the extra digits matter here).
Tcomplex c__original_sqrt(const Tcomplex& z) {
  const long double r = z.r, i = z.i;
  const long double a = std::sqrt(r * r + i * i);
  if (a == 0.0L) return zero();
  const long double s = z.i >= 0.0 ? 1.0L : -1.0L;
  return {static_cast<double>(s * std::sqrt((a + r) / 2)), static_cast<double>(std::sqrt((a - r) / 2))};
}

namespace {

// One part of comtostr: rounded to 5 significant digits, shown with 10
// decimals and "." as the separator; values of 1E5 and above in exponent form.
std::string five_digits_ten_decimals(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 4);
  const std::string sci(buf, res.ptr);
  const double rounded = std::strtod(sci.c_str(), nullptr);
  if (std::fabs(rounded) >= 1e5) {
    // mantissa without trailing zeros, then the exponent
    const auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
    const int exp10 = std::atoi(sci.c_str() + epos + 1);
    const std::string digits = std::to_string(std::abs(exp10));
    return mant + "E" + (exp10 < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
  }
  res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 10);
  std::string fixed(buf, res.ptr);
  if (!fixed.empty() && fixed[0] == '-' && fixed.find_first_not_of("-0.") == std::string::npos)
    fixed.erase(0, 1);  // no "-0.0000000000"
  return fixed;
}

}  // namespace

std::string comtostr(const Tcomplex& z) {
  return five_digits_ten_decimals(z.r) + (z.i >= 0.0 ? "  +" : "  ") + five_digits_ten_decimals(z.i) + " I";
}

// ---------------------------------------------------------------------------
// Complex vectors and matrices

double length_complex(const Tcomplexvector& v) {
  return std::sqrt(c__power(v.x) + c__power(v.y) + c__power(v.z));
}

Tcomplexvector complex_cross_product(const Tcomplexvector& a, const Tcomplexvector& b) {
  return {c__sub(c__mult(a.y, b.z), c__mult(a.z, b.y)), c__sub(c__mult(a.z, b.x), c__mult(a.x, b.z)),
          c__sub(c__mult(a.x, b.y), c__mult(a.y, b.x))};
}

void norm_complex(Tcomplexvector& v) {
  const double l = length_complex(v);
  if (!(l > 1e-10)) return;
  for (Tcomplex* p : {&v.x, &v.y, &v.z}) {
    p->r /= l;
    p->i /= l;
  }
}

void mult_matrix(const Tcomplexvector2& vin, const Tmatrix2& m, Tcomplexvector2& vout) {
  const Tcomplex x = c__add(c__mult(m(1, 1), vin.x), c__mult(m(1, 2), vin.y));
  const Tcomplex y = c__add(c__mult(m(2, 1), vin.x), c__mult(m(2, 2), vin.y));
  vout.x = x;
  vout.y = y;
}

Tcomplex column_row(const Tmatrix2& a, const Tmatrix2& b, int i, int j) {
  Tcomplex s = c__mult(a(i, 1), b(1, j));
  s = c__add(s, c__mult(a(i, 2), b(2, j)));
  return s;
}

Tcomplex column_row(const Tmatrix4& a, const Tmatrix4& b, int i, int j) {
  Tcomplex s = c__mult(a(i, 1), b(1, j));
  for (int k = 2; k <= 4; ++k) s = c__add(s, c__mult(a(i, k), b(k, j)));
  return s;
}

Tmatrix2 matrix_matrix(const Tmatrix2& a, const Tmatrix2& b) {
  Tmatrix2 p;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) p(i, j) = column_row(a, b, i, j);
  return p;
}

Tmatrix4 matrix_matrix(const Tmatrix4& a, const Tmatrix4& b) {
  Tmatrix4 p;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) p(i, j) = column_row(a, b, i, j);
  return p;
}

void out_matrix2(const Tmatrix2& m, const std::string& c) {
  const std::string text = c + "\r" + comtostr(m(1, 1)) + " " + comtostr(m(1, 2)) + "\r" + comtostr(m(2, 1)) +
                           " " + comtostr(m(2, 2));
  user_interaction_service().show_message("", text);
}

// ---------------------------------------------------------------------------
// Real 3-vectors

long double dot_product(const Tvector& a, const Tvector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void cross_product(const Tvector& a, const Tvector& b, Tvector& c) {
  const long double x = a.y * b.z - a.z * b.y;
  const long double y = a.z * b.x - a.x * b.z;
  const long double z = a.x * b.y - a.y * b.x;
  c.x = x;
  c.y = y;
  c.z = z;
}

long double vector_length(const Tvector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

void normalize_vector(Tvector& v) {
  const long double l = vector_length(v);
  if (l >= 1e-20L) {
    v.x /= l;
    v.y /= l;
    v.z /= l;
  } else {
    v.x = 1.0L;
    v.y = 0.0L;
    v.z = 0.0L;
  }
}

void set_length_vector(Tvector& v, long double l) {
  const long double len = vector_length(v);
  if (len >= 1e-10L) {
    v.x = v.x / len * l;
    v.y = v.y / len * l;
    v.z = v.z / len * l;
  } else {
    user_interaction_service().show_message("", "Tried to renormalize zero-vector!", message_kind::warning);
  }
}

void add_vectors(long double f1, long double f2, const Tvector& a, const Tvector& b, Tvector& res) {
  const long double x = f1 * a.x + f2 * b.x;
  const long double y = f1 * a.y + f2 * b.y;
  const long double z = f1 * a.z + f2 * b.z;
  res.x = x;
  res.y = y;
  res.z = z;
}

void null_vector(Tvector& v) { v.x = v.y = v.z = 0.0L; }

void nothing() {}
