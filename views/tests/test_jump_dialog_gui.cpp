// The jump dialog of the action elements, offscreen and driven as a person
// does: the caller's caption and description, "Select" through the file
// dialog with the caller's filter, "Generate relative path", the two check
// boxes that clear each other, and the file and flags taken only on OK.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/folders.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "views/action_views.h"
#include "views/gui/jump_dialog.h"
#include "views/gui/text_element_editors.h"
#include "views/text_views.h"

namespace {

// The jump dialog and the text-lines editor, as the program's windows
// install them: another file's environment of this program installs the
// editor before the first test all the same, and the tests here give that
// editor back when they end.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_jump_dialog_gui", [] {
  install_jump_dialog();
  install_text_element_editors();
});

// The lines of an element asked for in the person's input box for a scope,
// as where no window installed the text-lines editor; the editor the
// environment installed comes back at the scope's end.
class lines_in_an_input_box {
 public:
  lines_in_an_input_box() { set_lines_editor_handler(nullptr); }
  ~lines_in_an_input_box() { install_text_element_editors(); }
  lines_in_an_input_box(const lines_in_an_input_box&) = delete;
  lines_in_an_input_box& operator=(const lines_in_an_input_box&) = delete;
};

class JumpDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    person = &install_scripted_person(&previous);
    saved_database = program_wide_settings().database_path;
    program_wide_settings().database_path = "/srv/coatings/database";
  }
  void TearDown() override {
    program_wide_settings().database_path = saved_database;
    set_user_interaction_service(std::move(previous));
  }
  // The person answers the lines of each element, then the jump dialog's
  // "Select".
  const lines_in_an_input_box lines_asked;
  scripted_person* person = nullptr;
  std::unique_ptr<user_interaction> previous;
  std::string saved_database;
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }
void press(QDialog& d, QDialogButtonBox::StandardButton which) {
  QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

TEST_F(JumpDialog, TakesTheFileAndOneFlagOnOk) {
  jump_to_configuration j;
  j.the_external_file = "old.vx2";
  // The file the person picks lies in the program's folder, typed in
  // another case: the relative path drops that folder all the same.
  const std::string picked = upper_case(executable_directory()) + "templates/New.oqd";
  person->queue_answer("Line one");  // the text-lines editor
  person->queue_answer(picked);      // "Select"
  when_dialog<Tjump_to_configuration_dialog>(
      [&](Tjump_to_configuration_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Define jump to configuration");
        EXPECT_EQ(d.description_label->text(), "Define configuration file to jump to");
        EXPECT_EQ(d.database_label->text(), "Folder: /srv/coatings/database/config_templates/");
        EXPECT_EQ(d.file_edit->text(), "old.vx2");
        EXPECT_TRUE(d.database_check->isVisible() && d.ftp_check->isVisible());
        click(d.database_check);
        EXPECT_TRUE(d.database_check->isChecked());
        click(d.ftp_check);
        EXPECT_TRUE(d.ftp_check->isChecked());
        EXPECT_FALSE(d.database_check->isChecked());
        click(d.database_check);
        EXPECT_FALSE(d.ftp_check->isChecked());
        QTest::mouseClick(d.select_button, Qt::LeftButton);
        EXPECT_EQ(d.file_edit->text().toStdString(), picked);
        QTest::mouseClick(d.relative_button, Qt::LeftButton);
        EXPECT_EQ(d.file_edit->text(), "templates/New.oqd");
        screenshot(&d, "jump_to_configuration_dialog");
        press(d, QDialogButtonBox::Ok);
      });
  j.edit();
  EXPECT_EQ(j.the_external_file, "templates/New.oqd");
  EXPECT_TRUE(j.database_check);
  EXPECT_FALSE(j.ftp_check);
  ASSERT_EQ(person->open_filters, std::vector<int>{1});
  EXPECT_EQ(person->open_filter,
            "QUOR configuration (*.oqd);;VEXOR configuration (*.vx2);;QUOR project (*.mvq);;All files (*)");

  // Cancel changes nothing, also after typing.
  when_dialog<Tjump_to_configuration_dialog>([](Tjump_to_configuration_dialog& d) {
    d.file_edit->selectAll();
    QTest::keyClicks(d.file_edit, "other.vx2");
    click(d.ftp_check);
    press(d, QDialogButtonBox::Cancel);
  });
  j.edit();
  EXPECT_EQ(j.the_external_file, "templates/New.oqd");
  EXPECT_TRUE(j.database_check);
  EXPECT_FALSE(j.ftp_check);

  // A name outside the program's folder stays as it is.
  EXPECT_EQ(path_relative_to_executable_folder("/elsewhere/a.oqd"), "/elsewhere/a.oqd");
}

TEST_F(JumpDialog, EachCallerSetsItsCaptionAndFilter) {
  // A file to launch: the open dialog starts on "All files".
  launch_external_file l;
  l.ftp_check = true;
  person->queue_answer("Manual");
  person->queue_answer("/docs/manual.pdf");
  when_dialog<Tjump_to_configuration_dialog>(
      [](Tjump_to_configuration_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select external file to be launched");
        EXPECT_EQ(d.description_label->text(), "Set external file ...");
        EXPECT_TRUE(d.ftp_check->isChecked());
        click(d.ftp_check);
        QTest::mouseClick(d.select_button, Qt::LeftButton);
        press(d, QDialogButtonBox::Ok);
      },
      "launch_external_file_dialog");
  l.edit();
  EXPECT_EQ(l.the_external_file, "/docs/manual.pdf");
  EXPECT_FALSE(l.ftp_check || l.database_check);

  // A link into the presentation folder: no check boxes.
  external_action_view e;
  e.the_external_file = "page.pdf";
  person->queue_answer("Link");
  when_dialog<Tjump_to_configuration_dialog>(
      [](Tjump_to_configuration_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Define link to file in presentation directory");
        EXPECT_EQ(d.description_label->text(), "Select file in presentation directory: ");
        EXPECT_FALSE(d.database_check->isVisible());
        EXPECT_FALSE(d.ftp_check->isVisible());
        d.file_edit->selectAll();
        QTest::keyClicks(d.file_edit, "second.pdf");
        press(d, QDialogButtonBox::Ok);
      },
      "presentation_link_dialog");
  e.edit();
  EXPECT_EQ(e.the_external_file, "second.pdf");
  EXPECT_EQ(person->open_filters, std::vector<int>{4});

  // The name elements ask for their name in an input box of their own.
  jump_to_view v;
  person->queue_answer("Text");
  person->queue_answer("Results page");
  v.edit();
  EXPECT_EQ(v.the_external_file, "Results page");
  EXPECT_EQ(person->log().back().caption, "Jump to view");
}

}  // namespace
