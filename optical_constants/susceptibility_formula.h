#pragma once
// Terms whose contribution the user writes as formulas of the wavenumber X
// (1/cm) and six constants C1..C6 (also the terms' fit parameters):
//   "Free formula for imag. part" free_formula: chi = 0 + i F(X); the model
//       obtains the real part by the Kramers-Kronig transform (kkr_necessary);
//   "Formula" (also "Formula for dielectric function") liberty:
//       chi = F_re(X) + i F_im(X);
//   "Formula for n and k" liberty_nk: n = F_re(X), k = F_im(X),
//       chi = n^2 - k^2 + i 2 n k.
// Formula texts are kept in upper case and parsed at every change; a text
// that does not parse leaves no parsed formula, whose value is infinite.
//
// Stream after the shared part of the term: the formula text(s) (stream
// strings from 1.62 for free_formula and from 1.61 for liberty, 256-byte
// short strings before), then C1..C6 as Singles.

#include <array>
#include <span>
#include <string>

#include "core/equation.h"
#include "optical_constants/susceptibility_terms.h"

// One formula of a term: its label (grid row and dialog field), its text
// and its parsed form.
class formula_susceptibility;
struct formula_field {
  const char* label;
  std::string formula_susceptibility::*text;
  equation::formula_ptr formula_susceptibility::*parsed;

  template <class Term>
  constexpr formula_field(const char* row_label, std::string Term::*field, equation::formula_ptr Term::*parsed_field)
      : label(row_label),
        text(static_cast<std::string formula_susceptibility::*>(field)),
        parsed(static_cast<equation::formula_ptr formula_susceptibility::*>(parsed_field)) {}
};

// A type's formulas in grid, dialog and stream order, and the generation from
// which their texts are stored as stream strings.
struct formula_table {
  std::span<const formula_field> formulas;
  long double stream_strings_from;
};

class formula_susceptibility : public susceptibility {
 public:
  std::array<float, 6> a{};  // C1..C6

  int no_of_fit_parameters() const override { return 6; }
  void get_fit_parameter(int n, int& decimals, float& value) const override;
  std::string name_of_fit_parameter(int n) const override;
  void set_fit_parameter(int n, float value) override;

  // Grid rows: the formulas, then C1..C6.
  std::string explanation_string(int n) override;
  std::string parameter_string(int n) override;
  void set_parameter_value(int n, float the_number) override;
  bool accept_value(int n, const std::string& value) override;

  // Upper-cases and parses the formulas as the dialog left them.
  void dialog_values_stored() override;
  // The shared part, the formula texts, then C1..C6 as Singles.
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  virtual formula_table formulas() const = 0;
  // The value of a parsed formula at X with C1..C6 = a, rounded to Single.
  float evaluate(const equation::formula_tree* f, float x) const;
  // Parses every formula text.
  void parse_formulas();
  // C1..C6, the name and the formulas, with the note on X; true.
  bool formula_dialog(term_dialog& dialog, const char* form, const std::string& caption);
};

class free_formula : public formula_susceptibility {
 public:
  free_formula();

  std::string the_formula = "0.0";
  equation::formula_ptr the_function;

  // Sets the formula (upper case) and parses it.
  void set_formula(const std::string& text);

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  formula_table formulas() const override;
};

class liberty : public formula_susceptibility {
 public:
  liberty();

  std::string real_formula = "0.0";
  std::string imag_formula = "0.0";
  std::string title_text = "(Formula for dielectric function)";
  equation::formula_ptr real_function, imag_function;

  void set_formulas(const std::string& real_text, const std::string& imag_text);

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void make_display() override;
  bool describe_dialog(term_dialog& dialog) override;

 protected:
  formula_table formulas() const override;
};

class liberty_nk : public liberty {
 public:
  liberty_nk();
  void calc(float wavenumber, float& real_part, float& imag_part) override;
};
