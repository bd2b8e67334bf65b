#include "core/gui/object_window.h"

#include <QAction>
#include <QApplication>
#include <QUrl>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/object_edits.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/form_object.h"
#include "core/gui/help_pages.h"
#include "core/gui/list_window.h"
#include "core/gui/picture_export.h"
#include "core/nv_generic_list.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/gui/windows_on_screen.h"
#include "core/model_object.h"
#include "core/plot_navigation.h"
#include "core/recording_surface.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"

namespace {

const char* const nv_object_file_filter = "VEXOR 98 object (*.vx98);;All files (*)";
const char* const form_object_file_filter = "VEXOR object (*.vxr);;All files (*)";

// The page of an object's graph for the duration of a drawing.
class page_scope {
 public:
  explicit page_scope(vexor_object& o) {
    drawing_state& d = drawing();
    w_ = d.pagewidth;
    h_ = d.pageheight;
    d.pagewidth = o.reasonable_field_width();
    d.pageheight = o.reasonable_field_height();
  }
  ~page_scope() {
    drawing().pagewidth = w_;
    drawing().pageheight = h_;
  }

 private:
  float w_, h_;
};

}  // namespace

unsigned shift_state_of(Qt::KeyboardModifiers m) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= shift_key_shift;
  if (m & Qt::AltModifier) s |= shift_key_alt;
  if (m & Qt::ControlModifier) s |= shift_key_ctrl;
  return s;
}

// ---------------------------------------------------------------------------

graph_canvas::graph_canvas(vexor_object& object, QWidget* parent) : QWidget(parent), object_(object) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
}

void graph_canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  auto* plotter = dynamic_cast<plot_on_surface*>(&object_);
  if (object_.closing) return;
  if (!plotter) {
    // An object that draws nothing of its own shows its name and geometry.
    qt_drawing_surface surface(painter);
    draw_object_texts(object_, surface);
    return;
  }
  object_.copy_window_dimensions();
  qt_drawing_surface surface(painter);
  page_scope page(object_);
  drawing_target_scope scope(&surface, &surface, 0, 0, width(), height());
  fit_area_to_page(5);
  const drawing_state& d = drawing();
  area_ = QRect(d.pixel_offset_x, d.pixel_offset_y, d.pixel_maxx, d.pixel_maxy);
  drawing().paint_mode = 1;
  select_pen(1);
  plotter->do_plot(surface);
}

void graph_canvas::with_graph_area(const std::function<void()>& fn) {
  recording_surface measure;
  page_scope page(object_);
  if (area_.isEmpty()) {
    drawing_target_scope scope(&measure, &measure, 0, 0, width(), height());
    fit_area_to_page(5);
    fn();
    return;
  }
  drawing_target_scope scope(&measure, &measure, area_.x(), area_.y(), area_.width(), area_.height());
  fn();
}

QPointF graph_canvas::fraction_of(const QPoint& p) const {
  if (area_.isEmpty()) return {-1, -1};
  return {static_cast<double>(p.x() - area_.x()) / area_.width(), static_cast<double>(p.y() - area_.y()) / area_.height()};
}

void graph_canvas::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const unsigned shift = shift_state_of(event->modifiers());
  if (event->button() == Qt::LeftButton) with_graph_area([&] { object_.mouse_zoom(p.x(), p.y(), shift); });
  if (event->button() == Qt::RightButton) with_graph_area([&] { object_.mouse_dezoom(p.x(), p.y(), shift); });
}

void graph_canvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF f = fraction_of(event->position().toPoint());
  emit cursor_text(QString::fromStdString(object_.cursor_position(static_cast<float>(f.x()), static_cast<float>(f.y()))));
}

// ---------------------------------------------------------------------------

