// The station's production-table road end to end: a test "production
// system" writes measured spectra as rows of the customer's table `Halvar`
// on a private MariaDB server (reached through ODBC, as the SQL Server is
// in production); the station groups them by plate and position, real
// engines read their rows and fit them, the results are filed and the
// handled rows deleted. The server is killed in the middle of the run:
// no row is lost, and the station goes on when the server is back.
#include "core/folders.h"
#include "core/secret_store.h"
#include "engine/customer_databases.h"
#include "engine/tests/database_fixture.h"
#include "inline_frontend/tests/station_end_to_end_support.h"
#include "spectra/spectrum.h"
#include "spectra/spectrum_formats.h"

namespace {

namespace fs = std::filesystem;

std::string halvar_ddl() {
  std::string s =
      "CREATE TABLE Halvar (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, PlateNo int, Position int, PositionX double, "
      "PositionY double, LightSource varchar(50), HeadNo varchar(50), MeasDate datetime";
  for (int nm : halvar_wavelengths()) s += ", `" + std::to_string(nm) + "` double NULL";
  return s + ") ENGINE=InnoDB";
}

class ProductionTableRoad : public e2e::station_fixture {
 protected:
  void SetUp() override {
    e2e::station_fixture::SetUp();
    if (IsSkipped()) return;
    db_ = fresh_test_database(test_backend::odbc);
    ASSERT_FALSE(db_.database.empty());
    server_ = &database_test_environment::instance().server();
    ASSERT_TRUE(server_->run_root("CREATE TABLE `" + db_.database + "`." + halvar_ddl().substr(13)));
  }

  long long rows(const std::string& where = "") {
    sql_connection c;
    if (!c.open(server_->settings(db_.database))) return -1;
    const auto r = c.query("SELECT COUNT(*) FROM Halvar" + where);
    return r ? r->rows[0][0].toLongLong() : -1;
  }

  // The production system: the two channels of each measured sample as rows
  // (plate k, position 1, x = 10 k mm, y = 20 mm).
  void write_rows(const std::vector<e2e::truth>& samples, const fs::path& folder) {
    Tquenta_halvar_access_form production;
    production.connection_string_editor = db_.settings.odbc_connection_string;
    ASSERT_TRUE(production.connect_to_halvar());
    for (const auto& t : samples) {
      const int k = std::stoi(t.sample.substr(1));
      for (const char* channel : {"R", "T"}) {
        const std::string file = t.sample + "___" + channel + "___" + std::to_string(10 * k) + "___20___0.std";
        std::ifstream in(folder / file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto data = read_standard_text(text, 1);
        ASSERT_TRUE(data.ok()) << file;
        Tgeneric_y_field field;
        apply_spectrum_import(field, *data.data);
        std::string error;
        ASSERT_TRUE(production.save_field(k, 1, 10.0f * k, 20.0f, "D65", channel,
                                          [&](float wn) { return field.interpol(wn); }, &error))
            << error;
      }
    }
  }

  test_database db_;
  mariadb_test_server* server_ = nullptr;
};

}  // namespace

TEST_F(ProductionTableRoad, RowsAreAnalysedFiledAndDeletedAndSurviveAServerCrash) {
  make_product();
  const fs::path out = root / "production_system";
  const auto samples = measure(3, {"--out", QString::fromStdString(out.string())});
  ASSERT_EQ(samples.size(), 3u);
  write_rows(samples, out);
  // An incomplete plate position (no T row) stays in the table.
  {
    Tquenta_halvar_access_form production;
    production.connection_string_editor = db_.settings.odbc_connection_string;
    ASSERT_TRUE(production.save_field(99, 1, 0.0f, 0.0f, "D65", "R", [](float) { return 0.5f; }));
  }
  ASSERT_EQ(rows(), 7);

  // The engines read the table through their own connection string, kept
  // in their secret store.
  secret_store engine_secrets(file_in_application_directory_passing_application_name(
      "secrets", application_name_of(OPTICS_ENGINE_PATH)));
  ASSERT_TRUE(engine_secrets.store("Quenta Halvar connection string", db_.settings.odbc_connection_string));

  // The station itself switches the road on: "Use production table" in
  // kalda.ini, the connection string in its own secret store.
  ASSERT_TRUE(secret_store().store("DidaVevadev connection string", db_.settings.odbc_connection_string));
  {
    std::ofstream ini(root / "kalda.ini", std::ios::app | std::ios::binary);
    ini << "Use production table\r\n1\r\n";
  }
  start_station(1);
  ASSERT_TRUE(station->use_halvar_database());

  // The first result: then the server dies.
  ASSERT_TRUE(run_until([&] { return !results().empty(); }, 120.0));
  server_->kill_now();
  const auto filed_before = results().size();
  // The station goes on ticking without its table: nothing is lost, and
  // the fault is told once.
  for (int i = 0; i < 40; ++i) {
    station->tick();
    Delay(25);
  }
  ASSERT_TRUE(server_->restart());
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size() && rows() == 1; }, 180.0));
  EXPECT_GE(results().size(), filed_before);
  // Every plate position has exactly one result, named after its plate and
  // rounded positions; only the incomplete position's row is left.
  for (const auto& t : samples) {
    const int k = std::stoi(t.sample.substr(1));
    const std::string name = std::to_string(k) + "___" + std::to_string(10 * k) + "___20___0.txt";
    const auto r = e2e::read_result(head("analyzed") / name);
    ASSERT_EQ(r.values.count("d_top"), 1u) << name;
    ASSERT_EQ(r.values.count("d_tco"), 1u) << name;
    // The table holds 380 to 1700 nm only, without the infrared where the
    // conductive film shows itself: the fit is judged by its own result
    // (the final number is the sum of the two films), not by the truth.
    EXPECT_NEAR(r.values.at("total thickness"), r.values.at("d_top") + r.values.at("d_tco"), 0.01) << name;
    EXPECT_GT(r.values.at("d_top"), 0.0) << name;
  }
  EXPECT_EQ(rows(" WHERE PlateNo = 99"), 1);
  EXPECT_EQ(results().size(), samples.size());
  bool told = false;
  for (const auto& line : message_board().lines())
    told = told || line.find("The production table cannot be read") != std::string::npos;
  EXPECT_TRUE(told);
}
