// The stack protection tool: the protected file's layout from a binary
// stack file (filler counts of the magic number, the zero-padded password),
// a 5-byte file giving an empty stack part, and a protected stack that the
// layer stacks' reader opens with the same magic number and password only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/program_settings.h"
#include "core/secret_store.h"
#include "core/settings_pairs.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "core/message_board.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "engine/stack_protection.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_files.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/tests/stack_fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(StackProtection, LayoutFollowsTheMagicNumberAndPadsThePassword) {
  std::mt19937 random(1);
  const std::vector<std::uint8_t> f = {0x11, 0x22, 0x33, 0x44, 0x00, 0xA0, 0xA1};
  const auto p = protected_stack_bytes(f, 2.5f, "abcd", random);
  ASSERT_EQ(p.size(), 4u + 1u + 2u + 10u + 50u + 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 4), std::vector<std::uint8_t>(f.begin(), f.begin() + 4));
  EXPECT_EQ(p[4], 1);
  EXPECT_EQ(std::string(p.begin() + 7, p.begin() + 11), "abcd");
  for (int i = 11; i < 17; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], 0) << i;
  for (std::size_t i = 17; i < 67; ++i) EXPECT_LE(p[i], 254);
  EXPECT_EQ(p[67], 0xA0);
  EXPECT_EQ(p.back(), 0xA1);
  // 2.05 as a Single is just below 2.05: 2 leading and 4 trailing bytes.
  EXPECT_EQ(protected_stack_bytes(f, 2.05f, "", random).size(), 4u + 1u + 2u + 10u + 4u + 2u);
  // Five bytes: header only, an empty stack part; shorter is no stack file.
  EXPECT_EQ(protected_stack_bytes({1, 2, 3, 4, 0}, 1.0f, "x", random).size(), 4u + 1u + 1u + 10u);
  EXPECT_TRUE(protected_stack_bytes({1, 2, 3}, 1.0f, "x", random).empty());
}

TEST(StackProtection, ProtectedStackOpensWithItsMagicNumberAndPassword) {
  const scoped_error_popups popups(false);
  const fs::path dir = make_test_folder("stack_protection");
  stack_testing::stack_fixture f;
  // Layers of the default material (a stack file names materials of the database).
  f.add("Thin film", nullptr, 80e-7);
  f.add("Thick layer", nullptr, 0.1);
  const std::string lsb = (dir / "design.lsb").string();
  ASSERT_TRUE(f.stack->export_stack_as_binary(lsb, true, "test", false, 0.0f, ""));
  std::mt19937 random(7);
  EXPECT_EQ(protect_stacks_in_folder(dir.string(), 3.25f, "secret", true, random), 1);
  EXPECT_FALSE(fs::exists(lsb));
  const auto ls = read_file_text((dir / "design.ls").string());
  ASSERT_TRUE(ls);
  EXPECT_EQ(*ls, "Protected\r\n");

  layer_stack_file_settings& s = layer_stack_files_settings();
  const layer_stack_file_settings before = s;
  const std::string lsp = (dir / "design.lsp").string();
  stack_testing::stack_fixture g;
  s.magic_number = 3.25f;
  s.password = "wrong";
  auto thicknesses = [&] {
    std::vector<float> t;
    for (int i = 0; i < g.stack->item_count(); ++i)
      if (auto* l = dynamic_cast<simple_layer*>(g.stack->item(i)); l && l->type_spec != "Halfspace") t.push_back(l->thickness);
    return t;
  };
  const int items_before = g.stack->item_count();
  EXPECT_FALSE(g.stack->import_binary_as_stack(lsp, false, true, true));
  EXPECT_EQ(g.stack->item_count(), items_before);
  s.password = "secret";
  ASSERT_TRUE(g.stack->import_binary_as_stack(lsp, false, true, true));
  EXPECT_EQ(thicknesses(), (std::vector<float>{80e-7f, 0.1f}));
  s = before;
  fs::remove_all(dir);
}

