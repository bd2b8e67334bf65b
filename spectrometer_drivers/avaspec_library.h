#pragma once
// The AvaSpec spectrometer library (avaspec) of the multichannel Avantes
// forms: the 17 calls the forms make, the records they exchange, the
// installed library looked up by the exported names "AVS_..." and the
// simulated library.
//
// Results as the vendor gives them: AVS_Init answers the number of devices
// found (above 0 is success), AVS_Activate a handle (1000 when the device
// cannot be opened), AVS_GetParameter -9 when the buffer is too small, the
// other calls 0 on success. After AVS_Measure the library posts
// WM_USER + 1 to the window for every finished scan (WParam the scan's
// result, 0 when data are ready, LParam the device handle); a device reset
// posts WM_USER + 3 with the reasons in the low byte of WParam; device
// arrival and removal come as WM_DEVICECHANGE.
//
// The simulated library holds up to 16 spectrometers, each a simulated
// detector (vendor_library.h) named by its serial number, 2048 pixels with
// lambda(p) = a0 + a1 p + a2 p^2 + a3 p^3 (nm). A measuring spectrometer
// delivers one scan at every round of window-message processing until its
// number of scans is reached (65535 scans: until stopped); its time stamp
// advances by integration time x averages (10 us units).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/window_messages.h"

inline constexpr std::int32_t avs_invalid_handle = 1000;
inline constexpr std::int32_t avs_error_buffer_too_small = -9;
inline constexpr std::uint32_t avs_data_message = wm_user + 1;   // 1025
inline constexpr std::uint32_t avs_reset_message = wm_user + 3;  // 1027
inline constexpr std::int32_t avs_identity_record_size = 75;
inline constexpr std::int32_t avs_device_config_size = 63484;
inline constexpr std::int32_t avs_port_usb = 0, avs_port_ethernet = 256, avs_port_both = -1;

// Identity record: serial number (10 characters), user-friendly name (64), status.
struct AvsIdentityType {
  std::string SerialNumber;
  std::string UserFriendlyName;
  std::uint8_t Status = 0;
};

struct EthernetSettingsType {
  std::uint32_t m_IpAddr = 0;  // first octet in the lowest byte
  std::uint32_t m_NetMask = 0;
  std::uint32_t m_Gateway = 0;
  std::uint8_t m_DhcpEnabled = 0;
  std::uint16_t m_TcpPort = 0;
  std::uint8_t m_LinkStatus = 0;
};

// The fields of the device configuration record the forms use.
struct DeviceConfigType {
  std::uint8_t m_SensorType = 0;
  std::uint16_t m_NrPixels = 0;
  std::array<float, 5> m_aFit{};
  // Stand-alone measurement settings.
  std::uint16_t m_StartPixel = 0, m_StopPixel = 0;
  float m_IntegrationTime = 0.0f;  // ms
  std::uint32_t m_NrAverages = 1;
  std::uint16_t m_SmoothPix = 0;
};

struct MeasConfigType {
  std::uint16_t m_StartPixel = 0, m_StopPixel = 0;
  float m_IntegrationTime = 0.0f;  // ms
  std::uint32_t m_IntegrationDelay = 0;
  std::uint32_t m_NrAverages = 1;
  std::uint8_t m_CorDynDark_m_Enable = 0, m_CorDynDark_m_ForgetPercentage = 100;
  std::uint16_t m_Smoothing_m_SmoothPix = 0;
  std::uint8_t m_Smoothing_m_SmoothModel = 0;
  std::uint8_t m_SaturationDetection = 0;
  std::uint8_t m_Trigger_m_Mode = 0, m_Trigger_m_Source = 0, m_Trigger_m_SourceType = 0;
  std::uint16_t m_Control_m_StrobeControl = 0;
  std::uint32_t m_Control_m_LaserDelay = 0, m_Control_m_LaserWidth = 0;
  float m_Control_m_LaserWaveLength = 0.0f;
  std::uint16_t m_Control_m_StoreToRam = 0;
};

