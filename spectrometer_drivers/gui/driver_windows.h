#pragma once
// The windows of the spectrometer driver families, each a spectrometer (or
// spectrum) window with the family's own controls:
//   Ocean: the panel labels (controller, spectrometer, serial number,
//     temperature, overexposure), "Workbook" / "Export original wavelength"
//     and the parameter dialog "Tocean_parameter_dialog";
//   OmniDriver: in addition the button "Search spectrometers" and the list
//     of the spectrometers found;
//   tec5 controllers: per channel the buttons "Sample", "Reference", "Dark",
//     "Correction", "Int. time" and "Averaging", the button "Setup" and the
//     menu entries "Set channel assignment i";
//   MiniScan: the menu "Connection parameters" (the customer-1 window also
//     "Mirror reflectance");
//   Minolta: "Initialize" and "Communication", "log transfer data";
//   webcam: the Y offset with its up-down buttons and "Set", and the menu
//     "Camera", which shows the camera window (camera list, "Run video" and
//     the current frame with the row read marked).
// Every control runs the model's own operation. The menu entries and buttons
// come from the window's command table, by id: workbook.export_original_
// wavelength, toolbar.search_spectrometers, options.channel_assignment_<i>,
// options.graphics_options, options.connection_parameters,
// options.mirror_reflectance, toolbar.initialize (Minolta's "Communication"
// is toolbar.conf), options.log_transfer_data, toolbar.row_up,
// toolbar.row_down, toolbar.row_set and camera.
//
// install_driver_windows() adds their creators to the window factory (call
// after install_acquisition_windows(), so that they are asked first) and
// installs the Ocean parameter dialog.

#include <QDialog>
#include <memory>

#include "spectrometer_drivers/webcam_spectrometer.h"

#include "acquisition/gui/spectrometer_window.h"
#include "spectra/spectrum.h"
#include "spectra/gui/y_field_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Tocean_main;
class Tocean_omni_spectrometer;
class Ttec5_spectrometer_controller;
class Tminiscan_data;
class Tminiscan_special1;
class Tminolta_main;
class Tpublic_lab_diy_spectrometer;
class Tcamera_control;
namespace zamp_video {
class frame_source;
}

// The Ocean parameter dialog.
class Tocean_parameter_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tocean_parameter_dialog(QWidget* parent = nullptr);
  QLineEdit *int_time_editor = nullptr, *averaging_editor = nullptr, *scan_editor = nullptr,
            *serial_number_edit = nullptr, *pixel_editor = nullptr;
  QComboBox *port_selector = nullptr, *baudrate_selector = nullptr;
  QCheckBox *channel_a = nullptr, *channel_b = nullptr, *fan_edit = nullptr, *cooler_edit = nullptr,
            *high_gain_edit = nullptr;
};

class Tv_ocean_window : public Tv_spectrometer_window {
  Q_OBJECT
 public:
  explicit Tv_ocean_window(Tocean_main& model);
  void refresh() override;
  QLabel *adc_label = nullptr, *spectrometer_label = nullptr, *serial_number_label = nullptr,
         *temperature_label = nullptr, *overexposed_label = nullptr;

 protected:
  QToolBar* panel = nullptr;

 private:
  Tocean_main& ocean_;
};

class Tv_ocean_omni_window : public Tv_ocean_window {
  Q_OBJECT
 public:
  explicit Tv_ocean_omni_window(Tocean_omni_spectrometer& model);
  void refresh() override;
  QListWidget* spectrometer_ids = nullptr;

 private:
  Tocean_omni_spectrometer& omni_;
};

class Tv_tec5_controller_window : public y_field_window<Tgeneric_y_field> {
  Q_OBJECT
 public:
  explicit Tv_tec5_controller_window(Ttec5_spectrometer_controller& model);
  // The buttons of channel i (1 ..): Sample, Reference, Dark, Correction, Int. time, Averaging.
  QPushButton* channel_button(int channel, int which) const;
  QPushButton* setup_button = nullptr;

 private:
  void after(const std::function<void()>& action);
  Ttec5_spectrometer_controller& controller_;
  std::vector<std::vector<QPushButton*>> buttons_;
};

class Tv_miniscan_window : public y_field_window<Tgeneric_y_field> {
  Q_OBJECT
 public:
  explicit Tv_miniscan_window(Tminiscan_data& model);
};

class Tv_minolta_window : public Tv_spectrometer_window {
  Q_OBJECT
 public:
  explicit Tv_minolta_window(Tminolta_main& model);
};

// The camera window of the webcam spectrometer.
class Tcamera_control_window : public QDialog {
  Q_OBJECT
 public:
  Tcamera_control_window(Tpublic_lab_diy_spectrometer& model, QWidget* parent);
  void refresh();
  QComboBox* ComboBox_Cams = nullptr;
  QPushButton* SpeedButton_RunVideo = nullptr;
  QLabel* frame_video1 = nullptr;

 private:
  Tpublic_lab_diy_spectrometer& model_;
};

class Tv_public_lab_window : public Tv_spectrometer_window {
  Q_OBJECT
 public:
  explicit Tv_public_lab_window(Tpublic_lab_diy_spectrometer& model);
  void refresh() override;
  QLabel* y_offset_label = nullptr;
  Tcamera_control_window* camera_window() const { return camera_; }
  void show_camera();

 private:
  Tpublic_lab_diy_spectrometer& webcam_;
  Tcamera_control_window* camera_ = nullptr;
};

// The webcam spectrometer's frames from a camera source of the camera
// device (the machine's cameras through Qt Multimedia, or a clip in tests),
// as 0xRRGGBB pixels.
class qt_webcam_frame_source : public frame_source {
 public:
  explicit qt_webcam_frame_source(std::unique_ptr<zamp_video::frame_source> inner);
  std::vector<std::string> cameras() override;
  bool start(const std::string& camera) override;
  bool grab(video_frame& frame) override;

 private:
  std::unique_ptr<zamp_video::frame_source> inner_;
};

// The omt spectrometer's parameters: device, integration time, averaging.
class Tomt_parameters : public QDialog {
  Q_OBJECT
 public:
  explicit Tomt_parameters(QWidget* parent = nullptr);
  QLineEdit *device_id_edit = nullptr, *integration_time_edit = nullptr, *averaging_edit = nullptr;
};

void install_driver_windows();
