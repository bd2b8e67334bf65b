// The engine main window's presentation controls, presentation look,
// tablet key panel, parameter animation, option dialogs, snapshot history
// and the drops of layer rows and device channels, driven through menus,
// keys and buttons as a user drives them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cmath>
#include <string>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/gui/pen_dialog.h"
#include "core/gui/small_dialogs.h"
#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/gui/device_list_window.h"
#include "engine/gui/engine_dialogs.h"
#include "engine/gui/main_window.h"
#include "views/parameter_views.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "engine/tests/film_main_window.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/fit_dialog.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/view_page_window.h"
#include "views/layer_view.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

// The pointer is never read; it exists so that its initialiser registers the window test
// environment during static initialisation, ahead of the test bodies. install_program_windows is
// handed over as the set-up that these window tests need.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_main_window_commands_gui", install_program_windows);

// A film of 150 nm, its spectrum to 2500 nm: the spectra page shows its fringes.
const film_window_setup wide{.thickness_nm = 150.0f, .to_nm = 2500.0f, .points = 200, .width = 1100, .height = 760};

}  // namespace

// Each way of stepping is checked twice over: in the selector's index or text, and in the model's
// sample_description. Since each page file was saved with its own file name as description, the
// description tells which file is really loaded, not merely which entry is shown.
TEST(main_window_commands, the_toolbar_page_selector_and_keys_step_through_a_presentation) {
  auto& person = install_headless();
  const fs::path folder = make_test_folder("toolbar_presentation");
  engine_window e(wide);
  Tv_vexor_98_main& w = *e.w;
  {
    // Three pages: the window's configuration under three sample names.
    std::ofstream show(folder / "the_show.txt");
    // After this loop the model still carries "coating C.vx2", so finding "coating A.vx2" after
    // opening proves that the first page was loaded. The surrounding block ends the stream's life,
    // which flushes and closes the list before the command reads the folder.
    for (const char* page : {"coating A.vx2", "coating B.vx2", "coating C.vx2"}) {
      e.m.engine_settings::sample_description = page;
      ASSERT_TRUE(e.m.save_configuration_file((folder / page).string(), 1));
      show << page << "\n";
    }
  }
  // Hidden until a presentation is opened.
  EXPECT_FALSE(w.presentation_pages->isVisibleTo(&w));

  // The answer has to be queued before the command is triggered, because the command asks for its
  // folder while it runs. The answer is the folder, not the list file inside it.
  person.queue_answer(folder.string());
  QAction* open = command_action(&w, "view.show_presentation");
  ASSERT_NE(open, nullptr);
  open->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(w.presentation_pages->isVisibleTo(&w));
  ASSERT_EQ(w.presentation_pages->count(), 3);
  EXPECT_EQ(w.presentation_pages->currentText(), "coating A.vx2");
  EXPECT_EQ(e.m.engine_settings::sample_description, "coating A.vx2");

  // Page Up and Space forward, Page Down back; the selector follows.
  QTest::keyClick(&w, Qt::Key_PageUp);
  EXPECT_EQ(w.presentation_pages->currentIndex(), 1);
  EXPECT_EQ(e.m.engine_settings::sample_description, "coating B.vx2");
  QTest::keyClick(&w, Qt::Key_Space);
  // The first Space goes from index 1 to 2; this second one finds no further page and stays at 2
  // instead of wrapping to 0. Page Down then leads to index 1, "coating B.vx2".
  QTest::keyClick(&w, Qt::Key_Space);
  EXPECT_EQ(w.presentation_pages->currentIndex(), 2);
  QTest::keyClick(&w, Qt::Key_PageDown);
  EXPECT_EQ(w.presentation_pages->currentText(), "coating B.vx2");
  // The step buttons and a choice in the selector.
  w.presentation_previous->trigger();
  EXPECT_EQ(w.presentation_pages->currentIndex(), 0);
  w.presentation_next->trigger();
  EXPECT_EQ(e.m.engine_settings::sample_description, "coating B.vx2");
  // Emitting the signal stands for a choice by the user. The signal does not move the combo box's
  // own index, so the check looks at the model's description instead.
  w.presentation_pages->activated(2);
  EXPECT_EQ(e.m.engine_settings::sample_description, "coating C.vx2");
  // A page's button leaves its command: the first page again.
  w.view_command = "Presentation start";
  // The command text is just stored by the line before; this call carries it out, taking the
  // presentation from the third page back to index 0.
  w.process_view_command();
  EXPECT_EQ(w.presentation_pages->currentIndex(), 0);
  // (A loaded page file selects no view page; the picture shows its first.)
  if (!e.m.views->current_page() && e.m.views->page_count() > 0) e.m.views->grid_row = 1;
  w.view_update();
  screenshot(&w, "engine_main_window_presentation_toolbar");

  // P enters the presentation look: no border, no menu, no toolbar; P again
  // brings only the border back.
  QTest::keyClick(&w, Qt::Key_P);
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(w.menuBar()->isVisible());
  EXPECT_FALSE(w.Panel2->isVisible());
  EXPECT_FALSE(e.m.menu_visible);
  QTest::keyClick(&w, Qt::Key_P);
  EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(w.Panel2->isVisible());
  // This look is applied on top of the state the two P presses left. It gives the window a fixed
  // place and size, (1, 1) and 1024 x 768, and hides the status bar, which the P key checks did
  // not cover.
  w.laptop_presentation_style();
  EXPECT_EQ(w.geometry(), QRect(1, 1, 1024, 768));
  EXPECT_FALSE(w.statusBar()->isVisible());
  // The window is destroyed here by hand; left to the end of the scope, it would outlive the
  // folder that its presentation pages came from.
  e.w.reset();
  fs::remove_all(folder);
}

