// The device types of the spectrometer drivers in the device registry.
#include <mutex>

#include "spectrometer_drivers/avantes_main.h"
#include "spectrometer_drivers/avantes_main_usb2_unit.h"
#include "spectrometer_drivers/avantes_main_usb2_vis_nir_unit.h"
#include "spectrometer_drivers/avantes_nir.h"
#include "spectrometer_drivers/avantes_multichannel_devices.h"
#include "spectrometer_drivers/double_spectrometer_unit.h"
#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/eta_2005_unit.h"
#include "spectrometer_drivers/file_import_raw_data_unit.h"
#include "spectrometer_drivers/miniscan_vexor.h"
#include "spectrometer_drivers/minolta_main_unit.h"
#include "spectrometer_drivers/public_lab_diy_spectrometer_unit.h"
#include "spectrometer_drivers/zezez_main_unit.h"
#include "spectrometer_drivers/ocean_main_unit.h"
#include "spectrometer_drivers/ocean_omni_spectrometer_unit.h"
#include "spectrometer_drivers/omt_main_unit.h"
#include "spectrometer_drivers/tec5_main_unit.h"
#include "spectrometer_drivers/virtual_r_t_unit.h"

void register_driver_device_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_device_types();
    register_virtual_device_types();
    register_ocean_device_types();
    register_omni_device_type();
    register_tec5_device_types();
    register_omt_device_type();
    register_miniscan_device_types();
    register_minolta_device_types();
    register_zezez_device_type();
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
