// The direct n,k inversion: the plate formulas against the published
// reference point, R and T of plates computed by the stack kernel inverted
// back to their n and k, the reflectance correction, the messages, the
// thickness question, the export into the material folder and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "layers/stack_kernel.h"
#include "layers/tests/optics_test_stacks.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/direct_nk_inversion.h"

namespace fs = std::filesystem;

namespace {

// Finds a substring in any line posted since the board was last cleared, so a check that a message
// is absent only means something if the board was cleared before the action under test.
bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The tests start with an empty board and a scripted user whose answers are queued beforehand.
// TearDown installs a fresh headless service, so queued answers and the log do not carry over to
// the next test.
class DirectInversion : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    message_board().clear();
    person_ = &install_headless();
  }
  void TearDown() override {
    set_user_interaction_service(std::make_unique<headless_interaction>());
  }
  // Not owned: it points at the service set up in SetUp and must not be used once TearDown has
  // replaced that service.
  headless_interaction* person_ = nullptr;
};

// n(lambda) of a glass (Cauchy form, lambda in nm) and a constant kappa.
double glass_n(double wavenumber) {
  // Converts cm^-1 to nm: 20000 cm^-1 is 500 nm, which gives n = 1.50 + 4200 / 250000 = 1.5168.
  const double lambda = 1e7 / wavenumber;
  return 1.50 + 4200.0 / (lambda * lambda);
}

// R and T of a plate between air halfspaces from the project's stack kernel.
void kernel_r_t(std::complex<double> n, double thickness_cm, float wavenumber, float& R, float& T) {
  namespace lt = layers::testing;
  layers::computational_list list = lt::make_list({lt::halfspace(1.0), lt::thick(n, thickness_cm), lt::halfspace(1.0)});
  layers::compute_r_t(list, wavenumber, 0.0f, 0, R, T);
}

}  // namespace

TEST_F(DirectInversion, ReferencePlateOfThePart) {
  double R = 0, T = 0;
  // With r = (0.5 / 2.5)^2 = 0.04 and A = exp(-4 pi * 2e-7 * 20000 * 0.4) = 0.98009, the multiple
  // reflections sum to T = (1 - r)^2 A / (1 - r^2 A^2) = 0.90465 and R = r (1 + A T) = 0.07547.
  plate_r_t(1.5, 2e-7, 20000.0, 0.4, R, T);
  EXPECT_NEAR(R, 0.07547, 5e-6);
  EXPECT_NEAR(T, 0.90465, 5e-6);
  // R and T go back in as unrounded doubles, which is what allows the tight tolerances below. The
  // dielectric function follows from eps1 = n^2 - kappa^2 = 2.25 and eps2 = 2 n kappa = 6e-7.
  const plate_inversion p = invert_plate(R, T, 20000.0, 0.4);
  ASSERT_TRUE(p.valid);
  EXPECT_NEAR(p.r, 0.04, 1e-12);
  EXPECT_NEAR(p.kappa, 2e-7, 1e-15);
  EXPECT_NEAR(p.n, 1.5, 1e-10);
  EXPECT_NEAR(p.eps1, 2.25, 1e-9);
  EXPECT_NEAR(p.eps2, 6e-7, 1e-14);
  // Invalid points: R or T at 1e-5 or below, wavenumber 0, no real root.
  EXPECT_FALSE(invert_plate(0.04, 0.0, 20000.0, 0.4).valid);
  // The limit itself counts as too small: exactly 1e-5 is rejected.
  EXPECT_FALSE(invert_plate(1e-5, 0.9, 20000.0, 0.4).valid);
  EXPECT_FALSE(invert_plate(0.04, 0.9, 0.0, 0.4).valid);
  // R + T > 1: processed, the negative imaginary part set to 0.
  const plate_inversion q = invert_plate(0.5, 0.6, 20000.0, 0.4);
  EXPECT_TRUE(q.valid);
  // Only eps2 is clamped; kappa keeps its negative sign, so a caller can still recognise the
  // inconsistent point.
  EXPECT_LT(q.kappa, 0.0);
  EXPECT_EQ(q.eps2, 0.0);
}

