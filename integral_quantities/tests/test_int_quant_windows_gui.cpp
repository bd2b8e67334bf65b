// Windows of the integral quantities on a coated glass: the list window and
// its parameter dialog, the colour windows, the chromaticity plot, the
// climate and glazing options dialogs and the virtual tower. Each leaves its
// screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <random>

#include "core/gui/object_window.h"
#include "core/gui/qt_user_interaction.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "integral_quantities/color.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_thermal.h"

namespace fs = std::filesystem;

namespace {

// This namespace-scope constant is initialised before main, so the lambda is handed over before
// any test starts. The pointer is never read afterwards, hence maybe_unused.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_int_quant_windows_gui", [] {
  install_object_windows();
  install_int_quant_windows();
});

// A blue reflection coating: R rises below 480 nm and around a narrow band.
struct coated_glass : iq_spectrum {
  // The peak is 0.05 + 0.25 = 0.30 at 450 nm; at 480 nm the exponent is -0.5625, which gives about
  // 0.19, and in the red only the base of 0.05 is left. It is a replaceable function, so a test
  // can put in another spectrum before it computes.
  std::function<float(double nm)> r = [](double nm) {
    return static_cast<float>(0.05 + 0.25 * std::exp(-std::pow((nm - 450.0) / 40.0, 2)));
  };
  // Scales the whole spectrum without changing its shape. The random draws of engine_sources write
  // to it.
  float level = 1.0f;
  float angle = 0;
  std::string name() const override { return "coated glass"; }
  // The argument is a wavenumber in 1/cm while r takes nanometres: 20000 becomes 1e7 / 20000 = 500
  // nm.
  float interpol(float wn) const override { return level * r(1e7 / wn); }
  // Measured and simulated data are identical here, so a test that switches between them can check
  // labels but not a change of value.
  float experiment_interpol(float wn) const override { return interpol(wn); }
  // The angle is only stored and handed back; interpol does not depend on it.
  float incidence_angle() const override { return angle; }
  void set_incidence_angle(float a) override { angle = a; }
};

// Serves the same glass for every index and keeps ownership of it. The generator starts from a
// fixed seed, so a run with the same standard library repeats the same draws.
struct engine_sources : integral_quantity_sources {
  coated_glass glass;
  std::mt19937 random{7};
  int spectrum_count() const override { return 1; }
  iq_spectrum* spectrum(int) override { return &glass; }
  bool owned_by_engine() const override { return true; }
  // Each draw replaces the level instead of multiplying it, so repeated draws cannot drift out of
  // 0.8 to 1.2. Even at 1.2 the default peak stays at 0.36, well below 1.
  void fl_random_values() override { glass.level = std::uniform_real_distribution<float>(0.8f, 1.2f)(random); }
  void fl_restore_values() override { glass.level = 1.0f; }
};

// GoogleTest builds a new fixture for each test, so a changed spectrum, level or generator state
// does not reach the next one. Objects local to a test body are destroyed before engine, which
// keeps their pointers to it valid for their lifetime.
class IqWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_color_factors();
    install_scripted_person();
  }
  // Runs after the locals of the test body are gone. It also drops the service that the emissivity
  // test builds around its own local window.
  void TearDown() override { set_user_interaction_service(std::make_unique<headless_interaction>()); }
  engine_sources engine;
};

}  // namespace

