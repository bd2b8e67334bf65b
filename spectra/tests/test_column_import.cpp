// Resampling of x-y pairs onto the equidistant grid, and the line rules of
// the column text readers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spectra/column_text_import.h"

namespace {

xy_pair_list pairs(std::vector<float> x, std::vector<float> y) {
  xy_pair_list p;
  p.x = std::move(x);
  p.y = std::move(y);
  return p;
}

std::optional<spectrum_grid> resample(xy_pair_list p, std::int32_t limit, import_messages& m) {
  resampling_options o;
  o.max_points = limit;
  return resample_pairs(std::move(p), o, m);
}

}  // namespace

// Data on the line y = 2x + 1 in any order and spacing must come back as the
// line itself at every grid point: linear interpolation of a linear function
// is exact.
TEST(Resampling, TableOfOrders) {
  struct row {
    const char* name;
    std::vector<float> x;
    std::int32_t points;
    float min, max;
  };
  const std::vector<row> table = {
      {"ascending even", {400, 500, 600, 700, 800}, 5, 400, 800},
      {"descending", {800, 700, 600, 500, 400}, 5, 400, 800},
      {"one out of order", {400, 600, 500, 700, 800}, 5, 400, 800},
      {"unsorted", {700, 400, 800, 500, 600}, 5, 400, 800},
      {"smallest step decides", {400, 401, 800}, 401, 400, 800},
      {"uneven descending", {800, 650, 600, 599.5f, 400}, 801, 400, 800},
  };
  for (const auto& t : table) {
    std::vector<float> y;
    for (float x : t.x) y.push_back(2 * x + 1);
    import_messages m;
    auto g = resample(pairs(t.x, y), 100000, m);
    ASSERT_TRUE(g) << t.name;
    EXPECT_TRUE(m.empty()) << t.name;
    EXPECT_EQ(g->min, t.min) << t.name;
    EXPECT_EQ(g->max, t.max) << t.name;
    ASSERT_EQ(static_cast<std::int32_t>(g->values.size()), t.points) << t.name;
    for (std::int32_t i = 0; i < t.points; ++i) {
      const double x = t.min + (static_cast<double>(t.max) - t.min) * i / (t.points - 1);
      EXPECT_NEAR(g->values[static_cast<std::size_t>(i)], 2 * x + 1, 2e-3) << t.name << " point " << i;
    }
  }
}

TEST(Resampling, DescendingValuesAreMirrored) {
  import_messages m;
  auto g = resample(pairs({800, 700, 600, 500, 400}, {5, 4, 3, 2, 1}), 10000, m);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->values, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(Resampling, PointLimits) {
  import_messages m;
  auto big = resample(pairs({0, 1, 200000}, {0, 1, 2}), xy_column_point_limit, m);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->values.size(), 100000u);
  auto small = resample(pairs({0, 1, 200000}, {0, 1, 2}), import_point_limit, m);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->values.size(), 10000u);
  // A range of 1 over a spacing of 0.00001 gives 10000 points, not 100001.
  auto fine = resample(pairs({0, 0.00001f, 1}, {0, 0, 1}), import_point_limit, m);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->values.size(), 10000u);
  EXPECT_EQ(fine->values.back(), 1.0f);
}

TEST(Resampling, ZeroStepAndInvalidPositionsAreRefused) {
  struct row {
    std::vector<float> x;
    const char* message;
  };
  const std::vector<row> table = {
      {{400, 500, 500, 600}, "Problem with xy-import: x = 500 is given twice!"},
      {{400, 400, 400}, zero_interval_message},
      {{0.125f, 1e-7f, 1e-7f}, "Problem with xy-import: x = 1E-7 is given twice!"},
      {{400, NAN, 600}, invalid_position_message},
      {{400, INFINITY, 600}, invalid_position_message},
  };
  for (const auto& t : table) {
    import_messages m;
    std::vector<float> y(t.x.size(), 1.0f);
    EXPECT_FALSE(resample(pairs(t.x, y), 10000, m));
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0], t.message);
  }
}

