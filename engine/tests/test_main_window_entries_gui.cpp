// The engine main window's entries that act on the model's lists and on
// program-wide settings, each driven through its menu entry or toolbar
// button as a user drives it: fit settings, measured and target data of the
// spectra, the rating overview, the minimum damping of OJL models, the
// appearance switches, the pens and the export of the fit results.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDropEvent>
#include <QFontDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cmath>
#include <string>
#include <tuple>

#include "core/bulk_analysis_folders.h"
#include "core/drawing_surface.h"
#include "core/text_routines.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/gui/small_dialogs.h"
#include "core/program_settings.h"
#include "core/word_table.h"
#include "core/gui/pen_dialog.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "fitting/gui/batch_report.h"
#include "engine/gui/engine_dialogs.h"
#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/main_window.h"
#include "engine/gui/view_output.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "engine/tests/film_main_window.h"
#include "engine/designer_model.h"
#include "engine/quality_check.h"
#include "views/gui/workbook_window.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"
#include "spectra/gui/field_windows.h"
#include "core/plot_parameters.h"
#include "views/report_and_presentation.h"
#include "views/script_views.h"
#include "views/field_view.h"
#include "views/text_views.h"
#include "views/stack_views.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_main_window_entries_gui", install_program_windows);

// The main window's entry of that command, as a person finds it: there and
// not greyed out.
QAction* command(QWidget* w, const char* id) {
  QAction* a = command_action(w, id);
  EXPECT_NE(a, nullptr) << id;
  EXPECT_TRUE(a && a->isEnabled()) << id;
  return a;
}

}  // namespace

TEST(main_window_entries, fit_settings_switch_the_exclusions_the_methods_and_the_statistics) {
  install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  ASSERT_NE(e.film, nullptr);
  fit_parameter* p = e.m.the_fit_parameters->new_fit_parameter(fit_source_layer, e.m.stacks->layer_index(e.film), -1,
                                                              -1, 1);
  ASSERT_NE(p, nullptr);
  p->var_mode = var_mode_frozen;

  ASSERT_TRUE(trigger_command(&w, "fit_settings.fit_spectra_only", command_reach::enabled));
  EXPECT_TRUE(e.m.fit_spectra_ignoring_int_quant_optimization);
  EXPECT_TRUE(e.m.exclude_optical_functions_from_fit);
  EXPECT_TRUE(e.m.exclude_int_quants_from_fit);
  ASSERT_TRUE(trigger_command(&w, "fit_settings.optimize_integral_quantities", command_reach::enabled));
  EXPECT_FALSE(e.m.fit_spectra_ignoring_int_quant_optimization);
  EXPECT_FALSE(e.m.exclude_optical_functions_from_fit);
  EXPECT_FALSE(e.m.exclude_int_quants_from_fit);

  ASSERT_TRUE(trigger_command(&w, "fit_settings.all_to_downhill_simplex", command_reach::enabled));
  EXPECT_EQ(p->var_mode, var_mode_downhill);

  e.m.fit_label = "Iterations: 120  Time: 3.2 s";
  ASSERT_TRUE(trigger_command(&w, "actions.clear_fit_statistics", command_reach::enabled));
  EXPECT_TRUE(e.m.fit_label.empty());

  // The hidden entry that clears the busy flag.
  QAction* busy = command_action(&w, "actions.clear_busy_flag");
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(busy->isVisible());
  doing_something = true;
  busy->trigger();
  EXPECT_FALSE(doing_something);

  // One "Batch control" menu among the options.
  int batch_menus = 0;
  for (QMenu* menu : w.findChildren<QMenu*>())
    if (menu->title() == "Batch control") ++batch_menus;
  EXPECT_EQ(batch_menus, 1);
}

TEST(main_window_entries, spectra_entries_exchange_and_delete_measured_and_target_data) {
  install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  TSpectrum_simulation* s = e.m.the_spectra->spectrum(0);
  s->set_experimental_values(0.3f);
  const std::vector<float> simulated = s->y_data;
  ASSERT_EQ(simulated.size(), 61u);

  ASSERT_TRUE(trigger_command(&w, "spectra.simulated_as_target", command_reach::enabled));
  EXPECT_EQ(s->target_spectrum->y_data, simulated);
  EXPECT_TRUE(s->show_target_spectrum);

  ASSERT_TRUE(trigger_command(&w, "spectra.flip_target_and_measured", command_reach::enabled));
  EXPECT_EQ(s->experiment->y_data, simulated);
  EXPECT_EQ(s->target_spectrum->y_data, std::vector<float>(61, 0.3f));
  // The measured data are the simulated ones now: no deviation left.
  EXPECT_NEAR(e.m.fit_deviation(), 0.0f, 1e-9f);

  ASSERT_TRUE(trigger_command(&w, "spectra.delete_all_measurements", command_reach::enabled));
  EXPECT_EQ(s->experiment->y_data.size(), 1u);
}

TEST(main_window_entries, the_ojl_minimum_damping_is_asked_until_it_is_positive) {
  auto& person = install_headless();
  engine_window e;
  const float kept = ::ojl_model_minimum_gamma;
  person.queue_answer("-5");
  person.queue_answer("abc");
  person.queue_answer("250");
  ASSERT_TRUE(trigger_command(e.w.get(), "options.minimum_ojl_gamma", command_reach::enabled));
  EXPECT_FLOAT_EQ(::ojl_model_minimum_gamma, 250.0f);
  EXPECT_TRUE(logged(person, "Error! -5 could not be converted to a valid number for the minimum of gamma."));
  EXPECT_TRUE(logged(person, "Error! abc could not be converted"));
  // Cancelled: the value stays; refused answers end unattended.
  person.queue_answer("<cancel>");
  ASSERT_TRUE(trigger_command(e.w.get(), "options.minimum_ojl_gamma", command_reach::enabled));
  EXPECT_FLOAT_EQ(::ojl_model_minimum_gamma, 250.0f);
  person.queue_answer("0");
  ASSERT_TRUE(trigger_command(e.w.get(), "options.minimum_ojl_gamma", command_reach::enabled));
  EXPECT_FLOAT_EQ(::ojl_model_minimum_gamma, 250.0f);
  ::ojl_model_minimum_gamma = kept;
}

