/*
 * Draws text and shape elements onto a recording surface and compares the recorded primitives, in
 * pixels, with what the elements' fields should give. The fixture sets global pixel factors that
 * make ten page units one pixel, so expected positions are page values divided by ten. Recorded
 * primitives pile up over the draws of a test, which is why a second draw is preceded by a clear
 * or goes to a surface of its own. Storage is tested by writing an element at a chosen generation
 * and loading the bytes into a new element. Dialogs are run with queued answers, whose order is
 * the order of the questions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/generations.h"
#include "core/numeric_routines.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "views/shape_views.h"
#include "views/tests/view_test_support.h"
#include "views/text_views.h"

namespace {

// Bytes of the element as a file of the given generation would hold them. The override is a local
// object and ends with this function, so a reader has to be told the generation separately.
std::vector<std::uint8_t> stored(generic_view& e, float generation = current_object_generation) {
  generation_override g(generation);
  object_stream s;
  e.store_config(s);
  return s.take_bytes();
}

// Writes the element and loads the bytes into a freshly constructed T. A field that the generation
// does not store therefore shows the constructor's value, which is how the tests tell a closed
// gate from an open one.
template <class T>
std::unique_ptr<T> reloaded(generic_view& e, float generation = current_object_generation) {
  auto bytes = stored(e, generation);
  auto back = std::make_unique<T>();
  // The reader takes its generation from this global, so it is set before load_config and to the
  // same value the writer used. It keeps that value after the return.
  file_object_version = generation;
  object_stream s(bytes);
  back->load_config(s);
  // The reader must use up exactly what the writer wrote. A field gated differently on the two
  // sides would leave bytes over or shift all later fields.
  EXPECT_TRUE(s.at_end()) << e.type_name() << " at " << generation;
  return back;
}

class TextShapeViews : public ::testing::Test {
 protected:
  // Runs before each test, so each one starts from the same factors. Translation is switched off
  // so that the texts compared are the ones the test set.
  void SetUp() override {
    pixel_factor_x = 0.1f;  // a 1000 x 1000 pixel surface
    pixel_factor_y = 0.1f;
    use_translations = false;
  }
  recording_surface canvas;
};

// Checks that drawing and selecting use different areas: with both alignments at -1 the text is
// written left of and above the anchor, while the selectable area extends right of and below it.
TEST_F(TextShapeViews, TextAlignedAtItsAnchorKeepsItsSelectableAreaRightOfIt) {
  text_view t;
  t.name = "abcd";
  t.left = 1000;
  t.top = 2000;
  t.height = 400;  // 40 px font; recording metric: 20 px per character
  t.ta_horizontal = -1;
  t.ta_vertical = -1;
  t.draw(canvas);
  const auto texts = canvas.of_kind(primitive_kind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "abcd");
  EXPECT_EQ(texts[0].x1, 100 - 80);           // ends at the anchor
  EXPECT_EQ(texts[0].y1, 200 - 40 + 32);      // bottom at the anchor (baseline at ascent)
  EXPECT_EQ(texts[0].text_color, make_rgb(255, 0, 0));
  // Four characters of 20 px are 80 px, kept in page units: 80 / 0.1 = 800.
  EXPECT_EQ(t.select_width, 800);
  // The selection is asked in pixels. The anchor is at (100, 200) and the area is 80 px wide, so x
  // = 150 is inside and x = 50 is not, although the written text covers x = 20 to 100.
  EXPECT_TRUE(t.selected(150, 210));  // right of and below the anchor
  EXPECT_FALSE(t.selected(50, 210));
}

// Stores elements at generations on both sides of each gate and checks which fields come back and
// which fall to the new element's value.
TEST_F(TextShapeViews, TextRecordsFollowTheirGates) {
  lines_view l;
  l.the_text = {"one", "two"};
  l.angle = 0;
  l.ta_vertical = 0;
  l.back_color = make_rgb(1, 2, 3);
  l.check_back = true;
  struct gate {
    float g;
    bool wrap_flags, back;
  };
  // Neighbouring rows enclose one gate each: check_back appears from 3.25 to 3.26, back_color from
  // 3.26 to 3.27. The last row shows that both are still read at a much later generation.
  for (const gate& c : {gate{3.25f, false, false}, gate{3.26f, true, false}, gate{3.27f, true, true}, gate{4.98f, true, true}}) {
    auto back = reloaded<lines_view>(l, c.g);
    EXPECT_EQ(back->the_text, l.the_text);
    EXPECT_EQ(back->check_back, c.wrap_flags) << c.g;
    EXPECT_EQ(back->back_color, c.back ? make_rgb(1, 2, 3) : make_rgb(128, 128, 128)) << c.g;
    EXPECT_EQ(back->ta_vertical, 0);
  }
  // Generation 3.0 (a Single just above 3.0 is not written) has no alignment.
  text_view t;
  // Both values differ from those of a new element (1 and 0), otherwise a lost field could not be
  // told from a stored one.
  t.ta_vertical = -1;
  t.angle = 30;
  // At 3.0 the angle is stored but the alignment is not; at 2.9 the angle is missing too.
  EXPECT_EQ(reloaded<text_view>(t, 3.0f)->ta_vertical, 1);
  EXPECT_EQ(reloaded<text_view>(t, 3.0f)->angle, 30);
  EXPECT_EQ(reloaded<text_view>(t, 2.9f)->angle, 0);
  external_text_view label;
  label.display_text = "shown";
  label.the_color = make_rgb(9, 8, 7);
  auto lb = reloaded<external_text_view>(label);
  EXPECT_EQ(lb->display_text, "shown");
  EXPECT_EQ(lb->the_color, make_rgb(9, 8, 7));
}

// Checks the greedy filling: a word joins the current line as long as the line stays within the
// element's width in pixels.
TEST_F(TextShapeViews, WordWrapFillsLinesGreedilyAndSetsTheSelectableHeight) {
  lines_view l;
  l.left = 0;
  l.top = 0;
  l.width = 1000;   // W = 100 px
  l.height = 200;   // 20 px lines, 10 px per character
  // Blanks inside a text are not collapsed: the two in the second text come out as three.
  l.the_text = {"abc def ghi", "x  y"};
  l.draw(canvas);
  // "abc def" is 70 px, "abc def ghi" 110 px: two output lines for the first text.
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"abc def", "ghi", "x   y"}));
  // Counts output lines, not entries of the_text: two from the first text and one from the second.
  EXPECT_EQ(l.no_lines, 3);
  // Three lines of 20 px are 60 px, or 600 page units at ten units per pixel. The height follows
  // the lines written, not the element's own height of 200.
  EXPECT_EQ(l.select_height, 3 * 20 * 10);
  // A word wider than W stands alone and overflows.
  canvas.clear();
  // The first word has 15 characters, 150 px against a width of 100. It is neither split nor
  // dropped, and the next word starts a new line.
  l.the_text = {"abcdefghijklmno p"};
  l.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"abcdefghijklmno", "p"}));
}

TEST_F(TextShapeViews, LinesWithoutWrapPaintOneBackgroundPerLine) {
  lines_view l;
  l.auto_word_wrap = false;
  l.check_back = true;
  l.back_color = make_rgb(10, 20, 30);
  l.left = 100;
  l.top = 100;
  l.height = 150;
  l.the_text = {"1", "2", "3", "4", "5"};
  l.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // The first line starts at 10 px (top 100) and each is 15 px high (height 150). The bottom of
    // one box is the top of the next, so the last one runs from 70 to 85 without gaps between
    // them.
    EXPECT_EQ(r[static_cast<std::size_t>(i)].y1, 10 + 15 * i);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].y2, 10 + 15 * (i + 1));
    EXPECT_EQ(r[static_cast<std::size_t>(i)].brush.color, make_rgb(10, 20, 30));
  }
  EXPECT_EQ(canvas.texts().size(), 5u);
}

TEST_F(TextShapeViews, LabelTextBreaksIntoLinesAsTypedTextsDo) {
  // Every CR, LF and CR LF ends a line (LF CR is two breaks); a final break
  // starts no line, so an empty text has none.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n\n", {"a", "b", ""}},
  };
  // In the last case CR ends "a", the first LF ends "b" and the second LF ends an empty line;
  // nothing follows it, so there are three lines and not four.
  for (const auto& c : cases) {
    lines_view l;
    l.set_label_text(c.text);
    EXPECT_EQ(l.the_text, c.lines) << c.text;
  }
}

TEST_F(TextShapeViews, ErrorMessagesShowTheCollectedMessagesInOrder) {
  // The messages are kept outside the element, so the list is emptied first to keep out earlier
  // messages, and again at the end so that none reach another test.
  error_messages_clear();
  error_messages_add(1, 1, "first");
  error_messages_add(1, 2, "second");
  error_messages_view e;
  e.auto_word_wrap = false;
  e.draw(canvas);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"first", "second"}));
  error_messages_clear();
}

// Each of these elements fetches its text while drawing, so nothing but the engine pointer is set
// beforehand.
TEST_F(TextShapeViews, StatusElementsShowEngineState) {
  struct engine_with_state : fake_engine {
    double view_fit_deviation() override { return 0.0123456; }
    std::string view_sample_description() override { return "Sample 7"; }
  } engine;
  deviation_view d;
  d.the_boss = &engine;
  d.draw(canvas);
  // The leading blank belongs to the text: the number is padded to ten characters.
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{" 0.0123456"});
  sample_view s;
  s.the_boss = &engine;
  s.draw(canvas);
  // Drawing stores the fetched description in the element's name.
  EXPECT_EQ(s.name, "Sample 7");
  fp_set_view f;
  f.the_boss = &engine;
  canvas.clear();
  f.draw(canvas);
  // What the element writes when the engine has nothing to show for it.
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"---"});
  memory_usage_view m;
  m.draw(canvas);
  EXPECT_EQ(m.name.rfind("Memory usage: ", 0), 0u);
  // The number starts after the 14 characters of "Memory usage: ". Its size depends on the running
  // process, so only its sign is checked; stoll throws if no number follows.
  EXPECT_GT(std::stoll(m.name.substr(14)), 0);
}

// Covers the three sources of a cell's colour: formulas, built-in schemes and the stored table,
// along with resizing that table through the dialog values.
TEST_F(TextShapeViews, GridColoursFromFormulasAndSchemes) {
  view_grid g;
  g.left = 0;
  g.top = 0;
  g.width = 4000;
  g.height = 1000;
  g.sectors_x_ = 4;
  g.sectors_y_ = 1;
  // X is the cell's centre as a fraction of the width: 0.125, 0.375, 0.625 and 0.875 for four
  // columns. Times 255 and rounded this gives 32, 96, 159 and 223.
  g.fill_r = "255*X";
  // Results outside 0 to 255 wrap around rather than being clamped: 256 becomes 0, and -1 becomes
  // 255.
  g.fill_g = "256";
  g.fill_b = "-1";
  g.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 4u);
  const int reds[] = {32, 96, 159, 223};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[static_cast<std::size_t>(i)].brush.color, make_rgb(reds[i], 0, 255));
    // The outline has the fill's colour, so no grid lines show between the cells.
    EXPECT_EQ(r[static_cast<std::size_t>(i)].pen.color, r[static_cast<std::size_t>(i)].brush.color);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].x1, 100 * i);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].x2, 100 * (i + 1) + 1);  // neighbours share their border
  }
  view_grid fresh;
  EXPECT_EQ(fresh.cell_fill_colour(1, 1), make_rgb(60, 60, 60));
  fresh.sectors_x_ = fresh.sectors_y_ = 10;
  EXPECT_EQ(fresh.fill_color_from_color_scheme(0, 0, 2), make_rgb(153, 153, 153));
  EXPECT_EQ(fresh.fill_color_from_color_scheme(0, 0, 3), make_rgb(0, 0, 200));
  // Enlarging keeps the old cells and makes the new ones black.
  view_grid small;
  small.use_functions = false;
  small.sectors_x_ = small.sectors_y_ = 2;
  // The first index is the column, the second the row: {1, 2} is the left column from top to
  // bottom. This is why a new row adds a 0 to each inner list and a new column adds a whole list.
  small.fill_color = {{1, 2}, {3, 4}};
  small.take_dialog_values("3", "3", "60", "60", "60", "0", "0", "0", false, false, 0, 0, false);
  EXPECT_EQ(small.fill_color, (std::vector<std::vector<colorref>>{{1, 2, 0}, {3, 4, 0}, {0, 0, 0}}));
  // A column count that is not a number makes the call return false, and the earlier count of 3
  // stays.
  EXPECT_FALSE(small.take_dialog_values("x", "0", "60", "60", "60", "0", "0", "0", false, false, 0, 0, false));
  EXPECT_EQ(small.sectors_x_, 3);
}

TEST_F(TextShapeViews, GridRecordsKeepCellColoursFromGenerationThreePointFour) {
  view_grid g;
  g.use_functions = false;
  g.sectors_x_ = 2;
  g.sectors_y_ = 3;
  // Gives the table its 2 columns of 3 rows. It has to come before the next line, which writes the
  // last cell.
  g.set_fill_color_array(false);
  g.fill_color[1][2] = make_rgb(5, 6, 7);
  g.fill_r = "X*100";
  auto back = reloaded<view_grid>(g);
  EXPECT_EQ(back->fill_color, g.fill_color);
  EXPECT_EQ(back->fill_r, "X*100");
  EXPECT_FALSE(back->use_functions);
  // Just below the gate neither the table nor the flag is stored, so the grid returns to using its
  // formulas.
  auto old = reloaded<view_grid>(g, 3.39f);
  EXPECT_TRUE(old->use_functions);  // the new element's value
  EXPECT_TRUE(old->fill_color.empty());
}

// The grid's columns are 3000 / 10 = 300 units apart, starting at 1000. A left edge of 1140 is
// nearer to 1000 and 1160 is nearer to 1300, since the middle lies at 1150.
TEST_F(TextShapeViews, GridIsTheRasterOfTextElements) {
  view_grid g;
  g.left = 1000;
  g.width = 3000;
  g.sectors_x_ = 10;
  g.top = 0;
  g.height = 1000;
  g.sectors_y_ = 10;
  text_view a, b;
  a.left = 1140;
  b.left = 1160;
  a.snap_to_grid(g);
  b.snap_to_grid(g);
  EXPECT_EQ(a.left, 1000);
  EXPECT_EQ(b.left, 1300);
}

TEST_F(TextShapeViews, GradientSlices) {
  color_gradient_vertical v;
  v.left = 0;
  v.top = 0;
  v.width = 1000;
  v.height = 10000;  // 1000 px high
  v.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 200u);
  // Slices start 6 px apart but are 10 px high, so each overlaps the next by 4 px and no gap can
  // show. The last one starts at 199 * 6 = 1194.
  EXPECT_EQ(r[1].y1 - r[0].y1, 6);
  EXPECT_EQ(r[0].y2 - r[0].y1, 10);
  EXPECT_EQ(r[199].y1, 1194);
  EXPECT_EQ(r[0].brush.color, make_rgb(255, 255, 255));
  EXPECT_EQ(r[199].brush.color, make_rgb(128, 128, 128));
  // About halfway from 255 down to 128: the middle is 191.5, of which 191 is kept.
  EXPECT_EQ(v.slice_colour(100), make_rgb(191, 191, 191));
}

TEST_F(TextShapeViews, BeamFrontsFromFormulas) {
  beam b;
  b.left = 0;
  b.top = 0;
  b.width = 10000;
  b.height = 10000;
  b.angle_formula = "0";
  b.draw(canvas);
  EXPECT_EQ(canvas.count(primitive_kind::line), 12u);  // trunc(5000 / 400)
  // Fronts of length `size` (200 units = 20 px) across a vertical beam.
  const auto l = canvas.of_kind(primitive_kind::line)[0];
  EXPECT_EQ(std::abs(l.x2 - l.x1), 20);
  EXPECT_EQ(l.y1, l.y2);
  // A formula that cannot be read does not stop the drawing: size falls to 1 and wavelength to 4.
  b.size_formula = "((";
  b.wavelength_formula = "((";
  canvas.clear();
  b.draw(canvas);
  EXPECT_FLOAT_EQ(b.size, 1.0f);
  EXPECT_FLOAT_EQ(b.wavelength, 4.0f);
  // The wavelength is the distance between fronts, so zero gives no usable step and must be
  // handled apart.
  b.wavelength_formula = "0";
  canvas.clear();
  b.draw(canvas);  // no fronts, no hang
  EXPECT_EQ(canvas.count(primitive_kind::line), 0u);
}

TEST_F(TextShapeViews, LightSourceHousingAndGoniometerSetups) {
  light_source s;
  s.left = 0;
  s.top = 0;
  s.width = 10000;
  s.height = 10000;
  s.angle_formula = "0";
  s.draw(canvas);
  const auto housing = canvas.of_kind(primitive_kind::polygon);
  ASSERT_EQ(housing.size(), 1u);
  // Pixel y grows downwards and the centre is at 500, so smaller values are above it. At angle 0
  // the beam leaves the housing straight down.
  for (const auto& p : housing[0].points) EXPECT_LE(p.y, 500);  // above the centre
  for (const auto& l : canvas.of_kind(primitive_kind::line)) EXPECT_GE(l.y1, 500);  // beam below

  goniometer g;
  g.setup_definition = "SHINY";
  g.draw(canvas);
  // The canvas already holds the light source and a first goniometer, so the lines are counted on
  // surfaces of their own.
  recording_surface shiny;
  g.draw(shiny);
  recording_surface lower;
  // The definition is matched without regard to case; one that is not known draws nothing at all.
  g.setup_definition = "shiny";
  g.draw(lower);
  EXPECT_EQ(shiny.count(primitive_kind::line), lower.count(primitive_kind::line));
  EXPECT_EQ(shiny.count(primitive_kind::line), 25u + 25u + 25u);
  g.setup_definition = "other";
  recording_surface none;
  g.draw(none);
  EXPECT_EQ(none.items().size(), 0u);
}

TEST_F(TextShapeViews, ShapeRecordsRoundTrip) {
  goniometer g;
  g.setup_definition = "Shiny";
  // Formulas are stored as text and not as their result, so this must come back as "30+5" and not
  // as 35.
  g.detector_angle_formula = "30+5";
  auto gb = reloaded<goniometer>(g);
  EXPECT_EQ(gb->setup_definition, "Shiny");
  EXPECT_EQ(gb->detector_angle_formula, "30+5");
  detector d;
  d.housing_size_formula = "7";
  d.wavelength = 123;
  auto db = reloaded<detector>(d);
  EXPECT_EQ(db->housing_size_formula, "7");
  EXPECT_FLOAT_EQ(db->wavelength, 123);
  polygon p;
  p.n = 3;
  p.x_a = {1, 2, 3};
  p.y_a = {4, 5, 6};
  auto pb = reloaded<polygon>(p);
  EXPECT_EQ(pb->x_a, p.x_a);
  EXPECT_EQ(pb->y_a, p.y_a);
  rectangle r;
  r.brush_color = make_rgb(1, 2, 3);
  r.pen_size = 4;
  auto rb = reloaded<rectangle>(r);
  EXPECT_EQ(rb->brush_color, r.brush_color);
  EXPECT_EQ(rb->pen_size, 4);
}

TEST_F(TextShapeViews, PlateauAndPolygonGeometry) {
  plateau p;
  p.left = 0;
  p.top = 0;
  p.width = 10000;
  p.height = 10000;
  p.draw(canvas);
  const auto faces = canvas.of_kind(primitive_kind::polygon);
  ASSERT_EQ(faces.size(), 5u);
  // Faces are recorded in drawing order, so index 4 is painted last, over the other four.
  EXPECT_EQ(faces[4].brush.color, make_rgb(0, 0, 255));
  EXPECT_EQ(faces[4].points[0], (pixel_point{8, 5}));
  EXPECT_EQ(faces[4].points[2], (pixel_point{995, 995}));
  polygon poly;
  poly.left = 1000;
  poly.top = 1000;
  poly.width = 2000;
  poly.height = 4000;
  recording_surface c2;
  poly.draw(c2);
  const auto pg = c2.of_kind(primitive_kind::polygon);
  ASSERT_EQ(pg.size(), 1u);
  // A new polygon has four corners given as fractions of its cell, here 200 x 400 px at (100,
  // 100). The third, (1, 0), becomes 100 + 1 * 200 and 100 + 0 * 400, that is (300, 100).
  EXPECT_EQ(pg[0].points, (std::vector<pixel_point>{{100, 300}, {100, 500}, {300, 100}, {300, 300}}));
}

}  // namespace

namespace {
// The headless interaction with scripted answers for one test.
struct scripted_answers {
  // Installs the headless service and keeps the one it replaces.
  scripted_answers() {
    ui = &install_headless(&previous);
  }
  // Puts the former service back, also when a failed ASSERT leaves the test early.
  ~scripted_answers() { set_user_interaction_service(std::move(previous)); }
  // Not owned here; valid only while the headless service is installed, that is during the life of
  // this struct.
  headless_interaction* ui = nullptr;
  std::unique_ptr<user_interaction> previous;
};
}  // namespace

TEST_F(TextShapeViews, OnlyTheFirstWrittenLineIsBold) {
  lines_view l;
  l.left = 0;
  l.top = 0;
  l.width = 1000;  // W = 100 px
  l.height = 200;  // 20 px lines
  l.first_line_bold = true;
  // Wrapped and unwrapped lines are both tried, since each must limit the bold font to the first
  // output line. "abc def ghi" needs 110 px of the 100, hence three texts with wrapping and two
  // without.
  for (bool wrap : {true, false}) {
    canvas.clear();
    l.auto_word_wrap = wrap;
    // Wrapped, the first source line gives two output lines; only the first is bold.
    l.the_text = {"abc def ghi", "x"};
    l.draw(canvas);
    const auto t = canvas.of_kind(primitive_kind::text);
    ASSERT_EQ(t.size(), wrap ? 3u : 2u);
    EXPECT_TRUE(t[0].font.bold) << wrap;
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_FALSE(t[i].font.bold) << wrap << " line " << i;
  }
  // Without the flag nothing is bold, also after a bold drawing on the same surface.
  canvas.clear();
  l.first_line_bold = false;
  l.draw(canvas);
  for (const auto& t : canvas.of_kind(primitive_kind::text)) EXPECT_FALSE(t.font.bold);
}

TEST_F(TextShapeViews, ColourDialogsOfRectanglesShapesAndGridCells) {
  scripted_answers a;
  // Fill, then outline; a cancelled fill asks nothing more.
  rectangle r;
  // Answers are colour numbers in decimal with red in the lowest byte: 255 is red, 65280 (255 *
  // 256) green and 16711680 (255 * 65536) blue.
  a.ui->queue_answer("255");
  a.ui->queue_answer("65280");
  r.edit();
  EXPECT_EQ(r.brush_color, make_rgb(255, 0, 0));
  EXPECT_EQ(r.pen_color, make_rgb(0, 255, 0));
  a.ui->clear_log();
  a.ui->queue_answer("<cancel>");
  r.edit();
  EXPECT_EQ(r.brush_color, make_rgb(255, 0, 0));
  EXPECT_EQ(r.pen_color, make_rgb(0, 255, 0));
  EXPECT_EQ(a.ui->log().size(), 1u);  // the outline is not asked
  a.ui->clear_log();
  // The plateau asks one colour only.
  plateau p;
  a.ui->queue_answer("16711680");
  p.edit();
  EXPECT_EQ(p.brush_color, make_rgb(0, 0, 255));
  EXPECT_EQ(a.ui->log().size(), 1u);
  // A beam asks both colours, then its four formulas in order.
  beam b;
  // In order: fill, outline, size, angle, beam length, wavelength. Cancelling one formula skips
  // only that formula, whereas a cancelled fill colour ends a rectangle's dialog.
  for (const char* answer : {"1", "2", "3*2", "30", "<cancel>", "5"}) a.ui->queue_answer(answer);
  b.edit();
  EXPECT_EQ(b.brush_color, 1u);
  EXPECT_EQ(b.pen_color, 2u);
  EXPECT_EQ(b.size_formula, "3*2");
  EXPECT_EQ(b.angle_formula, "30");
  EXPECT_EQ(b.beam_length_formula, "50");  // cancelled: the formula stays
  EXPECT_EQ(b.wavelength_formula, "5");
  // A grid cell takes its colour from the colour dialog at the pasted point.
  view_grid g;
  g.use_functions = false;
  g.left = 0;
  g.top = 0;
  g.width = 2000;  // 200 px, two columns of 100 px
  g.height = 1000;
  g.sectors_x_ = 2;
  g.sectors_y_ = 1;
  a.ui->queue_answer("123456");
  // The point is in pixels: x = 150 lies in the second of two 100 px columns, y = 50 in the only
  // row. The grid had no colour table yet, so one is made with the other cell black.
  g.paste_action(150, 50);
  ASSERT_EQ(g.fill_color.size(), 2u);
  EXPECT_EQ(g.fill_color[1][0], 123456u);
  EXPECT_EQ(g.fill_color[0][0], 0u);
  // Outside the grid nothing is asked.
  a.ui->clear_log();
  // The grid ends at 200 px, so x = 250 hits no cell.
  g.paste_action(250, 50);
  EXPECT_TRUE(a.ui->log().empty());
}
