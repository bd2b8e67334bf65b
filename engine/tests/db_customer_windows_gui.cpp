// The customer's databases from the engine, through ODBC against the
// private MariaDB server: the production-table exports with the plate
// number, and the two customer windows offscreen (connecting, listing,
// loading the selected row or measurement into the engine's spectra).
#define DATABASE_TEST_GUI 1
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/customer_databases.h"
#include "engine/customer_database_forms.h"
#include "engine/tests/database_support.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum.h"

namespace {

std::string halvar_ddl() {
  std::string s =
      "CREATE TABLE Halvar (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, PlateNo int, Position int, PositionX double, "
      "PositionY double, LightSource varchar(50), HeadNo varchar(50), MeasDate datetime";
  // Every wavelength column may be NULL; the window test relies on this when it empties the
  // columns below 400 nm.
  for (int nm : halvar_wavelengths()) s += ", `" + std::to_string(nm) + "` double NULL";
  return s + ") ENGINE=InnoDB";
}

// Combines a complete engine model with a private database. The model has spectra named R and T,
// and those names serve as the head names in the production table.
class CustomerWindows : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the engine model goes first, while the popup
  // setting and the environment are still in force.
  const scoped_error_popups popups_{false};
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    // The board is reached through a global function, so messages from an earlier test could
    // otherwise remain on it.
    message_board().clear();
    db_ = fresh_test_database(test_backend::odbc);
    ASSERT_FALSE(db_.database.empty());
    server_ = &database_test_environment::instance().server();
    ASSERT_TRUE(sql(halvar_ddl()));
    while (m_.the_spectra->count() < 2) m_.the_spectra->new_item(type_name_rtatr);
    m_.the_spectra->spectrum(0)->change_name("R");
    m_.the_spectra->spectrum(1)->change_name("T");
    for (int i = 0; i < 2; ++i) {
      // Five points from 400 to 800 nm, 100 nm apart. Only the first value differs between the
      // spectra, 0.1 for R and 0.2 for T, which lets a test tell the exported rows apart at 400
      // nm.
      Tgeneric_y_field& e = *m_.the_spectra->spectrum(i)->experiment;
      e.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
      e.set_values({0.1f * static_cast<float>(i + 1), 0.2f, 0.3f, 0.4f, 0.5f});
    }
    // Only the string is set here; connecting is left to the export or to the window.
    m_.customer_forms->halvar_form().connection_string_editor = db_.settings.odbc_connection_string;
  }
  bool sql(const std::string& statement) {
    sql_connection c;
    return c.open(server_->settings(db_.database)) && c.execute(statement);
  }
  // Reads over a connection of its own, so the checks see what really reached the database. An
  // empty optional means that connecting or the query failed.
  std::optional<sql_rows> rows(const std::string& select) {
    sql_connection c;
    if (!c.open(server_->settings(db_.database))) return std::nullopt;
    return c.query(select);
  }
  void screenshot(QWidget& w, const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png"));
  }
  test_database db_;
  mariadb_test_server* server_ = nullptr;
  TVEXOR_98_main m_;
};

}  // namespace

// Exports the same two spectra twice, with the merging of sample name and index off and then on.
// Only the plate number may differ between the two pairs of rows.
TEST_F(CustomerWindows, MeasuredSpectraGoToTheProductionTableUnderThePlateNumber) {
  m_.customer_forms->quenta_halvar_position_index = 7;
  m_.sample_position_x = 12.5f;
  m_.sample_position_y = -3.0f;
  // With merging on, the digits after the dash become the plate number: "000042" gives 42, without
  // its leading zeros.
  m_.engine_settings::sample_description = "ABC-000042";
  // Merging off: plate 0.
  m_.merge_sample_name_and_index = false;
  ASSERT_TRUE(export_spectra_to_zeiss_halvar_database(m_, false));
  m_.merge_sample_name_and_index = true;
  ASSERT_TRUE(export_spectra_to_zeiss_halvar_database(m_, false));
  // Ordering by the auto-increment id returns the rows in the order they were written: R and T of
  // the first export, then R and T of the second.
  const auto r = rows("SELECT PlateNo, Position, PositionX, PositionY, LightSource, HeadNo, `400`, `800` FROM Halvar "
                      "ORDER BY id");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 4u);
  const int plates[] = {0, 0, 42, 42};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r->rows[i][0].toInt(), plates[i]);
    EXPECT_EQ(r->rows[i][1].toInt(), 7);
    EXPECT_DOUBLE_EQ(r->rows[i][2].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r->rows[i][3].toDouble(), -3.0);
    EXPECT_EQ(r->rows[i][4].toString(), "---");
    EXPECT_EQ(r->rows[i][5].toString(), i % 2 == 0 ? "R" : "T");
    EXPECT_NEAR(r->rows[i][6].toDouble(), i % 2 == 0 ? 0.1 : 0.2, 1e-6);
    // At 800 nm both spectra hold 0.5, so the last measured point is checked for every row alike.
    EXPECT_NEAR(r->rows[i][7].toDouble(), 0.5, 1e-6);
  }
  // Simulated spectra need the process database: without a connection nothing is said to be written.
  EXPECT_FALSE(export_spectra_to_zeiss_halvar_database(m_, true));
}

