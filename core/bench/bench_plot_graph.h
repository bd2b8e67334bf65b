#pragma once
// The graph both plot benchmarks draw: frame, grids, axes (400 .. 1000 by
// 0 .. 40) and a title around 10,000 points of a sine curve, in a given
// line mode (1 solid, 3 dashed).

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/plot_parameters.h"

inline void set_up_bench_graph(xy_plotparameter_object& p, int line_mode) {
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

inline std::vector<float> bench_graph_curve() {
  std::vector<float> y(10000);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<float>(20 + 15 * std::sin(0.01 * static_cast<double>(i)));
  return y;
}
