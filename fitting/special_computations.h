#pragma once
// Special computations: named analysis objects of a configuration that run
// the model many times or collect data and keep the result for display and
// formulas (colour box, function fluctuations, parameter variations,
// polynomial fit), and the list that owns them ("Special computations").
//
// Stored form in the list: per item its 31-byte type name, then its data.
// The data begins with the base fields
//   automatic_update 1 byte | color_in_list int32 | name 31 bytes (zero-terminated)
// and each class appends its fields after its parent's (see the classes).
// Computed results (draws, curves, coefficients) are not stored.
//
// An unknown type name fails the whole list load (the list keeps what it
// had); outside loading it shows "View controller warning: Object of type
// <name> could not be created!" and adds nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/nv_generic_list.h"
#include "fitting/fit_parameter_record.h"

class xy_plotparameter_object;
class nv_generic_y_field;
class nv_y_field;
class nv_generic_xy_field;
class workbook_service;

inline constexpr long double gate_color_box_display = 2.56L;
inline constexpr long double gate_color_box_average = 4.13L;
inline constexpr long double gate_color_box_export_spectrum = 4.14L;
inline constexpr long double gate_color_box_systematic = 4.75L;  // from this generation on
inline constexpr long double gate_parameter_variation_range_mode = 3.94L;
inline constexpr long double gate_parameter_variation_offsets = 3.98L;

// Bounds of a run that a stored or typed setting cannot exceed: 3^n is a
// signed 32-bit count, so a systematic variation takes at most 19
// fluctuating quantities; the random draws are kept in memory, and the
// polynomial's degree sizes a matrix.
inline constexpr int color_box_max_systematic_quantities = 19;
inline constexpr std::int32_t color_box_max_draws = 10'000'000;
inline constexpr std::int32_t polynomial_fit_max_degree = 50;

// Least-squares polynomial of a degree through the points; element k
// multiplies x^k. With fewer points than coefficients, the solution of
// smallest norm.
std::vector<double> least_squares_polynomial(const std::vector<double>& x, const std::vector<double>& y, int degree);

class generic_special_computation : public nv_generic_vexor_object {
 public:
  generic_special_computation();
  ~generic_special_computation() override;

  std::string name = "Dummy";           // at most 30 characters
  vexor_object* main_window = nullptr;  // the engine main window; not stored
  bool automatic_update = false;
  vexor_object* my_view_object = nullptr;  // the view element that drew it last

  static constexpr std::size_t name_capacity = 30;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  virtual void edit();
  virtual void re_compute();
  virtual void export_to_workbook();
  virtual void export_to_file();
  // Column 1 renames the object (cut to 30 characters); other columns false.
  virtual bool accept_value(int column, const std::string& text);
  virtual void draw_it() {}  // on the current drawing surface (core/drawing_surface.h)
  void create_treeview_item(object_tree_node*& parent) override;
  // Request value of the computation; false and 0 here.
  virtual bool evaluate_request(const std::string& request, float& value);
  // Accepted when the object name equals `name` without regard to case;
  // "update" (exact case) then runs re_compute.
  bool object_command(const std::string& object_name, const std::string& command) override;

 protected:
  // Notes once on the message board that this computation is not available.
  void note_not_available();
  bool told_not_available_ = false;
  // Shows the four-line message when the generation being written is below
  // the one the object needs (the object is written all the same).
  void check_generation_for_writing() const;
};

class color_box : public generic_special_computation {
 public:
  color_box();
  ~color_box() override;

  std::int32_t number_of_fluctuations = 20;
  bool systematic_variation = false;
  float delta_e = 0.0f;
  std::string the_spectrum;
  std::string the_export_spectrum;
  std::vector<float> a_star = std::vector<float>(1, 0.0f);
  std::vector<float> b_star = std::vector<float>(1, 0.0f);
  std::unique_ptr<nv_generic_y_field> average_spectrum;
  bool show_color_background = false;
  bool show_targetbox = false;
  bool show_data = true;
  bool compute_average_spectrum = false;
  float targetbox_astar_min = -2.0f, targetbox_astar_max = 2.0f;
  float targetbox_bstar_min = -2.0f, targetbox_bstar_max = 2.0f;
  std::int32_t targetbox_r = 255, targetbox_g = 255, targetbox_b = 255;
  std::int32_t colorbackground_astar_intervals = 30, colorbackground_bstar_intervals = 30;
  std::unique_ptr<xy_plotparameter_object> graphics_parameters;

