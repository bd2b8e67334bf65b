/*
 * Two dialogs that edit the variation of one or of two fit parameters. Values travel from the
 * variation into the controls in copy_original_values_to_dialog and back in take_values. The
 * parameter itself is the exception: select_parameter stores a new choice in the variation
 * straight away. A parameter is kept as a record plus a binding, which the fit parameter list
 * turns into a displayable name. The list may be null; then the stored short name is shown and
 * selecting does nothing.
 */
#include "fitting/gui/variation_dialog.h"

#include "fitting/gui/edit_values.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/gui/small_dialogs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/gui/fit_parameter_list_window.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
const QString hint = QStringLiteral(" (use terms like fp(12), of(2) or iq(3)):");

// The name of the variation's parameter as its binding gives it.
std::string bound_name(special_computation_parameter_variation& v, Tfit_parameter_list* list) {
  // Without a list the binding cannot be resolved, so the name stored in the record has to do.
  if (!list) return v.sc_parameter_variation_the_parameter.short_name;
  fit_parameter p;
  // Assigns only the record part of p; its other members keep their defaults until
  // set_dialog_fit_parameter applies the binding.
  static_cast<fit_parameter_record&>(p) = v.sc_parameter_variation_the_parameter;
  const fit_parameter_binding& b = v.the_parameter_binding;
  list->set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  // A negative mode marks a parameter that is not set, and select_parameter refuses it by the same
  // test.
  return p.mode >= 0 ? p.name() : std::string("(none)");
}
}  // namespace

// Builds the controls only; they stay without values until copy_original_values_to_dialog fills
// them. The variation is held by reference and l as a plain pointer, so both must outlive the
// dialog. names supplies the graphs offered for synchronization.
Tparameter_variation_dialog::Tparameter_variation_dialog(special_computation_parameter_variation& v,
                                                         Tfit_parameter_list* l, std::vector<std::string> names,
                                                         QWidget* parent)
    : TBasic_dialog(parent), variation(v), list(l) {
  my_caption = QStringLiteral("Parameter variation");
  auto* par = new QGroupBox(QStringLiteral("Parameter"), this);
  auto* pf = new QFormLayout(par);
  parameter_label = new QLabel(par);
  select_button = new QPushButton(QStringLiteral("Select"), par);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(parameter_label, 1);
    row->addWidget(select_button);
    pf->addRow(QStringLiteral("Parameter:"), row);
  }
  min_edit = new QLineEdit(par);
  max_edit = new QLineEdit(par);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(min_edit);
    row->addWidget(new QLabel(QStringLiteral("..."), par));
    row->addWidget(max_edit);
    pf->addRow(QStringLiteral("Range:"), row);
  }
  absolute_radio = new QRadioButton(QStringLiteral("Absolute"), par);
  relative_radio = new QRadioButton(QStringLiteral("Range relative to current value"), par);
  percent_radio = new QRadioButton(QStringLiteral("Range relative to current value in percent"), par);
  range_group = new QButtonGroup(this);
  // The button ids are the values stored in range_mode: 0 absolute, 1 relative, 2 percent.
  // Reordering the buttons is harmless, but changing an id would change the meaning of stored
  // variations.
  range_group->addButton(absolute_radio, 0);
  range_group->addButton(relative_radio, 1);
  range_group->addButton(percent_radio, 2);
  pf->addRow(absolute_radio);
  pf->addRow(relative_radio);
  pf->addRow(percent_radio);
  np_edit = new QLineEdit(par);
  pf->addRow(QStringLiteral("Number of parameter values:"), np_edit);
  automatic_box = new QCheckBox(QStringLiteral("Automatic re-computation"), par);
  pf->addRow(automatic_box);
  content_layout()->addWidget(par);

  auto* fun = new QGroupBox(QStringLiteral("Functions"), this);
  auto* ff = new QFormLayout(fun);
  fx_edit = new QLineEdit(fun);
  fy_edit = new QLineEdit(fun);
  ox_edit = new QLineEdit(fun);
  oy_edit = new QLineEdit(fun);
  ff->addRow(QStringLiteral("Function x") + hint, fx_edit);
  ff->addRow(QStringLiteral("Function y") + hint, fy_edit);
  ff->addRow(QStringLiteral("Offset x") + hint, ox_edit);
  ff->addRow(QStringLiteral("Offset y") + hint, oy_edit);
  ff->addRow(new QLabel(QStringLiteral("Offset functions are evaluated once, before parameter variation"), fun));
  synchronize_list = new QComboBox(fun);
  // The fixed first entry shifts the names by one: index 0 means no synchronization and index 1 is
  // names[0]. synchronize_graph_index stores this combo box index, not the position in names. The
  // entry also keeps the list from being empty, which the clamp in copy_original_values_to_dialog
  // relies on.
  synchronize_list->addItem(QStringLiteral("- no synchronization -"));
  for (const std::string& n : names) synchronize_list->addItem(q(n));
  ff->addRow(QStringLiteral("Synchronize graph to ..."), synchronize_list);
  content_layout()->addWidget(fun);

  auto* target = new QGroupBox(QStringLiteral("Target box"), this);
  auto* tg = new QGridLayout(target);
  targetbox_box = new QCheckBox(QStringLiteral("Display target box"), target);
  tg->addWidget(targetbox_box, 0, 0, 1, 4);
  // Creates an edit and stores it in the member passed by reference, with the label at col and the
  // edit at col + 1. For amax, at row 1 and column 2, the label lands in column 2 and the edit in
  // column 3. Two such pairs fill the four columns that the check box above and the colour row
  // below span.
  auto edit_at = [&](QLineEdit*& e, const char* label, int row, int col) {
    e = new QLineEdit(target);
    tg->addWidget(new QLabel(QString::fromUtf8(label), target), row, col);
    tg->addWidget(e, row, col + 1);
  };
  edit_at(amin, "x range min:", 1, 0);
  edit_at(amax, "x range max:", 1, 2);
  edit_at(bmin, "y range min:", 2, 0);
  edit_at(bmax, "y range max:", 2, 2);
  auto* rgb = new QHBoxLayout;
  // The pairs hold the addresses of the member pointers, so the loop can create the three edits
  // and set the members themselves. The first pair is spelled out because the braces after it take
  // their type from it.
  for (auto [label, e] : {std::pair{"R", &r_edit}, {"G", &g_edit}, {"B", &b_edit}}) {
    *e = new QLineEdit(target);
    (*e)->setAlignment(Qt::AlignRight);
    (*e)->setMaximumWidth(50);
    rgb->addWidget(new QLabel(QString::fromUtf8(label), target));
    rgb->addWidget(*e);
  }
  tg->addLayout(rgb, 3, 0, 1, 4);
  content_layout()->addWidget(target);
  data_box = new QCheckBox(QStringLiteral("Display data"), this);
  content_layout()->addWidget(data_box);
  connect(select_button, &QPushButton::clicked, this, [this] { select_parameter(); });
}

