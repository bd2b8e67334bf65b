#include "spectrometer_drivers/nir_serial_spectrometer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/asked_numbers.h"
#include "core/stream_strings.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

Tspegg_main* zezez_main = nullptr;

namespace {
void spegg_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}
}  // namespace

Tspegg_main::Tspegg_main() : Tmain("spegg NIR spectrometer") {
  integration_time = 250;
  averaging = 1;
  if (!zezez_main) zezez_main = this;
}

Tspegg_main::~Tspegg_main() {
  if (zezez_main == this) zezez_main = nullptr;
}

void Tspegg_main::send(const std::string& command) { zezez_com.write(command + "\n\r"); }

std::string Tspegg_main::collect(std::int32_t ms, bool until_first_bytes) {
  std::string received;
  zezez_com.on_chunk = [&received](const std::string& chunk) { received += chunk; };
  const std::uint64_t start = my_gettickcount();
  for (;;) {
    const auto passed = static_cast<std::int32_t>(my_gettickcount() - start);
    if (passed >= ms || (until_first_bytes && !received.empty())) break;
    if (!zezez_com.is_open()) Delay(static_cast<std::uint32_t>(std::min(ms - passed, 20)));
    else zezez_com.wait_for_bytes(std::min(ms - passed, 50));
  }
  zezez_com.on_chunk = nullptr;
  return received;
}

bool Tspegg_main::connect() {
  serial_settings settings;
  settings.baud = 115200;
  if (!zezez_com.is_open()) zezez_com.open(serial_port_path(port_name), settings);
  if (!zezez_com.is_open()) {
    spegg_message("not connected");
    return false;
  }
  initialize();
  spectrometer_ready = true;
  return true;
}

void Tspegg_main::take_calibration(const std::string& answer) {
  const auto between = [&](const std::string& from, const std::string& to, std::size_t after) -> std::pair<float, std::size_t> {
    const std::size_t a = answer.find(from, after);
    if (a == std::string::npos) return {std::nanf(""), std::string::npos};
    const std::size_t b = answer.find(to, a + from.size());
    if (b == std::string::npos) return {std::nanf(""), std::string::npos};
    return {single_from_string_nan(answer.substr(a + from.size(), b - a - from.size())), b};
  };
  const auto a = between("a", "b", 0);
  coeff_a = a.first;
  const auto b = a.second == std::string::npos ? std::make_pair(std::nanf(""), std::string::npos) : between("b", "c", a.second);
  coeff_b = b.first;
  const auto c = b.second == std::string::npos ? std::make_pair(std::nanf(""), std::string::npos) : between("c", "sf", b.second);
  coeff_c = c.first;
}

void Tspegg_main::initialize() {
  dev_spec = spec_unit_type::nanometer;
  send("set_offset r 300");
  collect(200);
  send("get_flash c");
  std::string answer = collect(calibration_wait_ms, true);
  if (answer.empty())
    spegg_message(object_name + ": the spectrometer does not answer (no calibration received).");
  else
    answer += collect(100);
  take_calibration(answer.substr(0, 100));
  set_integration_time(integration_time);
  set_averaging(averaging);
}

void Tspegg_main::set_integration_time(std::int32_t value) {
  send("set_integration_time " + std::to_string(value));
  collect(200);
}

void Tspegg_main::set_averaging(std::int32_t value) {
  send("set_measurement_cycles " + std::to_string(value));
  collect(200);
}

