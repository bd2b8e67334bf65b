// The slave parameter list window of a master-model material and the edit
// window of a user-defined function (formula, lookup table, imported data),
// offscreen, with screenshots.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/gui/small_dialogs.h"
#include "core/tests/window_test_environment.h"
#include "fitting/gui/parameter_list_windows.h"
#include "fitting/gui/slider_window.h"
#include "fitting/gui/user_function_window.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "fitting/master_model_slaves.h"
#include "optical_constants/susceptibility_terms.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "spectra/gui/y_field_window.h"
#include "test_support.h"
#include "simplex_test_engine.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_function_windows_gui", [] {
  install_object_windows();
  install_fitting_windows();
  register_master_model_slaves();
});

void screenshot(QWidget& w, const std::string& name) {
  fs::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
}

// The workbook of the program for the duration of a test.
struct installed_workbook {
  cursor_workbook book;
  installed_workbook() { set_report_window(&book); }
  ~installed_workbook() { set_report_window(nullptr); }
};

}  // namespace

TEST(SlaveParameterWindow, NewSlavesFormulaEditsAndLookupTables) {
  ui();
  nv_master_model m("Doped oxide");
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_term("Drude model")->name = "Free carriers";
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_term("Harmonic oscillator")->name = "Phonon";
  auto& list = dynamic_cast<master_model_slave_list&>(m.slave_parameters());
  list.new_slave_parameter(0, 1)->accept_value(3, "c1*2");

  Tv_slave_parameter_list w(list);
  w.resize(560, 300);
  w.show();
  ASSERT_EQ(w.grid->columnCount(), 4);
  EXPECT_EQ(w.grid->horizontalHeaderItem(3)->text(), QStringLiteral("Formula"));
  EXPECT_EQ(w.grid->item(0, 3)->text(), QStringLiteral("C1*2"));

  // New: the selector lists the terms with their parameters; picking a
  // term line and two parameter lines of the second term makes two slaves.
  w.before_selector_shown = [&](Tfit_parameter_selector& s) {
    ASSERT_GE(s.the_list->count(), 4);
    int term = -1;
    for (int i = 0; i < s.the_list->count(); ++i)
      if (s.the_list->item(i)->text() == QStringLiteral("Phonon")) term = i;
    ASSERT_GE(term, 0);
    EXPECT_TRUE(s.the_list->item(term + 1)->text().startsWith(QStringLiteral("> ")));
    s.the_list->item(term)->setSelected(true);
    s.the_list->item(term + 1)->setSelected(true);
    s.the_list->item(term + 2)->setSelected(true);
    QTimer::singleShot(0, &s, [&s] { s.accept(); });
  };
  w.new_slaves();
  ASSERT_EQ(list.item_count(), 3);
  EXPECT_EQ(list.slave(2)->suscept, m.suscept_list->term(1));
  EXPECT_EQ(list.slave(3)->parameter, 2);
  EXPECT_EQ(w.grid->item(2, 2)->text().toStdString(), list.slave(3)->name());

  // Editing the formula cell reaches the slave (upper case) and the model
  // follows the masters through it.
  list.data_changed = false;
  w.grid->item(1, 3)->setText(QStringLiteral("c2+1"));
  QApplication::processEvents();
  EXPECT_EQ(list.slave(2)->record.the_function, "C2+1");
  EXPECT_TRUE(list.data_changed);
  ASSERT_TRUE(list.nv_slave_parameter_list::compute_slaves({0.0f, 4.0f, 0, 0, 0, 0}));
  int decimals = 0;
  float value = 0;
  m.suscept_list->term(1)->get_fit_parameter(1, decimals, value);
  EXPECT_FLOAT_EQ(value, 5.0f);
  // Other columns stay read-only.
  EXPECT_FALSE(w.grid->item(1, 1)->flags() & Qt::ItemIsEditable);

  // "Lookup table": the slave in the current row reads the workbook's columns.
  installed_workbook wb;
  wb.book.put(1, 1, 2.0);
  wb.book.put(1, 2, 4.0);
  wb.book.put(2, 1, 1.0);
  wb.book.put(2, 2, 3.0);
  w.grid->setCurrentCell(0, 3);
  ASSERT_TRUE(trigger_command(&w, "lookup_table.read_columns"));
  EXPECT_EQ(list.slave(1)->record.lut_x, (std::vector<float>{1, 2}));
  EXPECT_EQ(list.slave(1)->record.lut_y, (std::vector<float>{3, 4}));
  // "Write all to workbook rows" refuses differing tables.
  ui().clear_log();
  ASSERT_TRUE(trigger_command(&w, "lookup_table.write_all_rows"));
  ASSERT_FALSE(ui().log().empty());
  EXPECT_NE(ui().log().back().text.find("output of table interrupted"), std::string::npos);
  w.set_grid();
  screenshot(w, "slave_parameter_list");
}

