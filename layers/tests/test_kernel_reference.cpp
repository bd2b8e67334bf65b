// The fast kernels (both polarisations in packed arithmetic, polynomial phase
// factors, results kept for the other polarisation of the same point) against
// a slow, straightforward std::complex transfer-matrix computation written
// here, on a varied set of stacks: films and plates, absorbing and metallic
// layers, rough-interface factors, partial plate orders, grazing and total
// internal reflection, both sides of the stack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/lane_pair.h"
#include "layers/stack_kernel.h"
#include "layers/tests/stack_fixtures.h"
#include "layers/wave_amplitudes.h"

namespace {

using namespace layers;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Reference: transfer matrices. An element with amplitude coefficients r, t
// (light from the left) and r', t' (from the right) relates the amplitudes
// (right-going a, left-going b) on its two sides by
//   [a_left, b_left] = (1/t) [[1, -r'], [r, t t' - r r']] [a_right, b_right].
// A layer with one-way phase factor P is (1/P) [[1, 0], [0, P^2]]; the factor
// 1/P is kept apart so that P = 0 (opaque layer) stays finite. Then
//   r = M21/M11, t = (prod P)/M11, r' = -M12/M11, t' = (prod t'_k/t_k)(prod P)/M11.
struct matrix {
  cd m11{1}, m12{0}, m21{0}, m22{1};
};
matrix operator*(const matrix& a, const matrix& b) {
  return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22, a.m21 * b.m11 + a.m22 * b.m21,
          a.m21 * b.m12 + a.m22 * b.m22};
}
struct element {
  bool layer = false;
  cd r, t, r_rev, t_rev;  // interface
  cd P;                   // layer
};
struct coefficients {
  cd r, t, r_rev, t_rev;
};
coefficients transfer(const std::vector<element>& elements) {
  matrix M;
  cd prod_P = 1.0, ratio = 1.0;
  for (const element& e : elements) {
    if (e.layer) {
      M = M * matrix{1.0, 0.0, 0.0, e.P * e.P};
      prod_P *= e.P;
    } else {
      M = M * matrix{1.0 / e.t, -e.r_rev / e.t, e.r / e.t, (e.t * e.t_rev - e.r * e.r_rev) / e.t};
      ratio *= e.t_rev / e.t;
    }
  }
  return {M.m21 / M.m11, prod_P / M.m11, -M.m12 / M.m11, ratio * prod_P / M.m11};
}

// Compact kernel with plates, light from entry N-1.
struct rt_pair {
  double R[2], T[2];
};
rt_pair reference_plain(const std::vector<computational_layer>& L, double nu, double angle) {
  const int N = static_cast<int>(L.size());
  if (nu == 0.0) nu = 0.00001;
  const double sn = std::sin(angle * pi / 180.0), s2 = sn * sn;
  double eps_a = L[static_cast<std::size_t>(N - 1)].re_epsilon;
  if (eps_a == 0.0) eps_a = 1.0;
  auto eps_of = [&](int i) { return cd(L[static_cast<std::size_t>(i)].re_epsilon, L[static_cast<std::size_t>(i)].im_epsilon); };
  auto q_of = [&](int i) { return std::sqrt(eps_of(i) - eps_a * s2); };
  auto eta_of = [&](int i, int k) { return k == 0 ? q_of(i) : q_of(i) / eps_of(i); };
  std::vector<int> plates = {0};
  for (int i = 1; i <= N - 2; ++i)
    if (!L[static_cast<std::size_t>(i)].coherent) plates.push_back(i);
  plates.push_back(N - 1);
  rt_pair out{};
  for (int k = 0; k < 2; ++k) {
    double RAB = 0, RBA = 0, TAB = 1, TBA = 1, A = 1;
    int last_plate = 0;
    for (std::size_t p = 0; p + 1 < plates.size(); ++p) {
      const int lo = plates[p], hi = plates[p + 1];
      // elements from the high-index side (left) to the low-index side
      std::vector<element> elements;
      for (int i = hi; i > lo; --i) {
        const cd rho = (eta_of(i, k) - eta_of(i - 1, k)) / (eta_of(i, k) + eta_of(i - 1, k));
        const computational_layer& below = L[static_cast<std::size_t>(i - 1)];
        const double fr = below.has_rough_interface ? below.rho_correction : 1.0;
        const double ft = below.has_rough_interface ? below.tau_correction : 1.0;
        elements.push_back({false, rho * fr, (1.0 + rho) * ft, -rho * fr, (1.0 - rho) * ft, 0.0});
        if (i - 1 > lo) {
          const double w = 2 * pi * nu * L[static_cast<std::size_t>(i - 1)].thickness;
          const cd q = q_of(i - 1);
          const cd P = w * q.imag() >= 100.0 ? cd(0.0) : std::exp(cd(0.0, 1.0) * w * q);
          elements.push_back({true, 0.0, 0.0, 0.0, 0.0, P});
        }
      }
      const coefficients c = transfer(elements);
      const double p1 = std::norm(c.r), p2 = std::norm(c.r_rev), p3 = std::norm(c.t), p4 = std::norm(c.t_rev);
      const computational_layer& plate = L[static_cast<std::size_t>(last_plate)];
      const double x = p2 * RAB * A * A;
      double S, first;
      if (plate.incoherent_all_reflections) {
        S = 1.0 / (1.0 - x);
        first = p1;
      } else {
        float power = 1.0f;
        S = 0.0;
        for (int j = 1; j <= 6; ++j) {
          S += plate.incoherent_reflection_factors[static_cast<std::size_t>(j)] * static_cast<double>(power);
          power *= static_cast<float>(x);
        }
        first = plate.incoherent_reflection_factors[0] * p1;
      }
      const double RAB_new = first + p3 * p4 * RAB * A * A * S;
      const double RBA_new = RBA + TBA * TAB * p2 * A * A * S;
      TAB = p3 * TAB * A * S;
      TBA = p4 * TBA * A * S;
      RAB = RAB_new;
      RBA = RBA_new;
      if (p + 2 < plates.size()) {
        const double c_abs = 4 * pi * nu * L[static_cast<std::size_t>(hi)].thickness * q_of(hi).imag();
        A = c_abs >= 20.0 ? 0.0 : std::exp(-c_abs);
        last_plate = hi;
      }
    }
    const double n_f = std::sqrt(eps_of(N - 1)).real();
    const cd q_x = std::sqrt(eps_of(0) - n_f * n_f * s2);
    const double c = n_f * std::sqrt(1.0 - s2);
    double corr = 0.0;
    if (c > 1e-10) corr = k == 0 ? q_x.real() / c : (q_x / eps_of(0)).real() * n_f * n_f / c;
    out.R[k] = RAB;
    out.T[k] = TAB * corr;
  }
  return out;
}

