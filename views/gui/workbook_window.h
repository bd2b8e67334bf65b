#pragma once
// The workbook window: the grid of the active worksheet of a Treport_window
// (views/report_window.h), the worksheet tabs, the one-line cell editor and
// the menus. The grid reads the model's column_name, row_name, cell_name and
// cell_color (derived models such as the batch control add their own), and
// every edit ends in the model's cell, selection and file operations.
//
// Clipboard: the selection as tab-separated text, each row ended by one
// carriage return (no line feed), numbers with the system's decimal
// separator; pasting cuts the text at carriage returns (what follows the
// last one is not used) and tabs, starting at the cursor cell.

#include <QAbstractTableModel>
#include <QMainWindow>

#include "core/gui/command_table.h"

class QLabel;
class QLineEdit;
class QTabBar;
class QTableView;
class Treport_window;

class workbook_grid_model : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit workbook_grid_model(Treport_window& book, QObject* parent = nullptr)
      : QAbstractTableModel(parent), book_(book) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The model's grid changed (size or content).
  void reset_grid();

 private:
  Treport_window& book_;
};

class Tv_report_window : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tv_report_window(Treport_window& book, QWidget* parent = nullptr);

  Treport_window& book() const { return book_; }

  // Grid size, tabs and contents from the model.
  void grid_update();
  // The grid's selection into the model (worksheet cells, 1-based).
  void take_selection();
  void copy_to_clipboard();
  void paste_from_clipboard();
  void delete_selection();
  // Enter in the cell editor: a text that is a whole number (period as
  // decimal separator) is written as number, anything else as text.
  void cell_editor_enter();
  // The Select menu: from the cursor cell along its column or row.
  void select_down();
  void select_up();
  void select_right();
  void select_left();

  // Shown modally with the hint text above the grid; returns when the
  // window was closed, and then the window is back to normal (not modal, no
  // hint, visible as before). The window may be gone afterwards when it
  // deletes itself on closing.
  void show_as_modal_dialog(const QString& hint);

  // The commands of the menu bar, from which it was made: "file.open",
  // "file.save_as", "worksheet.*", "copy.*", "paste", "clear.*",
  // "format.number_format", "select.*".
  const command_table& commands() const { return commands_; }
  // Appends rows to the table and makes their entries (a row whose menu path
  // names one of the menus goes to its end), for an owner that adds commands
  // of its own to the workbook's; answers the actions in row order.
  std::vector<QAction*> add_commands(command_table rows);

  QLabel* hints = nullptr;
  QTableView* xls_grid = nullptr;
  QTabBar* xls_tabs = nullptr;
  QLineEdit* cell_editor = nullptr;
  workbook_grid_model* grid_model = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Ctrl+C, Ctrl+V and Delete; true when taken.
  bool clipboard_key(QKeyEvent* event);
  void build_menus();
  void sync_tabs();
  void select_cells(int left, int top, int right, int bottom);
  Treport_window& book_;
  command_table commands_;
  bool syncing_ = false;
};