TEST(main_window_entries, the_rating_settings_and_the_appearance_switches) {
  auto& person = install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  e.m.rating_description[0] = "Perfect";
  e.m.show_rating_flag = false;
  ASSERT_TRUE(trigger_command(&w, "options.show_rating_settings", command_reach::enabled));
  EXPECT_TRUE(logged(person, "Level  Threshold    Description"));
  EXPECT_TRUE(logged(person, "\n\r1        0.0000100  Perfect"));
  EXPECT_TRUE(logged(person, "Rating information is not displayed"));

  const bool sliders = e.m.show_sliders_after_loading, spectra = e.m.show_spectra_after_loading;
  ASSERT_TRUE(trigger_command(&w, "appearance.show_sliders_after_loading", command_reach::enabled));
  ASSERT_TRUE(trigger_command(&w, "appearance.show_spectra_after_loading", command_reach::enabled));
  EXPECT_EQ(e.m.show_sliders_after_loading, !sliders);
  EXPECT_EQ(e.m.show_spectra_after_loading, !spectra);
}

TEST(main_window_entries, pens_open_the_pen_dialog_for_a_person_at_the_screen) {
  install_scripted_person();
  engine_window e;
  const auto saved = drawing().pen_info;
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    for (int i = 0; i < 200; ++i) {
      if (auto* d = qobject_cast<Tpen_dialog*>(QApplication::activeModalWidget())) {
        seen = true;
        d->thickness_edits[0]->setText("37");
        d->OKBtn->click();
        return;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  });
  ASSERT_TRUE(trigger_command(e.w.get(), "appearance.pens", command_reach::enabled));
  EXPECT_TRUE(seen);
  EXPECT_EQ(drawing().pen_info[1].width, 37);
  drawing().pen_info = saved;
  install_headless();
}

TEST(main_window_entries, the_toolbar_export_writes_the_fit_results_into_the_workbook) {
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  e.m.engine_settings::sample_description = "disc 4";
  const QString title = w.windowTitle();
  ASSERT_TRUE(w.the_export_button->isEnabled());
  EXPECT_EQ(w.the_export_button->toolTip(), "Export the results of the fit to the workbook");
  // A new sheet: the user lets the header be written.
  auto& person = install_headless();
  person.queue_answer("no");
  w.the_export_button->trigger();
  EXPECT_EQ(e.m.program_workbook->read_cell_text("Fit results", 2, 2), "");
  person.queue_answer("yes");
  w.the_export_button->trigger();
  workbook_service& wb = *e.m.program_workbook;
  EXPECT_EQ(wb.active_sheet_name(), "Fit results");
  EXPECT_EQ(wb.read_cell_text("Fit results", 2, 2), "disc 4");
  // The deviation of the fit, the measured data being empty: that of the spectra list.
  float deviation = -1.0f;
  ASSERT_TRUE(number_from_string(wb.read_cell_text("Fit results", 4, 2), deviation));
  EXPECT_NEAR(deviation, e.m.fit_deviation(), 1e-6f);
  // The title names the sample written.
  EXPECT_NE(title, "disc 4");
  EXPECT_EQ(w.windowTitle(), "disc 4");
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_TRUE(w.workbook_window()->isVisible());
  screenshot(w.workbook_window(), "engine_main_window_exported_fit_results");
  // A second export goes into the next column.
  e.m.engine_settings::sample_description = "disc 5";
  w.the_export_button->trigger();
  EXPECT_EQ(wb.read_cell_text("Fit results", 2, 3), "disc 5");
}

// F7 in an object window brings up the main window with its object tree;
// "Report" and "Open workbook" of object windows show the program workbook.
TEST(main_window_entries, object_windows_reach_the_main_window_and_the_workbook) {
  install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  ASSERT_FALSE(w.tree_shown());
  e.m.the_df_list->show_in_new_window();
  auto* materials = dynamic_cast<QWidget*>(e.m.the_df_list->window());
  ASSERT_NE(materials, nullptr);
  QTest::keyClick(materials, Qt::Key_F7);
  EXPECT_TRUE(w.tree_shown());
  EXPECT_TRUE(w.isVisible());
  QTest::keyClick(materials, Qt::Key_F7);
  EXPECT_FALSE(w.tree_shown());

  // "Report": the material list's report lines in the workbook, shown.
  EXPECT_EQ(w.workbook_window(), nullptr);
  QAction* report = command_action(materials, "report");
  ASSERT_NE(report, nullptr);
  report->trigger();
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_TRUE(w.workbook_window()->isVisible());
  w.workbook_window()->close();
  QApplication::processEvents();

  // "Open workbook" of the measured spectrum's window.
  TSpectrum_simulation* s = e.m.the_spectra->spectrum(0);
  s->experiment->show_in_new_window();
  auto* measured = dynamic_cast<QWidget*>(s->experiment->window());
  ASSERT_NE(measured, nullptr);
  QAction* open = command_action(measured, "workbook.open");
  ASSERT_NE(open, nullptr);
  open->trigger();
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_TRUE(w.workbook_window()->isVisible());
}

