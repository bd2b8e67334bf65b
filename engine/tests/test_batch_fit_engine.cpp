// The batch fit driven by the engine main window: each sample column reads
// its own measured file into the spectrum (a sample measured on the model's
// own thickness gives a zero deviation, samples of other thicknesses do
// not), the results land in the sample's column, a sample whose file is
// missing is reported and skipped, and the script commands run the batch.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "engine/vexor_98_unit.h"
#include "layers/layer_controller_unit.h"
#include "layers/layer_stack_list_unit.h"
#include "layers/layers_unit.h"
#include "optical_constants/df_list_Unit.h"
#include "optical_constants/nv_dielectric_function_unit.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list_unit.h"
#include "views/report_window.h"

namespace {

namespace fs = std::filesystem;

nv_dielectric_function* table_material(TVEXOR_98_main& m, const std::string& name, double n) {
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  df->object_name = name;
  df->set_range(100.0f, 5000.0f, 2, spec_unit_type::nanometer);
  for (int i = 0; i < 2; ++i) df->set_point(i, static_cast<float>(n * n), 0.0f);
  return df;
}

class BatchFitEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    show_error_message_popups = false;
    dir = fs::temp_directory_path() / "batch_engine";
    fs::create_directories(dir);
    while (m.the_spectra->item_count() > 0) m.the_spectra->delete_last_item_no_question();
    Tlayer_controller* stack = m.stacks->stack(0);
    ASSERT_NE(stack, nullptr);
    auto* air = table_material(m, "air", 1.0);
    auto* film_df = table_material(m, "film", 2.0);
    auto* glass = table_material(m, "glass", 1.5);
    stack->grid_row = stack->item_count();
    film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
    ASSERT_NE(film, nullptr);
    film->df_ptr = film_df;
    static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = glass;
    m.the_spectra->grid_row = 1;
    spectrum = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
    ASSERT_NE(spectrum, nullptr);
    spectrum->change_name("R");
    spectrum->spectrum_type = 0;
    spectrum->assign_layer_stack_position(0);
    spectrum->set_range(400.0f, 900.0f, 26, spec_unit_type::nanometer);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Measures the model at a film thickness (nm) into a standard file.
  void measure(const std::string& name, float thickness_nm) {
    film->thickness = thickness_nm * 1e-7f;
    m.update_data();
    spectrum->save_simulated_spectrum_as_measured_spectrum();
    ASSERT_TRUE(spectrum->export_original_experiment((dir / (name + ".std")).string(), 1));
  }

  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  TSpectrum_simulation* spectrum = nullptr;
  fs::path dir;
};

TEST_F(BatchFitEngine, EachSampleReadsItsOwnFileAndAMissingFileIsSkipped) {
  measure("s1", 80.0f);
  measure("s2", 120.0f);
  measure("s3", 160.0f);
  film->thickness = 120.0f * 1e-7f;  // the model sits on sample s2

  Tbatch_control& batch = batch_control_of(m);
  EXPECT_EQ(batch.N(), 1);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  EXPECT_EQ(wb.read_cell_text("Results", 6, 1), "R");
  const std::vector<std::string> names{"s1", "s2", "s3", "gone"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int c = static_cast<int>(i) + 2;
    wb.write_cell_text("Results", 2, c, names[i]);
    wb.write_cell_text("Results", 6, c, names[i]);
  }
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");

  message_board().clear();
  batch.go();
  for (int tick = 0; tick < 20 && batch.batch_operation; ++tick) batch_timer_tick(m);
  EXPECT_FALSE(batch.batch_operation);

  const int row = batch.fit_deviation_row();
  EXPECT_EQ(row, 10);
  double d1 = -1, d2 = -1, d3 = -1;
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 2)), d1));
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 3)), d2));
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 4)), d3));
  EXPECT_LT(d2, 1e-7);
  EXPECT_GT(d1, 1e-5);
  EXPECT_GT(d3, 1e-5);
  // The missing sample: reported, not fitted, its deviation left empty.
  EXPECT_TRUE(trim(wb.read_cell_text("Results", row, 5)).empty());
  EXPECT_EQ(wb.read_cell_text("Results", row - 1, 5), "Input not readable");
  bool reported = false;
  for (const std::string& line : message_board().lines())
    if (line.find("gone.std") != std::string::npos) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(batch.fitted_samples.size(), 3u);
  EXPECT_EQ(batch.skipped_samples.size(), 1u);
}

TEST_F(BatchFitEngine, ScriptCommandsPrepareStartAndStopTheBatch) {
  measure("a", 100.0f);
  EXPECT_TRUE(m.execute_script({"prepare new batch fit"}));
  workbook_service& wb = *m.the_batch_control;
  EXPECT_EQ(wb.read_cell_text("Results", 2, 1), "Name");
  wb.write_cell_text("Results", 2, 2, "a");
  wb.write_cell_text("Results", 6, 2, "a");
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");
  EXPECT_TRUE(m.execute_script({"start batch fit"}));
  EXPECT_TRUE(batch_control_of(m).batch_operation);
  EXPECT_TRUE(m.execute_script({"stop batch fit"}));
  EXPECT_FALSE(batch_control_of(m).batch_operation);
}

}  // namespace
