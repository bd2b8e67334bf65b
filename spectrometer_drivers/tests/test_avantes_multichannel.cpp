// The AvaSpec multichannel form and the multi-channel Avantes devices on the
// simulated avaspec library: connection and listing texts, the start and
// data-message bookkeeping, the resampling onto 2048 points from 300 to
// 1100 nm against the simulator's closed-form counts, channel conversions
// and integrating-sphere ratios against the known sample, the channel
// order of the reflectance-only devices, the stored settings and the
// check of the spectrometers a configuration was made with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_multichannel_devices.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

struct AvantesMultichannel : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_avaspec_library();
    lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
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

  // Counts linear in the wavelength: a flat lamp and the sample lambda / 1000
  // give counts(lambda) = offset + dark_rate t + t peak lambda / 1000.
  void linear_counts(std::size_t device, double a0 = 280.0, double a1 = 0.43) {
    simulated_detector& d = lib->detector_of(device);
    d.a0 = a0;
    d.a1 = a1;
    d.a2 = -1.0e-5;
    d.lamp_width = 1.0e12;
    d.sample = [](double l) { return l / 1000.0; };
    lib->configure_from_detector(device);
  }
  // The same with a constant level per device (to tell channels apart).
  void level(std::size_t device, double peak) {
    simulated_detector& d = lib->detector_of(device);
    d.lamp_width = 1.0e12;
    d.lamp_peak = peak;
  }
  template <class Device>
  static void fast(Device& device) {
    device.time_out_check_ms = 2;
    device.time_out_check_repetitions = 500;
  }
};

// ----- the form -----

TEST_F(AvantesMultichannel, ConnectionListsTheSpectrometersWithTheirTexts) {
  struct row {
    std::int32_t item;
    std::int16_t port;
    const char* panel;
    const char* status;
  };
  const row rows[] = {{0, avs_port_usb, "Connected: USB", "USB_AVAILABLE"},
                      {1, avs_port_ethernet, "Connected: Ethernet", "ETH_AVAILABLE"},
                      {2, avs_port_both, "Connected: USB/Ethernet", "USB_AVAILABLE"},
                      {-1, avs_port_usb, "", "USB_AVAILABLE"}};
  for (const row& r : rows) {
    Tavaspec_multi_form_qx form;
    form.ConnectRGrp = r.item;
    form.btnCommunicationClick();
    EXPECT_EQ(lib->port, r.port) << r.item;
    EXPECT_EQ(form.status_panels[0], r.panel) << r.item;
    EXPECT_EQ(form.table.m_NrOfDevices, 3);
    EXPECT_EQ(form.sgShowList.cell(0, 0), "SerialNr");
    EXPECT_EQ(form.sgShowList.cell(0, 2), "1207002U1");
    EXPECT_EQ(form.sgShowList.cell(1, 1), r.status) << r.item;
    EXPECT_TRUE(form.btnActivate_enabled);
  }
  // Ethernet devices in use show their address, lowest byte first; over USB none.
  Tavaspec_multi_form_qx form;
  form.ConnectRGrp = 1;
  form.btnCommunicationClick();
  form.btnActivateClick();
  EXPECT_EQ(form.sgShowList.cell(1, 1), "ETH_IN_USE_BY_APPLICATION");
  EXPECT_EQ(form.sgShowList.cell(2, 1), "192.168.0.20");
  EXPECT_EQ(form.sgShowList.cell(2, 3), "192.168.0.22");
  // No spectrometer on the bus: the connection fails and lists nothing.
  for (auto& d : lib->devices) lib->detector(d.identity.SerialNumber).present = false;
  Tavaspec_multi_form_qx empty;
  empty.btnCommunicationClick();
  EXPECT_EQ(empty.status_panels[0], "Open Communication Failed");
  EXPECT_EQ(empty.table.m_NrOfDevices, 0);
}

