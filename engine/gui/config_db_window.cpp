/*
 * Lets the user browse the configuration database and move configurations, materials, layer
 * stacks, samples, spectra and fit results between it and the engine. Each page has grids filled
 * from db_, the engine's own database object, and the record idx in column 0 links a grid row to
 * its record. Actions read that idx from the current row, call db_ or a function that takes the
 * engine, and then refill the grids concerned. Values typed into edit fields reach db_ just before
 * the call that needs them. Materials and layer stacks can also be dragged onto the engine's
 * object tree, where the end position of the drag decides what happens.
 */
#include "core/message_board.h"
#include "engine/gui/config_db_window.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/drawing_surface.h"
#include "core/gui/picture_export.h"
#include "core/model_object.h"
#include "core/user_interaction.h"
#include "engine/config_db_engine.h"
#include "engine/engine_automation.h"
#include "engine/gui/main_window.h"
#include "layers/layer_stack.h"
#include "engine/configuration_database.h"
#include "engine/engine_model.h"
#include "optical_constants/material_list.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The grids are read-only and select one whole row at a time, so currentRow() is enough for the
// actions to know the record meant.
QTableWidget* make_grid(const QStringList& columns) {
  auto* grid = new QTableWidget(0, static_cast<int>(columns.size()));
  grid->setHorizontalHeaderLabels(columns);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

// Refills a grid and makes sure that a non-empty one has a current row. A current row that still
// exists keeps its number, not its record: with row 2 current, a new list of five records leaves
// row 2 current, whatever record now stands there. As no change signal need come in that case,
// callers update dependent fields themselves.
void fill_grid(QTableWidget* grid, const std::vector<QStringList>& rows) {
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < rows[static_cast<std::size_t>(r)].size() && c < grid->columnCount(); ++c)
      grid->setItem(r, c, new QTableWidgetItem(rows[static_cast<std::size_t>(r)][c]));
  grid->resizeColumnsToContents();
  if (!rows.empty() && grid->currentRow() < 0) grid->selectRow(0);
}

// The parent is also the context object of the connection, so the action can no longer be called
// once the parent is destroyed.
QPushButton* button(const QString& text, QWidget* parent, const std::function<void()>& action) {
  auto* b = new QPushButton(text, parent);
  QObject::connect(b, &QPushButton::clicked, parent, action);
  return b;
}

// The tree level of an index (the root "Objects" is level 0).
int tree_level(QModelIndex index) {
  // Starting at -1 gives an invalid index the level -1. An item two steps below the root passes
  // the loop three times and gets level 2.
  int level = -1;
  for (; index.isValid(); index = index.parent()) ++level;
  return level;
}

// The engine's object tree under a widget (the tree or its viewport), or none.
QTreeView* object_tree_at(QWidget* target) {
  // The nearest tree view among the widget and its ancestors decides: if it has another name, the
  // search ends with none instead of going further up.
  for (QWidget* w = target; w; w = w->parentWidget())
    if (auto* tree = qobject_cast<QTreeView*>(w)) return tree->objectName() == "object_treeview" ? tree : nullptr;
  return nullptr;
}

}  // namespace

// Returns the PNG bytes, or an empty string if the object cannot draw itself or the image cannot
// be made. The page size lies in the shared drawing state, so it is put back right after drawing,
// before the image is checked and the function may return early.
std::string material_png_picture(vexor_object& material) {
  auto* plot = dynamic_cast<plot_on_surface*>(&material);
  if (!plot) return {};
  // The material's own page proportions while it draws, as its window does.
  const float w = drawing().pagewidth, h = drawing().pageheight;
  drawing().pagewidth = material.reasonable_field_width();
  drawing().pageheight = material.reasonable_field_height();
  const QImage image =
      render_plot_image([plot] { plot->do_plot(*drawing().current_dc); }, png_export_width, png_export_height);
  drawing().pagewidth = w;
  drawing().pageheight = h;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Gives the engine a function that draws material pictures, so engine code can get them without
// calling this window code by name.
void install_material_pictures(TVEXOR_98_main& engine) {
  engine.material_picture = [](vexor_object& m) { return material_png_picture(m); };
}

// The engine's database object must exist, since it is dereferenced here. The pages are built
// before refresh, which fills their grids. The Material page must also come before the Layer stack
// page, because eventFilter looks at material_selection first for events from either grid.
config_db_window::config_db_window(TVEXOR_98_main& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), db_(*engine.MySQL_database_window) {
  setWindowTitle(q(db_.caption));
  pages_ = new QTabWidget(this);
  pages_->addTab(make_configuration_page(), "Configuration");
  pages_->addTab(make_material_page(), "Material");
  pages_->addTab(make_layer_stack_page(), "Layer stack");
  pages_->addTab(make_spectrum_page(), "Spectrum");
  pages_->addTab(make_sample_page(), "Sample");
  pages_->addTab(make_table_page(state_grid, {"state", "description"}), "Sample state");
  // The cast relies on make_table_page giving its page a QVBoxLayout and making the grid a direct
  // child of that page.
  static_cast<QVBoxLayout*>(state_grid->parentWidget()->layout())
      ->addWidget(button("Show all", this, [this] { show_all_sample_states(); }));
  pages_->addTab(make_results_page(), "Fit results");
  pages_->addTab(make_settings_page(), "Settings");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  resize(900, 560);
  // Lets the database object ask for a refill when its contents change by a route other than this
  // window's buttons.
  db_.contents_changed = [this] { refresh(); };
  refresh();
}

// The grid pointer is passed by reference: the caller's member is set here, and callers may use it
// as soon as the page is returned.
QWidget* config_db_window::make_table_page(QTableWidget*& grid, const QStringList& columns) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  grid = make_grid(columns);
  layout->addWidget(grid);
  return page;
}

