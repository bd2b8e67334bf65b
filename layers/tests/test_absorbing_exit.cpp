// Transmittance into absorbing media at oblique incidence. The expected values
// come from the textbook Fresnel coefficients of the fields (E for s, H for p)
// and the normal component of the Poynting vector, written out here; every
// kernel must agree with them and with each other, and R + T <= 1 everywhere.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "layers/anisotropic_kernel.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/stack_kernel.h"
#include "layers/tests/optics_test_stacks.h"
#include "layers/wave_amplitudes.h"

namespace {

using namespace layers;
using namespace layers::testing;
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Single boundary from a lossless medium of index n1 into a medium of complex
// index n2 at angle theta (degrees). With k_z proportional to
// q = sqrt(n^2 - (n1 sin theta)^2) (Im q >= 0):
//   s (E_y): r = (q1 - q2)/(q1 + q2), t = 2 q1/(q1 + q2), S_z ~ Re(q) |E_y|^2;
//   p (H_y): r = (e2 q1 - e1 q2)/(e2 q1 + e1 q2), t = 2 e2 q1/(e2 q1 + e1 q2),
//            S_z ~ Re(q / eps) |H_y|^2.
struct fresnel {
  double R[2], T[2];
};
fresnel fresnel_boundary(double n1, cd n2, double theta) {
  const double s = n1 * std::sin(theta * pi / 180.0);
  const cd e1 = n1 * n1, e2 = n2 * n2;
  auto root = [&](cd e) {
    cd q = std::sqrt(e - s * s);
    if (q.imag() < 0.0) q = -q;
    return q;
  };
  const cd q1 = root(e1), q2 = root(e2);
  fresnel f{};
  const cd rs = (q1 - q2) / (q1 + q2), ts = 2.0 * q1 / (q1 + q2);
  f.R[0] = std::norm(rs);
  f.T[0] = q2.real() / q1.real() * std::norm(ts);
  const cd rp = (e2 * q1 - e1 * q2) / (e2 * q1 + e1 * q2), tp = 2.0 * e2 * q1 / (e2 * q1 + e1 * q2);
  f.R[1] = std::norm(rp);
  f.T[1] = (q2 / e2).real() / (q1 / e1).real() * std::norm(tp);
  return f;
}

struct rt {
  float r = -1.0f, t = -1.0f;
};

TEST(AbsorbingExit, SingleBoundaryFollowsFresnelAndPoyntingAndConservesEnergy) {
  const double entrance[] = {1.0, 1.52};
  const cd exits[] = {{2.0, 0.5}, {0.2, 3.0}, {1.5, 0.02}, {3.5, 1.2}, {0.05, 5.0}};
  for (const double n1 : entrance)
    for (const cd n2 : exits) {
      computational_list list = make_list({halfspace(n2), halfspace(n1)});
      for (double angle = 0.0; angle < 90.0; angle += 7.5) {
        const fresnel f = fresnel_boundary(n1, n2, angle);
        for (int pol = 0; pol < 2; ++pol) {
          rt v;
          compute_r_t(list, 12000.0f, static_cast<float>(angle), static_cast<std::uint8_t>(pol), v.r, v.t);
          EXPECT_NEAR(v.r, f.R[pol], 2e-6) << n1 << " " << n2 << " " << angle << " pol " << pol;
          EXPECT_NEAR(v.t, f.T[pol], 2e-6) << n1 << " " << n2 << " " << angle << " pol " << pol;
          EXPECT_NEAR(v.r + v.t, 1.0, 3e-6) << n1 << " " << n2 << " " << angle << " pol " << pol;
          EXPECT_NEAR(f.R[pol] + f.T[pol], 1.0, 1e-12);  // the reference itself conserves energy
        }
      }
    }
  // the case a user met: air into n = 2.0 + 0.5i at 70 degrees
  computational_list list = make_list({halfspace({2.0, 0.5}), halfspace(1.0)});
  rt p;
  compute_r_t(list, 12000.0f, 70.0f, 1, p.r, p.t);
  const fresnel f = fresnel_boundary(1.0, {2.0, 0.5}, 70.0);
  EXPECT_NEAR(p.t, f.T[1], 1e-6);
  EXPECT_NEAR(p.r + p.t, 1.0, 2e-6);
}

// Stacks whose exit medium absorbs, with films, a rough interface and an
// incoherent plate; light at oblique angles from both sides.
std::vector<std::vector<computational_layer>> absorbing_exit_stacks() {
  std::vector<std::vector<computational_layer>> stacks;
  stacks.push_back({halfspace({2.0, 0.5}), halfspace(1.0)});
  stacks.push_back({halfspace({0.3, 2.8}), film({2.1, 0.05}, 6e-6), film(1.46, 1.1e-5), halfspace(1.0)});
  computational_layer rough = film({1.9, 0.2}, 4e-6);
  rough.has_rough_interface = true;
  rough.rho_correction = 0.8f;
  rough.tau_correction = 0.95f;
  stacks.push_back({halfspace({3.6, 0.9}), rough, thick({1.5, 2e-7}, 0.05), film(2.3, 8e-6), halfspace(1.0)});
  stacks.push_back({halfspace({1.7, 0.4}), film({0.15, 3.5}, 1.2e-6), thick({2.0, 0.3}, 2e-5), halfspace(1.33)});
  return stacks;
}

TEST(AbsorbingExit, EveryKernelAgreesAtObliqueIncidence) {
  const auto stacks = absorbing_exit_stacks();
  for (std::size_t n = 0; n < stacks.size(); ++n) {
    computational_list list = make_list(stacks[n]);
    // the same stack the other way round, lit from entry 0 (angles above 90)
    std::vector<computational_layer> reversed_entries(stacks[n].rbegin(), stacks[n].rend());
    bool rough = false;
    for (const computational_layer& l : stacks[n]) rough = rough || l.has_rough_interface;
    computational_list reversed = make_list(reversed_entries);
    const int N = list.size();
    const std::vector<float> wavenumbers = {5000.0f, 12000.0f, 17500.0f, 23000.0f, 31000.0f};
    spectral_inputs in, in_reversed;
    in.resize(stacks[n].size(), wavenumbers.size());
    in_reversed.resize(stacks[n].size(), wavenumbers.size());
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      in.take(list.simple_layer_list, p, wavenumbers[p]);
      in_reversed.take(reversed.simple_layer_list, p, wavenumbers[p]);
    }
    for (const float angle : {35.0f, 65.0f, 80.0f}) {
      std::vector<sp_results> batch(wavenumbers.size()), batch_sse2(wavenumbers.size()),
          batch_reversed(wavenumbers.size());
      ASSERT_TRUE(compute_r_t_batch(list, in, angle, batch));
      ASSERT_TRUE(compute_r_t_batch(list, in, angle, batch_sse2, batch_width::sse2));
      ASSERT_TRUE(compute_r_t_batch(reversed, in_reversed, 180.0f - angle, batch_reversed));
      for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
        const float nu = wavenumbers[p];
        for (int pol = 0; pol < 2; ++pol) {
          const auto k = static_cast<std::uint8_t>(pol);
          rt main, partial, compact, other_side;
          compute_r_t(list, nu, angle, k, main.r, main.t);
          compute_partial_r_t(list, 0, static_cast<int>(list.interface_list.size()) - 1, nu, angle, k, partial.r,
                              partial.t);
          optics_workspace ws;
          plain_multilayer_calculation(list.simple_layer_list, ws, nu, angle, k, compact.r, compact.t);
          compute_r_t(reversed, nu, 180.0f - angle, k, other_side.r, other_side.t);
          const auto where = ::testing::Message() << "stack " << n << " nu " << nu << " angle " << angle << " pol " << pol;
          EXPECT_NEAR(compact.r, main.r, 2e-6) << where;
          EXPECT_NEAR(compact.t, main.t, 2e-6) << where;
          EXPECT_EQ(batch[p].refl[pol], main.r) << where;
          EXPECT_EQ(batch[p].trans[pol], main.t) << where;
          EXPECT_EQ(batch_sse2[p].trans[pol], main.t) << where;
          EXPECT_EQ(batch_reversed[p].trans[pol], other_side.t) << where;
          EXPECT_EQ(batch_reversed[p].refl[pol], other_side.r) << where;
          if (!rough) {
            EXPECT_NEAR(other_side.r, main.r, 2e-6) << where;
            EXPECT_NEAR(other_side.t, main.t, 2e-6) << where;
          }
          EXPECT_EQ(partial.r, main.r) << where;
          EXPECT_NEAR(partial.t, main.t, 1e-7) << where;
          EXPECT_LE(main.r + main.t, 1.0f + 2e-6f) << where;
          EXPECT_GE(main.t, 0.0f) << where;
          if (n == 1) {
            // the 4x4 kernel takes the power flows of its modes directly
            double r4 = 0, t4 = 0;
            anisotropic3_calculation(list, 0, N - 1, nu, angle, k, r4, t4);
            EXPECT_NEAR(t4, main.t, 2e-5) << where;
            EXPECT_NEAR(r4, main.r, 2e-5) << where;
          }
        }
      }
    }
  }
}