Tv_generic_vexor_object::Tv_generic_vexor_object(vexor_object& object, bool with_graph) : my_nv_object(&object) {
  setWindowTitle(QStringLiteral("Generic vexor object"));
  setFocusPolicy(Qt::StrongFocus);

  const QString file = QStringLiteral("&File");
  // The keys are the words the word table translates the entries by.
  add_commands(
      {{.menu = file, .submenu = true, .key = QStringLiteral("File")},
       // No object window creates anything new: a window that does gives the
       // entry a handler, which enables it.
       {.id = "file.new", .caption = QStringLiteral("&New"), .menu = file,
        .enabled_when =
            [this] {
              const window_command* c = command_row("file.new");
              return c && c->handler;
            },
        .key = QStringLiteral("New")},
       {.id = "file.open", .caption = QStringLiteral("&Open..."), .menu = file,
        .handler = [this] { open_configuration(); }, .key = QStringLiteral("Open")},
       {.id = "file.save", .caption = QStringLiteral("&Save"), .menu = file,
        .handler = [this] { save_configuration(); }, .key = QStringLiteral("Save")},
       {.id = "file.save_as", .caption = QStringLiteral("Save &As..."), .menu = file,
        .handler = [this] { save_configuration_as(); }, .key = QStringLiteral("Save as")},
       {"file.export_old_format", QStringLiteral("Export using old file format"), file, [this] { export_old_format(); }},
       {.id = "file.print", .caption = QStringLiteral("&Print..."), .menu = file,
        .handler = [this] { print_graph(); }, .key = QStringLiteral("Print")},
       {.id = "file.print_setup", .caption = QStringLiteral("P&rint Setup..."), .menu = file,
        .handler = [this] { printer_setup(); }, .key = QStringLiteral("Print setup")},
       {.id = "file.exit", .caption = QStringLiteral("Exit"), .menu = file, .handler = [this] { exit_window(); },
        .separator_before = true},
       {.menu = QStringLiteral("&Options"), .submenu = true, .key = QStringLiteral("Options")},
       {.id = "report", .caption = QStringLiteral("&Report"), .handler = [this] { report(); },
        .key = QStringLiteral("Report")},
       {.id = "update", .caption = QStringLiteral("&Update"), .handler = [this] { update_object(); },
        .key = QStringLiteral("Update")},
       {.id = "help", .caption = QStringLiteral("&?"), .handler = [this] { show_online_help(); },
        .key = QStringLiteral("Help")}},
      nullptr);
  File1 = command_menu(menuBar(), file);
  Options = command_menu(menuBar(), QStringLiteral("&Options"));

  Panel2 = addToolBar(QStringLiteral("Buttons"));
  Panel2->setMovable(false);
  Panel2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  add_toolbar_commands({
      {.id = "toolbar.exit", .caption = QStringLiteral("Exit"), .handler = [this] { exit_window(); },
       .tip = QStringLiteral("Exit the program")},
      {.id = "toolbar.open", .caption = QStringLiteral("Open"), .handler = [this] { open_configuration(); },
       .tip = QStringLiteral("Load new configuration from file")},
      {.id = "toolbar.save", .caption = QStringLiteral("Save"), .handler = [this] { save_configuration_as(); },
       .tip = QStringLiteral("Save configuration")},
      {.id = "toolbar.print", .caption = QStringLiteral("Print"), .handler = [this] { print_graph(); },
       .tip = QStringLiteral("Print the graphics")},
      {.id = "toolbar.print_setup", .caption = QStringLiteral("Setup"), .handler = [this] { printer_setup(); },
       .tip = QStringLiteral("Setup")},
  });
  New1 = command_action(this, "file.new");
  Open1 = command_action(this, "file.open");
  Save1 = command_action(this, "file.save");
  SaveAs1 = command_action(this, "file.save_as");
  Exportusingoldfileformat1 = command_action(this, "file.export_old_format");
  Print1 = command_action(this, "file.print");
  PrintSetup1 = command_action(this, "file.print_setup");
  report1 = command_action(this, "report");
  Update1 = command_action(this, "update");
  Help1 = command_action(this, "help");
  openbutton = command_action(this, "toolbar.open");
  savebutton = command_action(this, "toolbar.save");
  printerbutton = command_action(this, "toolbar.print");
  printersetupbutton = command_action(this, "toolbar.print_setup");

  hint_label = new QLabel(this);
  statusBar()->addWidget(hint_label, 1);

  if (with_graph) {
    canvas_ = new graph_canvas(object, this);
    setCentralWidget(canvas_);
    connect(canvas_, &graph_canvas::cursor_text, hint_label, &QLabel::setText);
  }
}

