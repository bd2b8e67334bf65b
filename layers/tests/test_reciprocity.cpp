// Reciprocity and the intensity model of incoherent layers. The references
// are written out here: the characteristic matrices of the coatings for
// their amplitude coefficients, and the intensity sums of a plate between
// two coatings.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "layers/stack_kernel.h"
#include "layers/tests/optics_test_stacks.h"
#include "layers/wave_amplitudes.h"

namespace {

using namespace layers;
using namespace layers::testing;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

struct rt {
  float r = -1.0f, t = -1.0f;
};
rt compute(computational_list& list, float nu, float angle, int pol) {
  rt v;
  compute_r_t(list, nu, angle, static_cast<std::uint8_t>(pol), v.r, v.t);
  return v;
}

// Entries in computational order (0 = exit side); light from the last entry.
std::vector<computational_layer> coherent_stack(cd outer) {
  return {halfspace(outer), film({1.38, 0.0}, 95e-7), film({0.2, 3.0}, 11e-7), film({2.0, 0.3}, 60e-7),
          halfspace(outer)};
}
std::vector<computational_layer> incoherent_stack(cd outer) {
  return {halfspace(outer), film({0.2, 3.0}, 9e-7), film({2.2, 0.05}, 50e-7), thick({1.5, 4e-5}, 0.05),
          film({1.8, 0.1}, 70e-7), film({1.38, 0.0}, 90e-7), halfspace(outer)};
}

TEST(Reciprocity, TransmittanceIsTheSameFromBothSidesBetweenEqualLosslessMedia) {
  for (const cd outer : {cd{1.0, 0.0}, cd{1.52, 0.0}})
    for (bool incoherent : {false, true}) {
      computational_list list = make_list(incoherent ? incoherent_stack(outer) : coherent_stack(outer));
      for (float angle : {0.0f, 30.0f, 50.0f, 70.0f})
        for (int pol : {0, 1}) {
          const rt front = compute(list, 15000.0f, angle, pol);
          const rt back = compute(list, 15000.0f, 180.0f - angle, pol);
          EXPECT_NEAR(front.t, back.t, 2e-6) << outer << " incoherent " << incoherent << " " << angle << " pol " << pol;
          EXPECT_GT(std::fabs(front.r - back.r), 1e-3);  // absorbing and asymmetric
        }
    }
}

// Characteristic matrices of films (eps, d; in the order the light meets
// them) between media of admittance eta_a (light side) and eta_b, all at
// the tangential wavenumber xi: (B, C) = prod M_j (1, eta_b),
// r = (eta_a B - C)/(eta_a B + C), t = 2 eta_a/(eta_a B + C) (tangential E).
struct amplitudes {
  cd r, t;
};
struct oblique {
  double nu, xi;
  int pol;
  cd q(cd eps) const {
    cd v = std::sqrt(eps - xi * xi);
    if (v.imag() < 0.0) v = -v;
    return v;
  }
  cd eta(cd eps) const { return pol == 0 ? q(eps) : eps / q(eps); }
  amplitudes coating(cd eps_a, const std::vector<std::pair<cd, double>>& films, cd eps_b) const {
    cd B = 1.0, C = eta(eps_b);
    for (auto it = films.rbegin(); it != films.rend(); ++it) {
      const cd y = eta(it->first), b = 2.0 * pi * nu * q(it->first) * it->second;
      const cd B2 = std::cos(b) * B - cd(0, 1) * std::sin(b) / y * C;
      const cd C2 = -cd(0, 1) * y * std::sin(b) * B + std::cos(b) * C;
      B = B2;
      C = C2;
    }
    const cd ya = eta(eps_a);
    return {(ya * B - C) / (ya * B + C), 2.0 * ya / (ya * B + C)};
  }
};

// A weakly absorbing plate (eps_p, thickness D) with coating 1 on the light
// side and coating 2 behind, in air. With the amplitude coefficients of the
// coatings, the forward-wave power flows Re(eta)|E|^2 and the single-pass
// transmittance tau = exp(-4 pi nu Im(q_p) D):
//   R1 = |r1|^2, T1 = Re eta_p |t1|^2 / eta_0, R1' = |r1'|^2, T1' = eta_0 |t1'|^2 / Re eta_p,
//   R2 = |r2|^2, T2 = eta_0 |t2|^2 / Re eta_p,
//   T = T1 tau T2 / (1 - R1' R2 tau^2),  R = R1 + T1 T1' R2 tau^2 / (1 - R1' R2 tau^2).
// The plate absorbs what its two travelling waves lose, I+ and I- being the
// powers entering it at its faces, I+ = T1 / (1 - R1' R2 tau^2), I- = I+ tau R2,
// plus what the standing wave next to each face absorbs, where a wave of
// power P arriving from inside is reflected with r:
//   A_plate = (1 - tau)(I+ + I-) - 2 (Im eta_p / Re eta_p) (Im(r2) I+ tau + Im(r1') I- tau).
TEST(Reciprocity, CoatedAbsorbingPlateFollowsTheIntensitySums) {
  const cd n_plate{1.5, 4e-5};
  const std::vector<std::pair<cd, double>> coating_1 = {{std::pow(cd(1.38, 0.0), 2), 90e-7},
                                                        {std::pow(cd(1.8, 0.1), 2), 70e-7}};  // light side first
  const std::vector<std::pair<cd, double>> coating_2 = {{std::pow(cd(2.2, 0.05), 2), 50e-7},
                                                        {std::pow(cd(0.2, 3.0), 2), 9e-7}};
  const double D = 0.05;
  const float nu = 15000.0f;
  for (float angle : {0.0f, 30.0f, 50.0f, 70.0f})
    for (int pol : {0, 1}) {
      computational_list list = make_list(incoherent_stack(1.0));
      const rt v = compute(list, nu, angle, pol);
      compute_intensity_flow(list, angle, static_cast<std::uint8_t>(pol));
      const oblique o{nu, std::sin(angle * pi / 180.0), pol};
      const cd eps_p = n_plate * n_plate, air = 1.0;
      const std::vector<std::pair<cd, double>> coating_1_back(coating_1.rbegin(), coating_1.rend());
      const amplitudes c1 = o.coating(air, coating_1, eps_p), c1b = o.coating(eps_p, coating_1_back, air);
      const amplitudes c2 = o.coating(eps_p, coating_2, air);
      const double eta0 = o.eta(air).real(), yp = o.eta(eps_p).real(), yp_im = o.eta(eps_p).imag();
      const double tau = std::exp(-4 * pi * nu * o.q(eps_p).imag() * D);
      const double R1 = std::norm(c1.r), T1 = yp * std::norm(c1.t) / eta0, R1b = std::norm(c1b.r),
                   T1b = eta0 * std::norm(c1b.t) / yp, R2 = std::norm(c2.r), T2 = eta0 * std::norm(c2.t) / yp;
      const double den = 1 - R1b * R2 * tau * tau;
      const double T = T1 * tau * T2 / den, R = R1 + T1 * T1b * R2 * tau * tau / den;
      const std::string where = "angle " + std::to_string(angle) + " pol " + std::to_string(pol);
      EXPECT_NEAR(v.t, T, 2e-6) << where;
      EXPECT_NEAR(v.r, R, 2e-6) << where;
      const double Ip = T1 / den, Im = Ip * tau * R2;
      const double plate = (1 - tau) * (Ip + Im) - 2 * (yp_im / yp) * (c2.r.imag() * Ip * tau + c1b.r.imag() * Im * tau);
      ASSERT_EQ(list.space_list.size(), 1u);
      EXPECT_NEAR(absorption(list.space_list[0]), plate, 2e-6) << where;
    }
}

}  // namespace
