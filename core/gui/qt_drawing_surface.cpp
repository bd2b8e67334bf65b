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

QPen to_qpen(const surface_pen& p) {
  if (p.style == pen_style::null) return QPen(Qt::NoPen);
  QPen qp(to_qcolor(p.color));
  qp.setWidthF(std::max(1, p.width));
  qp.setStyle(to_qt_style(p.style));
  qp.setCapStyle(Qt::RoundCap);
  qp.setJoinStyle(Qt::RoundJoin);
  return qp;
}

void append_thinned_polyline(const std::vector<pixel_point>& points, QPolygonF& out) {
  out.reserve(out.size() + static_cast<qsizetype>(points.size()));
  const std::size_t n = points.size();
  const pixel_point* last = nullptr;
  auto put = [&](const pixel_point& q) {
    if (last && *last == q) return;
    out.append(centre(q.x, q.y));
    last = &q;
  };
  for (std::size_t i = 0; i < n;) {
    const int x = points[i].x;
    std::size_t lowest = i, highest = i, j = i;
    while (j + 1 < n && points[j + 1].x == x) {
      ++j;
      if (points[j].y < points[lowest].y) lowest = j;
      if (points[j].y > points[highest].y) highest = j;
    }
    put(points[i]);
    put(points[std::min(lowest, highest)]);
    put(points[std::max(lowest, highest)]);
    put(points[j]);
    i = j + 1;
  }
}

void qt_drawing_surface::apply_pen_and_brush() {
  painter_.setPen(to_qpen(pen()));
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
  points_.clear();
  if (pen().style != pen_style::solid) {
    // A dash pattern runs along the whole length: every point stays, one path.
    points_.reserve(static_cast<qsizetype>(points.size()));
    for (const pixel_point& p : points) points_.append(centre(p.x, p.y));
    painter_.drawPolyline(points_.constData(), static_cast<int>(points_.size()));
    return;
  }
  append_thinned_polyline(points, points_);
  if (points_.size() == 1)
    painter_.drawPoint(points_.front());
  else
    draw_polyline_in_pieces(points_);
}

void qt_drawing_surface::draw_polyline_in_pieces(const QPolygonF& points) {
  // Qt's rasteriser takes far longer for one long stroked path than for the
  // same path in short pieces (1,600 points of a wide pen: 40 ms against 6
  // ms), so the line goes in pieces of a few segments, each starting where
  // the last ended. The round ends of two pieces meet inside the line; only
  // the antialiased rim at a joint is blended twice.
  constexpr qsizetype segments_per_piece = 16;
  for (qsizetype i = 0; i + 1 < points.size(); i += segments_per_piece)
    painter_.drawPolyline(points.constData() + i,
                          static_cast<int>(std::min(segments_per_piece + 1, points.size() - i)));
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
  points_.clear();
  points_.reserve(static_cast<qsizetype>(points.size()));
  for (const pixel_point& p : points) points_.append(centre(p.x, p.y));
  painter_.drawPolygon(points_.constData(), static_cast<int>(points_.size()), Qt::OddEvenFill);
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