// compute_r_t of a list without measured, variable or anisotropic parts.
rt_pair reference_stack(const computational_list& list, double nu, double angle) {
  const auto& L = list.simple_layer_list;
  const int N = static_cast<int>(L.size());
  const bool from_last = !(angle > 90.0);
  auto eps_of = [&](int i) { return cd(L[static_cast<std::size_t>(i)].re_epsilon, L[static_cast<std::size_t>(i)].im_epsilon); };
  const double n_a = std::sqrt(eps_of(from_last ? N - 1 : 0)).real();
  const double s = n_a * std::sin(angle * pi / 180.0);
  auto q_of = [&](int i) { return std::sqrt(eps_of(i) - s * s); };
  rt_pair out{};
  for (int k = 0; k < 2; ++k) {
    auto Y = [&](int i) { return k == 0 ? q_of(i) : eps_of(i) / q_of(i); };
    struct part_i {
      double refl_top, trans_top, refl_bottom, trans_bottom;
    };
    std::vector<part_i> parts;
    for (const an_interface& part : list.interface_list) {
      // elements from entry i1 (left) to entry i2
      std::vector<element> elements;
      for (int j = part.layer_index_top + 1; j <= part.layer_index_bottom; ++j) {
        const cd rho = (Y(j - 1) - Y(j)) / (Y(j - 1) + Y(j));
        const computational_layer& above = L[static_cast<std::size_t>(j - 1)];
        const double fr = above.has_rough_interface ? above.rho_correction : 1.0;
        const double ft = above.has_rough_interface ? above.tau_correction : 1.0;
        elements.push_back({false, rho * fr, (1.0 + rho) * ft, -rho * fr, (1.0 - rho) * ft, 0.0});
        if (j < part.layer_index_bottom)
          elements.push_back({true, 0.0, 0.0, 0.0, 0.0,
                              std::exp(cd(0.0, 2 * pi * nu * L[static_cast<std::size_t>(j)].thickness) * q_of(j))});
      }
      const coefficients c = transfer(elements);
      parts.push_back({std::norm(c.r), std::norm(c.t), std::norm(c.r_rev), std::norm(c.t_rev)});
    }
    std::vector<double> t_int;
    for (const a_space& space : list.space_list) {
      const computational_layer& layer = L[static_cast<std::size_t>(space.layer_index)];
      t_int.push_back(std::exp(-4 * pi * nu * q_of(space.layer_index).imag() * layer.thickness));
    }
    const int K = static_cast<int>(t_int.size());
    float R, T;
    if (from_last) {
      R = static_cast<float>(parts[0].refl_bottom);
      T = static_cast<float>(parts[0].trans_bottom);
      for (int m = 1; m <= K; ++m) {
        const part_i& p = parts[static_cast<std::size_t>(m)];
        const double t = t_int[static_cast<std::size_t>(m - 1)];
        const double D = 1.0 - t * t * R * p.refl_top;
        const double T_new = T * t * p.trans_bottom / D;
        R = static_cast<float>(t * t * p.trans_top * p.trans_bottom * R / D + p.refl_bottom);
        T = static_cast<float>(T_new);
      }
    } else {
      R = static_cast<float>(parts[static_cast<std::size_t>(K)].refl_top);
      T = static_cast<float>(parts[static_cast<std::size_t>(K)].trans_top);
      for (int m = 1; m <= K; ++m) {
        const part_i& p = parts[static_cast<std::size_t>(K - m)];
        const double t = t_int[static_cast<std::size_t>(K - m)];
        const double D = 1.0 - t * t * R * p.refl_bottom;
        const double T_new = T * t * p.trans_top / D;
        R = static_cast<float>(t * t * p.trans_top * p.trans_bottom * R / D + p.refl_top);
        T = static_cast<float>(T_new);
      }
    }
    // From squared tangential amplitudes to power: the z component of the
    // Poynting vector, Re(E_x conj(H_y) - E_y conj(H_x)), of a plane wave
    // exp(i k0 (s x + q z)) with unit tangential electric field (units with
    // Z0 = 1: H = (s, 0, q) x E, and E = -(s, 0, q) x H / eps), in the exit
    // medium over that in the entrance medium (real index n_f, angle alpha).
    // s: E = (0, 1, 0), H_x = -q; p: E_x = 1, H_y = eps / q.
    const double alpha = angle * pi / 180.0;
    const int front = from_last ? N - 1 : 0, back = from_last ? 0 : N - 1;
    const double n_f = std::sqrt(eps_of(front)).real();
    auto flow = [&](cd eps, cd q) {
      if (k == 0) {
        const cd Ey = 1.0, Hx = -q * Ey;
        return (-Ey * std::conj(Hx)).real();
      }
      const cd Ex = 1.0, Hy = eps / q * Ex;
      return (Ex * std::conj(Hy)).real();
    };
    const double cos_in = std::fabs(std::cos(alpha));
    const cd q_in = n_f * cos_in, eps_in = n_f * n_f;
    const double incident = n_f * cos_in > 1e-10 ? flow(eps_in, q_in) : 0.0;
    const cd q_b = q_of(back);
    const double corr = incident > 0.0 && q_b.real() > 1e-10 ? flow(eps_of(back), q_b) / incident : 0.0;
    out.R[k] = R;
    out.T[k] = T * corr;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Stacks: exit medium, a random mix of films and plates, entrance medium.
std::vector<computational_layer> random_stack(std::mt19937& rng, bool plates) {
  std::uniform_real_distribution<double> U(0.0, 1.0);
  const int n = 2 + static_cast<int>(U(rng) * 12);
  std::vector<computational_layer> L(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    computational_layer& l = L[static_cast<std::size_t>(i)];
    const double kind = U(rng);
    cd index;
    if (kind < 0.3)
      index = {1.2 + 1.5 * U(rng), 0.0};  // dielectric
    else if (kind < 0.75)
      index = {1.3 + U(rng), 1e-3 + 0.05 * U(rng)};  // weakly absorbing
    else
      index = {0.1 + 0.5 * U(rng), 1.0 + 4.0 * U(rng)};  // metal
    const cd eps = index * index;
    l.re_epsilon = static_cast<float>(eps.real());
    l.im_epsilon = static_cast<float>(eps.imag());
    l.thickness = U(rng) < 0.1 ? 1e-4 * U(rng) : 2e-5 * U(rng);  // up to 200 nm, sometimes up to 1 micron
    if (index.imag() > 0.9) l.thickness = 4e-6 * U(rng);         // metals up to 40 nm
    if (U(rng) < 0.2) {
      l.has_rough_interface = true;
      l.rho_correction = static_cast<float>(0.6 + 0.4 * U(rng));
      l.tau_correction = static_cast<float>(0.85 + 0.15 * U(rng));
    }
    if (plates && i > 0 && i < n - 1 && U(rng) < 0.25) {
      l.type_id = thick_layer_type;
      l.coherent = false;
      l.thickness = 0.01 + 0.3 * U(rng);
      if (index.imag() > 0.9) l.im_epsilon = 0.02f;  // a plate that lets a little light through
      if (U(rng) < 0.4) {
        l.incoherent_all_reflections = false;
        // orders cut after a few passes, the first reflection kept or not
        const int passes = static_cast<int>(U(rng) * 6);
        for (std::size_t j = 0; j < 7; ++j) l.incoherent_reflection_factors[j] = j <= static_cast<std::size_t>(passes) ? 1.0f : 0.0f;
        if (U(rng) < 0.3) l.incoherent_reflection_factors[0] = 0.0f;
      }
    }
    if (i == 0 || i == n - 1) {
      l.type_id = halfspace_type;
      l.thickness = 0.0;
    }
  }
  if (U(rng) < 0.6) {  // entrance air
    L.back().re_epsilon = 1.0f;
    L.back().im_epsilon = 0.0f;
  }
  return L;
}

void expect_close(double value, double reference, const char* what, int stack, double nu, double angle) {
  EXPECT_NEAR(value, reference, 4e-7 * std::fabs(reference) + 1e-12)
      << what << " stack " << stack << " nu " << nu << " angle " << angle;
}

TEST(KernelReference, CompactKernelMatchesTheTransferMatrices) {
  std::mt19937 rng(20240611);
  for (int stack = 0; stack < 150; ++stack) {
    const std::vector<computational_layer> L = random_stack(rng, true);
    optics_workspace ws;
    for (double nu : {0.0, 2000.0, 9876.5, 25000.0, 40000.0})
      for (double angle : {0.0, 35.0, 60.0, 80.0}) {
        const rt_pair ref = reference_plain(L, nu, angle);
        const float fnu = static_cast<float>(nu), fangle = static_cast<float>(angle);
        const sp_results sp = plain_multilayer_calculation_sp(L, ws, fnu, fangle);
        float r[3], t[3];
        for (int pol = 0; pol < 3; ++pol)
          plain_multilayer_calculation(L, ws, fnu, fangle, static_cast<std::uint8_t>(pol), r[pol], t[pol]);
        for (int k = 0; k < 2; ++k) {
          expect_close(sp.refl[k], ref.R[k], k ? "sp Rp" : "sp Rs", stack, nu, angle);
          expect_close(sp.trans[k], ref.T[k], k ? "sp Tp" : "sp Ts", stack, nu, angle);
          expect_close(r[k], ref.R[k], k ? "Rp" : "Rs", stack, nu, angle);
          expect_close(t[k], ref.T[k], k ? "Tp" : "Ts", stack, nu, angle);
        }
        // the mean of the two Single results
        EXPECT_NEAR(r[2], (ref.R[0] + ref.R[1]) / 2, 4e-7 * (std::fabs(ref.R[0]) + std::fabs(ref.R[1])) + 1e-12);
        EXPECT_NEAR(t[2], (ref.T[0] + ref.T[1]) / 2, 4e-7 * (std::fabs(ref.T[0]) + std::fabs(ref.T[1])) + 1e-12);
      }
  }
}

TEST(KernelReference, StackPathMatchesTheTransferMatricesFromBothSides) {
  std::mt19937 rng(77);
  for (int stack = 0; stack < 150; ++stack) {
    computational_list list;
    list.simple_layer_list = random_stack(rng, true);
    ASSERT_TRUE(cut_into_parts(list));
    for (double nu : {1500.0, 12345.0, 40000.0})
      for (double angle : {0.0, 45.0, 75.0, 89.0, 100.0, 150.0}) {
        const rt_pair ref = reference_stack(list, nu, angle);
        for (int pol = 0; pol < 2; ++pol) {
          float r = -1, t = -1;
          compute_r_t(list, static_cast<float>(nu), static_cast<float>(angle), static_cast<std::uint8_t>(pol), r, t);
          expect_close(r, ref.R[pol], pol ? "Rp" : "Rs", stack, nu, angle);
          expect_close(t, ref.T[pol], pol ? "Tp" : "Ts", stack, nu, angle);
        }
      }
  }
}

// The second polarisation of a point comes from what the first call kept; it
// must not when anything the result depends on changed in between.
TEST(KernelReference, KeptPolarisationIsNotUsedAfterAnInputChanged) {
  std::mt19937 rng(5);
  const std::vector<computational_layer> base = random_stack(rng, true);
  using change = void (*)(std::vector<computational_layer>&);
  const change changes[] = {
      [](std::vector<computational_layer>& L) { L[1].re_epsilon += 0.25f; },
      [](std::vector<computational_layer>& L) { L[1].im_epsilon += 0.5f; },
      [](std::vector<computational_layer>& L) { L[1].thickness *= 1.5; },
      [](std::vector<computational_layer>& L) {
        L[0].has_rough_interface = true;
        L[0].rho_correction = 0.5f;
      },
      [](std::vector<computational_layer>& L) { L.back().re_epsilon = 2.25f; },
  };
  for (const change& c : changes) {
    std::vector<computational_layer> L = base;
    if (L.size() < 3) L.insert(L.begin() + 1, L[0]);
    L[1].type_id = simple_layer_type;
    L[1].coherent = true;
    L[1].thickness = 1e-5;
    std::vector<computational_layer> changed = L;
    c(changed);
    // compact kernel: s of the old list, then p of the changed one
    optics_workspace ws, fresh;
    float r, t, r_fresh, t_fresh;
    plain_multilayer_calculation(L, ws, 15000.0f, 30.0f, 0, r, t);
    plain_multilayer_calculation(changed, ws, 15000.0f, 30.0f, 1, r, t);
    plain_multilayer_calculation(changed, fresh, 15000.0f, 30.0f, 1, r_fresh, t_fresh);
    EXPECT_EQ(r, r_fresh);
    EXPECT_EQ(t, t_fresh);
    // stack path: the same list object, changed between the two calls
    computational_list list;
    list.simple_layer_list = L;
    cut_into_parts(list);
    compute_r_t(list, 15000.0f, 30.0f, 0, r, t);
    list.simple_layer_list = changed;
    compute_r_t(list, 15000.0f, 30.0f, 1, r, t);
    computational_list other;
    other.simple_layer_list = changed;
    cut_into_parts(other);
    compute_r_t(other, 15000.0f, 30.0f, 1, r_fresh, t_fresh);
    EXPECT_EQ(r, r_fresh);
    EXPECT_EQ(t, t_fresh);
    // and the working values left in the list are those of the p call
    EXPECT_EQ(list.interface_list.back().intensity_refl_bottom, other.interface_list.back().intensity_refl_bottom);
    EXPECT_EQ(list.simple_layer_list[1].n_gen_c, other.simple_layer_list[1].n_gen_c);
  }
}

TEST(KernelReference, PolynomialPhaseFactorFollowsTheLibrary) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  double worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double a = (U(rng) < 0.5 ? 3.0 : 699.0) * U(rng) * (U(rng) < 0.1 ? -1.0 : 1.0);
    const double b = (U(rng) < 0.5 ? 10.0 * U(rng) : std::pow(10.0, 6.3 * U(rng))) * (U(rng) < 0.5 ? -1.0 : 1.0);
    const zd z = lanes::damped_phase(a, b);
    const cd expected = std::exp(cd(-a, b));
    worst = std::max(worst, std::abs(cd(z.re, z.im) - expected) / std::exp(-a));
  }
  EXPECT_LT(worst, 2e-15);
  // outside the polynomial range the library values are used
  for (const double a : {-705.0, 720.0, 800.0}) {
    const zd z = lanes::damped_phase(a, 1.0);
    EXPECT_EQ(z.re, std::exp(-a) * std::cos(1.0));
  }
  EXPECT_EQ(lanes::damped_phase(0.0, 1e7).im, std::sin(1e7));
}