// A material dragged from the database browser onto the object tree is
// imported into the material list.
TEST(main_window_entries, a_material_dropped_on_the_object_tree_is_imported) {
  install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  // A database folder with one material, written by the list itself.
  const std::filesystem::path db = std::filesystem::temp_directory_path() / "main_window_entries_database";
  std::filesystem::remove_all(db);
  std::filesystem::create_directories(db / "materials");
  std::filesystem::create_directories(db / "coatings");
  e.m.the_df_list->set_database_path(db.string());
  auto* glass = e.m.the_df_list->new_item(type_name_df_model);
  ASSERT_NE(glass, nullptr);
  glass->change_name("drop glass");
  ASSERT_TRUE(e.m.the_df_list->database_export_single(e.m.the_df_list->item_count() - 1, "Export", true));
  e.m.the_df_list->delete_last_item_no_question();
  ASSERT_EQ(e.m.the_df_list->object_from_name("drop glass"), nullptr);

  w.show_object_tree();
  QWidget* viewport = w.object_treeview->viewport();
  QMimeData data;
  data.setData(QString::fromUtf8(material_mime_type), "drop glass");
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_NE(e.m.the_df_list->object_from_name("drop glass"), nullptr);
  EXPECT_FALSE(w.tree->model().findItems("drop glass", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  std::filesystem::remove_all(db);
}

// "&Range": the first spectrum's range dialog gives every material and every
// spectrum its range; without a spectrum the entry says so.
TEST(main_window_entries, the_range_entry_gives_every_material_and_spectrum_the_chosen_range) {
  auto& person = install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  auto* model = dynamic_cast<nv_df_model*>(e.m.the_df_list->new_item(type_name_df_model));
  ASSERT_NE(model, nullptr);
  model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  e.m.the_spectra->new_item(type_name_rtatr);
  ASSERT_EQ(e.m.the_spectra->item_count(), 2);
  range_dialog_request asked;
  set_range_dialog_handler([&asked](const range_dialog_request& r) -> std::optional<range_dialog_entries> {
    asked = r;
    return range_dialog_entries{"500", "900", "41", "nm"};
  });
  QAction* range = command(&w, "range.range");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->toolTip().indexOf("not built"), -1);
  range->trigger();
  // The dialog showed the first spectrum's range.
  EXPECT_EQ(asked.points, "61");
  for (int i = 0; i < e.m.the_spectra->item_count(); ++i) {
    TSpectrum_simulation* s = e.m.the_spectra->spectrum(i);
    EXPECT_FLOAT_EQ(s->min, 500.0f);
    EXPECT_FLOAT_EQ(s->max, 900.0f);
    EXPECT_EQ(s->no_points, 41);
    EXPECT_EQ(s->spectral_unit, spec_unit_type::nanometer);
    EXPECT_EQ(s->y_data.size(), 41u);
  }
  EXPECT_FLOAT_EQ(model->min, 500.0f);
  EXPECT_FLOAT_EQ(model->max, 900.0f);
  EXPECT_EQ(model->no_points, 41);
  EXPECT_EQ(model->spectral_unit, spec_unit_type::nanometer);

  // Cancelled: nothing changes.
  set_range_dialog_handler([](const range_dialog_request&) -> std::optional<range_dialog_entries> { return {}; });
  range->trigger();
  EXPECT_EQ(e.m.the_spectra->spectrum(1)->no_points, 41);
  set_range_dialog_handler({});

  // A configuration without spectra.
  TVEXOR_98_main bare;
  while (bare.the_spectra->item_count() > 0) bare.the_spectra->delete_last_item_no_question();
  ASSERT_EQ(bare.the_spectra->item_count(), 0);
  Tv_vexor_98_main bare_window(bare);
  ASSERT_TRUE(trigger_command(&bare_window, "range.range", command_reach::enabled));
  EXPECT_TRUE(logged(person, "No spectrum defined!"));
}

TEST(main_window_entries, control_characters_follow_the_three_entries) {
  auto& person = install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  const drawing_state kept = drawing();
  drawing().use_subscript_superscript_control_chars = true;
  drawing().ignore_control_char_file_setting = false;
  w.update_use_control_characters();
  QAction* configuration = command(&w, "appearance.control_characters.configuration");
  QAction* always = command(&w, "appearance.control_characters.always");
  QAction* never = command(&w, "appearance.control_characters.never");
  ASSERT_TRUE(configuration && always && never);
  EXPECT_TRUE(configuration->isChecked());

  ASSERT_TRUE(trigger_command(&w, "appearance.control_characters.configuration", command_reach::enabled));
  EXPECT_FALSE(drawing().use_subscript_superscript_control_chars);
  EXPECT_FALSE(control_chars_in_use());
  EXPECT_FALSE(configuration->isChecked());
  EXPECT_TRUE(logged(person, "Control characters for superscripts and subscripts are switched off for this configuration."));

  ASSERT_TRUE(trigger_command(&w, "appearance.control_characters.always", command_reach::enabled));
  EXPECT_TRUE(control_chars_in_use());
  EXPECT_TRUE(always->isChecked());
  EXPECT_FALSE(never->isChecked());
  EXPECT_TRUE(program_wide_settings().always_use_control_chars);
  EXPECT_TRUE(logged(person, "switched on, independent of configuration setting."));

  // "Never" holds even where the configuration asks for them.
  drawing().use_subscript_superscript_control_chars = true;
  ASSERT_TRUE(trigger_command(&w, "appearance.control_characters.never", command_reach::enabled));
  EXPECT_FALSE(control_chars_in_use());
  EXPECT_TRUE(never->isChecked());
  EXPECT_FALSE(configuration->isChecked());
  EXPECT_TRUE(logged(person, "switched off, independent of configuration setting."));

  // The configuration's own switch again.
  ASSERT_TRUE(trigger_command(&w, "appearance.control_characters.configuration", command_reach::enabled));
  EXPECT_FALSE(drawing().ignore_control_char_file_setting);
  EXPECT_EQ(control_chars_in_use(), drawing().use_subscript_superscript_control_chars);
  drawing().use_subscript_superscript_control_chars = kept.use_subscript_superscript_control_chars;
  drawing().ignore_control_char_file_setting = kept.ignore_control_char_file_setting;
  drawing().always_use_control_chars = kept.always_use_control_chars;
  program_wide_settings().ignore_control_char_file_setting = false;
  program_wide_settings().always_use_control_chars = false;
}

TEST(main_window_entries, font_configuration_information_and_language) {
  install_scripted_person();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  const std::string kept_font = drawing().font_string;
  when_dialog<QFontDialog>([](QFontDialog& d) {
    d.setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
    d.accept();
  });
  ASSERT_TRUE(trigger_command(&w, "appearance.font", command_reach::enabled));
  EXPECT_EQ(drawing().font_string, QFont(QStringLiteral("DejaVu Sans")).family().toStdString());
  drawing().font_string = kept_font;
  install_headless();

  // The configuration's report on the sheet "Object info".
  ASSERT_TRUE(trigger_command(&w, "file.report.configuration_information", command_reach::enabled));
  workbook_service& wb = *e.m.program_workbook;
  EXPECT_EQ(wb.active_sheet_name(), "Object info");
  ASSERT_NE(w.workbook_window(), nullptr);
  EXPECT_TRUE(w.workbook_window()->isVisible());

  // "Language": the menus in the chosen column of the word table.
  sprachen table;
  table.new_word("Tools");
  table.set_wort(table.anzahl_vokabeln() - 1, 2, "Werkzeuge");
  sprachen* kept_table = translations;
  const int kept_language = language;
  translations = &table;
  auto& person = install_headless();
  person.queue_answer("2");
  ASSERT_TRUE(trigger_command(&w, "appearance.language", command_reach::enabled));
  bool translated = false;
  for (QAction* a : w.menuBar()->actions()) translated = translated || a->text() == "Werkzeuge";
  EXPECT_TRUE(translated);
  language = kept_language;
  person.queue_answer(std::to_string(kept_language));
  ASSERT_TRUE(trigger_command(&w, "appearance.language", command_reach::enabled));
  translations = kept_table;
}

// "Parameter variation" lets the user choose any parameter of the model in
// the fit parameter selector: a film thickness that is no fit parameter.
TEST(main_window_entries, parameter_variation_chooses_any_model_parameter_in_the_selector) {
  install_headless();
  engine_window e;
  ASSERT_NE(e.film, nullptr);
  ASSERT_EQ(e.m.the_fit_parameters->no_fit_parameters(), 0);
  const auto lines = e.m.the_fit_parameters->fp_selector_lines();
  int thickness_line = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].is_parameter && lines[i].kind == 2 && lines[i].object_index == e.m.stacks->layer_index(e.film) &&
        lines[i].parameter == 1)
      thickness_line = i;
  ASSERT_GE(thickness_line, 0);
  // Every parameter line names its parameter, also the stack's unnamed
  // scattering-loss constants.
  int stack_lines = 0;
  for (const auto& l : lines) {
    if (!l.is_parameter) continue;
    EXPECT_NE(trim(l.text.substr(l.text.find('>') + 1)), "") << l.text;
    stack_lines += l.kind == fit_source_layer_stack;
  }
  EXPECT_EQ(stack_lines, 6);
  when_dialog<Tfit_parameter_selector>(
      [&](Tfit_parameter_selector& s) {
        EXPECT_EQ(s.windowTitle(), "Parameter variation");
        EXPECT_EQ(s.min_editor->text(), "0");
        EXPECT_EQ(s.max_editor->text(), "1");
        EXPECT_EQ(s.no_points_editor->text(), "11");
        s.the_list->item(thickness_line)->setSelected(true);
        s.min_editor->setText("50");
        s.max_editor->setText("150");
        s.no_points_editor->setText("3");
        s.accept();
      },
      "fit_parameter_selector_variation");
  ASSERT_TRUE(trigger_command(e.w.get(), "actions.parameter_variation", command_reach::enabled));
  EXPECT_FLOAT_EQ(e.m.parameter_variation_min, 50.0f);
  EXPECT_FLOAT_EQ(e.m.parameter_variation_max, 150.0f);
  EXPECT_EQ(e.m.parameter_variation_np, 3);
  // One column per step on the spectrum's sheet; the film has its thickness back.
  workbook_service& wb = *e.m.program_workbook;
  const std::string sheet = e.m.the_spectra->spectrum(0)->object_name;
  EXPECT_NEAR(wb.read_cell_number(sheet, 1, 2), 50.0, 1e-4);
  EXPECT_NEAR(wb.read_cell_number(sheet, 1, 4), 150.0, 1e-4);
  EXPECT_NEAR(e.film->thickness * 1e7, 100.0, 1e-3);
  // The spectral positions in column 1, from 400 nm on.
  EXPECT_NEAR(wb.read_cell_number(sheet, 2, 1), 400.0, 1e-3);
  EXPECT_NEAR(wb.read_cell_number(sheet, 1, 3), 100.0, 1e-4);
  // Films of 50 nm and 150 nm (index 2.3 on the substrate) reflect
  // differently at 400 nm.
  EXPECT_GT(std::abs(wb.read_cell_number(sheet, 2, 2) - wb.read_cell_number(sheet, 2, 4)), 0.01);
  EXPECT_EQ(e.m.the_fit_parameters->no_fit_parameters(), 0);
}

