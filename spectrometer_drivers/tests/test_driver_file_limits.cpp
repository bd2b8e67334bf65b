// The files the drivers read beside the device (a command file, the list of
// network spectrometers, wavelength tables, the hand-over file of a scan):
// each one of 2 GiB (sparse: no disk is used) is refused at once with its
// limit in the message, in a process that could not hold it, and the driver
// goes on as without the file; a file of normal size is still read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/numeric_routines.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/eta_spectrometers.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/vendor_library.h"

namespace fs = std::filesystem;

namespace {

// A sparse file of 2 GiB at p.
void write_huge(const fs::path& p) { huge_file(p.parent_path(), p.filename().c_str()); }

bool logged_refusal(const std::string& kind, const std::string& limit) {
  for (const auto& q : ui().log())
    if (refused_with(q.text, kind, limit)) return true;
  return false;
}

// A Minolta window that is not probed at creation, its command file run by hand.
struct minolta_window : Tminolta_main {
  minolta_window() : Tminolta_main(false) {}
  using Tminolta_main::run_command_file;
};

struct DriverFileLimits : ::testing::Test {
  scoped_environment environment_;
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    environment_.set("XDG_CONFIG_HOME", tmp ? tmp : ".");
    fs::create_directories(application_directory());
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    simulated_spec32_library::reset();
    error_messages_clear();
    ui().clear_log();
  }
  void TearDown() override {
    for (const auto& f : written) fs::remove(f);
    fs::remove(Tavantes_parameters::hand_over_file());
    unload_as161_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
    simulated_spec32_library::reset();
    error_messages_clear();
  }
  // A file of the application folder, removed after the test.
  std::string app_file(const std::string& name) {
    written.push_back(file_in_application_directory(name));
    return written.back();
  }
  // The USB2000's simulated detector with its wavelength polynomial.
  static simulated_detector& usb2000() {
    simulated_detector& d = simulated_instrument("ocean");
    d.configured = true;
    d.pixels = 2048;
    d.a0 = 339.4, d.a1 = 0.3778, d.a2 = -1.5e-5, d.a3 = 0.0;
    d.saturation = 4095.0;
    return d;
  }
  std::vector<std::string> written;
};

}  // namespace

TEST_F(DriverFileLimits, HugeFilesAreRefusedWithTheirLimitAndTheDriverGoesOn) {
  struct refusal {
    const char* what;
    std::function<void()> make;
    std::function<bool()> refused_and_going_on;  // run in the bounded child
    const char* kind;
    const char* limit;
  };
  const std::string ip_list = app_file("OceanOptics_network_IP_numbers.txt");
  const std::string commands = app_file("mino_huge.ser");
  const std::string master = app_file("OO_adc2000usb_master.txt");
  const std::string webcam = app_file("public lab DIY spectrometer.csv");
  const std::string eta_file = app_file("eta_wavelengths.txt");
  const std::vector<refusal> cases{
      {"command file of a Minolta", [&] { write_huge(commands); },
       [&] {
         minolta_window w;
         return !w.run_command_file("mino_huge.ser");
       },
       "command file", "1 MB"},
      {"list of network spectrometers", [&] { write_huge(ip_list); },
       [&] {
         simulated_omni_serials() = {"USB2+H01234"};
         Tocean_omni_spectrometer w;
         return w.spectrometer_ids == std::vector<std::string>{"USB2+H01234"};
       },
       "list of network spectrometers", "1 MB"},
      {"wavelength table of a USB2000", [&] { write_huge(master); },
       [&] {
         usb2000();
         ocean_usb2000 device;
         Tocean_main& w = device.window();
         // The library's polynomial instead of the file.
         return w.Initialize_spectrometer() && std::abs(w.dev_min - 339.4f) < 1e-3f;
       },
       "wavelength file", "16 MB"},
      {"wavelength table of the webcam spectrometer", [&] { write_huge(webcam); },
       [&] {
         Tpublic_lab_diy_spectrometer w;
         // The stand-in wavelengths 1 .. n of a missing file.
         return !w.wavelength.empty() && w.wavelength.front() == 1.0f && w.wavelength.back() == static_cast<float>(w.wavelength.size());
       },
       "wavelength file", "16 MB"},
      {"wavelength table of an eta", [&] { write_huge(eta_file); },
       [&] {
         Teta_main w;
         w.import_wavelengths_file = eta_file;
         const simulated_detector& d = simulated_spec32_library::detector();
         return w.Initialize_spectrometer() && w.dev_min == static_cast<float>(d.wavelength(0));
       },
       "wavelength file", "16 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    ui().clear_log();
    EXPECT_TRUE(in_bounded_child([&] { return c.refused_and_going_on() && logged_refusal(c.kind, c.limit); }))
        << "read (or not refused with its limit)";
  }
}

// The hand-over file of an Avantes scan beyond the measurement limit leaves
// the raw spectrum as it was and says why.
TEST_F(DriverFileLimits, AHugeHandOverFileLeavesTheRawSpectrum) {
  Tavantes_spectrometer w;
  const auto points = w.raw->no_points;
  write_huge(Tavantes_parameters::hand_over_file());
  EXPECT_TRUE(in_bounded_child([&] {
    w.take_avantes_data();
    const std::string all = error_messages_get_all_messages();
    return w.raw->no_points == points && refused_with(all, "measurement", "64 MB");
  }));
}

// Files of normal size are read as before.
TEST_F(DriverFileLimits, FilesOfNormalSizeAreRead) {
  std::ofstream(app_file("OceanOptics_network_IP_numbers.txt")) << "192.168.0.7\r\n";
  simulated_omni_serials() = {"USB2+H01234"};
  Tocean_omni_spectrometer omni;
  EXPECT_EQ(omni.spectrometer_ids, (std::vector<std::string>{"USB2+H01234", "192.168.0.7"}));

  {
    std::ofstream out(app_file("public lab DIY spectrometer.csv"));
    for (int p = 0; p < 640; ++p) out << 380.0 + 0.5 * p << ",0\n";
  }
  Tpublic_lab_diy_spectrometer webcam;
  ASSERT_FALSE(webcam.wavelength.empty());
  EXPECT_FLOAT_EQ(webcam.wavelength.front(), 380.0f);

  const std::string eta_file = app_file("eta_wavelengths.txt");
  {
    std::ofstream out(eta_file);
    for (int p = 0; p < 1024; ++p) out << 300.0 + 0.5 * p << "\n";
  }
  Teta_main eta;
  eta.import_wavelengths_file = eta_file;
  ASSERT_TRUE(eta.Initialize_spectrometer());
  EXPECT_FLOAT_EQ(eta.dev_min, 300.0f);
  EXPECT_FALSE(logged("wavelength file"));
}
