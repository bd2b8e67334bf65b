/*
 * Gives the spectrometer forms one interface to the AvaSpec calls, answered either by the
 * installed vendor library or by a simulation. Callers get it from avaspec_entry_points, and a
 * single holder keeps the library in use. In the simulation a device must be listed by AVS_Init
 * before AVS_Activate gives it a handle, and the later calls find the device by that handle.
 * AVS_PrepareMeasure stores the settings, AVS_Measure only notes how many scans are due, and
 * produce_scans, run as a window message source, acquires them and posts a message for each. The
 * receiver then fetches the counts with AVS_GetScopeData.
 */
#include "spectrometer_drivers/avaspec_library.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"

// These names are looked up in the library as they stand, and the same texts are the keys used by
// fn, so the spelling must agree in both places. The array size has to follow when a name is
// added.
const std::array<const char*, 17> avaspec_function_names = {
    "AVS_Register",     "AVS_Done",        "AVS_Init",          "AVS_GetNrOfDevices", "AVS_GetList",
    "AVS_GetIpConfig",  "AVS_Activate",    "AVS_UseHighResAdc", "AVS_SetSyncMode",    "AVS_GetParameter",
    "AVS_SetPrescanMode", "AVS_PrepareMeasure", "AVS_Measure",  "AVS_GetScopeData",   "AVS_GetLambda",
    "AVS_StopMeasure",  "AVS_Deactivate"};

const std::array<const char*, 4> as5216_io_function_names = {"AVS_SetDigOut", "AVS_GetDigIn", "AVS_SetAnalogOut",
                                                             "AVS_GetAnalogIn"};

