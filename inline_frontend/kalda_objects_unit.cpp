#include "inline_frontend/kalda_objects_unit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

namespace {

bool is_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool equal_without_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

}  // namespace

// ---- naming ----

std::string product_folder(const std::string& kalda_path, const std::string& product) {
  return kalda_path + "database/products/" + product + "/";
}

std::string head_settings_folder(const std::string& kalda_path, const std::string& product,
                                 const std::string& head) {
  return product_folder(kalda_path, product) + head + "/";
}

std::string head_measurement_folder(const std::string& kalda_path, const std::string& product,
                                    const std::string& head) {
  return product_folder(kalda_path, product) + "measurements/" + head + "/";
}

std::string results_folder(const std::string& kalda_path, const std::string& product) {
  return product_folder(kalda_path, product) + "measurements/new_results/";
}

std::string get_results_filename(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::string s = name;
  if (x != missing_position) {
    s += "___" + std::to_string(x);
    if (y != missing_position) {
      s += "___" + std::to_string(y);
      if (z != missing_position) s += "___" + std::to_string(z);
    }
  }
  return s + ".txt";
}

std::vector<std::pair<std::string, std::string>>& decimals_lookup() {
  static std::vector<std::pair<std::string, std::string>> table;
  return table;
}

std::int32_t get_decimals_from_parameter_name(const std::string& name) {
  for (const auto& [key, text] : decimals_lookup()) {
    if (!equal_without_case(key, name)) continue;
    std::int32_t value = 0;
    if (integer_from_string(text, value)) return value;
  }
  return 8;
}

std::optional<channel_spectrum> read_channel_spectrum(const std::string& path, std::int32_t option,
                                                      std::string* error) {
  spectrum_import_context context;
  context.family = spectrum_family::non_visual;
  const auto* entry = format_entry(import_format_table(context.family), option);
  if (!entry) {
    if (error) *error = "Unknown file input option " + std::to_string(option);
    return std::nullopt;
  }
  if (!entry->available) {
    if (error) *error = format_not_available_message(*entry, true);
    return std::nullopt;
  }
  auto result = import_spectrum_file(path, option, 0, context);
  if (!result.ok() || result.data->grid.values.empty()) {
    if (error) {
      std::string text;
      for (const auto& line : result.messages.boxes) text += (text.empty() ? "" : " ") + line;
      *error = text.empty() ? "Import of " + path + " failed" : text;
    }
    return std::nullopt;
  }
  channel_spectrum s;
  s.min = result.data->grid.min;
  s.max = result.data->grid.max;
  s.values = std::move(result.data->grid.values);
  return s;
}

// ---- ring buffer ----

a_ring_buffer::a_ring_buffer() : the_spectra(1) {}

void a_ring_buffer::increase_index() {
  ++current_index;
  if (current_index >= no_spectra) current_index = 0;
}

void a_ring_buffer::set_no_spectra(std::int32_t n) {
  // A buffer keeps at least one place, so saving into it always has a place.
  n = std::max<std::int32_t>(n, 1);
  a_ring_buffer_spectrum first = the_spectra.empty() ? a_ring_buffer_spectrum{} : std::move(the_spectra[0]);
  the_spectra.assign(static_cast<std::size_t>(n), a_ring_buffer_spectrum{});
  the_spectra[0] = std::move(first);
  no_spectra = n;
  current_index = 0;
}

std::uint32_t a_ring_buffer::spectrum_color(std::int32_t place) const {
  std::int32_t age = current_index - place;
  if (age < 0) age += no_spectra;
  const std::int32_t v = (no_spectra - age) * 230 / no_spectra;
  const auto c = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
  return c | (c << 8) | (255u << 16);
}

// ---- channel ----

a_kalda_spectrum::a_kalda_spectrum() : measured_data(10, 0.3f) {}

namespace {

// Reads a channel file; a file that is there but cannot be read is reported
// on the message board.
std::optional<channel_spectrum> read_reported_channel_file(const std::string& file_name, std::int32_t option) {
  if (!is_file(file_name)) return std::nullopt;
  std::string error;
  auto s = read_channel_spectrum(file_name, option, &error);
  if (!s) message_board_message(error);
  return s;
}

// Moves a channel read into one of the data sets of a channel.
void take_channel(channel_spectrum& s, std::int32_t& no_points, std::vector<float>& data, float& min, float& max) {
  no_points = static_cast<std::int32_t>(s.values.size());
  data = std::move(s.values);
  min = s.min;
  max = s.max;
}

}  // namespace

