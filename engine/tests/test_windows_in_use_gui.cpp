// The windows as a new user meets them, offscreen on the demo product's
// configuration: edits made in object windows reach the main view and its
// status bar, the File > New entries and their templates, and the graphs of
// windows that open for the first time. Every window leaves its screenshot
// in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/demo_main_window.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "layers/gui/layer_windows.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/view_pages.h"
#include "views/view_page.h"
#include "views/parameter_views.h"
#include "views/gui/view_page_window.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/slider_window.h"
#include "fitting/gui/fit_parameter_list_window.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_windows_in_use_gui", install_program_windows);

// What the main window shows after its redraw tick.
QImage main_view(Tv_vexor_98_main& w) {
  QTest::qWait(650);
  return w.Image1->grab().toImage();
}

QString status_deviation(Tv_vexor_98_main& w) { return w.deviation_label->text(); }

nv_df_model* material_named(TVEXOR_98_main& m, const std::string& name) {
  for (const auto& item : m.the_df_list->the_list)
    if (auto* model = dynamic_cast<nv_df_model*>(item.get()); model && model->object_name == name) return model;
  return nullptr;
}

// Drops the term grid's drag text on a control at a point of it, as the
// end of a drag does; true when the drop was taken.
bool drop_term_parameters(QWidget* target, QPoint at, const QString& text) {
  QMimeData data;
  data.setData(QString::fromUtf8(susceptibility_parameter_mime_type), text.toUtf8());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace

TEST(windows_in_use, term_parameters_dragged_out_of_the_term_grid_land_on_fit_list_page_spectrum_and_slider) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  TVEXOR_98_main& m = *d.m;
  nv_df_model* oxide = material_named(m, "conducting oxide");
  ASSERT_NE(oxide, nullptr);
  const int material = m.the_df_list->index_of(oxide);
  oxide->suscept_list->show();
  auto* terms = dynamic_cast<Tv_susceptibility_controller*>(oxide->suscept_list->window());
  ASSERT_NE(terms, nullptr);
  // The Drude term: the drag from its name cell means all its parameters,
  // from its second value cell (column 6) the second parameter alone.
  int row = -1;
  for (int i = 0; i < oxide->suscept_list->term_count() && row < 0; ++i)
    if (dynamic_cast<drude_model*>(oxide->suscept_list->term(i))) row = i;
  ASSERT_GE(row, 0);
  const int drude_parameters = oxide->suscept_list->term(row)->no_of_fit_parameters();
  ASSERT_GE(drude_parameters, 2);
  oxide->suscept_list->grid_row = row + 1;
  oxide->suscept_list->grid_col = 1;
  const QString whole_term = terms->drag_text();
  oxide->suscept_list->grid_col = 6;
  const QString second_parameter = terms->drag_text();
  EXPECT_EQ(second_parameter, QStringLiteral("%1;%2;2").arg(material).arg(row));

  Tfit_parameter_list& fit = *m.the_fit_parameters;
  auto expect_term_parameter = [&](int i, int p) {
    ASSERT_LT(i, fit.no_fit_parameters());
    EXPECT_EQ(fit.item(i)->mode, 1);  // a term's parameter
    EXPECT_EQ(fit.item(i)->df, oxide);
    EXPECT_EQ(fit.item(i)->suscept, oxide->suscept_list->term(row));
    EXPECT_EQ(fit.item(i)->parameter, p);
  };

  // The fit parameter list's grid: one fit parameter per meant parameter.
  fit.show_in_new_window();
  auto* fit_window = dynamic_cast<QWidget*>(fit.window());
  ASSERT_NE(fit_window, nullptr);
  auto* fit_grid = fit_window->findChild<QTableWidget*>();
  ASSERT_NE(fit_grid, nullptr);
  int before = fit.no_fit_parameters();
  ASSERT_TRUE(drop_term_parameters(fit_grid->viewport(), QPoint(20, 20), whole_term));
  ASSERT_EQ(fit.no_fit_parameters(), before + drude_parameters);
  for (int p = 1; p <= drude_parameters; ++p) expect_term_parameter(before + p - 1, p);
  before = fit.no_fit_parameters();
  ASSERT_TRUE(drop_term_parameters(fit_grid->viewport(), QPoint(20, 20), second_parameter));
  ASSERT_EQ(fit.no_fit_parameters(), before + 1);
  expect_term_parameter(before, 2);
  EXPECT_EQ(fit_grid->rowCount(), fit.no_fit_parameters());  // the grid shows them
  screenshot(fit_window, "term_parameters_dropped_on_the_fit_list");
  // A material outside the list, a term or parameter the model lacks: nothing.
  for (const QString& bad : {QStringLiteral("-1;0;1"), QStringLiteral("%1;99;1").arg(material),
                             QStringLiteral("%1;%2;99").arg(material).arg(row), QStringLiteral("garbage")})
    EXPECT_FALSE(drop_term_parameters(fit_grid->viewport(), QPoint(20, 20), bad)) << bad.toStdString();
  EXPECT_EQ(fit.no_fit_parameters(), before + 1);
  fit.hide();

  // A view page's grid: one parameter view per meant parameter, showing it.
  TView_list* page = m.views->current_page();
  ASSERT_NE(page, nullptr);
  page->show_in_new_window();
  auto* page_window = dynamic_cast<QWidget*>(page->window());
  ASSERT_NE(page_window, nullptr);
  auto* page_grid = page_window->findChild<QTableWidget*>();
  ASSERT_NE(page_grid, nullptr);
  const int elements = page->element_count();
  ASSERT_TRUE(drop_term_parameters(page_grid->viewport(), QPoint(20, 20), whole_term));
  ASSERT_EQ(page->element_count(), elements + drude_parameters);
  for (int p = 1; p <= drude_parameters; ++p) {
    auto* view = dynamic_cast<parameter_view*>(page->element(elements + p - 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->the_list, 1);
    EXPECT_EQ(view->the_object, material);
    EXPECT_EQ(view->the_subobject, row);
    EXPECT_EQ(view->parameter, p);
    EXPECT_EQ(view->df, oxide);
  }
  EXPECT_EQ(page_grid->rowCount(), page->element_count());
  screenshot(page_window, "term_parameters_dropped_on_a_page");
  page->hide();

  // A spectrum's window takes one parameter: its fit parameter and a
  // slider at the drop point; all parameters of a term it refuses.
  TSpectrum_simulation* spectrum = m.the_spectra->spectrum(0);
  spectrum->show_in_new_window();
  auto* spectrum_window = dynamic_cast<QWidget*>(spectrum->window());
  ASSERT_NE(spectrum_window, nullptr);
  QWidget* canvas = spectrum_window->findChild<graph_canvas*>();
  ASSERT_NE(canvas, nullptr);
  QApplication::processEvents();
  before = fit.no_fit_parameters();
  EXPECT_FALSE(drop_term_parameters(canvas, QPoint(60, 50), whole_term));
  EXPECT_EQ(fit.no_fit_parameters(), before);
  ASSERT_TRUE(drop_term_parameters(canvas, QPoint(60, 50), second_parameter));
  ASSERT_EQ(fit.no_fit_parameters(), before + 1);
  expect_term_parameter(before, 2);
  auto* slider = dynamic_cast<Tslider*>(fit.item(before)->the_slider.get());
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->isVisible());
  EXPECT_EQ(slider->pos(), canvas->mapToGlobal(QPoint(60, 50)) - QPoint(3, 4));

  // A slider takes one parameter too: the new slider directly below it
  // (drop in its left half) or directly to its right.
  slider->move(100, 100);
  QApplication::processEvents();
  ASSERT_TRUE(drop_term_parameters(slider, QPoint(5, 5), second_parameter));
  auto* below = dynamic_cast<Tslider*>(fit.item(before + 1)->the_slider.get());
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->pos(), QPoint(slider->frameGeometry().left(), slider->frameGeometry().bottom() + 1));
  ASSERT_TRUE(drop_term_parameters(slider, QPoint(slider->width() - 5, 5), second_parameter));
  auto* right = dynamic_cast<Tslider*>(fit.item(before + 2)->the_slider.get());
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->pos(), QPoint(slider->frameGeometry().right() + 1, slider->frameGeometry().top()));
  expect_term_parameter(before + 2, 2);
  screenshot(slider, "term_parameter_slider_made_by_a_drop");
  spectrum->hide();
  oxide->suscept_list->hide();
}

