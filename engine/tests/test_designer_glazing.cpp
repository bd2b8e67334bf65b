// Glazing quantities of the coating designer on a real double glazing (two
// 4 mm panes of different absorption around a 16 mm gas gap): the front
// pane's absorptance against the net-radiation sum of two incoherent slabs
// computed here, the sound insulation from the stack's glazing key, and the
// EL emission driving an electroluminescence spectrum through its angles.

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/word_table.h"
#include "engine/designer_model.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/tests/point_by_point_spectrum.h"
#include "layers/batch_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/gas.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

constexpr double pane_cm = 0.4, gap_cm = 1.6;
constexpr double n_glass = 1.5, k_front = 4e-6, k_back = 1e-6;

// One incoherent pane in air at normal incidence: interface reflectance
// R = |(n - 1)/(n + 1)|^2, internal transmittance tau = exp(-4 pi k nu d);
// slab R_p = R + (1 - R)^2 tau^2 R / (1 - R^2 tau^2), T_p = (1 - R)^2 tau / (1 - R^2 tau^2).
struct slab {
  double r, t, a;
};
slab pane(double k, double wavenumber) {
  const std::complex<double> n(n_glass, k);
  const double R = std::norm((n - 1.0) / (n + 1.0));
  const double tau = std::exp(-4.0 * std::numbers::pi * k * wavenumber * pane_cm);
  const double d = 1.0 - R * R * tau * tau;
  slab s;
  s.r = R + (1.0 - R) * (1.0 - R) * tau * tau * R / d;
  s.t = (1.0 - R) * (1.0 - R) * tau / d;
  s.a = 1.0 - s.r - s.t;
  return s;
}

struct double_glazing {
  TPallax_designer designer;
  Tlayer_controller* stack = nullptr;
  TSpectrum_simulation* spectrum = nullptr;

  double_glazing() {
    configuration_still_ok = true;
    Tdf_list& materials = *designer.the_df_list;
    auto* air = stack_testing::constant_material(materials, "air", 1.0);
    auto* front = stack_testing::constant_material(materials, "front glass", {n_glass, k_front});
    auto* back = stack_testing::constant_material(materials, "back glass", {n_glass, k_back});
    auto* gas = stack_testing::constant_material(materials, "argon", 1.0);
    gas->density = 1.66f;  // a gas: 0.001 < density < 50 kg/m^3
    stack = designer.stacks->stack(0);
    auto add = [&](dielectric_function_link* m, double cm) {
      stack->grid_row = stack->item_count();  // before the bottom halfspace
      auto* l = dynamic_cast<simple_layer*>(stack->new_item("Simple layer"));
      l->df_ptr = m;
      l->thickness = static_cast<float>(cm);
      l->coherent = false;
    };
    // Light comes from the first item: the exterior, then the front pane.
    add(front, pane_cm);
    add(gas, gap_cm);
    add(back, pane_cm);
    static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = air;
    spectrum = designer.the_spectra->spectrum(0);
    spectrum->layer_stack = stack;
  }
};

}  // namespace

TEST(DesignerGlazing, FrontPaneAbsorptionIsThatOfTheExteriorPaneAlone) {
  double_glazing g;
  integral_quantity* q = g.designer.int_quants->new_item("Front pane absorption");
  ASSERT_NE(q, nullptr);
  q->compute();
  ASSERT_TRUE(q->valid_result);

  // Net radiation between the panes: the front pane absorbs on the first
  // pass and again from the light the back pane returns,
  // A1 = a1 (1 + t1 r2 / (1 - r1 r2)); the glazing as a whole absorbs
  // A1 + t1 a2 / (1 - r1 r2). Weighted with the solar weights of ISO 9050.
  const color_factors& cf = ensure_color_factors();
  double front = 0.0, whole = 0.0, weights = 0.0;
  for (std::size_t i = 0; i < cf.sol_67507.size(); ++i) {
    const double nu = cf.s_wavenumber_67507[i], w = cf.sol_67507[i];
    const slab p1 = pane(k_front, nu), p2 = pane(k_back, nu);
    const double a1 = p1.a * (1.0 + p1.t * p2.r / (1.0 - p1.r * p2.r));
    front += w * a1;
    whole += w * (a1 + p1.t * p2.a / (1.0 - p1.r * p2.r));
    weights += w;
  }
  ASSERT_NEAR(weights, 1.0, 1e-3);
  ASSERT_GT(whole - front, 0.01);  // the back pane's share tells the two apart
  EXPECT_NEAR(q->thevalue, front, 2e-4);
}

