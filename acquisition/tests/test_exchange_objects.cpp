// Exchange objects: files written whole and read back, refused newer files
// and damaged files leaving the object as it was, info texts, pseudo n,k
// against closed forms, and the spectrum ring buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/exchange_objects.h"
#include "acquisition/spectrum_ring_buffer.h"
#include "core/generations.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {
std::string here(const std::string& name) { return (fs::current_path() / name).string(); }
}  // namespace

TEST(ExchangeObjects, FilesRoundTripEveryClass) {
  vav_tanpsi_cosdelta_spectra a;
  a.set_spectral_range(3, spec_unit_type::nanometer, 400.0f, 800.0f);
  a.angle_of_incidence = 65.0f;
  a.tanpsi = {0.1f, 0.2f, 0.3f};
  a.cosdelta = {-1.0f, 0.0f, 1.0f};
  a.writetofile(here("e.vav"));
  ASSERT_EQ(a.state, 0);
  std::ifstream in(here("e.vav"), std::ios::binary);
  float generation = 0;
  in.read(reinterpret_cast<char*>(&generation), 4);
  EXPECT_FLOAT_EQ(generation, 1.03f);
  vav_tanpsi_cosdelta_spectra b;
  b.readfromfile(here("e.vav"));
  EXPECT_EQ(b.state, 0);
  EXPECT_EQ(b.vav_type, 5);
  EXPECT_EQ(b.cosdelta, a.cosdelta);
  EXPECT_EQ(b.angle_of_incidence, 65.0f);
  // Writing over an existing target replaces it.
  a.tanpsi = {9.0f, 9.0f, 9.0f};
  a.writetofile(here("e.vav"));
  b.readfromfile(here("e.vav"));
  EXPECT_EQ(b.tanpsi[1], 9.0f);
  vav_substrate s;
  s.set_spectral_range(2, spec_unit_type::wavenumber, 1000.0f, 2000.0f);
  s.r = {0.04f, 0.05f};
  s.t = {0.9f, 0.8f};
  s.thickness_cm = 0.4f;
  s.writetofile(here("s.vav"));
  vav_substrate s2;
  s2.readfromfile(here("s.vav"));
  EXPECT_EQ(s2.t, s.t);
  EXPECT_EQ(s2.thickness_cm, 0.4f);
  std::size_t left = 0;
  for (const auto& e : fs::directory_iterator(fs::current_path())) left += e.path().filename().string().rfind("vxr", 0) == 0;
  EXPECT_EQ(left, 0u);  // no temporary file stays behind
  fs::remove(here("e.vav"));
  fs::remove(here("s.vav"));
}

TEST(ExchangeObjects, WritingKeepsTheReplacedFilesPermissionsAndAFailedWriteKeepsTheOldFile) {
  vav_substrate s;
  s.set_spectral_range(2, spec_unit_type::wavenumber, 1000.0f, 2000.0f);
  s.r = {0.04f, 0.05f};
  s.t = {0.9f, 0.8f};
  const fs::path dir = make_test_folder("exchange_objects");
  const std::string file = (dir / "shared.vav").string();
  s.writetofile(file);
  ASSERT_EQ(s.state, 0);
  // Another program reads the exchange file: its permissions stay as they were.
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, shared);
  s.t = {0.7f, 0.6f};
  s.writetofile(file);
  ASSERT_EQ(s.state, 0);
  EXPECT_EQ(fs::status(file).permissions(), shared);
  // A target that cannot be replaced (a folder of that name) fails the
  // write, and nothing is left beside it.
  const std::string folder = (dir / "taken.vav").string();
  fs::create_directory(folder);
  std::ofstream(folder + "/inside") << "x";
  s.writetofile(folder);
  EXPECT_EQ(s.state, -2);
  EXPECT_TRUE(fs::is_directory(folder));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shared.vav", "taken.vav"}));
  fs::remove_all(dir);
}

