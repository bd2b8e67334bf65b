// The AS5216 form, its three-channel device and the Vis/NIR pair on the
// simulated as5216 library: USB-only listing with the AS5216 status texts,
// the synchronised start with "call measure" before the master, the
// simulation without hardware, the triple's resampling onto each channel
// window's own grid against the simulator's closed-form counts, and the
// Vis/NIR join at 1050 nm.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/timing.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/avantes_multichannel_devices.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

struct As5216 : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_as5216_library();
    as5216_entry_points();
    lib = simulated_as5216();
    ui().clear_log();
    error_messages_clear();
    program_object_version = current_object_generation;
  }
  void TearDown() override {
    unload_as5216_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    error_messages_clear();
  }
  // Flat lamp and counts linear in the wavelength: offset + dark t + t peak lambda / 1000.
  void linear(std::size_t device, double a0, double a1, double peak) {
    simulated_detector& d = lib->detector_of(device);
    d.a0 = a0;
    d.a1 = a1;
    d.a2 = 0.0;
    d.lamp_width = 1.0e12;
    d.lamp_peak = peak;
    d.sample = [](double l) { return l / 1000.0; };
    lib->configure_from_detector(device);
  }
  simulated_as5216_library* lib = nullptr;
};

TEST_F(As5216, FormListsOverUsbAndStartsTheMasterLast) {
  Tavsmain_qx_5216_multi form;
  form.btnCommunicationClick();
  EXPECT_TRUE(form.hardware_present);
  EXPECT_EQ(form.status_panels[0], "Connected: USB");
  EXPECT_EQ(form.sgShowList.cell(1, 1), "AVAILABLE");
  form.btnActivateClick();
  EXPECT_EQ(form.sgShowList.cell(1, 2), "IN_USE_BY_APPLICATION");
  EXPECT_TRUE(form.btnStartMeasurement_enabled);
  form.chkSync_checked = true;
  form.chkSyncClick();
  EXPECT_EQ(form.cbMaster_index, 2);  // the shutter channel
  ui().clear_log();
  form.do_a_measurement();
  ASSERT_EQ(lib->measure_order.size(), 3u);
  EXPECT_EQ(lib->measure_order.back(), form.table.m_Device[2].avsDeviceHandle);
  EXPECT_TRUE(logged("call measure"));
  process_window_messages();
  EXPECT_FALSE(form.measurement_in_progress_flag);
  EXPECT_EQ(form.my_np[1], 2048);
  EXPECT_EQ(as5216_status_text(3), "IN_USE_BY_OTHER");
  EXPECT_EQ(as5216_status_text(4), "??????");
}

TEST_F(As5216, WithoutHardwareFiveSimulatedSpectraAndNoCompletion) {
  for (auto& d : lib->devices) lib->detector(d.identity.SerialNumber).present = false;
  Tavsmain_qx_5216_multi form;
  form.btnCommunicationClick();
  EXPECT_EQ(form.status_panels[0], "Open USB communication failed");
  EXPECT_FALSE(form.hardware_present);
  EXPECT_EQ(form.table.m_NrOfDevices, 5);
  form.do_a_measurement();
  EXPECT_TRUE(form.measurement_in_progress_flag);
  for (std::size_t k = 0; k < 5; ++k) {
    ASSERT_EQ(form.my_wavelengths[k].size(), 1024u);
    EXPECT_DOUBLE_EQ(form.my_wavelengths[k].back(), 1323.0);
    const double v = form.my_spectral_data[k][10];
    EXPECT_TRUE(std::fabs(v - 1.0) < 0.02 || std::fabs(v - 0.6) < 0.04) << v;
  }
  // The triple on it answers "No response".
  avantes_USB2_triple triple;
  triple.time_out_check_ms = 1;
  triple.time_out_check_repetitions = 5;
  triple.form().btnCommunicationClick();
  ui().clear_log();
  triple.acquire();
  EXPECT_TRUE(logged("No response from spectrometer hardware!"));
}

