// tec5 windows, controllers and devices on the simulated SDPROC32: the
// nonlinearity correction against its published values, initialisation
// modes, the channel's range and counts, integration-time scaling, buffer
// ratios against the sample's known reflectance, the synchronous
// acquisition of all channels and the commands and requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/program_settings.h"
#include "core/recording_surface.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

struct Tec5Drivers : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_tec5_library();
    program_wide_settings().tec5_default_initialize_mode = 1;
    ui().clear_log();
  }
  void TearDown() override {
    unload_tec5_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
};

TEST_F(Tec5Drivers, NonlinearityCorrection) {
  Ttec5_main w;
  EXPECT_NEAR(w.signal_after_nonlinearity_correction(500.0f, 3.0f), 30307.4f, 0.05f);
  EXPECT_NEAR(w.signal_after_nonlinearity_correction(1000.0f, 1.0f), 10094.5f, 0.05f);
  EXPECT_EQ(w.signal_after_nonlinearity_correction(800.0f, 0.0f), 0.0f);
  w.nonlinearity_coefficient_1 = w.nonlinearity_coefficient_2 = w.nonlinearity_coefficient_3 = 0.0f;
  EXPECT_FLOAT_EQ(w.signal_after_nonlinearity_correction(800.0f, 2.5f), 25000.0f);
}

