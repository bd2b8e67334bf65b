// The layer absorption computed over the whole grid against the local
// absorption recalculated point by point (the same values to 1e-12), on
// stacks with absorbing films, incoherent layers and rough interfaces, at
// normal and oblique incidence and from behind, s, p and their mean; the
// emission transfer's terms kept from source to source against a fresh
// computation whenever an input changes; and the absorptances of all layers
// at oblique incidence (s) against 1 - R - T of the characteristic matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "layers/batch_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "simulation/pl_absorption_distribution.h"
#include "simulation/local_absorption.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Materials of the stacks below; eps varies over the grid.
struct materials {
  dispersive_material air{"Air", 1.0f, 0.0f, 0.0f}, glass{"Glass", 2.25f, 0.01f, 0.0f},
      tco{"TCO", 3.6f, 0.05f, 0.02f}, absorber{"Absorber", 9.0f, 0.3f, 1.2f}, weak{"Weak", 4.0f, 0.1f, 0.05f},
      lossless{"Lossless", 4.4f, 0.0f, 0.0f}, back{"Back", -20.0f, 0.0f, 2.0f};
};

template <class L>
void add(Tlayer_controller& stack, dielectric_function_link& m, float thickness_cm) {
  auto layer = std::make_unique<L>();
  layer->df_ptr = &m;
  layer->thickness = thickness_cm;
  stack.the_list.push_back(std::move(layer));
}

void add_rough(Tlayer_controller& stack) {
  auto r = std::make_unique<roughness_layer>();
  ASSERT_TRUE(r->set_formula("0.97-X/2E6-Y/3000"));  // X wavenumber, Y angle
  stack.the_list.push_back(std::move(r));
}

// An included stack without a target: it adds nothing to the optics, but the
// stack's materials are then no longer read column by column.
void add_empty_inclusion(Tlayer_controller& stack) { stack.the_list.push_back(std::make_unique<sub_layer_stack>()); }

struct stack_case {
  const char* name;
  // builds the stack; `inclusion` adds an empty included stack before the exit medium
  std::function<void(Tlayer_controller&, materials&, bool inclusion)> build;
  int active_layer;    // item of the absorbing layer (light side first)
  const char* z_max;   // micrometres: beyond the last layer
};

const stack_case stack_cases[] = {
    {"films on a glass halfspace",
     [](Tlayer_controller& s, materials& m, bool inclusion) {
       add<halfspace>(s, m.air, 0.0f);
       add<thin_film>(s, m.weak, 60e-7f);
       add<thin_film>(s, m.lossless, 90e-7f);
       add<thin_film>(s, m.absorber, 120e-7f);
       if (inclusion) add_empty_inclusion(s);
       add<halfspace>(s, m.glass, 0.0f);
     },
     3, "1.2"},
    {"solar cell behind 1 mm glass, rough",
     [](Tlayer_controller& s, materials& m, bool inclusion) {
       add<halfspace>(s, m.air, 0.0f);
       add<thick_layer>(s, m.glass, 0.1f);
       add<thin_film>(s, m.tco, 400e-7f);
       add_rough(s);
       add<thin_film>(s, m.absorber, 300e-7f);
       add<thin_film>(s, m.back, 40e-7f);
       if (inclusion) add_empty_inclusion(s);
       add<halfspace>(s, m.air, 0.0f);
     },
     4, "1.2"},
    {"incoherent weak absorber between films",
     [](Tlayer_controller& s, materials& m, bool inclusion) {
       add<halfspace>(s, m.air, 0.0f);
       add<thin_film>(s, m.tco, 80e-7f);
       add<thick_layer>(s, m.weak, 0.002f);
       add<thin_film>(s, m.absorber, 30e-7f);
       if (inclusion) add_empty_inclusion(s);
       add<halfspace>(s, m.glass, 0.0f);
     },
     2, "20.4"},
};

