// The U-value parameters a spectrum carries itself, on a real double glazing
// of the coating designer: the spectrum window's and the stack window's
// entry "Parameters U-value computation" open the glazing options dialog on
// them, a low-e surface chosen there is kept by the spectrum (also through
// its stream), and a U-value quantity that takes its emissivity settings
// from the spectrum computes with it (checked against EN 673 worked out here).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <complex>
#include <memory>

#include "core/generations.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/object_stream.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "engine/gui/program_windows.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "integral_quantities/color.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "integral_quantities/int_quant_thermal.h"
#include "layers/gui/layer_windows.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/gas.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/constant_material_stack.h"
#include "spectra/gui/field_windows.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_spectrum_u_value_gui", install_program_windows);

// The designer's first stack made a double glazing: 3 mm float glass
// (n = 1.52, k = 2e-6), a 12.7 mm air gap with the EN 673 air data at 10 C,
// 3 mm float glass. The first spectrum is computed from it.
class SpectrumUValue : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_color_factors();
    ui = &person.person();
    air.c_air = 100.0f;
    air.c_argon = 0.0f;
    air.density = 1.232f;
    air.dynamic_viscosity = 1.761e-5f;
    air.thermal_conductivity = 2.496e-2f;
    air.specific_heat = 1008.0f;
    stack = designer.stacks->stack(0);
    std::unique_ptr<generic_layer> top = std::move(stack->the_list.back());
    stack->the_list.pop_back();
    add_layer<thick_layer>(*stack, glass, 0.3f);
    add_layer<thick_layer>(*stack, glass, 0.0f);
    stack->the_list.back()->type_spec = "Thick layer";
    static_cast<simple_layer*>(stack->the_list.back().get())->df_ptr = &air;
    static_cast<simple_layer*>(stack->the_list.back().get())->thickness = 1.27f;
    add_layer<thick_layer>(*stack, glass, 0.3f);
    stack->the_list.push_back(std::move(top));
    spectrum = designer.the_spectra->spectrum(0);
    ASSERT_NE(spectrum, nullptr);
    ASSERT_EQ(spectrum->layer_stack, stack);
  }
  void TearDown() override {
    spectrum->hide();
    stack->hide();
  }

  // The options dialog that the next modal run shows: photographed, then a
  // click into the third quarter of surface 3's row fixes that surface at
  // the value typed into the question, and OK.
  void fix_surface_3_in_the_dialog(const std::string& value, const std::string& shot) {
    when_dialog<Tu_parameter_window>([this, value, shot](Tu_parameter_window& d) {
      // Only the emissivities belong to the spectrum's own settings.
      EXPECT_FALSE(d.take_emissivity_values->isVisible());
      EXPECT_FALSE(d.tilt_angle_editor->isVisible());
      auto* picture = d.findChild<glazing_picture*>();
      ASSERT_NE(picture, nullptr);
      ui->queue_answer(value);
      // Row 2s is surface s+1: surface 3 is row 4.
      QTest::mouseClick(picture, Qt::LeftButton, {},
                        QPoint(picture->width() / 2 + 5, 4 * Tu_parameter_dialog::row_height + 5));
      if (!shot.empty()) screenshot(&d, shot);
      d.accept();
    });
  }

  // Errors go to the board; the setting is given back after the test.
  scoped_error_popups popups_{false};
  TPallax_designer designer;
  constant_material glass{"Float glass", std::complex<double>(1.52, 2e-6) * std::complex<double>(1.52, 2e-6)};
  nv_gas air{"Air gap"};
  Tlayer_controller* stack = nullptr;
  TSpectrum_simulation* spectrum = nullptr;
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  headless_interaction* ui = nullptr;
};

// EN 673 for the double glazing, worked out from the standard: emissivity
// of a bare face from eps_n = 1 - ((n-1)/(n+1))^2 and the ratio table
// (extrapolated above 0.89 with the last interval's slope), hr = 4 sigma
// Tm^3 / (1/e1 + 1/e2 - 1) at Tm = 283 K, hg = lambda/s (Nu = 1 at 12.7 mm
// and 15 K), 1/U = 1/hi + 1/he + 1/(hr + hg) + 0.006 m of glass, hi 7.7, he 25.
double bare_face_emissivity() {
  const double n = 1.52, eps_n = 1 - std::pow((n - 1) / (n + 1), 2);
  return eps_n * (0.94 + (eps_n - 0.89) * (0.94 - 0.95) / 0.09);
}
double en673_u(double e_surface_2, double e_surface_3) {
  const double hr = 4 * 5.67e-8 * 283.0 * 283.0 * 283.0 / (1 / e_surface_2 + 1 / e_surface_3 - 1);
  const double hg = 2.496e-2 / 0.0127;
  return 1 / (1 / 7.7 + 1 / 25.0 + 1 / (hr + hg) + 0.006);
}

}  // namespace

