#pragma once
// A view page: an ordered list of view elements (views/view_element.h) drawn in
// list order (the first at the bottom) on 10000 x 10000 page units, driven by
// the mouse, by scripts and by automation, and stored in configurations.
//
// Stored page:
//   form-based list root part with 7 column widths, int16 element count and
//   the element records (31-byte type name + element data)
//   | width of column 7 int32 (>= 2.34)
//   | scaling_mode int32, x_size, y_size Single (>= 2.85)
//   | draw_with_comments byte (>= 3.36) | password stream string (>= 4.88)
// The password is held and stored in a one-way form (PBKDF2, salt and
// digest); a stored plain password (older files) is turned into that form.
//
// Element files (".vwi"): Single generation | int16 count | element records.
// The single-element file of duplication: Single generation | int32 count |
// records.
//
// Loading is all or nothing: an unknown element type (its name is in the
// message), a short stream or a newer file leaves the page as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "core/generic_list.h"
#include "views/view_element.h"

class drawing_surface;

inline constexpr long double gate_page_type_column = 2.34L;
inline constexpr long double gate_page_scaling = 2.85L;
inline constexpr long double gate_page_comments = 3.36L;
inline constexpr long double gate_page_password = 4.88L;

// The one-way form of a page password as typed (empty for an empty
// password); every other text is hashed, also one that looks hashed.
std::string page_password_form(const std::string& password);
// The form a page password is stored in: a one-way form is kept, a clear
// text of an older file is hashed. A damaged one-way form, or one that asks
// for too many hash rounds, throws stream_error with the message.
std::string page_password_stored_form(const std::string& text);
// Whether a typed password matches a stored one-way form.
bool page_password_matches(const std::string& stored_form, const std::string& typed);

enum class import_placement { at_bottom, at_top, above_selected, below_selected };

class TView_list : public Tgeneric_list {
 public:
  explicit TView_list(std::string caption = "New view");
  ~TView_list() override;

  vexor_object* the_boss = nullptr;  // the engine main window, not owned
  std::int32_t scaling_mode = 0;
  float x_size = 297.0f;
  float y_size = 210.0f;
  float aspect_ratio = 297.0f / 210.0f;
  std::string original_name;
  std::string password;  // one-way form, empty: not protected
  bool draw_with_comments = false;

  // The combo box entries of the New button ("--------------------" for a separator).
  static const std::vector<std::string>& new_button_types();

  int element_count() const { return item_count(); }
  // Element at a 0-based position, or none.
  generic_view* element(int index) const;
  // Element of the selected grid row, or none.
  generic_view* selected_element() const;

  // ----- factory and grid -----
  // Creates an element of the type and appends it; none (after the message
  // "View controller warning: Object of type <name> could not be created!")
  // for an unknown type.
  vexor_object* new_item(const std::string& type_name) override;
  generic_view* add_object(const std::string& type_name);
  generic_view* create_view_element(const std::string& type_name, vexor_object* source, int x, int y);
  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void gridSetEditText(int col, int row, const std::string& text) override;
  void save_color(colour_value colour, int r) override;

  // ----- drawing -----
  void compute_data_before_draw();
  void draw(drawing_surface& canvas);

  // ----- all elements -----
  void update_pointers();
  void update_int_quant_pointers();
  void autoscale_fields();
  void repair();
  void update_positions();
  void translate();
  bool delete_ok(vexor_object& object) override;
  bool part_delete_ok(const void* part);
  bool view_contains_temperature_object() const;

  // ----- mouse routing (pixel positions) -----
  // The topmost element under the point, or none.
  generic_view* element_at(int x, int y) const;
  void object_click(int x, int y, bool flag);
  void cursor(int x, int y);
  void edit_object_at(int x, int y);
  void paste_object_at(int x, int y);
  void shift_object(int x0, int y0, int x1, int y1, bool resize);
  void size_object(int x, int y0, int y1);

  // ----- selected element -----
  void edit_item() override;
  void paste_action();
  void copy_action();
  void export_action();
  void paste_clipboard_to_object(int index);
  void delete_item() override;

  // ----- storage -----
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;

  // ----- element files -----
  std::vector<std::uint8_t> items_file_bytes() const;
  bool export_items(const std::string& file_name);
  // Imports the records of an element file; false (after the message) when
  // the file is newer, damaged or names an unknown type.
  bool import_items_bytes(const std::vector<std::uint8_t>& bytes, import_placement placement);
  bool import_items(const std::string& file_name, import_placement placement);
  std::vector<std::uint8_t> item_file_bytes(int index) const;
  bool export_item(int index, const std::string& file_name);
  bool append_items_bytes(const std::vector<std::uint8_t>& bytes);
  bool append_items(const std::string& file_name);
  void duplicate_item() override;

  // ----- commands by element name (view_commands.cpp) -----
  void process_object_command(const std::string& command_line);
  bool object_command(const std::string& element_name, const std::string& command) override;
  void broadcast(const std::string& message) override;
  void execute_script_by_name(const std::string& script_name);
  void set_label(const std::string& element_name, const std::string& text);
  void set_glazing_string(const std::string& element_name, const std::string& text);
  void show_bitmap(const std::string& element_name);
  void hide_bitmap(const std::string& element_name);
  void set_keep_aspect_ratio(const std::string& element_name, bool keep);
  void paste(const std::string& element_name);
  void paste_from_stream(const std::string& element_name, object_stream& stream);
  void import_image(const std::string& element_name, const std::string& file_name);
  void clear_image(const std::string& element_name);
  void copy(const std::string& element_name);
  void rescale(const std::string& element_name, int a, int b, int c, int d);
  void modify_selected_field(const std::string& element_name, int action);
  void select_first_field();

  // ----- automation and editing (view_commands.cpp) -----
  void process_automation_step(double time, int automation_time, int automation_step) override;
  void snap_to_grids();
  void find_first_active_grid();
  void find_next_active_grid(generic_view* current);
  // The window's "Update" command.
  void update_command();
  bool verify_password();
  void edit_password();
  // The mode dialog's entries; an empty result when taken, else the message
  // to show before the dialog is shown again.
  std::string apply_mode(int mode, const std::string& x_text, const std::string& y_text, bool comments);
  // The "Automation" dialog's four formulas; the error messages of formulas
  // that do not parse (each formula is kept all the same).
  std::vector<std::string> set_position_formulas(const std::string& left_text, const std::string& width_text,
                                                 const std::string& top_text, const std::string& height_text);
  // The single-formula prompt for "Left", "Top", "Width" or "Height".
  void edit_formula(const std::string& coordinate);
  void set_comment(const std::string& text);

 protected:
  std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name) override;

 private:
  // Creates an element without placing it (the page's the_boss given).
  std::unique_ptr<generic_view> make_element(const std::string& type_name);
  void read_records(object_stream& stream, int count, std::vector<std::unique_ptr<vexor_object>>& out);
  // The items of an item file (generation, count as int32 or int16, records)
  // into `out`; false after showing why not (a file of a newer generation
  // also finishes the import).
  bool read_item_file(object_stream& stream, bool count32, std::vector<std::unique_ptr<vexor_object>>& out);
  void load_page(object_stream& stream);
  void store_page(object_stream& stream);
  void after_import();
  std::int32_t type_column_width_ = 100;
};

// The page that owns an element (through its owner), or none.
TView_list* page_of(generic_view* element);
