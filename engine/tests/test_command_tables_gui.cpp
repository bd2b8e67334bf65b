// Every window made from a command table, checked by one set of rules: each
// command has an id of its own and a handler (a command without one is shown
// disabled), its id finds the entry a person clicks, every entry of the
// menus and every button of the toolbars carries the id of a command of the
// table, and the window's translation shows every entry by its row: with a
// word table that knows none of the words, each entry's text is its row's
// key (or caption), and with one that knows them all, that word's
// translation (no window translates an entry by hand). The object windows are not listed by hand: one object of every type
// the engine registers, and its window from the installed window factory.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>
#include <cstdlib>
#include <filesystem>
#include <cxxabi.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "acquisition/gui/spectrometer_window.h"
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/data_factory.h"
#include "optical_constants/material_list.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"
#include "core/nv_generic_list.h"
#include "core/gui/command_table.h"
#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "core/gui/text_editors.h"
#include "core/model_object.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/window_test_environment.h"
#include "core/type_registry.h"
#include "core/word_table.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "engine/gui/device_list_window.h"
#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/main_window.h"
#include "engine/gui/report_list_window.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/program_windows.h"
#include "fitting/gui/slider_window.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "integral_quantities/virtual_tower.h"
#include "layers/gui/layer_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "simulation/gui/data_factory_window.h"
#include "simulation/gui/distribution_windows.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "spectra/gui/field_windows.h"
#include "spectrometer_drivers/gui/driver_windows.h"
#include "views/gui/view_page_window.h"
#include "views/gui/workbook_window.h"
#include "views/report_window.h"

namespace {

// The windows of the program, installed as the engine program installs them.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_command_tables_gui", install_program_windows);

// The class of a window as the source names it.
std::string class_of(const QWidget& w) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(w).name();
  std::free(name);
  return out;
}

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

// What a person clicks in the window: the entries of its menu bars (the
// window's own and those of widgets inside it) and the buttons of its
// toolbars (not the widgets that sit on a toolbar).
std::vector<QAction*> clickable_entries(QWidget& window) {
  std::vector<QAction*> out;
  for (QMenuBar* bar : window.findChildren<QMenuBar*>())
    for (QAction* a : bar->actions()) {
      if (a->menu())
        collect_entries(a->menu(), out);
      else if (!a->isSeparator())
        out.push_back(a);
    }
  for (QToolBar* bar : window.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) out.push_back(a);
  return out;
}

// The window an entry belongs to: the nearest main window among its parents
// (a window shown inside another, such as a workbook, has entries of its
// own), or `window` itself.
const QObject* owner_of(const QAction* a, const QWidget& window) {
  for (const QObject* o = a->parent(); o; o = o->parent())
    if (o == &window || qobject_cast<const QMainWindow*>(o)) return o;
  return nullptr;
}

// The program's word table and language for the life of the scope.
class word_table_scope {
 public:
  explicit word_table_scope(sprachen& table) : table_(translations), language_(language) {
    translations = &table;
    language = 1;
  }
  ~word_table_scope() {
    translations = table_;
    language = language_;
  }

 private:
  sprachen* table_;
  int language_;
};

// The word a row's entry is translated by.
QString key_of(const window_command& command) { return command.key.isEmpty() ? command.caption : command.key; }

// A translation that shows which word was translated.
QString marked(const QString& word) { return QStringLiteral("<") + word + QStringLiteral(">"); }

// Shows the window in the language of the program's word table, the way
// the window does it itself.
void translate_window(QWidget& window) {
  if (auto* w = dynamic_cast<Tv_generic_vexor_object*>(&window))
    w->translate_controls();
  else if (auto* w = dynamic_cast<Tv_vexor_98_main*>(&window))
    w->translate_controls();
  else
    translate_commands(&window);
}