// Sums of the local absorption's stored values over its depth points, point
// by point: its own recalculation at each wavenumber and polarisation.
double point_by_point_sum(TLocal_absorption& a, float wavenumber, int pol) {
  a.spec_min = wavenumber;
  a.spec_max = wavenumber + 1.0f;
  a.spec_points = 1;
  a.spec_unit = spec_unit_type::wavenumber;
  a.polarization_editor = pol;
  a.recalc();
  double sum = 0.0;
  for (float v : a.y_data) sum += v;
  return sum;
}

void expect_relative(double grid, double single, const std::string& where) {
  EXPECT_LE(std::abs(grid - single), 1e-12 * std::abs(single) + 1e-300) << where << ": " << grid << " vs " << single;
}

TEST(DepthGrid, LocalAbsorptionSumsEqualThePointByPointRecalculation) {
  configuration_still_ok = true;
  const std::vector<float> wavenumbers{8000.0f, 11111.1f, 14000.0f, 17500.5f, 21000.0f, 25000.0f, 31000.0f};
  for (const stack_case& c : stack_cases) {
    materials m;
    Tlayer_controller stack;
    c.build(stack, m, false);
    // depths over every entry: the exit medium, the layers, into the incidence medium
    for (const char* angle : {"0", "35", "150"}) {
      TLocal_absorption grid, single;
      for (TLocal_absorption* a : {&grid, &single}) {
        a->set_layer_stack(&stack);
        a->angle_editor = angle;
        a->z_min_editor = "-0.3";
        a->z_max_editor = c.z_max;
        a->z_points_editor = "301";
        a->polarization_editor = 0;
      }
      grid.controls_to_parameters();
      const std::uint8_t pols[2] = {0, 1};
      std::vector<double> sums(wavenumbers.size() * 2);
      ASSERT_TRUE(grid.depth_sums_grid(wavenumbers, pols, sums)) << c.name;
      for (std::size_t p = 0; p < wavenumbers.size(); ++p)
        for (int pol : {0, 1}) {
          const double expected = point_by_point_sum(single, wavenumbers[p], pol);
          EXPECT_GT(expected, 0.0);
          expect_relative(sums[2 * p + static_cast<std::size_t>(pol)], expected,
                          std::string(c.name) + " angle " + angle + " point " + std::to_string(p) + " pol " +
                              std::to_string(pol));
        }
    }
  }
}

TEST(DepthGrid, LayerAbsorptionSpectraEqualThePointByPointPath) {
  configuration_still_ok = true;
  for (const stack_case& c : stack_cases) {
    materials m;
    Tlayer_controller by_grid, by_points;
    c.build(by_grid, m, false);
    c.build(by_points, m, true);
    ASSERT_TRUE(by_grid.prepare_layer_list_new());
    ASSERT_TRUE(by_points.prepare_layer_list_new());
    layers::spectral_inputs columns;
    const float probe[] = {10000.0f};
    ASSERT_TRUE(by_grid.read_grid_columns(probe, 0.0f, columns));
    ASSERT_FALSE(by_points.read_grid_columns(probe, 0.0f, columns));  // the per-point path
    for (float angle : {0.0f, 40.0f})
      for (std::uint8_t pol : {0, 1, 2}) {
        const std::string where = std::string(c.name) + " angle " + std::to_string(angle) + " pol " + std::to_string(pol);
        std::unique_ptr<Tlayer_absorption> spectra[2];
        for (int k = 0; k < 2; ++k) {
          spectra[k] = pol == 2 && angle > 0.0f ? std::make_unique<Tcharge_carrier_generation>("A")
                                                : std::make_unique<Tlayer_absorption>("A");
          Tlayer_absorption& s = *spectra[k];
          s.layer_stack = k == 0 ? &by_grid : &by_points;
          s.set_range(350.0f, 1150.0f, 41, spec_unit_type::nanometer);
          s.active_layer = c.active_layer;
          s.sources = 37;
          s.polarization_type = pol;
          s.incidence_angle = angle;
          if (s.multiply_by_ie) {
            s.ie->field->set_range(300.0f, 1200.0f, 4, spec_unit_type::nanometer);
            s.ie->field->y_data = {0.5f, 0.9f, 0.8f, 0.2f};
          }
          s.recalc();
        }
        ASSERT_EQ(spectra[0]->y_data.size(), 41u);
        for (std::size_t i = 0; i < 41; ++i) {
          EXPECT_GT(spectra[1]->y_data[i], 0.0f) << where;
          expect_relative(spectra[0]->y_data[i], spectra[1]->y_data[i], where + " point " + std::to_string(i));
        }
        // the local absorption is left with the profile of the last point
        EXPECT_EQ(spectra[0]->absorption->y_data, spectra[1]->absorption->y_data) << where;
        EXPECT_EQ(spectra[0]->absorption->list->count(), spectra[1]->absorption->list->count()) << where;
      }
  }
}

