// The quality check: tests added from the designer's configuration record
// its integral quantities; a run of unchanged tests gives error 0, a test
// whose stored configuration drifted from its record is flagged with the
// squared difference; names are unique without regard to case; counting
// stops at a gap.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "engine/parameter_fluctuation.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "engine/quality_check.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/tests/stack_fixtures.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

// A single absorbing pane in air with its front pane absorption.
void build_pane(TPallax_designer& d, float thickness_cm) {
  configuration_still_ok = true;
  auto* air = stack_testing::constant_material(*d.the_df_list, "air", 1.0);
  auto* glass = stack_testing::constant_material(*d.the_df_list, "glass", {1.52, 2e-6});
  Tlayer_controller* stack = d.stacks->stack(0);
  stack->grid_row = stack->item_count();
  auto* l = dynamic_cast<simple_layer*>(stack->new_item("Simple layer"));
  l->df_ptr = glass;
  l->thickness = thickness_cm;
  l->coherent = false;
  static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
  static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = air;
  d.the_spectra->spectrum(0)->layer_stack = stack;
  ASSERT_NE(d.int_quants->new_item("Front pane absorption"), nullptr);
  d.update_data();
}

TEST(QualityCheck, MatchingTestsPassAndADriftedOneIsFlagged) {
  const scoped_error_popups popups(true);
  const fs::path dir = make_test_folder("quality_check");
  TPallax_designer designer;
  build_pane(designer, 0.4f);
  const float recorded = designer.int_quants->item(0)->thevalue;
  ASSERT_GT(recorded, 0.001f);

  Tquality_check_window w;
  w.my_quor = &designer;
  EXPECT_EQ(w.read_cell_text("Quality check", 2, 1), "Number of tests: ");
  EXPECT_EQ(w.no_configurations, 0);
  w.quality_check();  // an empty folder: only the total
  EXPECT_EQ(w.read_cell_text("Quality check", 3, 1), "Total error:");
  EXPECT_DOUBLE_EQ(w.read_cell_number("Quality check", 3, 2), 0.0);

  w.my_directory = dir.string();
  ui().queue_answer("pane.oqd");
  w.add_configuration();
  ui().queue_answer("drifting.oqd");
  w.add_configuration();
  ASSERT_EQ(w.no_configurations, 2);
  EXPECT_EQ(w.configuration_name(2), "drifting.oqd");
  EXPECT_TRUE(fs::exists(dir / "pane.oqd"));
  EXPECT_NEAR(w.read_cell_number("Quality check", 12, 4), recorded, 1e-6);
  // A name taken with other letters is refused.
  ui().clear_log();
  ui().queue_answer("PANE.oqd");
  w.add_configuration();
  EXPECT_EQ(w.no_configurations, 2);
  bool refused = false;
  for (const auto& q : ui().log()) refused = refused || q.text == "Sorry - this name is not ok. Please try again!";
  EXPECT_TRUE(refused);

  // The second test's configuration drifts: a thicker pane absorbs more.
  static_cast<simple_layer*>(designer.stacks->stack(0)->item(1))->thickness = 0.8f;
  designer.update_data();
  const float drifted = designer.int_quants->item(0)->thevalue;
  ASSERT_GT(drifted - recorded, 1e-3f);
  ASSERT_TRUE(designer.save_configuration_file((dir / "drifting.oqd").string()));

  w.quality_check();
  EXPECT_NEAR(w.read_cell_number("Quality check", 5, 1), 0.0, 1e-12);
  const double e2 = w.read_cell_number("Quality check", 10, 1);
  EXPECT_NEAR(e2, (drifted - recorded) * (drifted - recorded), 1e-6 * e2);
  EXPECT_NEAR(w.read_cell_number("Quality check", 13, 4), drifted, 1e-6);
  EXPECT_EQ(w.read_cell_text("Quality check", 3, 1), "Total error:");
  EXPECT_NEAR(w.read_cell_number("Quality check", 3, 2), e2, 1e-12);

  // The workbook saved as the control file is read back by a new window;
  // a gap in the names ends the count.
  ASSERT_TRUE(w.savetofile(w.control_file(), "97"));
  Tquality_check_window again;
  again.my_directory = dir.string();
  again.load_quality_check_control_file();
  EXPECT_EQ(again.no_configurations, 2);
  again.write_cell_text("Quality check", 10, 2, "");
  again.write_cell_text("Quality check", 15, 2, "third.oqd");
  again.count_configurations();
  EXPECT_EQ(again.no_configurations, 1);
  fs::remove_all(dir);
}

// The designer's fluctuation adds "Colors fluctuation": every numerical
// quantity per run with its running minimum and maximum.
TEST(DesignerFluctuation, ColoursSheetHoldsEachQuantityWithItsExtremes) {
  const scoped_error_popups popups(false);
  TPallax_designer designer;
  build_pane(designer, 0.4f);
  auto* pane = static_cast<simple_layer*>(designer.stacks->stack(0)->item(1));
  fit_parameter* p =
      designer.the_fit_parameters->new_fit_parameter(fit_source_layer, designer.stacks->layer_index(pane), -1, -1, 1);
  ASSERT_NE(p, nullptr);
  p->get_original_value();
  p->range_min = 0.5f * p->best_value;
  p->range_max = 2.0f * p->best_value;
  designer.parameter_fluctuation_np = 4;
  run_parameter_fluctuation(designer, 99u);
  workbook_service& wb = *designer.workbook();
  const std::string c = "Colors fluctuation";
  EXPECT_EQ(wb.read_cell_text(c, 1, 1), "Parameter fluctuation");
  EXPECT_EQ(wb.read_cell_text(c, 2, 1), designer.int_quants->item(0)->full_name());
  double lo = 1e30, hi = -1e30;
  for (int r = 1; r <= 4; ++r) {
    const double v = wb.read_cell_number(c, 2, r + 5);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GT(hi - lo, 1e-4);
  EXPECT_DOUBLE_EQ(wb.read_cell_number(c, 2, 2), lo);
  EXPECT_DOUBLE_EQ(wb.read_cell_number(c, 2, 3), hi);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 4), hi - lo, 1e-12);
}

}  // namespace
