#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"

#include <algorithm>
#include <random>

#include "core/timing.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

shared_library_holder<avaspec_library>& loaded() {
  static shared_library_holder<avaspec_library> l;
  return l;
}

}  // namespace

// The simulation, or the installed as5216 library (looked up once until it
// is unloaded); without either the forms find no library and say so.
avaspec_library* as5216_entry_points() {
  return loaded().entry_points<simulated_as5216_library>([] { return open_installed_avaspec_library("as5216"); });
}

void unload_as5216_library() {
  loaded().unload();
}

std::function<void(as5216_setting)>& as5216_setting_window_opener() {
  static std::function<void(as5216_setting)> opener;
  return opener;
}

simulated_as5216_library* simulated_as5216() { return dynamic_cast<simulated_as5216_library*>(loaded().held()); }

std::string as5216_status_text(std::uint8_t status) {
  static const char* const texts[] = {"UNKNOWN", "AVAILABLE", "IN_USE_BY_APPLICATION", "IN_USE_BY_OTHER"};
  return status < 4 ? texts[status] : "??????";
}

simulated_as5216_library::simulated_as5216_library() {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    devices[i].identity.SerialNumber = "080600" + std::to_string(i + 1) + "U1";
    devices[i].identity.UserFriendlyName = "AvaSpec-2048USB2 " + std::to_string(i + 1);
    devices[i].ethernet = false;
    configure_from_detector(i);
  }
}

std::int32_t simulated_as5216_library::AVS_Init(std::int16_t port) {
  // USB only.
  return port == avs_port_usb ? simulated_avaspec_library::AVS_Init(port) : 0;
}

std::int32_t simulated_as5216_library::AVS_SetDigOut(std::int32_t handle, std::uint8_t port, std::uint8_t value) {
  digital_outputs.push_back({handle, port, value});
  return digital_output_answer;
}

std::int32_t simulated_as5216_library::AVS_GetDigIn(std::int32_t handle, std::uint8_t port, std::uint8_t& value) {
  if (device_of_handle(handle) < 0 || port >= as5216_digital_inputs) return -1;
  value = digital_inputs[port];
  return 0;
}

std::int32_t simulated_as5216_library::AVS_SetAnalogOut(std::int32_t handle, std::uint8_t port, float volts) {
  const int i = device_of_handle(handle);
  if (i < 0 || port >= as5216_analog_outputs || !(volts >= 0.0f && volts <= as5216_analog_output_max_volts)) return -1;
  analog_outputs[static_cast<std::size_t>(i)][port] = volts;
  return 0;
}

std::int32_t simulated_as5216_library::AVS_GetAnalogIn(std::int32_t handle, std::uint8_t port, float& value) {
  if (device_of_handle(handle) < 0 || port >= as5216_analog_inputs) return -1;
  value = analog_inputs[port];
  return 0;
}

std::int32_t simulated_as5216_library::AVS_SetParameter(std::int32_t handle, const DeviceConfigType& config) {
  const int i = device_of_handle(handle);
  if (i < 0) return -1;
  devices[static_cast<std::size_t>(i)].config = config;
  eeprom_writes.push_back(i);
  return 0;
}

std::int32_t simulated_as5216_library::AVS_GetList(std::uint32_t size, std::uint32_t& required,
                                                   std::vector<AvsIdentityType>& list) {
  const std::int32_t n = simulated_avaspec_library::AVS_GetList(size, required, list);
  // The AS5216 codes: 1 available, 2 in use by this program.
  for (AvsIdentityType& id : list)
    if (id.Status == 1 || id.Status == 2) continue;
    else if (id.Status == 4) id.Status = 1;
    else if (id.Status == 5) id.Status = 2;
  return n;
}

// ----- the form -----

Tavsmain_qx_5216_multi::Tavsmain_qx_5216_multi(std::string c) : avaspec_form_base(module_table(), std::move(c)) {
  hardware_present = false;
  shutter_io = 2;
  shutter_on_value = 1;
  shutter_off_value = 0;
  measurement_in_progress_flag = false;
  chkDisableGraph = true;
  axis_counts_max = 40000.0;
  sgShowList = string_grid(2, 30);
  for (std::size_t k = 0; k < 16; ++k) {
    owned_ring_buffers[k] = std::make_unique<vav_spectrum_ring_buffer>();
    ring_buffer[k] = owned_ring_buffers[k].get();
  }
}

