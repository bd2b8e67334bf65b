// Stack editing by number for outside callers, the object report's
// configuration overview and the smoothing settings taken from the batch
// control's "Input options" sheet.

#include <gtest/gtest.h>

#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "engine/stack_editing.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

TEST(StackEditing, LayerOnTopTextsConvertTheThicknessToCentimetres) {
  struct row {
    float thickness;
    const char* unit;
    const char* text;
  };
  const row rows[] = {{100.0f, "nm", "Simple layer\tglass\t0.0000100000"},
                      {2.0f, "micron", "Simple layer\tglass\t0.0002000000"},
                      {2.5f, "mm", "Simple layer\tglass\t0.2500000000"},
                      {0.5f, "m", "Simple layer\tglass\t50.0000000000"},
                      {100.0f, "Angstrom", "Simple layer\tglass\t100.0000000"}};
  for (const row& r : rows) EXPECT_EQ(layer_on_top_definition("Simple layer", "glass", r.thickness, r.unit), r.text) << r.unit;
}

TEST(StackEditing, AddInsertClearAndSelectByNumber) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  auto* glass = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  glass->object_name = "glass";
  Tlayer_controller* s = m.stacks->stack(0);
  const int start = s->item_count();
  ASSERT_TRUE(add_layer_on_top(m, 1, "Simple layer", "glass", 100.0f, "nm"));
  ASSERT_EQ(s->item_count(), start + 1);
  auto* top = dynamic_cast<simple_layer*>(s->item(1));
  ASSERT_NE(top, nullptr);
  EXPECT_NEAR(top->thickness, 1e-5f, 1e-11f);
  EXPECT_TRUE(insert_layer_definition_on_top(m, 1, 2, "Simple layer\tglass\t0.0003"));
  EXPECT_NEAR(dynamic_cast<simple_layer*>(s->item(2))->thickness, 3e-4f, 1e-10f);
  // Stack numbers outside the list do nothing.
  EXPECT_FALSE(add_layer_on_top(m, 2, "Simple layer", "glass", 1.0f, "nm"));
  EXPECT_FALSE(add_layer_on_top(m, 0, "Simple layer", "glass", 1.0f, "nm"));
  select_layer(m, 1, 3);
  EXPECT_EQ(s->grid_row, 3);

  // A layer bound to a fit parameter keeps the stack from being cleared.
  ASSERT_NE(m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(top), -1, -1, 1), nullptr);
  const int before = s->item_count();
  clear_layer_stack(m, 1);
  EXPECT_EQ(s->item_count(), before);
  m.the_fit_parameters->delete_all();
  clear_layer_stack(m, 1);
  ASSERT_EQ(s->item_count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* h = dynamic_cast<simple_layer*>(s->item(i));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->is_vacuum_layer()) << i;
  }
}

TEST(StackEditing, OverviewAndSmoothingFromTheBatchControl) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  workbook_service& wb = *m.workbook();
  write_report(m, wb, 1);
  EXPECT_EQ(wb.active_sheet_name(), "Object info");

  while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
  std::vector<TSpectrum_simulation*> s;
  for (int i = 0; i < 3; ++i) {
    m.the_spectra->grid_row = m.the_spectra->count() + 1;
    s.push_back(dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR")));
    // A spike in the middle: smoothing lowers it, a second pass lowers it again.
    std::vector<float> v(21, 0.0f);
    v[10] = 1.0f;
    s.back()->experiment->set_range(1000.0f, 3000.0f, 21, spec_unit_type::wavenumber);
    s.back()->experiment->set_values(v);
  }
  workbook_service& batch = *m.view_batch_control_workbook();
  batch.make_sure_sheet_exists("Input options");
  // Spectrum 1: row 2, empty column 6; spectrum 2: row 3, two triplets.
  for (int c : {6, 9}) {
    batch.write_cell_text("Input options", 3, c, "500");
    batch.write_cell_text("Input options", 3, c + 1, "5000");
    batch.write_cell_text("Input options", 3, c + 2, "1");
  }
  // Spectrum 3 is not imported: no row, untouched.
  s[2]->import_measured_data = false;
  batch.write_cell_text("Input options", 4, 6, "500");
  batch.write_cell_text("Input options", 4, 7, "5000");
  batch.write_cell_text("Input options", 4, 8, "1");
  smooth_data_like_batch_control(m);
  EXPECT_FLOAT_EQ(s[0]->experiment->yval(10), 1.0f);
  EXPECT_FLOAT_EQ(s[2]->experiment->yval(10), 1.0f);
  EXPECT_LT(s[1]->experiment->yval(10), 1.0f);
  // Two passes spread the spike two points out, one pass only one.
  s[0]->smooth_measured_data(500.0f, 5000.0f, 1);
  EXPECT_FLOAT_EQ(s[0]->experiment->yval(8), 0.0f);
  EXPECT_GT(s[1]->experiment->yval(8), 0.0f);
}

}  // namespace
