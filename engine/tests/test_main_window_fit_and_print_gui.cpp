// The engine main window driven through its toolbar and menus: printing
// the main view checks the printer's paper like every window, the stopwatch
// window times a fit from its start to its stop, and the batch window's
// loops through the results show each sample on the main view, not behind
// the object tree.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/drawing_surface.h"
#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/print_check.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/queue_dispatcher.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "engine/gui/engine_dialogs.h"
#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/designer_model.h"
#include "engine/tests/engine_test_film.h"
#include "engine/tests/film_main_window.h"
#include "engine/engine_model.h"
#include "fitting/batch_fit.h"
#include "fitting/fit_parameter_list.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/workbook_window.h"
#include "views/report_and_presentation.h"
#include "views/text_views.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_main_window_fit_and_print_gui", install_program_windows);

}  // namespace

TEST(main_window_print, the_main_view_prints_only_on_the_programs_paper) {
  headless_interaction& person = install_headless();
  const scoped_error_popups popups(true);
  TVEXOR_98_main m;
  film_window e(m);
  expect_printing_needs_the_programs_paper([&e](QPrinter& printer) { return e.w->print_view_on(printer); }, person,
                                           fs::temp_directory_path() / "main_view_print.pdf",
                                           "Printer paper dimensions different from program paper dimensions! Do "
                                           "printer setup!");
  // Without a page there is nothing to print, whatever the paper.
  TVEXOR_98_main empty;
  ASSERT_EQ(empty.views->page_count(), 0);
  Tv_vexor_98_main w(empty);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((fs::temp_directory_path() / "no_page.pdf").string()));
  EXPECT_FALSE(w.print_view_on(printer));
  EXPECT_EQ(person.log().back().text, "No view defined yet - nothing to print!");
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "no_page.pdf"));
}

// The fit's hand-overs wait for this thread, so the fit runs until the test
// stops it.
TEST(main_window_fit, the_stopwatch_window_runs_from_the_start_of_a_fit_to_its_stop) {
  install_headless();
  auto* queue = new queue_dispatcher(std::this_thread::get_id());
  auto previous = set_model_dispatcher(std::unique_ptr<dispatcher>(queue));
  program_stopwatch() = view_stopwatch{};
  {
    TVEXOR_98_main m;
    film_window e(m);
    ASSERT_NE(e.film, nullptr);
    ASSERT_NE(m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(e.film), -1, -1, 1),
              nullptr);
    TClock* clock = e.w->the_clock;
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->running());

    e.w->start_button->trigger();
    ASSERT_TRUE(m.fitting());
    EXPECT_TRUE(program_stopwatch().running);
    EXPECT_TRUE(clock->running());
    EXPECT_EQ(clock->time_label->text(), "Running ...");
    QTest::qWait(60);

    e.w->start_button->trigger();  // "Stop"
    EXPECT_FALSE(program_stopwatch().running);
    EXPECT_FALSE(clock->running());
    const view_stopwatch& watch = program_stopwatch();
    EXPECT_GE(watch.stop_ms - watch.start_ms, 50);
    EXPECT_NEAR(clock->time_label->text().trimmed().toDouble(),
                static_cast<double>(watch.stop_ms - watch.start_ms) / 1000.0, 0.0005);
    clock->show();
    screenshot(clock, "engine_fit_stopwatch_after_stop");
    while (m.fitting()) queue->pump(std::chrono::milliseconds(5));
    m.wait_for_fit();
  }
  set_model_dispatcher(std::move(previous));
  program_stopwatch() = view_stopwatch{};
}

// Both loops through the batch results start from the main view: a main
// window that shows its object tree leaves it first.
TEST(main_window_fit, the_batch_loops_leave_the_object_tree_for_the_main_view) {
  headless_interaction& person = install_headless();
  TPallax_designer d;
  film_window e(d);
  Tbatch_control& batch = batch_control_of(d);
  batch.new_batch();
  workbook_service& wb = *d.the_batch_control;
  wb.write_cell_text("Results", 2, 2, "disc 1");
  wb.write_cell_text("Results", 2, 3, "disc 2");
  Tv_batch_control* batch_window = show_batch_control(d, e.w.get());
  ASSERT_NE(batch_window, nullptr);
  for (const char* id : {"actions.loop_through_results_pdf", "actions.loop_through_results"}) {
    e.w->show_object_tree();
    ASSERT_TRUE(e.w->tree_shown());
    const int pages = d.the_report->item_count();
    for (const char* a : {"yes", "yes"}) person.queue_answer(a);
    QAction* loop = command_action(batch_window, id);
    ASSERT_NE(loop, nullptr) << id;
    loop->trigger();
    EXPECT_FALSE(e.w->tree_shown()) << id;
    if (std::string(id) == "actions.loop_through_results_pdf") {
      EXPECT_EQ(d.engine_settings::sample_description, "disc 2");
      EXPECT_EQ(d.the_report->item_count(), pages + 2);
    }
  }
  screenshot(e.w.get(), "engine_main_view_after_the_batch_loop");
  delete batch_window;
}
