#include "spectrometer_drivers/ocean_ooidrv.h"

#include "spectrometer_drivers/device_type_registration.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "core/folders.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectrometer_drivers/driver_file_limits.h"
#include "spectrometer_drivers/vendor_library.h"
#include "spectrometer_drivers/serial_driver_settings.h"

namespace {

void ocean_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// ----- the installed driver: entry points by name, C calling convention -----

// The records as this binding hands them to the driver.
extern "C" {
struct c_scan_parameters {
  std::int32_t cmd, fdc, dsf, boxcar, average;
  std::int32_t chan_ena[4];
  std::int32_t correct_dark, extrig;
  float sdat[4][4096];
};
struct c_coefficients {
  char16_t serial_number[16];
  double intercept, first, second, third;
};
struct c_adc1000_constants {
  char16_t serial_number[16];
  std::int32_t channels;
  double ch[8][4];
};
}

class installed_ocean_library : public ocean_library {
 public:
  installed_ocean_library() : lib_("OOIDRV32") {}
  bool open() {
    if (!lib_.load()) return false;
    config_ = reinterpret_cast<config_fn>(lib_.entry("OOI_Config"));
    serial_ = reinterpret_cast<serial_fn>(lib_.entry("OOI_SetCurrentUSBSerialNumber"));
    scan_ = reinterpret_cast<scan_fn>(lib_.entry("OOI_DoScan"));
    usb2000_ = reinterpret_cast<coeff_fn>(lib_.entry("USB2000_GetCoefficients"));
    usb4000_ = reinterpret_cast<coeff_fn>(lib_.entry("USB4000_GetCoefficients"));
    niradc_ = reinterpret_cast<coeff_fn>(lib_.entry("NIRADC_GetCoefficients"));
    adc1000_ = reinterpret_cast<adc_fn>(lib_.entry("ADC1000USB_GetCoefficients"));
    fan_ = reinterpret_cast<switch_fn>(lib_.entry("NIRADC_EnableFan"));
    cooler_ = reinterpret_cast<switch_fn>(lib_.entry("NIRADC_EnableCooler"));
    gain_ = reinterpret_cast<switch_fn>(lib_.entry("NIRADC_EnableHighGain"));
    board_ = reinterpret_cast<temp_fn>(lib_.entry("NIRADC_GetBoardTemperature"));
    tec_ = reinterpret_cast<temp_fn>(lib_.entry("NIRADC_GetTECTemperature"));
    return config_ && scan_;
  }
  void config(std::int32_t s, std::int32_t a) override {
    if (config_) config_(s, a, 0, 0);
  }
  void set_current_usb_serial_number(const std::string& sn) override {
    if (!serial_) return;
    std::u16string w(sn.begin(), sn.end());
    serial_(w.c_str());
  }
  std::int16_t do_scan(ocean_scan_parameters& s) override {
    auto r = std::make_unique<c_scan_parameters>();
    *r = {};
    r->cmd = s.cmd;
    r->fdc = s.fdc;
    r->dsf = s.dsf;
    r->boxcar = s.boxcar;
    r->average = s.average;
    for (int c = 0; c < 4; ++c) r->chan_ena[c] = s.chan_ena[static_cast<std::size_t>(c)];
    r->correct_dark = s.correct_dark;
    r->extrig = s.extrig;
    const std::int16_t status = scan_(r.get());
    for (int c = 0; c < 4; ++c) s.sdat[static_cast<std::size_t>(c)].assign(r->sdat[c], r->sdat[c] + 4096);
    return status;
  }
  std::int32_t usb2000_coefficients(ocean_coefficients& c) override { return coefficients(usb2000_, c, false); }
  std::int32_t usb4000_coefficients(ocean_coefficients& c) override { return coefficients(usb4000_, c, true); }
  std::int32_t niradc_coefficients(ocean_coefficients& c) override { return coefficients(niradc_, c, false); }
  std::int32_t adc1000usb_coefficients(ocean_coefficients& c0, ocean_coefficients& c1) override {
    if (!adc1000_) return 0;
    c_adc1000_constants k{};
    const std::int32_t r = adc1000_(&k);
    c0 = {k.ch[0][0], k.ch[0][1], k.ch[0][2], k.ch[0][3], {}};
    c1 = {k.ch[1][0], k.ch[1][1], k.ch[1][2], k.ch[1][3], {}};
    return r;
  }
  void niradc_enable_fan(bool on) override {
    if (fan_) fan_(on ? 1 : 0);
  }
  void niradc_enable_cooler(bool on) override {
    if (cooler_) cooler_(on ? 1 : 0);
  }
  void niradc_enable_high_gain(bool on) override {
    if (gain_) gain_(on ? 1 : 0);
  }
  double niradc_board_temperature() override { return board_ ? board_() : 0.0; }
  double niradc_tec_temperature() override { return tec_ ? tec_() : 0.0; }

