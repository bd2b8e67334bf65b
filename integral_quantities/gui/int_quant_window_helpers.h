#pragma once
// Small helpers shared by the windows of the integral quantities (texts, illuminant lists, panel colours).

#include <QComboBox>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <string>

#include "integral_quantities/color.h"

// Only the window files of this folder include it; each keeps its own copy.
namespace {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s_of(const QString& t) { return t.toStdString(); }

inline void fill_illuminants(QComboBox* box) {
  const color_factors& cf = ensure_color_factors();
  box->clear();
  for (int i = 0; i < cf.no_illus(); ++i) box->addItem(q(cf.illuminant_name[static_cast<std::size_t>(i)]));
}

inline void paint_panel(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(r, g, b));
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

}  // namespace
