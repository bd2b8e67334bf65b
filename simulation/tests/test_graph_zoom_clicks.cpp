// Key and mouse zoom of the graphs with navigation of their own: the
// ellipsometry spectrum (Psi graph, Delta graph locked to it) and the
// spline field (clicks need no Ctrl).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/drawing_surface.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"
#include "optical_constants/spline_w95.h"
#include "simulation/ellipsometry_spectrum.h"
#include "spectra/tests/graph_clicks.h"
#include "core/tests/scripted_person.h"

namespace {

// Puts an axis on 0 to 10, so the expected ranges can be worked by hand: zooming in about 5 keeps
// the middle half, 2.5 to 7.5, and zooming out doubles the width from 10 to 20, giving -5 to 15.
void linear_0_10(axis_object& a) {
  a.data_min = 0.0f;
  a.data_max = 10.0f;
  a.decimals = 1;
  a.tick_length = 0.5f;
}

struct click {
  const char* name;
  std::function<void(vexor_object&, pixel_point)> act;
  float x, y;             // the data point clicked
  // A row with 0 and 10 here expects the axis to stay as it was set up.
  double lo, hi;          // x range afterwards
  bool toggles_direct;    // direct_plot_on_paint changed
  int dialogs;            // plot parameter dialogs opened
};

// The shift state is captured by value because the returned function runs later, from the table
// row, when this call has long ended.
const auto zoom = [](unsigned shift) {
  return [shift](vexor_object& o, pixel_point p) { o.mouse_zoom(p.x, p.y, shift); };
};
const auto dezoom = [](unsigned shift) {
  return [shift](vexor_object& o, pixel_point p) { o.mouse_dezoom(p.x, p.y, shift); };
};
// The key commands take no position, so the point of a key row is ignored.
const auto key = [](bool in) { return [in](vexor_object& o, pixel_point) { in ? o.key_zoom() : o.key_dezoom(); }; };

// Each row gets a fresh object from make, so a range or flag changed by one click cannot carry
// over into the next row's expectations.
template <class Field>
void run_clicks(const std::function<std::unique_ptr<Field>()>& make, const std::vector<click>& clicks) {
  for (const click& c : clicks) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Field> f = make();
    f->zoom_x = true;
    linear_0_10(*f->plotpara->x_axis);
    linear_0_10(*f->plotpara->y_axis);
    area a(*f);
    int dialogs = 0;
    // The handler only counts. It refers to the local counter, so it has to be taken out again
    // before the loop body ends.
    set_plot_parameter_dialog_handler([&](xy_plotparameter_object&) -> std::optional<bool> {
      ++dialogs;
      return std::nullopt;
    });
    // Read right before the action, so that only a flip caused by the action itself counts,
    // whatever the starting value is.
    const bool direct = f->direct_plot_on_paint;
    // The point is given in data units and converted with the ranges set above; x = -1 lies left
    // of the axis start at 0 and so stands for a click outside the graph.
    c.act(*f, pixel_of(*f->plotpara, c.x, c.y));
    set_plot_parameter_dialog_handler(nullptr);
    EXPECT_NEAR(f->plotpara->x_axis->data_min, c.lo, 0.02);
    EXPECT_NEAR(f->plotpara->x_axis->data_max, c.hi, 0.02);
    EXPECT_EQ(f->direct_plot_on_paint != direct, c.toggles_direct);
    EXPECT_EQ(dialogs, c.dialogs);
  }
}

}  // namespace

TEST(GraphZoomClicks, EllipsometryZoomsWithCtrlAndLocksTheDeltaGraph) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  run_clicks<TEllipsometry>([] { return std::make_unique<TEllipsometry>("70"); },
                            {
                                {"key zoom", key(true), 5, 5, 2.5, 7.5, false, 0},
                                {"key dezoom", key(false), 5, 5, -5, 15, false, 0},
                                {"ctrl zoom inside", zoom(shift_key_ctrl), 5, 5, 2.5, 7.5, false, 0},
                                {"ctrl dezoom inside", dezoom(shift_key_ctrl), 5, 5, -5, 15, false, 0},
                                {"zoom without ctrl", zoom(0), 5, 5, 0, 10, false, 0},
                                {"dezoom without ctrl", dezoom(0), -1, 5, 0, 10, false, 0},
                                {"ctrl zoom outside", zoom(shift_key_ctrl), -1, 5, 0, 10, false, 1},
                                {"ctrl dezoom outside", dezoom(shift_key_ctrl), -1, 5, 0, 10, true, 0},
                            });
  // The locked Delta graph follows the Psi graph's x range.
  TEllipsometry e{"70"};
  // Only the Psi axes are set here. The Delta axis is never touched by the test, so equal limits
  // after the zoom have to come from the object.
  linear_0_10(*e.plotpara->x_axis);
  linear_0_10(*e.plotpara->y_axis);
  area a(e);
  e.zoom_x = true;
  e.key_zoom();
  EXPECT_FLOAT_EQ(e.plotpara_delta->x_axis->data_min, e.plotpara->x_axis->data_min);
  EXPECT_FLOAT_EQ(e.plotpara_delta->x_axis->data_max, e.plotpara->x_axis->data_max);
}

// Shift state 0 gives here what the ellipsometry rows get with Ctrl: outside the graph, zoom opens
// the dialog and dezoom flips direct_plot_on_paint, both leaving the range at 0 to 10.
TEST(GraphZoomClicks, SplineFieldZoomsWithoutCtrl) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  run_clicks<Tspline_field>([] { return std::make_unique<Tspline_field>("spline"); },
                            {
                                {"key zoom", key(true), 5, 5, 2.5, 7.5, false, 0},
                                {"key dezoom", key(false), 5, 5, -5, 15, false, 0},
                                {"zoom inside", zoom(0), 5, 5, 2.5, 7.5, false, 0},
                                {"dezoom inside", dezoom(0), 5, 5, -5, 15, false, 0},
                                {"zoom outside", zoom(0), -1, 5, 0, 10, false, 1},
                                {"dezoom outside", dezoom(0), -1, 5, 0, 10, true, 0},
                            });
}
