#pragma once
// The engine's copy of its message board on standard error.
//
// A client that starts an engine may give it a pipe as standard error and
// never read it. Writing there directly would block the engine once the
// pipe is full (64 KiB on Linux), and a blocked engine answers no client.
// Lines are therefore handed to a writer thread through a bounded buffer:
// adding a line never waits for the reader. What does not fit is dropped
// and counted; one line before the next line that fits (or at a flush)
// says how many were dropped there.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class nonblocking_line_writer {
 public:
  // Writes to the file descriptor (not closed here); at most
  // `buffer_limit` bytes wait for the reader.
  explicit nonblocking_line_writer(int fd, std::size_t buffer_limit = std::size_t{1} << 20);
  // The writer thread ends when it is not blocked; when it is, it is left
  // to end with the process.
  ~nonblocking_line_writer();
  nonblocking_line_writer(const nonblocking_line_writer&) = delete;
  nonblocking_line_writer& operator=(const nonblocking_line_writer&) = delete;

  // Queues the text and a line end; false when it was dropped because the
  // buffer is full. Never waits for the reader.
  bool write_line(std::string_view text);
  // Queues the notice of lines dropped since the last line, then waits at
  // most `limit` for the queued lines to be written; true when all were.
  bool flush_for(std::chrono::milliseconds limit);
  // Lines dropped so far.
  std::size_t dropped() const;

 private:
  struct state;
  static void run(const std::shared_ptr<state>& s);
  std::shared_ptr<state> s_;
};

// The program's copy of the board on standard error; made on first use and
// kept until the process ends.
nonblocking_line_writer& standard_error_writer();

// Copies every new line of the message board to standard error through
// standard_error_writer; the first time lines are dropped, one line on the
// board itself says so.
void copy_message_board_to_standard_error();
