#include "engine/config_db_engine.h"

#include <cmath>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/sql_connection.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_formats.h"

namespace {

// The generation question of a store: above 0 and not above the program's
// own; cancelled or unattended, the current generation.
float ask_generation() {
  const number_range generations{.minimum = 0.0, .maximum = current_object_generation, .minimum_excluded = true};
  const auto v = ask_single("Object generation", "Enter object generation for the database item: ",
                            trim(single_to_string(program_object_version, 5, 2)), generations);
  return v ? *v : program_object_version;
}

void remove_quietly(const std::string& file) {
  std::error_code ec;
  if (!file.empty()) std::filesystem::remove(file, ec);
}

}  // namespace

bool save_configuration_to_current_record(TVEXOR_98_main& m, long long idx, bool ask, bool overwrite) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  if (ask && !user_interaction_service().confirm(
                 "Save to database ...",
                 "Save configuration to database record, eventually overwriting an existing configuration?", false))
    return false;
  const float generation = ask_generation();
  generation_override stamp(generation);
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty()) return false;
  bool ok = m.save_configuration_file(file);
  std::string read_error;
  const auto bytes = ok ? read_file_text(file, configuration_file_limit, &read_error) : std::nullopt;
  remove_quietly(file);
  if (!bytes) {
    show_error_message("The configuration could not be written for the database." +
                       (read_error.empty() ? std::string() : " " + read_error));
    return false;
  }
  const quor_texts texts{m.sql_database_name, m.sql_database_description, m.sql_database_tags,
                         m.sql_database_materials};
  std::string error;
  ok = db.store_configuration(idx, *bytes, generation, overwrite ? &texts : nullptr, &error);
  if (!ok) show_error_message("The configuration was not stored in the database: " + error);
  return ok;
}

std::optional<long long> generate_new_record_and_save(TVEXOR_98_main& m) {
  std::string error;
  const auto idx = m.MySQL_database_window->generate_new_record(&error);
  if (!idx) {
    show_error_message("No new database record: " + error);
    return std::nullopt;
  }
  if (!save_configuration_to_current_record(m, *idx, false, true)) return std::nullopt;
  return idx;
}

bool load_from_record(TVEXOR_98_main& m, long long idx) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  if (!db.connection()) return false;
  const auto row = db.configuration_row(idx);
  const auto data = db.configuration_data(idx);
  if (!row || !data) {
    show_error_message("Problem: No configuration content found in database.");
    return false;
  }
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty() || !save_file_atomically(file, *data)) {
    remove_quietly(file);
    return false;
  }
  if (db.connection() == &db.Ado_Connection) {
    // SQL Server: the load is handed to the main window's view command,
    // which this button carries out at once.
    db.sql_load_row = *row;
    m.view_command = "SQL_load " + file;
    const bool ok = process_sql_load_command(m, m.view_command);
    m.view_command.clear();
    if (ok) m.caption = m.view_command_info;
    m.view_command_info.clear();
    return ok;
  }
  m.history_snapshot();
  const bool ok = m.load_configuration_file(file);
  remove_quietly(file);
  if (!ok) return false;
  m.caption = application_name() + "   MySQL import: " + row->filename;
  m.sql_database_name = row->filename;
  m.sql_database_description = row->description;
  m.sql_database_tags = row->tag;
  m.sql_database_materials = row->material;
  db.database_configuration_idx = idx;
  return true;
}

bool load_sql_database_configuration_by_index(TVEXOR_98_main& m, long long idx) {
  if (!m.MySQL_database_window->connection()) {
    show_error_message("The configuration of database row " + std::to_string(idx) +
                       " was not loaded: no configuration database is connected.");
    return false;
  }
  return load_from_record(m, idx);
}

bool process_sql_load_command(TVEXOR_98_main& m, const std::string& command) {
  if (command.size() <= 9 || command.rfind("SQL_load", 0) != 0) return false;
  const std::string file = command.substr(9);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  Tconfig_db_access& db = *m.MySQL_database_window;
  const bool ok = m.load_configuration_file(file);
  remove_quietly(file);
  if (!ok) return false;
  m.history_snapshot();
  const quor_row row = db.sql_load_row.value_or(quor_row{});
  m.view_command_info = application_name() + "   SQL import: " + row.filename;
  m.sql_database_name = row.filename;
  m.sql_database_description = row.description;
  m.sql_database_tags = row.tag;
  m.sql_database_materials = row.material;
  db.database_configuration_idx = db.sql_load_row ? row.idx : -1;
  db.sql_load_row.reset();
  return true;
}