TEST_F(As5216, TripleResamplesOntoEachWindowsOwnGrid) {
  linear(0, 480.0, 0.25, 300.0);  // 480 .. 991.75 nm
  linear(1, 300.0, 0.4, 200.0);
  lib->devices.pop_back();        // two spectrometers for three channels
  avantes_USB2_triple device;
  EXPECT_EQ(device.type_spec, "Avantes USB2 triple");
  device.form().btnCommunicationClick();
  device.form().btnActivateClick();
  device.time_out_check_ms = 2;
  device.time_out_check_repetitions = 500;
  device.slave(1).set_range(500.0f, 900.0f, 401, spec_unit_type::nanometer);
  device.slave(2).set_range(400.0f, 800.0f, 201, spec_unit_type::nanometer);
  device.slave(3).set_range(250.0f, 1000.0f, 76, spec_unit_type::nanometer);
  device.acquire();
  // Device integration time 5 ms: counts = 800 + 10 + 5 peak lambda / 1000.
  const auto truth = [](double peak, double l) { return 810.0 + 5.0 * peak * l / 1000.0; };
  const Tgeneric_y_field& r1 = *device.slave(1).raw;
  ASSERT_EQ(r1.no_points, 401);
  for (int i : {0, 100, 400}) EXPECT_NEAR(r1.y_data[static_cast<std::size_t>(i)], truth(300.0, r1.xval(i)), 0.02);
  // Channel 3 shows the last listed device; below its first pixel the first count.
  const Tgeneric_y_field& r3 = *device.slave(3).raw;
  ASSERT_EQ(r3.no_points, 76);
  EXPECT_NEAR(r3.y_data[0], truth(200.0, 300.0), 0.02);
  EXPECT_NEAR(r3.y_data[75], truth(200.0, 1000.0), 0.02);
  float v = 0.0f;
  EXPECT_TRUE(device.evaluate_request("count maximum 3", v));
  EXPECT_NEAR(v, truth(200.0, 1000.0), 0.02);
  EXPECT_TRUE(device.object_command("AVANTES", "SET INTEGRATION TIME,2,12.5"));
  EXPECT_EQ(device.form().sgMeasData.cell(5, 2), "12.5");
}

TEST_F(As5216, TripleStoresAndWarnsAboutChangedSpectrometersInTheErrorList) {
  avantes_USB2_triple device;
  device.form().btnCommunicationClick();
  device.form().btnActivateClick();
  device.time_out_check_ms = 500;
  device.time_out_check_repetitions = 10;
  device.set_averaging_using_strings("3", "9");
  const auto bytes = stored(device);
  lib->devices[1].config.m_SensorType = 3;
  lib->devices[2].config.m_SensorType = 5;
  avantes_USB2_triple back;
  load_at(back, bytes);
  EXPECT_EQ(back.time_out_check_ms, 100);
  EXPECT_EQ(back.time_out_check_repetitions, 30);
  EXPECT_EQ(back.get_averaging_using_strings("3"), 9);
  EXPECT_EQ(error_messages_number_of, 2);
  EXPECT_EQ(error_messages_text[0],
            "Warning: Current Avantes configuration contains a different spectrometer!  Now it is Sony-ILX554.    "
            "When the configuration was made it was Sony-ILX511.");
}

TEST_F(As5216, VisNirJoinAtTheTransition) {
  // The NIR spectrometer listed first (900 .. 1718.8 nm), the Vis one second:
  // the Vis channel is the one with the smaller first wavelength.
  linear(0, 900.0, 0.4, 50.0);
  linear(1, 300.0, 0.4, 300.0);
  avantes_usb2_vis_nir device;
  Tavantes_main_usb2_vis_nir& w = *device.the_avantes_spectrometers();
  ASSERT_TRUE(w.spectrometer_ready);
  w.time_out_check_ms = 2;
  w.time_out_check_repetitions = 500;
  w.set_range(350.0f, 1700.0f, 1351, spec_unit_type::nanometer);
  w.typ = measure_raw;
  w.record_data();
  ASSERT_TRUE(w.data_ready);
  // Row 1 (the first listed device) gets the Vis settings all the same.
  EXPECT_EQ(w.the_parameters->sgMeasData.cell(5, 1), "1.00");
  // The settings go by list position: the NIR device (row 1) measures with
  // the Vis time of 1 ms, the Vis device (row 2) with the NIR time of 20 ms.
  const auto vis = [](double l) { return 800.0 + 2.0 * 20.0 + 20.0 * 300.0 * l / 1000.0; };
  const auto nir = [](double l) { return 800.0 + 2.0 * 1.0 + 1.0 * 50.0 * l / 1000.0; };
  const Tgeneric_y_field& r = *w.raw;
  ASSERT_EQ(r.no_points, 1351);
  EXPECT_NEAR(r.y_data[0], vis(350.0), 0.01);
  EXPECT_NEAR(r.y_data[700], vis(1050.0), 0.01);  // 1050 nm still Vis
  EXPECT_NEAR(r.y_data[701], nir(1051.0), 0.01);  // 1051 nm NIR
  EXPECT_NEAR(r.y_data[1350], nir(1700.0), 0.01);
  // Settings round trip from generation 3.38 on; older files keep the defaults.
  w.threshold_wavelength = 1000.0f;
  w.avg_nir = 7;
  Tavantes_main_usb2_vis_nir back;
  load_at(back, stored(w));
  EXPECT_FLOAT_EQ(back.threshold_wavelength, 1000.0f);
  EXPECT_EQ(back.avg_nir, 7);
  Tavantes_main_usb2_vis_nir old;
  load_at(old, stored(w, 3.30f), 3.30f);
  EXPECT_FLOAT_EQ(old.threshold_wavelength, 1050.0f);
  EXPECT_EQ(old.the_parameters->sgMeasData.cell(6, 2), "1");
}