// One fluctuating quantity (the front pane's thickness, +-50 %): the colour
// fluctuation is the mean colour distance of its high and low states from
// the colour as it is, each state's colour read here through the spectrum's
// colour requests.
TEST(DesignerGlazing, ColourFluctuationMovesTheFluctuatingPaneOfTheStack) {
  double_glazing g;
  TSpectrum_simulation& s = *g.spectrum;
  s.change_name("Rg");
  s.set_range(380.0f, 780.0f, 81, spec_unit_type::nanometer);
  auto* front = dynamic_cast<simple_layer*>(g.stack->item(1));
  ASSERT_NE(front, nullptr);
  front->fl_variation_range = 50.0f;
  front->fl_range_type = 0;
  auto lab_at = [&](float thickness_cm) {
    front->thickness = thickness_cm;
    g.designer.update_data_without_integral_quantities_and_special_computations();
    std::array<float, 3> lab{};
    EXPECT_TRUE(g.designer.function_evaluation("Rg(L* D65 2\u00B0)", lab[0]));
    EXPECT_TRUE(g.designer.function_evaluation("Rg(a* D65 2\u00B0)", lab[1]));
    EXPECT_TRUE(g.designer.function_evaluation("Rg(b* D65 2\u00B0)", lab[2]));
    return lab;
  };
  const auto hi = lab_at(0.6f), lo = lab_at(0.2f), base = lab_at(0.4f);
  auto distance = [&](const std::array<float, 3>& c) {
    return std::sqrt(std::pow(c[0] - base[0], 2.0) + std::pow(c[1] - base[1], 2.0) + std::pow(c[2] - base[2], 2.0));
  };
  const double expected = (distance(hi) + distance(lo)) / 2.0;
  ASSERT_GT(expected, 0.01);

  integral_quantity* q = g.designer.int_quants->new_item("Color fluctuation");
  ASSERT_NE(q, nullptr);
  q->the_spectrum_object = g.designer.int_quants->the_spectra->spectrum(0);
  q->compute();
  EXPECT_TRUE(q->valid_result);
  EXPECT_NEAR(q->thevalue, expected, 1e-3 * expected + 1e-4);
  // The pane is back at its thickness.
  EXPECT_FLOAT_EQ(front->thickness, 0.4f);
}

TEST(DesignerGlazing, SoundInsulationReadsTheGlazingKeyOfTheStack) {
  double_glazing g;
  Tint_quant_list& list = *g.designer.int_quants;
  sprachen& gases = *list.sound_insulation_gases;
  gases.new_word("argon");
  gases.set_wort(gases.get_index("argon", 0), 1, "Ar");
  sprachen& values = *list.sound_insulation_stacks;
  values.new_word("G4/Ar16/G4");
  const int row = values.get_index("G4/Ar16/G4", 0);
  while (values.anzahl_sprachen() < 7) values.neue_sprache("c");
  values.set_wort(row, 1, "31");
  values.set_wort(row, 2, "31 -1 -5");
  integral_quantity* rw = list.new_item("Sound insulation Rw");
  ASSERT_NE(rw, nullptr);
  rw->compute();
  EXPECT_TRUE(rw->valid_result);
  EXPECT_EQ(rw->thevalue, 31.0f);
}

TEST(DesignerGlazing, EmissionDrivesTheElSpectrumThroughItsObservationAngles) {
  TPallax_designer designer;
  auto* el = dynamic_cast<TEL_Spectrum_Simulation*>(designer.the_spectra->new_item("Electroluminescence spectrum"));
  ASSERT_NE(el, nullptr);
  el->out_angle = 37.5f;
  integral_quantity* q = designer.int_quants->new_item("EL emission");
  ASSERT_NE(q, nullptr);
  q->the_spectrum_object = designer.int_quants->the_spectra->spectrum(designer.the_spectra->count() - 1);
  ASSERT_NE(q->the_spectrum_object, nullptr);
  ASSERT_TRUE(q->the_spectrum_object->is_el_simulation());
  // The observation angle travels as the window's text and back.
  EXPECT_EQ(trim(q->the_spectrum_object->output_angle_text()), "37.500");
  q->the_spectrum_object->set_output_angle_text("  5.000");
  EXPECT_FLOAT_EQ(el->out_angle, 5.0f);
  q->the_spectrum_object->set_output_angle_text("abc");  // not a number: unchanged
  EXPECT_FLOAT_EQ(el->out_angle, 5.0f);
  el->out_angle = 37.5f;
  message_board().clear();
  q->compute();
  EXPECT_TRUE(q->valid_result);
  EXPECT_TRUE(std::isfinite(q->thevalue));  // a zero internal efficiency adds nothing, not 0/0
  EXPECT_FLOAT_EQ(el->out_angle, 37.5f);  // restored after the angle sweep
  for (const std::string& l : message_board().lines()) EXPECT_EQ(l.find("not available"), std::string::npos) << l;
}

