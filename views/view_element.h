#pragma once
// The view element base. A view page (views/view_page.h) is an ordered
// list of elements on a page of 10000 x 10000 page units (x to the right,
// y downwards, 100 units = 1 % of the page) whatever the drawing surface.
// Whoever draws a page sets pixel_factor_x / pixel_factor_y to 0.0001 times
// the surface's width / height in pixels; an element draws page coordinate p
// at pixel p * pixel_factor.
//
// Stored form of the base part (each element class writes its own fields
// after it; the page writes the 31-byte type name in front):
//   name (stream string) | top | left | width | height (int32)
//   | color_in_list int32 (>= 2.27) | left, top, width, height formulas
//   (stream strings, >= 2.7) | comment (>= 3.36) | position_fixed byte
//   (>= 3.37) | visible byte (>= 3.71)
// Reading a stream that ends inside the part throws stream_error.
//
// Element types are created by name from the registry family
// view_element_family (core/type_registry.h); each element subsystem adds its
// types there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/fit_object.h"
#include "core/master_parameters.h"
#include "core/equation.h"
#include "core/model_object.h"

class drawing_surface;
class generic_view;
class workbook_service;
class Tint_quant_list;

// Pixels per page unit of the surface being drawn on (0 until set).
extern float pixel_factor_x;
extern float pixel_factor_y;

inline constexpr const char* view_element_family = "view elements";

// What the views and the main window show for the deviation while there is
// none (no spectrum holds a measurement).
inline constexpr const char* no_deviation_text = "---";

inline constexpr long double gate_view_color_in_list = 2.27L;
inline constexpr long double gate_view_formulas = 2.7L;
inline constexpr long double gate_view_comment = 3.36L;
inline constexpr long double gate_view_position_fixed = 3.37L;
inline constexpr long double gate_view_visible = 3.71L;

// The lists of the configuration an element can show an object of, with the
// numbers elements store for them.
enum class view_source_list : std::int32_t {
  none = 0,
  materials = 1,
  spectra = 2,
  distributions = 3,
  special_computations = 4,
  devices = 5,
};

// What view elements and pages need of the engine main window. The engine
// main window implements it besides its object root; elements reach it
// through their `the_boss` with a type test (view_engine_of).
class view_engine {
 public:
  virtual ~view_engine() = default;
  virtual void update_plot() = 0;
  virtual void update_data() = 0;
  virtual void update_fit_para_list() = 0;
  virtual bool fitting() const = 0;
  // The labels of the main window.
  virtual void set_view_object_name(const std::string& text) = 0;
  virtual void set_cursor_position_text(const std::string& text) = 0;
  // The element that receives keyboard commands (none: nullptr).
  virtual generic_view* active_view_object() const = 0;
  virtual void set_active_view_object(generic_view* element) = 0;
  // Objects of the configuration's lists, positions from 0. For the device
  // list the object is the device's default field.
  virtual int list_size(view_source_list list) = 0;
  virtual vexor_object* list_item(view_source_list list, int index) = 0;
  // Position of an object in a list, -1 when it is not there.
  virtual int list_position(view_source_list list, const vexor_object* object) = 0;
  // The vacuum material of the material list.
  virtual bool is_vacuum_material(const vexor_object* /*object*/) { return false; }
  // The average spectrum of a special computation that is a colour box, or none.
  virtual vexor_object* average_spectrum_of(vexor_object* /*special_computation*/) { return nullptr; }

  // ----- what status, result and parameter elements show (defaults: an
  // engine without that part) -----
  virtual std::string view_sample_description() { return {}; }
  virtual void set_view_sample_description(const std::string& /*text*/) {}
  virtual std::string view_rating() { return {}; }
  // Not a number when there is no deviation (no measurement); the views then
  // show no_deviation_text.
  virtual double view_fit_deviation() { return 0.0; }
  // The name of the selected fit parameter set; empty when none is selected.
  virtual std::string view_selected_fit_parameter_set() { return {}; }
  // The device list's status text.
  virtual std::string view_device_status_text() { return {}; }
  // The further engine instances of a bulk analysis.
  struct external_server_state {
    bool fitting = false;
    bool timer_running = false;
    std::string sample_description;
  };
  struct external_fit_state {
    std::string watched_folder, method, sample, fits_to_do;
    std::vector<external_server_state> servers;
  };
  virtual external_fit_state view_external_fit_state() { return {}; }

