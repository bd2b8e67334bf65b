/*
 * Evaluates susceptibility terms that the user writes as formulas, keeping each formula both as
 * text and as a parsed tree. The base class does the grid, fit, dialog and stream work by walking
 * the table a derived type returns from formulas(), so a derived type supplies little more than
 * its texts, its table and calc. The trees are what calc evaluates, so each change of a text has
 * to be followed by parse_formulas. The constants C1..C6 are handed over at evaluation time
 * instead.
 */
#include "optical_constants/susceptibility_formula.h"

#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "spectra/field_base.h"

namespace {

constexpr long double free_formula_string_gate = 1.62L;
constexpr long double liberty_string_gate = 1.61L;

// The gate is compared with the program's generation here and with the file's generation in
// read_formula. Both must use the same gate for a type, or the reader picks the wrong string form
// and loses its place in the stream.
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

// No parsing is needed, because evaluate copies the constants afresh on each call. Numbers outside
// 1 to 6 are ignored.
void formula_susceptibility::set_fit_parameter(int n, float value) {
  if (n >= 1 && n <= 6) a[static_cast<std::size_t>(n - 1)] = value;
}

// The parsed tree takes C1..C6 from variables of the equation namespace that all terms share, so
// they are set before each evaluation; otherwise the constants of the term evaluated last would
// apply.
float formula_susceptibility::evaluate(const equation::formula_tree* f, float x) const {
  equation::c1 = a[0];
  equation::c2 = a[1];
  equation::c3 = a[2];
  equation::c4 = a[3];
  equation::c5 = a[4];
  equation::c6 = a[5];
  return static_cast<float>(equation::FunktionsBerechnung(f, x).value);
}

// The member pointers in the table reach fields of the derived type through this, so formulas()
// must return the table of the object's own type.
void formula_susceptibility::parse_formulas() {
  for (const formula_field& f : formulas().formulas) this->*f.parsed = equation::FunktionsAnalyse(this->*f.text);
}

std::string formula_susceptibility::explanation_string(int n) {
  const std::span<const formula_field> rows = formulas().formulas;
  // Row number of C1: with two formulas first is 3, so rows 1 and 2 are formulas and rows 3 to 8
  // are C1..C6.
  const int first = static_cast<int>(rows.size()) + 1;
  if (n >= 1 && n < first) return rows[static_cast<std::size_t>(n - 1)].label;
  if (n >= first && n < first + 6) return constant_labels[n - first];
  return {};
}

std::string formula_susceptibility::parameter_string(int n) {
  const std::span<const formula_field> rows = formulas().formulas;
  const int first = static_cast<int>(rows.size()) + 1;
  if (n >= 1 && n < first) return this->*rows[static_cast<std::size_t>(n - 1)].text;
  if (n >= first && n < first + 6) return fixed_point_text(a[static_cast<std::size_t>(n - first)], 8, 3);
  return {};
}

// Formula rows hold text and are ignored here; accept_value changes them.
void formula_susceptibility::set_parameter_value(int n, float the_number) {
  const int first = static_cast<int>(formulas().formulas.size()) + 1;
  if (n >= first && n < first + 6) a[static_cast<std::size_t>(n - first)] = the_number;
}

// Returns false only for a row outside the grid; a constant that does not convert still gives
// true.
bool formula_susceptibility::accept_value(int n, const std::string& value) {
  const std::span<const formula_field> rows = formulas().formulas;
  const int first = static_cast<int>(rows.size()) + 1;
  if (n < 1 || n >= first + 6) return false;
  if (n < first) {
    this->*rows[static_cast<std::size_t>(n - 1)].text = upper_case(value);
  } else {
    // A number that does not convert leaves the constant as it was.
    float v;
    if (number_from_string(trim(value), v)) a[static_cast<std::size_t>(n - first)] = v;
  }
  parse_formulas();
  return true;
}

bool formula_susceptibility::formula_dialog(term_dialog& d, const char* form, const std::string& caption) {
  d.form = form;
  d.caption = caption;
  for (int i = 0; i < 6; ++i) d.add_number(constant_labels[i], a[static_cast<std::size_t>(i)], 4);
  d.add_text("Name", name, susceptibility_name_capacity);
  for (const formula_field& f : formulas().formulas) d.add_text(f.label, this->*f.text);
  d.notes.push_back("Use 'X' to refer to the wavenumber in the formula");
  return true;
}

void formula_susceptibility::dialog_values_stored() {
  for (const formula_field& f : formulas().formulas) this->*f.text = upper_case(this->*f.text);
  parse_formulas();
}

void formula_susceptibility::store_config(object_stream& s) {
  susceptibility::store_config(s);
  // The order of the table is the order of the texts in the stream, so reordering a table changes
  // the file format.
  const formula_table table = formulas();
  for (const formula_field& f : table.formulas) write_formula(s, this->*f.text, table.stream_strings_from);
  for (float v : a) s.write_f32(v);
}

void formula_susceptibility::load_config(object_stream& s) {
  susceptibility::load_config(s);
  // Read the whole record before changing anything.
  const formula_table table = formulas();
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < table.formulas.size(); ++i) texts.push_back(read_formula(s, table.stream_strings_from));
  for (float& v : a) v = s.read_f32();
  for (std::size_t i = 0; i < table.formulas.size(); ++i) this->*table.formulas[i].text = std::move(texts[i]);
  // The trees still belong to the previous texts until this call.
  parse_formulas();
}

