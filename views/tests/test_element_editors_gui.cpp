// The editors of page elements, offscreen: the script editor behind its
// password, whose script is what a click then runs, the text-lines editor of
// plain lines elements, the mode dialog of integral quantity views and the
// position-formula dialog of the page window. Screenshots go to the build
// folder's screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/gui/qt_drawing_surface.h"
#include "core/object_stream.h"
#include "core/generations.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "core/gui/object_window.h"
#include "core/gui/small_dialogs.h"
#include "integral_quantities/integral_quantities.h"
#include "views/gui/text_element_editors.h"
#include "views/gui/view_page_window.h"
#include "views/int_quant_view.h"
#include "views/tests/view_test_support.h"
#include "views/script_views.h"
#include "views/view_page.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_element_editors_gui", [] {
  install_object_windows();
  install_view_windows();
});

class TextElementEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    person = &install_scripted_person(&previous);
  }
  void TearDown() override {
    set_user_interaction_service(std::move(previous));
    script_runner() = {};
  }
  // Counts modal dialogs that appear while `act` runs and closes them.
  int dialogs_during(const std::function<void()>& act) {
    int seen = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ++seen;
        w->close();
      }
    });
    watcher.start(5);
    act();
    QApplication::processEvents();
    return seen;
  }
  scripted_person* person = nullptr;
  std::unique_ptr<user_interaction> previous;
};

std::vector<std::string> script_of_click(script_view& s) {
  std::vector<std::string> ran;
  script_runner().execute_script = [&](vexor_object*, const std::vector<std::string>& lines) {
    ran = lines;
    return true;
  };
  s.click(1, 1, false);
  return ran;
}

TEST_F(TextElementEditors, ScriptEditorChangesTheScriptAClickRunsOnlyAfterThePassword) {
  script_view s;
  s.object_name = "Clean up";
  s.the_text = {"Clean up", "removes old spectra"};
  s.the_script = {"Delete spectrum 1", "Update"};
  s.check_the_password = true;
  s.the_password = page_password_form("secret");

  // A wrong password: no editor, nothing changes.
  person->queue_answer("guess");
  EXPECT_EQ(dialogs_during([&] { s.edit(); }), 0);
  EXPECT_EQ(s.the_script, (std::vector<std::string>{"Delete spectrum 1", "Update"}));
  // A cancelled prompt neither.
  person->queue_answer("<cancel>");
  EXPECT_EQ(dialogs_during([&] { s.edit(); }), 0);

  // The right one opens the editor with the description, the script and
  // the protection; the password field starts empty.
  person->queue_answer("secret");
  when_dialog<Tscript_editor>(
      [](Tscript_editor& d) {
        EXPECT_EQ(d.windowTitle(), "Clean up");
        EXPECT_EQ(d.memo->toPlainText(), "Clean up\nremoves old spectra");
        EXPECT_EQ(d.script_memo->toPlainText(), "Delete spectrum 1\nUpdate");
        EXPECT_TRUE(d.password_check->isChecked());
        EXPECT_TRUE(d.password_edit->text().isEmpty());
        EXPECT_EQ(d.password_edit->echoMode(), QLineEdit::Password);
        QStringList labels;
        for (auto* l : d.findChildren<QLabel*>()) labels << l->text();
        for (const char* text : {"Description as it appears to the user in a view:", "Automation script", "The script:",
                                 "Password:"})
          EXPECT_TRUE(labels.contains(text)) << text;
        EXPECT_EQ(d.password_check->text(), "Check password when user tries to edit script");
        d.script_memo->setPlainText("Load spectrum 2\nFit\nUpdate");
        d.memo->setPlainText("Fit it");
        d.password_edit->setText("newer");
        d.accept();
      },
      "script_editor");
  s.edit();
  EXPECT_EQ(s.the_text, (std::vector<std::string>{"Fit it"}));
  // The click runs the edited script, not the old one.
  EXPECT_EQ(script_of_click(s), (std::vector<std::string>{"Load spectrum 2", "Fit", "Update"}));
  EXPECT_TRUE(page_password_matches(s.the_password, "newer"));
  EXPECT_FALSE(page_password_matches(s.the_password, "secret"));

  // Cancel in the editor keeps everything; an empty password entry keeps
  // the stored password.
  person->queue_answer("newer");
  when_dialog<Tscript_editor>([](Tscript_editor& d) {
    d.script_memo->setPlainText("Nothing");
    d.reject();
  });
  s.edit();
  EXPECT_EQ(s.the_script.size(), 3u);
  person->queue_answer("newer");
  when_dialog<Tscript_editor>([](Tscript_editor& d) {
    d.password_check->setChecked(false);
    d.accept();
  });
  s.edit();
  EXPECT_FALSE(s.check_the_password);
  EXPECT_TRUE(page_password_matches(s.the_password, "newer"));

  // Unprotected now: the editor opens without a prompt, and the edited
  // script is what the stream keeps.
  when_dialog<Tscript_editor>([](Tscript_editor& d) {
    d.script_memo->setPlainText("Update");
    d.accept();
  });
  s.edit();
  object_stream out;
  s.store_config(out);
  file_object_version = current_object_generation;
  object_stream in(out.take_bytes());
  script_view back;
  back.load_config(in);
  EXPECT_EQ(back.the_script, (std::vector<std::string>{"Update"}));
}

