#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/engine_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QScreen>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/gui/message_board_window.h"
#include "core/gui/qt_drawing_surface.h"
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
#include "core/program_settings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/data_factory.h"
#include "simulation/rtatr_spectrum.h"
#include "core/word_table.h"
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
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "optical_constants/material_list.h"
#include "layers/layer_stack_list.h"
#include "simulation/spectra_list.h"
#include "engine/tec5_settings.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "engine/parameter_fluctuation.h"

namespace {

const char* const not_built_tip = "Not available: this command is not built yet.";

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool designer(const TVEXOR_98_main& m) { return dynamic_cast<const TPallax_designer*>(&m) != nullptr; }

// The main window that routes drops of other windows, while one is open.
Tv_vexor_98_main* drop_router = nullptr;

// The stack and layer of a layer row dragged from a stack window ("running
// index, count"); source none for other data.
drag_source layer_row_of(TVEXOR_98_main& m, const QMimeData* data) {
  if (!data || !data->hasFormat(QStringLiteral("application/x-layer-parameters"))) return {};
  const QList<QByteArray> items = data->data(QStringLiteral("application/x-layer-parameters")).split(' ');
  bool ok = false;
  const int index = items.isEmpty() ? -1 : items[0].toInt(&ok);
  if (!ok || index < 0) return {};
  return layer_row_source(m, index);
}

std::string open_filter(const TVEXOR_98_main& m) {
  if (designer(m))
    return "QUOR configuration (*.oqd);;VEXOR (version 2) configuration (*.vx2);;All files (*)";
  return "VEXOR (version 2) configuration (*.vx2);;VEXOR_98 configuration (*.vx98);;All files (*)";
}

std::string save_filter(const TVEXOR_98_main& m) {
  if (designer(m)) return "QUOR configuration (*.oqd)";
  return "VEXOR configuration (this version) (*.vx2);;VEXOR 2.2 configuration (*.vx2);;"
         "VEXOR 2.0 configuration (*.vx2);;User-defined VEXOR version (*.vx2)";
}

// Translated captions of the list nodes.
std::string list_caption(const char* word) {
  if (translations) return translations->translation_nickname_as_default(word, language);
  return word;
}

}  // namespace

// ---------------------------------------------------------------------------
// object tree nodes

object_tree_node* qt_tree_node::add_child(const std::string& text, vexor_object* data) {
  if (!item_) return tree_.make_node(nullptr);
  auto* child = new QStandardItem(qs(text));
  child->setEditable(false);
  child->setData(QVariant::fromValue(static_cast<void*>(data)), object_tree_nodes::object_role);
  item_->appendRow(child);
  return tree_.make_node(child);
}

void qt_tree_node::set_text(const std::string& text) {
  if (item_) item_->setText(qs(text));
}

void qt_tree_node::delete_children() {
  if (!item_) return;
  for (int r = 0; r < item_->rowCount(); ++r) tree_.detach_below(item_->child(r));
  item_->removeRows(0, item_->rowCount());
}

bool qt_tree_node::expanded() const {
  return item_ && tree_.view() && tree_.view()->isExpanded(item_->index());
}

void qt_tree_node::set_expanded(bool e) {
  if (item_ && tree_.view()) tree_.view()->setExpanded(item_->index(), e);
}

object_tree_nodes::object_tree_nodes(QTreeView* view) : view_(view) {}

qt_tree_node* object_tree_nodes::make_node(QStandardItem* item) {
  nodes_.push_back(std::make_unique<qt_tree_node>(*this, item));
  if (item) item->setData(QVariant::fromValue(static_cast<void*>(nodes_.back().get())), node_role);
  return nodes_.back().get();
}

void object_tree_nodes::detach_below(QStandardItem* item) {
  if (!item) return;
  for (int r = 0; r < item->rowCount(); ++r) detach_below(item->child(r));
  if (auto* node = static_cast<qt_tree_node*>(item->data(node_role).value<void*>())) node->detach();
}

qt_tree_node* object_tree_nodes::reset() {
  for (int r = 0; r < model_.rowCount(); ++r) detach_below(model_.item(r));
  model_.clear();
  auto* root = new QStandardItem(QStringLiteral("Objects"));
  root->setEditable(false);
  model_.appendRow(root);
  return make_node(root);
}

vexor_object* object_tree_nodes::object_of(const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  return static_cast<vexor_object*>(index.data(object_role).value<void*>());
}

QStandardItem* object_tree_nodes::item_of(const vexor_object* object) const {
  if (!object) return nullptr;
  std::vector<QStandardItem*> todo;
  for (int r = 0; r < model_.rowCount(); ++r) todo.push_back(model_.item(r));
  while (!todo.empty()) {
    QStandardItem* it = todo.back();
    todo.pop_back();
    if (static_cast<vexor_object*>(it->data(object_role).value<void*>()) == object) return it;
    for (int r = 0; r < it->rowCount(); ++r) todo.push_back(it->child(r));
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// main view

page_canvas::page_canvas(Tv_vexor_98_main& window, TVEXOR_98_main& model)
    : QWidget(&window), window_(window), m_(model) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 220);
  setAcceptDrops(true);
}

QRect page_canvas::page_rect() const {
  QRect r = rect();
  if (m_.views && m_.views->scaling_mode() > 0 && m_.views->aspect_ratio() > 0.0f) {
    const double a = m_.views->aspect_ratio();
    if (static_cast<double>(r.width()) / std::max(1, r.height()) > a) {
      const int w = static_cast<int>(std::lround(a * r.height()));
      r = QRect((r.width() - w) / 2, 0, w, r.height());
    } else {
      const int h = static_cast<int>(std::lround(r.width() / a));
      r = QRect(0, (r.height() - h) / 2, r.width(), h);
    }
  }
  return r;
}

void page_canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (loading_configuration || !m_.views) return;
  TView_list* page = m_.views->current_page();
  const QRect r = page_rect();
  if (!page) {
    painter.fillRect(r, Qt::white);
    return;
  }
  painter.translate(r.topLeft());
  draw_view_page(*page, painter, r.width(), r.height());
}

QPoint page_canvas::page_point(const QPoint& p) {
  const QRect r = page_rect();
  pixel_factor_x = 0.0001f * static_cast<float>(r.width());
  pixel_factor_y = 0.0001f * static_cast<float>(r.height());
  return p - r.topLeft();
}

void page_canvas::mousePressEvent(QMouseEvent* e) {
  const QPoint p = page_point(e->position().toPoint());
  const Qt::KeyboardModifiers k = e->modifiers();
  window_.view_command.clear();
  window_.view_command_parameter.clear();
  shift_sector = false;
  const bool pages = m_.views->page_count() > 0;
  if ((k & Qt::ControlModifier) || drawing().tablet_ctrl_down) {
    if (pages && window_.lock_allows()) m_.views->edit_object_at(p.x(), p.y());
    window_.view_update();
  } else if ((k & Qt::AltModifier) && !(k & Qt::ShiftModifier)) {
    if (pages && window_.lock_allows()) m_.views->paste_object_at(p.x(), p.y());
    window_.view_update();
  } else if ((k & Qt::ShiftModifier) || drawing().tablet_shift_down || drawing().tablet_shift_alt_down) {
    shift_action = m_.vexor_password.empty();
    shift_sector = (k & Qt::AltModifier) != 0 || drawing().tablet_shift_alt_down;
    shift_start_x = p.x();
    shift_start_y = p.y();
  } else if (e->button() == Qt::RightButton) {
    if (window_.lock_allows()) window_.show_object_tree();
  } else {
    slider_action = true;
    m_.views->object_click(p.x(), p.y(), false);
    window_.process_view_command();
    window_.refresh_labels();
    update();
  }
}

