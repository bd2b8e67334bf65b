#pragma once
// The engine's two customer-database forms, created on first use, and
// what the spectra list calls on them.

#include <functional>
#include <memory>
#include <string>

#include "engine/customer_databases.h"
#include "simulation/spectra_list.h"

class sprachen;
class TVEXOR_98_main;

class engine_customer_forms : public customer_database_forms {
 public:
  engine_customer_forms();
  ~engine_customer_forms() override;

  std::unique_ptr<Tquenta_halvar_access_form> quenta_halvar_access_form;
  std::unique_ptr<Tquenta_sql_access_form> quenta_sql_access_form;
  // The forms, created when missing (the connection strings from the
  // secret store of the per-user folder).
  Tquenta_halvar_access_form& halvar_form();
  Tquenta_sql_access_form& process_form();
  // Table that takes exported simulated spectra (columns "380" .. "1700").
  std::string process_export_table = "Spectra";
  // The translation table between process-database spectrum names (column
  // 0) and the configuration's spectrum names (column 1); row 0 holds
  // "Quenta name", "QUOR name". None until it is needed.
  std::unique_ptr<sprachen> didavevadev_spectrum_nicknames;
  // The position index the production-table exports write.
  int quenta_halvar_position_index = 0;
  // Shows a form (modal: waits until the person closes it); installed by
  // programs with windows. Without them the forms are not shown.
  std::function<void(Tquenta_sql_access_form&, bool modal)> show_process_form;
  std::function<void(Tquenta_halvar_access_form&, bool modal)> show_halvar_form;

  bool production_table_form_exists() override { return quenta_halvar_access_form != nullptr; }
  bool production_table_fill_field(int plate, int position, const std::string& light_source, const std::string& head,
                                   Tgeneric_y_field& field, std::string* error) override;
  bool production_table_save_field(int plate, int position, float x, float y, const std::string& light_source,
                                   const std::string& head, const std::function<float(float)>& value,
                                   std::string* error) override;
  bool process_database_form_exists() override { return quenta_sql_access_form != nullptr; }
  bool process_database_fill_field(const std::string& load_id, int position_x, int position_y, int run_id,
                                   const std::string& spectrum_name, Tgeneric_y_field& field,
                                   std::string* error) override;
  bool process_database_save_field(const std::string& spectrum_name, const std::function<float(float)>& value,
                                   std::string* error) override;
};

// ----- the engine's operations on the two customer databases -----

// "thin process translation table.bin" in the per-user folder.
std::string didavevadev_translation_file();
// The translation table, created when missing (loaded from its file when
// that exists, else the header row alone).
sprachen& didavevadev_translation_table(TVEXOR_98_main& m);
// Deletes the file and frees the table.
void delete_didavevadev_translation_table(TVEXOR_98_main& m);
// Enters one translation (process-database name, configuration spectrum
// name) and saves the table: the row of that configuration name gets the
// new process-database name; otherwise the row of that process-database
// name (appended when missing) gets the configuration name.
bool set_thin_process_spectrum_nickname(TVEXOR_98_main& m, const std::string& didavevadev_name,
                                        const std::string& configuration_name);
// The process-database name of a configuration spectrum (the name itself
// when the table has none).
std::string didavevadev_name_of(TVEXOR_98_main& m, const std::string& configuration_name);
// The plate number from the sample description: 0 unless sample name and
// index are merged and the description has more than 5 characters; else
// its last six characters without leading zeros as an integer (0 when they
// are not one, or negative).
int get_sample_index(const TVEXOR_98_main& m);
int get_position_index(const TVEXOR_98_main& m);
// Creates the process-database form when needed (its connection text from
// the program setting) and connects it.
bool thin_process_connect(TVEXOR_98_main& m, std::string* error = nullptr);
// The form lists the spectra rows whose LoadId contains the sample
// description (a bound LIKE pattern), ordered by timestamp, and is shown.
bool thin_process_database_select_sample(TVEXOR_98_main& m, std::string* error = nullptr);
// The search text is asked ("SQL database search"), becomes the sample
// description, and the form lists the rows whose LoadId contains it and
// is shown modally; then the connection text goes back to the settings
// and the engine recalculates.
bool select_spectra_from_zeiss_database(TVEXOR_98_main& m, const std::string& search);
// The process-database form shown modally (the person loads spectra
// there), then as above.
bool import_all_spectra_from_zeiss_database(TVEXOR_98_main& m);
// The production-table form connected and shown modally.
bool import_all_spectra_from_zeiss_halvar_database(TVEXOR_98_main& m);
// Every non-ellipsometry spectrum's measured (simulated) spectrum into the
// production table: plate get_sample_index, position get_position_index,
// the sample position, light source "---".
bool export_spectra_to_zeiss_halvar_database(TVEXOR_98_main& m, bool simulated);
// "Load spectra" of the production-table form: the selected row's plate,
// position and light source read into every spectrum; the sample becomes
// "Plate: <plate>, Pos.: <position>" at the row's x and y; the grid keeps
// its query and row.
bool load_spectra_of_selected_pane_and_position(TVEXOR_98_main& m, Tquenta_halvar_access_form& form);
// "Load all spectra for selected LoadId and position" of the process form:
// the selected measurement (load id, rounded positions, run) into every
// spectrum; the sample becomes the load id at those positions.
bool load_spectra_of_selected_pane_and_position(TVEXOR_98_main& m, Tquenta_sql_access_form& form);