TEST(windows_in_use, a_term_edited_in_its_grid_reaches_the_main_view_and_the_status_bar) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  const QImage before = main_view(w);
  const QString deviation_before = status_deviation(w);
  const float fit_before = d.m->fit_deviation();

  nv_df_model* oxide = material_named(*d.m, "conducting oxide");
  ASSERT_NE(oxide, nullptr);
  oxide->suscept_list->show();
  auto* grid = dynamic_cast<Tv_susceptibility_controller*>(oxide->suscept_list->window());
  ASSERT_NE(grid, nullptr);
  // The Drude term's row; its first value cell is the plasma frequency.
  drude_model* drude = nullptr;
  int row = -1;
  for (int i = 0; i < oxide->suscept_list->term_count() && !drude; ++i)
    if ((drude = dynamic_cast<drude_model*>(oxide->suscept_list->term(i)))) row = i;
  ASSERT_NE(drude, nullptr);
  ASSERT_NE(grid->grid->item(row, 4), nullptr);
  grid->grid->item(row, 4)->setText("11000");
  EXPECT_FLOAT_EQ(drude->omega_p, 11000.0f);
  screenshot(grid, "windows_in_use_term_grid_after_edit");

  // The configuration followed: a new deviation, shown in the status bar,
  // and other curves on the main view.
  EXPECT_GT(std::abs(d.m->fit_deviation() - fit_before), 1e-4f);
  const QImage after = main_view(w);
  EXPECT_NE(status_deviation(w), deviation_before);
  EXPECT_NE(after, before) << "the main view did not follow the edit";
  screenshot(&w, "engine_main_window_after_edit");
  oxide->suscept_list->hide();
}

