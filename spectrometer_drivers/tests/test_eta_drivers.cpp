// The ETA-Optik devices on their simulated libraries: the pixel map, the
// averaging and the scattering correction against closed forms of the
// simulated detector, acquisitions through the adapters, the stored
// settings and the parameter dialogs' rules.
#include <gtest/gtest.h>

#include <cmath>

#include "acquisition/device_list.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/eta_2005.h"
#include "spectrometer_drivers/vendor_library.h"
#include "core/tests/scripted_person.h"

namespace {

struct Eta : ::testing::Test {
  void SetUp() override {
    register_driver_device_types();
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    simulated_spec32_library::reset();
    simulated_specdrv_library::reset();
    ui().clear_log();
  }
  void TearDown() override {
    Teta_main::parameter_dialog() = nullptr;
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    simulated_spec32_library::reset();
    simulated_specdrv_library::reset();
  }
  // A flat lamp and a sample linear in the wavelength: the counts are then
  // linear in the wavelength, c(l) = offset + dark_rate t + t peak S(l), and
  // the interpolation between two pixels gives c at the grid point exactly.
  static void linear_scene(simulated_detector& d) {
    d.lamp_width = 1.0e12;
    d.lamp_peak = 100.0;
    d.offset = 500.0;
    d.dark_rate = 2.0;
    d.sample = [](double l) { return 0.2 + (l - 380.0) / 1000.0; };
  }
  static double truth(const simulated_detector& d, double lambda, double t) {
    return d.offset + d.dark_rate * t + t * d.lamp_peak * (0.2 + (lambda - 380.0) / 1000.0);
  }
  static int count(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }
};

TEST_F(Eta, DetectorAndPortChooseTheInitialisationSteps) {
  struct row {
    std::uint16_t detector;
    std::string port;
    int points, start_pixel_calls, eeprom_calls;
  };
  for (const row& r : {row{1, "", 1024, 1, 0}, row{2, "", 512, 0, 0}, row{3, "COM2", 512, 0, 1}, row{1, "COM1", 1024, 1, 1}}) {
    simulated_spec32_library::reset();
    Teta_main w;
    w.detector = r.detector;
    w.the_com_port = r.port;
    ASSERT_TRUE(w.Initialize_spectrometer()) << r.detector;
    const auto& log = simulated_spec32_library::log();
    EXPECT_EQ(w.dev_nop, r.points);
    EXPECT_EQ(log.points, r.points);
    EXPECT_EQ(log.port, std::u16string(r.port.begin(), r.port.end()));
    EXPECT_EQ(count(log.calls, "eta_setstartpixel"), r.start_pixel_calls);
    EXPECT_EQ(count(log.calls, "eta_setcompression"), r.start_pixel_calls);
    EXPECT_EQ(count(log.calls, "eta_loadparameterseprom"), r.eeprom_calls);
    // The device range is the first and last pixel wavelength.
    const simulated_detector& d = simulated_spec32_library::detector();
    EXPECT_FLOAT_EQ(w.dev_min, static_cast<float>(d.wavelength(0)));
    EXPECT_FLOAT_EQ(w.dev_max, static_cast<float>(d.wavelength(r.points - 1)));
    EXPECT_EQ(w.no_points, r.points);
  }
  // A new initialisation closes the previous handle first.
  simulated_spec32_library::reset();
  Teta_main w;
  w.Initialize_spectrometer();
  w.Initialize_spectrometer();
  EXPECT_EQ(count(simulated_spec32_library::log().calls, "eta_close"), 1);
}

TEST_F(Eta, PixelMapAveragingAndScatteringCorrectionAgainstClosedForms) {
  simulated_detector& d = simulated_spec32_library::detector();
  linear_scene(d);
  Teta_main w;
  w.spectrum_averaging = 3;
  ASSERT_TRUE(w.Initialize_spectrometer());
  w.raw_spectrum();
  const int n = w.dev_nop;
  ASSERT_EQ(w.raw->y_data.size(), static_cast<std::size_t>(n));
  // Truth on the grid, then the scattering share of its mean.
  std::vector<double> expected(static_cast<std::size_t>(n));
  double mean = 0.0;
  for (int j = 0; j < n; ++j) {
    const float x = w.dev_min + (w.dev_max - w.dev_min) * static_cast<float>(j) / static_cast<float>(n - 1);
    expected[static_cast<std::size_t>(j)] = truth(d, x, 18.0);
    mean += expected[static_cast<std::size_t>(j)] / n;
  }
  for (int j : {0, 1, 77, 255, 400, n - 2, n - 1})
    EXPECT_NEAR(w.raw->y_data[static_cast<std::size_t>(j)], expected[static_cast<std::size_t>(j)] - 0.004 * mean, 2e-3)
        << j;
  EXPECT_EQ(simulated_spec32_library::log().measurements, 3);

  // Scattering factor 0.004 and a mean of 10000 counts lower every point by 40.
  d.sample = [](double) { return 1.0; };
  d.offset = 10000.0 - 100.0 * 18.0 - 2.0 * 18.0;
  w.raw_spectrum();
  for (int j : {0, 100, n - 1}) EXPECT_NEAR(w.raw->y_data[static_cast<std::size_t>(j)], 10000.0 - 40.0, 2e-3);
}

TEST_F(Eta, AGridPointBetweenTwoPixelsTakesTheirInterpolation) {
  // Wavelengths 400.0, 400.5, 401.0 ... and a grid point at 400.75: pixel
  // position 1.5, the mean of pixels 1 and 2.
  simulated_detector& d = simulated_spec32_library::detector();
  d.a0 = 400.0, d.a1 = 0.5, d.a2 = 0.0;
  d.lamp_width = 30.0;  // counts far from linear in the wavelength
  Teta_main w;
  w.scattering_factor = 0.0f;
  ASSERT_TRUE(w.Initialize_spectrometer());
  w.dev_max = w.dev_min + 0.75f * static_cast<float>(w.dev_nop - 1);
  w.wavelength_handling();
  EXPECT_FLOAT_EQ(w.wl_array[1], 1.5f);
  w.raw_spectrum();
  EXPECT_NEAR(w.raw->y_data[1], 0.5 * (d.expected_counts(1, 18.0) + d.expected_counts(2, 18.0)), 1e-3);
  EXPECT_NEAR(w.raw->y_data[0], d.expected_counts(0, 18.0), 1e-3);
}

TEST_F(Eta, AFailedSpectrumIsSkippedButStillCountedInTheAverage) {
  simulated_detector& d = simulated_spec32_library::detector();
  linear_scene(d);
  Teta_main w;
  w.spectrum_averaging = 4;
  w.scattering_factor = 0.0f;
  ASSERT_TRUE(w.Initialize_spectrometer());
  simulated_spec32_library::log().failing_measurements = {2};
  w.raw_spectrum();
  EXPECT_EQ(w.type_of_error, 7);
  EXPECT_TRUE(logged("Error code     7"));
  EXPECT_NEAR(w.raw->y_data[0], 0.75 * truth(d, d.wavelength(0), 18.0), 2e-3);
}

TEST_F(Eta, AcquisitionsThroughTheAdaptersGiveTheSamplesTransmittance) {
  auto sample = [](double l) { return 0.3 + 0.4 * std::sin(l / 50.0) * std::sin(l / 50.0); };
  struct kind {
    std::string type, channel;
    bool specdrv;
  };
  for (const kind& k : {kind{"Eta-Optik transmittance", "Transmittance", false},
                        kind{"Eta-Optik 2005", "Corrected spectrum", true}}) {
    nv_spectrometer_list list;
    list.grid_row = 0;
    ASSERT_NE(list.new_item(k.type), nullptr);
    generic_spectrometer& device = *list.device(list.device_count() - 1);
    EXPECT_EQ(device.type_spec, k.type);
    EXPECT_EQ(device.name_of_spectrum(1), k.channel);
    auto& w = *dynamic_cast<Teta_main*>(device.get_subobject());
    w.scattering_factor = 0.0f;
    simulated_detector& d = k.specdrv ? simulated_specdrv_library::detector("000000") : simulated_spec32_library::detector();
    d.lamp_width = 1.0e12;  // flat lamp: the interpolated ratio is the sample's
    EXPECT_FALSE(w.spectrometer_ready);  // loading and creation do not initialise
    d.shutter_closed = true;
    device.dark_spectrum();  // the first acquisition initialises the device
    ASSERT_TRUE(w.spectrometer_ready) << k.type;
    d.shutter_closed = false;
    device.reference_spectrum();
    d.sample = sample;
    device.acquire();  // transmittance, and the 2005 adapter's reflectance without a correction
    float lo = 0, hi = 0;
    std::int32_t n = 0;
    spec_unit_type unit{};
    std::vector<float> data;
    device.export_spectrum(lo, hi, n, unit, data, 1);
    ASSERT_EQ(n, w.dev_nop);
    EXPECT_EQ(unit, spec_unit_type::nanometer);
    // Between two pixels the ratio of two linearly interpolated counts
    // differs from the sample by far less than 1e-3 on these smooth scenes.
    for (int j : {0, 50, 200, n / 2, n - 1}) {
      const double x = lo + (hi - lo) * j / (n - 1);
      EXPECT_NEAR(data[static_cast<std::size_t>(j)], sample(x), 1e-3) << k.type << " " << j;
    }
  }
}

TEST_F(Eta, SettingsRoundTripWithTheAveragingWord) {
  Teta_2005 w;
  w.spectrum_averaging = 1000;
  w.scan_averaging = 32;
  w.integration_time = 250;
  w.baudrate = 9600;
  w.detector = 1;
  w.controller = 4;
  w.the_com_port = "COM3";
  w.serial_number = "SN4711";
  w.connection_port = 2;
  const auto bytes = stored(w);
  // The averaging word follows the integration time, after the window base;
  // the tail is word, baud rate, detector, controller, 11 port bytes, the
  // serial number (byte count + 6 UTF-16 units) and the port.
  const std::size_t tail = 2 + 2 + 2 + 2 + 11 + 4 + 12 + 4;
  const std::size_t at = bytes.size() - tail;
  EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), 31999);
  Teta_2005 back;
  load_at(back, bytes);
  EXPECT_EQ(back.spectrum_averaging, 1000);
  EXPECT_EQ(back.scan_averaging, 32);
  EXPECT_EQ(back.integration_time, 250);
  EXPECT_EQ(back.baudrate, 9600);
  EXPECT_EQ(back.detector, 1);
  EXPECT_EQ(back.controller, 4);
  EXPECT_EQ(back.the_com_port, "COM3");
  EXPECT_EQ(back.serial_number, "SN4711");
  EXPECT_EQ(back.connection_port, 2);
  EXPECT_EQ(stored(back), bytes);
  EXPECT_FALSE(back.spectrometer_ready);
}