namespace {

// The installed library of the family ("avaspec", or "as5216" with its
// digital and analog inputs and outputs). The calls with plain arguments and
// the identity records (75 bytes: serial 10, name 64, status 1) go straight
// through. The device and measurement configuration records of the vendor's
// header are not part of this program, so AVS_GetParameter,
// AVS_PrepareMeasure and AVS_SetParameter answer -1 (the forms then report
// the device's configuration as unreadable), and the scan notifications,
// which the Linux library gives by callback, are not connected: AVS_Measure
// answers -1. The message board says so once the library is loaded.
class installed_avaspec_library : public avaspec_library {
 public:
  // name is copied into name_ before it is moved into lib_. This relies on name_ being declared
  // ahead of lib_, because members are initialised in declaration order.
  explicit installed_avaspec_library(std::string name) : name_(name), lib_(std::move(name)) {}
  // Must succeed before the other calls are of use, since it fills the table of entries. Only a
  // failed load gives false; an entry that is not found does not, and shows later in the answer of
  // its call.
  bool open() {
    if (!lib_.load()) return false;
    for (const char* n : avaspec_function_names) entries_[n] = lib_.entry(n);
    if (name_ == "as5216")
      for (const char* n : as5216_io_function_names) entries_[n] = lib_.entry(n);
    message_board_message(
        "The " + name_ +
        " library is installed. Its device and measurement configuration records are laid out in the maker's "
        "header, which this program does not have: the spectrometers are listed and activated, but their "
        "configuration cannot be read or written and no measurement can be started.");
    return true;
  }
  template <class F>
  F fn(const char* n) {
    // The cast is unchecked, so F must match the library's own signature exactly. For a name that
    // was never looked up, the map's [] adds a null entry, which is why callers test the pointer
    // before using it.
    return reinterpret_cast<F>(entries_[n]);
  }
  std::int32_t AVS_Register(message_window*) override { return 0; }
  std::int32_t AVS_Done() override {
    auto f = fn<std::int32_t (*)()>("AVS_Done");
    return f ? f() : -1;
  }
  std::int32_t AVS_Init(std::int16_t port) override {
    auto f = fn<std::int32_t (*)(std::int16_t)>("AVS_Init");
    return f ? f(port) : -1;
  }
  std::int32_t AVS_GetNrOfDevices() override {
    auto f = fn<std::int32_t (*)()>("AVS_GetNrOfDevices");
    // Without the entry the answer is 0 rather than -1, so the result still reads as a count.
    return f ? f() : 0;
  }
  std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t& required, std::vector<AvsIdentityType>& list) override {
    auto f = fn<std::int32_t (*)(std::uint32_t, std::uint32_t*, unsigned char*)>("AVS_GetList");
    if (!f) return 0;
    std::vector<unsigned char> buffer(size, 0);
    const std::int32_t n = f(size, &required, buffer.data());
    list.clear();
    // Only records that fit completely into the buffer are read: a size of 160 gives two records
    // of 75 bytes, as a third would need 225. A negative n, an error answer, skips the loop and
    // leaves the list empty.
    for (std::int32_t i = 0; i < n && (i + 1) * avs_identity_record_size <= static_cast<std::int32_t>(size); ++i) {
      const unsigned char* r = buffer.data() + i * avs_identity_record_size;
      AvsIdentityType id;
      // The length is bounded by the field, because a serial number that fills its 10 bytes has no
      // terminating zero.
      id.SerialNumber.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 10));
      id.UserFriendlyName.assign(reinterpret_cast<const char*>(r + 10), strnlen(reinterpret_cast<const char*>(r + 10), 64));
      id.Status = r[74];
      list.push_back(id);
    }
    return static_cast<std::int32_t>(list.size());
  }
  std::int32_t AVS_GetIpConfig(std::int32_t h, EthernetSettingsType& s) override {
    auto f = fn<std::int32_t (*)(std::int32_t, unsigned char*)>("AVS_GetIpConfig");
    if (!f) return -1;
    // The 16 bytes are address 4, net mask 4, gateway 4, DHCP flag 1, port 2 and link status 1.
    // The port starts at the odd offset 13, so it is copied with memcpy rather than read through a
    // pointer. The fields are filled whatever the result, so the caller has to look at r first.
    unsigned char b[16] = {};
    const std::int32_t r = f(h, b);
    std::memcpy(&s.m_IpAddr, b, 4);
    std::memcpy(&s.m_NetMask, b + 4, 4);
    std::memcpy(&s.m_Gateway, b + 8, 4);
    s.m_DhcpEnabled = b[12];
    std::memcpy(&s.m_TcpPort, b + 13, 2);
    s.m_LinkStatus = b[15];
    return r;
  }
  std::int32_t AVS_Activate(const AvsIdentityType& id) override {
    auto f = fn<std::int32_t (*)(unsigned char*)>("AVS_Activate");
    if (!f) return avs_invalid_handle;
    // The record starts as zeros, so shorter texts are padded with zeros and longer ones are cut
    // at 10 and 64 bytes. The status is the last byte, at offset 10 + 64 = 74.
    unsigned char r[avs_identity_record_size] = {};
    std::memcpy(r, id.SerialNumber.data(), std::min<std::size_t>(id.SerialNumber.size(), 10));
    std::memcpy(r + 10, id.UserFriendlyName.data(), std::min<std::size_t>(id.UserFriendlyName.size(), 64));
    r[74] = id.Status;
    return f(r);
  }
  std::int32_t AVS_UseHighResAdc(std::int32_t h, bool e) override {
    auto f = fn<std::int32_t (*)(std::int32_t, bool)>("AVS_UseHighResAdc");
    return f ? f(h, e) : -1;
  }
  std::int32_t AVS_SetSyncMode(std::int32_t h, std::uint8_t e) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint8_t)>("AVS_SetSyncMode");
    return f ? f(h, e) : -1;
  }
  std::int32_t AVS_GetParameter(std::int32_t, std::uint32_t, std::uint32_t& required, DeviceConfigType*) override {
    // The size is set even though the call fails, so the caller does not go on with an old value.
    required = 0;
    return -1;
  }
  std::int32_t AVS_SetPrescanMode(std::int32_t h, bool p) override {
    auto f = fn<std::int32_t (*)(std::int32_t, bool)>("AVS_SetPrescanMode");
    return f ? f(h, p) : -1;
  }
  std::int32_t AVS_PrepareMeasure(std::int32_t, const MeasConfigType&) override { return -1; }
  std::int32_t AVS_Measure(std::int32_t, message_window*, std::uint16_t) override { return -1; }
  std::int32_t AVS_GetScopeData(std::int32_t h, std::uint32_t& t, double* c) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint32_t*, double*)>("AVS_GetScopeData");
    return f ? f(h, &t, c) : -1;
  }
  std::int32_t AVS_GetLambda(std::int32_t h, double* w) override {
    auto f = fn<std::int32_t (*)(std::int32_t, double*)>("AVS_GetLambda");
    return f ? f(h, w) : -1;
  }
  std::int32_t AVS_StopMeasure(std::int32_t h) override {
    auto f = fn<std::int32_t (*)(std::int32_t)>("AVS_StopMeasure");
    return f ? f(h) : -1;
  }
  std::int32_t AVS_Deactivate(std::int32_t h) override {
    auto f = fn<std::int32_t (*)(std::int32_t)>("AVS_Deactivate");
    return f ? f(h) : -1;
  }
  // The inputs and outputs of as5216 (avaspec exports none: its entries stay
  // empty and the calls answer -1).
  std::int32_t AVS_SetDigOut(std::int32_t h, std::uint8_t port, std::uint8_t value) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint8_t, std::uint8_t)>("AVS_SetDigOut");
    return f ? f(h, port, value) : -1;
  }
  std::int32_t AVS_GetDigIn(std::int32_t h, std::uint8_t port, std::uint8_t& value) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint8_t, std::uint8_t*)>("AVS_GetDigIn");
    return f ? f(h, port, &value) : -1;
  }
  std::int32_t AVS_SetAnalogOut(std::int32_t h, std::uint8_t port, float volts) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint8_t, float)>("AVS_SetAnalogOut");
    return f ? f(h, port, volts) : -1;
  }
  std::int32_t AVS_GetAnalogIn(std::int32_t h, std::uint8_t port, float& value) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::uint8_t, float*)>("AVS_GetAnalogIn");
    return f ? f(h, port, &value) : -1;
  }

 private:
  std::string name_;
  shared_vendor_library lib_;
  std::map<std::string, void*> entries_;
};

