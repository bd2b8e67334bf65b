#pragma once
// The roots of every model object. `vexor_object` carries the whole object
// protocol (names, owner chain, persistence of the root part gated on the
// generation, object files, fit-parameter access, reports, commands,
// broadcasts) and is shared by the two kinds of objects the configuration
// holds side by side:
//   nv_generic_vexor_object   the non-visual root; its window exists while shown
//   Tgeneric_vexor_object     the form-based root (core/form_object.h)
// Both store the same root part:
//   type name 31 | name (stream string from 3.19, else 101-byte short string)
//   | left, top, width, height as int16 | vis byte | direct_plot_on_paint byte
//   | color_in_list int32 (from 2.23) | fit-parameter levels (from 4.9) | end byte 1
// A subclass writes its own fields after its parent's.
//
// Loading is all or nothing: a file that ends early, names an unknown type
// or holds a count beyond its size leaves the object as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/object_stream.h"

using colour_value = std::uint32_t;  // $00BBGGRR, or a system colour $FF0000nn
inline constexpr colour_value colour_button_face = 0xFF00000F;
inline constexpr colour_value colour_white = 0xFFFFFF;

class drawing_surface;

// Fill of the drawing primitives' circles and polygons: solid in the brush
// colour, or clear (outline only).
enum class brush_style : std::int32_t { solid = 0, clear = 1 };

// Program-wide switches of the object model.
extern bool use_treeview;                 // the object tree is in use (true from start)
extern bool debug_info_in_message_board;  // trace lines of window positions
extern bool loading_configuration;        // set by the engine while a configuration loads
extern bool display_blocked;

// Screen size in pixels; the apps set it, headless runs keep 1920 x 1080.
void set_screen_size(int width, int height);
int screen_width();
int screen_height();

// A load that cannot go on (unknown type name and the like). Derives from
// stream_error so that one handler catches every load failure.
class object_load_error : public stream_error {
 public:
  using stream_error::stream_error;
};

// The gates of the root part.
inline constexpr long double gate_name_stream_string = 3.19L;
inline constexpr long double gate_color_in_list = 2.23L;
inline constexpr long double gate_fit_parameter_levels = 4.9L;
inline constexpr std::size_t short_name_capacity = 100;

// The root part as stored, read before it is applied.
struct root_part_record {
  std::string type_name;
  std::string name;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool vis = false;
  bool direct_plot_on_paint = false;
  std::optional<colour_value> color_in_list;
  std::optional<std::vector<std::vector<std::string>>> levels;
};

class vexor_object {
 public:
  explicit vexor_object(std::string name);
  virtual ~vexor_object();
  vexor_object(const vexor_object&) = delete;
  vexor_object& operator=(const vexor_object&) = delete;

  // ----- fields (in the stored order where they are stored) -----
  bool vis = false;
  std::array<colour_value, 33> col_def{};
  bool direct_plot_on_paint = false;
  colour_value color_in_list = colour_button_face;
  std::string type_spec = "Vexor object";  // at most 30 characters in files
  bool data_changed = false;
  float required_object_generation = 1.0f;
  vexor_object* owner = nullptr;  // not owned
  std::string object_name;
  std::string configuration_filename;
  std::int32_t left, top, width, height;
  bool closing = false;
  bool v_object_can_be_deleted = false;
  object_tree_node* my_tree_node = nullptr;  // owned by the tree
  window_border_style borderstyle = window_border_style::sizeable;
  std::string online_help_link;
  std::vector<std::vector<std::string>> fitparameter_by_level;
  float ole_spectral = 0.0f;

  // ----- persistence -----
  virtual bool load_configuration();
  virtual bool save_configuration();
  virtual void check_position_on_screen();
  // Reads and writes the object's data (root part first). load_config throws
  // stream_error on a stream it cannot read.
  virtual void load_config(object_stream& stream);
  virtual void store_config(object_stream& stream);
  virtual void update_after_loading() {}

  // This object as the engine's main window, or none; the main window
  // answers itself. find_engine_main_window asks every object on its way
  // up, at every step of a fit: a virtual call instead of a cast across a
  // deep hierarchy.
  virtual engine_main_window* as_engine_main_window() { return nullptr; }

  // ----- recomputation and display hooks -----
  virtual void update_data() {}
  virtual void update_plot() {}
  virtual void update_lists() {}
  virtual void restore_graphics_parameters() {}

  // ----- fit parameters (numbered from 1) -----
  virtual int no_of_fit_parameters() { return 0; }
  virtual std::string name_of_fit_parameter(int /*n*/) { return "noname"; }
  virtual void get_fit_parameter(int /*n*/, int& decimals, float& value) {
    decimals = 3;
    value = 0.0f;
  }
  virtual void set_fit_parameter(int /*n*/, float /*value*/) {}

  // ----- reports -----
  virtual void write_report(workbook_service* workbook, std::uint8_t mode);
  virtual void Report_line(const std::string& text);