 private:
  using config_fn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
  using serial_fn = void (*)(const char16_t*);
  using scan_fn = std::int16_t (*)(c_scan_parameters*);
  using coeff_fn = std::int32_t (*)(c_coefficients*);
  using adc_fn = std::int32_t (*)(c_adc1000_constants*);
  using switch_fn = void (*)(std::int32_t);
  using temp_fn = double (*)();
  std::int32_t coefficients(coeff_fn f, ocean_coefficients& c, bool serial_in) {
    if (!f) return 0;
    c_coefficients k{};
    if (serial_in)
      for (std::size_t i = 0; i < 16 && i < c.serial_number.size(); ++i)
        k.serial_number[i] = static_cast<char16_t>(static_cast<unsigned char>(c.serial_number[i]));
    const std::int32_t r = f(&k);
    c.intercept = k.intercept;
    c.first = k.first;
    c.second = k.second;
    c.third = k.third;
    if (!serial_in) {
      c.serial_number.clear();
      for (char16_t ch : k.serial_number)
        if (ch) c.serial_number.push_back(static_cast<char>(ch & 0xFF));
    }
    return r;
  }
  shared_vendor_library lib_;
  config_fn config_ = nullptr;
  serial_fn serial_ = nullptr;
  scan_fn scan_ = nullptr;
  coeff_fn usb2000_ = nullptr, usb4000_ = nullptr, niradc_ = nullptr;
  adc_fn adc1000_ = nullptr;
  switch_fn fan_ = nullptr, cooler_ = nullptr, gain_ = nullptr;
  temp_fn board_ = nullptr, tec_ = nullptr;
};

}  // namespace

std::unique_ptr<ocean_library> load_OOIDRV32_DLL() {
  return make_vendor_library<ocean_library, simulated_ocean_library, installed_ocean_library>();
}

// ----- the simulated driver -----

std::string simulated_ocean_library::instrument_name(const std::string& serial_number) {
  return serial_number.empty() ? std::string("ocean") : "ocean " + serial_number;
}

simulated_detector& simulated_ocean_library::detector(int channel) {
  simulated_detector& d = simulated_instrument(instrument_name(serial_) + (channel == 2 ? " slave" : ""));
  if (!d.configured) {
    d.configured = true;
    switch (adc_type_) {
      case 11:  // NIR512: InGaAs array 900 .. 1700 nm
        d.pixels = 512;
        d.a0 = 898.0, d.a1 = 1.65, d.a2 = -3.0e-4, d.a3 = 0.0;
        d.lamp_centre = 1250.0, d.lamp_width = 600.0;
        d.saturation = 65535.0;
        break;
      case 16:  // USB4000: 3648 pixels, 16 bit
        d.pixels = 3648;
        d.a0 = 177.9, d.a1 = 0.2243, d.a2 = -1.2e-5, d.a3 = 0.0;
        d.saturation = 65535.0;
        break;
      default:  // USB2000 and ADC1000USB: 2048 pixels, 12 bit
        d.pixels = 2048;
        d.a0 = 339.4, d.a1 = 0.3778, d.a2 = -1.5e-5, d.a3 = 0.0;
        d.lamp_peak = 25.0;
        d.offset = 90.0, d.dark_rate = 0.2;
        d.saturation = 4095.0;
        break;
    }
  }
  return d;
}

