// The windows of the ellipsometry spectrum, the layer mix, the ellipsometry
// stack average and the pure peak fit, offscreen: their controls and menus
// act on the model through QTest, physics is checked against closed forms
// (Fresnel reflectance and the pseudo dielectric function of a bare
// substrate), and every window leaves its screenshot in screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <string>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/null_workbook.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/gui/ellipsometry_windows.h"
#include "simulation/ellipsometry_stack_average.h"
#include "simulation/layer_mix.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/tests/fresnel_psi_delta.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_ellipsometry_windows_gui", [] {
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

// A sheet of cells from row 1, column 1 (the cursor stands at 0, 0).
class cell_workbook : public null_workbook {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  std::string read_cell_text(const std::string&, int r, int c) override {
    auto it = cells.find({r, c});
    return it == cells.end() ? std::string() : it->second;
  }
  double read_cell_number(const std::string& s, int r, int c) override {
    float v = 0.0f;
    return number_from_string(trim(read_cell_text(s, r, c)), v) ? v : 0.0;
  }
  bool cell_is_empty(const std::string& s, int r, int c) override { return read_cell_text(s, r, c).empty(); }
  void write_cell_number(const std::string&, int r, int c, double v) override {
    cells[{r, c}] = std::to_string(v);
  }
};

// Fresnel reflectance at normal incidence from air.
double fresnel_r(double n) { return std::pow((n - 1.0) / (n + 1.0), 2); }

class EllipsometryWindows : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    configuration_still_ok = true;
    ui().set_log_to_board(false);
    ui().clear_log();
    // Air / 120 nm film / glass substrate.
    add_layer<halfspace>(film_stack, air, 0.0f);
    add_layer<thin_film>(film_stack, film, 120e-7f);
    add_layer<halfspace>(film_stack, glass, 0.0f);
    film_stack.object_name = "Film on glass";
    e.layer_stack = &film_stack;
    e.set_range(300.0f, 1000.0f, 141, spec_unit_type::nanometer);
    e.incidence_angle = 70.0f;
    e.spectrum_type = 1;
    // "Measured": the film 8 nm thicker.
    film_layer()->thickness = 128e-7f;
    e.recalc();
    e.use_simulated_data_as_measured_data();
    film_layer()->thickness = 120e-7f;
    e.recalc();
  }
  void TearDown() override {
    e.hide();
    set_report_window(nullptr);
  }
  simple_layer* film_layer() { return dynamic_cast<simple_layer*>(film_stack.item(1)); }

  constant_material air{"Air", {1.0, 0.0}};
  constant_material film{"Film", {2.1 * 2.1, 0.0}};
  constant_material glass{"Glass", {1.5 * 1.5, 0.0}};
  Tlayer_controller film_stack;
  TEllipsometry e{"70"};
};

