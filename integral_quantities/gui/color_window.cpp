// The colour window of the colour view: its illuminant, observer and the colour it shows.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/text_routines.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Colour window

Tcolor_window::Tcolor_window(color_view& owner, QWidget* parent) : QDialog(parent), my_owner(owner) {
  setWindowTitle("Color View");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* panel = new QGridLayout;
  auto value_label = [] {
    auto* l = new QLabel;
    l->setMinimumWidth(70);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  const char* captions[9] = {"X", "Y", "Z", "R", "G", "B", "L*", "a*", "b*"};
  QLabel** labels[9] = {&x_value, &y_value, &z_value, &r_value, &g_value, &b_value, &l_star_label, &a_star_label,
                        &b_star_label};
  for (int i = 0; i < 9; ++i) {
    *labels[i] = value_label();
    panel->addWidget(new QLabel(captions[i]), i, 0);
    panel->addWidget(*labels[i], i, 1);
  }
  spectrum_selector = new QComboBox;
  fill_illuminants(spectrum_selector);
  observation_angle_selector = new QComboBox;
  observation_angle_selector->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  panel->addWidget(new QLabel("Illuminating spectrum:"), 9, 0, 1, 2);
  panel->addWidget(spectrum_selector, 10, 0, 1, 2);
  panel->addWidget(new QLabel("Observation angle:"), 11, 0, 1, 2);
  panel->addWidget(observation_angle_selector, 12, 0, 1, 2);
  panel->setRowStretch(13, 1);
  top->addLayout(panel);
  color_area = new QWidget;
  color_area->setMinimumSize(260, 260);
  top->addWidget(color_area, 1);
  outer->addLayout(top, 1);
  bright = new QWidget;
  bright->setMinimumHeight(70);
  auto* bl = new QHBoxLayout(bright);
  LStar_User_label = new QLabel;
  LStar_User_label->setAutoFillBackground(true);
  new_lstar = new QScrollBar(Qt::Horizontal);
  new_lstar->setRange(0, 100);
  new_lstar->setValue(owner.lightness_position);
  bl->addWidget(LStar_User_label);
  bl->addWidget(new_lstar, 1);
  outer->addWidget(bright);
  update_controls();
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    my_owner.illu = i;
    my_owner.compute();
    Update();
  });
  connect(observation_angle_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    my_owner.angle = i;
    my_owner.compute();
    Update();
  });
  connect(new_lstar, &QScrollBar::valueChanged, this, [this](int v) {
    my_owner.lightness_position = v;
    my_owner.compute();
    Update();
  });
  resize(560, 420);
  Update();
}

void Tcolor_window::update_illuminants() {
  const int kept = spectrum_selector->currentIndex();
  const QSignalBlocker block(spectrum_selector);
  fill_illuminants(spectrum_selector);
  spectrum_selector->setCurrentIndex(spectrum_selector->count() > kept && kept >= 0 ? kept : 0);
}

void Tcolor_window::update_controls() {
  const QSignalBlocker b1(spectrum_selector), b2(observation_angle_selector);
  spectrum_selector->setCurrentIndex(my_owner.illu);
  observation_angle_selector->setCurrentIndex(my_owner.angle);
}

void Tcolor_window::Update() {
  const color_view& v = my_owner;
  auto num = [](float f) { return q(single_to_string_cs(f, 6, 2)); };
  x_value->setText(num(v.X));
  y_value->setText(num(v.Y));
  z_value->setText(num(v.Z));
  r_value->setText(q(single_to_string(static_cast<float>(v.r_normal), 4, 0)));
  g_value->setText(q(single_to_string(static_cast<float>(v.g_normal), 4, 0)));
  b_value->setText(q(single_to_string(static_cast<float>(v.b_normal), 4, 0)));
  l_star_label->setText(num(v.l_star));
  a_star_label->setText(num(v.a_star));
  b_star_label->setText(num(v.b_star));
  LStar_User_label->setText(QString("L*: %1").arg(new_lstar->value()));
  paint_panel(color_area, v.r_normal, v.g_normal, v.b_normal);
  paint_panel(bright, v.r_bright, v.g_bright, v.b_bright);
  if (!v.spec.empty()) setWindowTitle(q(v.spec));
}
