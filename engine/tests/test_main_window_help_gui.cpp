// The engine main window's "?" menu, driven through its entries: the
// program's help, the manuals and the news and guide pages open from the
// help folder beside the program with the desktop's program; a page that is
// not there is named in a message, and an unattended program opens none.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/engine_model.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_main_window_help_gui", install_program_windows);

}  // namespace

TEST(main_window_help, the_help_menu_opens_its_pages_from_the_help_folder_or_names_the_missing_page) {
  // Nobody at the screen, but a desktop that opens every page it is given.
  scripted_person& person = install_scripted_person();
  person.present = false;
  person.desktop_opens = true;
  const fs::path manual = fs::path(file_in_executable_directory("help")).lexically_normal();
  fs::create_directories(manual);
  // Two pages are installed, the others are not.
  const std::vector<std::string> written = {"index.html", "faq.html"};
  std::vector<fs::path> created;
  for (const std::string& page : written)
    if (!fs::exists(manual / page)) {
      std::ofstream(manual / page) << "<html>" << page << "</html>";
      created.push_back(manual / page);
    }

  TVEXOR_98_main m;
  Tv_vexor_98_main w(m);
  w.resize(900, 600);
  w.show();
  QApplication::processEvents();
  QMenu* help = command_menu(w.menuBar(), QStringLiteral("?"));
  ASSERT_NE(help, nullptr);

  struct tcase {
    const char* id;
    const char* caption;
    const char* page;
    bool installed;
  };
  const tcase cases[] = {
      {"help.help", "VEXOR &help", "index.html", true},
      {"help.faq", "FAQ (internet connection required)", "faq.html", true},
      {"help.news", "News", "news.html", false},
      {"help.first_steps", "First steps (flash animation, internet connection required)", "first_steps.html", false},
      {"help.things_to_read", "Things to read ... (internet connection required)", "things_to_read.html", false},
      {"help.video_tutorials", "Video tutorials (internet connection required)", "video_tutorials.html", false},
      {"help.manual", "VEXOR online manual (internet connection required)", "manual.html", false},
      {"help.designer_manual", "QUOR online manual (internet connection required)", "designer_manual.html", false}};
  for (const tcase& c : cases) {
    person.opened.clear();
    person.clear_log();
    QAction* a = command_action(&w, c.id);
    ASSERT_NE(a, nullptr) << c.id;
    EXPECT_EQ(a->parent(), help) << c.id;
    EXPECT_EQ(a->text().toStdString(), c.caption);
    ASSERT_TRUE(a->isEnabled()) << c.caption;
    a->trigger();
    if (c.installed) {
      ASSERT_EQ(person.opened.size(), 1u) << c.caption;
      EXPECT_EQ(fs::path(QUrl(QString::fromStdString(person.opened[0])).toLocalFile().toStdString()), manual / c.page)
          << c.caption;
      EXPECT_TRUE(person.log().empty()) << c.caption;
    } else {
      EXPECT_TRUE(person.opened.empty()) << c.caption;
      ASSERT_EQ(person.log().size(), 1u) << c.caption;
      EXPECT_EQ(person.log()[0].text, std::string("The online help page ") + c.page + " is not installed.");
    }
  }
  // The entries in the order of the menu, around the about box and the error messages.
  QStringList captions;
  for (QAction* a : help->actions()) captions << a->text();
  EXPECT_EQ(captions.front(), "&About VEXOR");
  EXPECT_EQ(captions.back(), "Show error messages");
  EXPECT_EQ(captions.indexOf("VEXOR &help"), captions.indexOf("Video tutorials (internet connection required)") + 1);

  help->popup(w.mapToGlobal(QPoint(w.width() - 420, 30)));
  QApplication::processEvents();
  screenshot(help, "engine_main_window_help_menu");
  help->close();

  // Unattended, the desktop opens nothing: the request is logged and the
  // entry says the page could not be opened.
  headless_interaction& nobody = install_headless();
  ASSERT_TRUE(trigger_command(&w, "help.faq"));
  const auto log = nobody.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "open");
  EXPECT_EQ(fs::path(QUrl(QString::fromStdString(log[0].text)).toLocalFile().toStdString()), manual / "faq.html");
  EXPECT_EQ(log[1].text, "The online help page faq.html could not be opened.");

  for (const fs::path& p : created) fs::remove(p);
  std::error_code ec;
  fs::remove(manual, ec);  // only when no other page is there
}