TEST_F(As5216, GlassTrackingClassifiesTheLine) {
  Tavsmain_qx_5216_multi form;
  form.channel_active[0] = 1;
  form.btnCommunicationClick();
  form.btnActivateClick();
  vav_spectrum_ring_buffer& rb = *form.owned_ring_buffers[0];
  ASSERT_EQ(rb.buffer_size, 3);
  ASSERT_EQ(rb.no_points, 2048);
  // Frames of a flat level: each level three times, so the buffer is stable
  // at the third.
  const auto feed = [&](double level) {
    form.my_wavelengths[0].assign(2048, 0.0);
    form.my_spectral_data[0].assign(2048, level);
    for (int p = 0; p < 2048; ++p) form.my_wavelengths[0][static_cast<std::size_t>(p)] = 300.0 + 0.3 * p;
    for (int i = 0; i < 3; ++i) form.handle_ring_buffer_data();
    return rb.status;
  };
  form.set_learning();
  form.set_learning_first_round();
  EXPECT_EQ(feed(1000.0), 3);   // first round: dark and background references
  EXPECT_EQ(feed(100.0), 11);   // darker: new dark
  EXPECT_EQ(feed(30000.0), 12); // brighter: new background
  form.set_learning_false();
  struct row {
    double level;
    std::int32_t status;
    bool measure_sample, display_sample;
  };
  form.line_speed[0] = 6000;
  form.acquisition_distance[0] = 150;
  const row line[] = {{100.0, 1, false, false}, {30000.0, 2, true, false}, {18000.0, 0, true, false}};
  for (const row& r : line) {
    EXPECT_EQ(feed(r.level), r.status) << r.level;
    EXPECT_EQ(rb.measure_sample, r.measure_sample) << r.level;
    EXPECT_EQ(rb.display_sample_spectrum, r.display_sample) << r.level;
  }
  // 2 s after the gap at 6000 per minute the line moved 200 > 150: the sample is taken.
  form.last_background_time_ms[0] = static_cast<std::int64_t>(my_gettickcount()) - 2000;
  feed(18000.0);
  EXPECT_FALSE(rb.measure_sample);
  EXPECT_TRUE(rb.display_sample_spectrum);
  form.reset_ring_buffer_status();
  EXPECT_EQ(rb.status, -1);
}

TEST_F(As5216, DarkMeasurementTimingAndShutter) {
  Tavsmain_qx_5216_multi form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  form.export_results[0] = 1;
  form.line_speed[0] = 6000;
  form.duration_dark_measurement_ms = 500;  // d_dark 50
  form.acquisition_distance[0] = 150;
  EXPECT_FLOAT_EQ(form.distance_during_dark(0), 50.0f);
  struct row {
    bool sample_pending;
    std::int64_t since_gap_ms;
    bool allowed;
  };
  // d_edge = ms / 10 at 6000 per minute.
  const row rows[] = {{true, 900, true}, {true, 1000, false}, {false, 5400, true}, {false, 5600, false}};
  for (const row& r : rows) {
    form.owned_ring_buffers[0]->measure_sample = r.sample_pending;
    form.last_background_time_ms[0] = 100000 - r.since_gap_ms;
    EXPECT_EQ(form.start_dark_during_scan_ok(100000), r.allowed) << r.since_gap_ms;
  }
  // Devices 5 .. 15 never block.
  form.export_results[0] = 0;
  form.export_results[7] = 1;
  form.line_speed[7] = 1000000;
  EXPECT_TRUE(form.start_dark_during_scan_ok(100000));
  // The light through the digital output of device shutter_io (port 3).
  form.shutter_off();
  ASSERT_EQ(lib->digital_outputs.size(), 1u);
  EXPECT_EQ(lib->digital_outputs[0][0], form.table.m_Device[2].avsDeviceHandle);
  EXPECT_EQ(lib->digital_outputs[0][1], 3);
  EXPECT_EQ(lib->digital_outputs[0][2], 0);
  lib->digital_output_answer = -4;
  form.shutter_on();
  EXPECT_TRUE(form.shutter_is_on);
  EXPECT_TRUE(logged("Error switching light on. Error code: -4"));
  // Without hardware only the flag changes.
  for (auto& d : lib->devices) lib->detector(d.identity.SerialNumber).present = false;
  Tavsmain_qx_5216_multi none;
  none.btnCommunicationClick();
  none.shutter_off();
  EXPECT_FALSE(none.shutter_is_on);
  EXPECT_EQ(lib->digital_outputs.size(), 2u);
}

