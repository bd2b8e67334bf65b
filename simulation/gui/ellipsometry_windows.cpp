/*
 * Adapts the plain spectrum window to ellipsometry spectra, layer mixes and the pure peak fit, and
 * adds the list window that collects stacks by drag and drop. The base constructor builds the
 * complete panel and menus first; the derived constructors then hide, rename or add controls and
 * commands. Hidden controls stay alive, because the base class goes on reading and writing them.
 * Ellipsometry imports and channel actions change the spectrum first and then end in
 * after_change(), which copies the model back to the controls and repaints. The button of a mix
 * hands over the stack list before the list of mixed stacks opens.
 */
#include "simulation/gui/ellipsometry_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "core/drawing_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/angle_list.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/ellipsometry_stack_average.h"
#include "simulation/layer_mix.h"
#include "simulation/other_spectrum_types.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The caption is found through the buddy relation set when the panel was built, so a label without
// a buddy stays visible and has to be hidden by the caller. A null control is ignored.
void hide_with_caption(Tv_spectrum_simulation& w, QWidget* control) {
  if (!control) return;
  control->setVisible(false);
  if (QLabel* l = w.caption_of(control)) l->setVisible(false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ellipsometry
// ---------------------------------------------------------------------------

Tv_ellipsometry::Tv_ellipsometry(TEllipsometry& e) : Tv_spectrum_simulation(e), e_(e) {
  {
    // Clearing and refilling the selector moves its current index several times. The block keeps
    // these passing values from whatever listens to the selector.
    const QSignalBlocker block(spectrum_type_selector);
    spectrum_type_selector->clear();
    // The position in this list is the number stored as spectrum_type: "tan(Psi), cos(Delta)" is
    // 0, "Pseudo n and k" is 5 and the p-pol amplitude coefficient is 11. An entry put in or taken
    // out before the end would give stored spectra another display type, which is why the empty
    // places are needed.
    spectrum_type_selector->addItems({"tan(Psi), cos(Delta)", "Psi, Delta",
                                      "sin(2 Psi) cos(Delta), sin(2 Psi) sin(Delta)",
                                      "-cos(2 Psi), sin(2 Psi) cos(Delta)", "tan(Psi), sin(Delta)", "Pseudo n and k",
                                      "", "", "", "", "amplitude reflection coefficient (s-pol)",
                                      "amplitude reflection coefficient (p-pol)"});
    // Types 6 to 9 keep their numbers (stored spectra carry 10 and 11) but
    // have no entry of their own: not listed and skipped by the arrow keys.
    auto* items = qobject_cast<QStandardItemModel*>(spectrum_type_selector->model());
    // Disabling an item makes the arrow keys pass over it, and hiding its row takes it out of the
    // drop-down. The two need different objects, and each half is left out if its cast gives null.
    auto* list = qobject_cast<QListView*>(spectrum_type_selector->view());
    for (int type = 6; type <= 9; ++type) {
      if (items) items->item(type)->setEnabled(false);
      if (list) list->setRowHidden(type, true);
    }
  }
  // These controls are out of sight but still part of the round trip: the base
  // controls_to_parameters() reads them back into the spectrum, so they must not be deleted.
  hide_with_caption(*this, polarization_selector);
  hide_with_caption(*this, atr_editor);
  hide_with_caption(*this, penalty_editor);
  // The base formula and weight fields serve the Psi channel. Just their captions change; the
  // texts still travel through formula_editor and weight_editor of the spectrum.
  if (QLabel* l = caption_of(manipulation_editor)) l->setText(QStringLiteral("Psi:    Y(X,Y,Z)="));
  if (QLabel* l = caption_of(weight_formula_editor)) l->setText(QStringLiteral("Weight Psi:"));

  // The Delta channel's formula and weight, and the lock of the two graphs.
  auto* bar = new QToolBar(QStringLiteral("Delta channel"), this);
  bar->setMovable(false);
  auto* panel = new QWidget(bar);
  auto* g = new QGridLayout(panel);
  g->setContentsMargins(4, 2, 4, 2);
  formula_editor2 = new QLineEdit(panel);
  formula_editor2->setMinimumWidth(200);
  weight_editor2 = new QLineEdit(panel);
  weight_editor2->setMinimumWidth(160);
  weight_editor2->setToolTip(QStringLiteral("Edit the point weight of the Delta channel"));
  lock_graphics = new QCheckBox(QStringLiteral("Lock graphics"), panel);
  auto* delta_caption = new QLabel(QStringLiteral("Delta: Z(X,Y,Z)="), panel);
  delta_caption->setBuddy(formula_editor2);
  auto* weight_caption = new QLabel(QStringLiteral("Delta:"), panel);
  weight_caption->setBuddy(weight_editor2);
  g->addWidget(delta_caption, 0, 0);
  g->addWidget(formula_editor2, 0, 1);
  g->addWidget(weight_caption, 0, 2);
  g->addWidget(weight_editor2, 0, 3);
  g->addWidget(lock_graphics, 0, 4);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(3, 1);
  bar->addWidget(panel);
  // The break puts the Delta bar on a row of its own below the bar of the base window.
  addToolBarBreak();
  addToolBar(bar);
  // The manipulation formulas are upper case as they are typed.
  keep_upper_case(formula_editor2);
  for (QLineEdit* edit : {formula_editor2, weight_editor2})
    connect(edit, &QLineEdit::returnPressed, this, [this] { recalc_click(); });
  // The lock goes straight to the model, without a recalculation. parameters_to_controls() blocks
  // this signal when it sets the box itself.
  connect(lock_graphics, &QCheckBox::toggled, this, [this](bool on) { e_.lock_graphics = on; });

  // Import: the ellipsometer formats and the SpectraRay file.
  fromclipboard1->setVisible(false);
  toclipboard2->setVisible(false);
  const QString workbook = QStringLiteral("Workbook"), actions = QStringLiteral("Actions"),
                graphics = QStringLiteral("Graphics");
  // Workbook: the three columns x, Psi, Delta.
  for (QAction* a : {Import2, Export2, Importxyfromlefttoright1, Exportxyfromlefttoright1}) a->setVisible(false);
  // Builds one Workbook entry. The menu name is captured by reference because the factory is used
  // during construction alone; the handler runs much later and therefore holds just the window
  // pointer and its own copy of the action.
  const auto book = [this, &workbook](std::string id, const char* caption,
                                      std::function<void(workbook_service&)> action) {
    return window_command{std::move(id), QString::fromUtf8(caption), workbook, [this, action] {
                            workbook_service* book = report_window();
                            // Without a workbook the user gets a message, and neither the action
                            // nor the repaint runs.
                            if (!book) return field_window_not_available("The workbook window");
                            action(*book);
                            after_change();
                          }};
  };
  // Actions on the measured channels.
  const auto act = [this, &actions](std::string id, const char* caption, std::function<void()> action,
                                    bool separator = false) {
    // Builds one Actions entry, with the same capture rule as above. The wrapper repaints but does
    // not recalculate, so an action after which the simulation or the deviation has to follow
    // calls recalc() or update_data() itself.
    return window_command{.id = std::move(id), .caption = QString::fromUtf8(caption), .menu = actions,
                          .handler =
                              [this, action] {
                                action();
                                after_change();
                              },
                          .separator_before = separator};
  };
  add_commands({
      // Import: the ellipsometer formats and the SpectraRay file.
      {"import.from_spectraray_file", QStringLiteral("from SpectraRay file"), QStringLiteral("&Import"),
       [this] { import_spectraray(); }},
      book("workbook.import_measured", "Import measured data (x, psi, delta)",
           [this](workbook_service& b) {
             // A failed import skips the update of the data; the controls and the plot are
             // refreshed in both cases by the wrapper.
             if (e_.import_workbook(b)) e_.update_data();
           }),
      book("workbook.import_measured_as_tan_cos",
           "Import measured data Psi and Delta and convert to tan(Psi), cos(Delta)",
           [this](workbook_service& b) {
             // The second argument asks the import for the conversion to tan(Psi), cos(Delta) in
             // the same pass, so no separate conversion action has to follow.
             if (e_.import_workbook(b, true)) e_.update_data();
           }),
      book("workbook.export_measured", "Export measured data (x, psi, delta)",
           [this](workbook_service& b) {
             e_.export_measured_data_to_workbook(b);
             // The grid is refreshed after the cells are written, so that the workbook window
             // shows them.
             b.grid_update();
           }),
      book("workbook.export_simulated", "Export simulated data (x, psi, delta)",
           [this](workbook_service& b) {
             e_.export_workbook(b);
             b.grid_update();
           }),
      act("actions.angles", "Angles", [this] { e_.angle_distribution->show(); }, true),
      act("actions.use_simulated_as_measured", "Use simulated data as measured data",
          [this] { e_.use_simulated_data_as_measured_data(); }),
      act("actions.pseudo_material", "Compute 'Pseudo' optical constants and generate new material",
          [this] { e_.generate_pseudo_material(false); }),
      act("actions.pseudo_bottom_halfspace", "Compute 'Pseudo' optical constants and assign to bottom halfspace",
          [this] {
            // With true the result goes to the bottom halfspace, which is part of the simulated
            // stack, so success calls for an update of the data. The entry above passes false,
            // which makes a new material, and needs none.
            if (e_.generate_pseudo_material(true)) e_.update_data();
          }),
      act("actions.to_tan_cos", "Convert experimental data from Psi, Delta to tan(Psi), cos(Delta)",
          [this] { e_.convert_measured_to_tan_cos(); }, true),
      act("actions.to_tan_sin", "Convert experimental data from Psi, Delta to tan(Psi), sin(Delta)",
          [this] { e_.convert_measured_to_tan_sin(); }),
      act("actions.to_cos2psi", "Convert experimental data from Psi, Delta to -cos(2 Psi), sin(2 Psi) cos(Delta)",
          [this] { e_.convert_measured_to_cos2psi(); }),
      act("actions.delta_0_360", "Force experimental Delta values to the range 0 ... 360 deg",
          [this] { e_.force_delta_range_0_360(); }),
      act("actions.delete_psi_delta", "Delete experimental data",
          [this] {
            // This entry has its own id, actions.delete_psi_delta. The base entry
            // actions.delete_measurement is hidden further down, and one shared id would hide
            // both.
            e_.delete_measurement();
            e_.recalc();
          }),
      {.id = "actions.measured_range", .caption = QStringLiteral("Range of measured data"), .menu = actions,
       .handler = [this] { e_.exp_range_dialog(); }, .separator_before = true},
      // Graphics: the plot parameters of each graph.
      {.id = "graphics.psi", .caption = QStringLiteral("Psi"), .menu = graphics,
       .handler = [this] { e_.edit_plotparameters(); }, .separator_before = true},
      {"graphics.delta", QStringLiteral("Delta"), graphics, [this] { e_.edit_delta_plotparameters(); }},
  });
  // The entries of reflectance and transmittance spectra that an ellipsometry
  // spectrum never uses.
  hide_commands({"actions.values_to_zero", "actions.values_to_minus_10", "actions.delete_measurement",
                 "actions.smooth", "actions.repeat_smoothing", "actions.subtract_average", "actions.divide_by_100",
                 "actions.simulated_as_measured", "actions.simulated_as_target", "actions.flip_measured_and_target",
                 "actions.fft_thickness", "actions.fft_thickness_2", "actions.repeat_fft_thickness",
                 "objects.polarization", "objects.reference", "objects.power_spectrum", "options.divide_after_import",
                 "options.export_power_spectrum", "options.u_value_parameters"});
  // A submenu is found by its full path, so the text has to match the path used in build_menus()
  // of the base class, including the ampersand. A path that is not found is passed over.
  hide_submenu(QStringLiteral("&Options > Interval amplitude"));
  hide_submenu(QStringLiteral("&Options > Global peak search after FFT thickness determination"));
  // Needed a second time: the base constructor filled the controls when the selector had its seven
  // plain entries and the Delta fields did not exist. A stored type 10 was then cut to index 6,
  // and the refill dropped even that; now all twelve entries are there and index 10 can be
  // selected.
  parameters_to_controls();
}

// recalc_click() of the base class reaches this override, so Return in either Delta field takes
// the whole panel over. The base part comes first and fills type, angle and the Psi texts. The
// formula is put in upper case again here, so text that was set by code rather than typed reaches
// the model in the same form.
void Tv_ellipsometry::controls_to_parameters() {
  Tv_spectrum_simulation::controls_to_parameters();
  e_.formula_editor2 = upper_case(formula_editor2->text().toStdString());
  e_.weight_editor2 = weight_editor2->text().toStdString();
  e_.lock_graphics = lock_graphics->isChecked();
}

void Tv_ellipsometry::parameters_to_controls() {
  Tv_spectrum_simulation::parameters_to_controls();
  if (!formula_editor2) return;  // the base constructor runs before the controls exist
  formula_editor2->setText(q(e_.formula_editor2));
  weight_editor2->setText(q(e_.weight_editor2));
  // setChecked() would otherwise fire the toggled handler and write the value back into the
  // spectrum while it is being read.
  const QSignalBlocker block(lock_graphics);
  lock_graphics->setChecked(e_.lock_graphics);
}

// Ends the imports and channel actions. It shows what the model holds and repaints, but computes
// nothing, so a recalculation has to be done before the call. The paint mode is set before
// update_plot() because the drawing is made there.
void Tv_ellipsometry::after_change() {
  parameters_to_controls();
  drawing().paint_mode = 10;
  e_.update_plot();
}

void Tv_ellipsometry::import_from_file() {
  const std::string suggested = e_.last_import_file.empty() ? "*.std" : e_.last_import_file;
  // Filter numbers count from 1, so 0 means that no format was chosen yet and the first one is
  // offered.
  const int index = e_.last_import_filter_index > 0 ? e_.last_import_filter_index : 1;
  if (auto choice = user_interaction_service().open_file_of_type(
          e_.object_name + " data import", file_dialog_filter(ellipsometry_import_formats()), suggested, index)) {
    // File and format are remembered before the reading starts, so after a failed import the next
    // dialog opens with the same choice again.
    e_.last_import_file = choice->path;
    e_.last_import_filter_index = choice->filter_index;
    // The override cursors of Qt form a stack: each set needs exactly one restore, and both must
    // enclose the import alone, since recalc() below is not part of it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = e_.import_by_filter_index(choice->path, choice->filter_index);
    QApplication::restoreOverrideCursor();
    if (ok) e_.recalc();
  }
  after_change();
}

// Shares last_import_file with import_from_file() but leaves the filter number alone, because this
// dialog has a single format. After reading an spc file here, the general import dialog therefore
// suggests that path together with its own last format.
void Tv_ellipsometry::import_spectraray() {
  if (auto path = user_interaction_service().open_file(e_.object_name + " data import", "SpectraRay file (*.spc)",
                                                       e_.last_import_file.empty() ? "*.spc" : e_.last_import_file)) {
    e_.last_import_file = *path;
    if (e_.import_from_spectraray_spc_file(*path)) e_.recalc();
  }
  after_change();
}

void Tv_ellipsometry::export_to_file() {
  const std::string suggested = e_.last_export_file.empty() ? "*.std" : e_.last_export_file;
  const int index = e_.last_export_filter_index > 0 ? e_.last_export_filter_index : 1;
  if (auto choice = user_interaction_service().save_file_of_type(
          e_.object_name + ": Save spectrum", file_dialog_filter(ellipsometry_export_formats()), suggested, index)) {
    // Unlike an import, an export is remembered after it has succeeded. A cancelled dialog or a
    // failed write keeps the earlier file and format as the suggestion.
    if (e_.export_by_filter_index(choice->path, choice->filter_index)) {
      e_.last_export_file = choice->path;
      e_.last_export_filter_index = choice->filter_index;
    }
  }
}

// The flag for rows has no effect here: the layout is fixed to the columns x, Psi and Delta, and
// the menu entries for the other orientation are hidden by the constructor.
void Tv_ellipsometry::workbook_import(bool /*rows*/) {
  if (workbook_service* book = report_window()) {
    if (e_.import_workbook(*book)) e_.update_data();
  } else {
    field_window_not_available("The workbook window");
  }
  after_change();
}

void Tv_ellipsometry::workbook_export(bool /*rows*/) {
  workbook_service* book = report_window();
  // Exporting changes nothing in the spectrum, so this path ends without after_change().
  if (!book) return field_window_not_available("The workbook window");
  e_.export_workbook(*book);
  book->grid_update();
}

bool Tv_ellipsometry::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  // False leaves the key to the focused text field, so that letters typed into the Delta formula
  // or weight are not taken as commands of the window. The base class does the same for its own
  // formula fields.
  if (focus == formula_editor2 || focus == weight_editor2) return false;
  return Tv_spectrum_simulation::process_key_input(key, modifiers);
}

// ---------------------------------------------------------------------------
// Layer mixes
// ---------------------------------------------------------------------------

QPushButton* replace_stack_label_by_stack_list_button(Tv_spectrum_simulation& w, const char* caption) {
  // Looked up before anything is moved. The result can be null, and is then neither renamed nor
  // hidden.
  QLabel* label = w.caption_of(w.layer_stack_label);
  // The button sits where the label was, in a cell of the label's width, so
  // that the panel keeps the layout of the plain spectrum window.
  QWidget* panel = w.layer_stack_label->parentWidget();
  auto* cell = new QWidget(panel);
  cell->setMinimumWidth(w.layer_stack_label->minimumWidth());
  auto* row_layout = new QHBoxLayout(cell);
  row_layout->setContentsMargins(0, 0, 0, 0);
  auto* button = new QPushButton(QStringLiteral("Stack list"), cell);
  row_layout->addWidget(button);
  row_layout->addStretch(1);
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    int row = 0, column = 0, rows = 0, columns = 0;
    // Reads the cell and span of the label so that the button takes exactly its place. In the
    // panel of build_controls() this gives row 1, column 6, one row and three columns: the
    // manipulation field and "Param." fill columns 0 to 4 and the caption stands in column 5.
    grid->getItemPosition(grid->indexOf(w.layer_stack_label), &row, &column, &rows, &columns);
    grid->addWidget(cell, row, column, rows, columns);
  }
  // The label is hidden and not deleted, because refresh() goes on writing the stack name and
  // colour into it.
  w.layer_stack_label->setVisible(false);
  if (label) {
    // A caption renames the text beside the button; a null caption hides it, so that the button
    // stands alone.
    if (caption) label->setText(QString::fromUtf8(caption));
    else label->setVisible(false);
  }
  // The button belongs to its cell through the Qt parent and is not connected yet; the calling
  // window attaches its own handler.
  return button;
}

