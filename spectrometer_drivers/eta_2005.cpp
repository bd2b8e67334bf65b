/*
 * Drives the ETA window through the specdrv library instead of spec32. Initialisation opens a
 * device by port and serial number, reads its pixel grid, passes the settings on and leaves a
 * handle that raw_spectrum measures with. The handle is 0 while no device is open, and
 * spectrometer_ready turns true only after the whole chain has passed. Dialog entries and stored
 * configurations supply port and serial number, which take effect at the next initialisation.
 */
#include "spectrometer_drivers/eta_2005.h"

#include "spectrometer_drivers/device_type_registration.h"

#include <algorithm>

#include "core/stream_strings.h"
#include "core/type_registry.h"

Teta_2005::Teta_2005(std::string caption) : Teta_main(std::move(caption)) {
  serial_number = "000000";
  connection_port = 1;
  eta_handle = 0;
}

// This body runs before the members are destroyed, so specdrv is still loaded when the handle is
// closed.
Teta_2005::~Teta_2005() {
  if (specdrv && eta_handle != 0) specdrv->ETASpec_Close(eta_handle);
  eta_handle = 0;  // the base has no spec32 handle to close
}

// Can be repeated: the library is loaded once and kept, while an earlier handle is closed before a
// new one is requested.
bool Teta_2005::Initialize_spectrometer() {
  if (!specdrv) specdrv = load_specdrv_library();
  if (!specdrv) {
    spectrometer_ready = false;
    message(library_missing_text(object_name, specdrv_name));
    return false;
  }
  if (eta_handle != 0) specdrv->ETASpec_Close(eta_handle);
  eta_handle = 0;
  spectrometer_ready = false;
  specdrv->ETASpec_ScanDevices(connection_port);
  specdrv->ETASpec_GetNumDevices();
  // Every step must succeed: a device that was not identified, or whose
  // pixels, wavelengths or settings could not be set, is not ready.
  bool ok = false;
  // Widens each char to one UTF-16 unit, which keeps ASCII serial numbers intact. The string is a
  // named object because the library receives a pointer into it.
  const std::u16string serial(serial_number.begin(), serial_number.end());
  const std::int16_t handle = specdrv->ETASpec_InitParams2(connection_port, serial.c_str());
  if (handle < 1) {
    message("Error! Spectrometer not identified.");
  } else {
    eta_handle = handle;
    // A failed EEPROM load is reported but does not end the chain; ok depends on the steps after
    // it.
    if (specdrv->ETASpec_LoadParametersEEPROM(eta_handle) != 0)
      message("Error! Parameter from spectrometer EPROM could not be loaded.");
    std::int32_t pixels = 0;
    // Two pixels are the least that give a range with two ends; the upper limit is the length of
    // the fixed wavelengths array.
    if (specdrv->ETASpec_GetNumberOfPixel(eta_handle, pixels) != 0 || pixels < 2) {
      message("Error! Number of pixels undetermined.");
    } else if (pixels > eta_array_size) {
      // dev_nop is assigned in the condition, before the wavelengths are read, so it keeps the new
      // count even if that call fails.
      message("Error! The spectrometer has " + std::to_string(pixels) + " pixels; at most " +
              std::to_string(eta_array_size) + " are supported.");
    } else if (dev_nop = pixels; specdrv->ETASpec_GetWavelengths(eta_handle, wavelengths) != 0) {
      message("Error getting wavelengths information!");
    } else {
      // The range runs from the first to the last used pixel: with 1024 pixels, from
      // wavelengths[0] to wavelengths[1023]. It has to be set before the window's spectra are
      // re-created on this grid.
      dev_min = static_cast<float>(wavelengths[0]);
      dev_max = static_cast<float>(wavelengths[static_cast<std::size_t>(dev_nop - 1)]);
      dev_spec = spec_unit_type::nanometer;
      wavelength_handling();
      initialize_subobjects();
      if (specdrv->ETASpec_SetIntegrationTime(eta_handle, integration_time) != 0)
        message("Error! Integration time could not be passed to spectrometer.");
      else if (specdrv->ETASpec_SetAveraging(eta_handle, scan_averaging) != 0)
        message("Error! Scan averaging could not be passed to spectrometer.");
      else
        ok = true;
    }
  }
  // On a late failure the handle stays open; the next initialisation or the destructor closes it.
  spectrometer_ready = ok;
  if (!ok) message("Initialization of spectrometer failed!");
  return ok;
}

// Adds up the passes, at least one even for spectrum_averaging 0. A failed pass adds nothing and
// the loop goes on: with 4 passes and an error in the second, sum holds three spectra.
void Teta_2005::raw_spectrum() {
  const std::int32_t n = std::clamp(raw->no_points, 0, eta_array_size);
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  for (int pass = 0; pass < std::max<int>(spectrum_averaging, 1); ++pass) {
    if (!specdrv) break;
    std::int16_t code = specdrv->ETASpec_Measurement(eta_handle, 1);
    if (code != 0) {
      type_of_error = code;
      message("Error recording a spectrum. Code: " + std::to_string(code));
      continue;
    }
    code = specdrv->ETASpec_GetSpectrum(eta_handle, 1, the_data);
    if (code != 0) {
      message("Error! No valid data received. Code: " + std::to_string(code));
      continue;
    }
    add_spectrum(sum, the_data);
  }
  finish_raw_spectrum(sum);
}

Teta_main::parameter_request Teta_2005::parameter_dialog_request() const {
  parameter_request r = Teta_main::parameter_dialog_request();
  r.specdrv = true;
  r.entries.serial_number = serial_number;
  switch (connection_port) {
    case 0: r.entries.port = "No hardware"; break;
    case 1: r.entries.port = "USB port"; break;
    case 2: r.entries.port = "Serial port"; break;
    default: r.entries.port = "Com 1"; break;  // not in the list: OK keeps the port
  }
  return r;
}

// Returns the fault text, or an empty string on success. The common entries are checked before
// anything is assigned, so a rejected dialog leaves port and serial number as they were.
std::string Teta_2005::apply_parameter_entries(const parameter_entries& e) {
  common_values v;
  if (std::string fault = read_common_entries(e, v); !fault.empty()) return fault;
  const std::string port = trim(e.port);
  if (port == "USB port") connection_port = 1;
  if (port == "Serial port") connection_port = 2;
  if (port == "No hardware") connection_port = 3;
  serial_number = e.serial_number;
  apply_common_values(v);
  return {};
}

void Teta_2005::store_config(object_stream& s) {
  Teta_main::store_config(s);
  save_string_to_stream(serial_number, s);
  s.write_i32(connection_port);
}

// Reads in the order store_config writes: base block, serial number, port.
void Teta_2005::load_config(object_stream& s) {
  Teta_main::load_config(s);
  serial_number = load_string_from_stream(s);
  connection_port = s.read_i32();
}

// The window must be a Teta_2005, since the_eta_2005() casts to it without a check.
eta_2005_spectrometer::eta_2005_spectrometer(void* parent_window)
    : eta_spectrometer(parent_window, std::make_unique<Teta_2005>()) {
  type_spec = "Eta-Optik 2005";
  channel_names = {"Corrected spectrum"};
}


void register_eta_device_types() {
  add_device<eta_spectrometer>("Eta-Optik reflectance");
  add_device<eta_spectrometer_t>("Eta-Optik transmittance");
  add_device<eta_2005_spectrometer>("Eta-Optik 2005");
  // The short name of older device lists; such a device stores itself under
  // the long name.
  add_device<eta_2005_spectrometer>("Eta 2005");
}