// The fields are filled once from db_, with the password hidden. Later edits stay in the fields
// until a Connect button copies them back.
QWidget* config_db_window::make_settings_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* mysql = new QGroupBox("MySQL / MariaDB", page);
  auto* form = new QFormLayout(mysql);
  server_editor = new QLineEdit(q(db_.profile1.server));
  user_editor = new QLineEdit(q(db_.profile1.user));
  password_editor = new QLineEdit(q(db_.profile1.password));
  password_editor->setEchoMode(QLineEdit::Password);
  database_editor = new QLineEdit(q(db_.profile1.database));
  form->addRow("Server:", server_editor);
  form->addRow("User:", user_editor);
  form->addRow("Password:", password_editor);
  form->addRow("Database:", database_editor);
  form->addRow(button("Connect", this, [this] { connect_profile_1(); }));
  layout->addWidget(mysql);
  auto* ado = new QGroupBox("Microsoft SQL Server (ODBC)", page);
  auto* ado_form = new QFormLayout(ado);
  ado_connection_string_editor = new QLineEdit(q(db_.ado_connection_string_editor));
  ado_connection_string_editor->setEchoMode(QLineEdit::PasswordEchoOnEdit);  // it may hold a password
  ado_default_database_editor = new QLineEdit(q(db_.ado_default_database_editor));
  ado_form->addRow("Connection string:", ado_connection_string_editor);
  ado_form->addRow("Default database:", ado_default_database_editor);
  ado_form->addRow(button("Connect", this, [this] { connect_sql_server(); }));
  layout->addWidget(ado);
  auto* row = new QHBoxLayout;
  row->addWidget(button("Use the local database", this, [this] { connect_local(); }));
  row->addStretch();
  layout->addLayout(row);
  logbook = new QListWidget(page);
  // The list must exist before update_logbook runs, which clears it and writes the lines db_ has
  // gathered so far.
  layout->addWidget(logbook, 1);
  update_logbook();
  return page;
}

