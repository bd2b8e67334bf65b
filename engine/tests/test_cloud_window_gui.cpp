// The cloud dialog "Websites": the site table in a grid with hidden
// passwords, rows added and deleted by its buttons, and the table written
// without passwords when the dialog closes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "engine/cloud_access.h"
#include "engine/gui/cloud_access_window.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {
const auto* qt_env = ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>("cloud_window"));
}

TEST(CloudWindow, ShowsTheSitesWithHiddenPasswordsAndWritesNoPassword) {
  const fs::path dir = make_test_folder("cloud_window");
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", (dir / "config").string());
  const scoped_error_popups popups(false);
  const std::string table = (dir / "websites.bin").string();
  Tcloud_access_dialog sites(table, std::make_shared<secret_store>((dir / "profile" / "secrets").string()));
  sites.find_cloud_file("ftp.coatings.example", "anna", "Pa55word", "designs/low_e.oqd");
  sites.find_cloud_file("ftps://secure.example", "ben", "0ther", "designs/ar.oqd");
  sites.table.set_wort(1, 0, "Low-e design");
  TVEXOR_98_main m;
  {
    Tv_cloud_access_dialog w(sites, &m);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Websites");
    EXPECT_EQ(w.label->text(), "Configuration files for download and upload");
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.grid->horizontalHeaderItem(1)->text(), "Website");
    EXPECT_EQ(w.grid->horizontalHeaderItem(3)->text(), "Password");
    EXPECT_EQ(w.grid->item(0, 1)->text(), "ftp.coatings.example");
    // The password cell is drawn as stars.
    auto* stars = qobject_cast<QStyledItemDelegate*>(w.grid->itemDelegateForColumn(3));
    ASSERT_NE(stars, nullptr);
    const QString shown = stars->displayText(w.grid->item(0, 3)->data(Qt::DisplayRole), QLocale());
    EXPECT_EQ(shown, "********");
    screenshot(&w, "engine_cloud_access_dialog");
    // A row is added and edited in the grid; the selected row is the new one.
    QTest::mouseClick(w.new_button, Qt::LeftButton);
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(sites.selected_row, 3);
    w.grid->item(2, 1)->setText("127.0.0.1:1");
    w.grid->item(2, 3)->setText("thirdPw");
    // Downloading a row that cannot be reached says so and keeps the configuration.
    message_board().clear();
    w.grid->setCurrentCell(2, 1);
    EXPECT_FALSE(w.download());
    bool said = false;
    for (const auto& l : message_board().lines()) said = said || l == "Download failed!";
    EXPECT_TRUE(said);
    w.accept();
  }
  EXPECT_EQ(sites.table.wort(3, 1), "127.0.0.1:1");
  const std::string bytes = read_file_text(table).value_or("");
  for (std::string secret : {"Pa55word", "0ther", "thirdPw"}) {
    std::string wide;
    for (char c : secret) wide += std::string{c, '\0'};
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find(wide), std::string::npos);
  }
  fs::remove_all(dir);
}
