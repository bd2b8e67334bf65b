// The AS5216 setting windows on the simulated as5216 library, offscreen:
// without an activated spectrometer they say so; on one, the digital
// outputs and inputs, the analog outputs and inputs, and the EEPROM's
// configuration read, edited, refused when out of range and written after
// the question. Each window leaves its screenshot in screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/stream_test_support.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"
#include "spectrometer_drivers/gui/as5216_setting_windows.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_as5216_setting_windows_gui", install_as5216_setting_windows,
                                [] { as5216_setting_window_opener() = nullptr; });

struct As5216Settings : ::testing::Test {
  void SetUp() override {
    use_vendor_libraries(vendor_library_choice::simulated);
    reset_simulated_instruments();
    unload_as5216_library();
    as5216_entry_points();
    lib = simulated_as5216();
    ui().clear_log();
  }
  void TearDown() override {
    unload_as5216_library();
    use_vendor_libraries(vendor_library_choice::installed);
    reset_simulated_instruments();
  }
  // The form connects and activates the spectrometers on the bus.
  void activate() {
    form.btnCommunicationClick();
    form.btnActivateClick();
    ASSERT_NE(form.table.m_Device[0].avsDeviceHandle, avs_invalid_handle);
  }
  std::string last_message() const { return ui().log().empty() ? std::string() : ui().log().back().text; }
  simulated_as5216_library* lib = nullptr;
  Tavsmain_qx_5216_multi form;
};

TEST_F(As5216Settings, WithoutAnActivatedSpectrometerTheWindowsSaySo) {
  TfrmDigIO w;
  w.show();
  EXPECT_TRUE(w.no_device_label->isVisible());
  EXPECT_EQ(w.device_box->count(), 0);
  EXPECT_EQ(w.handle(), avs_invalid_handle);
  EXPECT_FALSE(w.outputs[0]->isEnabled());
  screenshot(&w, "as5216_digital_io_without_spectrometer");
}

TEST_F(As5216Settings, DigitalOutputsAndInputs) {
  activate();
  TfrmDigIO w;
  w.show();
  ASSERT_EQ(w.device_box->count(), 3);
  EXPECT_EQ(w.device_box->currentText().toStdString(), form.table.m_Device[0].avsID.SerialNumber);
  const std::int32_t h = form.table.m_Device[0].avsDeviceHandle;
  ASSERT_EQ(w.handle(), h);
  // DO3 on and off again: port 2 (counted from 0).
  QTest::mouseClick(w.outputs[2], Qt::LeftButton);
  ASSERT_FALSE(lib->digital_outputs.empty());
  EXPECT_EQ(lib->digital_outputs.back(), (std::array<std::int32_t, 3>{h, 2, 1}));
  w.outputs[9]->setChecked(true);
  EXPECT_EQ(lib->digital_outputs.back(), (std::array<std::int32_t, 3>{h, 9, 1}));
  w.outputs[2]->setChecked(false);
  EXPECT_EQ(lib->digital_outputs.back(), (std::array<std::int32_t, 3>{h, 2, 0}));
  // A refused call: the message, and the box stays unchecked.
  lib->digital_output_answer = -5;
  w.outputs[0]->setChecked(true);
  EXPECT_EQ(last_message(), "AVS_SetDigOut failed (error -5)");
  EXPECT_FALSE(w.outputs[0]->isChecked());
  // The inputs.
  lib->digital_inputs = {1, 0, 1};
  QTest::mouseClick(w.read_button, Qt::LeftButton);
  EXPECT_EQ(w.inputs[0]->text(), "1");
  EXPECT_EQ(w.inputs[1]->text(), "0");
  EXPECT_EQ(w.inputs[2]->text(), "1");
  // The second spectrometer is another handle, with its own outputs.
  w.device_box->setCurrentIndex(1);
  EXPECT_FALSE(w.outputs[9]->isChecked());
  w.outputs[4]->setChecked(true);
  lib->digital_output_answer = 0;
  w.outputs[5]->setChecked(true);
  EXPECT_EQ(lib->digital_outputs.back(), (std::array<std::int32_t, 3>{form.table.m_Device[1].avsDeviceHandle, 5, 1}));
  w.device_box->setCurrentIndex(0);
  EXPECT_TRUE(w.outputs[9]->isChecked());
  EXPECT_FALSE(w.outputs[5]->isChecked());
  w.device_box->setCurrentIndex(1);
  screenshot(&w, "as5216_digital_io");
}

