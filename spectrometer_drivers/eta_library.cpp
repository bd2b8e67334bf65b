/*
 * Gives the ETA windows two vendor interfaces, spec32 and specdrv, each in an installed and a
 * simulated form behind the same abstract class. The installed classes look up every function by
 * name in open() and then pass calls straight through the stored pointers. The simulated classes
 * answer from a simulated detector and note each call in a record shared by all their instances,
 * which also holds the results and failures they are to return. Handles tie the calls together:
 * init hands one out, and most later simulated calls check it. The two load functions at the
 * centre are the way in for the windows.
 */
#include "spectrometer_drivers/eta_library.h"

#include <algorithm>

#include "spectrometer_drivers/vendor_library.h"

// The array length is part of the type: a ninth entry needs a new size here and in the
// declaration, while a missing one would leave an empty entry at the end. open() looks the
// functions up by name and does not use the numbers.
const std::array<eta_spec32_entry, 8> eta_spec32_entries = {{{"eta_init", 8},
                                                              {"eta_get_no_pixels", 4},
                                                              {"eta_loadparameterseprom", 11},
                                                              {"eta_setstartpixel", 18},
                                                              {"eta_setcompression", 2},
                                                              {"eta_getwavelengths", 7},
                                                              {"eta_measurement", 12},
                                                              {"eta_close", 1}}};

// Holds the same eleven names that installed_specdrv_library::open() asks for; a change to one
// list has to be made in the other.
const std::array<const char*, 11> eta_specdrv_function_names = {
    "ETASpec_ScanDevices",        "ETASpec_GetNumDevices",   "ETASpec_InitParams2",       "ETASpec_LoadParametersEEPROM",
    "ETASpec_GetNumberOfPixel",   "ETASpec_GetWavelengths",  "ETASpec_SetIntegrationTime", "ETASpec_SetAveraging",
    "ETASpec_Measurement",        "ETASpec_GetSpectrum",     "ETASpec_Close"};

namespace {

// ----- the installed libraries: C calling convention, plain arguments -----

class installed_spec32_library : public eta_spec32_library {
 public:
  installed_spec32_library() : lib_("spec32") {}
  // Succeeds only if the library loads and all eight functions are found. The forwarding methods
  // below call through the pointers without a null check, so an object may be used only after
  // open() returned true. The casts tell the compiler nothing about the real signatures: the
  // aliases in the private part must match the library exactly, or arguments are passed wrongly.
  bool open() {
    if (!lib_.load()) return false;
    init_ = reinterpret_cast<init_fn>(lib_.entry("eta_init"));
    pixels_ = reinterpret_cast<handle_fn>(lib_.entry("eta_get_no_pixels"));
    eeprom_ = reinterpret_cast<handle_fn>(lib_.entry("eta_loadparameterseprom"));
    start_ = reinterpret_cast<word_fn>(lib_.entry("eta_setstartpixel"));
    compression_ = reinterpret_cast<word_fn>(lib_.entry("eta_setcompression"));
    wavelengths_ = reinterpret_cast<array_fn>(lib_.entry("eta_getwavelengths"));
    measurement_ = reinterpret_cast<measure_fn>(lib_.entry("eta_measurement"));
    close_ = reinterpret_cast<handle_fn>(lib_.entry("eta_close"));
    return init_ && pixels_ && eeprom_ && start_ && compression_ && wavelengths_ && measurement_ && close_;
  }
  std::int16_t eta_init(std::uint16_t d, std::uint16_t c, const char16_t* port, std::uint16_t one, std::uint16_t n,
                        std::uint16_t t, std::uint16_t a, std::uint16_t zero) override {
    return init_(d, c, port, one, n, t, a, zero);
  }
  std::int16_t eta_get_no_pixels(std::int16_t h) override { return pixels_(h); }
  std::int16_t eta_loadparameterseprom(std::int16_t h) override { return eeprom_(h); }
  std::int16_t eta_setstartpixel(std::int16_t h, std::uint16_t p) override { return start_(h, p); }
  std::int16_t eta_setcompression(std::int16_t h, std::uint16_t c) override { return compression_(h, c); }
  // The library gets a bare pointer without a length, so the array has to be large enough for the
  // pixel count in use.
  std::int16_t eta_getwavelengths(std::int16_t h, eta_array& w) override { return wavelengths_(h, w.data()); }
  std::int16_t eta_measurement(std::int16_t h, eta_array& d, std::uint16_t zero) override {
    return measurement_(h, d.data(), zero);
  }
  std::int16_t eta_close(std::int16_t h) override { return close_(h); }

