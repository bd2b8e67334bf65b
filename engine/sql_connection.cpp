/*
 * Runs SQL over one named Qt connection to SQLite, MariaDB or an ODBC source and evens out their
 * differences. open keeps the settings and learns the dialect from the driver; query, insert,
 * begin and table_exists first pass through ensure_open, which opens again with the kept settings
 * once the connection is marked as lost. run_prepared binds the values, and note_failure decides
 * whether an error means that the server is gone. commit and rollback do not reopen, since a new
 * session would not hold the old transaction.
 */
#include "engine/sql_connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <atomic>
#include <filesystem>

#include "core/error_text.h"

namespace {

// Qt keeps connections in one list for the whole process, and adding a second one under a used
// name replaces the first; the counter gives each object a name of its own.
std::atomic<int> connection_counter{0};

std::string text_of(const QSqlError& e) {
  std::string s = e.text().toStdString();
  return s.empty() ? std::string("unknown database error") : s;
}

// Whether an error means the server is gone (the connection must be opened
// again): Qt's connection errors, the MySQL client codes for a lost or
// refused server, and the ODBC states of class 08.
bool is_connection_loss(const QSqlError& e) {
  if (e.type() == QSqlError::ConnectionError) return true;
  const QString code = e.nativeErrorCode();
  static const QStringList mysql_codes = {"2002", "2003", "2006", "2013", "2055", "1927", "4031"};
  if (mysql_codes.contains(code)) return true;
  // A prefix test, so that 08001 (cannot connect) and 08S01 (link failure) both count.
  if (code.startsWith("08")) return true;
  // The wording is the last resort, for errors that carry none of the codes above.
  const QString t = e.text();
  return t.contains("server has gone away", Qt::CaseInsensitive) ||
         t.contains("Lost connection", Qt::CaseInsensitive) ||
         t.contains("Communication link failure", Qt::CaseInsensitive) ||
         t.contains("Can't connect", Qt::CaseInsensitive);
}

// The MariaDB ODBC driver as Qt binds to it here stores and compares a
// bound text with one trailing NUL character; on that road every text
// placeholder takes the NUL off on the server's side (still a bound value).
std::string odbc_text_placeholders(const std::string& sql, const std::vector<QVariant>& values) {
  std::string out;
  // Counts only the question marks outside quotes, which keeps it in step with the bound values.
  std::size_t index = 0;
  char quote = 0;
  for (char c : sql) {
    // Inside a literal or a quoted name a question mark is plain text. A doubled quote, as in
    // 'it''s', closes and reopens at once, so the state is right again after it.
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      out += c;
      continue;
    }
    if (c == '?') {
      // Only non-null strings are wrapped. With the values 5 and "x", "a = ? AND b = ?" keeps its
      // first placeholder and gets the TRIM around the second.
      const bool text = index < values.size() && values[index].metaType().id() == QMetaType::QString &&
                        !values[index].isNull();
      out += text ? "TRIM(TRAILING CHAR(0 USING utf8mb4) FROM ?)" : "?";
      ++index;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// Names are compared without regard to case, and the first match wins when a join returns the same
// name twice.
int sql_rows::column(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (QString::fromStdString(columns[i]).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

QVariant sql_rows::value(std::size_t row, const std::string& name) const {
  const int c = column(name);
  // An unknown column or a row past the end gives an invalid QVariant, which a stored value is
  // not; isValid() tells them apart.
  if (c < 0 || row >= rows.size()) return {};
  return rows[row][static_cast<std::size_t>(c)];
}

sql_connection::sql_connection()
    : name_(QStringLiteral("sql_connection_%1").arg(connection_counter.fetch_add(1))) {}

sql_connection::~sql_connection() {
  // The connection is closed before its name is removed, because Qt expects nobody to be using it
  // at that point.
  close();
  QSqlDatabase::removeDatabase(name_);
}

// Braces let a value in an ODBC connection string hold semicolons; a closing brace inside must be
// doubled. The value a;b}c becomes {a;b}}c}.
std::string odbc_quoted(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string mariadb_odbc_driver_path() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libmaodbc.so",
                        "/usr/lib/odbc/libmaodbc.so", "/usr/lib64/libmaodbc.so"}) {
    std::error_code ec;
    // With the error code a folder that cannot be read counts as absent instead of throwing. The
    // first hit wins, and an empty result means that no driver was found.
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

bool sql_connection::open(const sql_connection_settings& settings, std::string* error) {
  // An earlier connection of this object ends here, along with any transaction on it. close() also
  // clears wanted_open_, so the flag has to be set after it.
  close();
  settings_ = settings;
  wanted_open_ = true;
  lost_ = false;
  QSqlDatabase::removeDatabase(name_);
  const char* driver = settings.kind == sql_driver_kind::sqlite    ? "QSQLITE"
                       : settings.kind == sql_driver_kind::mariadb ? "QMARIADB"
                                                                   : "QODBC";
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    set_error(error, std::string("The database driver ") + driver + " is not installed");
    // Without the driver a retry is pointless: later statements report "Not connected" instead of
    // trying to open.
    wanted_open_ = false;
    return false;
  }
  if (settings.kind == sql_driver_kind::mariadb) {
    // The MariaDB driver ends the client library when its last instance
    // goes, and the library does not survive being started again: one
    // instance that is never opened stays for the life of the process.
    static const bool kept = [] {
      QSqlDatabase::addDatabase("QMARIADB", QStringLiteral("sql_connection_client_library"));
      return true;
    }();
    (void)kept;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
  const int t = settings.timeout_seconds > 0 ? settings.timeout_seconds : 10;
  switch (settings.kind) {
    case sql_driver_kind::sqlite:
      db.setDatabaseName(QString::fromStdString(settings.file));
      // Qt takes milliseconds here: 10 seconds become 10000. A statement waits that long for
      // another connection's lock before it fails.
      db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(t * 1000));
      break;
    case sql_driver_kind::mariadb: {
      db.setHostName(QString::fromStdString(settings.server));
      if (settings.port > 0) db.setPort(settings.port);
      db.setUserName(QString::fromStdString(settings.user));
      db.setPassword(QString::fromStdString(settings.password));
      db.setDatabaseName(QString::fromStdString(settings.database));
      // Reading and writing get six times the connect timeout, so that a slow statement is not
      // taken for a dead server: the default of 10 gives 10 and 60 seconds.
      QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                            .arg(t)
                            .arg(t * 6);
      if (!settings.unix_socket.empty()) options += ";UNIX_SOCKET=" + QString::fromStdString(settings.unix_socket);
      db.setConnectOptions(options);
      break;
    }
    case sql_driver_kind::odbc:
      db.setDatabaseName(QString::fromStdString(settings.odbc_connection_string));
      db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(t));
      break;
  }
  if (!db.open()) {
    std::string text = text_of(db.lastError());
    if (!settings.password.empty()) {
      // Drivers do not echo passwords, but a message is never trusted with one.
      for (std::size_t p; (p = text.find(settings.password)) != std::string::npos;)
        text.replace(p, settings.password.size(), "***");
    }
    set_error(error, text);
    // The local handle must let go first, since removeDatabase may not run while a QSqlDatabase
    // still refers to the connection. The error text was copied before this for the same reason.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    return false;
  }
  // The driver kind does not settle the dialect, as an ODBC source can be SQL Server or MariaDB,
  // so the opened driver is asked. Whatever is neither SQLite nor SQL Server is treated as MySQL.
  switch (db.driver()->dbmsType()) {
    case QSqlDriver::SQLite: dialect_ = sql_dialect::sqlite; break;
    case QSqlDriver::MSSqlServer: dialect_ = sql_dialect::sql_server; break;
    default: dialect_ = sql_dialect::mysql; break;
  }
  if (dialect_ == sql_dialect::sqlite) {
    QSqlQuery q(db);
    // Write-ahead logging lets readers go on while another connection writes. The result is not
    // checked: a database that cannot switch keeps its former mode.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  }
  return true;
}

void sql_connection::close() {
  // Keeps ensure_open from reopening after a deliberate close. The name stays registered with Qt
  // until open or the destructor removes it.
  wanted_open_ = false;
  in_transaction_ = false;
  if (QSqlDatabase::contains(name_)) {
    // The false matters: by default Qt would open a closed connection just to hand it out.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
  }
}

bool sql_connection::connected() const {
  // isOpen knows only the local side, so a server that went away shows up at the next statement
  // and not here.
  return wanted_open_ && QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

std::string sql_connection::description() const {
  switch (settings_.kind) {
    case sql_driver_kind::sqlite: return "SQLite " + settings_.file;
    case sql_driver_kind::mariadb:
      return "MariaDB " + (settings_.unix_socket.empty() ? settings_.server : settings_.unix_socket) +
             (settings_.database.empty() ? "" : " / " + settings_.database);
    // The ODBC connection string is left out, because it can contain the user name and password.
    case sql_driver_kind::odbc: return "ODBC" + (settings_.database.empty() ? "" : " / " + settings_.database);
  }
  return {};
}

std::string sql_connection::statement_text(const std::string& sql, const std::vector<QVariant>& values) const {
  // Both conditions are needed: the extra NUL comes from the ODBC road, while the TRIM with
  // utf8mb4 is MySQL syntax that SQL Server would reject.
  if (settings_.kind == sql_driver_kind::odbc && dialect_ == sql_dialect::mysql)
    return odbc_text_placeholders(sql, values);
  return sql;
}

bool sql_connection::ensure_open(std::string* error) {
  if (!wanted_open_) {
    set_error(error, "Not connected to a database");
    return false;
  }
  if (!lost_ && connected()) return true;
  // The connection was lost: open it again before the next statement.
  const sql_connection_settings s = settings_;
  std::string e;
  if (!open(s, &e)) {
    // open may have cleared both flags on its way to failing, so they are set again.
    wanted_open_ = true;  // keep trying at the next use
    lost_ = true;
    set_error(error, "Connection to the database lost: " + e);
    return false;
  }
  return true;
}

void sql_connection::note_failure(const QSqlError& e, std::string* error) {
  // A lost server has dropped its transaction too. The failed statement is only reported, not
  // repeated, since it is unknown whether the server carried it out; the next call opens the
  // connection again.
  if (is_connection_loss(e)) {
    lost_ = true;
    in_transaction_ = false;
  }
  set_error(error, text_of(e));
}

bool sql_connection::run_prepared(QSqlQuery& q, const std::string& sql, const std::vector<QVariant>& values,
                                  std::string* error) {
  if (!q.prepare(QString::fromStdString(statement_text(sql, values)))) {
    note_failure(q.lastError(), error);
    return false;
  }
  // Binding is by position. statement_text may wrap placeholders but keeps their number and order,
  // so the values still fit.
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) {
    note_failure(q.lastError(), error);
    return false;
  }
  return true;
}

std::optional<sql_rows> sql_connection::query(const std::string& sql, const std::vector<QVariant>& values,
                                              std::string* error) {
  if (!ensure_open(error)) return std::nullopt;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  QSqlQuery q(db);
  // Each row is read once and copied, so the driver need not keep earlier rows for going back.
  q.setForwardOnly(true);
  if (!run_prepared(q, sql, values, error)) return std::nullopt;
  sql_rows rows;
  // A statement without a result set gives empty rows, not nullopt; execute relies on this to tell
  // success from failure.
  if (q.isSelect()) {
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) rows.columns.push_back(r.fieldName(i).toStdString());
    while (q.next()) {
      std::vector<QVariant> row;
      row.reserve(static_cast<std::size_t>(r.count()));
      for (int i = 0; i < r.count(); ++i) row.push_back(q.value(i));
      rows.rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on an error. Without this test a connection lost
    // halfway would pass as a shorter result; the rows read so far are dropped.
    if (q.lastError().isValid()) {
      note_failure(q.lastError(), error);
      return std::nullopt;
    }
  }
  return rows;
}

bool sql_connection::execute(const std::string& sql, const std::vector<QVariant>& values, std::string* error) {
  return query(sql, values, error).has_value();
}

std::optional<long long> sql_connection::insert(const std::string& sql, const std::vector<QVariant>& values,
                                                std::string* error) {
  if (!ensure_open(error)) return std::nullopt;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  QSqlQuery q(db);
  if (!run_prepared(q, sql, values, error)) return std::nullopt;
  QVariant id;
  if (db.driver()->hasFeature(QSqlDriver::LastInsertId)) id = q.lastInsertId();
  if (!id.isValid() || id.isNull()) {
    // Drivers without the last key (ODBC) ask the server in the same session.
    QSqlQuery k(db);
    const char* ask = dialect_ == sql_dialect::sql_server ? "SELECT CAST(SCOPE_IDENTITY() AS bigint)"
                      : dialect_ == sql_dialect::sqlite   ? "SELECT last_insert_rowid()"
                                                          : "SELECT LAST_INSERT_ID()";
    if (k.exec(QString::fromLatin1(ask)) && k.next()) id = k.value(0);
  }
  bool ok = false;
  const long long key = id.toLongLong(&ok);
  // Zero is what LAST_INSERT_ID() gives when no key was generated. The row has been inserted by
  // then, so nullopt here does not mean that the table is unchanged.
  if (!ok || key <= 0) {
    set_error(error, "The database did not report the new row's key");
    return std::nullopt;
  }
  return key;
}

bool sql_connection::begin(std::string* error) {
  if (!ensure_open(error)) return false;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.transaction()) {
    note_failure(db.lastError(), error);
    return false;
  }
  // Set only once the driver has accepted the transaction, so a failed begin leaves nothing to
  // roll back.
  in_transaction_ = true;
  return true;
}

bool sql_connection::commit(std::string* error) {
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  // Cleared before the outcome is known, because the transaction ends either way: by the commit or
  // by the rollback below.
  in_transaction_ = false;
  if (!db.commit()) {
    // The error is read before the rollback, which could replace it with its own.
    note_failure(db.lastError(), error);
    db.rollback();
    return false;
  }
  return true;
}

void sql_connection::rollback() {
  // Without a connection there is nothing to undo, so error paths may call this whether or not
  // begin succeeded.
  if (!QSqlDatabase::contains(name_)) return;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) db.rollback();
  in_transaction_ = false;
}

bool sql_connection::table_exists(const std::string& table) {
  // False also stands for a database that cannot be reached, and the reason is dropped; a caller
  // about to create the table must not read it as proof of absence.
  if (!ensure_open(nullptr)) return false;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  // Lists ordinary tables only, so a view of the same name does not count.
  const QStringList tables = db.tables(QSql::Tables);
  for (const QString& t : tables)
    if (t.compare(QString::fromStdString(table), Qt::CaseInsensitive) == 0) return true;
  return false;
}
