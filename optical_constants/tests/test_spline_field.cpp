// The spline field: nodes added, dragged and deleted at plot positions, the
// curve through them, and the stored record.
#include <gtest/gtest.h>

#include <cmath>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "optical_constants/spline_w95.h"

namespace {

// A field on 0..10 with the plot showing x 0..10 over 100 mm from 20 mm and
// y 0..10 over 100 mm from 20 mm, so 1 data unit = 10 mm.
void set_view(Tspline_field& f) {
  f.set_data(0.0f, 10.0f, std::vector<float>(101, 0.0f));
  axis_object& xa = *f.plotpara->x_axis;
  axis_object& ya = *f.plotpara->y_axis;
  xa.decimals = ya.decimals = 1;
  xa.data_min = ya.data_min = 0.0f;
  xa.data_max = ya.data_max = 10.0f;
  xa.offset = ya.offset = 20.0f;
  xa.len = ya.len = 100.0f;
  f.update_point_list();
}

float mm(float v) { return 20.0f + 10.0f * v; }

}  // namespace

TEST(SplineField, StartsWithThreeNodesAndAFlatEndCurve) {
  Tspline_field f("g");
  EXPECT_EQ(f.type_spec, "Spline Field");
  EXPECT_EQ(f.no_points, 501);
  EXPECT_EQ(f.number_of_nodes(), 3);
  EXPECT_EQ(f.point_list.size(), 3u);
  EXPECT_EQ(f.action, Tspline_field::action_move);
  EXPECT_TRUE(f.continuous_update);
  EXPECT_EQ(f.nodes().front(), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(f.nodes().back(), std::make_pair(1.0f, 0.0f));
}

TEST(SplineField, CurvePassesThroughNodesAndReproducesStraightLines) {
  Tspline_field f("g");
  set_view(f);
  // A natural cubic spline through points of a straight line is that line.
  ASSERT_TRUE(f.set_nodes({{6.0f, 5.0f}, {2.0f, 3.0f}, {4.0f, 4.0f}, {9.0f, 6.5f}}));
  EXPECT_EQ(f.nodes().front().first, 2.0f);  // sorted
  for (int i = 0; i < f.no_points; ++i) {
    const float x = f.xval(i);
    const float expected = (x >= 2.0f && x <= 9.0f) ? 2.0f + 0.5f * x : 0.0f;
    EXPECT_NEAR(f.yval(i), expected, 2e-5f) << "x=" << x;
  }
  // Through curved data: the values at the nodes are the heights.
  ASSERT_TRUE(f.set_nodes({{1.0f, 2.0f}, {3.0f, 7.0f}, {5.0f, 1.0f}, {8.0f, 4.0f}}));
  for (auto [x, y] : f.nodes()) EXPECT_NEAR(f.spline_value(x), y, 1e-5f);
  // Natural end conditions: the curve is straight at the end nodes, so the
  // second difference there is small against the middle one.
  const float h = 1e-2f;
  const float end_curv = f.spline_value(1.0f + 2 * h) - 2 * f.spline_value(1.0f + h) + f.spline_value(1.0f);
  const float mid_curv = f.spline_value(3.0f + h) - 2 * f.spline_value(3.0f) + f.spline_value(3.0f - h);
  EXPECT_LT(std::fabs(end_curv), 0.05f * std::fabs(mid_curv));
  // Two nodes give the straight line between them, one node its own point.
  ASSERT_TRUE(f.set_nodes({{2.0f, 1.0f}, {6.0f, 3.0f}}));
  EXPECT_NEAR(f.spline_value(4.0f), 2.0f, 1e-6f);
  EXPECT_NEAR(f.yval(40), 2.0f, 1e-6f);
  ASSERT_TRUE(f.set_nodes({{5.0f, 3.0f}}));
  EXPECT_EQ(f.yval(50), 3.0f);
  EXPECT_EQ(f.yval(49), 0.0f);
}

TEST(SplineField, MouseAddsMovesAndDeletesNodes) {
  Tspline_field f("g");
  set_view(f);
  ASSERT_TRUE(f.set_nodes({{3.0f, 1.0f}, {5.0f, 2.0f}, {7.0f, 1.0f}}));

  // Adding left of all nodes makes it the first node; left of it values are 0.
  f.set_action(Tspline_field::action_add);
  f.add_point_mm(mm(1.0f), mm(4.0f));
  ASSERT_EQ(f.number_of_nodes(), 4);
  EXPECT_NEAR(f.nodes().front().first, 1.0f, 1e-5f);
  EXPECT_NEAR(f.nodes().front().second, 4.0f, 1e-5f);
  EXPECT_EQ(f.yval(5), 0.0f);    // x = 0.5
  EXPECT_EQ(f.yval(75), 0.0f);   // x = 7.5
  EXPECT_NEAR(f.yval(10), 4.0f, 1e-4f);
  EXPECT_TRUE(f.data_changed);
  // Outside the plot frame nothing is added.
  f.add_point_mm(5.0f, mm(4.0f));
  EXPECT_EQ(f.number_of_nodes(), 4);

  // Dragging with continuous update off moves the node only on release.
  f.continuous_update = false;
  f.set_action(Tspline_field::action_move);
  f.move_point_mm(mm(5.0f) + 1.0f, mm(2.0f));  // 1 mm from the centre: 0.5 mm from the rim
  ASSERT_TRUE(f.button_down);
  f.drag_to_mm(mm(5.5f), mm(6.0f));
  EXPECT_NEAR(f.nodes()[2].second, 2.0f, 1e-5f);
  f.release_mm(mm(5.5f), mm(6.0f));
  EXPECT_FALSE(f.button_down);
  EXPECT_NEAR(f.nodes()[2].first, 5.5f, 1e-4f);
  EXPECT_NEAR(f.nodes()[2].second, 6.0f, 1e-4f);
  EXPECT_NEAR(f.spline_value(5.5f), 6.0f, 1e-4f);
  // With continuous update on, a drag moves the node at once.
  f.continuous_update = true;
  f.move_point_mm(mm(7.0f), mm(1.0f));
  f.drag_to_mm(mm(8.0f), mm(2.0f));
  EXPECT_NEAR(f.nodes().back().first, 8.0f, 1e-4f);
  f.release_mm(mm(8.0f), mm(2.0f));
  // Released outside the frame the node stays where the drag left it.
  f.move_point_mm(mm(8.0f), mm(2.0f));
  f.release_mm(1.0f, 1.0f);
  EXPECT_NEAR(f.nodes().back().first, 8.0f, 1e-4f);

  // Two circles within 2 mm of the pointer: both go.
  ASSERT_TRUE(f.set_nodes({{2.0f, 2.0f}, {2.2f, 2.0f}, {6.0f, 3.0f}, {8.0f, 1.0f}}));
  f.set_action(Tspline_field::action_delete);
  f.delete_point_mm(mm(2.1f), mm(2.0f));
  ASSERT_EQ(f.number_of_nodes(), 2);
  EXPECT_NEAR(f.nodes().front().first, 6.0f, 1e-4f);

  // "Delete all Points" brings back the three default nodes and move mode.
  f.delete_all_points();
  EXPECT_EQ(f.number_of_nodes(), 3);
  EXPECT_EQ(f.action, Tspline_field::action_move);
}

TEST(SplineField, HoldsAtMostTwoHundredNodes) {
  Tspline_field f("g");
  set_view(f);
  std::vector<std::pair<float, float>> many;
  for (int i = 0; i < 200; ++i) many.emplace_back(0.05f * static_cast<float>(i), 1.0f);
  ASSERT_TRUE(f.set_nodes(many));
  f.set_action(Tspline_field::action_add);
  f.add_point_mm(mm(9.99f), mm(5.0f));
  EXPECT_EQ(f.number_of_nodes(), 200);
  many.emplace_back(10.0f, 1.0f);
  EXPECT_FALSE(f.set_nodes(many));
  EXPECT_EQ(f.number_of_nodes(), 200);
}

TEST(SplineField, StoredRecordRestoresNodesAndCurve) {
  program_object_version = file_object_version = current_object_generation;
  Tspline_field f("g");
  set_view(f);
  const std::vector<std::pair<float, float>> five = {{1.0f, 2.0f}, {2.5f, 7.0f}, {4.0f, 1.0f}, {6.0f, 4.0f},
                                                     {9.0f, 3.0f}};
  ASSERT_TRUE(f.set_nodes(five));
  object_stream s;
  f.store_config(s);
  const std::vector<std::uint8_t> bytes = s.bytes();

  Tspline_field g("h");
  object_stream in(bytes);
  g.load_config(in);
  EXPECT_EQ(g.nodes(), five);
  ASSERT_EQ(g.values().size(), f.values().size());
  for (std::size_t i = 0; i < f.values().size(); ++i) EXPECT_EQ(g.values()[i], f.values()[i]);
  EXPECT_EQ(g.point_list.size(), 5u);

  // A record announcing 201 nodes, or cut short, is refused and leaves the
  // field as it was.
  std::vector<std::uint8_t> bad = bytes;
  const std::size_t count_at = bytes.size() - 1 - 5 * 8 - 4;
  bad[count_at] = 200;  // 200 intervals = 201 nodes
  object_stream bad_in(bad);
  EXPECT_THROW(g.load_config(bad_in), stream_error);
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 6);
  object_stream cut_in(cut);
  EXPECT_THROW(g.load_config(cut_in), stream_error);
  EXPECT_EQ(g.nodes(), five);
  EXPECT_EQ(g.object_name, "g");  // the name of the good load
}