  // Stored after the base fields:
  //   number_of_fluctuations int32 | the_spectrum stream string | plot parameters
  //   | above 2.56: show_color_background, show_targetbox, show_data 1 byte each,
  //     the four target box limits Single, targetbox_r, _g, _b int32, the two
  //     interval counts int32
  //   | above 4.13: compute_average_spectrum 1 byte, then when set the
  //     average spectrum's own data
  //   | above 4.14: the_export_spectrum stream string
  //   | from 4.75: systematic_variation 1 byte
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Systematic: all 3^n combinations of high, remembered and low values of
  // the n fluctuating quantities (quantity 1 the most significant base-3
  // digit; variant 0 all high). Stochastic: N random draws. Per variant the
  // CIELAB colour of the_spectrum (D65, 2 degrees) goes into a_star/b_star;
  // delta_e is the mean distance sqrt(dL*^2 + da*^2 + db*^2) from the colour
  // before the run. The quantities and the model return to their former
  // state at the end.
  void re_compute() override;
  // Colour background, target box, then the a*-b* diagram on the current
  // drawing surface.
  void draw_it() override;
  void export_to_workbook() override;
  void export_to_file() override;
  // The dialog (when the owner is an engine main window); after OK with
  // automatic update a new run.
  void edit() override;
  // "delta_e", "a* average", "b* average" (compared in lower case).
  bool evaluate_request(const std::string& request, float& value) override;
  float astar_average() const;
  float bstar_average() const;
  void generate_average_spectrum_object_if_necessary();

 protected:
  void load_color_box_fields(object_stream& stream);
  void store_color_box_fields(object_stream& stream);
};

// The x and y requests (optical function fluctuation) or formulas (function
// fluctuation), stored after the colour box's fields as two stream strings.
class optical_function_fluctuation : public color_box {
 public:
  optical_function_fluctuation();
  std::string function_x, function_y;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // N random draws; x and y are the main window's answers to the two requests.
  void re_compute() override;
  void export_to_workbook() override;
};

class function_fluctuation : public color_box {
 public:
  function_fluctuation();
  std::string function_x, function_y;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // N random draws; x and y are the two formulas evaluated in the drawn state.
  void re_compute() override;
  void export_to_workbook() override;
};

// One fit parameter stepped over a range. Stored after the function
// fluctuation's fields:
//   min, max Single | np int32 | binding (kind, object index, sub index, third
//   index, parameter number) 5 x int32 | above 3.94: range_mode,
//   synchronize_graph_index int32 | the fit parameter's record | above 3.98:
//   offset_function_x, offset_function_y stream strings
class special_computation_parameter_variation : public function_fluctuation {
 public:
  special_computation_parameter_variation();

  float sc_parameter_variation_min = 0.0f, sc_parameter_variation_max = 1.0f;
  std::int32_t sc_parameter_variation_np = 11;
  std::int32_t range_mode = 0;  // 0 absolute, 1 relative, 2 relative in percent
  std::int32_t synchronize_graph_index = 0;
  fit_parameter_binding the_parameter_binding;
  fit_parameter_record sc_parameter_variation_the_parameter;
  std::string offset_function_x, offset_function_y;
  float minimum_x = 0.0f, maximum_x = 0.0f, minimum_y = 0.0f, maximum_y = 0.0f;  // not stored

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // "minimum_x", "maximum_x", "minimum_y", "maximum_y" (lower case).
  bool evaluate_request(const std::string& request, float& value) override;
  // The variation (parameter_variation.cpp): x values into a_star, y values
  // into b_star, the extremes of y; the parameter and the model return to
  // their former state afterwards.
  void re_compute() override;
  // Sheet named after the object: "Parameter variation"; the parameter's
  // name and the four formulas; per step range value, x and y.
  void export_to_workbook() override;
  // One line per step: range value, x and y with 5 decimals.
  void export_to_file() override;
  // Synchronised (synchronize_graph_index k >= 1): the curve is drawn into
  // the diagram of the k-th special computation of the engine's list, with
  // that computation's plot parameters (when it is a parameter variation),
  // this object's own data pen and no frame of its own. Otherwise as the
  // colour box draws.
  void draw_it() override;
  // The special computation whose diagram this one draws into (none when
  // not synchronised, without an engine main window, for a position outside
  // the list and for this object itself).
  generic_special_computation* synchronized_computation() const;
  // That computation's view element (the element that drew it last), or none.
  vexor_object* synchronized_view_object() const;
};

