// The measured spectra of a configuration written to and read from one
// sample column of the batch control's "Input spectra" sheet, with the
// smoothing settings of "Input options"; the OPC forwards of the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "engine/batch_control_columns.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"

namespace {

constexpr const char* sheet = "Input spectra";

class BatchControlColumns : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    while (m.the_spectra->count() < 2) m.the_spectra->new_item("R,T,ATR");
    m.the_spectra->spectrum(0)->change_name("R");
    m.the_spectra->spectrum(1)->change_name("T");
    book().select_or_create_sheet("Results");
    book().write_cell_text("Results", 1, 3, "Sample A");
    book().select_or_create_sheet(sheet);
  }
  workbook_service& book() { return *m.the_batch_control; }
  // One block of the sheet's layout: name row, then x in column 1 and y in
  // column `col`; returns the row after the block's empty row.
  int write_block(int row, const std::string& name, const std::vector<double>& x, const std::vector<double>& y,
                  int col) {
    book().write_cell_text(sheet, row, 1, name);
    for (std::size_t i = 0; i < x.size(); ++i) {
      book().write_cell_number(sheet, row + 1 + static_cast<int>(i), 1, x[i]);
      book().write_cell_number(sheet, row + 1 + static_cast<int>(i), col, y[i]);
    }
    return row + 2 + static_cast<int>(x.size());
  }
  std::vector<float> measured(int k) { return m.the_spectra->spectrum(k)->experiment->y_data; }

  TVEXOR_98_main m;
};

TEST_F(BatchControlColumns, ImportReadsEveryBlockAndExportWritesTheSameLayout) {
  // Hand-made sheet: R (3 points) from row 3, T (3 points) from row 8.
  const int next = write_block(3, "R", {400, 500, 600}, {0.1, 0.2, 0.3}, 3);
  ASSERT_EQ(next, 8);
  write_block(next, "T", {400, 500, 600}, {0.5, 0.6, 0.7}, 3);

  ASSERT_TRUE(import_all_spectra_from_batch_control_column(m, 3));
  const std::vector<float> r = measured(0), t = measured(1);
  ASSERT_EQ(r.size(), 3u);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(r[0], 0.1f, 1e-6);
  EXPECT_NEAR(r[2], 0.3f, 1e-6);
  EXPECT_NEAR(t[0], 0.5f, 1e-6);
  EXPECT_NEAR(t[2], 0.7f, 1e-6);

  // Written back into column 5: names in rows 3 and 8, points in rows 4 to 6
  // and 9 to 11, x with 2 and y with 4 decimals, the heading from "Results".
  book().write_cell_text("Results", 1, 5, "Sample B");
  export_all_spectra_to_batch_control_column(m, 5);
  EXPECT_EQ(book().read_cell_text(sheet, 1, 5), "Sample B");
  EXPECT_EQ(book().read_cell_text(sheet, 3, 1), "R");
  EXPECT_EQ(book().read_cell_text(sheet, 8, 1), "T");
  EXPECT_TRUE(book().cell_is_empty(sheet, 7, 1));
  EXPECT_TRUE(book().cell_is_empty(sheet, 12, 1));
  struct cell {
    int row, col;
    const char* text;
  };
  for (const cell c : {cell{4, 1, "400.00"}, cell{6, 1, "600.00"}, cell{4, 5, "0.1000"}, cell{6, 5, "0.3000"},
                       cell{9, 5, "0.5000"}, cell{11, 5, "0.7000"}})
    EXPECT_EQ(book().read_cell_text_with_format(sheet, c.row, c.col), c.text) << c.row << "," << c.col;

  // The exported column reads back as it was written.
  m.the_spectra->spectrum(0)->experiment->y_data.assign(3, 0.0f);
  ASSERT_TRUE(import_all_spectra_from_batch_control_column(m, 5));
  EXPECT_NEAR(measured(0)[1], 0.2f, 1e-6);
}

TEST_F(BatchControlColumns, FlagsShortBlocksAndSmoothingOptions) {
  // R is not flagged for import; T's block follows a longer R block, so the
  // row bookkeeping has to walk past R's points all the same.
  m.the_spectra->spectrum(0)->import_measured_data = false;
  const std::vector<float> r_before = measured(0);
  const int next = write_block(3, "R", {400, 450, 500, 550, 600}, {0.1, 0.1, 0.1, 0.1, 0.1}, 3);
  // T: flat 0.2 with a spike at the centre, smoothed by the options row of
  // spectrum 1 (row 3): one triple, then an empty cell.
  write_block(next, "T", {400, 450, 500, 550, 600}, {0.2, 0.2, 0.8, 0.2, 0.2}, 3);
  book().select_or_create_sheet("Input options");
  book().write_cell_number("Input options", 3, 6, 100.0);
  book().write_cell_number("Input options", 3, 7, 30000.0);
  book().write_cell_number("Input options", 3, 8, 1.4);

  ASSERT_TRUE(import_all_spectra_from_batch_control_column(m, 3));
  EXPECT_EQ(measured(0), r_before);
  TSpectrum_simulation* t = m.the_spectra->spectrum(1);
  EXPECT_EQ(t->smooth_times, 1);  // 1.4 passes round to one
  EXPECT_FLOAT_EQ(t->smooth_wn_min, 100.0f);
  const std::vector<float> y = measured(1);
  ASSERT_EQ(y.size(), 5u);
  const float peak = *std::max_element(y.begin(), y.end());
  EXPECT_LT(peak, 0.8f);  // the spike is spread
  EXPECT_GT(peak, 0.2f);

  // A block of two points is refused; the spectrum keeps its data, and the
  // next block is still found.
  ASSERT_TRUE(book().select_sheet(sheet));
  book().clear_sheet();
  const int after = write_block(3, "R", {400, 500}, {0.9, 0.9}, 3);
  write_block(after, "T", {400, 500, 600}, {0.3, 0.3, 0.3}, 3);
  m.the_spectra->spectrum(0)->import_measured_data = true;
  book().write_cell_text("Input options", 3, 6, "");
  ASSERT_TRUE(import_all_spectra_from_batch_control_column(m, 3));
  EXPECT_EQ(measured(0), r_before);
  EXPECT_EQ(measured(1), (std::vector<float>{0.3f, 0.3f, 0.3f}));
}

TEST(BatchControlColumnsNoSheet, ImportWithoutInputSpectraSheetSaysSoAndChangesNothing) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  const std::vector<float> before = m.the_spectra->spectrum(0)->experiment->y_data;
  EXPECT_FALSE(import_all_spectra_from_batch_control_column(m, 2));
  EXPECT_EQ(message_board().last_line(), no_input_spectra_message);
  EXPECT_EQ(m.the_spectra->spectrum(0)->experiment->y_data, before);
}

}  // namespace
