// The designer's model operations reached from scripts and menus: the tilt
// angle and the climate handed to the integral quantities, the object data
// in the workbook, and the quantities that follow a spectrum an angle
// variation turns.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/message_board.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/designer_model.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/tests/stack_fixtures.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/text_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

// s-polarised Fresnel reflectance of one interface from air into a
// non-absorbing medium of index n at angle theta (radians):
// R_s = ((cos t - n cos t') / (cos t + n cos t'))^2 with sin t' = sin t / n.
double fresnel_rs(double n, double theta) {
  const double ci = std::cos(theta);
  const double st = std::sin(theta) / n;
  const double ct = std::sqrt(1.0 - st * st);
  const double r = (ci - n * ct) / (ci + n * ct);
  return r * r;
}

// One interface from air into glass of index n in the designer's stack; its
// spectrum reflects s-polarised light at 0 degrees.
TSpectrum_simulation* air_glass_interface(TPallax_designer& designer, double n) {
  configuration_still_ok = true;
  auto* air = stack_testing::constant_material(*designer.the_df_list, "air", 1.0);
  auto* glass = stack_testing::constant_material(*designer.the_df_list, "glass", n);
  Tlayer_controller* stack = designer.stacks->stack(0);
  static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
  static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = glass;
  TSpectrum_simulation* spectrum = designer.the_spectra->spectrum(0);
  spectrum->layer_stack = stack;
  spectrum->spectrum_type = 0;      // R
  spectrum->polarization_type = 0;  // s
  spectrum->incidence_angle = 0.0f;
  return spectrum;
}

}  // namespace

// The script command asks for the angle; every U quantity takes it and the
// pages' labels "window tilt angle" show it.
TEST(DesignerModel, TiltAngleByScriptReachesQuantitiesAndLabels) {
  TPallax_designer designer;
  auto* uq = dynamic_cast<u*>(designer.int_quants->new_item("U"));
  ASSERT_NE(uq, nullptr);
  if (designer.views->page_count() == 0) designer.views->new_item("View list");
  auto* label = dynamic_cast<external_text_view*>(designer.views->page(0)->new_item("Label"));
  ASSERT_NE(label, nullptr);
  label->name = "window tilt angle";
  ui().queue_answer("35");
  EXPECT_TRUE(designer.process_script_line("edit window tilt angle"));
  EXPECT_FLOAT_EQ(uq->tilt_angle, 35.0f);
  EXPECT_EQ(label->display_text, "35");
  // A refused angle changes nothing (unattended, the same answer is not asked again).
  ui().queue_answer("200");
  EXPECT_TRUE(designer.process_script_line("edit window tilt angle"));
  EXPECT_FLOAT_EQ(uq->tilt_angle, 35.0f);
  EXPECT_EQ(label->display_text, "35");
}

// The eleven climate settings go to the pane-temperature quantities and come
// back unchanged; degrees Celsius are kelvin minus 273.15.
TEST(DesignerModel, ClimateSettingsGoToTheQuantitiesAndComeBack) {
  TPallax_designer designer;
  auto* basic = designer.int_quants->new_item("Temperature 1st pane");
  auto* iso = designer.int_quants->new_item("Temperature pane 1 (ISO52022)");
  ASSERT_NE(basic, nullptr);
  ASSERT_NE(iso, nullptr);
  climate_settings c;
  c.celsius = true;
  c.ti = 20.0f;
  c.ta = -5.0f;
  c.hi = 7.7f;
  c.he = 25.0f;
  c.power = 500.0f;
  c.iso_ti = 25.0f;
  c.iso_ta = 30.0f;
  c.iso_hi = 2.5f;
  c.iso_he = 8.0f;
  c.iso_power = 300.0f;
  designer.temperature_settings(c);
  auto* b = dynamic_cast<first_pane_temperature*>(basic);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->ti, 293.15f, 1e-3);
  EXPECT_NEAR(b->ta, 268.15f, 1e-3);
  const climate_settings back = designer.get_temperature_settings();
  EXPECT_TRUE(back.celsius);
  const float sent[] = {c.ti, c.ta, c.hi, c.he, c.power, c.iso_ti, c.iso_ta, c.iso_hi, c.iso_he, c.iso_power};
  const float got[] = {back.ti,     back.ta,     back.hi,     back.he,     back.power,
                       back.iso_ti, back.iso_ta, back.iso_hi, back.iso_he, back.iso_power};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(got[i], sent[i], 1e-3) << "value " << i + 1;
  // Without a page that shows a pane temperature.
  EXPECT_FALSE(designer.view_contains_temperature_object());
}

