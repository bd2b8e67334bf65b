/*
 * Builds the engine's main window around a model and keeps the two in step. The model reaches the
 * window through callbacks that the constructor sets and the destructor clears, so the model must
 * outlive the window. The central area is a stack of two pages, the drawn view and the object tree
 * with a pane for the window of the picked object. Keys, menus and file commands change the model
 * first and then refresh the display; a timer picks up what scripts, automation or a fit changed
 * meanwhile. Outside the class stand the drop routing for other windows and two ways to open the
 * window, at once or when the model first wants to be seen.
 */
#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/engine_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/folders.h"
#include "core/gui/message_board_window.h"
#include "engine/script_commands_automation.h"
#include "engine/cloud_access.h"
#include "engine/gui/presentation_output.h"
#include "engine/gui/cloud_access_window.h"
#include "engine/gui/config_db_window.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/gui/report_list_window.h"
#include "engine/gui/trusted_folders_dialog.h"
#include "views/report_and_presentation.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/data_factory.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/gui/y_field_window.h"
#include "spectra/spectrum_formats.h"
#include "engine/config_db_engine.h"
#include "engine/drag_drop_routing.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "engine/gui/view_output.h"
#include "engine/gui/config_db_window.h"
#include "views/gui/video_player.h"
#include "views/gui/view_page_window.h"
#include "fitting/gui/slider_window.h"
#include "views/gui/workbook_window.h"
#include "core/gui/object_window.h"
#include "engine/designer_model.h"
#include "engine/password_files.h"
#include "engine/engine_model.h"
#include "optical_constants/material_list.h"
#include "simulation/spectra_list.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "engine/parameter_fluctuation.h"
#include "core/gui/qt_strings.h"

namespace {

// The type of the model alone decides between the two programs; window name, file filters and
// templates all ask here.
bool designer(const TVEXOR_98_main& m) { return dynamic_cast<const TPallax_designer*>(&m) != nullptr; }

// The main window that routes drops of other windows, while one is open.
Tv_vexor_98_main* drop_router = nullptr;

std::string open_filter(const TVEXOR_98_main& m) {
  if (designer(m))
    return "QUOR configuration (*.oqd);;VEXOR (version 2) configuration (*.vx2);;All files (*)";
  return "VEXOR (version 2) configuration (*.vx2);;VEXOR_98 configuration (*.vx98);;All files (*)";
}

// All the VEXOR entries end in *.vx2, so the extension cannot tell the formats apart. The position
// of the chosen entry goes to save_configuration_file() as the format, so changing the order here
// changes what is written.
std::string save_filter(const TVEXOR_98_main& m) {
  if (designer(m)) return "QUOR configuration (*.oqd)";
  return "VEXOR configuration (this version) (*.vx2);;VEXOR 2.2 configuration (*.vx2);;"
         "VEXOR 2.0 configuration (*.vx2);;User-defined VEXOR version (*.vx2)";
}

}  // namespace

// ---------------------------------------------------------------------------
// the window

