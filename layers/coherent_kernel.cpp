#include "layers/coherent_kernel.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "layers/kernel_steps.h"
#include "layers/lane_pair.h"
#include "layers/memo_key.h"
#include "layers/optics_math.h"
#include "layers/plate_kernel_common.h"

namespace layers {

namespace {

constexpr double pi = std::numbers::pi;
using namespace plate_kernel;
using namespace lanes;

// The coherent package being built and the incoherent system, both
// polarisations at once (lane 0 s, lane 1 p).
using batch_detail::cv;
using package = batch_detail::package_v<v2>;
using incoherent_system = batch_detail::system_v<v2>;

// Admittances of one entry for both polarisations: plate_kernel's
// entry_admittances with Im eps below 1e-8 counting as transparent and every
// Re q above 0 dividing; eta holds eta_s in lane 0 and eta_p in lane 1.
struct admittance_pair {
  zd q;
  cv<v2> eta;
};
[[gnu::always_inline]] inline admittance_pair admittances(const computational_layer& L, double eps_a_s2) {
  const admittance a = entry_admittances(L, eps_a_s2, 1e-8, 0.0);
  return {a.q, cv<v2>{v2{a.eta[0].re, a.eta[1].re}, v2{a.eta[0].im, a.eta[1].im}}};
}

// The interface between the entry of admittances eta_i and the one below it
// (eta_H, with its rough-interface factors) in front of the package; Phi and
// Phi2 the phase factors of the entry below, the same for both polarisations.
[[gnu::always_inline]] inline void add_interface(package& pk, cv<v2> eta_i, cv<v2> eta_H, double rho_corr,
                                                 double tau_corr, zd Phi, zd Phi2) {
  batch_detail::add_interface_v(pk, eta_i, eta_H, rho_corr != 1.0 || tau_corr != 1.0, splat(rho_corr),
                                splat(tau_corr), cv<v2>{splat(Phi.re), splat(Phi.im)},
                                cv<v2>{splat(Phi2.re), splat(Phi2.im)});
}

// Phase of an entry: a = 2 pi nu d Im q, b = 2 pi nu d Re q;
// Phi = exp(-a)(cos b + i sin b), Phi2 = Phi^2; both 0 when a >= 100.
[[gnu::always_inline]] inline void phase_of(double two_pi_nu_d, zd q, zd& Phi, zd& Phi2) {
  const double a = two_pi_nu_d * q.im;
  if (a >= 100.0) {
    Phi = {0, 0};
    Phi2 = {0, 0};
    return;
  }
  Phi = damped_phase(a, two_pi_nu_d * q.re);
  Phi2 = Phi * Phi;
}


// Transmittance correction between exit (entry 0) and entrance (entry N-1):
// n_f = Re sqrt(eps_(N-1)), q_x = sqrt(eps_0 - n_f^2 s2), c = n_f sqrt(1 - s2);
// s: Re q_x / c, p: Re(q_x / eps_0) n_f^2 / c; 0 when c <= 1e-10.
inline v2 exit_corrections(const computational_layer& exit, const computational_layer& entrance, double s2) {
  const double n_f = imag_sqrt(entrance.epsilon()).real();
  const double c = n_f * std::sqrt(1.0 - s2);
  if (!(c > 1e-10)) return splat(0.0);
  const complex eps0 = exit.epsilon();
  const complex q_x = imag_sqrt(eps0 - complex{n_f * n_f * s2, 0.0});
  return v2{q_x.real() / c, cd_div(q_x, eps0).real() * n_f * n_f / c};
}

// One polarisation of the correction above (k 0 s, 1 p).
inline double exit_correction(const computational_layer& exit, const computational_layer& entrance, double s2,
                              int k) {
  return exit_corrections(exit, entrance, s2)[k];
}

// Both polarisations in one pass (Calc_Multilayer); R and T per lane.
void calc_multilayer(std::span<const computational_layer> layers, const std::vector<int>& number_array, int P,
                     double nu, double s2, double results_R[2], double results_T[2]) {
  const int N = static_cast<int>(layers.size());
  double eps_a = layers[static_cast<std::size_t>(N - 1)].re_epsilon;
  if (eps_a == 0.0) eps_a = 1.0;
  const double eps_a_s2 = eps_a * s2;
  const double two_pi_nu = 2.0 * pi * nu;

  incoherent_system sys{splat(0.0), splat(0.0), splat(1.0), splat(1.0)};
  double Absorption = 1.0;
  int last_incoherent_layer = 0;
  cv<v2> eta_H = admittances(layers[0], eps_a_s2).eta;
  double rho_corr, tau_corr;
  corrections_of(layers[0], rho_corr, tau_corr);

  for (int p = 0; p < P; ++p) {
    package pk = batch_detail::empty_package<v2>();
    zd Phi{1, 0}, Phi2{1, 0};
    const int first = number_array[static_cast<std::size_t>(p)] + 1;
    const int j = number_array[static_cast<std::size_t>(p + 1)];
    for (int i = first; i < j; ++i) {
      const computational_layer& L = layers[static_cast<std::size_t>(i)];
      const admittance_pair a = admittances(L, eps_a_s2);
      add_interface(pk, a.eta, eta_H, rho_corr, tau_corr, Phi, Phi2);
      eta_H = a.eta;
      corrections_of(L, rho_corr, tau_corr);
      phase_of(two_pi_nu * L.thickness, a.q, Phi, Phi2);
    }
    const computational_layer& plate = layers[static_cast<std::size_t>(j)];
    const admittance_pair a = admittances(plate, eps_a_s2);
    add_interface(pk, a.eta, eta_H, rho_corr, tau_corr, Phi, Phi2);
    eta_H = a.eta;
    const computational_layer& last = layers[static_cast<std::size_t>(last_incoherent_layer)];
    batch_detail::combination_v(sys, pk, last.incoherent_all_reflections, last.incoherent_reflection_factors.data(),
                                splat(Absorption));
    corrections_of(plate, rho_corr, tau_corr);
    if (p + 1 < P) {
      // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 20
      const double c = 2.0 * two_pi_nu * plate.thickness * a.q.im;
      Absorption = c >= 20.0 ? 0.0 : std::exp(-c);
      last_incoherent_layer = j;
    }
  }
  const v2 correction = exit_corrections(layers[0], layers[static_cast<std::size_t>(N - 1)], s2);
  const v2 T = sys.T_AB * correction;
  for (int k = 0; k < 2; ++k) {
    results_R[k] = sys.R_AB[k];
    results_T[k] = T[k];
  }
}

// Everything the compact kernel reads of one entry, packed without padding so
// that two lists can be compared byte for byte.
struct plain_key_record {
  float re_epsilon, im_epsilon, rho_correction, tau_correction;
  double thickness;
  float factors[7];
  std::uint8_t coherent, has_rough_interface, all_reflections, unused;
};
static_assert(sizeof(plain_key_record) == 56);

// The key of a call: wavenumber and angle, then one record per entry; written
// or compared through `key`.
bool plain_key(std::span<const computational_layer> layers, float wavenumber, float angle, memo_key_cursor key) {
  if (!key.put(wavenumber) || !key.put(angle)) return false;
  for (const computational_layer& L : layers) {
    plain_key_record r;
    r.re_epsilon = L.re_epsilon;
    r.im_epsilon = L.im_epsilon;
    r.rho_correction = L.rho_correction;
    r.tau_correction = L.tau_correction;
    r.thickness = L.thickness;
    for (std::size_t j = 0; j < 7; ++j) r.factors[j] = L.incoherent_reflection_factors[j];
    r.coherent = L.coherent;
    r.has_rough_interface = L.has_rough_interface;
    r.all_reflections = L.incoherent_all_reflections;
    r.unused = 0;
    if (!key.put(r)) return false;
  }
  return key.equal();
}

// s and p of one call: ws remembers the inputs and results of the last
// computation, and a call whose inputs are bit for bit the same (the other
// polarisation of the same point) takes the results from there.
void both_polarisations(std::span<const computational_layer> layers, optics_workspace& ws, float wavenumber,
                        float incidence_angle, double R[2], double T[2]) {
  const int P = vorbereitung(layers, ws.number_array);
  auto& memo = ws.plain_memo;
  const std::size_t key_size = 2 * sizeof(float) + layers.size() * sizeof(plain_key_record);
  if (memo.valid && plain_key(layers, wavenumber, incidence_angle, memo_key_cursor::comparer(memo.key, key_size))) {
    for (int k = 0; k < 2; ++k) {
      R[k] = memo.R[k];
      T[k] = memo.T[k];
    }
    return;
  }
  double nu = wavenumber;
  if (wavenumber == 0.0f) nu = 0.00001;
  const double sn = std::sin(static_cast<double>(incidence_angle) * pi / 180.0);
  calc_multilayer(layers, ws.number_array, P, nu, sn * sn, R, T);
  plain_key(layers, wavenumber, incidence_angle, memo_key_cursor::writer(memo.key, key_size));
  memo.valid = true;
  for (int k = 0; k < 2; ++k) {
    memo.R[k] = R[k];
    memo.T[k] = T[k];
  }
}

}  // namespace

sp_results plain_multilayer_calculation_sp(std::span<const computational_layer> layers, optics_workspace& ws,
                                           float wavenumber, float incidence_angle) {
  double nu = wavenumber;
  if (wavenumber == 0.0f) nu = 0.00001;
  const double sn = std::sin(static_cast<double>(incidence_angle) * pi / 180.0);
  const int P = vorbereitung(layers, ws.number_array);
  double R[2], T[2];
  calc_multilayer(layers, ws.number_array, P, nu, sn * sn, R, T);
  sp_results r;
  for (int k = 0; k < 2; ++k) {
    r.refl[k] = static_cast<float>(R[k]);
    r.trans[k] = static_cast<float>(T[k]);
  }
  return r;
}

void plain_multilayer_calculation(std::span<const computational_layer> layers, optics_workspace& ws,
                                  float wavenumber, float incidence_angle, std::uint8_t polarization, float& refl,
                                  float& trans) {
  if (polarization > 2) return;
  double R[2], T[2];
  both_polarisations(layers, ws, wavenumber, incidence_angle, R, T);
  if (polarization < 2) {
    refl = static_cast<float>(R[polarization]);
    trans = static_cast<float>(T[polarization]);
  } else {
    refl = static_cast<float>((static_cast<double>(static_cast<float>(R[0])) + static_cast<float>(R[1])) / 2.0);
    trans = static_cast<float>((static_cast<double>(static_cast<float>(T[0])) + static_cast<float>(T[1])) / 2.0);
  }
}

namespace {

// Interface i of the variable-thickness kernel, with its reverse coefficients
// rho' = -rho and tau' = (Re tau - 2 Re rho) - i Im tau.
struct vt_interface {
  complex rho, tau, rho_r, tau_r;
};

// One polarisation of the variable-thickness kernel; returns false when the
// list holds no variable layer.
bool var_thick_pass(std::span<computational_layer> layers, double nu, double sin_theta, double s2, int k,
                    double& refl, double& trans) {
  const int N = static_cast<int>(layers.size());
  const computational_layer& entrance = layers[static_cast<std::size_t>(N - 1)];
  const complex n_in = imag_sqrt(entrance.epsilon());
  const double na_sin = n_in.real() * sin_theta;
  const double na_sin_sqr = na_sin * na_sin;

  // Coefficients (calc_n_gen_and_rho_and_tau): q_i in Singles, rho_i and tau_i
  // of the interface between i-1 and i with the Single division.
  double rho_corr = 1.0, tau_corr = 1.0;
  complex_single q_prev{};
  complex eps_prev{};
  for (int i = 0; i < N; ++i) {
    computational_layer& L = layers[static_cast<std::size_t>(i)];
    if (i == 0) corrections_of(L, rho_corr, tau_corr);
    if (L.im_epsilon < 0.0f) L.im_epsilon = 0.0f;
    const complex_single q =
        c_sqrt(static_cast<float>(static_cast<double>(L.re_epsilon) - na_sin_sqr), L.im_epsilon);
    L.n_gen = q.re;
    L.kappa_gen = q.im;
    const complex eps = L.epsilon();
    if (i > 0) {
      complex_single rho, tau;
      if (k == 0) {
        const complex_single sum{q.re + q_prev.re, q.im + q_prev.im};
        rho = c_div({q.re - q_prev.re, q.im - q_prev.im}, sum);
        tau = c_div({2.0f * q.re, 2.0f * q.im}, sum);
      } else {
        const complex a = cd_div(complex{q.re, q.im}, eps);
        const complex b = cd_div(complex{q_prev.re, q_prev.im}, eps_prev);
        const complex_single as{static_cast<float>(a.real()), static_cast<float>(a.imag())};
        const complex_single bs{static_cast<float>(b.real()), static_cast<float>(b.imag())};
        const complex_single sum{as.re + bs.re, as.im + bs.im};
        rho = c_div({as.re - bs.re, as.im - bs.im}, sum);
        tau = c_div({2.0f * as.re, 2.0f * as.im}, sum);
      }
      L.rho_re = static_cast<float>(rho.re * rho_corr);
      L.rho_im = static_cast<float>(rho.im * rho_corr);
      L.tau_re = static_cast<float>(tau.re * tau_corr);
      L.tau_im = static_cast<float>(tau.im * tau_corr);
      corrections_of(L, rho_corr, tau_corr);
    }
    q_prev = q;
    eps_prev = eps;
  }
  auto coeff = [&](int i) {
    const computational_layer& L = layers[static_cast<std::size_t>(i)];
    vt_interface c;
    c.rho = {L.rho_re, L.rho_im};
    c.tau = {L.tau_re, L.tau_im};
    c.rho_r = -c.rho;
    c.tau_r = {static_cast<double>(L.tau_re) - 2.0 * L.rho_re, -static_cast<double>(L.tau_im)};
    return c;
  };
  // phi_j = exp(-2 pi nu d_j kappa_j) (cos + i sin)(2 pi nu d_j n_j), no cut-off
  auto phase = [&](int j, complex& phi, complex& phi2) {
    const computational_layer& L = layers[static_cast<std::size_t>(j)];
    const double w = 2.0 * pi * nu * L.thickness;
    const double e = std::exp(-w * L.kappa_gen);
    phi = {e * std::cos(w * L.n_gen), e * std::sin(w * L.n_gen)};
    phi2 = cmul(phi, phi);
  };
  // interface j put in front of a package (R, T) behind layer kk:
  // D = 1 + rho_j phi_k^2 R, R = rho_j + tau_j tau'_j phi_k^2 R / D, T = tau_j phi_k T / D
  auto add = [&](int j, int kk, complex& R, complex& T) {
    const vt_interface c = coeff(j);
    complex phi, phi2;
    phase(kk, phi, phi2);
    const complex X = cmul(phi2, R);
    const complex D = complex{1.0, 0.0} + cmul(c.rho, X);
    const complex R_new = c.rho + cd_div(cmul(cmul(c.tau, c.tau_r), X), D);
    T = cd_div(cmul(cmul(c.tau, phi), T), D);
    R = R_new;
  };

  // back package (exit side of V)
  int j = 1;
  complex R_b = coeff(1).rho, T_b = coeff(1).tau;
  while (!layers[static_cast<std::size_t>(j)].is_var_thick()) {
    ++j;
    if (j >= N - 1) return false;
    add(j, j - 1, R_b, T_b);
  }
  const int V = j;
  if (V >= N - 1) return false;
  // front package (entrance side)
  complex R_f = coeff(V + 1).rho, T_f = coeff(V + 1).tau;
  for (int jj = V + 2; jj <= N - 1; ++jj) add(jj, jj - 1, R_f, T_f);
  // front package seen from inside V
  complex R_fr = coeff(N - 1).rho_r, T_fr = coeff(N - 1).tau_r;
  for (int jj = N - 2; jj >= V + 1; --jj) {
    const vt_interface c = coeff(jj);
    complex phi, phi2;
    phase(jj, phi, phi2);
    const complex D = complex{1.0, 0.0} - cmul(c.rho, cmul(phi2, R_fr));
    T_fr = cd_div(cmul(cmul(c.tau_r, phi), T_fr), D);
    R_fr = -c.rho + cd_div(cmul(cmul(c.tau, c.tau_r), cmul(phi2, R_fr)), D);
  }

  // series over the thickness distribution of V
  const computational_layer& Vl = layers[static_cast<std::size_t>(V)];
  const double d = Vl.thickness, delta = Vl.thickness_variation;
  const double nV = Vl.n_gen, kV = Vl.kappa_gen;
  const double rab = norm2(R_f);
  const double a2 = std::exp(-4.0 * pi * nu * d * kV);
  const double a4 = a2 * a2;
  const double t = norm2(R_b) * a4;
  const double M = 1.0 - norm2(R_fr) * t;
  const double b = norm2(T_f) * norm2(T_fr) * t / M;
  const double transmission_b = norm2(T_f) * norm2(T_b) * a2 / M;
  const complex c = scale(cmul(R_b, cmul(conj_of(R_f), cmul(T_f, T_fr)) + scale(R_fr, b)), a2);
  const complex dd = scale(cmul(R_fr, R_b), a2);
  const double arg = 4.0 * pi * nu * d * nV;
  const complex e{std::cos(arg), std::sin(arg)};
  auto ft = [&](int order) -> double {
    if (Vl.profile == 1) return si(static_cast<float>(2.0 * order * pi * nu * nV * delta));
    if (Vl.profile == 2) {
      const double x = order * pi * nu * nV * delta;
      return std::exp(-x * x);
    }
    return 0.0;
  };
  complex S{0, 0}, St{0, 0}, e_pow{1, 0}, d_pow{1, 0}, term{1, 0};
  for (int o = 1; o <= 4; ++o) {
    const double f = ft(o);
    e_pow = cmul(e_pow, e);
    S += scale(cmul(e_pow, d_pow), f);
    d_pow = cmul(d_pow, dd);
    term = scale(cmul(term, cmul(dd, e)), f);
    St += term;
  }
  refl = rab + b + 2.0 * cmul(c, S).real();
  trans = transmission_b * (1.0 + 2.0 * St.real());
  trans *= exit_correction(layers[0], layers[static_cast<std::size_t>(N - 1)], s2, k);
  return true;
}

}  // namespace

void var_thick_multilayer_calculation(std::span<computational_layer> layers, int no_var_thick_layers,
                                      float wavenumber, float incidence_angle, std::uint8_t polarization,
                                      float& refl, float& trans) {
  if (no_var_thick_layers != 1 || polarization > 2 || layers.size() < 3) return;
  double nu = wavenumber;
  if (wavenumber == 0.0f) nu = 0.00001;
  const double sn = std::sin(static_cast<double>(incidence_angle) * pi / 180.0);
  double R[2] = {0, 0}, T[2] = {0, 0};
  const int k0 = polarization == 1 ? 1 : 0, k1 = polarization == 0 ? 1 : 2;
  for (int k = k0; k < k1; ++k)
    if (!var_thick_pass(layers, nu, sn, sn * sn, k, R[k], T[k])) return;
  if (polarization == 2) {
    refl = static_cast<float>((static_cast<double>(static_cast<float>(R[0])) + static_cast<float>(R[1])) / 2.0);
    trans = static_cast<float>((static_cast<double>(static_cast<float>(T[0])) + static_cast<float>(T[1])) / 2.0);
  } else {
    refl = static_cast<float>(R[k0]);
    trans = static_cast<float>(T[k0]);
  }
}

}  // namespace layers