void simulated_ocean_library::config(std::int32_t /*spectrometer_type*/, std::int32_t adc_type) {
  adc_type_ = adc_type;
}

std::int16_t simulated_ocean_library::do_scan(ocean_scan_parameters& scan) {
  const int channel = scan.chan_ena[1] ? 2 : 1;
  simulated_detector& d = detector(channel);
  if (!d.present) return 2;
  const std::vector<double> counts = d.acquire(scan.dsf, std::max(scan.average, 1));
  auto& out = scan.sdat[static_cast<std::size_t>(channel - 1)];
  out.assign(counts.begin(), counts.end());
  return 0;
}

namespace {
std::int32_t fill(const simulated_detector& d, ocean_coefficients& c) {
  if (!d.present) return 0;
  c.intercept = d.a0, c.first = d.a1, c.second = d.a2, c.third = d.a3;
  return 1;
}
}  // namespace

std::int32_t simulated_ocean_library::usb2000_coefficients(ocean_coefficients& c) { return fill(detector(1), c); }
std::int32_t simulated_ocean_library::usb4000_coefficients(ocean_coefficients& c) {
  serial_ = c.serial_number;
  return fill(detector(1), c);
}
std::int32_t simulated_ocean_library::niradc_coefficients(ocean_coefficients& c) {
  const std::int32_t r = fill(detector(1), c);
  if (r == 1) c.serial_number = serial_.empty() ? std::string("NIR00001") : serial_;
  return r;
}
std::int32_t simulated_ocean_library::adc1000usb_coefficients(ocean_coefficients& c0, ocean_coefficients& c1) {
  const std::int32_t r = fill(detector(1), c0);
  return r == 1 ? fill(detector(2), c1) : r;
}

// ----- the window -----

std::string library_missing_text(const std::string& caption, const std::string& library_name) {
  return caption + ": the spectrometer library " + library_name +
         " is not installed on this computer. No measurement with this spectrometer is possible.";
}

Tocean_main::Tocean_main() : Tmain("Ocean Optics spectrometer") {
  dev_nop = 2048;
  dev_spec = spec_unit_type::nanometer;
  for (auto& table : wavelengths)
    for (std::size_t p = 0; p < table.size(); ++p) table[p] = static_cast<double>(p);
  dev_min = 0.0f;
  dev_max = 2047.0f;
  initialize_subobjects();
}

Tocean_main::~Tocean_main() = default;

void Tocean_main::set_wavelengths_from(const ocean_coefficients& c, int table) {
  auto& w = wavelengths[static_cast<std::size_t>(table)];
  for (std::int32_t p = 0; p < dev_nop && p < ocean_table_size; ++p) {
    const long double x = p;
    w[static_cast<std::size_t>(p)] =
        static_cast<double>(c.intercept + x * (c.first + x * (c.second + x * static_cast<long double>(c.third))));
  }
}

bool Tocean_main::read_wavelength_file(const std::string& path, int table) {
  const auto text = read_file_text_or_show_refusal(path, wavelength_file_limit, refusal_shown::as_error);
  if (!text) return false;
  std::istringstream in(*text);
  read_wavelengths(in, table);
  return true;
}

void Tocean_main::read_wavelengths(std::istream& in, int table) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(strip_line_feeds(line));
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, 5, ">>>>>") == 0) {
      start = i + 1;
      break;
    }
  auto& w = wavelengths[static_cast<std::size_t>(table)];
  for (std::int32_t p = 0; p < dev_nop && p < ocean_table_size; ++p) {
    const std::size_t line = start + static_cast<std::size_t>(p);
    double v = 0.0;
    if (line < lines.size() && double_from_string(trim(lines[line]), v)) w[static_cast<std::size_t>(p)] = v;
  }
}

