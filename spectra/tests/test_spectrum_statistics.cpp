// Peak search with separation and sort modes, averaged peak positions and
// range smoothing of a spectrum.
#include <gtest/gtest.h>

#include "spectra/spectrum_statistics.h"

#include <memory>

namespace {

std::unique_ptr<nv_generic_y_field> make_field(std::vector<float> values) {
  auto f = std::make_unique<nv_generic_y_field>("test");
  const float max = static_cast<float>(values.size() - 1);
  f->set_data(0, max, std::move(values));
  return f;
}

TEST(PeakSearch, SeparationSortAndLimits) {
  // Peaks at x = 2 (height 5), 4 (3), 7 (4).
  const auto fp = make_field({0, 1, 5, 1, 3, 1, 2, 4, 2, 0});
  auto& f = *fp;
  peak_list p;
  get_peaks(f, 0, 9, 0, 0.5f, p, 0);
  ASSERT_EQ(p.number_of, 3);
  EXPECT_EQ(p.position, (std::vector<float>{2, 4, 7}));
  get_peaks(f, 0, 9, 0, 0.5f, p, 1);
  EXPECT_EQ(p.height, (std::vector<float>{5, 4, 3}));
  // Closer than the separation: only the higher one stays.
  get_peaks(f, 0, 9, 0, 2.5f, p, 0);
  EXPECT_EQ(p.position, (std::vector<float>{2, 7}));
  // Threshold and position limits; a peak exactly at the maximum is found.
  get_peaks(f, 3, 4, 3.5f, 0.5f, p, 0);
  EXPECT_EQ(p.number_of, 0);
  get_peaks(f, 3, 4, 0, 0.5f, p, 0);
  EXPECT_EQ(p.position, (std::vector<float>{4}));
  // A flat top of three points: the leftmost stays with a wide separation.
  get_peaks(*make_field({0, 2, 2, 2, 0}), 0, 4, 0, 5, p, 0);
  EXPECT_EQ(p.position, (std::vector<float>{1}));
  // Two points: nothing searched, the old result is kept and thinned.
  p = {3, {1, 1.2f, 5}, {1, 2, 3}};
  get_peaks(*make_field({1, 2}), 0, 1, 0, 0.5f, p, 0);
  EXPECT_EQ(p.position, (std::vector<float>{1.2f, 5}));
}

TEST(PeakSearch, AveragedPositions) {
  const auto fp = make_field({1, 3, 1, 0, 0, 0, 1, 2, 3, 2, 0});
  auto& f = *fp;
  get_global_peaks_averaged(f, 0, 10, 0, 0.5f, 0, 0);
  EXPECT_EQ(global_peaks.position, (std::vector<float>{1, 8}));
  get_global_peaks_averaged(f, 0, 10, 0, 0.5f, 0, 5);
  // Peak at index 1 averages over 0..2 only; the one at 8 over 6..10.
  EXPECT_FLOAT_EQ(global_peaks.position[0], 1.0f);
  EXPECT_FLOAT_EQ(global_peaks.position[1], (6 * 1 + 7 * 2 + 8 * 3 + 9 * 2 + 10 * 0) / 8.0f);
  EXPECT_EQ(global_peaks.height, (std::vector<float>{3, 3}));
}

TEST(Smoothing, RangePassesAndEdges) {
  auto fp = make_field({0, 0, 3, 0, 0, 6});
  auto& f = *fp;
  data_smoothing(f, f.min, f.max, 1);
  EXPECT_EQ(f.y_data, (std::vector<float>{0, 1, 1, 1, 2, 3}));
  auto gp = make_field({0, 9, 0, 9, 0, 9, 0, 9, 0, 9});
  auto& g = *gp;
  const std::vector<float> before = g.y_data;
  data_smoothing(g, 2, 3, 5);  // fewer than three points: nothing
  EXPECT_EQ(g.y_data, before);
  data_smoothing(g, 0, 9, 0);
  EXPECT_EQ(g.y_data, before);
  // Limits map to indexes through (x - min) N / (max - min), N the number of
  // points: x 2 gives index 3 (2.22 rounded up), x 6 index 7; points outside stay.
  data_smoothing(g, 2, 6, 1);
  EXPECT_EQ(g.y_data[2], 0);
  EXPECT_EQ(g.y_data[8], 0);
  EXPECT_EQ(g.y_data[0], 0);
  EXPECT_EQ(g.y_data[1], 9);
  EXPECT_EQ(g.y_data[9], 9);
  EXPECT_EQ(g.y_data[3], 4.5f);
  EXPECT_EQ(g.y_data[4], 6);
  EXPECT_EQ(g.y_data[7], 4.5f);
}

}  // namespace

