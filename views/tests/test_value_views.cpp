#include <gtest/gtest.h>

#include <cmath>

#include "core/generations.h"
#include "core/form_object.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "views/parameter_views.h"
#include "views/result_views.h"
#include "views/tests/view_test_support.h"
#include "views/report_window.h"
#include "views/view_page.h"
#include "views/workbook_views.h"

namespace {

// Writes the element at the given generation and loads it into a new T that has the same engine.
// Gated fields that were not written keep the new element's values.
template <class T>
std::unique_ptr<T> reloaded(generic_view& e, float generation = current_object_generation) {
  std::vector<std::uint8_t> bytes;
  {
    // The inner block ends the override before loading starts; the reader gets the generation from
    // file_object_version.
    generation_override g(generation);
    object_stream s;
    e.store_config(s);
    bytes = s.take_bytes();
  }
  auto back = std::make_unique<T>();
  back->the_boss = e.the_boss;
  file_object_version = generation;
  object_stream s(bytes);
  back->load_config(s);
  // Bytes left over would mean that writer and reader disagree about the fields of this
  // generation.
  EXPECT_TRUE(s.at_end()) << e.type_name() << " at " << generation;
  return back;
}

// A material whose fit parameter 1 is a plain number.
class test_material : public Tgeneric_vexor_object {
 public:
  test_material() : Tgeneric_vexor_object("Glass") {}
  float thickness = 12.5f;
  std::string name_of_fit_parameter(int) override { return "thickness"; }
  void get_fit_parameter(int, int& d, float& v) override {
    // One decimal, which is why 12.5 is shown as "12.5".
    d = 1;
    v = thickness;
  }
  void set_fit_parameter(int, float v) override { thickness = v; }
};

// Engine whose lists are set by the test and which records what the views send to it: mode steps
// are summed, and of the values sent the last is kept.
class value_engine : public fake_engine {
 public:
  std::vector<master_parameter> masters;
  std::vector<std::string> fn_names{"Tvis", "Rvis"};
  std::vector<double> fn_values{0.81234, 0.1};
  // Result objects are told apart only by address, so the addresses of these numbers serve as the
  // objects; their values do not matter.
  std::vector<int> identities{1, 2, 3, 4};
  std::vector<view_engine::fit_parameter_row> rows;
  int mode_steps = 0;
  // Starts outside the range of the test rows (0 to 10), so a value that was never sent is
  // noticed.
  double sent = -1;
  int master_parameter_count() override { return static_cast<int>(masters.size()); }
  master_parameter* master_parameter_at(int i) override {
    // Null for an index outside the list, so that a setter can find out that there is no such
    // parameter.
    return i >= 0 && i < master_parameter_count() ? &masters[static_cast<std::size_t>(i)] : nullptr;
  }
  int result_count(result_list) override { return static_cast<int>(fn_names.size()); }
  const void* result_object(result_list, int i) override { return &identities[static_cast<std::size_t>(i)]; }
  std::string result_name(result_list, int i) override { return fn_names[static_cast<std::size_t>(i)]; }
  double result_value(result_list, int i) override { return fn_values[static_cast<std::size_t>(i)]; }
  int result_decimals(result_list, int) override { return 3; }
  int view_fit_parameter_count() override { return static_cast<int>(rows.size()); }
  fit_parameter_row view_fit_parameter(int i) override { return rows[static_cast<std::size_t>(i)]; }
  void view_step_fit_parameter_mode(int, int step) override { mode_steps += step; }
  void view_send_fit_parameter_value(int, double v) override { sent = v; }
};

class ValueViews : public ::testing::Test {
 protected:
  void SetUp() override {
    pixel_factor_x = pixel_factor_y = 0.1f;
    // Sized before any element is bound: master_parameter_at hands out addresses inside this
    // vector, and resizing it later would make them invalid.
    engine.masters.resize(2);
    engine.masters[1].name = "T";
    engine.masters[1].the_value = 300;
    engine.masters[1].decimals = 0;
    engine.materials = {&glass};
  }
  value_engine engine;
  test_material glass;
  recording_surface canvas;
};

TEST_F(ValueViews, SettersAddressObjectsOrLeaveTheElementUnassigned) {
  parameter_view v;
  v.the_boss = &engine;
  // There are only two master parameters, so index 5 finds none and the element stays unassigned,
  // marked by list -1.
  v.set_master_parameter(5);
  EXPECT_EQ(v.the_list, -1);
  v.set_master_parameter(1);
  // The list number tells the kind of object: 4 for master parameters, 1 for materials.
  EXPECT_EQ(v.the_list, 4);
  EXPECT_EQ(v.column_name(6), "T");
  v.set_df_parameter(0, 1);
  EXPECT_EQ(v.the_list, 1);
  EXPECT_EQ(v.column_name(6), "Glass thickness");
  v.left = 0;
  v.top = 0;
  v.width = 3000;
  v.draw(canvas);
  // The name ends before the value text at the right edge begins: cut
  // where it is wider than the element.
  const auto texts = canvas.texts();
  ASSERT_EQ(texts.size(), 2u);
  // Values are padded on the left to ten characters, here six blanks before "12.5".
  EXPECT_EQ(texts[1], "      12.5");
  EXPECT_FALSE(texts[0].empty());
  // The setters leave the name alone, so the initial text is drawn. Only a beginning of it is
  // expected, because how much fits depends on the measured width of the value.
  EXPECT_TRUE(std::string("No assignment yet").starts_with(texts[0])) << texts[0];
  const auto drawn = canvas.of_kind(primitive_kind::text);
  EXPECT_EQ(drawn[1].x1, 300);  // at the right edge
  EXPECT_LE(drawn[0].x1 + canvas.text_extent(texts[0]).width, 300);
  // Stored by position, bound again after loading.
  auto back = reloaded<parameter_view>(v);
  // Loading restores only positions; this call looks up the material again in the engine.
  back->update_pointers();
  EXPECT_EQ(back->df, &glass);
  // Generation 1.67 has no display type; 1.68 has.
  v.display_type = 3;
  EXPECT_EQ(reloaded<parameter_view>(v, 1.67f)->display_type, 0);
  EXPECT_EQ(reloaded<parameter_view>(v, 1.68f)->display_type, 3);
  // The element still refers to the glass, so it objects to the deletion.
  EXPECT_FALSE(v.delete_ok(glass));
}

TEST_F(ValueViews, SliderAndBarClicksSetTheParameter) {
  parameter_slider s;
  s.the_boss = &engine;
  s.set_master_parameter(1);
  s.left = 0;
  s.width = 10000;  // track from pixel 100 to 900
  // (300 - 100) / 800 = 0.25 of the range 0 to 1000 gives 250. Points beyond the ends of the
  // track, such as 50 and 950, give the minimum and the maximum.
  s.click(300, 0, false);
  EXPECT_FLOAT_EQ(engine.masters[1].the_value, 250.0f);
  s.click(50, 0, false);
  EXPECT_FLOAT_EQ(engine.masters[1].the_value, 0.0f);
  s.click(950, 0, true);
  EXPECT_FLOAT_EQ(engine.masters[1].the_value, 1000.0f);
  parameter_vert_bar b;
  b.the_boss = &engine;
  b.set_df_parameter(0, 1);
  b.top = 0;
  b.height = 10000;
  // Pixel y grows downwards while the value grows upwards: 980, near the bottom, gives the
  // minimum, and 200 already gives the maximum.
  b.click(0, 980, false);
  EXPECT_NEAR(glass.thickness, 0.0f, 1e-3);
  b.click(0, 200, false);
  EXPECT_FLOAT_EQ(glass.thickness, 1000.0f);
  auto back = reloaded<parameter_vert_bar>(b);
  EXPECT_FLOAT_EQ(back->maximum, 1000.0f);
}

TEST_F(ValueViews, AClickOnThePageSetsTheParameterAndRedraws) {
  TView_list page;
  page.the_boss = &engine;
  auto* s = static_cast<parameter_slider*>(page.new_item("Parameter slider"));
  ASSERT_NE(s, nullptr);
  s->set_master_parameter(1);
  s->left = 0;
  s->top = 0;
  s->width = 10000;
  s->height = 1000;
  // Taken just before the click, so that earlier redraws do not count; the click itself must cause
  // exactly one.
  const int plots = engine.plots;
  page.object_click(700, 50, false);  // three quarters along the track
  EXPECT_FLOAT_EQ(engine.masters[1].the_value, 750.0f);
  EXPECT_EQ(engine.plots, plots + 1);
  EXPECT_EQ(engine.data_updates, 1);
}

// The number of rectangles shows the state: one in the text colour when full, one in grey when
// empty, and grey with a coloured part over it in between. Values outside the range are drawn as
// its nearest end.
TEST_F(ValueViews, BarsFillInTheTextColourByTheValue) {
  parameter_horiz_bar b;
  b.the_boss = &engine;
  b.set_master_parameter(1);
  b.the_color = make_rgb(255, 0, 0);
  b.left = 0;
  b.top = 0;
  b.width = 10000;
  b.height = 1000;
  engine.masters[1].the_value = 2000;  // above the maximum
  b.draw(canvas);
  auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].brush.color, make_rgb(255, 0, 0));
  canvas.clear();
  engine.masters[1].the_value = -1;
  b.draw(canvas);
  r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].brush.color, make_rgb(192, 192, 192));
  canvas.clear();
  engine.masters[1].the_value = 500;
  b.draw(canvas);
  r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].x2, 500);  // 100 + 0.5 * 800
}

