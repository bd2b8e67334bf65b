#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/graphic_primitives.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/plot_text.h"
#include <cctype>

#include "core/recording_surface.h"

namespace {

constexpr colorref red = make_rgb(255, 0, 0);
constexpr colorref black = make_rgb(0, 0, 0);
constexpr colorref green = make_rgb(0, 255, 0);

// A page of 297 x 210 mm on 2970 x 2100 pixels: 0.1 mm per pixel, so that
// xs(x) = 10 x and ys(y) = 2100 - 10 y.
class plot_test : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing_state& d = drawing();
    d.pagewidth = 297;
    d.pageheight = 210;
    d.paint_mode = 1;
    d.line_mode_left = 0;
    d.line_mode_last = 0;
    d.use_subscript_superscript_control_chars = true;
    d.ignore_control_char_file_setting = false;
    d.always_use_control_chars = false;
    set_default_pen_values();
    scope_ = std::make_unique<drawing_target_scope>(&rec_, &rec_, 0, 0, 2970, 2100);
  }
  void TearDown() override { scope_.reset(); }

  // Lines in a colour, a polyline taken as its segments.
  std::vector<recorded_primitive> lines_of(colorref c) const {
    std::vector<recorded_primitive> r;
    for (const auto& p : rec_.items()) {
      if (p.pen.color != c) continue;
      if (p.kind == primitive_kind::line) r.push_back(p);
      if (p.kind != primitive_kind::polyline) continue;
      for (std::size_t i = 1; i < p.points.size(); ++i) {
        recorded_primitive l = p;
        l.kind = primitive_kind::line;
        l.points.clear();
        l.x1 = p.points[i - 1].x;
        l.y1 = p.points[i - 1].y;
        l.x2 = p.points[i].x;
        l.y2 = p.points[i].y;
        r.push_back(std::move(l));
      }
    }
    return r;
  }
  // Data lines drawn as x intervals in pixels, merging pieces that touch.
  static std::vector<std::pair<int, int>> merged_x_intervals(const std::vector<recorded_primitive>& lines) {
    std::vector<std::pair<int, int>> r;
    for (const auto& l : lines) {
      const int a = std::min(l.x1, l.x2), b = std::max(l.x1, l.x2);
      if (!r.empty() && r.back().second == a)
        r.back().second = b;
      else
        r.push_back({a, b});
    }
    return r;
  }

  // Axes 0..10 on 20..120 mm (x) and 0..10 on 30..130 mm (y); pens data 2, frame 1, grid 3.
  static void standard_axes(xy_plotparameter_object& p) {
    p.frame_mode = 1;
    p.line_mode = 1;
    p.grid_line_mode = 1;
    p.pen_data = 2;
    p.pen_frame = 1;
    p.pen_grid = 3;
    for (axis_object* a : {p.x_axis.get(), p.y_axis.get()}) {
      a->data_min = 0;
      a->data_max = 10;
      a->len = 100;
      a->factor = 1;
      a->tick_length = 1;
      a->letter_height = 3;
    }
    p.x_axis->offset = 20;
    p.y_axis->offset = 30;
  }

  recording_surface rec_;
  std::unique_ptr<drawing_target_scope> scope_;
};

// ---- coordinates and pens ----

TEST_F(plot_test, PageAndPixelCoordinatesFollowTheSurface) {
  EXPECT_FLOAT_EQ(xs(12.5f), 125.0f);
  EXPECT_FLOAT_EQ(ys(0.0f), 2100.0f);  // bottom of the page
  EXPECT_FLOAT_EQ(ys(210.0f), 0.0f);   // top of the page
  EXPECT_FLOAT_EQ(xmm(125), 12.5f);
  EXPECT_FLOAT_EQ(ymm(2100), 0.0f);
  drawing_state& d = drawing();
  d.pixel_offset_x = 7;
  d.pixel_offset_y = 11;
  EXPECT_FLOAT_EQ(ys(0.0f), 2111.0f);
  EXPECT_FLOAT_EQ(ys(210.0f), 11.0f);
  EXPECT_FLOAT_EQ(xs(0.0f), 7.0f);
  EXPECT_NEAR(xmm(static_cast<int>(xs(50.0f))), 50.0f, 1e-4);
  EXPECT_NEAR(ymm(static_cast<int>(ys(80.0f))), 80.0f, 1e-4);
}

TEST_F(plot_test, PenWidthsInPixelsFollowThePageScale) {
  drawing_state& d = drawing();
  struct width_case {
    int pixels_across;
    int pen;
    int expected;
  };
  // 0.6 mm on 297 mm / 500 px: 60 / 0.594 / 100 = 1.01 -> 1; on 5000 px: 10;
  // 0.4 mm on 500 px: 0.67 -> 1.
  for (const width_case c : {width_case{500, 1, 1}, width_case{5000, 1, 10}, width_case{500, 9, 1}}) {
    d.pixel_maxx = c.pixels_across;
    select_pen(c.pen);
    EXPECT_EQ(d.current_pen.width, c.expected) << c.pixels_across << " px, pen " << c.pen;
    EXPECT_EQ(rec_.pen().width, c.expected);
  }
  d.pixel_maxx = 2970;
  select_pen(4);
  EXPECT_EQ(d.actual_pen, 4);
  EXPECT_EQ(d.current_pen.color, make_rgb(0, 0, 255));
  select_pen(17);  // outside the table: the pen stays
  select_pen(-1);
  EXPECT_EQ(d.actual_pen, 4);
  EXPECT_EQ(rec_.pen().color, make_rgb(0, 0, 255));
  EXPECT_EQ(d.pen_info[10].color, make_rgb(192, 192, 192));
  EXPECT_EQ(d.pen_info[0].style, pen_style::null);
}