  // Optical functions and final numbers by 0-based position: the object's
  // identity (for delete checks and re-binding), output name, value, decimals.
  enum class result_list { optical_functions, final_numbers };
  virtual int result_count(result_list /*list*/) { return 0; }
  virtual const void* result_object(result_list /*list*/, int /*index*/) { return nullptr; }
  virtual std::string result_name(result_list /*list*/, int /*index*/) { return {}; }
  virtual double result_value(result_list /*list*/, int /*index*/) { return 0.0; }
  virtual int result_decimals(result_list /*list*/, int /*index*/) { return 0; }
  // Lets a special computation draw itself into the plot area that the
  // element has set (the engine gives it the element as its view, recomputes
  // a colour box whose draws do not match, and calls its drawing).
  virtual void draw_special_computation(vexor_object* /*computation*/, generic_view* /*element*/) {}
  virtual void recompute_special_computation(vexor_object* /*computation*/) {}
  // The element on a page whose diagram a synchronised parameter variation
  // draws into; none for other computations and when it is on no page.
  virtual generic_view* synchronized_view_element(vexor_object* /*computation*/) { return nullptr; }

  // Parameters the parameter views address (the fit parameters' addresses):
  // the layer with a running index over all stacks and its running index,
  // the susceptibility terms of a model material, the master parameters.
  virtual fit_object* layer_by_index(int /*index*/) { return nullptr; }
  virtual int index_of_layer(const fit_object* /*layer*/) { return -1; }
  virtual int term_count_of(vexor_object* /*material*/) { return 0; }
  virtual fit_object* term_of(vexor_object* /*material*/, int /*index*/) { return nullptr; }
  // Marks a material (and the term list of a model material) as changed.
  virtual void mark_material_changed(vexor_object* /*material*/) {}
  virtual int master_parameter_count() { return 0; }
  virtual master_parameter* master_parameter_at(int /*index*/) { return nullptr; }
  // Whether layer thicknesses are to be hidden on pages.
  virtual bool suppress_thickness_information() { return false; }

  // The workbook of the batch fit control window, or none.
  virtual workbook_service* view_batch_control_workbook() { return nullptr; }

  // The designer's integral quantity list; none in the engine.
  virtual Tint_quant_list* integral_quantity_list() { return nullptr; }
  // The fit parameter list, rows from 0: texts and colours as its grid shows
  // them, value and limits.
  struct fit_parameter_row {
    std::string value_text, name_text, mode_text;
    colorref min_max_colour = 0, bar_colour = 0, mode_colour = 0;
    double best_value = 0.0, range_min = 0.0, range_max = 0.0;
  };
  virtual int view_fit_parameter_count() { return 0; }
  virtual fit_parameter_row view_fit_parameter(int /*index*/) { return {}; }
  virtual void view_set_fit_parameter_limit(int /*index*/, bool /*maximum*/, double /*value*/) {}
  // Steps the variation mode up (+1) or down (-1).
  virtual void view_step_fit_parameter_mode(int /*index*/, int /*step*/) {}
  // Sets the best value and passes it to the parameter's object.
  virtual void view_send_fit_parameter_value(int /*index*/, double /*value*/) {}
  virtual void view_show_fit_parameter_list() {}

  // The table a list view draws for a list that is not an object list (the
  // integral quantity list, a layer stack); false when the engine does not
  // know the object as such a list.
  struct list_view_table {
    // The integral quantity list: drawn as the fixed quantity table.
    bool quantity_table = false;
    struct quantity_row {
      std::string name_plus_unit, value, target;
      bool numerical = true, optimization = false;
    };
    std::vector<quantity_row> quantities;
    // Any other list: its columns (from 1) and rows of cells (from 1).
    struct column {
      std::string header;
      float offset = 0.0f, width = 0.0f;
      int alignment = 0;  // -1 left, 0 centred, 1 right, other: cells left out
    };
    std::vector<column> columns;
    std::vector<std::vector<std::string>> rows;
    // Items a click on a row can address.
    int item_count = 0;
  };
  virtual bool view_list_table(vexor_object* /*list*/, list_view_table& /*table*/) { return false; }

