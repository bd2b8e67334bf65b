// The glazing thermal values (EN 673, EN 410 / ISO 9050 / DIN 67507, pane
// temperatures, ISO 13837, the simple g, NFRC / ISO 15099, ISO 52022-3)
// on glazings whose optics are given in closed form: every glass surface
// reflects r = ((n-1)/(n+1))^2, every pane transmits tau_i inside, gaps are
// gas. The expected values are worked out here from the standards'
// formulas, step by step, not taken from the code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/word_table.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/temperature_settings.h"
#include "integral_quantities/u_parameter_dialog.h"
#include "core/recording_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

constexpr double sigma = 5.670373e-8;

// ----- an incoherent glazing in closed form ---------------------------------

// Reflectance from the exterior side (rf), from the room side (rb) and
// transmittance of an element; elements combine with all multiple reflections.
struct element {
  double rf = 0, rb = 0, t = 1;
};
element combine(const element& ext, const element& room) {
  const double d = 1.0 - ext.rb * room.rf;
  return {ext.rf + ext.t * ext.t * room.rf / d, room.rb + room.t * room.t * ext.rb / d, ext.t * room.t / d};
}

struct gas_data {
  std::string name = "Air";
  float density = 1.232f, viscosity = 1.761e-5f, conductivity = 2.496e-2f, heat = 1008.0f;  // EN 673, 10 C
  double molar_mass = 28.97;                                                                    // ISO 15099
  bool argon = false;
};
gas_data en673_argon() {
  gas_data g;
  g.name = "Argon";
  g.density = 1.699f;
  g.viscosity = 2.164e-5f;
  g.conductivity = 1.684e-2f;
  g.heat = 519.0f;
  g.molar_mass = 39.948;
  g.argon = true;
  return g;
}

// Panes of glass (thick layers) separated by gas gaps (thick layers), between
// two air halfspaces. pane_mm and gap_mm are listed from the exterior.
struct glazing_stack : iq_layer_stack {
  std::vector<float> pane_mm, gap_mm;
  std::vector<gas_data> gases;
  // Surface reflectance of a bare glass face and internal transmittance.
  std::function<double(float)> surface_r = [](float) { return 0.0426; };
  std::function<double(float)> tau_i = [](float) { return 0.9; };
  // Extra reflectance of individual sections (infrared coatings), by section.
  std::function<double(int section, float wn)> section_r;
  int calls = 0;

  // Entries from the room side: halfspace, pane N+1, gap N, ..., pane 1, halfspace.
  int panes() const { return static_cast<int>(pane_mm.size()); }
  int thick_layer_count() const override { return 2 * panes() - 1; }
  bool thick_layer_is_gas(int j) const override { return j % 2 == 1; }
  int layer_count() const override { return 2 * panes() + 1; }
  layer_entry layer(int j) const override {
    layer_entry e;
    if (j <= 0 || j >= layer_count() - 1) {
      e.simple = true;
      e.material_name = "Air";
      return e;
    }
    e.simple = true;
    e.coherent = false;
    e.thick_index = j - 1;
    const int from_room = (j - 1) / 2;  // pane or gap counted from the room side
    if ((j - 1) % 2 == 0) {
      e.material_name = "Glass";
      e.thickness = pane_mm[static_cast<std::size_t>(panes() - 1 - from_room)] / 10.0f;
    } else {
      const int k = panes() - 1 - from_room;  // gap number from the exterior
      const gas_data& g = gases[static_cast<std::size_t>(k - 1)];
      e.gas = true;
      e.material_name = g.name;
      e.thickness = gap_mm[static_cast<std::size_t>(k - 1)] / 10.0f;
      e.density = g.density;
      e.dynamic_viscosity = g.viscosity;
      e.thermal_conductivity = g.conductivity;
      e.specific_heat = g.heat;
    }
    return e;
  }
  gas_state gas_properties(int j, bool iso52022, float T) const override {
    const layer_entry e = layer(j);
    gas_state s;
    if (!e.gas) return s;
    const int k = panes() - 1 - (j - 1) / 2;
    const gas_data& g = gases[static_cast<std::size_t>(k - 1)];
    if (iso52022) {
      // ISO 52022-3 linear laws around 293 K (air and argon).
      const double d = T - 293.0;
      if (g.argon) {
        s.density = static_cast<float>(1.6612 - 0.00566 * d);
        s.dynamic_viscosity = static_cast<float>(2.208e-5 + 0.0064e-5 * d);
        s.thermal_conductivity = static_cast<float>(1.684e-2 + 0.00005 * d);
        s.specific_heat_capacity = 519.0f;
      } else {
        s.density = static_cast<float>(1.189 - 0.0044 * d);
        s.dynamic_viscosity = static_cast<float>(1.811e-5 + 0.0049e-5 * d);
        s.thermal_conductivity = static_cast<float>(2.57e-2 + 0.00008 * d);
        s.specific_heat_capacity = 1008.0f;
      }
      return s;
    }
    // ISO 15099 pure gases.
    s.density = static_cast<float>(101325.0 * g.molar_mass / (8314.462618 * T));
    if (g.argon) {
      s.thermal_conductivity = static_cast<float>(2.285e-3 + 5.149e-5 * T);
      s.dynamic_viscosity = static_cast<float>(3.379e-6 + 6.451e-8 * T);
      s.specific_heat_capacity = 521.9285f;
    } else {
      s.thermal_conductivity = static_cast<float>(2.873e-3 + 7.76e-5 * T);
      s.dynamic_viscosity = static_cast<float>(3.723e-6 + 4.94e-8 * T);
      s.specific_heat_capacity = static_cast<float>(1002.737 + 1.2324e-2 * T);
    }
    return s;
  }

  // Section j lies between thick layers j-1 and j (section 0 at the room).
  element section(int j, float wn) const {
    const double r = section_r ? section_r(j, wn) : surface_r(wn);
    return {r, r, 1.0 - r};
  }
  element thick(int j, float wn) const { return {0, 0, thick_layer_is_gas(j) ? 1.0 : tau_i(wn)}; }
  element part(int first, int last, float wn) const {
    element e = section(last, wn);
    for (int j = last - 1; j >= first; --j) e = combine(combine(e, thick(j, wn)), section(j, wn));
    return e;
  }
  void compute_r_t(float wn, float angle, int, float& r, float& t) override {
    compute_partial_r_t(0, thick_layer_count(), wn, angle, 0, r, t);
  }
  void compute_partial_r_t(int first, int last, float wn, float angle, int, float& r, float& t) override {
    ++calls;
    const element e = part(first, last, wn);
    r = static_cast<float>(angle < 90.0f ? e.rf : e.rb);
    t = static_cast<float>(e.t);
    last_wn = wn;
  }
  double net_flow(int k) const override {
    // Light from the exterior; inside gas layer k: forward I = T_ext / (1 -
    // Rb_ext Rf_room), backward I Rf_room.
    const element ext = part(k + 1, thick_layer_count(), last_wn), room = part(0, k, last_wn);
    const double forward = ext.t / (1.0 - ext.rb * room.rf);
    return forward * (1.0 - room.rf);
  }
  float last_wn = 10000.0f;
};

struct one_spectrum : iq_spectrum {
  iq_layer_stack* stack = nullptr;
  std::function<float(float)> data = [](float) { return 0.8f; };
  std::string name() const override { return "glazing"; }
  float interpol(float wn) const override { return data(wn); }
  float experiment_interpol(float wn) const override { return data(wn) - 0.1f; }
  iq_layer_stack* layer_stack() override { return stack; }
};

