/*
 * Gives the parameter-side lists their grid windows and hands cell edits back to the lists. The
 * shared base class takes an edit from the grid, passes it to the `edit` function that each
 * derived constructor installs, and rebuilds the grid with just the permitted columns editable.
 * Derived constructors set up their edit function and commands first and call set_grid() last, so
 * the first grid shown already follows those rules. Menu commands change the list object and then
 * repaint; the window keeps no copy of the data. install_parameter_list_windows() registers one
 * creator that picks the window by the object's dynamic type.
 */
#include "fitting/gui/parameter_list_windows.h"

#include <cctype>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QDrag>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>
#include <cctype>
#include <filesystem>
#include <map>

#include "core/gui/copy_drags.h"
#include "core/gui/command_table.h"
#include "core/gui/fluctuation_dialog.h"
#include "core/gui/small_dialogs.h"
#include "core/workbook_service.h"
#include "core/master_parameters.h"
#include "core/user_interaction.h"

// `edit` is still empty while this constructor runs. The cell handler looks it up at the moment of
// an edit, so derived classes can assign it afterwards. The type combo sits in a toolbar through
// an action, and it is that action which has to be hidden.
Tv_parameter_list_window::Tv_parameter_list_window(vexor_object& object, object_list& l,
                                                   std::vector<int> editable_columns)
    : Tv_generic_list(object, l), editable_(std::move(editable_columns)) {
  // These lists hold one kind of item: no type to choose.
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == Type_selection) a->setVisible(false);
  // Cell edits go to the list (in place of the generic rename).
  take_cell_edits([this](int row, int col, const std::string& text) {
    // Rows count from 1 here. The grid may have more rows than the list has items, and an edit in
    // such a row is dropped instead of reaching the list.
    if (edit && row <= list().item_count()) edit(col, row, text);
  });
}

// The generic grid is built first, then flags and widths are applied on top. A change made to
// cells before the generic call would not be sure to survive it.
void Tv_parameter_list_window::set_grid() {
  // Changing an item's flags makes a QTableWidget report the item as changed. The blocker lasts
  // until the method returns, so repainting is not mistaken for a user's edit.
  const QSignalBlocker block(grid);
  Tv_generic_list::set_grid();
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* cell = grid->item(r, c)) {
        // r and c count from 0 here, unlike the row given to `edit`. With 3 items, rows 0 to 2 can
        // be editable in the listed columns, and row 3 onwards is read-only.
        const bool editable =
            r < list().item_count() && std::find(editable_.begin(), editable_.end(), c) != editable_.end();
        // The flag is cleared explicitly for the other cells because a QTableWidgetItem is
        // editable by default.
        cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable : cell->flags() & ~Qt::ItemIsEditable);
      }
  // Names and formulas are read whole: a column widens to its text, never
  // narrower than the width it was given.
  grid->setWordWrap(false);
  // Column 0 keeps its width. For the others, a given width of 64 grows to 90 if the text needs
  // 90, and is put back to 64 if the text needs just 40.
  for (int c = 1; c < grid->columnCount(); ++c) {
    const int given = grid->columnWidth(c);
    grid->resizeColumnToContents(c);
    if (grid->columnWidth(c) < given) grid->setColumnWidth(c, given);
  }
}

// The present handler is copied out before it is replaced, so the new one calls the old and not
// itself. A second call wraps the first, and the additions then run in the order they were made.
void update_also(Tv_generic_vexor_object& window, std::function<void()> more) {
  std::function<void()> update;
  for (const window_command& c : window.commands())
    if (c.id == "update") update = c.handler;
  // Both functions are captured by value because this call has returned long before the command
  // runs. A window without an "update" handler runs `more` alone.
  window.set_command_handler("update", [update, more] {
    if (update) update();
    more();
  });
}