Tv_generic_vexor_object::~Tv_generic_vexor_object() = default;

QAction* Tv_generic_vexor_object::menus_insert_point() const { return Options->menuAction(); }

command_table Tv_generic_vexor_object::dispatched(const command_table& rows) {
  command_table out = rows;
  for (window_command& c : out)
    if (!c.submenu) c.handler = [this, id = c.id] { run_command(id); };
  return out;
}

window_command* Tv_generic_vexor_object::command_row(const std::string& id) {
  for (window_command& c : commands_)
    if (c.id == id) return &c;
  return nullptr;
}

void Tv_generic_vexor_object::run_command(const std::string& id) {
  const window_command* c = command_row(id);
  if (!c) return;
  // A copy: the handler may add rows to the table.
  if (const std::function<void()> handler = c->handler) handler();
}

std::vector<QAction*> Tv_generic_vexor_object::add_commands(command_table rows) {
  return add_commands(std::move(rows), Options ? menus_insert_point() : nullptr);
}

std::vector<QAction*> Tv_generic_vexor_object::add_commands(command_table rows, QAction* before) {
  const command_table made = dispatched(rows);
  append_commands(commands_, std::move(rows));
  return add_menu_commands(this, menuBar(), made, before);
}

std::vector<QAction*> Tv_generic_vexor_object::add_toolbar_commands(command_table rows) {
  return add_toolbar_commands(std::move(rows), Panel2);
}

std::vector<QAction*> Tv_generic_vexor_object::add_toolbar_commands(command_table rows, QToolBar* bar) {
  const command_table made = dispatched(rows);
  append_commands(commands_, std::move(rows));
  return ::add_toolbar_commands(this, bar, made);
}

void Tv_generic_vexor_object::set_command_handler(const std::string& id, std::function<void()> handler) {
  if (window_command* c = command_row(id)) c->handler = std::move(handler);
  if (QAction* a = command_action(this, id)) refresh_command(a);
}

void Tv_generic_vexor_object::set_geometry(int left, int top, int width, int height) {
  // Objects of small screens keep sizes in which the menus do not fit.
  resize(std::max(width, 640), std::max(height, 480));
  move(left, top);
}

void Tv_generic_vexor_object::get_geometry(int& left, int& top, int& width, int& height) const {
  left = x();
  top = y();
  width = this->width();
  height = this->height();
}

void Tv_generic_vexor_object::set_caption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void Tv_generic_vexor_object::set_border_style(window_border_style style) {
  Qt::WindowFlags f = Qt::Window;
  switch (style) {
    case window_border_style::none: f |= Qt::FramelessWindowHint; break;
    case window_border_style::dialog:
    case window_border_style::single: f |= Qt::MSWindowsFixedSizeDialogHint; break;
    case window_border_style::tool_window:
    case window_border_style::size_tool_window: f = Qt::Tool; break;
    case window_border_style::sizeable: break;
  }
  setWindowFlags(f);
}

void Tv_generic_vexor_object::check_position_on_screen() {
  if (!my_nv_object) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, ::screen_width(), ::screen_height());
  if (g.width() < my_nv_object->left) my_nv_object->left = g.width() / 10;
  if (g.height() < my_nv_object->top) my_nv_object->top = g.height() / 10;
  move(my_nv_object->left, my_nv_object->top);
}

