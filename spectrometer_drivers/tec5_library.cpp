#include "spectrometer_drivers/tec5_library.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"

const std::array<const char*, 71> tec5_function_names = {
    "Initialize_OE", "InitializeEx_OE", "Deinitialize_OE", "HandleErrorEx", "GetError", "GetErrorSeverity",
    "Call_Options_SetupEx", "Call_Meas_SetupEx", "Take_Spectra", "Take_DarkCurrent", "Take_Reference", "CalibrateEx",
    "SetInputSource", "IsDigitalOutputAvailable", "IsDigitalInputAvailable", "Set_DigitalOutput", "Get_DigitalInput",
    "Set_Inttime", "Set_AverageNumber", "Set_BurstNumber", "Set_FlashMode", "Get_AverageNumber", "Get_Inttime",
    "Get_BurstNumber", "Get_CurrentIntensity", "GetCyclePeriod", "GetCycleCount", "GetSpecCountPerCycle",
    "Set_NumberOfScans", "IsLSStatusOK", "LS_Power", "LS_SetFlashCounter", "EnableLog", "IsLogOpen", "ShowLog",
    "IsLogViewerVisible", "AddLogEntry", "Get_ChannelCnt", "IsReferenceChannelAvailable", "GetReferenceChannelNumber",
    "GetSampleChannelNumber", "Channel_GetName", "Channel_GetChannelType", "Channel_GetSpectraCount",
    "Channel_GetInttime", "Channel_GetAverage", "Channel_GetTimeDate", "Channel_GetDataAmount",
    "Channel_GetWavelengthArea", "Channel_GetSpectra", "Channel_GetRawData", "Channel_GetRawWavelengthTable",
    "Channel_GetRawDataAmount", "Channel_GetRawDataIntensityLimits", "Channel_GetDarkCurrent", "Channel_GetAbsorbance",
    "Channel_GetTransmittance", "Channel_GetSpectrumType", "Channel_GetStoredReferenceDataAmount",
    "Channel_GetStoredReference", "Channel_GetOEIndex", "Channel_CalcAbsTrans", "Channel_Take_Reference",
    "Channel_DeleteDarkcurrent", "Channel_SetRefPanelCalibrationFile", "Channel_SetGenericCorrectionFile", "SetAppName",
    "GetBkgndServiceStatus", "DetermineMaxInttimeEx", "Call_SystemSetup", "ShowConfiguration"};

