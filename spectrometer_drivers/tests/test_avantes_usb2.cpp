// The "Avantes USB2" device on the simulated avaspec library: initialisation
// over USB or Ethernet, the take-over of the first spectrometer's scan onto
// the grid of its smallest pixel step, transmittance against the sample's
// known value, the glass line (gap as background, pane as sample), the
// stored settings by generation, and the requests and commands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/generations.h"
#include "core/numeric_routines.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_usb2.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

struct AvantesUsb2 : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_avaspec_library();
    lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
    lib->devices.resize(1);
    ui().clear_log();
    error_messages_clear();
    program_object_version = current_object_generation;
  }
  void TearDown() override {
    unload_avaspec_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    error_messages_clear();
  }
  simulated_avaspec_library* lib = nullptr;
};

TEST_F(AvantesUsb2, InitialisesOverUsbOrEthernet) {
  {
    avantes_usb2 device;
    Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
    EXPECT_TRUE(w.spectrometer_ready);
    EXPECT_EQ(lib->port, avs_port_usb);
    EXPECT_EQ(w.dev_nop, 2048);
    // Creation writes the window's settings; a USB re-initialisation shows
    // the device's own again.
    EXPECT_EQ(w.my_avantes->sgMeasData.cell(5, 1), "50");
    EXPECT_TRUE(w.Initialize_spectrometer(true));
    EXPECT_EQ(w.my_avantes->sgMeasData.cell(5, 1), "5.00");
    EXPECT_EQ(device.type_spec, "Avantes USB2");
    EXPECT_EQ(device.name, "Dummy name");
    EXPECT_EQ(device.name_of_spectrum(1), "Reflectance");
  }
  lib->devices[0].usb = false;
  {
    avantes_usb2 device;
    Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
    EXPECT_TRUE(w.spectrometer_ready);
    EXPECT_EQ(lib->port, avs_port_ethernet);
    EXPECT_EQ(w.my_avantes->sgMeasData.cell(5, 1), "50");
  }
  lib->devices[0].ethernet = false;
  avantes_usb2 device;
  EXPECT_FALSE(device.the_avantes_spectrometer()->spectrometer_ready);
  EXPECT_TRUE(logged("Initialization of spectrometer failed! No USB and ethernet spectrometer detected."));
  ui().clear_log();
  device.acquire();
  EXPECT_TRUE(logged("not initialized!"));
}

TEST_F(AvantesUsb2, TakeOverGridFollowsTheSmallestPixelStep) {
  avantes_usb2 device;
  Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
  auto& f = *w.my_avantes;
  const auto take = [&](std::vector<double> wl, std::vector<double> counts) {
    f.my_wavelengths[0] = wl;
    f.my_spectral_data[0] = counts;
    f.my_np[0] = static_cast<std::int32_t>(wl.size());
    w.dev_nop = static_cast<std::int32_t>(wl.size());
    w.typ = measure_raw;
    w.take_avantes_data();
  };
  // 300.0, 300.5, 301.5 nm: step 0.5, four points 300 .. 301.5.
  take({300.0, 300.5, 301.5}, {1.0, 2.0, 4.0});
  ASSERT_EQ(w.raw->no_points, 4);
  EXPECT_FLOAT_EQ(w.raw->min, 300.0f);
  EXPECT_FLOAT_EQ(w.raw->max, 301.5f);
  EXPECT_EQ(w.raw->y_data, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_TRUE(w.data_ready);
  // A range that would need more than 10000 points gets 10000.
  take({300.0, 300.01, 900.0}, {1.0, 1.0, 1.0});
  EXPECT_EQ(w.raw->no_points, 10000);
  // Equal neighbours: the message, and the number of points stays.
  take({300.0, 300.0, 400.0}, {1.0, 2.0, 3.0});
  EXPECT_TRUE(logged("Problem with Avantes wavelength import: data interval is zero!"));
  EXPECT_EQ(w.raw->no_points, 10000);
  // A stored scan shorter than the device range is not read past its end.
  take({300.0, 301.0, 302.0}, {1.0, 2.0, 3.0});
  f.my_np[0] = 2;
  w.dev_nop = 2048;
  w.take_avantes_data();
  EXPECT_EQ(w.raw->no_points, 2);
}

TEST_F(AvantesUsb2, TransmittanceOfTheKnownSample) {
  const auto T = [](double l) { return 0.25 + 0.5 * std::pow(std::cos(l / 120.0), 2); };
  avantes_usb2 device;
  Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
  simulated_detector& d = lib->detector_of(0);
  d.shutter_closed = true;
  device.dark_spectrum();
  d.shutter_closed = false;
  device.reference_spectrum();
  d.sample = T;
  w.TransmittanceClick();
  ASSERT_GT(w.no_points, 1000);
  for (int i = 5; i < w.no_points; i += 301) EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], T(w.xval(i)), 5e-4) << i;
  // Sphere transmittance needs rows up to 4.
  device.spectrum_buffer.assign(4, std::vector<float>(static_cast<std::size_t>(w.no_points), 1.0f));
  device.compute_integrating_sphere_transmittance();
  EXPECT_TRUE(std::all_of(w.y_data.begin(), w.y_data.end(), [](float v) { return v == 0.0f; }));
  // A request while busy: zeros (1 for a background).
  w.busy = true;
  w.typ = measure_background;
  w.record_data();
  EXPECT_FLOAT_EQ(w.y_data[3], 1.0f);
  w.busy = false;
}

