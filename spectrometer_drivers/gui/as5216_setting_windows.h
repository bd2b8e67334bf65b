#pragma once
// The setting windows of the AS5216 spectrometers, each on one activated
// spectrometer of the AS5216 form (chosen in its "Spectrometer" box):
//   TfrmDigIO   the ten digital outputs (checked: 1) and the three digital
//               inputs ("Read inputs");
//   TfrmAnIO    the two analog outputs (0 to 5 V, "Set outputs") and the
//               eight analog inputs ("Read inputs");
//   TfrmEEprom  the device configuration in the spectrometer's EEPROM: the
//               wavelength fit and the stand-alone measurement settings,
//               "Read" and "Write" (after a question; values out of range
//               are refused with a message and nothing is written).
// A call the library refuses is reported with its error number. Each
// window is made once, on first need, and kept for the program's run;
// install_as5216_setting_windows() lets the device list's window open them.

#include <QDialog>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "spectrometer_drivers/avaspec_library.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class as5216_setting_window : public QDialog {
  Q_OBJECT
 public:
  explicit as5216_setting_window(const QString& caption, QWidget* parent = nullptr);
  // Fills the spectrometer box with the activated spectrometers.
  void update_devices();
  // The chosen spectrometer's handle; avs_invalid_handle for none.
  std::int32_t handle() const;
  QComboBox* device_box = nullptr;
  QLabel* no_device_label = nullptr;

 protected:
  QWidget* body = nullptr;  // enabled only with a spectrometer
  // True for result 0; else the message "<call> failed (error <n>)".
  bool succeeded(const char* call, std::int32_t result) const;
  virtual void device_changed() {}
  void showEvent(QShowEvent* event) override;
};

class TfrmDigIO : public as5216_setting_window {
  Q_OBJECT
 public:
  explicit TfrmDigIO(QWidget* parent = nullptr);
  std::array<QCheckBox*, as5216_digital_outputs> outputs{};
  std::array<QLabel*, as5216_digital_inputs> inputs{};
  QPushButton* read_button = nullptr;
  void read_inputs();

 protected:
  void device_changed() override;

 private:
  void set_output(int port, bool on);
  std::map<std::int32_t, std::array<bool, as5216_digital_outputs>> set_outputs_;  // per handle
};

class TfrmAnIO : public as5216_setting_window {
  Q_OBJECT
 public:
  explicit TfrmAnIO(QWidget* parent = nullptr);
  std::array<QDoubleSpinBox*, as5216_analog_outputs> outputs{};
  std::array<QLabel*, as5216_analog_inputs> inputs{};
  QPushButton *set_button = nullptr, *read_button = nullptr;
  void set_outputs();
  void read_inputs();
};

class TfrmEEprom : public as5216_setting_window {
  Q_OBJECT
 public:
  explicit TfrmEEprom(QWidget* parent = nullptr);
  QLabel *sensor_label = nullptr, *pixels_label = nullptr;
  std::array<QLineEdit*, 5> fit{};
  QLineEdit *start_pixel = nullptr, *stop_pixel = nullptr, *integration_time = nullptr, *averages = nullptr,
            *smoothing = nullptr;
  QPushButton *read_button = nullptr, *write_button = nullptr;
  // True when the configuration was read (the fields show it).
  bool read_eeprom();
  // True when the configuration was written.
  bool write_eeprom();

 protected:
  void device_changed() override { read_eeprom(); }

 private:
  DeviceConfigType config_;
  bool have_config_ = false;
};

void install_as5216_setting_windows();
