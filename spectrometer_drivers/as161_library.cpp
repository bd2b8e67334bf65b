#include "spectrometer_drivers/as161_library.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "spectrometer_drivers/vendor_library.h"

#include <QString>

#include "core/message_board.h"
#include "core/secret_store.h"

namespace {

std::u16string from_ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The installed library: plain arguments, C calling convention, texts as
// zero-terminated UTF-16 buffers of the sizes the vendor gives.
class installed_as161_library : public as161_library {
 public:
  installed_as161_library() : lib_("as161") {}
  bool open() { return lib_.load() && lib_.entry("AVS_Init") && lib_.entry("AVS_Done"); }
  template <class F>
  F fn(const char* n) const {
    return reinterpret_cast<F>(lib_.entry(n));
  }
  std::int32_t AVS_Init(std::int16_t p) override { return call<std::int32_t (*)(std::int16_t)>("AVS_Init", p); }
  std::int32_t AVS_Done() override { return call<std::int32_t (*)()>("AVS_Done"); }
  std::int32_t AVS_GetNumPixels(std::uint32_t& n) override {
    return call<std::int32_t (*)(std::uint32_t*)>("AVS_GetNumPixels", &n);
  }
  std::int32_t AVS_GetDetectorType(std::uint8_t& type, std::u16string& name) override {
    char16_t b[21] = {};
    const std::int32_t r = call<std::int32_t (*)(std::uint8_t*, char16_t*)>("AVS_GetDetectorType", &type, b);
    b[20] = 0;
    name = b;
    return r;
  }
  std::int32_t AVS_GetSerialNumber(std::u16string& s) override { return text("AVS_GetSerialNumber", s); }
  std::int32_t AVS_GetDLLVersion(std::u16string& s) override { return text("AVS_GetDLLVersion", s); }
  std::int32_t AVS_GetNumChannels(std::uint8_t& n) override {
    return call<std::int32_t (*)(std::uint8_t*)>("AVS_GetNumChannels", &n);
  }
  std::int32_t AVS_GetGain(std::uint8_t c, float& g) override {
    return call<std::int32_t (*)(std::uint8_t, float*)>("AVS_GetGain", c, &g);
  }
  std::int32_t AVS_GetOffset(std::uint8_t c, float& o) override {
    return call<std::int32_t (*)(std::uint8_t, float*)>("AVS_GetOffset", c, &o);
  }
  std::int32_t AVS_SetGain(std::uint8_t c, float g, const char16_t* p) override {
    return call<std::int32_t (*)(std::uint8_t, float, const char16_t*)>("AVS_SetGain", c, g, p);
  }
  std::int32_t AVS_SetOffset(std::uint8_t c, float o, const char16_t* p) override {
    return call<std::int32_t (*)(std::uint8_t, float, const char16_t*)>("AVS_SetOffset", c, o, p);
  }
  std::int32_t AVS_GetStartStopPixel(std::uint8_t c, std::uint16_t& a, std::uint16_t& b) override {
    return call<std::int32_t (*)(std::uint8_t, std::uint16_t*, std::uint16_t*)>("AVS_GetStartStopPixel", c, &a, &b);
  }
  std::int32_t AVS_GetLambda(std::uint8_t c, double* w) override {
    return call<std::int32_t (*)(std::uint8_t, double*)>("AVS_GetLambda", c, w);
  }
  std::int32_t AVS_GetWLCoef(std::uint8_t c, float* k) override {
    return call<std::int32_t (*)(std::uint8_t, float*)>("AVS_GetWLCoef", c, k);
  }
  std::int32_t AVS_SetPixelSelection(std::uint8_t c, std::uint16_t a, std::uint16_t b) override {
    return call<std::int32_t (*)(std::uint8_t, std::uint16_t, std::uint16_t)>("AVS_SetPixelSelection", c, a, b);
  }
  std::int32_t AVS_SetDigOut(std::uint8_t p, std::uint8_t v) override {
    return call<std::int32_t (*)(std::uint8_t, std::uint8_t)>("AVS_SetDigOut", p, v);
  }
  std::int32_t AVS_Measure(std::uint32_t, std::uint32_t, message_window*) override { return -1; }
  std::int32_t AVS_GetScopeData(std::uint8_t c, double* d) override {
    return call<std::int32_t (*)(std::uint8_t, double*)>("AVS_GetScopeData", c, d);
  }
  std::int32_t AVS_GetSaturatedPixels(std::uint8_t c, std::uint32_t* s) override {
    return call<std::int32_t (*)(std::uint8_t, std::uint32_t*)>("AVS_GetSaturatedPixels", c, s);
  }
  std::int32_t AVS_SetNumChannels(std::uint8_t n, const char16_t* p) override {
    return call<std::int32_t (*)(std::uint8_t, const char16_t*)>("AVS_SetNumChannels", n, p);
  }
  std::int32_t AVS_SetStartStopPixel(std::uint8_t c, std::uint16_t a, std::uint16_t b, const char16_t* p) override {
    return call<std::int32_t (*)(std::uint8_t, std::uint16_t, std::uint16_t, const char16_t*)>("AVS_SetStartStopPixel",
                                                                                              c, a, b, p);
  }
  std::int32_t AVS_SetWLCoef(std::uint8_t c, const float* k, const char16_t* p) override {
    return call<std::int32_t (*)(std::uint8_t, const float*, const char16_t*)>("AVS_SetWLCoef", c, k, p);
  }

