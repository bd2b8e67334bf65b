#pragma once
// The window of a model object (Tv_generic_vexor_object) and the window
// factory the programs install. The window holds no model data: it forwards
// menus, buttons, keys and mouse clicks to its object, draws the object's
// graph through the object's do_plot on the core drawing surface, and copies
// its position and size back into the object. Windows of newer model classes
// derive from it and add their menus; list windows replace the graph by a
// grid.
//
// Window classes are found through creators that the window libraries add
// (latest first); the first creator that answers for an object makes its
// window, the generic object window serves the rest.

#include <QMainWindow>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "core/engine_services.h"
#include "core/gui/command_table.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class vexor_object;
class plot_on_surface;

// The drawing image of a graph window: paints the object through the
// drawing surface (page of the object's reasonable size fitted into the
// widget with a margin of 5 pixels), passes clicks to the object's mouse
// zoom and shows the position under the mouse.
class graph_canvas : public QWidget {
  Q_OBJECT
 public:
  graph_canvas(vexor_object& object, QWidget* parent = nullptr);
  // Sets the drawing state to this canvas's area for the duration of fn
  // (the area as it was drawn last), without a painter.
  void with_graph_area(const std::function<void()>& fn);
  // Fraction of the drawing area of a pixel (y from the top).
  QPointF fraction_of(const QPoint& p) const;
  QSize sizeHint() const override { return QSize(640, 460); }

 signals:
  void cursor_text(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  vexor_object& object_;
  QRect area_;  // drawing area of the last paint
};

class QPrinter;
class QUrl;
class drawing_surface;

// The drawing of an object that has none of its own: its name, left, top,
// width and height, one per line from the top left corner.
void draw_object_texts(const vexor_object& object, drawing_surface& canvas);

class Tv_generic_vexor_object : public QMainWindow, public object_window {
  Q_OBJECT
 public:
  // with_graph: a graph canvas as the central widget (list windows pass false
  // and set their own).
  explicit Tv_generic_vexor_object(vexor_object& object, bool with_graph = true);
  ~Tv_generic_vexor_object() override;

  vexor_object* my_nv_object = nullptr;

  // ----- object_window -----
  void set_geometry(int left, int top, int width, int height) override;
  void get_geometry(int& left, int& top, int& width, int& height) const override;
  void set_caption(const std::string& caption) override;
  void set_border_style(window_border_style style) override;
  void check_position_on_screen() override;
  void show() override;
  void show_modal() override;
  void hide() override;
  bool visible() const override;
  void save_settings_before_close() override;
  void refresh() override;

  // ----- the window's operations -----
  // Shows the window's menus, entries and buttons in the current language,
  // each from its row of the command table (translate_commands): no window
  // translates an entry by hand.
  void translate_controls();
  // Key handling; true when the key was taken.
  virtual bool process_key_input(int key, Qt::KeyboardModifiers modifiers);
  virtual void data_to_clipboard();
  virtual void data_from_clipboard();
  virtual void restore_graphics_parameters();
  virtual void vk_f4_action() {}
  virtual void vk_f5_action() {}
  virtual void vk_f7_action();
  // Menu actions.
  void open_configuration();
  void save_configuration();
  void save_configuration_as();
  void export_old_format();
  virtual void print_graph();
  virtual void printer_setup();
  void report();
  void update_object();
  // Prints the object's drawing on a printer whose page is the program's
  // page (pagewidth x pageheight mm, to the millimetre); another page gives
  // "Printer paper dimensions different from paper dimensions in program!
  // Do printer setup!" and prints nothing. True when printed.
  virtual bool print_on(QPrinter& printer);
  // False, with the message above, when the printer's page is not the
  // program's page.
  static bool printer_page_is_program_page(QPrinter& printer);
  // "?" and F1: the object's online help page (online_help_link, a web
  // address or a page of the manual in the "help" folder beside the
  // program; the manual's start page when the object names none), or the
  // message that it is not installed.
  void show_online_help();
  // The page show_online_help opens; empty when it is not installed.
  QUrl online_help_page() const;
  // The exit button and "Exit": a form-based object's window that has an
  // owner is only hidden (its owner keeps it and its content); any other
  // closes.
  void exit_window();
  // The object file dialogs: filter and suggested file name (form-based
  // objects: "VEXOR object" files, non-visual ones "VEXOR 98 object" files).
  virtual QString object_file_filter(bool save) const;
  virtual std::string object_file_suggestion() const { return "*.vx98"; }