TEST(ExchangeObjects, NewerOrDamagedFilesLeaveTheObjectAsItWas) {
  vav_nk_data a;
  a.set_spectral_range(2, spec_unit_type::nanometer, 1.0f, 2.0f);
  a.n = {1.5f, 1.6f};
  a.writetofile(here("n.vav"));
  // Generation 1.04 is refused.
  {
    std::fstream f(here("n.vav"), std::ios::in | std::ios::out | std::ios::binary);
    const float newer = 1.04f;
    f.write(reinterpret_cast<const char*>(&newer), 4);
  }
  vav_nk_data b;
  b.set_spectral_range(1, spec_unit_type::wavenumber, 7.0f, 7.0f);
  b.readfromfile(here("n.vav"));
  EXPECT_EQ(b.state, -1);
  EXPECT_EQ(b.no_points, 1);
  EXPECT_EQ(b.min, 7.0f);
  // A file cut short, and a missing file.
  a.writetofile(here("n.vav"));
  fs::resize_file(here("n.vav"), fs::file_size(here("n.vav")) - 3);
  b.readfromfile(here("n.vav"));
  EXPECT_EQ(b.state, -1);
  EXPECT_EQ(b.n.size(), 1u);
  b.readfromfile(here("missing.vav"));
  EXPECT_EQ(b.state, -1);
  fs::remove(here("n.vav"));
}

TEST(ExchangeObjects, InfoTexts) {
  vav_nk_data a;
  a.set_spectral_range(20, spec_unit_type::nanometer, 400.0f, 800.0f);
  const std::string info = a.info();
  EXPECT_EQ(info.rfind("VAV n and k data\n\rData points: 20\n\rSpectral range: 400 ... 800", 0), 0u);
  EXPECT_NE(info.find("Point 10:"), std::string::npos);
  EXPECT_EQ(info.find("Point 11:"), std::string::npos);
  EXPECT_EQ(vav_type_string(13), "VAV spectrum ring buffer");
  EXPECT_EQ(vav_type_string(14), "Not defined");
}

// Closed forms: for a bulk of refractive index N at angle phi the Fresnel
// ratio rho = r_p / r_s (r_p = (N cos phi - cos phi1)/(N cos phi + cos phi1))
// inverts to N exactly.
TEST(ExchangeObjects, PseudoOpticalConstantsInvertFresnel) {
  using cd = std::complex<double>;
  const double phi = 70.0 * M_PI / 180.0;
  vav_tanpsi_cosdelta_spectra e;
  e.set_spectral_range(3, spec_unit_type::nanometer, 500.0f, 700.0f);
  e.angle_of_incidence = 70.0f;
  const cd indices[] = {cd(1.5, 0.0), cd(2.0, 0.3), cd(0.2, 3.5)};
  for (int i = 0; i < 3; ++i) {
    const cd N = indices[i];
    const cd c0 = std::cos(phi);
    const cd c1 = std::sqrt(1.0 - std::sin(phi) * std::sin(phi) / (N * N));
    const cd rs = (c0 - N * c1) / (c0 + N * c1);
    const cd rp = (N * c0 - c1) / (N * c0 + c1);
    // Only tanPsi and cosDelta are handed over: the sign of sinDelta is
    // the object's to find (here it is negative, Im eps > 0 decides).
    const cd r = rp / rs;
    e.tanpsi[static_cast<std::size_t>(i)] = static_cast<float>(std::abs(r));
    e.cosdelta[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(std::arg(r)));
  }
  auto nk = ellipsometry_pseudo_nk_data(e);
  ASSERT_EQ(nk->no_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(nk->n[static_cast<std::size_t>(i)], indices[i].real(), 2e-3) << i;
    EXPECT_NEAR(nk->k[static_cast<std::size_t>(i)], indices[i].imag(), 2e-3) << i;
  }
  // cosDelta = 1: real rho, sinDelta 0.
  e.cosdelta[0] = 1.0f;
  e.tanpsi[0] = 0.5f;
  nk = ellipsometry_pseudo_nk_data(e);
  EXPECT_NEAR(nk->k[0], 0.0f, 1e-6f);
}

