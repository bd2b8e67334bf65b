// Ellipsometric spectra and their stack average compute the whole grid per
// angle through the stack's ellipsometric grid; every value must be the one
// the point-by-point path gives (the stack prepared at the point, then its
// ellipsometric kernel per angle).
#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/tests/scoped_error_popups.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "layers/stack_kernel.h"
#include "optical_constants/material.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/ellipsometry_stack_average.h"
#include "simulation/layer_mix.h"

namespace {

struct sample : coating_materials {
  dispersive_material silicon{"Silicon", 15.0f, 1.5f, 0.3f};

  template <class L>
  static L* add(Tlayer_controller& stack, dielectric_function_link& m, float thickness_cm) {
    return append_layer<L>(stack, m, thickness_cm);
  }
  // A rough interface whose correction depends on wavenumber and angle.
  static void add_roughness(Tlayer_controller& stack) {
    auto r = std::make_unique<roughness_layer>();
    ASSERT_TRUE(r->set_formula("0.97-X/2E6-Y/3000"));
    stack.the_list.push_back(std::move(r));
  }
  // air / high 25 nm / metal 8 nm / rough / high 30 nm / low 80 nm /
  // 1 mm glass (incoherent) / rough / silicon
  void build_coated(Tlayer_controller& stack) {
    add<halfspace>(stack, air, 0.0f);
    add<thin_film>(stack, high, 25e-7f);
    add<thin_film>(stack, metal, 8e-7f);
    add_roughness(stack);
    add<thin_film>(stack, high, 30e-7f);
    add<thin_film>(stack, low, 80e-7f);
    add<thick_layer>(stack, glass, 0.1f);
    add_roughness(stack);
    add<halfspace>(stack, silicon, 0.0f);
  }
  // air / low 120 nm / silicon
  void build_oxide(Tlayer_controller& stack) {
    add<halfspace>(stack, air, 0.0f);
    add<thin_film>(stack, low, 120e-7f);
    add<halfspace>(stack, silicon, 0.0f);
  }
};

struct ellipse_point {
  float t = 0, c = 0, s = 0;
};

// One point the point-by-point way: at each angle the stack prepared at the
// point and that angle, then the kernel, weighted.
ellipse_point per_point(Tlayer_controller& stack, float x, const std::vector<float>& angles,
                        const std::vector<float>& weights) {
  ellipse_point sum;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    float t = 0, c = 0, s = 0;
    stack.prepare_wavenumber(x, angles[k]);
    stack.calculate_ellipse(x, angles[k], t, c, s);
    if (weights.empty()) return {t, c, s};
    sum.t += weights[k] * t;
    sum.c += weights[k] * c;
    sum.s += weights[k] * s;
  }
  return sum;
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

class EllipsometryGrid : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    configuration_still_ok = true;
  }
  void TearDown() override { configuration_still_ok = true; }
  sample m;
};

// A table of display types and angles, with and without an angle list: bit
// for bit the point-by-point values, and the angle and stack flip end as the
// point-by-point loop leaves them.
TEST_F(EllipsometryGrid, SpectraEqualThePointByPointValues) {
  Tlayer_controller stack{"Coated"};
  m.build_coated(stack);
  TEllipsometry e{"E"};
  e.layer_stack = &stack;
  e.set_range(300.0f, 1700.0f, 61, spec_unit_type::nanometer);
  struct angle_case {
    float start;
    std::vector<float> angles, weights;
  };
  const std::vector<angle_case> cases = {
      {0.0f, {}, {}},
      {45.0f, {}, {}},
      {70.0f, {}, {}},
      {70.0f, {65.0f, 70.0f, 75.0f}, {0.25f, 0.5f, 0.25f}},  // starts at a different angle than it ends
      {75.0f, {65.0f, 70.0f, 75.0f}, {0.25f, 0.5f, 0.25f}},
  };
  for (int type : {0, 1, 2, 5})
    for (const angle_case& ac : cases) {
      const std::string label = "type " + std::to_string(type) + ", angle " + std::to_string(ac.start) + ", " +
                                std::to_string(ac.angles.size()) + " list angles";
      e.spectrum_type = static_cast<std::uint8_t>(type);
      e.incidence_angle = ac.start;
      e.angle_distribution->set_no_points(static_cast<int>(ac.angles.size()));
      for (std::size_t k = 0; k < ac.angles.size(); ++k) {
        e.angle_distribution->set_angle(static_cast<int>(k + 1), ac.angles[k]);
        e.angle_distribution->set_weight(static_cast<int>(k + 1), ac.weights[k]);
      }
      stack.flip_stack = true;  // the spectrum sets it
      e.recalc();
      ASSERT_EQ(e.y_data.size(), 61u) << label;
      const float end_angle = ac.angles.empty() ? ac.start : ac.angles.back();
      EXPECT_EQ(e.incidence_angle, end_angle) << label;
      EXPECT_FALSE(stack.flip_stack) << label;

      ASSERT_TRUE(stack.prepare_layer_list(true));
      const std::vector<float> angles = ac.angles.empty() ? std::vector<float>{ac.start} : ac.angles;
      for (std::int32_t i = 0; i < e.no_points; ++i) {
        const float x = e.wavenumber_from_point(i);
        const ellipse_point v = per_point(stack, x, angles, ac.weights);
        const ellipsometry_channels expected = ellipsometry_display_values(type, v.t, v.c, v.s, end_angle);
        const std::size_t p = static_cast<std::size_t>(i);
        ASSERT_TRUE(same_bits(e.y_data[p], expected.a) && same_bits(e.delta_sim[p], expected.b))
            << label << ", point " << i << ": " << e.y_data[p] << " " << e.delta_sim[p] << " instead of "
            << expected.a << " " << expected.b;
      }
    }
}

