/*
 * Tests how root objects are written to and read from object files, how their owner chain answers
 * questions, and how long their windows live. Most cases build an object, write it to bytes or a
 * file under some generation, read that into a second object preset with different values, and
 * compare. The generations, screen size, message log, window factory and report window are state
 * shared across the process, so the fixture resets the first three groups and a test that installs
 * a factory or report window removes it again. The small fake classes record calls, so that a test
 * can see what reached an owner, a window or a report.
 */
#include <gtest/gtest.h>

#include "views/report_window.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/file_io.h"
#include "core/generations.h"
#include "core/form_object.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/object_stream.h"
#include "core/tests/null_main_window.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

// Prefix count: rfind with start position 0 can match at the very beginning only, so a message
// that contains the text further on is not counted.
int count_messages_starting(const std::string& head) {
  int n = 0;
  for (const auto& m : messages())
    if (m.rfind(head, 0) == 0) ++n;
  return n;
}

// Gives each test its own starting state: a folder for its files, an empty message log, a 1920 x
// 1080 screen and both generations at the current value.
class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("object_model");
    // Several tests compare the exact number of messages, so entries left by an earlier test would
    // break them.
    ui().clear_log();
    // Reading geometry corrects positions against the screen size, so the expected positions hold
    // for this size alone.
    set_screen_size(1920, 1080);
    program_object_version = current_object_generation;
    // Loading a file overwrites this global with the file's generation. The reset keeps that value
    // from leaking into the next test.
    file_object_version = current_object_generation;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    program_object_version = current_object_generation;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Size of the root part alone. store_config does not write the 4-byte generation that starts an
// object file, which is why sums for this function begin with 31 and sums for whole files with 4 +
// 31.
std::size_t root_part_size(const std::string& name) {
  nv_generic_vexor_object o(name);
  object_stream s;
  o.store_config(s);
  return s.size();
}

// A file of the given generation holding the object.
std::vector<std::uint8_t> file_bytes_at(vexor_object& o, float generation) {
  // The override lasts until the function returns, so the bytes are built under the requested
  // generation and the caller finds the program's generation back in place.
  generation_override g(generation);
  return o.object_file_bytes();
}

// Pins the byte layout by its total size. For "abc" the current root part is 31 + 10 + 8 + 1 + 1 +
// 4 + 4 + 1 = 60 bytes; a changed sum means that files already stored would be read differently.
TEST_F(ObjectModel, RootPartSizesByGeneration) {
  // Current generation: type name, name as UTF-16, geometry, two flags,
  // colour, level count 0, end byte.
  EXPECT_EQ(root_part_size("abc"), 31u + (4 + 2 * 3) + 8 + 1 + 1 + 4 + 4 + 1);
  nv_generic_vexor_object o("abc");
  // At 3.0 the name takes a fixed 101 bytes instead of 4 + 2 per character, and the 4-byte level
  // count is absent. At 2.0 the 4-byte colour is absent too, which makes 143 instead of 147 after
  // the generation.
  EXPECT_EQ(file_bytes_at(o, 3.0f).size(), 4u + 31 + 101 + 8 + 1 + 1 + 4 + 1);
  EXPECT_EQ(file_bytes_at(o, 2.0f).size(), 4u + 31 + 101 + 8 + 1 + 1 + 1);
  // The form-based root stores the same root part.
  Tgeneric_vexor_object f("abc");
  EXPECT_EQ(file_bytes_at(f, current_object_generation).size(), 4u + 31 + 10 + 8 + 2 + 4 + 4 + 1);
  EXPECT_EQ(file_bytes_at(f, 3.0f).size(), 4u + 147);
  EXPECT_EQ(file_bytes_at(f, 2.0f).size(), 4u + 143);
  Tgeneric_vexor_object back("x");
  // Reading follows the generation stored in the bytes, so a 2.0 layout loads although the program
  // itself stands at the current generation.
  ASSERT_TRUE(back.read_object_file_bytes(file_bytes_at(f, 2.0f)));
  EXPECT_EQ(back.object_name, "abc");
}