Tavsmain_qx_5216_multi::~Tavsmain_qx_5216_multi() {
  // Destruction stops every listed device and releases the library.
  if (avaspec_library* lib = library()) {
    for (int k = 0; k < table.m_NrOfDevices; ++k) {
      const std::int32_t r = lib->AVS_StopMeasure(table.m_Device[static_cast<std::size_t>(k)].avsDeviceHandle);
      if (r != 0 && table.m_Device[static_cast<std::size_t>(k)].avsDeviceHandle != avs_invalid_handle)
        report("error in AVS_StopMeasure, code " + std::to_string(r));
    }
    lib->AVS_Done();
  }
}

avaspec_device_table& Tavsmain_qx_5216_multi::module_table() {
  static avaspec_device_table t;
  return t;
}

void Tavsmain_qx_5216_multi::do_a_measurement() {
  measurement_in_progress_flag = true;
  btnStartMeasurementClick();
}

void Tavsmain_qx_5216_multi::btnCommunicationClick() {
  busy_cursor = true;
  status_panels[0] = "Open communication busy";
  avaspec_library* lib = library();
  const std::int32_t result = lib ? lib->AVS_Init(avs_port_usb) : 0;
  if (lib) lib->AVS_Register(this);
  if (result > 0) {
    status_panels[0] = "Connected: USB";
    sgShowList.set_cell(0, 0, "SerialNr");
    sgShowList.set_cell(1, 0, "Status");
    UpdateList();
    hardware_present = true;
  } else {
    if (lib) lib->AVS_Done();
    status_panels[0] = "Open USB communication failed";
    hardware_present = false;
    table.m_NrOfDevices = 5;  // the simulation
    for (int k = 0; k < 16; ++k)
      if (channel_active[static_cast<std::size_t>(k)] == 1) set_up_ring_buffer(k, 1024, 300.0f, 1000.0f);
  }
  busy_cursor = false;
  notify();
}

void Tavsmain_qx_5216_multi::btnActivateClick() {
  if (!hardware_present) return;
  avaspec_form_base::btnActivateClick();
  // Every activated device's ring buffer: 0 .. 1000 nm with the detector's pixels.
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    const avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    if (d.avsDeviceHandle != avs_invalid_handle) set_up_ring_buffer(k, std::max<std::int32_t>(d.avsparam.m_NrPixels, 1), 0.0f, 1000.0f);
  }
}

void Tavsmain_qx_5216_multi::chkSyncClick() {
  avaspec_form_base::chkSyncClick();
  if (chkSync_checked) master_channel_buttonClick();
}

void Tavsmain_qx_5216_multi::master_channel_buttonClick() {
  const bool exists = shutter_io >= 0 && shutter_io < static_cast<std::int32_t>(cbMaster_items.size());
  cbMaster_index = exists ? shutter_io : -1;
  cbMaster_text = exists ? cbMaster_items[static_cast<std::size_t>(shutter_io)] : std::string();
}

void Tavsmain_qx_5216_multi::btnStartMeasurementClick() {
  if (!hardware_present) {
    get_simulated_spectra();
    return;
  }
  avaspec_form_base::btnStartMeasurementClick();
}

void Tavsmain_qx_5216_multi::before_master_start() {
  user_interaction_service().show_message("Information", "call measure", message_kind::information);
}