// Closed form of one pane: a slab with faces r and internal transmittance ti.
element pane_closed_form(double r, double ti) {
  const double d = 1.0 - r * r * ti * ti;
  const double R = r + (1 - r) * (1 - r) * r * ti * ti / d;
  return {R, R, (1 - r) * (1 - r) * ti / d};
}

class Glazing : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    ensure_color_factors();
    message_board().clear();
  }
  template <class Q>
  void attach(Q& q, glazing_stack& s) {
    spectrum_.stack = &s;
    q.the_spectrum_object = &spectrum_;
  }
  static void fix_emissivities(u& q, float e) {
    for (int i = 1; i <= 103; ++i) q.set_emissivity(i, e);
  }
  one_spectrum spectrum_;
};

glazing_stack double_glazing(gas_data g = {}, float gap_mm = 12.7f) {
  glazing_stack s;
  s.pane_mm = {3.0f, 3.0f};
  s.gap_mm = {gap_mm};
  s.gases = {g};
  return s;
}
glazing_stack triple_glazing(gas_data g = {}, float gap_mm = 12.7f) {
  glazing_stack s;
  s.pane_mm = {3.0f, 3.0f, 3.0f};
  s.gap_mm = {gap_mm, gap_mm};
  s.gases = {g, g};
  return s;
}

// EN 673 gap conductance worked out by hand: Gr = 9.81 s^3 dT rho^2/(Tm mu^2),
// Pr = mu c/lambda, Nu = max(1, A (Gr Pr)^n), hg = Nu lambda/s.
double en673_hg(const gas_data& g, double s, double dt, double tm, double a = 0.035, double n = 0.38) {
  const double gr = 9.81 * s * s * s * dt * g.density * g.density / (tm * g.viscosity * g.viscosity);
  const double pr = g.viscosity * g.heat / g.conductivity;
  const double nu = std::max(1.0, a * std::pow(gr * pr, n));
  return nu * g.conductivity / s;
}
// Radiative conductance of two grey faces: 4 sigma Tm^3 / (1/e1 + 1/e2 - 1),
// with the Stefan-Boltzmann constant as EN 673 writes it (5.67e-8).
double radiative_h(double tm, double e1, double e2) { return 4.0 * 5.67e-8 * tm * tm * tm / (1 / e1 + 1 / e2 - 1); }

// ----- EN 673 ------------------------------------------------------------

TEST_F(Glazing, EffectiveEmissivityFollowsTheEn673RatioTable) {
  struct c {
    float normal, effective;
  };
  for (c v : {c{0.5f, 0.5f}, c{0.03f, 0.0366f}, c{0.02f, 1.24f * 0.02f}, c{0.89f, 0.89f * 0.94f}, c{0.2f, 0.22f},
              c{0.15f, 0.15f * 1.12f}, c{0.95f, 0.95f * (0.94f - 0.06f * 0.01f / 0.09f)}})
    EXPECT_NEAR(u::effective_emissivity(v.normal), v.effective, 2e-6f) << v.normal;
}

TEST_F(Glazing, SurfaceEmissivityComesFromThe30InfraredReflectances) {
  // Surface 3 (room-side pane's face toward the gap, section 1 of a double
  // glazing) carries a coating with R = 0.96 over the whole infrared: eps_n = 0.04.
  glazing_stack s = double_glazing();
  s.section_r = [](int j, float wn) { return (j == 1 && wn < 2000.0f) ? 0.96 : 0.0426; };
  u q;
  attach(q, s);
  q.compute();
  ASSERT_TRUE(q.valid_result) << q.failure;
  EXPECT_NEAR(q.eps[2], u::effective_emissivity(0.04f), 1e-6f);        // surface 3
  EXPECT_NEAR(q.eps[0], u::effective_emissivity(1 - 0.0426f), 1e-6f);  // uncoated faces
  EXPECT_NEAR(q.eps[1], q.eps[0], 1e-7f);
  EXPECT_NEAR(q.eps[3], q.eps[0], 1e-7f);
  EXPECT_NEAR(q.get_internal_quantity("Emissivity 3"), q.eps[2], 0.0f);
  EXPECT_EQ(q.get_internal_quantity("emissivity 0"), 0.0f);
  // A fixed emissivity stays through compute.
  q.set_emissivity(3, 0.04f);
  EXPECT_FALSE(q.compute_eps[2]);
  s.section_r = nullptr;
  q.compute();
  EXPECT_EQ(q.eps[2], 0.04f);
}

// A spectrum that carries U-value settings of its own.
struct spectrum_with_own_settings : one_spectrum {
  std::array<float, 103> eps{};
  std::array<bool, 103> computed{};
  bool own_emissivity_settings(std::array<float, 103>& e, std::array<bool, 103>& c) const override {
    e = eps;
    c = computed;
    return true;
  }
};

TEST_F(Glazing, UValueTakesTheEmissivitySettingsOfTheSpectrumsOwnUObject) {
  // Double glazing, bare faces (R = 0.0426 over the infrared). The
  // spectrum's own settings: surface 1 computed, surfaces 2 and 4 fixed at
  // 0.837, surface 3 a low-e face fixed at 0.04; the quantity's own: all
  // fixed at 0.6 (which must not be used while it takes the spectrum's).
  glazing_stack s = double_glazing();
  spectrum_with_own_settings sp;
  sp.stack = &s;
  sp.eps.fill(0.837f);
  sp.computed.fill(false);
  sp.computed[0] = true;
  sp.eps[2] = 0.04f;
  u q;
  fix_emissivities(q, 0.6f);
  q.the_spectrum_object = &sp;
  q.take_emissivity_settings_from_spectrum = true;
  q.compute();
  ASSERT_TRUE(q.valid_result) << q.failure;
  EXPECT_NEAR(q.eps[0], u::effective_emissivity(1 - 0.0426f), 1e-6f);
  EXPECT_TRUE(q.compute_eps[0]);
  EXPECT_EQ(q.eps[1], 0.837f);
  EXPECT_EQ(q.eps[2], 0.04f);
  EXPECT_FALSE(q.compute_eps[2]);
  // EN 673, one gap of 12.7 mm air with 15 K (Nu = 1), Tm = 283 K.
  const double hr = radiative_h(283.0, 0.837, 0.04), hg = 2.496e-2 / 0.0127;
  const double expected = 1.0 / (1 / 7.7 + 1 / 25.0 + 1 / (hr + hg) + 0.006);
  EXPECT_NEAR(q.thevalue, expected, 1e-5 * expected);
  // Not asked to: the quantity keeps its own settings.
  u own;
  fix_emissivities(own, 0.6f);
  own.the_spectrum_object = &sp;
  own.compute();
  EXPECT_EQ(own.eps[2], 0.6f);
  const double hr_own = radiative_h(283.0, 0.6, 0.6);
  EXPECT_NEAR(own.thevalue, 1.0 / (1 / 7.7 + 1 / 25.0 + 1 / (hr_own + hg) + 0.006), 1e-5 * expected);
  // A spectrum that carries none leaves the quantity's own settings.
  one_spectrum plain;
  plain.stack = &s;
  q.the_spectrum_object = &plain;
  fix_emissivities(q, 0.6f);
  q.compute();
  EXPECT_EQ(q.eps[2], 0.6f);
}

