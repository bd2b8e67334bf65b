// The double, raw-data file, webcam and OMT spectrometers: the join at the
// transition, the bounded wait for the next file, the webcam's 61-pixel
// signal and calibration, and the OMT's resampled counts on the simulated
// library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/device_list.h"
#include "core/folders.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectra/spectrum_formats.h"
#include "spectrometer_drivers/double_spectrometer.h"
#include "spectrometer_drivers/raw_data_file_spectrometer.h"
#include "spectrometer_drivers/omt_spectrometer.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/virtual_spectrometer.h"

namespace fs = std::filesystem;

namespace {

struct WindowFamilies : ::testing::Test {
  scoped_environment environment_;
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    environment_.set("XDG_CONFIG_HOME", tmp ? tmp : ".");
    fs::create_directories(application_directory());
    register_driver_device_types();
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    ui().clear_log();
  }
  void TearDown() override {
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
};

// A device whose value is a known function of the wavelength.
struct constant_device : generic_spectrometer {
  explicit constant_device(float v) : value(v) {}
  float value;
  float get_value(float) override { return value; }
};

TEST_F(WindowFamilies, DoubleSpectrometerJoinsAtTheTransition) {
  nv_spectrometer_list list;
  auto* joined = dynamic_cast<two_spectrometer_array*>(list.new_item("Double spectrometer"));
  list.grid_row = 0;
  list.new_item("Virtual array spectrometer");
  list.grid_row = 0;
  list.new_item("Virtual array spectrometer");
  ASSERT_NE(joined, nullptr);
  Tdouble_spectrometer& w = joined->window();
  EXPECT_EQ(w.the_spectrometer_list, &list);
  ui().clear_log();
  w.spectrometer_1_buttonClick();
  EXPECT_TRUE(told("No spectrometer assigned at the moment!"));
  w.record_data();  // no members: nothing
  constant_device low(0.25f), high(0.75f);
  w.set_s_low(&low);
  w.set_s_high(&high);
  w.set_range(400.0f, 1000.0f, 601, spec_unit_type::nanometer);
  w.record_data();
  EXPECT_EQ(w.y_data[399], 0.25f);  // 799 nm
  EXPECT_EQ(w.y_data[400], 0.75f);  // 800 nm, the transition itself
  EXPECT_EQ(w.transition_editor, "    800.00");
  w.transition_editor = "8O0";
  w.compute_transition();
  EXPECT_EQ(w.transition, 0.0f);
  EXPECT_TRUE(told("Check the following expression: 8O0"));

  // Stored by list positions; a member further down the list is found once it exists.
  w.set_s_low(list.device(1));
  w.set_s_high(list.device(2));
  object_stream out;
  list.store_config(out);
  const auto bytes = out.take_bytes();
  nv_spectrometer_list back("back");
  object_stream in(bytes);
  back.load_config(in);
  auto& w2 = dynamic_cast<two_spectrometer_array&>(*back.device(0)).window();
  EXPECT_EQ(w2.s_low, nullptr);  // read before its members
  EXPECT_EQ(w2.position_in_list_s_low(), 1);
  EXPECT_EQ(w2.position_in_list_s_high(), 2);
  w2.SpeedButton3Click();
  EXPECT_EQ(w2.s_low, back.device(1));
}

TEST_F(WindowFamilies, RawDataFileWaitsForTheNextFileAndGivesUpAfterElevenSeconds) {
  const fs::path folder = fs::path(std::getenv("TMPDIR")) / "file_scan";
  fs::create_directories(folder);
  Tgeneric_y_field written("written");
  written.set_range(500.0f, 600.0f, 11, spec_unit_type::nanometer);
  for (std::size_t i = 0; i < 11; ++i) written.y_data[i] = 1000.0f + 10.0f * static_cast<float>(i);
  std::ofstream(folder / "stale.txt") << "old measurement\n";

  file_scan_spectrometer device;
  Tfile_import_raw_data_spectrometer& w = device.window();
  w.the_path = folder.string() + "/";
  w.the_filter_index = 1;
  w.spectrometer_ready = true;
  std::vector<std::uint32_t> waits;
  w.wait = [&](std::uint32_t ms) {
    waits.push_back(ms);
    // The outside program writes its file during the third second.
    if (waits.size() == 3) export_spectrum_from(written, (folder / "scan_0001.txt").string(), 1, false, spectrum_family::form_based);
  };
  w.raw_spectrum();
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{1000, 1000, 1000}));
  EXPECT_EQ(w.the_filename, (folder / "scan_0001.txt").string());
  ASSERT_EQ(w.raw->no_points, 11);
  EXPECT_FLOAT_EQ(w.raw->y_data[4], 1040.0f);
  EXPECT_FALSE(fs::exists(folder / "stale.txt"));

  // Nothing arrives: eleven waits, the raw spectrum stays.
  waits.clear();
  w.wait = [&](std::uint32_t ms) { waits.push_back(ms); };
  w.raw_spectrum();
  EXPECT_EQ(waits.size(), 11u);
  EXPECT_FLOAT_EQ(w.raw->y_data[4], 1040.0f);
  fs::remove_all(folder);
}

