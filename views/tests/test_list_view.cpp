#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "core/generations.h"
#include "core/numeric_routines.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "views/list_view.h"
#include "views/tests/view_test_support.h"

namespace {

// An item that counts how often its window was asked for.
class shown_item : public nv_generic_vexor_object {
 public:
  explicit shown_item(std::string n) : nv_generic_vexor_object(std::move(n)) {}
  int shows = 0;
  void show() override { ++shows; }
};

// A list of a given table: two columns, offsets 0 and 0.5, widths 0.5.
class table_list : public nv_generic_list {
 public:
  table_list() : nv_generic_list("Test list") {}
  int shows = 0;
  std::vector<int> alignments{-1, 1};
  void show() override { ++shows; }
  void add(const std::string& n) { the_list.push_back(std::make_unique<shown_item>(n)); }
  shown_item& at(int i) { return static_cast<shown_item&>(*the_list[static_cast<std::size_t>(i)]); }
  int list_view_no_columns() override { return 2; }
  void list_view_header(int c, std::string& text) override { text = c == 1 ? "Name" : "Value"; }
  void list_view_content(int r, int c, std::string& text) override {
    text = c == 1 ? the_list[static_cast<std::size_t>(r - 1)]->object_name : std::to_string(r * 10);
  }
  float list_view_column_offset_fraction(int c) override { return c == 1 ? 0.0f : 0.5f; }
  float list_view_column_width_fraction(int /*c*/) override { return 0.5f; }
  int list_view_column_alignment(int c) override { return alignments[static_cast<std::size_t>(c - 1)]; }
};

// A list that is no object list, shown through the engine's table.
class quantity_list : public Tgeneric_vexor_object {
 public:
  quantity_list() : Tgeneric_vexor_object("Integral quantities") {}
  int shows = 0;
  void show() override { ++shows; }
};

// An engine that knows its lists by name.
class naming_engine : public fake_engine {
 public:
  std::map<std::string, vexor_object*> lists;
  quantity_list* quantities = nullptr;
  std::vector<list_view_table::quantity_row> quantity_rows;
  vexor_object* object_from_name(const std::string& n) override {
    auto it = lists.find(n);
    return it == lists.end() ? nullptr : it->second;
  }
  std::string name_from_object(const vexor_object* o) override {
    for (const auto& [n, l] : lists)
      if (l == o) return n;
    return {};
  }
  bool view_list_table(vexor_object* list, list_view_table& table) override {
    if (!quantities || list != quantities) return false;
    table = {};
    table.quantity_table = true;
    table.quantities = quantity_rows;
    table.item_count = static_cast<int>(quantity_rows.size());
    return true;
  }
};

// Top of a text drawn by its top-left corner (the surface records the baseline).
int top_of(const recorded_primitive& t) { return t.y1 - static_cast<int>(std::lround(0.8 * t.font.cell_height)); }
int width_of(const recorded_primitive& t) {
  return static_cast<int>(std::lround(0.5 * t.font.cell_height * static_cast<double>(t.text.size())));
}
const recorded_primitive* text(const recording_surface& c, const std::string& s) {
  static std::vector<recorded_primitive> keep;
  keep = c.of_kind(primitive_kind::text);
  for (const auto& t : keep)
    if (t.text == s) return &t;
  return nullptr;
}

class ListView : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = 0.1f;  // a 1000 x 1000 pixel surface
    pixel_factor_y = 0.1f;
    use_translations = false;
    register_view_element_types();
    engine.lists["Spectra"] = &list;
    list.add("alpha");
    list.add("beta");
    list.add("gamma");
    view.the_boss = &engine;
    view.left = 1000;
    view.top = 1000;
    view.width = 4000;
    view.height = 200;  // F = 20 px, header 30 px and line step 22 px below the top
    view.name = "Title";
  }
  naming_engine engine;
  table_list list;
  list_view view;
  recording_surface canvas;
};

