// The customer's production table and process database, reached through
// ODBC (here the MariaDB ODBC driver against the private test server): rows
// read into spectra and written from them, the typed SQL that changes
// nothing, and the resampling of the process database's lists.
#include <gtest/gtest.h>

#include "engine/customer_databases.h"
#include "engine/tests/database_support.h"
#include "spectra/spectrum.h"

namespace {

// The table has one nullable column per wavelength, so a row is a whole spectrum and NULL marks a
// point that was not measured.
std::string halvar_ddl() {
  std::string s =
      "CREATE TABLE Halvar (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, PlateNo int, Position int, PositionX double, "
      "PositionY double, LightSource varchar(50), HeadNo varchar(50), MeasDate datetime";
  // The column names are bare numbers, which MariaDB accepts only in backticks.
  for (int nm : halvar_wavelengths()) s += ", `" + std::to_string(nm) + "` double NULL";
  return s + ") ENGINE=InnoDB";
}

// Each test gets a new database with an empty Halvar table. The form receives its connection
// string but is not connected; tests that need it connected do that themselves.
class CustomerTables : public ::testing::Test {
 protected:
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    db_ = fresh_test_database(test_backend::odbc);
    ASSERT_FALSE(db_.database.empty());
    // Must be set before the first call to sql(), which takes its connection settings from this
    // pointer.
    server_ = &database_test_environment::instance().server();
    ASSERT_TRUE(sql(halvar_ddl()));
    form_.connection_string_editor = db_.settings.odbc_connection_string;
  }
  // Opens its own connection for each statement, apart from the form's, so preparing and checking
  // data does not rely on the code under test.
  bool sql(const std::string& statement) {
    sql_connection c;
    return c.open(server_->settings(db_.database)) && c.execute(statement);
  }
  // The text in where is appended directly to the table name and has to begin with a space. A
  // failed connection or query gives -1, which cannot be mistaken for an empty table.
  long long count(const std::string& where = "") {
    sql_connection c;
    if (!c.open(server_->settings(db_.database))) return -1;
    const auto r = c.query("SELECT COUNT(*) FROM Halvar" + where);
    return r ? r->rows[0][0].toLongLong() : -1;
  }
  // A row with values in the given columns (nm -> value).
  bool insert_row(int plate, int position, const std::string& light, const std::string& head,
                  const std::vector<std::pair<int, double>>& values) {
    sql_connection c;
    if (!c.open(server_->settings(db_.database))) return false;
    // Column names, placeholders and bound values grow together in the loop below and must stay in
    // the same order. With an empty list only the six fixed columns are written and every
    // wavelength stays NULL.
    std::string cols = "PlateNo, Position, PositionX, PositionY, LightSource, HeadNo";
    std::string marks = "?, ?, ?, ?, ?, ?";
    std::vector<QVariant> v = {plate, position, 1.0, 2.0, QString::fromStdString(light), QString::fromStdString(head)};
    for (const auto& [nm, value] : values) {
      cols += ", `" + std::to_string(nm) + "`";
      marks += ", ?";
      v.push_back(value);
    }
    return c.execute("INSERT INTO Halvar (" + cols + ") VALUES (" + marks + ")", v);
  }
  test_database db_;
  mariadb_test_server* server_ = nullptr;
  Tquenta_halvar_access_form form_;
};

std::vector<std::pair<int, double>> run(int from, int to, double value = 0.5) {
  std::vector<std::pair<int, double>> v;
  for (int nm = from; nm <= to; nm += 5) v.push_back({nm, value + nm * 1e-4});
  return v;
}

}  // namespace

TEST_F(CustomerTables, ProductionTableRowsBecomeSpectraAndBack) {
  ASSERT_TRUE(form_.connect_to_halvar()) << db_.settings.odbc_connection_string;
  // A spectrum as a head would store it: written every 5 nm from 380 to 1700.
  Tgeneric_y_field source;
  std::vector<float> values;
  // (1700 - 380) / 5 + 1 = 265 points, the number passed to set_range and expected again after
  // reading.
  for (int nm = 380; nm <= 1700; nm += 5) values.push_back(0.1f + static_cast<float>(nm) * 1e-4f);
  source.set_range(380.0f, 1700.0f, 265, spec_unit_type::nanometer);
  source.set_values(values);
  // The spectrum is handed over as a function, so save_field can ask for a value at the
  // wavelengths of its columns.
  ASSERT_TRUE(form_.save_field(5, 2, 10.4f, 20.6f, "D65 'x'", "T", [&](float wn) { return source.interpol(wn); }));

  Tgeneric_y_field back;
  ASSERT_TRUE(form_.fill_field(5, 2, "D65 'x'", "T", back));
  ASSERT_EQ(back.values().size(), 265u);
  EXPECT_FLOAT_EQ(back.min, 380.0f);
  EXPECT_FLOAT_EQ(back.max, 1700.0f);
  // A step of 33 checks nine points, including both ends, since 8 * 33 = 264 is the last index.
  for (std::size_t i = 0; i < 265; i += 33) EXPECT_NEAR(back.values()[i], values[i], 1e-6) << i;
  // The quote is part of the key: a near text finds nothing and leaves the field.
  EXPECT_FALSE(form_.fill_field(5, 2, "D65 x", "T", back));
  // The failed lookup must leave the 265 points of the earlier successful one in place.
  EXPECT_EQ(back.values().size(), 265u);
}