TEST_F(WindowFamilies, WebcamSignalAndCalibration) {
  video_frame white;
  white.width = 10, white.height = 30;
  white.rgb.assign(300, 0xFFFFFF);
  // One pure white pixel contributes sqrt(3) 255 = 441.67; 61 of them inside the image.
  EXPECT_NEAR(Tpublic_lab_diy_spectrometer::signal(white, 5, 15), 61.0 * std::sqrt(3.0) * 255.0, 1e-6);
  // At the image's corner only (0,0), (0,k), (1,k), (2,k) below it remain: 1 + 3 x 10.
  EXPECT_NEAR(Tpublic_lab_diy_spectrometer::signal(white, 0, 0), 31.0 * std::sqrt(3.0) * 255.0, 1e-6);

  // Calibration 350 + 0.5 x pixel nm.
  const auto write_calibration = [](bool falling) {
    std::ofstream f(file_in_application_directory("public lab DIY spectrometer.csv"));
    for (int p = 0; p < 640; ++p) f << 350.0 + 0.5 * (falling ? 639 - p : p) << ",x\n";
  };
  std::vector<float> spectra[2];
  for (int falling = 0; falling < 2; ++falling) {
    write_calibration(falling == 1);
    public_lab_diy_spectrometer device;
    Tpublic_lab_diy_spectrometer& w = device.window();
    EXPECT_EQ(w.pixel_reversed, falling == 1);
    auto* camera = dynamic_cast<simulated_camera*>(w.the_camera->source.get());
    ASSERT_NE(camera, nullptr);
    // Grey levels constant over 8 columns, so the 5 columns of the pattern agree.
    camera->grey = [falling](std::int32_t x) { return static_cast<std::uint8_t>(2 * ((falling ? 639 - x : x) / 8)); };
    w.start_camera(simulated_camera::camera_name);
    w.y_offset = 240;
    w.no_scans = 3;
    w.raw_spectrum();
    spectra[falling] = w.raw->y_data;
    // 500 nm is a pixel's wavelength exactly: grey 74 in all 61 pixels.
    EXPECT_NEAR(w.raw->y_data[120], 61.0 * std::sqrt(3.0) * 74.0, 1e-2);
  }
  EXPECT_EQ(spectra[0], spectra[1]);
  fs::remove(file_in_application_directory("public lab DIY spectrometer.csv"));

  // The simulated camera through its own calibration: its mercury line at
  // 546.1 nm is the brightest point, within one raw point (1 nm) of the line.
  ASSERT_TRUE(simulated_camera::write_calibration(file_in_application_directory("public lab DIY spectrometer.csv")));
  {
    public_lab_diy_spectrometer lamp;
    Tpublic_lab_diy_spectrometer& w = lamp.window();
    EXPECT_FALSE(w.pixel_reversed);
    w.start_camera(simulated_camera::camera_name);
    w.y_offset = 240;
    w.raw_spectrum();
    const auto& v = w.raw->y_data;
    const auto peak = std::max_element(v.begin(), v.end()) - v.begin();
    EXPECT_NEAR(380.0 + static_cast<double>(peak), 546.1, 1.0);
  }
  // A file of 100 lines in falling order (499 .. 400 nm) calibrates pixels
  // 0 .. 99 only: 448 nm is pixel 51 exactly, 380 nm lies beyond them.
  {
    std::ofstream f(file_in_application_directory("public lab DIY spectrometer.csv"));
    for (int p = 0; p < 100; ++p) f << 499 - p << "\n";
  }
  {
    public_lab_diy_spectrometer short_file;
    Tpublic_lab_diy_spectrometer& w = short_file.window();
    EXPECT_TRUE(w.pixel_reversed);
    EXPECT_EQ(w.calibrated_pixels, 100);
    auto* camera = dynamic_cast<simulated_camera*>(w.the_camera->source.get());
    ASSERT_NE(camera, nullptr);
    camera->grey = [](std::int32_t x) { return static_cast<std::uint8_t>(x < 100 ? 2 * (x / 8) : 255); };
    w.start_camera(simulated_camera::camera_name);
    w.y_offset = 240;
    w.no_scans = 1;
    w.raw_spectrum();
    EXPECT_NEAR(w.raw->y_data[68], 61.0 * std::sqrt(3.0) * 2.0 * (51 / 8), 1e-2);
    EXPECT_TRUE(std::all_of(w.raw->y_data.begin(), w.raw->y_data.end(), [](float v) { return std::isfinite(v); }));
  }
  fs::remove(file_in_application_directory("public lab DIY spectrometer.csv"));

  // A stored camera that is not there.
  ui().clear_log();
  public_lab_diy_spectrometer device;
  EXPECT_TRUE(told("No wavelength calibration data found. Using phantasy wavelengths ..."));
  device.window().start_camera("USB camera 7");
  EXPECT_TRUE(told("The camera \"USB camera 7\" is not available at present - no data acquisition!"));
  ui().queue_answer("0");
  device.window().edit_y_offset();
  EXPECT_TRUE(told("Selected Y offset: 0.  This value is not accepted. Please try again!"));
  EXPECT_EQ(device.window().y_offset, 10);
}

