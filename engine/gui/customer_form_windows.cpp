/*
 * Puts windows over two database access forms of the engine and over the table that translates
 * spectrum names, and offers them as menu commands. The forms hold the state: connection, query
 * rows, current row and texts. A window copies its editors into the form where an action needs
 * them, calls the form, then redraws itself from the form in refresh(). Leaving a form window runs
 * done(), which lets the form keep its texts through a secret store. The engine opens the form
 * windows through hooks, so install_customer_form_windows() has to run first.
 */
#include "engine/gui/customer_form_windows.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/folders.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/customer_databases.h"
#include "engine/customer_database_forms.h"
#include "engine/engine_model.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Statement texts join their lines with LF CR; the editor shows plain lines.
QString statement_lines(const std::string& s) { return q(s).replace("\n\r", "\n").replace('\r', '\n'); }

QTableWidget* make_grid() {
  auto* grid = new QTableWidget;
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setVisible(false);
  return grid;
}

// The parent is also the context of the connection, so the action is dropped once the window is
// destroyed and a captured `this` cannot outlive it.
QPushButton* button(const QString& text, QWidget* parent, const std::function<void()>& action) {
  auto* b = new QPushButton(text, parent);
  QObject::connect(b, &QPushButton::clicked, parent, action);
  return b;
}

// An action may fail without a text; then no message appears and the user just sees the refreshed
// window.
void show_failure(const std::string& error) {
  if (!error.empty()) show_error_message(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// The production table
// ---------------------------------------------------------------------------

quenta_halvar_window::quenta_halvar_window(TVEXOR_98_main& engine, Tquenta_halvar_access_form& form, QWidget* parent)
    : QDialog(parent), engine_(engine), form_(form) {
  setWindowTitle(q(form.caption));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  connection_string_editor = new QLineEdit(q(form.connection_string_editor));
  connection_string_editor->setEchoMode(QLineEdit::PasswordEchoOnEdit);  // it may hold a password
  top->addWidget(new QLabel("Connection string:"), 0, 0);
  top->addWidget(connection_string_editor, 0, 1, 1, 4);
  connect_button = button("Connect", this, [this] { connect_buttonClick(); });
  disconnect_button = button("Disconnect", this, [this] { disconnect_buttonClick(); });
  execute_sql_button = button("Execute", this, [this] { execute_sql_buttonClick(); });
  show_all_button = button("Show all", this, [this] { show_all_buttonClick(); });
  load_spectra_button = button("Load spectra", this, [this] { load_spectra_buttonClick(); });
  top->addWidget(connect_button, 1, 0);
  top->addWidget(disconnect_button, 1, 1);
  top->addWidget(execute_sql_button, 1, 2);
  top->addWidget(show_all_button, 1, 3);
  top->addWidget(load_spectra_button, 1, 4);
  // statement_lines() has to replace the LF CR pair before single CRs: "a\n\rb" becomes two lines,
  // while the other order would put an empty line between them.
  sql_command_editor = new QPlainTextEdit(statement_lines(form.sql_command_editor));
  sql_command_editor->setMaximumHeight(80);
  top->addWidget(sql_command_editor, 2, 0, 1, 5);
  plate_label = new QLabel;
  position_label = new QLabel;
  light_source_label = new QLabel;
  // The labels are empty until a record is selected; the minimum width keeps the row from shifting
  // when values arrive.
  for (QLabel* l : {plate_label, position_label, light_source_label}) l->setMinimumWidth(90);
  auto* keys = new QHBoxLayout;
  keys->addWidget(new QLabel("Plate number:"));
  keys->addWidget(plate_label);
  keys->addSpacing(20);
  keys->addWidget(new QLabel("Position:"));
  keys->addWidget(position_label);
  keys->addSpacing(20);
  keys->addWidget(new QLabel("Light source:"));
  keys->addWidget(light_source_label);
  keys->addStretch();
  layout->addLayout(top);
  layout->addLayout(keys);
  grid = make_grid();
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { current_row_changed(); });
  layout->addWidget(grid, 1);
  resize(900, 520);
  // Comes last because refresh() touches the buttons, the grid and the three key labels, which
  // must all exist by then.
  refresh();
}

// Copies the texts one way, from window to form. refresh() never writes them back, so a half-typed
// statement survives a redraw.
void quenta_halvar_window::take_editors() {
  form_.connection_string_editor = connection_string_editor->text().toStdString();
  form_.sql_command_editor = sql_command_editor->toPlainText().toStdString();
}

// Rebuilds the buttons and the grid from the form alone, so it may be called after any action,
// whether it succeeded or failed.
void quenta_halvar_window::refresh() {
  const bool on = form_.connected();
  connect_button->setEnabled(!on);
  disconnect_button->setEnabled(on);
  execute_sql_button->setEnabled(on);
  show_all_button->setEnabled(on);
  // Enabled with or without a connection, unlike Execute and Show all; the click handler passes
  // the form on without testing connected().
  load_spectra_button->setEnabled(true);
  const sql_rows& rows = form_.query_rows;
  // Clearing and refilling move the grid's current cell. Without the block, current_row_changed()
  // would run on a half-filled grid and could overwrite the form's row before it is selected again
  // below.
  QSignalBlocker block(grid);
  grid->clear();
  grid->setColumnCount(static_cast<int>(rows.columns.size()));
  QStringList headers;
  for (const auto& c : rows.columns) headers << q(c);
  grid->setHorizontalHeaderLabels(headers);
  grid->setRowCount(static_cast<int>(rows.rows.size()));
  // The second limit guards against rows shorter than the heading: with 5 columns and a row of 3
  // values, the last two cells simply get no item.
  for (std::size_t r = 0; r < rows.rows.size(); ++r)
    for (std::size_t c = 0; c < rows.columns.size() && c < rows.rows[r].size(); ++c)
      grid->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(rows.rows[r][c].toString()));
  grid->resizeColumnsToContents();
  // The row is kept by index, not by record: index 4 is selected again if the new result has at
  // least 5 rows, whatever record now stands there. A smaller result selects nothing here.
  if (form_.current_row >= 0 && form_.current_row < grid->rowCount()) grid->selectRow(form_.current_row);
  block.unblock();
  // The selection above was made with signals blocked, so the key labels have to be brought up to
  // date by hand.
  current_row_changed();
}