// Reading takes the first unbroken stretch of non-NULL columns as the spectrum. Each position
// below is one case: late start, gap, stored zero, no values and a duplicated key.
TEST_F(CustomerTables, TheSpectrumIsTheFirstRunOfFilledColumns) {
  ASSERT_TRUE(insert_row(1, 1, "A", "R", run(400, 1000)));
  // Columns 505 to 595 stay NULL, so the spectrum must end at 500 nm: 25 points, with the second
  // stretch ignored.
  auto split = run(380, 500);
  for (auto& p : run(600, 700)) split.push_back(p);
  ASSERT_TRUE(insert_row(1, 2, "A", "R", split));
  auto with_zero = run(380, 420);
  with_zero[2].second = 0.0;  // a stored 0 belongs to the run
  ASSERT_TRUE(insert_row(1, 3, "A", "R", with_zero));
  ASSERT_TRUE(insert_row(1, 4, "A", "R", {}));
  ASSERT_TRUE(insert_row(1, 5, "A", "R", run(380, 1700)));
  ASSERT_TRUE(insert_row(1, 5, "A", "R", run(380, 1700)));  // twice: no unique row
  EXPECT_EQ(count(" WHERE PlateNo = 1"), 6);

  struct expected {
    int position;
    bool found;
    std::size_t points;
    float min;
  };
  for (const expected& e : {expected{1, true, 121, 400.0f}, expected{2, true, 25, 380.0f},
                            expected{3, true, 9, 380.0f}, expected{4, false, 0, 0.0f},
                            expected{5, false, 0, 0.0f}}) {
    Tgeneric_y_field f;
    // Fill the field with two recognisable values first, so that a failed read that clears or
    // alters it is detected.
    f.set_range(1.0f, 2.0f, 2, spec_unit_type::nanometer);
    f.set_values({7.0f, 8.0f});
    std::string error;
    EXPECT_EQ(form_.fill_field(1, e.position, "A", "R", f, &error), e.found) << e.position << " " << error;
    if (e.found) {
      EXPECT_EQ(f.values().size(), e.points) << e.position;
      EXPECT_FLOAT_EQ(f.min, e.min) << e.position;
    } else {
      EXPECT_EQ(f.values(), (std::vector<float>{7.0f, 8.0f})) << e.position;  // untouched
    }
  }
  Tgeneric_y_field f;
  ASSERT_TRUE(form_.fill_field(1, 3, "A", "R", f));
  // Index 2 is 390 nm, where the zero was stored.
  EXPECT_EQ(f.values()[2], 0.0f);
}

// The same typed text fails before connecting and works afterwards, which ties the first refusal
// to the connection and not to the statement.
TEST_F(CustomerTables, TypedSqlShowsRowsButChangesNothing) {
  ASSERT_TRUE(insert_row(3, 1, "A", "R", run(380, 400)));
  form_.sql_command_editor = "select * from Halvar where PlateNo = 3";
  EXPECT_FALSE(form_.execute_sql_command());  // not connected yet
  ASSERT_TRUE(form_.connect_to_halvar());
  ASSERT_TRUE(form_.execute_sql_command());
  EXPECT_EQ(form_.query_rows.rows.size(), 1u);
  form_.sql_command_editor = "DELETE FROM Halvar";
  EXPECT_FALSE(form_.execute_sql_command());
  form_.sql_command_editor = "DROP TABLE Halvar";
  EXPECT_FALSE(form_.execute_sql_command());
  // Counted over a separate connection, so the result does not depend on what the form reports.
  EXPECT_EQ(count(), 1);
  ASSERT_TRUE(form_.show_all());
  // No row has been picked by hand; after show_all the form already offers the only one.
  const auto rec = form_.selected_record();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->plate, 3);
}

