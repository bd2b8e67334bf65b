#include "spectrometer_drivers/ocean_omnidriver.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/type_registry.h"
#include "spectrometer_drivers/driver_file_limits.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

void omni_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// The installed OmniDriver's C interface, bound by name.
class installed_omni_library : public omni_library {
 public:
  installed_omni_library() : lib_("OmniDriver") {}
  bool open() {
    if (!lib_.load()) return false;
    open_all_ = reinterpret_cast<void_fn>(lib_.entry("openAllSpectrometers"));
    count_ = reinterpret_cast<int_fn>(lib_.entry("getNumberOfSpectrometersFound"));
    serial_ = reinterpret_cast<serial_fn>(lib_.entry("getSerialNumber"));
    time_ = reinterpret_cast<set_fn>(lib_.entry("setIntegrationTime"));
    scans_ = reinterpret_cast<set_fn>(lib_.entry("setScansToAverage"));
    wl_ = reinterpret_cast<array_fn>(lib_.entry("getWavelengths"));
    spectrum_ = reinterpret_cast<array_fn>(lib_.entry("getSpectrum"));
    return open_all_ && count_ && serial_ && wl_ && spectrum_;
  }
  void openAllSpectrometers() override { open_all_(); }
  int getNumberOfSpectrometersFound() override { return count_(); }
  std::string getSerialNumber(int i) override {
    char text[64] = {};
    serial_(i, text, sizeof text - 1);
    return text;
  }
  void setIntegrationTime(int i, std::int32_t us) override {
    if (time_) time_(i, us);
  }
  void setScansToAverage(int i, std::int32_t n) override {
    if (scans_) scans_(i, n);
  }
  std::vector<double> getWavelengths(int i) override { return array(wl_, i); }
  std::vector<double> getSpectrum(int i) override { return array(spectrum_, i); }

 private:
  using void_fn = void (*)();
  using int_fn = int (*)();
  using serial_fn = void (*)(int, char*, int);
  using set_fn = void (*)(int, std::int32_t);
  using array_fn = int (*)(int, double*, int);
  std::vector<double> array(array_fn f, int i) {
    std::vector<double> v(8192);
    const int n = f(i, v.data(), static_cast<int>(v.size()));
    v.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(v.size()))));
    return v;
  }
  shared_vendor_library lib_;
  void_fn open_all_ = nullptr;
  int_fn count_ = nullptr;
  serial_fn serial_ = nullptr;
  set_fn time_ = nullptr, scans_ = nullptr;
  array_fn wl_ = nullptr, spectrum_ = nullptr;
};

class simulated_omni_library : public omni_library {
 public:
  void openAllSpectrometers() override { found_ = simulated_omni_serials(); }
  int getNumberOfSpectrometersFound() override { return static_cast<int>(found_.size()); }
  std::string getSerialNumber(int i) override {
    return i >= 0 && i < static_cast<int>(found_.size()) ? found_[static_cast<std::size_t>(i)] : std::string();
  }
  void setIntegrationTime(int i, std::int32_t us) override { time_ms_[name(i)] = us / 1000.0; }
  void setScansToAverage(int i, std::int32_t n) override { scans_[name(i)] = n; }
  std::vector<double> getWavelengths(int i) override {
    simulated_detector& d = simulated_instrument(name(i));
    return d.present ? d.wavelengths() : std::vector<double>{};
  }
  std::vector<double> getSpectrum(int i) override {
    simulated_detector& d = simulated_instrument(name(i));
    if (!d.present) return {};
    const std::string n = name(i);
    return d.acquire(time_ms_.count(n) ? time_ms_[n] : 100.0, scans_.count(n) ? scans_[n] : 1);
  }

 private:
  std::string name(int i) { return "omni " + getSerialNumber(i); }
  std::vector<std::string> found_;
  std::map<std::string, double> time_ms_;
  std::map<std::string, std::int32_t> scans_;
};

}  // namespace

std::vector<std::string>& simulated_omni_serials() {
  static std::vector<std::string> serials{"USB2+H01234"};
  return serials;
}

std::unique_ptr<omni_library> create_omni_wrapper() {
  return make_vendor_library<omni_library, simulated_omni_library, installed_omni_library>();
}

Tocean_omni_spectrometer::Tocean_omni_spectrometer() {
  object_name = "OmniDriver spectrometer";
  wrapper = create_omni_wrapper();
  search_spectrometers();
}

bool Tocean_omni_spectrometer::is_network_address(const std::string& text) {
  return std::count(text.begin(), text.end(), '.') == 3;
}

void Tocean_omni_spectrometer::search_spectrometers() {
  spectrometer_ids.clear();
  selected_id = -1;
  if (wrapper) {
    wrapper->openAllSpectrometers();
    const int n = wrapper->getNumberOfSpectrometersFound();
    for (int i = 0; i < n; ++i) spectrometer_ids.push_back(wrapper->getSerialNumber(i));
    if (n > 0) selected_id = 0;
  }
  if (const auto text = read_file_text_or_show_refusal(file_in_application_directory("OceanOptics_network_IP_numbers.txt"),
                                                       device_list_file_limit, refusal_shown::as_error))
    for (std::string& entry : network_entries(*text)) spectrometer_ids.push_back(std::move(entry));
}

