#include "simulation/pl_absorption_distribution.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "simulation/propagation_factors.h"

namespace {
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;
using m2 = std::array<cd, 4>;
const m2 identity{cd(1), cd(0), cd(0), cd(1)};
m2 mul(const m2& a, const m2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}
cd imag_sqrt(cd z) {
  cd r = std::sqrt(z);
  return r.imag() < 0.0 ? -r : r;
}
}  // namespace

TPL_Absorption_distribution::TPL_Absorption_distribution(std::string name) : TAbsorption_distribution(std::move(name)) {
  type_spec = "PL Absorption distribution";
  plotpara->title = "PL Absorption distribution";
}

void TPL_Absorption_distribution::recalc() {
  if (no_points < 2) change_no_points(2);
  parameters_to_controls();
  TAbsorption_distribution::recalc();
}

bool TPL_Absorption_distribution::build(float x) {
  if (!layer_stack || layer_stack->simple_layer_list.size() < 2) return false;
  R_.assign(layer_stack->simple_layer_list.rbegin(), layer_stack->simple_layer_list.rend());
  const int N = static_cast<int>(R_.size());
  for (simple_layer* l : R_) l->update_dielectric_functions(x, 0.0f);
  const double S = std::pow(std::sin(angle * pi / 180.0), 2);
  eps_.resize(static_cast<std::size_t>(N));
  q_.resize(static_cast<std::size_t>(N));
  for (int j = 0; j < N; ++j) {
    eps_[static_cast<std::size_t>(j)] = cd(R_[static_cast<std::size_t>(j)]->re_epsilon, R_[static_cast<std::size_t>(j)]->im_epsilon);
    q_[static_cast<std::size_t>(j)] = imag_sqrt(eps_[static_cast<std::size_t>(j)] - eps_[0].real() * S);
  }
  auto admittance = [&](int j) {
    const cd q = q_[static_cast<std::size_t>(j)], e = eps_[static_cast<std::size_t>(j)];
    return polarization == 0 ? q : (std::abs(q) > 0.0 ? e / q : cd(1e10));
  };
  auto interface_matrix = [&](int from, int to) {
    const cd a = admittance(from), b = admittance(to);
    const cd r = std::abs(a + b) > 0.0 ? (a - b) / (a + b) : cd(1.0);
    const cd t = std::abs(a + b) > 0.0 ? 2.0 * a / (a + b) : cd(1.0);
    const cd f = std::abs(t) > 0.0 ? 1.0 / t : cd(1e10);
    return m2{f, f * r, f * r, f};
  };
  prop_.assign(static_cast<std::size_t>(N), identity);
  inter_.assign(static_cast<std::size_t>(N), identity);
  inter_reverse_.assign(static_cast<std::size_t>(N), identity);
  for (int j = 0; j + 1 < N; ++j) {
    inter_[static_cast<std::size_t>(j)] = interface_matrix(j, j + 1);
    inter_reverse_[static_cast<std::size_t>(j)] = interface_matrix(j + 1, j);
    if (j >= 1) {
      const cd delta = 2.0 * pi * static_cast<double>(x) * q_[static_cast<std::size_t>(j)] *
                       static_cast<double>(R_[static_cast<std::size_t>(j)]->thickness);
      prop_[static_cast<std::size_t>(j)] = {std::exp(cd(0, -1) * delta), cd(0), cd(0), std::exp(cd(0, 1) * delta)};
    }
  }
  x_ = x;
  built_pol_ = polarization;
  built_angle_ = angle;
  terms_.valid = false;
  return true;
}

void TPL_Absorption_distribution::calc_lists(int pol, float angle_degrees, float x) {
  polarization = pol;
  angle = angle_degrees;
  spec_min = x;
  spec_unit = spec_unit_type::wavenumber;
  build(x);
}

TPL_Absorption_distribution::m2 TPL_Absorption_distribution::partial(int a, int k) const {
  const int N = static_cast<int>(R_.size());
  k = std::clamp(k, 0, N - 1);
  a = std::clamp(a, 0, N - 1);
  m2 M = identity;
  if (k > a) {
    for (int j = a; j < k; ++j) {
      if (j > a) M = mul(M, prop_[static_cast<std::size_t>(j)]);
      M = mul(M, inter_[static_cast<std::size_t>(j)]);
    }
  } else if (k < a) {
    for (int j = a - 1; j >= k; --j) {
      if (j < a - 1) M = mul(M, prop_[static_cast<std::size_t>(j) + 1]);
      M = mul(M, inter_reverse_[static_cast<std::size_t>(j)]);
    }
  }
  return M;
}

void TPL_Absorption_distribution::coefficients() {
  const int N = static_cast<int>(R_.size());
  auto side = [&](int k, cd& tau, cd& rho) {
    const m2 M = partial(PL_active_layer, k);
    if (std::abs(M[0]) <= 1e-8) {
      tau = 1.0;
      rho = 0.0;
    } else {
      tau = 1.0 / M[0];
      rho = M[2] / M[0];
    }
  };
  side(0, PL_tau1, PL_rho1);
  side(N - 1, PL_tau2, PL_rho2);
}

