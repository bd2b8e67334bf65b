// The fit parameter list window's menus, keys and buttons acting on the
// list (grid fit of the selected row, pre-fit sets, variation keys, value
// files, deleting all), and the windows of fit parameter sets, master
// parameters, final numbers and optical functions, offscreen, with
// screenshots.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "core/gui/command_table.h"
#include "core/file_io.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "fitting/gui/parameter_list_windows.h"
#include "core/gui/small_dialogs.h"
#include "fitting/gui/slider_window.h"
#include "fitting/gui/variation_dialog.h"
#include "test_support.h"
#include "simplex_test_engine.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_parameter_windows_gui", [] {
  install_object_windows();
  install_fitting_windows();
});

void screenshot(QWidget& w, const std::string& name) {
  fs::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
}

// Two masters fitted to the minimum of (A - 3)^2 + (B - 5.2)^2.
struct two_masters {
  fit_test_engine e;
  two_masters() {
    e.add_master("A", 1.0f);
    e.add_master("B", 2.0f);
    e.fit_master(0, var_mode_downhill, 0.0f, 9.0f);
    e.fit_master(1, var_mode_downhill, 0.0f, 10.0f);
    e.model = [this] {
      const float a = e.m(0) - 3.0f, b = e.m(1) - 5.2f;
      return a * a + b * b;
    };
  }
};

}  // namespace