void page_canvas::mouseMoveEvent(QMouseEvent* e) {
  if (display_blocked) return;
  const QPoint p = page_point(e->position().toPoint());
  if (shift_action) {
    if (m_.views->page_count() > 0)
      m_.views->shift_object(shift_start_x, shift_start_y, p.x(), p.y(), shift_sector);
    shift_start_x = p.x();
    shift_start_y = p.y();
    update();
  } else if (slider_action) {
    m_.views->object_click(p.x(), p.y(), true);
    update();
  } else {
    m_.views->cursor(p.x(), p.y());
    window_.refresh_labels();
  }
}

void page_canvas::mouseReleaseEvent(QMouseEvent* e) {
  if (shift_action) {
    const QPoint p = page_point(e->position().toPoint());
    if (m_.views->page_count() > 0)
      m_.views->shift_object(shift_start_x, shift_start_y, p.x(), p.y(), shift_sector);
    shift_action = false;
    update();
  }
  slider_action = false;
}

void page_canvas::mouseDoubleClickEvent(QMouseEvent*) { window_.flip_tablet_panel_state(); }

void page_canvas::dragEnterEvent(QDragEnterEvent* event) {
  // Tree drags end in the tree's own routing; stack windows' layer rows land here.
  if (layer_row_of(m_, event->mimeData()).source || event->mimeData()->hasFormat("application/x-optics-object"))
    event->acceptProposedAction();
}

void page_canvas::dragMoveEvent(QDragMoveEvent* event) {
  if (layer_row_of(m_, event->mimeData()).source || event->mimeData()->hasFormat("application/x-optics-object"))
    event->acceptProposedAction();
}

void page_canvas::dropEvent(QDropEvent* event) {
  const drag_source source = layer_row_of(m_, event->mimeData());
  if (!source.source) return;
  event->acceptProposedAction();
  window_.route_drop_at(source, this, mapToGlobal(event->position().toPoint()));
}

// ---------------------------------------------------------------------------
// the window

