// The chromaticity plot of the dominant wavelength: the chart with the colour point.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/text_routines.h"
#include "integral_quantities/chromaticity_chart.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Chromaticity plot

chromaticity_canvas::chromaticity_canvas(dominant_wavelength& q, QWidget* parent) : QWidget(parent), q_(q) {
  setMinimumSize(360, 360);
}

QPointF chromaticity_canvas::pixel_of(double x, double y) const {
  const pixel_point p = chromaticity_pixel(
      chromaticity_frame_of(0, 0, width(), height(), chromaticity_plane::xy_1931), x, y);
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

void chromaticity_canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  qt_drawing_surface s(p);
  chromaticity_chart chart;
  if (q_.located) {
    chart.sample = chromaticity_point{q_.sample_x, q_.sample_y};
    chart.white = chromaticity_point{q_.white_x, q_.white_y};
    chart.locus_point = chromaticity_point{q_.locus_point_x, q_.locus_point_y};
  }
  draw_chromaticity_chart(s, 0, 0, width(), height(), chart);
}

Tcolor_plot::Tcolor_plot(dominant_wavelength& q, QWidget* parent) : QDialog(parent), q_(q) {
  setWindowTitle("Color plot");
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  spectrum_selector = new QComboBox;
  spectrum_selector->addItems({"A", "D65", "C"});
  spectrum_selector->setCurrentIndex(q.illu_choice);
  row->addWidget(new QLabel("Illuminant:"));
  row->addWidget(spectrum_selector);
  row->addStretch(1);
  result_label = new QLabel;
  row->addWidget(result_label);
  v->addLayout(row);
  canvas = new chromaticity_canvas(q);
  v->addWidget(canvas, 1);
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    q_.illu_choice = i;
    q_.compute();
    refresh();
  });
  resize(560, 600);
  refresh();
}

void Tcolor_plot::refresh() {
  QString text;
  if (q_.valid_result) text = q(q_.full_name()) + ":  " + q(trim(q_.value_string()));
  result_label->setText(text);
  canvas->update();
}
