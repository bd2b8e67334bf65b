#pragma once
// The visible engine main window (and the designer's): a QMainWindow that
// shows one TVEXOR_98_main. Its client area holds either the current view
// page (page_canvas, drawn through the core drawing surface) or the object
// tree with the editor window of the picked object embedded beside it.
// Menus, toolbar and keys call the model's own operations, the same that
// scripts and automation call; entries whose command is not built yet are
// greyed out and say so in their tool tip.

#include <QMainWindow>
#include <QPointer>
#include <QStandardItemModel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/gui/command_table.h"
#include "engine/drag_drop_routing.h"
#include "engine/quality_check.h"
#include "views/gui/workbook_window.h"

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollBar;
class QImage;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QVBoxLayout;
class TVEXOR_98_main;
class TPallax_designer;
class TClock;
class Tmessage_board;
class vexor_object;

// ---------------------------------------------------------------------------
// The object tree as the model's object_tree_node interface over a
// QStandardItemModel. Items carry their object (Qt::UserRole + 1). The tree
// owns its nodes; a node whose item was removed stays valid but reports
// in_tree() false, so an object that kept it cannot reach a freed item.
class object_tree_nodes;
class qt_tree_node : public object_tree_node {
 public:
  qt_tree_node(object_tree_nodes& tree, QStandardItem* item) : tree_(tree), item_(item) {}
  bool in_tree() const override { return item_ != nullptr; }
  object_tree_node* add_child(const std::string& text, vexor_object* data) override;
  void set_text(const std::string& text) override;
  void delete_children() override;
  bool expanded() const override;
  void set_expanded(bool expanded) override;
  QStandardItem* item() const { return item_; }
  void detach() { item_ = nullptr; }

 private:
  object_tree_nodes& tree_;
  QStandardItem* item_;
};

class object_tree_nodes {
 public:
  static constexpr int object_role = Qt::UserRole + 1;
  static constexpr int node_role = Qt::UserRole + 2;
  explicit object_tree_nodes(QTreeView* view);
  QStandardItemModel& model() { return model_; }
  QTreeView* view() const { return view_; }
  // Empties the tree and adds the root "Objects".
  qt_tree_node* reset();
  qt_tree_node* make_node(QStandardItem* item);
  // The object of an item, or none.
  static vexor_object* object_of(const QModelIndex& index);
  // The item showing an object, or none.
  QStandardItem* item_of(const vexor_object* object) const;
  void detach_below(QStandardItem* item);

 private:
  QStandardItemModel model_;
  QTreeView* view_;
  std::vector<std::unique_ptr<qt_tree_node>> nodes_;
};

// ---------------------------------------------------------------------------
// The main view: the current view page fitted into the widget (scaling mode
// above 0: the page's aspect ratio, centred) and the mouse editing of it.
class Tv_vexor_98_main;
class Ty_field1;
class QMimeData;

// The stack and layer of a layer row dragged from a stack window ("running
// index, count"); source none for other data.
drag_source layer_row_of(TVEXOR_98_main& m, const QMimeData* data);

class page_canvas : public QWidget {
  Q_OBJECT
 public:
  page_canvas(Tv_vexor_98_main& window, TVEXOR_98_main& model);
  // The rectangle the page takes in the widget.
  QRect page_rect() const;
  QSize sizeHint() const override { return QSize(900, 620); }
  // The drag state of the page editing.
  bool shift_action = false, shift_sector = false, slider_action = false;
  int shift_start_x = 0, shift_start_y = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Layer rows dragged from a stack window become layer views at the mouse.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Pixel position in page pixels (the page's top-left corner is 0, 0); sets
  // the pixel factors of the page's size.
  QPoint page_point(const QPoint& p);
  Tv_vexor_98_main& window_;
  TVEXOR_98_main& m_;
};

// ---------------------------------------------------------------------------
class Tv_vexor_98_main : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tv_vexor_98_main(TVEXOR_98_main& model, QWidget* parent = nullptr);
  ~Tv_vexor_98_main() override;

  TVEXOR_98_main& model() const { return m_; }

