#pragma once
// The windows of the material window tests, as the program has them for
// materials: the object windows, spectra and the material windows with their
// term forms and gas dialog; and, after the last test, no term form, gas
// dialog or report window left behind. For add_window_test_environment
// (core/tests/window_test_environment.h).

#include "core/gui/object_window.h"
#include "core/workbook_service.h"
#include "optical_constants/gas.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/susceptibility_terms.h"
#include "spectra/gui/field_windows.h"

inline void install_material_test_windows() {
  install_object_windows();
  install_spectra_windows();
  install_material_windows();
}

inline void remove_material_test_windows() {
  set_term_dialog_runner({});
  set_gas_dialog_handler({});
  set_report_window(nullptr);
}
