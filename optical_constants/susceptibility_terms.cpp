#include "optical_constants/susceptibility_terms.h"

#include <charconv>
#include <cmath>
#include <mutex>

#include "core/engine_services.h"
#include "core/generations.h"
#include "core/model_object.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/susceptibility_relaxation.h"

namespace {

term_dialog_runner& dialog_runner() {
  static term_dialog_runner runner;
  return runner;
}

// A number text as typed: blanks around it are no part of the number.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Stream gates of the shared part.
constexpr long double tilt_angles_gate = 1.67L;
constexpr long double colour_gate = 2.24L;
constexpr long double required_generation_gate = 3.63L;

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs

void term_dialog::add_number(const std::string& label, float& value, int decimals, int width) {
  term_dialog_field f;
  f.label = label;
  f.text = single_to_string(value, width, decimals);
  f.number = &value;
  f.width = width;
  f.decimals = decimals;
  fields.push_back(std::move(f));
}

void term_dialog::add_text(const std::string& label, std::string& value, std::size_t capacity) {
  term_dialog_field f;
  f.label = label;
  f.text = value;
  f.text_target = &value;
  f.text_capacity = capacity;
  fields.push_back(std::move(f));
}

term_dialog_runner set_term_dialog_runner(term_dialog_runner runner) {
  term_dialog_runner previous = std::move(dialog_runner());
  dialog_runner() = std::move(runner);
  return previous;
}

// ---------------------------------------------------------------------------
// susceptibility

susceptibility::susceptibility() = default;

susceptibility::~susceptibility() {
  // The tree owns the node; the term only drops its text there.
  my_tree_node = nullptr;
}

void susceptibility::calc(float /*wavenumber*/, float& real_part, float& imag_part) {
  real_part = 1.0f;
  imag_part = 0.0f;
}

void susceptibility::add_on_grid(std::span<const float> wavenumbers, std::span<float> re, std::span<float> im) {
  for (std::size_t i = 0; i < wavenumbers.size(); ++i) {
    float r, m;
    calc(wavenumbers[i], r, m);
    re[i] += r;
    im[i] += m;
  }
}

std::complex<float> susceptibility::chi(float wavenumber) {
  float r, m;
  calc(wavenumber, r, m);
  return {r, m};
}

std::string susceptibility::explanation_string(int /*n*/) { return {}; }
std::string susceptibility::parameter_string(int /*n*/) { return {}; }
void susceptibility::set_parameter_value(int /*n*/, float /*the_number*/) {}
bool susceptibility::accept_value(int /*n*/, const std::string& /*value*/) { return false; }
int susceptibility::parameter_index_by_name(const std::string& /*parameter_name*/) { return 0; }

void susceptibility::make_display() { display = "Empty susceptibility"; }

void susceptibility::set_default_name() { name = "Noname"; }

float susceptibility::distance_to_wavenumber(float /*the_wavenumber*/) { return -1.0f; }

bool susceptibility::describe_dialog(term_dialog& /*dialog*/) { return false; }

void susceptibility::edit() {
  const term_dialog_runner& runner = dialog_runner();
  if (!runner) return;
  term_dialog dialog;
  if (!describe_dialog(dialog)) return;
  for (;;) {
    const dialog_close result = runner(dialog);
    if (result == dialog_close::cancel) {
      if (dialog.message_on_cancel) user_interaction_service().show_message("Susceptibility dialog", "Cancelled");
      return;
    }
    if (result != dialog_close::ok) continue;
    // Every field is stored at once, whether or not the others convert.
    bool all_converted = true;
    for (term_dialog_field& f : dialog.fields) {
      if (f.number) {
        float v = 0.0f;
        if (number_from_string(trimmed(f.text), v))
          *f.number = v;
        else
          all_converted = false;
      } else if (f.text_target) {
        *f.text_target = f.text_capacity ? fitted_name(f.text) : f.text;
      }
    }
    dialog_values_stored();
    if (all_converted) return;
    user_interaction_service().show_message("Susceptibility parameters", "Incorrect values",
                                            message_kind::warning);
  }
}

void susceptibility::create_treeview_item(object_tree_node*& this_node) {
  if (!use_treeview || this_node == nullptr || !this_node->in_tree()) return;
  // The tree's nodes refer to model objects; a term is none, so its node
  // carries no back reference.
  my_tree_node = this_node->add_child(name, nullptr);
}

void susceptibility::store_config(object_stream& stream) {
  write_type_name(stream, name);
  if (generation_from(program_object_version, tilt_angles_gate)) {
    stream.write_f32(tilt_angle_theta);
    stream.write_f32(tilt_angle_phi);
  }
  if (generation_from(program_object_version, colour_gate)) stream.write_u32(color_in_list);
  if (generation_from(program_object_version, required_generation_gate))
    stream.write_f32(required_object_generation);
}

void susceptibility::load_config(object_stream& stream) {
  name = read_type_name(stream);
  tilt_angle_theta = 0.0f;
  tilt_angle_phi = 0.0f;
  color_in_list = susceptibility_default_colour;
  required_object_generation = 1.0f;
  if (generation_from(file_object_version, tilt_angles_gate)) {
    tilt_angle_theta = stream.read_f32();
    tilt_angle_phi = stream.read_f32();
  }
  if (generation_from(file_object_version, colour_gate)) color_in_list = stream.read_u32();
  if (generation_from(file_object_version, required_generation_gate))
    required_object_generation = stream.read_f32();
  if (use_treeview && my_tree_node) my_tree_node->set_text(name);
}

std::string susceptibility::fitted_name(const std::string& text) {
  // Whole characters only, no more than the 30 stored ones.
  return utf8_substr(text, 0, susceptibility_name_capacity);
}

// ---------------------------------------------------------------------------
// numeric_susceptibility

int numeric_susceptibility::parameter_count() const {
  int n = 0;
  for (const term_field& f : fields())
    if (f.label) ++n;
  return n;
}

const term_field& numeric_susceptibility::parameter(int k) const {
  const std::span<const term_field> table = fields();
  for (const term_field& f : table)
    if (f.label && --k == 0) return f;
  return table.back();
}

void numeric_susceptibility::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n < 1 || n > parameter_count()) {
    susceptibility::get_fit_parameter(n, decimals, value);
    return;
  }
  const term_field& p = parameter(n);
  decimals = p.fit_decimals;
  value = this->*p.member;
}