TEST_F(Tec5Drivers, InitialisationModes) {
  struct row {
    std::int32_t mode;
    std::int32_t library_mode;  // what the simulated library saw, -1 none
    bool ready;
  };
  const row rows[] = {{0, 0, true}, {1, 1, true}, {2, 2, true}, {3, 2, true}, {4, -1, false}, {-1, -1, false}};
  for (const row& r : rows) {
    unload_tec5_library();
    program_wide_settings().tec5_default_initialize_mode = r.mode;
    tec5_specific_ini_file_source() = [] { return std::string("/etc/tec5/line3.ini"); };
    ui().clear_log();
    Ttec5_main w;
    w.int_time = 99;
    w.tec5_init();
    EXPECT_EQ(simulated_tec5()->last_initialize_mode, r.library_mode) << r.mode;
    EXPECT_EQ(w.spectrometer_ready, r.ready) << r.mode;
    EXPECT_EQ(w.int_time, 10);
    EXPECT_TRUE(ui().log().empty()) << r.mode;
    if (r.mode == 3) {
      EXPECT_EQ(simulated_tec5()->last_ini_file, "/etc/tec5/line3.ini");
    }
  }
  tec5_specific_ini_file_source() = nullptr;
  // A channel that does not answer fails the initialisation with the message.
  unload_tec5_library();
  program_wide_settings().tec5_default_initialize_mode = 1;
  simulated_tec5_library::detector(1).present = false;
  Ttec5_main w;
  w.tec5_init();
  EXPECT_FALSE(w.spectrometer_ready);
  EXPECT_TRUE(told("Error initialzing tec5 hardware. Please check equipment!"));
  // It then measures nothing rather than making counts up.
  ui().clear_log();
  w.acquire_sample();
  EXPECT_FALSE(told("Generating simulated data"));
  EXPECT_TRUE(std::all_of(w.y_data.begin(), w.y_data.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(Tec5Drivers, ChannelCountsOnTheReportedRangeScaleWithIntegrationTime) {
  tec5_USB_single device;
  Ttec5_main& w = device.window();
  ASSERT_TRUE(w.spectrometer_ready);
  simulated_detector& d = simulated_tec5_library::detector(1);
  d.lamp_peak = 500.0;  // below saturation at 50 ms
  w.set_integration_time(20);
  w.raw_spectrum();
  EXPECT_FLOAT_EQ(w.dev_min, 310.0f);
  EXPECT_FLOAT_EQ(w.dev_max, 310.0f + 3.0f * 255.0f);
  EXPECT_EQ(w.dev_nop, 256);
  // Counts pixel for pixel as the detector gives them.
  EXPECT_NEAR(w.raw->y_data[100], d.expected_counts(100, 20.0), 1e-2);

  d.shutter_closed = true;
  w.acquire_dark();
  d.shutter_closed = false;
  device.acquire_emission();
  const std::vector<float> at20 = w.y_data;
  // A dark of its own for the longer time: the dark grows with the time too.
  w.set_integration_time(50);
  d.shutter_closed = true;
  w.acquire_dark();
  d.shutter_closed = false;
  device.acquire_emission();
  for (std::size_t i = 10; i < 256; i += 40) EXPECT_NEAR(w.y_data[i] / at20[i], 2.5, 1e-3) << i;
  EXPECT_EQ(w.int_time, 10);  // the stored setting does not follow the hardware
}

TEST_F(Tec5Drivers, BufferRatioGivesTheSamplesReflectance) {
  tec5_USB_single device;
  Ttec5_main& w = device.window();
  simulated_detector& d = simulated_tec5_library::detector(1);
  d.shutter_closed = true;
  w.acquire_dark();
  // Row 1 the sample, row 2 the white standard, row 9 the dark.
  const auto reflectance = [](double nm) { return 0.08 + 0.5 * std::exp(-std::pow((nm - 550.0) / 120.0, 2)); };
  d.shutter_closed = false;
  d.sample = reflectance;
  device.object_command("Dummy name", "acquire 1");
  d.sample = [](double) { return 1.0; };
  device.object_command("Dummy name", "acquire 2");
  // Without row 9 the ratio is all zeros.
  device.compute_1_9_2_9();
  EXPECT_TRUE(std::all_of(w.y_data.begin(), w.y_data.end(), [](float v) { return v == 0.0f; }));
  d.shutter_closed = true;
  device.object_command("Dummy name", "acquire 9");
  ASSERT_GE(device.spectrum_buffer.size(), 10u);
  device.compute_1_9_2_9();
  for (std::int32_t i = 0; i < w.no_points; i += 25)
    EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], reflectance(w.xval(i)), 1e-4) << w.xval(i);
}

TEST_F(Tec5Drivers, SingleDeviceCommandsAndAcquisitionTime) {
  tec5_USB_single device;
  EXPECT_TRUE(device.object_command(" DUMMY NAME", "set integration time, 1, 20.5"));
  EXPECT_TRUE(device.object_command("dummy name", "set averaging, 1, 3"));
  EXPECT_EQ(device.milliseconds_for_data_acquisition(), 62);
  EXPECT_FALSE(device.object_command("other", "set averaging, 1, 3"));
  ui().queue_answer("twelve");
  ui().queue_answer("12.5");
  EXPECT_TRUE(device.object_command("dummy name", "edit integration time, 1"));
  EXPECT_TRUE(told("twelve is not a valid choice. Please try again."));
  EXPECT_DOUBLE_EQ(tec5_channel_settings::integration_time(1), 12.5);
}

TEST_F(Tec5Drivers, DoubleDeviceCommandsGoToTec5ChannelsAndRequestsReadSlaves) {
  tec5_USB_double device;
  device.slave(1).my_channel = 2;
  device.slave(2).my_channel = 1;
  EXPECT_TRUE(device.object_command("Dummy name", "set integration time, 2, 50"));
  ASSERT_FALSE(simulated_tec5()->inttime_calls.empty());
  EXPECT_EQ(simulated_tec5()->inttime_calls.back(), std::make_pair(2, 50.0));
  device.slave(2).int_time = 33;
  float v = 0;
  EXPECT_TRUE(device.evaluate_request(" integration time 2 ", v));
  EXPECT_EQ(v, 33.0f);

  // Int. time button: letters change nothing, a number is stored and sent.
  ui().queue_answer("abc");
  device.the_controller()->int_time_click(1);
  EXPECT_EQ(device.slave(1).int_time, 10);
  ui().queue_answer("25");
  device.the_controller()->int_time_click(1);
  EXPECT_EQ(device.slave(1).int_time, 25);
  EXPECT_EQ(simulated_tec5()->inttime_calls.back(), std::make_pair(2, 25.0));

  // Renaming renames the channel windows.
  device.accept_value(1, "Head");
  EXPECT_EQ(device.slave(2).object_name, "Head channel 2");

  // Loading sends each channel's stored settings to its own channel.
  device.slave(1).int_time = 70;
  const auto bytes = stored(*device.the_controller());
  simulated_tec5()->inttime_calls.clear();
  tec5_USB_double back;
  load_at(*back.the_controller(), bytes);
  const auto& calls = simulated_tec5()->inttime_calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(2, 70.0)), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(1, 33.0)), calls.end());
  // A file of generation 4.78 has no graphics options text; 4.78 written counts as above.
  back.the_controller()->graphics_options = {"raw signals"};
  const auto new_bytes = stored(*back.the_controller(), 4.78f);
  tec5_USB_double third;
  load_at(*third.the_controller(), new_bytes, 4.78f);
  EXPECT_EQ(third.the_controller()->graphics_options, std::vector<std::string>{"raw signals"});
}

