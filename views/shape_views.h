#pragma once
// Rectangles, grids and drawing shapes of a page.
//
// Stored after the element base:
//   rectangle: brush_color, pen_color, pen_size (int32 each)
//   view_grid: rectangle part | sectors_x, sectors_y | draw_lines byte
//              | fill_r, fill_g, fill_b, line_r, line_g, line_b (stream strings)
//              | from 3.4: use_functions byte, line_color, color_scheme and,
//                without functions, sectors_x x sectors_y colours column by column
//   goniometer: detector_angle Single, its formula, light_source_angle Single,
//               its formula, setup_definition
//   beam: size, size formula, angle, angle formula, wavelength, its formula,
//         beam_length, its formula (Singles and stream strings)
//   light_source, detector: beam part | housing_size Single, its formula
//   polygon: n, then n (x, y) int32 pairs in 1/10000 of width and height
// Colours are RGB values with red in the lowest byte.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "views/view_element.h"

inline constexpr long double gate_grid_colours = 3.4L;

class rectangle : public generic_view {
 public:
  rectangle();
  colorref brush_color = make_rgb(255, 255, 255);
  colorref pen_color = 0;
  std::int32_t pen_size = 1;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  // A colour dialog for the fill colour and, when that is confirmed, one for
  // the outline colour.
  void edit() override;
};

class view_grid : public rectangle, public grid_element_role {
 public:
  view_grid();
  std::int32_t sectors_x_ = 100, sectors_y_ = 50;
  bool draw_lines = false;
  bool use_functions = true;
  std::string fill_r = "60", fill_g = "60", fill_b = "60", line_r = "0", line_g = "0", line_b = "0";
  colorref line_color = 0;
  // Cell colours by column, then row (0-based).
  std::vector<std::vector<colorref>> fill_color;
  std::int32_t color_scheme = 0;

  int sectors_x() const override { return sectors_x_; }
  int sectors_y() const override { return sectors_y_; }
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void paste_action(int x, int y) override;
  // The view grid dialog (every grid kind).
  void edit() override;
  // Sizes the per-cell arrays of derived grids (a plain grid has none).
  virtual void adapt_arrays() {}
  // Sizes the colour array, keeping surviving cells (new ones black); with
  // apply, fills it and line_color from the colour scheme.
  void set_fill_color_array(bool apply);
  colorref fill_color_from_color_scheme(int c, int r, int scheme) const;
  static colorref line_color_from_color_scheme(int scheme);
  // The fill colour of a cell (1-based column and row) as drawn.
  colorref cell_fill_colour(int i, int j);
  // The names of the colour schemes in the dialog's order.
  static const std::vector<std::string>& color_scheme_names();
  // The dialog's values taken back; false when a sector count does not parse.
  bool take_dialog_values(const std::string& sx, const std::string& sy, const std::string& fr, const std::string& fg,
                          const std::string& fb, const std::string& lr, const std::string& lg, const std::string& lb,
                          bool lines, bool functions, colorref line, int scheme, bool apply_scheme);
};

// The window of the view grid dialog: shows it on the grid and takes the
// values back through take_dialog_values. Without a handler (tests, hidden
// engines) editing a grid does nothing.
using view_grid_dialog_handler = std::function<void(view_grid& grid)>;
void set_view_grid_dialog_handler(view_grid_dialog_handler handler);

class plateau : public rectangle {
 public:
  plateau();
  void draw(drawing_surface& canvas) override;
  void edit() override;
};

class background : public rectangle {
 public:
  background();
  std::int32_t no_slices = 200;
  void draw(drawing_surface& canvas) override;
  // The colour of slice i.
  colorref slice_colour(int i) const;
};
class color_gradient_vertical : public background {
 public:
  color_gradient_vertical();
};
class color_gradient_horizontal : public background {
 public:
  color_gradient_horizontal();
  void draw(drawing_surface& canvas) override;
};

class ellipse : public rectangle {
 public:
  ellipse();
  void draw(drawing_surface& canvas) override;
};

// The phase of the animated wave fronts: the fraction of the current second
// of the engine's automation time.
void set_view_animation_time(std::int64_t automation_time_ms);
double view_animation_phase();

class goniometer : public rectangle {
 public:
  goniometer();
  float detector_angle = 45.0f, light_source_angle = 0.0f;
  std::string detector_angle_formula = "45", light_source_angle_formula = "0", setup_definition = "Diffuse";
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void set_string(const std::string& key, const std::string& value) override;
  void edit() override;
};

class beam : public rectangle {
 public:
  beam();
  float size = 200.0f, angle = 45.0f, beam_length = 5000.0f, wavelength = 400.0f;
  std::string size_formula = "2", angle_formula = "45", beam_length_formula = "50", wavelength_formula = "4";
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void set_string(const std::string& key, const std::string& value) override;
  void edit() override;

 protected:
  // The input boxes of the formulas, each preset with the formula.
  virtual void edit_formulas();
  virtual void evaluate_formulas();
  // The wave fronts with d = (k + phase_sign * phase) * lambda + offset * beam length.
  void draw_fronts(drawing_surface& canvas, double phase_sign, double offset);
};

class light_source : public beam {
 public:
  light_source();
  float housing_size = 300.0f;
  std::string housing_size_formula = "3";
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void set_string(const std::string& key, const std::string& value) override;

 protected:
  void edit_formulas() override;
  void evaluate_formulas() override;
  void draw_housing(drawing_surface& canvas, const std::vector<std::pair<double, double>>& uv);
};

class detector : public light_source {
 public:
  detector();
  void draw(drawing_surface& canvas) override;
};

class polygon : public rectangle {
 public:
  polygon();
  std::int32_t n = 4;
  std::vector<std::int32_t> x_a{0, 0, 10000, 10000}, y_a{5000, 10000, 0, 5000};
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void edit() override;
  // Reads the corners from the workbook at its cursor cell (see edit).
  void read_points_from_workbook();
};

void register_shape_view_types();
