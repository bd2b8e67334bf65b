// The glazing values as a newcomer finds them in the designer window,
// offscreen: the object tree's "Integral quantities" embeds the list, whose
// type box and New add light and solar transmittance, U, g and a colour
// coordinate. A new quantity takes the first spectrum of the list, the
// reflectance; the Spectrum cell says that F4 and F5 choose another, and F4
// there gives the transmittance spectrum. On the start configuration (1 mm
// of glass, n = 1.52, no absorption, in air) every value is checked against
// the closed forms of such a pane; the demo's coated glass shows its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include <QAction>
#include <QToolBar>
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/demo_configuration.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "spectra/gui/field_windows.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/int_quant_thermal.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_glazing_values_gui", install_program_windows);

const fs::path start_template = engine_template("start.oqd");

// The designer window on a configuration, and its integral quantity list
// opened from the object tree as a person picks it.
struct designer_window {
  explicit designer_window(const std::string& file) {
    loaded = m.load_configuration_file(file);
    w = std::make_unique<Tv_vexor_98_main>(m);
    w->resize(1200, 800);
    w->show();
    QApplication::processEvents();
  }
  Tv_int_quant_list* open_list() { return dynamic_cast<Tv_int_quant_list*>(open(m.int_quants.get())); }
  QWidget* open(const vexor_object* object) {
    if (!w->tree_shown()) QTest::keyClick(w.get(), Qt::Key_O);
    QStandardItem* node = w->tree->item_of(object);
    if (!node) return nullptr;
    w->object_treeview->scrollTo(node->index());
    QTest::mouseClick(w->object_treeview->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w->object_treeview->visualRect(node->index()).center());
    QApplication::processEvents();
    return w->embedded_window();
  }
  TPallax_designer m;
  std::unique_ptr<Tv_vexor_98_main> w;
  bool loaded = false;
};

void click_button(QWidget& w, const char* text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) QTest::mouseClick(b, Qt::LeftButton);
  QApplication::processEvents();
}

// New in the list window with a type picked in its type box.
void add_quantity(Tv_int_quant_list& l, const char* type) {
  l.Type_selection->setCurrentText(QString::fromUtf8(type));
  ASSERT_EQ(l.Type_selection->currentText(), QString::fromUtf8(type));
  click_button(l, "New");
}

// A key on the Spectrum cell of a row, with the cell picked by a click.
void press_on_spectrum_cell(Tv_int_quant_list& l, int row, Qt::Key key) {
  QTableWidgetItem* cell = l.grid->item(row, 3);
  QTest::mouseClick(l.grid->viewport(), Qt::LeftButton, Qt::NoModifier, l.grid->visualItemRect(cell).center());
  QTest::keyClick(l.grid, key);
  QApplication::processEvents();
}

std::string shown(Tv_int_quant_list& l, int row, int column) { return l.grid->item(row, column)->text().toStdString(); }

}  // namespace

