/*
 * Draws a glazing element on a recording surface and compares the recorded rectangles and texts
 * with pixel boxes worked out by hand. The fixture fixes scale, position and size, which gives the
 * slots of the cross-section known pixel bounds. A test sets the component string, calls draw and
 * then reads the canvas; where it draws again it clears the canvas first, so that old records do
 * not mix with new ones. The element's name decides between the cross-section and a plain line of
 * text. The last test stores the element, reads it back and hands the string over through a page.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/type_registry.h"
#include "core/word_table.h"
#include "views/glazing_view.h"
#include "views/tests/view_test_support.h"
#include "views/view_page.h"

namespace {

using box = std::array<int, 4>;

// Matches the exact brush colour and keeps the recorded order, so an expected list also checks
// which part is painted first. Rectangles without a solid brush are passed over.
std::vector<box> rects_in(const recording_surface& c, colorref colour) {
  std::vector<box> out;
  for (const auto& r : c.of_kind(primitive_kind::rectangle))
    if (r.brush.solid && r.brush.color == colour) out.push_back({r.x1, r.y1, r.x2, r.y2});
  return out;
}

// At 0.1 pixel per page unit the five slots start at x = 100, 181, 262, 343 and 424 (a step of 760
// + 50 units is 81 px) and end 76 px later. Vertically they run from 100 to 300.
class GlazingView : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = 0.1f;  // a 1000 x 1000 pixel surface
    pixel_factor_y = 0.1f;
    use_translations = false;
    register_view_element_types();
    g.left = 1000;
    g.top = 1000;
    g.width = 4000;  // slots of 760 page units (76 px), spacing 50 (5 px)
    g.height = 2000;
    // The number that ends the name selects the mode, and 99 is the cross-section. A test that
    // wants the text line has to change the name before it draws.
    g.name = "glazing style 99";
  }
  glazing_view g;
  recording_surface canvas;
};

TEST_F(GlazingView, TextModesCleanTheItemsByTheirRules) {
  struct text_case {
    std::string components;
    int mode;
    std::string line;
  };
  // Mode 0 drops the bracketed tags and mode 1 keeps them; both drop the "G:" and "F:" prefixes.
  const std::vector<text_case> cases{
      {"Float 4 mm (L,T) / G:Argon / Float 4 mm", 0, "Float 4 mm / Argon / Float 4 mm"},
      {"Float 4 mm (L,T) / G:Argon / Float 4 mm", 1, "Float 4 mm (L,T) / Argon / Float 4 mm"},
      {"Laminate (T) / F:PVB 0.76 / Float 6 (R)", 0, "Laminate / PVB 0.76 / Float 6"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    g.set_component_string(c.components);
    EXPECT_EQ(g.text_line(c.mode), c.line) << c.components << " mode " << c.mode;
  }
  // The blank in front of the bracket survives here, while text_line gives "Float 4 mm / Argon"
  // with single blanks.
  EXPECT_EQ(glazing_view::remove_tags(" Float 4 mm (L,T) "), "Float 4 mm ");
  EXPECT_EQ(glazing_view::remove_tags("G:Argon 90%"), "Argon 90%");

  // The name chooses the mode; the text modes draw the line as a lines element.
  g.set_component_string("Float 4 mm (R) / G:Air / Float 4 mm");
  // The name without a number comes last on purpose: the check after the loop reads the line that
  // its mode 0 left in the_text.
  const std::vector<std::pair<std::string, int>> names{{"glazing style 99", 99}, {"glazing style 10", 1}, {"glazing", 0}};
  for (const auto& [n, mode] : names) {
    canvas.clear();
    g.name = n;
    g.draw(canvas);
    EXPECT_EQ(g.display_mode, mode) << n;
    if (mode != 99) {
      EXPECT_EQ(g.the_text, std::vector<std::string>{g.text_line(mode)}) << n;
    }
    EXPECT_EQ(canvas.texts().empty(), false) << n;
  }
  EXPECT_EQ(g.the_text, std::vector<std::string>{"Float 4 mm / Air / Float 4 mm"});
}

// A lone pane is both the outermost and the innermost one, so it gets its own text and both side
// labels.
TEST_F(GlazingView, SinglePaneSitsInTheMiddleSlotWithBothLabels) {
  g.set_component_string("Float 6 mm");
  g.draw(canvas);
  // Slot 3 starts at 2 (760 + 50) page units.
  EXPECT_EQ(rects_in(canvas, g.glass_color), (std::vector<box>{{262, 100, 338, 300}}));
  const auto texts = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "Float 6 mm");
  EXPECT_EQ(texts[0].font.cell_height, 200 / 13);
  // Turns a recorded left end into the middle of the text, counting half a cell height per
  // character: 10 characters at height 15 are 75 px wide, so the middle lies 37 px to the right of
  // x1.
  const auto centre = [](const recorded_primitive& t) {
    return t.x1 + static_cast<int>(std::lround(0.5 * t.font.cell_height * static_cast<double>(t.text.size()))) / 2;
  };
  EXPECT_NEAR(centre(texts[0]), 300, 1);
  EXPECT_EQ(texts[1].text, "Exterior");
  // The side labels are centred on the pane's edges, 262 and 338, not on its middle at 300.
  EXPECT_NEAR(centre(texts[1]), 262, 1);
  EXPECT_EQ(texts[2].text, "Interior");
  EXPECT_NEAR(centre(texts[2]), 338, 1);
  // Taking 0.8 of the cell height off y1 gives the upper edge of the label, 3 px below the pane's
  // lower edge at 300.
  EXPECT_EQ(texts[2].y1 - static_cast<int>(std::lround(0.8 * texts[2].font.cell_height)), 303);
}

TEST_F(GlazingView, TripleGlazingFillsTheWidthAndCoatsTheInteriorPane) {
  g.set_component_string("Float 4 / G:Argon / Float 4 / G:Krypton / Float 4 (R)");
  g.draw(canvas);
  EXPECT_EQ(rects_in(canvas, g.glass_color), (std::vector<box>{{100, 100, 176, 300}, {262, 100, 338, 300}, {424, 100, 500, 300}}));
  EXPECT_EQ(rects_in(canvas, g.gas_color), (std::vector<box>{{181, 100, 257, 300}, {343, 100, 419, 300}}));
  // The (R) tag becomes a strip 3 px wide inside the right edge of the last pane, 500 - 3 = 497.
  EXPECT_EQ(rects_in(canvas, g.coating_color), (std::vector<box>{{497, 100, 500, 300}}));
  const auto texts = canvas.texts();
  // The texts come in drawing order, with "Exterior" right after the first pane's text and
  // "Interior" at the end. The last pane's text loses its tag but keeps the blank before it.
  EXPECT_EQ(texts, (std::vector<std::string>{"Float 4", "Exterior", "Argon", "Float 4", "Krypton", "Float 4 ", "Interior"}));
}

TEST_F(GlazingView, PackagesDrawOneRowPerItem) {
  // Double glazing: slots 2 to 4; the exterior package has three rows of a tenth of the slot.
  g.set_component_string("Laminate 1 / F:PVB 0.76 / Laminate 2 / G:Air / Float 6");
  g.draw(canvas);
  // The package first paints its whole slot in glass colour and then its rows of 200 / 10 = 20 px
  // over it, so the slot's box precedes the rows. The single pane on the right has one box only.
  EXPECT_EQ(rects_in(canvas, g.glass_color),
            (std::vector<box>{{181, 100, 257, 300}, {181, 100, 257, 120}, {181, 140, 257, 160}, {343, 100, 419, 300}}));
  EXPECT_EQ(rects_in(canvas, g.foil_color), (std::vector<box>{{181, 120, 257, 140}}));
  EXPECT_EQ(rects_in(canvas, g.gas_color), (std::vector<box>{{262, 100, 338, 300}}));

  // Twelve items share the slot height.
  canvas.clear();
  std::string twelve = "P1";
  for (int i = 2; i <= 12; ++i) twelve += " / P" + std::to_string(i);
  g.set_component_string(twelve);
  g.draw(canvas);
  const auto glass = rects_in(canvas, g.glass_color);
  // One box for the slot and twelve for the rows.
  ASSERT_EQ(glass.size(), 13u);
  EXPECT_EQ(glass[1], (box{262, 100, 338, 116}));
  // A row is 200 / 12 = 16 px high in whole pixels, so the twelfth runs from 100 + 11 * 16 = 276
  // to 292 and 8 px of the slot stay below it.
  EXPECT_EQ(glass[12], (box{262, 276, 338, 292}));
  for (const auto& t : canvas.of_kind(primitive_kind::text)) EXPECT_LE(t.font.cell_height, 16) << t.text;
}

TEST_F(GlazingView, StoresAsALinesElementAndGetsItsStringThroughThePage) {
  g.set_component_string("Float 4 / G:Air / Float 4");
  g.name = "glazing";
  g.draw(canvas);  // the text lines now hold the line
  object_stream out;
  {
    // The override is confined to this block, so it covers the writing alone; the reading below
    // goes by file_object_version, which must be set before load_config.
    generation_override gen(current_object_generation);
    g.store_config(out);
  }
  lines_view as_lines;
  object_stream probe(out.take_bytes());
  const auto bytes = probe.take_bytes();
  object_stream as_lines_in(bytes);
  file_object_version = current_object_generation;
  as_lines.load_config(as_lines_in);
  // Reaching the end shows that the element writes nothing beyond what a lines element reads.
  EXPECT_TRUE(as_lines_in.at_end());
  EXPECT_EQ(as_lines.the_text, std::vector<std::string>{"Float 4 / Air / Float 4"});

  glazing_view back;
  object_stream in(bytes);
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  // The component string is not among the stored data, so an element just read has none until the
  // page supplies it.
  EXPECT_TRUE(back.component_string.empty());
  EXPECT_EQ(back.type_name(), "Glazing view");
  // An empty string in the cross-section: one empty pane in the middle slot with both labels.
  back.name = "x style 99";
  back.left = g.left;
  back.top = g.top;
  back.width = g.width;
  back.height = g.height;
  canvas.clear();
  back.draw(canvas);
  EXPECT_EQ(rects_in(canvas, back.glass_color), (std::vector<box>{{262, 100, 338, 300}}));
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Exterior", "Interior"}));

  TView_list page;
  auto* a = static_cast<glazing_view*>(page.new_item("Glazing view"));
  auto* b = static_cast<glazing_view*>(page.new_item("Glazing view"));
  ASSERT_TRUE(a && b);
  a->name = "make-up";
  b->name = "make-up";
  page.set_glazing_string("make-up", "Float 8");
  EXPECT_EQ(b->component_string, "Float 8");  // the last one of that name
  EXPECT_TRUE(a->component_string.empty());
}

}  // namespace