bool take_database_material(TVEXOR_98_main& m, const std::string& name) {
  if (!m.the_df_list || name.empty()) return false;
  return m.the_df_list->database_import_sql(name);
}

bool take_database_layer_stack(TVEXOR_98_main& m, long long idx, Tlayer_controller* replace) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  if (!db.connection() || !m.stacks) return false;
  std::string description;
  for (const auto& r : db.show_all_layer_stacks())
    if (r.idx == idx) description = r.description;
  const auto data = db.layer_stack_data(idx);
  if (!data) return false;
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty() || !save_file_atomically(file, *data)) {
    remove_quietly(file);
    return false;
  }
  // Materials named by the stack come from the SQL tables for the duration.
  struct sql_switch {
    bool before = use_sql_database;
    sql_switch() { use_sql_database = true; }
    ~sql_switch() { use_sql_database = before; }
  } switch_on;
  bool ok = false;
  if (replace) {
    ok = replace->import_binary_as_stack(file, false, true, false);
    if (ok) replace->update_after_loading();
  } else {
    ok = m.stacks->append_new_layer_stack_from_file(file, description) != nullptr;
  }
  remove_quietly(file);
  return ok;
}

namespace {

// One stored spectrum into the measured data of every spectrum of its probe
// head's name; the last of several rows of one probe head stays.
bool load_stored_spectrum(TVEXOR_98_main& m, const stored_spectrum& row) {
  bool ok = true;
  for (int i = 0; m.the_spectra && i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(i);
    if (upper_case(s->object_name) != upper_case(row.probehead)) continue;
    if (row.spc.empty()) continue;  // no stored data: the spectrum keeps its own
    auto data = read_spc_bytes(reinterpret_cast<const std::uint8_t*>(row.spc.data()), row.spc.size(),
                               spc_subfile_choice::given);
    // The row names the unit of its positions where the stored file does not.
    if (data.data && !data.data->x_unit)
      if (const spec_unit_type unit = unit_from_string(row.unit); unit != spec_unit_type::none)
        data.data->x_unit = unit;
    // Stored data are the spectrum's own, taken back as they were saved.
    if (!s->take_measured_data(data, false)) ok = false;
    data.messages.show();
  }
  return ok;
}

}  // namespace

std::optional<long long> save_sample_and_spectra_to_database(TVEXOR_98_main& m) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  std::vector<stored_spectrum> spectra;
  if (m.the_spectra)
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      const Tgeneric_y_field& e = *s->experiment;
      spectrum_record r;
      r.min = e.min;
      r.max = e.max;
      r.values = e.values();
      r.unit = e.spectral_unit;
      stored_spectrum row;
      row.probehead = s->object_name;
      row.unit = unitstring_from_unit(e.spectral_unit);
      row.no_points = r.no_points();
      row.minimum = r.min;
      row.maximum = r.max;
      const auto spc = spc_file_bytes(r);
      row.spc.assign(spc.begin(), spc.end());
      spectra.push_back(std::move(row));
    }
  std::string error;
  const auto position = db.save_sample_and_spectra(m.sample_description, db.sample_description_editor,
                                                   m.sample_position_x, m.sample_position_y, m.sample_position_z,
                                                   db.sample_state_index, db.tag_editor, spectra, &error);
  if (!position) {
    db.last_error = error;
    return std::nullopt;
  }
  db.sample_position_idx = *position;
  return position;
}

bool load_sample_and_spectra_from_database(TVEXOR_98_main& m, long long position_idx, std::optional<int> state) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  const auto position = db.sample_position(position_idx);
  if (!position) return false;
  std::string sample_name;
  for (const auto& s : db.show_all_samples())
    if (s.idx == position->sample_idx) sample_name = s.name;
  m.sample_position_x = position->x;
  m.sample_position_y = position->y;
  m.sample_position_z = position->z;
  m.sample_description = sample_name;
  bool ok = true;
  for (const stored_spectrum& row : db.position_spectra(position_idx, state)) ok = load_stored_spectrum(m, row) && ok;
  m.sample_description_has_changed();
  return ok;
}

bool take_stored_spectrum(TVEXOR_98_main& m, long long spectrum_idx) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  sql_connection* c = db.connection();
  if (!c) return false;
  const auto rows = c->query("SELECT sample_position_idx FROM spectrum WHERE idx = ?", {spectrum_idx}, &db.last_error);
  if (!rows || rows->rows.empty()) return false;
  const long long position = rows->value(0, "sample_position_idx").toLongLong();
  for (const stored_spectrum& row : db.position_spectra(position))
    if (row.idx == spectrum_idx) return load_stored_spectrum(m, row);
  return false;
}

