#pragma once
// The setting of the automation round-trip benchmarks: a server on a Unix
// socket in a thread of its own with its own event loop (as an engine's
// main thread serves it), a client connected to it, and the
// QCoreApplication for the client's waits. `Members` is constructed in the
// server thread before the server, outlives it, and registers the members
// the benchmark calls through add_to(automation_server&).

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/automation_client.h"
#include "engine/automation_server.h"

template <class Members>
class automation_bench_server : public QThread {
 public:
  explicit automation_bench_server(std::string path) : path_(std::move(path)) {}
  // Waits until the server listens; false when it could not.
  bool started() { return ready_.get_future().get(); }

 protected:
  void run() override {
    Members members;
    automation_server server;
    members.add_to(server);
    const bool ok = server.listen(path_);
    ready_.set_value(ok);
    if (ok) exec();
  }

 private:
  std::string path_;
  std::promise<bool> ready_;
};

template <class Members>
struct automation_bench_fixture {
  // socket_stem names the socket ("<stem><pid>.sock" in the automation folder).
  explicit automation_bench_fixture(const std::string& socket_stem) {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "benchmarks";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QCoreApplication>(argc, argv);
    }
    path = automation_socket_folder() + "/" + socket_stem + std::to_string(::getpid()) + ".sock";
    ::unlink(path.c_str());
    server = std::make_unique<automation_bench_server<Members>>(path);
    server->start();
    if (server->started()) client = connect_automation_socket(path);
  }
  ~automation_bench_fixture() {
    client.reset();
    server->quit();
    server->wait();
    ::unlink(path.c_str());
  }
  std::unique_ptr<QCoreApplication> app;
  std::string path;
  std::unique_ptr<automation_bench_server<Members>> server;
  std::unique_ptr<automation_client> client;
};
