#pragma once
// The message board: the program-wide log. Every part of the system appends
// progress lines, trace lines and (when error boxes are off) error texts.
// The board keeps its lines in memory; a window or a log file watches it
// through listeners. It is safe to write from any thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class message_board_model {
 public:
  enum class change { appended, replaced_last, cleared };
  using listener = std::function<void(change, const std::string& line)>;

  // Appends the text; line breaks (CR, LF or CR LF) make several lines.
  void append(const std::string& text);
  // Replaces the last line by the text (on an empty board the text becomes
  // the first line); further lines of a text with line breaks are appended.
  void replace_last_line(const std::string& text);
  void clear();
  std::vector<std::string> lines() const;
  std::string last_line() const;
  std::size_t line_count() const;

  // Listeners are called after each change, once per line, outside the
  // board's data lock and in the order of the changes (changes from several
  // threads are serialised with their notifications). A listener may write
  // to the board itself; it must not wait for another thread that writes to
  // the board.
  // With a snapshot, the lines present at registration are copied into it
  // in the same step, so a window misses no line and shows none twice.
  int add_listener(listener l, std::vector<std::string>* snapshot = nullptr);
  // After remove_listener returns, the listener is not called any more
  // (a notification running in another thread is waited for).
  void remove_listener(int id);

  // The board window reports whether it is shown (message_board_message_if_visible).
  void set_visible(bool v) { visible_ = v; }
  bool visible() const { return visible_; }
  // Oldest lines are dropped beyond this many (the window's text would grow
  // without end in an unattended station otherwise).
  void set_line_limit(std::size_t n);
  std::size_t line_limit() const { return limit_; }

 private:
  void notify(change c, const std::string& line);
  std::recursive_mutex change_mutex_;  // held for a change and its notifications
  mutable std::mutex mutex_;           // guards the lines and listeners
  std::vector<std::string> lines_;
  std::vector<std::pair<int, listener>> listeners_;
  int next_id_ = 1;
  std::atomic<bool> visible_{false};
  std::atomic<std::size_t> limit_{100000};
};

// The single board of the program.
message_board_model& message_board();

// Program-wide switches: error texts go to a message box while
// show_error_message_popups is set (it is set at start), trace lines of
// loading are wanted while read_debug_info is set.
extern bool show_error_message_popups;
extern bool read_debug_info;

// Appends a text (line breaks make several lines).
void message_board_message(const std::string& text);
// Replaces the last line (on an empty board the text becomes the first line).
void message_board_replace_last_line(const std::string& text);
void message_board_message_if_visible(const std::string& text);
void read_debug_info_message(const std::string& text);
// While show_error_message_popups is set, shows the text through the user
// interaction service (a modal box when a person is there, logged headless);
// otherwise appends it to the board.
void show_error_message(const std::string& text);
