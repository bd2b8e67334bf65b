#pragma once
// The spectrometer window: the measured spectrum's graph with the speed
// buttons "Measure Reflectance", "Measure Transmittance", "Measure Emission",
// "Measure Darkspectrum", "Measure Background", the timer LED, "Conf.",
// "Scan" and "Learn"; the menus Measurement, Show, Timer, Settings, Log,
// Stability check and HDR; and the status labels. Every action runs the
// window base's operation; the continuous-recording timer runs Timer2Timer.

#include <QTimer>

#include "spectra/gui/field_windows.h"

class Tmain;
class QLabel;

class Tv_spectrometer_window : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_spectrometer_window(Tmain& model);

  void refresh() override;

  QAction *reflectance_button = nullptr, *transmittance_button = nullptr, *emission_button = nullptr,
          *dark_button = nullptr, *background_button = nullptr, *led_button = nullptr, *conf_button = nullptr,
          *scan_button = nullptr, *learn_button = nullptr;
  QMenu *Measurement1 = nullptr, *Show1 = nullptr, *Timer1 = nullptr, *Settings1 = nullptr, *Log1 = nullptr,
        *Stability1 = nullptr, *Hdr1 = nullptr;
  QAction *timer_reflectance = nullptr, *timer_transmittance = nullptr, *timer_emission = nullptr,
          *export_to_file = nullptr, *increment_filename = nullptr, *log_dark = nullptr, *log_background = nullptr,
          *log_sample = nullptr, *nonlinearity = nullptr, *dynamic_dark = nullptr, *stability_active = nullptr;
  QLabel *dark_label = nullptr, *background_label = nullptr, *signal_label = nullptr, *stability_label = nullptr,
         *file_label = nullptr;
  QTimer recording;

 private:
  void measure(void (Tmain::*operation)());
  void set_timer(bool on);
  void ask_float(const char* caption, const char* prompt, float& value, int width, int decimals);
  void ask_integer(const char* caption, const char* prompt, std::int32_t& value);
  void ask_interval();
  void show_sub(int which);
  Tmain& m_;
};

// Adds the spectrometer window to the window factory (after the spectra
// windows, so it is asked before the plain spectrum window).
void install_acquisition_windows();