TEST_F(CustomerTables, ProcessDatabaseRecordsAndTheStationsRoad) {
  // VALUES is a reserved word in MariaDB, hence the backticks around that column name.
  ASSERT_TRUE(sql("CREATE TABLE Spectra (Id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY, Timestamp datetime, "
                  "LoadId varchar(100), ResultName varchar(100), MeasPointIndex int, LongitudinalPositionMm double, "
                  "LateralPositionMm double, Run_Id bigint, ResultId varchar(38), `Values` text)"));
  ASSERT_TRUE(sql("CREATE TABLE WavelengtsArrays (ResultID varchar(36), Run_ID bigint, Wavelengths text)"));
  // The doubled quote stores the load as L'1. The ResultId here is in braces while the wavelength
  // table holds it without them, so the lookup has to bridge the two spellings.
  ASSERT_TRUE(sql("INSERT INTO Spectra (LoadId, ResultName, LongitudinalPositionMm, LateralPositionMm, Run_Id, "
                  "ResultId, `Values`) VALUES ('L''1', 'Transmission', 12.2, 30.0, 7, "
                  "'{0000-AB}', '0.1;0.2;0.6')"));
  ASSERT_TRUE(sql("INSERT INTO WavelengtsArrays VALUES ('0000-AB', 7, '400;402;410')"));
  Tquenta_sql_access_form form;
  form.connection_string_editor = db_.settings.odbc_connection_string;
  ASSERT_TRUE(form.connect_to_quenta());
  // Maps the engine's short name to the result name in the table; other names pass unchanged, so
  // "R" finds no result below.
  form.translate_spectrum_name = [](const std::string& n) { return n == "T" ? std::string("Transmission") : n; };
  Tgeneric_y_field f;
  // The whole number 12 must find the row stored at 12.2.
  ASSERT_TRUE(form.fill_field("L'1", 12, 30, 7, "T", f));
  ASSERT_EQ(f.values().size(), 6u);  // smallest interval 2 nm from 400 to 410
  EXPECT_NEAR(f.values()[1], 0.2f, 1e-6);
  EXPECT_NEAR(f.values()[5], 0.6f, 1e-6);
  EXPECT_EQ(form.activities.back(), "T loaded");
  EXPECT_FALSE(form.fill_field("L'1", 12, 30, 7, "R", f));  // no such result
  form.loadId_editor = "L'1";
  ASSERT_TRUE(form.search_loadid());
  EXPECT_EQ(form.query_rows.rows.size(), 1u);

  // The station's reading and deleting of production-table rows.
  ASSERT_TRUE(insert_row(5, 2, "D65", "R", run(380, 390)));
  ASSERT_TRUE(insert_row(5, 2, "D65", "T", run(380, 390)));
  ASSERT_TRUE(insert_row(5, 3, "D65", "R", run(380, 390)));
  EXPECT_EQ(form.halvar_count(), 3);
  const auto records = form.halvar_records();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[1].head, "T");
  // Deleting goes by plate and position without regard to the head, so both the R and the T row
  // disappear and only position 3 remains.
  ASSERT_TRUE(form.delete_halvar_rows(5, 2));
  EXPECT_EQ(count(), 1);
}

TEST(ProcessDatabaseLists, Resampling) {
  // The spacing is already even, so the values come back exactly and can be compared without a
  // tolerance.
  auto r = resample_wavelength_lists("400;405;410", "0.1;0.2;0.3");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  r = resample_wavelength_lists("400;402;410", "0;2;10");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->values.size(), 6u);
  for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(r->values[j], 2.0 * j, 1e-5) << j;  // y = x - 400
  std::string wl, v;
  // 20001 points at 0.05 nm from 400 to 1400 nm: keeping the smallest interval would need as many
  // points again, but the result is limited to 10000.
  for (int i = 0; i <= 20000; ++i) {
    wl += (i ? ";" : "") + std::to_string(400.0 + i * 0.05);
    v += (i ? ";" : "") + std::string("1");
  }
  r = resample_wavelength_lists(wl, v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->values.size(), 10000u);
  // Equal wavelengths give an interval of zero and a single point gives none, so no step can be
  // derived from either list.
  EXPECT_FALSE(resample_wavelength_lists("400;400", "1;2"));
  EXPECT_FALSE(resample_wavelength_lists("400", "1"));
  EXPECT_FALSE(resample_wavelength_lists("400;410", "1;2;3"));  // a wavelength missing

  Tquenta_sql_access_form form;
  for (int i = 0; i < 1001; ++i) form.activity_message(std::to_string(i));
  // Messages 0 to 1000 go in and 999 remain. The oldest are dropped, which leaves 2 to 1000.
  ASSERT_EQ(form.activities.size(), 999u);
  EXPECT_EQ(form.activities.front(), "2");
}
