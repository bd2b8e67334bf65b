/*
 * Checks two kinds of object list, nv_generic_list and the form-based Tgeneric_list, through their
 * in-memory byte form, real files and grid calls. Two small model classes stand in for list items:
 * one adds a number to its record, the other ends it with a text. The fixture registers the number
 * class once, so that a list can create it by type name, both in new_item and while loading.
 * Expected sizes are added up field by field, so a changed record layout shows as a wrong byte
 * count. Tests of refused input also check that the target keeps its earlier content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/generic_list.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

// A model class with a field of its own behind the root part.
class counter_object : public nv_generic_vexor_object {
 public:
  // type_spec has to equal the name registered in SetUpTestSuite: the list stores a type name
  // before each item's record and creates the item again from it.
  explicit counter_object(std::string name) : nv_generic_vexor_object(std::move(name)) { type_spec = "Test counter"; }
  // The root part goes first and the count behind it. load_config reads in the same order, as the
  // stream carries no field names that could put a different order right.
  void store_config(object_stream& s) override {
    nv_generic_vexor_object::store_config(s);
    s.write_i32(count);
  }
  void load_config(object_stream& s) override {
    nv_generic_vexor_object::load_config(s);
    count = s.read_i32();
  }
  // Refuses only the object that `uses` points to. With the initial null pointer it refuses
  // nothing, so items block a delete only where a test sets `uses`.
  bool delete_ok(vexor_object& object) override { return &object != uses; }
  std::int32_t count = 0;
  vexor_object* uses = nullptr;
};

// A model class whose record ends with a text (as formulas of many objects do).
class formula_object : public nv_generic_vexor_object {
 public:
  explicit formula_object(std::string name) : nv_generic_vexor_object(std::move(name)) { type_spec = "Test formula"; }
  void store_config(object_stream& s) override {
    nv_generic_vexor_object::store_config(s);
    save_string_to_stream(formula, s);
  }
  void load_config(object_stream& s) override {
    nv_generic_vexor_object::load_config(s);
    load_string_from_stream(formula, s);
  }
  std::string formula;
};

// Gives each test its own folder, an empty message log and the current generation. Tests that
// count messages rely on the cleared log, and tests that compare byte counts rely on the
// generation, which one test changes while it runs.
class Lists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registry is shared by all tests of the program, so the type is added once for the suite
    // and not in SetUp.
    object_types().add(nv_list_family, "Test counter",
                       [](const std::string& n) { return std::make_unique<counter_object>(n); });
  }
  void SetUp() override {
    dir_ = make_test_folder("lists");
    ui().clear_log();
    set_screen_size(1920, 1080);
    program_object_version = current_object_generation;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

std::vector<std::string> names(const object_list& l) {
  std::vector<std::string> out;
  for (const auto& item : l.the_list) out.push_back(item->object_name);
  return out;
}

// A list of named counters.
void fill(nv_generic_list& l, const std::vector<std::string>& item_names) {
  for (const auto& n : item_names) {
    // Row 0 means no selected item, so new_item appends and the items end up in the order of
    // item_names.
    l.grid_row = 0;
    // The static_cast holds because the factory registered for "Test counter" makes a
    // counter_object.
    auto* item = static_cast<counter_object*>(l.new_item("Test counter"));
    ASSERT_NE(item, nullptr);
    item->set_object_name(n);
    // The count is the length of the name, which gives each item a value that can be checked after
    // loading: "second" comes back with 6.
    item->count = static_cast<std::int32_t>(n.size());
  }
}

TEST_F(Lists, NewListStoresRootPartWidthsAndCount) {
  nv_generic_list l("L");
  object_stream s;
  l.store_config(s);
  // The root part is a 31-byte field, the name as a 4-byte length and 2 bytes per character, then
  // 19 bytes of fixed size. For "L" that is 31 + 6 + 19 = 56, and with three widths and the 16-bit
  // item count the list takes 70 bytes.
  const std::size_t root = 31 + (4 + 2) + 8 + 2 + 4 + 4 + 1;
  ASSERT_EQ(s.size(), root + 3 * 4 + 2);
  s.seek(root);
  EXPECT_EQ(s.read_i32(), 30);
  EXPECT_EQ(s.read_i32(), 100);
  EXPECT_EQ(s.read_i32(), 100);
  EXPECT_EQ(s.read_i16(), 0);
  nv_generic_list back("B");
  // A wrong row count set beforehand shows that loading works it out anew. An empty list has 2
  // rows, the header and one blank row; otherwise there is one row more than items.
  back.row_count = 7;
  s.seek(0);
  // load_config is called directly here, without a file header that would tell the generation, so
  // the test sets it.
  file_object_version = current_object_generation;
  back.load_config(s);
  EXPECT_EQ(back.row_count, 2);
  EXPECT_EQ(back.item_count(), 0);
  EXPECT_EQ(back.object_name, "L");
}

TEST_F(Lists, RoundTripAtCurrentAndOlderGenerations) {
  nv_generic_list l("Spectra");
  fill(l, {"first", "second"});
  // All three widths differ from the defaults 30, 100, 100, so the test can tell stored widths
  // from those a 2.12 file leaves at their defaults.
  l.col_widths = {31, 101, 99};
  struct gen_case {
    float generation;
    std::size_t size;
  };
  // "first" gives 31 + 14 + 19 = 64 bytes and "second" 66. Each item adds 31 bytes of type name in
  // front and 4 bytes of count behind, so the current file has 4 + 68 + 12 + 2 + 99 + 101 = 286
  // bytes. In the older generations the root part is 143 bytes whatever the name.
  const std::size_t item_root_current = 31 + (4 + 2 * 5) + 8 + 2 + 4 + 4 + 1;  // "first"
  const std::size_t item_root_current2 = 31 + (4 + 2 * 6) + 8 + 2 + 4 + 4 + 1;  // "second"
  const std::size_t list_root_current = 31 + (4 + 2 * 7) + 8 + 2 + 4 + 4 + 1;
  const gen_case cases[] = {
      {current_object_generation,
       4 + list_root_current + 12 + 2 + (31 + item_root_current + 4) + (31 + item_root_current2 + 4)},
      // 2.13: widths present, names as short strings, colour absent.
      {2.13f, 4 + 143 + 12 + 2 + 2 * (31 + 143 + 4)},
      // 2.12: no widths.
      {2.12f, 4 + 143 + 2 + 2 * (31 + 143 + 4)},
  };
  for (const auto& c : cases) {
    const std::string file = path("list.vx98");
    ASSERT_TRUE(l.save_for_generation(file, c.generation));
    EXPECT_EQ(fs::file_size(file), c.size) << c.generation;
    nv_generic_list back("x");
    ASSERT_TRUE(back.loadfromfile(file));
    EXPECT_EQ(back.object_name, "Spectra");
    EXPECT_EQ(names(back), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(static_cast<counter_object*>(back.the_list[1].get())->count, 6);
    EXPECT_EQ(back.the_list[0]->type_spec, "Test counter");
    EXPECT_EQ(back.row_count, 3);
    EXPECT_EQ(back.col_widths, c.generation >= 2.13f ? (std::vector<std::int32_t>{31, 101, 99})
                                                     : (std::vector<std::int32_t>{30, 100, 100}));
  }
}

TEST_F(Lists, NewItemPositionFollowsTheSelectedRow) {
  struct position_case {
    int grid_row;
    std::vector<std::string> expected;
  };
  // A selected row r puts the new item in front of item r - 1 of the_list: row 2 gives index 1,
  // between "a" and "b". Row 0 and a row behind the last item append.
  const position_case cases[] = {
      {2, {"a", "new", "b", "c"}},
      {1, {"new", "a", "b", "c"}},
      {3, {"a", "b", "new", "c"}},
      {0, {"a", "b", "c", "new"}},
      {5, {"a", "b", "c", "new"}},
  };
  for (const auto& c : cases) {
    nv_generic_list l("L");
    fill(l, {"a", "b", "c"});
    EXPECT_EQ(l.row_count, 4);
    l.grid_row = c.grid_row;
    l.new_item("Test counter")->object_name = "new";
    EXPECT_EQ(names(l), c.expected) << c.grid_row;
    EXPECT_EQ(l.row_count, 5);
  }
  nv_generic_list l("L");
  // An unknown type gives a null pointer and a warning, and the list stays empty. Callers have to
  // check the result before using it.
  EXPECT_EQ(l.new_item("No such type"), nullptr);
  EXPECT_EQ(l.item_count(), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Warning: Object of type No such type could not be created!");
  // The root types are known to the non-visual list under both names.
  EXPECT_NE(l.new_item("Vexor object"), nullptr);
  EXPECT_NE(l.new_item("Generic vexor object"), nullptr);
  // Items of the non-visual list get no owner, unlike those of the form-based list below.
  EXPECT_EQ(l.the_list[0]->owner, nullptr);
}

TEST_F(Lists, DeleteAskThroughTheOwnerChain) {
  nv_generic_list l("L");
  fill(l, {"a", "b", "c"});
  // Row 3 is "c", the last item. After the delete the selection moves up to row 2, so it still
  // lies on an item.
  l.grid_row = 3;
  l.delete_item();
  EXPECT_EQ(names(l), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(l.row_count, 3);
  EXPECT_EQ(l.grid_row, 2);
  // "a" uses "b": the list asks its items and refuses.
  static_cast<counter_object*>(l.the_list[0].get())->uses = l.the_list[1].get();
  l.grid_row = 2;
  l.delete_item();
  EXPECT_EQ(l.item_count(), 2);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Object could not be deleted!");
  // "a" points to "b" through `uses`, so its delete_ok answers false, and one refusal is enough
  // for the whole list. Nobody points to "a", so that one may go.
  EXPECT_FALSE(l.delete_ok(*l.the_list[1]));
  EXPECT_TRUE(l.delete_ok(*l.the_list[0]));
  nv_generic_list empty("E");
  // Without items there is nobody to object, so an empty list agrees, even for an object it does
  // not hold.
  EXPECT_TRUE(empty.delete_ok(*l.the_list[0]));
}

TEST_F(Lists, MoveUpAndDown) {
  nv_generic_list l("L");
  fill(l, {"a", "b", "c"});
  l.grid_row = 1;
  EXPECT_FALSE(l.move_item_up());
  l.grid_row = 3;
  EXPECT_FALSE(l.move_item_down());
  EXPECT_EQ(names(l), (std::vector<std::string>{"a", "b", "c"}));
  // The selection is still on row 3 after the two refused moves. "c" changes places with "b" and
  // the selection follows it to row 2.
  EXPECT_TRUE(l.move_item_up());
  EXPECT_EQ(l.grid_row, 2);
  EXPECT_EQ(names(l), (std::vector<std::string>{"a", "c", "b"}));
  l.grid_row = 1;
  EXPECT_TRUE(l.move_item_down());
  EXPECT_EQ(names(l), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(Lists, AppendAddsBehindAndTakesTheStoredName) {
  nv_generic_list stored("Stored list");
  fill(stored, {"n1", "n2"});
  const std::string file = path("append.vx98");
  ASSERT_TRUE(stored.savetofile(file));
  nv_generic_list l("Mine");
  fill(l, {"o1", "o2", "o3"});
  // append_action takes its file from configuration_filename, so this has to be set before the
  // call.
  l.configuration_filename = file;
  ASSERT_TRUE(l.append_action());
  EXPECT_EQ(names(l), (std::vector<std::string>{"o1", "o2", "o3", "n1", "n2"}));
  EXPECT_EQ(l.row_count, 6);
  EXPECT_EQ(l.object_name, "Stored list");
}

// The stored list with the type name of item k replaced.
std::vector<std::uint8_t> with_type_name(std::vector<std::uint8_t> bytes, std::size_t record_offset,
                                         const std::string& name) {
  // record_offset points at the 31-byte type name in front of an item's record. Clearing the whole
  // field first leaves no tail of the old name behind a shorter one; the new name must fit into
  // the 31 bytes.
  std::memset(bytes.data() + record_offset, 0, 31);
  std::memcpy(bytes.data() + record_offset, name.data(), name.size());
  return bytes;
}

TEST_F(Lists, BadFilesLeaveTheListAsItWas) {
  nv_generic_list source("Source");
  fill(source, {"s1", "s2"});
  const auto good = source.object_file_bytes();
  const std::size_t list_root = 31 + (4 + 2 * 6) + 8 + 2 + 4 + 4 + 1;
  // With "Source" the list root is 66 bytes, so the first record starts at 4 + 66 + 12 + 2 = 84.
  // The second follows after 31 + 58 + 4 bytes, at 177. A change of the record layout has to be
  // followed here, or the edits below hit other fields.
  const std::size_t first_record = 4 + list_root + 12 + 2;
  const std::size_t second_record = first_record + 31 + (31 + (4 + 4) + 8 + 2 + 4 + 4 + 1) + 4;

  std::vector<std::vector<std::uint8_t>> bad;
  // This case has to stay the first one: the checks for k == 0 and the file written from bad[0]
  // below depend on it. The unknown type is in the second item, so the first has already been read
  // when loading fails.
  bad.push_back(with_type_name(good, second_record, "Unknown gadget"));
  // Every proper prefix of the good file, from no byte at all to one byte short, has to be
  // refused.
  for (std::size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  auto huge = good;
  // The item count is the two bytes in front of the first record, low byte first. It now promises
  // 30000 items where the data holds two.
  huge[first_record - 2] = 0x30;  // 0x7530 = 30000 items
  huge[first_record - 1] = 0x75;
  bad.push_back(huge);
  auto negative = good;
  // Only the high byte changes. The low byte is still 2, so the count reads 0xFF02, which is -254
  // as a signed 16-bit number.
  negative[first_record - 1] = 0xFF;
  bad.push_back(negative);

  for (std::size_t k = 0; k < bad.size(); ++k) {
    nv_generic_list target("Target");
    fill(target, {"t1", "t2", "t3"});
    target.grid_row = 2;
    target.col_widths = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(target.read_object_file_bytes(bad[k], &error)) << k;
    EXPECT_EQ(target.object_name, "Target") << k;
    EXPECT_EQ(names(target), (std::vector<std::string>{"t1", "t2", "t3"})) << k;
    EXPECT_EQ(target.row_count, 4);
    EXPECT_EQ(target.grid_row, 2);
    EXPECT_EQ(target.col_widths, (std::vector<std::int32_t>{1, 2, 3}));
    if (k == 0) {
      EXPECT_NE(error.find("Unknown gadget"), std::string::npos) << error;
    }
  }
  // Through a real file the failure names the type once.
  const std::string file = path("bad.vx98");
  ASSERT_TRUE(save_file_atomically(file, bad[0]));
  nv_generic_list target("Target");
  EXPECT_FALSE(target.loadfromfile(file));
  // The reads from memory above reported through their error string and logged nothing, so the one
  // message here comes from loadfromfile.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("Warning: Object of type Unknown gadget could not be created!"), std::string::npos);
  // Appending the same file adds nothing.
  ui().clear_log();
  fill(target, {"t1"});
  target.configuration_filename = file;
  EXPECT_FALSE(target.append_action());
  EXPECT_EQ(names(target), std::vector<std::string>{"t1"});
  EXPECT_EQ(target.object_name, "Target");
}

// A file cut inside its last text is refused like any other short file: the
// object keeps its text instead of taking an empty or partial one.
TEST_F(Lists, FileCutInsideItsLastTextIsRefused) {
  for (const float generation : {current_object_generation, 3.0f}) {
    SCOPED_TRACE(generation);
    // Sources are written at program_object_version. It goes back to the current generation before
    // the first ASSERT, so a failure cannot leave the old one set.
    program_object_version = generation;
    formula_object source("f");
    source.formula = "2*x+sqrt(y)";
    const auto good = source.object_file_bytes();
    program_object_version = current_object_generation;
    // Cut 1 byte and 5 bytes from the end: both lie inside the text.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{5}}) {
      const std::string file = path("cut.vx98");
      // The text is the last field of the record, so cutting from the end damages nothing else.
      // All fields before it are complete, and the target must still take none of them.
      ASSERT_TRUE(save_file_atomically(file, std::vector<std::uint8_t>(good.begin(), good.end() - cut)));
      formula_object target("kept");
      target.formula = "x";
      EXPECT_FALSE(target.loadfromfile(file)) << cut;
      EXPECT_EQ(target.formula, "x") << cut;
      EXPECT_EQ(target.object_name, "kept") << cut;
    }
    formula_object whole("w");
    ASSERT_TRUE(whole.read_object_file_bytes(good));
    EXPECT_EQ(whole.formula, "2*x+sqrt(y)");
  }
}

TEST_F(Lists, ListTooLongForItsCountIsRefused) {
  nv_generic_list l("Long");
  l.the_list.reserve(32768);
  // The items go straight into the_list, since a test of the limit needs only their number.
  for (int i = 0; i < 32768; ++i) l.the_list.push_back(std::make_unique<nv_generic_vexor_object>("i"));
  const std::string file = path("long.vx98");
  ASSERT_TRUE(save_file_atomically(file, std::string("old")));
  // The count is stored as a signed 16-bit number, so 32767 is the largest that fits. With 32768
  // items the save fails before the existing file is replaced, and "old" is still there; one item
  // fewer is saved and read back.
  EXPECT_FALSE(l.savetofile(file));
  EXPECT_EQ(read_file_text(file).value_or(""), "old");
  l.the_list.pop_back();
  EXPECT_TRUE(l.savetofile(file));
  nv_generic_list back("b");
  ASSERT_TRUE(back.loadfromfile(file));
  EXPECT_EQ(back.item_count(), 32767);
}

TEST_F(Lists, GridTexts) {
  nv_generic_list l("L");
  fill(l, {"alpha"});
  l.the_list[0]->color_in_list = 0x00FF00;
  EXPECT_EQ(l.column_name(1), "Name");
  EXPECT_EQ(l.column_name(2), "Type");
  EXPECT_EQ(l.column_name(3), "");
  EXPECT_EQ(l.row_name(1), "  1");
  // One item makes two rows, so row 3 lies outside the list and gets an empty text instead of an
  // error.
  EXPECT_EQ(l.row_name(3), "");
  EXPECT_EQ(l.cell_name(1, 1), "alpha");
  EXPECT_EQ(l.cell_name(1, 2), "Test counter");
  EXPECT_EQ(l.cell_name(2, 1), "");
  EXPECT_EQ(l.cell_color(1, 1), 0x00FF00u);
  // A row without an item shows the button face colour, as it has no item to take one from.
  EXPECT_EQ(l.cell_color(2, 1), colour_button_face);
  EXPECT_FLOAT_EQ(l.list_view_column_offset_fraction(2), 0.5f);
  EXPECT_FLOAT_EQ(l.list_view_column_width_fraction(1), 0.5f);
}

// ----- the form-based list -----

TEST_F(Lists, FormBasedListDifferences) {
  Tgeneric_list l("Materials");
  l.grid_row = 0;
  auto* item = l.new_item("Generic vexor object");
  ASSERT_NE(item, nullptr);
  // The same type name gives the form-based class here, because each kind of list looks it up in
  // its own family.
  EXPECT_NE(dynamic_cast<Tgeneric_vexor_object*>(item), nullptr);
  EXPECT_EQ(item->owner, &l);
  EXPECT_EQ(item->object_name, "Dummy name");
  l.new_item("Generic vexor object");
  l.new_item("Generic vexor object");
  EXPECT_EQ(l.row_count, 4);

  // Widths of 500 or more are read and ignored.
  l.col_widths = {40, 600, 80};
  const auto bytes = l.object_file_bytes();
  Tgeneric_list back("x");
  ASSERT_TRUE(back.read_object_file_bytes(bytes));
  // 600 is not taken, so the second column keeps the 100 of the new list, while its neighbours 40
  // and 80 are read. The ignored width still takes its 4 bytes, or the fields behind it would be
  // read from the wrong place.
  EXPECT_EQ(back.col_widths, (std::vector<std::int32_t>{40, 100, 80}));
  EXPECT_EQ(back.item_count(), 3);
  EXPECT_EQ(back.the_list[0]->owner, &back);

  // Older generations: short names, no colour, widths from 2.13.
  for (float g : {2.13f, 2.0f}) {
    generation_override old(g);
    const auto old_bytes = l.object_file_bytes();
    // The items have no field of their own, so each takes 31 + 143 = 174 bytes. That makes 683
    // bytes at 2.13 and 671 at 2.0, which has no widths.
    EXPECT_EQ(old_bytes.size(), 4u + 143 + (g >= 2.13f ? 12 : 0) + 2 + 3 * (31 + 143)) << g;
    Tgeneric_list again("y");
    ASSERT_TRUE(again.read_object_file_bytes(old_bytes));
    EXPECT_EQ(again.item_count(), 3);
  }

  // A delete keeps the selection; clear resets the rows only.
  back.grid_row = 3;
  back.delete_item();
  EXPECT_EQ(back.item_count(), 2);
  // Row 3 now lies behind the two items left. The non-visual list moves its selection up in the
  // same case, so code for both lists cannot count on a selected item after a delete.
  EXPECT_EQ(back.grid_row, 3);
  EXPECT_EQ(back.row_count, 3);
  back.delete_last_item_no_question();
  back.delete_last_item_no_question();
  back.delete_last_item_no_question();  // empty: nothing
  EXPECT_EQ(back.item_count(), 0);
  EXPECT_EQ(back.row_count, 2);
  // The list is empty, so the edit has no item to rename and is dropped.
  back.gridSetEditText(1, 1, "ignored");
  // The column comes first here and the row second, the other way round than in cell_name: column
  // 1, row 2 renames the second item.
  l.gridSetEditText(1, 2, "renamed");
  EXPECT_EQ(l.the_list[1]->object_name, "renamed");
  l.clear();
  EXPECT_EQ(l.item_count(), 0);
  EXPECT_EQ(l.row_count, 2);
}

TEST_F(Lists, ItemsDeletionQuestionReachesTheFormBasedList) {
  Tgeneric_list outer("Outer");
  auto* a = outer.new_item("Generic vexor object");
  // The items ask the list, which asks its items.
  EXPECT_TRUE(a->can_this_object_be_deleted(*a));
}

}  // namespace
