#pragma once
// What the object model needs from the parts of the program that sit above
// it: the window of an object, the object tree, the workbook window and the
// engine main window with the lists it owns. The model only calls these
// interfaces; the windows library and the engine implement them. Nothing
// here has a behaviour of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/workbook_service.h"
#include <vector>

class vexor_object;
// The spectral unit of a data set (one byte in streams: wavenumber 0,
// nanometer 1, electronvolt 2, micron 3, terahertz 4, none 5), defined in
// core/spectral_units.h; declared here without its values.
enum class spec_unit_type : std::uint8_t;

enum class window_border_style { none, single, sizeable, dialog, tool_window, size_tool_window };

// ---------------------------------------------------------------------------
// The window that shows one object. It exists between the object's show and
// hide; the object owns it. A window the user closes calls the object's
// window_closed_by_user() and then deletes itself.
class object_window {
 public:
  virtual ~object_window() = default;
  virtual void set_geometry(int left, int top, int width, int height) = 0;
  virtual void get_geometry(int& left, int& top, int& width, int& height) const = 0;
  virtual void set_caption(const std::string& caption) = 0;
  virtual void set_border_style(window_border_style style) = 0;
  // Keeps the object's stored position on the screen and moves the window there.
  virtual void check_position_on_screen() = 0;
  virtual void show() = 0;
  virtual void show_modal() = 0;
  virtual void hide() = 0;
  virtual bool visible() const = 0;
  // Copies the window's position and size (and, for list windows, the grid
  // settings) back into the object.
  virtual void save_settings_before_close() = 0;
  // Repaints what the window shows (list windows: the grid).
  virtual void refresh() = 0;
};

// Creates the window of an object; installed by the windows library. While
// none is installed (tests, hidden engines) objects have no window and
// show does nothing.
using object_window_factory = std::function<std::unique_ptr<object_window>(vexor_object& object)>;
void set_object_window_factory(object_window_factory factory);
std::unique_ptr<object_window> create_object_window(vexor_object& object);

// ---------------------------------------------------------------------------
// A node of the engine main window's object tree. The tree owns its nodes.
class object_tree_node {
 public:
  virtual ~object_tree_node() = default;
  // False for a node that belongs to no tree.
  virtual bool in_tree() const = 0;
  virtual object_tree_node* add_child(const std::string& text, vexor_object* data) = 0;
  virtual void set_text(const std::string& text) = 0;
  virtual void delete_children() = 0;
  virtual bool expanded() const = 0;
  virtual void set_expanded(bool expanded) = 0;
};


// ---------------------------------------------------------------------------
// Spectra list services the formula language and the collector rely on.
class spectra_list_services {
 public:
  virtual ~spectra_list_services() = default;
  // Recalculates the spectra in list order and sets the formula language's
  // spectrum name table once.
  virtual void update_data() = 0;
  // Fills the spectrum value table with each named spectrum's value at the
  // wavenumber.
  virtual void update_spectrum_values_for_equations(vexor_object* sender, float wavenumber) = 0;
};

// Fit parameter list services the formula language relies on.
class fit_parameter_list_services {
 public:
  virtual ~fit_parameter_list_services() = default;
  // Copies master names and values into the formula tables and parses the
  // formulas of formula-bound fit parameters again.
  virtual void prepare_formulas() = 0;
  // Evaluates every formula-bound fit parameter.
  virtual void compute_slaves() = 0;
  // Factor times best value of fit parameter i (from 0); 0 out of range.
  virtual float fit_parameter_value(int i) = 0;
};

// ---------------------------------------------------------------------------
// The engine main window as the objects of a configuration see it. Every
// object reaches it by walking its owners (find_engine_main_window). The
// engine main window derives from the form-based object root and from this
// interface; the operations with the root's names override both.
class engine_main_window {
 public:
  virtual ~engine_main_window() = default;
  // Asks the material, layer stack, spectra, fit parameter and views lists in
  // this order; true only when all answer true.
  virtual bool delete_ok(vexor_object& object) = 0;
  // The same question for a part of an object that is no model object
  // itself (a term of a material model): fit parameters and views point at
  // such parts. The refusing user shows why. True here.
  virtual bool part_delete_ok(const void* /*part*/) { return true; }
  // Shows the main window, its main view button and the object tree.
  virtual void show_view() = 0;
  // Offers a script command to the lists in order; true at the first taker.
  virtual bool object_command(const std::string& command, const std::string& argument) = 0;
  // Passes a text to the broadcast of its lists.
  virtual void broadcast(const std::string& text) = 0;
  // Fills values with the named data set on the equidistant grid from
  // minimum to maximum in the unit (material list first, then spectra list).
  virtual bool fill_field(const std::string& name, int number_of_points, float minimum, float maximum,
                          spec_unit_type unit, std::vector<float>& values) = 0;
  // Evaluates user function round(number) (1-based); 0 out of range.
  virtual float function_evaluation_by_number(float number) = 0;
  // Fit parameter i counted from 1 (factor times best value); 0 out of range.
  virtual float fit_parameter_value(int i) = 0;
  // Integral quantity i counted from 1 (designer variant); 0 otherwise.
  virtual float int_value(int i) = 0;
  // The object tree's root node, when the tree is in use.
  virtual object_tree_node* object_tree_root() = 0;
  virtual spectra_list_services* spectra_list() = 0;
  virtual fit_parameter_list_services* fit_parameter_list() = 0;
  // Opens the U-value parameters of the first spectrum of the list that is
  // computed from this layer stack; false when no spectrum uses it.
  virtual bool edit_u_value_parameters_of_stack(vexor_object& /*stack*/) { return false; }
};

// Walks the owner chain of an object (the object itself first) and returns
// the engine main window it belongs to, or none.
engine_main_window* find_engine_main_window(vexor_object* object);
// The same window as an object (its function_evaluation answers requests
// such as "Layer stack (Sheet resistance)"), or none.
vexor_object* find_engine_main_object(vexor_object* object);