Tv_vexor_98_main::Tv_vexor_98_main(TVEXOR_98_main& model, QWidget* parent) : QMainWindow(parent), m_(model) {
  setObjectName(designer(m_) ? "QUOR_designer" : "VEXOR_98_main");
  setWindowTitle(qs(m_.caption));
  // Background uploads report on the main thread.
  cloud_uploads().set_finished_notify([] {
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
  embed_scroll->setWidgetResizable(true);
  embed_scroll->setFrameShape(QFrame::NoFrame);
  auto* embed_area = new QWidget;
  embed_scroll->setWidget(embed_area);
  embed_layout_->addWidget(embed_scroll, 1);
  embed_layout_ = new QVBoxLayout(embed_area);
  embed_layout_->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(left);
  splitter->addWidget(embed_host_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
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
  object_treeview->setModel(&tree->model());
  connect(object_treeview->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            if (!display_blocked && !syncing_tree_ && tree_shown())
              process_treeview_click(object_tree_nodes::object_of(index));
          });
  connect(object_treeview, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { process_treeview_click(object_tree_nodes::object_of(index)); });
  connect(main_view_button, &QPushButton::clicked, this, [this] { show_object_tree(); });

  view_object_name = new QLabel(this);
  deviation_label = new QLabel(this);
  rating_label = new QLabel(this);
  sample_label = new QLabel(this);
  statusBar()->addWidget(view_object_name, 1);
  statusBar()->addPermanentWidget(sample_label);
  statusBar()->addPermanentWidget(deviation_label);
  statusBar()->addPermanentWidget(rating_label);
  build_selected_graph_panel();

  message_board_window_ = std::make_unique<Tmessage_board>();
  build_menus();
  build_toolbar();
  build_tablet_panel();

  // The parameter animation steps on this timer while the model says so.
  parameter_animation_timer = new QTimer(this);
  parameter_animation_timer->setInterval(m_.parameter_animation_interval);
  connect(parameter_animation_timer, &QTimer::timeout, this, [this] {
    m_.parameter_animation_tick();
    view_update();
  });
  m_.parameter_animation_switched = [this](bool running, int interval) {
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
    if (!isVisible() || loading_configuration) return;
    refresh_labels();
    if (!tree_shown()) Image1->update();
  });
  redraw->start(500);

  m_.configuration_replaced = [this] { after_configuration_change(); };
  // Edits made in windows may add, delete, rename or reorder objects.
  m_.tree_edit_heard = [this] { sync_object_tree(); };
  m_.window_state_changed = [this] { follow_model_window_state(); };
  m_.show_workbook_as_model_dialog = [this](const std::string& hint) { show_workbook_as_model_dialog(hint); };
  m_.show_main_view = [this] { show_view(); };
  m_.leave_object_tree = [this] {
    if (tree_shown()) show_object_tree();
  };
  if (m_.program_workbook) m_.program_workbook->show_form = [this] { show_workbook(); };
  // The stopwatch of the script's clock commands and of the fits, hidden
  // until shown.
  the_clock = new TClock(this, &program_stopwatch());
  the_clock->setWindowFlag(Qt::Window);
  m_.clock_switched = [this] { the_clock->follow_stopwatch(); };
  update_object_tree();
  m_.update_menu();
  update_recent_menu();
  refresh_labels();
  if (m_.window_width > 0 && m_.window_height > 0)
    setGeometry(m_.window_left, m_.window_top, m_.window_width, m_.window_height);
  else
    resize(1100, 760);
  drop_router = this;
  // Term parameters dragged out of a term grid may land on any window.
  qApp->installEventFilter(this);
  // Video elements play on the page.
  install_video_player(Image1, [this] { return Image1->page_rect().topLeft(); });
  // Layer rows of stack windows dropped onto the grid of a page window.
  set_page_drop_handler(QStringLiteral("application/x-layer-parameters"),
                        [this](TView_list& page, int row, const QMimeData& data) {
                          drag_source source = layer_row_of(m_, &data);
                          if (!source.source) return false;
                          drop_target t;
                          t.kind = drop_target::control::grid;
                          t.window_object = &page;
                          t.row = row;
                          const bool taken = process_dragdrop(m_, source, t, 30, 30);
                          if (taken) view_update();
                          return taken;
                        });
  // Rows of the integral quantity list dragged onto pages.
  set_iq_row_drop_router([this](integral_quantity* quantity, QWidget* target, const QPoint& global) {
    drag_source source;
    source.quantity_row = true;
    source.quantity = quantity;
    return route_drop_at(source, target, global);
  });
}

Tv_vexor_98_main::~Tv_vexor_98_main() {
  qApp->removeEventFilter(this);
  m_.parameter_animation_switched = nullptr;
  m_.presentation_changed = nullptr;
  if (drop_router == this) {
    drop_router = nullptr;
    set_page_drop_handler({}, nullptr);
  }
  set_iq_row_drop_router(nullptr);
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

QAction* Tv_vexor_98_main::add(QMenu* menu, const QString& text, std::function<void()> action) {
  QAction* a = menu->addAction(text);
  connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
  return a;
}

QAction* Tv_vexor_98_main::unbuilt(QMenu* menu, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setEnabled(false);
  a->setToolTip(QString::fromUtf8(not_built_tip));
  a->setStatusTip(QString::fromUtf8(not_built_tip));
  return a;
}

void Tv_vexor_98_main::build_menus() {
  QMenuBar* bar = menuBar();
  auto redraw = [this] { view_update(); };

  File1 = bar->addMenu(QStringLiteral("File actions"));
  File1->setToolTipsVisible(true);
  QMenu* new_menu = File1->addMenu(QStringLiteral("New"));
  new_menu->setToolTipsVisible(true);
  add(new_menu, QStringLiteral("Start configuration"), [this] { start_configuration(); });
  add(new_menu, QStringLiteral("Empty configuration"), [this] { empty_configuration(); });
  add(new_menu, QStringLiteral("From database template"), [this] { from_database_template(); });
  add(new_menu, QStringLiteral("From Orvane website template"), [this] {
    release_last_object();
    if (auto* d = dynamic_cast<TPallax_designer*>(&m_))
      d->from_website_template();
    else
      load_website_template(m_, "vexor/", "template_overview.vx2", "___configuration_download.vx2");
    after_configuration_change();
  });
  add(File1, QStringLiteral("&Open..."), [this] { open_configuration(); })->setShortcut(QKeySequence::Open);
  add(File1, QStringLiteral("&Save"), [this] { save_configuration(); })->setShortcut(QKeySequence::Save);
  add(File1, QStringLiteral("Save &as..."), [this] { save_configuration_as(); });
  add(File1, QStringLiteral("Reload configuration"), [this] { reload_configuration(); });
  add(File1, QStringLiteral("Cloud (websites)"), [this] {
    Tcloud_access_dialog& sites = cloud_access_dialog();
    sites.my_boss = &m_;
    Tv_cloud_access_dialog dialog(sites, &m_, this);
    dialog.exec();
    after_configuration_change();
    setWindowTitle(qs(m_.caption));
  });
  add(File1, QStringLiteral("MySQL database"), [this] {
    // One configuration database window, kept while the main window lives.
    auto* w = findChild<config_db_window*>();
    if (!w) {
      w = new config_db_window(m_, this);
      w->setWindowFlag(Qt::Window);
    }
    w->show();
    w->raise();
  });
  QMenu* options = File1->addMenu(QStringLiteral("Options"));
  options->setToolTipsVisible(true);
  add(options, QStringLiteral("Password"), [this] {
    if (change_password(m_.vexor_password)) m_.data_changed = true;
  });
  add(options, QStringLiteral("Username"), [this] {
    if (auto a = user_interaction_service().input_box("Username", "Enter user name:", m_.username)) m_.username = *a;
  });
  add(options, QStringLiteral("Default home configuration"), [this] {
    std::string& home = program_wide_settings().default_home_configuration;
    if (auto a = user_interaction_service().input_box("Home configuration", "Enter path to home configuration: ",
                                                      home))
      home = *a;
  });
  add(options, QStringLiteral("Sample description"), [this] {
    if (auto a = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                      m_.engine_settings::sample_description)) {
      m_.engine_settings::sample_description = *a;
      m_.sample_description_has_changed();
      refresh_labels();
    }
  });
  QAction* merge = add(options, QStringLiteral("Merge sample name and index"),
                       [this] { m_.merge_sample_name_and_index = !m_.merge_sample_name_and_index; });
  merge->setCheckable(true);
  merge->setChecked(m_.merge_sample_name_and_index);
  add(options, QStringLiteral("Trusted folders"), [this] {
    trusted_folders_dialog dialog(this);
    dialog.exec();
  });
  QMenu* automation = options->addMenu(QStringLiteral("Automation"));
  add(automation, QStringLiteral("Set script to be executed after loading"),
      [this] { m_.script_operations().set_after_loading_script(); });
  QMenu* acquisition = options->addMenu(QStringLiteral("Data acquisition"));
  QAction* save_acquired = add(acquisition, QStringLiteral("Save acquired spectra"),
                               [this] { m_.save_acquired_spectra = !m_.save_acquired_spectra; });
  QAction* acquire_at_steps = add(acquisition, QStringLiteral("Acquire spectra at automation steps"),
                                  [this] { m_.automation_acquire = !m_.automation_acquire; });
  QAction* fit_after_acquire = add(acquisition, QStringLiteral("Start fit after acquiring new spectra"),
                                   [this] { m_.start_fit_after_acquire = !m_.start_fit_after_acquire; });
  for (QAction* a : {save_acquired, acquire_at_steps, fit_after_acquire}) a->setCheckable(true);
  // The check marks follow the configuration (a loaded one sets them anew).
  connect(acquisition, &QMenu::aboutToShow, this, [this, save_acquired, acquire_at_steps, fit_after_acquire] {
    save_acquired->setChecked(m_.save_acquired_spectra);
    acquire_at_steps->setChecked(m_.automation_acquire);
    fit_after_acquire->setChecked(m_.start_fit_after_acquire);
  });
  QMenu* tec5 = acquisition->addMenu(QStringLiteral("Tec5"));
  add(tec5, QStringLiteral("Set initialization mode"), [] { set_tec5_ini_mode(); });
  add(tec5, QStringLiteral("Set default ini file"), [] { set_tec5_default_ini_file(); });
  add(tec5, QStringLiteral("Set ini file specific for this configuration"), [this] {
    if (set_tec5_specific_ini_file()) m_.data_changed = true;
  });
  add(options, QStringLiteral("Toolbar"), [this] { edit_toolbar(); });
  QMenu* fit_options = options->addMenu(QStringLiteral("Fit"));
  fit_options->setToolTipsVisible(true);
  add_fit_menu_entries(m_, this, fit_options, options, nullptr);
  add_external_fit_entries(fit_options);
  add(options, QStringLiteral("Rating"), [this] { edit_rating(); });
  add(options, QStringLiteral("Show rating settings"), [this] { show_rating_settings(); });
  QMenu* appearance = options->addMenu(QStringLiteral("Appearance"));
  appearance->setToolTipsVisible(true);
  build_option_menus(options, appearance);
  Statusbar1 = add(appearance, QStringLiteral("Statusbar"), [this] {
    statusBar()->setVisible(Statusbar1->isChecked());
    m_.statusbar_visible = Statusbar1->isChecked();
  });
  Statusbar1->setCheckable(true);
  Statusbar1->setChecked(m_.statusbar_visible);
  QAction* auto_update = add(appearance, QStringLiteral("Automatic update after loading"), [] {
    program_wide_settings().automatic_update_after_loading = !program_wide_settings().automatic_update_after_loading;
  });
  auto_update->setCheckable(true);
  auto_update->setChecked(program_wide_settings().automatic_update_after_loading);
  add_appearance_entries(appearance);
  add_text_entries(appearance);
  QMenu* optical_model = options->addMenu(QStringLiteral("Optical model"));
  add(optical_model, QStringLiteral("Set minimum value for gamma in OJL models"), [this] { set_minimum_ojl_gamma(); });
  QMenu* board = options->addMenu(QStringLiteral("Message board"));
  add(board, QStringLiteral("Show"), [this] { show_message_board(true); });
  add(board, QStringLiteral("Hide"), [this] { show_message_board(false); });
  QAction* ask = add(options, QStringLiteral("Do not ask if the user really wants to exit"), [] {
    program_wide_settings().do_not_ask_if_exit = !program_wide_settings().do_not_ask_if_exit;
  });
  ask->setCheckable(true);
  ask->setChecked(program_wide_settings().do_not_ask_if_exit);
  QMenu* debug = options->addMenu(QStringLiteral("Debug info"));
  add(debug, QStringLiteral("On"), [] { debug_info_in_message_board = read_debug_info = true; });
  add(debug, QStringLiteral("Off"), [] { debug_info_in_message_board = read_debug_info = false; });
  QMenu* report = File1->addMenu(QStringLiteral("report"));
  report->setToolTipsVisible(true);
  add(report, QStringLiteral("Configuration information"), [this] { configuration_information(); });
  add(report, QStringLiteral("views to PDF file"), [this] { save_all_views_as_pdf(); });
  add(report, QStringLiteral("Object data to workbook"), [this] { m_.object_data_to_workbook(); });
  add(File1, QStringLiteral("Exit"), [this] { close(); });
  if (auto* d = dynamic_cast<TPallax_designer*>(&m_)) build_presentation_menu(*d);
  File1->addSeparator();
  for (int k = 0; k < 6; ++k) recent_entries.push_back(add(File1, QStringLiteral("---"), [this, k] { load_recent(k); }));

  Objects1 = bar->addMenu(QStringLiteral("&Objects"));
  auto show_list = [this](auto get) {
    return [this, get] {
      if (!lock_allows()) return;
      if (vexor_object* o = get()) o->show_in_new_window();
    };
  };
  add(Objects1, QStringLiteral("&Materials"), show_list([this] { return static_cast<vexor_object*>(m_.the_df_list.get()); }));
  add(Objects1, QStringLiteral("&Spectra"), show_list([this] { return static_cast<vexor_object*>(m_.the_spectra.get()); }));
  add(Objects1, QStringLiteral("&Fit parameters"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_fit_parameters.get()); }));
  add(Objects1, QStringLiteral("Distributions"),
      show_list([this] { return static_cast<vexor_object*>(m_.distributions.get()); }));
  add(Objects1, QStringLiteral("Layer stacks"), show_list([this] { return static_cast<vexor_object*>(m_.stacks.get()); }));
  add(Objects1, QStringLiteral("Master parameters"),
      show_list([this] { return static_cast<vexor_object*>(m_.masters.get()); }));
  add(Objects1, QStringLiteral("Views"), show_list([this] { return static_cast<vexor_object*>(m_.views.get()); }));
  add(Objects1, QStringLiteral("Fit parameter sets"),
      show_list([this] { return static_cast<vexor_object*>(m_.fp_sets.get()); }));
  add(Objects1, QStringLiteral("Spectrometers"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_spectrometers.get()); }));
  add(Objects1, QStringLiteral("Optical functions"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_functions.get()); }));
  add(Objects1, QStringLiteral("Special computations"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_special_computations.get()); }));
  add(Objects1, QStringLiteral("Message board"), [this] {
    if (lock_allows()) show_message_board(true);
  });

  QMenu* range = bar->addMenu(QStringLiteral("&Range"));
  range->setToolTipsVisible(true);
  add(range, QStringLiteral("&Range"), [this] {
    m_.set_global_range();
    view_update();
  });
  QMenu* fit = bar->addMenu(QStringLiteral("&Fit"));
  add(fit, QStringLiteral("&Start"), [this] {
    if (!m_.fitting()) m_.global_start();
    refresh_labels();
  });
  add(fit, QStringLiteral("St&op"), [this] {
    m_.global_stop();
    refresh_labels();
  });
  QMenu* fp_set = fit->addMenu(QStringLiteral("Fit &parameter set"));
  add(fp_set, QStringLiteral("&Load"), [this] {
    if (auto f = user_interaction_service().open_file("Load fit parameter set",
                                                      "Fit parameter sets (*.fps *.fp2 *.fp);;All files (*)", "")) {
      m_.load_fit_parameter_set(*f);
      m_.update_data();
      view_update();
    }
  });
  add(fp_set, QStringLiteral("&Store"), [this] {
    if (auto f = user_interaction_service().save_file("Store fit parameter set",
                                                      "Fit parameter sets (*.fps);;All files (*)", ""))
      m_.store_fit_parameter_set(*f);
  });

  Actions1 = bar->addMenu(QStringLiteral("Actions"));
  Actions1->setToolTipsVisible(true);
  // "&Acquire" is kept hidden, as the toolbar's button does the same.
  add(Actions1, QStringLiteral("&Acquire"), [this] { acquire_new_spectra(); })->setVisible(false);
  add(Actions1, QStringLiteral("&Copy to clipboard"), [this] { copy_to_clipboard(); });
  add(Actions1, QStringLiteral("Copy bitmap"), [this] { copy_bitmap(); });
  add(Actions1, QStringLiteral("Save bitmap"), [this] { save_bitmap(); });
  add(Actions1, QStringLiteral("Save view as PDF"), [this] { save_view_as_pdf(); });
  add(Actions1, QStringLiteral("Save all views in one PDF"), [this] { save_all_views_as_pdf(); });
  add(Actions1, QStringLiteral("Print"), [this] { print_view(); })->setShortcut(QKeySequence::Print);
  View1 = Actions1->addMenu(QStringLiteral("View"));
  View1->setToolTipsVisible(true);
  add(View1, QStringLiteral("Edit current view"), [this] {
    if (lock_allows()) m_.views->edit_current_view();
  });
  for (const char* type : {"Lines", "Text view", "Metafile view", "Workbook graph (columns)",
                           "Workbook graph (rows)", "Jump to configuration"}) {
    static const std::map<std::string, std::string> captions{
        {"Lines", "Add lines"},
        {"Text view", "Add text line"},
        {"Metafile view", "Add metafile view"},
        {"Workbook graph (columns)", "Add workbook display (columns)"},
        {"Workbook graph (rows)", "Add workbook display (rows)"},
        {"Jump to configuration", "Add jump"}};
    const QString caption = qs(captions.at(type));
    if (object_types().knows(view_element_family, type)) {
      add(View1, caption, [this, t = std::string(type)] {
        m_.views->add_view_object(t);
        view_update();
      });
    } else {
      unbuilt(View1, caption);
    }
  }
  add(View1, QStringLiteral("Create view of spectra"), [this] {
    m_.views->create_view_of_spectra();
    m_.views->select_first_field();
    update_object_tree();
    view_update();
  });
  add(View1, QStringLiteral("Create view of optical constants"), [this] {
    m_.views->create_view_of_optical_constants();
    m_.views->select_first_field();
    update_object_tree();
    view_update();
  });
  add(View1, QStringLiteral("Autoscale view graphs"), [this] {
    m_.views->autoscale_fields();
    view_update();
  });
  add(View1, QStringLiteral("Snap to grid points"), [this] {
    m_.views->snap_to_grids();
    view_update();
  });
  add(View1, QStringLiteral("Repair current view"), [this] {
    m_.views->repair();
    view_update();
  });
  add(View1, QStringLiteral("Open external view"), [this] { open_external_view(); });
  add(View1, QStringLiteral("Show presentation"), [this] { show_presentation(); });
  add(View1, QStringLiteral("Next view"), [this] { show_next_view(); });
  add(View1, QStringLiteral("Previous view"), [this] { show_previous_view(); });
  QMenu* fit_settings = Actions1->addMenu(QStringLiteral("Fit settings"));
  add(fit_settings, QStringLiteral("Freeze all fit parameters"), [this] { m_.the_fit_parameters->freeze_all(); });
  add_fit_menu_entries(m_, this, nullptr, nullptr, Actions1);
  add_fit_setting_entries(fit_settings, Actions1);
  add(Actions1, QStringLiteral("Parameter animation"), [this] { parameter_animation(); });
  add(Actions1, QStringLiteral("Repeat parameter animation"), [this] { m_.repeat_parameter_animation(); });
  add(Actions1, QStringLiteral("Arrange spectra windows and layer stacks"),
      [this] { arrange_spectra_windows_and_layer_stacks(); });
  QMenu* spectra_menu = Actions1->addMenu(QStringLiteral("Spectra"));
  add(spectra_menu, QStringLiteral("Show spectra windows"), [this] { m_.show_spectra(); });
  add(spectra_menu, QStringLiteral("Hide spectra windows"), [this] { m_.hide_spectra(); });
  QMenu* spectra_import = spectra_menu->addMenu(QStringLiteral("Import"));
  QMenu* spectra_export = spectra_menu->addMenu(QStringLiteral("Export"));
  add_tool_menu_entries(m_, Actions1, spectra_import, spectra_export, [this] {
    refresh_labels();
    view_update();
  });
  add_customer_database_menu_entries(m_, this, spectra_import, spectra_export, options, [this] {
    refresh_labels();
    view_update();
  });
  add_spectra_entries(spectra_menu);
  add(Actions1, QStringLiteral("Clear error messages"), [] { error_messages_clear(); });
  add(Actions1, QStringLiteral("Recover script execution"), [this] { m_.script_operations().recover_script_execution(); });
  add(Actions1, QStringLiteral("Update"), [this, redraw] {
    m_.update_data();
    redraw();
  });

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  tools->setToolTipsVisible(true);
  add(tools, QStringLiteral("Data Factory"), [this] {
    if (!y_field1_) {
      y_field1_ = std::make_unique<Ty_field1>();
      y_field1_->owner = &m_;
    }
    y_field1_->show();
  });
  QMenu* hidden_help = bar->addMenu(QStringLiteral("Help"));
  hidden_help->menuAction()->setVisible(false);
  add_tool_entries(tools, hidden_help);

  QMenu* snapshots = bar->addMenu(QStringLiteral("Snapshot"));
  add(snapshots, QStringLiteral("Snapshot"), [this] { m_.history_snapshot(); });
  add(snapshots, QStringLiteral("Last snapshot"), [this] { m_.back_to_last_snapshot(); });
  add(snapshots, QStringLiteral("Snapshot history"), [this] { show_configuration_history(); });

  add_help_entries(bar->addMenu(QStringLiteral("?")));
}

