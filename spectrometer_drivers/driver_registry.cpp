// The device types of the spectrometer drivers in the device registry.
#include <mutex>

#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/avantes_usb2.h"
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"
#include "spectrometer_drivers/avantes_nir.h"
#include "spectrometer_drivers/avantes_multichannel_devices.h"
#include "spectrometer_drivers/double_spectrometer.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/eta_2005.h"
#include "spectrometer_drivers/raw_data_file_spectrometer.h"
#include "spectrometer_drivers/miniscan.h"
#include "spectrometer_drivers/minolta_spectrophotometers.h"
#include "spectrometer_drivers/webcam_spectrometer.h"
#include "spectrometer_drivers/nir_serial_spectrometer.h"
#include "spectrometer_drivers/ocean_ooidrv.h"
#include "spectrometer_drivers/ocean_omnidriver.h"
#include "spectrometer_drivers/omt_spectrometer.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "spectrometer_drivers/virtual_spectrometer.h"

// May be called repeatedly and from several threads: call_once runs the list a single time, and a
// second caller waits until the first has finished. If a registration throws, the flag stays unset
// and the next call starts again at the first entry.
void register_driver_device_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A new driver family needs its call inside this lambda; placed outside, it would run again at
    // each call.
    register_device_types();
    register_virtual_device_types();
    register_ocean_device_types();
    register_omni_device_type();
    register_tec5_device_types();
    register_omt_device_type();
    register_miniscan_device_types();
    register_minolta_device_types();
    register_zezez_device_type();
    // Adds a creation step to the device list besides the type, so running it twice would register
    // that step twice.
    register_double_device_type();
    register_file_scan_device_type();
    register_webcam_device_type();
    register_avantes_multichannel_device_types();
    register_avantes_usb2_device_types();
    register_avantes_vis_nir_device_type();
    register_avantes_nir_device_type();
    register_eta_device_types();
    register_avantes_vis_device_type();
  });
}
