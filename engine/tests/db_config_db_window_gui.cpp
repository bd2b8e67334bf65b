// The window "SQL database connection" offscreen on a filled database
// (SQLite and MariaDB): its pages, taking a material into the engine's
// material list, the keyword search, the configuration page and the
// settings page with its hidden password. Screenshots of every page.
#define DATABASE_TEST_GUI 1
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "engine/config_db_engine.h"
#include "engine/gui/config_db_window.h"
#include "engine/tests/database_support.h"
#include "engine/vexor_98_unit.h"
#include "optical_constants/df_list_Unit.h"

namespace {

class ConfigDbWindow : public ::testing::TestWithParam<test_backend> {
 protected:
  void SetUp() override {
    use_private_user_folders();
    show_error_message_popups = false;
    db_ = fresh_test_database(GetParam());
    ASSERT_TRUE(connect_test_database(*m_.MySQL_database_window, db_));
    // Materials exported from another engine's list.
    Tdf_list source;
    source.set_sql_store(m_.MySQL_database_window.get());
    source.author_name = [] { return std::string("Lab"); };
    const char* names[] = {"Float glass", "Silver (sputtered)", "ZnO:Al 2%"};
    for (int i = 0; i < 3; ++i) {
      source.new_item(i == 1 ? "Dielectric function model" : "Imported dielectric function")->change_name(names[i]);
      ASSERT_TRUE(source.database_export_single_sql(i + 1, "DF of", true));
    }
    m_.sql_database_name = "Low-e demo";
    m_.sql_database_description = "double silver coating";
    ASSERT_TRUE(generate_new_record_and_save(m_));
    ASSERT_TRUE(m_.MySQL_database_window->store_layer_stack("Low-e stack", "glass", std::string(100, 'x')));
  }
  void screenshot(QWidget& w, const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + "_" + backend_name(GetParam()) +
                                         ".png"));
  }
  QPushButton* find_button(QWidget& w, const QString& text) {
    for (auto* b : w.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  test_database db_;
  TVEXOR_98_main m_;
};

}  // namespace

TEST_P(ConfigDbWindow, PagesShowTheDatabaseAndTakeAMaterial) {
  config_db_window w(m_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "SQL database connection");
  ASSERT_EQ(w.pages()->count(), 8);
  EXPECT_EQ(w.pages()->tabText(0), "Configuration");
  EXPECT_EQ(w.pages()->tabText(7), "Settings");

  EXPECT_EQ(w.the_grid->rowCount(), 1);
  EXPECT_EQ(w.the_grid->item(0, 1)->text(), "Low-e demo");
  screenshot(w, "config_db_configuration");

  w.pages()->setCurrentIndex(1);
  ASSERT_EQ(w.material_selection->rowCount(), 3);
  w.material_selection->selectRow(1);
  EXPECT_EQ(w.material_name->text(), "Silver (sputtered)");
  EXPECT_EQ(w.material_type->text(), "Dielectric function model");
  const int before = m_.the_df_list->item_count();
  QTest::mouseClick(find_button(w, "Take this!"), Qt::LeftButton);
  EXPECT_EQ(m_.the_df_list->item_count(), before + 1);
  EXPECT_TRUE(m_.the_df_list->object_exists("Silver (sputtered)"));
  // Taking it twice imports it once.
  QTest::mouseClick(find_button(w, "Take this!"), Qt::LeftButton);
  EXPECT_EQ(m_.the_df_list->item_count(), before + 1);
  screenshot(w, "config_db_material");

  // A keyword with a wildcard character of SQL finds the name holding it.
  w.material_search_editor->setText("2%");
  QTest::mouseClick(find_button(w, "Keyword search"), Qt::LeftButton);
  ASSERT_GE(w.material_selection->rowCount(), 1);
  EXPECT_EQ(w.material_selection->item(0, 1)->text(), "ZnO:Al 2%");
  // "Show all" of the material page.
  QPushButton* show_all = nullptr;
  for (auto* b : w.pages()->widget(1)->findChildren<QPushButton*>())
    if (b->text() == "Show all") show_all = b;
  ASSERT_NE(show_all, nullptr);
  QTest::mouseClick(show_all, Qt::LeftButton);
  EXPECT_EQ(w.material_selection->rowCount(), 3);

  w.pages()->setCurrentIndex(2);
  EXPECT_EQ(w.layer_stack_selection->rowCount(), 1);
  screenshot(w, "config_db_layer_stack");

  w.pages()->setCurrentIndex(7);
  EXPECT_EQ(w.password_editor->echoMode(), QLineEdit::Password);
  screenshot(w, "config_db_settings");
}

INSTANTIATE_TEST_SUITE_P(Backends, ConfigDbWindow, ::testing::Values(test_backend::sqlite, test_backend::mariadb),
                         [](const ::testing::TestParamInfo<test_backend>& info) { return backend_name(info.param); });