TEST_F(ListView, IsRegisteredAndANewElementDrawsAndAnswersNothing) {
  EXPECT_TRUE(object_types().knows(view_element_family, "List view"));
  list_view fresh;
  EXPECT_EQ(fresh.type_name(), "List view");
  EXPECT_EQ(fresh.the_text, (std::vector<std::string>{"Header", "object 1", "object 2"}));
  EXPECT_TRUE(fresh.first_line_bold);
  EXPECT_FALSE(fresh.auto_word_wrap);
  fresh.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  EXPECT_EQ(fresh.select_height, 0);
  EXPECT_FALSE(fresh.selected(150, 110));
}

TEST_F(ListView, ListTablePlacesTitleHeaderAndCellsByColumnFractionsAndAlignment) {
  view.take_source(&list);
  EXPECT_EQ(view.my_list_name, "Spectra");
  view.draw(canvas);
  EXPECT_TRUE(canvas.of_kind(primitive_kind::rectangle).empty());  // plain text
  const auto* title = text(canvas, "Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x1, 108);  // (1000 + 0.02 * 4000) * 0.1
  EXPECT_EQ(top_of(*title), 100 + 30 - 22);
  EXPECT_EQ(title->font.cell_height, 20);
  // Headers centred on (left + (offset + 0.02 + width / 2) * W) * pfx: 208 and 408.
  const auto* name = text(canvas, "Name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->x1 + width_of(*name) / 2, 208);
  EXPECT_EQ(top_of(*name), 130);
  const auto* value = text(canvas, "Value");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->x1, 408 - width_of(*value) / 2);
  // Row r at 130 + 22 r; column 1 starts at 108, column 2 ends at 508 (0.02 W beyond the right edge).
  const auto* beta = text(canvas, "beta");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->x1, 108);
  EXPECT_EQ(top_of(*beta), 130 + 44);
  const auto* thirty = text(canvas, "30");
  ASSERT_TRUE(thirty);
  EXPECT_EQ(thirty->x1 + width_of(*thirty), 508);
  EXPECT_EQ(top_of(*thirty), 130 + 66);
  EXPECT_EQ(thirty->text_color, make_rgb(0, 0, 0));
  // Title and header are bold with the first line; rows never are.
  EXPECT_TRUE(text(canvas, "Title")->font.bold);
  EXPECT_TRUE(text(canvas, "Name")->font.bold);
  EXPECT_FALSE(text(canvas, "beta")->font.bold);
  view.first_line_bold = false;
  canvas.clear();
  view.draw(canvas);
  ASSERT_TRUE(text(canvas, "Title"));
  EXPECT_FALSE(text(canvas, "Title")->font.bold);
  EXPECT_EQ(view.no_lines, 5);
  EXPECT_EQ(view.select_height, 1100);  // 5 line steps in page units
  EXPECT_TRUE(view.selected(150, 205));
  EXPECT_FALSE(view.selected(150, 215));
}

TEST_F(ListView, StylesDrawTheirBackgrounds) {
  view.take_source(&list);
  view.back_color = make_rgb(100, 0, 200);
  const colorref light = static_cast<colorref>(color_light(static_cast<std::int32_t>(view.back_color)));
  struct style_case {
    int mode;
    std::vector<std::array<int, 4>> rectangles;
  };
  // Background (R + 3) line steps high; stripes under rows 1 and 3, 1.5 % of W in from both sides.
  const int bottom = 100 + 6 * 22;
  const std::vector<style_case> cases{
      {0, {}},
      {1, {{100, 100, 500, bottom}}},
      {2, {{100, 100, 500, bottom}, {106, 152, 494, 174}, {106, 196, 494, 218}}},
      {3, {{100, 100, 104, bottom}}},
      {-1, {}},
      {4, {}},
  };
  for (const auto& c : cases) {
    canvas.clear();
    view.display_mode = c.mode;
    view.draw(canvas);
    const auto rects = canvas.of_kind(primitive_kind::rectangle);
    ASSERT_EQ(rects.size(), c.rectangles.size()) << c.mode;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ((std::array<int, 4>{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}), c.rectangles[i]) << c.mode;
      EXPECT_EQ(rects[i].brush.color, i == 0 ? view.back_color : light) << c.mode;
      EXPECT_TRUE(rects[i].brush.solid);
    }
    const bool drawn = c.mode >= 0 && c.mode <= 3;
    EXPECT_EQ(canvas.count(primitive_kind::text), drawn ? 3u + 6u : 0u) << c.mode;
    for (const auto& t : canvas.of_kind(primitive_kind::text)) EXPECT_FALSE(t.brush.solid);
  }
}