TEST_F(IqWindows, ListWindowShowsEditsAndCyclesTheQuantities) {
  Tint_quant_list list;
  list.the_spectra = &engine;
  // The order of these names fixes the grid rows used below: row 0 is the transmittance, row 1 the
  // reflectance.
  for (const char* t : {"Light transmittance (D65)", "Light reflectance (D65)", "Color coordinate", "Color view",
                        "Dominant wavelength", "U", "Temperature 1st pane"})
    ASSERT_NE(list.new_item(t), nullptr) << t;
  list.Update1Click();
  Tv_int_quant_list w(list);
  w.show();
  ASSERT_EQ(w.grid->rowCount(), 7);
  EXPECT_EQ(w.grid->item(0, 2)->text(), "Light transmittance (D65)");
  EXPECT_EQ(w.grid->item(0, 3)->text(), "coated glass");
  EXPECT_EQ(w.grid->item(0, 4)->text(), "Simulation");
  // F4 on the sim/exp cell switches to the measured data.
  w.grid->setCurrentCell(1, 4);
  // The key goes straight to the handler, so the test does not depend on keyboard focus. It acts
  // on the current cell, which must be set first.
  w.process_key_input(Qt::Key_F4, Qt::NoModifier);
  EXPECT_EQ(w.grid->item(1, 4)->text(), "Experiment");
  // The parameter dialog sets a nickname and a unit with factor 100.
  when_dialog<TIntegral_quantity_dialog>([](TIntegral_quantity_dialog& d) {
    d.nickname_editor->setText("Tv");
    d.unit_editor->setText("%");
    d.scaling_factor_editor->setText("100");
    d.decimals_editor->setText("1");
    d.OKBtn->click();
  }, "integral_quantity_dialog");
  w.grid->setCurrentCell(0, 1);
  // The dialog handler has to be registered before this call, because the dialog is opened and
  // answered inside it and the grid is read right after.
  w.edit_object();
  EXPECT_EQ(w.grid->item(0, 2)->text(), "Tv");
  EXPECT_TRUE(w.grid->item(0, 1)->text().endsWith("%"));
  // A target typed into the grid.
  w.grid->item(0, 6)->setText("0.5");
  // The target is stored as typed even though this row now has a scaling factor of 100: 0.5
  // arrives as 0.5, not as 0.005.
  EXPECT_FLOAT_EQ(list.item(0)->target_value, 0.5f);
  screenshot(&w, "integral_quantity_list");
}

TEST_F(IqWindows, ColourWindowPaintsTheColourAndItsLightnessVariant) {
  color_view v;
  // The source list and the spectrum must both be set before compute, and the window is built only
  // once the result is known to be valid.
  v.spec_list = &engine;
  v.the_spectrum_object = &engine.glass;
  v.compute();
  ASSERT_TRUE(v.valid_result);
  EXPECT_GT(v.b_normal, v.r_normal);  // a blue coating
  Tcolor_window w(v);
  w.show();
  EXPECT_EQ(w.color_area->palette().color(QPalette::Window), QColor(v.r_normal, v.g_normal, v.b_normal));
  EXPECT_EQ(w.windowTitle(), "coated glass");
  const QColor before = w.bright->palette().color(QPalette::Window);
  w.new_lstar->setValue(20);
  // The window works on v itself, so moving the slider is visible in the object without any
  // further call.
  EXPECT_EQ(v.lightness_position, 20);
  EXPECT_LT(w.bright->palette().color(QPalette::Window).lightness(), before.lightness());
  EXPECT_EQ(w.LStar_User_label->text(), "L*: 20");
  w.new_lstar->setValue(70);
  screenshot(&w, "color_view_window");

  color_coordinate c;
  Tcolor_coordinate_window cw;
  cw.show();
  EXPECT_EQ(cw.select_type->count(), 19);
  EXPECT_EQ(cw.select_spectrum->currentText(), "D65");
  screenshot(&cw, "color_coordinate_window");
}

