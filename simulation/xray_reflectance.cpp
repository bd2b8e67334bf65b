#include "simulation/xray_reflectance.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/xml_reading.h"

namespace {

// The first element of that name (and, when given, with that attribute
// value) in document order, the element itself included; none when there
// is none.
const xml_element* first_element(const xml_element& e, const char* name, const char* attribute = nullptr,
                                 const char* value = nullptr) {
  if (e.name == name) {
    const std::string* a = attribute ? e.attribute(attribute) : nullptr;
    if (!attribute || (a && *a == value)) return &e;
  }
  for (const xml_element& c : e.children)
    if (const xml_element* found = first_element(c, name, attribute, value)) return found;
  return nullptr;
}

// The Omega positions element and the elements that follow it in its
// parent (the dataPoints element), as siblings in document order.
struct omega_section {
  const xml_element* parent = nullptr;
  std::size_t first = 0;
  // The first element of that name (and attribute value) in the section.
  const xml_element* find(const char* name, const char* attribute = nullptr, const char* value = nullptr) const {
    for (std::size_t i = first; i < parent->children.size(); ++i)
      if (const xml_element* e = first_element(parent->children[i], name, attribute, value)) return e;
    return nullptr;
  }
};

std::optional<omega_section> find_omega_section(const xml_element& e) {
  for (std::size_t i = 0; i < e.children.size(); ++i) {
    const xml_element& c = e.children[i];
    const std::string* axis = c.name == "positions" ? c.attribute("axis") : nullptr;
    if (axis && *axis == "Omega") return omega_section{&e, i};
    if (auto inner = find_omega_section(c)) return inner;
  }
  return std::nullopt;
}

// XRDML files of real measurements hold a few hundred elements.
constexpr xml_limits xrdml_limits{measurement_file_limit.max_bytes, 64, 100'000};

}  // namespace

bool parse_xrdml(const std::string& whole, float& start, float& end, std::vector<float>& values,
                 std::string* error) {
  const auto refuse = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const xml_document document = read_xml(whole, xrdml_limits);
  // A text that stops being well-formed after the measured section (a file
  // cut short, say) still holds the measurement when that section was read
  // completely.
  const auto refusal = [&](const std::string& what) {
    return document.error.empty() ? "The XRDML text holds no " + what : document.error;
  };
  if (!document.root) return refuse(refusal("XML element"));
  const std::optional<omega_section> section = find_omega_section(*document.root);
  if (!section) return refuse(refusal("Omega positions"));
  const xml_element* s = section->find("startPosition");
  const xml_element* e = section->find("endPosition");
  if (!s || !e || !s->complete || !e->complete) return refuse(refusal("start and end position of Omega"));
  if (!number_from_string(trim(s->text), start) || !number_from_string(trim(e->text), end))
    return refuse("The start or end position of Omega is no number");
  const xml_element* intensities = section->find("intensities", "unit", "counts");
  if (!intensities || !intensities->complete) return refuse(refusal("counts after the Omega positions"));
  // n = blanks + 1 items, each separated by one blank: a double or a
  // trailing blank gives an empty item, which is no integer.
  const std::string& c = intensities->text;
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
  if (!all_integers || items.size() < 2)
    return refuse("The counts are no list of at least two whole numbers separated by single blanks");
  std::int32_t largest = 0;
  for (std::int32_t v : items) largest = std::max(largest, v);
  // All counts zero or negative: no maximum to normalise to; the file is refused.
  if (largest <= 0) return refuse("All counts are zero or negative");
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
  if (!parse_xrdml(*text, start, end, values, &error)) {
    user_interaction_service().show_message(object_name, the_file + ": " + error, message_kind::error);
    return false;
  }
  experiment->set_range(start, end, static_cast<std::int32_t>(values.size()), spec_unit_type::none);
  experiment->set_values(std::move(values));
  return true;
}