  // ----- the device list (spectrometer views) -----
  // Devices by 0-based position; the position of a device, -1 when it is
  // not in the list.
  virtual int view_device_count() { return 0; }
  virtual vexor_object* view_device_at(int /*index*/) { return nullptr; }
  virtual int view_device_position(const vexor_object* /*device*/) { return -1; }
  // What a spectrometer view shows of a device: a spectrometer (picture and
  // the dark and background clicks), a trigger (its name in the colour of
  // its state), the speech reader (the number it speaks) or another
  // peripheral (its name).
  enum class device_kind { spectrometer, trigger, speech_reader, peripheral };
  struct device_state {
    device_kind kind = device_kind::spectrometer;
    bool trigger_active = false;
    std::string spoken_number;
  };
  virtual device_state view_device_state(vexor_object* /*device*/) { return {}; }
  virtual void view_device_dark_spectrum(vexor_object* /*device*/) {}
  virtual void view_device_reference_spectrum(vexor_object* /*device*/) {}
  virtual void view_device_edit(vexor_object* /*device*/) {}

  // ----- the measurement series (kept by the engine, not by the element) -----
  struct series_panel_state {
    std::string product, sample;
    int n = 0, count = 0;
  };
  virtual series_panel_state view_measurement_series() { return {}; }
  virtual void set_view_measurement_series(const series_panel_state& /*series*/) {}
  // The workbook window's "save as" dialog.
  virtual void view_save_workbook_as() {}

  // ----- the active layer stack and material list views -----
  // Layer stacks by 0-based position of the stack list; the position of an
  // object, -1 when it is no stack of the list.
  virtual vexor_object* view_layer_stack_at(int /*index*/) { return nullptr; }
  virtual int view_layer_stack_position(const vexor_object* /*object*/) { return -1; }
  virtual int view_layer_stack_item_count(vexor_object* /*stack*/) { return 0; }
  // A cell of the stack's grid (row 1 the first item; column 2 the material,
  // 3 the thickness); writing one acts as if it was typed into the grid.
  virtual std::string view_layer_stack_cell(vexor_object* /*stack*/, int /*row*/, int /*column*/) { return {}; }
  virtual void view_layer_stack_set_cell(vexor_object* /*stack*/, int /*row*/, int /*column*/,
                                         const std::string& /*text*/) {}
  // The stack's own actions on a grid row: a material picked from the
  // material database, a new item before the row, deleting the row's item
  // (with its checks and question), F4 / F5 on its material. Each answers
  // whether it changed the stack.
  virtual bool view_layer_stack_choose_material(vexor_object* /*stack*/, int /*row*/) { return false; }
  virtual bool view_layer_stack_insert(vexor_object* /*stack*/, int /*row*/) { return false; }
  virtual bool view_layer_stack_delete(vexor_object* /*stack*/, int /*row*/) { return false; }
  virtual void view_layer_stack_cycle_material(vexor_object* /*stack*/, int /*row*/, bool /*f4*/) {}
  // The fit-parameter option of a layer edited; its short text on pages.
  virtual std::optional<std::string> view_edit_fit_option(const std::string& /*option*/) { return std::nullopt; }
  virtual std::string view_fit_option_short_text(const std::string& option) { return option; }
  // The materials by 0-based position; deleting one (with the material
  // list's checks and question); its level-1 fit parameters.
  virtual int view_material_count() { return 0; }
  virtual std::string view_material_name(int /*index*/) { return {}; }
  virtual bool view_delete_material(int /*index*/) { return false; }
  virtual void view_generate_material_fit_parameters(int /*index*/) {}
};

// The engine behind an owner reference, or none.
view_engine* view_engine_of(vexor_object* boss);

// Roles of element classes that pages address by kind. An element class of
// such a kind implements the role besides generic_view.
//
// Grid elements (view_grid and derived classes): the raster elements snap to.
class grid_element_role {
 public:
  virtual ~grid_element_role() = default;
  virtual int sectors_x() const = 0;
  virtual int sectors_y() const = 0;
};
// Bitmap and metafile views (and their derived picture buttons).
class picture_element_role {
 public:
  virtual ~picture_element_role() = default;
  // Loads a picture file into the element; false when it cannot be read.
  virtual bool import_image(const std::string& file_name) = 0;
  // A bitmap is sized to 0 x 0, a metafile is cleared.
  virtual void clear_image() = 0;
};
// Labels (display_text) and lines elements (the line list).
class label_element_role {
 public:
  virtual ~label_element_role() = default;
  virtual void set_label_text(const std::string& text) = 0;
};
// Glazing views.
class glazing_element_role {
 public:
  virtual ~glazing_element_role() = default;
  virtual void set_component_string(const std::string& text) = 0;
};
// Script elements (script_view and derived classes).
class script_element_role {
 public:
  virtual ~script_element_role() = default;
  virtual void do_it() = 0;
};
// Active grids (active_view_grid and derived classes).
class active_grid_role {
 public:
  virtual ~active_grid_role() = default;
  bool has_keyboard_focus = false;
};
// Field views, multiple spectra views and workbook graphs: the plot actions
// 1 automatic scaling, 2 plot-parameter dialog, 3 restore graphics parameters.
class plot_element_role {
 public:
  virtual ~plot_element_role() = default;
  virtual void modify_plot(int action) = 0;
};
// Integral quantity views that may show a first-pane temperature.
class temperature_element_role {
 public:
  virtual ~temperature_element_role() = default;
  virtual bool shows_first_pane_temperature() const = 0;
};