// Checks both sides of each generation threshold, by file size and by what a reader gets back. The
// neighbouring values, such as 3.19 and 3.18, would catch a comparison that is off by one step or
// uses > for >=.
TEST_F(ObjectModel, GateEdgesThroughObjectFiles) {
  nv_generic_vexor_object o("abc");
  o.add_fitparameter_by_level(1, "x");
  struct gate_case {
    float generation;
    std::size_t size;  // file size
  };
  // Level count, then the number of entries in the level, then "x" as a 4-byte length and one
  // UTF-16 unit: 14 bytes in all. Hence 74 bytes at 4.9 against 60 at 4.89.
  const std::size_t levels = 4 + 4 + (4 + 2);  // one level holding "x"
  const gate_case cases[] = {
      {3.19f, 4 + 31 + 10 + 8 + 2 + 4 + 1},           // name as stream string from 3.19
      {3.18f, 4 + 31 + 101 + 8 + 2 + 4 + 1},          // short-string name below
      {2.23f, 4 + 31 + 101 + 8 + 2 + 4 + 1},          // colour from 2.23
      {2.22f, 4 + 31 + 101 + 8 + 2 + 1},              // no colour below
      {4.9f, 4 + 31 + 10 + 8 + 2 + 4 + levels + 1},   // levels from 4.9
      {4.89f, 4 + 31 + 10 + 8 + 2 + 4 + 1},           // no levels below
  };
  for (const auto& c : cases) {
    const std::string file = path("gate.vx98");
    ASSERT_TRUE(o.save_for_generation(file, c.generation)) << c.generation;
    // Saving for an old generation changes the program's generation for the duration of the save
    // only; it must be back before anything else is written.
    EXPECT_EQ(program_object_version, current_object_generation);
    EXPECT_EQ(fs::file_size(file), c.size) << c.generation;
    nv_generic_vexor_object back("other");
    // A marker that differs from the stored default colour. It survives when the file has no
    // colour field, which tells "not read" from "read as the default".
    back.color_in_list = 0x123456;
    ASSERT_TRUE(back.loadfromfile(file)) << c.generation;
    // Exact comparison of floats is fine here: the same 4-byte value is written and read back
    // without arithmetic.
    EXPECT_EQ(file_object_version, c.generation);
    EXPECT_EQ(back.object_name, "abc");
    EXPECT_EQ(back.color_in_list, c.generation >= 2.23f ? colour_button_face : 0x123456u) << c.generation;
    EXPECT_EQ(back.fitparameter_by_level.size(), c.generation >= 4.9f ? 1u : 0u) << c.generation;
  }
}

// The values differ from those of a fresh object, so that a field skipped by either the writer or
// the reader shows up. The ü in the name covers a character outside ASCII on its way through
// UTF-16 and back.
TEST_F(ObjectModel, RoundTripKeepsEveryStoredField) {
  nv_generic_vexor_object o("Ellipsometer ü");
  o.left = 100;
  o.top = 200;
  o.width = 640;
  o.height = 480;
  o.vis = true;
  o.direct_plot_on_paint = true;
  o.color_in_list = 0x00ABCDEF;
  // Levels count from 1, and adding to level 3 creates the empty levels 1 and 2 before it. The
  // parameter therefore comes back at index 2 of three entries.
  o.add_fitparameter_by_level(3, "d");
  const std::string file = path("o.vx98");
  ASSERT_TRUE(o.savetofile(file));
  nv_generic_vexor_object back("x");
  ASSERT_TRUE(back.loadfromfile(file));
  EXPECT_EQ(back.object_name, "Ellipsometer ü");
  EXPECT_EQ(back.type_spec, "Vexor object");
  EXPECT_EQ(back.left, 100);
  EXPECT_EQ(back.top, 200);
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
  EXPECT_TRUE(back.vis);
  EXPECT_TRUE(back.direct_plot_on_paint);
  EXPECT_EQ(back.color_in_list, 0x00ABCDEFu);
  ASSERT_EQ(back.fitparameter_by_level.size(), 3u);
  EXPECT_TRUE(back.fitparameter_by_level[0].empty());
  EXPECT_TRUE(back.fitparameter_by_level[1].empty());
  EXPECT_EQ(back.fitparameter_by_level[2], std::vector<std::string>{"d"});
}

