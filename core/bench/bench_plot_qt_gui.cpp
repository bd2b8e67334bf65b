// Cost of drawing a graph into a real image: bare_plot with frame, grids,
// axes and 10,000 data points through the Qt painter surface on a
// 1000 x 700 pixel QImage (offscreen platform).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/drawing_surface.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"

namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "benchmarks_gui";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

void bare_plot_10000_points_into_image(benchmark::State& state) {
  application();
  std::vector<float> y(10000);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<float>(20 + 15 * std::sin(0.01 * static_cast<double>(i)));
  xy_plotparameter_object p;
  p.frame_mode = 3;
  p.line_mode = static_cast<std::int16_t>(state.range(0));
  p.grid_line_mode = 2;
  p.pen_data = 2;
  p.pen_frame = 1;
  p.pen_grid = 10;
  p.title = "Spectrum";
  p.title_height = 6;
  for (axis_object* a : {p.x_axis.get(), p.y_axis.get()}) {
    a->factor = 1;
    a->letter_height = 5;
  }
  p.x_axis->data_min = 400;
  p.x_axis->data_max = 1000;
  p.x_axis->offset = 40;
  p.x_axis->len = 235;
  p.y_axis->data_min = 0;
  p.y_axis->data_max = 40;
  p.y_axis->offset = 35;
  p.y_axis->len = 150;
  QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    qt_drawing_surface surface(painter);
    drawing_target_scope scope(&surface, &surface, 0, 0, 1000, 700);
    drawing().paint_mode = 1;
    bare_plot({}, y, true, 400, 1000, static_cast<std::int32_t>(y.size()), p);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(y.size()));
}

}  // namespace

BENCHMARK(bare_plot_10000_points_into_image)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