TEST_F(Glazing, ClearDoubleAndTripleGlazingUValuesStepByStep) {
  // 3 mm clear glass, 12.7 mm gaps, uncoated faces (0.837), vertical,
  // ti - ta = 15 K around Tm = 283 K, hi 7.7 and he 25 (2011 rule).
  for (bool argon : {false, true}) {
    const gas_data g = argon ? en673_argon() : gas_data{};
    // Double: one gap with the whole 15 K.
    glazing_stack s2 = double_glazing(g);
    u q2;
    fix_emissivities(q2, 0.837f);
    attach(q2, s2);
    q2.compute();
    ASSERT_TRUE(q2.valid_result) << q2.failure;
    const double hr = radiative_h(283.0, 0.837, 0.837);  // 3.70 W/(m2K)
    const double hg = en673_hg(g, 0.0127, 15.0, 283.0);   // Nu = 1 (Gr Pr ~ 4300 air, ~ 6000 argon)
    EXPECT_NEAR(q2.hr_u[1], hr, 1e-5 * hr);
    EXPECT_NEAR(q2.hg_u[1], hg, 1e-5 * hg);
    EXPECT_NEAR(hg, g.conductivity / 0.0127, 1e-9);  // conduction only at this width
    const double u2 = 1.0 / (1 / 7.7 + 1 / 25.0 + 1 / (hr + hg) + 0.006);
    EXPECT_NEAR(q2.thevalue, u2, 1e-5 * u2) << argon;
    EXPECT_EQ(q2.hi, 7.7f);
    EXPECT_EQ(q2.he, 25.0f);
    // Triple: two equal gaps share the 15 K equally in every pass.
    glazing_stack s3 = triple_glazing(g);
    u q3;
    fix_emissivities(q3, 0.837f);
    attach(q3, s3);
    q3.compute();
    ASSERT_TRUE(q3.valid_result) << q3.failure;
    const double hg3 = en673_hg(g, 0.0127, 7.5, 283.0);
    EXPECT_NEAR(q3.dt_u[1], 7.5f, 1e-5f);
    const double u3 = 1.0 / (1 / 7.7 + 1 / 25.0 + 2 / (hr + hg3) + 0.009);
    EXPECT_NEAR(q3.thevalue, u3, 1e-5 * u3) << argon;
  }
  // The clear double glazing with air lies at the 2.8 .. 2.9 W/(m2K) that
  // glazing tables print for 4-12-4 and similar.
  glazing_stack s = double_glazing();
  u q;
  fix_emissivities(q, 0.837f);
  attach(q, s);
  q.compute();
  EXPECT_GT(q.thevalue, 2.75f);
  EXPECT_LT(q.thevalue, 2.95f);
  EXPECT_EQ(q.the_unit, "W/(m\xC2\xB2K)");
  EXPECT_EQ(q.gas[1], "Air  (12.7 mm)");
  EXPECT_EQ(q.pane[2], "Group 2 (3.0 mm)");
}

TEST_F(Glazing, WideGapConvectsAndTiltMirrorsWithSwappedClimates) {
  // 20 mm argon: Gr Pr is large enough for convection when heat flows upwards.
  const gas_data ar = en673_argon();
  glazing_stack s = double_glazing(ar, 20.0f);
  u q;
  fix_emissivities(q, 0.1f);
  attach(q, s);
  q.compute();
  const double hg = en673_hg(ar, 0.02, 15.0, 283.0);
  EXPECT_GT(hg, ar.conductivity / 0.02 * 1.01);  // Nu above 1
  EXPECT_NEAR(q.hg_u[1], hg, 1e-5 * hg);
  // Horizontal skylight (tilt 0): A 0.16, n 0.28.
  q.tilt_angle = 0.0f;
  q.compute();
  EXPECT_NEAR(q.hg_u[1], en673_hg(ar, 0.02, 15.0, 283.0, 0.16, 0.28), 1e-4);
  // Tilt 60 with a warm room equals tilt 120 with the climates swapped.
  q.tilt_angle = 60.0f;
  q.compute();
  const float forward = q.thevalue;
  float a = 0, n = 0;
  u::get_a_n(60.0f, a, n);
  EXPECT_NEAR(a, 0.10f - 0.065f / 3.0f, 1e-7f);
  EXPECT_NEAR(n, 0.31f + 0.07f / 3.0f, 1e-7f);
  std::swap(q.ti, q.ta);
  q.tilt_angle = 120.0f;
  q.compute();
  EXPECT_NEAR(q.thevalue, forward, 1e-6f);
  // Heat flowing downwards (the exterior warmer, vertical): no convection.
  q.tilt_angle = 90.0f;
  q.compute();
  EXPECT_NEAR(q.hg_u[1], ar.conductivity / 0.02, 1e-5);
  // Equal temperatures: Nu = 1.
  q.ta = q.ti;
  q.compute();
  EXPECT_NEAR(q.hg_u[1], ar.conductivity / 0.02, 1e-5);
}

TEST_F(Glazing, UValueWithoutSpectrumGapDataOrTooManyGapsIsInvalid) {
  u q;
  q.compute();
  EXPECT_FALSE(q.valid_result);
  EXPECT_EQ(q.pane[1], "Group 1 (0.0 mm)");
  glazing_stack s = double_glazing();
  s.gases[0].viscosity = 0.0f;
  attach(q, s);
  q.compute();
  EXPECT_FALSE(q.valid_result);
  EXPECT_NE(q.failure.find("gap 1"), std::string::npos);
  glazing_stack many;
  many.pane_mm.assign(52, 3.0f);
  many.gap_mm.assign(51, 10.0f);
  many.gases.assign(51, gas_data{});
  attach(q, many);
  q.compute();
  EXPECT_FALSE(q.valid_result);
  // A single pane: U = 1/(1/hi + 1/he + d).
  glazing_stack single;
  single.pane_mm = {4.0f};
  attach(q, single);
  q.compute();
  ASSERT_TRUE(q.valid_result);
  EXPECT_NEAR(q.thevalue, 1.0 / (1 / 7.7 + 1 / 25.0 + 0.004), 1e-5);
}

// ----- EN 410 g-value family -----------------------------------------------

TEST_F(Glazing, SinglePaneGValueAndItsMembers) {
  // Wavelength-independent optics: the weighted sums are the pane's values.
  glazing_stack s;
  s.pane_mm = {3.0f};
  const element p = pane_closed_form(0.0426, 0.9);
  const double alpha = 1 - p.rf - p.t;
  g_en410 q;
  attach(q, s);
  q.compute();
  ASSERT_TRUE(q.valid_result);
  EXPECT_NEAR(q.t_e, p.t, 2e-6);
  EXPECT_NEAR(q.r_e, p.rf, 2e-6);
  EXPECT_NEAR(q.ae_u[1], alpha, 2e-6);
  const double qi = alpha * 7.7 / 32.7;
  EXPECT_NEAR(q.qi, qi, 2e-6);
  EXPECT_NEAR(q.thevalue, p.t + qi, 2e-6);
  for (const char* name : {"g (ISO 9050)", "g (DIN 67507)"}) {
    auto other = create_integral_quantity(name);
    attach(*dynamic_cast<u*>(other.get()), s);
    other->compute();
    EXPECT_NEAR(other->thevalue, q.thevalue, 3e-6) << name;  // the tables differ, the optics do not
  }
  auto b = create_integral_quantity("b (DIN 67507)");
  auto gd = create_integral_quantity("g (DIN 67507)");
  attach(*dynamic_cast<u*>(b.get()), s);
  attach(*dynamic_cast<u*>(gd.get()), s);
  b->compute();
  gd->compute();
  EXPECT_EQ(b->thevalue, gd->thevalue / 0.8f);
}