Tv_layer_average::Tv_layer_average(Tlayer_average& mix) : Tv_spectrum_simulation(mix), mix_(mix) {
  show_layer_list = replace_stack_label_by_stack_list_button(*this, "Layer stacks");
  hide_with_caption(*this, penalty_editor);
  connect(show_layer_list, &QPushButton::clicked, this, [this] { show_layer_listClick(); });
}

namespace {

// The list of the mixed stacks, named after its mix, on the configuration's
// stack list.
void show_mixed_stacks(Tlayer_list& list, Tlayer_stack_list* stacks, const std::string& name) {
  // Set at each opening and before the window shows, because drop_stack() looks dropped positions
  // up in this list. The name is renewed too, so a renamed mix carries over to its list.
  list.the_layer_stack_list = stacks;
  list.change_name(name);
  list.show();
}

}  // namespace

void Tv_layer_average::show_layer_listClick() {
  show_mixed_stacks(*mix_.the_layer_list, mix_.layer_stacks, mix_.object_name + ": Layer stack list");
}

Tv_ellipsometry_layer_average::Tv_ellipsometry_layer_average(TEllipsometry_layer_average& average)
    : Tv_ellipsometry(average), average_(average) {
  // The Tv_ellipsometry constructor is complete at this point, so the panel exists with all its
  // captions.
  Button2 = replace_stack_label_by_stack_list_button(*this, nullptr);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void Tv_ellipsometry_layer_average::Button2Click() {
  show_mixed_stacks(*average_.the_layer_list, average_.layer_stacks, average_.object_name + ": layer stacks");
}

Tv_layer_list::Tv_layer_list(Tlayer_list& list) : Tv_generic_list(list, list), layers_(list) {
  for (QAction* a : {New_button, edit_button, New2, Edit1})
    if (a) a->setVisible(false);
  hide_type_selection(*this);
  grid->viewport()->setAcceptDrops(true);
  // An item view receives drag and drop events on its viewport, so the filter and the permission
  // to drop are set there, not on the grid alone.
  grid->viewport()->installEventFilter(this);
  grid->setAcceptDrops(true);
  // Typed weights go to the list, which keeps the old weight for a text
  // that is not a number; the grid then shows the list's text again and the
  // configuration follows.
  take_cell_edits([this](int row, int column, const std::string& text) {
    // Rows count from 1 here and column 2 holds the weight. Comparing the trimmed texts leaves out
    // edits that changed nothing, so closing the cell editor with the old text does not touch the
    // list.
    if (column == 2 && row <= layers_.item_count() && trim(text) != trim(layers_.cell_name(row, 2)))
      layers_.gridSetEditText(2, row, text);
  });
  set_grid();
}

// The base class rebuilds the cells, which resets their flags, so the editable column has to be
// marked again after each rebuild.
void Tv_layer_list::set_grid() {
  Tv_generic_list::set_grid();
  // Changing the flags of a cell is reported by the table as a change of that item and would look
  // like a typed weight.
  const QSignalBlocker block(grid);
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* cell = grid->item(r, c)) {
        // Table rows count from 0 and list rows from 1. With two stacks, r = 0 and r = 1 are
        // editable in column 2, and an empty row r = 2 is not.
        const bool editable = c == 2 && r + 1 <= layers_.item_count();
        cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable : cell->flags() & ~Qt::ItemIsEditable);
      }
}