// Amplitude outside for a source of unit amplitude in both directions, t cm
// from the observation-side boundary of the active layer (thickness d):
//   A = tau_obs (e^{i k q t} + rho_back e^{i k q (d - t)} e^{i k q d}) / (1 - rho1 rho2 e^{2 i k q d}),
// k = 2 pi x; power into the observation medium o relative to the source's
// flux Re(n_a) cos theta_a (sin theta_a = sin theta Re n_o / Re n_a):
//   s: |A|^2 Re q_o / c,  c = Re(n_a) cos theta_a;
//   p (tangential electric amplitudes, admittance eps / q as in the field
//   distribution, so that s and p agree at normal incidence):
//      |A|^2 Re(eps_o / q_o) / Re(eps_a / q_a).
// The terms of calc_T that do not depend on the source depth, for the
// matrices of the last build, one side, wavenumber x and the active layer's
// thickness d.
void TPL_Absorption_distribution::prepare_source_terms(bool front, double d, float x) {
  source_terms& c = terms_;
  const int N = static_cast<int>(R_.size());
  coefficients();
  const int a = PL_active_layer, o = front ? 0 : N - 1;
  const cd eps_a = eps_[static_cast<std::size_t>(a)], eps_o = eps_[static_cast<std::size_t>(o)];
  const double sin_t = std::sin(angle * pi / 180.0);
  c.q = imag_sqrt(eps_a - eps_o.real() * sin_t * sin_t);
  c.k = 2.0 * pi * x;
  const cd phase_d = propagation_factor(c.k, c.q, d);
  c.back = (front ? PL_rho2 : PL_rho1) * phase_d;
  c.gain = (front ? PL_tau1 : PL_tau2) / (1.0 - PL_rho1 * PL_rho2 * propagation_factor(c.k, c.q, 2.0 * d));
  c.blocked = true;
  const cd n_o = std::sqrt(eps_o), n_a = std::sqrt(eps_a);
  const double sin_a = n_a.real() != 0.0 ? sin_t * n_o.real() / n_a.real() : 2.0;
  c.valid = true;
  c.front = front;
  c.active = PL_active_layer;
  c.pol = polarization;
  c.x = x;
  c.angle = angle;
  c.d = d;
  if (sin_a >= 1.0) return;
  const double cos_flux = n_a.real() * std::sqrt(1.0 - sin_a * sin_a);
  const cd q_o = imag_sqrt(eps_o - n_a.real() * n_a.real() * sin_a * sin_a);
  if (cos_flux <= 1e-10) return;
  if (polarization == 0) {
    c.flux_out = q_o.real();
    c.flux_in = cos_flux;
    c.blocked = false;
    return;
  }
  // p: tangential electric amplitudes; flux of a unit tangential field Re(eps / q)
  const cd q_a_obs = imag_sqrt(eps_a - n_a.real() * n_a.real() * sin_a * sin_a);
  const double source_flux = std::abs(q_a_obs) > 0.0 ? (eps_a / q_a_obs).real() : 0.0;
  if (!(source_flux > 1e-10) || std::abs(q_o) == 0.0) return;
  c.flux_out = (eps_o / q_o).real();
  c.flux_in = source_flux;
  c.blocked = false;
}

float TPL_Absorption_distribution::calc_T(int pol, bool front, double t, float x) {
  polarization = pol;
  spec_min = x;
  spec_unit = spec_unit_type::wavenumber;
  if (x != x_ || R_.empty() || built_pol_ != pol || built_angle_ != angle) build(x);
  const int N = static_cast<int>(R_.size());
  if (N < 2 || PL_active_layer < 0 || PL_active_layer >= N) return 0.0f;
  const double d = R_[static_cast<std::size_t>(PL_active_layer)]->thickness;
  const source_terms& c = terms_;
  if (!c.valid || c.front != front || c.active != PL_active_layer || c.d != d || c.pol != pol || c.x != x ||
      c.angle != angle)
    prepare_source_terms(front, d, x);
  if (c.blocked) return 0.0f;
  // the source's two waves, the one sent to the observation side and the one
  // sent back and reflected, summed over the multiple reflections
  const cd E_t = propagation_factor(c.k, c.q, t);
  const cd E_b = c.back * propagation_factor(c.k, c.q, c.d - t);
  const cd A = (E_t + E_b) * c.gain;
  return static_cast<float>(std::norm(A) * c.flux_out / c.flux_in);
}

float TPL_Absorption_distribution::calc_absorbance(float z) {
  if (list->count() != 1) {
    show_error_message("Something wrong in calc_absorbance");
    return 0.0f;
  }
  return list->item(0).interpol(z);
}

void TPL_Absorption_distribution::cleanup() {
  prop_.clear();
  inter_.clear();
  inter_reverse_.clear();
  R_.clear();
  x_ = 0.0f;
  built_pol_ = -1;
}