 private:
  using init_fn = std::int16_t (*)(std::uint16_t, std::uint16_t, const char16_t*, std::uint16_t, std::uint16_t,
                                   std::uint16_t, std::uint16_t, std::uint16_t);
  using handle_fn = std::int16_t (*)(std::int16_t);
  using word_fn = std::int16_t (*)(std::int16_t, std::uint16_t);
  using array_fn = std::int16_t (*)(std::int16_t, double*);
  using measure_fn = std::int16_t (*)(std::int16_t, double*, std::uint16_t);
  shared_vendor_library lib_;
  // Null until open() has filled them, which is how its final test notices a function that was not
  // found.
  init_fn init_ = nullptr;
  handle_fn pixels_ = nullptr, eeprom_ = nullptr, close_ = nullptr;
  word_fn start_ = nullptr, compression_ = nullptr;
  array_fn wavelengths_ = nullptr;
  measure_fn measurement_ = nullptr;
};

// Same pattern as the spec32 class, with eleven functions; a single missing one makes open() fail.
class installed_specdrv_library : public eta_specdrv_library {
 public:
  installed_specdrv_library() : lib_("specdrv") {}
  bool open() {
    if (!lib_.load()) return false;
    scan_ = reinterpret_cast<port_fn>(lib_.entry("ETASpec_ScanDevices"));
    count_ = reinterpret_cast<none_fn>(lib_.entry("ETASpec_GetNumDevices"));
    init_ = reinterpret_cast<init_fn>(lib_.entry("ETASpec_InitParams2"));
    eeprom_ = reinterpret_cast<handle_fn>(lib_.entry("ETASpec_LoadParametersEEPROM"));
    pixels_ = reinterpret_cast<pixels_fn>(lib_.entry("ETASpec_GetNumberOfPixel"));
    wavelengths_ = reinterpret_cast<array_fn>(lib_.entry("ETASpec_GetWavelengths"));
    time_ = reinterpret_cast<time_fn>(lib_.entry("ETASpec_SetIntegrationTime"));
    averaging_ = reinterpret_cast<averaging_fn>(lib_.entry("ETASpec_SetAveraging"));
    measurement_ = reinterpret_cast<measure_fn>(lib_.entry("ETASpec_Measurement"));
    spectrum_ = reinterpret_cast<spectrum_fn>(lib_.entry("ETASpec_GetSpectrum"));
    close_ = reinterpret_cast<handle_fn>(lib_.entry("ETASpec_Close"));
    return scan_ && count_ && init_ && eeprom_ && pixels_ && wavelengths_ && time_ && averaging_ && measurement_ &&
           spectrum_ && close_;
  }
  std::int16_t ETASpec_ScanDevices(std::int32_t p) override { return scan_(p); }
  std::int16_t ETASpec_GetNumDevices() override { return count_(); }
  std::int16_t ETASpec_InitParams2(std::int32_t p, const char16_t* s) override { return init_(p, s); }
  std::int16_t ETASpec_LoadParametersEEPROM(std::int16_t h) override { return eeprom_(h); }
  // The reference of the interface becomes a pointer here, as the C function expects.
  std::int16_t ETASpec_GetNumberOfPixel(std::int16_t h, std::int32_t& n) override { return pixels_(h, &n); }
  std::int16_t ETASpec_GetWavelengths(std::int16_t h, eta_array& w) override { return wavelengths_(h, w.data()); }
  std::int16_t ETASpec_SetIntegrationTime(std::int16_t h, double ms) override { return time_(h, ms); }
  std::int16_t ETASpec_SetAveraging(std::int16_t h, std::int32_t n) override { return averaging_(h, n); }
  std::int16_t ETASpec_Measurement(std::int16_t h, std::int16_t one) override { return measurement_(h, one); }
  // As with the wavelengths, no length is passed: the library writes into the fixed array of the
  // caller.
  std::int16_t ETASpec_GetSpectrum(std::int16_t h, std::int16_t one, eta_array& d) override {
    return spectrum_(h, one, d.data());
  }
  std::int16_t ETASpec_Close(std::int16_t h) override { return close_(h); }