// The window translated with a word table that knows none of its words
// (every entry shows its row's key) and with one that knows every key
// (every entry shows that key's translation); the menus a row names by a key
// likewise. An entry to which the window gave a text of its own (a recent
// file's name) keeps it.
void check_translation(QWidget& window, const command_table& table) {
  sprachen none;
  sprachen all;
  for (const window_command& command : table) {
    const std::string word = (command.submenu ? command.key : key_of(command)).toStdString();
    if (word.empty() || all.word_known(word)) continue;
    all.new_word(word);
    all.set_wort(all.get_index(word, 0), 1, marked(QString::fromStdString(word)).toStdString());
  }
  auto* main_window = qobject_cast<QMainWindow*>(&window);
  std::map<std::string, QString> own_texts;
  for (const window_command& command : table)
    if (QAction* a = command.submenu ? nullptr : command_action(&window, command.id); a && a->text() != command.caption)
      own_texts[command.id] = a->text();
  for (sprachen* words : {&none, &all}) {
    word_table_scope scope(*words);
    translate_window(window);
    const auto shown = [words, &all](const QString& word) { return words == &all ? marked(word) : word; };
    for (const window_command& command : table) {
      if (command.submenu) {
        if (command.key.isEmpty() || !main_window) continue;
        QMenu* menu = command_menu(main_window->menuBar(), command.menu);
        EXPECT_EQ(menu->title(), shown(command.key)) << "menu " << command.menu.toStdString();
        continue;
      }
      QAction* a = command_action(&window, command.id);
      if (!a) continue;
      const auto own = own_texts.find(command.id);
      EXPECT_EQ(a->text(), own != own_texts.end() ? own->second : shown(key_of(command)))
          << command.id << (words == &all ? " (translated)" : "");
    }
  }
}

// The rules, for one window and the table it was made from.
void check_window(QWidget& window, const command_table& table) {
  const std::string class_name = class_of(window);
  SCOPED_TRACE(class_name);
  ASSERT_FALSE(table.empty());
  std::set<std::string> ids;
  for (const window_command& command : table) {
    if (command.submenu) continue;
    SCOPED_TRACE(command.caption.toStdString());
    EXPECT_FALSE(command.id.empty());
    EXPECT_TRUE(ids.insert(command.id).second) << "id used twice: " << command.id;
    QAction* a = command_action(&window, command.id);
    ASSERT_NE(a, nullptr) << command.id;
    EXPECT_TRUE(command.handler || !a->isEnabled()) << "no handler: " << command.id;
    EXPECT_EQ(a->text(), command.caption) << command.id;
  }
  const std::vector<QAction*> entries = clickable_entries(window);
  ASSERT_FALSE(entries.empty());
  for (QAction* a : entries) {
    EXPECT_FALSE(command_id(a).empty()) << "entry without id: " << a->text().toStdString();
    if (!command_id(a).empty() && owner_of(a, window) == &window) {
      EXPECT_TRUE(ids.count(command_id(a))) << "not in the table: " << command_id(a);
    }
  }
  check_translation(window, table);
}

// The table of a window made from one, or null.
const command_table* table_of(QWidget* w) {
  if (auto* o = dynamic_cast<Tv_generic_vexor_object*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Tv_vexor_98_main*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Tv_report_window*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Tv_report_list_window*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Tv_batch_control*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Tv_virtual_tower*>(w)) return &o->commands();
  if (auto* o = dynamic_cast<Teditor*>(w)) return &o->commands();
  return nullptr;
}

}  // namespace

namespace {

// The window the installed factory makes for `object`, checked; the kinds of
// window counted in `seen`.
void check_window_of(vexor_object& object, std::map<std::string, int>& seen) {
  std::unique_ptr<object_window> made = create_object_window(object);
  auto* window = dynamic_cast<QWidget*>(made.get());
  if (!window) return;
  const std::string name = class_of(*window);
  ++seen[name];
  if (const command_table* table = table_of(window))
    check_window(*window, *table);
  else  // a dialog of push buttons: no menu entry or toolbar button to make from a table
    EXPECT_TRUE(clickable_entries(*window).empty()) << "menu entries without a command table: " << name;
}

}  // namespace

