#include "views/gui/workbook_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "views/report_window.h"
#include "views/workbook_model.h"
#include "core/gui/qt_strings.h"

namespace {


// A text that converts completely to a number with a period as decimal separator.
bool is_number_text(const std::string& text, double& value) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  return workbook_parse_number(t, value);
}

std::string sheet_of(const Treport_window& book) { return book.active_sheet_name(); }

// The grid's in-place editor: Return (or Enter) takes the entry, then
// `after_return` runs (the cursor goes one row down, so entries typed one
// after another fill a column, as in a spreadsheet).
class entry_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<void()> after_return;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (after_return) after_return();
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

int workbook_grid_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, book_.grid_row_count() - 1);
}

int workbook_grid_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, book_.grid_col_count() - 1);
}

QVariant workbook_grid_model::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row() + 1, col = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole:
      return qs(trim(book_.cell_name(row, col)));
    case Qt::EditRole:
      return qs(const_cast<Treport_window&>(book_).read_cell_text(sheet_of(book_), row, col));
    case Qt::BackgroundRole: {
      const rgb_colour c = book_.cell_color(row, col);
      return QColor(c.r, c.g, c.b);
    }
    case Qt::TextAlignmentRole: {
      double v = 0;
      const bool number = is_number_text(book_.cell_name(row, col), v);
      return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return {};
  }
}

QVariant workbook_grid_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  return orientation == Qt::Horizontal ? qs(book_.column_name(section + 1)) : qs(book_.row_name(section + 1));
}

Qt::ItemFlags workbook_grid_model::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

bool workbook_grid_model::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  book_.fill_cell_in_active_sheet(index.row() + 1, index.column() + 1, value.toString().toStdString());
  // Formulas elsewhere may read the cell: every shown value is asked again.
  emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
  return true;
}

void workbook_grid_model::reset_grid() {
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------------------

Tv_report_window::Tv_report_window(Treport_window& book, QWidget* parent)
    : QMainWindow(parent, Qt::Window), book_(book) {
  setWindowTitle(qs(book.caption));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  hints = new QLabel(central);
  hints->setWordWrap(true);
  hints->setStyleSheet(QStringLiteral("QLabel { background: #fff8c0; padding: 4px; }"));
  hints->hide();
  layout->addWidget(hints);
  cell_editor = new QLineEdit(central);
  layout->addWidget(cell_editor);
  grid_model = new workbook_grid_model(book, this);
  xls_grid = new QTableView(central);
  xls_grid->setModel(grid_model);
  xls_grid->horizontalHeader()->setDefaultSectionSize(90);
  xls_grid->verticalHeader()->setDefaultSectionSize(22);
  xls_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  auto* entries = new entry_delegate(xls_grid);
  entries->after_return = [this] {
    const QModelIndex at = xls_grid->currentIndex();
    const QModelIndex below = at.isValid() ? grid_model->index(at.row() + 1, at.column()) : QModelIndex();
    if (below.isValid()) xls_grid->setCurrentIndex(below);
  };
  xls_grid->setItemDelegate(entries);
  layout->addWidget(xls_grid, 1);
  xls_tabs = new QTabBar(central);
  xls_tabs->setShape(QTabBar::RoundedSouth);
  layout->addWidget(xls_tabs);
  setCentralWidget(central);

  xls_grid->installEventFilter(this);
  connect(cell_editor, &QLineEdit::returnPressed, this, [this] { cell_editor_enter(); });
  connect(xls_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    take_selection();
    cell_editor->setText(qs(book_.read_cell_text(sheet_of(book_), book_.row() + 1, book_.col() + 1)));
  });
  connect(xls_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (syncing_ || index < 0 || index >= book_.no_sheets()) return;
    book_.select_sheet_index(index);
    grid_update();
  });
  build_menus();
  resize(820, 560);
  grid_update();
}

void Tv_report_window::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