// The modifier buttons act on flags in the shared drawing state, the other buttons on the window
// itself. Each toggle is clicked twice, so the test also shows that the second click undoes the
// first.
TEST(main_window_commands, the_tablet_panel_sends_keys_and_latches_one_modifier) {
  install_headless();
  engine_window e(wide);
  Tv_vexor_98_main& w = *e.w;
  ASSERT_FALSE(w.tablet_panel->isVisible());
  // A double click on the picture opens the panel, and the same double click at the end closes it
  // again.
  QTest::mouseDClick(w.Image1, Qt::LeftButton, Qt::NoModifier, w.Image1->rect().center());
  ASSERT_TRUE(w.tablet_panel->isVisible());

  // This is a reference to the program-wide state, not a copy, so each check below reads what the
  // click before it has just changed.
  drawing_state& d = drawing();
  auto click = [&](const char* caption) {
    QPushButton* b = w.tablet_button(QString::fromUtf8(caption));
    // ASSERT_NE returns from the lambda alone. A missing button is therefore reported with its
    // caption and not clicked, while the test goes on with the next step.
    ASSERT_NE(b, nullptr) << caption;
    QTest::mouseClick(b, Qt::LeftButton);
  };
  click("Shift");
  EXPECT_TRUE(d.tablet_shift_down);
  // A latched button is painted red through its style sheet. indexOf gives -1 when the colour is
  // absent, so "not -1" means latched here and -1 means released further down.
  EXPECT_NE(w.tablet_button("Shift")->styleSheet().indexOf("255, 0, 0"), -1);
  click("Ctrl");  // releases Shift
  EXPECT_TRUE(d.tablet_ctrl_down);
  EXPECT_FALSE(d.tablet_shift_down);
  EXPECT_EQ(w.tablet_button("Shift")->styleSheet().indexOf("255, 0, 0"), -1);
  screenshot(&w, "engine_main_window_tablet_panel");
  click("Shift-alt");
  EXPECT_TRUE(d.tablet_shift_alt_down);
  EXPECT_FALSE(d.tablet_ctrl_down);
  // The same button pressed again releases its own latch, which leaves none of the three modifier
  // flags set.
  click("Shift-alt");
  EXPECT_FALSE(d.tablet_shift_alt_down || d.tablet_shift_down || d.tablet_ctrl_down);

  // Buttons that stand for keys.
  click("Button panel");
  EXPECT_FALSE(w.Panel2->isVisible());
  click("Button panel");
  EXPECT_TRUE(w.Panel2->isVisible());
  click("Statusbar");
  EXPECT_FALSE(w.statusBar()->isVisible());
  click("Statusbar");
  EXPECT_TRUE(w.statusBar()->isVisible());
  click("F7");
  EXPECT_TRUE(w.tree_shown());
  click("F7");
  EXPECT_FALSE(w.tree_shown());
  QTest::mouseDClick(w.Image1, Qt::LeftButton, Qt::NoModifier, w.Image1->rect().center());
  EXPECT_FALSE(w.tablet_panel->isVisible());
}