 private:
  template <class F, class... A>
  std::int32_t call(const char* name, A... args) const {
    F f = fn<F>(name);
    return f ? f(args...) : -1;
  }
  std::int32_t text(const char* name, std::u16string& s) const {
    char16_t b[11] = {};
    const std::int32_t r = call<std::int32_t (*)(char16_t*)>(name, b);
    b[10] = 0;
    s = b;
    return r;
  }
  shared_vendor_library lib_;
};

shared_library_holder<as161_library>& loaded() {
  static shared_library_holder<as161_library> l;
  return l;
}

}  // namespace

as161_library* as161_entry_points() {
  return loaded().entry_points<simulated_as161_library>([]() -> std::unique_ptr<as161_library> {
    auto installed = std::make_unique<installed_as161_library>();
    if (!installed->open()) return nullptr;
    return installed;
  });
}

simulated_as161_library* simulated_as161() { return dynamic_cast<simulated_as161_library*>(loaded().held()); }

void unload_as161_library() {
  loaded().unload();
}

// ----- the simulated library -----

simulated_detector& simulated_as161_library::detector(int channel) {
  simulated_detector& d = simulated_instrument("as161 " + std::to_string(channel));
  if (!d.configured) {
    d.configured = true;
    d.pixels = 1024;
    d.a0 = 300.0 + 350.0 * channel, d.a1 = 0.6 - 0.05 * channel, d.a2 = -4.0e-5, d.a3 = 0.0;
    d.lamp_peak = 120.0, d.lamp_centre = 650.0 + 200.0 * channel, d.lamp_width = 350.0;
  }
  return d;
}

simulated_as161_library::simulated_as161_library() {
  configure_from_detectors();
  source_key_ = add_window_message_source([this] { produce(); });
}

simulated_as161_library::~simulated_as161_library() { remove_window_message_source(source_key_); }

void simulated_as161_library::configure_from_detectors() {
  for (int c = 0; c < as161_max_channels; ++c) {
    const simulated_detector& d = detector(c);
    as161_channel_eeprom& e = eeprom[static_cast<std::size_t>(c)];
    e.coefficients = {static_cast<float>(d.a0), static_cast<float>(d.a1), static_cast<float>(d.a2),
                      static_cast<float>(d.a3), 0.0f};
    e.start = 20;
    e.stop = static_cast<std::uint16_t>(pixels - 25);
    e.gain = 1.0f + 0.25f * static_cast<float>(c);
    e.offset = static_cast<float>(-10 * c);
  }
}

