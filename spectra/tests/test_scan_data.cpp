// Scan data files ".scn": byte layout, version gates, parts and damaged files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "spectra/scan_data.h"

namespace fs = std::filesystem;

namespace {

scan_data sample_cube() {
  scan_data d;
  d.set_size(2, 3, 4);
  d.positions = {101, 202};
  d.sheet_resistance = {1.5f, 2.5f};
  d.x_min = {400, 500, 600};
  d.x_max = {800, 900, 1000};
  d.no_points = {4, 3, 2};
  for (std::size_t i = 0; i < d.spectral_data.size(); ++i) d.spectral_data[i] = static_cast<float>(i) * 0.5f;
  d.time_of_measurement = 45000.25;  // 15 March 2023, 6:00
  return d;
}

template <class T>
T at(const std::vector<std::uint8_t>& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

void put_version(std::vector<std::uint8_t>& b, float v) { std::memcpy(b.data(), &v, 4); }

}  // namespace

TEST(ScanData, ByteLayout) {
  const scan_data d = sample_cube();
  const std::vector<std::uint8_t> b = d.to_bytes();
  ASSERT_EQ(b.size(), 16u + 8 + 8 + 36 + 96 + 8);  // 172
  EXPECT_EQ(at<float>(b, 0), 1.2f);
  EXPECT_EQ(at<std::int32_t>(b, 4), 2);
  EXPECT_EQ(at<std::int32_t>(b, 8), 3);
  EXPECT_EQ(at<std::int32_t>(b, 12), 4);
  EXPECT_EQ(at<std::int32_t>(b, 16), 101);
  EXPECT_EQ(at<std::int32_t>(b, 20), 202);
  EXPECT_EQ(at<float>(b, 24), 1.5f);
  EXPECT_EQ(at<float>(b, 32 + 12), 500.0f);     // x_min of spectrum 1
  EXPECT_EQ(at<std::int32_t>(b, 32 + 32), 2);   // no_points of spectrum 2
  // Value of position 1, spectrum 2, point 3: flat index (1*3+2)*4+3 = 23.
  EXPECT_EQ(d.the_index(1, 2, 3), 23);
  EXPECT_EQ(at<float>(b, 68 + 4 * 23), 11.5f);
  EXPECT_EQ(at<double>(b, 164), 45000.25);
}

TEST(ScanData, FileRoundTripIsByteExact) {
  const fs::path dir = fs::temp_directory_path() / ("scan_data_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string a = (dir / "a.scn").string(), b = (dir / "b.scn").string();
  ASSERT_TRUE(sample_cube().savetofile(a));
  scan_data loaded;
  loaded.loadfromfile(a);
  EXPECT_EQ(loaded.positions, (std::vector<std::int32_t>{101, 202}));
  EXPECT_EQ(loaded.no_points, (std::vector<std::int32_t>{4, 3, 2}));
  EXPECT_EQ(loaded.time_of_measurement, 45000.25);
  ASSERT_TRUE(loaded.savetofile(b));
  EXPECT_EQ(read_file_bytes(a), read_file_bytes(b));
  EXPECT_THROW(loaded.loadfromfile((dir / "missing.scn").string()), scan_data_error);
  fs::remove_all(dir);
}

TEST(ScanData, VersionGates) {
  // Version 1.1: no sheet resistances, but the time. Built by hand from the
  // 1.2 layout without its resistance block.
  std::vector<std::uint8_t> full = sample_cube().to_bytes();
  std::vector<std::uint8_t> v11 = full;
  v11.erase(v11.begin() + 24, v11.begin() + 32);
  put_version(v11, 1.1f);
  scan_data d;
  d.load_from_bytes(v11);
  EXPECT_EQ(d.sheet_resistance, (std::vector<float>{0, 0}));
  EXPECT_EQ(d.time_of_measurement, 45000.25);
  EXPECT_EQ(d.spectral_data[23], 11.5f);
  EXPECT_EQ(d.file_format, 1.2f);  // the object's version is not the file's
  // Saving it again writes 1.2 with every field.
  EXPECT_EQ(d.to_bytes().size(), 172u);

  // Version 1.0: neither; the loading time stands in for the time.
  std::vector<std::uint8_t> v10(v11.begin(), v11.end() - 8);
  put_version(v10, 1.0f);
  const double before = local_time_as_days();
  d.load_from_bytes(v10);
  EXPECT_GE(d.time_of_measurement, before - 1e-6);
  EXPECT_LT(d.time_of_measurement, before + 1.0 / 24);
  EXPECT_GT(before, 45000);  // after 2023
}

TEST(ScanData, LocalTimeCountsDaysFrom30December1899) {
  // 1970-01-01 is day 25569 of that count; the local wall-clock time and
  // its offset from UTC come from the C library.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double expected = 25569.0 + std::floor(static_cast<double>(t + tm.tm_gmtoff) / 86400.0) +
                          (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0;
  EXPECT_NEAR(local_time_as_days(), expected, 5.0 / 86400);
}

TEST(ScanData, Parts) {
  scan_data d;
  d.set_size(10, 1, 2);
  for (int p = 0; p < 10; ++p) d.positions[static_cast<std::size_t>(p)] = p;
  for (std::size_t i = 0; i < d.spectral_data.size(); ++i) d.spectral_data[i] = static_cast<float>(i);
  const int expected_count[] = {4, 4, 2};
  const int expected_first[] = {0, 4, 8};
  for (int part = 1; part <= 3; ++part) {
    scan_data p;
    const std::vector<std::uint8_t> b = d.part_to_bytes(part, 3);
    p.load_from_bytes(b);  // a part has no time: the loading time is used
    EXPECT_EQ(p.no_positions, expected_count[part - 1]);
    EXPECT_EQ(p.positions[0], expected_first[part - 1]);
    EXPECT_EQ(p.spectral_data[0], static_cast<float>(2 * expected_first[part - 1]));
    EXPECT_EQ(b.size(), 16u + 8u * p.no_positions + 12 + 8u * p.no_positions);
  }
  scan_data six;
  six.set_size(6, 1, 1);
  const int six_counts[] = {2, 2, 2, 0};
  for (int part = 1; part <= 4; ++part) {
    scan_data p;
    p.load_from_bytes(six.part_to_bytes(part, 4));
    EXPECT_EQ(p.no_positions, six_counts[part - 1]);
  }
  EXPECT_FALSE(six.save_partially_to_file("/nonexistent/x.scn", 5, 4));
}

TEST(ScanData, DamagedFilesAreRefusedAndChangeNothing) {
  const std::vector<std::uint8_t> good = sample_cube().to_bytes();
  auto with_i32 = [&](std::size_t offset, std::int32_t v) {
    std::vector<std::uint8_t> b = good;
    std::memcpy(b.data() + offset, &v, 4);
    return b;
  };
  const std::vector<std::vector<std::uint8_t>> table = {
      {},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 10),       // inside the counts
      std::vector<std::uint8_t>(good.begin(), good.begin() + 100),      // inside the values
      with_i32(4, -1),                                                  // negative count
      with_i32(12, 0x7fffffff),                                         // values beyond the file
      with_i32(4, 0x40000000),                                          // positions beyond the file
      with_i32(32 + 8, 5),                                              // more points than reserved
  };
  scan_data d = sample_cube();
  d.positions = {7, 8};
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_THROW(d.load_from_bytes(table[i]), scan_data_error) << i;
    EXPECT_EQ(d.positions, (std::vector<std::int32_t>{7, 8})) << i;
    EXPECT_EQ(d.no_positions, 2) << i;
  }
  // Only the time may be missing.
  scan_data t;
  t.load_from_bytes(std::vector<std::uint8_t>(good.begin(), good.end() - 8));
  EXPECT_EQ(t.spectral_data[23], 11.5f);
}

TEST(ScanData, RoundTripCheckEntry) {
  const std::vector<std::uint8_t> good = sample_cube().to_bytes();
  EXPECT_EQ(scan_data_round_trip_check(good.data(), good.size()), scan_round_trip::identical);
  EXPECT_EQ(scan_data_round_trip_check(good.data(), 7), scan_round_trip::not_a_cube);
}
