// Cost of drawing a graph: bare_plot with frame, grids, axes and 10,000 data
// points on a 1000 x 700 pixel area, recorded by the recording surface (the
// model library carries no painter), as a solid and as a dashed curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/drawing_surface.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"

namespace {

void setup(xy_plotparameter_object& p, int line_mode) {
  p.frame_mode = 3;
  p.line_mode = static_cast<std::int16_t>(line_mode);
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
}

void bare_plot_10000_points(benchmark::State& state) {
  std::vector<float> y(10000);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<float>(20 + 15 * std::sin(0.01 * static_cast<double>(i)));
  xy_plotparameter_object p;
  setup(p, static_cast<int>(state.range(0)));
  recording_surface surface;
  drawing_target_scope scope(&surface, &surface, 0, 0, 1000, 700);
  drawing().paint_mode = 1;
  for (auto _ : state) {
    surface.clear();
    bare_plot({}, y, true, 400, 1000, static_cast<std::int32_t>(y.size()), p);
    benchmark::DoNotOptimize(surface.items().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(y.size()));
}

}  // namespace

BENCHMARK(bare_plot_10000_points)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