 private:
  using port_fn = std::int16_t (*)(std::int32_t);
  using none_fn = std::int16_t (*)();
  using init_fn = std::int16_t (*)(std::int32_t, const char16_t*);
  using handle_fn = std::int16_t (*)(std::int16_t);
  using pixels_fn = std::int16_t (*)(std::int16_t, std::int32_t*);
  using array_fn = std::int16_t (*)(std::int16_t, double*);
  using time_fn = std::int16_t (*)(std::int16_t, double);
  using averaging_fn = std::int16_t (*)(std::int16_t, std::int32_t);
  using measure_fn = std::int16_t (*)(std::int16_t, std::int16_t);
  using spectrum_fn = std::int16_t (*)(std::int16_t, std::int16_t, double*);
  shared_vendor_library lib_;
  port_fn scan_ = nullptr;
  none_fn count_ = nullptr;
  init_fn init_ = nullptr;
  handle_fn eeprom_ = nullptr, close_ = nullptr;
  pixels_fn pixels_ = nullptr;
  array_fn wavelengths_ = nullptr;
  time_fn time_ = nullptr;
  averaging_fn averaging_ = nullptr;
  measure_fn measurement_ = nullptr;
  spectrum_fn spectrum_ = nullptr;
};

// Clears the whole array first, so no values of an earlier, longer spectrum remain behind a short
// one. 512 values fill entries 0 to 511 and leave the rest at zero; values beyond the array length
// are dropped.
void fill_from(const std::vector<double>& values, eta_array& out) {
  out.fill(0.0);
  std::copy_n(values.begin(), std::min<std::size_t>(values.size(), out.size()), out.begin());
}

}  // namespace

// The caller owns the result and has to test it for null before use.
std::unique_ptr<eta_spec32_library> load_spec32_library() {
  return make_vendor_library<eta_spec32_library, simulated_spec32_library, installed_spec32_library>();
}

// Teta_2005::Initialize_spectrometer treats a null result as a missing library: it shows a message
// and stays not ready.
std::unique_ptr<eta_specdrv_library> load_specdrv_library() {
  return make_vendor_library<eta_specdrv_library, simulated_specdrv_library, installed_specdrv_library>();
}

// ----- simulated spec32 -----

simulated_detector& simulated_spec32_library::detector() {
  // The defaults are written only at first use. Later changes to the detector, such as the pixel
  // count set by eta_init, therefore survive further calls.
  simulated_detector& d = simulated_instrument("eta spec32");
  if (!d.configured) {
    d.configured = true;
    d.pixels = 512;
    d.a0 = 380.0, d.a1 = 1.25, d.a2 = -2.0e-4, d.a3 = 0.0;
    d.lamp_peak = 250.0, d.lamp_centre = 620.0, d.lamp_width = 300.0;
  }
  return d;
}

// One record for all instances, created at the first call. It outlives the library objects, so the
// calls can still be read after a window has been destroyed.
simulated_spec32_library::record& simulated_spec32_library::log() {
  static record r;
  return r;
}

// Replaces the record with a fresh one; the detector keeps its state.
void simulated_spec32_library::reset() { log() = record{}; }

// Notes the arguments even when the call is then refused. Returns 0 for an absent detector or a
// point count outside 2 to eta_array_size, otherwise a new handle.
std::int16_t simulated_spec32_library::eta_init(std::uint16_t detector_type, std::uint16_t controller,
                                                const char16_t* port, std::uint16_t, std::uint16_t points,
                                                std::uint16_t integration_time, std::uint16_t scan_averaging,
                                                std::uint16_t) {
  record& r = log();
  r.calls.push_back("eta_init");
  r.detector = detector_type, r.controller = controller, r.points = points;
  r.integration_time = integration_time, r.scan_averaging = scan_averaging;
  // Building a string from a null pointer is undefined, hence the test.
  r.port = port ? std::u16string(port) : std::u16string();
  simulated_detector& d = detector();
  if (!d.present || points < 2 || points > eta_array_size) return 0;
  d.pixels = points;
  // Only the latest handle is remembered: after a second eta_init the first one no longer matches
  // in the calls that compare handles.
  r.open_handle = static_cast<std::int16_t>(r.open_handle + 1);
  return r.open_handle;
}

