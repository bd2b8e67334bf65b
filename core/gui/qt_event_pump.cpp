/*
 * Registers a wait function that sleeps, or on the main thread runs a nested event loop, for at
 * most the given milliseconds and answers false once the application is ending.
 */
#include "core/gui/qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

#include "core/timing.h"

void install_qt_event_pump() {
  set_event_pump([](std::uint32_t max_wait_ms) {
    QCoreApplication* app = QCoreApplication::instance();
    // A loop here would serve only the calling thread's events, so other threads, and programs
    // without an application object, simply block.
    if (!app || QThread::currentThread() != app->thread()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(max_wait_ms));
      return !application_terminating();
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool elapsed = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      elapsed = true;
      loop.quit();
    });
    timer.start(std::chrono::milliseconds(max_wait_ms));
    loop.exec();
    // Only the application's exit ends the loop before the timer.
    if (!elapsed) {
      set_application_terminating(true);
      return false;
    }
    return !application_terminating();
  });
}
