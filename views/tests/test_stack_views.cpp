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
