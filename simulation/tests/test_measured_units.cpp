// Measured data files that declare the unit of their positions (JCAMP-DX
// ##XUNITS, the x type of a SpectraCalc header, JASCO XUNITS) are brought
// to the spectrum's own unit, and the quantity a SpectraCalc header
// declares (its y type), like the YUNITS of a JASCO export, is brought to
// the spectrum's quantity or refused.
//
// The files are written by hand with values that are closed forms of the
// position, so the expected values follow from the conversion
// lambda[nm] = 1e7 / nu[1/cm] alone: T(nu) = 1000 / nu[1/cm] is
// T(lambda) = lambda[nm] / 10^4, a straight line in nm that the
// resampling onto an even nm grid must give exactly (to Single precision).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/spectrum.h"
#include "simulation/tests/measured_import_fixture.h"
#include "spectra/spectrum_formats.h"

namespace {

using measured_import::spectrum_fixture;
using measured_import::write_file;

constexpr int format_jcamp = 3;
constexpr int format_spc = 4;
constexpr int format_jasco = 16;

// 1000 .. 5000 1/cm in steps of 1000 with T = 1000 / nu: 1, 0.5, 1/3, 0.25, 0.2.
std::string jcamp_wavenumbers(const std::string& x_units) {
  return "##TITLE=infrared\n##JCAMP-DX=4.24\n##DATA TYPE=INFRARED SPECTRUM\n##XUNITS=" + x_units +
         "\n##YUNITS=TRANSMITTANCE\n##FIRSTX=1000\n##LASTX=5000\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n"
         "1000 1 0.5 0.333333333 0.25 0.2\n##END=\n";
}

// A new-layout SpectraCalc file of one spectrum: 5 Singles (exponent 128)
// on first .. last, the given x and y types in header bytes 28 and 29.
std::string spc_file(double first, double last, const std::vector<float>& values, std::uint8_t x_type,
                     std::uint8_t y_type) {
  std::string b(512 + 32, '\0');
  b[1] = 75;
  b[3] = static_cast<char>(128);
  const std::int32_t n = static_cast<std::int32_t>(values.size()), subfiles = 1;
  std::memcpy(&b[4], &n, 4);
  std::memcpy(&b[8], &first, 8);
  std::memcpy(&b[16], &last, 8);
  std::memcpy(&b[24], &subfiles, 4);
  b[28] = static_cast<char>(x_type);
  b[29] = static_cast<char>(y_type);
  for (float v : values) b.append(reinterpret_cast<const char*>(&v), 4);
  return b;
}

// T = lambda / 10^4 declared in `x_units` on first .. last (5 points): a
// JCAMP-DX and a JASCO file.
std::string jcamp_line(const std::string& x_units, double first, double last) {
  return "##TITLE=t\n##JCAMP-DX=4.24\n##XUNITS=" + x_units + "\n##YUNITS=TRANSMITTANCE\n##FIRSTX=" +
         std::to_string(first) + "\n##LASTX=" + std::to_string(last) + "\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n" +
         std::to_string(first) + " 0.2 0.4 0.6 0.8 1.0\n##END=\n";
}
std::string jasco_line(const std::string& x_units, double first, double last) {
  const double step = (last - first) / 4;
  std::string s = "TITLE\tt\nXUNITS\t" + x_units + "\nYUNITS\tTRANSMITTANCE\nFIRSTX\t" + std::to_string(first) +
                  "\nLASTX\t" + std::to_string(last) + "\nDELTAX\t" + std::to_string(step) + "\nNPOINTS\t5\nXYDATA\n";
  for (int i = 0; i < 5; ++i) s += std::to_string(first + i * step) + "\t" + std::to_string(0.2 * (i + 1)) + "\n";
  return s;
}

// The measured data hold T = lambda / 10^4 on lambda_lo .. lambda_hi nm.
void expect_straight_line_in_nm(const Tgeneric_y_field& e, float lambda_lo, float lambda_hi) {
  EXPECT_EQ(e.spectral_unit, spec_unit_type::nanometer);
  EXPECT_NEAR(e.min, lambda_lo, 1e-3 * lambda_lo);
  EXPECT_NEAR(e.max, lambda_hi, 1e-3 * lambda_hi);
  ASSERT_GE(e.no_points, 5);
  for (std::int32_t i = 0; i < e.no_points; ++i) {
    const double lambda = e.min + (static_cast<double>(e.max) - e.min) * i / (e.no_points - 1);
    EXPECT_NEAR(e.y_data[static_cast<std::size_t>(i)], lambda / 1e4, 2e-6) << "at " << lambda << " nm";
  }
}

}  // namespace