Tv_vexor_98_main::Tv_vexor_98_main(TVEXOR_98_main& model, QWidget* parent) : QMainWindow(parent), m_(model) {
  setObjectName(designer(m_) ? "QUOR_designer" : "VEXOR_98_main");
  setWindowTitle(qs(m_.caption));
  // Background uploads report on the main thread.
  cloud_uploads().set_finished_notify([] {
    // The queued call moves poll() into the event loop of the thread that owns qApp, whichever
    // thread reports the upload. The lambda captures nothing of the window, so it stays valid
    // after the window is gone.
    QMetaObject::invokeMethod(qApp, [] { cloud_uploads().poll(); }, Qt::QueuedConnection);
  });
  m_.cloud_caption_changed = [this] { setWindowTitle(qs(m_.caption)); };
  install_material_pictures(m_);
  install_customer_form_windows(m_, this);

  client_ = new QStackedWidget(this);
  Image1 = new page_canvas(*this, m_);
  client_->addWidget(Image1);

  tree_page_ = new QWidget(client_);
  auto* tree_layout = new QHBoxLayout(tree_page_);
  tree_layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, tree_page_);
  auto* left = new QWidget(splitter);
  left_pane_ = left;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  object_treeview = new QTreeView(left);
  object_treeview->setObjectName(QStringLiteral("object_treeview"));
  object_treeview->setHeaderHidden(true);
  // Names are shown whole: a tree narrower than its longest name scrolls sideways.
  object_treeview->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  object_treeview->header()->setStretchLastSection(false);
  object_treeview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // In a Qt item view mouse and drop events arrive at the viewport, so the filter and the drop
  // setting go there and not to the tree view itself.
  object_treeview->viewport()->installEventFilter(this);
  object_treeview->viewport()->setAcceptDrops(true);  // materials of the database browser
  main_view_button = new QPushButton(QStringLiteral("Return to main view"), left);
  left_layout->addWidget(object_treeview, 1);
  left_layout->addWidget(main_view_button);
  embed_host_ = new QWidget(splitter);
  embed_layout_ = new QVBoxLayout(embed_host_);
  embed_layout_->setContentsMargins(0, 0, 0, 0);
  Panel4 = new QLabel(embed_host_);
  Panel4->setFrameShape(QFrame::StyledPanel);
  Panel4->setAlignment(Qt::AlignCenter);
  Panel4->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  embed_layout_->addWidget(Panel4);
  // The embedded window scrolls inside its pane when the pane is narrower
  // than the window's least size, so that its size never squeezes the tree
  // nor holds the splitter.
  auto* embed_scroll = new QScrollArea(embed_host_);
  embed_scroll->setObjectName(QStringLiteral("embedded_window_area"));
  // The embedded window fills the pane while there is room; below its least size the scroll bars
  // take over.
  embed_scroll->setWidgetResizable(true);
  embed_scroll->setFrameShape(QFrame::NoFrame);
  auto* embed_area = new QWidget;
  embed_scroll->setWidget(embed_area);
  embed_layout_->addWidget(embed_scroll, 1);
  // From here on embed_layout_ means the layout inside the scroll area, where embedded windows go.
  // Panel4 was added to the outer layout and so stays in view above the scrolled part.
  embed_layout_ = new QVBoxLayout(embed_area);
  embed_layout_->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(left);
  splitter->addWidget(embed_host_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  // Neither pane can be dragged shut, so the tree and its return button cannot vanish behind the
  // splitter.
  splitter->setCollapsible(0, false);
  splitter->setCollapsible(1, false);
  splitter_ = splitter;
  tree_layout->addWidget(splitter);
  client_->addWidget(tree_page_);
  client_host_ = new QWidget(this);
  auto* host_layout = new QHBoxLayout(client_host_);
  host_layout->setContentsMargins(0, 0, 0, 0);
  host_layout->setSpacing(0);
  host_layout->addWidget(client_, 1);
  setCentralWidget(client_host_);

  tree = std::make_unique<object_tree_nodes>(object_treeview);
  // Must come before the connection below: setModel() gives the view a new selection model, and a
  // connection made to an earlier one would hear nothing.
  object_treeview->setModel(&tree->model());
  connect(object_treeview->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            // Ignores changes of the current item that come from the program and not from the
            // user. While the mouse is pressed the pick is merely noted in pick_on_release_; a
            // move by keyboard is carried out at once.
            if (display_blocked || syncing_tree_ || !tree_shown()) return;
            if (tree_pressed_)
              pick_on_release_ = true;
            else
              process_treeview_click(object_tree_nodes::object_of(index));
          });
  // A double click on the item that is already current changes no selection, so it needs a
  // connection of its own.
  connect(object_treeview, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { process_treeview_click(object_tree_nodes::object_of(index)); });
  connect(main_view_button, &QPushButton::clicked, this, [this] { show_object_tree(); });

  view_object_name = new QLabel(this);
  deviation_label = new QLabel(this);
  rating_label = new QLabel(this);
  sample_label = new QLabel(this);
  // A temporary status message may cover this label; the permanent ones added after it stay
  // visible at the right.
  statusBar()->addWidget(view_object_name, 1);
  statusBar()->addPermanentWidget(sample_label);
  statusBar()->addPermanentWidget(deviation_label);
  statusBar()->addPermanentWidget(rating_label);
  build_selected_graph_panel();

  message_board_window_ = std::make_unique<Tmessage_board>();
  // The controls have to exist before the end of the constructor, where update_recent_menu()
  // writes to recent_entries and refresh_labels() to start_button.
  build_menus();
  build_toolbar();
  build_tablet_panel();

  // The parameter animation steps on this timer while the model says so.
  parameter_animation_timer = new QTimer(this);
  parameter_animation_timer->setInterval(m_.parameter_animation_interval);
  connect(parameter_animation_timer, &QTimer::timeout, this, [this] {
    // The model takes its step first, then the view is drawn, so the picture shows the new values.
    m_.parameter_animation_tick();
    view_update();
  });
  m_.parameter_animation_switched = [this](bool running, int interval) {
    // An interval of 0 or less becomes 1 ms. A Qt timer at 0 would fire whenever the event loop is
    // idle.
    parameter_animation_timer->setInterval(std::max(1, interval));
    if (running)
      parameter_animation_timer->start();
    else
      parameter_animation_timer->stop();
  };
  m_.presentation_changed = [this] {
    update_presentation_controls();
    after_configuration_change();
  };

  // What automation, scripts and the fit change shows on the next tick.
  auto* redraw = new QTimer(this);
  connect(redraw, &QTimer::timeout, this, [this] {
    // Nothing is read for display while the window is hidden or a configuration is loading, when
    // the model's objects are being exchanged.
    if (!isVisible() || loading_configuration) return;
    refresh_labels();
    if (!tree_shown()) Image1->update();
  });
  // Twice a second. The timer is a child of the window and ends with it.
  redraw->start(500);

  // This callback and those after it capture the window. Each one set here needs its reset in the
  // destructor, or the model would call into a deleted window.
  m_.configuration_replaced = [this] { after_configuration_change(); };
  // Edits made in windows may add, delete, rename or reorder objects.
  m_.tree_edit_heard = [this] { sync_object_tree(); };
  // Replaces the callback that make_engine_window_on_first_show() may have left here; from now on
  // the window itself follows the model.
  m_.window_state_changed = [this] { follow_model_window_state(); };
  m_.show_workbook_as_model_dialog = [this](const std::string& hint) { show_workbook_as_model_dialog(hint); };
  m_.show_main_view = [this] { show_view(); };
  // show_object_tree() switches between tree and main view, so it may be called only while the
  // tree is shown; otherwise it would open it.
  m_.leave_object_tree = [this] {
    if (tree_shown()) show_object_tree();
  };
  if (m_.program_workbook) m_.program_workbook->show_form = [this] { show_workbook(); };
  // The stopwatch of the script's clock commands and of the fits, hidden
  // until shown.
  the_clock = new TClock(this, &program_stopwatch());
  the_clock->setWindowFlag(Qt::Window);
  // Scripts start and stop the stopwatch without this dialog, so its label and timer have to be
  // told.
  m_.clock_switched = [this] { the_clock->follow_stopwatch(); };
  update_object_tree();
  m_.update_menu();
  update_recent_menu();
  refresh_labels();
  // A stored geometry counts only when width and height are both positive; otherwise the window
  // opens at a default size.
  if (m_.window_width > 0 && m_.window_height > 0)
    setGeometry(m_.window_left, m_.window_top, m_.window_width, m_.window_height);
  else
    resize(1100, 760);
  // With several windows the one made last routes the drops.
  drop_router = this;
  // Term parameters dragged out of a term grid may land on any window.
  qApp->installEventFilter(this);
  // Video elements play on the page.
  install_video_player(Image1, [this] { return Image1->page_rect().topLeft(); });
  // Layer rows of stack windows dropped onto the grid of a page window.
  set_page_drop_handler(QStringLiteral("application/x-layer-parameters"),
                        [this](TView_list& page, int row, const QMimeData& data) {
                          // Data that does not lead to a layer row gives an empty source, and the
                          // drop is declined without touching the page.
                          drag_source source = layer_row_of(m_, &data);
                          if (!source.source) return false;
                          drop_target t;
                          t.kind = drop_target::control::grid;
                          t.window_object = &page;
                          t.row = row;
                          const bool taken = process_dragdrop(m_, source, t, 30, 30);
                          // The view is redrawn only after a drop that was accepted, since a
                          // refused one changed nothing.
                          if (taken) view_update();
                          return taken;
                        });
  // Rows of the integral quantity list dragged onto pages.
  set_iq_row_drop_router([this](integral_quantity* quantity, QWidget* target, const QPoint& global) {
    // The flag marks the source as a row of the quantity list; from there the drop takes the same
    // route as those of route_object_drop().
    drag_source source;
    source.quantity_row = true;
    source.quantity = quantity;
    return route_drop_at(source, target, global);
  });
}