TEST_F(ValueViews, ResultViewsWriteNameAndValueByMode) {
  final_number_view f;
  f.the_boss = &engine;
  f.set_position(0);
  f.name = "T";
  f.left = 0;
  f.top = 0;
  f.width = 4000;
  f.height = 400;
  f.mode = 1;
  f.draw(canvas);
  auto t = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].text, "     0.812");
  // Ten characters of 20 px are 200 px, so the text starts at 200 to end at 400. The padding to a
  // fixed width keeps the decimal places in line.
  EXPECT_EQ(t[1].x1 + 10 * 20, 400);  // ends at the right edge (20 px per character)
  canvas.clear();
  // Mode 2 writes the name alone, mode 1 the name and the value.
  f.mode = 2;
  f.draw(canvas);
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"T"});
  optical_function_view o;
  o.the_boss = &engine;
  // An empty name is filled from the engine's name of the result when the element is drawn.
  o.name.clear();
  o.set_position(1);
  o.draw(canvas);
  EXPECT_EQ(o.name, "Rvis");
  // Positions are stored and renewed; the mode gate is "above 2.36".
  o.mode = 1;
  auto back = reloaded<optical_function_view>(o, 2.36f);
  EXPECT_EQ(back->list_index, 1);
  EXPECT_EQ(back->mode, 0);
  EXPECT_EQ(reloaded<optical_function_view>(o, 2.37f)->mode, 1);
  // Until this call the loaded element knows only its stored list_index; afterwards position() is
  // found through the object.
  back->update_pointers();
  EXPECT_EQ(back->position(), 1);
  EXPECT_EQ(back->column_name(6), "Optical function");
}