void Tparameter_variation_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  parameter_label->setText(q(bound_name(variation, list)));
  min_edit->setText(q(general_number_text(variation.sc_parameter_variation_min)));
  max_edit->setText(q(general_number_text(variation.sc_parameter_variation_max)));
  // button() returns null for an id the group does not know, so a stored mode outside 0 to 2
  // changes no button instead of crashing.
  if (QAbstractButton* b = range_group->button(variation.range_mode)) b->setChecked(true);
  np_edit->setText(QString::number(variation.sc_parameter_variation_np));
  automatic_box->setChecked(variation.automatic_update);
  fx_edit->setText(q(variation.function_x));
  fy_edit->setText(q(variation.function_y));
  ox_edit->setText(q(variation.offset_function_x));
  oy_edit->setText(q(variation.offset_function_y));
  // A stored index can exceed the present list, for example after graphs were removed. With three
  // names the list has four entries, so 7 becomes 3 and -1 becomes 0.
  synchronize_list->setCurrentIndex(
      std::clamp<int>(variation.synchronize_graph_index, 0, synchronize_list->count() - 1));
  targetbox_box->setChecked(variation.show_targetbox);
  amin->setText(q(trim(single_to_string(variation.targetbox_astar_min, 10, 4))));
  amax->setText(q(trim(single_to_string(variation.targetbox_astar_max, 10, 4))));
  bmin->setText(q(trim(single_to_string(variation.targetbox_bstar_min, 10, 4))));
  bmax->setText(q(trim(single_to_string(variation.targetbox_bstar_max, 10, 4))));
  r_edit->setText(QString::number(variation.targetbox_r));
  g_edit->setText(QString::number(variation.targetbox_g));
  b_edit->setText(QString::number(variation.targetbox_b));
  data_box->setChecked(variation.show_data);
}