class avaspec_library {
 public:
  virtual ~avaspec_library() = default;
  virtual std::int32_t AVS_Register(message_window* window) = 0;
  virtual std::int32_t AVS_Done() = 0;
  virtual std::int32_t AVS_Init(std::int16_t port) = 0;
  virtual std::int32_t AVS_GetNrOfDevices() = 0;
  // Fills at most size / 75 records; required_size := 75 per device found.
  virtual std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t& required_size,
                                   std::vector<AvsIdentityType>& list) = 0;
  virtual std::int32_t AVS_GetIpConfig(std::int32_t handle, EthernetSettingsType& settings) = 0;
  virtual std::int32_t AVS_Activate(const AvsIdentityType& identity) = 0;
  virtual std::int32_t AVS_UseHighResAdc(std::int32_t handle, bool enable) = 0;
  virtual std::int32_t AVS_SetSyncMode(std::int32_t handle, std::uint8_t enable) = 0;
  // size 0 (or too small): -9 with required_size set; else 0 and the record.
  virtual std::int32_t AVS_GetParameter(std::int32_t handle, std::uint32_t size, std::uint32_t& required_size,
                                        DeviceConfigType* config) = 0;
  virtual std::int32_t AVS_SetPrescanMode(std::int32_t handle, bool prescan) = 0;
  virtual std::int32_t AVS_PrepareMeasure(std::int32_t handle, const MeasConfigType& config) = 0;
  virtual std::int32_t AVS_Measure(std::int32_t handle, message_window* window, std::uint16_t scans) = 0;
  // counts: room for m_NrPixels values; the pixels start..stop from position 0.
  virtual std::int32_t AVS_GetScopeData(std::int32_t handle, std::uint32_t& time_stamp, double* counts) = 0;
  virtual std::int32_t AVS_GetLambda(std::int32_t handle, double* wavelengths) = 0;
  virtual std::int32_t AVS_StopMeasure(std::int32_t handle) = 0;
  virtual std::int32_t AVS_Deactivate(std::int32_t handle) = 0;
  // The as5216 library's inputs and outputs and its EEPROM write; avaspec
  // has none (-1). Digital outputs 0 .. 9 and inputs 0 .. 2 take or give 0
  // or 1; analog outputs 0 .. 1 take volts (0 .. 5), analog inputs 0 .. 7
  // give volts (or the board temperature, in degrees Celsius, on input 0).
  virtual std::int32_t AVS_SetDigOut(std::int32_t /*handle*/, std::uint8_t /*port*/, std::uint8_t /*value*/) {
    return -1;
  }
  virtual std::int32_t AVS_GetDigIn(std::int32_t /*handle*/, std::uint8_t /*port*/, std::uint8_t& /*value*/) {
    return -1;
  }
  virtual std::int32_t AVS_SetAnalogOut(std::int32_t /*handle*/, std::uint8_t /*port*/, float /*volts*/) { return -1; }
  virtual std::int32_t AVS_GetAnalogIn(std::int32_t /*handle*/, std::uint8_t /*port*/, float& /*value*/) { return -1; }
  // Writes the device configuration into the spectrometer's EEPROM.
  virtual std::int32_t AVS_SetParameter(std::int32_t /*handle*/, const DeviceConfigType& /*config*/) { return -1; }
};

inline constexpr int as5216_digital_outputs = 10, as5216_digital_inputs = 3;
inline constexpr int as5216_analog_outputs = 2, as5216_analog_inputs = 8;
inline constexpr float as5216_analog_output_max_volts = 5.0f;

// The exported names the installed library is looked up by, and the further
// ones of as5216.
extern const std::array<const char*, 17> avaspec_function_names;
extern const std::array<const char*, 4> as5216_io_function_names;

// The installed library of the family by its name ("avaspec" or "as5216",
// found on the system's library path), null when it is not installed.
std::unique_ptr<avaspec_library> open_installed_avaspec_library(const std::string& name);

// The process-wide library by the program-wide choice (vendor_library.h):
// the simulation, or the installed "avaspec" (null when it is not there).
avaspec_library* avaspec_entry_points();
void unload_avaspec_library();

// ----- the simulated library -----

