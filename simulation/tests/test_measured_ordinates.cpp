// Measured data files that declare their ordinate: percent values become
// the fractions of the spectrum, absorbance into a transmittance spectrum
// becomes T = 10^-A, a declared quantity the spectrum cannot take is
// refused with the old data kept, and a measurement lying mostly outside
// the simulated range is said. Every change is said on the message board.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "layers/layer_stack.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/tests/measured_import_fixture.h"
#include "spectra/spectrum_formats.h"

namespace {

using measured_import::spectrum_fixture;
using measured_import::write_file;

constexpr int format_jcamp = 3;
constexpr int format_pe_ascii = 9;
constexpr int format_xy = 2;

// A Perkin-Elmer ASCII file with the ordinate label among its header lines.
std::string pe_ascii(const std::string& ordinate, const std::vector<float>& values) {
  std::string t = "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        1.60\n#HDR\nsample.sp\n17/12/26\nnm\n" +
                  ordinate + "\n#DATA\n";
  for (std::size_t i = 0; i < values.size(); ++i) t += std::to_string(400 + 100 * i) + "\t" + std::to_string(values[i]) + "\n";
  return t;
}

std::string jcamp(const std::string& y_units, const std::string& ys) {
  return "##TITLE=test\n##JCAMP-DX=4.24\n##DATA TYPE=UV/VIS SPECTRUM\n##XUNITS=NANOMETERS\n##YUNITS=" + y_units +
         "\n##XFACTOR=1\n##YFACTOR=1\n##FIRSTX=400\n##LASTX=600\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n400 " + ys +
         "\n##END=\n";
}

}  // namespace

TEST(MeasuredOrdinates, PercentReflectanceOfAPerkinElmerFileBecomesFractions) {
  spectrum_fixture f(0);
  const std::string file = write_file("ordinate_pe_percent_r.asc", pe_ascii("%R", {15.0f, 34.0f, 53.0f}));
  ASSERT_TRUE(f.import(file, format_pe_ascii));
  ASSERT_EQ(f.s.experiment->no_points, 3);
  EXPECT_NEAR(f.s.experiment->y_data[0], 0.15f, 1e-6);
  EXPECT_NEAR(f.s.experiment->y_data[2], 0.53f, 1e-6);
  EXPECT_TRUE(f.board_says("percent (%R)"));

  // The spectrum that divides every import by 100 itself does it once.
  spectrum_fixture g(0);
  g.s.divide_by_100 = true;
  ASSERT_TRUE(g.import(file, format_pe_ascii));
  EXPECT_NEAR(g.s.experiment->y_data[2], 0.53f, 1e-6);
  std::filesystem::remove(file);
}

TEST(MeasuredOrdinates, AbsorbanceBecomesTransmittanceAndIsRefusedElsewhere) {
  const std::string file = write_file("ordinate_jcamp_absorbance.jdx", jcamp("ABSORBANCE", "0 1 2"));
  // Decadic absorbance A = 0, 1, 2 is T = 1, 0.1, 0.01.
  spectrum_fixture t(1);
  ASSERT_TRUE(t.import(file, format_jcamp));
  ASSERT_EQ(t.s.experiment->no_points, 3);
  EXPECT_NEAR(t.s.experiment->y_data[0], 1.0f, 1e-6);
  EXPECT_NEAR(t.s.experiment->y_data[1], 0.1f, 1e-6);
  EXPECT_NEAR(t.s.experiment->y_data[2], 0.01f, 1e-7);
  EXPECT_TRUE(t.board_says("T = 10^-A"));

  // A reflectance spectrum cannot take absorbance: refused, the data kept.
  spectrum_fixture r(0);
  EXPECT_FALSE(r.import(file, format_jcamp));
  EXPECT_EQ(r.s.experiment->y_data, (std::vector<float>{0.7f, 0.7f, 0.7f}));
  EXPECT_TRUE(r.s.last_import_failed);
  std::filesystem::remove(file);
}