TEST_F(AvantesMultichannel, StatusDetectorAndResetTexts) {
  EXPECT_EQ(avaspec_status_text(0), "UNKNOWN");
  EXPECT_EQ(avaspec_status_text(5), "ETH_IN_USE_BY_APPLICATION");
  EXPECT_EQ(avaspec_status_text(7), "ETH_ALREADY_IN_USE_USB");
  EXPECT_EQ(avaspec_status_text(8), "??????");
  EXPECT_EQ(avaspec_detector_name(5), "TCD1304");
  EXPECT_EQ(avaspec_detector_name(12), "Ham2048x64");
  EXPECT_EQ(avaspec_detector_name(15), "Ham2048x64");
  EXPECT_EQ(avaspec_detector_name(26), "HAMS13496");
  for (int code : {0, 19, 20, 27}) EXPECT_EQ(avaspec_detector_name(static_cast<std::uint8_t>(code)), "") << code;
  EXPECT_EQ(avaspec_reset_text(0x18), "Reset indication received: Reason: power-on reset Reason: watchdog reset ");
  EXPECT_EQ(avaspec_reset_text(0x41), "Reset indication received: Reason: PLL loss-of-lock Reason: low-voltage detect reset ");
}

TEST_F(AvantesMultichannel, ActivationReadsTheSettingsAndTheDetectorRows) {
  lib->devices[1].config.m_SensorType = 19;  // no name: the cell keeps its text
  lib->devices[2].can_activate = false;
  Tavaspec_multi_form_qx form;
  form.btnCommunicationClick();
  form.sgMeasData.set_cell(1, 2, "before");
  form.btnActivateClick();
  EXPECT_TRUE(logged("Error opening device 1207003U1"));
  EXPECT_EQ(form.table.m_Device[2].avsDeviceHandle, avs_invalid_handle);
  EXPECT_EQ(form.sgMeasData.cell(1, 1), "Sony-ILX511");
  EXPECT_EQ(form.sgMeasData.cell(1, 2), "before");
  EXPECT_EQ(form.sgMeasData.cell(2, 1), "2048");
  EXPECT_EQ(form.sgMeasData.cell(4, 1), "2047");
  EXPECT_EQ(form.sgMeasData.cell(5, 1), "5.00");
  EXPECT_EQ(form.sgMeasData.cell(5, 0), "Inttime");
  EXPECT_TRUE(form.btnStartMeasurement_enabled);
  EXPECT_TRUE(form.chkSync_enabled);
  EXPECT_TRUE(form.legend_visible);
  EXPECT_TRUE(form.series[2].active);
  EXPECT_FALSE(form.series[3].active);
  // With every device readable the axis spans the stand-alone pixels:
  // lambda(0) = 280, lambda(2047) by the polynomial.
  lib->devices[2].can_activate = true;
  form.btnActivateClick();
  EXPECT_NEAR(form.axis_min, 280.0, 1e-3);
  EXPECT_NEAR(form.axis_max, 280.0 + 0.43 * 2047 - 1e-5 * 2047.0 * 2047.0, 1e-2);
  // The prescan option follows the last device only.
  lib->devices[0].config.m_SensorType = 5;
  form.GetDeviceData();
  EXPECT_FALSE(form.chkPreScan_visible);
}

TEST_F(AvantesMultichannel, StartsSynchronisedWithTheMasterLastAndCountsScans) {
  Tavaspec_multi_form_qx form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  form.chkSync_checked = true;
  form.chkSyncClick();
  ASSERT_EQ(form.cbMaster_items.size(), 3u);
  form.cbMaster_index = 1;
  form.edtNrOfScans = "2";
  form.do_a_measurement();
  const std::int32_t master = form.table.m_Device[1].avsDeviceHandle;
  ASSERT_EQ(lib->measure_order.size(), 3u);
  EXPECT_EQ(lib->measure_order.back(), master);
  EXPECT_EQ(std::count_if(lib->sync_mode_calls.begin(), lib->sync_mode_calls.end(),
                          [](const auto& c) { return c.second == 1; }),
            1);
  EXPECT_EQ(lib->prepared(1).m_Trigger_m_Mode, 0);
  EXPECT_EQ(lib->prepared(0).m_Trigger_m_Mode, 1);
  EXPECT_EQ(lib->prepared(0).m_Trigger_m_Source, 1);
  EXPECT_TRUE(form.measurement_in_progress_flag);
  process_window_messages();
  EXPECT_TRUE(form.measurement_in_progress_flag);  // one of two scans
  process_window_messages();
  EXPECT_FALSE(form.measurement_in_progress_flag);
  EXPECT_TRUE(form.btnStartMeasurement_enabled);
  EXPECT_EQ(form.sgTimeInfo.cell(1, 3), "2");
  EXPECT_EQ(form.sgTimeInfo.cell(3, 1), "5.00");  // 5 ms between scans
  EXPECT_EQ(form.my_np[2], 2048);
  // Endless scanning reaches the library as 65535 and never completes by count.
  form.chkSync_checked = false;
  form.chkSyncClick();
  form.edtNrOfScans = "-1";
  form.do_a_measurement();
  EXPECT_EQ(lib->measure_scans.back(), 65535);
  for (int i = 0; i < 5; ++i) process_window_messages();
  EXPECT_TRUE(form.measurement_in_progress_flag);
  form.btnStopMeasurementClick();
  EXPECT_FALSE(form.measurement_in_progress_flag);
  // A failed scan raises the failure count only.
  const auto np = form.my_np;
  form.AVSDataIsHere(static_cast<std::uint32_t>(-5), form.table.m_Device[0].avsDeviceHandle);
  EXPECT_EQ(form.status_panels[2], "Failures: 1");
  EXPECT_EQ(form.my_np, np);
}

