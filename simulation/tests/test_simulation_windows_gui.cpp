// The windows of the simulated spectra, offscreen: the spectrum window of a
// coated pane's reflectance and transmittance with measured data, of an
// angle scan and of an X-ray reflectance curve; the spectra list and the
// angle distribution. Menus, buttons and dialogs act on the model through
// QTest; every window leaves its screenshot in the build folder's
// screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "simulation/angle_scan.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/xray_reflectance.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"
#include "views/report_window.h"
#include "views/xml_reader.h"
#include "spectra/spectrum_exchange.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_simulation_windows_gui", [] {
  install_object_windows();
  install_spectra_windows();
  install_simulation_windows();
});

template <class W>
W* window_of(vexor_object& o) {
  o.show();
  QApplication::processEvents();
  return dynamic_cast<W*>(o.window());
}

class SimulationWindows : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    configuration_still_ok = true;
    ui().set_log_to_board(false);
    // Air / 80 nm film / 4 mm glass / air.
    add_layer<halfspace>(stack, air, 0.0f);
    add_layer<thin_film>(stack, film, 80e-7f);
    film_layer = dynamic_cast<simple_layer*>(stack.item(1));
    add_layer<thick_layer>(stack, glass, 0.4f);
    add_layer<halfspace>(stack, air, 0.0f);
    stack.object_name = "Coated glass";
    for (TSpectrum_simulation* s : {&r, &t}) {
      s->layer_stack = &stack;
      s->set_range(300.0f, 1200.0f, 181, spec_unit_type::nanometer);
    }
    t.spectrum_type = 1;
    // "Measured" data: the same coating 6 nm thicker.
    film_layer->thickness = 86e-7f;
    for (TSpectrum_simulation* s : {&r, &t}) {
      s->recalc();
      s->save_simulated_spectrum_as_measured_spectrum();
    }
    film_layer->thickness = 80e-7f;
    for (TSpectrum_simulation* s : {&r, &t}) {
      s->recalc();
      s->experiment->plotpara->pen_data = 2;  // measured data in a pen of their own
    }
  }
  void TearDown() override {
    for (vexor_object* o : std::initializer_list<vexor_object*>{&r, &t}) o->hide();
  }

  constant_material air{"Air", {1.0, 0.0}};
  constant_material film{"Film", {2.3 * 2.3, 0.0}};
  constant_material glass{"Glass", {1.52 * 1.52, 0.0}};
  Tlayer_controller stack;
  simple_layer* film_layer = nullptr;
  TSpectrum_simulation r{"Reflectance"};
  TSpectrum_simulation t{"Transmittance"};
};