TEST(MeasuredOrdinates, DeclaredQuantitiesAgainstTheSpectrumsQuantity) {
  struct row {
    int spectrum_type;
    std::string ordinate;
    bool taken;
    float first;  // the first value after the import when taken (file value 40)
  };
  const std::vector<row> table = {
      {0, "%R", true, 0.4f},  {1, "%T", true, 0.4f},   {0, "%T", false, 0.0f}, {1, "%R", false, 0.0f},
      {1, "A", true, 0.0f}, {3, "%T", true, 0.4f},   {0, "R", true, 40.0f},  {2, "%A", true, 0.4f},
  };
  for (const row& c : table) {
    spectrum_fixture f(c.spectrum_type);
    const std::string file = write_file("ordinate_table.asc", pe_ascii(c.ordinate, {40.0f, 40.0f, 40.0f}));
    EXPECT_EQ(f.import(file, format_pe_ascii), c.taken) << c.ordinate << " into type " << c.spectrum_type;
    if (c.taken)
      EXPECT_NEAR(f.s.experiment->y_data[0], c.first, 1e-6f * std::max(1.0f, c.first)) << c.ordinate;
    else
      EXPECT_FLOAT_EQ(f.s.experiment->y_data[0], 0.7f) << c.ordinate;
    std::filesystem::remove(file);
  }
}

TEST(MeasuredOrdinates, OpusFilesAreTakenByTheirDataKind) {
  constexpr int format_opus = 7;
  const std::string folder = std::string(PROJECT_SOURCE_DIR) + "/spectra/tests/data/formats/opus/";
  // An absorbance block: its first stored value A = 0.12397846579551697 at
  // 3997.4 1/cm becomes T = 10^-A = 0.751660; the last, A = 0.551766037940979
  // at 499.7 1/cm, T = 0.280695.
  spectrum_fixture t(1);
  ASSERT_TRUE(t.import(folder + "BF_lo_01_soil_cal.1", format_opus));
  ASSERT_EQ(t.s.experiment->no_points, 1716);
  EXPECT_NEAR(t.s.experiment->y_data.back(), 0.751660f, 2e-6);
  EXPECT_NEAR(t.s.experiment->y_data.front(), 0.280695f, 2e-6);
  EXPECT_TRUE(t.board_says("T = 10^-A"));
  spectrum_fixture r(0);
  EXPECT_FALSE(r.import(folder + "BF_lo_01_soil_cal.1", format_opus));
  EXPECT_EQ(r.s.experiment->y_data, (std::vector<float>{0.7f, 0.7f, 0.7f}));

  // A reflectance block: taken by a reflectance spectrum as it stands,
  // refused by a transmittance spectrum.
  spectrum_fixture rr(0);
  ASSERT_TRUE(rr.import(folder + "test_spectra.0", format_opus));
  EXPECT_NE(rr.s.experiment->no_points, 3);
  spectrum_fixture rt(1);
  EXPECT_FALSE(rt.import(folder + "test_spectra.0", format_opus));
  EXPECT_EQ(rt.s.experiment->y_data, (std::vector<float>{0.7f, 0.7f, 0.7f}));
}

TEST(MeasuredOrdinates, AnotherDeclaredQuantityIsRefusedByReflectanceAndTransmittance) {
  for (const std::string y_units : {"KUBELKA-MUNK", "LOG(1/R)"}) {
    const std::string file = write_file("ordinate_other.jdx", jcamp(y_units, "0.5 0.5 0.5"));
    for (int type : {0, 1}) {
      spectrum_fixture f(type);
      EXPECT_FALSE(f.import(file, format_jcamp)) << y_units << " into type " << type;
      EXPECT_EQ(f.s.experiment->y_data, (std::vector<float>{0.7f, 0.7f, 0.7f})) << y_units;
    }
    // A spectrum of another kind takes the values as they stand.
    spectrum_fixture other(3);
    EXPECT_TRUE(other.import(file, format_jcamp)) << y_units;
    EXPECT_FLOAT_EQ(other.s.experiment->y_data[0], 0.5f) << y_units;
    std::filesystem::remove(file);
  }
}

TEST(MeasuredOrdinates, AMeasurementMostlyOutsideTheSimulatedRangeIsSaid) {
  spectrum_fixture inside(0);
  const std::string in_file = write_file("ordinate_inside.xy", "400 0.1\n500 0.2\n600 0.3\n900 0.3\n");
  ASSERT_TRUE(inside.import(in_file, format_xy));
  EXPECT_FALSE(inside.board_says("lie outside the range"));

  spectrum_fixture outside(0);
  const std::string out_file = write_file("ordinate_outside.xy", "700 0.1\n1500 0.2\n2000 0.3\n2500 0.3\n");
  ASSERT_TRUE(outside.import(out_file, format_xy));
  EXPECT_TRUE(outside.board_says("lie outside the range 400.00 to 800.00 nm")) << message_board().last_line();
  std::filesystem::remove(in_file);
  std::filesystem::remove(out_file);
}