namespace {

// The installed SDPROC32: every exported name is looked up; the calls this
// program makes go through the entries of the table (an entry the library
// does not export answers -1).
class installed_tec5_library : public tec5_library {
 public:
  installed_tec5_library() : lib_("SDPROC32") {}
  bool open() {
    if (!lib_.load()) return false;
    for (const char* n : tec5_function_names) entries_[n] = lib_.entry((std::string("SDPROC32_") + n).c_str());
    return true;
  }
  template <class F>
  F fn(const char* n) {
    return reinterpret_cast<F>(entries_[n]);
  }
  std::int32_t Initialize_OE(std::int32_t a, std::int32_t b) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t)>("Initialize_OE");
    return f ? f(a, b) : -1;
  }
  std::int32_t InitializeEx_OE(const std::string& ini, std::int32_t b) override {
    auto f = fn<std::int32_t (*)(const char16_t*, std::int32_t)>("InitializeEx_OE");
    const std::u16string w(ini.begin(), ini.end());
    return f ? f(w.c_str(), b) : -1;
  }
  void Deinitialize_OE() override {
    if (auto f = fn<void (*)()>("Deinitialize_OE")) f();
  }
  std::int32_t Call_Options_SetupEx(std::int32_t& flag) override {
    auto f = fn<std::int32_t (*)(std::int32_t*)>("Call_Options_SetupEx");
    return f ? f(&flag) : -1;
  }
  std::int32_t Call_Meas_SetupEx(std::int32_t two, std::int32_t& flag) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t*)>("Call_Meas_SetupEx");
    return f ? f(two, &flag) : -1;
  }
  std::int32_t Take_Spectra(std::int32_t zero) override {
    auto f = fn<std::int32_t (*)(std::int32_t)>("Take_Spectra");
    return f ? f(zero) : -1;
  }
  std::int32_t Set_Inttime(std::int32_t c, double ms) override {
    auto f = fn<std::int32_t (*)(std::int32_t, double*)>("Set_Inttime");
    return f ? f(c, &ms) : -1;
  }
  std::int32_t Get_Inttime(std::int32_t c, double& ms) override {
    auto f = fn<std::int32_t (*)(std::int32_t, double*)>("Get_Inttime");
    return f ? f(c, &ms) : -1;
  }
  std::int32_t Set_AverageNumber(std::int32_t c, std::int32_t n) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t*)>("Set_AverageNumber");
    return f ? f(c, &n) : -1;
  }
  std::int32_t Get_AverageNumber(std::int32_t c, std::int32_t& n) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t*)>("Get_AverageNumber");
    return f ? f(c, &n) : -1;
  }
  std::int32_t Channel_GetWavelengthArea(std::int32_t c, double& lo, double& hi) override {
    auto f = fn<std::int32_t (*)(std::int32_t, double*, double*)>("Channel_GetWavelengthArea");
    return f ? f(c, &lo, &hi) : -1;
  }
  std::int32_t Channel_GetDataAmount(std::int32_t c, std::int32_t& n) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t*)>("Channel_GetDataAmount");
    return f ? f(c, &n) : -1;
  }
  std::int32_t Channel_GetSpectra(std::int32_t c, std::int32_t one, double* w, double* v, std::int32_t& n) override {
    auto f = fn<std::int32_t (*)(std::int32_t, std::int32_t, double*, double*, std::int32_t*)>("Channel_GetSpectra");
    return f ? f(c, one, w, v, &n) : -1;
  }

 private:
  shared_vendor_library lib_;
  std::map<std::string, void*> entries_;
};

std::mutex& tec5_mutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<tec5_library>& loaded() {
  static std::unique_ptr<tec5_library> l;
  return l;
}

bool valid_channel(std::int32_t c) { return c >= 1 && c <= 3; }

}  // namespace

bool load_tec5_library() {
  std::unique_ptr<tec5_library> lib;
  if (vendor_libraries() == vendor_library_choice::simulated) {
    // One simulated system per process: a second load keeps its state.
    if (dynamic_cast<simulated_tec5_library*>(loaded().get())) return true;
    lib = std::make_unique<simulated_tec5_library>();
  } else {
    auto installed = std::make_unique<installed_tec5_library>();
    if (installed->open()) lib = std::move(installed);
  }
  if (!lib) {
    user_interaction_service().show_message(
        "Information",
        "Loading of tec5 DLL failed! No measurement with tec5 hardware possible ...\n\rError code: 0",
        message_kind::information);
    return false;
  }
  std::lock_guard lock(tec5_mutex());
  loaded() = std::move(lib);
  return true;
}

tec5_library* tec5_entry_points() { return loaded().get(); }
void unload_tec5_library() { loaded().reset(); }

simulated_tec5_library* simulated_tec5() { return dynamic_cast<simulated_tec5_library*>(loaded().get()); }

std::int32_t tec5_default_initialize_mode() { return program_wide_settings().tec5_default_initialize_mode; }
std::string tec5_default_ini_file() { return program_wide_settings().tec5_default_ini_file; }
std::function<std::string()>& tec5_specific_ini_file_source() {
  static std::function<std::string()> source;
  return source;
}

bool tec5_initialize_by_mode(tec5_library& library, std::int32_t& result) {
  switch (tec5_default_initialize_mode()) {
    case 0: result = library.Initialize_OE(0, 1); return true;
    case 1: result = library.Initialize_OE(1, 1); return true;
    case 2: result = library.InitializeEx_OE(tec5_default_ini_file(), 1); return true;
    case 3: {
      const auto& source = tec5_specific_ini_file_source();
      result = library.InitializeEx_OE(source ? source() : std::string(), 1);
      return true;
    }
    default: return false;
  }
}

// ----- the simulated library -----

