#pragma once
// A pseudo-terminal pair made by socat for serial device tests: the device
// opens `device_end`, a simulator thread reads and answers on `simulator_end`
// through a line handler. The fixture starts and stops socat itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class pty_pair {
 public:
  // handler: one received chunk in, the reply bytes out (empty: no reply).
  using handler = std::function<std::string(const std::string&)>;

  explicit pty_pair(std::string stem) {
    const auto here = std::filesystem::current_path();
    device_end = (here / (stem + "_dev")).string();
    simulator_end = (here / (stem + "_sim")).string();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string a = "pty,raw,echo=0,link=" + device_end;
      const std::string b = "pty,raw,echo=0,link=" + simulator_end;
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !(std::filesystem::exists(device_end) && std::filesystem::exists(simulator_end)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~pty_pair() {
    stop_simulator();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(device_end, ec);
    std::filesystem::remove(simulator_end, ec);
  }
  bool ready() const {
    return pid_ > 0 && std::filesystem::exists(device_end) && std::filesystem::exists(simulator_end);
  }

  void start_simulator(handler h) {
    stop_simulator();
    fd_ = open(simulator_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    running_ = true;
    thread_ = std::thread([this, h] {
      std::string pending;
      while (running_) {
        char buffer[256];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
          const std::string chunk(buffer, static_cast<std::size_t>(n));
          {
            std::lock_guard lock(mutex_);
            received_ += chunk;
          }
          const std::string reply = h(chunk);
          if (!reply.empty()) (void)!write(fd_, reply.data(), reply.size());
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
    });
  }
  void stop_simulator() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void clear_received() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }

  std::string device_end, simulator_end;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};