namespace {

// One pane in air (no gas gap), optionally under a thin absorbing film: the
// glazing quantities then take the stack's whole grid at once.
struct single_pane {
  TPallax_designer designer;
  Tlayer_controller* stack = nullptr;

  explicit single_pane(bool coated) {
    configuration_still_ok = true;
    Tdf_list& materials = *designer.the_df_list;
    auto* air = stack_testing::constant_material(materials, "air", 1.0);
    auto* glass = stack_testing::constant_material(materials, "front glass", {n_glass, k_front});
    auto* film = stack_testing::constant_material(materials, "film", {2.1, 0.4});
    stack = designer.stacks->stack(0);
    auto add = [&](dielectric_function_link* m, double cm, bool coherent) {
      stack->grid_row = stack->item_count();
      auto* l = dynamic_cast<simple_layer*>(stack->new_item("Simple layer"));
      l->df_ptr = m;
      l->thickness = static_cast<float>(cm);
      l->coherent = coherent;
    };
    if (coated) add(film, 25e-7, true);
    add(glass, pane_cm, false);
    static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = air;
    designer.the_spectra->spectrum(0)->layer_stack = stack;
  }
};

}  // namespace

TEST(DesignerGlazing, FrontPaneAbsorptionOfASinglePaneIsTheSlabAbsorptance) {
  single_pane g(false);
  integral_quantity* q = g.designer.int_quants->new_item("Front pane absorption");
  ASSERT_NE(q, nullptr);
  q->compute();
  ASSERT_TRUE(q->valid_result);
  const color_factors& cf = ensure_color_factors();
  double a = 0.0;
  for (std::size_t i = 0; i < cf.sol_67507.size(); ++i) a += cf.sol_67507[i] * pane(k_front, cf.s_wavenumber_67507[i]).a;
  ASSERT_GT(a, 0.01);
  EXPECT_NEAR(q->thevalue, a, 2e-4);
}

// The stack's grid as the glazing quantities read it against the same stack
// prepared and computed point by point, at normal and oblique incidence.
TEST(DesignerGlazing, StackGridOfTheQuantitiesGivesThePointByPointValues) {
  single_pane g(true);
  integral_quantity* q = g.designer.int_quants->new_item("Front pane absorption");
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->the_spectrum_object, nullptr);
  iq_layer_stack* stack = q->the_spectrum_object->layer_stack();
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(stack->prepare_layer_list_new());
  std::vector<float> wavenumbers;
  for (int i = 0; i < 37; ++i) wavenumbers.push_back(3000.0f + 977.0f * static_cast<float>(i));
  const std::size_t n = wavenumbers.size();
  for (const float angle : {0.0f, 50.0f})
    for (int pol = 0; pol < 2; ++pol) {
      std::vector<float> r(n, -1.0f), t(n, -1.0f), r1(n, -1.0f), t1(n, -1.0f);
      stack->compute_r_t_grid(wavenumbers, angle, pol, r.data(), t.data());
      stack->iq_layer_stack::compute_r_t_grid(wavenumbers, angle, pol, r1.data(), t1.data());
      for (std::size_t p = 0; p < n; ++p) {
        EXPECT_NEAR(r[p], r1[p], 1e-12 * r1[p]) << "angle " << angle << " pol " << pol << " point " << p;
        EXPECT_NEAR(t[p], t1[p], 1e-12 * t1[p]) << "angle " << angle << " pol " << pol << " point " << p;
        EXPECT_GT(r1[p], 0.0f);
        EXPECT_GT(t1[p], 0.0f);
      }
    }
}

