/*
 * Connects the layer stack, the list of stacks, the wizards and the measured coating spectra to Qt
 * windows, and supplies the dialogs for formula parameters and incoherence. The windows hold
 * references to the objects they show: a user action first copies the selection into the object,
 * then calls it, then redraws the window from its state. Drags travel as mime data holding a path
 * or an index, which the receiving stack window looks up in its own entry lists. Those lists must
 * therefore be rebuilt together with the trees that display them. At the end,
 * install_layer_windows registers the dialogs and a creator that picks the window by the dynamic
 * type of an object.
 */
#include "layers/gui/layer_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/gui/copy_drags.h"
#include "core/object_edits.h"
#include "core/engine_services.h"
#include "core/gui/command_table.h"
#include "core/gui/fluctuation_dialog.h"
#include "core/folders.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "layers/wizard_steps.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack_list.h"
#include "layers/measured_coating_data.h"
#include "optical_constants/gui/material_windows.h"
#include "core/gui/qt_strings.h"

namespace {


// The running index of a layer over all stacks (own position without a list).
int running_index(const Tlayer_controller& stack, const generic_layer* layer) {
  // With a list of stacks the index is counted by that list. Without one it is the 0-based
  // position in this stack, or -1 for a layer that is not in it.
  if (stack.the_stacks) return stack.the_stacks->layer_index(layer);
  for (int i = 0; i < stack.item_count(); ++i)
    if (stack.item(i) == layer) return i;
  return -1;
}

void fill_tree(QTreeWidget* tree, const std::vector<stack_tree_entry>& roots) {
  tree->clear();
  // A std::function is used because the lambda calls itself for the children. Every item stores
  // its path of 0-based positions from the root: the third child of the second root gets "1/2".
  // entry_at follows the same path back to the entry, so both must number the children alike.
  std::function<void(QTreeWidgetItem*, const stack_tree_entry&, const QString&)> add =
      [&](QTreeWidgetItem* parent, const stack_tree_entry& e, const QString& path) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, qs(e.text));
        item->setData(0, Qt::UserRole, path);
        // The whole name (and its hint) shows on the entry also where a
        // narrow panel elides it.
        item->setToolTip(0, e.hint.empty() ? qs(e.text) : qs(e.text + "\n" + e.hint));
        for (std::size_t k = 0; k < e.children.size(); ++k) add(item, e.children[k], path + "/" + QString::number(k));
      };
  for (std::size_t k = 0; k < roots.size(); ++k) add(nullptr, roots[k], QString::number(k));
  // Opens the roots and their children; deeper branches start closed and do not count for the
  // width of the panel until they are opened.
  tree->expandToDepth(1);
}

// Walks down one level per part of the path. For "1/2" it takes roots[1], then the third of its
// children. A part that is not a number or lies outside its level gives nullptr, and so does an
// empty path, which splits into one empty part. The result points into the given vector and is
// valid only as long as that vector is not rebuilt.
const stack_tree_entry* entry_at(const std::vector<stack_tree_entry>& roots, const QString& path) {
  const QStringList parts = path.split('/');
  const std::vector<stack_tree_entry>* level = &roots;
  const stack_tree_entry* e = nullptr;
  for (const QString& p : parts) {
    bool ok = false;
    const int k = p.toInt(&ok);
    if (!ok || k < 0 || k >= static_cast<int>(level->size())) return nullptr;
    e = &(*level)[static_cast<std::size_t>(k)];
    level = &e->children;
  }
  return e;
}

// A tree that starts drags of its selected entry (the entry's path).
class entry_tree : public QTreeWidget {
 public:
  entry_tree(const char* tree_name, QWidget* parent) : QTreeWidget(parent), name_(tree_name) {
    setHeaderHidden(true);
    // The window gives the panel the width of its names (fit_side_lists);
    // only a panel narrower than that elides them.
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  // Only the first item is packed, as the name of the tree, a colon and the path, for example
  // "stacks:1/2". The drop handler of the stack window splits the text at the first colon, so a
  // tree name must not contain one. The plain text of the drag is the visible entry.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    if (items.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    m->setData(stack_tree_mime_type, (QString(name_) + ":" + items.first()->data(0, Qt::UserRole).toString()).toUtf8());
    m->setText(items.first()->text(0));
    return m;
  }
  QStringList mimeTypes() const override { return {QString(stack_tree_mime_type)}; }

 public:
  // The width of the widest entry of the open branches with its indentation.
  int names_width() const { return sizeHintForColumn(0); }

