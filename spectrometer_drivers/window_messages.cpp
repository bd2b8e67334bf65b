/*
 * Keeps the registered windows, the posted messages and the message sources in three process-wide
 * containers, each created at first use. A processing round first runs the sources, then empties
 * the queue from the front. Nothing here locks, so all calls belong on one thread.
 */
#include "spectrometer_drivers/window_messages.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "core/timing.h"

namespace {

struct posted {
  message_window* target;
  std::uint32_t message;
  std::uint64_t wparam;
  std::intptr_t lparam;
};

std::deque<posted>& queue() {
  static std::deque<posted> q;
  return q;
}
std::set<message_window*>& windows() {
  static std::set<message_window*> w;
  return w;
}
std::map<int, std::function<void()>>& sources() {
  static std::map<int, std::function<void()>> s;
  return s;
}

}  // namespace

message_window::message_window() { windows().insert(this); }

message_window::~message_window() {
  windows().erase(this);
  auto& q = queue();
  q.erase(std::remove_if(q.begin(), q.end(), [this](const posted& p) { return p.target == this; }), q.end());
}

void post_window_message(message_window* target, std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam) {
  if (target) queue().push_back({target, message, wparam, lparam});
}

int process_window_messages() {
  // A copy: a source may remove itself while producing.
  const auto current = sources();
  // A source removed by an earlier one in this round is still in the copy; the lookup keeps it
  // from being called.
  for (const auto& [key, source] : current)
    if (sources().count(key)) source();
  int handled = 0;
  while (!queue().empty()) {
    // Copied and removed before the handler runs, because the handler may post, destroy windows or
    // start a nested round.
    const posted p = queue().front();
    queue().pop_front();
    if (!windows().count(p.target)) continue;
    p.target->handle_message(p.message, p.wparam, p.lparam);
    ++handled;
  }
  return handled;
}

std::size_t pending_window_messages() { return queue().size(); }

int add_window_message_source(std::function<void()> source) {
  // Keys start at 1 and are not reused after a removal.
  static int next = 0;
  sources()[++next] = std::move(source);
  return next;
}

void remove_window_message_source(int key) { sources().erase(key); }

void delay_processing_messages(std::uint32_t milliseconds) {
  Delay(milliseconds);
  process_window_messages();
}