TEST_F(Glazing, DoubleAndTripleGlazingPaneAbsorptancesAndQi) {
  // Per pane (r 0.0426, tau_i 0.9) from the closed form; pane absorptances
  // by the EN 410 multiple-reflection formulas, qi by the resistances.
  const element p = pane_closed_form(0.0426, 0.9);
  const double a = 1 - p.rf - p.t;
  // Double glazing.
  {
    glazing_stack s = double_glazing();
    g_en410 q;
    fix_emissivities(q, 0.837f);
    attach(q, s);
    q.compute();
    ASSERT_TRUE(q.valid_result);
    const double d = 1 - p.rb * p.rf;
    const double a1 = a + a * p.t * p.rf / d, a2 = a * p.t / d;
    EXPECT_NEAR(q.ae_u[1], a1, 3e-6);
    EXPECT_NEAR(q.ae_u[2], a2, 3e-6);
    const element whole = combine(p, p);
    EXPECT_NEAR(q.t_e, whole.t, 2e-6);
    EXPECT_NEAR(q.ae_u[1] + q.ae_u[2], 1 - q.r_e - q.t_e, 3e-6);
    // Lambda = 1/(d1 + d2 + 1/(hg + hr)); qi = ((a1 + a2)/he + a2/Lambda)/(1/hi + 1/he + 1/Lambda).
    const double h = radiative_h(283.0, 0.837, 0.837) + 2.496e-2 / 0.0127;
    const double lambda = 1 / (0.006 + 1 / h);
    const double qi = ((a1 + a2) / 25 + a2 / lambda) / (1 / 7.7 + 1 / 25.0 + 1 / lambda);
    EXPECT_NEAR(q.qi, qi, 3e-6);
    EXPECT_NEAR(q.thevalue, whole.t + qi, 4e-6);
    // The members of the same computation.
    auto check = [&](const char* name, double expected) {
      auto m = create_integral_quantity(name);
      auto* mu = dynamic_cast<u*>(m.get());
      fix_emissivities(*mu, 0.837f);
      attach(*mu, s);
      m->compute();
      EXPECT_TRUE(m->valid_result) << name;
      EXPECT_NEAR(m->thevalue, expected, 4e-6) << name;
    };
    check("qi (EN 410)", qi);
    check("qe (EN 410)", a1 + a2 - qi);
    check("Abs. 1st pane (EN 410)", a1);
    check("Abs. 2nd pane (ISO 9050)", a2);
    check("Abs. 3rd pane (EN 410)", 0.0);
    check("b (EN 410)", (whole.t + qi) / 0.8);
    // tau_v of the spectrum's data (0.8 everywhere) over g.
    check("Selectivity (EN 410)", 0.8 / (whole.t + qi));
  }
  // Triple glazing: the three-pane formulas.
  {
    glazing_stack s = triple_glazing();
    g_en410 q;
    fix_emissivities(q, 0.837f);
    attach(q, s);
    q.compute();
    ASSERT_TRUE(q.valid_result);
    const double R1b = p.rb, R2 = p.rf, R2b = p.rb, R3 = p.rf, T1 = p.t, T2 = p.t;
    const double D = (1 - R1b * R2) * (1 - R2b * R3) - T2 * T2 * R1b * R3;
    const double a3 = T1 * T2 * a / D, a2 = T1 * (a * (1 - R2b * R3) + T2 * a * R3) / D,
                 a1 = a + T1 * a * (R2 * (1 - R2b * R3) + T2 * T2 * R3) / D;
    EXPECT_NEAR(q.ae_u[1], a1, 3e-6);
    EXPECT_NEAR(q.ae_u[2], a2, 3e-6);
    EXPECT_NEAR(q.ae_u[3], a3, 3e-6);
    // Conductances between pane centres, half of the middle pane in each.
    const double h = radiative_h(283.0, 0.837, 0.837) + 2.496e-2 / 0.0127;
    const double l1 = 1 / (0.003 + 0.0015 + 1 / h), l2 = 1 / (0.0015 + 0.003 + 1 / h);
    EXPECT_NEAR(q.delta_u[1], l1, 1e-4);
    const double qi = (a1 * (1 / 25.0) + a2 * (1 / 25.0 + 1 / l1) + a3 * (1 / 25.0 + 1 / l1 + 1 / l2)) /
                      (1 / 25.0 + 1 / 7.7 + 1 / l1 + 1 / l2);
    EXPECT_NEAR(q.qi, qi, 3e-6);
  }
}

TEST_F(Glazing, SelectivityOfZeroGAndMissingSpectrumAreInvalid) {
  glazing_stack s;
  s.pane_mm = {3.0f};
  s.surface_r = [](float) { return 1.0; };  // a mirror: g = 0
  selectivity_en410 q;
  attach(q, s);
  q.compute();
  EXPECT_FALSE(q.valid_result);
  qi_en410 none;
  none.compute();
  EXPECT_FALSE(none.valid_result);
}

// ----- pane temperatures ---------------------------------------------------

TEST_F(Glazing, PaneTemperaturesFollowSeriesResistancesAndMirror) {
  // Single pane, no sun: the air-to-air steady state.
  glazing_stack single;
  single.pane_mm = {4.0f};
  first_pane_temperature t1;
  attach(t1, single);
  t1.input_power = 0.0f;
  t1.compute();
  ASSERT_TRUE(t1.valid_result);
  EXPECT_NEAR(t1.thevalue, (23 * 275.5 + 8 * 290.5) / 31.0, 1e-4);
  EXPECT_EQ(t1.the_unit, "K");
  // Double glazing whose panes absorb nothing: ta .. ti divided in proportion
  // to the resistances 1/he, 1/h1 and 1/hi.
  glazing_stack s = double_glazing();
  s.tau_i = [](float) { return 1.0; };
  first_pane_temperature p1;
  second_pane_temperature p2;
  third_pane_temperature p3;
  for (first_pane_temperature* q : std::vector<first_pane_temperature*>{&p1, &p2, &p3}) {
    fix_emissivities(*q, 0.837f);
    attach(*q, s);
    q->compute();
  }
  ASSERT_TRUE(p1.valid_result && p2.valid_result);
  const double h1 = radiative_h(283.0, 0.837, 0.837) + 2.496e-2 / 0.0127;
  const double total = 1 / 23.0 + 1 / h1 + 1 / 8.0;
  EXPECT_NEAR(p1.thevalue, 275.5 + 15 * (1 / 23.0) / total, 2e-4);
  EXPECT_NEAR(p2.thevalue, 275.5 + 15 * (1 / 23.0 + 1 / h1) / total, 2e-4);
  EXPECT_FALSE(p3.valid_result);
  EXPECT_EQ(p3.thevalue, 0.0f);
  p3.flag_kelvin = false;
  p3.compute();
  EXPECT_EQ(p3.thevalue, -273.15f);
  EXPECT_EQ(p3.the_unit, "\xC2\xB0" "C");
  // Celsius changes only the result.
  p1.flag_kelvin = false;
  const float kelvin = p2.thevalue;
  p1.compute();
  EXPECT_NEAR(p1.thevalue + 273.15f, 275.5 + 15 * (1 / 23.0) / total, 2e-4);
  EXPECT_EQ(p1.ti, 290.5f);
  // Symmetric glazing, hi = he and the climates swapped: the temperatures mirror.
  s.tau_i = [](float) { return 0.9; };
  first_pane_temperature a, b;
  second_pane_temperature a2, b2;
  for (first_pane_temperature* q : std::vector<first_pane_temperature*>{&a, &b, &a2, &b2}) {
    fix_emissivities(*q, 0.837f);
    attach(*q, s);
    q->hi = q->he = 15.0f;
    q->input_power = 0.0f;
  }
  std::swap(b.ti, b.ta);
  std::swap(b2.ti, b2.ta);
  for (first_pane_temperature* q : std::vector<first_pane_temperature*>{&a, &b, &a2, &b2}) q->compute();
  // Swapping maps T to ti + ta - T pane by pane; the symmetric glazing
  // also mirrors: the swapped pane 1 takes the temperature of pane 2.
  EXPECT_NEAR(a.thevalue + b.thevalue, 290.5 + 275.5, 1e-4);
  EXPECT_NEAR(a2.thevalue + b2.thevalue, 290.5 + 275.5, 1e-4);
  EXPECT_NEAR(b.thevalue, a2.thevalue, 1e-4);
  EXPECT_LT(a.thevalue, a2.thevalue);
  (void)kelvin;
}