void Tocean_main::compute_wl_array() {
  const std::int32_t n = std::min(dev_nop, ocean_table_size);
  const auto& w = wavelengths[static_cast<std::size_t>(table_of_channel())];
  if (n < 2) return;
  wl_array[0] = static_cast<float>(w[0]);
  wl_array[static_cast<std::size_t>(n - 1)] = static_cast<float>(w[static_cast<std::size_t>(n - 1)]);
  std::int32_t j = 0;
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    const float x = dev_min + (dev_max - dev_min) * static_cast<float>(i) / static_cast<float>(n - 1);
    while (j < n - 1 && w[static_cast<std::size_t>(j)] < x) ++j;
    if (j == 0) {
      wl_array[static_cast<std::size_t>(i)] = 0.0f;
      continue;
    }
    const double lo = w[static_cast<std::size_t>(j - 1)], hi = w[static_cast<std::size_t>(j)];
    wl_array[static_cast<std::size_t>(i)] =
        static_cast<float>((j - 1) + (hi > lo ? (static_cast<double>(x) - lo) / (hi - lo) : 0.0));
  }
}

bool Tocean_main::Initialize_spectrometer() {
  spectrometer_ready = false;
  library = load_OOIDRV32_DLL();
  if (!library) return false;
  sp = ocean_scan_parameters{};
  sp.cmd = 0, sp.dsf = 100, sp.fdc = 0, sp.average = 1, sp.boxcar = 0, sp.extrig = 0, sp.correct_dark = 1;
  sp.chan_ena = {channel == 1 ? 1 : 0, channel == 2 ? 1 : 0, 0, 0};
  library->config(spectrometer_type, adc_type);
  if (adc_type == 11) library->set_current_usb_serial_number(serial_number);
  library->do_scan(sp);

  bool ok = true;
  const int table = table_of_channel();
  switch (adc_type) {
    case 4: {
      if (!read_wavelength_file(file_in_application_directory("OO_adc2000usb_master.txt"), 0)) {
        ocean_coefficients c;
        if (library->usb2000_coefficients(c) == 1) {
          set_wavelengths_from(c, 0);
        } else {
          ocean_message("USB2000 connection not established!");
          ok = false;
        }
      }
      max_signal = 4095;
      break;
    }
    case 7: {
      ocean_coefficients c0, c1;
      if (library->adc1000usb_coefficients(c0, c1) == 1) {
        if (channel == 1) set_wavelengths_from(c0, 0);
        if (channel == 2) set_wavelengths_from(c1, 1);
      } else {
        const std::string file = file_in_application_directory(channel == 2 ? "OO_adc1000usb_slave1.txt"
                                                                             : "OO_adc1000usb_master.txt");
        if (!read_wavelength_file(file, table))
          ocean_message("File with wavelength information not found!\n\rMissing file: " + file);
      }
      break;
    }
    case 11: {
      dev_nop = 512;
      library->do_scan(sp);
      ocean_coefficients c;
      if (library->niradc_coefficients(c) != 1) {
        ocean_message("NIRADC connection not established!");
        ok = false;
        break;
      }
      if (trim(c.serial_number) != trim(serial_number))
        ocean_message("NIRADC with serial number " + c.serial_number + " found.\n\r" +
                      "Warning: This is not the spectrometer you selected!");
      serial_number_label = c.serial_number;
      serial_number_label_visible = true;
      set_wavelengths_from(c, table);
      library->niradc_enable_fan(fan_enabled);
      library->niradc_enable_cooler(cooler_enabled);
      library->niradc_enable_high_gain(high_gain_enabled);
      break;
    }
    case 16: {
      dev_nop = 3648;
      ocean_coefficients c;
      c.serial_number = serial_number.substr(0, 16);
      const std::int32_t r = library->usb4000_coefficients(c);
      if (r != 1) {
        ocean_message("USB4000 connection not established!\r\nReturn code: " + std::to_string(r));
        ok = false;
        break;
      }
      set_wavelengths_from(c, table);
      break;
    }
    default:
      ocean_message("OceanOptics ADC type not supported!");
      ok = false;
  }
  const auto& w = wavelengths[static_cast<std::size_t>(table)];
  dev_spec = spec_unit_type::nanometer;
  dev_min = static_cast<float>(w[0]);
  dev_max = static_cast<float>(w[static_cast<std::size_t>(std::clamp(dev_nop, 1, ocean_table_size) - 1)]);
  compute_wl_array();
  initialize_subobjects();
  if (!ok) ocean_message("Initialization of spectrometer failed!");
  spectrometer_ready = true;
  return ok;
}

