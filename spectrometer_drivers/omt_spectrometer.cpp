#include "spectrometer_drivers/omt_spectrometer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/folders.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

void omt_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

class installed_omt_library : public omt_library {
 public:
  installed_omt_library() : lib_("osp") {}
  bool open() {
    if (!lib_.load()) return false;
    set_int_ = reinterpret_cast<set_fn>(lib_.entry("osp_SetIntTime"));
    set_avg_ = reinterpret_cast<set_fn>(lib_.entry("osp_SetAverage"));
    pixels_ = reinterpret_cast<get_int_fn>(lib_.entry("osp_GetPixels"));
    wl_ = reinterpret_cast<array_fn>(lib_.entry("osp_GetWlArray"));
    acquire_ = reinterpret_cast<acquire_fn>(lib_.entry("osp_Acquire"));
    status_ = reinterpret_cast<get_int_fn>(lib_.entry("osp_GetStatus"));
    data_ = reinterpret_cast<array_fn>(lib_.entry("osp_GetAcquisition"));
    int_ = reinterpret_cast<get_double_fn>(lib_.entry("osp_GetIntTime"));
    return set_int_ && set_avg_ && pixels_ && wl_ && acquire_ && status_ && data_ && int_;
  }
  std::int32_t osp_SetIntTime(std::uint32_t d, std::uint32_t ms) override { return set_int_(d, ms); }
  std::int32_t osp_SetAverage(std::uint32_t d, std::uint32_t n) override { return set_avg_(d, n); }
  std::int32_t osp_GetPixels(std::uint32_t d, std::int32_t& n) override { return pixels_(d, &n); }
  std::int32_t osp_GetWlArray(std::uint32_t d, std::vector<double>& w) override { return array(wl_, d, w); }
  std::int32_t osp_Acquire(std::uint32_t d, std::int32_t one) override { return acquire_(d, one); }
  std::int32_t osp_GetStatus(std::uint32_t d, std::int32_t& s) override { return status_(d, &s); }
  std::int32_t osp_GetAcquisition(std::uint32_t d, std::vector<double>& c) override { return array(data_, d, c); }
  std::int32_t osp_GetIntTime(std::uint32_t d, double& ms) override { return int_(d, &ms); }

 private:
  using set_fn = std::int32_t (*)(std::uint32_t, std::uint32_t);
  using get_int_fn = std::int32_t (*)(std::uint32_t, std::int32_t*);
  using array_fn = std::int32_t (*)(std::uint32_t, double*, std::int32_t, std::int32_t*);
  using acquire_fn = std::int32_t (*)(std::uint32_t, std::int32_t);
  using get_double_fn = std::int32_t (*)(std::uint32_t, double*);
  static std::int32_t array(array_fn f, std::uint32_t d, std::vector<double>& v) {
    std::int32_t count = static_cast<std::int32_t>(v.size());
    return v.empty() ? 1 : f(d, v.data(), count - 1, &count);
  }
  shared_vendor_library lib_;
  set_fn set_int_ = nullptr, set_avg_ = nullptr;
  get_int_fn pixels_ = nullptr, status_ = nullptr;
  array_fn wl_ = nullptr, data_ = nullptr;
  acquire_fn acquire_ = nullptr;
  get_double_fn int_ = nullptr;
};

