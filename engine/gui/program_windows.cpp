/*
 * Calls the window installers of the program's subsystems one after the other, starting with the
 * core object windows.
 */
#include "engine/gui/program_windows.h"

#include "acquisition/gui/spectrometer_window.h"
#include "core/gui/object_window.h"
#include "engine/gui/device_list_window.h"
#include "engine/gui/tool_dialogs.h"
#include "fitting/gui/slider_window.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "layers/gui/layer_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "simulation/gui/data_factory_window.h"
#include "simulation/gui/distribution_windows.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "views/gui/view_page_window.h"

// A subsystem's windows are available to the callers of this function only if its installer is in
// the list. No flag guards against a second call: each call runs all the installers again.
void install_program_windows() {
  install_object_windows();
  install_spectra_windows();
  install_view_windows();
  install_device_list_window();
  install_int_quant_windows();
  install_distribution_windows();
  install_data_factory_window();
  install_material_windows();
  install_layer_windows();
  install_acquisition_windows();
  install_driver_windows();
  install_fitting_windows();
  install_simulation_windows();
  install_tool_dialogs();
}
