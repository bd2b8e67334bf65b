// The engine's configuration, its sample with the measured spectra and its
// fit results through the configuration database, on SQLite, MariaDB and
// ODBC.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/config_db_engine.h"
#include "engine/script_commands_automation.h"
#include "engine/tests/database_support.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum.h"
#include "views/script_views.h"
#include "views/view_pages.h"
#include "views/view_page.h"

namespace {

class EngineRecords : public database_test {
 protected:
  const scoped_error_popups popups_{false};
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    message_board().clear();
    db_ = fresh();
    ASSERT_TRUE(connect_test_database(*m_.MySQL_database_window, db_)) << m_.MySQL_database_window->last_error;
    while (m_.the_spectra->count() < 2) m_.the_spectra->new_item(type_name_rtatr);
    m_.the_spectra->spectrum(0)->change_name("R");
    m_.the_spectra->spectrum(1)->change_name("T");
    for (int i = 0; i < 2; ++i) {
      Tgeneric_y_field& e = *m_.the_spectra->spectrum(i)->experiment;
      e.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
      e.set_values({0.1f * (i + 1), 0.2f, 0.3f, 0.4f, 0.5f});
    }
  }
  bool board_has(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  test_database db_;
  TVEXOR_98_main m_;
};

}  // namespace

TEST_P(EngineRecords, ConfigurationGoesInAndComesBack) {
  m_.sql_database_name = "Low-e";
  m_.sql_database_tags = "silver";
  const auto idx = generate_new_record_and_save(m_);
  ASSERT_TRUE(idx) << m_.MySQL_database_window->last_error;
  m_.the_spectra->spectrum(0)->change_name("changed");
  ASSERT_TRUE(load_from_record(m_, *idx));
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "R");
  // SQL Server hands the load to the view command "SQL_load", which names it so.
  const std::string how = GetParam() == test_backend::odbc ? "   SQL import: " : "   MySQL import: ";
  EXPECT_NE(m_.caption.find(how + "Low-e"), std::string::npos) << m_.caption;
  EXPECT_EQ(m_.MySQL_database_window->database_configuration_idx, *idx);

  // A duplicate has no stored file: nothing is loaded.
  const auto copy = m_.MySQL_database_window->duplicate_record(*idx);
  ASSERT_TRUE(copy);
  m_.the_spectra->spectrum(0)->change_name("kept");
  EXPECT_FALSE(load_from_record(m_, *copy));
  EXPECT_TRUE(board_has("Problem: No configuration content found in database."));
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "kept");
}

// A write that fails keeps its known message and tells the driver's reason.
TEST_P(EngineRecords, AFailedWriteOfFitResultsSaysWhy) {
  Tconfig_db_access& db = *m_.MySQL_database_window;
  const auto idx = generate_new_record_and_save(m_);
  ASSERT_TRUE(idx);
  ASSERT_TRUE(load_from_record(m_, *idx));
  ASSERT_TRUE(db.connection()->execute("DROP TABLE spectrum"));
  message_board().clear();
  EXPECT_FALSE(write_fit_results_to_sql_table(m_));
  std::string board;
  for (const auto& l : message_board().lines()) board += l + "\n";
  const auto at = board.find("Error wrting to SQL database - try again!");
  ASSERT_NE(at, std::string::npos) << board;
  EXPECT_NE(board.find("spectrum", at), std::string::npos) << "no reason given: " << board;
}