  // ----- the window's commands -----
  // Every entry of the menu bar and of the window's toolbar is a row of one
  // command table (core/gui/command_table.h); tests and scripts trigger an
  // entry by its id through command_action(window, id). Ids are lower case
  // and dotted by menu ("file.open"); an entry of the bar itself has a bare
  // id ("report"). A command that is both in a menu and on the toolbar has a
  // row of each, the button's id "toolbar." and its name ("file.open" and
  // "toolbar.open"), so that each id finds the very entry a person clicks.
  // The base's rows: file.new (enabled once the window gives it a handler),
  // file.open, file.save, file.save_as, file.export_old_format, file.print,
  // file.print_setup, file.exit, report, update, help; toolbar.exit,
  // toolbar.open, toolbar.save (Save as), toolbar.print, toolbar.print_setup.
  // The menu "&Options" is hidden while nothing was added to it.
  //
  // The whole table: the base's rows and those the window added.
  const command_table& commands() const { return commands_; }
  // Appends rows to the table and makes their entries: a row whose menu path
  // names an existing menu (by title, "&File", "&Options") goes to its end;
  // new menus and entries of the bar go before "&Options" (see
  // menus_insert_point), or before `before`, which may also be an entry of a
  // menu (rows into that menu go before it; nullptr: at the ends). Answers
  // the actions in row order (null for rows that only make a submenu).
  std::vector<QAction*> add_commands(command_table rows);
  std::vector<QAction*> add_commands(command_table rows, QAction* before);
  // Appends rows to the table as buttons of the window's toolbar (Panel2),
  // or of `bar`, a toolbar of the window's own.
  std::vector<QAction*> add_toolbar_commands(command_table rows);
  std::vector<QAction*> add_toolbar_commands(command_table rows, QToolBar* bar);
  // Another handler for the command `id` of the table (a window whose Update
  // recomputes more); its entry and button run it from then on.
  void set_command_handler(const std::string& id, std::function<void()> handler);

  graph_canvas* canvas() const { return canvas_; }
  QLabel* hint_label = nullptr;
  QToolBar* Panel2 = nullptr;
  // The base's menus and the entries its subclasses reach, made from its
  // table and found there by id.
  QMenu* File1 = nullptr;
  QMenu* Options = nullptr;
  QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr,
          *Exportusingoldfileformat1 = nullptr, *Print1 = nullptr, *PrintSetup1 = nullptr, *report1 = nullptr,
          *Update1 = nullptr, *Help1 = nullptr;
  QAction *openbutton = nullptr, *savebutton = nullptr, *printerbutton = nullptr, *printersetupbutton = nullptr;
  // The menu bar entry after which subclasses insert their menus (before
  // "Options").
  QAction* menus_insert_point() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Runs the handler the table holds for `id` now (nothing for an unknown id).
  void run_command(const std::string& id);

 private:
  std::string online_help_link_of_object() const;
  // The rows as their actions run them: each handler looked up in the table
  // when triggered, so that set_command_handler takes effect.
  command_table dispatched(const command_table& rows);
  // The row of the table with that id, or null.
  window_command* command_row(const std::string& id);
  command_table commands_;
  graph_canvas* canvas_ = nullptr;
  bool released_by_object_ = false;
  bool modal_ = false;
};

// Makes a window for an object, or nothing when the object is not of the
// creator's kind.
using window_creator = std::function<std::unique_ptr<object_window>(vexor_object& object)>;
// Adds a creator, asked before those added earlier. A creator without state
// (a lambda that captures nothing) that is in the list already stays where it
// was first added: a window library installed a second time (two installers
// of one program that both install the field windows) would otherwise come
// before the libraries installed after it and take their objects. Pass the
// lambda itself: one wrapped in a window_creator is always added.
void add_window_creator(window_creator creator, const std::type_info* stateless_kind);
template <class Creator>
void add_window_creator(Creator creator) {
  const std::type_info* kind = nullptr;
  if constexpr (std::is_empty_v<Creator>) kind = &typeid(Creator);
  add_window_creator(window_creator(std::move(creator)), kind);
}
// Installs the factory (core/engine_services.h): creators first, then the
// generic object window. Needs a QApplication.
void install_object_windows();
// The Qt modifiers as the key-state bits of core/plot_navigation.h.
unsigned shift_state_of(Qt::KeyboardModifiers modifiers);
