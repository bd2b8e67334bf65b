// The designer's parameter-variation colour sheets and its fit log: an
// absorbing film on glass whose thickness is varied; the colour values in
// the sheets are checked against CIE L*a*b* computed here from the CIE
// tables (D65, 2 degree observer) and the film's reflectance from the stack
// kernel, cell by cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/customer_files.h"
#include "engine/designer_model.h"
#include "engine/parameter_fluctuation.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "integral_quantities/color_tables_data.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/tests/stack_fixtures.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
// After the fitting headers: its accessor optical_function() would hide their class.
#include "engine/automation_timer.h"

namespace fs = std::filesystem;

namespace {

struct lab {
  double L = 0, a = 0, b = 0;
};

// CIE 1976 L*a*b* of a reflectance R(nm) under D65 with the 2 degree
// observer, 380 .. 780 nm every 5 nm: X = 100 sum S xbar R / sum S ybar (Y,
// Z alike), white point (Xn, Yn, Zn); f(t) = cbrt(t) above (6/29)^3, else
// t / (3 (6/29)^2) + 4/29; L* = 116 f(Y/Yn) - 16, a* = 500 (f(X/Xn) - f(Y/Yn)),
// b* = 200 (f(Y/Yn) - f(Z/Zn)).
lab cie_lab(const std::function<double(double)>& R, double xn, double yn, double zn) {
  using namespace color_table_data;
  const float* S = builtin_illuminants[1];  // D65
  double X = 0, Y = 0, Z = 0, norm = 0;
  for (int i = 0; i < 81; ++i) {
    const double r = R(380.0 + 5.0 * i);
    X += S[i] * cmf_x[0][i] * r;
    Y += S[i] * cmf_y[0][i] * r;
    Z += S[i] * cmf_z[0][i] * r;
    norm += S[i] * cmf_y[0][i];
  }
  X *= 100.0 / norm;
  Y *= 100.0 / norm;
  Z *= 100.0 / norm;
  const double d = 6.0 / 29.0;
  auto f = [d](double t) { return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0; };
  return {116.0 * f(Y / yn) - 16.0, 500.0 * (f(X / xn) - f(Y / yn)), 200.0 * (f(Y / yn) - f(Z / zn))};
}

// The D65 white point of the tables themselves.
lab table_white() {
  using namespace color_table_data;
  double X = 0, Y = 0, Z = 0;
  for (int i = 0; i < 81; ++i) {
    X += builtin_illuminants[1][i] * cmf_x[0][i];
    Y += builtin_illuminants[1][i] * cmf_y[0][i];
    Z += builtin_illuminants[1][i] * cmf_z[0][i];
  }
  return {100.0 * X / Y, 100.0, 100.0 * Z / Y};
}

// An absorbing 20 .. 80 nm film on a glass halfspace, seen from air; the
// spectrum is its s-polarised reflectance on the colour grid.
class DesignerFilm : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{true};
  void SetUp() override {
    ui().clear_log();
    configuration_still_ok = true;
    auto* air = stack_testing::constant_material(*d.the_df_list, "air", 1.0);
    auto* glass = stack_testing::constant_material(*d.the_df_list, "glass", 1.52);
    auto* metal = stack_testing::constant_material(*d.the_df_list, "film", {2.2, 0.6});
    stack = d.stacks->stack(0);
    while (stack->item_count() > 2) {
      stack->grid_row = 2;
      stack->delete_item();
    }
    stack->grid_row = 2;
    film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
    ASSERT_NE(film, nullptr);
    film->df_ptr = metal;
    film->thickness = 40e-7f;
    static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = glass;
    spectrum = d.the_spectra->spectrum(0);
    spectrum->layer_stack = stack;
    spectrum->spectrum_type = 0;       // R
    spectrum->polarization_type = 0;   // s
    spectrum->set_range(380.0f, 780.0f, 81, spec_unit_type::nanometer);
  }