namespace {

// A template's command id: "templates.", its group and its caption in lower
// case, every run of other characters one "_" ("templates.materials.n_at_400_nm").
std::string template_id(const formula_template& t) {
  // A separator is written when the next letter or digit arrives, not when the gap begins, so
  // trailing characters leave nothing behind. "L* D65 2°" gives "l_d65_2": the star and blank
  // become one underscore, and the degree sign at the end disappears.
  std::string id = "templates.";
  for (const char* part : {t.group, t.caption}) {
    if (part != t.group) id += '.';
    bool gap = false;
    for (const char* c = part; *c; ++c) {
      // std::isalnum is undefined for negative values, which plain char can produce for UTF-8
      // bytes, hence the cast. The test against 0x80 keeps such bytes out of the id in any locale.
      const unsigned char u = static_cast<unsigned char>(*c);
      if (std::isalnum(u) && u < 0x80) {
        // A gap right after a dot is dropped, so a caption that starts with a symbol does not
        // begin with an underscore.
        if (gap && id.back() != '.') id += '_';
        id += static_cast<char>(std::tolower(u));
        gap = false;
      } else {
        gap = true;
      }
    }
  }
  return id;
}

}  // namespace

// `add` changes the list and need not repaint, because the menu handler calls set_grid() after it.
// With function_list false, templates marked function_list_only are left out.
void Tv_parameter_list_window::add_template_menu(bool function_list,
                                                 std::function<void(const std::string& text)> add) {
  command_table rows;
  for (const formula_template& t : formula_templates()) {
    // Skipped templates leave the ids of the others unchanged, since an id is built from group and
    // caption and not from a position.
    if (t.function_list_only && !function_list) continue;
    const std::string caption = t.caption;
    rows.push_back({.id = template_id(t),
                    .caption = QString::fromUtf8(t.caption),
                    .menu = QStringLiteral("Templates > ") + QString::fromUtf8(t.group),
                    .handler =
                        [this, add, text = std::string(t.text)] {
                          add(text);
                          set_grid();
                        },
                    .separator_before =
                        caption.rfind("FFT thickness 5000", 0) == 0 || caption == "L* D65 2\xC2\xB0"});
  }
  add_commands(std::move(rows));
}

// ---------------------------------------------------------------------------

Tv_fp_set_list::Tv_fp_set_list(nv_fp_set_list& l) : Tv_parameter_list_window(l, l, {1, 2, 3, 4, 5}), sets(l) {
  // The grid passes column before row, as gridSetEditText expects; the row counts from 1.
  edit = [this](int col, int row, const std::string& text) { sets.gridSetEditText(col, row, text); };
  add_commands({{"edit.pick_file", "Pick file", "Edit", [this] { pick_file(); }}});
  set_grid();
}

// A set needs an owner before a file can be picked, so that is checked before the row and before
// the file dialog opens.
void Tv_fp_set_list::pick_file() {
  if (!sets.owner) {
    user_interaction_service().show_message("Fit parameter sets", "Error: VEXOR not found as owner of this list!",
                                            message_kind::error);
    return;
  }
  // Sets are addressed from 1 and grid rows from 0. With no current cell, currentRow() is -1 and
  // the lookup asks for set 0; a null result ends the command.
  fp_set* s = sets.set(grid->currentRow() + 1);
  if (!s) return;
  const std::optional<std::string> file =
      user_interaction_service().open_file("Fit parameter set", "Fit parameter sets (*.fps);;All files (*)", "*.fps");
  // A path such as "sets/coating.fps" is stored as "coating.fps". The list is marked as changed in
  // either case, because a cancelled dialog also alters the stored name.
  s->filename = file && !file->empty() ? std::filesystem::path(*file).filename().string() : std::string();
  sets.data_changed = true;
  set_grid();
}

// ---------------------------------------------------------------------------

Tv_master_parameters::Tv_master_parameters(Tmaster_parameters& l)
    : Tv_parameter_list_window(l, l, {1, 2, 3}), masters(l) {
  edit = [this](int col, int row, const std::string& text) { masters.gridSetEditText(col, row, text); };
  // New makes a master parameter ("noname", 0, 2 decimals).
  set_command_handler("toolbar.new", [this] {
    masters.new_master_parameter();
    set_grid();
  });
  add_commands({{"edit.fluctuation", "Fluctuation", "Edit", [this] { fluctuation(); }}});
  // In an item view the mouse events arrive at the viewport, so a filter on the grid itself would
  // not see the presses and moves.
  grid->viewport()->installEventFilter(this);
  set_grid();
}