void Tv_vexor_98_main::acquire_new_spectra() {
  m_.automation_target().acquire_spectra();
  view_update();
}

void Tv_vexor_98_main::build_toolbar() {
  Panel2 = addToolBar(QStringLiteral("Toolbar"));
  Panel2->setMovable(false);
  // The button carries no action of its own: disabled, its tip says where
  // a method (a configuration) is opened.
  method_button_ = Panel2->addAction(QStringLiteral("Method"));
  method_button_->setEnabled(false);
  method_button_->setToolTip(QStringLiteral("No action of its own: a method (configuration) is opened with File actions > Open"));
  acquire_button = Panel2->addAction(QStringLiteral("Acquire"), this, [this] { acquire_new_spectra(); });
  acquire_button->setToolTip(QStringLiteral("Acquire new spectra"));
  import_button = Panel2->addAction(QStringLiteral("Import"), this, [this] { import_button_click(); });
  import_button->setToolTip(QStringLiteral("Import measured spectra"));
  start_button = Panel2->addAction(QStringLiteral("Start"), this, [this] { start_button_click(); });
  start_button->setToolTip(QStringLiteral("Start the automatic fit"));
  the_export_button = Panel2->addAction(QStringLiteral("Export"), this, [this] { export_button_click(); });
  the_export_button->setToolTip(QStringLiteral("Export the results of the fit to the workbook"));
  Panel2->addSeparator();
  workbook_button = Panel2->addAction(QStringLiteral("Workbook"), this, [this] { show_workbook(); });
  workbook_button->setToolTip(QStringLiteral("Open the workbook"));
  view_button = Panel2->addAction(QStringLiteral("View"), this, [this] { show_next_view(); });
  view_button->setToolTip(QStringLiteral("Jump to next view"));
  autoscale_button = Panel2->addAction(QStringLiteral("Autoscale"), this, [this] {
    m_.views->autoscale_fields();
    view_update();
  });
  autoscale_button->setToolTip(QStringLiteral("Autoscale all graphs in the current view"));
  // The presentation's page selector and step buttons sit in the middle.
  auto* spacer = new QWidget(Panel2);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer);
  presentation_previous = Panel2->addAction(QStringLiteral("<"), this, [this] { m_.presentation_previous(); });
  presentation_previous->setToolTip(QStringLiteral("Previous presentation page"));
  presentation_pages = new QComboBox(Panel2);
  presentation_pages->setObjectName(QStringLiteral("presentation_pages"));
  presentation_pages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  presentation_pages->setMinimumContentsLength(16);
  presentation_pages_action_ = Panel2->addWidget(presentation_pages);
  connect(presentation_pages, &QComboBox::activated, this, [this](int index) { m_.presentation_select(index); });
  presentation_next = Panel2->addAction(QStringLiteral(">"), this, [this] { m_.presentation_next(); });
  presentation_next->setToolTip(QStringLiteral("Next presentation page"));
  auto* spacer2 = new QWidget(Panel2);
  spacer2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer2);
  menu_button = Panel2->addAction(QStringLiteral("Menu"), this, [this] {
    if (menuBar()->isVisible()) {
      menuBar()->setVisible(false);
    } else if (lock_allows()) {
      menuBar()->setVisible(true);
    }
  });
  arrange_toolbar_buttons();
  update_presentation_controls();
}

