#pragma once
// The OPC client's window ("OPC client") and its item browser.
//   Topc_client_window  the log (left); "Computer:", the server box ("Select
//       OPC Server"), "Connect to server", "Disconnect from server", "Add
//       items", "Pause listening"/"Continue listening"; the values of the
//       changed items; "Nickname:", "Value:", "OPC name:", "Update rate:"
//       and the test button. While connected and listening it reads the
//       subscribed items at the update rate.
//   Topc_browse_dialog  the server's address space as a tree (branches are
//       browsed when opened); the checked items are added to the group.

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/engine_services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class opc_client;
class opc_xml_da_connection;

class Topc_browse_dialog : public QDialog {
  Q_OBJECT
 public:
  // Browses the root at once; false in browsed_ when the server did not
  // answer (the message has been shown).
  Topc_browse_dialog(opc_xml_da_connection& server, QWidget* parent = nullptr);
  bool browsed() const { return browsed_; }
  // The checked items' names, in the tree's order.
  std::vector<std::string> chosen() const;
  QTreeWidget* tree = nullptr;

 private:
  // Fills a branch (the root for none) from the server; false when it failed.
  bool fill(QTreeWidgetItem* branch);
  opc_xml_da_connection& server_;
  bool browsed_ = false;
};

class Topc_client_window : public QWidget, public object_window {
  Q_OBJECT
 public:
  explicit Topc_client_window(opc_client& device);

  // object_window
  void set_geometry(int left, int top, int width, int height) override { setGeometry(left, top, width, height); }
  void get_geometry(int& left, int& top, int& width, int& height) const override;
  void set_caption(const std::string& caption) override;
  void set_border_style(window_border_style) override {}
  void check_position_on_screen() override {}
  void show() override { QWidget::show(); }
  void show_modal() override { QWidget::show(); }
  void hide() override { QWidget::hide(); }
  bool visible() const override { return isVisible(); }
  void save_settings_before_close() override { get_form_values(); }
  void refresh() override;

  // The fields into the client, and back.
  void get_form_values();
  void update_form();
  // "Add items": the browser; the chosen items join the group.
  void add_items();
  // One reading of the subscribed items (the timer's work).
  void listen();

  QPlainTextEdit *log_memo = nullptr, *values_memo = nullptr;
  QLineEdit *computer_edit = nullptr, *nick_name_edit = nullptr, *update_rate_edit = nullptr;
  QComboBox* server_box = nullptr;
  QPushButton *connect_button = nullptr, *disconnect_button = nullptr, *add_items_button = nullptr,
              *pause_button = nullptr, *test_button = nullptr;
  QLabel *value_label = nullptr, *opc_name_label = nullptr;
  QTimer listen_timer;

 private:
  opc_client& device_;
};

// Adds the OPC client's window to the window factory.
void install_opc_client_window();