 private:
  // Not owned; the pointer must outlive the tree, which holds for the string literals passed in.
  // The text is part of the drag format: the drop handler compares it with "stacks" and takes any
  // other name for the materials tree.
  const char* name_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The stack window
// ---------------------------------------------------------------------------

Tv_layer_controller::Tv_layer_controller(Tlayer_controller& s) : Tv_generic_vexor_object(s, false), stack(s) {
  setWindowTitle(qs(s.object_name.empty() ? "Layer stack" : s.object_name));
  // Three panels side by side: the tree of stacks, the grid with its buttons, and the tree of
  // materials. The order in which they are added to the splitter below fixes the indices 0, 1 and
  // 2 used for stretch factors and sizes.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  stacks_panel = new QWidget(splitter);
  auto* sl = new QVBoxLayout(stacks_panel);
  sl->setContentsMargins(2, 2, 2, 2);
  stacks = new entry_tree("stacks", stacks_panel);
  sl->addWidget(stacks);

  auto* middle = new QWidget(splitter);
  auto* ml = new QVBoxLayout(middle);
  ml->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  new_button = new QPushButton(QStringLiteral("New"), middle);
  type_selection = new QComboBox(middle);
  // An empty type name is shown as a line of underscores, which separates groups of types in the
  // list.
  for (const std::string& t : layer_type_selection()) type_selection->addItem(qs(t.empty() ? "_________________" : t));
  // Set before the signal is connected, so showing the stack's present choice does not write back
  // to the stack.
  type_selection->setCurrentText(qs(s.chosen_layer_type));
  connect(type_selection, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { stack.chosen_layer_type = t.toStdString(); });
  // The choice shows every type whole ("Glass coating (measured)").
  type_selection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  edit_button = new QPushButton(QStringLiteral("Edit"), middle);
  delete_button = new QPushButton(QStringLiteral("Delete"), middle);
  // The buttons may shrink to their captions (the style's wider default
  // would hold the grid's panel wider than the side lists leave).
  for (QPushButton* b : {new_button, edit_button, delete_button})
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth() + 8);
  top->addStretch(1);
  top->addWidget(new_button);
  top->addWidget(type_selection);
  top->addWidget(edit_button);
  top->addWidget(delete_button);
  top->addStretch(1);
  ml->addLayout(top);
  grid = new QTableWidget(middle);
  grid->setColumnCount(6);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Drops are enabled on the grid and on its viewport, since the viewport is the widget that
  // receives the mouse and drop events of a table. Drags out of the grid are not started by the
  // table itself but by eventFilter, hence the drop-only mode below.
  grid->setAcceptDrops(true);
  grid->viewport()->setAcceptDrops(true);
  grid->setDragDropMode(QAbstractItemView::DropOnly);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  ml->addWidget(grid);

  materials_panel = new QWidget(splitter);
  auto* rl = new QVBoxLayout(materials_panel);
  rl->setContentsMargins(2, 2, 2, 2);
  materials = new entry_tree("materials", materials_panel);
  rl->addWidget(materials);
  splitter->addWidget(stacks_panel);
  splitter->addWidget(middle);
  splitter->addWidget(materials_panel);
  // A wider window widens the grid; the side lists keep their names' width.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 0);
  splitter->setSizes({250, 500, 250});
  setCentralWidget(splitter);
  // fit_side_lists returns early while this pointer is null, so resize events that arrive before
  // this point do no harm to panels that are not set up yet.
  splitter_ = splitter;
  // Small enough to sit beside the main window's object tree.
  setMinimumSize(640, 460);
  // Once the person moves a panel's edge, the panels keep the widths given.
  connect(splitter, &QSplitter::splitterMoved, this, [this] { sized_by_person_ = true; });
  // Opening or closing a branch changes the widest visible entry, so the widths of the side panels
  // are worked out again each time.
  for (QTreeWidget* t : {stacks, materials}) {
    connect(t, &QTreeWidget::itemExpanded, this, [this] { fit_side_lists(); });
    connect(t, &QTreeWidget::itemCollapsed, this, [this] { fit_side_lists(); });
  }

  // The two filters serve different events: the viewport delivers mouse, drag and drop events, the
  // grid itself delivers the key presses for F4 and F5.
  grid->viewport()->installEventFilter(this);
  grid->installEventFilter(this);

