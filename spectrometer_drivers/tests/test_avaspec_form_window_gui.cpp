// The AvaSpec multichannel form's window on the simulated library: the
// buttons run the form's operations (connect, activate, measure), the grids
// and the chart show the three spectrometers' settings and scans, and the
// window is photographed into screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "core/numeric_routines.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avantes_multichannel_devices.h"
#include "spectrometer_drivers/gui/avaspec_form_window.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

// Clicks and edits its way through the form's window and checks both what the window displays and
// what reached the simulated library. The fixture selects that library before each test and puts
// the installed choice back afterwards; its lib pointer is the tests' way to the detectors and
// device settings. Scans advance while the test processes window messages, so a message loop
// stands between starting a measurement and checking its end. The pointer below is kept just so
// that its initialiser registers the window environment before main runs.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_avaspec_form_window_gui", install_avaspec_form_windows, [] { avaspec_form_window_opener() = nullptr; });

struct AvaspecFormWindow : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_avaspec_library();
    // Fetched only after the choice, reset and unload above, so the entry points belong to the
    // simulated library; the cast then opens the parts that a plain entry-point table does not
    // offer.
    lib = dynamic_cast<simulated_avaspec_library*>(avaspec_entry_points());
    // Three lamps of different strength, bright enough for the fixed count axis.
    const double peaks[] = {1600.0, 2400.0, 3200.0};
    for (std::size_t k = 0; k < 3; ++k) {
      simulated_detector& d = lib->detector_of(k);
      d.lamp_peak = peaks[k];
      // k = 0, 1, 2 gives centres at 550, 650 and 750, so the three curves peak at different
      // places in the chart.
      d.lamp_centre = 550.0 + 100.0 * k;
      lib->devices[k].config.m_IntegrationTime = 20.0f;
    }
    ui().clear_log();
    error_messages_clear();
  }
  void TearDown() override {
    unload_avaspec_library();
    // The choice is shared by the whole process, so it must not stay on simulated for later tests.
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  simulated_avaspec_library* lib = nullptr;
};

TEST_F(AvaspecFormWindow, ButtonsDriveTheFormAndTheChartShowsTheScans) {
  Tavaspec_multi_form_qx form("Avantes line 3");
  Tv_avaspec_form_window window(form);
  window.show();
  EXPECT_FALSE(window.btnActivate->isEnabled());
  // Has to be chosen before the communication button is clicked, since the click opens the port
  // selected here; lib->port shows which one arrived.
  window.connect_items[2]->click();
  QTest::mouseClick(window.btnCommunication, Qt::LeftButton);
  EXPECT_EQ(lib->port, avs_port_both);
  EXPECT_EQ(window.status_panels[0]->text(), "Connected: USB/Ethernet");
  ASSERT_TRUE(window.btnActivate->isEnabled());
  QTest::mouseClick(window.btnActivate, Qt::LeftButton);
  // Row 0 holds headings, so row 2 is the second spectrometer, which the library and form.series
  // count as index 1.
  EXPECT_EQ(window.sgMeasData->item(2, 0)->text(), "1207002U1");
  EXPECT_EQ(window.sgShowList->item(1, 1)->text(), "USB_IN_USE_BY_APPLICATION");
  ASSERT_TRUE(window.btnStartMeasurement->isEnabled());
  // The graph on, two scans, the settings of row 2 edited in the grid.
  window.chkDisableGraph->setChecked(false);
  window.edtNrOfScans->setText("2");
  // Column 5 is the integration time. The start click carries the cell text to the device, so
  // "25.00" replaces the 20.0 from SetUp in prepared(1).
  window.sgMeasData->item(2, 5)->setText("25.00");
  QTest::mouseClick(window.btnStartMeasurement, Qt::LeftButton);
  EXPECT_FLOAT_EQ(lib->prepared(1).m_IntegrationTime, 25.0f);
  EXPECT_FALSE(window.btnStartMeasurement->isEnabled());
  // The start button is enabled again once the measurement is over. The limit of three rounds
  // turns a stalled measurement into a failed check instead of an endless loop.
  for (int i = 0; i < 3 && !window.btnStartMeasurement->isEnabled(); ++i) process_window_messages();
  EXPECT_TRUE(window.btnStartMeasurement->isEnabled());
  EXPECT_EQ(window.sgTimeInfo->item(3, 1)->text(), "2");
  EXPECT_EQ(form.series[2].x.size(), 2048u);
  screenshot(&window, "avaspec_multichannel_form");
  // The wavelengths along the bottom show whole inside the chart, the last
  // one at the axis' right end too, each clear of the next.
  const QFontMetrics metrics(window.Chart1->font());
  const auto labels = window.Chart1->wavelength_labels();
  // Stops here with fewer than three labels, because the loop below would pass on an empty list
  // without checking anything.
  ASSERT_GE(labels.size(), 3u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].text.toStdString());
    EXPECT_TRUE(QRectF(window.Chart1->rect()).contains(labels[i].box));
    // A box narrower than its text would cut the label even though the box itself lies inside the
    // chart.
    EXPECT_GE(labels[i].box.width(), metrics.horizontalAdvance(labels[i].text));
    if (i > 0) {
      EXPECT_LE(labels[i - 1].box.right(), labels[i].box.left());
    }
  }
}

TEST_F(AvaspecFormWindow, TheDeviceShowsItsFormThroughEdit) {
  avantes_ethernet_triple device;
  device.edit();
  QWidget* shown = nullptr;
  // edit() hands back no window, so the visible one is looked up among the application's top-level
  // widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<Tv_avaspec_form_window*>(w) && w->isVisible()) shown = w;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), "Avantes");
  device.form().btnStopMeasurementClick();
  screenshot(shown, "avaspec_multichannel_form_of_device");
}

TEST_F(AvaspecFormWindow, TheUsb2FormsGlassButtons) {
  lib->devices.resize(1);
  lib->detector_of(0).lamp_width = 1.0e12;
  Tavantes_avaspec_multichannel_form form;
  Tv_avaspec_form_window window(form);
  window.show();
  QTest::mouseClick(window.btnCommunication, Qt::LeftButton);
  QTest::mouseClick(window.btnActivate, Qt::LeftButton);
  form.measurement_in_progress_flag = true;
  QTest::mouseClick(window.training_button, Qt::LeftButton);
  // The loop below has no limit of its own and ends when the form clears
  // measurement_in_progress_flag.
  form.max_scans_before_timeout = 3;
  while (form.measurement_in_progress_flag) process_window_messages();
  EXPECT_EQ(window.output_label->text().left(13), "Max. signal: ");
  // Scans 0 to 2 see a sample of 0.4 and later ones 1.0, the jump that the gap search has to
  // notice. s is captured by value because the sample function is called after this one has
  // returned.
  lib->devices[0].scene = [](simulated_detector& d, std::uint32_t scan) {
    const double s = scan < 3 ? 0.4 : 1.0;
    d.sample = [s](double) { return s; };
  };
  QTest::mouseClick(window.gap_search, Qt::LeftButton);
  EXPECT_EQ(window.output_label->text(), "Gap detected");
  screenshot(&window, "avantes_avaspec_multichannel_form_glass");
}

}  // namespace
