#pragma once
// The views list: the view pages of a configuration in order. The grid's
// current row is the current page, which the engine draws and to which mouse
// actions and most commands go; commands of all pages reach every page.
//
// Stored form: the form-based list root part with, per page, a 31-byte type
// name (not used on reading: every page is read as a view page) and the
// page's data (views/view_page.h). Reading is all or nothing.

#include <string>

#include "core/generic_list.h"
#include "views/view_page.h"

enum class page_orientation { portrait, landscape };

class Tviews_list : public Tgeneric_list {
 public:
  explicit Tviews_list(std::string name = "Views");
  ~Tviews_list() override;

  // Folder of the standard pages' background pictures (the program's
  // "pictures" folder, with trailing "/").
  std::string picture_folder;

  int page_count() const { return item_count(); }
  // New makes a page whatever the type: the one type offered is the pages' own.
  std::vector<std::string> creatable_types() const override;
  // Whether the element is one of a page's elements now (compared by
  // address only: an element that went is never reached through it).
  bool holds_element(const generic_view* element) const;
  TView_list* page(int index) const;
  // The page of the grid's current row, or none.
  TView_list* current_page() const;

  // ----- forwarded to the current page -----
  void draw(drawing_surface& canvas);
  void compute_data_before_draw();
  void autoscale_fields();
  void repair();
  void snap_to_grids();
  void find_first_active_grid();
  void find_next_active_grid(generic_view* current);
  void process_object_command(const std::string& command_line);
  void object_click(int x, int y, bool flag);
  void cursor(int x, int y);
  void edit_object_at(int x, int y);
  void paste_object_at(int x, int y);
  void shift_object(int x0, int y0, int x1, int y1, bool resize);
  void size_object(int x, int y0, int y1);
  generic_view* create_view_element(const std::string& type_name, vexor_object* source, int x, int y);
  generic_view* add_view_object(const std::string& type_name);
  void rescale(const std::string& element_name, int a, int b, int c, int d);
  void modify_selected_field(const std::string& element_name, int action);
  void select_first_field();
  bool view_contains_temperature_object() const;

  // ----- passed to every page -----
  void broadcast(const std::string& message) override;
  void execute_script_by_name(const std::string& name);
  void translate();
  void update_positions();
  void update_pointers();
  void update_int_quant_pointers();
  void process_automation_step(double time, int automation_time, int automation_step) override;
  void set_label(const std::string& element_name, const std::string& text);
  void set_glazing_string(const std::string& element_name, const std::string& text);
  void show_bitmap(const std::string& element_name);
  void hide_bitmap(const std::string& element_name);
  void set_keep_aspect_ratio(const std::string& element_name, bool keep);
  void paste(const std::string& element_name);
  void paste_from_stream(const std::string& element_name, object_stream& stream);
  void import_image(const std::string& element_name, const std::string& file_name);
  void clear_image(const std::string& element_name);

  // ----- other operations -----
  // Pages in order until one of them has an element that takes the command.
  bool object_command(const std::string& element_name, const std::string& command) override;
  bool delete_ok(vexor_object& object) override;
  // Whether every element lets a part of an object (a material's term) go.
  bool part_delete_ok(const void* part);
  // Selects the last page whose caption equals the name without regard to
  // case, when it may be shown.
  void select_view(const std::string& name);
  bool ok_to_show_view(int index);
  std::string current_view() const;
  bool object_exists(const std::string& name) override;
  int scaling_mode() const;
  float aspect_ratio() const;
  page_orientation set_printer_orientation() const;
  void edit_current_view();
  void edit_item() override;
  // Creates a page in front of the current page (or at the end).
  vexor_object* new_item(const std::string& type_name) override;
  void load_action(int i, object_stream& stream) override;
  // A loaded configuration shows its first page (the selection is not stored).
  void load_config(object_stream& stream) override;
  void update_command();

  // The standard pages (menu "Actions").
  void create_view_of_spectra();
  void create_view_of_optical_constants();

 protected:
  std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name) override;

 private:
  void create_standard_page(const std::vector<vexor_object*>& objects, const std::string& caption,
                            const std::string& background_file);
};
