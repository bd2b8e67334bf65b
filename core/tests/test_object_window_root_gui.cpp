// The object window's root behaviour, offscreen: an object without a
// drawing of its own shows its name and geometry in five lines; printing
// refuses a printer page other than the program's page; "?" opens the
// object's online help page from the manual beside the program (and says
// so when it is not installed); the exit button only hides the window of a
// form-based object that has an owner; the file dialogs offer the object
// files of the object's kind. The window leaves its screenshot in
// screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/form_object.h"
#include "core/gui/object_window.h"
#include "core/model_object.h"
#include "core/recording_surface.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/print_check.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_object_window_root_gui", install_object_windows);

class plain_object : public nv_generic_vexor_object {
 public:
  plain_object() : nv_generic_vexor_object("Plain object") {}
};

class form_object : public Tgeneric_vexor_object {
 public:
  form_object() : Tgeneric_vexor_object("Form object") {}
};

Tv_generic_vexor_object* window_of(vexor_object& o) { return dynamic_cast<Tv_generic_vexor_object*>(o.window()); }

}  // namespace

TEST(object_window_root, an_object_without_a_drawing_shows_its_name_and_geometry_in_five_lines) {
  install_headless();
  plain_object o;
  o.left = 12;
  o.top = 34;
  o.width = 640;
  o.height = 480;
  recording_surface texts;
  draw_object_texts(o, texts);
  EXPECT_EQ(texts.texts(), (std::vector<std::string>{"Plain object", "12", "34", "640", "480"}));
  o.show();
  Tv_generic_vexor_object* w = window_of(o);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->canvas(), nullptr);
  const QImage image = w->canvas()->grab().toImage();
  int dark = 0;
  for (int y = 0; y < std::min(image.height(), 120); ++y)
    for (int x = 0; x < std::min(image.width(), 120); ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 50) << "no text in the top left corner";
  screenshot(w, "object_window_root_texts");
  o.hide();
}

TEST(object_window_root, printing_refuses_a_printer_page_other_than_the_programs) {
  headless_interaction& person = install_headless();
  plain_object o;
  o.show();
  Tv_generic_vexor_object* w = window_of(o);
  ASSERT_NE(w, nullptr);
  expect_printing_needs_the_programs_paper(*w, person, fs::temp_directory_path() / "object_window_root_print.pdf");
  o.hide();
}

TEST(object_window_root, help_opens_the_objects_page_of_the_manual_beside_the_program) {
  headless_interaction& person = install_headless();
  const fs::path manual = fs::path(file_in_executable_directory("help")).lexically_normal();
  const bool manual_was_there = fs::exists(manual);
  fs::create_directories(manual);
  std::ofstream(manual / "plain_object_help.html") << "<html>help</html>";
  plain_object o;
  o.show();
  Tv_generic_vexor_object* w = window_of(o);
  ASSERT_NE(w, nullptr);
  o.online_help_link = "plain_object_help.html";
  EXPECT_EQ(fs::path(w->online_help_page().toLocalFile().toStdString()), manual / "plain_object_help.html");
  // A web address is the page as it is.
  o.online_help_link = "https://example.org/manual/plain.html";
  EXPECT_EQ(w->online_help_page().toString(), "https://example.org/manual/plain.html");
  // A page that is not there, or a name that leaves the manual's folder:
  // no page, and "?" says so.
  for (const char* link : {"missing.html", "../../help/../etc/passwd", "../plain_object_help.html"}) {
    o.online_help_link = link;
    EXPECT_TRUE(w->online_help_page().isEmpty()) << link;
    w->Help1->trigger();
    EXPECT_EQ(person.log().back().text, std::string("The online help page ") + link + " is not installed.");
  }
  // No page named: the manual's start page.
  o.online_help_link.clear();
  w->Help1->trigger();
  EXPECT_EQ(person.log().back().text, "The online help page index.html is not installed.");
  fs::remove(manual / "plain_object_help.html");
  if (!manual_was_there) fs::remove(manual);
  o.hide();
}

TEST(object_window_root, exit_hides_an_owned_form_window_and_closes_the_others) {
  install_headless();
  plain_object owner;
  form_object owned;
  owned.owner = &owner;
  owned.show();
  Tv_generic_vexor_object* w = window_of(owned);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(trigger_command(w, "toolbar.exit"));
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(owned.window(), w) << "the owner keeps the window";
  owned.show();
  EXPECT_TRUE(w->isVisible());
  owned.hide();
  // Without an owner: closed and freed.
  form_object alone;
  alone.show();
  ASSERT_NE(alone.window(), nullptr);
  ASSERT_TRUE(trigger_command(window_of(alone), "file.exit"));
  QApplication::processEvents();
  EXPECT_EQ(alone.window(), nullptr);
}

TEST(object_window_root, file_dialogs_offer_the_object_files_of_the_objects_kind) {
  headless_interaction& person = install_headless();
  form_object form;
  plain_object plain;
  for (vexor_object* o : {static_cast<vexor_object*>(&form), static_cast<vexor_object*>(&plain)}) {
    o->show();
    person.queue_answer("<cancel>");
    window_of(*o)->Open1->trigger();
    person.queue_answer("<cancel>");
    window_of(*o)->SaveAs1->trigger();
    o->hide();
  }
  const auto log = person.log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].text, "VEXOR object (*.vxr);;All files (*)");
  EXPECT_EQ(log[1].text, "VEXOR object (*.vxr);;All files (*)");
  EXPECT_EQ(log[2].text, "VEXOR 98 object (*.vx98);;All files (*)");
  EXPECT_EQ(log[3].text, "VEXOR 98 object (*.vx98);;All files (*)");
}

