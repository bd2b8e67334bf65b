// The colorimetric and solar weighting tables: published values, derived
// tables, white points, and weighted sums checked against computations made
// here directly from the reference CSV files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_conversions.h"

namespace {

// True when v, rounded to the decimals written in `text`, equals text.
::testing::AssertionResult matches_written(float v, const std::string& text) {
  // The text sets the precision, trailing zeros included: "9.80" asks for two decimals, "54" for
  // none. That is why the expected values are passed as strings and not as numbers.
  const auto dot = text.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  const double scale = std::pow(10.0, decimals);
  const double want = std::stod(text);
  // Both sides become whole numbers of the last written decimal, so float noise does not matter:
  // 0.0014f times 1e4 rounds to 14, as does the text.
  if (std::llround(static_cast<double>(v) * scale) == std::llround(want * scale))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v << " does not read as " << text;
}

// A reference CSV: header names -> columns of doubles.
std::map<std::string, std::vector<double>> read_reference(const std::string& name) {
  std::ifstream f(std::string(REFERENCE_DATA_DIR) + "/" + name);
  // Throwing makes a missing file fail the test by name, where empty columns would only surface
  // later as a confusing lookup error.
  if (!f) throw std::runtime_error("reference table missing: " + name);
  std::string line;
  std::getline(f, line);
  std::vector<std::string> heads;
  {
    std::stringstream ss(line);
    std::string h;
    while (std::getline(ss, h, ',')) heads.push_back(h);
  }
  std::map<std::string, std::vector<double>> cols;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    std::stringstream ss(line);
    std::string v;
    // Fields are matched to headers by position. A row with more fields than headers throws from
    // at(), and text that is no number throws from stod; a shorter row would leave columns of
    // unequal length, which the sums below could not pair up.
    for (std::size_t k = 0; std::getline(ss, v, ','); ++k) cols[heads.at(k)].push_back(std::stod(v));
  }
  return cols;
}

// Each test gets its own freshly built tables, so recomputing white points or loading a file in
// one test cannot affect another.
class ColorTables : public ::testing::Test {
 protected:
  color_factors cf;
  // Only wavelengths on the grid are valid, because integer division hides the rest: 560 gives 36,
  // but 562 gives 36 as well. The light grid has 41 points and the colour grid 81, so the two
  // indices are not interchangeable: 550 nm is 34 here and 17 there.
  static int ci(int nm) { return (nm - 380) / 5; }   // colour grid index
  static int li(int nm) { return (nm - 380) / 10; }  // light grid index
};

TEST_F(ColorTables, ColourMatchingFunctionsHaveThePublishedRows) {
  // The first index of x, y and z is the observer, 0 for 2 degrees and 1 for 10, and the columns
  // follow that order.
  struct row {
    int nm;
    const char *x2, *y2, *z2, *x10, *y10, *z10;
  };
  const row rows[] = {{380, "0.0014", "0.0000", "0.0065", "0.0002", "0.0000", "0.0007"},
                      {385, "0.0022", "0.0001", "0.0105", "0.0007", "0.0001", "0.0029"},
                      {520, "0.0633", "0.7100", "0.0782", "0.1177", "0.7618", "0.0607"},
                      {535, "0.2257", "0.9149", "0.0298", "0.3042", "0.9238", "0.0206"},
                      {555, "0.5121", "1.0000", "0.0057", "0.6161", "0.9991", "0.0011"},
                      {560, "0.5945", "0.9950", "0.0039", "0.7052", "0.9973", "0.0000"},
                      {600, "1.0622", "0.6310", "0.0008", "1.1240", "0.6583", "0.0000"},
                      {780, "0", "0", "0", "0", "0", "0"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.nm);
    const int i = ci(r.nm);
    EXPECT_EQ(cf.c_wavelength[i], static_cast<float>(r.nm));
    // Wavenumbers are in 1/cm, so 1e7 / nm: 400 nm is 25000.
    EXPECT_FLOAT_EQ(cf.c_wavenumber[i], static_cast<float>(1e7 / r.nm));
    EXPECT_TRUE(matches_written(cf.x[0][i], r.x2));
    EXPECT_TRUE(matches_written(cf.y[0][i], r.y2));
    EXPECT_TRUE(matches_written(cf.z[0][i], r.z2));
    EXPECT_TRUE(matches_written(cf.x[1][i], r.x10));
    EXPECT_TRUE(matches_written(cf.y[1][i], r.y10));
    EXPECT_TRUE(matches_written(cf.z[1][i], r.z10));
  }
  // The zero tail of z starts at 630 nm for the 2 degree observer and already at 560 nm for the 10
  // degree one. Zeros are exact in float, so plain equality is right.
  for (int nm = 630; nm <= 780; nm += 5) EXPECT_EQ(cf.z[0][ci(nm)], 0.0f) << nm;
  for (int nm = 560; nm <= 780; nm += 5) EXPECT_EQ(cf.z[1][ci(nm)], 0.0f) << nm;
  // Four decimals: every value is a whole number of 1e-4.
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 81; ++i)
      for (float v : {cf.x[o][i], cf.y[o][i], cf.z[o][i]})
        EXPECT_NEAR(v * 1e4, std::round(v * 1e4), 5e-3) << o << " " << i;
}

