// Menus and toolbar buttons made from a command table: the order of menus
// and entries, keys, hidden entries, check marks and enabled states that
// follow the model, and the entries found by their ids.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "core/gui/command_table.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"

namespace {

// Runs before main, so the environment is registered before the first test starts; the pointer
// itself is not read.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_command_table_gui");

}  // namespace

TEST(command_table, menus_made_from_a_table_keep_its_order_keys_checks_and_states) {
  QMainWindow w;
  bool flag = false, allowed = false;
  // The handlers add 1, 10 and 100, so the sum tells which of them ran: 101 is file.first with
  // bar.entry, and 111 adds file.last.
  int runs = 0;
  // An empty menu name puts an entry straight into the menu bar. The first row has no handler; it
  // only fixes the place of Sub in File ahead of the other entries.
  const command_table table{
      {.menu = QStringLiteral("File > Sub"), .submenu = true},
      {"file.first", "&First", "File", [&runs] { ++runs; }, QKeySequence::Open},
      {"file.sub.flag", "Flag", "File > Sub", [&flag] { flag = !flag; }, {}, {}, [&flag] { return flag; }},
      {.id = "file.last", .caption = "Last", .menu = "File", .handler = [&runs] { runs += 10; },
       .enabled_when = [&allowed] { return allowed; }, .separator_before = true},
      {"bar.entry", "&Bar entry", QString(), [&runs] { runs += 100; }},
      {.id = "file.hidden", .caption = "Hidden", .menu = "File", .handler = [] {}, .hidden = true},
  };
  add_menu_commands(&w, w.menuBar(), table);
  // The submenu sits where its row is, before the entries added after it.
  QMenu* file = command_menu(w.menuBar(), "File");
  ASSERT_NE(file, nullptr);
  QStringList shown;
  // Hidden entries are still in the action list, so Hidden appears here although it is invisible;
  // separators are shown as | to make their place visible.
  for (QAction* a : file->actions()) shown << (a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(shown, QStringList({"Sub", "&First", "|", "Last", "Hidden"}));
  EXPECT_EQ(w.menuBar()->actions().size(), 2);
  EXPECT_EQ(w.menuBar()->actions()[1]->text(), "&Bar entry");
  QAction* sub_flag = command_action(&w, "file.sub.flag");
  ASSERT_NE(sub_flag, nullptr);
  EXPECT_EQ(command_menu(w.menuBar(), "File > Sub"), sub_flag->parent());

  ASSERT_TRUE(trigger_command(&w, "file.first"));
  ASSERT_TRUE(trigger_command(&w, "bar.entry"));
  EXPECT_EQ(runs, 101);
  QAction* first = command_action(&w, "file.first");
  QAction* hidden = command_action(&w, "file.hidden");
  ASSERT_TRUE(first && hidden);
  EXPECT_EQ(first->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(command_action(&w, "nothing"), nullptr);

  // Check marks and enabled states follow the model whenever they are asked.
  QAction* flag_entry = command_action(&w, "file.sub.flag");
  QAction* last = command_action(&w, "file.last");
  ASSERT_TRUE(flag_entry && last);
  EXPECT_TRUE(flag_entry->isCheckable());
  EXPECT_FALSE(flag_entry->isChecked());
  EXPECT_FALSE(last->isEnabled());
  // Triggering a checkable action flips its check mark in Qt, and the handler flips the flag; the
  // two must agree afterwards.
  flag_entry->trigger();
  EXPECT_TRUE(flag);
  EXPECT_TRUE(flag_entry->isChecked());
  // The model changes without the actions being told. They catch up when their own menu is about
  // to open, which the emitted signal stands for, or through refresh_commands for the whole
  // window.
  flag = false;
  allowed = true;
  emit command_menu(w.menuBar(), "File > Sub")->aboutToShow();
  EXPECT_FALSE(flag_entry->isChecked());
  EXPECT_FALSE(last->isEnabled());  // its own menu did not open
  refresh_commands(&w);
  EXPECT_TRUE(last->isEnabled());
  last->trigger();
  EXPECT_EQ(runs, 111);
}

TEST(command_table, toolbar_buttons_carry_their_ids_and_tips) {
  QMainWindow w;
  QToolBar* bar = w.addToolBar("Buttons");
  int runs = 0;
  const std::vector<QAction*> buttons = add_toolbar_commands(
      &w, bar,
      {{.id = "toolbar.one", .caption = "One", .handler = [&runs] { ++runs; }, .tip = "The first"},
       {.id = "toolbar.two", .caption = "Two", .handler = [&runs] { runs += 10; }, .separator_before = true}});
  // The list holds the buttons in table order and leaves out the separator.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(bar->actions().size(), 3);  // with the separator between
  EXPECT_EQ(command_action(&w, "toolbar.one"), buttons[0]);
  EXPECT_EQ(command_id(buttons[1]), "toolbar.two");
  // The one tip of the table fills both the tool tip and the status tip.
  EXPECT_EQ(buttons[0]->toolTip(), "The first");
  EXPECT_EQ(buttons[0]->statusTip(), "The first");
  buttons[1]->trigger();
  EXPECT_EQ(runs, 10);
}
