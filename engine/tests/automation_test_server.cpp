// A small automation server for the tests: members of every kind, a slow one
// and one that ends the process abruptly. Started as
//   automation_test_server -Embedding <socket path>    or
//   automation_test_server -Embedding --stdio
// It ends when its last client has left or after prepare_shutdown.

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "core/settings_pairs.h"
#include "engine/automation_server.h"

namespace {

// One row of the table in main; clients reach it by a position counted from 1 or by name.
struct fit_parameter {
  std::string name;
  double value;
};

}  // namespace

int main(int argc, char** argv) {
  // The crash member must not leave core files behind.
  rlimit no_core{0, 0};
  // Soft and hard limit are both 0, set before a client can call a member.
  setrlimit(RLIMIT_CORE, &no_core);

  QCoreApplication app(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // The members capture these locals by reference, which holds because app.exec() runs inside main
  // while they are still alive.
  std::vector<fit_parameter> parameters{{"thickness", 112.5}, {"drude_omega_p", 8400.25}, {"drude_damping", 310.0}};
  std::string sample_description;

  automation_server server;
  using k = member_kind;
  using t = argument_type;
  server.add_member("answer", k::get, {}, [](const auto&) { return automation_value(42); });
  // The same name is registered twice, once as put and once as get; both work on the one captured
  // string.
  server.add_member("sample_description", k::put, {t::string}, [&](const auto& a) {
    sample_description = a[0].to_string();
    return automation_value();
  });
  server.add_member("sample_description", k::get, {},
                    [&](const auto&) { return automation_value(sample_description); });
  server.add_member("number_of_fit_parameters", {k::call, k::get}, {},
                    [&](const auto&) { return automation_value(static_cast<int>(parameters.size())); });
  server.add_member("fit_parameter_name", k::get, {t::integer}, [&](const auto& a) {
    auto i = a[0].to_integer();
    // Positions count from 1 and are checked before indexing: 1 gives "thickness", 3 gives
    // "drude_damping", 0 and 4 give an empty string.
    return automation_value(i >= 1 && i <= static_cast<std::int64_t>(parameters.size()) ? parameters[i - 1].name
                                                                                       : std::string());
  });
  server.add_member("fit_parameter_value", k::get, {t::integer}, [&](const auto& a) {
    auto i = a[0].to_integer();
    return automation_value(i >= 1 && i <= static_cast<std::int64_t>(parameters.size()) ? parameters[i - 1].value
                                                                                       : 0.0);
  });
  // Registered as get although it changes the table; the first matching name takes the value, and
  // false tells that none matched.
  server.add_member("set_fit_parameter_by_name", k::get, {t::string, t::number}, [&](const auto& a) {
    for (auto& p : parameters)
      if (settings_key_matches(p.name, a[0].to_string())) {
        p.value = a[1].to_number();
        return automation_value(true);
      }
    return automation_value(false);
  });
  server.add_member("sum_of_array", k::call, {t::number_array}, [](const auto& a) {
    const auto& v = a[0].to_array();
    // The start value 0.0 makes the sum a double; an empty array gives 0.
    return automation_value(std::accumulate(v.begin(), v.end(), 0.0));
  });
  server.add_member("echo_array", k::call, {t::number_array}, [](const auto& a) { return a[0]; });
  // The return type is spelled out because a lambda that just throws would be deduced as void.
  server.add_member("fail", k::call, {}, [](const auto&) -> automation_value {
    throw automation_error("No configuration loaded");
  });
  server.add_member("slow", k::call, {t::integer}, [](const auto& a) {
    // Blocks the thread that runs the member for the given milliseconds, then hands the argument
    // back as the result.
    QThread::msleep(static_cast<unsigned long>(a[0].to_integer()));
    return a[0];
  });
  server.add_member("chatty", k::call, {}, [](const auto&) {
    std::printf("stray output of the engine\n");
    // Flushed at once, so the stray text is on standard output before the member returns its
    // value.
    std::fflush(stdout);
    return automation_value("said");
  });
  server.add_member("crash", k::call, {}, [](const auto&) -> automation_value { std::abort(); });
  server.add_member("process_id", {k::get, k::call}, {},
                    [](const auto&) { return automation_value(static_cast<std::int64_t>(::getpid())); });
  server.add_member("fitting", {k::get, k::call}, {}, [](const auto&) { return automation_value(false); });
  server.add_member("prepare_shutdown", k::call, {}, [&](const auto&) {
    // Quitting is queued for the event loop instead of done here, so this call can still return
    // its value first.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return automation_value();
  });
  server.set_on_last_client_gone([] { QCoreApplication::quit(); });

  std::string error;
  // Serving starts after the members and the last-client handler are in place; a failure goes to
  // stderr and ends with code 2 before the event loop runs.
  if (!server.serve_command_line(args, &error)) {
    std::fprintf(stderr, "automation_test_server: %s\n", error.c_str());
    return 2;
  }
  return app.exec();
}