TEST_F(plot_test, WorldCoordinatesOnLinearAndLogarithmicAxes) {
  xy_plotparameter_object p;
  standard_axes(p);
  float xm = 0, ym = 0;
  world_to_mm(2.5f, 7.5f, p, xm, ym);
  EXPECT_FLOAT_EQ(xm, 45.0f);
  EXPECT_FLOAT_EQ(ym, 105.0f);
  float x = 0, y = 0;
  mm_to_world(45.0f, 105.0f, p, x, y);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 7.5f);

  // Negative decimals: logarithmic, 1 to 1000 over 100 mm.
  p.x_axis->decimals = -1;
  p.x_axis->data_min = 1;
  p.x_axis->data_max = 1000;
  world_to_mm(10.0f, 0.0f, p, xm, ym);
  EXPECT_NEAR(xm, 20.0f + 100.0f / 3, 1e-4);
  mm_to_world(70.0f, 30.0f, p, x, y);
  EXPECT_NEAR(x, std::pow(10.0, 1.5), 1e-3);

  std::int32_t sx = 0, sy = 0;
  world_to_screen(100.0f, 5.0f, p, sx, sy);
  EXPECT_EQ(sx, static_cast<int>(std::lround(10 * (20.0 + 200.0 / 3))));
  EXPECT_EQ(sy, 2100 - 800);
  screen_to_world(sx, sy, p, x, y);
  EXPECT_NEAR(x, 100.0f, 1.0f);  // one pixel is 0.003 decades here
  EXPECT_NEAR(y, 5.0f, 1e-4);
  // Far beyond the page: -32001 for that coordinate only.
  p.x_axis->decimals = 0;
  world_to_screen(1e12f, 5.0f, p, sx, sy);
  EXPECT_EQ(sx, -32001);
  EXPECT_EQ(sy, 1300);
}

TEST(PageFitting, NarrowsTheWiderSideAndCentresIt) {
  drawing_state& d = drawing();
  const float pw = d.pagewidth, ph = d.pageheight;
  d.pagewidth = 210;
  d.pageheight = 297;
  {
    drawing_target_scope scope(nullptr, nullptr, 0, 0, 1000, 500);
    fit_area_to_page(5);
    EXPECT_EQ(d.pixel_maxy, 490);
    EXPECT_EQ(d.pixel_maxx, 346);  // 490 x 210 / 297
    EXPECT_EQ(d.pixel_offset_x, 5 + 322);
    EXPECT_EQ(d.pixel_offset_y, 5);
  }
  d.pagewidth = pw;
  d.pageheight = ph;
}

// ---- dash patterns ----

TEST_F(plot_test, DashedLineContinuesItsPatternAcrossLines) {
  drawing_state& d = drawing();
  d.line_mode_last = 0;
  d.line_mode_left = 2;
  tline first(10, 50, 20, 50, 2, 3);  // mode 3: 2 mm dash, 1 mm gap; 10 mm long
  first.plot();
  const auto dashes = merged_x_intervals(lines_of(red));
  const std::vector<std::pair<int, int>> expected{{100, 120}, {130, 150}, {160, 180}, {190, 200}};
  EXPECT_EQ(dashes, expected);
  EXPECT_EQ(d.line_mode_last, 0);
  EXPECT_FLOAT_EQ(d.line_mode_left, 1.0f);

  rec_.clear();
  tline next(20, 50, 25, 50, 2, 3);
  next.plot();
  const std::vector<std::pair<int, int>> continued{{200, 210}, {220, 240}};
  EXPECT_EQ(merged_x_intervals(lines_of(red)), continued);
}

TEST_F(plot_test, CurveOfShortSegmentsShowsTheSamePatternAsOneLine) {
  drawing_state& d = drawing();
  d.line_mode_last = 0;
  d.line_mode_left = 2;
  tpoint(10, 50, 2).move_to();
  for (int i = 0; i < 40; ++i) {
    tline seg(10 + 0.25f * i, 50, 10 + 0.25f * (i + 1), 50, 2, 3);
    seg.pd_plot();
  }
  auto dashes = merged_x_intervals(lines_of(red));
  dashes.erase(std::remove_if(dashes.begin(), dashes.end(), [](auto iv) { return iv.first == iv.second; }),
               dashes.end());
  const std::vector<std::pair<int, int>> expected{{100, 120}, {130, 150}, {160, 180}, {190, 200}};
  EXPECT_EQ(dashes, expected);
}

TEST_F(plot_test, ZeroLengthAndResetDashState) {
  drawing_state& d = drawing();
  d.line_mode_last = 1;
  d.line_mode_left = 0.7f;
  tline dot(10, 10, 10, 10, 2, 4);
  dot.plot();
  EXPECT_EQ(d.line_mode_last, 1);
  EXPECT_FLOAT_EQ(d.line_mode_left, 0.7f);

  // A reset state begins with an empty dash, then the gap of interval 1.
  rec_.clear();
  d.line_mode_last = 0;
  d.line_mode_left = 0;
  tline l(0, 10, 5, 10, 2, 3);
  l.plot();
  auto dashes = merged_x_intervals(lines_of(red));
  const std::vector<std::pair<int, int>> expected{{0, 0}, {10, 30}, {40, 50}};
  EXPECT_EQ(dashes, expected);
}

// ---- primitives ----

TEST(GraphicPrimitives, SegmentIntersection) {
  struct intersect_case {
    tpoint a, b, c, d;
    bool crosses;
    float x, y;
  };
  const intersect_case cases[] = {
      {{0, 0, 1}, {2, 2, 1}, {0, 2, 1}, {2, 0, 1}, true, 1, 1},
      {{0, 0, 1}, {2, 0, 1}, {0, 1, 1}, {2, 1, 1}, false, 0, 0},      // parallel
      {{0, 0, 1}, {1, 1, 1}, {0, 4, 1}, {4, 0, 1}, false, 0, 0},      // only when extended
      {{0, 0, 1}, {2, 0, 1}, {2, -1, 1}, {2, 1, 1}, true, 2, 0},      // end on the other segment
  };
  for (const auto& c : cases) {
    tpoint s(9, 9, 1);
    EXPECT_EQ(intersect(c.a, c.b, c.c, c.d, s), c.crosses);
    EXPECT_FLOAT_EQ(s.x, c.x);
    EXPECT_FLOAT_EQ(s.y, c.y);
  }
}