TEST_F(As5216Settings, AnalogOutputsAndInputs) {
  activate();
  TfrmAnIO w;
  w.show();
  w.outputs[0]->setValue(2.5);
  w.outputs[1]->setValue(7.0);  // beyond the range: held at 5 V
  EXPECT_DOUBLE_EQ(w.outputs[1]->value(), 5.0);
  QTest::mouseClick(w.set_button, Qt::LeftButton);
  EXPECT_FLOAT_EQ(lib->analog_outputs[0][0], 2.5f);
  EXPECT_FLOAT_EQ(lib->analog_outputs[0][1], 5.0f);
  lib->analog_inputs[3] = 1.25f;
  lib->analog_inputs[7] = 4.5f;
  QTest::mouseClick(w.read_button, Qt::LeftButton);
  EXPECT_EQ(w.inputs[3]->text(), "1.250 V");
  EXPECT_EQ(w.inputs[7]->text(), "4.500 V");
  EXPECT_EQ(w.inputs[0]->text(), "0.000 V");
  screenshot(&w, "as5216_analog_io");
}

TEST_F(As5216Settings, TheEepromIsReadEditedCheckedAndWrittenAfterTheQuestion) {
  activate();
  const DeviceConfigType stored = lib->devices[0].config;
  TfrmEEprom w;
  w.show();
  EXPECT_EQ(w.pixels_label->text(), QString::number(stored.m_NrPixels));
  EXPECT_FLOAT_EQ(w.fit[1]->text().toFloat(), stored.m_aFit[1]);
  EXPECT_EQ(w.stop_pixel->text(), QString::number(stored.m_StopPixel));
  screenshot(&w, "as5216_eeprom");
  // Out of range: refused, nothing written.
  w.stop_pixel->setText(QString::number(stored.m_NrPixels));
  QTest::mouseClick(w.write_button, Qt::LeftButton);
  EXPECT_EQ(last_message(), "Stop pixel: this value is not accepted. Nothing was written.");
  EXPECT_TRUE(lib->eeprom_writes.empty());
  w.stop_pixel->setText(QString::number(stored.m_NrPixels - 1));
  w.averages->setText("0");
  QTest::mouseClick(w.write_button, Qt::LeftButton);
  EXPECT_EQ(last_message(), "Averages: this value is not accepted. Nothing was written.");
  // Edited and confirmed: the record with the new values, the rest as read.
  w.averages->setText("4");
  w.fit[0]->setText("301.5");
  w.integration_time->setText("12.5");
  ui().queue_answer("no");
  EXPECT_FALSE(w.write_eeprom());
  EXPECT_TRUE(lib->eeprom_writes.empty());
  ui().queue_answer("yes");
  QTest::mouseClick(w.write_button, Qt::LeftButton);
  ASSERT_EQ(lib->eeprom_writes, std::vector<int>{0});
  const DeviceConfigType& written = lib->devices[0].config;
  EXPECT_FLOAT_EQ(written.m_aFit[0], 301.5f);
  EXPECT_FLOAT_EQ(written.m_aFit[1], stored.m_aFit[1]);
  EXPECT_EQ(written.m_NrAverages, 4u);
  EXPECT_FLOAT_EQ(written.m_IntegrationTime, 12.5f);
  EXPECT_EQ(written.m_StopPixel, stored.m_NrPixels - 1);
  EXPECT_EQ(written.m_NrPixels, stored.m_NrPixels);
  EXPECT_EQ(written.m_SensorType, stored.m_SensorType);
  // Read back from the device.
  w.fit[0]->setText("0");
  QTest::mouseClick(w.read_button, Qt::LeftButton);
  EXPECT_FLOAT_EQ(w.fit[0]->text().toFloat(), 301.5f);
}

TEST_F(As5216Settings, EachWindowIsMadeOnceAndOpenedByTheOpener) {
  activate();
  ASSERT_TRUE(as5216_setting_window_opener());
  as5216_setting_window_opener()(as5216_setting::eeprom);
  as5216_setting_window_opener()(as5216_setting::eeprom);
  as5216_setting_window_opener()(as5216_setting::digital_io);
  int eeproms = 0, dig = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TfrmEEprom*>(w) && w->isVisible()) ++eeproms;
    if (qobject_cast<TfrmDigIO*>(w) && w->isVisible()) ++dig;
  }
  EXPECT_EQ(eeproms, 1);
  EXPECT_EQ(dig, 1);
}

}  // namespace