void quenta_halvar_window::current_row_changed() {
  // A grid without a current cell reports -1; the form then keeps its earlier row instead of
  // losing it.
  if (grid->currentRow() >= 0) form_.current_row = grid->currentRow();
  // The labels show the record as the form reads it from its own row, not the cell texts. Without
  // a record all three are emptied.
  const auto record = form_.selected_record();
  plate_label->setText(record ? QString::number(record->plate) : QString());
  position_label->setText(record ? QString::number(record->position) : QString());
  light_source_label->setText(record ? q(record->light_source) : QString());
}

void quenta_halvar_window::connect_buttonClick() {
  // The form connects with its own copy of the connection string, so the editor has to be copied
  // first; otherwise the previous text would be used.
  take_editors();
  std::string error;
  if (!form_.connected() && !form_.connect_to_halvar(&error)) show_failure(error);
  refresh();
}

void quenta_halvar_window::disconnect_buttonClick() {
  form_.disconnect_from_halvar();
  refresh();
}

void quenta_halvar_window::execute_sql_buttonClick() {
  take_editors();
  std::string error;
  if (!form_.execute_sql_command(&error)) show_failure(error);
  refresh();
}

// Does not take the editors over: a statement typed but not executed stays in the editor and
// reaches the form with the next Connect, Execute or close.
void quenta_halvar_window::show_all_buttonClick() {
  std::string error;
  if (!form_.show_all(&error)) show_failure(error);
  refresh();
}