TEST(GraphicPrimitives, DistancesAndInside) {
  tbox b(0, 0, 10, 5, 1, 1);
  EXPECT_TRUE(b.inside(tpoint(5, 2, 1)));
  EXPECT_FALSE(b.inside(tpoint(0, 2, 1)));   // on an edge
  EXPECT_FALSE(b.inside(tpoint(5, 5, 1)));
  EXPECT_FLOAT_EQ(b.distance(tpoint(5, 2, 1)), 2.0f);
  tline l(0, 0, 10, 0, 1, 1);
  EXPECT_FLOAT_EQ(l.distance(tpoint(5, 3, 1)), 3.0f);
  EXPECT_FLOAT_EQ(l.distance(tpoint(-3, 4, 1)), 5.0f);
  EXPECT_FLOAT_EQ(tline(1, 1, 1, 1, 1, 1).distance(tpoint(4, 5, 1)), 5.0f);
  EXPECT_FLOAT_EQ(tcircle(0, 0, 2, 1).distance(tpoint(5, 0, 1)), 3.0f);
  EXPECT_FLOAT_EQ(tgraphic_object().distance(tpoint(0, 0, 1)), 10.0f);
}

TEST(GraphicPrimitives, StreamRecordsHaveTheirSizesAndRoundTrip) {
  struct size_case {
    tgraphic_object* object;
    std::size_t bytes;
  };
  tpoint pt(1, 2, 3);
  tcircle ci(1, 2, 3, 4);
  tline li(1, 2, 3, 4, 5, 6);
  tbox bx(1, 2, 3, 4, 5, 2);
  tgrayscale_box gb(0, 0, 10, 10, 1, 2, 3, 4, make_rgb(0, 0, 0), make_rgb(255, 255, 255), 0, 5);
  for (const size_case c : {size_case{&pt, 14}, size_case{&ci, 18}, size_case{&li, 38}, size_case{&bx, 38},
                            size_case{&gb, 70}}) {
    object_stream s;
    c.object->Store(s);
    EXPECT_EQ(s.size(), c.bytes) << c.object->object_type;
  }
  object_stream s;
  gb.Store(s);
  s.seek(0);
  tgrayscale_box back;
  back.load(s);
  EXPECT_EQ(back.object_type, 9);
  EXPECT_FLOAT_EQ(back.p2.x, 10);
  EXPECT_FLOAT_EQ(back.y4, 4);
  EXPECT_EQ(back.color_high, static_cast<std::int32_t>(make_rgb(255, 255, 255)));

  tvector_text t(5, 6, 2, "n_1_ = 1.5", 3.5f, 90, 0, 1);
  object_stream ts;
  t.Store(ts);
  ts.seek(0);
  tvector_text tb;
  tb.load(ts);
  EXPECT_EQ(tb.text, "n_1_ = 1.5");
  EXPECT_FLOAT_EQ(tb.angle, 90);
  EXPECT_EQ(tb.y_justify, 1);
  EXPECT_EQ(ts.remaining(), 0u);
}

TEST_F(plot_test, SuperscriptTextWidthAndAdvance) {
  // 5 mm letters: cell round(5/3 x 5 / 210 x 2100) = 83 px, superscript 58 px;
  // the recording metric gives each character half a cell.
  tvector_text t(50, 50, 1, "m^2^m", 5, 0, -1, -1);
  const float w_m = tvector_text(0, 0, 1, "m", 5, 0, -1, -1).width("m");
  EXPECT_FLOAT_EQ(w_m, 4.2f);  // 41.5 -> 42 px
  EXPECT_FLOAT_EQ(t.width("m^2"), 4.2f + 2.9f);
  t.plot();
  const auto texts = rec_.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "m");
  EXPECT_EQ(texts[0].font.cell_height, 83);
  EXPECT_EQ(texts[0].x1, 500);
  EXPECT_EQ(texts[0].y1, 1600);
  EXPECT_EQ(texts[1].text, "2");
  EXPECT_EQ(texts[1].font.cell_height, 58);
  EXPECT_EQ(texts[1].x1, 542);
  EXPECT_EQ(texts[1].y1, 1578);  // baseline 0.45 x 5 mm higher: 1577.5, halves to even
  // After the superscript the cursor advances by 0.7 of the width "2" has at
  // the normal height: 0.7 x 4.2 mm = 29.4 px -> 29; the baseline returns.
  EXPECT_EQ(texts[2].x1, 542 + 29);
  EXPECT_EQ(texts[2].y1, 1600);
  EXPECT_EQ(texts[2].font.cell_height, 83);
}

TEST_F(plot_test, SymbolFaceTextWithBytesThatAreNoUtf8DrawsReplacementCharacters) {
  // A symbol text holding a cut-short sequence (the first two bytes of the
  // euro sign) and a stray continuation byte: each is one U+FFFD, drawn and
  // measured as one character, and the letters around them stay Greek.
  const std::string text = "|a\xE2\x82" "b\x80|";
  tvector_text t(10, 10, 1, text, 5, 0, -1, -1);
  t.plot();
  EXPECT_EQ(rec_.texts(), std::vector<std::string>{"\xCE\xB1\xEF\xBF\xBD\xCE\xB2\xEF\xBF\xBD"});  // alpha ? beta ?
  // Four characters of half a cell (83 px) each: 166 px, 16.6 mm.
  EXPECT_FLOAT_EQ(t.width(text), 16.6f);
}