// The glazing quantities that read the panes either side of the gas gap
// (front pane absorption, the g-value with a gap, the U-value with its
// emissivities computed from the stack) give the same value through the
// stack's grid calls as prepared and computed point by point, on a double
// glazing whose exterior pane carries a low-e coating under a rough
// interface; and the grid of the panes is that of the point-by-point stack,
// from outside and from the room side.
TEST(DesignerGlazing, GasGapQuantitiesGiveTheSameValuesThroughTheGrid) {
  double_glazing g;
  Tdf_list& materials = *g.designer.the_df_list;
  // the gap's gas with the thermal data of argon (the U-value reads them)
  auto* gap = dynamic_cast<simple_layer*>(g.stack->item(2));
  ASSERT_NE(gap, nullptr);
  auto* argon = dynamic_cast<nv_dielectric_function*>(gap->df_ptr);
  ASSERT_NE(argon, nullptr);
  argon->thermal_conductivity = 0.01684f;
  argon->dynamic_viscosity = 2.164e-5f;
  argon->specific_heat = 519.0f;
  auto add_coherent = [&](const std::string& type, dielectric_function_link* m, double cm) {
    g.stack->grid_row = 2;  // inserted as item 1: under the exterior halfspace, above the front pane
    auto* l = dynamic_cast<simple_layer*>(g.stack->new_item(type));
    if (l) {
      l->df_ptr = m;
      l->thickness = static_cast<float>(cm);
    }
    return g.stack->item(1);
  };
  add_coherent("Thin film", stack_testing::constant_material(materials, "oxide", {2.0, 0.02}), 40e-7);
  add_coherent("Thin film", stack_testing::constant_material(materials, "silver", {0.12, 3.5}), 1.2e-6);
  auto* rough = dynamic_cast<roughness_layer*>(add_coherent("Rough interface", nullptr, 0.0));
  ASSERT_NE(rough, nullptr);
  ASSERT_TRUE(rough->set_formula("EXP(-C1*X*X)-Y/2000"));  // and the angle each form prepares the stack for
  rough->p[0] = 3e-10f;
  add_coherent("Thin film", stack_testing::constant_material(materials, "top", {1.9, 0.001}), 30e-7);

  Tint_quant_list& list = *g.designer.int_quants;
  iq_spectrum* spectrum = list.the_spectra->spectrum(0);
  ASSERT_NE(spectrum, nullptr);
  iq_layer_stack* stack = spectrum->layer_stack();
  ASSERT_NE(stack, nullptr);
  point_by_point_spectrum slow(*spectrum);

  // the panes' grids
  ASSERT_TRUE(stack->prepare_layer_list_new());
  const int last = stack->interface_count() - 1;
  ASSERT_EQ(last, 3);  // exterior | front pane | gap | back pane | room
  for (int m = 0; m <= last; ++m) ASSERT_TRUE(layers::compute_partial_r_t_batch_applies(g.stack->comp, m, last));
  std::vector<float> wavenumbers;
  for (int i = 0; i < 29; ++i) wavenumbers.push_back(1000.0f + 1211.0f * static_cast<float>(i));
  const std::size_t n = wavenumbers.size();
  for (const auto& [first, final_part] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{1, 1}, std::pair{0, 3}})
    for (const float angle : {0.0f, 180.0f, 45.0f})
      for (int pol = 0; pol < 2; ++pol) {
        std::vector<float> r(n, -1.0f), t(n, -1.0f), r1(n, -1.0f), t1(n, -1.0f);
        stack->compute_partial_r_t_grid(first, final_part, wavenumbers, angle, pol, r.data(), t.data());
        slow.stack.compute_partial_r_t_grid(first, final_part, wavenumbers, angle, pol, r1.data(), t1.data());
        for (std::size_t p = 0; p < n; ++p) {
          EXPECT_EQ(r[p], r1[p]) << first << ".." << final_part << " angle " << angle << " pol " << pol << " point " << p;
          EXPECT_EQ(t[p], t1[p]) << first << ".." << final_part << " angle " << angle << " pol " << pol << " point " << p;
          EXPECT_GT(r1[p], 0.0f);
          EXPECT_GT(t1[p], 0.0f);
        }
      }

  // the whole stack with the flows into its thick layers (panes and gap),
  // from outside and from the room side
  const std::size_t K = static_cast<std::size_t>(stack->thick_layer_count());
  ASSERT_EQ(K, 3u);
  for (const float angle : {0.0f, 180.0f})
    for (int pol = 0; pol < 2; ++pol) {
      std::vector<float> r(n, -1.0f), t(n, -1.0f), r1(n, -1.0f), t1(n, -1.0f);
      std::vector<double> flows(n * K, -1.0), flows1(n * K, -1.0);
      stack->compute_r_t_flow_grid(wavenumbers, angle, pol, r.data(), t.data(), flows.data());
      slow.stack.compute_r_t_flow_grid(wavenumbers, angle, pol, r1.data(), t1.data(), flows1.data());
      for (std::size_t p = 0; p < n; ++p) {
        EXPECT_EQ(r[p], r1[p]) << "angle " << angle << " pol " << pol << " point " << p;
        EXPECT_EQ(t[p], t1[p]) << "angle " << angle << " pol " << pol << " point " << p;
        for (std::size_t k = 0; k < K; ++k) {
          EXPECT_EQ(flows[p * K + k], flows1[p * K + k]) << "angle " << angle << " pol " << pol << " point " << p;
          EXPECT_GT(flows1[p * K + k], t1[p]) << "angle " << angle << " pol " << pol << " point " << p;
        }
      }
    }

  // the NFRC and ISO 52022-3 quantities read the gas laws of a gas material;
  // each way starts from a new quantity (the ISO 52022-3 iteration starts
  // from the fluxes the previous computation left)
  nv_gas argon_gas("Argon gap");
  argon_gas.c_air = 0.0f;
  argon_gas.c_argon = 100.0f;
  argon_gas.density = 1.699f;
  for (const char* type : {"Front pane absorption", "g", "U", "g (EN 410)", "NFRC SHGC", "NFRC U-value",
                           "g_tot (ISO52022-3)"}) {
    if (std::string(type).rfind("NFRC", 0) == 0) gap->df_ptr = &argon_gas;
    integral_quantity* q = list.new_item(type);
    integral_quantity* q_slow = list.new_item(type);
    ASSERT_NE(q, nullptr) << type;
    ASSERT_NE(q_slow, nullptr) << type;
    q->compute();
    ASSERT_TRUE(q->valid_result) << type;
    q_slow->the_spectrum_object = &slow;
    q_slow->compute();
    ASSERT_TRUE(q_slow->valid_result) << type;
    EXPECT_EQ(q->thevalue, q_slow->thevalue) << type;
    EXPECT_GT(q->thevalue, 0.0f) << type;
    q_slow->the_spectrum_object = spectrum;
  }
  gap->df_ptr = argon;
}