// The start configuration's one spectrum made a transmittance in its window;
// the quantities then take it as the first spectrum. A clear pane of n = 1.52
// without absorption, thick enough for its two faces to add up incoherently:
// each face reflects r = ((n - 1)/(n + 1))^2, the pane transmits
// T = (1 - r)/(1 + r) at every wavelength, so light and solar transmittance
// are T, g is T (nothing absorbed, no secondary heat), L* = 116 T^(1/3) - 16
// (a grey of luminance T), and U by EN 673 with the standard surface
// coefficients he = 25 and hi = 7.7 W/(m^2 K) and 1 mm of glass of
// 1.0 W/(m K): 1/U = 1/he + 1/hi + d/lambda.
TEST(glazing_values, on_the_start_configuration_with_its_spectrum_made_a_transmittance) {
  if (start_template.empty()) GTEST_SKIP() << "built without the engine program";
  install_headless();
  designer_window d(start_template.string());
  ASSERT_TRUE(d.loaded);
  ASSERT_EQ(d.m.the_spectra->count(), 1);
  const double r = std::pow((1.52 - 1.0) / (1.52 + 1.0), 2);
  const double T = (1.0 - r) / (1.0 + r);

  // A light transmittance on the one spectrum, a reflectance: 2r/(1 + r).
  Tv_int_quant_list* l = d.open_list();
  ASSERT_NE(l, nullptr);
  add_quantity(*l, "Light transmittance (D65)");
  click_button(*l, "Update");
  EXPECT_EQ(shown(*l, 0, 3), "Spectrum");
  EXPECT_NEAR(std::stod(shown(*l, 0, 1)), 2.0 * r / (1.0 + r), 2e-4);

  // The spectrum made a transmittance in its window ("Spectrum type", then
  // "Recalc").
  TSpectrum_simulation* spectrum = d.m.the_spectra->spectrum(0);
  auto* sw = dynamic_cast<Tv_spectrum_simulation*>(d.open(spectrum));
  ASSERT_NE(sw, nullptr);
  ASSERT_EQ(sw->spectrum_type_selector->currentText(), QStringLiteral("Reflectance"));
  sw->spectrum_type_selector->setFocus();
  QTest::keyClick(sw->spectrum_type_selector, Qt::Key_Down);
  ASSERT_EQ(sw->spectrum_type_selector->currentText(), QStringLiteral("Transmittance"));
  ASSERT_TRUE(trigger_command(sw, "recalc"));
  ASSERT_EQ(spectrum->spectrum_type, 1);

  l = d.open_list();
  ASSERT_NE(l, nullptr);
  for (const char* t : {"Solar transmittance (EN 410)", "U", "g (EN 410)", "Color coordinate"}) add_quantity(*l, t);
  ASSERT_EQ(l->grid->rowCount(), 5);
  click_button(*l, "Update");
  const double U = 1.0 / (1.0 / 25.0 + 1.0 / 7.7 + 0.001 / 1.0);
  const double L = 116.0 * std::cbrt(T) - 16.0;
  const struct {
    int row;
    const char* type;
    double value, tolerance;
  } expected[] = {{0, "Light transmittance (D65)", T, 2e-4},
                  {1, "Solar transmittance (EN 410)", T, 2e-4},
                  {2, "U", U, 0.01},
                  {3, "g (EN 410)", T, 2e-4},
                  {4, "L* / D65 / 2°", L, 0.01}};
  for (const auto& e : expected) {
    EXPECT_EQ(shown(*l, e.row, 2), e.type);
    EXPECT_EQ(shown(*l, e.row, 3), "Spectrum") << e.type;
    EXPECT_NEAR(std::stod(shown(*l, e.row, 1)), e.value, e.tolerance) << e.type;
  }
  EXPECT_NE(shown(*l, 2, 1).find("W/(m²K)"), std::string::npos);
  // Every value shows whole, on one line with its unit (the cell's text
  // with the margins of its cell within the column).
  EXPECT_FALSE(l->grid->wordWrap());
  const QFontMetrics metrics(l->grid->font());
  for (int row = 0; row < l->grid->rowCount(); ++row) {
    const QString value = l->grid->item(row, 1)->text();
    EXPECT_LE(metrics.horizontalAdvance(value) + 6, l->grid->columnWidth(1)) << value.toStdString();
  }
  screenshot(d.w.get(), "glazing_values_start_configuration");
  // "Return to main view" closes the tree.
  click_button(*d.w, "Return to main view");
  EXPECT_FALSE(d.w->tree_shown());
}

// The demo's first spectrum is its reflectance: a new light transmittance
// takes it (and so shows the light reflectance), the Spectrum cell's tooltip
// says how to choose another, and F4 there takes the transmittance, F5 the
// reflectance again. The coating absorbs: light T + light R stays below 1,
// and g lies above the solar transmittance by the heat the panes give
// inside.
TEST(glazing_values, the_spectrum_cell_tells_and_takes_f4_and_f5_on_the_demo) {
  install_headless();
  const std::string demo = demo_configuration("glazing_values_demo");
  if (demo.empty()) GTEST_SKIP() << "built without the demo generator";
  designer_window d(demo);
  ASSERT_TRUE(d.loaded) << d.m.last_load_error;
  ASSERT_EQ(d.m.the_spectra->count(), 2);
  Tv_int_quant_list* l = d.open_list();
  ASSERT_NE(l, nullptr);
  for (const char* t : {"Light transmittance (D65)", "Light reflectance (D65)", "Solar transmittance (EN 410)",
                        "g (EN 410)", "U", "Color coordinate"})
    add_quantity(*l, t);
  click_button(*l, "Update");
  EXPECT_EQ(shown(*l, 0, 3), "R");
  EXPECT_EQ(shown(*l, 0, 1), shown(*l, 1, 1)) << "the new light transmittance does not read the first spectrum";

  const QString tip = l->grid->item(0, 3)->toolTip();
  EXPECT_TRUE(tip.contains(QStringLiteral("F4")) && tip.contains(QStringLiteral("F5"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("next spectrum"))) << tip.toStdString();

  press_on_spectrum_cell(*l, 0, Qt::Key_F4);
  EXPECT_EQ(shown(*l, 0, 3), "T");
  press_on_spectrum_cell(*l, 0, Qt::Key_F5);
  EXPECT_EQ(shown(*l, 0, 3), "R");
  for (int row : {0, 2, 5}) press_on_spectrum_cell(*l, row, Qt::Key_F4);
  click_button(*l, "Update");
  EXPECT_EQ(shown(*l, 0, 3), "T");
  EXPECT_EQ(shown(*l, 2, 3), "T");
  EXPECT_EQ(shown(*l, 5, 3), "T");
  const double light_t = std::stod(shown(*l, 0, 1)), light_r = std::stod(shown(*l, 1, 1)),
               solar_t = std::stod(shown(*l, 2, 1)), g = std::stod(shown(*l, 3, 1));
  EXPECT_GT(light_t, 0.5);
  EXPECT_LT(light_t + light_r, 0.999);
  EXPECT_GT(g, solar_t);
  QTest::mouseMove(l->grid->viewport(), l->grid->visualItemRect(l->grid->item(0, 3)).center());
  screenshot(d.w.get(), "glazing_values_demo");
}
