// Results of several samples in the workbook, one column each: the data
// acquisition sheet fills columns 2, 3, 4 under one header; the fit results
// ask before they replace a header that is not theirs; a material's n and k
// go to a sheet of a spreadsheet file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "engine/workbook_exports.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"

namespace fs = std::filesystem;

namespace {

TEST(WorkbookExports, AcquisitionColumnsFollowEachOtherUnderOneHeader) {
  const scoped_error_popups popups(true);
  TVEXOR_98_main m;
  workbook_service& wb = *m.workbook();
  TSpectrum_simulation* s = m.the_spectra->spectrum(0);
  ASSERT_NE(s, nullptr);
  s->experiment->set_range(400.0f, 600.0f, 3, spec_unit_type::nanometer);
  for (const char* sample : {"A", "B", "C"}) {
    m.engine_settings::sample_description = sample;
    s->experiment->set_values({0.1f, 0.2f, 0.3f});
    ASSERT_TRUE(export_data_acquisition_results_to_workbook(m, 2));
  }
  const std::string sheet = "Data acquisition results";
  EXPECT_EQ(wb.read_cell_text(sheet, 1, 1), "Data acquisition results");
  EXPECT_EQ(wb.read_cell_text(sheet, 2, 1), "Sample");
  EXPECT_EQ(wb.read_cell_text(sheet, 2, 2), "A");
  EXPECT_EQ(wb.read_cell_text(sheet, 2, 4), "C");
  EXPECT_TRUE(wb.cell_is_empty(sheet, 2, 5));
  const int F = m.no_final_numbers();
  EXPECT_EQ(wb.read_cell_text(sheet, 3 + F, 1), "nm");
  EXPECT_NEAR(wb.read_cell_number(sheet, 3 + F + 3, 3), 0.3, 1e-6);
  EXPECT_FALSE(export_data_acquisition_results_to_workbook(m, 3));
}

TEST(WorkbookExports, FitResultsAskBeforeReplacingAForeignHeader) {
  const scoped_error_popups popups(true);
  TVEXOR_98_main m;
  workbook_service& wb = *m.workbook();
  m.engine_settings::sample_description = "S1";
  m.caption = "VEXOR /data/disc.vx2";
  ui().clear_log();
  ui().queue_answer("no");
  EXPECT_FALSE(export_fit_results_to_workbook(m));  // a new sheet does not match
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, no_data_written_message);
  ui().queue_answer("yes");
  ASSERT_TRUE(export_fit_results_to_workbook(m));
  m.engine_settings::sample_description = "S2";
  ASSERT_TRUE(export_fit_results_to_workbook(m));  // matches now: no question
  const std::string sheet = "Fit results";
  EXPECT_EQ(wb.read_cell_text(sheet, 4, 1), "Deviation");
  EXPECT_EQ(wb.read_cell_text(sheet, 2, 2), "S1");
  EXPECT_EQ(wb.read_cell_text(sheet, 2, 3), "S2");
  EXPECT_EQ(wb.read_cell_text(sheet, 3, 3), "---");
  // The caption names the sample whose column was written last.
  EXPECT_EQ(m.caption, "S2");
}

TEST(WorkbookExports, MaterialSheetHoldsWavelengthNAndK) {
  const scoped_error_popups popups(false);
  const fs::path dir = make_test_folder("material_sheet");
  TVEXOR_98_main m;
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  df->object_name = "oxide";
  df->set_range(10000.0f, 20000.0f, 3, spec_unit_type::wavenumber);  // 1000, 666.67, 500 nm
  for (int i = 0; i < 3; ++i) df->set_point(i, 2.0f * 2.0f - 0.01f, 2.0f * 2.0f * 0.1f);  // n 2, k 0.1
  m.engine_settings::sample_description = "run 7";
  m.configuration_file = (dir / "series.vx2").string();  // the workbook lies beside the configuration
  const std::string file = (dir / "series.xlsx").string();
  ASSERT_TRUE(append_material_data_to_excel_file(m, "oxide", file));
  Treport_window back;
  ASSERT_TRUE(back.loadfromfile(file, "2007"));
  // Number cells that show their decimals; the new file's only sheet is the material's.
  EXPECT_EQ(back.read_cell_text_with_format("run 7", 1, 1), "1000.00");
  EXPECT_EQ(back.read_cell_text_with_format("run 7", 3, 1), "500.00");
  EXPECT_EQ(back.read_cell_text_with_format("run 7", 2, 2), "2.00000");
  EXPECT_EQ(back.read_cell_text_with_format("run 7", 2, 3), "0.10000");
  for (int row = 1; row <= 3; ++row) EXPECT_TRUE(back.cell_contains_number("run 7", row, 2));
  EXPECT_EQ(back.no_sheets(), 1);
  fs::remove_all(dir);
}

}  // namespace