TEST(Resampling, WithoutSortingANegativeStepIsRefused) {
  resampling_options o;
  o.sort = false;
  import_messages m;
  EXPECT_FALSE(resample_pairs(pairs({400, 500, 800, 700, 600}, {1, 2, 3, 4, 5}), o, m));
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0], "Problem with xy-import: x falls from 800 to 700!");
  // Sorted, the same x given twice names the x and both values.
  m = import_messages{};
  EXPECT_FALSE(resample(pairs({400, 500.5f, 500.5f}, {1, 0.25f, 0.5f}), 10000, m));
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0], "Problem with xy-import: x = 500.5 is given twice, with y = 0.25 and y = 0.5!");
}

TEST(Resampling, SameCountKeepsOnePointPerPair) {
  import_messages m;
  auto g = resample_pairs_same_count(pairs({800, 600, 400}, {3, 2, 1}), true, m);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(g->min, 400);
}

TEST(Interpolate, StraightLine) {
  EXPECT_FLOAT_EQ(interpolate(0, 10, 2.5f, 1, 21), 6.0f);
  EXPECT_FLOAT_EQ(interpolate(10, 20, 20, 5, -5), -5.0f);
}

// ---------------------------------------------------------------------------

TEST(XyLine, SeparatorsAndDecimalCommas) {
  struct row {
    std::string line;
    int column;
    bool ok;
    float x, y;
  };
  const std::vector<row> table = {
      {"400;0.5", 0, true, 400, 0.5f},
      {"1,5;2,5", 0, true, 1.5f, 2.5f},          // semicolon: commas are decimal marks
      {"1,5 2,5", 0, false, 0, 0},               // comma separates: "5 2" is no number
      {"400,0.5", 0, true, 400, 0.5f},
      {"400\t0.5", 0, true, 400, 0.5f},
      {"400 0.5", 0, true, 400, 0.5f},
      {"  400   0.5  ", 0, true, 400, 0.5f},
      {"400\xA0" "0.5", 0, true, 400, 0.5f},     // 8-bit no-break space
      {"400\xC2\xA0" "0.5", 0, true, 400, 0.5f}, // the same typed in UTF-8
      {"\xA0\xA0" "400 0.5", 0, true, 400, 0.5f},
      {"1 2", 0, false, 0, 0},                   // 3 characters
      {"400;0.1;0.2;0.3", 3, true, 400, 0.3f},
      {"400;0.1;0.2;0.3", 1, true, 400, 0.1f},
      {"400;0.1;0.2;0.3", 2, true, 400, 0.2f},
      {"400;0.1", 3, false, 0, 0},
      {"400\t1e-3\t7", 2, true, 400, 7},
      {"Wavelength;Value", 0, false, 0, 0},
      {"400;", 0, false, 0, 0},
      {"", 0, false, 0, 0},
  };
  for (const auto& t : table) {
    float x = -1, y = -1;
    EXPECT_EQ(spectrum_xy_line(t.line, t.column, x, y), t.ok) << t.line;
    if (t.ok) {
      EXPECT_FLOAT_EQ(x, t.x) << t.line;
      EXPECT_FLOAT_EQ(y, t.y) << t.line;
    }
  }
}

TEST(XyLine, LongLinesAreCutAt255Characters) {
  std::string line = "400;" + std::string(251, ' ') + "0.5";  // the value lies beyond character 255
  float x = 0, y = 0;
  EXPECT_FALSE(spectrum_xy_line(line, 0, x, y));
}

TEST(MultiXyLine, Rules) {
  struct row {
    std::string line;
    int column;
    bool semicolons;
    bool ok;
    float y;
    bool no_separator;
  };
  const std::vector<row> table = {
      {"1 2", 0, true, true, 2, false},             // 3 characters are enough here
      {"400,1.5,7", 2, false, true, 7, false},
      {"400, 1.5, 7", 2, false, false, 0, false},   // the blank after the comma empties the field
      {"400, 1.5, 7", 1, false, true, 1.5f, false},
      {"400;1,5;7", 2, true, true, 7, false},
      {"400;1,5", 1, true, true, 1.5f, false},
      {"400;1.5", 1, false, false, 0, true},        // the x-y field knows no semicolons
      {"   400 3", 0, true, true, 3, false},
      {"4000", 0, true, false, 0, true},
      {"", 0, true, false, 0, false},
  };
  for (const auto& t : table) {
    float x = 0, y = 0;
    bool no_sep = false;
    EXPECT_EQ(multi_xy_line(t.line, t.column, t.semicolons, x, y, &no_sep), t.ok) << t.line;
    if (t.ok) {
      EXPECT_FLOAT_EQ(y, t.y) << t.line;
    }
    EXPECT_EQ(no_sep, t.no_separator) << t.line;
  }
}

