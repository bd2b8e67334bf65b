/*
 * Tests a page of view elements, TView_list: creating, drawing, clicking, storing, importing,
 * scripting and snapping its elements, plus the form in which page passwords are kept. Most tests
 * share a fixture that builds a new page and a fake engine, fills the page through new_item, and
 * then checks the page, the engine's counters or the message log. Storing and loading go through
 * byte streams in memory, and a load needs the global file_object_version set first, because the
 * reader takes the stream's generation from there. Pixel factors, file generation and the user
 * interface are global state, so a test sets what it depends on before acting.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders.h"
#include "core/generations.h"
#include "core/recording_surface.h"
#include "core/tests/stream_test_support.h"
#include "core/user_interaction.h"
#include "views/tests/view_test_support.h"
#include "views/view_page.h"

namespace {

class ViewPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The types must be registered before the first new_item call, since elements are created by
    // type name and the tests cast the result without checking it.
    register_test_view_types();
    // Half a pixel per page unit, so a click at pixel 1250 lands on page unit 2500.
    pixel_factor_x = pixel_factor_y = 0.5f;
    page.the_boss = &engine;
    // The user interface object is shared between tests; clearing its log lets logged() find only
    // messages of the current one.
    ui().clear_log();
  }
  // Appends an element in page units, which are hundredths of the numbers typed in the grid or in
  // commands. The default rectangle spans 1000 to 3000 both ways, so default elements cover each
  // other fully.
  test_element* add(const std::string& name, int l = 1000, int t = 1000, int w = 2000, int h = 2000) {
    auto* e = static_cast<test_element*>(page.new_item("Test element"));
    e->name = name;
    e->left = l;
    e->top = t;
    e->width = w;
    e->height = h;
    return e;
  }
  // Writes the page as a file of the given generation. The override covers only this call, so a
  // caller that loads the bytes has to set file_object_version itself.
  std::vector<std::uint8_t> store(float generation = current_object_generation) {
    generation_override g(generation);
    object_stream s;
    page.store_config(s);
    return s.take_bytes();
  }
  std::vector<std::string> names(const TView_list& p) {
    std::vector<std::string> n;
    for (int i = 0; i < p.element_count(); ++i) n.push_back(p.element(i)->name);
    return n;
  }
  // Declared before the page so that it is destroyed after it; the page and its elements hold
  // pointers to this engine.
  fake_engine engine;
  TView_list page{"Overview"};
};

TEST_F(ViewPage, NewPageDefaults) {
  EXPECT_EQ(page.x_size, 297.0f);
  EXPECT_EQ(page.y_size, 210.0f);
  EXPECT_NEAR(page.aspect_ratio, 1.4142857f, 1e-6);
  EXPECT_EQ(page.scaling_mode, 0);
  EXPECT_TRUE(page.password.empty());
  EXPECT_FALSE(page.draw_with_comments);
  EXPECT_EQ(page.column_name(7), "Type");
}

TEST_F(ViewPage, FactoryCompareRules) {
  // This type is found in spite of the lower case, whereas "test element" below is refused: the
  // tolerance does not extend to each type name.
  EXPECT_NE(page.new_item("presentation control"), nullptr);
  EXPECT_EQ(page.element(0)->type_name(), "Presentation control");
  EXPECT_EQ(page.new_item("test element"), nullptr);
  EXPECT_TRUE(logged("View controller warning: Object of type test element could not be created!"));
  // A line of dashes creates nothing, and the refused names leave no empty entry behind, so the
  // count stays at 1.
  EXPECT_EQ(page.new_item("--------------------"), nullptr);
  EXPECT_EQ(page.element_count(), 1);
  auto* e = page.new_item("Field view");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(static_cast<generic_view*>(e)->the_boss, &engine);
}

TEST_F(ViewPage, GridCells) {
  for (int i = 0; i < 7; ++i) add("E" + std::to_string(i));
  // Row 0 is the header, so row 7 shows the element at index 6, named E6. Cells are read as row,
  // column, and the row number is padded to three characters.
  EXPECT_EQ(page.cell_name(7, 0), "  7");
  EXPECT_EQ(page.cell_name(7, 1), "E6");
  EXPECT_EQ(page.cell_name(1, 2), "10");
  EXPECT_EQ(page.cell_name(1, 7), "Test element");
  // Here the column comes first: column 2 of row 1 is the left edge of element 0, and 12.5 is
  // stored as 1250.
  page.gridSetEditText(2, 1, "12.5");
  EXPECT_EQ(page.element(0)->left, 1250);
  EXPECT_TRUE(page.data_changed);
}

TEST_F(ViewPage, DrawingInListOrderAndClickToTheTopmost) {
  auto* a = add("A");
  auto* b = add("B", 2000, 2000);
  recording_surface s;
  page.draw(s);
  ASSERT_EQ(s.items().size(), 2u);
  EXPECT_EQ(s.items()[0].x1, 1000);
  EXPECT_EQ(s.items()[1].x1, 2000);
  page.object_click(1250, 1250, false);  // in the overlap (page units 2500)
  EXPECT_EQ(a->clicks, 0);
  EXPECT_EQ(b->clicks, 1);
  EXPECT_EQ(engine.plots, 1);
  EXPECT_EQ(engine.view_object_name_label, "");  // not a plotting element
  // Empty page area: nothing happens.
  page.object_click(4000, 4000, false);
  // Pixel 4000 is page unit 8000, beyond B, which ends at 4000.
  EXPECT_EQ(engine.plots, 1);
  // While fitting: the click arrives but nothing is recalculated.
  engine.is_fitting = true;
  // Pixel 600 is page unit 1200, inside A (1000 to 3000) but before B, which starts at 2000.
  page.object_click(600, 600, false);
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(engine.plots, 1);
}

TEST_F(ViewPage, RoundTripKeepsElementsAndSettings) {
  add("First", 10, 20, 30, 40)->extra = 1;
  add("Second")->comment = "note";
  page.new_item("Field view");
  page.scaling_mode = 2;
  page.x_size = 100;
  page.y_size = 50;
  page.draw_with_comments = true;
  page.password = page_password_form("secret");
  page.col_widths[7] = 123;
  const auto bytes = store();

  TView_list back("x");
  back.the_boss = &engine;
  file_object_version = current_object_generation;
  object_stream s(bytes);
  back.load_config(s);
  // Reaching the end shows that the reader consumes exactly what the writer produced; a field
  // added to only one of them would shift everything after it.
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(back.object_name, "Overview");
  EXPECT_EQ(back.original_name, "Overview");
  // The third element was given no name, so it comes back with the default one.
  EXPECT_EQ(names(back), (std::vector<std::string>{"First", "Second", "Dummy name"}));
  EXPECT_EQ(back.element(0)->left, 10);
  EXPECT_EQ(back.element(0)->height, 40);
  EXPECT_EQ(static_cast<test_element*>(back.element(0))->extra, 1);
  EXPECT_EQ(back.element(1)->comment, "note");
  EXPECT_EQ(back.element(2)->type_name(), "Field view");
  // Loaded elements must belong to the page that loaded them, not to the one that was stored.
  EXPECT_EQ(back.element(2)->owner, &back);
  EXPECT_EQ(back.scaling_mode, 2);
  // Follows from the stored sizes, 100 / 50 = 2; the test sets no ratio itself.
  EXPECT_EQ(back.aspect_ratio, 2.0f);
  EXPECT_TRUE(back.draw_with_comments);
  EXPECT_EQ(back.col_widths[7], 123);
  EXPECT_EQ(back.col_count, 8);
  EXPECT_TRUE(page_password_matches(back.password, "secret"));
  EXPECT_FALSE(page_password_matches(back.password, "Secret"));
  EXPECT_EQ(back.password.find("secret"), std::string::npos);
}

// Generation 2.5 carries the elements but not the page settings. The loading page therefore keeps
// its defaults, and the reader must skip those fields for the stream to end where expected.
TEST_F(ViewPage, OldGenerationHasNoPageSettings) {
  add("Only");
  page.scaling_mode = 1;
  page.x_size = 10;
  page.draw_with_comments = true;
  page.password = page_password_form("pw");
  const auto bytes = store(2.5f);
  TView_list back("x");
  file_object_version = 2.5f;
  object_stream s(bytes);
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(back.element_count(), 1);
  EXPECT_EQ(back.scaling_mode, 0);
  EXPECT_EQ(back.x_size, 297.0f);
  EXPECT_FALSE(back.draw_with_comments);
  EXPECT_TRUE(back.password.empty());
}

TEST_F(ViewPage, PlainStoredPasswordIsAccepted) {
  // An older file holds the password as plain text.
  page.password = "plain";
  const auto bytes = store();
  TView_list back("x");
  file_object_version = current_object_generation;
  object_stream s(bytes);
  back.load_config(s);
  EXPECT_NE(back.password, "plain");
  // verify_password takes its input from the user interface, so the answer has to be queued before
  // the call.
  ui().queue_answer("plain");
  EXPECT_TRUE(back.verify_password());
  ui().queue_answer("wrong");
  EXPECT_FALSE(back.verify_password());
}

// Loading is all or nothing: a failure at whatever point must leave the name and elements the page
// had before.
TEST_F(ViewPage, UnknownTypeOrShortStreamLeavesThePageAsItWas) {
  add("Kept");
  TView_list other("Other");
  other.new_item("Test element");
  other.new_item("Test element");
  {
    generation_override g(current_object_generation);
    object_stream s;
    other.store_config(s);
    auto bytes = s.take_bytes();
    // Rename the second element's type to one nobody knows.
    const std::string known = "Test element";
    // The second pass starts one byte after the first match, so found ends at the second
    // occurrence. The first element stays readable, which makes the load fail only after part of
    // the list has been read.
    std::size_t at = 0, found = 0;
    for (int k = 0; k < 2; ++k) {
      found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), known.begin(), known.end()) -
              bytes.begin();
      at = found + 1;
    }
    // Replacing one letter keeps the length of the name, so the stream stays well formed and only
    // the type lookup can fail.
    bytes[found] = 'X';
    file_object_version = current_object_generation;
    object_stream in(bytes);
    try {
      page.load_config(in);
      FAIL() << "an unknown type must fail the load";
    } catch (const stream_error& e) {
      EXPECT_NE(std::string(e.what()).find("Xest element"), std::string::npos);
    }
  }
  EXPECT_EQ(page.object_name, "Overview");
  EXPECT_EQ(names(page), std::vector<std::string>{"Kept"});
  // Every truncation fails cleanly too.
  const auto full = [&] {
    // The lambda confines the override to the writing, so it has ended before the loads below.
    generation_override g(current_object_generation);
    object_stream s;
    other.store_config(s);
    return s.take_bytes();
  }();
  // Cuts at 0, 7, 14 and so on, all shorter than the full stream, so no pass sees a complete file.
  for (std::size_t cut = 0; cut < full.size(); cut += 7) {
    std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    file_object_version = current_object_generation;
    object_stream in(part);
    EXPECT_THROW(page.load_config(in), stream_error) << cut;
    EXPECT_EQ(names(page), std::vector<std::string>{"Kept"});
  }
}

TEST_F(ViewPage, ItemsImportedAboveTheSelectedElementKeepTheirOrder) {
  TView_list source("S");
  for (const char* n : {"X", "Y", "Z"}) static_cast<generic_view*>(source.new_item("Test element"))->name = n;
  const auto file = source.items_file_bytes();
  for (const char* n : {"A", "B", "C"}) add(n);
  // Grid rows count from 1, so row 2 selects B and the imported items go between A and B.
  page.grid_row = 2;
  ASSERT_TRUE(page.import_items_bytes(file, import_placement::above_selected));
  EXPECT_EQ(names(page), (std::vector<std::string>{"A", "X", "Y", "Z", "B", "C"}));
  page.grid_row = 1;
  ASSERT_TRUE(page.import_items_bytes(file, import_placement::below_selected));
  EXPECT_EQ(names(page)[1], "X");
  ASSERT_TRUE(page.import_items_bytes(file, import_placement::at_top));
  EXPECT_EQ(names(page)[0], "X");
  // Three own elements and three imports of three make 12; the header adds the thirteenth grid
  // row.
  EXPECT_EQ(page.element_count(), 12);
  EXPECT_GE(page.row_count, 13);
}

TEST_F(ViewPage, NewerOrDamagedElementFilesAddNothing) {
  add("A");
  TView_list source("S");
  source.new_item("Test element");
  auto file = source.items_file_bytes();
  std::vector<std::uint8_t> newer;
  {
    // Written under generation 9, the file claims to be newer than the program, which is refused
    // with a logged error.
    generation_override g(9.0f);
    newer = source.items_file_bytes();
  }
  EXPECT_FALSE(page.import_items_bytes(newer, import_placement::at_bottom));
  EXPECT_TRUE(logged("Error: Object version in file younger than program version!"));
  // One missing byte at the end is enough to reject the file, and no element read before it may
  // remain on the page.
  file.pop_back();
  EXPECT_FALSE(page.import_items_bytes(file, import_placement::at_bottom));
  EXPECT_EQ(page.element_count(), 1);
}

TEST_F(ViewPage, ElementFilesOnDiskAndDuplication) {
  add("A", 11, 22, 33, 44)->extra = 99;
  add("B");
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("views_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string items = (folder / "items.vwi").string();
  const std::string single = (folder / "single.vwi").string();
  ASSERT_TRUE(page.export_items(items));
  ASSERT_TRUE(page.export_item(0, single));
  EXPECT_TRUE(page.import_items(items, import_placement::at_bottom));
  EXPECT_TRUE(page.append_items(single));
  EXPECT_EQ(names(page), (std::vector<std::string>{"A", "B", "A", "B", "A"}));
  std::filesystem::remove_all(folder);

  page.grid_row = 1;
  page.duplicate_item();
  auto* copy = static_cast<test_element*>(page.element(page.element_count() - 1));
  EXPECT_EQ(copy->name, "A");
  EXPECT_EQ(copy->left, 11);
  EXPECT_EQ(copy->height, 44);
  // A field specific to the element's type has to survive duplication, not just the common
  // position and size.
  EXPECT_EQ(copy->extra, 99);
}

// A command addresses each element whose name matches without regard to case, so "Logo" hides both
// "logo" and "LOGO".
TEST_F(ViewPage, ScriptCommandsByName) {
  auto* a = add("logo");
  auto* b = add("LOGO");
  auto* c = add("Other");
  page.process_object_command("view object command, Logo, hide");
  EXPECT_FALSE(a->visible);
  EXPECT_FALSE(b->visible);
  EXPECT_TRUE(c->visible);
  page.process_object_command("view object command, Logo, Show");  // the word is compared exactly
  EXPECT_FALSE(a->visible);
  page.process_object_command("view object command, logo, show");
  EXPECT_TRUE(a->visible);
  page.process_object_command("view object command, logo, width, 25");
  EXPECT_EQ(a->width, 2500);
  // Text that is not a number leaves the position as it was.
  page.process_object_command("view object command, logo, left, abc");
  EXPECT_EQ(a->left, 1000);
  page.process_object_command("view object command, other, set string, one, two");
  EXPECT_EQ(c->string_a, "one");
  EXPECT_EQ(c->string_b, "two");
}

TEST_F(ViewPage, SlidesStepToTheTarget) {
  auto* a = add("logo");
  a->the_boss = nullptr;  // no engine: no redraw and no pause
  // The arguments are start, end and number of steps; the slide finishes on the end value, 20,
  // stored as 2000.
  page.process_object_command("view object command, logo, slide top, 80, 20, 3");
  EXPECT_EQ(a->top, 2000);
  a->left = 777;
  // A step count of zero or less moves nothing, not even to the start or end value.
  page.process_object_command("view object command, logo, slide left, 10, 50, 0");
  page.process_object_command("view object command, logo, slide left, 10, 50, -2");
  EXPECT_EQ(a->left, 777);
  // With the engine every step redraws.
  a->the_boss = &engine;
  page.process_object_command("view object command, logo, slide left, 10, 50, 4");
  EXPECT_EQ(a->left, 5000);
  // One redraw for each of the four steps. The earlier slides added none although the page had its
  // engine, so the element's own pointer decides.
  EXPECT_EQ(engine.plots, 4);
}

// Unlike the script commands, object_command stops at the first match and reports whether it found
// one; broadcast also reaches the second element.
TEST_F(ViewPage, ObjectCommandReachesTheFirstElementOnly) {
  auto* a = add("Target");
  auto* b = add("target");
  EXPECT_TRUE(page.object_command("TARGET", "go"));
  EXPECT_EQ(a->commands.size(), 1u);
  EXPECT_TRUE(b->commands.empty());
  EXPECT_FALSE(page.object_command("none", "go"));
  page.broadcast("hello");
  EXPECT_EQ(b->broadcasts, std::vector<std::string>{"hello"});
}

TEST_F(ViewPage, LabelsByExactNameAndPicturesByKind) {
  auto* label = static_cast<test_label*>(page.new_item("Test label"));
  label->name = "Title";
  // Shares its name with the picture and stands earlier in the list, so the picture calls below
  // would hit it if they looked at names alone.
  auto* text = add("Pic");
  auto* picture = static_cast<test_picture*>(page.new_item("Metafile view"));
  picture->name = "Pic";
  // Labels need the exact case, whereas the picture calls accept "pic" and "PIC" for "Pic".
  page.set_label("title", "no");
  EXPECT_EQ(label->text, "");
  page.set_label("Title", "yes");
  EXPECT_EQ(label->text, "yes");
  page.paste("pic");
  EXPECT_EQ(picture->pastes, 1);
  page.hide_bitmap("Pic");
  EXPECT_FALSE(picture->visible);
  EXPECT_TRUE(text->visible);
  page.import_image("PIC", "a.emf");
  EXPECT_EQ(picture->file, "a.emf");
}

TEST_F(ViewPage, ElementsSnapToTheNearestEarlierGrid) {
  auto* before = add("before", 1001, 1001, 100, 100);
  auto* g1 = static_cast<test_grid*>(page.new_item("Test grid"));
  g1->left = 0;
  g1->top = 0;
  g1->width = 1000;
  g1->height = 1000;
  g1->sx = g1->sy = 10;  // cells of 100
  auto* between = add("between", 1234, 1234, 1000, 1000);
  auto* g2 = static_cast<test_grid*>(page.new_item("Test grid"));
  g2->left = 0;
  g2->top = 0;
  g2->width = 1000;
  g2->height = 1000;
  g2->sx = g2->sy = 4;  // cells of 250
  auto* after = add("after", 1234, 1234, 1000, 1000);
  // An element snaps to the closest grid before it in the list. "before" has none and stays;
  // "between" uses cells of 1000 / 10 = 100, taking 1234 to 1200; "after" uses cells of 1000 / 4 =
  // 250, taking 1234 to 1250. The whole pass redraws once.
  page.snap_to_grids();
  EXPECT_EQ(before->left, 1001);
  EXPECT_EQ(between->left, 1200);
  EXPECT_EQ(after->left, 1250);
  EXPECT_EQ(engine.plots, 1);
}

TEST_F(ViewPage, KeyboardFocusAmongActiveGrids) {
  auto* a = static_cast<test_active_grid*>(page.new_item("Test active grid"));
  add("plain");
  auto* b = static_cast<test_active_grid*>(page.new_item("Test active grid"));
  auto* c = static_cast<test_active_grid*>(page.new_item("Test active grid"));
  // The search skips elements that are not active grids and wraps at the end of the list, so c
  // leads back to a.
  page.find_next_active_grid(b);
  EXPECT_EQ(engine.active, c);
  EXPECT_TRUE(c->has_keyboard_focus);
  EXPECT_FALSE(b->has_keyboard_focus);
  page.find_next_active_grid(c);
  EXPECT_EQ(engine.active, a);
  EXPECT_TRUE(a->has_keyboard_focus);
  page.find_first_active_grid();
  // The search settles on the last active grid in the list, not on a, which was created first.
  EXPECT_EQ(engine.active, c);
  TView_list empty("E");
  empty.the_boss = &engine;
  const int plots = engine.plots;
  // With no grid to choose, the engine keeps its active one but still redraws once.
  empty.find_next_active_grid(nullptr);
  EXPECT_EQ(engine.active, c);
  EXPECT_EQ(engine.plots, plots + 1);
}

TEST_F(ViewPage, ModeEntries) {
  // apply_mode returns the message to show, or an empty string on success. Entries are checked
  // before anything is applied, so the mode is still 0 after both failures.
  EXPECT_EQ(page.apply_mode(1, "100", "0", false), "Numbers must be different from 0. Try again!");
  EXPECT_EQ(page.apply_mode(1, "1,5", "2", false), "1,5 could not be converted to a number. Try again!");
  EXPECT_EQ(page.scaling_mode, 0);
  EXPECT_EQ(page.apply_mode(1, "0", "2", true), "");
  // The ratio is the first number over the second: 0 / 2 = 0.
  EXPECT_EQ(page.aspect_ratio, 0.0f);
  EXPECT_EQ(page.scaling_mode, 1);
  EXPECT_TRUE(page.draw_with_comments);
}

TEST_F(ViewPage, PositionFormulaDialog) {
  auto* a = add("A");
  page.grid_row = 1;
  const auto errors = page.set_position_formulas("50", "", "2*(", "");
  EXPECT_EQ(errors, std::vector<std::string>{"Error processing the expression 2*("});
  // A faulty formula is reported but kept as typed; empty entries raise no error.
  EXPECT_EQ(a->top_formula, "2*(");
  // Evaluation happens here: "50" moves the left edge to 5000, while the broken formula leaves the
  // top at 1000.
  page.process_automation_step(0.0, 0, 0);
  EXPECT_EQ(a->left, 5000);
  EXPECT_EQ(a->top, 1000);
}

TEST(PagePassword, OneWayForm) {
  EXPECT_TRUE(page_password_matches("old clear text", "old clear text"));  // older files
  EXPECT_FALSE(page_password_matches("old clear text", "other"));
  const std::string form = page_password_form("pw");
  EXPECT_NE(page_password_form("pw"), form);  // salted
  EXPECT_TRUE(page_password_matches(form, "pw"));
  // An empty password has an empty form, which is also what a new page holds.
  EXPECT_TRUE(page_password_form("").empty());
  // A typed password that looks like a stored form is hashed like any other,
  // so the lock it makes opens with that very text.
  const std::string twice = page_password_form(form);
  EXPECT_NE(twice, form);
  EXPECT_TRUE(page_password_matches(twice, form));
  EXPECT_FALSE(page_password_matches(twice, "pw"));
  // Read from a file: a stored form stays, a clear text is hashed.
  EXPECT_EQ(page_password_stored_form(form), form);
  EXPECT_TRUE(page_password_matches(page_password_stored_form("clear"), "clear"));
}

// The two functions refuse differently: page_password_stored_form throws a stream_error that names
// the cause, while page_password_matches simply returns false.
TEST(PagePassword, StoredFormWithTooManyRoundsIsRefusedWithItsMessage) {
  // A crafted file asks for ten million rounds: refused before any hashing.
  const std::string crafted = "pbkdf2-sha256$10000000$" + std::string(32, 'a') + "$" + std::string(64, 'b');
  try {
    page_password_stored_form(crafted);
    FAIL() << "accepted";
  } catch (const stream_error& e) {
    EXPECT_NE(std::string(e.what()).find("hash rounds"), std::string::npos);
  }
  EXPECT_FALSE(page_password_matches(crafted, "anything"));
}

}  // namespace