void Tv_generic_vexor_object::show() {
  // A window at the objects' default place (a quarter of the screen in from
  // the top left) opens beside the object windows already there, not hidden
  // exactly under them: down and to the right by a title bar's height each.
  // The steps stay on the screen: one that would leave it starts again at
  // the screen's top left corner.
  if (!isVisible() && !isModal() && x() == ::screen_width() / 4 && y() == ::screen_height() / 4) {
    constexpr int step = 30, most = 20;
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = on ? on->availableGeometry() : QRect();
    const auto on_screen = [&](QPoint at) { return frame_on_screen(QRect(at, frameGeometry().size()), area).topLeft(); };
    QPoint p = on_screen(pos());
    for (int k = 0; k < most; ++k) {
      bool taken = false;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<Tv_generic_vexor_object*>(w) && w->pos() == p) taken = true;
      if (!taken) break;
      const QPoint next = p + QPoint(step, step);
      p = on_screen(next) == next ? next : on_screen(area.topLeft());
    }
    move(p);
  }
  QMainWindow::show();
  raise();
  activateWindow();
}

void Tv_generic_vexor_object::show_modal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  // Only a person ends a modal window; unattended runs never wait.
  if (!user_interaction_service().interactive()) return;
  modal_ = true;
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  while (modal_ && isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  modal_ = false;
}

void Tv_generic_vexor_object::hide() {
  released_by_object_ = true;
  modal_ = false;
  QMainWindow::hide();
}

bool Tv_generic_vexor_object::visible() const { return isVisible(); }

void Tv_generic_vexor_object::save_settings_before_close() {
  if (!my_nv_object) return;
  get_geometry(my_nv_object->left, my_nv_object->top, my_nv_object->width, my_nv_object->height);
}

void Tv_generic_vexor_object::refresh() {
  if (canvas_) canvas_->update();
  update();
}

void Tv_generic_vexor_object::showEvent(QShowEvent* event) {
  translate_controls();
  // An options menu to which the window's subclass added nothing is left out.
  Options->menuAction()->setVisible(!Options->actions().isEmpty());
  QMainWindow::showEvent(event);
}

void Tv_generic_vexor_object::closeEvent(QCloseEvent* event) {
  modal_ = false;
  if (!released_by_object_ && my_nv_object) {
    // Closed by the user: the window frees itself and the object forgets it.
    save_settings_before_close();
    released_by_object_ = true;
    vexor_object* o = my_nv_object;
    my_nv_object = nullptr;
    o->window_closed_by_user();
    deleteLater();
  }
  event->accept();
}

void Tv_generic_vexor_object::translate_controls() { translate_commands(this); }

void Tv_generic_vexor_object::keyPressEvent(QKeyEvent* event) {
  if (!process_key_input(event->key(), event->modifiers())) QMainWindow::keyPressEvent(event);
}

bool Tv_generic_vexor_object::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  vexor_object* o = my_nv_object;
  if (!o) return false;
  const Qt::KeyboardModifiers m = modifiers & ~Qt::KeypadModifier;
  const bool exactly_ctrl = m == Qt::ControlModifier;
  const bool exactly_alt = m == Qt::AltModifier;
  const bool keypad = modifiers & Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_PageUp: o->move_graphic_view_right_up(); return true;
    case Qt::Key_PageDown: o->move_graphic_view_right_down(); return true;
    case Qt::Key_End: o->move_graphic_view_left_down(); return true;
    case Qt::Key_Home: o->move_graphic_view_left_up(); return true;
    case Qt::Key_Left: o->move_graphic_view_left(); return true;
    case Qt::Key_Up: o->move_graphic_view_up(); return true;
    case Qt::Key_Right: o->move_graphic_view_right(); return true;
    case Qt::Key_Down: o->move_graphic_view_down(); return true;
    case Qt::Key_A:
      if (exactly_ctrl) return false;
      o->auto_scale_graphics(true, true);
      return true;
    case Qt::Key_X:
      if (!exactly_alt) return false;
      o->auto_scale_graphics(true, false);
      return true;
    case Qt::Key_Y:
      if (!exactly_alt) return false;
      o->auto_scale_graphics(false, true);
      return true;
    case Qt::Key_C:
      if (!exactly_ctrl) return false;
      data_to_clipboard();
      return true;
    case Qt::Key_V:
      if (!exactly_ctrl) return false;
      data_from_clipboard();
      return true;
    case Qt::Key_R:
      if (exactly_alt || exactly_ctrl) return false;
      restore_graphics_parameters();
      return true;
    case Qt::Key_Plus:
      if (!keypad) return false;
      o->key_zoom();
      return true;
    case Qt::Key_Minus:
      if (!keypad) return false;
      o->key_dezoom();
      return true;
    case Qt::Key_F4: vk_f4_action(); return true;
    case Qt::Key_F5: vk_f5_action(); return true;
    case Qt::Key_F7: vk_f7_action(); return true;
    case Qt::Key_F1: show_online_help(); return true;
    default: return false;
  }
}

