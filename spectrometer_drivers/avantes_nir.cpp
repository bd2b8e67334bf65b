#include "spectrometer_drivers/avantes_nir.h"

#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/window_messages.h"

namespace {
void nir_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}
simulated_detector& nir_detector() {
  simulated_detector& d = simulated_instrument("avantes nir");
  if (!d.configured) {
    d.configured = true;
    d.pixels = 256;
    d.a0 = 900.0;
    d.a1 = 800.0 / 255.0;
    d.a2 = d.a3 = 0.0;
    d.lamp_centre = 1300.0;
    d.lamp_width = 600.0;
  }
  return d;
}
}  // namespace

std::unique_ptr<nir_instrument> create_nir_instrument() {
  if (vendor_libraries() == vendor_library_choice::simulated) return std::make_unique<simulated_nir_instrument>();
  return nullptr;
}

std::int32_t& simulated_nir_instrument::scan_polls() {
  static std::int32_t n = 1;
  return n;
}
std::int32_t& simulated_nir_instrument::scans_started() {
  static std::int32_t n = 0;
  return n;
}
std::function<void(std::vector<double>&, std::vector<double>&)>& simulated_nir_instrument::alter() {
  static std::function<void(std::vector<double>&, std::vector<double>&)> f;
  return f;
}

void simulated_nir_instrument::Scan() {
  ++scans_started();
  polls_left_ = scan_polls();
  last_ = nir_detector().acquire(10.0, 1);
}

std::int32_t simulated_nir_instrument::status() {
  if (polls_left_ < 0) return 1;
  if (polls_left_ > 0) --polls_left_;
  return polls_left_ == 0 ? 0 : 1;
}

std::int32_t simulated_nir_instrument::getarrays(std::vector<double>& wl, std::vector<double>& amp) {
  wl = nir_detector().wavelengths();
  amp = last_;
  amp.resize(wl.size(), 0.0);
  if (alter()) alter()(wl, amp);
  return static_cast<std::int32_t>(std::min(wl.size(), amp.size()));
}

Tavantes_nir_main::Tavantes_nir_main(std::string caption) : Tmain(std::move(caption)) {
  the_spectrometer = create_nir_instrument();
}

bool Tavantes_nir_main::wait_for_instrument() {
  if (!the_spectrometer) return false;
  the_spectrometer->Scan();
  for (std::int32_t elapsed = 0;;) {
    delay_processing_messages(200);
    elapsed += 200;
    if (elapsed >= 8000) return false;
    if (the_spectrometer->status() == 0) return true;
  }
}

bool Tavantes_nir_main::Initialize_spectrometer() {
  if (!the_spectrometer) {
    spectrometer_ready = false;
    nir_message("Initialization of spectrometer failed! The Avantes NIR instrument program is not available.");
    return false;
  }
  if (!wait_for_instrument()) {
    nir_message("No response from Avantes NIR spectrometer!");
    spectrometer_ready = false;
  } else {
    std::vector<double> wl, amp;
    const std::int32_t n = the_spectrometer->getarrays(wl, amp);
    if (n >= 1 && static_cast<std::size_t>(n) <= wl.size()) {
      dev_nop = n;
      dev_min = static_cast<float>(wl[0]);
      dev_max = static_cast<float>(wl[static_cast<std::size_t>(n - 1)]);
      dev_spec = spec_unit_type::nanometer;
      initialize_subobjects();
      spectrometer_ready = true;
    } else {
      spectrometer_ready = false;
    }
  }
  if (!spectrometer_ready) nir_message("Initialization of spectrometer failed!");
  update_plot();
  return spectrometer_ready;
}

void Tavantes_nir_main::raw_spectrum() {
  if (!wait_for_instrument()) {
    nir_message("No response from NIR spectrometer!\n\r\n\rPlease check if test_ocx_qx.exe is running properly!");
    return;
  }
  std::vector<double> wl, amp;
  const std::int32_t n = the_spectrometer->getarrays(wl, amp);
  if (n != dev_nop || n < 1 || static_cast<std::size_t>(n) > wl.size() || static_cast<std::size_t>(n) > amp.size())
    return;
  if (static_cast<float>(wl[0]) != dev_min || static_cast<float>(wl[static_cast<std::size_t>(n - 1)]) != dev_max) {
    nir_message("Spectral range of the received spectrum does not match the expected range!\n\rPlease contact Orvane.");
    return;
  }
  std::vector<float> values(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(amp[static_cast<std::size_t>(i)]);
  set_raw_values(std::move(values));
}

void Tavantes_nir_main::SpeedButton2Click() {
  std::string s;
  if (the_spectrometer) the_spectrometer->CDefaults(s);
  the_config_file = s;
  Initialize_spectrometer();
}

void Tavantes_nir_main::store_config(object_stream& s) {
  Tmain::store_config(s);
  save_string_to_stream(the_config_file, s);
}

void Tavantes_nir_main::load_config(object_stream& s) {
  Tmain::load_config(s);
  the_config_file = load_string_from_stream(s);
  import_file_name = the_config_file;
  Initialize_spectrometer();
}

avantes_nir::avantes_nir(void* parent_window)
    : window_adapter<Tavantes_nir_main>("Avantes NIR", "Dummy name", 1, std::make_unique<Tavantes_nir_main>(),
                                        parent_window) {
  channel_names = {"Reflectance"};
}

void register_avantes_nir_device_type() {
  object_types().add(device_family, "Avantes NIR", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<avantes_nir>();
  });
}