TEST_F(plot_test, ControlCharactersSymbolFaceAndEmptyTexts) {
  tvector_text greek(10, 10, 1, "|D|n", 4, 0, -1, -1);
  greek.plot();
  EXPECT_EQ(rec_.texts(), (std::vector<std::string>{"\xCE\x94", "n"}));  // Delta, then n
  rec_.clear();
  drawing().use_subscript_superscript_control_chars = false;
  tvector_text raw(10, 10, 1, "m^2", 4, 0, -1, -1);
  raw.plot();
  EXPECT_EQ(rec_.texts(), std::vector<std::string>{"m^2"});
  drawing().ignore_control_char_file_setting = true;
  drawing().always_use_control_chars = true;
  EXPECT_TRUE(control_chars_in_use());
  // "Never" overrides a configuration that asks for them.
  drawing().use_subscript_superscript_control_chars = true;
  drawing().always_use_control_chars = false;
  EXPECT_FALSE(control_chars_in_use());
  drawing().always_use_control_chars = true;
  rec_.clear();
  tvector_text empty(10, 10, 1, "", 4, 0, -1, -1);
  empty.plot();
  tvector_text flat(10, 10, 1, "abc", 0, 0, -1, -1);
  flat.plot();
  EXPECT_TRUE(rec_.items().empty());
  EXPECT_EQ(flat.width("abc"), 0.0f);
}

TEST_F(plot_test, BytesThatAreNoUtf8AreDrawnAsReplacementCharacters) {
  // With and without control characters, in the symbol face and outside it:
  // a stray byte, an overlong form and a cut sequence never reach the surface.
  const std::string fffd = "\xEF\xBF\xBD";
  tvector_text with(10, 10, 1, "a\xFF^2^|\xC0\xAF|", 4, 0, -1, -1);
  with.plot();
  EXPECT_EQ(rec_.texts(), (std::vector<std::string>{"a" + fffd, "2", fffd + fffd}));
  rec_.clear();
  drawing().use_subscript_superscript_control_chars = false;
  tvector_text raw(10, 10, 1, "m\xE2\x82^2", 4, 0, -1, -1);
  raw.plot();
  EXPECT_EQ(rec_.texts(), std::vector<std::string>{"m" + fffd + "^2"});
}

TEST_F(plot_test, RotatedTextTurnsAboutItsAnchor) {
  // Centred text turned by 90 degrees runs upward from below the anchor.
  tvector_text t(100, 100, 1, "abcd", 6, 90, 0, -1);
  t.plot();
  const auto texts = rec_.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].font.escapement, 900);
  EXPECT_EQ(texts[0].x1, 1000);
  EXPECT_EQ(texts[0].y1, 1100 + 100);  // half of 4 x 50 px below the anchor
}

// ---- tick choice and labels ----

TEST(TickChoice, StepsAndDecimals) {
  struct tick_case {
    float min, max, len, letter_height, step;
    int decimals;
  };
  drawing_state& d = drawing();
  recording_surface rec;
  drawing_target_scope scope(&rec, &rec, 0, 0, 2970, 2100);
  const float ph = d.pageheight;
  d.pageheight = 210;
  const tick_case cases[] = {
      {0, 7, 100, 6, 1, 0},      // labels 5 mm wide: 7 intervals of 1
      {0, 3.5f, 100, 2, 0.5f, 1},  // 1 gives 3 intervals, 0.5 gives 7
      {0, 100, 20, 6, 50, 0},    // labels do not fit with 10 nor 20
      {0, 2, 100, 2, 0.2f, 1},   // 1 and 0.5 give fewer than 5 intervals, 0.2 fits
      {0, 1, 100, 2, 0.1f, 1},   // a power of ten: t = range / 10
  };
  for (const auto& c : cases) {
    std::int16_t dec = 0;
    EXPECT_FLOAT_EQ(find_tick_length(c.min, c.max, 1, 0, c.len, c.letter_height, false, dec), c.step)
        << c.min << ".." << c.max;
    EXPECT_EQ(dec, c.decimals) << c.min << ".." << c.max;
  }
  d.pageheight = ph;

  EXPECT_FLOAT_EQ(find_first_tick(0.3f, 5, 1), 1);
  EXPECT_FLOAT_EQ(find_first_tick(-2.5f, 5, 1), -2);
  EXPECT_FLOAT_EQ(find_first_tick(5.5f, 0, 1), 5);  // reversed axis
  EXPECT_EQ(find_decimals(0, 3.5f, 0.5f, 1), 1);
  EXPECT_EQ(find_decimals(0, 7000, 1000, 1000), 0);
  EXPECT_EQ(find_decimals(0, 1, 0.05f, 1), 2);
  EXPECT_EQ(find_decimals(0, 1, 1e-30f, 1), 15);  // limit when labels can never differ
}

TEST(PlotEngine, TickLabelsShowTheTickValuesExactly) {
  // Neighbouring labels that merely differ are not enough: 0.10, 0.15, 0.20 at one decimal
  // would read "0.1", "0.2", "0.2"; ticks of 2.5 at 0 decimals "3", "5", "8".
  struct decimals_case {
    float min, max, tick, factor;
    int decimals;
  };
  const decimals_case cases[] = {
      {0.1f, 0.3f, 0.05f, 1, 2},  {0, 10, 2.5f, 1, 1},     {0.12f, 0.18f, 0.05f, 1, 2},  // one label only
      {5, 0, 0.25f, 1, 2},        {0, 5000, 500, 1000, 1}, {-1, 1, 0.2f, 1, 1},
      {0, 100, 20, 1, 0},         {0.2f, 0.3f, 0.025f, 1, 3},
  };
  for (const auto& c : cases) {
    const int d = find_decimals(c.min, c.max, c.tick, c.factor);
    EXPECT_EQ(d, c.decimals) << c.min << ".." << c.max << " step " << c.tick;
    // Every printed label reads back as its tick value.
    for (long double v = find_first_tick(c.min, c.max, c.tick); v <= std::max(c.min, c.max); v += c.tick) {
      const long double shown = std::stold(plot_number_text(v / c.factor, 0, d));
      EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(v / c.factor), 1e-4 * c.tick / c.factor)
          << "label of " << static_cast<double>(v);
    }
  }
}