TEST_F(DirectInversion, PlatesOfTheStackKernelInvertBackToNAndK) {
  struct tcase {
    double kappa, thickness_um;
  };
  // Thickness falls as kappa rises, which keeps the absorption moderate: at 20000 cm^-1 the
  // exponent 4 pi kappa nu d is about 0.02, 0.05 and 0.075. T therefore stays far above the 1e-5
  // limit.
  for (const tcase c : {tcase{2e-7, 4000.0}, tcase{1e-6, 2000.0}, tcase{1.5e-5, 200.0}}) {
    TMainWindow w;
    w.thickness = c.thickness_um;
    // The window takes its thickness in micrometres while the kernel wants cm: 4000 becomes 0.4.
    const double d = c.thickness_um * 1e-4;
    std::vector<float> r(500), t(500);
    for (int i = 0; i < 500; ++i) {
      // The spectra are computed at the window's own grid points, and the result is queried at the
      // same wavenumbers below.
      const float nu = w.wavenumber_from_point(i);
      kernel_r_t({glass_n(nu), c.kappa}, d, nu, r[i], t[i]);
    }
    w.refl->set_data(w.min, w.max, r);
    w.trans->set_data(w.min, w.max, t);
    w.Update1Click();
    EXPECT_FALSE(board_has("Inconsistent")) << c.kappa;
    ASSERT_EQ(w.the_df->no_points, 500);
    for (int i = 0; i < 500; i += 7) {
      const float nu = w.wavenumber_from_point(i);
      float n = 0, k = 0;
      w.the_df->get_n_kappa(nu, n, k);
      EXPECT_NEAR(n, glass_n(nu), 1e-4) << "kappa " << c.kappa << " nu " << nu;
      // The absolute part dominates for weak absorption: at kappa 2e-7 the limit is about 1e-9, or
      // half a percent, while at 1.5e-5 it is 2.5e-9.
      EXPECT_NEAR(k, c.kappa, 1e-4 * c.kappa + 1e-9) << "kappa " << c.kappa << " nu " << nu;
    }
  }
}

TEST_F(DirectInversion, PercentSpectraOpaquePointsAndTheCorrection) {
  TMainWindow w;
  w.thickness = 4000.0;
  std::vector<float> r(500, 0.0755f), t(500, 0.9046f);
  t[100] = 0.0f;  // opaque there
  w.refl->set_data(w.min, w.max, r);
  w.trans->set_data(w.min, w.max, t);
  w.Update1Click();
  EXPECT_TRUE(board_has("Reflectance or transmittance too close to zero!"));
  EXPECT_FALSE(board_has("Inconsistent"));
  // A rejected point is stored as 0 in both parts, and its neighbour at 101 still gets a regular
  // value.
  EXPECT_EQ(w.the_df->real_data[100], 0.0f);
  EXPECT_EQ(w.the_df->imag_data[100], 0.0f);
  EXPECT_GT(w.the_df->real_data[101], 2.0f);

  // In percent: every point has R + T > 1.
  message_board().clear();
  // R becomes 7.55 and T is set to 90 everywhere, which also removes the opaque point from the
  // first part.
  for (float& v : r) v *= 100.0f;
  for (float& v : t) v = 90.0f;
  w.refl->set_data(w.min, w.max, r);
  w.trans->set_data(w.min, w.max, t);
  w.Update1Click();
  EXPECT_TRUE(board_has("Inconsistent data: R+T>1 !"));
  // "Divide by 100" brings them back.
  message_board().clear();
  // The division changes the stored spectra, so the next update sees 0.0755 + 0.90 = 0.9755, below
  // 1 again.
  w.refl->divide_by_100_click();
  w.trans->divide_by_100_click();
  w.Update1Click();
  EXPECT_FALSE(board_has("Inconsistent"));

  // The correction on 400..700 nm: R + T = 1.02 with T = 0.9 gives 0.1/0.12.
  std::vector<float> rc(500, 0.05f), tc(500, 0.9f);
  for (int i = 0; i < 500; ++i) {
    const float x = w.xval(i);
    if (x >= 500.0f && x <= 600.0f) rc[i] = 0.12f;
    // Counted in, these points would pull the factor down to 0.1 / 0.2 = 0.5.
    if (x >= 1000.0f && x <= 1100.0f) rc[i] = 0.2f;  // outside the range
  }
  w.refl->set_data(w.min, w.max, rc);
  w.trans->set_data(w.min, w.max, tc);
  w.set_reflectance_correction(400.0f, 700.0f);
  message_board().clear();
  w.Update1Click();
  // The factor is (1 - T) / R at the points that exceed 1 within the range; it brings 0.12 down to
  // 0.1, so that R + T is 1 there.
  EXPECT_NEAR(w.correction_factor, 0.1 / 0.12, 1e-6);
  bool shown = false;
  for (const auto& q : person_->log()) shown |= q.text.find("Correction factor: 0.83333") != std::string::npos;
  EXPECT_TRUE(shown);
  // At 1000 to 1100 nm the corrected sum is still 0.2 * 0.8333 + 0.9 = 1.067.
  EXPECT_TRUE(board_has("Inconsistent"));  // the points outside the range
  w.reset_reflectance_correction();
  w.Update1Click();
  EXPECT_EQ(w.correction_factor, 1.0);
}

