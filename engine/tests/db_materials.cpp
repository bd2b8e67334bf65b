// The configuration database on SQLite, on a private MariaDB server and on
// the same server through ODBC: the tables, the connection log, the
// material tables as the material list uses them, lookups by names with
// quotes and wildcards, and the profiles with their passwords.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/config_db_schema.h"
#include "engine/tests/database_support.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/material_list.h"
#include "optical_constants/effective_medium.h"

namespace {

// Matches part of a line, so a caller can pass only the fixed words of a message. Lines are
// searched one at a time, so a text spread over two lines is not found. Old lines match too, which
// is why the tests clear the board before they rely on it.
bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Runs a TEST_P body on a database of its own with one access object already connected to it.
// Members are destroyed in reverse order of declaration, so access_ goes before db_ and the
// environment; keep that order when adding members.
class ConfigDatabase : public database_test {
 protected:
  const scoped_error_popups popups_{false};
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    message_board().clear();
    // Some tests count the questions asked, for example none during a silent export and two when
    // overwriting, so the log has to start empty.
    ui().clear_log();
    // The language is a global and the tests compare message texts word for word, so it is set
    // here and does not depend on what ran before.
    language = 1;
    db_ = fresh();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can take
    // the connection for granted.
    ASSERT_TRUE(connect_test_database(access_, db_)) << access_.last_error;
  }
  test_database db_;
  Tconfig_db_access access_;
};

// Gives the first column of the first row as a number. A failed query or an empty result gives -1,
// which no real count can equal, so a broken statement is never taken for "0 rows". The values
// fill the ? marks in their order.
long long count_rows(sql_connection& c, const std::string& sql, const std::vector<QVariant>& values = {}) {
  const auto rows = c.query(sql, values);
  return rows && !rows->empty() ? rows->rows[0][0].toLongLong() : -1;
}

// A user of the test server with every right on the test's database; the
// password as it stands between the SQL quotes.
void create_database_user(const test_database& db, const std::string& user, const std::string& password) {
  // The names and the password are pasted into the statements unchanged, so the caller must pass
  // text that is valid there. The ASSERTs leave only this function: the calling test goes on after
  // a failure here and then fails at its own connect.
  mariadb_test_server& server = database_test_environment::instance().server();
  ASSERT_TRUE(server.run_root("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY '" + password + "'"));
  ASSERT_TRUE(server.run_root("GRANT ALL ON `" + db.database + "`.* TO '" + user + "'@'localhost'"));
}

}  // namespace

TEST_P(ConfigDatabase, ConnectingCreatesTheTablesOnceAndKeepsRows) {
  sql_connection* c = access_.connection();
  ASSERT_NE(c, nullptr);
  // Twelve names, the same number as the statements the schema test at the end expects for the
  // MySQL dialect. A new table changes both places.
  for (const char* t : {"quor", "quor_blob", "quor_png", "material", "material_blob", "material_png", "layer_stack",
                        "sample", "sample_position", "spectrum", "spectrum_blob", "sample_state"})
    EXPECT_TRUE(c->table_exists(t)) << t;
  stored_material m;
  m.name = "Kept";
  m.type_name = "Vacuum";
  // The explicit length keeps the zero byte in the middle. Built from the literal alone, the
  // string would end at that zero and hold one byte instead of three.
  m.object_file = std::string("\x01\x00\x02", 3);
  ASSERT_TRUE(access_.write_material(m, nullptr));
  // Connecting again creates nothing and keeps every row.
  ASSERT_TRUE(connect_test_database(access_, db_));
  EXPECT_TRUE(access_.material_exists("Kept"));
  EXPECT_EQ(count_rows(*access_.connection(), "SELECT COUNT(*) FROM material"), 1);
  EXPECT_EQ(access_.logbook.front(), "Not connected yet ...");
}

