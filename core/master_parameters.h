#pragma once
// Master parameters: named global numbers of a configuration. Formulas use
// them by name (the fit parameter list copies names and values into the
// formula language's master tables), the fit can vary them, and the
// fluctuation computations vary them randomly or to the ends of a range
// around their current value.
//
// A master parameter is a plain value class. Its owner (the configuration's
// master parameter list) creates, shows and stores it and calls load_config
// and store_config inside its own block of the configuration stream.

#include <cstdint>
#include <string>

class object_stream;

// The model's view of the "Parameter fluctuation" window. The windows
// library implements it; tests use a double.
class fluctuation_dialog {
 public:
  virtual ~fluctuation_dialog() = default;
  // Puts the name, value and unit into the labels and the range into the
  // edit; selects the type ("Equal distribution", "Gaussian distribution")
  // and the range unit ("%", unit).
  virtual void fill_controls(const std::string& pname, const std::string& pvalue, const std::string& prange,
                             const std::string& punit, int the_type, int the_variation_type) = 0;
  // Shows the window modally; true for OK.
  virtual bool show_modal() = 0;
  virtual int selected_type() const = 0;
  virtual int selected_range_type() const = 0;
  virtual std::string range_text() const = 0;
  // "Apply these settings to all thin films" (read by the layers only).
  virtual bool for_all() const = 0;
};

// What the master parameter list's items are besides list items: fit
// parameters and views point at the master itself, and know the item by it
// when they are asked whether it may go.
class master_parameter;
class master_parameter_carrier {
 public:
  virtual ~master_parameter_carrier() = default;
  virtual const master_parameter& carried_master() const = 0;
};

class master_parameter {
 public:
  // Longest name, in characters.
  static constexpr std::size_t name_capacity = 30;

  float the_value = 0.0f;
  std::string name;  // at most 30 characters
  std::int32_t decimals = 0;
  bool data_changed = false;  // kept for the owner; not stored
  std::int32_t color_in_list = 0xFFFFFF;
  float fl_current_value_backup = 0.0f;
  float fl_variation_range = 0.0f;  // half-width or sigma, percent or absolute
  std::int32_t fl_type = 0;         // 0 equal distribution, 1 Gaussian
  std::int32_t fl_range_type = 0;   // 0 percent of the value, 1 absolute

  // Stream layout: the_value (Single), name (length byte and 30 bytes),
  // decimals (int32); above generation 2.25 color_in_list (int32); from
  // generation 2.68 on fl_variation_range (Single), fl_type, fl_range_type
  // (int32). Fields an older file lacks get their creation defaults.
  // load_config reads with file_object_version and throws stream_error on a
  // short stream, leaving the parameter unchanged; store_config writes with
  // program_object_version.
  void load_config(object_stream& stream);
  void store_config(object_stream& stream) const;

  // Grid editing: column 1 the value, 2 the name (first 30 characters),
  // 3 the decimals. False, and nothing changes, when the text does not
  // convert or for another column.
  bool accept_value(int i, const std::string& text);

  // As a fit parameter: number 2 is the fluctuation range, any other the value.
  void set_fit_parameter(int i, float the_fit_parameter_value);
  void get_fit_parameter(int i, float& best_value, int& external_decimals) const;
  std::string get_name(int i) const;

  // Runs the fluctuation window on the settings.
  void edit_fluctuation(fluctuation_dialog& dialog);
  std::string fluctuation_info_string() const;

  // A fluctuation run: fl_backup_values once, then any of fl_random_values,
  // fl_hi_value, fl_lo_value, fl_original_value (each from the backup), and
  // finally fl_restore_values. No value fluctuates below 0.
  void fl_backup_values();
  void fl_random_values();
  void fl_hi_value();
  void fl_lo_value();
  void fl_original_value();
  void fl_restore_values();

 private:
  void set_fluctuated_value(double v);
};