TEST_F(AvantesMultichannel, DeviceChangesAndResetsReachTheForm) {
  Tavaspec_multi_form_qx form;
  form.btnCommunicationClick();
  form.btnActivateClick();
  const std::int32_t before = form.table.m_Device[0].avsDeviceHandle;
  lib->post_device_change(dbt_devicearrival, 2);  // a volume: nothing happens
  process_window_messages();
  EXPECT_EQ(form.status_panels[1], "");
  lib->post_device_change(dbt_deviceremovecomplete);
  process_window_messages();
  EXPECT_EQ(form.status_panels[1], "Device removed");
  EXPECT_NE(form.table.m_Device[0].avsDeviceHandle, avs_invalid_handle);
  EXPECT_NE(form.table.m_Device[0].avsDeviceHandle, before);  // activated anew
  lib->post_reset(0x18);
  process_window_messages();
  EXPECT_TRUE(logged("Reason: power-on reset Reason: watchdog reset"));
}

// ----- resampling and conversions -----

TEST_F(AvantesMultichannel, ResamplesEveryChannelOnto2048PointsFrom300To1100) {
  linear_counts(0);
  linear_counts(1, 400.0, 0.25);  // 400 .. about 870 nm: both ends outside
  avantes_avaspec_usb_triple device;
  fast(device);
  device.acquire();
  // t = 5 ms, flat lamp of 200 counts per ms: counts(lambda) = 800 + 2 * 5 + 5 * 200 * lambda / 1000.
  const auto truth = [](double x) { return 810.0 + 5.0 * 200.0 * x / 1000.0; };
  for (int channel : {1, 2}) {
    const Tgeneric_y_field& raw = *device.slave(channel).raw;
    ASSERT_EQ(raw.no_points, 2048);
    EXPECT_FLOAT_EQ(raw.min, 300.0f);
    EXPECT_FLOAT_EQ(raw.max, 1100.0f);
    for (int i : {0, 1, 511, 1024, 2000, 2047}) {
      const double x = 300.0 + 800.0 * i / 2047.0;
      const double lambda0 = channel == 1 ? 280.0 : 400.0;
      // Below the first pixel the first count; above the last the line of
      // the last two pixels, which for linear counts is the truth again.
      const double expected = x <= lambda0 ? truth(lambda0) : truth(x);
      EXPECT_NEAR(raw.y_data[static_cast<std::size_t>(i)], expected, 0.02) << channel << " " << i;
    }
  }
  // The window itself and its device range take the grid as well.
  EXPECT_EQ(device.slave(1).no_points, 2048);
  EXPECT_FLOAT_EQ(device.slave(1).dev_max, 1100.0f);
}

TEST_F(AvantesMultichannel, ResamplingEdgeCases) {
  // A point exactly at the first wavelength takes the first count; a single
  // pixel fills everything; equal wavelengths do not divide by zero.
  const auto r = avantes_resample({300.0, 700.0, 1100.0}, {1.0, 5.0, 3.0}, 300.0f, 1100.0f, 3);
  EXPECT_EQ(r, (std::vector<float>{1.0f, 5.0f, 3.0f}));
  const auto beyond = avantes_resample({300.0, 500.0}, {1.0, 2.0}, 300.0f, 900.0f, 4);
  EXPECT_EQ(beyond, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(avantes_resample({500.0}, {7.0}, 300.0f, 900.0f, 3), (std::vector<float>{7.0f, 7.0f, 7.0f}));
  const auto flat = avantes_resample({300.0, 300.0, 400.0}, {1.0, 2.0, 3.0}, 300.0f, 400.0f, 3);
  EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](float v) { return std::isfinite(v); }));
}

