// The parameter fluctuation run: its sheets hold per point the minimum and
// maximum over the repetitions, which a loop of its own reproduces from the
// same seed by setting the layers directly; the parameters come back; the
// repetition count is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/parameter_fluctuation.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

// Compares the fluctuation run's worksheet with a reference calculated here. The fixture builds a
// two-film stack, one reflectance spectrum and a thickness parameter for each film. The first test
// lets the run fill the sheet, then repeats its random draws from the same seed directly on the
// layers, so both sides must consume random numbers in the same order. The second test covers
// equal limits and the dialog's handling of bad counts. Both rely on the run putting the
// parameters back when it ends.
nv_dielectric_function* constant(TVEXOR_98_main& m, const std::string& name, double n) {
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  df->object_name = name;
  df->set_range(1.0f, 1e6f, 2, spec_unit_type::wavenumber);
  // The table holds the dielectric function, the square of n: 1.5 gives 2.25 with no imaginary
  // part. Two equal end points make it constant over the whole range.
  df->set_point(0, static_cast<float>(n * n), 0.0f);
  df->set_point(1, static_cast<float>(n * n), 0.0f);
  return df;
}

// Each test gets a fresh model. The film, parameter and spectrum pointers refer to objects held by
// that model, and films[j] always belongs to params[j].
class Fluctuation : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    // The loop also ends when a deletion is refused, so it cannot run forever.
    while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
    Tlayer_controller* stack = m.stacks->stack(0);
    static_cast<simple_layer*>(stack->item(0))->df_ptr = constant(m, "air", 1.0);
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = constant(m, "glass", 1.5);
    for (double n : {2.3, 1.45}) {
      stack->grid_row = stack->item_count();
      auto* l = dynamic_cast<simple_layer*>(stack->new_item("Simple layer"));
      l->df_ptr = constant(m, "film" + std::to_string(n), n);
      // Thickness is in centimetres, so this is 100 nm.
      l->thickness = 100e-7f;
      films.push_back(l);
    }
    m.the_spectra->grid_row = 1;
    spectrum = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
    spectrum->change_name("R");
    spectrum->assign_layer_stack_position(0);
    // Nine points over 400 to 800 nm lie 50 nm apart, which the sheet check uses as 400 + 50 p.
    spectrum->set_range(400.0f, 800.0f, 9, spec_unit_type::nanometer);
    for (simple_layer* l : films) {
      // The closing 1 selects the same layer parameter that the reference loop sets with
      // set_fit_parameter(1, ...).
      fit_parameter* p = m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(l), -1, -1, 1);
      ASSERT_NE(p, nullptr);
      // This has to come before the limits, which are taken from best_value.
      p->get_original_value();
      p->range_min = p->best_value * 0.5f;
      p->range_max = p->best_value * 1.5f;
      params.push_back(p);
    }
    // Computes the spectrum once, so the tests can read valid starting values.
    m.update_data();
  }
  TVEXOR_98_main m;
  std::vector<simple_layer*> films;
  std::vector<fit_parameter*> params;
  TSpectrum_simulation* spectrum = nullptr;
};