// Lets the user pick another parameter, starting from the present one. The variation stays
// untouched if the selector is not accepted or yields no parameter; otherwise it changes at once,
// without waiting for take_values.
void Tparameter_variation_dialog::select_parameter() {
  if (!list) return;
  Tfit_parameter_selector selector(this);
  selector.variation_flag = true;
  selector.re_scale();
  selector.setWindowTitle(QStringLiteral("Parameter variation"));
  fit_parameter p;
  static_cast<fit_parameter_record&>(p) = variation.sc_parameter_variation_the_parameter;
  const fit_parameter_binding& b = variation.the_parameter_binding;
  list->set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  // Optional hook that gets the selector fully prepared, just before it is processed; an empty one
  // is skipped.
  if (before_selector_shown) before_selector_shown(selector);
  if (!process_fp_selector_dialog(*list, selector, &p)) return;
  if (p.mode < 0) return;
  // Binding and record are replaced together, because bound_name starts from the record and then
  // applies the binding. Updating one alone would leave them describing different parameters.
  variation.the_parameter_binding = list->stored_binding(p);
  variation.sc_parameter_variation_the_parameter = static_cast<const fit_parameter_record&>(p);
  parameter_label->setText(q(p.name()));
}

// Writes the controls into the variation. The parameter is not among them, since select_parameter
// has already stored it.
void Tparameter_variation_dialog::take_values() {
  const edit_values read("Parameter variation");
  read.single(min_edit, variation.sc_parameter_variation_min);
  read.single(max_edit, variation.sc_parameter_variation_max);
  // checkedId() is -1 when no button is checked; max turns that into 0, the absolute range.
  variation.range_mode = std::max(0, range_group->checkedId());
  read.integer(np_edit, variation.sc_parameter_variation_np);
  variation.automatic_update = automatic_box->isChecked();
  variation.function_x = fx_edit->text().toStdString();
  variation.function_y = fy_edit->text().toStdString();
  variation.offset_function_x = ox_edit->text().toStdString();
  variation.offset_function_y = oy_edit->text().toStdString();
  variation.synchronize_graph_index = synchronize_list->currentIndex();
  variation.show_targetbox = targetbox_box->isChecked();
  read_target_box(read, amin, amax, bmin, bmax, r_edit, g_edit, b_edit, variation);
  variation.show_data = data_box->isChecked();
}

// ---------------------------------------------------------------------------
// two parameters

namespace {
// Does for a separate record and binding what bound_name does for a whole variation, as a
// two-parameter variation holds two of each.
std::string bound_name_of(fit_parameter_record& record, const fit_parameter_binding& b, Tfit_parameter_list* list) {
  if (!list) return record.short_name;
  fit_parameter p;
  static_cast<fit_parameter_record&>(p) = record;
  list->set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  return p.mode >= 0 ? p.name() : std::string("(none)");
}
}  // namespace

Ttwo_parameter_variation_dialog::Ttwo_parameter_variation_dialog(special_computation_2_parameter_variation& v,
                                                                 Tfit_parameter_list* l, QWidget* parent)
    : TBasic_dialog(parent), variation(v), list(l) {
  my_caption = QStringLiteral("Parameter variation");
  // Builds the same block of controls for either parameter and stores the widgets in c, which is
  // p1 or p2. Only the title, the caption of the count and the number passed on to
  // select_parameter differ.
  auto group = [this](parameter_controls& c, const QString& title, const QString& count_label, int which) {
    auto* box = new QGroupBox(title, this);
    auto* f = new QFormLayout(box);
    c.name = new QLabel(box);
    c.select = new QPushButton(QStringLiteral("Select"), box);
    auto* row = new QHBoxLayout;
    row->addWidget(c.name, 1);
    row->addWidget(c.select);
    f->addRow(QStringLiteral("Parameter:"), row);
    c.min = new QLineEdit(box);
    c.max = new QLineEdit(box);
    auto* range = new QHBoxLayout;
    range->addWidget(c.min);
    range->addWidget(new QLabel(QStringLiteral("..."), box));
    range->addWidget(c.max);
    f->addRow(QStringLiteral("Range:"), range);
    c.np = new QLineEdit(box);
    f->addRow(count_label, c.np);
    c.range = new QButtonGroup(this);
    // Ids count up in the order of the texts, giving 0 absolute, 1 relative and 2 percent as in
    // the one-parameter dialog. They are stored as range_mode_1 and range_mode_2, so the order of
    // the texts matters here.
    int id = 0;
    for (const char* text : {"Absolute", "Range relative to current value", "Range relative to current value in percent"}) {
      auto* r = new QRadioButton(QString::fromUtf8(text), box);
      c.range->addButton(r, id++);
      f->addRow(r);
    }
    content_layout()->addWidget(box);
    // which is captured by value because the click comes long after this call has returned; a
    // reference to it would dangle.
    connect(c.select, &QPushButton::clicked, this, [this, which] { select_parameter(which); });
  };
  group(p1, QStringLiteral("Parameter 1"), QStringLiteral("Number of values:"), 1);
  group(p2, QStringLiteral("Parameter 2"), QStringLiteral("Number of parameter values:"), 2);
  auto* f = new QFormLayout;
  z_edit = new QLineEdit(this);
  f->addRow(QStringLiteral("Function to be evaluated:"), z_edit);
  content_layout()->addLayout(f);
  export_box = new QCheckBox(QStringLiteral("Automatic export to workbook after computation"), this);
  content_layout()->addWidget(export_box);
}