// ---------------------------------------------------------------------------
// Batch entries: a grid of points whose eps and rough-interface factors
// change from point to point, so that neighbouring lanes differ.
spectral_inputs grid_of(const std::vector<computational_layer>& L, const std::vector<double>& wavenumbers,
                        std::mt19937& rng) {
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  spectral_inputs in;
  in.resize(L.size(), wavenumbers.size());
  for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
    std::vector<computational_layer> at = L;
    for (computational_layer& l : at) {
      l.re_epsilon = static_cast<float>(l.re_epsilon * (1.0 + 0.05 * U(rng)));
      l.im_epsilon = static_cast<float>(l.im_epsilon * (1.0 + 0.2 * U(rng)));
      l.rho_correction = static_cast<float>(l.rho_correction * (1.0 - 0.1 * std::fabs(U(rng))));
    }
    in.take(at, p, static_cast<float>(wavenumbers[p]));
  }
  return in;
}

// The records of a list set to point p of a grid.
void set_point(std::vector<computational_layer>& L, const spectral_inputs& in, std::size_t p) {
  const std::size_t n = in.points();
  for (std::size_t i = 0; i < L.size(); ++i) {
    L[i].re_epsilon = in.re_epsilon[i * n + p];
    L[i].im_epsilon = in.im_epsilon[i * n + p];
    L[i].rho_correction = in.rho_correction[i * n + p];
    L[i].tau_correction = in.tau_correction[i * n + p];
  }
}

// Points from 0 (the compact kernel's replacement value) to far beyond the
// visible, in a count that does not fill the last vector.
std::vector<double> grid_wavenumbers() {
  std::vector<double> w = {0.0, 1500.0};
  for (int i = 0; i < 9; ++i) w.push_back(4000.0 + 4321.0 * i);
  w.push_back(250000.0);
  w.push_back(900000.0);
  return w;  // 13 points
}

// Stacks that send single lanes into the special cases: an opaque metal film
// (phase factor cut off or outside the polynomial range at high wavenumbers
// only), an entrance medium with Re eps = 0, an entry with eps = 0, and a
// plate dark at high wavenumbers.
std::vector<std::vector<computational_layer>> special_stacks() {
  auto layer = [](cd n, double d, bool coherent = true) {
    computational_layer l;
    const cd eps = n * n;
    l.re_epsilon = static_cast<float>(eps.real());
    l.im_epsilon = static_cast<float>(eps.imag());
    l.thickness = d;
    l.coherent = coherent;
    if (!coherent) l.type_id = thick_layer_type;
    return l;
  };
  computational_layer air = layer(1.0, 0.0), glass = layer(1.5, 0.0);
  air.type_id = glass.type_id = halfspace_type;
  std::vector<std::vector<computational_layer>> stacks;
  stacks.push_back({glass, layer({0.2, 4.0}, 1e-4), layer({1.46, 0.001}, 1e-5), air});
  stacks.push_back({glass, layer({1.52, 2e-6}, 0.05, false), layer({0.2, 3.0}, 3e-5), layer(2.1, 1e-5), air});
  computational_layer no_index = layer(1.0, 0.0);
  no_index.type_id = halfspace_type;
  no_index.re_epsilon = 0.0f;
  stacks.push_back({glass, layer(2.0, 2e-5), no_index});
  computational_layer zero = layer(1.0, 3e-6);
  zero.re_epsilon = 0.0f;
  stacks.push_back({glass, zero, layer({1.8, 0.3}, 4e-6), air});
  return stacks;
}

