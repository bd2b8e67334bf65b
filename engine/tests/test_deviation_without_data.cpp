// Deviations that no measurement supports: a spectrum whose measured data
// were never set shows no deviation and adds none to its configuration's
// deviation or rating, and a measurement lying wholly outside the simulated
// range fails the check of the measured data (rating "Invalid data", no fit
// to it) instead of comparing the simulation with its edge value.
//
// The stacks are the fresh configuration's two vacuum halfspaces: no
// interface, so R = 0 and T = 1 at every wavelength.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/master_list.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "layers/layer_stack_list.h"

namespace {

TSpectrum_simulation& new_spectrum(TVEXOR_98_main& m, const char* type, const char* name) {
  auto* s = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item(type));
  EXPECT_NE(s, nullptr);
  s->change_name(name);
  s->layer_stack = m.stacks->stack(0);
  return *s;
}

bool board_says(const std::string& part) {
  for (const std::string& line : message_board().lines())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(DeviationWithoutData, ASpectrumWithoutMeasurementShowsNoneAndAddsNothing) {
  TVEXOR_98_main m;
  m.show_rating_flag = true;
  TSpectrum_simulation& r = *m.the_spectra->spectrum(0);
  r.spectrum_type = 0;
  m.update_data();
  m.update_plot();
  // The start configuration: R against nothing has no deviation.
  ASSERT_FALSE(r.has_measured_data());
  EXPECT_EQ(r.deviation_text(), "---");
  EXPECT_EQ(m.deviation_string, "---");

  // A transmittance without measurement next to a reflectance measured as
  // 0.04 everywhere: the configuration's deviation is (0.04 - 0)^2 alone,
  // not that plus (1 - 0)^2 of T against the zeros it holds.
  TSpectrum_simulation& t = new_spectrum(m, type_name_rtatr, "T");
  t.spectrum_type = 1;
  r.experiment->set_range(r.min, r.max, 5, r.spectral_unit);
  r.experiment->set_values({0.04f, 0.04f, 0.04f, 0.04f, 0.04f});
  m.update_data();
  m.update_plot();
  ASSERT_TRUE(r.has_measured_data());
  ASSERT_FALSE(t.has_measured_data());
  EXPECT_NEAR(m.fit_deviation(), 0.0016, 1e-7);
  EXPECT_EQ(m.deviation_string, " 0.0016000");
  EXPECT_EQ(m.rating, "Bad");
  EXPECT_EQ(t.deviation_text(), "---");
  EXPECT_EQ(r.deviation_text(), "0.0016000");
}

TEST(DeviationWithoutData, ANewEllipsometrySpectrumBringsNoDeviation) {
  TVEXOR_98_main m;
  m.show_rating_flag = true;
  m.update_data();
  m.update_plot();
  ASSERT_EQ(m.deviation_string, "---");
  TSpectrum_simulation& e = new_spectrum(m, type_name_ellipsometry, "Psi and Delta");
  m.update_data();
  m.update_plot();
  EXPECT_FALSE(e.has_measured_data());
  EXPECT_EQ(e.deviation_text(), "---");
  EXPECT_EQ(m.deviation_string, "---");
  EXPECT_EQ(m.rating, "");

  // Measured Psi and Delta make it a measurement like any other.
  auto& ellipsometry = dynamic_cast<TEllipsometry&>(e);
  ellipsometry.set_measured_data(e.min, e.max, std::vector<float>(5, 0.5f), std::vector<float>(5, 0.7f));
  m.update_data();
  m.update_plot();
  EXPECT_TRUE(e.has_measured_data());
  EXPECT_NE(m.deviation_string, "---");
}

TEST(DeviationWithoutData, AMeasurementOutsideTheSimulatedRangeIsInvalidAndNotFitted) {
  // T = lambda / 10^4 at 1000 .. 5000 1/cm, that is 2000 .. 10000 nm.
  const std::string file = (std::filesystem::temp_directory_path() / "outside_range.jdx").string();
  std::ofstream(file, std::ios::binary)
      << "##TITLE=infrared\n##JCAMP-DX=4.24\n##XUNITS=1/CM\n##YUNITS=TRANSMITTANCE\n##FIRSTX=1000\n##LASTX=5000\n"
         "##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n1000 1 0.5 0.333333333 0.25 0.2\n##END=\n";
  TVEXOR_98_main m;
  m.show_rating_flag = true;
  m.masters->create_master_parameter("m", 0.5f, 3);
  m.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1);
  TSpectrum_simulation& t = *m.the_spectra->spectrum(0);
  t.spectrum_type = 1;
  t.import_measured_data = true;

  // Wholly outside 400 .. 1500 nm: taken and said, but not valid.
  t.set_range(400.0f, 1500.0f, 111, spec_unit_type::nanometer);
  message_board().clear();
  ASSERT_TRUE(t.import_measured_file(file, 3));
  EXPECT_FALSE(t.measured_data_validation_ok);
  EXPECT_TRUE(board_says("17 of the 17 measured points lie outside the range 400.00 to 1500.00 nm"));
  EXPECT_TRUE(board_says("cover none of the simulated range"));
  m.update_data();
  m.compute_rating();
  EXPECT_EQ(m.rating, "Invalid data");
  m.global_start();
  EXPECT_FALSE(m.fitting());
  EXPECT_FALSE(m.global_fitting);

  // Overlapping 1000 .. 5000 nm: valid; below 2000 nm the first measured
  // value is held (T = 0.2 there).
  t.set_range(1000.0f, 5000.0f, 101, spec_unit_type::nanometer);
  message_board().clear();
  ASSERT_TRUE(t.import_measured_file(file, 3));
  EXPECT_TRUE(t.measured_data_validation_ok);
  EXPECT_FALSE(board_says("cover none"));
  EXPECT_NEAR(t.experiment->interpol(1e7f / 1500.0f), 0.2f, 1e-6f);
  m.update_data();
  m.compute_rating();
  EXPECT_NE(m.rating, "Invalid data");
  std::filesystem::remove(file);
}
