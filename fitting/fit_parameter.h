#pragma once
// A fit parameter: one number of the model that the user put into the fit
// parameter list. It keeps a working copy of the value (`best_value`), its
// limits, display settings and variation mode, and reads and writes the
// number in its source object (material, susceptibility term, layer,
// spectrum, master parameter or layer stack) through the source's
// fit-parameter protocol. The fit parameter list binds it to its source and
// stores it; the fit thread varies it.
//
// A slave parameter is a fit parameter whose value comes from a formula of
// the master parameters or from a lookup table.
//
// Scale: `best_value` is the value the source receives. The grid, the
// automation interface and `fit_parameter_value` of the list show
// `factor` x `best_value`; every operation that takes such a shown value
// back divides by `factor`, so a value read and set again is unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/equation.h"
#include "fitting/fit_parameter_record.h"

class object_stream;
class vexor_object;
class fit_object;
class susceptibility;
class master_parameter;
class fit_source_lists;
class Tfit_parameter_list;
class workbook_service;

// Variation modes.
inline constexpr std::int32_t var_mode_frozen = -1;
inline constexpr std::int32_t var_mode_downhill = 0;
inline constexpr std::int32_t var_mode_formula = 1;
inline constexpr std::int32_t var_mode_grid_10 = 2;
inline constexpr std::int32_t var_mode_grid_20 = 3;
inline constexpr std::int32_t var_mode_grid_50 = 4;
inline constexpr std::int32_t var_mode_grid_100 = 5;
inline constexpr std::int32_t var_mode_start_low = 6;
inline constexpr std::int32_t var_mode_start_center = 7;
inline constexpr std::int32_t var_mode_start_high = 8;
inline constexpr std::int32_t var_mode_grid_n = 9;
inline constexpr std::int32_t var_mode_honey = 10;

// Modes the downhill simplex varies (0 and 2 to 10).
inline bool var_mode_is_optimised(std::int32_t m) { return m == 0 || (m >= 2 && m <= 10); }
// Modes scanned on a grid before the simplex (2 to 5 and 9).
inline bool var_mode_is_grid(std::int32_t m) { return (m >= 2 && m <= 5) || m == 9; }

// Program-wide honey-mode settings (set from the fit settings dialog).
extern bool honey_mode_use_global_mobility;    // default true
extern float honey_mode_global_mobility;       // default 0.02

inline constexpr const char* fit_parameter_delete_refused_message =
    "Object cannot be deleted - it is used by a fit parameter!";

// The slider window of a fit parameter (shown by the windows library).
class fit_parameter_slider {
 public:
  virtual ~fit_parameter_slider() = default;
  virtual void set_caption(const std::string& caption) = 0;
  virtual void set_decimals(int decimals) = 0;
  virtual void set_list(Tfit_parameter_list* list) = 0;
  // Minimum, maximum and current value texts.
  virtual void set_texts(const std::string& minimum, const std::string& maximum, const std::string& current) = 0;
  virtual int bar_minimum() const = 0;
  virtual int bar_maximum() const = 0;
  virtual void set_bar_position(int position) = 0;
  // Reads the bar into the parameter.
  virtual void get_value() = 0;
  virtual void show() = 0;
  // Whether the window is on the screen now; its left and top in screen
  // pixels (the corner of its frame), and a move there.
  virtual bool shown() const = 0;
  virtual int left() const = 0;
  virtual int top() const = 0;
  virtual void place(int left, int top) = 0;
  // The limits the slider shows now (for "Limits from sliders").
  virtual float current_minimum() const = 0;
  virtual float current_maximum() const = 0;
};
class fit_parameter;
using fit_parameter_slider_factory = std::function<std::unique_ptr<fit_parameter_slider>(fit_parameter&)>;
// Installed by the windows library; without one no slider is created.
void set_fit_parameter_slider_factory(fit_parameter_slider_factory factory);

class fit_parameter : public fit_parameter_record {
 public:
  fit_parameter();
  virtual ~fit_parameter();
  fit_parameter(const fit_parameter&) = delete;
  fit_parameter& operator=(const fit_parameter&) = delete;

  // ----- binding (set by the list) -----
  std::int32_t mode = fit_source_none;
  std::int32_t parameter = 0;
  fit_object* layer = nullptr;
  vexor_object* layer_stack = nullptr;
  vexor_object* df = nullptr;
  susceptibility* suscept = nullptr;
  susceptibility* my_kkr_suscept = nullptr;
  std::int32_t my_kkr_suscept_parameter_offset = 0;
  vexor_object* spectrum = nullptr;
  master_parameter* master = nullptr;
  // The engine's lists (captions, colours, term lists); set by the list.
  fit_source_lists* sources = nullptr;