// Kept inside a function so that the holder is created at first use, whatever the order in which
// other static objects are set up. The functions below share this one holder.
shared_library_holder<avaspec_library>& loaded() {
  static shared_library_holder<avaspec_library> l;
  return l;
}

}  // namespace

// Gives null when the library cannot be loaded, and otherwise hands ownership to the caller.
std::unique_ptr<avaspec_library> open_installed_avaspec_library(const std::string& name) {
  auto installed = std::make_unique<installed_avaspec_library>(name);
  if (!installed->open()) return nullptr;
  return installed;
}

avaspec_library* avaspec_entry_points() {
  return loaded().entry_points<simulated_avaspec_library>([] { return open_installed_avaspec_library("avaspec"); });
}

void unload_avaspec_library() {
  loaded().unload();
}

// Null when the installed library is held or nothing is held yet. It does not load anything
// itself, so avaspec_entry_points has to come first.
simulated_avaspec_library* simulated_avaspec() {
  return dynamic_cast<simulated_avaspec_library*>(loaded().held());
}

// ----- the simulated library -----

simulated_avaspec_library::simulated_avaspec_library() {
  for (int i = 0; i < 3; ++i) {
    simulated_avaspec_device d;
    d.identity.SerialNumber = "120700" + std::to_string(i + 1) + "U1";
    d.identity.UserFriendlyName = "AvaSpec-ULS2048 " + std::to_string(i + 1);
    // The first part of the address sits in the lowest byte and the last part in the highest,
    // hence the shift by 24. For i = 1 the top byte becomes 21.
    d.ethernet_settings.m_IpAddr = 0x0000A8C0u + (static_cast<std::uint32_t>(i + 20) << 24);  // 192.168.0.20+i
    d.ethernet_settings.m_TcpPort = 7000;
    d.config.m_SensorType = 10;
    // The device has to be in the list before it is configured, because configure_from_detector
    // works on the stored copy by index and finds the detector through its serial number.
    devices.push_back(d);
    configure_from_detector(devices.size() - 1);
  }
  // Registered last, when the devices are complete. The callback keeps a pointer to this object,
  // so the destructor must remove the source again.
  source_key_ = add_window_message_source([this] { produce_scans(); });
}

simulated_avaspec_library::~simulated_avaspec_library() { remove_window_message_source(source_key_); }

