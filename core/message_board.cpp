/*
 * Keeps a bounded list of message lines and tells listeners about changes to it. A change holds
 * change_mutex_ from the edit through its notifications, so listeners hear of changes in the order
 * they were stored. mutex_ guards the data only briefly and is released before the callbacks,
 * which can therefore read the lines. Where both are needed, change_mutex_ is taken first.
 */
#include "core/message_board.h"

#include "core/text_lines.h"
#include "core/user_interaction.h"

bool show_error_message_popups = true;
bool read_debug_info = false;

namespace {
void trim_to(std::vector<std::string>& lines, std::size_t limit) {
  // The oldest lines go first: with five lines and a limit of 3, the first two are erased. The
  // test also keeps the unsigned subtraction from wrapping.
  if (lines.size() > limit)
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - limit));
}
}  // namespace

void message_board_model::set_line_limit(std::size_t n) {
  std::lock_guard change(change_mutex_);
  std::lock_guard lock(mutex_);
  limit_ = n;
  trim_to(lines_, n);
}

void message_board_model::append(const std::string& text) {
  std::lock_guard change(change_mutex_);
  const auto parts = lines_at_any_break(text, after_last_break::empty_line);
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : parts) lines_.push_back(p);
    trim_to(lines_, limit_);
  }
  for (const auto& p : parts) notify(change::appended, p);
}

void message_board_model::replace_last_line(const std::string& text) {
  std::lock_guard change(change_mutex_);
  const auto parts = lines_at_any_break(text, after_last_break::empty_line);
  {
    std::lock_guard lock(mutex_);
    // On a board holding x, y, the text "a", break, "b" gives x, a, b, reported as one replacement
    // and one append. An empty board reports a replacement too.
    if (lines_.empty()) lines_.push_back(parts.front());
    else lines_.back() = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) lines_.push_back(parts[i]);
    trim_to(lines_, limit_);
  }
  notify(change::replaced_last, parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) notify(change::appended, parts[i]);
}

void message_board_model::clear() {
  std::lock_guard change(change_mutex_);
  {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  notify(change::cleared, {});
}

std::vector<std::string> message_board_model::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string message_board_model::last_line() const {
  std::lock_guard lock(mutex_);
  return lines_.empty() ? std::string() : lines_.back();
}

std::size_t message_board_model::line_count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

int message_board_model::add_listener(listener l, std::vector<std::string>* snapshot) {
  std::lock_guard change(change_mutex_);
  // Under both locks, no change falls between snapshot and registration, so the listener neither
  // misses a line nor gets one twice.
  std::lock_guard lock(mutex_);
  if (snapshot) *snapshot = lines_;
  listeners_.emplace_back(next_id_, std::move(l));
  return next_id_++;
}

void message_board_model::remove_listener(int id) {
  // Waits for a notification round running in another thread, so the listener is not called from
  // there after removal.
  std::lock_guard change(change_mutex_);
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void message_board_model::notify(change c, const std::string& line) {
  std::vector<listener> copy;
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : listeners_) copy.push_back(p.second);
  }
  for (const auto& l : copy) l(c, line);
}

message_board_model& message_board() {
  static message_board_model board;
  return board;
}

void message_board_message(const std::string& text) { message_board().append(text); }
void message_board_replace_last_line(const std::string& text) { message_board().replace_last_line(text); }
void message_board_message_if_visible(const std::string& text) {
  if (message_board().visible()) message_board().append(text);
}
void read_debug_info_message(const std::string& text) {
  if (read_debug_info) message_board().append(text);
}
void show_error_message(const std::string& text) {
  if (show_error_message_popups) user_interaction_service().show_message("Error", text, message_kind::error);
  else message_board().append(text);
}
