// Cost of drawing a graph into a real image: bare_plot with frame, grids,
// axes and 10,000 data points through the Qt painter surface on a
// 1000 x 700 pixel QImage (offscreen platform). Figure: milliseconds per
// graph (Arg 1 a solid curve, Arg 3 a dashed one).
//
// What limits it: the solid curve reaches the surface as one polyline,
// thinned to the first, lowest, highest and last point of each pixel
// column (about 13 points per column here) and stroked in pieces of 16
// segments. What remains is Qt's stroker and rasteriser for a 2-pixel
// antialiased pen with round joins (about 1,600 segments, the larger part),
// the mapping of the 10,000 points to pixels with a pen selection per
// segment, and the frame, grids and texts (about 0.7 ms of CPU time alone).
// The dashed curve is stroked dash by dash (some 1,200 dashes of 2 mm, each
// a path of its own with round ends), so it costs more. Measured pinned on a loaded machine: about
// 4.7 ms of CPU time solid, 7.9 ms dashed. Floor: the stroke of the thinned
// curve plus the frame, some 3 to 4 ms on one core at about 3 GHz.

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