// The detector is found by serial number and gets its default values only once. Without the
// configured flag, each call would overwrite settings changed since then.
simulated_detector& simulated_avaspec_library::detector(const std::string& serial) {
  simulated_detector& d = simulated_instrument("avaspec " + serial);
  if (!d.configured) {
    d.configured = true;
    // A 2048-pixel array from about 280 to 1118 nm.
    d.pixels = 2048;
    d.a0 = 280.0;
    d.a1 = 0.43;
    d.a2 = -1.0e-5;
    d.a3 = 0.0;
    d.lamp_peak = 200.0;
    d.lamp_centre = 650.0;
    d.lamp_width = 400.0;
  }
  return d;
}

simulated_detector& simulated_avaspec_library::detector_of(std::size_t i) {
  return detector(devices.at(i).identity.SerialNumber);
}

// Copies the detector's pixel count and wavelength coefficients into the device's configuration.
// It must be called again after a change of the detector, because AVS_PrepareMeasure checks
// against the configuration while AVS_GetLambda reads the detector. With 2048 pixels the stop
// pixel is 2047, since both ends of the range count.
void simulated_avaspec_library::configure_from_detector(std::size_t i) {
  simulated_detector& d = detector_of(i);
  DeviceConfigType& c = devices[i].config;
  c.m_NrPixels = static_cast<std::uint16_t>(d.pixels);
  c.m_aFit = {static_cast<float>(d.a0), static_cast<float>(d.a1), static_cast<float>(d.a2), static_cast<float>(d.a3),
              0.0f};
  c.m_StartPixel = 0;
  c.m_StopPixel = static_cast<std::uint16_t>(d.pixels - 1);
  c.m_IntegrationTime = 5.0f;
  c.m_NrAverages = 1;
  c.m_SmoothPix = 0;
}

// An index beyond the states and a device that is not active both give the invalid handle.
std::int32_t simulated_avaspec_library::handle_of(std::size_t i) const {
  return i < state_.size() && state_[i].active ? state_[i].handle : avs_invalid_handle;
}
// Unlike handle_of, this throws std::out_of_range for an index beyond the states.
const MeasConfigType& simulated_avaspec_library::prepared(std::size_t i) const { return state_.at(i).meas; }

// Translates a handle into an index of devices, or -1. Inactive states are skipped, so a handle
// left in one of them cannot match.
int simulated_avaspec_library::device_of_handle(std::int32_t handle) const {
  for (std::size_t i = 0; i < state_.size() && i < devices.size(); ++i)
    if (state_[i].active && state_[i].handle == handle) return static_cast<int>(i);
  return -1;
}

// The index refers to devices, not to a position within listed_.
bool simulated_avaspec_library::listed(std::size_t index) const {
  return std::find(listed_.begin(), listed_.end(), index) != listed_.end();
}

std::int32_t simulated_avaspec_library::AVS_Register(message_window* w) {
  registered_window = w;
  return 1;
}

std::int32_t simulated_avaspec_library::AVS_Done() {
  ++done_calls;
  open = false;
  // Clearing the states drops handles, prepared settings and scans still due. next_handle_ goes on
  // counting, so a handle from before does not match a device activated later.
  for (state& s : state_) s = state{};
  listed_.clear();
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_Init(std::int16_t p) {
  ++init_calls;
  port = p;
  listed_.clear();
  // At most the first 16 devices are looked at, and those whose detector is not present are passed
  // over. listed_ therefore holds indexes of devices, which may have gaps.
  for (std::size_t i = 0; i < devices.size() && i < 16; ++i) {
    const simulated_avaspec_device& d = devices[i];
    if (!detector_of(i).present) continue;
    // A port that is neither the USB nor the Ethernet value accepts a device with either
    // connection.
    const bool reachable = p == avs_port_usb ? d.usb : p == avs_port_ethernet ? d.ethernet : (d.usb || d.ethernet);
    if (reachable) listed_.push_back(i);
  }
  // With nothing found the library stays closed, and AVS_GetNrOfDevices and AVS_GetList answer 0.
  open = !listed_.empty();
  return static_cast<std::int32_t>(listed_.size());
}

std::int32_t simulated_avaspec_library::AVS_GetNrOfDevices() { return open ? static_cast<std::int32_t>(listed_.size()) : 0; }

std::int32_t simulated_avaspec_library::AVS_GetList(std::uint32_t size, std::uint32_t& required,
                                                    std::vector<AvsIdentityType>& list) {
  // The needed size is reported before the other checks, so a caller can ask with size 0, make
  // room and ask again. Three listed devices need 3 * 75 = 225 bytes.
  required = static_cast<std::uint32_t>(listed_.size()) * avs_identity_record_size;
  list.clear();
  if (!open) return 0;
  for (std::size_t k = 0; k < listed_.size() && (k + 1) * avs_identity_record_size <= size; ++k) {
    const std::size_t i = listed_[k];
    AvsIdentityType id = devices[i].identity;
    const bool over_usb = devices[i].usb && port != avs_port_ethernet;
    // A stored status other than 0 is passed on unchanged. Otherwise the status follows from
    // connection and state: 1 idle or 2 active over USB, 4 idle or 5 active over Ethernet. A
    // device with both connections counts as USB unless the Ethernet port was opened.
    if (id.Status == 0) id.Status = over_usb ? (state_[i].active ? 2 : 1) : (state_[i].active ? 5 : 4);
    list.push_back(id);
  }
  return static_cast<std::int32_t>(list.size());
}

std::int32_t simulated_avaspec_library::AVS_GetIpConfig(std::int32_t h, EthernetSettingsType& s) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  s = devices[static_cast<std::size_t>(i)].ethernet_settings;
  return 0;
}