TEST(KernelReference, BatchGivesThePerPointResultsBitForBit) {
  std::mt19937 rng(424242);
  std::vector<std::vector<computational_layer>> stacks = special_stacks();
  for (int i = 0; i < 60; ++i) stacks.push_back(random_stack(rng, true));
  const std::vector<double> wavenumbers = grid_wavenumbers();
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    const std::vector<computational_layer>& L = stacks[stack];
    const spectral_inputs in = grid_of(L, wavenumbers, rng);
    for (const batch_width width : {batch_width::best, batch_width::avx2, batch_width::sse2})
      for (const float angle : {0.0f, 35.0f, 60.0f, 80.0f, 89.9f, 100.0f, 150.0f}) {
        // compact kernel
        std::vector<sp_results> batch(in.points());
        optics_workspace ws;
        ASSERT_TRUE(plain_multilayer_calculation_batch(L, ws, in, angle, batch, width));
        std::vector<computational_layer> at = L;
        for (std::size_t p = 0; p < in.points(); ++p) {
          set_point(at, in, p);
          const sp_results one = plain_multilayer_calculation_sp(at, ws, in.wavenumbers[p], angle);
          for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(batch[p].refl[k], one.refl[k]) << "stack " << stack << " point " << p << " angle " << angle;
            EXPECT_EQ(batch[p].trans[k], one.trans[k]) << "stack " << stack << " point " << p << " angle " << angle;
          }
        }
        // stack path
        computational_list list;
        list.simple_layer_list = L;
        ASSERT_TRUE(cut_into_parts(list));
        ASSERT_TRUE(compute_r_t_batch(list, in, angle, batch, width));
        for (std::size_t p = 0; p < in.points(); ++p) {
          set_point(list.simple_layer_list, in, p);
          for (int k = 0; k < 2; ++k) {
            float r = -1, t = -1;
            compute_r_t(list, in.wavenumbers[p], angle, static_cast<std::uint8_t>(k), r, t);
            EXPECT_EQ(batch[p].refl[k], r) << "stack " << stack << " point " << p << " angle " << angle;
            EXPECT_EQ(batch[p].trans[k], t) << "stack " << stack << " point " << p << " angle " << angle;
          }
        }
      }
  }
}

TEST(KernelReference, BatchMatchesTheTransferMatrices) {
  std::mt19937 rng(99);
  const std::vector<double> wavenumbers = {2000.0, 9876.5, 25000.0, 31000.0, 40000.0};
  for (int stack = 0; stack < 80; ++stack) {
    const std::vector<computational_layer> L = random_stack(rng, true);
    const spectral_inputs in = grid_of(L, wavenumbers, rng);
    for (const double angle : {0.0, 60.0, 80.0, 120.0}) {
      std::vector<sp_results> plain(in.points()), stack_path(in.points());
      optics_workspace ws;
      ASSERT_TRUE(plain_multilayer_calculation_batch(L, ws, in, static_cast<float>(angle), plain));
      computational_list list;
      list.simple_layer_list = L;
      ASSERT_TRUE(cut_into_parts(list));
      ASSERT_TRUE(compute_r_t_batch(list, in, static_cast<float>(angle), stack_path));
      std::vector<computational_layer> at = L;
      for (std::size_t p = 0; p < in.points(); ++p) {
        set_point(at, in, p);
        list.simple_layer_list = at;
        const double nu = in.wavenumbers[p];
        const rt_pair ref_stack = reference_stack(list, nu, angle);
        for (int k = 0; k < 2; ++k) {
          expect_close(stack_path[p].refl[k], ref_stack.R[k], k ? "batch Rp" : "batch Rs", stack, nu, angle);
          expect_close(stack_path[p].trans[k], ref_stack.T[k], k ? "batch Tp" : "batch Ts", stack, nu, angle);
        }
        if (angle <= 90.0) {  // the compact kernel always takes the light from entry N-1
          const rt_pair ref_plain = reference_plain(at, nu, angle);
          for (int k = 0; k < 2; ++k) {
            expect_close(plain[p].refl[k], ref_plain.R[k], k ? "batch Rp" : "batch Rs", stack, nu, angle);
            expect_close(plain[p].trans[k], ref_plain.T[k], k ? "batch Tp" : "batch Ts", stack, nu, angle);
          }
        }
      }
    }
  }
}

// One workspace passed from call to call, through stacks and grids of
// different sizes (larger ones first, so that leftovers would be read), gives
// what fresh buffers give.
TEST(KernelReference, BatchWorkspaceCarriesNothingFromCallToCall) {
  std::mt19937 rng(2718);
  std::vector<std::vector<computational_layer>> stacks;
  for (int i = 0; i < 12; ++i) stacks.push_back(random_stack(rng, true));
  std::sort(stacks.begin(), stacks.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  stacks.push_back(special_stacks()[2]);
  const std::vector<std::vector<double>> grids = {grid_wavenumbers(), {1000.0, 7000.0, 19000.0}, {12345.0}};
  batch_workspace shared;
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    const std::vector<computational_layer>& L = stacks[stack];
    computational_list list;
    list.simple_layer_list = L;
    ASSERT_TRUE(cut_into_parts(list));
    for (const std::vector<double>& wavenumbers : grids) {
      const spectral_inputs in = grid_of(L, wavenumbers, rng);
      for (const float angle : {0.0f, 70.0f, 140.0f}) {
        std::vector<sp_results> fresh(in.points()), reused(in.points());
        optics_workspace ws;
        if (angle < 90.0f) {
          ASSERT_TRUE(plain_multilayer_calculation_batch(L, ws, in, angle, fresh));
          ASSERT_TRUE(plain_multilayer_calculation_batch(L, ws, in, angle, reused, shared));
          for (std::size_t p = 0; p < in.points(); ++p)
            for (int k = 0; k < 2; ++k) {
              EXPECT_EQ(reused[p].refl[k], fresh[p].refl[k]) << "plain, stack " << stack << " point " << p;
              EXPECT_EQ(reused[p].trans[k], fresh[p].trans[k]) << "plain, stack " << stack << " point " << p;
            }
        }
        ASSERT_TRUE(compute_r_t_batch(list, in, angle, fresh));
        ASSERT_TRUE(compute_r_t_batch(list, in, angle, reused, shared));
        for (std::size_t p = 0; p < in.points(); ++p)
          for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(reused[p].refl[k], fresh[p].refl[k]) << "stack path, stack " << stack << " point " << p;
            EXPECT_EQ(reused[p].trans[k], fresh[p].trans[k]) << "stack path, stack " << stack << " point " << p;
          }
      }
    }
  }
}

