#pragma once
// A child process for tests of what another process holds: it runs `setup`
// (takes a lock, keeps itself on a processor), tells the parent whether
// that worked, and then waits until it is killed; the parent kills it and
// waits for its end with end(), or when the object goes.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

class waiting_child {
 public:
  // What setup makes must outlive it (a static, or made with new): the
  // child never returns from here.
  explicit waiting_child(const std::function<bool()>& setup) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const char ok = setup() ? '1' : '0';
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ready_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
  }
  ~waiting_child() { end(); }
  waiting_child(const waiting_child&) = delete;
  waiting_child& operator=(const waiting_child&) = delete;

  // Kills the child (SIGKILL: it lets go of nothing by itself) and waits
  // for its end.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The child runs and its setup worked.
  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};