std::vector<std::string> Tocean_omni_spectrometer::network_entries(const std::string& text) {
  std::vector<std::string> entries;
  std::istringstream in(text);
  // strip_line_feeds takes the "\r" of a line end written on Windows.
  for (std::string line; std::getline(in, line);) entries.push_back(strip_line_feeds(line));
  return entries;
}

void Tocean_omni_spectrometer::spectrometer_idsClick(int position) {
  selected_id = position;
  my_index = position;
}

void Tocean_omni_spectrometer::SpeedButton2Click() {
  my_index = selected_id;
  if (my_index >= 0 && my_index < static_cast<int>(spectrometer_ids.size())) {
    const std::string& entry = spectrometer_ids[static_cast<std::size_t>(my_index)];
    serial_number = is_network_address(entry) || !wrapper ? entry : wrapper->getSerialNumber(my_index);
  }
  edit_parameters();
}

float Tocean_omni_spectrometer::wavelength_at_index(int i) const {
  return i >= 0 && i < static_cast<int>(my_wavelength.size()) ? static_cast<float>(my_wavelength[static_cast<std::size_t>(i)]) : 0.0f;
}

float Tocean_omni_spectrometer::pixel_at_index(int i) const {
  return i >= 0 && i < static_cast<int>(my_pixel.size()) ? static_cast<float>(my_pixel[static_cast<std::size_t>(i)]) : 0.0f;
}

void Tocean_omni_spectrometer::load_config(object_stream& s) {
  Tocean_main::load_config(s);
  if (!serial_number.empty() && !is_network_address(serial_number)) {
    my_index = -1;
    if (wrapper) {
      const int n = wrapper->getNumberOfSpectrometersFound();
      for (int i = 0; i < n; ++i)
        if (wrapper->getSerialNumber(i) == serial_number) my_index = i;
    }
  }
}

bool Tocean_omni_spectrometer::Initialize_spectrometer() {
  bool ok = false;
  if (wrapper && my_index >= 0) {
    my_pixel = wrapper->getSpectrum(my_index);
    my_wavelength = wrapper->getWavelengths(my_index);
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(my_wavelength.size(), ocean_table_size));
    if (n >= 2) {
      wavelength_lowerbound = 0;
      wavelength_upperbound = n - 1;
      dev_nop = n;
      dev_spec = spec_unit_type::nanometer;
      dev_min = static_cast<float>(my_wavelength[0]);
      dev_max = static_cast<float>(my_wavelength[static_cast<std::size_t>(n - 1)]);
      auto& w = wavelengths[static_cast<std::size_t>(table_of_channel())];
      std::copy(my_wavelength.begin(), my_wavelength.begin() + n, w.begin());
      compute_wl_array();
      initialize_subobjects();
      ok = true;
    }
  }
  if (!ok) omni_message("Initialization of spectrometer failed!");
  spectrometer_ready = true;
  return ok;
}

void Tocean_omni_spectrometer::record_data() {
  if (!wrapper) {
    omni_message(library_missing_text(object_name, omni_library_name));
    return;
  }
  Tmain::record_data();
}

void Tocean_omni_spectrometer::raw_spectrum() {
  if (!wrapper || my_index == -1) {
    omni_message("Error: No spectrometer connected!");
    return;
  }
  wrapper->setIntegrationTime(my_index, static_cast<std::int32_t>(integration_time) * 1000);
  wrapper->setScansToAverage(my_index, scan_averaging);
  const std::int32_t n = std::max(dev_nop, 0);
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  const int passes = std::max<int>(spectrum_averaging, 1);
  for (int pass = 0; pass < passes; ++pass) {
    my_pixel = wrapper->getSpectrum(my_index);
    if (static_cast<std::int32_t>(my_pixel.size()) < n || n < 2) continue;  // the device went away
    add_resampled(sum, my_pixel);
  }
  std::vector<float> counts(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<float>(sum[i] / passes);
  set_raw_values(std::move(counts));
  overexposure_check();
}

ocean_omni::ocean_omni(void* parent_window)
    : ocean_spectrometer(parent_window, std::make_unique<Tocean_omni_spectrometer>()) {
  type_spec = "OceanOptics Omnidriver";
  color_in_list = device_colour_silver;
  required_object_generation = 3.03f;
  acquire_at_automation_steps = false;
  forwards_helper_spectra = true;
  channel_names = {"Normalized and corrected"};
}

bool ocean_omni::object_command(const std::string& object_name, const std::string& command) {
  const bool handled = generic_spectrometer::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return handled;
  if (lower_trimmed(command.substr(0, 20)) != "set integration time") return handled;
  std::int32_t ms = 0;
  if (integer_from_string(trim(item_from_string_comma(command, 2)), ms)) {
    the_window->integration_time = static_cast<std::uint16_t>(std::clamp(ms, 0, 65535));
    the_window->Initialize_spectrometer();
  }
  return true;
}

void register_omni_device_type() {
  object_types().add(device_family, "OceanOptics Omnidriver", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<ocean_omni>();
  });
}
