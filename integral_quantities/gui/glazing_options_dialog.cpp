// The glazing options dialog with its picture of the glazing.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/text_routines.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Glazing options dialog

glazing_picture::glazing_picture(Tu_parameter_dialog& model, QWidget* parent) : QWidget(parent), model_(model) {
  setMinimumWidth(520);
  setFixedHeight(model_.picture_height());
}

QSize glazing_picture::sizeHint() const { return QSize(560, model_.picture_height()); }

void glazing_picture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  qt_drawing_surface s(p);
  model_.draw_picture(s, width() - 1);
}

void glazing_picture::mousePressEvent(QMouseEvent* event) {
  model_.click(event->pos().x(), event->pos().y(), width() - 1);
  update();
  emit changed();
}

Tu_parameter_window::Tu_parameter_window(Tu_parameter_dialog& m, QWidget* parent) : QDialog(parent), model(m) {
  setWindowTitle(q(model.caption));
  auto* v = new QVBoxLayout(this);
  auto line = [](const QString& text, QWidget* w) {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(text));
    h->addWidget(w, 1);
    return h;
  };
  if (model.variant_2) {
    auto* top = new QGridLayout;
    te_edit = new QLineEdit(q(model.te_text));
    he_Edit = new QLineEdit(q(model.he_text));
    power_editor = new QLineEdit(q(model.power_text));
    top->addWidget(new QLabel("Temperature outside:"), 0, 0);
    top->addWidget(te_edit, 0, 1);
    top->addWidget(new QLabel("Heat transfer [W/m^2 K]:"), 0, 2);
    top->addWidget(he_Edit, 0, 3);
    top->addWidget(new QLabel("Input power [W/m^2]:"), 1, 0);
    top->addWidget(power_editor, 1, 1);
    auto* unit = new QGroupBox("Temperature unit");
    auto* uh = new QHBoxLayout(unit);
    celsius_button = new QRadioButton(QString::fromUtf8("\xC2\xB0" "C"));
    kelvin_button = new QRadioButton("K");
    (model.celsius ? celsius_button : kelvin_button)->setChecked(true);
    uh->addWidget(celsius_button);
    uh->addWidget(kelvin_button);
    top->addWidget(unit, 1, 2, 1, 2);
    v->addLayout(top);
  }
  Image1 = new glazing_picture(model);
  v->addWidget(Image1);
  toutside = new QLabel(q(model.toutside));
  tinside = new QLabel(q(model.tinside));
  if (model.variant_2) {
    toutside->hide();
    tinside->hide();
    auto* bottom = new QGridLayout;
    ti_Edit = new QLineEdit(q(model.ti_text));
    hi_Edit = new QLineEdit(q(model.hi_text));
    bottom->addWidget(new QLabel("Temperature inside:"), 0, 0);
    bottom->addWidget(ti_Edit, 0, 1);
    bottom->addWidget(new QLabel("Heat transfer [W/m^2 K]:"), 0, 2);
    bottom->addWidget(hi_Edit, 0, 3);
    v->addLayout(bottom);
  } else {
    v->insertWidget(0, toutside);
    v->addWidget(tinside);
  }
  tilt_angle_editor = new QLineEdit(q(trim(model.tilt_angle_text)));
  tilt_angle_formula_editor = new QLineEdit(q(model.tilt_angle_formula_text));
  auto* tilt_row = line("Window tilt angle:", tilt_angle_editor);
  v->addLayout(tilt_row);
  v->addLayout(line("Tilt angle formula:", tilt_angle_formula_editor));
  take_emissivity_values = new QCheckBox("Take emissivity settings from assigned spectrum");
  take_inner_emissivity_serious = new QCheckBox("Use 'inside' emissivity for computation of hi");
  ignore_2011_changes = new QCheckBox("Ignore modification of hi and he in 2011");
  take_emissivity_values->setChecked(model.take_emissivity_values);
  take_inner_emissivity_serious->setChecked(model.take_inner_emissivity_serious);
  ignore_2011_changes->setChecked(model.ignore_2011_changes);
  v->addWidget(take_emissivity_values);
  v->addWidget(take_inner_emissivity_serious);
  v->addWidget(ignore_2011_changes);
  if (!model.show_take_emi_button) {
    take_emissivity_values->hide();
    toutside->hide();
    tinside->hide();
    // The tilt row: its label and the editor.
    for (int i = 0; i < tilt_row->count(); ++i)
      if (QWidget* w = tilt_row->itemAt(i)->widget()) w->hide();
  }
  Image1->setEnabled(!model.take_emissivity_values);
  connect(take_emissivity_values, &QCheckBox::toggled, this, [this](bool on) {
    model.take_emissivity_values = on;
    Image1->setEnabled(!on);
    Image1->update();
  });
  connect(take_inner_emissivity_serious, &QCheckBox::toggled, this,
          [this](bool on) { model.take_inner_emissivity_serious = on; });
  connect(ignore_2011_changes, &QCheckBox::toggled, this, [this](bool on) { model.ignore_2011_changes = on; });
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(ok, &QPushButton::clicked, this, [this] { take_texts(); });
}

void Tu_parameter_window::take_texts() {
  model.tilt_angle_text = s_of(tilt_angle_editor->text());
  model.tilt_angle_formula_text = s_of(tilt_angle_formula_editor->text());
  if (model.variant_2) {
    model.te_text = s_of(te_edit->text());
    model.he_text = s_of(he_Edit->text());
    model.power_text = s_of(power_editor->text());
    model.ti_text = s_of(ti_Edit->text());
    model.hi_text = s_of(hi_Edit->text());
    model.celsius = celsius_button->isChecked();
  }
}
