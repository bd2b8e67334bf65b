#pragma once
// The configuration-database window "SQL database connection": its pages
// "Configuration", "Material", "Layer stack", "Spectrum", "Sample",
// "Sample state", "Fit results" and "Settings" over the engine's
// Tconfig_db_access. Buttons call the model's operations; the password
// fields show stars and are never written anywhere but the secret store.

#include <QPoint>
#include <QWidget>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TVEXOR_98_main;
class Tconfig_db_access;
class vexor_object;

// The picture of a material as the database keeps it: the material's own
// plot drawn at 650 x 420 pixels, as PNG bytes (empty for an object that
// draws no plot).
std::string material_png_picture(vexor_object& material);
// Makes the engine's material list store such a picture with every
// material it writes into the database (programs with windows call it).
void install_material_pictures(TVEXOR_98_main& engine);

class config_db_window : public QWidget {
  Q_OBJECT
 public:
  explicit config_db_window(TVEXOR_98_main& engine, QWidget* parent = nullptr);

  QTabWidget* pages() const { return pages_; }
  // Rereads the pages from the database.
  void refresh();

  // ----- Settings -----
  QLineEdit *server_editor = nullptr, *user_editor = nullptr, *password_editor = nullptr,
            *database_editor = nullptr;
  QLineEdit *ado_connection_string_editor = nullptr, *ado_default_database_editor = nullptr;
  QListWidget* logbook = nullptr;
  void connect_profile_1();
  void connect_sql_server();
  void connect_local();

  // ----- Material -----
  QTableWidget* material_selection = nullptr;
  QLabel *material_picture = nullptr, *material_name = nullptr, *material_type = nullptr;
  QPlainTextEdit *material_comment = nullptr, *material_composites = nullptr;
  QLineEdit *material_tags = nullptr, *material_search_editor = nullptr;
  QComboBox* search_material_category = nullptr;
  void show_all_materials();
  void search_materials_by_keyword();
  void search_materials_by_category();
  // "Take this!": the current row's material into the engine's material list.
  bool copy_this_material_to_material_list();
  void update_material_form();

  // ----- Configuration -----
  QTableWidget* the_grid = nullptr;
  QComboBox* search_string = nullptr;
  void show_all_configurations();
  void search_configurations();
  void save_to_selected(bool overwrite);
  void generate_new_record();
  void read_selected();
  void duplicate_selected();

  // ----- drags onto the engine's object tree ("object_treeview") -----
  // A drag from the material grid ended at `global` over `target`: on the
  // object tree the current row's material is taken ("Take this!").
  bool material_drag_ended_at(QWidget* target, const QPoint& global);
  // A drag from the layer stack grid ended there: on a list node of the
  // object tree the row becomes a new stack, on a layer stack node it
  // replaces that stack's layers; anything else does nothing.
  bool layer_stack_drag_ended_at(QWidget* target, const QPoint& global);

  // ----- other pages -----
  QTableWidget *layer_stack_selection = nullptr, *sample_grid = nullptr, *position_grid = nullptr,
               *spectrum_grid = nullptr, *state_grid = nullptr, *results_grid = nullptr;

 private:
  QWidget* make_settings_page();
  QWidget* make_material_page();
  QWidget* make_configuration_page();
  QWidget* make_layer_stack_page();
  QWidget* make_sample_page();
  QWidget* make_table_page(QTableWidget*& grid, const QStringList& buttons);
  long long selected_idx(QTableWidget* grid) const;
  void update_logbook();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void start_drag(QTableWidget* grid);

  TVEXOR_98_main& engine_;
  Tconfig_db_access& db_;
  QTabWidget* pages_ = nullptr;
  QTableWidget* drag_grid_ = nullptr;  // the grid a left press may start a drag from
  QPoint drag_start_;
};
