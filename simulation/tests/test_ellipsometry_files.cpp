// Measured ellipsometry data: every reader with a small hand-made file and a
// malformed one, the sorting and resampling, the exchange and conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "simulation/ellipsometry_exchange.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/fresnel_psi_delta.h"
#include "simulation/xray_reflectance.h"

namespace {

std::string temp_file(const std::string& name, const std::string& content) {
  const std::string path = (std::filesystem::temp_directory_path() / ("sim2_" + name)).string();
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// A spectrum with recognisable measured data, to see that failures keep them.
struct elli_fixture {
  TEllipsometry s{"70"};
  elli_fixture() {
    s.incidence_angle = 70.0f;
    s.spectrum_type = 1;  // Psi, Delta: the channels hold the degrees the files give
    s.set_measured_data(1.0f, 2.0f, {7.0f, 8.0f}, {9.0f, 10.0f});
  }
  bool untouched() const {
    return s.exp_min == 1.0f && s.exp_max == 2.0f && s.psi_exp == std::vector<float>{7.0f, 8.0f} &&
           s.delta_exp == std::vector<float>{9.0f, 10.0f};
  }
};

void expect_values(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " " << i;
}

TEST(EllipsometryResampling, SortsReversesAndInterpolatesOntoTheGrid) {
  ellipsometry_measurement m;
  // x 1, 2, 4 in file order: grid 1, 2.5, 4; the middle point between 2 and 4.
  ASSERT_TRUE(sort_and_resample({{1, 10, 100}, {2, 20, 200}, {4, 40, 400}}, 3, m));
  EXPECT_EQ(m.min, 1.0f);
  EXPECT_EQ(m.max, 4.0f);
  expect_values(m.psi, {10, 25, 40}, "psi");
  expect_values(m.delta, {100, 250, 400}, "delta");
  // Descending and shuffled points give the same ascending grid.
  ASSERT_TRUE(sort_and_resample({{4, 40, 400}, {1, 10, 100}, {2, 20, 200}}, 3, m));
  expect_values(m.psi, {10, 25, 40}, "shuffled psi");
  // All x equal: no grid.
  EXPECT_FALSE(sort_and_resample({{3, 1, 1}, {3, 2, 2}}, 2, m));
}

// A large shuffled input with repeated positions against a resampling
// written out here: the points in file order (reversed when the first x
// exceeds the last), ordered by x and then by that position; at each grid
// value u the first point at or beyond u and the one before it, the earlier
// one of a repeated x. Psi and Delta are linear in x, so the grid also holds
// the line's own values.
TEST(EllipsometryResampling, LargeShuffledInputMatchesAPlainResampling) {
  const int n = 60000, grid = 700;
  std::vector<ellipsometry_point> points;
  points.reserve(n);
  std::uint32_t state = 12345u;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < n; ++i) {
    const float x = 300.0f + static_cast<float>(next() % 20000u) * 0.05f;  // many repeats
    points.push_back({x, 0.25f * x - 10.0f, 2.0f * x + 1.0f});
  }
  points.back().x = 299.0f;  // first x above the last: reversed before ordering
  ellipsometry_measurement m;
  ASSERT_TRUE(sort_and_resample(points, grid, m));

  std::vector<ellipsometry_point> order(points.rbegin(), points.rend());
  std::vector<int> index(n);
  for (int i = 0; i < n; ++i) index[static_cast<std::size_t>(i)] = i;
  std::sort(index.begin(), index.end(), [&](int a, int b) {
    const float xa = order[static_cast<std::size_t>(a)].x, xb = order[static_cast<std::size_t>(b)].x;
    return xa < xb || (xa == xb && a < b);
  });
  std::vector<ellipsometry_point> sorted;
  for (int i : index) sorted.push_back(order[static_cast<std::size_t>(i)]);
  const float lo = sorted.front().x, hi = sorted.back().x;
  EXPECT_EQ(m.min, lo);
  EXPECT_EQ(m.max, hi);
  ASSERT_EQ(m.psi.size(), static_cast<std::size_t>(grid));
  EXPECT_EQ(m.psi[0], sorted[0].psi);
  for (int j = 1; j < grid; ++j) {
    const float u = static_cast<float>(lo + (static_cast<double>(hi) - lo) * j / (grid - 1));
    std::size_t k = 1;
    while (k < sorted.size() - 1 && sorted[k].x < u) ++k;  // the first point at or beyond u
    const ellipsometry_point &a = sorted[k - 1], &b = sorted[k];
    const float f = b.x != a.x ? (u - a.x) / (b.x - a.x) : 0.0f;
    EXPECT_EQ(m.psi[static_cast<std::size_t>(j)], (b.psi - a.psi) * f + a.psi) << j;
    EXPECT_EQ(m.delta[static_cast<std::size_t>(j)], (b.delta - a.delta) * f + a.delta) << j;
    EXPECT_NEAR(m.psi[static_cast<std::size_t>(j)], 0.25f * u - 10.0f, 1e-3) << j;
    EXPECT_NEAR(m.delta[static_cast<std::size_t>(j)], 2.0f * u + 1.0f, 1e-2) << j;
  }
}

TEST(EllipsometryFiles, StandardFormat) {
  elli_fixture f;
  // Equidistant, two columns.
  ASSERT_TRUE(f.s.import_standard(temp_file("a.std", "400\n700\n4 2\ncomment\n10 100\n11 110\n12 120\n13 130\n")));
  EXPECT_EQ(f.s.exp_min, 400.0f);
  EXPECT_EQ(f.s.exp_max, 700.0f);
  expect_values(f.s.psi_exp, {10, 11, 12, 13}, "psi");
  expect_values(f.s.delta_exp, {100, 110, 120, 130}, "delta");
  // min = max: x first, sorted into 1 .. 3.
  ASSERT_TRUE(f.s.import_standard(temp_file("b.std", "0\n0\n3 2\nc\n3 30 300\n1 10 100\n2 20 200\n")));
  EXPECT_EQ(f.s.exp_min, 1.0f);
  EXPECT_EQ(f.s.exp_max, 3.0f);
  expect_values(f.s.psi_exp, {10, 20, 30}, "non-equidistant psi");
  // Three columns: Psi from column 3, Delta from column 1 (the first answer is refused).
  auto& ui = static_cast<headless_interaction&>(user_interaction_service());
  ui.queue_answer("4");
  ui.queue_answer("3");
  ui.queue_answer("1");
  ASSERT_TRUE(f.s.import_standard(temp_file("c.std", "1\n2\n2 3\nc\n1 2 3\n4 5 6\n")));
  expect_values(f.s.psi_exp, {3, 6}, "chosen psi");
  expect_values(f.s.delta_exp, {1, 4}, "chosen delta");

  elli_fixture g;
  for (const char* bad : {"400\n700\n1 2\nc\n1 2\n", "400\n700\n3 2\nc\n1 2\n3 x\n5 6\n", "400\n700\n3 2\nc\n1 2\n"})
    EXPECT_FALSE(g.s.import_standard(temp_file("bad.std", bad))) << bad;
  EXPECT_TRUE(g.untouched());

  // Counts beyond any integer, or beyond what the file holds, are refused by
  // name before they become numbers of points.
  ellipsometry_read_context c;
  c.ask_columns = false;
  for (const char* bad : {"400\n700\n2e13 2\nc\n1 2\n3 4\n", "400\n700\n2 2e20\nc\n1 2\n3 4\n",
                          "400\n700\n-3e12 2\nc\n1 2\n", "400\n700\nnan 2\nc\n1 2\n3 4\n"}) {
    const ellipsometry_read_result r = read_ellipsometry_standard(bad, c);
    EXPECT_FALSE(r.data) << bad;
  }
  EXPECT_EQ(read_ellipsometry_standard("400\n700\n2e13 2\nc\n1 2\n3 4\n", c).message, elli_count_out_of_range);
}

TEST(EllipsometryFiles, XyFoldsDeltaOnlyInDegreeDisplay) {
  elli_fixture f;
  const std::string file = temp_file("a.xy", "x,psi,delta\n500\t20\t-40\n400 10 -20\n");
  f.s.spectrum_type = 1;
  ASSERT_TRUE(f.s.import_xy(file));
  EXPECT_EQ(f.s.exp_min, 400.0f);
  expect_values(f.s.delta_exp, {340, 320}, "folded");
  f.s.spectrum_type = 0;
  ASSERT_TRUE(f.s.import_xy(file));
  expect_values(f.s.delta_exp, {-20, -40}, "kept");

  elli_fixture g;
  EXPECT_FALSE(g.s.import_xy(temp_file("bad.xy", "400 10 -20\nno numbers here\n")));
  EXPECT_TRUE(g.untouched());

  // A Delta far below zero folds by whole turns at once: -1e10 = -27777778 * 360
  // + 80 (1e10 is exact in float), -720 is a whole number of turns.
  std::vector<float> far{-1e10f, -720.0f, -0.5f, 10.0f, 1e10f};
  fold_negative_delta(far);
  expect_values(far, {80, 0, 359.5f, 10, 1e10f}, "far");
  ellipsometry_read_context c;
  c.display_type = 1;
  const ellipsometry_read_result r = read_ellipsometry_xy("400 10 -1e10\n500 20 -1e10\n", c);
  ASSERT_TRUE(r.data);
  expect_values(r.data->delta, {80, 80}, "read");
}

TEST(EllipsometryFiles, Mm302AndJasco) {
  elli_fixture f;
  const std::string header = "h1\nh2\nh3\nh4\nh5\nh6\n";
  ASSERT_TRUE(f.s.import_mm302(temp_file("a.dat", header + "300 30 3\n100 10 1\n200 20 2\nlast line\n")));
  EXPECT_EQ(f.s.exp_min, 100.0f);
  EXPECT_EQ(f.s.exp_max, 300.0f);
  expect_values(f.s.psi_exp, {10, 20, 30}, "mm302");
  ASSERT_TRUE(f.s.import_jasco_m_150_ascii(temp_file("a.txt", "TITLE x\nXYDATA\n1 2 3\n2 4 5\n")));
  expect_values(f.s.psi_exp, {2, 4}, "jasco psi");
  expect_values(f.s.delta_exp, {3, 5}, "jasco delta");

  elli_fixture g;
  EXPECT_FALSE(g.s.import_mm302(temp_file("b.dat", "#header\n" + header + "1 2 3\n2 3 4\nx\n")));
  EXPECT_FALSE(g.s.import_mm302(temp_file("c.dat", header + "1 2 3\n")));
  EXPECT_FALSE(g.s.import_mm302(temp_file("d.dat", header + "1 2 3\n2 x 4\nlast\n")));
  EXPECT_FALSE(g.s.import_jasco_m_150_ascii(temp_file("b.txt", "no data marker\n1 2 3\n")));
  EXPECT_FALSE(g.s.import_jasco_m_150_ascii(temp_file("c.txt", "XYDATA\n1 2 3\n2 two 3\n")));
  EXPECT_TRUE(g.untouched());
}

TEST(EllipsometryFiles, SopraAsciiSetsTheAngle) {
  elli_fixture f;
  ASSERT_TRUE(f.s.import_sopra_ascii(
      temp_file("a.asc", "Points: 3\nMin: 1.5\nMax: 4.5\nAngle: 65.5\n1.5 20.0 100.0\n3.0  21.0 101.0\n4.5 22 102\n")));
  EXPECT_EQ(f.s.incidence_angle, 65.5f);
  EXPECT_EQ(f.s.exp_min, 1.5f);
  EXPECT_EQ(f.s.exp_max, 4.5f);
  expect_values(f.s.psi_exp, {20, 21, 22}, "psi");
  expect_values(f.s.delta_exp, {100, 101, 102}, "delta");

  elli_fixture g;
  EXPECT_FALSE(g.s.import_sopra_ascii(temp_file("b.asc", "Points: three\nMin: 1\nMax: 2\nAngle: 70\n")));
  EXPECT_FALSE(g.s.import_sopra_ascii(temp_file("c.asc", "Points: 2\nMin: 1\nMax: 2\nAngle: 70\n1 2 3\n")));
  EXPECT_FALSE(g.s.import_sopra_ascii(temp_file("d.asc", "Points: 2\nMin: 1\nMax: 2\nAngle: 70\n1 2 3\n2 x 3\n")));
  EXPECT_TRUE(g.untouched());
  EXPECT_EQ(g.s.incidence_angle, 70.0f);
}

TEST(EllipsometryFiles, SopraPae) {
  elli_fixture f;
  ASSERT_TRUE(f.s.import_sopra_pae_format(temp_file(
      "a.pae", "Ellipsometry data\nEnergy (eV)\tx\tpsi\tdelta\n2\ta\t20\t200\n1\ta\t10\t100\n"
               "********* End of Data\ntrailer\n")));
  EXPECT_EQ(f.s.exp_min, 1.0f);
  expect_values(f.s.psi_exp, {10, 20}, "psi");
  // Without an end line the last line is not a point line.
  ASSERT_TRUE(f.s.import_sopra_pae_format(
      temp_file("b.pae", "Ellipsometry\nEnergy (eV)\n1\ta\t10\t100\n2\ta\t20\t200\n3\ta\t30\t300\n")));
  expect_values(f.s.psi_exp, {10, 20}, "no end line");

  elli_fixture g;
  EXPECT_FALSE(g.s.import_sopra_pae_format(temp_file("c.pae", "Reflectance\nEnergy (eV)\n1\ta\t1\t1\n2\ta\t2\t2\nx\n")));
  EXPECT_FALSE(g.s.import_sopra_pae_format(temp_file("d.pae", "Ellipsometry\n1\ta\t1\t1\n2\ta\t2\t2\n")));
  EXPECT_FALSE(
      g.s.import_sopra_pae_format(temp_file("e.pae", "Ellipsometry\nEnergy (eV)\n1\ta\tx\t1\n2\ta\t2\t2\nend\n")));
  EXPECT_TRUE(g.untouched());
}

TEST(EllipsometryFiles, Horiba) {
  elli_fixture f;
  const std::string head = "# FIRST POINT\n300 nm\n# LAST POINT\n500\n# NUMBER OF POINTS\n3\n";
  ASSERT_TRUE(f.s.import_horiba_spe_format(
      temp_file("a.spe", head + "# DATA\ncolumns\n300 a b 10 100\n400 a b 20 200\n500 a b 30 300\n")));
  EXPECT_EQ(f.s.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(f.s.exp_min, 300.0f);
  EXPECT_EQ(f.s.exp_max, 500.0f);
  expect_values(f.s.psi_exp, {10, 20, 30}, "psi");

  elli_fixture g;
  g.s.spectral_unit = spec_unit_type::wavenumber;
  EXPECT_FALSE(g.s.import_horiba_spe_format(temp_file("b.spe", "# FIRST POINT\n0\n# LAST POINT\n5\n")));
  EXPECT_FALSE(g.s.import_horiba_spe_format(temp_file("c.spe", head)));  // no data section
  EXPECT_FALSE(g.s.import_horiba_spe_format(temp_file("d.spe", head + "# DATA\nc\n300 a b 10 100\n")));
  EXPECT_TRUE(g.untouched());
  EXPECT_EQ(g.s.spectral_unit, spec_unit_type::wavenumber);
}

TEST(EllipsometryFiles, Wvase32TakesTheSpectrumsAngle) {
  elli_fixture f;
  const std::string file = temp_file("a.dat",
                                     "WVASE32 data\n5000 65 11 111\n5000 70 12 120\n6000 70 13 130\n"
                                     "E 7000 70 14 140\n");
  ASSERT_TRUE(f.s.import_wvase32_elli(file));
  // Angstrom without a unit line: nanometres, range divided by 10.
  EXPECT_EQ(f.s.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(f.s.exp_min, 500.0f);
  EXPECT_EQ(f.s.exp_max, 700.0f);
  expect_values(f.s.psi_exp, {12, 13, 14}, "psi at 70");
  ASSERT_TRUE(f.s.import_wvase32_elli(temp_file("b.dat", "eV\n1.5 70 1 2\n2.5 70 3 4\n")));
  EXPECT_EQ(f.s.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_EQ(f.s.exp_max, 2.5f);

  elli_fixture g;
  g.s.spectral_unit = spec_unit_type::wavenumber;
  EXPECT_FALSE(g.s.import_wvase32_elli(temp_file("c.dat", "nm\n500 65 1 2\n600 65 3 4\n")));
  EXPECT_TRUE(g.untouched());
  EXPECT_EQ(g.s.spectral_unit, spec_unit_type::wavenumber);
}

// Filter entries 4 and 5 read the spectrum of a real OPUS file into the
// measured Psi or Delta channel; the other channel keeps its values.
TEST(EllipsometryFiles, OpusFileFillsPsiOrDelta) {
  const std::string file = std::string(PROJECT_SOURCE_DIR) + "/spectra/tests/data/formats/opus/issue81_A1.1.0";
  elli_fixture f;
  f.s.spectral_unit = spec_unit_type::nanometer;
  ASSERT_TRUE(f.s.import_by_filter_index(file, 4));
  ASSERT_EQ(f.s.psi_exp.size(), 1866u);
  EXPECT_NEAR(f.s.exp_min, 399.27189f, 1e-3);
  EXPECT_NEAR(f.s.exp_max, 3996.5766f, 1e-3);
  // The file lists its values from the highest wavenumber down.
  EXPECT_FLOAT_EQ(f.s.psi_exp.back(), 0.0431477427482605f);
  EXPECT_FLOAT_EQ(f.s.psi_exp.front(), 0.16630131006240845f);
  EXPECT_EQ(f.s.delta_exp[0], 9.0f);
  EXPECT_EQ(f.s.delta_exp[1], 10.0f);
  EXPECT_EQ(f.s.spectral_unit, spec_unit_type::nanometer);  // the unit is the user's
  ASSERT_TRUE(f.s.import_by_filter_index(file, 5));
  EXPECT_FLOAT_EQ(f.s.delta_exp.back(), 0.0431477427482605f);
  EXPECT_FLOAT_EQ(f.s.psi_exp.back(), 0.0431477427482605f);
}

TEST(EllipsometryFiles, DamagedBinaryFilesAreRefused) {
  elli_fixture g;
  EXPECT_FALSE(g.s.import_opus_ellipsometry(temp_file("a.0", std::string("\x0a\x0a\xfe\xfe", 4)), true));
  EXPECT_FALSE(g.s.import_from_spectraray_spc_file(temp_file("E_x.spc", "x")));  // not an SPC file
  EXPECT_TRUE(g.untouched());
  // SpectraRay subfiles: odd ones Psi, even ones Delta, matched by caption.
  spc_subfile_reader reader = [](const std::string&, int k) -> std::optional<spc_subfile> {
    spc_subfile s;
    s.subfiles = 4;
    s.parameter = k <= 2 ? 65.0f : 70.0f;
    s.values = {static_cast<float>(k), static_cast<float>(10 * k)};
    return s;
  };
  ASSERT_TRUE(g.s.import_from_spectraray_spc_file("E_x.spc", reader));
  expect_values(g.s.psi_exp, {3, 30}, "psi of subfile 3");
  expect_values(g.s.delta_exp, {4, 40}, "delta of subfile 4");
  EXPECT_EQ(g.s.exp_min, 1.0f);  // the range stays
}

// A SpectraRay export as the instrument writes it: a new-layout SpectraCalc
// file with Single values, two points per subfile, subfiles Psi 65, Delta 65,
// Psi 70, Delta 70 (z value = angle); read by the program's own SPC reader.
TEST(EllipsometryFiles, SpectraRayFileIsReadThroughTheSpcReader) {
  std::string file(512, '\0');
  const auto put = [&file](std::size_t at, const auto& v) {
    if (file.size() < at + sizeof v) file.resize(at + sizeof v, '\0');
    std::memcpy(file.data() + at, &v, sizeof v);
  };
  file[1] = 75;                     // new layout
  file[3] = static_cast<char>(128); // Single values
  put(4, std::int32_t{2});
  put(8, 400.0);
  put(16, 800.0);
  put(24, std::int32_t{4});
  for (int k = 1; k <= 4; ++k) {
    const std::size_t at = file.size();
    file.resize(at + 32, '\0');
    put(at + 4, k <= 2 ? 65.0f : 70.0f);
    put(file.size(), static_cast<float>(k));
    put(file.size(), static_cast<float>(10 * k));
  }
  elli_fixture g;
  EXPECT_FALSE(g.s.import_from_spectraray_spc_file(temp_file("E_bad.spc", file.substr(0, 600))));
  EXPECT_TRUE(g.untouched());
  ASSERT_TRUE(g.s.import_from_spectraray_spc_file(temp_file("E_x.spc", file)));
  expect_values(g.s.psi_exp, {3, 30}, "psi of subfile 3");
  expect_values(g.s.delta_exp, {4, 40}, "delta of subfile 4");
}

TEST(EllipsometryFiles, ExportsWriteTheSimulatedChannels) {
  TEllipsometry s{"E"};
  s.set_range(400, 600, 3, spec_unit_type::nanometer);
  s.y_data = {1, 2, 3};
  s.delta_sim = {4, 5, 6};
  const std::string path = (std::filesystem::temp_directory_path() / "sim2_export.std").string();
  auto& ui = static_cast<headless_interaction&>(user_interaction_service());
  ui.queue_answer("8 2");
  ASSERT_TRUE(s.export_standard(path));
  TEllipsometry back{"B"};
  ASSERT_TRUE(back.import_standard(path));
  EXPECT_EQ(back.exp_min, 400.0f);
  expect_values(back.psi_exp, {1, 2, 3}, "psi");
  expect_values(back.delta_exp, {4, 5, 6}, "delta");
  ui.queue_answer("8 2 8 1");
  ASSERT_TRUE(s.export_xy(path));
  ASSERT_TRUE(back.import_xy(path));
  expect_values(back.delta_exp, {4, 5, 6}, "xy delta");
  ui.queue_answer("<cancel>");
  EXPECT_FALSE(s.export_xy(path));
}

TEST(EllipsometryExchange, VariantsGridOnTheFinestStep) {
  elli_fixture f;
  ASSERT_TRUE(f.s.import_measured_data_via_variants(0, {0, 1, 1.5, 3}, {0, 10, 15, 30}, {0, 1, 1.5, 3}, "nm", 0));
  EXPECT_EQ(f.s.no_exp_points, 7);
  EXPECT_EQ(f.s.exp_max, 3.0f);
  expect_values(f.s.psi_exp, {0, 5, 10, 15, 20, 25, 30}, "psi");
  EXPECT_EQ(f.s.spectral_unit, spec_unit_type::nanometer);
  // Conversion option 1: tan Psi and cos Delta.
  ASSERT_TRUE(f.s.import_measured_data_via_variants(0, {1, 2, 3}, {45, 45, 45}, {180, 0, 60}, "eV", 1));
  expect_values(f.s.psi_exp, {1, 1, 1}, "tan");
  expect_values(f.s.delta_exp, {-1, 1, 0.5f}, "cos");
  std::vector<double> x(20001), v(20001);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
  ASSERT_TRUE(f.s.import_measured_data_via_variants(0, x, v, v, "nm", 0));
  EXPECT_EQ(f.s.no_exp_points, 10000);

  elli_fixture g;
  EXPECT_FALSE(g.s.import_measured_data_via_variants(0, {1, 2}, {1, 2}, {1, 2}, "nm", 0));
  EXPECT_FALSE(g.s.import_measured_data_via_variants(0, {1, 2, 3}, {1, 2}, {1, 2, 3}, "nm", 0));
  EXPECT_TRUE(g.untouched());
}

TEST(EllipsometryExchange, WoollamLinesByRoundedAngle) {
  TEllipsometry s{"W"};
  s.spectrum_type = 1;
  s.incidence_angle = 65.0f;
  const std::vector<std::string> lines = {"E 500 64.6 10 100", "E 600 65.4 20 200", "E 700 64.5 30 300",
                                          "E 800 70 40 400"};
  ASSERT_TRUE(s.import_from_woollam_lines(lines));
  EXPECT_EQ(s.no_exp_points, 2);
  expect_values(s.psi_exp, {10, 20}, "psi");
  s.incidence_angle = 64.0f;  // 64.5 rounds to 64 (halves to even)
  EXPECT_FALSE(s.import_from_woollam_lines(lines));
  EXPECT_EQ(s.no_exp_points, 2);
  expect_values(s.psi_exp, {0, 0}, "deleted");
  // Display type 0 converts to tan Psi, cos Delta.
  s.spectrum_type = 0;
  s.incidence_angle = 70.0f;
  ASSERT_TRUE(s.import_from_woollam_lines({"E 1 70 45 180", "E 2 70 45 0"}));
  expect_values(s.psi_exp, {1, 1}, "tan");
  expect_values(s.delta_exp, {-1, 1}, "cos");
}

// The list hands the lines to its ellipsometry spectra only, each taking the
// lines of its own angle; R,T spectra keep their measured data.
TEST(EllipsometryExchange, ListImportsWoollamLinesIntoEveryEllipsometrySpectrum) {
  Tspectra_list list;
  for (const char* type : {"Ellipsometry spectrum", "R,T,ATR", "Ellipsometry spectrum"}) {
    list.grid_row = list.count() + 1;
    ASSERT_NE(list.new_item(type), nullptr) << type;
  }
  auto* e65 = dynamic_cast<TEllipsometry*>(list.spectrum(0));
  auto* e70 = dynamic_cast<TEllipsometry*>(list.spectrum(2));
  ASSERT_NE(e65, nullptr);
  ASSERT_NE(e70, nullptr);
  TSpectrum_simulation* rt = list.spectrum(1);
  ASSERT_EQ(dynamic_cast<TEllipsometry*>(rt), nullptr);
  for (TEllipsometry* e : {e65, e70}) e->spectrum_type = 1;
  e65->incidence_angle = 65.0f;
  e70->incidence_angle = 70.0f;
  const std::vector<float> rt_before = rt->experiment->y_data;
  const std::vector<std::string> lines = {"E 500 65 10 100", "E 600 65 20 200", "E 500 70 30 300",
                                          "E 600 70 40 400"};
  EXPECT_TRUE(list.import_ellipsometry_data_from_woollam_lines(lines));
  expect_values(e65->psi_exp, {10, 20}, "65");
  expect_values(e70->psi_exp, {30, 40}, "70");
  // Delta in 0 .. 360, as the simulation shows it in type 1.
  expect_values(e70->delta_exp, {300, 40}, "70 delta");
  EXPECT_EQ(rt->experiment->y_data, rt_before);
  EXPECT_FALSE(list.import_ellipsometry_data_from_woollam_lines({"no data"}));
}

TEST(EllipsometryExchange, ConversionsAndFolding) {
  TEllipsometry s{"C"};
  s.set_measured_data(1, 4, {45, 45, 30, 0}, {180, -30, 725, 360});
  s.force_delta_range_0_360();
  expect_values(s.delta_exp, {180, 330, 5, 360}, "folded");
  // Far outside: -1e10 = 80 - 27777778 turns, 1e10 = 280 + 27777777 turns.
  s.set_measured_data(1, 2, {45, 45}, {-1e10f, 1e10f});
  s.force_delta_range_0_360();
  expect_values(s.delta_exp, {80, 280}, "far");
  s.set_measured_data(1, 2, {45, 30}, {180, 60});
  s.convert_measured_to_tan_cos();
  expect_values(s.psi_exp, {1, static_cast<float>(std::tan(30 * M_PI / 180))}, "A psi");
  expect_values(s.delta_exp, {-1, 0.5f}, "A delta");
  s.set_measured_data(1, 2, {45, 30}, {90, 30});
  s.convert_measured_to_tan_sin();
  expect_values(s.delta_exp, {1, 0.5f}, "B delta");
  s.set_measured_data(1, 2, {45, 30}, {0, 60});
  s.convert_measured_to_cos2psi();
  expect_values(s.psi_exp, {0, -0.5f}, "C psi");
  expect_values(s.delta_exp, {1, static_cast<float>(std::sqrt(3.0) / 2 * 0.5)}, "C delta");
  s.set_range(100, 200, 5, spec_unit_type::nanometer);
  s.set_measured_channels_to(-10.0f);
  EXPECT_EQ(s.no_exp_points, 5);
  EXPECT_EQ(s.exp_max, 200.0f);
  expect_values(s.delta_exp, {-10, -10, -10, -10, -10}, "set to -10");
}

}  // namespace

// Every text reader of measured ellipsometry and the XRR reader refuse a
// 2 GiB file (sparse) at once with the measurement limit in the message,
// and the measured data stay as they were.
TEST(EllipsometryFiles, HugeMeasurementFilesAreRefusedBeforeTheyAreRead) {
  const auto dir = make_test_folder("simulation_huge");
  const auto file = dir / "huge.txt";
  { std::ofstream(file, std::ios::binary).put('x'); }
  std::filesystem::resize_file(file, std::uint64_t{2} << 30);
  const std::string f = file.string();
  using import_fn = bool (*)(TEllipsometry&, const std::string&);
  const std::pair<const char*, import_fn> readers[] = {
      {"standard", [](TEllipsometry& s, const std::string& x) { return s.import_standard(x); }},
      {"xy", [](TEllipsometry& s, const std::string& x) { return s.import_xy(x, 0); }},
      {"Sopra ascii", [](TEllipsometry& s, const std::string& x) { return s.import_sopra_ascii(x); }},
      {"MM302", [](TEllipsometry& s, const std::string& x) { return s.import_mm302(x); }},
      {"WVASE32", [](TEllipsometry& s, const std::string& x) { return s.import_wvase32_elli(x); }},
      {"Jasco", [](TEllipsometry& s, const std::string& x) { return s.import_jasco_m_150_ascii(x); }},
      {"Sopra PAE", [](TEllipsometry& s, const std::string& x) { return s.import_sopra_pae_format(x); }},
      {"Horiba", [](TEllipsometry& s, const std::string& x) { return s.import_horiba_spe_format(x); }},
  };
  auto told = [] {
    bool found = false;
    for (const std::string& l : message_board().lines())
      found = found || (l.find("measurement") != std::string::npos && l.find("at most 64 MB") != std::string::npos);
    return found;
  };
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(in_bounded_child([&] {
      elli_fixture g;
      message_board().clear();
      return !read(g.s, f) && told() && g.untouched();
    })) << name << ": the huge file was read (or not refused with its limit)";
  }
  EXPECT_TRUE(in_bounded_child([&] {
    TXRR xrr{"x"};
    const auto points = xrr.experiment->no_points;
    message_board().clear();
    return !xrr.import_data_reading_xrdml_file(f) && told() && xrr.experiment->no_points == points;
  })) << "XRR: the huge file was read (or not refused with its limit)";
  std::filesystem::remove_all(dir);
}


// A file of Woollam "E" rows at 50, 60 and 70 degrees read into a spectrum at
// 60 degrees: the measured channels hold the rows of 60 degrees in the
// quantities of every display type, checked against the closed forms of the
// file's own Psi and Delta; the pseudo n, k of the rows made from a bare
// substrate are that substrate's index. The amplitude types refuse the file
// and keep the measured data. A type chosen after the import converts the
// held degrees again.
TEST(EllipsometryFiles, MeasuredPsiDeltaAreHeldInTheQuantitiesOfTheDisplayType) {
  const std::complex<double> substrates[] = {{1.5, 0.0}, {2.0, 0.5}};
  std::vector<std::pair<double, double>> at60 = {substrate_psi_delta(substrates[0], 60),
                                                 substrate_psi_delta(substrates[1], 60), {35.0, 250.0}};
  std::ostringstream text;
  text.precision(9);
  text << "VASEmethod[EllipsometerType=4]\nnm\n";
  for (int k = 0; k < 3; ++k)
    for (double angle : {50.0, 60.0, 70.0}) {
      const auto [psi, delta] = angle == 60.0 ? at60[static_cast<std::size_t>(k)] : std::pair{10.0 + angle, angle};
      text << "E\t" << 400 + 100 * k << "\t" << angle << "\t" << psi << "\t" << delta << "\t0.01\t0.02\n";
    }
  const std::string file = temp_file("e_rows.dat", text.str());

  const double r = M_PI / 180.0;
  for (int type = 0; type <= 11; ++type) {
    SCOPED_TRACE("display type " + std::to_string(type));
    elli_fixture f;
    f.s.incidence_angle = 60.0f;
    f.s.spectrum_type = static_cast<std::uint8_t>(type);
    if (type == 10 || type == 11) {
      EXPECT_FALSE(f.s.import_wvase32_elli(file));
      EXPECT_TRUE(f.untouched());
      continue;
    }
    ASSERT_TRUE(f.s.import_wvase32_elli(file));
    EXPECT_EQ(f.s.spectral_unit, spec_unit_type::nanometer);
    EXPECT_EQ(f.s.exp_min, 400.0f);
    EXPECT_EQ(f.s.exp_max, 600.0f);
    ASSERT_EQ(f.s.no_exp_points, 3);
    for (std::size_t j = 0; j < 3; ++j) {
      const double psi = at60[j].first * r, delta = at60[j].second * r;
      double a = std::tan(psi), b = std::cos(delta);  // types 0 and 6 to 9
      if (type == 1) a = at60[j].first, b = at60[j].second;
      if (type == 2) a = std::sin(2 * psi) * std::cos(delta), b = std::sin(2 * psi) * std::sin(delta);
      if (type == 3) a = -std::cos(2 * psi), b = std::sin(2 * psi) * std::cos(delta);
      if (type == 4) b = std::sin(delta);
      if (type == 5) {
        if (j == 2) continue;  // no substrate behind this row
        a = substrates[j].real(), b = substrates[j].imag();
      }
      const double tolerance = type == 1 ? 2e-3 : 2e-4;
      EXPECT_NEAR(f.s.psi_exp[j], a, tolerance) << "point " << j;
      EXPECT_NEAR(f.s.delta_exp[j], b, tolerance) << "point " << j;
    }
  }

  // Held in tan Psi, cos Delta; the type switched to Psi, Delta and back.
  TEllipsometry s{"60"};
  s.incidence_angle = 60.0f;
  ASSERT_TRUE(s.import_wvase32_elli(file));
  EXPECT_NEAR(s.psi_exp[2], std::tan(35 * r), 1e-5);
  s.spectrum_type = 1;
  s.recalc();
  EXPECT_NEAR(s.psi_exp[2], 35.0, 1e-3);
  EXPECT_NEAR(s.delta_exp[2], 250.0, 1e-3);
  // A conversion of the menu starts from the degrees, whatever the channels show.
  s.spectrum_type = 4;
  s.recalc();
  s.convert_measured_to_tan_cos();
  EXPECT_NEAR(s.psi_exp[2], std::tan(35 * r), 1e-5);
  EXPECT_NEAR(s.delta_exp[2], std::cos(250 * r), 1e-5);
}

// At an angle the file does not hold, the message names the angles it holds.
TEST(EllipsometryFiles, Wvase32AtAnotherAngleNamesTheAnglesOfTheFile) {
  const std::string file = temp_file("angles.dat", "nm\nE 400 70 20 100\nE 400 50 21 101\nE 500 60.5 22 102\n"
                                                   "E 500 50 23 103\nuR 400 0 0.3 1\n");
  elli_fixture f;
  f.s.incidence_angle = 0.0f;
  ellipsometry_read_context c;
  c.incidence_angle = 0.0f;
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ellipsometry_read_result r = read_ellipsometry_wvase32(content, c);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.message,
            "Error: Not enough data points were found. The file holds Psi and Delta at the angles of incidence 50, 60.5 "
            "and 70 degrees; the spectrum's angle of incidence is 0 degrees.");
  EXPECT_FALSE(f.s.import_wvase32_elli(file));
  EXPECT_TRUE(f.untouched());
}
