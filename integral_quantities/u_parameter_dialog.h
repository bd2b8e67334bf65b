#pragma once
// The options of the glazing quantities ("Options for U computation"): a
// picture of the glazing of the assigned stack, in rows of 20 pixels from
// the exterior (surface, pane group, surface, gap, surface, ...), in which
// each surface is switched between an emissivity computed from the stack
// and a fixed value; the tilt angle, its formula and the three options of
// the model. The pane-temperature variant adds the climate of the
// computation (temperatures, heat-transfer coefficients, irradiance, unit).
// This is the dialog's state and logic; the window shows it.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "integral_quantities/int_quant_thermal.h"

class drawing_surface;

class Tu_parameter_dialog {
 public:
  static constexpr int row_height = 20;

  // pane_temperature_variant: the dialog of the pane-temperature quantities.
  Tu_parameter_dialog(u& quantity, bool pane_temperature_variant);

  u& my_u;
  const bool variant_2;
  std::string caption;
  std::array<float, u::eps_count> my_eps{};
  std::array<bool, u::eps_count> my_compute_eps{};
  std::string toutside, tinside;  // labels of the first variant
  std::string tilt_angle_text, tilt_angle_formula_text;
  bool take_emissivity_values = false, take_inner_emissivity_serious = false, ignore_2011_changes = false;
  bool show_take_emi_button = true;
  // The pane-temperature variant's climate entries.
  std::string te_text, he_text, power_text, ti_text, hi_text;
  bool celsius = false;

  enum class row_kind { surface, pane_group, gap };
  struct picture_row {
    row_kind kind = row_kind::surface;
    int number = 1;  // surface, pane group or gap number, from 1
    std::string label;
  };
  // The rows of the picture: 4N + 3 for N gaps.
  std::vector<picture_row> rows() const;
  int picture_height() const { return static_cast<int>(rows().size()) * row_height + 1; }
  // Draws the picture over the given width.
  void draw_picture(drawing_surface& canvas, int width) const;
  // A mouse press at (x, y) in a picture of the given width: in a surface
  // row the second quarter computes the surface's emissivity, the third asks
  // for a fixed value. Ignored while the emissivities come from the spectrum.
  void click(int x, int y, int width);

  void copy_original_values();
  void update_original_values();
  // OK: takes the entries in a fixed order (unit, temperatures, coefficients,
  // power, then the emissivities, tilt and formula); the messages of entries that
  // were refused (their fields stay).
  std::vector<std::string> take_entries();
};

// Runs the dialog modally; true for OK. The windows library installs it;
// without one the dialog counts as cancelled.
using u_dialog_runner = std::function<bool(Tu_parameter_dialog&)>;
void set_u_dialog_runner(u_dialog_runner runner);
bool run_u_dialog(Tu_parameter_dialog& dialog);