TEST_F(ValueViews, WorkbookGraphsAndTextsReadTheirBlocks) {
  Treport_window book;
  // The views reach the workbook through this global pointer. It points to a local object and so
  // must be reset at the end of the test.
  set_report_window(&book);
  book.create_sheet("Data");
  ASSERT_TRUE(book.select_sheet("Data"));
  book.write_cell_text("Data", 1, 1, "Energy");
  book.write_cell_text("Data", 1, 2, "R");
  book.write_cell_text("Data", 1, 3, "T");
  // Row 1 holds the labels, rows 2 to 5 the numbers; the x values equal their row numbers, so a
  // shifted block would show at once.
  for (int r = 2; r <= 5; ++r) {
    book.write_cell_number("Data", r, 1, r);
    book.write_cell_number("Data", r, 2, r * 0.1);
    book.write_cell_number("Data", r, 3, r * 0.2);
  }
  workbook_graph g(false, false);
  g.worksheet = "Data";
  g.draw(canvas);
  EXPECT_TRUE(g.labels_in_first_row);
  EXPECT_EQ(g.plotpara->x_axis->text, "Energy");
  EXPECT_EQ(g.x_data, (std::vector<float>{2, 3, 4, 5}));
  // Index 3 is the fourth data row, row 5, in the second column: 5 * 0.1 = 0.5.
  EXPECT_FLOAT_EQ(g.y_data[3], 0.5f);
  EXPECT_GT(canvas.items().size(), 0u);
  auto back = reloaded<workbook_graph>(g);
  EXPECT_EQ(back->worksheet, "Data");
  EXPECT_EQ(back->x_end_row, 5);

  workbook_text_view t;
  t.worksheet = "Data";
  t.start_col = 2;
  t.start_row = 3;
  t.end_col = 3;
  t.end_row = 4;
  t.make_name();
  // Columns become letters and rows stay numbers: columns 2 to 3 and rows 3 to 4 are B3:C4, four
  // cells and therefore four texts.
  EXPECT_EQ(t.name, "Data (B3:C4)");
  t.left = t.top = 0;
  t.width = 2000;
  t.height = 1000;
  canvas.clear();
  t.draw(canvas);
  EXPECT_EQ(canvas.texts().size(), 4u);
  auto tb = reloaded<workbook_text_view>(t);
  EXPECT_EQ(tb->name, "Data (B3:C4)");
  // The workbook has no sheet of this name, so the text is refused as an address.
  t.name = "Nothing (A1:A1)";
  EXPECT_FALSE(t.take_name());
  set_report_window(nullptr);
}

