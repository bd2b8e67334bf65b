#include "spectrometer_drivers/avaspec_multichannel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acquisition/spectrum_ring_buffer.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"

// ----- the grid -----

string_grid::string_grid(int columns, int rows, int fixed_columns)
    : columns_(columns), rows_(rows), fixed_(fixed_columns),
      cells_(static_cast<std::size_t>(columns * rows)) {}

const std::string& string_grid::cell(int c, int r) const {
  static const std::string empty;
  if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return empty;
  return cells_[static_cast<std::size_t>(r * columns_ + c)];
}

void string_grid::set_cell(int c, int r, const std::string& text) {
  if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return;
  cells_[static_cast<std::size_t>(r * columns_ + c)] = text;
}

void string_grid::clear_rows_from(int first) {
  for (int r = std::max(first, 0); r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) set_cell(c, r, {});
}

// ----- texts -----

std::string avaspec_status_text(std::uint8_t status) {
  static const char* const texts[] = {"UNKNOWN",       "USB_AVAILABLE",             "USB_IN_USE_BY_APPLICATION",
                                      "USB_IN_USE_BY_OTHER", "ETH_AVAILABLE",       "ETH_IN_USE_BY_APPLICATION",
                                      "ETH_IN_USE_BY_OTHER", "ETH_ALREADY_IN_USE_USB"};
  return status < 8 ? texts[status] : "??????";
}

std::string avaspec_detector_name(std::uint8_t t) {
  static const char* const names[] = {"",           "Ham8378_256", "Ham8378_1024", "Sony-ILX554", "Ham92xx",
                                      "TCD1304",    "TSL1301",     "TSL1401",      "Ham8378_512", "Ham9840",
                                      "Sony-ILX511", "H2048x64LN", "Ham2048x64",   "Ham1024x122", "Ham1024x58",
                                      "Ham2048x64", "Hams11155",   "SU256LSB",     "SU512LDB",    "",
                                      "",           "HAMS11638",   "HAMS11639",    "HAMS12443",   "HAMG9208_512",
                                      "HAMG13913",  "HAMS13496"};
  return t < std::size(names) ? names[t] : "";
}

std::string avaspec_reset_text(std::uint8_t reasons) {
  static const char* const texts[] = {"Reason: PLL loss-of-lock ",  "Reason: PLL loss-of-clock ",
                                      "Reason: external reset ",    "Reason: power-on reset ",
                                      "Reason: watchdog reset ",    "Reason: software reset ",
                                      "Reason: low-voltage detect reset "};
  std::string text = "Reset indication received: ";
  for (int bit = 0; bit < 7; ++bit)
    if (reasons & (1u << bit)) text += texts[bit];
  return text;
}