TEST_F(Glazing, PaneTemperaturesUnderSunBalanceTheAbsorbedPower) {
  glazing_stack s = triple_glazing(en673_argon());
  first_pane_temperature p1;
  second_pane_temperature p2;
  third_pane_temperature p3;
  std::vector<first_pane_temperature*> qs{&p1, &p2, &p3};
  for (auto* q : qs) {
    fix_emissivities(*q, 0.837f);
    attach(*q, s);
    q->compute();
    ASSERT_TRUE(q->valid_result);
  }
  // Absorbed power = heat passed on to both sides, pane by pane.
  const double P = 1200, t[5] = {275.5, p1.thevalue, p2.thevalue, p3.thevalue, 290.5};
  const double h[4] = {23.0, p1.h_gas_u[1], p1.h_gas_u[2], 8.0};
  for (int p = 1; p <= 3; ++p)
    EXPECT_NEAR(p1.ae_u[static_cast<std::size_t>(p)] * P, h[p - 1] * (t[p] - t[p - 1]) + h[p] * (t[p] - t[p + 1]), 1e-3) << p;
}

// ----- simple g and ISO 13837 ----------------------------------------------

TEST_F(Glazing, SimpleGValue) {
  const element p = pane_closed_form(0.0426, 0.9);
  const double a = 1 - p.rf - p.t;
  glazing_stack single;
  single.pane_mm = {3.0f};
  g q;
  attach(q, single);
  q.hi = 3.0f;  // the single pane uses 8/31 whatever hi holds
  q.compute();
  ASSERT_TRUE(q.valid_result);
  EXPECT_NEAR(q.thevalue, p.t + a * 8 / 31.0, 2e-6);
  // Double glazing whose inner pane absorbs nothing.
  glazing_stack s = double_glazing();
  s.tau_i = [](float) { return 0.9; };
  g d;
  attach(d, s);
  d.hi = 8.0f;
  d.delta = 2.5f;
  d.compute();
  ASSERT_TRUE(d.valid_result);
  const double den = 1 - p.rb * p.rf;
  const double a1 = a + a * p.t * p.rf / den, a2 = a * p.t / den;
  const double qi = ((a1 + a2) / 23 + a2 / 2.5) / (1 / 2.5 + 1 / 8.0 + 1 / 23.0);
  EXPECT_NEAR(d.thevalue, combine(p, p).t + qi, 3e-6);
  glazing_stack three = triple_glazing();
  attach(d, three);
  d.compute();
  EXPECT_TRUE(d.valid_result);
  EXPECT_EQ(d.thevalue, 0.0f);
}

TEST_F(Glazing, Iso13837NeedsItsTableAndRefusesAThirdGap) {
  color_factors& cf = *the_color_factors;
  const auto saved = cf.iso_13837_table2_e_prime;
  glazing_stack single;
  single.pane_mm = {3.0f};
  total_trans__A_V1_ISO_13837 v1;
  attach(v1, single);
  v1.compute();
  if (!cf.has_iso_13837_solar_table(2)) {
    EXPECT_FALSE(v1.valid_result);
  }
  // A flat table (weights summing to 1) stands in for the standard's.
  for (int i = 1; i <= 95; ++i) cf.iso_13837_table2_e_prime[static_cast<std::size_t>(i)] = 1.0f / 95.0f;
  struct restore {
    color_factors& cf;
    decltype(cf.iso_13837_table2_e_prime) saved;
    ~restore() { cf.iso_13837_table2_e_prime = saved; }
  } r{cf, saved};
  if (!weights_loaded(cf, weighting_table::solar_iso13837_a)) GTEST_SKIP() << "table loading is not exposed";
  const element p = pane_closed_form(0.0426, 0.9);
  const double a = 1 - p.rf - p.t;
  v1.compute();
  ASSERT_TRUE(v1.valid_result) << v1.failure;
  EXPECT_NEAR(v1.thevalue, p.t + a * 8 / 29.0, 3e-6);
  total_trans__A_V4_ISO_13837 v4;
  attach(v4, single);
  v4.compute();
  EXPECT_NEAR(v4.thevalue, p.t + a * 8 / 154.0, 3e-6);
  glazing_stack four;
  four.pane_mm.assign(4, 3.0f);
  four.gap_mm.assign(3, 12.0f);
  four.gases.assign(3, gas_data{});
  attach(v1, four);
  language = 1;
  v1.compute();
  EXPECT_FALSE(v1.valid_result);
  EXPECT_EQ(v1.thevalue, 0.0f);
  EXPECT_EQ(message_board().last_line(), "Too many gas layers in the stack. Please correct!");
}

// ----- NFRC / ISO 15099 ----------------------------------------------------

// Heat passed from pane p to its neighbours with the solver's own final
// coefficients (film or gap plus half panes, series resistances).
double passed_on(const nfrc_ufactor& q, int p) {
  const int panes = q.gas_count + 1;
  const double left = p == 1 ? (q.theta(1) - q.theta_amb) / q.r0 : (q.theta(p) - q.theta(p - 1)) / q.r(p - 1);
  const double right = p == panes ? (q.theta(p) - q.theta_room) / q.r(panes) : (q.theta(p) - q.theta(p + 1)) / q.r(p);
  return left + right;
}

TEST_F(Glazing, NfrcSolutionsCloseTheirEnergyBalance) {
  for (int gaps : {0, 1, 2}) {
    glazing_stack s;
    s.pane_mm.assign(static_cast<std::size_t>(gaps + 1), 3.0f);
    s.gap_mm.assign(static_cast<std::size_t>(gaps), 12.7f);
    s.gases.assign(static_cast<std::size_t>(gaps), en673_argon());
    for (const char* name : {"NFRC U-value", "NFRC U-value (summer)", "NFRC SHGC", "NFRC SHGC (winter)"}) {
      auto q = create_integral_quantity(name);
      auto* n = dynamic_cast<nfrc_ufactor*>(q.get());
      fix_emissivities(*n, 0.84f);
      attach(*n, s);
      q->compute();
      ASSERT_TRUE(q->valid_result) << name << " " << n->failure;
      for (int p = 1; p <= gaps + 1; ++p)
        EXPECT_NEAR(passed_on(*n, p), n->qabs(p), 1e-9) << name << " pane " << p;
    }
  }
}

