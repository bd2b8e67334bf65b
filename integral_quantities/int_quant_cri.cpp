#include "integral_quantities/int_quant_cri.h"

#include <cmath>

#include "integral_quantities/color.h"

namespace {
// (U*_r, V*_r, W*_r) of the eight test colour samples under D65.
constexpr double reference[9][3] = {{0, 0, 0},
                                    {31.94352722, 8.409745216, 60.48844528},
                                    {15.21598244, 23.79101372, 59.73307037},
                                    {-8.225852013, 36.32929611, 61.0796051},
                                    {-33.24279022, 18.64572144, 60.24731827},
                                    {-26.76174736, -6.599323273, 61.38145828},
                                    {-18.70149231, -28.77596283, 60.5177269},
                                    {9.852310181, -26.55160713, 60.14030457},
                                    {28.87475967, -16.19239235, 61.84199524}};
}  // namespace

r_a::r_a() { type_spec = "Color rendering index"; }

void r_a::compute() {
  // Test source: D65 filtered by the spectrum; samples: beta_i on top.
  //   u = 4X/(X + 15Y + 3Z), v = 6Y/(X + 15Y + 3Z),
  //   c = (4 - u - 10v)/v, d = (1.708v + 0.404 - 1.48u)/v,
  // adaptation to D65 (c_r = 2.1787, d_r = 2.0636) with p = c_i/c_0, q = d_i/d_0:
  //   n = 1/(3.2267p + 16.518 - 2.0636q), u' = (0.8802p + 10.872 - 8.2544q) n, v' = 5.52 n,
  //   W* = 25 (100 Y_i/Y_0)^(1/3) - 17, U* = 13 W*(u' - 0.1978), V* = 13 W*(v' - 0.3122),
  //   R_i = 100 - 4.6 |(U*, V*, W*) - reference|, value = mean of R_1..R_8.
  valid_result = false;
  if (!the_spectrum_object) return;
  const color_factors& cf = ensure_color_factors();
  x.fill(0);
  y.fill(0);
  z.fill(0);
  for (std::size_t j = 0; j < 41; ++j) {
    const std::size_t k = 2 * j;  // the 10 nm points of the 5 nm grid
    const float s = static_cast<float>(static_cast<double>(data_at(cf.t_wavenumber[j])) * cf.illuminant[1][k]);
    const double xb = cf.x[0][k], yb = cf.y[0][k], zb = cf.z[0][k];
    x[0] = static_cast<float>(x[0] + s * xb);
    y[0] = static_cast<float>(y[0] + s * yb);
    z[0] = static_cast<float>(z[0] + s * zb);
    for (std::size_t i = 1; i <= 8; ++i) {
      const double b = cf.beta[i][j];
      x[i] = static_cast<float>(x[i] + s * xb * b);
      y[i] = static_cast<float>(y[i] + s * yb * b);
      z[i] = static_cast<float>(z[i] + s * zb * b);
    }
  }
  for (std::size_t i = 0; i <= 8; ++i) {
    const double den = static_cast<double>(x[i]) + 15.0 * y[i] + 3.0 * z[i];
    u[i] = static_cast<float>(4.0 * x[i] / den);
    v[i] = static_cast<float>(6.0 * y[i] / den);
    c[i] = static_cast<float>((4.0 - u[i] - 10.0 * v[i]) / v[i]);
    d[i] = static_cast<float>((1.708 * v[i] + 0.404 - 1.48 * u[i]) / v[i]);
  }
  float sum = 0.0f;
  for (std::size_t i = 1; i <= 8; ++i) {
    const double p = static_cast<double>(c[i]) / c[0], q = static_cast<double>(d[i]) / d[0];
    const double n = 1.0 / (3.2267 * p + 16.518 - 2.0636 * q);
    u_prime[i] = static_cast<float>((0.8802 * p + 10.872 - 8.2544 * q) * n);
    v_prime[i] = static_cast<float>(5.52 * n);
    big_w[i] = static_cast<float>(25.0 * std::exp(std::log(100.0 * y[i] / y[0]) / 3.0) - 17.0);
    big_u[i] = static_cast<float>(13.0 * big_w[i] * (u_prime[i] - 0.1978));
    big_v[i] = static_cast<float>(13.0 * big_w[i] * (v_prime[i] - 0.3122));
    const double du = big_u[i] - reference[i][0], dv = big_v[i] - reference[i][1], dw = big_w[i] - reference[i][2];
    const double delta_e = std::sqrt(du * du + dv * dv + dw * dw);
    sum += static_cast<float>(100.0 - 4.6 * delta_e);
  }
  const float value = sum / 8.0f;
  if (!std::isfinite(value)) return;  // a test source without light
  thevalue = value;
  valid_result = true;
}

emissivity_n::emissivity_n() { type_spec = "Emissivity (normal)"; }

const std::array<float, 30>& emissivity_n::wavelengths() {
  static const std::array<float, 30> w = {5.5f,  6.7f,  7.4f,  8.1f,  8.6f,  9.2f,  9.7f,  10.2f, 10.7f, 11.3f,
                                          11.8f, 12.4f, 12.9f, 13.5f, 14.2f, 14.8f, 15.6f, 16.3f, 17.2f, 18.1f,
                                          19.2f, 20.3f, 21.7f, 23.3f, 25.2f, 27.7f, 30.9f, 35.7f, 43.9f, 50.0f};
  return w;
}

void emissivity_n::compute() {
  // eps_n = 1 - (1/30) sum R(1e4 / lambda_k), lambda in um.
  valid_result = false;
  if (!the_spectrum_object) return;
  float sum = 0.0f;
  for (float lambda : wavelengths()) sum += data_at(static_cast<float>(1.0e4 / lambda));
  thevalue = 1.0f - sum / 30.0f;
  valid_result = true;
}

emissivity_e::emissivity_e() { type_spec = "Emissivity (effective)"; }

float emissivity_e::ratio(float e) {
  static constexpr float en[11] = {0.03f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.89f};
  static constexpr float f[11] = {1.22f, 1.18f, 1.14f, 1.10f, 1.06f, 1.03f, 1.00f, 0.98f, 0.96f, 0.95f, 0.94f};
  if (e < en[0]) return static_cast<float>(1.22 + (0.03 - static_cast<double>(e)) * 2.0);
  if (e >= en[10]) return static_cast<float>(0.94 - (static_cast<double>(e) - 0.89) * 0.01 / 0.09);
  int k = 0;
  while (k < 9 && e >= en[k + 1]) ++k;
  return static_cast<float>(f[k] + (static_cast<double>(e) - en[k]) * (f[k + 1] - f[k]) / (en[k + 1] - en[k]));
}

void emissivity_e::compute() {
  // eps_e = f(eps_n) eps_n
  emissivity_n::compute();
  if (!valid_result) return;
  thevalue = ratio(thevalue) * thevalue;
}