TEST_F(TextElementEditors, LinesEditorTakesLinesColoursAndWrap) {
  lines_view v;
  v.the_text = {"One", "Two"};
  v.auto_word_wrap = true;
  v.check_back = false;
  v.the_color = make_rgb(0, 0, 255);
  v.back_color = make_rgb(200, 200, 0);
  when_dialog<Tstringlist_editor>(
      [](Tstringlist_editor& d) {
        EXPECT_EQ(d.windowTitle(), "Dialog");
        EXPECT_EQ(d.memo->toPlainText(), "One\nTwo");
        EXPECT_EQ(d.font_color, QColor(0, 0, 255));
        EXPECT_EQ(d.back_color, QColor(200, 200, 0));
        EXPECT_TRUE(d.word_wrap->isChecked());
        EXPECT_FALSE(d.image_check->isVisible());  // plain lines have no picture setting
        d.memo->setPlainText("Three");
        d.word_wrap->setChecked(false);
        d.background_check->setChecked(true);
        d.font_color = QColor(255, 0, 0);
        d.accept();
      },
      "lines_editor");
  v.edit();
  EXPECT_EQ(v.the_text, (std::vector<std::string>{"Three"}));
  EXPECT_FALSE(v.auto_word_wrap);
  EXPECT_TRUE(v.check_back);
  EXPECT_EQ(v.the_color, make_rgb(255, 0, 0));
  EXPECT_EQ(v.back_color, make_rgb(200, 200, 0));
  when_dialog<Tstringlist_editor>([](Tstringlist_editor& d) {
    d.memo->setPlainText("Lost");
    d.reject();
  });
  v.edit();
  EXPECT_EQ(v.the_text, (std::vector<std::string>{"Three"}));
}

TEST(TextElementEditorsUnattended, ScriptElementAsksInBoxesWhenNobodyIsAtTheScreen) {
  std::unique_ptr<user_interaction> previous;
  headless_interaction& person = install_headless(&previous);
  script_view s;
  s.object_name = "Run";
  s.the_script = {"Old"};
  person.queue_answer("Press here");
  person.queue_answer("New 1\nNew 2");
  person.queue_answer("yes");
  person.queue_answer("pw");
  s.edit();
  EXPECT_EQ(s.the_text, (std::vector<std::string>{"Press here"}));
  EXPECT_EQ(s.the_script, (std::vector<std::string>{"New 1", "New 2"}));
  EXPECT_TRUE(s.check_the_password);
  EXPECT_TRUE(page_password_matches(s.the_password, "pw"));
  set_user_interaction_service(std::move(previous));
}

TEST_F(TextElementEditors, QuantityViewChoosesItsModeInTheModeDialog) {
  struct designer_engine : fake_engine {
    Tint_quant_list* quantities = nullptr;
    Tint_quant_list* integral_quantity_list() override { return quantities; }
  } engine;
  Tint_quant_list list;
  engine.quantities = &list;
  integral_quantity* dw = list.new_item("Dominant wavelength");
  int_quant_view view;
  view.the_boss = &engine;
  view.take_quantity(dw);
  view.mode = 11;
  // Dominant wavelength offers the modes 0, 10, 1, 11, 3, 12, 13; the
  // dialog opens on mode 11 and OK takes the entry of mode 12.
  when_dialog<Tmode_dialog>(
      [](Tmode_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "View of integral quantity");
        EXPECT_EQ(d.description_label->text(), "Select display mode from the options below:");
        EXPECT_EQ(d.mode_selection->count(), 7);
        EXPECT_EQ(d.mode_selection->currentIndex(), 3);
        EXPECT_EQ(d.selected_mode_label->text(), "Selected mode: 11");
        d.mode_selection->setCurrentIndex(5);
        EXPECT_EQ(d.selected_mode_label->text(), "Selected mode: 12");
        d.accept();
      },
      "int_quant_view_mode_dialog");
  view.edit();
  EXPECT_EQ(view.mode, 12);
  when_dialog<Tmode_dialog>([](Tmode_dialog& d) {
    d.mode_selection->setCurrentIndex(0);
    d.reject();
  });
  view.edit();
  EXPECT_EQ(view.mode, 12);
}

TEST_F(TextElementEditors, PageAutomationEditsThePositionFormulasInTheFormulaDialog) {
  register_view_element_types();
  TView_list page("Page");
  // A new lines element opens its editor.
  when_dialog<Tstringlist_editor>([](Tstringlist_editor& d) {
    d.memo->setPlainText("Moving");
    d.accept();
  });
  generic_view* e = page.add_object("Lines");
  ASSERT_NE(e, nullptr);
  e->left = 100;
  e->left_formula = "100";
  Tv_view_list window(page);
  window.set_grid();
  window.grid->setCurrentCell(0, 1);
  when_dialog<Tformel_dialog>(
      [](Tformel_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "View automation settings");
        EXPECT_TRUE(d.description_label->text().startsWith("Enter expressions for time development."));
        EXPECT_EQ(d.left_edit->text(), "100");
        d.left_edit->setText("100+time/10");
        d.top_edit->setText("2*(");
        d.accept();
      },
      "view_automation_formula_dialog");
  window.automation_dialog();
  EXPECT_EQ(e->left_formula, "100+time/10");
  // The formula that does not parse is kept as text and reported.
  EXPECT_EQ(e->top_formula, "2*(");
  bool reported = false;
  for (const auto& q : person->log()) reported |= q.text.find("Error processing the expression 2*(") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
