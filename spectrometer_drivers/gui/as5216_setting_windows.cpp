/*
 * Builds three Qt dialogs that show and change the settings of one AS5216 spectrometer through the
 * entry points of its library. The base dialog owns the device box and the body widget; a derived
 * constructor fills the body, and the chosen handle is the box's item data. Showing a window
 * refills the box from the module table and then calls device_changed, so that the fields follow
 * the device. Each action looks up the library and the handle again, returns quietly when either
 * is missing, and passes every result through succeeded. The EEPROM window must read a
 * configuration before it can write one, because a write starts from the record last read.
 */
#include "spectrometer_drivers/gui/as5216_setting_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"

namespace {

// Seven significant digits, so the text can be rounder than the stored value: 0.12345678 becomes
// 0.1234568. write_eeprom compares with this same text to find out whether a coefficient was
// edited, so both places must use one format.
QString number_text(double v) { return QString::number(v, 'g', 7); }

}  // namespace

// ----- the common part -----

as5216_setting_window::as5216_setting_window(const QString& caption, QWidget* parent) : QDialog(parent) {
  // Makes only the frame: the derived constructors put their widgets into body. The device box
  // stays empty here and is filled when the window is shown, by which time the derived object is
  // complete and its own device_changed is the one called.
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Spectrometer:"), this));
  device_box = new QComboBox(this);
  device_box->setMinimumWidth(160);
  top->addWidget(device_box, 1);
  layout->addLayout(top);
  no_device_label = new QLabel(QStringLiteral("No AS5216 spectrometer is activated."), this);
  layout->addWidget(no_device_label);
  body = new QWidget(this);
  layout->addWidget(body, 1);
  // Serves a choice made in the box. update_devices blocks this signal while it refills the box
  // and does the same two steps itself.
  connect(device_box, &QComboBox::currentIndexChanged, this, [this] {
    body->setEnabled(handle() != avs_invalid_handle);
    if (handle() != avs_invalid_handle) device_changed();
  });
}

// Rebuilds the box from the module table and keeps the earlier choice if that spectrometer is
// still listed. The choice is remembered by its serial number text, which must be taken before the
// box is cleared.
void as5216_setting_window::update_devices() {
  const QString chosen = device_box->currentText();
  const avaspec_device_table& table = Tavsmain_qx_5216_multi::module_table();
  // Clearing and adding items changes the current index. Unblocked, that would call device_changed
  // in the middle of the refill, which for the EEPROM window means an extra read from a device
  // nobody chose.
  QSignalBlocker block(device_box);
  device_box->clear();
  // The loop is bounded by both the reported device count and the real size of the table, so a
  // count larger than the table reads nothing past its end.
  for (int k = 0; k < table.m_NrOfDevices && k < static_cast<int>(table.m_Device.size()); ++k) {
    const avaspec_device_record& d = table.m_Device[static_cast<std::size_t>(k)];
    if (d.avsDeviceHandle != avs_invalid_handle)
      device_box->addItem(QString::fromStdString(d.avsID.SerialNumber), d.avsDeviceHandle);
  }
  // When the earlier serial number is gone, the index stays where Qt put it on the first
  // insertion, at item 0.
  if (const int at = device_box->findText(chosen); at >= 0) device_box->setCurrentIndex(at);
  const bool any = device_box->count() > 0 && as5216_entry_points();
  no_device_label->setVisible(!any);
  body->setEnabled(any);
  // Called by hand because the blocked signal did not do it. It runs even if the same spectrometer
  // is still chosen, so each refill also renews what the fields show.
  if (any) device_changed();
}

// An empty box has index -1 and gives the invalid handle, as does a library that is not loaded.
// Callers can therefore test this one value before they use the device.
std::int32_t as5216_setting_window::handle() const {
  if (!as5216_entry_points() || device_box->currentIndex() < 0) return avs_invalid_handle;
  return device_box->currentData().toInt();
}