void quenta_halvar_window::load_spectra_buttonClick() {
  // No row is copied here, because current_row_changed() has already put the grid's row into the
  // form.
  load_spectra_of_selected_pane_and_position(engine_, form_);
  refresh();
}

// Qt calls this for accept, reject and the close box alike, so the texts are kept however the
// window is left; there is no way to discard them. They are taken before form_close() so that it
// sees the latest ones. A failure to keep the connection string is reported but does not hold the
// window open.
void quenta_halvar_window::done(int result) {
  take_editors();
  secret_store secrets;
  std::string error;
  if (!form_.form_close(secrets, &error)) show_failure("The connection string could not be kept: " + error);
  QDialog::done(result);
}

// ---------------------------------------------------------------------------
// The process database
// ---------------------------------------------------------------------------

const QStringList& quenta_sql_window::grid_columns() {
  // These names serve both as headings and as the keys refresh() looks up in the query result.
  // Changing one for display would leave its column blank.
  static const QStringList columns = {"Id",
                                      "Timestamp",
                                      "LoadId",
                                      "ResultName",
                                      "MeasPointIndex",
                                      "Run_Id",
                                      "LateralPositionMm",
                                      "LongitudinalPositionMm",
                                      "GroupInfo",
                                      "LateralPositionRelativeMm",
                                      "LongitudinalPositionRelativeMm",
                                      "UsedInClusterStatistics",
                                      "MetaData_Id",
                                      "Unit_Id",
                                      "ResultId",
                                      "GlobalResultId",
                                      "Values",
                                      "Tolerance"};
  return columns;
}

// Makes the text for display only. Cutting and rounding happen in the returned string, and the
// form's query rows keep the full values.
QString quenta_sql_window::cell_text(const QString& column, const QVariant& value) {
  if (value.isNull()) return {};
  // Compared in lower case, so the spelling of the column name does not decide the format.
  const QString c = column.toLower();
  if (c == "loadid" || c == "resultname" || c == "groupinfo") return value.toString().left(50);
  if (c == "values") return value.toString().left(100);
  // Covers the four position columns: the absolute ones end in "PositionMm", the relative ones in
  // "PositionRelativeMm".
  if (c.endsWith("positionmm") || c.endsWith("positionrelativemm")) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Whole numbers, halves to even (as the positions are read for a load).
    return ok ? QString::number(static_cast<long long>(std::nearbyint(v))) : value.toString();
  }
  return value.toString();
}