// Two fit parameters stepped over a grid. Stored after the function
// fluctuation's fields: per parameter min, max Single, np int32, binding
// 5 x int32, above 3.94 its range mode int32, its record; then z_function
// stream string and automatic_export_to_workbook 1 byte.
class special_computation_2_parameter_variation : public function_fluctuation {
 public:
  special_computation_2_parameter_variation();

  float sc_parameter_variation_1_min = 0.0f, sc_parameter_variation_1_max = 1.0f;
  float sc_parameter_variation_2_min = 0.0f, sc_parameter_variation_2_max = 1.0f;
  std::int32_t sc_parameter_variation_1_np = 11, sc_parameter_variation_2_np = 11;
  std::int32_t range_mode_1 = 0, range_mode_2 = 0;
  fit_parameter_binding the_parameter_1_binding, the_parameter_2_binding;
  fit_parameter_record sc_parameter_variation_the_parameter_1, sc_parameter_variation_the_parameter_2;
  std::string z_function;
  bool automatic_export_to_workbook = false;
  // Results of the last run (not stored): the values of the two parameters,
  // z for every pair (index of parameter 1 first), its extremes and their
  // grid indexes.
  std::vector<float> the_x_data, the_y_data;
  std::vector<std::vector<float>> the_xy_data;
  float min = 0.0f, max = 0.0f;
  std::int32_t min_i = 0, max_i = 0, min_j = 0, max_j = 0;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // The grid (parameter_variation.cpp); both parameters and the model return
  // to their former state afterwards.
  void re_compute() override;
  // Sheet named after the object: extremes in rows 1 and 2, parameter 1
  // values in row 5, parameter 2 values in column 1, z from (6, 2) on.
  void export_to_workbook() override;
  bool evaluate_request(const std::string& /*request*/, float& value) override {
    value = 0.0f;
    return false;
  }
};

// A polynomial fitted to points collected by object commands. Stored after
// the base fields: polynome_degree int32, then the curve's and the points'
// own data.
class polynomial_fit : public generic_special_computation {
 public:
  polynomial_fit();
  ~polynomial_fit() override;

  std::unique_ptr<nv_y_field> the_polynome;
  std::unique_ptr<nv_generic_xy_field> the_points;
  std::int32_t polynome_degree = 2;
  std::vector<float> coefficient;  // not stored; element k multiplies x^k

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Least squares of degree polynome_degree through the points (more than
  // one point needed); the curve takes the formula
  // (c0)*x^0+(c1)*x^1+... and recomputes on its range.
  void re_compute() override;
  // "clear points", "add point x;y", "automatic range", "automatic scale".
  bool object_command(const std::string& object_name, const std::string& command) override;
  // "c0" .. "c10", "parabola extremum x" and "parabola extremum y" (the
  // vertex of a degree-2 fit), in lower case; refit first while automatic
  // update is on.
  bool evaluate_request(const std::string& request, float& value) override;
  // The points, then the curve.
  void draw_it() override;
  // Asks for the degree ("Degree of polynome") until a whole number of at
  // least 1 is given or the box is cancelled; then the windows of the points
  // and of the curve, modally one after the other.
  void edit() override;
};

// The dialog of a colour box or function fluctuation, installed by the
// windows library; true after OK (the fields are then taken over). Without
// one, edit says the dialog is not available.
using special_computation_editor = std::function<bool(color_box&)>;
void set_special_computation_editor(special_computation_editor editor);

// The program's workbook with the worksheet of that name present, active
// and empty, where the special computations write their results; none
// without a workbook.
workbook_service* cleared_result_sheet(const std::string& name);

// A new special computation of a type name (exact case); none for an
// unknown name.
std::unique_ptr<generic_special_computation> create_special_computation(const std::string& type_name);

class nv_special_computations_list : public nv_generic_list {
 public:
  explicit nv_special_computations_list(std::string name = "Special computations");

  vexor_object* the_boss = nullptr;  // the engine main window (not owned)

  vexor_object* new_item(const std::string& type_name) override;
  generic_special_computation* computation(int i) const;  // from 1; none outside

  // Refused (load_refused) while a view shows one of the computations.
  void load_config(object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
  // Recomputes the items with automatic update (update_data) or all of them.
  void update_data() override;
  void explicit_update_data();
  // The first item whose name equals the object name exactly answers.
  bool evaluate_string(const std::string& object_name, const std::string& request, float& value) override;
  // Offered to the items in order; true at the first that accepts.
  bool object_command(const std::string& object_name, const std::string& command) override;
  void edit_item() override;
  void delete_item() override;
  // A copy of the selected item (same type, name and settings, no results).
  void duplicate_item() override;
  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  bool gridSetEditText(int col, int row, const std::string& text);
};
