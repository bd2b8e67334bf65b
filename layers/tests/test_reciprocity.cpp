// Reciprocity and the intensity model of incoherent layers. The references
// are written out here: the characteristic matrices of the coatings for
// their amplitude coefficients, and the intensity sums of a plate between
// two coatings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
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

// A coating between two incoherent layers (the stretch compute_partial_r_t
// takes between them), which may absorb, against the characteristic
// matrices: light from the front layer f at the angle theta in it,
// xi = Re(n_f) sin theta; R = |r|^2 and T = Re eta_b |t|^2 / Re eta_f, the
// ratio of the normal power flows of the transmitted and the incident wave.
// Between two equal media T is the same from both sides; a lossless coating
// in front of an absorbing medium reflects or passes everything, R + T = 1.
TEST(Reciprocity, PartialStackBetweenAbsorbingMediaFollowsThePowerFlows) {
  struct outer {
    cd top, bottom;  // entry 1 and entry 4 of the list
  };
  const std::vector<std::pair<cd, double>> absorbing = {{1.38, 95e-7}, {{0.2, 3.0}, 11e-7}, {{2.0, 0.3}, 60e-7}};
  const std::vector<std::pair<cd, double>> lossless = {{1.38, 95e-7}, {2.3, 40e-7}, {1.46, 60e-7}};
  const float nu = 15000.0f;
  for (const outer o : {outer{{1.5, 0.02}, {1.5, 0.02}}, outer{{2.0, 0.3}, 1.52}, outer{1.0, {1.7, 0.05}},
                        outer{{0.3, 2.5}, 1.0}})
    for (bool lossy : {true, false}) {
      const auto& films = lossy ? absorbing : lossless;  // entries 2, 3, 4: the first one next to the top layer
      std::vector<computational_layer> entries = {halfspace(1.0), thick(o.top, 0.01)};
      for (const auto& f : films) entries.push_back(film(f.first, f.second));
      entries.push_back(thick(o.bottom, 0.01));
      entries.push_back(halfspace(1.0));
      computational_list list = make_list(entries);
      ASSERT_EQ(list.interface_list.size(), 3u);
      std::vector<std::pair<cd, double>> eps_films;
      for (const auto& f : films) eps_films.push_back({f.first * f.first, f.second});
      const std::vector<std::pair<cd, double>> from_bottom(eps_films.rbegin(), eps_films.rend());
      for (float angle : {0.0f, 35.0f, 60.0f, 80.0f})
        for (int pol : {0, 1}) {
          rt front, back;
          compute_partial_r_t(list, 1, 1, nu, angle, static_cast<std::uint8_t>(pol), front.r, front.t);
          compute_partial_r_t(list, 1, 1, nu, 180.0f - angle, static_cast<std::uint8_t>(pol), back.r, back.t);
          const std::string where = ::testing::PrintToString(o.top) + " | " + ::testing::PrintToString(o.bottom) +
                                    " lossy films " + std::to_string(lossy) + " angle " + std::to_string(angle) +
                                    " pol " + std::to_string(pol);
          auto expect = [&](cd n_f, const std::vector<std::pair<cd, double>>& light_side_first, cd n_b, const rt& v,
                            const char* side) {
            const oblique ob{nu, n_f.real() * std::sin(angle * pi / 180.0), pol};
            const amplitudes a = ob.coating(n_f * n_f, light_side_first, n_b * n_b);
            const double R = std::norm(a.r), T = ob.eta(n_b * n_b).real() * std::norm(a.t) / ob.eta(n_f * n_f).real();
            EXPECT_NEAR(v.r, R, 2e-6) << where << " " << side;
            EXPECT_NEAR(v.t, T, 2e-6 * std::max(1.0, T)) << where << " " << side;
            if (!lossy && n_f.imag() == 0.0) {
              EXPECT_NEAR(R + T, 1.0, 3e-6) << where << " " << side;
            }
          };
          expect(o.bottom, from_bottom, o.top, front, "light from the bottom layer");
          expect(o.top, eps_films, o.bottom, back, "light from the top layer");
          if (o.top == o.bottom) {
            EXPECT_NEAR(front.t, back.t, 2e-6) << where;
          }
        }
    }
}

// The transmittance correction between an inner front layer and the medium
// behind it is the ratio of their power flows Re Y at the tangential
// wavenumber of the light, xi = n_entrance sin theta, whatever the front
// layer's own index and loss.
TEST(Reciprocity, TransmittanceCorrectionOfAnInnerFrontLayerIsTheRatioOfPowerFlows) {
  struct layer_pair {
    cd back, front;
  };
  const double n_entrance = 1.0;
  for (const layer_pair c : {layer_pair{{2.0, 0.3}, 1.52}, layer_pair{1.0, {1.5, 0.02}}, layer_pair{{0.3, 2.5}, {1.7, 0.1}},
                             layer_pair{1.33, 2.4}})
    for (float angle : {0.0f, 40.0f, 75.0f})
      for (int pol : {0, 1}) {
        computational_list list = make_list({halfspace(c.back), thick(c.front, 0.01), halfspace(n_entrance)});
        compute_generalized_refractive_index_values(list, 15000.0f, angle);
        const oblique ob{15000.0, n_entrance * std::sin(angle * pi / 180.0), pol};
        const double expected = ob.eta(c.back * c.back).real() / ob.eta(c.front * c.front).real();
        EXPECT_NEAR(q_correction_transmittance_2(list, 0, 1, static_cast<std::uint8_t>(pol), angle), expected,
                    1e-6 * expected)
            << c.back << " behind " << c.front << " angle " << angle << " pol " << pol;
      }
}

}  // namespace
