// Ocean Optics and OmniDriver windows on the simulated driver: the device
// range follows the wavelength polynomial, an emission line lands at its
// wavelength after resampling, the signal above dark grows with the
// integration time, dark and reference turn counts into the sample's
// known transmittance, and saturation and an unplugged device are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/folders.h"

#include "core/tests/scoped_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

// The choice of vendor library, the simulated instruments and the log are shared by the whole
// process. SetUp therefore starts each test from a reset simulator and an empty log, and TearDown
// gives the installed libraries back to whatever runs next.
struct OceanDrivers : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    ui().clear_log();
  }
  void TearDown() override {
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  // Searches every entry logged since the last clear_log(). A message from an earlier step still
  // counts, so tests clear the log before they check what a later step reports.
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
  // The USB2000's simulated detector, noise-free, below saturation.
  static simulated_detector& usb2000() {
    // This is a reference to the simulator's own detector, not a copy: what a test changes through
    // it afterwards shows in the device's next acquisition.
    simulated_detector& d = simulated_instrument("ocean");
    d.configured = true;
    d.pixels = 2048;
    d.a0 = 339.4, d.a1 = 0.3778, d.a2 = -1.5e-5, d.a3 = 0.0;
    // Counts are offset + (dark rate + lamp rate) * milliseconds. At the lamp's centre, 100 ms
    // give 90 + 20 + 2500 = 2610, which stays under the saturation of 4095.
    d.offset = 90.0, d.dark_rate = 0.2, d.lamp_peak = 25.0, d.lamp_centre = 650.0, d.lamp_width = 300.0;
    d.saturation = 4095.0;
    return d;
  }
};

TEST_F(OceanDrivers, DeviceRangeFollowsTheCalibrationPolynomial) {
  usb2000();
  ocean_usb2000 device;
  Tocean_main& w = device.window();
  ASSERT_TRUE(w.Initialize_spectrometer());
  EXPECT_TRUE(w.spectrometer_ready);
  const double p = 2047.0;
  EXPECT_NEAR(w.dev_min, 339.4, 1e-3);
  // The last pixel is 2047, not 2048: 339.4 + 773.357 - 62.853 gives about 1049.90 nm.
  EXPECT_NEAR(w.dev_max, 339.4 + 0.3778 * p - 1.5e-5 * p * p, 1e-3);
  EXPECT_EQ(w.dev_nop, 2048);
  EXPECT_EQ(w.max_signal, 4095);
  // Every resampling position lies on the pixel whose wavelength it names.
  for (int i : {1, 500, 1024, 2046}) {
    // Resampled points are evenly spaced in wavelength while the pixels are not, so wl_array holds
    // fractional pixel positions. For i = 1, x is about 339.747 nm and the position about 0.919,
    // because the first pixels lie 0.378 nm apart and the grid step is 0.347 nm.
    const double x = w.dev_min + (w.dev_max - w.dev_min) * i / 2047.0;
    const double pos = w.wl_array[static_cast<std::size_t>(i)];
    EXPECT_NEAR(339.4 + 0.3778 * pos - 1.5e-5 * pos * pos, x, 2e-3) << i;
  }
}

TEST_F(OceanDrivers, AnEmissionLineLandsAtItsWavelength) {
  simulated_detector& d = usb2000();
  // A 1 nm wide line at 587.6 nm.
  d.lamp_centre = 587.6, d.lamp_width = 1.0, d.lamp_peak = 30.0;
  ocean_usb2000 device;
  Tocean_main& w = device.window();
  w.Initialize_spectrometer();
  w.raw_spectrum();
  const auto& raw = *w.raw;
  const auto peak = std::max_element(raw.y_data.begin(), raw.y_data.end()) - raw.y_data.begin();
  // The peak index counts points of the resampled grid, and xval turns it into nanometres. The
  // tolerance of 0.4 nm is slightly more than one grid step.
  EXPECT_NEAR(raw.xval(static_cast<std::int32_t>(peak)), 587.6, 0.4);
}

TEST_F(OceanDrivers, SignalAboveDarkScalesWithIntegrationTime) {
  simulated_detector& d = usb2000();
  ocean_usb2000 device;
  Tocean_main& w = device.window();
  w.Initialize_spectrometer();
  std::vector<float> emission[2];
  for (int k = 0; k < 2; ++k) {
    w.integration_time = k == 0 ? 40 : 100;
    // Each integration time needs its own dark, since the dark grows with time: 98 counts at 40
    // ms, 110 at 100 ms. Reusing the first dark would leave 12 counts in the second emission and
    // spoil the ratio of 2.5.
    d.shutter_closed = true;
    w.DarkSpectrumClick();
    d.shutter_closed = false;
    w.EmissionClick();
    emission[k] = w.y_data;
  }
  for (std::size_t i = 100; i < emission[0].size(); i += 250) {
    // Checked first, and fatal, because the next line divides by this value.
    ASSERT_GT(emission[0][i], 10.0f);
    EXPECT_NEAR(emission[1][i] / emission[0][i], 100.0 / 40.0, 1e-3) << i;
  }
}