TEST_F(AvantesMultichannel, ChannelConversionsGiveTheSampleTransmittance) {
  // Transmittance T(lambda) = 0.3 + 0.4 sin^2(lambda / 100) in front of channel 2.
  const auto T = [](double l) { return 0.3 + 0.4 * std::pow(std::sin(l / 100.0), 2); };
  avantes_ethernet_triple device;
  fast(device);
  simulated_detector& d = lib->detector_of(1);
  d.shutter_closed = true;
  device.acquire();
  EXPECT_TRUE(device.object_command("Avantes", "  DARK 2 "));
  d.shutter_closed = false;
  device.acquire();
  EXPECT_TRUE(device.object_command("avantes", "background 2"));
  d.sample = T;
  device.acquire();
  EXPECT_TRUE(device.object_command("Avantes", "transmittance 2"));
  const Tavantes_slave& w = device.slave(2);
  ASSERT_EQ(w.no_points, 2048);
  for (int i = 0; i < 2048; i += 97) {
    const double x = w.xval(i);
    EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], T(x), 2e-4) << x;
  }
  // Emission is signal minus dark: the lamp times T times t above the dark.
  EXPECT_TRUE(device.object_command("Avantes", "emission 2"));
  const double x = w.xval(1000);
  EXPECT_NEAR(w.y_data[1000], 5.0 * d.lamp(x) * T(x), 0.05);
  // Requests read the raw spectrum of the channel.
  float v = 0.0f;
  EXPECT_TRUE(device.evaluate_request("COUNT MAXIMUM 2", v));
  EXPECT_FLOAT_EQ(v, *std::max_element(w.raw->y_data.begin(), w.raw->y_data.end()));
  EXPECT_FALSE(device.evaluate_request("count maximum 4", v));
  // Other devices' commands are not this one's.
  EXPECT_FALSE(device.object_command("Other", "dark all"));
}

TEST_F(AvantesMultichannel, SurplusChannelsTakeTheLastSpectrometer) {
  lib->devices.pop_back();
  level(0, 100.0);
  level(1, 400.0);
  avantes_ethernet_triple device;
  fast(device);
  device.acquire();
  // Counts 810 + t * peak: 1310 and 2810.
  EXPECT_NEAR(device.slave(1).raw->y_data[700], 1310.0f, 1e-2);
  EXPECT_NEAR(device.slave(2).raw->y_data[700], 2810.0f, 1e-2);
  EXPECT_NEAR(device.slave(3).raw->y_data[700], 2810.0f, 1e-2);
}

TEST_F(AvantesMultichannel, MissingResponseLeavesTheChannelsAlone) {
  avantes_ethernet_triple device;
  fast(device);
  device.acquire();
  const std::vector<float> before = device.slave(1).raw->y_data;
  lib->devices[0].failed_scan_result = -1;  // every scan of the first device fails
  device.time_out_check_repetitions = 20;
  ui().clear_log();
  device.acquire();
  EXPECT_TRUE(logged("No response from spectrometer hardware!"));
  EXPECT_FALSE(device.form().measurement_in_progress_flag);
  EXPECT_EQ(device.slave(1).raw->y_data, before);
  // Without any spectrometer the double says so at construction.
  for (auto& dev : lib->devices) lib->detector(dev.identity.SerialNumber).present = false;
  ui().clear_log();
  error_messages_clear();
  avantes_ethernet_double none;
  EXPECT_TRUE(logged("Warning: No Avantes spectrometer found!"));
}

// ----- integrating spheres -----