void Tv_vexor_98_main::arrange_toolbar_buttons() {
  method_button_->setVisible(m_.toolbar_method);
  acquire_button->setVisible(m_.toolbar_acquire);
  import_button->setVisible(m_.toolbar_import);
  start_button->setVisible(m_.toolbar_start);
  the_export_button->setVisible(m_.toolbar_export);
  workbook_button->setVisible(m_.toolbar_workbook);
  view_button->setVisible(m_.toolbar_view);
  autoscale_button->setVisible(m_.toolbar_autoscale);
  menu_button->setVisible(m_.toolbar_menu);
}

// ----- object tree -----

void Tv_vexor_98_main::update_object_tree() {
  release_last_object();
  m_.object_tree = tree->reset();
  m_.update_object_tree();
  decorate_list_captions();
  object_treeview->expand(tree->model().index(0, 0));
}

void Tv_vexor_98_main::sync_object_tree() {
  if (!tree || syncing_tree_) return;
  // The tree is built anew from the model, which alone knows what was added,
  // deleted, renamed or moved; what the person opened and picked stays.
  std::vector<const vexor_object*> expanded;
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
  const int scrolled = object_treeview->verticalScrollBar()->value();
  syncing_tree_ = true;
  m_.object_tree = tree->reset();
  m_.update_object_tree();
  decorate_list_captions();
  object_treeview->expand(tree->model().index(0, 0));
  for (const vexor_object* o : expanded)
    if (QStandardItem* it = tree->item_of(o)) object_treeview->expand(it->index());
  // The embedded window's object keeps its node picked.
  const vexor_object* picked = last_object_ && embedded_ ? last_object_ : current;
  if (QStandardItem* it = tree->item_of(picked)) object_treeview->setCurrentIndex(it->index());
  object_treeview->verticalScrollBar()->setValue(scrolled);
  syncing_tree_ = false;
  // An object deleted with its window: the pane is emptied.
  if (last_object_ && !embedded_) release_last_object();
}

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
    if (!item) continue;
    item->setText(qs(list_caption(word)));
    QFont f = item->font();
    f.setBold(list == m_.the_df_list.get() || list == m_.stacks.get() || list == m_.the_spectra.get());
    item->setFont(f);
  }
}