  std::unique_ptr<fit_parameter_slider> the_slider;
  equation::formula_ptr my_function;
  float honey_mode_min = 0.0f;  // set when a fit starts; not stored
  float honey_mode_max = 0.0f;

  // ----- virtual operations -----
  virtual bool permission_to_delete() { return true; }
  // The record (after the binding the list writes); throws stream_error on a
  // short stream and then leaves the parameter unchanged.
  virtual void load_config(object_stream& stream);
  virtual void store_config(object_stream& stream) const;
  // Grid edit of column `index` (1 value, 2 short name, 3 formula, 4 low
  // limit, 5 high limit, 6 factor, 7 decimals); false when refused.
  virtual bool accept_value(int index, const std::string& text);
  virtual std::string name() const;
  virtual std::string original_name() const;
  virtual void get_original_value();
  virtual void get_initial_value();
  virtual void send_best_value();
  virtual void create_slider(Tfit_parameter_list* list);
  virtual void set_slider_position();
  virtual void show_slider();
  // False (with the message) when the object is one of the references.
  virtual bool delete_ok(const void* object) const;

  // ----- display -----
  std::uint32_t draw_color(int column) const;
  std::string var_mode_text() const;
  std::string var_mode_text_tiny() const;
  std::uint32_t var_mode_color() const;
  void increase_var_mode();
  void decrease_var_mode();
  float best_value_applying_factor() const;
  void set_best_value_applying_factor(float v);
  std::string subobject_fitparameter_string() const;

 protected:
  // Reads parameter `parameter` from the source; false for kinds without one.
  bool read_source(float& value, int& decimals) const;
  // The object whose fit-parameter protocol holds the parameter (kinds 0 and 1).
  fit_object* term_source() const;
};

class slave_parameter : public fit_parameter {
 public:
  std::string the_function;  // upper case
  equation::formula_ptr func;
  bool function_changed = true;
  std::vector<float> lut_x, lut_y;

  int lut_n() const { return static_cast<int>(lut_x.size()); }

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) const override;
  // Only index 3 (the function) is taken.
  bool accept_value(int index, const std::string& text) override;
  std::string name() const override;

  void build_function();
  float lut(float x) const;

  // Workbook exchange with the active sheet, relative to its current cell.
  void import_workbook(workbook_service& wb);
  void import_workbook_row(workbook_service& wb, int k);
  void export_workbook(workbook_service& wb) const;
  void export_workbook_row(workbook_service& wb, int k) const;
  void import_workbook_y_only(workbook_service& wb, int k);
  void import_workbook_row_y_only(workbook_service& wb, int k);
  void export_workbook_y_only(workbook_service& wb, int k) const;
  void export_workbook_row_y_only(workbook_service& wb, int k) const;

 private:
  void set_table(std::vector<float> x, std::vector<float> y);
};

// ----- option strings of view elements: "var mode,low,high" -----
std::string fitparameter_var_mode_text_for_views(const std::string& option);
// The view label of a var mode (the third naming column).
std::string var_mode_view_label(std::int32_t mode);
// The dialog list text of a var mode.
std::string var_mode_dialog_text(std::int32_t mode);

// What the fit parameter options dialog ("Fit parameter") shows and answers:
// the var mode (-1 .. 10), whether the limits are used and their texts.
struct fit_option_entries {
  std::int32_t mode = var_mode_frozen;
  bool use_limits = false;
  std::string minimum = "0", maximum = "0";
};
// The dialog's entries from an option string: an empty one is Frozen; the
// limits box is checked when low and high differ.
fit_option_entries fit_option_entries_from_string(const std::string& option);
// The option string of confirmed entries: empty for Frozen, else the mode
// followed by ",0,0" without limits or by ",minimum,maximum". Nothing when a
// used limit is no number (with a comma it would split the option).
std::optional<std::string> fit_option_string(const fit_option_entries& entries);
// The dialog, installed by the windows library; it answers the confirmed
// entries, nothing when cancelled or when no person can answer.
using fit_option_dialog_handler = std::function<std::optional<fit_option_entries>(const fit_option_entries&)>;
void set_fit_option_dialog_handler(fit_option_dialog_handler handler);
// Shows the dialog filled from the option and writes the confirmed choice
// back; false (the option unchanged) when cancelled or without a dialog.
bool edit_fitparameter_options(std::string& option);
