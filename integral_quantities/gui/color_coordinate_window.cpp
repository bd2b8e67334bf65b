// The colour coordinate window: type, illuminant and observation angle of a colour coordinate.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "integral_quantities/color_conversions.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Colour coordinate window

Tcolor_coordinate_window::Tcolor_coordinate_window(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Color coordinate");
  auto* grid = new QGridLayout(this);
  select_type = new QComboBox;
  for (int i = 0; i <= 18; ++i) select_type->addItem(q(colorcoordinate_string(i)));
  select_spectrum = new QComboBox;
  fill_illuminants(select_spectrum);
  select_observation_angle = new QComboBox;
  select_observation_angle->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  select_type->setCurrentIndex(0);
  select_spectrum->setCurrentIndex(1);
  select_observation_angle->setCurrentIndex(0);
  grid->addWidget(new QLabel("Type"), 0, 0);
  grid->addWidget(new QLabel("Illuminant"), 0, 1);
  grid->addWidget(new QLabel("Observation angle"), 0, 2);
  grid->addWidget(select_type, 1, 0);
  grid->addWidget(select_spectrum, 1, 1);
  grid->addWidget(select_observation_angle, 1, 2);
  auto* ok = new QPushButton("Ok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 2, 2, Qt::AlignRight);
}