TEST_P(ConfigDatabase, EveryMaterialTypeRoundTripsByteForByte) {
  const auto folder = std::filesystem::path(std::getenv("TMPDIR")) / "folder_db";
  std::filesystem::create_directories(folder / "materials");
  Tdf_list list;
  list.set_database_path(folder.string());
  list.set_sql_store(&access_);
  list.author_name = [] { return std::string("Tester"); };
  const auto types = object_types().type_names(material_family);
  // The prefix makes each name predictable from its type, "Gas" becoming "db Gas", and keeps it
  // apart from the plain name "Vacuum", which the list reports as present even without a row.
  for (const auto& t : types) list.new_item(t)->change_name("db " + t);
  auto* host = dynamic_cast<dielectric_function_link*>(list.object_from_name("db Imported dielectric function"));
  auto* particle = dynamic_cast<dielectric_function_link*>(list.object_from_name("db Gas"));
  // Gives each mixture the same two partners. Their names are what the second list must find again
  // after loading, so they have to be assigned before the export.
  for (auto& m : list.the_list)
    if (auto* mixture = dynamic_cast<mixture_material_parts*>(m.get())) {
      mixture->mix_para().assign_matrix(host);
      mixture->mix_para().assign_particle(particle);
    }
  // Starts at 1 because a new list already holds an item at index 0; the first material added gets
  // index 1. Each one is exported both to SQL and to the folder, so that the two stored forms can
  // be compared byte by byte below.
  for (int i = 1; i < list.item_count(); ++i) {
    ASSERT_TRUE(list.database_export_single_sql(i, "DF of", true)) << i;
    ASSERT_TRUE(list.database_export_single(i, "DF of", true)) << i;
  }
  EXPECT_TRUE(ui().log().empty());  // silent, and the author came from the engine

  for (const auto& t : types) {
    const std::string name = "db " + t;
    const auto row = access_.read_material(name, nullptr);
    ASSERT_TRUE(row) << t;
    ASSERT_TRUE(row->object_file) << t;
    // The blob holds exactly what the folder's object file holds.
    EXPECT_EQ(*row->object_file, *read_file_text((folder / "materials" / (name + ".b")).string())) << t;
    EXPECT_EQ(row->type_name, t);
    EXPECT_EQ(row->author, "Tester");
    EXPECT_EQ(access_.object_type(name), t);
    EXPECT_TRUE(list.df_in_database_sql(name));
  }

  // Makes pointer_to_df look in the SQL tables. The second list is given the SQL store but no
  // folder path and shares no objects with the first. The switch is global and is therefore set
  // back at the end of the test.
  use_sql_database = true;
  Tdf_list other;
  other.set_sql_store(&access_);
  for (const auto& t : types) {
    // Starts with the opposite of the expected result, here false and for the missing material
    // below true, so the test passes only if the call really sets it.
    bool check = false;
    vexor_object* m = other.pointer_to_df("db " + t, check, true);
    ASSERT_TRUE(check) << t;
    EXPECT_EQ(m->type_spec, t);
    EXPECT_EQ(m->object_name, "db " + t);
    // The types that is_mixed_df accepts must bring their partners back by name. The cast alone is
    // not enough to select them, since an object can have mixture parts without being one of these
    // types.
    if (auto* mixture = dynamic_cast<mixture_material_parts*>(m); mixture && is_mixed_df(t)) {
      EXPECT_EQ(mixture->host_material_name(), "db Imported dielectric function") << t;
      EXPECT_EQ(mixture->particle_material_name(), "db Gas") << t;
    }
  }
  // A material in neither the folder nor the database: the vacuum material
  // and the message, never a silent vacuum.
  bool check = true;
  vexor_object* missing = other.pointer_to_df("Nowhere", check, true);
  EXPECT_FALSE(check);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->type_spec, "Vacuum");
  EXPECT_TRUE(board_has("DF Nowhere not in list or database - used vacuum DF instead!"));
  use_sql_database = false;
  std::filesystem::remove_all(folder);
}

