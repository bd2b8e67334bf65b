// The fit parameter options dialog of view elements' option strings, driven
// as a person does: it shows the option, takes the mode from its list, the
// limits box and the limits, refuses limits that are no numbers and writes
// the option back only on OK.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/fit_option_dialog.h"
#include "fitting/gui/slider_window.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_fit_option_dialog_gui", install_fitting_windows);

class FitOptionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    person = &install_scripted_person(&previous);
  }
  void TearDown() override { set_user_interaction_service(std::move(previous)); }
  bool told(const std::string& part) const { return logged(*person, part); }
  scripted_person* person = nullptr;
  std::unique_ptr<user_interaction> previous;
};

void click_button(QDialog& d, QDialogButtonBox::StandardButton which) {
  QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

void replace_text(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Picks the list entry by its text with the keyboard, as a person would.
void pick_mode(QComboBox* box, const QString& text) {
  box->setFocus();
  const int target = box->findText(text);
  ASSERT_GE(target, 0) << text.toStdString();
  while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
}

TEST_F(FitOptionDialog, ShowsTheOptionAndWritesTheChoiceBackOnOk) {
  std::string option = "2,1,5";
  when_dialog<Tfit_option_dialog>(
      [](Tfit_option_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Fit parameter");
        EXPECT_EQ(d.mode_box->count(), 12);
        EXPECT_EQ(d.mode_box->currentText(), "Grid (10 points)");
        EXPECT_EQ(d.mode_box->itemText(0), "Frozen");
        EXPECT_EQ(d.mode_box->itemText(11), "Honey mode");
        EXPECT_TRUE(d.use_limits_box->isChecked());
        EXPECT_EQ(d.minimum_edit->text(), "1");
        EXPECT_EQ(d.maximum_edit->text(), "5");
        pick_mode(d.mode_box, "Start at low limit");
        replace_text(d.minimum_edit, "0.25");
        replace_text(d.maximum_edit, "12.5");
        click_button(d, QDialogButtonBox::Ok);
      },
      "fit_parameter_option_dialog");
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "6,0.25,12.5");

  // Unchecked limits write zeros, whatever the boxes hold.
  when_dialog<Tfit_option_dialog>([](Tfit_option_dialog& d) {
    QTest::mouseClick(d.use_limits_box, Qt::LeftButton, {}, QPoint(8, d.use_limits_box->height() / 2));
    EXPECT_FALSE(d.use_limits_box->isChecked());
    click_button(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "6,0,0");

  // An empty option is Frozen without limits; a new mode with limits.
  option.clear();
  when_dialog<Tfit_option_dialog>([](Tfit_option_dialog& d) {
    EXPECT_EQ(d.mode_box->currentText(), "Frozen");
    EXPECT_FALSE(d.use_limits_box->isChecked());
    pick_mode(d.mode_box, "Downhill simplex");
    QTest::mouseClick(d.use_limits_box, Qt::LeftButton, {}, QPoint(8, d.use_limits_box->height() / 2));
    replace_text(d.minimum_edit, "-1");
    replace_text(d.maximum_edit, "1");
    click_button(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "0,-1,1");

  // Choosing Frozen writes an empty option, limits or not.
  when_dialog<Tfit_option_dialog>([](Tfit_option_dialog& d) {
    pick_mode(d.mode_box, "Frozen");
    click_button(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "");
}

TEST_F(FitOptionDialog, CancelAndRefusedLimitsLeaveTheOption) {
  std::string option = "9,10,20";
  when_dialog<Tfit_option_dialog>([](Tfit_option_dialog& d) {
    pick_mode(d.mode_box, "Honey mode");
    click_button(d, QDialogButtonBox::Cancel);
  });
  EXPECT_FALSE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "9,10,20");

  // A decimal comma would split the option: OK says so and the dialog stays
  // open until the limit is a number.
  when_dialog<Tfit_option_dialog>([this](Tfit_option_dialog& d) {
    replace_text(d.minimum_edit, "1,5");
    click_button(d, QDialogButtonBox::Ok);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(told("Minimum and maximum must be numbers"));
    replace_text(d.minimum_edit, "1.5");
    click_button(d, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "9,1.5,20");
}

TEST_F(FitOptionDialog, NoDialogOpensWithoutAPerson) {
  set_user_interaction_service(std::make_unique<headless_interaction>());
  std::string option = "2,1,5";
  EXPECT_FALSE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "2,1,5");
}

}  // namespace