// A polarisation other than s and p: compute_r_t writes nothing, so the
// stack's grids give 0 as the point-by-point loop does, and no flows.
TEST(DesignerGlazing, StackGridsOfNeitherPolarisationGiveNothing) {
  double_glazing g;
  iq_spectrum* spectrum = g.designer.int_quants->the_spectra->spectrum(0);
  ASSERT_NE(spectrum, nullptr);
  iq_layer_stack* stack = spectrum->layer_stack();
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(stack->prepare_layer_list_new());
  const std::vector<float> wavenumbers = {5000.0f, 12000.0f, 19000.0f};
  const std::size_t n = wavenumbers.size(), K = static_cast<std::size_t>(stack->thick_layer_count());
  ASSERT_EQ(K, 3u);
  for (const int pol : {2, -1}) {
    std::vector<float> r(n, -1.0f), t(n, -1.0f), r1(n, -1.0f), t1(n, -1.0f);
    stack->compute_r_t_grid(wavenumbers, 0.0f, pol, r.data(), t.data());
    stack->iq_layer_stack::compute_r_t_grid(wavenumbers, 0.0f, pol, r1.data(), t1.data());
    std::vector<double> flows(n * K, -1.0);
    std::vector<float> rf(n, -1.0f), tf(n, -1.0f);
    stack->compute_r_t_flow_grid(wavenumbers, 0.0f, pol, rf.data(), tf.data(), flows.data());
    for (std::size_t p = 0; p < n; ++p) {
      EXPECT_EQ(r1[p], 0.0f) << "pol " << pol;
      EXPECT_EQ(t1[p], 0.0f) << "pol " << pol;
      EXPECT_EQ(r[p], r1[p]) << "pol " << pol;
      EXPECT_EQ(t[p], t1[p]) << "pol " << pol;
      EXPECT_EQ(rf[p], 0.0f) << "pol " << pol;
      EXPECT_EQ(tf[p], 0.0f) << "pol " << pol;
      for (std::size_t k = 0; k < K; ++k) EXPECT_EQ(flows[p * K + k], 0.0) << "pol " << pol;
    }
  }
}