TEST_F(EllipsometryWindows, DualGraphWindowDrivesTheEllipsometrySpectrum) {
  auto* w = window_of<Tv_ellipsometry>(e);
  ASSERT_NE(w, nullptr);
  w->resize(1000, 700);
  ASSERT_EQ(w->spectrum_type_selector->count(), 12);
  EXPECT_EQ(w->spectrum_type_selector->currentText(), QStringLiteral("Psi, Delta"));
  EXPECT_FALSE(w->polarization_selector->isVisibleTo(w));
  // Entries that only reflectance and transmittance spectra use are not offered.
  for (const char* id : {"objects.power_spectrum", "objects.reference", "objects.polarization",
                         "options.divide_after_import", "options.u_value_parameters", "actions.delete_measurement",
                         "actions.fft_thickness_2"}) {
    QAction* a = command_action(w, id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_FALSE(a->isVisible()) << id;
  }
  for (const char* submenu : {"&Options > Interval amplitude",
                              "&Options > Global peak search after FFT thickness determination"})
    EXPECT_FALSE(command_menu(w->menuBar(), QString::fromUtf8(submenu))->menuAction()->isVisible()) << submenu;
  // The ellipsometry's own deletion of the measured channels shows instead.
  QAction* delete_psi_delta = command_action(w, "actions.delete_psi_delta");
  QAction* experiment = command_action(w, "objects.experiment");
  ASSERT_TRUE(delete_psi_delta && experiment);
  EXPECT_TRUE(delete_psi_delta->isVisible());
  EXPECT_TRUE(experiment->isVisible());
  EXPECT_EQ(w->caption_of(w->manipulation_editor)->text(), QStringLiteral("Psi:    Y(X,Y,Z)="));
  EXPECT_TRUE(w->lock_graphics->isChecked());
  EXPECT_GT(e.fit_deviation, 0.0f);
  // Psi, Delta in one frame: the combined axis text.
  EXPECT_EQ(e.plotpara->y_axis->text, "|Y|, |D|");
  e.auto_scale_graphics(true, true);
  // Locked: both graphs span the same ranges, the measured ones included.
  EXPECT_EQ(e.plotpara_delta->y_axis->data_min, e.plotpara->y_axis->data_min);
  EXPECT_LE(e.plotpara->x_axis->data_min, 300.0f);
  EXPECT_GE(e.plotpara->x_axis->data_max, 1000.0f);
  screenshot(w, "ellipsometry_window");

  // Locked moves carry the Delta graph along; unlocked ones do not.
  const float y0 = e.plotpara->y_axis->data_min;
  e.move_graphic_view_up();
  EXPECT_GT(e.plotpara->y_axis->data_min, y0);
  EXPECT_EQ(e.plotpara_delta->y_axis->data_min, e.plotpara->y_axis->data_min);
  QTest::mouseClick(w->lock_graphics, Qt::LeftButton);
  EXPECT_FALSE(e.lock_graphics);
  e.move_graphic_view_up();
  EXPECT_GT(e.plotpara->y_axis->data_min, e.plotpara_delta->y_axis->data_min);
  QTest::mouseClick(w->lock_graphics, Qt::LeftButton);

  // The Delta formula is typed in upper case; Y is the unmanipulated Psi.
  w->formula_editor2->setFocus();
  QTest::keyClicks(w->formula_editor2, "y");
  EXPECT_EQ(w->formula_editor2->text(), QStringLiteral("Y"));
  w->manipulation_editor->setText("2*Y");
  ASSERT_TRUE(trigger_command(w, "recalc"));
  EXPECT_EQ(e.formula_editor2, "Y");
  EXPECT_NEAR(e.y_data[40], 2.0f * e.delta_sim[40], 1e-4f);
  w->manipulation_editor->clear();
  w->formula_editor2->clear();
  ASSERT_TRUE(trigger_command(w, "recalc"));

  // Conversions of measured data in degrees: Psi 45 / Delta 180 gives tan 1, cos -1.
  e.set_measured_data(300.0f, 1000.0f, {45.0f, 45.0f, 45.0f}, {180.0f, 180.0f, 180.0f});
  ASSERT_TRUE(trigger_command(w, "actions.to_tan_cos"));
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(e.psi_exp[static_cast<std::size_t>(j)], 1.0f, 1e-6f);
    EXPECT_NEAR(e.delta_exp[static_cast<std::size_t>(j)], -1.0f, 1e-6f);
  }
  e.set_measured_data(300.0f, 1000.0f, {0.0f, 0.0f, 0.0f}, {-30.0f, 725.0f, 360.0f});
  ASSERT_TRUE(trigger_command(w, "actions.delta_0_360"));
  EXPECT_EQ(e.delta_exp, (std::vector<float>{330.0f, 5.0f, 360.0f}));
  ASSERT_TRUE(trigger_command(w, "actions.delete_psi_delta"));
  EXPECT_EQ(e.no_exp_points, 2);

  // The measured range dialog shows the grid and only warns about another unit.
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  when_dialog<Trange_dialog>(
      [](Trange_dialog& d) {
        EXPECT_FALSE(d.Minimum_editor->isEnabled());
        d.Unit_editor->setCurrentIndex(d.Unit_editor->findText("eV"));
        d.accept();
      },
      "ellipsometry_measured_range_dialog");
  ASSERT_TRUE(trigger_command(w, "actions.measured_range"));
  const auto questions = dynamic_cast<headless_interaction&>(user_interaction_service()).log();
  set_user_interaction_service(std::move(previous));
  ASSERT_FALSE(questions.empty());
  EXPECT_EQ(questions.back().text, "Warning!\n\rSpectral units of experimental data and simulation do not match!");
  EXPECT_EQ(e.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(e.no_exp_points, 2);
}

TEST_F(EllipsometryWindows, FilesAndWorkbookFillTheMeasuredChannels) {
  auto* w = window_of<Tv_ellipsometry>(e);
  ASSERT_NE(w, nullptr);
  const fs::path dir = make_test_folder("ellipsometry_windows");
  // An xy file with descending x: the grid runs upward, Delta wrapped in type 1.
  const fs::path xy = dir / "measured.xy";
  std::ofstream(xy) << "500,20,-40\n400,10,-20\n";
  e.last_import_filter_index = 2;
  ui().queue_answer(xy.string());
  ASSERT_TRUE(trigger_command(w, "import.from_file"));
  EXPECT_EQ(e.no_exp_points, 2);
  EXPECT_FLOAT_EQ(e.exp_min, 400.0f);
  EXPECT_EQ(e.psi_exp, (std::vector<float>{10.0f, 20.0f}));
  EXPECT_EQ(e.delta_exp, (std::vector<float>{340.0f, 320.0f}));

  // The simulated channels to a standard file, and back as measured data.
  const fs::path std_file = dir / "simulated.std";
  e.last_export_filter_index = 1;
  ui().queue_answer(std_file.string());
  ui().queue_answer("12 6");  // width and decimals
  ASSERT_TRUE(trigger_command(w, "export.to_file"));
  ASSERT_TRUE(fs::exists(std_file));
  e.last_import_filter_index = 1;
  ui().queue_answer(std_file.string());
  ASSERT_TRUE(trigger_command(w, "import.from_file"));
  ASSERT_EQ(e.no_exp_points, e.no_points);
  EXPECT_NEAR(e.psi_exp[70], e.y_data[70], 1e-5f);
  EXPECT_NEAR(e.delta_exp[70], e.delta_sim[70], 1e-4f);
  fs::remove_all(dir);

  // Workbook: x, Psi, Delta rows from the cursor; the simulated channels go out.
  cell_workbook book;
  set_report_window(&book);
  const float xs[] = {500.0f, 400.0f, 300.0f};
  for (int r = 0; r < 3; ++r) {
    book.cells[{r + 1, 1}] = std::to_string(xs[r]);
    book.cells[{r + 1, 2}] = "45";
    book.cells[{r + 1, 3}] = "180";
  }
  ASSERT_TRUE(trigger_command(w, "workbook.import_measured_as_tan_cos"));
  EXPECT_EQ(e.no_exp_points, 3);
  EXPECT_FLOAT_EQ(e.exp_min, 300.0f);
  EXPECT_FLOAT_EQ(e.exp_max, 500.0f);
  EXPECT_NEAR(e.psi_exp[1], 1.0f, 1e-6f);
  EXPECT_NEAR(e.delta_exp[1], -1.0f, 1e-6f);
  book.cells.clear();
  ASSERT_TRUE(trigger_command(w, "workbook.export_simulated"));
  EXPECT_NEAR(std::stod(book.cells[{1, 1}]), 300.0, 1e-4);
  EXPECT_NEAR(std::stod(book.cells[{141, 1}]), 1000.0, 1e-3);
  EXPECT_NEAR(std::stod(book.cells[{141, 3}]), e.delta_sim[140], 1e-4);
  // Two rows are not enough: the measured data stay.
  book.cells.clear();
  book.cells[{1, 1}] = "1";
  book.cells[{2, 1}] = "2";
  ASSERT_TRUE(trigger_command(w, "workbook.import_measured"));
  EXPECT_TRUE(logged(ui(), "Warning: not enough data points!"));
  EXPECT_EQ(e.no_exp_points, 3);
  EXPECT_FLOAT_EQ(e.exp_max, 500.0f);
}

// A Woollam file of "E" rows at 50, 60 and 70 degrees, made from the Fresnel
// coefficients of the bare glass the spectrum simulates, imported as a
// person does through the real file dialog: at the window's first angle (0)
// the message names the file's angles; at 60 degrees the measured curves lie
// on the simulated ones in the default type tan(Psi), cos(Delta) (deviation
// near 0, not that of degrees against tangents), and after another type is
// chosen with the keyboard they follow it. The type list offers no blank
// entries, and the Layer stack cell reads dark on light.
TEST_F(EllipsometryWindows, AWoollamFileIsComparedInTheQuantitiesOfTheSpectrumType) {
  Tlayer_controller bare;
  add_layer<halfspace>(bare, air, 0.0f);
  add_layer<halfspace>(bare, glass, 0.0f);
  bare.object_name = "Bare glass";
  TEllipsometry g{"Glass"};
  g.layer_stack = &bare;
  g.set_range(400.0f, 600.0f, 21, spec_unit_type::nanometer);
  g.recalc();
  auto* w = window_of<Tv_ellipsometry>(g);
  ASSERT_NE(w, nullptr);
  w->resize(1000, 700);
  EXPECT_EQ(w->spectrum_type_selector->currentText(), QStringLiteral("tan(Psi), cos(Delta)"));
  EXPECT_EQ(w->angle_editor->text(), QStringLiteral("0.00"));

  const fs::path dir = make_test_folder("ellipsometry_e_rows");
  const fs::path file = dir / "glass_three_angles.dat";
  {
    std::ofstream out(file);
    out.precision(9);
    out << "Glass at three angles\nnm\n";
    for (int x = 400; x <= 600; x += 50)
      for (double angle : {50.0, 60.0, 70.0}) {
        const auto [psi, delta] = substrate_psi_delta({1.5, 0.0}, angle);
        out << "E\t" << x << "\t" << angle << "\t" << psi << "\t" << delta << "\t0.01\t0.02\n";
      }
  }
  const float deviation_before = g.fit_deviation;
  std::string message;
  {
    // At 0 degrees, through the real dialogs: refused, and the message names
    // the angles of the file.
    real_dialogs dialogs;
    dialog_script person;
    person
        .then<QFileDialog>([&](QFileDialog& d) {
          d.selectNameFilter(QStringLiteral("WVASE32 format (*.dat)"));
          type_file_name(d, file.string());
        })
        .then<QMessageBox>([&](QMessageBox& box) {
          message = box.text().toStdString();
          screenshot(&box, "ellipsometry_e_rows_at_another_angle");
          box.accept();
        });
    ASSERT_TRUE(trigger_command(w, "import.from_file"));
    QApplication::processEvents();
    EXPECT_EQ(person.unexpected, std::vector<std::string>{});
  }
  EXPECT_NE(message.find("Not enough data points were found."), std::string::npos) << message;
  EXPECT_NE(message.find("50, 60 and 70 degrees"), std::string::npos) << message;
  EXPECT_NE(g.no_exp_points, 5);
  EXPECT_EQ(g.last_import_filter_index, 7);

  // The person types 60 and Return, then imports the file again (the
  // dialog's filter stays on the WVASE32 format).
  w->angle_editor->setFocus();
  w->angle_editor->selectAll();
  QTest::keyClicks(w->angle_editor, "60");
  QTest::keyClick(w->angle_editor, Qt::Key_Return);
  EXPECT_FLOAT_EQ(g.incidence_angle, 60.0f);
  ui().clear_log();
  ui().queue_answer(file.string());
  ASSERT_TRUE(trigger_command(w, "import.from_file"));
  EXPECT_TRUE(ui().log().size() == 1) << "a message after the import";
  ASSERT_EQ(g.no_exp_points, 5);
  const auto [psi60, delta60] = substrate_psi_delta({1.5, 0.0}, 60.0);
  const double r = std::numbers::pi / 180.0;
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_NEAR(g.psi_exp[j], std::tan(psi60 * r), 1e-5);
    EXPECT_NEAR(g.delta_exp[j], std::cos(delta60 * r), 1e-5);
  }
  // Measurement and simulation are one physics: they agree.
  EXPECT_LT(g.fit_deviation, 1e-8f);
  EXPECT_NE(g.fit_deviation, deviation_before);
  EXPECT_EQ(w->deviation_label->text().toDouble(), 0.0);
  g.auto_scale_graphics(true, true);
  EXPECT_LT(g.plotpara->y_axis->data_max, 2.0f) << "the measured curves are drawn in degrees";
  screenshot(w, "ellipsometry_e_rows_tan_cos");

  // "Psi, Delta" chosen with the arrow key: the measured curves follow.
  w->spectrum_type_selector->setFocus();
  QTest::keyClick(w->spectrum_type_selector, Qt::Key_Down);
  EXPECT_EQ(g.spectrum_type, 1);
  EXPECT_NEAR(g.psi_exp[2], psi60, 1e-3);
  EXPECT_NEAR(g.delta_exp[2], delta60, 1e-3);
  EXPECT_LT(g.fit_deviation, 1e-4f);
  g.auto_scale_graphics(true, true);
  screenshot(w, "ellipsometry_e_rows_psi_delta");

  // The type list: from "Pseudo n and k" the next entry is the s-polarised
  // amplitude coefficient; the popup shows no blank rows.
  w->spectrum_type_selector->setCurrentIndex(5);
  QTest::keyClick(w->spectrum_type_selector, Qt::Key_Down);
  EXPECT_EQ(w->spectrum_type_selector->currentText(), QStringLiteral("amplitude reflection coefficient (s-pol)"));
  QTest::keyClick(w->spectrum_type_selector, Qt::Key_Up);
  EXPECT_EQ(w->spectrum_type_selector->currentText(), QStringLiteral("Pseudo n and k"));
  w->spectrum_type_selector->showPopup();
  QApplication::processEvents();
  auto* list = qobject_cast<QListView*>(w->spectrum_type_selector->view());
  ASSERT_NE(list, nullptr);
  int shown = 0;
  for (int row = 0; row < w->spectrum_type_selector->count(); ++row)
    if (!list->isRowHidden(row)) {
      ++shown;
      EXPECT_FALSE(w->spectrum_type_selector->itemText(row).isEmpty()) << "row " << row;
    }
  EXPECT_EQ(shown, 8);
  screenshot(list->window(), "ellipsometry_spectrum_type_list");
  w->spectrum_type_selector->hidePopup();

  // The Layer stack cell of a stack in the default list colour.
  const QImage cell = w->layer_stack_label->grab().toImage();
  const QColor back = cell.pixelColor(cell.width() - 6, cell.height() / 2);
  EXPECT_GT(back.lightness(), 150) << back.name().toStdString();
  g.hide();
  fs::remove_all(dir);
}