std::string numeric_susceptibility::name_of_fit_parameter(int n) const {
  if (n < 1 || n > parameter_count()) return susceptibility::name_of_fit_parameter(n);
  const term_field& p = parameter(n);
  return p.fit_suffix ? name + p.fit_suffix : name;
}

void numeric_susceptibility::set_fit_parameter(int n, float value) { set_parameter_value(n, value); }

std::string numeric_susceptibility::explanation_string(int n) {
  if (n < 1 || n > parameter_count()) return {};
  return parameter(n).label;
}

std::string numeric_susceptibility::parameter_unit(int n) const {
  if (n < 1 || n > parameter_count()) return {};
  const char* unit = parameter(n).unit;
  return unit ? unit : "";
}

std::string numeric_susceptibility::parameter_string(int n) {
  if (n < 1 || n > parameter_count()) return {};
  const term_field& p = parameter(n);
  return fixed_point_text(this->*p.member, p.width, p.decimals);
}

void numeric_susceptibility::set_parameter_value(int n, float the_number) {
  if (n < 1 || n > parameter_count()) return;
  this->*parameter(n).member = the_number;
  parameter_changed();
}

bool numeric_susceptibility::accept_value(int n, const std::string& value) {
  float v = 0.0f;
  if (!number_from_string(trimmed(value), v)) return false;
  set_parameter_value(n, v);
  return true;
}

bool numeric_susceptibility::table_dialog(term_dialog& d, const char* form, const char* caption,
                                          bool message_on_cancel) {
  d.form = form;
  d.caption = caption;
  d.message_on_cancel = message_on_cancel;
  for (const term_field& f : fields()) {
    if (!f.caption) continue;
    if (f.member)
      d.add_number(f.caption, this->*f.member, f.dialog_decimals);
    else
      d.add_text(f.caption, name, susceptibility_name_capacity);
  }
  return true;
}

namespace {
// A field without a generation gate is in every record, whatever the generation says.
bool field_present(const term_field& f, float generation) {
  return f.member && f.stored && (f.stored_from == 0.0L || generation_from(generation, f.stored_from));
}
}  // namespace

void numeric_susceptibility::store_config(object_stream& stream) {
  susceptibility::store_config(stream);
  for (const term_field& f : fields())
    if (field_present(f, program_object_version)) stream.write_f32(this->*f.member);
}

void numeric_susceptibility::load_config(object_stream& stream) {
  susceptibility::load_config(stream);
  for (const term_field& f : fields())
    if (f.member && f.stored)
      this->*f.member = field_present(f, file_object_version) ? stream.read_f32() : f.absent_value;
}

// ---------------------------------------------------------------------------

std::string fixed_point_text(float value, int precision, int decimals) {
  const double v = value;
  char buf[64];
  std::to_chars_result r;
  if (!std::isfinite(v)) {
    return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  }
  if (std::fabs(v) >= std::pow(10.0, precision)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
  }
  std::string text(buf, r.ptr);
  // A value that rounds to zero is shown without a sign.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// ---------------------------------------------------------------------------
// Registry

void susceptibility_registry::add(const std::string& type_name, susceptibility_factory factory) {
  for (auto& entry : types_) {
    if (entry.first == type_name) {
      entry.second = std::move(factory);
      return;
    }
  }
  types_.emplace_back(type_name, std::move(factory));
}

bool susceptibility_registry::knows(const std::string& type_name) const {
  for (const auto& entry : types_)
    if (entry.first == type_name) return true;
  return false;
}

std::unique_ptr<susceptibility> susceptibility_registry::create(const std::string& type_name) const {
  for (const auto& entry : types_)
    if (entry.first == type_name) return entry.second();
  return nullptr;
}

std::vector<std::string> susceptibility_registry::type_names() const {
  std::vector<std::string> names;
  names.reserve(types_.size());
  for (const auto& entry : types_) names.push_back(entry.first);
  return names;
}

susceptibility_registry& susceptibility_types() {
  static susceptibility_registry registry = [] {
    susceptibility_registry r;
    register_susceptibility_types(r);
    return r;
  }();
  return registry;
}

void register_susceptibility_types(susceptibility_registry& r) {
  const auto add = [&r]<class Term>(const char* type_name) {
    r.add(type_name, [] { return std::unique_ptr<susceptibility>(std::make_unique<Term>()); });
  };
  add.operator()<dielectric_background>("Dielectric background");
  add.operator()<const_refr_index>("Constant refractive index");
  add.operator()<drude_model>("Drude model");
  add.operator()<ext_drude_model>("Extended Drude model");
  add.operator()<debye_relaxation>("Debye relaxation");
  add.operator()<damp_harm_osc>("Harmonic oscillator");
  add.operator()<brendel_osc>("Brendel oscillator");
  add.operator()<kim_osc>("Kim oscillator");
  add.operator()<gervais_osc>("Gervais oscillators");
  add.operator()<ojl>("OJL interband transition");
  add.operator()<ojl2>("OJL2 interband transition");
  add.operator()<tauc_lorentz>("Tauc-Lorentz model");
  add.operator()<campi>("Campi-Coriasso model");
}