  // ----- object tree -----
  void update_object_tree();
  // The tree built anew from the model after an edit (objects added,
  // deleted, renamed, moved), keeping what was expanded and picked and the
  // embedded window.
  void sync_object_tree();
  // Toggles between main view and object tree.
  void show_object_tree();
  bool tree_shown() const;
  // "Open external view": a free-floating window that shows the current page
  // too (made on first use, kept while this window lives).
  page_canvas* open_external_view();
  page_canvas* external_view() const { return external_view_; }
  // The current page drawn into the image at its full size (nothing without pages).
  void external_view_update(QImage& image);
  // The selected-graph controls of the status bar: "R" restores, "A"
  // autoscales, "E" edits the graph named in view_object_name; the four
  // scroll bars (0 to 100) scale and move its axes (rescale_selected_field_view).
  QPushButton *restore_graph_button = nullptr, *autoscale_graph_button = nullptr, *edit_graph_button = nullptr;
  QScrollBar *x_move_bar = nullptr, *x_scale_bar = nullptr, *y_scale_bar = nullptr, *y_move_bar = nullptr;
  void rescale_selected_field_view();
  // "Configuration information": the configuration's report on the
  // workbook's sheet "Object info", then the workbook is shown.
  void configuration_information();
  // "Font": the font dialog preset with the drawing font; set_default_font
  // makes the chosen face the font of every drawn text.
  void choose_default_font();
  static void set_default_font(const std::string& face);
  // The three entries of "Interpret control characters when drawing text in
  // graphics": "configuration" toggles the configuration's own switch,
  // "always" and "never" override it program-wide. Shows what now holds.
  enum class control_characters { configuration, always, never };
  void set_use_control_characters(control_characters choice);
  // The check marks of the three entries after the settings in force.
  void update_use_control_characters();
  // The check mark of the command `id` after the state it shows (each
  // check mark's state lives in the model or the settings, never in its
  // entry).
  void refresh_check_mark(const std::string& id);
  // Shows or hides the status bar (never beside the object tree).
  void toggle_statusbar();
  // Whether the entry `choice` carries the check mark.
  bool use_control_characters_is(control_characters choice) const;
  // The menus, entries and buttons in the language of the word table, each
  // from its row (translate_commands), then the windows of the material,
  // stack, spectra, fit parameter, master parameter and view lists.
  void translate_controls();
  // "QUOR quality check": the quality check window, made on first use.
  Tv_report_window* show_quality_check_window();
  Tquality_check_window* quality_check() const { return quality_check_.get(); }
  // The model's show_view (F7 of an object window): the window comes to the
  // front, its "Return to main view" button takes the focus when shown, and
  // it switches between main view and object tree.
  void show_view();
  // A material name dragged from the material database browser onto the
  // object tree: the material list imports it. True when the event was one
  // of that drag.
  bool material_dropped_on_tree(QEvent* event);
  // Term parameters dragged out of a term grid, dropped anywhere in the
  // program: routed by the control under the mouse.
  bool term_parameters_dropped(QObject* watched, QEvent* event);
  // Embeds the editor window of an object beside the tree.
  void process_treeview_click(vexor_object* object);
  void release_last_object();
  vexor_object* last_object() const { return last_object_; }
  QWidget* embedded_window() const { return embedded_; }

  // ----- drag and drop from the tree -----
  // What dragging the node would drag (engine/drag_drop_routing.h).
  drag_source dragged_source(const QModelIndex& index);
  // Routes a drop of the source onto the control under the global position
  // (the widget there and its owners tell the kind of control and the
  // object whose window holds it). True when a rule took it.
  bool route_drop_at(const drag_source& source, QWidget* target, const QPoint& global_pos);

  // ----- main view -----
  void view_update();
  void show_next_view();
  void show_previous_view();
  void process_view_command();
  void activate_next_active_grid();
  std::string view_command, view_command_parameter, view_command_info;