// Below 3.19 the name field has 101 bytes, of which 100 hold characters. A name of 150 characters
// is cut to its first 100 and the save still succeeds.
TEST_F(ObjectModel, LongNameIsCutInShortStringLayout) {
  nv_generic_vexor_object o(std::string(150, 'n'));
  const std::string file = path("long.vx98");
  ASSERT_TRUE(o.save_for_generation(file, 3.0f));
  nv_generic_vexor_object back("x");
  ASSERT_TRUE(back.loadfromfile(file));
  EXPECT_EQ(back.object_name, std::string(100, 'n'));
}

// Positions lose their upper bits when stored and are corrected when read, against the screen size
// at that moment. The same bytes can therefore give different positions on different screens.
TEST_F(ObjectModel, StoredGeometryIsSixteenBitsAndKeptOnScreen) {
  nv_generic_vexor_object o("g");
  o.left = 70000;  // low 16 bits: 4464
  o.top = -5;
  auto bytes = o.object_file_bytes();
  nv_generic_vexor_object back("x");
  set_screen_size(5000, 1080);
  ASSERT_TRUE(back.read_object_file_bytes(bytes));
  // 70000 - 65536 = 4464, and 4464 + 20 still fits on a screen 5000 wide, so the value is kept.
  // The negative top is raised to 1.
  EXPECT_EQ(back.left, 4464);
  EXPECT_EQ(back.top, 1);
  set_screen_size(1920, 1080);
  ASSERT_TRUE(back.read_object_file_bytes(bytes));
  // On the 1920 screen 4464 + 20 is too far right, so the window is put at a tenth of the width:
  // 1920 / 10 = 192.
  EXPECT_EQ(back.left, 192);
  // Moved when left + 20 exceeds the screen width.
  o.left = 1900;
  ASSERT_TRUE(back.read_object_file_bytes(o.object_file_bytes()));
  EXPECT_EQ(back.left, 1900);
  // The first value beyond the edge: 1901 + 20 = 1921 exceeds 1920, whereas 1900 + 20 = 1920 did
  // not. The top of 1050 is corrected in the same read, to 1000.
  o.left = 1901;
  o.top = 1050;
  ASSERT_TRUE(back.read_object_file_bytes(o.object_file_bytes()));
  EXPECT_EQ(back.left, 192);
  EXPECT_EQ(back.top, 1000);
}

TEST_F(ObjectModel, NewerFileIsRefusedOnBothAttempts) {
  nv_generic_vexor_object o("young");
  const std::string file = path("young.vx98");
  {
    // The override must end before the load below. While it lasted the program itself would stand
    // at 5.0 and the file would not count as newer.
    generation_override g(5.0f);
    ASSERT_TRUE(o.savetofile(file));
  }
  nv_generic_vexor_object back("kept");
  EXPECT_FALSE(back.loadfromfile(file));
  EXPECT_EQ(back.object_name, "kept");
  // loadfromfile makes two attempts, and for this root each one reports the newer file, hence two
  // messages for one call.
  EXPECT_EQ(count_messages_starting(newer_file_message), 2);
}

TEST_F(ObjectModel, FormBasedRootToleratesATinyNewerGeneration) {
  Tgeneric_vexor_object o("form");
  const std::string slightly = path("slightly.vxr"), much = path("much.vxr");
  {
    generation_override g(4.98008f);
    ASSERT_TRUE(o.savetofile(slightly));
  }
  {
    generation_override g(4.9802f);
    ASSERT_TRUE(o.savetofile(much));
  }
  Tgeneric_vexor_object back("x");
  EXPECT_TRUE(back.loadfromfile(slightly));
  EXPECT_EQ(back.object_name, "form");
  // The count of messages below is for the refused load alone.
  ui().clear_log();
  Tgeneric_vexor_object refused("kept");
  EXPECT_FALSE(refused.loadfromfile(much));
  EXPECT_EQ(refused.object_name, "kept");
  // The long message once; the second attempt refuses silently.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], Tgeneric_vexor_object::newer_file_long_message(4.9802f, program_object_version));
  EXPECT_NE(messages()[0].find("You need object generation 4.98020 to read the file.\n\r"), std::string::npos);
}

