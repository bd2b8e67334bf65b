#include <gtest/gtest.h>

#include <cmath>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"
#include "core/tests/scripted_person.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/integral_quantities.h"
#include "views/int_quant_view.h"
#include "views/tests/view_test_support.h"

namespace {

class designer_engine : public fake_engine {
 public:
  Tint_quant_list* quantities = nullptr;
  Tint_quant_list* integral_quantity_list() override { return quantities; }
};

class IntQuantView : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = pixel_factor_y = 0.1f;
    ensure_color_factors();
    engine.quantities = &list;
    light = list.new_item("Light transmittance (D65)");
    light->thevalue = 0.8123f;
    light->target_value = 0.75f;
    light->decimals = 3;
    light->valid_result = true;
    view.the_boss = &engine;
    view.left = 100;   // 10 px
    view.top = 200;    // 20 px
    view.width = 4000;  // 400 px
    view.height = 400;  // 40 px: characters 20 px wide on the recording surface
    view.take_quantity(light);
    scripted = &install_headless(&previous);
  }
  void TearDown() override { set_user_interaction_service(std::move(previous)); }

  std::vector<recorded_primitive> texts_drawn() {
    canvas.clear();
    view.draw(canvas);
    return canvas.of_kind(primitive_kind::text);
  }
  int right_end(const recorded_primitive& t) { return t.x1 + 20 * static_cast<int>(t.text.size()); }

  designer_engine engine;
  Tint_quant_list list;
  integral_quantity* light = nullptr;
  int_quant_view view;
  recording_surface canvas;
  headless_interaction* scripted = nullptr;
  std::unique_ptr<user_interaction> previous;
};

TEST_F(IntQuantView, TextLayoutsPlaceNameValueAndTargetByMode) {
  const std::string name = light->full_name(), value = light->value_string(),
                    target = "(" + trim(light->target_value_string()) + ")";
  struct layout {
    int mode;
    std::vector<std::string> texts;
    std::vector<int> left_x;   // start of each text, -1 where the end is checked
    std::vector<int> right_x;  // end of each text, -1 where the start is checked
  };
  const std::vector<layout> table = {
      {0, {name, value}, {10, 410}, {-1, -1}},
      {1, {name, value}, {10, -1}, {-1, 410}},
      {10, {name, value, target}, {10, 410, 810}, {-1, -1, -1}},
      {11, {name, value, target}, {10, -1, -1}, {-1, 410, 610}},
      {12, {value}, {10}, {-1}},
      {13, {name}, {10}, {-1}},
      {5, {}, {}, {}},  // outside the table: nothing, no error
  };
  for (const layout& l : table) {
    view.mode = l.mode;
    const auto t = texts_drawn();
    ASSERT_EQ(t.size(), l.texts.size()) << "mode " << l.mode;
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i].text, l.texts[i]) << "mode " << l.mode;
      if (l.left_x[i] >= 0) {
        EXPECT_EQ(t[i].x1, l.left_x[i]) << "mode " << l.mode << " text " << i;
      }
      if (l.right_x[i] >= 0) {
        EXPECT_EQ(right_end(t[i]), l.right_x[i]) << "mode " << l.mode << " text " << i;
      }
      EXPECT_EQ(t[i].font.cell_height, 40);
    }
  }
  // Without a valid result value and target read "---"; a nickname replaces the name.
  light->valid_result = false;
  light->nickname = "Tv";
  view.mode = 10;
  const auto t = texts_drawn();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "Tv");
  EXPECT_EQ(t[1].text, "---");
  EXPECT_EQ(t[2].text, "---");
  // No quantity: nothing, and the grid says so.
  view.the_quantity = nullptr;
  EXPECT_TRUE(texts_drawn().empty());
  EXPECT_EQ(view.column_name(1), "No reference");
  EXPECT_EQ(view.column_name(6), "Integral quantity");
}