struct simulated_avaspec_device {
  AvsIdentityType identity;  // Status: the status while not in use
  bool usb = true, ethernet = true;
  EthernetSettingsType ethernet_settings;
  DeviceConfigType config;
  bool can_activate = true;
  bool high_res_adc = true;
  bool parameter_readable = true;
  std::int32_t scope_result = 0;        // answer of AVS_GetScopeData
  std::int32_t failed_scan_result = 0;  // a negative value: every scan is posted as failed
  // Called before every scan with the scan's number since the start (1, 2, ...):
  // sets the scene in front of the detector (a production line).
  std::function<void(struct simulated_detector&, std::uint32_t)> scene;
};

class simulated_avaspec_library : public avaspec_library {
 public:
  simulated_avaspec_library();
  ~simulated_avaspec_library() override;

  std::int32_t AVS_Register(message_window* window) override;
  std::int32_t AVS_Done() override;
  std::int32_t AVS_Init(std::int16_t port) override;
  std::int32_t AVS_GetNrOfDevices() override;
  std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t& required_size,
                           std::vector<AvsIdentityType>& list) override;
  std::int32_t AVS_GetIpConfig(std::int32_t handle, EthernetSettingsType& settings) override;
  std::int32_t AVS_Activate(const AvsIdentityType& identity) override;
  std::int32_t AVS_UseHighResAdc(std::int32_t handle, bool enable) override;
  std::int32_t AVS_SetSyncMode(std::int32_t handle, std::uint8_t enable) override;
  std::int32_t AVS_GetParameter(std::int32_t handle, std::uint32_t size, std::uint32_t& required_size,
                                DeviceConfigType* config) override;
  std::int32_t AVS_SetPrescanMode(std::int32_t handle, bool prescan) override;
  std::int32_t AVS_PrepareMeasure(std::int32_t handle, const MeasConfigType& config) override;
  std::int32_t AVS_Measure(std::int32_t handle, message_window* window, std::uint16_t scans) override;
  std::int32_t AVS_GetScopeData(std::int32_t handle, std::uint32_t& time_stamp, double* counts) override;
  std::int32_t AVS_GetLambda(std::int32_t handle, double* wavelengths) override;
  std::int32_t AVS_StopMeasure(std::int32_t handle) override;
  std::int32_t AVS_Deactivate(std::int32_t handle) override;

  // The spectrometers on the bus; three at creation (serial numbers
  // "1207001U1", "1207002U1", "1207003U1", sensor type 10, reachable over
  // USB and Ethernet).
  std::vector<simulated_avaspec_device> devices;
  static simulated_detector& detector(const std::string& serial_number);
  simulated_detector& detector_of(std::size_t device_index);
  // Sets device i's configuration from its detector (pixels, fit, stand-alone range).
  void configure_from_detector(std::size_t device_index);

  // Announces a device arrival or removal, or a reset, to the registered window.
  void post_device_change(std::uint32_t event, std::uint32_t device_type = dbt_devtyp_deviceinterface);
  void post_reset(std::uint8_t reasons);

  // What the forms did, for the tests.
  message_window* registered_window = nullptr;
  bool open = false;
  std::int16_t port = 0;
  std::int32_t init_calls = 0, done_calls = 0;
  std::vector<std::int32_t> measure_order;  // handles in the order AVS_Measure was called
  std::vector<std::uint16_t> measure_scans;
  std::vector<std::pair<std::int32_t, std::uint8_t>> sync_mode_calls;
  std::vector<std::pair<std::int32_t, bool>> prescan_calls;

  std::int32_t handle_of(std::size_t device_index) const;
  const MeasConfigType& prepared(std::size_t device_index) const;

 private:
  struct state {
    bool active = false;
    std::int32_t handle = avs_invalid_handle;
    MeasConfigType meas;
    message_window* window = nullptr;
    std::uint32_t scans_to_go = 0;
    bool endless = false;
    std::uint32_t scans_done = 0;
    std::uint32_t time_stamp = 0;
    std::vector<double> last_counts;
  };
  std::vector<std::size_t> listed_;  // device indices listed by the last AVS_Init
  std::array<state, 16> state_{};
  int source_key_ = 0;
  std::int32_t next_handle_ = 1;

 protected:
  // The index of the active device with that handle, or -1.
  int device_of_handle(std::int32_t handle) const;

 private:
  bool listed(std::size_t index) const;
  void produce_scans();
};

// The process-wide simulated library when the simulation is in use, else null.
simulated_avaspec_library* simulated_avaspec();
