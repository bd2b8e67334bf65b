// The recalculation computes the stack over the whole grid in one pass where
// that is possible; every value must be the one the point-by-point path gives
// (the stack prepared at the point, its kernel per polarisation).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/tests/scoped_error_popups.h"
#include "layers/batch_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/angle_scan.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

struct coated_glass : coating_materials {
  dispersive_material prism{"Prism", 11.7f, 0.0f, 0.0f};
  Tlayer_controller stack;

  template <class L>
  L* add(dielectric_function_link& m, float thickness_cm) {
    return append_layer<L>(stack, m, thickness_cm);
  }
  // entrance / high 25 nm / metal 10 nm / high 30 nm / low 80 nm / 4 mm
  // glass (incoherent) / air
  void build(dielectric_function_link& entrance) {
    add<halfspace>(entrance, 0.0f);
    add<thin_film>(high, 25e-7f);
    add<thin_film>(metal, 10e-7f);
    add<thin_film>(high, 30e-7f);
    add<thin_film>(low, 80e-7f);
    add<thick_layer>(glass, 0.4f);
    add<halfspace>(air, 0.0f);
  }
};

// R and T of s and p at one point, the way the point-by-point path gets them.
struct point_intensities {
  float Rs = 0, Ts = 0, Rp = 0, Tp = 0;
};
point_intensities per_point(Tlayer_controller& stack, float x, float angle) {
  point_intensities r;
  stack.prepare_wavenumber_new(x, angle);
  stack.compute_r_t(x, angle, 0, r.Rs, r.Ts);
  stack.compute_r_t(x, angle, 1, r.Rp, r.Tp);
  return r;
}

float expected_value(TSpectrum_simulation& s, const point_intensities& r, float x) {
  if (s.polarization_type == 2)
    return mixed_spectrum_value(s.spectrum_type, s.polarization_field->interpol(x), r.Rs, r.Ts, r.Rp, r.Tp);
  return s.polarization_type == 0 ? spectrum_value_of_type(s.spectrum_type, r.Rs, r.Ts)
                                  : spectrum_value_of_type(s.spectrum_type, r.Rp, r.Tp);
}

class BatchRecalculation : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    configuration_still_ok = true;
  }
  void TearDown() override { configuration_still_ok = true; }

  // Recalculates and compares every point with the point-by-point values.
  void expect_point_by_point(Tlayer_controller& stack, const std::string& label) {
    s.recalc();
    ASSERT_EQ(s.y_data.size(), static_cast<std::size_t>(s.no_points)) << label;
    ASSERT_TRUE(stack.prepare_layer_list_new()) << label;
    for (std::int32_t i = 0; i < s.no_points; ++i) {
      const float x = s.wavenumber_from_point(i);
      const float expected = expected_value(s, per_point(stack, x, s.incidence_angle), x);
      ASSERT_EQ(s.y_data[static_cast<std::size_t>(i)], expected) << label << " point " << i;
    }
  }

  coated_glass g;
  TSpectrum_simulation s{"R"};
};

// A table of spectrum types, polarisations and angles on a stack the batch
// kernel computes: bit for bit the point-by-point values.
TEST_F(BatchRecalculation, EveryTypePolarisationAndAngleGivesThePointByPointValues) {
  g.build(g.air);
  s.layer_stack = &g.stack;
  s.set_range(300.0f, 2500.0f, 157, spec_unit_type::nanometer);
  ASSERT_TRUE(layers::compute_r_t_batch_applies(g.stack.comp));
  // An s-fraction that changes over the grid.
  for (std::size_t i = 0; i < s.polarization_field->y_data.size(); ++i)
    s.polarization_field->y_data[i] = 0.2f + 0.6f * static_cast<float>(i) / 157.0f;

  const char* type_names[] = {"R", "T", "ATR", "-log T", "-log R", "1-R-T"};
  for (std::uint8_t type : {0, 1, 3, 4, 5})
    for (std::uint8_t pol : {0, 1, 2})
      for (float angle : {0.0f, 60.0f}) {
        s.spectrum_type = type;
        s.polarization_type = pol;
        s.incidence_angle = angle;
        expect_point_by_point(g.stack, std::string(type_names[type]) + " pol " + std::to_string(pol) + " angle " +
                                           std::to_string(angle));
      }
  // Light from the other side (angle above 90 degrees).
  s.spectrum_type = 0;
  s.polarization_type = 2;
  s.incidence_angle = 150.0f;
  expect_point_by_point(g.stack, "R from the back");
  // Physics still holds: R + T <= 1 with an absorbing metal film.
  s.incidence_angle = 0.0f;
  s.spectrum_type = 5;
  s.recalc();
  for (float a : s.y_data) EXPECT_GT(a, 0.0f);
}

