#pragma once
// The dispatcher of the windowed programs: work handed over by another
// thread is queued to the model's (main) thread and the caller waits until
// it has run. A call from the model's thread itself runs at once.
//
// The model's thread must keep its event loop running while workers hand
// work to it (it must never wait for such a worker without pumping events,
// e.g. with Delay).

#include <QPointer>

#include "core/dispatcher.h"

class QObject;

class qt_dispatcher : public dispatcher {
 public:
  // context: an object living in the model's thread; the application
  // object when none is given.
  explicit qt_dispatcher(QObject* context = nullptr);
  void run_on_model_thread(const std::function<void()>& f) override;

 private:
  QPointer<QObject> context_;
};
