// Grid fits: point counts, winners on equal deviations, degenerate grids,
// the joint-grid export and the grid fits at the start of a fit.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "fitting/grid_fit.h"
#include "simplex_test_engine.h"

namespace {

class grid_fit_test : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    e.add_master("A", 0.0f);
    e.add_master("B", 0.0f);
  }
  fit_test_engine e;
};

TEST_F(grid_fit_test, joint_grid_of_10_by_20_points) {
  // Minimum at A = 3, B = 7 on grids 0..9 and 0..19 with step 1.
  std::vector<std::pair<float, float>> visited;
  e.model = [&] {
    visited.emplace_back(e.m(0), e.m(1));
    return (e.m(0) - 3.0f) * (e.m(0) - 3.0f) + (e.m(1) - 7.0f) * (e.m(1) - 7.0f);
  };
  e.fit_master(0, var_mode_grid_10, 0.0f, 9.0f);
  e.fit_master(1, var_mode_grid_20, 0.0f, 19.0f);
  e.list.gridfit_multidimensional = true;
  EXPECT_EQ(e.list.do_all_grid_fits(), 200);
  // The first point before the scan, 200 points, the winner's update.
  EXPECT_EQ(e.updates.load(), 202);
  ASSERT_EQ(visited.size(), 202u);
  // The first dimension varies fastest.
  EXPECT_EQ(visited[1], std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(visited[2], std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(visited[11], std::make_pair(0.0f, 1.0f));
  EXPECT_EQ(visited[200], std::make_pair(9.0f, 19.0f));
  EXPECT_FLOAT_EQ(e.m(0), 3.0f);
  EXPECT_FLOAT_EQ(e.m(1), 7.0f);
  EXPECT_EQ(e.list.gridfit_divisor, (std::vector<std::int32_t>{1, 10}));
}

TEST_F(grid_fit_test, equal_deviations_joint_keeps_the_last_scan_the_first) {
  // Flat model: every point is equally good.
  e.model = [] { return 1.0f; };
  e.fit_master(0, var_mode_grid_10, 0.0f, 9.0f);
  e.list.gridfit_multidimensional = true;
  e.list.do_all_grid_fits();
  EXPECT_FLOAT_EQ(e.m(0), 9.0f);

  e.list.gridfit_multidimensional = false;
  EXPECT_EQ(e.list.do_all_grid_fits(), 10);
  EXPECT_FLOAT_EQ(e.m(0), 0.0f);
}

TEST_F(grid_fit_test, one_parameter_after_the_other) {
  e.model = [&] { return std::fabs(e.m(0) - 4.0f) + std::fabs(e.m(1) - 2.0f); };
  e.fit_master(0, var_mode_grid_10, 0.0f, 9.0f);
  e.fit_master(1, var_mode_grid_n, 0.0f, 4.0f);
  e.list.user_defined_number_of_grid_points = 5;
  e.updates = 0;
  EXPECT_EQ(e.list.do_all_grid_fits(), 15);
  // Each scan point, plus one update after each scan.
  EXPECT_EQ(e.updates.load(), 17);
  EXPECT_FLOAT_EQ(e.m(0), 4.0f);
  EXPECT_FLOAT_EQ(e.m(1), 2.0f);
}

TEST_F(grid_fit_test, degenerate_grids) {
  std::vector<float> values;
  e.model = [&] {
    values.push_back(e.m(0));
    return 1.0f;
  };
  // range_min = range_max: one value scanned n times.
  e.fit_master(0, var_mode_grid_10, 2.5f, 2.5f);
  EXPECT_EQ(e.list.do_all_grid_fits(), 10);
  for (float v : values) EXPECT_FLOAT_EQ(v, 2.5f);

  // Mode 9 with one point: delta 0 on the joint grid.
  e.list.item(0)->var_mode = var_mode_grid_n;
  e.list.item(0)->range_max = 8.0f;
  e.list.user_defined_number_of_grid_points = 1;
  e.list.gridfit_multidimensional = true;
  EXPECT_EQ(e.list.do_all_grid_fits(), 1);
  EXPECT_FLOAT_EQ(e.list.gridfit_delta[0], 0.0f);
  EXPECT_FLOAT_EQ(e.m(0), 2.5f);

  // No grid parameter: nothing evaluated.
  e.list.item(0)->var_mode = var_mode_downhill;
  e.updates = 0;
  EXPECT_EQ(e.list.do_all_grid_fits(), 0);
  EXPECT_EQ(e.updates.load(), 0);
}

TEST_F(grid_fit_test, one_point_scan_takes_the_start_of_its_mode) {
  e.model = [] { return 1.0f; };
  fit_parameter* fp = e.fit_master(0, var_mode_start_center, 0.0f, 0.0f);
  e.state.grid_test_min = 2.0f;
  e.state.grid_test_max = 4.0f;
  e.state.grid_test_para = 1;
  e.state.grid_test_no_points = 1;
  EXPECT_EQ(e.list.grid_test(), 1);
  EXPECT_FLOAT_EQ(e.m(0), 3.0f);
  EXPECT_FLOAT_EQ(fp->range_min, 2.0f);
  EXPECT_FLOAT_EQ(fp->range_max, 4.0f);
  fp->var_mode = var_mode_start_high;
  e.list.grid_test();
  EXPECT_FLOAT_EQ(e.m(0), 4.0f);
  fp->var_mode = var_mode_downhill;
  e.list.grid_test();
  EXPECT_FLOAT_EQ(e.m(0), 2.0f);

  // The menu scan of the selected row.
  e.model = [&] { return std::fabs(e.m(0) - 7.0f); };
  fp->range_min = 0.0f;
  fp->range_max = 10.0f;
  e.list.grid_row = 1;
  e.list.fit_the_grid(11);
  EXPECT_FLOAT_EQ(e.m(0), 7.0f);
}

TEST_F(grid_fit_test, joint_grid_export_file) {
  const std::string file = ::testing::TempDir() + "simplex_grid_export.txt";
  std::remove(file.c_str());
  e.model = [&] { return e.m(0) + e.m(1); };
  e.fit_master(0, var_mode_grid_10, 0.0f, 9.0f)->short_name = "a";
  e.fit_master(1, var_mode_grid_10, 0.0f, 1.0f)->short_name = "b";
  e.list.item(1)->var_mode = var_mode_grid_n;
  e.list.user_defined_number_of_grid_points = 2;
  e.list.gridfit_multidimensional = true;
  e.list.gridfit_export_to_file = true;
  show_grid_fit_progress = true;
  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(headless, nullptr);
  headless->queue_answer(file);
  EXPECT_EQ(e.list.do_all_grid_fits(), 20);
  show_grid_fit_progress = false;
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "a\tb\tFit deviation");
  EXPECT_EQ(lines[1], "0\t0\t0");
  EXPECT_EQ(lines[2], "0\t0\t0");  // the first point twice
  EXPECT_EQ(lines[3], "1\t0\t1");
  EXPECT_EQ(lines[21], "9\t1\t10");
  EXPECT_EQ(e.list.gridfit_filename, file);
  std::remove(file.c_str());
}

TEST_F(grid_fit_test, grid_parameters_are_scanned_before_the_simplex) {
  // Two minima; the grid finds the deeper one, the simplex refines it.
  e.model = [&] {
    const float x = e.m(0);
    return std::min((x - 1.0f) * (x - 1.0f) + 0.5f, (x - 7.3f) * (x - 7.3f));
  };
  e.fit_master(0, var_mode_grid_20, 0.0f, 9.5f);
  e.state.tolerance = 1e-6f;
  e.state.time_threshold = 0.0f;
  e.state.deviation_threshold = 0.0f;
  ASSERT_TRUE(e.run_fit());
  EXPECT_NEAR(e.m(0), 7.3f, 0.01f);
  // The update count starts with the grid's points.
  EXPECT_GT(e.state.fit_iterations, 20);
}

}  // namespace
