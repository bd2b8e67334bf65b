#pragma once
// The configuration-database window "SQL database connection": its pages
// "Configuration", "Material", "Layer stack", "Spectrum", "Sample",
// "Sample state", "Fit results" and "Settings" over the engine's
// Tconfig_db_access. Buttons call the model's operations; the password
// fields show stars and are never written anywhere but the secret store.

#include <QPoint>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/configuration_database.h"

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

  // ----- Sample -----
  QLineEdit *sample_keyword_editor = nullptr, *tag_editor = nullptr, *sample_description_editor = nullptr;
  QLabel *sample_label = nullptr, *position_x_label = nullptr, *position_y_label = nullptr,
         *position_z_label = nullptr;
  QTableWidget* position_spectra_grid = nullptr;  // the spectra of the current position
  // The lookup box: the description of the current spectrum row's sample state.
  QLabel* sample_state_display = nullptr;
  void update_sample_state_display();
  void show_all_samples();
  void search_sample_by_keyword();
  // Double click on a sample: its positions, then the spectra of the first.
  void update_sample_selection();
  // Double click on a position: its spectra; the main view is recalculated.
  void select_spectra_for_current_position();
  void show_all_positions();
  // "Save sample, position and spectra to database": the engine's sample
  // and the measured data of every spectrum, with the tags and description
  // of the page.
  bool save_sample_position_and_spectra();
  // "Load spectra taken at this position from database".
  bool load_spectra_of_current_position();
  // "Edit sample": the engine's sample description and position dialog.
  void edit_sample();

  // ----- Spectrum -----
  QLineEdit* spectrum_keyword_editor = nullptr;
  void show_all_spectra();
  void search_spectrum_by_keyword();
  // "Sample state": the rows of the database's sample states.
  void show_all_sample_states();
  // "Take this!": the current row's spectrum into the configuration.
  bool import_this_spectrum();

  // ----- Fit results -----
  QLabel* results_table_label = nullptr;  // "Method:" and the table's name
  // "Generate/open results table", "Write to results table" and "Read
  // results from table" (the current row of the results grid).
  bool generate_results_table();
  bool write_results();
  bool read_results();

  // ----- other pages -----
  QTableWidget *layer_stack_selection = nullptr, *sample_grid = nullptr, *position_grid = nullptr,
               *spectrum_grid = nullptr, *state_grid = nullptr, *results_grid = nullptr;

 private:
  QWidget* make_settings_page();
  QWidget* make_material_page();
  QWidget* make_configuration_page();
  QWidget* make_layer_stack_page();
  QWidget* make_sample_page();
  QWidget* make_spectrum_page();
  QWidget* make_results_page();
  void fill_spectra(QTableWidget* grid, const std::vector<stored_spectrum>& spectra);
  void fill_results();
  // The engine recalculated and redrawn after data came from the database.
  void update_main_view();
  std::string results_table_;
  std::vector<fit_result_row> results_rows_;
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
