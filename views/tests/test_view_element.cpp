#include <gtest/gtest.h>

#include <cmath>

#include "core/generations.h"
#include "core/graphic_primitives.h"
#include "core/recording_surface.h"
#include "core/tests/stream_test_support.h"
#include "core/user_interaction.h"
#include "views/field_view.h"
#include "views/view_drawing.h"
#include "views/view_element.h"
#include "views/tests/view_test_support.h"

namespace {

class ViewElement : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = 0.5f;  // a 5000 x 5000 pixel surface
    pixel_factor_y = 0.5f;
  }
  generic_view e;
};

void load(generic_view& e, const std::vector<std::uint8_t>& bytes, float generation) {
  file_object_version = generation;
  object_stream s(bytes);
  e.load_config(s);
  EXPECT_TRUE(s.at_end());
}

TEST_F(ViewElement, NewElementDefaults) {
  EXPECT_EQ(e.left, 1000);
  EXPECT_EQ(e.top, 1000);
  EXPECT_EQ(e.width, 2000);
  EXPECT_EQ(e.height, 2000);
  EXPECT_TRUE(e.visible);
  EXPECT_FALSE(e.position_fixed);
  EXPECT_EQ(e.name, "Dummy name");
  EXPECT_EQ(e.type_name(), "Generic view");
  EXPECT_EQ(e.required_object_generation, 1.0f);
}

TEST_F(ViewElement, HitTestIsStrictAndNeedsPixelFactors) {
  // Element spans pixels 500..1500 in both directions.
  EXPECT_TRUE(e.selected(750, 750));
  EXPECT_FALSE(e.selected(500, 750));  // on the border
  EXPECT_FALSE(e.selected(1500, 750));
  EXPECT_FALSE(e.selected(750, 1500));
  pixel_factor_x = 0.0f;
  EXPECT_FALSE(e.selected(750, 750));
  EXPECT_EQ(e.sector(750, 750), 0);
}

TEST_F(ViewElement, SectorsAreTheTrianglesOfTheDiagonals) {
  EXPECT_EQ(e.sector(550, 1000), 1);
  EXPECT_EQ(e.sector(1000, 550), 2);
  EXPECT_EQ(e.sector(1450, 1000), 3);
  EXPECT_EQ(e.sector(1000, 1450), 4);
  // On the diagonals: left or right zone.
  EXPECT_EQ(e.sector(750, 750), 1);
  EXPECT_EQ(e.sector(1250, 750), 3);
  EXPECT_EQ(e.sector(750, 1250), 1);
  EXPECT_EQ(e.sector(1250, 1250), 3);
}

TEST_F(ViewElement, DraggingTheLeftZoneDoesNotClamp) {
  e.shift_action(550, 1000, 700, 1000, true);  // 150 px = 300 units
  EXPECT_EQ(e.left, 1300);
  EXPECT_EQ(e.width, 1700);
  generic_view f;
  f.shift_action(550, 1000, 1800, 1000, true);  // 2500 units
  EXPECT_EQ(f.width, -500);
  generic_view g;
  g.shift_action(750, 750, 850, 650, false);
  EXPECT_EQ(g.left, 1200);
  EXPECT_EQ(g.top, 800);
  g.position_fixed = true;
  g.shift_action(750, 750, 850, 650, false);
  EXPECT_EQ(g.left, 1200);
}

TEST_F(ViewElement, ResizeByEdgesTopRightBottom) {
  e.shift_action(1000, 550, 1000, 600, true);  // top zone down 100
  EXPECT_EQ(e.top, 1100);
  EXPECT_EQ(e.height, 1900);
  e.shift_action(1475, 1000, 1525, 1000, true);  // right zone
  EXPECT_EQ(e.width, 2100);
  e.shift_action(1000, 1475, 1000, 1525, true);  // bottom zone
  EXPECT_EQ(e.height, 2000);
}

TEST_F(ViewElement, ScalingBelowATenthShrinksToOnePercent) {
  e.size_action(0, 100, 9);  // factor 0.09
  EXPECT_EQ(e.width, 20);
  EXPECT_EQ(e.height, 20);
  EXPECT_EQ(e.left, 1000);
  generic_view f;
  f.size_action(0, 0, 50);  // factor 1.5
  EXPECT_EQ(f.width, 3000);
}

class raster : public generic_view, public grid_element_role {
 public:
  int sectors_x() const override { return 7; }
  int sectors_y() const override { return 4; }
};

