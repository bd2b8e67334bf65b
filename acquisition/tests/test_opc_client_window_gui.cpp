// The OPC client's window and its item browser, offscreen, against the
// loopback XML-DA server: the browser lists the server's branches and items,
// the checked items join the group, connecting shows the values as they are
// read at the update rate, pausing stops the reading, the test button
// writes, and a server that does not answer the browse says so. The window
// and the browser leave their screenshots in the build folder's
// screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "acquisition/gui/opc_client_window.h"
#include "acquisition/gui/peripheral_window.h"
#include "acquisition/device_list.h"
#include "acquisition/opc_client.h"
#include "acquisition/tests/xml_da_test_server.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_opc_client_window_gui", [] {
  install_object_windows();
  install_peripheral_windows();
});

QTreeWidgetItem* element(QTreeWidget* tree, const QString& text) {
  const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
  return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

TEST(OpcClientWindow, TheBrowserListsTheServersItemsAndTheChosenOnesAreReadAtTheUpdateRate) {
  install_headless();
  xml_da_server server;
  nv_spectrometer_list list;
  auto* device = dynamic_cast<opc_client*>(list.new_item("OPC client"));
  ASSERT_NE(device, nullptr);
  Topc_client_form& f = *device->opc_form;
  f.server.time_out_ms = 1000;
  auto window = create_object_window(*device);
  auto* w = dynamic_cast<Topc_client_window*>(window.get());
  ASSERT_NE(w, nullptr);
  w->show();
  w->server_box->setCurrentText(QString::fromStdString(server.url()));
  w->nick_name_edit->setText("speed");
  w->update_rate_edit->setText("100");

  // The browser: the branch "Line" at the root, its three items once it is
  // opened; two of them checked.
  bool browsed = false;
  QTimer wait_for_browser;
  wait_for_browser.setInterval(20);
  QObject::connect(&wait_for_browser, &QTimer::timeout, [&] {
    // The browser asks the server before it opens.
    auto* dialog = qobject_cast<Topc_browse_dialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    wait_for_browser.stop();
    QTreeWidget* tree = dialog->tree;
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* line = element(tree, "Line");
    if (!line) return;
    EXPECT_EQ(line->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    tree->expandItem(line);
    EXPECT_EQ(line->childCount(), 3);
    for (const char* name : {"Speed", "Count"})
      if (QTreeWidgetItem* item = element(tree, name)) item->setCheckState(0, Qt::Checked);
    if (QTreeWidgetItem* count = element(tree, "Count")) {
      EXPECT_EQ(count->text(1), "Line.Count");
    }
    browsed = true;
    screenshot(dialog, "opc_client_item_browser");
    dialog->accept();
  });
  wait_for_browser.start();
  QTest::mouseClick(w->add_items_button, Qt::LeftButton);
  ASSERT_TRUE(browsed);
  // The tree's order: Count before Speed (the server lists them so).
  EXPECT_EQ(f.my_selected_items, (std::vector<std::string>{"Line.Count", "Line.Speed"}));
  EXPECT_EQ(f.opc_parameter_name, "Line.Count");
  EXPECT_TRUE(w->log_memo->toPlainText().contains("Item Line.Speed insert to group"));

  // Connected: the values come at the update rate; the watched item (the
  // first) shows in "Value:" and "OPC name:".
  QTest::mouseClick(w->connect_button, Qt::LeftButton);
  ASSERT_TRUE(f.active);
  EXPECT_EQ(f.opc_update_rate, 100);
  EXPECT_TRUE(w->log_memo->toPlainText().contains(QString::fromStdString("connected to server " + server.url())));
  QTRY_VERIFY_WITH_TIMEOUT(w->values_memo->toPlainText().contains("Line.Speed,   245.5"), 5000);
  EXPECT_EQ(w->value_label->text(), "7");
  EXPECT_EQ(w->opc_name_label->text(), "Line.Count");
  server.items["Line.Count"] = "9";
  QTRY_COMPARE_WITH_TIMEOUT(w->value_label->text(), QStringLiteral("9"), 5000);
  float value = 0;
  EXPECT_TRUE(device->evaluate_request("speed", value));
  EXPECT_FLOAT_EQ(value, 9.0f);
  screenshot(w, "opc_client_window_connected");

  // Paused: the button says so and nothing more is read.
  QTest::mouseClick(w->pause_button, Qt::LeftButton);
  EXPECT_EQ(w->pause_button->text(), "Continue listening");
  EXPECT_FALSE(w->listen_timer.isActive());
  server.items["Line.Count"] = "10";
  QTest::qWait(300);
  EXPECT_EQ(w->value_label->text(), "9");
  QTest::mouseClick(w->pause_button, Qt::LeftButton);
  EXPECT_EQ(w->pause_button->text(), "Pause listening");
  QTRY_COMPARE_WITH_TIMEOUT(w->value_label->text(), QStringLiteral("10"), 5000);

  QTest::mouseClick(w->disconnect_button, Qt::LeftButton);
  EXPECT_FALSE(f.active);
  EXPECT_FALSE(w->listen_timer.isActive());
}

TEST(OpcClientWindow, ABrowseTheServerDoesNotAnswerSaysSoAndAddsNothing) {
  headless_interaction& person = install_headless();
  xml_da_server server;
  server.how = xml_da_server::mode::garbled;
  opc_client device;
  device.opc_form->server.time_out_ms = 500;
  Topc_client_window w(device);
  w.server_box->setCurrentText(QString::fromStdString(server.url()));
  w.add_items();
  EXPECT_TRUE(device.opc_form->my_selected_items.empty());
  ASSERT_FALSE(person.log().empty());
  EXPECT_EQ(person.log().back().text.rfind("Browsing the OPC server failed: ", 0), 0u) << person.log().back().text;
  // Without a server: the client's own message, no browse.
  w.server_box->setCurrentText("");
  w.add_items();
  EXPECT_EQ(person.log().back().text, "No OPC server selected!\n\rSelect OPC Server first before you try to connect ...");
}
