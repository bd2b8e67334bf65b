// The active layer stack and material list views with a fake engine that
// keeps a stack's grid and a material list.
#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/form_object.h"
#include "core/object_stream.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "views/active_stack_views.h"
#include "views/tests/view_test_support.h"

namespace {

// Stands in for the engine with one stack and logs the calls that matter to the tests. Writing a
// cell is logged but leaves the items unchanged, whereas delete and insert really edit them.
class stack_engine : public fake_engine {
 public:
  Tgeneric_vexor_object stack{"Low-E"};
  // Grid rows from 1: material and thickness cells.
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<std::string> material_names{"Glass", "Silver", "ZnO"};
  bool delete_answer = false;
  std::vector<std::string> calls;

  vexor_object* view_layer_stack_at(int i) override { return i == 0 ? &stack : nullptr; }
  int view_layer_stack_position(const vexor_object* o) override { return o == &stack ? 0 : -1; }
  int view_layer_stack_item_count(vexor_object*) override { return static_cast<int>(items.size()); }
  // Rows count from 1, so row 2 reads items[1]. Rows outside the list and columns other than 2 and
  // 3 give an empty text.
  std::string view_layer_stack_cell(vexor_object*, int row, int column) override {
    if (row < 1 || row > static_cast<int>(items.size())) return {};
    const auto& r = items[static_cast<std::size_t>(row - 1)];
    return column == 2 ? r.first : column == 3 ? r.second : std::string();
  }
  void view_layer_stack_set_cell(vexor_object*, int row, int column, const std::string& text) override {
    calls.push_back("set " + std::to_string(row) + "," + std::to_string(column) + " " + text);
  }
  // The attempt is logged even when it is refused. An accepted row must lie within 1 and the item
  // count, as the erase does not check it.
  bool view_layer_stack_delete(vexor_object*, int row) override {
    calls.push_back("delete " + std::to_string(row));
    if (!delete_answer) return false;
    items.erase(items.begin() + (row - 1));
    return true;
  }
  // The new item takes the given row and the former one moves down. Unlike delete, this leaves no
  // entry in calls.
  bool view_layer_stack_insert(vexor_object*, int row) override {
    items.insert(items.begin() + (row - 1), {"Vacuum", "10 nm"});
    return true;
  }
  void view_layer_stack_cycle_material(vexor_object*, int row, bool f4) override {
    calls.push_back(std::string(f4 ? "f4 " : "f5 ") + std::to_string(row));
  }
  int view_material_count() override { return static_cast<int>(material_names.size()); }
  std::string view_material_name(int i) override { return material_names[static_cast<std::size_t>(i)]; }
  void view_generate_material_fit_parameters(int k) override { calls.push_back("generate " + std::to_string(k)); }
  bool object_command(const std::string& name, const std::string& command) override {
    calls.push_back(name + ": " + command);
    return true;
  }
};

class ActiveStackViews : public ::testing::Test {
 protected:
  // The headless service replaces the current one, which is kept in previous so that TearDown can
  // put it back for later tests.
  void SetUp() override {
    ui = &install_headless(&previous);
    view.the_boss = &engine;
    view.take_source(&engine.stack);
  }
  void TearDown() override { set_user_interaction_service(std::move(previous)); }
  void select(int x, int y) {
    view.selected_sector_x = x;
    view.selected_sector_y = y;
  }
  // Declared before the view and therefore destroyed after it, because the view keeps a pointer to
  // the engine.
  stack_engine engine;
  active_layer_stack_view view;
  headless_interaction* ui = nullptr;
  std::unique_ptr<user_interaction> previous;
};

// The view lies on its side compared with the engine's grid: view column 1 holds the labels and
// column c shows item c - 1. Three items need 4 columns and get the minimum of 10; twelve need 13.
TEST_F(ActiveStackViews, ColumnsFollowTheStackWithATenColumnMinimum) {
  engine.items = {{"Glass", ""}, {"Silver", "12 nm"}, {"Air", ""}};
  view.adjust_no_columns();
  EXPECT_EQ(view.sectors_x(), 10);
  EXPECT_EQ(view.name, "Low-E");
  struct cell {
    int i, j;
    const char* text;
  };
  // Column 2 is the first item and offers no insert, and columns past the last item stay empty.
  for (const cell& c : {cell{1, 1, "Low-E"}, cell{1, 3, "Thickness:"}, cell{2, 2, "Glass"}, cell{3, 3, "12 nm"},
                        cell{3, 5, "Insert above"}, cell{3, 6, "Delete"}, cell{2, 5, ""}, cell{5, 2, ""},
                        cell{10, 3, ""}, cell{1, 7, "Fit option:"}})
    EXPECT_EQ(view.text(c.i, c.j), c.text) << c.i << "," << c.j;
  engine.items.assign(12, {"ZnO", "40 nm"});
  view.adjust_no_columns();
  EXPECT_EQ(view.sectors_x(), 13);
  // The option list is one shorter than the item list: 12 items give 11 options.
  EXPECT_EQ(view.fit_option.size(), 11u);
}

// On the thickness row f4 adds 1 and f5 subtracts 1, stopping at zero, so 0.5 becomes 0 and 2
// becomes 3. The sum 0.1 + 1 is made in single precision, which shows as 1.10000002384186 when
// written with 15 digits. On the material row f4 cycles the material instead.
TEST_F(ActiveStackViews, ThicknessKeysWriteSingleSums) {
  engine.items = {{"Glass", ""}, {"A", "0.5 nm"}, {"B", "2 nm"}, {"C", "0.1 nm"}};
  view.adjust_no_columns();
  select(3, 3);
  view.execute_command("f5");
  select(4, 3);
  view.execute_command("f4");
  select(5, 3);
  view.execute_command("f4");
  select(3, 2);
  view.execute_command("f4");
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"set 2,3 0", "set 3,3 3", "set 4,3 1.10000002384186", "f4 2"}));
  // One update for each of the four keys, the material change included.
  EXPECT_EQ(engine.data_updates, 4);
}

