#pragma once
// One connection to an SQL database through Qt SQL: an embedded SQLite file
// (the default for a user without a server), a MySQL/MariaDB server (driver
// QMARIADB) or an SQL Server reached through ODBC (driver QODBC; any ODBC
// data source works the same way, so the SQL Server road can run against
// another server's ODBC driver).
//
// Every statement takes its outside values as bound parameters; the SQL text
// itself is always the program's own. A statement that fails because the
// connection was lost reports the failure (nothing is retried behind the
// caller's back, so nothing is stored twice or reported as stored) and the
// connection is opened again at the next use.
//
// The password is handed in by the caller (from the secret store) and kept
// only in memory; it never appears in a log line or an error text.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

// Which SQL the statements must speak.
enum class sql_dialect { sqlite, mysql, sql_server };

enum class sql_driver_kind { sqlite, mariadb, odbc };

struct sql_connection_settings {
  sql_driver_kind kind = sql_driver_kind::sqlite;
  std::string file;                     // SQLite: the database file
  std::string server;                   // MariaDB: host name
  int port = 0;                         // MariaDB: 0 for the default
  std::string unix_socket;              // MariaDB: local socket instead of host and port
  std::string user, password, database;  // MariaDB (the database also for ODBC as default database)
  std::string odbc_connection_string;   // ODBC: the whole connection string (may hold a password)
  int timeout_seconds = 10;             // connect and read time-out of server connections
};

// One row of a result: the values by column position, with the column names.
struct sql_rows {
  std::vector<std::string> columns;
  std::vector<std::vector<QVariant>> rows;
  bool empty() const { return rows.empty(); }
  // Column position by name (without regard to case); -1 when missing.
  int column(const std::string& name) const;
  // Value of a column of a row; an invalid QVariant when the column is missing.
  QVariant value(std::size_t row, const std::string& name) const;
};

class sql_connection {
 public:
  sql_connection();
  ~sql_connection();
  sql_connection(const sql_connection&) = delete;
  sql_connection& operator=(const sql_connection&) = delete;

  // Opens (closing an open connection first). False with the driver's
  // message in *error (the password is never part of it).
  bool open(const sql_connection_settings& settings, std::string* error = nullptr);
  void close();
  // True while the connection is open (it may still have been lost on the
  // server's side: the next statement tells).
  bool connected() const;
  sql_dialect dialect() const { return dialect_; }
  sql_driver_kind kind() const { return settings_.kind; }
  const sql_connection_settings& settings() const { return settings_; }
  // A short description for logs: driver and server or file, never the password.
  std::string description() const;

  // Runs one statement with bound values (positional "?" placeholders).
  // Rows for a SELECT, none for other statements; nothing on failure.
  std::optional<sql_rows> query(const std::string& sql, const std::vector<QVariant>& values = {},
                                std::string* error = nullptr);
  bool execute(const std::string& sql, const std::vector<QVariant>& values = {}, std::string* error = nullptr);
  // Runs an INSERT and answers the key the server generated for it.
  std::optional<long long> insert(const std::string& sql, const std::vector<QVariant>& values,
                                  std::string* error = nullptr);

  // Transactions: every write of several rows runs in one, so that a failure
  // stores none of them.
  bool begin(std::string* error = nullptr);
  bool commit(std::string* error = nullptr);
  void rollback();

  // Whether a table exists.
  bool table_exists(const std::string& table);

  // The Qt connection name (for read-only helpers that need the database itself).
  const QString& connection_name() const { return name_; }
  // True when the last failure was a lost connection.
  bool lost() const { return lost_; }

 private:
  bool ensure_open(std::string* error);
  std::string statement_text(const std::string& sql, const std::vector<QVariant>& values) const;
  // Notes a lost connection (the connection is then reopened at the next
  // call) and hands the error's text to the caller.
  void note_failure(const class QSqlError& e, std::string* error);
  // Prepares the statement on q, binds the values and runs it.
  bool run_prepared(class QSqlQuery& q, const std::string& sql, const std::vector<QVariant>& values,
                    std::string* error);
  QString name_;
  sql_connection_settings settings_;
  sql_dialect dialect_ = sql_dialect::sqlite;
  bool wanted_open_ = false;
  bool lost_ = false;
  bool in_transaction_ = false;
};

// The MariaDB ODBC driver library of this machine (empty when not installed).
std::string mariadb_odbc_driver_path();
// A connection string value in braces, with "}" doubled, so that a value
// with ";" or "}" cannot add keys of its own.
std::string odbc_quoted(const std::string& value);