// Partial stacks (the coherent parts between two incoherent layers, as the
// panes either side of a gas gap) through the batch against the per-point
// compute_partial_r_t: every range of parts of stacks with plates, absorbing
// and metal films and rough interfaces, from both sides and at 180 degrees,
// one polarisation or both, on every vector width: the same Singles.
TEST(KernelReference, PartialBatchGivesThePerPointResultsBitForBit) {
  std::mt19937 rng(5150);
  std::vector<std::vector<computational_layer>> stacks = special_stacks();
  int with_plates = 0;
  while (with_plates < 40) {
    std::vector<computational_layer> L = random_stack(rng, true);
    computational_list list;
    list.simple_layer_list = L;
    if (!cut_into_parts(list) || list.space_list.empty()) continue;
    stacks.push_back(std::move(L));
    ++with_plates;
  }
  const std::vector<double> wavenumbers = grid_wavenumbers();
  batch_workspace shared;
  int ranges = 0;
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    const spectral_inputs in = grid_of(stacks[stack], wavenumbers, rng);
    computational_list list;
    list.simple_layer_list = stacks[stack];
    ASSERT_TRUE(cut_into_parts(list));
    const int parts = static_cast<int>(list.interface_list.size());
    for (int a = 0; a < parts; ++a)
      for (int b = a; b < parts; ++b) {
        ++ranges;
        ASSERT_TRUE(compute_partial_r_t_batch_applies(list, a, b));
        for (const batch_width width : {batch_width::best, batch_width::avx2, batch_width::sse2})
          for (const float angle : {0.0f, 35.0f, 80.0f, 100.0f, 150.0f, 180.0f})
            for (const batch_polarizations pols :
                 {batch_polarizations::both, batch_polarizations::s_only, batch_polarizations::p_only}) {
              std::vector<sp_results> batch(in.points());
              ASSERT_TRUE(compute_partial_r_t_batch(list, a, b, in, angle, batch, shared, width, pols));
              for (std::size_t p = 0; p < in.points(); ++p) {
                set_point(list.simple_layer_list, in, p);
                for (int k = 0; k < 2; ++k) {
                  float r = 0, t = 0;  // a polarisation not asked for stays 0
                  if ((k == 0 && pols != batch_polarizations::p_only) || (k == 1 && pols != batch_polarizations::s_only))
                    compute_partial_r_t(list, a, b, in.wavenumbers[p], angle, static_cast<std::uint8_t>(k), r, t);
                  EXPECT_EQ(batch[p].refl[k], r) << "stack " << stack << " parts " << a << ".." << b << " point "
                                                 << p << " angle " << angle << " pol " << k;
                  EXPECT_EQ(batch[p].trans[k], t) << "stack " << stack << " parts " << a << ".." << b << " point "
                                                  << p << " angle " << angle << " pol " << k;
                }
              }
            }
      }
  }
  EXPECT_GT(ranges, 150);
}

// A partial stack of two uncoated absorbing panes around a gap, each pane
// alone and both together, against the plate formula: interface reflectance
// r = ((n - 1)/(n + 1))^2 (k << n), internal transmittance tau = exp(-4 pi k nu d),
//   R = r + (1 - r)^2 tau^2 r / (1 - r^2 tau^2),  T = (1 - r)^2 tau / (1 - r^2 tau^2),
// and two plates with (R1, T1), (R2, T2) in series: T = T1 T2 / (1 - R1 R2).
TEST(KernelReference, PartialBatchOfUncoatedPanesFollowsThePlateFormula) {
  auto layer = [](cd n, double d, int type) {
    computational_layer l;
    const cd eps = n * n;
    l.re_epsilon = static_cast<float>(eps.real());
    l.im_epsilon = static_cast<float>(eps.imag());
    l.thickness = d;
    l.type_id = type;
    l.coherent = type != thick_layer_type;
    return l;
  };
  const double n = 1.5, k = 3e-6, d = 0.4;
  const computational_layer air = layer(1.0, 0.0, halfspace_type);
  const computational_layer pane = layer({n, k}, d, thick_layer_type), gap = layer(1.0, 1.6, thick_layer_type);
  computational_list list;
  list.simple_layer_list = {air, pane, gap, pane, air};
  ASSERT_TRUE(cut_into_parts(list));
  ASSERT_EQ(list.interface_list.size(), 4u);  // air|pane|gap|pane|air
  const std::vector<double> wavenumbers = {4000.0, 9000.0, 15000.0, 22000.0, 31000.0};
  spectral_inputs in;
  in.resize(list.simple_layer_list.size(), wavenumbers.size());
  for (std::size_t p = 0; p < wavenumbers.size(); ++p)
    in.take(list.simple_layer_list, p, static_cast<float>(wavenumbers[p]));
  batch_workspace ws;
  const double r = std::pow((n - 1.0) / (n + 1.0), 2.0);
  for (const float angle : {0.0f, 180.0f}) {
    std::vector<sp_results> one(wavenumbers.size()), both(wavenumbers.size());
    ASSERT_TRUE(compute_partial_r_t_batch(list, 0, 1, in, angle, one, ws));
    ASSERT_TRUE(compute_partial_r_t_batch(list, 0, 3, in, angle, both, ws));
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      const double tau = std::exp(-4.0 * pi * k * wavenumbers[p] * d);
      const double D = 1.0 - r * r * tau * tau;
      const double R = r + (1.0 - r) * (1.0 - r) * tau * tau * r / D, T = (1.0 - r) * (1.0 - r) * tau / D;
      for (int pol = 0; pol < 2; ++pol) {
        EXPECT_NEAR(one[p].refl[pol], R, 2e-6) << "point " << p << " angle " << angle;
        EXPECT_NEAR(one[p].trans[pol], T, 2e-6) << "point " << p << " angle " << angle;
        EXPECT_NEAR(both[p].refl[pol], R + T * T * R / (1.0 - R * R), 2e-6) << "point " << p << " angle " << angle;
        EXPECT_NEAR(both[p].trans[pol], T * T / (1.0 - R * R), 2e-6) << "point " << p << " angle " << angle;
      }
    }
  }
}

TEST(KernelReference, BatchRefusesWhatItDoesNotComputeAndMismatchedSizes) {
  computational_list list;
  list.simple_layer_list = special_stacks()[0];
  ASSERT_TRUE(cut_into_parts(list));
  std::mt19937 rng(1);
  const spectral_inputs in = grid_of(list.simple_layer_list, {1000.0, 2000.0, 3000.0}, rng);
  std::vector<sp_results> out(3);
  EXPECT_TRUE(compute_r_t_batch(list, in, 0.0f, out));
  std::vector<sp_results> short_out(2);
  EXPECT_FALSE(compute_r_t_batch(list, in, 0.0f, short_out));
  optics_workspace ws;
  EXPECT_FALSE(plain_multilayer_calculation_batch(std::span(list.simple_layer_list).first(2), ws, in, 0.0f, out));
  // parts the amplitude recursion does not compute
  computational_list measured = list;
  measured.interface_list[0].is_measured = true;
  EXPECT_FALSE(compute_r_t_batch_applies(measured));
  EXPECT_FALSE(compute_r_t_batch(measured, in, 0.0f, out));
  computational_list formula = list;
  formula.scattering_loss_factor = [](double, double) { return 1.0; };
  EXPECT_FALSE(compute_r_t_batch_applies(formula));
  EXPECT_FALSE(compute_r_t_batch(formula, in, 0.0f, out));
  computational_list scattering = list;
  scattering.simple_layer_list[1].type_id = scattering_layer_type;
  EXPECT_FALSE(compute_r_t_batch_applies(scattering));
  // partial stacks: a range that is not one, and a measured part inside or
  // outside the range (only the parts of the range count)
  computational_list plates;
  plates.simple_layer_list = special_stacks()[1];  // glass | plate | films | air: two parts
  ASSERT_TRUE(cut_into_parts(plates));
  ASSERT_EQ(plates.interface_list.size(), 2u);
  const spectral_inputs plate_in = grid_of(plates.simple_layer_list, {1000.0, 2000.0, 3000.0}, rng);
  batch_workspace ws2;
  EXPECT_TRUE(compute_partial_r_t_batch(plates, 0, 1, plate_in, 0.0f, out, ws2));
  for (const auto& [a, b] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 2}})
    EXPECT_FALSE(compute_partial_r_t_batch_applies(plates, a, b)) << a << ".." << b;
  EXPECT_FALSE(compute_partial_r_t_batch(plates, 0, 1, plate_in, 0.0f, short_out, ws2));
  EXPECT_FALSE(compute_partial_r_t_batch(plates, 0, 1, in, 0.0f, out, ws2));  // columns of another list
  computational_list measured_plates = plates;
  measured_plates.interface_list[1].is_measured = true;
  EXPECT_FALSE(compute_partial_r_t_batch_applies(measured_plates, 0, 1));
  EXPECT_FALSE(compute_partial_r_t_batch_applies(measured_plates, 1, 1));
  EXPECT_TRUE(compute_partial_r_t_batch_applies(measured_plates, 0, 0));
}