TEST(windows_in_use, a_layer_thickness_edited_in_the_stack_window_reaches_the_status_bar) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  (void)main_view(w);
  const QString deviation_before = status_deviation(w);
  const float fit_before = d.m->fit_deviation();

  Tlayer_controller* stack = d.m->stacks->stack(0);
  ASSERT_NE(stack, nullptr);
  stack->show();
  auto* sw = dynamic_cast<Tv_layer_controller*>(stack->window());
  ASSERT_NE(sw, nullptr);
  // Row 3 of the grid is the conducting oxide film; column 3 its thickness.
  ASSERT_NE(sw->grid->item(2, 3), nullptr);
  sw->grid->item(2, 3)->setText("100");
  EXPECT_GT(std::abs(d.m->fit_deviation() - fit_before), 1e-4f);
  (void)main_view(w);
  EXPECT_NE(status_deviation(w), deviation_before);
  stack->hide();
}

// A value typed into the Fit parameters grid (F2, the number, Return) while
// that window stays open reaches the configuration: a new deviation in the
// status bar and other curves on the main view.
TEST(windows_in_use, a_value_edited_in_the_fit_parameter_grid_reaches_the_main_view_and_the_status_bar) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  const QImage before = main_view(w);
  const QString deviation_before = status_deviation(w);
  const float fit_before = d.m->fit_deviation();
  ASSERT_GT(d.m->the_fit_parameters->no_fit_parameters(), 0);
  d.m->the_fit_parameters->show();
  auto* list = dynamic_cast<Tv_fit_parameter_list*>(d.m->the_fit_parameters->window());
  ASSERT_NE(list, nullptr);
  QApplication::processEvents();
  // Row 1, the value column: the first fit parameter, 1.3 times its value.
  QTableWidgetItem* cell = list->grid->item(0, 1);
  ASSERT_NE(cell, nullptr);
  bool number = false;
  const double value = cell->text().toDouble(&number);
  ASSERT_TRUE(number) << cell->text().toStdString();
  list->activateWindow();
  list->grid->setFocus();
  list->grid->setCurrentCell(0, 1);
  QTest::keyClick(list->grid, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QString::number(value * 1.3));
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(100);  // the grid takes the edit once its signal has returned
  EXPECT_NEAR(list->grid->item(0, 1)->text().toDouble(), value * 1.3, std::abs(value) * 1e-3);
  EXPECT_GT(std::abs(d.m->fit_deviation() - fit_before), 1e-6f);
  const QImage after = main_view(w);
  EXPECT_NE(status_deviation(w), deviation_before);
  EXPECT_NE(after, before) << "the main view did not follow the edit";
  EXPECT_TRUE(list->isVisible());
  screenshot(list, "windows_in_use_fit_parameter_grid_after_edit");
  screenshot(&w, "engine_main_window_after_fit_parameter_edit");
  d.m->the_fit_parameters->hide();
}