TEST_F(IqWindows, ChromaticityPlotPlacesLocusWhitePointAndSample) {
  // A narrow band at 550 nm lies close to the locus point of 550 nm
  // (0.3016, 0.6923); a neutral sample sits on the white point of D65
  // (0.3127, 0.3290).
  engine.glass.r = [](double nm) { return static_cast<float>(std::exp(-std::pow((nm - 550.0) / 6.0, 2))); };
  dominant_wavelength d;
  d.spec_list = &engine;
  d.the_spectrum_object = &engine.glass;
  d.compute();
  ASSERT_TRUE(d.valid_result);
  EXPECT_NEAR(d.thevalue, 550.0, 2.0);
  EXPECT_NEAR(d.sample_x, 0.3016, 0.02);
  EXPECT_NEAR(d.sample_y, 0.6923, 0.03);
  EXPECT_NEAR(d.white_x, 0.3127, 0.001);
  EXPECT_NEAR(d.white_y, 0.3290, 0.001);
  Tcolor_plot w(d);
  w.show();
  QApplication::processEvents();
  // Grabbing renders the canvas into an image whose pixels can be read. The lookup below uses
  // widget coordinates as image coordinates, which agree at a device pixel ratio of 1.
  const QImage image = w.canvas->grab().toImage();
  auto pixel = [&](double x, double y) { return image.pixelColor(w.canvas->pixel_of(x, y).toPoint()); };
  // The sample marker is green; the red line runs half-way between white point and sample.
  const QColor sample = pixel(d.sample_x, d.sample_y);
  EXPECT_GT(sample.green(), 120);
  EXPECT_LT(sample.red(), 60);
  // The midpoint is about (0.307, 0.511), far enough from both ends that the sample marker does
  // not cover the line. The colour limits are loose to leave room for blended edge pixels.
  const QColor mid = pixel((d.white_x + d.sample_x) / 2, (d.white_y + d.sample_y) / 2);
  EXPECT_GT(mid.red(), 150);
  EXPECT_LT(mid.green(), 120);
  // The locus passes 520 nm at (0.0743, 0.8338): a dark blue pixel there.
  const QColor locus = pixel(0.0743, 0.8338);
  EXPECT_GT(locus.blue(), 100);
  EXPECT_LT(locus.red(), 100);
  screenshot(&w, "chromaticity_plot");
}

TEST_F(IqWindows, ClimateDialogLocksNamedClimatesAndSetsTheQuantities) {
  Tint_quant_list list;
  list.the_spectra = &engine;
  auto* t = dynamic_cast<first_pane_temperature*>(list.new_item("Temperature 1st pane"));
  ASSERT_NE(t, nullptr);
  when_dialog<Ttemperature_settings_window>([](Ttemperature_settings_window& d) {
    // Qt emits this signal only for a choice made by the user, not when code sets the index, so
    // the test emits it itself.
    emit d.basic.combo->textActivated("Winter 2");
    EXPECT_FALSE(d.basic.editors[0]->isEnabled());
    EXPECT_EQ(d.basic.editors[1]->text(), "-20");
    screenshot(&d, "climate_dialog");
    d.accept();
  });
  list.edit_climate();
  // The dialog shows degrees Celsius and the quantity holds kelvin: -20 + 273.15 = 253.15.
  EXPECT_NEAR(t->ta, 253.15f, 1e-3f);
  EXPECT_FLOAT_EQ(t->input_power, 100.0f);
  EXPECT_EQ(list.climate_string, "Winter 2");
}