// The transfer of one source, computed by an object that has seen nothing before.
float fresh_transfer(Tlayer_controller& stack, int active, int pol, float angle, bool front, double t, float x) {
  TPL_Absorption_distribution a;
  a.set_layer_stack(&stack);
  a.PL_active_layer = active;
  a.calc_lists(pol, angle, x);
  return a.calc_T(pol, front, t, x);
}

TEST(DepthGrid, EmissionTransferFollowsEveryInputFromSourceToSource) {
  configuration_still_ok = true;
  materials m;
  Tlayer_controller stack;
  stack_cases[0].build(stack, m, false);
  ASSERT_TRUE(stack.prepare_layer_list_new());
  TPL_Absorption_distribution a;
  a.set_layer_stack(&stack);
  a.PL_active_layer = 1;  // the weak absorber, read from the incidence medium
  a.calc_lists(0, 30.0f, 15000.0f);
  struct call {
    int active, pol;
    float angle;
    bool front;
    double t;
    float x;
  };
  // each row changes one input of the one before
  const call calls[] = {{1, 0, 30.0f, true, 10e-7, 15000.0f}, {1, 0, 30.0f, true, 40e-7, 15000.0f},
                        {1, 0, 30.0f, false, 40e-7, 15000.0f}, {1, 1, 30.0f, false, 40e-7, 15000.0f},
                        {1, 1, 30.0f, false, 40e-7, 19000.0f}, {1, 1, 50.0f, false, 40e-7, 19000.0f},
                        {3, 1, 50.0f, false, 40e-7, 19000.0f}, {3, 1, 50.0f, true, 5e-7, 19000.0f}};
  for (const call& c : calls) {
    a.PL_active_layer = c.active;
    a.angle = c.angle;
    const float got = a.calc_T(c.pol, c.front, c.t, c.x);
    const float expected = fresh_transfer(stack, c.active, c.pol, c.angle, c.front, c.t, c.x);
    EXPECT_GT(expected, 0.0f);
    EXPECT_EQ(got, expected) << c.active << " " << c.pol << " " << c.angle << " " << c.front << " " << c.t << " " << c.x;
  }
  // a new thickness of the active layer at the same wavenumber
  auto* absorber = dynamic_cast<simple_layer*>(stack.item(3));
  ASSERT_TRUE(absorber);
  absorber->thickness = 80e-7f;
  const float got = a.calc_T(1, true, 5e-7, 19000.0f);
  EXPECT_EQ(got, fresh_transfer(stack, 3, 1, 50.0f, true, 5e-7, 19000.0f));
}