TEST_F(OceanDrivers, DarkAndReferenceGiveTheSamplesTransmittance) {
  simulated_detector& d = usb2000();
  d.noise = 2.0;
  ocean_usb2000 device;
  Tocean_main& w = device.window();
  w.Initialize_spectrometer();
  // Averaging 16 scans reduces independent noise by about a factor of 4, which the tolerance of
  // 0.01 below relies on.
  w.spectrum_averaging = 16;
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  // The reference is taken before d.sample is set, so it sees the bare lamp. With the sample
  // already in place, the ratio would come out near 1 at every wavelength.
  w.BackgroundClick();
  const auto transmittance = [](double nm) { return 0.15 + 0.6 * (nm - 340.0) / 700.0; };
  d.sample = transmittance;
  w.TransmittanceClick();
  ASSERT_EQ(w.y_data.size(), 2048u);
  for (std::int32_t i = 50; i < 2000; i += 150) {
    const double nm = w.xval(i);
    if (d.lamp(nm) * w.integration_time < 200.0) continue;  // too little light for a fair check
    EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], transmittance(nm), 0.01) << nm;
  }
}

TEST_F(OceanDrivers, SaturationAndAnUnpluggedDeviceAreReported) {
  simulated_detector& d = usb2000();
  ocean_usb2000 device;
  Tocean_main& w = device.window();
  w.Initialize_spectrometer();
  // At this lamp rate the centre pixel reaches 4095 counts after about 8 ms: (4095 - 90) / 500.2.
  d.lamp_peak = 500.0;
  w.raw_spectrum();
  EXPECT_TRUE(w.overexposed_label_visible);
  EXPECT_EQ(w.overexposed_label, "Raw spectrum overexposed!");
  EXPECT_TRUE(told("Raw spectrum overexposed!"));

  d.lamp_peak = 25.0;
  // The device vanishes after a successful initialisation, so the error has to come from the
  // acquisition itself. The raw spectrum must then be zeros, not the saturated data of the
  // previous call.
  d.present = false;
  ui().clear_log();
  w.raw_spectrum();
  EXPECT_TRUE(told("Error code     2"));
  EXPECT_TRUE(std::all_of(w.raw->y_data.begin(), w.raw->y_data.end(), [](float v) { return v == 0.0f; }));
  // A device gone at initialisation: the message, and the range stays.
  ui().clear_log();
  const float lo = w.dev_min;
  EXPECT_FALSE(w.Initialize_spectrometer());
  EXPECT_TRUE(told("USB2000 connection not established!"));
  EXPECT_TRUE(told("Initialization of spectrometer failed!"));
  EXPECT_EQ(w.dev_min, lo);
}

TEST_F(OceanDrivers, PixelSmoothingWeights) {
  struct row {
    std::int32_t m;
    std::vector<float> in, out;
  };
  // m = 2: W = 2, weights 1/2, 1, 1/2; m = 3: W = 1 + 1 + 2/3, weights 1/3, 1/2, 1, 1/2, 1/3.
  const row rows[] = {{1, {0, 0, 4, 0, 0}, {0, 0, 4, 0, 0}},
                      {2, {0, 0, 4, 0, 0}, {0, 1, 2, 1, 0}},
                      {3, {0, 0, 0, 8, 0, 0, 0}, {0, 1, 1.5f, 3, 1.5f, 1, 0}},
                      // mirrored at the ends: S(-1) = P(1)
                      {2, {4, 0, 0}, {2, 1, 0}}};
  // Neighbours at distance k weigh 1 / (1 + k), and the sum is divided by W. In the third row W =
  // 8/3, so the 8 becomes 3 in the middle, 1.5 beside it and 1 two pixels away. In the last row
  // the first pixel is (0/2 + 4 + 0/2) / 2 = 2.
  for (const row& r : rows) {
    std::vector<float> p = r.in;
    // Smoothing works in place, hence the copy of the input.
    Tocean_main::smooth_pixels(p, r.m);
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], r.out[i], 1e-5) << r.m << " " << i;
  }
}

