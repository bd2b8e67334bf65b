/*
 * Builds three dialogs whose public fields are filled before showing and read afterwards. In the
 * two based on TBasic_dialog, copy_original_values_to_dialog moves the fields into the widgets and
 * user_values_are_ok moves them back once the base class agrees, so a refused check leaves the
 * fields untouched. Tfit_parameter_selector copies nothing: its widgets hold the values, and
 * re_scale must follow a change of variation_flag.
 */
#include "core/gui/small_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tmode_dialog::Tmode_dialog(QWidget* parent) : TBasic_dialog(parent) {
  setWindowTitle(QStringLiteral("mode_dialog"));
  mode_selection = new QComboBox(this);
  selected_mode_label = new QLabel(QStringLiteral("Selected mode: "), this);
  selected_mode_label->setAlignment(Qt::AlignCenter);
  content_layout()->addWidget(mode_selection);
  content_layout()->addWidget(selected_mode_label);
  // The methods below block this signal while they change the box, so the handler answers the
  // person's choice. Index -1 means that no entry is selected.
  connect(mode_selection, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) select_option(get_mode_from_itemindex());
  });
}

void Tmode_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  // Clearing and filling would otherwise call the handler while the list is still incomplete.
  const QSignalBlocker block(mode_selection);
  mode_selection->clear();
  // The smaller of the two counts decides: number_of_modes 5 with three options adds three
  // entries.
  for (int i = 0; i < number_of_modes && i < options.size(); ++i) mode_selection->addItem(options[i]);
  // Qt selects the first entry added to an empty box. Undoing that leaves nothing selected when
  // selected_mode has no option, and get_mode_from_itemindex then returns selected_mode unchanged.
  mode_selection->setCurrentIndex(-1);
  select_option(selected_mode);
}

void Tmode_dialog::select_option(int mode) {
  for (int i = 0; i < mode_selection->count() && i < static_cast<int>(assigned_mode.size()); ++i) {
    // assigned_mode runs parallel to the entries. With modes 1, 2, 1, asking for 1 selects entry
    // 0, also when the person picked the third entry.
    if (assigned_mode[static_cast<std::size_t>(i)] != mode) continue;
    const QSignalBlocker block(mode_selection);
    mode_selection->setCurrentIndex(i);
    selected_mode_label->setText(QStringLiteral("Selected mode: %1").arg(mode));
    return;
  }
}

int Tmode_dialog::get_mode_from_itemindex() const {
  const int i = mode_selection->currentIndex();
  if (i < 0 || i >= static_cast<int>(assigned_mode.size())) return selected_mode;
  return assigned_mode[static_cast<std::size_t>(i)];
}

bool Tmode_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  selected_mode = get_mode_from_itemindex();
  return true;
}

Tformel_dialog::Tformel_dialog(QWidget* parent) : TBasic_dialog(parent) {
  setWindowTitle(QStringLiteral("formel_dialog"));
  auto* form = new QFormLayout;
  const auto edit = [this] {
    auto* e = new QLineEdit(this);
    e->setMinimumWidth(600);
    return e;
  };
  left_edit = edit();
  width_edit = edit();
  top_edit = edit();
  height_edit = edit();
  form->addRow(QStringLiteral("Left:"), left_edit);
  form->addRow(QStringLiteral("Width:"), width_edit);
  form->addRow(QStringLiteral("Top:"), top_edit);
  form->addRow(QStringLiteral("Height:"), height_edit);
  content_layout()->addLayout(form);
}

void Tformel_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  left_edit->setText(left);
  width_edit->setText(width);
  top_edit->setText(top);
  height_edit->setText(height);
}

bool Tformel_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  // The formulas are taken over as typed, with no syntax check at this point.
  left = left_edit->text();
  width = width_edit->text();
  top = top_edit->text();
  height = height_edit->text();
  return true;
}

Tfit_parameter_selector::Tfit_parameter_selector(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Fit parameter selection"));
  resize(396, 495);
  auto* top = new QVBoxLayout(this);
  the_list = new QListWidget(this);
  // Several parameters can be selected together, so the selected items have to be read, not just
  // the current one.
  the_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QPalette p = the_list->palette();
  p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  the_list->setPalette(p);
  top->addWidget(the_list, 1);
  the_panel = new QWidget(this);
  auto* g = new QGridLayout(the_panel);
  range_label = new QLabel(QStringLiteral("Parameter range:"), the_panel);
  min_label = new QLabel(QStringLiteral("Minimum"), the_panel);
  no_points_label = new QLabel(QStringLiteral("Points"), the_panel);
  max_label = new QLabel(QStringLiteral("Maximum"), the_panel);
  min_editor = new QLineEdit(QStringLiteral("0"), the_panel);
  no_points_editor = new QLineEdit(QStringLiteral("11"), the_panel);
  max_editor = new QLineEdit(QStringLiteral("1"), the_panel);
  g->addWidget(range_label, 0, 0, 1, 3);
  g->addWidget(min_label, 1, 0);
  g->addWidget(no_points_label, 1, 1);
  g->addWidget(max_label, 1, 2);
  g->addWidget(min_editor, 2, 0);
  g->addWidget(no_points_editor, 2, 1);
  g->addWidget(max_editor, 2, 2);
  g->addLayout(ok_cancel_row(this, the_panel, OKBtn, CancelBtn), 3, 0, 1, 3);
  top->addWidget(the_panel);
  // variation_flag is still false here, so the range editors start hidden. Whoever sets the flag
  // must call re_scale again.
  re_scale();
}

void Tfit_parameter_selector::re_scale() {
  // The widgets are hidden one by one because the OK and Cancel row shares their panel and must
  // stay visible.
  for (QWidget* w : std::initializer_list<QWidget*>{range_label, min_label, no_points_label, max_label, min_editor,
                                                    no_points_editor, max_editor})
    w->setVisible(variation_flag);
}