// The sweep is driven by the window's timer: each tick sets the next value, and one further tick
// puts the old thickness back and stops the timer. The test records the thickness after each tick
// and compares the whole series.
TEST(main_window_commands, parameter_animation_sweeps_on_the_timer_and_restores_the_parameter) {
  install_headless();
  engine_window e(wide);
  ASSERT_NE(e.film, nullptr);
  Tv_vexor_98_main& w = *e.w;
  // A short interval keeps the sweep brief. It must be set before the animation is started below.
  e.m.parameter_animation_interval = 5;
  // The film's thickness (its first parameter), chosen in the selector.
  const auto lines = e.m.the_fit_parameters->fp_selector_lines();
  int thickness_line = -1;
  // Kind 2 with the film's layer index and parameter 1 identifies the thickness line. Its position
  // in this vector is later used as the row in the dialog's list, so both must keep the same
  // order. Without a match the result stays -1 and the next assertion ends the test.
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].is_parameter && lines[i].kind == 2 && lines[i].object_index == e.m.stacks->layer_index(e.film) &&
        lines[i].parameter == 1)
      thickness_line = i;
  ASSERT_GE(thickness_line, 0);
  std::vector<double> seen;
  // The handler has to be registered before the action is triggered, because trigger() does not
  // return until the dialog has been dealt with. It captures locals by reference, which works
  // since it runs within this test.
  when_dialog<Tfit_parameter_selector>(
      [&](Tfit_parameter_selector& s) {
        EXPECT_EQ(s.windowTitle(), "Parameter variation: Animation");
        EXPECT_TRUE(s.min_editor->isVisible());
        // QListWidget::item() returns null for a row past the end, so the count is checked before
        // the row is used.
        ASSERT_GT(s.the_list->count(), thickness_line);
        s.the_list->item(thickness_line)->setSelected(true);
        s.min_editor->setText("20");
        s.max_editor->setText("40");
        s.no_points_editor->setText("3");
        s.accept();
      },
      "fit_parameter_selector_animation");
  QAction* animation = command_action(&w, "actions.parameter_animation");
  ASSERT_NE(animation, nullptr);
  ASSERT_TRUE(animation->isEnabled());
  // The value after each tick (the window's own handler runs first).
  QObject::connect(w.parameter_animation_timer, &QTimer::timeout, &w,
                   [&] { seen.push_back(e.film->thickness * 1e7); });
  // Three points from 20 to 40 give a step of (40 - 20) / (3 - 1) = 10. The film holds its
  // thickness in centimetres, so the factor 1e7 in the recording slot turns 1.5e-5 into 150 nm.
  animation->trigger();
  ASSERT_TRUE(e.m.parameter_animation_has_parameter());
  ASSERT_TRUE(w.parameter_animation_timer->isActive());
  // The event loop has to run for the timer to tick. The count bounds the wait, so a sweep that
  // does not end becomes a failed expectation instead of a hanging test.
  for (int i = 0; i < 5000 && w.parameter_animation_timer->isActive(); ++i) QTest::qWait(1);
  EXPECT_FALSE(w.parameter_animation_timer->isActive());
  // Minimum, middle and maximum were shown in turn, then the old value.
  ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
  // Three points give four entries: 20, 30 and 40 nm, then 150 nm from the tick that restores the
  // film.
  EXPECT_NEAR(seen[0], 20.0, 1e-3);
  EXPECT_NEAR(seen[1], 30.0, 1e-3);
  EXPECT_NEAR(seen[2], 40.0, 1e-3);
  EXPECT_NEAR(seen[3], 150.0, 1e-3);
  EXPECT_NEAR(e.film->thickness * 1e7, 150.0, 1e-3);
  // The key A runs the sweep again, and stops it while it runs.
  e.m.parameter_animation_interval = 100000;
  // With the interval raised to 100000 no tick is due between the two key presses. The second
  // press therefore interrupts a running sweep, and the thickness must still be back at 150 nm.
  QTest::keyClick(&w, Qt::Key_A);
  EXPECT_TRUE(w.parameter_animation_timer->isActive());
  QTest::keyClick(&w, Qt::Key_A);
  EXPECT_FALSE(w.parameter_animation_timer->isActive());
  EXPECT_NEAR(e.film->thickness * 1e7, 150.0, 1e-3);
}