TEST(NumberText, FixedAndExponentForms) {
  struct text_case {
    long double v;
    int width, decimals;
    const char* text;
  };
  const text_case cases[] = {
      {2.5L, 0, 0, "3"},          {-2.5L, 0, 0, "-3"},
      {0.125L, 0, 2, "0.13"},     {1.5L, 8, 2, "    1.50"},
      {-0.04L, 0, 1, "-0.0"},     {-0.04L, 0, 2, "-0.04"},
      {0.1f, 0, 10, "0.1000000015"}, {1234.5L, 10, -1, " 1.2E+0003"},
      {999.96L, 0, 1, "1000.0"},  {0.0L, 4, 1, " 0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(plot_number_text(c.v, c.width, c.decimals), c.text) << c.text;
  EXPECT_EQ(linear_tick_label(-0.01L, 1, 1), "0.0");
  EXPECT_EQ(linear_tick_label(2000.0L, 1000, 0), "2");
  EXPECT_TRUE(string_zero("-0.000"));
  EXPECT_FALSE(string_zero("0.001"));
}

TEST(AxisCaption, FactorAndUnit) {
  axis_object a;
  a.translated_text = "Wavelength";
  a.unit_str = a.translated_unit_str = "nm";
  a.factor = 1000;
  EXPECT_EQ(axis_caption(a), "Wavelength [10^3^  nm]");
  a.factor = 1;
  EXPECT_EQ(axis_caption(a), "Wavelength [nm]");
  a.decimals = -1;
  a.factor = 1000;  // logarithmic axes never show the factor
  EXPECT_EQ(axis_caption(a), "Wavelength [nm]");
  a.unit_str.clear();
  EXPECT_EQ(axis_caption(a), "Wavelength");
  // Texts set but never translated show as set: never "Wavelength []".
  axis_object b;
  b.text = "Wavelength";
  b.unit_str = "nm";
  EXPECT_EQ(axis_caption(b), "Wavelength [nm]");
  b.unit_str = " ";
  EXPECT_EQ(axis_caption(b), "Wavelength");
}

// ---- bare_plot ----

TEST_F(plot_test, FrameModesBelowZeroAndZero) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.title = "T";
  p.title_height = 4;
  const std::vector<float> y{1, 2, 3, 4};
  p.frame_mode = -1;
  bare_plot({}, y, true, 1, 4, 4, p);
  EXPECT_TRUE(rec_.items().empty());
  p.frame_mode = 0;
  bare_plot({}, y, true, 1, 4, 4, p);
  ASSERT_FALSE(rec_.items().empty());
  for (const auto& item : rec_.items()) {
    EXPECT_TRUE(item.kind == primitive_kind::line || item.kind == primitive_kind::polyline);
    EXPECT_EQ(item.pen.color, red);
  }
}

TEST_F(plot_test, AutomaticScalingOnce) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 99;
  p.x_axis->tick_length = 3;
  const std::vector<float> y{2, 5, 7, 3, 4};
  bare_plot({}, y, true, 400, 800, 5, p);
  EXPECT_EQ(p.frame_mode, 3);
  EXPECT_FLOAT_EQ(p.y_axis->data_min, 2);
  EXPECT_FLOAT_EQ(p.y_axis->data_max, 7);
  EXPECT_FLOAT_EQ(p.x_axis->data_min, 400);
  EXPECT_FLOAT_EQ(p.x_axis->data_max, 800);
  EXPECT_GT(p.x_axis->tick_length, 0);
  EXPECT_NE(p.x_axis->tick_length, 3);
  EXPECT_GT(p.y_axis->tick_length, 0);
  // Grids in both directions, in the grid pen.
  int vertical = 0, horizontal = 0;
  for (const auto& l : lines_of(green)) {
    if (l.x1 == l.x2) ++vertical;
    if (l.y1 == l.y2) ++horizontal;
  }
  EXPECT_GT(vertical, 2);
  EXPECT_GT(horizontal, 2);
}

TEST_F(plot_test, TooManyTicksAreReplacedAndEqualLimitsSpread) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.x_axis->data_max = 100;
  p.x_axis->tick_length = 1;  // 101 ticks
  p.y_axis->data_min = p.y_axis->data_max = 5;
  const std::vector<float> y{5, 5};
  bare_plot({}, y, true, 0, 100, 2, p);
  EXPECT_GT(p.x_axis->tick_length, 1);
  EXPECT_FLOAT_EQ(p.y_axis->data_max, 6);
}

TEST_F(plot_test, LinearLabelsAndCaptions) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.x_axis->data_min = -1;
  p.x_axis->data_max = 1;
  p.x_axis->tick_length = 0.5f;
  p.x_axis->decimals = 1;
  p.x_axis->text = "Wavelength";
  p.x_axis->unit_str = "nm";
  p.y_axis->letter_height = 0;  // hidden y axis
  drawing().use_subscript_superscript_control_chars = false;
  bare_plot({}, {}, true, 0, 1, 0, p);
  const std::vector<std::string> expected{"-1.0", "-0.5", "0.0", "0.5", "1.0", "Wavelength [nm]"};
  EXPECT_EQ(rec_.texts(), expected);
  EXPECT_EQ(p.x_axis->translated_text, "Wavelength");
}

