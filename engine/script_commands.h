#pragma once
// The script commands that act on the model of the engine main window: fit
// control and recalculation, fit and master parameters, sample description
// and position, materials, layer stacks and simulated spectra.
//
// Each command calls one operation of `model_script_target` (the engine main
// window through its adapter, or a stand-in in tests) and then, where the
// command says so, recalculates and redraws. Every command returns "go on"
// except "edit sample description exit script after cancel" when its
// dialog was cancelled.

#include <string>

#include "engine/automation_members.h"

class script_interpreter;

class model_script_target : public virtual engine_operations {
 public:
  // ----- fit control -----
  virtual void global_start() = 0;  // the Start button: pre-fit script, parameter sets
  virtual void global_stop() = 0;
  virtual void update_special_computations() = 0;
  // Every material and spectrum gets n points (recalculates and redraws itself).
  virtual void set_all_no_points(int n) = 0;

  // ----- fit parameters -----
  virtual void delete_all_fit_parameters() = 0;
  virtual void create_fit_parameter(int list, int object, int subobject, int subsubobject, int parameter) = 0;
  virtual void create_fit_parameter_by_name(const std::string& list, const std::string& object,
                                            const std::string& subobject, const std::string& subsubobject,
                                            const std::string& parameter) = 0;
  virtual void parameter_variation() = 0;
  virtual void repeat_parameter_variation() = 0;
  // The number a value text names: a number, else a master parameter, fit
  // parameter or function of that name.
  virtual float value_from_name(const std::string& text) = 0;

  // ----- sample -----
  // The sample dialog; true when confirmed.
  virtual bool edit_sample_description() = 0;
  virtual void set_sample_position_x(float v) = 0;
  virtual void set_sample_position_y(float v) = 0;
  virtual void set_sample_position_z(float v) = 0;
  virtual void sample_description_has_changed() = 0;
  virtual float traverse_position(const std::string& device) = 0;
  virtual float table_position_x(const std::string& device) = 0;
  virtual float table_position_y(const std::string& device) = 0;
  virtual void increase_sample_index() = 0;
  virtual void reset_sample_index() = 0;
  virtual std::string username() const = 0;
  virtual void set_username(const std::string& name) = 0;

  // ----- materials -----
  virtual void rename_material_by_index(int position, const std::string& new_name) = 0;
  virtual void rename_material_dialog(int position) = 0;
  virtual void select_material_from_database() = 0;
  virtual void save_material_to_database(int grid_row) = 0;
  virtual void update_database_lists() = 0;
  virtual void append_material_data_to_excel_file(const std::string& material, const std::string& file) = 0;

  // ----- objects by name -----
  // Offers a command to the object lists in their fixed order; true when an
  // object of that name took it.
  virtual bool object_command(const std::string& /*object_name*/, const std::string& /*command*/) { return false; }

  // ----- layer stacks and spectra -----
  virtual void assign_layer_stack_to_spectrum_simulation(const std::string& stack, const std::string& spectrum) = 0;
  virtual void assign_selected_database_material_to_layer(int stack_index, int layer_index) = 0;
  virtual void show_pane_wizard(int stack_number, int layer_index) = 0;
  virtual void import_pane_wizard_spectra_from_window_text_file(int stack_number, int layer_row) = 0;
  virtual void generate_new_substrate(const std::string& reflectance, const std::string& transmittance,
                                      const std::string& thickness, const std::string& minimum,
                                      const std::string& maximum, const std::string& points,
                                      const std::string& unit) = 0;
  virtual void generate_new_substrate_correction_range(const std::string& minimum, const std::string& maximum) = 0;
  virtual void generate_new_substrate_reset_correction_range() = 0;
  virtual void set_emissivity(const std::string& spectrum, int position, float value) = 0;
  virtual void flip_measured_and_target_spectra() = 0;
  virtual void save_simulated_as_measured_spectra() = 0;
  virtual void save_simulated_as_target_spectra() = 0;
  virtual void store_angle_dependent_reference(const std::string& spectrometer, int channel, float p1, float p2,
                                               float p3) = 0;
  virtual void load_angle_dependent_reference(const std::string& spectrometer, int channel, float p1, float p2,
                                              float p3) = 0;
  virtual void edit_climate() = 0;
  virtual void edit_window_tilt_angle() = 0;
};

// Waits, checking every 500 ms, until no fit runs or the seconds have
// passed since the call (a fit still running then goes on); waits keep
// events flowing.
void continue_if_fit_stopped(model_script_target& target, float seconds);

// Registers the model, fit and sample commands; the target must outlive the
// interpreter's use of it.
void add_model_commands(script_interpreter& interpreter, model_script_target& target);
