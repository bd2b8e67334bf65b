#pragma once
// Notifications that vendor libraries post to a registered window.
//
// The vendor libraries of several families announce finished scans, device
// resets and device changes by posting a message (number, two parameters)
// to a window they were given. Here a window is anything that handles such
// messages; posted messages wait in one process-wide queue until the
// interface thread processes its window messages (the waits of the device
// windows do that between their pauses). Simulated libraries also produce
// their pending scans there, so a simulated scan arrives the way a real one
// does: during a wait, never inside the call that started it.

#include <cstdint>
#include <functional>

inline constexpr std::uint32_t wm_user = 0x0400;
inline constexpr std::uint32_t wm_devicechange = 0x0219;
inline constexpr std::uint32_t dbt_devicearrival = 0x8000;
inline constexpr std::uint32_t dbt_deviceremovecomplete = 0x8004;
inline constexpr std::uint32_t dbt_devtyp_deviceinterface = 5;

// The header of a device-change notification (what LParam points to).
struct device_broadcast_header {
  std::uint32_t size = sizeof(device_broadcast_header);
  std::uint32_t device_type = dbt_devtyp_deviceinterface;
};

class message_window {
 public:
  message_window();
  virtual ~message_window();  // drops the messages still queued for it
  message_window(const message_window&) = delete;
  message_window& operator=(const message_window&) = delete;
  virtual void handle_message(std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam) = 0;
};

void post_window_message(message_window* target, std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam);
// Lets every message source produce what is due, then hands every queued
// message to its window in the order of posting (also those posted by the
// handlers meanwhile). Answers the number of messages handled.
int process_window_messages();
std::size_t pending_window_messages();

// A producer of messages asked at every processing round (a simulated
// library); the answer of add is the key for removal.
int add_window_message_source(std::function<void()> source);
void remove_window_message_source(int key);

// Waits the given milliseconds (core Delay) and then processes the window
// messages: the step of every wait for a vendor notification.
void delay_processing_messages(std::uint32_t milliseconds);