  connect(new_button, &QPushButton::clicked, this, [this] {
    // new_layer_of_chosen_type, like the edit and delete calls below, gets no row as an argument.
    // The position in the grid has to be copied into the stack first, or the stack would work with
    // the selection of an earlier action.
    take_selection();
    stack.new_layer_of_chosen_type();
    after();
  });
  connect(edit_button, &QPushButton::clicked, this, [this] {
    take_selection();
    stack.edit_item();
    after();
  });
  connect(delete_button, &QPushButton::clicked, this, [this] {
    take_selection();
    stack.delete_item();
    after();
  });
  connect(grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
    // set_grid writes cell texts too and raises this same signal; without the flag each refresh
    // would be taken for an edit by the user.
    if (filling_) return;
    QTableWidgetItem* it = grid->item(r, c);
    if (!it) return;
    // Table rows count from 0 and the rows of the stack from 1, hence r + 1: an edit in the first
    // table row goes to row 1. The column is the same on both sides.
    stack.gridSetEditText(c, r + 1, it->text().toStdString());
    notify_object_edited(stack);
    // The refill waits until control is back in the event loop, because the table is still busy
    // with the cell whose change is being reported. With this window as context, the timer does
    // nothing once the window is gone.
    QTimer::singleShot(0, this, [this] { set_grid(); });
  });

  // ----- menus -----
  auto wizard = [this](const char* id, const char* caption, bool (Tlayer_controller::*start)()) {
    // Builds a menu command for one of the wizard starters, given as a pointer to a member
    // function of the stack. The selection goes in first; afterwards the trees and the grid are
    // refreshed whatever the starter returned.
    return window_command{.id = id, .caption = caption, .menu = "Wizards", .handler = [this, start] {
                            take_selection();
                            (stack.*start)();
                            update_database_path();
                            after();
                          }};
  };
  add_commands({
      {.id = "file.import_definition",
       .caption = "Import layer stack definition",
       .menu = "&File",
       .handler =
           [this] {
             take_selection();
             stack.open_as_text_click();
             after();
           },
       .separator_before = true},
      {"file.load_coating", "Load coating between existing halfspaces", "&File",
       [this] {
         stack.load_coating_between_existing_halfspaces();
         after();
       }},
      {"file.save_definition", "Save layer stack definition", "&File",
       [this] {
         stack.save_as_text_click();
         update_database_path();
       }},
      {"file.save_text_incl_hs", "Save As Text incl. HS", "&File", [this] { stack.save_as_text_incl_hs_click(); }},
      {"file.save_superlattices_as_films", "Save layer stack definition, turning superlattices into thin films",
       "&File", [this] { stack.save_turning_superlattices_click(); }},
      {"file.export_dns", "Export DNS", "&File", [this] { stack.export_dns_click(); }},
      // The U-value parameters belong to a spectrum: those of the spectrum
      // computed from this stack.
      {.id = "options.u_value_parameters",
       .caption = "Parameters U-value computation",
       .menu = "&Options",
       .handler =
           [this] {
             // The message appears in two cases: no main window is found for this stack, or the
             // main window reports that it could not edit parameters for it.
             engine_main_window* engine = find_engine_main_window(&stack);
             if (!engine || !engine->edit_u_value_parameters_of_stack(stack))
               user_interaction_service().show_message(
                   "Layer stack",
                   "No spectrum of the configuration is computed from this layer stack. The parameters of the "
                   "U-value computation belong to a spectrum: assign the stack to a spectrum first.");
           },
       .separator_before = true},
      {.id = "options.use_scattering_loss",
       .caption = "Use scattering loss formula at all interfaces",
       .menu = "&Options",
       .handler =
           [this] {
             stack.use_scattering_loss_formula_click();
             // Brings the check mark of the menu entry in line with the flag that checked_when
             // reads.
             refresh_commands(this);
           },
       .checked_when = [this] { return stack.use_scattering_loss_formula; }},
      {"options.set_scattering_loss", "Set scattering loss formula", "&Options",
       [this] { stack.set_scattering_loss_formula_click(); }},
      {"check", "&Check", "",
       [this] {
         // A message is shown here only for a check that returns true.
         if (stack.check_click()) user_interaction_service().show_message("Layer stack", "Layer stack OK.");
       }},
      {"manipulate.flip", "Flip part of layer stack", "Manipulate",
       [this] {
         stack.flip_part_click();
         after();
       }},
      {"manipulate.convert_superlattices", "Convert superlattices into normal layers", "Manipulate",
       [this] {
         stack.convert_superlattices_into_normal_layers();
         after();
       }},
      {"update_lists", "Update lists", "", [this] { update_database_path(); }},
      {"fluctuation", "Fluctuation", "",
       [this] {
         take_selection();
         stack.fluctuation_click();
         after();
       }},
      wizard("wizards.pane", "Pane wizard", &Tlayer_controller::start_pane_wizard),
      wizard("wizards.foil", "Foil wizard", &Tlayer_controller::start_foil_wizard),
      wizard("wizards.glass_coating", "Glass coating wizard", &Tlayer_controller::start_glass_coating_wizard),
      wizard("wizards.screenprint", "Screenprint wizard", &Tlayer_controller::start_screenprint_wizard),
      {"actions.ocean_export", "Ocean export", "Actions", [this] { stack.ocean_export(); }},
      {"actions.divide_plate_spectra", "Divide all measured plate spectra by 100", "Actions",
       [this] {
         stack.divide_all_measured_plate_spectra_by_100();
         after();
       }},
  });

  // Lets the stack ask for new trees when its data change outside the commands of this window. The
  // first filling of trees and grid follows, now that all widgets exist.
  stack.database_changed = [this] { update_database_path(); };
  update_database_path();
  set_grid();
}

void Tv_layer_controller::showEvent(QShowEvent* event) {
  Tv_generic_vexor_object::showEvent(event);
  // The trees are filled again whenever the window is shown, so changes made while it was hidden
  // appear. This also fits the side panels at a time when the real sizes of the widgets are known.
  update_database_path();
}

void Tv_layer_controller::resizeEvent(QResizeEvent* event) {
  Tv_generic_vexor_object::resizeEvent(event);
  fit_side_lists();
}

namespace {
// The width a tree panel needs to show every entry of its open branches
// whole: indentation and text of the widest entry, the frame, the scroll
// bar when it shows, and the panel's margins.
int tree_panel_width(const QTreeWidget& list, const QWidget& panel) {
  const auto& tree = static_cast<const entry_tree&>(list);  // both side lists are entry trees
  // The frame counts twice, once for each side. The scroll bar adds its width only while it is
  // visible, so the result can change after a branch has been opened.
  int width = tree.names_width() + 2 * tree.frameWidth();
  if (tree.verticalScrollBar()->isVisible()) width += tree.verticalScrollBar()->sizeHint().width();
  const QMargins m = panel.layout() ? panel.layout()->contentsMargins() : QMargins();
  return width + m.left() + m.right() + 4;
}
}  // namespace

