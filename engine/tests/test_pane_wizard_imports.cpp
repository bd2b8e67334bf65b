// The pane-wizard variants of the customer imports: a glass pane simulated
// with the stack kernel from known n, kappa and thickness is written as an
// Ostrand ex-situ file and as a window-program text file, imported into the
// pane wizard of a layer stack, and the wizard's inversion gives the
// constants back within the wizard's own tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/customer_imports.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/pane_wizard.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;
using stack_testing::rt;

namespace {

// The pane of the layer wizards' tests: 0.4 cm glass, n = 1.52, weak absorption.
constexpr double n_glass = 1.52, kappa_glass = 2.0e-7, d_glass_cm = 0.4;

class PaneWizardImport : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{true};
  void SetUp() override {
    settings_before = program_wide_settings();
    dir = make_test_folder("pane_wizard_import");
    ui().clear_log();
    // Stack 1: air / incoherent glass / air; stack 2: the same pane.
    air = stack_testing::constant_material(*m.the_df_list, "air", 1.0);
    glass = stack_testing::constant_material(*m.the_df_list, "glass", {n_glass, kappa_glass});
    build_pane(*m.stacks->stack(0));
    build_pane(*m.stacks->new_layer_stack());
  }
  void TearDown() override {
    set_exsitu_import_dialog_handler(nullptr);
    program_wide_settings() = settings_before;
    fs::remove_all(dir);
  }
  void build_pane(Tlayer_controller& s) {
    while (s.item_count() > 2) {
      s.grid_row = 2;
      s.delete_item();
    }
    s.grid_row = s.item_count();
    auto* l = dynamic_cast<simple_layer*>(s.new_item("Simple layer"));
    ASSERT_NE(l, nullptr);
    l->df_ptr = glass;
    l->thickness = static_cast<float>(d_glass_cm);
    l->coherent = false;
    static_cast<simple_layer*>(s.item(0))->df_ptr = air;
    static_cast<simple_layer*>(s.item(s.item_count() - 1))->df_ptr = air;
    s.grid_row = 1;
  }
  // R and T of the pane at normal incidence by the stack kernel.
  rt pane(double nm) { return stack_testing::compute(*m.stacks->stack(0), static_cast<float>(1e7 / nm), 0, 0); }

  // Steps the wizard through its inversion (dividing by 100 when the spectra
  // are in percent) on 400 .. 950 nm and checks n and kappa.
  void expect_recovered_constants(Tpane_wizard& w, bool percent) {
    TMainWindow& nk = *w.nk_inversion_window;
    ASSERT_EQ(w.current_step, 1);
    if (percent) w.do_it_2();
    w.forward_click();
    if (percent) w.do_it_2();
    w.forward_click();
    ASSERT_EQ(w.current_step, 3);
    nk.set_range(400.0f, 950.0f, 12, spec_unit_type::nanometer);
    ui().queue_answer("4000");  // micrometres
    w.do_it();
    EXPECT_DOUBLE_EQ(nk.thickness, 4000.0);
    for (int i = 0; i < 12; i += 3) {
      float n = 0, k = 0;
      nk.the_df->get_n_kappa(nk.wavenumber_from_point(i), n, k);
      EXPECT_NEAR(n, n_glass, 5e-4) << i;
      EXPECT_NEAR(k, kappa_glass, 5e-9) << i;
    }
  }

  bool said(const std::string& text) const {
    for (const auto& q : ui().log())
      if (q.text == text) return true;
    return false;
  }

  TVEXOR_98_main m;
  fs::path dir;
  program_settings settings_before;
  dielectric_function_link *air = nullptr, *glass = nullptr;
};

// Two positions: 100 holds a decoy (0.5 everywhere), 200 the pane in percent.
std::string ostrand_file_text(const std::function<rt(double)>& pane) {
  std::ostringstream o;
  o.precision(9);
  o << "Recipe name,R1,,\n"
       "Measurement position x [mm],,,100,200\n"
       "\n"
       "Reflectance coating\nL*,,,1,1\na*,,,0,0\nb*,,,0,0\nY,,,8,8\n\n"
       "Transmittance\nL*,,,1,1\na*,,,0,0\nb*,,,0,0\nY,,,90,90\n\n";
  for (const char* block : {"Reflectance coating", "Transmittance"}) {
    o << block << "\nWave length [nm]\n";
    for (int nm = 380; nm <= 980; nm += 5) {
      const rt v = pane(nm);
      o << nm << ",,,0.5," << 100.0 * (block[0] == 'R' ? v.R : v.T) << "\n";
    }
    o << "\n";
  }
  return o.str();
}

