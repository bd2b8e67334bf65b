#pragma once
// All simulated spectra of a configuration ("Spectra list", window
// "Simulated Spectra"). The list creates its items from type names (exact
// case), stores them (31-byte type name, then the item's record), runs their
// recalculation in list order and hands the fit the sum of weight times
// deviation. It fills the formula language's spectrum tables (four entries
// per item: entry 4 i + j is quantity j of item i) and carries the bulk
// actions and the automatic measured-data files of unattended analysis:
//   <folder>/<sample>___<spectrum>___<x>___<y>___<z>.<xy|csv|xlsx>
// with the positions rounded to integers (halves to even).

#include <functional>
#include <string>
#include <vector>

#include "core/generic_list.h"

class TSpectrum_simulation;
class Tgeneric_y_field;
class type_registry;
class Tlayer_stack_list;

inline constexpr const char* type_name_spectra_list = "Spectra list";

// The two customer-database forms the spectra list fills and stores its
// spectra through: the production table (Halvar) and the process database
// (DidaVevadev). The engine installs them; without them the operations
// do nothing. A failure of the database is returned as a message (the list
// reports it and goes on with the next spectrum).
class customer_database_forms {
 public:
  virtual ~customer_database_forms() = default;
  // The production-table form exists (the user or the station opened it).
  virtual bool production_table_form_exists() = 0;
  // Fills the field from the unique row of plate, position, light source
  // and head; the field stays as it was when there is none or several.
  virtual bool production_table_fill_field(int plate, int position, const std::string& light_source,
                                           const std::string& head, Tgeneric_y_field& field, std::string* error) = 0;
  // Appends a row with the spectrum sampled every 5 nm from 380 to 1700 nm
  // (value: the spectrum at a wavenumber in 1/cm).
  virtual bool production_table_save_field(int plate, int position, float x, float y, const std::string& light_source,
                                           const std::string& head, const std::function<float(float)>& value,
                                           std::string* error) = 0;
  // The process-database form (created on first use by read_quenta_spectra).
  virtual bool process_database_form_exists() = 0;
  virtual bool process_database_fill_field(const std::string& load_id, int position_x, int position_y, int run_id,
                                           const std::string& spectrum_name, Tgeneric_y_field& field,
                                           std::string* error) = 0;
  virtual bool process_database_save_field(const std::string& spectrum_name, const std::function<float(float)>& value,
                                           std::string* error) = 0;
};

// Accepted type names (in factory order) and the name the created object stores.
struct spectrum_type_entry {
  const char* accepted;
  const char* stored;
};
const std::vector<spectrum_type_entry>& spectrum_type_table();
// Items of the window's type selector (empty entries separate groups).
const std::vector<std::string>& spectrum_type_selector_items();

// File kinds of the automatic measured-data files.
enum class automatic_file_kind { xy, csv, xlsx };

class Tspectra_list : public Tgeneric_list, public spectra_list_services {
 public:
  explicit Tspectra_list(std::string name = "Simulated Spectra");
  ~Tspectra_list() override;

  Tlayer_stack_list* the_layer_stacks = nullptr;  // not owned
  std::string experimental_error_formula;

  TSpectrum_simulation* spectrum(int i) const;  // 0-based, none outside
  int count() const { return item_count(); }

  // ----- factory and persistence -----
  vexor_object* new_item(const std::string& new_type) override;
  // Refused (load_refused) while another object uses one of the spectra.
  void load_config(object_stream& stream) override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
  void duplicate_item() override;
  std::string item_name(int i) override;
  vexor_object* object_by_name(const std::string& name) override;

  // ----- recalculation and fit -----
  void update_data() override;
  void update_spectrum_values_for_equations(vexor_object* this_object, float wavenumber) override;
  // The weighted sum of the deviations of the spectra that hold a measurement.
  float deviation() const;
  // Some spectrum holds a measurement: without one there is no deviation
  // to show or rate.
  bool has_measured_data() const;
  float violation_of_experimental_limits() const;
  float violation_of_confidence_limits() const;
  void set_model_errors();
  bool measured_data_validation_ok() const;
  std::string spectrum_name_for_equations(int index) const;
  float spectrum_value_for_equations(int index, float wavenumber) const;