TEST(command_tables, the_window_of_every_object_type_is_made_from_its_table) {
  install_headless();
  // The engine registers the types of every subsystem.
  TVEXOR_98_main engine;
  std::map<std::string, int> seen;
  int objects = 0;
  for (const std::string& family : object_types().families())
    for (const std::string& type : object_types().type_names(family)) {
      SCOPED_TRACE(family + " / " + type);
      std::unique_ptr<vexor_object> object = object_types().create(family, type, "checked " + type);
      if (!object) continue;
      ++objects;
      check_window_of(*object, seen);
    }
  EXPECT_GT(objects, 100);
  // The sweep reached the windows of the subsystems, not only the generic one.
  for (const char* expected : {"Tv_generic_vexor_object", "Tv_spectra_list", "Tv_dielectric_function",
                               "Tv_electric_field_distribution", "Tperipheral_window"})
    EXPECT_TRUE(seen.count(expected)) << expected;
}

TEST(command_tables, the_windows_of_a_configurations_lists_and_their_items_are_made_from_their_tables) {
  install_headless();
  // The designer's configuration holds every list, the integral quantities too.
  TPallax_designer d;
  d.views->create_view_of_spectra();
  std::map<std::string, int> seen;
  const std::vector<vexor_object*> lists = {
      d.the_df_list.get(), d.the_fit_parameters.get(), d.the_spectra.get(), d.views.get(),
      d.stacks.get(), d.fp_sets.get(), d.distributions.get(), d.the_spectrometers.get(),
      d.the_functions.get(), d.final_numbers.get(), d.the_special_computations.get(), d.int_quants.get()};
  for (vexor_object* list : lists) {
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->object_name);
    check_window_of(*list, seen);
    if (auto* items = dynamic_cast<object_list*>(list))
      for (const std::unique_ptr<vexor_object>& item : items->the_list) {
        SCOPED_TRACE(item->object_name);
        check_window_of(*item, seen);
      }
  }
  for (const char* expected : {"Tv_view_list", "Tv_int_quant_list", "Tv_spectrometer_list"})
    EXPECT_TRUE(seen.count(expected)) << expected;
}

TEST(command_tables, the_windows_that_no_object_type_makes_are_made_from_their_tables) {
  install_headless();
  // The user's settings in a folder of the test's own: no recent files of
  // other runs, whose entries show the files' names.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("command_tables_config_" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", config.string());
  struct window_case {
    const char* name;
    std::function<void(const std::function<void(QWidget&)>&)> open;
  };
  const window_case windows[] = {
      {"engine main window",
       [](const auto& check) {
         TVEXOR_98_main m;
         Tv_vexor_98_main w(m);
         check(w);
       }},
      {"designer main window",
       [](const auto& check) {
         TPallax_designer d;
         Tv_vexor_98_main w(d);
         check(w);
       }},
      {"quality check window",
       [](const auto& check) {
         TVEXOR_98_main m;
         Tv_vexor_98_main w(m);
         check(*w.show_quality_check_window());
       }},
      {"report and presentation windows",
       [](const auto& check) {
         TPallax_designer d;
         Tv_report_list_window report(d, false);
         check(report);
         Tv_report_list_window presentation(d, true);
         check(presentation);
       }},
      {"workbook window",
       [](const auto& check) {
         Treport_window book;
         Tv_report_window w(book);
         check(w);
       }},
      {"batch control window",
       [](const auto& check) {
         TVEXOR_98_main m;
         QWidget parent;
         check(*show_batch_control(m, &parent));
       }},
      {"virtual tower",
       [](const auto& check) {
         tvirtual_tower_object tower;
         Tv_virtual_tower w(tower);
         check(w);
       }},
      {"text viewer",
       [](const auto& check) {
         Teditor w;
         check(w);
       }},
      {"data factory window", [](const auto& check) {
         Ty_field1 factory;
         Tv_data_factory w(factory);
         check(w);
       }}};
  for (const window_case& c : windows) {
    SCOPED_TRACE(c.name);
    c.open([](QWidget& w) {
      const command_table* table = table_of(&w);
      ASSERT_NE(table, nullptr);
      check_window(w, *table);
    });
  }
  std::filesystem::remove_all(config);
}