void Tv_generic_vexor_object::data_to_clipboard() {}
void Tv_generic_vexor_object::data_from_clipboard() {}
void Tv_generic_vexor_object::restore_graphics_parameters() {
  if (my_nv_object) my_nv_object->restore_graphics_parameters();
}
void Tv_generic_vexor_object::vk_f7_action() {
  if (my_nv_object) my_nv_object->show_view();
}

void Tv_generic_vexor_object::open_configuration() {
  vexor_object* o = my_nv_object;
  if (!o) return;
  const std::string suggested = o->configuration_filename.empty() ? object_file_suggestion() : o->configuration_filename;
  if (auto file = user_interaction_service().open_file("Load configuration from",
                                                       object_file_filter(false).toStdString(), suggested)) {
    o->configuration_filename = *file;
    o->load_configuration();
  }
  o->update_plot();
}

void Tv_generic_vexor_object::save_configuration() {
  vexor_object* o = my_nv_object;
  if (!o) return;
  std::error_code ec;
  if (!o->configuration_filename.empty() && std::filesystem::exists(o->configuration_filename, ec))
    o->save_configuration();
  else
    save_configuration_as();
}

void Tv_generic_vexor_object::save_configuration_as() {
  vexor_object* o = my_nv_object;
  if (!o) return;
  const std::string suggested = o->configuration_filename.empty() ? object_file_suggestion() : o->configuration_filename;
  if (auto file = user_interaction_service().save_file("Save configuration to", object_file_filter(true).toStdString(),
                                                       suggested)) {
    o->configuration_filename = *file;
    o->save_configuration();
  }
}

void Tv_generic_vexor_object::export_old_format() {
  vexor_object* o = my_nv_object;
  if (!o) return;
  if (auto file = user_interaction_service().save_file("Save configuration to", object_file_filter(true).toStdString(),
                                                       object_file_suggestion()))
    o->export_using_old_file_format(*file);
}

void draw_object_texts(const vexor_object& object, drawing_surface& canvas) {
  const text_size cell = canvas.text_extent("Xg");
  const int line = std::max(1, cell.height);
  const std::string texts[] = {object.object_name, std::to_string(object.left), std::to_string(object.top),
                               std::to_string(object.width), std::to_string(object.height)};
  for (int k = 0; k < 5; ++k) canvas.text_out(1, 1 + k * line + cell.ascent, texts[k]);
}

void Tv_generic_vexor_object::print_graph() {
  if (!my_nv_object || !user_interaction_service().interactive()) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  print_on(printer);
}

bool Tv_generic_vexor_object::printer_page_is_program_page(QPrinter& printer) {
  if (printer_paper_is_program_paper(printer)) return true;
  user_interaction_service().show_message(
      "Print", "Printer paper dimensions different from paper dimensions in program! Do printer setup!",
      message_kind::error);
  return false;
}

