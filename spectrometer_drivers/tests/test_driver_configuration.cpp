// An engine configuration whose device list holds one device of every
// driver type is saved, loaded by a second engine, acquires on the
// simulated libraries and is saved again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/tests/stream_test_support.h"
#include "engine/engine_model.h"
#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/vendor_library.h"

namespace fs = std::filesystem;

namespace {

// Takes one device of each listed type through a full round: a first engine creates and saves
// them, a second loads the file, measures on some and saves again, and a third loads that second
// file. List positions follow this table, so the literal indices in the test name particular types
// and must move with any change of order. The library choice and the port naming are shared by the
// process, so they are set at the start and put back at the end.
const char* const types[] = {
    "Ocean Optics reflectance", "Ocean Optics transmittance", "OceanOptics NIR512", "OceanOptics USB2000",
    "OceanOptics USB4000", "OceanOptics ADC1000USB", "OceanOptics Omnidriver", "MiniScan", "MiniScan (customer 1)",
    "Minolta CM-2600d", "Minolta CM-2002", "omt USB (single)", "Public Lab DIY spectrometer", "tec5 USB (single)",
    "tec5 USB (double)", "tec5 USB (triple)", "tec5 (integrating sphere)", "tec5 (integrating sphere, R)", "zezez",
    "Double spectrometer", "File scan"};

}  // namespace

TEST(DriverConfiguration, OneDeviceOfEachTypeLoadsAcquiresAndSaves) {
  use_vendor_libraries(vendor_library_choice::simulated);
  reset_simulated_instruments();
  unload_tec5_library();
  // Port 4, for example, becomes /nonexistent/tty4, so a serial driver cannot open a port of the
  // machine.
  T_QCCom32::device_of_port_number() = [](std::int32_t n) { return "/nonexistent/tty" + std::to_string(n); };
  program_object_version = current_object_generation;
  const fs::path folder = fs::path(std::getenv("TMPDIR")) / "driver_configuration";
  fs::create_directories(folder);
  const std::string first = (folder / "devices.oqd").string(), second = (folder / "devices_again.oqd").string();
  {
    // This engine is gone before the next one loads, so the settings can reach it only through the
    // file.
    TVEXOR_98_main engine;
    for (const char* type : types) {
      // With grid_row at 0 a new device goes to the end of the list, which keeps device(i) in step
      // with types[i].
      engine.the_spectrometers->grid_row = 0;
      auto* d = dynamic_cast<generic_spectrometer*>(engine.the_spectrometers->new_item(type));
      ASSERT_NE(d, nullptr) << type;
      // The count already includes the new device, so the names run from "Device 1" to "Device
      // 21". They must differ, because object_command finds its device by name.
      d->accept_value(1, std::string("Device ") + std::to_string(engine.the_spectrometers->device_count()));
    }
    dynamic_cast<ocean_usb4000&>(*engine.the_spectrometers->device(4)).window().integration_time = 20;
    ASSERT_TRUE(engine.save_configuration_file(first));
  }
  TVEXOR_98_main engine;
  ASSERT_TRUE(engine.load_configuration_file(first));
  nv_spectrometer_list& list = *engine.the_spectrometers;
  ASSERT_EQ(list.device_count(), static_cast<int>(std::size(types)));
  for (int i = 0; i < list.device_count(); ++i) EXPECT_EQ(list.device(i)->type_spec, types[i]);
  // Loading initialised the Ocean driver: its window is ready on the detector's range.
  auto& usb4000 = dynamic_cast<ocean_usb4000&>(*list.device(4)).window();
  EXPECT_TRUE(usb4000.spectrometer_ready);
  EXPECT_EQ(usb4000.integration_time, 20);
  // The test never sets this number; it comes from the driver's initialisation during loading.
  EXPECT_EQ(usb4000.dev_nop, 3648);
  // The vendor devices measure through the device list's script commands.
  for (int i : {3, 4, 11, 13, 15}) {
    ui().clear_log();
    EXPECT_TRUE(list.object_command(list.device(i)->name, "acquire")) << types[i];
    float lo = 0, hi = 0;
    std::int32_t n = 0;
    spec_unit_type unit{};
    std::vector<float> data;
    list.device(i)->export_spectrum(lo, hi, n, unit, data, 1);
    // any_of is false on an empty vector, so a device that exports nothing fails here just like
    // one that gives only zeros.
    EXPECT_TRUE(std::any_of(data.begin(), data.end(), [](float v) { return v != 0.0f; })) << types[i];
  }
  ASSERT_TRUE(engine.save_configuration_file(second));
  TVEXOR_98_main third;
  EXPECT_TRUE(third.load_configuration_file(second));
  EXPECT_EQ(third.the_spectrometers->device_count(), static_cast<int>(std::size(types)));
  fs::remove_all(folder);
  T_QCCom32::device_of_port_number() = nullptr;
  unload_tec5_library();
  use_vendor_libraries(vendor_library_choice::installed);
}