void Tv_master_parameters::fluctuation() {
  // Master parameters are addressed from 0, so the grid row is passed as it is, without the + 1
  // used for sets and slaves.
  master_parameter* m = masters.master(grid->currentRow());
  if (!m) return;
  Tfluctuation_dial dialog(this);
  m->edit_fluctuation(dialog);
  masters.data_changed = true;
  set_grid();
}

// A drag is recognised in three steps: a left press stores point and row, a move far enough from
// that point starts the drag, and a release forgets the row. Events not used for a drag go on to
// the base class, so selecting and editing still work.
bool Tv_master_parameters::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      press_ = e->position().toPoint();
      // rowAt() gives -1 below the last row, and other buttons store -1 as well; the move branch
      // then ignores the press.
      press_row_ = e->button() == Qt::LeftButton ? grid->rowAt(press_.y()) : -1;
    } else if (event->type() == QEvent::MouseMove && press_row_ >= 0 && press_row_ < masters.no_masters()) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (drags_from(e, press_, 5)) {
        auto* mime = new QMimeData;
        mime->setData(master_parameter_mime_type, QByteArray::number(press_row_));
        // The row is written to the mime data first and forgotten before the drag runs. The
        // release that ends a drag need not come through this filter, and a row left set would let
        // a later move start a second drag.
        press_row_ = -1;
        run_drag(this, mime);
        // Consuming the move keeps the grid from treating it as a selection by dragging.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      press_row_ = -1;
    }
  }
  return Tv_parameter_list_window::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

Tv_slave_parameter_list::Tv_slave_parameter_list(nv_slave_parameter_list& l)
    : Tv_parameter_list_window(l, l, {3}), slaves(l) {
  // The editable formula column has index 3, so the grid needs four columns.
  grid->setColumnCount(4);
  edit = [this](int col, int row, const std::string& text) { slaves.gridSetEditText(col, row, text); };
  set_command_handler("toolbar.new", [this] { new_slaves(); });
  // Builds one "Lookup table" command. The action is copied into the handler and runs through
  // lookup_table_action, which supplies the workbook and repaints.
  auto entry = [this](const char* id, const char* text, std::function<void(workbook_service&)> action) {
    return window_command{.id = id,
                          .caption = QString::fromUtf8(text),
                          .menu = "Lookup table",
                          .handler = [this, action] { lookup_table_action(action); }};
  };
  // Adapts a function on one slave to the workbook action that `entry` wants. Without a current
  // slave the command does nothing to the data.
  auto current = [this](auto&& fn) {
    return [this, fn](workbook_service& book) {
      if (slave_parameter_item* s = current_slave()) fn(*s, book);
    };
  };
  // The two single-slave reads mark the list as changed just when the import reports success; the
  // writes leave the mark alone.
  add_commands({
      entry("lookup_table.read_columns", "Read from workboook columns",
            current([this](slave_parameter_item& s, workbook_service& b) {
              if (s.import_workbook(b)) slaves.data_changed = true;
            })),
      entry("lookup_table.read_rows", "Read from workbook rows",
            current([this](slave_parameter_item& s, workbook_service& b) {
              if (s.import_workbook_row(b, 1)) slaves.data_changed = true;
            })),
      entry("lookup_table.write_columns", "Write to workbook columns",
            current([](slave_parameter_item& s, workbook_service& b) { s.export_workbook(b); })),
      entry("lookup_table.write_rows", "Write to workbook rows",
            current([](slave_parameter_item& s, workbook_service& b) { s.export_workbook_row(b, 1); })),
      entry("lookup_table.read_all_rows", "Read all from workbook rows",
            [this](workbook_service& b) { slaves.import_all_rows(b); }),
      entry("lookup_table.write_all_rows", "Write all to workbook rows",
            [this](workbook_service& b) { slaves.export_all_rows(b); }),
  });
  set_grid();
}

