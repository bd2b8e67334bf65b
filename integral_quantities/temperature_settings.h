#pragma once
// The climate settings of the pane-temperature quantities ("Temperature
// settings"): one climate for the basic temperature computation and one for
// the ISO 52022-3 model, each one of four named climates with fixed values
// or a user climate with five free values (interior and exterior
// temperature in degrees Celsius, interior and exterior heat-transfer
// coefficient in W/(m2 K), solar irradiance in W/m2). This is the state of
// the dialog: the window shows it and forwards its controls' changes.

#include <array>
#include <string>
#include <vector>

struct climate_values {
  float ti = 0, te = 0, hi = 0, he = 0, power = 0;
};

class Ttemperature_settings_dialog {
 public:
  // One of the two groups (basic, ISO 52022).
  struct group {
    // Summer 1, Summer 2, Winter 1, Winter 2.
    std::array<climate_values, 4> named{};
    std::string combo_text = "User climate";
    // Texts of the editors ti, te (shown as "ta"), hi, he, power.
    std::array<std::string, 5> editor_texts;
    bool editors_enabled = true;

    // The combo's change handler.
    void combo_change();
    // Selects the item equal to the name in any letter case and runs the
    // change handler; a name that matches no item changes nothing.
    void select_climate(const std::string& name);
    // "(" ti "  " hi "  " te "  " he "  " power ")", each trimmed.
    std::string selected_parameters() const;
  };

  Ttemperature_settings_dialog();

  group basic, iso52022;

  // The items of both combos.
  static const std::vector<std::string>& climate_items();
  // The named climates of a new dialog (both groups).
  void set_default_values();
  // Fills the ten editors: temperatures and coefficients with width 6 and
  // one decimal, the irradiances with width 4 and no decimals.
  void set_values(const climate_values& basic_values, const climate_values& iso_values);
  // Reads the editors: a value changes only when its text converts.
  void get_values(climate_values& basic_values, climate_values& iso_values) const;
  // True when all ten editor texts convert to numbers.
  bool values_ok() const;
};
