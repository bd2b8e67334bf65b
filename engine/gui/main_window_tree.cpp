// The engine main window's object tree: the tree nodes over a Qt item
// model, the tree built and kept in step with the configuration, the
// picked object's window embedded beside it, and drags out of the tree.

#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/engine_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/gui/message_board_window.h"
#include "core/gui/qt_drawing_surface.h"
#include "engine/script_commands_automation.h"
#include "engine/cloud_access.h"
#include "engine/gui/presentation_output.h"
#include "engine/gui/cloud_access_window.h"
#include "engine/gui/config_db_window.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/gui/report_list_window.h"
#include "core/program_settings.h"
#include "core/type_registry.h"
#include "core/word_table.h"
#include "engine/config_db_engine.h"
#include "core/gui/copy_drags.h"
#include "engine/drag_drop_routing.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "engine/gui/view_output.h"
#include "engine/gui/config_db_window.h"
#include "views/gui/video_player.h"
#include "views/gui/view_page_window.h"
#include "fitting/gui/slider_window.h"
#include "views/gui/workbook_window.h"
#include "core/gui/object_window.h"
#include "engine/password_files.h"
#include "engine/engine_model.h"
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "optical_constants/material_list.h"
#include "views/view_element.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "engine/parameter_fluctuation.h"
#include "core/gui/qt_strings.h"

namespace {

}  // namespace

// ---------------------------------------------------------------------------
// object tree nodes

object_tree_node* qt_tree_node::add_child(const std::string& text, vexor_object* data) {
  // A node without an item still answers with a child node, also without an item, so code that
  // builds the tree can go on adding below it without testing for null.
  if (!item_) return tree_.make_node(nullptr);
  auto* child = new QStandardItem(qs(text));
  child->setEditable(false);
  // The pointer goes in as void* and is cast back to vexor_object* in object_of and item_of. It
  // must be stored from exactly that type, since void* keeps no record of the type it came from.
  child->setData(QVariant::fromValue(static_cast<void*>(data)), object_tree_nodes::object_role);
  // The model owns the item from here on. The node only points to it, and tree_ owns the node.
  item_->appendRow(child);
  return tree_.make_node(child);
}

void qt_tree_node::set_text(const std::string& text) {
  if (item_) item_->setText(qs(text));
}

void qt_tree_node::delete_children() {
  if (!item_) return;
  // Detaching comes before removeRows, because removeRows destroys the items and the way from an
  // item to its node is stored in the item itself.
  for (int r = 0; r < item_->rowCount(); ++r) tree_.detach_below(item_->child(r));
  item_->removeRows(0, item_->rowCount());
}

bool qt_tree_node::expanded() const {
  // A node without an item, or a tree without a view, counts as closed.
  return item_ && tree_.view() && tree_.view()->isExpanded(item_->index());
}

void qt_tree_node::set_expanded(bool e) {
  if (item_ && tree_.view()) tree_.view()->setExpanded(item_->index(), e);
}

object_tree_nodes::object_tree_nodes(QTreeView* view) : view_(view) {}

qt_tree_node* object_tree_nodes::make_node(QStandardItem* item) {
  // The nodes are held by unique_ptr, so a pointer handed out stays valid when the vector grows.
  // reset() does not empty nodes_, so callers may still hold nodes of an earlier tree.
  nodes_.push_back(std::make_unique<qt_tree_node>(*this, item));
  // This link from the item back to its node is what detach_below follows. A node made for a null
  // item has no such link and needs none.
  if (item) item->setData(QVariant::fromValue(static_cast<void*>(nodes_.back().get())), node_role);
  return nodes_.back().get();
}

void object_tree_nodes::detach_below(QStandardItem* item) {
  if (!item) return;
  // The whole branch is walked, the children before the item itself. Nothing is deleted here: the
  // caller removes the items afterwards.
  for (int r = 0; r < item->rowCount(); ++r) detach_below(item->child(r));
  // An item that never got a node yields a null pointer from the empty variant and is passed over.
  if (auto* node = static_cast<qt_tree_node*>(item->data(node_role).value<void*>())) node->detach();
}

