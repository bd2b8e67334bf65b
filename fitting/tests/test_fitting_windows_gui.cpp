// The slider, the special computation list window, the computations'
// drawings and the colour box dialog, offscreen, with screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "core/gui/object_window.h"
#include "core/tests/window_test_environment.h"
#include "fitting/gui/fit_dialog.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "fitting/gui/slider_window.h"
#include "fitting/gui/variation_dialog.h"
#include "fitting/gui/special_computation_windows.h"
#include "integral_quantities/color.h"
#include "spectra/xy_field.h"
#include "spectra/formula_field.h"
#include "test_support.h"
#include "simplex_test_engine.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_fitting_windows_gui", [] {
  install_object_windows();
  install_fitting_windows();
});

void screenshot(QWidget& w, const std::string& name) {
  fs::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
}

// Counts the model colours in a widget's image that are neither white nor black.
int coloured_pixels(QWidget& w) {
  const QImage img = w.grab().toImage();
  int n = 0;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) {
      const QColor c = img.pixelColor(x, y);
      if (c.saturation() > 40) ++n;
    }
  return n;
}

}  // namespace

TEST(FittingWindows, SliderMovesTheParameterRecomputesAndRedraws) {
  ui();
  fit_test_engine e;
  master_parameter& t = e.add_master("Thickness", 10.0f);
  fit_parameter* fp = e.fit_master(0);
  fp->decimals = 2;
  fp->create_slider(&e.list);
  auto* s = dynamic_cast<Tslider*>(fp->the_slider.get());
  ASSERT_NE(s, nullptr);
  s->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
  s->delta_editor->setText("5");
  QTest::mouseClick(s->abs_button, Qt::LeftButton);
  EXPECT_EQ(s->min_editor->text(), "5.00");
  EXPECT_EQ(s->max_editor->text(), "15.00");
  // The editors are the two ends of the range: "5.00 to 15.00", not "5.00 +/- 15.00".
  EXPECT_EQ(s->plus_minus_label->text(), "to");
  EXPECT_EQ(s->the_bar->value(), 200);
  const int updates = e.updates;
  // Moving the bar: the parameter and its source follow, the model is recomputed.
  s->the_bar->setValue(300);
  EXPECT_FLOAT_EQ(fp->best_value, 12.5f);
  EXPECT_FLOAT_EQ(t.the_value, 12.5f);
  EXPECT_GT(e.updates, updates);
  EXPECT_EQ(s->value_label->text(), "12.50");
  // Keys reach the bar as a user's would.
  s->the_bar->setFocus();
  QTest::keyClick(s->the_bar, Qt::Key_Right);
  EXPECT_NEAR(fp->best_value, 12.5f, 0.03f);
  EXPECT_NE(fp->best_value, 12.5f);
  QTest::mouseClick(s->Button1, Qt::LeftButton);  // "< >": twice the width around the value
  EXPECT_NEAR(s->model.t_max - s->model.t_min, 20.0f, 0.02f);
  screenshot(*s, "fitting_slider_absolute");
  s->delta_editor->setText("10");
  QTest::mouseClick(s->percent_button, Qt::LeftButton);
  EXPECT_FALSE(s->min_editor->isVisible());
  EXPECT_TRUE(s->value_label->text().endsWith("%"));
  screenshot(*s, "fitting_slider_percent");
  s->hide();
}

TEST(FittingWindows, SpecialComputationListWindow) {
  ui();
  nv_special_computations_list list;
  list.new_item("Color box");
  list.new_item("Polynomial fit");
  static_cast<generic_special_computation*>(list.computation(1))->name = "Facade colour";
  static_cast<generic_special_computation*>(list.computation(2))->name = "Thickness curve";
  Tv_special_computations_list w(list);
  w.resize(520, 260);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.Type_selection->itemText(0), "Color box");
  EXPECT_EQ(w.Type_selection->itemText(7), "Polynomial fit");
  ASSERT_GE(w.grid->rowCount(), 2);
  EXPECT_EQ(w.grid->item(0, 1)->text(), "Facade colour");
  EXPECT_EQ(w.grid->item(1, 2)->text(), "Polynomial fit");
  // Renaming in the grid reaches the item.
  w.grid->item(0, 1)->setText("Box A");
  QApplication::processEvents();
  EXPECT_EQ(list.computation(1)->name, "Box A");
  // New with the selected type.
  w.Type_selection->setCurrentIndex(2);
  w.new_object();
  ASSERT_EQ(list.item_count(), 3);
  EXPECT_EQ(list.computation(3)->type_spec, "Function fluctuation");
  screenshot(w, "fitting_special_computation_list");
  w.hide();
}