QWidget* config_db_window::make_material_page() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  material_selection = make_grid({"idx", "name", "type", "tag"});
  material_selection->setObjectName(QStringLiteral("material_selection"));
  material_selection->setProperty("data_aware", true);
  // Mouse events of an item view arrive at its viewport, not at the table itself, so the filter
  // for the drags is installed there.
  material_selection->viewport()->installEventFilter(this);
  // Moving to another row fills the form on the right. Refills call update_material_form
  // themselves, as they may leave the current cell unchanged.
  connect(material_selection, &QTableWidget::currentCellChanged, this, [this] { update_material_form(); });
  left->addWidget(material_selection, 1);
  auto* search = new QGridLayout;
  material_search_editor = new QLineEdit;
  search_material_category = new QComboBox;
  search_material_category->addItems({"", "metal", "semiconductor", "dielectric", "glass", "oxide", "nitride",
                                      "organic material", "gas", "glazing", "glass coating"});
  search->addWidget(button("Take this!", this, [this] { copy_this_material_to_material_list(); }), 0, 0);
  search->addWidget(button("Show all", this, [this] { show_all_materials(); }), 0, 1);
  search->addWidget(button("Keyword search", this, [this] { search_materials_by_keyword(); }), 1, 0);
  search->addWidget(material_search_editor, 1, 1);
  search->addWidget(button("Search for category:", this, [this] { search_materials_by_category(); }), 2, 0);
  search->addWidget(search_material_category, 2, 1);
  left->addLayout(search);
  layout->addLayout(left, 3);
  auto* right = new QFormLayout;
  material_picture = new QLabel;
  material_picture->setMinimumSize(325, 210);
  material_picture->setAlignment(Qt::AlignCenter);
  material_picture->setFrameShape(QFrame::StyledPanel);
  material_name = new QLabel;
  material_type = new QLabel;
  material_comment = new QPlainTextEdit;
  material_comment->setReadOnly(true);
  material_composites = new QPlainTextEdit;
  material_composites->setReadOnly(true);
  material_tags = new QLineEdit;
  material_tags->setReadOnly(true);
  right->addRow(material_picture);
  right->addRow("Name:", material_name);
  right->addRow("Type:", material_type);
  right->addRow("Comments:", material_comment);
  right->addRow("Composites: Base materials", material_composites);
  right->addRow("Tags:", material_tags);
  layout->addLayout(right, 2);
  return page;
}

QWidget* config_db_window::make_configuration_page() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  the_grid = make_grid({"idx", "filename", "description", "tag", "material", "date", "size", "generation"});
  // A double click loads the record just as the read button does, without asking first.
  connect(the_grid, &QTableWidget::cellDoubleClicked, this, [this] { read_selected(); });
  layout->addWidget(the_grid, 1);
  auto* buttons = new QGridLayout;
  buttons->addWidget(button("Save current configuration to selected database record, overwriting tags", this,
                            [this] { save_to_selected(true); }),
                     0, 0);
  buttons->addWidget(button("Save current configuration to selected database record, not overwriting tags", this,
                            [this] { save_to_selected(false); }),
                     1, 0);
  buttons->addWidget(button("Generate new record and save configuration to it", this, [this] { generate_new_record(); }),
                     2, 0);
  buttons->addWidget(button("Read configuration from selected database record", this, [this] { read_selected(); }), 0,
                     1);
  buttons->addWidget(button("Duplicate record", this, [this] { duplicate_selected(); }), 1, 1);
  buttons->addWidget(button("Show all", this, [this] { show_all_configurations(); }), 2, 1);
  search_string = new QComboBox;
  search_string->setEditable(true);
  buttons->addWidget(button("Search for", this, [this] { search_configurations(); }), 3, 0);
  buttons->addWidget(search_string, 3, 1);
  layout->addLayout(buttons);
  return page;
}

// Taking a stack into the engine has no button on this page: it is done by dragging a row onto the
// object tree, hence the event filter on the viewport.
QWidget* config_db_window::make_layer_stack_page() {
  auto* page = make_table_page(layer_stack_selection, {"idx", "description", "tag"});
  layer_stack_selection->setObjectName(QStringLiteral("layer_stack_selection"));
  layer_stack_selection->setProperty("data_aware", true);
  layer_stack_selection->viewport()->installEventFilter(this);
  return page;
}