quenta_sql_window::quenta_sql_window(TVEXOR_98_main& engine, Tquenta_sql_access_form& form, QWidget* parent)
    : QDialog(parent), engine_(engine), form_(form) {
  setWindowTitle(q(form.caption));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  connection_string_editor = new QLineEdit(q(form.connection_string_editor));
  connection_string_editor->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  top->addWidget(new QLabel("Connection string:"), 0, 0);
  top->addWidget(connection_string_editor, 0, 1, 1, 3);
  connect_button = button("Connect", this, [this] {
    take_editors();
    // run() supplies the error string, shows a failure and refreshes, so the handlers built on it
    // only name the form's operation.
    run([this](std::string* e) { return form_.connect_to_quenta(e); });
  });
  disconnect_button = button("Disconnect", this, [this] {
    form_.disconnect_from_database();
    refresh();
  });
  show_all_button = button("Show all records", this, [this] { run([this](std::string* e) { return form_.show_all(e); }); });
  execute_sql_button = button("Execute", this, [this] {
    take_editors();
    run([this](std::string* e) { return form_.execute_sql_command(e); });
  });
  load_spectra_button = button("Load all spectra for selected LoadId and position", this, [this] {
    // refresh() changes the rows with signals blocked, so the grid's current row may have moved
    // without the form hearing of it. It is copied once more before the load depends on it.
    if (grid->currentRow() >= 0) form_.current_row = grid->currentRow();
    load_spectra_of_selected_pane_and_position(engine_, form_);
    refresh();
    // Ends the window through done(), which also keeps the texts. It has to stay the last step,
    // since a modeless window is deleted on closing.
    accept();
  });
  show_loadid_button =
      button("Show all LoadIds", this, [this] { run([this](std::string* e) { return form_.show_all_loadids(e); }); });
  show_top100_button =
      button("Show top 100 records", this, [this] { run([this](std::string* e) { return form_.show_top100(e); }); });
  show_top100_loadids_button = button("Show top 100 LoadIds", this, [this] {
    run([this](std::string* e) { return form_.show_top100_loadids(e); });
  });
  loadId_editor = new QLineEdit(q(form.loadId_editor));
  search_loadid_button = button("Search LoadId:", this, [this] {
    take_editors();
    run([this](std::string* e) { return form_.search_loadid(e); });
  });
  top->addWidget(connect_button, 1, 0);
  top->addWidget(disconnect_button, 1, 1);
  top->addWidget(show_all_button, 1, 2);
  top->addWidget(execute_sql_button, 1, 3);
  sql_command_editor = new QPlainTextEdit(statement_lines(form.sql_command_editor));
  sql_command_editor->setMaximumHeight(70);
  top->addWidget(sql_command_editor, 2, 0, 1, 4);
  top->addWidget(show_loadid_button, 3, 0);
  top->addWidget(show_top100_button, 3, 1);
  top->addWidget(show_top100_loadids_button, 3, 2);
  top->addWidget(load_spectra_button, 3, 3);
  top->addWidget(search_loadid_button, 4, 0);
  top->addWidget(loadId_editor, 4, 1, 1, 3);
  layout->addLayout(top);
  grid = make_grid();
  // The columns are fixed here, unlike in the production table window, which takes its columns
  // from each query result.
  grid->setColumnCount(static_cast<int>(grid_columns().size()));
  grid->setHorizontalHeaderLabels(grid_columns());
  // Takes just the new row of the signal's four arguments. -1, meaning no current cell, is ignored
  // so that the form keeps its last row.
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) form_.current_row = row;
  });
  layout->addWidget(grid, 1);
  activities = new QPlainTextEdit;
  activities->setReadOnly(true);
  activities->setMaximumHeight(90);
  activities->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(activities);
  resize(1000, 600);
  refresh();
}

void quenta_sql_window::take_editors() {
  form_.connection_string_editor = connection_string_editor->text().toStdString();
  form_.sql_command_editor = sql_command_editor->toPlainText().toStdString();
  form_.loadId_editor = loadId_editor->text().toStdString();
}

// Refreshes after a failure too, because the connection state or the activity lines may have
// changed on the way.
void quenta_sql_window::run(const std::function<bool(std::string*)>& action) {
  std::string error;
  if (!action(&error)) show_failure(error);
  refresh();
}

void quenta_sql_window::refresh() {
  const bool on = form_.connected();
  connect_button->setEnabled(!on);
  disconnect_button->setEnabled(on);
  for (QPushButton* b : {show_all_button, execute_sql_button, show_loadid_button, show_top100_button,
                         show_top100_loadids_button, search_loadid_button})
    b->setEnabled(on);
  const sql_rows& rows = form_.query_rows;
  // Stays in force to the end of the function, so selecting the row below does not write to the
  // form; it already holds that index.
  QSignalBlocker block(grid);
  grid->setRowCount(static_cast<int>(rows.rows.size()));
  const QStringList& columns = grid_columns();
  // Fills column by column, so each name is looked up once for all rows. A column the query did
  // not return gets blank cells: a result with LoadId alone leaves 17 of the 18 columns empty, and
  // old texts do not linger.
  for (int c = 0; c < columns.size(); ++c) {
    const int source = rows.column(columns[c].toStdString());
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
      grid->setItem(static_cast<int>(r), c,
                    new QTableWidgetItem(source < 0 ? QString()
                                                    : cell_text(columns[c], rows.rows[r][static_cast<std::size_t>(source)])));
  }
  grid->resizeColumnsToContents();
  if (form_.current_row >= 0 && form_.current_row < grid->rowCount()) grid->selectRow(form_.current_row);
  QStringList lines;
  for (const auto& line : form_.activities) lines << q(line);
  activities->setPlainText(lines.join('\n'));
  // Setting the text puts the view back at the top; this brings the end of the log into sight.
  activities->verticalScrollBar()->setValue(activities->verticalScrollBar()->maximum());
}