TEST_P(EngineRecords, SampleSpectraAndFitResults) {
  Tconfig_db_access& db = *m_.MySQL_database_window;
  // Without a stored configuration there is no results table.
  EXPECT_FALSE(write_fit_results_to_sql_table(m_));
  EXPECT_TRUE(board_has("Error - configuration must be stored in the database which is not the case."));

  const auto idx = generate_new_record_and_save(m_);
  ASSERT_TRUE(idx);
  ASSERT_TRUE(load_from_record(m_, *idx));
  m_.sample_description = "Pane 'A'";
  m_.sample_position_x = 10.5f;
  m_.sample_position_y = 11.5f;
  m_.rating = "Good";
  ASSERT_TRUE(write_fit_results_to_sql_table(m_)) << db.last_error;
  const std::string table = *generate_sql_table_for_fit_results(m_);
  EXPECT_EQ(table, Tconfig_db_access::results_table_name_root(application_name()) + std::to_string(*idx));
  auto rows = db.read_fit_results(table);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].position_x, 10);  // halves to even
  EXPECT_EQ(rows[0].position_y, 12);
  EXPECT_EQ(rows[0].sample, "Pane 'A'");

  // The measured data change; reading the result brings the saved ones back.
  m_.the_spectra->spectrum(1)->experiment->set_values({9, 9, 9, 9, 9});
  m_.sample_description = "other";
  ASSERT_TRUE(read_fit_results_from_sql_table(m_, rows[0]));
  EXPECT_EQ(m_.sample_description, "Pane 'A'");
  EXPECT_FLOAT_EQ(m_.sample_position_x, 10.0f);  // whole numbers, as the result holds them
  const auto& t = m_.the_spectra->spectrum(1)->experiment->values();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_NEAR(t[0], 0.2f, 1e-6);
  EXPECT_NEAR(t[4], 0.5f, 1e-6);

  // A row of another configuration changes nothing.
  rows[0].quor_idx += 100;
  m_.sample_description = "unchanged";
  EXPECT_FALSE(read_fit_results_from_sql_table(m_, rows[0]));
  EXPECT_EQ(m_.sample_description, "unchanged");
}

// The script command reads a row by its index. A line from outside loads at
// once and the script goes on with the new configuration; a script element
// of the configuration cannot outlive it, so its load waits until the
// script has ended and no further line of it runs.
TEST_P(EngineRecords, ScriptLoadsAConfigurationByIndex) {
  m_.sql_database_name = "Stored";
  const auto idx = generate_new_record_and_save(m_);
  ASSERT_TRUE(idx) << m_.MySQL_database_window->last_error;
  const std::string load = "load configuration from sql database, " + std::to_string(*idx);
  auto& ops = m_.script_operations();

  m_.the_spectra->spectrum(0)->change_name("changed");
  m_.sample_description = "before";
  EXPECT_TRUE(m_.execute_script({load, "set sample description, after"}));
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "R");
  EXPECT_EQ(m_.sample_description, "after");
  EXPECT_EQ(m_.MySQL_database_window->database_configuration_idx, *idx);
  EXPECT_EQ(m_.sql_database_name, "Stored");

  // The same from a script element on a page of the configuration.
  m_.the_spectra->spectrum(0)->change_name("changed");
  m_.MySQL_database_window->database_configuration_idx = -1;
  if (m_.views->page_count() == 0) m_.views->new_item("View list");
  auto* script = static_cast<script_view*>(m_.views->page(0)->new_item("Script"));
  ASSERT_NE(script, nullptr);
  script->name = "Reload";
  script->the_script = {load, "set sample description, not run"};
  m_.sample_description = "before";
  m_.views->execute_script_by_name("reload");
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "changed");  // not yet
  EXPECT_TRUE(ops.configuration_load_pending());
  EXPECT_TRUE(board_has("is loaded when the running script has ended"));
  EXPECT_FALSE(m_.process_script_line("set sample description, also not run"));
  EXPECT_EQ(m_.sample_description, "before");  // neither line ran
  // Nothing is loaded while a script of the configuration still runs.
  ++m_.configuration_scripts_running;
  EXPECT_FALSE(ops.run_pending_configuration_load());
  --m_.configuration_scripts_running;
  if (QCoreApplication::instance())
    QCoreApplication::processEvents();  // the event loop carries it out
  else
    EXPECT_TRUE(ops.run_pending_configuration_load());
  EXPECT_FALSE(ops.configuration_load_pending());
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "R");
  EXPECT_EQ(m_.MySQL_database_window->database_configuration_idx, *idx);
  EXPECT_TRUE(m_.process_script_line("set sample description, runs again"));
  EXPECT_EQ(m_.sample_description, "runs again");

  // A row without a stored file loads nothing, from either source.
  const auto copy = m_.MySQL_database_window->duplicate_record(*idx);
  ASSERT_TRUE(copy);
  m_.the_spectra->spectrum(0)->change_name("kept");
  message_board().clear();
  EXPECT_TRUE(m_.process_script_line("load configuration from sql database, " + std::to_string(*copy)));
  EXPECT_TRUE(board_has("Problem: No configuration content found in database."));
  EXPECT_EQ(m_.the_spectra->spectrum(0)->object_name, "kept");
}

INSTANTIATE_DATABASE_TESTS(EngineRecords);