// Undoes the constructor's links to things that live on: the application, the drop handlers and
// the model. The widgets still exist here, as Qt deletes the children after this body has run.
Tv_vexor_98_main::~Tv_vexor_98_main() {
  qApp->removeEventFilter(this);
  m_.parameter_animation_switched = nullptr;
  m_.presentation_changed = nullptr;
  // A newer window may have taken over the routing. If window B was opened after A, destroying A
  // leaves the router and the page handler of B in place.
  if (drop_router == this) {
    drop_router = nullptr;
    set_page_drop_handler({}, nullptr);
  }
  set_iq_row_drop_router(nullptr);
  // Comes while the tree and the panes can still be used.
  release_last_object();
  m_.configuration_replaced = nullptr;
  m_.tree_edit_heard = nullptr;
  m_.window_state_changed = nullptr;
  m_.show_workbook_as_model_dialog = nullptr;
  m_.show_main_view = nullptr;
  m_.leave_object_tree = nullptr;
  m_.clock_switched = nullptr;
  if (m_.program_workbook) m_.program_workbook->show_form = nullptr;
  m_.cloud_caption_changed = nullptr;
  m_.object_tree = nullptr;
}

// ----- keys -----

bool Tv_vexor_98_main::lock_allows() { return check_password(m_.vexor_password); }

