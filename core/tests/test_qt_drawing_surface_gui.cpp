#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QGuiApplication>("test_qt_drawing_surface_gui"));

constexpr int image_width = 1000, image_height = 700;

// A noisy spectrum of 10,000 points over 800 pixel columns: a slow wave
// with uniform noise of +-40 pixels, so each column holds about twelve
// points spread over many rows.
std::vector<pixel_point> noisy_curve() {
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> noise(-40, 40);
  std::vector<pixel_point> points(10000);
  for (int i = 0; i < 10000; ++i)
    points[static_cast<std::size_t>(i)] = {100 + i * 800 / 10000,
                                           350 + static_cast<int>(std::lround(150 * std::sin(i * 0.003))) + noise(random)};
  return points;
}

QImage picture(const std::function<void(QPainter&)>& draw) {
  QImage image(image_width, image_height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  draw(painter);
  painter.end();
  return image;
}

// The line through every point as one path, with the surface's pen.
QImage whole_line(const std::vector<pixel_point>& points, const surface_pen& pen) {
  return picture([&](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(to_qpen(pen));
    QPolygonF line;
    for (const pixel_point& p : points) line << QPointF(p.x + 0.5, p.y + 0.5);
    painter.drawPolyline(line);
  });
}

QImage surface_line(const std::vector<pixel_point>& points, const surface_pen& pen) {
  return picture([&](QPainter& painter) {
    qt_drawing_surface surface(painter);
    surface.set_pen(pen);
    surface.polyline(points);
  });
}

bool inked(QRgb c) { return qRed(c) != 255 || qGreen(c) != 255 || qBlue(c) != 255; }
bool full_ink(QRgb c, colorref colour) {
  return qRed(c) == red_of(colour) && qGreen(c) == green_of(colour) && qBlue(c) == blue_of(colour);
}

struct comparison {
  int inked_whole = 0;        // pixels the whole line touches
  int differing = 0;          // pixels of other colour in the two pictures
  int inked_in_one_only = 0;  // pixels touched in one picture, white in the other
};

comparison compare(const QImage& whole, const QImage& thinned) {
  comparison c;
  for (int y = 0; y < image_height; ++y)
    for (int x = 0; x < image_width; ++x) {
      const QRgb a = whole.pixel(x, y), b = thinned.pixel(x, y);
      if (inked(a)) ++c.inked_whole;
      if (a == b) continue;
      ++c.differing;
      if (inked(a) != inked(b)) ++c.inked_in_one_only;
    }
  return c;
}

TEST(QtDrawingSurface, ThinnedPolylineDrawsTheSamePixelsAsTheWholeLine) {
  const std::vector<pixel_point> curve = noisy_curve();
  for (int width : {1, 2, 3}) {
    SCOPED_TRACE(width);
    const surface_pen pen{pen_style::solid, width, make_rgb(0, 0, 255)};
    const QImage whole = whole_line(curve, pen);
    const QImage thinned = surface_line(curve, pen);
    if (width == 2) {
      whole.save(QString::fromStdString(screenshot_file("polyline_whole_10000_points")));
      thinned.save(QString::fromStdString(screenshot_file("polyline_thinned_10000_points")));
    }
    const comparison c = compare(whole, thinned);
    ASSERT_GT(c.inked_whole, 50000);  // the noise fills a broad band
    // The two pictures differ only in shades of the antialiased rim: the
    // line touches the same pixels (a 1-pixel pen may touch a few more or
    // fewer, at most 1 in 5,000), and under 2.5 % of the touched pixels
    // take another shade. Qt's stroker gives the whole line's many short
    // zigzag segments a wider rim than their outline; the thinned line and
    // the joints of its pieces make the rest.
    EXPECT_LE(c.inked_in_one_only, c.inked_whole / 5000);
    EXPECT_LT(c.differing, c.inked_whole / 40);
  }
}

TEST(QtDrawingSurface, SpikesOfSinglePointsSurviveTheThinning) {
  // A flat line at row 300 of 10,000 points over 800 columns, with one
  // point up at row 100 and one down at row 520 amid the points of their columns.
  std::vector<pixel_point> points(10000);
  for (int i = 0; i < 10000; ++i) points[static_cast<std::size_t>(i)] = {100 + i * 800 / 10000, 300};
  points[3005].y = 100;
  points[7006].y = 520;
  const int up = points[3005].x, down = points[7006].x;
  ASSERT_EQ(points[3004].x, up);
  ASSERT_EQ(points[3006].x, up);
  ASSERT_EQ(points[7005].x, down);
  ASSERT_EQ(points[7007].x, down);
  const surface_pen pen{pen_style::solid, 2, make_rgb(255, 0, 0)};
  const QImage image = surface_line(points, pen);
  image.save(QString::fromStdString(screenshot_file("polyline_spikes")));
  for (int y = 101; y < 300; ++y) EXPECT_TRUE(full_ink(image.pixel(up, y), pen.color)) << y;
  for (int y = 301; y < 520; ++y) EXPECT_TRUE(full_ink(image.pixel(down, y), pen.color)) << y;
  EXPECT_FALSE(inked(image.pixel(up, 96)));
  EXPECT_FALSE(inked(image.pixel(down, 525)));
  EXPECT_EQ(compare(whole_line(points, pen), image).inked_in_one_only, 0);
}

TEST(QtDrawingSurface, ThinningKeepsFirstExtremesAndLastOfEachColumnInOrder) {
  struct example {
    const char* what;
    std::vector<pixel_point> in;
    std::vector<pixel_point> kept;
  };
  const std::vector<example> examples{
      {"one column, highest before lowest",
       {{5, 10}, {5, 30}, {5, 12}, {5, 2}, {5, 11}},
       {{5, 10}, {5, 30}, {5, 2}, {5, 11}}},
      {"lowest before highest, the last one an extreme",
       {{5, 10}, {5, 1}, {5, 8}, {5, 40}},
       {{5, 10}, {5, 1}, {5, 40}}},
      {"a point repeated is kept once", {{1, 1}, {1, 1}, {2, 2}, {2, 2}, {2, 2}}, {{1, 1}, {2, 2}}},
      {"columns of one point each stay", {{1, 5}, {2, 7}, {3, 5}}, {{1, 5}, {2, 7}, {3, 5}}},
      {"a column visited twice is two runs",
       {{1, 0}, {1, 9}, {2, 4}, {1, 3}, {1, 8}, {1, 5}},
       {{1, 0}, {1, 9}, {2, 4}, {1, 3}, {1, 8}, {1, 5}}},
      {"a single point", {{4, 4}}, {{4, 4}}},
      {"nothing", {}, {}},
  };
  for (const example& e : examples) {
    QPolygonF out;
    append_thinned_polyline(e.in, out);
    std::vector<pixel_point> kept;
    for (const QPointF& q : out) {
      // Each point sits at its pixel centre.
      EXPECT_DOUBLE_EQ(q.x() - std::floor(q.x()), 0.5) << e.what;
      kept.push_back({static_cast<int>(std::floor(q.x())), static_cast<int>(std::floor(q.y()))});
    }
    EXPECT_EQ(kept, e.kept) << e.what;
  }
}

TEST(QtDrawingSurface, PolylineOfOnePointRepeatedDrawsADot) {
  const surface_pen pen{pen_style::solid, 3, make_rgb(0, 0, 0)};
  const QImage image = surface_line({{50, 60}, {50, 60}, {50, 60}}, pen);
  EXPECT_TRUE(inked(image.pixel(50, 60)));
  EXPECT_FALSE(inked(image.pixel(60, 60)));
}

}  // namespace
