// The ellipsometric batch kernel against the per-point kernel: every point,
// lane width and angle must give bit for bit basic_ellipse_calculation with
// the records holding that point's values.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/ellipsometric_batch.h"
#include "layers/ellipsometric_kernel.h"
#include "layers/stack_kernel.h"
#include "layers/tests/optics_test_stacks.h"

namespace {

using namespace layers;
using namespace layers::testing;
using cd = std::complex<double>;

constexpr int points = 37;  // not a multiple of any lane count: the last vector is partly filled

// Wavenumbers 0 (the kernel computes it at 0.00001) and 2000 .. 40000 1/cm.
float wavenumber_at(int p) { return p == 0 ? 0.0f : 2000.0f + 38000.0f * static_cast<float>(p - 1) / (points - 2); }

// The entries' eps change from point to point (a few per cent around the
// list's values), and rough interfaces get a correction that does too.
void set_point(std::vector<computational_layer>& L, const std::vector<computational_layer>& base, int p) {
  for (std::size_t i = 0; i < L.size(); ++i) {
    const float f = 1.0f + 0.03f * std::sin(0.37f * static_cast<float>(p) + static_cast<float>(i));
    L[i].re_epsilon = base[i].re_epsilon * f;
    L[i].im_epsilon = base[i].im_epsilon * f;
    L[i].rho_correction = 0.95f - 0.004f * static_cast<float>(p) - 0.01f * static_cast<float>(i);
    L[i].tau_correction = 0.99f - 0.002f * static_cast<float>(p) - 0.005f * static_cast<float>(i);
  }
}

struct named_list {
  std::string name;
  std::vector<computational_layer> entries;  // entry 0 exit medium, last entrance
};

std::vector<named_list> lists() {
  std::vector<named_list> out;
  // absorbing films, a 12 nm metal among them, on an absorbing substrate
  out.push_back({"absorbing films",
                 {halfspace({3.9, 0.02}), film({2.05, 0.01}, 35e-7), film({0.12, 3.2}, 12e-7),
                  film({1.46, 0.001}, 80e-7), film({2.3, 0.02}, 45e-7), halfspace(1.0)}});
  // two incoherent plates, one with all orders, one with partial orders
  {
    std::vector<computational_layer> L = {halfspace(1.0), thick({1.52, 2e-7}, 0.4), film({2.05, 0.01}, 30e-7),
                                          thick({1.5, 1e-6}, 0.1), film({1.38, 0.0005}, 95e-7), halfspace(1.0)};
    L[3].incoherent_all_reflections = false;
    L[3].incoherent_reflection_factors = {1.0f, 0.9f, 0.7f, 0.5f, 0.0f, 0.0f, 0.0f};
    out.push_back({"incoherent plates", L});
  }
  // rough interfaces below some of the films
  {
    std::vector<computational_layer> L = {halfspace({3.9, 0.02}), film({2.05, 0.01}, 35e-7),
                                          film({1.46, 0.001}, 80e-7), thick({1.52, 2e-7}, 0.2),
                                          film({2.3, 0.02}, 45e-7), halfspace(1.0)};
    for (std::size_t i : {0u, 2u, 4u}) L[i].has_rough_interface = true;
    out.push_back({"rough interfaces", L});
  }
  // limits: an opaque metal (phase cut off), a film thick enough for the
  // phase to leave the polynomial range, a vanishing eps, an opaque plate
  out.push_back({"limits",
                 {halfspace({1.5, 0.0}), film({0.2, 8.0}, 2e-4), film(1.5, 12.0), film({1e-4, 0.0}, 50e-7),
                  thick({1.5, 0.5}, 0.5), film({2.0, 0.0}, 60e-7), halfspace(1.0)}});
  return out;
}

bool same_bits(const ellipsometric_values& a, const ellipsometric_values& b) {
  return std::bit_cast<std::uint32_t>(a.tan_psi) == std::bit_cast<std::uint32_t>(b.tan_psi) &&
         std::bit_cast<std::uint32_t>(a.cos_delta) == std::bit_cast<std::uint32_t>(b.cos_delta) &&
         std::bit_cast<std::uint32_t>(a.sin_delta) == std::bit_cast<std::uint32_t>(b.sin_delta);
}

TEST(EllipsometricBatch, EveryPointWidthAndAngleEqualsThePerPointKernel) {
  for (const named_list& list : lists()) {
    std::vector<computational_layer> L = list.entries;
    spectral_inputs in;
    in.resize(L.size(), points);
    for (int p = 0; p < points; ++p) {
      set_point(L, list.entries, p);
      in.take(L, static_cast<std::size_t>(p), wavenumber_at(p));
    }
    for (float angle : {0.0f, 45.0f, 70.0f, 95.0f})
      for (batch_width width : {batch_width::sse2, batch_width::avx2, batch_width::best}) {
        std::vector<ellipsometric_values> batch(points, {-7.0f, -7.0f, -7.0f});
        optics_workspace ws;
        ASSERT_TRUE(basic_ellipse_calculation_batch(L, ws, in, angle, batch, width));
        for (int p = 0; p < points; ++p) {
          set_point(L, list.entries, p);
          optics_workspace single;
          const ellipsometric_values expected = basic_ellipse_calculation(L, single, wavenumber_at(p), angle);
          const ellipsometric_values& got = batch[static_cast<std::size_t>(p)];
          ASSERT_TRUE(same_bits(got, expected))
              << list.name << ", angle " << angle << ", width " << static_cast<int>(width) << ", point " << p
              << ": " << got.tan_psi << " " << got.cos_delta << " " << got.sin_delta << " instead of "
              << expected.tan_psi << " " << expected.cos_delta << " " << expected.sin_delta;
        }
      }
  }
}

// The limits list really reaches the branches it is meant for, and the
// results stay finite.
TEST(EllipsometricBatch, LimitsGiveFiniteValues) {
  const named_list limits = lists().back();
  spectral_inputs in;
  in.resize(limits.entries.size(), points);
  for (int p = 0; p < points; ++p) in.take(limits.entries, static_cast<std::size_t>(p), wavenumber_at(p));
  std::vector<ellipsometric_values> out(points);
  optics_workspace ws;
  ASSERT_TRUE(basic_ellipse_calculation_batch(limits.entries, ws, in, 70.0f, out));
  for (const ellipsometric_values& v : out) {
    EXPECT_TRUE(std::isfinite(v.tan_psi) && std::isfinite(v.cos_delta) && std::isfinite(v.sin_delta));
    EXPECT_LE(std::fabs(v.cos_delta), 1.0f + 1e-5f);
  }
}

TEST(EllipsometricBatch, RefusesListsAndSizesThatDoNotFit) {
  const std::vector<computational_layer> L = {halfspace(1.5), halfspace(1.0)};
  spectral_inputs in;
  in.resize(L.size(), 4);
  for (int p = 0; p < 4; ++p) in.take(L, static_cast<std::size_t>(p), 10000.0f);
  optics_workspace ws;
  const ellipsometric_values mark{-7.0f, -7.0f, -7.0f};
  std::vector<ellipsometric_values> out(3, mark);  // one short
  EXPECT_FALSE(basic_ellipse_calculation_batch(L, ws, in, 45.0f, out));
  for (const ellipsometric_values& v : out) EXPECT_TRUE(same_bits(v, mark));
  out.assign(4, mark);
  const std::vector<computational_layer> one = {halfspace(1.5)};
  EXPECT_FALSE(basic_ellipse_calculation_batch(one, ws, in, 45.0f, out));
  spectral_inputs short_columns = in;
  short_columns.im_epsilon.pop_back();
  EXPECT_FALSE(basic_ellipse_calculation_batch(L, ws, short_columns, 45.0f, out));
  for (const ellipsometric_values& v : out) EXPECT_TRUE(same_bits(v, mark));
  // an empty grid is computed (nothing to write)
  spectral_inputs empty;
  empty.resize(L.size(), 0);
  EXPECT_TRUE(basic_ellipse_calculation_batch(L, ws, empty, 45.0f, std::span<ellipsometric_values>{}));
}

// Points that reflect nothing (matched media) among points that do, in the
// same vectors: the final values take their own branch lane by lane, bit for
// bit as the per-point kernel, with and without a plate of partial orders.
TEST(EllipsometricBatch, UnreflectedPointsAmongReflectedOnesEqualThePerPointKernel) {
  std::vector<computational_layer> plate = {halfspace(1.0), thick({1.5, 1e-6}, 0.1), halfspace(1.0)};
  plate[1].incoherent_all_reflections = false;
  plate[1].incoherent_reflection_factors = {1.0f, 0.9f, 0.7f, 0.5f, 0.0f, 0.0f, 0.0f};
  const std::vector<std::vector<computational_layer>> cases = {
      {halfspace(1.5), halfspace(1.0)}, {halfspace(1.0), film(1.5, 40e-7), halfspace(1.0)}, plate};
  for (const auto& base : cases) {
    std::vector<computational_layer> L = base;
    // every third point: every entry has the entrance's eps 1 (nothing reflected)
    auto set = [&](int p) {
      L = base;
      if (p % 3 == 0)
        for (computational_layer& e : L) {
          e.re_epsilon = 1.0f;
          e.im_epsilon = 0.0f;
        }
    };
    spectral_inputs in;
    in.resize(L.size(), points);
    for (int p = 0; p < points; ++p) {
      set(p);
      in.take(L, static_cast<std::size_t>(p), wavenumber_at(p));
    }
    for (float angle : {0.0f, 60.0f})
      for (batch_width width : {batch_width::sse2, batch_width::avx2, batch_width::best}) {
        std::vector<ellipsometric_values> batch(points);
        optics_workspace ws;
        ASSERT_TRUE(basic_ellipse_calculation_batch(L, ws, in, angle, batch, width));
        for (int p = 0; p < points; ++p) {
          set(p);
          optics_workspace single;
          const ellipsometric_values expected = basic_ellipse_calculation(L, single, wavenumber_at(p), angle);
          if (p % 3 == 0) {
            ASSERT_EQ(expected.tan_psi, 0.0f) << "the point must reflect nothing";
          }
          ASSERT_TRUE(same_bits(batch[static_cast<std::size_t>(p)], expected))
              << L.size() << " entries, angle " << angle << ", width " << static_cast<int>(width) << ", point " << p;
        }
      }
  }
}

// The part amplitude of the amplitude display types: every point, lane
// width, angle and polarisation gives bit for bit the per-point
// coherent_refl_trans (light from the part's upper medium) after
// compute_generalized_refractive_index_values, for each coherent part of the
// lists, the whole list taken as one range and a bare boundary.
TEST(EllipsometricBatch, PartAmplitudeEqualsThePerPointRecursion) {
  for (const named_list& named : lists()) {
    computational_list list = make_list(named.entries);
    const int N = list.size();
    std::vector<std::pair<int, int>> ranges = {{0, N - 1}, {N - 2, N - 1}};
    for (const an_interface& part : list.interface_list) ranges.emplace_back(part.layer_index_top, part.layer_index_bottom);
    spectral_inputs in;
    in.resize(static_cast<std::size_t>(N), points);
    for (int p = 0; p < points; ++p) {
      set_point(list.simple_layer_list, named.entries, p);
      in.take(list.simple_layer_list, static_cast<std::size_t>(p), wavenumber_at(p));
    }
    for (auto [i1, i2] : ranges)
      for (float angle : {0.0f, 45.0f, 70.0f, 95.0f})
        for (std::uint8_t pol : {0, 1})
          for (batch_width width : {batch_width::sse2, batch_width::avx2, batch_width::best}) {
            std::vector<cd> batch(points, {-7.0, -7.0});
            ASSERT_TRUE(coherent_reflection_batch(list, i1, i2, pol, in, angle, batch, width));
            for (int p = 0; p < points; ++p) {
              set_point(list.simple_layer_list, named.entries, p);
              const float x = wavenumber_at(p);
              compute_generalized_refractive_index_values(list, x, angle);
              cd r{-9.0, -9.0}, t;
              coherent_refl_trans(list, i1, i2, true, pol, x, r, t);
              const cd got = batch[static_cast<std::size_t>(p)];
              ASSERT_TRUE(std::bit_cast<std::uint64_t>(got.real()) == std::bit_cast<std::uint64_t>(r.real()) &&
                          std::bit_cast<std::uint64_t>(got.imag()) == std::bit_cast<std::uint64_t>(r.imag()))
                  << named.name << ", entries " << i1 << ".." << i2 << ", angle " << angle << ", pol " << int(pol)
                  << ", width " << static_cast<int>(width) << ", point " << p << ": " << got << " instead of " << r;
            }
          }
  }
}

TEST(EllipsometricBatch, PartAmplitudeRefusesWhatItCannotCompute) {
  computational_list list = make_list({halfspace(1.5), film(2.0, 50e-7), halfspace(1.0)});
  spectral_inputs in;
  in.resize(3, 4);
  for (int p = 0; p < 4; ++p) in.take(list.simple_layer_list, static_cast<std::size_t>(p), 10000.0f);
  const cd mark{-7.0, -7.0};
  std::vector<cd> out(4, mark), short_out(3, mark);
  EXPECT_FALSE(coherent_reflection_batch(list, 0, 2, 0, in, 45.0f, short_out));
  EXPECT_FALSE(coherent_reflection_batch(list, 0, 2, 2, in, 45.0f, out));  // no such polarisation
  for (auto [i1, i2] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{-1, 2}, std::pair{0, 3}})
    EXPECT_FALSE(coherent_reflection_batch(list, i1, i2, 0, in, 45.0f, out)) << i1 << ".." << i2;
  spectral_inputs short_columns = in;
  short_columns.rho_correction.pop_back();
  EXPECT_FALSE(coherent_reflection_batch(list, 0, 2, 0, short_columns, 45.0f, out));
  // the per-point recursion takes a scattering-loss formula's factors at every boundary
  list.scattering_loss_factor = [](double, double) { return 0.9; };
  EXPECT_FALSE(coherent_reflection_batch_applies(list, 0, 2));
  EXPECT_FALSE(coherent_reflection_batch(list, 0, 2, 0, in, 45.0f, out));
  for (const cd& v : out) EXPECT_EQ(v, mark);
  for (const cd& v : short_out) EXPECT_EQ(v, mark);
}

}  // namespace