TEST(FittingWindows, ColourBoxDrawingWithBackgroundAndTargetBox) {
  ui();
  the_color_factors = std::make_unique<color_factors>();
  color_box box;
  box.name = "Box";
  box.number_of_fluctuations = 60;
  box.a_star.clear();
  box.b_star.clear();
  for (int k = 0; k < 60; ++k) {
    box.a_star.push_back(static_cast<float>(4.0 * std::cos(k * 0.7) + 0.05 * k));
    box.b_star.push_back(static_cast<float>(-6.0 + 3.0 * std::sin(k * 1.3)));
  }
  box.show_color_background = true;
  box.colorbackground_astar_intervals = 20;
  box.colorbackground_bstar_intervals = 20;
  box.show_targetbox = true;
  box.targetbox_astar_min = -3;
  box.targetbox_astar_max = 3;
  box.targetbox_bstar_min = -9;
  box.targetbox_bstar_max = -3;
  box.targetbox_r = 250;
  box.targetbox_g = 250;
  box.targetbox_b = 200;
  special_computation_canvas c(box);
  c.resize(640, 480);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  EXPECT_GT(coloured_pixels(c), 1000);  // the colour background
  screenshot(c, "fitting_colour_box_graph");
  the_color_factors.reset();
}

TEST(FittingWindows, PolynomialFitDrawsPointsAndCurve) {
  ui();
  nv_special_computations_list list;
  auto* p = static_cast<polynomial_fit*>(list.new_item("Polynomial fit"));
  p->name = "Curve";
  for (int x = 0; x <= 10; ++x)
    list.object_command("Curve", "add point " + std::to_string(x) + ";" +
                                     std::to_string(0.5 * (x - 4) * (x - 4) + 2 + ((x % 3) - 1) * 0.8));
  list.object_command("Curve", "automatic range");
  p->re_compute();
  list.object_command("Curve", "automatic scale");
  p->the_points->plotpara->line_mode = 12;  // symbols
  special_computation_canvas c(*p);
  c.resize(640, 480);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  screenshot(c, "fitting_polynomial_fit_graph");
  float x = 0;
  ASSERT_TRUE(p->evaluate_request("parabola extremum x", x));
  EXPECT_NEAR(x, 4.0f, 0.5f);
}

TEST(FittingWindows, ColourBoxDialogFillsAndReadsBack) {
  ui();
  color_box box;
  box.name = "Box A";
  box.number_of_fluctuations = 40;
  Tcolor_box_dial::spectrum_names() = {"R front", "T"};
  Tcolor_box_dial d(box);
  d.copy_original_values_to_dialog();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), "Box A");
  EXPECT_EQ(d.count_edit->text(), "40");
  EXPECT_EQ(d.amin->text(), "-2.0000");
  d.systematic_box->click();
  EXPECT_FALSE(d.count_edit->isEnabled());
  d.systematic_box->click();
  EXPECT_TRUE(d.count_edit->isEnabled());
  d.spectrum_selector->setEditText("R front");
  d.count_edit->setText("120");
  d.amax->setText("x1");  // does not convert: keeps 2 with the message
  d.r_edit->setText("128");
  screenshot(d, "fitting_colour_box_dialog");
  ui().clear_log();
  d.take_values();
  EXPECT_EQ(box.the_spectrum, "R front");
  EXPECT_EQ(box.number_of_fluctuations, 120);
  EXPECT_EQ(box.targetbox_astar_max, 2.0f);
  EXPECT_EQ(box.targetbox_r, 128);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Error! x1 could not be converted to a number! Try again.");
  d.hide();

  function_fluctuation f;
  f.function_x = "M1*2";
  Tcolor_box_dial df(f);
  df.copy_original_values_to_dialog();
  df.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&df));
  EXPECT_EQ(df.windowTitle(), "Function fluctuation");
  EXPECT_FALSE(df.background_group->isVisible());
  EXPECT_EQ(df.fx_edit->text(), "M1*2");
  EXPECT_EQ(df.amin_label->text(), "x range min:");
  screenshot(df, "fitting_function_fluctuation_dialog");
  df.hide();
}

