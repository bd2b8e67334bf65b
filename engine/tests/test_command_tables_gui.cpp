// Every window made from a command table, checked over one table of
// windows: each command has an id of its own and a handler, each entry of the
// menus and each toolbar button made from the table carries its command's
// id, and the id finds the entry a person clicks.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "engine/gui/main_window.h"

namespace {

[[maybe_unused]] const auto* const qt_env = ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>(
    "test_command_tables_gui", [] { QApplication::setStyle(QStringLiteral("Fusion")); }, [] {}));

// A window open on its model, and the table it was made from.
struct opened_window {
  std::shared_ptr<void> model;
  std::unique_ptr<QMainWindow> window;
  const command_table* table = nullptr;
};

template <class Model>
opened_window engine_window() {
  auto m = std::make_shared<Model>();
  auto w = std::make_unique<Tv_vexor_98_main>(*m);
  const command_table* table = &w->commands();
  return {m, std::move(w), table};
}

struct window_case {
  const char* name;
  std::function<opened_window()> open;
};

// The entries of a menu and of its submenus (no separators, no submenus).
void collect_entries(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu())
      collect_entries(a->menu(), out);
    else
      out.push_back(a);
  }
}

}  // namespace

TEST(command_tables, every_command_has_an_id_and_a_handler_and_every_entry_its_command) {
  install_headless();
  const window_case windows[] = {
      {"engine main window", engine_window<TVEXOR_98_main>},
      {"designer main window", engine_window<TPallax_designer>},
  };
  for (const window_case& c : windows) {
    SCOPED_TRACE(c.name);
    opened_window o = c.open();
    ASSERT_NE(o.table, nullptr);
    ASSERT_FALSE(o.table->empty());
    std::set<std::string> ids;
    for (const window_command& command : *o.table) {
      if (command.submenu) continue;
      SCOPED_TRACE(command.caption.toStdString());
      EXPECT_FALSE(command.id.empty());
      EXPECT_TRUE(ids.insert(command.id).second) << "id used twice: " << command.id;
      QAction* a = command_action(o.window.get(), command.id);
      ASSERT_NE(a, nullptr) << command.id;
      // Only a place kept for an entry without a command (hidden, never
      // enabled) has no handler.
      EXPECT_TRUE(command.handler || (!a->isVisible() && !a->isEnabled())) << command.id;
      EXPECT_EQ(a->text(), command.caption) << command.id;
    }
    // What a person sees in the menus and on the toolbars came from the table.
    std::vector<QAction*> entries;
    for (QAction* a : o.window->menuBar()->actions()) {
      if (a->menu())
        collect_entries(a->menu(), entries);
      else if (!a->isSeparator())
        entries.push_back(a);
    }
    ASSERT_FALSE(entries.empty());
    for (QAction* a : entries) {
      EXPECT_FALSE(command_id(a).empty()) << "menu entry without id: " << a->text().toStdString();
      EXPECT_TRUE(ids.count(command_id(a))) << a->text().toStdString();
    }
    for (QToolBar* bar : o.window->findChildren<QToolBar*>())
      for (QAction* a : bar->actions())
        if (!command_id(a).empty()) EXPECT_TRUE(ids.count(command_id(a))) << a->text().toStdString();
  }
}