TEST_F(Glazing, NfrcClearDoubleGlazingCoefficientsByTheStandardsFormulas) {
  glazing_stack s = double_glazing();  // air, 12.7 mm
  nfrc_ufactor q;
  fix_emissivities(q, 0.84f);
  attach(q, s);
  q.compute();
  ASSERT_TRUE(q.valid_result) << q.failure;
  EXPECT_LT(q.passes, 100000);
  // Exterior film at 5.5 m/s.
  EXPECT_EQ(q.hc_out, 26.0f);
  // Gap: radiation between two grey plates, sigma (T1^4 - T2^4)/(1/e1 + 1/e2 - 1) / (T1 - T2).
  const double t2 = q.thetas(2), t3 = q.thetas(3);
  const double hr_expected = sigma * (std::pow(t2, 4) - std::pow(t3, 4)) / (1 / 0.84 + 1 / 0.84 - 1) / (t2 - t3);
  EXPECT_NEAR(q.hr_gap(1), hr_expected, 1e-3 * hr_expected);
  // Gap convection: vertical, Nu90 = max(Nu1, Nu2) with ISO 15099 air at Tm.
  const double tm = (t2 + t3) / 2;
  const auto gs = s.gas_properties(2, false, static_cast<float>(tm));
  const double L = 0.0127;
  const double ra = gs.density * gs.density * L * L * L * 9.81 * gs.specific_heat_capacity * std::fabs(t2 - t3) /
                    (tm * gs.thermal_conductivity * gs.dynamic_viscosity);
  const double nu1 = ra <= 1e4 ? 1 + 1.7596678e-10 * std::pow(ra, 2.2984755) : 0.028154 * std::pow(ra, 0.4134);
  const double nu2 = 0.242 * std::pow(ra * L, 0.272);
  EXPECT_NEAR(q.hc_gap(1), std::max(nu1, nu2) * gs.thermal_conductivity / L, 2e-3);
  // Room-side film: 15..90 branch at theta 90 with ISO 15099 air at Tf.
  const double ts = q.thetas(4), tr = q.theta_room, tf = tr + 0.25 * (ts - tr);
  const double rho = 101325.0 * 28.97 / (8314.462618 * tf), cp = 1002.737 + 0.012324 * tf,
               mu = 3.723e-6 + 4.94e-8 * tf, k = 0.002873 + 7.76e-5 * tf;
  const double rah = 9.81 * rho * rho * cp * std::fabs(ts - tr) / (tf * mu * k);
  EXPECT_NEAR(q.rah, rah, 1e-3 * rah);
  EXPECT_NEAR(q.hc_in, 0.56 * std::pow(rah, 0.25) * k, 2e-3);
  // With the sky at the exterior temperature the U-factor is the inverse of
  // the series resistances (films, gap and glass).
  const double series = q.r0 + q.r(1) + q.r(2);
  EXPECT_NEAR(q.thevalue, 1.0 / series, 1e-3);
  // NFRC prints 2.73 W/(m2K) (0.48 Btu/h ft2 F) for clear 3 mm / 12.7 mm air / 3 mm.
  EXPECT_NEAR(q.thevalue, 2.73, 0.08);
  EXPECT_NEAR(q.get_internal_quantity("temperature pane 2"), q.theta(2) - 273.15, 1e-4);
  // SHGC: solar transmittance plus the inward-flowing fraction of the
  // absorbed power; between the direct transmittance and direct plus absorbed.
  nfrc_shgc sh;
  fix_emissivities(sh, 0.84f);
  attach(sh, s);
  sh.compute();
  ASSERT_TRUE(sh.valid_result) << sh.failure;
  const element p = pane_closed_form(0.0426, 0.9);
  const element whole = combine(p, p);
  EXPECT_NEAR(sh.solar_t, whole.t, 1e-5);
  EXPECT_GT(sh.thevalue, whole.t);
  EXPECT_LT(sh.thevalue, 1 - whole.rf);
  EXPECT_EQ(sh.the_unit, "");
}

// A face lies half its own pane's conduction resistance from the pane's
// centre, where the pane absorbs. Worked out from the converged heat flows:
// the room-side film carries q_room = (hc_in + hr_in)(T_4 - T_room) out of
// pane 2, the gap carries what pane 2 does not pass to the room, the
// exterior film the rest; glass conducts 1 W/(m K). Panes of 3 and 12 mm
// make the faces of the two panes differ visibly.
TEST_F(Glazing, NfrcFaceTemperaturesFromTheConvergedFlows) {
  constexpr double glass_k = 1.0;
  const double d1 = 0.003, d2 = 0.012;
  for (const char* name : {"NFRC U-value", "NFRC SHGC", "NFRC SHGC (winter)"})
    for (float tilt : {90.0f, 45.0f, 20.0f}) {
      glazing_stack s = double_glazing();
      s.pane_mm = {3.0f, 12.0f};
      auto quantity = create_integral_quantity(name);
      auto& q = dynamic_cast<nfrc_ufactor&>(*quantity);
      fix_emissivities(q, 0.84f);
      q.tilt_angle = tilt;
      attach(q, s);
      q.compute();
      ASSERT_TRUE(q.valid_result) << name << " " << q.failure;
      const double to_room = (static_cast<double>(q.hc_in) + q.hr_in) * (q.thetas(4) - q.theta_room);
      const double across_gap = to_room - q.qabs(2);     // from pane 1 to pane 2
      const double to_exterior = q.qabs(1) - across_gap;  // out of pane 1 to the exterior
      const double t1 = q.theta(1) - to_exterior * d1 / (2 * glass_k);
      const double t2 = q.theta(1) - across_gap * d1 / (2 * glass_k);
      const double t3 = q.theta(2) + across_gap * d2 / (2 * glass_k);
      const double t4 = q.theta(2) - to_room * d2 / (2 * glass_k);
      const std::string where = std::string(name) + " tilt " + std::to_string(tilt);
      EXPECT_NEAR(q.thetas(1), t1, 2e-3) << where;
      EXPECT_NEAR(q.thetas(2), t2, 2e-3) << where;
      EXPECT_NEAR(q.thetas(3), t3, 2e-3) << where;
      EXPECT_NEAR(q.thetas(4), t4, 2e-3) << where;
      // The gap passes exactly that flow between its two faces.
      EXPECT_NEAR((q.hc_gap(1) + q.hr_gap(1)) * (q.thetas(2) - q.thetas(3)), across_gap,
                  1e-3 * std::fabs(across_gap) + 1e-3)
          << where;
    }
}

TEST_F(Glazing, NfrcFailuresGiveNoValidResult) {
  glazing_stack s = double_glazing();
  // No convergence within the pass limit.
  nfrc_ufactor q;
  fix_emissivities(q, 0.84f);
  attach(q, s);
  q.delta_t_iteration = 0.0f;
  q.compute();
  EXPECT_FALSE(q.valid_result);
  bool said = false;
  for (const auto& l : message_board().lines())
    said |= l.find("  NFRC U-factor: Error - no convergence of temperature profile!") != std::string::npos;
  EXPECT_TRUE(said);
  // Both faces of the gap with emissivity 0: the radiosity matrix is singular.
  nfrc_ufactor z;
  fix_emissivities(z, 0.84f);
  z.set_emissivity(2, 0.0f);
  z.set_emissivity(3, 0.0f);
  attach(z, s);
  z.compute();
  EXPECT_FALSE(z.valid_result);
  bool inversion = false, flux = false;
  for (const auto& l : message_board().lines()) {
    inversion |= l == "Matrix inversion: vanishing determinant!";
    flux |= l == "NFRC U factor: Error inverting flux matrix";
  }
  EXPECT_TRUE(inversion && flux);
  // Equal climates: no U-factor; no irradiance: no SHGC.
  nfrc_ufactor same;
  attach(same, s);
  same.ta = same.ti;
  same.theta_sky = same.ti;
  same.compute();
  EXPECT_FALSE(same.valid_result);
  nfrc_shgc dark;
  attach(dark, s);
  dark.solar_power = 0.0f;
  dark.compute();
  EXPECT_FALSE(dark.valid_result);
  // A gap without ISO 15099 gas data.
  glazing_stack other = double_glazing();
  struct no_gas : glazing_stack {
    gas_state gas_properties(int, bool, float) const override { return {}; }
  } empty;
  empty.pane_mm = other.pane_mm;
  empty.gap_mm = other.gap_mm;
  empty.gases = other.gases;
  nfrc_ufactor g;
  attach(g, empty);
  g.compute();
  EXPECT_FALSE(g.valid_result);
}

