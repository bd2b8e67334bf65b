// The substrate wizard: a plate's reflectance and transmittance computed
// from the closed form of a thick slab with known n and k become numbered
// n,k tables that hold those n and k; the index file counts up, old tables
// go, and a fit start takes the newest table only once.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "core/text_routines.h"
#include "engine/customer_files.h"
#include "engine/substrate_wizard.h"
#include "engine/engine_model.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

// Builds a model holding two computed plate spectra and a temporary folder, then drives the wizard
// on them from spectra to numbered table files to a material in the model. SetUp runs before each
// test on a new fixture object, so file numbers and settings start afresh, and TearDown removes
// the folder. The tests share the model's update settings and the last index: generating raises
// the index, and applying compares against it. The popup guard is declared before the model, so it
// outlives it.
class SubstrateWizard : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    dir = make_test_folder("substrate");
    m.path_for_automatic_substrate_update = dir.string();
    // Empties the list so that the two names below are unambiguous; the loop also ends if a
    // deletion is refused.
    while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
    // R and T of a 2 mm plate with n = 1.52 and k rising from 1e-6 to 3e-6
    // over 400 .. 800 nm (thick slab, incoherent multiple reflections).
    for (const char* name : {"Reflectance", "Transmittance"}) {
      m.the_spectra->grid_row = m.the_spectra->count() + 1;
      auto* s = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
      s->change_name(name);
      std::vector<float> values;
      for (int i = 0; i < 41; ++i) {
        const double nm = 400.0 + 10.0 * i;
        double R = 0, T = 0;
        // The plate function takes a wavenumber in 1/cm and a thickness in cm: 500 nm becomes 1e7
        // / 500 = 20000, and 0.2 is the 2 mm plate, which the tests pass to the wizard as "2000"
        // micrometres.
        plate_r_t(1.52, k_at(nm), 1e7 / nm, 0.2, R, T);
        values.push_back(static_cast<float>(name[0] == 'R' ? R : T));
      }
      // 41 points over 400 nm give the 10 nm step of the loop above; the count and the step must
      // change together.
      s->experiment->set_range(400.0f, 800.0f, 41, spec_unit_type::nanometer);
      s->experiment->set_values(values);
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  // Linear in wavelength, for example 1e-6 + 2e-6 * 200 / 400 = 2e-6 at 600 nm.
  static double k_at(double nm) { return 1e-6 + 2e-6 * (nm - 400.0) / 400.0; }
  TVEXOR_98_main m;
  fs::path dir;
};

TEST_F(SubstrateWizard, TablesHoldTheNAndKOfThePlateAndAreNumbered) {
  // The spectrum names are given in other case than in SetUp and must still be found. Five points
  // from 400 to 800 nm make a 100 nm step, which the loop below relies on.
  ASSERT_TRUE(generate_new_substrate(m, "REFLECTANCE", "transmittance", "2000", "400", "800", "5", "nm"));
  EXPECT_EQ(automatic_substrate_update_last_index(m), 1);
  const auto text = read_file_text((dir / "1.nk").string());
  ASSERT_TRUE(text);
  const auto lines = lines_of_text(*text);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0].size(), 12u * 3u + 3u);
  for (int i = 0; i < 5; ++i) {
    const double nm = 400.0 + 100.0 * i;
    EXPECT_NEAR(std::stod(blank_tab_item(lines[i], 1)), nm, 1e-3);
    EXPECT_NEAR(std::stod(blank_tab_item(lines[i], 2)), 1.52, 1e-5) << i;
    EXPECT_NEAR(std::stod(blank_tab_item(lines[i], 3)), k_at(nm), 2e-8) << i;
  }
  // The same request again must not overwrite 1.nk but take the next number.
  ASSERT_TRUE(generate_new_substrate(m, "Reflectance", "Transmittance", "2000", "400", "800", "5", "nm"));
  EXPECT_EQ(automatic_substrate_update_last_index(m), 2);
  EXPECT_EQ(automatic_substrate_update_file(m), (dir / "2.nk").string());

  // Refusals write nothing.
  EXPECT_FALSE(generate_new_substrate(m, "R", "Transmittance", "2000", "400", "800", "5", "nm"));
  // A thickness with a unit in it is refused as a whole, not read as 2.
  EXPECT_FALSE(generate_new_substrate(m, "Reflectance", "Transmittance", "2 mm", "400", "800", "5", "nm"));
  EXPECT_EQ(automatic_substrate_update_last_index(m), 2);
}

TEST_F(SubstrateWizard, OldTablesGoAndTheNewestIsAppliedOnce) {
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(save_file_atomically((dir / (std::to_string(i) + ".nk")).string(), std::string("x")));
  m.automatic_substrate_update_no_files_to_keep = 5;
  automatic_substrate_update_delete_files(m, 5);
  EXPECT_TRUE(fs::exists(dir / "1.nk"));
  m.automatic_substrate_update_no_files_to_keep = 3;
  // With 5 as the newest number and 3 files to keep, 1 and 2 go and 3 to 5 stay.
  automatic_substrate_update_delete_files(m, 5);
  EXPECT_FALSE(fs::exists(dir / "1.nk"));
  EXPECT_FALSE(fs::exists(dir / "2.nk"));
  EXPECT_TRUE(fs::exists(dir / "3.nk"));

  for (int i = 1; i <= 5; ++i) fs::remove(dir / (std::to_string(i) + ".nk"));
  // Back to zero, so that the next table is 1.nk again and counts as new.
  ASSERT_TRUE(automatic_substrate_update_set_last_index(m, 0));
  auto* glass = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  glass->object_name = "substrate";
  // Two points at first, so the five points found later prove that the table was taken over.
  glass->set_range(400.0f, 800.0f, 2, spec_unit_type::nanometer);
  m.automatic_substrate_update_material = "substrate";
  ASSERT_TRUE(generate_new_substrate(m, "Reflectance", "Transmittance", "2000", "400", "800", "5", "nm"));
  EXPECT_TRUE(automatic_substrate_update_do_it(m));
  ASSERT_EQ(glass->no_points, 5);
  float n = 0, k = 0;
  // The lookup is by wavenumber; 600 nm is the third of the five table points, so no interpolation
  // error is expected.
  glass->get_n_kappa(1e7f / 600.0f, n, k);
  EXPECT_NEAR(n, 1.52f, 1e-5f);
  EXPECT_NEAR(k, k_at(600.0), 3e-8);
  EXPECT_FALSE(automatic_substrate_update_do_it(m));  // unchanged index: nothing again
}

TEST_F(SubstrateWizard, CorrectionRangeTextsThatDoNotConvertGiveZero) {
  generate_new_substrate_correction_range(m, "1000", "abc");
  EXPECT_TRUE(m.automatic_substrate_update_do_correction);
  EXPECT_FLOAT_EQ(m.automatic_substrate_update_correction_range_min, 1000.0f);
  EXPECT_FLOAT_EQ(m.automatic_substrate_update_correction_range_max, 0.0f);
  generate_new_substrate_reset_correction_range(m);
  EXPECT_FALSE(m.automatic_substrate_update_do_correction);
}

}  // namespace