TEST_F(SimulationWindows, SpectrumWindowDrivesTheSimulation) {
  auto* w = window_of<Tv_spectrum_simulation>(r);
  ASSERT_NE(w, nullptr);
  w->resize(900, 640);
  EXPECT_EQ(w->layer_stack_label->text(), QStringLiteral("Coated glass"));
  EXPECT_EQ(w->deviation_label->text().toStdString(), trim(single_to_string(r.fit_deviation, 9, 7)));
  EXPECT_GT(r.fit_deviation, 0.0f);
  // Measured and simulated differ: the difference curve is drawn on request.
  ASSERT_NE(command_action(w, "options.difference.show"), nullptr);
  ASSERT_TRUE(trigger_command(w, "options.difference.show"));
  EXPECT_TRUE(r.difference_flag);
  r.auto_scale_graphics(true, true);
  screenshot(w, "simulation_reflectance_window");

  // Angle and type from the controls, then "Recalc".
  w->angle_editor->setText("45");
  w->polarization_selector->setCurrentIndex(1);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  EXPECT_FLOAT_EQ(r.incidence_angle, 45.0f);
  EXPECT_EQ(r.polarization_type, 1);
  const float p45 = r.y_data[90];
  w->polarization_selector->setCurrentIndex(0);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  EXPECT_GT(r.y_data[90], p45);  // s reflects more than p at 45 degrees
  // The deviation shows whole, also once it has grown to thousands (a
  // measurement in percent against fractions), and so do the controls, in
  // the width the window gets beside the object tree of a main window of
  // 1100 pixels.
  w->resize(780, 640);
  QApplication::processEvents();
  EXPECT_EQ(w->width(), 780);
  const QFontMetrics metrics(w->deviation_label->font());
  EXPECT_LE(metrics.horizontalAdvance(w->deviation_label->text()), w->deviation_label->contentsRect().width())
      << w->deviation_label->text().toStdString();
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("1168.8000000")), w->deviation_label->contentsRect().width());
  for (QWidget* control : std::initializer_list<QWidget*>{w->deviation_label, w->atr_editor, w->layer_stack_label,
                                                          w->angle_down, w->penalty_editor}) {
    const QRect shown(control->mapTo(w, QPoint(0, 0)), control->size());
    EXPECT_LE(shown.right(), w->width() - 1) << control->metaObject()->className();
    EXPECT_TRUE(control->isVisible());
  }
  screenshot(w, "simulation_reflectance_window_beside_the_tree");
  w->resize(900, 640);
  // The angle buttons: 175 goes to 180, 176 stays.
  w->angle_editor->setText("175");
  QTest::mouseClick(w->angle_up, Qt::LeftButton);
  EXPECT_FLOAT_EQ(r.incidence_angle, 180.0f);
  EXPECT_TRUE(r.flip_stack);
  w->angle_editor->setText("176");
  QTest::mouseClick(w->angle_up, Qt::LeftButton);
  EXPECT_FLOAT_EQ(r.incidence_angle, 176.0f);
  w->angle_editor->setText("0");
  ASSERT_TRUE(trigger_command(w, "recalc"));

  // Options: resolution and the interval amplitude length are asked for.
  ui().queue_answer("no number");
  QAction* resolution = command_action(w, "options.resolution");
  ASSERT_NE(resolution, nullptr);
  resolution->trigger();  // not a number: nothing without a person to ask again
  EXPECT_EQ(r.resolution, 0.0f);
  ui().queue_answer("20");
  resolution->trigger();
  EXPECT_FLOAT_EQ(r.resolution, 20.0f);
  ui().queue_answer("150");
  ASSERT_TRUE(trigger_command(w, "options.interval_amplitude.set_interval"));
  EXPECT_FLOAT_EQ(r.interval_amplitude_base_length, 150.0f);
  ui().queue_answer("4");
  ASSERT_TRUE(trigger_command(w, "options.difference.pen"));
  EXPECT_EQ(r.difference_pen, 4);
  // The smoothing range: the maximum must lie above the minimum, and a
  // minimum too small for the field (it would be kept as 0) is refused.
  // Unattended, a refused answer is told and the current value stays.
  ui().clear_log();
  ui().queue_answer("1e-50");
  ASSERT_TRUE(trigger_command(w, "options.smoothing_minimum"));
  EXPECT_FLOAT_EQ(r.smooth_wn_min, 500.0f);
  ui().queue_answer("400");
  ASSERT_TRUE(trigger_command(w, "options.smoothing_maximum"));
  EXPECT_FLOAT_EQ(r.smooth_wn_max, 5000.0f);
  ui().queue_answer("0");
  ASSERT_TRUE(trigger_command(w, "options.smoothing_operations"));
  EXPECT_EQ(r.smooth_times, 1);
  ui().queue_answer("600");
  ASSERT_TRUE(trigger_command(w, "options.smoothing_maximum"));
  EXPECT_FLOAT_EQ(r.smooth_wn_max, 600.0f);
  std::vector<std::string> refusals;
  for (const auto& q : ui().log())
    if (q.kind != "input") refusals.push_back(q.text);
  EXPECT_EQ(refusals, (std::vector<std::string>{"1e-50 cannot be stored: a number other than 0 must lie between "
                                                "1.175494E-38 and 3.402823E38 in magnitude. Try again!",
                                                "The number must be greater than 500. Try again!",
                                                "The number must be at least 1. Try again!"}));

  // The weight editor upper-cases what is typed; a weight of 2 doubles the deviation.
  r.resolution = 0.0f;
  ASSERT_TRUE(trigger_command(w, "recalc"));
  const float plain = r.fit_deviation;
  w->weight_formula_editor->setFocus();
  QTest::keyClicks(w->weight_formula_editor, "2+x*0");
  EXPECT_EQ(w->weight_formula_editor->text(), QStringLiteral("2+X*0"));
  ASSERT_TRUE(trigger_command(w, "recalc"));
  EXPECT_NEAR(r.fit_deviation, 2.0f * plain, 1e-4f * plain);
  w->weight_formula_editor->clear();
  ASSERT_TRUE(trigger_command(w, "recalc"));

  // "Param.": the constants; a value that is no number opens the dialog again.
  int shown = 0;
  std::function<void()> fill = [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) {
      QTimer::singleShot(20, fill);
      return;
    }
    ++shown;
    auto edits = d->findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 13);
    edits[1]->setText(shown == 1 ? "abc" : "2.5");  // C1
    edits[2]->setText("Scale");
    if (shown == 1) QTimer::singleShot(20, fill);
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  };
  QTimer::singleShot(20, fill);
  QTest::mouseClick(w->param_button, Qt::LeftButton);
  EXPECT_EQ(shown, 2);
  EXPECT_FLOAT_EQ(r.d[0], 2.5f);
  EXPECT_EQ(r.names[0], "Scale");

  // Objects: the measured data open in their own window.
  ASSERT_TRUE(trigger_command(w, "objects.experiment"));
  ASSERT_NE(r.experiment->window(), nullptr);
  EXPECT_TRUE(r.experiment->window()->visible());
  r.experiment->hide();

  // Actions: setting the measured values to zero takes the simulation's grid.
  ASSERT_TRUE(trigger_command(w, "actions.values_to_zero"));
  EXPECT_EQ(r.experiment->no_points, r.no_points);
  for (float v : r.experiment->y_data) EXPECT_EQ(v, 0.0f);
  ASSERT_TRUE(trigger_command(w, "actions.simulated_as_measured"));
  EXPECT_NEAR(r.fit_deviation, 0.0f, 1e-8f);
}