// Partial stacks of the same stacks, lit from an absorbing exit medium or an
// absorbing plate: the batch gives the per-point values bit for bit.
TEST(AbsorbingExit, PartialBatchAgreesWithThePerPointPartialStack) {
  batch_workspace ws;
  int ranges = 0;
  for (const auto& entries : absorbing_exit_stacks()) {
    computational_list list = make_list(entries);
    const std::vector<float> wavenumbers = {5000.0f, 17500.0f, 31000.0f};
    spectral_inputs in;
    in.resize(entries.size(), wavenumbers.size());
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) in.take(list.simple_layer_list, p, wavenumbers[p]);
    const int parts = static_cast<int>(list.interface_list.size());
    for (int a = 0; a < parts; ++a)
      for (int b = a; b < parts; ++b)
        for (const float angle : {0.0f, 35.0f, 80.0f, 120.0f, 170.0f}) {
          ++ranges;
          std::vector<sp_results> batch(wavenumbers.size());
          ASSERT_TRUE(compute_partial_r_t_batch(list, a, b, in, angle, batch, ws));
          for (std::size_t p = 0; p < wavenumbers.size(); ++p)
            for (int pol = 0; pol < 2; ++pol) {
              rt v;
              compute_partial_r_t(list, a, b, wavenumbers[p], angle, static_cast<std::uint8_t>(pol), v.r, v.t);
              const auto where = ::testing::Message() << "parts " << a << ".." << b << " nu " << wavenumbers[p]
                                                      << " angle " << angle << " pol " << pol;
              EXPECT_EQ(batch[p].refl[pol], v.r) << where;
              EXPECT_EQ(batch[p].trans[pol], v.t) << where;
            }
        }
  }
  EXPECT_EQ(ranges, 40);
}