// The simulated OMT: the acquisition is complete (status 17) on the second
// status poll after it started; an unplugged instrument answers error 5.
class simulated_omt_library : public omt_library {
 public:
  simulated_detector& d() {
    simulated_detector& det = simulated_instrument("omt");
    if (!det.configured) {
      det.configured = true;
      det.pixels = 1024;
      det.a0 = 380.0, det.a1 = 0.45, det.a2 = -2.0e-5, det.a3 = 0.0;
      det.lamp_peak = 400.0;
    }
    return det;
  }
  std::int32_t osp_SetIntTime(std::uint32_t, std::uint32_t ms) override {
    if (!d().present) return 5;
    time_ms_ = ms;
    return 0;
  }
  std::int32_t osp_SetAverage(std::uint32_t, std::uint32_t n) override {
    if (!d().present) return 5;
    average_ = n;
    return 0;
  }
  std::int32_t osp_GetPixels(std::uint32_t, std::int32_t& n) override {
    if (!d().present) return 5;
    n = d().pixels;
    return 0;
  }
  std::int32_t osp_GetWlArray(std::uint32_t, std::vector<double>& w) override {
    if (!d().present) return 5;
    const auto all = d().wavelengths();
    std::copy_n(all.begin(), std::min(all.size(), w.size()), w.begin());
    return 0;
  }
  std::int32_t osp_Acquire(std::uint32_t, std::int32_t) override {
    if (!d().present) return 5;
    polls_ = 0;
    last_ = d().acquire(time_ms_, static_cast<std::int32_t>(average_));
    return 0;
  }
  std::int32_t osp_GetStatus(std::uint32_t, std::int32_t& s) override {
    if (!d().present) return 5;
    s = ++polls_ >= 2 ? 17 : 1;
    return 0;
  }
  std::int32_t osp_GetAcquisition(std::uint32_t, std::vector<double>& c) override {
    if (!d().present) return 5;
    std::copy_n(last_.begin(), std::min(last_.size(), c.size()), c.begin());
    return 0;
  }
  std::int32_t osp_GetIntTime(std::uint32_t, double& ms) override {
    if (!d().present) return 5;
    ms = time_ms_;
    return 0;
  }

 private:
  double time_ms_ = 100.0;
  std::uint32_t average_ = 1;
  int polls_ = 0;
  std::vector<double> last_;
};

}  // namespace

std::unique_ptr<omt_library> load_omt_library() {
  return make_vendor_library<omt_library, simulated_omt_library, installed_omt_library>();
}

Tomt_main::Tomt_main() : Tmain("OMT spectrometer") {
  dev_spec = spec_unit_type::nanometer;
  corr->set_range(200.0f, 2500.0f, 20, spec_unit_type::nanometer);
  const std::string mirror = file_in_application_directory("reference_mirror_reflectance.txt");
  if (std::filesystem::exists(mirror)) import_correction_spectrum(mirror, 1, 1, 1.0f);
  dark_ok = signal_ok = background_ok = false;
  dark_max = background_max = signal_max = 70000;
  library = load_omt_library();
}

bool Tomt_main::hardware_initialization() {
  const auto size_arrays = [this](std::int32_t n) {
    wavelengths.assign(static_cast<std::size_t>(n + 1), 0.0);
    spectral_data.assign(static_cast<std::size_t>(n + 1), 0.0);
    wl_array.assign(static_cast<std::size_t>(n + 1), 0.0f);
  };
  if (!library) {
    // Without the library the device has no hardware: nothing is measured.
    size_arrays(dev_nop);
    hardware_check = false;
    spectrometer_ready = false;
    return false;
  }
  bool ok = true;
  std::int32_t r = library->osp_SetIntTime(device, integration_time);
  if (r != 0) {
    omt_message("osp_setinttime error " + std::to_string(r));
    if (r != 21) ok = false;
  }
  if (ok && (r = library->osp_SetAverage(device, averaging)) != 0) {
    omt_message("osp_setaverage error " + std::to_string(r));
    ok = false;
  }
  std::int32_t n = 0;
  if (ok && (r = library->osp_GetPixels(device, n)) != 0) {
    omt_message("osp_getpixels error " + std::to_string(r));
    ok = false;
  }
  if (ok) {
    dev_nop = std::max(n, 2);
    size_arrays(dev_nop);
    dev_spec = spec_unit_type::nanometer;
    if ((r = library->osp_GetWlArray(device, wavelengths)) != 0) {
      omt_message("osp_getwlarray error " + std::to_string(r));
      ok = false;
    }
  }
  if (ok) {
    const std::int32_t N = dev_nop;
    dev_min = static_cast<float>(wavelengths[0]);
    dev_max = static_cast<float>(wavelengths[static_cast<std::size_t>(N - 1)]);
    wl_array[0] = dev_min;
    wl_array[static_cast<std::size_t>(N - 1)] = dev_max;
    std::int32_t j = 0;
    for (std::int32_t i = 1; i <= N - 2; ++i) {
      const float x = dev_min + (dev_max - dev_min) * static_cast<float>(i) / static_cast<float>(N - 1);
      while (j < N - 1 && wavelengths[static_cast<std::size_t>(j)] < x) ++j;
      const double lo = wavelengths[static_cast<std::size_t>(std::max(j - 1, 0))], hi = wavelengths[static_cast<std::size_t>(j)];
      wl_array[static_cast<std::size_t>(i)] =
          j == 0 ? 0.0f : static_cast<float>((j - 1) + (hi > lo ? (static_cast<double>(x) - lo) / (hi - lo) : 0.0));
    }
    initialize_subobjects();
  } else {
    omt_message("Initialization failed");
  }
  hardware_check = ok;
  spectrometer_ready = ok;
  return ok;
}