qt_tree_node* object_tree_nodes::reset() {
  // All nodes are detached while their items still exist; clear() then deletes the items. The
  // other way round, the nodes would point to freed memory.
  for (int r = 0; r < model_.rowCount(); ++r) detach_below(model_.item(r));
  model_.clear();
  auto* root = new QStandardItem(QStringLiteral("Objects"));
  root->setEditable(false);
  model_.appendRow(root);
  // The root gets a node but no object, so object_of gives nullptr for it and a click on it embeds
  // nothing.
  return make_node(root);
}

vexor_object* object_tree_nodes::object_of(const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  return static_cast<vexor_object*>(index.data(object_role).value<void*>());
}

QStandardItem* object_tree_nodes::item_of(const vexor_object* object) const {
  // Without this test a null object would match the first item that carries no object, such as the
  // root.
  if (!object) return nullptr;
  std::vector<QStandardItem*> todo;
  for (int r = 0; r < model_.rowCount(); ++r) todo.push_back(model_.item(r));
  // A walk with its own stack instead of recursion. The last item pushed is looked at first, so if
  // an object stands at two sibling nodes without children, the lower one is returned. The object
  // is compared by address only and is not read.
  while (!todo.empty()) {
    QStandardItem* it = todo.back();
    todo.pop_back();
    if (static_cast<vexor_object*>(it->data(object_role).value<void*>()) == object) return it;
    for (int r = 0; r < it->rowCount(); ++r) todo.push_back(it->child(r));
  }
  return nullptr;
}

// ----- object tree -----

void Tv_vexor_98_main::update_object_tree() {
  // The embedded window goes back to its own frame and place before the tree it was picked from
  // disappears.
  release_last_object();
  // m_ fills the tree through this pointer, so it has to be the new root before
  // m_.update_object_tree() runs.
  m_.object_tree = tree->reset();
  m_.update_object_tree();
  decorate_list_captions();
  object_treeview->expand(tree->model().index(0, 0));
}

void Tv_vexor_98_main::sync_object_tree() {
  // The flag stops a second rebuild from starting inside this one, for example from a handler that
  // runs while the current node is being set.
  if (!tree || syncing_tree_) return;
  // The tree is built anew from the model, which alone knows what was added,
  // deleted, renamed or moved; what the person opened and picked stays.
  std::vector<const vexor_object*> expanded;
  // The open nodes are remembered by their objects, because the items do not survive reset(). The
  // pointers are only compared afterwards, so an object deleted in the meantime simply finds no
  // node.
  std::vector<QStandardItem*> todo;
  for (int r = 0; r < tree->model().rowCount(); ++r) todo.push_back(tree->model().item(r));
  while (!todo.empty()) {
    QStandardItem* it = todo.back();
    todo.pop_back();
    if (const vexor_object* o = object_tree_nodes::object_of(it->index());
        o && object_treeview->isExpanded(it->index()))
      expanded.push_back(o);
    for (int r = 0; r < it->rowCount(); ++r) todo.push_back(it->child(r));
  }
  const vexor_object* current = object_tree_nodes::object_of(object_treeview->currentIndex());
  // Read before the reset, which empties the view and with it the scroll range.
  const int scrolled = object_treeview->verticalScrollBar()->value();
  syncing_tree_ = true;
  m_.object_tree = tree->reset();
  m_.update_object_tree();
  decorate_list_captions();
  object_treeview->expand(tree->model().index(0, 0));
  // Objects that no longer have a node are left out. The others are opened again under their new
  // items.
  for (const vexor_object* o : expanded)
    if (QStandardItem* it = tree->item_of(o)) object_treeview->expand(it->index());
  // The embedded window's object keeps its node picked.
  const vexor_object* picked = last_object_ && embedded_ ? last_object_ : current;
  // syncing_tree_ is still set here, so this change of the current node can be told apart from a
  // pick made by the person.
  if (QStandardItem* it = tree->item_of(picked)) object_treeview->setCurrentIndex(it->index());
  // The scroll position comes last, because the range of the bar depends on which nodes are open.
  object_treeview->verticalScrollBar()->setValue(scrolled);
  syncing_tree_ = false;
  // An object deleted with its window: the pane is emptied.
  if (last_object_ && !embedded_) release_last_object();
}