bool simulated_as161_library::password_ok(const char16_t* p) {
  last_password = p ? std::u16string(p) : std::u16string();
  return last_password == as161_default_write_access_key;
}

namespace {
bool channel_ok(std::uint8_t c, std::uint8_t channels) { return c < channels && c < as161_max_channels; }
template <class... A>
std::string line(const char* name, A... args) {
  std::ostringstream s;
  s << name;
  ((s << ' ' << +args), ...);
  return s.str();
}
}  // namespace

std::int32_t simulated_as161_library::AVS_Init(std::int16_t) {
  ++init_calls;
  calls.push_back("AVS_Init");
  if (!present || init_failures > 0) {
    if (init_failures > 0) --init_failures;
    return -1;
  }
  open_ = true;
  return found_on_port;
}

std::int32_t simulated_as161_library::AVS_Done() {
  calls.push_back("AVS_Done");
  open_ = false;
  pending_ = nullptr;
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetNumPixels(std::uint32_t& n) {
  calls.push_back("AVS_GetNumPixels");
  if (!open_) return -1;
  n = pixels;
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetDetectorType(std::uint8_t& type, std::u16string& name) {
  calls.push_back("AVS_GetDetectorType");
  type = 2;
  name = from_ascii(detector_name);
  return open_ ? 0 : -1;
}

std::int32_t simulated_as161_library::AVS_GetSerialNumber(std::u16string& s) {
  calls.push_back("AVS_GetSerialNumber");
  s = from_ascii(serial_number);
  return open_ ? 0 : -1;
}

std::int32_t simulated_as161_library::AVS_GetDLLVersion(std::u16string& s) {
  calls.push_back("AVS_GetDLLVersion");
  s = from_ascii(version);
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetNumChannels(std::uint8_t& n) {
  calls.push_back("AVS_GetNumChannels");
  n = channels;
  return open_ ? 0 : -1;
}

std::int32_t simulated_as161_library::AVS_GetGain(std::uint8_t c, float& g) {
  calls.push_back(line("AVS_GetGain", c));
  if (!channel_ok(c, as161_max_channels)) return -1;
  g = eeprom[c].gain;
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetOffset(std::uint8_t c, float& o) {
  calls.push_back(line("AVS_GetOffset", c));
  if (!channel_ok(c, as161_max_channels)) return -1;
  o = eeprom[c].offset;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetGain(std::uint8_t c, float g, const char16_t* p) {
  calls.push_back(line("AVS_SetGain", c, g));
  if (!password_ok(p) || !channel_ok(c, as161_max_channels)) return -1;
  eeprom[c].gain = g;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetOffset(std::uint8_t c, float o, const char16_t* p) {
  calls.push_back(line("AVS_SetOffset", c, o));
  if (!password_ok(p) || !channel_ok(c, as161_max_channels)) return -1;
  eeprom[c].offset = o;
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetStartStopPixel(std::uint8_t c, std::uint16_t& a, std::uint16_t& b) {
  calls.push_back(line("AVS_GetStartStopPixel", c));
  if (!channel_ok(c, as161_max_channels)) return -1;
  a = eeprom[c].start;
  b = eeprom[c].stop;
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetLambda(std::uint8_t c, double* w) {
  calls.push_back(line("AVS_GetLambda", c));
  if (!channel_ok(c, as161_max_channels) || !w) return -1;
  // The wavelengths follow the channel's polynomial in the EEPROM.
  const auto& k = eeprom[c].coefficients;
  for (std::uint32_t p = 0; p < pixels; ++p) {
    const double x = p;
    w[p] = k[0] + x * (k[1] + x * (k[2] + x * (k[3] + x * k[4])));
  }
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetWLCoef(std::uint8_t c, float* k) {
  calls.push_back(line("AVS_GetWLCoef", c));
  if (!channel_ok(c, as161_max_channels) || !k) return -1;
  std::copy(eeprom[c].coefficients.begin(), eeprom[c].coefficients.end(), k);
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetPixelSelection(std::uint8_t c, std::uint16_t a, std::uint16_t b) {
  calls.push_back(line("AVS_SetPixelSelection", c, a, b));
  if (!channel_ok(c, as161_max_channels)) return -1;
  selection_start[c] = a;
  selection_stop[c] = b;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetDigOut(std::uint8_t p, std::uint8_t v) {
  calls.push_back(line("AVS_SetDigOut", p, v));
  if (p >= 1 && p <= 2) dig_out[p - 1u] = v;
  return 0;
}

std::int32_t simulated_as161_library::AVS_Measure(std::uint32_t t, std::uint32_t scans, message_window* w) {
  calls.push_back(line("AVS_Measure", t, scans));
  if (!open_ || !w) return -1;
  last_integration_ms = t;
  last_scans = scans;
  pending_ = w;
  return 0;
}

void simulated_as161_library::produce() {
  if (!pending_ || !answers) return;
  message_window* w = pending_;
  pending_ = nullptr;
  if (data_ready_code == 0)
    for (int c = 0; c < channels && c < as161_max_channels; ++c) {
      simulated_detector& d = detector(c);
      d.pixels = static_cast<std::int32_t>(pixels);
      last_[static_cast<std::size_t>(c)] = d.acquire(last_integration_ms, static_cast<std::int32_t>(std::max(last_scans, 1u)));
    }
  post_window_message(w, as161_data_message, data_ready_code, 0);
}

std::int32_t simulated_as161_library::AVS_GetScopeData(std::uint8_t c, double* counts) {
  calls.push_back(line("AVS_GetScopeData", c));
  if (!channel_ok(c, channels) || !counts) return -1;
  const auto& l = last_[c];
  for (std::uint32_t p = selection_start[c]; p <= selection_stop[c] && p < l.size(); ++p)
    counts[p - selection_start[c]] = l[p];
  return 0;
}

std::int32_t simulated_as161_library::AVS_GetSaturatedPixels(std::uint8_t c, std::uint32_t* s) {
  calls.push_back(line("AVS_GetSaturatedPixels", c));
  if (!channel_ok(c, channels) || !s) return -1;
  const auto& l = last_[c];
  const double limit = detector(c).saturation;
  for (std::uint32_t p = selection_start[c]; p <= selection_stop[c] && p < l.size(); ++p)
    s[p - selection_start[c]] = l[p] >= limit ? 1u : 0u;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetNumChannels(std::uint8_t n, const char16_t* p) {
  calls.push_back(line("AVS_SetNumChannels", n));
  if (!password_ok(p) || n < 1 || n > as161_max_channels) return -1;
  channels = n;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetStartStopPixel(std::uint8_t c, std::uint16_t a, std::uint16_t b,
                                                            const char16_t* p) {
  calls.push_back(line("AVS_SetStartStopPixel", c, a, b));
  if (!password_ok(p) || !channel_ok(c, as161_max_channels) || a > b || b >= pixels) return -1;
  eeprom[c].start = a;
  eeprom[c].stop = b;
  return 0;
}

std::int32_t simulated_as161_library::AVS_SetWLCoef(std::uint8_t c, const float* k, const char16_t* p) {
  calls.push_back(line("AVS_SetWLCoef", c));
  if (!password_ok(p) || !channel_ok(c, as161_max_channels) || !k) return -1;
  std::copy(k, k + 5, eeprom[c].coefficients.begin());
  return 0;
}

std::u16string as161_write_access_key() {
  std::string error;
  if (const auto key = secret_store().load(as161_write_access_secret, &error))
    return QString::fromStdString(*key).toStdU16String();
  if (!error.empty())
    message_board_message("The as161 write-access key could not be read (" + error + "); the default key is used.");
  return as161_default_write_access_key;
}