TEST_F(IqWindows, GlazingOptionsDialogEditsTheSurfaces) {
  u q;
  // Two gas gaps mean three panes and six surfaces. Panes, gases and set_emissivity count from 1,
  // while the compute_eps and my_eps arrays count from 0.
  q.gas_count = 2;
  q.pane = {};
  q.pane[1] = "Pane 1 (4.0 mm)";
  q.pane[2] = "Pane 2 (4.0 mm)";
  q.pane[3] = "Pane 3 (4.0 mm)";
  q.gas[1] = "Argon  (16.0 mm)";
  q.gas[2] = "Argon  (16.0 mm)";
  for (int i = 1; i <= 6; ++i) q.set_emissivity(i, 0.837f);
  Tu_parameter_dialog model(q, false);
  Tu_parameter_window w(model);
  w.show();
  QApplication::processEvents();
  // Six surfaces, three panes and two gaps make 11 rows of 20 pixels, plus one pixel for the
  // closing line. Surface s is in row 2 * (s - 1), so surface 5 is in row 8 and surface 3 in row
  // 4.
  EXPECT_EQ(w.Image1->height(), 11 * 20 + 1);
  // Second quarter of surface 5 (row 8): computed from the stack.
  const int width = w.Image1->width() - 1;
  // The 10 pixel offsets keep the click off the cell borders; y = 170 is the middle of row 8.
  QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(width / 4 + 10, 8 * 20 + 10));
  EXPECT_TRUE(model.my_compute_eps[4]);
  screenshot(&w, "glazing_options_dialog");
  w.tilt_angle_editor->setText("45");
  // The text goes from the editor to the model here, and from the model to q in take_entries, so
  // the two calls must come in this order. An empty return means the entries were accepted.
  w.take_texts();
  EXPECT_TRUE(model.take_entries().empty());
  EXPECT_FLOAT_EQ(q.tilt_angle, 45.0f);
  EXPECT_TRUE(q.compute_eps[4]);

  first_pane_temperature p;
  p.gas_count = 1;
  p.pane[1] = "Pane 1 (4.0 mm)";
  p.pane[2] = "Pane 2 (4.0 mm)";
  p.gas[1] = "Air  (12.0 mm)";
  // The true flag selects the variant for a pane temperature, which has the extra temperature
  // editor checked below.
  Tu_parameter_dialog m2(p, true);
  Tu_parameter_window w2(m2);
  w2.show();
  ASSERT_NE(w2.te_edit, nullptr);
  EXPECT_TRUE(w2.kelvin_button->isChecked());
  screenshot(&w2, "pane_temperature_options_dialog");
}

// The effective emissivity of a surface is asked in the program's own input
// box until it is a number: the person types a word, reads the refusal, and
// types a number into the box that comes back.
TEST_F(IqWindows, GlazingOptionsDialogAsksTheEmissivityAgainUntilItIsANumber) {
  u q;
  q.gas_count = 1;
  q.pane = {};
  q.pane[1] = "Pane 1 (4.0 mm)";
  q.pane[2] = "Pane 2 (4.0 mm)";
  q.gas[1] = "Argon  (16.0 mm)";
  for (int i = 1; i <= 4; ++i) q.set_emissivity(i, 0.837f);
  Tu_parameter_dialog model(q, false);
  Tu_parameter_window w(model);
  // Replaces the scripted person of SetUp with real Qt boxes, which the timer below then has to
  // answer.
  set_user_interaction_service(std::make_unique<qt_user_interaction>(&w));
  w.show();
  QApplication::processEvents();

  std::vector<std::string> seen;
  int step = 0;
  // Selecting everything first makes the typed text replace the proposed value instead of being
  // added to it; Return then confirms the box.
  const auto type_into = [](QInputDialog& input, const char* text) {
    auto* edit = input.findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  QTimer person;
  person.setInterval(5);
  // The click further down does not return while a modal box is open, so the answers come from
  // this timer, which keeps firing in the box's own event loop. The step runs 0 first question, 1
  // refusal, 2 second question, 3 done.
  QObject::connect(&person, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* input = qobject_cast<QInputDialog*>(modal); input && (step == 0 || step == 2)) {
      seen.push_back(input->labelText().toStdString() + "|" + input->textValue().trimmed().toStdString());
      if (step == 2) screenshot(input, "emissivity_asked_again");
      // The step advances before the typing, since Return closes the box and a later tick must not
      // answer the same stage twice. That is why step == 1 below means the first question.
      ++step;
      type_into(*input, step == 1 ? "about 0.1" : "0.12");
    } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && step == 1) {
      seen.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
      screenshot(box, "emissivity_refused");
      ++step;
      box->button(QMessageBox::Ok)->click();
    }
  });
  person.start();
  // Third quarter of surface 3 (row 4): an emissivity of its own.
  const int width = w.Image1->width() - 1;
  QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(width / 2 + 10, 4 * 20 + 10));
  person.stop();
  // Three steps prove that question, refusal and repeated question all appeared, each once.
  EXPECT_EQ(step, 3);
  EXPECT_FALSE(model.my_compute_eps[2]);
  EXPECT_FLOAT_EQ(model.my_eps[2], 0.12f);
  // The second question proposes 0.8370 again, not the refused text. Position 2 is surface 3
  // counted from 0, the same index as in my_eps.
  EXPECT_EQ(seen, (std::vector<std::string>{"Enter effective emissivity at position 2|0.8370",
                                            "Emissivity|about 0.1 could not be converted to a number. Try again!",
                                            "Enter effective emissivity at position 2|0.8370"}));
  screenshot(&w, "glazing_options_emissivity_entered");
}