void Tv_layer_controller::fit_side_lists() {
  // Once the user has moved a splitter handle, the chosen widths stay. The setSizes call at the
  // end of this method does not raise splitterMoved, so fitting the panels does not count as such
  // a move.
  if (sized_by_person_ || !splitter_) return;
  // The side lists get the width of their names as long as the grid keeps
  // two fifths of the window; beyond that they share what is left in
  // proportion to their needs, and only then elide.
  const int total = splitter_->width() - 2 * splitter_->handleWidth();
  if (total <= 0) return;
  const int left = tree_panel_width(*stacks, *stacks_panel);
  const int right = tree_panel_width(*materials, *materials_panel);
  // The sides together get at most three fifths. With total = 1000 and needs of 250 and 450, the
  // sum of 700 is cut to 600; the left panel gets 600 * 250 / 700 = 214, the right one the
  // remaining 386, and the grid keeps 400. With needs of 200 and 250 nothing is cut and the grid
  // gets 550.
  const int sides = std::min(left + right, total - total * 2 / 5);
  const int l = left + right > 0 ? sides * left / (left + right) : sides / 2;
  const int r = sides - l;
  splitter_->setSizes({l, total - l - r, r});
}

void Tv_layer_controller::refresh() { set_grid(); }

void Tv_layer_controller::take_selection() {
  // Qt reports -1 when there is no current cell; the stack then keeps its former row or column.
  // Rows are converted from the 0-based table to the 1-based stack, columns are copied as they
  // are.
  if (grid->currentRow() >= 0) stack.grid_row = grid->currentRow() + 1;
  if (grid->currentColumn() >= 0) stack.grid_col = grid->currentColumn();
}

// Common end of the commands that change the stack. The grid is redrawn first when asked for, then
// the change is announced, so listeners run when this window already shows the new state.
void Tv_layer_controller::after(bool repaint) {
  if (repaint) set_grid();
  notify_object_edited(stack);
}

void Tv_layer_controller::set_grid() {
  // Stays set until the end of the method, because setting a text, a colour or a flag raises
  // cellChanged. Leaving early without resetting it would make the window ignore all later edits
  // in the cells.
  filling_ = true;
  const int rows = stack.item_count();
  grid->setRowCount(rows);
  QStringList headers;
  for (int c = 0; c < 6; ++c) headers << qs(c == 0 ? std::string("No.") : stack.column_name(c));
  grid->setHorizontalHeaderLabels(headers);
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < 6; ++c) {
      auto* it = grid->item(r - 1, c);
      // Existing items are reused and only missing ones are created; the table owns them and
      // deletes them when the number of rows shrinks.
      if (!it) {
        it = new QTableWidgetItem;
        grid->setItem(r - 1, c, it);
      }
      it->setText(qs(stack.cell_name(r, c)));
      set_cell_colour(*it, stack.cell_color(r, c), grid->palette());
      Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
      // Column 0 holds the running number and stays read-only, so typing or double-clicking there
      // opens no editor.
      if (c >= 1) f |= Qt::ItemIsEditable;
      it->setFlags(f);
    }
  grid->resizeColumnsToContents();
  grid->horizontalHeader()->setStretchLastSection(true);
  // Puts the cursor back where the stack says it is. A row that no longer exists, for example
  // after the last layer was deleted, is skipped, and the column is held within 0 to 5.
  if (stack.grid_row >= 1 && stack.grid_row <= rows)
    grid->setCurrentCell(stack.grid_row - 1, std::clamp(stack.grid_col, 0, 5));
  setWindowTitle(qs(stack.object_name));
  filling_ = false;
}

void Tv_layer_controller::update_database_path() {
  // The entry lists are renewed before the trees, and always both together: the items carry only
  // paths, which are looked up in these lists. A tree left over from older lists would lead to
  // wrong entries.
  stack_entries_ = stack.stacks_tree();
  material_entries_ = stack.materials_tree();
  fill_tree(stacks, stack_entries_);
  fill_tree(materials, material_entries_);
  fit_side_lists();
}

const stack_tree_entry* Tv_layer_controller::entry_of(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  // The two trees use the same kind of path, so the widget that owns the item decides which list
  // the path belongs to. A null item gives nullptr.
  const bool in_stacks = item->treeWidget() == stacks;
  return entry_at(in_stacks ? stack_entries_ : material_entries_, item->data(0, Qt::UserRole).toString());
}

// Lets the stack decide what the entry means at this row, where 0 stands for a drop outside the
// rows. The grid is redrawn even if the drop was refused, and the stack's answer is passed on.
bool Tv_layer_controller::drop_entry_at(const stack_tree_entry& e, int row) {
  const bool done = stack.drop_tree_entry(e, row);
  set_grid();
  return done;
}

bool Tv_layer_controller::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // Key presses with Alt alone are left unhandled, so Alt+F4 does not trigger the F4 action of the
  // grid.
  if (modifiers == Qt::AltModifier) return false;
  if (key == Qt::Key_F4 || key == Qt::Key_F5) {
    take_selection();
    // One method serves both keys; its first argument is true for F4 and false for F5. The
    // selection was copied just before, so stack.grid_col is the column under the cursor.
    stack.key_f4_f5(key == Qt::Key_F4, stack.grid_col);
    set_grid();
    return true;
  }
  return Tv_generic_vexor_object::process_key_input(key, modifiers);
}

void Tv_layer_controller::vk_f4_action() { process_key_input(Qt::Key_F4, Qt::NoModifier); }
void Tv_layer_controller::vk_f5_action() { process_key_input(Qt::Key_F5, Qt::NoModifier); }