// Walks through the window as a user would: connect, pick a row, load, disconnect. Loading has to
// fetch the row of every head at that plate and position, not just the selected one.
TEST_F(CustomerWindows, ProductionTableWindowLoadsTheSelectedRowIntoTheEngine) {
  Tquenta_halvar_access_form& form = m_.customer_forms->halvar_form();
  // Plate 5, position 2: two heads with distinct flat spectra over 400 .. 700 nm.
  for (const auto& [head, level] : {std::pair<const char*, float>{"R", 0.25f}, {"T", 0.75f}})
    ASSERT_TRUE(form.save_field(5, 2, 31.0f, 47.0f, "D65", head, [level = level](float) { return level; }));
  // The saved rows begin at 380 nm. Emptying the first four columns moves the start to 400 nm,
  // which leaves (1700 - 400) / 5 + 1 = 261 points.
  ASSERT_TRUE(sql("UPDATE Halvar SET `380` = NULL, `385` = NULL, `390` = NULL, `395` = NULL"));
  // The window has to open on a disconnected form, otherwise the button states checked first would
  // be different.
  form.disconnect_from_halvar();
  quenta_halvar_window w(m_, form);
  w.show();
  // Wait until the window is really shown before sending mouse clicks to it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Quenta Halvar database table");
  EXPECT_TRUE(w.connect_button->isEnabled());
  EXPECT_FALSE(w.execute_sql_button->isEnabled());
  // The string is readable while it is being edited and masked otherwise, since a connection
  // string can contain a password.
  EXPECT_EQ(w.connection_string_editor->echoMode(), QLineEdit::PasswordEchoOnEdit);
  QTest::mouseClick(w.connect_button, Qt::LeftButton);
  EXPECT_FALSE(w.connect_button->isEnabled());
  EXPECT_TRUE(w.disconnect_button->isEnabled());
  // Connecting alone fills the grid; no separate listing step is needed.
  ASSERT_EQ(w.grid->rowCount(), 2);
  w.grid->selectRow(1);
  EXPECT_EQ(w.plate_label->text(), "5");
  EXPECT_EQ(w.position_label->text(), "2");
  EXPECT_EQ(w.light_source_label->text(), "D65");
  QTest::mouseClick(w.load_spectra_button, Qt::LeftButton);
  EXPECT_EQ(m_.engine_settings::sample_description, "Plate: 5, Pos.: 2");
  EXPECT_FLOAT_EQ(m_.sample_position_x, 31.0f);
  EXPECT_FLOAT_EQ(m_.sample_position_y, 47.0f);
  // Each spectrum got the row of its own head; the empty columns below
  // 400 nm are skipped, the run starts there.
  for (int i = 0; i < 2; ++i) {
    const Tgeneric_y_field& e = *m_.the_spectra->spectrum(i)->experiment;
    EXPECT_FLOAT_EQ(e.min, 400.0f);
    EXPECT_FLOAT_EQ(e.max, 1700.0f);
    ASSERT_EQ(e.values().size(), 261u);
    // Index 100 is 900 nm. The levels are flat and far apart, so a spectrum that received the
    // other head's row would show.
    EXPECT_NEAR(e.values()[100], i == 0 ? 0.25f : 0.75f, 1e-6);
  }
  // The grid shows the same query and row as before.
  EXPECT_EQ(w.grid->rowCount(), 2);
  // Loading must not lose the user's place, so the second row is still the current one.
  EXPECT_EQ(w.grid->currentRow(), 1);
  screenshot(w, "customer_production_table");
  QTest::mouseClick(w.disconnect_button, Qt::LeftButton);
  EXPECT_TRUE(w.connect_button->isEnabled());
}

