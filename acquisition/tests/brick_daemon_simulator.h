#pragma once
// A brick daemon on loopback TCP for tests of the sensor and actuator
// devices: it speaks the brick packet protocol, keeps a table of simulated
// modules by UID, answers their functions, records every request and can
// push callbacks, stop answering or send a packet that does not parse. The
// fixture starts it on a free port and stops it with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "acquisition/brick_bus.h"

class brick_daemon_simulator {
 public:
  // A module: function id and payload in, the response payload out (no value:
  // no response even when one is expected).
  using module = std::function<std::optional<std::vector<std::uint8_t>>(std::uint8_t, const std::vector<std::uint8_t>&)>;

  brick_daemon_simulator() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_fd_, 8);
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  ~brick_daemon_simulator() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    for (auto& c : clients_) close(c.fd);
    close(listen_fd_);
  }

  void add_module(const std::string& uid_text, module m) {
    std::lock_guard lock(mutex_);
    modules_[*brick_uid_from_text(uid_text)] = std::move(m);
  }
  struct request {
    std::uint32_t uid;
    std::uint8_t function_id;
    std::vector<std::uint8_t> payload;
  };
  std::vector<request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }
  // Requests of one module and function.
  std::vector<std::vector<std::uint8_t>> calls(const std::string& uid_text, std::uint8_t function) {
    std::vector<std::vector<std::uint8_t>> out;
    const std::uint32_t uid = *brick_uid_from_text(uid_text);
    for (const auto& r : requests())
      if (r.uid == uid && r.function_id == function) out.push_back(r.payload);
    return out;
  }
  std::atomic<bool> silent{false};
  std::atomic<bool> garble_next{false};
  // Sends a callback packet to every connected client.
  void push_callback(const std::string& uid_text, std::uint8_t function, std::vector<std::uint8_t> payload) {
    brick_packet p;
    p.uid = *brick_uid_from_text(uid_text);
    p.function_id = function;
    p.sequence = 0;
    p.payload = std::move(payload);
    const auto bytes = encode_brick_packet(p);
    std::lock_guard lock(mutex_);
    for (auto& c : clients_) (void)!write(c.fd, bytes.data(), bytes.size());
  }
  int connections() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

  int port = 0;

 private:
  struct client {
    int fd;
    std::vector<std::uint8_t> buffer;
  };
  void run() {
    while (running_) {
      std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
      {
        std::lock_guard lock(mutex_);
        for (auto& c : clients_) fds.push_back({c.fd, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd >= 0) {
          std::lock_guard lock(mutex_);
          clients_.push_back({fd, {}});
          ++accepted_;
        }
      }
      std::lock_guard lock(mutex_);
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        auto it = std::find_if(clients_.begin(), clients_.end(), [&](const client& c) { return c.fd == fds[i].fd; });
        if (it == clients_.end()) continue;
        std::uint8_t chunk[512];
        const ssize_t n = read(it->fd, chunk, sizeof chunk);
        if (n <= 0) {
          close(it->fd);
          clients_.erase(it);
          continue;
        }
        it->buffer.insert(it->buffer.end(), chunk, chunk + n);
        while (auto p = take_brick_packet(it->buffer)) answer(it->fd, *p);
      }
    }
  }
  void answer(int fd, const brick_packet& p) {
    requests_.push_back({p.uid, p.function_id, p.payload});
    if (silent) return;
    if (garble_next.exchange(false)) {
      const std::uint8_t junk[8] = {1, 2, 3, 4, 3, 0, 0, 0};  // a length below the header size
      (void)!write(fd, junk, sizeof junk);
      return;
    }
    auto m = modules_.find(p.uid);
    std::optional<std::vector<std::uint8_t>> reply;
    if (m != modules_.end()) reply = m->second(p.function_id, p.payload);
    if (!p.response_expected || !reply) return;
    brick_packet r = p;
    r.payload = *reply;
    const auto bytes = encode_brick_packet(r);
    (void)!write(fd, bytes.data(), bytes.size());
  }

  int listen_fd_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::uint32_t, module> modules_;
  std::vector<client> clients_;
  std::vector<request> requests_;
  int accepted_ = 0;
};