TEST_F(ViewElement, SnappingToTheRaster) {
  raster g;
  g.left = 0;
  g.top = 0;
  g.width = 3000;  // cells of 428.5714
  g.height = 2000;  // cells of 500
  e.left = 1000;
  e.top = 1100;
  e.width = 100;  // narrower than half a cell
  e.height = 1000;
  e.snap_to_grid(g);
  EXPECT_EQ(e.left, 857);
  EXPECT_EQ(e.width, 429);
  EXPECT_EQ(e.top, 1000);
  EXPECT_EQ(e.height, 1000);
  // Not a grid, or fixed: nothing moves.
  generic_view plain;
  generic_view f;
  f.left = 1001;
  f.snap_to_grid(plain);
  EXPECT_EQ(f.left, 1001);
  f.position_fixed = true;
  f.snap_to_grid(g);
  EXPECT_EQ(f.left, 1001);
}

TEST_F(ViewElement, PositionFormulasArePercentages) {
  e.left_formula = "50";
  e.top_formula = "2*(";  // does not parse
  e.update_position();
  EXPECT_EQ(e.left, 5000);
  EXPECT_EQ(e.top, 1000);
  EXPECT_TRUE(e.left_func);
  EXPECT_FALSE(e.top_func);
  e.left_formula = "1/0";  // an error value is not applied
  e.left = 1234;
  e.update_position();
  EXPECT_EQ(e.left, 1234);
}

TEST_F(ViewElement, GridCellsAndEntries) {
  e.left = 1250;
  EXPECT_EQ(e.column_name(1), "Dummy name");
  EXPECT_EQ(e.column_name(2), "12.5");
  EXPECT_EQ(e.column_name(3), "10");
  EXPECT_EQ(e.column_name(6), "");
  EXPECT_EQ(e.column_name(7), "Generic view");
  EXPECT_FALSE(e.accept_value(2, "12,5"));
  EXPECT_EQ(e.left, 1250);
  EXPECT_TRUE(e.accept_value(2, "33.3"));
  EXPECT_EQ(e.left, 3330);
  EXPECT_TRUE(e.accept_value(5, "7"));
  EXPECT_EQ(e.height, 700);
  EXPECT_TRUE(e.accept_value(1, "Logo"));
  EXPECT_EQ(e.name, "Logo");
  EXPECT_FALSE(e.accept_value(6, "x"));
}

// Which optional fields survive a store and load at a generation.
struct gate_case {
  float generation;
  bool colour, formulas, comment, fixed, visible;
};

class ViewElementGates : public ::testing::TestWithParam<gate_case> {};

TEST_P(ViewElementGates, FieldsPresentByGeneration) {
  const gate_case c = GetParam();
  generic_view a;
  a.name = "Logo";
  a.left = 11;
  a.top = 22;
  a.width = 33;
  a.height = 44;
  a.color_in_list = 0x123456;
  a.left_formula = "10";
  a.comment = "remark";
  a.position_fixed = true;
  a.visible = false;
  const auto bytes = stored(a, c.generation);
  generic_view b;
  b.comment = "old";
  load(b, bytes, c.generation);
  EXPECT_EQ(b.name, "Logo");
  EXPECT_EQ(b.left, 11);
  EXPECT_EQ(b.top, 22);
  EXPECT_EQ(b.width, 33);
  EXPECT_EQ(b.height, 44);
  EXPECT_EQ(b.color_in_list == 0x123456u, c.colour);
  EXPECT_EQ(b.left_formula == "10", c.formulas);
  EXPECT_EQ(static_cast<bool>(b.left_func), c.formulas);
  EXPECT_EQ(b.comment, c.comment ? "remark" : "");
  EXPECT_EQ(b.position_fixed, c.fixed);
  EXPECT_EQ(b.visible, !c.visible);  // stored invisible; absent means visible
}

INSTANTIATE_TEST_SUITE_P(Generations, ViewElementGates,
                         ::testing::Values(gate_case{2.5f, true, false, false, false, false},
                                           gate_case{2.27f, false, false, false, false, false},
                                           gate_case{2.7f, true, true, false, false, false},
                                           gate_case{3.36f, true, true, false, false, false},
                                           gate_case{3.37f, true, true, true, false, false},
                                           gate_case{3.371f, true, true, true, true, false},
                                           gate_case{3.71f, true, true, true, true, true},
                                           gate_case{current_object_generation, true, true, true, true, true}));

TEST_F(ViewElement, ShortStreamsThrow) {
  e.comment = "a comment";
  const auto bytes = stored(e, current_object_generation);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, bytes.size() - 1}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    generic_view f;
    file_object_version = current_object_generation;
    object_stream s(part);
    EXPECT_THROW(f.load_config(s), stream_error) << cut;
  }
}