void Tv_report_window::show_as_modal_dialog(const QString& hint) {
  const bool was_visible = isVisible();
  // Modality is taken over when the window is shown.
  if (was_visible) hide();
  hints->setText(hint);
  hints->setVisible(!hint.isEmpty());
  setWindowModality(Qt::ApplicationModal);
  grid_update();
  QEventLoop loop;
  connect(this, &Tv_report_window::closed, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  QPointer<Tv_report_window> self(this);
  show();
  raise();
  activateWindow();
  loop.exec();
  if (!self) return;
  hide();
  setWindowModality(Qt::NonModal);
  hints->clear();
  hints->hide();
  if (was_visible) show();
}

namespace {
// The workbook format a file name asks for: Excel 97 for a name ending in
// ".xls", else the 2007 format.
const char* workbook_format_of(const std::string& file) {
  const std::string name = lower_case(file);
  return name.size() > 4 && name.ends_with(".xls") ? "97" : "2007";
}
}  // namespace

void Tv_report_window::build_menus() {
  // The handlers that change the book show the grid again.
  const auto then_update = [this](void (Treport_window::*change)()) {
    return [this, change] {
      (book_.*change)();
      grid_update();
    };
  };
  const QString file = QStringLiteral("File"), sheet = QStringLiteral("Worksheet"), copy = QStringLiteral("&Copy"),
                clear = QStringLiteral("Clear"), format = QStringLiteral("Format"), select = QStringLiteral("Select");
  commands_ = {
      {"file.open", QStringLiteral("Open"), file,
       [this] {
         auto f = user_interaction_service().open_file(
             "Open workbook", "Workbook (*.xlsx);;Excel 97 workbook (*.xls);;All files (*)", book_.search_path);
         if (!f) return;
         if (!book_.loadfromfile(*f, workbook_format_of(*f))) show_error_message(book_.last_error());
         grid_update();
       }},
      {"file.save_as", QStringLiteral("SaveAs"), file,
       [this] {
         auto f = user_interaction_service().save_file("Save workbook", "Workbook (*.xlsx);;Excel 97 workbook (*.xls)",
                                                       book_.search_path);
         if (!f) return;
         if (!book_.savetofile(*f, workbook_format_of(*f))) show_error_message(book_.last_error());
       }},
      {"worksheet.new", QStringLiteral("New"), sheet, then_update(&Treport_window::New1Click)},
      {"worksheet.rename", QStringLiteral("Rename"), sheet, then_update(&Treport_window::dialog_rename_current_sheet)},
      {"worksheet.delete_this", QStringLiteral("Delete this worksheet"), sheet,
       then_update(&Treport_window::Deletecurrentworksheet1Click)},
      {"worksheet.delete_last", QStringLiteral("Delete last worksheet"), sheet, then_update(&Treport_window::Delete1Click)},
      {"copy.to_clipboard", QStringLiteral("to clipboard"), copy, [this] { copy_to_clipboard(); }},
      {"copy.down_column", QStringLiteral("downwards along column to the left"), copy,
       [this] {
         const std::string s = sheet_of(book_);
         const int r0 = book_.row() + 1, c0 = book_.col() + 1;
         const std::string text = book_.read_cell_text(s, r0, c0);
         for (int r = r0 + 1; c0 > 1 && !book_.cell_is_empty(s, r, c0 - 1); ++r)
           book_.fill_cell_in_active_sheet(r, c0, text);
         grid_update();
       }},
      {"copy.right_along_row", QStringLiteral("to the right along row above"), copy,
       [this] {
         const std::string s = sheet_of(book_);
         const int r0 = book_.row() + 1, c0 = book_.col() + 1;
         const std::string text = book_.read_cell_text(s, r0, c0);
         for (int c = c0 + 1; r0 > 1 && !book_.cell_is_empty(s, r0 - 1, c); ++c)
           book_.fill_cell_in_active_sheet(r0, c, text);
         grid_update();
       }},
      {"paste", QStringLiteral("&Paste"), QString(), [this] { paste_from_clipboard(); }},
      {"clear.this_sheet", QStringLiteral("this sheet"), clear, then_update(&Treport_window::thissheet1Click)},
      {"clear.whole_workbook", QStringLiteral("whole workbook"), clear, then_update(&Treport_window::wholeworkbook1Click)},
      {"format.number_format", QStringLiteral("Number format"), format,
       [this] {
         take_selection();
         if (auto a = user_interaction_service().input_box("Cell format", "Enter number format: ", "0.0000")) {
           book_.apply_number_format_to_selection(*a);
           grid_update();
         }
       }},
      {"select.down", QStringLiteral("downwards"), select, [this] { select_down(); }},
      {"select.up", QStringLiteral("upwards"), select, [this] { select_up(); }},
      {"select.right", QStringLiteral("to the right"), select, [this] { select_right(); }},
      {"select.left", QStringLiteral("to the left"), select, [this] { select_left(); }},
  };
  add_menu_commands(this, menuBar(), commands_);
}

std::vector<QAction*> Tv_report_window::add_commands(command_table rows) {
  std::vector<QAction*> made = add_menu_commands(this, menuBar(), rows);
  append_commands(commands_, std::move(rows));
  return made;
}

void Tv_report_window::sync_tabs() {
  syncing_ = true;
  while (xls_tabs->count() > book_.no_sheets()) xls_tabs->removeTab(xls_tabs->count() - 1);
  for (int i = 0; i < book_.no_sheets(); ++i) {
    if (i < xls_tabs->count())
      xls_tabs->setTabText(i, qs(book_.sheet_name(i)));
    else
      xls_tabs->addTab(qs(book_.sheet_name(i)));
  }
  xls_tabs->setCurrentIndex(book_.active_sheet_index());
  syncing_ = false;
}

void Tv_report_window::grid_update() {
  book_.grid_update();
  syncing_ = true;
  grid_model->reset_grid();
  // A used column is at least as wide as the texts it shows (up to a third
  // of the window): labels are not cut. A column widened by hand stays.
  const int used = std::min({book_.last_col() + 1, grid_model->columnCount(), 64});
  for (int c = 0; c < used; ++c) {
    const int before = xls_grid->columnWidth(c);
    xls_grid->resizeColumnToContents(c);
    xls_grid->setColumnWidth(c, std::max(before, std::min(xls_grid->columnWidth(c), std::max(90, width() / 3))));
  }
  // The model's selection back into the grid.
  const int left = book_.selection_rect_left(), top = book_.selection_rect_top();
  const int right = book_.selection_rect_right(), bottom = book_.selection_rect_bottom();
  const QModelIndex a = grid_model->index(top, left), b = grid_model->index(bottom, right);
  if (a.isValid() && b.isValid()) {
    xls_grid->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    xls_grid->selectionModel()->setCurrentIndex(a, QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
  sync_tabs();
}

void Tv_report_window::take_selection() {
  const QModelIndexList cells = xls_grid->selectionModel()->selectedIndexes();
  if (cells.isEmpty()) {
    const QModelIndex c = xls_grid->currentIndex();
    if (c.isValid()) book_.set_selection(c.column() + 1, c.row() + 1, c.column() + 1, c.row() + 1);
    return;
  }
  int left = cells.front().column(), right = left, top = cells.front().row(), bottom = top;
  for (const QModelIndex& i : cells) {
    left = std::min(left, i.column());
    right = std::max(right, i.column());
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
  }
  book_.set_selection(left + 1, top + 1, right + 1, bottom + 1);
}

void Tv_report_window::select_cells(int left, int top, int right, int bottom) {
  book_.set_selection(left + 1, top + 1, right + 1, bottom + 1);
  grid_update();
}

void Tv_report_window::copy_to_clipboard() {
  take_selection();
  const std::string s = sheet_of(book_);
  const QString separator = QLocale::system().decimalPoint();
  QString text;
  for (int r = book_.selection_rect_top(); r <= book_.selection_rect_bottom(); ++r) {
    QString line;
    for (int c = book_.selection_rect_left(); c <= book_.selection_rect_right(); ++c) {
      QString cell = qs(book_.read_cell_text(s, r + 1, c + 1));
      if (book_.cell_contains_number(s, r + 1, c + 1)) {
        const int dot = cell.indexOf('.');
        if (dot >= 0) cell.replace(dot, 1, separator);
      }
      if (cell == QStringLiteral("\r")) cell.clear();
      line += cell + '\t';
    }
    line.chop(1);
    text += line + '\r';
  }
  QApplication::clipboard()->setText(text);
}

void Tv_report_window::paste_from_clipboard() {
  take_selection();
  const QString text = QApplication::clipboard()->text();
  if (text.isEmpty()) return;
  const QStringList lines = text.split('\r');
  const std::string s = sheet_of(book_);
  const QString separator = QLocale::system().decimalPoint();
  const int row0 = book_.row(), col0 = book_.col();
  // The text after the last carriage return is not used.
  for (int i = 0; i + 1 < lines.size(); ++i) {
    QString line = lines[i];
    if (line.startsWith('\n')) line.remove(0, 1);  // a CR LF line end
    const QStringList items = line.split('\t');
    for (int j = 0; j < items.size(); ++j) {
      std::string item = trim(items[j].toStdString());
      QString as_number = qs(item);
      if (separator != QStringLiteral(".")) as_number.replace(separator, QStringLiteral("."));
      double v = 0;
      if (is_number_text(as_number.toStdString(), v)) item = as_number.toStdString();
      book_.write_cell_number_if_possible(s, row0 + i + 1, col0 + j + 1, item);
    }
  }
  grid_update();
}

void Tv_report_window::delete_selection() {
  take_selection();
  const std::string s = sheet_of(book_);
  for (int r = book_.selection_rect_top(); r <= book_.selection_rect_bottom(); ++r)
    for (int c = book_.selection_rect_left(); c <= book_.selection_rect_right(); ++c)
      book_.write_cell_text(s, r + 1, c + 1, "");
  grid_update();
}

void Tv_report_window::cell_editor_enter() {
  const std::string text = trim(cell_editor->text().toStdString());
  const std::string s = sheet_of(book_);
  double v = 0;
  if (is_number_text(text, v))
    book_.write_cell_number(s, book_.row() + 1, book_.col() + 1, v);
  else
    book_.write_cell_text(s, book_.row() + 1, book_.col() + 1, text);
  grid_update();
  xls_grid->setFocus();
}

void Tv_report_window::select_down() {
  const std::string s = sheet_of(book_);
  const int r0 = book_.row(), c = book_.col();
  if (book_.cell_is_empty(s, r0 + 1, c + 1)) return;
  int r = r0;
  while (!book_.cell_is_empty(s, r + 2, c + 1)) ++r;
  select_cells(c, r0, c, r);
}

void Tv_report_window::select_up() {
  const std::string s = sheet_of(book_);
  const int r0 = book_.row(), c = book_.col();
  if (book_.cell_is_empty(s, r0 + 1, c + 1)) return;
  int r = r0;
  while (r > 0 && !book_.cell_is_empty(s, r, c + 1)) --r;
  select_cells(c, r, c, r0);
}

void Tv_report_window::select_right() {
  const std::string s = sheet_of(book_);
  const int r = book_.row(), c0 = book_.col();
  if (book_.cell_is_empty(s, r + 1, c0 + 1)) return;
  int c = c0;
  while (!book_.cell_is_empty(s, r + 1, c + 2)) ++c;
  select_cells(c0, r, c, r);
}

void Tv_report_window::select_left() {
  const std::string s = sheet_of(book_);
  const int r = book_.row(), c0 = book_.col();
  if (book_.cell_is_empty(s, r + 1, c0 + 1)) return;
  int c = c0;
  while (c > 0 && !book_.cell_is_empty(s, r + 1, c)) --c;
  select_cells(c, r, c0, r);
}

bool Tv_report_window::clipboard_key(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy_to_clipboard();
  } else if (event->matches(QKeySequence::Paste)) {
    paste_from_clipboard();
  } else if (event->key() == Qt::Key_Delete) {
    delete_selection();
  } else {
    return false;
  }
  return true;
}

void Tv_report_window::keyPressEvent(QKeyEvent* event) {
  if (!clipboard_key(event)) QMainWindow::keyPressEvent(event);
}

bool Tv_report_window::eventFilter(QObject* watched, QEvent* event) {
  // The grid's own copy (of one cell) gives way to the window's.
  if (watched == xls_grid && event->type() == QEvent::KeyPress &&
      clipboard_key(static_cast<QKeyEvent*>(event)))
    return true;
  return QMainWindow::eventFilter(watched, event);
}