bool Tspegg_main::take_spectrum_answer(const std::string& answer) {
  const std::int32_t n = std::max<std::int32_t>(static_cast<std::int32_t>(std::count(answer.begin(), answer.end(), ' ')) - 1, 0);
  std::vector<std::string> items;
  std::string item;
  for (char ch : answer) {
    if (ch == ' ') {
      items.push_back(item);
      item.clear();
    } else if (ch != '\r' && ch != '\n') {
      item.push_back(ch);
    }
  }
  if (!item.empty()) items.push_back(item);
  // A hexadecimal integer of at most 15 digits, and the spectrometer's
  // counts and temperature are 32-bit: larger values are refused.
  const auto hex = [](const std::string& s, std::int64_t& v) {
    if (s.empty() || s.size() > 15) return false;
    v = 0;
    for (char ch : s) {
      const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                    : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                    : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                                                                  : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    return v <= std::numeric_limits<std::int32_t>::max();
  };
  std::int64_t t = 0;
  if (items.empty() || !hex(items[0], t)) {
    spegg_message("'" + (items.empty() ? std::string() : items[0]) + "' is not a valid hexadecimal number of 32 bits");
    return false;
  }
  std::vector<float> counts(static_cast<std::size_t>(n), 0.0f);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) + 1;
    std::int64_t v = 0;
    if (k >= items.size() || !hex(items[k], v)) {
      spegg_message("'" + (k < items.size() ? items[k] : std::string()) + "' is not a valid hexadecimal number of 32 bits");
      return false;
    }
    counts[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  temperature = static_cast<std::int32_t>(t);
  dev_min = coeff_a + coeff_b + coeff_c;
  dev_max = static_cast<float>(n) * coeff_b + coeff_c;
  dev_nop = n;
  dev_spec = spec_unit_type::nanometer;
  set_raw_values(std::move(counts));
  return true;
}

void Tspegg_main::raw_spectrum() {
  busy = true;
  zezez_com.read_available();
  send("measure");
  last_measure_wait_ms = integration_time * averaging + 100;
  take_spectrum_answer(collect(std::max(last_measure_wait_ms, 0)));
  busy = false;
}

void Tspegg_main::edit_integration_time() {
  const auto v = ask_integer("Integration time", "Enter integration time in ms: ", std::to_string(integration_time), 1);
  if (!v) return;
  integration_time = *v;
  set_integration_time(*v);
}

void Tspegg_main::edit_averaging() {
  const auto v = ask_integer("Averaging", "Enter number of scans to average: ", std::to_string(averaging), 1);
  if (!v) return;
  averaging = *v;
  set_averaging(*v);
}

void Tspegg_main::store_config(object_stream& s) {
  Tmain::store_config(s);
  s.write_i32(temperature);
  s.write_i32(integration_time);
  s.write_i32(averaging);
  save_string_to_stream(port_name, s);
}

void Tspegg_main::load_config(object_stream& s) {
  Tmain::load_config(s);
  temperature = s.read_i32();
  integration_time = s.read_i32();
  averaging = s.read_i32();
  port_name = load_string_from_stream(s);
  zezez_com.close();
  connect();
}

zezez::zezez(void* parent_window)
    : window_adapter<Tspegg_main>("zezez", "Dummy name", 1, std::make_unique<Tspegg_main>(), parent_window) {
  channel_names = {"NIR spectrum"};
  required_object_generation = 4.55f;
}

void zezez::acquire_spectrum_buffer(int r) {
  acquire_emission();
  if (r < 0) return;
  if (static_cast<int>(spectrum_buffer.size()) < r + 1) spectrum_buffer.resize(static_cast<std::size_t>(r + 1));
  auto& row = spectrum_buffer[static_cast<std::size_t>(r)];
  row.assign(static_cast<std::size_t>(std::max(the_window->no_points, 0)), 0.0f);
  for (std::size_t i = 0; i < row.size() && i < the_window->y_data.size(); ++i) row[i] = the_window->y_data[i];
}

void zezez::set_spectrum_buffer_to_zero(int r) {
  if (r < 0) return;
  if (static_cast<int>(spectrum_buffer.size()) < r + 1) spectrum_buffer.resize(static_cast<std::size_t>(r + 1));
  spectrum_buffer[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(std::max(the_window->no_points, 0)), 0.0f);
}

float zezez::count_maximum() {
  const auto& v = the_window->raw->y_data;
  return v.empty() ? 0.0f : *std::max_element(v.begin(), v.end());
}
float zezez::count_minimum() {
  const auto& v = the_window->raw->y_data;
  return v.empty() ? 0.0f : *std::min_element(v.begin(), v.end());
}
float zezez::count_average() {
  const auto& v = the_window->raw->y_data;
  return v.empty() ? 0.0f : static_cast<float>(std::accumulate(v.begin(), v.end(), 0.0) / v.size());
}

bool zezez::object_command(const std::string& object_name, const std::string& command) {
  const bool base = generic_spectrometer::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return base;
  const std::string c = lower_trimmed(command);
  const auto starts = [&](const char* w) { return c.rfind(w, 0) == 0; };
  const auto item = [&](int i) { return trim(item_from_string_comma(command, i)); };
  if (starts("set integration time")) {
    float v = 0.0f;
    if (number_from_string(item(3), v)) the_window->set_integration_time(static_cast<std::int32_t>(std::lround(v)));
  } else if (starts("set averaging")) {
    the_window->set_averaging(integer_from_string_null_as_default(item(3)));
  } else if (starts("edit integration time")) {
    the_window->edit_integration_time();
  } else if (starts("edit averaging")) {
    the_window->edit_averaging();
  } else if (c == "hdr dark") {
    the_window->hdr_dark_all();
  } else if (c == "hdr reference") {
    the_window->hdr_reference_all();
  } else if (c == "hdr sample") {
    the_window->hdr_sample_all();
  } else {
    return base;
  }
  return true;
}

void register_zezez_device_type() {
  object_types().add(device_family, "zezez", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<zezez>();
  });
}