TEST(windows_in_use, a_material_window_whose_scale_shows_none_of_its_data_opens_scaled_to_it) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  nv_df_model* oxide = material_named(*d.m, "conducting oxide");
  ASSERT_NE(oxide, nullptr);
  // A scale stored from elsewhere: 200 to 0 1/cm, none of the 3000 .. 27000 1/cm.
  axis_object& x = *oxide->plotpara_real->x_axis;
  x.data_min = 200.0f;
  x.data_max = 0.0f;
  oxide->show();
  ASSERT_NE(oxide->window(), nullptr);
  EXPECT_LE(std::min(x.data_min, x.data_max), 27000.0f);
  EXPECT_GE(std::max(x.data_min, x.data_max), 3000.0f);
  EXPECT_LT(x.data_min, x.data_max);
  if (auto* w = dynamic_cast<QWidget*>(oxide->window())) {
    w->resize(800, 500);
    screenshot(w, "windows_in_use_material_window");
  }
  oxide->hide();
}

TEST(windows_in_use, the_templates_beside_the_program_load_and_the_start_one_shows_the_spectra) {
#ifndef ENGINE_TEMPLATE_FOLDER
  GTEST_SKIP() << "built without the engine program";
#else
  const fs::path folder = ENGINE_TEMPLATE_FOLDER;
  for (const char* name : {"start.vx2", "new.vx2"}) {
    TVEXOR_98_main m;
    EXPECT_TRUE(m.load_configuration_file((folder / name).string())) << name << ": " << m.last_load_error;
    EXPECT_GE(m.the_spectra->count(), 1) << name;
  }
  for (const char* name : {"start.oqd", "new.oqd", "empty.oqd"}) {
    TPallax_designer m;
    EXPECT_TRUE(m.load_configuration_file((folder / name).string())) << name << ": " << m.last_load_error;
  }
  TVEXOR_98_main start;
  ASSERT_TRUE(start.load_configuration_file((folder / "start.vx2").string()));
  EXPECT_GE(start.views->page_count(), 1) << "the start configuration opens on a blank main view";
  // Its first stack is glass of index 1.52 in air, not two halfspaces with a
  // flat zero reflectance: incoherent slab, r = ((n-1)/(n+1))^2 per face and
  // R = 2r/(1+r) = 0.0817 at every wavelength.
  start.update_data();
  const TSpectrum_simulation* r_spectrum = start.the_spectra->spectrum(0);
  ASSERT_NE(r_spectrum, nullptr);
  ASSERT_GT(r_spectrum->no_points, 0);
  ASSERT_EQ(r_spectrum->y_data.size(), static_cast<std::size_t>(r_spectrum->no_points));
  const double face = std::pow((1.52 - 1.0) / (1.52 + 1.0), 2);
  for (std::int32_t i = 0; i < r_spectrum->no_points; i += 10)
    EXPECT_NEAR(r_spectrum->y_data[static_cast<std::size_t>(i)], 2 * face / (1 + face), 1e-3) << i;
#endif
}

TEST(windows_in_use, new_configuration_entries_say_when_their_template_is_missing) {
  headless_interaction& ui = install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  // The test program's folder holds no templates.
  ASSERT_FALSE(fs::exists(fs::path(QCoreApplication::applicationDirPath().toStdString()) / "start.oqd"));
  for (const char* entry : {"file.new.start", "file.new.empty"}) {
    ui.clear_log();
    QAction* action = command_action(d.w.get(), entry);
    ASSERT_NE(action, nullptr) << entry;
    action->trigger();
    const auto log = ui.log();
    ASSERT_EQ(log.size(), 1u) << entry;
    EXPECT_NE(log[0].text.find("is missing"), std::string::npos) << log[0].text;
  }
  // The toolbar's "Method" has no action of its own: it is disabled and says why.
  QAction* method = command_action(d.w.get(), "toolbar.method");
  ASSERT_NE(method, nullptr);
  EXPECT_FALSE(method->isEnabled());
  EXPECT_FALSE(method->toolTip().isEmpty());
}