namespace {

std::string fixed2(double v) {
  // Fixed format with 2 decimals (the grids' 7-digit fixed format).
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::int32_t grid_integer(const std::string& text, std::int32_t fallback) {
  std::int32_t v = fallback;
  return integer_from_string(trim(text), v) ? v : fallback;
}

}  // namespace

// ----- the form -----

avaspec_form_base::avaspec_form_base(avaspec_device_table& t, std::string c) : table(t), caption(std::move(c)) {
  // Creation: no devices, every handle closed, port USB.
  table.m_NrOfDevices = 0;
  for (auto& d : table.m_Device) d.avsDeviceHandle = avs_invalid_handle;
  ConnectRGrp = 0;
  allowed_avg_signal_deviation = 0.01f;
}

avaspec_form_base::~avaspec_form_base() {
  if (visible && avaspec_form_window_opener()) avaspec_form_window_opener()(*this, false);
}

std::function<void(avaspec_form_base&, bool)>& avaspec_form_window_opener() {
  static std::function<void(avaspec_form_base&, bool)> opener;
  return opener;
}

void avaspec_form_base::show() {
  visible = true;
  if (avaspec_form_window_opener()) avaspec_form_window_opener()(*this, true);
  notify();
}

void avaspec_form_base::hide() {
  visible = false;
  if (avaspec_form_window_opener()) avaspec_form_window_opener()(*this, false);
}

void avaspec_form_base::btnCommunicationClick() {
  avaspec_library* lib = library();
  busy_cursor = true;
  status_panels[0] = "Open Communication Busy";
  if (!lib) {
    status_panels[0] = "Open Communication Failed";
    busy_cursor = false;
    report("avaspec library not available");
    notify();
    return;
  }
  lib->AVS_Register(this);
  lib->AVS_Done();
  const std::int16_t port = ConnectRGrp == 1 ? avs_port_ethernet : ConnectRGrp == 2 ? avs_port_both : avs_port_usb;
  if (lib->AVS_Init(port) > 0) {
    status_panels[0] = ConnectRGrp == 0   ? "Connected: USB"
                       : ConnectRGrp == 1 ? "Connected: Ethernet"
                       : ConnectRGrp == 2 ? "Connected: USB/Ethernet"
                                          : "";
    sgShowList.set_cell(0, 0, "SerialNr");
    sgShowList.set_cell(1, 0, "Status");
    sgShowList.set_cell(2, 0, "IP Address");
    UpdateList();
  } else {
    lib->AVS_Done();
    status_panels[0] = "Open Communication Failed";
  }
  busy_cursor = false;
  notify();
}

void avaspec_form_base::UpdateList() {
  avaspec_library* lib = library();
  sgShowList.clear_rows_from(1);
  table.m_NrOfDevices = lib ? lib->AVS_GetNrOfDevices() : 0;
  if (table.m_NrOfDevices <= 0) {
    table.m_NrOfDevices = 0;
    notify();
    return;
  }
  std::uint32_t required = 0;
  std::vector<AvsIdentityType> list;
  const std::uint32_t size = static_cast<std::uint32_t>(table.m_NrOfDevices) * avs_identity_record_size;
  // The table holds 16 spectrometers; further ones are not shown.
  table.m_NrOfDevices = std::clamp(lib->AVS_GetList(size, required, list), 0, 16);
  table.m_NrOfDevices = std::min<std::int32_t>(table.m_NrOfDevices, static_cast<std::int32_t>(list.size()));
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    d.avsID = list[static_cast<std::size_t>(k)];
    sgShowList.set_cell(0, k + 1, d.avsID.SerialNumber.substr(0, 10));
    sgShowList.set_cell(1, k + 1, status_text(d.avsID.Status));
    if (status_available(d.avsID.Status)) btnActivate_enabled = true;
    if (d.avsID.Status == 5 && ConnectRGrp != 0) {
      lib->AVS_GetIpConfig(d.avsDeviceHandle, d.E_Settings);
      const std::uint32_t a = d.E_Settings.m_IpAddr;
      char b[32];
      std::snprintf(b, sizeof b, "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, (a >> 24) & 0xFF);
      sgShowList.set_cell(2, k + 1, b);
    }
  }
  notify();
}

void avaspec_form_base::btnActivateClick() {
  avaspec_library* lib = library();
  if (!lib) return;
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    const std::int32_t h = lib->AVS_Activate(d.avsID);
    if (h == avs_invalid_handle) {
      report("Error opening device " + d.avsID.SerialNumber);
      continue;
    }
    d.avsDeviceHandle = h;
    if (lib->AVS_UseHighResAdc(h, true) != 0) report("High Res mode not supported");
    lib->AVS_SetSyncMode(h, 0);
  }
  UpdateList();
  GetDeviceData();
}