TEST_F(Fluctuation, SheetsHoldTheMinimumAndMaximumAnIndependentLoopFinds) {
  const std::vector<float> before = spectrum->values();
  const std::vector<float> thickness_before = {films[0]->thickness, films[1]->thickness};
  m.parameter_fluctuation_np = 7;
  run_parameter_fluctuation(m, 4711u);

  // The same draws, put straight into the layers.
  std::vector<float> lo(9, 1e30f), hi(9, -1e30f);
  std::vector<std::vector<float>> runs;
  std::mt19937 g(4711u);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int r = 0; r < 7; ++r) {
    // One draw per film within each repetition, 14 in all. Swapping the two loops would hand the
    // same numbers to other films and break the match.
    for (std::size_t j = 0; j < films.size(); ++j) {
      // Calculated in double and narrowed only at the end. With limits 0.5 b and 1.5 b, a draw of
      // 0.25 gives 0.75 b.
      const double v = params[j]->range_min + u(g) * (static_cast<double>(params[j]->range_max) - params[j]->range_min);
      films[j]->set_fit_parameter(1, static_cast<float>(v));
    }
    m.update_data();
    runs.push_back(spectrum->values());
    for (int p = 0; p < 9; ++p) {
      lo[p] = std::min(lo[p], spectrum->values()[p]);
      hi[p] = std::max(hi[p], spectrum->values()[p]);
    }
  }
  workbook_service& wb = *m.workbook();
  const std::string sheet = "R fluctuation";
  EXPECT_EQ(wb.read_cell_text(sheet, 1, 2), "Minimum");
  EXPECT_EQ(wb.read_cell_text(sheet, 1, 4), "Difference");
  EXPECT_TRUE(wb.cell_is_empty(sheet, 2, 5));
  EXPECT_EQ(wb.read_cell_text(sheet, 12, 1), "nm");
  for (int p = 0; p < 9; ++p) {
    // Row 1 holds the headings, so point p stands in row p + 2, and the nine points fill rows 2 to
    // 10.
    EXPECT_NEAR(wb.read_cell_number(sheet, p + 2, 1), 400.0 + 50.0 * p, 1e-3);
    EXPECT_NEAR(wb.read_cell_number(sheet, p + 2, 2), lo[p], 1e-6) << p;
    EXPECT_NEAR(wb.read_cell_number(sheet, p + 2, 3), hi[p], 1e-6) << p;
    EXPECT_NEAR(wb.read_cell_number(sheet, p + 2, 4), hi[p] - lo[p], 1e-6) << p;
    // Column 5 stays empty and repetition r, counted from 1, stands in column 5 + r. The seventh,
    // runs[6], is therefore in column 12.
    EXPECT_NEAR(wb.read_cell_number(sheet, p + 2, 5 + 7), runs[6][p], 1e-6) << p;
  }
  EXPECT_GT(hi[4] - lo[4], 1e-3f);  // the draws did move the spectrum
  EXPECT_EQ(m.fit_label, "Parameter fluctuation finished!");

  // A second, shorter run clears what the first wrote.
  for (std::size_t j = 0; j < films.size(); ++j) films[j]->thickness = thickness_before[j];
  m.update_data();
  m.parameter_fluctuation_np = 1;
  run_parameter_fluctuation(m, 1u);
  // Column 7 held repetition 2 of the first run, which a run of one repetition does not write.
  EXPECT_TRUE(wb.cell_is_empty(sheet, 2, 7));
  // A single repetition is its own minimum and maximum.
  EXPECT_DOUBLE_EQ(wb.read_cell_number(sheet, 2, 2), wb.read_cell_number(sheet, 2, 3));
  EXPECT_DOUBLE_EQ(wb.read_cell_number(sheet, 2, 4), 0.0);
  // Parameters and model as before.
  for (std::size_t j = 0; j < films.size(); ++j) EXPECT_FLOAT_EQ(films[j]->thickness, thickness_before[j]);
  for (int p = 0; p < 9; ++p) EXPECT_FLOAT_EQ(spectrum->values()[p], before[p]);
}

TEST_F(Fluctuation, EqualLimitsKeepTheValueAndTheCountIsChecked) {
  // With equal limits, min + u * (max - min) is the same value for every u.
  params[0]->range_min = params[0]->range_max = params[0]->best_value;
  const float kept = films[0]->thickness;
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  ui.clear_log();
  // One count too small, one too large and one that is no number.
  for (const char* refused : {"0", "65001", "many"}) {
    const int np = m.parameter_fluctuation_np;
    // Told why and asked again; cancelled then.
    ui.queue_answer(refused);
    ui.queue_answer("<cancel>");
    EXPECT_FALSE(Parameterfluctuation1Click(m)) << refused;
    EXPECT_EQ(m.parameter_fluctuation_np, np);
    // Guards the index below: the refusal is the last log entry but one, as the repeated question
    // follows it.
    ASSERT_GE(ui.log().size(), 2u);
    EXPECT_NE(ui.log().end()[-2].text.find("Error in the number of repetitions: " + std::string(refused)),
              std::string::npos);
  }
  ui.queue_answer("3");
  EXPECT_TRUE(Parameterfluctuation1Click(m));
  EXPECT_EQ(m.parameter_fluctuation_np, 3);
  EXPECT_FLOAT_EQ(films[0]->thickness, kept);
}

}  // namespace
