#include "engine/external_instances.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"

namespace {

std::string own_executable_name() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return last_path_part(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

bool started_as_further_instance() {
  const char* value = std::getenv(further_instance_variable);
  return value != nullptr && *value != '\0';
}

void mark_as_further_instance(automation_start_options& options) {
  options.environment.emplace_back(further_instance_variable, "1");
}

external_instances::external_instances(std::vector<std::unique_ptr<automation_client>>& servers, std::string& method,
                                       instance_factory factory, process_counter counter, waiter wait)
    : servers_(servers), method_(method), factory_(std::move(factory)), counter_(std::move(counter)),
      wait_(std::move(wait)) {
  if (!counter_) counter_ = [name = own_executable_name()] { return process_count(name); };
  if (!wait_) wait_ = [](unsigned ms) { Delay(ms); };
}

void external_instances::delete_obsolete_servers(int wanted) {
  for (int i = number_of(); i > wanted; --i) {
    auto& instance = servers_[static_cast<std::size_t>(i - 1)];
    // An instance that has already gone is released all the same.
    if (instance && instance->connected()) {
      try {
        instance->call("prepare_shutdown");
      } catch (const automation_error& e) {
        message_board_message("External instance " + std::to_string(i) + " did not take prepare_shutdown: " + e.what());
      }
    }
    instance.reset();
  }
  if (number_of() > wanted) servers_.resize(static_cast<std::size_t>(wanted));
}

// One creation: an instance whose start failed, or after which no new
// process of the engine program is seen, counts as not created.
std::unique_ptr<automation_client> external_instances::create_checked(int position) {
  const int before = counter_();
  std::unique_ptr<automation_client> instance;
  try {
    instance = factory_();
  } catch (const automation_error& e) {
    message_board_message("External instance " + std::to_string(position) + ": " + e.what());
  }
  wait_(500);
  if (instance && counter_() != before) return instance;
  wait_(1500);
  try {
    instance = factory_();
  } catch (const automation_error& e) {
    message_board_message("External instance " + std::to_string(position) + ": " + e.what());
    instance.reset();
  }
  if (!instance || counter_() == before)
    user_interaction_service().show_message("External OLE servers",
                                            "Error creating external OLE server - second attempt failed!",
                                            message_kind::error);
  return instance;
}

void external_instances::generate_needed_servers(int wanted, const progress_writer& progress, int x, int& y,
                                                 int line_step) {
  const int n = number_of();
  servers_.resize(static_cast<std::size_t>(wanted));
  if (line_step > 0 && progress) {
    y += line_step;
    progress(x, y, "Generate " + std::to_string(wanted - n) + " new instances ...");
  }
  for (int i = n + 1; i <= wanted; ++i) {
    auto& slot = servers_[static_cast<std::size_t>(i - 1)];
    slot = create_checked(i);
    if (slot) slot->call("hide");
    if (line_step > 0 && progress) {
      y += line_step;
      progress(x, y, "New instance finished ...");
    }
  }
}

void external_instances::generate_ole_servers(int wanted, const progress_writer& progress, int x, int y,
                                              int line_step) {
  if (wanted < 0) wanted = 0;
  if (wanted > 0 && started_as_further_instance()) {
    message_board_message("This engine is a further instance of another engine and starts no instances of its own (" +
                          std::to_string(wanted) + " asked for).");
    wanted = 0;
  }
  const int maximum = std::max(0, program_wide_settings().maximum_engine_instances);
  if (wanted > maximum) {
    message_board_message("External engine instances: " + std::to_string(wanted) + " asked for, " +
                          std::to_string(maximum) + " started (the most the setting \"Maximum engine instances\" allows).");
    wanted = maximum;
  }
  if (number_of() > wanted) delete_obsolete_servers(wanted);
  if (wanted > number_of()) generate_needed_servers(wanted, progress, x, y, line_step);
  if (line_step > 0 && progress) {
    y += line_step;
    progress(x, y, "Loading default method into instances ...");
  }
  load_default_method();
}

void external_instances::load_default_method() {
  if (number_of() >= 1 && !method_.empty()) load_method(method_);
}

void external_instances::load_method(const std::string& file_name) {
  for (auto& instance : servers_)
    if (instance) instance->put("configuration_file", {file_name});
}

void external_instances::show_first() {
  if (number_of() >= 1 && servers_[0]) servers_[0]->call("show");
}

void external_instances::show_all(int screen_width, int screen_height) {
  const int n = number_of();
  if (n < 1) return;
  const int h = screen_height / n - 1;
  for (int i = 1; i <= n; ++i) {
    auto& instance = servers_[static_cast<std::size_t>(i - 1)];
    if (!instance) continue;
    instance->put("main_window_left", {(3 * screen_width) / 4});
    instance->put("main_window_width", {screen_width / 4});
    instance->put("main_window_top", {(i - 1) * h});
    instance->put("main_window_height", {h});
    instance->call("show");
  }
}

void external_instances::hide_all() {
  for (auto& instance : servers_)
    if (instance) instance->call("hide");
}

void external_instances::show_specific() {
  const int n = number_of();
  if (n < 1) return;
  // A cancelled box answers its default.
  const std::int32_t k =
      ask_integer("External OLE servers", "Enter index of server to be shown [1 ... " + std::to_string(n) + "]: ", "1",
                  1, n)
          .value_or(1);
  if (servers_[static_cast<std::size_t>(k - 1)]) servers_[static_cast<std::size_t>(k - 1)]->call("show");
}

void external_instances::edit_number_of_ole_servers() {
  // A cancelled box answers the number running.
  const std::int32_t wanted =
      ask_integer("OLE servers", "Enter number of servers: ", std::to_string(number_of()), 0).value_or(number_of());
  generate_ole_servers(wanted, {}, 50, 50, 0);
}

void external_instances::select_fit_method_of_ole_servers() {
  const auto file = user_interaction_service().open_file("Method file", "All file types (*.*)", method_);
  method_ = file.value_or(std::string());
}
