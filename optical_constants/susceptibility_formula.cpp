#include "optical_constants/susceptibility_formula.h"


#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "spectra/field_base.h"

namespace {

constexpr long double free_formula_string_gate = 1.62L;
constexpr long double liberty_string_gate = 1.61L;

equation::formula_ptr parse(const std::string& text) { return equation::FunktionsAnalyse(text); }

void write_formula(object_stream& s, const std::string& text, long double gate) {
  if (generation_from(program_object_version, gate)) save_string_to_stream(text, s);
  else write_short_string(s, text, 255);
}

std::string read_formula(object_stream& s, long double gate) {
  if (generation_from(file_object_version, gate)) return read_checked_stream_string(s);
  return read_short_string(s, 255);
}

const char* const constant_labels[6] = {"C1", "C2", "C3", "C4", "C5", "C6"};

}  // namespace

// ----- formula_susceptibility -----

void formula_susceptibility::get_fit_parameter(int n, int& decimals, float& value) const {
  decimals = 4;
  value = (n >= 1 && n <= 6) ? a[static_cast<std::size_t>(n - 1)] : 0.0f;
}

std::string formula_susceptibility::name_of_fit_parameter(int n) const {
  return (n >= 1 && n <= 6) ? constant_labels[n - 1] : "";
}

void formula_susceptibility::set_fit_parameter(int n, float value) {
  if (n >= 1 && n <= 6) a[static_cast<std::size_t>(n - 1)] = value;
}

float formula_susceptibility::evaluate(const equation::formula_tree* f, float x) const {
  equation::c1 = a[0];
  equation::c2 = a[1];
  equation::c3 = a[2];
  equation::c4 = a[3];
  equation::c5 = a[4];
  equation::c6 = a[5];
  return static_cast<float>(equation::FunktionsBerechnung(f, x).value);
}

void formula_susceptibility::write_constants(object_stream& s) const {
  for (float v : a) s.write_f32(v);
}

void formula_susceptibility::read_constants(object_stream& s) {
  for (float& v : a) v = s.read_f32();
}

// ----- free_formula -----

free_formula::free_formula() {
  type_spec = "Free formula for imag. part";
  name.clear();
  color_in_list = 0x00B4B4B4;
  kkr_necessary = true;
  the_function = parse(the_formula);
}

void free_formula::set_formula(const std::string& text) {
  the_formula = upper_case(text);
  the_function = parse(the_formula);
}

void free_formula::calc(float wavenumber, float& real_part, float& imag_part) {
  real_part = 0.0f;
  imag_part = evaluate(the_function.get(), wavenumber);
}

void free_formula::make_display() {
  display = ("Free formula: " + name).substr(0, susceptibility_display_capacity);
}

bool free_formula::describe_dialog(term_dialog& d) {
  d.form = "Tfree_dialog";
  d.caption = "Free formula";
  for (int i = 0; i < 6; ++i) d.add_number(constant_labels[i], a[static_cast<std::size_t>(i)], 4);
  d.add_text("Name", name, susceptibility_name_capacity);
  d.add_text("Formula", the_formula);
  d.notes.push_back("Use 'X' to refer to the wavenumber in the formula");
  return true;
}

void free_formula::dialog_values_stored() { set_formula(the_formula); }

void free_formula::store_config(object_stream& s) {
  susceptibility::store_config(s);
  write_formula(s, the_formula, free_formula_string_gate);
  write_constants(s);
}

void free_formula::load_config(object_stream& s) {
  susceptibility::load_config(s);
  std::string text = read_formula(s, free_formula_string_gate);
  read_constants(s);
  the_formula = std::move(text);
  the_function = parse(the_formula);
}

std::string free_formula::explanation_string(int n) {
  if (n == 1) return "Formula";
  if (n >= 2 && n <= 7) return constant_labels[n - 2];
  return {};
}

std::string free_formula::parameter_string(int n) {
  if (n == 1) return the_formula;
  if (n >= 2 && n <= 7) return fixed_point_text(a[static_cast<std::size_t>(n - 2)], 8, 3);
  return {};
}