bool Tv_generic_vexor_object::print_on(QPrinter& printer) {
  vexor_object* o = my_nv_object;
  if (!o || !printer_page_is_program_page(printer)) return false;
  page_scope page(*o);
  std::string error;
  auto* plotter = dynamic_cast<plot_on_surface*>(o);
  const bool printed = print_plot(
      printer,
      [&] {
        if (plotter)
          plotter->do_plot(*drawing().current_dc);
        else
          draw_object_texts(*o, *drawing().current_dc);
      },
      &error);
  if (!printed) user_interaction_service().show_message("Print", error, message_kind::error);
  return printed;
}

QString Tv_generic_vexor_object::object_file_filter(bool /*save*/) const {
  return QString::fromUtf8(dynamic_cast<Tgeneric_vexor_object*>(my_nv_object) ? form_object_file_filter
                                                                                 : nv_object_file_filter);
}

void Tv_generic_vexor_object::exit_window() {
  auto* form = dynamic_cast<Tgeneric_vexor_object*>(my_nv_object);
  if (form && (form->owner || form->owner_object)) {
    save_settings_before_close();
    QMainWindow::hide();
    form->vis = false;
    return;
  }
  close();
}

std::string Tv_generic_vexor_object::online_help_link_of_object() const {
  return my_nv_object && !my_nv_object->online_help_link.empty() ? my_nv_object->online_help_link
                                                                 : help_start_page;
}

QUrl Tv_generic_vexor_object::online_help_page() const { return help_page(online_help_link_of_object()); }

void Tv_generic_vexor_object::show_online_help() { show_help_page(online_help_link_of_object()); }

void Tv_generic_vexor_object::printer_setup() {
  if (!user_interaction_service().interactive()) return;
  QPrinter printer(QPrinter::HighResolution);
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QSizeF mm = printer.pageLayout().fullRectPoints().size() * (25.4 / 72.0);
  drawing().pagewidth = static_cast<float>(mm.width());
  drawing().pageheight = static_cast<float>(mm.height());
  drawing().paint_mode = 10;
  if (my_nv_object) my_nv_object->update_plot();
}

void Tv_generic_vexor_object::report() {
  vexor_object* o = my_nv_object;
  workbook_service* book = report_window();
  if (!o) return;
  if (!book) {
    user_interaction_service().show_message("Report", "The workbook window is not available in this program.");
    return;
  }
  o->write_report(book, 1);
  book->show_as_form();
}

void Tv_generic_vexor_object::update_object() {
  if (!my_nv_object) return;
  my_nv_object->update_data();
  my_nv_object->update_plot();
  notify_object_edited(*my_nv_object);
}

// ---------------------------------------------------------------------------

namespace {
std::vector<window_creator>& creators() {
  static std::vector<window_creator> list;
  return list;
}
// The kinds of the stateless creators in the list.
std::vector<const std::type_info*>& stateless_kinds() {
  static std::vector<const std::type_info*> kinds;
  return kinds;
}
}  // namespace

void add_window_creator(window_creator creator, const std::type_info* stateless_kind) {
  if (stateless_kind) {
    auto& kinds = stateless_kinds();
    if (std::any_of(kinds.begin(), kinds.end(), [&](const std::type_info* k) { return *k == *stateless_kind; }))
      return;
    kinds.push_back(stateless_kind);
  }
  creators().push_back(std::move(creator));
}

void install_object_windows() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  keep_windows_on_screen();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    set_screen_size(screen->geometry().width(), screen->geometry().height());
  set_object_window_factory([](vexor_object& o) -> std::unique_ptr<object_window> {
    const auto& list = creators();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (auto w = (*it)(o)) return w;
    if (auto* list = dynamic_cast<object_list*>(&o)) {
      // The plain list window opens on the list's items.
      auto window = std::make_unique<Tv_generic_list>(o, *list);
      window->set_grid();
      return window;
    }
    return std::make_unique<Tv_generic_vexor_object>(o);
  });
}