TEST_F(plot_test, FixedTicksTooDenseForTheirLabelsSkipLabelsNotTicks) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.x_axis->data_min = 500;
  p.x_axis->data_max = 2500;
  p.x_axis->tick_length = 250;  // 9 ticks, 12.5 mm apart
  p.x_axis->decimals = 0;
  p.x_axis->letter_height = 8;  // "1000" is far wider than 12.5 mm
  p.y_axis->letter_height = 0;
  drawing().use_subscript_superscript_control_chars = false;
  bare_plot({}, {}, true, 0, 1, 0, p);
  std::vector<recorded_primitive> labels;
  for (const auto& t : rec_.of_kind(primitive_kind::text))
    if (!t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text.front()))) labels.push_back(t);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_LT(labels.size(), 9u);
  EXPECT_EQ(labels.front().text, "500");
  // No two labels overlap: each starts right of where the one before ends.
  for (std::size_t k = 1; k < labels.size(); ++k) {
    // The recording surface measures half a cell height per character.
    const auto& prev = labels[k - 1];
    const int previous_end = prev.x1 + static_cast<int>(0.5 * prev.font.cell_height * prev.text.size());
    EXPECT_GT(labels[k].x1, previous_end) << labels[k].text;
  }
  // Thinned evenly: every k-th tick keeps its label ("500" is narrower than
  // "1000", which must not leave a crowded pair at the start).
  const std::vector<std::string> every_third{"500", "1250", "2000"};
  std::vector<std::string> texts;
  for (const auto& l : labels) texts.push_back(l.text);
  const std::vector<std::string> every_second{"500", "1000", "1500", "2000", "2500"};
  EXPECT_TRUE(texts == every_second || texts == every_third || texts.size() == 2u) << texts.size();
  auto centre = [](const recorded_primitive& l) { return l.x1 + 0.25 * l.font.cell_height * l.text.size(); };
  for (std::size_t k = 2; k < labels.size(); ++k)
    EXPECT_NEAR(centre(labels[k]) - centre(labels[k - 1]), centre(labels[1]) - centre(labels[0]), 2)
        << labels[k].text;
}

// Labels of different widths ("0.0" next to "10.0") are thinned evenly for
// every letter height: the labelled ticks are equally many ticks apart.
TEST_F(plot_test, ThinnedLabelsAreEvenlySpacedForEveryLetterHeight) {
  for (int tenth = 20; tenth <= 120; ++tenth) {
    xy_plotparameter_object p;
    standard_axes(p);
    p.x_axis->data_min = 0;
    p.x_axis->data_max = 90;
    p.x_axis->tick_length = 10;
    p.x_axis->decimals = 1;
    p.x_axis->letter_height = tenth / 10.0f;
    p.y_axis->letter_height = 0;
    drawing().use_subscript_superscript_control_chars = false;
    rec_.clear();
    bare_plot({}, {}, true, 0, 1, 0, p);
    std::vector<int> labelled;
    for (const auto& t : rec_.of_kind(primitive_kind::text))
      if (!t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text.front())))
        labelled.push_back(static_cast<int>(std::lround(std::stod(t.text) / 10.0)));
    ASSERT_FALSE(labelled.empty()) << tenth;
    EXPECT_EQ(labelled.front(), 0) << tenth;
    for (std::size_t k = 2; k < labelled.size(); ++k)
      EXPECT_EQ(labelled[k] - labelled[k - 1], labelled[1] - labelled[0]) << "letter height " << tenth / 10.0;
  }
}

TEST_F(plot_test, LogarithmicAxisFromNegativeDecimals) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 4;  // x grid
  p.x_axis->decimals = -1;
  p.x_axis->data_min = 0.5f;
  p.x_axis->data_max = 2000;
  p.x_axis->text = "f";
  p.y_axis->letter_height = 0;
  drawing().use_subscript_superscript_control_chars = false;
  const std::vector<float> x{1, 10, 100, 1000};
  const std::vector<float> y{1, 2, 3, 4};
  bare_plot(x, y, false, 0, 0, 4, p);
  const std::vector<std::string> labels{"10^0^", "10^1^", "10^2^", "10^3^"};
  auto texts = rec_.texts();
  texts.pop_back();  // caption
  EXPECT_EQ(texts, labels);
  EXPECT_EQ(p.x_axis->decimals, -1);  // logarithmic axes keep their decimals

  // Grid: 0.5..0.9, 1..9, 10..90, 100..900, 1000 and 2000.
  const double l0 = std::log10(0.5), span = std::log10(2000.0) - l0;
  std::vector<int> expected;
  for (double e = 0.1; e < 2000; e *= 10)
    for (int k = 1; k <= 9; ++k)
      if (k * e >= 0.5 - 1e-9 && k * e <= 2000 + 1e-9)
        expected.push_back(static_cast<int>(std::lround(10 * (20 + (std::log10(k * e) - l0) * 100 / span))));
  ASSERT_EQ(expected.size(), 34u);
  std::vector<int> grid;
  for (const auto& l : lines_of(green)) grid.push_back(l.x1);
  ASSERT_EQ(grid.size(), expected.size());
  for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_NEAR(grid[i], expected[i], 1) << i;

  // Data at 1, 10, 100, 1000 lie at equal distances on the page.
  const auto data = lines_of(red);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_NEAR(data[0].x2 - data[0].x1, data[1].x2 - data[1].x1, 1);
  EXPECT_NEAR(data[0].x1, 10 * (20 + (0 - l0) * 100 / span), 1);
}

TEST_F(plot_test, CurveLeavingAndReenteringThroughTheBottom) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  const std::vector<float> x{1, 3, 5};
  const std::vector<float> y{5, -5, 5};
  bare_plot(x, y, false, 0, 0, 3, p);
  const auto data = lines_of(red);
  ASSERT_EQ(data.size(), 2u);
  // x = 1 -> 30 mm, y = 5 -> 80 mm; bottom edge y = 30 mm (pixel 1800).
  EXPECT_EQ(data[0].x1, 300);
  EXPECT_EQ(data[0].y1, 1300);
  EXPECT_EQ(data[0].x2, 400);  // crossing at x = 2
  EXPECT_EQ(data[0].y2, 1800);
  EXPECT_EQ(data[1].x1, 600);  // re-entry at x = 4
  EXPECT_EQ(data[1].y1, 1800);
  EXPECT_EQ(data[1].x2, 700);
  EXPECT_EQ(data[1].y2, 1300);
}