// Tries every proper prefix of a valid file, from no bytes up to all but the end byte. For this
// object the file has 100 bytes, so n runs from 0 to 99. Loading has to be all or nothing: no
// length may leave the target with some fields replaced.
TEST_F(ObjectModel, TruncatedFileFailsAndLeavesTheObjectAsItWas) {
  nv_generic_vexor_object o("stored");
  o.add_fitparameter_by_level(2, "thickness");
  o.color_in_list = 0x111111;
  const auto bytes = o.object_file_bytes();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    nv_generic_vexor_object target("target");
    // Each preset differs from the stored value, so a field that was overwritten before the
    // failure was noticed would be seen.
    target.left = 33;
    target.color_in_list = 0x222222;
    target.add_fitparameter_by_level(1, "a");
    std::string error;
    EXPECT_FALSE(target.read_object_file_bytes(cut, &error)) << n;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(target.object_name, "target") << n;
    EXPECT_EQ(target.left, 33);
    EXPECT_EQ(target.color_in_list, 0x222222u);
    EXPECT_EQ(target.fitparameter_by_level, (std::vector<std::vector<std::string>>{{"a"}}));
  }
}

TEST_F(ObjectModel, UnreadableFileGivesOneClearMessage) {
  nv_generic_vexor_object target("t");
  const std::string file = path("short.vx98");
  // Six bytes are enough for the generation but far too few for a root part, so the load fails
  // while reading the fields.
  ASSERT_TRUE(save_file_atomically(file, std::vector<std::uint8_t>{0x3E, 0x5C, 0x9F, 0x40, 1, 2}));
  EXPECT_FALSE(target.loadfromfile(file));
  // One message for the whole load, unlike the two of a newer file, and it names the file.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find(file), std::string::npos);
}

// Both roots share the stored layout, so one set of bytes can be read into either; what differs is
// how they apply an empty name and the geometry.
TEST_F(ObjectModel, FormBasedLoadingDifferences) {
  Tgeneric_vexor_object empty_name("");
  empty_name.left = 500;
  const auto bytes = empty_name.object_file_bytes();
  Tgeneric_vexor_object target("caption");
  EXPECT_TRUE(target.direct_plot_on_paint);
  // With this flag off the reader must still step over the 8 geometry bytes, or the fields after
  // them would be read from the wrong place.
  target.position_update = false;
  target.left = 77;
  ASSERT_TRUE(target.read_object_file_bytes(bytes));
  EXPECT_EQ(target.object_name, "caption");  // an empty stored name keeps the caption
  EXPECT_EQ(target.left, 77);                // geometry consumed but not applied
  target.position_update = true;
  ASSERT_TRUE(target.read_object_file_bytes(bytes));
  EXPECT_EQ(target.left, 500);
  // The non-visual root takes the empty name.
  nv_generic_vexor_object nv("nv");
  ASSERT_TRUE(nv.read_object_file_bytes(bytes));
  EXPECT_EQ(nv.object_name, "");
}

// A generation below the object's own requirement is no reason to refuse: the save returns true,
// the file exists, and one warning is given. The comparison is exact, including the blanks before
// the number and the \n\r order.
TEST_F(ObjectModel, SavingBelowTheRequiredGenerationWarnsAndWrites) {
  nv_generic_vexor_object o("needy");
  o.required_object_generation = 4.0f;
  const std::string file = path("needy.vx98");
  ASSERT_TRUE(o.save_for_generation(file, 3.0f));
  EXPECT_TRUE(fs::exists(file));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0],
            "Warning! Unsafe file created.\n\rneedy requires at least object generation    4.00000 for proper file saving.");
}

// Saving into a folder that does not exist returns false and gives one message. The texts differ
// by root: the form-based one reports the step that copies its local temporary file to the target.
TEST_F(ObjectModel, FailedSaveKeepsTheOldFile) {
  nv_generic_vexor_object o("o");
  EXPECT_FALSE(o.savetofile(path("missing_folder/o.vx98")));
  EXPECT_EQ(count_messages_starting("Error - file not created!"), 1);
  Tgeneric_vexor_object f("f");
  EXPECT_FALSE(f.savetofile(path("missing_folder/f.vxr")));
  EXPECT_EQ(count_messages_starting("Error saving file:\n\r\n\rCopying local temporary file"), 1);
}