TEST_F(AvantesMultichannel, SphereTransmittanceAndReflectanceFromTheBuffers) {
  // Buffers hold dark-corrected signals t L(lambda) S(lambda); with the
  // references at S = 1 the lamps and times cancel:
  //   B2 B3 / B1 / B4 = T,   B6 B7 / B5 / B4 = R.
  const auto T = [](double l) { return 0.2 + 0.5 * l / 1100.0; };
  const auto R = [](double l) { return 0.08 + 0.02 * std::cos(l / 80.0); };
  level(0, 300.0);
  level(1, 500.0);
  level(2, 700.0);
  avantes_ethernet_integrating_sphere device;
  fast(device);
  for (std::size_t k = 0; k < 3; ++k) lib->detector_of(k).shutter_closed = true;
  device.acquire_1();
  for (std::size_t k = 0; k < 3; ++k) lib->detector_of(k).shutter_closed = false;
  // During acquire_2 channel 3 is dark: it takes its dark there.
  lib->detector_of(2).shutter_closed = true;
  device.acquire_2();  // references: B1 (window 1), B3 (window 2)
  lib->detector_of(2).shutter_closed = false;
  device.acquire_3();  // references: B5 (window 3), B7 (window 2)
  lib->detector_of(0).sample = T;
  lib->detector_of(2).sample = R;
  device.acquire_4();  // B2 = sample through channel 1, B4 = reference channel 2, B6 = R on channel 3
  device.compute_integrating_sphere_transmittance();
  device.compute_integrating_sphere_reflectance();
  const Tavantes_slave& t = device.slave(1);
  const Tavantes_slave& r = device.slave(3);
  ASSERT_EQ(t.no_points, 2048);
  for (int i = 0; i < 2048; i += 211) {
    EXPECT_NEAR(t.y_data[static_cast<std::size_t>(i)], T(t.xval(i)), 1e-4) << i;
    EXPECT_NEAR(r.y_data[static_cast<std::size_t>(i)], R(r.xval(i)), 1e-4) << i;
  }
  // acquire_2 also took the dark of window 3; window 2 is untouched by the transmittance.
  EXPECT_EQ(device.spectrum_buffer.size(), 10u);
  // Four buffer rows are not enough: zeros, not a division by nothing.
  avantes_ethernet_integrating_sphere fresh;
  fresh.compute_integrating_sphere_transmittance();
  EXPECT_TRUE(std::all_of(fresh.slave(1).y_data.begin(), fresh.slave(1).y_data.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(AvantesMultichannel, ReflectanceOnlyDevicesFollowTheSerialOrder) {
  // Logical channel L1 is the spectrometer whose serial number sorts last.
  struct row {
    const char* serial_1;
    const char* serial_2;
    bool reversed;
  };
  const row rows[] = {{"1207001U1", "1207002U1", true}, {"1207009U1", "1207002U1", false}, {"1207005U1", "1207005U1", false}};
  for (const row& r : rows) {
    unload_avaspec_library();
    reset_simulated_instruments();
    lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
    lib->devices.pop_back();
    lib->devices[0].identity.SerialNumber = r.serial_1;
    lib->devices[1].identity.SerialNumber = r.serial_2;
    if (std::string(r.serial_1) == r.serial_2) lib->devices[1].identity.UserFriendlyName = "twin";
    message_board().clear();
    avantes_ethernet_integrating_sphere_R_only device;
    fast(device);
    EXPECT_EQ(device.reverse_spectrometer_order(), r.reversed) << r.serial_1;
    const std::string order = r.reversed ? "Spectrometer order must be reversed!" : "Original spectrometer order is correct";
    const auto lines = message_board().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), order), lines.end()) << r.serial_1;
    // Channel 1's integration time goes into the row of L1.
    device.set_integration_time_using_strings("1", "12.5");
    EXPECT_EQ(device.form().sgMeasData.cell(5, r.reversed ? 2 : 1), "12.5");
    EXPECT_FLOAT_EQ(device.get_integration_time_using_strings("1"), 12.5f);
    device.set_check_range_minimum("2", "555");
    EXPECT_FLOAT_EQ(device.slave(r.reversed ? 1 : 2).check_range_minimum, 555.0f);
    EXPECT_EQ(device.get_check_range_minimum("3"), 0.0f);
    EXPECT_EQ(device.dark_signal_check(3), -1);
  }
}