// The result says whether the key was used. Commands behind the lock return true even when the
// password is refused, so the key is not passed on to anything else.
bool Tv_vexor_98_main::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // Drops the other modifier bits, such as the one Qt sets for the numeric keypad, so that its
  // digits and arrows work like the others.
  const Qt::KeyboardModifiers k = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  // The comparison is for equality: Alt alone or Ctrl alone turns the key away, while Shift or a
  // combination of modifiers goes on to the switch.
  if (k == Qt::AltModifier || k == Qt::ControlModifier) return false;
  generic_view* element = m_.active_view_object();
  // Without an active element the command is dropped, but the view is still updated.
  auto element_command = [&](const char* command) {
    if (element) element->execute_command(command);
    view_update();
  };
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: element_command("return"); return true;
    case Qt::Key_Space:
    case Qt::Key_PageUp: m_.presentation_next(); return true;
    case Qt::Key_PageDown: m_.presentation_previous(); return true;
    case Qt::Key_A: m_.repeat_parameter_animation(); return true;
    case Qt::Key_P:
      if (lock_allows()) flip_presentation_state();
      return true;
    case Qt::Key_Left:
      // With an active element the arrow moves its cursor; without one the same key turns to
      // another view. The right arrow works the same way.
      if (element)
        element_command("cursor left");
      else
        show_previous_view();
      return true;
    case Qt::Key_Right:
      if (element)
        element_command("cursor right");
      else
        show_next_view();
      return true;
    case Qt::Key_Up: element_command("cursor up"); return true;
    case Qt::Key_Down: element_command("cursor down"); return true;
    case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: case Qt::Key_5:
    case Qt::Key_6: case Qt::Key_7: case Qt::Key_8: case Qt::Key_9: {
      // Makes a text of one digit: for Key_3, key - Key_1 is 2 and '1' + 2 is '3', followed by the
      // closing zero.
      const char digit[2] = {static_cast<char>('1' + (key - Qt::Key_1)), 0};
      element_command(digit);
      return true;
    }
    case Qt::Key_B:
      if (lock_allows()) Panel2->setVisible(!Panel2->isVisible());
      return true;
    case Qt::Key_D:
      // The designer: the main view as a new page of the PDF report.
      if (auto* d = dynamic_cast<TPallax_designer*>(&m_)) {
        d->add_page_to_report();
        return true;
      }
      // A plain engine has no report, so the key counts as unused and goes on to the base class.
      return false;
    case Qt::Key_C:
    case Qt::Key_K: activate_next_active_grid(); return true;
    case Qt::Key_E:
      if (lock_allows()) m_.views->edit_current_view();
      return true;
    case Qt::Key_F: start_button_click(); return true;
    case Qt::Key_G:
      // Refused while a fit is running, because the fit works on the same model. The key still
      // counts as used.
      if (lock_allows() && !m_.fitting()) {
        m_.views->snap_to_grids();
        view_update();
      }
      return true;
    case Qt::Key_H:
      if (lock_allows() && !m_.fitting()) m_.go_home();
      return true;
    case Qt::Key_M:
      // The key does not depend on the menu bar, so it can also bring back a hidden one.
      if (lock_allows()) menuBar()->setVisible(!menuBar()->isVisible());
      return true;
    case Qt::Key_O:
    case Qt::Key_F7:
      if (lock_allows()) show_object_tree();
      return true;
    case Qt::Key_R:
      m_.views->repair();
      view_update();
      return true;
    case Qt::Key_S:
      if (lock_allows()) toggle_statusbar();
      return true;
    case Qt::Key_T: m_.toggle_automation_timer(); return true;
    case Qt::Key_V:
      if (lock_allows()) show_object_tree();
      return true;
    case Qt::Key_F4: element_command("f4"); return true;
    case Qt::Key_F5: element_command("f5"); return true;
    default: return false;
  }
}