TEST_F(BatchRecalculation, ManipulationFormulaIsAppliedToEveryPoint) {
  g.build(g.air);
  s.layer_stack = &g.stack;
  s.formula_editor = "2*Y";
  s.set_range(400.0f, 2000.0f, 41, spec_unit_type::nanometer);
  for (std::uint8_t pol : {0, 2}) {
    s.polarization_type = pol;
    s.recalc();
    ASSERT_TRUE(g.stack.prepare_layer_list_new());
    for (std::int32_t i = 0; i < s.no_points; ++i) {
      const float x = s.wavenumber_from_point(i);
      const float R = expected_value(s, per_point(g.stack, x, 0.0f), x);
      EXPECT_EQ(s.y_data[static_cast<std::size_t>(i)], 2.0f * R) << "point " << i;
    }
  }
}

// An angle list: the weighted sum over the angles per point, in list order,
// and the angle field ends at the list's last angle as before.
TEST_F(BatchRecalculation, AngleListSumsThePerAngleValues) {
  g.build(g.air);
  s.layer_stack = &g.stack;
  s.set_range(400.0f, 2000.0f, 53, spec_unit_type::nanometer);
  s.angle_distribution->set_no_points(3);
  const float angles[] = {40.0f, 50.0f, 60.0f}, weights[] = {0.25f, 0.5f, 0.3f};
  for (int k = 1; k <= 3; ++k) {
    s.angle_distribution->set_angle(k, angles[k - 1]);
    s.angle_distribution->set_weight(k, weights[k - 1]);
  }
  for (std::uint8_t type : {0, 1, 5})
    for (std::uint8_t pol : {0, 1, 2}) {
      s.spectrum_type = type;
      s.polarization_type = pol;
      s.incidence_angle = 5.0f;
      s.recalc();
      EXPECT_EQ(s.incidence_angle, 60.0f);
      ASSERT_TRUE(g.stack.prepare_layer_list_new());
      for (std::int32_t i = 0; i < s.no_points; ++i) {
        const float x = s.wavenumber_from_point(i);
        point_intensities sum;
        for (int k = 0; k < 3; ++k) {
          const point_intensities r = per_point(g.stack, x, angles[k]);
          sum.Rs += weights[k] * r.Rs;
          sum.Ts += weights[k] * r.Ts;
          sum.Rp += weights[k] * r.Rp;
          sum.Tp += weights[k] * r.Tp;
        }
        ASSERT_EQ(s.y_data[static_cast<std::size_t>(i)], expected_value(s, sum, x))
            << "type " << int(type) << " pol " << int(pol) << " point " << i;
      }
    }
}

// A spectrum's formula reads the simulated values of the spectrum before it
// in the list, point by point.
TEST_F(BatchRecalculation, FormulaReadsTheSpectrumBeforeIt) {
  g.build(g.air);
  Tspectra_list list;
  auto* r = static_cast<TSpectrum_simulation*>(list.new_item("R,T,ATR"));
  auto* t = static_cast<TSpectrum_simulation*>(list.new_item("R,T,ATR"));
  ASSERT_TRUE(r && t);
  r->change_name("Rsim");
  t->change_name("Tsim");
  for (TSpectrum_simulation* x : {r, t}) {
    x->layer_stack = &g.stack;
    x->Ty_field::set_range(500.0f, 1500.0f, 21, spec_unit_type::nanometer);
  }
  t->spectrum_type = 1;
  t->formula_editor = "Y+RSIM(SIMULATED)";
  list.update_data();  // fills the formula tables
  list.update_data();
  ASSERT_TRUE(g.stack.prepare_layer_list_new());
  for (std::int32_t i = 0; i < t->no_points; ++i) {
    const float x = t->wavenumber_from_point(i);
    const point_intensities p = per_point(g.stack, x, 0.0f);
    EXPECT_EQ(r->y_data[static_cast<std::size_t>(i)], p.Rs);
    const double expected = static_cast<double>(p.Ts) + static_cast<double>(r->interpol(x));
    EXPECT_EQ(t->y_data[static_cast<std::size_t>(i)], static_cast<float>(expected)) << "point " << i;
    // Energy: R + T of the lossy stack stays below 1.
    EXPECT_LT(t->y_data[static_cast<std::size_t>(i)], 1.0f);
  }
}