// ----- free_formula -----

free_formula::free_formula() {
  type_spec = "Free formula for imag. part";
  name.clear();
  color_in_list = 0x00B4B4B4;
  kkr_necessary = true;
  // Parsing belongs in this constructor and not in the base class, where formulas() is still pure
  // virtual.
  parse_formulas();
}

void free_formula::set_formula(const std::string& text) {
  the_formula = upper_case(text);
  parse_formulas();
}

void free_formula::calc(float wavenumber, float& real_part, float& imag_part) {
  real_part = 0.0f;
  imag_part = evaluate(the_function.get(), wavenumber);
}

void free_formula::make_display() {
  display = ("Free formula: " + name).substr(0, susceptibility_display_capacity);
}

constexpr formula_field free_formula_fields[] = {{"Formula", &free_formula::the_formula, &free_formula::the_function}};

// The span refers to an array with static storage, so it stays valid after the return.
formula_table free_formula::formulas() const { return {free_formula_fields, free_formula_string_gate}; }

bool free_formula::describe_dialog(term_dialog& d) { return formula_dialog(d, "Tfree_dialog", "Free formula"); }

// ----- liberty -----

liberty::liberty() {
  type_spec = "Formula";
  name.clear();
  color_in_list = 0x00C8C8C8;
  parse_formulas();
}

void liberty::set_formulas(const std::string& real_text, const std::string& imag_text) {
  real_formula = upper_case(real_text);
  imag_formula = upper_case(imag_text);
  parse_formulas();
}

void liberty::calc(float wavenumber, float& real_part, float& imag_part) {
  real_part = evaluate(real_function.get(), wavenumber);
  imag_part = evaluate(imag_function.get(), wavenumber);
}

void liberty::make_display() { display = ("Formula: " + name).substr(0, susceptibility_display_capacity); }

constexpr formula_field liberty_fields[] = {
    {"Real part", &liberty::real_formula, &liberty::real_function},
    {"Imag. part", &liberty::imag_formula, &liberty::imag_function},
};

formula_table liberty::formulas() const { return {liberty_fields, liberty_string_gate}; }

// The caption takes title_text from the object, which lets liberty_nk share this dialog under its
// own title.
bool liberty::describe_dialog(term_dialog& d) { return formula_dialog(d, "Tliberty_dialog", name + " " + title_text); }

// ----- liberty_nk -----

liberty_nk::liberty_nk() {
  type_spec = "Formula for n and k";
  title_text = "(Formula for n and k)";
  color_in_list = 0x00E68C8C;
}

void liberty_nk::calc(float wavenumber, float& real_part, float& imag_part) {
  const float n = evaluate(real_function.get(), wavenumber);
  const float k = evaluate(imag_function.get(), wavenumber);
  // Square of n + ik: n = 2 and k = 0.5 give 4 - 0.25 = 3.75 and 2 * 2 * 0.5 = 2.
  real_part = n * n - k * k;
  imag_part = 2.0f * n * k;
}
