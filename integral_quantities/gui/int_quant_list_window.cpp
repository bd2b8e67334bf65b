// The window of the integral quantity list: its table, its editing commands and its row drags.
#include "integral_quantities/gui/int_quant_windows.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/gui/copy_drags.h"
#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// The list window

Tv_int_quant_list::Tv_int_quant_list(Tint_quant_list& l) : Tv_generic_vexor_object(l, false), list(l) {
  setWindowTitle("Integral quantities");
  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  Type_selection = new QComboBox;
  for (const std::string& name : integral_quantity_type_selection()) {
    if (name.empty())
      Type_selection->insertSeparator(Type_selection->count());
    else
      Type_selection->addItem(q(name));
  }
  Type_selection->setCurrentText("Color coordinate");
  // Calls append to the row in sequence, so the buttons stand in the order New, Edit, Delete,
  // Update, right of the type selection that was added before them.
  auto button = [&row](const char* text) {
    auto* b = new QPushButton(text);
    row->addWidget(b);
    return b;
  };
  row->addWidget(Type_selection, 1);
  connect(button("New"), &QPushButton::clicked, this, &Tv_int_quant_list::new_object);
  connect(button("Edit"), &QPushButton::clicked, this, &Tv_int_quant_list::edit_object);
  connect(button("Delete"), &QPushButton::clicked, this, &Tv_int_quant_list::delete_object);
  connect(button("Update"), &QPushButton::clicked, this, [this] {
    list.Update1Click();
    set_grid();
  });
  v->addLayout(row);
  grid = new QTableWidget;
  grid->verticalHeader()->hide();
  grid->setWordWrap(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // These triggers open an editor just in cells that carry the editable flag, which set_grid gives
  // cell by cell.
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  v->addWidget(grid, 1);
  setCentralWidget(central);
  // The signal also fires when the program sets items, so filling_ keeps set_grid from feeding its
  // own texts back into the list and calling itself again. Table rows count from 0 and list rows
  // from 1: an edit in the top row arrives as row 1. The rebuild shows the text the list made of
  // the input. It also replaces the items, so item must not be used after it.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    list.gridSetEditText(item->column(), s_of(item->text()), item->row() + 1);
    set_grid();
  });
  // A table receives its mouse events on the viewport, so a filter on the grid itself would not
  // see the presses and moves that start a row drag.
  grid->viewport()->installEventFilter(this);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // Below the last row rowAt gives -1 and the current cell stays as it was, so the edit goes to
    // the row selected before. Right of the last column columnAt gives -1, which is raised to
    // column 0.
    const int r = grid->rowAt(p.y());
    if (r >= 0) grid->setCurrentCell(r, std::max(grid->columnAt(p.x()), 0));
    edit_object();
  });

  const QString edit = QStringLiteral("&Edit"), exp = QStringLiteral("Export data"),
                options = QStringLiteral("Options"), climate = QStringLiteral("Climate"),
                sound = QStringLiteral("Sound insulation"), tables = QStringLiteral("Tables");
  auto edit_table = [this](sprachen* table) {
    if (!table) return;
    Tlanguage_editor_form editor(this);
    editor.edit(*table);
  };
  command_table rows{
      {"edit.duplicate", "Duplicate", edit, [this] { duplicate_object(); }},
      {"edit.penalty_shape", "Penalty shape", edit,
       [this] {
         // The commands that work on a row hand the selection over first, because the list goes by
         // its own grid_row and does not know the table's current cell.
         take_selection();
         list.edit_penalty_shape();
       }},
      {"export_data.to_workbook", "to workbook", exp,
       [this] {
         take_selection();
         // With nothing selected grid_row is 0 and the index asked for is -1, so the result is
         // tested before use.
         if (auto* it = list.item(list.grid_row - 1)) it->export_data_to_workbook();
       }},
      {"export_data.to_csv", "to *.csv file", exp,
       [this] {
         take_selection();
         if (auto* it = list.item(list.grid_row - 1)) it->export_data_to_csv_file();
       }},
      // This window's own "Options" (the generic window's "&Options" stays
      // empty and hidden).
      {"options.import_illuminants", "Import additional illuminants for color computations", options,
       [] {
         const auto name = user_interaction_service().open_file(
             "Import illuminants", "Comma separated text file|*.csv|All files|*.*", "*.csv");
         // A cancelled file dialog gives an empty name, and the colour factors stay untouched.
         if (name) ensure_color_factors().import_illuminants(*name);
       }},
      {"options.window_tilt_angle", "Window tilt angle", options, [this] { list.edit_window_tilt_angle(); }},
      {"options.climate_settings", "Climate settings", options,
       [this] {
         list.edit_climate();
         set_grid();
       }},
      {"climate.climate_settings", "Climate settings", climate,
       [this] {
         list.edit_climate();
         set_grid();
       }},
      {"sound_insulation.foils", "Edit foil list", sound,
       [this, edit_table] { edit_table(list.sound_insulation_foils.get()); }},
      {"sound_insulation.gases", "Edit gas list", sound,
       [this, edit_table] { edit_table(list.sound_insulation_gases.get()); }},
      {"sound_insulation.stacks", "Edit stack list", sound,
       [this, edit_table] { edit_table(list.sound_insulation_stacks.get()); }},
  };
  // The colour tables by their place in the list ("tables.1", ...).
  const auto& entries = Tint_quant_list::color_table_entries();
  // The id counts from 1 and the entry index from 0: "tables.1" writes entry 0. k is captured by
  // value because the commands run long after the loop has ended.
  for (std::size_t k = 0; k < entries.size(); ++k)
    rows.push_back({"tables." + std::to_string(k + 1), QString::fromUtf8(entries[k].c_str()), tables,
                    [this, k] { write_table(static_cast<int>(k)); }});
  add_commands(std::move(rows));
  resize(900, 360);
  set_grid();
}