TEST_F(Glazing, Iso15099GapNusseltBranches) {
  const double ra = 8000, l = 0.0127;
  // Tilt 75: halfway between Nu60 and Nu90.
  EXPECT_NEAR(nfrc_ufactor::gap_nusselt(ra, 75, l),
              (nfrc_ufactor::gap_nusselt(ra, 60, l) + nfrc_ufactor::gap_nusselt(ra, 90, l)) / 2, 1e-12);
  // Horizontal with heating from below: 1 + 1.44 [1 - 1708/Ra]... at theta 0.1.
  const double c = std::cos(0.1 * 3.14159265358979323846 / 180), rc = ra * c;
  const double s16 = std::pow(std::sin(0.18 * 3.14159265358979323846 / 180), 1.6);
  const double expected =
      1 + 1.44 * (1 - 1708 / rc) * (1 - 1708 * s16 / rc) + std::max(0.0, std::cbrt(rc / 5830) - 1);
  EXPECT_NEAR(nfrc_ufactor::gap_nusselt(ra, 0.1, l), expected, 1e-9);
  // No temperature difference: conduction.
  EXPECT_EQ(nfrc_ufactor::gap_nusselt(0.0, 90, l), 1.0);
  // Downward heat flow: 1 + (Nu90 - 1) sin theta.
  EXPECT_NEAR(nfrc_ufactor::gap_nusselt(ra, 150, l), 1 + (nfrc_ufactor::gap_nusselt(ra, 90, l) - 1) * 0.5, 1e-9);
}

// ----- ISO 52022-3 ----------------------------------------------------------

TEST_F(Glazing, Iso52022GTotAndPaneTemperatures) {
  glazing_stack s = double_glazing(en673_argon());
  g_tot_ISO52022_3 q;
  fix_emissivities(q, 0.837f);
  attach(q, s);
  q.compute();
  ASSERT_TRUE(q.valid_result) << q.failure;
  // Converged: every pane's net power is small against its absorbed power.
  for (int p = 1; p <= 2; ++p) EXPECT_LT(std::fabs(q.net_power_leaving_pane[static_cast<std::size_t>(p)]), 0.05) << p;
  EXPECT_NEAR(q.thevalue, q.solar_t + q.qi, 1e-6);
  EXPECT_NEAR(q.get_internal_quantity("qi"), q.qi, 0.0f);
  EXPECT_GT(q.get_internal_quantity("u-value"), 2.0f);
  EXPECT_LT(q.get_internal_quantity("u-value"), 3.5f);
  // Reporting qi instead of g_tot.
  q.my_internal_quantity = "qi";
  q.compute();
  EXPECT_NEAR(q.thevalue, q.qi, 0.0f);
  // Pane temperature quantities report their pane in C; pane 3 of a double glazing is 0.
  pane_2_temperature_ISO52022_3 t2;
  pane_3_temperature_ISO52022_3 t3;
  for (u* x : {static_cast<u*>(&t2), static_cast<u*>(&t3)}) {
    fix_emissivities(*x, 0.837f);
    attach(*x, s);
    x->compute();
  }
  EXPECT_TRUE(t2.valid_result);
  EXPECT_NEAR(t2.thevalue, t2.pane_temperature[2] - 273.15f, 1e-4f);
  EXPECT_GT(t2.thevalue, 5.0f);
  EXPECT_LT(t2.thevalue, 40.0f);
  EXPECT_EQ(t3.thevalue, 0.0f);
  // Summer: equal climates, Nu = 1 in every gap, internal u-value 0.
  g_tot_ISO52022_3_summer summer;
  fix_emissivities(summer, 0.837f);
  attach(summer, s);
  summer.compute();
  ASSERT_TRUE(summer.valid_result) << summer.failure;
  EXPECT_EQ(summer.get_internal_quantity("u-value"), 0.0f);
  const auto gs = s.gas_properties(2, true, summer.gas_temperature[1]);
  EXPECT_NEAR(summer.h_g[1], gs.thermal_conductivity / 0.0127, 1e-4);
}

// EN 410 over the ISO 9050 table (single-precision sums) and ISO 52022-3
// (the same table, double sums) take each pane's absorption from the one
// routine over the flows: pane by pane they agree, and with R and T the
// panes' shares make up all the light (nothing lost between panes).
TEST_F(Glazing, PaneAbsorptionsOfEn410AndIso52022AgreeAndConserveTheLight) {
  for (int panes = 1; panes <= 3; ++panes) {
    SCOPED_TRACE(panes);
    glazing_stack s;
    s.pane_mm.assign(static_cast<std::size_t>(panes), 3.0f);
    s.gap_mm.assign(static_cast<std::size_t>(panes - 1), 12.7f);
    s.gases.assign(static_cast<std::size_t>(panes - 1), gas_data{});
    g_en410 en;
    en.flag_en410 = false;
    en.flag_iso9050 = true;
    fix_emissivities(en, 0.837f);
    attach(en, s);
    en.compute();
    ASSERT_TRUE(en.valid_result);
    g_tot_ISO52022_3 iso;
    fix_emissivities(iso, 0.837f);
    attach(iso, s);
    iso.compute();
    ASSERT_TRUE(iso.valid_result) << iso.failure;
    double sum = 0;
    for (int p = 1; p <= panes; ++p) {
      EXPECT_GT(en.ae_u[static_cast<std::size_t>(p)], 0.0f) << p;
      EXPECT_NEAR(iso.qabs(p) / iso.solar_power, en.ae_u[static_cast<std::size_t>(p)], 2e-6) << p;
      sum += en.ae_u[static_cast<std::size_t>(p)];
    }
    EXPECT_NEAR(sum, 1.0 - en.r_e - en.t_e, 3e-6);
    EXPECT_EQ(en.ae_u[static_cast<std::size_t>(panes + 1)], 0.0f);
  }
}

}  // namespace

// ----- the options dialog and the climate dialog ---------------------------