void Tv_vexor_98_main::keyPressEvent(QKeyEvent* event) {
  // Unused keys go to Qt's own handling, which lets the event travel on.
  if (!process_key_input(event->key(), event->modifiers())) QMainWindow::keyPressEvent(event);
}

// ----- file commands -----

bool Tv_vexor_98_main::load_configuration(const std::string& file_name) {
  // Comes before loading: the load replaces the model's objects, and the embedded window belongs
  // to one of them.
  release_last_object();
  const bool ok = m_.load_configuration_file(file_name);
  // A file that failed to load gets no snapshot and does not enter the list of recent files.
  if (ok) {
    m_.history_snapshot();
    m_.insert_old_filename(file_name);
  }
  // Also after a failure, since a load that broke off may already have replaced part of the model.
  after_configuration_change();
  return ok;
}

void Tv_vexor_98_main::open_configuration() {
  auto f = user_interaction_service().open_file("Open configuration", open_filter(m_), m_.configuration_file);
  if (f) load_configuration(*f);
}

void Tv_vexor_98_main::save_configuration() {
  // A configuration of the cloud goes back there (in the background).
  if (save_to_cloud_when_cloud_configuration(m_)) return;
  // A configuration that has no file yet is sent to the dialog, which does the saving itself.
  if (m_.configuration_file.empty()) {
    save_configuration_as();
    return;
  }
  // Saves with format 1, the value that "save as" also presets, whichever format was chosen there
  // earlier.
  if (m_.save_configuration_file(m_.configuration_file, 1)) {
    m_.history_snapshot();
    m_.insert_old_filename(m_.configuration_file);
    update_recent_menu();
    setWindowTitle(qs(m_.caption));
  }
}

