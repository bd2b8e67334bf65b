#include "engine/stderr_copy.h"

#include <QtGlobal>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/message_board.h"

struct nonblocking_line_writer::state {
  int fd = -1;  // a duplicate of the target, owned by the writer thread
  std::size_t limit = 0;
  std::mutex mutex;
  std::condition_variable wake, written;
  std::string queued;              // lines waiting, with their ends
  std::size_t pending_drops = 0;   // dropped since the last notice was queued
  std::size_t dropped_total = 0;
  bool writing = false;            // the thread is writing a chunk
  bool stop = false;
  bool reader_gone = false;        // the reader closed its end: lines go nowhere
};

namespace {

std::string drop_notice(std::size_t n) {
  return "(" + std::to_string(n) + (n == 1 ? " line" : " lines") +
         " of the message board dropped here: standard error was not read)\n";
}

// False when the reader has gone (or the descriptor fails otherwise).
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a target opened non-blocking by someone else
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// The writer thread: takes what is queued and writes it, blocking only
// itself while the reader does not read.
void nonblocking_line_writer::run(const std::shared_ptr<state>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->wake.wait(lock, [&] { return s->stop || !s->queued.empty(); });
    if (s->queued.empty() && s->pending_drops == 0) break;  // stopped with nothing left
    // Drops since the last line are told before the next line that fits,
    // or at the end: one notice for each run of dropped lines.
    if (s->stop && s->pending_drops > 0) {
      s->queued += drop_notice(s->pending_drops);
      s->pending_drops = 0;
    }
    std::string chunk;
    chunk.swap(s->queued);
    s->writing = true;
    const bool gone = s->reader_gone;
    lock.unlock();
    const bool ok = gone || write_all(s->fd, chunk);
    lock.lock();
    s->writing = false;
    if (!ok) s->reader_gone = true;
    s->written.notify_all();
  }
  ::close(s->fd);
  s->fd = -1;
  s->written.notify_all();
}

nonblocking_line_writer::nonblocking_line_writer(int fd, std::size_t buffer_limit)
    : s_(std::make_shared<state>()) {
  s_->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  s_->limit = buffer_limit;
  if (s_->fd < 0) {
    s_->reader_gone = true;  // nothing to write to: every line is let go
    s_->fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  // The thread takes no signal of the process, and a reader that closed its
  // end gives it an error instead of ending the process.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread([s = s_] { run(s); }).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

nonblocking_line_writer::~nonblocking_line_writer() {
  std::lock_guard lock(s_->mutex);
  s_->stop = true;
  s_->wake.notify_all();
}

bool nonblocking_line_writer::write_line(std::string_view text) {
  std::lock_guard lock(s_->mutex);
  // Once lines are dropped, they are until the reader has taken half the
  // buffer: one run of dropped lines for one stall of the reader, not a
  // short line let through between long ones.
  const std::size_t room = s_->pending_drops > 0 && !s_->queued.empty() ? s_->limit / 2 : s_->limit;
  if (s_->queued.size() + text.size() + 1 > room) {
    ++s_->pending_drops;
    ++s_->dropped_total;
    return false;
  }
  if (s_->pending_drops > 0) {
    // Told where it happened, before the lines that came after.
    s_->queued += drop_notice(s_->pending_drops);
    s_->pending_drops = 0;
  }
  s_->queued.append(text);
  s_->queued += '\n';
  s_->wake.notify_all();
  return true;
}

bool nonblocking_line_writer::flush_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(s_->mutex);
  if (s_->pending_drops > 0) {
    s_->queued += drop_notice(s_->pending_drops);
    s_->pending_drops = 0;
    s_->wake.notify_all();
  }
  return s_->written.wait_for(lock, limit, [&] {
    return (s_->queued.empty() && s_->pending_drops == 0 && !s_->writing) || s_->fd < 0;
  });
}

std::size_t nonblocking_line_writer::dropped() const {
  std::lock_guard lock(s_->mutex);
  return s_->dropped_total;
}

nonblocking_line_writer& standard_error_writer() {
  // Kept until the process ends: its thread may be waiting for a reader
  // that never comes.
  static nonblocking_line_writer* const writer = new nonblocking_line_writer(STDERR_FILENO);
  return *writer;
}

void copy_message_board_to_standard_error() {
  static std::atomic<bool> told{false};
  message_board().add_listener([](message_board_model::change, const std::string& line) {
    if (standard_error_writer().write_line(line) || told.exchange(true)) return;
    message_board_message(
        "Standard error is not read: message board lines that do not fit its buffer are dropped there "
        "(the board keeps them).");
  });
  // Qt's own warnings would otherwise be written to standard error directly.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    standard_error_writer().write_line(qFormatLogMessage(type, context, text).toStdString());
  });
}
