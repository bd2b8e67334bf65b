// Every driver device opens its window offscreen after a measurement on its
// simulated library (or with its own content where it has no library), and
// the window is photographed into screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "acquisition/gui/spectrometer_window.h"
#include "acquisition/device_list.h"
#include "acquisition/tests/pty_pair.h"
#include "core/folders.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/window_test_environment.h"
#include "spectrometer_drivers/tests/driver_test_windows.h"
#include "core/tests/stream_test_support.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/avaspec_multichannel.h"
#include "spectrometer_drivers/double_spectrometer.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/gui/avaspec_form_window.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "spectrometer_drivers/raw_data_file_spectrometer.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/virtual_spectrometer.h"
#include "spectrometer_drivers/nir_serial_spectrometer.h"
#include "spectra/spectrum_formats.h"

namespace {

// The initializer runs while the program's static objects are built, so the window environment is
// registered before any test starts. The pointer itself is not read again.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_driver_windows_gui", install_driver_test_windows, remove_driver_test_windows);

// Letters and digits stay and every other character becomes an underscore: "tec5 USB (single)"
// gives "driver_tec5_USB__single_". Types that differ only in punctuation would share one
// screenshot name.
std::string file_stem(std::string type) {
  for (char& c : type)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  // The result also serves as serial number for an Ocean device that has none, which keeps the
  // simulated instruments of the types apart.
  return "driver_" + type;
}

// The sample in front of the simulated instruments: a coated glass whose
// reflectance rises from the visible into the near infrared.
double coated_glass(double nm) { return 0.06 + 0.5 / (1.0 + std::exp(-(nm - 900.0) / 120.0)); }

// A serial instrument simulator on a pseudo-terminal pair.
struct serial_instrument {
  explicit serial_instrument(const std::string& stem) : pty(stem) {}
  pty_pair pty;
  // Received characters that do not yet form a complete command. Used for the spegg instrument;
  // the two answer functions below look at each chunk by itself.
  std::string pending;
};

// The MiniScan: 31 reflectance values in percent, 7 characters each, after "OK".
std::string miniscan_answer(const std::string& chunk) {
  // The wake-up byte is answered by itself. This test comes first, so a chunk that held the byte
  // and the command together would get the single byte back and no values.
  if (chunk.find('\xAA') != std::string::npos) return std::string(1, '\xAA');
  if (chunk.find("\x01\x40\x45\x86") == std::string::npos) return {};
  std::string r = "OK";
  char field[16];
  for (int i = 0; i < 31; ++i) {
    // Two decimals of a percent round the reflectance by at most 0.00005, which is why the test
    // can compare within 1e-4. At 500 nm the glass has 0.07722, sent as "   7.72".
    std::snprintf(field, sizeof field, "%7.2f", 100.0 * coated_glass(400.0 + 10.0 * i));
    r += field;
  }
  return r;
}

// The Minolta CM-2600d: "OK00" and 39 values in percent, 360 .. 740 nm.
std::string minolta_answer(const std::string& chunk) {
  if (chunk.find("CPR") != std::string::npos) return "OK00,0,0\r\n";
  if (chunk.find("MES") == std::string::npos) return {};
  std::string r = "OK00";
  char field[16];
  for (int k = 0; k < 39; ++k) {
    // The comma stands in front of each value, so the first one is separated from "OK00" as well.
    std::snprintf(field, sizeof field, ",%.2f", 100.0 * coated_glass(360.0 + 10.0 * k));
    r += field;
  }
  return r + "\r\n";
}

}  // namespace