// Has to run after each rebuild, since the new items carry neither the translated caption nor the
// bold font. Both functions that rebuild the tree call it before they open any nodes.
void Tv_vexor_98_main::decorate_list_captions() {
  // List captions (translated) and bold material, stack and spectra lists.
  const std::pair<const vexor_object*, const char*> lists[] = {
      {m_.the_df_list.get(), "Materials"},          {m_.stacks.get(), "Layer stacks"},
      {m_.the_spectra.get(), "Spectra"},            {m_.the_fit_parameters.get(), "Fit parameters"},
      {m_.masters.get(), "Master parameters"},      {m_.views.get(), "Views"},
      {m_.fp_sets.get(), "Fit parameter sets"},     {m_.distributions.get(), "Distributions"},
      {m_.the_spectrometers.get(), "Spectrometers"}, {m_.the_functions.get(), "Optical functions"},
      {m_.final_numbers.get(), "Final numbers"},     {m_.the_special_computations.get(), "Special computations"}};
  for (const auto& [list, word] : lists) {
    QStandardItem* item = tree->item_of(list);
    // A list that is null or has no node in the tree is skipped.
    if (!item) continue;
    item->setText(qs(caption_translation(word)));
    QFont f = item->font();
    // Set for every list in the table, to true or to false, so the font does not depend on what
    // the item had before.
    f.setBold(list == m_.the_df_list.get() || list == m_.stacks.get() || list == m_.the_spectra.get());
    item->setFont(f);
  }
}

void Tv_vexor_98_main::fit_tree_width() {
  // The tree is as wide as its longest shown name (a quarter of the client
  // area at least, half of it at most); the splitter moves it from there.
  const int client = std::max(4, client_->width());
  object_treeview->resizeColumnToContents(0);
  // The width of the names is the column plus the frame on both sides, the room for a vertical
  // scroll bar and 8 pixels to spare. It is measured after the column was fitted to its contents.
  const int names = object_treeview->header()->sectionSize(0) +
                    2 * object_treeview->frameWidth() + object_treeview->verticalScrollBar()->sizeHint().width() + 8;
  // With a client width of 1000, names of 320 and a minimum hint of 150, the tree gets 320 and the
  // right side 680. Names of 700 would be cut to 500.
  const int wanted = std::max({client / 4, names, left_pane_->minimumSizeHint().width()});
  // The upper limit is applied last, so it wins over the minimum size hint of the left pane as
  // well.
  const int tree_width = std::min(wanted, client / 2);
  splitter_->setSizes({tree_width, std::max(1, client - tree_width)});
}

bool Tv_vexor_98_main::tree_shown() const { return client_->currentWidget() == tree_page_; }

// Switches between the tree page and the view image. Entering the tree embeds the current node's
// object again; leaving it releases that object first, then refreshes the data and the view.
void Tv_vexor_98_main::show_object_tree() {
  if (!tree_shown()) {
    client_->setCurrentWidget(tree_page_);
    statusBar()->setVisible(false);
    fit_tree_width();
    // Cleared up front, because process_treeview_click returns without setting a caption when the
    // node has no object to embed.
    Panel4->clear();
    const QModelIndex current = object_treeview->currentIndex();
    if (current.isValid()) process_treeview_click(object_tree_nodes::object_of(current));
  } else {
    release_last_object();
    client_->setCurrentWidget(Image1);
    statusBar()->setVisible(m_.statusbar_visible);
    // The data are brought up to date before the view is drawn from them.
    m_.update_data();
    view_update();
  }
}

// Undoes process_treeview_click. It may be called when nothing is embedded: both pointers are null
// then and only the caption is cleared.
void Tv_vexor_98_main::release_last_object() {
  if (embedded_) {
    embed_layout_->removeWidget(embedded_);
    embedded_->hide();
    // Without a parent the widget is a window of its own again and is no longer deleted together
    // with embed_host_.
    embedded_->setParent(nullptr);
  }
  // A window deleted meanwhile (its object went with it) is not touched.
  if (last_object_ && embedded_) {
    // The window is hidden before its border and place are put back, so the change is not seen on
    // the screen.
    last_object_->hide();
    // Out of the tree the object opens with its own frame at its own place.
    last_object_->borderstyle = embedded_place_.border;
    last_object_->left = embedded_place_.left;
    last_object_->top = embedded_place_.top;
    last_object_->width = embedded_place_.width;
    last_object_->height = embedded_place_.height;
  }
  // Both pointers are dropped together. A last_object_ with a null embedded_ tells
  // sync_object_tree that the window was deleted on its own.
  embedded_ = nullptr;
  last_object_ = nullptr;
  if (Panel4) Panel4->clear();
}