// The companion programs are not installed beside the test program: each
// entry says so when chosen. "Graphics help" says when its file is missing.
TEST(main_window_entries, tools_say_when_a_companion_program_is_missing) {
  auto& person = install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  for (const char* tool : {"tools.spectra_collector", "tools.file_converter", "tools.digitizer"})
    ASSERT_TRUE(trigger_command(&w, tool, command_reach::enabled));
  EXPECT_TRUE(logged(person, "Tool spectra_collector not found in program directory!"));
  EXPECT_TRUE(logged(person, "Tool file_converter not found in program directory!"));
  EXPECT_TRUE(logged(person, "Tool digitizer not found in program directory!"));
  QAction* direct = command_action(&w, "tools.direct_optical_constants");
  ASSERT_NE(direct, nullptr);
  EXPECT_FALSE(direct->isVisible());
  direct->trigger();
  EXPECT_TRUE(logged(person, "Tool direct_optical_constants not found in program directory!"));
  QAction* graphics = command_action(&w, "help.graphics_help");
  ASSERT_NE(graphics, nullptr);
  graphics->trigger();
  EXPECT_TRUE(logged(person, "graphics.hlp not found!"));
  // The engine has no designer tools.
  EXPECT_EQ(command_action(&w, "tools.protect_stacks"), nullptr);
}