TEST_F(AvantesMultichannel, ReflectanceOnlyStraylightRatio) {
  // L2 (the sample spectrometer) sees straylight s, the standard Rs and the
  // sample: (B6 - B9) B7 / (B5 - B9) / B4 = (R + s - s) / (Rs + s - s) with
  // L1 constant (B7 = B4). Rs = 1 gives R itself.
  const auto R = [](double l) { return 0.1 + 0.3 * std::pow(std::sin(l / 150.0), 2); };
  lib->devices.pop_back();
  level(0, 400.0);
  level(1, 400.0);
  avantes_ethernet_integrating_sphere_R_only device;
  fast(device);
  ASSERT_TRUE(device.reverse_spectrometer_order());  // L1 = window 2 = device 1, L2 = device 0
  simulated_detector& l2 = lib->detector_of(0);
  l2.shutter_closed = true;
  lib->detector_of(1).shutter_closed = true;
  device.acquire_1();
  l2.shutter_closed = false;
  lib->detector_of(1).shutter_closed = false;
  const double s = 0.05;
  l2.sample = [&](double) { return s; };
  device.acquire_9();
  l2.sample = [&](double) { return 1.0 + s; };
  device.acquire_3();
  l2.sample = [&](double l) { return R(l) + s; };
  device.acquire();  // acquire_4, then the straylight-free reflectance into window 1
  const Tavantes_slave& w = device.slave(1);
  ASSERT_EQ(w.no_points, 2048);
  for (int i = 0; i < 2048; i += 173) EXPECT_NEAR(w.y_data[static_cast<std::size_t>(i)], R(w.xval(i)), 2e-4) << i;
}

// ----- storing -----

TEST_F(AvantesMultichannel, SettingsRoundTripAndTheSpectrometerCheck) {
  register_driver_device_types();
  nv_spectrometer_list list;
  const char* const types[] = {"Avantes Ethernet triple", "Avantes Avaspec USB triple", "Avantes Ethernet double",
                               "Avantes Ethernet (int. sphere)", "Avantes Avaspec USB (int. sphere)",
                               "Avantes Ethernet (R, int. sphere)", "Avantes USB (int. sphere R only)"};
  for (const char* type : types) {
    list.grid_row = 0;
    ASSERT_NE(list.new_item(type), nullptr) << type;
  }
  for (int i = 0; i < list.device_count(); ++i) {
    auto& d = dynamic_cast<avantes_multichannel_device&>(*list.device(i));
    EXPECT_EQ(d.type_spec, std::string(types[i]).substr(0, 30));
    EXPECT_TRUE(d.accept_value(1, "Avantes " + std::to_string(i)));
    d.set_integration_time_using_strings("1", "12.25");
    d.set_averaging_using_strings("2", "7");
    d.form().sgMeasData.set_cell(7, 1, "3");
    d.time_out_check_ms = 5;
    d.slave(2).check_range_maximum = 777.0f;
  }
  object_stream out;
  list.store_config(out);
  const auto bytes = out.take_bytes();
  // The spectrometers now present differ in the second detector.
  lib->devices[1].config.m_SensorType = 3;
  ui().clear_log();
  nv_spectrometer_list back("back");
  file_object_version = current_object_generation;
  object_stream in(bytes);
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(back.device_count(), 7);
  for (int i = 0; i < back.device_count(); ++i) {
    auto& d = dynamic_cast<avantes_multichannel_device&>(*back.device(i));
    EXPECT_EQ(d.name, "Avantes " + std::to_string(i));
    EXPECT_EQ(d.time_out_check_ms, 100);  // always the defaults after loading
    EXPECT_EQ(d.time_out_check_repetitions, 30);
    EXPECT_FLOAT_EQ(d.slave(2).check_range_maximum, 777.0f);
    // The reflectance-only rows follow the channel order; the others row = channel.
    EXPECT_FLOAT_EQ(d.get_integration_time_using_strings("1"), 12.25f) << types[i];
    EXPECT_EQ(d.get_averaging_using_strings("2"), 7) << types[i];
    EXPECT_EQ(d.serial_number[0], "Sony-ILX511");
  }
  EXPECT_TRUE(logged("Warning: Current Avantes configuration contains a different spectrometer!\n\r\n\rNow it is "
                     "Sony-ILX554\n\rWhen the configuration was made it was Sony-ILX511"));
  // One warning per configured device whose second spectrometer changed.
  int warnings = 0;
  for (const auto& text : messages()) warnings += text.find("different spectrometer") != std::string::npos;
  EXPECT_EQ(warnings, 7);
}

}  // namespace
