#pragma once
// The databases the database tests run against: the embedded SQLite file,
// a private MariaDB server and the same server through its ODBC driver.
//
// The MariaDB server is started once per test program, on first use, in a
// temporary folder of the test's TMPDIR (mariadb-install-db, then mariadbd
// on a private socket without networking), and stopped and removed when the
// program ends. As root it runs with --user=root, as CI does. Each test
// gets a database of its own on it. The server is told to die with the test
// program (parent-death signal), so a crashed or killed test never leaves
// a server running.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#ifdef DATABASE_TEST_GUI
#include <QApplication>
#endif
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/sql_connection.h"

extern char** environ;

enum class test_backend { sqlite, mariadb, odbc };

inline std::string backend_name(test_backend b) {
  return b == test_backend::sqlite ? "SQLite" : b == test_backend::mariadb ? "MariaDB" : "ODBC";
}

inline const std::vector<test_backend>& all_backends() {
  static const std::vector<test_backend> all{test_backend::sqlite, test_backend::mariadb, test_backend::odbc};
  return all;
}

class mariadb_test_server {
 public:
  ~mariadb_test_server() { stop(true); }

  // Starts the server (once); false with a reason when it cannot run here.
  bool start(std::string* why) {
    if (pid_ > 0) return true;
    if (folder_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mdb_XXXXXX";
      if (!::mkdtemp(pattern.data())) return fail(why, "no temporary folder");
      folder_ = pattern;
      const std::string install = "mariadb-install-db --no-defaults --auth-root-authentication-method=normal "
                                  "--skip-test-db --user=" + user() + " --datadir=" + folder_ +
                                  "/data >" + folder_ + "/install.log 2>&1";
      if (std::system(install.c_str()) != 0) return fail(why, "mariadb-install-db failed (see " + folder_ + ")");
    }
    return launch(why);
  }

  // Ends the server at once (as a crash would), keeping its data.
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    std::error_code ec;
    std::filesystem::remove(socket(), ec);
  }
  // Starts it again on the same data and socket.
  bool restart(std::string* why = nullptr) { return launch(why); }

  void stop(bool remove_folder) {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (pid_ > 0) kill_now();
    }
    if (remove_folder && !folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
      folder_.clear();
    }
  }

  std::string socket() const { return folder_ + "/mysqld.sock"; }
  bool running() const { return pid_ > 0; }

  // A fresh database, with its name.
  std::string create_database() {
    const std::string name = "test_db_" + std::to_string(++databases_);
    run_root("CREATE DATABASE `" + name + "` CHARACTER SET latin1 COLLATE latin1_german2_ci");
    return name;
  }
  // Runs one statement as root (test set-up only).
  bool run_root(const std::string& sql) {
    sql_connection c;
    sql_connection_settings s = settings("");
    if (!c.open(s)) return false;
    return c.execute(sql);
  }

  sql_connection_settings settings(const std::string& database) const {
    sql_connection_settings s;
    s.kind = sql_driver_kind::mariadb;
    s.server = "localhost";
    s.unix_socket = socket();
    s.user = "root";
    s.database = database;
    s.timeout_seconds = 5;
    return s;
  }
  // The DSN-less ODBC connection string of a database (through the MariaDB
  // ODBC driver library).
  std::string odbc_connection_string(const std::string& database) const {
    return "DRIVER=" + odbc_quoted(mariadb_odbc_driver_path()) + ";SOCKET=" + odbc_quoted(socket()) +
           ";UID=root;PWD=;DATABASE=" + odbc_quoted(database) + ";CHARSET=utf8mb4";
  }

 private:
  static std::string user() {
    // As root the server must be told to stay root (CI runs as root).
    return ::geteuid() == 0 ? "root" : std::string(std::getenv("USER") ? std::getenv("USER") : "nobody");
  }
  static bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }
  bool launch(std::string* why) {
    if (pid_ > 0) return true;
    std::vector<std::string> args = {"mariadbd",
                                     "--no-defaults",
                                     "--datadir=" + folder_ + "/data",
                                     "--socket=" + socket(),
                                     "--skip-networking",
                                     "--pid-file=" + folder_ + "/mysqld.pid",
                                     "--log-error=" + folder_ + "/error.log",
                                     "--innodb-buffer-pool-size=16M",
                                     "--innodb-log-file-size=8M",
                                     "--skip-log-bin",
                                     "--max-connections=60"};
    if (::geteuid() == 0) args.push_back("--user=root");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string program = "/usr/sbin/mariadbd";
    if (!std::filesystem::exists(program)) program = "/usr/bin/mariadbd";
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
      pid_ = -1;
      return fail(why, "mariadbd could not be started");
    }
    if (pid_ == 0) {
      // The child: only async-signal-safe calls until exec. SIGKILL when
      // the test program ends for whatever reason; when it already ended
      // between fork and prctl, leave at once.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
      ::execve(program.c_str(), argv.data(), environ);
      ::_exit(127);
    }
    // Ready when a connection opens.
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return fail(why, "mariadbd ended at start (see " + folder_ + "/error.log)");
      }
      if (std::filesystem::exists(socket())) {
        sql_connection c;
        if (c.open(settings(""))) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fail(why, "mariadbd did not answer");
  }

  std::string folder_;
  pid_t pid_ = -1;
  int databases_ = 0;
};