TEST_F(Tec5Drivers, TripleTakesAllChannelsAtOnceAndReportsDriverWarnings) {
  tec5_USB_triple device;
  for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).shutter_closed = true;
  device.acquire_spectrum_buffer(1);  // "acquire 1": channel 3 dark
  device.acquire_spectrum_buffer(2);  // "acquire 2": dark, dark, background
  const int before = simulated_tec5()->take_spectra_calls;
  for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).shutter_closed = false;
  simulated_tec5()->take_spectra_answer = 2;
  device.acquire();
  EXPECT_EQ(simulated_tec5()->take_spectra_calls, before + 1);
  EXPECT_TRUE(told("Trying to record spectra,a warning from tec5 drivers has been received!\n\r\n\rWarning code: 2"));
  // Channel 3 is a NIR array: its emission is the lamp without the dark.
  const simulated_detector& d3 = simulated_tec5_library::detector(3);
  Ttec5_slave& s3 = device.slave(3);
  EXPECT_EQ(s3.my_channel, 3);
  EXPECT_NEAR(s3.y_data[128], d3.expected_counts(128, 10.0) - (d3.offset + d3.dark_rate * 10.0), 0.05);
  simulated_detector& d1 = simulated_tec5_library::detector(1);
  d1.present = false;
  ui().clear_log();
  device.acquire();
  EXPECT_TRUE(told("an error from tec5 drivers has been received!\n\r\n\rError code: -1"));
  float v = 0;
  EXPECT_TRUE(device.evaluate_request("Count Maximum 3", v));
  EXPECT_NEAR(v, *std::max_element(s3.raw->y_data.begin(), s3.raw->y_data.end()), 1e-3);
}

TEST_F(Tec5Drivers, IntegratingSphereTransmittanceFromItsBuffers) {
  tec5_integrating_sphere device;
  ASSERT_EQ(device.spectrum_buffer.size(), 10u);
  for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).shutter_closed = true;
  device.acquire_spectrum_buffer(1);
  for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).shutter_closed = false;
  // Step 2 sees the open port (reference), step 4 the sample with transmittance T on channel 1.
  device.acquire_spectrum_buffer(2);
  device.acquire_spectrum_buffer(3);
  const auto T = [](double nm) { return 0.3 + 0.4 * (nm - 310.0) / 765.0; };
  simulated_tec5_library::detector(1).sample = T;
  device.acquire_spectrum_buffer(4);
  device.compute_integrating_sphere_transmittance();
  // B2 B3 / (B1 B4): sample over reference on channel 1, the monitor (channel 2) cancels.
  Ttec5_slave& s1 = device.slave(1);
  for (std::int32_t i = 20; i < 256; i += 47) EXPECT_NEAR(s1.y_data[static_cast<std::size_t>(i)], T(s1.xval(i)), 1e-4);
}

}  // namespace

TEST_F(Tec5Drivers, ControllerDrawingFollowsItsOptions) {
  tec5_USB_double device;
  Ttec5_spectrometer_controller& c = *device.the_controller();
  const auto drawn = [&] {
    recording_surface surface;
    drawing_target_scope scope(&surface, &surface, 0, 0, 900, 600);
    c.do_plot(surface);
    return surface.items().size();
  };
  const std::size_t standard = drawn();
  EXPECT_GT(standard, 0u);  // six cells: spectrum, reference and dark of both channels
  c.graphics_options = {"raw signals"};
  EXPECT_GT(drawn(), 0u);
  EXPECT_LT(drawn(), standard);
  c.graphics_options = {"Raw signals"};
  EXPECT_EQ(drawn(), 0u);
}