void Tv_vexor_98_main::fit_tree_width() {
  // The tree is as wide as its longest shown name (a quarter of the client
  // area at least, half of it at most); the splitter moves it from there.
  const int client = std::max(4, client_->width());
  object_treeview->resizeColumnToContents(0);
  const int names = object_treeview->header()->sectionSize(0) +
                    2 * object_treeview->frameWidth() + object_treeview->verticalScrollBar()->sizeHint().width() + 8;
  const int wanted = std::max({client / 4, names, left_pane_->minimumSizeHint().width()});
  const int tree_width = std::min(wanted, client / 2);
  splitter_->setSizes({tree_width, std::max(1, client - tree_width)});
}

bool Tv_vexor_98_main::tree_shown() const { return client_->currentWidget() == tree_page_; }

void Tv_vexor_98_main::show_object_tree() {
  if (!tree_shown()) {
    client_->setCurrentWidget(tree_page_);
    statusBar()->setVisible(false);
    fit_tree_width();
    Panel4->clear();
    const QModelIndex current = object_treeview->currentIndex();
    if (current.isValid()) process_treeview_click(object_tree_nodes::object_of(current));
  } else {
    release_last_object();
    client_->setCurrentWidget(Image1);
    statusBar()->setVisible(Statusbar1->isChecked());
    m_.update_data();
    view_update();
  }
}

void Tv_vexor_98_main::release_last_object() {
  if (embedded_) {
    embed_layout_->removeWidget(embedded_);
    embedded_->hide();
    embedded_->setParent(nullptr);
  }
  // A window deleted meanwhile (its object went with it) is not touched.
  if (last_object_ && embedded_) last_object_->hide();
  embedded_ = nullptr;
  last_object_ = nullptr;
  if (Panel4) Panel4->clear();
}

void Tv_vexor_98_main::process_treeview_click(vexor_object* object) {
  if (!object || object == static_cast<vexor_object*>(&m_)) return;
  release_last_object();
  object->borderstyle = window_border_style::none;
  object->show();
  auto* w = dynamic_cast<QWidget*>(object->window());
  if (!w) return;
  w->setParent(embed_host_, Qt::Widget);
  embed_layout_->addWidget(w, 1);
  w->show();
  embedded_ = w;
  last_object_ = object;
  Panel4->setText(qs(object->object_name));
}

// ----- drag and drop -----

drag_source Tv_vexor_98_main::dragged_source(const QModelIndex& index) {
  if (!index.isValid()) return {};
  const QModelIndex parent = index.parent();
  return drag_source_of(m_, object_tree_nodes::object_of(index), object_tree_nodes::object_of(parent),
                        index.data().toString().toStdString(), index.row());
}

bool Tv_vexor_98_main::route_drop_at(const drag_source& source, QWidget* target, const QPoint& global_pos) {
  drop_target t;
  if (target) {
    // The control: a slider window, a grid (its header is row 0), a label or a window.
    QWidget* w = target;
    if (qobject_cast<Tslider*>(target->window())) {
      t.kind = drop_target::control::slider;
      w = nullptr;
    }
    while (w && !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w) && !qobject_cast<QLabel*>(w) &&
           !dynamic_cast<Tv_generic_vexor_object*>(w) && !dynamic_cast<page_canvas*>(w))
      w = w->parentWidget();
    if (auto* canvas = dynamic_cast<page_canvas*>(w)) {
      // The page image: the drop lands on the current page at the mouse
      // (in page pixels).
      t.kind = drop_target::control::page_image;
      t.window_object = m_.views ? m_.views->current_page() : nullptr;
      const QRect r = canvas->page_rect();
      pixel_factor_x = 0.0001f * static_cast<float>(r.width());
      pixel_factor_y = 0.0001f * static_cast<float>(r.height());
      const QPoint local = w->mapFromGlobal(global_pos) - r.topLeft();
      const bool taken = process_dragdrop(m_, source, t, local.x(), local.y());
      if (taken) view_update();
      return taken;
    }
    if (auto* header = qobject_cast<QHeaderView*>(w)) {
      t.kind = drop_target::control::grid;
      t.row = header->orientation() == Qt::Horizontal ? 0 : -1;
      w = header->parentWidget();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      t.kind = drop_target::control::grid;
      const QModelIndex at = view->indexAt(view->viewport()->mapFromGlobal(global_pos));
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
        t.window_object = window->my_nv_object;
        break;
      }
  }
  const QPoint local = target ? target->mapFromGlobal(global_pos) : QPoint();
  const bool taken = process_dragdrop(m_, source, t, local.x(), local.y());
  if (taken) view_update();
  return taken;
}