TEST(FittingWindows, FitParameterListNewThroughTheSelector) {
  ui();
  fit_test_engine e;
  e.add_master("Temperature", 300.0f);
  e.layers.push_back(std::make_unique<test_layer>());
  Tv_fit_parameter_list w(e.list);
  w.resize(700, 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  bool shot = false;
  w.before_selector_shown = [&](Tfit_parameter_selector& s) {
    QTimer::singleShot(0, &s, [&] {
      for (int i = 0; i < s.the_list->count(); ++i) {
        const QString t = s.the_list->item(i)->text();
        if (t.endsWith("Temperature (fluctuation)") || (t.startsWith(">") && t.endsWith("Thickness"))) s.the_list->item(i)->setSelected(true);
      }
      s.resize(420, 420);
      screenshot(s, "fitting_fit_parameter_selector");
      shot = true;
      s.accept();
    });
  };
  w.New_button->trigger();
  EXPECT_TRUE(shot);
  ASSERT_EQ(e.list.no_fit_parameters(), 2);
  EXPECT_EQ(e.list.item(0)->mode, fit_source_layer);
  EXPECT_EQ(e.list.item(1)->mode, fit_source_master);
  EXPECT_EQ(e.list.item(1)->parameter, 2);
  EXPECT_EQ(w.grid->rowCount(), 2);
  // Cancelled: nothing more.
  w.before_selector_shown = [&](Tfit_parameter_selector& s) { QTimer::singleShot(0, &s, [&] { s.reject(); }); };
  w.New_button->trigger();
  EXPECT_EQ(e.list.no_fit_parameters(), 2);
  // A layer row dragged from a stack window: one fit parameter per parameter of the layer.
  auto* mime = new QMimeData;
  mime->setData(layer_parameters_mime_type, "0 2");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.grid->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.grid->viewport(), &drop);
  delete mime;
  ASSERT_EQ(e.list.no_fit_parameters(), 4);
  EXPECT_EQ(e.list.item(2)->mode, fit_source_layer);
  EXPECT_EQ(e.list.item(2)->parameter, 1);
  EXPECT_EQ(e.list.item(3)->parameter, 2);
  EXPECT_EQ(w.grid->rowCount(), 4);
  // At 700 pixels, with the vertical scroll bar of a short window, every
  // column lies inside the visible part of the grid, none narrower than
  // its heading.
  w.resize(700, 200);
  QApplication::processEvents();
  ASSERT_TRUE(w.grid->verticalScrollBar()->isVisible());
  for (int c = 0; c < w.grid->columnCount(); ++c) {
    const QString heading = w.grid->horizontalHeaderItem(c) ? w.grid->horizontalHeaderItem(c)->text() : QString();
    EXPECT_GE(w.grid->columnViewportPosition(c), 0) << heading.toStdString();
    EXPECT_LE(w.grid->columnViewportPosition(c) + w.grid->columnWidth(c), w.grid->viewport()->width())
        << heading.toStdString();
    EXPECT_GE(w.grid->columnWidth(c), w.grid->fontMetrics().horizontalAdvance(heading)) << heading.toStdString();
  }
  screenshot(w, "fitting_fit_parameter_list");
  w.hide();
}