TEST_F(SimulationWindows, ImportsGoToTheMeasuredDataAndTheStackLabelTakesDrops) {
  auto* w = window_of<Tv_spectrum_simulation>(t);
  ASSERT_NE(w, nullptr);
  w->resize(900, 640);
  // The clipboard's spectrum: the simulation takes its grid, the measured data its values.
  spectrum_record clip;
  clip.min = 400.0f;
  clip.max = 800.0f;
  clip.unit = spec_unit_type::nanometer;
  clip.values.assign(41, 0.8f);
  clipboard_service().set_text(clipboard_text(clip));
  ASSERT_TRUE(trigger_command(w, "import.from_clipboard"));
  EXPECT_EQ(t.experiment->y_data, clip.values);
  EXPECT_FLOAT_EQ(t.min, 400.0f);
  EXPECT_EQ(t.no_points, 41);
  EXPECT_FALSE(t.last_import_failed);

  // A stack dropped onto the label is assigned.
  Tlayer_stack_list stacks;
  stacks.the_list.push_back(std::make_unique<Tlayer_controller>());
  stacks.stack(0)->object_name = "Dropped stack";
  t.layer_stacks = &stacks;
  auto* mime = new QMimeData;
  mime->setData(stack_drag_mime_type, "0");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->layer_stack_label, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->layer_stack_label, &drop);
  EXPECT_EQ(t.layer_stack, stacks.stack(0));
  EXPECT_EQ(w->layer_stack_label->text().toStdString(), stacks.stack(0)->object_name);
  t.layer_stack = &stack;
  t.layer_stacks = nullptr;
  delete mime;
  ASSERT_TRUE(trigger_command(w, "recalc"));
  t.auto_scale_graphics(true, true);
  screenshot(w, "simulation_transmittance_window");
}

