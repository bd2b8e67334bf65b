// Every driver device type is known to the device list, survives a save and
// a load with its settings, and a device whose vendor library is missing
// says so and leaves its spectrum alone instead of making one up.
#include <gtest/gtest.h>

#include <algorithm>

#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/tests/stream_test_support.h"
#include "core/type_registry.h"
#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/double_spectrometer.h"
#include "spectrometer_drivers/raw_data_file_spectrometer.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/omt_spectrometer.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/eta_2005.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/nir_serial_spectrometer.h"

namespace {

// Creates the driver devices in a list, stores and reloads them, and checks what they report when
// their vendor library is not installed. Positions in the list follow this table, so the literal
// indices in the first test depend on its order. The fixture selects the installed libraries and
// diverts the serial ports for each test. Messages are checked through told(), which searches the
// shared log, so a test clears the log just before the step whose messages it wants to judge.
const char* const driver_types[] = {
    "Ocean Optics reflectance", "Ocean Optics transmittance", "OceanOptics NIR512", "OceanOptics USB2000",
    "OceanOptics USB4000", "OceanOptics ADC1000USB", "OceanOptics Omnidriver", "MiniScan", "MiniScan (customer 1)",
    "Minolta CM-2600d", "Minolta CM-2002", "omt USB (single)", "Public Lab DIY spectrometer", "tec5 USB (single)",
    "tec5 USB (double)", "tec5 USB (triple)", "tec5 (integrating sphere)", "tec5 (integrating sphere, R)", "zezez",
    "Double spectrometer", "File scan", "Virtual array spectrometer", "Get simulated spectrum",
    "Eta-Optik reflectance", "Eta-Optik transmittance", "Eta-Optik 2005", "Avantes Vis"};

struct DriverTypes : ::testing::Test {
  void SetUp() override {
    // new_item can create a type only once it is registered. This runs before each test, so
    // repeated registration in one process has to be harmless.
    register_driver_device_types();
    use_vendor_libraries(vendor_library_choice::installed);
    // Drops a tec5 library left loaded by an earlier test; otherwise the attempt to load it, and
    // its message, might not happen again.
    unload_tec5_library();
    // Serial ports point nowhere, so no test opens a port of this machine.
    T_QCCom32::device_of_port_number() = [](std::int32_t n) { return "/nonexistent/tty" + std::to_string(n); };
    program_object_version = current_object_generation;
    ui().clear_log();
  }
  void TearDown() override { T_QCCom32::device_of_port_number() = nullptr; }