TEST_F(IqWindows, VirtualTowerPanesVaryWithinTheFluctuation) {
  tvirtual_tower_object t;
  t.spec_list = &engine;
  t.the_spectrum_object = &engine.glass;
  Tv_virtual_tower w(t);
  w.show();
  QApplication::processEvents();
  w.build_tower();
  ASSERT_FALSE(w.picture.isNull());
  // Pane colours of the blue coating at 0.8 to 1.2 times its reflectance:
  // blue dominates in every pane, and the panes differ.
  int panes = 0, distinct = 0;
  // A default QColor is invalid, so the first pane pixel is not compared with anything.
  QColor last;
  const QColor sky(200, 225, 250);
  for (int y = 0; y < w.picture.height(); y += 7)
    for (int x = 0; x < w.picture.width(); x += 7) {
      const QColor c = w.picture.pixelColor(x, y);
      if (c == sky) continue;
      ++panes;
      EXPECT_GE(c.blue(), c.red()) << x << "," << y;
      // Counts changes between neighbouring samples, not different colours: the sequence A, B, A
      // adds 2.
      if (last.isValid() && c != last) ++distinct;
      last = c;
    }
  EXPECT_GT(panes, 500);
  EXPECT_GT(distinct, 50);
  // Building the tower draws random levels, so the nominal level must be back once it is finished.
  EXPECT_FLOAT_EQ(engine.glass.level, 1.0f);
  screenshot(&w, "virtual_tower");
}

TEST_F(IqWindows, ColourAngleVariationDialogRelabelsAndHandsBackItsEntries) {
  color_variation c;
  Tcolor_angle_variation_dialog d(c.dialog_entries(), false);
  d.show();
  // The selector counts from 0 and color_set from 1, so index 4 comes back as 5 below.
  d.color_set_selector->setCurrentIndex(4);
  EXPECT_EQ(d.row_labels[1]->text(), "C*");
  d.formula_editors[2]->setText("-5+0.1*x");
  d.np_editor->setText("17");
  ASSERT_TRUE(c.take_dialog_entries(d.entries(), false));
  EXPECT_EQ(c.no_points, 17);
  EXPECT_EQ(c.b_star_formula, "-5+0.1*x");
  EXPECT_EQ(c.color_set, 5);
  screenshot(&d, "color_angle_variation_dialog");

  angle_variation a;
  Tcolor_angle_variation_dialog ad(a.dialog_entries(), true);
  ad.show();
  QApplication::processEvents();
  // A child of a window that is not shown is never visible, so this check says something only
  // after show.
  EXPECT_FALSE(ad.formula_editors[1]->isVisible());
  EXPECT_FALSE(ad.color_set_selector->isVisible());
  ASSERT_NE(ad.formula_editor, nullptr);
  ad.formula_editor->setText("of(1)");
  ASSERT_TRUE(a.take_dialog_entries(ad.entries(), true));
  EXPECT_EQ(a.the_formula, "of(1)");
  screenshot(&ad, "angle_variation_dialog");
}