// The dialogs are opened through their menu commands, and what they change is read from the model
// or the window. Where a dialog is cancelled first, an entry is edited before the reject, so that
// a dialog writing straight into the settings would be noticed.
TEST(main_window_commands, option_dialogs_apply_after_ok_and_change_nothing_after_cancel) {
  auto& person = install_headless();
  engine_window e(wide);
  Tv_vexor_98_main& w = *e.w;
  TVEXOR_98_main& m = e.m;

  // Toolbar: "All off" leaves "Toolbar visible"; Cancel changes nothing.
  when_dialog<TToolbar_dialog>([](TToolbar_dialog& d) {
    // The button's effect stays within the dialog's boxes: after the reject, toolbar_start is
    // still true in the model.
    d.alloff_buttonClick();
    EXPECT_TRUE(d.toolbarvisible_box->isChecked());
    d.reject();
  });
  ASSERT_TRUE(trigger_command(&w, "options.toolbar"));
  EXPECT_TRUE(m.toolbar_start);
  when_dialog<TToolbar_dialog>(
      [](TToolbar_dialog& d) {
        d.start_box->setChecked(false);
        d.accept();
      },
      "engine_toolbar_dialog");
  ASSERT_TRUE(trigger_command(&w, "options.toolbar"));
  EXPECT_FALSE(m.toolbar_start);
  EXPECT_FALSE(w.start_button->isVisible());
  EXPECT_TRUE(w.workbook_button->isVisible());

  // Rating: a decimal comma is refused and the dialog comes back.
  when_dialog<TRATING_DIALOG>(
      [&](TRATING_DIALOG& d) {
        d.threshold_edit[1]->setText("0,5");
        d.description_edit[1]->setText("Fine");
        // The second handler is registered inside the first, before accept(), because accepting
        // the refused entry opens the dialog again within the same command. The refused text "0,5"
        // must still stand there for the user to correct.
        when_dialog<TRATING_DIALOG>([](TRATING_DIALOG& again) {
          EXPECT_EQ(again.threshold_edit[1]->text(), "0,5");
          again.threshold_edit[1]->setText("0.0005");
          again.accept();
        });
        d.accept();
      },
      "engine_rating_dialog");
  ASSERT_TRUE(trigger_command(&w, "options.rating"));
  EXPECT_TRUE(logged(person, "Warning: 0,5 could not be converted to a number."));
  EXPECT_FLOAT_EQ(m.rating_threshold[1], 0.0005f);
  // "Fine" was typed in the first round only, so this also shows that the other entries survive
  // the refusal and the second round.
  EXPECT_EQ(m.rating_description[1], "Fine");

  // Fit settings: the entries go to the window's settings after OK only.
  when_dialog<Tfit_dialog>([](Tfit_dialog& d) {
    d.tolerance_edit->setText("0.003");
    d.reject();
  });
  ASSERT_TRUE(trigger_command(&w, "fit_options.parameters"));
  // The cancelled 0.003 must not arrive; 1e-5 is the value the model had before the dialog was
  // opened.
  EXPECT_FLOAT_EQ(m.tolerance, 1e-5f);
  when_dialog<Tfit_dialog>(
      [](Tfit_dialog& d) {
        d.tolerance_edit->setText("0.003");
        d.time_interval_edit->setText("750");
        d.exclude_opt_func_check->setChecked(true);
        d.script_editor->setPlainText("update");
        d.accept();
      },
      "engine_fit_settings_dialog");
  ASSERT_TRUE(trigger_command(&w, "fit_options.parameters"));
  EXPECT_FLOAT_EQ(m.tolerance, 0.003f);
  EXPECT_EQ(m.fp_set_timer_interval, 750);
  EXPECT_TRUE(m.exclude_optical_functions_from_fit);
  EXPECT_EQ(m.pre_fit_script, "update");

  // Automation timer parameters.
  when_dialog<Tautomation_dialog>(
      [](Tautomation_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Automation");
        d.interval_edit->setText("250");
        d.logging_box->setChecked(true);
        d.clear_log_file_buttonClick();
        d.accept();
      },
      "engine_automation_dialog");
  // This is set after the handler is registered but before the command is triggered, so there is a
  // name to clear when the dialog runs. Without it, the empty name expected at the end would prove
  // nothing.
  m.automation_log_file = "old.log";
  // One "Automation" menu of the options holds the timer parameters beside
  // the script run after loading.
  QAction* timer = command_action(&w, "options.timer_parameters");
  QAction* after_loading = command_action(&w, "options.after_loading_script");
  ASSERT_TRUE(timer && after_loading);
  // Two actions with the same parent belong to one menu. The count below adds that no second menu
  // of that name stands among the options.
  EXPECT_EQ(timer->parent(), after_loading->parent());
  int automation_menus = 0;
  for (QAction* a : command_menu(w.menuBar(), "File actions > Options")->actions())
    if (a->menu() && a->text() == "Automation") ++automation_menus;
  EXPECT_EQ(automation_menus, 1);
  timer->trigger();
  EXPECT_EQ(m.automation_time_interval, 250);
  EXPECT_TRUE(m.automation_logging);
  EXPECT_EQ(m.automation_log_file, "");

  // Window dimensions: 0 for Left is told why and asked again; cancelled, the
  // left edge stays.
  const QRect before = w.geometry();
  // The answers are taken in order: 0 for the left edge is refused, "<cancel>" answers the
  // repeated question, and 40, 900 and 700 go to top, width and height. Cancelling one value thus
  // does not end the remaining questions.
  for (const char* a : {"0", "<cancel>", "40", "900", "700"}) person.queue_answer(a);
  ASSERT_TRUE(trigger_command(&w, "appearance.main_window_dimensions"));
  EXPECT_EQ(w.geometry().left(), before.left());
  EXPECT_EQ(w.geometry().top(), 40);
  EXPECT_EQ(w.geometry().width(), 900);
  EXPECT_EQ(w.geometry().height(), 700);

  // Language: 0 and 256 are refused.
  const int language_before = language;
  for (const char* a : {"0", "256"}) {
    // Clearing the log makes each round look at its own messages. One answer is queued per round;
    // after its refusal the command still has to return, with the language unchanged.
    person.clear_log();
    person.queue_answer(a);
    ASSERT_TRUE(trigger_command(&w, "appearance.language"));
    EXPECT_TRUE(logged(person, std::string("Language: ") + a + ".  This value is not accepted. Please try again!"));
    EXPECT_EQ(language, language_before);
  }
}

