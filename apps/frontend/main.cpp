// The inline-analysis station: the operator window of a coating line. It
// starts its engine instances as automation servers, loads the active
// product into them and analyses every measurement that the measuring heads
// write into the product's folders, unattended.
//
//   inline_station [--instances N]
//
// The root folder of the installation is the program's folder, or the first
// line of "kalda_path.ini" beside the program; a link to the program placed
// in a root folder makes that folder the program folder. A root folder
// without the installation's "database" folder is refused with a message
// and exit code 1. The window asks for
// one engine instance; --instances asks for N (1 to 16).
//
// One station runs on an installation (per instance number): the station
// holds the lock file "station.lock" in the root folder ("station_N.lock"
// for instance N) while it runs. A second station started on a held
// installation says which process holds it and ends with exit code 3; the
// lock of a station that was killed is taken over.
//
// With a display the window is shown and questions go to message boxes;
// without one (or with QT_QPA_PLATFORM=offscreen) the station runs
// unattended: questions are answered by their defaults and logged to the
// message board, which is also printed on the standard error. SIGINT,
// SIGTERM and SIGHUP close the window: running fits are stopped, their
// files go back to "new" and every engine instance is shut down.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "core/gui/qt_dispatcher.h"
#include "core/gui/object_window.h"
#include "core/gui/qt_event_pump.h"
#include "core/gui/qt_user_interaction.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "inline_frontend/automation_engine_instance.h"
#include "core/gui/plot_parameter_dialog.h"
#include "inline_frontend/gui/head_editor.h"
#include "inline_frontend/gui/station_window.h"
#include "inline_frontend/station.h"
#include "inline_frontend/station_lock.h"
#include "spectra/field_base.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const char c = 1;
  // Nothing else is safe in a signal handler; a full pipe already holds a request.
  [[maybe_unused]] const auto n = ::write(signal_pipe[1], &c, 1);
}

// A person can answer questions: a real display, not the offscreen or
// minimal platform.
bool person_present() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The program's path as it was started (a link keeps its own folder).
std::string program_path(const char* argv0) {
  const std::string a = argv0 ? argv0 : "";
  if (a.find('/') != std::string::npos) {
    std::error_code ec;
    const fs::path p = fs::absolute(a, ec);
    if (!ec) return p.lexically_normal().string();
  }
  return QCoreApplication::applicationFilePath().toStdString();
}

[[noreturn]] void usage() {
  std::cerr << "usage: inline_station [--instances N]   (N from 1 to 16)\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // Without any display the station runs on the offscreen platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  station_options options;
  options.executable_path = program_path(argv[0]);
  const QStringList arguments = QCoreApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--instances") && i + 1 < arguments.size()) {
      bool ok = false;
      options.number_of_instances = arguments[++i].toInt(&ok);
      if (!ok || options.number_of_instances < 1 || options.number_of_instances > 16) usage();
    } else {
      usage();
    }
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    options.screen_width = screen->geometry().width();
    options.screen_height = screen->geometry().height();
  }

  // Platform services of the model.
  const bool interactive = person_present();
  if (interactive) set_user_interaction_service(std::make_unique<qt_user_interaction>());
  set_model_dispatcher(std::make_unique<qt_dispatcher>());
  install_qt_event_pump();
  // Registrations of the subsystems the station uses: number formats of
  // the user's locale and the spectrum types of the measurement files.
  capture_windows_decimalseparator();
  register_spectra_types(object_types());
  // Model objects open their windows through the factory; the dialogs the
  // model asks for and the system clipboard come with the field windows.
  install_object_windows();
  install_spectra_windows();
  if (interactive) {
    // The head editor and the plot parameters of a head's channels.
    install_plot_parameter_dialog();
    install_base_object_editor();
    install_lumexa_editor();
  }
  if (!interactive) {
    show_error_message_popups = false;
    message_board().add_listener([](message_board_model::change, const std::string& line) {
      std::cerr << line << '\n';
    });
  }

  // Without an installation the station says what is missing and ends,
  // before it writes anything (heartbeat, message log) or starts an engine.
  if (const std::string problem = installation_problem(get_kalda_path(options.executable_path)); !problem.empty()) {
    std::cerr << "inline_station: " << problem << '\n';
    return 1;
  }
  // A second station on the same installation would take the same samples.
  station_lock lock;
  {
    const std::string file = station_lock_file(get_kalda_path(options.executable_path),
                                               get_program_instance(options.executable_path));
    std::string error, taken_over;
    station_lock_holder holder;
    if (!lock.take(file, options.executable_path, &error, &holder, &taken_over)) {
      std::cerr << "inline_station: " << error << '\n';
      if (interactive) user_interaction_service().show_message("Lumexa inline analysis", error, message_kind::error);
      return holder.pid != 0 ? station_lock_exit_code : 1;
    }
    if (!taken_over.empty()) message_board_message(taken_over);
  }

  auto window = std::make_unique<lumexa_gui::Tlumexa_inline_analysis>(
      std::make_unique<Tlumexa_inline_analysis>(
          options, automation_engine_factory({}, station_engine_start_options(get_kalda_path(options.executable_path)))));
  bool closed = false;
  window->on_closed = [&] {
    closed = true;
    app.quit();
  };

  // Signals close the window through the event loop.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) == 0) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
  }
  QSocketNotifier notifier(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char buffer[16];
    [[maybe_unused]] const auto n = ::read(signal_pipe[0], buffer, sizeof buffer);
    window->close();
  });

  if (!window->start()) std::cerr << "inline_station: not every engine instance could be started\n";
  window->show();
  // A signal during the start-up may have closed the window already.
  const int result = closed ? 0 : app.exec();
  // Releasing the window releases the engine instances.
  window.reset();
  return result;
}