// "Object data to workbook": the engine's sheets, then the integral
// quantity list's report with every quantity's row.
TEST(DesignerModel, ObjectDataToWorkbookAddsTheIntegralQuantityReport) {
  TPallax_designer designer;
  integral_quantity* q = designer.int_quants->new_item("Light transmittance (D65)");
  ASSERT_NE(q, nullptr);
  q->nickname = "TL";
  q->thevalue = 0.5f;
  q->factor = 100.0f;
  workbook_service& book = *designer.workbook();
  designer.object_data_to_workbook();
  const std::string sheet = designer.int_quants->object_name;
  EXPECT_EQ(book.read_cell_text(sheet, 4, 3), "TL");
  EXPECT_EQ(book.read_cell_text(sheet, 4, 2), "50");
  // The engine's own export came first: the spectra list has its sheet too.
  EXPECT_GT(book.no_sheets(), 1);
}

// An angle variation whose formula reads another quantity: at each angle
// the other quantity is computed again for that angle, so the variation's
// curve is the reflectance of the interface at each angle. A second angle
// variation on the same spectrum does not make the two compute each other
// without end.
TEST(DesignerModel, QuantitiesFollowTheSpectrumAnAngleVariationTurns) {
  TPallax_designer designer;
  constexpr double n_glass = 1.5;
  TSpectrum_simulation* spectrum = air_glass_interface(designer, n_glass);

  integral_quantity* reflectance = designer.int_quants->new_item("Light reflectance (D65)");
  ASSERT_NE(reflectance, nullptr);
  reflectance->the_spectrum_object = designer.int_quants->the_spectra->spectrum(0);
  auto* variation = dynamic_cast<angle_variation*>(designer.int_quants->new_item("Angle variation"));
  ASSERT_NE(variation, nullptr);
  variation->the_spectrum_object = reflectance->the_spectrum_object;
  variation->the_formula = "IQ(1)";
  variation->angle_min = 0.0f;
  variation->angle_max = 60.0f;
  variation->no_points = 3;
  auto* second = dynamic_cast<angle_variation*>(designer.int_quants->new_item("Angle variation"));
  ASSERT_NE(second, nullptr);
  second->the_spectrum_object = reflectance->the_spectrum_object;
  second->the_formula = "1";
  second->no_points = 2;

  variation->compute();
  ASSERT_EQ(variation->l_star_field.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const double theta = (30.0 * i) * std::numbers::pi / 180.0;
    EXPECT_NEAR(variation->l_star_field[static_cast<std::size_t>(i)] / reflectance->factor, fresnel_rs(n_glass, theta),
                2e-3)
        << "angle " << 30 * i;
  }
  // The spectrum is back at its angle.
  EXPECT_FLOAT_EQ(spectrum->incidence_angle, 0.0f);
}

// The designer's update in the background ("Test" and automation): the
// integral quantities are part of it; nothing happens while a fit runs or
// while an update is under way.
TEST(DesignerModel, BackgroundUpdateComputesTheQuantitiesUnlessAFitRuns) {
  TPallax_designer designer;
  air_glass_interface(designer, 1.5);
  integral_quantity* reflectance = designer.int_quants->new_item("Light reflectance (D65)");
  ASSERT_NE(reflectance, nullptr);
  reflectance->the_spectrum_object = designer.int_quants->the_spectra->spectrum(0);
  struct case_ {
    bool fitting, in_progress, computed;
  };
  for (const case_ c : {case_{true, false, false}, case_{false, true, false}, case_{false, false, true}}) {
    SCOPED_TRACE(testing::Message() << "fitting " << c.fitting << ", in progress " << c.in_progress);
    reflectance->thevalue = -1.0f;
    designer.fit.fitting = c.fitting;
    designer.ole_update_in_progress = c.in_progress;
    designer.start_ole_update();
    designer.fit.fitting = false;
    // Normal incidence: ((n - 1) / (n + 1))^2 = 0.04.
    if (c.computed) {
      EXPECT_NEAR(reflectance->thevalue, 0.04, 1e-4);
      EXPECT_FALSE(designer.ole_update_in_progress);
    } else {
      EXPECT_EQ(reflectance->thevalue, -1.0f);
    }
  }
}