class generic_view : public vexor_object {
 public:
  generic_view();
  ~generic_view() override;

  // ----- fields (left, top, width, height, type_spec, color_in_list and
  // required_object_generation are those of the object root) -----
  std::string& name = object_name;
  std::int32_t select_left = 0, select_top = 0, select_width = 0, select_height = 0;
  std::string comment;
  std::string left_formula, top_formula, width_formula, height_formula;
  equation::formula_ptr left_func, top_func, width_func, height_func;
  vexor_object* the_boss = nullptr;  // the engine main window, not owned
  std::string translated_name;
  bool visible = true;
  bool position_fixed = false;

  // ----- the element operations -----
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  virtual bool accept_value(int column, const std::string& text);
  virtual void edit();
  virtual void paste_action(int /*x*/, int /*y*/) {}
  virtual void paste_from_stream_action(int /*x*/, int /*y*/, object_stream& /*stream*/) {}
  virtual void copy_action() {}
  virtual void export_action() {}
  virtual void update_data_before_drawing() {}
  virtual void draw(drawing_surface& canvas);
  virtual void draw_with_comment(drawing_surface& canvas) { draw(canvas); }
  virtual void update_pointers() {}
  virtual void update_int_quant_pointers() {}
  virtual std::string column_name(int column);
  virtual void autoscale_fields() {}
  bool delete_ok(vexor_object& /*object*/) override { return true; }
  // Whether a part of an object (a term of a material model, a layer of a
  // stack) may be freed.
  virtual bool part_delete_ok(const void* /*part*/) { return true; }
  virtual bool selected(int x, int y);
  virtual int sector(int x, int y);
  virtual void shift_action(int x0, int y0, int x1, int y1, bool resize);
  virtual void size_action(int x, int y0, int y1);
  virtual void click(int /*x*/, int /*y*/, bool /*flag*/) {}
  virtual void rescale(int /*a*/, int /*b*/, int /*c*/, int /*d*/) {}
  // Pixel position in, text out.
  std::string cursor_position(float /*x*/, float /*y*/) override { return {}; }
  virtual void take_source(vexor_object* /*object*/) {}
  void process_automation_step(double time, int automation_time, int automation_step) override;
  virtual void repair() {}
  virtual void translate() {}
  virtual void snap_to_grid(generic_view& grid);
  virtual void set_keep_aspect_ratio(bool /*keep*/) {}
  virtual void set_string(const std::string& /*a*/, const std::string& /*b*/) {}
  virtual void handle_broadcast_message(const std::string& /*message*/) {}
  virtual void execute_command(const std::string& /*command*/) {}

  // Parses the four formulas again (an empty text gives no tree).
  void update_formulas();
  // update_formulas, then applies the formulas.
  void update_position();
  // The type name up to its first zero byte.
  std::string type_name() const;

 protected:
  // The engine behind the_boss, or none.
  view_engine* engine() const { return view_engine_of(the_boss); }

 private:
  void apply_formulas();
};

// Draws a rectangle given in pixels as Singles so that degenerate ones
// still show: a line when one extent is zero, a pixel when both are.
void draw_canvas_rectangle_floats(drawing_surface& canvas, float x, float y, float w, float h);

// Rounding of floating values to integers: nearest, halves to even.
std::int32_t round_to_int(double value);

// A stream string inside a record; throws stream_error when the stream is too
// short for its count or its text.
std::string read_record_text(object_stream& stream, const char* what);

// The text of a value as short as it can be written (1000 / 100 -> "10",
// 1250 / 100 -> "12.5").
std::string shortest_number_text(double value);

// Registers the element types of this library (field view).
void register_view_element_types();
