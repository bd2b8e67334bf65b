#include "acquisition/gui/spectrometer_window.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "acquisition/gui/peripheral_window.h"
#include "acquisition/gui/qt_frame_sources.h"
#include "acquisition/spectrometer_window_base.h"
#include "core/asked_numbers.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

Tv_spectrometer_window::Tv_spectrometer_window(Tmain& model) : Tv_generic_field(model, model), m_(model) {
  // The speed buttons on a row of their own under the window's tool bar.
  addToolBarBreak();
  QToolBar* speed = addToolBar(QStringLiteral("Measurement"));
  reflectance_button = speed->addAction(QStringLiteral("Measure Reflectance"), this, [this] { measure(&Tmain::ReflectanceClick); });
  transmittance_button =
      speed->addAction(QStringLiteral("Measure Transmittance"), this, [this] { measure(&Tmain::TransmittanceClick); });
  emission_button = speed->addAction(QStringLiteral("Measure Emission"), this, [this] { measure(&Tmain::EmissionClick); });
  dark_button = speed->addAction(QStringLiteral("Measure Darkspectrum"), this, [this] { measure(&Tmain::DarkSpectrumClick); });
  background_button =
      speed->addAction(QStringLiteral("Measure Background"), this, [this] { measure(&Tmain::BackgroundClick); });
  led_button = speed->addAction(QStringLiteral("Timer"), this, [this] { set_timer(!m_.timer_enabled); });
  led_button->setCheckable(true);
  conf_button = speed->addAction(QStringLiteral("Conf."), this, [this] {
    m_.edit_parameters();
    refresh();
  });
  scan_button = speed->addAction(QStringLiteral("Scan"), this, [this] {
    if (scan_button->text() == QStringLiteral("Stop")) m_.stop_scan(); else m_.start_scan();
    set_timer(m_.timer_enabled);
  });
  learn_button = speed->addAction(QStringLiteral("Learn"), this, [this] {
    if (learn_button->text() == QStringLiteral("Stop")) m_.stop_learn(); else m_.start_learn();
    set_timer(m_.timer_enabled);
  });

  QAction* before = menus_insert_point();
  Measurement1 = new QMenu(QStringLiteral("&Measurement"), this);
  menuBar()->insertMenu(before, Measurement1);
  Measurement1->addAction(QStringLiteral("Reflectance"), this, [this] { measure(&Tmain::ReflectanceClick); });
  Measurement1->addAction(QStringLiteral("Transmittance"), this, [this] { measure(&Tmain::TransmittanceClick); });
  Measurement1->addAction(QStringLiteral("Emission"), this, [this] { measure(&Tmain::EmissionClick); });
  Measurement1->addAction(QStringLiteral("Dark spectrum"), this, [this] { measure(&Tmain::DarkSpectrumClick); });
  Measurement1->addAction(QStringLiteral("Background"), this, [this] { measure(&Tmain::BackgroundClick); });

  Show1 = new QMenu(QStringLiteral("&Show"), this);
  menuBar()->insertMenu(before, Show1);
  Show1->addAction(QStringLiteral("Dark spectrum"), this, [this] { show_sub(0); });
  Show1->addAction(QStringLiteral("Background spectrum"), this, [this] { show_sub(1); });
  Show1->addAction(QStringLiteral("Correction spectrum"), this, [this] { show_sub(2); });
  Show1->addAction(QStringLiteral("Raw spectrum"), this, [this] { show_sub(3); });
  Show1->addAction(QStringLiteral("Parameters"), this, [this] { m_.edit_parameters(); refresh(); });

  Timer1 = new QMenu(QStringLiteral("&Timer"), this);
  menuBar()->insertMenu(before, Timer1);
  Timer1->addAction(QStringLiteral("On"), this, [this] { set_timer(true); });
  Timer1->addAction(QStringLiteral("Off"), this, [this] { set_timer(false); });
  Timer1->addAction(QStringLiteral("Interval"), this, [this] { ask_interval(); });
  Timer1->addSeparator();
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const auto radio = [&](const char* text, bool on, auto setter) {
    QAction* a = Timer1->addAction(QString::fromUtf8(text));
    a->setCheckable(true);
    a->setChecked(on);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, setter] {
      m_.timer_reflectance = m_.timer_transmittance = m_.timer_emission = false;
      setter();
    });
    return a;
  };
  timer_reflectance = radio("Reflectance", m_.timer_reflectance, [this] { m_.timer_reflectance = true; });
  timer_transmittance = radio("Transmittance", m_.timer_transmittance, [this] { m_.timer_transmittance = true; });
  timer_emission = radio("Emission", m_.timer_emission, [this] { m_.timer_emission = true; });
  Timer1->addSeparator();
  const auto toggle = [&](QMenu* menu, const char* text, bool& flag) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setCheckable(true);
    a->setChecked(flag);
    connect(a, &QAction::toggled, this, [&flag](bool on) { flag = on; });
    return a;
  };
  export_to_file = toggle(Timer1, "Export to file", m_.export_to_file);
  increment_filename = toggle(Timer1, "Increment filename", m_.increment_filename);

  Settings1 = new QMenu(QStringLiteral("S&ettings"), this);
  menuBar()->insertMenu(before, Settings1);
  Settings1->addAction(QStringLiteral("Overload threshold"), this, [this] {
    ask_float("Overload threshold", "Set threshold for overload warning: ", m_.overload_threshold, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Check range: Minimum"), this, [this] {
    ask_float("Signal check: Spectral interval", "Set minimum of spectral interval for signal check: ",
              m_.check_range_minimum, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Check range: Maximum"), this, [this] {
    ask_float("Signal check: Spectral interval", "Set maximum of spectral interval for signal check: ",
              m_.check_range_maximum, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Dark signal: Tolerated average value minimum"), this, [this] {
    ask_float("Signal check: Dark spectrum", "Set minimum of tolerated dark signal average: ",
              m_.tolerated_dark_average_minimum, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Dark signal: Tolerated average value maximum"), this, [this] {
    ask_float("Signal check: Dark spectrum", "Set maximum of tolerated dark signal average: ",
              m_.tolerated_dark_average_maximum, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Background signal: Tolerated average value minimum"), this, [this] {
    ask_float("Signal check: Background spectrum", "Set minimum of tolerated background signal average: ",
              m_.tolerated_background_average_minimum, 10, 2);
  });
  Settings1->addAction(QStringLiteral("Background signal: Tolerated average value maximum"), this, [this] {
    ask_float("Signal check: Background spectrum", "Set maximum of tolerated background signal average: ",
              m_.tolerated_background_average_maximum, 10, 2);
  });
  QMenu* coefficients = Settings1->addMenu(QStringLiteral("Nonlinearity coefficients"));
  coefficients->addAction(QStringLiteral("1"), this, [this] {
    ask_float("Nonlinearity correction", "Coefficient 1: ", m_.nonlinearity_coefficient_1, 12, 8);
  });
  coefficients->addAction(QStringLiteral("2"), this, [this] {
    ask_float("Nonlinearity correction", "Coefficient 2: ", m_.nonlinearity_coefficient_2, 12, 8);
  });
  coefficients->addAction(QStringLiteral("3"), this, [this] {
    ask_float("Nonlinearity correction", "Coefficient 3: ", m_.nonlinearity_coefficient_3, 12, 8);
  });
  nonlinearity = toggle(Settings1, "Apply nonlinearity correction", m_.apply_nonlinearity_correction);
  dynamic_dark = toggle(Settings1, "Dynamic dark signal correction", m_.dynamic_dark_correction);
  QMenu* dark_parameters = Settings1->addMenu(QStringLiteral("Dynamic dark correction parameters"));
  dark_parameters->addAction(QStringLiteral("Center point"), this, [this] {
    ask_integer("Dynamic dark correction", "Center point: ", m_.dark_signal_correction_center_point);
  });
  dark_parameters->addAction(QStringLiteral("Range"), this, [this] {
    ask_integer("Dynamic dark correction", "Range: ", m_.dark_signal_correction_range);
  });

  Log1 = new QMenu(QStringLiteral("&Log"), this);
  menuBar()->insertMenu(before, Log1);
  log_dark = toggle(Log1, "Dark signal", m_.log_dark_signal);
  log_background = toggle(Log1, "Background signal", m_.log_background_signal);
  log_sample = toggle(Log1, "Sample signal", m_.log_sample_signal);

  Stability1 = new QMenu(QStringLiteral("Stability &check"), this);
  menuBar()->insertMenu(before, Stability1);
  stability_active = Stability1->addAction(QStringLiteral("Active"));
  stability_active->setCheckable(true);
  connect(stability_active, &QAction::triggered, this, [this](bool on) {
    m_.stability_check = on;
    if (on) m_.initialize_ring_buffer();
    m_.update_stability_check_settings();
    refresh();
  });
  Stability1->addAction(QStringLiteral("Number of required stable spectra"), this, [this] { m_.ring_buffer->buffer_size_dialog(); });
  Stability1->addAction(QStringLiteral("Tolerated deviation percentage"), this,
                        [this] { m_.ring_buffer->tolerated_deviation_dialog(); });
  Stability1->addAction(QStringLiteral("Show pixel ranges"), this, [this] { m_.ring_buffer->show_pixel_ranges(); });
  Stability1->addAction(QStringLiteral("Show average vectors"), this, [this] { m_.ring_buffer->show_average_vectors(); });
  Stability1->addAction(QStringLiteral("Set number of floating background spectra"), this,
                        [this] { m_.ring_buffer->floating_background_dialog(); });

  Hdr1 = new QMenu(QStringLiteral("&HDR"), this);
  menuBar()->insertMenu(before, Hdr1);
  Hdr1->addAction(QStringLiteral("HDR dark"), this, [this] { measure(&Tmain::hdr_dark_all); });
  Hdr1->addAction(QStringLiteral("HDR reference"), this, [this] { measure(&Tmain::hdr_reference_all); });
  Hdr1->addAction(QStringLiteral("HDR sample"), this, [this] { measure(&Tmain::hdr_sample_all); });

  dark_label = new QLabel(this);
  background_label = new QLabel(this);
  signal_label = new QLabel(this);
  stability_label = new QLabel(this);
  file_label = new QLabel(this);
  for (QLabel* l : {file_label, stability_label, dark_label, background_label, signal_label}) statusBar()->addWidget(l);

  recording.setInterval(m_.timer_interval);
  connect(&recording, &QTimer::timeout, this, [this] {
    m_.Timer2Timer();
    refresh();
  });
  refresh();
}

void Tv_spectrometer_window::refresh() {
  Tv_generic_field::refresh();
  if (!dark_label) return;
  dark_label->setText(QString::fromStdString(m_.dark_label));
  background_label->setText(QString::fromStdString(m_.background_label));
  signal_label->setText(QString::fromStdString(m_.signal_label));
  stability_label->setText(QString::fromStdString(m_.stability_label));
  file_label->setText(QString::fromStdString(m_.last_file_label));
  led_button->setChecked(m_.timer_enabled);
  stability_active->setChecked(m_.stability_check);
  const bool scanning = m_.stability_check && !m_.learning, learning = m_.stability_check && m_.learning;
  scan_button->setText(scanning ? QStringLiteral("Stop") : QStringLiteral("Scan"));
  learn_button->setText(learning ? QStringLiteral("Stop") : QStringLiteral("Learn"));
  learn_button->setEnabled(!scanning);
}

void Tv_spectrometer_window::measure(void (Tmain::*operation)()) {
  (m_.*operation)();
  m_.auto_scale_graphics(true, true);
  refresh();
}

void Tv_spectrometer_window::set_timer(bool on) {
  if (on && !m_.timer_enabled) m_.start_continuous_recording();
  if (!on && m_.timer_enabled) m_.stop_continuous_recording();
  recording.setInterval(m_.timer_interval);
  if (m_.timer_enabled) recording.start(); else recording.stop();
  refresh();
}

void Tv_spectrometer_window::ask_float(const char* caption, const char* prompt, float& value, int width,
                                       int decimals) {
  if (auto v = ask_number(caption, prompt, trim(single_to_string(value, width, decimals))))
    value = static_cast<float>(*v);
}

void Tv_spectrometer_window::ask_integer(const char* caption, const char* prompt, std::int32_t& value) {
  if (auto v = ::ask_integer(caption, prompt, std::to_string(value))) value = *v;
}

void Tv_spectrometer_window::ask_interval() {
  const auto wrong = [](const std::string&) { return std::string("Wrong user input. Try again"); };
  const auto v = ::ask_integer("Timer setting", "Enter timer interval", std::to_string(m_.timer_interval), 1, INT32_MAX,
                               refusals_saying(wrong, "Information"));
  if (!v) return;
  m_.timer_interval = *v;
  recording.setInterval(*v);
}

void Tv_spectrometer_window::show_sub(int which) {
  Tgeneric_y_field* f = which == 0 ? m_.dark.get() : which == 1 ? m_.ref.get() : which == 2 ? m_.corr.get() : m_.raw.get();
  f->show();
}

void install_acquisition_windows() {
  install_peripheral_windows();
  install_live_camera_source();
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<Tmain*>(&o)) return std::make_unique<Tv_spectrometer_window>(*m);
    return nullptr;
  });
}