QWidget* config_db_window::make_sample_page() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* samples = new QVBoxLayout;
  sample_grid = make_grid({"idx", "name", "description"});
  // A double click on a sample starts a chain: its positions are listed, the first becomes
  // current, and that position's spectra and sample state are shown. A single click changes just
  // the current row.
  connect(sample_grid, &QTableWidget::cellDoubleClicked, this, [this] { update_sample_selection(); });
  samples->addWidget(sample_grid, 1);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("Search for keyword:"));
  sample_keyword_editor = new QLineEdit;
  search->addWidget(sample_keyword_editor);
  search->addWidget(button("Search", page, [this] { search_sample_by_keyword(); }));
  search->addWidget(button("Show all", page, [this] { show_all_samples(); }));
  samples->addLayout(search);
  layout->addLayout(samples, 2);

  auto* panel = new QFormLayout;
  // These two fields belong to the window as a whole: save_sample_position_and_spectra and
  // write_results both copy them into db_ before they call the engine.
  tag_editor = new QLineEdit(q(db_.tag_editor));
  sample_description_editor = new QLineEdit(q(db_.sample_description_editor));
  sample_label = new QLabel(q(engine_.engine_settings::sample_description));
  // The positions show dashes until load_spectra_of_current_position writes the engine's values;
  // choosing a position in the grid does not change them.
  position_x_label = new QLabel("---");
  position_y_label = new QLabel("---");
  position_z_label = new QLabel("---");
  panel->addRow("Spectrum tags:", tag_editor);
  panel->addRow("Sample:", sample_label);
  panel->addRow("Position x:", position_x_label);
  panel->addRow("Position y:", position_y_label);
  panel->addRow("Position z:", position_z_label);
  panel->addRow("Sample description:", sample_description_editor);
  sample_state_display = new QLabel;
  sample_state_display->setObjectName(QStringLiteral("sample_state_display"));
  sample_state_display->setFrameShape(QFrame::StyledPanel);
  sample_state_display->setMinimumWidth(120);
  panel->addRow("Sample state:", sample_state_display);
  panel->addRow(button("Save sample, position and spectra to database", page,
                       [this] { save_sample_position_and_spectra(); }));
  panel->addRow(button("Load spectra taken at this position from database", page,
                       [this] { load_spectra_of_current_position(); }));
  panel->addRow(button("Edit sample", page, [this] { edit_sample(); }));
  layout->addLayout(panel, 2);

  auto* positions = new QVBoxLayout;
  position_grid = make_grid({"idx", "sample_idx", "position_x", "position_y", "position_z"});
  connect(position_grid, &QTableWidget::cellDoubleClicked, this, [this] { select_spectra_for_current_position(); });
  positions->addWidget(position_grid, 1);
  positions->addWidget(button("Show all", page, [this] { show_all_positions(); }));
  // The columns must keep the order in which fill_spectra writes its cells.
  // update_sample_state_display also relies on sample_state being column 2.
  position_spectra_grid =
      make_grid({"idx", "probehead", "sample_state", "unit", "no_points", "minimum", "maximum", "tag"});
  connect(position_spectra_grid, &QTableWidget::currentCellChanged, this, [this] { update_sample_state_display(); });
  positions->addWidget(position_spectra_grid, 1);
  layout->addLayout(positions, 3);
  return page;
}

// The grid has the same eight columns as the position's spectra on the Sample page, since
// fill_spectra serves both.
QWidget* config_db_window::make_spectrum_page() {
  auto* page = make_table_page(spectrum_grid, {"idx", "probehead", "sample_state", "unit", "no_points", "minimum",
                                               "maximum", "tag"});
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Search spectrum by keyword:"));
  spectrum_keyword_editor = new QLineEdit;
  row->addWidget(spectrum_keyword_editor);
  row->addWidget(button("Search", page, [this] { search_spectrum_by_keyword(); }));
  row->addWidget(button("Show all", page, [this] { show_all_spectra(); }));
  row->addWidget(button("Take this!", page, [this] { import_this_spectrum(); }));
  static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
  return page;
}

QWidget* config_db_window::make_results_page() {
  auto* page = make_table_page(results_grid, {"idx", "quor_idx", "sample", "position_x", "position_y",
                                              "position_z", "operator", "tag", "deviation", "fit_quality"});
  auto* row = new QHBoxLayout;
  results_table_label = new QLabel("Method: ---");
  row->addWidget(results_table_label, 1);
  row->addWidget(button("Generate/open results table", page, [this] { generate_results_table(); }));
  row->addWidget(button("Write to results table", page, [this] { write_results(); }));
  row->addWidget(button("Read results from table", page, [this] { read_results(); }));
  // Inserting at index 0 puts the label and buttons above the grid that make_table_page has
  // already added.
  static_cast<QVBoxLayout*>(page->layout())->insertLayout(0, row);
  return page;
}

// The cell order must match the column titles of both spectrum grids, with idx first for
// selected_idx.
void config_db_window::fill_spectra(QTableWidget* grid, const std::vector<stored_spectrum>& spectra) {
  std::vector<QStringList> rows;
  for (const auto& s : spectra)
    rows.push_back({QString::number(s.idx), q(s.probehead), QString::number(s.sample_state), q(s.unit),
                    QString::number(s.no_points), QString::number(s.minimum), QString::number(s.maximum), q(s.tag)});
  fill_grid(grid, rows);
}

static void fill_samples(QTableWidget* grid, const std::vector<sample_row>& samples) {
  std::vector<QStringList> rows;
  for (const auto& s : samples) rows.push_back({QString::number(s.idx), q(s.name), q(s.description)});
  fill_grid(grid, rows);
}