void Tv_int_quant_list::write_table(int entry) {
  workbook_service* wb = report_window();
  if (!wb) {
    user_interaction_service().show_message("Tables", "The workbook is not available.", message_kind::warning);
    return;
  }
  Tint_quant_list::write_color_table(*wb, entry);
}

// Rebuilds the table from the list, which stays the single source of the texts, colours and widths
// shown. An empty list still gets one row, so that the list can fill it with its own texts. The
// methods that change the list end with this call.
void Tv_int_quant_list::set_grid() {
  // Must be set before the first setItem and cleared after the last one, or filling the table
  // would be taken for user edits.
  filling_ = true;
  const int rows = std::max(list.item_count(), 1);
  grid->setColumnCount(8);
  grid->setRowCount(rows);
  QStringList headers;
  for (int c = 0; c < 8; ++c) headers << q(list.column_name(c));
  grid->setHorizontalHeaderLabels(headers);
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < 8; ++c) {
      auto* item = new QTableWidgetItem(c == 0 ? q(list.row_name(r)) : q(trim(list.cell_name(r, c))));
      set_cell_colour(*item, list.cell_color(r, c), palette());
      // Columns 2, 6 and 7 take typed text, and just in rows that have a quantity. In an empty
      // list row 1 is greater than the item count 0, so the placeholder row is read-only.
      const bool editable = r <= list.item_count() && (c == 2 || c == 6 || c == 7);
      item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
      if (c == 3 && r <= list.item_count())
        item->setToolTip(QStringLiteral("The quantity is computed from this spectrum.\n"
                                        "F4: the next spectrum of the list, F5: the previous one."));
      grid->setItem(r - 1, c, item);
    }
  // A column is as wide as its stored width and at least as its texts: a
  // value stays on one line with its unit ("5.8524 W/(m²K)").
  for (int c = 0; c < 8; ++c) {
    // The stored widths may be fewer than the eight columns; the header's default section size
    // stands in for a missing one.
    const int stored = c < static_cast<int>(list.col_widths.size()) ? list.col_widths[static_cast<std::size_t>(c)]
                                                                    : grid->horizontalHeader()->defaultSectionSize();
    // Has to come first, since columnWidth below then returns the width the texts need. For column
    // 2 with a stored width of 150 and texts of 230 the result is max(150, 200, 230) = 230.
    grid->resizeColumnToContents(c);
    grid->setColumnWidth(c, std::max({stored, c == 2 ? 200 : 60, grid->columnWidth(c)}));
  }
  if (list.grid_row >= 1 && list.grid_row <= rows) grid->setCurrentCell(list.grid_row - 1, 1);
  filling_ = false;
}