bool Tv_vexor_98_main::eventFilter(QObject* watched, QEvent* event) {
  if (term_parameters_dropped(watched, event)) return true;
  if (watched == object_treeview->viewport()) {
    if (material_dropped_on_tree(event)) return true;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      drag_index_ = e->button() == Qt::LeftButton ? object_treeview->indexAt(e->position().toPoint()) : QModelIndex();
    } else if (event->type() == QEvent::MouseMove && drag_index_.isValid()) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->buttons() & Qt::LeftButton) {
        const drag_source source = dragged_source(drag_index_);
        drag_index_ = QModelIndex();
        if (source.source) {
          auto* drag = new QDrag(object_treeview);
          auto* data = new QMimeData;
          data->setData(QStringLiteral("application/x-optics-object"), QByteArray());
          drag->setMimeData(data);
          drag->exec(Qt::LinkAction | Qt::CopyAction);
          // The drop goes to whatever lies under the mouse where the drag ended.
          const QPoint at = QCursor::pos();
          route_drop_at(source, QApplication::widgetAt(at), at);
        }
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      drag_index_ = QModelIndex();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ----- main view -----

void Tv_vexor_98_main::view_update() {
  if (external_view_) external_view_->update();
  refresh_labels();
  if (m_.views->page_count() == 0) {
    Image1->update();
    return;
  }
  Image1->update();
}

void Tv_vexor_98_main::show_next_view() {
  const int n = m_.views->page_count();
  const int r = m_.views->grid_row;
  if (r < 1 || r > n) return;
  const int next = r == n ? 1 : r + 1;
  if (!m_.views->ok_to_show_view(next - 1)) return;
  m_.views->grid_row = next;
  m_.update_plot();
  m_.view_object_name.clear();
  m_.views->select_first_field();
  view_update();
}

void Tv_vexor_98_main::show_previous_view() {
  const int n = m_.views->page_count();
  const int r = m_.views->grid_row;
  if (r < 1 || r > n) return;
  const int previous = r == 1 ? n : r - 1;
  if (!m_.views->ok_to_show_view(previous - 1)) return;
  m_.views->grid_row = previous;
  m_.update_plot();
  m_.view_object_name.clear();
  m_.views->select_first_field();
  view_update();
}

void Tv_vexor_98_main::process_view_command() {
  // Elements leave their command in the model.
  if (view_command.empty()) view_command = m_.view_command;
  if (view_command_info.empty()) view_command_info = m_.view_command_info;
  m_.view_command.clear();
  m_.view_command_info.clear();
  const std::string c = view_command;
  if (c == "Automation") {
    m_.toggle_automation_timer();
  } else if (c == "Start button action") {
    start_button_click();
  } else if (c.size() > 5 && c.rfind("Load ", 0) == 0) {
    const std::string file = c.substr(5);
    if (std::filesystem::exists(file)) {
      load_configuration(file);
    } else {
      user_interaction_service().show_message(
          "VEXOR", "Error: the wanted configuration file \n\r" + file + "\n\rcould not be found.",
          message_kind::error);
    }
  } else if (c.rfind("SQL_load", 0) == 0) {
    // A configuration from the configuration database, left in a file.
    if (process_sql_load_command(m_, c)) {
      view_command_info = m_.view_command_info;
      m_.view_command_info.clear();
      after_configuration_change();
    }
  } else if (c.rfind("Shellexecute ", 0) == 0) {
    // The file (or web address) opens in the desktop's program for it; no
    // shell ever sees the text.
    const std::string target = c.substr(13);
    const QString t = qs(target);
    const bool address = t.startsWith("http://", Qt::CaseInsensitive) || t.startsWith("https://", Qt::CaseInsensitive);
    if (const std::string refusal = m_.external_file_refusal(target); !refusal.empty()) {
      message_board_message(refusal);
      user_interaction_service().show_message("VEXOR", refusal, message_kind::error);
    } else if (!QDesktopServices::openUrl(address ? QUrl(t) : QUrl::fromLocalFile(t)))
      user_interaction_service().show_message("VEXOR", "Error processing the command below:\n\r" + c,
                                              message_kind::error);
  } else if (c == "Variation") {
    m_.run_parameter_variation();
    view_update();
  } else if (c == "Fluctuation") {
    Repeatparameterfluctuation1Click(m_);
    view_update();
  } else if (c == "Acquire") {
    m_.automation_target().acquire_spectra();
    view_update();
  } else if (c == "Animation") {
    m_.repeat_parameter_animation();
  } else if (c == "Next presentation page") {
    m_.presentation_next();
  } else if (c == "Previous presentation page") {
    m_.presentation_previous();
  } else if (c == "Presentation start") {
    m_.presentation_start();
  }
  if (!view_command_info.empty()) {
    m_.caption = view_command_info;
    setWindowTitle(qs(view_command_info));
  }
  view_command.clear();
  view_command_parameter.clear();
  view_command_info.clear();
}

void Tv_vexor_98_main::activate_next_active_grid() {
  if (!m_.active_view_object())
    m_.views->find_first_active_grid();
  else
    m_.views->find_next_active_grid(m_.active_view_object());
  view_update();
}

// ----- keys -----

bool Tv_vexor_98_main::lock_allows() { return check_password(m_.vexor_password); }

bool Tv_vexor_98_main::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers k = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  if (k == Qt::AltModifier || k == Qt::ControlModifier) return false;
  generic_view* element = m_.active_view_object();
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
      return false;
    case Qt::Key_C:
    case Qt::Key_K: activate_next_active_grid(); return true;
    case Qt::Key_E:
      if (lock_allows()) m_.views->edit_current_view();
      return true;
    case Qt::Key_F: start_button_click(); return true;
    case Qt::Key_G:
      if (lock_allows() && !m_.fitting()) {
        m_.views->snap_to_grids();
        view_update();
      }
      return true;
    case Qt::Key_H:
      if (lock_allows() && !m_.fitting()) m_.go_home();
      return true;
    case Qt::Key_M:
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
      if (lock_allows()) {
        Statusbar1->setChecked(!Statusbar1->isChecked());
        statusBar()->setVisible(Statusbar1->isChecked() && !tree_shown());
        m_.statusbar_visible = Statusbar1->isChecked();
      }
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
  if (!process_key_input(event->key(), event->modifiers())) QMainWindow::keyPressEvent(event);
}

// ----- file commands -----

bool Tv_vexor_98_main::load_configuration(const std::string& file_name) {
  release_last_object();
  const bool ok = m_.load_configuration_file(file_name);
  if (ok) {
    m_.history_snapshot();
    m_.insert_old_filename(file_name);
  }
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
  if (m_.configuration_file.empty()) {
    save_configuration_as();
    return;
  }
  if (m_.save_configuration_file(m_.configuration_file, 1)) {
    m_.history_snapshot();
    m_.insert_old_filename(m_.configuration_file);
    update_recent_menu();
    setWindowTitle(qs(m_.caption));
  }
}

void Tv_vexor_98_main::save_configuration_as() {
  m_.save_workbook = true;
  m_.save_batch_window = true;
  auto choice = user_interaction_service().save_file_of_type("Save configuration", save_filter(m_),
                                                             m_.configuration_file, 1);
  if (!choice) return;
  if (m_.save_configuration_file(choice->path, choice->filter_index)) {
    m_.configuration_file = choice->path;
    m_.history_snapshot();
    m_.insert_old_filename(choice->path);
    update_recent_menu();
    setWindowTitle(qs(m_.caption));
  }
}