TEST_F(ColorTables, IlluminantSetAfterConstruction) {
  // The full set is present right after construction, without a call to
  // process_additional_illuminants().
  EXPECT_EQ(cf.no_illus(), 18);
  EXPECT_EQ(cf.illu_index("D65"), 1);
  EXPECT_EQ(cf.illu_index("F12"), 17);
  EXPECT_EQ(cf.illu_index("d65"), -1);
  EXPECT_EQ(cf.illu_index(""), -1);
  EXPECT_EQ(cf.illu_string(3), "D50");
  EXPECT_EQ(cf.illu_string(18), "");

  struct row {
    const char* name;
    const char *at380, *at560, *at780;
  };
  // The daylight spectra and A are scaled to 100 at 560 nm, but F1 has 14.33 and F12 3.08 there.
  // Illuminants are therefore not on a common scale, and a sum has to be divided by a norm of the
  // same illuminant.
  const row rows[] = {{"A", "9.80", "100.00", "241.68"},       {"D65", "50.0", "100.0", "63.4"},
                      {"C", "31.34", "100.00", "56.13"},       {"D50", "24.488", "100.000", "78.274"},
                      {"D55", "32.584", "100.000", "71.818"},  {"D75", "66.703", "100.000", "58.324"},
                      {"F1", "1.87", "14.33", "0.43"},         {"F12", "0.96", "3.08", "0.05"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const int k = cf.illu_index(r.name);
    // This must stop the test: an index of -1 turned into size_t would read far outside the
    // vector.
    ASSERT_GE(k, 0);
    const auto& s = cf.illuminant[static_cast<std::size_t>(k)];
    EXPECT_TRUE(matches_written(s[ci(380)], r.at380));
    EXPECT_TRUE(matches_written(s[ci(560)], r.at560));
    EXPECT_TRUE(matches_written(s[ci(780)], r.at780));
  }
  EXPECT_TRUE(matches_written(cf.illuminant[2][ci(450)], "117.76"));
  const char* names[] = {"A",  "D65", "C",  "D50", "D55", "D75", "F1",  "F2",  "F3",
                         "F4", "F5",  "F6", "F7",  "F8",  "F9",  "F10", "F11", "F12"};
  // The order matters as much as the names, since other checks use bare indices: 0 is A, 1 is D65
  // and 2 is C.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(cf.illu_string(i), names[i]);
}

TEST_F(ColorTables, WhitePointsTypedInAndComputed) {
  // Typed-in white points of A, D65 and C after construction (Y = 100).
  struct row {
    int i;
    float x2, z2, x10, z10;
  };
  const row typed[] = {{0, 109.85f, 35.58f, 111.15f, 35.20f},
                       {1, 95.05f, 108.90f, 94.81f, 107.34f},
                       {2, 98.07f, 118.22f, 97.28f, 116.14f}};
  for (const auto& r : typed) {
    // Exact equality holds because these values are stored constants and not results of a sum. It
    // has to be checked before the recomputation further down replaces them.
    EXPECT_EQ(cf.xn[r.i][0], r.x2);
    EXPECT_EQ(cf.zn[r.i][0], r.z2);
    EXPECT_EQ(cf.xn[r.i][1], r.x10);
    EXPECT_EQ(cf.zn[r.i][1], r.z10);
    EXPECT_EQ(cf.yn[r.i][0], 100.0f);
    EXPECT_EQ(cf.yn[r.i][1], 100.0f);
  }
  // Computed at construction for D50..F12.
  const int d50 = cf.illu_index("D50"), f11 = cf.illu_index("F11");
  // Half a unit of the second decimal: the computed white points have to round to the two-decimal
  // values.
  EXPECT_NEAR(cf.xn[d50][0], 96.42, 0.005);
  EXPECT_NEAR(cf.zn[d50][0], 82.51, 0.005);
  EXPECT_NEAR(cf.xn[d50][1], 96.72, 0.005);
  EXPECT_NEAR(cf.zn[d50][1], 81.43, 0.005);
  EXPECT_NEAR(cf.xn[f11][0], 100.96, 0.005);
  EXPECT_NEAR(cf.zn[f11][0], 64.35, 0.005);

  // Computed from the tables, the typed-in values of A, D65 and C hold to
  // their rounding (within 0.03).
  cf.process_additional_illuminants();
  // The tolerance is narrower than the gap to the typed-in 95.05, so this passes only if the call
  // really replaced the stored value. The same holds for Z, 108.892 against 108.90.
  EXPECT_NEAR(cf.xn[1][0], 95.045, 0.002);
  EXPECT_NEAR(cf.zn[1][0], 108.892, 0.002);
  EXPECT_EQ(cf.yn[1][0], 100.0f);
  for (const auto& r : typed) {
    SCOPED_TRACE(r.i);
    EXPECT_NEAR(cf.xn[r.i][0], r.x2, 0.03);
    EXPECT_NEAR(cf.zn[r.i][0], r.z2, 0.03);
    EXPECT_NEAR(cf.xn[r.i][1], r.x10, 0.03);
    EXPECT_NEAR(cf.zn[r.i][1], r.z10, 0.03);
  }
  // Recomputing leaves an illuminant that was already computed at construction where it was.
  EXPECT_NEAR(cf.xn[d50][0], 96.42, 0.005);
}

TEST_F(ColorTables, LightWeights) {
  EXPECT_EQ(cf.t_wavelength[0], 380.0f);
  EXPECT_EQ(cf.t_wavelength[40], 780.0f);
  EXPECT_EQ(cf.sv[1][li(380)], 0.0f);
  EXPECT_EQ(cf.sv[1][li(770)], 0.0f);
  EXPECT_EQ(cf.sv[1][li(780)], 0.0f);
  // The first index of sv is the illuminant, the second the 10 nm grid. The D65 row has its peak
  // here, at entry 17.
  EXPECT_FLOAT_EQ(cf.sv[1][li(550)], 9.8077f);
  for (int i = 0; i < 41; ++i) EXPECT_LE(cf.sv[1][i], cf.sv[1][li(550)]);
  // Only the D65 norm is 100 within rounding. The A and C norms are 102.05 and 95.67, so those
  // rows cannot be read as percentages.
  EXPECT_NEAR(cf.norm_sv[1], 99.9999, 2e-5);
  EXPECT_NEAR(cf.norm_sv[0], 102.05, 0.005);
  EXPECT_NEAR(cf.norm_sv[2], 95.67, 0.005);
  // A and C are scaled from the D65 row, so its zero at 780 nm carries over to both.
  EXPECT_EQ(cf.sv[0][40], 0.0f);
  EXPECT_EQ(cf.sv[2][40], 0.0f);
  // The A and C rows are D65 V dlambda re-weighted by the illuminant.
  EXPECT_FLOAT_EQ(cf.sv[0][li(550)], 9.8077f / cf.illuminant[1][ci(550)] * cf.illuminant[0][ci(550)]);
}

TEST_F(ColorTables, SolarAndUvWeightTables) {
  // EN 410 Table 2, both copies.
  const std::pair<int, const char*> en410[] = {
      {300, "0.0005"}, {400, "0.0235"}, {850, "0.0453"}, {1400, "0.0010"}, {2500, "0.0006"}};
  for (auto [nm, v] : en410) {
    // The grid is uneven, so the entry is searched for and not calculated. A wavelength that is
    // absent ends the loop at 56, and the assertion stops the test before that index is used.
    int i = 0;
    while (i < 56 && cf.s_wavelength[i] != static_cast<float>(nm)) ++i;
    ASSERT_LT(i, 56) << nm;
    EXPECT_TRUE(matches_written(cf.sol[i], v));
    // The two copies have to stay equal entry by entry, so a change to one belongs in the other.
    EXPECT_EQ(cf.sol_en410[i], cf.sol[i]);
    EXPECT_EQ(cf.s_wavelength_en410[i], cf.s_wavelength[i]);
    EXPECT_FLOAT_EQ(cf.s_wavenumber[i], static_cast<float>(1e7 / nm));
  }
  for (int i = 0; i < 56; ++i) EXPECT_LE(cf.sol[i], 0.0453f);
  EXPECT_EQ(cf.s_wavelength[55], 2500.0f);
  EXPECT_EQ(cf.s_wavelength_67507[13], 900.0f);
  EXPECT_EQ(cf.sol_67507[19], 0.044f);

  // ISO 9050 table 2.
  const std::pair<int, const char*> iso2[] = {{300, "0"},         {305, "0.000057"}, {310, "0.000236"},
                                              {400, "0.007812"},  {410, "0.011638"}, {550, "0.015844"},
                                              {800, "0.028718"},  {850, "0.048240"}, {2500, "0.000475"}};
  for (auto [nm, v] : iso2) {
    // The ISO tables count from 1 and store wavenumbers. The 0.01 tolerance absorbs float rounding
    // and is far below the grid spacing; even the last two points, 2450 and 2500 nm, are about 82
    // apart.
    int k = 1;
    while (k <= 95 && std::fabs(cf.iso9050_table2_wz[k] - static_cast<float>(1e7 / nm)) > 0.01f) ++k;
    ASSERT_LE(k, 95) << nm;
    EXPECT_TRUE(matches_written(cf.iso9050_table2_sldl[k], v)) << nm;
  }
  for (int k = 1; k <= 95; ++k) EXPECT_LE(cf.iso9050_table2_sldl[k], 0.048240f);
  // The _wz arrays hold wavenumbers after construction; entry 0 is unused.
  EXPECT_NEAR(cf.iso9050_table2_wz[1], 33333.33, 0.01);
  EXPECT_NEAR(cf.iso9050_table2_wz[95], 4000.0, 1e-3);
  EXPECT_EQ(cf.iso9050_table2_wz[0], 0.0f);
  // The end indices follow from the steps: 300 to 380 nm in 5 nm steps is 17 entries. Table 4
  // reaches 400 nm at entry 21 and then takes 10 nm steps to 600 nm at entry 41.
  EXPECT_NEAR(cf.iso9050_table3_wz[17], 1e7 / 380, 0.01);
  EXPECT_NEAR(cf.iso9050_table4_wz[21], 1e7 / 400, 0.01);
  EXPECT_NEAR(cf.iso9050_table4_wz[41], 1e7 / 600, 0.01);
  EXPECT_NEAR(cf.iso9050_table5_wz[21], 1e7 / 400, 0.01);
  EXPECT_NEAR(cf.iso_13837_table1_wz[1], 33333.33, 0.01);
  EXPECT_NEAR(cf.iso_13837_table3_wz[17], 1e7 / 380, 0.01);
  // The grids of ISO 13837 tables 2 and 4 are filled at construction although their weights are
  // not, so a filled grid does not mean that the table can be used. has_iso_13837_solar_table()
  // tells that.
  EXPECT_EQ(cf.iso_13837_table2_wz, cf.iso9050_table2_wz);
  EXPECT_EQ(cf.iso_13837_table4_wz, cf.iso9050_table2_wz);
  EXPECT_FALSE(cf.has_iso_13837_solar_table(2));
  EXPECT_FALSE(cf.has_iso_13837_solar_table(4));

  // UV tables: typed-in wavenumbers at both ends.
  EXPECT_FLOAT_EQ(cf.uv_trans_wn[0], 26490.07f);
  EXPECT_FLOAT_EQ(cf.uv_trans_wn[16], 33613.45f);
  EXPECT_FLOAT_EQ(cf.uv_trans_wn_en410_2011[0], 33333.33f);
  EXPECT_FLOAT_EQ(cf.uv_trans_wn_en410_2011[16], 26315.79f);
  EXPECT_EQ(cf.uv_trans_weight[0], 0.09073f);
  EXPECT_EQ(cf.uv_trans_weight_en410_2011[16], 0.05193f);

  // Each table that is normalised sums to 1 within its rounding.
  const auto sum = [](const float* w, int a, int b) {
    double s = 0;
    for (int i = a; i <= b; ++i) s += w[i];
    return s;
  };
  // The tolerances follow the precision of the entries: 56 weights with four decimals may miss 1
  // by more than tables with five or six.
  EXPECT_NEAR(sum(cf.sol.data(), 0, 55), 1.0, 1e-4);
  EXPECT_NEAR(sum(cf.sol_67507.data(), 0, 19), 1.0, 1e-6);
  EXPECT_NEAR(sum(cf.uv_trans_weight.data(), 0, 16), 1.0, 1e-6);
  EXPECT_NEAR(sum(cf.uv_trans_weight_en410_2011.data(), 0, 16), 1.0, 1e-6);
  EXPECT_NEAR(sum(cf.iso9050_table2_sldl.data(), 1, 95), 0.999999, 1e-6);
  EXPECT_NEAR(sum(cf.iso9050_table3_sldl.data(), 1, 17), 1.0, 1e-5);
  EXPECT_NEAR(sum(cf.iso9050_table4_sldl.data(), 1, 41), 1.0, 1e-5);
  EXPECT_NEAR(sum(cf.iso9050_table5_sldl.data(), 1, 21), 1.0, 1e-5);
  EXPECT_NEAR(sum(cf.iso_13837_table1_e_prime.data(), 1, 21), 1.0, 1e-5);
  EXPECT_NEAR(sum(cf.iso_13837_table3_e_prime.data(), 1, 17), 1.0, 1e-5);
  EXPECT_NEAR(sum(cf.ASTM_G173_2003.data(), 0, 444), 1.0, 1e-6);
  // The NEN 2675 weights are not normalised. They add up to about 2222.4, and the factor 0.00045
  // brings that to 1.00008.
  EXPECT_NEAR(sum(cf.nen2675_a.data(), 0, 30) * 0.00045, 1.00008, 1e-5);
}

TEST_F(ColorTables, SolarSpectraAndOtherTables) {
  // P. Moon.
  const std::pair<int, const char*> moon[] = {{295, "0.000209"}, {299, "0.0346"}, {320, "54"},
                                              {330, "101"},       {400, "470"},    {500, "1215"},
                                              {700, "1108"},      {1000, "630"},   {2000, "2.66"}};
  // The spacing changes after 320 nm: 295 to 320 nm takes entries 0 to 25 in 1 nm steps, then 330
  // nm is entry 26 in 10 nm steps. 2150 nm is 26 + 182 = 208, the last entry.
  const auto moon_index = [](int nm) { return nm <= 320 ? nm - 295 : 26 + (nm - 330) / 10; };
  for (auto [nm, v] : moon) {
    EXPECT_EQ(cf.pmoon_wl[moon_index(nm)], static_cast<float>(nm));
    EXPECT_TRUE(matches_written(cf.pmoon[moon_index(nm)], v)) << nm;
  }
  for (int i = 0; i < 209; ++i) EXPECT_LE(cf.pmoon[i], 1215.0f);
  for (int nm : {1370, 1380, 1390, 1400, 1810, 1820, 1830, 1840, 1850, 1860, 1870, 1880, 1890, 1900, 2140, 2150})
    EXPECT_EQ(cf.pmoon[moon_index(nm)], 0.0f) << nm;
  // The rise below 320 nm is steady, the two restored points included.
  for (int i = 1; i <= 25; ++i) EXPECT_GT(cf.pmoon[i], cf.pmoon[i - 1]) << i;
  EXPECT_FLOAT_EQ(cf.pmoon_wn[0], static_cast<float>(1e7 / 295));
  double norm = 0;
  // The norm is irradiance times step width. Entry 25, 320 nm, already counts with 10 nm, so the
  // change comes one entry before the spacing itself changes.
  for (int i = 0; i < 209; ++i) norm += (i < 25 ? 1.0 : 10.0) * cf.pmoon[i];
  EXPECT_NEAR(cf.pmoon_norm, norm, norm * 1e-6);

  // Test colour samples.
  EXPECT_TRUE(matches_written(cf.beta[1][0], "0.219"));
  EXPECT_TRUE(matches_written(cf.beta[1][40], "0.467"));
  EXPECT_TRUE(matches_written(cf.beta[5][0], "0.295"));
  EXPECT_TRUE(matches_written(cf.beta[5][40], "0.219"));
  EXPECT_TRUE(matches_written(cf.beta[8][0], "0.104"));
  EXPECT_TRUE(matches_written(cf.beta[8][40], "0.730"));

  // ASTM G173-03, normalised.
  const std::pair<int, const char*> g173[] = {{280, "0"},         {295, "0.00000002"}, {300, "0.00000255"},
                                              {310, "0.000156"},  {400, "0.0047"},     {500, "0.00749"},
                                              {550, "0.00764"},   {760, "0.00138"},    {1000, "0.00387"},
                                              {1400, "0"},        {1900, "0"},         {2500, "0.0000394"}};
  // The grid is an even 5 nm from 280 nm, so 400 nm is entry 24 and 2500 nm entry 444.
  for (auto [nm, v] : g173) EXPECT_TRUE(matches_written(cf.ASTM_G173_2003[(nm - 280) / 5], v)) << nm;
  EXPECT_FLOAT_EQ(cf.ASTM_G173_2003_wavenumber[0], 35714.29f);
  EXPECT_FLOAT_EQ(cf.ASTM_G173_2003_wavenumber[444], 4000.0f);

  // ASTM E891-87.
  EXPECT_FLOAT_EQ(cf.ASTM_E891_87_wavelength[40], 0.7244f);
  EXPECT_FLOAT_EQ(cf.ASTM_E891_87_wavelength[120], 4.045f);
  const std::pair<float, const char*> e891[] = {{0.300f, "0"},      {0.305f, "3.4"},    {0.310f, "15.6"},
                                                {0.500f, "1026.7"}, {0.550f, "1102.2"}, {0.965f, "451.2"},
                                                {2.148f, "76.2"},   {4.045f, "6.9"}};
  for (auto [um, v] : e891) {
    int k = 0;
    while (k < 121 && cf.ASTM_E891_87_wavelength[k] != um) ++k;
    // The search compares floats for equality, which works because the wanted values are float as
    // well; a double 0.305 would not match. An absent wavelength stops here before the arrays are
    // read at 121.
    ASSERT_LT(k, 121) << um;
    EXPECT_TRUE(matches_written(cf.ASTM_E891_87[k], v)) << um;
    EXPECT_NEAR(cf.ASTM_E891_87_wavenumber[k], 1e4 / um, 0.01);
  }
  for (int k = 0; k < 121; ++k) EXPECT_LE(cf.ASTM_E891_87[k], 1102.2f);
  EXPECT_FLOAT_EQ(cf.ASTM_E891_87_wavelength[13], 0.380f);
  EXPECT_FLOAT_EQ(cf.ASTM_E891_87_wavelength[45], 0.7675f);
  // The eye's sensitivity is sampled on the E891 grid, so its zero ends lie at entries 13 (0.380
  // um) and 45 (0.7675 um).
  EXPECT_EQ(cf.y_at_ASTM_E891_87_wavelength[13], 0.0f);
  EXPECT_EQ(cf.y_at_ASTM_E891_87_wavelength[30], 0.9950f);  // 0.550 um
  EXPECT_EQ(cf.y_at_ASTM_E891_87_wavelength[45], 0.0f);
  // The trapezoid constants of the E891 quantities follow from the table.
  const auto one = [](double) { return 1.0; };
  // With an integrand of 1 the function returns the weight of the table alone, which is the
  // denominator of the matching quantity. A changed table entry or index range shows up here.
  EXPECT_NEAR(astm_e891_trapezoid(cf, 1, 106, false, one), 756.8905, 0.01);
  EXPECT_NEAR(astm_e891_trapezoid(cf, 2, 13, false, one), 13.519, 0.001);
  EXPECT_NEAR(astm_e891_trapezoid(cf, 0, 25, true, one,
                                  [](float um) { return static_cast<float>(std::exp(12.28 - 22.56 * um)); }),
              2113.7, 0.1);

  // NFRC VTc.
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_coefficient[1], 0.00523118f);
  // Entries count from 1 at 385 nm in 5 nm steps, so 34 is 550 nm. Each is D65 times the 2 degree
  // ybar: at 560 nm, entry 36, that is 100 * 0.995 = 99.5. The peak sits at 550 nm because D65 is
  // stronger there than at 555 nm.
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_coefficient[34], 103.5258f);
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_coefficient[35], 102.023f);
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_coefficient[36], 99.5f);
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_coefficient[76], 0.00464182f);
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_wavenumber[1], 25974.03f);
  EXPECT_FLOAT_EQ(cf.nfrc_vtc_wavenumber[76], 13157.89f);
  EXPECT_NEAR(cf.nfrc_vtc_normalization, 2113.441, 0.002);

  // NEN 2675.
  EXPECT_EQ(cf.nen2675_wavelength[0], 400.0f);
  EXPECT_EQ(cf.nen2675_wavelength[30], 700.0f);
  EXPECT_EQ(cf.nen2675_a[30], 35.80f);
}

