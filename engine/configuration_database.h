#pragma once
// The configuration database ("SQL database connection"): one connection at
// a time to a MySQL/MariaDB server (profile 1, profile 2 or the demo login),
// to an SQL Server through ODBC, or to the embedded SQLite database of the
// per-user folder. It creates the missing tables at each connection and
// serves the material database of the material list, the layer stacks,
// the stored configurations, the samples with their spectra and the
// fit-results tables.
//
// Values from outside (names, search texts, positions) always travel as
// bound parameters. The one place where a person types SQL on purpose (the
// selection command of the configuration page) runs on a connection of its
// own inside a read-only transaction, so it can show rows but change none.
//
// Passwords and the SQL Server connection string (which may hold one) live
// in the secret store; server, user and database names in the profile
// files "mysql_1.bin" ... of the per-user folder. No password is ever
// written to a log line or a settings file.

#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql_connection.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_database_folder.h"

class secret_store;

// One connection profile of the MySQL/MariaDB server. `server` is a host
// name, "host:port", or the path of a local socket (beginning with "/").
struct mysql_profile {
  std::string server, user, password, database;
  std::string configuration_table;  // "mysql_5.bin": kept, not used
};

// A row of table `material` as the material page shows it.
struct material_list_row {
  long long idx = 0;
  std::string name, type, tag, comment, object_notes;
};

// A row of table `quor`.
struct quor_row {
  long long idx = 0;
  std::string filename, description, tag, material, date;
  float generation = 0.0f;
  long long size = 0;
};

// The texts a configuration carries into its row.
struct quor_texts {
  std::string name, description, tags, materials;
};

// One measured spectrum of a sample: the name of the configuration's
// spectrum (`probehead`), its unit text and its grid and values.
struct stored_spectrum {
  long long idx = 0;
  std::string probehead, unit, tag;
  int sample_state = 1;
  std::int32_t no_points = 0;
  float minimum = 0.0f, maximum = 0.0f;
  std::string spc;  // the SPC file
};

struct sample_row {
  long long idx = 0;
  std::string name, description;
};

// A row of table sample_state: the state number the spectra carry and its
// description.
struct sample_state_row {
  long long idx = 0, state = 0;
  std::string description;
};

struct sample_position_row {
  long long idx = 0, sample_idx = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A fit result as written into the results table of a configuration.
struct fit_result_row {
  long long idx = 0;
  long long quor_idx = 0;
  std::string sample;
  long long position_x = 0, position_y = 0, position_z = 0;
  long long position_index = 0, sample_state = 0;
  std::string operator_name, tag, time;
  double deviation = 0.0;
  std::string fit_quality;
  std::vector<std::pair<std::string, double>> values;  // "fp1", ..., "of1", ..., "fn1", ...
};

// A row of table `layer_stack`.
struct layer_stack_row {
  long long idx = 0;
  std::string description, tag;
};

class Tconfig_db_access : public material_sql_store, public layer_stack_sql_store {
 public:
  Tconfig_db_access();
  ~Tconfig_db_access() override;

  std::string caption = "SQL database connection";

  // ----- settings page -----
  mysql_profile profile1, profile2, demo_login;
  std::string ado_connection_string_editor, ado_default_database_editor;
  std::string ado_results_query;  // "ado3.bin"
  // The connection log; starts with "Not connected yet ...".
  std::vector<std::string> logbook{"Not connected yet ..."};

  // Reads the profiles from the per-user folder (server, user, database
  // from their files; the passwords and the SQL Server connection string
  // from the secret store) and writes them back.
  void read_profiles(const std::string& folder, const secret_store& secrets);
  bool write_profiles(const std::string& folder, secret_store& secrets, std::string* error = nullptr) const;
  // The same with the per-user folder and its secret store: the engine
  // reads them when it starts, the window stores them after it connected.
  void read_stored_profiles();
  bool store_profiles(std::string* error = nullptr) const;

  // ----- connections -----
  sql_connection MySQL_Connection;  // MySQL/MariaDB, or the embedded SQLite database
  sql_connection Ado_Connection;    // SQL Server (ODBC)
  bool mysql_connected() const { return MySQL_Connection.connected(); }
  bool ado_connected() const { return Ado_Connection.connected(); }
  // The connection the operations use: MySQL first, else SQL Server; none
  // when neither is connected.
  sql_connection* connection();
  bool demo = false;  // the demo connection browses read-only

  bool mysql_connect_1() { return mysql_connect(profile1, false); }
  bool mysql_connect_2() { return mysql_connect(profile2, false); }
  bool demo_connect() { return mysql_connect(demo_login, true); }
  bool mysql_connect(const mysql_profile& profile, bool demo_flag);
  bool ado_connect();
  // The embedded database: an SQLite file (the per-user default when empty).
  bool local_connect(const std::string& file = {});
  static std::string default_local_file();
  void disconnect();
  // Creates the missing tables on the connected server. On MySQL/MariaDB
  // they store texts as utf8mb4 (any name: "α-Si", "TiO₂"); tables of this
  // program found in latin1 are converted after the user agreed (the
  // question's default, for engines nobody watches, is no: they stay).
  bool generate_tables(std::string* error = nullptr);
  // The program's tables of the MySQL/MariaDB database that still store
  // texts as latin1 (none on other servers).
  std::vector<std::string> latin1_tables();
  // Told after every connection change (the window rereads its pages).
  std::function<void()> connection_changed;
  // Told after rows were added from outside the window (drops onto its grids).
  std::function<void()> contents_changed;

