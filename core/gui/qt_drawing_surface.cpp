#include "core/gui/qt_drawing_surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <mutex>

QColor to_qcolor(colorref c) { return QColor(red_of(c), green_of(c), blue_of(c)); }
colorref colorref_of(const QColor& c) { return make_rgb(c.red(), c.green(), c.blue()); }

namespace {

Qt::PenStyle to_qt_style(pen_style s) {
  switch (s) {
    case pen_style::dash: return Qt::DashLine;
    case pen_style::dot: return Qt::DotLine;
    case pen_style::dash_dot: return Qt::DashDotLine;
    case pen_style::dash_dot_dot: return Qt::DashDotDotLine;
    case pen_style::null: return Qt::NoPen;
    case pen_style::solid: break;
  }
  return Qt::SolidLine;
}

// Lines run through pixel centres, as on a raster device.
QPointF centre(int x, int y) { return QPointF(x + 0.5, y + 0.5); }

}  // namespace

void map_font_names_to_metric_compatible_faces() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each name first finds its own face where one is installed; otherwise
    // the face with its metrics instead of whatever the machine offers.
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  });
}

qt_drawing_surface::qt_drawing_surface(QPainter& painter) : painter_(painter) {
  map_font_names_to_metric_compatible_faces();
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void qt_drawing_surface::apply_pen_and_brush() {
  const surface_pen& p = pen();
  if (p.style == pen_style::null) {
    painter_.setPen(Qt::NoPen);
  } else {
    QPen qp(to_qcolor(p.color));
    qp.setWidthF(std::max(1, p.width));
    qp.setStyle(to_qt_style(p.style));
    qp.setCapStyle(Qt::RoundCap);
    qp.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(qp);
  }
  const surface_brush& b = brush();
  painter_.setBrush(b.solid ? QBrush(to_qcolor(b.color)) : QBrush(Qt::NoBrush));
}

void qt_drawing_surface::draw_line(int x1, int y1, int x2, int y2) {
  if (pen().style == pen_style::null) return;
  apply_pen_and_brush();
  if (x1 == x2 && y1 == y2)
    painter_.drawPoint(centre(x1, y1));
  else
    painter_.drawLine(centre(x1, y1), centre(x2, y2));
}

void qt_drawing_surface::polyline(const std::vector<pixel_point>& points) {
  if (pen().style == pen_style::null || points.size() < 2) return;
  apply_pen_and_brush();
  QPolygonF poly;
  poly.reserve(static_cast<int>(points.size()));
  for (const pixel_point& p : points) poly << centre(p.x, p.y);
  painter_.drawPolyline(poly);
}

void qt_drawing_surface::rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const QRectF area(left, top, right - left, bottom - top);
  if (brush().solid) painter_.fillRect(area, to_qcolor(brush().color));
  if (pen().style != pen_style::null && right - left > 1 && bottom - top > 1) {
    apply_pen_and_brush();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
  }
}

void qt_drawing_surface::ellipse(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  apply_pen_and_brush();
  painter_.drawEllipse(QRectF(left + 0.5, top + 0.5, std::max(1, right - left - 1), std::max(1, bottom - top - 1)));
}

void qt_drawing_surface::polygon(const std::vector<pixel_point>& points) {
  if (points.empty()) return;
  apply_pen_and_brush();
  QPolygonF poly;
  poly.reserve(static_cast<int>(points.size()));
  for (const pixel_point& p : points) poly << centre(p.x, p.y);
  painter_.drawPolygon(poly, Qt::OddEvenFill);
}

double qt_drawing_surface::pixel_size_ratio(const std::string& face) {
  auto it = ratios_.find(face);
  if (it != ratios_.end()) return it->second;
  QFont probe(QString::fromStdString(face));
  probe.setPixelSize(200);
  QFontMetricsF m(probe, painter_.device());
  const double cell = m.ascent() + m.descent();
  const double ratio = cell > 0 ? 200.0 / cell : 1.0;
  ratios_.emplace(face, ratio);
  return ratio;
}

QFont qt_drawing_surface::qt_font() {
  const surface_font& f = font();
  QFont q(QString::fromStdString(f.face));
  q.setStyleHint(QFont::Serif, QFont::PreferAntialias);
  const int px = static_cast<int>(std::lround(std::max(1, f.cell_height) * pixel_size_ratio(f.face)));
  q.setPixelSize(std::max(1, px));
  q.setBold(f.bold);
  return q;
}

void qt_drawing_surface::text_out(int x, int y, const std::string& text) {
  if (text.empty()) return;
  painter_.save();
  painter_.translate(x, y);
  if (font().escapement != 0) painter_.rotate(-font().escapement / 10.0);
  painter_.setPen(to_qcolor(text_color()));
  painter_.setFont(qt_font());
  painter_.drawText(QPointF(0, 0), QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  painter_.restore();
}

text_size qt_drawing_surface::text_extent(const std::string& text) {
  QFontMetricsF m(qt_font(), painter_.device());
  const double w = m.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(m.ascent() + m.descent())),
          static_cast<int>(std::lround(m.ascent()))};
}

void qt_drawing_surface::draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return;
  const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                     picture.width * 4, QImage::Format_ARGB32);
  painter_.drawImage(QRectF(left, top, right - left, bottom - top), image);
}
