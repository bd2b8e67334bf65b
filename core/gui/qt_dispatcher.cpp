#include "core/gui/qt_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

qt_dispatcher::qt_dispatcher(QObject* context) : context_(context ? context : QCoreApplication::instance()) {}

void qt_dispatcher::run_on_model_thread(const std::function<void()>& f) {
  QObject* context = context_.data();
  if (!context || QThread::currentThread() == context->thread()) {
    f();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      context,
      [&] {
        try {
          f();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}
