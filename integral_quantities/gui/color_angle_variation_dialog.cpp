// The dialog of the colour angle variation: angles, illuminant, observer and the shown values.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Colour angle variation dialog

Tcolor_angle_variation_dialog::Tcolor_angle_variation_dialog(const color_variation_entries& e, bool variant,
                                                             QWidget* parent)
    : QDialog(parent), angle_variant(variant) {
  setWindowTitle(variant ? "Angle variation" : "Color: Angle variation");
  auto* v = new QVBoxLayout(this);
  auto* range = new QGroupBox(variant ? "Angle range:" : "Angle range");
  auto* rf = new QFormLayout(range);
  angle_min_editor = new QLineEdit(q(e.angle_min));
  angle_max_editor = new QLineEdit(q(e.angle_max));
  np_editor = new QLineEdit(q(e.no_points));
  rf->addRow("Angle minimum [deg]:", angle_min_editor);
  rf->addRow("Angle maximum [deg]:", angle_max_editor);
  rf->addRow("Number of points:", np_editor);
  v->addWidget(range);
  if (variant) {
    auto* what = new QGroupBox("What is computed? Enter a formula:");
    auto* wl = new QVBoxLayout(what);
    formula_editor = new QLineEdit(q(e.the_formula));
    wl->addWidget(formula_editor);
    auto* hint = new QLabel("Refer to terms like of(1), iq(3) for optical functions or integral quantities");
    hint->setWordWrap(true);
    wl->addWidget(hint);
    v->addWidget(what);
  }
  auto* colours = new QGroupBox(variant ? "Optimization target:" : "Color variation");
  auto* grid = new QGridLayout(colours);
  if (!variant) {
    grid->addWidget(new QLabel("Use in computation"), 0, 1);
    grid->addWidget(new QLabel("Show in graph"), 0, 3);
    grid->addWidget(new QLabel("Pen"), 0, 4);
  }
  grid->addWidget(new QLabel(variant ? "Wanted variation with angle (denote angle as 'x')"
                                     : "Wanted color variation with angle (denote angle as 'x')"),
                  0, 2);
  for (std::size_t k = 0; k < 3; ++k) {
    const int row = static_cast<int>(k) + 1;
    row_labels[k] = new QLabel;
    use_boxes[k] = new QCheckBox;
    use_boxes[k]->setChecked(e.use[k]);
    formula_editors[k] = new QLineEdit(q(e.formulas[k]));
    formula_editors[k]->setMinimumWidth(260);
    show_boxes[k] = new QCheckBox;
    show_boxes[k]->setChecked(e.show[k]);
    pen_editors[k] = new QLineEdit(q(e.pens[k]));
    pen_editors[k]->setMaximumWidth(50);
    grid->addWidget(row_labels[k], row, 0);
    grid->addWidget(use_boxes[k], row, 1, Qt::AlignCenter);
    grid->addWidget(formula_editors[k], row, 2);
    grid->addWidget(show_boxes[k], row, 3, Qt::AlignCenter);
    grid->addWidget(pen_editors[k], row, 4);
    const bool hidden_row = variant && k > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{row_labels[k], use_boxes[k], formula_editors[k], show_boxes[k],
                                                      pen_editors[k]})
      w->setVisible(!hidden_row && (!variant || w == formula_editors[k]));
  }
  v->addWidget(colours);
  auto* weight = new QGroupBox("Weight function (denote angle as 'x')");
  auto* wh = new QHBoxLayout(weight);
  weight_editor = new QLineEdit(q(e.formulas[3]));
  plot_weight_editor = new QCheckBox(variant ? "Show weight in graph" : "Show in graph");
  plot_weight_editor->setChecked(e.plot_weight);
  wh->addWidget(weight_editor, 1);
  wh->addWidget(plot_weight_editor);
  v->addWidget(weight);
  reverse_checkbox = new QCheckBox("Count angles from backside normal");
  reverse_checkbox->setChecked(e.reverse);
  v->addWidget(reverse_checkbox);
  auto* comp = new QGroupBox("Color computation");
  auto* cf = new QFormLayout(comp);
  select_spectrum = new QComboBox;
  fill_illuminants(select_spectrum);
  select_spectrum->setCurrentIndex(e.illu);
  select_observation_angle = new QComboBox;
  select_observation_angle->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  select_observation_angle->setCurrentIndex(e.observer);
  color_set_selector = new QComboBox;
  color_set_selector->addItems({"L*a*b*", "XYZ", "xyz", "Hunter Lab", "L*C*h"});
  color_set_selector->setCurrentIndex(std::clamp(e.color_set, 1, 5) - 1);
  cf->addRow("Illuminant:", select_spectrum);
  cf->addRow("Observation angle:", select_observation_angle);
  cf->addRow("Color set:", color_set_selector);
  comp->setVisible(!variant);
  v->addWidget(comp);
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(color_set_selector, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &Tcolor_angle_variation_dialog::update_labels);
  update_labels();
}

void Tcolor_angle_variation_dialog::update_labels() {
  const auto labels = color_variation::colour_row_labels(color_set_selector->currentIndex() + 1);
  for (std::size_t k = 0; k < 3; ++k) row_labels[k]->setText(q(labels[k]));
}

color_variation_entries Tcolor_angle_variation_dialog::entries() const {
  color_variation_entries e;
  e.angle_min = s_of(angle_min_editor->text());
  e.angle_max = s_of(angle_max_editor->text());
  e.no_points = s_of(np_editor->text());
  for (std::size_t k = 0; k < 3; ++k) {
    e.pens[k] = s_of(pen_editors[k]->text());
    e.formulas[k] = s_of(formula_editors[k]->text());
    e.use[k] = use_boxes[k]->isChecked();
    e.show[k] = show_boxes[k]->isChecked();
  }
  e.formulas[3] = s_of(weight_editor->text());
  if (formula_editor) e.the_formula = s_of(formula_editor->text());
  e.plot_weight = plot_weight_editor->isChecked();
  e.reverse = reverse_checkbox->isChecked();
  e.illu = std::max(select_spectrum->currentIndex(), 0);
  e.observer = std::max(select_observation_angle->currentIndex(), 0);
  e.color_set = color_set_selector->currentIndex() + 1;
  return e;
}