  integral_quantity* add_quantity(const std::string& type, const std::string& nickname = "") {
    d.int_quants->grid_row = 0;
    integral_quantity* q = d.int_quants->new_item(type);
    EXPECT_NE(q, nullptr);
    q->nickname = nickname;
    q->spectrum_internal = 0;
    return q;
  }
  // Colour of the film of thickness t (nm) at an angle of incidence, s-polarised.
  lab film_colour(double t_nm, double angle, const lab& white) {
    const float kept = film->thickness;
    film->thickness = static_cast<float>(t_nm * 1e-7);
    const lab c = cie_lab(
        [&](double nm) {
          return stack_testing::compute(*stack, static_cast<float>(1e7 / nm), static_cast<float>(angle), 0).R;
        },
        white.L, white.a, white.b);
    film->thickness = kept;
    return c;
  }
  fit_parameter* thickness_parameter() {
    fit_parameter* p = d.the_fit_parameters->new_fit_parameter(fit_source_layer, d.stacks->layer_index(film), -1, -1, 1);
    EXPECT_NE(p, nullptr);
    return p;
  }
  bool said_starting(const std::string& text) const {
    for (const auto& q : ui().log())
      if (q.text.rfind(text, 0) == 0) return true;
    return false;
  }

  TPallax_designer d;
  Tlayer_controller* stack = nullptr;
  simple_layer* film = nullptr;
  TSpectrum_simulation* spectrum = nullptr;
};

TEST_F(DesignerFilm, VariationWritesColoursAndAngleComponentsCellByCell) {
  add_quantity("Color coordinate L*");
  add_quantity("Color view");  // no number: no row
  add_quantity("Color coordinate a*");
  add_quantity("Color coordinate b*");
  auto* angles = dynamic_cast<color_variation*>(add_quantity("Color angle variation", "cav"));
  ASSERT_NE(angles, nullptr);
  angles->angle_min = 0.0f;
  angles->angle_max = 60.0f;
  angles->no_points = 3;
  auto* unnamed = add_quantity("Color angle variation");
  d.the_fit_parameters->set_dialog_fit_parameter(*d.parameter_variation_the_parameter, fit_source_layer,
                                                 d.stacks->layer_index(film), -1, -1, 1);
  d.parameter_variation_min = 20.0f;
  d.parameter_variation_max = 80.0f;
  d.parameter_variation_np = 3;
  d.workbook()->make_sure_sheet_exists("Colors");
  d.workbook()->write_cell_text("Colors", 9, 9, "old");
  ASSERT_TRUE(d.run_parameter_variation());

  workbook_service& wb = *d.workbook();
  const std::string c = "Colors";
  EXPECT_EQ(wb.read_cell_text(c, 1, 1), d.parameter_variation_the_parameter->name());
  EXPECT_TRUE(wb.cell_is_empty(c, 9, 9));  // cleared first
  const std::vector<std::string> names = {d.int_quants->item(0)->full_name(), d.int_quants->item(2)->full_name(),
                                          d.int_quants->item(3)->full_name(), "cav", unnamed->full_name()};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(wb.read_cell_text(c, static_cast<int>(k) + 2, 1), names[k]);
  EXPECT_TRUE(wb.cell_is_empty(c, 7, 1));

  // The fixed coordinates use the typed-in white point; the angle
  // variation the tables' own.
  const lab typed{95.05, 100.0, 108.9};
  const lab white = table_white();
  const double steps[3] = {20.0, 50.0, 80.0};
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(wb.read_cell_number(c, 1, s + 2), steps[s], 1e-4);
    const lab v = film_colour(steps[s], 0.0, typed);
    EXPECT_NEAR(wb.read_cell_number(c, 2, s + 2), v.L, 0.02) << s;
    EXPECT_NEAR(wb.read_cell_number(c, 3, s + 2), v.a, 0.02) << s;
    EXPECT_NEAR(wb.read_cell_number(c, 4, s + 2), v.b, 0.02) << s;
  }
  // The film's colour changes with its thickness, so a value in the wrong
  // column would show.
  EXPECT_GT(std::fabs(film_colour(20, 0, typed).a - film_colour(80, 0, typed).a), 1.0);

  // Three component sheets of "cav": angles in column 1, steps in row 1.
  const char* titles[3] = {"L*", "a*", "b*"};
  for (int k = 0; k < 3; ++k) {
    const std::string sheet = std::string("cav ") + titles[k];
    ASSERT_TRUE(wb.select_sheet(sheet)) << sheet;
    EXPECT_EQ(wb.read_cell_text(sheet, 1, 1), titles[k]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(wb.read_cell_number(sheet, i + 2, 1), 30.0 * i, 1e-6);
    for (int s = 0; s < 3; ++s) {
      EXPECT_NEAR(wb.read_cell_number(sheet, 1, s + 2), steps[s], 1e-4);
      for (int i = 0; i < 3; ++i) {
        const lab v = film_colour(steps[s], 30.0 * i, white);
        const double want = k == 0 ? v.L : k == 1 ? v.a : v.b;
        EXPECT_NEAR(wb.read_cell_number(sheet, i + 2, s + 2), want, 0.02) << sheet << " " << i << " " << s;
      }
    }
  }
  // The quantity without a nickname: a warning, no sheets, and nothing of it
  // written over another sheet.
  EXPECT_TRUE(said_starting("Warning: You are doing a parameter variation"));
  EXPECT_FALSE(wb.select_sheet(unnamed->full_name() + " L*"));
  EXPECT_TRUE(wb.cell_is_empty("cav b*", 1, 5));
  EXPECT_TRUE(wb.cell_is_empty(c, 1, 5));
}