TEST_F(IntQuantView, StoredIndexRebindsAndGatesFollowTheGeneration) {
  integral_quantity* second = list.new_item("Color view");
  list.grid_row = 1;
  view.take_quantity(second);
  const int index = view.list_index;
  ASSERT_GE(index, 0);
  EXPECT_EQ(list.item(index), second);
  view.mode = 4;
  view.the_color = make_rgb(200, 10, 20);
  const auto round_trip = [&](float generation) {
    std::vector<std::uint8_t> bytes;
    {
      generation_override g(generation);
      object_stream s;
      view.store_config(s);
      bytes = s.take_bytes();
    }
    int_quant_view back;
    back.the_boss = &engine;
    file_object_version = generation;
    object_stream s(bytes);
    back.load_config(s);
    EXPECT_TRUE(s.at_end()) << generation;
    back.update_int_quant_pointers();
    return std::make_tuple(back.the_quantity, back.mode, back.the_color);
  };
  EXPECT_EQ(round_trip(current_object_generation), std::make_tuple(second, 4, make_rgb(200, 10, 20)));
  // 2.36 (the nearest Single lies below 2.36) carries no mode; 2.18 (above) carries the colour.
  EXPECT_EQ(std::get<1>(round_trip(2.36f)), 0);
  EXPECT_EQ(std::get<2>(round_trip(2.18f)), make_rgb(200, 10, 20));
  EXPECT_EQ(std::get<2>(round_trip(2.1f)), 0u);
  // A quantity that left the list is stored as -1 and binds nothing.
  int_quant_view orphan;
  orphan.the_boss = &engine;
  integral_quantity stray;
  orphan.the_quantity = &stray;
  object_stream s;
  orphan.store_config(s);
  EXPECT_EQ(orphan.list_index, -1);
  // Without the designer's list: the message, no binding.
  engine.quantities = nullptr;
  message_board().clear();
  view.update_int_quant_pointers();
  EXPECT_EQ(view.the_quantity, nullptr);
  const auto lines = message_board().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Pallax Designer not found"), std::string::npos);
}

TEST_F(IntQuantView, ModeChoiceAndTextColourFollowTheQuantityKind) {
  // Ordinary quantity: the six modes; the colour always follows.
  ASSERT_EQ(int_quant_view::mode_options(light).size(), 6u);
  scripted->queue_answer("3");        // "Quantity name, value and target value (right bound at width"
  scripted->queue_answer("16711680");  // blue
  view.mode = 0;
  view.edit();
  EXPECT_EQ(view.mode, 11);
  EXPECT_EQ(view.the_color, make_rgb(0, 0, 255));
  // A cancelled mode choice keeps the mode; the colour is still asked.
  scripted->queue_answer("<cancel>");
  scripted->queue_answer("255");
  view.edit();
  EXPECT_EQ(view.mode, 11);
  EXPECT_EQ(view.the_color, make_rgb(255, 0, 0));
  // Dominant wavelength: seven modes, never a colour.
  integral_quantity* dw = list.new_item("Dominant wavelength");
  view.take_quantity(dw);
  const auto options = int_quant_view::mode_options(dw);
  std::vector<int> modes;
  for (const auto& o : options) modes.push_back(o.mode);
  EXPECT_EQ(modes, (std::vector<int>{0, 10, 1, 11, 3, 12, 13}));
  scripted->clear_log();
  scripted->queue_answer("4");
  view.edit();
  EXPECT_EQ(view.mode, 3);
  for (const auto& q : scripted->log()) EXPECT_NE(q.kind, "color");
  // Colour variation: modes 2 and 3 write no text, so no colour is asked.
  integral_quantity* cv = list.new_item("Color angle variation");
  view.take_quantity(cv);
  scripted->clear_log();
  scripted->queue_answer("4");  // mode 2
  view.edit();
  EXPECT_EQ(view.mode, 2);
  EXPECT_EQ(scripted->log().size(), 1u);
}

TEST_F(IntQuantView, LabColoursConvertThroughTheWhitePoint) {
  // L* = 100, a* = b* = 0 is the white point itself: white in sRGB under D65.
  const colorref white = convert_star_to_rgb(100, 0, 0, 1, 0);
  EXPECT_GE(red_of(white), 250);
  EXPECT_GE(green_of(white), 250);
  EXPECT_GE(blue_of(white), 250);
  // L* = 50 neutral grey: Y = 18.4 %, sRGB about 119 on every channel.
  const colorref grey = convert_star_to_rgb(50, 0, 0, 1, 0);
  EXPECT_NEAR(red_of(grey), 119, 3);
  EXPECT_NEAR(green_of(grey), 119, 3);
  EXPECT_NEAR(blue_of(grey), 119, 3);
  // Below L* = -16 every channel clamps to 0.
  EXPECT_EQ(convert_star_to_rgb(-30, 0, 0, 1, 0), make_rgb(0, 0, 0));
  // A strongly red a* gives a red swatch.
  const colorref red = convert_star_to_rgb(50, 60, 40, 1, 0);
  EXPECT_GT(red_of(red), green_of(red) + 80);
}

