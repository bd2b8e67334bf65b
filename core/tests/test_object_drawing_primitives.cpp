/*
 * Draws through a generic object onto a surface that records each primitive, then compares pixel
 * positions, pens and brushes with expected values. The page mapping lives in the global state
 * behind drawing(), so the fixture saves it, sets simple numbers and restores it after each test.
 * Loops clear the recording before each case so that items()[0] is the primitive just drawn.
 * Colours are passed as table indices and checked as resolved RGB values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/drawing_surface.h"
#include "core/model_object.h"
#include "core/recording_surface.h"

namespace {

// The tests expect these three colours at the table indices 2, 3 and 4, in this order.
constexpr colorref red = make_rgb(255, 0, 0);
constexpr colorref green = make_rgb(0, 255, 0);
constexpr colorref blue = make_rgb(0, 0, 255);

// A page of 128 x 128 mm on 256 x 256 pixels from (10, 20): xs(x) = 2 x + 10
// and ys(y) = 276 - 2 y, exact for the binary fractions used below.
class object_drawing_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole state is copied before the first change, since d refers to the same global object
    // that the drawing calls use.
    saved_ = drawing();
    drawing_state& d = drawing();
    d.pagewidth = 128;
    d.pageheight = 128;
    // 256 pixels over 128 mm make exactly 2 pixels per mm. Pixel y grows downwards, so y = 0 lies
    // at offset 20 plus height 256 = 276.
    d.pixel_maxx = 256;
    d.pixel_maxy = 256;
    d.pixel_offset_x = 10;
    d.pixel_offset_y = 20;
  }
  void TearDown() override { drawing() = saved_; }

  static int pxl(float x) { return static_cast<int>(2 * x + 10); }  // exact for whole mm
  static int pyl(float y) { return static_cast<int>(276 - 2 * y); }

  drawing_state saved_;
  nv_generic_vexor_object obj_{"drawing"};
  recording_surface rec_;
};

TEST_F(object_drawing_test, MillimetresRoundToTheNearestPixelHalvesToEven) {
  struct row {
    float x, y;
    int px, py;
  };
  const row rows[] = {
      {1.25f, 1.25f, 12, 274},   // 12.5 -> 12, 273.5 -> 274
      {1.75f, 1.75f, 14, 272},   // 13.5 -> 14, 272.5 -> 272
      {-6.25f, 0.5f, -2, 275},   // -2.5 -> -2, 275 exact
      {1.3f, 1.2f, 13, 274},     // 12.6 -> 13, 273.6 -> 274
  };
  // The ties tell rounding to even from its alternatives: rounding halves up would turn 12.5 into
  // 13, and cutting off the fraction would turn 13.5 into 13.
  for (const row& r : rows) {
    rec_.clear();
    obj_.VX99_line(rec_, r.x, r.y, 0, 0, 2);
    ASSERT_EQ(rec_.count(primitive_kind::line), 1u);
    const recorded_primitive& l = rec_.items()[0];
    EXPECT_EQ(l.x1, r.px) << r.x;
    EXPECT_EQ(l.y1, r.py) << r.y;
    // The second end is the page origin (0, 0) mm, the lower left corner.
    EXPECT_EQ(l.x2, 10);
    EXPECT_EQ(l.y2, 276);
    EXPECT_EQ(l.pen.color, red);

    rec_.clear();
    obj_.VX99_point(rec_, r.x, r.y, 4);
    ASSERT_EQ(rec_.items().size(), 1u);
    const recorded_primitive& p = rec_.items()[0];
    EXPECT_EQ(p.kind, primitive_kind::rectangle);
    EXPECT_EQ(std::make_pair(p.x1, p.y1), std::make_pair(r.px, r.py));
    // A point is recorded as a rectangle whose far corner lies one pixel further right and down.
    EXPECT_EQ(std::make_pair(p.x2, p.y2), std::make_pair(r.px + 1, r.py + 1));
  }
}

TEST_F(object_drawing_test, LinesBoxesAndPointsTakeTheirColoursFromTheTable) {
  obj_.VX99_frame_box(rec_, 1, 2, 5, 7, 3);
  const auto lines = rec_.of_kind(primitive_kind::line);
  ASSERT_EQ(lines.size(), 4u);
  const int x1 = pxl(1), y1 = pyl(2), x2 = pxl(5), y2 = pyl(7);
  // The corners (1, 2) and (5, 7) mm are the pixels (12, 272) and (20, 262). Each line starts
  // where the one before ended, and the last returns to the first corner.
  const int expected[4][4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].x1, expected[i][0]) << i;
    EXPECT_EQ(lines[i].y1, expected[i][1]) << i;
    EXPECT_EQ(lines[i].x2, expected[i][2]) << i;
    EXPECT_EQ(lines[i].y2, expected[i][3]) << i;
    EXPECT_EQ(lines[i].pen.color, green) << i;
  }

  // A point sets the pen colour and fills its pixel without touching the
  // brush; an RGB point leaves the pen alone. System colours are resolved.
  rec_.clear();
  // An unusual colour and a clear brush make any change to the surface's own brush visible. The
  // recorded rectangle carries a solid blue brush all the same.
  rec_.set_brush({false, make_rgb(1, 2, 3)});
  obj_.VX99_point(rec_, 3, 3, 4);
  EXPECT_EQ(rec_.items()[0].brush, (surface_brush{true, blue}));
  EXPECT_EQ(rec_.pen().color, blue);
  EXPECT_EQ(rec_.pen().style, pen_style::solid);
  EXPECT_EQ(rec_.brush(), (surface_brush{false, make_rgb(1, 2, 3)}));
  obj_.VX99_point_RGB(rec_, 3, 3, 0xFF00000F);  // button face
  obj_.VX99_point_RGB(rec_, 3, 3, 0x00123456);
  EXPECT_EQ(rec_.items()[1].brush.color, make_rgb(240, 240, 240));
  // The low byte is red, so 0x00123456 reads as red 0x56, green 0x34, blue 0x12.
  EXPECT_EQ(rec_.items()[2].brush.color, make_rgb(0x56, 0x34, 0x12));
  EXPECT_EQ(rec_.pen().color, blue);

  // Table entries set pen and brush colours; an index beyond the table changes nothing.
  obj_.col_def[32] = 0x00ABCDEF;
  obj_.VX99_set_pen_color(rec_, 32);
  obj_.VX99_set_brush_color(rec_, 2);
  EXPECT_EQ(rec_.pen().color, make_rgb(0xEF, 0xCD, 0xAB));
  EXPECT_EQ(rec_.brush().color, red);
  // One index above the table and one below zero; the colours set by the two valid calls must
  // still be there.
  obj_.VX99_set_pen_color(rec_, 33);
  obj_.VX99_set_brush_color(rec_, -1);
  EXPECT_EQ(rec_.pen().color, make_rgb(0xEF, 0xCD, 0xAB));
  EXPECT_EQ(rec_.brush().color, red);
}

TEST_F(object_drawing_test, GreyLevels) {
  const colorref start = make_rgb(1, 2, 3);
  struct row {
    std::int32_t level;
    bool applied;    // pen and brush grey
    int box_grey;    // low 8 bits
  };
  const row rows[] = {{0, true, 0},      {128, true, 128},   {255, true, 255},  {-1, false, 255},
                      {256, false, 0},   {384, false, 128},  {-256, false, 0}};
  // Outside 0 to 255 the pen and brush calls are ignored, while the box keeps the low 8 bits of
  // the level: 384 - 256 = 128, and -1 gives 255.
  for (const row& r : rows) {
    rec_.clear();
    // The dash style and width 3 must survive, as only the pen colour may change. The brush starts
    // clear because an accepted level also makes it solid, which is why r.applied serves as the
    // expected solid flag.
    rec_.set_pen({pen_style::dash, 3, start});
    rec_.set_brush({false, start});
    obj_.VX99_set_pen_grey(rec_, r.level);
    obj_.VX99_set_brush_grey(rec_, r.level);
    const int g = r.level;
    // For a refused level make_rgb is not evaluated, so it never sees a value outside a byte.
    const colorref want = r.applied ? make_rgb(g, g, g) : start;
    EXPECT_EQ(rec_.pen(), (surface_pen{pen_style::dash, 3, want})) << r.level;
    EXPECT_EQ(rec_.brush(), (surface_brush{r.applied, want})) << r.level;

    obj_.VX99_filled_grey_box(rec_, 1, 2, 3, 4, r.level);
    ASSERT_EQ(rec_.count(primitive_kind::rectangle), 1u);
    const recorded_primitive& b = rec_.items()[0];
    const colorref grey = make_rgb(r.box_grey, r.box_grey, r.box_grey);
    EXPECT_EQ(b.pen.color, grey) << r.level;
    EXPECT_EQ(b.brush, (surface_brush{true, grey})) << r.level;
    EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), std::vector<int>({pxl(1), pyl(2), pxl(3), pyl(4)}));
  }
}

TEST_F(object_drawing_test, CircleRadiiRoundAndTwoPointRadiusComesFromPixels) {
  struct row {
    bool two_points;
    float radius;  // pixels (one-point form)
    float x1, y1;  // mm (two-point form)
    int r;
  };
  // Centre (0, 128) mm = pixel (10, 20).
  const row rows[] = {
      {false, 2.5f, 0, 0, 2},
      {false, 3.5f, 0, 0, 4},
      {false, 2.49f, 0, 0, 2},
      {false, 0.0f, 0, 0, 0},
      {true, 0, 1.5f, 126.0f, 5},      // pixels (13, 24): 3-4-5
      {true, 0, 1.25f, 126.75f, 3},    // pixels (12, 22): sqrt 8 = 2.83; unrounded 2.5/2.5 would give 4
      {true, 0, 0, 128, 0},
  };
  // The one-point radius is already in pixels and is not scaled by the page: 2.5 rounds to 2 and
  // 3.5 to 4. The two-point form rounds both points to pixels first and only then takes the
  // distance.
  for (const row& r : rows) {
    rec_.clear();
    if (r.two_points)
      obj_.VX99_circle_2_points(rec_, 0, 128, r.x1, r.y1, 2, 3, brush_style::solid);
    else
      obj_.VX99_circle(rec_, 0, 128, r.radius, 2, 3, brush_style::solid);
    ASSERT_EQ(rec_.count(primitive_kind::ellipse), 1u);
    const recorded_primitive& e = rec_.items()[0];
    // The ellipse is given by its bounding box around pixel (10, 20); radius 5 gives (5, 15) to
    // (15, 25), and radius 0 collapses to the centre.
    EXPECT_EQ(std::vector<int>({e.x1, e.y1, e.x2, e.y2}), std::vector<int>({10 - r.r, 20 - r.r, 10 + r.r, 20 + r.r}))
        << r.radius << " " << r.x1;
    EXPECT_EQ(e.pen.color, red);
    EXPECT_EQ(e.brush, (surface_brush{true, green}));
  }
  rec_.clear();
  obj_.VX99_circle(rec_, 0, 128, 4, 4, 2, brush_style::clear);
  // A clear brush still records its colour; only the solid flag is off.
  EXPECT_EQ(rec_.items()[0].brush, (surface_brush{false, red}));
  EXPECT_EQ(rec_.items()[0].pen.color, blue);
}

TEST_F(object_drawing_test, FilledPolygonsOfThreeFourAndSixteenPointsOnly) {
  // A star of 16 points (concave) around (40, 40) mm; its first three and
  // four points make a triangle and a quadrilateral.
  std::vector<float> xv, yv;
  for (int i = 0; i < 16; ++i) {
    const double a = 2 * 3.14159265358979 * i / 16;
    // Outer and inner radius alternate, which makes the outline concave, so that reordered points
    // would give a different shape.
    const double rad = i % 2 ? 8.0 : 20.0;
    xv.push_back(static_cast<float>(40 + rad * std::cos(a)));
    yv.push_back(static_cast<float>(40 + rad * std::sin(a)));
  }
  // Counts other than 3, 4 and 16 must draw nothing, including negative ones and 17, which exceeds
  // the 16 points held.
  for (int n : {-1, 0, 1, 2, 3, 4, 5, 8, 15, 16, 17}) {
    rec_.clear();
    obj_.VX99_filled_poly_many(rec_, xv, yv, n, 2, 3, brush_style::solid);
    if (n != 3 && n != 4 && n != 16) {
      EXPECT_TRUE(rec_.items().empty()) << n;
      continue;
    }
    // The star's coordinates are not whole millimetres, so pxl and pyl, which cut off fractions,
    // cannot be used; the expected points take the rounding path instead.
    std::vector<pixel_point> poly;
    for (int i = 0; i < n; ++i)
      poly.push_back({round_pixel(xs(xv[static_cast<std::size_t>(i)])), round_pixel(ys(yv[static_cast<std::size_t>(i)]))});
    // One polygon: outline in the pen, fill in the brush, the points in order.
    ASSERT_EQ(rec_.items().size(), 1u) << n;
    const recorded_primitive& p = rec_.items()[0];
    EXPECT_EQ(p.kind, primitive_kind::polygon) << n;
    EXPECT_EQ(p.points, poly) << n;
    EXPECT_EQ(p.pen.color, red) << n;
    EXPECT_EQ(p.brush, (surface_brush{true, green})) << n;
    // The call leaves its pen and brush selected on the surface.
    EXPECT_EQ(rec_.pen().color, red);
    EXPECT_EQ(rec_.brush(), (surface_brush{true, green}));
  }

  // Too few values for the count: nothing. A clear brush: the outline alone.
  rec_.clear();
  // Only the x values are cut to three while four points are asked for, so the shorter of the two
  // lists has to decide.
  obj_.VX99_filled_poly_many(rec_, std::span(xv).first(3), yv, 4, 2, 3, brush_style::solid);
  EXPECT_TRUE(rec_.items().empty());
  obj_.VX99_filled_poly4(rec_, 1, 2, 5, 2, 5, 7, 1, 7, 4, 2, brush_style::clear);
  ASSERT_EQ(rec_.items().size(), 1u);
  const recorded_primitive& q = rec_.items()[0];
  EXPECT_EQ(q.kind, primitive_kind::polygon);
  // The corners are expected in the order of the arguments, without a repeated first point to
  // close the outline.
  EXPECT_EQ(q.points, (std::vector<pixel_point>{{pxl(1), pyl(2)}, {pxl(5), pyl(2)}, {pxl(5), pyl(7)}, {pxl(1), pyl(7)}}));
  EXPECT_EQ(q.pen.color, blue);
  EXPECT_EQ(q.brush, (surface_brush{false, red}));
}

}  // namespace