// Shared by the positions of one sample and the list of all positions, so both fill the same five
// columns in the same order.
static QStringList position_cells(const sample_position_row& p) {
  return {QString::number(p.idx), QString::number(p.sample_idx), QString::number(p.x), QString::number(p.y),
          QString::number(p.z)};
}

void config_db_window::show_all_samples() { fill_samples(sample_grid, db_.show_all_samples()); }

void config_db_window::search_sample_by_keyword() {
  fill_samples(sample_grid, db_.search_samples(sample_keyword_editor->text().toStdString()));
}

void config_db_window::update_sample_selection() {
  std::vector<QStringList> rows;
  for (const auto& p : db_.sample_positions(selected_idx(sample_grid))) rows.push_back(position_cells(p));
  fill_grid(position_grid, rows);
  // fill_grid may have kept the row number of the sample shown before. Choosing row 0 makes each
  // newly chosen sample start at its first position.
  if (!rows.empty()) position_grid->selectRow(0);
  select_spectra_for_current_position();
}

// Without a current position the spectra grid is emptied instead of asking the database.
void config_db_window::select_spectra_for_current_position() {
  const long long position = selected_idx(position_grid);
  fill_spectra(position_spectra_grid, position < 0 ? std::vector<stored_spectrum>{} : db_.position_spectra(position));
  if (position_spectra_grid->rowCount() > 0) position_spectra_grid->setCurrentCell(0, 0);
  // Called directly because setCurrentCell sends no signal if the cell was already current, and is
  // not called at all for an empty grid. Without it the state of the former spectrum could stay on
  // display.
  update_sample_state_display();
  update_main_view();
}

// Collects the positions sample by sample; the sample_idx column tells them apart. The spectra
// grid is left as it is until a position is double-clicked.
void config_db_window::show_all_positions() {
  std::vector<QStringList> rows;
  for (const auto& s : db_.show_all_samples())
    for (const auto& p : db_.sample_positions(s.idx)) rows.push_back(position_cells(p));
  fill_grid(position_grid, rows);
}

// The save function receives just the engine, so tags and description must be in db_ before the
// call. Without a connection it returns false silently; a failed save shows the database's last
// error and skips the refill.
bool config_db_window::save_sample_position_and_spectra() {
  if (!db_.sql_connected()) return false;
  db_.tag_editor = tag_editor->text().toStdString();
  db_.sample_description_editor = sample_description_editor->text().toStdString();
  const auto position = save_sample_and_spectra_to_database(engine_);
  if (!position) {
    show_error_message(db_.last_error);
    return false;
  }
  refresh();
  return true;
}

bool config_db_window::load_spectra_of_current_position() {
  const long long position = selected_idx(position_grid);
  if (!db_.sql_connected() || position < 0) return false;
  const bool ok = load_sample_and_spectra_from_database(engine_, position);
  // The labels are written from the engine even after a failed load, so they show the sample and
  // position the engine really holds.
  sample_label->setText(q(engine_.engine_settings::sample_description));
  position_x_label->setText(QString::number(engine_.sample_position_x));
  position_y_label->setText(QString::number(engine_.sample_position_y));
  position_z_label->setText(QString::number(engine_.sample_position_z));
  update_main_view();
  return ok;
}

void config_db_window::edit_sample() {
  engine_.automation_target().edit_sample_description();
  sample_label->setText(q(engine_.engine_settings::sample_description));
}

// Translates the state number in column 2 of the current spectrum into its description. With no
// current row the display is blank.
void config_db_window::update_sample_state_display() {
  const int row = position_spectra_grid->currentRow();
  const QTableWidgetItem* state = row >= 0 ? position_spectra_grid->item(row, 2) : nullptr;
  sample_state_display->setText(state ? q(db_.sample_state_description(state->text().toLongLong())) : QString());
}

void config_db_window::show_all_sample_states() {
  std::vector<QStringList> rows;
  for (const auto& s : db_.sample_states()) rows.push_back({QString::number(s.state), q(s.description)});
  fill_grid(state_grid, rows);
}

void config_db_window::show_all_spectra() { fill_spectra(spectrum_grid, db_.search_spectra("")); }

void config_db_window::search_spectrum_by_keyword() {
  fill_spectra(spectrum_grid, db_.search_spectra(spectrum_keyword_editor->text().toStdString()));
}

// Without a selected record the test stops at idx < 0 and the engine is not called. The views are
// redrawn only after a successful import.
bool config_db_window::import_this_spectrum() {
  const long long idx = selected_idx(spectrum_grid);
  if (idx < 0 || !take_stored_spectrum(engine_, idx)) return false;
  update_main_view();
  return true;
}