TEST_F(ObjectModel, ExportAsksForTheGeneration) {
  nv_generic_vexor_object o("export");
  const std::string file = path("export.vx98");
  // Answers are taken in the order they were queued, one per question, so all of them must be in
  // place before the export starts.
  ui().queue_answer("abc");  // not a number: asked again
  ui().queue_answer("9.5");  // newer than the program: asked again
  // The leading blank is accepted. The third answer ends the questions and sets the generation.
  ui().queue_answer(" 3.0");
  ASSERT_TRUE(o.export_using_old_file_format(file));
  EXPECT_EQ(program_object_version, current_object_generation);
  auto bytes = read_file_bytes(file);
  ASSERT_TRUE(bytes);
  object_stream s(*bytes);
  EXPECT_EQ(s.read_f32(), 3.0f);
  // The same size as for "abc" at 3.0, since the name field has a fixed length there.
  EXPECT_EQ(bytes->size(), 4u + 147);
  // Without an answer the default 2.0 is used.
  ASSERT_TRUE(o.export_using_old_file_format(file));
  EXPECT_EQ(fs::file_size(file), 4u + 143);
}

// Levels count from 1, so level 0 is ignored and level 2 is index 1. Clearing empties a level but
// keeps its place, which leaves the size at 2 and the numbers of other levels unchanged.
TEST_F(ObjectModel, FitParameterLevels) {
  nv_generic_vexor_object o("l");
  o.add_fitparameter_by_level(0, "ignored");
  EXPECT_TRUE(o.fitparameter_by_level.empty());
  o.add_fitparameter_by_level(2, "a");
  o.add_fitparameter_by_level(2, "b");
  o.fitparameters_by_level_clear_level(3);  // outside: nothing
  EXPECT_EQ(o.fitparameter_by_level[1].size(), 2u);
  o.fitparameters_by_level_clear_level(2);
  EXPECT_TRUE(o.fitparameter_by_level[1].empty());
  EXPECT_EQ(o.fitparameter_by_level.size(), 2u);
}

// ----- owner chain -----

class refusing_owner : public nv_generic_vexor_object {
 public:
  using nv_generic_vexor_object::nv_generic_vexor_object;
  // Compares addresses, not names. With protected_object at nullptr, as it starts, no object
  // matches and each deletion is allowed.
  bool delete_ok(vexor_object& object) override { return &object != protected_object; }
  void show_view() override { ++views; }
  vexor_object* protected_object = nullptr;
  int views = 0;
};

class fake_main_window : public null_main_window {
 public:
  // Decides by name, so a test can make an object undeletable just by calling it "in use".
  bool delete_ok(vexor_object& object) override { return object.object_name != "in use"; }
  void show_view() override { ++views; }
  int views = 0;
};

// Questions and view requests travel along the owner links to the top. The first part uses plain
// objects (leaf, middle, top); the second shows which links a form-based object follows.
TEST_F(ObjectModel, DeletionQuestionClimbsToTheTopOwner) {
  refusing_owner top("top");
  nv_generic_vexor_object middle("middle"), leaf("leaf"), other("other");
  middle.owner = &top;
  leaf.owner = &middle;
  top.protected_object = &other;
  EXPECT_FALSE(leaf.can_this_object_be_deleted(other));
  EXPECT_TRUE(leaf.can_this_object_be_deleted(middle));
  leaf.show_view();
  EXPECT_EQ(top.views, 1);

  // Form-based objects climb only through form-based owners.
  fake_main_window main;
  Tgeneric_vexor_object form("form");
  form.owner = &main;
  nv_generic_vexor_object in_use("in use");
  EXPECT_FALSE(form.can_this_object_be_deleted(in_use));
  form.owner = &top;  // not form-based: the form answers itself
  // The top owner would refuse this very object, so the answer true proves that the form did not
  // ask it.
  EXPECT_TRUE(form.can_this_object_be_deleted(other));
  EXPECT_EQ(find_engine_main_window(&form), nullptr);
  EXPECT_EQ(find_engine_main_object(&form), nullptr);
  form.owner = nullptr;
  // Second way up: with no owner set, the search goes through owner_object to middle and from
  // there by its owner to the main window.
  form.owner_object = &middle;
  middle.owner = &main;
  // The casts select the base class the function returns, so each comparison is between pointers
  // of one type.
  EXPECT_EQ(find_engine_main_window(&form), static_cast<engine_main_window*>(&main));
  EXPECT_EQ(find_engine_main_object(&form), static_cast<vexor_object*>(&main));
  EXPECT_EQ(find_engine_main_object(&main), static_cast<vexor_object*>(&main));
  form.show_view();
  EXPECT_EQ(main.views, 1);
}