// The program's one server and Qt application.
class database_test_environment : public ::testing::Environment {
 public:
  static database_test_environment& instance() {
    static database_test_environment* env = [] {
      auto* e = new database_test_environment;
      ::testing::AddGlobalTestEnvironment(e);
      return e;
    }();
    return *env;
  }
  void SetUp() override {
#ifdef DATABASE_TEST_GUI
    if (!QCoreApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
#else
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
#endif
  }
  void TearDown() override {
    server_.stop(true);
    app_.reset();
  }
  mariadb_test_server& server() { return server_; }
  // The server, started on first use (the test fails when it cannot start).
  mariadb_test_server* started_server() {
    std::string why;
    if (!server_.start(&why)) {
      ADD_FAILURE() << "MariaDB test server: " << why;
      return nullptr;
    }
    return &server_;
  }

 private:
  database_test_environment() = default;
  mariadb_test_server server_;
  int argc_ = 1;
  char name_[16] = "database_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Registers the environment before the tests run.
inline database_test_environment& database_environment_registration = database_test_environment::instance();

// A fresh, empty database of a backend for one test: the settings to
// connect to it. SQLite files lie in the test's TMPDIR.
struct test_database {
  test_backend backend;
  sql_connection_settings settings;
  std::string database;  // MariaDB/ODBC database name
};

inline test_database fresh_test_database(test_backend backend) {
  static std::atomic<int> counter{0};
  test_database db{backend, {}, {}};
  if (backend == test_backend::sqlite) {
    const char* tmp = std::getenv("TMPDIR");
    db.settings.kind = sql_driver_kind::sqlite;
    db.settings.file = std::string(tmp && *tmp ? tmp : "/tmp") + "/test_" + std::to_string(::getpid()) + "_" +
                       std::to_string(++counter) + ".sqlite";
    return db;
  }
  mariadb_test_server* server = database_test_environment::instance().started_server();
  if (!server) return db;
  db.database = server->create_database();
  if (backend == test_backend::mariadb) {
    db.settings = server->settings(db.database);
  } else {
    db.settings.kind = sql_driver_kind::odbc;
    db.settings.odbc_connection_string = server->odbc_connection_string(db.database);
    db.settings.database = db.database;
  }
  return db;
}

// Parameterised over the three backends: TEST_P(..., ...) { auto db = fresh(); }
class database_test : public ::testing::TestWithParam<test_backend> {
 protected:
  static void SetUpTestSuite() { database_test_environment::instance(); }
  test_database fresh() { return fresh_test_database(GetParam()); }
};

#define INSTANTIATE_DATABASE_TESTS(suite)                                                              \
  INSTANTIATE_TEST_SUITE_P(AllBackends, suite, ::testing::ValuesIn(all_backends()),                     \
                           [](const ::testing::TestParamInfo<test_backend>& info) {                      \
                             return backend_name(info.param);                                           \
                           })