TEST(main_window_commands, the_snapshot_history_goes_back_to_a_chosen_snapshot_and_about_shows_the_generation) {
  install_headless();
  engine_window e(wide);
  Tv_vexor_98_main& w = *e.w;
  e.m.engine_settings::sample_description = "first state";
  e.m.history_snapshot();
  e.m.engine_settings::sample_description = "second state";
  // The second snapshot equals the current state, so returning to the first is a visible change
  // from "second state" to "first state".
  e.m.history_snapshot();
  ASSERT_EQ(e.m.configuration_history_list.size(), 2u);
  when_dialog<Tsnapshot_history_window>(
      [](Tsnapshot_history_window& h) {
        ASSERT_EQ(h.history_list->count(), 2);
        EXPECT_EQ(h.history_list->currentRow(), 1);  // the last one selected
        QListWidgetItem* first = h.history_list->item(0);
        // The signal takes the place of a real double click and carries the item that names the
        // snapshot to go back to; no accept() is called here.
        emit h.history_list->itemDoubleClicked(first);
      },
      "engine_snapshot_history");
  ASSERT_TRUE(trigger_command(&w, "snapshot.history"));
  EXPECT_EQ(e.m.engine_settings::sample_description, "first state");

  ASSERT_TRUE(trigger_command(&w, "help.about"));
  // No dialog handler is needed here: the command returns while the about box is still open, and
  // the box is then found as a child of the main window.
  auto* about = w.findChild<TAboutBox*>();
  ASSERT_NE(about, nullptr);
  EXPECT_NE(about->text_area->toPlainText().indexOf("Object generation"), -1);
  screenshot(about, "engine_about_box");
  QTest::mouseClick(about->ok_button, Qt::LeftButton);
  QApplication::processEvents();
  // processEvents() does not carry out deferred deletions, so they are sent explicitly. Otherwise
  // the closed box could still be found as a child in the next line.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.findChild<TAboutBox*>(), nullptr);
}