simulated_detector& simulated_tec5_library::detector(std::int32_t channel) {
  simulated_detector& d = simulated_instrument(instrument_name(channel));
  if (!d.configured) {
    d.configured = true;
    // Channel 1 a UV-VIS array, 2 and 3 NIR arrays; pixels equidistant.
    d.pixels = 256;
    d.a0 = channel == 1 ? 310.0 : 900.0;
    d.a1 = channel == 1 ? 3.0 : 6.0;
    d.a2 = d.a3 = 0.0;
    d.lamp_centre = channel == 1 ? 600.0 : 1400.0;
    d.lamp_width = channel == 1 ? 300.0 : 700.0;
    d.lamp_peak = 1500.0;
  }
  return d;
}

std::int32_t simulated_tec5_library::Initialize_OE(std::int32_t mode, std::int32_t) {
  last_initialize_mode = mode;
  initialized = detector(1).present;
  return initialized ? 0 : 1;
}

std::int32_t simulated_tec5_library::InitializeEx_OE(const std::string& ini, std::int32_t) {
  last_ini_file = ini;
  last_initialize_mode = 2;
  initialized = detector(1).present;
  return initialized ? 0 : 1;
}

std::int32_t simulated_tec5_library::Call_Options_SetupEx(std::int32_t& flag) {
  flag = 1;
  return 0;
}
std::int32_t simulated_tec5_library::Call_Meas_SetupEx(std::int32_t, std::int32_t& flag) {
  flag = 1;
  return 0;
}

std::int32_t simulated_tec5_library::Take_Spectra(std::int32_t) {
  ++take_spectra_calls;
  bool all = true;
  for (std::int32_t c = 1; c <= 3; ++c) {
    simulated_detector& d = detector(c);
    if (!d.present) {
      all = false;
      continue;
    }
    last_spectra[static_cast<std::size_t>(c)] =
        d.acquire(integration_time_ms[static_cast<std::size_t>(c)], average_number[static_cast<std::size_t>(c)]);
  }
  return all ? take_spectra_answer : -1;
}

std::int32_t simulated_tec5_library::Set_Inttime(std::int32_t c, double ms) {
  inttime_calls.emplace_back(c, ms);
  if (!valid_channel(c)) return 1;
  integration_time_ms[static_cast<std::size_t>(c)] = ms;
  return 0;
}
std::int32_t simulated_tec5_library::Get_Inttime(std::int32_t c, double& ms) {
  if (!valid_channel(c)) return 1;
  ms = integration_time_ms[static_cast<std::size_t>(c)];
  return 0;
}
std::int32_t simulated_tec5_library::Set_AverageNumber(std::int32_t c, std::int32_t n) {
  if (!valid_channel(c)) return 1;
  average_number[static_cast<std::size_t>(c)] = n;
  return 0;
}
std::int32_t simulated_tec5_library::Get_AverageNumber(std::int32_t c, std::int32_t& n) {
  if (!valid_channel(c)) return 1;
  n = average_number[static_cast<std::size_t>(c)];
  return 0;
}
std::int32_t simulated_tec5_library::Channel_GetWavelengthArea(std::int32_t c, double& lo, double& hi) {
  if (!valid_channel(c)) return 1;
  const simulated_detector& d = detector(c);
  lo = d.wavelength(0);
  hi = d.wavelength(d.pixels - 1);
  return 0;
}
std::int32_t simulated_tec5_library::Channel_GetDataAmount(std::int32_t c, std::int32_t& n) {
  if (!valid_channel(c)) return 1;
  n = detector(c).pixels;
  return 0;
}
std::int32_t simulated_tec5_library::Channel_GetSpectra(std::int32_t c, std::int32_t, double* w, double* v,
                                                        std::int32_t& count) {
  if (!valid_channel(c)) return 1;
  const simulated_detector& d = detector(c);
  const auto& s = last_spectra[static_cast<std::size_t>(c)];
  const std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(s.size()));
  for (std::int32_t i = 0; i < n; ++i) {
    w[i] = d.wavelength(i);
    v[i] = s[static_cast<std::size_t>(i)];
  }
  count = n;
  return 0;
}