  // ----- graph navigation hooks -----
  // Moves the view by a quarter of its range, dx and dy in -1, 0, +1 (up is
  // dy = +1); the eight moves of the arrow and corner keys come here.
  virtual void move_graphic_view(int /*dx*/, int /*dy*/) {}
  virtual void move_graphic_view_up() { move_graphic_view(0, 1); }
  virtual void move_graphic_view_down() { move_graphic_view(0, -1); }
  virtual void move_graphic_view_left() { move_graphic_view(-1, 0); }
  virtual void move_graphic_view_right() { move_graphic_view(1, 0); }
  virtual void move_graphic_view_left_up() { move_graphic_view(-1, 1); }
  virtual void move_graphic_view_left_down() { move_graphic_view(-1, -1); }
  virtual void move_graphic_view_right_up() { move_graphic_view(1, 1); }
  virtual void move_graphic_view_right_down() { move_graphic_view(1, -1); }
  virtual void auto_scale_graphics(bool /*scale_x_axis*/, bool /*scale_y_axis*/) {}
  // Zooms the view in or out by key; key_zoom and key_dezoom come here.
  virtual void zoom_graphic_view(bool /*in*/) {}
  virtual void key_zoom() { zoom_graphic_view(true); }
  virtual void key_dezoom() { zoom_graphic_view(false); }
  // Zooms in or out at a pixel of the drawing, with the key state of the
  // click; mouse_zoom and mouse_dezoom come here.
  virtual void mouse_zoom_graphic_view(int /*x*/, int /*y*/, unsigned /*shift*/, bool /*in*/) {}
  virtual void mouse_zoom(int x, int y, unsigned shift) { mouse_zoom_graphic_view(x, y, shift, true); }
  virtual void mouse_dezoom(int x, int y, unsigned shift) { mouse_zoom_graphic_view(x, y, shift, false); }
  virtual void rescale_graph(int /*x_scale*/, int /*x_move*/, int /*y_scale*/, int /*y_move*/) {}
  virtual void edit_plotparameters() {}
  virtual std::string cursor_position(float /*x*/, float /*y*/) { return {}; }

  // ----- deletion -----
  // Climbs the owner chain to the top owner, whose delete_ok decides.
  virtual bool can_this_object_be_deleted(vexor_object& object);
  // Whether this object lets `object` go (nothing here uses it).
  virtual bool delete_ok(vexor_object& /*object*/) { return true; }

  // ----- evaluation -----
  virtual bool function_evaluation(const std::string& /*name*/, float& value) {
    value = 0.0f;
    return false;
  }
  virtual float function_evaluation_by_number(float /*number*/) { return 0.0f; }
  virtual float int_value(int /*n*/) { return 0.0f; }
  virtual void process_automation_step(double /*time*/, int /*automation_time*/, int /*automation_step*/) {}

  // ----- names, windows and the tree -----
  virtual void set_object_name(const std::string& name);
  virtual void show();
  virtual void show_in_new_window();
  virtual void show_and_hide_immediately();
  virtual void showmodal();
  virtual void hide();
  virtual void create_treeview_item(object_tree_node*& parent);
  virtual void show_view();
  virtual void change_name(const std::string& name);
  virtual void update_my_tree_node();
  virtual float reasonable_field_width() { return 297.0f; }
  virtual float reasonable_field_height() { return 210.0f; }

  // ----- texts reaching objects -----
  virtual bool object_command(const std::string& /*command*/, const std::string& /*argument*/) { return false; }
  virtual void broadcast(const std::string& /*text*/) {}
  virtual bool fill_field(const std::string& /*name*/, int /*number_of_points*/, float /*minimum*/,
                          float /*maximum*/, spec_unit_type /*unit*/, std::vector<float>& /*values*/) {
    return false;
  }
  virtual vexor_object* object_from_name(const std::string& /*name*/) { return nullptr; }
  virtual std::string name_from_object(const vexor_object* /*object*/) { return {}; }
  virtual void export_data_to_workbook() { generate_workbook_page(); }
  virtual void generate_workbook_page();

  // ----- other operations -----
  void fitparameters_by_level_clear_level(int level);
  void add_fitparameter_by_level(int level, const std::string& name);
  bool visible() const;
  void delete_visual_object();
  void copy_window_dimensions();
  object_window* window() const { return v_object_.get(); }
  // The window calls this when the user closed it and it deletes itself.
  void window_closed_by_user();
  bool savetofile(const std::string& file);
  bool loadfromfile(const std::string& file);
  // Saves for an older generation: program_object_version is that
  // generation for the duration of the save.
  bool save_for_generation(const std::string& file, float generation);
  // Asks for the generation ("VEXOR object version", default "2.0") and saves.
  bool export_using_old_file_format(const std::string& file);