// An angle distribution edited in its window: the lookup table chosen by
// its radio button and filled from the workbook, drawn over the curve;
// "Update" recomputes, "Report" lists the ladder, closing writes back.
TEST(UserFunctionWindow, AngleDistributionFromALookupTable) {
  ui();
  angle_distribution a;
  a.parse_formula();
  Tuser_function_display d(a);
  d.recalc();
  Tv_user_function_display w(d);
  w.resize(760, 560);
  w.show();
  EXPECT_TRUE(w.use_formula_button->isChecked());
  EXPECT_FALSE(w.active_checkbox->isChecked());
  EXPECT_EQ(w.formula_editor->text(), QStringLiteral("1.0"));
  EXPECT_EQ(d.y_data.size(), 91u);

  installed_workbook wb;
  const double table[][2] = {{0, 1.0}, {90, 0.1}, {30, 0.9}, {60, 0.5}};
  for (int i = 0; i < 4; ++i) {
    wb.book.put(1 + i, 1, table[i][0]);
    wb.book.put(1 + i, 2, table[i][1]);
  }
  QTest::mouseClick(w.use_lut_button, Qt::LeftButton);
  EXPECT_TRUE(d.use_lut);
  EXPECT_FALSE(d.use_formula);
  ASSERT_TRUE(trigger_command(&w, "workbook.import_lut_columns"));
  EXPECT_EQ(a.lut_x, (std::vector<float>{0, 30, 60, 90}));
  // The curve follows the table: linear between its points.
  EXPECT_FLOAT_EQ(d.y_data[15], 0.95f);
  EXPECT_FLOAT_EQ(d.y_data[45], 0.7f);
  EXPECT_FLOAT_EQ(d.y_data[90], 0.1f);

  // "Update" takes the edited formula and the chosen source.
  QTest::mouseClick(w.use_formula_button, Qt::LeftButton);
  w.formula_editor->setText(QStringLiteral("1-X/90"));
  w.Update1->trigger();
  EXPECT_FLOAT_EQ(d.y_data[45], 0.5f);
  QTest::mouseClick(w.use_lut_button, Qt::LeftButton);
  w.Update1->trigger();
  QTest::mouseClick(w.active_checkbox, Qt::LeftButton);
  EXPECT_TRUE(d.active);
  screenshot(w, "user_function_angle_distribution");

  // "Report": the ladder, a line break after index 0, 10, ...
  a.compute_ladder();
  ui().clear_log();
  w.report1->trigger();
  bool ladder = false, draws = false;
  for (const auto& q : ui().log()) {
    if (q.text.rfind("0  0     \n\r1  ", 0) == 0) ladder = true;
    if (q.text.rfind("1 ", 0) == 0 && q.text.find("\n\r11 ") != std::string::npos) draws = true;
  }
  EXPECT_TRUE(ladder);
  EXPECT_TRUE(draws);

  d.take_back();
  a.compute_ladder();
  EXPECT_TRUE(a.active);
  EXPECT_TRUE(a.use_lut);
  EXPECT_EQ(a.the_function, "1-X/90");
  EXPECT_EQ(a.ladder.size(), 91u);
}