TEST(SpectrumRingBuffer, RingStabilityAndClassification) {
  vav_spectrum_ring_buffer b;
  b.set_buffer_size(3);
  b.set_spectral_range(512, spec_unit_type::nanometer, 400.0f, 900.0f);
  b.automatic_pixel_range_selection();
  EXPECT_EQ(b.pixel_ranges[0], (std::pair<std::int32_t, std::int32_t>{46, 92}));
  EXPECT_EQ(b.pixel_ranges[4], (std::pair<std::int32_t, std::int32_t>{414, 460}));
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) b.absorb_new_data(std::vector<float>(512, v));
  EXPECT_EQ(b.buffer_position, 0);  // the fourth overwrote row 0
  EXPECT_EQ(b.spectral_data[0][0], 4.0f);
  float d = 0;
  EXPECT_FALSE(b.spectra_are_stable(d));
  EXPECT_NEAR(d, 100.0f * (4.0f - 3.0f) / 3.0f, 1e-3f);
  for (int k = 0; k < 3; ++k) b.absorb_new_data(std::vector<float>(512, 7.0f));
  EXPECT_TRUE(b.spectra_are_stable(d));
  EXPECT_EQ(d, 0.0f);
  b.tolerated_deviation_in_percent = 0.0f;
  EXPECT_FALSE(b.spectra_are_stable(d));
  b.save_as_dark();
  EXPECT_TRUE(b.darker_than_dark());  // equality counts
  EXPECT_TRUE(b.is_like_dark());
  b.tolerated_deviation_in_percent = 5.0f;
  b.absorb_new_data(std::vector<float>(512, 100.0f));
  EXPECT_FALSE(b.darker_than_dark());
  EXPECT_FALSE(b.is_like_dark());
  // A spectrum of another length is refused; the position has moved on.
  const int before = b.buffer_position;
  b.absorb_new_data(std::vector<float>(10, 1.0f));
  EXPECT_EQ(b.buffer_position, (before + 1) % 3);
}

TEST(SpectrumRingBuffer, FloatingBackgroundAndPersistence) {
  vav_spectrum_ring_buffer b;
  b.floating_background_no_spectra = 3;
  b.set_buffer_size(1);
  b.set_spectral_range(4, spec_unit_type::nanometer, 400.0f, 700.0f);
  b.absorb_new_data({1, 1, 1, 1});
  float d;
  b.spectra_are_stable(d);
  b.save_as_background();
  EXPECT_EQ(b.floating_background_counter, 2);
  b.absorb_new_data({4, 4, 4, 4});
  b.spectra_are_stable(d);
  b.save_as_background();  // replaces slot 2 only
  EXPECT_FLOAT_EQ(b.floating_background_pixel_value(0), 2.0f);
  b.floating_background_absorb_new_data({7, 7, 7, 7});  // slot 0
  EXPECT_FLOAT_EQ(b.floating_background_pixel_value(1), 4.0f);
  // Exchange files hold generation 3.3: no floating count, read as 1.
  b.writetofile(here("rb.vav"));
  vav_spectrum_ring_buffer c;
  c.tolerated_deviation_in_percent = 2.0f;
  c.readfromfile(here("rb.vav"));
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.buffer_size, 1);
  EXPECT_EQ(c.spectral_data[0], (std::vector<float>{4, 4, 4, 4}));
  EXPECT_EQ(c.floating_background_no_spectra, 1);
  EXPECT_EQ(c.tolerated_deviation_in_percent, 2.0f);
  fs::remove(here("rb.vav"));
}

TEST(SpectrumRingBuffer, RowsWithoutPointsReadBack) {
  // 5 rows of no points: the rows take no bytes, so the file ends after the
  // buffer position and reads back as written.
  vav_spectrum_ring_buffer b;
  b.set_buffer_size(5);
  b.set_spectral_range(0, spec_unit_type::nanometer, 400.0f, 700.0f);
  const std::vector<std::uint8_t> written = b.exchange_bytes();
  vav_spectrum_ring_buffer c;
  ASSERT_TRUE(c.read_exchange_bytes(written));
  EXPECT_EQ(c.buffer_size, 5);
  EXPECT_EQ(c.exchange_bytes(), written);
  // A row count beyond the buffer's limit is refused and leaves the buffer.
  const std::vector<std::uint8_t> before = c.exchange_bytes();
  std::vector<std::uint8_t> huge = written;
  // The count is the last 5 followed by the position -1.
  const std::int32_t pair[2] = {5, -1};
  std::size_t at = huge.size();
  for (std::size_t i = 0; i + 8 <= huge.size(); ++i)
    if (std::memcmp(huge.data() + i, pair, 8) == 0) at = i;
  ASSERT_LT(at, huge.size());
  const std::int32_t rows = max_ring_buffer_rows + 1;
  std::memcpy(huge.data() + at, &rows, 4);
  EXPECT_FALSE(c.read_exchange_bytes(huge));
  EXPECT_EQ(c.exchange_bytes(), before);
}