TEST_F(Glazing, OptionsDialogPictureRowsAndClicks) {
  glazing_stack single;
  single.pane_mm = {4.0f};
  u one;
  attach(one, single);
  one.compute();
  Tu_parameter_dialog d1(one, false);
  // Exterior surface, pane group 1, room-side surface: 61 pixels.
  ASSERT_EQ(d1.rows().size(), 3u);
  EXPECT_EQ(d1.picture_height(), 61);

  glazing_stack s = double_glazing();
  u q;
  attach(q, s);
  q.compute();
  Tu_parameter_dialog d(q, false);
  const auto rows = d.rows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].kind, Tu_parameter_dialog::row_kind::surface);
  EXPECT_EQ(rows[1].kind, Tu_parameter_dialog::row_kind::pane_group);
  EXPECT_EQ(rows[3].kind, Tu_parameter_dialog::row_kind::gap);
  EXPECT_NE(rows[3].label.find("Air"), std::string::npos);
  EXPECT_EQ(rows[6].number, 4);
  recording_surface canvas;
  d.draw_picture(canvas, 400);
  const auto boxes = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[1].brush.color, make_rgb(150, 255, 150));
  EXPECT_EQ(boxes[3].brush.color, make_rgb(200, 200, 200));
  EXPECT_EQ(boxes[4].brush.color, make_rgb(255, 150, 150));
  EXPECT_EQ(boxes[4].y1, 80);

  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  // Third quarter of surface 3 (row 4): a fixed value; second quarter of
  // surface 1: computed; odd rows and the last quarter change nothing.
  ui.queue_answer("0.04");
  d.click(250, 85, 400);
  EXPECT_FALSE(d.my_compute_eps[2]);
  EXPECT_FLOAT_EQ(d.my_eps[2], 0.04f);
  d.my_compute_eps[0] = false;
  d.click(150, 5, 400);
  EXPECT_TRUE(d.my_compute_eps[0]);
  const auto before = d.my_eps;
  d.click(250, 25, 400);
  d.click(350, 85, 400);
  EXPECT_EQ(d.my_eps, before);
  // With the emissivities from the spectrum the picture ignores clicks.
  d.take_emissivity_values = true;
  d.click(150, 85, 400);
  EXPECT_FALSE(d.my_compute_eps[2]);
  d.take_emissivity_values = false;

  // OK: a tilt of 180.5 is refused with its message while the emissivity
  // choice and the options are taken.
  d.tilt_angle_text = "180.5";
  d.ignore_2011_changes = true;
  const auto messages = d.take_entries();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error in value for tilt angle!", 0), 0u);
  EXPECT_FLOAT_EQ(q.tilt_angle, 90.0f);
  EXPECT_FLOAT_EQ(q.eps[2], 0.04f);
  EXPECT_FALSE(q.hi_he_2011);
  d.tilt_angle_text = "180";
  EXPECT_TRUE(d.take_entries().empty());
  EXPECT_FLOAT_EQ(q.tilt_angle, 180.0f);
}

TEST_F(Glazing, EditRunsTheOptionsDialogAndTheClimateChangesThePaneTemperature) {
  glazing_stack s = double_glazing();
  u q;
  attach(q, s);
  fix_emissivities(q, 0.837f);
  q.compute();
  const float u_vertical = q.thevalue;
  // The window sets a low-e coating on surface 3 and the dialog is taken.
  set_u_dialog_runner([](Tu_parameter_dialog& d) {
    d.my_eps[2] = 0.04f;
    d.my_compute_eps[2] = false;
    return true;
  });
  q.edit();
  EXPECT_FLOAT_EQ(q.eps[2], 0.04f);
  EXPECT_LT(q.thevalue, 0.6f * u_vertical);  // a low-e gap insulates far better
  // Cancelled: nothing changes.
  set_u_dialog_runner([](Tu_parameter_dialog& d) {
    d.tilt_angle_text = "0";
    return false;
  });
  q.edit();
  EXPECT_FLOAT_EQ(q.tilt_angle, 90.0f);

  // The pane-temperature variant in degrees Celsius: a colder exterior
  // lowers the outer pane's temperature.
  first_pane_temperature t;
  attach(t, s);
  t.flag_kelvin = false;
  t.compute();
  const float warm = t.thevalue;
  set_u_dialog_runner([](Tu_parameter_dialog& d) {
    EXPECT_TRUE(d.variant_2);
    EXPECT_TRUE(d.celsius);
    EXPECT_EQ(trim(d.te_text), "2.4");  // 275.5 K
    d.te_text = "-20";
    d.power_text = "0";  // refused: not above 0
    return true;
  });
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  ui.clear_log();
  t.edit();
  set_u_dialog_runner({});
  EXPECT_NEAR(t.ta, 253.15f, 1e-3f);
  EXPECT_FLOAT_EQ(t.input_power, 1200.0f);
  EXPECT_LT(t.thevalue, warm - 5.0f);
  bool power_message = false;
  for (const auto& l : ui.log())
    if (l.text == "0 is not a valid number for the Input power!") power_message = true;
  EXPECT_TRUE(power_message);
}

TEST(ClimateDialog, NamedClimatesFillAndLockTheEditors) {
  Ttemperature_settings_dialog d;
  d.set_values({21, 3, 7.7f, 25, 500}, {20, 0, 8, 20, 300});
  EXPECT_EQ(d.basic.editor_texts[0], "  21.0");
  EXPECT_EQ(d.basic.editor_texts[4], " 500");
  d.basic.select_climate("winter 2");  // any letter case
  EXPECT_EQ(d.basic.combo_text, "Winter 2");
  EXPECT_FALSE(d.basic.editors_enabled);
  EXPECT_EQ(d.basic.editor_texts, (std::array<std::string, 5>{"20", "-20", "8", "20", "100"}));
  d.basic.select_climate("User climate");
  EXPECT_TRUE(d.basic.editors_enabled);
  EXPECT_EQ(d.basic.editor_texts[1], "-20");  // the values stay
  d.iso52022.select_climate("Winter 1");
  EXPECT_EQ(d.iso52022.selected_parameters(), "(20  8  -10  20  200)");
  d.iso52022.select_climate("Autumn");  // no such item: nothing changes
  EXPECT_EQ(d.iso52022.combo_text, "Winter 1");
  climate_values b, i;
  ASSERT_TRUE(d.values_ok());
  d.get_values(b, i);
  EXPECT_FLOAT_EQ(b.te, -20.0f);
  EXPECT_FLOAT_EQ(i.power, 200.0f);
  d.basic.editor_texts[2] = "x";
  EXPECT_FALSE(d.values_ok());
  b.hi = 9;
  d.get_values(b, i);
  EXPECT_FLOAT_EQ(b.hi, 9.0f);  // a text that does not convert keeps the value
}

namespace {
struct climate_engine : integral_quantity_sources {
  std::map<std::string, std::string> labels;
  int updates = 0;
  int spectrum_count() const override { return 0; }
  iq_spectrum* spectrum(int) override { return nullptr; }
  bool owned_by_engine() const override { return true; }
  void update_data() override { ++updates; }
  void set_view_label(const std::string& l, const std::string& t) override { labels[l] = t; }
};
}  // namespace

TEST_F(Glazing, TheClimateDialogSetsThePaneTemperatureQuantities) {
  climate_engine engine;
  Tint_quant_list list;
  list.the_spectra = &engine;
  auto* t = dynamic_cast<first_pane_temperature*>(list.new_item("Temperature 1st pane"));
  ASSERT_NE(t, nullptr);
  set_climate_dialog_runner([](Ttemperature_settings_dialog& d) {
    EXPECT_EQ(trim(d.basic.editor_texts[0]), "17.4");  // 290.5 K shown in degrees Celsius
    d.basic.select_climate("Summer 2");
    return true;
  });
  list.edit_climate();
  set_climate_dialog_runner({});
  EXPECT_NEAR(t->ti, 26 + 273.15f, 1e-3f);
  EXPECT_NEAR(t->ta, 38 + 273.15f, 1e-3f);
  EXPECT_FLOAT_EQ(t->input_power, 1000.0f);
  EXPECT_FALSE(t->flag_kelvin);
  EXPECT_EQ(list.climate_string, "Summer 2");
  EXPECT_EQ(engine.labels["selected_climate"], "Summer 2");
  EXPECT_EQ(engine.labels["selected_climate_parameters"], "(26  8  38  12  1000)");
  EXPECT_EQ(engine.updates, 1);
  // Kept names are preselected next time, in any letter case.
  list.climate_string = "SUMMER 2";
  set_climate_dialog_runner([](Ttemperature_settings_dialog& d) {
    EXPECT_EQ(d.basic.combo_text, "Summer 2");
    return false;
  });
  list.edit_climate();
  set_climate_dialog_runner({});
}
