// The data factory's operations on fields with known results and its
// ".dtf" files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "optical_constants/data_factory.h"
#include "optical_constants/spline_w95.h"

namespace {

constexpr double pi = std::numbers::pi;

// Both ends are sampled, because i runs from 0 to n - 1 and is divided by n - 1: 601 points over
// 0..600 lie exactly 1 apart. n must be at least 2, as n = 1 would divide zero by zero.
std::vector<float> sampled(int n, double a, double b, double (*f)(double)) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(f(a + (b - a) * i / (n - 1)));
  return v;
}

}  // namespace

TEST(DataFactory, StartsWithTwoHundredValuesBetweenHalfAndSevenTenths) {
  Ty_field1 f;
  EXPECT_EQ(f.no_points, 200);
  EXPECT_EQ(f.min, 100.0f);
  EXPECT_EQ(f.max, 900.0f);
  for (float v : f.y_data) {
    EXPECT_GE(v, 0.5f);
    EXPECT_LT(v, 0.7f);
  }
}

TEST(DataFactory, PointOperationsInvertEachOther) {
  Ty_field1 f;
  // The operations work in place on y_data, so the comparison needs a copy taken beforehand.
  const std::vector<float> start = f.y_data;
  // With y = 0.6 the field becomes 10^-0.6 = 0.251, and minus_log brings back 0.6.
  f.ten_to_minus_y();
  f.minus_log();
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(f.y_data[i], start[i], 1e-6f);
  f.one_minus_y();
  f.one_minus_y();
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(f.y_data[i], start[i], 1e-6f);
  // 1 - C1 - C2 and the formula with C1
  f.f1->set_data(0, 1000, std::vector<float>(11, 0.25f));
  // 1 - 0.25 - 0.5 leaves 0.25 at each point, which is also the Y that the formula below starts
  // from.
  f.f2->set_data(0, 1000, std::vector<float>(11, 0.5f));
  f.f1->spectral_unit = f.f2->spectral_unit = f.spectral_unit;
  f.one_minus_c1_c2();
  for (float v : f.y_data) EXPECT_NEAR(v, 0.25f, 1e-6f);
  // Y and C1 are both 0.25 here, so Y*C1 adds 0.0625 to X. The tolerance is wide because X reaches
  // 900, where neighbouring floats are about 6e-5 apart.
  f.formula_editor = "Y*C1+X";
  ASSERT_TRUE(f.apply_formula());
  for (int i = 0; i < f.no_points; ++i) EXPECT_NEAR(f.y_data[static_cast<std::size_t>(i)], 0.0625f + f.xval(i), 1e-3f);
  const scoped_error_popups popups(false);
  f.formula_editor = "Y*(";
  const std::vector<float> kept = f.y_data;
  EXPECT_FALSE(f.apply_formula());
  EXPECT_EQ(f.y_data, kept);
}

TEST(DataFactory, DerivativeOfASineIsTheCosine) {
  Ty_field1 f;
  // At step 1 a central difference of sin(x/50) is off by up to 1/(6 * 50^3) = 1.3e-6, which the
  // limit of 2e-6 admits. The loop leaves out both end points, which have a neighbour on one side
  // only.
  f.set_data(0, 600, sampled(601, 0, 600, [](double x) { return std::sin(x / 50); }));
  f.differentiate();
  for (int i = 1; i < 600; ++i) EXPECT_NEAR(f.y_data[static_cast<std::size_t>(i)], std::cos(i / 50.0) / 50, 2e-6) << i;
  // a straight line keeps its slope up to the ends
  f.set_data(0, 10, sampled(11, 0, 10, [](double x) { return 3 * x + 1; }));
  f.differentiate();
  for (float v : f.y_data) EXPECT_NEAR(v, 3.0f, 1e-5f);
}