TEST_F(AvantesUsb2, GlassLineGivesGapAsBackgroundAndPaneAsSample) {
  simulated_detector& d = lib->detector_of(0);
  d.lamp_width = 1.0e12;
  avantes_usb2 device;
  Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
  EXPECT_TRUE(device.object_command("Dummy name", "start gap learning"));
  // t = 50 ms, 200 counts/ms, open beam: 800 + 2 * 50 + 50 * 200 counts.
  EXPECT_FLOAT_EQ(w.my_avantes->max_intensity, 10900.0f);
  float mode = -1.0f;
  ASSERT_TRUE(device.evaluate_request("operation mode", mode));
  EXPECT_EQ(mode, 0.0f);
  // The line: glass of transmittance 0.55, a gap, then the next pane of 0.4.
  auto frame = std::make_shared<int>(0);
  lib->devices[0].scene = [frame](simulated_detector& det, std::uint32_t) {
    static const double line[] = {0.55, 0.55, 1.0, 1.0, 0.4, 0.4, 0.4, 0.4};
    const double s = line[std::min(*frame, 7)];
    ++*frame;
    det.sample = [s](double) { return s; };
  };
  EXPECT_TRUE(device.object_command(" DUMMY NAME ", " find next pane"));
  EXPECT_EQ(w.my_avantes->operation_mode, 0);
  EXPECT_EQ(*frame, 6);  // the gap ends at frame 4, the pane is taken at frame 6
  // Background: the gap (no dark taken); the sample: the pane against it.
  EXPECT_NEAR(w.ref->y_data[100], 10900.0f, 1e-2);
  EXPECT_NEAR(w.y_data[100], 4900.0f / 10900.0f, 1e-4);
  // No gap within the limit: false and operation mode 4.
  w.glass_gap_max_reference_scans = 5;
  lib->devices[0].scene = [](simulated_detector& det, std::uint32_t) { det.sample = [](double) { return 0.5; }; };
  EXPECT_TRUE(device.object_command("Dummy name", "find next pane"));
  ASSERT_TRUE(device.evaluate_request("OPERATION MODE", mode));
  EXPECT_EQ(mode, 4.0f);
  EXPECT_FALSE(device.evaluate_request(" operation mode", mode));
}

TEST_F(AvantesUsb2, StoredSettingsByGeneration) {
  avantes_usb2 device;
  Tavantes_main_usb2& w = *device.the_avantes_spectrometer();
  EXPECT_TRUE(device.object_command("Dummy name", "set integration time, 80"));
  EXPECT_TRUE(device.object_command("Dummy name", "set averaging, 4"));
  w.my_avantes->sgMeasData.set_cell(7, 1, "6");
  struct row {
    float generation;
    std::int32_t time, averages, smoothing;
  };
  const row rows[] = {{4.96f, 80, 4, 6}, {4.00f, 80, 4, 10}, {3.50f, 50, 10, 10}};
  for (const row& r : rows) {
    const auto bytes = stored(w, r.generation);
    Tavantes_main_usb2 back;
    load_at(back, bytes, r.generation);
    EXPECT_EQ(back.integration_time, r.time) << r.generation;
    EXPECT_EQ(back.no_averages, r.averages) << r.generation;
    EXPECT_EQ(back.no_smoothing_pixels, r.smoothing) << r.generation;
  }
  // A cell that is no number keeps the field and says so.
  w.my_avantes->sgMeasData.set_cell(6, 1, "many");
  stored(w);
  EXPECT_EQ(w.no_averages, 4);
  EXPECT_TRUE(logged("Error: Number of averages undefined. This string caused the problem: many"));
  float v = 0.0f;
  EXPECT_TRUE(device.evaluate_request("Integration time", v));
  EXPECT_EQ(v, 80.0f);
}

}  // namespace