// The maker's library where it is installed: a stand-in libas5216.so, made
// known to the loader before the binding looks "as5216" up by name, is found
// and called with the form's plain arguments; the board says that the
// configuration records cannot be exchanged, and the calls that need them
// answer -1 instead of pretending to work.
TEST(As5216Installed, TheInstalledLibraryIsBoundAndSaysWhatItCannotDo) {
  use_vendor_libraries(vendor_library_choice::installed);
  unload_as5216_library();
  void* stand_in = dlopen(FAKE_AS5216_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(stand_in, nullptr) << dlerror();
  auto* last_digital_output = reinterpret_cast<std::int32_t (*)(int)>(dlsym(stand_in, "fake_as5216_last_digital_output"));
  auto* last_analog_output = reinterpret_cast<float (*)()>(dlsym(stand_in, "fake_as5216_last_analog_output"));
  auto* unplug = reinterpret_cast<void (*)()>(dlsym(stand_in, "fake_as5216_unplug"));
  ASSERT_TRUE(last_digital_output && last_analog_output && unplug);
  message_board().clear();
  ui().clear_log();
  {
    avaspec_library* lib = as5216_entry_points();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(simulated_as5216(), nullptr);
    bool said = false;
    for (const std::string& line : message_board().lines())
      said = said || line.find("as5216 library is installed") != std::string::npos;
    EXPECT_TRUE(said);

    Tavsmain_qx_5216_multi form;
    form.btnCommunicationClick();
    EXPECT_TRUE(form.hardware_present);
    EXPECT_EQ(form.status_panels[0], "Connected: USB");
    EXPECT_EQ(form.table.m_NrOfDevices, 2);
    EXPECT_EQ(form.sgShowList.cell(0, 2), "0912002U1");
    EXPECT_EQ(form.sgShowList.cell(1, 1), "AVAILABLE");
    form.btnActivateClick();
    EXPECT_EQ(form.table.m_Device[0].avsDeviceHandle, 101);
    EXPECT_EQ(form.table.m_Device[1].avsDeviceHandle, 102);
    // The configuration record is the maker's: not read, and the form says so.
    EXPECT_TRUE(logged("Error reading eeprom structure device 0912001U1"));

    // The light shutter on the digital output 3 of device shutter_io.
    form.shutter_io = 1;
    form.shutter_on();
    EXPECT_EQ(last_digital_output(0), 102);
    EXPECT_EQ(last_digital_output(1), 3);
    EXPECT_EQ(last_digital_output(2), 1);

    // Inputs and outputs go through; the calls on records answer -1.
    std::uint8_t in = 9;
    EXPECT_EQ(lib->AVS_GetDigIn(101, 1, in), 0);
    EXPECT_EQ(in, 1);
    float volts = 0.0f;
    EXPECT_EQ(lib->AVS_GetAnalogIn(101, 3, volts), 0);
    EXPECT_FLOAT_EQ(volts, 1.5f);
    EXPECT_EQ(lib->AVS_SetAnalogOut(101, 0, 2.5f), 0);
    EXPECT_FLOAT_EQ(last_analog_output(), 2.5f);
    std::uint32_t required = 7;
    EXPECT_EQ(lib->AVS_GetParameter(101, 0, required, nullptr), -1);
    EXPECT_EQ(lib->AVS_PrepareMeasure(101, MeasConfigType{}), -1);
    EXPECT_EQ(lib->AVS_Measure(101, nullptr, 1), -1);
    EXPECT_EQ(lib->AVS_SetParameter(101, DeviceConfigType{}), -1);
  }
  // The loader keeps the stand-in for this process: without spectrometers
  // it acts like a machine with none plugged in for the tests that follow.
  unplug();
  unload_as5216_library();
  dlclose(stand_in);
  ui().clear_log();
}

}  // namespace