void Tocean_main::smooth_pixels(std::vector<float>& p, std::int32_t m) {
  if (m < 2 || p.empty()) return;
  const std::int64_t n = static_cast<std::int64_t>(p.size());
  double w = 1.0;
  for (std::int32_t j = 2; j <= m; ++j) w += 2.0 / j;
  auto s = [&](std::int64_t q) {
    if (q < 0) q = -q;
    if (q > n - 1) q = 2 * (n - 1) - q;
    return static_cast<double>(p[static_cast<std::size_t>(std::clamp<std::int64_t>(q, 0, n - 1))]);
  };
  std::vector<float> out(p.size());
  for (std::int64_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::int64_t d = -(m - 1); d <= m - 1; ++d) sum += s(i + d) / static_cast<double>(std::llabs(d) + 1);
    out[static_cast<std::size_t>(i)] = static_cast<float>(sum / w);
  }
  p = std::move(out);
}

void Tocean_main::record_data() {
  if (!library) {
    ocean_message(library_missing_text(object_name, library_name));
    return;
  }
  Tmain::record_data();
}

void Tocean_main::raw_spectrum() {
  if (!library) return;
  library->set_current_usb_serial_number(serial_number);
  sp.cmd = 0, sp.dsf = integration_time, sp.fdc = 0, sp.average = scan_averaging, sp.boxcar = 0, sp.extrig = 0;
  sp.correct_dark = 0;
  sp.chan_ena = {channel == 1 ? 1 : 0, channel == 2 ? 1 : 0, 0, 0};
  const std::int32_t n = std::max(dev_nop, 0);
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  const int c = table_of_channel();
  for (int pass = 0; pass < std::max<int>(spectrum_averaging, 1); ++pass) {
    const std::int16_t status = library->do_scan(sp);
    if (status != 0) {
      ocean_message("Error code " + integer_to_string(status, 5));
      continue;
    }
    std::vector<float> p = sp.sdat[static_cast<std::size_t>(c)];
    p.resize(static_cast<std::size_t>(std::max(n, 2)), 0.0f);
    p[0] = p[1];
    smooth_pixels(p, average_pixels);
    if (n < 2) continue;
    add_resampled(sum, p);
  }
  std::vector<float> counts(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < counts.size(); ++i)
    counts[i] = static_cast<float>(sum[i] / std::max<int>(spectrum_averaging, 1));
  set_raw_values(std::move(counts));
  if (adc_type == 11) {
    temperature_label = "Last data acquired at board temp. " +
                        single_to_string(static_cast<float>(library->niradc_board_temperature()), 0, 2) +
                        " and TEC temp. " + single_to_string(static_cast<float>(library->niradc_tec_temperature()), 0, 2);
    temperature_label_visible = true;
  }
  overexposure_check();
}

std::string Tocean_main::overexposure_text() const {
  auto over = [this](const Tgeneric_y_field& f) {
    return std::any_of(f.y_data.begin(), f.y_data.end(), [this](float v) { return v >= static_cast<float>(max_signal); });
  };
  std::string text;
  if (over(*dark)) text = "Dark spectrum overexposed!";
  if (over(*raw)) text = "Raw spectrum overexposed!";
  if (over(*ref)) text = "Background spectrum overexposed!";
  return text;
}

