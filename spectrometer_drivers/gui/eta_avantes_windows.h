#pragma once
// Windows and dialogs of the ETA-Optik devices, the "Avantes Vis" device and
// the Avantes Vis/NIR pair:
//   ETA: the parameter dialog "ETA Optik spectrometer parameters" (the
//     spec32 form with controller, detector and baud rate; the specdrv form
//     with serial number and port kind) and the window's "Workbook" menu
//     entry "Export last raw data";
//   Avantes Vis: the menu "Parameters", which shows the parameter form
//     "Avantes spectrometer configuration" (integration time, scans, pixel,
//     counts and wavelength per channel, the master spectrum's chart with
//     saturated stretches in red, the spectrum as text, "&Exit" and
//     "&Configure Hardware"), and the hardware dialog "Configure
//     Spectrometer" with its pages "Hardware Settings" and "Channel Settings";
//   Vis/NIR: the dialog "Avantes Vis/Nir parameters".
// Every control runs the model's own operation.

#include <QDialog>
#include <QWidget>

#include "acquisition/gui/spectrometer_window.h"
#include "core/gui/basic_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Teta_main;
class Tavantes_parameters;
class Tavantes_spectrometer;
class TAVS_HardwareF;

// ----- ETA -----

class Teta_parameter_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Teta_parameter_dialog(bool specdrv, QWidget* parent = nullptr);
  QComboBox *controller_selector = nullptr, *detector_selector = nullptr, *port_selector = nullptr,
            *baudrate_selector = nullptr;
  QLineEdit *spectrum_averaging_editor = nullptr, *scan_averaging_editor = nullptr, *int_time_editor = nullptr,
            *scattering_editor = nullptr, *serial_number_edit = nullptr;
};

class Tv_eta_window : public Tv_spectrometer_window {
  Q_OBJECT
 public:
  explicit Tv_eta_window(Teta_main& model);
};

// ----- Avantes Vis (as161) -----

class as161_chart : public QWidget {
 public:
  explicit as161_chart(Tavantes_parameters& form, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {520, 240}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Tavantes_parameters& form_;
};

class Tv_avantes_parameters_window : public QWidget {
  Q_OBJECT
 public:
  explicit Tv_avantes_parameters_window(Tavantes_parameters& form, QWidget* parent = nullptr);
  void refresh();
  QLineEdit *edtInttime = nullptr, *edtAvg = nullptr, *edtPixnr = nullptr, *edtDLL = nullptr;
  QLineEdit* counts_fields[8] = {};
  QLineEdit* wavelength_fields[8] = {};
  QPushButton *btnMeasure1x = nullptr, *Button1 = nullptr;
  QLabel* lblSaturated = nullptr;
  QPlainTextEdit* spectrum_table = nullptr;
  as161_chart* Chart1 = nullptr;

 private:
  Tavantes_parameters& form_;
};

class Tv_AVS_HardwareF : public QDialog {
  Q_OBJECT
 public:
  explicit Tv_AVS_HardwareF(TAVS_HardwareF& model, QWidget* parent = nullptr);
  void refresh();
  QTabWidget* PageControlHardWare = nullptr;
  QLineEdit *EditNrOfChan = nullptr, *EditNrOfPix = nullptr, *edtDetectorName = nullptr;
  QRadioButton* RadioGroupWLChan[8] = {};
  QLineEdit *Editx1 = nullptr, *Editx2 = nullptr, *Editx3 = nullptr, *Editx4 = nullptr, *EditI = nullptr,
            *EditG = nullptr, *EditO = nullptr, *EditSP = nullptr, *EditEP = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void leave(QLineEdit* edit, std::string& text, void (TAVS_HardwareF::*handler)());
  TAVS_HardwareF& model_;
};

class Tv_avantes_vis_window : public Tv_spectrometer_window {
  Q_OBJECT
 public:
  explicit Tv_avantes_vis_window(Tavantes_spectrometer& model);
  Tv_avantes_parameters_window* parameter_form() const { return form_window_; }
  void show_parameter_form();

 private:
  Tavantes_spectrometer& vis_;
  Tv_avantes_parameters_window* form_window_ = nullptr;
};

// ----- Avantes Vis/NIR -----

class Tavantes_vis_nir_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tavantes_vis_nir_dialog(QWidget* parent = nullptr);
  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;
  QLineEdit *wl_min = nullptr, *wl_max = nullptr, *np = nullptr, *it_vis = nullptr, *avg_vis = nullptr,
            *it_nir = nullptr, *avg_nir = nullptr, *scans = nullptr, *wl_transition = nullptr, *time_out_ms = nullptr,
            *time_out_repetitions = nullptr;
  float my_wl_min = 0, my_wl_max = 0, my_it_vis = 0, my_it_nir = 0, my_transition_wl = 0;
  std::int32_t my_np = 0, my_avg_vis = 1, my_avg_nir = 1, my_scans = 1, my_time_out_ms = 100,
               my_time_out_repetitions = 50;
};

// Adds the windows to the window factory and installs the dialogs (called
// by install_driver_windows).
void install_eta_avantes_windows();
