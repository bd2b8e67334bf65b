/*
 * Draws one fixed thin-film graph through the PNG, SVG, PDF and print exporters and judges the
 * results by their pixels, text or file signature. Each of those tests builds a spectrum and hands
 * the exporter a callback to draw_graph; the picture is then read back from disk. Pixel tests
 * count red, blue and non-white pixels inside rectangles derived from the graph's page position in
 * millimetres, so the layout in draw_graph and those rectangles belong together. The last two
 * tests skip the exporters and draw straight onto a QImage through qt_drawing_surface.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/gui/picture_export.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/plot_text.h"
#include "core/tests/qt_test_environment.h"

namespace {

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the pointer. Drawing text with QPainter needs a living
// QGuiApplication.
[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QGuiApplication>("test_picture_export_gui"));

// A reflectance spectrum of a thin film: interference fringes over 400 to 1000 nm.
struct spectrum {
  std::vector<float> measured, simulated;
};

// n must be at least 2, because the step divides by n - 1. Both ends are included: 601 points give
// steps of 1 nm, 301 points steps of 2 nm.
spectrum make_spectrum(int n) {
  spectrum s;
  for (int i = 0; i < n; ++i) {
    const double lambda = 400.0 + 600.0 * i / (n - 1);
    const double phase = 4 * 3.141592653589793 * 1.46 * 500.0 / lambda;
    // The damping factor is at most 1, so r stays within 20 ± 14, that is 6 to 34. With the ripple
    // of 0.8 added below, both curves still fit the y axis of 0 to 40 and none is clipped.
    const double r = 20 + 14 * std::cos(phase) * std::exp(-(lambda - 400) / 900);
    s.simulated.push_back(static_cast<float>(r));
    s.measured.push_back(static_cast<float>(r + 0.8 * std::sin(i * 0.7)));
  }
  return s;
}

// The graph: frame with grids, axes, title, two curves and a legend.
void draw_graph(const spectrum& s) {
  xy_plotparameter_object p;
  p.title = "Reflectance of a 500 nm film";
  p.title_height = 7;
  p.frame_mode = 3;
  p.line_mode = 1;
  p.grid_line_mode = 2;
  p.pen_data = 2;
  p.pen_frame = 1;
  p.pen_grid = 10;
  axis_object& x = *p.x_axis;
  x.data_min = 400;
  x.data_max = 1000;
  // The view port runs from 40 to 40 + 235 = 275 mm across and from 35 to 35 + 150 = 185 mm up the
  // page. view_port_in_png and the PDF test repeat these numbers, so a change here must be made
  // there too.
  x.offset = 40;
  x.len = 235;
  x.text = "Wavelength";
  x.unit_str = "nm";
  x.factor = 1;
  x.letter_height = 5;
  axis_object& y = *p.y_axis;
  y.data_min = 0;
  y.data_max = 40;
  y.offset = 35;
  y.len = 150;
  y.text = "Reflectance";
  y.unit_str = "%";
  y.factor = 1;
  y.letter_height = 5;
  const int n = static_cast<int>(s.measured.size());
  bare_plot({}, s.measured, true, 400, 1000, n, p);
  // Frame mode 0 adds the curve alone, so the frame, grids and labels of the first call are not
  // drawn twice. The axes are kept, which puts both curves on the same scale.
  p.frame_mode = 0;
  p.line_mode = 3;
  p.pen_data = 4;
  bare_plot({}, s.simulated, true, 400, 1000, n, p);

  // The legend spans 160 to 272 mm and starts at 182 mm, inside the view port, so its samples
  // count towards the pixels found there. Its pens and line modes must repeat those of the two
  // curves.
  legend_plotparameter lg;
  lg.top = 182;
  lg.left = 160;
  lg.height = 3;
  lg.width = 112;
  lg.mode = 3;
  lg.active[0] = lg.active[1] = true;
  draw_legend(lg, {"measured", "simulated"}, {"", "d = 500 nm"}, {2, 4}, {1, 3});
}

// The folder lies below the working directory, and the exported pictures stay there after the run
// for inspection.
std::filesystem::path output_dir() {
  const auto dir = std::filesystem::current_path() / "picture_export_output";
  std::filesystem::create_directories(dir);
  return dir;
}

// The limits accept nearly pure colours only: a pixel half red and half white is about (255, 128,
// 128) and is not counted. The counts are therefore cautious, and the tests compare them with
// lower bounds.
bool is_red(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
bool is_blue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }

struct pixel_counts {
  int non_white = 0, red = 0, blue = 0;
};

// The area must lie within the image. QRect's bottom() and right() are the last row and column
// inside it, hence the inclusive loops. A red or blue pixel counts as non-white as well.
pixel_counts count_pixels(const QImage& img, const QRect& area) {
  pixel_counts c;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb px = img.pixel(x, y);
      if (qRed(px) < 245 || qGreen(px) < 245 || qBlue(px) < 245) ++c.non_white;
      if (is_red(px)) ++c.red;
      if (is_blue(px)) ++c.blue;
    }
  return c;
}

// The view port of the graph in pixels of a picture drawn by export_png_to_file.
QRect view_port_in_png(int width, int height) {
  // The probe's pixels are never read, so it is not filled. It only gives the surface and scope a
  // target of the right size, from which xs and ys take their scale.
  QImage probe(width, height, QImage::Format_ARGB32);
  QPainter painter(&probe);
  qt_drawing_surface surface(painter);
  drawing_target_scope scope(&surface, &surface, 0, 0, width, height);
  fit_area_to_page(5);
  // Page millimetres grow upward and pixels downward, so 185 mm gives the top edge and 35 mm the
  // bottom.
  const QRect r(QPoint(static_cast<int>(xs(40)), static_cast<int>(ys(185))),
                QPoint(static_cast<int>(xs(275)), static_cast<int>(ys(35))));
  painter.end();
  return r;
}

TEST(PictureExport, PngOfASpectrumWithAxesLegendAndTitle) {
  const spectrum s = make_spectrum(601);
  const auto file = output_dir() / "spectrum.png";
  std::string error;
  ASSERT_TRUE(export_png_to_file(file.string(), [&] { draw_graph(s); }, png_export_width, png_export_height, &error))
      << error;
  QImage img(QString::fromStdString(file.string()));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 650);
  EXPECT_EQ(img.height(), 420);
  const QRect port = view_port_in_png(650, 420);
  // Two pixels less on each side keep the frame line out of the counts.
  const pixel_counts inside = count_pixels(img, port.adjusted(2, 2, -2, -2));
  EXPECT_GT(inside.red, 400);   // the measured curve
  EXPECT_GT(inside.blue, 100);  // the dashed simulated curve and its legend sample
  EXPECT_GT(inside.non_white, 2000);
  // Labels and captions below and left of the view port.
  const pixel_counts below = count_pixels(img, QRect(port.left(), port.bottom() + 3, port.width(), 40));
  const pixel_counts left = count_pixels(img, QRect(0, port.top(), std::max(1, port.left() - 3), port.height()));
  EXPECT_GT(below.non_white, 200);
  EXPECT_GT(left.non_white, 200);
  // The title above.
  const pixel_counts above = count_pixels(img, QRect(port.left(), 0, port.width(), std::max(1, port.top() - 2)));
  EXPECT_GT(above.non_white, 100);
  // Corners of the picture stay white.
  EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(648, 418), qRgb(255, 255, 255));
}

TEST(PictureExport, SvgHoldsTheGraphAsVectors) {
  const spectrum s = make_spectrum(301);
  const auto file = output_dir() / "spectrum.svg";
  std::string error;
  ASSERT_TRUE(export_svg_to_file(file.string(), [&] { draw_graph(s); }, svg_export_width, svg_export_height, &error))
      << error;
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string svg = ss.str();
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 2000 1200\""), std::string::npos);
  EXPECT_NE(svg.find("Reflectance of a 500 nm film"), std::string::npos);
  // The caption joins text and unit; with a factor of 1 no power of ten stands before the unit.
  EXPECT_NE(svg.find("Wavelength [nm]"), std::string::npos);
  EXPECT_NE(svg.find("#ff0000"), std::string::npos);  // pen 2
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(PictureExport, PdfPageShowsTheGraph) {
  const spectrum s = make_spectrum(601);
  const auto file = output_dir() / "spectrum.pdf";
  std::string error;
  ASSERT_TRUE(export_pdf_to_file(file.string(), [&] { draw_graph(s); }, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // The skip comes after the signature check, so that check still counts where the tool is absent.
  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const auto stem = output_dir() / "spectrum_pdf";
  // With -singlefile the tool adds no page number, so the picture is the stem plus ".png". The
  // quotes keep a path with spaces in one piece.
  const std::string cmd = "pdftoppm -png -r 50 -singlefile '" + file.string() + "' '" + stem.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage page(QString::fromStdString(stem.string() + ".png"));
  ASSERT_FALSE(page.isNull());
  // 297 x 210 mm at 50 dpi.
  EXPECT_NEAR(page.width(), 585, 2);
  EXPECT_NEAR(page.height(), 413, 2);
  // View port at 40..275 mm across, 25..175 mm from the top.
  const double px_per_mm = 50 / 25.4;
  const QRect port(QPoint(static_cast<int>(42 * px_per_mm), static_cast<int>(27 * px_per_mm)),
                   QPoint(static_cast<int>(273 * px_per_mm), static_cast<int>(173 * px_per_mm)));
  const pixel_counts c = count_pixels(page, port);
  EXPECT_GT(c.red, 150);
  EXPECT_GT(c.non_white, 1000);
}

TEST(PictureExport, PrintingToAPdfFileReplacesItWholeAndTouchesNoOtherFile) {
  namespace fs = std::filesystem;
  const spectrum s = make_spectrum(101);
  const fs::path dir = output_dir() / "printed";
  // Leftovers of an aborted run would upset the folder listing compared at the end.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "plot.pdf";
  std::ofstream(file, std::ios::binary) << "old";
  // A file of someone else's that happens to bear a name a printer might
  // choose for its work.
  std::ofstream(dir / "plot.pdf.printing", std::ios::binary) << "kept";
  std::string error;
  ASSERT_TRUE(print_plot_to_pdf_file(file.string(), [&] { draw_graph(s); }, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::ifstream other(dir / "plot.pdf.printing", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "kept");
  std::vector<std::string> names;
  // The order of a directory listing is unspecified, hence the sort; exactly two names show that
  // no working file is left behind.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plot.pdf", "plot.pdf.printing"}));
  fs::remove_all(dir);
}

TEST(PictureExport, QtSurfaceMeasuresTextsInCellHeights) {
  QImage img(200, 100, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  qt_drawing_surface surface(painter);
  surface.set_font({"Times New Roman", 40, 0});
  const text_size one = surface.text_extent("m");
  const text_size two = surface.text_extent("mm");
  EXPECT_NEAR(one.height, 40, 2);
  EXPECT_GT(one.width, 5);
  EXPECT_NEAR(two.width, 2 * one.width, 2);
  EXPECT_EQ(surface.text_extent("").width, 0);
  surface.set_pen({pen_style::solid, 3, make_rgb(0, 0, 255)});
  surface.draw_line(10, 50, 190, 50);
  // A null pen must draw nothing although it has a width and a colour.
  surface.set_pen({pen_style::null, 3, make_rgb(255, 0, 0)});
  surface.draw_line(10, 80, 190, 80);
  painter.end();
  EXPECT_TRUE(is_blue(img.pixel(100, 50)));
  EXPECT_EQ(img.pixel(100, 80), qRgb(255, 255, 255));
}

TEST(PictureExport, QtSurfacePolygonsFillByTheEvenOddRule) {
  // A five-pointed star drawn in one stroke around (100, 100), radius 80:
  // the tips are crossed once and filled, the inner pentagon (radius 31)
  // twice and left empty; the outline is in the pen.
  QImage img(200, 200, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  qt_drawing_surface surface(painter);
  std::vector<pixel_point> star;
  for (int k = 0; k < 5; ++k) {
    // Each step turns by two fifths of a circle, 144 degrees, from the top: the first points are
    // (100, 20) and (53, 165). The sine is subtracted because pixel rows grow downward.
    const double a = std::numbers::pi / 2 + 2 * (2 * std::numbers::pi / 5) * k;
    star.push_back({static_cast<int>(std::lround(100 + 80 * std::cos(a))),
                    static_cast<int>(std::lround(100 - 80 * std::sin(a)))});
  }
  surface.set_pen({pen_style::solid, 3, make_rgb(0, 0, 255)});
  surface.set_brush({true, make_rgb(255, 0, 0)});
  surface.polygon(star);
  painter.end();
  EXPECT_TRUE(is_red(img.pixel(100, 45)));   // top tip
  EXPECT_TRUE(is_red(img.pixel(60, 85)));    // left tip
  // A winding fill would paint this centre red; the even-odd rule leaves it white.
  EXPECT_EQ(img.pixel(100, 100), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(100, 10), qRgb(255, 255, 255));
  EXPECT_TRUE(is_blue(img.pixel(star[0].x, star[0].y + 2)));
}

}  // namespace