// The window program's text: wavelength in micrometres, transmission, front
// and back reflectance (fractions), a comment line in braces.
std::string window_file_text(const std::function<rt(double)>& pane) {
  std::ostringstream o;
  o.precision(9);
  o << "{ window measurement }\n";
  for (int nm = 380; nm <= 980; nm += 5) {
    const rt v = pane(nm);
    o << nm / 1000.0 << " " << v.T << " " << v.R << " " << 0.5 << "\n";
  }
  return o.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST_F(PaneWizardImport, OstrandPositionGoesToTheFirstStacksWizardAndInvertsToTheGlass) {
  const fs::path file = dir / "pane.csv";
  write(file, ostrand_file_text([this](double nm) { return pane(nm); }));
  // The material list's database becomes the current one with the new wizard.
  m.the_df_list->set_database_path((dir / "db").string());
  program_wide_settings().database_path = (dir / "elsewhere").string();
  m.engine_settings::sample_description = "before";
  set_exsitu_import_dialog_handler([](const exsitu_import_request& q) -> std::optional<exsitu_import_answer> {
    return exsitu_import_answer{"other", 1, true, q.yt_text, "50"};
  });
  ui().queue_answer(file.string());
  import_all_spectra_from_ostrand_exsitu_file(m, true);

  Tlayer_controller& first = *m.stacks->stack(0);
  ASSERT_TRUE(first.the_pane_wizard);
  EXPECT_FALSE(m.stacks->stack(1)->the_pane_wizard);
  EXPECT_EQ(fs::path(program_wide_settings().database_path), dir / "db");
  // Sample and thresholds stay as they were.
  EXPECT_EQ(m.engine_settings::sample_description, "before");
  EXPECT_FLOAT_EQ(program_wide_settings().ostrand_exsitu_YR_minimum, settings_before.ostrand_exsitu_YR_minimum);
  TMainWindow& nk = *first.the_pane_wizard->nk_inversion_window;
  // Column of position 200, in percent as the file holds it.
  EXPECT_NEAR(nk.refl->interpol(1e7f / 600.0f), 100.0 * pane(600).R, 1e-4);
  EXPECT_NEAR(nk.trans->interpol(1e7f / 600.0f), 100.0 * pane(600).T, 1e-4);
  expect_recovered_constants(*first.the_pane_wizard, true);
}

TEST_F(PaneWizardImport, WindowTextGoesToTheNumberedStackSelectsTheRowAndInvertsToTheGlass) {
  const fs::path file = dir / "window.txt";
  write(file, window_file_text([this](double nm) { return pane(nm); }));
  Tlayer_controller& second = *m.stacks->stack(1);
  ui().queue_answer(file.string());
  import_pane_wizard_spectra_from_window_text_file(m, 2, 2);

  EXPECT_FALSE(m.stacks->stack(0)->the_pane_wizard);
  ASSERT_TRUE(second.the_pane_wizard);
  EXPECT_EQ(second.grid_row, 2);  // the glass row: the stack ran its wizard on that layer
  EXPECT_FALSE(said("Pane wizard only applicable to incoherent layers"));
  EXPECT_EQ(m.sentech_import_path, dir.string());
  TMainWindow& nk = *second.the_pane_wizard->nk_inversion_window;
  // Front reflectance (not the back one, 0.5) and transmission.
  EXPECT_NEAR(nk.refl->interpol(1e7f / 700.0f), pane(700).R, 1e-6);
  EXPECT_NEAR(nk.trans->interpol(1e7f / 700.0f), pane(700).T, 1e-6);
  // Without a window the modal run ends at once, back at step 1.
  expect_recovered_constants(*second.the_pane_wizard, false);
}

TEST_F(PaneWizardImport, WindowTextStackChoices) {
  const fs::path file = dir / "window.txt";
  write(file, window_file_text([this](double nm) { return pane(nm); }));
  // The menu form (-1, -1): the first stack, its selected row kept; the
  // selected row is the top halfspace, which the wizard refuses.
  m.stacks->stack(0)->grid_row = 1;
  ui().queue_answer(file.string());
  import_pane_wizard_spectra_from_window_text_file(m, -1, -1);
  EXPECT_TRUE(m.stacks->stack(0)->the_pane_wizard);
  EXPECT_EQ(m.stacks->stack(0)->grid_row, 1);
  EXPECT_TRUE(said("Pane wizard only applicable to incoherent layers"));
  // A stack number beyond the list does nothing.
  ui().queue_answer(file.string());
  import_pane_wizard_spectra_from_window_text_file(m, 3, 2);
  EXPECT_FALSE(m.stacks->stack(1)->the_pane_wizard);
  // No stack at all: the message after the file was chosen (the spectra,
  // which point at the stacks, go first).
  while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
  while (m.stacks->item_count() > 0 && m.stacks->delete_last_item_no_question()) {}
  ui().clear_log();
  ui().queue_answer(file.string());
  import_pane_wizard_spectra_from_window_text_file(m, 1, 1);
  EXPECT_TRUE(said(no_stack_for_pane_wizard_message));
}