void Tv_vexor_98_main::process_treeview_click(vexor_object* object) {
  // The configuration itself has a node too, but it is this main window's model and is not
  // embedded in it.
  if (!object || object == static_cast<vexor_object*>(&m_)) return;
  // Must come before embedded_place_ is filled: the release reads the place of the previous object
  // from it, and would otherwise give that object the place of the new one.
  release_last_object();
  // Taken before the border is switched off and before the window is shown, so it holds the values
  // the object had outside the tree.
  embedded_place_ = {object->borderstyle, object->left, object->top, object->width, object->height};
  object->borderstyle = window_border_style::none;
  object->show();
  // The object knows its window by another type, so the cast crosses over to the QWidget side. If
  // there is no widget, embedded_ and last_object_ stay null.
  auto* w = dynamic_cast<QWidget*>(object->window());
  if (!w) return;
  // Qt::Widget turns the top level window into a plain child. setParent hides the widget, hence
  // the second show() below.
  w->setParent(embed_host_, Qt::Widget);
  embed_layout_->addWidget(w, 1);
  w->show();
  embedded_ = w;
  last_object_ = object;
  Panel4->setText(qs(object->object_name));
}

// ----- drag and drop -----

drag_source Tv_vexor_98_main::dragged_source(const QModelIndex& index) {
  // An invalid index gives an empty source. The event filter tests its source member before it
  // starts a drag.
  if (!index.isValid()) return {};
  const QModelIndex parent = index.parent();
  return drag_source_of(m_, object_tree_nodes::object_of(index), object_tree_nodes::object_of(parent),
                        index.data().toString().toStdString(), index.row());
}

// Works out which control lies under the mouse and describes it as a drop_target for
// process_dragdrop. The view is redrawn only if the drop was taken, and that answer is returned.
bool Tv_vexor_98_main::route_drop_at(const drag_source& source, QWidget* target, const QPoint& global_pos) {
  drop_target t;
  if (target) {
    // The control: a slider window, a grid (its header is row 0), a label or a window.
    QWidget* w = target;
    // A slider window is recognised by its top level window, whichever child was hit. Setting w to
    // null skips the control tests below, while the search for the window's object still runs from
    // target.
    if (qobject_cast<Tslider*>(target->window())) {
      t.kind = drop_target::control::slider;
      w = nullptr;
    }
    // Climbs from the widget that was hit to the nearest one with a meaning of its own. The mouse
    // is usually over a grid's viewport, for instance, and the grid is its parent.
    while (w && !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w) && !qobject_cast<QLabel*>(w) &&
           !dynamic_cast<Tv_generic_vexor_object*>(w) && !dynamic_cast<page_canvas*>(w))
      w = w->parentWidget();
    if (auto* canvas = dynamic_cast<page_canvas*>(w)) {
      // The page image: the drop lands on the current page at the mouse
      // (in page pixels).
      t.kind = drop_target::control::page_image;
      t.window_object = m_.views ? m_.views->current_page() : nullptr;
      const QRect r = canvas->page_rect();
      // A page measures 10000 units each way. With a page 800 pixels wide the factor is 0.08, so
      // 400 units are 32 pixels.
      pixel_factor_x = 0.0001f * static_cast<float>(r.width());
      pixel_factor_y = 0.0001f * static_cast<float>(r.height());
      // Counted from the corner of the page, not of the canvas: a canvas point (130, 90) with the
      // page at (30, 40) becomes (100, 50).
      const QPoint local = w->mapFromGlobal(global_pos) - r.topLeft();
      const bool taken = process_dragdrop(m_, source, t, local.x(), local.y());
      if (taken) view_update();
      return taken;
    }
    if (auto* header = qobject_cast<QHeaderView*>(w)) {
      t.kind = drop_target::control::grid;
      // The column header is row 0; a drop on the row header names no row and gives -1.
      t.row = header->orientation() == Qt::Horizontal ? 0 : -1;
      w = header->parentWidget();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      t.kind = drop_target::control::grid;
      // indexAt expects viewport coordinates, which leave out the headers.
      const QModelIndex at = view->indexAt(view->viewport()->mapFromGlobal(global_pos));
      // Rows count from 1 here, as 0 is the header: model row 0 becomes 1. A drop below the last
      // row gives -1.
      t.row = at.isValid() ? at.row() + 1 : -1;
      // The grids over database tables go by their names.
      if (view->property("data_aware").toBool()) {
        t.kind = drop_target::control::data_grid;
        t.name = view->objectName().toStdString();
      }
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      t.kind = drop_target::control::label;
      t.name = label->objectName().toStdString();
    } else if (w) {
      t.kind = drop_target::control::window;
    }
    // The object whose window holds the control.
    for (QWidget* p = target; p; p = p->parentWidget())
      if (auto* window = dynamic_cast<Tv_generic_vexor_object*>(p)) {
        // The innermost object window around the control wins, as the walk goes outwards and stops
        // at the first one.
        t.window_object = window->my_nv_object;
        break;
      }
  }
  // With no widget under the mouse the point is (0, 0) and the target keeps its defaults;
  // process_dragdrop is asked all the same.
  const QPoint local = target ? target->mapFromGlobal(global_pos) : QPoint();
  const bool taken = process_dragdrop(m_, source, t, local.x(), local.y());
  if (taken) view_update();
  return taken;
}