// An unknown handle gives 0 pixels rather than a negative code. The cast loses nothing for counts
// accepted by eta_init, as these are limited to eta_array_size.
std::int16_t simulated_spec32_library::eta_get_no_pixels(std::int16_t h) {
  log().calls.push_back("eta_get_no_pixels");
  return h == log().open_handle ? static_cast<std::int16_t>(detector().pixels) : 0;
}

// The handle is not looked at; the answer is whatever the record holds.
std::int16_t simulated_spec32_library::eta_loadparameterseprom(std::int16_t) {
  log().calls.push_back("eta_loadparameterseprom");
  return log().eeprom_result;
}

// Notes the call but not the pixel, and answers 1 for every handle.
std::int16_t simulated_spec32_library::eta_setstartpixel(std::int16_t, std::uint16_t) {
  log().calls.push_back("eta_setstartpixel");
  return 1;
}

std::int16_t simulated_spec32_library::eta_setcompression(std::int16_t, std::uint16_t) {
  log().calls.push_back("eta_setcompression");
  return 1;
}

// A wrong handle is reported before the result set in the record. In both cases w stays untouched.
std::int16_t simulated_spec32_library::eta_getwavelengths(std::int16_t h, eta_array& w) {
  log().calls.push_back("eta_getwavelengths");
  if (h != log().open_handle) return -1;
  if (log().wavelengths_result != 0) return log().wavelengths_result;
  fill_from(detector().wavelengths(), w);
  return 0;
}

std::int16_t simulated_spec32_library::eta_measurement(std::int16_t h, eta_array& data, std::uint16_t) {
  record& r = log();
  r.calls.push_back("eta_measurement");
  if (h != r.open_handle) return -1;
  // Counted before the failure lookup, so numbering starts at 1: a 2 in failing_measurements makes
  // the second measurement after a reset return failure_code. Calls with a wrong handle do not
  // count.
  ++r.measurements;
  if (r.failing_measurements.count(r.measurements)) return r.failure_code;
  simulated_detector& d = detector();
  if (!d.present) return 2;
  // An averaging of 0 is taken as one scan. The integration time is the one given to eta_init, as
  // this interface has no separate call for it.
  fill_from(d.acquire(r.integration_time, std::max<int>(r.scan_averaging, 1)), data);
  return 0;
}

// The handle number stays in the record, so the next eta_init counts on from it.
std::int16_t simulated_spec32_library::eta_close(std::int16_t) {
  log().calls.push_back("eta_close");
  return 0;
}

// ----- simulated specdrv -----

simulated_detector& simulated_specdrv_library::detector(const std::string& serial_number) {
  // Each serial number names an instrument of its own, so two devices can differ in pixels or
  // presence.
  simulated_detector& d = simulated_instrument("eta specdrv " + serial_number);
  if (!d.configured) {
    d.configured = true;
    d.pixels = 1024;
    d.a0 = 380.0, d.a1 = 0.66, d.a2 = -3.0e-5, d.a3 = 0.0;
    d.lamp_peak = 150.0, d.lamp_centre = 650.0, d.lamp_width = 350.0;
  }
  return d;
}

simulated_specdrv_library::record& simulated_specdrv_library::log() {
  static record r;
  return r;
}

void simulated_specdrv_library::reset() { log() = record{}; }

namespace {
// Null means that the handle is not open. The pointer leads into the record's table and is valid
// until that entry is erased or the record is reset, so it should not be kept beyond a call.
const std::string* serial_of(std::int16_t handle) {
  auto& open = simulated_specdrv_library::log().open;
  auto it = open.find(handle);
  return it == open.end() ? nullptr : &it->second;
}
}  // namespace

// The port is remembered because ETASpec_GetNumDevices takes no argument and counts for the port
// scanned last.
std::int16_t simulated_specdrv_library::ETASpec_ScanDevices(std::int32_t port) {
  log().calls.push_back("ETASpec_ScanDevices");
  log().scanned_port = port;
  return 0;
}

std::int16_t simulated_specdrv_library::ETASpec_GetNumDevices() {
  log().calls.push_back("ETASpec_GetNumDevices");
  const std::int32_t p = log().scanned_port;
  // Ports 1 and 2 see all serial numbers in the record; after a scan of port 3 the count is 0.
  return static_cast<std::int16_t>(p == 1 || p == 2 ? log().serial_numbers.size() : 0);
}