TEST_F(ViewElement, StoringBelowTheRequiredGenerationWarnsAndWrites) {
  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(headless, nullptr);
  headless->clear_log();
  e.required_object_generation = 4.5f;
  const auto bytes = stored(e, 3.0f);
  EXPECT_FALSE(bytes.empty());
  bool warned = false;
  for (const auto& q : headless->log())
    if (q.text.find("Warning! Unsafe file created.") != std::string::npos &&
        q.text.find("Dummy name requires at least object generation 4.50000 for proper file saving.") !=
            std::string::npos)
      warned = true;
  EXPECT_TRUE(warned);
}

TEST(DrawCanvasRectangleFloats, DegenerateRectanglesStillShow) {
  recording_surface s;
  draw_canvas_rectangle_floats(s, 10.4f, 20.6f, 30.0f, 40.0f);
  draw_canvas_rectangle_floats(s, 10.0f, 20.0f, 30.0f, 0.2f);
  draw_canvas_rectangle_floats(s, 10.0f, 20.0f, 0.0f, 40.0f);
  draw_canvas_rectangle_floats(s, 10.0f, 20.0f, 0.0f, 0.0f);
  ASSERT_EQ(s.items().size(), 4u);
  EXPECT_EQ(s.items()[0].kind, primitive_kind::rectangle);
  EXPECT_EQ(s.items()[0].x1, 10);
  EXPECT_EQ(s.items()[0].y1, 21);
  EXPECT_EQ(s.items()[0].x2, 40);
  EXPECT_EQ(s.items()[1].kind, primitive_kind::line);
  EXPECT_EQ(s.items()[1].y2, 20);
  EXPECT_EQ(s.items()[2].x2, 10);
  EXPECT_EQ(s.items()[2].y2, 60);
  EXPECT_EQ(s.items()[3].kind, primitive_kind::line);
}

TEST(RoundToInt, HalvesGoToEven) {
  EXPECT_EQ(round_to_int(0.5), 0);
  EXPECT_EQ(round_to_int(1.5), 2);
  EXPECT_EQ(round_to_int(2.5), 2);
  EXPECT_EQ(round_to_int(-2.5), -2);
  EXPECT_EQ(round_to_int(1e300), 2147483647);
}

TEST(FieldView, StoresItsSourceByListAndPosition) {
  pixel_factor_x = pixel_factor_y = 0.1f;
  fake_engine engine;
  nv_generic_vexor_object s0("S0"), s1("S1"), s2("S2"), s3("Reflectance");
  engine.spectra = {&s0, &s1, &s2, &s3};
  field_view a;
  a.the_boss = &engine;
  a.take_source(&s3);
  EXPECT_EQ(a.name, "Reflectance");
  EXPECT_EQ(a.column_name(6), "Reflectance");
  EXPECT_FALSE(a.delete_ok(s3));
  EXPECT_TRUE(a.delete_ok(s1));
  const auto bytes = stored(a, current_object_generation);
  EXPECT_EQ(a.list_index, 2);
  EXPECT_EQ(a.object_index, 3);
  field_view b;
  b.the_boss = &engine;
  load(b, bytes, current_object_generation);
  EXPECT_EQ(b.the_field, nullptr);
  b.update_pointers();
  EXPECT_EQ(b.the_field, &s3);
  // A position beyond the list leaves the view empty.
  b.object_index = 9;
  b.update_pointers();
  EXPECT_EQ(b.the_field, nullptr);
}

TEST(FieldView, HiddenViewSetsThePlotAreaOnly) {
  pixel_factor_x = 0.2f;
  pixel_factor_y = 0.1f;
  field_view v;
  v.visible = false;
  recording_surface s;
  v.draw(s);
  EXPECT_EQ(drawing().current_dc, &s);
  EXPECT_EQ(drawing().pixel_offset_x, 20);
  EXPECT_EQ(drawing().pixel_offset_y, 10);
  EXPECT_EQ(drawing().pixel_maxx, 1000);
  EXPECT_EQ(drawing().pixel_maxy, 500);
  EXPECT_TRUE(s.items().empty());
  drawing().current_dc = nullptr;
  drawing().measure_textextent_dc = nullptr;
}

// A graph of 290 x 215 mm that draws its page's outline and a caption 10 mm
// high across the middle of its page, and reads the cursor as the mm of
// its page.
class captioned_page_field : public nv_generic_vexor_object, public plot_on_surface {
 public:
  captioned_page_field() : nv_generic_vexor_object("Outline") {}
  std::string caption;
  float reasonable_field_width() override { return 290.0f; }
  float reasonable_field_height() override { return 215.0f; }
  void do_plot(drawing_surface& canvas) override {
    canvas.rectangle(round_pixel(xs(0.0f)), round_pixel(ys(215.0f)), round_pixel(xs(290.0f)), round_pixel(ys(0.0f)));
    tvector_text(145.0f, 107.5f, 1, caption, 10.0f, 0.0f, 0, 0).plot();
  }
  std::string cursor_position(float x, float y) override {
    return std::to_string(std::lround(x * 290.0f)) + "," + std::to_string(std::lround((1.0f - y) * 215.0f));
  }
};

