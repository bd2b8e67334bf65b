/*
 * Fetches and stores spectra in the two customer databases and keeps the rows that the two forms'
 * grids show. Each form takes its connection text from the secret store in form_create, which must
 * run before connecting, since an empty text stops the connect functions. A grid command replaces
 * statement, rows and current row together, and only after its query succeeded. The fill_field and
 * save_field functions leave the grid alone and open the connection themselves when needed.
 * Reading ends in an evenly spaced nanometer grid, built from spectral columns in one database and
 * from resampled text lists in the other. Typed SQL goes through run_typed_sql instead of the
 * form's connection.
 */
#include "engine/customer_databases.h"

#include <QDateTime>
#include <cmath>

#include "core/error_text.h"
#include "core/secret_store.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "spectra/spectrum.h"

namespace {

// Keys in the secret store. Loading, storing and removing must use the same text; with a changed
// key, form_create would no longer find an entry stored earlier.
const char* const halvar_secret = "Quenta Halvar connection string";
const char* const process_secret = "DidaVevadev connection string";

// Qt reads the std::string as UTF-8, so text has to be UTF-8 before it is bound to a statement.
QVariant text_value(const std::string& s) { return QVariant(QString::fromStdString(s)); }

// Empty: a missing value (NULL) or a text that reads as empty.
bool empty_cell(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }

sql_connection_settings odbc_settings(const std::string& connection_string) {
  sql_connection_settings s;
  s.kind = sql_driver_kind::odbc;
  s.odbc_connection_string = connection_string;
  return s;
}

}  // namespace

// (1700 - 380) / 5 + 1 = 265 entries in ascending order. Both save_field functions build their
// column list from it.
std::vector<int> halvar_wavelengths() {
  std::vector<int> w;
  for (int nm = 380; nm <= 1700; nm += 5) w.push_back(nm);
  return w;
}

// The spectral columns have names made of digits. Unquoted, 380 would be read as the number 380
// and not as a column.
std::string quoted_column(sql_dialect dialect, const std::string& name) {
  switch (dialect) {
    case sql_dialect::sql_server: return "[" + name + "]";
    case sql_dialect::mysql: return "`" + name + "`";
    case sql_dialect::sqlite: return "\"" + name + "\"";
  }
  return name;
}

// Example: 380 and 385 empty, 390 = 0.1, 395 = 0.2, 400 empty gives start_nm 390 and the values
// 0.1, 0.2; whatever stands from 405 on is ignored. In a row with no spectral value the search
// stops at 1700 and the list stays empty, which is what callers test.
halvar_spectrum halvar_spectrum_of(const sql_rows& rows, std::size_t row) {
  halvar_spectrum s;
  int nm = 380;
  auto cell = [&](int wavelength) { return rows.value(row, std::to_string(wavelength)); };
  while (nm < 1700 && empty_cell(cell(nm))) nm += 5;
  s.start_nm = nm;
  // Ending at the first gap keeps value i at start_nm + 5 * i, so fill_field can work out the
  // range from the number of values alone.
  for (int w = nm; w <= 1700 && !empty_cell(cell(w)); w += 5) s.values.push_back(cell(w).toFloat());
  return s;
}