// The intensity flow converts the intensity entering an incoherent layer to
// power with the same factor. Behind a coating, an absorbing layer too thick
// to let light back out absorbs exactly what the coating does not reflect:
// 1 - R, for p light at oblique incidence too.
TEST(AbsorbingExit, IntensityFlowIntoAnOpaqueAbsorbingLayerIsOneMinusR) {
  for (const cd n : {cd{2.0, 0.5}, cd{1.6, 0.15}, cd{0.3, 2.5}})
    for (const float angle : {0.0f, 40.0f, 70.0f, 85.0f})
      for (int pol = 0; pol < 2; ++pol) {
        computational_list list =
            make_list({halfspace(1.52), thick(n, 5e-3), film(1.38, 9e-6), film(2.2, 4e-6), halfspace(1.0)});
        rt v;
        compute_r_t(list, 12000.0f, angle, static_cast<std::uint8_t>(pol), v.r, v.t);
        compute_intensity_flow(list, angle, static_cast<std::uint8_t>(pol));
        ASSERT_EQ(list.space_list.size(), 1u);
        EXPECT_EQ(v.t, 0.0f);
        EXPECT_NEAR(absorption(list.space_list[0]), 1.0 - v.r, 3e-6) << n << " " << angle << " pol " << pol;
      }
}

}  // namespace