// ---------------------------------------------------------------------------
// Lanes of angles (an angle scan): one wavenumber, the materials' values the
// same at every point, the rough-interface factors changing with the angle
// (as a formula of the angle gives them), one angle per point. Every point
// must get the per-point kernel's Singles at its own angle, at every count
// of points (every filling of the last vector) and every vector width.
spectral_inputs angle_lanes_of(const std::vector<computational_layer>& L, double nu, const std::vector<float>& angles) {
  spectral_inputs in;
  in.resize(L.size(), angles.size());
  for (std::size_t p = 0; p < angles.size(); ++p) {
    std::vector<computational_layer> at = L;
    for (computational_layer& l : at)
      if (l.has_rough_interface) {  // factor 1 - (angle / 200)^2, a different Single per angle
        const double u = angles[p] / 200.0;
        l.rho_correction = static_cast<float>(l.rho_correction * (1.0 - u * u));
        l.tau_correction = static_cast<float>(l.tau_correction * (1.0 - 0.5 * u * u));
      }
    in.take(at, p, static_cast<float>(nu));
  }
  in.angles = angles;
  return in;
}

TEST(KernelReference, AngleLanesGiveThePerPointResultsBitForBit) {
  std::mt19937 rng(271828);
  std::vector<std::vector<computational_layer>> stacks = special_stacks();
  for (int i = 0; i < 40; ++i) stacks.push_back(random_stack(rng, true));
  // every stack gets a rough interface somewhere, so the factor columns matter
  for (auto& L : stacks)
    if (std::none_of(L.begin(), L.end(), [](const computational_layer& l) { return l.has_rough_interface; })) {
      L[L.size() / 2].has_rough_interface = true;
      L[L.size() / 2].rho_correction = 0.8f;
      L[L.size() / 2].tau_correction = 0.95f;
    }
  // below and above 90 degrees (the stack path takes one side per call),
  // with normal and grazing incidence, the Brewster angle of glass and the
  // critical angles of the special stacks' media in between
  const std::vector<float> below = {0.0f, 89.9f, 7.5f, 33.7f, 41.8f, 56.31f, 60.0f, 72.25f, 80.0f, 85.0f, 89.0f};
  const std::vector<float> above = {90.1f, 180.0f, 95.0f, 100.0f, 123.69f, 138.2f, 150.0f, 170.0f, 179.9f};
  batch_workspace shared;
  int compared = 0;
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    const std::vector<computational_layer>& L = stacks[stack];
    computational_list list;
    list.simple_layer_list = L;
    ASSERT_TRUE(cut_into_parts(list));
    const int parts = static_cast<int>(list.interface_list.size());
    for (const double nu : {0.0, 1500.0, 18000.0, 250000.0})
      for (const std::vector<float>* side : {&below, &above})
        for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, side->size()}) {
          const std::vector<float> angles(side->begin(), side->begin() + static_cast<std::ptrdiff_t>(count));
          const spectral_inputs in = angle_lanes_of(L, nu, angles);
          for (const batch_width width : {batch_width::best, batch_width::avx2, batch_width::sse2}) {
            std::string where = "stack " + std::to_string(stack) + " nu " + std::to_string(nu) + " points " +
                                std::to_string(count) + " width " + std::to_string(static_cast<int>(width));
            // compact kernel (the call's own angle is not used)
            std::vector<sp_results> batch(count);
            optics_workspace ws;
            ASSERT_TRUE(plain_multilayer_calculation_batch(L, ws, in, 45.0f, batch, shared, width)) << where;
            std::vector<computational_layer> at = L;
            for (std::size_t p = 0; p < count; ++p) {
              set_point(at, in, p);
              const sp_results one = plain_multilayer_calculation_sp(at, ws, in.wavenumbers[p], angles[p]);
              for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(batch[p].refl[k], one.refl[k]) << "compact " << where << " angle " << angles[p];
                EXPECT_EQ(batch[p].trans[k], one.trans[k]) << "compact " << where << " angle " << angles[p];
              }
            }
            // stack path, whole list and (with plates) every partial range
            for (int a = 0; a < parts; ++a)
              for (int b = a; b < parts; ++b) {
                const bool whole = a == 0 && b == parts - 1;
                if (!whole && count != side->size()) continue;
                for (const batch_polarizations pols :
                     {batch_polarizations::both, batch_polarizations::s_only, batch_polarizations::p_only}) {
                  if (!whole && pols != batch_polarizations::both) continue;
                  std::vector<sp_results> out(count);
                  if (whole)
                    ASSERT_TRUE(compute_r_t_batch(list, in, 45.0f, out, shared, width, pols)) << where;
                  else
                    ASSERT_TRUE(compute_partial_r_t_batch(list, a, b, in, 45.0f, out, shared, width, pols)) << where;
                  for (std::size_t p = 0; p < count; ++p) {
                    set_point(list.simple_layer_list, in, p);
                    for (int k = 0; k < 2; ++k) {
                      float r = 0, t = 0;  // a polarisation not asked for stays 0
                      if ((k == 0 && pols != batch_polarizations::p_only) ||
                          (k == 1 && pols != batch_polarizations::s_only)) {
                        if (whole)
                          compute_r_t(list, in.wavenumbers[p], angles[p], static_cast<std::uint8_t>(k), r, t);
                        else
                          compute_partial_r_t(list, a, b, in.wavenumbers[p], angles[p], static_cast<std::uint8_t>(k),
                                              r, t);
                      }
                      EXPECT_EQ(out[p].refl[k], r) << "parts " << a << ".." << b << " " << where << " angle "
                                                   << angles[p] << " pol " << k;
                      EXPECT_EQ(out[p].trans[k], t) << "parts " << a << ".." << b << " " << where << " angle "
                                                    << angles[p] << " pol " << k;
                      ++compared;
                    }
                  }
                }
              }
          }
        }
  }
  EXPECT_GT(compared, 100000);
}

// The stack path refuses an angle column with angles on both sides of 90
// degrees (and one whose length is not the number of points), writing
// nothing; the compact kernel, the same on both sides, takes both.
TEST(KernelReference, AngleLanesOnBothSidesOfNinetyAreRefusedByTheStackPath) {
  computational_list list;
  list.simple_layer_list = special_stacks()[1];  // with a plate: two parts
  ASSERT_TRUE(cut_into_parts(list));
  spectral_inputs in = angle_lanes_of(list.simple_layer_list, 9000.0, {10.0f, 89.9f, 90.0f, 90.1f});
  batch_workspace ws;
  std::vector<sp_results> out(4);
  out[0].refl[0] = -1.0f;
  EXPECT_FALSE(compute_r_t_batch(list, in, 0.0f, out, ws));
  EXPECT_FALSE(compute_partial_r_t_batch(list, 0, 1, in, 0.0f, out, ws));
  EXPECT_EQ(out[0].refl[0], -1.0f);
  optics_workspace ows;
  EXPECT_TRUE(plain_multilayer_calculation_batch(list.simple_layer_list, ows, in, 0.0f, out, ws));
  in.angles[3] = 45.0f;  // 90 itself is light from the last entry, as in the per-point kernel
  EXPECT_TRUE(compute_r_t_batch(list, in, 0.0f, out, ws));
  in.angles.resize(3);  // a column of another length
  EXPECT_FALSE(compute_r_t_batch(list, in, 0.0f, out, ws));
  EXPECT_FALSE(plain_multilayer_calculation_batch(list.simple_layer_list, ows, in, 0.0f, out, ws));
  in.resize(list.simple_layer_list.size(), 4);  // resizing drops the angle column
  EXPECT_TRUE(in.angles.empty());
  EXPECT_TRUE(compute_r_t_batch(list, in, 0.0f, out, ws));
}

// The stack's grid path against its point-by-point computation, with a
// dispersive material and a rough interface whose factor changes with the
// wavenumber; a stack with a variable-thickness layer takes the per-point path.
nv_dielectric_function* ramp_material(Tdf_list& list, const std::string& name, cd n_low, cd n_high) {
  nv_dielectric_function* m = stack_testing::constant_material(list, name, n_low);
  const cd eps_high = n_high * n_high;
  m->real_data[1] = static_cast<float>(eps_high.real());
  m->imag_data[1] = static_cast<float>(eps_high.imag());
  return m;
}