  // ----- keys: single keys without Ctrl or Alt alone; true when taken -----
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers);
  // Whether the configuration lock lets the user go on.
  bool lock_allows();

  // ----- file commands -----
  void open_configuration();
  bool load_configuration(const std::string& file_name);
  void save_configuration();
  void save_configuration_as();
  void load_recent(int k);
  void update_recent_menu();
  void start_configuration();
  void empty_configuration();
  void reload_configuration();

  // ----- view output (the page as on screen) -----
  void save_view_as_pdf();
  void save_all_views_as_pdf();
  void save_bitmap();
  void copy_to_clipboard();
  void copy_bitmap();
  // "Print": the print dialog (for a person), then print_view_on.
  void print_view();
  // The current page on the printer, when its paper is the program's page;
  // otherwise the message why not. True when printed.
  bool print_view_on(QPrinter& printer);

  // ----- presentation, animation and window arrangement -----
  // "Show presentation": the folder picker, then the model opens it.
  void show_presentation();
  // The page selector and its step buttons follow the model.
  void update_presentation_controls();
  // The borderless look without menu and toolbar, and back (key P).
  void flip_presentation_state();
  void presentation_style();
  void laptop_presentation_style();
  // "Parameter animation": the fit parameter selector in its range mode.
  void parameter_animation();
  void arrange_spectra_windows_and_layer_stacks();
  QComboBox* presentation_pages = nullptr;
  QAction *presentation_previous = nullptr, *presentation_next = nullptr;
  QTimer* parameter_animation_timer = nullptr;

  // ----- tablet key panel -----
  // Shown or hidden by a double click on the main view.
  void flip_tablet_panel_state();
  // The button of that caption ("Shift", "Page up", ...) as if clicked.
  void tablet_button_click(const QString& caption);
  QWidget* tablet_panel = nullptr;
  QPushButton* tablet_button(const QString& caption) const;

  // ----- option dialogs and small commands -----
  void edit_fit_parameters();
  void edit_rating();
  void edit_toolbar();
  void set_timer_parameters();
  void select_database();
  void main_window_dimensions();
  void laptop_dimensions();
  void edit_language();
  void flip_automatic_graphics_title_generation();
  void show_configuration_history();
  void show_about_box();
  // "From database template": the database's template overview, loaded
  // after the user agreed to lose the current configuration.
  void from_database_template();
  // Shows and places the toolbar buttons after their flags.
  void arrange_toolbar_buttons();
  // "Export": the fit results into the workbook's "Fit results" sheet.
  void export_button_click();
  // "Set minimum value for gamma in OJL models": asked until a positive
  // number is entered or the question is cancelled.
  void set_minimum_ojl_gamma();
  // The rating settings in a message box.
  void show_rating_settings();

  // The stopwatch window "Clock" over the program's stopwatch, made at
  // start-up and hidden; it follows the script's clock commands.
  TClock* the_clock = nullptr;

  // ----- other commands -----
  void start_button_click();
  void import_button_click();
  void show_workbook();
  // The workbook window shown modally with the hint; returns when it was
  // closed, the window back to normal (the scripts' modal workbook).
  void show_workbook_as_model_dialog(const std::string& hint);
  Tv_report_window* workbook_window() const { return workbook_window_; }
  void show_message_board(bool show);
  void refresh_labels();
  // Follows hidden flag and geometry that automation set.
  void follow_model_window_state();

  page_canvas* Image1 = nullptr;
  QTreeView* object_treeview = nullptr;
  QLabel* Panel4 = nullptr;  // caption of the embedded window
  QPushButton* main_view_button = nullptr;
  QToolBar* Panel2 = nullptr;
  QLabel *view_object_name = nullptr, *deviation_label = nullptr, *rating_label = nullptr,
         *sample_label = nullptr;
  QAction *acquire_button = nullptr, *start_button = nullptr, *import_button = nullptr, *the_export_button = nullptr,
          *workbook_button = nullptr, *view_button = nullptr, *autoscale_button = nullptr,
          *menu_button = nullptr;
  std::vector<QAction*> recent_entries;
  std::unique_ptr<object_tree_nodes> tree;
  // The commands of the menus and the toolbar, from which both were made.
  const command_table& commands() const { return commands_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build_menus();
  // The rows of the menu bar, in the order of their menus and entries.
  command_table menu_commands();
  // The designer's "Presentation" menu (presentation and PDF report).
  void append_presentation_commands(command_table& t, TPallax_designer& d);
  // The main view as a metafile of the page's size on the screen.
  std::vector<std::uint8_t> main_view_metafile();
  void build_toolbar();
  // Acquires new spectra with every device set to acquire, then redraws.
  void acquire_new_spectra();
  void build_tablet_panel();
  // The presentation, animation, arrangement, option and help entries.
  void append_option_commands(command_table& t);
  // The entries of the fit settings, the spectra list and the appearance
  // that act on the model's lists and program-wide settings.
  void append_fit_setting_commands(command_table& t);
  void append_spectra_commands(command_table& t);
  void append_appearance_commands(command_table& t);
  // "Font" and the control-character entries.
  void append_text_commands(command_table& t);
  void build_selected_graph_panel();
  QPointer<page_canvas> external_view_;
  // "External fit (OLE automation)": the further engine instances.
  void append_external_fit_commands(command_table& t);
  // "Tools": the companion programs of the program folder and, in the
  // designer, the stack protection tool and the quality check window;
  // "Graphics help" in the hidden help menu.
  void append_tool_commands(command_table& t);
  // The "?" menu: the about box, the pages of the help folder beside the
  // program (help_pages of main_window_entries.cpp) and the error messages.
  void append_help_commands(command_table& t);
  // Starts a companion program of the program folder, or says that it is missing.
  void start_companion_program(const std::string& file_name);
  std::unique_ptr<Tquality_check_window> quality_check_;
  QPointer<Tv_report_window> quality_check_window_;
  // The key of a tablet button, with the Shift state it is sent with.
  void send_key(int key);
  void update_tablet_captions();
  QWidget* client_host_ = nullptr;
  QAction* method_button_ = nullptr;
  QAction* presentation_pages_action_ = nullptr;
  command_table commands_;
  void after_configuration_change();
  void write_geometry_to_model();
  // The list captions (translated) and the bold material, stack and spectra lists.
  void decorate_list_captions();
  // Splitter sizes that show the tree's names.
  void fit_tree_width();
  bool syncing_tree_ = false;
  QWidget* left_pane_ = nullptr;
  TVEXOR_98_main& m_;
  QStackedWidget* client_ = nullptr;
  QWidget* tree_page_ = nullptr;
  QWidget* embed_host_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QVBoxLayout* embed_layout_ = nullptr;
  vexor_object* last_object_ = nullptr;
  QPointer<QWidget> embedded_;
  // The embedded object's own frame and place, given back when it leaves the tree.
  struct own_window_place {
    window_border_style border = window_border_style::sizeable;
    int left = 0, top = 0, width = 0, height = 0;
  } embedded_place_;
  std::unique_ptr<Tmessage_board> message_board_window_;
  // The program's one data factory ("Tools", "Data Factory"), created on first use.
  std::unique_ptr<Ty_field1> y_field1_;
  QPointer<Tv_report_window> workbook_window_;
  // The workbook window, made when there is none (none without a workbook).
  Tv_report_window* workbook_window_created();
  bool following_model_ = false;
  QPersistentModelIndex drag_index_;
  QPoint drag_press_;
  // While the left button is down on the tree, a node under it is picked
  // only when the button goes up without a drag: a press that starts a drag
  // leaves the embedded window (the drop's target) where it is.
  bool tree_pressed_ = false;
  bool pick_on_release_ = false;
};

// The window as a user sees it: a message box service parented to it is
// installed by the program. Opens the window for the model (shown unless
// the model is hidden).
std::unique_ptr<Tv_vexor_98_main> open_engine_window(TVEXOR_98_main& model);

// An engine serving automation starts without a window: it is made in
// `window` on the first `show` of a client (the model no longer hidden) and
// from then on follows the client's show, hide and placement puts; closing
// it only hides it. The caller keeps `window` and destroys it before the
// model. Needs a QApplication.
void make_engine_window_on_first_show(TVEXOR_98_main& model, std::unique_ptr<Tv_vexor_98_main>& window);

// Drops that other windows start (a device's channel from the device list
// window) are routed by the main window while one is open: true when a
// rule took the drop of `source` onto the widget under the global position.
bool route_object_drop(const drag_source& source, QWidget* target, const QPoint& global_pos);
