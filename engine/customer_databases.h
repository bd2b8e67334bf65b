#pragma once
// The customer's two databases, reached through ODBC (SQL Server in
// production):
//
// The production table `Halvar` (Tquenta_halvar_access_form, "Quenta Halvar
// database table"): one row per measured spectrum of one head at one
// position of one plate: PlateNo, Position (integers), PositionX, PositionY
// (floating point), LightSource, HeadNo (text), MeasDate, and the 265
// spectral columns "380", "385", ..., "1700" (nm). A row's spectrum is the
// first run of consecutive non-empty spectral columns from "380" upwards (a
// stored 0 is a value; an empty column ends the run).
//
// The process database (Tquenta_sql_access_form, "DidaVevadev SQL database
// access"): table `Spectra` (Id, Timestamp, LoadId, ResultName,
// MeasPointIndex, LongitudinalPositionMm, LateralPositionMm, ..., Run_Id,
// ResultId, Values) with the wavelength lists of table `WavelengtsArrays`
// (ResultID without curly brackets, Run_ID, Wavelengths); values and
// wavelengths are semicolon-separated lists.
//
// Keys and texts always travel as bound parameters. The SQL a person types
// into a form runs on a connection of its own inside a transaction that is
// read-only (MySQL/MariaDB) or always rolled back (SQL Server), so it shows
// rows but changes nothing. Connection strings (which may hold a password)
// live in the secret store, never in a settings file or a log.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sql_connection.h"

class Tgeneric_y_field;
class secret_store;

// The spectral columns of the production table: 380, 385, ..., 1700.
std::vector<int> halvar_wavelengths();
// A spectral column name as SQL text in the dialect ([380] or `380`).
std::string quoted_column(sql_dialect dialect, const std::string& name);

// The run of a row's spectrum: the start wavelength and the values; no
// values when the row has no filled spectral column.
struct halvar_spectrum {
  int start_nm = 380;
  std::vector<float> values;
};
halvar_spectrum halvar_spectrum_of(const sql_rows& rows, std::size_t row);

// One row of the production table as the station groups them.
struct halvar_record {
  int plate = 0, position = 0;
  double position_x = 0.0, position_y = 0.0;
  std::string light_source, head, meas_date;
};

// Runs typed SQL on a connection of its own, changing nothing.
std::optional<sql_rows> run_typed_sql(const sql_connection_settings& settings, const std::string& statement,
                                      std::string* error);

class Tquenta_halvar_access_form {
 public:
  std::string caption = "Quenta Halvar database table";
  std::string connection_string_editor;
  std::string sql_command_editor =
      "select * from Halvar\n\rwhere ((PlateNo=0) and (Position=22) and (LightSource='D65') and (HeadNo='Tr'))";
  sql_connection Quenta_halvar_sql_connection;
  // The rows the grid shows and the statement that gave them.
  std::string query_text = "select * from Halvar";
  sql_rows query_rows;
  int current_row = 0;
  bool connected() const { return Quenta_halvar_sql_connection.connected(); }

  // Creation: the connection string from the secret store; closing writes it back.
  void form_create(const secret_store& secrets);
  bool form_close(secret_store& secrets, std::string* error = nullptr) const;

  // Connects with the editor's connection string (nothing when connected
  // or when the text is empty) and shows the query's rows.
  bool connect_to_halvar(std::string* error = nullptr);
  void disconnect_from_halvar();
  // The typed command (read-only); "Select * from Halvar".
  bool execute_sql_command(std::string* error = nullptr);
  bool show_all(std::string* error = nullptr);

  // Fills the field from the unique row of the four keys (unchanged with
  // none or several, or with a row without spectral values). False with
  // *error on a database error; false without error when no unique row.
  bool fill_field(int plate, int position, const std::string& light_source, const std::string& head,
                  Tgeneric_y_field& field, std::string* error = nullptr);
  // Appends a row: keys, positions, now, and the spectrum at every 5 nm.
  bool save_field(int plate, int position, float x, float y, const std::string& light_source,
                  const std::string& head, const std::function<float(float)>& value, std::string* error = nullptr);
  // Keys of the current grid row.
  std::optional<halvar_record> selected_record() const;
};

class Tquenta_sql_access_form {
 public:
  std::string caption = "DidaVevadev SQL database access";
  std::string connection_string_editor;
  std::string sql_command_editor = "select top 100 * from spectra\n\rorder by timestamp desc";
  std::string loadId_editor;
  sql_connection Quenta_sql_connection;
  std::string query_text = "select top 100 * from spectra\n\rorder by timestamp desc";
  sql_rows query_rows;
  int current_row = 0;
  bool connected() const { return Quenta_sql_connection.connected(); }
  // The activity log (at most 1000 lines; then the newest 999 stay).
  std::deque<std::string> activities;
  void activity_message(const std::string& text);
  // Translation of an engine spectrum name into a result name (the
  // engine's translation table); the name itself without one.
  std::function<std::string(const std::string&)> translate_spectrum_name;

  void form_create(const secret_store& secrets);
  bool form_close(secret_store& secrets, std::string* error = nullptr) const;
  bool connect_to_quenta(std::string* error = nullptr);
  void disconnect_from_database();

  bool show_all(std::string* error = nullptr);
  bool show_all_loadids(std::string* error = nullptr);
  bool show_top100(std::string* error = nullptr);
  bool show_top100_loadids(std::string* error = nullptr);
  bool search_loadid(std::string* error = nullptr);
  // The rows whose LoadId contains the text (bound LIKE pattern), by timestamp.
  bool search_loadid_containing(const std::string& text, std::string* error = nullptr);
  bool execute_sql_command(std::string* error = nullptr);

  bool fill_field(const std::string& load_id, int position_x, int position_y, int run_id,
                  const std::string& spectrum_name, Tgeneric_y_field& field, std::string* error = nullptr);
  // Appends the spectrum at every 5 nm to `table` (columns "380" .. "1700").
  bool save_field(const std::string& table, const std::function<float(float)>& value, std::string* error = nullptr);

  // The production-table road of the station runs on this form's connection.
  std::optional<std::vector<halvar_record>> halvar_records(std::string* error = nullptr);
  long long halvar_count(std::string* error = nullptr);
  bool delete_halvar_rows(int plate, int position, std::string* error = nullptr);

 private:
  bool grid_query(const std::string& sql, const std::vector<QVariant>& values, const std::string& log,
                  std::string* error);
};

// The spectrum of a process-database record from its value and wavelength
// lists: the grid from the first to the last wavelength with the smallest
// interval as step (at most 10000 points), linearly interpolated. Nothing
// (with the zero-interval message) when the smallest interval is not above 0.
struct xy_resampled {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
};
std::optional<xy_resampled> resample_wavelength_lists(const std::string& wavelengths, const std::string& values);