// The data are brought up to date before the plot, and the plot before the window that shows it.
// If the parent is not the main window, the engine is still updated and just the last step is left
// out.
void config_db_window::update_main_view() {
  engine_.update_data();
  engine_.update_plot();
  if (auto* main = dynamic_cast<Tv_vexor_98_main*>(parentWidget())) main->view_update();
}

// Keeps results_rows_ and the grid parallel: grid row r shows results_rows_[r], which read_results
// relies on, so the grid must not be sorted or filtered on its own. Before a table has been opened
// both are empty.
void config_db_window::fill_results() {
  std::string error;
  results_rows_ = results_table_.empty() ? std::vector<fit_result_row>{} : db_.read_fit_results(results_table_, &error);
  std::vector<QStringList> rows;
  for (const auto& r : results_rows_)
    rows.push_back({QString::number(r.idx), QString::number(r.quor_idx), q(r.sample), QString::number(r.position_x),
                    QString::number(r.position_y), QString::number(r.position_z), q(r.operator_name), q(r.tag),
                    QString::number(r.deviation), q(r.fit_quality)});
  fill_grid(results_grid, rows);
}

// If no table can be generated or opened, the former table, label and rows stay as they were.
bool config_db_window::generate_results_table() {
  const auto table = generate_sql_table_for_fit_results(engine_);
  if (!table) return false;
  results_table_ = *table;
  results_table_label->setText("Method: " + q(results_table_));
  fill_results();
  return true;
}

bool config_db_window::write_results() {
  db_.tag_editor = tag_editor->text().toStdString();
  db_.sample_description_editor = sample_description_editor->text().toStdString();
  const bool ok = write_fit_results_to_sql_table(engine_);
  // Opening the table again brings the new result into the grid; refresh alone would not, as it
  // leaves the results page out.
  if (ok) generate_results_table();
  refresh();
  return ok;
}

// The range check also covers a current row for which no result is held. The whole row is handed
// to the engine, not just its idx, so the stored list is used instead of the cell texts.
bool config_db_window::read_results() {
  const int r = results_grid->currentRow();
  if (r < 0 || r >= static_cast<int>(results_rows_.size())) return false;
  const bool ok = read_fit_results_from_sql_table(engine_, results_rows_[static_cast<std::size_t>(r)]);
  tag_editor->setText(q(db_.tag_editor));
  sample_label->setText(q(engine_.engine_settings::sample_description));
  update_main_view();
  return ok;
}

// Returns the record number shown in column 0, or -1 if no row is current or its first cell is
// empty. Callers test for a negative value, so a grid used here must have its idx as the first
// column.
long long config_db_window::selected_idx(QTableWidget* grid) const {
  const int r = grid->currentRow();
  if (r < 0 || !grid->item(r, 0)) return -1;
  return grid->item(r, 0)->text().toLongLong();
}

void config_db_window::update_logbook() {
  logbook->clear();
  for (const auto& line : db_.logbook) logbook->addItem(q(line));
}

void config_db_window::connect_profile_1() {
  // The configuration table has no field on the page, so its present value is carried over;
  // leaving it out would reset it. The order of the values follows the members of the profile.
  db_.profile1 = {server_editor->text().toStdString(), user_editor->text().toStdString(),
                  password_editor->text().toStdString(), database_editor->text().toStdString(),
                  db_.profile1.configuration_table};
  // A profile that connected is kept for the next start.
  std::string error;
  // The && means that storing is tried only after a successful connection, so a mistyped profile
  // does not replace the stored one. A failed store gives a message but leaves the connection
  // open.
  if (db_.mysql_connect_1() && !db_.store_profiles(&error))
    message_board_message("The connection profile could not be stored: " + error);
  update_logbook();
  refresh();
}

// Works as for the other server: copy the fields, connect, store only on success. The logbook and
// grids are updated after a failure too, so the page shows what happened.
void config_db_window::connect_sql_server() {
  db_.ado_connection_string_editor = ado_connection_string_editor->text().toStdString();
  db_.ado_default_database_editor = ado_default_database_editor->text().toStdString();
  std::string error;
  if (db_.ado_connect() && !db_.store_profiles(&error))
    message_board_message("The connection profile could not be stored: " + error);
  update_logbook();
  refresh();
}

// The local database needs no values from the page, so nothing is copied or stored.
void config_db_window::connect_local() {
  db_.local_connect();
  update_logbook();
  refresh();
}