TEST(FittingWindows, FitDialogShowsReadsAndRefusesABadSliderRange) {
  ui();
  Tfit_dialog d;
  d.tolerance = 1e-5f;
  d.restarts = 3;
  d.use_prefit = true;
  int shown = 0;
  // First showing: a word in the tolerance (warned, closes) and in the
  // slider range (warned, shown again); second showing: a good range.
  std::function<void()> act = [&] {
    ++shown;
    if (shown == 1) {
      EXPECT_EQ(d.tolerance_edit->text(), "0.00001000");
      EXPECT_EQ(d.restart_editor->text(), "3");
      EXPECT_TRUE(d.prefit_check->isChecked());
      d.tolerance_edit->setText("tiny");
      d.slider_range_editor->setText("wide");
      d.restart_editor->setText("5");
      d.multi_check->setChecked(true);
      d.resize(d.sizeHint());
      screenshot(d, "fitting_fit_dialog");
    } else {
      d.slider_range_editor->setText("7.5");
    }
    QTimer::singleShot(0, &d, act);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  };
  QTimer::singleShot(0, &d, act);
  ui().clear_log();
  ASSERT_TRUE(d.user_interaction());
  EXPECT_EQ(shown, 2);
  EXPECT_FLOAT_EQ(d.tolerance, 1e-5f);  // kept
  EXPECT_FLOAT_EQ(d.slider_range, 7.5f);
  EXPECT_EQ(d.restarts, 5);
  EXPECT_TRUE(d.multi);
  bool tolerance_warned = false, range_warned = false;
  for (const auto& l : ui().log()) {
    tolerance_warned = tolerance_warned || l.text == "Warning: tiny could not be converted to a number.";
    range_warned = range_warned || l.text == "Warning: wide could not be converted to a number.";
  }
  EXPECT_TRUE(tolerance_warned);
  EXPECT_TRUE(range_warned);
}

TEST(FittingWindows, ParameterVariationDialogBindsItsParameter) {
  ui();
  fit_test_engine e;
  e.add_master("Temperature", 300.0f);
  e.add_master("Pressure", 1.0f);
  special_computation_parameter_variation v;
  v.name = "Scan";
  v.function_y = "OF(1)";
  Tparameter_variation_dialog d(v, &e.list, {"Scan", "Box"});
  d.copy_original_values_to_dialog();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), "Parameter variation");
  EXPECT_EQ(d.synchronize_list->count(), 3);
  d.before_selector_shown = [&](Tfit_parameter_selector& s) {
    EXPECT_EQ(s.windowTitle(), "Parameter variation");
    QTimer::singleShot(0, &s, [&] {
      for (int i = 0; i < s.the_list->count(); ++i)
        if (s.the_list->item(i)->text() == ">       Pressure") s.the_list->item(i)->setSelected(true);
      s.accept();
    });
  };
  QTest::mouseClick(d.select_button, Qt::LeftButton);
  // Bound at once: master 2 (position 1), its value.
  EXPECT_EQ(v.the_parameter_binding.kind, fit_source_master);
  EXPECT_EQ(v.the_parameter_binding.object_index, 1);
  EXPECT_EQ(v.the_parameter_binding.parameter, 1);
  EXPECT_EQ(d.parameter_label->text(), "Pressure");
  d.min_edit->setText("0.5");
  d.max_edit->setText("2.5");
  d.np_edit->setText("x");  // refused with the message, keeps 11
  d.percent_radio->setChecked(true);
  d.synchronize_list->setCurrentIndex(2);
  d.ox_edit->setText("FP(1)");
  screenshot(d, "fitting_parameter_variation_dialog");
  ui().clear_log();
  d.take_values();
  EXPECT_FLOAT_EQ(v.sc_parameter_variation_min, 0.5f);
  EXPECT_FLOAT_EQ(v.sc_parameter_variation_max, 2.5f);
  EXPECT_EQ(v.sc_parameter_variation_np, 11);
  EXPECT_EQ(v.range_mode, 2);
  EXPECT_EQ(v.synchronize_graph_index, 2);
  EXPECT_EQ(v.offset_function_x, "FP(1)");
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Error! x could not be converted to a number! Try again.");
  d.hide();
}