bool a_kalda_spectrum::import_measured_data(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, option);
  if (!s) return false;
  take_channel(*s, no_points_measured_data, measured_data, min_measured, max_measured);
  filename = file_name;
  return true;
}

void a_kalda_spectrum::import_reference(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, spc_import_option);
  if (!s) {
    no_points_reference_data = 0;
    reference_data.clear();
    return;
  }
  take_channel(*s, no_points_reference_data, reference_data, min_reference, max_reference);
}

void a_kalda_spectrum::import_correction(const std::string& file_name) {
  auto s = read_reported_channel_file(file_name, spc_import_option);
  if (!s) {
    // The neutral correction, which the station does not hand to an engine.
    no_points_correction_data = 2;
    correction_data = {1.0f, 1.0f};
    min_correction = 0.0f;
    max_correction = 1.0f;
    return;
  }
  take_channel(*s, no_points_correction_data, correction_data, min_correction, max_correction);
}

std::int32_t a_kalda_spectrum::closest_point(float x) const {
  const std::int32_t n = no_points_measured_data;
  if (n < 2 || max_measured == min_measured) return 0;
  const double t = (static_cast<double>(x) - min_measured) * (n - 1) / (static_cast<double>(max_measured) - min_measured);
  const double r = std::nearbyint(t);  // halves to the even neighbour
  if (!(r > 0)) return 0;
  if (r > n - 1) return n - 1;
  return static_cast<std::int32_t>(r);
}

void a_kalda_spectrum::activate_ring_buffer() { my_ring_buffer = std::make_unique<a_ring_buffer>(); }

void a_kalda_spectrum::save_to_ring_buffer(const std::string& pane, const std::string& x, const std::string& y,
                                           const std::string& z) {
  if (!my_ring_buffer) return;
  auto& rb = *my_ring_buffer;
  rb.increase_index();
  auto& place = rb.the_spectra[static_cast<std::size_t>(rb.current_index)];
  place.the_data = measured_data;
  place.no_points = no_points_measured_data;
  place.pane_id = pane;
  place.pos_x = x;
  place.pos_y = y;
  place.pos_z = z;
}

void a_kalda_spectrum::get_prediction_spectrum_from_ring_buffer(const std::string& x, const std::string& y,
                                                                const std::string& z) {
  if (!my_ring_buffer) return;
  for (const auto& place : my_ring_buffer->the_spectra) {
    if (place.pos_x == x && place.pos_y == y && place.pos_z == z) {
      // At most what the place holds.
      const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(no_points_measured_data, 0)),
                                           place.the_data.size());
      prediction_buffer.assign(place.the_data.begin(), place.the_data.begin() + static_cast<std::ptrdiff_t>(n));
      return;
    }
  }
}

void a_kalda_spectrum::save_to_prediction_buffer() { prediction_buffer = measured_data; }

// ---- parameters ----

void a_parameter::reset_statistics() {
  statistics_minimum = statistics_maximum = statistics_average = statistics_stddev = 0.0f;
  statistics_no_values = 0;
}

bool a_parameter::finalize_statistics() {
  const std::int32_t n = statistics_no_values;
  if (n < 2) return false;
  const double sum = statistics_average, sum2 = statistics_stddev;
  statistics_stddev = static_cast<float>(std::sqrt(std::fabs(sum2 - sum * sum / n) / (n - 1)));
  statistics_average = static_cast<float>(sum / n);
  return true;
}

void a_parameter::update_decimals() { decimals = get_decimals_from_parameter_name(name); }

// ---- head ----

lumexa::lumexa() = default;