TEST_F(ListView, EmptyListsAndOddColumnsDrawOnlyWhatTheyHave) {
  table_list empty;
  engine.lists["Final numbers"] = &empty;
  view.take_source(&empty);
  view.display_mode = 2;
  view.draw(canvas);
  EXPECT_EQ(view.no_lines, 2);
  EXPECT_EQ(view.select_height, 440);
  const auto rects = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(rects.size(), 1u);  // no stripes
  EXPECT_EQ(rects[0].y2 - rects[0].y1, 3 * 22);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Title", "Name", "Value"}));

  // A column of an unknown alignment keeps its header and loses its cells.
  canvas.clear();
  view.take_source(&list);
  view.display_mode = 0;
  list.alignments = {-1, 7};
  view.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Title", "Name", "Value", "alpha", "beta", "gamma"}));
}

TEST_F(ListView, QuantityTableSkipsQuantitiesWithoutValueAndShowsTargetsOfOptimisedOnes) {
  quantity_list quantities;
  engine.quantities = &quantities;
  engine.lists["Integral quantities"] = &quantities;
  engine.quantity_rows = {{"Tvis [%]", "71.2", "70.0", true, true},
                          {"Colour view", "", "", false, false},
                          {"Rvis [%]", "8.4", "5.0", true, false}};
  view.take_source(&quantities);
  EXPECT_EQ(view.my_list_name, "Integral quantities");
  view.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Title", "Integral quantity", "Current value", "Target value",
                                                      "Tvis [%]", "71.2", "70.0", "Rvis [%]", "8.4"}));
  EXPECT_EQ(text(canvas, "Current value")->x1, 300);  // (1000 + 0.5 * 4000) * 0.1
  EXPECT_EQ(text(canvas, "70.0")->x1, 400);
  EXPECT_EQ(top_of(*text(canvas, "Rvis [%]")), 130 + 44);  // the second row shown
  EXPECT_EQ(view.no_lines, 4);
  EXPECT_EQ(view.column_name(6), "Integral quantities");

  // Quantities have no window: a row opens nothing, the header opens the list.
  view.click(150, 160, false);
  EXPECT_EQ(quantities.shows, 0);
  view.click(150, 135, false);
  EXPECT_EQ(quantities.shows, 1);
  engine.quantity_rows = {{"Colour view", "", "", false, false}};
  canvas.clear();
  view.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Title", "Integral quantity", "Current value", "Target value"}));
}

TEST_F(ListView, RowIndexAndClicksOpenTheItemOrTheList) {
  view.take_source(&list);
  // Header at 130 px, rows every 22 px below it.
  const std::vector<std::pair<int, int>> rows{{100, -2}, {110, -1}, {140, -1}, {152, 0}, {173, 0}, {174, 1}, {200, 2}, {230, 3}};
  for (const auto& [y, index] : rows) EXPECT_EQ(view.object_index(y), index) << y;
  view.click(150, 175, false);
  EXPECT_EQ(list.at(1).shows, 1);
  view.click(150, 110, false);  // title
  view.click(150, 230, false);  // beyond the items
  EXPECT_EQ(list.shows, 2);
  EXPECT_EQ(list.at(0).shows + list.at(2).shows, 0);
  view.height = 0;
  EXPECT_EQ(view.object_index(500), -1);
}