// Choosing another polarisation or spectrum type in the window recalculates
// at once, as every edit of the window does: at 45 degrees s- and
// p-polarised reflectance differ, and the graph and the deviation follow
// the box without "Recalc".
TEST_F(SimulationWindows, PolarizationAndTypeBoxesRecalculateWhenChosen) {
  auto* w = window_of<Tv_spectrum_simulation>(r);
  ASSERT_NE(w, nullptr);
  w->resize(900, 640);
  w->angle_editor->setFocus();
  w->angle_editor->selectAll();
  QTest::keyClicks(w->angle_editor, "45");
  QTest::keyClick(w->angle_editor, Qt::Key_Return);
  ASSERT_FLOAT_EQ(r.incidence_angle, 45.0f);
  // p, by the arrow keys from s (the first entry).
  w->polarization_selector->setFocus();
  QTest::keyClick(w->polarization_selector, Qt::Key_Home);
  QTest::keyClick(w->polarization_selector, Qt::Key_Down);
  ASSERT_EQ(w->polarization_selector->currentText(), QStringLiteral("p"));
  EXPECT_EQ(r.polarization_type, 1);
  const std::vector<float> p_values = r.y_data;
  const QString p_deviation = w->deviation_label->text();
  // p -> s: the reflectance of s-polarised light is higher at 45 degrees.
  QTest::keyClick(w->polarization_selector, Qt::Key_Up);
  EXPECT_EQ(r.polarization_type, 0);
  EXPECT_GT(r.y_data[90], p_values[90]);
  EXPECT_NE(w->deviation_label->text(), p_deviation);
  screenshot(w, "simulation_reflectance_s_after_p");
  // The spectrum type box as well: Transmittance.
  w->spectrum_type_selector->setFocus();
  QTest::keyClick(w->spectrum_type_selector, Qt::Key_Down);
  EXPECT_EQ(r.spectrum_type, 1);
  EXPECT_GT(r.y_data[90], 0.5f);  // a transmittance of the coated glass, not its reflectance
}

// What the R,T,ATR window exports of its simulated spectrum at 30 degrees,
// p-polarised, its own import reads back as the measured spectrum, for every
// export filter: the values within the written precision and, for the
// Woollam text file, the angle it has (written and read back).
TEST_F(SimulationWindows, EveryExportOfTheSpectrumWindowReadsBackThroughItsImport) {
  auto* w = window_of<Tv_spectrum_simulation>(r);
  ASSERT_NE(w, nullptr);
  w->resize(900, 640);
  w->angle_editor->setFocus();
  w->angle_editor->selectAll();
  QTest::keyClicks(w->angle_editor, "30");
  QTest::keyClick(w->angle_editor, Qt::Key_Return);
  w->polarization_selector->setCurrentIndex(1);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  ASSERT_FLOAT_EQ(r.incidence_angle, 30.0f);
  ASSERT_EQ(r.polarization_type, 1);
  const std::vector<float> simulated = r.y_data;
  const fs::path dir = make_test_folder("spectrum_window_round_trip");
  // The program's workbook reads and writes the Excel files.
  set_private_workbook_factory([] { return std::make_unique<Treport_window>(); });
  struct format {
    int export_index;
    const char* file;
    int import_index;
    double tolerance;  // of the values as written
  };
  const format formats[] = {{1, "r.std", 1, 1e-5},  {2, "r.xy", 2, 1e-5},   {3, "r.spc", 4, 1e-6},
                            {4, "r.sp", 5, 1e-6},   {5, "r.csv", 2, 1e-5},  {6, "r.dat", 17, 1e-5},
                            {7, "r.xlsx", 27, 1e-5}};
  for (const format& f : formats) {
    SCOPED_TRACE(f.file);
    const fs::path file = dir / f.file;
    r.last_export_filter_index = f.export_index;
    ui().queue_answer(file.string());
    ui().clear_log();
    ASSERT_TRUE(trigger_command(w, "export.to_file"));
    for (const auto& q : ui().log())
      if (q.kind.find("file") == std::string::npos) ADD_FAILURE() << q.kind << ": " << q.caption << ": " << q.text;
    ASSERT_TRUE(fs::exists(file));
    r.experiment->set_data(500.0f, 600.0f, {0.5f, 0.5f});  // something else before the import
    r.last_import_failed = false;
    r.experiment->last_import_filter_index = f.import_index;
    ui().queue_answer(file.string());
    ASSERT_TRUE(trigger_command(w, "import.from_file"));
    EXPECT_FALSE(r.last_import_failed);
    ASSERT_EQ(r.experiment->no_points, r.no_points);
    EXPECT_NEAR(r.experiment->min, r.min, 1e-3);
    EXPECT_NEAR(r.experiment->max, r.max, 1e-3);
    for (std::size_t i = 0; i < simulated.size(); i += 30)
      EXPECT_NEAR(r.experiment->y_data[i], simulated[i], f.tolerance) << "point " << i;
    EXPECT_FLOAT_EQ(r.incidence_angle, 30.0f);
  }
  // The Woollam text file names the spectrum's line type and angle.
  std::ifstream in(dir / "r.dat");
  std::string line;
  std::getline(in, line);  // date and time
  std::getline(in, line);
  EXPECT_EQ(trim(line), "nm");
  std::getline(in, line);
  EXPECT_EQ(trim(item_from_string_tab(line, 1)), "pRb");
  EXPECT_EQ(trim(item_from_string_tab(line, 3)), "30.0");
  screenshot(w, "simulation_reflectance_read_back");
  set_private_workbook_factory(nullptr);
  fs::remove_all(dir);
}