TEST_F(DesignerFilm, VariationSheetsEdgeCases) {
  workbook_service& wb = *d.workbook();
  // An empty quantity list: "Colors" holds only its title row.
  d.prepare_writing_variation_results("p");
  d.write_variation_results(0, 1.0f);
  EXPECT_EQ(wb.read_cell_text("Colors", 1, 1), "p");
  EXPECT_NEAR(wb.read_cell_number("Colors", 1, 2), 1.0, 1e-9);
  EXPECT_TRUE(wb.cell_is_empty("Colors", 2, 1));
  // Step 0 writes the angle column; later steps leave it as it stands.
  auto* angles = dynamic_cast<color_variation*>(add_quantity("Color angle variation", "v"));
  angles->no_points = 2;
  d.update_data();
  d.prepare_writing_variation_results("p");
  d.write_variation_results(0, 1.0f);
  EXPECT_NEAR(wb.read_cell_number("v a*", 3, 1), angles->angle_max, 1e-3);
  wb.write_cell_text("v a*", 3, 1, "edited");
  d.write_variation_results(1, 2.0f);
  EXPECT_EQ(wb.read_cell_text("v a*", 3, 1), "edited");
  EXPECT_NEAR(wb.read_cell_number("v a*", 1, 3), 2.0, 1e-9);
  EXPECT_FALSE(said_starting("Warning: You are doing a parameter variation"));
}