TEST(MemoAndXyFieldLines, Rules) {
  float x = 0, y = 0;
  bool no_sep = false;
  EXPECT_TRUE(memo_xy_line("400, 1.5 ", x, y, &no_sep));
  EXPECT_FLOAT_EQ(y, 1.5f);
  EXPECT_FALSE(memo_xy_line("400;1.5", x, y, &no_sep));
  EXPECT_TRUE(no_sep);
  EXPECT_FALSE(memo_xy_line("400, 1.5, 7", x, y, &no_sep));  // y is the whole remainder
  EXPECT_FALSE(no_sep);

  float x2 = 0, y2 = 0;
  EXPECT_TRUE(xy_field_text_line("400,1.5", x, y));
  EXPECT_TRUE(xy_field_text_line("400 1.5", x2, y2));
  EXPECT_EQ(x, x2);
  EXPECT_EQ(y, y2);
  EXPECT_FALSE(xy_field_text_line("400;1.5", x, y));
  EXPECT_FALSE(xy_field_text_line("1 2", x, y));
  EXPECT_TRUE(xy_field_text_line("400, 1.5, 7", x, y));
  EXPECT_FLOAT_EQ(y, 1.5f);
}

// ---------------------------------------------------------------------------

TEST(ImportXyText, DecimalCommaFileWithHeader) {
  const std::string text =
      "Measured spectrum\r\nnm;R\r\n800,0;0,8\r\n700,0;0,7\r\n600,0;0,6\r\n500,0;0,5\r\n400,0;0,4\r\n";
  import_messages m;
  auto g = import_xy_text(text, 0, xy_column_point_limit, "a.csv", m);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->min, 400);
  EXPECT_EQ(g->max, 800);
  ASSERT_EQ(g->values.size(), 5u);
  EXPECT_FLOAT_EQ(g->values[0], 0.4f);
  EXPECT_FLOAT_EQ(g->values[4], 0.8f);
}

TEST(ImportXyText, TooFewLinesNameTheFile) {
  import_messages m;
  EXPECT_FALSE(import_xy_text("header\n400 1\n500 2\n", 0, 100000, "two.txt", m));
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0], "Warning: not enough data points!\n\rtwo.txt");
}

TEST(ImportMultiXy, SeparatorMessagesGoToTheBoardOrABox) {
  const std::string text = "x y\n400 1 2\n500 2 4\nnoseparator\n600 3 6\n";
  import_messages board;
  auto g = import_multi_xy_text(text, 2, false, board);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->values[2], 6);
  EXPECT_EQ(board.board_lines, std::vector<std::string>{no_separator_message});
  import_messages box;
  ASSERT_TRUE(import_multi_xy_text(text, 2, true, box));
  EXPECT_EQ(box.boxes, std::vector<std::string>{no_separator_message});
}

TEST(ImportMemo, ReportsTheLineWithoutSeparator) {
  import_messages m;
  auto g = import_memo_lines({"400 1", "Wavelength", "500 2", "600 3"}, m);
  ASSERT_TRUE(g);
  ASSERT_EQ(m.boxes.size(), 1u);
  EXPECT_EQ(m.boxes[0], std::string(no_separator_message) + "\n\rThe line that caused the error is this: Wavelength");
}

TEST(NumberTextReader, ReadsAcrossBlanksTabsAndLines) {
  number_text_reader r(" 1.5\t2\r\n\r\n  -3e2 rest of line\nnext line\nx");
  float a = 0, b = 0, c = 0;
  EXPECT_TRUE(r.read_single(a));
  EXPECT_TRUE(r.read_single(b));
  EXPECT_TRUE(r.read_single(c));
  EXPECT_EQ(c, -300);
  r.skip_line();
  EXPECT_EQ(r.read_line(), "next line");
  float d = 0;
  EXPECT_FALSE(r.read_single(d));
  EXPECT_TRUE(r.failed());
  EXPECT_FALSE(r.read_single(d));  // stays failed
}
