// The engine window's fit entries: the fit settings dialog takes the
// engine's settings in and gives the edited ones back (a field that does not
// parse keeps its value), the batch control window shows the batch's
// buttons above its workbook and runs the batch of its current column, and
// the main menus offer the batch and fit entries.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "core/gui/command_table.h"
#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/tests/quenta_ngq_test_file.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/gui/fit_dialog.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "views/gui/workbook_window.h"
#include "views/report_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_fit_menu_entries_gui", install_tool_dialogs);

}  // namespace

TEST(FitMenuEntries, FitSettingsDialogEditsTheEngineSettings) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  m.tolerance = 1e-5f;
  m.time_threshold = 12.0f;
  m.the_fit_parameters->user_defined_number_of_grid_points = 33;
  m.pre_fit_script = "prepare";
  QWidget parent;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = parent.findChild<Tfit_dialog*>();
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->user_defined_grid_n_editor->text().trimmed(), "33");
    EXPECT_EQ(d->tolerance_edit->text().trimmed(), "0.00001000");
    d->tolerance_edit->setText("0.001");
    d->time_threshold_edit->setText("not a number");
    d->prefit_check->setChecked(true);
    d->exclude_opt_func_check->setChecked(true);
    d->resize(d->sizeHint());
    screenshot(d, "engine_fit_settings_dialog_with_refused_entry");
    d->accept();
  });
  ASSERT_TRUE(edit_fit_parameters(m, &parent));
  EXPECT_TRUE(seen);
  EXPECT_FLOAT_EQ(m.tolerance, 0.001f);
  EXPECT_FLOAT_EQ(m.time_threshold, 12.0f);  // did not parse: kept
  EXPECT_TRUE(m.the_fit_parameters->prefit_use_in_fit);
  EXPECT_TRUE(m.exclude_optical_functions_from_fit);
  EXPECT_EQ(m.pre_fit_script, "prepare");
  // Cancel changes nothing.
  QTimer::singleShot(0, [&] {
    auto* d = parent.findChild<Tfit_dialog*>();
    d->tolerance_edit->setText("0.5");
    d->reject();
  });
  EXPECT_FALSE(edit_fit_parameters(m, &parent));
  EXPECT_FLOAT_EQ(m.tolerance, 0.001f);
}

TEST(FitMenuEntries, BatchControlWindowShowsTheBatchAndItsWorkbook) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  QWidget parent;
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  for (int c = 2; c <= 4; ++c) wb.write_cell_text("Results", 2, c, "Sample " + std::to_string(c - 1));
  Tv_batch_control* w = show_batch_control(m, &parent);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(show_batch_control(m, &parent), w);  // one window
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_EQ(w->windowTitle(), "Batch control");
  EXPECT_EQ(w->buttons->go_button->text(), "Go!");
  EXPECT_FALSE(w->buttons->drive_loop);
  screenshot(w, "engine_batch_control_window");
  // "VX2 --> WB" writes the fit deviation into the workbook's current column.
  w->book->xls_grid->setCurrentIndex(w->book->grid_model->index(1, 2));  // a cell of column 3
  QTest::mouseClick(w->buttons->enter_button, Qt::LeftButton);
  EXPECT_FALSE(wb.read_cell_text("Results", batch.fit_deviation_row(), 3).empty());
  EXPECT_TRUE(wb.read_cell_text("Results", batch.fit_deviation_row(), 2).empty());
}

