#pragma once
// Helpers of the libFuzzer programs and of the corpus tests that replay them.
//
// scratch_file writes an input into a private temporary folder of the
// process (made once, removed when the process ends, however it ends), for
// readers that only read files by name. fuzz_input hands out the leading selector bytes of an
// input and the rest as text or bytes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" char** environ;

namespace fuzz_support {

// The folder goes with its destructor, and, as a libFuzzer program leaves
// past every destructor (_Exit after Ctrl+C, SIGTERM, a timeout, a crash or
// its memory limit), also with a watcher: a shell that waits for the end of
// a pipe whose only writer is this process (the end closes with the
// process, however it ends) and then removes the folder. The watcher runs
// in a process group of its own and ignores SIGINT, SIGTERM and SIGHUP, so
// that the Ctrl+C of a terminal or a signal to the group does not end it
// before its work.
class scratch_folder {
 public:
  scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_scratch_XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return;
    path_ = buf.data();
    start_watcher();
  }
  ~scratch_folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    if (watch_ >= 0) ::close(watch_);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  void start_watcher() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ::posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string shell = "sh", option = "-c", name = "fuzz_scratch_watcher", folder = path_.string();
    std::string script = "trap '' INT TERM HUP; while read -r _; do :; done; rm -rf -- \"$1\"";
    char* arguments[] = {shell.data(), option.data(), script.data(), name.data(), folder.data(), nullptr};
    pid_t watcher = 0;
    if (::posix_spawn(&watcher, "/bin/sh", &actions, &attributes, arguments, environ) == 0)
      watch_ = ends[1];
    else
      ::close(ends[1]);
    ::close(ends[0]);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
  }

  std::filesystem::path path_;
  int watch_ = -1;  // the pipe's writing end; the watcher removes the folder when it closes
};

inline const std::filesystem::path& scratch() {
  static scratch_folder folder;
  return folder.path();
}

// Writes the bytes to <scratch>/<name> and returns the full name.
inline std::string scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path p = scratch() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p.string();
}

class fuzz_input {
 public:
  fuzz_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next selector byte (0 when the input is used up).
  unsigned pick() { return pos_ < size_ ? data_[pos_++] : 0u; }
  std::string_view rest_text() const {
    return {reinterpret_cast<const char*>(data_) + pos_, size_ - pos_};
  }
  std::vector<std::uint8_t> rest_bytes() const { return {data_ + pos_, data_ + size_}; }
  const std::uint8_t* rest_data() const { return data_ + pos_; }
  std::size_t rest_size() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

}  // namespace fuzz_support