// Every result other than 0 counts as a failure, positive ones too. The caller only has to stop,
// since the user has already been told: a result of -2 from AVS_GetDigIn gives "AVS_GetDigIn
// failed (error -2)".
bool as5216_setting_window::succeeded(const char* call, std::int32_t result) const {
  if (result == 0) return true;
  user_interaction_service().show_message(windowTitle().toStdString(),
                                          std::string(call) + " failed (error " + std::to_string(result) + ")",
                                          message_kind::error);
  return false;
}

// The windows are kept between uses, so the list is refilled at each showing to pick up
// spectrometers activated or dropped in the meantime.
void as5216_setting_window::showEvent(QShowEvent* event) {
  update_devices();
  QDialog::showEvent(event);
}

// ----- digital I/O -----

TfrmDigIO::TfrmDigIO(QWidget* parent) : as5216_setting_window(QStringLiteral("AS5216 digital I/O"), parent) {
  auto* layout = new QHBoxLayout(body);
  auto* out_box = new QGroupBox(QStringLiteral("Digital outputs"), body);
  auto* out_grid = new QGridLayout(out_box);
  for (int i = 0; i < as5216_digital_outputs; ++i) {
    // The label counts from 1, while the index i passed to the library counts from 0. The boxes
    // fill columns of five: i = 7 is labelled DO8 and stands in row 2, column 1.
    outputs[static_cast<std::size_t>(i)] = new QCheckBox(QStringLiteral("DO%1").arg(i + 1), out_box);
    out_grid->addWidget(outputs[static_cast<std::size_t>(i)], i % 5, i / 5);
    // The toggled signal also comes from setChecked in code, not just from a click. Code that only
    // wants to show a state must block the box's signals first, or it would switch the output.
    connect(outputs[static_cast<std::size_t>(i)], &QCheckBox::toggled, this, [this, i](bool on) { set_output(i, on); });
  }
  layout->addWidget(out_box);
  auto* in_box = new QGroupBox(QStringLiteral("Digital inputs"), body);
  auto* in_form = new QFormLayout(in_box);
  for (int i = 0; i < as5216_digital_inputs; ++i) {
    inputs[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("-"), in_box);
    in_form->addRow(QStringLiteral("DI%1:").arg(i + 1), inputs[static_cast<std::size_t>(i)]);
  }
  read_button = new QPushButton(QStringLiteral("Read inputs"), in_box);
  in_form->addRow(read_button);
  connect(read_button, &QPushButton::clicked, this, &TfrmDigIO::read_inputs);
  layout->addWidget(in_box);
}

// Runs after the box has already changed its look. A successful call records the new state for
// this handle; a refused one turns the box back with its signals blocked, as the reversal would
// otherwise send a second command.
void TfrmDigIO::set_output(int port, bool on) {
  avaspec_library* lib = as5216_entry_points();
  if (!lib || handle() == avs_invalid_handle) return;
  if (succeeded("AVS_SetDigOut", lib->AVS_SetDigOut(handle(), static_cast<std::uint8_t>(port), on ? 1 : 0))) {
    set_outputs_[handle()][static_cast<std::size_t>(port)] = on;
    return;
  }
  // The output stays as it was.
  QSignalBlocker block(outputs[static_cast<std::size_t>(port)]);
  outputs[static_cast<std::size_t>(port)]->setChecked(!on);
}

void TfrmDigIO::device_changed() {
  // The outputs cannot be read back: the boxes show what this window set.
  const std::array<bool, as5216_digital_outputs>& set = set_outputs_[handle()];
  // A handle met for the first time gets a new map entry with all outputs false, so its boxes
  // start unchecked. Blocking each box keeps this display from sending AVS_SetDigOut to the newly
  // chosen spectrometer.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    QSignalBlocker block(outputs[i]);
    outputs[i]->setChecked(set[i]);
  }
}

// Stops at the first refused port, so that a dead connection gives one message and not one per
// input. The labels before that port then hold new values and the later ones keep their old text.
void TfrmDigIO::read_inputs() {
  avaspec_library* lib = as5216_entry_points();
  if (!lib || handle() == avs_invalid_handle) return;
  for (int i = 0; i < as5216_digital_inputs; ++i) {
    std::uint8_t value = 0;
    if (!succeeded("AVS_GetDigIn", lib->AVS_GetDigIn(handle(), static_cast<std::uint8_t>(i), value))) return;
    inputs[static_cast<std::size_t>(i)]->setText(QString::number(value ? 1 : 0));
  }
}