// A stack whose items are not all plain layers (a superlattice) reads its
// materials point by point; the values are the same as point by point.
TEST_F(EllipsometryGrid, SuperlatticeStackEqualsThePointByPointValues) {
  Tlayer_controller stack{"Superlattice"};
  sample::add<halfspace>(stack, m.air, 0.0f);
  stack.the_list.push_back(std::make_unique<begin_superlattice>());
  static_cast<begin_superlattice*>(stack.the_list.back().get())->no_of_repetitions = 3;
  sample::add<thin_film>(stack, m.high, 20e-7f);
  sample::add<thin_film>(stack, m.low, 35e-7f);
  stack.the_list.push_back(std::make_unique<end_superlattice>());
  sample::add<halfspace>(stack, m.silicon, 0.0f);
  TEllipsometry e{"E"};
  e.layer_stack = &stack;
  e.spectrum_type = 0;
  e.incidence_angle = 70.0f;
  e.set_range(400.0f, 900.0f, 21, spec_unit_type::nanometer);
  e.recalc();
  ASSERT_TRUE(stack.prepare_layer_list(true));
  for (std::int32_t i = 0; i < e.no_points; ++i) {
    const ellipse_point v = per_point(stack, e.wavenumber_from_point(i), {70.0f}, {});
    EXPECT_TRUE(same_bits(e.y_data[static_cast<std::size_t>(i)], v.t)) << i;
    EXPECT_TRUE(same_bits(e.delta_sim[static_cast<std::size_t>(i)], v.c)) << i;
  }
}

// The rough interfaces (their factor follows the angle) are evaluated at the
// list's angle: a list holding only 70 degrees (weight 1) gives the spectrum at
// 70 degrees, whatever angle the spectrum was set to before.
TEST_F(EllipsometryGrid, AngleListPreparesRoughInterfacesAtItsAngle) {
  Tlayer_controller stack{"Coated"};
  m.build_coated(stack);
  TEllipsometry at70{"at 70"}, listed{"listed"};
  for (TEllipsometry* e : {&at70, &listed}) {
    e->layer_stack = &stack;
    e->spectrum_type = 1;
    e->set_range(400.0f, 900.0f, 21, spec_unit_type::nanometer);
  }
  at70.incidence_angle = 70.0f;
  at70.recalc();
  listed.incidence_angle = 0.0f;
  listed.angle_distribution->set_no_points(1);
  listed.angle_distribution->set_angle(1, 70.0f);
  listed.angle_distribution->set_weight(1, 1.0f);
  listed.recalc();
  ASSERT_EQ(listed.y_data.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_TRUE(same_bits(listed.y_data[i], at70.y_data[i])) << i;
    EXPECT_TRUE(same_bits(listed.delta_sim[i], at70.delta_sim[i])) << i;
  }
}

