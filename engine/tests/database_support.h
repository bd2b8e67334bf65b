#pragma once
// Connecting the configuration database to a test database, and the
// per-user folders of a test.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/folders.h"
#include "core/tests/scoped_environment.h"
#include "engine/configuration_database.h"
#include "engine/tests/database_fixture.h"

// Connects through the road the backend stands for: SQLite as the local
// database, MariaDB as MySQL profile 1 (server = the socket), ODBC as the
// SQL Server connection string.
inline bool connect_test_database(Tconfig_db_access& access, const test_database& db) {
  switch (db.backend) {
    case test_backend::sqlite: return access.local_connect(db.settings.file);
    case test_backend::mariadb:
      access.profile1.server = db.settings.unix_socket;
      access.profile1.user = db.settings.user;
      access.profile1.password = db.settings.password;
      access.profile1.database = db.settings.database;
      return access.mysql_connect_1();
    case test_backend::odbc:
      access.ado_connection_string_editor = db.settings.odbc_connection_string;
      access.ado_default_database_editor.clear();
      return access.ado_connect();
  }
  return false;
}

// XDG folders inside the test's TMPDIR, so per-user files stay there; they
// are given back when `environment` ends.
inline void use_private_user_folders(scoped_environment& environment) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp");
  environment.set("XDG_CONFIG_HOME", base + "/config");
  environment.set("XDG_DATA_HOME", base + "/data");
  create_user_folders();
  std::error_code ec;
  std::filesystem::create_directories(application_directory(), ec);
  std::filesystem::create_directories(application_data_directory(), ec);
}