TEST(KernelReference, StackGridGivesThePointByPointResults) {
  for (const bool variable : {false, true}) {
    stack_testing::stack_fixture f;
    f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.52));
    f.add("Thin film", ramp_material(*f.materials, "oxide", {2.3, 0.001}, {1.9, 0.05}), 8e-6);
    f.stack->grid_row = f.stack->item_count();
    auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
    ASSERT_TRUE(rough);
    ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)"));
    rough->p[0] = 1e-10f;
    f.add("Thin film", ramp_material(*f.materials, "metal", {0.2, 3.0}, {1.2, 1.5}), 1.2e-6);
    f.add("Thick layer", f.material("pane", {1.5, 1e-6}), 0.2);
    if (variable) f.add("Variable thickness", f.material("spacer", 1.38), 1e-5);
    f.add("Thin film", f.material("top", 1.46), 9e-6);
    std::vector<float> wavenumbers;
    for (int i = 0; i < 23; ++i) wavenumbers.push_back(3000.0f + 1700.0f * static_cast<float>(i));
    for (const float angle : {0.0f, 55.0f, 130.0f}) {
      configuration_still_ok = true;
      ASSERT_TRUE(f.stack->prepare_layer_list_new());
      EXPECT_EQ(compute_r_t_batch_applies(f.stack->comp), !variable);
      std::vector<sp_results> grid(wavenumbers.size());
      f.stack->compute_r_t_grid(wavenumbers, angle, grid);
      for (std::size_t p = 0; p < wavenumbers.size(); ++p)
        for (int pol = 0; pol < 2; ++pol) {
          const stack_testing::rt one = stack_testing::compute(*f.stack, wavenumbers[p], angle, pol);
          EXPECT_EQ(grid[p].refl[pol], one.R) << "point " << p << " angle " << angle << " pol " << pol;
          EXPECT_EQ(grid[p].trans[pol], one.T) << "point " << p << " angle " << angle << " pol " << pol;
          if (angle < 90.0f) {
            EXPECT_GT(one.T, 0.0f);  // from the glass side at 130 degrees: total reflection
          }
        }
    }
  }
}

// Materials the grid path read before are copied while unchanged: a change
// of any of them (a film's value, the substrate, the list of wavenumbers)
// must reach the next grid, which stays equal to the point-by-point results.
TEST(KernelReference, StackGridSeesEveryChangedMaterialAndGrid) {
  stack_testing::stack_fixture f;
  nv_dielectric_function* glass = stack_testing::constant_material(*f.materials, "glass", 1.52);
  f.set_halfspaces(f.material("air", 1.0), glass);
  nv_dielectric_function* oxide = ramp_material(*f.materials, "oxide", {2.3, 0.001}, {1.9, 0.05});
  f.add("Thin film", oxide, 8e-6);
  f.add("Thin film", ramp_material(*f.materials, "metal", {0.2, 3.0}, {1.2, 1.5}), 1.2e-6);
  std::vector<float> wavenumbers;
  for (int i = 0; i < 17; ++i) wavenumbers.push_back(3000.0f + 1900.0f * static_cast<float>(i));
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"first", [] {}},
      {"film value", [&] { oxide->real_data[0] = 6.5f; }},
      {"film absorption", [&] { oxide->imag_data[1] = 0.4f; }},
      {"substrate", [&] { glass->real_data[0] = glass->real_data[1] = 3.1f; }},
      {"one wavenumber", [&] { wavenumbers[5] = 12345.0f; }},
      {"unchanged", [] {}},
  };
  std::vector<sp_results> before;
  for (const auto& [what, change] : steps) {
    change();
    configuration_still_ok = true;
    ASSERT_TRUE(f.stack->prepare_layer_list_new());
    std::vector<sp_results> grid(wavenumbers.size());
    f.stack->compute_r_t_grid(wavenumbers, 40.0f, grid);
    bool differs = false;
    for (std::size_t p = 0; p < wavenumbers.size(); ++p)
      for (int pol = 0; pol < 2; ++pol) {
        const stack_testing::rt one = stack_testing::compute(*f.stack, wavenumbers[p], 40.0f, pol);
        EXPECT_EQ(grid[p].refl[pol], one.R) << what << ", point " << p << " pol " << pol;
        EXPECT_EQ(grid[p].trans[pol], one.T) << what << ", point " << p << " pol " << pol;
        if (!before.empty() && grid[p].refl[pol] != before[p].refl[pol]) differs = true;
      }
    if (!before.empty()) {
      EXPECT_EQ(differs, std::string(what) != "unchanged") << what;
    }
    before = grid;
  }
}

// The net flows into the incoherent layers (what compute_intensity_flow
// leaves after compute_r_t at a point) from the batch against the per-point
// routines: stacks with plates, absorbing and metal films and rough
// interfaces, from both sides, one polarisation or both, on every vector
// width: the same R, T and flows.
double per_point_flow(const a_space& s) { return s.s_inc_q_correction - s.s_ainc_q_correction; }

TEST(KernelReference, FlowBatchGivesThePerPointFlowsBitForBit) {
  std::mt19937 rng(8086);
  std::vector<std::vector<computational_layer>> stacks;
  while (stacks.size() < 40) {
    std::vector<computational_layer> L = random_stack(rng, true);
    computational_list list;
    list.simple_layer_list = L;
    if (!cut_into_parts(list) || list.space_list.empty()) continue;
    stacks.push_back(std::move(L));
  }
  // a screen print between two plates
  std::vector<computational_layer> printed = special_stacks()[1];
  printed.insert(printed.begin() + 2, printed[1]);
  printed[2].type_id = screen_print_type;
  printed[2].area_fraction = 0.3;
  printed[2].im_epsilon = 0.5f;
  stacks.push_back(printed);
  const std::vector<double> wavenumbers = grid_wavenumbers();
  batch_workspace shared;
  for (std::size_t stack = 0; stack < stacks.size(); ++stack) {
    const spectral_inputs in = grid_of(stacks[stack], wavenumbers, rng);
    computational_list list;
    list.simple_layer_list = stacks[stack];
    ASSERT_TRUE(cut_into_parts(list));
    const std::size_t K = list.space_list.size(), n = in.points();
    for (const batch_width width : {batch_width::best, batch_width::avx2, batch_width::sse2})
      for (const float angle : {0.0f, 35.0f, 80.0f, 100.0f, 180.0f})
        for (const batch_polarizations pols :
             {batch_polarizations::both, batch_polarizations::s_only, batch_polarizations::p_only}) {
          std::vector<sp_results> batch(n);
          std::vector<double> flows(2 * K * n, -7.0);
          ASSERT_TRUE(compute_r_t_flow_batch(list, in, angle, batch, flows, shared, width, pols));
          for (std::size_t p = 0; p < n; ++p) {
            set_point(list.simple_layer_list, in, p);
            for (int k = 0; k < 2; ++k) {
              const bool asked = k == 0 ? pols != batch_polarizations::p_only : pols != batch_polarizations::s_only;
              float r = 0, t = 0;
              if (asked) {
                compute_r_t(list, in.wavenumbers[p], angle, static_cast<std::uint8_t>(k), r, t);
                compute_intensity_flow(list, angle, static_cast<std::uint8_t>(k));
              }
              EXPECT_EQ(batch[p].refl[k], r) << "stack " << stack << " point " << p << " angle " << angle;
              EXPECT_EQ(batch[p].trans[k], t) << "stack " << stack << " point " << p << " angle " << angle;
              for (std::size_t j = 0; j < K; ++j)
                EXPECT_EQ(flows[(2 * p + static_cast<std::size_t>(k)) * K + j],
                          asked ? per_point_flow(list.space_list[j]) : 0.0)
                    << "stack " << stack << " point " << p << " angle " << angle << " pol " << k << " layer " << j;
            }
          }
        }
  }
  // what the flow batch refuses
  computational_list list;
  list.simple_layer_list = special_stacks()[1];
  ASSERT_TRUE(cut_into_parts(list));
  const spectral_inputs in = grid_of(list.simple_layer_list, {1000.0, 2000.0, 3000.0}, rng);
  std::vector<sp_results> out(3);
  std::vector<double> flows(2 * list.space_list.size() * 3);
  EXPECT_TRUE(compute_r_t_flow_batch(list, in, 0.0f, out, flows, shared));
  EXPECT_FALSE(compute_r_t_flow_batch(list, in, 0.0f, out, std::span(flows).first(flows.size() - 1), shared));
  computational_list measured = list;
  measured.interface_list[0].is_measured = true;
  EXPECT_FALSE(compute_r_t_flow_batch(measured, in, 0.0f, out, flows, shared));
}