// Reloads the complete lists and so replaces any search result on show. Positions, the spectra of
// a position and the fit results are not touched; they belong to a choice the user made and have
// their own fill methods.
void config_db_window::refresh() {
  show_all_configurations();
  show_all_materials();
  std::vector<QStringList> rows;
  for (const auto& s : db_.show_all_layer_stacks()) rows.push_back({QString::number(s.idx), q(s.description), q(s.tag)});
  fill_grid(layer_stack_selection, rows);
  show_all_samples();
  show_all_spectra();
  show_all_sample_states();
}

static void fill_materials(QTableWidget* grid, const std::vector<material_list_row>& list) {
  std::vector<QStringList> rows;
  for (const auto& m : list) rows.push_back({QString::number(m.idx), q(m.name), q(m.type), q(m.tag)});
  fill_grid(grid, rows);
}

void config_db_window::show_all_materials() {
  fill_materials(material_selection, db_.show_all_materials());
  // The form has to follow the refilled grid: the current row number may be the same while another
  // material now stands in it.
  update_material_form();
}

void config_db_window::search_materials_by_keyword() {
  fill_materials(material_selection, db_.search_materials(material_search_editor->text().toStdString()));
  update_material_form();
}

void config_db_window::search_materials_by_category() {
  // The category is passed to the same search as a typed keyword, so it is not limited to a
  // category field here.
  fill_materials(material_selection, db_.search_materials(search_material_category->currentText().toStdString()));
  update_material_form();
}