TEST_F(DirectInversion, ThicknessQuestionShowsNoDecimals) {
  TMainWindow w;
  w.thickness = 4.3;
  person_->queue_answer("4");
  w.Thickness2Click();
  // Has to stop the test on failure, because back() on an empty log is undefined.
  ASSERT_FALSE(person_->log().empty());
  EXPECT_EQ(person_->log().back().caption, "Thickness");
  EXPECT_EQ(w.thickness, 4.0);
  // Text that is not a number leaves the thickness as it was.
  person_->queue_answer("abc");
  w.Thickness2Click();
  EXPECT_EQ(w.thickness, 4.0);
}

TEST_F(DirectInversion, ExportIntoTheMaterialFolder) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const fs::path root = fs::temp_directory_path() / ("direct_inversion_" + std::to_string(::getpid()));
  fs::create_directories(root);
  // connect_database changes this program-wide setting, so the old path is kept and put back at
  // the end.
  const std::string saved_path = program_wide_settings().database_path;
  TMainWindow w;
  // A folder without "materials" is refused.
  EXPECT_FALSE(w.connect_database(root.string()));
  EXPECT_TRUE(board_has("Incorrect database structure"));
  fs::create_directories(root / "materials");
  ASSERT_TRUE(w.connect_database(root.string()));
  w.database_connected = true;
  EXPECT_EQ(program_wide_settings().database_path, root.string());

  std::vector<float> r(500, 0.0755f), t(500, 0.9046f);
  w.refl->set_data(w.min, w.max, r);
  w.trans->set_data(w.min, w.max, t);
  w.thickness = 4000.0;
  w.Update1Click();
  {
    const std::string text = "dummy";
    // The content is not a material header; the name counts as taken because the file exists.
    ASSERT_TRUE(save_file_atomically((root / "materials" / "Taken.oc").string(), text.data(), text.size()));
  }
  // One click uses up these answers in order: two refused names, which make it ask again, then the
  // accepted name, the author and the comment.
  for (const char* a : {"Taken", "bad/name", "Float glass", "Ann", "measured on the bench"}) person_->queue_answer(a);
  message_board().clear();
  ASSERT_TRUE(w.SpeedButton2Click());
  EXPECT_TRUE(board_has("This material already exists in the database. Please use a different name!"));
  EXPECT_TRUE(board_has("The specified name contains illegal characters"));
  EXPECT_TRUE(fs::exists(root / "materials" / "Float glass.b"));
  const auto header_bytes = read_file_text((root / "materials" / "Float glass.oc").string());
  ASSERT_TRUE(header_bytes.has_value());
  const auto header = parse_material_header(*header_bytes);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->name, "Float glass");
  EXPECT_EQ(header->type_name, "Imported dielectric function");
  EXPECT_EQ(header->author, "Ann");
  EXPECT_EQ(header->comment, "measured on the bench");
  EXPECT_EQ(header->unit_text, "nm");
  EXPECT_EQ(w.username, "Ann");
  // The written material reads back with the result's values.
  TDielectric_function back;
  // The data are loaded through the .b file; the .oc file checked above holds the descriptive
  // header.
  back.configuration_filename = (root / "materials" / "Float glass.b").string();
  ASSERT_TRUE(back.load_configuration());
  // Exact equality is intended: the floats have to survive the file without rounding.
  EXPECT_EQ(back.real_data, w.the_df->real_data);
  // A cancelled name writes nothing.
  person_->queue_answer("<cancel>");
  EXPECT_FALSE(w.SpeedButton2Click());
  program_wide_settings().database_path = saved_path;
  fs::remove_all(root);
}

TEST_F(DirectInversion, RecordKeepsSpectraAndThickness) {
  const float saved_p = program_object_version, saved_f = file_object_version;
  // Both versions are global and steer the stream format, so writing and reading must use the same
  // generation. They are restored at the end for later tests.
  program_object_version = file_object_version = current_object_generation;
  TMainWindow w;
  w.thickness = 3.5;
  std::vector<float> r(500, 0.1f), t(500, 0.8f);
  w.refl->set_data(w.min, w.max, r);
  w.trans->set_data(w.min, w.max, t);
  object_stream s;
  w.store_config(s);
  TMainWindow back;
  object_stream in(s.bytes());
  back.load_config(in);
  // Nothing may be left over: the reader has to consume exactly what store_config wrote.
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.thickness, 3.5);
  EXPECT_EQ(back.refl->values(), r);
  EXPECT_EQ(back.trans->values(), t);
  // Dropping the last three bytes makes the record end in the middle of its data, which must raise
  // stream_error and leave the thickness from the first load in place.
  std::vector<std::uint8_t> cut(s.bytes().begin(), s.bytes().end() - 3);
  object_stream cut_in(cut);
  EXPECT_THROW(back.load_config(cut_in), stream_error);
  EXPECT_EQ(back.thickness, 3.5);
  program_object_version = saved_p;
  file_object_version = saved_f;
}
