#pragma once
// Clicks on a graph in the tests: the drawing area a window sets before it
// forwards a click, and the pixel of a data point in it.

#include <cmath>
#include <memory>

#include "core/drawing_surface.h"
#include "core/model_object.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"

// A drawing area of 580 x 430 pixels for a page of the field's reasonable
// size (2 pixels per mm), as a window sets it before it forwards a click.
struct area {
  recording_surface surface;
  std::unique_ptr<drawing_target_scope> scope;
  float saved_w, saved_h;
  explicit area(vexor_object& o) {
    saved_w = drawing().pagewidth;
    saved_h = drawing().pageheight;
    drawing().pagewidth = o.reasonable_field_width();
    drawing().pageheight = o.reasonable_field_height();
    scope = std::make_unique<drawing_target_scope>(&surface, &surface, 0, 0,
                                                   static_cast<int>(2 * drawing().pagewidth),
                                                   static_cast<int>(2 * drawing().pageheight));
  }
  ~area() {
    scope.reset();
    drawing().pagewidth = saved_w;
    drawing().pageheight = saved_h;
  }
};

// Pixel of a data point through the page millimetres of the axes (2 px/mm,
// y downward from the page top).
inline pixel_point pixel_of(const xy_plotparameter_object& p, float x, float y) {
  const axis_object& ax = *p.x_axis;
  const axis_object& ay = *p.y_axis;
  const double xm = ax.offset + ax.len * (x - ax.data_min) / (ax.data_max - ax.data_min);
  const double ym = ay.offset + ay.len * (y - ay.data_min) / (ay.data_max - ay.data_min);
  return {static_cast<int>(std::lround(2 * xm)), static_cast<int>(std::lround(2 * (drawing().pageheight - ym)))};
}
