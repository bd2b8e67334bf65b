// Cost of drawing a graph: bare_plot with frame, grids, axes and 10,000 data
// points on a 1000 x 700 pixel area, recorded by the recording surface (the
// model library carries no painter), as a solid and as a dashed curve.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/bench/bench_plot_graph.h"
#include "core/drawing_surface.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"

namespace {

void bare_plot_10000_points(benchmark::State& state) {
  const std::vector<float> y = bench_graph_curve();
  xy_plotparameter_object p;
  set_up_bench_graph(p, static_cast<int>(state.range(0)));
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