TEST_P(ConfigDatabase, OverwritingKeepsOneRowOfEachKind) {
  Tdf_list list;
  list.set_sql_store(&access_);
  list.new_item("Imported dielectric function")->change_name("Twice");
  // The first export finds no row of this name and asks nothing. Only the two later ones ask,
  // which gives the two log entries expected below. A "no" makes the export return false.
  ASSERT_TRUE(list.database_export_single_sql(1, "DF of", true));
  ui().queue_answer("no");
  EXPECT_FALSE(list.database_export_single_sql(1, "DF of", true));
  ui().queue_answer("yes");
  EXPECT_TRUE(list.database_export_single_sql(1, "DF of", true));
  ASSERT_EQ(ui().log().size(), 2u);
  EXPECT_EQ(ui().log()[0].text, "Overwrite existing database item?");
  sql_connection& c = *access_.connection();
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM material WHERE name = ?", {QString("Twice")}), 1);
  // The index is read after the last overwrite, so the counts below refer to the row that is there
  // now, whether or not overwriting gave it a new index.
  const auto idx = c.query("SELECT idx FROM material WHERE name = ?", {QString("Twice")})->rows[0][0];
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM material_blob WHERE material_idx = ?", {idx}), 1);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM material_png WHERE material_idx = ?", {idx}), 1);
  EXPECT_EQ(sql_text(c.query("SELECT comment FROM material")->rows[0][0]), "---");
}

TEST_P(ConfigDatabase, NamesWithQuotesAndWildcardsAreFoundExactly) {
  // Names beyond latin1 too: Greek letters and subscripts, and a name that
  // differs from another only by its subscript.
  const std::vector<std::string> names = {"O'Brien \"gold\"", "50%_Ag", "a\\b; DROP TABLE material; --", "Glas ÄÖÜ",
                                          "α-Si",           "TiO₂",   "TiO2"};
  // All names are stored before the first is looked up, so each lookup has to tell its row from
  // similar ones such as "TiO₂" and "TiO2". The name also goes into the tag and the object file,
  // so a mix-up of rows shows in every field.
  for (const auto& n : names) {
    stored_material m;
    m.name = n;
    m.type_name = "Vacuum";
    m.tag = "tag of " + n;
    m.object_file = n;
    ASSERT_TRUE(access_.write_material(m, nullptr)) << n << " " << access_.last_error;
  }
  for (const auto& n : names) {
    EXPECT_TRUE(access_.material_exists(n)) << n;
    const auto row = access_.read_material(n, nullptr);
    ASSERT_TRUE(row) << n;
    EXPECT_EQ(row->name, n);
    EXPECT_EQ(*row->object_file, n);
    EXPECT_EQ(*row->tag, "tag of " + n);
  }
  // Wildcards in a name are characters of the name, not patterns.
  for (const char* near : {"50xxAg", "50%xAg", "O'Brien", "Glas", "TiO", "α"})
    EXPECT_FALSE(access_.material_exists(near)) << near;
  // Seven names must give seven rows: none was merged with a similar one, and the name that
  // contains a DROP TABLE statement was stored as plain text.
  EXPECT_EQ(access_.show_all_materials().size(), names.size());
  // The keyword search matches name or tag, without regard to case.
  ASSERT_EQ(access_.search_materials("o'brien").size(), 1u);
  // The upper-case keyword occurs in no name but, ignoring case, in all seven tags. The search
  // before it matches one row in both name and tag and still returns it once.
  EXPECT_EQ(access_.search_materials("TAG OF").size(), names.size());
}

TEST_P(ConfigDatabase, MixtureNotesAndAMissingBlob) {
  stored_material m;
  m.name = "Porous";
  m.type_name = "Bruggeman model";
  m.object_notes = mixture_object_notes("Glass", "Air");
  ASSERT_TRUE(access_.write_material(m, nullptr));
  const auto row = access_.read_material("Porous", nullptr);
  ASSERT_TRUE(row);
  // The host comes first, then a line feed followed by a carriage return, then the particle. This
  // is the reverse of the usual CR LF order, and the split has to follow it.
  EXPECT_EQ(row->object_notes, "Glass\n\rAir");
  std::string host, particle;
  split_mixture_object_notes(row->object_notes, host, particle);
  EXPECT_EQ(host, "Glass");
  EXPECT_EQ(particle, "Air");

  // A row whose blob row is missing: the material keeps its initial name
  // and the import reports failure.
  sql_connection& c = *access_.connection();
  // Removes the contents but leaves the row in the material table, so the name is still found and
  // the import gets as far as looking for the blob.
  ASSERT_TRUE(c.execute("DELETE FROM material_blob"));
  Tdf_list list;
  list.set_sql_store(&access_);
  const int before = list.item_count();
  EXPECT_FALSE(list.database_import_sql("Porous"));
  // The import adds its new item to the list and leaves it there when it fails. A caller must go
  // by the return value, not by a grown item count.
  ASSERT_EQ(list.item_count(), before + 1);
  EXPECT_NE(list.the_list.back()->object_name, "Porous");
}

