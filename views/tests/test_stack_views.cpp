#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "views/stack_views.h"
#include "views/tests/view_test_support.h"

namespace {

class stack_engine : public fake_engine, public view_stack_engine {
 public:
  std::vector<sketch_layer> layers;
  int identity = 0;
  bool no_thickness = false;
  int stack_count() override { return 1; }
  const void* stack_object(int) override { return &identity; }
  std::string stack_caption(int) override { return "Low-e"; }
  bool stack_sketch(int, std::vector<sketch_layer>& out) override {
    out = layers;
    return true;
  }
  void show_stack_editor(int) override {}
  bool suppress_thickness_information() override { return no_thickness; }
};

sketch_layer layer(colorref c, double thickness_cm, const char* material, const char* thickness) {
  sketch_layer l;
  l.colour = c;
  l.thickness_cm = thickness_cm;
  l.material_text = material;
  l.thickness_text = thickness;
  return l;
}

class StackViews : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = pixel_factor_y = 0.1f;
    v.the_boss = &engine;
    v.the_index = 0;
    v.update_pointers();
    v.left = 1000;
    v.top = 8000;
    v.width = 2000;
    v.height = 500;
    engine.layers = {layer(1, 0, "Glass", ""), layer(2, 0.00005, "ITO", "50 nm"), layer(3, 0.00002, "SiO2", "20 nm"),
                     layer(4, 0.00001, "TiO2", "10 nm"), layer(5, 0, "Air", "")};
  }
  stack_engine engine;
  layer_stack_view v;
  recording_surface canvas;
};

TEST_F(StackViews, UnscaledBandsLieAboveTheElementOneHeightEach) {
  v.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[static_cast<std::size_t>(i)].y1, 800 - 50 * (i + 1));
    EXPECT_EQ(r[static_cast<std::size_t>(i)].y2, 800 - 50 * (i + 1) + 51);  // one pixel taller
    EXPECT_EQ(r[static_cast<std::size_t>(i)].brush.color, static_cast<colorref>(i + 2));
  }
  EXPECT_EQ(canvas.count(primitive_kind::polygon), 2u);  // the halfspaces
  const auto texts = canvas.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "ITO"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "50 nm"), texts.end());
  engine.no_thickness = true;
  canvas.clear();
  v.draw(canvas);
  const auto fewer = canvas.texts();
  EXPECT_EQ(std::find(fewer.begin(), fewer.end(), "50 nm"), fewer.end());
  EXPECT_NE(std::find(fewer.begin(), fewer.end(), "ITO"), fewer.end());
}

TEST_F(StackViews, ScaledBandsFollowTheThickness) {
  v.height_in_microns = 1.0f;
  v.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].y2 - r[0].y1, 25);  // 0.5 micron: half of 50 px
  auto two = engine.layers;
  engine.layers = {two.front(), two.back()};
  v.height_in_microns = -1.0f;
  canvas.clear();
  v.draw(canvas);
  const auto p = canvas.of_kind(primitive_kind::polygon);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].points[15].y, 800);  // the lower halfspace fills the element
  EXPECT_EQ(p[1].points[15].y, 800);  // the upper one lies directly above it
}

// Every text reads on its band: white on a dark film, black on a light one
// (by the luminance 0.299 R + 0.587 G + 0.114 B against 128); a system
// colour of the lists is drawn as its RGB value (button face: light grey).
TEST_F(StackViews, TextsAreBlackOrWhiteByTheBandsLuminance) {
  const colorref white = make_rgb(255, 255, 255), black = 0;
  struct row {
    colorref band;
    colorref drawn;  // fill as drawn
    colorref text;
  };
  const row rows[] = {
      {make_rgb(20, 20, 40), make_rgb(20, 20, 40), white},    // near-black film
      {make_rgb(0, 0, 255), make_rgb(0, 0, 255), white},      // blue: Y = 29.1
      {make_rgb(255, 255, 0), make_rgb(255, 255, 0), black},  // yellow: Y = 225.9
      {make_rgb(0, 160, 0), make_rgb(0, 160, 0), white},      // green: Y = 93.9
      {0xFF00000F, make_rgb(240, 240, 240), black},           // button face
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.band);
    engine.layers = {layer(make_rgb(255, 255, 255), 0, "Glass", ""), layer(r.band, 0.00005, "Film", "50 nm"),
                     layer(make_rgb(255, 255, 255), 0, "Air", "")};
    canvas.clear();
    v.draw(canvas);
    const auto bands = canvas.of_kind(primitive_kind::rectangle);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].brush.color, r.drawn);
    int checked = 0;
    for (const auto& t : canvas.of_kind(primitive_kind::text))
      if (t.text == "Film" || t.text == "50 nm") {
        EXPECT_EQ(t.text_color, r.text) << t.text;
        ++checked;
      }
    EXPECT_EQ(checked, 2);
    // The halfspaces' names stay black on white.
    for (const auto& t : canvas.of_kind(primitive_kind::text))
      if (t.text == "Glass" || t.text == "Air") {
        EXPECT_EQ(t.text_color, black) << t.text;
      }
  }
}

TEST_F(StackViews, RecordAndGate) {
  v.height_in_microns = 2.5f;
  object_stream s;
  {
    generation_override g(3.96f);
    v.store_config(s);
  }
  file_object_version = 3.96f;
  object_stream in(s.take_bytes());
  layer_stack_view back;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.the_index, 0);
  EXPECT_FALSE(back.scaled_layer_thickness());
  EXPECT_EQ(v.the_name(), "Low-e");
}

}  // namespace