// "External fit (OLE automation)" without running instances: the method file
// is chosen (Cancel empties it), nothing is asked for a specific instance,
// and the number of instances is asked until it is a whole number.
TEST(main_window_entries, external_fit_entries_choose_the_method_and_the_instances) {
  auto& person = install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  person.queue_answer("/data/methods/glass.vx2");
  ASSERT_TRUE(trigger_command(&w, "external_fit.method_file", command_reach::enabled));
  EXPECT_EQ(e.m.external_ole_servers_method, "/data/methods/glass.vx2");
  person.queue_answer("<cancel>");
  ASSERT_TRUE(trigger_command(&w, "external_fit.method_file", command_reach::enabled));
  EXPECT_TRUE(e.m.external_ole_servers_method.empty());
  const std::size_t asked = person.log().size();
  ASSERT_TRUE(trigger_command(&w, "external_fit.show_specific", command_reach::enabled));
  ASSERT_TRUE(trigger_command(&w, "external_fit.show_first", command_reach::enabled));
  ASSERT_TRUE(trigger_command(&w, "external_fit.show_all", command_reach::enabled));
  ASSERT_TRUE(trigger_command(&w, "external_fit.hide_all", command_reach::enabled));
  EXPECT_EQ(person.log().size(), asked);
  person.queue_answer("two");
  person.queue_answer("0");
  ASSERT_TRUE(trigger_command(&w, "external_fit.number_of_instances", command_reach::enabled));
  // Two questions and the message on "two".
  EXPECT_EQ(person.log().size(), asked + 3);
  EXPECT_EQ(e.m.external_ole_servers_number_of(), 0);
  // "Type of server" is hidden and does nothing when triggered.
  QAction* server_type = command_action(&w, "external_fit.server_type");
  ASSERT_NE(server_type, nullptr);
  EXPECT_FALSE(server_type->isVisible());
  server_type->trigger();
  EXPECT_EQ(person.log().size(), asked + 3);
  EXPECT_EQ(e.m.external_ole_servers_number_of(), 0);
}

// The designer's tools: the stack protection of a folder and the quality
// check window with its own menu.
TEST(main_window_entries, designer_protects_stored_stacks_and_opens_the_quality_check) {
  auto& person = install_headless();
  TPallax_designer d;
  Tv_vexor_98_main w(d);
  w.show();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "main_window_entries_protect";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::ofstream lsb(folder / "coating.lsb", std::ios::binary);
    lsb << std::string("\x01\x02\x03\x04\x00STACK", 10);
  }
  for (const char* a : {"2.5", "abcd", folder.c_str(), "no", "no"}) person.queue_answer(a);
  ASSERT_TRUE(trigger_command(&w, "tools.protect_stacks", command_reach::enabled));
  // generation 4, flag 1, 2 fillers, 10 password bytes, 50 fillers, 5 stack bytes.
  ASSERT_TRUE(std::filesystem::exists(folder / "coating.lsp"));
  EXPECT_EQ(std::filesystem::file_size(folder / "coating.lsp"), 4u + 1u + 2u + 10u + 50u + 5u);
  std::ifstream ls(folder / "coating.ls");
  std::string line;
  std::getline(ls, line);
  EXPECT_EQ(line.substr(0, 9), "Protected");
  EXPECT_TRUE(std::filesystem::exists(folder / "coating.lsb"));  // kept: "no"

  ASSERT_TRUE(trigger_command(&w, "tools.quality_check", command_reach::enabled));
  Tquality_check_window* check = w.quality_check();
  ASSERT_NE(check, nullptr);
  QWidget* window = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->windowTitle() == "Quality check control window") window = t;
  ASSERT_NE(window, nullptr);
  person.queue_answer(folder.string());
  ASSERT_TRUE(trigger_command(window, "file.set_directory", command_reach::enabled));
  EXPECT_EQ(check->my_directory, folder.string());
  // The current configuration becomes test 1, saved into the folder.
  person.queue_answer("test one.oqd");
  ASSERT_TRUE(trigger_command(window, "quality_check.add_configuration", command_reach::enabled));
  EXPECT_EQ(check->no_configurations, 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "test one.oqd"));
  ASSERT_TRUE(trigger_command(window, "quality_check.do_it", command_reach::enabled));
  EXPECT_EQ(check->read_cell_text("Quality check", 3, 1), "Total error:");
  EXPECT_NEAR(check->read_cell_number("Quality check", 3, 2), 0.0, 1e-9);
  // The texts of the first column are not cut by its width.
  auto* book_window = qobject_cast<Tv_report_window*>(window);
  ASSERT_NE(book_window, nullptr);
  for (int row : {1, 2, 3}) {
    const QString text = QString::fromStdString(check->read_cell_text("Quality check", row, 1));
    EXPECT_LE(book_window->xls_grid->fontMetrics().horizontalAdvance(text) + 4, book_window->xls_grid->columnWidth(0))
        << text.toStdString();
  }
  screenshot(window, "engine_quality_check_window");
  std::filesystem::remove_all(folder);
}

// "Open external view" shows the current page in a window of its own; the
// status bar's controls rescale, autoscale and restore the selected graph.
TEST(main_window_entries, external_view_and_selected_graph_controls) {
  install_headless();
  engine_window e;
  Tv_vexor_98_main& w = *e.w;
  e.m.views->select_first_field();
  ASSERT_FALSE(e.m.view_object_name.empty());
  ASSERT_TRUE(trigger_command(&w, "view.open_external", command_reach::enabled));
  ASSERT_NE(w.external_view(), nullptr);
  EXPECT_TRUE(w.external_view()->isVisible());
  EXPECT_EQ(w.external_view()->windowTitle(), "External view");
  QApplication::processEvents();
  screenshot(w.external_view(), "engine_external_view");
  // The page drawn into an image: the graph leaves more than a white page.
  QImage image(400, 280, QImage::Format_RGB32);
  image.fill(Qt::white);
  w.external_view_update(image);
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(drawn, 500);

  TSpectrum_simulation& s = *e.m.the_spectra->spectrum(0);
  QTest::mouseClick(w.autoscale_graph_button, Qt::LeftButton);
  EXPECT_EQ(w.x_scale_bar->value(), 100);
  EXPECT_EQ(w.x_move_bar->value(), 50);
  const float full_min = s.plotpara->x_axis->data_min, full_max = s.plotpara->x_axis->data_max;
  ASSERT_LT(full_min, full_max);
  // Half the x range: the axis spans half as much.
  w.x_scale_bar->setValue(50);
  const float half = s.plotpara->x_axis->data_max - s.plotpara->x_axis->data_min;
  EXPECT_NEAR(half, 0.5f * (full_max - full_min), 0.02f * (full_max - full_min));
  // "A" brings the whole range back and the bars to their middle and full positions.
  QTest::mouseClick(w.autoscale_graph_button, Qt::LeftButton);
  EXPECT_EQ(w.x_scale_bar->value(), 100);
  EXPECT_NEAR(s.plotpara->x_axis->data_max - s.plotpara->x_axis->data_min, full_max - full_min,
              1e-3f * (full_max - full_min));
  EXPECT_EQ(w.restore_graph_button->toolTip(), "Restore graphics parameters");
  EXPECT_EQ(w.edit_graph_button->toolTip(), "Edit graphics parameters");
  QTest::mouseClick(w.restore_graph_button, Qt::LeftButton);
}