// The separate connection keeps the read-only mode and the rolled-back transaction away from the
// form's own connection, which must still be able to insert and delete.
std::optional<sql_rows> run_typed_sql(const sql_connection_settings& settings, const std::string& statement,
                                      std::string* error) {
  sql_connection own;
  if (!own.open(settings, error)) return std::nullopt;
  switch (own.dialect()) {
    case sql_dialect::sqlite:
      if (!own.execute("PRAGMA query_only = ON", {}, error)) return std::nullopt;
      return own.query(statement, {}, error);
    case sql_dialect::mysql: {
      // The session setting covers every later transaction of this connection, and the next
      // statement opens the one the typed command runs in.
      if (!own.execute("SET SESSION TRANSACTION READ ONLY", {}, error)) return std::nullopt;
      if (!own.execute("START TRANSACTION READ ONLY", {}, error)) return std::nullopt;
      auto rows = own.query(statement, {}, error);
      // Runs whether or not the query succeeded, and without the error pointer, so that a failing
      // rollback can't overwrite the query's message.
      own.execute("ROLLBACK");
      return rows;
    }
    case sql_dialect::sql_server: {
      // SQL Server has no read-only transaction: whatever the statement
      // does is rolled back.
      if (!own.begin(error)) return std::nullopt;
      // The result is kept in a variable, because the transaction has to be rolled back before the
      // function returns.
      auto rows = own.query(statement, {}, error);
      own.rollback();
      return rows;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The production table
// ---------------------------------------------------------------------------

void Tquenta_halvar_access_form::form_create(const secret_store& secrets) {
  // With no stored entry the editor is empty, which connect_to_halvar takes as nothing to connect
  // to.
  connection_string_editor = secrets.load(halvar_secret).value_or("");
}

bool Tquenta_halvar_access_form::form_close(secret_store& secrets, std::string* error) const {
  // An emptied editor removes the entry, so a connection string the person deleted does not come
  // back at the next form_create.
  return connection_string_editor.empty() ? secrets.remove(halvar_secret, error)
                                          : secrets.store(halvar_secret, connection_string_editor, error);
}

bool Tquenta_halvar_access_form::connect_to_halvar(std::string* error) {
  // An open connection is left as it is: the query is not run again, and the grid keeps its rows
  // and selected row.
  if (connected()) return true;
  if (connection_string_editor.empty()) return false;
  if (!Quenta_halvar_sql_connection.open(odbc_settings(connection_string_editor), error)) return false;
  // query_text outlives a disconnect, so connecting again brings back the view that was shown
  // last, now with the first row selected.
  auto rows = Quenta_halvar_sql_connection.query(query_text, {}, error);
  if (rows) query_rows = std::move(*rows);
  current_row = 0;
  return rows.has_value();
}

void Tquenta_halvar_access_form::disconnect_from_halvar() {
  Quenta_halvar_sql_connection.close();
  query_rows = {};
  current_row = 0;
}

bool Tquenta_halvar_access_form::execute_sql_command(std::string* error) {
  if (!connected()) return false;
  // Uses the settings of the form's connection and not the editor's text, which the person may
  // have changed since connecting.
  auto rows = run_typed_sql(Quenta_halvar_sql_connection.settings(), sql_command_editor, error);
  if (!rows) return false;
  // Reached only after success; a failing command leaves the old statement and rows in the grid.
  query_text = sql_command_editor;
  query_rows = std::move(*rows);
  current_row = 0;
  return true;
}

bool Tquenta_halvar_access_form::show_all(std::string* error) {
  if (!connected()) return false;
  auto rows = Quenta_halvar_sql_connection.query("Select * from Halvar", {}, error);
  if (!rows) return false;
  query_text = "Select * from Halvar";
  query_rows = std::move(*rows);
  current_row = 0;
  return true;
}

bool Tquenta_halvar_access_form::fill_field(int plate, int position, const std::string& light_source,
                                            const std::string& head, Tgeneric_y_field& field, std::string* error) {
  // Opens the connection directly instead of through connect_to_halvar, which would also run the
  // grid query and replace the rows on show.
  if (!connected() && !Quenta_halvar_sql_connection.open(odbc_settings(connection_string_editor), error))
    return false;
  const auto rows = Quenta_halvar_sql_connection.query(
      "select * from Halvar\n\rwhere ((PlateNo=?)\n\rand (Position=?)\n\rand (LightSource=?)\n\rand (HeadNo=?))",
      {plate, position, text_value(light_source), text_value(head)}, error);
  if (!rows) return false;
  // Several rows for the same four keys count as no match, because nothing tells which one is
  // meant. *error is not set here.
  if (rows->rows.size() != 1) return false;
  const halvar_spectrum s = halvar_spectrum_of(*rows, 0);
  // A row without any spectral value leaves the field as it was.
  if (s.values.empty()) return false;
  // The end follows from the count: start 390 with 3 values gives 390 + 5 * 2 = 400 nm.
  const auto n = static_cast<std::int32_t>(s.values.size());
  field.set_range(static_cast<float>(s.start_nm), static_cast<float>(s.start_nm + 5 * (n - 1)), n,
                  spec_unit_type::nanometer);
  field.set_values(s.values);
  return true;
}

bool Tquenta_halvar_access_form::save_field(int plate, int position, float x, float y,
                                            const std::string& light_source, const std::string& head,
                                            const std::function<float(float)>& value, std::string* error) {
  if (!connected() && !Quenta_halvar_sql_connection.open(odbc_settings(connection_string_editor), error))
    return false;
  const sql_dialect d = Quenta_halvar_sql_connection.dialect();
  std::string columns = "PlateNo, Position, PositionX, PositionY, LightSource, HeadNo, MeasDate";
  std::string marks = "?, ?, ?, ?, ?, ?, ?";
  // These seven values stand in the order of the column names above. The loop then extends names,
  // marks and values together, giving 272 of each; a new key column has to be added in all three
  // places.
  std::vector<QVariant> values = {plate, position, static_cast<double>(x), static_cast<double>(y),
                                  text_value(light_source), text_value(head), QDateTime::currentDateTime()};
  for (int nm : halvar_wavelengths()) {
    columns += ", " + quoted_column(d, std::to_string(nm));
    marks += ", ?";
    // The callback takes a wave number in 1/cm, and 1e7 / nm converts: 500 nm is asked for as
    // 20000.
    values.push_back(static_cast<double>(value(1e7f / static_cast<float>(nm))));
  }
  return Quenta_halvar_sql_connection.execute("INSERT INTO Halvar (" + columns + ") VALUES (" + marks + ")", values,
                                              error);
}

std::optional<halvar_record> Tquenta_halvar_access_form::selected_record() const {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. After a disconnect the row list is empty, so there is no record either.
  if (current_row < 0 || static_cast<std::size_t>(current_row) >= query_rows.rows.size()) return std::nullopt;
  const auto r = static_cast<std::size_t>(current_row);
  halvar_record h;
  h.plate = query_rows.value(r, "PlateNo").toInt();
  h.position = query_rows.value(r, "Position").toInt();
  h.position_x = query_rows.value(r, "PositionX").toDouble();
  h.position_y = query_rows.value(r, "PositionY").toDouble();
  h.light_source = query_rows.value(r, "LightSource").toString().toStdString();
  h.head = query_rows.value(r, "HeadNo").toString().toStdString();
  return h;
}

// ---------------------------------------------------------------------------
// The process database
// ---------------------------------------------------------------------------

void Tquenta_sql_access_form::activity_message(const std::string& text) {
  activities.push_back(text);
  // The 1001st line drops the two oldest and leaves 999, so a full log is trimmed at every second
  // message and not at each one.
  if (activities.size() > 1000)
    while (activities.size() > 999) activities.pop_front();
}

void Tquenta_sql_access_form::form_create(const secret_store& secrets) {
  connection_string_editor = secrets.load(process_secret).value_or("");
}

bool Tquenta_sql_access_form::form_close(secret_store& secrets, std::string* error) const {
  return connection_string_editor.empty() ? secrets.remove(process_secret, error)
                                          : secrets.store(process_secret, connection_string_editor, error);
}

// Unlike connect_to_halvar this runs no query; the grid changes only when a command is given.
bool Tquenta_sql_access_form::connect_to_quenta(std::string* error) {
  if (connected()) return true;
  if (connection_string_editor.empty()) {
    // With no connection text the grid is emptied too, so no rows of an earlier connection stay on
    // show.
    disconnect_from_database();
    return false;
  }
  return Quenta_sql_connection.open(odbc_settings(connection_string_editor), error);
}

void Tquenta_sql_access_form::disconnect_from_database() {
  Quenta_sql_connection.close();
  query_rows = {};
  current_row = 0;
}

// Common path of the fixed grid commands. It does not connect by itself: without a connection it
// returns false and leaves *error untouched. query_text keeps the statement with its ? marks, not
// the bound values.
bool Tquenta_sql_access_form::grid_query(const std::string& sql, const std::vector<QVariant>& values,
                                         const std::string& log, std::string* error) {
  if (!connected()) return false;
  auto rows = Quenta_sql_connection.query(sql, values, error);
  if (!rows) return false;
  query_text = sql;
  query_rows = std::move(*rows);
  current_row = 0;
  activity_message(log);
  return true;
}

namespace {
// "top 100" is SQL Server's; other servers take LIMIT.
std::string top100(sql_dialect d, const std::string& rest) {
  // The row limit sits right after "Select" here but at the very end in the other dialects, so
  // `rest` is placed between and must begin with a blank.
  if (d == sql_dialect::sql_server) return "Select top 100 * from Spectra" + rest;
  return "Select * from Spectra" + rest + " LIMIT 100";
}
}  // namespace

bool Tquenta_sql_access_form::show_all(std::string* error) {
  return grid_query("Select * from Spectra", {}, "Show all records", error);
}
bool Tquenta_sql_access_form::show_all_loadids(std::string* error) {
  // Narrowing to one result name and one point index keeps a LoadId from being listed again for
  // its other results and points.
  return grid_query(
      "Select * from Spectra where Resultname='Transmission' and Measpointindex=1 order by timestamp desc", {},
      "Show all LoadIds", error);
}
bool Tquenta_sql_access_form::show_top100(std::string* error) {
  return grid_query(top100(Quenta_sql_connection.dialect(), ""), {}, "Show top 100 records", error);
}
bool Tquenta_sql_access_form::show_top100_loadids(std::string* error) {
  return grid_query(top100(Quenta_sql_connection.dialect(),
                           " where Resultname='Transmission' and Measpointindex=1 order by timestamp desc"),
                    {}, "Show top 100 LoadIds records", error);
}
bool Tquenta_sql_access_form::search_loadid(std::string* error) {
  // Exact match, newest first; search_loadid_containing sorts the oldest first.
  return grid_query("Select * from Spectra where LoadId = ? order by Timestamp desc", {text_value(loadId_editor)},
                    "LoadId search", error);
}
bool Tquenta_sql_access_form::search_loadid_containing(const std::string& text, std::string* error) {
  // The percent signs belong to the bound value, not the SQL. An empty text gives "%%", which
  // matches every LoadId that is not NULL, and % or _ inside the text act as wildcards.
  return grid_query("Select * from Spectra where LoadId like ? order by Timestamp", {text_value("%" + text + "%")},
                    "LoadId search", error);
}
bool Tquenta_sql_access_form::execute_sql_command(std::string* error) {
  if (!connected()) return false;
  // Can't use grid_query, which runs on the form's own connection, so the grid update and the log
  // line are repeated below.
  auto rows = run_typed_sql(Quenta_sql_connection.settings(), sql_command_editor, error);
  if (!rows) return false;
  query_text = sql_command_editor;
  query_rows = std::move(*rows);
  current_row = 0;
  activity_message("User defined SQL command executed");
  return true;
}

std::optional<xy_resampled> resample_wavelength_lists(const std::string& wavelengths, const std::string& values) {
  // One more than the semicolons, so n is at least 1 and front() and back() are valid even for an
  // empty text. A single value has no interval and is refused below.
  int n = 1;
  for (char c : values) n += c == ';';
  std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    x[static_cast<std::size_t>(i - 1)] = single_from_string_nan(item_from_string_semicolon(wavelengths, i));
    y[static_cast<std::size_t>(i - 1)] = single_from_string_nan(item_from_string_semicolon(values, i));
  }
  // A wavelength list shorter than the values leaves missing wavelengths:
  // such a record is refused rather than filled with holes.
  for (float v : x)
    if (!std::isfinite(v)) return std::nullopt;
  // Starts from the whole span. For 400, 410, 415, 435 the span is 35 and the steps are 10, 5 and
  // 20, so 5 remains. A repeated wavelength gives 0 and a descending one a negative step; both are
  // refused.
  float smallest = x.back() - x.front();
  for (std::size_t i = 0; i + 1 < x.size(); ++i)
    if (!(x[i + 1] - x[i] >= smallest)) smallest = x[i + 1] - x[i];
  if (!(smallest > 0.0f)) return std::nullopt;
  // In the example floor(35 / 5) + 1 = 8 points, 400 to 435. As the smallest step never exceeds
  // the span, there are at least two points and np - 1 below can't be zero. At the limit of 10000
  // the points lie further apart than the smallest step.
  const double count = std::floor(static_cast<double>(x.back() - x.front()) / smallest) + 1.0;
  const auto np = static_cast<std::int32_t>(std::min(count, 10000.0));
  xy_resampled r;
  r.min = x.front();
  r.max = x.back();
  r.values.assign(static_cast<std::size_t>(np), 0.0f);
  r.values[0] = y[0];
  // k is never set back, because the positions only rise. The steps are all above 0 by now, so x1
  // - x0 can't be zero. At 405 in the example k is 1 and the result lies halfway between the first
  // two values.
  std::size_t k = 1;  // 0-based form of the search index that starts at 2
  for (std::int32_t j = 1; j < np; ++j) {
    const double pos = r.min + (static_cast<double>(r.max) - r.min) * j / (np - 1);
    while (k < x.size() - 1 && x[k] < pos) ++k;
    const double x0 = x[k - 1], x1 = x[k];
    r.values[static_cast<std::size_t>(j)] =
        static_cast<float>(y[k - 1] + (y[k] - y[k - 1]) * (pos - x0) / (x1 - x0));
  }
  return r;
}

bool Tquenta_sql_access_form::fill_field(const std::string& load_id, int position_x, int position_y, int run_id,
                                         const std::string& spectrum_name, Tgeneric_y_field& field,
                                         std::string* error) {
  if (!connected() && !connect_to_quenta(error)) return false;
  // Only the database lookup uses the translated name; the activity line at the end shows the
  // engine's own.
  const std::string result_name = translate_spectrum_name ? translate_spectrum_name(spectrum_name) : spectrum_name;
  // The positions come as whole millimeters, so the stored ones are rounded for the comparison:
  // 1650.3 is found with 1650.
  const auto rows = Quenta_sql_connection.query(
      "select * from Spectra\n\rwhere (LoadId = ?)\n\rand (ROUND(LongitudinalPositionMm, 0) = ?)\n\r"
      "and (ROUND(LateralPositionMm, 0) = ?)\n\rand (Run_Id = ?)\n\rand (ResultName = ?)",
      {text_value(load_id), position_x, position_y, run_id, text_value(result_name)}, error);
  if (!rows || rows->rows.size() != 1) return false;
  const std::string values = rows->value(0, "Values").toString().toStdString();
  // The wavelength table holds the id without curly brackets; with them the next query would find
  // nothing.
  const std::string result_id = strip_curly_brackets(rows->value(0, "ResultId").toString().toStdString());
  const auto wl = Quenta_sql_connection.query("select * from WavelengtsArrays where ResultID = ? and Run_ID = ?",
                                              {text_value(result_id), rows->value(0, "Run_Id")}, error);
  if (!wl || wl->empty()) return false;
  const auto r = resample_wavelength_lists(wl->value(0, "Wavelengths").toString().toStdString(), values);
  if (!r) {
    // The same message stands for every refusal by resample_wavelength_lists, including a
    // wavelength list that is too short.
    set_error(error, "Problem with xy-import: data interval is zero!");
    return false;
  }
  field.set_range(r->min, r->max, static_cast<std::int32_t>(r->values.size()), spec_unit_type::nanometer);
  field.set_values(r->values);
  activity_message(spectrum_name + " loaded");
  return true;
}

// Only the spectral columns are written, so the table must accept rows in which its other columns
// are not given.
bool Tquenta_sql_access_form::save_field(const std::string& table, const std::function<float(float)>& value,
                                         std::string* error) {
  if (!connected() && !connect_to_quenta(error)) return false;
  const sql_dialect d = Quenta_sql_connection.dialect();
  std::string columns, marks;
  std::vector<QVariant> values;
  for (int nm : halvar_wavelengths()) {
    columns += (columns.empty() ? "" : ", ") + quoted_column(d, std::to_string(nm));
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(static_cast<double>(value(1e7f / static_cast<float>(nm))));
  }
  return Quenta_sql_connection.execute("INSERT INTO " + quoted_column(d, table) + " (" + columns + ") VALUES (" +
                                           marks + ")",
                                       values, error);
}

std::optional<std::vector<halvar_record>> Tquenta_sql_access_form::halvar_records(std::string* error) {
  if (!connected() && !connect_to_quenta(error)) return std::nullopt;
  // The loop reads the cells by index, so the columns are named here in a fixed order; a change to
  // this list must be matched by the indices below.
  const auto rows = Quenta_sql_connection.query(
      "select PlateNo, Position, PositionX, PositionY, LightSource, HeadNo, MeasDate from Halvar", {}, error);
  if (!rows) return std::nullopt;
  std::vector<halvar_record> out;
  for (const auto& r : rows->rows) {
    halvar_record h;
    h.plate = r[0].toInt();
    h.position = r[1].toInt();
    h.position_x = r[2].toDouble();
    h.position_y = r[3].toDouble();
    h.light_source = r[4].toString().toStdString();
    h.head = r[5].toString().toStdString();
    h.meas_date = r[6].toString().toStdString();
    out.push_back(std::move(h));
  }
  return out;
}

long long Tquenta_sql_access_form::halvar_count(std::string* error) {
  if (!connected() && !connect_to_quenta(error)) return -1;
  const auto rows = Quenta_sql_connection.query("select count(*) from Halvar", {}, error);
  // -1 means failure, while an empty table gives 0.
  return rows && !rows->empty() ? rows->rows[0][0].toLongLong() : -1;
}

bool Tquenta_sql_access_form::delete_halvar_rows(int plate, int position, std::string* error) {
  if (!connected() && !connect_to_quenta(error)) return false;
  // LightSource and HeadNo are not part of the condition, so the rows of all heads and light
  // sources at this position go together.
  return Quenta_sql_connection.execute("Delete from Halvar\n\rwhere ((PlateNo=?)\n\rand (Position=?))",
                                       {plate, position}, error);
}
