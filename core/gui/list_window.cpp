#include "core/gui/list_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/object_edits.h"
#include "core/text_contrast.h"
#include "core/form_object.h"
#include "core/nv_generic_list.h"
#include "core/user_interaction.h"

QColor qcolor_of(colour_value c, const QPalette& palette) {
  if ((c & 0xFF000000u) != 0) return palette.color(QPalette::Button);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void set_cell_colour(QTableWidgetItem& cell, colour_value c, const QPalette& palette) {
  const QColor background = qcolor_of(c, palette);
  cell.setBackground(background);
  cell.setForeground(takes_white_text(background.red(), background.green(), background.blue()) ? QColor(Qt::white)
                                                                                                : QColor(Qt::black));
}

Tv_generic_list::Tv_generic_list(vexor_object& object, object_list& list)
    : Tv_generic_vexor_object(object, false), list_(list) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* bar = new QToolBar(central);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  add_toolbar_commands({{.id = "toolbar.new", .caption = QStringLiteral("New"), .handler = [this] { new_object(); },
                         .tip = QStringLiteral("Create new object")}},
                       bar);
  Type_selection = new QComboBox(central);
  Type_selection->setToolTip(QStringLiteral("Selection of object type"));
  Type_selection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const std::string& t : list_.creatable_types()) Type_selection->addItem(QString::fromStdString(t));
  bar->addWidget(Type_selection);
  add_toolbar_commands(
      {{.id = "toolbar.edit", .caption = QStringLiteral("Edit"), .handler = [this] { edit_object(); },
        .tip = QStringLiteral("Edit selected object")},
       {.id = "toolbar.delete", .caption = QStringLiteral("Delete"), .handler = [this] { delete_object(); },
        .tip = QStringLiteral("Delete selected object")},
       {.id = "toolbar.up", .caption = QStringLiteral("Up"), .handler = [this] { move_up(); },
        .tip = QStringLiteral("Move selected object up")},
       {.id = "toolbar.down", .caption = QStringLiteral("Down"), .handler = [this] { move_down(); },
        .tip = QStringLiteral("Move selected object down")}},
      bar);
  layout->addWidget(bar);
  grid = new QTableWidget(central);
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grid, 1);
  grid->viewport()->installEventFilter(this);
  setCentralWidget(central);

  const QString edit = QStringLiteral("Edit");
  add_commands({
      // The menu's New is the toolbar's New, also where a list gives that
      // button a handler of its own (its items are not made by type name).
      {.id = "edit.new", .caption = QStringLiteral("New"), .menu = edit,
       .handler = [this] { run_command("toolbar.new"); }, .key = QStringLiteral("New object")},
      {"edit.edit", QStringLiteral("Edit"), edit, [this] { edit_object(); }},
      {"edit.duplicate", QStringLiteral("Duplicate"), edit, [this] { duplicate_object(); }},
      {"edit.color", QStringLiteral("Color"), edit, [this] { colour_object(); }},
      {"edit.delete", QStringLiteral("Delete"), edit, [this] { delete_object(); }},
      {"edit.delete_all", QStringLiteral("Delete all"), edit, [this] { delete_all(); }},
  });
  Edit_menu = command_menu(menuBar(), edit);
  File1->insertSeparator(Print1);
  const QString file = QStringLiteral("&File");
  add_commands({{"file.append_objects", QStringLiteral("Append objects from file"), file,
                 [this] { append_from_file(); }}},
               Exportusingoldfileformat1);
  add_commands({{"file.page_setup", QStringLiteral("Page setup"), file, [this] { printer_setup(); }}}, PrintSetup1);
  New_button = command_action(this, "toolbar.new");
  edit_button = command_action(this, "toolbar.edit");
  delete_button = command_action(this, "toolbar.delete");
  New2 = command_action(this, "edit.new");
  Edit1 = command_action(this, "edit.edit");
  Delete1 = command_action(this, "edit.delete");
  Deleteall1 = command_action(this, "edit.delete_all");

  // Right mouse button on an item row: that item is selected and edited.
  connect(grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex index = grid->indexAt(p);
    if (!index.isValid() || !list_.item_of_row(index.row() + 1)) return;
    list_.grid_row = index.row() + 1;
    list_.grid_col = index.column();
    list_.edit_item();
  });
  // Editing a name cell renames the item.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    if (filling_ || cell->column() != 1) return;
    vexor_object* item = list_.item_of_row(cell->row() + 1);
    if (!item) return;
    const std::string name = cell->text().toStdString();
    if (auto* form = dynamic_cast<Tgeneric_vexor_object*>(item)) form->change_name(name);
    else item->set_object_name(name);
    after_action();
  });
}