void config_db_window::update_material_form() {
  const long long idx = selected_idx(material_selection);
  // Everything is cleared before the idx is tested, so an empty grid leaves an empty form and not
  // the details of the last material.
  material_picture->clear();
  material_name->clear();
  material_type->clear();
  material_comment->clear();
  material_composites->clear();
  material_tags->clear();
  if (idx < 0) return;
  // The details come from the complete list, looked up by idx, because the grid holds just four of
  // the fields. This works for a row of a search result as well.
  for (const auto& m : db_.show_all_materials()) {
    if (m.idx != idx) continue;
    material_name->setText(q(m.name));
    material_type->setText(q(m.type));
    material_comment->setPlainText(q(m.comment));
    material_composites->setPlainText(q(m.object_notes));
    material_tags->setText(q(m.tag));
  }
  const std::string png = db_.material_picture(idx);
  QPixmap picture;
  // Missing bytes and bytes that Qt cannot decode both lead to the text. The picture is scaled to
  // the label's size at this moment and keeps its proportions; a later resize takes effect when
  // the form is next filled.
  if (!png.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<uint>(png.size())))
    material_picture->setPixmap(picture.scaled(material_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    material_picture->setText("(no picture)");
}

// The import goes by the name in column 1, not by idx, so of several records with the same name
// the engine function decides which is taken. Having no row or no material list returns false
// without a message; a failed import shows one.
bool config_db_window::copy_this_material_to_material_list() {
  const int r = material_selection->currentRow();
  if (r < 0 || !material_selection->item(r, 1) || !engine_.the_df_list) return false;
  const std::string name = material_selection->item(r, 1)->text().toStdString();
  const bool ok = take_database_material(engine_, name);
  if (!ok) show_error_message("Database import of " + name + " failed!");
  return ok;
}

void config_db_window::show_all_configurations() {
  std::vector<QStringList> rows;
  for (const auto& c : db_.show_all_configurations())
    rows.push_back({QString::number(c.idx), q(c.filename), q(c.description), q(c.tag), q(c.material), q(c.date),
                    QString::number(c.size), QString::number(static_cast<double>(c.generation))});
  fill_grid(the_grid, rows);
}

void config_db_window::search_configurations() {
  const QString text = search_string->currentText();
  search_string->addItem(text);  // the search history of this run
  std::vector<QStringList> rows;
  for (const auto& c : db_.search_configurations(text.toStdString()))
    rows.push_back({QString::number(c.idx), q(c.filename), q(c.description), q(c.tag), q(c.material), q(c.date),
                    QString::number(c.size), QString::number(static_cast<double>(c.generation))});
  fill_grid(the_grid, rows);
}

// The flag decides whether the tags of the record are replaced. Without a selected record nothing
// is saved; afterwards the list is read again to show the record's new data.
void config_db_window::save_to_selected(bool overwrite) {
  const long long idx = selected_idx(the_grid);
  if (idx < 0) return;
  save_configuration_to_current_record(engine_, idx, true, overwrite);
  show_all_configurations();
}

void config_db_window::generate_new_record() {
  generate_new_record_and_save(engine_);
  show_all_configurations();
}

void config_db_window::read_selected() {
  const long long idx = selected_idx(the_grid);
  if (idx >= 0) load_from_record(engine_, idx);
}

void config_db_window::duplicate_selected() {
  const long long idx = selected_idx(the_grid);
  if (idx >= 0) db_.duplicate_record(idx);
  show_all_configurations();
}

// ----- drags -----

bool config_db_window::eventFilter(QObject* watched, QEvent* event) {
  // The material grid is compared first, so events that reach its viewport while the pages are
  // still being built do not touch layer_stack_selection.
  QTableWidget* grid = watched == material_selection->viewport()      ? material_selection
                       : watched == layer_stack_selection->viewport() ? layer_stack_selection
                                                                      : nullptr;
  if (grid) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // A press with another button cancels a drag being prepared. The press itself is passed on,
      // so the table still makes the row under the mouse current, and that is the row start_drag
      // works with.
      drag_grid_ = e->button() == Qt::LeftButton ? grid : nullptr;
      drag_start_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && drag_grid_ == grid) {
      auto* e = static_cast<QMouseEvent*>(event);
      // A material drag begins after the system's drag distance, a stack drag at once.
      const bool far = (e->position().toPoint() - drag_start_).manhattanLength() >= QApplication::startDragDistance();
      if ((e->buttons() & Qt::LeftButton) && (grid == layer_stack_selection || far)) {
        // Reset before the drag starts, since exec runs until the drag ends and further mouse
        // moves must not start a second one. Returning true keeps the move from the table, which
        // would otherwise change its selection.
        drag_grid_ = nullptr;
        start_drag(grid);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      drag_grid_ = nullptr;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void config_db_window::start_drag(QTableWidget* grid) {
  if (grid->currentRow() < 0) return;
  auto* drag = new QDrag(grid);
  auto* data = new QMimeData;
  // The data are empty on purpose of the design below: the row is not sent along but read again
  // from the grid once the drag has ended.
  data->setData(QStringLiteral("application/x-optics-database-row"), QByteArray());
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
  // The drop goes to whatever lies under the mouse where the drag ended.
  const QPoint at = QCursor::pos();
  if (grid == material_selection)
    material_drag_ended_at(QApplication::widgetAt(at), at);
  else
    layer_stack_drag_ended_at(QApplication::widgetAt(at), at);
}

namespace {
// The main window of the object tree shows the configuration anew.
void tree_changed(QTreeView* tree) {
  // The main window is found through the tree, not through this window's parent, so the window
  // that received the drop is the one updated.
  if (auto* main = dynamic_cast<Tv_vexor_98_main*>(tree->window())) main->update_object_tree();
}
}  // namespace

// A material may be dropped anywhere on the object tree, so the position is not used. The current
// row of the material grid is taken, and the tree is rebuilt only if the import succeeded.
bool config_db_window::material_drag_ended_at(QWidget* target, const QPoint& /*global*/) {
  QTreeView* tree = object_tree_at(target);
  if (!tree) return false;
  const bool ok = copy_this_material_to_material_list();
  if (ok) tree_changed(tree);
  return ok;
}

bool config_db_window::layer_stack_drag_ended_at(QWidget* target, const QPoint& global) {
  QTreeView* tree = object_tree_at(target);
  const long long idx = selected_idx(layer_stack_selection);
  if (!tree || idx < 0) return false;
  // indexAt expects viewport coordinates, while the drag ends with a position on the screen. A
  // drop on the empty area below the nodes finds no index and is refused.
  const QModelIndex node = tree->indexAt(tree->viewport()->mapFromGlobal(global));
  if (!node.isValid()) return false;
  tree->setCurrentIndex(node);
  // Level 1 is a branch directly below the root and passes no stack; level 2 must be a layer
  // stack, which is then handed over as the target. The root itself and deeper nodes leave ok
  // false, though the node under the mouse has already become current.
  const int level = tree_level(node);
  bool ok = false;
  if (level == 1) {
    ok = take_database_layer_stack(engine_, idx, nullptr);
  } else if (level == 2) {
    auto* stack = dynamic_cast<Tlayer_controller*>(object_tree_nodes::object_of(node));
    if (!stack) return false;
    ok = take_database_layer_stack(engine_, idx, stack);
  }
  if (ok) tree_changed(tree);
  return ok;
}