void avaspec_form_base::GetDeviceData() {
  avaspec_library* lib = library();
  static const char* const meas_headings[] = {"Serialnr", "Det.Type", "TotalPixels", "Startpixel",
                                              "StopPixel", "Inttime", "Average", "NrSmoothpix"};
  static const char* const time_headings[] = {"Serialnr", "NrOfScans", "Avg.Time [ms]", "Last Scan [ms]"};
  for (int c = 0; c < 8; ++c) sgMeasData.set_cell(c, 0, meas_headings[c]);
  for (int c = 0; c < 4; ++c) sgTimeInfo.set_cell(c, 0, time_headings[c]);
  for (int k = 0; k < table.m_NrOfDevices && lib; ++k) {
    avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    std::uint32_t required = 0;
    std::int32_t r = lib->AVS_GetParameter(d.avsDeviceHandle, 0, required, nullptr);
    if (r == avs_error_buffer_too_small) {
      DeviceConfigType config;
      r = lib->AVS_GetParameter(d.avsDeviceHandle, required, required, &config);
      if (r == 0) d.avsparam = config;
    }
    if (r != 0) report("Error reading eeprom structure device " + d.avsID.SerialNumber);
    const int row = k + 1;
    sgMeasData.set_cell(0, row, d.avsID.SerialNumber);
    chkPreScan_visible = false;
    const std::string name = detector_name(d.avsparam.m_SensorType);
    if (!name.empty()) sgMeasData.set_cell(1, row, name);
    if (d.avsparam.m_SensorType == 5) {
      chkPreScan_visible = true;
      chkPreScan_checked = true;
      lib->AVS_SetPrescanMode(d.avsDeviceHandle, chkPreScan_checked);
    }
    sgMeasData.set_cell(2, row, std::to_string(d.avsparam.m_NrPixels));
    sgMeasData.set_cell(3, row, std::to_string(d.avsparam.m_StartPixel));
    sgMeasData.set_cell(4, row, std::to_string(d.avsparam.m_StopPixel));
    sgMeasData.set_cell(5, row, fixed2(d.avsparam.m_IntegrationTime));
    sgMeasData.set_cell(6, row, std::to_string(d.avsparam.m_NrAverages));
    sgMeasData.set_cell(7, row, std::to_string(d.avsparam.m_SmoothPix));
    sgTimeInfo.set_cell(0, row, d.avsID.SerialNumber);
  }
  sgMeasData.clear_rows_from(table.m_NrOfDevices + 1);
  sgTimeInfo.clear_rows_from(table.m_NrOfDevices + 1);
  for (int j = 1; j <= 16; ++j) {
    chart_series& s = series[static_cast<std::size_t>(j - 1)];
    s.active = j <= table.m_NrOfDevices;
    s.title = s.active ? table.m_Device[static_cast<std::size_t>(j - 1)].avsID.SerialNumber : std::string();
  }
  double lo = 10000.0, hi = 0.0;
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    const DeviceConfigType& c = table.m_Device[static_cast<std::size_t>(k)].avsparam;
    const auto wl = [&](double p) {
      return c.m_aFit[0] + c.m_aFit[1] * p + c.m_aFit[2] * p * p + c.m_aFit[3] * p * p * p +
             c.m_aFit[4] * p * p * p * p;
    };
    lo = std::min(lo, wl(c.m_StartPixel));
    hi = std::max(hi, wl(c.m_StopPixel));
  }
  axis_min = lo;
  axis_max = hi;
  const std::string status = sgShowList.cell(1, sgShowList.row);
  const bool in_use = status_in_use(status);
  btnStartMeasurement_enabled = btnStopMeasurement_enabled = in_use;
  chkSync_enabled = in_use && table.m_NrOfDevices > 1;
  legend_visible = table.m_NrOfDevices > 1;
  notify();
}

void avaspec_form_base::chkSyncClick() {
  avaspec_library* lib = library();
  if (chkSync_checked) {
    cbMaster_items.clear();
    for (int k = 0; k < table.m_NrOfDevices; ++k)
      cbMaster_items.push_back(table.m_Device[static_cast<std::size_t>(k)].avsID.SerialNumber);
    cbMaster_index = cbMaster_items.empty() ? -1 : 0;
    cbMaster_text = cbMaster_items.empty() ? std::string() : cbMaster_items[0];
  } else {
    cbMaster_items.clear();
    cbMaster_index = -1;
    cbMaster_text.clear();
    if (lib)
      for (int k = 0; k < table.m_NrOfDevices; ++k)
        lib->AVS_SetSyncMode(table.m_Device[static_cast<std::size_t>(k)].avsDeviceHandle, 0);
  }
  notify();
}

void avaspec_form_base::chkPreScanClick() {
  avaspec_library* lib = library();
  if (!lib) return;
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    const avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    if (d.avsparam.m_SensorType != 5) continue;
    const std::int32_t r = lib->AVS_SetPrescanMode(d.avsDeviceHandle, chkPreScan_checked);
    if (r != 0) report("Error in AVS_SetPreScanMode, code " + std::to_string(r));
  }
}

std::int32_t avaspec_form_base::scans_requested() const { return grid_integer(edtNrOfScans, 0); }

