#include "simulation/xray_reflectance.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// The text between `open` and the next `close` after it, or nothing.
std::optional<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t a = text.find(open);
  if (a == std::string::npos) return std::nullopt;
  const std::size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return std::nullopt;
  return text.substr(a + open.size(), b - a - open.size());
}

}  // namespace

bool parse_xrdml(const std::string& whole, float& start, float& end, std::vector<float>& values) {
  const std::size_t from = whole.find("<positions axis=\"Omega\"");
  if (from == std::string::npos) return false;
  std::string section = whole.substr(from);
  const std::size_t to = section.find("</dataPoints>");
  if (to == std::string::npos) return false;
  section.resize(to);
  const auto s = between(section, "<startPosition>", "</startPosition>");
  const auto e = between(section, "<endPosition>", "</endPosition>");
  if (!s || !e || !number_from_string(trim(*s), start) || !number_from_string(trim(*e), end)) return false;
  const auto counts = between(section, "<intensities unit=\"counts\">", "</intensities>");
  if (!counts) return false;
  // n = blanks + 1 items, each separated by one blank: a double or a
  // trailing blank gives an empty item, which is no integer.
  const std::string& c = *counts;
  std::vector<std::int32_t> items;
  std::size_t p = 0;
  bool all_integers = true;
  for (;;) {
    const std::size_t q = c.find(' ', p);
    const std::string item = c.substr(p, q == std::string::npos ? std::string::npos : q - p);
    std::int32_t v = 0;
    if (!integer_from_string(item, v)) all_integers = false;
    items.push_back(v);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  if (!all_integers || items.size() < 2) return false;
  std::int32_t largest = 0;
  for (std::int32_t v : items) largest = std::max(largest, v);
  // All counts zero or negative: no maximum to normalise to; the file is refused.
  if (largest <= 0) return false;
  values.clear();
  for (std::int32_t v : items) values.push_back(static_cast<float>(v) / static_cast<float>(largest));
  return true;
}

TXRR::TXRR(std::string name) : Tangle_scan(std::move(name)) {
  type_spec = type_name_xrr;
  Ty_field::set_range(0.0f, 5.0f, no_points, spec_unit_type::none);
  copy_grid_to_owned_fields();
  experiment->set_range(0.0f, 5.0f, experiment->no_points, spec_unit_type::none);
  plotpara->title.clear();
  axis_object& x = *plotpara->x_axis;
  x.data_min = 0.0f;
  x.data_max = 5.0f;
  x.tick_length = 0.5f;
  x.decimals = 1;
  x.text = "Angle";
  x.unit_str = "\xC2\xB0";
  axis_object& y = *plotpara->y_axis;
  y.data_min = 1e-6f;
  y.data_max = 1.0f;
  y.tick_length = 0.0f;
  y.decimals = -1;
  plotpara_bu->copy_from_object(*plotpara);
}

bool TXRR::import_data_reading_xrdml_file(const std::string& the_file) {
  std::string error;
  const std::optional<std::string> text = read_file_text(the_file, measurement_file_limit, &error);
  if (!text) {
    user_interaction_service().show_message(object_name, error, message_kind::error);
    return false;
  }
  float start = 0, end = 0;
  std::vector<float> values;
  if (!parse_xrdml(*text, start, end, values)) return false;
  experiment->set_range(start, end, static_cast<std::int32_t>(values.size()), spec_unit_type::none);
  experiment->set_values(std::move(values));
  return true;
}
