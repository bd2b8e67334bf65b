// The data factory's window, offscreen: opened by show(), its formula line
// and buttons run the factory's operations; screenshots of the data and of
// its power spectrum.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/data_factory.h"
#include "simulation/gui/data_factory_window.h"
#include "spectra/gui/field_windows.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_data_factory_window_gui", [] {
  install_object_windows();
  install_spectra_windows();
  install_data_factory_window();
});

}  // namespace

TEST(DataFactoryWindow, FormulaLineAndButtonsRunTheOperations) {
  Ty_field1 f;
  f.show();
  auto* w = dynamic_cast<Tv_data_factory*>(f.window());
  ASSERT_NE(w, nullptr);
  w->resize(1100, 700);
  // a damped tone from the formula line
  w->formula_editor->clear();
  QTest::keyClicks(w->formula_editor, "0.5+0.3*sin(X/20)*exp(-(X-500)^2/60000)");
  QTest::keyClick(w->formula_editor, Qt::Key_Return);
  EXPECT_NEAR(f.y_data[100], 0.5 + 0.3 * std::sin(f.xval(100) / 20) * std::exp(-std::pow(f.xval(100) - 500, 2) / 60000),
              1e-4);
  f.auto_scale_graphics(true, true);
  w->refresh();
  screenshot(w, "data_factory_window");
  ASSERT_TRUE(trigger_command(w, "operations.fft_power"));
  EXPECT_EQ(f.no_points, 256);
  f.auto_scale_graphics(true, true);
  w->refresh();
  screenshot(w, "data_factory_window_fft_power");
  ASSERT_TRUE(trigger_command(w, "operations.one_minus_y"));
  EXPECT_EQ(f.no_points, 256);
  f.hide();
}

TEST(DataFactoryWindow, StaysTheFactorysWindowWhenTheFieldWindowsAreInstalledAgain) {
  // A second installer of the field windows (two window libraries of one
  // program both install them) runs after the data factory's: the factory
  // still opens in its own window, not in the formula field's.
  install_spectra_windows();
  Ty_field1 f;
  f.show();
  EXPECT_NE(dynamic_cast<Tv_data_factory*>(f.window()), nullptr);
  f.hide();
}
