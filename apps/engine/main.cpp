// The engine program: one engine main window (or, when the program is
// started under a designer name, the designer window) in a process.
//
//   optics_engine                      opens the engine window on "start.vx2"
//                                      (designer: "start.oqd") of the program
//                                      folder when present
//   optics_engine <configuration>      opens the engine window on that configuration
//   optics_engine --batch [<configuration>]
//                                      loads without a window, reports and ends
//   optics_engine -Embedding <socket>  hidden automation server on a private socket
//   optics_engine -Embedding --stdio   hidden automation server on the standard streams
//   optics_engine --designer ...       the designer variant, with any of the forms above
//
// Without "-Embedding" and "--batch" the program is interactive: a
// QApplication with the engine's main window (engine/gui) and the windows of
// the model objects. As an automation server or in batch mode it runs
// without any window: a QCoreApplication carries the event loop, the
// automation server and the timers; a client that calls `show` on a server
// gets the main window when the process can reach a display. The designer variant is chosen
// by the leading switch "--designer" (which the list of automation servers
// gives for the ProgID "quor.colors", see the automation protocol in docs/automation.md) or by
// the executable's name ("quor..." or "pallax...", e.g. a link to this
// program).

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/generations.h"
#include "core/gui/qt_dispatcher.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/gui/qt_event_pump.h"
#include "core/gui/qt_user_interaction.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/stack_protection.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "engine/automation_server.h"
#include "engine/automation_timer.h"
#include "engine/batch_fit_engine.h"
#include "engine/engine_automation.h"
#include "engine/designer_model.h"
#include "engine/stderr_copy.h"
#include "engine/engine_model.h"

namespace {

bool designer_program(const std::string& executable) {
  const std::string name = application_name_of(executable);
  return name.rfind("QUOR", 0) == 0 || name.rfind("PALLAX", 0) == 0;
}

constexpr const char* usage_text =
    "Usage:\n"
    "  optics_engine                      open the engine window on \"start.vx2\" (designer: \"start.oqd\")\n"
    "                                     of the program folder when present\n"
    "  optics_engine <configuration>      open the engine window on that configuration (.vx2 or .vx98;\n"
    "                                     designer: .oqd or .vx2)\n"
    "  optics_engine --batch [<configuration>]\n"
    "                                     load without a window, report and end\n"
    "  optics_engine -Embedding <socket>  serve the automation protocol on a Unix socket in a private folder\n"
    "  optics_engine -Embedding --stdio   serve the automation protocol on standard input and output\n"
    "  optics_engine --designer ...       the designer variant, with any of the forms above\n"
    "  optics_engine --help               this text\n"
    "\n"
    "Exit status of --batch: 0 when the configuration loaded (or none was named and\n"
    "\"start.vx2\" is missing), 1 when a named configuration is missing or\n"
    "refused, 2 when the automation server cannot start, 3 when no client\n"
    "connected to the socket within the handshake limit.\n"
    "The automation protocol is described in docs/automation.md.\n";

// A server on a socket that no client reaches ends after this time: the
// clients wait as long for the ready line before they give up, so a client
// that has not connected by then never will.
constexpr int first_client_limit_ms = 30000;

}  // namespace