TEST_F(Eta, TheParameterDialogComesBackUntilItsEntriesAreValid) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  Teta_main w;
  std::vector<Teta_main::parameter_request> shown;
  std::vector<std::optional<Teta_main::parameter_entries>> answers;
  Teta_main::parameter_entries e = w.parameter_dialog_request().entries;
  EXPECT_EQ(e.integration_time, "  18");
  EXPECT_EQ(e.scattering_factor, "0.004000");
  e.scan_averaging = "40";
  answers.push_back(e);
  e.scan_averaging = "8";
  e.scattering_factor = "x";
  answers.push_back(e);
  e.scattering_factor = "0.01";
  e.port = "Com 5";
  e.detector_item = 1;
  e.baudrate_item = 2;
  answers.push_back(e);
  Teta_main::parameter_dialog() = [&](const Teta_main::parameter_request& r) {
    shown.push_back(r);
    auto a = answers.at(shown.size() - 1);
    return a;
  };
  w.edit_parameters();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "ETA Optik spectrometer parameters");
  EXPECT_EQ(shown[2].entries.scattering_factor, "x");  // the texts as the user left them
  EXPECT_EQ(messages(), (std::vector<std::string>{"Error: Check scan aveaging input! Allowed range: 1 ... 32",
                                                  "Error: Check scattering factor input!"}));
  EXPECT_EQ(w.scan_averaging, 8);
  EXPECT_FLOAT_EQ(w.scattering_factor, 0.01f);
  EXPECT_EQ(w.the_com_port, "COM5");
  EXPECT_EQ(w.detector, 1);
  EXPECT_EQ(w.baudrate, 9600);
  // Afterwards the device is initialised with the new settings.
  EXPECT_TRUE(w.spectrometer_ready);
  EXPECT_EQ(simulated_spec32_library::log().scan_averaging, 8);
  EXPECT_EQ(w.dev_nop, 1024);
}

