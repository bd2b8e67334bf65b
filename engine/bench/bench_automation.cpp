// Round trips of automation calls over the Unix socket: a small property read
// and a call carrying a 1000-number array there and back. The server runs in
// a thread of its own with its own event loop, as an engine's main thread
// would serve it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <memory>
#include <unistd.h>

#include "engine/automation_client.h"
#include "engine/automation_server.h"

namespace {

class server_thread : public QThread {
 public:
  explicit server_thread(std::string path) : path_(std::move(path)) {}
  // Waits until the server listens; false when it could not.
  bool started() { return ready_.get_future().get(); }

 protected:
  void run() override {
    automation_server server;
    server.add_member("answer", member_kind::get, {}, [](const auto&) { return automation_value(42); });
    server.add_member("echo_array", member_kind::call, {argument_type::number_array},
                      [](const auto& a) { return a[0]; });
    bool ok = server.listen(path_);
    ready_.set_value(ok);
    if (ok) exec();
  }

 private:
  std::string path_;
  std::promise<bool> ready_;
};

// A QCoreApplication for the client's waits, the server thread and a client.
struct automation_fixture {
  automation_fixture() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "benchmarks";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QCoreApplication>(argc, argv);
    }
    path = automation_socket_folder() + "/bench-" + std::to_string(::getpid()) + ".sock";
    ::unlink(path.c_str());
    server = std::make_unique<server_thread>(path);
    server->start();
    if (server->started()) client = connect_automation_socket(path);
  }
  ~automation_fixture() {
    client.reset();
    server->quit();
    server->wait();
    ::unlink(path.c_str());
  }
  std::unique_ptr<QCoreApplication> app;
  std::string path;
  std::unique_ptr<server_thread> server;
  std::unique_ptr<automation_client> client;
};

void BM_automation_small_get(benchmark::State& state) {
  automation_fixture f;
  if (!f.client) {
    state.SkipWithError("the automation server could not listen");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.client->get("answer"));
}
BENCHMARK(BM_automation_small_get);

void BM_automation_array_call_1000(benchmark::State& state) {
  automation_fixture f;
  if (!f.client) {
    state.SkipWithError("the automation server could not listen");
    return;
  }
  std::vector<double> values(1000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.001 * static_cast<double>(i) + 1.0 / 7.0;
  for (auto _ : state) benchmark::DoNotOptimize(f.client->call("echo_array", {values}));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_automation_array_call_1000);

}  // namespace
