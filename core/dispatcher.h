#pragma once
// Runs work on the model's thread. The model is not thread-safe: a worker
// (the fit thread) hands every evaluation to the model's thread and waits
// for it. Windowed programs install the Qt dispatcher
// (core/gui/qt_dispatcher.h), which queues the call to the main thread;
// headless programs keep the direct one.

#include <functional>
#include <memory>
#include <mutex>

class dispatcher {
 public:
  virtual ~dispatcher() = default;
  // Runs f on the model's thread and returns when it has finished. An
  // exception thrown by f reaches the caller.
  virtual void run_on_model_thread(const std::function<void()>& f) = 0;
};

// Headless: the caller's thread runs f itself. Calls from several threads
// are serialised, so no two of them touch the model at once; a call made
// from inside f runs at once.
class direct_dispatcher : public dispatcher {
 public:
  void run_on_model_thread(const std::function<void()>& f) override;

 private:
  std::recursive_mutex mutex_;
};

// The dispatcher in use (direct until a program installs another).
dispatcher& model_dispatcher();
// Installs a dispatcher and returns the previous one (null installs the
// direct one).
std::unique_ptr<dispatcher> set_model_dispatcher(std::unique_ptr<dispatcher> d);
// Shorthand for model_dispatcher().run_on_model_thread(f).
void run_on_model_thread(const std::function<void()>& f);