void avaspec_form_base::btnStartMeasurementClick() {
  avaspec_library* lib = library();
  table.m_TotalFailures = 0;
  btnStartMeasurement_enabled = false;
  chkSync_enabled = false;
  result_taken_ = false;
  if (!lib) {
    measurement_in_progress_flag = false;
    btnStartMeasurement_enabled = true;
    return;
  }
  const bool sync = chkSync_checked;
  for (int k = 0; k < table.m_NrOfDevices; ++k) {
    avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    d.m_Failures = 0;
    if (d.avsDeviceHandle == avs_invalid_handle) continue;
    MeasConfigType& m = d.PrepareMeasParam;
    const int row = k + 1;
    m = MeasConfigType{};
    m.m_StartPixel = static_cast<std::uint16_t>(grid_integer(sgMeasData.cell(3, row), 0));
    m.m_StopPixel = static_cast<std::uint16_t>(grid_integer(sgMeasData.cell(4, row), 0));
    double it = 0.0;
    std::string t = trim(sgMeasData.cell(5, row));
    change_number_format_local_to_us(t);
    m.m_IntegrationTime = double_from_string(t, it) ? static_cast<float>(it) : d.avsparam.m_IntegrationTime;
    m.m_IntegrationDelay = 0;
    m.m_NrAverages = static_cast<std::uint32_t>(std::max(1, grid_integer(sgMeasData.cell(6, row), 1)));
    m.m_CorDynDark_m_Enable = 0;
    m.m_CorDynDark_m_ForgetPercentage = 100;
    m.m_Smoothing_m_SmoothPix = static_cast<std::uint16_t>(grid_integer(sgMeasData.cell(7, row), 0));
    m.m_Smoothing_m_SmoothModel = 0;
    m.m_SaturationDetection = 0;
    m.m_Trigger_m_SourceType = 0;
    if (sync && k == cbMaster_index) {
      m.m_Trigger_m_Mode = 0;
      m.m_Trigger_m_Source = 0;
      lib->AVS_SetSyncMode(d.avsDeviceHandle, 1);
    } else if (sync) {
      m.m_Trigger_m_Mode = 1;
      m.m_Trigger_m_Source = 1;
    }
    const std::int32_t r = lib->AVS_PrepareMeasure(d.avsDeviceHandle, m);
    if (r != 0) report("error in AVS_PrepareMeasData, code " + std::to_string(r));
    d.NrMeas = 0;
  }
  const std::int32_t n = scans_requested();
  const auto scans = static_cast<std::uint16_t>(n & 0xFFFF);
  table.m_StartTicks = my_gettickcount();
  if (sync) {
    for (int k = 0; k < table.m_NrOfDevices; ++k) {
      const auto& d = table.m_Device[static_cast<std::size_t>(k)];
      if (k != cbMaster_index && d.avsDeviceHandle != avs_invalid_handle) lib->AVS_Measure(d.avsDeviceHandle, this, scans);
    }
    if (cbMaster_index >= 0 && cbMaster_index < table.m_NrOfDevices) {
      const auto& d = table.m_Device[static_cast<std::size_t>(cbMaster_index)];
      if (d.avsDeviceHandle != avs_invalid_handle) {
        before_master_start();
        lib->AVS_Measure(d.avsDeviceHandle, this, scans);
      }
    }
  } else {
    for (int k = 0; k < table.m_NrOfDevices; ++k) {
      const auto& d = table.m_Device[static_cast<std::size_t>(k)];
      if (d.avsDeviceHandle == avs_invalid_handle) continue;
      log_start(k, n);
      lib->AVS_Measure(d.avsDeviceHandle, this, scans);
    }
  }
  notify();
}

void avaspec_form_base::btnStopMeasurementClick() {
  if (avaspec_library* lib = library())
    for (int k = 0; k < table.m_NrOfDevices; ++k) {
      const auto& d = table.m_Device[static_cast<std::size_t>(k)];
      if (d.avsDeviceHandle == avs_invalid_handle) continue;
      const std::int32_t r = lib->AVS_StopMeasure(d.avsDeviceHandle);
      if (r != 0) report("error in AVS_StopMeasure, code " + std::to_string(r));
    }
  btnStartMeasurement_enabled = true;
  chkSync_enabled = true;
  on_stop();
  measurement_in_progress_flag = false;
  notify();
}

void avaspec_form_base::handle_message(std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam) {
  if (message == avs_data_message)
    AVSDataIsHere(wparam, lparam);
  else if (message == avs_reset_message)
    HandleDeviceReset(wparam);
  else if (message == wm_devicechange)
    OnDeviceChange(wparam, lparam);
}