bool Tv_layer_list::drop_stack(int position) {
  Tlayer_stack_list* stacks = layers_.the_layer_stack_list;
  // The position counts in the stack list set by show_mixed_stacks(). Without such a list, or with
  // no stack at that position, nothing is added and the result is false.
  Tlayer_controller* stack = stacks ? stacks->stack(position) : nullptr;
  if (!stack) return false;
  layers_.add_stack(stack, 1.0f);
  set_grid();
  return true;
}

bool Tv_layer_list::eventFilter(QObject* watched, QEvent* event) {
  // Drag moves are taken as well, because an item view answers them itself and refuses data that
  // its model does not know; the drop would then never arrive.
  if (watched == grid->viewport() &&
      take_dropped_stack(event, [this](int position) { drop_stack(position); }, /*moves=*/true))
    return true;
  return Tv_generic_list::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Pure peak fit
// ---------------------------------------------------------------------------

Tv_pure_peak_fit::Tv_pure_peak_fit(TPure_peak_fit& fit) : Tv_spectrum_simulation(fit), fit_(fit) {
  for (QWidget* w : std::initializer_list<QWidget*>{spectrum_type_selector, polarization_selector, atr_editor,
                                                    layer_stack_label, angle_editor})
    hide_with_caption(*this, w);
  // The angle label has no buddy, so hide_with_caption() cannot find it through the angle field;
  // it is hidden directly, together with the two arrows.
  for (QWidget* w : std::initializer_list<QWidget*>{angle_label, angle_up, angle_down}) w->setVisible(false);
  hide_commands({"actions.open_layer_stack", "objects.angle_distribution"});
  add_commands({{"objects.peaks", QStringLiteral("Peaks"), QStringLiteral("Objects"), [this] { fit_.peaks->show(); }}});
}

void install_ellipsometry_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The stack average is itself a TEllipsometry, so it has to be tested first. In the other
    // order it would get the plain ellipsometry window, without its button for the stack list.
    if (auto* a = dynamic_cast<TEllipsometry_layer_average*>(&o)) return std::make_unique<Tv_ellipsometry_layer_average>(*a);
    if (auto* e = dynamic_cast<TEllipsometry*>(&o)) return std::make_unique<Tv_ellipsometry>(*e);
    if (auto* m = dynamic_cast<Tlayer_average*>(&o)) return std::make_unique<Tv_layer_average>(*m);
    if (auto* p = dynamic_cast<TPure_peak_fit*>(&o)) return std::make_unique<Tv_pure_peak_fit>(*p);
    if (auto* l = dynamic_cast<Tlayer_list*>(&o)) return std::make_unique<Tv_layer_list>(*l);
    return nullptr;
  });
}