slave_parameter_item* Tv_slave_parameter_list::current_slave() const { return slaves.slave(grid->currentRow() + 1); }

// Without a workbook the action is not run and a warning is shown. The override cursor is a stack
// in Qt, so each set needs its restore before the method ends.
void Tv_slave_parameter_list::lookup_table_action(const std::function<void(workbook_service&)>& action) {
  workbook_service* book = report_window();
  if (!book) {
    user_interaction_service().show_message("Slave parameters", "The workbook is not available.", message_kind::warning);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  action(*book);
  QApplication::restoreOverrideCursor();
  set_grid();
}

void Tv_slave_parameter_list::new_slaves() {
  // The selector is filled in the order of these lines, so a row number in the list box is also an
  // index into `lines`. Sorting or filtering the box would break that link.
  const std::vector<nv_slave_parameter_list::selector_line> lines = slaves.selector_lines();
  Tfit_parameter_selector selector(this);
  selector.the_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const auto& l : lines) {
    auto* row = new QListWidgetItem(QString::fromStdString(l.text), selector.the_list);
    // Lines with parameter 0 are shown in bold but stay selectable, so their indices can be among
    // those handed over.
    if (l.parameter == 0) {
      QFont f = row->font();
      f.setBold(true);
      row->setFont(f);
    }
  }
  if (before_selector_shown) before_selector_shown(selector);
  if (selector.exec() != QDialog::Accepted) return;
  std::vector<int> selected;
  for (int i = 0; i < selector.the_list->count(); ++i)
    if (selector.the_list->item(i)->isSelected()) selected.push_back(i);
  // Receives the same lines the selector was built from, since the selected numbers mean nothing
  // without them.
  slaves.apply_selector_selection(lines, selected);
  set_grid();
}

// ---------------------------------------------------------------------------

Tv_final_number_list::Tv_final_number_list(nv_final_number_list& l)
    : Tv_parameter_list_window(l, l, {2, 3, 4}), numbers(l) {
  edit = [this](int col, int row, const std::string& text) { numbers.gridSetEditText(col, row, text); };
  // The new item is evaluated before the tree node is updated, and the menu handler repaints last,
  // so the grid shows the item after its evaluation.
  add_template_menu(false, [this](const std::string& text) {
    numbers.add_template(text);
    numbers.evaluate_functions();
    numbers.update_my_tree_node();
  });
  // Registered after the base class has built its commands, because update_also looks up the
  // existing handler at once and not at the time of use.
  update_also(*this, [this] {
    numbers.update_data();
    set_grid();
  });
  set_grid();
}

Tv_function_list::Tv_function_list(nv_function_list& l) : Tv_parameter_list_window(l, l, {2, 3}), functions(l) {
  edit = [this](int col, int row, const std::string& text) { functions.gridSetEditText(col, row, text); };
  add_template_menu(true, [this](const std::string& text) {
    functions.add_template(text);
    functions.evaluate_functions();
    functions.update_my_tree_node();
  });
  update_also(*this, [this] {
    functions.update_data();
    set_grid();
  });
  set_grid();
}

// The creator returns null for an object of another type and otherwise hands ownership of the new
// window to the caller.
void install_parameter_list_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<nv_fp_set_list*>(&o)) return std::make_unique<Tv_fp_set_list>(*l);
    if (auto* l = dynamic_cast<Tmaster_parameters*>(&o)) return std::make_unique<Tv_master_parameters>(*l);
    if (auto* l = dynamic_cast<nv_slave_parameter_list*>(&o)) return std::make_unique<Tv_slave_parameter_list>(*l);
    if (auto* l = dynamic_cast<nv_final_number_list*>(&o)) return std::make_unique<Tv_final_number_list>(*l);
    if (auto* l = dynamic_cast<nv_function_list*>(&o)) return std::make_unique<Tv_function_list>(*l);
    return nullptr;
  });
}
