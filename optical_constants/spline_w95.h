#pragma once
// The spline field: a spectrum whose values are a natural cubic spline
// through nodes that the user adds, drags and deletes with the mouse on the
// plot. Each node is shown as a circle of radius 1.5 mm (pen 2) at its plot
// position in page millimetres. Whenever the nodes change the field sorts
// them by x, recomputes the spline and refills its values on its grid: the
// spline inside [first node, last node], 0 outside.
//
// Stored after the spectrum's record: number_intervals Int32, then for each
// of the number_intervals + 1 nodes x and height (Single each), then a byte 1.
//
// The field holds at most 200 nodes: a further node is not added, and a
// record announcing more is refused. With two nodes the curve is the straight
// line between them, with one node only its own x carries its height.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/graphic_primitives.h"
#include "core/spline.h"
#include "spectra/spectrum.h"

inline constexpr const char* type_name_spline_field = "Spline Field";

class Tspline_field : public Tgeneric_y_field {
 public:
  static constexpr int max_nodes = spline_vector_size;
  static constexpr float node_radius_mm = 1.5f;
  static constexpr float catch_distance_mm = 2.0f;

  enum : std::int16_t { action_add = 1, action_move = 2, action_delete = 3 };

  explicit Tspline_field(std::string name = {});
  ~Tspline_field() override;

  // ----- fields -----
  bool running = false;
  std::vector<tcircle> point_list;
  std::int16_t action = action_move;
  float cursor_x = 0.0f, cursor_y = 0.0f;
  std::int32_t point_modus = -1;
  std::int32_t selected = 0;
  bool button_down = false;
  spline_vector g_x, g_y;
  spline_vector spline_a, spline_b, spline_c, spline_d;
  std::int32_t number_intervals = 2;
  bool continuous_update = true;  // the "Continous Update" check item

  // ----- nodes -----
  int number_of_nodes() const { return number_intervals + 1; }
  // Nodes as (x, height) pairs in node order.
  std::vector<std::pair<float, float>> nodes() const;
  // Replaces the nodes (at most 200, taken in the given order), sorts them,
  // recomputes the spline and the values and rebuilds the circles. False
  // (nothing changed) for more than 200 nodes.
  bool set_nodes(const std::vector<std::pair<float, float>>& new_nodes);
  // Value of the spline at x in the field's unit (0 outside the nodes).
  float spline_value(float x) const;

  // Rebuilds the node arrays from the circles, sorts them, recomputes the
  // spline and the values and sets data_changed.
  void recalc() override;
  // Recomputes the spline from the node arrays as they stand and refills the
  // values.
  virtual void update_spline_field();
  // Rebuilds the circles from the node arrays.
  void update_point_list();

  // ----- mouse (pixels of the current drawing area) -----
  // A button press: update_data and update_plot first; with Shift the left
  // button zooms and the right one dezooms at the pointer; otherwise the
  // action of the current mode.
  void mouse_down(int px, int py, bool left_button, unsigned shift);
  void mouse_move(int px, int py);
  void mouse_up(int px, int py);
  void Add_Point(int px, int py);
  void Move_Point(int px, int py);
  void Delete_Point(int px, int py);
  float calc_cursor_x(int px) const;
  float calc_cursor_y(int py) const;

  // The same actions at a pointer given in plot millimetres.
  void add_point_mm(float x_mm, float y_mm);
  void move_point_mm(float x_mm, float y_mm);
  void delete_point_mm(float x_mm, float y_mm);
  void drag_to_mm(float x_mm, float y_mm);
  void release_mm(float x_mm, float y_mm);
  // Whether a page position lies inside the plot frame.
  bool inside_frame(float x_mm, float y_mm) const;

  // ----- menu "Points" -----
  void set_action(std::int16_t new_action);
  void delete_all_points();
  void toggle_continuous_update() { continuous_update = !continuous_update; }

  // ----- overridden operations -----
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void restore_graphics_parameters() override;
  void do_plot(drawing_surface& canvas) override;
  void move_graphic_view(int dx, int dy) override;
  // x axis = the field's min .. max, y axis = the values' range (largest =
  // smallest + 1 when equal), axis lengths at least 5 mm.
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;
  void zoom_graphic_view(bool in) override;
  // Zoom at a pixel without a further modifier key.
  void mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) override;

 protected:
  // Node arrays from the circles' centres, sorted by x (heights carried
  // along); no spline yet.
  void take_nodes_from_circles();
  // Node arrays from pairs (at most 200), sorted.
  void take_nodes(const std::vector<std::pair<float, float>>& new_nodes);
  void set_default_nodes();
  void node_to_mm(float x, float y, float& x_mm, float& y_mm) const;
  void mm_to_node(float x_mm, float y_mm, float& x, float& y) const;
  void compute_spline();
  void refill_values();
  void view_changed();
};