void free_formula::set_parameter_value(int n, float the_number) {
  if (n >= 2 && n <= 7) a[static_cast<std::size_t>(n - 2)] = the_number;
}

bool free_formula::accept_value(int n, const std::string& value) {
  if (n < 1 || n > 7) return false;
  if (n == 1) {
    the_formula = upper_case(value);
  } else {
    float v;
    if (number_from_string(trim(value), v)) a[static_cast<std::size_t>(n - 2)] = v;
  }
  the_function = parse(the_formula);
  return true;
}

// ----- liberty -----

liberty::liberty() {
  type_spec = "Formula";
  name.clear();
  color_in_list = 0x00C8C8C8;
  real_function = parse(real_formula);
  imag_function = parse(imag_formula);
}

void liberty::set_formulas(const std::string& real_text, const std::string& imag_text) {
  real_formula = upper_case(real_text);
  imag_formula = upper_case(imag_text);
  real_function = parse(real_formula);
  imag_function = parse(imag_formula);
}

void liberty::calc(float wavenumber, float& real_part, float& imag_part) {
  real_part = evaluate(real_function.get(), wavenumber);
  imag_part = evaluate(imag_function.get(), wavenumber);
}

void liberty::make_display() { display = ("Formula: " + name).substr(0, susceptibility_display_capacity); }

bool liberty::describe_dialog(term_dialog& d) {
  d.form = "Tliberty_dialog";
  d.caption = name + " " + title_text;
  for (int i = 0; i < 6; ++i) d.add_number(constant_labels[i], a[static_cast<std::size_t>(i)], 4);
  d.add_text("Name", name, susceptibility_name_capacity);
  d.add_text("Real part", real_formula);
  d.add_text("Imag. part", imag_formula);
  d.notes.push_back("Use 'X' to refer to the wavenumber in the formula");
  return true;
}

void liberty::dialog_values_stored() { set_formulas(real_formula, imag_formula); }

void liberty::store_config(object_stream& s) {
  susceptibility::store_config(s);
  write_formula(s, real_formula, liberty_string_gate);
  write_formula(s, imag_formula, liberty_string_gate);
  write_constants(s);
}

void liberty::load_config(object_stream& s) {
  susceptibility::load_config(s);
  std::string re = read_formula(s, liberty_string_gate);
  std::string im = read_formula(s, liberty_string_gate);
  read_constants(s);
  real_formula = std::move(re);
  imag_formula = std::move(im);
  real_function = parse(real_formula);
  imag_function = parse(imag_formula);
}

std::string liberty::explanation_string(int n) {
  if (n == 1) return "Real part";
  if (n == 2) return "Imag. part";
  if (n >= 3 && n <= 8) return constant_labels[n - 3];
  return {};
}

std::string liberty::parameter_string(int n) {
  if (n == 1) return real_formula;
  if (n == 2) return imag_formula;
  if (n >= 3 && n <= 8) return fixed_point_text(a[static_cast<std::size_t>(n - 3)], 8, 3);
  return {};
}

void liberty::set_parameter_value(int n, float the_number) {
  if (n >= 3 && n <= 8) a[static_cast<std::size_t>(n - 3)] = the_number;
}

bool liberty::accept_value(int n, const std::string& value) {
  if (n < 1 || n > 8) return false;
  if (n == 1) {
    real_formula = upper_case(value);
  } else if (n == 2) {
    imag_formula = upper_case(value);
  } else {
    float v;
    if (number_from_string(trim(value), v)) a[static_cast<std::size_t>(n - 3)] = v;
  }
  real_function = parse(real_formula);
  imag_function = parse(imag_formula);
  return true;
}

// ----- liberty_nk -----

liberty_nk::liberty_nk() {
  type_spec = "Formula for n and k";
  title_text = "(Formula for n and k)";
  color_in_list = 0x00E68C8C;
}

void liberty_nk::calc(float wavenumber, float& real_part, float& imag_part) {
  const float n = evaluate(real_function.get(), wavenumber);
  const float k = evaluate(imag_function.get(), wavenumber);
  real_part = n * n - k * k;
  imag_part = 2.0f * n * k;
}
