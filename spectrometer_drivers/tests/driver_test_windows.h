#pragma once
// The windows of the driver window tests, as the program has them for
// devices: the object windows, spectra, the acquisition windows and the
// drivers' windows and dialogs; and, after the last test, none of the
// drivers' dialogs left behind. For add_window_test_environment
// (core/tests/window_test_environment.h).

#include "acquisition/gui/spectrometer_window.h"
#include "core/gui/object_window.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/avaspec_multichannel.h"
#include "spectrometer_drivers/avsmain_qx.h"
#include "spectrometer_drivers/eta_spectrometers.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/omt_spectrometer.h"

inline void install_driver_test_windows() {
  install_object_windows();
  install_spectra_windows();
  install_acquisition_windows();
  install_driver_windows();
}

inline void remove_driver_test_windows() {
  Tocean_main::parameter_dialog() = nullptr;
  Tomt_main::parameter_dialog() = nullptr;
  Teta_main::parameter_dialog() = nullptr;
  Tavantes_parameters::hardware_dialog() = nullptr;
  Tavantes_main_usb2_vis_nir::parameter_dialog() = nullptr;
  avaspec_form_window_opener() = nullptr;
}