std::int16_t simulated_specdrv_library::ETASpec_InitParams2(std::int32_t port, const char16_t* serial) {
  record& r = log();
  r.calls.push_back("ETASpec_InitParams2");
  std::string s;
  // Keeps the low seven bits of each unit, which leaves ASCII unchanged; a null pointer gives an
  // empty serial number.
  for (const char16_t* c = serial; c && *c; ++c) s.push_back(static_cast<char>(*c & 0x7F));
  // The order matters: detector(s) comes last, so an unknown serial number does not create an
  // instrument.
  if ((port != 1 && port != 2) || !r.serial_numbers.count(s) || !detector(s).present) return -1;
  // Handles count up and stay valid side by side, unlike in the spec32 simulation. Failure is -1
  // here, which the window catches with handle < 1.
  const std::int16_t h = r.next_handle++;
  r.open[h] = s;
  return h;
}

std::int16_t simulated_specdrv_library::ETASpec_LoadParametersEEPROM(std::int16_t h) {
  log().calls.push_back("ETASpec_LoadParametersEEPROM");
  return serial_of(h) ? log().eeprom_result : -1;
}

std::int16_t simulated_specdrv_library::ETASpec_GetNumberOfPixel(std::int16_t h, std::int32_t& n) {
  log().calls.push_back("ETASpec_GetNumberOfPixel");
  const std::string* s = serial_of(h);
  if (!s) return -1;
  // A positive reported_pixels overrides the detector's count. With a value above eta_array_size,
  // the window's check for too many pixels can be reached without changing the detector.
  n = log().reported_pixels > 0 ? log().reported_pixels : detector(*s).pixels;
  return 0;
}

std::int16_t simulated_specdrv_library::ETASpec_GetWavelengths(std::int16_t h, eta_array& w) {
  log().calls.push_back("ETASpec_GetWavelengths");
  const std::string* s = serial_of(h);
  if (!s) return -1;
  fill_from(detector(*s).wavelengths(), w);
  return 0;
}

std::int16_t simulated_specdrv_library::ETASpec_SetIntegrationTime(std::int16_t h, double ms) {
  log().calls.push_back("ETASpec_SetIntegrationTime");
  // Zero and negative times are refused, and the value set before remains in force.
  if (!serial_of(h) || ms <= 0.0) return -1;
  log().integration_time = ms;
  return 0;
}

// Needs an open handle and at least one scan; the accepted number is used by the next measurement.
std::int16_t simulated_specdrv_library::ETASpec_SetAveraging(std::int16_t h, std::int32_t n) {
  log().calls.push_back("ETASpec_SetAveraging");
  if (!serial_of(h) || n < 1) return -1;
  log().averaging = n;
  return 0;
}

std::int16_t simulated_specdrv_library::ETASpec_Measurement(std::int16_t h, std::int16_t) {
  record& r = log();
  r.calls.push_back("ETASpec_Measurement");
  const std::string* s = serial_of(h);
  if (!s) return -1;
  ++r.measurements;
  // Returns before last_ is replaced, so a failed measurement leaves the preceding spectrum in
  // place.
  if (r.failing_measurements.count(r.measurements)) return r.failure_code;
  simulated_detector& d = detector(*s);
  if (!d.present) return 2;
  last_ = d.acquire(r.integration_time, std::max(r.averaging, 1));
  return 0;
}

// Hands out the spectrum kept by the last successful ETASpec_Measurement, and gives -1 while there
// is none.
std::int16_t simulated_specdrv_library::ETASpec_GetSpectrum(std::int16_t h, std::int16_t, eta_array& data) {
  record& r = log();
  r.calls.push_back("ETASpec_GetSpectrum");
  if (!serial_of(h) || last_.empty()) return -1;
  // Looked up by the number of the measurement, not of this call: a 3 in failing_spectra lets the
  // third measurement succeed but fails each attempt to fetch its spectrum.
  if (r.failing_spectra.count(r.measurements)) return r.failure_code;
  fill_from(last_, data);
  return 0;
}

std::int16_t simulated_specdrv_library::ETASpec_Close(std::int16_t h) {
  log().calls.push_back("ETASpec_Close");
  // From here on serial_of no longer finds the handle, so calls that look it up return -1. Closing
  // an unknown handle changes nothing and also gives 0.
  log().open.erase(h);
  return 0;
}