TEST_F(ListView, StoresTheListNameAndBindsAgainByIt) {
  view.take_source(&list);
  view.display_mode = 3;
  view.the_color = make_rgb(1, 2, 3);
  object_stream out;
  {
    generation_override g(current_object_generation);
    view.store_config(out);
  }
  list_view back;
  back.the_boss = &engine;
  file_object_version = current_object_generation;
  object_stream in(out.take_bytes());
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.my_list_name, "Spectra");
  EXPECT_EQ(back.display_mode, 3);
  EXPECT_EQ(back.the_color, make_rgb(1, 2, 3));
  EXPECT_EQ(back.name, "Title");
  EXPECT_EQ(back.my_list, nullptr);
  back.update_pointers();
  EXPECT_EQ(back.my_list, &list);
  EXPECT_EQ(back.column_name(6), "Test list");
  EXPECT_EQ(back.column_name(7), "List view");

  // A name the engine does not know leaves the element unbound but keeps the name.
  engine.lists.erase("Spectra");
  back.update_pointers();
  EXPECT_EQ(back.my_list, nullptr);
  canvas.clear();
  back.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  EXPECT_EQ(back.my_list_name, "Spectra");
  // ... and a list the engine forgets after binding (a deleted stack) is neither drawn nor opened.
  view.draw(canvas);
  view.click(150, 175, false);
  EXPECT_TRUE(canvas.items().empty());
  EXPECT_EQ(list.at(1).shows, 0);
}

TEST_F(ListView, WithoutAnEngineOwnerTheNameIsLeftOutOnBothSides) {
  list_view lone;
  lone.display_mode = 2;
  lone.take_source(&list);  // bound all the same
  EXPECT_EQ(lone.my_list, &list);
  EXPECT_TRUE(lone.my_list_name.empty());
  object_stream out;
  lone.store_config(out);
  list_view with_engine;
  with_engine.the_boss = &engine;
  with_engine.store_config(out);  // a second record after the first
  list_view back;
  object_stream in(out.take_bytes());
  back.load_config(in);
  EXPECT_EQ(back.display_mode, 2);
  list_view back2;
  back2.the_boss = &engine;
  back2.load_config(in);
  EXPECT_TRUE(in.at_end());
}

TEST_F(ListView, FoldingAndTheEditor) {
  view.take_source(&list);
  view.display_mode = 2;
  view.switch_display_mode();
  EXPECT_EQ(view.display_mode, -1);
  view.draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  view.switch_display_mode();
  EXPECT_EQ(view.display_mode, 2);

  // Stored folded: loads folded and unfolds to plain text.
  view.switch_display_mode();
  object_stream out;
  view.store_config(out);
  list_view back;
  back.the_boss = &engine;
  object_stream in(out.take_bytes());
  back.load_config(in);
  EXPECT_EQ(back.display_mode, -1);
  back.switch_display_mode();
  EXPECT_EQ(back.display_mode, 0);

  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_TRUE(headless);
  headless->queue_answer("Materials overview");
  headless->queue_answer("3");
  back.edit();
  EXPECT_EQ(back.name, "Materials overview");
  EXPECT_EQ(back.display_mode, 3);
  headless->queue_answer("Other");
  headless->queue_answer("<cancel>");
  back.edit();
  EXPECT_EQ(back.name, "Materials overview");
}

}  // namespace

TEST_F(ListView, ATextWiderThanItsColumnIsCutBeforeItRunsIntoTheNext) {
  // Columns of 0.5 W = 200 px; the recording surface measures 10 px per
  // character at this height: at most 20 characters fit.
  list.add("a name much longer than its column");
  view.take_source(&list);
  view.draw(canvas);
  EXPECT_EQ(text(canvas, "a name much longer than its column"), nullptr);
  const auto* cut = text(canvas, "a name much longer t");
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->x1 + width_of(*cut), 108 + 200);
  EXPECT_TRUE(text(canvas, "alpha"));  // short texts stay whole
}