// ----- windows and reports -----

class fake_window : public object_window {
 public:
  // Counts living windows in a variable of the test, which can still be read after the window is
  // gone. Both the object and the counter must outlive the window.
  explicit fake_window(vexor_object& o, int* alive) : object_(o), alive_(alive) { ++*alive_; }
  ~fake_window() override { --*alive_; }
  void set_geometry(int l, int t, int w, int h) override { l_ = l, t_ = t, w_ = w, h_ = h; }
  void get_geometry(int& l, int& t, int& w, int& h) const override { l = l_, t = t_, w = w_, h = h_; }
  void set_caption(const std::string& c) override { caption = c; }
  void set_border_style(window_border_style) override {}
  void check_position_on_screen() override {}
  void show() override { shown = true; }
  void show_modal() override { shown = true; }
  void hide() override { shown = false; }
  bool visible() const override { return shown; }
  void save_settings_before_close() override {
    // The shift by 5 makes the call visible from outside: a window opened at left 10 leaves 15 in
    // the object if it was asked to save its settings before it went.
    object_.left = l_ + 5;  // the user moved the window
    object_.top = t_;
  }
  void refresh() override {}
  std::string caption;
  bool shown = false;

 private:
  vexor_object& object_;
  int* alive_;
  int l_ = 0, t_ = 0, w_ = 0, h_ = 0;
};

// Follows one object through show, hide, showmodal, storing and destruction, with the counter
// telling at each step whether a window exists.
TEST_F(ObjectModel, WindowLivesFromShowToHide) {
  int alive = 0;
  // The factory holds a reference to the local counter, so it has to be removed before the test
  // returns.
  set_object_window_factory([&](vexor_object& o) { return std::make_unique<fake_window>(o, &alive); });
  {
    nv_generic_vexor_object o("win");
    o.left = 10;
    EXPECT_FALSE(o.visible());
    o.show();
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(o.visible());
    o.set_object_name("renamed");
    EXPECT_EQ(static_cast<fake_window*>(o.window())->caption, "renamed");
    o.hide();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(o.left, 15);
    // show_modal of the fake returns at once and leaves the window in place, which is the state
    // that store_config then has to clear up.
    EXPECT_TRUE(o.v_object_can_be_deleted);
    // A window recreated modally after hide is freed when storing.
    o.showmodal();
    EXPECT_EQ(alive, 1);
    object_stream s;
    o.store_config(s);
    EXPECT_EQ(alive, 0);
    o.show();
    // The window is open when the block ends; the object's destructor must free it, as the count
    // of 0 after the block confirms.
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
  // The form-based root stores its window's visibility.
  {
    Tgeneric_vexor_object f("f");
    f.show();
    object_stream s;
    f.store_config(s);
    Tgeneric_vexor_object back("b");
    s.seek(0);
    // load_config reads the root part without the generation in front of it, so the reader has to
    // be told the layout through this global. The seek before it goes back to the start of what
    // was just written.
    file_object_version = current_object_generation;
    back.load_config(s);
    EXPECT_TRUE(back.vis);
    // Loading restores the stored wish to be visible but opens no window by itself.
    EXPECT_FALSE(back.visible());
  }
  set_object_window_factory(nullptr);
}

class fake_workbook : public Treport_window {
 public:
  // Keeps the lines in order instead of writing them to a sheet, so the whole report can be
  // compared at once.
  void line(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

TEST_F(ObjectModel, ObjectReport) {
  fake_workbook wb;
  // The global refers to a local object and is reset at the end of the test, since it would
  // otherwise point to a destroyed workbook.
  set_report_window(&wb);
  nv_generic_vexor_object o("Report me");
  o.write_report(&wb, 1);
  EXPECT_EQ(wb.active_sheet_name(), "Object info");
  EXPECT_EQ(wb.lines, (std::vector<std::string>{"_____ VEXOR object report _____", "", "Name: Report me",
                                                "Type: Vexor object"}));
  set_report_window(nullptr);
}

}  // namespace