// A graph is stretched to its element as far as its texts stay inside:
// its letters grow with its height, so in a tall narrow element it is drawn
// less tall, in the middle of the element's height, and the cursor reads it
// where it is drawn.
TEST(FieldView, GraphIsStretchedAsFarAsItsTextsStayInside) {
  pixel_factor_x = pixel_factor_y = 0.1f;
  captioned_page_field graph;
  field_view v;
  v.take_source(&graph);
  struct cell_case {
    const char* caption;
    int width, height;  // page units
    int least, most;    // pixel height of the graph
  };
  // At 1 pixel a mm across, "Wavenumber" (10 letters of half the font's
  // cell, 5/3 of 10 mm in the graph's height scale, rounded) fits the 290
  // pixels up to a cell of 58 pixels, that is a graph at most 754 pixels
  // high (58.5 x 215 x 3 / 50).
  const cell_case cases[] = {
      {"Wavenumber", 2900, 9990, 740, 754},  // narrow: shortened until the caption fits
      {"", 2900, 9990, 999, 999},            // nothing to fit: the whole element
      {"Wavenumber", 5800, 2000, 200, 200},  // wider than the graph: the whole element
      {"Wavenumber", 2900, 2150, 215, 215},  // at the graph's own proportions
  };
  for (const cell_case& c : cases) {
    graph.caption = c.caption;
    v.left = 300;
    v.top = 1000;
    v.width = c.width;
    v.height = c.height;
    recording_surface s;
    v.draw(s);
    const auto frames = s.of_kind(primitive_kind::rectangle);
    ASSERT_EQ(frames.size(), 1u);
    const recorded_primitive& f = frames[0];
    const int frame_left = std::min(f.x1, f.x2), frame_right = std::max(f.x1, f.x2);
    const int frame_top = std::min(f.y1, f.y2), frame_bottom = std::max(f.y1, f.y2);
    const std::string at = std::to_string(c.width) + " x " + std::to_string(c.height) + " \"" + c.caption + "\"";
    EXPECT_EQ(frame_left, 30) << at;
    EXPECT_EQ(frame_right, 30 + c.width / 10) << at;
    EXPECT_GE(frame_bottom - frame_top, c.least) << at;
    EXPECT_LE(frame_bottom - frame_top, c.most) << at;
    EXPECT_NEAR(frame_top - 100, 100 + c.height / 10 - frame_bottom, 1) << at;  // in the middle
    for (const recorded_primitive& t : s.of_kind(primitive_kind::text)) {
      s.set_font(t.font);
      EXPECT_GE(t.x1, 30) << at;
      EXPECT_LE(t.x1 + s.text_extent(t.text).width, 30 + c.width / 10) << at;
    }
    EXPECT_EQ(v.cursor_position(static_cast<float>(frame_left), static_cast<float>(frame_top)), "0,215") << at;
    EXPECT_EQ(v.cursor_position(static_cast<float>(frame_right), static_cast<float>(frame_bottom)), "290,0") << at;
  }
  drawing().current_dc = nullptr;
  drawing().measure_textextent_dc = nullptr;
}

// A cut text loses whole characters from its end, as many as it must and no
// more: a character of several bytes is never split, and a byte that begins
// no character (a degree sign of the 8-bit code page) counts as one, so the
// character before it stays.
TEST(FittedText, CutsWholeCharactersFromTheEndUntilTheTextFits) {
  recording_surface s;  // 10 pixels a character at a cell height of 20
  surface_font f = s.font();
  f.cell_height = 20;
  s.set_font(f);
  struct cut_case {
    std::string text;
    int room;
    std::string fitted;
  };
  const cut_case cases[] = {
      {"Dicke", 50, "Dicke"},
      {"Dicke", 39, "Dic"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 30, "\xC3\xA4\xC3\xB6\xC3\xBC"},  // äöüß
      {"ab\xE2\x82\xAC", 30, "ab\xE2\x82\xAC"},                              // ab€
      {"ab\xE2\x82\xAC", 29, "ab"},
      {"x\xF0\x9F\x98\x80y", 20, "x\xF0\x9F\x98\x80"},  // a character beyond 16 bits
      {"50\xB0" "C", 30, "50\xB0"},
      {"50\xB0" "C", 20, "50"},
      {"ab\x80", 20, "ab"},
      {"Dicke", 5, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fitted_text(s, c.text, c.room), c.fitted) << c.text << " in " << c.room;
}

}  // namespace