bool lumexa::initialize(const std::string& kalda_path, const std::string& product) {
  settings_folder = head_settings_folder(kalda_path, product, name);
  measurement_folder = head_measurement_folder(kalda_path, product, name);
  max_no_positions = -1;
  const std::string info = settings_folder + "info.txt";
  if (!is_file(info)) {
    user_interaction_service().show_message("Lumexa", "File " + info + " not found!", message_kind::warning);
    return false;
  }
  settings_lines lines;
  std::string error;
  if (!read_settings_file(info, lines, &error)) {
    user_interaction_service().show_message("Lumexa", error, message_kind::warning);
    return false;
  }
  left = get_single_from_strings("Left", lines, 10.0f);
  top = get_single_from_strings("Top", lines, 10.0f);
  height = get_single_from_strings("Height", lines, 8.0f);
  width = get_single_from_strings("Width", lines, 5.0f);

  the_spectra.clear();
  const std::int32_t n = get_integer_from_strings("Number of spectra", lines, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    a_kalda_spectrum channel;
    channel.name = get_string_from_strings("Spectrum " + std::to_string(i), lines, "");
    channel.option = get_integer_from_strings("Spectrum option " + std::to_string(i), lines, 1);
    remote_path = get_string_from_strings("Remote path", lines, "");
    default_extension = get_string_from_strings("Default extension", lines, "dat");
    channel.import_reference(settings_folder + "reference___" + channel.name + ".spc");
    the_spectra.push_back(std::move(channel));
  }
  // A remote folder is used by appending names to it.
  if (!remote_path.empty() && remote_path.back() != '/') remote_path += '/';

  change_ring_buffer_size(get_integer_from_strings("Buffer size", lines, 1));
  max_no_positions = get_integer_from_strings("Maximum number of positions", lines, -1);

  no_positions = 1;
  const std::string positions_file = settings_folder + "measuring_head_positions.txt";
  settings_lines positions;
  if (is_file(positions_file) && read_settings_file(positions_file, positions)) {
    no_positions = get_integer_from_strings("Number of positions", positions, 1);
    if (no_positions >= 2 && no_positions <= 100000) {
      position_x.assign(static_cast<std::size_t>(no_positions), 0);
      position_y = position_x;
      position_z = position_x;
      for (std::int32_t k = 1; k <= no_positions; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        position_x[i] = get_integer_from_strings("Pos_x " + std::to_string(k), positions, 0);
        position_y[i] = get_integer_from_strings("Pos_y " + std::to_string(k), positions, 0);
        position_z[i] = get_integer_from_strings("Pos_z " + std::to_string(k), positions, 0);
      }
    }
  }
  return true;
}

void lumexa::load_correction_data() {
  for (auto& channel : the_spectra) channel.import_correction(settings_folder + "correction___" + channel.name + ".spc");
}

void lumexa::change_ring_buffer_size(std::int32_t n) {
  ring_buffer_size = n;
  for (auto& channel : the_spectra)
    if (channel.my_ring_buffer) channel.my_ring_buffer->set_no_spectra(n);
}

void lumexa::activate_ring_buffers() {
  for (auto& channel : the_spectra) {
    channel.activate_ring_buffer();
    channel.my_ring_buffer->set_no_spectra(ring_buffer_size);
  }
}

std::string lumexa::results_filename(const std::string& pane, const std::string& x, const std::string& y,
                                     const std::string& z) const {
  std::string s = measurement_folder + "analyzed/" + pane;
  for (const std::string* p : {&x, &y, &z})
    if (!p->empty()) s += "___" + *p;
  return s + ".txt";
}

void lumexa::add_statistics_parameter(const std::string& parameter_name) {
  a_parameter p;
  p.name = parameter_name;
  the_statistics_parameters.push_back(std::move(p));
}

void lumexa::reset_statistics() {
  for (auto& p : the_statistics_parameters) p.reset_statistics();
}

void lumexa::update_statistics(const std::string& parameter_name, const std::string& value_text) {
  auto it = std::find_if(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                         [&](const a_parameter& p) { return p.name == parameter_name; });
  if (it == the_statistics_parameters.end()) return;
  double v = 0.0;
  if (!double_from_string(trim(value_text), v)) {
    message_board_message("Error in update statistics: " + value_text + " could not be converted to a number!");
    return;
  }
  if (parameter_name == "Quality_number") v = -std::log(v) / std::log(10.0);
  auto& p = *it;
  ++p.statistics_no_values;
  const auto f = static_cast<float>(v);
  if (p.statistics_no_values == 1) {
    p.statistics_minimum = p.statistics_maximum = f;
  } else {
    p.statistics_minimum = std::min(p.statistics_minimum, f);
    p.statistics_maximum = std::max(p.statistics_maximum, f);
  }
  p.statistics_average = static_cast<float>(p.statistics_average + v);
  p.statistics_stddev = static_cast<float>(p.statistics_stddev + v * v);
}

bool lumexa::finalize_statistics() {
  bool any = false;
  for (auto& p : the_statistics_parameters) any = p.finalize_statistics() || any;
  return any;
}

bool lumexa::finalize_statistics_check() const {
  return std::any_of(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                     [&](const a_parameter& p) { return p.statistics_no_values == max_no_positions; });
}