TEST_F(EllipsometryWindows, PseudoOpticalConstantsOfABareSubstrateBecomeItsMaterial) {
  // Air / glass: the pseudo dielectric function of one interface is the
  // substrate's, n = 1.5, k = 0 at every angle.
  Tdf_list materials;
  Tlayer_controller bare;
  add_layer<halfspace>(bare, air, 0.0f);
  add_layer<halfspace>(bare, glass, 0.0f);
  bare.object_name = "Bare glass";
  bare.the_df_list = &materials;
  e.layer_stack = &bare;
  e.spectrum_type = 0;
  e.recalc();
  e.use_simulated_data_as_measured_data();
  auto* w = window_of<Tv_ellipsometry>(e);
  ASSERT_NE(w, nullptr);

  const auto exchange = e.generate_vav_object();
  ASSERT_TRUE(exchange);
  EXPECT_FLOAT_EQ(exchange->angle_of_incidence, 70.0f);
  const nk_exchange_data nk = pseudo_nk_exchange_data(*exchange);
  ASSERT_EQ(nk.n.size(), 141u);
  for (std::size_t i : {0u, 70u, 140u}) {
    EXPECT_NEAR(nk.n[i], 1.5f, 2e-3f);
    EXPECT_NEAR(nk.k[i], 0.0f, 2e-3f);
  }

  ui().queue_answer("Pseudo glass");
  ASSERT_TRUE(trigger_command(w, "actions.pseudo_bottom_halfspace"));
  vexor_object* made = materials.object_from_name("Pseudo glass");
  ASSERT_NE(made, nullptr);
  auto* bottom = dynamic_cast<simple_layer*>(bare.item(1));
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(bottom->df_ptr, nullptr);
  EXPECT_EQ(&bottom->df_ptr->df_object(), made);
  float re = 0.0f, im = 0.0f;
  bottom->df_ptr->df_interpol(1.0e7f / 600.0f, re, im);
  EXPECT_NEAR(re, 2.25f, 1e-2f);
  EXPECT_NEAR(im, 0.0f, 1e-2f);

  // Other display types cannot give tan Psi and cos Delta.
  e.spectrum_type = 2;
  EXPECT_FALSE(e.generate_vav_object());
  EXPECT_TRUE(logged(ui(), "Error: The current settings do not allow to store tan(Psi) and cos(Delta) in a VAV object!"));
  e.spectrum_type = 0;
  e.layer_stack = &film_stack;
}

