#pragma once
// Making fit parameters without the fit parameter list's dialogs (by list
// and position numbers, by names, by object level) and exchanging the
// values of all fit parameters with the JSON exchange file.
//
// The operations work on `fit_parameter_sources`: what the engine main
// window offers of its material, layer stack, spectra, master parameter and
// fit parameter lists.

#include <string>

enum class material_class { form_model, nv_model, nv_master_model, mixture, other };

class fit_parameter_sources {
 public:
  virtual ~fit_parameter_sources() = default;
  // Materials (positions from 0).
  virtual int no_materials() = 0;
  virtual material_class material_kind(int position) = 0;
  // Number of susceptibility terms of a model material.
  virtual int no_terms(int position) = 0;
  // 0-based position of the material of that name (without regard to case), -1.
  virtual int material_position_by_name(const std::string& name) = 0;
  // 1-based position of the term whose lower-case name equals the text, -1.
  virtual int term_position_by_name(int position, const std::string& term_name) = 0;
  // The term's number of the parameter of that name (term from 1).
  virtual int term_parameter_index_by_name(int position, int term, const std::string& parameter_name) = 0;
  // Layer stacks (from 0) and the running index of a layer over all stacks.
  virtual int no_stacks() = 0;
  virtual int no_layers(int stack) = 0;
  virtual int layer_running_index(int stack, int layer) = 0;
  virtual int no_spectra() = 0;
  virtual int no_master_parameters() = 0;
  // Appends a fit parameter bound by the five numbers (it reads its value).
  virtual void new_fit_parameter(int mode, int obj, int subobj, int subsubobj, int parameter) = 0;
  virtual void repaint_fit_parameter_grid() = 0;
  // Hands a command text to the object of that name.
  virtual bool object_command(const std::string& object_name, const std::string& command) = 0;
  // Variation mode, low and high limit (comma-separated) for the newest parameter.
  virtual void apply_fit_option_to_last_fitparameter(const std::string& option) = 0;
  // Fit parameters (from 0): display name and value (factor x best value);
  // setting takes a value on that scale and sends it to the source.
  virtual int no_fit_parameters() = 0;
  virtual std::string fit_parameter_name(int i) = 0;
  virtual float fit_parameter_value(int i) = 0;
  virtual void set_fit_parameter_value_by_index(int i, float value) = 0;
};

// list 1 materials, 2 layer stacks, 3 spectra, 4 master parameters; object
// and subobject numbers from 1; anything out of range makes nothing.
void create_fit_parameter(fit_parameter_sources& s, int list, int object, int subobject, int subsubobject,
                          int parameter);
// list "material" (exactly) with material, term and parameter names.
void create_fit_parameter_by_name(fit_parameter_sources& s, const std::string& list, const std::string& object,
                                  const std::string& subobject, const std::string& subsubobject,
                                  const std::string& parameter);
void generate_fit_parameters_by_level(fit_parameter_sources& s, const std::string& object, int level,
                                      const std::string& option);
void generate_fit_parameters_of_subobject_by_level(fit_parameter_sources& s, const std::string& object,
                                                   int subobject, int level, const std::string& option);

// The exchange file: "test_json.json" in the per-user folder.
std::string json_exchange_file();
// Writes one line, a JSON object with one member per fit parameter (key
// the display name, value a string of the display value). Throws
// std::runtime_error when the file cannot be written.
void json_export_fit_parameters(fit_parameter_sources& s, const std::string& file = json_exchange_file());
// Sets every fit parameter whose display name is a key (first member of
// that key) to the member's value (a string or a number). Throws
// std::runtime_error when the file cannot be read; a text that is not a
// JSON object changes nothing. Returns the number of parameters set.
int json_import_fit_parameters(fit_parameter_sources& s, const std::string& file = json_exchange_file());