void avaspec_form_base::AVSDataIsHere(std::uint64_t wparam, std::intptr_t lparam) {
  const auto result = static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam));
  if (result == 0) {
    int k = -1;
    for (int i = 0; i < table.m_NrOfDevices; ++i)
      if (table.m_Device[static_cast<std::size_t>(i)].avsDeviceHandle == static_cast<std::int32_t>(lparam)) {
        k = i;
        break;
      }
    if (k < 0) return;
    avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    d.NrMeas += 1;
    avaspec_library* lib = library();
    std::vector<double> counts(std::max<std::size_t>(d.avsparam.m_NrPixels, 1), 0.0);
    std::uint32_t stamp = 0;
    if (lib && lib->AVS_GetScopeData(d.avsDeviceHandle, stamp, counts.data()) == 0) {
      const std::uint32_t delta = stamp - d.PreviousTimeStamp;
      d.PreviousTimeStamp = stamp;
      const bool taken = glass_step(k, counts.data());
      result_taken_ = result_taken_ || taken;
      after_glass_step(k, counts.data(), delta);
    } else {
      // An unreadable scan still counts; a run must not pass its limit.
      check_scan_limit();
    }
    if (scans_requested() > 0) check_if_all_scans_are_done();
    notify();
    return;
  }
  if (result < 0) {
    ++table.m_TotalFailures;
    status_panels[2] = "Failures: " + std::to_string(table.m_TotalFailures);
    notify();
  }
}

void avaspec_form_base::check_if_all_scans_are_done() {
  const std::int32_t n = scans_requested();
  bool done = true;
  for (int k = 0; k < table.m_NrOfDevices; ++k)
    if (static_cast<std::int64_t>(table.m_Device[static_cast<std::size_t>(k)].NrMeas) < n) done = false;
  btnStartMeasurement_enabled = done;
  chkSync_enabled = done;
  if (btnStartMeasurement_enabled) measurement_in_progress_flag = false;
}

void avaspec_form_base::retrieve_measured_data(int k, const double* counts) {
  // The spectrum a glass search has just taken stays the first device's.
  if (k == 0 && result_taken_) return;
  avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
  avaspec_library* lib = library();
  std::vector<double> lambda(std::max<std::size_t>(d.avsparam.m_NrPixels, 1), 0.0);
  if (lib) lib->AVS_GetLambda(d.avsDeviceHandle, lambda.data());
  const int s = d.PrepareMeasParam.m_StartPixel, e = d.PrepareMeasParam.m_StopPixel;
  const int n = std::max(0, std::min(e, static_cast<int>(lambda.size()) - 1) - s + 1);
  my_np[static_cast<std::size_t>(k)] = n;
  auto& w = my_wavelengths[static_cast<std::size_t>(k)];
  auto& y = my_spectral_data[static_cast<std::size_t>(k)];
  w.assign(static_cast<std::size_t>(n), 0.0);
  y.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    w[static_cast<std::size_t>(i)] = lambda[static_cast<std::size_t>(s + i)];
    y[static_cast<std::size_t>(i)] = counts[i];
  }
}

void avaspec_form_base::update_statistics(int k, std::uint32_t delta) {
  const avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
  // An update rate below 1 counts as 1.
  const std::int32_t rate = std::max(1, grid_integer(edtUpdateRate, 1));
  if (d.NrMeas % static_cast<std::uint32_t>(rate) != 0) return;
  sgTimeInfo.set_cell(1, k + 1, std::to_string(d.NrMeas));
  if (delta != 0 && d.NrMeas > 1) sgTimeInfo.set_cell(3, k + 1, fixed2(delta / 100.0));
  const double elapsed = static_cast<double>(my_gettickcount() - table.m_StartTicks);
  edtTotalTime = std::to_string(std::llround(elapsed / 1000.0));
  sgTimeInfo.set_cell(2, k + 1, fixed2(elapsed / d.NrMeas));
}

void avaspec_form_base::update_chart(int k, const double* counts) {
  const avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
  avaspec_library* lib = library();
  std::vector<double> lambda(std::max<std::size_t>(d.avsparam.m_NrPixels, 1), 0.0);
  if (lib) lib->AVS_GetLambda(d.avsDeviceHandle, lambda.data());
  chart_series& s = series[static_cast<std::size_t>(k)];
  s.x.clear();
  s.y.clear();
  const int first = d.PrepareMeasParam.m_StartPixel, last = d.PrepareMeasParam.m_StopPixel;
  for (int j = 0; j <= last - first && first + j < static_cast<int>(lambda.size()); ++j) {
    s.x.push_back(lambda[static_cast<std::size_t>(first + j)]);
    s.y.push_back(counts[j]);
  }
}

void avaspec_form_base::check_scan_limit() {
  // A run ends when the first device reaches its limit; a count that passed
  // the limit (unreadable scans) ends it too.
  if (max_scans_before_timeout > 0 && table.m_NrOfDevices > 0 &&
      table.m_Device[0].NrMeas >= static_cast<std::uint32_t>(max_scans_before_timeout)) {
    btnStopMeasurementClick();
    scan_timeout = true;
  }
}