void Ttwo_parameter_variation_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  // Fills one block from the values of its parameter. The caller pairs p1 with the fields numbered
  // 1 and p2 with those numbered 2, and take_values has to keep the same pairing.
  auto fill = [this](parameter_controls& c, fit_parameter_record& record, const fit_parameter_binding& b, float mn,
                     float mx, std::int32_t np, std::int32_t mode) {
    c.name->setText(q(bound_name_of(record, b, list)));
    c.min->setText(q(general_number_text(mn)));
    c.max->setText(q(general_number_text(mx)));
    c.np->setText(QString::number(np));
    if (QAbstractButton* r = c.range->button(mode)) r->setChecked(true);
  };
  auto& v = variation;
  fill(p1, v.sc_parameter_variation_the_parameter_1, v.the_parameter_1_binding, v.sc_parameter_variation_1_min,
       v.sc_parameter_variation_1_max, v.sc_parameter_variation_1_np, v.range_mode_1);
  fill(p2, v.sc_parameter_variation_the_parameter_2, v.the_parameter_2_binding, v.sc_parameter_variation_2_min,
       v.sc_parameter_variation_2_max, v.sc_parameter_variation_2_np, v.range_mode_2);
  z_edit->setText(q(v.z_function));
  export_box->setChecked(v.automatic_export_to_workbook);
}

void Ttwo_parameter_variation_dialog::select_parameter(int which) {
  if (!list) return;
  // 1 selects the first parameter and any other value the second. Record and binding are
  // references into the variation, so the assignments at the end change it directly; both must be
  // chosen by the same test.
  fit_parameter_record& record =
      which == 1 ? variation.sc_parameter_variation_the_parameter_1 : variation.sc_parameter_variation_the_parameter_2;
  fit_parameter_binding& binding = which == 1 ? variation.the_parameter_1_binding : variation.the_parameter_2_binding;
  Tfit_parameter_selector selector(this);
  selector.variation_flag = true;
  selector.re_scale();
  selector.setWindowTitle(QStringLiteral("Parameter variation"));
  fit_parameter p;
  static_cast<fit_parameter_record&>(p) = record;
  list->set_dialog_fit_parameter(p, binding.kind, binding.object_index, binding.sub_index, binding.third_index,
                                 binding.parameter);
  if (before_selector_shown) before_selector_shown(selector);
  // p.mode is looked at only after the selector was accepted. Either refusal leaves record,
  // binding and label as they were.
  if (!process_fp_selector_dialog(*list, selector, &p) || p.mode < 0) return;
  binding = list->stored_binding(p);
  record = static_cast<const fit_parameter_record&>(p);
  (which == 1 ? p1 : p2).name->setText(q(p.name()));
}

void Ttwo_parameter_variation_dialog::take_values() {
  const edit_values read("Parameter variation");
  auto& v = variation;
  read.integer(p1.np, v.sc_parameter_variation_1_np);
  read.integer(p2.np, v.sc_parameter_variation_2_np);
  read.single(p1.min, v.sc_parameter_variation_1_min);
  read.single(p1.max, v.sc_parameter_variation_1_max);
  read.single(p2.min, v.sc_parameter_variation_2_min);
  read.single(p2.max, v.sc_parameter_variation_2_max);
  // Blanks around the function are dropped, and an empty field becomes the constant function "0",
  // so z_function is never left empty here. For example, "  " gives "0" and " fp(12) " gives
  // "fp(12)".
  const std::string z = z_edit->text().trimmed().toStdString();
  v.z_function = z.empty() ? "0" : z;
  // As in the one-parameter dialog, no checked button (-1) counts as mode 0, absolute.
  v.range_mode_1 = std::max(0, p1.range->checkedId());
  v.range_mode_2 = std::max(0, p2.range->checkedId());
  v.automatic_export_to_workbook = export_box->isChecked();
}
