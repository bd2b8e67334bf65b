// Every driver device opens its window offscreen after a measurement on its
// simulated library (or with its own content where it has no library), and
// the window is photographed into screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "acquisition/gui/spectrometer_window.h"
#include "acquisition/nv_spectrometer_list_unit.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/QCCom32.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/ocean_main_unit.h"
#include "spectrometer_drivers/public_lab_diy_spectrometer_unit.h"
#include "spectrometer_drivers/tec5_main_unit.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

[[maybe_unused]] const auto* const qt_env = ::testing::AddGlobalTestEnvironment(
    new qt_test_environment<QApplication>("test_driver_windows_gui",
                                          [] {
                                            install_object_windows();
                                            install_spectra_windows();
                                            install_acquisition_windows();
                                          },
                                          [] { set_object_window_factory(nullptr); }));

std::string file_stem(std::string type) {
  for (char& c : type)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return "driver_" + type;
}

}  // namespace

TEST(DriverWindowsGui, EveryDeviceWindowOpensWithItsMeasurement) {
  register_driver_device_types();
  use_vendor_libraries(vendor_library_choice::simulated);
  reset_simulated_instruments();
  unload_tec5_library();
  T_QCCom32::device_of_port_number() = [](std::int32_t n) { return "/nonexistent/tty" + std::to_string(n); };
  const char* types[] = {"OceanOptics USB2000",  "OceanOptics NIR512", "OceanOptics Omnidriver", "tec5 USB (single)",
                         "tec5 USB (triple)",    "omt USB (single)",   "Public Lab DIY spectrometer",
                         "Minolta CM-2600d",     "MiniScan",           "zezez",
                         "Double spectrometer",  "File scan",          "Virtual array spectrometer"};
  nv_spectrometer_list list;
  for (const char* type : types) {
    list.grid_row = 0;
    auto* device = dynamic_cast<generic_spectrometer*>(list.new_item(type));
    ASSERT_NE(device, nullptr) << type;
    device->accept_value(1, type);
    if (auto* ocean = dynamic_cast<window_adapter<Tocean_main>*>(device)) ocean->window().Initialize_spectrometer();
    if (auto* webcam = dynamic_cast<public_lab_diy_spectrometer*>(device))
    {
      webcam->window().start_camera(simulated_camera::camera_name);
      webcam->window().y_offset = 240;  // the simulated camera's spectrum row
    }
    if (auto* tec5 = dynamic_cast<tec5_USB_triple*>(device)) {
      tec5->acquire();
    } else if (auto* w = dynamic_cast<Tmain*>(device->get_subobject()); w && w->spectrometer_ready) {
      w->EmissionClick();  // the counts above a zero dark
    }
    vexor_object* shown = device->get_subobject();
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
      tec5->acquire_spectrum_buffer(2);
      for (int c = 1; c <= 2; ++c) simulated_tec5_library::detector(c).shutter_closed = false;
      tec5->acquire_spectrum_buffer(3);
      const auto sample = [](double nm) { return 0.2 + 0.5 * std::fabs(nm - 300.0) / 2200.0; };
      for (int c = 1; c <= 3; ++c) simulated_tec5_library::detector(c).sample = sample;
      tec5->acquire_spectrum_buffer(4);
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
  T_QCCom32::device_of_port_number() = nullptr;
  unload_tec5_library();
  use_vendor_libraries(vendor_library_choice::installed);
}