// A constant spectrum T gives T under every normalised table (NEN 2675 by
// its factor: 1.00008 T), through the callable and through the value array.
TEST_F(ColorTables, ConstantSpectrumGivesItsValue) {
  for (float t : {0.0f, 0.37f, 0.8f, 1.0f}) {
    for (weighting_table table : all_weighting_tables) {
      // These two have no weights until a data file is loaded, and the fixture starts without one.
      if (table == weighting_table::solar_iso13837_a || table == weighting_table::solar_iso13837_b) continue;
      const spectral_weights w = weights_of(cf, table);
      SCOPED_TRACE(static_cast<int>(table));
      const double expected = table == weighting_table::light_nen2675 ? 1.00008 * t : t;
      EXPECT_NEAR(weighted_value(w, [t](double) { return t; }), expected, 1.5e-4);
      // The array form takes one value per table wavelength in table order, so its length has to
      // equal count(). Another length throws, as the check after the loop shows.
      const std::vector<float> values(static_cast<std::size_t>(w.count()), t);
      EXPECT_NEAR(weighted_value(w, values), expected, 1.5e-4);
    }
  }
  EXPECT_THROW(weighted_value(weights_of(cf, weighting_table::light_d65), std::vector<float>(40, 1.0f)),
               std::invalid_argument);
}