// The batch window's "Prepare" menu builds the samples of a Quenta NGQ
// file: one column per position, shown in the window's workbook.
TEST(FitMenuEntries, PrepareMenuBuildsTheSamplesOfACustomerFile) {
  const scoped_error_popups popups(false);
  const std::filesystem::path dir = make_test_folder("batch_prepare_menu");
  const std::filesystem::path file = write_quenta_ngq_test_file(dir);
  TVEXOR_98_main m;
  QWidget parent;
  Tv_batch_control* w = show_batch_control(m, &parent);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QAction* entry = command_action(w, "prepare.quenta_ngq_file");
  ASSERT_NE(entry, nullptr);
  // Each entry where its id says, with its caption.
  for (const auto& [id, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"prepare.new_batch_fit", "New batch fit"},
           {"prepare.new_results_page", "New results page"},
           {"prepare.ostrand_exsitu_file", "New results page for Ostrand exsitu file"},
           {"prepare.quenta_51_spectra", "New results page for Quenta 5.1 spectra"}}) {
    QAction* a = command_action(w, id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_EQ(a->text().toStdString(), caption);
  }
  dynamic_cast<headless_interaction&>(user_interaction_service()).queue_answer(file.string());
  entry->trigger();
  workbook_service& wb = *m.the_batch_control;
  for (int c = 2; c <= 7; ++c) {
    EXPECT_EQ(wb.read_cell_text("Results", 2, c), std::to_string(c - 1));
    EXPECT_EQ(wb.read_cell_number("Results", 3, c), 10.0 * (c - 1));
  }
  // The grid shows the new names.
  EXPECT_EQ(w->book->grid_model->index(1, 6).data().toString(), "6");
  screenshot(w, "engine_batch_control_prepared_from_ngq_file");
  // "Create page for input spectra" heads the page with the sample names.
  QAction* create = command_action(w, "actions.create_input_spectra_page");
  ASSERT_NE(create, nullptr);
  EXPECT_NE(command_action(w, "actions.store_spectra_to_input_page"), nullptr);
  EXPECT_NE(command_action(w, "actions.write_spectra_to_input_page"), nullptr);
  create->trigger();
  EXPECT_EQ(wb.active_sheet_name(), "Input spectra");
  EXPECT_EQ(wb.read_cell_text("Input spectra", 1, 4), "3");
  std::filesystem::remove_all(dir);
}

TEST(FitMenuEntries, MenusOfferTheFitAndBatchEntries) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  QMainWindow window;
  add_menu_commands(&window, window.menuBar(), fit_commands(m, &window, "Options > Fit", "Options", "Actions"));
  // The entries sit in the menus asked for.
  QAction* parameters = command_action(&window, "fit_options.parameters");
  QAction* right = command_action(&window, "options.batch_control.right");
  QAction* stop = command_action(&window, "actions.stop_batch_fit");
  ASSERT_TRUE(parameters && right && stop);
  EXPECT_EQ(parameters->parent(), command_menu(window.menuBar(), "Options > Fit"));
  EXPECT_EQ(right->parent(), command_menu(window.menuBar(), "Options > Batch control"));
  EXPECT_EQ(stop->parent(), command_menu(window.menuBar(), "Actions"));
  for (const char* id : {"fit_options.parameters", "options.batch_control.right", "options.batch_control.bottom",
                         "options.batch_control.on_top", "actions.parameter_variation",
                         "actions.repeat_parameter_variation", "actions.show_batch_control", "actions.start_batch_fit",
                         "actions.stop_batch_fit"})
    EXPECT_NE(command_action(&window, id), nullptr) << id;
  // The two synchronisations exclude each other, and their check marks follow.
  QAction* bottom = command_action(&window, "options.batch_control.bottom");
  ASSERT_NE(bottom, nullptr);
  right->trigger();
  EXPECT_TRUE(m.synchronize_batch_right);
  bottom->trigger();
  EXPECT_TRUE(m.synchronize_batch_bottom);
  EXPECT_FALSE(m.synchronize_batch_right);
  refresh_commands(&window);
  EXPECT_FALSE(right->isChecked());
  EXPECT_TRUE(bottom->isChecked());
  // "Start batch fit" on an empty batch ends at once; "Stop batch fit" stops.
  ASSERT_TRUE(trigger_command(&window, "actions.start_batch_fit"));
  EXPECT_FALSE(batch_control_of(m).batch_operation);
}