TEST_F(EllipsometryWindows, LayerMixWindowTakesDroppedStacksAndTypedWeights) {
  // A 500 nm film of n 2.1 on glass (n 1.5) and a bare substrate of n 2.0;
  // the mix at normal incidence is the weighted sum of their reflectances:
  // the film's by the Airy sum, the substrate's by Fresnel.
  constant_material dense{"Dense", {4.0, 0.0}};
  Tlayer_stack_list stacks;
  for (constant_material* m : {&glass, &dense}) {
    auto s = std::make_unique<Tlayer_controller>();
    add_layer<halfspace>(*s, air, 0.0f);
    if (m == &glass) add_layer<thin_film>(*s, film, 500e-7f);
    add_layer<halfspace>(*s, *m, 0.0f);
    s->object_name = m->object_name + " substrate";
    stacks.the_list.push_back(std::move(s));
  }
  // R = |(r01 + r12 e^(2i delta)) / (1 + r01 r12 e^(2i delta))|^2, delta = 2 pi n1 d / lambda.
  const auto film_r = [](double n1, double n2, double d_nm, double lambda_nm) {
    const double r01 = (1.0 - n1) / (1.0 + n1), r12 = (n1 - n2) / (n1 + n2);
    const std::complex<double> phase = std::polar(1.0, 4.0 * std::numbers::pi * n1 * d_nm / lambda_nm);
    return std::norm((r01 + r12 * phase) / (1.0 + r01 * r12 * phase));
  };
  Tlayer_average mix{"Mix"};
  mix.layer_stacks = &stacks;
  mix.set_range(400.0f, 800.0f, 41, spec_unit_type::nanometer);
  auto* w = window_of<Tv_layer_average>(mix);
  ASSERT_NE(w, nullptr);
  w->resize(900, 600);
  EXPECT_FALSE(w->layer_stack_label->isVisibleTo(w));
  ASSERT_TRUE(w->show_layer_list->isVisibleTo(w));
  QTest::mouseClick(w->show_layer_list, Qt::LeftButton);
  auto* lw = dynamic_cast<Tv_layer_list*>(mix.the_layer_list->window());
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(mix.the_layer_list->object_name, "Mix: Layer stack list");
  EXPECT_FALSE(lw->New_button->isVisible());

  for (const char* position : {"0", "1", "7"}) {  // 7: no such stack
    auto* mime = new QMimeData;
    mime->setData(stack_drag_mime_type, position);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lw->grid->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lw->grid->viewport(), &drop);
    delete mime;
  }
  ASSERT_EQ(mix.the_layer_list->item_count(), 2);
  EXPECT_EQ(mix.the_layer_list->get_stack_name(2), "Weight of Dense substrate");
  EXPECT_EQ(mix.name_of_fit_parameter(9), "Weight of Dense substrate");

  // Typed weights: a number is taken, other text keeps the old weight.
  lw->grid->item(0, 2)->setText("0.25");
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(mix.the_layer_list->get_weight(1), 0.25f);
  EXPECT_EQ(trim(lw->grid->item(0, 2)->text().toStdString()), "0.2500");
  lw->grid->item(1, 2)->setText("heavy");
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(mix.the_layer_list->get_weight(2), 1.0f);
  lw->grid->item(1, 2)->setText("0.75");
  QApplication::processEvents();
  lw->resize(300, 200);
  screenshot(lw, "layer_mix_stack_list");

  ASSERT_TRUE(trigger_command(w, "recalc"));
  for (int i : {0, 7, 20, 33, 40}) {
    const double lambda = 400.0 + 10.0 * i;
    EXPECT_NEAR(mix.y_data[static_cast<std::size_t>(i)], 0.25 * film_r(2.1, 1.5, 500.0, lambda) + 0.75 * fresnel_r(2.0), 1e-4)
        << lambda << " nm";
  }
  mix.auto_scale_graphics(true, true);
  // The fringes fill the graph's height.
  const auto [lowest, highest] = std::minmax_element(mix.y_data.begin(), mix.y_data.end());
  EXPECT_LE(mix.plotpara->y_axis->data_min, *lowest);
  EXPECT_GE(mix.plotpara->y_axis->data_max, *highest);
  EXPECT_GT((*highest - *lowest) / (mix.plotpara->y_axis->data_max - mix.plotpara->y_axis->data_min), 0.8f);
  screenshot(w, "layer_mix_window");
  mix.the_layer_list->hide();
  mix.hide();
}