  // ----- drawing primitives -----
  // Coordinates are page millimetres, converted with xs/ys and rounded to
  // the nearest pixel (halves to even). Colours are indices 0 to 32 into
  // col_def; an index outside that range leaves the colour in question as
  // it is. Pen and brush keep what the primitives set.
  void VX99_set_pen_color(drawing_surface& canvas, int colour_index) const;
  void VX99_set_brush_color(drawing_surface& canvas, int colour_index) const;
  // Grey levels outside 0..255 change nothing; the brush variant also makes
  // the brush solid.
  void VX99_set_pen_grey(drawing_surface& canvas, std::int32_t level) const;
  void VX99_set_brush_grey(drawing_surface& canvas, std::int32_t level) const;
  void VX99_line(drawing_surface& canvas, float x1, float y1, float x2, float y2, int colour_index) const;
  // The edges (x1,y1)-(x2,y1), (x2,y1)-(x2,y2), (x2,y2)-(x1,y2), (x1,y2)-(x1,y1).
  void VX99_frame_box(drawing_surface& canvas, float x1, float y1, float x2, float y2, int colour_index) const;
  // Pen and solid brush in the grey of the level's low 8 bits, then the box.
  void VX99_filled_grey_box(drawing_surface& canvas, float x1, float y1, float x2, float y2,
                            std::int32_t level) const;
  // Pen colour and the pixel at (x, y) := col_def[colour_index].
  void VX99_point(drawing_surface& canvas, float x, float y, int colour_index) const;
  void VX99_point_RGB(drawing_surface& canvas, float x, float y, colour_value colour) const;
  // A circle of radius_pixels (rounded) around (x, y).
  void VX99_circle(drawing_surface& canvas, float x, float y, float radius_pixels, int pen_index, int brush_index,
                   brush_style style) const;
  // A circle around (x, y) through the pixel of (x1, y1): the radius is the
  // distance of the two pixels, rounded.
  void VX99_circle_2_points(drawing_surface& canvas, float x, float y, float x1, float y1, int pen_index,
                            int brush_index, brush_style style) const;
  void VX99_filled_poly4(drawing_surface& canvas, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, int pen_index, int brush_index, brush_style style) const;
  // The polygon of the first number_of_points points when that number is 3,
  // 4 or 16 (and both value lists hold that many); nothing otherwise.
  void VX99_filled_poly_many(drawing_surface& canvas, std::span<const float> x_values,
                             std::span<const float> y_values, int number_of_points, int pen_index, int brush_index,
                             brush_style style) const;

  // The object file in memory: the Single generation, then store_config.
  // Throws stream_error when the object cannot be stored (a count too large).
  std::vector<std::uint8_t> object_file_bytes();
  // Reads an object file from memory, all or nothing. newer_tolerance: how
  // far the file's generation may lie above the program's. Returns false and
  // sets *error (not shown) on failure.
  bool read_object_file_bytes(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                              float newer_tolerance = 0.0f);

  // The root part alone.
  static root_part_record read_root_part(object_stream& stream);
  void write_root_part(object_stream& stream);
  // Applies a root part read from a stream (the two roots differ here).
  virtual void apply_root_part(const root_part_record& record);

 protected:
  // Before the root part is written: the non-visual root frees a window that
  // hide left behind, the form-based root takes the window's geometry.
  virtual void before_store_root_part();
  // Visibility byte written into the root part.
  virtual bool stored_visibility() const { return vis; }
  // Parts of applying a root part both roots share: the stored geometry
  // (when with_position), visibility and plot-on-paint switch, then the
  // position pulled onto the screen; the list colour (when stored) and the
  // fit-parameter levels (none when not stored).
  void take_root_placement(const root_part_record& record, bool with_position);
  void take_root_lists(const root_part_record& record);
  // Shows (or logs) the message of a failed load of `file`.
  void report_load_failure(const std::string& file, const std::string& reason) const;
  // Reads configuration_filename all or nothing, in at most two attempts
  // 100 ms apart: the first takes a file up to first_tolerance newer than
  // the program, the second none. A file too new is handed to
  // too_new(attempt) and not read; the reason of the last failure, when
  // there is one, is reported at the end.
  bool load_configuration_file(float first_tolerance, void (*too_new)(int attempt));
  // Restores the object from a snapshot made with object_file_bytes.
  virtual void restore_snapshot(const std::vector<std::uint8_t>& snapshot);
  // Creates the object's window when it has none and gives it the object's
  // geometry, border style and caption, kept on screen; false when no window
  // library installed a window factory. The window is not shown yet.
  bool prepare_object_window();

  std::unique_ptr<object_window> v_object_;
};

// The non-visual root ("Vexor object").
class nv_generic_vexor_object : public vexor_object {
 public:
  explicit nv_generic_vexor_object(std::string name);
};

// Formats a Single like single_to_string(value, 10, 5): right-aligned in 10
// characters with 5 decimals.
std::string generation_field_text(float value);