// ISO 13837 tables 2 and 4 come from a data file in the reference layout.
TEST_F(ColorTables, Iso13837SolarTablesLoadFromAFile) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("colour_iso13837_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&dir](const std::string& name, const std::string& text) {
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the path goes to the loader.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  // The ISO 9050 grid with weights proportional to 1 + k (sum 1).
  std::string good = "wavelength_nm,e_prime\n";
  std::string bad_grid = good, bad_value = good, short_file = good;
  // The total is 4560, the sum of 1 to 95. Row k gets k / 4560, so each row has its own weight and
  // a shifted table would be noticed.
  const double total = 95.0 * 96.0 / 2.0;
  for (int k = 1; k <= 95; ++k) {
    // The three steps meet without gaps: k = 21 is 400 nm, 22 is 410, 61 is 800, 62 is 850 and 95
    // is 2500 nm.
    const int nm = k <= 21 ? 300 + 5 * (k - 1) : k <= 61 ? 410 + 10 * (k - 22) : 850 + 50 * (k - 62);
    char line[64];
    std::snprintf(line, sizeof line, "%d,%.9f\n", nm, k / total);
    good += line;
    // Each variant breaks one thing only: this file has 94 rows, the next has 999 in place of 690
    // nm in row 50, and the last has text as a weight in that row.
    if (k < 95) short_file += line;
    bad_grid += k == 50 ? std::string("999,0.01\n") : std::string(line);
    bad_value += k == 50 ? std::to_string(nm) + ",n/a\n" : std::string(line);
  }
  std::string error;
  EXPECT_FALSE(cf.load_iso_13837_solar_table(2, write("short.csv", short_file), &error));
  // The messages have to name the expected row count or the offending row, so that a user can
  // repair the file.
  EXPECT_NE(error.find("95 rows"), std::string::npos) << error;
  EXPECT_FALSE(cf.load_iso_13837_solar_table(2, write("grid.csv", bad_grid), &error));
  EXPECT_NE(error.find("row 50"), std::string::npos) << error;
  EXPECT_FALSE(cf.load_iso_13837_solar_table(4, write("value.csv", bad_value), &error));
  // The content is valid here; the call fails on the table number, as only 2 and 4 are loaded from
  // files.
  EXPECT_FALSE(cf.load_iso_13837_solar_table(3, write("good.csv", good), &error));
  EXPECT_FALSE(cf.load_iso_13837_solar_table(2, (dir / "missing.csv").string(), &error));
  // A failed load must not leave a half-filled table marked as present.
  EXPECT_FALSE(cf.has_iso_13837_solar_table(2));
  EXPECT_FALSE(cf.has_iso_13837_solar_table(4));

  // If this fails the test ends at once, and the directory is not removed.
  ASSERT_TRUE(cf.load_iso_13837_solar_table(4, write("good.csv", good), &error)) << error;
  EXPECT_TRUE(cf.has_iso_13837_solar_table(4));
  // A received 2 GiB file (sparse) is refused at once with its limit; the
  // table loaded before stays.
  const std::string huge = huge_file(dir, "huge.csv");
  // The last weight, 95 / 4560 = 0.0208, is the largest and stands for the table's content in the
  // comparison below.
  const float kept = cf.iso_13837_table4_e_prime[95];
  EXPECT_TRUE(in_bounded_child([&] {
    std::string why;
    // The conditions run from left to right, so the state of the tables is looked at only after
    // both loads were refused.
    return !cf.load_iso_13837_solar_table(4, huge, &why) && !cf.load_iso_13837_solar_table(2, huge, &why) &&
           refused_with(why, "solar weight table", "1 MB") && cf.has_iso_13837_solar_table(4) &&
           !cf.has_iso_13837_solar_table(2) && cf.iso_13837_table4_e_prime[95] == kept;
  })) << "the huge file was read (or not refused with its limit)";
  EXPECT_FALSE(cf.has_iso_13837_solar_table(2));
  EXPECT_FLOAT_EQ(cf.iso_13837_table4_e_prime[95], static_cast<float>(95 / total));
  // The table loaded as number 4 is the one behind solar_iso13837_b. A constant 0.6 has to come
  // back as 0.6 because the weights add up to 1.
  EXPECT_NEAR(weighted_value(weights_of(cf, weighting_table::solar_iso13837_b), [](double) { return 0.6; }), 0.6,
              1e-5);
  std::filesystem::remove_all(dir);
}