TEST_F(ValueViews, FitParameterListRowsAndClicks) {
  engine.rows.resize(3);
  for (auto& r : engine.rows) {
    r.range_min = 0;
    r.range_max = 10;
    r.best_value = 12.5;
    r.value_text = "12.5";
    r.name_text = "d";
  }
  fit_parameter_list_view v;
  v.the_boss = &engine;
  v.left = 0;
  v.top = 0;
  v.width = 10000;  // l 0, r 1000, ll 50
  v.height = 10000;
  v.draw(canvas);
  // Three rows could have 333 px each, but a row gets no more than a tenth of the 1000 px.
  EXPECT_EQ(v.cell_hei, 100);  // at most 10 rows share the height
  // The bar of a value above the maximum reaches beyond the track: f = 1.25.
  bool beyond = false;
  // The track starts at 100 and is 850 px long. The value 12.5 in the range 0 to 10 gives 1.25 *
  // 850 = 1062.5; the bar is not cut at the maximum, unlike the values sent by clicks.
  for (const auto& r : canvas.of_kind(primitive_kind::rectangle))
    if (r.x1 == 100 && r.x2 == 100 + 1062) beyond = true;  // 1062.5 rounded to even
  EXPECT_TRUE(beyond);
  // 255 / 850 = 0.3 of the range 0 to 10, so 3 is sent.
  v.click(100 + 255, 50, false);  // u = 0.3
  EXPECT_NEAR(engine.sent, 3.0, 1e-9);
  v.click(5000, 150, true);  // a drag beyond the right end
  EXPECT_NEAR(engine.sent, 10.0, 1e-9);
  // x = 20 lies in the mode box, which is 50 px wide. Row 1 covers y = 100 to 200, and 180 is in
  // its lower half, which steps the mode back.
  v.click(20, 180, false);  // lower half of the mode box of row 1
  EXPECT_EQ(engine.mode_steps, -1);
  engine.rows.resize(20);
  // With more than ten rows all of them share the height: 1000 / 20 = 50 px. The row height is
  // renewed by drawing.
  v.draw(canvas);
  EXPECT_EQ(v.cell_hei, 50);
}

}  // namespace