// Oblique incidence on films (q, thickness cm; light side first) between a
// lossless incidence medium and a substrate by the characteristic matrices
// with tangential fields, eta = q (s) or eps / q (p), q = sqrt(eps - sin^2 theta):
// M_j = [[cos b, -i sin b / eta], [-i eta sin b, cos b]], b = 2 pi nu q d;
// (B, C) = prod M_j (1, eta_s), r = (eta_0 B - C) / (eta_0 B + C),
// T = 4 eta_0 Re eta_s / |eta_0 B + C|^2.
void oblique_rt(double theta, int pol, const std::vector<std::pair<cplx, double>>& films, cplx eps_s, double nu,
                double& R, double& T) {
  const double S = std::pow(std::sin(theta), 2);
  auto q_of = [&](cplx eps) {
    cplx q = std::sqrt(eps - S);
    return q.imag() < 0 ? -q : q;
  };
  auto eta = [&](cplx eps) { return pol == 0 ? q_of(eps) : eps / q_of(eps); };
  const double eta0 = eta(1.0).real();
  cplx m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  for (const auto& [eps, d] : films) {
    const cplx b = 2.0 * pi * nu * q_of(eps) * d, c = std::cos(b), s = std::sin(b), e = eta(eps);
    const cplx a11 = c, a12 = cplx(0, -1) * s / e, a21 = cplx(0, -1) * e * s, a22 = c;
    const cplx n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a22;
    const cplx n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a22;
    m11 = n11; m12 = n12; m21 = n21; m22 = n22;
  }
  const cplx es = eta(eps_s);
  const cplx B = m11 + m12 * es, C = m21 + m22 * es;
  R = std::norm((eta0 * B - C) / (eta0 * B + C));
  T = 4.0 * eta0 * es.real() / std::norm(eta0 * B + C);
}

// s only: the local absorption takes the absorbed power from the tangential
// field alone, which for p at oblique incidence leaves out the normal field
// component inside the absorbing films.
TEST(DepthGrid, AbsorptancesOfAllLayersAtObliqueIncidenceAddUpToOneMinusRMinusT) {
  configuration_still_ok = true;
  constant_material air{"Air", {1.0, 0.0}}, glass{"Glass", {2.25, 0.0}};
  constant_material first{"First", std::pow(cplx(2.0, 0.3), 2)}, middle{"Middle", {4.0, 0.0}},
      last{"Last", std::pow(cplx(1.8, 0.12), 2)};
  Tlayer_controller stack;
  add_layer<halfspace>(stack, air, 0.0f);
  add_layer<thin_film>(stack, first, 60e-7f);
  add_layer<thin_film>(stack, middle, 90e-7f);
  add_layer<thin_film>(stack, last, 120e-7f);
  add_layer<halfspace>(stack, glass, 0.0f);
  const double theta = 50.0 * pi / 180.0;
  for (int pol : {0}) {
    Tlayer_absorption a;
    a.layer_stack = &stack;
    a.set_range(400.0f, 900.0f, 6, spec_unit_type::nanometer);
    a.sources = 1500;
    a.incidence_angle = 50.0f;
    a.polarization_type = static_cast<std::uint8_t>(pol);
    std::vector<double> total(6, 0.0);
    for (int layer : {1, 2, 3}) {
      a.active_layer = layer;
      a.recalc();
      for (int i = 0; i < 6; ++i) total[static_cast<std::size_t>(i)] += a.y_data[static_cast<std::size_t>(i)];
      if (layer == 2) {
        for (float v : a.y_data) EXPECT_NEAR(v, 0.0, 1e-9);
      }
    }
    for (int i = 0; i < 6; ++i) {
      double R = 0, T = 0;
      oblique_rt(theta, pol, {{std::pow(cplx(2.0, 0.3), 2), 60e-7}, {4.0, 90e-7}, {std::pow(cplx(1.8, 0.12), 2), 120e-7}},
                 2.25, a.wavenumber_from_point(i), R, T);
      EXPECT_NEAR(total[static_cast<std::size_t>(i)], 1.0 - R - T, 2e-6) << "pol " << pol << " point " << i;
    }
  }
}

}  // namespace