void Tomt_main::record_data() {
  if (!library) {
    omt_message(library_missing_text(object_name, "osp"));
    return;
  }
  if (!hardware_check) {  // a failed initialisation measures nothing
    omt_message(object_name + ": Initialization failed");
    return;
  }
  Tmain::record_data();
  dark_ok = dark_max < 65500;
  background_ok = background_max < 65500;
  signal_ok = signal_max < 65500;
}

void Tomt_main::raw_spectrum() {
  const std::int32_t N = dev_nop;
  raw->set_range(dev_min, dev_max, N, dev_spec);
  if (!library || N < 2) return;
  std::int32_t r = library->osp_Acquire(device, 1);
  if (r != 0) omt_message("osp_acquire error " + std::to_string(r));
  const std::uint64_t start = my_gettickcount();
  for (;;) {
    std::int32_t status = 0;
    r = library->osp_GetStatus(device, status);
    if (r != 0) omt_message("osp_getstatus error " + std::to_string(r));
    if (status == 17 || r != 0 || my_gettickcount() - start > osp_timeout_period) break;
    Delay(10);
  }
  spectral_data.resize(static_cast<std::size_t>(N + 1), 0.0);
  r = library->osp_GetAcquisition(device, spectral_data);
  if (r != 0) {
    omt_message("osp_getacquisition error " + std::to_string(r));
    return;
  }
  const auto& S = spectral_data;
  std::vector<float> v(static_cast<std::size_t>(N));
  v[0] = static_cast<float>(S[0]);
  for (std::int32_t i = 1; i <= N - 2; ++i) {
    const float pos = wl_array[static_cast<std::size_t>(i)];
    const auto k = std::clamp(static_cast<std::int32_t>(pos), 0, N - 2);
    const double f = pos - static_cast<float>(k);
    v[static_cast<std::size_t>(i)] = static_cast<float>((1.0 - f) * S[static_cast<std::size_t>(k)] + f * S[static_cast<std::size_t>(k + 1)]);
  }
  v[static_cast<std::size_t>(N - 1)] = static_cast<float>(S[static_cast<std::size_t>(N - 1)]);
  set_raw_values(std::move(v));
  double t = 0.0;
  spectrometer_info = "Hardware present      ";
  if (library->osp_GetIntTime(device, t) == 0)
    spectrometer_info += "Integration time: " + single_to_string(static_cast<float>(t), 4, 0) + " ms     ";
  else
    spectrometer_info += "Error getting device integration time   ";
  spectrometer_info += "Signal: " + std::to_string(min_signal) + " ... " + std::to_string(max_signal);
  if (max_signal > 65500) spectrometer_info += "   !!! Warning: Signal too strong !!!";
}

void Tomt_main::apply_parameter_texts(const std::string& t, const std::string& a) {
  std::int32_t v = 0;
  if (integer_from_string(trim(a), v) && v >= 0) averaging = static_cast<std::uint32_t>(v);
  if (integer_from_string(trim(t), v) && v >= 0) integration_time = static_cast<std::uint32_t>(v);
  hardware_initialization();
}

Tomt_main::parameter_dialog_handler& Tomt_main::parameter_dialog() {
  static parameter_dialog_handler handler;
  return handler;
}

void Tomt_main::SpeedButton2Click() {
  device_name = "No assignment";
  parameter_texts texts{device_name, std::to_string(integration_time), std::to_string(averaging)};
  if (parameter_dialog() && user_interaction_service().interactive()) texts = parameter_dialog()(texts);
  apply_parameter_texts(texts.integration_time, texts.averaging);
}

omt_USB_single::omt_USB_single(void* parent_window)
    : window_adapter<Tomt_main>("omt USB (single)", "Dummy name", 1, std::make_unique<Tomt_main>(), parent_window) {
  channel_names = {"Channel 1"};
  required_object_generation = 3.48f;
  the_window->hardware_initialization();
}

void register_omt_device_type() {
  object_types().add(device_family, "omt USB (single)", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<omt_USB_single>();
  });
}
