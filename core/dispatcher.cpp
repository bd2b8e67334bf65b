#include "core/dispatcher.h"

namespace {
std::unique_ptr<dispatcher>& dispatcher_slot() {
  static std::unique_ptr<dispatcher> slot = std::make_unique<direct_dispatcher>();
  return slot;
}
}  // namespace

void direct_dispatcher::run_on_model_thread(const std::function<void()>& f) {
  std::lock_guard lock(mutex_);
  f();
}

dispatcher& model_dispatcher() { return *dispatcher_slot(); }

std::unique_ptr<dispatcher> set_model_dispatcher(std::unique_ptr<dispatcher> d) {
  auto old = std::move(dispatcher_slot());
  dispatcher_slot() = d ? std::move(d) : std::make_unique<direct_dispatcher>();
  return old;
}

void run_on_model_thread(const std::function<void()>& f) { model_dispatcher().run_on_model_thread(f); }