// Translates the table's current row, counted from 0, into the list's grid_row, counted from 1,
// where 0 means no quantity. With three quantities table row 2 gives 3; in an empty list the
// placeholder row gives 0.
void Tv_int_quant_list::take_selection() {
  const int r = grid->currentRow();
  list.grid_row = r >= 0 && r < list.item_count() ? r + 1 : 0;
}

void Tv_int_quant_list::new_object() {
  take_selection();
  if (list.item_count() == 0) list.grid_row = 0;
  // The type is passed as its displayed text, so the entries of the selection must be names that
  // new_item understands.
  list.new_item(s_of(Type_selection->currentText()));
  set_grid();
}

// Selection, list action, rebuild: the order matters, because the action works on grid_row and
// set_grid then shows its result. Deleting and duplicating follow the same pattern.
void Tv_int_quant_list::edit_object() {
  take_selection();
  list.edit_item();
  set_grid();
}

void Tv_int_quant_list::delete_object() {
  take_selection();
  list.delete_item();
  set_grid();
}

void Tv_int_quant_list::duplicate_object() {
  take_selection();
  list.duplicate_item();
  set_grid();
}

namespace {
// The static inside the function is created at the first call, so a router can be set at any time
// during start-up. It begins empty.
iq_row_drop_router& row_drop_router() {
  static iq_row_drop_router router;
  return router;
}
}  // namespace

void set_iq_row_drop_router(iq_row_drop_router router) { row_drop_router() = std::move(router); }

// An empty std::function would throw when called, so without a router the drop is reported as not
// taken.
bool route_iq_row_drop(integral_quantity* quantity, QWidget* target, const QPoint& global) {
  return row_drop_router() ? row_drop_router()(quantity, target, global) : false;
}

// A row drag runs through three events: the press notes row and position, a move that has gone far
// enough starts the drag, and the release forgets the row. Presses and releases still go on to the
// base class, so clicking selects cells as usual.
bool Tv_int_quant_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Another button, or a press below the last row, gives -1, which keeps the following moves
      // from starting a drag.
      drag_row_ = e->button() == Qt::LeftButton ? grid->rowAt(e->position().toPoint().y()) : -1;
      drag_start_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && drag_row_ >= 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (drags_from(e, drag_start_)) {
        integral_quantity* quantity = list.item(drag_row_);
        // Cleared before the drag runs, so that later moves cannot start a second drag from the
        // same press.
        drag_row_ = -1;
        auto* data = new QMimeData;
        // The data is an empty marker of the kind of drag. The quantity itself travels as the
        // pointer taken above, straight to the router.
        data->setData(QStringLiteral("application/x-optics-integral-quantity"), QByteArray());
        run_drag(grid, data, Qt::LinkAction | Qt::CopyAction);
        // The drop goes to whatever lies under the mouse where the drag ended.
        const QPoint at = QCursor::pos();
        // widgetAt gives null when no widget of this program lies under the mouse, so a router
        // must accept a null target.
        route_iq_row_drop(quantity, QApplication::widgetAt(at), at);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      drag_row_ = -1;
    }
  }
  return Tv_generic_vexor_object::eventFilter(watched, event);
}

bool Tv_int_quant_list::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // Alt alone is left to the base class, so Alt+F4 is not taken for a step through the choices.
  if ((key == Qt::Key_F4 || key == Qt::Key_F5) && modifiers != Qt::AltModifier) {
    take_selection();
    integral_quantity* it = list.item(list.grid_row - 1);
    // Read before set_grid, which moves the current cell to column 1.
    const int c = grid->currentColumn();
    // Without a quantity the key still counts as handled and does not reach the base class.
    if (!it) return true;
    it->step_choice(c, key == Qt::Key_F4);
    set_grid();
    return true;
  }
  return Tv_generic_vexor_object::process_key_input(key, modifiers);
}