// Each pass of the loop creates one device by its type name, measures in the branch that fits its
// class, then shows, photographs and hides its window. The simulators and the port lookup are set
// up before the loop because devices may use them as soon as they exist.
TEST(DriverWindowsGui, EveryDeviceWindowOpensWithItsMeasurement) {
  namespace fs = std::filesystem;
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", std::getenv("TMPDIR"));
  fs::create_directories(application_directory());
  register_driver_device_types();
  use_vendor_libraries(vendor_library_choice::simulated);
  reset_simulated_instruments();
  unload_tec5_library();
  // The webcam sees the simulated camera through that camera's calibration.
  const std::string calibration = file_in_application_directory("public lab DIY spectrometer.csv");
  // The webcam spectrometer reads its wavelength table when it is constructed, so the file has to
  // be there before the loop creates the device.
  ASSERT_TRUE(simulated_camera::write_calibration(calibration));

  // The serial instruments answer on pseudo-terminals.
  serial_instrument miniscan("gui_miniscan"), minolta("gui_minolta"), spegg("gui_spegg");
  ASSERT_TRUE(miniscan.pty.ready() && minolta.pty.ready() && spegg.pty.ready());
  miniscan.pty.start_simulator(miniscan_answer);
  minolta.pty.start_simulator(minolta_answer);
  simulated_detector nir;
  nir.pixels = 256;
  // Pixel p lies at 901.5 + 1.5 p nm, so the 256 pixels reach from 901.5 to 1284 nm.
  nir.a0 = 901.5, nir.a1 = 1.5, nir.a2 = nir.a3 = 0.0;
  nir.lamp_centre = 1100.0, nir.lamp_width = 200.0, nir.lamp_peak = 200.0;
  double spegg_time_ms = 250.0;
  spegg.pty.start_simulator([&](const std::string& chunk) -> std::string {
    // A command may arrive in pieces or together with others. The text is collected and only
    // complete lines, ended by "\n\r", are taken out: "mea" gets an empty reply, and a following
    // "sure\n\r" triggers the measurement.
    spegg.pending += chunk;
    std::string reply;
    for (std::size_t end; (end = spegg.pending.find("\n\r")) != std::string::npos;) {
      const std::string line = spegg.pending.substr(0, end);
      spegg.pending.erase(0, end + 2);
      // These coefficients agree with nir when pixels are counted from 1: 900.0 + 1.5 * 1 = 901.5,
      // its a0. Changing one side means changing the other.
      if (line == "get_flash c") reply += "a0.0b1.5c900.0sf1";
      // The command word with its blank is 21 characters long, so the number starts at index 21.
      // The time applies to each later "measure" until another one is set.
      if (line.rfind("set_integration_time ", 0) == 0) spegg_time_ms = std::stod(line.substr(21));
      if (line == "measure") {
        char hex[16];
        reply += "1F ";
        for (double c : nir.acquire(spegg_time_ms, 1)) {
          // Counts are rounded and sent as hexadecimal text with a blank after each, so 200 counts
          // become "C8 ".
          std::snprintf(hex, sizeof hex, "%X ", static_cast<unsigned>(std::lround(c)));
          reply += hex;
        }
        reply += "\n";
      }
    }
    return reply;
  });
  std::string port_device = "/nonexistent/tty";
  // The lookup ignores the port number and returns what port_device holds at the time of the call.
  // The loop can thus redirect every port by assigning that one variable.
  T_QCCom32::device_of_port_number() = [&port_device](std::int32_t) { return port_device; };
  const std::map<std::string, std::string> port_of_type = {{"MiniScan", miniscan.pty.device_end},
                                                           {"Minolta CM-2600d", minolta.pty.device_end}};

  const fs::path scan_folder = fs::path(std::getenv("TMPDIR")) / "file_scan";
  fs::create_directories(scan_folder);

  const char* types[] = {"OceanOptics USB2000",  "OceanOptics NIR512", "OceanOptics Omnidriver", "tec5 USB (single)",
                         "tec5 USB (triple)",    "omt USB (single)",   "Public Lab DIY spectrometer",
                         "Minolta CM-2600d",     "MiniScan",           "zezez",
                         "Double spectrometer",  "File scan",          "Virtual array spectrometer"};
  nv_spectrometer_list list;
  for (const char* type : types) {
    list.grid_row = 0;
    const auto port = port_of_type.find(type);
    // Chosen before the device is created, since a Minolta window can probe its instrument on
    // creation. Types without an entry get a path that does not exist instead of the previous
    // device's terminal.
    port_device = port == port_of_type.end() ? "/nonexistent/tty" : port->second;
    auto* device = dynamic_cast<generic_spectrometer*>(list.new_item(type));
    ASSERT_NE(device, nullptr) << type;
    device->accept_value(1, type);
    auto* measuring = dynamic_cast<Tmain*>(device->get_subobject());
    // Set by the branches that take their own measurement. Devices that leave it false get the
    // general EmissionClick further down, if their window is a Tmain and ready.
    bool measured = false;
    if (auto* ocean = dynamic_cast<window_adapter<Tocean_main>*>(device)) {
      // Each its own simulated instrument (named by the serial number).
      if (ocean->window().serial_number.empty()) ocean->window().serial_number = file_stem(type);
      // Initialized only once the serial number is in place, because the number selects the
      // simulated instrument.
      ocean->window().Initialize_spectrometer();
    }
    if (auto* webcam = dynamic_cast<public_lab_diy_spectrometer*>(device))
    {
      // The camera has to run before the general EmissionClick below, which takes this device's
      // spectrum.
      webcam->window().start_camera(simulated_camera::camera_name);
      webcam->window().y_offset = 240;  // the simulated camera's spectrum row
    }
    if (auto* scan = dynamic_cast<miniscan_spectrometer*>(device)) {
      scan->window().serial_port.response_time = 2000;
      scan->acquire();
      measured = true;
      // Point 10 lies at 400 + 10 * 10 = 500 nm. The check also covers the conversion from the
      // percent sent to a fraction.
      EXPECT_NEAR(scan->window().y_data[10], coated_glass(500.0), 1e-4);
    }
    if (auto* cm = dynamic_cast<minolta_spectrometer*>(device)) {
      cm->window().ReflectanceClick();
      measured = true;
      // The same wavelength has another index here, as the values start at 360 nm: 360 + 10 * 14 =
      // 500.
      EXPECT_NEAR(cm->window().y_data[14], coated_glass(500.0), 1e-4);
    }
    if (auto* z = dynamic_cast<zezez*>(device)) {
      Tspegg_main& w = z->window();
      w.port_name = spegg.pty.device_end;
      w.integration_time = 20;
      ASSERT_TRUE(w.connect());
      // The simulator holds nir by reference, so the shutter set here decides what its next
      // "measure" returns.
      nir.shutter_closed = true;
      w.DarkSpectrumClick();
      nir.shutter_closed = false;
      w.EmissionClick();
      measured = true;
    }
    if (auto* pair = dynamic_cast<two_spectrometer_array*>(device)) {
      // A visible and a near-infrared spectrometer, each with its dark and
      // reference, joined at 1000 nm.
      generic_spectrometer* members[2] = {};
      const char* member_types[2] = {"OceanOptics USB2000", "OceanOptics NIR512"};
      const char* serials[2] = {"VIS0001", "NIR0001"};
      for (int m = 0; m < 2; ++m) {
        list.grid_row = 0;
        members[m] = dynamic_cast<generic_spectrometer*>(list.new_item(member_types[m]));
        ASSERT_NE(members[m], nullptr);
        members[m]->accept_value(1, m == 0 ? "Vis" : "NIR");
        auto& w = dynamic_cast<window_adapter<Tocean_main>&>(*members[m]).window();
        w.serial_number = serials[m];
        w.Initialize_spectrometer();
        // The detector is looked up by the serial number just assigned, so "ocean VIS0001" and
        // "ocean NIR0001" have separate shutters and samples.
        simulated_detector& d = simulated_instrument(std::string("ocean ") + serials[m]);
        d.shutter_closed = true;
        w.DarkSpectrumClick();
        d.shutter_closed = false;
        w.BackgroundClick();
        // The glass goes in only after the reference was taken. Placed earlier it would be part of
        // the reference too, and the ratio would lose its reflectance.
        d.sample = coated_glass;
      }
      Tdouble_spectrometer& w = pair->window();
      // 601 points from 400 to 1600 nm are 2 nm apart, so points 100 and 400 checked below are 600
      // and 1200 nm, one on each side of the transition.
      w.set_range(400.0f, 1600.0f, 601, spec_unit_type::nanometer);
      w.dev_min = 400.0f, w.dev_max = 1600.0f, w.dev_nop = 601, w.dev_spec = spec_unit_type::nanometer;
      w.initialize_subobjects();
      w.transition_editor = "1000";
      w.set_s_low(members[0]);
      w.set_s_high(members[1]);
      w.SpeedButton3Click();
      measured = true;
      EXPECT_NEAR(w.y_data[100], coated_glass(600.0), 0.01);   // from the visible one
      EXPECT_NEAR(w.y_data[400], coated_glass(1200.0), 0.01);  // from the near-infrared one
    }
    if (auto* files = dynamic_cast<file_scan_spectrometer*>(device)) {
      // Another program writes a lamp spectrum (counts) while the window waits.
      Tfile_import_raw_data_spectrometer& w = files->window();
      Tgeneric_y_field written("written");
      written.set_range(400.0f, 900.0f, 251, spec_unit_type::nanometer);
      for (std::size_t i = 0; i < written.y_data.size(); ++i) {
        const double nm = 400.0 + 2.0 * static_cast<double>(i);
        written.y_data[i] = static_cast<float>(200.0 + 30000.0 * std::exp(-std::pow((nm - 620.0) / 160.0, 2)));
      }
      // The same grid as the written spectrum, so equal indices mean equal wavelengths in the
      // comparison below.
      w.dev_min = 400.0f, w.dev_max = 900.0f, w.dev_nop = 251, w.dev_spec = spec_unit_type::nanometer;
      w.initialize_subobjects();
      w.the_path = scan_folder.string() + "/";
      w.the_filter_index = 1;
      w.spectrometer_ready = true;
      // The window calls this in place of a real pause, so the file appears during the measurement
      // and not before it. Further calls write the same file name again.
      w.wait = [&](std::uint32_t) {
        export_spectrum_from(written, (scan_folder / "scan_0001.txt").string(), 1, false, spectrum_family::form_based);
      };
      w.EmissionClick();
      measured = true;
      // Point 110 is 400 + 2 * 110 = 620 nm, the top of the lamp curve with 200 + 30000 = 30200
      // counts.
      EXPECT_NEAR(w.y_data[110], written.y_data[110], 1.0);
    }
    if (auto* virtual_device = dynamic_cast<virtual_array_spectrometer*>(device)) {
      // The virtual spectrometer measures a coated glass through its lamp and detector.
      Tvirtual_r_t& w = *virtual_device->the_virtual_spectrometer;
      // The sample's points are placed by wavenumber, and 1e7 divided by the wavenumber gives the
      // wavelength in nm that coated_glass expects.
      for (std::int32_t i = 0; i < w.sample_spectrum->no_points; ++i)
        w.sample_spectrum->y_data[static_cast<std::size_t>(i)] =
            static_cast<float>(coated_glass(1e7 / w.sample_spectrum->wavenumber_from_point(i)));
      w.light_source_formula = "C1*exp(-sqr((X-650)/300))";
      virtual_device->acquire();
      measuring = &w;
      measured = true;
      // interpol takes a wavenumber as well: 700 nm is asked for as about 14285.7.
      EXPECT_NEAR(w.interpol(1e7f / 700.0f), coated_glass(700.0), 0.02);
    }
    if (auto* tec5 = dynamic_cast<tec5_USB_triple*>(device)) {
      tec5->acquire();
    } else if (!measured && measuring && measuring->spectrometer_ready) {
      measuring->EmissionClick();  // the counts above a zero dark
    }
    vexor_object* shown = device->get_subobject();
    // For the triple device the window of channel 1 is photographed here; the controller with all
    // channels follows at the end of the pass.
    if (auto* tec5 = dynamic_cast<tec5_USB_triple*>(device)) shown = &tec5->slave(1);
    ASSERT_NE(shown, nullptr) << type;
    shown->show();
    auto* window = dynamic_cast<QWidget*>(shown->window());
    ASSERT_NE(window, nullptr) << type;
    window->resize(1000, 600);
    if (auto* field = dynamic_cast<Tgeneric_y_field*>(shown)) field->auto_scale_graphics(true, true);
    screenshot(window, file_stem(type));
    EXPECT_FALSE(window->windowTitle().isEmpty()) << type;
    shown->hide();
    // The controller's own window: a row per channel with spectrum, reference and dark.
    if (auto* tec5 = dynamic_cast<tec5_USB_triple*>(device)) {
      // "acquire 1" .. "acquire 4": darks with the light off, references with
      // it on (channel 3 sees light while 1 and 2 take their darks), then the
      // samples (transmittance on channel 3).
      for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).shutter_closed = true;
      tec5->acquire_spectrum_buffer(1);
      simulated_tec5_library::detector(3).shutter_closed = false;
      // Channels 1 and 2 must still be closed at this step. Opening them together with channel 3
      // would put lamp light into their darks.
      tec5->acquire_spectrum_buffer(2);
      for (int c = 1; c <= 2; ++c) simulated_tec5_library::detector(c).shutter_closed = false;
      tec5->acquire_spectrum_buffer(3);
      // A straight rise from 0.2 at 300 nm to 0.7 at 2500 nm.
      const auto sample = [](double nm) { return 0.2 + 0.5 * std::fabs(nm - 300.0) / 2200.0; };
      for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).sample = sample;
      tec5->acquire_spectrum_buffer(4);
      // The cast gives the slave the same pointer type as its reference and dark, which the braced
      // list needs. Each curve is scaled by itself.
      for (int c = 1; c <= 3; ++c)
        for (Tgeneric_y_field* f : {static_cast<Tgeneric_y_field*>(&tec5->slave(c)), tec5->slave(c).ref.get(),
                                    tec5->slave(c).dark.get()})
          f->auto_scale_graphics(true, true);
      tec5->view_edit();
      auto* controller = dynamic_cast<QWidget*>(tec5->the_controller()->window());
      ASSERT_NE(controller, nullptr);
      controller->resize(1200, 900);
      screenshot(controller, "driver_tec5_triple_controller");
      tec5->the_controller()->hide();
    }
  }
  // The lookup refers to the local port_device and must not outlive this test.
  T_QCCom32::device_of_port_number() = nullptr;
  fs::remove(calibration);
  fs::remove_all(scan_folder);
  unload_tec5_library();
  use_vendor_libraries(vendor_library_choice::installed);
}

// The programs install the driver windows once; the multichannel forms that
// devices show (their "Parameters" entries) must then appear as windows.
TEST(DriverWindows, MultichannelFormsShowTheirWindowInTheProgram) {
  // Counts the visible form windows of the whole program. Hidden ones are top-level widgets too,
  // hence the test for visibility; the expected numbers hold only while no other form is open.
  auto open_form_windows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<Tv_avaspec_form_window*>(w) && w->isVisible()) ++n;
    return n;
  };
  {
    // The inner block ends the form while its window is open, so the last count shows what its
    // destructor leaves behind.
    Tavaspec_multi_form_qx form("Avantes line 1");
    form.show();
    EXPECT_EQ(open_form_windows(), 1);
    form.show();  // showing again raises the same window
    EXPECT_EQ(open_form_windows(), 1);
    form.hide();
    EXPECT_EQ(open_form_windows(), 0);
    form.show();
    EXPECT_EQ(open_form_windows(), 1);
  }  // a form that ends takes its window along
  EXPECT_EQ(open_form_windows(), 0);
}