TEST(MeasuredUnits, DeclaredXUnitsAreConvertedToTheSpectrumsNanometres) {
  // The same spectrum T = lambda / 10^4 from 2000 to 10000 nm, declared in
  // the usual spellings of nanometres and micrometres, in three spellings of
  // wavenumbers and in micrometres.
  struct row {
    std::string name, text;
    int format;
    bool converted = true;
  };
  const std::vector<row> rows = {
      // The usual spellings of the units.
      {"sp_nm_brackets.jdx", jcamp_line("Wavelength [nm]", 2000, 10000), format_jcamp, false},
      {"sp_nm_comma.jdx", jcamp_line("WAVELENGTH, NM", 2000, 10000), format_jcamp, false},
      {"sp_micro_sign.jdx", jcamp_line("\xC2\xB5m", 2, 10), format_jcamp},
      {"sp_greek_mu.jdx", jcamp_line("\xCE\xBCm", 2, 10), format_jcamp},
      {"sp_microns.txt", jasco_line("MICRONS", 2, 10), format_jasco},
      {"sp_nm_jasco.txt", jasco_line("Wavelength [nm]", 2000, 10000), format_jasco, false},
      {"jcamp_1_cm.jdx", jcamp_wavenumbers("1/CM"), format_jcamp},
      {"jcamp_cm-1.jdx", jcamp_wavenumbers("cm-1"), format_jcamp},
      {"jcamp_wavenumbers.jdx", jcamp_wavenumbers("WAVENUMBERS"), format_jcamp},
      {"jcamp_micrometers.jdx",
       "##TITLE=um\n##JCAMP-DX=4.24\n##XUNITS=MICROMETERS\n##YUNITS=TRANSMITTANCE\n##FIRSTX=2\n##LASTX=10\n"
       "##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n2 0.2 0.4 0.6 0.8 1.0\n##END=\n",
       format_jcamp},
      {"units_wavenumbers.spc", spc_file(1000.0, 5000.0, {1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 0.2f}, 1, 128),
       format_spc},
      {"units_micrometres.spc", spc_file(10.0, 2.0, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f}, 2, 0), format_spc},
      {"jasco_1_cm.txt",
       "TITLE\tir\nXUNITS\t1/CM\nYUNITS\tTRANSMITTANCE\nFIRSTX\t5000\nLASTX\t1000\nDELTAX\t-1000\nNPOINTS\t5\n"
       "XYDATA\n5000\t0.2\n4000\t0.25\n3000\t0.333333333\n2000\t0.5\n1000\t1\n",
       format_jasco},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = write_file(c.name, c.text);
    spectrum_fixture f(1, 1000.0f, 12000.0f);
    ASSERT_TRUE(f.import(file, c.format)) << message_board().last_line();
    expect_straight_line_in_nm(*f.s.experiment, 2000.0f, 10000.0f);
    EXPECT_EQ(f.board_says("were converted to nm"), c.converted) << message_board().last_line();
    if (c.format == format_jcamp && c.converted) {
      // The axis of the measured data names the unit they are now in.
      ASSERT_TRUE(f.s.experiment->plotpara && f.s.experiment->plotpara->x_axis);
      EXPECT_EQ(f.s.experiment->plotpara->x_axis->unit_str, "nm");
    }
    std::filesystem::remove(file);
  }

  // Declared in the spectrum's own unit: taken as it stands, nothing said.
  const std::string nm = write_file("units_nm.jdx",
                                    "##TITLE=nm\n##JCAMP-DX=4.24\n##XUNITS=NANOMETERS\n##YUNITS=TRANSMITTANCE\n"
                                    "##FIRSTX=2000\n##LASTX=4000\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n2000 0.2 0.3 0.4\n"
                                    "##END=\n");
  spectrum_fixture f(1, 1000.0f, 12000.0f);
  ASSERT_TRUE(f.import(nm, format_jcamp));
  EXPECT_EQ(f.s.experiment->y_data, (std::vector<float>{0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(f.s.experiment->min, 2000.0f);
  EXPECT_FALSE(f.board_says("converted"));
  std::filesystem::remove(nm);

  // A field of another unit (a wavenumber spectrum) gets the micrometres as
  // wavenumbers: 2 um is 5000 1/cm, 10 um 1000 1/cm.
  const std::string um = write_file("units_um_field.spc", spc_file(2.0, 10.0, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, 2, 0));
  Tgeneric_y_field field("wavenumbers");
  field.spectral_unit = spec_unit_type::wavenumber;
  ASSERT_TRUE(import_spectrum_into(field, um, format_spc, 1, spectrum_family::form_based));
  EXPECT_EQ(field.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_NEAR(field.min, 1000.0f, 0.1f);
  EXPECT_NEAR(field.max, 5000.0f, 0.1f);
  // T = lambda / 10 um: at 2500 1/cm (4 um) 0.4.
  EXPECT_NEAR(field.interpol(2500.0f), 0.4f, 1e-4f);
  std::filesystem::remove(um);
}

TEST(MeasuredUnits, UnknownOrUnconvertibleXUnitsAreRefusedWithTheDataKept) {
  struct row {
    std::string name, text;
    int format;
    std::string said;
  };
  const std::vector<row> rows = {
      {"units_seconds.jdx",
       "##TITLE=t\n##JCAMP-DX=4.24\n##XUNITS=SECONDS\n##YUNITS=TRANSMITTANCE\n##FIRSTX=1\n##LASTX=3\n##NPOINTS=3\n"
       "##XYDATA=(X++(Y..Y))\n1 0.2 0.3 0.4\n##END=\n",
       format_jcamp, "SECONDS"},
      {"units_minutes.spc", spc_file(1.0, 5.0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 5, 0), format_spc, "minutes"},
      {"units_raman.spc", spc_file(100.0, 500.0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 13, 0), format_spc,
       "Raman shift"},
      {"jasco_hz.txt", "TITLE\tx\nXUNITS\tHZ\nFIRSTX\t1\nLASTX\t2\nDELTAX\t1\nNPOINTS\t2\nXYDATA\n1\t0.5\n2\t0.6\n",
       format_jasco, "HZ"},
      // A wavenumber of 0 has no wavelength.
      {"units_zero.jdx",
       "##TITLE=t\n##JCAMP-DX=4.24\n##XUNITS=1/CM\n##YUNITS=TRANSMITTANCE\n##FIRSTX=0\n##LASTX=2000\n##NPOINTS=3\n"
       "##XYDATA=(X++(Y..Y))\n0 0.2 0.3 0.4\n##END=\n",
       format_jcamp, "cannot be converted"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = write_file(c.name, c.text);
    spectrum_fixture f(1, 1000.0f, 12000.0f);
    EXPECT_FALSE(f.import(file, c.format));
    EXPECT_TRUE(f.unchanged());
    EXPECT_TRUE(f.s.last_import_failed);
    EXPECT_TRUE(f.board_says(c.said)) << message_board().last_line();
    std::filesystem::remove(file);
  }
}

TEST(MeasuredUnits, TheOutsideRangeNoteCountsTheConvertedPositions) {
  // 1000 .. 5000 1/cm lies at 2000 .. 10000 nm: in a simulation of 1000 ..
  // 5000 nm most of it lies above (the unconverted numbers would fit).
  const std::string file = write_file("units_outside.jdx", jcamp_wavenumbers("1/CM"));
  spectrum_fixture f(1, 1000.0f, 5000.0f);
  ASSERT_TRUE(f.import(file, format_jcamp));
  EXPECT_TRUE(f.board_says("lie outside the range 1000.00 to 5000.00 nm")) << message_board().last_line();
  // In a simulation of 1500 .. 12000 nm it lies inside.
  spectrum_fixture g(1, 1500.0f, 12000.0f);
  ASSERT_TRUE(g.import(file, format_jcamp));
  EXPECT_FALSE(g.board_says("lie outside the range"));
  std::filesystem::remove(file);
}

TEST(MeasuredUnits, SpcYTypesAndJascoYUnitsAreBroughtToTheSpectrumsQuantity) {
  // Five Singles 0, 0.5, 1, 1.5, 2 on 400 .. 800 nm (x type 3) under each y type.
  const std::vector<float> v = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
  struct row {
    std::uint8_t y_type;
    int spectrum_type;  // 0 R, 1 T
    bool taken;
    std::vector<float> expected;  // when taken
    std::string said;
  };
  const std::vector<row> rows = {
      // Absorbance: T = 10^-A.
      {2, 1, true, {1.0f, 0.316227766f, 0.1f, 0.0316227766f, 0.01f}, "T = 10^-A"},
      {2, 0, false, {}, "absorbance"},
      {3, 0, false, {}, "Kubelka-Munk"},
      {3, 1, false, {}, "Kubelka-Munk"},
      {4, 1, false, {}, "Counts"},
      {10, 0, false, {}, "Log(1/R)"},
      {128, 0, false, {}, "Transmittance"},
      {129, 1, false, {}, "Reflectance"},
      {128, 1, true, v, ""},
      {129, 0, true, v, ""},
      // Percent: fractions.
      {11, 0, true, {0.0f, 0.005f, 0.01f, 0.015f, 0.02f}, "divided by 100"},
      // Arbitrary (0): nothing declared, the values as they stand.
      {0, 0, true, v, ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE("y type " + std::to_string(c.y_type) + " into spectrum type " + std::to_string(c.spectrum_type));
    const std::string file = write_file("units_y_type.spc", spc_file(400.0, 800.0, v, 3, c.y_type));
    spectrum_fixture f(c.spectrum_type, 400.0f, 800.0f);
    EXPECT_EQ(f.import(file, format_spc), c.taken);
    if (c.taken) {
      ASSERT_EQ(f.s.experiment->y_data.size(), c.expected.size());
      for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(f.s.experiment->y_data[i], c.expected[i], 1e-6f * std::max(1.0f, c.expected[i])) << i;
    } else {
      EXPECT_TRUE(f.unchanged());
    }
    if (!c.said.empty()) {
      EXPECT_TRUE(f.board_says(c.said)) << message_board().last_line();
    }
    std::filesystem::remove(file);
  }

  // A JASCO export of absorbance A = 0, 1, 2: T = 1, 0.1, 0.01, and refused as R.
  const std::string jasco = write_file("units_jasco_abs.txt",
                                       "TITLE\tuv\nXUNITS\tNANOMETERS\nYUNITS\tABSORBANCE\nFIRSTX\t400\nLASTX\t800\n"
                                       "DELTAX\t200\nNPOINTS\t3\nXYDATA\n400\t0\n600\t1\n800\t2\n");
  spectrum_fixture t(1, 400.0f, 800.0f);
  ASSERT_TRUE(t.import(jasco, format_jasco));
  ASSERT_EQ(t.s.experiment->y_data.size(), 3u);
  EXPECT_NEAR(t.s.experiment->y_data[0], 1.0f, 1e-6f);
  EXPECT_NEAR(t.s.experiment->y_data[1], 0.1f, 1e-6f);
  EXPECT_NEAR(t.s.experiment->y_data[2], 0.01f, 1e-7f);
  spectrum_fixture r(0, 400.0f, 800.0f);
  EXPECT_FALSE(r.import(jasco, format_jasco));
  EXPECT_TRUE(r.unchanged());
  std::filesystem::remove(jasco);
}

// The x unit texts of JCAMP-DX, JASCO and Perkin-Elmer files as instruments
// and programs write them: every spelling of a spectral unit is that unit,
// ARBITRARY and nothing declare nothing, plainly non-spectral units are
// refused naming them, and any other text is taken as positions in the
// spectrum's own unit with its text on the axis.
TEST(MeasuredUnits, XUnitTextsInTheirUsualSpellings) {
  using kind = x_unit_reading::kind;
  struct row {
    const char* text;
    kind what;
    spec_unit_type unit;
  };
  const row rows[] = {
      {"Wavelength [nm]", kind::unit, spec_unit_type::nanometer},
      {"WAVELENGTH, NM", kind::unit, spec_unit_type::nanometer},
      {"nanometers", kind::unit, spec_unit_type::nanometer},
      {"Nanometres", kind::unit, spec_unit_type::nanometer},
      {"(nm)", kind::unit, spec_unit_type::nanometer},
      {"\xC2\xB5m", kind::unit, spec_unit_type::micron},  // U+00B5 MICRO SIGN in UTF-8
      {"\xCE\xBCm", kind::unit, spec_unit_type::micron},  // U+03BC GREEK SMALL LETTER MU in UTF-8
      {"\xB5m", kind::unit, spec_unit_type::micron},      // the micro sign of an 8-bit file
      {"Wavelength [\xC2\xB5m]", kind::unit, spec_unit_type::micron},
      {"um", kind::unit, spec_unit_type::micron},
      {"MICRONS", kind::unit, spec_unit_type::micron},
      {"micron", kind::unit, spec_unit_type::micron},
      {"Micrometers", kind::unit, spec_unit_type::micron},
      {"cm-1", kind::unit, spec_unit_type::wavenumber},
      {"CM^-1", kind::unit, spec_unit_type::wavenumber},
      {"cm^{-1}", kind::unit, spec_unit_type::wavenumber},
      {"1/cm", kind::unit, spec_unit_type::wavenumber},
      {"cm\xE2\x81\xBB\xC2\xB9", kind::unit, spec_unit_type::wavenumber},  // superscript minus one
      {"Wavenumber (cm\xE2\x88\x92" "1)", kind::unit, spec_unit_type::wavenumber},  // U+2212 MINUS SIGN
      {"Wavenumber", kind::unit, spec_unit_type::wavenumber},
      {"WAVENUMBERS", kind::unit, spec_unit_type::wavenumber},
      {"Wavenumbers (cm-1)", kind::unit, spec_unit_type::wavenumber},
      {"Wavenumber [1/cm]", kind::unit, spec_unit_type::wavenumber},
      {"eV", kind::unit, spec_unit_type::electronvolt},
      {"Energy (eV)", kind::unit, spec_unit_type::electronvolt},
      {"THz", kind::unit, spec_unit_type::terahertz},
      {"ARBITRARY UNITS", kind::nothing, spec_unit_type::none},
      {"Arbitrary", kind::nothing, spec_unit_type::none},
      {"", kind::nothing, spec_unit_type::none},
      {"  ", kind::nothing, spec_unit_type::none},
      {"SECONDS", kind::not_spectral, spec_unit_type::none},
      {"Time (s)", kind::not_spectral, spec_unit_type::none},
      {"MINUTES", kind::not_spectral, spec_unit_type::none},
      {"Hz", kind::not_spectral, spec_unit_type::none},
      {"MHz", kind::not_spectral, spec_unit_type::none},
      {"Frequency [GHz]", kind::not_spectral, spec_unit_type::none},
      {"Mass (kg)", kind::not_spectral, spec_unit_type::none},
      {"m/z", kind::not_spectral, spec_unit_type::none},
      {"mL", kind::not_spectral, spec_unit_type::none},
      {"Volume", kind::not_spectral, spec_unit_type::none},
      {"pH", kind::not_spectral, spec_unit_type::none},
      {"Raman shift (cm-1)", kind::not_spectral, spec_unit_type::none},
      {"RAMAN SHIFT", kind::not_spectral, spec_unit_type::none},
      {"Data points", kind::not_spectral, spec_unit_type::none},
      {"POINTS", kind::not_spectral, spec_unit_type::none},
      {"Position", kind::other, spec_unit_type::none},
      {"Wavelength", kind::other, spec_unit_type::none},
  };
  for (const row& c : rows) {
    const x_unit_reading r = read_x_unit_text(c.text);
    EXPECT_EQ(r.what, c.what) << '"' << c.text << '"';
    EXPECT_EQ(r.unit, c.unit) << '"' << c.text << '"';
  }
}

TEST(MeasuredUnits, ArbitraryAndOtherXUnitTextsKeepTheFieldsUnitAndNonSpectralOnesAreRefused) {
  // ARBITRARY UNITS and a text that names no unit: the positions as they
  // stand in the spectrum's nm; the other text is named on the board and
  // on the measured data's axis.
  for (const std::string text : {"ARBITRARY UNITS", "Position"}) {
    SCOPED_TRACE(text);
    const std::string file = write_file("sp_positions.jdx", jcamp_line(text, 2000, 10000));
    spectrum_fixture f(1, 1000.0f, 12000.0f);
    ASSERT_TRUE(f.import(file, format_jcamp)) << message_board().last_line();
    expect_straight_line_in_nm(*f.s.experiment, 2000.0f, 10000.0f);
    EXPECT_EQ(f.board_says("\"" + text + "\", which names no spectral unit"), text == "Position");
    if (text == "Position") {
      EXPECT_EQ(f.s.experiment->plotpara->x_axis->unit_str, "Position");
    }
    std::filesystem::remove(file);
  }

  // Plainly not spectral: refused, naming the unit, the data kept.
  for (const std::string text : {"Raman shift (cm-1)", "Time (s)", "MHz", "mL", "pH", "Data points"}) {
    SCOPED_TRACE(text);
    const std::string file = write_file("sp_refused.jdx", jcamp_line(text, 1, 5));
    spectrum_fixture f(1, 1000.0f, 12000.0f);
    EXPECT_FALSE(f.import(file, format_jcamp));
    EXPECT_TRUE(f.unchanged());
    EXPECT_TRUE(f.board_says(unknown_x_unit_message(text))) << message_board().last_line();
    std::filesystem::remove(file);
  }
}

// A SpectraCalc transmittance or reflectance in percent (as FT-IR programs
// write them, 3.3 .. 100) is brought to fractions; one of fractions stays.
TEST(MeasuredUnits, SpcTransmittanceAndReflectanceInPercentBecomeFractions) {
  struct row {
    std::uint8_t y_type;
    int spectrum_type;
    std::vector<float> values, expected;
    bool percent;
  };
  const std::vector<row> rows = {
      {128, 1, {3.3f, 25.0f, 50.0f, 75.0f, 100.0f}, {0.033f, 0.25f, 0.5f, 0.75f, 1.0f}, true},
      {129, 0, {4.0f, 8.0f, 12.0f, 2.5f, 60.0f}, {0.04f, 0.08f, 0.12f, 0.025f, 0.6f}, true},
      // Fractions up to 2 (a reflectance above 1 from a poor reference) stay.
      {128, 1, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE("y type " + std::to_string(c.y_type) + ", first value " + std::to_string(c.values[0]));
    const std::string file = write_file("percent_y_type.spc", spc_file(400.0, 800.0, c.values, 3, c.y_type));
    spectrum_fixture f(c.spectrum_type, 400.0f, 800.0f);
    ASSERT_TRUE(f.import(file, format_spc)) << message_board().last_line();
    ASSERT_EQ(f.s.experiment->y_data.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(f.s.experiment->y_data[i], c.expected[i], 1e-6f) << i;
    EXPECT_EQ(f.board_says("divided by 100"), c.percent) << message_board().last_line();
    std::filesystem::remove(file);
  }
}