TEST(ParameterWindows, FitParameterListMenusKeysAndButtonsActOnTheList) {
  ui();
  two_masters t;
  Tfit_parameter_list& list = t.e.list;
  Tv_fit_parameter_list w(list);
  w.resize(760, 320);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  // Grid fit of the selected row: 0, 1, ..., 9 tried; the minimum is 3.
  w.grid->setCurrentCell(0, 1);
  ASSERT_TRUE(trigger_command(&w, "fit.grid.10"));
  EXPECT_FLOAT_EQ(t.e.m(0), 3.0f);
  EXPECT_FLOAT_EQ(t.e.m(1), 2.0f);  // the other row stays
  // With 20 points over 0..10 the grid steps by 10/19: the nearest to 5.2 is 100/19.
  w.grid->setCurrentCell(1, 1);
  ASSERT_TRUE(trigger_command(&w, "fit.grid.20"));
  EXPECT_NEAR(t.e.m(1), 100.0f / 19.0f, 1e-5f);

  // Pre-fit sets: the caption counts them.
  EXPECT_EQ(w.prefit_caption->text(), "Pre-fit set (0/0):");
  ASSERT_TRUE(trigger_command(&w, "prefit.new"));
  EXPECT_EQ(w.prefit_caption->text(), "Pre-fit set (1/1):");
  ASSERT_TRUE(trigger_command(&w, "prefit.delete"));
  EXPECT_EQ(w.prefit_caption->text(), "Pre-fit set (0/0):");

  // Keys of the "Variation" column: Ctrl+H honey mode, Ctrl+D back to the
  // simplex, F4 one mode up; outside that column nothing changes.
  w.grid->setFocus();
  w.grid->setCurrentCell(0, 3);
  QTest::keyClick(w.grid, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(list.item(0)->var_mode, 10);
  QTest::keyClick(w.grid, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(list.item(0)->var_mode, var_mode_downhill);
  QTest::keyClick(w.grid, Qt::Key_F4);
  EXPECT_NE(list.item(0)->var_mode, var_mode_downhill);
  w.grid->setCurrentCell(0, 2);
  const std::int32_t before = list.item(0)->var_mode;
  QTest::keyClick(w.grid, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(list.item(0)->var_mode, before);
  ASSERT_TRUE(trigger_command(&w, "fit.all_downhill_simplex"));
  EXPECT_EQ(list.item(0)->var_mode, var_mode_downhill);
  EXPECT_EQ(list.item(1)->var_mode, var_mode_downhill);
  screenshot(w, "fitting_fit_parameter_list_menus");

  // Value files through the File menu: written, values changed, read back.
  // The shown value is factor x best value; the round trip keeps the value.
  list.item(1)->factor = 2.0f;
  const std::string file = (fs::temp_directory_path() / "values.fpv").string();
  ui().queue_answer(file);
  ASSERT_TRUE(trigger_command(&w, "file.export_fpv"));
  ASSERT_TRUE(fs::exists(file));
  const float a = t.e.m(0), b = t.e.m(1);
  list.set_fit_parameter_value_by_index(0, 7.0f);
  list.item(1)->best_value = 1.0f;
  list.item(1)->send_best_value();
  ui().queue_answer(file);
  ASSERT_TRUE(trigger_command(&w, "file.import_fpv"));
  EXPECT_FLOAT_EQ(t.e.m(0), a);
  EXPECT_NEAR(t.e.m(1), b, 1e-5f);
  // A file that cannot be read says so and changes nothing.
  ui().clear_log();
  ui().queue_answer((fs::temp_directory_path() / "missing.fpv").string());
  ASSERT_TRUE(trigger_command(&w, "file.import_fpv"));
  EXPECT_TRUE(logged(ui(), "could not be read"));
  EXPECT_FLOAT_EQ(t.e.m(0), a);
  fs::remove(file);
  // Without an engine main window the JSON exchange is not available.
  ui().clear_log();
  ASSERT_TRUE(trigger_command(&w, "file.export_json"));
  EXPECT_TRUE(logged(ui(), "not available"));

  // Cells are edited in place: the value, then the high limit.
  w.grid->item(0, 1)->setText("4.25");
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(t.e.m(0), 4.25f);
  w.grid->item(0, 5)->setText("8.5");
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(list.item(0)->range_max, 8.5f);
  EXPECT_EQ(w.grid->item(0, 5)->text().trimmed(), "8.5000");

  // "All" deletes every fit parameter.
  ASSERT_TRUE(trigger_command(&w, "toolbar.delete_all"));
  EXPECT_EQ(list.no_fit_parameters(), 0);
  w.hide();
}

TEST(ParameterWindows, MasterParametersAreMadeEditedAndDroppedOntoTheFitParameterList) {
  ui();
  fit_test_engine e;
  Tmaster_parameters masters;
  Tv_master_parameters w(masters);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.New_button->trigger();
  // Edit > New is the same command as the button (the list makes no items
  // by type name, so the generic New would make nothing).
  ASSERT_TRUE(trigger_command(&w, "edit.new"));
  ASSERT_EQ(masters.no_masters(), 2);
  EXPECT_EQ(std::string(masters.master(0)->name), "noname");
  EXPECT_EQ(std::string(masters.master(1)->name), "noname");
  // Cell edits reach the masters.
  w.grid->item(1, 1)->setText("4.5");
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(masters.master(1)->the_value, 4.5f);
  w.grid->item(1, 2)->setText("Thickness");
  QApplication::processEvents();
  EXPECT_EQ(std::string(masters.master(1)->name), "Thickness");
  w.set_geometry(0, 0, 640, 480);  // the size the program gives a list window at least
  screenshot(w, "fitting_master_parameters");

  // A master row dropped onto the fit parameter list: a fit parameter of
  // that master's value.
  e.add_master("M0", 1.0f);
  e.add_master("M1", 2.0f);
  e.add_master("M2", 8.25f);
  Tv_fit_parameter_list target(e.list);
  EXPECT_TRUE(target.drop_master_parameter("2"));
  ASSERT_EQ(e.list.no_fit_parameters(), 1);
  EXPECT_EQ(e.list.item(0)->mode, fit_source_master);
  EXPECT_FLOAT_EQ(e.list.fit_parameter_value(0), 8.25f);
  EXPECT_FALSE(target.drop_master_parameter("x"));
  w.hide();
}

TEST(ParameterWindows, FitParameterSetsTakeEditsAndPickedFiles) {
  ui();
  nv_fp_set_list sets;
  nv_fp_set_list owner_stand_in;  // any object stands in for the main window
  sets.owner = &owner_stand_in;
  sets.new_fp_set();
  sets.new_fp_set();
  Tv_fp_set_list w(sets);
  w.resize(620, 200);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.grid->item(0, 1)->setText("Stage 1");
  QApplication::processEvents();
  w.grid->item(0, 2)->setText("12.5");
  QApplication::processEvents();
  w.grid->item(1, 3)->setText("not a number");
  QApplication::processEvents();
  EXPECT_EQ(sets.fp_set_name(1), "Stage 1");
  EXPECT_FLOAT_EQ(sets.set(1)->time_threshold, 12.5f);
  EXPECT_FLOAT_EQ(sets.set(2)->deviation_threshold, 0.0001f);  // refused, unchanged
  // "Pick file": the name without folder; cancelling empties it.
  w.grid->setCurrentCell(0, 5);
  ui().queue_answer("/somewhere/else/stage1.fps");
  ASSERT_TRUE(trigger_command(&w, "edit.pick_file"));
  EXPECT_EQ(sets.set(1)->filename, "stage1.fps");
  EXPECT_EQ(w.grid->item(0, 5)->text(), "stage1.fps");
  screenshot(w, "fitting_fit_parameter_sets");
  ui().queue_answer("<cancel>");
  ASSERT_TRUE(trigger_command(&w, "edit.pick_file"));
  EXPECT_EQ(sets.set(1)->filename, "");
  // Outside an engine main window there is nothing to pick for.
  sets.owner = nullptr;
  ui().clear_log();
  ASSERT_TRUE(trigger_command(&w, "edit.pick_file"));
  EXPECT_TRUE(logged(ui(), "VEXOR not found as owner of this list!"));
  w.hide();
}

TEST(ParameterWindows, TemplatesAppendFinalNumbersAndOpticalFunctions) {
  ui();
  nv_final_number_list numbers;
  Tv_final_number_list wn(numbers);
  wn.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wn));
  QAction* n400 = command_action(&wn, "templates.materials.n_at_400_nm");
  ASSERT_NE(n400, nullptr);
  EXPECT_EQ(command_action(&wn, "templates.materials.alpha1e4"), nullptr);  // function list only
  n400->trigger();
  ASSERT_EQ(numbers.no_final_numbers(), 1);
  EXPECT_EQ(numbers.final_number_name(1), "---");
  EXPECT_EQ(numbers.number(1)->formula, "Material name (n at 400 nm)");
  // The formula column is edited in place.
  wn.grid->item(0, 3)->setText("1+2");
  QApplication::processEvents();
  EXPECT_EQ(numbers.number(1)->formula, "1+2");
  wn.set_geometry(0, 0, 640, 480);  // the size the program gives a list window at least
  screenshot(wn, "fitting_final_numbers");
  wn.hide();

  nv_function_list functions;
  Tv_function_list wf(functions);
  wf.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wf));
  QAction* alpha = command_action(&wf, "templates.materials.alpha1e4");
  ASSERT_NE(alpha, nullptr);
  alpha->trigger();
  ASSERT_EQ(functions.no_functions(), 1);
  EXPECT_EQ(functions.function(1)->name, "Material name (alpha1E4)");
  EXPECT_EQ(wf.grid->item(0, 2)->text(), "Material name (alpha1E4)");
  wf.set_geometry(0, 0, 640, 480);  // the size the program gives a list window at least
  screenshot(wf, "fitting_optical_functions");
  wf.hide();
}

