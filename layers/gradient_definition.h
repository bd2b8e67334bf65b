#pragma once
// Concentration profile of a gradient layer: a formula Y(X, C1..C6) of the
// relative depth X (0 top, 1 bottom of the layer), tabulated on the grid of
// the formula spectrum it derives from and clamped to 0..1; C1..C6 are the
// parameters d1..d6.
//
// Stored after the formula spectrum's record: d1..d6 (Singles), then the six
// names, each as a 31-byte length-prefixed text (at most 30 characters).

#include <array>
#include <string>

#include "spectra/formula_field.h"

inline constexpr const char* type_name_gradient_definition = "Gradient definition";

class Tgradient_definition : public Ty_field {
 public:
  explicit Tgradient_definition(std::string name = "Gradient definition");

  std::array<float, 6> d{0, 0, 0, 0, 0, 0};
  std::array<std::string, 6> names{"Noname", "Noname", "Noname", "Noname", "Noname", "Noname"};

  // Tabulates the profile: y_i = clamp(F(X = x_i, Y = y_i, C1..C6 = d1..d6), 0, 1).
  // A formula that does not parse shows "Error in formula" and changes nothing.
  void recalc() override;
  // Menu "Parameters": the formula dialog; on OK formula, values and names
  // (cut to 30 characters) are taken and the profile tabulated again.
  bool parameters_click();
  // Sets a parameter name, cut to 30 characters.
  void set_name(int k, const std::string& name);

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};
