#include <gtest/gtest.h>

#include <array>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/type_registry.h"
#include "views/layer_view.h"
#include "views/stack_views.h"
#include "views/tests/view_test_support.h"

namespace {

// One stack of two layers; layer 1 is a gradient layer whose plot is a line
// across the plot area the element sets.
class layer_engine : public fake_engine, public view_stack_engine {
 public:
  Tgeneric_vexor_object stack{"Stack"};
  int gradient_windows = 0;
  int stack_count() override { return 1; }
  const void* stack_object(int i) override { return i == 0 ? &stack : nullptr; }
  std::string stack_caption(int) override { return "Stack"; }
  bool stack_sketch(int, std::vector<sketch_layer>&) override { return false; }
  void show_stack_editor(int) override {}
  int stack_index_of(const vexor_object* o) override { return o == &stack ? 0 : -1; }
  int stack_layer_count(int s) override { return s == 0 ? 2 : 0; }
  std::string stack_layer_name(int, int l) override { return l == 0 ? "Ag" : "Graded SiOx"; }
  bool plot_layer_gradient(int, int l, drawing_surface& canvas) override {
    if (l != 1) return false;
    const drawing_state& d = drawing();
    canvas.draw_line(d.pixel_offset_x, d.pixel_offset_y, d.pixel_offset_x + d.pixel_maxx, d.pixel_offset_y + d.pixel_maxy);
    return true;
  }
  void show_layer_gradient(int, int l) override { gradient_windows += l == 1; }
};

class LayerView : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = 0.1f;
    pixel_factor_y = 0.1f;
    register_view_element_types();
    view.the_boss = &engine;
  }
  layer_engine engine;
  layer_view view;
  recording_surface canvas;
};

TEST_F(LayerView, IsRegisteredWithItsDefaults) {
  EXPECT_TRUE(object_types().knows(view_element_family, "Layer view"));
  layer_view fresh;
  EXPECT_EQ(fresh.type_name(), "Layer view");
  EXPECT_EQ(fresh.the_name(), "Not assigned");
  EXPECT_EQ((std::array<int, 4>{fresh.left, fresh.top, fresh.width, fresh.height}), (std::array<int, 4>{5000, 8000, 2000, 500}));
  fresh.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
}

TEST_F(LayerView, GradientLayerIsPlottedInsideTheElement) {
  view.left = 1000;
  view.top = 2000;
  view.width = 3000;
  view.height = 1000;
  view.take_layer(0, 1);
  EXPECT_EQ(view.name, "Graded SiOx");
  EXPECT_EQ(view.column_name(6), "Graded SiOx");
  view.draw(canvas);
  const auto lines = canvas.of_kind(primitive_kind::line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ((std::array<int, 4>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}), (std::array<int, 4>{100, 200, 400, 300}));
  view.edit();
  EXPECT_EQ(engine.gradient_windows, 1);

  // Any other layer draws nothing; a layer beyond the stack is not assigned.
  canvas.clear();
  view.take_layer(0, 0);
  view.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  view.take_layer(0, 5);
  EXPECT_EQ(view.the_name(), "Not assigned");
}

TEST_F(LayerView, StoresItsIndexesAndTakesTheStackOfADrop) {
  view.take_source(&engine.stack);
  EXPECT_EQ(view.the_layer_stack_index, 0);
  view.take_layer(0, 1);
  object_stream out;
  view.store_config(out);
  layer_view back;
  back.the_boss = &engine;
  file_object_version = current_object_generation;
  object_stream in(out.take_bytes());
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.the_layer_stack_index, 0);
  EXPECT_EQ(back.the_layer_index, 1);
  back.update_pointers();
  back.draw(canvas);
  EXPECT_EQ(canvas.count(primitive_kind::line), 1u);

  // An object that is no stack of the engine leaves the element without stack.
  layer_view other;
  other.the_boss = &engine;
  Tgeneric_vexor_object stranger("Stranger");
  other.take_source(&stranger);
  other.take_layer(-1, 0);
  EXPECT_EQ(other.the_layer_stack_index, -1);
  object_stream out2;
  other.store_config(out2);
  layer_view back2;
  object_stream in2(out2.take_bytes());
  back2.load_config(in2);
  EXPECT_EQ(back2.the_layer_stack_index, -1);
  EXPECT_EQ(back2.the_layer_index, -1);
}

}  // namespace
