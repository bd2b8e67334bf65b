#pragma once
// Parameter views: one numeric model parameter on a page, addressed like the
// fit parameters address theirs (kind 1 a material or one susceptibility term
// of a model material, 2 a layer by its running index over all stacks, 3 a
// spectrum, 4 a master parameter). The plain view writes name and value; the
// slider and the two bars also set the value on a click.
//
// Stored after the element base: the_list, the_object, the_subobject,
// the_subsubobject, the_subsubsubobject, parameter, the_color (int32 each)
// | above 1.67 display_type; slider and bars append minimum and maximum
// (Singles).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "views/emf_picture.h"
#include "views/view_element.h"

inline constexpr long double gate_parameter_display_type = 1.67L;

// A model parameter picked as if a fit parameter were defined for it: the
// kind (0 a material, 1 a susceptibility term, 2 a layer, 3 a spectrum, 4 a
// master parameter), the objects that hold it and its number.
struct parameter_source_pick {
  int kind = -1;
  vexor_object* df = nullptr;
  fit_object* suscept = nullptr;
  fit_object* layer = nullptr;
  vexor_object* spectrum = nullptr;
  master_parameter* master = nullptr;
  int parameter = -1;
};
// The engine's parameter selection ("Parameter view selection"), installed
// by its windows; nothing when cancelled.
using parameter_source_picker = std::function<std::optional<parameter_source_pick>(vexor_object* engine)>;
void set_parameter_source_picker(parameter_source_picker picker);

class parameter_view : public generic_view {
 public:
  parameter_view();
  std::int32_t the_list = -1, the_object = -1, the_subobject = -1, the_subsubobject = -1, the_subsubsubobject = -1;
  std::int32_t parameter = -1;
  std::int32_t decimals = 2;
  float value = 0.0f;
  vexor_object* df = nullptr;
  fit_object* suscept = nullptr;
  fit_object* layer = nullptr;
  vexor_object* spectrum = nullptr;
  master_parameter* master = nullptr;
  colorref the_color = make_rgb(0, 0, 255);
  std::int32_t display_type = 0;

  void set_df_parameter(int df_index, int parameter_index);
  void set_suscept_parameter(int df_index, int suscept_index, int parameter_index);
  void set_layer_parameter(int layer_index, int parameter_index);
  void set_spectrum_parameter(int spectrum_index, int parameter_index);
  void set_master_parameter(int index);
  // Writes the value into the addressed parameter.
  void set_value(float v);
  // Reads value and decimals from the addressed parameter.
  void refresh_value();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  bool delete_ok(vexor_object& object) override;
  bool part_delete_ok(const void* part) override;
  std::string column_name(int column) override;
  void draw(drawing_surface& canvas) override;

 protected:
  void unassign();
  // Forgets the old source; what find(engine) returns, when anything, is
  // the new one at list, object and number (no sub-object). Returns it.
  template <class Find>
  auto assign_found(std::int32_t list, std::int32_t object, std::int32_t parameter_index, Find find);
  // The value text, or nothing while layer thicknesses are hidden.
  bool value_text(std::string& text);
  void centred_text(drawing_surface& canvas, double x_page, double y_page, const std::string& text);
};

class parameter_slider : public parameter_view {
 public:
  parameter_slider();
  float minimum = 0.0f, maximum = 1000.0f;
  emf_picture background, slider;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;

 protected:
  // Position of the value between minimum and maximum (0 when they are equal).
  double fraction() const;
  void set_clamped(double v);
  // The minimum and maximum texts centred at x_min and x_max (page units)
  // on the line of the value text at y, in the font of `font_px` pixels or
  // a smaller one down to a readable size, so that neither runs into the
  // value text (centred in the element in the canvas's present font) nor
  // out of the element; left out when even the smallest does not fit (a
  // cut number would read as another number).
  void range_texts(drawing_surface& canvas, int font_px, double x_min, double x_max, double y,
                   const std::string& value);
};

class parameter_horiz_bar : public parameter_slider {
 public:
  parameter_horiz_bar();
  void draw(drawing_surface& canvas) override;
};

class parameter_vert_bar : public parameter_slider {
 public:
  parameter_vert_bar();
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;
};

void register_parameter_view_types();

// The source assignment of a parameter view, slider or bar: the engine's
// parameter selection, then the element's source from the pick. False when
// the element is no parameter view, nothing was picked or the pick is of
// another kind.
bool get_parameter_view_assignment(generic_view& element);