void Tv_vexor_98_main::save_configuration_as() {
  // Both are switched on before the file is written, so a file saved under a new name takes
  // workbook and batch window along.
  m_.save_workbook = true;
  m_.save_batch_window = true;
  auto choice = user_interaction_service().save_file_of_type("Save configuration", save_filter(m_),
                                                             m_.configuration_file, 1);
  if (!choice) return;
  if (m_.save_configuration_file(choice->path, choice->filter_index)) {
    // The name is taken over only after the file was written. After a failed save, the next plain
    // save still goes to the old file.
    m_.configuration_file = choice->path;
    m_.history_snapshot();
    m_.insert_old_filename(choice->path);
    update_recent_menu();
    setWindowTitle(qs(m_.caption));
  }
}

void Tv_vexor_98_main::load_recent(int k) {
  // k counts from 0. The menu has a fixed number of entries, which can be more than there are
  // names.
  if (k < 0 || k >= static_cast<int>(m_.filenames.size())) return;
  // A copy and not a reference, because loading puts the name into this same list and so may move
  // or drop its elements.
  const std::string name = m_.filenames[static_cast<std::size_t>(k)];
  if (!std::filesystem::exists(name)) {
    error_messages_add(0, 0,
                       "File " + name + " could not be found!" +
                           "   Very likely the file has been moved or deleted since the time it was saved.");
    error_messages_show_messages();
    return;
  }
  load_configuration(name);
}

void Tv_vexor_98_main::update_recent_menu() {
  for (std::size_t k = 0; k < recent_entries.size(); ++k) {
    const bool has = k < m_.filenames.size();
    // Entry 0 reads "&1" and the file name, the & making the digit its shortcut key. The name is
    // filled in last, so a %1 inside a file name is not taken for a placeholder.
    recent_entries[k]->setText(has ? QStringLiteral("&%1 %2").arg(k + 1).arg(qs(m_.filenames[k]))
                                   : QStringLiteral("---"));
    recent_entries[k]->setVisible(has);
  }
}

namespace {
// A template of the program folder that is missing is said, not passed over.
bool template_present(const std::string& file) {
  if (std::filesystem::exists(file)) return true;
  user_interaction_service().show_message(
      "VEXOR", "The configuration template " + file +
                   " is missing. The program folder holds it when the program was built or installed completely.");
  return false;
}
}  // namespace