// ----- analog I/O -----

TfrmAnIO::TfrmAnIO(QWidget* parent) : as5216_setting_window(QStringLiteral("AS5216 analog I/O"), parent) {
  auto* layout = new QHBoxLayout(body);
  auto* out_box = new QGroupBox(QStringLiteral("Analog outputs"), body);
  auto* out_form = new QFormLayout(out_box);
  for (int i = 0; i < as5216_analog_outputs; ++i) {
    auto* spin = new QDoubleSpinBox(out_box);
    // The spin box itself keeps the value between 0 and the maximum voltage, which is why
    // set_outputs passes it on without a check of its own.
    spin->setRange(0.0, as5216_analog_output_max_volts);
    spin->setDecimals(3);
    spin->setSingleStep(0.1);
    spin->setSuffix(QStringLiteral(" V"));
    outputs[static_cast<std::size_t>(i)] = spin;
    out_form->addRow(QStringLiteral("AO%1:").arg(i + 1), spin);
  }
  set_button = new QPushButton(QStringLiteral("Set outputs"), out_box);
  out_form->addRow(set_button);
  connect(set_button, &QPushButton::clicked, this, &TfrmAnIO::set_outputs);
  layout->addWidget(out_box);
  auto* in_box = new QGroupBox(QStringLiteral("Analog inputs"), body);
  auto* in_form = new QFormLayout(in_box);
  for (int i = 0; i < as5216_analog_inputs; ++i) {
    inputs[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("-"), in_box);
    in_form->addRow(QStringLiteral("AI%1:").arg(i + 1), inputs[static_cast<std::size_t>(i)]);
  }
  read_button = new QPushButton(QStringLiteral("Read inputs"), in_box);
  in_form->addRow(read_button);
  connect(read_button, &QPushButton::clicked, this, &TfrmAnIO::read_inputs);
  layout->addWidget(in_box);
}

// Sends every output in port order, changed or not. After a refusal the rest are not sent, while
// the outputs before it keep their new voltage. Nothing is sent by editing a box or by choosing
// another spectrometer.
void TfrmAnIO::set_outputs() {
  avaspec_library* lib = as5216_entry_points();
  if (!lib || handle() == avs_invalid_handle) return;
  for (int i = 0; i < as5216_analog_outputs; ++i) {
    const float volts = static_cast<float>(outputs[static_cast<std::size_t>(i)]->value());
    if (!succeeded("AVS_SetAnalogOut", lib->AVS_SetAnalogOut(handle(), static_cast<std::uint8_t>(i), volts))) return;
  }
}

void TfrmAnIO::read_inputs() {
  avaspec_library* lib = as5216_entry_points();
  if (!lib || handle() == avs_invalid_handle) return;
  for (int i = 0; i < as5216_analog_inputs; ++i) {
    float value = 0.0f;
    if (!succeeded("AVS_GetAnalogIn", lib->AVS_GetAnalogIn(handle(), static_cast<std::uint8_t>(i), value))) return;
    inputs[static_cast<std::size_t>(i)]->setText(QString::number(static_cast<double>(value), 'f', 3) + " V");
  }
}

// ----- EEPROM -----