// The designer's log: the integral quantities between the fit parameters and
// the rest, in the sheet and in the file.
TEST_F(DesignerFilm, FitLogHasQuantityColumnsInSheetAndFile) {
  const fs::path dir = make_test_folder("designer_log");
  add_quantity("Color coordinate L*", "L");
  fit_parameter* p = thickness_parameter();
  p->get_original_value();
  d.update_data();
  const lab typed{95.05, 100.0, 108.9};
  const double want_L = film_colour(40.0, 0.0, typed).L;

  automation_timer& t = d.the_automation_timer();
  t.time_text = [] { return "12:00:00"; };
  t.settings.logging = true;
  t.settings.clear_log_file = false;
  t.settings.log_file = (dir / "log.csv").string();
  t.settings.interval = 500;
  // A file that does not exist gets the header even without clearing.
  t.start();
  t.tick();
  t.stop();
  workbook_service& wb = *d.workbook();
  std::vector<std::string> header;
  for (int c = 1; c <= 7; ++c) header.push_back(wb.read_cell_text("Logging", 1, c));
  EXPECT_EQ(header, (std::vector<std::string>{"Time", "Time since start", "Step", "Deviation", p->name(), "L",
                                              "Memory usage"}));
  EXPECT_EQ(wb.read_cell_text("Logging", 2, 1), "12:00:00");
  EXPECT_NEAR(wb.read_cell_number("Logging", 2, 2), 0.5, 1e-9);
  EXPECT_NEAR(wb.read_cell_number("Logging", 2, 5), 40.0, 1e-3);
  float shown = 0;
  ASSERT_TRUE(number_from_string(trim(wb.read_cell_text("Logging", 2, 6)), shown)) << wb.read_cell_text("Logging", 2, 6);
  EXPECT_NEAR(shown, want_L, 0.02);
  EXPECT_FALSE(wb.read_cell_text("Logging", 2, 7).empty());

  auto lines = [&] { return lines_of_text(read_file_text(t.settings.log_file).value_or("")); };
  std::vector<std::string> l = lines();
  while (!l.empty() && l.back().empty()) l.pop_back();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "Time,Time since start,Step,Deviation," + p->name() + ",L, Memory used");
  const std::string& line = l[1];
  EXPECT_EQ(line.rfind("12:00:00,500,1,", 0), 0u) << line;
  EXPECT_EQ(item_from_string_comma(line, 5), "40");
  float logged = 0;
  ASSERT_TRUE(number_from_string(item_from_string_comma(line, 6), logged)) << line;
  EXPECT_NEAR(logged, want_L, 0.02);
  EXPECT_EQ(line.find(", ", 0) != std::string::npos, true);  // ", " before the memory text

  // Without clearing, an existing file keeps its content and gets lines.
  t.start();
  t.stop();
  l = lines();
  while (!l.empty() && l.back().empty()) l.pop_back();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2].rfind("12:00:00,0,0,", 0), 0u);
  // Clearing rewrites the file with the header.
  t.settings.clear_log_file = true;
  t.start();
  t.stop();
  l = lines();
  while (!l.empty() && l.back().empty()) l.pop_back();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].rfind("Time,", 0), 0u);
  fs::remove_all(dir);
}

// "Colors fluctuation": one row per numerical quantity; the extremes are
// kept in the sheet's own cells, so an edit between runs counts.
TEST_F(DesignerFilm, FluctuationColoursSheetEdgeCases) {
  add_quantity("Color view");  // no number: no row
  add_quantity("Color coordinate L*", "L");
  d.update_data();
  const lab typed{95.05, 100.0, 108.9};
  const double L40 = film_colour(40.0, 0.0, typed).L;
  workbook_service& wb = *d.workbook();
  const std::string c = "Colors fluctuation";
  prepare_writing_fluctuation_results(d);
  const std::vector<std::string> titles = {"Parameter fluctuation", "Minimum", "Maximum", "Difference"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wb.read_cell_text(c, 1, k + 1), titles[static_cast<std::size_t>(k)]);
  EXPECT_EQ(wb.read_cell_text(c, 2, 1), "L");
  EXPECT_TRUE(wb.cell_is_empty(c, 3, 1));
  // One run: minimum and maximum are the value, the spread 0; column 5 stays empty.
  write_fluctuation_results(d, 1);
  EXPECT_NEAR(wb.read_cell_number(c, 1, 6), 1.0, 1e-12);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 6), L40, 0.02);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 2), L40, 0.02);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 3), L40, 0.02);
  EXPECT_EQ(wb.read_cell_number(c, 2, 4), 0.0);
  EXPECT_TRUE(wb.cell_is_empty(c, 2, 5));
  // A thinner film, after the minimum cell was edited below both values.
  wb.write_cell_number(c, 2, 2, 1.0);
  film->thickness = 20e-7f;
  d.update_data();
  const double L20 = film_colour(20.0, 0.0, typed).L;
  ASSERT_GT(std::fabs(L20 - L40), 0.5);
  write_fluctuation_results(d, 2);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 7), L20, 0.02);
  EXPECT_EQ(wb.read_cell_number(c, 2, 2), 1.0);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 3), std::max(L20, L40), 0.02);
  EXPECT_NEAR(wb.read_cell_number(c, 2, 4), wb.read_cell_number(c, 2, 3) - 1.0, 1e-9);
}

}  // namespace