namespace {

TEST(IntervalExtrema, EndsInterpolatedInnerPointsOnTheGridAndTiesKeptInOrder) {
  // Grid 0..5 step 1 (wavenumbers, so positions and wavenumbers coincide).
  const auto fp = make_field({4, 2, 6, 1, 3, 5});
  auto& f = *fp;
  EXPECT_FLOAT_EQ(minimum(f), 1.0f);
  EXPECT_FLOAT_EQ(minimum_position(f), 3.0f);
  EXPECT_FLOAT_EQ(maximum(f), 6.0f);
  EXPECT_FLOAT_EQ(maximum_position(f), 2.0f);
  // Inside one grid step: only the two interpolated ends compete.
  EXPECT_FLOAT_EQ(minimum_of_interval(f, 2.25f, 2.75f), 6.0f - 5.0f * 0.75f);
  EXPECT_FLOAT_EQ(minimum_of_interval_position(f, 2.25f, 2.75f), 2.75f);
  EXPECT_FLOAT_EQ(maximum_of_interval(f, 2.25f, 2.75f), 6.0f - 5.0f * 0.25f);
  EXPECT_FLOAT_EQ(maximum_of_interval_position(f, 2.25f, 2.75f), 2.25f);
  // An interpolated end beats the grid: 0.5 .. 4 has its largest value at the
  // grid point 2, its smallest at 3; 3.5 .. 5 has its smallest at the lower end.
  EXPECT_FLOAT_EQ(maximum_of_interval_position(f, 0.5f, 4.0f), 2.0f);
  EXPECT_FLOAT_EQ(minimum_of_interval(f, 3.5f, 5.0f), 2.0f);
  EXPECT_FLOAT_EQ(minimum_of_interval_position(f, 3.5f, 5.0f), 3.5f);
  // Grid values equal to the interpolated lower end: the lower end stays.
  const auto flat = make_field({2, 2, 2, 2});
  EXPECT_FLOAT_EQ(minimum_of_interval_position(*flat, 0.5f, 3.0f), 0.5f);
  EXPECT_FLOAT_EQ(maximum_of_interval_position(*flat, 0.5f, 3.0f), 0.5f);
}

TEST(Smoothing, ThreePointPassesOverTheWholeField) {
  auto f = make_field({0, 3, 0});
  three_point_smoothing(*f, 1);
  EXPECT_EQ(f->y_data, (std::vector<float>{1.5f, 1.0f, 1.5f}));
  three_point_smoothing(*f, 0);  // no pass
  EXPECT_EQ(f->y_data, (std::vector<float>{1.5f, 1.0f, 1.5f}));
  auto two = make_field({1, 5});  // fewer than three points: unchanged
  three_point_smoothing(*two, 3);
  EXPECT_EQ(two->y_data, (std::vector<float>{1, 5}));
  // Two passes of a spike: the second works on the values of the first.
  auto spike = make_field({0, 0, 9, 0, 0});
  three_point_smoothing(*spike, 2);
  EXPECT_EQ(spike->y_data, (std::vector<float>{1.5f, 2.0f, 3.0f, 2.0f, 1.5f}));  // 0 3 3 3 0, then this
}

}  // namespace
