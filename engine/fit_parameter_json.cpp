#include "engine/fit_parameter_json.h"

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/text_routines.h"

void create_fit_parameter(fit_parameter_sources& s, int list, int object, int subobject, int /*subsubobject*/,
                          int parameter) {
  switch (list) {
    case 1: {
      if (object < 1 || object > s.no_materials()) return;
      const int p = object - 1;
      const material_class kind = s.material_kind(p);
      const bool term_in_range = subobject >= 1 && subobject <= s.no_terms(p);
      if (kind == material_class::form_model && term_in_range) s.new_fit_parameter(1, p, subobject - 1, -1, parameter);
      if (kind == material_class::nv_model && term_in_range) s.new_fit_parameter(0, p, subobject - 1, -1, parameter);
      if (kind == material_class::mixture || kind == material_class::nv_master_model)
        s.new_fit_parameter(0, p, -1, -1, parameter);
      s.repaint_fit_parameter_grid();
      return;
    }
    case 2:
      if (object < 1 || object > s.no_stacks() || subobject < 1 || subobject > s.no_layers(object - 1)) return;
      s.new_fit_parameter(2, s.layer_running_index(object - 1, subobject - 1), -1, -1, parameter);
      s.repaint_fit_parameter_grid();
      return;
    case 3:
      if (object < 1 || object > s.no_spectra()) return;
      s.new_fit_parameter(3, object - 1, -1, -1, parameter);
      s.repaint_fit_parameter_grid();
      return;
    case 4:
      if (object < 1 || object > s.no_master_parameters()) return;
      s.new_fit_parameter(4, object - 1, -1, -1, -1);
      s.repaint_fit_parameter_grid();
      return;
    default:
      return;
  }
}

void create_fit_parameter_by_name(fit_parameter_sources& s, const std::string& list, const std::string& object,
                                  const std::string& subobject, const std::string& /*subsubobject*/,
                                  const std::string& parameter) {
  if (list != "material") return;  // "layers stack" and every other list make nothing
  const int p = s.material_position_by_name(object);
  if (p < 0) return;
  const material_class kind = s.material_kind(p);
  if (kind != material_class::form_model && kind != material_class::nv_model) return;
  const int term = s.term_position_by_name(p, subobject);
  if (term < 1 || term > s.no_terms(p)) return;
  create_fit_parameter(s, 1, p + 1, term, 0, s.term_parameter_index_by_name(p, term, parameter));
}

void generate_fit_parameters_by_level(fit_parameter_sources& s, const std::string& object, int level,
                                      const std::string& option) {
  s.object_command(object, "Generate fit parameters for level " + std::to_string(level) + " with option " + option);
}

void generate_fit_parameters_of_subobject_by_level(fit_parameter_sources& s, const std::string& object,
                                                   int subobject, int level, const std::string& option) {
  s.object_command(object, "Generate fit parameters of subobject " + std::to_string(subobject) + " for level " +
                               std::to_string(level) + " with option " + option);
}

// ---------------------------------------------------------------------------

std::string json_exchange_file() { return file_in_application_directory("test_json.json"); }

void json_export_fit_parameters(fit_parameter_sources& s, const std::string& file) {
  // Written by hand so that parameters of the same name keep one member each.
  std::string text = "{";
  for (int i = 0; i < s.no_fit_parameters(); ++i) {
    if (i > 0) text += ",";
    const double value = s.fit_parameter_value(i);
    text += nlohmann::json(s.fit_parameter_name(i)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += ":";
    text += nlohmann::json(general_number_text(value, 17)).dump();
  }
  text += "}";
  std::string error;
  if (!save_file_atomically(file, text, &error))
    throw std::runtime_error("The fit parameters could not be written to " + file + ": " + error);
}

namespace {

// Collects the members of a top-level object whose value is a string or a
// number: the first member of each key, its value as text.
class first_members : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, std::string> values;
  bool top_level_object = false;

  bool null() override { return value_seen({}); }
  bool boolean(bool) override { return value_seen({}); }
  bool number_integer(number_integer_t v) override { return value_seen(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value_seen(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& text) override { return value_seen(text); }
  bool string(string_t& v) override { return value_seen(v); }
  bool binary(binary_t&) override { return value_seen({}); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) top_level_object = true;
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    values.clear();
    return false;
  }

 private:
  bool value_seen(const std::optional<std::string>& text) {
    if (depth_ == 1 && top_level_object && text) values.emplace(key_, *text);
    return true;
  }
  int depth_ = 0;
  std::string key_;
};

}  // namespace

int json_import_fit_parameters(fit_parameter_sources& s, const std::string& file) {
  std::string error;
  bool too_large = false;
  const auto text = read_file_text(file, fit_parameter_set_file_limit, &error, &too_large);
  if (!text)
    throw std::runtime_error(too_large ? error : "The fit parameter file " + file + " could not be read.");
  first_members members;
  nlohmann::json::sax_parse(*text, &members, nlohmann::json::input_format_t::json, false);
  if (!members.top_level_object) return 0;
  int set = 0;
  for (int i = 0; i < s.no_fit_parameters(); ++i) {
    const auto it = members.values.find(s.fit_parameter_name(i));
    if (it == members.values.end()) continue;
    double v = 0.0;
    if (!double_from_string(trim(it->second), v)) continue;  // a text that is not a number changes nothing
    s.set_fit_parameter_value_by_index(i, static_cast<float>(v));
    ++set;
  }
  return set;
}