// Devices are matched by serial number alone, and only among those listed by AVS_Init. Activating
// an active device again returns the handle it already has, so its prepared settings and running
// scans are kept.
std::int32_t simulated_avaspec_library::AVS_Activate(const AvsIdentityType& id) {
  for (std::size_t i : listed_) {
    if (devices[i].identity.SerialNumber != id.SerialNumber) continue;
    if (!devices[i].can_activate) return avs_invalid_handle;
    state& s = state_[i];
    if (!s.active) {
      s.active = true;
      s.handle = next_handle_++;
    }
    return s.handle;
  }
  return avs_invalid_handle;
}

std::int32_t simulated_avaspec_library::AVS_UseHighResAdc(std::int32_t h, bool) {
  const int i = device_of_handle(h);
  // The requested value is not stored. The answer depends only on the handle and on whether the
  // device has the high-resolution converter.
  return i >= 0 && devices[static_cast<std::size_t>(i)].high_res_adc ? 0 : -1;
}

std::int32_t simulated_avaspec_library::AVS_SetSyncMode(std::int32_t h, std::uint8_t e) {
  // The call is recorded before the handle is checked, so the log also holds calls that were
  // refused.
  sync_mode_calls.emplace_back(h, e);
  return device_of_handle(h) >= 0 ? 0 : -1;
}

std::int32_t simulated_avaspec_library::AVS_GetParameter(std::int32_t h, std::uint32_t size, std::uint32_t& required,
                                                         DeviceConfigType* config) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  // Set before the size check, so that a first call with too small a buffer tells the caller how
  // much is needed. An unknown handle returns earlier and leaves the value alone.
  required = avs_device_config_size;
  if (size < static_cast<std::uint32_t>(avs_device_config_size) || !config) return avs_error_buffer_too_small;
  if (!devices[static_cast<std::size_t>(i)].parameter_readable) return -2;
  *config = devices[static_cast<std::size_t>(i)].config;
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_SetPrescanMode(std::int32_t h, bool p) {
  prescan_calls.emplace_back(h, p);
  return device_of_handle(h) >= 0 ? 0 : -1;
}

std::int32_t simulated_avaspec_library::AVS_PrepareMeasure(std::int32_t h, const MeasConfigType& c) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  // Both ends of the range are included. With 2048 pixels a stop pixel of 2047 is accepted and
  // 2048 is refused with -3, and the settings prepared before stay in force.
  if (c.m_StopPixel < c.m_StartPixel || c.m_StopPixel >= devices[static_cast<std::size_t>(i)].config.m_NrPixels)
    return -3;
  state_[static_cast<std::size_t>(i)].meas = c;
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_Measure(std::int32_t h, message_window* w, std::uint16_t scans) {
  // Order and scan counts are logged for refused handles too, and the two lists are filled
  // together so that equal positions belong to one call.
  measure_order.push_back(h);
  measure_scans.push_back(scans);
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  state& s = state_[static_cast<std::size_t>(i)];
  s.window = w;
  // 65535 stands for measuring until AVS_StopMeasure; other values are a number of scans, and 0
  // produces none. A new call replaces the scans still due and starts counting from 0 again.
  s.endless = scans == 65535;
  s.scans_to_go = s.endless ? 0 : scans;
  s.scans_done = 0;
  return 0;
}