void Tv_generic_list::set_grid() {
  filling_ = true;
  const int rows = std::max(list_.row_count, 2) - 1;
  grid->setRowCount(rows);
  grid->setColumnCount(list_.col_count);
  QStringList captions;
  for (int c = 0; c < list_.col_count; ++c) captions << QString::fromStdString(list_.column_name(c));
  grid->setHorizontalHeaderLabels(captions);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < list_.col_count; ++c) {
      auto* cell = new QTableWidgetItem(QString::fromStdString(c == 0 ? list_.row_name(r) : list_.cell_name(r, c)));
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (c == 1 && list_.item_of_row(r)) flags |= Qt::ItemIsEditable;
      if (c == 0) {
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        set_cell_colour(*cell, list_.cell_color(r, c), palette());
      }
      cell->setFlags(flags);
      grid->setItem(r - 1, c, cell);
    }
  }
  for (int c = 0; c < list_.col_count && c < static_cast<int>(list_.col_widths.size()); ++c)
    grid->setColumnWidth(c, list_.col_widths[static_cast<std::size_t>(c)]);
  // Texts stay readable: a column is at least as wide as its texts and its
  // heading, however narrow it was stored.
  wanted_widths_.assign(static_cast<std::size_t>(grid->columnCount()), 0);
  text_widths_.assign(static_cast<std::size_t>(grid->columnCount()), 0);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const int stored = grid->columnWidth(c);
    grid->resizeColumnToContents(c);
    text_widths_[static_cast<std::size_t>(c)] = grid->columnWidth(c);
    wanted_widths_[static_cast<std::size_t>(c)] = std::max(stored, grid->columnWidth(c));
  }
  fit_columns();
  const int row = list_.grid_row < list_.row_count ? list_.grid_row : list_.row_count - 1;
  if (row >= 1 && row <= rows) grid->setCurrentCell(row - 1, std::clamp(list_.grid_col, 0, list_.col_count - 1));
  if (list_.last_type_selection_item >= 0 && list_.last_type_selection_item < Type_selection->count())
    Type_selection->setCurrentIndex(list_.last_type_selection_item);
  filling_ = false;
}

void Tv_generic_list::fit_columns() {
  const std::size_t n = std::min(wanted_widths_.size(), static_cast<std::size_t>(grid->columnCount()));
  if (n == 0) return;
  std::vector<int> widths(wanted_widths_.begin(), wanted_widths_.begin() + static_cast<std::ptrdiff_t>(n));
  int total = 0, spare = 0;
  for (std::size_t c = 0; c < n; ++c) {
    total += widths[c];
    spare += widths[c] - text_widths_[c];
  }
  const int room = grid->viewport()->width();
  // First the room beyond the texts, in proportion.
  const int over = std::min(total - room, spare);
  if (over > 0) {
    int given_up = 0;
    std::size_t last = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const int own = widths[c] - text_widths_[c];
      const int cut = static_cast<int>(static_cast<long long>(over) * own / spare);
      widths[c] -= cut;
      given_up += cut;
      if (widths[c] > text_widths_[c]) last = c;
    }
    widths[last] -= std::min(over - given_up, widths[last] - text_widths_[last]);  // what rounding left over
    total -= over;
  }
  // Then the widest column (a name) shows its texts shortened, down to its
  // heading or half its texts: the short numeric columns stay whole.
  if (total > room) {
    const std::size_t widest = static_cast<std::size_t>(std::max_element(widths.begin(), widths.end()) - widths.begin());
    const int least = std::max(grid->horizontalHeader()->sectionSizeHint(static_cast<int>(widest)), widths[widest] / 2);
    widths[widest] -= std::clamp(total - room, 0, std::max(0, widths[widest] - least));
  }
  for (std::size_t c = 0; c < n; ++c) grid->setColumnWidth(static_cast<int>(c), widths[c]);
}

