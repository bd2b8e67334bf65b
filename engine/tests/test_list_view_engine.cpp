// List view elements on a page of the coating designer: bound by the names
// under which the main window knows its lists, they draw the integral
// quantity list in its quantity table and a layer stack in the stack's
// columns, and find their lists again after a save and load. A layer view
// plots the gradient definition of a concentration-gradient layer.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "engine/designer_model.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/gradient_definition.h"
#include "layers/layers.h"
#include "views/layer_view.h"
#include "views/list_view.h"

namespace {

bool has(const std::vector<std::string>& texts, const std::string& s) {
  return std::find(texts.begin(), texts.end(), s) != texts.end();
}

TEST(ListViewInTheDesigner, ShowsTheQuantityTableAndALayerStackByName) {
  // Wide enough that the recording surface's coarse text widths cut no
  // cell (cutting has its own test with the list view).
  pixel_factor_x = 0.5f;
  pixel_factor_y = 0.1f;
  TPallax_designer designer;
  integral_quantity* shown = designer.int_quants->new_item("Front pane absorption");
  ASSERT_NE(shown, nullptr);
  shown->optimization = true;
  integral_quantity* colour = designer.int_quants->new_item("Color view");
  ASSERT_NE(colour, nullptr);
  ASSERT_FALSE(colour->gives_numerical_value());

  list_view view;
  view.the_boss = &designer;
  view.take_source(designer.int_quants.get());
  EXPECT_EQ(view.my_list_name, "Integral quantities");
  recording_surface canvas;
  view.draw(canvas);
  auto texts = canvas.texts();
  EXPECT_TRUE(has(texts, "Current value"));
  EXPECT_TRUE(has(texts, shown->name_plus_unit()));
  EXPECT_TRUE(has(texts, shown->target_value_string_no_unit()));
  EXPECT_FALSE(has(texts, colour->name_plus_unit()));
  EXPECT_EQ(view.no_lines, 3);  // the colour view takes no row

  // A layer stack by its name: its three columns, one row per layer.
  ASSERT_GT(designer.stacks->item_count(), 0);
  Tlayer_controller* stack = designer.stacks->stack(0);
  list_view stack_view;
  stack_view.the_boss = &designer;
  stack_view.take_source(stack);
  ASSERT_FALSE(stack_view.my_list_name.empty());
  object_stream out;
  stack_view.store_config(out);
  list_view back;
  back.the_boss = &designer;
  object_stream in(out.take_bytes());
  back.load_config(in);
  back.update_pointers();
  EXPECT_EQ(back.my_list, stack);
  canvas.clear();
  back.draw(canvas);
  texts = canvas.texts();
  EXPECT_TRUE(has(texts, "Material"));
  EXPECT_TRUE(has(texts, "Thickness"));
  EXPECT_EQ(back.no_lines, stack->item_count() + 2);
  EXPECT_EQ(back.column_name(6), stack->object_name);
}

TEST(LayerViewInTheDesigner, PlotsTheGradientOfAGradientLayerOnly) {
  pixel_factor_x = 0.1f;
  pixel_factor_y = 0.1f;
  TPallax_designer designer;
  Tlayer_controller* stack = designer.stacks->stack(0);
  ASSERT_NE(stack, nullptr);
  generic_layer* gradient = stack->new_item("Concentration gradient");
  ASSERT_NE(gradient, nullptr);
  int position = -1;
  for (int i = 0; i < stack->item_count(); ++i)
    if (stack->item(i) == gradient) position = i;
  ASSERT_GE(position, 0);

  layer_view view;
  view.the_boss = &designer;
  view.left = 1000;
  view.top = 1000;
  view.width = 4000;
  view.height = 3000;
  view.take_layer(0, position);
  EXPECT_EQ(view.the_name(), gradient->my_name());
  recording_surface canvas;
  view.draw(canvas);
  EXPECT_FALSE(canvas.items().empty());
  // Everything the plot draws lies inside the element (100..500 x 100..400 px).
  for (const auto& p : canvas.of_kind(primitive_kind::line)) {
    EXPECT_GE(std::min(p.x1, p.x2), 100);
    EXPECT_LE(std::max(p.x1, p.x2), 500);
  }

  // A layer that is no gradient layer draws nothing.
  const int other = position == 0 ? 1 : 0;
  if (other < stack->item_count()) {
    canvas.clear();
    view.take_layer(0, other);
    view.draw(canvas);
    EXPECT_TRUE(canvas.items().empty());
  }
}

}  // namespace