TEST_P(ConfigDatabase, VacuumIsAlwaysThereAndNothingWithoutConnection) {
  Tdf_list list;
  list.set_sql_store(&access_);
  for (const char* v : {"Vacuum", "vacuum", "VACUUM"}) EXPECT_TRUE(list.df_in_database_sql(v));
  access_.disconnect();
  // After an explicit disconnect the lookups give false or an empty text and do not connect again.
  // This differs from a server that was lost, where the next use reconnects by itself.
  EXPECT_FALSE(access_.material_exists("anything"));
  EXPECT_EQ(access_.object_type("anything"), "");
  EXPECT_FALSE(list.database_import_sql("anything"));
  EXPECT_TRUE(list.df_in_database_sql("Vacuum"));
}

// Runs the TEST_P cases above for the backends the macro lists. The plain TEST cases below are
// outside it and choose a backend themselves where they need one.
INSTANTIATE_DATABASE_TESTS(ConfigDatabase);

TEST(ConfigDatabaseServer, WrongPasswordAndLostServer) {
  database_test_environment::instance();
  const test_database db = fresh_test_database(test_backend::mariadb);
  mariadb_test_server& server = database_test_environment::instance().server();
  // The password contains a semicolon and a double quote, characters that separate or quote values
  // in connection strings. Connecting with it shows that it reaches the server unchanged.
  create_database_user(db, "station", "s3cret;\"x");
  Tconfig_db_access access;
  access.profile1 = {server.socket(), "station", "wrong", db.database, ""};
  EXPECT_FALSE(access.mysql_connect_1());
  EXPECT_EQ(access.connection(), nullptr);
  EXPECT_NE(std::find(access.logbook.begin(), access.logbook.end(), "No connection to SQL server"),
            access.logbook.end());
  // The log may tell that the connection failed, but no line of it may repeat the password that
  // was tried.
  for (const auto& line : access.logbook) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;

  access.profile1.password = "s3cret;\"x";
  ASSERT_TRUE(access.mysql_connect_1()) << access.last_error;
  stored_material m;
  m.name = "Before";
  m.type_name = "Vacuum";
  ASSERT_TRUE(access.write_material(m, nullptr));

  // The server dies: the write fails (nothing reported as stored), and the
  // next use after the server is back reconnects by itself.
  server.kill_now();
  m.name = "During";
  std::string error;
  EXPECT_FALSE(access.write_material(m, &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(server.restart());
  // This lookup is the first use after the restart, so it has to reconnect before it can find the
  // row. The next check shows that the failed write was not kept and repeated later.
  EXPECT_TRUE(access.material_exists("Before"));
  EXPECT_FALSE(access.material_exists("During"));
  EXPECT_TRUE(access.write_material(m, nullptr)) << access.last_error;
  EXPECT_TRUE(access.material_exists("During"));
}

// Tables an older program made as latin1 cannot take names such as "TiO₂".
// Connecting asks to convert them: refused, they stay as they were (and the
// write says why it failed); agreed, they are converted and keep their rows.
TEST(ConfigDatabaseServer, Latin1TablesAreConvertedAfterAsking) {
  scoped_environment environment;
  use_private_user_folders(environment);
  const scoped_error_popups popups(false);
  const test_database db = fresh_test_database(test_backend::mariadb);
  mariadb_test_server& server = database_test_environment::instance().server();
  // The table is made by hand before anything connects, so connecting meets an existing latin1
  // table instead of creating its own.
  ASSERT_TRUE(server.run_root("CREATE TABLE `" + db.database +
                              "`.`material` (`idx` int(10) unsigned NOT NULL AUTO_INCREMENT, `name` varchar(50) NOT "
                              "NULL, `type` varchar(50) NOT NULL, `minimum` float NOT NULL, `maximum` float NOT NULL, "
                              "`unit` varchar(20) NOT NULL, `author` varchar(50) NOT NULL, `tag` varchar(255) DEFAULT "
                              "NULL, `date` datetime DEFAULT NULL, `comment` text, `object_generation` float NOT NULL "
                              "DEFAULT 4.11, `object_notes` text, PRIMARY KEY (`idx`), UNIQUE KEY `name` (`name`)) "
                              "ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_german2_ci"));
  // The name has a letter beyond ASCII that latin1 can hold. Its bytes differ between latin1 and
  // utf8mb4, so finding it afterwards shows that the text was converted and not just relabelled.
  ASSERT_TRUE(server.run_root("INSERT INTO `" + db.database +
                              "`.`material` (name, type, minimum, maximum, unit, author) VALUES "
                              "('Glas Ä', 'Vacuum', 0, 1, 'nm', 'x')"));
  stored_material m;
  m.name = "TiO₂";
  m.type_name = "Vacuum";
  m.object_file = "film";
  {
    ui().clear_log();
    // The question comes while connecting, so the answer must be queued before the connect call.
    ui().queue_answer("no");
    Tconfig_db_access access;
    ASSERT_TRUE(connect_test_database(access, db)) << access.last_error;
    ASSERT_EQ(ui().log().size(), 1u);
    EXPECT_NE(ui().log()[0].text.find("material"), std::string::npos) << ui().log()[0].text;
    // Only the table made by hand is listed; those that connecting has just created are not
    // latin1.
    EXPECT_EQ(access.latin1_tables(), std::vector<std::string>{"material"});
    std::string error;
    EXPECT_FALSE(access.write_material(m, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(access.material_exists("TiO₂"));
  }
  ui().clear_log();
  ui().queue_answer("yes");
  Tconfig_db_access access;
  ASSERT_TRUE(connect_test_database(access, db)) << access.last_error;
  EXPECT_EQ(ui().log().size(), 1u);
  EXPECT_TRUE(access.latin1_tables().empty());
  EXPECT_TRUE(access.material_exists("Glas Ä"));  // the old row, now in utf8mb4
  ASSERT_TRUE(access.write_material(m, nullptr)) << access.last_error;
  EXPECT_TRUE(access.material_exists("TiO₂"));
  // Connecting again asks nothing more.
  ui().clear_log();
  ASSERT_TRUE(connect_test_database(access, db));
  EXPECT_TRUE(ui().log().empty());
}

// The profile typed once is there at the next start, its password from the
// secret store; an empty profile connects nowhere and says so.
TEST(ConfigDatabaseProfiles, StoredProfileIsReadAtStartAndAnEmptyOneSaysWhy) {
  scoped_environment environment;
  use_private_user_folders(environment);
  const scoped_error_popups popups(false);
  message_board().clear();
  // Removes stored passwords and profiles first, so that reading them really starts from nothing.
  std::filesystem::remove(secret_store::default_file());
  for (const char* f : {"mysql_1.bin", "mysql_2.bin", "mysql_4.bin"})
    std::filesystem::remove(application_directory() + f);
  {
    Tconfig_db_access fresh;
    fresh.read_stored_profiles();
    EXPECT_TRUE(fresh.profile1.server.empty());
    EXPECT_FALSE(fresh.mysql_connect_1());
    EXPECT_EQ(fresh.connection(), nullptr);
    EXPECT_TRUE(board_has("No connection to SQL server: The profile names no server"));
  }
  const test_database db = fresh_test_database(test_backend::mariadb);
  mariadb_test_server& server = database_test_environment::instance().server();
  create_database_user(db, "keeper", "k33p-me");
  {
    Tconfig_db_access typed;
    typed.profile1 = {server.socket(), "keeper", "k33p-me", db.database, ""};
    ASSERT_TRUE(typed.mysql_connect_1()) << typed.last_error;
    ASSERT_TRUE(typed.store_profiles());
  }
  // A new object stands for the next program start: it shares no memory with the one that stored
  // the profile, so user and password can only come from what was written.
  Tconfig_db_access next_start;
  next_start.read_stored_profiles();
  EXPECT_EQ(next_start.profile1.user, "keeper");
  EXPECT_EQ(next_start.profile1.password, "k33p-me");
  EXPECT_TRUE(next_start.mysql_connect_1()) << next_start.last_error;
  // A wrong password says why on the board.
  message_board().clear();
  next_start.profile1.password = "wrong";
  EXPECT_FALSE(next_start.mysql_connect_1());
  // Only the fixed beginning is compared, since the reason after the colon comes from the driver.
  EXPECT_TRUE(board_has("No connection to SQL server: ")) << "no reason given";
  for (const auto& l : message_board().lines()) EXPECT_EQ(l.find("wrong"), std::string::npos) << l;
}

TEST(ConfigDatabaseProfiles, PasswordsGoToTheSecretStoreOnly) {
  scoped_environment environment;
  use_private_user_folders(environment);
  const std::string folder = application_directory();
  secret_store secrets(folder + "secrets");
  Tconfig_db_access access;
  access.profile1 = {"db.example", "me", "pw-one", "optics", ""};
  access.profile2 = {"/run/socket", "you", "pw-two", "other", ""};
  // Here the password is inside the connection string, behind PWD=. Writing has to take it out,
  // and reading has to put it back so that the whole string is equal again at the end.
  access.ado_connection_string_editor = "DRIVER={x};UID=sa;PWD=pw-three";
  ASSERT_TRUE(access.write_profiles(folder, secrets));
  // Searches what each entry of the folder holds, so a profile file added later is covered too.
  // The secret store is left out because the passwords belong there.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() == "secrets") continue;
    const auto bytes = read_file_text(entry.path().string()).value_or("");
    for (const char* pw : {"pw-one", "pw-two", "pw-three"})
      EXPECT_EQ(bytes.find(pw), std::string::npos) << entry.path();
  }
  Tconfig_db_access back;
  back.read_profiles(folder, secrets);
  EXPECT_EQ(back.profile1.server, "db.example");
  EXPECT_EQ(back.profile1.password, "pw-one");
  EXPECT_EQ(back.profile2.database, "other");
  EXPECT_EQ(back.profile2.password, "pw-two");
  EXPECT_EQ(back.ado_connection_string_editor, access.ado_connection_string_editor);
}

TEST(ConfigDatabaseSchema, SqlServerBatchesAsDeclared) {
  const auto batches = config_db_table_statements(sql_dialect::sql_server);
  ASSERT_FALSE(batches.empty());
  // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(batches.front().rfind("IF OBJECT_ID (N'quor', N'U') IS NULL\r\nCREATE TABLE [dbo].[quor](\r\n", 0), 0u);
  const std::string state = "IF OBJECT_ID (N'sample_state', N'U') IS NULL\r\nCREATE TABLE [dbo].[sample_state](\r\n"
                            "[idx] [int] IDENTITY(1,1) NOT NULL,\r\n[state] [int] NOT NULL,\r\n"
                            "[description] [nvarchar](45) NULL)";
  EXPECT_NE(std::find(batches.begin(), batches.end(), state), batches.end());
  const std::string length = "IF NOT EXISTS(select * from syscolumns where Name = N'length' and id = "
                             "OBJECT_ID('sample','U'))\r\nALTER TABLE sample ADD [length] [float] NULL";
  EXPECT_NE(std::find(batches.begin(), batches.end(), length), batches.end());
  int adds = 0;
  // Counts the batches that add a column to an existing table. They begin with IF NOT EXISTS,
  // while the table batches checked above begin with IF OBJECT_ID.
  for (const auto& b : batches) adds += b.rfind("IF NOT EXISTS", 0) == 0;
  EXPECT_EQ(adds, 9);  // seven sample columns, two parameter_name columns
  // Each parameter name becomes a float column after fit_quality, in the order given. The last
  // column also ends with a comma before the closing bracket.
  const std::string results = results_table_batch("ENGINE_results_12", {"fp1", "fn1"});
  EXPECT_NE(results.find("\r\n[fit_quality] [nvarchar] (30) NOT NULL,\r\n[fp1] [float] NOT NULL,\r\n"
                         "[fn1] [float] NOT NULL,\r\n)"),
            std::string::npos);
  EXPECT_EQ(config_db_table_statements(sql_dialect::mysql).size(), 12u);
}