// Cancel ends the editing, also after an OK with a faulty entry: every
// setting is as before and the device is not initialised again.
TEST_F(Eta, CancelInTheParameterDialogChangesNothing) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  for (const bool specdrv : {false, true}) {
    std::unique_ptr<Teta_main> w = specdrv ? std::make_unique<Teta_2005>() : std::make_unique<Teta_main>();
    Teta_main::parameter_entries e = w->parameter_dialog_request().entries;
    e.integration_time = "250";
    e.detector_item = 0;
    e.port = specdrv ? "Serial port" : "Com 2";
    e.serial_number = "123456";
    e.scan_averaging = "99";  // out of range
    int shown = 0;
    Teta_main::parameter_dialog() = [&](const Teta_main::parameter_request&) -> std::optional<Teta_main::parameter_entries> {
      if (++shown == 1) return e;
      return std::nullopt;
    };
    w->edit_parameters();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(w->integration_time, 18);
    EXPECT_EQ(w->scan_averaging, 1);
    EXPECT_EQ(w->detector, 2);
    EXPECT_EQ(w->the_com_port, "");
    if (auto* w2005 = dynamic_cast<Teta_2005*>(w.get())) {
      EXPECT_EQ(w2005->serial_number, "000000");
      EXPECT_EQ(w2005->connection_port, 1);
    }
    EXPECT_FALSE(w->spectrometer_ready);
  }
  EXPECT_EQ(messages(), (std::vector<std::string>{"Error: Check scan aveaging input! Allowed range: 1 ... 32",
                                                  "Error: Check scan aveaging input! Allowed range: 1 ... 32"}));
}