std::vector<std::string> result_column_names(TVEXOR_98_main& m) {
  std::vector<std::string> names;
  const int fp = m.the_fit_parameters ? m.the_fit_parameters->item_count() : 0;
  for (int i = 1; i <= fp; ++i) names.push_back("fp" + std::to_string(i));
  for (int i = 1; i <= m.no_optical_functions(); ++i) names.push_back("of" + std::to_string(i));
  for (int i = 1; i <= m.no_final_numbers(); ++i) names.push_back("fn" + std::to_string(i));
  return names;
}

std::optional<std::string> generate_sql_table_for_fit_results(TVEXOR_98_main& m) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  if (db.database_configuration_idx < 0) {
    show_error_message("Error - configuration must be stored in the database which is not the case.");
    return std::nullopt;
  }
  const std::string table =
      Tconfig_db_access::results_table_name_root(application_name()) + std::to_string(db.database_configuration_idx);
  std::string error;
  if (!db.generate_results_table_by_name(table, result_column_names(m), &error)) {
    db.last_error = error;
    return std::nullopt;
  }
  return table;
}

bool write_fit_results_to_sql_table(TVEXOR_98_main& m) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  // The message as users know it, with the driver's reason after it.
  auto failed = [&db] {
    show_error_message(std::string("Error wrting to SQL database - try again!") +
                       (db.last_error.empty() ? std::string() : "\n\r" + db.last_error));
    return false;
  };
  db.last_error = db.connection() ? "" : "No database is connected.";
  if (!save_sample_and_spectra_to_database(m)) return failed();
  const auto table = generate_sql_table_for_fit_results(m);
  // A configuration not stored in the database was told apart already.
  if (!table) return db.database_configuration_idx < 0 ? false : failed();
  fit_result_row row;
  row.quor_idx = db.database_configuration_idx;
  row.sample = m.sample_description;
  // Positions rounded to whole numbers, halves to even.
  row.position_x = std::lrint(m.sample_position_x);
  row.position_y = std::lrint(m.sample_position_y);
  row.position_z = std::lrint(m.sample_position_z);
  row.position_index = db.sample_position_idx;
  row.sample_state = db.sample_state_index;
  row.operator_name = m.username;
  row.tag = db.tag_editor;
  row.deviation = m.fit_deviation();
  row.fit_quality = m.rating;
  const auto names = result_column_names(m);
  const int fp = m.the_fit_parameters ? m.the_fit_parameters->item_count() : 0;
  const int of = m.no_optical_functions();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    const double v = i <= fp ? m.fit_parameter_value(i)
                     : i <= fp + of ? m.optical_function(i - fp)
                                    : m.final_number_value(i - fp - of);
    row.values.emplace_back(names[k], v);
  }
  std::string error;
  if (!db.write_fit_result(*table, row, &error)) {
    db.last_error = error;
    return failed();
  }
  return true;
}

bool read_fit_results_from_sql_table(TVEXOR_98_main& m, const fit_result_row& row) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  if (row.quor_idx != db.database_configuration_idx) {
    show_error_message("Error: Results table was made for a different configuration. No data are imported!");
    return false;
  }
  m.sample_description = row.sample;
  m.sample_position_x = static_cast<float>(row.position_x);
  m.sample_position_y = static_cast<float>(row.position_y);
  m.sample_position_z = static_cast<float>(row.position_z);
  db.sample_state_index = static_cast<int>(row.sample_state);
  db.sample_position_idx = row.position_index;
  m.username = row.operator_name;
  db.tag_editor = row.tag;
  // The stored values are factor times best value (what fit_parameter_value
  // shows): they go back on that scale, so a write and a read give the
  // same parameters.
  const int fp = m.the_fit_parameters ? m.the_fit_parameters->item_count() : 0;
  for (const auto& [name, value] : row.values) {
    if (name.size() < 3 || name.compare(0, 2, "fp") != 0) continue;
    const int i = std::atoi(name.c_str() + 2);
    if (i >= 1 && i <= fp) m.the_fit_parameters->set_fit_parameter_value_by_index(i - 1, static_cast<float>(value));
  }
  const bool ok = load_sample_and_spectra_from_database(m, row.position_index);
  // The result's whole-number positions stand, whatever the position row holds.
  m.sample_position_x = static_cast<float>(row.position_x);
  m.sample_position_y = static_cast<float>(row.position_y);
  m.sample_position_z = static_cast<float>(row.position_z);
  m.sample_description = row.sample;
  m.sample_description_has_changed();
  return ok;
}