// The electroluminescence emission edits its angle range as an angle
// distribution: without a person at the window every field comes back.
TEST(UserFunctionWindow, EmissionAngleDistributionKeepsItsRecord) {
  ui();
  el_emission e;
  el_angle_distribution& r = *e.the_angle_distribution;
  EXPECT_EQ(r.display_parameters->x_axis->unit_str, "deg");
  r.the_function = "COS(X)";
  r.lut_x = {0, 45, 90};
  r.lut_y = {1, 0.5f, 0};
  r.use_formula = false;
  r.use_imported_data = true;
  r.np = 3;
  r.min = 10;
  r.max = 70;
  r.imported_data = {1, 2, 3};
  r.display_parameters->title = "Emission cone";
  e.edit();
  EXPECT_EQ(r.the_function, "COS(X)");
  EXPECT_EQ(r.lut_y, (std::vector<float>{1, 0.5f, 0}));
  EXPECT_TRUE(r.use_imported_data);
  EXPECT_FALSE(r.use_formula);
  EXPECT_EQ(r.np, 3);
  EXPECT_EQ(r.min, 10.0f);
  EXPECT_EQ(r.max, 70.0f);
  EXPECT_EQ(r.imported_data, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(r.display_parameters->title, "Emission cone");
}

// A fit parameter row dragged onto a spectrum window opens its slider at the
// drop point; onto a slider it docks below it (left half) or to its right
// (right half); anywhere else nothing opens.
TEST(FitParameterDrag, RowsOpenSlidersOnSpectraAndDockToSliders) {
  ui();
  fit_test_engine e;
  e.add_master("Thickness", 120.0f);
  e.add_master("Roughness", 4.0f);
  e.fit_master(0, var_mode_downhill, 100.0f, 140.0f);
  e.fit_master(1, var_mode_downhill, 0.0f, 10.0f);
  e.model = [&e] { return e.m(0) * 0.0f; };
  Tv_fit_parameter_list list_window(e.list);
  list_window.move(0, 0);
  list_window.resize(600, 240);
  list_window.show();

  Tgeneric_y_field spectrum("Measured reflectance");
  spectrum.set_data(400, 800, std::vector<float>(41, 0.3f));
  y_field_window<Tgeneric_y_field> spectrum_window(spectrum);
  spectrum_window.move(620, 0);
  spectrum_window.resize(500, 400);
  spectrum_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&spectrum_window));

  // Not a spectrum, not a slider: nothing.
  EXPECT_FALSE(list_window.drop_fit_parameter_row(1, list_window.grid, list_window.mapToGlobal(QPoint(50, 50))));
  EXPECT_EQ(e.list.item(0)->the_slider, nullptr);

  const QPoint drop = spectrum_window.mapToGlobal(QPoint(200, 150));
  ASSERT_TRUE(list_window.drop_fit_parameter_row(1, spectrum_window.centralWidget(), drop));
  auto* first = dynamic_cast<Tslider*>(e.list.item(0)->the_slider.get());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->pos(), drop - QPoint(3, 4));
  EXPECT_EQ(list_window.grid->currentRow(), 0);

  // Onto the left half of that slider: the second slider below it.
  ASSERT_TRUE(list_window.drop_fit_parameter_row(2, first, first->mapToGlobal(QPoint(5, 10))));
  auto* second = dynamic_cast<Tslider*>(e.list.item(1)->the_slider.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pos(), QPoint(first->frameGeometry().left(), first->frameGeometry().bottom() + 1));
  // Onto its right half: to its right.
  ASSERT_TRUE(list_window.drop_fit_parameter_row(2, first, first->mapToGlobal(QPoint(first->width() - 5, 10))));
  EXPECT_EQ(second->pos(), QPoint(first->frameGeometry().right() + 1, first->frameGeometry().top()));
  // A slider dropped onto itself stays where it is.
  const QPoint kept = second->pos();
  EXPECT_FALSE(list_window.drop_fit_parameter_row(2, second, second->mapToGlobal(QPoint(5, 5))));
  EXPECT_EQ(second->pos(), kept);
  // The slider moves its own parameter.
  second->model.set_bar_position(slider_model::bar_maximum);
  EXPECT_FLOAT_EQ(e.m(1), second->model.t_max);
  screenshot(*first, "fit_parameter_row_dropped_slider");
}