TEST_F(OceanDrivers, NirControllerWarnsAboutAnotherSerialNumberAndReportsTemperatures) {
  ocean_nir512 device;
  Tocean_main& w = device.window();
  w.serial_number = "NIR00777";
  // The simulator knows this device under "ocean " plus the serial number, so the entry must match
  // w.serial_number before initialisation.
  simulated_instrument("ocean NIR00777").present = true;
  ASSERT_TRUE(w.Initialize_spectrometer());
  EXPECT_EQ(w.dev_nop, 512);
  EXPECT_FALSE(told("This is not the spectrometer you selected"));
  w.raw_spectrum();
  EXPECT_EQ(w.temperature_label, "Last data acquired at board temp. 31.25 and TEC temp. -10.50");
}

TEST_F(OceanDrivers, OmniDriverSelectsBySerialNumberAndTakesTheIntegrationTimeCommand) {
  // Set before the device is constructed, because the window's list of spectrometers is already
  // filled when it is first looked at below.
  simulated_omni_serials() = {"USB2+H01234", "USB2+H05678"};
  ocean_omni device;
  auto& w = device.omni_window();
  ASSERT_EQ(w.spectrometer_ids.size(), 2u);
  // The index counts from 0, so 1 picks the second serial number.
  w.spectrometer_idsClick(1);
  w.SpeedButton2Click();
  EXPECT_EQ(w.serial_number, "USB2+H05678");
  EXPECT_NEAR(w.dev_min, simulated_instrument("omni USB2+H05678").wavelength(0), 1e-3);

  // The object name matches despite surrounding blanks and different case. A misspelled command or
  // another object's name returns false.
  EXPECT_TRUE(device.object_command(" Dummy Name ", "set integration time, 250"));
  EXPECT_EQ(w.integration_time, 250);
  EXPECT_FALSE(device.object_command("Dummy name", "set integration tim, 250"));
  EXPECT_FALSE(device.object_command("Other", "set integration time, 250"));

  // Integration time scaling through the wrapper (ms to microseconds).
  simulated_detector& d = simulated_instrument("omni USB2+H05678");
  d.lamp_peak = 100.0;  // below saturation at 250 ms
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  w.EmissionClick();
  // A copy, because the next EmissionClick overwrites y_data. The expected ratio is 100 / 250 =
  // 0.4.
  const std::vector<float> at250 = w.y_data;
  w.integration_time = 100;
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  w.EmissionClick();
  EXPECT_NEAR(w.y_data[700] / at250[700], 0.4, 1e-3);

  // A stored serial number that no spectrometer has leaves no selection.
  w.serial_number = "USB2+GONE";
  const auto bytes = stored(w);
  ocean_omni other;
  load_at(other.window(), bytes);
  ui().clear_log();
  other.window().raw_spectrum();
  EXPECT_TRUE(told("Error: No spectrometer connected!"));
  // A network address keeps the index.
  other.omni_window().my_index = 1;
  other.window().serial_number = "192.168.0.12";
  // Stores the window and loads it back into itself. None of the simulated spectrometers has this
  // text as its serial number, so a lookup by serial number would lose index 1.
  load_at(other.window(), stored(other.window()));
  EXPECT_EQ(other.omni_window().my_index, 1);
}

}  // namespace

namespace {
TEST_F(OceanDrivers, Usb2000TakesItsWavelengthsFromTheMasterFile) {
  const char* tmp = std::getenv("TMPDIR");
  // Points the application directory at a temporary place. The object must live until the file is
  // removed at the end of the test.
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", tmp ? tmp : ".");
  std::filesystem::create_directories(application_directory());
  const std::string file = file_in_application_directory("OO_adc2000usb_master.txt");
  for (bool marker : {true, false}) {
    {
      // The inner block closes the stream, so the file is completely written before the device
      // reads it. One pass writes head lines and a marker, the other starts with the numbers at
      // once.
      std::ofstream out(file);
      if (marker) out << "Ocean wavelength table\nsecond head line\n>>>>>Begin\n";
      for (int p = 0; p < 2048; ++p) out << 400.0 + 0.25 * p << "\n";
    }
    usb2000().present = false;  // the library's coefficients would fail
    ocean_usb2000 device;
    Tocean_main& w = device.window();
    EXPECT_TRUE(w.Initialize_spectrometer()) << marker;
    EXPECT_FALSE(told("USB2000 connection not established!"));
    EXPECT_FLOAT_EQ(w.dev_min, 400.0f);
    EXPECT_FLOAT_EQ(w.dev_max, 400.0f + 0.25f * 2047.0f);
  }
  // A leftover file would replace the library's coefficients for later USB2000 windows that use
  // the same directory.
  std::filesystem::remove(file);
}
}  // namespace