// Whether the process can show windows: a platform was named or a display is there.
bool display_reachable() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  bool designer = designer_program(argv[0]);
  if (!arguments.empty() && arguments[0] == "--designer") {
    designer = true;
    arguments.erase(arguments.begin());
  }
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << usage_text;
    return 0;
  }
  bool batch = false;
  if (!arguments.empty() && arguments[0] == "--batch") {
    batch = true;
    arguments.erase(arguments.begin());
  }
  const bool embedding = !arguments.empty() && arguments[0] == "-Embedding";
  const bool interactive = !embedding && !batch;
  std::unique_ptr<QCoreApplication> application;
  if (interactive || (embedding && display_reachable()))
    application = std::make_unique<QApplication>(argc, argv);
  else
    application = std::make_unique<QCoreApplication>(argc, argv);
  const bool widgets = qobject_cast<QApplication*>(application.get()) != nullptr;
  // A server is ended by its client (prepare_shutdown, or the last client
  // leaving), not by the terminal's Ctrl+C that reaches the client's whole
  // process group: the client has to stop its fits and shut it down itself.
  if (embedding) ::signal(SIGINT, SIG_IGN);

  set_model_dispatcher(std::make_unique<qt_dispatcher>());
  install_qt_event_pump();
  create_user_folders();
  load_default_values();
  load_stack_file_settings_at_start_up();
  if (widgets) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    map_font_names_to_metric_compatible_faces();
    install_program_windows();
  }
  // Interactive: message boxes and dialogs. Otherwise nobody answers a
  // message box: errors go to the message board, which the program copies to
  // its standard error.
  if (interactive) set_user_interaction_service(std::make_unique<qt_user_interaction>());
  show_error_message_popups = interactive;
  // The copy never blocks the engine: a client that gives it a pipe as
  // standard error and never reads it loses lines, not its engine.
  copy_message_board_to_standard_error();
  // What is still on its way to standard error when the program ends.
  struct flush_at_end {
    ~flush_at_end() { standard_error_writer().flush_for(std::chrono::milliseconds(2000)); }
  } flush_standard_error;

  std::unique_ptr<TVEXOR_98_main> main_window;
  if (designer)
    main_window = std::make_unique<TPallax_designer>();
  else
    main_window = std::make_unique<TVEXOR_98_main>();
  TVEXOR_98_main& engine = *main_window;

  // The fit-parameter-set timer.
  QTimer fp_set_timer;
  QObject::connect(&fp_set_timer, &QTimer::timeout, [&engine] { engine.fp_set_timer_tick(); });
  engine.timers_changed = [&] {
    if (engine.fp_set_timer_enabled) {
      fp_set_timer.start(std::max(1, engine.fp_set_timer_interval));
    } else {
      fp_set_timer.stop();
    }
  };

  // The batch fit's 200 ms loop (it does nothing while no batch runs).
  QTimer batch_tick;
  QObject::connect(&batch_tick, &QTimer::timeout, [&engine] { batch_timer_tick(engine); });
  batch_tick.start(200);

  // The automation timer: an event-loop timer ticks it while it runs.
  QTimer automation_tick;
  QObject::connect(&automation_tick, &QTimer::timeout, [&engine] { engine.the_automation_timer().tick(); });
  engine.automation_timer_switched = [&automation_tick](bool running, int interval) {
    if (running)
      automation_tick.start(std::max(1, interval));
    else
      automation_tick.stop();
  };

  if (interactive) {
    // Failures to load were shown; the window opens on what there is.
    engine.process_command_line(arguments);
    auto window = open_engine_window(engine);
    const int result = QApplication::exec();
    window.reset();
    engine.stop();
    while (engine.fitting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    engine.wait_for_fit();
    return result;
  }

  // --batch only checks that a file loads: it never runs a script.
  if (batch) engine.load_script_trust = TVEXOR_98_main::script_trust::never;
  const bool loaded = engine.process_command_line(arguments);
  if (!embedding) {
    if (!loaded) {
      // Scripts that start the program tell a refused file by the exit status.
      message_board_message("The configuration named on the command line was not loaded.");
      return 1;
    }
    // Without the automation server there is nothing to wait for: the
    // configuration was loaded (and recalculated); report and end.
    message_board_message("Engine ready, object generation " + generation_text(program_object_version) +
                          (engine.configuration_file.empty() ? std::string() : ", " + engine.configuration_file));
    return 0;
  }

  // A client may show the hidden window: it is made on the first show.
  std::unique_ptr<Tv_vexor_98_main> window;
  if (widgets) make_engine_window_on_first_show(engine, window);

  automation_server server;
  register_engine_automation_members(server, engine);
  server.set_connection_limit(program_wide_settings().maximum_automation_connections);
  server.set_idle_limit(std::chrono::seconds(std::max(program_wide_settings().automation_idle_time_limit_s, 0)));
  // An engine started by a client ends with its last client, without the
  // close question.
  server.set_on_last_client_gone([] {
    program_wide_settings().do_not_ask_if_exit = true;
    QCoreApplication::quit();
  });
  std::string error;
  if (!server.serve_command_line(arguments, &error)) {
    standard_error_writer().write_line("optics_engine: " + error);
    return 2;
  }
  // A client that started the engine but never connects (it ended, or gave
  // up waiting) leaves nobody to end it: it ends by itself.
  QTimer first_client;
  first_client.setSingleShot(true);
  QObject::connect(&first_client, &QTimer::timeout, [&server] {
    if (server.had_client()) return;
    standard_error_writer().write_line("optics_engine: no client connected within " +
                                       std::to_string(first_client_limit_ms / 1000) +
                                       " s of the ready line; the engine ends.");
    program_wide_settings().do_not_ask_if_exit = true;
    QCoreApplication::exit(3);
  });
  if (!server.serving_standard_io()) first_client.start(first_client_limit_ms);
  const int result = QCoreApplication::exec();
  window.reset();
  automation_tick.stop();
  server.close();
  // A running fit hands its evaluations to this thread: keep events flowing
  // until it has ended.
  engine.stop();
  while (engine.fitting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  engine.wait_for_fit();
  return result;
}