// The other kinds of spectrum hand their formula the values of the spectra
// before them as well: a pure peak fit without peaks (0 at every point) then
// shows the spectrum before it, an angle scan that spectrum's value at the
// scan's wavenumber.
TEST_F(BatchRecalculation, FormulasOfOtherKindsReadTheSpectrumBeforeThem) {
  g.build(g.air);
  Tspectra_list list;
  auto* r = static_cast<TSpectrum_simulation*>(list.new_item("R,T,ATR"));
  auto* peaks = static_cast<TSpectrum_simulation*>(list.new_item("Pure peak fit"));
  auto* scan = dynamic_cast<Tangle_scan*>(list.new_item("Angle scan"));
  ASSERT_TRUE(r && peaks && scan);
  r->change_name("Rsim");
  r->layer_stack = &g.stack;
  r->Ty_field::set_range(500.0f, 1500.0f, 21, spec_unit_type::nanometer);
  peaks->Ty_field::set_range(500.0f, 1500.0f, 41, spec_unit_type::nanometer);
  peaks->formula_editor = "Y+RSIM(SIMULATED)";
  scan->layer_stack = &g.stack;
  scan->set_scan(0.8f, spec_unit_type::micron, 0.0f, 80.0f, 9);
  scan->formula_editor = "RSIM(SIMULATED)";
  list.update_data();  // fills the formula tables
  list.update_data();
  for (std::int32_t i = 0; i < peaks->no_points; ++i) {
    const float x = peaks->wavenumber_from_point(i);
    EXPECT_EQ(peaks->y_data[static_cast<std::size_t>(i)], r->interpol(x)) << "point " << i;
  }
  const float at_scan = r->interpol(12500.0f);  // 0.8 micron
  EXPECT_GT(at_scan, 0.0f);
  for (float v : scan->y_data) EXPECT_EQ(v, at_scan);
}

// ATR replaces the entrance medium at every point: the same as a stack whose
// entrance halfspace is the ATR element.
TEST_F(BatchRecalculation, AtrTakesThePointByPointPath) {
  g.build(g.air);
  coated_glass with_prism;
  with_prism.build(with_prism.prism);
  s.layer_stack = &g.stack;
  s.spectrum_type = 2;
  s.atr_n = 11.7f;
  s.set_range(2000.0f, 8000.0f, 31, spec_unit_type::wavenumber);
  for (std::uint8_t pol : {0, 1, 2})
    for (float angle : {10.0f, 45.0f}) {
      s.polarization_type = pol;
      s.incidence_angle = angle;
      s.recalc();
      ASSERT_TRUE(with_prism.stack.prepare_layer_list_new());
      for (std::int32_t i = 0; i < s.no_points; ++i) {
        const float x = s.wavenumber_from_point(i);
        EXPECT_EQ(s.y_data[static_cast<std::size_t>(i)],
                  expected_value(s, per_point(with_prism.stack, x, angle), x))
            << "pol " << int(pol) << " angle " << angle << " point " << i;
      }
    }
}

// Stacks the batch kernel refuses (a layer of varying thickness, a
// scattering-loss formula) keep the point-by-point path and its values.
TEST_F(BatchRecalculation, StacksTheBatchKernelRefusesStillWork) {
  g.add<halfspace>(g.air, 0.0f);
  g.add<thin_film>(g.high, 25e-7f);
  g.add<var_thick_layer>(g.low, 500e-7f)->thickness_variation = 20e-7f;
  g.add<thick_layer>(g.glass, 0.4f);
  g.add<halfspace>(g.air, 0.0f);
  s.layer_stack = &g.stack;
  s.set_range(400.0f, 2000.0f, 29, spec_unit_type::nanometer);
  ASSERT_FALSE(layers::compute_r_t_batch_applies(g.stack.comp));
  for (std::uint8_t pol : {0, 2}) {
    s.polarization_type = pol;
    s.incidence_angle = 30.0f;
    expect_point_by_point(g.stack, "variable thickness pol " + std::to_string(pol));
  }

  coated_glass lossy;
  lossy.build(lossy.air);
  lossy.stack.use_scattering_loss_formula = true;
  lossy.stack.scattering_loss_formula = "0.9";
  lossy.stack.compute_scattering_loss_formula();
  s.layer_stack = &lossy.stack;
  s.polarization_type = 0;
  s.incidence_angle = 0.0f;
  s.recalc();
  ASSERT_FALSE(layers::compute_r_t_batch_applies(lossy.stack.comp));
  expect_point_by_point(lossy.stack, "scattering loss");
}

