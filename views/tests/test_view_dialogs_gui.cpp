// The element dialogs of view pages, offscreen: the view grid dialog opened by
// a grid's edit, refused sector counts that bring it back filled from the
// grid, and the colour schemes. It leaves screenshots in the build folder's
// screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "views/gui/view_grid_dialog.h"
#include "views/shape_views.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_view_dialogs_gui", install_view_grid_dialog);

TEST(ViewDialogs, GridDialogTakesItsValuesAndComesBackAfterARefusedCount) {
  person_at_the_screen person;  // the dialogs open only when someone can answer them
  view_grid grid;
  grid.sectors_x_ = 4;
  grid.sectors_y_ = 3;
  grid.fill_r = "255*X";
  int shown = 0;
  // First attempt: a count that is no integer, and functions switched off
  // with the "Deep sea" scheme; the dialog returns filled from the grid.
  when_dialog<Tview_grid_dialog>(
      [&](Tview_grid_dialog& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), "View grid dialog");
        EXPECT_EQ(d.sectors_x_edit->text(), "4");
        EXPECT_EQ(d.fill_red->text(), "255*X");
        EXPECT_TRUE(d.use_functions_box->isChecked());
        EXPECT_FALSE(d.apply_scheme_box->isChecked());
        d.sectors_x_edit->setText("four");
        d.sectors_y_edit->setText("2");
        d.use_functions_box->setChecked(false);
        d.scheme_box->setCurrentIndex(3);
        d.apply_scheme_box->setChecked(true);
        when_dialog<Tview_grid_dialog>([&](Tview_grid_dialog& again) {
          ++shown;
          EXPECT_EQ(again.sectors_x_edit->text(), "4");  // refilled from the grid
          EXPECT_EQ(again.sectors_y_edit->text(), "2");
          again.sectors_x_edit->setText("5");
          again.accept();
        });
        d.accept();
      },
      "view_grid_dialog");
  grid.edit();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(grid.sectors_x_, 5);
  EXPECT_EQ(grid.sectors_y_, 2);
  EXPECT_FALSE(grid.use_functions);
  EXPECT_EQ(grid.color_scheme, 3);
  ASSERT_EQ(grid.fill_color.size(), 5u);
  ASSERT_EQ(grid.fill_color[0].size(), 2u);
  // "Deep sea": no red and no green; the corner cell is the full blue 200.
  for (const auto& column : grid.fill_color)
    for (colorref c : column) EXPECT_EQ(c & 0xFFFF, 0u);
  EXPECT_EQ(grid.fill_color[0][0], make_rgb(0, 0, 200));

  // Cancel changes nothing.
  when_dialog<Tview_grid_dialog>([](Tview_grid_dialog& d) {
    d.sectors_x_edit->setText("9");
    d.reject();
  });
  grid.edit();
  EXPECT_EQ(grid.sectors_x_, 5);
}

}  // namespace
