/*
 * Builds the edit window of a user function and keeps its controls and the display object in step.
 * Control changes are written into the model at once, while the curve is recomputed only on Go!,
 * Return, Update, closing or a successful lookup table import. Those recomputations first copy the
 * controls into the model, so the controls win over switches changed elsewhere. The installer at
 * the end registers the window for display objects and lends an angle distribution's editor to the
 * electroluminescence emission through a temporary copy.
 */
#include "fitting/gui/user_function_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "core/gui/command_table.h"
#include "core/drawing_surface.h"
#include "core/gui/object_window.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "integral_quantities/int_quant_spectrum_product.h"

// The base class and the display member refer to the same object d, held by reference, so d has to
// outlive the window.
Tv_user_function_display::Tv_user_function_display(Tuser_function_display& d)
    : y_field_window<Tgeneric_y_field>(d), display(d) {
  auto* bar = new QToolBar(QStringLiteral("Formula"), this);
  bar->setMovable(false);
  Label1 = new QLabel(QStringLiteral("Y(X)="), bar);
  formula_editor = new QLineEdit(QString::fromStdString(d.formula_editor), bar);
  formula_editor->setToolTip(QStringLiteral("Edit the formula"));
  formula_editor->setMinimumWidth(240);
  bar->addWidget(Label1);
  bar->addWidget(formula_editor);
  add_toolbar_commands({{"formula.go", "Go!", "", [this] { recalc_and_redraw(); }}}, bar);
  connect(formula_editor, &QLineEdit::returnPressed, this, [this] { recalc_and_redraw(); });
  // textEdited fires for typing but not for setText, so only the user's own edits reach the model
  // here. The curve waits for Return or Go!, which spares a recomputation per keystroke.
  connect(formula_editor, &QLineEdit::textEdited, this,
          [this](const QString& t) { display.formula_editor = t.toStdString(); });

  addToolBarBreak();
  addToolBar(bar);
  auto* sources = new QToolBar(QStringLiteral("Source"), this);
  sources->setMovable(false);
  auto* choice = new QWidget(sources);
  auto* row = new QHBoxLayout(choice);
  row->setContentsMargins(4, 0, 4, 0);
  use_formula_button = new QRadioButton(QStringLiteral("Use formula"), choice);
  use_lut_button = new QRadioButton(QStringLiteral("Use lookup table"), choice);
  use_imported_data_button = new QRadioButton(QStringLiteral("Use imported data"), choice);
  active_checkbox = new QCheckBox(QStringLiteral("Active"), choice);
  auto* group = new QButtonGroup(choice);
  for (QRadioButton* b : {use_formula_button, use_lut_button, use_imported_data_button}) {
    group->addButton(b);
    row->addWidget(b);
  }
  row->addSpacing(16);
  row->addWidget(active_checkbox);
  sources->addWidget(choice);
  addToolBarBreak();
  addToolBar(sources);
  // A function whose switches say nothing shows the formula chosen.
  if (d.use_imported_data) use_imported_data_button->setChecked(true);
  else if (d.use_lut) use_lut_button->setChecked(true);
  else if (d.use_formula) use_formula_button->setChecked(true);
  active_checkbox->setChecked(d.active);
  // Connected only after the initial states are set. Earlier, checking a radio button would run
  // controls_to_model while the Active box was still unticked and so clear display.active. A
  // switch toggles two buttons, the one left and the one chosen; reacting to the checked one
  // writes the model once.
  connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
    if (on) controls_to_model();
  });
  connect(active_checkbox, &QCheckBox::toggled, this, [this] { controls_to_model(); });

  add_commands({
      {.id = "workbook.import_lut_columns",
       .caption = "Import lookup table from data columns",
       .menu = "Workbook",
       .handler = [this] { lut_exchange(true, false); },
       .separator_before = true},
      {"workbook.import_lut_rows", "Import lookup table from data rows", "Workbook",
       [this] { lut_exchange(true, true); }},
      {"workbook.export_lut_columns", "Export lookup table to data columns", "Workbook",
       [this] { lut_exchange(false, false); }},
      {"workbook.export_lut_rows", "Export lookup table to data rows", "Workbook",
       [this] { lut_exchange(false, true); }},
  });
  set_command_handler("update", [this] { recalc_and_redraw(); });
  set_command_handler("report", [this] { report_ladder(); });
}

void Tv_user_function_display::controls_to_model() {
  display.formula_editor = formula_editor->text().toStdString();
  display.use_formula = use_formula_button->isChecked();
  display.use_lut = use_lut_button->isChecked();
  display.use_imported_data = use_imported_data_button->isChecked();
  display.active = active_checkbox->isChecked();
}

void Tv_user_function_display::recalc_and_redraw() {
  controls_to_model();
  display.recalc();
  redraw();
}

void Tv_user_function_display::report_ladder() {
  report();
  user_interaction_service().show_message("User function", display.ladder_report());
  user_interaction_service().show_message("User function", display.draws_report());
}

// Exporting only reads the table out and ends there. An import goes on to recompute, but only when
// it reports success; after a failure the drawing stays as it was.
void Tv_user_function_display::lut_exchange(bool import, bool rows) {
  workbook_service* book = report_window();
  if (!book) return field_window_not_available("The workbook window");
  if (!import) {
    if (rows) display.export_lut_rows(*book);
    else display.export_lut_columns(*book);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = rows ? display.import_lut_rows(*book) : display.import_lut_columns(*book);
  QApplication::restoreOverrideCursor();
  // This writes the controls back first, so importing a table does not select it as the source:
  // with "Use formula" checked, the curve still follows the formula.
  if (ok) recalc_and_redraw();
}

// The model is brought up to date before the base class handles the close, so a formula typed
// without pressing Return still counts.
void Tv_user_function_display::closeEvent(QCloseEvent* event) {
  controls_to_model();
  display.recalc();
  y_field_window<Tgeneric_y_field>::closeEvent(event);
}

namespace {
// The record an emission's angle distribution shares with an angle
// distribution, copied either way.
template <typename From, typename To>
void copy_distribution_record(const From& from, To& to) {
  to.the_function = from.the_function;
  to.lut_x = from.lut_x;
  to.lut_y = from.lut_y;
  // Copies the contents behind the pointer, so both sides keep their own parameter object; both
  // pointers must be set.
  to.display_parameters->copy_from_object(*from.display_parameters);
  to.active = from.active;
  to.use_formula = from.use_formula;
  to.use_lut = from.use_lut;
  to.use_imported_data = from.use_imported_data;
  to.np = from.np;
  to.min = from.min;
  to.max = from.max;
  to.spectral_unit = static_cast<decltype(to.spectral_unit)>(from.spectral_unit);
  to.imported_data = from.imported_data;
}
}  // namespace

void install_user_function_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* d = dynamic_cast<Tuser_function_display*>(&o)) return std::make_unique<Tv_user_function_display>(*d);
    return nullptr;
  });
  // The emission keeps the record of an angle distribution: it is edited as
  // one. Unattended it stays as it is, as without the editor.
  set_el_angle_distribution_editor([](el_angle_distribution& e) {
    if (!user_interaction_service().interactive()) return;
    angle_distribution a;
    copy_distribution_record(e, a);
    a.parse_formula();
    a.edit();
    // Copied back unconditionally: there is no cancel path, and a is gone once the handler
    // returns.
    copy_distribution_record(a, e);
  });
}