  // ----- materials (the material database of the material list) -----
  bool sql_connected() override { return connection() != nullptr; }
  bool material_exists(const std::string& name) override;
  std::string object_type(const std::string& name) override;
  std::optional<stored_material> read_material(const std::string& name, std::string* error) override;
  bool write_material(const stored_material& m, std::string* error) override;
  // The material page: every row, or the rows whose tag or name is LIKE
  // "%" + text + "%" (keyword and category search).
  std::vector<material_list_row> show_all_materials();
  std::vector<material_list_row> search_materials(const std::string& text);
  // The picture of a material row (empty when there is none).
  std::string material_picture(long long material_idx);

  // ----- layer stacks -----
  // Appends a stack (its binary stack file) as a new row; the row's idx.
  std::optional<long long> store_layer_stack(const std::string& description, const std::string& tag,
                                             const std::string& data, std::string* error = nullptr) override;
  std::vector<layer_stack_row> show_all_layer_stacks();
  std::optional<std::string> layer_stack_data(long long idx, std::string* error = nullptr);

  // ----- configurations (table quor with quor_blob) -----
  // A new, empty row (SQL Server: sample_index 0, generation 1.0, size 0); its idx.
  std::optional<long long> generate_new_record(std::string* error = nullptr);
  // Stores a configuration file into row idx: its quor_blob row (made or
  // replaced) and the row's generation, date and size; with `texts` each
  // non-empty text replaces filename, description, tag, material. One
  // transaction: false means nothing was stored.
  bool store_configuration(long long idx, const std::string& file_bytes, float generation, const quor_texts* texts,
                           std::string* error = nullptr);
  // The stored configuration file of row idx; none when the row holds none.
  std::optional<std::string> configuration_data(long long idx, std::string* error = nullptr);
  std::optional<quor_row> configuration_row(long long idx);
  std::vector<quor_row> show_all_configurations();
  // Rows whose tag, description or material is LIKE "%" + text + "%".
  std::vector<quor_row> search_configurations(const std::string& text);
  // A new row with the four texts of row idx (no stored file); its idx.
  std::optional<long long> duplicate_record(long long idx, std::string* error = nullptr);
  // The selection command a person typed: run on a connection of its own
  // in a read-only transaction (MySQL/MariaDB and the local database; not
  // applied on SQL Server). The rows it returns.
  std::optional<sql_rows> apply_sql_selection(const std::string& statement, std::string* error = nullptr);

  // ----- samples, positions and spectra -----
  bool sample_exists(const std::string& name) { return sample_index(name) != 0; }
  long long sample_index(const std::string& name);
  bool sample_position_exists(const std::string& name, float x, float y, float z) {
    return sample_position_index(name, x, y, z) != 0;
  }
  long long sample_position_index(const std::string& name, float x, float y, float z);
  // Saves the sample (made when missing; an existing one keeps its
  // description), its position (made when missing) and one spectrum row
  // with its blob per spectrum, in one transaction. The position's idx.
  std::optional<long long> save_sample_and_spectra(const std::string& sample_name, const std::string& description,
                                                   float x, float y, float z, int sample_state,
                                                   const std::string& tag, const std::vector<stored_spectrum>& spectra,
                                                   std::string* error = nullptr);
  // The spectrum rows of a position (of one state when given), in the
  // order they were stored, with their SPC files.
  std::vector<stored_spectrum> position_spectra(long long position_idx, std::optional<int> state = std::nullopt);
  std::vector<sample_row> show_all_samples();
  std::vector<sample_row> search_samples(const std::string& keyword);  // description LIKE
  std::vector<sample_position_row> sample_positions(long long sample_idx);
  std::optional<sample_position_row> sample_position(long long position_idx);
  std::vector<stored_spectrum> search_spectra(const std::string& keyword);  // tag LIKE
  std::vector<sample_state_row> sample_states();
  // The description of the sample_state row whose state is `state` (empty
  // when there is none).
  std::string sample_state_description(long long state);

  // ----- fit results -----
  // application name + "_results_"
  static std::string results_table_name_root(const std::string& application);
  // Creates the results table when missing (on every server; the names
  // must be plain names).
  bool generate_results_table_by_name(const std::string& table, const std::vector<std::string>& column_names,
                                      std::string* error = nullptr);
  bool write_fit_result(const std::string& table, const fit_result_row& row, std::string* error = nullptr);
  std::vector<fit_result_row> read_fit_results(const std::string& table, std::string* error = nullptr);

  // ----- the engine's link to the database -----
  // idx of the row the configuration came from (-1: none).
  long long database_configuration_idx = -1;
  // The row whose configuration waits in the main window's "SQL_load" command.
  std::optional<quor_row> sql_load_row;
  int sample_state_index = 1;
  long long sample_position_idx = 0;
  std::string tag_editor;                  // "Spectrum tags:"
  std::string sample_description_editor;   // "Sample description:"

  // The last error of an operation (database client text), empty after success.
  std::string last_error;

 private:
  void log(const std::string& line) { logbook.push_back(line); }
  std::vector<material_list_row> material_rows(const std::optional<sql_rows>& rows);
  std::vector<quor_row> quor_rows(const std::optional<sql_rows>& rows);
  std::vector<stored_spectrum> spectrum_rows(const std::optional<sql_rows>& rows, bool with_data);
  // A writable connection (not the read-only demo).
  sql_connection* writable(std::string* error);
  // Updates the first row of `table` whose `ref` column is `key`, or inserts one.
  bool put_blob(sql_connection& c, const std::string& table, const std::string& ref, const std::string& data_column,
                long long key, const std::string& bytes, std::string* error);
};

// The fixed parts of a result (as the database gave them) and the blob
// helpers that the other units of the database use.
QVariant sql_blob(const std::string& bytes);
std::string sql_bytes(const QVariant& v);
std::string sql_text(const QVariant& v);