void avaspec_form_base::HandleDeviceReset(std::uint64_t wparam) {
  user_interaction_service().show_message("Information", avaspec_reset_text(static_cast<std::uint8_t>(wparam & 0xFF)),
                                          message_kind::information);
}

void avaspec_form_base::OnDeviceChange(std::uint64_t wparam, std::intptr_t lparam) {
  const auto* header = reinterpret_cast<const device_broadcast_header*>(lparam);
  if (!header || header->device_type != dbt_devtyp_deviceinterface) return;
  if (wparam != dbt_devicearrival && wparam != dbt_deviceremovecomplete) return;
  status_panels[1] = wparam == dbt_devicearrival ? "Device arrival" : "Device removed";
  if (avaspec_library* lib = library())
    for (int k = 0; k < table.m_NrOfDevices; ++k) {
      auto& d = table.m_Device[static_cast<std::size_t>(k)];
      lib->AVS_Deactivate(d.avsDeviceHandle);
      d.avsDeviceHandle = avs_invalid_handle;
    }
  UpdateList();
  btnActivateClick();
}

// ----- glass scanning -----

float avaspec_form_base::compute_average(const double* counts) const {
  const MeasConfigType& m = table.m_Device[0].PrepareMeasParam;
  const int h = (m.m_StopPixel - m.m_StartPixel) / 2;
  const int q = h / 2;
  float sum = 0.0f;
  for (int i = q; i <= q + h; ++i) sum += static_cast<float>(counts[i]);
  return sum / static_cast<float>(h + 1);
}

void avaspec_form_base::store_first(const double* counts, bool with_wavelengths) {
  const MeasConfigType& m = table.m_Device[0].PrepareMeasParam;
  const int s = m.m_StartPixel, e = m.m_StopPixel;
  const int np = e - s + 1;
  my_np[0] = np;
  if (counts) my_spectral_data[0].assign(counts, counts + np);
  if (with_wavelengths) {
    std::vector<double> lambda(std::max<std::size_t>(table.m_Device[0].avsparam.m_NrPixels, 1), 0.0);
    if (avaspec_library* lib = library()) lib->AVS_GetLambda(table.m_Device[0].avsDeviceHandle, lambda.data());
    my_wavelengths[0].assign(static_cast<std::size_t>(np), 0.0);
    for (int i = 0; i < np && s + i < static_cast<int>(lambda.size()); ++i)
      my_wavelengths[0][static_cast<std::size_t>(i)] = lambda[static_cast<std::size_t>(s + i)];
  }
}

bool avaspec_form_base::glass_step(int k, const double* counts) {
  if (operation_mode < 1 || operation_mode > 3 || (result_taken_ && !measurement_in_progress_flag)) return false;
  // Every listed device feeds the search of the first one; the counts of a
  // device with another range are read over the first device's window.
  const MeasConfigType& first = table.m_Device[0].PrepareMeasParam;
  const MeasConfigType& own = table.m_Device[static_cast<std::size_t>(k)].PrepareMeasParam;
  if (own.m_StopPixel - own.m_StartPixel < first.m_StopPixel - first.m_StartPixel) return false;
  const float m = compute_average(counts);
  const float t = allowed_avg_signal_deviation;
  const int np = first.m_StopPixel - first.m_StartPixel + 1;
  switch (operation_mode) {
    case 1:
      if (m > max_intensity) max_intensity = m;
      return false;
    case 2: {
      const bool candidate = max_intensity > 0.0f && std::fabs(m - max_intensity) / max_intensity < t;
      if (candidate && m > max_intensity_gap_search) {
        candidate_.assign(counts, counts + np);
        max_intensity_gap_search = m;
        return false;
      }
      if (candidate || max_intensity_gap_search > 0.0f) {
        store_first(candidate_.empty() ? counts : candidate_.data(), true);
        btnStopMeasurementClick();
        return true;
      }
      return false;
    }
    default: {
      const bool dark = max_intensity > 0.0f && (max_intensity - m) / max_intensity > t;
      if (!dark) {
        sample_intensity = 0.0f;
        sample_count = 0;
        return false;
      }
      if (sample_count == 0) {
        sample_intensity = m;
        sample_count = 1;
        return false;
      }
      if (sample_intensity > 0.0f && std::fabs(m - sample_intensity) / sample_intensity < t) {
        store_first(counts, true);
        btnStopMeasurementClick();
        return true;
      }
      sample_intensity = m;
      return false;
    }
  }
}