void quenta_sql_window::done(int result) {
  // Has to come before form_close(), which works on the form's copy of the texts and not on the
  // editors.
  take_editors();
  secret_store secrets;
  std::string error;
  if (!form_.form_close(secrets, &error)) show_failure("The connection string could not be kept: " + error);
  QDialog::done(result);
}

// ---------------------------------------------------------------------------
// The translation table
// ---------------------------------------------------------------------------

translation_table_window::translation_table_window(sprachen& table, QWidget* parent) : QDialog(parent), table_(table) {
  setWindowTitle("Translation table for spectrum names");
  auto* layout = new QVBoxLayout(this);
  // Row 0 of the table is the heading pair and gets no grid row. Five spare rows allow new
  // entries: a table of 4 rows gives 3 + 5 = 8 grid rows, an empty one 1 + 5 = 6.
  grid = new QTableWidget(std::max(1, table.anzahl_vokabeln() - 1) + 5, 2);
  grid->setHorizontalHeaderLabels({q(table.wort(0, 0)), q(table.wort(0, 1))});
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(0, 220);
  // Shifted by one because of the heading row: table row 1 goes to grid row 0. take_grid() relies
  // on the same layout.
  for (int r = 1; r < table.anzahl_vokabeln(); ++r)
    for (int c = 0; c < 2; ++c) grid->setItem(r - 1, c, new QTableWidgetItem(q(table.wort(r, c))));
  layout->addWidget(grid, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 380);
}

// Builds a new table from the grid and then replaces the old one as a whole. Until this is called
// the edits live in the grid alone, which is why Cancel needs no undo.
void translation_table_window::take_grid() {
  sprachen fresh;
  fresh.clear();
  // The headings are not editable in the grid, so they are carried over from the old table before
  // it is replaced.
  fresh.set_wort(0, 0, table_.wort(0, 0));
  fresh.set_wort(0, 1, table_.wort(0, 1));
  for (int r = 0; r < grid->rowCount(); ++r) {
    // A cell that was never filled, as in the spare rows, has no item at all; it counts as empty
    // text.
    const QString a = grid->item(r, 0) ? grid->item(r, 0)->text().trimmed() : QString();
    const QString b = grid->item(r, 1) ? grid->item(r, 1)->text().trimmed() : QString();
    // Emptying both cells is how an entry is deleted. A pair with one side filled is kept, with
    // the other side empty.
    if (a.isEmpty() && b.isEmpty()) continue;
    fresh.new_word(a.toStdString());
    const int row = fresh.anzahl_vokabeln() - 1;
    fresh.set_wort(row, 0, a.toStdString());
    fresh.set_wort(row, 1, b.toStdString());
  }
  // table_ is a reference, so this assignment changes the caller's table in place.
  table_ = fresh;
}

// Returns true only when the table was accepted and saved. After a failed save the result is
// false, yet the engine already works with the edited table, because take_grid() ran before the
// file was written.
bool edit_translation_table(TVEXOR_98_main& engine, QWidget* parent) {
  sprachen& table = didavevadev_translation_table(engine);
  translation_table_window w(table, parent);
  if (w.exec() != QDialog::Accepted) return false;
  w.take_grid();
  create_user_folders();
  if (!table.save_to_file(didavevadev_translation_file())) {
    show_error_message("Error: The translation table could not be saved to " + didavevadev_translation_file() + "!");
    return false;
  }
  return true;
}