void Tocean_main::overexposure_check() {
  const std::string text = overexposure_text();
  overexposed_label_visible = !text.empty();
  if (!text.empty()) {
    overexposed_label = text;
    ocean_message(text);
  }
}

Tocean_main::parameter_entries Tocean_main::parameter_texts() const {
  parameter_entries e;
  e.integration_time = integer_to_string(integration_time, 4);
  e.spectrum_averaging = integer_to_string(spectrum_averaging, 4);
  e.scan_averaging = integer_to_string(scan_averaging, 4);
  e.port = the_com_port;
  const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600};
  e.baudrate_item = -1;
  for (int i = 0; i < 6; ++i)
    if (rates[i] == baudrate) e.baudrate_item = i;
  e.channel_a = channel == 1;
  e.fan = fan_enabled, e.cooler = cooler_enabled, e.high_gain = high_gain_enabled;
  e.serial_number = serial_number;
  e.pixels = std::to_string(average_pixels);
  return e;
}

std::string Tocean_main::apply_parameter_entries(const parameter_entries& e) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(e.integration_time), v)) return "Error: Check integration time input!";
  integration_time = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
  if (!integer_from_string(trim(e.spectrum_averaging), v)) return "Error: Check spectrum aveaging input!";
  if (v < 1 || v > 1000) return "Error: Check spectrum aveaging input! Allowed range: 1 ... 1000";
  spectrum_averaging = static_cast<std::uint16_t>(v);
  if (!integer_from_string(trim(e.scan_averaging), v)) return "Error: Check scan aveaging input!";
  if (v < 1 || v > 32) return "Error: Check scan aveaging input! Allowed range: 1 ... 32";
  scan_averaging = static_cast<std::uint16_t>(v);
  fan_enabled = e.fan, cooler_enabled = e.cooler, high_gain_enabled = e.high_gain;
  serial_number = e.serial_number;
  const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600};
  if (e.baudrate_item >= 0 && e.baudrate_item < 6) baudrate = static_cast<std::uint16_t>(rates[e.baudrate_item]);
  const std::string port = trim(e.port);
  if (port.empty()) the_com_port.clear();
  for (int i = 1; i <= 8; ++i)
    if (port == "Com " + std::to_string(i)) the_com_port = "COM" + std::to_string(i);
  channel = e.channel_a ? 1 : 2;
  if (!integer_from_string(trim(e.pixels), v)) return "Error: Check input of pixel averaging!";
  if (v < 1) return "Error: Check pixel aveaging input! Must be a positive number ...";
  average_pixels = v;
  return {};
}

Tocean_main::parameter_dialog_handler& Tocean_main::parameter_dialog() {
  static parameter_dialog_handler handler;
  return handler;
}

Tocean_main::parameter_request Tocean_main::parameter_dialog_request() const {
  parameter_request r;
  r.caption = object_name;
  r.entries = parameter_texts();
  r.adc_type = adc_type;
  // USB2000 and USB4000: channels; ADC1000USB: channels too, nothing else;
  // NIR512: its options, one channel. The port is edited on none.
  r.channel_enabled = adc_type != 11;
  r.options_enabled = adc_type == 11;
  if (adc_type == 11) r.entries.channel_a = true;
  return r;
}

void Tocean_main::edit_parameters() {
  if (adc_type == 11) channel = 1;
  const parameter_dialog_handler& dialog = parameter_dialog();
  // Without the dialog, or with nobody to answer it, the entries stay and
  // the driver is initialised again.
  if (dialog && user_interaction_service().interactive() &&
      !edit_until_valid(dialog, parameter_dialog_request(),
                        [this](const parameter_entries& e) { return apply_parameter_entries(e); },
                        [](const std::string& fault) { ocean_message(fault); }))
    return;
  Initialize_spectrometer();
}

bool Tocean_main::Exportoriginalwavelength1Click() {
  workbook_service* book = report_window();
  if (!book) {
    ocean_message("The workbook is not available.");
    return false;
  }
  const std::string sheet = book->active_sheet_name();
  const int row = book->row() + 1, col = book->col() + 1;
  const auto& w = wavelengths[0];
  for (std::int32_t p = 0; p < std::min(dev_nop, ocean_table_size); ++p)
    book->write_cell_number(sheet, row + p, col, w[static_cast<std::size_t>(p)]);
  book->grid_update();
  return true;
}