TEST_F(Eta, The2005DialogsPortChoices) {
  Teta_2005 w;
  struct row {
    std::int32_t port;
    std::string shown, chosen;
    std::int32_t after;
  };
  for (const row& r : {row{0, "No hardware", "USB port", 1}, row{1, "USB port", "Serial port", 2},
                       row{2, "Serial port", "No hardware", 3}, row{3, "Com 1", "Com 1", 3}}) {
    w.connection_port = r.port;
    Teta_main::parameter_request request = w.parameter_dialog_request();
    EXPECT_TRUE(request.specdrv);
    EXPECT_EQ(request.entries.port, r.shown);
    request.entries.port = r.chosen;
    request.entries.serial_number = "000000";
    EXPECT_EQ(w.apply_parameter_entries(request.entries), "");
    EXPECT_EQ(w.connection_port, r.after);
  }
}

TEST_F(Eta, A2005DeviceIsReadyOnlyWhenEveryStepSucceeded) {
  Teta_2005 w;
  ASSERT_TRUE(w.Initialize_spectrometer());
  EXPECT_EQ(w.dev_nop, 1024);
  EXPECT_DOUBLE_EQ(simulated_specdrv_library::log().integration_time, 18.0);
  // An unknown serial number: the library's negative answer is no handle.
  w.serial_number = "999999";
  EXPECT_FALSE(w.Initialize_spectrometer());
  EXPECT_TRUE(logged("Error! Spectrometer not identified."));
  EXPECT_FALSE(w.spectrometer_ready);
  // More pixels than the data model holds.
  w.serial_number = "000000";
  simulated_specdrv_library::log().reported_pixels = 2048;
  ui().clear_log();
  EXPECT_FALSE(w.Initialize_spectrometer());
  EXPECT_TRUE(logged("at most 1024 are supported"));
  // A refused integration time.
  simulated_specdrv_library::log().reported_pixels = 0;
  w.integration_time = 0;
  ui().clear_log();
  EXPECT_FALSE(w.Initialize_spectrometer());
  EXPECT_TRUE(logged("Error! Integration time could not be passed to spectrometer."));
  // The acquisition then asks to try again and measures nothing.
  const auto measurements = simulated_specdrv_library::log().measurements;
  w.typ = measure_sample;
  w.record_data();
  EXPECT_TRUE(logged("Initialization of spectrometer ETA Optik 2005 spectrometer not successful. Try again!"));
  EXPECT_EQ(simulated_specdrv_library::log().measurements, measurements);
  // No hardware port: nothing found.
  w.integration_time = 18;
  w.connection_port = 3;
  EXPECT_FALSE(w.Initialize_spectrometer());
}

TEST_F(Eta, WithoutTheLibrariesNothingIsMeasured) {
  use_vendor_libraries(vendor_library_choice::installed);
  for (bool specdrv : {false, true}) {
    std::unique_ptr<Teta_main> w = specdrv ? std::make_unique<Teta_2005>() : std::make_unique<Teta_main>();
    ui().clear_log();
    w->typ = measure_sample;
    w->record_data();
    EXPECT_TRUE(logged(specdrv ? "specdrv is not installed" : "spec32 is not installed"));
    EXPECT_FALSE(logged("not successful"));
    EXPECT_FALSE(w->data_ready);
  }
}

}  // namespace