TfrmEEprom::TfrmEEprom(QWidget* parent) : as5216_setting_window(QStringLiteral("AS5216 EEPROM"), parent) {
  auto* layout = new QVBoxLayout(body);
  auto* detector = new QGroupBox(QStringLiteral("Detector"), body);
  auto* detector_form = new QFormLayout(detector);
  sensor_label = new QLabel(QStringLiteral("-"), detector);
  pixels_label = new QLabel(QStringLiteral("-"), detector);
  detector_form->addRow(QStringLiteral("Sensor type:"), sensor_label);
  detector_form->addRow(QStringLiteral("Pixels:"), pixels_label);
  layout->addWidget(detector);
  auto* fit_box = new QGroupBox(QStringLiteral("Wavelength calibration: lambda = a0 + a1 p + a2 p^2 + a3 p^3 + a4 p^4 [nm]"), body);
  auto* fit_form = new QFormLayout(fit_box);
  for (std::size_t i = 0; i < fit.size(); ++i) {
    fit[i] = new QLineEdit(fit_box);
    fit_form->addRow(QStringLiteral("a%1:").arg(i), fit[i]);
  }
  layout->addWidget(fit_box);
  auto* standalone = new QGroupBox(QStringLiteral("Stand-alone measurement"), body);
  auto* standalone_form = new QFormLayout(standalone);
  start_pixel = new QLineEdit(standalone);
  stop_pixel = new QLineEdit(standalone);
  integration_time = new QLineEdit(standalone);
  averages = new QLineEdit(standalone);
  smoothing = new QLineEdit(standalone);
  standalone_form->addRow(QStringLiteral("Start pixel:"), start_pixel);
  standalone_form->addRow(QStringLiteral("Stop pixel:"), stop_pixel);
  standalone_form->addRow(QStringLiteral("Integration time [ms]:"), integration_time);
  standalone_form->addRow(QStringLiteral("Averages:"), averages);
  standalone_form->addRow(QStringLiteral("Smoothing pixels:"), smoothing);
  layout->addWidget(standalone);
  auto* buttons = new QHBoxLayout;
  read_button = new QPushButton(QStringLiteral("Read"), body);
  write_button = new QPushButton(QStringLiteral("Write"), body);
  buttons->addStretch(1);
  buttons->addWidget(read_button);
  buttons->addWidget(write_button);
  layout->addLayout(buttons);
  // The lambdas drop the bool result; both methods report failed calls to the user themselves.
  connect(read_button, &QPushButton::clicked, this, [this] { read_eeprom(); });
  connect(write_button, &QPushButton::clicked, this, [this] { write_eeprom(); });
}

bool TfrmEEprom::read_eeprom() {
  avaspec_library* lib = as5216_entry_points();
  // Invalidated before anything can fail. If the read for a newly chosen spectrometer is refused,
  // the record of the previous one must not remain writable, or its configuration could go into
  // the wrong device.
  have_config_ = false;
  write_button->setEnabled(false);
  if (!lib || handle() == avs_invalid_handle) return false;
  DeviceConfigType c;
  std::uint32_t required = 0;
  if (!succeeded("AVS_GetParameter",
                 lib->AVS_GetParameter(handle(), static_cast<std::uint32_t>(avs_device_config_size), required, &c)))
    return false;
  // The answer arrives in a local record and is taken over only after success. It serves as the
  // base of the next write and as the reference for finding edited coefficients.
  config_ = c;
  have_config_ = true;
  write_button->setEnabled(true);
  sensor_label->setText(QString::number(c.m_SensorType) + "  " +
                        QString::fromStdString(avaspec_detector_name(c.m_SensorType)));
  pixels_label->setText(QString::number(c.m_NrPixels));
  for (std::size_t i = 0; i < fit.size(); ++i) fit[i]->setText(number_text(c.m_aFit[i]));
  start_pixel->setText(QString::number(c.m_StartPixel));
  stop_pixel->setText(QString::number(c.m_StopPixel));
  integration_time->setText(number_text(c.m_IntegrationTime));
  averages->setText(QString::number(c.m_NrAverages));
  smoothing->setText(QString::number(c.m_SmoothPix));
  return true;
}