// Uncoated panes around gas gaps, light at normal incidence, against the
// plate formulas: a pane of index n, extinction k and thickness d has the
// interface reflectance r = ((n - 1)/(n + 1))^2 (k << n), the internal
// transmittance tau = exp(-4 pi k nu d) and
//   R = r + (1 - r)^2 tau^2 r / (1 - r^2 tau^2),  T = (1 - r)^2 tau / (1 - r^2 tau^2);
// the net flow through a lossless gap between a pane (R1, T1) on the light's
// side and a pane (R2, T2) behind it is F = T1 (1 - R2) / (1 - R1 R2).
// Lossless panes: every flow equals the transmittance of the whole glazing.
TEST(KernelReference, FlowsThroughGapsFollowThePlateFormulas) {
  auto layer = [](cd n, double d, int type) {
    computational_layer l;
    const cd eps = n * n;
    l.re_epsilon = static_cast<float>(eps.real());
    l.im_epsilon = static_cast<float>(eps.imag());
    l.thickness = d;
    l.type_id = type;
    l.coherent = type != thick_layer_type;
    return l;
  };
  const double n = 1.5, d = 0.4;
  const computational_layer air = layer(1.0, 0.0, halfspace_type), gap = layer(1.0, 1.6, thick_layer_type);
  const std::vector<double> wavenumbers = {4000.0, 9000.0, 15000.0, 22000.0, 31000.0};
  const double r = std::pow((n - 1.0) / (n + 1.0), 2.0);
  for (const double k : {0.0, 3e-6}) {
    const computational_layer pane = layer({n, k}, d, thick_layer_type);
    computational_list list;
    list.simple_layer_list = {air, pane, gap, pane, gap, pane, air};  // triple glazing
    ASSERT_TRUE(cut_into_parts(list));
    ASSERT_EQ(list.space_list.size(), 5u);
    spectral_inputs in;
    in.resize(list.simple_layer_list.size(), wavenumbers.size());
    for (std::size_t p = 0; p < wavenumbers.size(); ++p)
      in.take(list.simple_layer_list, p, static_cast<float>(wavenumbers[p]));
    std::vector<sp_results> out(wavenumbers.size());
    std::vector<double> flows(2 * 5 * wavenumbers.size());
    batch_workspace ws;
    ASSERT_TRUE(compute_r_t_flow_batch(list, in, 0.0f, out, flows, ws));
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      const double tau = std::exp(-4.0 * pi * k * wavenumbers[p] * d);
      const double D = 1.0 - r * r * tau * tau;
      const double R1 = r + (1.0 - r) * (1.0 - r) * tau * tau * r / D, T1 = (1.0 - r) * (1.0 - r) * tau / D;
      // two panes as one plate (R12, T12), then the three together
      const double T12 = T1 * T1 / (1.0 - R1 * R1), R12 = R1 + T1 * T1 * R1 / (1.0 - R1 * R1);
      const double T123 = T12 * T1 / (1.0 - R12 * R1);
      // light from the last entry: gap 1 (entry 4) lies behind the first pane
      const double F_gap1 = T1 * (1.0 - R12) / (1.0 - R1 * R12);
      const double F_gap2 = T12 * (1.0 - R1) / (1.0 - R12 * R1);
      for (int pol = 0; pol < 2; ++pol) {
        const double* f = flows.data() + (2 * p + static_cast<std::size_t>(pol)) * 5;
        EXPECT_NEAR(out[p].trans[pol], T123, 2e-6) << "k " << k << " point " << p;
        EXPECT_NEAR(f[3], F_gap1, 2e-6) << "k " << k << " point " << p;  // space 3 = entry 4
        EXPECT_NEAR(f[1], F_gap2, 2e-6) << "k " << k << " point " << p;  // space 1 = entry 2
        if (k == 0.0) {
          for (int j = 0; j < 5; ++j) EXPECT_NEAR(f[j], out[p].trans[pol], 2e-6) << "point " << p << " layer " << j;
        }
      }
    }
  }
}

// The stack's flow grid against its point-by-point computation: coated
// double and triple glazing with argon gaps and an absorbing pane, through
// the batch and (with a variable-thickness layer) point by point.
TEST(KernelReference, StackFlowGridGivesThePointByPointFlows) {
  for (const int panes : {2, 3})
    for (const bool variable : {false, true}) {
      stack_testing::stack_fixture f;
      f.set_halfspaces(f.material("room", 1.0), f.material("outside", 1.0));
      dielectric_function_link* clear = f.material("float glass", {1.52, 2e-7});
      dielectric_function_link* tinted = f.material("tinted glass", {1.52, 6e-6});
      dielectric_function_link* argon = f.material("argon", 1.000281);
      f.add("Thin film", ramp_material(*f.materials, "oxide", {2.3, 0.001}, {1.9, 0.05}), 4e-6);
      // a rough interface whose factor reads the angle the stack is prepared for
      f.stack->grid_row = f.stack->item_count();
      auto* rough = dynamic_cast<roughness_layer*>(f.stack->new_item("Rough interface"));
      ASSERT_TRUE(rough);
      ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)-Y/2000"));
      rough->p[0] = 1e-10f;
      f.add("Thin film", ramp_material(*f.materials, "silver", {0.2, 3.0}, {0.05, 6.5}), 1.2e-6);
      f.add("Thin film", f.material("zinc oxide", 2.0), 3.5e-6);
      f.add("Thick layer", clear, 0.4);
      f.add("Thick layer", argon, 1.6);
      if (variable) f.add("Variable thickness", f.material("spacer", 1.38), 1e-5);
      f.add("Thick layer", panes == 3 ? clear : tinted, 0.4);
      if (panes == 3) {
        f.add("Thick layer", argon, 1.2);
        f.add("Thin film", f.material("titania", {2.4, 0.002}), 2e-6);
        f.add("Thick layer", tinted, 0.6);
      }
      std::vector<float> wavenumbers;
      for (int i = 0; i < 23; ++i) wavenumbers.push_back(4000.0f + 1500.0f * static_cast<float>(i));
      for (const float angle : {0.0f, 180.0f}) {
        configuration_still_ok = true;
        ASSERT_TRUE(f.stack->prepare_layer_list_new());
        EXPECT_EQ(compute_r_t_batch_applies(f.stack->comp), !variable);
        const std::size_t K = f.stack->comp.space_list.size(), n = wavenumbers.size();
        ASSERT_EQ(K, panes == 3 ? 5u : 3u);
        std::vector<sp_results> grid(n);
        std::vector<double> flows(2 * K * n, -7.0);
        f.stack->compute_r_t_flow_grid(wavenumbers, angle, grid, flows);
        for (std::size_t p = 0; p < n; ++p)
          for (int pol = 0; pol < 2; ++pol) {
            const stack_testing::rt one = stack_testing::compute(*f.stack, wavenumbers[p], angle, pol);
            compute_intensity_flow(f.stack->comp, angle, static_cast<std::uint8_t>(pol));
            EXPECT_EQ(grid[p].refl[pol], one.R) << "point " << p << " angle " << angle << " pol " << pol;
            EXPECT_EQ(grid[p].trans[pol], one.T) << "point " << p << " angle " << angle << " pol " << pol;
            for (std::size_t j = 0; j < K; ++j)
              EXPECT_EQ(flows[(2 * p + static_cast<std::size_t>(pol)) * K + j],
                        per_point_flow(f.stack->comp.space_list[j]))
                  << "point " << p << " angle " << angle << " pol " << pol << " layer " << j;
          }
      }
    }
}

}  // namespace