TEST_F(IntQuantView, PictureModesDispatchByKind) {
  auto* cv = static_cast<color_variation*>(list.new_item("Color angle variation"));
  cv->no_points = 10;
  cv->angle_min = 0;
  cv->angle_max = 90;
  for (int i = 0; i < 10; ++i) {
    cv->l_star_field.push_back(50.0f + i);
    cv->a_star_field.push_back(-5.0f + i);
    cv->b_star_field.push_back(3.0f);
    cv->l_star_wanted.push_back(50.0f);
    cv->a_star_wanted.push_back(0.0f);
    cv->b_star_wanted.push_back(0.0f);
    cv->weight.push_back(1.0f);
  }
  view.take_quantity(cv);
  // Mode 7: ten rectangles of w / 10, covering the element without gaps.
  view.mode = 7;
  canvas.clear();
  view.draw(canvas);
  const auto rects = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(rects.size(), 10u);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(std::min(rects[i].x1, rects[i].x2), 10 + 40 * static_cast<int>(i));
    EXPECT_EQ(std::max(rects[i].x1, rects[i].x2), 50 + 40 * static_cast<int>(i));
    EXPECT_EQ(rects[i].brush.color, convert_star_to_rgb(cv->l_star_field[i], cv->a_star_field[i], 3.0f, cv->illu,
                                                         cv->observation_angle));
  }
  // Mode 2 with only b* plotted keeps the stored frame mode.
  cv->plot_l_star = cv->plot_a_star = false;
  cv->plotpara->frame_mode = 3;
  view.mode = 2;
  canvas.clear();
  view.draw(canvas);
  EXPECT_EQ(cv->plotpara->frame_mode, 3);
  EXPECT_GT(canvas.count(primitive_kind::line) + canvas.count(primitive_kind::polyline), 0u);
  EXPECT_EQ(cv->plotpara->title.rfind("Angle variation: ", 0), 0u);
  // Mode 9 (the cylinder): six polygons per angle; 9 points 0..80 seen from 60 degrees, top colour of point 6.
  cv->no_points = 9;
  cv->angle_max = 80;
  view.mode = 9;
  view.height = 2000;
  canvas.clear();
  view.draw(canvas);
  const auto polys = canvas.of_kind(primitive_kind::polygon);
  ASSERT_EQ(polys.size(), 54u);
  EXPECT_EQ(polys[0].brush.color,
            convert_star_to_rgb(cv->l_star_field[6], cv->a_star_field[6], 3.0f, cv->illu, cv->observation_angle));
  // An angle variation in mode 3 draws nothing; in mode 0 its name and value.
  auto* av = list.new_item("Angle variation");
  view.take_quantity(av);
  view.mode = 3;
  canvas.clear();
  view.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  view.mode = 0;
  EXPECT_EQ(texts_drawn().size(), 2u);
  // A colour view in mode 8 draws nothing; its mode 4 names the colour.
  auto* colour = static_cast<color_view*>(list.new_item("Color view"));
  colour->a_star = 2;
  colour->b_star = 2;
  view.take_quantity(colour);
  view.mode = 8;
  canvas.clear();
  view.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  view.mode = 4;
  EXPECT_EQ(texts_drawn().at(0).text, "Orange");
  // Mode 6 in an element twice as wide as high: a square chart of the height, centred.
  view.width = 800;
  view.height = 400;
  view.mode = 6;
  canvas.clear();
  view.draw(canvas);
  const auto frame = canvas.of_kind(primitive_kind::rectangle).at(0);
  EXPECT_EQ(std::min(frame.x1, frame.x2), 10 + 20);
  EXPECT_EQ(std::abs(frame.x2 - frame.x1), 40);
  // Sound insulation in mode 12 writes its result text, not its value.
  auto* sound = static_cast<sound_insulation*>(list.new_item("Sound insulation Rw"));
  sound->result_string = "37 (-1; -4)";
  view.take_quantity(sound);
  view.width = 4000;
  view.mode = 12;
  const auto t = texts_drawn();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "37 (-1; -4)");
  // A dominant wavelength's graph leaves the page size as it was.
  auto* dw = list.new_item("Dominant wavelength");
  view.take_quantity(dw);
  view.mode = 3;
  drawing().pagewidth = 123.0f;
  drawing().pageheight = 45.0f;
  canvas.clear();
  view.draw(canvas);
  EXPECT_GT(canvas.count(primitive_kind::polyline), 0u);
  EXPECT_EQ(drawing().pagewidth, 123.0f);
  EXPECT_EQ(drawing().pageheight, 45.0f);
}

}  // namespace