TEST_F(plot_test, ConnectedPiecesOfACurveReachTheSurfaceAsPolylines) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  // y = 5 everywhere but a dip below the axis at x = 5: the curve leaves
  // through the bottom at x = 4.5 and comes back at x = 5.5.
  const std::vector<float> x{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<float> y{5, 5, 5, 5, -5, 5, 5, 5, 5};
  bare_plot(x, y, false, 0, 0, 9, p);
  const auto pieces = rec_.of_kind(primitive_kind::polyline);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(rec_.count(primitive_kind::line), 0u);
  // x -> 200 + 100 x pixels, y = 5 -> pixel 1300, the bottom edge pixel 1800.
  const std::vector<pixel_point> left{{300, 1300}, {400, 1300}, {500, 1300}, {600, 1300}, {650, 1800}};
  const std::vector<pixel_point> right{{750, 1800}, {800, 1300}, {900, 1300}, {1000, 1300}, {1100, 1300}};
  EXPECT_EQ(pieces[0].points, left);
  EXPECT_EQ(pieces[1].points, right);
  for (const auto& piece : pieces) EXPECT_EQ(piece.pen.color, red);

  // Dashed: each dash is a piece of its own, a gap between two pieces.
  rec_.clear();
  p.line_mode = 3;  // 2 mm drawn, 1 mm gap
  const std::vector<float> flat(9, 5.0f);
  bare_plot(x, flat, false, 0, 0, 9, p);
  const auto dashes = lines_of(red);
  const auto runs = merged_x_intervals(dashes);
  ASSERT_EQ(runs.size(), 27u);  // 80 mm of line in 3 mm periods
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    EXPECT_EQ(runs[i].second - runs[i].first, 20) << i;
    EXPECT_EQ(runs[i + 1].first - runs[i].second, 10) << i;
  }
}

TEST_F(plot_test, SteepSegmentBetweenBottomAndTopAndSegmentsLeftOfTheViewPort) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  const std::vector<float> x{-5, -3, 5, 6};
  const std::vector<float> y{2, 8, -5, 15};
  bare_plot(x, y, false, 0, 0, 4, p);
  const auto data = lines_of(red);
  // (-5,2)-(-3,8): both left, nothing; (-3,8)-(5,-5) crosses left and bottom;
  // (5,-5)-(6,15): bottom at x 5.25, top at x 5.75.
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].x1, 725);
  EXPECT_EQ(data[1].y1, 1800);
  EXPECT_EQ(data[1].x2, 775);
  EXPECT_EQ(data[1].y2, 800);
}

TEST_F(plot_test, EquidistantDataFarBeyondTheRightEdgeArePassedOver) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  std::vector<float> y(1001, 5.0f);
  bare_plot({}, y, true, 0, 1000, 1001, p);  // x 0..1000 on an axis of 0..10
  const auto data = lines_of(red);
  ASSERT_EQ(data.size(), 10u);  // segments 0-1 .. 9-10 only
  EXPECT_EQ(data.back().x2, 1200);
}

TEST_F(plot_test, SymbolsInsideOnEdgesAndBarsClippedToTheViewPort) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  p.line_mode = 11;
  const std::vector<float> x{0, 5, 12, 4};
  const std::vector<float> y{10, 5, 5, 11};  // on the edge, inside, outside right, above
  bare_plot(x, y, false, 0, 0, 4, p);
  EXPECT_EQ(rec_.count(primitive_kind::ellipse), 2u);
  rec_.clear();

  p.line_mode = 15;
  p.y_axis->data_min = -2;  // baseline (value 0) at 30 + 20 = 50 mm
  p.y_axis->data_max = 8;
  const std::vector<float> bx{4, 6};
  const std::vector<float> by{11, -4};  // above the view port; below it
  bare_plot(bx, by, false, 0, 0, 2, p);
  const auto boxes = rec_.of_kind(primitive_kind::rectangle);
  ASSERT_FALSE(boxes.empty());
  // Above: from the top edge (130 mm) down to the baseline (50 mm).
  EXPECT_EQ(std::min(boxes.front().y1, boxes.front().y2), 2100 - 1300);
  EXPECT_EQ(std::max(boxes.front().y1, boxes.front().y2), 2100 - 500);
  // Below with the baseline inside: from the baseline down to the bottom edge (30 mm).
  EXPECT_EQ(std::min(boxes.back().y1, boxes.back().y2), 2100 - 500);
  EXPECT_EQ(std::max(boxes.back().y1, boxes.back().y2), 2100 - 300);
}

TEST_F(plot_test, LineModesThatDrawNothingAndSinglePoints) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  const std::vector<float> y{1, 2, 3};
  for (int mode : {10, 20, 1000, 0}) {
    p.line_mode = static_cast<std::int16_t>(mode);
    bare_plot({}, y, true, 1, 3, 3, p);
    EXPECT_TRUE(rec_.items().empty()) << mode;
  }
  p.frame_mode = 1;
  p.line_mode = 1;
  const std::vector<float> one{4};
  bare_plot({}, one, true, 5, 5, 1, p);
  EXPECT_TRUE(lines_of(red).empty());
  EXPECT_FALSE(lines_of(black).empty());
  rec_.clear();
  p.line_mode = 11;
  bare_plot({}, one, true, 5, 5, 1, p);
  EXPECT_EQ(rec_.count(primitive_kind::ellipse), 1u);
}