TEST(windows_in_use, object_windows_at_the_default_place_open_cascaded) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  std::vector<QPoint> places;
  std::vector<nv_df_model*> shown;
  for (const char* name : {"float glass", "top coat", "conducting oxide"}) {
    nv_df_model* m = material_named(*d.m, name);
    ASSERT_NE(m, nullptr) << name;
    m->left = screen_width() / 4;
    m->top = screen_height() / 4;
    m->show();
    auto* w = dynamic_cast<QWidget*>(m->window());
    ASSERT_NE(w, nullptr);
    places.push_back(w->pos());
    shown.push_back(m);
  }
  EXPECT_NE(places[0], places[1]);
  EXPECT_NE(places[1], places[2]);
  EXPECT_NE(places[0], places[2]);
  for (nv_df_model* m : shown) m->hide();
}

TEST(windows_in_use, grid_texts_take_the_colour_that_reads_on_their_row_colour) {
  QTableWidgetItem cell;
  struct row {
    colour_value colour;  // $00BBGGRR
    QColor text;
  };
  for (const row& c : {row{0x00004080, Qt::white},   // dark brown (128, 64, 0)
                       row{0x00800000, Qt::white},   // navy
                       row{0x0000FFFF, Qt::black},   // yellow
                       row{0x00FFFFFF, Qt::black},   // white
                       row{0x00C0C0C0, Qt::black}}) {  // silver
    set_cell_colour(cell, c.colour, QApplication::palette());
    EXPECT_EQ(cell.foreground().color(), c.text) << std::hex << c.colour;
  }
}

TEST(windows_in_use, a_percent_file_imported_into_the_demo_fits_on_the_fraction_scale) {
  install_headless();
  loaded_designer d = open_demo("windows_in_use_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  // The demo's own measurement of R written as a Perkin-Elmer ASCII file in
  // percent reflectance, as the instruments write it.
  TSpectrum_simulation* r = d.m->the_spectra->spectrum(0);
  ASSERT_NE(r, nullptr);
  const Tgeneric_y_field& e = *r->experiment;
  std::string text = "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        1.60\n#HDR\ndemo.sp\nnm\n%R\n#DATA\n";
  for (std::int32_t i = 0; i < e.no_points; ++i)
    text += std::to_string(e.xval(i)) + "\t" + std::to_string(100.0f * e.y_data[static_cast<std::size_t>(i)]) + "\n";
  const std::string file = (fs::temp_directory_path() / "windows_in_use_demo_r.asc").string();
  { std::ofstream(file) << text; }
  const float before = d.m->fit_deviation();
  const std::vector<float> original = e.y_data;
  message_board().clear();
  ASSERT_TRUE(r->import_measured_file(file, 9));
  d.m->update_data();
  d.m->update_plot();
  // The values came in as fractions (and the board says so): the deviation
  // stays where it was instead of jumping by four orders of magnitude.
  ASSERT_EQ(e.y_data.size(), original.size());
  EXPECT_NEAR(e.y_data[0], original[0], 1e-5f);
  EXPECT_NEAR(e.y_data.back(), original.back(), 1e-5f);
  EXPECT_LT(d.m->fit_deviation(), 10.0f * before + 1e-3f);
  bool said = false;
  for (const std::string& l : message_board().lines()) said = said || l.find("divided by 100") != std::string::npos;
  EXPECT_TRUE(said);
  screenshot(&w, "engine_main_window_after_import");

  // A short fit brings the simulation onto the measurement.
  d.m->time_threshold = 3.0f;
  w.start_button->trigger();
  for (int i = 0; i < 300 && (d.m->fitting() || d.m->global_fitting); ++i) QTest::qWait(50);
  d.m->wait_for_fit();
  const float fitted = d.m->fit_deviation();
  EXPECT_LT(fitted, before);
  (void)main_view(w);
  EXPECT_EQ(w.deviation_label->text().toStdString(), "Deviation: " + d.m->deviation_string);
  screenshot(&w, "engine_main_window_after_fit");
  fs::remove(file);
}
