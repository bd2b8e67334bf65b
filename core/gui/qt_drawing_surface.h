#pragma once
// The drawing surface on a QPainter: widgets, QImage (PNG pictures),
// QPdfWriter (PDF) and QSvgGenerator (SVG). Pixel coordinates are the
// painter's logical coordinates; the font cell height (ascent plus descent)
// of the surface font is met by scaling Qt's pixel size for the face.

#include <map>
#include <string>

#include "core/drawing_surface.h"

#include <QColor>
#include <QPolygonF>

class QPainter;
class QFont;
class QPen;

// The font names the configurations use (Times New Roman, Arial, Courier
// New) stand for the metric-compatible faces the set-up installs
// (Liberation Serif, Sans and Mono) where the named face is missing, so a
// text takes the same room on every machine. Once per process; every
// surface calls it, the programs at start.
void map_font_names_to_metric_compatible_faces();

// Colour values of the model and Qt colours.
QColor to_qcolor(colorref c);
colorref colorref_of(const QColor& c);
// The Qt pen of a surface pen (at least one pixel wide, round caps and joins).
QPen to_qpen(const surface_pen& p);

// The points of a polyline that matter for a solid line: of each run of
// consecutive points in one pixel column only the first, the lowest, the
// highest and the last, in their order, and no point twice in a row. The
// segments of such a run cover just the column's span from its lowest to its
// highest point, so the thinned line covers the same pixels as the whole one
// while a curve of many points per column keeps about four. Each point is
// put at its pixel centre.
void append_thinned_polyline(const std::vector<pixel_point>& points, QPolygonF& out);

class qt_drawing_surface : public drawing_surface {
 public:
  // The painter must be active for the surface's lifetime.
  explicit qt_drawing_surface(QPainter& painter);

  void draw_line(int x1, int y1, int x2, int y2) override;
  void polyline(const std::vector<pixel_point>& points) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void ellipse(int left, int top, int right, int bottom) override;
  void polygon(const std::vector<pixel_point>& points) override;
  void text_out(int x, int y, const std::string& text) override;
  text_size text_extent(const std::string& text) override;
  void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) override;

 private:
  void apply_pen_and_brush();
  void draw_polyline_in_pieces(const QPolygonF& points);
  QFont qt_font();
  double pixel_size_ratio(const std::string& face);
  QPainter& painter_;
  std::map<std::string, double> ratios_;
  QPolygonF points_;  // reused for every polyline and polygon
};