// Start-up takes the magic number from the per-user settings file and the
// password from the secret store, so the user's protected stacks open.
TEST(StackProtection, StartUpTakesTheUsersMagicNumberAndPassword) {
  const scoped_error_popups popups(false);
  const fs::path dir = make_test_folder("stack_start_up");
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", (dir / "config").string());
  layer_stack_file_settings& s = layer_stack_files_settings();
  const layer_stack_file_settings before = s;

  stack_testing::stack_fixture f;
  f.add("Thin film", nullptr, 55e-7);
  const std::string lsb = (dir / "mine.lsb").string();
  ASSERT_TRUE(f.stack->export_stack_as_binary(lsb, true, "test", false, 0.0f, ""));
  std::mt19937 random(11);
  ASSERT_TRUE(protect_stack_file(lsb, 4.75f, "mine", true, random));

  ASSERT_TRUE(create_user_folders());
  settings_lines list;
  write_single_to_strings(key_layer_controller_magic_number, list, 4.75f);
  std::string text;
  for (const auto& l : list) text += l + "\r\n";
  ASSERT_TRUE(save_file_atomically(file_in_application_directory(default_values_file_name), text));
  ASSERT_TRUE(secret_store().store(secret_layer_controller_password, "mine"));
  s.magic_number = 0.0f;
  s.password.clear();
  load_stack_file_settings_at_start_up();
  EXPECT_FLOAT_EQ(s.magic_number, 4.75f);
  EXPECT_EQ(s.password, "mine");
  stack_testing::stack_fixture g;
  ASSERT_TRUE(g.stack->import_binary_as_stack((dir / "mine.lsp").string(), false, true, true));
  bool found = false;
  for (int i = 0; i < g.stack->item_count(); ++i)
    if (auto* l = dynamic_cast<simple_layer*>(g.stack->item(i)); l && l->type_spec != "Halfspace")
      found = std::fabs(l->thickness - 55e-7f) < 1e-12f;
  EXPECT_TRUE(found);

  s = before;
  fs::remove_all(dir);
}

// The two questions before a protected file is written (the tool and the
// layer stack window's save ask the same): a magic number too small for the
// Single it is kept in would be kept as 0, so it is refused like 0 is.
TEST(StackProtection, MagicNumberAndPasswordAreAskedAndATooSmallNumberIsRefused) {
  scripted_person ui;
  ui.set_log_to_board(false);
  for (const char* a : {"0", "1e-50", "3.25", "abcd"}) ui.queue_answer(a);
  auto answers = ask_stack_protection(ui);
  ASSERT_TRUE(answers);
  EXPECT_EQ(answers->magic_number, 3.25f);
  EXPECT_EQ(answers->password, "abcd");
  std::vector<std::string> asked;
  for (const auto& q : ui.log()) asked.push_back(q.kind + "|" + q.text);
  ASSERT_EQ(asked.size(), 6u);
  // 0 is below the range; 1e-50 lies in it but the field would keep it as 0.
  EXPECT_NE(asked[1].find("The number must be greater than 0. Try again!"), std::string::npos);
  EXPECT_NE(asked[3].find("1e-50 cannot be stored: a number other than 0 must lie between 1.175494E-38 and "
                          "3.402823E38 in magnitude. Try again!"),
            std::string::npos);
  // Cancelling the password answers nothing.
  for (const char* a : {"2", "<cancel>"}) ui.queue_answer(a);
  EXPECT_FALSE(ask_stack_protection(ui));
  // Unattended: the settings' proposal and an empty password.
  headless_interaction nobody;
  nobody.set_log_to_board(false);
  layer_stack_file_settings& s = layer_stack_files_settings();
  const float proposed = s.proposed_magic_number;
  s.proposed_magic_number = 4.5f;
  answers = ask_stack_protection(nobody);
  s.proposed_magic_number = proposed;
  ASSERT_TRUE(answers);
  EXPECT_EQ(answers->magic_number, 4.5f);
  EXPECT_EQ(answers->password, "");
}

}  // namespace