TEST_F(plot_test, ArrowToTheLastPoint) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.frame_mode = 0;
  p.line_mode = 1001;
  const std::vector<float> y{1, 2, 3};
  bare_plot({}, y, true, 1, 3, 3, p);
  EXPECT_EQ(lines_of(red).size(), 3u);  // shaft and two head strokes
  rec_.clear();
  const std::vector<float> out{1, 2, 30};
  bare_plot({}, out, true, 1, 3, 3, p);
  EXPECT_TRUE(rec_.items().empty());
}

TEST_F(plot_test, ZeroLinesAndBackgroundModes) {
  xy_plotparameter_object p;
  standard_axes(p);
  p.x_axis->data_min = -5;
  p.x_axis->data_max = 5;
  p.x_axis->letter_height = 0;
  p.y_axis->letter_height = 0;
  p.frame_mode = 7;  // x zero line
  bare_plot({}, {}, true, 0, 0, 0, p);
  const auto zero = lines_of(green);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].x1, 700);
  rec_.clear();
  p.frame_mode = 17;  // background in the grid pen, zero line in the frame pen
  bare_plot({}, {}, true, 0, 0, 0, p);
  const auto boxes = rec_.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].brush.color, green);
  EXPECT_EQ(p.pen_grid, 3);  // restored
  bool zero_in_frame_pen = false;
  for (const auto& l : lines_of(black))
    if (l.x1 == 700 && l.x2 == 700) zero_in_frame_pen = true;
  EXPECT_TRUE(zero_in_frame_pen);
}

// ---- symbols, legends, texts ----

TEST_F(plot_test, SymbolsByMode) {
  plot_symbol(50, 50, 10, 2, 1, 1, 0, 0, 0);
  plot_symbol(50, 50, 20, 2, 1, 1, 0, 0, 0);
  EXPECT_TRUE(rec_.items().empty());
  plot_symbol(50, 50, 13, 2, 1, 1, 0, 0, 0);
  EXPECT_EQ(lines_of(red).size(), 4u);
  rec_.clear();
  plot_symbol(50, 50, 15, 2, 1, 0.35f, 20, 0, 0);  // widths 0.35, 0.25, 0.15, 0.05
  EXPECT_EQ(rec_.count(primitive_kind::rectangle), 4u);
  rec_.clear();
  plot_symbol(50, 50, 18, 2, 1, 1, 0, 0, 0);
  const auto discs = rec_.of_kind(primitive_kind::ellipse);
  ASSERT_EQ(discs.size(), 4u);
  EXPECT_EQ(discs[0].brush.color, make_rgb(0, 0, 0));
  EXPECT_EQ(discs[3].brush.color, make_rgb(200, 200, 200));
}

TEST_F(plot_test, LegendBoxesAndFrames) {
  legend_plotparameter lg;
  lg.top = 150;
  lg.left = 150;
  lg.height = 4;
  lg.width = 80;
  lg.mode = 3;
  const std::vector<std::string> names{"measured", "simulated"};
  const std::vector<std::string> pars{"d = 100 nm", "d = 102 nm"};
  const std::vector<std::int16_t> pens{2, 4};
  const std::vector<std::int16_t> modes{1, 11};
  draw_legend(lg, names, pars, pens, modes);
  EXPECT_TRUE(rec_.items().empty());  // no active entry

  lg.active[0] = lg.active[1] = true;
  draw_legend(lg, names, pars, pens, modes);
  EXPECT_EQ(rec_.count(primitive_kind::rectangle), 1u);
  EXPECT_EQ(lines_of(black).size(), 4u);  // frame
  EXPECT_EQ(rec_.texts().size(), 4u);
  EXPECT_EQ(rec_.count(primitive_kind::ellipse), 1u);  // circle sample
  rec_.clear();
  lg.mode = 13;  // box only
  draw_legend(lg, names, pars, pens, modes);
  EXPECT_EQ(rec_.count(primitive_kind::rectangle), 1u);
  EXPECT_TRUE(lines_of(black).empty());
  rec_.clear();
  lg.mode = 25;
  draw_legend(lg, names, pars, pens, modes);
  EXPECT_EQ(rec_.count(primitive_kind::rectangle), 0u);
  EXPECT_TRUE(lines_of(black).empty());
  EXPECT_EQ(rec_.texts().size(), 4u);
}

TEST_F(plot_test, CanvasTextAlignment) {
  rec_.set_font({"Times New Roman", 20, 0});
  VerticalText(0, 100, 100, "abcd", rec_, "Arial", 20, 0, 2);
  EXPECT_TRUE(rec_.items().empty());
  VerticalText(0, 100, 100, "abcd", rec_, "Arial", 20, 1, -1);  // ends at x, below y
  ASSERT_EQ(rec_.items().size(), 1u);
  EXPECT_EQ(rec_.items()[0].x1, 60);
  EXPECT_EQ(rec_.items()[0].y1, 116);  // top at y, baseline 16 px lower
  rec_.clear();
  my_textout(rec_, 100, 100, "abcd", 2, 1);
  EXPECT_EQ(rec_.items()[0].x1, 80);
  EXPECT_EQ(rec_.items()[0].y1, 96);
}

TEST(FieldStatistics, EmptyAndSmallFields) {
  const std::vector<float> f{1, 2, 3, 4};
  EXPECT_EQ(min_of_field({}, 0), 0);
  EXPECT_EQ(range_of_field(f, 0), 0);
  EXPECT_EQ(average_of_field(f, -3), 0);
  EXPECT_FLOAT_EQ(average_of_field(f, 4), 2.5f);
  EXPECT_FLOAT_EQ(range_of_field(f, 3), 2);
  EXPECT_NEAR(stddev_of_field(f, 4), std::sqrt(5.0 / 3.0), 1e-6);
  EXPECT_EQ(stddev_of_field(f, 1), 0);
  EXPECT_FLOAT_EQ(max_of_field(f, 100), 4);  // limited to the values given
}

}  // namespace
