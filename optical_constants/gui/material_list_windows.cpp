/*
 * Shows the materials of a list and the contents of the material database, and lets a material
 * name be dragged out of either. Both windows act on a model object and then fill their grid again
 * from it, so the model holds the state and the widgets only mirror it. Model rows count from 1
 * and Qt rows from 0, and each crossing shifts by one. In the browser, filling_ marks the time
 * when refresh() writes to the widgets, so that their change signals are not taken for user input.
 */
#include "optical_constants/gui/material_list_windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDrag>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/gui/copy_drags.h"
#include "core/gui/command_table.h"
#include "core/drawing_surface.h"
#include "core/file_name_helpers.h"
#include "core/folders.h"
#include "core/user_interaction.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "core/gui/qt_strings.h"

namespace {


// Starts a drag of a material name, when there is one.
bool start_material_drag(QWidget* source, const QString& name) {
  // False tells the event filters that no drag took place, so they go on with normal handling.
  if (name.isEmpty()) return false;
  auto* mime = new QMimeData;
  mime->setData(material_mime_type, name.toUtf8());
  // The plain text copy lets ordinary text fields accept the drop as well.
  mime->setText(name);
  run_drag(source, mime);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The material list

Tv_df_list::Tv_df_list(Tdf_list& list) : Tv_generic_list(list, list), materials(list) {
  setWindowTitle(QStringLiteral("Materials"));
  // Entries already in the box are dropped first, so that only the material types are offered.
  Type_selection->clear();
  for (const std::string& t : Tdf_list::type_selection_items()) Type_selection->addItem(qs(t));
  Type_selection->setCurrentText(QStringLiteral("Dielectric function model"));
  set_command_handler("edit.delete_all", [this] {
    materials.clear_except_vacuum();
    set_grid();
  });
  add_commands({
      {"export", "Export", "",
       [this] {
         // Qt's row 0 is grid_row 1. Without a current row Qt reports -1, and grid_row then keeps
         // its last value.
         if (grid->currentRow() >= 0) materials.grid_row = grid->currentRow() + 1;
         materials.database_export_action(false);
       }},
      {"import", "Import", "",
       [this] {
         materials.Import1Click();
         set_grid();
       }},
      {.id = "database",
       .caption = "Database",
       .menu = {},
       .handler = [this] { materials.database_browser().show(); },
       // The folder may be chosen at any time in the session; the tip says
       // why the entry is greyed out.
       .enabled_when =
           [this] {
             const bool known = !materials.filepath_database().empty();
             // The condition can be evaluated before NewDatabase1 is assigned, hence the null
             // test.
             if (NewDatabase1)
               NewDatabase1->setToolTip(known ? QStringLiteral("Show the material database")
                                              : QStringLiteral("No material database folder is set"));
             return known;
           }},
  });
  NewDatabase1 = command_action(this, "database");
  // Evaluates the condition once more now that the pointer is set, so that the tip is in place
  // from the start.
  refresh_command(NewDatabase1);
  // Mouse events of a Qt item view arrive at its viewport, not at the table itself.
  grid->viewport()->installEventFilter(this);
  set_grid();
}

// Reads the list's own grid_row, not Qt's current row, so a caller has to set grid_row first, as
// the event filter does.
QString Tv_df_list::drag_name() const {
  vexor_object* m = materials.item_of_row(materials.grid_row);
  return m ? qs(m->object_name) : QString();
}

bool Tv_df_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && drag_move(event, press_)) {
    // The row is looked up at press_, not at the position of the current event, so a pointer that
    // has moved on to a neighbouring row does not change which material is dragged.
    const QModelIndex index = grid->indexAt(press_);
    if (index.isValid()) {
      materials.grid_row = index.row() + 1;
      // A row without a material gives an empty name; the event then goes on to the base class.
      if (start_material_drag(this, drag_name())) return true;
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The browser

Tv_DF_Database::Tv_DF_Database(TDF_Database& b) : Tv_generic_field(b, b), browser(b) {
  setWindowTitle(QStringLiteral("Optical constant database"));
  for (QAction* a : {File1->menuAction(), range_action, Update1, report1, Help1})
    if (a) a->setVisible(false);
  // The graphics menu is offered only while the original graph is not shown; the check box handler
  // below keeps to the same rule.
  Graphics1->menuAction()->setVisible(!browser.show_original_graph);
  for (QAction* a : {openbutton, savebutton, printerbutton, printersetupbutton})
    if (a) a->setVisible(false);

  // A row of its own: the database path is not hidden behind the window's
  // tool bar.
  addToolBarBreak();
  auto* bar = addToolBar(QStringLiteral("Database"));
  bar->setMovable(false);
  update_button = new QPushButton(QStringLiteral("Update list"), bar);
  delete_button = new QPushButton(QStringLiteral("Delete"), bar);
  rename_button = new QPushButton(QStringLiteral("Rename"), bar);
  show_original = new QCheckBox(QStringLiteral("Show original graph"), bar);
  // Set before the toggled signal is connected, so the initial state does not run the handler.
  show_original->setChecked(browser.show_original_graph);
  // The element type is spelled out because buttons and a check box have different pointer types,
  // from which a braced list could not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{update_button, delete_button, rename_button, show_original})
    bar->addWidget(w);

  // The information panel, headed by the database folder (a long path wraps
  // rather than hiding behind the tool bar's end).
  auto* panel = new QWidget(this);
  auto* info = new QFormLayout(panel);
  Connect_Label = new QLabel(qs(browser.connect_label), panel);
  Connect_Label->setWordWrap(true);
  Connect_Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info->addRow(QStringLiteral("Database:"), Connect_Label);
  name_label = new QLabel(panel);
  QFont bold = name_label->font();
  bold.setBold(true);
  name_label->setFont(bold);
  info->addRow(name_label);
  type_label = new QLabel(panel);
  range_label = new QLabel(panel);
  author_label = new QLabel(panel);
  date_label = new QLabel(panel);
  info->addRow(QStringLiteral("Type:"), type_label);
  info->addRow(QStringLiteral("Spectral range:"), range_label);
  info->addRow(QStringLiteral("Author:"), author_label);
  info->addRow(QStringLiteral("Date:"), date_label);
  Comment_Memo = new QPlainTextEdit(panel);
  Comment_Memo->setMaximumHeight(70);
  info->addRow(QStringLiteral("Comment:"), Comment_Memo);
  matrix_caption = new QLabel(QStringLiteral("Matrix:"), panel);
  matrix_label = new QLabel(panel);
  particle_caption = new QLabel(QStringLiteral("Particle:"), panel);
  particle_label = new QLabel(panel);
  info->addRow(matrix_caption, matrix_label);
  info->addRow(particle_caption, particle_label);
  auto* exports = new QHBoxLayout;
  export_this_button = new QPushButton(QStringLiteral("Export this"), panel);
  export_all_button = new QPushButton(QStringLiteral("Export all"), panel);
  export_list_button = new QPushButton(QStringLiteral("Export list"), panel);
  exports->addWidget(export_this_button);
  exports->addWidget(export_all_button);
  exports->addWidget(export_list_button);
  info->addRow(exports);

  // Panel and graph side by side, the grid below, the selection row last.
  QWidget* graph = takeCentralWidget();
  auto* top = new QSplitter(Qt::Horizontal);
  top->addWidget(panel);
  // takeCentralWidget() has released the graph from the window, so the later setCentralWidget()
  // does not delete it; the splitter becomes its new parent.
  top->addWidget(graph);
  // Index 1 is the graph: extra width goes to it and not to the information panel.
  top->setStretchFactor(1, 1);
  StringGrid = new QTableWidget(0, 6);
  StringGrid->verticalHeader()->hide();
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One width per column, in the order of TDF_Database::column_name(0) to column_name(5). The
  // count of six is repeated in the table's constructor, in both loops here and in refresh(), so a
  // new column has to be added in all of them.
  const int widths[6] = {201, 63, 66, 57, 102, 85};
  QStringList captions;
  for (int c = 0; c < 6; ++c) captions << qs(TDF_Database::column_name(c));
  StringGrid->setHorizontalHeaderLabels(captions);
  for (int c = 0; c < 6; ++c) StringGrid->setColumnWidth(c, widths[c]);
  select_label = new QLabel(QStringLiteral("Select material:"));
  selection_panel = new QWidget;
  auto* sel = new QHBoxLayout(selection_panel);
  ok_button = new QPushButton(QStringLiteral("Ok"), selection_panel);
  cancel_button = new QPushButton(QStringLiteral("Cancel"), selection_panel);
  sel->addStretch(1);
  sel->addWidget(ok_button);
  sel->addWidget(cancel_button);
  auto* vertical = new QSplitter(Qt::Vertical);
  vertical->addWidget(top);
  auto* lower = new QWidget;
  auto* lower_layout = new QVBoxLayout(lower);
  lower_layout->setContentsMargins(0, 0, 0, 0);
  lower_layout->addWidget(select_label);
  lower_layout->addWidget(StringGrid, 1);
  lower_layout->addWidget(selection_panel);
  vertical->addWidget(lower);
  setCentralWidget(vertical);

  // The handlers that change the folder or its list call refresh() afterwards, because the grid
  // and the panel hold copies of the browser's texts.
  connect(update_button, &QPushButton::clicked, this, [this] {
    browser.update_all();
    refresh();
  });
  connect(delete_button, &QPushButton::clicked, this, [this] {
    browser.delete_material();
    refresh();
  });
  connect(rename_button, &QPushButton::clicked, this, [this] {
    browser.rename_material();
    refresh();
  });
  connect(ok_button, &QPushButton::clicked, this, [this] {
    // The flag is what tells "Ok" from "Cancel": both hide the window, but "Cancel" leaves
    // modal_ok untouched.
    browser.modal_ok = true;
    QMainWindow::hide();
  });
  connect(cancel_button, &QPushButton::clicked, this, [this] { QMainWindow::hide(); });
  connect(show_original, &QCheckBox::toggled, this, [this](bool on) {
    browser.show_original_graph = on;
    Graphics1->menuAction()->setVisible(!on);
    drawing().paint_mode = 10;
    canvas()->update();
  });
  connect(export_this_button, &QPushButton::clicked, this, [this] { browser.export_this_click(); });
  connect(export_all_button, &QPushButton::clicked, this, [this] {
    browser.export_all_click();
    refresh();
  });
  connect(export_list_button, &QPushButton::clicked, this,
          [this] { browser.export_list(file_in_application_directory("materials.txt")); });
  connect(Comment_Memo, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged is also emitted when refresh() loads the memo; without this test the loaded text
    // would be written back as if the user had typed it.
    if (!filling_) browser.set_comment(Comment_Memo->toPlainText().toStdString());
  });
  connect(StringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // refresh() moves the current cell itself, which would lead back here and recurse without the
    // filling_ test. A negative row means that the grid has no current cell.
    if (filling_ || row < 0) return;
    // Clicking Qt row 4 selects row 5 of the browser.
    browser.select_row(row + 1);
    refresh();
  });
  // The viewport delivers the mouse events for drags; the table itself, watched by the next line,
  // receives the key presses.
  StringGrid->viewport()->installEventFilter(this);
  StringGrid->installEventFilter(this);
  set_layout_mode();
  refresh();
  resize(980, 640);
}

void Tv_DF_Database::showEvent(QShowEvent* event) {
  // The folder may have been read anew while the window was hidden.
  refresh();
  Tv_generic_field::showEvent(event);
}

// refresh() calls this as well, so a change of dialog_is_model takes effect at the next refresh or
// when the window is shown again.
void Tv_DF_Database::set_layout_mode() {
  const bool modal = browser.dialog_is_model;
  select_label->setVisible(modal);
  selection_panel->setVisible(modal);
}

// Copies the whole state of the browser into the widgets. filling_ stays set until every text and
// the current cell are written, since those writes emit the same signals as user input.
void Tv_DF_Database::refresh() {
  filling_ = true;
  Connect_Label->setText(qs(browser.connect_label));
  StringGrid->setRowCount(browser.count());
  // Row r of the browser goes to row r - 1 of the table. setItem() takes ownership and deletes the
  // item it replaces, so repeated refreshes do not pile up cells.
  for (int r = 1; r <= browser.count(); ++r)
    for (int c = 0; c < 6; ++c) StringGrid->setItem(r - 1, c, new QTableWidgetItem(qs(browser.cell_name(r, c))));
  // With a selected_row below 1 nothing is selected in the browser, and the table's current cell
  // is left where it is.
  if (browser.selected_row >= 1) StringGrid->setCurrentCell(browser.selected_row - 1, 0);
  // Null when nothing is selected; each use of e below tests for that and blanks its label.
  const material_folder_entry* e = browser.selected();
  name_label->setText(e ? qs(browser.name_label) : QStringLiteral("No item selected"));
  type_label->setText(e ? qs(e->header.type_name) : QString());
  // With "400" in column 1, "800" in column 2 and the unit text "nm" the label reads "400 - 800
  // nm".
  range_label->setText(e ? qs(browser.cell_name(browser.selected_row, 1) + " - " +
                              browser.cell_name(browser.selected_row, 2) + " " + e->header.unit_text)
                         : QString());
  author_label->setText(e ? qs(e->header.author) : QString());
  date_label->setText(e ? qs(e->header.date) : QString());
  // Written only when the text differs, because setPlainText() would throw away the cursor
  // position and the undo history of a comment being edited.
  if (Comment_Memo->toPlainText().toStdString() != browser.comment_memo) Comment_Memo->setPlainText(qs(browser.comment_memo));
  // Also false without a selection, so the reads of e->header that depend on it further down never
  // meet a null pointer.
  const bool mixture = e && e->header.mixture_lines;
  for (QWidget* w : std::initializer_list<QWidget*>{matrix_caption, matrix_label, particle_caption, particle_label})
    w->setVisible(mixture);
  matrix_label->setText(mixture ? qs(e->header.host) : QString());
  particle_label->setText(mixture ? qs(e->header.particle) : QString());
  set_layout_mode();
  // Cleared only after the last widget write; from here on signals count as user input again.
  filling_ = false;
  drawing().paint_mode = 10;
  if (canvas()) canvas()->update();
}

bool Tv_DF_Database::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // Shift is let through, while Ctrl and Alt combinations go to the base class and keep their
  // shortcut meaning.
  if (key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
    // Builds an upper-case letter whatever the shift state: Key_C lies 2 above Key_A, so 'A' + 2
    // gives 'C'. The key counts as handled even if no material begins with that letter.
    browser.move_to_material(static_cast<char>('A' + (key - Qt::Key_A)));
    refresh();
    return true;
  }
  return Tv_generic_field::process_key_input(key, modifiers);
}

bool Tv_DF_Database::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StringGrid && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Letters are taken here before the table can use them for its own keyboard search. A
    // combination such as Ctrl+C also comes this way and is passed on by process_key_input().
    if (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) return process_key_input(k->key(), k->modifiers());
  }
  // drag_move() stands first so that it sees each event of the viewport; the selection matters
  // only once it reports a drag. The name is that of the browser's selection, which follows the
  // pressed row through currentCellChanged.
  if (watched == StringGrid->viewport() && drag_move(event, press_) && browser.selected() &&
      start_material_drag(this, qs(browser.name_label)))
    return true;
  return Tv_generic_field::eventFilter(watched, event);
}

void install_material_list_windows() {
  // A null result means that the object is of another type, which leaves it to the other creators.
  // The same holds for the browser's creator below.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<Tdf_list*>(&o)) return std::make_unique<Tv_df_list>(*l);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* b = dynamic_cast<TDF_Database*>(&o)) {
      return std::make_unique<Tv_DF_Database>(*b);
    }
    return nullptr;
  });
}