// A glass-like spectrum: a UV edge near 330 nm, a green tint and an iron
// absorption band round 1000 nm. The values of every table are computed here
// from the reference CSV files by the standards' discrete sums.
double glass(double nm) {
  // The edge is 0.5 at 335 nm and falls to about 0.012 at 300 nm, so the UV tables see a steep
  // change and not a constant.
  const double uv = 1.0 / (1.0 + std::exp(-(nm - 335.0) / 8.0));
  const double tint = 0.9 - 0.06 * std::pow((nm - 530.0) / 250.0, 2);
  const double iron = 0.45 * std::exp(-std::pow((nm - 1000.0) / 280.0, 2));
  // The parabola falls below 0 near 1500 nm and would reach about -2.8 at 2500 nm. Without the
  // limit, the long-wave solar weights would add negative transmittance.
  return uv * std::max(0.0, tint - iron);
}

TEST_F(ColorTables, GlassSpectrumAgreesWithIndependentSums) {
  // The library asks for wavenumbers while glass() takes nanometres, so the callable converts.
  const auto spectrum = [](double wavenumber) { return glass(1e7 / wavenumber); };
  // Dividing by the sum of the weights cancels their scale, so the reference columns may be in any
  // unit. Step widths can be left out only where the grid is even; elsewhere the weights must
  // include them.
  const auto ratio = [](const std::vector<double>& nm, const std::vector<double>& w) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < nm.size(); ++i) {
      num += w[i] * glass(nm[i]);
      den += w[i];
    }
    return num / den;
  };
  const auto value = [&](weighting_table t) { return weighted_value(weights_of(cf, t), spectrum); };

  // Light transmittance: sum S V dlambda T / sum S V dlambda.
  const auto t1 = read_reference("en410_table1_d65_v_dlambda_380_780_10nm.csv");
  EXPECT_NEAR(value(weighting_table::light_d65), ratio(t1.at("wavelength_nm"), t1.at("D65_V_dlambda")), 2e-5);
  const auto cie = read_reference("cie_illuminants_380_780_5nm.csv");
  const auto cmf = read_reference("cie_cmf_2deg_10deg_380_780_5nm.csv");
  for (const char* name : {"A", "C"}) {
    std::vector<double> nm, w;
    // Every second row of the 5 nm files gives the 41 points of the 10 nm light grid.
    for (std::size_t j = 0; j < 81; j += 2) {
      nm.push_back(cie.at("wavelength_nm")[j]);
      w.push_back(cie.at(name)[j] * cmf.at("ybar_2deg")[j]);
    }
    // The tolerance is wider than for D65 because the library derives the A and C rows from the
    // rounded D65 row, while this sum uses the spectra directly.
    EXPECT_NEAR(value(std::string(name) == "A" ? weighting_table::light_a : weighting_table::light_c), ratio(nm, w),
                5e-4)
        << name;
  }
  // Solar: sum S dlambda T / sum S dlambda.
  const auto en410 = read_reference("en410_table2_solar_s_dlambda_56wl.csv");
  EXPECT_NEAR(value(weighting_table::solar_en410), ratio(en410.at("wavelength_nm"), en410.at("S_dlambda")), 2e-5);
  auto iso = read_reference("iso9050_2003_table2_solar_s_dlambda.csv");
  // The 2500 nm point is added here, with the weight checked for entry 95 above. Both columns need
  // it, since the sum pairs them by position.
  iso["wavelength_nm"].push_back(2500);
  iso["S_dlambda"].push_back(0.000475);
  EXPECT_NEAR(value(weighting_table::solar_iso9050), ratio(iso.at("wavelength_nm"), iso.at("S_dlambda")), 2e-5);
  const auto g173 = read_reference("astm_g173_03_direct_circumsolar.csv");
  {
    std::vector<double> nm, w;
    for (std::size_t i = 0; i < g173.at("wavelength_nm").size(); ++i) {
      const double l = g173.at("wavelength_nm")[i];
      // Keeps whole multiples of 5 nm up to 2500 nm, which fmod tests exactly. From 280 nm that
      // gives 2220 / 5 + 1 = 445 points, and the even spacing makes a step width unnecessary.
      if (l <= 2500.0 && std::fmod(l, 5.0) == 0.0) {
        nm.push_back(l);
        w.push_back(g173.at("direct_circumsolar_W_m2_nm")[i]);
      }
    }
    ASSERT_EQ(nm.size(), 445u);
    EXPECT_NEAR(value(weighting_table::solar_astm_g173), ratio(nm, w), 2e-5);
  }
  // P. Moon: E dlambda with dlambda 1 nm up to 319 nm and 10 nm above.
  const auto moon = read_reference("p_moon_am2_solar_209wl.csv");
  {
    std::vector<double> w = moon.at("irradiance_W_m2_um_exponent_restored");
    // Starts at entry 25, 320 nm, in line with the norm of this table. The factor is needed
    // because the step is not the same throughout.
    for (std::size_t i = 25; i < w.size(); ++i) w[i] *= 10.0;
    EXPECT_NEAR(value(weighting_table::solar_p_moon), ratio(moon.at("wavelength_nm"), w), 2e-5);
  }
  // DIN 67507.
  EXPECT_NEAR(value(weighting_table::solar_din67507),
              ratio({300, 340, 380, 420, 460, 500, 540, 580, 620, 660, 700, 740, 780, 900, 1100, 1300, 1500, 1700,
                     1900, 2500},
                    {0.005, 0.024, 0.032, 0.050, 0.065, 0.063, 0.058, 0.054, 0.055, 0.049, 0.046, 0.041, 0.037,
                     0.139, 0.097, 0.058, 0.039, 0.026, 0.018, 0.044}),
              2e-6);
  // NFRC VTc: D65 x 2 deg ybar, 385..760 nm.
  {
    std::vector<double> nm, w;
    // Leaving out entry 0 makes j the same index as in the coefficient table: 1 is 385 nm and 76
    // is 760 nm.
    for (std::size_t j = 1; j <= 76; ++j) {
      nm.push_back(cie.at("wavelength_nm")[j]);
      w.push_back(cie.at("D65")[j] * cmf.at("ybar_2deg")[j]);
    }
    EXPECT_NEAR(value(weighting_table::nfrc_vtc), ratio(nm, w), 2e-4);
  }

  // Colour: X, Y, Z under D65 and the 2 deg observer with full-precision CIE
  // data, then CIELAB with the exact CIE constants against the white point
  // of the same data.
  double sx = 0, sy = 0, sz = 0, wx = 0, wy = 0, wz = 0;
  // The white point is summed in the same loop with a transmittance of 1, so sample and white
  // share grid and data and the step width cancels in each ratio.
  for (std::size_t j = 0; j < 81; ++j) {
    const double s = cie.at("D65")[j], t = glass(cie.at("wavelength_nm")[j]);
    sx += s * t * cmf.at("xbar_2deg")[j];
    sy += s * t * cmf.at("ybar_2deg")[j];
    sz += s * t * cmf.at("zbar_2deg")[j];
    wx += s * cmf.at("xbar_2deg")[j];
    wy += s * cmf.at("ybar_2deg")[j];
    wz += s * cmf.at("zbar_2deg")[j];
  }
  // Exact fractions, 0.0088565 and 7.78704, stand in for the rounded 0.008856 and 7.787 of the
  // library. This keeps the reference independent; the difference is far below the tolerances.
  const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (841.0 / 108.0) * t + 4.0 / 29.0; };
  const double L = 116 * f(sy / wy) - 16, a = 500 * (f(sx / wx) - f(sy / wy)), b = 200 * (f(sy / wy) - f(sz / wz));

  // Has to come before white_point_of(): the reference uses a computed white point, and the
  // rounded one from construction would add its own shift to a* and b*.
  cf.process_additional_illuminants();
  const color_sums sums = compute_color_sums_at_wavenumbers(cf, 1, 0, spectrum);
  const white_point white = white_point_of(cf, 1, 0);
  // The sums here are raw, so they are scaled to Y = 100 for the perfect reflector before the
  // comparison. The chromaticities below are ratios and need no scaling.
  EXPECT_NEAR(*color_coordinate_value(4, sums, white, 0), 100.0 * sy / wy, 0.03);
  EXPECT_NEAR(*color_coordinate_value(0, sums, white, 0), L, 0.02);
  EXPECT_NEAR(*color_coordinate_value(1, sums, white, 0), a, 0.02);
  EXPECT_NEAR(*color_coordinate_value(2, sums, white, 0), b, 0.02);
  EXPECT_NEAR(*color_coordinate_value(6, sums, white, 0), sx / (sx + sy + sz), 1e-4);
  EXPECT_NEAR(*color_coordinate_value(7, sums, white, 0), sy / (sx + sy + sz), 1e-4);
  // A green glass: a* < 0, hue between 90 and 270 degrees.
  EXPECT_LT(a, 0);
  const float h = *color_coordinate_value(13, sums, white, 0);
  // Hue needs a wider tolerance, as an error in a* or b* is divided by the chroma: 0.02 at a
  // chroma of 6 turns the angle by about 0.19 degrees.
  EXPECT_NEAR(h, std::atan2(b, a) * 180 / M_PI + (b < 0 ? 360 : 0), 0.2);
}

}  // namespace