QMimeData* Tv_layer_controller::layer_drag_data() const {
  // The drag carries two numbers separated by a blank: the running index of the layer and its
  // number of fit parameters. Index 4 with two parameters gives "4 2". Without a selected layer
  // the result is nullptr and the caller starts no drag.
  generic_layer* layer = stack.selected_layer();
  if (!layer) return nullptr;
  auto* m = new QMimeData;
  const QString text = QString::number(running_index(stack, layer)) + " " + QString::number(layer->no_of_fit_parameters());
  m->setData(layer_drag_mime_type, text.toUtf8());
  m->setText(qs(stack.cell_name(stack.grid_row, 2)));
  return m;
}

bool Tv_layer_controller::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // The result is returned as it comes: true stops the event here, while false, as for Alt+F4,
    // lets the grid receive the key as usual.
    if (k->key() == Qt::Key_F4 || k->key() == Qt::Key_F5) return process_key_input(k->key(), k->modifiers());
  }
  if (watched == grid->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex index = grid->indexAt(e->position().toPoint());
        // The cell under the mouse is made current before the selection is copied, because the
        // table itself has not seen this press yet. A press beside the cells leaves the current
        // cell alone.
        if (index.isValid()) grid->setCurrentCell(index.row(), index.column());
        take_selection();
        if (e->button() == Qt::RightButton) {
          stack.edit_item();
          set_grid();
          // A right click opens the editor and ends here. Other presses are only noted and then go
          // on to the table, which still needs them for its normal selection.
          return true;
        }
        press_ = e->position().toPoint();
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // press_ is the point noted at the last press that was not a right click; the helper
        // compares the move with it to tell a drag from a small movement.
        if (!drags_from(e, press_)) break;
        if (QMimeData* m = layer_drag_data()) {
          run_drag(this, m);
          return true;
        }
        break;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // The cast fits both cases, since QDragEnterEvent is derived from QDragMoveEvent. Both
        // events have to be accepted, or Qt would not deliver the drop.
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QMimeData* m = e->mimeData();
        if (m->hasFormat(stack_tree_mime_type) || m->hasFormat(material_mime_type) ||
            m->hasFormat(layer_stack_drag_mime_type)) {
          e->acceptProposedAction();
          return true;
        }
        break;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QModelIndex index = grid->indexAt(e->position().toPoint());
        // Rows of the stack start at 1, so 0 is free to mean that the drop hit no cell. A drop on
        // the third table row passes 3.
        const int row = index.isValid() ? index.row() + 1 : 0;
        const QMimeData* m = e->mimeData();
        if (m->hasFormat(stack_tree_mime_type)) {
          const QString data = QString::fromUtf8(m->data(stack_tree_mime_type));
          // "stacks:1/2" gives the tree name "stacks" and the path "1/2". The second call takes
          // everything behind the first colon.
          const QString tree = data.section(':', 0, 0), path = data.section(':', 1);
          const stack_tree_entry* entry = entry_at(tree == "stacks" ? stack_entries_ : material_entries_, path);
          if (entry) drop_entry_at(*entry, row);
        } else if (m->hasFormat(material_mime_type)) {
          stack.drop_material_name(QString::fromUtf8(m->data(material_mime_type)).toStdString(), row);
          set_grid();
        } else if (m->hasFormat(layer_stack_drag_mime_type)) {
          // A drag from the window with the list of stacks brings only a 0-based row number. It is
          // dressed as a tree entry of the stack kind, so that it takes the same way as a drop
          // from the tree.
          stack_tree_entry entry;
          entry.what = stack_tree_entry::kind::stack;
          entry.index = QString::fromUtf8(m->data(layer_stack_drag_mime_type)).toInt();
          drop_entry_at(entry, row);
        }
        e->acceptProposedAction();
        return true;
      }
      default: break;
    }
  }
  return Tv_generic_vexor_object::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The stack list
// ---------------------------------------------------------------------------

Tv_layer_stack_list::Tv_layer_stack_list(Tlayer_stack_list& list) : Tv_generic_list(list, list), stacks(list) {
  setWindowTitle(QStringLiteral("Layer stacks"));
  Type_selection->clear();
  Type_selection->addItem(QStringLiteral("Layer stack"));
  // Gives the New button of the inherited toolbar its own action. The lists of stacks known
  // elsewhere are updated before this grid is filled again.
  set_command_handler("toolbar.new", [this] {
    stacks.new_layer_stack();
    stacks.update_database_path();
    set_grid();
  });
  add_commands({
      {"export.incl_hs", "incl. HS", "&Export", [this] { export_click(true); }},
      {"export.excl_hs", "excl. HS", "&Export", [this] { export_click(false); }},
      {"import", "&Import", "", [this] { import_click(); }},
  });
  grid->viewport()->installEventFilter(this);
  set_grid();
}

void Tv_layer_stack_list::import_click() {
  auto& ui = user_interaction_service();
  const auto file = ui.open_file("Import", "Layer Stack (*.ls)", file_in_application_directory("layerstacks") + "/");
  // A cancelled file dialog ends here, before the new stack is created, so the list remains
  // unchanged.
  if (!file || file->empty()) return;
  Tlayer_controller* s = stacks.new_layer_stack();
  stacks.update_database_path();
  const bool clear_stack = ui.confirm("Layer stacks", "Clear Stack before loading?", false);
  const bool inverse = ui.confirm("Layer stacks", "Inverse?", false);
  // The order of the arguments differs from the order of the questions: inverse comes before
  // clear_stack. Both are plain bools, so the compiler would not notice an exchange.
  if (s) s->import_text_as_stack(*file, inverse, clear_stack, false);
  set_grid();
}