void Tavsmain_qx_5216_multi::report(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

void Tavsmain_qx_5216_multi::after_glass_step(int k, const double* counts, std::uint32_t delta) {
  update_statistics(k, delta);
  retrieve_measured_data(k, counts);
  series[static_cast<std::size_t>(k)].x.clear();
  series[static_cast<std::size_t>(k)].y.clear();
  if (!chkDisableGraph) update_chart(k, counts);
}

void Tavsmain_qx_5216_multi::get_simulated_spectra() {
  static std::mt19937_64 random{5216};
  std::uniform_real_distribution<double> r(0.0, 1.0);
  const std::int64_t s = static_cast<std::int64_t>(my_gettickcount() / 1000);
  for (int device = 0; device < 5; ++device) {
    double level = 0.05;
    if (shutter_is_on) level = (3 * device + s) % 40 < 4 ? 1.0 : 0.6 + (r(random) - 0.5) * 0.04;
    auto& w = my_wavelengths[static_cast<std::size_t>(device)];
    auto& y = my_spectral_data[static_cast<std::size_t>(device)];
    w.assign(1024, 0.0);
    y.assign(1024, 0.0);
    for (int k = 0; k < 1024; ++k) {
      w[static_cast<std::size_t>(k)] = 300.0 + k;
      y[static_cast<std::size_t>(k)] = level + (r(random) - 0.5) * 0.03;
    }
  }
}

// ----- glass tracking and light shutter -----

void Tavsmain_qx_5216_multi::set_up_ring_buffer(int i, std::int32_t pixels, float lo, float hi) {
  auto& rb = owned_ring_buffers[static_cast<std::size_t>(i)];
  rb->set_buffer_size(3);
  rb->set_spectral_range(pixels, spec_unit_type::nanometer, lo, hi);
  rb->automatic_pixel_range_selection();
  rb->compute_average_vector();
}

float Tavsmain_qx_5216_multi::distance_from_glass_edge(int i, std::int64_t now) const {
  const std::size_t k = static_cast<std::size_t>(i);
  return static_cast<float>(now - last_background_time_ms[k]) / 60000.0f * static_cast<float>(line_speed[k]);
}

float Tavsmain_qx_5216_multi::distance_during_dark(int i) const {
  return static_cast<float>(duration_dark_measurement_ms) / 60000.0f *
         static_cast<float>(line_speed[static_cast<std::size_t>(i)]);
}

bool Tavsmain_qx_5216_multi::start_dark_during_scan_ok(std::int64_t now) {
  for (int i = 0; i < 5; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (export_results[k] != 1) continue;
    const float reach = distance_from_glass_edge(i, now) + distance_during_dark(i);
    const bool pass = owned_ring_buffers[k]->measure_sample ? static_cast<float>(acquisition_distance[k]) > reach
                                                            : reach < static_cast<float>(glass_length);
    if (!pass) return false;
  }
  return true;
}

bool Tavsmain_qx_5216_multi::start_dark_during_scan_ok() {
  return start_dark_during_scan_ok(static_cast<std::int64_t>(my_gettickcount()));
}

void Tavsmain_qx_5216_multi::shutter_on() {
  shutter_is_on = true;
  if (!hardware_present) return;
  avaspec_library* lib = library();
  const std::int32_t handle = table.m_Device[static_cast<std::size_t>(std::clamp(shutter_io, 0, 15))].avsDeviceHandle;
  const std::int32_t r = lib ? lib->AVS_SetDigOut(handle, 3, static_cast<std::uint8_t>(shutter_on_value)) : -1;
  if (r != 0) report("Error switching light on. Error code: " + std::to_string(r));
}

void Tavsmain_qx_5216_multi::shutter_off() {
  shutter_is_on = false;
  if (!hardware_present) return;
  avaspec_library* lib = library();
  const std::int32_t handle = table.m_Device[static_cast<std::size_t>(std::clamp(shutter_io, 0, 15))].avsDeviceHandle;
  const std::int32_t r = lib ? lib->AVS_SetDigOut(handle, 3, static_cast<std::uint8_t>(shutter_off_value)) : -1;
  if (r != 0) report("Error switching light off. Error code: " + std::to_string(r));
}

namespace {
template <class F>
void each_active(Tavsmain_qx_5216_multi& f, F action) {
  for (int k = 0; k < f.table.m_NrOfDevices && k < 16; ++k)
    if (f.channel_active[static_cast<std::size_t>(k)] == 1) action(*f.owned_ring_buffers[static_cast<std::size_t>(k)]);
}
}  // namespace

void Tavsmain_qx_5216_multi::reset_ring_buffer_status() {
  each_active(*this, [](vav_spectrum_ring_buffer& rb) { rb.status = -1; });
}
void Tavsmain_qx_5216_multi::set_learning() {
  each_active(*this, [](vav_spectrum_ring_buffer& rb) { rb.learning = true; });
}
void Tavsmain_qx_5216_multi::set_learning_false() {
  each_active(*this, [](vav_spectrum_ring_buffer& rb) { rb.learning = false; });
}
void Tavsmain_qx_5216_multi::set_learning_first_round() {
  each_active(*this, [](vav_spectrum_ring_buffer& rb) { rb.learning_first_round = true; });
}
void Tavsmain_qx_5216_multi::measure_sample_false() {
  each_active(*this, [](vav_spectrum_ring_buffer& rb) {
    rb.measure_sample = false;
    rb.display_sample_spectrum = false;
  });
}