// The drags are built by hand and sent straight to the widgets, as no real drag runs in the test.
// sendEvent() works synchronously, so events and mime data on the stack live long enough.
TEST(main_window_commands, layer_rows_dropped_on_pages_become_layer_views) {
  install_headless();
  engine_window e(wide);
  ASSERT_NE(e.film, nullptr);
  Tv_vexor_98_main& w = *e.w;
  TView_list* page = e.m.views->current_page();
  ASSERT_NE(page, nullptr);
  const int elements = page->element_count();
  const int running = e.m.stacks->layer_index(e.film);

  // Onto the main view: a layer view of that layer at the mouse.
  QMimeData data;
  // The data are plain text: the layer's running index, a blank and a second number. The index is
  // what leads the drop back to the film.
  data.setData(QStringLiteral("application/x-layer-parameters"), QByteArray::number(running) + " 3");
  const QPoint at = w.Image1->page_rect().topLeft() + QPoint(60, 80);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.Image1, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.Image1, &drop);
  ASSERT_EQ(page->element_count(), elements + 1);
  // New elements are appended, so the former count is the index of the new one.
  auto* view = dynamic_cast<layer_view*>(page->element(elements));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->type_spec, "Layer view");

  // Onto the page window's grid.
  page->show_in_new_window();
  auto* page_window = dynamic_cast<Tv_view_list*>(page->window());
  ASSERT_NE(page_window, nullptr);
  // A table widget receives its mouse and drop events through its viewport, so the events are sent
  // there and their positions are viewport coordinates.
  QWidget* viewport = page_window->grid->viewport();
  // Below the element rows: a new element.
  const QPoint below(10, viewport->height() - 5);
  QDragEnterEvent grid_enter(below, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &grid_enter);
  EXPECT_TRUE(grid_enter.isAccepted());
  QDropEvent grid_drop(QPointF(below), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &grid_drop);
  EXPECT_EQ(page->element_count(), elements + 2);
  EXPECT_EQ(page_window->grid->rowCount(), elements + 2);
  page->hide();

  // Other data and unknown layers make nothing.
  QMimeData wrong;
  wrong.setData(QStringLiteral("application/x-layer-parameters"), "999 1");
  QDropEvent nothing(QPointF(at), Qt::CopyAction, &wrong, Qt::LeftButton, Qt::NoModifier);
  // No drag enter event goes before this drop, so the drop itself has to reject the data. Index
  // 999 belongs to no layer, and the element count stays the same.
  QApplication::sendEvent(w.Image1, &nothing);
  EXPECT_EQ(page->element_count(), elements + 2);
}

