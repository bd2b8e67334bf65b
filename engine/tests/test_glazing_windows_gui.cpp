// The integral quantity windows on a real double glazing of the coating
// designer: the list with colour, light, U, g and pane temperature, the
// glazing options dialog whose low-e surface lowers U, and the climate
// dialog whose winter climate cools the outer pane.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <complex>
#include <filesystem>
#include <memory>

#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "engine/gui/program_windows.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/gas.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/constant_material_stack.h"
#include "integral_quantities/color.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "integral_quantities/int_quant_thermal.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_glazing_windows_gui", install_program_windows);

}  // namespace

TEST(GlazingWindows, ListOptionsAndClimateOnADoubleGlazing) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  ensure_color_factors();
  // Float glass n = 1.52, k = 2e-6, 4 mm; a 16 mm air gap (EN 673 data at 10 C).
  TPallax_designer designer;
  const double n = 1.52, k = 2e-6;
  constant_material glass("Float glass", std::complex<double>(n, k) * std::complex<double>(n, k));
  nv_gas air("Air gap");
  air.c_air = 100.0f;
  air.c_argon = 0.0f;
  air.density = 1.232f;
  air.dynamic_viscosity = 1.761e-5f;
  air.thermal_conductivity = 2.496e-2f;
  air.specific_heat = 1008.0f;
  Tlayer_controller& stack = *designer.stacks->stack(0);
  std::unique_ptr<generic_layer> top = std::move(stack.the_list.back());
  stack.the_list.pop_back();
  add_layer<thick_layer>(stack, glass, 0.4f);
  add_layer<thick_layer>(stack, glass, 0.0f);
  stack.the_list.back()->type_spec = "Thick layer";
  static_cast<simple_layer*>(stack.the_list.back().get())->df_ptr = &air;
  static_cast<simple_layer*>(stack.the_list.back().get())->thickness = 1.6f;
  add_layer<thick_layer>(stack, glass, 0.4f);
  stack.the_list.push_back(std::move(top));
  Tint_quant_list& list = *designer.int_quants;
  for (const char* t : {"Light transmittance (D65)", "Light reflectance (D65)", "Color coordinate", "U", "g (EN 410)",
                        "Temperature 1st pane"})
    ASSERT_NE(list.new_item(t), nullptr) << t;
  auto* u_value = dynamic_cast<u*>(list.item(3));
  auto* pane_1 = dynamic_cast<first_pane_temperature*>(list.item(5));
  ASSERT_NE(u_value, nullptr);
  ASSERT_NE(pane_1, nullptr);
  designer.update_data();
  // Clear double glazing with a 16 mm air gap: U about 2.7 W/(m2 K); the
  // first spectrum is the reflectance, four bare faces reflect 0.1 to 0.2.
  ASSERT_TRUE(u_value->valid_result) << u_value->failure;
  EXPECT_GT(u_value->thevalue, 2.3f);
  EXPECT_LT(u_value->thevalue, 2.9f);
  EXPECT_GT(list.item(0)->thevalue, 0.1f);
  EXPECT_LT(list.item(0)->thevalue, 0.2f);
  Tv_int_quant_list w(list);
  w.show();
  EXPECT_EQ(w.grid->rowCount(), 6);
  screenshot(&w, "integral_quantity_list_double_glazing");

  // A low-e coating (emissivity 0.04) on surface 3 through the options dialog.
  Tu_parameter_dialog model(*u_value, false);
  ASSERT_EQ(model.rows().size(), 7u);
  Tu_parameter_window dialog(model);
  dialog.show();
  screenshot(&dialog, "glazing_options_double_glazing");
  auto& ui = user_interaction_service();
  (void)ui;
  model.my_eps[2] = 0.04f;
  model.my_compute_eps[2] = false;
  dialog.take_texts();
  EXPECT_TRUE(model.take_entries().empty());
  const float clear = u_value->thevalue;
  u_value->compute();
  EXPECT_LT(u_value->thevalue, 0.6f * clear);

  // The climate dialog: winter 2 (-20 C outside) cools the outer pane.
  const float before = pane_1->thevalue;
  QTimer::singleShot(0, [] {
    for (int tries = 0; tries < 200; ++tries) {
      if (auto* d = qobject_cast<Ttemperature_settings_window*>(QApplication::activeModalWidget())) {
        emit d->basic.combo->textActivated("Winter 2");
        d->accept();
        return;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ADD_FAILURE() << "no climate dialog";
  });
  list.edit_climate();
  EXPECT_EQ(list.climate_string, "Winter 2");
  EXPECT_LT(pane_1->thevalue, before - 5.0f);
}
