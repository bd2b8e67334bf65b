#pragma once
// The integral quantity view: one item of the designer's integral quantity
// list on a view page. Ordinary quantities show name, value and target
// texts in one of six layouts; colour views draw swatches, colour value
// panels, colour names or chromaticity charts; the virtual tower renders
// its facade; a dominant wavelength draws its chromaticity graph; sound
// insulation writes its result text; colour variations draw their values
// against the angle, their path in the a*-b* plane, coloured rectangles per
// angle or a cylinder.
//
// Stored after the element base: list_index (int32; the quantity's place
// in the list when stored, -1 when it is not there) | above 2.18 the_color
// (uint32) | above 2.36 mode (int32). The quantity is bound again from
// list_index after loading (update_int_quant_pointers).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "views/view_element.h"

class integral_quantity;
class color_variation;

inline constexpr long double gate_int_quant_view_color = 2.18L;
inline constexpr long double gate_int_quant_view_mode = 2.36L;

// The mode dialog the windows install: a caption, a description, the option
// texts with their mode numbers and the preselected mode; the chosen mode,
// none after Cancel. Without it (or with nobody to answer) a plain choice.
using view_mode_chooser = std::function<std::optional<int>(
    const std::string& caption, const std::string& description, const std::vector<std::string>& options,
    const std::vector<int>& modes, int selected_mode)>;
void set_view_mode_chooser(view_mode_chooser chooser);

class int_quant_view : public generic_view, public temperature_element_role {
 public:
  int_quant_view();
  integral_quantity* the_quantity = nullptr;  // not owned
  std::int32_t list_index = 0;
  colorref the_color = 0;
  std::int32_t mode = 0;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void export_action() override;
  void draw(drawing_surface& canvas) override;
  void update_int_quant_pointers() override;
  std::string column_name(int column) override;
  // Asked before the list deletes a quantity: false, with the message, for
  // the quantity shown here.
  bool quantity_delete_ok(const integral_quantity& quantity);
  // Quantities are not objects of the configuration tree: pages bind them
  // through take_quantity.
  void take_source(vexor_object* /*object*/) override {}
  void take_quantity(integral_quantity* quantity);
  // The quantity's current place in the designer's list, or -1.
  void update_list_index();
  bool shows_first_pane_temperature() const override;

  // The display modes offered for a quantity, in the order the mode
  // choice lists them, with their option texts (none for a virtual tower).
  struct mode_option {
    int mode;
    const char* text;
  };
  static std::vector<mode_option> mode_options(const integral_quantity* quantity);

  // The three texts of the layouts.
  std::string name_text() const;
  std::string value_text() const;
  std::string target_text() const;

 private:
  void default_drawing(drawing_surface& canvas);
  void draw_sound_insulation(drawing_surface& canvas);
  // True when a special drawing took the element.
  bool handle_objects_with_special_graphs(drawing_surface& canvas);
  void draw_color_view_object(drawing_surface& canvas);
  void draw_dominant_wavelength_graph(drawing_surface& canvas);
  void draw_color_variation(drawing_surface& canvas, color_variation& q, bool angle_form);
  void prepare_graph(drawing_surface& canvas, color_variation& q, bool mode_3_graph);
  void draw_color_values_vs_angle(color_variation& q, bool angle_form);
  void draw_color_rectangles_vs_angle(drawing_surface& canvas, color_variation& q, bool under_graph);
  void draw_cylinder(drawing_surface& canvas, color_variation& q);
};

// The screen colour of CIE L*, a*, b* under an illuminant and observer of
// the colorimetric tables: fy = (L + 16) / 116, fx = a / 500 + fy,
// fz = fy - b / 200; X = xn fx^3, Y = yn fy^3, Z = zn fz^3 (the cube for
// every value, no linear branch); then the 8-bit sRGB channels of X, Y, Z
// (percent), clamped to 0..255.
colorref convert_star_to_rgb(float l_star, float a_star, float b_star, int illuminant, int observer);

void register_int_quant_view_type();