// The connection is made through the engine before the window exists, so the window must pick up
// the state of a form that is already connected.
TEST_F(CustomerWindows, ProcessDatabaseWindowListsAndLoadsAMeasurement) {
  ASSERT_TRUE(sql("CREATE TABLE Spectra (Id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY, Timestamp datetime, "
                  "LoadId varchar(100), ResultName varchar(100), MeasPointIndex int, LongitudinalPositionMm double, "
                  "LateralPositionMm double, GroupInfo varchar(200), Run_Id bigint, ResultId varchar(38), "
                  "`Values` text)"));
  ASSERT_TRUE(sql("CREATE TABLE WavelengtsArrays (ResultID varchar(36), Run_ID bigint, Wavelengths text)"));
  // Longer than the 50 characters the grid shows, so the test can tell the shortened display from
  // the full text that is loaded into the engine.
  const std::string long_load(70, 'L');
  // The first letter of the result name goes into the ResultId, giving {0000-T} and {0000-R}. Each
  // result thus refers to its own wavelength list, inserted below without the braces.
  for (const char* result : {"Transmission", "Reflection"})
    ASSERT_TRUE(sql(std::string("INSERT INTO Spectra (Timestamp, LoadId, ResultName, MeasPointIndex, "
                                "LongitudinalPositionMm, LateralPositionMm, Run_Id, ResultId, `Values`) VALUES "
                                "(NOW(), '") +
                    long_load + "', '" + result + "', 1, 12.5, 29.6, 7, '{0000-" + result[0] +
                    "}', '0.1;0.2;0.6')"));
  for (const char* id : {"0000-T", "0000-R"})
    ASSERT_TRUE(sql(std::string("INSERT INTO WavelengtsArrays VALUES ('") + id + "', 7, '400;402;410')"));
  // The nicknames connect the result names in the database with the names of the engine's spectra;
  // loading uses them to find the measurement for each spectrum.
  ASSERT_TRUE(set_thin_process_spectrum_nickname(m_, "Transmission", "T"));
  ASSERT_TRUE(set_thin_process_spectrum_nickname(m_, "Reflection", "R"));
  program_wide_settings().didavevadev_default_connection_string = db_.settings.odbc_connection_string;
  ASSERT_TRUE(thin_process_connect(m_));
  // The window works on the form owned by the engine, the same one thin_process_connect has just
  // connected.
  Tquenta_sql_access_form& form = *m_.customer_forms->quenta_sql_access_form;
  quenta_sql_window w(m_, form);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.connect_button->isEnabled());
  QTest::mouseClick(w.show_all_button, Qt::LeftButton);
  ASSERT_EQ(w.grid->rowCount(), 2);
  // The table created above has only 11 columns, so the grid's 18 are a fixed layout and not taken
  // from the query.
  ASSERT_EQ(w.grid->columnCount(), 18);
  EXPECT_EQ(w.grid->horizontalHeaderItem(2)->text(), "LoadId");
  // Long texts cut, positions as whole numbers (halves to even).
  EXPECT_EQ(w.grid->item(0, 2)->text(), QString(50, 'L'));
  EXPECT_EQ(w.grid->item(0, 7)->text(), "12");
  // Column 6 holds the lateral position, 29.6 shown as 30, and column 7 the longitudinal one, 12.5
  // shown as 12.
  EXPECT_EQ(w.grid->item(0, 6)->text(), "30");
  EXPECT_TRUE(w.activities->toPlainText().contains("Show all records"));
  screenshot(w, "customer_process_database");
  w.grid->selectRow(0);
  QTest::mouseClick(w.load_spectra_button, Qt::LeftButton);
  // A successful load hides this window, while the production-table window stays in use after
  // loading.
  EXPECT_FALSE(w.isVisible());
  // The engine gets the whole load name, not the text as cut in the grid.
  EXPECT_EQ(m_.engine_settings::sample_description, long_load);
  EXPECT_FLOAT_EQ(m_.sample_position_x, 12.0f);  // 12.5 rounds to even
  EXPECT_FLOAT_EQ(m_.sample_position_y, 30.0f);
  for (int i = 0; i < 2; ++i) {
    const Tgeneric_y_field& e = *m_.the_spectra->spectrum(i)->experiment;
    // The list 400, 402, 410 is resampled at its smallest interval of 2 nm, giving 6 points, the
    // last being 0.6 at 410 nm.
    ASSERT_EQ(e.values().size(), 6u);
    EXPECT_NEAR(e.values()[5], 0.6f, 1e-6);
  }
  // The spectra are loaded in list order, R before T, so the last message is about T.
  EXPECT_EQ(form.activities.back().substr(0, 1), "T");
  // The settings are shared by the whole program, so the string is emptied again for the tests
  // that follow.
  program_wide_settings().didavevadev_default_connection_string.clear();
}

// Checks the cell formatting directly, without a window or a database. The column name decides the
// rule: LoadId is cut at 50 characters, Values at 100, and position columns are rounded.
TEST(CustomerWindowCells, LongTextsAreCutAndPositionsRounded) {
  struct row {
    const char* column;
    QVariant value;
    QString shown;
  };
  // 12.5 is the telling case for positions: rounding halves to even gives 12, while rounding them
  // away from zero would give 13. A NULL value is shown as an empty cell.
  for (const row& r : {row{"LoadId", QString(60, 'a'), QString(50, 'a')},
                       row{"ResultName", QString("Transmission"), "Transmission"},
                       row{"Values", QString(150, '1'), QString(100, '1')},
                       row{"LateralPositionMm", 29.6, "30"},
                       row{"LongitudinalPositionRelativeMm", -4.4, "-4"},
                       row{"LongitudinalPositionMm", 12.5, "12"},
                       row{"Run_Id", 7, "7"},
                       row{"GroupInfo", QVariant(), ""}})
    EXPECT_EQ(quenta_sql_window::cell_text(r.column, r.value), r.shown) << r.column;
}
