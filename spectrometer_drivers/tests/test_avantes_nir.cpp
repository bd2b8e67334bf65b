// The "Avantes NIR" device on the simulated instrument object: the device
// range from the instrument, the counts against the simulator's truth, the
// bounded wait, and the spectra it refuses (other point count or range).
#include <gtest/gtest.h>

#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_nir.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

struct AvantesNir : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    simulated_nir_instrument::scan_polls() = 1;
    simulated_nir_instrument::scans_started() = 0;
    simulated_nir_instrument::alter() = nullptr;
    ui().clear_log();
  }
  void TearDown() override {
    simulated_nir_instrument::alter() = nullptr;
    simulated_nir_instrument::scan_polls() = 1;
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
};

TEST_F(AvantesNir, RangeAndCountsFromTheInstrument) {
  avantes_nir device;
  Tavantes_nir_main& w = device.window();
  EXPECT_EQ(device.type_spec, "Avantes NIR");
  ASSERT_TRUE(w.Initialize_spectrometer());
  EXPECT_EQ(w.dev_nop, 256);
  EXPECT_FLOAT_EQ(w.dev_min, 900.0f);
  EXPECT_FLOAT_EQ(w.dev_max, 1700.0f);
  simulated_detector& d = simulated_instrument("avantes nir");
  w.typ = measure_raw;
  w.raw_spectrum();
  ASSERT_EQ(w.raw->y_data.size(), 256u);
  for (int p : {0, 100, 255}) EXPECT_NEAR(w.raw->y_data[static_cast<std::size_t>(p)], d.expected_counts(p, 10.0), 1e-2);
  // A spectrum of another point count is dropped silently; another range with the message.
  const std::vector<float> before = w.raw->y_data;
  simulated_nir_instrument::alter() = [](std::vector<double>& wl, std::vector<double>& amp) {
    wl.pop_back();
    amp.assign(amp.size(), 1.0);
  };
  w.raw_spectrum();
  EXPECT_EQ(w.raw->y_data, before);
  EXPECT_TRUE(ui().log().empty());
  simulated_nir_instrument::alter() = [](std::vector<double>& wl, std::vector<double>& amp) {
    wl.back() = 1701.0;
    amp.assign(amp.size(), 1.0);
  };
  w.raw_spectrum();
  EXPECT_EQ(w.raw->y_data, before);
  EXPECT_TRUE(logged("Spectral range of the received spectrum does not match the expected range!\n\rPlease contact Orvane."));
  // The settings file name is stored; loading queries the instrument again.
  w.SpeedButton2Click();
  EXPECT_EQ(w.the_config_file, "/etc/avantes/nir_default.stp");
  simulated_nir_instrument::alter() = nullptr;
  const auto bytes = stored(w);
  Tavantes_nir_main back;
  const std::int32_t scans = simulated_nir_instrument::scans_started();
  load_at(back, bytes);
  EXPECT_EQ(back.the_config_file, "/etc/avantes/nir_default.stp");
  EXPECT_EQ(simulated_nir_instrument::scans_started(), scans + 1);
  EXPECT_TRUE(back.spectrometer_ready);
}

TEST_F(AvantesNir, AnInstrumentThatNeverFinishesTimesOutAfterEightSeconds) {
  Tavantes_nir_main w;
  simulated_nir_instrument::scan_polls() = -1;
  EXPECT_FALSE(w.Initialize_spectrometer());
  EXPECT_TRUE(logged("No response from Avantes NIR spectrometer!"));
  EXPECT_TRUE(logged("Initialization of spectrometer failed!"));
  // Without an instrument program nothing is made up.
  use_vendor_libraries(vendor_library_choice::installed);
  Tavantes_nir_main none;
  EXPECT_FALSE(none.Initialize_spectrometer());
  EXPECT_FALSE(none.spectrometer_ready);
}

}  // namespace