// The batch window's picture loop restores every sample and adds a report
// page of the designer for each sample the user adds.
TEST(main_window_entries, batch_picture_loop_adds_a_report_page_per_chosen_sample) {
  auto& person = install_headless();
  TPallax_designer d;
  d.views->create_view_of_spectra();
  d.views->grid_row = 1;
  ASSERT_NE(d.the_report, nullptr);
  Tbatch_control& batch = batch_control_of(d);
  batch.new_batch();
  workbook_service& wb = *d.the_batch_control;
  wb.write_cell_text("Results", 2, 2, "disc 1");
  wb.write_cell_text("Results", 2, 3, "disc 2");
  wb.write_cell_text("Results", 2, 4, "disc 3");
  QWidget parent;
  Tv_batch_control* w = show_batch_control(d, &parent);
  const int before = d.the_report->item_count();
  for (const char* a : {"yes", "no", "yes"}) person.queue_answer(a);
  QAction* loop = command_action(w, "actions.loop_through_results_pdf");
  ASSERT_NE(loop, nullptr);
  loop->trigger();
  EXPECT_EQ(d.the_report->item_count(), before + 2);
  // Every sample was visited, the last one stays.
  EXPECT_EQ(d.engine_settings::sample_description, "disc 3");
  EXPECT_TRUE(logged(person, "Add this to PDF report?"));
}

namespace {
// The standard output of a command (poppler's tools read the PDF files).
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}
int pdf_page_count(const std::filesystem::path& pdf) {
  const std::string info = command_output("pdfinfo '" + pdf.string() + "'");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}
}  // namespace