void Tv_layer_stack_list::export_click(bool with_halfspaces) {
  // With no current row the list keeps the row it had. The stack is then fetched with a 0-based
  // index, and an index without a stack ends the export before any dialog opens.
  if (grid->currentRow() >= 0) stacks.grid_row = grid->currentRow() + 1;
  Tlayer_controller* s = stacks.stack(stacks.grid_row - 1);
  if (!s) return;
  const auto file = user_interaction_service().save_file("Export", "Layer Stack (*.ls)", file_in_application_directory("layerstacks") + "/");
  if (!file || file->empty()) return;
  std::string fn = *file;
  // The length is tested first, because substr would throw for a name shorter than three
  // characters. "front" becomes "front.ls", while "front.ls" stays as it is.
  if (fn.size() < 3 || fn.substr(fn.size() - 3) != ".ls") fn += ".ls";
  s->export_stack_as_text(fn, with_halfspaces);
}

bool Tv_layer_stack_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && drag_move(event, press_, 5)) {
    // The row under the press point is dragged, not the one the mouse has reached by now. Its
    // 0-based number is the payload that the stack window reads as entry.index.
    const QModelIndex index = grid->indexAt(press_);
    if (index.isValid()) {
      auto* m = new QMimeData;
      m->setData(layer_stack_drag_mime_type, QByteArray::number(index.row()));
      m->setText(grid->item(index.row(), 1) ? grid->item(index.row(), 1)->text() : QString());
      run_drag(this, m);
      return true;
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The wizard window
// ---------------------------------------------------------------------------

class wizard_picture : public QWidget {
 public:
  explicit wizard_picture(Tgeneric_wizard& w, QWidget* parent) : QWidget(parent), wizard_(w) {
    setMinimumSize(600, 380);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    qt_drawing_surface surface(painter);
    // The wizard draws its own page at the present size of the widget, so a resize or an update()
    // call is enough to bring the picture up to date.
    wizard_.draw_display(surface, width(), height());
  }

 private:
  Tgeneric_wizard& wizard_;
};

Tv_wizard::Tv_wizard(Tgeneric_wizard& w) : Tv_generic_vexor_object(w, false), wizard(w) {
  setWindowTitle(qs(w.object_name));
  menuBar()->hide();
  if (Panel2) Panel2->hide();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  wizzard_display = new wizard_picture(w, central);
  layout->addWidget(wizzard_display, 1);
  auto* button_panel = new QWidget(central);
  auto* bl = new QHBoxLayout(button_panel);
  left_button = new QPushButton(QStringLiteral("<"), button_panel);
  explanation = new QLabel(button_panel);
  explanation->setWordWrap(true);
  explanation->setMinimumWidth(320);
  action_button = new QPushButton(button_panel);
  action2_button = new QPushButton(button_panel);
  right_button = new QPushButton(QStringLiteral(">"), button_panel);
  bl->addWidget(left_button);
  bl->addWidget(explanation, 1);
  bl->addWidget(action_button);
  bl->addWidget(action2_button);
  bl->addWidget(right_button);
  layout->addWidget(button_panel);
  setCentralWidget(central);
  // Each button runs its step of the wizard, then the window follows it.
  for (auto [button, step] : {std::pair{left_button, &Tgeneric_wizard::back_click},
                              std::pair{right_button, &Tgeneric_wizard::forward_click},
                              std::pair{action_button, &Tgeneric_wizard::do_it},
                              std::pair{action2_button, &Tgeneric_wizard::do_it_2}})
    connect(button, &QPushButton::clicked, this, [this, step = step] {
      (wizard.*step)();
      sync();
    });
  setMinimumSize(980, 600);
  // Fills the captions and button states for the first page; the buttons were created without
  // them.
  sync();
}

void Tv_wizard::sync() {
  QString text = qs(wizard.explanation);
  // The texts of the wizards end their lines with "\n\r"; the label gets plain line feeds instead.
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  explanation->setText(text);
  action_button->setText(qs(wizard.action_caption));
  action2_button->setText(qs(wizard.action2_caption));
  // An action button needs both the visible flag and a caption. The second button is also hidden
  // when its caption is the marker for no second action or "---".
  action_button->setVisible(wizard.action_visible && !wizard.action_caption.empty());
  action2_button->setVisible(wizard.action2_visible && wizard.action2_caption != wizard_no_second_action &&
                             !wizard.action2_caption.empty() && wizard.action2_caption != "---");
  left_button->setEnabled(wizard.back_enabled);
  right_button->setText(qs(wizard.forward_caption));
  wizzard_display->update();
  // A wizard closes itself by setting a flag during a step. The window is then hidden but not
  // deleted, which matters because sync runs inside the click handler of one of its own buttons.
  if (wizard.closed) Tv_generic_vexor_object::hide();
}

// ---------------------------------------------------------------------------
// Coating spectra
// ---------------------------------------------------------------------------

Tv_measured_coating_data::Tv_measured_coating_data(Tmeasured_coating_data& d)
    : y_field_window<Tgeneric_y_field>(d), data(d) {
  setWindowTitle(QStringLiteral("Coating spectra"));
  using order = Tmeasured_coating_data::column_order;
  // The spectrum window's imports give way to those of the three spectra
  // (the menu keeps its table path "&Import").
  for (QAction* a : Import1->actions()) a->setVisible(false);
  // The inherited menu is renamed and its old entries are only hidden, so pointers to those
  // actions remain valid.
  Import1->setTitle(QStringLiteral("Import spectra"));
  for (QAction* a : Workbook1->actions()) a->setVisible(false);
  // An import that took data shows it: the graph is scaled to the spectra.
  auto spectrum = [this](const char* id, const char* caption, std::function<bool()> fn, bool separator = false) {
    // Wraps an import in a menu command. The bool returned by fn tells whether data were taken and
    // decides between rescaling and a simple redraw. fn is captured by value because the parameter
    // ends with this call.
    return window_command{.id = id,
                          .caption = caption,
                          .menu = "&Import",
                          .handler = [this, fn] { show_spectra(fn()); },
                          .separator_before = separator};
  };
  auto book = [this](const char* id, const char* caption, std::function<bool(workbook_service&)> fn) {
    return window_command{.id = id, .caption = caption, .menu = "Workbook", .handler = [this, fn] {
                            // Stays false when there is no workbook window; the user then gets a
                            // message and the graph is only redrawn. The export commands return
                            // false as well, since they leave the spectra and therefore the
                            // scaling alone.
                            bool taken = false;
                            if (workbook_service* book = report_window()) taken = fn(*book);
                            else field_window_not_available("The workbook window");
                            show_spectra(taken);
                          }};
  };
  add_commands({
      spectrum("import.transmittance", "Transmittance",
               [this] { return data.import_spectrum_click(data.transmittance, "Import T"); }),
      spectrum("import.reflectance_top", "Reflectance top",
               [this] { return data.import_spectrum_click(data.reflectance_top, "Import reflectance top side"); }),
      spectrum("import.reflectance_bottom", "Reflectance bottom",
               [this] { return data.import_spectrum_click(data.reflectance_bottom, "Import reflectance bottom side"); }),
      spectrum("import.table_t_rtop_rbottom", "Import x, T, R top, R bottom from file with data table",
               [this] { return data.import_data_table_click(order::t_rtop_rbottom); }, true),
      spectrum("import.table_rtop_t_rbottom", "Import x, R top, T, R bottom from file with data table",
               [this] { return data.import_data_table_click(order::rtop_t_rbottom); }),
      spectrum("import.table_rtop_rbottom_t", "Import x, R top, R bottom, T from file with data table",
               [this] { return data.import_data_table_click(order::rtop_rbottom_t); }),
      book("workbook.import_t_rtop_rbottom", "Import x, T, R top, R bottom from workbook columns",
           [this](workbook_service& b) { return data.import_workbook_columns(b, order::t_rtop_rbottom); }),
      book("workbook.import_rtop_t_rbottom", "Import x, R top, T, R bottom from workbook columns",
           [this](workbook_service& b) { return data.import_workbook_columns(b, order::rtop_t_rbottom); }),
      book("workbook.export_t_rtop_rbottom", "Export x, T, R top, R bottom to workbook columns",
           [this](workbook_service& b) {
             data.export_workbook_columns(b, true);
             return false;
           }),
      book("workbook.export_rtop_t_rbottom", "Export x, R top, T, R bottom to workbook columns",
           [this](workbook_service& b) {
             data.export_workbook_columns(b, false);
             return false;
           }),
      {"actions.divide_by_100", "Divide spectra by 100", "Actions",
       [this] {
         data.Dividespectraby1001Click();
         // Only a redraw: the axes keep their ranges after the division, so the curves appear a
         // hundred times lower in the same graph.
         redraw();
       }},
  });
  Export1->menuAction()->setVisible(false);
  // Range: the new grid, and the graph over it.
  set_command_handler("range", [this] {
    const bool taken = data.do_range_dialog(0);
    // Runs also after a cancelled dialog; only the rescaling of the graph depends on whether a new
    // range was taken.
    data.recalc();
    show_spectra(taken);
  });
  // A graph whose x axis shows none of the grid (a new window's 0 .. 1)
  // opens over the grid and the spectra.
  if (const axis_object* x = data.plotpara ? data.plotpara->x_axis.get() : nullptr;
      x && (std::max(x->data_min, x->data_max) < data.min || std::min(x->data_min, x->data_max) > data.max))
    data.auto_scale_graphics(true, true);
}

void Tv_measured_coating_data::show_spectra(bool taken) {
  if (taken) data.auto_scale_graphics(true, true);  // redraws
  else redraw();
}

void Tv_measured_coating_data::set_caption(const std::string& caption) {
  // An empty caption is replaced, so the window keeps a readable title even for an object without
  // a name.
  y_field_window<Tgeneric_y_field>::set_caption(caption.empty() ? "Coating spectra" : caption);
}

void Tv_measured_coating_data::import_from_file() {
  // The general file import of the spectrum window is directed to the transmittance here; the two
  // reflectances have their own menu commands.
  show_spectra(data.import_spectrum_click(data.transmittance, "Import T"));
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

Tgradient_parameter_dialog::Tgradient_parameter_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Formula parameters"));
  auto* layout = new QVBoxLayout(this);
  explanation = new QLabel(this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  auto* fl = new QHBoxLayout;
  formula_label = new QLabel(this);
  formula = new QLineEdit(this);
  formula->setMinimumWidth(360);
  fl->addWidget(formula_label);
  fl->addWidget(formula, 1);
  layout->addLayout(fl);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("Constant"), this), 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 2);
  // Constants are numbered from 1 on the screen and from 0 in the arrays: index 0 is shown as C1
  // in grid row 1, below the headings. The limit of 30 characters matches the length at which the
  // gradient definition cuts its names.
  for (int k = 0; k < 6; ++k) {
    g->addWidget(new QLabel(QStringLiteral("C%1").arg(k + 1), this), k + 1, 0);
    values[k] = new QLineEdit(this);
    names[k] = new QLineEdit(this);
    names[k]->setMaxLength(30);
    g->addWidget(values[k], k + 1, 1);
    g->addWidget(names[k], k + 1, 2);
  }
  layout->addLayout(g);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tgradient_parameter_dialog::fill(const formula_dialog_values& v) {
  setWindowTitle(qs(v.caption));
  QString text = qs(v.explanation);
  // The explanation uses "\n\r" between its lines, which is reduced to plain line feeds for the
  // label. An empty explanation hides the label, so it takes no space.
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  explanation->setText(text);
  explanation->setVisible(!text.isEmpty());
  formula_label->setText(qs(v.formula_label));
  formula->setText(qs(v.formula));
  for (int k = 0; k < 6; ++k) {
    // Blanks around the number text are removed for display. The fields hold text throughout; this
    // dialog does not convert or check the numbers.
    values[k]->setText(qs(v.values[static_cast<std::size_t>(k)]).trimmed());
    names[k]->setText(qs(v.names[static_cast<std::size_t>(k)]));
  }
}

// Counterpart of fill, called only after OK. Caption, explanation and label are left alone because
// the user cannot change them.
void Tgradient_parameter_dialog::take(formula_dialog_values& v) const {
  v.formula = formula->text().toStdString();
  for (int k = 0; k < 6; ++k) {
    v.values[static_cast<std::size_t>(k)] = values[k]->text().toStdString();
    v.names[static_cast<std::size_t>(k)] = names[k]->text().left(30).toStdString();
  }
}

TIncoherence::TIncoherence(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Incoherence"));
  auto* layout = new QVBoxLayout(this);
  all_orders = new QCheckBox(QStringLiteral("Use all orders"), this);
  layout->addWidget(all_orders);
  auto* form = new QFormLayout;
  for (int k = 0; k < 7; ++k) {
    strengths[k] = new QLineEdit(this);
    form->addRow(QStringLiteral("Order %1:").arg(k), strengths[k]);
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Keeps the input fields in step with the check box while the dialog is open.
  connect(all_orders, &QCheckBox::toggled, this, [this] { update_all(); });
}

void TIncoherence::update_all() {
  // Single strengths can be edited only while "Use all orders" is off. The fields are disabled but
  // not cleared, so their texts return unchanged when the box is switched off again.
  for (QLineEdit* e : strengths) e->setEnabled(!all_orders->isChecked());
}

void TIncoherence::fill(const incoherence_values& v) {
  all_orders->setChecked(v.all_orders);
  for (int k = 0; k < 7; ++k) strengths[k]->setText(qs(v.strengths[static_cast<std::size_t>(k)]).trimmed());
  // Needed in addition to the signal, because setChecked raises toggled only when the state really
  // changes. If the box already had the wanted state, the fields would keep their old enabling.
  update_all();
}

void TIncoherence::take(incoherence_values& v) const {
  // The strengths are taken over even when all orders are used, so values typed earlier are not
  // lost.
  v.all_orders = all_orders->isChecked();
  for (int k = 0; k < 7; ++k) v.strengths[static_cast<std::size_t>(k)] = strengths[k]->text().toStdString();
}

namespace {

// Shows a dialog filled with the values and takes them back when accepted;
// an unattended process answers Cancel.
template <typename Dialog, typename Values>
bool edit_in_dialog(Values& v) {
  if (!user_interaction_service().interactive()) return false;
  Dialog d(QApplication::activeWindow());
  d.fill(v);
  // The values are written back only after OK; on Cancel the caller's structure is exactly as it
  // was and the result is false.
  if (d.exec() != QDialog::Accepted) return false;
  d.take(v);
  return true;
}

// The dialogs of the layers.
class qt_layer_dialogs : public layer_dialogs {
 public:
  bool formula_parameters(formula_dialog_values& v) override {
    return edit_in_dialog<Tgradient_parameter_dialog>(v);
  }
  bool incoherence(incoherence_values& v) override { return edit_in_dialog<TIncoherence>(v); }
  // Returns a new dialog object owned by the caller, whereas the two methods above run their
  // dialog to the end before they return.
  std::unique_ptr<fluctuation_dialog> fluctuation() override { return std::make_unique<Tfluctuation_dial>(); }
};

}  // namespace

void install_layer_windows() {
  // Hands the dialogs over to the layer code, which reaches them through the layer_dialogs
  // interface and needs no Qt classes for that.
  set_layer_dialog_service(std::make_unique<qt_layer_dialogs>());
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The first cast that fits decides on the window. The wizards are tested by their common base
    // class, so a new wizard derived from it gets the wizard window without a change here. For any
    // other object the result is nullptr.
    if (auto* s = dynamic_cast<Tlayer_controller*>(&o)) return std::make_unique<Tv_layer_controller>(*s);
    if (auto* l = dynamic_cast<Tlayer_stack_list*>(&o)) return std::make_unique<Tv_layer_stack_list>(*l);
    if (auto* w = dynamic_cast<Tgeneric_wizard*>(&o)) return std::make_unique<Tv_wizard>(*w);
    if (auto* d = dynamic_cast<Tmeasured_coating_data*>(&o)) return std::make_unique<Tv_measured_coating_data>(*d);
    return nullptr;
  });
}