void Tv_vexor_98_main::start_configuration() {
  const std::string file = file_in_executable_directory(designer(m_) ? "start.oqd" : "start.vx2");
  // Tested before the question, so the user is not asked to give up a configuration for a template
  // that is not there.
  if (!template_present(file)) return;
  if (user_interaction_service().confirm(
          "VEXOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    load_configuration(file);
}

// Like start_configuration() but with the other template. Both go through load_configuration(), so
// a template is also noted as a recent file and gets a history snapshot.
void Tv_vexor_98_main::empty_configuration() {
  const std::string file = file_in_executable_directory(designer(m_) ? "new.oqd" : "new.vx2");
  if (!template_present(file)) return;
  if (user_interaction_service().confirm(
          "VEXOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    load_configuration(file);
}

// Asks nothing: changes since the last save are replaced by the file's content. A configuration
// that has no file is left alone.
void Tv_vexor_98_main::reload_configuration() {
  if (!m_.configuration_file.empty()) load_configuration(m_.configuration_file);
}

void Tv_vexor_98_main::after_configuration_change() {
  // The lists were replaced: the embedded window went with its object.
  embedded_ = nullptr;
  // Both pointers are dropped without release_last_object(), since the objects behind them are
  // gone. This has to happen before the tree is rebuilt, so that nothing follows them.
  last_object_ = nullptr;
  update_object_tree();
  update_recent_menu();
  update_presentation_controls();
  setWindowTitle(qs(m_.caption));
  view_update();
}

// ----- other commands -----

void Tv_vexor_98_main::start_button_click() {
  if (m_.fitting())
    m_.global_stop();
  else
    m_.global_start();
  refresh_labels();
}

// Asks for a description, then for one file per spectrum that takes measured data. Cancel at the
// description, or at the first file, leaves everything as it was.
void Tv_vexor_98_main::import_button_click() {
  auto a = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                m_.engine_settings::sample_description);
  if (!a) return;
  // The new description holds from the first file on: Cancel in the first
  // file dialog changes nothing.
  const auto take_description = [this, description = *a] {
    m_.engine_settings::sample_description = description;
    m_.sample_description_has_changed();
  };
  bool described = false;
  // Every import format of the spectrum window, preset with the spectrum's
  // last file and format; Cancel ends the whole import.
  const std::string filter = file_dialog_filter(import_format_table(spectrum_family::form_based));
  for (int i = 0; i < m_.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m_.the_spectra->spectrum(i);
    // Spectra whose import is switched off are passed over without a question.
    if (!s || !s->import_measured_data) continue;
    Tgeneric_y_field& e = *s->experiment;
    // A spectrum that has no format yet, with an index of 0 or less, starts with format 1; a
    // stored 3 stays 3.
    const int index = e.last_import_filter_index > 0 ? e.last_import_filter_index : 1;
    auto choice = user_interaction_service().open_file_of_type("Import measured data: " + s->object_name, filter,
                                                               e.last_import_file, index);
    if (!choice) {
      // Cancel before any file was chosen ends without a trace. Cancel at a later file ends the
      // loop, keeps what was imported so far and goes on to the update below.
      if (!described) return;
      break;
    }
    // exchange() returns the old value: false for the first file, which sets the description, and
    // true for the later ones, which skip it.
    if (!std::exchange(described, true)) take_description();
    // File and format are remembered before the import is tried, so after a failure the next
    // dialog opens with the same choice.
    e.last_import_file = choice->path;
    e.last_import_filter_index = choice->filter_index;
    // A failed file is reported and the loop goes on with the next spectrum.
    if (!s->import_measured_file(choice->path, choice->filter_index))
      show_error_message("The measured data of " + s->object_name + " were not imported from " +
                         choice->path + ".");
  }
  // Without a spectrum to import into, the description is all there is.
  if (!described) take_description();
  // The data are brought up to date once, after all files, and before the plot that is drawn from
  // them.
  m_.update_data();
  m_.update_plot();
  view_update();
}

// Makes the window on first use; null when the model has no workbook, which callers must test.
Tv_report_window* Tv_vexor_98_main::workbook_window_created() {
  if (!m_.program_workbook) return nullptr;
  if (!workbook_window_) {
    workbook_window_ = new Tv_report_window(*m_.program_workbook, this);
    // Closing deletes the window, and the next call makes another. The test above counts on
    // workbook_window_ being null by then.
    workbook_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  return workbook_window_;
}

void Tv_vexor_98_main::show_workbook() {
  if (!workbook_window_created()) return;
  // The workbook may have changed while its window was closed or hidden, so the grid is refreshed
  // before it is shown.
  workbook_window_->grid_update();
  workbook_window_->show();
  workbook_window_->raise();
}

void Tv_vexor_98_main::show_workbook_as_model_dialog(const std::string& hint) {
  if (Tv_report_window* w = workbook_window_created()) w->show_as_modal_dialog(qs(hint));
}

void Tv_vexor_98_main::show_message_board(bool show) {
  if (show)
    message_board_window_->show_in_new_window();
  else
    message_board_window_->hide();
}

void Tv_vexor_98_main::refresh_labels() {
  // Without the name of a view object the label shows the cursor position instead.
  view_object_name->setText(qs(m_.view_object_name.empty() ? m_.cursor_position_text : m_.view_object_name));
  deviation_label->setText(qs("Deviation: " + m_.deviation_string));
  rating_label->setText(qs(m_.rating));
  sample_label->setText(qs(m_.engine_settings::sample_description));
  // Set from the model's state and not by the click, so the caption is also right when a script
  // starts a fit or the fit ends by itself.
  start_button->setText(m_.fitting() ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void Tv_vexor_98_main::follow_model_window_state() {
  // setGeometry() and setVisible() can raise move and resize events, whose handlers write the
  // geometry to the model. The flag holds that back until the model's values have all been
  // applied.
  following_model_ = true;
  if (m_.window_width > 0 && m_.window_height > 0)
    setGeometry(m_.window_left, m_.window_top, m_.window_width, m_.window_height);
  setVisible(!m_.hidden);
  following_model_ = false;
}

void Tv_vexor_98_main::write_geometry_to_model() {
  if (following_model_) return;
  // geometry() leaves out the window frame, as setGeometry() does, so a stored position comes back
  // unchanged and does not creep by the height of the title bar.
  const QRect g = geometry();
  m_.window_left = g.left();
  m_.window_top = g.top();
  m_.window_width = g.width();
  m_.window_height = g.height();
}

void Tv_vexor_98_main::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  write_geometry_to_model();
}

void Tv_vexor_98_main::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  write_geometry_to_model();
}

void Tv_vexor_98_main::closeEvent(QCloseEvent* event) {
  // An engine serving automation belongs to its client: closing only hides it.
  if (m_.embedded) {
    // Records the closing in the model, so that a later wish to show the window is seen as a
    // change. The window object stays alive and can be shown again.
    m_.hidden = true;
    release_last_object();
    event->accept();
    return;
  }
  // The model may refuse, and the window then stays open with nothing released.
  if (!m_.close_query("", "")) {
    event->ignore();
    return;
  }
  release_last_object();
  message_board_window_->hide();
  // Closing the program closes every window it opened (the object windows,
  // the workbook, the views) and ends the program.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  event->accept();
  // Asked for explicitly, because make_engine_window_on_first_show() turns off Qt's habit of
  // ending the program with its last window.
  QCoreApplication::quit();
}

// Returns false when no main window is open, so a caller can treat the drop as not taken.
bool route_object_drop(const drag_source& source, QWidget* target, const QPoint& global_pos) {
  return drop_router && drop_router->route_drop_at(source, target, global_pos);
}

// The caller owns the window and must destroy it before the model, which the window's destructor
// still uses.
std::unique_ptr<Tv_vexor_98_main> open_engine_window(TVEXOR_98_main& model) {
  auto window = std::make_unique<Tv_vexor_98_main>(model);
  model.hidden = false;
  window->show();
  return window;
}

// Puts off making the window until the model wants to be visible. The hook keeps the addresses of
// both arguments, so both must stay where they are. The window's destructor clears the hook, so a
// second window made this way needs another call.
void make_engine_window_on_first_show(TVEXOR_98_main& model, std::unique_ptr<Tv_vexor_98_main>& window) {
  // An engine without a window, or with a hidden one, has to go on running when some dialog closes
  // as the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  TVEXOR_98_main* m = &model;
  std::unique_ptr<Tv_vexor_98_main>* w = &window;
  model.window_state_changed = [m, w] {
    // The hook is called on any change of the window state; it does nothing when a window exists
    // or the model is still hidden.
    if (*w || m->hidden) return;
    // The new window takes the hook over, which ends this function object:
    // from here on only the locals are used.
    TVEXOR_98_main* model = m;
    std::unique_ptr<Tv_vexor_98_main>* window = w;
    *window = std::make_unique<Tv_vexor_98_main>(*model);
    (*window)->follow_model_window_state();
  };
}