  // True if any log entry contains the piece. The log is held in a local so that begin and end
  // belong to the same container.
  static bool told(const std::string& piece) {
    const auto log = ui().log();
    return std::any_of(log.begin(), log.end(), [&](const auto& q) { return q.text.find(piece) != std::string::npos; });
  }
};

TEST_F(DriverTypes, EveryTypeIsCreatedStoredAndLoadedWithItsSettings) {
  nv_spectrometer_list list;
  for (const char* type : driver_types) {
    // Row 0 makes new_item append, so device(i) matches driver_types[i].
    list.grid_row = 0;
    ASSERT_NE(list.new_item(type), nullptr) << type;
  }
  ASSERT_EQ(list.device_count(), static_cast<int>(std::size(driver_types)));
  for (int i = 0; i < list.device_count(); ++i) {
    EXPECT_EQ(list.device(i)->type_spec, driver_types[i]);
    // The Omnidriver device alone starts with automatic acquisition off. The std::string makes
    // this a comparison of text, not of pointers.
    EXPECT_EQ(list.device(i)->acquire_at_automation_steps, std::string(driver_types[i]) != "OceanOptics Omnidriver")
        << driver_types[i];
    EXPECT_TRUE(list.device(i)->accept_value(1, "Device " + std::to_string(i)));
    // Field 1 is the name and can be edited; field 2 has to refuse the input.
    EXPECT_FALSE(list.device(i)->accept_value(2, "x"));
  }
  // A setting of each family that only its own stored block carries.
  auto& ocean = dynamic_cast<ocean_usb4000&>(*list.device(4)).window();
  ocean.integration_time = 250;
  ocean.spectrum_averaging = 1000;
  ocean.scan_averaging = 32;
  ocean.the_com_port = "COM3";
  ocean.serial_number = "USB4C01234";
  ocean.average_pixels = 3;
  auto& miniscan = dynamic_cast<miniscan_spectrometer&>(*list.device(7)).window();
  // Only the number is stored and compared; the diverted port names keep it from reaching real
  // hardware.
  miniscan.serial_port.nPort = 4;
  auto& mirror = *dynamic_cast<miniscan_spectrometer_c1&>(*list.device(8)).window().rs;
  // Keeps the length of the array and changes only its values, so one element read back later,
  // y_data[5], can stand for the whole.
  mirror.y_data.assign(mirror.y_data.size(), 0.9f);
  auto& webcam = dynamic_cast<public_lab_diy_spectrometer&>(*list.device(12)).window();
  webcam.y_offset = 222;
  webcam.no_scans = 4;
  auto& tec5 = dynamic_cast<tec5_USB_single&>(*list.device(13)).window();
  tec5.int_time = 42;
  tec5.my_channel = 2;
  // The triple device keeps settings in two places, its controller and its slaves, so one of each
  // is changed.
  auto& triple = dynamic_cast<tec5_USB_triple&>(*list.device(15));
  triple.the_controller()->graphics_options = {"raw signals"};
  triple.slave(3).averaging = 7;
  auto& spegg = dynamic_cast<zezez&>(*list.device(18)).window();
  spegg.port_name = "/nonexistent/spegg";
  spegg.integration_time = 40;
  spegg.averaging = 3;
  auto& joined = dynamic_cast<two_spectrometer_array&>(*list.device(19)).window();
  // Entered as text here but checked after loading as the number 750.0f, so the round trip also
  // covers the conversion.
  joined.transition_editor = "750";
  // These links point to other devices of the same list. After loading they must lead to positions
  // 4 and 13 of the new list, not to the old objects.
  joined.set_s_low(list.device(4));
  joined.set_s_high(list.device(13));
  auto& file_scan = dynamic_cast<file_scan_spectrometer&>(*list.device(20)).window();
  file_scan.the_path = "/data/scans/";
  file_scan.the_filter_index = 3;

  object_stream out;
  list.store_config(out);
  const auto bytes = out.take_bytes();

  // From here on the log holds only what loading reports, which the two told() checks further down
  // rely on.
  ui().clear_log();
  nv_spectrometer_list back("back");
  // The loaders read the generation from this global, so it must equal the one the bytes were
  // written with.
  file_object_version = current_object_generation;
  object_stream in(bytes);
  back.load_config(in);
  // Each device must read exactly as many bytes as it wrote. A surplus or missing field would
  // shift all blocks after it or leave bytes over.
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(back.device_count(), list.device_count());
  for (int i = 0; i < back.device_count(); ++i) {
    EXPECT_EQ(back.device(i)->type_spec, driver_types[i]);
    EXPECT_EQ(back.device(i)->name, "Device " + std::to_string(i));
  }
  const auto& ocean2 = dynamic_cast<ocean_usb4000&>(*back.device(4)).window();
  EXPECT_EQ(ocean2.integration_time, 250);
  EXPECT_EQ(ocean2.spectrum_averaging, 1000);
  EXPECT_EQ(ocean2.scan_averaging, 32);
  EXPECT_EQ(ocean2.the_com_port, "COM3");
  EXPECT_EQ(ocean2.serial_number, "USB4C01234");
  EXPECT_EQ(ocean2.average_pixels, 3);
  EXPECT_EQ(dynamic_cast<miniscan_spectrometer&>(*back.device(7)).window().serial_port.nPort, 4);
  EXPECT_FLOAT_EQ(dynamic_cast<miniscan_spectrometer_c1&>(*back.device(8)).window().rs->y_data[5], 0.9f);
  EXPECT_EQ(dynamic_cast<public_lab_diy_spectrometer&>(*back.device(12)).window().y_offset, 222);
  EXPECT_EQ(dynamic_cast<public_lab_diy_spectrometer&>(*back.device(12)).window().no_scans, 4);
  EXPECT_EQ(dynamic_cast<tec5_USB_single&>(*back.device(13)).window().int_time, 42);
  EXPECT_EQ(dynamic_cast<tec5_USB_single&>(*back.device(13)).window().my_channel, 2);
  auto& triple2 = dynamic_cast<tec5_USB_triple&>(*back.device(15));
  EXPECT_EQ(triple2.the_controller()->graphics_options, std::vector<std::string>{"raw signals"});
  EXPECT_EQ(triple2.slave(3).averaging, 7);
  // The name is built from the loaded device name, "Device 15", and the slave's number; the test
  // never set it.
  EXPECT_EQ(triple2.slave(2).object_name, "Device 15 channel 2");
  const auto& spegg2 = dynamic_cast<zezez&>(*back.device(18)).window();
  EXPECT_EQ(spegg2.port_name, "/nonexistent/spegg");
  EXPECT_EQ(spegg2.integration_time, 40);
  EXPECT_EQ(spegg2.averaging, 3);
  EXPECT_TRUE(told("not connected"));
  auto& joined2 = dynamic_cast<two_spectrometer_array&>(*back.device(19)).window();
  EXPECT_FLOAT_EQ(joined2.transition, 750.0f);
  EXPECT_EQ(joined2.position_in_list_s_low(), 4);
  EXPECT_EQ(joined2.position_in_list_s_high(), 13);
  const auto& file2 = dynamic_cast<file_scan_spectrometer&>(*back.device(20)).window();
  EXPECT_EQ(file2.the_path, "/data/scans/");
  EXPECT_EQ(file2.the_filter_index, 3);
  EXPECT_TRUE(told("Acquiring a new spectrum will delete all files in the folder /data/scans/!"));
}

TEST_F(DriverTypes, AveragingWordAndOldGenerations) {
  Tocean_main w;
  w.spectrum_averaging = 1000;
  w.scan_averaging = 32;
  // Below 2.37 the block ends in integration time, averaging word, baud
  // rate, 11 port bytes and channel.
  const auto bytes = stored(w, 2.37f);
  // The 17 bytes counted back are the 2 of the averaging word, the 11 port bytes and 4 for baud
  // rate and channel together.
  const std::size_t at = bytes.size() - 17;
  // Both averaging numbers share one word, low byte first: (32 - 1) * 1000 + (1000 - 1) = 31999,
  // stored as 0xFF, 0x7C. This still fits a signed 16-bit number, whose limit is 32767.
  EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), 31999);

  // A window of generation 2.37 has no fan ... serial number fields.
  w.fan_enabled = false;
  w.serial_number = "X";
  Tocean_main back;
  load_at(back, bytes, 2.37f);
  EXPECT_TRUE(back.fan_enabled);
  EXPECT_EQ(back.serial_number, "");
  // Unpacked from the shared word: 31999 mod 1000 is 999, plus 1 gives 1000.
  EXPECT_EQ(back.spectrum_averaging, 1000);
}