void Tocean_main::store_config(object_stream& s) {
  Tmain::store_config(s);
  const float g = program_object_version;
  s.write_u16(integration_time);
  write_averaging_word(s, scan_averaging, spectrum_averaging);
  s.write_u16(baudrate);
  write_port_field(s, the_com_port);
  s.write_u16(channel);
  if (generation_above(g, gate_ocean_options)) {
    s.write_u8(fan_enabled ? 1 : 0);
    s.write_u8(cooler_enabled ? 1 : 0);
    s.write_u8(high_gain_enabled ? 1 : 0);
    s.write_i32(average_pixels);
    save_string_to_stream(serial_number, s);
  }
}

void Tocean_main::load_config(object_stream& s) {
  Tmain::load_config(s);
  const float g = file_object_version;
  integration_time = s.read_u16();
  read_averaging_word(s, scan_averaging, spectrum_averaging);
  baudrate = s.read_u16();
  the_com_port = read_port_field(s);
  channel = s.read_u16();
  if (generation_above(g, gate_ocean_options)) {
    fan_enabled = s.read_bool();
    cooler_enabled = s.read_bool();
    high_gain_enabled = s.read_bool();
    average_pixels = s.read_i32();
    serial_number = load_string_from_stream(s);
  }
}

// ----- the adapters -----

ocean_spectrometer::ocean_spectrometer(void* parent_window, std::unique_ptr<Tocean_main> window)
    : window_adapter<Tocean_main>("Ocean Optics reflectance", "Dummy name", 1, std::move(window), parent_window) {
  channel_names = {"Reflectance"};
}

ocean_spectrometer_t::ocean_spectrometer_t(void* parent_window) : ocean_spectrometer(parent_window) {
  type_spec = "Ocean Optics transmittance";
  acquires_transmittance = true;
  channel_names = {"Transmittance"};
}

ocean_controller_spectrometer::ocean_controller_spectrometer(const std::string& type, const std::string& adc_caption,
                                                             const std::string& spectrometer_caption,
                                                             std::int32_t adc, std::int32_t spectrometer,
                                                             void* parent_window)
    : ocean_spectrometer(parent_window) {
  type_spec = type;
  the_window->adc_label = adc_caption;
  the_window->spectrometer_label = spectrometer_caption;
  the_window->adc_type = adc;
  the_window->spectrometer_type = spectrometer;
}

ocean_nir512::ocean_nir512(void* p) : ocean_controller_spectrometer("OceanOptics NIR512", "NIRADC", "NIR512", 11, 1024, p) {
  channel_names = {"Normalized and corrected"};
}
ocean_usb2000::ocean_usb2000(void* p) : ocean_controller_spectrometer("OceanOptics USB2000", "USB2000", "S2000", 4, 512, p) {
  forwards_helper_spectra = true;
}
ocean_usb4000::ocean_usb4000(void* p)
    : ocean_controller_spectrometer("OceanOptics USB4000", "USB4000", "S4000", 16, 1536, p) {
  forwards_helper_spectra = true;
}
ocean_adc1000usb::ocean_adc1000usb(void* p)
    : ocean_controller_spectrometer("OceanOptics ADC1000USB", "ADC1000USB", "S1000", 7, 0, p) {}


void register_ocean_device_types() {
  add_device<ocean_spectrometer>("Ocean Optics reflectance");
  add_device<ocean_spectrometer_t>("Ocean Optics transmittance");
  add_device<ocean_nir512>("OceanOptics NIR512");
  add_device<ocean_usb2000>("OceanOptics USB2000");
  add_device<ocean_usb4000>("OceanOptics USB4000");
  add_device<ocean_adc1000usb>("OceanOptics ADC1000USB");
}
