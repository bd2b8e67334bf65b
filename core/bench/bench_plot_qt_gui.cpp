// Cost of drawing a graph into a real image: bare_plot with frame, grids,
// axes and 10,000 data points through the Qt painter surface on a
// 1000 x 700 pixel QImage (offscreen platform).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "core/bench/bench_plot_graph.h"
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
  const std::vector<float> y = bench_graph_curve();
  xy_plotparameter_object p;
  set_up_bench_graph(p, static_cast<int>(state.range(0)));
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