// Each run makes at most one scan per device, so two measuring devices advance side by side. A
// device is passed over when it is inactive, has no window or has no scans due.
void simulated_avaspec_library::produce_scans() {
  for (std::size_t i = 0; i < devices.size() && i < state_.size(); ++i) {
    state& s = state_[i];
    if (!s.active || !s.window || (!s.endless && s.scans_to_go == 0)) continue;
    simulated_avaspec_device& d = devices[i];
    simulated_detector& det = detector_of(i);
    ++s.scans_done;
    // The scene may change the detector before the scan is acquired. It gets the scan number,
    // which is 1 for the first scan after AVS_Measure.
    if (d.scene) d.scene(det, s.scans_done);
    if (!s.endless) --s.scans_to_go;
    // A failed scan still uses up one of the scans due. Its negative result travels as an unsigned
    // value, so the receiver has to turn it back into a signed one. The counts of the last good
    // scan are kept.
    if (d.failed_scan_result < 0) {
      post_window_message(s.window, avs_data_message, static_cast<std::uint32_t>(d.failed_scan_result), s.handle);
      continue;
    }
    const double t = s.meas.m_IntegrationTime;
    // An average count of 0 is treated as 1.
    const std::int32_t averages = static_cast<std::int32_t>(std::max<std::uint32_t>(1, s.meas.m_NrAverages));
    s.last_counts = det.acquire(t, averages);
    // The time stamp grows by integration time * averages * 100: a time of 5 with 2 averages adds
    // 1000.
    s.time_stamp += static_cast<std::uint32_t>(t * averages * 100.0);
    // The counts are stored before the message is posted, so they are ready when the receiver asks
    // for them. Only the latest scan is kept.
    post_window_message(s.window, avs_data_message, 0, s.handle);
  }
}

std::int32_t simulated_avaspec_library::AVS_GetScopeData(std::int32_t h, std::uint32_t& time_stamp, double* counts) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  const simulated_avaspec_device& d = devices[static_cast<std::size_t>(i)];
  if (d.scope_result != 0) return d.scope_result;
  const state& s = state_[static_cast<std::size_t>(i)];
  time_stamp = s.time_stamp;
  // Counts are written from the start of the array: with start pixel 100, pixel 100 goes to
  // counts[0]. The array needs room for stop - start + 1 values.
  for (std::int32_t p = s.meas.m_StartPixel; p <= s.meas.m_StopPixel && p < static_cast<std::int32_t>(s.last_counts.size()); ++p)
    counts[p - s.meas.m_StartPixel] = s.last_counts[static_cast<std::size_t>(p)];
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_GetLambda(std::int32_t h, double* w) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  const simulated_detector& d = detector_of(static_cast<std::size_t>(i));
  // The wavelengths of all pixels are written, not only those of the prepared range, so the array
  // must hold d.pixels values.
  for (std::int32_t p = 0; p < d.pixels; ++p) w[p] = d.wavelength(p);
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_StopMeasure(std::int32_t h) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  state& s = state_[static_cast<std::size_t>(i)];
  // Only the scans due are dropped. The handle, the prepared settings and the last counts stay, so
  // a finished scan can still be read.
  s.scans_to_go = 0;
  s.endless = false;
  return 0;
}

std::int32_t simulated_avaspec_library::AVS_Deactivate(std::int32_t h) {
  const int i = device_of_handle(h);
  if (i < 0) return -1;
  // Resets the whole state, so the handle is no longer known and the settings must be prepared
  // again after the next activation.
  state_[static_cast<std::size_t>(i)] = state{};
  return 0;
}

void simulated_avaspec_library::post_device_change(std::uint32_t event, std::uint32_t device_type) {
  // The message carries only the address of this record. Being static, it still exists if the
  // message is handled after this function has returned.
  static device_broadcast_header header;
  header.device_type = device_type;
  post_window_message(registered_window, wm_devicechange, event, reinterpret_cast<std::intptr_t>(&header));
}

void simulated_avaspec_library::post_reset(std::uint8_t reasons) {
  // The reasons take the place of the result, and the last value is 0 because the message does not
  // name a device.
  post_window_message(registered_window, avs_reset_message, reasons, 0);
}