// The drop links a spectrum to one channel of a device. Both windows must be open first: the list
// window supplies the channel, and the canvas under the mouse tells which spectrum receives it.
TEST(main_window_commands, a_device_channel_dragged_from_the_device_list_goes_to_a_spectrum) {
  auto& person = install_headless();
  engine_window e(wide);
  TVEXOR_98_main& m = e.m;
  auto* device = dynamic_cast<generic_spectrometer*>(m.the_spectrometers->new_item("Dummy spectrometer"));
  ASSERT_NE(device, nullptr);
  device->change_name("probe");
  TSpectrum_simulation* spectrum = m.the_spectra->spectrum(0);
  spectrum->change_name("R");

  m.the_spectrometers->show_in_new_window();
  auto* devices = dynamic_cast<Tv_spectrometer_list*>(m.the_spectrometers->window());
  ASSERT_NE(devices, nullptr);
  spectrum->show_in_new_window();
  auto* spectrum_window = dynamic_cast<QWidget*>(spectrum->window());
  ASSERT_NE(spectrum_window, nullptr);
  QWidget* canvas = spectrum_window->findChild<graph_canvas*>();
  ASSERT_NE(canvas, nullptr);
  // Pending show and layout events are processed first, so that the canvas has its final place
  // before its centre is turned into a screen position.
  QApplication::processEvents();
  const QPoint global = canvas->mapToGlobal(canvas->rect().center());

  // Column 4 is the device's second channel; column 1 (its name) is none.
  EXPECT_FALSE(devices->drop_channel(1, 1, canvas, global));
  EXPECT_TRUE(devices->drop_channel(1, 4, canvas, global));
  EXPECT_EQ(spectrum->my_spectrometer, device->spectrum_link());
  // Channels are counted from 1 in the spectrum: column 4 of the list gives index 2, which the
  // message names "Second".
  EXPECT_EQ(spectrum->spectrometer_spectrum_index, 2);
  EXPECT_TRUE(logged(person, "Spectrometer probe (recording Second) assigned to spectrum R!"));
  screenshot(devices, "engine_device_list_channels");
  spectrum->hide();
  m.the_spectrometers->hide();
}

// Options / Appearance / Pens opens the pen dialog on the program's pens:
// OK takes an entry, Cancel keeps everything.
TEST(main_window_commands, the_pens_entry_edits_the_program_pens) {
  // The interaction service is shared by the whole program, so install_headless() at the end
  // replaces this one before another test runs.
  set_user_interaction_service(std::make_unique<scripted_person>());
  engine_window e(wide);
  // A copy is taken because the dialog changes the shared pens; it is written back at the end so
  // that later tests draw with the former widths.
  const auto saved = drawing().pen_info;
  QAction* pens = command_action(e.w.get(), "appearance.pens");
  ASSERT_NE(pens, nullptr);
  when_dialog<Tpen_dialog>(
      [](Tpen_dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Pen properties");
        // The edit fields are counted one lower than the pens: field 2 belongs to pen_info[3].
        d.thickness_edits[2]->setText("77");
        d.accept();
      },
      "engine_pen_dialog");
  pens->trigger();
  EXPECT_EQ(drawing().pen_info[3].width, 77);
  when_dialog<Tpen_dialog>([](Tpen_dialog& d) {
    d.thickness_edits[2]->setText("5");
    d.reject();
  });
  pens->trigger();
  EXPECT_EQ(drawing().pen_info[3].width, 77);
  drawing().pen_info = saved;
  install_headless();
}