TEST_F(ActiveStackViews, ThicknessEntryInsistsOnANonNegativeNumber) {
  engine.items = {{"Glass", ""}, {"A", "5 nm"}};
  view.adjust_no_columns();
  select(3, 3);
  for (const char* a : {"abc", "-5", "7.5"}) ui->queue_answer(a);
  // A digit key opens the entry. Two refused answers make five log entries: question, message,
  // question, message, question.
  view.execute_command("7");
  const auto log = ui->log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].text, "Enter new thickness: ");
  EXPECT_EQ(log[1].text, "abc could not be converted to a number. Try again!");
  EXPECT_EQ(log[3].text, "No negative value is allowed here. Try again!");
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"set 2,3 7.5"}));
  // Return on the thickness row presets the text without its unit.
  ui->clear_log();
  // Cancelling still writes the preset. It is 5 and not 7.5, because the fake engine logged the
  // earlier entry without changing its item.
  ui->queue_answer("<cancel>");
  view.execute_command("return");
  EXPECT_EQ(engine.calls.back(), "set 2,3 5");
}

TEST_F(ActiveStackViews, DeleteAndInsertMoveTheFitOptions) {
  engine.items = {{"Glass", ""}, {"A", "5 nm"}, {"B", "6 nm"}, {"Air", ""}};
  view.adjust_no_columns();
  view.fit_option[1] = "a";
  view.fit_option[2] = "b";
  // Column 3 is item 2, whose option is fit_option[1]; row 6 is its Delete cell.
  select(3, 6);
  view.execute_command("return");  // answered no
  EXPECT_EQ(engine.items.size(), 4u);
  EXPECT_EQ(view.fit_option[1], "a");
  engine.delete_answer = true;
  // Once the engine confirms, the options after the deleted one move up, so "b" goes from index 2
  // to 1. After the refusal above they had to stay put.
  view.execute_command("return");
  EXPECT_EQ(engine.items.size(), 3u);
  EXPECT_EQ(view.fit_option[1], "b");
  select(3, 5);  // insert above item 1: an empty option after entry 1
  view.execute_command("return");
  EXPECT_EQ(view.fit_option[1], "b");
  EXPECT_EQ(view.fit_option[2], "");
  // Generate: one object command per non-empty option.
  engine.calls.clear();
  view.execute_command("generate fit parameters");
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{"Low-E: generate fit parameters of subobject 1 for level 1 with option b"}));
}

// A view without a source stores -1 as its index, and update_pointers then leaves it unbound, so
// the cells show fixed texts. The fit options must survive even so.
TEST_F(ActiveStackViews, StoredWithoutAStackReadsBackNotAssigned) {
  active_layer_stack_view none;
  none.the_boss = &engine;
  none.fit_option[0] = "x";
  object_stream s;
  {
    generation_override g(current_object_generation);
    none.store_config(s);
  }
  file_object_version = current_object_generation;
  object_stream in(s.take_bytes());
  active_layer_stack_view back;
  back.the_boss = &engine;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.the_index, -1);
  back.update_pointers();
  EXPECT_EQ(back.text(1, 1), "Not assigned");
  EXPECT_EQ(back.text(2, 2), "test");
  EXPECT_EQ(back.fit_option, none.fit_option);
}

// Column c shows material c - 1, so column 3 is Silver with fit_option[1], and column 6 lies past
// the three materials.
TEST_F(ActiveStackViews, MaterialFitLevelsAskUntilValidAndZeroFreezes) {
  active_material_list_view m;
  m.the_boss = &engine;
  m.adjust_no_columns();
  EXPECT_EQ(m.sectors_x(), 10);
  ASSERT_EQ(m.fit_option.size(), 3u);
  EXPECT_EQ(m.text(3, 2), "Silver");
  EXPECT_EQ(m.text(3, 3), "Delete");
  EXPECT_EQ(m.text(6, 3), "");
  m.selected_sector_x = 3;
  m.selected_sector_y = 4;
  // The 5 is refused and the question comes again, so the second queued answer is the one kept.
  ui->queue_answer("5");
  ui->queue_answer("2");
  m.execute_command("return");
  EXPECT_EQ(m.fit_option[1], "2");
  m.selected_sector_x = 2;
  // Zero is stored as an empty option, which is why Glass is left out of the generate step and
  // only index 1 is passed on.
  ui->queue_answer("0");
  m.execute_command("return");
  EXPECT_EQ(m.fit_option[0], "");
  EXPECT_EQ(m.text(2, 4), "");
  m.execute_command("generate fit parameters");
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"generate 1"}));
  // Stored and read back after the material list: the options come back.
  object_stream s;
  {
    generation_override g(current_object_generation);
    m.store_config(s);
  }
  file_object_version = current_object_generation;
  object_stream in(s.take_bytes());
  active_material_list_view back;
  back.the_boss = &engine;
  back.load_config(in);
  EXPECT_EQ(back.fit_option, m.fit_option);
}

}  // namespace
