// Round trips of the engine's own members over the Unix socket: the `fitting`
// poll a station sends while a fit runs, and the import of a 1000-point
// measured spectrum by variant. The members are registered on a stand-in
// engine; the server runs in a thread of its own with its own event loop.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <memory>
#include <unistd.h>

#include "engine/automation_client.h"
#include "engine/automation_members.h"
#include "engine/automation_server.h"
#include "engine/tests/test_members_fake_engine.h"

namespace {

class members_server_thread : public QThread {
 public:
  explicit members_server_thread(std::string path) : path_(std::move(path)) {}
  bool started() { return ready_.get_future().get(); }

 protected:
  void run() override {
    fake_engine engine;
    engine.spectra = {{"R"}, {"T"}};
    automation_server server;
    register_automation_members(server, engine);
    const bool ok = server.listen(path_);
    ready_.set_value(ok);
    if (ok) exec();
  }

 private:
  std::string path_;
  std::promise<bool> ready_;
};

struct members_fixture {
  members_fixture() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "benchmarks";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QCoreApplication>(argc, argv);
    }
    path = automation_socket_folder() + "/bench-members-" + std::to_string(::getpid()) + ".sock";
    ::unlink(path.c_str());
    server = std::make_unique<members_server_thread>(path);
    server->start();
    if (server->started()) client = connect_automation_socket(path);
  }
  ~members_fixture() {
    client.reset();
    server->quit();
    server->wait();
    ::unlink(path.c_str());
  }
  std::unique_ptr<QCoreApplication> app;
  std::string path;
  std::unique_ptr<members_server_thread> server;
  std::unique_ptr<automation_client> client;
};

void BM_member_fitting_round_trip(benchmark::State& state) {
  members_fixture f;
  if (!f.client) {
    state.SkipWithError("server did not start");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.client->call("fitting").to_boolean());
}
BENCHMARK(BM_member_fitting_round_trip)->Unit(benchmark::kMicrosecond);

void BM_member_import_1000_point_spectrum_by_variant(benchmark::State& state) {
  members_fixture f;
  if (!f.client) {
    state.SkipWithError("server did not start");
    return;
  }
  std::vector<double> values(1000);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = 0.5 + 1e-4 * static_cast<double>(k);
  for (auto _ : state)
    f.client->call("import_measured_spectrum_via_variant", {2, 300.0, 2500.0, 1000, "nm", values});
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_member_import_1000_point_spectrum_by_variant)->Unit(benchmark::kMicrosecond);

}  // namespace