void delete_translation_table(TVEXOR_98_main& engine) { delete_didavevadev_translation_table(engine); }

// ---------------------------------------------------------------------------
// The engine's hooks and menus
// ---------------------------------------------------------------------------

namespace {
// A modal form window ends with its dialog; a modeless one when it is closed.
void open_form_window(QDialog* w, bool modal) {
  // Takes ownership of the window. exec() returns after the dialog has ended, so it can be deleted
  // at once; a modeless window is still open when this function returns and has to delete itself
  // on closing.
  if (modal) {
    w->exec();
    delete w;
  } else {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  }
}
}  // namespace

void install_customer_form_windows(TVEXOR_98_main& engine, QWidget* parent) {
  // An engine without customer forms has nowhere to put the hooks, so nothing is installed.
  if (!engine.customer_forms) return;
  // The hooks can outlive the parent widget. The guarded pointer turns null when it is destroyed,
  // and a later window then opens without a parent.
  QPointer<QWidget> owner(parent);
  TVEXOR_98_main* m = &engine;
  // The window keeps a reference to the form, not a copy, so the form must live at least as long
  // as the window, which matters most when it is modeless.
  engine.customer_forms->show_process_form = [m, owner](Tquenta_sql_access_form& form, bool modal) {
    open_form_window(new quenta_sql_window(*m, form, owner.data()), modal);
  };
  engine.customer_forms->show_halvar_form = [m, owner](Tquenta_halvar_access_form& form, bool modal) {
    open_form_window(new quenta_halvar_window(*m, form, owner.data()), modal);
  };
}

command_table customer_database_commands(TVEXOR_98_main& engine, QWidget* parent, const QString& import_menu,
                                         const QString& export_menu, const QString& options_menu,
                                         const std::function<void()>& after) {
  TVEXOR_98_main* m = &engine;
  command_table t;
  // Wraps each action so that `after` follows it. The wrapper holds copies of both functions,
  // because the commands run long after this function has returned. Results are ignored, so
  // `after` also runs when an action failed or was cancelled.
  auto add = [&](const char* id, const QString& menu, const char* text, std::function<void()> f) {
    t.push_back({id, QString::fromUtf8(text), menu, [f, after] {
                   f();
                   if (after) after();
                 }});
  };
  add("import.zeiss_database", import_menu, "Import all spectra from Zeiss DidaVevadev database",
      [m] { import_all_spectra_from_zeiss_database(*m); });
  add("import.zeiss_halvar_database", import_menu, "Import all spectra from Zeiss Halvar database",
      [m] { import_all_spectra_from_zeiss_halvar_database(*m); });
  // The flag picks the data to export: false for the measured spectra, true for the simulated ones
  // in the next command.
  add("export.halvar_measured", export_menu, "All measured spectra to Quenta Halvar database",
      [m] { export_spectra_to_zeiss_halvar_database(*m, false); });
  add("export.halvar_simulated", export_menu, "All simulated spectra to Quenta Halvar database",
      [m] { export_spectra_to_zeiss_halvar_database(*m, true); });
  // " > " separates menu levels, so the three commands below share a submenu of the options menu.
  const QString quenta = options_menu + QStringLiteral(" > Quenta SQL data access");
  add("options.quenta_sql.show_table", quenta, "Show SQL table", [m] {
    Tquenta_sql_access_form& form = m->customer_forms->process_form();
    // Opened modeless, so the command's `after` runs as soon as the window is shown, not when it
    // is closed. Without an installed hook no window appears.
    if (m->customer_forms->show_process_form) m->customer_forms->show_process_form(form, false);
  });
  add("options.quenta_sql.edit_translation", quenta, "Edit translation table for spectrum names",
      [m, parent] { edit_translation_table(*m, parent); });
  add("options.quenta_sql.delete_translation", quenta, "Delete translation table for spectrum names",
      [m] { delete_translation_table(*m); });
  return t;
}