TEST_F(SimulationWindows, AngleScanAndXrrCurvesOpenInTheSpectrumWindow) {
  Tangle_scan scan{"Angle scan"};
  scan.layer_stack = &stack;
  scan.set_scan(633.0f, spec_unit_type::nanometer, 0.0f, 89.0f, 90);
  scan.polarization_type = 1;
  scan.recalc();
  auto* ws = window_of<Tv_spectrum_simulation>(scan);
  ASSERT_NE(ws, nullptr);
  ws->resize(900, 640);
  scan.auto_scale_graphics(true, true);
  // Brewster's angle of the film side: p-reflectance has its minimum there.
  std::int32_t lowest = 0;
  for (std::int32_t i = 1; i < scan.no_points; ++i)
    if (scan.y_data[static_cast<std::size_t>(i)] < scan.y_data[static_cast<std::size_t>(lowest)]) lowest = i;
  EXPECT_GT(scan.xval(lowest), 45.0f);
  screenshot(ws, "simulation_angle_scan_window");
  // The range menu: first the spectral point (2 micron), then the angle grid.
  ASSERT_NE(dynamic_cast<Tv_angle_scan*>(ws), nullptr);
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  when_dialog<Trange_dialog>([](Trange_dialog& d) {
    d.Minimum_editor->setText("2");
    d.Unit_editor->setCurrentIndex(d.Unit_editor->findText("micron"));
    when_dialog<Trange_dialog>([](Trange_dialog& grid) {
      grid.Minimum_editor->setText("10");
      grid.maximum_editor->setText("80");
      grid.no_points_editor->setText("71");
      grid.accept();
    });
    d.accept();
  });
  ws->range_action->trigger();
  set_user_interaction_service(std::move(previous));
  EXPECT_FLOAT_EQ(scan.spectral_point, 2.0f);
  EXPECT_EQ(scan.spectral_point_unit, spec_unit_type::micron);
  EXPECT_EQ(scan.name_of_fit_parameter(1), "Wavelength [micron]");
  EXPECT_FLOAT_EQ(scan.min, 10.0f);
  EXPECT_FLOAT_EQ(scan.max, 80.0f);
  EXPECT_EQ(scan.no_points, 71);
  EXPECT_EQ(scan.spectral_unit, spec_unit_type::none);
  scan.hide();

  // X-ray constants (1 - 2 delta - 2 i beta) of silicon and of a denser film.
  constant_material silicon{"Si", {1.0 - 2.0 * 7.6e-6, -2.0 * 1.7e-7}};
  constant_material xfilm{"Oxide film", {1.0 - 2.0 * 1.5e-5, -2.0 * 1.0e-6}};
  Tlayer_controller xstack;
  add_layer<halfspace>(xstack, air, 0.0f);
  add_layer<thin_film>(xstack, xfilm, 30e-7f);
  xstack.object_name = "Film on silicon";
  add_layer<halfspace>(xstack, silicon, 0.0f);
  TXRR xrr{"XRR"};
  xrr.layer_stack = &xstack;
  xrr.set_scan(0.154f, spec_unit_type::nanometer, 0.05f, 3.0f, 300);
  xrr.recalc();
  auto* wx = window_of<Tv_xrr>(xrr);
  ASSERT_NE(wx, nullptr);
  // "from xrdml file": a file that is no XRDML keeps the measured curve.
  install_xml_reader();
  const fs::path broken = fs::temp_directory_path() / "broken.xrdml";
  std::ofstream(broken) << "<xrdMeasurements>no data</xrdMeasurements>";
  const std::vector<float> kept = xrr.experiment->y_data;
  ui().queue_answer(broken.string());
  ASSERT_TRUE(trigger_command(wx, "import.from_xrdml_file"));
  EXPECT_EQ(xrr.experiment->y_data, kept);
  fs::remove(broken);
  // A measured curve: counts normalised to the largest, on the Omega grid.
  const fs::path good = fs::temp_directory_path() / "curve.xrdml";
  std::ofstream(good) << "<xrdMeasurement><positions axis=\"Omega\" unit=\"deg\">\n<startPosition>0.1</startPosition>\n"
                         "<endPosition>0.3</endPosition></positions>\n<intensities unit=\"counts\">10 20 40</intensities>"
                         "</dataPoints>";
  ui().queue_answer(good.string());
  ASSERT_TRUE(trigger_command(wx, "import.from_xrdml_file"));
  EXPECT_EQ(xrr.experiment->y_data, (std::vector<float>{0.25f, 0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(xrr.experiment->min, 0.1f);
  fs::remove(good);
  wx->resize(900, 640);
  xrr.auto_scale_graphics(true, true);
  screenshot(wx, "simulation_xrr_window");
  xrr.hide();
}

TEST_F(SimulationWindows, SpectraListAndAngleDistributionWindows) {
  Tlayer_stack_list stacks;
  Tspectra_list list;
  list.the_layer_stacks = &stacks;
  while (list.count() < 3) {
    list.grid_row = list.count() + 1;
    list.new_item("R,T,ATR");
  }
  ASSERT_EQ(list.count(), 3);
  list.spectrum(0)->change_name("Reflectance");
  list.spectrum(1)->change_name("Transmittance");
  list.spectrum(2)->change_name("Ellipsometry");
  list.row_count = list.count() + 1;
  auto* wl = window_of<Tv_spectra_list>(list);
  ASSERT_NE(wl, nullptr);
  wl->resize(520, 300);
  bool listed = false;
  for (int row = 0; row < wl->grid->rowCount(); ++row)
    for (int col = 0; col < wl->grid->columnCount(); ++col)
      if (wl->grid->item(row, col) && wl->grid->item(row, col)->text() == QStringLiteral("Transmittance")) listed = true;
  EXPECT_TRUE(listed) << wl->grid->rowCount();
  // A bulk action from the "Actions" menu reaches every spectrum.
  ASSERT_TRUE(trigger_command(wl, "actions.set_divide_by_100"));
  for (int i = 0; i < list.count(); ++i) EXPECT_TRUE(list.spectrum(i)->divide_by_100);
  screenshot(wl, "simulation_spectra_list_window");
  list.hide();

  Tangle_list& angles = *r.angle_distribution;
  angles.set_no_points(3);
  angles.set_angle(1, 40.0f);
  angles.set_angle(2, 45.0f);
  angles.set_angle(3, 50.0f);
  angles.set_weight(2, 2.0f);
  auto* wa = window_of<Tv_angle_list>(angles);
  ASSERT_NE(wa, nullptr);
  wa->resize(360, 260);
  EXPECT_TRUE(wa->windowTitle().endsWith(QStringLiteral("Angle distribution")));
  EXPECT_FALSE(wa->edit_button->isVisible());
  screenshot(wa, "simulation_angle_distribution_window");
  // The spectrum uses the distribution: its angle editor is disabled.
  auto* w = window_of<Tv_spectrum_simulation>(r);
  w->parameters_to_controls();
  EXPECT_FALSE(w->angle_editor->isEnabled());
  angles.hide();
}

}  // namespace