// A rough interface whose factor follows the angle is evaluated at each
// angle of the list: a list holding only 60 degrees (weight 1) gives the
// spectrum at 60 degrees, on a stack the batch kernel computes and on one it
// refuses, whatever angle the spectrum was set to before.
TEST_F(BatchRecalculation, AngleListPreparesRoughInterfacesAtEachAngle) {
  auto rough = [](Tlayer_controller& stack) {
    auto r = std::make_unique<roughness_layer>();
    ASSERT_TRUE(r->set_formula("0.97-X/2E6-Y/3000"));  // X wavenumber, Y angle
    stack.the_list.push_back(std::move(r));
  };
  coated_glass batch, refused;
  batch.add<halfspace>(batch.air, 0.0f);
  batch.add<thin_film>(batch.high, 25e-7f);
  rough(batch.stack);
  batch.add<thin_film>(batch.low, 80e-7f);
  batch.add<thick_layer>(batch.glass, 0.4f);
  batch.add<halfspace>(batch.air, 0.0f);
  refused.add<halfspace>(refused.air, 0.0f);
  refused.add<thin_film>(refused.high, 25e-7f);
  rough(refused.stack);
  refused.add<var_thick_layer>(refused.low, 500e-7f)->thickness_variation = 20e-7f;
  refused.add<thick_layer>(refused.glass, 0.4f);
  refused.add<halfspace>(refused.air, 0.0f);
  for (coated_glass* g2 : {&batch, &refused})
    for (std::uint8_t pol : {0, 2}) {
      const std::string label = std::string(g2 == &batch ? "batch" : "refused") + " pol " + std::to_string(pol);
      TSpectrum_simulation at60{"at 60"}, listed{"listed"};
      for (TSpectrum_simulation* t : {&at60, &listed}) {
        t->layer_stack = &g2->stack;
        t->polarization_type = pol;
        t->set_range(400.0f, 2000.0f, 29, spec_unit_type::nanometer);
      }
      at60.incidence_angle = 60.0f;
      at60.recalc();
      listed.incidence_angle = 0.0f;
      listed.angle_distribution->set_no_points(1);
      listed.angle_distribution->set_angle(1, 60.0f);
      listed.angle_distribution->set_weight(1, 1.0f);
      listed.recalc();
      ASSERT_TRUE(g2->stack.prepare_layer_list_new()) << label;
      ASSERT_EQ(layers::compute_r_t_batch_applies(g2->stack.comp), g2 == &batch) << label;
      ASSERT_EQ(listed.y_data.size(), at60.y_data.size()) << label;
      for (std::size_t i = 0; i < at60.y_data.size(); ++i)
        ASSERT_EQ(listed.y_data[i], at60.y_data[i]) << label << " point " << i;
    }
}

// The points' wavenumbers are kept from one recalculation to the next: a new
// start, end, number of points or unit must be seen by the next one, in the
// spectrum and in its deviation from the measured values.
TEST_F(BatchRecalculation, ChangedRangeIsSeenByTheNextRecalculation) {
  g.build(g.air);
  s.layer_stack = &g.stack;
  // measured values rising over the grid, in wavenumbers
  std::vector<float> measured(301);
  for (std::size_t i = 0; i < measured.size(); ++i) measured[i] = 0.001f * static_cast<float>(i);
  s.experiment->set_data(2000.0f, 30000.0f, measured);
  struct range {
    float min, max;
    std::int32_t n;
    spec_unit_type unit;
  };
  using enum spec_unit_type;
  const range ranges[] = {{400.0f, 2000.0f, 41, nanometer},  {500.0f, 2000.0f, 41, nanometer},
                          {500.0f, 2100.0f, 41, nanometer},  {500.0f, 2100.0f, 57, nanometer},
                          {500.0f, 2100.0f, 57, wavenumber}, {400.0f, 2000.0f, 41, nanometer}};
  for (const range& r : ranges) {
    const std::string label = std::to_string(r.min) + " .. " + std::to_string(r.max) + " / " + std::to_string(r.n);
    s.set_range(r.min, r.max, r.n, r.unit);
    expect_point_by_point(g.stack, label);
    ASSERT_EQ(s.difference_data.size(), static_cast<std::size_t>(r.n)) << label;
    for (std::int32_t i = 0; i < r.n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      ASSERT_EQ(s.difference_data[k], s.y_data[k] - s.experiment->interpol(s.wavenumber_from_point(i)))
          << label << " point " << i;
    }
  }
}

}  // namespace