TEST_F(SpectrumUValue, TheSpectrumWindowEditsTheSpectrumsOwnSettingsWhichAUValueTakes) {
  auto* w = dynamic_cast<Tv_spectrum_simulation*>((spectrum->show(), QApplication::processEvents(), spectrum->window()));
  ASSERT_NE(w, nullptr);
  QAction* entry = command_action(w, "options.u_value_parameters");
  ASSERT_NE(entry, nullptr);
  fix_surface_3_in_the_dialog("0.04", "spectrum_u_value_parameters_double_glazing");
  entry->trigger();
  QApplication::processEvents();
  // Kept by the spectrum: surface 3 fixed at 0.04, the others computed.
  const u_value_parameters& own = spectrum->my_u_value;
  EXPECT_FLOAT_EQ(own.eps[2], 0.04f);
  EXPECT_FALSE(own.compute_eps[2]);
  EXPECT_TRUE(own.compute_eps[0] && own.compute_eps[1] && own.compute_eps[3]);
  EXPECT_FALSE(own.take_emissivity_settings_from_spectrum);

  // Through the spectrum's stream.
  object_stream s;
  spectrum->store_config(s);
  s.seek(0);
  file_object_version = program_object_version;
  TSpectrum_simulation copy{"copy"};
  copy.load_config(s);
  EXPECT_FLOAT_EQ(copy.my_u_value.eps[2], 0.04f);
  EXPECT_FALSE(copy.my_u_value.compute_eps[2]);
  EXPECT_TRUE(copy.my_u_value.compute_eps[1]);

  // A U-value quantity of the list: with its own settings (every surface
  // computed from the bare glass) the clear glazing; taking the spectrum's
  // settings, the low-e surface.
  Tint_quant_list& list = *designer.int_quants;
  auto* q = dynamic_cast<u*>(list.new_item("U"));
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->the_spectrum_object, nullptr);
  const double e = bare_face_emissivity();
  q->compute();
  ASSERT_TRUE(q->valid_result) << q->failure;
  EXPECT_NEAR(q->thevalue, en673_u(e, e), 2e-4);
  q->take_emissivity_settings_from_spectrum = true;
  q->compute();
  ASSERT_TRUE(q->valid_result) << q->failure;
  EXPECT_FLOAT_EQ(q->eps[2], 0.04f);
  EXPECT_FALSE(q->compute_eps[2]);
  EXPECT_NEAR(q->eps[1], e, 2e-5);
  EXPECT_NEAR(q->thevalue, en673_u(e, 0.04), 2e-4);
  // About 1.9 against 2.8 W/(m2 K) of the clear glazing.
  EXPECT_LT(q->thevalue, 0.75 * en673_u(e, e));
}

TEST_F(SpectrumUValue, TheStackWindowEditsTheSettingsOfTheSpectrumComputedFromTheStack) {
  auto* w = dynamic_cast<Tv_layer_controller*>((stack->show(), QApplication::processEvents(), stack->window()));
  ASSERT_NE(w, nullptr);
  QAction* entry = command_action(w, "options.u_value_parameters");
  ASSERT_NE(entry, nullptr);
  fix_surface_3_in_the_dialog("0.1", "");
  entry->trigger();
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(spectrum->my_u_value.eps[2], 0.1f);
  EXPECT_FALSE(spectrum->my_u_value.compute_eps[2]);

  // A stack that no spectrum uses: a clear message, no dialog.
  spectrum->layer_stack = nullptr;
  ui->clear_log();
  entry->trigger();
  spectrum->layer_stack = stack;
  bool told = false;
  for (const auto& q : ui->log())
    if (q.text.find("No spectrum of the configuration is computed from this layer stack") != std::string::npos)
      told = true;
  EXPECT_TRUE(told);
}
