#pragma once
// The message board: the program-wide log. Every part of the system appends
// progress lines, trace lines and (when error boxes are off) error texts.
// The board keeps its lines in memory; a window or a log file watches it
// through listeners. It is safe to write from any thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class message_board_model {
 public:
  enum class change { appended, replaced_last, cleared };
  using listener = std::function<void(change, const std::string& line)>;

  void append(const std::string& text);
  void replace_last_line(const std::string& text);
  void clear();
  std::vector<std::string> lines() const;
  std::string last_line() const;
  std::size_t line_count() const;

  // Listeners are called after each change, outside the board's lock.
  int add_listener(listener l);
  void remove_listener(int id);

  // The board window reports whether it is shown (message_board_message_if_visible).
  void set_visible(bool v) { visible_ = v; }
  bool visible() const { return visible_; }
  // Oldest lines are dropped beyond this many (the window's text would grow
  // without end in an unattended station otherwise).
  void set_line_limit(std::size_t n) { limit_ = n; }

 private:
  void notify(change c, const std::string& line);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::pair<int, listener>> listeners_;
  int next_id_ = 1;
  bool visible_ = false;
  std::size_t limit_ = 100000;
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