TEST_F(WindowFamilies, OmtCountsResampledAndScaledWithIntegrationTime) {
  simulated_detector& d = simulated_instrument("omt");
  d.configured = true;
  d.pixels = 1024;
  d.a0 = 380.0, d.a1 = 0.45, d.a2 = -2.0e-5, d.a3 = 0.0;
  d.lamp_peak = 300.0;
  omt_USB_single device;
  Tomt_main& w = device.window();
  ASSERT_TRUE(w.hardware_check);
  EXPECT_NEAR(w.dev_max, 380.0 + 0.45 * 1023 - 2.0e-5 * 1023 * 1023, 1e-3);
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  w.EmissionClick();
  const std::vector<float> at100 = w.y_data;
  // Emission is the lamp's rate times the time at the point's own wavelength.
  for (std::int32_t i = 100; i < 1000; i += 300) EXPECT_NEAR(at100[static_cast<std::size_t>(i)], 100.0 * d.lamp(w.xval(i)), 0.5);
  w.apply_parameter_texts("40", "x");
  d.shutter_closed = true;
  w.DarkSpectrumClick();
  d.shutter_closed = false;
  w.EmissionClick();
  EXPECT_NEAR(w.y_data[500] / at100[500], 0.4, 1e-3);
  EXPECT_NE(w.spectrometer_info.find("Integration time:   40 ms"), std::string::npos) << w.spectrometer_info;
  d.lamp_peak = 2000.0;
  w.apply_parameter_texts("100", "1");
  w.raw_spectrum();
  EXPECT_NE(w.spectrometer_info.find("!!! Warning: Signal too strong !!!"), std::string::npos);
  d.present = false;
  ui().clear_log();
  EXPECT_FALSE(w.hardware_initialization());
  EXPECT_TRUE(told("osp_setinttime error 5"));
  EXPECT_TRUE(told("Initialization failed"));
  const std::vector<float> before = w.y_data;
  w.ReflectanceClick();
  EXPECT_FALSE(told("Generating simulated data"));
  EXPECT_EQ(w.y_data, before);
}

}  // namespace