TEST_F(EllipsometryWindows, StackAverageAndPurePeakFitWindows) {
  Tlayer_stack_list stacks;
  stacks.the_list.push_back(std::make_unique<Tlayer_controller>());
  add_layer<halfspace>(*stacks.stack(0), air, 0.0f);
  add_layer<halfspace>(*stacks.stack(0), glass, 0.0f);
  stacks.stack(0)->object_name = "Glass";
  TEllipsometry_layer_average average{"65"};
  average.layer_stacks = &stacks;
  average.set_range(300.0f, 1000.0f, 71, spec_unit_type::nanometer);
  average.incidence_angle = 65.0f;
  auto* w = window_of<Tv_ellipsometry_layer_average>(average);
  ASSERT_NE(w, nullptr);
  w->resize(1000, 700);
  QTest::mouseClick(w->Button2, Qt::LeftButton);
  EXPECT_EQ(average.the_layer_list->object_name, "65: layer stacks");
  auto* lw = dynamic_cast<Tv_layer_list*>(average.the_layer_list->window());
  ASSERT_NE(lw, nullptr);
  ASSERT_TRUE(lw->drop_stack(0));
  w->spectrum_type_selector->setCurrentIndex(0);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  // One bare interface: tan Psi = |r_p / r_s|, cos Delta = -1 below Brewster's angle... above it, +1.
  const double phi = 65.0 * std::numbers::pi / 180.0, n = 1.5;
  const double ct = std::sqrt(1.0 - std::pow(std::sin(phi) / n, 2));
  const double rs = (std::cos(phi) - n * ct) / (std::cos(phi) + n * ct);
  const double rp = (n * std::cos(phi) - ct) / (n * std::cos(phi) + ct);
  EXPECT_NEAR(average.y_data[30], std::abs(rp / rs), 1e-4);
  EXPECT_NEAR(std::abs(average.delta_sim[30]), 1.0f, 1e-4f);
  // Measured: the same glass with 5 % more weight.
  average.the_layer_list->set_weight(1, 1.05f);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  average.use_simulated_data_as_measured_data();
  average.the_layer_list->set_weight(1, 1.0f);
  ASSERT_TRUE(trigger_command(w, "recalc"));
  EXPECT_GT(average.fit_deviation, 0.0f);
  average.auto_scale_graphics(true, true);
  screenshot(w, "ellipsometry_stack_average_window");
  average.the_layer_list->hide();
  average.hide();

  // The pure peak fit: no stack, angle or type controls; its peaks open.
  TPure_peak_fit peaks{"Bands"};
  peaks.set_range(800.0f, 1600.0f, 161, spec_unit_type::wavenumber);
  auto osc = std::make_unique<damp_harm_osc>();
  osc->omega_to = 1200.0f;
  osc->omega_p = 300.0f;
  osc->omega_tau = 60.0f;
  peaks.peaks->append_term(std::move(osc));
  peaks.recalc();
  auto* wp = window_of<Tv_pure_peak_fit>(peaks);
  ASSERT_NE(wp, nullptr);
  wp->resize(900, 600);
  EXPECT_FALSE(wp->spectrum_type_selector->isVisibleTo(wp));
  EXPECT_FALSE(wp->layer_stack_label->isVisibleTo(wp));
  EXPECT_FALSE(wp->angle_editor->isVisibleTo(wp));
  EXPECT_TRUE(wp->manipulation_editor->isVisibleTo(wp));
  // The band peaks at its resonance: Im chi there is wp^2 / (w0 gamma).
  EXPECT_NEAR(peaks.y_data[80], 300.0 * 300.0 / (1200.0 * 60.0), 1e-3);
  ASSERT_TRUE(trigger_command(wp, "objects.peaks"));
  ASSERT_NE(peaks.peaks->window(), nullptr);
  EXPECT_TRUE(peaks.peaks->window()->visible());
  peaks.peaks->hide();
  peaks.auto_scale_graphics(true, true);
  screenshot(wp, "pure_peak_fit_window");
  peaks.hide();
}

}  // namespace