// Works on a copy of the record read, checks all fields, asks the user, and only then calls the
// library. Any early return leaves both config_ and the EEPROM unchanged.
bool TfrmEEprom::write_eeprom() {
  avaspec_library* lib = as5216_entry_points();
  if (!lib || handle() == avs_invalid_handle || !have_config_) return false;
  // The fields, each checked; the other fields of the record stay as read.
  DeviceConfigType c = config_;
  std::string refused;
  // Parsing an unedited text back would lose digits: a stored 0.12345678 is shown as 0.1234568 and
  // would be written so. The loop ends at the first bad coefficient, and refused then holds its
  // name, such as "a2".
  for (std::size_t i = 0; i < fit.size() && refused.empty(); ++i) {
    // A coefficient whose text was not edited keeps its stored value exactly.
    if (fit[i]->text() == number_text(config_.m_aFit[i])) continue;
    float v = 0.0f;
    if (!number_from_string(trim(fit[i]->text().toStdString()), v)) refused = "a" + std::to_string(i);
    c.m_aFit[i] = v;
  }
  std::int32_t start = 0, stop = 0, n = 0, smooth = 0;
  float time = 0.0f;
  // Each check runs only while nothing has been refused, so the message names the first bad field.
  // Pixels count from 0: with 2048 pixels the start may be 0 to 2047.
  if (refused.empty() && (!integer_from_string(trim(start_pixel->text().toStdString()), start) || start < 0 ||
                          start >= c.m_NrPixels))
    refused = "Start pixel";
  // Needs the start value parsed just above. Stop may equal start, which leaves a range of one
  // pixel.
  if (refused.empty() && (!integer_from_string(trim(stop_pixel->text().toStdString()), stop) || stop < start ||
                          stop >= c.m_NrPixels))
    refused = "Stop pixel";
  // Written as a negated comparison so that a NaN is refused too; time <= 0 would let it pass.
  if (refused.empty() && (!number_from_string(trim(integration_time->text().toStdString()), time) || !(time > 0.0f)))
    refused = "Integration time";
  if (refused.empty() && (!integer_from_string(trim(averages->text().toStdString()), n) || n < 1))
    refused = "Averages";
  // The limit is half the detector in integer division, 1024 for 2048 pixels; 0 is accepted.
  if (refused.empty() && (!integer_from_string(trim(smoothing->text().toStdString()), smooth) || smooth < 0 ||
                          smooth > c.m_NrPixels / 2))
    refused = "Smoothing pixels";
  if (!refused.empty()) {
    user_interaction_service().show_message(windowTitle().toStdString(),
                                            refused + ": this value is not accepted. Nothing was written.",
                                            message_kind::error);
    return false;
  }
  // The conversions to unsigned types come after the checks, which have ruled out negative values.
  c.m_StartPixel = static_cast<std::uint16_t>(start);
  c.m_StopPixel = static_cast<std::uint16_t>(stop);
  c.m_IntegrationTime = time;
  c.m_NrAverages = static_cast<std::uint32_t>(n);
  c.m_SmoothPix = static_cast<std::uint16_t>(smooth);
  if (!user_interaction_service().confirm(windowTitle().toStdString(),
                                          "Write these settings into the EEPROM of spectrometer " +
                                              device_box->currentText().toStdString() + "?",
                                          false))
    return false;
  if (!succeeded("AVS_SetParameter", lib->AVS_SetParameter(handle(), c))) return false;
  // Updated only after the library accepted the record, so the next write compares and starts from
  // what was last written.
  config_ = c;
  return true;
}

// Stores the function that other code calls to open a window, so that code needs no knowledge of
// these classes.
void install_as5216_setting_windows() {
  // One window of each kind for the program's run, made on first need.
  as5216_setting_window_opener() = [](as5216_setting which) {
    // A QPointer becomes null when its window is deleted, so the next request makes a new window
    // and does not use a dangling pointer.
    static QPointer<TfrmDigIO> dig_io;
    static QPointer<TfrmAnIO> an_io;
    static QPointer<TfrmEEprom> eeprom;
    as5216_setting_window* w = nullptr;
    switch (which) {
      case as5216_setting::digital_io:
        if (!dig_io) dig_io = new TfrmDigIO;
        w = dig_io;
        break;
      case as5216_setting::analog_io:
        if (!an_io) an_io = new TfrmAnIO;
        w = an_io;
        break;
      case as5216_setting::eeprom:
        if (!eeprom) eeprom = new TfrmEEprom;
        w = eeprom;
        break;
    }
    // Showing a hidden window triggers showEvent and with it the refill of the device box. For a
    // window that is already visible, show does nothing and raise brings it to the front.
    w->show();
    w->raise();
  };
}