// The batch window offers the preparations, the loop, the pages, the
// templates and the evaluation; a sample series, added files and a Zeiss
// file reach the workbook through the menus.
TEST(FitMenuEntries, BatchWindowMenusPrepareSeriesFilesAndZeissSamples) {
  const scoped_error_popups popups(false);
  const std::filesystem::path dir = make_test_folder("batch_prepare_entries");
  TVEXOR_98_main m;
  while (m.the_spectra->item_count() > 1) m.the_spectra->delete_last_item_no_question();
  ASSERT_EQ(m.the_spectra->count(), 1);
  m.the_spectra->spectrum(0)->import_measured_data = true;
  QWidget parent;
  Tv_batch_control* w = show_batch_control(m, &parent);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // Each entry where its id says, with its caption.
  for (const auto& [id, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"prepare.new_batch_fit", "New batch fit"},
           {"prepare.new_batch_fit_keeping_spectra", "New batch fit, keeping measured spectra"},
           {"prepare.new_results_page", "New results page"},
           {"prepare.series_of_acquired_spectra", "Series of acquired spectra"},
           {"prepare.quenta_ngq_file", "New results page for Quenta NGQ file"},
           {"prepare.ostrand_exsitu_file", "New results page for Ostrand exsitu file"},
           {"prepare.quenta_51_spectra", "New results page for Quenta 5.1 spectra"},
           {"prepare.cumulative_zeiss_csv_file", "New batch fit for cumulative Zeiss *-csv file (single spectrum analysis)"},
           {"actions.go", "Go!"},
           {"actions.fit_missing_samples", "Fit all missing samples"},
           {"actions.fit_current_sample", "Fit current sample"},
           {"actions.stop", "Stop"},
           {"actions.enter_fit_parameters", "Enter fit parameters into table"},
           {"actions.load_spectra", "Load spectra into VEXOR"},
           {"actions.load_fit_parameters", "Load fit parameters into VEXOR"},
           {"actions.restore", "Restore VEXOR (spectra and parameters)"},
           {"actions.recompute_functions", "Re-compute functions"},
           {"actions.store_spectra_to_input_page", "Store spectra to 'input spectra' page"},
           {"actions.add_multiple_files", "Add multiple files"},
           {"actions.scan_directory", "Scan directory"},
           {"actions.acquire_series", "Acquire a series of spectra"},
           {"actions.create_start_value_page", "Create start value page"},
           {"actions.create_input_spectra_page", "Create page for input spectra"},
           {"actions.write_spectra_to_input_page", "Write all spectra to page of input spectra"},
           {"actions.save_template", "Save current content as template"},
           {"actions.load_template", "Load template"},
           {"actions.statistics", "Statistics"},
           {"actions.find_best_fit", "Find best fit"},
           {"actions.find_worst_fit", "Find worst fit"},
           {"actions.loop_through_results", "Loop through results"},
           {"actions.generate_pdf_report", "Generate PDF report"}}) {
    QAction* a = command_action(w, id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_EQ(a->text().toStdString(), caption);
  }
  EXPECT_EQ(w->buttons->acquire_button->text(), "Acquire");
  EXPECT_EQ(w->buttons->restore_button->text(), "FP+SP --> VX2");
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  workbook_service& wb = *m.the_batch_control;

  ASSERT_TRUE(trigger_command(w, "prepare.new_batch_fit"));
  for (const char* a : {"4", "Plate"}) ui.queue_answer(a);
  ASSERT_TRUE(trigger_command(w, "prepare.series_of_acquired_spectra"));
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(wb.read_cell_text("Results", 2, c), "Plate0000" + std::to_string(c - 1));
  EXPECT_EQ(w->book->grid_model->index(1, 4).data().toString(), "Plate00004");

  // Files added into the row of the current cell (the first input row, 6).
  w->book->xls_grid->setCurrentIndex(w->book->grid_model->index(5, 1));
  const std::string folder = dir.string() + "/";
  ui.queue_answer(folder + "a.dat\n" + folder + "b.dat");
  ASSERT_TRUE(trigger_command(w, "actions.add_multiple_files"));
  // The window shows the "Results" page with the new files (reading a cell
  // of another page would select that page).
  EXPECT_EQ(wb.active_sheet_name(), "Results");
  EXPECT_EQ(w->book->grid_model->index(5, 2).data().toString(), "b.dat");
  screenshot(w, "engine_batch_control_sample_series");
  EXPECT_EQ(wb.read_cell_text("Results", 6, 2), "a.dat");
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), folder);

  // A cumulative Zeiss file: one sample per measurement on the "Input spectra" page.
  {
    std::ofstream out(dir / "zeiss.csv");
    out << "Zeiss\nTimestamp;Sample;Operator;Recipe;Position;Angle;400;500;600;700\n";
    for (int j = 1; j <= 5; ++j)
      out << "t" << j << ";Disc " << j << ";me;r;" << 5 * j << ";8;0.1" << j << ";0.2" << j << ";0.3" << j << ";0.4"
          << j << "\n";
  }
  ui.queue_answer((dir / "zeiss.csv").string());
  ASSERT_TRUE(trigger_command(w, "prepare.cumulative_zeiss_csv_file"));
  EXPECT_EQ(wb.active_sheet_name(), "Input spectra");
  screenshot(w, "engine_batch_control_zeiss_samples");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 6), "Disc 5");
  EXPECT_NEAR(wb.read_cell_number("Input spectra", 7, 6), 0.45, 1e-6);
  std::filesystem::remove_all(dir);
}