// The stack average: weights times each stack's point-by-point values, with
// and without an angle list.
TEST_F(EllipsometryGrid, StackAverageEqualsThePointByPointValues) {
  Tlayer_controller coated{"Coated"}, oxide{"Oxide"};
  m.build_coated(coated);
  m.build_oxide(oxide);
  for (int n_angles : {0, 2}) {
    TEllipsometry_layer_average avg{"Average"};
    avg.spectrum_type = 1;  // Psi and Delta in degrees
    avg.incidence_angle = 70.0f;
    std::vector<float> angles{70.0f}, weights;
    if (n_angles) {
      avg.angle_distribution->set_no_points(2);
      avg.angle_distribution->set_angle(1, 60.0f);
      avg.angle_distribution->set_angle(2, 75.0f);
      avg.angle_distribution->set_weight(1, 0.4f);
      avg.angle_distribution->set_weight(2, 0.6f);
      angles = {60.0f, 75.0f};
      weights = {0.4f, 0.6f};
    }
    avg.the_layer_list->add_stack(&coated, 0.3f);
    avg.the_layer_list->add_stack(&oxide, 0.7f);
    avg.set_range(400.0f, 1200.0f, 29, spec_unit_type::nanometer);  // recalculates
    avg.incidence_angle = 70.0f;  // as set before a list angle was computed
    avg.recalc();
    std::vector<float> psi(29, 0.0f), delta(29, 0.0f);
    Tlayer_controller* stacks[2] = {&coated, &oxide};
    const float stack_weights[2] = {0.3f, 0.7f};
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(stacks[k]->prepare_layer_list(true));
      for (std::size_t i = 0; i < 29; ++i) {
        const float x = avg.wavenumber_from_point(static_cast<std::int32_t>(i));
        const ellipse_point v = per_point(*stacks[k], x, angles, weights);
        constexpr double deg = 180.0 / std::numbers::pi;
        psi[i] += stack_weights[k] * static_cast<float>(std::atan(static_cast<double>(v.t)) * deg);
        delta[i] += stack_weights[k] * static_cast<float>(delta_degrees(v.c, v.s));
      }
    }
    for (std::size_t i = 0; i < 29; ++i) {
      EXPECT_TRUE(same_bits(avg.y_data[i], psi[i])) << n_angles << " angles, point " << i;
      EXPECT_TRUE(same_bits(avg.delta_sim[i], delta[i])) << n_angles << " angles, point " << i;
    }
    EXPECT_EQ(avg.incidence_angle, angles.back());
  }
}

// The amplitude display types (10: r_s, 11: r_p of the one coherent part,
// real part in the first channel, imaginary part in the second) compute the
// grid at once; each value must be the one the point-by-point path gives:
// the stack prepared at the point and angle, then the amplitude recursion.
// A table of stacks (plain items read by columns; a superlattice read point
// by point; a scattering-loss formula, which the batch leaves to the
// point-by-point recursion) and angles.
TEST_F(EllipsometryGrid, AmplitudeTypesEqualThePointByPointValues) {
  struct stack_case {
    std::string name;
    std::unique_ptr<Tlayer_controller> stack;
  };
  std::vector<stack_case> stacks;
  {
    // air / high 25 nm / metal 8 nm / rough / high 30 nm / low 80 nm / silicon
    auto s = std::make_unique<Tlayer_controller>("Coherent");
    sample::add<halfspace>(*s, m.air, 0.0f);
    sample::add<thin_film>(*s, m.high, 25e-7f);
    sample::add<thin_film>(*s, m.metal, 8e-7f);
    sample::add_roughness(*s);
    sample::add<thin_film>(*s, m.high, 30e-7f);
    sample::add<thin_film>(*s, m.low, 80e-7f);
    sample::add<halfspace>(*s, m.silicon, 0.0f);
    stacks.push_back({"coherent", std::move(s)});
  }
  {
    auto s = std::make_unique<Tlayer_controller>("Superlattice");
    sample::add<halfspace>(*s, m.air, 0.0f);
    s->the_list.push_back(std::make_unique<begin_superlattice>());
    static_cast<begin_superlattice*>(s->the_list.back().get())->no_of_repetitions = 3;
    sample::add<thin_film>(*s, m.high, 20e-7f);
    sample::add<thin_film>(*s, m.metal, 5e-7f);
    s->the_list.push_back(std::make_unique<end_superlattice>());
    sample::add<halfspace>(*s, m.silicon, 0.0f);
    stacks.push_back({"superlattice", std::move(s)});
  }
  {
    auto s = std::make_unique<Tlayer_controller>("Scattering loss");
    m.build_oxide(*s);
    s->use_scattering_loss_formula = true;
    s->scattering_loss_formula = "0.98-X/4E6";
    s->compute_scattering_loss_formula();
    stacks.push_back({"scattering loss", std::move(s)});
  }
  for (stack_case& sc : stacks)
    for (int type : {10, 11})
      for (float angle : {0.0f, 70.0f, 95.0f}) {
        const std::string label = sc.name + ", type " + std::to_string(type) + ", angle " + std::to_string(angle);
        Tlayer_controller& stack = *sc.stack;
        TEllipsometry e{"E"};
        e.layer_stack = &stack;
        e.spectrum_type = static_cast<std::uint8_t>(type);
        e.incidence_angle = angle;
        e.set_range(300.0f, 1700.0f, 23, spec_unit_type::nanometer);
        std::fill(e.y_data.begin(), e.y_data.end(), -7.0f);
        e.recalc();
        ASSERT_EQ(e.y_data.size(), 23u) << label;
        ASSERT_TRUE(stack.prepare_layer_list_new()) << label;
        layers::computational_list& comp = stack.comp;
        ASSERT_EQ(comp.interface_list.size(), 1u) << label;
        ASSERT_EQ(static_cast<bool>(comp.scattering_loss_factor), sc.name == "scattering loss") << label;
        const layers::an_interface part = comp.interface_list.front();
        for (std::int32_t i = 0; i < e.no_points; ++i) {
          const float x = e.wavenumber_from_point(i);
          stack.prepare_wavenumber(x, angle);
          layers::compute_generalized_refractive_index_values(comp, x, angle);
          layers::complex r, t;
          layers::coherent_refl_trans(comp, part.layer_index_top, part.layer_index_bottom, true, type == 10 ? 0 : 1,
                                      x, r, t);
          const std::size_t p = static_cast<std::size_t>(i);
          ASSERT_TRUE(same_bits(e.y_data[p], static_cast<float>(r.real())) &&
                      same_bits(e.delta_sim[p], static_cast<float>(r.imag())))
              << label << ", point " << i << ": " << e.y_data[p] << " " << e.delta_sim[p] << " instead of " << r;
        }
      }
}

