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

Tv_spectrometer_window::Tv_spectrometer_window(Tmain& model) : Tv_spectrometer_window(model, {}) {}

Tv_spectrometer_window::Tv_spectrometer_window(Tmain& model, const speed_button_change& change)
    : Tv_generic_field(model, model), m_(model) {
  // The speed buttons on a row of their own under the window's tool bar.
  command_table speed = {
      {"toolbar.measure_reflectance", QStringLiteral("Measure Reflectance"), {}, [this] { measure(&Tmain::ReflectanceClick); }},
      {"toolbar.measure_transmittance", QStringLiteral("Measure Transmittance"), {},
       [this] { measure(&Tmain::TransmittanceClick); }},
      {"toolbar.measure_emission", QStringLiteral("Measure Emission"), {}, [this] { measure(&Tmain::EmissionClick); }},
      {"toolbar.measure_dark", QStringLiteral("Measure Darkspectrum"), {}, [this] { measure(&Tmain::DarkSpectrumClick); }},
      {"toolbar.measure_background", QStringLiteral("Measure Background"), {},
       [this] { measure(&Tmain::BackgroundClick); }},
      {.id = "toolbar.timer", .caption = QStringLiteral("Timer"), .handler = [this] { set_timer(!m_.timer_enabled); },
       .checked_when = [this] { return m_.timer_enabled; }},
      {"toolbar.conf", QStringLiteral("Conf."), {},
       [this] {
         m_.edit_parameters();
         refresh();
       }},
      // Scan and Learn read "Stop" while they run.
      {"toolbar.scan", QStringLiteral("Scan"), {},
       [this] {
         if (scanning()) m_.stop_scan(); else m_.start_scan();
         set_timer(m_.timer_enabled);
       }},
      {.id = "toolbar.learn", .caption = QStringLiteral("Learn"),
       .handler =
           [this] {
             if (learning()) m_.stop_learn(); else m_.start_learn();
             set_timer(m_.timer_enabled);
           },
       .enabled_when = [this] { return !scanning(); }},
  };
  if (change) change(speed);
  addToolBarBreak();
  add_toolbar_commands(std::move(speed), addToolBar(QStringLiteral("Measurement")));
  const auto button = [this](const char* id) { return command_action(this, id); };
  scan_button = button("toolbar.scan");
  learn_button = button("toolbar.learn");

  const QString measurement = QStringLiteral("&Measurement"), show = QStringLiteral("&Show"),
                timer = QStringLiteral("&Timer"), settings = QStringLiteral("S&ettings"),
                coefficients = settings + QStringLiteral(" > Nonlinearity coefficients"),
                dark_parameters = settings + QStringLiteral(" > Dynamic dark correction parameters"),
                log = QStringLiteral("&Log"), stability = QStringLiteral("Stability &check"), hdr = QStringLiteral("&HDR");
  // An entry with a check mark that follows a flag of the model.
  const auto toggle = [](std::string id, const char* caption, const QString& menu, bool& flag) {
    return flag_command(std::move(id), QString::fromUtf8(caption), menu, flag);
  };
  // The one spectrum the timer measures.
  const auto timer_spectrum = [this, &timer](std::string id, const char* caption, bool& flag, bool separator) {
    return window_command{.id = std::move(id), .caption = QString::fromUtf8(caption), .menu = timer,
                          .handler =
                              [this, &flag] {
                                m_.timer_reflectance = m_.timer_transmittance = m_.timer_emission = false;
                                flag = true;
                                refresh_commands(this);
                              },
                          .checked_when = [&flag] { return flag; }, .separator_before = separator};
  };
  const auto number = [this](std::string id, const char* caption, const QString& menu, const char* title,
                             const char* prompt, float& value, int width, int decimals) {
    return window_command{std::move(id), QString::fromUtf8(caption), menu,
                          [this, title, prompt, &value, width, decimals] { ask_float(title, prompt, value, width, decimals); }};
  };
  const auto integer = [this](std::string id, const char* caption, const QString& menu, const char* prompt,
                              std::int32_t& value) {
    return window_command{std::move(id), QString::fromUtf8(caption), menu,
                          [this, prompt, &value] { ask_integer("Dynamic dark correction", prompt, value); }};
  };
  const char* const dark_check = "Signal check: Dark spectrum";
  const char* const background_check = "Signal check: Background spectrum";
  add_commands({
      {"measurement.reflectance", QStringLiteral("Reflectance"), measurement, [this] { measure(&Tmain::ReflectanceClick); }},
      {"measurement.transmittance", QStringLiteral("Transmittance"), measurement,
       [this] { measure(&Tmain::TransmittanceClick); }},
      {"measurement.emission", QStringLiteral("Emission"), measurement, [this] { measure(&Tmain::EmissionClick); }},
      {"measurement.dark_spectrum", QStringLiteral("Dark spectrum"), measurement,
       [this] { measure(&Tmain::DarkSpectrumClick); }},
      {"measurement.background", QStringLiteral("Background"), measurement, [this] { measure(&Tmain::BackgroundClick); }},

      {"show.dark_spectrum", QStringLiteral("Dark spectrum"), show, [this] { show_sub(0); }},
      {"show.background_spectrum", QStringLiteral("Background spectrum"), show, [this] { show_sub(1); }},
      {"show.correction_spectrum", QStringLiteral("Correction spectrum"), show, [this] { show_sub(2); }},
      {"show.raw_spectrum", QStringLiteral("Raw spectrum"), show, [this] { show_sub(3); }},
      {"show.parameters", QStringLiteral("Parameters"), show,
       [this] {
         m_.edit_parameters();
         refresh();
       }},

      {"timer.on", QStringLiteral("On"), timer, [this] { set_timer(true); }},
      {"timer.off", QStringLiteral("Off"), timer, [this] { set_timer(false); }},
      {"timer.interval", QStringLiteral("Interval"), timer, [this] { ask_interval(); }},
      timer_spectrum("timer.reflectance", "Reflectance", m_.timer_reflectance, true),
      timer_spectrum("timer.transmittance", "Transmittance", m_.timer_transmittance, false),
      timer_spectrum("timer.emission", "Emission", m_.timer_emission, false),
      with_separator(toggle("timer.export_to_file", "Export to file", timer, m_.export_to_file)),
      toggle("timer.increment_filename", "Increment filename", timer, m_.increment_filename),

      number("settings.overload_threshold", "Overload threshold", settings, "Overload threshold",
             "Set threshold for overload warning: ", m_.overload_threshold, 10, 2),
      number("settings.check_range_minimum", "Check range: Minimum", settings, "Signal check: Spectral interval",
             "Set minimum of spectral interval for signal check: ", m_.check_range_minimum, 10, 2),
      number("settings.check_range_maximum", "Check range: Maximum", settings, "Signal check: Spectral interval",
             "Set maximum of spectral interval for signal check: ", m_.check_range_maximum, 10, 2),
      number("settings.dark_average_minimum", "Dark signal: Tolerated average value minimum", settings, dark_check,
             "Set minimum of tolerated dark signal average: ", m_.tolerated_dark_average_minimum, 10, 2),
      number("settings.dark_average_maximum", "Dark signal: Tolerated average value maximum", settings, dark_check,
             "Set maximum of tolerated dark signal average: ", m_.tolerated_dark_average_maximum, 10, 2),
      number("settings.background_average_minimum", "Background signal: Tolerated average value minimum", settings,
             background_check, "Set minimum of tolerated background signal average: ",
             m_.tolerated_background_average_minimum, 10, 2),
      number("settings.background_average_maximum", "Background signal: Tolerated average value maximum", settings,
             background_check, "Set maximum of tolerated background signal average: ",
             m_.tolerated_background_average_maximum, 10, 2),
      number("settings.nonlinearity_coefficient_1", "1", coefficients, "Nonlinearity correction", "Coefficient 1: ",
             m_.nonlinearity_coefficient_1, 12, 8),
      number("settings.nonlinearity_coefficient_2", "2", coefficients, "Nonlinearity correction", "Coefficient 2: ",
             m_.nonlinearity_coefficient_2, 12, 8),
      number("settings.nonlinearity_coefficient_3", "3", coefficients, "Nonlinearity correction", "Coefficient 3: ",
             m_.nonlinearity_coefficient_3, 12, 8),
      toggle("settings.apply_nonlinearity_correction", "Apply nonlinearity correction", settings,
             m_.apply_nonlinearity_correction),
      toggle("settings.dynamic_dark_correction", "Dynamic dark signal correction", settings, m_.dynamic_dark_correction),
      integer("settings.dark_correction_center_point", "Center point", dark_parameters, "Center point: ",
              m_.dark_signal_correction_center_point),
      integer("settings.dark_correction_range", "Range", dark_parameters, "Range: ", m_.dark_signal_correction_range),

      toggle("log.dark_signal", "Dark signal", log, m_.log_dark_signal),
      toggle("log.background_signal", "Background signal", log, m_.log_background_signal),
      toggle("log.sample_signal", "Sample signal", log, m_.log_sample_signal),

      {.id = "stability.active", .caption = QStringLiteral("Active"), .menu = stability,
       .handler =
           [this] {
             m_.stability_check = !m_.stability_check;
             if (m_.stability_check) m_.initialize_ring_buffer();
             m_.update_stability_check_settings();
             refresh();
           },
       .checked_when = [this] { return m_.stability_check; }},
      {"stability.required_stable_spectra", QStringLiteral("Number of required stable spectra"), stability,
       [this] { m_.ring_buffer->buffer_size_dialog(); }},
      {"stability.tolerated_deviation", QStringLiteral("Tolerated deviation percentage"), stability,
       [this] { m_.ring_buffer->tolerated_deviation_dialog(); }},
      {"stability.show_pixel_ranges", QStringLiteral("Show pixel ranges"), stability,
       [this] { m_.ring_buffer->show_pixel_ranges(); }},
      {"stability.show_average_vectors", QStringLiteral("Show average vectors"), stability,
       [this] { m_.ring_buffer->show_average_vectors(); }},
      {"stability.floating_background_spectra", QStringLiteral("Set number of floating background spectra"), stability,
       [this] { m_.ring_buffer->floating_background_dialog(); }},

      {"hdr.dark", QStringLiteral("HDR dark"), hdr, [this] { measure(&Tmain::hdr_dark_all); }},
      {"hdr.reference", QStringLiteral("HDR reference"), hdr, [this] { measure(&Tmain::hdr_reference_all); }},
      {"hdr.sample", QStringLiteral("HDR sample"), hdr, [this] { measure(&Tmain::hdr_sample_all); }},
  });
  // The timer's spectra show as one choice of three.
  auto* group = new QActionGroup(this);
  for (const char* id : {"timer.reflectance", "timer.transmittance", "timer.emission"}) group->addAction(button(id));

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
  scan_button->setText(scanning() ? QStringLiteral("Stop") : QStringLiteral("Scan"));
  learn_button->setText(learning() ? QStringLiteral("Stop") : QStringLiteral("Learn"));
  refresh_commands(this);
}

bool Tv_spectrometer_window::scanning() const { return m_.stability_check && !m_.learning; }
bool Tv_spectrometer_window::learning() const { return m_.stability_check && m_.learning; }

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
  if (auto v = ask_single(caption, prompt, trim(single_to_string(value, width, decimals))))
    value = *v;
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
