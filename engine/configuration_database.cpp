#include "engine/configuration_database.h"

#include <QDateTime>
#include <algorithm>

#include "core/error_text.h"
#include "core/folders.h"
#include "core/path_names.h"
#include "core/secret_store.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/message_board.h"
#include "engine/config_db_schema.h"
#include "engine/password_files.h"

QVariant sql_blob(const std::string& bytes) { return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))); }

std::string sql_bytes(const QVariant& v) {
  const QByteArray b = v.toByteArray();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

std::string sql_text(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

namespace {

QVariant text_value(const std::string& s) { return QVariant(QString::fromStdString(s)); }
QVariant null_text() { return QVariant(QMetaType(QMetaType::QString)); }

// Profile files: server, user, (password: secret store), database, table.
const char* const profile_secret[2] = {"configuration database profile 1 password",
                                       "configuration database profile 2 password"};
const char* const ado_secret = "configuration database SQL Server connection string";

std::string folder_file(const std::string& folder, const std::string& name) {
  return with_slash_unless_empty(folder) + name;
}

}  // namespace

Tconfig_db_access::Tconfig_db_access() = default;
Tconfig_db_access::~Tconfig_db_access() = default;

void Tconfig_db_access::read_profiles(const std::string& folder, const secret_store& secrets) {
  auto read = [&](const std::string& name) { return read_password_from_file(folder_file(folder, name)).value_or(""); };
  mysql_profile* profiles[2] = {&profile1, &profile2};
  for (int p = 0; p < 2; ++p) {
    const std::string stem = p == 0 ? "mysql_" : "mysql2_";
    profiles[p]->server = read(stem + "1.bin");
    profiles[p]->user = read(stem + "2.bin");
    profiles[p]->password = secrets.load(profile_secret[p]).value_or("");
    profiles[p]->database = read(stem + "4.bin");
    profiles[p]->configuration_table = read(stem + "5.bin");
  }
  ado_connection_string_editor = secrets.load(ado_secret).value_or("");
  ado_default_database_editor = read("ado2.bin");
  ado_results_query = read("ado3.bin");
}

bool Tconfig_db_access::write_profiles(const std::string& folder, secret_store& secrets, std::string* error) const {
  bool ok = true;
  auto write = [&](const std::string& value, const std::string& name) {
    ok = write_password_to_file(value, folder_file(folder, name), error) && ok;
  };
  const mysql_profile* profiles[2] = {&profile1, &profile2};
  for (int p = 0; p < 2; ++p) {
    const std::string stem = p == 0 ? "mysql_" : "mysql2_";
    write(profiles[p]->server, stem + "1.bin");
    write(profiles[p]->user, stem + "2.bin");
    write(profiles[p]->database, stem + "4.bin");
    ok = (profiles[p]->password.empty() ? secrets.remove(profile_secret[p], error)
                                        : secrets.store(profile_secret[p], profiles[p]->password, error)) &&
         ok;
  }
  ok = (ado_connection_string_editor.empty() ? secrets.remove(ado_secret, error)
                                             : secrets.store(ado_secret, ado_connection_string_editor, error)) &&
       ok;
  write(ado_default_database_editor, "ado2.bin");
  write(ado_results_query, "ado3.bin");
  return ok;
}

void Tconfig_db_access::read_stored_profiles() { read_profiles(application_directory(), secret_store()); }

bool Tconfig_db_access::store_profiles(std::string* error) const {
  secret_store secrets;
  return write_profiles(application_directory(), secrets, error);
}

sql_connection* Tconfig_db_access::connection() {
  if (MySQL_Connection.connected()) return &MySQL_Connection;
  if (Ado_Connection.connected()) return &Ado_Connection;
  return nullptr;
}

void Tconfig_db_access::disconnect() {
  MySQL_Connection.close();
  Ado_Connection.close();
  demo = false;
  if (connection_changed) connection_changed();
}

bool Tconfig_db_access::mysql_connect(const mysql_profile& profile, bool demo_flag) {
  log(demo_flag ? "Connecting to demo server ..." : "Connecting to " + profile.server + " ...");
  Ado_Connection.close();
  MySQL_Connection.close();
  if (profile.server.empty()) {
    // An empty server would reach whatever server listens on this
    // machine's default socket, as whoever: that is no profile.
    demo = false;
    last_error = demo_flag ? "No demo server is set."
                           : "The profile names no server: enter server, user, password and database on the "
                             "\"Settings\" page of the SQL database connection.";
    log(demo_flag ? "No connection to demo server" : "No connection to SQL server");
    log(last_error);
    message_board_message((demo_flag ? "No connection to demo server: " : "No connection to SQL server: ") +
                          last_error);
    if (connection_changed) connection_changed();
    return false;
  }
  sql_connection_settings s;
  s.kind = sql_driver_kind::mariadb;
  if (!profile.server.empty() && profile.server[0] == '/') {
    s.unix_socket = profile.server;
    s.server = "localhost";
  } else {
    s.server = profile.server;
    const auto colon = profile.server.rfind(':');
    if (colon != std::string::npos) {
      s.server = profile.server.substr(0, colon);
      s.port = std::atoi(profile.server.c_str() + colon + 1);
    }
  }
  s.user = profile.user;
  s.password = profile.password;
  s.database = profile.database;
  std::string error;
  bool ok = MySQL_Connection.open(s, &error);
  demo = demo_flag;
  // The demo database is only browsed: no table is created there.
  if (ok && !demo_flag) ok = generate_tables(&error);
  if (ok) {
    log(demo_flag ? "Connected to demo server" : "Connected to " + MySQL_Connection.description());
  } else {
    log(demo_flag ? "No connection to demo server" : "No connection to SQL server");
    if (!error.empty()) log(error);
    // Said where an unattended engine's user reads it too.
    message_board_message((demo_flag ? "No connection to demo server" : "No connection to SQL server") +
                          (error.empty() ? std::string() : ": " + error));
    if (!MySQL_Connection.connected()) demo = false;
  }
  last_error = error;
  if (connection_changed) connection_changed();
  return ok;
}

bool Tconfig_db_access::ado_connect() {
  log("Connecting to Microsoft SQL server ...");
  MySQL_Connection.close();
  Ado_Connection.close();
  demo = false;
  sql_connection_settings s;
  s.kind = sql_driver_kind::odbc;
  s.odbc_connection_string = ado_connection_string_editor;
  if (!ado_default_database_editor.empty()) {
    s.odbc_connection_string += (s.odbc_connection_string.empty() || s.odbc_connection_string.back() == ';' ? "" : ";");
    s.odbc_connection_string += "DATABASE=" + odbc_quoted(ado_default_database_editor);
    s.database = ado_default_database_editor;
  }
  std::string error;
  bool ok = Ado_Connection.open(s, &error) && generate_tables(&error);
  log(ok ? "Connected to Microsoft SQL server" : "Could not connect to Microsoft SQL server");
  if (!ok && !error.empty()) log(error);
  last_error = error;
  if (connection_changed) connection_changed();
  return ok;
}

std::string Tconfig_db_access::default_local_file() {
  return folder_file(application_data_directory(), "configuration_database.sqlite");
}

bool Tconfig_db_access::local_connect(const std::string& file) {
  const std::string f = file.empty() ? default_local_file() : file;
  log("Connecting to " + f + " ...");
  Ado_Connection.close();
  MySQL_Connection.close();
  demo = false;
  sql_connection_settings s;
  s.kind = sql_driver_kind::sqlite;
  s.file = f;
  std::string error;
  const bool ok = MySQL_Connection.open(s, &error) && generate_tables(&error);
  log(ok ? "Connected to " + f : "No connection to SQL server");
  if (!ok && !error.empty()) log(error);
  last_error = error;
  if (connection_changed) connection_changed();
  return ok;
}

bool Tconfig_db_access::generate_tables(std::string* error) {
  sql_connection* c = connection();
  if (!c) return false;
  for (const std::string& statement : config_db_table_statements(c->dialect()))
    if (!c->execute(statement, {}, error)) return false;
  const std::vector<std::string> old = latin1_tables();
  if (old.empty()) return true;
  std::string list;
  for (const auto& t : old) list += (list.empty() ? "" : ", ") + t;
  log("Tables storing texts as latin1: " + list);
  if (!user_interaction_service().confirm(
          caption,
          "The tables " + list + " of this database store texts as latin1: names such as \"α-Si\" or "
          "\"TiO₂\" cannot be stored in them.\n\nConvert them to utf8mb4 now? Every program that uses this "
          "database sees the change.",
          false)) {
    log("The tables were left as latin1.");
    return true;
  }
  for (const auto& t : old) {
    if (!plain_sql_name(t)) continue;
    std::string why;
    if (!c->execute("ALTER TABLE `" + t + "` CONVERT TO " + std::string(mysql_table_character_set), {}, &why)) {
      log("Table " + t + " could not be converted: " + why);
      set_error(error, "Table " + t + " could not be converted to utf8mb4: " + why);
      return false;
    }
  }
  log("Converted to utf8mb4: " + list);
  return true;
}

std::vector<std::string> Tconfig_db_access::latin1_tables() {
  sql_connection* c = connection();
  if (!c || c->dialect() != sql_dialect::mysql) return {};
  // The fixed tables and the fit-results tables, by their name root.
  const auto rows = c->query(
      "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
      "TABLE_COLLATION LIKE 'latin1%' ORDER BY TABLE_NAME");
  std::vector<std::string> out;
  if (!rows) return out;
  const std::vector<std::string> own = config_db_table_names();
  for (const auto& r : rows->rows) {
    const std::string name = sql_text(r[0]);
    if (std::find(own.begin(), own.end(), name) != own.end() || name.find("_results_") != std::string::npos)
      out.push_back(name);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------

bool Tconfig_db_access::material_exists(const std::string& name) {
  sql_connection* c = connection();
  if (!c) return false;
  const auto rows = c->query("SELECT idx FROM material WHERE name = ?", {text_value(name)}, &last_error);
  return rows && !rows->empty();
}

std::string Tconfig_db_access::object_type(const std::string& name) {
  sql_connection* c = connection();
  if (!c) return {};
  const auto rows = c->query("SELECT type FROM material WHERE name = ? ORDER BY idx", {text_value(name)}, &last_error);
  return rows && !rows->empty() ? sql_text(rows->rows[0][0]) : std::string();
}

std::optional<stored_material> Tconfig_db_access::read_material(const std::string& name, std::string* error) {
  sql_connection* c = connection();
  if (!c) return std::nullopt;
  const auto rows = c->query(
      "SELECT idx, name, type, minimum, maximum, unit, author, tag, date, comment, object_generation, object_notes "
      "FROM material WHERE name = ? ORDER BY idx",
      {text_value(name)}, error);
  if (!rows || rows->empty()) return std::nullopt;
  stored_material m;
  const auto& r = rows->rows[0];
  const long long idx = r[0].toLongLong();
  m.name = sql_text(r[1]);
  m.type_name = sql_text(r[2]);
  m.minimum = r[3].toFloat();
  m.maximum = r[4].toFloat();
  m.unit_text = sql_text(r[5]);
  m.author = sql_text(r[6]);
  if (!r[7].isNull()) m.tag = sql_text(r[7]);
  m.date = sql_text(r[8]);
  m.comment = sql_text(r[9]);
  m.object_generation = r[10].toFloat();
  m.object_notes = sql_text(r[11]);
  const auto blob = c->query("SELECT data FROM material_blob WHERE material_idx = ? ORDER BY idx", {idx}, error);
  if (!blob) return std::nullopt;
  if (!blob->empty()) m.object_file = sql_bytes(blob->rows[0][0]);
  return m;
}

bool Tconfig_db_access::put_blob(sql_connection& c, const std::string& table, const std::string& ref,
                                 const std::string& data_column, long long key, const std::string& bytes,
                                 std::string* error) {
  // Names here are the program's own table and column names, never outside text.
  const auto rows = c.query("SELECT idx FROM " + table + " WHERE " + ref + " = ? ORDER BY idx", {key}, error);
  if (!rows) return false;
  if (!rows->empty())
    return c.execute("UPDATE " + table + " SET " + data_column + " = ? WHERE idx = ?",
                     {sql_blob(bytes), rows->rows[0][0]}, error);
  return c.insert("INSERT INTO " + table + " (" + ref + ", " + data_column + ") VALUES (?, ?)", {key, sql_blob(bytes)},
                  error)
      .has_value();
}

bool Tconfig_db_access::write_material(const stored_material& m, std::string* error) {
  sql_connection* c = connection();
  if (!c) {
    set_error(error, "Not connected to a database");
    return false;
  }
  if (demo) {
    set_error(error, "The demo database is read-only");
    return false;
  }
  if (!c->begin(error)) return false;
  auto fail = [&]() {
    c->rollback();
    return false;
  };
  const auto existing = c->query("SELECT idx FROM material WHERE name = ? ORDER BY idx", {text_value(m.name)}, error);
  if (!existing) return fail();
  const QVariant now = QDateTime::currentDateTime();
  std::vector<QVariant> values = {text_value(m.name),      text_value(m.type_name), m.object_generation,
                                  m.minimum,               m.maximum,               text_value(m.unit_text),
                                  text_value(m.author),    now,                     text_value(m.comment),
                                  m.object_notes.empty() ? null_text() : text_value(m.object_notes)};
  long long idx = 0;
  std::string columns = "name = ?, type = ?, object_generation = ?, minimum = ?, maximum = ?, unit = ?, author = ?, "
                        "date = ?, comment = ?, object_notes = ?";
  if (m.tag) {
    columns += ", tag = ?";
    values.push_back(text_value(*m.tag));
  }
  if (!existing->empty()) {
    idx = existing->rows[0][0].toLongLong();
    values.push_back(idx);
    if (!c->execute("UPDATE material SET " + columns + " WHERE idx = ?", values, error)) return fail();
  } else {
    const std::string insert_columns = std::string("name, type, object_generation, minimum, maximum, unit, author, date, "
                                                   "comment, object_notes") +
                                       (m.tag ? ", tag" : "");
    std::string marks = "?";
    for (std::size_t i = 1; i < values.size(); ++i) marks += ", ?";
    const auto key = c->insert("INSERT INTO material (" + insert_columns + ") VALUES (" + marks + ")", values, error);
    if (!key) return fail();
    idx = *key;
  }
  if (!put_blob(*c, "material_blob", "material_idx", "data", idx, m.object_file.value_or(""), error)) return fail();
  if (!put_blob(*c, "material_png", "material_idx", "png", idx, m.png, error)) return fail();
  return c->commit(error);
}

std::vector<material_list_row> Tconfig_db_access::material_rows(const std::optional<sql_rows>& rows) {
  std::vector<material_list_row> out;
  if (!rows) return out;
  for (std::size_t i = 0; i < rows->rows.size(); ++i) {
    material_list_row r;
    r.idx = rows->value(i, "idx").toLongLong();
    r.name = sql_text(rows->value(i, "name"));
    r.type = sql_text(rows->value(i, "type"));
    r.tag = sql_text(rows->value(i, "tag"));
    r.comment = sql_text(rows->value(i, "comment"));
    r.object_notes = sql_text(rows->value(i, "object_notes"));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<material_list_row> Tconfig_db_access::show_all_materials() {
  sql_connection* c = connection();
  if (!c) return {};
  return material_rows(c->query("SELECT idx, name, type, tag, comment, object_notes FROM material ORDER BY idx", {},
                                &last_error));
}

std::vector<material_list_row> Tconfig_db_access::search_materials(const std::string& text) {
  sql_connection* c = connection();
  if (!c) return {};
  const QVariant pattern = text_value("%" + text + "%");
  return material_rows(c->query(
      "SELECT idx, name, type, tag, comment, object_notes FROM material WHERE tag LIKE ? OR name LIKE ? ORDER BY idx",
      {pattern, pattern}, &last_error));
}

std::string Tconfig_db_access::material_picture(long long material_idx) {
  sql_connection* c = connection();
  if (!c) return {};
  const auto rows = c->query("SELECT png FROM material_png WHERE material_idx = ? ORDER BY idx", {material_idx},
                             &last_error);
  return rows && !rows->empty() ? sql_bytes(rows->rows[0][0]) : std::string();
}

// ---------------------------------------------------------------------------
// Layer stacks
// ---------------------------------------------------------------------------

std::optional<long long> Tconfig_db_access::store_layer_stack(const std::string& description, const std::string& tag,
                                                              const std::string& data, std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return std::nullopt;
  return c->insert("INSERT INTO layer_stack (description, tag, data) VALUES (?, ?, ?)",
                   {text_value(description), text_value(tag), sql_blob(data)}, error);
}

std::vector<layer_stack_row> Tconfig_db_access::show_all_layer_stacks() {
  std::vector<layer_stack_row> out;
  sql_connection* c = connection();
  if (!c) return out;
  const auto rows = c->query("SELECT idx, description, tag FROM layer_stack ORDER BY idx", {}, &last_error);
  if (!rows) return out;
  for (const auto& r : rows->rows) out.push_back({r[0].toLongLong(), sql_text(r[1]), sql_text(r[2])});
  return out;
}

std::optional<std::string> Tconfig_db_access::layer_stack_data(long long idx, std::string* error) {
  sql_connection* c = connection();
  if (!c) return std::nullopt;
  const auto rows = c->query("SELECT data FROM layer_stack WHERE idx = ?", {idx}, error);
  if (!rows || rows->empty()) return std::nullopt;
  return sql_bytes(rows->rows[0][0]);
}

sql_connection* Tconfig_db_access::writable(std::string* error) {
  sql_connection* c = connection();
  if (!c) {
    set_error(error, "Not connected to a database");
    return nullptr;
  }
  if (demo) {
    set_error(error, "The demo database is read-only");
    return nullptr;
  }
  return c;
}

// ---------------------------------------------------------------------------
// Configurations
// ---------------------------------------------------------------------------

std::optional<long long> Tconfig_db_access::generate_new_record(std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return std::nullopt;
  if (c->dialect() == sql_dialect::sql_server)
    return c->insert("INSERT INTO quor (sample_index, generation, size) VALUES (0, 1.0, 0)", {}, error);
  // The server's column defaults fill the row.
  return c->insert("INSERT INTO quor (filename) VALUES ('')", {}, error);
}

bool Tconfig_db_access::store_configuration(long long idx, const std::string& file_bytes, float generation,
                                            const quor_texts* texts, std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return false;
  if (!c->begin(error)) return false;
  auto fail = [&]() {
    c->rollback();
    return false;
  };
  const auto row = c->query("SELECT idx FROM quor WHERE idx = ?", {idx}, error);
  if (!row) return fail();
  if (row->empty()) {
    set_error(error, "The configuration row " + std::to_string(idx) + " does not exist");
    return fail();
  }
  if (!put_blob(*c, "quor_blob", "configuration_idx", "data", idx, file_bytes, error)) return fail();
  std::string set = "generation = ?, date = ?, size = ?";
  std::vector<QVariant> values = {generation, QDateTime::currentDateTime(), static_cast<qlonglong>(file_bytes.size())};
  if (texts) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"filename", &texts->name}, {"description", &texts->description}, {"tag", &texts->tags},
        {"material", &texts->materials}};
    for (const auto& [column, text] : fields)
      if (!text->empty()) {
        set += std::string(", ") + column + " = ?";
        values.push_back(text_value(*text));
      }
  }
  values.push_back(idx);
  if (!c->execute("UPDATE quor SET " + set + " WHERE idx = ?", values, error)) return fail();
  return c->commit(error);
}

std::optional<std::string> Tconfig_db_access::configuration_data(long long idx, std::string* error) {
  sql_connection* c = connection();
  if (!c) return std::nullopt;
  const auto rows = c->query("SELECT data FROM quor_blob WHERE configuration_idx = ? ORDER BY idx", {idx}, error);
  if (!rows || rows->empty() || rows->rows[0][0].isNull()) return std::nullopt;
  return sql_bytes(rows->rows[0][0]);
}

std::vector<quor_row> Tconfig_db_access::quor_rows(const std::optional<sql_rows>& rows) {
  std::vector<quor_row> out;
  if (!rows) return out;
  for (std::size_t i = 0; i < rows->rows.size(); ++i) {
    quor_row r;
    r.idx = rows->value(i, "idx").toLongLong();
    r.filename = sql_text(rows->value(i, "filename"));
    r.description = sql_text(rows->value(i, "description"));
    r.tag = sql_text(rows->value(i, "tag"));
    r.material = sql_text(rows->value(i, "material"));
    r.date = sql_text(rows->value(i, "date"));
    r.generation = rows->value(i, "generation").toFloat();
    r.size = rows->value(i, "size").toLongLong();
    out.push_back(std::move(r));
  }
  return out;
}

namespace {
const char* const quor_columns = "SELECT idx, filename, description, tag, material, date, generation, size FROM quor";
}

std::optional<quor_row> Tconfig_db_access::configuration_row(long long idx) {
  sql_connection* c = connection();
  if (!c) return std::nullopt;
  auto rows = quor_rows(c->query(std::string(quor_columns) + " WHERE idx = ?", {idx}, &last_error));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<quor_row> Tconfig_db_access::show_all_configurations() {
  sql_connection* c = connection();
  if (!c) return {};
  return quor_rows(c->query(std::string(quor_columns) + " ORDER BY idx", {}, &last_error));
}

std::vector<quor_row> Tconfig_db_access::search_configurations(const std::string& text) {
  sql_connection* c = connection();
  if (!c) return {};
  const QVariant p = text_value("%" + text + "%");
  return quor_rows(c->query(std::string(quor_columns) +
                                " WHERE tag LIKE ? OR description LIKE ? OR material LIKE ? ORDER BY idx",
                            {p, p, p}, &last_error));
}

std::optional<long long> Tconfig_db_access::duplicate_record(long long idx, std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return std::nullopt;
  const auto rows = c->query("SELECT tag, material, filename, description FROM quor WHERE idx = ?", {idx}, error);
  if (!rows || rows->empty()) return std::nullopt;
  const auto& r = rows->rows[0];
  if (c->dialect() == sql_dialect::sql_server)
    return c->insert("INSERT INTO quor (tag, material, filename, description, sample_index, generation, size) "
                     "VALUES (?, ?, ?, ?, 0, 1.0, 0)",
                     {r[0], r[1], r[2], r[3]}, error);
  return c->insert("INSERT INTO quor (tag, material, filename, description) VALUES (?, ?, ?, ?)",
                   {r[0], r[1], r[2].isNull() ? QVariant(QString("")) : r[2], r[3]}, error);
}

std::optional<sql_rows> Tconfig_db_access::apply_sql_selection(const std::string& statement, std::string* error) {
  sql_connection* c = connection();
  if (!c || c != &MySQL_Connection) {
    set_error(error, "The selection command applies to the MySQL connection only");
    return std::nullopt;
  }
  // A connection of its own that cannot write.
  sql_connection own;
  sql_connection_settings s = c->settings();
  if (s.kind == sql_driver_kind::sqlite) {
    if (!own.open(s, error)) return std::nullopt;
    // The read-only switch of SQLite for this connection.
    if (!own.execute("PRAGMA query_only = ON", {}, error)) return std::nullopt;
    return own.query(statement, {}, error);
  }
  if (!own.open(s, error)) return std::nullopt;
  if (!own.execute("SET SESSION TRANSACTION READ ONLY", {}, error)) return std::nullopt;
  if (!own.execute("START TRANSACTION READ ONLY", {}, error)) return std::nullopt;
  auto rows = own.query(statement, {}, error);
  own.execute("ROLLBACK");
  return rows;
}

// ---------------------------------------------------------------------------
// Samples, positions and spectra
// ---------------------------------------------------------------------------

long long Tconfig_db_access::sample_index(const std::string& name) {
  sql_connection* c = connection();
  if (!c) return 0;
  const auto rows = c->query("SELECT idx FROM sample WHERE name = ? ORDER BY idx", {text_value(name)}, &last_error);
  return rows && !rows->empty() ? rows->rows[0][0].toLongLong() : 0;
}

long long Tconfig_db_access::sample_position_index(const std::string& name, float x, float y, float z) {
  sql_connection* c = connection();
  if (!c) return 0;
  const long long sample = sample_index(name);
  // The positions are Singles; compared as the Singles the columns hold.
  const auto rows = c->query(
      "SELECT idx FROM sample_position WHERE sample_idx = ? AND position_x = ? AND position_y = ? AND position_z = ? "
      "ORDER BY idx",
      {sample, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)}, &last_error);
  return rows && !rows->empty() ? rows->rows[0][0].toLongLong() : 0;
}

std::optional<long long> Tconfig_db_access::save_sample_and_spectra(
    const std::string& sample_name, const std::string& description, float x, float y, float z, int sample_state,
    const std::string& tag, const std::vector<stored_spectrum>& spectra, std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return std::nullopt;
  if (!c->begin(error)) return std::nullopt;
  auto fail = [&]() -> std::optional<long long> {
    c->rollback();
    return std::nullopt;
  };
  long long sample = sample_index(sample_name);
  if (sample == 0) {
    const auto key = c->insert("INSERT INTO sample (name, description) VALUES (?, ?)",
                               {text_value(sample_name), text_value(description)}, error);
    if (!key) return fail();
    sample = *key;
  }
  long long position = sample_position_index(sample_name, x, y, z);
  if (position == 0) {
    const auto key = c->insert(
        "INSERT INTO sample_position (sample_idx, position_x, position_y, position_z) VALUES (?, ?, ?, ?)",
        {sample, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)}, error);
    if (!key) return fail();
    position = *key;
  }
  const bool dated = c->dialect() == sql_dialect::sql_server;
  for (const stored_spectrum& s : spectra) {
    const std::string sql = std::string("INSERT INTO spectrum (probehead, sample_position_idx, sample_state, unit, "
                                        "no_points, minimum, maximum, tag") +
                            (dated ? ", date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)" : ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<QVariant> values = {text_value(s.probehead), position, sample_state, text_value(s.unit),
                                    s.no_points,             s.minimum, s.maximum,   text_value(tag)};
    if (dated) values.push_back(QDateTime::currentDateTime());
    const auto key = c->insert(sql, values, error);
    if (!key) return fail();
    if (!put_blob(*c, "spectrum_blob", "spectrum_idx", "data", *key, s.spc, error)) return fail();
  }
  if (!c->commit(error)) return std::nullopt;
  return position;
}

std::vector<stored_spectrum> Tconfig_db_access::spectrum_rows(const std::optional<sql_rows>& rows, bool with_data) {
  std::vector<stored_spectrum> out;
  if (!rows) return out;
  sql_connection* c = connection();
  for (std::size_t i = 0; i < rows->rows.size(); ++i) {
    stored_spectrum s;
    s.idx = rows->value(i, "idx").toLongLong();
    s.probehead = sql_text(rows->value(i, "probehead"));
    s.unit = sql_text(rows->value(i, "unit"));
    s.tag = sql_text(rows->value(i, "tag"));
    s.sample_state = rows->value(i, "sample_state").toInt();
    s.no_points = rows->value(i, "no_points").toInt();
    s.minimum = rows->value(i, "minimum").toFloat();
    s.maximum = rows->value(i, "maximum").toFloat();
    if (with_data && c) {
      const auto blob =
          c->query("SELECT data FROM spectrum_blob WHERE spectrum_idx = ? ORDER BY idx", {s.idx}, &last_error);
      if (blob && !blob->empty()) s.spc = sql_bytes(blob->rows[0][0]);
    }
    out.push_back(std::move(s));
  }
  return out;
}

namespace {
const char* const spectrum_columns =
    "SELECT idx, probehead, unit, tag, sample_state, no_points, minimum, maximum FROM spectrum";
}

std::vector<stored_spectrum> Tconfig_db_access::position_spectra(long long position_idx, std::optional<int> state) {
  sql_connection* c = connection();
  if (!c) return {};
  if (state)
    return spectrum_rows(c->query(std::string(spectrum_columns) +
                                      " WHERE sample_position_idx = ? AND sample_state = ? ORDER BY idx",
                                  {position_idx, *state}, &last_error),
                         true);
  return spectrum_rows(
      c->query(std::string(spectrum_columns) + " WHERE sample_position_idx = ? ORDER BY idx", {position_idx},
               &last_error),
      true);
}

std::vector<stored_spectrum> Tconfig_db_access::search_spectra(const std::string& keyword) {
  sql_connection* c = connection();
  if (!c) return {};
  return spectrum_rows(c->query(std::string(spectrum_columns) + " WHERE tag LIKE ? ORDER BY idx",
                                {text_value("%" + keyword + "%")}, &last_error),
                       false);
}

std::vector<sample_row> Tconfig_db_access::show_all_samples() {
  std::vector<sample_row> out;
  sql_connection* c = connection();
  if (!c) return out;
  const auto rows = c->query("SELECT idx, name, description FROM sample ORDER BY idx", {}, &last_error);
  if (rows)
    for (const auto& r : rows->rows) out.push_back({r[0].toLongLong(), sql_text(r[1]), sql_text(r[2])});
  return out;
}

std::vector<sample_state_row> Tconfig_db_access::sample_states() {
  std::vector<sample_state_row> out;
  sql_connection* c = connection();
  if (!c) return out;
  const auto rows = c->query("SELECT idx, state, description FROM sample_state ORDER BY idx", {}, &last_error);
  if (rows)
    for (const auto& r : rows->rows) out.push_back({r[0].toLongLong(), r[1].toLongLong(), sql_text(r[2])});
  return out;
}

std::string Tconfig_db_access::sample_state_description(long long state) {
  sql_connection* c = connection();
  if (!c) return {};
  const auto rows =
      c->query("SELECT description FROM sample_state WHERE state = ? ORDER BY idx", {state}, &last_error);
  return rows && !rows->empty() ? sql_text(rows->rows[0][0]) : std::string();
}

std::vector<sample_row> Tconfig_db_access::search_samples(const std::string& keyword) {
  std::vector<sample_row> out;
  sql_connection* c = connection();
  if (!c) return out;
  const auto rows = c->query("SELECT idx, name, description FROM sample WHERE description LIKE ? ORDER BY idx",
                             {text_value("%" + keyword + "%")}, &last_error);
  if (rows)
    for (const auto& r : rows->rows) out.push_back({r[0].toLongLong(), sql_text(r[1]), sql_text(r[2])});
  return out;
}

std::vector<sample_position_row> Tconfig_db_access::sample_positions(long long sample_idx) {
  std::vector<sample_position_row> out;
  sql_connection* c = connection();
  if (!c) return out;
  const auto rows = c->query(
      "SELECT idx, sample_idx, position_x, position_y, position_z FROM sample_position WHERE sample_idx = ? "
      "ORDER BY idx",
      {sample_idx}, &last_error);
  if (rows)
    for (const auto& r : rows->rows)
      out.push_back({r[0].toLongLong(), r[1].toLongLong(), r[2].toFloat(), r[3].toFloat(), r[4].toFloat()});
  return out;
}

std::optional<sample_position_row> Tconfig_db_access::sample_position(long long position_idx) {
  sql_connection* c = connection();
  if (!c) return std::nullopt;
  const auto rows = c->query(
      "SELECT idx, sample_idx, position_x, position_y, position_z FROM sample_position WHERE idx = ?",
      {position_idx}, &last_error);
  if (!rows || rows->empty()) return std::nullopt;
  const auto& r = rows->rows[0];
  return sample_position_row{r[0].toLongLong(), r[1].toLongLong(), r[2].toFloat(), r[3].toFloat(), r[4].toFloat()};
}

// ---------------------------------------------------------------------------
// Fit results
// ---------------------------------------------------------------------------

std::string Tconfig_db_access::results_table_name_root(const std::string& application) {
  return upper_case(application) + "_results_";
}

bool Tconfig_db_access::generate_results_table_by_name(const std::string& table,
                                                       const std::vector<std::string>& column_names,
                                                       std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return false;
  // Table and column names go into the SQL text: only plain names are taken.
  if (!plain_sql_name(table)) {
    set_error(error, "Not a usable table name: " + table);
    return false;
  }
  for (const std::string& col : column_names)
    if (!plain_sql_name(col)) {
      set_error(error, "Not a usable column name: " + col);
      return false;
    }
  return c->execute(results_table_statement(c->dialect(), table, column_names), {}, error);
}

bool Tconfig_db_access::write_fit_result(const std::string& table, const fit_result_row& row, std::string* error) {
  sql_connection* c = writable(error);
  if (!c) return false;
  if (!plain_sql_name(table)) {
    set_error(error, "Not a usable table name: " + table);
    return false;
  }
  std::string columns = "quor_idx, sample, position_x, position_y, position_z, position_index, sample_state, "
                        "operator, tag, time, deviation, fit_quality";
  std::vector<QVariant> values = {row.quor_idx,         text_value(row.sample), row.position_x,
                                  row.position_y,       row.position_z,         row.position_index,
                                  row.sample_state,     text_value(row.operator_name), text_value(row.tag),
                                  QDateTime::currentDateTime(), row.deviation,  text_value(row.fit_quality)};
  for (const auto& [name, value] : row.values) {
    if (!plain_sql_name(name)) {
      set_error(error, "Not a usable column name: " + name);
      return false;
    }
    columns += ", " + name;
    values.push_back(value);
  }
  std::string marks = "?";
  for (std::size_t i = 1; i < values.size(); ++i) marks += ", ?";
  return c->insert("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values, error).has_value();
}

std::vector<fit_result_row> Tconfig_db_access::read_fit_results(const std::string& table, std::string* error) {
  std::vector<fit_result_row> out;
  sql_connection* c = connection();
  if (!c || !plain_sql_name(table)) return out;
  const auto rows = c->query("SELECT * FROM " + table + " ORDER BY idx", {}, error);
  if (!rows) return out;
  static const std::vector<std::string> fixed = {"idx",          "quor_idx", "sample",   "position_x", "position_y",
                                                 "position_z",   "position_index", "sample_state", "operator",
                                                 "tag",          "time",     "deviation", "fit_quality"};
  for (std::size_t i = 0; i < rows->rows.size(); ++i) {
    fit_result_row r;
    r.idx = rows->value(i, "idx").toLongLong();
    r.quor_idx = rows->value(i, "quor_idx").toLongLong();
    r.sample = sql_text(rows->value(i, "sample"));
    r.position_x = rows->value(i, "position_x").toLongLong();
    r.position_y = rows->value(i, "position_y").toLongLong();
    r.position_z = rows->value(i, "position_z").toLongLong();
    r.position_index = rows->value(i, "position_index").toLongLong();
    r.sample_state = rows->value(i, "sample_state").toLongLong();
    r.operator_name = sql_text(rows->value(i, "operator"));
    r.tag = sql_text(rows->value(i, "tag"));
    r.time = sql_text(rows->value(i, "time"));
    r.deviation = rows->value(i, "deviation").toDouble();
    r.fit_quality = sql_text(rows->value(i, "fit_quality"));
    for (std::size_t k = 0; k < rows->columns.size(); ++k) {
      if (std::find(fixed.begin(), fixed.end(), lower_case(rows->columns[k])) == fixed.end())
        r.values.emplace_back(rows->columns[k], rows->rows[i][k].toDouble());
    }
    out.push_back(std::move(r));
  }
  return out;
}