void avaspec_form_base::prepare_glass(std::int32_t scans) {
  disable_graph();
  data_logger.clear();
  edtNrOfScans = "-1";
  max_scans_before_timeout = scans;
  start_time_in_ms = static_cast<std::int64_t>(my_gettickcount());
}

void avaspec_form_base::training(std::int32_t scans) {
  prepare_glass(scans);
  max_intensity = 0.0f;
  operation_mode = 1;
  btnStartMeasurementClick();
}

void avaspec_form_base::find_gap(std::int32_t scans) {
  prepare_glass(scans);
  operation_mode = 2;
  max_intensity_gap_search = 0.0f;
  candidate_.clear();
  btnStartMeasurementClick();
}

void avaspec_form_base::find_sample(std::int32_t scans) {
  prepare_glass(scans);
  operation_mode = 3;
  sample_intensity = 0.0f;
  sample_count = 0;
  btnStartMeasurementClick();
}

void avaspec_form_base::start_continuous_scan() {
  data_logger.clear();
  edtNrOfScans = "-1";
  max_scans_before_timeout = 10000;
  continuous_scan_threshold = 0.0f;
  start_time_in_ms = static_cast<std::int64_t>(my_gettickcount());
  max_intensity = 0.0f;
  operation_mode = 0;
  btnStartMeasurementClick();
}

void avaspec_form_base::test_routine() {
  disable_graph();
  start_continuous_scan();
}

void avaspec_form_base::careful_measurement() {
  operation_mode = 2;
  sgMeasData.set_cell(5, 1, "150");
  edtNrOfScans = "1";
  btnStartMeasurementClick();
}

bool avaspec_form_base::wait_for_measurement(std::uint32_t step_ms) {
  const std::uint64_t start = my_gettickcount();
  // Without an open spectrometer no scan can come.
  bool any_open = false;
  for (int k = 0; k < table.m_NrOfDevices; ++k)
    any_open = any_open || table.m_Device[static_cast<std::size_t>(k)].avsDeviceHandle != avs_invalid_handle;
  if (!any_open && measurement_in_progress_flag) {
    btnStopMeasurementClick();
    scan_timeout = true;
    return false;
  }
  while (measurement_in_progress_flag) {
    delay_processing_messages(step_ms);
    if (application_terminating() || (wait_limit_ms > 0 && my_gettickcount() - start > wait_limit_ms)) {
      btnStopMeasurementClick();
      return false;
    }
  }
  return true;
}

bool avaspec_form_base::do_the_training(std::int32_t scans) {
  measurement_in_progress_flag = true;
  training(scans);
  wait_for_measurement(20);
  return true;
}

bool avaspec_form_base::find_next_gap(std::int32_t scans, float tolerance) {
  scan_timeout = false;
  measurement_in_progress_flag = true;
  allowed_avg_signal_deviation = tolerance;
  find_gap(scans);
  if (!wait_for_measurement(20)) return false;
  return !scan_timeout;
}

bool avaspec_form_base::find_next_sample(std::int32_t scans, float threshold) {
  scan_timeout = false;
  measurement_in_progress_flag = true;
  allowed_avg_signal_deviation = 2.0f * threshold;
  find_sample(scans);
  if (!wait_for_measurement(20)) return false;
  return !scan_timeout;
}

void avaspec_form_base::gap_search_click() {
  output_label = find_next_gap(100, 0.01f) ? "Gap detected" : "Error finding gap ...";
  notify();
}

void avaspec_form_base::sample_search_click() {
  output_label = find_next_sample(100, 0.01f) ? "Sample detected" : "Error finding sample ...";
  notify();
}