bool Tv_generic_list::eventFilter(QObject* watched, QEvent* event) {
  if (grid && watched == grid->viewport() && event->type() == QEvent::Resize) fit_columns();
  return Tv_generic_vexor_object::eventFilter(watched, event);
}

void Tv_generic_list::take_selection() {
  if (grid->currentRow() >= 0) {
    list_.grid_row = grid->currentRow() + 1;
    list_.grid_col = grid->currentColumn();
  }
  list_.last_type_selection_item = Type_selection->currentIndex();
}

void Tv_generic_list::take_cell_edits(std::function<void(int row, int column, const std::string& text)> edit) {
  disconnect(grid, &QTableWidget::itemChanged, nullptr, nullptr);
  connect(grid, &QTableWidget::itemChanged, this, [this, edit](QTableWidgetItem* cell) {
    if (filling_) return;
    const int row = cell->row() + 1, column = cell->column();
    const std::string text = cell->text().toStdString();
    if (column < 1 || list_.cell_name(row, column) == text) return;
    QMetaObject::invokeMethod(
        this,
        [this, edit, row, column, text] {
          edit(row, column, text);
          after_action();
        },
        Qt::QueuedConnection);
  });
}

void Tv_generic_list::after_action() {
  set_grid();
  if (my_nv_object) notify_object_edited(*my_nv_object);
}

void Tv_generic_list::save_settings_before_close() {
  Tv_generic_vexor_object::save_settings_before_close();
  take_selection();
  list_.col_count = grid->columnCount();
  list_.row_count = grid->rowCount() + 1;
  list_.col_widths.resize(static_cast<std::size_t>(list_.col_count));
  for (int c = 0; c < list_.col_count; ++c) list_.col_widths[static_cast<std::size_t>(c)] = grid->columnWidth(c);
}

void Tv_generic_list::closeEvent(QCloseEvent* event) {
  // The grid settings go into the list before the window goes.
  if (my_nv_object) save_settings_before_close();
  Tv_generic_vexor_object::closeEvent(event);
}

void Tv_generic_list::new_object() {
  take_selection();
  list_.new_item(Type_selection->currentText().toStdString());
  after_action();
}

void Tv_generic_list::edit_object() {
  take_selection();
  list_.edit_item();
  after_action();
}

void Tv_generic_list::delete_object() {
  take_selection();
  list_.delete_item();
  after_action();
}

void Tv_generic_list::delete_all() {
  // Items other objects still use stay (their users say why).
  list_.delete_all_items_not_in_use();
  after_action();
}

void Tv_generic_list::duplicate_object() {
  take_selection();
  list_.duplicate_item();
}

void Tv_generic_list::colour_object() {
  take_selection();
  if (!user_interaction_service().interactive()) return;
  const QColor start = qcolor_of(list_.cell_color(list_.grid_row, list_.grid_col), palette());
  const QColor c = QColorDialog::getColor(start, this, QStringLiteral("Color"));
  if (!c.isValid()) return;
  list_.save_color(static_cast<colour_value>(c.red()) | (static_cast<colour_value>(c.green()) << 8) |
                       (static_cast<colour_value>(c.blue()) << 16),
                   list_.grid_row);
  set_grid();
}

void Tv_generic_list::move_up() {
  take_selection();
  list_.move_item_up();
  after_action();
}

void Tv_generic_list::move_down() {
  take_selection();
  list_.move_item_down();
  after_action();
}

void Tv_generic_list::append_from_file() {
  if (!my_nv_object) return;
  if (auto file = user_interaction_service().open_file("Append objects from file",
                                                       "VEXOR 98 object (*.vx98);;All files (*)", "*.vx98")) {
    my_nv_object->configuration_filename = *file;
    list_.append_action();
    my_nv_object->update_plot();
  }
}