// The page window's New button gives a new parameter view its parameter
// through the parameter selection, and "Source" gives the selected one
// another: the film's thickness, then the refractive index term.
TEST(main_window_commands, new_parameter_views_and_source_pick_their_parameter_in_the_selection) {
  set_user_interaction_service(std::make_unique<scripted_person>());
  install_tool_dialogs();
  engine_window e(wide);
  ASSERT_NE(e.film, nullptr);
  TView_list* page = e.m.views->current_page();
  ASSERT_NE(page, nullptr);
  page->show_in_new_window();
  auto* window = dynamic_cast<Tv_view_list*>(page->window());
  ASSERT_NE(window, nullptr);
  const int elements = page->element_count();
  // Picks the first parameter line (marked ">") of the selector that holds `text`.
  const auto pick = [](const char* text) {
    // The returned handler holds the pointer by value. It is called after pick() has ended, which
    // works because the texts passed are string literals.
    return [text](Tfit_parameter_selector& s) {
      EXPECT_EQ(s.windowTitle(), "Parameter view selection");
      bool found = false;
      for (int i = 0; i < s.the_list->count() && !found; ++i)
        if (s.the_list->item(i)->text().startsWith('>') &&
            s.the_list->item(i)->text().contains(QString::fromUtf8(text), Qt::CaseInsensitive)) {
          s.the_list->item(i)->setSelected(true);
          found = true;
        }
      EXPECT_TRUE(found) << text;
      // The dialog is accepted even if no line matched, so a failed search is reported without
      // leaving the dialog open.
      s.accept();
    };
  };
  // The type chosen here decides what New creates. The selection dialog opens during that trigger,
  // so its handler is registered in between.
  window->Type_selection->setCurrentText(QStringLiteral("Parameter view"));
  when_dialog<Tfit_parameter_selector>(pick("thickness"), "parameter_view_selection");
  window->New_button->trigger();
  ASSERT_EQ(page->element_count(), elements + 1);
  auto* view = dynamic_cast<parameter_view*>(page->element(elements));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->the_list, 2);
  // The cast turns the film pointer into the base type that the view stores, so that both sides
  // compare as the same kind of pointer.
  EXPECT_EQ(view->layer, static_cast<fit_object*>(e.film));
  EXPECT_EQ(view->the_object, e.m.stacks->layer_index(e.film));

  // "Source" on the selected element: now the constant refractive index n0
  // of the film's material.
  window->set_grid();
  // Rows of the grid match element indices, so row "elements" is the view just added. "Source"
  // works on the current cell, which is why the grid is refilled first and the cell set
  // afterwards.
  window->grid->setCurrentCell(elements, 1);
  QAction* source = command_action(window, "actions.source");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isEnabled());
  when_dialog<Tfit_parameter_selector>(pick("n0"));
  source->trigger();
  // The source moves from list 2, the layers, to list 1, the materials. There the parameter
  // belongs to a term of the material, so suscept is set and the_subobject is that term's index,
  // 0.
  EXPECT_EQ(view->the_list, 1);
  EXPECT_NE(view->suscept, nullptr);
  EXPECT_EQ(view->the_subobject, 0);
  // Cancel keeps the source.
  when_dialog<Tfit_parameter_selector>([](Tfit_parameter_selector& s) { s.reject(); });
  source->trigger();
  EXPECT_EQ(view->the_list, 1);
  page->hide();
  install_headless();
}