  // ----- texts and automation -----
  // Offers the command to each item; true when one took it.
  bool object_command(const std::string& the_object, const std::string& the_command) override;
  // The first item named the_object (exact case) answers the request; true
  // when such an item exists.
  bool evaluate_string(const std::string& the_object, const std::string& the_argument, float& the_number) override;
  bool fill_field(const std::string& name, int np, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;
  void process_automation_step(double time, int automation_time, int automation_step) override;
  void set_emissivity(const std::string& the_spectrum, int position, float value);
  // Item i (1-based): positions and simulated values; false outside the list.
  bool get_spectrum(int i, std::vector<float>& positions, std::vector<float>& values) const;

  // ----- grid -----
  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void gridSetEditText(int col, int row, const std::string& text) override;

  // ----- bulk actions -----
  void save_simulated_spectra_as_measured_spectra();
  void save_simulated_spectra_as_target_spectra();
  void flip_measured_and_target_spectra();
  void show_all_target_spectra();
  void hide_all_target_spectra();
  void delete_all_measurements();
  void set_divide_by_100_option_for_all(bool on);
  // Lower limit "-(" + formula + ")", upper limit the formula, for every item.
  void set_experimental_error_limits_for_all_spectra(const std::string& formula);
  // Asks for the formula first ("Set formula for experimental errors").
  void set_experimental_error_limits_for_all_spectra_dialog();
  void delete_all_r_t_measurements();
  void delete_all_ostrand_r_t_measurements();
  void set_all_ranges(float new_min, float new_max, std::int32_t new_np, spec_unit_type unit);
  void set_all_no_points(std::int32_t n);
  // Ellipsometry items only (the stack average included): each imports the
  // Woollam data lines; true when one of them took data.
  bool import_ellipsometry_data_from_woollam_lines(const std::vector<std::string>& the_lines);
  bool export_measured_spectrum_to_text_file(int i, const std::string& file_name);

  // ----- customer databases -----
  customer_database_forms* customer_databases = nullptr;  // not owned
  // Every spectrum but the ellipsometry ones takes its measured data from
  // the production table (only when its form exists), then every spectrum
  // runs its after-import action. False when a database error was reported.
  bool read_quenta_halvar_spectra(int plate, int position, const std::string& light_source);
  // The same from the process database (its form is created when missing).
  bool read_quenta_spectra(const std::string& load_id, int position_x, int position_y, int run_id);
  // Every non-ellipsometry spectrum's measured data into the production table.
  bool export_measured_spectra_to_quenta_halvar_database(int plate, int position, float x, float y,
                                                          const std::string& light_source);
  // Every non-ellipsometry spectrum's simulated values into the process database.
  bool export_simulated_spectra_to_quenta_halvar_database(int plate, int position, float x, float y,
                                                           const std::string& light_source);

  // ----- automatic measured-data files -----
  // Why a sample description cannot be part of an automatic file name (a path
  // separator, "..", a control character), or empty when it can.
  static std::string automatic_sample_name_problem(const std::string& sample);
  // folder/sample___spectrum___x___y___z.ext with the positions rounded; the
  // spectrum's name made fit for one file name (core/file_access.h).
  static std::string automatic_file_name(const std::string& folder, const std::string& sample,
                                         const std::string& spectrum, float x, float y, float z,
                                         automatic_file_kind kind);
  // Exports every item's measured data; true when every file was written.
  bool automatic_export_of_measured_spectra(const std::string& folder, const std::string& sample, float x, float y,
                                            float z, automatic_file_kind kind = automatic_file_kind::xy);
  // Imports the measured data of every item whose import flag is set. An
  // item whose file is missing or does not parse keeps its previous data,
  // is marked (last_import_failed, measured_data_validation_ok false) and
  // makes the result false, so the list never reports the previous sample's
  // spectrum as a fresh import.
  bool automatic_import_of_measured_spectra(const std::string& folder, const std::string& sample, float x, float y,
                                            float z, automatic_file_kind kind = automatic_file_kind::xy);

 protected:
  std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name) override;

 private:
  bool names_refreshed_ = false;
};

// Registers "Spectra list" in the form-based family.
void register_simulation_types(type_registry& registry);