void Tv_vexor_98_main::load_recent(int k) {
  if (k < 0 || k >= static_cast<int>(m_.filenames.size())) return;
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
  if (!template_present(file)) return;
  if (user_interaction_service().confirm(
          "VEXOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    load_configuration(file);
}

void Tv_vexor_98_main::empty_configuration() {
  const std::string file = file_in_executable_directory(designer(m_) ? "new.oqd" : "new.vx2");
  if (!template_present(file)) return;
  if (user_interaction_service().confirm(
          "VEXOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)", false))
    load_configuration(file);
}

void Tv_vexor_98_main::reload_configuration() {
  if (!m_.configuration_file.empty()) load_configuration(m_.configuration_file);
}

void Tv_vexor_98_main::after_configuration_change() {
  // The lists were replaced: the embedded window went with its object.
  embedded_ = nullptr;
  last_object_ = nullptr;
  update_object_tree();
  update_recent_menu();
  update_presentation_controls();
  setWindowTitle(qs(m_.caption));
  view_update();
}

// ----- view output -----

void Tv_vexor_98_main::save_view_as_pdf() {
  auto f = user_interaction_service().save_file("Save view as PDF", "PDF document (*.pdf)", "");
  if (!f) return;
  const QRect r = Image1->page_rect();
  output_view_to_pdf(m_, m_.views->grid_row, *f, static_cast<double>(r.width()) / std::max(1, r.height()));
}

void Tv_vexor_98_main::save_all_views_as_pdf() {
  if (m_.views->page_count() == 0) return;
  auto f = user_interaction_service().save_file("Save all views in one PDF", "PDF document (*.pdf)", "");
  if (!f) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  const bool ok = output_all_views_to_pdf(m_, *f, &error);
  QApplication::restoreOverrideCursor();
  if (!ok) show_error_message(error);
}

void Tv_vexor_98_main::save_bitmap() {
  auto f = user_interaction_service().save_file("Save bitmap", "Jpeg file (*.jpg);;PNG file (*.png)", "");
  if (!f) return;
  std::string message;
  if (!save_view_to_picture(m_, *f, Image1->page_rect().size(), &message)) show_error_message(message);
}

void Tv_vexor_98_main::copy_to_clipboard() {
  const QByteArray svg = view_svg(m_, Image1->page_rect().size());
  if (svg.isEmpty()) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/svg+xml"), svg);
  QApplication::clipboard()->setMimeData(data);
}

void Tv_vexor_98_main::copy_bitmap() {
  TView_list* page = m_.views->current_page();
  if (!page) return;
  QApplication::clipboard()->setImage(render_view_image(*page, Image1->page_rect().size()));
}

void Tv_vexor_98_main::print_view() {
  if (!m_.views->current_page()) {
    show_error_message("No view defined yet - nothing to print!");
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(m_.views->set_printer_orientation() == page_orientation::landscape
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait);
  if (user_interaction_service().interactive()) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  print_view_on(printer);
}

bool Tv_vexor_98_main::print_view_on(QPrinter& printer) {
  std::string message;
  if (::print_view(m_, printer, &message)) return true;
  show_error_message(message);
  return false;
}

// ----- other commands -----

void Tv_vexor_98_main::start_button_click() {
  if (m_.fitting())
    m_.global_stop();
  else
    m_.global_start();
  refresh_labels();
}

void Tv_vexor_98_main::import_button_click() {
  auto a = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                m_.engine_settings::sample_description);
  if (!a) return;
  m_.engine_settings::sample_description = *a;
  m_.sample_description_has_changed();
  for (int i = 0; i < m_.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m_.the_spectra->spectrum(i);
    if (!s || !s->import_measured_data) continue;
    auto choice = user_interaction_service().open_file_of_type(
        "Import measured data: " + s->object_name,
        "Standard spectrum (*.std);;x-y columns (*.*)", "", 1);
    if (!choice) continue;
    if (!s->import_measured_file(choice->path, choice->filter_index))
      show_error_message("The measured data of " + s->object_name + " were not imported from " +
                         choice->path + ".");
  }
  m_.update_data();
  view_update();
}

Tv_report_window* Tv_vexor_98_main::workbook_window_created() {
  if (!m_.program_workbook) return nullptr;
  if (!workbook_window_) {
    workbook_window_ = new Tv_report_window(*m_.program_workbook, this);
    workbook_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  return workbook_window_;
}

void Tv_vexor_98_main::show_workbook() {
  if (!workbook_window_created()) return;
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
  view_object_name->setText(qs(m_.view_object_name.empty() ? m_.cursor_position_text : m_.view_object_name));
  deviation_label->setText(qs("Deviation: " + m_.deviation_string));
  rating_label->setText(qs(m_.rating));
  sample_label->setText(qs(m_.engine_settings::sample_description));
  start_button->setText(m_.fitting() ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void Tv_vexor_98_main::follow_model_window_state() {
  following_model_ = true;
  if (m_.window_width > 0 && m_.window_height > 0)
    setGeometry(m_.window_left, m_.window_top, m_.window_width, m_.window_height);
  setVisible(!m_.hidden);
  following_model_ = false;
}

void Tv_vexor_98_main::write_geometry_to_model() {
  if (following_model_) return;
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
    m_.hidden = true;
    release_last_object();
    event->accept();
    return;
  }
  if (!m_.close_query("", "")) {
    event->ignore();
    return;
  }
  release_last_object();
  message_board_window_->hide();
  event->accept();
}

bool route_object_drop(const drag_source& source, QWidget* target, const QPoint& global_pos) {
  return drop_router && drop_router->route_drop_at(source, target, global_pos);
}

std::unique_ptr<Tv_vexor_98_main> open_engine_window(TVEXOR_98_main& model) {
  auto window = std::make_unique<Tv_vexor_98_main>(model);
  model.hidden = false;
  window->show();
  return window;
}

void make_engine_window_on_first_show(TVEXOR_98_main& model, std::unique_ptr<Tv_vexor_98_main>& window) {
  QApplication::setQuitOnLastWindowClosed(false);
  TVEXOR_98_main* m = &model;
  std::unique_ptr<Tv_vexor_98_main>* w = &window;
  model.window_state_changed = [m, w] {
    if (*w || m->hidden) return;
    // The new window takes the hook over, which ends this function object:
    // from here on only the locals are used.
    TVEXOR_98_main* model = m;
    std::unique_ptr<Tv_vexor_98_main>* window = w;
    *window = std::make_unique<Tv_vexor_98_main>(*model);
    (*window)->follow_model_window_state();
  };
}

// ----- the designer's presentation and report -----

std::vector<std::uint8_t> Tv_vexor_98_main::main_view_metafile() {
  TView_list* page = m_.views->current_page();
  if (!page) return {};
  m_.update_plot();
  const QRect r = Image1->page_rect();
  QImage measure(8, 8, QImage::Format_RGB32);
  QPainter painter(&measure);
  qt_drawing_surface surface(painter);
  return view_page_metafile(*page, std::max(1, r.width()), std::max(1, r.height()), &surface);
}

void Tv_vexor_98_main::build_presentation_menu(TPallax_designer& d) {
  d.main_view_metafile = [this] { return main_view_metafile(); };
  auto& ui = user_interaction_service();
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Presentation"));
  const char* filter = "QUOR project (*.mvq);;Text file (*.txt);;All files (*)";
  add(menu, QStringLiteral("New"), [this, &d, &ui, filter] {
    if (auto f = ui.save_file("New presentation", filter, "")) d.new_presentation(*f);
  });
  add(menu, QStringLiteral("Load"), [this, &d, &ui, filter] {
    if (auto f = ui.open_file_of_type("Load presentation", filter, "", 1)) {
      d.load_presentation(f->path, f->filter_index);
      after_configuration_change();
    }
  });
  add(menu, QStringLiteral("Save as ..."), [&d, &ui, filter] {
    if (!d.the_presentation) return;
    if (auto f = ui.save_file("Save presentation", filter, ""))
      if (!d.the_presentation->save_presentation(*f)) show_error_message("Error: " + *f + " could not be written.");
  });
  add(menu, QStringLiteral("Add configuration to presentation"), [this, &d, &ui] {
    if (!d.the_presentation) return;
    const std::string proposed = std::filesystem::path(d.configuration_file).filename().string();
    if (auto name = ui.input_box("New presentation page", "Enter name of new presentation page: ", proposed)) {
      d.add_configuration_to_presentation(*name);
      setWindowTitle(qs(d.caption));
    }
  });
  QAction* automatic = add(menu, QStringLiteral("Automatically save configuration when presentation page changes"),
                           [&d] { d.presentation().automatic_save_option = !d.presentation().automatic_save_option; });
  automatic->setCheckable(true);
  connect(menu, &QMenu::aboutToShow, this, [automatic, &d] {
    automatic->setChecked(d.the_presentation && d.the_presentation->automatic_save_option);
  });
  add(menu, QStringLiteral("Generate PDF document of whole presentation"), [this, &d, &ui] {
    if (!d.the_presentation) return;
    if (auto f = ui.save_file("PDF document", "PDF document (*.pdf)", "")) {
      std::string error;
      const QRect r = Image1->page_rect();
      if (!generate_pdf_presentation(d, *f, true, r.height() > 0 ? double(r.width()) / r.height() : 1.4, &error))
        show_error_message(error);
      after_configuration_change();
    }
  });
  menu->addSeparator();
  add(menu, QStringLiteral("Prepare PDF report of project"), [this, &d] {
    if (!d.the_presentation) return;
    for (int i = 0; i < static_cast<int>(d.presentation_page_names.size()); ++i) {
      d.presentation_page_selected = i;
      d.update_presentation();
      after_configuration_change();
      for (int v = 0; v < d.views->page_count(); ++v) {
        d.views->grid_row = v + 1;
        view_update();
        d.add_page_to_report();
      }
    }
  });
  add(menu, QStringLiteral("Add page to PDF report"), [&d] { d.add_page_to_report(); });
  add(menu, QStringLiteral("Report title"), [&d] { d.the_report->edit_title(); });
  add(menu, QStringLiteral("New report"), [&d] { d.the_report->new_report(); });
  add(menu, QStringLiteral("Show PDF report"), [this, &d] {
    auto* w = new Tv_report_list_window(d, false, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  add(menu, QStringLiteral("Show presentation"), [this, &d] {
    auto* w = new Tv_report_list_window(d, true, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  add(menu, QStringLiteral("Generate PDF report"), [&d, &ui] {
    if (d.views->page_count() == 0) return;
    if (auto f = ui.save_file("PDF report", "PDF document (*.pdf)", "")) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      std::string error;
      const bool ok = generate_pdf_report(d, *f, &error);
      QApplication::restoreOverrideCursor();
      if (!ok) show_error_message(error);
    }
  });
}