TEST_F(DriverTypes, TheShortEtaNameMakesTheEta2005DeviceThatStoresItsLongName) {
  nv_spectrometer_list list;
  list.grid_row = 0;
  vexor_object* made = list.new_item("Eta 2005");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<eta_2005_spectrometer*>(made), nullptr);
  // The short name serves only for creation. The device carries the long name, the one listed in
  // driver_types, so a stored list needs no knowledge of the alias.
  EXPECT_EQ(list.device(0)->type_spec, "Eta-Optik 2005");
}

TEST_F(DriverTypes, DevicesWithoutTheirLibrarySayItAndGiveNoSpectrum) {
  nv_spectrometer_list list;
  // The test counts on a computer where none of these vendor libraries is installed.
  for (const char* type : {"OceanOptics USB2000", "OceanOptics Omnidriver", "tec5 USB (single)", "omt USB (single)",
                           "tec5 USB (triple)", "Public Lab DIY spectrometer", "Eta-Optik reflectance", "Eta-Optik 2005", "Avantes Vis"}) {
    list.grid_row = 0;
    list.new_item(type);
  }
  // This message comes from creating the tec5 devices, not from acquiring, so it must be checked
  // before the loop clears the log.
  EXPECT_TRUE(told("Loading of tec5 DLL failed! No measurement with tec5 hardware possible ..."));
  for (int i = 0; i < list.device_count(); ++i) {
    generic_spectrometer& d = *list.device(i);
    // Cleared for each device, so that a message from the previous one cannot satisfy the checks
    // below.
    ui().clear_log();
    d.acquire();
    std::vector<float> data;
    float lo = 0, hi = 0;
    std::int32_t n = 0;
    spec_unit_type unit{};
    d.export_spectrum(lo, hi, n, unit, data, 1);
    // all_of is true on an empty vector, so a device may export either nothing or only zeros.
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](float v) { return v == 0.0f; })) << d.type_spec;
    EXPECT_FALSE(told("Generating simulated data")) << d.type_spec;
    // The drivers use two wordings for a missing library, and either one is accepted.
    EXPECT_TRUE(told("is not installed on this computer") || told("is not available at present")) << d.type_spec;
  }
}

}  // namespace