TEST(DataFactory, SmoothingAndAveraging) {
  Ty_field1 f;
  // Inner points become the mean of three, (0 + 3 + 6)/3 = 3, and the ends the mean of two, (0 +
  // 3)/2 = 1.5 and (6 + 9)/2 = 7.5.
  f.set_data(0, 3, {0, 3, 6, 9});
  f.smooth_3_points();
  EXPECT_EQ(f.y_data, (std::vector<float>{1.5f, 3, 6, 7.5f}));
  Ty_field1 g;
  g.average_3_points();
  // 200 points make 66 whole triples and two points are left over. Each triple is placed at its
  // middle point, so the first lies one old step above 100 and the 66 centres span 65 gaps of
  // three steps.
  EXPECT_EQ(g.no_points, 66);
  EXPECT_NEAR(g.min, 100 + 800.0 / 199, 1e-3);
  EXPECT_NEAR(g.max - g.min, 3 * 800.0 / 199 * 65, 1e-2);
}

TEST(DataFactory, PowerOfAPureToneSitsInItsBin) {
  // 512 samples of cos(2 pi 37 j / 511 ...) on the resampling grid itself:
  // M = 512 and the tone puts (M / 2)^2 into bin 37.
  Ty_field1 f;
  std::vector<float> v(512);
  // 37 whole periods fit into the 512 samples, so no power leaks into neighbouring bins and the
  // others can be held below 1e-3.
  for (int j = 0; j < 512; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(2 * pi * 37 * j / 512.0));
  f.set_data(0, 511, v);
  f.fft_power();
  ASSERT_EQ(f.no_points, 256);
  // The axis ends at half the sampling rate: 511 intervals over a range of 511 give 0.5.
  EXPECT_NEAR(f.max, 511.0 / (2 * 511), 1e-6);
  EXPECT_NEAR(f.y_data[37], 256.0 * 256.0, 1.0);
  for (int k = 0; k < 256; ++k)
    if (k != 37) {
      EXPECT_LT(f.y_data[static_cast<std::size_t>(k)], 1e-3f) << k;
    }
  // 600 points go onto 1024
  f.set_data(0, 599, std::vector<float>(600, 1.0f));
  f.fft_power();
  EXPECT_EQ(f.no_points, 512);
  f.f1->set_data(0, 199, std::vector<float>(200, 1.0f));
  f.fft_power_c1();
  // 256 bins mean that C1's 200 points were resampled onto 512, and 512 ones sum to 512, whose
  // square stands in bin 0.
  EXPECT_EQ(f.no_points, 256);
  EXPECT_NEAR(f.y_data[0], 512.0 * 512.0, 1.0);
}

TEST(DataFactory, DtfFilesRoundTripAndOlderFilesKeepC4) {
  // The process id keeps test runs that share the temporary directory apart.
  const auto dir = std::filesystem::temp_directory_path() / ("dtf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "a.dtf").string();
  Ty_field1 f;
  f.formula_editor = "Y*2";
  f.f2->set_data(1, 5, {1, 2, 3, 4, 5});
  f.s1->set_nodes({{100, 1}, {500, 2}, {900, 1}});
  ASSERT_TRUE(f.save_dtf(file));
  Ty_field1 g;
  ASSERT_TRUE(g.load_dtf(file));
  EXPECT_EQ(g.formula_editor, "Y*2");
  EXPECT_EQ(g.y_data, f.y_data);
  EXPECT_EQ(g.f2->y_data, f.f2->y_data);
  EXPECT_EQ(g.s1->number_of_nodes(), 3);
  // without the C4 block (cut off the end) C4 stays as it was
  std::vector<std::uint8_t> bytes = *read_file_bytes(file);
  // Storing C4 alone measures its block. Cutting that many bytes off the end removes exactly C4
  // only as long as save_dtf writes it last.
  object_stream s4;
  f.s1->store_config(s4);
  bytes.resize(bytes.size() - s4.bytes().size());
  ASSERT_TRUE(save_file_atomically(file, bytes));
  Ty_field1 h;
  // Two nodes differ from the three in the file, so the count tells whether C4 was kept or loaded.
  h.s1->set_nodes({{1, 1}, {2, 2}});
  ASSERT_TRUE(h.load_dtf(file));
  EXPECT_EQ(h.s1->number_of_nodes(), 2);
  EXPECT_EQ(h.y_data, f.y_data);
  // a damaged file leaves the factory as it was
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(save_file_atomically(file, bytes));
  const std::vector<float> before = h.y_data;
  EXPECT_FALSE(h.load_dtf(file));
  EXPECT_EQ(h.y_data, before);
  EXPECT_EQ(h.s1->number_of_nodes(), 2);
  std::filesystem::remove_all(dir);
}