// Independent check of the amplitude types on a bare substrate at 70 degrees
// (from air, n_a = 1): the Fresnel coefficients as ratios of the tangential
// electric fields, with cos t = sqrt(1 - (sin 70 / N)^2) (Im N cos t >= 0),
//   r_s = (cos 70 - N cos t) / (cos 70 + N cos t),
//   r_p = (cos t - N cos 70) / (cos t + N cos 70)
// (the textbook r_p with the opposite sign: the tangential field of the
// reflected p wave is counted along the interface, not along its own
// direction); both equal (1 - N)/(1 + N) at normal incidence.
TEST_F(EllipsometryGrid, AmplitudeTypesOfABareSubstrateAreTheFresnelCoefficients) {
  for (dielectric_function_link* substrate : {static_cast<dielectric_function_link*>(&m.glass),
                                              static_cast<dielectric_function_link*>(&m.silicon)}) {
    Tlayer_controller stack{"Bare"};
    sample::add<halfspace>(stack, m.air, 0.0f);
    sample::add<halfspace>(stack, *substrate, 0.0f);
    for (int type : {10, 11}) {
      TEllipsometry e{"E"};
      e.layer_stack = &stack;
      e.spectrum_type = static_cast<std::uint8_t>(type);
      e.incidence_angle = 70.0f;
      e.set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
      e.recalc();
      for (std::int32_t i = 0; i < e.no_points; ++i) {
        const float x = e.wavenumber_from_point(i);
        float re = 0, im = 0;
        substrate->df_interpol(x, re, im);
        const std::complex<double> N = std::sqrt(std::complex<double>(re, im));
        const double th = 70.0 * std::numbers::pi / 180.0;
        const std::complex<double> sin_t = std::sin(th) / N;
        std::complex<double> cos_t = std::sqrt(1.0 - sin_t * sin_t);
        if ((N * cos_t).imag() < 0.0) cos_t = -cos_t;
        const double ci = std::cos(th);
        const std::complex<double> r = type == 10 ? (ci - N * cos_t) / (ci + N * cos_t)
                                                  : (cos_t - N * ci) / (cos_t + N * ci);
        const std::size_t p = static_cast<std::size_t>(i);
        EXPECT_NEAR(e.y_data[p], r.real(), 2e-6) << "type " << type << ", point " << i;
        EXPECT_NEAR(e.delta_sim[p], r.imag(), 2e-6) << "type " << type << ", point " << i;
      }
    }
  }
}

}  // namespace
