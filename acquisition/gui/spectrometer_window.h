#pragma once
// The spectrometer window: the measured spectrum's graph with the speed
// buttons "Measure Reflectance", "Measure Transmittance", "Measure Emission",
// "Measure Darkspectrum", "Measure Background", the timer LED, "Conf.",
// "Scan" and "Learn"; the menus Measurement, Show, Timer, Settings, Log,
// Stability check and HDR; and the status labels. Every action runs the
// window base's operation; the continuous-recording timer runs Timer2Timer.

#include <QTimer>
#include <functional>

#include "core/gui/command_table.h"
#include "spectra/gui/field_windows.h"

class Tmain;
class QLabel;

class Tv_spectrometer_window : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_spectrometer_window(Tmain& model);

  void refresh() override;

  // The speed buttons (ids toolbar.measure_reflectance, ...transmittance,
  // ...emission, ...dark, ...background, toolbar.timer, toolbar.conf,
  // toolbar.scan, toolbar.learn) and the menus Measurement, Show, Timer,
  // Settings, Log, Stability check and HDR, each entry with the id of its menu
  // and its name ("timer.on", "stability.active", "hdr.dark"). Scan and
  // Learn, whose captions follow the state, are kept at hand.
  QAction *scan_button = nullptr, *learn_button = nullptr;
  QLabel *dark_label = nullptr, *background_label = nullptr, *signal_label = nullptr, *stability_label = nullptr,
         *file_label = nullptr;
  QTimer recording;

 protected:
  // A driver's window changes the speed buttons before they are made (hides
  // some, renames or adds one), so that its table shows what the bar shows.
  using speed_button_change = std::function<void(command_table& rows)>;
  Tv_spectrometer_window(Tmain& model, const speed_button_change& change);

 private:
  void measure(void (Tmain::*operation)());
  void set_timer(bool on);
  void ask_float(const char* caption, const char* prompt, float& value, int width, int decimals);
  void ask_integer(const char* caption, const char* prompt, std::int32_t& value);
  void ask_interval();
  void show_sub(int which);
  bool scanning() const;
  bool learning() const;
  Tmain& m_;
};

// Adds the spectrometer window to the window factory (after the spectra
// windows, so it is asked before the plain spectrum window).
void install_acquisition_windows();