TEST(ParameterWindows, TwoParameterVariationDialogBindsBothParametersAndReadsItsFields) {
  ui();
  fit_test_engine e;
  e.add_master("Width", 2.0f);
  e.add_master("Height", 3.0f);
  special_computation_2_parameter_variation v;
  v.sc_parameter_variation_1_np = 7;
  Ttwo_parameter_variation_dialog d(v, &e.list);
  d.copy_original_values_to_dialog();
  EXPECT_EQ(d.p1.np->text(), "7");
  // "Select" of parameter 2 binds the second master (in the selector's lines).
  d.before_selector_shown = [](Tfit_parameter_selector& s) {
    QTimer::singleShot(0, &s, [&s] {
      for (int i = 0; i < s.the_list->count(); ++i)
        if (s.the_list->item(i)->text() == ">       Height") s.the_list->item(i)->setSelected(true);
      s.accept();
    });
  };
  d.select_parameter(2);
  EXPECT_EQ(v.the_parameter_2_binding.kind, fit_source_master);
  EXPECT_EQ(v.the_parameter_2_binding.object_index, 1);
  EXPECT_EQ(d.p2.name->text().toStdString().find("Height") != std::string::npos, true);
  d.p1.np->setText("three");
  d.p2.np->setText("4");
  d.p2.min->setText("-1.5");
  d.z_edit->setText("");
  qobject_cast<QRadioButton*>(d.p2.range->button(2))->setChecked(true);
  d.export_box->setChecked(true);
  ui().clear_log();
  d.take_values();
  EXPECT_TRUE(logged(ui(), "Error! three could not be converted to a number! Try again."));
  EXPECT_EQ(v.sc_parameter_variation_1_np, 7);  // kept
  EXPECT_EQ(v.sc_parameter_variation_2_np, 4);
  EXPECT_FLOAT_EQ(v.sc_parameter_variation_2_min, -1.5f);
  EXPECT_EQ(v.z_function, "0");
  EXPECT_EQ(v.range_mode_2, 2);
  EXPECT_TRUE(v.automatic_export_to_workbook);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  screenshot(d, "fitting_two_parameter_variation_dialog");
  d.hide();
}