// The batch window's "Generate PDF report": after the tables one page per
// sample with its name and the picture of the model restored to it.
TEST(main_window_entries, the_batch_pdf_report_has_a_picture_page_per_restored_sample) {
  auto& person = install_headless();
  engine_window e;
  ASSERT_NE(e.m.the_fit_parameters->new_fit_parameter(fit_source_layer, e.m.stacks->layer_index(e.film), -1, -1, 1),
            nullptr);
  Tbatch_control& batch = batch_control_of(e.m);
  batch.new_batch();
  workbook_service& wb = *e.m.the_batch_control;
  const float thickness_nm[] = {60.0f, 130.0f, 250.0f};
  for (int i = 0; i < 3; ++i) {
    wb.write_cell_text("Results", 2, i + 2, "disc " + std::to_string(i + 1));
    wb.write_cell_number("Results", batch.parameter_row(1), i + 2, thickness_nm[i]);
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "main_window_entries_batch_pdf";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The tables alone, to count their pages.
  std::string why;
  ASSERT_TRUE(write_batch_report_pdf(batch, (dir / "tables.pdf").string(), why)) << why;
  const int table_pages = pdf_page_count(dir / "tables.pdf");
  ASSERT_GT(table_pages, 0);

  Tv_batch_control* w = show_batch_control(e.m, e.w.get());
  QAction* report = command_action(w, "actions.generate_pdf_report");
  ASSERT_NE(report, nullptr);
  const std::filesystem::path pdf = dir / "batch report.pdf";
  person.queue_answer(pdf.string());
  report->trigger();
  ASSERT_EQ(pdf_page_count(pdf), table_pages + 3);
  // The last sample stays restored.
  EXPECT_NEAR(e.film->thickness * 1e7, 250.0, 1e-3);
  EXPECT_EQ(e.m.engine_settings::sample_description, "disc 3");
  // Each picture page names its sample and shows that sample's model: the
  // three films reflect differently, so no two pictures are alike.
  std::vector<QImage> pages;
  for (int i = 1; i <= 3; ++i) {
    const int page = table_pages + i;
    const std::string text =
        command_output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Sample " + std::to_string(i) + ": disc " + std::to_string(i)), std::string::npos) << text;
    const std::string prefix = (dir / ("page" + std::to_string(i))).string();
    ASSERT_EQ(std::system(("pdftoppm -r 40 -singlefile -png -f " + std::to_string(page) + " -l " +
                           std::to_string(page) + " '" + pdf.string() + "' '" + prefix + "'")
                              .c_str()),
              0);
    pages.emplace_back(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(pages.back().isNull());
  }
  pages[0].save(QString::fromStdString(screenshot_file("engine_batch_pdf_report_sample_page")));
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
      for (int x = 0; x < std::min(a.width(), b.width()); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  EXPECT_GT(differing(pages[0], pages[1]), 50);
  EXPECT_GT(differing(pages[1], pages[2]), 50);
  EXPECT_GT(differing(pages[0], pages[2]), 50);
  std::filesystem::remove_all(dir);
}

// The batch window's stopwatch: made when a batch starts, running while it
// runs, stopped at its end and shown by "Clock".
TEST(main_window_entries, the_batch_clock_runs_while_a_batch_runs) {
  install_headless();
  TVEXOR_98_main m;
  QWidget parent;
  Tv_batch_control* w = show_batch_control(m, &parent);
  QAction* clock = command_action(w, "actions.clock");
  ASSERT_NE(clock, nullptr);
  clock->trigger();  // no batch has run: no clock
  EXPECT_EQ(w->my_clock, nullptr);
  batch_control_of(m).batch_operation = true;
  for (int i = 0; i < 50 && !(w->my_clock && w->my_clock->running()); ++i) QTest::qWait(20);
  ASSERT_NE(w->my_clock, nullptr);
  EXPECT_TRUE(w->my_clock->running());
  batch_control_of(m).batch_operation = false;
  for (int i = 0; i < 50 && w->my_clock->running(); ++i) QTest::qWait(20);
  EXPECT_FALSE(w->my_clock->running());
  EXPECT_TRUE(w->my_clock->time_label->text().endsWith("s") || w->my_clock->time_label->text().contains('.'));
  clock->trigger();
  EXPECT_TRUE(w->my_clock->isVisible());
  EXPECT_EQ(w->my_clock->windowTitle(), "Clock");
}

// The main window's stopwatch "Clock": made hidden at start-up over the
// program's stopwatch, driven by the script's clock commands and by its own
// buttons, which the clock views then show.
TEST(main_window_entries, the_main_window_clock_follows_the_script_clock_commands) {
  install_headless();
  program_stopwatch() = view_stopwatch{};
  engine_window e;
  TClock* clock = e.w->the_clock;
  ASSERT_NE(clock, nullptr);
  EXPECT_FALSE(clock->isVisible());
  EXPECT_EQ(clock->windowTitle(), "Clock");
  EXPECT_EQ(clock->time_label->text(), "0.000 s");
  clock->timer.setInterval(40);

  ASSERT_TRUE(e.m.process_script_line("start clock"));
  EXPECT_TRUE(clock->running());
  EXPECT_EQ(clock->time_label->text(), "Running ...");
  QTest::qWait(150);
  // The ticks show the time since the start with two decimals and " s".
  const QString ticking = clock->time_label->text();
  EXPECT_TRUE(ticking.endsWith(" s")) << ticking.toStdString();
  EXPECT_GE(ticking.chopped(2).trimmed().toDouble(), 0.1);
  ASSERT_TRUE(e.m.process_script_line("stop clock"));
  EXPECT_FALSE(clock->running());
  EXPECT_FALSE(program_stopwatch().running);
  const view_stopwatch& watch = program_stopwatch();
  const double stopped = static_cast<double>(watch.stop_ms - watch.start_ms) / 1000.0;
  EXPECT_GE(stopped, 0.14);
  EXPECT_NEAR(clock->time_label->text().trimmed().toDouble(), stopped, 0.0005);
  // Stopping again keeps the stopped time.
  const QString shown = clock->time_label->text();
  QTest::qWait(30);
  ASSERT_TRUE(e.m.process_script_line("stop clock"));
  EXPECT_EQ(clock->time_label->text(), shown);

  // The window's buttons drive the same stopwatch.
  clock->show();
  QTest::mouseClick(clock->start_button, Qt::LeftButton);
  EXPECT_TRUE(program_stopwatch().running);
  EXPECT_TRUE(clock->running());
  QTest::qWait(60);
  QTest::mouseClick(clock->stop_button, Qt::LeftButton);
  EXPECT_FALSE(program_stopwatch().running);
  EXPECT_FALSE(clock->running());
  EXPECT_GT(clock->time_label->text().trimmed().toDouble(), 0.05);
  screenshot(clock, "engine_main_window_clock");
  program_stopwatch() = view_stopwatch{};
}

// A parameter variation synchronised with another one draws its curve into
// that one's diagram, with its axes: the element takes the other's place,
// moving it moves the other, and the curve appears when the parameter is
// varied (a click recomputes) and moves with the other diagram's axes.
TEST(main_window_entries, a_synchronised_parameter_variation_draws_into_the_other_diagram) {
  install_headless();
  engine_window e;
  nv_special_computations_list& list = *e.m.the_special_computations;
  auto* a = dynamic_cast<special_computation_parameter_variation*>(list.new_item("Parameter variation"));
  auto* b = dynamic_cast<special_computation_parameter_variation*>(list.new_item("Parameter variation"));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(list.computation(1), a);
  // A's diagram: thickness 0 to 200 nm across, -5 to 5 upwards; no data of its own.
  a->graphics_parameters->x_axis->data_min = 0.0f;
  a->graphics_parameters->x_axis->data_max = 200.0f;
  a->graphics_parameters->y_axis->data_min = -5.0f;
  a->graphics_parameters->y_axis->data_max = 5.0f;
  a->show_data = false;
  // B varies the film thickness from 50 to 150 nm with y = 2; its own axes
  // (-20 to 20) would clip the whole curve.
  b->the_parameter_binding = {fit_source_layer, e.m.stacks->layer_index(e.film), -1, -1, 1};
  b->sc_parameter_variation_min = 50.0f;
  b->sc_parameter_variation_max = 150.0f;
  b->sc_parameter_variation_np = 5;
  b->function_y = "2";
  b->synchronize_graph_index = 1;
  EXPECT_EQ(b->synchronized_computation(), a);

  TView_list& page = *e.m.views->current_page();
  const int first = page.element_count();
  generic_view* va = e.m.views->add_view_object("Special computation view");
  generic_view* vb = e.m.views->add_view_object("Special computation view");
  ASSERT_TRUE(va && vb);
  va->take_source(a);
  vb->take_source(b);
  for (int i = 0; i < first; ++i) page.element(i)->visible = false;  // only the two diagrams
  va->left = 500, va->top = 500, va->width = 4000, va->height = 4000;
  vb->left = 5500, vb->top = 5500, vb->width = 3000, vb->height = 3000;
  const QSize size(1000, 1000);  // one pixel per 10 page units
  auto picture = [&] { return render_view_image(page, size); };
  auto drawn_rows = [](const QImage& with, const QImage& without, QRect& where) {
    std::vector<int> rows;
    where = QRect();
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) {
          rows.push_back(y);
          where |= QRect(x, y, 1, 1);
        }
    return rows;
  };

  QImage before = picture();
  // B's element took A's place; the variation has not run: nothing of B yet.
  EXPECT_EQ(b->synchronized_view_object(), va);
  EXPECT_EQ(std::tie(vb->left, vb->top, vb->width, vb->height), std::tie(va->left, va->top, va->width, va->height));
  before = picture();
  // Varying the parameter (a click on B's element) brings its curve into A's diagram.
  vb->click(0, 0, false);
  ASSERT_EQ(b->a_star.size(), 5u);
  EXPECT_FLOAT_EQ(b->a_star.front(), 50.0f);
  EXPECT_FLOAT_EQ(b->a_star.back(), 150.0f);
  EXPECT_NEAR(e.film->thickness * 1e7, 100.0, 1e-3);  // the film has its thickness back
  const QImage with = picture();
  with.save(QString::fromStdString(screenshot_file("engine_synchronised_parameter_variation")));
  QRect where;
  const std::vector<int> rows = drawn_rows(with, before, where);
  ASSERT_GT(rows.size(), 20u);
  const QRect diagram(50, 50, 400, 400);
  EXPECT_TRUE(diagram.contains(where)) << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
  // The curve is a horizontal line, a quarter to three quarters across.
  EXPECT_LT(where.height(), 12);
  EXPECT_GT(where.width(), 60);

  // The other diagram's axes move the curve: with y from -5 to 15 the line
  // y = 2 lies lower in the diagram.
  a->graphics_parameters->y_axis->data_max = 15.0f;
  b->show_data = false;
  const QImage without_moved = picture();
  b->show_data = true;
  QRect moved;
  drawn_rows(picture(), without_moved, moved);
  EXPECT_GT(moved.center().y(), where.center().y() + 20);

  // Moving B's element moves A's element; B follows when drawn.
  pixel_factor_x = pixel_factor_y = 0.1f;
  vb->shift_action(0, 0, 100, 50, false);
  EXPECT_EQ(va->left, 1500);
  EXPECT_EQ(va->top, 1000);
  picture();
  EXPECT_EQ(vb->left, 1500);
  EXPECT_EQ(vb->top, 1000);
  // Not synchronised: B's element keeps its own place.
  b->synchronize_graph_index = 0;
  vb->shift_action(0, 0, 100, 0, false);
  EXPECT_EQ(vb->left, 2500);
  EXPECT_EQ(va->left, 1500);
  // And it draws its own steps in its own diagram.
  b->graphics_parameters->x_axis->data_min = 0.0f;
  b->graphics_parameters->x_axis->data_max = 200.0f;
  b->show_data = false;
  const QImage empty_own = picture();
  b->show_data = true;
  QRect own;
  EXPECT_GT(drawn_rows(picture(), empty_own, own).size(), 20u);
}

// "Suppress thickness information in layer stack views" and "Suppress
// material names in layer stack views" reach the stack views on the page:
// each changes the drawn sketch, and switching both off again restores it.
TEST(main_window_entries, the_suppression_entries_change_the_layer_stack_views) {
  install_headless();
  engine_window e;
  TView_list& page = *e.m.views->current_page();
  for (int i = 0; i < page.element_count(); ++i) page.element(i)->visible = false;
  auto* view = dynamic_cast<layer_stack_view*>(e.m.views->add_view_object("Layer stack view"));
  ASSERT_NE(view, nullptr);
  view->the_index = 0;
  view->update_pointers();
  view->left = 1000, view->top = 6000, view->width = 6000, view->height = 1500;  // one layer high
  auto picture = [&] { return render_view_image(page, QSize(800, 800)); };
  const QImage full = picture();
  full.save(QString::fromStdString(screenshot_file("engine_stack_view")));
  // The halfspaces' material has the lists' button-face colour: drawn as
  // its light grey, not as the near-black of the colour value's low bytes.
  EXPECT_EQ(QColor(full.pixel(150, 560)), QColor(240, 240, 240));
  ASSERT_FALSE(e.m.suppress_thickness_information());
  ASSERT_TRUE(trigger_command(e.w.get(), "appearance.suppress_thickness", command_reach::enabled));
  EXPECT_TRUE(e.m.suppress_thickness_information());
  const QImage no_thickness = picture();
  EXPECT_NE(no_thickness, full);
  ASSERT_TRUE(trigger_command(e.w.get(), "appearance.suppress_material_names", command_reach::enabled));
  EXPECT_TRUE(e.m.suppress_material_information());
  const QImage neither = picture();
  EXPECT_NE(neither, no_thickness);
  neither.save(QString::fromStdString(screenshot_file("engine_stack_view_without_thickness_and_material")));
  ASSERT_TRUE(trigger_command(e.w.get(), "appearance.suppress_thickness", command_reach::enabled));
  ASSERT_TRUE(trigger_command(e.w.get(), "appearance.suppress_material_names", command_reach::enabled));
  EXPECT_FALSE(e.m.suppress_thickness_information());
  EXPECT_FALSE(e.m.suppress_material_information());
  EXPECT_EQ(picture(), full);
}

// The view elements that show engine state get it from the engine: a field
// view of a colour box shows its average spectrum, the standard page of
// optical constants leaves out the vacuum, and the external fit view reads
// the bulk analysis and the instances.
TEST(main_window_entries, view_elements_read_the_engine_state_they_show) {
  install_headless();
  engine_window e;
  auto* box = dynamic_cast<color_box*>(e.m.the_special_computations->new_item("Color box"));
  ASSERT_NE(box, nullptr);
  box->compute_average_spectrum = true;
  box->generate_average_spectrum_object_if_necessary();
  ASSERT_NE(box->average_spectrum, nullptr);
  auto* field = dynamic_cast<field_view*>(e.m.views->add_view_object("Field view"));
  ASSERT_NE(field, nullptr);
  field->list_index = static_cast<std::int32_t>(view_source_list::special_computations);
  field->object_index = 0;
  field->update_pointers();
  EXPECT_EQ(field->the_field, box->average_spectrum.get());

  // Vacuum and titania: one field view, of titania.
  ASSERT_EQ(e.m.list_size(view_source_list::materials), 2);
  const int pages = e.m.views->page_count();
  ASSERT_TRUE(trigger_command(e.w.get(), "view.create_of_optical_constants", command_reach::enabled));
  ASSERT_EQ(e.m.views->page_count(), pages + 1);
  TView_list& constants = *e.m.views->page(0);  // the new page goes in front
  EXPECT_EQ(constants.original_name, "Optical constant view");
  int fields = 0;
  for (int i = 0; i < constants.element_count(); ++i)
    fields += dynamic_cast<field_view*>(constants.element(i)) != nullptr;
  EXPECT_EQ(fields, 1);

  const std::string kept_method = bulk_analysis().method;
  bulk_analysis().method = "glass on silver";
  auto* external = dynamic_cast<external_fit_view*>(e.m.views->add_view_object("External fit view"));
  ASSERT_NE(external, nullptr);
  external->update_data_before_drawing();
  ASSERT_GE(external->the_text.size(), 6u);
  EXPECT_EQ(external->the_text[0], "Number of external OLE servers: 0");
  EXPECT_EQ(external->the_text[3], "Method: glass on silver");
  EXPECT_EQ(external->the_text[5], "Number of fits to do: " + std::to_string(bulk_analysis_number_of_fits_to_do()));
  bulk_analysis().method = kept_method;
}
