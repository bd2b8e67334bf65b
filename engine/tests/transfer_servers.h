#pragma once
// Loopback FTP and HTTP servers for transfer tests: python3 processes
// (tests/data/transfer_servers.py, the FTP one on python3-pyftpdlib) that a
// fixture starts, asks for their port and stops again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class loopback_server {
 public:
  // Starts `transfer_servers.py` with the arguments; the port file is
  // created in `folder`.
  loopback_server(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    port_file_ = (folder / ("port_" + std::to_string(counter()++))).string();
    // Debian's python3, which python3-pyftpdlib extends (another python3
    // earlier on the search path may lack it).
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv{python, std::string(TEST_DATA_DIR) + "/transfer_servers.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(port_file_);
    // The rate of the FTP server follows its port file.
    if (!arguments.empty() && arguments[0] == "ftp" && rate_ > 0) argv.push_back(std::to_string(rate_));
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> c;
      for (auto& a : argv) c.push_back(a.data());
      c.push_back(nullptr);
      ::execvp(c[0], c.data());
      ::_exit(127);
    }
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(port_file_);
      if (in) in >> port_;
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~loopback_server() { stop(); }
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  int port() const { return port_; }
  bool running() const { return pid_ > 0 && port_ > 0; }
  // Ends the server at once (also in the middle of a transfer).
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::error_code ec;
    std::filesystem::remove(port_file_, ec);
  }
  // The data rate (bytes per second) of the next FTP server started.
  static void set_next_rate(int rate) { rate_ = rate; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  static inline int rate_ = 0;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string port_file_;
};
