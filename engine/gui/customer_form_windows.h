#pragma once
// The windows of the customer's two databases over the engine's forms:
// "Quenta Halvar database table" (the production table) and "DidaVevadev SQL
// database access" (the process database), the translation table editor,
// and the engine window's menu entries that reach them. The connection
// strings are edited with hidden echo (they may hold a password) and go to
// the secret store when a window closes.

#include <QDialog>
#include <functional>

#include "core/gui/command_table.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TVEXOR_98_main;
class Tquenta_halvar_access_form;
class Tquenta_sql_access_form;
class sprachen;

class quenta_halvar_window : public QDialog {
  Q_OBJECT
 public:
  quenta_halvar_window(TVEXOR_98_main& engine, Tquenta_halvar_access_form& form, QWidget* parent = nullptr);

  QLineEdit* connection_string_editor = nullptr;
  QPlainTextEdit* sql_command_editor = nullptr;
  QPushButton *connect_button = nullptr, *disconnect_button = nullptr, *execute_sql_button = nullptr,
              *show_all_button = nullptr, *load_spectra_button = nullptr;
  QLabel *plate_label = nullptr, *position_label = nullptr, *light_source_label = nullptr;
  QTableWidget* grid = nullptr;

  void connect_buttonClick();
  void disconnect_buttonClick();
  void execute_sql_buttonClick();
  void show_all_buttonClick();
  void load_spectra_buttonClick();
  // Rereads the grid and the buttons from the form.
  void refresh();

 protected:
  void done(int result) override;

 private:
  void take_editors();
  void current_row_changed();
  TVEXOR_98_main& engine_;
  Tquenta_halvar_access_form& form_;
};

class quenta_sql_window : public QDialog {
  Q_OBJECT
 public:
  quenta_sql_window(TVEXOR_98_main& engine, Tquenta_sql_access_form& form, QWidget* parent = nullptr);

  QLineEdit *connection_string_editor = nullptr, *loadId_editor = nullptr;
  QPlainTextEdit *sql_command_editor = nullptr, *activities = nullptr;
  QPushButton *connect_button = nullptr, *disconnect_button = nullptr, *show_all_button = nullptr,
              *execute_sql_button = nullptr, *load_spectra_button = nullptr, *show_loadid_button = nullptr,
              *show_top100_button = nullptr, *show_top100_loadids_button = nullptr, *search_loadid_button = nullptr;
  QTableWidget* grid = nullptr;

  // The grid's columns, in the order the window shows them.
  static const QStringList& grid_columns();
  // A cell as the grid shows it: long texts cut (LoadId, ResultName and
  // GroupInfo at 50 characters, Values at 100), positions as whole numbers.
  static QString cell_text(const QString& column, const QVariant& value);
  void refresh();

 protected:
  void done(int result) override;

 private:
  void run(const std::function<bool(std::string*)>& action);
  void take_editors();
  TVEXOR_98_main& engine_;
  Tquenta_sql_access_form& form_;
};

// The translation table in an editable two-column grid; OK saves it.
class translation_table_window : public QDialog {
  Q_OBJECT
 public:
  translation_table_window(sprachen& table, QWidget* parent = nullptr);
  QTableWidget* grid = nullptr;
  // The grid's rows back into the table (empty rows dropped).
  void take_grid();

 private:
  sprachen& table_;
};

// Lets the engine show its customer forms in these windows (modal or not).
void install_customer_form_windows(TVEXOR_98_main& engine, QWidget* parent);
// Spectra > Import and Export entries and the "Quenta SQL data access" menu.
// At the menu paths given; `after` runs after each.
command_table customer_database_commands(TVEXOR_98_main& engine, QWidget* parent, const QString& import_menu,
                                         const QString& export_menu, const QString& options_menu,
                                         const std::function<void()>& after);
// "Edit translation table for spectrum names": the table (created and
// loaded when missing) edited and saved; false when cancelled.
bool edit_translation_table(TVEXOR_98_main& engine, QWidget* parent);
// "Delete translation table for spectrum names": the file and the table.
void delete_translation_table(TVEXOR_98_main& engine);
