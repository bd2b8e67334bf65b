// Return on the fit option row of an active layer stack view on a real
// engine opens the "Fit parameter" dialog on the column's option, and the
// choice made there becomes the column's option.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "engine/gui/program_windows.h"
#include "engine/engine_model.h"
#include "fitting/gui/fit_option_dialog.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "views/active_stack_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_active_stack_fit_option_gui", install_program_windows);

TEST(ActiveStackFitOption, ReturnOnTheFitOptionRowEditsTheOptionInTheDialog) {
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  TVEXOR_98_main m;
  if (m.views->page_count() == 0) m.views->new_item("View list");
  auto* view = static_cast<active_layer_stack_view*>(m.views->page(0)->new_item("Active layer stack view"));
  ASSERT_NE(view, nullptr);
  view->take_source(m.stacks->stack(0));
  view->fit_option[1] = "2,1,5";
  view->selected_sector_x = 3;  // the column of fit option 1
  view->selected_sector_y = 7;  // "Fit option:"
  when_dialog<Tfit_option_dialog>([](Tfit_option_dialog& d) {
    EXPECT_EQ(d.mode_box->currentText(), "Grid (10 points)");
    EXPECT_TRUE(d.use_limits_box->isChecked());
    d.mode_box->setFocus();
    // Two entries up, past the formula entry.
    QTest::keyClick(d.mode_box, Qt::Key_Up);
    QTest::keyClick(d.mode_box, Qt::Key_Up);
    EXPECT_EQ(d.mode_box->currentText(), "Downhill simplex");
    QTest::mouseClick(d.use_limits_box, Qt::LeftButton, {}, QPoint(8, d.use_limits_box->height() / 2));
    QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  view->return_key_action();
  EXPECT_EQ(view->fit_option[1], "0,0,0");
  set_user_interaction_service(std::move(previous));
}

}  // namespace