void avaspec_form_base::handle_ring_buffer_data() {
  for (int k = 0; k < 16 && k < table.m_NrOfDevices; ++k) {
    vav_spectrum_ring_buffer* rb = ring_buffer[static_cast<std::size_t>(k)];
    if (channel_active[static_cast<std::size_t>(k)] != 1 || !rb || rb->buffer_size < 1) continue;
    const auto& w = my_wavelengths[static_cast<std::size_t>(k)];
    const auto& y = my_spectral_data[static_cast<std::size_t>(k)];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(rb->no_points, 0)), y.size());
    if (n == 0) continue;
    rb->wavelength.assign(static_cast<std::size_t>(rb->no_points), 0.0f);
    std::vector<float> values(static_cast<std::size_t>(rb->no_points), 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      rb->wavelength[i] = i < w.size() ? static_cast<float>(w[i]) : 0.0f;
      values[i] = static_cast<float>(y[i]);
    }
    rb->absorb_new_data(values);
    rb->status = 3;
    float difference = 0.0f;
    if (rb->spectra_are_stable(difference)) {
      if (rb->learning) {
        if (rb->learning_first_round) {
          rb->save_as_dark();
          rb->save_as_background();
          rb->learning_first_round = false;
          rb->status = 3;
        } else if (rb->darker_than_dark()) {
          rb->save_as_dark();
          rb->status = 11;
        } else if (rb->brighter_than_background()) {
          rb->save_as_background();
          rb->status = 12;
        }
      } else if (rb->is_like_dark()) {
        rb->save_as_dark();
        rb->status = 1;
      } else if (rb->is_like_background()) {
        rb->save_as_background();
        rb->status = 2;
        rb->measure_sample = true;
        rb->display_sample_spectrum = false;
        last_background_time_ms[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(my_gettickcount());
      } else {
        rb->status = 0;
        if (rb->measure_sample) {
          const double distance = static_cast<double>(static_cast<std::int64_t>(my_gettickcount()) -
                                                      last_background_time_ms[static_cast<std::size_t>(k)]) /
                                  60000.0 * line_speed[static_cast<std::size_t>(k)];
          if (distance > acquisition_distance[static_cast<std::size_t>(k)]) {
            rb->measure_sample = false;
            rb->display_sample_spectrum = true;
          }
        }
      }
    }
    buffer_status[static_cast<std::size_t>(k)] = rb->status;
    measure_sample_flag[static_cast<std::size_t>(k)] = rb->measure_sample;
    display_sample_spectrum[static_cast<std::size_t>(k)] = rb->display_sample_spectrum;
  }
}

// ----- the form of the multi-channel devices -----

Tavaspec_multi_form_qx::Tavaspec_multi_form_qx(std::string c) : avaspec_form_base(module_table(), std::move(c)) {
  chkDisableGraph = true;
}

avaspec_device_table& Tavaspec_multi_form_qx::module_table() {
  static avaspec_device_table t;
  return t;
}

void Tavaspec_multi_form_qx::do_a_measurement() {
  measurement_in_progress_flag = true;
  btnStartMeasurementClick();
}

void Tavaspec_multi_form_qx::report(const std::string& text) {
  error_messages_add(2, 1, text);
  error_messages_show_messages();
}

void Tavaspec_multi_form_qx::after_glass_step(int k, const double* counts, std::uint32_t delta) {
  retrieve_measured_data(k, counts);
  check_scan_limit();
  update_statistics(k, delta);
  if (!chkDisableGraph) update_chart(k, counts);
}

// ----- the form of the USB2 device window -----

Tavantes_avaspec_multichannel_form::Tavantes_avaspec_multichannel_form(std::string c)
    : avaspec_form_base(module_table(), std::move(c)) {
  chkDisableGraph = false;
}

avaspec_device_table& Tavantes_avaspec_multichannel_form::module_table() {
  static avaspec_device_table t;
  return t;
}

bool Tavantes_avaspec_multichannel_form::do_a_measurement() {
  measurement_in_progress_flag = true;
  btnStartMeasurementClick();
  return wait_for_measurement(10);
}

void Tavantes_avaspec_multichannel_form::report(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

void Tavantes_avaspec_multichannel_form::after_glass_step(int k, const double* counts, std::uint32_t delta) {
  update_statistics(k, delta);
  if (!chkDisableGraph) update_chart(k, counts);
  // The stored spectrum follows every scan, also with the graph switched
  // off: a measurement after a glass search must not hand on an old scan.
  retrieve_measured_data(k, counts);
  check_scan_limit();
  message_board_message("device " + std::to_string(k) + "       scans: " +
                        std::to_string(table.m_Device[static_cast<std::size_t>(k)].NrMeas));
}

void Tavantes_avaspec_multichannel_form::on_stop() {
  if (operation_mode == 1) output_label = "Max. signal: " + general_number_text(max_intensity, 7);
}

void Tavantes_avaspec_multichannel_form::log_start(int k, std::int32_t scans) {
  message_board_message("avs_measure " + std::to_string(k) + "    scans: " + std::to_string(scans));
}