// A left press notes the node, a move far enough from it becomes a drag, and a release without a
// drag picks the node. The two drop handlers see the event first and end the matter when they take
// it.
bool Tv_vexor_98_main::eventFilter(QObject* watched, QEvent* event) {
  if (term_parameters_dropped(watched, event)) return true;
  if (watched == object_treeview->viewport()) {
    if (material_dropped_on_tree(event)) return true;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      const bool left = e->button() == Qt::LeftButton;
      // Other buttons leave an invalid index, so they neither start a drag nor pick a node.
      drag_index_ = left ? object_treeview->indexAt(e->position().toPoint()) : QModelIndex();
      drag_press_ = e->position().toPoint();
      tree_pressed_ = left && drag_index_.isValid();
    } else if (event->type() == QEvent::MouseMove && drag_index_.isValid()) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (drags_from(e, drag_press_)) {
        const drag_source source = dragged_source(drag_index_);
        // Cleared before exec(), which runs its own event loop, so that further moves cannot start
        // a second drag.
        drag_index_ = QModelIndex();
        // A drag picks nothing: the tree shows the embedded window's node again.
        tree_pressed_ = false;
        pick_on_release_ = false;
        syncing_tree_ = true;
        if (QStandardItem* it = last_object_ && embedded_ ? tree->item_of(last_object_) : nullptr)
          object_treeview->setCurrentIndex(it->index());
        syncing_tree_ = false;
        if (source.source) {
          auto* drag = new QDrag(object_treeview);
          auto* data = new QMimeData;
          // The data are empty and only mark the kind of drag. What is dragged stays in the local
          // variable source and reaches the target through route_drop_at.
          data->setData(QStringLiteral("application/x-optics-object"), QByteArray());
          drag->setMimeData(data);
          // Returns only when the drag has ended, so the cursor position read next is the place of
          // the drop.
          drag->exec(Qt::LinkAction | Qt::CopyAction);
          // The drop goes to whatever lies under the mouse where the drag ended.
          const QPoint at = QCursor::pos();
          route_drop_at(source, QApplication::widgetAt(at), at);
        }
        // The move is used up here, so the tree view does not also treat it as a selection.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const QModelIndex clicked = drag_index_;
      drag_index_ = QModelIndex();
      if (tree_pressed_) {
        tree_pressed_ = false;
        // The click picks the node it was made on.
        vexor_object* object = clicked.isValid() ? object_tree_nodes::object_of(clicked) : nullptr;
        // A click on the node that is already embedded does nothing unless pick_on_release_ asks
        // for it. A node without an object does not count as a new pick either.
        if ((pick_on_release_ || (object && object != last_object_)) && !display_blocked && !syncing_tree_ &&
            tree_shown()) {
          if (clicked.isValid() && object_treeview->currentIndex() != clicked) {
            syncing_tree_ = true;
            // The current index may differ from the node that was clicked. It is corrected under
            // the flag, so the pick happens once, in the call below.
            object_treeview->setCurrentIndex(clicked);
            syncing_tree_ = false;
          }
          process_treeview_click(object_tree_nodes::object_of(object_treeview->currentIndex()));
        }
        pick_on_release_ = false;
      }
    }
  }
  // Presses and releases are passed on, so the tree view still opens, closes and selects nodes as
  // usual.
  return QMainWindow::eventFilter(watched, event);
}
